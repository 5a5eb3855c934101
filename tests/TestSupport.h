#pragma once

// Small helpers shared by every test program.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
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

// Runs the action once, as soon as the condition holds, from the events of whatever runs then: the
// way to act in the middle of a wait that the test starts next (a wait pumps events). The check runs
// every millisecond until it holds or the owner goes.
inline void RunOnceWhen(QObject* owner, std::function<bool()> condition, std::function<void()> action) {
    auto* poll = new QTimer(owner);
    poll->setInterval(1);
    QObject::connect(poll, &QTimer::timeout,
                     [poll, condition = std::move(condition), action = std::move(action)] {
                         if (!condition())
                             return;
                         poll->stop();
                         action();
                     });
    poll->start();
}

} // namespace tervo::test
