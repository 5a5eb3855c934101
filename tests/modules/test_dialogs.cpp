// The dialogs of the central unit's channels against the simulated analyser: what each one's Save
// sends, what it refuses before sending anything, and that closing without Save writes nothing.

#include "ModulesFixture.h"
#include "SensorCaller.h"

#include "core/Conversions.h"
#include "core/WindowNames.h"
#include "ir_module/ModuleDialogs.h"
#include "modules/ChannelDialogs.h"
#include "modules/SensorTypeDialogs.h"
#include "modules/diaSerial.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <memory>

using namespace tervo;
using namespace tervo::test;

namespace {

// Fixture for the dialog tests, run once for each entry of TestLocales. It holds a caller form,
// because the dialogs take their presets from the form that opened them and hand the chosen type
// back to it. Texts shown with a decimal separator are therefore compared through inLocale().
class ModuleDialogTest : public InEachLocale<CentralUnitTest> {
protected:
    void SetUp() override {
        CentralUnitTest::SetUp();
        // The sensor dialogs are built from ctx alone, so CallerForm is their way to this form. It
        // is a bare pointer. The unique_ptr keeps ownership and must hold the form for as long as
        // a dialog is in use.
        caller = std::make_unique<SensorCaller>(ctx, WindowName::frmKolvaCPU_4);
        ctx.get<CoreState>().CallerForm = caller.get();
    }
    std::unique_ptr<SensorCaller> caller;
};

} // namespace

// ---- Serial number ----

using SerialDialog = ModuleDialogTest;

// Each case runs the whole path: the cell is read into the caller's label, the label presets the
// dialog, Save writes the cell, and the label is rewritten only if the save succeeded.
TEST_P(SerialDialog, SaveWritesTheNumberAndRewritesTheCallersLabel) {
    struct Case {
        const char* text;
        bool saved;
        sim::Cell stored; // cell 3 afterwards
        const char* shown;
    };
    // Halves round to the even neighbour: 12.5 becomes 12 but 13.5 becomes 14. 99999999 is
    // 0x05F5E0FF, held lowest byte first, and is the largest number of eight digits. 100000000 is
    // refused, and the label keeps its eight digits with leading zeros.
    const Case cases[] = {
        {"123", true, {123, 0, 0, 0}, "00000123"},
        {"0", true, {0, 0, 0, 0}, "00000000"},
        {"99999999", true, {0xFF, 0xE0, 0xF5, 0x05}, "99999999"},
        {"12.5", true, {12, 0, 0, 0}, "00000012"},
        {"13.5", true, {14, 0, 0, 0}, "00000014"},
        {"100000000", false, sim::CellOf(12345678), "12345678"},
        {"-1", false, sim::CellOf(12345678), "12345678"},
        {"abc", false, sim::CellOf(12345678), "12345678"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A saved case leaves its own number in the cell, so the start value is restored and read
        // into the label again before each dialog opens.
        setCell(3, sim::CellOf(12345678));
        caller->readSerial();
        ctx.ui().clearShown();
        sim.clearFrames();
        diaSerial dialog(ctx, caller.get());
        EXPECT_EQ(dialog.Text1->text(), QStringLiteral("12345678")) << "preset from the caller";
        dialog.Text1->setText(QString::fromLatin1(c.text));
        dialog.Command2->click();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.saved);
        EXPECT_EQ(cell(3), c.stored);
        EXPECT_EQ(caller->lblSerial->text(), QString::fromLatin1(c.shown));
        if (c.saved) {
            // An entry reads command:cell, with the byte or word index as a third part where only
            // part of the cell is written. 16 writes one byte, 18 a word and 19 a whole cell,
            // while a lone 0 is the store command.
            EXPECT_EQ(changesSent(), (std::vector<std::string>{"19:3"})) << "no store command";
            EXPECT_TRUE(ctx.ui().shownKeys().isEmpty());
        } else {
            EXPECT_TRUE(changesSent().empty());
            // A refused number gives two messages in this order. A save that fails on the line
            // gives only the second one, as the next two tests show.
            EXPECT_EQ(ctx.ui().shownKeys(), QStringList({"TxtMsg_007", "TxtMsg_006"}));
        }
    }
}

// The number is valid and gets past the dialog's check, so the failure can come only from talking
// to the unit. TxtMsg_007, the message of a refused number, must not appear.
TEST_P(SerialDialog, AReadBackThatFailsIsAFailedSave) {
    caller->readSerial();
    const QString shown = caller->lblSerial->text();
    // The cell goes silent only after readSerial(), which needs its answer to fill the label that
    // is compared at the end.
    units.silentCell(0, 3);
    diaSerial dialog(ctx, caller.get());
    dialog.Text1->setText(QStringLiteral("42"));
    dialog.Command2->click();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList({"TxtMsg_006"}));
    EXPECT_EQ(caller->lblSerial->text(), shown) << "the caller keeps its label";
}

