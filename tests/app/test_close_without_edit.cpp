// A window counts as changed only what the user changed: every registered window, opened on a unit
// whose memories hold random bytes (values no list of the window holds among them), or are erased or
// zeroed, and closed with no edit, asks nothing; its save buttons pressed with no edit write back the
// bytes it read, so the unit holds after a power cycle what it held before. Two memories are tried
// once more beside a central unit that counts decimal-point code 255 as tens (the erased one, and one
// of random bytes whose channels all have code 255), with the link pointing at a unit of another kind
// on the line while the window reads again and saves: the window shows and writes its values by its
// own unit's rule, as it does with the link on its own unit. Once more on a unit that answers after
// each attempt's time-out while the window opens: its save with no edit changes nothing either. Each
// window and unit kind is a test of its own, so ctest runs them in parallel.
#include "AnalyserSim.h"
#include "LateAnswers.h"
#include "RoundTrip.h"
#include "TestSupport.h"
#include "WindowUnits.h"
#include "WindowWorld.h"
#include "core/Ui.h"
#include "core/WindowRegistry.h"
#include "link/LinkState.h"
#include "link/UnitRoute.h"
#include "service_tools/Certification.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace tervo;
using namespace tervo::test;

namespace {


// Closes the window with no edit, answering a question (which is the fault) with No so nothing is
// saved; returns the questions asked.
QStringList CloseAndListQuestions(WindowWorld& world, const QPointer<QWidget>& w) {
    world.ctx.ui().clearShown();
    world.ctx.ui().clearAnswers();
    world.ctx.ui().queueAnswer(MsgResult::No);
    w->close();
    const QStringList questions = Questions(world.ctx.ui());
    world.close(w);
    return questions;
}

// Windows whose save stamps today's date into what it writes: the certificate window's sensor records
// take the day they are saved as their installation date. Saved with no edit, such a window may change
// a byte only into a byte of today's day count.
const std::set<std::string>& StampsToday() {
    static const std::set<std::string> windows{"frmCertificate"};
    return windows;
}

// A cell whose changed bytes are all bytes of today's day count (or yesterday's, when midnight came in
// between): the date a save stamps.
bool StampedToday(int, const sim::Cell& held, const sim::Cell& before) {
    const int day = TodayDayCount(QDate::currentDate());
    const auto ofDay = [day](uint8_t byte) {
        return byte == (day & 0xFF) || byte == (day >> 8) || byte == ((day - 1) & 0xFF) || byte == ((day - 1) >> 8);
    };
    for (size_t b = 0; b < held.size(); ++b) {
        if (held[b] != before[b] && !ofDay(held[b]))
            return false;
    }
    return true;
}

// The O2 save of the channel windows of the central unit and the sensor units sets the type byte of the
// O2 channel by the sensor chosen, 2 for "MOX-1" and 1 for the others, whatever the unit held (which
// also switches the channel on). Saved with no edit, such a window may change byte 0 of the O2
// channel's descriptor (channel 4's, or channel 0's on a sensor unit) into one of those two types.
const std::set<std::string>& SavesTheO2Type() {
    static const std::set<std::string> windows{"frmKolvaCPU_4", "frmFOLKA_O2", "frmFOLKA_Elch"};
    return windows;
}

bool O2TypeSetBySave(int cell, const sim::Cell& held, const sim::Cell& before) {
    const bool o2Descriptor = cell == 256 + 16 * 4 || cell == 256;
    return o2Descriptor && (held[0] == 1 || held[0] == 2) && held[1] == before[1] && held[2] == before[2] &&
           held[3] == before[3];
}

// A central unit whose firmware (older than 10.3.4) counts decimal-point code 255 as tens; the
// modules beside it and newer central units count it as ones.
constexpr std::array<uint8_t, 3> TensFor255Firmware{10, 2, 0};

// The memories the test runs on: those of every no-edit test, then the erased one and a random one
// again beside a central unit that counts code 255 as tens, with the link pointed at a unit of another
// kind; then a random one on a unit that answers after each attempt's time-out while the window opens,
// and in time again when the user saves.
struct NoEditRun {
    MemoryInLocale memory;
    bool linkElsewhere = false;
    bool lateUnit = false;
};

std::vector<NoEditRun> NoEditRuns() {
    std::vector<NoEditRun> runs;
    for (const MemoryInLocale& m : NoEditMemories)
        runs.push_back({m});
    runs.push_back({{0, "pl_PL", 0xFF}, true});
    runs.push_back({{1, "pl_PL"}, true});
    runs.push_back({{1, "pl_PL"}, false, true});
    return runs;
}

// The slot of a unit of another kind on the window's line: a module beside the central unit for a
// central unit's window, the central unit for a module's; none beside a stand-alone analyser.
std::optional<int> OtherKindsSlot(const test::UnitKind& kind) {
    if (IsStandalone(kind))
        return std::nullopt;
    return kind.slot == 0 ? 1 : 0;
}

// Presses the window's buttons that read its unit again ("Read", "Refresh"), as the user does.
void ReadAgain(const QPointer<QWidget>& w) {
    static const QRegularExpression reads(QStringLiteral("^(read|refresh)\\b"), QRegularExpression::CaseInsensitiveOption);
    if (w.isNull())
        return;
    QList<QPointer<QPushButton>> buttons;
    for (QPushButton* b : w->findChildren<QPushButton*>()) {
        if (reads.match(b->text().remove(u'&')).hasMatch())
            buttons << b;
    }
    for (const QPointer<QPushButton>& b : buttons) {
        if (w.isNull() || !w->isVisible())
            return;
        if (!b.isNull() && b->isEnabled() && b->isVisibleTo(w)) {
            const std::string button = b->objectName().toStdString();
            EXPECT_TRUE(ClickWithMouse(b)) << "the mouse click on " << button << " did not press it";
        }
    }
}

// Runs `made` once, at the first child given to a window on the window base that was not there when
// this was made: while that window is being made, before it reads its unit.
class WhenAWindowIsMade : public QObject {
public:
    explicit WhenAWindowIsMade(std::function<void()> made)
        : made_(std::move(made)), before_(QApplication::topLevelWidgets()) {
        qApp->installEventFilter(this);
    }
    ~WhenAWindowIsMade() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (made_ && e->type() == QEvent::ChildAdded && o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            if (w->isWindow() && dynamic_cast<GuardedWindow*>(w) != nullptr && !before_.contains(w))
                std::exchange(made_, nullptr)();
        }
        return false;
    }

private:
    std::function<void()> made_;
    QWidgetList before_;
};

