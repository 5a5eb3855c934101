// The temperature-compensation table (cells 416 to 437): its codec, and the two forms that edit it
// against the simulated analyser, opened over small caller windows that carry the live boxes the
// Capture buttons read and a live reading of their own.
#include "IrModuleSim.h"
#include "RoundTrip.h"
#include "core/Lang.h"
#include "core/WindowNames.h"
#include "ir_module/TemperatureTable.h"
#include "ir_module/diaDryftTermiczny.h"
#include "ir_module/frmDryftTermiczny.h"
#include "link/LiveReading.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <map>
#include <memory>

using namespace tervo;
using namespace tervo::test;

namespace {

using TemperatureCompensationBytes = std::array<uint8_t, 4>;

// The write order of a save: both references, the signals of set 0 and 1, the temperatures of set 0
// and 1.
std::vector<int> SaveOrder() {
    // 22 cells in all: the two references lead, then four runs of five consecutive cells. The
    // codec test and the dialog save test both compare against this one list, so a change of order
    // shows up in both.
    std::vector<int> cells{416, 427};
    // First cell of each run: 417 to 421 and 428 to 432 hold signals, 422 to 426 and 433 to 437
    // temperatures. Point i of a set sits at first + i, so the temperature of set 1, point 2 is
    // cell 435.
    for (int first : {417, 428, 422, 433})
        for (int i = 0; i < 5; ++i)
            cells.push_back(first + i);
    return cells;
}

TEST(TemperatureTable, DefaultTableEncodesToTheDocumentedBytes) {
    // The table is held as text, whose decimal mark depends on the locale, so the object stays in
    // scope for the whole test.
    const EnglishLocale locale;
    const auto writes = TemperatureTableWrites(DefaultTemperatureTable());
    ASSERT_TRUE(writes);
    std::vector<int> cells;
    for (const TemperatureCellWrite& w : *writes)
        cells.push_back(w.cell);
    // This also proves that each cell is written exactly once. The map below could not show that:
    // a repeated cell would overwrite itself, and a cell that was not written would read as four
    // zero bytes.
    EXPECT_EQ(cells, SaveOrder());
    std::map<int, TemperatureCompensationBytes> byCell;
    for (const TemperatureCellWrite& w : *writes)
        byCell[w.cell] = w.bytes;
    // A missing entry would give the same zeros here, so this line relies on the order check above
    // to show that cell 416 was written at all.
    EXPECT_EQ(byCell[416], (TemperatureCompensationBytes{0, 0, 0, 0}));
    EXPECT_EQ(byCell[427], (TemperatureCompensationBytes{0x10, 0x27, 0, 0}));    // 10000
    // Values are stored low byte first. Signals are shifted by 8388608 (0x800000) so that negative
    // ones fit three unsigned bytes: 100000 becomes 8488608 = 0x8186A0, hence A0 86 81.
    EXPECT_EQ(byCell[417], (TemperatureCompensationBytes{0xA0, 0x86, 0x81, 0})); // 100000 + 8388608
    EXPECT_EQ(byCell[432], (TemperatureCompensationBytes{0xE0, 0x93, 0x84, 0})); // 300000 + 8388608
    // Temperatures are hundredths of a degree shifted by 32768 in the first two bytes: 1000 +
    // 32768 = 33768 = 0x83E8. The third byte is the flag, and it is inverted: 1 means not used, 0
    // means used.
    EXPECT_EQ(byCell[422], (TemperatureCompensationBytes{0xE8, 0x83, 1, 0}));    // 10.00 degrees, not used
    EXPECT_EQ(byCell[437], (TemperatureCompensationBytes{0x88, 0x93, 1, 0}));    // 50.00 degrees, not used
}

TEST(TemperatureTable, ValuesAreConvertedAndMadeWhole) {
    const EnglishLocale locale;
    TemperatureTableText t = DefaultTemperatureTable();
    // 16777216 is 2 to the power 24, the smallest value that needs the fourth byte.
    t.sets[0].reference = QStringLiteral("16777216");
    // The spaces between digit groups must be accepted, because a live box can show its signal
    // that way and Capture copies the text unchanged.
    t.sets[0].points[2] = {QStringLiteral("1 234 567"), QStringLiteral("-12.34"), true};
    // A signal of "---" counts as 0, which is stored as the bare shift 0x800000. The temperature
    // 0.125 is 12.5 hundredths, an exact half that shows which way rounding goes: 12 + 32768 =
    // 0x800C.
    t.sets[1].points[0] = {QStringLiteral("---"), QStringLiteral("0.125"), true};
    t.sets[1].points[1] = {QStringLiteral("2.5"), QStringLiteral("20"), false};
    const auto writes = TemperatureTableWrites(t);
    ASSERT_TRUE(writes);
    std::map<int, TemperatureCompensationBytes> byCell;
    for (const TemperatureCellWrite& w : *writes)
        byCell[w.cell] = w.bytes;
    EXPECT_EQ(byCell[416], (TemperatureCompensationBytes{0, 0, 0, 1}))
        << "the reference is written as 32 bits";
    const TemperatureCompensationBytes captured = {0x87 /* 1234567 + 8388608 = 0x92D687 */, 0xD6, 0x92, 0};
    EXPECT_EQ(byCell[419], captured);
    // -1234 + 32768 = 31534 = 0x7B2E, and the third byte is 0 because the point was given as used.
    EXPECT_EQ(byCell[424], (TemperatureCompensationBytes{0x2E, 0x7B, 0, 0}))
        << "-12.34 is stored as 31534, used";
    EXPECT_EQ(byCell[428], (TemperatureCompensationBytes{0, 0, 0x80, 0})) << "\"---\" reads as 0";
    EXPECT_EQ(byCell[433], (TemperatureCompensationBytes{0x0C, 0x80, 0, 0}))
        << "12.5 hundredths go to the even 12";
    EXPECT_EQ(byCell[429], (TemperatureCompensationBytes{2, 0, 0x80, 0})) << "2.5 goes to the even 2";
    // Read back, the reference loses its fourth byte.
    EXPECT_EQ(ReferenceTextOfCell(byCell[416]), "0");
    // The text read back has no group spaces, so a captured signal can change its look after a
    // save while keeping its value.
    EXPECT_EQ(SignalTextOfCell(byCell[419]), "1234567");
    // The used flag comes out of the same cell as the temperature, so one call returns both.
    const TemperaturePointText p = TemperatureOfCell(byCell[424], {});
    EXPECT_EQ(p.temperature, "-12.34");
    EXPECT_TRUE(p.used);
}

TEST(TemperatureTable, ValuesThatDoNotFitTheirCellsWriteNothing) {
    const EnglishLocale locale;
    // Each change is one step beyond a limit. A reference must fit 32 unsigned bits, 0 to
    // 4294967295. A signal must fit 24 bits after the shift: 8388608 + 8388608 needs a 25th bit,
    // and -8388609 + 8388608 is -1.
    const std::vector<std::function<void(TemperatureTableText&)>> changes{
        [](TemperatureTableText& t) { t.sets[1].reference = QStringLiteral("-1"); },
        [](TemperatureTableText& t) { t.sets[1].reference = QStringLiteral("4294967296"); },
        [](TemperatureTableText& t) { t.sets[0].points[4].signal = QStringLiteral("8388608"); },
        [](TemperatureTableText& t) { t.sets[0].points[4].signal = QStringLiteral("-8388609"); },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        // A fresh default table for every change, so that a refusal can come only from the one
        // value altered.
        TemperatureTableText t = DefaultTemperatureTable();
        changes[i](t);
        // The result is empty as a whole: one bad value withholds the writes of all the other
        // cells too, so a table is not written in part because of it.
        EXPECT_FALSE(TemperatureTableWrites(t)) << "change " << i;
    }
}

TEST(TemperatureTable, TemperatureCheck) {
    const EnglishLocale locale;
    // Both limits, -20 and 70, are themselves allowed. Empty or unreadable text is refused here
    // rather than taken as 0.
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {{"-20", true}, {"70", true}, {"23.45", true}, {"70.01", false},
                 {"-20.5", false}, {"", false}, {"abc", false}};
    for (const auto& c : cases) {
        TemperatureTableText t = DefaultTemperatureTable();
        // Only one point of set 1 is altered and the other nine keep their defaults, so a single
        // bad temperature is enough to refuse the table.
        t.sets[1].points[3].temperature = QString::fromLatin1(c.text);
        EXPECT_EQ(TemperaturesInRange(t), c.accepted) << c.text;
    }
}

TEST(TemperatureTable, ActiveWithTwoUsedPointsInEachSet) {
    // The sets are counted separately: 5 + 1 has six used points and is still inactive, while 2 +
    // 2 has only four and is active.
    const struct {
        int used0;
        int used1;
        bool active;
    } cases[] = {{5, 1, false}, {2, 2, true}, {1, 5, false}, {5, 5, true}, {0, 0, false}};
    for (const auto& c : cases) {
        TemperatureTableText t;
        for (int i = 0; i < 5; ++i) {
            // Ticks the first used0 points of set 0 and, below, the first used1 points of set 1.
            t.sets[0].points[i].used = i < c.used0;
            t.sets[1].points[i].used = i < c.used1;
        }
        EXPECT_EQ(CompensationActive(t), c.active) << c.used0 << " + " << c.used1;
    }
}

TEST(TemperatureTable, CaptureTakesTheTemperatureBoxByUnitType) {
    // The four types sit around the edges of a range: 40 and 47 give "Text25(2)", while 48 is
    // already back to "Text14".
    EXPECT_EQ(CallerTemperatureBox(17), "Text14");
    EXPECT_EQ(CallerTemperatureBox(40), "Text25(2)");
    EXPECT_EQ(CallerTemperatureBox(47), "Text25(2)");
    EXPECT_EQ(CallerTemperatureBox(48), "Text14");
}

// A window that opens the forms: its name, its live boxes and a live reading.
class FakeCaller {
public:
    // The boxes get the object names the Capture buttons look for. They are children of the
    // window, which deletes them.
    FakeCaller(AppContext& ctx, const char* name, std::initializer_list<const char*> boxes, bool reading) {
        window.setObjectName(QString::fromLatin1(name));
        for (const char* box : boxes) {
            auto* edit = new QLineEdit(&window);
            edit->setObjectName(QString::fromLatin1(box));
        }
        // The callback is empty: the tests ask only whether this reading is running, not what it
        // delivers.
        timer = new LiveReading(ctx, &window, 60000, [] {});
        if (reading)
            timer->start();
        // CallerForm is set to a member of this object, so a FakeCaller has to be created before
        // the form under test and outlive it. As locals declared in that order they are destroyed
        // in the reverse one.
        ctx.get<CoreState>().CallerForm = &window;
    }
    void setText(const char* box, const char* text) {
        // The name must be one of those passed to the constructor, since the result of the lookup
        // is used without a check.
        window.findChild<QLineEdit*>(QString::fromLatin1(box))->setText(QString::fromUtf8(text));
    }

