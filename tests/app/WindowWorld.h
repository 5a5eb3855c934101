#pragma once

// The program without its main window, on a simulated line holding a unit of one kind: the windows
// are opened through the registry as the dispatcher opens them, for the unit of that kind. The unit's
// memories are filled from a seed, so that every cell holds bytes of its own; the units as they stand
// after the set-up can be put back at any time.

#include "AnalyserSim.h"
#include "RoundTrip.h"
#include "SimTimings.h"
#include "SimUnits.h"
#include "MenuRoutes.h"
#include "UserInput.h"
#include "WindowUnits.h"
#include "app/MDIGlowne.h"
#include "app/ProgramStart.h"
#include "core/AppContext.h"
#include "core/CoreState.h"
#include "core/Lang.h"
#include "core/Ui.h"
#include "core/WindowRegistry.h"
#include "link/Commands.h"
#include "link/Connect.h"
#include "link/Exchange.h"
#include "link/LinkState.h"
#include "link/LiveReading.h"
#include "link/ServiceWindow.h"
#include "link/UnfinishedWrites.h"
#include "link/UnitRoute.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace tervo::test {

// The program without its main window on the simulated line, its folders and edition set as main sets
// them: the data folder under the common application data folder (each test has its own), seeded from
// the program folder, and the edition its INI file chooses. Then scripted boxes, the simulator's
// timings, the English texts, the windows registered, the dialogs a window opens cancelled at once;
// then connected over a pseudo-terminal on a direct link (or, with network, on an RS485 network). With
// mainWindow, the program's main window is made and loaded before the connect, as the start makes it,
// so that its menus follow the connection and open the windows.
inline void ConnectProgram(AppContext& ctx, sim::AnalyserSim& sim, bool network = false,
                           std::unique_ptr<MDIGlowne>* mainWindow = nullptr) {
    ctx.ui().setScripted(true);
    UseSimulatorTimings(ctx, sim);
    PrepareDataFolder(ctx, ProgramFileName());
    OkreslRodzajProgramu(ctx, {});
    ctx.get<clsLang>().strMarker = QStringLiteral("gb");
    ctx.get<clsLang>().LanguageLoad(ctx);
    InstallProgramServices(ctx);
    RegisterProgramWindows(ctx);
    ctx.ui().setModalHandler([](QWidget* w) { w->close(); });
    if (mainWindow != nullptr) {
        *mainWindow = std::make_unique<MDIGlowne>(ctx);
        (*mainWindow)->Load();
    }

    LinkState& ls = ctx.get<LinkState>();
    ls.ComPortName = sim.openPty();
    ls.NetworkMode = network;
    NawiazKontakt(ctx);
}

// The registered windows by name, sorted. The names come from a context of their own: registration
// needs nothing but the context.
inline std::vector<QString> RegisteredWindows() {
    AppContext ctx;
    RegisterProgramWindows(ctx);
    QStringList names = ctx.windows().names();
    names.sort();
    return {names.begin(), names.end()};
}

// A registered window on one kind of unit it serves.
struct WindowRun {
    std::string window;
    UnitKind kind;
};

inline void PrintTo(const WindowRun& r, std::ostream* os) {
    *os << r.window << " on " << r.kind.name;
}

// Every registered window on each kind of unit it serves.
inline std::vector<WindowRun> AllRuns() {
    std::vector<WindowRun> runs;
    for (const QString& name : RegisteredWindows()) {
        for (const UnitKind& kind : KindsOf(name.toStdString()))
            runs.push_back({name.toStdString(), kind});
    }
    return runs;
}

// The test name of a run: window and unit kind.
inline std::string RunName(const ::testing::TestParamInfo<WindowRun>& info) {
    return info.param.window + "_" + info.param.kind.name;
}

