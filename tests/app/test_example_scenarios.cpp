// The example scenarios shipped for trying the program by hand: the program starts on each of them,
// finds its units, and the windows those units serve open on values read from the units, as on a
// working analyser: no message box and no control marked as changed before the user edits anything.

#include "LoadedWindows.h"
#include "AnalyserSim.h"
#include "ProgramOnScenario.h"
#include "SimTimings.h"
#include "TestRoots.h"
#include "TestSupport.h"
#include "SimUnits.h"
#include "WindowUnits.h"
#include "app/MDIGlowne.h"
#include "app/ProgramStart.h"
#include "core/AppContext.h"
#include "core/CoreState.h"
#include "core/MainWindowSeams.h"
#include "core/Startup.h"
#include "core/Ui.h"
#include "core/ValuePairs.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "link/Connect.h"
#include "link/LinkState.h"
#include "link/ServiceWindow.h"
#include "link/LiveReading.h"
#include "operation/frmDataLogger.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QDeadlineTimer>
#include <QStatusBar>
#include <QTimer>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using namespace tervo;

namespace {

using test::DataRoot;

// The numbers a window shows in its boxes, labels and grids: the texts holding a digit, without the
// design texts of an empty window ("0", "00:00:00") and the "no value" mark.
QStringList ShownNumbers(const QWidget* window) {
    static const QRegularExpression digit(QStringLiteral("[1-9]"));
    QStringList out;
    const auto take = [&](const QString& text) {
        if (digit.match(text).hasMatch() && !text.contains(QStringLiteral("---")))
            out << text;
    };
    for (const QLineEdit* box : window->findChildren<QLineEdit*>())
        if (box->isVisibleTo(window))
            take(box->text());
    // Labels too, without the ones that keep their design text (a value label's design text is its
    // "no value" mark, which a reading replaces).
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        const QVariant design = label->property("tervoCaptionText");
        if (label->isVisibleTo(window) && label->property("tervoCaptionKey").isNull() &&
            (design.isNull() || design.toString() != label->text()))
            take(label->text());
    }
    // A window's own status bar (the display module's firmware version).
    for (const QStatusBar* bar : window->findChildren<QStatusBar*>())
        take(bar->currentMessage());
    for (const QTableWidget* grid : window->findChildren<QTableWidget*>())
        for (int r = 0; r < grid->rowCount(); ++r)
            for (int c = 0; c < grid->columnCount(); ++c)
                if (const QTableWidgetItem* item = grid->item(r, c))
                    take(item->text());
    return out;
}

// The interval of the slowest of a window's running timers and live readings, in milliseconds; 0 when
// the window reads on no timer.
int SlowestTick(const QWidget* window) {
    int tick = 0;
    for (const QTimer* timer : window->findChildren<QTimer*>())
        if (timer->isActive())
            tick = std::max(tick, timer->interval());
    for (const LiveReading* reading : window->findChildren<LiveReading*>())
        if (reading->running())
            tick = std::max(tick, reading->interval());
    return tick;
}

// A window the units of a scenario serve: the device and slot it opens on, how the user opens it, and
// at least how many numbers read from the unit it shows.
struct WindowCase {
    int device;
    int slot;
    const char* window;
    int numbers;
};

// A unit of a scenario: where it sits and the kind of unit it is (the windows that serve it).
struct UnitAt {
    int device;
    int slot;
    test::UnitKind kind;
};

struct ScenarioCase {
    const char* file;
    std::vector<std::pair<int, int>> units; // (device, type at slot 0)
    std::vector<WindowCase> windows;
    // More of the settings file: what the user chose before (the variables of the live results).
    const char* ini = "";
    // The unit is on a direct link: the user turns the RS485 network off and connects again (every
    // start scans the network).
    bool direct = false;
    // The units whose windows are all opened.
    std::vector<UnitAt> kinds = {};
    // The unit on the direct link carries a display/communication module, which the program finds.
    bool displayModule = false;
    // The test's name when a scenario is tried twice (its file name otherwise).
    const char* name = nullptr;
};