// The number the unit already holds, written without an answer: the read-back matches, yet nothing
// was saved.
TEST_P(SerialDialog, AWriteWithoutAnAnswerIsAFailedSaveEvenWhenTheNumberMatches) {
    // The cell already holds 42, so comparing the cell with the typed number would report success.
    // The save has to depend on the answer to the write as well.
    setCell(3, sim::CellOf(42));
    caller->readSerial();
    diaSerial dialog(ctx, caller.get());
    dialog.Text1->setText(QStringLiteral("42"));
    // Only the write command 19 is hit, so a read of the cell could still be answered and would
    // find 42.
    loseNext(19);
    dialog.Command2->click();
    sim.clearFaults();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList({"TxtMsg_006"}));
}

// ---- Sensor types ----

using SensorDialogs = ModuleDialogTest;

// On channel 8 the unit byte of the descriptor picks the option, while on channel 6 the type code
// does. The channel alone decides which options are enabled.
TEST_P(SensorDialogs, PressureOptionsFollowTheChannelAndThePreset) {
    struct Case {
        int channel;
        int type;
        // Byte 0 is the type or gas code, byte 2 the unit and byte 3 the decimal-point code.
        sim::Cell descriptor;
        int selected;
        std::vector<int> enabled;
    };
    // With type 18, unit 6 selects option 4 and unit 7 option 0. Unit 1 has no option, so -1
    // stands for nothing checked. On channel 6 the three descriptors share unit 17, and the types
    // 133, 22 and 255 select options 1, 2 and 3.
    const Case cases[] = {
        {8, 18, {18, 0, 6, 2}, 4, {0, 3, 4}},
        {8, 18, {18, 0, 7, 2}, 0, {0, 3, 4}},
        {8, 18, {18, 0, 1, 2}, -1, {0, 3, 4}},
        {6, 133, {133, 0, 17, 0}, 1, {1, 2, 3}},
        {6, 22, {22, 0, 17, 0}, 2, {1, 2, 3}},
        {6, 255, {255, 0, 17, 0}, 3, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel * 1000 + c.type);
        // Both sources are set before the dialog is built, since it chooses its options while it
        // is constructed: the descriptor in the unit, and the channel and type in the caller.
        setCell(ChannelBlockCell(c.channel, 0), c.descriptor);
        caller->Tag = QString::number(c.channel);
        caller->TypCzujnikaPress = c.type;
        diaSensorPress dialog(ctx);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(dialog.Option1[i]->isChecked(), i == c.selected) << i;
            EXPECT_EQ(dialog.Option1[i]->isEnabled(), std::count(c.enabled.begin(), c.enabled.end(), i) == 1) << i;
        }
    }
}

// Channel 8's block starts at cell 384: the descriptor is there and the range in 385. The range
// goes out first, then unit and decimal point as single bytes, which leaves the other descriptor
// bytes alone, and the store command comes last.
TEST_P(SensorDialogs, PressureSaveWritesRangeUnitAndDecimalPoint) {
    caller->Tag = QStringLiteral("8");
    caller->TypCzujnikaPress = 18;
    diaSensorPress dialog(ctx);
    dialog.Option1[0]->click(); // [Pa]
    dialog.Option3[1]->click(); // decimal-point code 0
    dialog.txtMinRange->setText(QStringLiteral("-100"));
    dialog.txtMaxRange->setText(QStringLiteral("2500"));
    sim.clearFrames();
    dialog.cmdSave->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(changesSent(), (std::vector<std::string>{"19:385", "16:384:2", "16:384:3", "0"}))
        << "the store command keeps the range";
    // Each limit is a 16-bit word, low byte first, with 32768 added. -100 gives 32668, or 0x7F9C,
    // and 2500 gives 35268, or 0x89C4.
    EXPECT_EQ(cell(385), (sim::Cell{0x9C, 0x7F, 0xC4, 0x89}));
    EXPECT_EQ(cell(384)[2], 7);
    EXPECT_EQ(cell(384)[3], 0);
    EXPECT_EQ(caller->TypCzujnikaPress, 18);
    EXPECT_EQ(dialog.ChannelActivity, 1);
}

