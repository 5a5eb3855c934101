// The infrared module's data map: the cell encodings and their writers' limits, the decoded
// settings, the code tables, the zero-gas display, the live channels and the heater pages.
#include "IrFixture.h"
#include "core/Conversions.h"
#include "core/GasTables.h"
#include "ir_module/IrModuleMap.h"

#include <map>
#include <type_traits>

using namespace tervo;
using namespace tervo::test;

namespace {

// ---- Encodings ----

TEST(IrEncodings, DecodeEachEncodingFromItsBytes) {
    struct Case {
        const char* name;
        IrCellBytes cell;
        int u16;
        int s16;
        int32_t s24;
        bool inUse;
    };
    // Worked on {160, 86, 137, 0}: u16 is 160 + 256*86 = 22176, s16 is that less 32768 = -10592,
    // and s24 is 22176 + 65536*137 - 8388608 = 612000. The signed forms are stored with an offset,
    // not in two's complement, so zero bytes mean the lowest value. Byte 3 means in use only when
    // it is 0: both 7 and 255 give false.
    const Case cases[] = {
        {"all zero: no signal", {0, 0, 0, 0}, 0, -32768, NoSignal, true},
        {"middle of s24 is 0", {0, 0, 128, 0}, 0, -32768, 0, true},
        {"612000 in use", {160, 86, 137, 0}, 22176, -10592, 612000, true},
        {"point not in use", {244, 1, 128, 255}, 500, -32268, 500, false},
        {"byte 3 neither 0 nor 255", {244, 1, 128, 7}, 500, -32268, 500, false},
        {"largest", {255, 255, 255, 255}, 65535, 32767, MaxSignal, false},
        {"s16 zero", {0, 128, 0, 0}, 32768, 0, -8355840, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeU16(c.cell), c.u16);
        EXPECT_EQ(DecodeS16(c.cell), c.s16);
        EXPECT_EQ(DecodeS24(c.cell), c.s24);
        EXPECT_EQ(DecodePoint(c.cell).value, c.s24);
        EXPECT_EQ(DecodePoint(c.cell).inUse, c.inUse);
    }
    // The optional last argument is a byte offset, so a cell can hold two independent words. In
    // the next check 0xA794 is 42900, and 42900 - 32768 = 10132.
    EXPECT_EQ(DecodeU16({1, 0, 0x34, 0x12}, 2), 0x1234) << "the second word of a cell";
    EXPECT_EQ(DecodeS16({0, 0, 0x94, 0xA7}, 2), 10132);
}

TEST(IrEncodings, AllZeroSignalIsShownAsThreeDashes) {
    // Four zero bytes decode to -8388608, which is kept for "no signal" and so has no number of
    // its own on screen. One count higher is already an ordinary reading, and a true 0 is stored
    // as {0, 0, 128, 0}.
    EXPECT_EQ(SignalText(DecodeS24({0, 0, 0, 0})), "---");
    EXPECT_EQ(SignalText(DecodeS24({1, 0, 0, 0})), "-8 388 607");
    EXPECT_EQ(SignalText(0), "0");
}

TEST(IrEncodings, WritersEncodeInRangeAndRefuseWhatDoesNotFit) {
    struct Case {
        const char* name;
        // One function pointer type lets a single table drive the three writers. The int64_t
        // argument carries values such as 65536 or 8388608 to the range check without cutting them
        // down first.
        IrCellBytes (*encode)(int64_t);
        int64_t value;
        IrCellBytes bytes;
    };
    // These rows sit on the limits and on values whose bytes all matter. For s24 600000, adding
    // 8388608 gives 8988608 = 137*65536 + 39*256 + 192, hence {192, 39, 137, 0}. The writers leave
    // the bytes beyond their value at 0, and for s24 that byte 3 also reads back as "in use".
    const Case fits[] = {
        {"u16 0", EncodeU16, 0, {0, 0, 0, 0}},
        {"u16 4095", EncodeU16, 4095, {255, 15, 0, 0}},
        {"u16 65535", EncodeU16, 65535, {255, 255, 0, 0}},
        {"s16 lowest", EncodeS16, -32768, {0, 0, 0, 0}},
        {"s16 pressure", EncodeS16, 10132, {0x94, 0xA7, 0, 0}},
        {"s16 highest", EncodeS16, 32767, {255, 255, 0, 0}},
        {"s24 lowest (no signal)", EncodeS24, -8388608, {0, 0, 0, 0}},
        {"s24 -1", EncodeS24, -1, {255, 255, 127, 0}},
        {"s24 0", EncodeS24, 0, {0, 0, 128, 0}},
        {"s24 600000", EncodeS24, 600000, {192, 39, 137, 0}},
        {"s24 highest", EncodeS24, 8388607, {255, 255, 255, 0}},
    };
    for (const Case& c : fits) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.encode(c.value), c.bytes);
    }
    // Each row lies one step outside its writer's range, so a limit shifted by one shows here. The
    // bytes stay empty because the call must throw before it has a result.
    const Case refused[] = {
        {"u16 -1", EncodeU16, -1, {}},
        {"u16 65536", EncodeU16, 65536, {}},
        {"s16 -32769", EncodeS16, -32769, {}},
        {"s16 32768", EncodeS16, 32768, {}},
        {"s24 -8388609", EncodeS24, -8388609, {}},
        {"s24 8388608", EncodeS24, 8388608, {}},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(c.encode(c.value), OverflowError);
    }
    // 16777216 is 2^24, one more than three bytes can count. FitsS24 answers the same range
    // question without throwing: -8388608 fits, 8388608 does not.
    EXPECT_THROW(EncodePoint(16777216, true), OverflowError);
    EXPECT_FALSE(FitsS24(8388608));
    EXPECT_TRUE(FitsS24(-8388608));
}

