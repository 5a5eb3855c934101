// An edit lands in its own cell and nowhere else: every registered window, opened on each kind of unit it
// serves, in a comma locale, has its controls worked one at a time, each in a window opened afresh on the
// units as they were (the first of a control array that can be worked standing for the array):
// - One edit (a value typed into a box and left with Tab, another entry picked in a list, a check box or
//   an option clicked), then the window's saves, a power cycle and the window opened again: a control
//   the edit did not change on the screen shows what it showed before (boxes, lists, check boxes and
//   options, and the captions of buttons, which some windows show values in); the edited control shows
//   the edit whenever the save wrote something a save with no edit does not.
// - The same edit, then the window closed with Yes to its question: the unit holds what the save stored.
// - A button that opens a dialog, the dialog confirmed with no edit: the window shows what it showed
//   before, the captions of its labels too, and after its saves, a power cycle and an opening again
//   still does.
// - A save the window refuses (a box told that a value is wrong or missing) writes nothing: each box is
//   typed a number too large for any cell, then saved.
// The units' live channels read still; controls that still show something else at each look (what two
// openings with no edit, a power cycle between, or two more readings show differently), and what a save
// with no edit changes on the screen, are not judged.
// Each window and unit kind is a test of its own, so ctest runs them in parallel.
#include "AnalyserSim.h"
#include "BoxTyping.h"
#include "MessageClasses.h"
#include "TestSupport.h"
#include "UnitsDigest.h"
#include "WindowUnits.h"
#include "WindowWorld.h"
#include "core/Ui.h"
#include "link/LinkState.h"
#include "link/LiveReading.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace tervo;
using namespace tervo::test;

namespace {

// The memories of the typing test (test_typing.cpp), on which every text box is shown.
constexpr uint32_t Seed = 4711;

// A number no cell of any unit holds: a box typed it makes a save that takes it refuse.
const QString TooLarge = QStringLiteral("99999999999");

using Shown = std::map<QString, QString>;

// What the window shows of the unit's settings, control by control (ShownSettings: the boxes the user
// types in, lists, check boxes, options), and the captions of its buttons (a button may show a
// setting, as an averaging time). With `labels`, the captions of its labels too, which a dialog may be
// handed back into (a serial number's bytes). The boxes the user cannot type into are left out: they
// show live readings, which change with every reading.
Shown ShownNow(const QPointer<QWidget>& w, bool labels = false) {
    Shown shown;
    if (w.isNull())
        return shown;
    for (const ShownSetting& s : ShownSettings(w))
        shown[s.place] = s.value;
    const QList<QPushButton*> buttons = w->findChildren<QPushButton*>();
    for (int i = 0; i < buttons.size(); ++i)
        shown[QStringLiteral("button %1[%2]").arg(buttons[i]->objectName()).arg(i)] = buttons[i]->text();
    if (labels) {
        const QList<QLabel*> all = w->findChildren<QLabel*>();
        for (int i = 0; i < all.size(); ++i)
            shown[QStringLiteral("label %1[%2]").arg(all[i]->objectName()).arg(i)] = all[i]->text();
    }
    return shown;
}

// A control edited: a box (by its name, the first of its array), or a list, a check box or an option.
struct Edit {
    QString box;
    UserControl control;

    QString text() const { return box.isEmpty() ? control.text() : QStringLiteral("box ") + box; }
};

// Dialogs that open on a value of their own, not on one their caller hands them: OK with no edit gives
// that value. The folder picker opens at the current folder.
const std::set<QString>& OpensOnItsOwnValue() {
    static const std::set<QString> dialogs{QStringLiteral("frmDirSelect")};
    return dialogs;
}

// Boxes that warn of what the window found in the unit (a channel left out of a list), not of a value
// the user must enter first: the save goes on beside them.
bool TellsWhatItFound(const ShownMessage& m) {
    static const QStringList found{QStringLiteral("TxtBlk_003"), QStringLiteral("TxtBlk_018"), QStringLiteral("TxtCpu_012")};
    return found.contains(MessageName(m));
}

// What a dialog confirmed with no edit sets by design in its caller, by dialog and a pattern of the
// places (ShownNow) it sets: a sensor unit's serial number is three bytes, the fourth written as 0
// (DialogFixedBits.h), which the caller's fourth address label shows.
const std::map<QString, QRegularExpression>& SetByTheDialog() {
    static const std::map<QString, QRegularExpression> set{
        {QStringLiteral("diaSerialFolka"), QRegularExpression(QStringLiteral("^label lblAdrCz\\(3\\)\\["))},
    };
    return set;
}

class OneWindow {
public:
    OneWindow(WindowWorld& world, const WindowRun& run) : world_(world), name_(QString::fromStdString(run.window)) {
        // The dialogs a control opens are confirmed as they stand: their saving buttons, then closed.
        world_.ctx.ui().setModalHandler([this](QWidget* dialog) {
            if (!OpensOnItsOwnValue().contains(dialog->objectName()))
                ++handed_;
            opened_ << dialog->objectName();
            const QPointer<QWidget> d(dialog);
            PressSaveButtons(world_.ctx, d);
            if (!d.isNull() && d->isVisible())
                d->close();
        });
    }