struct ScenarioProgram : test::ProgramOnScenario {
    // The program started in service mode on the scenario (test::ProgramOnScenario); for a unit on a
    // direct link, the user connects again without the network.
    void start(const ScenarioCase& c) {
        ASSERT_NO_FATAL_FAILURE(ProgramOnScenario::start(c.file, c.ini));

        LinkState& link = ctx.get<LinkState>();
        ASSERT_FALSE(link.LinkFailed) << c.file;
        if (c.direct) {
            link.NetworkMode = false;
            ctx.get<MainWindowServices>().NawiazKontakt(ctx);
            ASSERT_FALSE(link.LinkFailed) << c.file;
            EXPECT_EQ(link.DisplayModulePresent, c.displayModule) << c.file;
        }
    }
};

class ExampleScenarios : public ::testing::TestWithParam<ScenarioCase>, public ScenarioProgram {};

TEST_P(ExampleScenarios, TheProgramFindsTheUnitsAndTheirWindowsShowValues) {
    const ScenarioCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(start(c));
    LinkState& link = ctx.get<LinkState>();
    for (const auto& [device, type] : c.units)
        EXPECT_EQ(link.UnitTable[device][0][0], type) << "device " << device;

    for (const WindowCase& w : c.windows) {
        SCOPED_TRACE(testing::Message() << w.window << " at device " << w.device << " slot " << w.slot);
        link.DeviceNumber = static_cast<uint8_t>(w.device);
        link.CurrentSlot = 0;
        link.LinkFailed = false;
        QStringList numbers;
        bool seen = false;
        const auto inspect = [&](QWidget* opened) {
            if (opened->objectName() != QLatin1String(w.window))
                return;
            seen = true;
            QApplication::processEvents();
            numbers = ShownNumbers(opened);
            // A window that reads on its timer (live results) shows its values after a tick: waited
            // for up to two ticks of its slowest timer and the answers of a tick.
            const int tick = SlowestTick(opened);
            const QDeadlineTimer deadline(2 * tick + test::AnswerWaitMs);
            while (tick > 0 && numbers.size() < w.numbers && !deadline.hasExpired()) {
                QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
                numbers = ShownNumbers(opened);
            }
        };
        // Looked at while it is shown; the program closes it afterwards.
        look = [&](QWidget* opened) { inspect(opened); };
        ctx.ui().clearShown();
        if (w.slot >= 0)
            ctx.get<MainWindowServices>().SelectSlotAndOpen(ctx, ChosenUnit(ctx, w.slot));
        else {
            // As the main window's menus open it: the frame address of the device first.
            BeginServiceWindow(ctx);
            ctx.windows().open(QLatin1String(w.window), ShowStyle::Modeless, window.get());
        }
        if (QWidget* modeless = test::LoadedWindow(ctx, QLatin1String(w.window)); modeless && !seen)
            inspect(modeless);
        look = nullptr;
        EXPECT_TRUE(seen) << "opened: " << ctx.windows().requested().join(u' ').toStdString()
                          << "; boxes: " << ctx.ui().shownKeys().join(u' ').toStdString();
        EXPECT_GE(numbers.size(), w.numbers) << numbers.join(u' ').toStdString();
        ctx.windows().closeAll();
        QApplication::processEvents();
    }
}

std::vector<QString> RegisteredWindows() {
    AppContext ctx;
    RegisterProgramWindows(ctx);
    QStringList names = ctx.windows().names();
    names.sort();
    return {names.begin(), names.end()};
}

bool Serves(const std::string& window, const test::UnitKind& kind) {
    for (const test::UnitKind& k : test::KindsOf(window))
        if (std::string_view(k.name) == kind.name)
            return true;
    return false;
}

// The boxes shown since the last look, without the one a working network shows on every scan: the
// list of the analysers it found.
QStringList UnexpectedBoxes(AppContext& ctx) {
    QStringList boxes;
    for (const ShownMessage& box : ctx.ui().shown())
        if (box.textKey != QLatin1String("TxtMsg_155")) {
            QString text = box.textKey.isEmpty() ? box.text : box.textKey + QStringLiteral(" (") + box.text + u')';
            boxes << text.replace(u'\n', u' ');
        }
    return boxes;
}