// For 0 to 8,388,607 the writer's bytes are those of the modules' own formula: r mod 256,
// (r \ 256) mod 256, (r \ 65536) mod 256 + 128, 0.
TEST(IrEncodings, S24WriterAgreesWithTheModulesFormulaOnItsRange) {
    // Adding 128 to the third byte is the same as adding 8388608 to r. For 1669675 the parts are
    // 43, 122 and 25, so the bytes are 43, 122, 153, 0. The list stays at zero and above because %
    // on a negative number gives a negative remainder in C++, and the formula would then no longer
    // match.
    for (int64_t r : {0LL, 1LL, 255LL, 256LL, 65535LL, 65536LL, 1669675LL, 3910000LL, 8388607LL}) {
        const IrCellBytes formula{uint8_t(r % 256), uint8_t((r / 256) % 256),
                                  uint8_t((r / 65536) % 256 + 128), 0};
        EXPECT_EQ(EncodeS24(r), formula) << r;
        EXPECT_EQ(DecodeS24(EncodeS24(r)), r);
    }
}

TEST(IrEncodings, PointsCarryTheirInUseByte) {
    // 25000 is 0x61A8, and the offset puts 0x80 in the third byte. Only byte 3 differs between the
    // two calls, so switching a point off keeps its value.
    EXPECT_EQ(EncodePoint(25000, true), (IrCellBytes{0xA8, 0x61, 0x80, 0}));
    EXPECT_EQ(EncodePoint(25000, false), (IrCellBytes{0xA8, 0x61, 0x80, 255}));
    const IrPoint back = DecodePoint(EncodePoint(-5, false));
    EXPECT_EQ(back.value, -5);
    EXPECT_FALSE(back.inUse);
}

TEST(IrEncodings, DayCountsAreDaysSinceTheLastDayOf1899) {
    // The count is the low word: 48 + 256*177 = 45360. Count 2 is 1 January 1900, which puts count
    // 0 on 30 December 1899; moving that base by a day would shift the dates read from the
    // modules.
    EXPECT_EQ(DecodeDayCount({48, 177, 0, 0}), QDate(2024, 3, 9)); // 45360
    EXPECT_EQ(DecodeDayCount({2, 0, 0, 0}), QDate(1900, 1, 1));
    EXPECT_EQ(EncodeDayCount(QDate(2024, 3, 9)), (IrCellBytes{48, 177, 0, 0}));
    // A flag is not simply "nonzero": 85 counts as set while 255 does not.
    EXPECT_TRUE(IsFlagSet(85));
    EXPECT_FALSE(IsFlagSet(255));
}