    QWidget window;
    LiveReading* timer = nullptr;
};

// Base of the form tests. It runs each of them once per locale, on a table that is one used point
// short of being active.
class TemperatureForms : public InEachLocale<IrModuleSimTest> {
protected:
    void SetUp() override {
        // The base fixture goes first, before the simulator and the link are used.
        IrModuleSimTest::SetUp();
        // A table in the module: set 0 with two used points, set 1 with one.
        sim.setCell(0, ClassicSlot, 416, {0x10, 0x27, 0, 0});
        sim.setCell(0, ClassicSlot, 417, {0xA0, 0x86, 0x81, 0});
        sim.setCell(0, ClassicSlot, 422, {0xE8, 0x83, 0, 0});
        // 0x87D0 is 34768, less 32768 gives 2000, so set 0, point 1 reads 20.00 degrees. The flag
        // byte 0 makes it used.
        sim.setCell(0, ClassicSlot, 423, {0xD0, 0x87, 0, 0});
        // The only used point of set 1. The loops below give the remaining temperature cells 10.00
        // degrees with flag 1, not used.
        sim.setCell(0, ClassicSlot, 433, {0xE8, 0x83, 0, 0});
        for (int cell = 424; cell <= 426; ++cell)
            sim.setCell(0, ClassicSlot, cell, {0xE8, 0x83, 1, 0});
        for (int cell = 434; cell <= 437; ++cell)
            sim.setCell(0, ClassicSlot, cell, {0xE8, 0x83, 1, 0});
        selectSlot(ClassicSlot);
    }