// These choices have a fixed range that the user cannot edit. Save then only changes the type in
// the caller, here from 255 to 22, and sends nothing to the unit.
TEST_P(SensorDialogs, FlowAndT1WriteNoRange) {
    caller->Tag = QStringLiteral("6");
    caller->TypCzujnikaPress = 255;
    diaSensorPress dialog(ctx);
    dialog.Option1[2]->click();
    EXPECT_EQ(dialog.txtMinRange->text(), QStringLiteral("0"));
    EXPECT_EQ(dialog.txtMaxRange->text(), QStringLiteral("200"));
    EXPECT_FALSE(dialog.txtMaxRange->isEnabled());
    sim.clearFrames();
    dialog.cmdSave->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(changesSent().empty());
    EXPECT_EQ(caller->TypCzujnikaPress, 22);
}

TEST_P(SensorDialogs, BadRangesAreRefusedBeforeAnythingIsSent) {
    struct Case {
        const char* minimum;
        const char* maximum;
        const char* message;
    };
    // The first pair is made of valid numbers in the wrong order and has its own message. The
    // others fail as numbers: one is not numeric, -40000 lies below -32768, and 32768 is one above
    // the largest signed 16-bit value.
    const Case cases[] = {
        {"500", "100", "TxtBlk_013"},
        {"abc", "100", "TxtKolva_002"},
        {"-40000", "100", "TxtKolva_002"},
        {"0", "32768", "TxtKolva_002"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minimum);
        caller->Tag = QStringLiteral("8");
        caller->TypCzujnikaPress = 18;
        ctx.ui().clearShown();
        diaSensorPress dialog(ctx);
        dialog.Option1[4]->click();
        dialog.txtMinRange->setText(QString::fromLatin1(c.minimum));
        dialog.txtMaxRange->setText(QString::fromLatin1(c.maximum));
        // Opening the dialog may read from the unit, so the frames are cleared just before the
        // click and the check covers Save alone.
        sim.clearFrames();
        dialog.cmdSave->click();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(changesSent().empty());
        EXPECT_EQ(ctx.ui().shownKeys(), QStringList({QString::fromLatin1(c.message)}));
    }
}

// The caller keeps this sensor in two fields: type 19 is the same for both kinds, and the Bis
// field tells analog (0) from digital (1). The kind is also byte 1 of descriptor cell 336, so Save
// has to change both places.
TEST_P(SensorDialogs, AbsolutePressureSavesKindAndRangeInTenths) {
    caller->Tag = QStringLiteral("5");
    caller->TypCzujnikaPressAbs = 19;
    caller->TypCzujnikaPressAbsBis = 0;
    diaSensorPressAbs dialog(ctx);
    EXPECT_TRUE(dialog.Option1[1]->isChecked()) << "analog";
    EXPECT_EQ(dialog.txtMaxRange->text(), QStringLiteral("1200"));
    dialog.Option1[2]->click(); // digital
    dialog.txtMinRange->setText(QStringLiteral("800"));
    dialog.txtMaxRange->setText(QStringLiteral("1100.5"));
    sim.clearFrames();
    dialog.cmdSave->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(changesSent(), (std::vector<std::string>{"16:336:1", "19:337", "16:336:3", "0"}));
    EXPECT_EQ(cell(336)[1], 1);
    // The range is held in tenths: 800 becomes 8000 and 1100.5 becomes 11005.
    EXPECT_EQ(ChannelRange::Of(cell(337)).minimum, 8000);
    EXPECT_EQ(ChannelRange::Of(cell(337)).maximum, 11005);
    EXPECT_EQ(caller->TypCzujnikaPressAbs, 19);
    EXPECT_EQ(caller->TypCzujnikaPressAbsBis, 1);
}

// framesSent() also lists the reads, command 17, which changesSent() leaves out, so the place of
// each read-back in the sequence is checked too. The store command goes out only after both
// read-backs.
TEST_P(SensorDialogs, AbsolutePressureStoresTheDecimalsBeforeCheckingTheRange) {
    caller->Tag = QStringLiteral("5");
    caller->TypCzujnikaPressAbs = 19;
    caller->TypCzujnikaPressAbsBis = 0;
    diaSensorPressAbs dialog(ctx);
    dialog.txtMinRange->setText(QStringLiteral("800"));
    dialog.txtMaxRange->setText(QStringLiteral("1100"));
    sim.clearFrames();
    dialog.cmdSave->click();
    // The range is written, the decimal-point byte written and read back, then the range read back.
    EXPECT_EQ(framesSent(), (std::vector<std::string>{"16:336:1", "19:337", "16:336:3", "17:336", "17:337", "0"}));
    EXPECT_TRUE(ctx.ui().shownKeys().isEmpty());
    EXPECT_EQ(cell(336)[3], 1);
}

