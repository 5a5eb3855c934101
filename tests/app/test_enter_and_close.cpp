// Enter and closing end the edit a user has in progress, and do nothing else: the text boxes of every
// registered window (the first of each control array standing for the array), opened on each kind of unit
// it serves, in a comma locale.
// - Enter in a box, after a value typed into it, presses no button and changes no byte of any unit:
//   no window has a default button.
// - A value typed into a box and left there, the box holding the keyboard, the window then closed by its
//   title-bar button (a close event) or, for a dialog, by Esc, is what the same value left with Tab would
//   be: the window asks the same question, and Yes keeps the same bytes in the units over a power cycle.
//   The value typed is one the box takes (a box showing a value beyond its range refuses one of the same
//   shape), so that the window has an edit to lose. A box the window shows only after an entry of one of
//   its lists is picked (a relay set to follow an output shows its thresholds), or after one of its check
//   boxes or options is clicked, is judged after that pick or click.
// Each window and unit kind is a test of its own, so ctest runs them in parallel.
#include "AnalyserSim.h"
#include "BoxTyping.h"
#include "TestSupport.h"
#include "UnitsDigest.h"
#include "WindowUnits.h"
#include "WindowWorld.h"
#include "core/Ui.h"
#include "link/LinkState.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace tervo;
using namespace tervo::test;

namespace {

// The memories of the typing test (test_typing.cpp), on which every text box is shown.
constexpr uint32_t Seed = 4711;

// Opens the window as the dispatcher does, with the keyboard in it; nothing when it does not open on
// this unit.
QPointer<QWidget> OpenActive(WindowWorld& world, const WindowRun& run) {
    world.reconnectIfFailed();
    QPointer<QWidget> w = world.open(QString::fromStdString(run.window));
    if (w.isNull())
        return w;
    w->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w)) << run.window << " never took the keyboard";
    return w;
}

// What the user works first, to show boxes the window hides as it opens: a list (its place among the
// window's lists) and the entry the user picks in it with the keyboard (a relay set to follow an output
// shows its thresholds), or a check box or option (its place among the window's buttons) clicked once.
// Neither: the box shows as the window opens.
struct Reveal {
    int list = -1;
    int entry = -1;
    int toggle = -1;

    std::string text() const {
        return toggle >= 0 ? "a click on button " + std::to_string(toggle)
                           : "entry " + std::to_string(entry) + " of list " + std::to_string(list);
    }
};

// The check boxes and options of the window: those a click can show a box by.
bool IsToggle(const QAbstractButton* b) {
    return qobject_cast<const QCheckBox*>(b) != nullptr || qobject_cast<const QRadioButton*>(b) != nullptr;
}

// Picks the entry of the list as the user does with the keyboard: the list takes it, and Down or Up
// moves to the entry, each entry on the way picked in turn. False when the list is not there or the
// entry was not reached.
bool DoReveal(const QPointer<QWidget>& w, const Reveal& reveal) {
    if (reveal.toggle >= 0) {
        QAbstractButton* toggle = w->findChildren<QAbstractButton*>().value(reveal.toggle);
        if (toggle == nullptr || !IsToggle(toggle) || !toggle->isVisibleTo(w) || !toggle->isEnabled())
            return false;
        return ClickWithMouse(toggle) && !w.isNull() && w->isVisible();
    }
    if (reveal.list < 0)
        return true;
    const QPointer<QComboBox> list(w->findChildren<QComboBox*>().value(reveal.list));
    if (list.isNull())
        return false;
    list->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    for (int step = 0; step < list->count() && !list.isNull() && list->currentIndex() != reveal.entry; ++step) {
        PressKeyInList(list, list->currentIndex() < reveal.entry ? Qt::Key_Down : Qt::Key_Up);
    }
    return !w.isNull() && w->isVisible() && !list.isNull() && list->currentIndex() == reveal.entry;
}

