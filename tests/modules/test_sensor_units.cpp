// The sensor units' window (types 42, 43 and 46, and its variant with five channels) against the
// simulated analyser, and the sensor unit's serial-number dialog.

#include "RoundTrip.h"
#include "SensorCaller.h"
#include "SensorUnitFixture.h"

#include "core/CallerProtocol.h"
#include "core/Lang.h"
#include "core/WindowKit.h"
#include "link/LiveReading.h"
#include "link/Scan.h"
#include "modules/diaSerialFolka.h"
#include "variables/VariableState.h"
#include "variables/VariableTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <optional>
#include <string>
#include <vector>

using namespace tervo;
using namespace tervo::test;

namespace {

// Drives the sensor units' window, and after it the serial-number dialog, against a simulated unit
// and checks both ends: what the controls show, and which commands and cells reach the unit. The
// unit type comes from a template argument or a table row and is handed to the fixture through
// unitType(). Special cells are put into the unit before the window opens, because it reads them
// then; a test next acts on a control and compares changesSent() with texts such as "16:256:0"
// (command, cell, offset) or "0" (store). The dialog tests need an opener that has already read
// the serial number.
template <uint8_t T> class Folka : public InEachLocale<SensorUnitTest> {
protected:
    uint8_t unitType() const override { return T; }
};
using Folka42 = Folka<42>;
using Folka43 = Folka<43>;
using Folka46 = Folka<46>;

// The unit type comes from the test's own row, so one table can mix types 42, 43 and 46; a row
// struct P must therefore have a member named type. Unlike Folka, this base does not repeat its
// tests for each locale.
template <class P> class FolkaCase : public SensorUnitTest, public ::testing::WithParamInterface<P> {
protected:
    uint8_t unitType() const override { return this->GetParam().type; }
};

// Puts the store command "0" behind each write: Store({"16:272:0"}) gives {"16:272:0", "0"}. It
// fits only changes in which every write is stored on its own; the sensor save, three writes with
// one store, has to be spelled out.
std::vector<std::string> Store(std::initializer_list<std::string> writes) {
    std::vector<std::string> out;
    for (const std::string& w : writes) {
        out.push_back(w);
        out.push_back("0");
    }
    return out;
}

} // namespace

// ---- Opening ----

struct FrameSetCase {
    const char* name;
    uint8_t type;
    bool toxicFrame;       // Frame5 shown, the O2 frames hidden
    // The order matters, because a sensor's place in the list is the number kept in byte 1 of cell
    // 256: MOX-6 at index 3 is saved as 3. The "---" entries hold the places of numbers without a
    // sensor, which puts 7OX-V at index 4.
    QStringList sensors;   // the O2 list
    const char* selected;  // the sensor the unit holds, "" for none
};

class FolkaFrames : public FolkaCase<FrameSetCase> {};