// The first option stands for the sensor that belongs to the channel, and its code depends on the
// calling window as well as on the channel. 255 is the result where the window or channel has
// none, as for frmDrupa.
TEST_P(SensorDialogs, TemperatureOwnSensorByCallerAndChannel) {
    EXPECT_EQ(diaSensorTemp::OwnSensorCode(WindowName::frmKolvaCPU_4, 0), 21);
    EXPECT_EQ(diaSensorTemp::OwnSensorCode(WindowName::frmKolvaCPU_4, 1), 20);
    EXPECT_EQ(diaSensorTemp::OwnSensorCode(WindowName::frmKolvaCPU_4, 2), 255);
    EXPECT_EQ(diaSensorTemp::OwnSensorCode(WindowName::frmVyrnMulti, 2), 20);
    EXPECT_EQ(diaSensorTemp::OwnSensorCode(WindowName::frmVyrnMulti, 9), 30);
    EXPECT_EQ(diaSensorTemp::OwnSensorCode(WindowName::frmDrupa, 0), 255);

    caller->Tag = QStringLiteral("1");
    caller->TypCzujnikaTemp = 24;
    diaSensorTemp dialog(ctx);
    EXPECT_TRUE(dialog.Option1[1]->isChecked()) << "T3";
    EXPECT_EQ(dialog.Option1[0]->text(), QStringLiteral("Tamb"));
    EXPECT_FALSE(dialog.Option1[2]->isEnabled());
    // The preset is shown with the separator of the locale, but the numbers below are typed with a
    // point and must be understood in every locale.
    EXPECT_EQ(dialog.txtMinRange->text(), inLocale("-2.0"));
    dialog.Option1[0]->click();
    dialog.txtMinRange->setText(QStringLiteral("-10.5"));
    dialog.txtMaxRange->setText(QStringLiteral("80"));
    sim.clearFrames();
    dialog.cmdSave->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Option 0 on channel 1 returns 20, the code OwnSensorCode() gives above for this window and
    // channel.
    EXPECT_EQ(caller->TypCzujnikaTemp, 20);
    // A power cycle shows what the unit really stored, not just what it was sent. In tenths, -10.5
    // is then -105 and 80 is 800.
    sim.powerCycle(0); // the range is kept although the type did not change
    EXPECT_EQ(ChannelRange::Of(cell(ChannelBlockCell(1, 1))).minimum, -105);
    EXPECT_EQ(ChannelRange::Of(cell(ChannelBlockCell(1, 1))).maximum, 800);
}

// A temperature range with decimal code 255 is shown and saved with one factor, which the central
// unit's firmware decides: a Save without an edit keeps the range the unit holds.
TEST_P(SensorDialogs, TemperatureRangeOfDecimalCode255IsSavedAsShown) {
    struct Case {
        const char* firmware;
        int maximum; // the raw maximum the unit holds
        const char* shown;
    };
    // Firmware 10.3.3 counts in tens, so raw 120 is shown as 1200. From 10.3.4 on the raw value is
    // shown as it is, so 1200 stays 1200. If showing and saving used different factors, the
    // unedited Save would change the raw maximum tenfold.
    const Case cases[] = {{"10.3.3", 120, "1200"}, {"10.3.4", 1200, "1200"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firmware);
        const QString firmware = QString::fromLatin1(c.firmware);
        ctx.get<CentralUnitQueries>().IsCentralUnit = [](AppContext&) { return true; };
        // The firmware text is captured by value because the function stays in ctx after this pass
        // of the loop, when the local string is gone.
        ctx.get<CentralUnitQueries>().GetCpuFirmwareVersion = [firmware](AppContext&) { return firmware; };
        const sim::Cell descriptor = cell(ChannelBlockCell(1, 0));
        // Only the decimal code is replaced. The other three bytes are written back as read, so
        // the channel keeps its type and unit.
        setCell(ChannelBlockCell(1, 0), {descriptor[0], descriptor[1], descriptor[2], 255});
        setCell(ChannelBlockCell(1, 1), sim::RangeCell(0, c.maximum));
        caller->Tag = QStringLiteral("1");
        caller->TypCzujnikaTemp = 20;
        diaSensorTemp dialog(ctx);
        EXPECT_EQ(dialog.txtMaxRange->text(), QString::fromLatin1(c.shown));
        dialog.cmdSave->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        sim.powerCycle(0);
        EXPECT_EQ(ChannelRange::Of(cell(ChannelBlockCell(1, 1))).maximum, c.maximum);
    }
}

