// Identification of units: the version decoders, the program-version check, serial numbers and the
// clock check, against the simulated analyser where a unit is read.
#include "ConnectFixture.h"
#include "link/Clock.h"
#include "link/Connect.h"
#include "link/Scan.h"

#include <QLabel>

using namespace tervo;
using namespace tervo::test;

namespace {

// ---- Version decoders ----

struct DecodeCase {
    const char* name;
    bool extended; // command 25, else command 9
    // The answer as it would lie in AnswerBuffer after an exchange, starting with the command
    // byte.
    std::array<uint8_t, 8> answer;
    QString text;
    // A version of two parts leaves the third number at 0.
    std::array<uint16_t, 3> numbers;
};

class VersionDecoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(VersionDecoding, GivesTheVersionTheUnitMeans) {
    const DecodeCase& c = GetParam();
    AppContext ctx;
    LinkState& ls = ctx.get<LinkState>();
    // The decoders read the answer from the link state, so the test puts it there and needs no
    // unit and no exchange.
    ls.AnswerBuffer = c.answer;
    if (c.extended)
        EXPECT_EQ(DecodeExtendedIdentification(ctx, 4), c.answer[2]);
    else
        DecodeIdentification(ctx, 4);
    // The results go to row 4, the index passed in. A decoder that wrote to row 0 regardless would
    // fail here.
    EXPECT_EQ(ls.UnitVersionText[4][0], c.text);
    EXPECT_EQ(ls.UnitVersionNumbers[4][0], c.numbers);
}

// Nibbles means that one byte holds two parts: 0x21 after 16 gives 16.2.1, and the 7 behind it is
// ignored. With major 13 the same type 224 uses a byte for each part, so 2 and 1 give 13.2.1. Type
// 241 with the bytes 3 and 2 has a major number of 2 * 256 + 3 = 515, followed by 7, while a first
// byte of 8 is a major number by itself.
INSTANTIATE_TEST_SUITE_P(
    Identify, VersionDecoding,
    ::testing::Values(
        DecodeCase{"ExtendedNibbles", true, {25, 0x30, 226, 16, 0x1A, 0, 0, 0}, "16.1.10", {16, 1, 10}},
        DecodeCase{"CentralNewFirmwareNibbles", false, {9, 224, 16, 0x21, 7, 0, 0, 0}, "16.2.1", {16, 2, 1}},
        DecodeCase{"CentralOldFirmwareBytes", false, {9, 224, 13, 2, 1, 0, 0, 0}, "13.2.1", {13, 2, 1}},
        DecodeCase{"StandaloneAlwaysNibbles", false, {9, 41, 2, 0x13, 9, 0, 0, 0}, "2.1.3", {2, 1, 3}},
        DecodeCase{"TcdUnitOldFirmwareBytes", false, {9, 44, 13, 0x13, 9, 0, 0, 0}, "13.19.9", {13, 19, 9}},
        DecodeCase{"OtherTypeBytes", false, {9, 25, 20, 0x13, 9, 0, 0, 0}, "20.19.9", {20, 19, 9}},
        DecodeCase{"HighTypeSixteenBitMajor", false, {9, 241, 3, 2, 7, 0, 0, 0}, "515.7", {515, 7, 0}},
        DecodeCase{"HighTypeNewFirmwareBytes", false, {9, 241, 8, 2, 7, 0, 0, 0}, "8.2.7", {8, 2, 7}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Reads of the unit at the current address ----

class UnitReads : public ConnectTest {
protected:
    // Puts the link in the state a successful connect to the central unit would leave, without
    // running one. Each test can then call a single read and count its frames.
    void SetUp() override {
        ConnectTest::SetUp();
        units.centralUnit(0);
        ls().LinkFailed = false;
        ls().CurrentAddress = 0;
        ls().CurrentSlot = 0;
    }
};

// The program (13.1.5) against the lowest version a unit with firmware 14 or later accepts.
struct ProgramVersionCase {
    const char* name;
    uint16_t firmwareMajor;
    // The first three bytes are the major, minor and revision numbers of the lowest program
    // version accepted.
    sim::Cell cell31;
    // The cell gives no answer, whatever cell31 holds.
    bool silent;
    bool warned;
};

// WithParamInterface adds the parameter to an existing fixture. TestWithParam would bring in
// ::testing::Test as a second base class.
class ProgramVersionCheck : public UnitReads, public ::testing::WithParamInterface<ProgramVersionCase> {};

TEST_P(ProgramVersionCheck, WarnsOnlyWhenTheUnitNeedsANewerProgram) {
    const ProgramVersionCase& c = GetParam();
    ctx.dict().insert("TxtMsg_150", "This unit needs program version");
    core().EditionTitle = "tervo";
    sim.setCell(0, 0, 31, c.cell31);
    if (c.silent)
        units.silentCell(0, 31);
    // Stands for an earlier identification: the check takes the firmware version from this table
    // to decide whether to ask.
    ls().UnitVersionNumbers[0][0][0] = c.firmwareMajor;

    CheckProgramVersion(ctx, 0);

    // Compares two booleans, so it fails both when old firmware is asked for the cell and when
    // firmware from 14 on is not.
    EXPECT_EQ(framesStartingWith({17, 0, 31}).empty(), c.firmwareMajor < 14);
    const ShownMessage* warning = shown("TxtMsg_150");
    ASSERT_EQ(warning != nullptr, c.warned);
    if (c.warned) {
        EXPECT_TRUE(
            warning->text.startsWith(QStringLiteral("This unit needs program version %1.%2.%3!\r\n\r\n")
                                         .arg(c.cell31[0])
                                         .arg(c.cell31[1])
                                         .arg(c.cell31[2])));
        EXPECT_EQ(warning->title, "tervo");
    }
}

// The parts are compared in order, major first, and an equal version raises no warning. In
// OldFirmwareNotAsked the cell holds 99.0.0, which would warn if it were read, so silence there
// proves that firmware 13 is left out.
INSTANTIATE_TEST_SUITE_P(
    Identify, ProgramVersionCheck,
    ::testing::Values(ProgramVersionCase{"SameVersion", 16, {13, 1, 5, 0}, false, false},
                      ProgramVersionCase{"NewerRevision", 16, {13, 1, 6, 0}, false, true},
                      ProgramVersionCase{"NewerMinor", 14, {13, 2, 0, 0}, false, true},
                      // 13.0.20 is older than 13.1.5, though 100 * 13 + 20 is more than 1315.
                      ProgramVersionCase{"OlderWithTwoDigitPart", 16, {13, 0, 20, 0}, false, false},
                      ProgramVersionCase{"OldFirmwareNotAsked", 13, {99, 0, 0, 0}, false, false},
                      ProgramVersionCase{"UnreadCellAsksNothing", 16, {0, 0, 0, 0}, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The version the firmware asks for is a cell of the central unit: a connect while the link still
// points at a module (the slot of the last module window) asks the central unit, not the module.
TEST_F(UnitReads, ProgramVersionIsAskedOfTheCentralUnitWhateverSlotIsSelected) {
    sim.setCell(0, 0, 31, {13, 1, 5, 0});
    sim.configure([](sim::SimModel& m) {
        m.addUnit(0, 2).type = 21;
        // As a version, 255.255.255 is newer than any program, so reading this cell by mistake
        // would raise the warning.
        m.setCell(0, 2, 31, {255, 255, 255, 255});
    });
    ls().UnitVersionNumbers[0][0][0] = 16;
    ls().CurrentSlot = 2;
    // Changing the slot alone does not show that the frame address follows, so it is updated here
    // to make the link really point at the module.
    UpdateFrameAddress(ctx);

    CheckProgramVersion(ctx, 0);

    EXPECT_EQ(shown("TxtMsg_150"), nullptr) << "the module's cell read as the version asked for";
    EXPECT_EQ(framesStartingWith({17, 0, 31}).size(), 1u);
    EXPECT_TRUE(framesStartingWith({17, 2, 31}).empty());
}

TEST_F(UnitReads, SerialNumberHasEightDigitsAndIsReadAgainWhenLonger) {
    // The number is stored with its lowest byte first: D2 04 00 00 is 0x000004D2 = 1234, filled up
    // with zeros to eight digits.
    sim.setCell(0, 0, 3, {0xD2, 0x04, 0, 0}); // 1234
    const SerialNumberRead short8 = ReadSerialNumber(ctx);
    EXPECT_EQ(short8.text, "00001234");
    EXPECT_TRUE(short8.ok);
    EXPECT_EQ(framesStartingWith({17, 0, 3}).size(), 1u);

    sim.clearFrames();
    // The bytes form 0x075BCD15. A text of more than eight digits makes the function read again,
    // here ten times after the first read, and as the unit keeps to its answer the nine digits are
    // accepted in the end.
    sim.setCell(0, 0, 3, {0x15, 0xCD, 0x5B, 0x07}); // 123456789: nine digits, read 11 times
    EXPECT_EQ(ReadSerialNumber(ctx).text, "123456789");
    EXPECT_EQ(framesStartingWith({17, 0, 3}).size(), 11u);

    // A read that goes unanswered is no serial number: before, its fill bytes stood as "4294967295".
    sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = 2, .command = 17});
    const SerialNumberRead lost = ReadSerialNumber(ctx);
    // The fault would last into the reads that follow, so it is removed before they start.
    sim.clearFaults();
    EXPECT_EQ(lost.text, "---");
    EXPECT_FALSE(lost.ok);

    // A mark another exchange left on the link does not stand for this read: the unit is asked.
    ls().LinkFailed = true;
    sim.clearFrames();
    const SerialNumberRead afterMark = ReadSerialNumber(ctx);
    EXPECT_TRUE(afterMark.ok);
    EXPECT_EQ(afterMark.text, "123456789");
    // With a Modbus device present the text is empty, which differs from the "---" of a read that
    // failed.
    ls().ModbusDevicePresent = true;
    EXPECT_EQ(ReadSerialNumber(ctx).text, "");
}

// The label and its four bytes come back to the window, which shows them in its own labels; a read
// that gets no answer gives the bytes it left (255 each, as the label's text shows), so the labels
// never keep another unit's bytes. Without a link nothing is read and the labels stay.
TEST_F(UnitReads, SensorSerialLabelGivesItsBytesToTheWindow) {
    sim.setCell(0, 0, 3, {5, 3, 12, 0});
    QWidget window;
    std::array<QLabel*, 4> labels{};
    // The "x" tells a label that was left alone from one that was written. The window is the
    // labels' parent and deletes them.
    for (QLabel*& l : labels)
        l = new QLabel(QStringLiteral("x"), &window);

    const SensorSerialLabel label = ReadSensorSerialLabel(ctx);
    // The bytes appear in reverse order, third, second, first, and the first is padded to two
    // digits: 5, 3, 12 becomes 12-3-05. The fourth byte is missing from the text but is still
    // shown in its label.
    EXPECT_EQ(label.text, "12-3-05");
    ShowSerialLabelBytes(labels, label);
    EXPECT_EQ(labels[0]->text(), "5");
    EXPECT_EQ(labels[2]->text(), "12");
    EXPECT_EQ(labels[3]->text(), "0");

    for (QLabel* l : labels)
        l->setText(QStringLiteral("x"));
    sim.stopAnswering();
    const SensorSerialLabel unread = ReadSensorSerialLabel(ctx);
    EXPECT_EQ(unread.text, "255-255-255");
    ShowSerialLabelBytes(labels, unread);
    for (QLabel* l : labels)
        EXPECT_EQ(l->text(), "255");

    for (QLabel* l : labels)
        l->setText(QStringLiteral("x"));
    // The unanswered read has itself marked the link as failed, and the last part relies on that
    // mark. If it were missing, the next call would try to read again and prove nothing about a
    // lost link.
    ASSERT_TRUE(ls().LinkFailed);
    const SensorSerialLabel noLink = ReadSensorSerialLabel(ctx);
    EXPECT_EQ(noLink.text, "---");
    EXPECT_FALSE(noLink.bytes.has_value());
    ShowSerialLabelBytes(labels, noLink);
    EXPECT_EQ(labels[0]->text(), "x");
}

TEST_F(UnitReads, StatusBytesOfTheIdentification) {
    // The last four values are the ones expected back as the status bytes, in the same order.
    units.module(0, 2, 32, 1, 4, 9);
    ls().CurrentAddress = 2;
    ReadIdentification(ctx, true);
    EXPECT_EQ(ls().StatusReplyByte1, 32);
    EXPECT_EQ(ls().StatusReplyByte2, 1);
    EXPECT_EQ(ls().StatusReplyByte3, 4);
    EXPECT_EQ(ls().StatusReplyByte4, 9);
    EXPECT_EQ(framesStartingWith({9, 2, 1}).size(), 1u);
}

// ---- Clock check ----

const QDateTime PcTime(QDate(2024, 3, 9), QTime(10, 1, 1));

struct IdentifyClockCase {
    const char* name;
    // The time the simulated unit reports, compared with the fixed PC time of 10:01:01 on 9 March
    // 2024.
    QDateTime unit;
    MsgResult answer;
    QString shownKey; // empty: no box
    MsgIcon icon;
    // Left empty, it skips the check of the title and of the text.
    QString titleShown; // the question's title
    bool set;
};

class ClockCheck : public UnitReads, public ::testing::WithParamInterface<IdentifyClockCase> {};

TEST_P(ClockCheck, ComparesWithThePcAndSetsOnlyWhenAsked) {
    const IdentifyClockCase& c = GetParam();
    // The clock function is replaced by one that gives a fixed time, so a difference of exactly
    // one minute can be tested without the test's own running time changing it.
    ctx.get<PcClock>().now = [] { return PcTime; };
    units.clockFixed(0, c.unit);
    // The answer must be queued before the call, because the box is answered while CheckUnitClock
    // is still running. Where no box appears, it stays unused.
    ctx.ui().queueAnswer(c.answer);

    CheckUnitClock(ctx, QStringLiteral("Unit 1\n"));

    const auto& shownBoxes = ctx.ui().shown();
    if (c.shownKey.isEmpty()) {
        EXPECT_TRUE(shownBoxes.isEmpty());
    } else {
        ASSERT_EQ(shownBoxes.size(), 1);
        EXPECT_EQ(shownBoxes[0].textKey, c.shownKey);
        EXPECT_EQ(shownBoxes[0].icon, c.icon);
        EXPECT_EQ(shownBoxes[0].buttons, MsgButtons::OkCancel);
        if (!c.titleShown.isEmpty()) {
            EXPECT_EQ(shownBoxes[0].title, c.titleShown);
            EXPECT_EQ(shownBoxes[0].text, "Unit 1\n<TxtMsg_011>");
        }
    }
    const auto setFrames = framesStartingWith({22, 0});
    if (c.set) {
        ASSERT_EQ(setFrames.size(), 1u);
        // The values are packed decimal, so 0x24 is the year 24 and 0x10 the hour 10, followed by
        // day 09 and month 03. Seconds and minutes are both 1 here, so these bytes cannot show
        // which comes first.
        EXPECT_EQ(setFrames[0], Bytes({22, 0, 0x01, 0x01, 0x10, 0x09, 0x03, 0x24}));
    } else {
        EXPECT_TRUE(setFrames.empty());
    }
}

// The limit lies between 60 seconds, which passes, and 61 seconds, which raises the question.
// Another date is asked about even when the time of day is equal. For the unit clock at 1 January
// 2001 the box is only a notice: the clock is not set although the answer is Ok.
INSTANTIATE_TEST_SUITE_P(Clock, ClockCheck,
                         ::testing::Values(IdentifyClockCase{"OneMinuteOffIsRight",
                                                             QDateTime(QDate(2024, 3, 9), QTime(10, 0, 1)),
                                                             MsgResult::Ok,
                                                             {},
                                                             {},
                                                             {},
                                                             false},
                                           IdentifyClockCase{"JustOverAMinuteIsAsked",
                                                             QDateTime(QDate(2024, 3, 9), QTime(10, 0, 0)),
                                                             MsgResult::Ok, "TxtMsg_011", MsgIcon::Question,
                                                             "<TxtMsg_012>: 10:00:00 09/03/2024", true},
                                           IdentifyClockCase{"CancelSetsNothing",
                                                             QDateTime(QDate(2024, 3, 9), QTime(10, 0, 0)),
                                                             MsgResult::Cancel,
                                                             "TxtMsg_011",
                                                             MsgIcon::Question,
                                                             {},
                                                             false},
                                           IdentifyClockCase{"OtherDateIsAsked",
                                                             QDateTime(QDate(2024, 3, 8), QTime(10, 1, 1)),
                                                             MsgResult::Ok, "TxtMsg_011", MsgIcon::Question,
                                                             "<TxtMsg_012>: 10:01:01 08/03/2024", true},
                                           IdentifyClockCase{"ResetClockOnlyNoted",
                                                             QDateTime(QDate(2001, 1, 1), QTime(0, 0, 5)),
                                                             MsgResult::Ok,
                                                             "TxtMsg_011",
                                                             MsgIcon::Information,
                                                             {},
                                                             false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The clock is the central unit's: a connect while the link still points at a module (the slot of the
// last module window) reads the central unit's clock, not what the module answers in its place.
TEST_F(UnitReads, TheClockIsReadFromTheCentralUnitWhateverSlotIsSelected) {
    ctx.get<PcClock>().now = [] { return PcTime; };
    units.clockFixed(0, PcTime);
    // The module answers at address 1, so a read sent there by mistake would get a reply instead
    // of a time-out and would be noticed only by its frame.
    sim.configure([](sim::SimModel& m) { m.addUnit(0, 1).type = 17; });
    ls().CurrentSlot = 1;

    CheckUnitClock(ctx, QStringLiteral("Unit 1\n"));

    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(ctx.ui().shown().isEmpty()) << ctx.ui().shown().front().title.toStdString();
    EXPECT_EQ(framesStartingWith({17, 0}).size(), 2u) << "time and date of the central unit";
    EXPECT_TRUE(framesStartingWith({17, 1}).empty());
}

TEST_F(UnitReads, UnreadableClockIsLeftAlone) {
    units.silentCell(0, 4, 3);
    // The clock is years off, so a question would surely appear if the check went on after the
    // unanswered read.
    units.clockFixed(0, QDateTime(QDate(2020, 1, 1), QTime(1, 2, 3)));
    CheckUnitClock(ctx, "Unit\n");
    EXPECT_TRUE(ctx.ui().shown().isEmpty());
    EXPECT_TRUE(framesStartingWith({22}).empty());
}

TEST_F(ConnectTest, DisplayModuleClockIsSetWithoutAsking) {
    ctx.get<PcClock>().now = [] { return PcTime; };
    units.displayModule(false);

    SyncDisplayClock(ctx);

    // Both frames begin with 13 and their order is checked as well. The second carries 22 and then
    // the same packed time bytes that are used for setting the central unit's clock.
    EXPECT_EQ(framesStartingWith({13}),
              (std::vector<QByteArray>{Bytes({13, 17, 0, 0, 2, 1, 0, 0}),
                                       Bytes({13, 22, 0x01, 0x01, 0x10, 0x09, 0x03, 0x24})}));
    EXPECT_TRUE(ctx.ui().shown().isEmpty());
    // Reading the time back from the simulated module shows that the bytes were understood as the
    // PC time, and not merely sent.
    EXPECT_EQ(units.with([](sim::SimModel&, sim::SimUnitParts& p) { return p.displayClock; }), PcTime);
}

// ---- Display/communication module ----

struct DisplayCase {
    const char* name;
    bool module;
    bool tunnel;
};

class DisplayModuleProbe : public ConnectTest, public ::testing::WithParamInterface<DisplayCase> {};

TEST_P(DisplayModuleProbe, FindsTheModuleAndWhetherModulesAreReachedThroughIt) {
    const DisplayCase& c = GetParam();
    if (c.module)
        units.displayModule(c.tunnel);

    ProbeDisplayModule(ctx);

    EXPECT_EQ(ls().DisplayModulePresent, c.module);
    EXPECT_EQ(ls().TunnelMode, c.tunnel);
    // Checks both directions: without a module the question must not go out, and with one it must,
    // even if the answer is that there is no tunnel.
    EXPECT_EQ(framesStartingWith({14, 9}).empty(), !c.module) << "the tunnel is asked for only with a module";
}

// A tunnel without a module is not among the cases, because the simulation sets the tunnel only as
// a property of the module.
INSTANTIATE_TEST_SUITE_P(Identify, DisplayModuleProbe,
                         ::testing::Values(DisplayCase{"None", false, false},
                                           DisplayCase{"WithoutTunnel", true, false},
                                           DisplayCase{"WithTunnel", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