// ---- Decoded settings ----

TEST(IrSettings, RangeCellReadsSubrangeBytesAboveTwoAsZero) {
    struct Case {
        IrCellBytes cell;
        int step;
        int selected;
        int count;
        int scale;
    };
    // Bytes 0 and 1 are the range step, byte 2 the selected subrange and byte 3 the subrange
    // count. {0x4A, 0x02} is 74 + 512 = 586 and {160, 15} is 160 + 3840 = 4000. With subrange 1 or
    // 2 selected the scale is 10, with none it is 1.
    const Case cases[] = {
        {{20, 0, 1, 2}, 20, 1, 2, 10},
        {{20, 0, 2, 2}, 20, 2, 2, 10},
        {{0x4A, 0x02, 5, 3}, 586, 0, 0, 1}, // 5 and 3 are read as 0
        {{160, 15, 255, 255}, 4000, 0, 0, 1},
    };
    for (const Case& c : cases) {
        const IrRangeSetting r = DecodeRange(c.cell);
        EXPECT_EQ(r.ChannelRange, c.step);
        EXPECT_EQ(r.SelectedRange, c.selected);
        EXPECT_EQ(r.SubrangeCount, c.count);
        EXPECT_EQ(SubrangeScaleOf(r.SelectedRange), c.scale);
    }
}

TEST(IrSettings, DividerZeroIsReadAsOne) {
    // Only the first word counts, so the 9s in the second are ignored. Reading 0 as 1 keeps a cell
    // without a divider from leading to a division by zero.
    EXPECT_EQ(DecodeDivider({0, 0, 9, 9}), 1);
    EXPECT_EQ(DecodeDivider({10, 0, 0, 0}), 10);
    EXPECT_EQ(DecodeDivider({0, 1, 0, 0}), 256);
}

// ---- Code tables ----

TEST(IrCodeTables, RangeNamesByStep) {
    // A step is worth 250 ppm: 20 gives 5000 ppm, and 100 gives 25000 ppm, shown as 2.5%. The
    // lookup goes by exact step, not by calculation: 586 works out at 14.65% and is named 15%,
    // while 600, which would be 15% exactly, is unknown.
    const std::pair<int, const char*> cases[] = {
        {1, "250ppm"},    {2, "500ppm"},    {4, "1000ppm"}, {8, "2000ppm"}, {10, "2500ppm"}, {20, "5000ppm"},
        {40, "10000ppm"}, {80, "20000ppm"}, {100, "2.5%"},  {200, "5%"},    {400, "10%"},    {586, "15%"},
        {800, "20%"},     {1000, "25%"},    {2000, "50%"},  {4000, "100%"}, {600, "???"},    {0, "???"},
    };
    for (const auto& [step, name] : cases) {
        EXPECT_EQ(IrRangeName(step), QLatin1String(name)) << step;
    }
}

TEST(IrCodeTables, GasNamesByCode) {
    const std::pair<int, const char*> cases[] = {
        {4, "CO"},   {5, "CO2"},   {6, "CH4"},       {7, "NO"},    {8, "SO2"},   {32, "N2O"},
        {33, "NO2"}, {34, "CHF3"}, {35, "C3H6O"},    {43, "VOC"},  {44, "H2"},   {45, "HCHO"},
        {46, "SF6"}, {47, "CF4"},  {48, "BF3"},      {49, "BCl3"}, {50, "SiH4"}, {51, "SiH2Cl2"},
        {52, "He"},  {53, "C4F8"}, {54, "BF3 Fig."}, {255, "---"}, {9, "???"},   {0, "???"},
    };
    for (const auto& [code, name] : cases) {
        EXPECT_EQ(IrGasName(code), QLatin1String(name)) << code;
    }
}