// The boxes a window shows on a working unit: what the window says of the unit as it is, not of a
// memory that does not hold what a unit holds.
bool BoxOfAWorkingUnit(const QString& window, const QString& box, const LinkState& link, int device) {
    // The certificate window has no sensor records of an electrochemical module or of a module of
    // another kind, and says so.
    if (window == QLatin1String("frmCertificate"))
        return box == QLatin1String("Elch") || box.startsWith(QLatin1String("Dziwna plytka w slocie #"));
    // The report window looks at the report folder of this computer, which holds no reports yet.
    if (window == QLatin1String("frmFlashCardReports"))
        return box.startsWith(QLatin1String("frm_flashMMC_042 ")) || box.startsWith(QLatin1String("frm_flashMMC_007 "));
    // The external inputs come from a voltage/current input module in slot 3, which not every unit has.
    if (window == QLatin1String("frmExtIn")) {
        const int slot3 = link.UnitTable[device][3][0];
        return (slot3 < 104 || slot3 > 111) && box.startsWith(QLatin1String("frmAIN_NotRead "));
    }
    // A sensor dialog of a module channel opens from its module's window, which names the channel.
    if (window.startsWith(QLatin1String("diaSensor")))
        return box == QLatin1String("Przekaz numer kanalu!");
    return false;
}

// The texts a window shows that come from memory no working unit holds: an unset byte (0xFF) shown
// as the character "ÿ", and an unset 16-bit value (0xFFFF less 32768) shown as 327.67, 3276.7 or 32767.
// Each is named by the control that shows it ("txtPress(0)=3276,7").
QStringList UnsetMemoryTexts(const QWidget* window) {
    static const QRegularExpression unsetWord(QStringLiteral("(^|[^0-9])(327[.,]67|3276[.,]7|32767)([^0-9]|$)"));
    static const QRegularExpression unsetByte(QStringLiteral("\u00FF"));
    QStringList out;
    const auto take = [&](const QString& control, const QString& text) {
        if (unsetByte.match(text).hasMatch() || unsetWord.match(text).hasMatch())
            out << control + u'=' + text;
    };
    for (const QLineEdit* box : window->findChildren<QLineEdit*>())
        if (box->isVisibleTo(window))
            take(box->objectName(), box->text());
    for (const QLabel* label : window->findChildren<QLabel*>())
        if (label->isVisibleTo(window))
            take(label->objectName(), label->text());
    for (const QComboBox* box : window->findChildren<QComboBox*>())
        if (box->isVisibleTo(window))
            take(box->objectName(), box->currentText());
    for (const QTableWidget* grid : window->findChildren<QTableWidget*>())
        for (int r = 0; r < grid->rowCount(); ++r)
            for (int c = 0; c < grid->columnCount(); ++c)
                if (const QTableWidgetItem* item = grid->item(r, c))
                    take(QStringLiteral("%1[%2,%3]").arg(grid->objectName()).arg(r).arg(c), item->text());
    return out;
}

// The controls of a window drawn as changed.
QStringList MarkedControls(const QWidget* window) {
    QStringList out;
    if (IsMarkedChanged(window))
        out << window->objectName();
    for (const QWidget* w : window->findChildren<QWidget*>())
        if (IsMarkedChanged(w))
            out << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
    return out;
}