// Both numbers would fit in 16 bits unscaled. In tenths they become -33000 and 33000, outside
// -32768 to 32767, so the check has to look at the scaled value. Each case puts only one end out
// of range.
TEST_P(SensorDialogs, TemperatureRangeOutOfTheFieldIsRefusedAtEitherEnd) {
    for (const auto& [minimum, maximum] : {std::pair{"-3300", "10"}, std::pair{"0", "3300"}}) {
        SCOPED_TRACE(minimum);
        caller->Tag = QStringLiteral("0");
        ctx.ui().clearShown();
        diaSensorTemp dialog(ctx);
        dialog.txtMinRange->setText(QString::fromLatin1(minimum));
        dialog.txtMaxRange->setText(QString::fromLatin1(maximum));
        sim.clearFrames();
        dialog.cmdSave->click();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(changesSent().empty());
        // This stops the test when there is no message, since at(0) needs an entry in the list.
        ASSERT_EQ(ctx.ui().shown().size(), 1);
        EXPECT_TRUE(ctx.ui().shown().at(0).text.startsWith(QStringLiteral("Max/Min (+/-)")));
    }
}

// An empty Tag gives the dialog no channel to write to. The constructor itself reports this, turns
// Save off and sets the caller's type from 18 to 255, all before a button is pressed.
TEST_P(SensorDialogs, WithoutAChannelNothingCanBeSaved) {
    caller->Tag.clear();
    caller->TypCzujnikaPress = 18;
    diaSensorPress dialog(ctx);
    EXPECT_FALSE(dialog.cmdSave->isEnabled());
    EXPECT_EQ(caller->TypCzujnikaPress, 255);
    ASSERT_EQ(ctx.ui().shown().size(), 1);
    EXPECT_EQ(ctx.ui().shown().at(0).text, QStringLiteral("Przekaz numer kanalu!"));
}

// A click on an option changes only the dialog. The caller's type is updated by Save, so it is
// still 255 after Close.
TEST_P(SensorDialogs, CloseWritesNothing) {
    caller->Tag = QStringLiteral("5");
    caller->TypCzujnikaPressAbs = 255;
    diaSensorPressAbs dialog(ctx);
    dialog.Option1[2]->click();
    sim.clearFrames();
    dialog.cmdClose->click();
    EXPECT_TRUE(changesSent().empty());
    EXPECT_EQ(caller->TypCzujnikaPressAbs, 255);
}

// ---- Toxic-gas channel ----

class ToxicChannelDialog : public ModuleDialogTest {
protected:
    // Fills the shared service state for one channel, mostly from the unit's cells, then opens and
    // presets the dialog from it. The frames are cleared last, so a test sees only what it causes
    // itself. The caller owns the returned dialog.
    std::unique_ptr<diaTypElchCPU> open(int channel) {
        ModuleServiceState& m = ctx.get<ModuleServiceState>();
        m.ParamChannel = channel;
        const sim::Cell d = cell(ChannelBlockCell(channel, 0));
        m.ChannelGasCodes[channel] = ChannelDescriptor::Of(d).code();
        // Channel 3 gets a different zero shift from the others, and the pressure correction
        // equals the channel number, so a value taken from the wrong channel shows up in the
        // boxes.
        m.ChannelZeroShiftBytes[channel] = channel == 3 ? 9 : 7;
        m.ChannelMaxRange[channel] = ChannelRange::Of(cell(ChannelBlockCell(channel, 1))).maximum;
        m.ChannelPressCorr[channel] = channel;
        auto dialog = std::make_unique<diaTypElchCPU>(ctx);
        // The descriptor bytes are not passed in their cell order: unit, decimal-point code, byte
        // 1, and the gas code last.
        dialog->Preset(channel, d[2], d[3], d[1], d[0]);
        sim.clearFrames();
        return dialog;
    }
};

TEST_P(ToxicChannelDialog, PresetShowsTheChannelScaled) {
    const auto dialog = open(3); // NO, ppm, one decimal
    EXPECT_TRUE(dialog->Option1[1]->isChecked());
    EXPECT_TRUE(dialog->Option2[0]->isChecked());
    EXPECT_TRUE(dialog->Option3[2]->isChecked());
    EXPECT_EQ(dialog->Text4->text(), inLocale("100.0"));
    EXPECT_EQ(dialog->Text1->text(), inLocale("0.9"));
    EXPECT_EQ(dialog->Text3->text(), QStringLiteral("290")) << "cell 146";
    EXPECT_EQ(dialog->Text2->text(), QStringLiteral("3"));

    // Decimal code 255 stands for tens on a central unit with firmware older than 10.3.4.
    ctx.get<CentralUnitQueries>().IsCentralUnit = [](AppContext&) { return true; };
    ctx.get<CentralUnitQueries>().GetCpuFirmwareVersion = [](AppContext&) { return QStringLiteral("10.3.3"); };
    setCell(ChannelBlockCell(2, 0), {49, 0, 0, 255});
    const auto other = open(2);
    EXPECT_TRUE(other->Option1[11]->isChecked()) << "BCl3";
    EXPECT_TRUE(other->Option3[0]->isChecked()) << "-1";
    // The raw maximum behind this text is 4000. The shown number may exceed 32767, because only
    // the raw value has to fit the cell.
    EXPECT_EQ(other->Text4->text(), QStringLiteral("40000"));
}