    // The window opened afresh on the units as they were (or, `again`, as they are now), its live
    // reading and timers stopped, as the user has it while editing.
    QPointer<QWidget> open(bool again = false) {
        if (!again)
            world_.restoreUnits();
        world_.reconnectIfFailed();
        world_.ctx.ui().clearAnswers();
        world_.ctx.ui().clearShown();
        return OpenStill(world_, name_);
    }

    // Makes the edit as the user does; false when the control is not there or the edit did not take.
    bool make(const QPointer<QWidget>& w, const Edit& e) {
        if (!e.box.isEmpty()) {
            QLineEdit* box = ShowBox(w, e.box);
            return box != nullptr && TypeATakenValue(w, box, true).has_value();
        }
        try {
            return WorkControl(w, e.control) && !w.isNull() && w->isVisible();
        } catch (const std::exception&) {
            return false; // the random-memory test judges what ends a control's work
        }
    }

    // Presses the window's saving buttons; a press after which a box told of a failure, or warned of
    // what the user must enter first, and none of a success, is a refused save, which must leave every
    // byte of the units as it was.
    void save(const QPointer<QWidget>& w, const QString& what, QStringList& faults) {
        size_t state = StateOfUnits(world_);
        world_.pressSaveButtons(
            w,
            [&](const QString& button) {
                const size_t now = StateOfUnits(world_);
                QStringList refusals;
                bool success = false;
                for (const ShownMessage& m : world_.ctx.ui().shown()) {
                    const Told told = ToldBy(m);
                    success |= told == Told::Success;
                    const bool warns = m.icon == MsgIcon::Warning || m.icon == MsgIcon::Critical;
                    if (told == Told::Failure || (told == Told::Information && warns && !TellsWhatItFound(m)))
                        refusals << MessageName(m);
                }
                if (!success && !refusals.isEmpty() && now != state)
                    faults << QStringLiteral("%1, then %2 refused (%3) but changed the unit")
                                  .arg(what, button, refusals.join(u','));
                state = now;
            },
            LeftAloneBySave());
    }

