#pragma once

// Small helpers shared by every test program.

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cctype>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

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

// Sets the user's locale for the life of the object and puts the previous one back afterwards.
// Qt carries its own locale data, so any locale works without the system's locales installed.
class ScopedLocale {
public:
    explicit ScopedLocale(const char* name) { QLocale::setDefault(QLocale(QString::fromLatin1(name))); }
    ~ScopedLocale() { QLocale::setDefault(saved_); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    QLocale saved_;
};

// The locales in which the tests of numbers typed into and shown in boxes run: a point and a comma
// as the decimal separator (the Polish locale groups digits with no-break spaces).
inline constexpr const char* TestLocales[] = {"en_US", "pl_PL"};

// The test name's suffix of a locale parameter: "en_US", "pl_PL".
inline std::string LocaleName(const ::testing::TestParamInfo<const char*>& info) {
    return info.param;
}

// A fixture that runs each of its tests once per locale of TestLocales (a test parameter) on top
// of the fixture Base, whose own locale it overrides. Use with TEST_P and
// INSTANTIATE_TEST_SUITE_P(Locales, Name, ::testing::ValuesIn(TestLocales), LocaleName).
template <class Base> class InEachLocale : public Base, public ::testing::WithParamInterface<const char*> {
protected:
    bool commaLocale() const { return QLocale().decimalPoint() == QStringLiteral(","); }
    // A number text as the user's locale writes it: the "." of the given text becomes the locale's
    // decimal separator.
    static QString inLocale(QString text) { return text.replace(u'.', QLocale().decimalPoint()); }
    static QString inLocale(const char* text) { return inLocale(QString::fromUtf8(text)); }

private:
    ScopedLocale locale_{this->GetParam()};
};

// A fixture whose tests take a row of a table (a struct with a name) and run each row once per locale
// of TestLocales on top of the fixture Base. Use with TEST_P, row() for the row, and
// INSTANTIATE_TEST_SUITE_P(Name, Fixture, ::testing::Combine(::testing::Values(rows...),
// ::testing::ValuesIn(TestLocales)), RowAndLocaleName<Row>).
template <class Base, class Row>
class RowInEachLocale : public Base, public ::testing::WithParamInterface<std::tuple<Row, const char*>> {
protected:
    static const Row& row() { return std::get<0>(RowInEachLocale::GetParam()); }
    bool commaLocale() const { return QLocale().decimalPoint() == QStringLiteral(","); }
    static QString inLocale(QString text) { return text.replace(u'.', QLocale().decimalPoint()); }
    static QString inLocale(const char* text) { return inLocale(QString::fromUtf8(text)); }

private:
    ScopedLocale locale_{std::get<1>(RowInEachLocale::GetParam())};
};

// The test name's suffix of a row and a locale: the row's name (any character other than a letter or a
// digit becoming "_"), "_", the locale.
template <class Row> std::string RowAndLocaleName(const ::testing::TestParamInfo<std::tuple<Row, const char*>>& info) {
    std::string name(std::get<0>(info.param).name);
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name + '_' + std::get<1>(info.param);
}

} // namespace tervo::test