    // Looks into the simulated module directly, so checking a cell adds no frame to the list that
    // the tests compare.
    TemperatureCompensationBytes cell(int slot, int n) { return sim.cell(0, slot, n); }
    // Counts the store commands since the frames were last cleared. A cell access is listed as
    // "command:cell", such as "19:416", while a store is a bare "0".
    int stores() {
        int n = 0;
        for (const std::string& f : framesSent())
            n += f == "0" ? 1 : 0;
        return n;
    }
};

TEST_P(TemperatureForms, DialogReadsTheTableAndShowsTheIndicator) {
    FakeCaller caller(ctx, WindowName::frmVyrnIR2ch, {"Text1", "Text14"}, true);
    diaDryftTermiczny dialog(ctx);
    QDir().mkpath(QStringLiteral("screenshots"));
    // grab() renders the dialog without showing it. The result is checked, so a picture that
    // cannot be written fails the test.
    EXPECT_TRUE(dialog.grab().save(QStringLiteral("screenshots/diaDryftTermiczny.png")));
    EXPECT_EQ(dialog.txtWzorzecC0->text(), "10000");
    EXPECT_EQ(dialog.gasC0[0]->text(), "100000");
    EXPECT_EQ(dialog.tempC0[1]->text(), inLocale("20.00"));
    EXPECT_TRUE(dialog.chkUzyjC0[0]->isChecked());
    EXPECT_TRUE(dialog.chkUzyjC0[1]->isChecked());
    EXPECT_FALSE(dialog.chkUzyjC0[2]->isChecked());
    // Two used points in set 0 but only one in set 1, so the rule of two in each set is not met.
    EXPECT_EQ(dialog.Label3->text(), "INACTIVE");
    EXPECT_EQ(dialog.Label3->palette().color(QPalette::WindowText), QColor(200, 0, 0));
    // Ticking a second point of set 1 makes the table active.
    dialog.chkUzyjC1[3]->setChecked(true);
    // Point 3 joins point 0, which the module already held as used. The indicator follows the tick
    // at once, with no save in between.
    EXPECT_EQ(dialog.Label3->text(), "ACTIVE");
    EXPECT_EQ(dialog.Label3->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    // Default clears every used box, and the indicator follows.
    dialog.Command2->click();
    EXPECT_EQ(dialog.Label3->text(), "INACTIVE");
    EXPECT_TRUE(dialog.isEnabled());
    EXPECT_TRUE(caller.timer->running());
}

TEST_P(TemperatureForms, DialogLeavesTheCallersReadingAsItFoundIt) {
    // A reading that was stopped must not be started by the form, just as a running one must not
    // be left stopped, so both states are tried through opening and saving.
    for (bool reading : {false, true}) {
        FakeCaller caller(ctx, WindowName::frmDrupa, {"Text1", "Text25(2)"}, reading);
        diaDryftTermiczny dialog(ctx);
        EXPECT_EQ(caller.timer->running(), reading);
        dialog.Command13->click();
        EXPECT_EQ(caller.timer->running(), reading);
    }
}

TEST_P(TemperatureForms, DialogCapturesAndSavesTheWholeTable) {
    FakeCaller caller(ctx, WindowName::frmVyrnIR2ch, {"Text1", "Text14"}, true);
    diaDryftTermiczny dialog(ctx);
    // Default gives every box a known value, so the cells checked after the save do not depend on
    // what the module held before.
    dialog.Command2->click();
    caller.setText("Text1", "1 234 567");
    caller.setText("Text14", "-12.34");
    dialog.zlapC0[2]->click();
    // Capture copies the caller's text as it stands, group spaces included. It is turned into a
    // number only by the save.
    EXPECT_EQ(dialog.gasC0[2]->text(), "1 234 567");
    EXPECT_EQ(dialog.tempC0[2]->text(), "-12.34");
    // Default cleared the used boxes, so without this tick cell 424 would be written with flag 1.
    dialog.chkUzyjC0[2]->setChecked(true);
    // Drops the frames from reading the table at opening, so that the list starts with the save.
    sim.clearFrames();

    dialog.Command13->click();

    std::vector<std::string> expected;
    // Command 19 writes one cell. The store must come after all 22 writes, or the module would
    // keep a table that is only partly new.
    for (int c : SaveOrder())
        expected.push_back("19:" + std::to_string(c));
    expected.push_back("0");
    const std::vector<std::string> frames = framesSent();
    // Fatal on purpose: the comparison below takes that many frames from the start of the list and
    // would run past the end of a shorter one.
    ASSERT_GE(frames.size(), expected.size());
    // Only the beginning is compared, because the save goes on to read the table back, which adds
    // frames of its own.
    EXPECT_EQ(std::vector<std::string>(frames.begin(), frames.begin() + long(expected.size())), expected);
    EXPECT_EQ(cell(ClassicSlot, 419), (TemperatureCompensationBytes{0x87, 0xD6, 0x92, 0}));
    EXPECT_EQ(cell(ClassicSlot, 424), (TemperatureCompensationBytes{0x2E, 0x7B, 0, 0}));
    EXPECT_EQ(cell(ClassicSlot, 427), (TemperatureCompensationBytes{0x10, 0x27, 0, 0}));
    EXPECT_EQ(cell(ClassicSlot, 437), (TemperatureCompensationBytes{0x88, 0x93, 1, 0}));
    // The boxes show the table read back.
    EXPECT_EQ(dialog.gasC0[2]->text(), "1234567");
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("TxtMsg_066")});
}

