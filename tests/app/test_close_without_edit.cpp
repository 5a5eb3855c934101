// A window counts as changed only what the user changed: every registered window, opened on a unit
// whose memories hold random bytes (values no list of the window holds among them), or are erased or
// zeroed, and closed with no edit, asks nothing; its save buttons pressed with no edit write back the
// bytes it read, so the unit holds after a power cycle what it held before. Each window and unit kind
// is a test of its own, so ctest runs them in parallel.
#include "AnalyserSim.h"
#include "RoundTrip.h"
#include "TestSupport.h"
#include "WindowUnits.h"
#include "WindowWorld.h"
#include "core/IniFiles.h"
#include "core/Ui.h"
#include "link/LinkState.h"
#include "service_tools/Certification.h"

#include <QDate>
#include <QPointer>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <array>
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

// Buttons a save with no edit leaves alone: those that set a value of their own ("Set to None"), and
// the copy of a unit's settings into its factory backup ("Save factory settings"), which overwrites
// the backup by design. The user asks for either change and is asked to confirm it.
const QRegularExpression& LeftAlone() {
    static const QRegularExpression re(QStringLiteral("^(set to|save factory)\\b"), QRegularExpression::CaseInsensitiveOption);
    return re;
}

class CloseWithoutEdit : public ::testing::TestWithParam<WindowRun> {};

TEST_P(CloseWithoutEdit, AsksNothingAndSaveWritesBackWhatWasRead) {
    const WindowRun& run = GetParam();
    const QString name = QString::fromStdString(run.window);
    for (const auto& [seed, locale, every] : NoEditMemories) {
        SCOPED_TRACE(testing::Message() << MemoryName(seed, locale, every));
        const ScopedLocale inLocale(locale);
        WindowWorld world;
        ASSERT_TRUE(world.start(run.kind, seed, every));

        QPointer<QWidget> w = world.open(name);
        if (w.isNull())
            GTEST_SKIP() << "the window does not open on this unit";
        const QStringList asked = CloseAndListQuestions(world, w);
        EXPECT_TRUE(asked.isEmpty()) << "closed with no edit, it asked " << asked.join(u',').toStdString();

        world.restoreUnits();
        world.reconnectIfFailed();
        const uint8_t address = world.unit().address();
        const size_t mark = world.sim.frameBytes().size();
        w = world.open(name);
        ASSERT_FALSE(w.isNull());
        // A dialog fed by its caller is judged through its callers (test_caller_dialogs.cpp).
        const bool fedByItsCaller = FedByItsCaller(w, ReadsASettingsCell(world.sim.frameBytes(), mark, address));
        QStringList pressed;
        world.pressSaveButtons(w, [&](const QString& button) { pressed << button; }, LeftAlone());
        // A window that reads live keeps some saves disabled until the user stops the reading: they
        // are pressed once it is stopped.
        if (!w.isNull() && w->isVisible() && HaltReading(world.ctx, w))
            world.pressSaveButtons(w, [&](const QString& button) { pressed << button + QStringLiteral(" (stopped)"); },
                                   LeftAlone());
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

// The windows that keep their size, place or column widths in the settings, opened and closed with no
// edit, leave them as they were. The settings keep twips, the window whole pixels (15 twips to one),
// so a figure that is no multiple of 15 shows whether the window stores back what it read or what
// its pixels come to.
TEST(CloseWithoutEditSettings, StoredSizesPlacesAndColumnWidthsStayAsTheyWere) {
    using Figures = std::vector<std::pair<const char*, const char*>>;
    const struct {
        const char* window;
        test::UnitKind kind;
        const char* section;
        Figures figures;
    } cases[] = {
        {"frmHelp", Central, "Help", {{"form_width", "6500"}, {"form_height", "6500"}}},
        {"frmHelp", Central, "Help", {{"form_width", "7000"}, {"form_height", "5000"}}},
        {"frmDataLogger",
         Drupa,
         "data_logger",
         {{"form_left", "1234"},
          {"form_top", "607"},
          {"form_width", "12007"},
          {"form_height", "8003"},
          {"col_width_session1", "2507"},
          {"col_width_record2", "1999"}}},
        {"frmFlashCardReports",
         Central,
         "FlashCard",
         {{"form_left", "1234"}, {"form_top", "607"}, {"form_width", "12007"}, {"form_height", "8003"}, {"col_width_3", "2507"}}},
        {"frmResultsTab", Central, "Results", {{"ColWidth1", "2507"}, {"ColWidth2", "1999"}}},
        {"frmVyrnTemp", Temperature, "StartUpPosition", {{"frmVyrnTempLeft", "1234"}, {"frmVyrnTempTop", "607"}}},
        {"frmVyrnElch", ElchOld, "StartUpPosition", {{"frmVyrnElchLeft", "1234"}, {"frmVyrnElchTop", "607"}}},
        {"frmVyrnIR2ch_quarel",
         IrQuarel,
         "StartUpPosition",
         {{"frmVyrnIR2ch_quarelLeft", "1234"}, {"frmVyrnIR2ch_quarelTop", "607"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        WindowWorld world;
        ASSERT_TRUE(world.start(c.kind, 1));
        const QString section = QString::fromLatin1(c.section);
        for (const auto& [key, value] : c.figures)
            ASSERT_TRUE(SaveIni(world.ctx, section, QString::fromLatin1(key), QString::fromLatin1(value)));
        QPointer<QWidget> w = world.open(QString::fromLatin1(c.window));
        ASSERT_FALSE(w.isNull());
        world.close(w);
        for (const auto& [key, value] : c.figures)
            EXPECT_EQ(ReadIni(world.ctx, section, QString::fromLatin1(key), QString()), QString::fromLatin1(value))
                << key;
    }
}

} // namespace