// Every window that serves a unit of the scenario opens on it and closes again untouched, the way a
// user looks at a working analyser: no message box on the way (the table of measured variables is
// rebuilt on every close, so a unit whose variables collide shows its box there) and no control
// drawn as changed. The modal windows a window opens on the way are looked at as well and closed.
TEST_P(ExampleScenarios, EveryWindowOfItsUnitsOpensWithoutABoxOrAChangedControl) {
    const ScenarioCase& c = GetParam();
    // In a locale that writes numbers with a decimal comma, where a value shown and compared as a text
    // would count as changed.
    const test::ScopedLocale polish("pl_PL");
    ASSERT_NO_FATAL_FAILURE(start(c));
    LinkState& link = ctx.get<LinkState>();
    EXPECT_EQ(UnexpectedBoxes(ctx), QStringList{}) << "boxes at the start";
    QStringList faults;
    QStringList opened;
    for (const auto& [device, slot, kind] : c.kinds) {
        for (const QString& name : RegisteredWindows()) {
            if (!Serves(name.toStdString(), kind))
                continue;
            // As the dispatcher does before it opens a window for a unit.
            link.DeviceNumber = static_cast<uint8_t>(device);
            link.CurrentSlot = static_cast<uint8_t>(slot);
            link.DeviceTypeCode = link.UnitTable[device][slot][0];
            link.LinkFailed = false;
            UpdateFrameAddress(ctx);
            ctx.ui().clearShown();
            ctx.ui().clearAnswers();
            QStringList marked;
            QStringList unset;
            look = [&](QWidget* modal) {
                QApplication::processEvents();
                for (const QString& control : MarkedControls(modal))
                    marked << modal->objectName() + u'.' + control;
                for (const QString& text : UnsetMemoryTexts(modal))
                    unset << modal->objectName() + u'.' + text;
                modal->close();
            };
            QPointer<QWidget> w = ctx.windows().open(name, ShowStyle::Modeless, window.get());
            QApplication::processEvents();
            if (!w.isNull()) {
                opened << name;
                // A window that reads on its timer is given a tick or two (at most two seconds) to read:
                // what its readings show is looked at as well.
                const int tick = SlowestTick(w);
                if (tick > 0)
                    QTest::qWait(std::min(tick, 2000) + 100);
                for (const QString& control : MarkedControls(w))
                    marked << control;
                for (const QString& text : UnsetMemoryTexts(w))
                    unset << text;
                // Closed as the user closes it; a close question, which an untouched window never
                // asks, is answered No and shows among the boxes.
                ctx.ui().queueAnswer(MsgResult::No);
                w->close();
                if (!w.isNull() && w->isVisible()) {
                    if (auto* kit = qobject_cast<ServiceWindow*>(w))
                        kit->CloseByProgram();
                    else if (auto* dialog = qobject_cast<ServiceDialog*>(w))
                        dialog->CloseByProgram();
                }
                EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull() || !w->isVisible(); }, 5000)) << name.toStdString();
                delete w.data();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            look = nullptr;
            QStringList boxes = UnexpectedBoxes(ctx);
            boxes.removeIf([&, device = device](const QString& box) { return BoxOfAWorkingUnit(name, box, link, device); });
            // A working unit answers every frame a window sends, its close included.
            const bool failed = link.LinkFailed;
            if (!boxes.isEmpty() || !marked.isEmpty() || !unset.isEmpty() || failed)
                faults << QStringLiteral("%1 at device %2 slot %3: boxes [%4], marked [%5], unset memory [%6]%7")
                              .arg(name)
                              .arg(device)
                              .arg(slot)
                              .arg(boxes.join(QStringLiteral("; ")), marked.join(u' '), unset.join(QStringLiteral("; ")),
                                   failed ? QStringLiteral(", a frame was not answered") : QString());
        }
    }
    EXPECT_FALSE(opened.isEmpty());
    // Connecting again (F8) rebuilds the table of measured variables once more.
    ctx.ui().clearShown();
    link.DeviceNumber = static_cast<uint8_t>(c.kinds.empty() ? 0 : c.kinds.front().device);
    ctx.get<MainWindowServices>().NawiazKontakt(ctx);
    EXPECT_FALSE(link.LinkFailed);
    if (const QStringList boxes = UnexpectedBoxes(ctx); !boxes.isEmpty())
        faults << QStringLiteral("connecting again: boxes [%1]").arg(boxes.join(QStringLiteral("; ")));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