TEST_P(FolkaFrames, TheTypeChoosesTheFramesAndTheO2List) {
    const FrameSetCase& c = GetParam();
    open();
    SensorUnitWindow& w = *window;
    // isVisibleTo() tells whether the frame would show once the window does, so the check does not
    // depend on the window being on the screen.
    EXPECT_EQ(w.Frame5->isVisibleTo(&w), c.toxicFrame);
    EXPECT_EQ(w.Frame6->isVisibleTo(&w), !c.toxicFrame);
    EXPECT_EQ(w.Frame2->isVisibleTo(&w), !c.toxicFrame);
    // Frame5 and Frame6 are never shown together, and the one that is shown must stand in the same
    // column as the other.
    EXPECT_EQ(w.Frame5->x(), w.Frame6->x());
    QStringList items;
    for (int i = 0; i < w.cmbSensorO2->count(); ++i)
        items << w.cmbSensorO2->itemText(i);
    EXPECT_EQ(items, c.sensors);
    EXPECT_EQ(w.cmbSensorO2->currentText(), QString::fromLatin1(c.selected));
    EXPECT_TRUE(CheckLayout(&w).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Types, FolkaFrames,
    ::testing::Values(
        FrameSetCase{"Toxic42", 42, true, {}, ""},
        FrameSetCase{"O2_43", 43, false, {"---", "---", "---", "---", "7OX-V"}, "7OX-V"},
        FrameSetCase{"Mox46", 46, false, {"2FO", "5FO", "MOX-1", "MOX-6", "---"}, "MOX-1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(Folka43, OpeningShowsWhatTheUnitHolds) {
    open();
    SensorUnitWindow& w = *window;
    EXPECT_EQ(w.lblSerial->text(), QStringLiteral("12-5-23"));
    // The labels count from the low byte, the serial text from the high one: index 0 holds the 23
    // that ends "12-5-23", index 2 the 12 that begins it.
    EXPECT_EQ(w.lblAdrCz[0]->text(), QStringLiteral("23"));
    EXPECT_EQ(w.lblAdrCz[2]->text(), QStringLiteral("12"));
    EXPECT_EQ(w.txtID->text(), ctx.text(QStringLiteral("TxtCpu_029")) + QStringLiteral(" 12 34 56 78 9A BC DE F0"));
    EXPECT_EQ(w.RefSig[0]->text(), inLocale("1.00")) << "reference 100 with two decimals";
    EXPECT_EQ(w.RefSig[1]->text(), inLocale("10.1")) << "reference 101 with one decimal";
    EXPECT_EQ(w.Text8[1]->text(), QStringLiteral("500 001"));
    EXPECT_EQ(w.Text3[2]->text(), QStringLiteral("-1 002"));
    EXPECT_EQ(w.btnAVR[3]->text(), QStringLiteral("7"));
    EXPECT_TRUE(w.Option70[1]->isChecked());
    for (int ch = 0; ch < 4; ++ch)
        EXPECT_TRUE(w.Check1[ch]->isChecked()) << ch;
    const ModuleServiceState& m = w.reads<ModuleServiceState>();
    EXPECT_EQ(m.ChannelGasCodes[0], 1);
    EXPECT_EQ(m.ChannelZeroShiftBytes[0], 3);
    EXPECT_EQ(m.ChannelPressCorr[3], 10);
    EXPECT_EQ(m.ChannelMaxRange[2], 1002);
}

// Byte 0 of cell 70 is the index of the range option. With options 0 to 4 in the window, 5 is the
// first value outside and falls back to option 0, while 4 must still be taken as it is; the two
// halves hold the limit from both sides.
TEST_P(Folka43, RangeOptionBeyondTheListSelectsTheFirst) {
    setCell(70, {5, 0, 0, 0});
    open();
    EXPECT_TRUE(window->Option70[0]->isChecked());
    setCell(70, {4, 0, 0, 0});
    // The same window reads the unit again here; the changed cell alone would leave the earlier
    // choice on the screen.
    window->Reload();
    EXPECT_TRUE(window->Option70[4]->isChecked()) << "30% is the sensor units' fifth option";
}

TEST_P(Folka43, OneLiveCycleReadsSignalAndValueOfTheFourChannels) {
    // Constructed directly, since this test needs the live reading that starts with the window.
    window = std::make_unique<frmFOLKA_O2>(ctx);
    // The reads made while opening are dropped, so that the first frame left belongs to the live
    // cycle.
    sim.clearFrames();
    // Channel 3 is the last of the cycle, so text in its value box means that all four channels
    // were read. The wait also runs the event loop that the reading depends on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->txtWynik[3]->text() != QString(); }, 10000));
    const std::vector<std::string> sent = framesSent();
    const std::vector<std::string> expected{"1:0", "2:0", "1:1", "2:1", "1:2", "2:2", "1:3", "2:3"};
    // The next cycle may have begun already, so more than eight frames are allowed and only the
    // first eight compared. The assertion stops the test before begin() + 8 could run past a
    // shorter list.
    ASSERT_GE(sent.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + 8), expected);
    EXPECT_EQ(window->txtSygnalWuV[1]->text(), QStringLiteral("101 000"));
}

// ---- Changing the unit ----

TEST_P(Folka43, CalibratingChannelZeroScalesTheReferenceByItsDecimals) {
    open();
    window->RefSig[0]->setText(QStringLiteral("20.95"));
    window->cmdKal[0]->click();
    EXPECT_EQ(changesSent(), (std::vector<std::string>{"6:0", "0"}));
    const QByteArray f = units.with([](sim::SimModel& m, sim::SimUnitParts&) { return m.unit(0, 0).actions.at(0); });
    // 20.95 with two decimals becomes 2095, and the unit takes signed words shifted up by 32768:
    // 2095 + 32768 = 34863, sent low byte first as 47 and 136.
    EXPECT_EQ(static_cast<uint8_t>(f.at(3)) + 256 * static_cast<uint8_t>(f.at(4)), 2095 + 32768);
}

// The sensor units' rows share the central unit's calibration: a store without an answer is told.
TEST_P(Folka46, ACalibrationWhoseStoreWasLostIsTold) {
    open();
    window->RefSig[0]->setText(QStringLiteral("20.95"));
    // Armed after opening and for command 0 only: the calibration itself (command 6) is answered,
    // and the store that follows it is the exchange that gets lost.
    loseNext(0);
    window->cmdKal[0]->click();
    sim.clearFaults();
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("TxtMsg_049")});
}