// The exponents are single-precision numbers: the fit uses 0.63099998..., not 0.631.
TEST(IrCodeTables, CurveExponentsAreHeldInSinglePrecision) {
    // The type is checked at compile time, since a change to double would alter fitted results
    // without any other sign. The last check widens the float to show that it is not the double
    // 0.631.
    static_assert(std::is_same_v<decltype(CurveExponent(0)), float>);
    const std::pair<int, float> cases[] = {{4, 0.78f}, {5, 0.631f}, {6, 0.78f},  {7, 1.393f},
                                           {8, 2.1f},  {32, 0.78f}, {255, 0.78f}};
    for (const auto& [code, b] : cases) {
        EXPECT_EQ(CurveExponent(code), b) << code;
    }
    EXPECT_NE(double(CurveExponent(5)), 0.631);
}

// ---- Version and zero gas ----

TEST(IrVersions, ModuleMajorVersionCountsOneMoreForQuarelModules) {
    // The second argument is the module type: 21 and 22 add one to the major version, so (3, 21)
    // gives 4, and 17 leaves it alone.
    EXPECT_EQ(ModuleMajorVersionOf(3, 17), 3);
    EXPECT_EQ(ModuleMajorVersionOf(3, 21), 4);
    EXPECT_EQ(ModuleMajorVersionOf(1, 22), 2);
    EXPECT_TRUE(IsClassicIrModule(16) && IsClassicIrModule(20) && !IsClassicIrModule(21));
    EXPECT_TRUE(IsQuarelIrModule(21) && IsQuarelIrModule(22) && !IsQuarelIrModule(23));
}

// Firmware below 20.1 keeps the zero gas scaled by the decimal-point code; 21.0 is newer firmware.
TEST(IrZeroGas, ClassicTextFollowsTheFirmwareVersionAndTheUnit) {
    // The expected texts use a decimal point, so the locale is fixed for the length of the test.
    EnglishLocale english;
    struct Case {
        const char* version;
        int unit;
        int decimals;
        int zeroGas;
        const char* text;
    };
    // Up to 20.0 the decimals code places the point whatever the unit: 125 with code 2 is 1.25.
    // From 20.1 the code is ignored and the unit decides: unit 0 shows 125, unit 1 divides by
    // 10000 to give 0.0125, and unit 2 has no text but "---".
    const Case cases[] = {
        {"2.3", 0, 1, 125, "12.5"}, {"19.9", 1, 2, 125, "1.25"},   {"20.0", 0, 1, 125, "12.5"},
        {"20.1", 0, 1, 125, "125"}, {"20.1", 1, 1, 125, "0.0125"}, {"20.1", 2, 1, 125, "---"},
        {"21.0", 0, 2, 125, "125"}, {"21.0", 1, 0, 25000, "2.5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClassicZeroGasText(c.zeroGas, c.unit, c.decimals, QLatin1String(c.version)),
                  QLatin1String(c.text))
            << c.version << " unit " << c.unit;
    }
}

TEST(IrZeroGas, QuarelTextFollowsTheModuleMajorVersion) {
    EnglishLocale english;
    // At major version 2 the value is shown as it is in ppm, even though one decimal and "%" were
    // passed in. At version 1 the same input gives 12.5 with the caller's unit.
    EXPECT_EQ(QuarelZeroGasText(125, 1, 2, "%"), std::pair(QString("125"), QString("ppm")));
    EXPECT_EQ(QuarelZeroGasText(125, 1, 1, "%"), std::pair(QString("12.5"), QString("%")));
    EXPECT_EQ(QuarelZeroGasText(125, 0, 0, "ppm"), std::pair(QString("125"), QString("ppm")));
}