// The data logger of the example stand-alone analyser, read as a user reads it: Read memory downloads
// the logger, stores its sessions in the database and lists them; a session exports as CSV. The
// logger holds three sessions of 16 blocks (880 records at one a minute) with gaps between them, the
// second written over the end of the memory into its first block: it is read as one session.
TEST(ExampleLogger, IsReadStoredAndExported) {
    ScenarioProgram program;
    ASSERT_NO_FATAL_FAILURE(program.start(ScenarioCase{"standalone-40.json", {}, {}}));
    AppContext& ctx = program.ctx;
    LinkState& link = ctx.get<LinkState>();
    ASSERT_EQ(link.UnitTable[1][0][0], 40);
    link.DeviceNumber = 1;
    link.CurrentSlot = 0;
    BeginServiceWindow(ctx);
    ctx.ui().clearShown();
    auto* logger = qobject_cast<frmDataLogger*>(
        ctx.windows().open(QLatin1String(WindowName::frmDataLogger), ShowStyle::Modeless, program.window.get()));
    ASSERT_NE(logger, nullptr);
    QApplication::processEvents();

    logger->btnRead->click();
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{});
    const QList<LoggerSession>& sessions = logger->Sessions();
    ASSERT_EQ(sessions.size(), 3);
    for (qsizetype i = 0; i < sessions.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "session " << i + 1);
        EXPECT_EQ(sessions[i].count, 16 * 55);
        EXPECT_EQ(sessions[i].interval, 60);
        EXPECT_EQ(sessions[i].start.secsTo(sessions[i].end), (16 * 55 - 1) * 60);
        if (i > 0) {
            EXPECT_GT(sessions[i - 1].end.secsTo(sessions[i].start), 60) << "no gap before it";
        }
    }
    EXPECT_EQ(logger->gridSession->rowCount(), 3);
    // The variable column names the logged variable before its zero and unit, "O2 [0.0%]".
    static const QRegularExpression named(QStringLiteral("^[A-Za-z][^ ]* \\[.+\\]$"));
    for (int row = 0; row < logger->gridSession->rowCount(); ++row) {
        const QString variable = logger->gridSession->item(row, 6)->text();
        EXPECT_TRUE(named.match(variable).hasMatch()) << variable.toStdString();
    }

    // The session over the end of the memory, exported whole.
    logger->gridSession->cellClicked(1, 0);
    ASSERT_EQ(logger->SelectedSession(), 2);
    ASSERT_TRUE(logger->btnExport->isEnabled());
    const QString target = program.root.path() + QStringLiteral("/session2.csv");
    ctx.ui().queueFileAnswer(target);
    logger->btnExport->click();
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{});
    QFile csv(target);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QByteArray text = csv.readAll();
    EXPECT_EQ(text.count("\r\n"), 1 + 16 * 55); // the header and a line a record
    EXPECT_TRUE(text.contains("\r\n880;")) << text.right(200).toStdString();

    // Read again: the sessions are in the database already and nothing is added.
    logger->btnRead->click();
    EXPECT_EQ(logger->Sessions().size(), 3);
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{});
    ctx.windows().closeAll();
    QApplication::processEvents();
}

// Every stand-alone example unit answers what a working one answers to the user menus it shows: the
// Analogue outputs window, closed, releases the unit's outputs with the output test command, and the
// link stays up, so the next menu item opens its window; the data logger names the unit's memory size
// (the first byte of cell 14, 8 in every example), not the byte of a memory never set.
class ExampleStandalone : public ::testing::TestWithParam<const char*> {};

TEST_P(ExampleStandalone, AnalogueOutputsCloseOnALinkThatStaysUpAndTheLoggerNamesItsMemorySize) {
    ScenarioProgram program;
    ASSERT_NO_FATAL_FAILURE(program.start(ScenarioCase{GetParam(), {}, {}}));
    AppContext& ctx = program.ctx;
    LinkState& link = ctx.get<LinkState>();
    ASSERT_GE(link.DeviceTypeCode, 40);
    ASSERT_LE(link.DeviceTypeCode, 47);
    ctx.ui().clearShown();

    bool outputsShown = false;
    const auto closeOutputs = [&](QWidget* w) {
        if (w->objectName() != QLatin1String(WindowName::frmAnaOutUserD))
            return;
        outputsShown = true;
        QApplication::processEvents();
        w->close();
    };
    program.look = closeOutputs;
    program.window->mnuAnalogOutputs_Click();
    program.look = nullptr;
    if (QWidget* modeless = test::LoadedWindow(ctx, QLatin1String(WindowName::frmAnaOutUserD)))
        closeOutputs(modeless);
    EXPECT_TRUE(outputsShown);
    QApplication::processEvents();
    const QList<QByteArray> released = [&] {
        QList<QByteArray> frames;
        for (const QByteArray& f : program.sim.frameBytes())
            if (f.startsWith(QByteArray::fromHex("0a10")))
                frames << f;
        return frames;
    }();
    EXPECT_FALSE(released.isEmpty()) << "the close releases the outputs";
    EXPECT_FALSE(link.markedFailed()) << "a frame of the close was not answered";

    program.window->mnuPadrel_DataLogger_Click();
    auto* logger = qobject_cast<frmDataLogger*>(test::LoadedWindow(ctx, QLatin1String(WindowName::frmDataLogger)));
    ASSERT_NE(logger, nullptr) << "boxes: " << UnexpectedBoxes(ctx).join(u' ').toStdString();
    QApplication::processEvents();
    EXPECT_TRUE(logger->windowTitle().endsWith(QStringLiteral("(%1 8)").arg(ctx.text(QStringLiteral("txtPaDr_003")))))
        << logger->windowTitle().toStdString();
    EXPECT_EQ(UnexpectedBoxes(ctx), QStringList{});
    ctx.windows().closeAll();
    QApplication::processEvents();
}