// Channel 1's block begins at cell 272, so the reference lies at offset 2 and the signal at offset
// 5. A reference of zero is the shifted word 0x8000, hence 0x80 in the high byte. The signal bytes
// give 32 + 161 * 256 + 135 * 65536 = 8888608, which less the shift of 8388608 is 500000. No store
// command follows these writes.
TEST_P(Folka43, ChannelOneResetWritesReferenceZeroAndTheStandardSignal) {
    open();
    window->Command2->click();
    EXPECT_EQ(changesSent(), (std::vector<std::string>{"18:274:0", "19:277"}));
    EXPECT_EQ(cell(274)[1], 0x80);
    EXPECT_EQ(cell(277), (sim::Cell{32, 161, 135, 0}));
}

// A click on an active box flips the flag 0x40 in byte 0 of the channel's descriptor and leaves
// the rest of the type number: 19 (active) becomes 83 (off), and 83 becomes 19 again.
struct ActivityCase {
    const char* name;
    uint8_t type;
    std::optional<std::pair<int, sim::Cell>> before; // a descriptor the unit holds instead
    int channel;
    std::vector<std::string> changes;
    int cell;      // descriptor checked afterwards
    int typeByte;  // its byte 0 then
};

class FolkaActivity : public FolkaCase<ActivityCase> {};

TEST_P(FolkaActivity, ClickingTheActiveBox) {
    const ActivityCase& c = GetParam();
    // The descriptor has to be in the unit before the window opens, because the click works from
    // what the window read then.
    if (c.before)
        setCell(c.before->first, c.before->second);
    open();
    window->Check1[c.channel]->click();
    EXPECT_EQ(changesSent(), c.changes);
    EXPECT_EQ(cell(c.cell)[0], c.typeByte);
    // The rows that write nothing must also stay silent: a click on an unset or foreign sensor is
    // ignored without a message.
    EXPECT_TRUE(ctx.ui().shownKeys().isEmpty()) << ctx.ui().shownKeys().join(u',').toStdString();
}