// The buttons that save what the window shows: by their captions ("Save", "Write references and
// signals", "OK", "Set", the Polish captions some windows keep). Buttons that measure, calibrate or
// zero are left alone: the unit changes its own cells on those commands, and a run of them costs
// seconds per press.
inline const QRegularExpression& SavingCaption() {
    static const QRegularExpression re(QStringLiteral("^(save|write|store|ok|apply|set|send|zapisz|wpisz|ustaw)\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Buttons that set a value of their own rather than save what the window shows ("Set to None"): the
// user asks for that value, and is asked to confirm it.
inline const QRegularExpression& SetsAFixedValue() {
    static const QRegularExpression re(QStringLiteral("^set to\\b"), QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Buttons a save with no edit leaves alone: those that set a value of their own ("Set to None"), and
// the copy of a unit's settings into its factory backup ("Save factory settings"), which overwrites
// the backup by design. The user asks for either change and is asked to confirm it.
inline const QRegularExpression& LeftAloneBySave() {
    static const QRegularExpression re(SetsAFixedValue().pattern() + QStringLiteral("|^save factory\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Presses each enabled, shown button of the window whose caption saves (SavingCaption), in the
// order the window holds them, with every question taking its first button; `pressed` runs after
// each press with the button's name, and sees only the boxes that press showed. Without `pressed`
// the boxes shown add up, those shown before the first press among them. Buttons whose caption
// `leaveAlone` matches (when it has a pattern) are not pressed. Stops when the window closed, or when
// `stop` says so after a press.
inline void PressSaveButtons(AppContext& ctx, const QPointer<QWidget>& w,
                         const std::function<void(const QString&)>& pressed = {},
                         const QRegularExpression& leaveAlone = {},
                         const std::function<bool()>& stop = {}) {
    if (w.isNull())
        return;
    QList<QPointer<QPushButton>> buttons;
    for (QPushButton* b : w->findChildren<QPushButton*>()) {
        const QString caption = b->text().remove(u'&');
        if (SavingCaption().match(caption).hasMatch() &&
            (leaveAlone.pattern().isEmpty() || !leaveAlone.match(caption).hasMatch()))
            buttons << b;
    }
    for (const QPointer<QPushButton>& b : buttons) {
        if (w.isNull() || !w->isVisible())
            break;
        if (b.isNull() || !b->isEnabled() || !b->isVisibleTo(w))
            continue;
        const QString button = b->objectName();
        if (pressed)
            ctx.ui().clearShown();
        ctx.ui().clearAnswers();
        EXPECT_TRUE(ClickWithMouse(b))
            << "the mouse click on " << button.toStdString() << " did not press it";
        if (pressed)
            pressed(button);
        if (stop && stop())
            break;
    }
}

// From now on every dialog a control opens is pressed through as the user confirms it: its saving
// buttons (PressSaveButtons, with no edit), then closed when it is still open.
inline void PressDialogsThrough(AppContext& ctx) {
    ctx.ui().setModalHandler([&ctx](QWidget* dialog) {
        const QPointer<QWidget> d(dialog);
        PressSaveButtons(ctx, d);
        if (!d.isNull() && d->isVisible())
            d->close();
    });
}

// Closes the window as the user does, answering the close question with the answer given, and
// by the program when a running reading keeps it open; waits until it is gone.
inline void CloseWindow(AppContext& ctx, QPointer<QWidget> w, MsgResult answer = MsgResult::No) {
    if (w.isNull())
        return;
    ctx.ui().clearAnswers();
    ctx.ui().queueAnswer(answer);
    w->close();
    // A window that stays open (a running reading, a save that failed) is closed by the program,
    // without saving.
    if (!w.isNull() && w->isVisible()) {
        ctx.ui().clearAnswers();
        ctx.ui().queueAnswer(MsgResult::No);
        if (auto* kit = qobject_cast<ServiceWindow*>(w))
            kit->CloseByProgram();
        else if (auto* dialog = qobject_cast<ServiceDialog*>(w))
            dialog->CloseByProgram();
    }
    const std::string name = w->objectName().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 5000)) << "the window " << name << " did not go";
    ctx.ui().clearAnswers();
    delete w.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// While it lives, no widget paints itself: neither when the event loop would bring its screen up to
// date, nor when its window first reaches the screen. Painting windows nobody looks at took from a
// sixth to over a third of these tests' CPU time: each window shown filled a backing store of its own
// size, every page of it new. Of a window's expose only what the widgets keep of it is done: the
// window counts as mapped while it is exposed, as Qt marks it. A widget painted on purpose (grab,
// render) still paints; the layout and screenshot tests paint every window as the program does.
class UnpaintedWindows : public QObject {
public:
    UnpaintedWindows() { QCoreApplication::instance()->installEventFilter(this); }
    ~UnpaintedWindows() override { QCoreApplication::instance()->removeEventFilter(this); }
    UnpaintedWindows(const UnpaintedWindows&) = delete;
    UnpaintedWindows& operator=(const UnpaintedWindows&) = delete;

    bool eventFilter(QObject* target, QEvent* event) override {
        if (event->type() == QEvent::UpdateRequest)
            return target->isWidgetType();
        if (event->type() != QEvent::Expose || !target->isWindowType())
            return false;
        auto* window = static_cast<QWindow*>(target);
        QWidget* widget = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->windowHandle() == window)
                widget = w;
        }
        if (widget == nullptr)
            return false;
        const bool exposed = window->isExposed();
        widget->setAttribute(Qt::WA_Mapped, exposed);
        for (QWidget* p = widget->parentWidget(); exposed && p != nullptr && !p->testAttribute(Qt::WA_Mapped);
             p = p->parentWidget())
            p->setAttribute(Qt::WA_Mapped);
        return true;
    }
};

class WindowWorld {
public:
    UnpaintedWindows unpainted;
    sim::AnalyserSim sim; // outlives the program's port
    sim::UnitScenario units{sim};
    AppContext ctx;
    UnitKind kind{};
    // The device the unit is at: 0 on a direct link; set before start(), any other puts it on an RS485
    // network.
    int device = 0;
    // The program's main window, whose menus open the windows (it goes before the context).
    std::unique_ptr<MDIGlowne> mainWindow;

    // The firmware of the central unit start() puts on the line (SimUnits.h: major, minor and build).
    std::array<uint8_t, 3> centralFirmware = sim::SimDefaults::CentralIdent;
    // Sets chosen bytes of the units at the device after start() filled their memories.
    std::function<void(sim::SimModel&)> shapeMemories;

    // Sets the line and the program up and connects; false when the scan did not find the unit. The
    // memories hold noise from the seed, or `every` byte in every cell (an erased or a zeroed memory).
    bool start(const UnitKind& k, uint32_t seed, std::optional<uint8_t> every = std::nullopt) {
        kind = k;
        SetUpUnitKind(units, kind, device, centralFirmware);
        units.with([&](sim::SimModel& m, sim::SimUnitParts&) {
            if (every)
                m.fill = *every;
            RandomiseUnit(m, 0, seed, false, false, device, every);
            for (int slot = 1; slot <= 3; ++slot) {
                if (m.unit(device, slot).present)
                    RandomiseUnit(m, slot, seed, false, false, device, every);
            }
            if (shapeMemories)
                shapeMemories(m);
            return 0;
        });
        sim.configure([this](sim::SimModel& m) {
            for (int slot = 0; slot < LinkState::SlotCount; ++slot)
                saved_[static_cast<size_t>(slot)] = m.unit(device, slot);
        });

        // Started with the word "service": at the service level every window shows all its controls.
        ReadCommandLine(ctx, {QStringLiteral("service")});
        ConnectProgram(ctx, sim, device != 0, &mainWindow);
        const LinkState& ls = ctx.get<LinkState>();
        if (ls.LinkFailed || ls.UnitTable[device][0][0] == 255)
            return false;
        return true;
    }

    // The unit the windows are opened for: the kind's slot of the world's device.
    Unit unit() const { return UnitAt(device, kind.slot); }

    // As the user does when the status bar says the link has failed (a step lost, the unit silent), or
    // the unit the user chose did not answer its last exchange (the menus that need it are then gone):
    // connects again (F8) before picking another item; nothing when the link and that unit are up.
    void reconnectIfFailed() {
        if (!ctx.get<LinkState>().markedFailed() && !UnitMarkedFailed(ctx, ChosenUnit(ctx)))
            return;
        Reconnect(*mainWindow);
        // The connect may fail when a window changed the line itself (the port settings): an item that
        // needs the unit then says so, and the opening fails there.
    }

    // The units as start() left them, working and stored memories alike.
    void restoreUnits() {
        sim.configure([this](sim::SimModel& m) {
            for (int slot = 0; slot < LinkState::SlotCount; ++slot)
                m.unit(device, slot) = saved_[static_cast<size_t>(slot)];
        });
    }

    // Opens the window as a user does who starts over: the units as start() left them and answering, the
    // link up, nothing an earlier run left half-written, and no answer to a box left waiting.
    QPointer<QWidget> openAfresh(const QString& name) {
        sim.clearFaults();
        restoreUnits();
        reconnectIfFailed();
        ctx.get<UnfinishedWrites>() = {};
        // The program knows who each unit is, as an opener that read it: a unit whose serial number is
        // not known is asked before its first write, which an earlier run (or none, after a connect)
        // did, and every run of an action must send the same frames as the one with nothing lost.
        const LinkState& ls = ctx.get<LinkState>();
        for (int slot = 0; slot < LinkState::SlotCount; ++slot) {
            if (ls.UnitTable[device][slot][0] != 255)
                ReadUnitSerial(ctx, UnitAt(device, slot));
        }
        ctx.ui().clearAnswers();
        return open(name);
    }

    // Changes the units' memories, working and stored alike, as if start() had left them so: from then on
    // restoreUnits puts back and ChangedCells compares with what `change` made.
    void setUpUnits(const std::function<void(sim::SimModel&)>& change) {
        sim.configure([&](sim::SimModel& m) {
            for (int slot = 0; slot < LinkState::SlotCount; ++slot)
                m.unit(device, slot) = saved_[static_cast<size_t>(slot)];
            change(m);
            for (int slot = 0; slot < LinkState::SlotCount; ++slot)
                saved_[static_cast<size_t>(slot)] = m.unit(device, slot);
        });
    }

    // Another analyser of the same kind takes the place of the one start() set up, as when the cable is
    // moved to another unit on the bench: the same types and firmware at the same addresses, memories
    // (and serial numbers) from another seed. What the units hold is then the comparison's start.
    void swapAnalyser(uint32_t seed) {
        replaced_ = saved_;
        sim.configure([this, seed](sim::SimModel& m) {
            for (int slot = 0; slot < LinkState::SlotCount; ++slot) {
                if (!m.unit(device, slot).present)
                    continue;
                m.unit(device, slot).stored.reset();
                RandomiseUnit(m, slot, seed, false, false, device);
                saved_[static_cast<size_t>(slot)] = m.unit(device, slot);
            }
        });
    }

    // The analyser swapAnalyser took away is back in its place, as start() set it up (its memories and
    // serial numbers); connecting again is the caller's step.
    void putBackFirstAnalyser() {
        sim.configure([this](sim::SimModel& m) {
            for (int slot = 0; slot < LinkState::SlotCount; ++slot) {
                saved_[static_cast<size_t>(slot)] = replaced_[static_cast<size_t>(slot)];
                m.unit(device, slot) = saved_[static_cast<size_t>(slot)];
            }
        });
    }

    // The cell as start() left it (what the unit held before any window ran).
    sim::Cell savedCell(int slot, int cell) const {
        const auto& cells = saved_[static_cast<size_t>(slot)].cells;
        const auto it = cells.find({0, cell});
        return it != cells.end() ? it->second : sim::Cell{255, 255, 255, 255};
    }

    // Opens the window for the world's unit as the user does: through its menu item or the dispatcher's
    // (MenuRoutes.h).
    // A unit whose memory decides the item's window is made one that leads to this window, as start()
    // saved it too.
    QPointer<QWidget> open(const QString& name) { return open(name, kind); }
    // The same for a unit of another kind on the world's line (a module in its slot); `linkBusy`: picked
    // while another exchange waits (see OpenAsTheProgramDoes).
    QPointer<QWidget> open(const QString& name, const UnitKind& other, bool linkBusy = false) {
        // Every service window shown modeless, as with the frame monitor open (closing the monitor's
        // own window, which a test may open, ends that).
        ctx.get<LinkState>().FrameLogOn = true;
        sim.configure([&name, this](sim::SimModel& m) { LeadUnitTo(name, m.unit(device, 0)); });
        LeadUnitTo(name, saved_[0]);
        return OpenAsTheProgramDoes(ctx, *mainWindow, name, other, UnitAt(device, other.slot), linkBusy,
                                    [this] { openedFrom_ = sim.frameCount(); });
    }

    // The frames sent since the last window was asked for: the window's own opening and what came
    // after it, without the opener's read of who the unit is.
    std::vector<QByteArray> framesSinceOpening() { return sim.frameBytes(openedFrom_); }

    // See PressSaveButtons.
    void pressSaveButtons(const QPointer<QWidget>& w, const std::function<void(const QString&)>& pressed = {},
                          const QRegularExpression& leaveAlone = {}) {
        PressSaveButtons(ctx, w, pressed, leaveAlone);
    }

    // See CloseWindow.
    void close(QPointer<QWidget> w, MsgResult answer = MsgResult::No) { CloseWindow(ctx, w, answer); }

private:
    std::array<sim::SimUnit, LinkState::SlotCount> saved_{};
    size_t openedFrom_ = 0;
    std::array<sim::SimUnit, LinkState::SlotCount> replaced_{}; // the analyser swapAnalyser took away
};

// The boxes shown since the last clearShown that ask the user something: a box with more than one
// button.
inline QStringList Questions(const Ui& ui) {
    QStringList questions;
    for (const ShownMessage& m : ui.shown()) {
        if (m.buttons != MsgButtons::Ok)
            questions << (m.textKey.isEmpty() ? m.text : m.textKey);
    }
    return questions;
}

// The cells of memory type 0 of every unit at the world's device that differ from what the unit held at
// the start, as the unit holds them after a power cycle; a change `allowed` accepts (given the cell's
// number) does not count.
inline QStringList ChangedCells(
    WindowWorld& world, const std::function<bool(int cell, const sim::Cell& held, const sim::Cell& before)>& allowed = {}) {
    const int device = world.device;
    world.sim.powerCycle(device);
    QStringList changed;
    for (int slot = 0; slot < LinkState::SlotCount; ++slot) {
        if (!world.sim.inspect([slot, device](sim::SimModel& m) { return m.unit(device, slot).present; }))
            continue;
        for (int cell = 0; cell < CellCount; ++cell) {
            const sim::Cell held = world.sim.cell(device, slot, cell);
            const sim::Cell before = world.savedCell(slot, cell);
            if (held != before && !(allowed && allowed(cell, held, before)))
                changed << QStringLiteral("slot %1 cell %2 holds %3, held %4")
                               .arg(slot)
                               .arg(cell)
                               .arg(QString::fromStdString(CellText(held)), QString::fromStdString(CellText(before)));
        }
    }
    return changed;
}

// What the window shows of the unit's settings, control by control: the boxes the user types in, the
// options and check boxes, and the lists' entries (live readings and labels left out).
struct ShownSetting {
    QString place; // the control's name and its place among the controls of its kind
    QString value;
};

inline QList<ShownSetting> ShownSettings(QWidget* w) {
    QList<ShownSetting> shown;
    const auto place = [](QWidget* c, int i) { return c->objectName() + QStringLiteral("[%1]").arg(i); };
    const QList<QLineEdit*> boxes = w->findChildren<QLineEdit*>();
    for (int i = 0; i < boxes.size(); ++i) {
        // A list's own box shows its entry, which the lists below give.
        if (!boxes[i]->isReadOnly() && qobject_cast<QComboBox*>(boxes[i]->parentWidget()) == nullptr)
            shown.push_back({place(boxes[i], i), boxes[i]->text()});
    }
    const QList<QAbstractButton*> buttons = w->findChildren<QAbstractButton*>();
    for (int i = 0; i < buttons.size(); ++i) {
        if (qobject_cast<QRadioButton*>(buttons[i]) != nullptr || qobject_cast<QCheckBox*>(buttons[i]) != nullptr)
            shown.push_back({place(buttons[i], i), buttons[i]->isChecked() ? QStringLiteral("x") : QStringLiteral("-")});
    }
    const QList<QComboBox*> lists = w->findChildren<QComboBox*>();
    for (int i = 0; i < lists.size(); ++i)
        shown.push_back({place(lists[i], i), lists[i]->currentText()});
    return shown;
}

// The controls whose shown settings differ between two looks at the same window ("control before ->
// after"), and a note when the window shows more or fewer of them; empty when it shows the same.
// `onlyWhatWasShown`: a control that showed nothing in the first look is passed over (a box the
// window fills later with something else than the settings it read, as the answer to a query).
inline QStringList ShownDifferences(const QList<ShownSetting>& before, const QList<ShownSetting>& after,
                                    bool onlyWhatWasShown = false) {
    QStringList differ;
    for (qsizetype i = 0; i < std::min(before.size(), after.size()); ++i) {
        if (before[i].value != after[i].value && !(onlyWhatWasShown && before[i].value.isEmpty()))
            differ << before[i].place + u' ' + before[i].value + QStringLiteral(" -> ") + after[i].value;
    }
    if (before.size() != after.size())
        differ << QStringLiteral("%1 settings shown, then %2").arg(before.size()).arg(after.size());
    return differ;
}

// ---- The controls a user works ----

// Captions of the buttons that only close, cancel or show help: nothing of the unit changes by them.
inline const QRegularExpression& OnlyCloses() {
    static const QRegularExpression re(QStringLiteral("^(close|cancel|exit|quit|help|\\?|zamknij|anuluj)\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// A control of a window the user can work: its kind and where it is among the window's children of
// that kind (names repeat in control arrays).
struct UserControl {
    QString kind; // "button", "check", "option", "list"
    QString name;
    int index = 0;
    bool halted = false; // worked after the window's live reading was stopped, as the user has it
    View view;           // the view of the window that shows it (a tab, a page)

    bool same(const UserControl& o) const {
        return kind == o.kind && name == o.name && index == o.index && halted == o.halted && view == o.view;
    }
    QString text() const {
        return kind + u' ' + name + QStringLiteral("[%1]").arg(index) + view.text() +
               (halted ? QStringLiteral(" (reading stopped)") : QString());
    }
};

inline QList<QWidget*> UserControlsOfKind(QWidget* w, const QString& kind) {
    QList<QWidget*> out;
    if (kind == QLatin1String("button")) {
        for (QPushButton* b : w->findChildren<QPushButton*>())
            out << b;
    } else if (kind == QLatin1String("check")) {
        for (QCheckBox* b : w->findChildren<QCheckBox*>())
            out << b;
    } else if (kind == QLatin1String("option")) {
        for (QRadioButton* b : w->findChildren<QRadioButton*>())
            out << b;
    } else {
        for (QComboBox* b : w->findChildren<QComboBox*>())
            out << b;
    }
    return out;
}

// Whether the user can work the control now: enabled, shown, not a button that only closes, and a
// list with another entry to pick.
inline bool CanWork(QWidget* c, QWidget* w) {
    if (!c->isEnabled() || !c->isVisibleTo(w))
        return false;
    if (auto* b = qobject_cast<QAbstractButton*>(c))
        return !OnlyCloses().match(b->text().remove(u'&').trimmed()).hasMatch();
    if (auto* list = qobject_cast<QComboBox*>(c))
        return list->count() > 1;
    return true;
}

// Adds the window's workable controls not yet in `out`, in every view of the window (each tab, each
// page), each with the first view that shows it.
inline void UserControls(QWidget* w, bool halted, std::vector<UserControl>& out) {
    EachViewUntil(QPointer<QWidget>(w), [&](const View& view) {
        for (const char* kind : {"button", "check", "option", "list"}) {
            const QList<QWidget*> all = UserControlsOfKind(w, QString::fromLatin1(kind));
            for (int i = 0; i < all.size(); ++i) {
                if (!CanWork(all[i], w))
                    continue;
                const UserControl c{QString::fromLatin1(kind), all[i]->objectName(), i, halted, view};
                const bool known = std::any_of(out.begin(), out.end(), [&](const UserControl& o) {
                    return o.kind == c.kind && o.index == c.index && o.name == c.name;
                });
                if (!known)
                    out.push_back(c);
            }
        }
        return false;
    });
}

// Stops every timer of the window and its live reading, so that the frames it sends by itself stay out
// of what a test counts for other windows.
inline void StopOwnTicks(QWidget* w) {
    for (QTimer* t : w->findChildren<QTimer*>())
        t->stop();
    // A live reading's timer is its own member, not a child the search above finds.
    for (LiveReading* reading : w->findChildren<LiveReading*>())
        reading->stop();
}

// Stops the window's live reading as the user does before a zero or a calibration: its button
// captioned with the "halt" text. False when the window has none.
inline bool HaltReading(AppContext& ctx, QWidget* w) {
    const QString stop = ctx.text(QStringLiteral("Txt_Halt"));
    for (QPushButton* b : w->findChildren<QPushButton*>()) {
        if (b->text().remove(u'&') == stop && b->isEnabled() && b->isVisibleTo(w)) {
            const std::string name = b->objectName().toStdString();
            EXPECT_TRUE(ClickWithMouse(b)) << "the mouse click on " << name << " did not press it";
            return true;
        }
    }
    return false;
}

// The controls of the window the user can work, as it shows them when it opens and then after the user
// stopped its live reading (which stays stopped).
inline std::vector<UserControl> WorkableControls(AppContext& ctx, QWidget* w) {
    std::vector<UserControl> found;
    UserControls(w, false, found);
    if (HaltReading(ctx, w))
        UserControls(w, true, found);
    return found;
}

// Works the control as a user does (UserInput.h): shows its view, clicks a button, a check box or an
// option with the mouse, picks another entry of a list with the keyboard. False when the control is
// not there or not workable now (a list with no other entry the user can pick).
inline bool WorkControl(QWidget* w, const UserControl& c) {
    const QList<QWidget*> all = UserControlsOfKind(w, c.kind);
    if (c.index >= all.size() || all[c.index]->objectName() != c.name)
        return false;
    QWidget* control = all[c.index];
    // The user first brings the control into view: its tab or page; one shown as the window opens,
    // when another tab hides it now, by going through the tabs and pages until it shows.
    if (!ShowView(w, c.view))
        return false;
    if (!CanWork(control, w) && c.view.opening())
        EachViewUntil(QPointer<QWidget>(w), [&] { return CanWork(control, w); });
    if (!CanWork(control, w))
        return false;
    if (auto* list = qobject_cast<QComboBox*>(control))
        return PickAnotherEntry(list);
    const bool clicked = ClickWithMouse(static_cast<QAbstractButton*>(control));
    EXPECT_TRUE(clicked) << "the mouse click on " << c.text().toStdString() << " did not press it";
    return clicked;
}

// ---- Dialogs fed by their caller ----

// Whether the frames hold a read of a settings cell (memory type 0) of the unit at the address.
inline bool ReadsASettingsCell(const std::vector<QByteArray>& frames, uint8_t address) {
    for (const QByteArray& f : frames) {
        if (f.size() >= 5 && static_cast<uint8_t>(f.at(0)) == CommandCode::ReadCell &&
            static_cast<uint8_t>(f.at(1)) == address && f.at(4) == 0)
            return true;
    }
    return false;
}

// A dialog that reads no settings cell of its unit when it opens shows only what the window that
// opens it hands it: opened alone it holds no value of the unit, so what its save writes says nothing
// about what it keeps. Such a dialog is judged through its callers (test_caller_dialogs.cpp).
inline bool FedByItsCaller(const QWidget* w, bool readItsUnit) {
    return qobject_cast<const QDialog*>(w) != nullptr && !readItsUnit;
}

} // namespace tervo::test