// The order is decimal point, zero shift, gas code, byte 1, unit, range, pressure correction and
// the word in cell 146, with store commands in between. A change in the order or a lost store
// makes the list differ.
TEST_P(ToxicChannelDialog, SaveWritesEachStepInOrder) {
    const auto dialog = open(3);
    dialog->Option1[2]->click(); // NO2
    dialog->Text1->setText(QStringLiteral("1.2"));
    dialog->Text4->setText(QStringLiteral("250.0"));
    dialog->Text2->setText(QStringLiteral("20"));
    dialog->Text3->setText(QStringLiteral("300"));
    dialog->OKButton->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(changesSent(), (std::vector<std::string>{"16:304:3", "0", "16:60:1", "16:304:0", "0", "16:304:1", "0",
                                                       "16:304:2", "19:305", "19:317", "18:146:0", "0"}))
        << "the closing store keeps the unit, range and corrections";
    EXPECT_EQ(cell(304), (sim::Cell{11, 0, 0, 1}));
    // Channels 2 and 3 keep their zero shifts in neighbouring bytes of cell 60, so only byte 1 may
    // be written. 1.2 becomes 12 there.
    EXPECT_EQ(cell(60), (sim::Cell{7, 12, 0, 0})) << "Tox0's zero shift stays";
    EXPECT_EQ(ChannelRange::Of(cell(305)).minimum, 0);
    EXPECT_EQ(ChannelRange::Of(cell(305)).maximum, 2500);
    EXPECT_EQ(cell(317)[0], 20);
    EXPECT_EQ(Word0Of(cell(146)), 300);
    // The shared state must follow the unit, because the gas code shown elsewhere comes from it,
    // and the busy flag must be released.
    EXPECT_EQ(ctx.get<ModuleServiceState>().ChannelGasCodes[3], 11);
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
}

// Values that are too large are corrected instead of refused, each box in its own way. The range
// stops at 32767, which is also put back in the box, and the pressure correction stops at 199.
TEST_P(ToxicChannelDialog, ClampsAsTheBoxesSay) {
    const auto dialog = open(2); // decimal-point code 0
    dialog->Text4->setText(QStringLiteral("40000"));
    dialog->Text2->setText(QStringLiteral("250"));
    dialog->Text3->setText(QStringLiteral("40000"));
    dialog->OKButton->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->Text4->text(), QStringLiteral("32767"));
    EXPECT_EQ(ChannelRange::Of(cell(ChannelBlockCell(2, 1))).maximum, 32767);
    EXPECT_EQ(cell(ChannelBlockCell(2, 13))[0], 199);
    // This box does not stop at a maximum: 40000 is replaced by 0. Cell 145 belongs to channel 2
    // as cell 146 does to channel 3.
    EXPECT_EQ(Word0Of(cell(145)), 0);
}