    // Whether a dialog opened since countDialogsFromNow that its caller hands what it shows.
    bool handedDialogOpened() const { return handed_ > 0; }
    void countDialogsFromNow() {
        handed_ = 0;
        opened_.clear();
    }
    // Whether a dialog opened since countDialogsFromNow sets the place by design.
    bool setByADialog(const QString& place) const {
        return std::any_of(opened_.begin(), opened_.end(), [&](const QString& dialog) {
            const auto it = SetByTheDialog().find(dialog);
            return it != SetByTheDialog().end() && it->second.match(place).hasMatch();
        });
    }

private:
    WindowWorld& world_;
    QString name_;
    int handed_ = 0;
    QStringList opened_;
};

// The controls the edits go through, as the window shows them once its reading is stopped: each box,
// list and check box, each option not chosen, and each button apart from the saving ones (worked to
// find those that open a dialog); of a control array, the first of these stands for the array.
struct Controls {
    std::vector<Edit> edits;
    std::vector<UserControl> buttons;
};

Controls ControlsOf(AppContext& ctx, const QPointer<QWidget>& w) {
    Controls found;
    EachBox(w, [&](QLineEdit*, const QString& boxName) { found.edits.push_back({boxName, {}}); });
    std::vector<UserControl> all;
    UserControls(w, true, all);
    const QString halt = ctx.text(QStringLiteral("Txt_Halt"));
    std::set<QString> arrays;
    for (const UserControl& c : all) {
        QWidget* control = UserControlsOfKind(w, c.kind).value(c.index);
        if (c.kind == QLatin1String("button")) {
            const QString caption = static_cast<QPushButton*>(control)->text().remove(u'&');
            if (SavingCaption().match(caption).hasMatch() || caption == halt)
                continue;
        } else if (c.kind == QLatin1String("option") && static_cast<QRadioButton*>(control)->isChecked()) {
            continue; // a click on the chosen option changes nothing
        }
        if (!arrays.insert(c.kind + u' ' + ArrayOf(c.name)).second)
            continue;
        if (c.kind == QLatin1String("button"))
            found.buttons.push_back(c);
        else
            found.edits.push_back({{}, c});
    }
    return found;
}

// Whether a control that shows this is judged by it: not when it shows nothing (a box the window fills
// only once its reading ticked, which it may not have before the reading was stopped), nor a code none
// of its entries names ("???"), which a dialog or a save replaces by an entry of its own.
bool Judged(const QString& shown) {
    return !shown.isEmpty() && !shown.startsWith(QLatin1String("???"));
}

// The controls whose shown value after the power cycle is neither what they showed before the edit nor
// what they showed when it was saved; the edited control itself when it lost the edit though the save
// wrote something of it. Controls in `unstable` are not judged.
QStringList Misplaced(const Shown& before, const Shown& atSave, const Shown& after, const std::set<QString>& unstable,
                      const std::optional<QString>& edited, bool wroteTheEdit) {
    QStringList faults;
    for (const auto& [place, was] : before) {
        // A label shows what the window makes of the unit's cells (a version, a calibration state),
        // which a save may put right: labels are judged only by what a dialog hands back.
        if (unstable.contains(place) || place.startsWith(QLatin1String("label ")))
            continue;
        const auto saved = atSave.find(place);
        const auto now = after.find(place);
        if (saved == atSave.end() || now == after.end())
            continue;
        if (edited && place == *edited) {
            if (wroteTheEdit && !SameValue(now->second, saved->second))
                faults << QStringLiteral("%1 saved as \"%2\" shows \"%3\" after a power cycle (showed \"%4\")")
                              .arg(place, saved->second, now->second, was);
        } else if (Judged(was) && Judged(now->second) && !SameValue(now->second, was) &&
                   !SameValue(now->second, saved->second)) {
            faults << QStringLiteral("%1 showed \"%2\" (\"%3\" at the save) and shows \"%4\" after a power cycle")
                          .arg(place, was, saved->second, now->second);
        }
    }
    return faults;
}

// The place (in ShownNow) of the control the edit changed: the edited box, list or check box, the
// option clicked.
std::optional<QString> PlaceOf(const Shown& before, const Shown& atSave, const QPointer<QWidget>& w, const Edit& e) {
    if (w.isNull())
        return std::nullopt;
    if (!e.box.isEmpty()) {
        const QLineEdit* box = ShowBox(w, e.box);
        const QList<QLineEdit*> boxes = w->findChildren<QLineEdit*>();
        const auto i = boxes.indexOf(box);
        return box != nullptr ? std::optional<QString>(box->objectName() + QStringLiteral("[%1]").arg(i)) : std::nullopt;
    }
    const QString prefix = e.control.name + u'[';
    for (const auto& [place, value] : atSave) {
        const auto was = before.find(place);
        if (place.startsWith(prefix) && was != before.end() && was->second != value)
            return place;
    }
    return std::nullopt;
}

QString Cells(const QStringList& cells) { return cells.isEmpty() ? QStringLiteral("nothing") : cells.join(QStringLiteral("; ")); }

class OwnCell : public ::testing::TestWithParam<WindowRun> {};

TEST_P(OwnCell, AnEditLandsInItsOwnCellAndNowhereElse) {
    const WindowRun& run = GetParam();
    const ScopedLocale inLocale("pl_PL");
    WindowWorld world;
    // The live channels read still (one figure each): what a window shows of them is the same at every
    // opening, however many readings the work before made.
    world.shapeMemories = [&world](sim::SimModel& m) {
        for (int slot = 0; slot < LinkState::SlotCount; ++slot) {
            for (auto& [number, channel] : m.unit(world.device, slot).channels) {
                for (std::vector<int32_t>* figures : {&channel.signal, &channel.value, &channel.secondSignal}) {
                    if (figures->size() > 1)
                        figures->resize(1);
                }
            }
        }
    };
    ASSERT_TRUE(world.start(run.kind, Seed));
    OneWindow window(world, run);

    QPointer<QWidget> w = window.open();
    if (w.isNull())
        GTEST_SKIP() << "the window does not open on this unit";
    // A dialog that shows only what its caller hands it is judged through its callers, below.
    if (FedByItsCaller(w, ReadsASettingsCell(world.framesSinceOpening(), world.ctx.get<LinkState>().CurrentAddress))) {
        world.close(w);
        GTEST_SKIP() << "a dialog fed by its caller";
    }
    const Shown first = ShownNow(w, true);
    const Controls controls = ControlsOf(world.ctx, w);
    world.close(w);

    // The controls that show live readings: what the window shows differently when opened again after a
    // power cycle, or after its reading read the unit twice more. Then what a save with no edit writes.
    world.sim.powerCycle(world.device);
    w = window.open(true);
    ASSERT_FALSE(w.isNull());
    std::set<QString> unstable;
    const auto unstableFrom = [&](const Shown& earlier) {
        for (const auto& [place, value] : ShownNow(w, true)) {
            if (const auto it = earlier.find(place); it == earlier.end() || it->second != value)
                unstable.insert(place);
        }
    };
    unstableFrom(first);
    for (LiveReading* reading : w->findChildren<LiveReading*>()) {
        for (int i = 0; i < 2; ++i) {
            const Shown earlier = ShownNow(w, true);
            reading->readNow();
            QCoreApplication::processEvents();
            unstableFrom(earlier);
        }
    }
    world.close(w);
    w = window.open();
    ASSERT_FALSE(w.isNull());
    QStringList faults;
    window.save(w, QStringLiteral("no edit"), faults);
    world.close(w);
    const QStringList noEdit = ChangedCells(world);
    const std::set<QString> writtenWithoutEdit(noEdit.begin(), noEdit.end());
    // What a save with no edit changes on the screen (a flag it sets, a code it puts right) is no edit's.
    w = window.open(true);
    ASSERT_FALSE(w.isNull());
    unstableFrom(first);
    world.close(w);

    for (const Edit& e : controls.edits) {
        w = window.open();
        if (w.isNull())
            break;
        const Shown before = ShownNow(w);
        if (!window.make(w, e)) {
            world.close(w);
            continue;
        }
        const Shown atSave = ShownNow(w);
        const std::optional<QString> edited = PlaceOf(before, atSave, w, e);
        window.save(w, e.text(), faults);
        world.close(w);
        const QStringList saved = ChangedCells(world);
        const bool wrote = std::any_of(saved.begin(), saved.end(), [&](const QString& c) { return !writtenWithoutEdit.contains(c); });
        w = window.open(true);
        if (w.isNull())
            break;
        const Shown after = ShownNow(w);
        world.close(w);
        for (const QString& f : Misplaced(before, atSave, after, unstable, edited, wrote))
            faults << e.text() + QStringLiteral(", saved: ") + f + QStringLiteral(" [no edit wrote %1; the save %2; shown %3]").arg(Cells(noEdit), Cells(saved), world.ctx.ui().shownKeys().join(u','));

        // Yes to the close question after the same edit stores what the save stored.
        if (!wrote)
            continue;
        w = window.open();
        if (w.isNull())
            break;
        if (!window.make(w, e)) {
            world.close(w);
            continue;
        }
        Ui& ui = world.ctx.ui();
        ui.clearShown();
        ui.clearAnswers();
        ui.queueAnswer(MsgResult::Yes);
        w->close();
        const bool asked = !Questions(ui).isEmpty();
        world.close(w);
        const QStringList closed = ChangedCells(world);
        if (asked && closed != saved)
            faults << QStringLiteral("%1, Yes to the close question: the unit holds %2; the save stored %3")
                          .arg(e.text(), Cells(closed), Cells(saved));
    }

    // A dialog confirmed with no edit hands back what it was given (not the dialogs that open on a value
    // of their own).
    for (const UserControl& c : controls.buttons) {
        w = window.open();
        if (w.isNull())
            break;
        const Shown before = ShownNow(w, true);
        window.countDialogsFromNow();
        const bool worked = window.make(w, {{}, c});
        if (!worked || !window.handedDialogOpened() || w.isNull() || !w->isVisible()) {
            world.close(w);
            continue;
        }
        const Shown atSave = ShownNow(w, true);
        for (const auto& [place, was] : before) {
            const auto now = atSave.find(place);
            if (!unstable.contains(place) && !window.setByADialog(place) && Judged(was) && now != atSave.end() &&
                !SameValue(now->second, was))
                faults << QStringLiteral("%1, its dialog confirmed with no edit: %2 showed \"%3\", shows \"%4\"")
                              .arg(c.text(), place, was, now->second);
        }
        window.save(w, c.text(), faults);
        world.close(w);
        world.sim.powerCycle(world.device);
        w = window.open(true);
        if (w.isNull())
            break;
        const Shown after = ShownNow(w);
        world.close(w);
        for (const QString& f : Misplaced(before, atSave, after, unstable, std::nullopt, false))
            faults << c.text() + QStringLiteral(", its dialog confirmed with no edit, saved: ") + f;
    }

    // A refused save writes nothing (save() judges each press).
    for (const Edit& e : controls.edits) {
        if (e.box.isEmpty())
            continue;
        w = window.open();
        if (w.isNull())
            break;
        if (QLineEdit* box = ShowBox(w, e.box)) {
            TypeInto(w, box, TooLarge);
            window.save(w, QStringLiteral("box %1 typed %2").arg(e.box, TooLarge), faults);
        }
        world.close(w);
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, OwnCell, ::testing::ValuesIn(AllRuns()), RunName);

} // namespace