INSTANTIATE_TEST_SUITE_P(Shipped, ExampleStandalone,
                         ::testing::Values("standalone-40.json", "standalone-41.json", "standalone-42.json",
                                           "standalone-43.json", "standalone-44.json", "standalone-45.json",
                                           "standalone-46.json", "standalone-47.json"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             name = name.substr(0, name.find('.'));
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// The infrared modules of the example central unit hold a calibration a user can run again as it
// stands: with the reading stopped, Read cal. points fills every ticked point with both signals, and
// CALIBRATE takes them.
struct CalibrationCase {
    int slot;
    const char* window;
    const char* refusal; // the box that refuses a point without a valid signal
};

class ExampleCalibration : public ::testing::TestWithParam<CalibrationCase> {};

TEST_P(ExampleCalibration, ReadPointsCalibrateAsTheyStand) {
    const CalibrationCase& c = GetParam();
    ScenarioProgram program;
    ASSERT_NO_FATAL_FAILURE(program.start(ScenarioCase{"central-modules.json", {}, {}}));
    AppContext& ctx = program.ctx;
    LinkState& link = ctx.get<LinkState>();
    link.DeviceNumber = 1;
    link.CurrentSlot = static_cast<uint8_t>(c.slot);
    link.DeviceTypeCode = link.UnitTable[1][c.slot][0];
    link.LinkFailed = false;
    UpdateFrameAddress(ctx);
    QPointer<QWidget> w = ctx.windows().open(QLatin1String(c.window), ShowStyle::Modeless, program.window.get());
    ASSERT_FALSE(w.isNull());
    QApplication::processEvents();
    ctx.ui().clearShown();

    const auto button = [&](const char* name) {
        auto* b = w->findChild<QPushButton*>(QLatin1String(name));
        EXPECT_NE(b, nullptr) << name;
        return b;
    };
    const auto press = [&](QPushButton* b) {
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return b->isEnabled(); }, 2 * test::AnswerWaitMs))
            << b->objectName().toStdString();
        b->click();
    };
    const auto box = [&](const char* name, int p) {
        return w->findChild<QWidget*>(QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(p));
    };
    static const QRegularExpression number(QStringLiteral("^-?[0-9][0-9 ]*$"));
    // The signal boxes of the ticked points without a number.
    int ticked = 0;
    const auto pointsWithoutSignal = [&] {
        QStringList missing;
        ticked = 0;
        for (int p = 1; p <= 11; ++p) {
            const auto* check = qobject_cast<QAbstractButton*>(box("Check2", p));
            if (check == nullptr || !check->isChecked())
                continue;
            ++ticked;
            for (const char* signal : {"Text2", "Text21"}) {
                const auto* text = qobject_cast<QLineEdit*>(box(signal, p));
                if (text == nullptr || !number.match(text->text().trimmed()).hasMatch())
                    missing << QStringLiteral("%1(%2)").arg(QLatin1String(signal)).arg(p);
            }
        }
        return missing;
    };
    press(button("Command7")); // the reading stops
    press(button("Command3")); // Read cal. points
    EXPECT_TRUE(QTest::qWaitFor([&] { return pointsWithoutSignal().isEmpty() && ticked >= 2; }, 2 * test::AnswerWaitMs))
        << "ticked: " << ticked << "; without a signal: " << pointsWithoutSignal().join(u' ').toStdString();
    press(button("Command4")); // CALIBRATE
    // The run ends with a box of its own; it is not the refusal.
    (void)QTest::qWaitFor([&] { return !ctx.ui().shown().isEmpty(); }, 2 * test::AnswerWaitMs);
    EXPECT_FALSE(ctx.ui().shownKeys().contains(QLatin1String(c.refusal)))
        << ctx.ui().shownKeys().join(u' ').toStdString();
    ctx.windows().closeAll();
    QApplication::processEvents();
}