TEST_P(TemperatureForms, DialogRefusesTemperaturesOutsideTheRange) {
    FakeCaller caller(ctx, WindowName::frmVyrnIR2ch, {"Text1", "Text14"}, true);
    diaDryftTermiczny dialog(ctx);
    dialog.tempC1[4]->setText(QStringLiteral("70.01"));
    sim.clearFrames();
    dialog.Command13->click();
    // The range check comes before any traffic, so a refused save leaves the module untouched.
    EXPECT_TRUE(framesSent().empty());
    ASSERT_EQ(ctx.ui().shown().size(), 1);
    EXPECT_EQ(ctx.ui().shown().at(0).text, "Incorrect temperature values!");
    EXPECT_EQ(ctx.ui().shown().at(0).title, "Temperature compensation");
}

TEST_P(TemperatureForms, FailedWriteStopsTheSaveWithoutStoring) {
    FakeCaller caller(ctx, WindowName::frmVyrnIR2ch, {"Text1", "Text14"}, true);
    diaDryftTermiczny dialog(ctx);
    sim.clearFrames();
    // The first five writes are answered and the following ones are not, so the save breaks off
    // with part of the table already written.
    sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = -1, .command = 19, .after = 5});
    dialog.Command13->click();
    // Without a store, the cells written before the failure are not made permanent.
    EXPECT_EQ(stores(), 0);
    // Two messages in this order: the one for a save that stopped half way, then the one for the
    // failed save.
    EXPECT_EQ(ctx.ui().shownKeys(), (QStringList{QStringLiteral("TxtLink_HalfWay"), QStringLiteral("TxtMsg_061")}));
    // The dialog must be usable again after a failure, so that the user can repeat the save.
    EXPECT_TRUE(dialog.isEnabled());
}

TEST_P(TemperatureForms, DialogClosesOnlyWhenConfirmed) {
    FakeCaller caller(ctx, WindowName::frmVyrnIR2ch, {"Text1", "Text14"}, true);
    diaDryftTermiczny dialog(ctx);
    dialog.show();
    // The answer has to be queued before the click, because the question is put and answered
    // inside the click handler.
    ctx.ui().queueAnswer(MsgResult::No);
    dialog.Command1->click();
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(ctx.ui().shown().size(), 1);
    EXPECT_EQ(ctx.ui().shown().at(0).titleKey, "Txt_Warning");
    EXPECT_EQ(ctx.ui().shown().at(0).buttons, MsgButtons::YesNo);
    ctx.ui().queueAnswer(MsgResult::Yes);
    dialog.Command1->click();
    EXPECT_FALSE(dialog.isVisible());
}