// The boxes that no view of the window shows as it opens and that picking an entry of one of its lists,
// or clicking one of its check boxes or options, shows, each with the first pick or click that shows it:
// every list the window shows as it opens is walked through its entries with the keyboard, and each check
// box and option it shows is clicked once, each in a window of its own opened on the units as they were.
std::map<QString, Reveal> BoxesShownByAPick(WindowWorld& world, const std::function<QPointer<QWidget>()>& open) {
    world.restoreUnits();
    QPointer<QWidget> opened = open();
    if (opened.isNull())
        return {};
    std::vector<int> lists;
    const QList<QComboBox*> all = opened->findChildren<QComboBox*>();
    for (int i = 0; i < all.size(); ++i) {
        if (all[i]->isVisibleTo(opened) && all[i]->isEnabled() && all[i]->count() > 1)
            lists.push_back(i);
    }
    // An option already chosen changes nothing when clicked.
    std::vector<int> toggles;
    const QList<QAbstractButton*> buttons = opened->findChildren<QAbstractButton*>();
    for (int i = 0; i < buttons.size(); ++i) {
        const QAbstractButton* b = buttons[i];
        if (IsToggle(b) && b->isVisibleTo(opened) && b->isEnabled() &&
            !(qobject_cast<const QRadioButton*>(b) != nullptr && b->isChecked()))
            toggles.push_back(i);
    }
    std::set<QString> known;
    EachBox(opened, [&](QLineEdit*, const QString& boxName) { known.insert(ArrayOf(boxName)); });
    world.close(opened);
    std::map<QString, Reveal> shown;
    for (const int list : lists) {
        world.restoreUnits();
        QPointer<QWidget> w = open();
        if (w.isNull())
            break;
        const QComboBox* shownList = w->findChildren<QComboBox*>().value(list);
        const int entries = shownList != nullptr ? shownList->count() : 0;
        for (int entry = 0; entry < entries && !w.isNull() && w->isVisible(); ++entry) {
            if (!DoReveal(w, {list, entry}))
                continue;
            for (QLineEdit* box : w->findChildren<QLineEdit*>()) {
                const QString boxName = BoxName(w, box);
                if (Typable(box, w) && known.insert(ArrayOf(boxName)).second)
                    shown[boxName] = {list, entry};
            }
        }
        world.close(w);
    }
    for (const int toggle : toggles) {
        world.restoreUnits();
        QPointer<QWidget> w = open();
        if (w.isNull())
            break;
        const Reveal click{-1, -1, toggle};
        if (DoReveal(w, click)) {
            for (QLineEdit* box : w->findChildren<QLineEdit*>()) {
                const QString boxName = BoxName(w, box);
                if (Typable(box, w) && known.insert(ArrayOf(boxName)).second)
                    shown[boxName] = click;
            }
        }
        world.close(w);
    }
    return shown;
}

// Enter after a value typed into each box of the window, which is then closed: the faults, one a line.
QStringList EnterFaults(WindowWorld& world, QPointer<QWidget> w) {
    QStringList faults;
    EachBox(w, [&](QLineEdit* box, const QString& boxName) {
        // Every button of the window tells when it is pressed, until the Enter is done.
        QStringList pressed;
        const auto watch = std::make_unique<QObject>();
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
            QObject::connect(b, &QAbstractButton::clicked, watch.get(),
                             [&pressed, name = b->objectName()] { pressed << name; });
        }
        const size_t before = StateOfUnits(world);
        const QString value = TypedValue(box->text().trimmed());
        TypeKeepingTheEdit(w, box, value);
        PressKey(w, Qt::Key_Return);
        if (!pressed.isEmpty())
            faults << QStringLiteral("%1: Enter after \"%2\" pressed %3").arg(boxName, value, pressed.join(u','));
        if (w.isNull() || !w->isVisible())
            faults << QStringLiteral("%1: Enter after \"%2\" closed the window").arg(boxName, value);
        else if (StateOfUnits(world) != before)
            faults << QStringLiteral("%1: Enter after \"%2\" changed the unit").arg(boxName, value);
    });
    world.close(w);
    return faults;
}

// How the user leaves the box before or while closing the window.
enum class Leaving { TabThenClose, Close, Esc };

const char* LeavingName(Leaving how) {
    switch (how) {
    case Leaving::TabThenClose:
        return "Tab, then the title-bar button";
    case Leaving::Close:
        return "the title-bar button";
    case Leaving::Esc:
        return "Esc";
    }
    return "";
}

// What became of typed values when the window was left: the questions asked (each answered as told),
// whether the window went, and the cells the units hold changed after a power cycle.
struct Outcome {
    QStringList asked;
    bool closed = false;
    QStringList changed;