class CloseWithoutEdit : public ::testing::TestWithParam<WindowRun> {};

TEST_P(CloseWithoutEdit, AsksNothingAndSaveWritesBackWhatWasRead) {
    const WindowRun& run = GetParam();
    const QString name = QString::fromStdString(run.window);
    for (const NoEditRun& pass : NoEditRuns()) {
        const auto& [seed, locale, every] = pass.memory;
        const std::optional<int> elsewhere = pass.linkElsewhere ? OtherKindsSlot(run.kind) : std::nullopt;
        if (pass.linkElsewhere && !elsewhere)
            continue;
        SCOPED_TRACE(testing::Message() << MemoryName(seed, locale, every)
                                        << (elsewhere ? ", beside a central unit 10.2.0, the link on slot " +
                                                            std::to_string(*elsewhere)
                                                      : std::string())
                                        << (pass.lateUnit ? ", opened while the unit answers after each time-out"
                                                          : ""));
        const ScopedLocale inLocale(locale);
        WindowWorld world;
        if (elsewhere) {
            world.centralFirmware = TensFor255Firmware;
            // Every channel's values in decimal-point code 255.
            world.shapeMemories = [device = world.device](sim::SimModel& m) {
                for (int slot = 0; slot < LinkState::SlotCount; ++slot)
                    for (int ch = 0; ch < 16; ++ch)
                        m.unit(device, slot).cells[{0, ChannelBlockCell(ch, 0)}][3] = 255;
            };
        }
        ASSERT_TRUE(world.start(run.kind, seed, every));

        QPointer<QWidget> w = world.open(name);
        if (w.isNull())
            GTEST_SKIP() << "the window does not open on this unit";
        const QStringList asked = CloseAndListQuestions(world, w);
        EXPECT_TRUE(asked.isEmpty()) << "closed with no edit, it asked " << asked.join(u',').toStdString();

        world.restoreUnits();
        world.reconnectIfFailed();
        const uint8_t address = world.unit().address();
        // An answer that comes after its attempt's time-out is never taken for a later frame's: the
        // reads may fail, and the save (once the unit answers in time again) writes back only what the
        // cells held. The unit answers the window's first ten cell reads late (both attempts of
        // each), from the moment the window is being made: the item's route to the window reads its
        // unit in time, and a window that reads on after a failed read meets only those.
        std::optional<AnswersAfterTheTimeOut> late;
        std::optional<WhenAWindowIsMade> arm;
        if (pass.lateUnit)
            arm.emplace([&] {
                late.emplace(world.sim, world.ctx, sim::Fault{.frames = 20, .command = CommandCode::ReadCell});
            });
        {
            // What the item's route does when the unit did not answer it in time (opens nothing, or
            // the window for an analyser it could not read) is not this pass's point, and the other
            // passes judge the route: its faults are set aside here; the unit's cells are judged.
            testing::TestPartResultArray routeFaults;
            std::optional<testing::ScopedFakeTestPartResultReporter> routeAside;
            if (pass.lateUnit)
                routeAside.emplace(testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                                   &routeFaults);
            w = world.open(name);
        }
        arm.reset();
        if (pass.lateUnit) {
            EXPECT_TRUE(late.has_value()) << "no window was made";
            if (late)
                late->stop();
            UseSimulatorTimings(world.ctx, world.sim);
            if (w.isNull()) {
                const QStringList changed = ChangedCells(world);
                EXPECT_TRUE(changed.isEmpty()) << changed.join(u'\n').toStdString();
                continue;
            }
        }
        ASSERT_FALSE(w.isNull());
        // A dialog fed by its caller is judged through its callers (test_caller_dialogs.cpp).
        const bool fedByItsCaller = FedByItsCaller(w, ReadsASettingsCell(world.framesSinceOpening(), address));
        QList<ShownSetting> openedOnOwnUnit;
        if (elsewhere) {
            // Read again (the live reading stopped first, as the user does) with the link on the
            // window's own unit, then on the other: what the window shows is the same. The window is
            // then opened afresh as the user opens it (the main window's menus follow the link's unit),
            // and its save (below) is made as in the other memories, with the link on the other unit.
            // As there, the unit is first put back as it was (a close may write what it writes
            // unread, such as the release of forced outputs, which the save would then store) and the
            // link connected again when it has failed (a forcing frame the unit left unanswered).
            HaltReading(world.ctx, w);
            SelectUnitSlot(world.ctx, run.kind.slot);
            ReadAgain(w);
            const QList<ShownSetting> own = w.isNull() ? QList<ShownSetting>() : ShownSettings(w);
            SelectUnitSlot(world.ctx, *elsewhere);
            ReadAgain(w);
            const QList<ShownSetting> there = w.isNull() ? QList<ShownSetting>() : ShownSettings(w);
            const QStringList differ = ShownDifferences(own, there);
            EXPECT_TRUE(differ.isEmpty())
                << "read again with the link on another unit, it shows:\n" << differ.join(u'\n').toStdString();
            world.close(w);
            world.restoreUnits();
            world.reconnectIfFailed();
            SelectUnitSlot(world.ctx, run.kind.slot);
            w = world.open(name);
            ASSERT_FALSE(w.isNull());
            openedOnOwnUnit = ShownSettings(w);
            SelectUnitSlot(world.ctx, *elsewhere);
        }
        QStringList pressed;
        world.pressSaveButtons(w, [&](const QString& button) { pressed << button; }, LeftAloneBySave());
        if (elsewhere && !w.isNull() && w->isVisible()) {
            // A window that shows its unit again after the save shows it as it did when it opened.
            const QStringList differ = ShownDifferences(openedOnOwnUnit, ShownSettings(w), true);
            EXPECT_TRUE(differ.isEmpty())
                << "after the save with the link on another unit, it shows:\n" << differ.join(u'\n').toStdString();
        }
        // A window that reads live keeps some saves disabled until the user stops the reading: they
        // are pressed once it is stopped.
        if (!w.isNull() && w->isVisible() && HaltReading(world.ctx, w))
            world.pressSaveButtons(w, [&](const QString& button) { pressed << button + QStringLiteral(" (stopped)"); },
                                   LeftAloneBySave());
        if (!w.isNull()) {
            const QStringList askedAfterSave = CloseAndListQuestions(world, w);
            EXPECT_TRUE(askedAfterSave.isEmpty())
                << "closed after a save with no edit, it asked " << askedAfterSave.join(u',').toStdString();
        }
        const QStringList changed = StampsToday().contains(run.window)    ? ChangedCells(world, StampedToday)
                                    : SavesTheO2Type().contains(run.window) ? ChangedCells(world, O2TypeSetBySave)
                                                                            : ChangedCells(world);
        EXPECT_TRUE(changed.isEmpty() || fedByItsCaller)
            << "saved with no edit (" << pressed.join(u',').toStdString() << "):\n" << changed.join(u'\n').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, CloseWithoutEdit, ::testing::ValuesIn(AllRuns()), RunName);

} // namespace
