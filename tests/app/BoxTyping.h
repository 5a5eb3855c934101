#pragma once

// Typing into a window's text boxes as a user does, for the generic tests of every window: the boxes
// of every view of the window (UserInput.h), by name, and a value of the same shape as the one
// shown, typed key by key into whatever holds the keyboard.

#include "UserInput.h"
#include "WindowWorld.h"
#include "core/Conversions.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <set>

namespace tervo::test {

// The name a box goes by in the messages and tables: its object name; for the editor of a list or a
// spinner, or a name that more than one box of the window has, its owner's name before it.
inline QString BoxName(const QWidget* window, const QLineEdit* box) {
    const QString own = box->objectName();
    int same = 0;
    for (const QLineEdit* other : window->findChildren<QLineEdit*>())
        same += other->objectName() == own ? 1 : 0;
    if (!own.isEmpty() && !own.startsWith(QLatin1String("qt_")) && same == 1)
        return own;
    QString owner;
    for (const QObject* o = box->parent(); o != nullptr && o != window && owner.isEmpty(); o = o->parent()) {
        if (!o->objectName().isEmpty() && !o->objectName().startsWith(QLatin1String("qt_")) &&
            !o->objectName().startsWith(QLatin1String("Picture")))
            owner = o->objectName();
    }
    return owner + u'/' + (own.isEmpty() || own.startsWith(QLatin1String("qt_")) ? QStringLiteral("editor") : own);
}

// A box the user can type into now.
inline bool Typable(const QLineEdit* box, const QWidget* window) {
    return box->isVisibleTo(window) && box->isEnabled() && !box->isReadOnly();
}

// The value to type: another valid value of the same shape as the one shown. A number moves one unit of
// its last place towards zero (a zero becomes one unit), so a value the window accepts stays in its
// range; another text has its last letter or digit changed; an empty box gets "1".
inline QString TypedValue(const QString& shown) {
    static const QRegularExpression number(QStringLiteral("^(-?)(\\d+)(?:([.,])(\\d+))?$"));
    QString text;
    for (const QChar c : shown.trimmed()) {
        if (c.isPrint()) // what a key gives: no control characters
            text += c;
    }
    if (text.isEmpty())
        return QStringLiteral("1");
    if (const QRegularExpressionMatch m = number.match(text); m.hasMatch()) {
        const QString whole = m.captured(2);
        const QString fraction = m.captured(4);
        qlonglong units = (whole + fraction).toLongLong();
        units = units == 0 ? 1 : units - 1;
        QString digits = QString::number(units).rightJustified(static_cast<int>(fraction.size()) + 1, u'0');
        const auto cut = digits.size() - fraction.size();
        QString out = units == 0 ? QString() : m.captured(1);
        out += digits.left(cut);
        if (!fraction.isEmpty())
            out += m.captured(3) + digits.mid(cut);
        return out;
    }
    QString out = text;
    for (auto i = out.size() - 1; i >= 0; --i) {
        const QChar c = out.at(i);
        if (c.isDigit()) {
            out[i] = c == u'0' ? u'1' : QChar(c.unicode() - 1);
            return out;
        }
        if (c.isLetter() && c.unicode() < 128) {
            out[i] = c == u'z' ? u'y' : c == u'Z' ? u'Y' : QChar(c.unicode() + 1);
            return out;
        }
    }
    return out + u'1';
}

// Types the text as a user does: the keys go to whatever holds the keyboard, one after another.
inline void TypeKeys(QWidget* window, const QString& text) {
    for (const QChar c : text) {
        QWidget* focus = QApplication::focusWidget();
        QWidget* target = focus != nullptr ? focus : window;
        if (target == nullptr) // the window went
            return;
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f)
            QTest::keyClick(target, c.toLatin1());
        else // a character no key of the test's keyboard names: a key press that carries it
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Focuses the box, selects its text and types the value: the edit is still in progress.
inline void TypeKeepingTheEdit(QWidget* window, QLineEdit* box, const QString& text) {
    box->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    if (QWidget* focus = QApplication::focusWidget())
        QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
    TypeKeys(window, text);
}

// Presses the key in whatever holds the keyboard (the window when nothing does).
inline void PressKey(QWidget* window, Qt::Key key) {
    QWidget* focus = QApplication::focusWidget();
    QWidget* target = focus != nullptr ? focus : window;
    if (target == nullptr) // the window went
        return;
    QTest::keyClick(target, key);
    QCoreApplication::processEvents();
}

// Focuses the box, selects its text, types the value and leaves the box with Tab.
inline void TypeInto(QWidget* window, QLineEdit* box, const QString& text) {
    TypeKeepingTheEdit(window, box, text);
    PressKey(window, Qt::Key_Tab);
}

// Types a new value into the first box the user can type into (by name), as a user does, leaving it
// with Tab. False when the window has none.
inline bool EditFirstBox(const QPointer<QWidget>& w) {
    QList<QLineEdit*> boxes = w->findChildren<QLineEdit*>();
    std::sort(boxes.begin(), boxes.end(),
              [](const QLineEdit* x, const QLineEdit* y) { return x->objectName() < y->objectName(); });
    for (QLineEdit* box : boxes) {
        if (!Typable(box, w) || box->objectName().isEmpty())
            continue;
        TypeInto(w, box, TypedValue(box->text()));
        return true;
    }
    return false;
}

// A number as the boxes read it, in the user's locale.
inline std::optional<double> NumberOf(const QString& text) {
    bool ok = false;
    const double v = LocaleNumber(text, &ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

// Two texts that show the same value: the same text, or the same number written another way ("1033"
// and "1033,0").
inline bool SameValue(const QString& a, const QString& b) {
    if (a == b)
        return true;
    const auto x = NumberOf(a);
    const auto y = NumberOf(b);
    return x && y && std::abs(*x - *y) < 1e-9;
}

// The elements of a control array are worked by one handler: the first typable element of each array
// stands for them all ("Text1(3)" for "Text1(0)" to "Text1(9)"), which keeps the tests short.
inline QString ArrayOf(const QString& boxName) {
    static const QRegularExpression index(QStringLiteral("\\(\\d+\\)"));
    return QString(boxName).replace(index, QStringLiteral("()"));
}

// Runs `visit` on each typable box of every view of the window, the first element of an array standing
// for the array, until the window goes.
inline void EachBox(const QPointer<QWidget>& w, const std::function<void(QLineEdit*, const QString&)>& visit) {
    std::set<QString> arrays;
    EachView(w, [&] {
        for (QLineEdit* box : w->findChildren<QLineEdit*>()) {
            if (w.isNull() || !w->isVisible())
                return;
            const QString boxName = BoxName(w, box);
            if (Typable(box, w) && arrays.insert(ArrayOf(boxName)).second)
                visit(box, boxName);
        }
    });
}

// The box of that name, its view shown; nothing when no view of the window shows it typable.
inline QLineEdit* ShowBox(const QPointer<QWidget>& w, const QString& name) {
    QLineEdit* found = nullptr;
    EachViewUntil(w, [&] {
        for (QLineEdit* box : w->findChildren<QLineEdit*>()) {
            if (Typable(box, w) && BoxName(w, box) == name)
                found = box;
        }
        return found != nullptr;
    });
    return found;
}

// Types a value into the box and leaves it with Tab, trying values until the box takes one: the value
// of the same shape as the one shown first, then a few small numbers, so that a box showing a value
// beyond its range (a memory's noise) is still typed a value the window accepts. A box takes a value
// when it no longer shows what it showed before (a value it refuses puts the old one back). The value
// taken; nothing when the box took none. `smallFirst`: a box showing a number is typed the small
// numbers first, which lie within the range of nearly every setting (a save keeps them as typed, where
// it may put its default in place of a value of the noise's shape).
inline std::optional<QString> TypeATakenValue(QWidget* window, QLineEdit* box, bool smallFirst = false) {
    const QString shown = box->text().trimmed();
    QStringList values{TypedValue(shown), QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("0")};
    if (smallFirst && NumberOf(shown))
        values.move(0, values.size() - 1);
    QStringList tried;
    for (const QString& value : values) {
        if (SameValue(value, shown) || tried.contains(value))
            continue;
        tried << value;
        TypeInto(window, box, value);
        if (!SameValue(box->text().trimmed(), shown))
            return value;
    }
    return std::nullopt;
}

// Opens the window as the user has it while typing: its live reading stopped, as the user stops it
// before an edit (while it runs the window is busy, and keeps its boxes and its saves disabled), and
// its timers stopped, so that each opening shows the live boxes as the same ticks left them.
inline QPointer<QWidget> OpenStill(WindowWorld& world, const QString& name) {
    QPointer<QWidget> w = world.open(name);
    if (w.isNull())
        return w;
    HaltReading(world.ctx, w);
    for (QTimer* t : w->findChildren<QTimer*>())
        t->stop();
    return w;
}

} // namespace tervo::test