    bool operator==(const Outcome& o) const { return asked == o.asked && closed == o.closed && changed == o.changed; }
    QString text() const {
        return QStringLiteral("asked [%1], %2, changed [%3]")
            .arg(asked.join(u','), closed ? QStringLiteral("closed") : QStringLiteral("stayed open"),
                 changed.join(QStringLiteral("; ")));
    }
};

// Leaves the window as told, a question taking the answer given; a window that stays open is then
// closed by the program without saving. The questions, whether the window went, and the cells changed.
Outcome Leave(WindowWorld& world, QPointer<QWidget> w, Leaving how, MsgResult answer) {
    Ui& ui = world.ctx.ui();
    ui.clearShown();
    ui.clearAnswers();
    ui.queueAnswer(answer);
    if (how == Leaving::TabThenClose)
        PressKey(w, Qt::Key_Tab);
    if (how == Leaving::Esc)
        PressKey(w, Qt::Key_Escape);
    else if (!w.isNull())
        w->close();
    QCoreApplication::processEvents();
    Outcome outcome;
    outcome.asked = Questions(ui);
    outcome.closed = w.isNull() || !w->isVisible();
    world.close(w);
    outcome.changed = ChangedCells(world);
    return outcome;
}

// The value typed into a box: the one it took before, else one of the same shape as the one shown.
QString ValueFor(const std::map<QString, QString>& taken, const QString& boxName, const QLineEdit* box) {
    const auto it = taken.find(boxName);
    return it != taken.end() ? it->second : TypedValue(box->text().trimmed());
}

// Types the value into the box keeping the edit; a fault unless the box then holds the keyboard, as it
// does for a user (a close that finds no edit in progress would prove nothing). The editor of a list or
// a spinner holds it through its owner.
void TypeHoldingTheKeyboard(QWidget* window, QLineEdit* box, const QString& boxName, const QString& value) {
    TypeKeepingTheEdit(window, box, value);
    const QWidget* holder = QApplication::focusWidget();
    EXPECT_TRUE(holder == box || (holder != nullptr && holder->isAncestorOf(box)))
        << boxName.toStdString() << " does not hold the keyboard after \"" << value.toStdString() << "\" was typed";
}

// Opens the window afresh on the units as they were at the start, types the value into the box and
// leaves as told, Yes answering a question. Nothing when the box is not shown typable this time.
// A box a pick shows is shown by that pick first.
std::optional<Outcome> TypeAndLeave(WindowWorld& world, const WindowRun& run, const QString& boxName,
                                    const std::map<QString, QString>& taken, Leaving how, const Reveal& reveal = {}) {
    world.restoreUnits();
    QPointer<QWidget> w = OpenActive(world, run);
    if (w.isNull())
        return std::nullopt;
    QLineEdit* box = DoReveal(w, reveal) ? ShowBox(w, boxName) : nullptr;
    if (box == nullptr) {
        world.close(w);
        return std::nullopt;
    }
    TypeHoldingTheKeyboard(w, box, boxName, ValueFor(taken, boxName, box));
    return Leave(world, w, how, MsgResult::Yes);
}