// Switching a channel costs one byte write and one store. An unset descriptor (255) or a pressure
// sensor of another type (21) must come through unchanged, as setting the flag there would damage
// the type number. The unset O2 channel differs: its click runs the whole sensor save, with both
// descriptor bytes, the range in cell 70 and one store at the end.
INSTANTIATE_TEST_SUITE_P(
    Channels, FolkaActivity,
    ::testing::Values(
        ActivityCase{"TempOff", 43, std::nullopt, 1, Store({"16:272:0"}), 272, 20 | 0x40},
        ActivityCase{"PflowOff", 43, std::nullopt, 2, Store({"16:288:0"}), 288, 133 | 0x40},
        ActivityCase{"ApressOff", 43, std::nullopt, 3, Store({"16:304:0"}), 304, 19 | 0x40},
        ActivityCase{"ApressOn", 43, std::pair{304, sim::Cell{83, 0, 6, 2}}, 3, Store({"16:304:0"}), 304, 19},
        ActivityCase{"UnsetTempWritesNothing", 43, std::pair{272, sim::Cell{255, 0, 2, 1}}, 1, {}, 272, 255},
        ActivityCase{"OtherPressureSensorWritesNothing", 43, std::pair{304, sim::Cell{21, 0, 6, 2}}, 3, {}, 304, 21},
        ActivityCase{"UnsetO2SavesTheFirstSensor", 46, std::pair{256, sim::Cell{255, 255, 1, 2}}, 0,
                     {"16:256:0", "16:256:1", "16:70:0", "0"}, 256, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(Folka46, OnlyTheMoxSensorsOfferTheWideRanges) {
    open();
    SensorUnitWindow& w = *window;
    EXPECT_TRUE(w.Option70[2]->isEnabled()) << "MOX-1";
    w.Option70[3]->setChecked(true);
    w.cmbSensorO2->setCurrentIndex(0);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so the handler is called directly.
    w.cmbSensorO2_Click();
    EXPECT_FALSE(w.Option70[2]->isEnabled());
    EXPECT_FALSE(w.Option70[3]->isEnabled());
    EXPECT_TRUE(w.Option70[1]->isChecked()) << "100% falls back to 25%";
    // The remembered option must follow the buttons; if it stayed at 3, the next save could write
    // a range that the chosen sensor does not offer.
    EXPECT_EQ(w.O2RangeOption, 1);
    w.cmbSensorO2->setCurrentIndex(3);
    w.cmbSensorO2_Click();
    EXPECT_TRUE(w.Option70[3]->isEnabled()) << "MOX-6";
    EXPECT_TRUE(changesSent().empty()) << "nothing is written until the next save";
}

TEST_P(Folka46, SavingTheO2SensorStoresItsChannelTypeAndRange) {
    open();
    window->cmbSensorO2->setCurrentIndex(3);
    window->Command4->click();
    // All three writes share the single store at the end. Only bytes 0 and 1 of cell 256 are
    // written, so the 1 and 2 in its last two bytes are what the unit held before.
    EXPECT_EQ(changesSent(), (std::vector<std::string>{"16:256:0", "16:256:1", "16:70:0", "0"}));
    EXPECT_EQ(cell(256), (sim::Cell{2, 3, 1, 2})) << "MOX-6 goes with the O2 channel type 2";
    EXPECT_TRUE(ctx.ui().shownKeys().isEmpty());
}

// ---- Factory defaults ----

struct DefaultsCase {
    const char* name;
    uint8_t type;
    bool service;
    // Queued in every row, even where no question is expected. With Yes waiting in the refused and
    // the toxic row, a question asked by mistake would be confirmed and its writes would show up
    // in the changes.
    MsgResult answer;
    std::vector<std::string> changes;
    QStringList shown;
};

class FolkaDefaults : public FolkaCase<DefaultsCase> {};

TEST_P(FolkaDefaults, FactoryDefaults) {
    const DefaultsCase& c = GetParam();
    open();
    ctx.get<CoreState>().ServiceMode = c.service;
    // The service level changed after the window had opened, so the window has to work out again
    // which controls are enabled.
    window->UstalAktywnoscWFormie();
    EXPECT_EQ(window->Command10->isEnabled(), c.service);
    ctx.ui().queueAnswer(c.answer);
    // The handler is called instead of click(), because Qt ignores click() on a disabled button
    // and the refusal row would then never reach the handler's own check.
    window->Command10_Click();
    EXPECT_EQ(changesSent(), c.changes);
    EXPECT_EQ(ctx.ui().shownKeys(), c.shown);
}

// The expected order is the sensor save with its one store, the calibration of channel 0 with its
// store, then bytes 2 and 3 of the four channel descriptors, each byte stored by itself. That
// makes 6 + 4 * 2 * 2 = 22 entries.
const std::vector<std::string> Defaults46 = [] {
    std::vector<std::string> v{"16:256:0", "16:256:1", "16:70:0", "0", "6:0", "0"};
    for (const char* cell : {"256", "272", "288", "304"})
        for (const char* offset : {"2", "3"})
            v.insert(v.end(), {std::string("16:") + cell + ":" + offset, "0"});
    return v;
}();

INSTANTIATE_TEST_SUITE_P(
    Units, FolkaDefaults,
    ::testing::Values(
        DefaultsCase{"ConfirmedOnAMoxUnit", 46, true, MsgResult::Yes, Defaults46, {"TxtFolka_001"}},
        DefaultsCase{"Declined", 46, true, MsgResult::No, {}, {"TxtFolka_001"}},
        DefaultsCase{"RefusedBelowServiceLevel", 46, false, MsgResult::Yes, {}, {"TxtFolka_002"}},
        DefaultsCase{"ToxicUnitWritesNothing", 42, true, MsgResult::Yes, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(Folka46, FactoryDefaultsLeaveTheFactorySettingsInTheUnit) {
    open();
    ctx.ui().queueAnswer(MsgResult::Yes);
    window->Command10_Click();
    EXPECT_EQ(cell(256), (sim::Cell{1, 4, 1, 2})) << "sensor 4 (\"---\") with O2 channel type 1";
    // The defaults write only bytes 2 and 3 of this descriptor and the next, so the type numbers
    // 133 and 19 in byte 0 are the unit's own and must survive.
    EXPECT_EQ(cell(288), (sim::Cell{133, 0, 7, 0}));
    EXPECT_EQ(cell(304), (sim::Cell{19, 0, 6, 2}));
    EXPECT_EQ(window->RefSig[0]->text(), inLocale("1.00")) << "the window shows the unit's reference again";
}

// ---- The variant ----

TEST_P(Folka43, TheVariantHasFiveChannelsAndTheCentralUnitsSerial) {
    open<frmFOLKA_Elch>();
    SensorUnitWindow& w = *window;
    EXPECT_EQ(w.objectName(), QStringLiteral("frmFOLKA_Elch"));
    EXPECT_NE(w.Check1[4], nullptr);
    EXPECT_NE(w.RefSig[9], nullptr);
    // An option the variant lacks is a null pointer in the shared array, so code that walks
    // Option70 for both windows has to allow for it.
    EXPECT_EQ(w.Option70[4], nullptr) << "no 30% option";
    // The bytes 23, 5, 12 and 0 are read as one number, low byte first: 23 + 5 * 256 + 12 * 65536
    // = 787735, filled up with zeros to eight digits.
    EXPECT_EQ(w.lblSerial->text(), QStringLiteral("00787735")) << "cell 3 as an eight-digit number";
    EXPECT_TRUE(CheckLayout(&w).isEmpty());
    window->Command10_Click();
    EXPECT_TRUE(changesSent().empty()) << "the variant's defaults button has no action";
}

TEST_P(Folka43, EscapeStopsTheReadingThenCloses) {
    window = std::make_unique<frmFOLKA_O2>(ctx);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // The first Escape only ends the continuous reading; the window must stay open until a second
    // one comes with the reading stopped.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(ctx.get<ServiceWindowState>().ContinuousReading);
    EXPECT_TRUE(window->isVisible());
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

// The variant marks the measured variables whose range is not set, as the central unit's window does.
TEST_P(Folka43, TheVariantMarksUnsetRanges) {
    struct Case {
        QList<int> unset;
        bool mark;
        bool notes; // the activity boxes of channels 2 to 4 carry the notes
    };
    // The mark and the notes are independent: variables 6 and 30 raise only the mark, 17 only the
    // notes, and 5 neither, although it is in the list as well.
    for (const Case& c : {Case{{}, false, false}, Case{{6}, true, false}, Case{{30}, true, false},
                          Case{{17}, false, true}, Case{{5}, false, false}}) {
        SCOPED_TRACE(c.unset.size() ? c.unset.first() : -1);
        // Both values are set before the window opens, and each pass opens a new window to pick
        // them up.
        VariablesOf(ctx).UnsetRangeVariables = c.unset;
        VariablesOf(ctx).UnsetRangeNotes = QStringLiteral("Tamb: no range");
        open<frmFOLKA_Elch>();
        EXPECT_EQ(window->shpError->isVisibleTo(window.get()), c.mark);
        for (int ch : {2, 3, 4})
            EXPECT_EQ(window->Check1[ch]->toolTip(), c.notes ? QStringLiteral("Tamb: no range") : QString()) << ch;
        window->CloseByProgram();
        window.reset();
    }
}

// ---- Serial number ----

// The sensor unit's window opens the serial dialog after it read the serial number into its labels.
class SensorSerialTest : public SensorUnitTest {
protected:
    uint8_t unitType() const override { return 43; }
    // The order counts: the opener needs the simulated unit to read from, and the dialog takes its
    // starting bytes from the opener. Clearing the frames last leaves only the dialog's own
    // traffic for the tests to check.
    void SetUp() override {
        SensorUnitTest::SetUp();
        caller = std::make_unique<SensorCaller>(ctx, "frmFOLKA_O2");
        caller->readSensorSerial();
        sim.clearFrames();
        dialog = std::make_unique<diaSerialFolka>(ctx, caller.get());
    }
    // The dialog works with a plain pointer to the opener, so it goes first, and both go before
    // the base fixture takes down what they use.
    void TearDown() override {
        dialog.reset();
        caller.reset();
        SensorUnitTest::TearDown();
    }
    void type(const char* first, const char* second, const char* third) {
        dialog->Text1[0]->setText(QString::fromLatin1(first));
        dialog->Text1[1]->setText(QString::fromLatin1(second));
        dialog->Text1[2]->setText(QString::fromLatin1(third));
    }

    std::unique_ptr<SensorCaller> caller;
    std::unique_ptr<diaSerialFolka> dialog;
};

TEST_F(SensorSerialTest, StartsFromTheCallersBytesAndSavesThreeBytesWithoutStoring) {
    EXPECT_EQ(dialog->Text1[0]->text(), QStringLiteral("12"));
    EXPECT_EQ(dialog->Text1[2]->text(), QStringLiteral("23"));
    type("12", "5", "7");
    dialog->Command2->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // The fields run from the high byte to the low one, the cell the other way: 12, 5, 7 is
    // written as 7, 5, 12, 0. The serial text pads its last part to two digits ("07"), the single
    // label does not ("7").
    EXPECT_EQ(cell(3), (sim::Cell{7, 5, 12, 0}));
    EXPECT_EQ(changesSent(), (std::vector<std::string>{"19:3"})) << "no store command";
    EXPECT_EQ(caller->lblSerial->text(), QStringLiteral("12-5-07"));
    EXPECT_EQ(caller->lblAdrCz[0]->text(), QStringLiteral("7"));
    EXPECT_EQ(caller->lblAdrCz[2]->text(), QStringLiteral("12"));
}

struct SerialFieldCase {
    const char* name;
    const char* fields[3];
    std::optional<sim::Cell> written; // nothing: refused, nothing written
    QStringList shown;
    const char* resetField; // the field set to "0", or ""
};

class SensorSerialFields : public RowInEachLocale<SensorSerialTest, SerialFieldCase> {};

// Rounding comes before the range check: 255.4 becomes 255 and fits, while 255.6 becomes 256 and
// is refused. Halves go to the even neighbour, 12.5 to 12 and 13.5 to 14. After a refusal only the
// field named in the row is looked at again.
TEST_P(SensorSerialFields, FieldsAreRoundedOrRefused) {
    const SerialFieldCase& c = row();
    for (int i = 0; i < 3; ++i)
        dialog->Text1[i]->setText(inLocale(c.fields[i]));
    dialog->Command2->click();
    EXPECT_EQ(ctx.ui().shownKeys(), c.shown);
    if (c.written) {
        EXPECT_EQ(cell(3), *c.written);
    } else {
        EXPECT_TRUE(changesSent().empty());
        EXPECT_NE(dialog->result(), QDialog::Accepted);
    }
    for (int i = 0; i < 3; ++i) {
        if (QString::fromLatin1(c.resetField) == QString::number(i)) {
            EXPECT_EQ(dialog->Text1[i]->text(), QStringLiteral("0"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fields, SensorSerialFields,
    ::testing::Combine(::testing::Values(
        SerialFieldCase{"HalvesToEven", {"12.5", "13.5", "255.4"}, sim::Cell{255, 14, 12, 0}, {}, ""},
        SerialFieldCase{"AboveAByte", {"1", "255.6", "300"}, std::nullopt, {"TxtMsg_006"}, "1"},
        SerialFieldCase{"Negative", {"-1", "2", "3"}, std::nullopt, {"TxtMsg_006"}, "0"},
        SerialFieldCase{"NotANumber", {"1", "x", "3"}, std::nullopt, {"TxtMsg_007", "TxtMsg_006"}, ""}), ::testing::ValuesIn(TestLocales)),
    RowAndLocaleName<SerialFieldCase>);

// The serial typed is the one the last read left in the data buffer, so comparing without a working
// link would report the old bytes as saved.
// A write whose put-back the unit does not answer either leaves the cell as written: the user is told
// so before the failure.
struct SerialFailureCase {
    const char* name;
    int silentCommand;
    QStringList shown;
};

class SensorSerialFailure : public SensorSerialTest, public ::testing::WithParamInterface<SerialFailureCase> {};

TEST_P(SensorSerialFailure, ALostExchangeIsNeverASuccess) {
    // A standing fault, not a single lost exchange: with command 19 silent, the attempt to put the
    // old bytes back goes unanswered too, which brings the additional first message. With 17
    // silent the write succeeds and only the check fails.
    sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = -1, .command = GetParam().silentCommand});
    dialog->Command2->click();
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(ctx.ui().shownKeys(), GetParam().shown);
    // A failed save must release the busy flag as well.
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
}

INSTANTIATE_TEST_SUITE_P(Exchanges, SensorSerialFailure,
                         ::testing::Values(SerialFailureCase{"Write", 19, {"TxtLink_HalfWay", "TxtMsg_006"}},
                                           SerialFailureCase{"ReadBack", 17, {"TxtMsg_006"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SensorSerialTest, CancelWritesNothing) {
    type("1", "2", "3");
    dialog->Command1->click();
    // Not even a read may be sent; this can be checked because SetUp cleared the frames of the
    // opener.
    EXPECT_TRUE(sim.frameBytes().empty());
    EXPECT_EQ(caller->lblSerial->text(), QStringLiteral("12-5-23"));
}

// What was typed is what the unit holds after it was switched off and on (the serial number is kept
// without a store command), and the dialog opened again starts from it.
class SensorSerialRoundTrip : public InEachLocale<SensorSerialTest> {
protected:
    // Each row starts from serial 12-5-23 again. The dialog is handed out as a raw pointer, and
    // the close step is what deletes it.
    RoundTripWindow<diaSerialFolka> window() {
        return {
            .setUpUnit = [this] { sim.setCell(0, 0, 3, {23, 5, 12, 0}); },
            .open = [this] {
                // The opener reads the serial number into its labels, as it does when it opens.
                caller->readSensorSerial();
                return new diaSerialFolka(ctx, caller.get());
            },
            .save = SaveClosesQuietly(ctx.ui(), &diaSerialFolka::Command2),
            .close = [](diaSerialFolka* d) { delete d; },
        };
    }
    // Asserts the fields of the dialog and the opener's serial text.
    auto shows(const char* first, const char* second, const char* third, const char* serial) {
        // The check runs later, when the dialog has been opened again, so the texts are captured
        // by value as pointers; pass string literals only, which outlive the call.
        return [=, this](diaSerialFolka& d) {
            EXPECT_EQ(d.Text1[0]->text(), QLatin1String(first));
            EXPECT_EQ(d.Text1[1]->text(), QLatin1String(second));
            EXPECT_EQ(d.Text1[2]->text(), QLatin1String(third));
            EXPECT_EQ(caller->lblSerial->text(), QLatin1String(serial));
        };
    }
};

TEST_P(SensorSerialRoundTrip, TheTypedNumberIsKeptOverAPowerCycle) {
    const auto typed = [](QString first, QString second, QString third) {
        return [=](diaSerialFolka& d) {
            d.Text1[0]->setText(first);
            d.Text1[1]->setText(second);
            d.Text1[2]->setText(third);
        };
    };
    using Row = RoundTripRow<diaSerialFolka>;
    // The cells are listed low byte first, so 200, 0, 9 is expected as 9, 0, 200, 0. The bounds 0
    // and 255 are both valid in a field, and 254.6 still rounds up to 255.
    RunRoundTrips<diaSerialFolka>(
        sim, 0, window(),
        {
            Row{"three whole numbers", typed("200", "0", "9"), {{0, 3, {9, 0, 200, 0}}},
                shows("200", "0", "9", "200-0-09")},
            Row{"fractions rounded half to even",
                typed(inLocale("12.5"), inLocale("13.5"), inLocale("254.6")), {{0, 3, {255, 14, 12, 0}}},
                shows("12", "14", "255", "12-14-255")},
            Row{"the largest and smallest bytes", typed("255", "255", "0"), {{0, 3, {0, 255, 255, 0}}},
                shows("255", "255", "0", "255-255-00")},
        });
}

INSTANTIATE_TEST_SUITE_P(Locales, SensorSerialRoundTrip, ::testing::ValuesIn(TestLocales), LocaleName);

INSTANTIATE_TEST_SUITE_P(Locales, Folka43, ::testing::ValuesIn(TestLocales), LocaleName);
INSTANTIATE_TEST_SUITE_P(Locales, Folka46, ::testing::ValuesIn(TestLocales), LocaleName);