// Both forms save what the user left alone as the module holds it, the bytes they do not show too (the
// fourth byte of every cell, a flag byte other than 0 or 1); a typed temperature is encoded as new. What
// the module keeps over a power cycle decides.
TEST_P(TemperatureForms, ASaveWritesBackWhatTheUserDidNotChangeAsRead) {
    // One entry per form, so that both go through the same checks. openEditAndSave covers the
    // form's whole life, from selecting the slot to its destruction.
    struct Form {
        const char* name;
        int slot;
        std::function<void(const std::function<void(TemperatureTableControls&)>&)> openEditAndSave;
    };
    const Form forms[] = {
        {"diaDryftTermiczny", ClassicSlot,
         [&](const std::function<void(TemperatureTableControls&)>& edit) {
             selectSlot(ClassicSlot);
             FakeCaller caller(ctx, WindowName::frmVyrnIR2ch, {"Text1", "Text14"}, true);
             diaDryftTermiczny dialog(ctx);
             edit(dialog);
             dialog.Command13->click();
         }},
        {"frmDryftTermiczny", QuarelSlot,
         [&](const std::function<void(TemperatureTableControls&)>& edit) {
             selectSlot(QuarelSlot);
             ctx.get<CoreState>().ServiceMode = true;
             // 85 in the third byte of cell 64 turns the correction on. With any other value this
             // window disables its Save button, and the click below would do nothing.
             sim.setCell(0, QuarelSlot, 64, {0, 0, 85, 0});
             FakeCaller caller(ctx, WindowName::frmVyrnIR2ch_quarel, {"Text1", "Text22"}, true);
             frmDryftTermiczny window(ctx);
             edit(window);
             window.btnSave->click();
         }},
    };
    // Set 1, point 2 is cell 433 + 2 = 435. 25.5 degrees gives 2550 + 32768 = 35318 = 0x89F6,
    // stored as F6 89.
    const auto typed = [](TemperatureTableControls& c) { c.tempC1[2]->setText(inLocale("25.5")); };
    std::map<int, TemperatureCompensationBytes> table; // the module's table before any save
    for (int c = 416; c <= 437; ++c)
        table[c] = cell(ClassicSlot, c);
    for (const Form& f : forms) {
        for (const bool edited : {false, true}) {
            SCOPED_TRACE(std::string(f.name) + (edited ? ", one temperature typed" : ", no edit"));
            std::map<int, TemperatureCompensationBytes> held;
            // Every pass puts the prepared table back into the module, so what the previous form
            // or edit saved does not carry over.
            for (int c = 416; c <= 437; ++c) {
                TemperatureCompensationBytes b = table[c];
                // A fourth byte that no box shows. It survives only if the save sends back the
                // bytes as read instead of encoding the texts again.
                b[3] = 0x5A;
                if (c == 425)
                    b[2] = 255; // neither used (0) nor not used (1)
                sim.setCell(0, f.slot, c, b);
                held[c] = b;
            }
            ctx.ui().clearShown();
            // The two lambdas have different types, so one is wrapped in std::function to give the
            // conditional a common type.
            f.openEditAndSave(edited ? std::function<void(TemperatureTableControls&)>(typed)
                                     : [](TemperatureTableControls&) {});
            EXPECT_EQ(ctx.ui().shown().size(), 1u) << "saved, and told so";
            // Discards what was written but not stored, so the comparison below also proves that
            // the store took place.
            sim.powerCycle(0);
            for (int c = 416; c <= 437; ++c) {
                // The typed cell loses its 0x5A, as it is encoded from the text. Its flag stays 1
                // because the used box was not touched.
                const TemperatureCompensationBytes expected =
                    edited && c == 435 ? TemperatureCompensationBytes{0xF6, 0x89, 1, 0} : held[c];
                EXPECT_EQ(CellText(cell(f.slot, c)), CellText(expected)) << "cell " << c;
            }
        }
    }
}