// Each box is judged against the same value left with Tab, each in a window opened afresh. A window that
// asks about none of its boxes and writes nothing for them (every box typed and left with Tab, the close
// question then kept for Cancel) needs no such reference: it must ask nothing and write nothing when it is
// closed with an edit in progress either, which one opening per way of closing shows.
QStringList ClosingFaults(WindowWorld& world, const WindowRun& run) {
    world.restoreUnits();
    QPointer<QWidget> w = OpenActive(world, run);
    if (w.isNull())
        return {QStringLiteral("the window did not open again")};
    // Esc leaves a dialog; a window takes it as a key of its own, if at all.
    std::vector<Leaving> ways{Leaving::Close};
    if (qobject_cast<QDialog*>(w) != nullptr)
        ways.push_back(Leaving::Esc);
    std::vector<QString> boxes;
    std::map<QString, QString> taken;
    EachBox(w, [&](QLineEdit* box, const QString& boxName) {
        boxes.push_back(boxName);
        if (const std::optional<QString> value = TypeATakenValue(w, box))
            taken[boxName] = *value;
    });

    QStringList faults;
    // The box typed and left each way, against the same value left with Tab, each in a window opened
    // afresh (a box a pick shows, after that pick).
    const auto judgeBox = [&](const QString& boxName, const Reveal& reveal) {
        const std::optional<Outcome> withTab = TypeAndLeave(world, run, boxName, taken, Leaving::TabThenClose, reveal);
        if (!withTab)
            return; // shown only after something the window did before
        for (const Leaving how : ways) {
            const std::optional<Outcome> left = TypeAndLeave(world, run, boxName, taken, how, reveal);
            if (!left || *left == *withTab)
                continue;
            // Esc taken by the dialog for something of its own (stopping a measurement) leaves nothing.
            if (how == Leaving::Esc && !left->closed && left->asked.isEmpty())
                continue;
            faults << QStringLiteral("%1 left by %2: %3; left by Tab first: %4")
                          .arg(boxName, QString::fromLatin1(LeavingName(how)), left->text(), withTab->text());
        }
    };

    if (boxes.empty()) {
        world.close(w);
    } else {
        // A window whose boxes take no value typed is not judged by what its close does with an edit:
        // said, so that a window left out so is seen.
        if (taken.empty())
            std::cout << "[   NOTE   ] " << run.window << " on " << run.kind.name << ": none of its "
                      << boxes.size() << " boxes took a value typed\n";
        const Outcome everyBox = Leave(world, w, Leaving::Close, MsgResult::Cancel);
        if (everyBox.asked.isEmpty() && everyBox.changed.isEmpty()) {
            for (const Leaving how : ways) {
                world.restoreUnits();
                w = OpenActive(world, run);
                if (w.isNull())
                    return {QStringLiteral("the window did not open again")};
                QString last;
                EachBox(w, [&](QLineEdit* box, const QString& boxName) {
                    last = boxName;
                    TypeHoldingTheKeyboard(w, box, boxName, ValueFor(taken, boxName, box));
                });
                const Outcome left = Leave(world, w, how, MsgResult::Yes);
                if (!left.asked.isEmpty() || !left.changed.isEmpty())
                    faults << QStringLiteral("every box typed, %1 left by %2: %3; nothing asked or written with Tab")
                                  .arg(last, QString::fromLatin1(LeavingName(how)), left.text());
            }
        } else {
            for (const QString& boxName : boxes)
                judgeBox(boxName, {});
        }
    }

    // The boxes a pick in a list or a click shows: the value each takes found after it, then judged.
    const std::map<QString, Reveal> shownByAPick = BoxesShownByAPick(world, [&] { return OpenActive(world, run); });
    for (const auto& [boxName, reveal] : shownByAPick) {
        std::cout << "[   NOTE   ] " << run.window << " on " << run.kind.name << ": " << boxName.toStdString()
                  << " shown by " << reveal.text() << "\n";
        world.restoreUnits();
        w = OpenActive(world, run);
        if (w.isNull())
            return faults << QStringLiteral("the window did not open again");
        QLineEdit* box = DoReveal(w, reveal) ? ShowBox(w, boxName) : nullptr;
        if (box != nullptr) {
            if (const std::optional<QString> value = TypeATakenValue(w, box))
                taken[boxName] = *value;
        }
        world.close(w);
        judgeBox(boxName, reveal);
    }
    return faults;
}

class EnterAndClose : public ::testing::TestWithParam<WindowRun> {};

TEST_P(EnterAndClose, EndTheEditInProgressAndDoNothingElse) {
    const WindowRun& run = GetParam();
    const ScopedLocale inLocale("pl_PL");
    WindowWorld world;
    ASSERT_TRUE(world.start(run.kind, Seed));
    QPointer<QWidget> w = OpenActive(world, run);
    if (w.isNull())
        GTEST_SKIP() << "the window does not open on this unit";
    const QStringList enter = EnterFaults(world, w);
    EXPECT_TRUE(enter.isEmpty()) << "Enter:\n" << enter.join(u'\n').toStdString();
    const QStringList closing = ClosingFaults(world, run);
    EXPECT_TRUE(closing.isEmpty()) << "Closing:\n" << closing.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, EnterAndClose, ::testing::ValuesIn(AllRuns()), RunName);

} // namespace