INSTANTIATE_TEST_SUITE_P(Shipped, ExampleCalibration,
                         ::testing::Values(CalibrationCase{1, "frmVyrnIR2ch", "TxtMsg_031"},
                                           CalibrationCase{2, "frmVyrnIR2ch_quarel", "TxtMsg_p_046"}),
                         [](const ::testing::TestParamInfo<CalibrationCase>& info) {
                             return std::string(info.param.window);
                         });

INSTANTIATE_TEST_SUITE_P(
    Shipped, ExampleScenarios,
    ::testing::Values(
        ScenarioCase{"central-modules.json",
                     {{1, 224}, {2, 224}},
                     {{1, 0, "frmKolvaCPU_4", 5},
                      {1, 1, "frmVyrnIR2ch", 5},
                      {1, 2, "frmVyrnIR2ch_quarel", 5},
                      {1, 3, "frmVyrnElch", 5},
                      {2, 1, "frmVyrnMulti", 5},
                      {2, 2, "frmVyrnTemp", 5},
                      {2, 3, "frmAnaInUser", 5},
                      // The live results and the output test the scenario holds.
                      {1, -1, "frmResults", 3},
                      {1, -1, "frmAnaOutUser", 3}},
                     "[Results]\r\ncmbResults_0=1\r\ncmbResults_1=4\r\ncmbResults_2=8\r\n",
                     false,
                     {{1, 0, test::Central},
                      {1, 1, test::IrClassic},
                      {1, 2, test::IrQuarel},
                      {1, 3, test::ElchOld},
                      {2, 0, test::Central},
                      {2, 1, test::Multi},
                      {2, 2, test::Temperature},
                      {2, 3, test::AnalogueIn}}},
        ScenarioCase{"standalone-40.json", {{1, 40}}, {{1, 0, "frmDrupa", 5}}, "", false, {{1, 0, test::Drupa}}},
        ScenarioCase{"standalone-41.json", {{1, 41}}, {{1, 0, "frmDrupa", 5}}, "", false, {{1, 0, test::Drupa}}},
        ScenarioCase{"standalone-42.json", {{1, 42}}, {{1, 0, "frmFOLKA_O2", 5}}, "", false, {{1, 0, test::Folka}}},
        ScenarioCase{
            "standalone-43.json", {{1, 43}}, {{1, 0, "frmFOLKA_O2", 5}}, "", false, {{1, 0, test::Sensor46}}},
        ScenarioCase{"standalone-44.json", {{1, 44}}, {{1, 0, "frmTCD", 5}}, "", false, {{1, 0, test::Tcd}}},
        ScenarioCase{"standalone-45.json", {{1, 45}}, {{1, 0, "frmTCD", 5}}, "", false, {{1, 0, test::Tcd}}},
        ScenarioCase{
            "standalone-46.json", {{1, 46}}, {{1, 0, "frmFOLKA_O2", 5}}, "", false, {{1, 0, test::Sensor46}}},
        ScenarioCase{"standalone-47.json", {{1, 47}}, {{1, 0, "frmVorido", 5}}, "", false, {{1, 0, test::Vorido}}},
        // The scenario's unit on the network, then the one on the direct link.
        ScenarioCase{"central-infrared.json",
                     {{1, 224}},
                     {{1, 1, "frmVyrnIR2ch", 5}},
                     "",
                     false,
                     {{1, 0, test::Central}, {1, 1, test::IrClassic}},
                     false,
                     "central_infrared_network"},
        ScenarioCase{"central-infrared.json",
                     {{0, 224}},
                     {{0, 1, "frmVyrnIR2ch", 5}, {0, 2, "frmVyrnIR2ch_quarel", 5}},
                     "",
                     true,
                     {{0, 0, test::Central}, {0, 1, test::IrClassic}, {0, 2, test::IrQuarel}},
                     false,
                     "central_infrared_direct"},
        ScenarioCase{"display-module.json",
                     {{0, 224}},
                     {{0, -1, "frmDisplayXDP", 1}},
                     "",
                     true,
                     {{0, 0, test::Central}},
                     true}),
    [](const ::testing::TestParamInfo<ScenarioCase>& info) {
        if (info.param.name != nullptr)
            return std::string(info.param.name);
        std::string name = info.param.file;
        name = name.substr(0, name.find('.'));
        for (char& ch : name)
            if (ch == '-')
                ch = '_';
        return name;
    });

} // namespace