TEST_P(ToxicChannelDialog, ABadBoxOrCancelWritesNothing) {
    struct Case {
        const char* zeroShift;
        const char* range;
        const char* pressure;
        const char* co;
    };
    // Each case spoils one box and leaves the other three valid. The last spoils the box that is
    // saved last, so an empty list of changes proves that every box is checked before the first
    // step is sent.
    const Case cases[] = {
        {"abc", "100", "1", "1"},
        {"-1", "100", "1", "1"},
        {"1", "abc", "1", "1"},
        {"1", "100", "abc", "1"},
        {"1", "100", "1", "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zeroShift) + c.range + c.pressure + c.co);
        const auto dialog = open(2);
        dialog->Text1->setText(QString::fromLatin1(c.zeroShift));
        dialog->Text4->setText(QString::fromLatin1(c.range));
        dialog->Text2->setText(QString::fromLatin1(c.pressure));
        dialog->Text3->setText(QString::fromLatin1(c.co));
        dialog->OKButton->click();
        EXPECT_NE(dialog->result(), QDialog::Accepted);
        EXPECT_TRUE(changesSent().empty());
    }
    const auto dialog = open(2);
    dialog->CancelButton->click();
    EXPECT_TRUE(changesSent().empty());
}

TEST_P(ToxicChannelDialog, AStepTheUnitDoesNotConfirmStopsTheSave) {
    const auto dialog = open(2);
    // The silence begins after the dialog is open and hits the descriptor cell, which the first
    // step of the save, the decimal point, has to get confirmed.
    units.silentCell(0, ChannelBlockCell(2, 0));
    dialog->OKButton->click();
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    ASSERT_FALSE(ctx.ui().shown().isEmpty());
    EXPECT_EQ(ctx.ui().shown().last().text, QStringLiteral("Error: Save DP"));
    // A failed save must release the busy flag just as a successful one does.
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
}

// ---- Thermocouple and cross-sensitivity ----

TEST_P(ModuleDialogTest, ThermocoupleSaveWritesTheTypeAndStores) {
    const sim::Cell descriptor = cell(256);
    // The thermocouple type is byte 1 of channel 0's descriptor and equals the index of its
    // option. The other bytes are put back as read.
    setCell(256, {descriptor[0], 3, descriptor[2], descriptor[3]});
    const auto opened = caller->openThermocouple();
    frmTypTermopary& dialog = *opened;
    EXPECT_TRUE(dialog.Option1[3]->isChecked()) << "J type";
    dialog.Option1[1]->click();
    sim.clearFrames();
    dialog.cmdSave->click();
    EXPECT_EQ(changesSent(), (std::vector<std::string>{"16:256:1", "0"}));
    EXPECT_EQ(cell(256)[1], 1);
}

// A type the dialog has no option for is written back as read when nothing is chosen; a dialog that
// was given no type writes nothing.
TEST_P(ModuleDialogTest, ThermocoupleSaveWithNothingChosenWritesTheTypeAsRead) {
    struct Case {
        // 7 is a type the unit can hold but no option shows. -2 marks the case in which the dialog
        // is built directly, without the caller passing it a type.
        int preset; // -2: none given
        std::vector<std::string> sent;
    };
    for (const Case& c : {Case{7, {"16:256:1", "0"}}, Case{-2, {}}}) {
        SCOPED_TRACE(c.preset);
        std::unique_ptr<frmTypTermopary> opened;
        if (c.preset != -2) {
            const sim::Cell descriptor = cell(256);
            setCell(256, {descriptor[0], static_cast<uint8_t>(c.preset), descriptor[2], descriptor[3]});
            opened = caller->openThermocouple();
        } else {
            opened = std::make_unique<frmTypTermopary>(ctx, caller.get());
        }
        frmTypTermopary& dialog = *opened;
        // Neither dialog has an option checked, so the buttons cannot tell the cases apart. Save
        // has to know whether it was given a type at all.
        EXPECT_FALSE(std::ranges::any_of(dialog.Option1, [](QRadioButton* o) { return o->isChecked(); }));
        sim.clearFrames();
        dialog.cmdSave->click();
        EXPECT_EQ(changesSent(), c.sent);
        if (c.preset >= 0) {
            EXPECT_EQ(cell(256)[1], c.preset);
        }
    }
}

// Box 10 * channel + column belongs to that channel's block at cell column + 3. Box 23 is thus
// cell 6 of channel 2's block, and box 32 is cell 5 of channel 3's.
TEST_P(ModuleDialogTest, CrossMatrixReadsAndWritesRows) {
    ctx.get<CoreState>().ServiceMode = true;
    frmCPUToxCross dialog(ctx);
    EXPECT_EQ(dialog.txtCrossSign[32]->text(), QStringLiteral("35")) << "Tox1 under Tox0's gas: k = 5";
    EXPECT_EQ(dialog.txtCrossSign[99]->text(), QStringLiteral("97"));
    // A space between the digits is accepted as grouping in every locale, so this is -1200.
    dialog.txtCrossSign[23]->setText(QStringLiteral("-1 200"));
    dialog.txtCrossSign[22]->setText(QStringLiteral("---"));
    sim.clearFrames();
    dialog.btnSave->click();
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList({"TxtMsg_066"}));
    EXPECT_EQ(Signed16Of(cell(ChannelBlockCell(2, 6))), -1200);
    EXPECT_EQ(Signed16Of(cell(ChannelBlockCell(2, 5))), 25) << "a box without a number is skipped";
    const std::vector<std::string> sent = changesSent();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "18:290:0"), 1) << "the row's reference";
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "18:293:0"), 0) << "Tox0 under its own gas: no number";
    // The matrix needs no store command: the power cycle below shows that the written values last
    // without one.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "0"), 0) << "no store command follows";
    sim.powerCycle(0);
    EXPECT_EQ(Signed16Of(cell(ChannelBlockCell(2, 6))), -1200) << "the unit keeps the matrix as written";
}