// Enter after a temperature typed into set 1, point 3 of either form ends the edit and presses no
// button: no Capture takes the caller's live values into point 0 of set 0, and the save writes only the
// typed temperature. What the module keeps over a power cycle decides.
TEST_P(TemperatureForms, EnterInABoxPressesNoButton) {
    struct Form {
        const char* name;
        int slot;
        const char* caller;
        const char* temperatureBox;
        std::function<std::unique_ptr<QDialog>()> open;
        std::function<void(QDialog&)> save;
    };
    const Form forms[] = {
        {"diaDryftTermiczny", ClassicSlot, WindowName::frmVyrnIR2ch, "Text14",
         [&] { return std::make_unique<diaDryftTermiczny>(ctx); },
         [](QDialog& d) { static_cast<diaDryftTermiczny&>(d).Command13->click(); }},
        {"frmDryftTermiczny", QuarelSlot, WindowName::frmVyrnIR2ch_quarel, "Text22",
         [&] {
             ctx.get<CoreState>().ServiceMode = true;
             sim.setCell(0, QuarelSlot, 64, {0, 0, 85, 0});
             return std::make_unique<frmDryftTermiczny>(ctx);
         },
         [](QDialog& d) { static_cast<frmDryftTermiczny&>(d).btnSave->click(); }},
    };
    std::map<int, TemperatureCompensationBytes> table; // the module's table as the fixture holds it
    for (int c = 416; c <= 437; ++c)
        table[c] = cell(ClassicSlot, c);
    for (const Form& f : forms) {
        SCOPED_TRACE(f.name);
        // Both forms start from the same table, although each works on a slot of its own.
        for (int c = 416; c <= 437; ++c)
            sim.setCell(0, f.slot, c, table[c]);
        selectSlot(f.slot);
        FakeCaller caller(ctx, f.caller, {"Text1", f.temperatureBox}, true);
        caller.setText("Text1", "1 234 567");
        // 33.33 degrees and the signal 1234567 differ from what set 0, point 0 holds (10.00 and
        // 100000), so an unwanted Capture would be visible.
        caller.setText(f.temperatureBox, inLocale("33.33").toUtf8().constData());
        const std::unique_ptr<QDialog> form = f.open();
        // QDialog and TemperatureTableControls are separate bases of the form, so only a
        // dynamic_cast gets from one to the other. If a form lacked the second, the reference cast
        // would throw.
        auto& boxes = dynamic_cast<TemperatureTableControls&>(*form);
        form->show();
        form->activateWindow();
        // Keyboard focus needs an active window. Without it the keys below would prove nothing, so
        // the test ends here.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        const QString signal = boxes.gasC0[0]->text();
        const QString temperature = boxes.tempC0[0]->text();
        boxes.tempC1[3]->setFocus(Qt::MouseFocusReason);
        // Selects the old text so that the typed temperature replaces it rather than being added
        // to it.
        QTest::keyClick(boxes.tempC1[3], Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(boxes.tempC1[3], inLocale("25.5"));
        // In a QDialog, push buttons are auto-default unless told otherwise, so a Return that the
        // box does not consume can click one of them.
        QTest::keyClick(boxes.tempC1[3], Qt::Key_Return);
        EXPECT_EQ(boxes.gasC0[0]->text(), signal) << "Enter pressed Capture of set 0, point 0";
        EXPECT_EQ(boxes.tempC0[0]->text(), temperature);
        EXPECT_TRUE(form->isVisible());
        ctx.ui().clearShown();
        f.save(*form);
        EXPECT_EQ(ctx.ui().shown().size(), 1u) << "saved, and told so";
        sim.powerCycle(0);
        for (int c = 416; c <= 437; ++c) {
            // Set 1, point 3 is cell 433 + 3 = 436. The other 21 cells must be exactly as before.
            const TemperatureCompensationBytes expected = c == 436 ? TemperatureCompensationBytes{0xF6, 0x89, 1, 0} : table[c];
            EXPECT_EQ(CellText(cell(f.slot, c)), CellText(expected)) << "cell " << c;
        }
    }
}

// The same table placed in the Quarel slot, with service mode on, for the tests of
// frmDryftTermiczny alone. Each test sets cell 64 itself, since the switch decides whether the
// table can be edited.
class QuarelTemperatureWindow : public TemperatureForms {
protected:
    void SetUp() override {
        TemperatureForms::SetUp();
        // The base fixture fills only the classic slot, so its cells are copied across before this
        // slot is selected.
        for (int c = 416; c <= 437; ++c)
            sim.setCell(0, QuarelSlot, c, cell(ClassicSlot, c));
        selectSlot(QuarelSlot);
        ctx.get<CoreState>().ServiceMode = true;
    }
};

TEST_P(QuarelTemperatureWindow, EditingFollowsTheSwitch) {
    const struct {
        uint8_t stored;
        bool ticked;
    } cases[] = {{85, true}, {255, false}, {0, false}};
    // Only 85 counts as on. 255 is what the window writes for off, and 0 must be shown as off too.
    for (const auto& c : cases) {
        sim.setCell(0, QuarelSlot, 64, {0, 0, c.stored, 0});
        FakeCaller caller(ctx, WindowName::frmVyrnIR2ch_quarel, {"Text1", "Text22"}, true);
        frmDryftTermiczny window(ctx);
        EXPECT_EQ(window.cbOnOffTempCorr->isChecked(), c.ticked) << int(c.stored);
        // A sample of each kind of control: reference, signal, temperature, used box, Capture,
        // Save and Default.
        for (QWidget* w : std::initializer_list<QWidget*>{window.txtWzorzecC1, window.gasC0[0], window.tempC1[4],
                                                          window.chkUzyjC0[2], window.zlapC1[1], window.btnSave,
                                                          window.btnDefault})
            EXPECT_EQ(w->isEnabled(), c.ticked) << w->objectName().toStdString() << " at " << int(c.stored);
        // The switch must stay usable while the correction is off, or it could not be turned on
        // again.
        EXPECT_TRUE(window.cbOnOffTempCorr->isEnabled());
        // Reading the table went through the module's own frames and wrote nothing.
        EXPECT_EQ(window.txtWzorzecC0->text(), "10000");
        EXPECT_EQ(stores(), 0);
        EXPECT_EQ(caller.timer->running(), true);
    }
}

TEST_P(QuarelTemperatureWindow, SwitchWritesCell64AndStores) {
    // The texts of the shipped default language, for the screenshot.
    ctx.get<clsLang>().LanguageLoad(ctx);
    // The 7s around the switch byte show that changing the switch leaves the other three bytes
    // alone.
    sim.setCell(0, QuarelSlot, 64, {7, 7, 255, 7});
    FakeCaller caller(ctx, WindowName::frmVyrnIR2ch_quarel, {"Text1", "Text22"}, true);
    frmDryftTermiczny window(ctx);
    QDir().mkpath(QStringLiteral("screenshots"));
    EXPECT_TRUE(window.grab().save(QStringLiteral("screenshots/frmDryftTermiczny.png")));
    sim.clearFrames();
    window.cbOnOffTempCorr->click();
    EXPECT_EQ(cell(QuarelSlot, 64), (TemperatureCompensationBytes{7, 7, 85, 7}));
    // One write of cell 64 and one store: the switch takes effect on the click and does not wait
    // for Save.
    EXPECT_EQ(framesSent(), (std::vector<std::string>{"16:64", "0"}));
    EXPECT_TRUE(window.btnSave->isEnabled());
    window.cbOnOffTempCorr->click();
    // Off is written as 255, not as 0.
    EXPECT_EQ(cell(QuarelSlot, 64)[2], 255);
    EXPECT_FALSE(window.btnSave->isEnabled());
}

TEST_P(QuarelTemperatureWindow, SaveCapturesFromText22AndReportsWithItsKeys) {
    sim.setCell(0, QuarelSlot, 64, {0, 0, 85, 0});
    FakeCaller caller(ctx, WindowName::frmVyrnIR2ch_quarel, {"Text1", "Text22"}, true);
    frmDryftTermiczny window(ctx);
    caller.setText("Text1", "2 000 000");
    caller.setText("Text22", "35.50");
    // Fills set 1, point 0 from the caller: the signal goes to cell 428 and the temperature to
    // cell 433.
    window.zlapC1[0]->click();
    // One temperature out of range in the other set blocks the whole save, captured values
    // included.
    window.tempC0[0]->setText(QStringLiteral("-20.5"));
    window.btnSave->click();
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("frmDrTerm_002")});
    EXPECT_EQ(ctx.ui().shown().at(0).titleKey, "frmDrTerm_003");

    ctx.ui().clearShown();
    window.tempC0[0]->setText(QStringLiteral("-20"));
    window.btnSave->click();
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("TxtMsg_020")});
    EXPECT_EQ(cell(QuarelSlot, 428),
              (TemperatureCompensationBytes{0x80, 0x84, 0x9E, 0}));                     // 2000000 + 8388608
    // 3550 + 32768 = 36318 = 0x8DDE. The point was already used in the module's table, and Capture
    // leaves that box as it is.
    EXPECT_EQ(cell(QuarelSlot, 433), (TemperatureCompensationBytes{0xDE, 0x8D, 0, 0})); // 35.50 degrees, used
    EXPECT_TRUE(caller.timer->running());
}