TEST(IrTexts, UnitsPressureAndDigitGroups) {
    EnglishLocale english;
    EXPECT_EQ(ChannelUnitText(0), "ppm");
    EXPECT_EQ(ChannelUnitText(1), "%");
    EXPECT_EQ(ChannelUnitText(5), "???");
    // Pressure is held in tenths, so 10132 reads 1013.2. When the second argument is true the word
    // replaces the number altogether.
    EXPECT_EQ(PressureText(10132, false), "1013.2");
    EXPECT_EQ(PressureText(10132, true), "Lock");
    const std::pair<int64_t, const char*> groups[] = {
        {0, "0"},          {999, "999"}, {1000, "1 000"}, {1669675, "1 669 675"}, {12345678, "12 345 678"},
        {-1234, "-1 234"},
    };
    for (const auto& [value, text] : groups) {
        EXPECT_EQ(FormatDigitGroups(value), QLatin1String(text));
    }
    EXPECT_EQ(PlainNumber(25000 / 10000.0), "2.5");
    EXPECT_EQ(PlainNumber(1234567), "1234567");
}

// ---- Live channels and heater pages ----

TEST(IrLive, ChannelTableNamesTheRowsOfEachGeneration) {
    QStringList classic;
    QStringList quarel;
    // Number and name are joined so that a shifted channel number fails as clearly as a wrong
    // name. Ch1 and Ch2 must appear in both lists, which is why a row has two flags and not one
    // generation. The order of the table is checked too.
    for (const IrLiveChannel& c : IrLiveChannels()) {
        const QString row = QString::number(c.channel) + u' ' + QLatin1String(c.name);
        if (c.classic)
            classic << row;
        if (c.quarel)
            quarel << row;
    }
    EXPECT_EQ(classic, QStringList({"0 Ch1", "1 Ch2", "9 Temp"}));
    EXPECT_EQ(quarel, QStringList({"0 Ch1", "1 Ch2", "2 NTC1", "3 NTC2", "4 Sin1", "5 Sin2"}));
}

TEST(IrLive, AnswersDecodeAtTheModuleSlotPositions) {
    // Byte 0 is not part of the measurement; the signal starts at byte 1 and uses the s24 form.
    const Answer signal{1, 160, 86, 137, 0, 0, 0, 0};
    EXPECT_EQ(SignalOfAnswer(signal), 612000);
    EXPECT_EQ(SignalText(SignalOfAnswer({1, 0, 0, 0, 0, 0, 0, 0})), "---");
    // Two numbers share this answer. Bytes 1 and 2 give 0x892E = 35118, less 32768 = 2350; bytes 3
    // to 5 give 8488608, less 8388608 = 100000.
    const Answer value{2, 0x2E, 0x89, 160, 134, 129, 0, 0};
    EXPECT_EQ(ValueOfAnswer(value), 2350);
    EXPECT_EQ(NormalisedSignalOfAnswer(value), 100000);
}

TEST(IrLive, HeaterPagesGiveTheRecordingColumns) {
    EnglishLocale english;
    EXPECT_EQ(IrHeaterPages(), (std::vector<int>{0, 6, 10, 29, 35}));
    // One canned answer per page. Some columns are signed with an offset and two decimals: on page
    // 0, 148 + 256*145 = 37268, less 32768 = 4500, shown as 45.00. On page 29, 106 + 256*127 =
    // 32618 gives -150, which proves that corrections can be negative.
    const std::map<int, Answer> answers = {
        {0, {17, 148, 145, 120, 0, 44, 1, 50}}, {6, {17, 50, 0, 10, 0, 0, 0, 0}},
        {10, {17, 5, 42, 146, 0, 0, 0, 0}},     {29, {17, 106, 127, 200, 128, 0, 2, 0}},
        {35, {17, 0, 130, 0, 0, 0, 0, 0}},
    };
    QStringList shown;
    for (const IrHeaterValue& v : IrHeaterValues()) {
        // at() throws for a page that has no answer above, so a new column on another page fails
        // here until its page is added. The order of the columns is part of the check.
        shown << QLatin1String(v.column) + u'=' + HeaterValueText(v, answers.at(v.page));
    }
    EXPECT_EQ(shown, QStringList({"TargetTintX=45.00", "SelfHeating=1.20", "KPA=300", "KPB=50", "KD=10",
                                  "PowAVRTime=5", "TargetTint=46.50", "PCorrection=-150", "DCorrection=200",
                                  "HeaterPWM=512", "BasePower=512"}));
}

} // namespace