// The reference of a channel with decimal code 255 is shown and saved with one factor, which the
// central unit's firmware decides: tens below 10.3.4, unscaled from it on. A Save without an edit
// keeps what the unit holds, and a typed reference is what the unit holds after a power cycle.
TEST_P(ModuleDialogTest, CrossMatrixReferenceOfDecimalCode255RoundTrips) {
    struct Case {
        const char* firmware;
        int held;          // the raw reference the unit holds
        const char* shown; // as the dialog shows it
        const char* typed;
        int stored; // the raw reference after typing and saving
    };
    // With 10.3.3 the factor is ten: raw 25 shows as 250, and a typed 300 is saved as 30. 16.2.1
    // has a smaller second and third part than 10.3.4 but is newer, so the comparison must start
    // with the first number.
    const Case cases[] = {
        {"10.3.3", 25, "250", "300", 30},
        {"10.3.4", 250, "250", "300", 300},
        {"16.2.1", 250, "250", "300", 300},
    };
    ctx.get<CoreState>().ServiceMode = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firmware);
        const QString firmware = QString::fromLatin1(c.firmware);
        ctx.get<CentralUnitQueries>().IsCentralUnit = [](AppContext&) { return true; };
        ctx.get<CentralUnitQueries>().GetCpuFirmwareVersion = [firmware](AppContext&) { return firmware; };
        setCell(ChannelBlockCell(9, 0), {11, 0, 0, 255});
        setCell(ChannelBlockCell(9, 2), sim::S16(c.held));
        // The empty text stands for a Save without an edit. It runs first and must leave the held
        // value as it was, because the second pass opens on the same cell and expects the same
        // text.
        for (const char* typed : {"", c.typed}) {
            SCOPED_TRACE(typed);
            {
                frmCPUToxCross dialog(ctx);
                EXPECT_EQ(dialog.RefSig[9]->text(), QString::fromLatin1(c.shown)) << "opened";
                if (*typed)
                    dialog.RefSig[9]->setText(QString::fromLatin1(typed));
                ctx.ui().clearShown();
                dialog.btnSave->click();
                EXPECT_EQ(ctx.ui().shownKeys(), QStringList({"TxtMsg_066"}));
            }
            sim.powerCycle(0);
            EXPECT_EQ(Signed16Of(cell(ChannelBlockCell(9, 2))), *typed ? c.stored : c.held);
            // A second dialog reads the unit afresh, so this checks the stored value and the way
            // it is shown together.
            frmCPUToxCross again(ctx);
            EXPECT_EQ(again.RefSig[9]->text(), QString::fromLatin1(*typed ? c.typed : c.shown)) << "reopened";
        }
    }
}

// A cell of the matrix that went unanswered at opening: the user is told and Save stays off, so that
// no part of the matrix is saved and told as saved while a box shows nothing of the unit.
TEST_P(ModuleDialogTest, CrossMatrixNotReadWholeKeepsSaveOff) {
    ctx.get<CoreState>().ServiceMode = true;
    // -1 is the control case, in which Save must be on. 0 loses the very first read, and 4 lets
    // four reads succeed first, so a failure in the middle counts as well.
    for (const int lost : {-1, 0, 4}) { // the read lost, counted from the first; -1 none
        SCOPED_TRACE(lost);
        ctx.ui().clearShown();
        if (lost >= 0)
            sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = 2, .command = 17, .after = lost});
        frmCPUToxCross dialog(ctx);
        // The fault ends before the checks, so Save stays off because of what happened at opening,
        // and the next pass starts with a unit that answers.
        sim.clearFaults();
        EXPECT_EQ(ctx.ui().shownKeys(), lost < 0 ? QStringList() : QStringList({"TxtQYR_NotRead"}));
        EXPECT_EQ(dialog.btnSave->isEnabled(), lost < 0);
    }
}

// Box 99 is row 9, column 9, and the boxes before it hold valid numbers. Nothing being sent shows
// that the whole matrix is checked before the first row is written. 40000 is beyond the signed
// 16-bit limit of 32767.
TEST_P(ModuleDialogTest, CrossMatrixValueThatDoesNotFitWritesNothing) {
    frmCPUToxCross dialog(ctx);
    dialog.txtCrossSign[99]->setText(QStringLiteral("40000"));
    sim.clearFrames();
    dialog.btnSave->click();
    EXPECT_TRUE(changesSent().empty());
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList({"TxtMsg_049"}));
}

// SerialDialog and SensorDialogs are only other names for ModuleDialogTest, but GoogleTest
// registers suites by the name given to TEST_P. Each name needs its own line here, or its tests
// would not run in any locale.
INSTANTIATE_TEST_SUITE_P(Locales, ModuleDialogTest, ::testing::ValuesIn(TestLocales), LocaleName);
INSTANTIATE_TEST_SUITE_P(Locales, SerialDialog, ::testing::ValuesIn(TestLocales), LocaleName);
INSTANTIATE_TEST_SUITE_P(Locales, SensorDialogs, ::testing::ValuesIn(TestLocales), LocaleName);
INSTANTIATE_TEST_SUITE_P(Locales, ToxicChannelDialog, ::testing::ValuesIn(TestLocales), LocaleName);