// A table read that gets no answer at opening: the window names the unread entries (as the dialog
// refuses its Save), keeps Save disabled and refuses a save with the same message, and the module
// keeps the cell over a power cycle. A lost temperature is refused by the range check too; a lost
// reference or signal would go out as 0.
TEST_P(QuarelTemperatureWindow, AnEntryNotReadAtOpeningIsNamedAndNotSaved) {
    struct Case {
        int cell;
        const char* entry; // as the message names it
    };
    // One cell of each kind: the reference of set 0, signal 428 + 1 (the second of set 1) and
    // temperature 422 + 2 (the third of set 0). The message counts gases and points from 1.
    const Case cases[] = {{416, "Gas 1"}, {429, "Gas 2 / Signal 2"}, {424, "Gas 1 / T [°C] 3"}};
    // The message is compared by its text, not only its key, so the language has to be loaded
    // first.
    ctx.get<clsLang>().LanguageLoad(ctx);
    sim.setCell(0, QuarelSlot, 64, {0, 0, 85, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        const TemperatureCompensationBytes held = cell(QuarelSlot, c.cell);
        // The table is read after the switch (cell 64), in the order of its cells.
        const int lost = 1 + (c.cell - 416);
        FakeCaller caller(ctx, WindowName::frmVyrnIR2ch_quarel, {"Text1", "Text22"}, true);
        ctx.ui().clearShown();
        sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = 2, .command = 17, .after = lost});
        frmDryftTermiczny window(ctx);
        // The link works again from here on, so the refusal below comes from the window
        // remembering the unread entry and not from a new failure.
        sim.clearFaults();
        EXPECT_EQ(ctx.ui().shownKeys(), QStringList{"frmDrTerm_NotRead"});
        // The expectation above does not end the test, so the list may still be empty here.
        if (!ctx.ui().shown().isEmpty()) {
            EXPECT_TRUE(ctx.ui().shown().at(0).text.endsWith(QString::fromUtf8(c.entry)))
                << ctx.ui().shown().at(0).text.toStdString();
        }
        EXPECT_FALSE(window.btnSave->isEnabled());
        EXPECT_TRUE(window.btnDefault->isEnabled()) << "the rest of the table stays editable";

        ctx.ui().clearShown();
        sim.clearFrames();
        window.btnDefault->click(); // every box a valid value, as the user may fill them
        // The handler is called directly because click() on a disabled button does nothing. This
        // tests the refusal inside the save itself.
        window.btnSave_Click();
        EXPECT_EQ(ctx.ui().shownKeys(), QStringList{"frmDrTerm_NotRead"});
        EXPECT_TRUE(framesSent().empty()) << "nothing written, nothing stored";
        sim.powerCycle(0);
        // Default put a valid value in the box of the unread entry, yet the module still holds its
        // old cell.
        EXPECT_EQ(cell(QuarelSlot, c.cell), held);
    }
}

