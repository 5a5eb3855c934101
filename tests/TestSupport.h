#pragma once

// Small helpers shared by every test program.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <ostream>

// Readable failure messages for Qt texts, lists and byte arrays.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '{' << l.join(", ").toStdString() << '}';
}
inline void PrintTo(const QByteArray& b, std::ostream* os) {
    *os << '[' << b.toHex(' ').toStdString() << ']';
}

namespace tervo::test {

// Bytes from a list of numbers 0..255.
inline QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray b;
    for (const int v : values)
        b.append(static_cast<char>(v));
    return b;
}

} // namespace tervo::test