// The switch's read gets no answer at opening: the window says so instead of showing "off", and
// the switch writes nothing while the window does not know what the module holds.
TEST_P(QuarelTemperatureWindow, ASwitchNotReadIsToldAndNotWritten) {
    ctx.get<clsLang>().LanguageLoad(ctx);
    sim.setCell(0, QuarelSlot, 64, {0, 0, 85, 0});
    FakeCaller caller(ctx, WindowName::frmVyrnIR2ch_quarel, {"Text1", "Text22"}, true);
    ctx.ui().clearShown();
    // Cell 64 is the first cell the window reads.
    sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = 2, .command = 17});
    frmDryftTermiczny window(ctx);
    sim.clearFaults();

    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{"frmDrTerm_NotRead"});
    if (!ctx.ui().shown().isEmpty()) {
        EXPECT_TRUE(ctx.ui().shown().at(0).text.endsWith(ctx.text(QStringLiteral("frmDrTerm_004"))))
            << ctx.ui().shown().at(0).text.toStdString();
    }
    // Showing "off" would be a false statement, as the module in fact holds 85.
    EXPECT_EQ(window.cbOnOffTempCorr->checkState(), Qt::PartiallyChecked) << "neither on nor off";
    EXPECT_FALSE(window.cbOnOffTempCorr->isEnabled());
    EXPECT_FALSE(window.btnSave->isEnabled());
    EXPECT_EQ(window.txtWzorzecC0->text(), "10000") << "the table itself was read";

    // However the switch is turned, nothing goes to the module.
    sim.clearFrames();
    for (const Qt::CheckState turned : {Qt::Unchecked, Qt::Checked}) {
        // The switch is disabled, so its state is set from code and the handler called by hand,
        // once for each direction.
        window.cbOnOffTempCorr->setCheckState(turned);
        window.cbOnOffTempCorr_Click();
    }
    EXPECT_TRUE(framesSent().empty());
    sim.powerCycle(0);
    EXPECT_EQ(cell(QuarelSlot, 64)[2], 85);
}

// Turning the correction on, losing each exchange of it in turn: a failure is told, and the switch
// shows what the module holds (read again), with the editing controls following it; without a
// failure told the module keeps the correction on.
TEST_P(QuarelTemperatureWindow, ASwitchTheModuleDidNotTakeIsToldAndShowsWhatItHolds) {
    // Calls run again for each exchange it makes fail, so run has to build its starting state anew
    // every time.
    FailEachSaveExchange(
        sim, ctx.ui(),
        {.what = "correction switch",
         .run =
             [this](const std::function<void()>& armed) {
                 sim.setCell(0, QuarelSlot, 64, {0, 0, 255, 0});
                 selectSlot(QuarelSlot);
                 FakeCaller caller(ctx, WindowName::frmVyrnIR2ch_quarel, {"Text1", "Text22"}, true);
                 frmDryftTermiczny window(ctx);
                 // Called only once the window is open, so that the failures hit the exchanges of
                 // the click and not the reads at opening.
                 armed();
                 window.cbOnOffTempCorr->click();
                 // Whether the lost exchange came before or after the module took the value
                 // differs from run to run, so the expected state is taken from the module's own
                 // cell.
                 const bool on = sim.cell(0, QuarelSlot, 64)[2] == 85;
                 EXPECT_EQ(window.cbOnOffTempCorr->checkState(), on ? Qt::Checked : Qt::Unchecked);
                 EXPECT_EQ(window.btnSave->isEnabled(), on);
                 EXPECT_EQ(window.txtWzorzecC1->isEnabled(), on);
                 EXPECT_TRUE(caller.timer->running());
             },
         .cells = {{QuarelSlot, 64, {-1, -1, 85, -1}}},
         .failure = {"TxtMsg_019"},
         .success = {}});
}

} // namespace

// Without an instantiation the TEST_P bodies would not run. Each one runs once for every entry of
// TestLocales.
INSTANTIATE_TEST_SUITE_P(Locales, TemperatureForms, ::testing::ValuesIn(TestLocales), LocaleName);
// The derived fixture is a suite of its own and needs its own instantiation. It does not repeat
// the tests of TemperatureForms.
INSTANTIATE_TEST_SUITE_P(Locales, QuarelTemperatureWindow, ::testing::ValuesIn(TestLocales), LocaleName);
