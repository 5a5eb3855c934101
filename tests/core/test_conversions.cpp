/*
 * Checks the number, byte, BCD, bit, time and version conversions, the reading and writing of
 * numbers in text boxes, and small helpers for sorting and file search. Many of these functions
 * take the caller's variable by reference and leave a rounded, clamped or reduced value in it, so
 * the tests check the variable as well as the result and set it again before the next call. Box
 * numbers follow Qt's default locale, which is global to the process; the locale fixture sets it
 * and puts it back. Formatting of raw values also asks two replaceable queries in the context
 * whether the unit is a central unit and which firmware it has.
 */
#include "core/AppContext.h"
#include "core/Conversions.h"
#include "core/IniFiles.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace tervo;

namespace {

// Runs a test in a chosen default locale and puts the previous one back afterwards.
class ConversionsLocaleTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // GoogleTest runs this even after a failed ASSERT, so a test that switched the locale cannot
    // pass it on.
    void TearDown() override { QLocale::setDefault(saved_); }
    static void useGerman() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }

private:
    // A default-constructed QLocale copies the default locale of that moment. The fixture is built
    // before SetUp runs, so this holds the locale from before the test.
    QLocale saved_;
};

// A context whose unit at the current address is a central unit with the given firmware, or no
// central unit at all (empty firmware).
class ConversionsValueFormatTest : public ConversionsLocaleTest {
protected:
    // Replaces both queries of the context. The lambdas hold copies of the arguments, since they
    // are called long after this function has returned. A test may call it again to change the
    // unit.
    void setUnit(bool central, const QString& firmware) {
        auto& q = ctx.get<CentralUnitQueries>();
        q.IsCentralUnit = [central](AppContext&) { return central; };
        q.GetCpuFirmwareVersion = [firmware](AppContext&) { return firmware; };
    }
    AppContext ctx;
};

} // namespace

// Only exact halves go to the even side: 2.5 gives 2 and 3.5 gives 4, while 2.5001 goes up to 3 as
// usual. 1e9 + 0.5 falls back to 1e9 because that is even. The expected -0 compares equal to 0, so
// the sign of a zero is not checked.
TEST(ConversionsRoundingTest, HalvesGoToTheEvenNeighbour) {
    const struct {
        double in, out;
    } cases[] = {{2.5, 2},    {3.5, 4},    {0.5, 0},   {1.5, 2}, {-2.5, -2},      {-3.5, -4},
                 {2.4999, 2}, {2.5001, 3}, {-0.4, -0}, {7.0, 7}, {1e9 + 0.5, 1e9}};
    for (const auto& c : cases) {
        EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
    }
}

TEST(ConversionsByteTest, ByteFunctionsRoundTheCallersVariableHalfToEven) {
    double x = 2.5;
    EXPECT_EQ(GetByte0(x), 2);
    // The rounded value is written back into the variable, so a later call on it works with the
    // whole number.
    EXPECT_EQ(x, 2.0);
    x = 3.5;
    EXPECT_EQ(GetByte0(x), 4);
    EXPECT_EQ(x, 4.0);
    // 511.5 rounds to the even 512, which is 0x200: the low byte is 0 and the next one 2.
    x = 256 + 255.5; // rounds up into the next byte
    EXPECT_EQ(GetByte0(x), 0);
    EXPECT_EQ(GetByte1(x), 2);
    // A value (not a variable) works the same way.
    EXPECT_EQ(GetByte0(258.5), 2);
}

TEST(ConversionsByteTest, BytesComeLowFirst) {
    // This is 0x010203, so each byte has a value of its own and a wrong order shows.
    const double v = 1 * 65536 + 2 * 256 + 3;
    EXPECT_EQ(GetByte0(v), 3);
    EXPECT_EQ(GetByte1(v), 2);
    EXPECT_EQ(GetByte2(v), 1);
    EXPECT_EQ(GetByte3(v), 0);
    // The largest signed 32-bit number, 0x7FFFFFFF, is also the largest value the byte functions
    // accept.
    const double top = 2147483647.0;
    EXPECT_EQ(GetByte0(top), 0xFF);
    EXPECT_EQ(GetByte3(top), 0x7F);
}

TEST(ConversionsByteTest, ValuesOutsideTheRangeAreOverflowErrors) {
    // The range is checked after rounding: -0.51 becomes -1, and 2147483647.5 becomes the even
    // 2147483648, one above the limit. NaN is refused as well.
    for (const double bad : {-1.0, -0.51, 2147483648.0, 2147483647.5, 1e12, std::nan("")}) {
        double x = bad;
        EXPECT_THROW(GetByte0(x), OverflowError) << bad;
        EXPECT_THROW(GetByte3(bad), OverflowError) << bad;
    }
    double small = -0.5; // rounds to 0, which fits
    EXPECT_EQ(GetByte0(small), 0);
}

// A BCD byte holds one decimal digit in each half: 45 becomes 0x45, which is 69 as a plain number.
// NumberToBcdByte returns a QVariant because an input that is no number gives the text "-" instead
// of an error.
TEST(ConversionsBcdTest, BcdBytesAndHexTexts) {
    EXPECT_EQ(FormatBcdByte(0x07), "07");
    EXPECT_EQ(FormatBcdByte(0x45), "45");
    EXPECT_EQ(FormatBcdByte(0x59), "59");
    EXPECT_EQ(FormatBcdTime(0x12, 0x34, 0x56), "12:34:56");

    EXPECT_EQ(NumberToBcdByte(45), QVariant(0x45));
    EXPECT_EQ(NumberToBcdByte(99), QVariant(0x99));
    EXPECT_EQ(NumberToBcdByte(0), QVariant(0));
    EXPECT_EQ(NumberToBcdByte(44.5), QVariant(0x44)); // rounded half to even first
    EXPECT_EQ(NumberToBcdByte(QStringLiteral("45")), QVariant(0x45));
    EXPECT_EQ(NumberToBcdByte(QStringLiteral("x")), QVariant(QStringLiteral("-")));
    EXPECT_EQ(NumberToBcdByte(QVariant()), QVariant(QStringLiteral("-")));

    EXPECT_EQ(FormatHexByte(5), "05");
    EXPECT_EQ(FormatHexByte(10), "0A");
    EXPECT_EQ(FormatHexByte(16), "10");
    EXPECT_EQ(FormatHexByte(255), "FF");
    EXPECT_EQ(ByteToBinaryText(5), "00000101");
    EXPECT_EQ(ByteToBinaryText(0x80), "10000000");
}

// Reading accepts all four digits up to 9999, but writing ends at 7999: 8000 would be 0x8000, or
// 32768, one more than a signed 16-bit number can hold.
TEST(ConversionsBcdTest, BcdWords) {
    EXPECT_EQ(BcdWordToNumber(0x1234), 1234);
    EXPECT_EQ(BcdWordToNumber(0x9999), 9999);
    EXPECT_EQ(NumberToBcdWord(1234), 0x1234);
    EXPECT_EQ(NumberToBcdWord(7999), 0x7999);
    EXPECT_THROW(NumberToBcdWord(8000), OverflowError);
    EXPECT_THROW(NumberToBcdWord(-1), OverflowError);
}

TEST(ConversionsBitTest, BitFieldsAndBits) {
    // The arguments are value, first bit and number of bits, counted from bit 0. 0xB0 is 1011
    // 0000, so four bits from bit 4 give 1011, bit 5 is 1 and bit 6 is 0.
    EXPECT_EQ(GetBitField(0xB0, 4, 4), 0xB);
    EXPECT_EQ(GetBitField(0xB0, 5, 1), 1);
    EXPECT_EQ(GetBitField(0xB0, 6, 1), 0);
    // A text is read as a decimal number first: 176 is 0xB0.
    EXPECT_EQ(GetBitField(QStringLiteral("176"), 4, 4), 0xB);
    EXPECT_THROW(GetBitField(-1, 0, 1), OverflowError);
    EXPECT_THROW(GetBitField(0x1FF00, 8, 9), OverflowError); // 511 does not fit a byte
    EXPECT_THROW(GetBitField(QStringLiteral("x"), 0, 1), TypeMismatchError);

    const QByteArray b("\x80\x01", 2);
    // Characters count from 1 but bits from 0, so character 1, bit 7 is the top bit of 0x80.
    EXPECT_TRUE(IsCharBitSet(b, 1, 7));
    EXPECT_FALSE(IsCharBitSet(b, 1, 6));
    EXPECT_TRUE(IsCharBitSet(b, 2, 0));
    EXPECT_FALSE(IsCharBitSet(b, 3, 0)); // no character there

    // The first argument is the lowest bit: 1 + 4 + 128 = 133.
    EXPECT_EQ(PackBits(1, 0, 1, 0, 0, 0, 0, 1), 133);
    EXPECT_EQ(PackBits(1, 1, 1, 1, 1, 1, 1, 1), 255);
    // A 2 in the last place is worth 2 * 128 = 256, which no longer fits a byte.
    EXPECT_THROW(PackBits(0, 0, 0, 0, 0, 0, 0, 2), OverflowError);
}

// Hours are held to 99 and minutes and seconds to 59: 120 hours count as 99 * 3600 = 356400. Hours
// that are no number also become 99, but such days become 0. Seconds are rounded after the clamp,
// so 99:59:59.6 comes to 360000; without days that is past the limit and the result is 5, while
// with one day it stands, as 360000 + 86400 = 446400.
TEST(ConversionsTimeTest, TimeToSecondsClampsAndWritesBack) {
    const struct {
        QVariant h, m, s, d;
        qint32 total;
        QVariant hAfter, mAfter, sAfter, dAfter;
    } cases[] = {
        {1, 2, 3, 0, 3723, 1, 2, 3, 0},
        {120, 0, 0, 0, 356400, 99, 0, 0, 0},
        {0, 75, 0, 0, 3540, 0, 59, 0, 0},
        {0, 0, 75, 0, 59, 0, 0, 59, 0},
        {0, 0, 0, 2, 172800, 0, 0, 0, 2},
        {QString("x"), 0, 0, 0, 356400, 99, 0, 0, 0},
        {1, 0, 0, QString("x"), 3600, 1, 0, 0, 0},
        {QString("2"), QString("30"), 0, 0, 9000, QString("2"), QString("30"), 0, 0},
        {-1, -5, 10, -3, 10, -1, -5, 10, -3},  // negative hours, minutes and days add nothing
        {0, 1, -10, 0, 50, 0, 1, -10, 0},      // a negative second is added
        {99, 59, 59.6, 0, 5, 99, 59, 59.6, 0}, // above 99:59:59 without days
        {99, 59, 59.6, 1, 446400, 99, 59, 59.6, 1},
        {0, 0, 2.5, 0, 2, 0, 0, 2.5, 0}, // rounded half to even
    };
    for (const auto& c : cases) {
        // Works on copies, because the function writes the clamped parts back and the message
        // below needs the inputs.
        QVariant h = c.h, m = c.m, s = c.s, d = c.d;
        EXPECT_EQ(TimeToSeconds(h, m, s, d), c.total)
            << c.h.toString().toStdString() << " " << c.m.toString().toStdString() << " "
            << c.s.toString().toStdString() << " " << c.d.toString().toStdString();
        // Compared as text, so the number type the function stores does not matter, while a text
        // such as "2" must come back unchanged.
        EXPECT_EQ(h.toString(), c.hAfter.toString());
        EXPECT_EQ(m.toString(), c.mAfter.toString());
        EXPECT_EQ(s.toString(), c.sAfter.toString());
        EXPECT_EQ(d.toString(), c.dAfter.toString());
    }
    // 30000 * 86400 is 2592000000, above the 32-bit limit of 2147483647.
    QVariant h = 0, m = 0, s = 0, d = 30000; // 30000 days do not fit 32 bits
    EXPECT_THROW(TimeToSeconds(h, m, s, d), OverflowError);
}

TEST(ConversionsTimeTest, SecondsToTextWithAndWithoutDays) {
    qint32 s = 86400 + 3600 + 60 + 1;
    EXPECT_EQ(SecondsToText(s, true), "1, 01:01:01");
    EXPECT_EQ(s, 1); // left holding the seconds within the minute
    // The call before has used the variable up, so it is set again.
    s = 86400 + 3600 + 60 + 1;
    // Without days the whole days are dropped, not turned into hours: 25 hours and more still show
    // 01:01:01.
    EXPECT_EQ(SecondsToText(s, false), "01:01:01");
    s = 59;
    EXPECT_EQ(SecondsToText(s, true), "0, 00:00:59");
    s = 3 * 86400 + 23 * 3600 + 59 * 60 + 59;
    EXPECT_EQ(SecondsToText(s, false), "23:59:59");
    s = -5;
    // A negative time is shown as zero.
    EXPECT_EQ(SecondsToText(s, false), "00:00:00");
}

// 3725 seconds are 1 hour, 2 minutes and 5 seconds. An hour count above 255 gives 0 and is not cut
// to its low byte, and an unknown part name or a negative time also gives 0.
TEST(ConversionsTimeTest, TimeParts) {
    EXPECT_EQ(GetTimePart(3725, "hh"), 1);
    EXPECT_EQ(GetTimePart(3725, "mm"), 2);
    EXPECT_EQ(GetTimePart(3725, "ss"), 5);
    EXPECT_EQ(GetTimePart(256 * 3600, "hh"), 0); // above 255
    EXPECT_EQ(GetTimePart(255 * 3600, "hh"), 255);
    EXPECT_EQ(GetTimePart(3725, "xx"), 0);
    EXPECT_EQ(GetTimePart(-5, "ss"), 0);
}

// Reads as far as the text makes a number and ignores the rest. Blanks inside the digits are
// skipped, so "1 234.5 mV" is 1234.5, and a comma ends the number. D works as an exponent letter
// like E, an exponent without digits is dropped, and a text that starts with no number gives 0.
TEST_F(ConversionsLocaleTest, LeadingNumberReading) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"12.5", 12.5}, {"1 234.5 mV", 1234.5}, {" 1 234,5", 1234}, {"abc", 0}, {"", 0},   {"-3.2e2", -320},
        {"+.5", 0.5},   {"12abc", 12},          {"1D3", 1000},      {"7.", 7},  {"1e", 1}, {"--1", 0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(LeadingNumber(QString::fromLatin1(c.text)), c.value) << c.text;
    }
    useGerman(); // the leading-number reading ignores the locale
    EXPECT_DOUBLE_EQ(LeadingNumber("12,5"), 12);
    // The one failure that is not answered with 0: an exponent too large for a double throws.
    EXPECT_THROW(LeadingNumber("1e999"), OverflowError);
}

// The one reading of box and grid numbers, in an English and a comma locale. nan marks a text that
// is not a number.
TEST_F(ConversionsLocaleTest, BoxNumbersAcceptTheLocaleSeparatorAndAPoint) {
    const double none = std::nan("");
    // A point is read in both locales, a comma only where it is the decimal separator. Blanks,
    // including U+00A0 and U+202F, may part the whole digits into groups of three, so " 1 234.5 "
    // is a number but "1234 567" and "1 2" are not. Unlike LeadingNumber, this reading refuses
    // exponents and trailing text.
    const struct {
        const char* text;
        double english, polish;
    } cases[] = {
        {"2,5", none, 2.5},
        {"2.5", 2.5, 2.5},
        {" 1 234,5 ", none, 1234.5},
        {" 1 234.5 ", 1234.5, 1234.5},
        {"1\u00a0234\u202f567,25", none, 1234567.25},
        {"-0,5", none, -0.5},
        {"+15", 15, 15},
        {"1.234,5", none, none},
        {"1,234.5", none, none},
        {"1e3", none, none},
        {"1E3", none, none},
        {"", none, none},
        {"  ", none, none},
        {"-", none, none},
        {"abc", none, none},
        {"12abc", none, none},
        {"1 2", none, none},
        {"1234 567", none, none},
        {"1 234 5", none, none},
        {"1 234,5 6", none, none},
        {"1..2", none, none},
        {"0x10", none, none},
    };
    // Qt's own locale data: the Polish locale needs no locale installed on the system.
    ASSERT_EQ(QLocale(QStringLiteral("pl_PL")).decimalPoint(), QStringLiteral(","));
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QStringLiteral("pl_PL"))}) {
        QLocale::setDefault(locale);
        const bool polish = locale.language() == QLocale::Polish;
        for (const auto& c : cases) {
            const double expected = polish ? c.polish : c.english;
            // Starts as true, so a function that forgets to clear it on a bad text is caught.
            bool ok = true;
            const double v = LocaleNumber(QString::fromUtf8(c.text), &ok);
            EXPECT_EQ(ok, !std::isnan(expected)) << locale.name().toStdString() << " '" << c.text << "'";
            // NaN does not equal itself, so a bad text is checked against the 0 that LocaleNumber
            // returns for it.
            EXPECT_DOUBLE_EQ(v, std::isnan(expected) ? 0.0 : expected) << locale.name().toStdString() << " '" << c.text << "'";
            EXPECT_EQ(IsNumericText(QString::fromUtf8(c.text)), ok) << c.text;
        }
    }
    // The digits of a text larger than a double are no number either.
    EXPECT_FALSE(IsNumericText(QStringLiteral("1") + QString(400, u'0')));
}

// The one writing: the locale's separator, digit groups only where the format has them, and what
// it writes reads back to the same value in either locale.
TEST_F(ConversionsLocaleTest, BoxNumbersAreWrittenInTheLocaleAndReadBack) {
    // Groups are parted by a blank in both locales, although US English itself uses a comma; a
    // comma there could not be read back. A value that rounds to zero loses its sign: -0.04 with
    // one decimal is "0.0".
    const struct {
        double value;
        int decimals;
        bool groups;
        const char* english;
        const char* polish;
    } cases[] = {
        {1234567.25, 2, true, "1 234 567.25", "1 234 567,25"},
        {-1234.5, 1, true, "-1 234.5", "-1 234,5"},
        {-0.04, 1, true, "0.0", "0,0"},
        {999, 0, true, "999", "999"},
        {1000, 0, true, "1 000", "1 000"},
        {12.345, 2, false, "12.35", "12,35"},
        {1234.5, 1, false, "1234.5", "1234,5"},
    };
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QStringLiteral("pl_PL"))}) {
        QLocale::setDefault(locale);
        const bool polish = locale.language() == QLocale::Polish;
        for (const auto& c : cases) {
            const QString text = FormatNumber(c.value, c.decimals, c.groups);
            EXPECT_EQ(text, QString::fromUtf8(polish ? c.polish : c.english)) << c.value;
            bool ok = false;
            // The text is compared with the rounded value and not with the original, because
            // 12.345 written with two decimals reads back as 12.35. The English text can serve in
            // both locales, since a point is accepted in either.
            EXPECT_DOUBLE_EQ(LocaleNumber(text, &ok), LocaleNumber(QString::fromUtf8(c.english)));
            EXPECT_TRUE(ok) << text.toStdString();
        }
        EXPECT_EQ(PlainNumber(2.5), polish ? "2,5" : "2.5");
        EXPECT_EQ(PlainNumber(25000), "25000");
    }
}

TEST_F(ConversionsValueFormatTest, RawValuesByDecimalPointCode) {
    // The firmware matters for code 255: this one is new enough to leave the value as it is.
    setUnit(true, "16.0.0");
    // Codes 1 to 3 move the decimal point that many places to the left, and code 7 multiplies by
    // ten, so 12 gives 120. Codes 9 and 255 leave the value unchanged here.
    const struct {
        double raw;
        int code;
        const char* text;
    } cases[] = {
        {1234, 0, "1234"}, {1234, 1, "123.4"},      {1234, 2, "12.34"}, {1234, 3, "1.234"},
        {12, 7, "120"},    {12, 255, "12"},         {12, 9, "12"},      {-5, 1, "-0.5"},
        {5, 3, "0.005"},   {1234567, 0, "1234567"}, {0.5, 0, "1"}, // the number format rounds halves away
                                                                   // from zero
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatRawValue(ctx, c.raw, c.code), c.text) << c.raw << " code " << c.code;
    }
    useGerman();
    EXPECT_EQ(FormatRawValue(ctx, 1234, 2), "12,34");
    EXPECT_EQ(FormatRawValue(ctx, 1234567, 1), "123456,7");
}

TEST_F(ConversionsValueFormatTest, OldCentralUnitStoresUnsetCodeInTens) {
    // Below firmware 10.3.4 a central unit has the factor 0.1 for code 255, so a raw 12 means 12 /
    // 0.1 = 120. The parts are compared as numbers, which puts 10.3.12 above 10.3.4. The firmware
    // does not matter for a unit that is no central unit.
    const struct {
        bool central;
        const char* firmware;
        double factor;
        const char* text;
    } cases[] = {
        {true, "10.3.4", 1, "12"},  {true, "10.3.3", 0.1, "120"}, {true, "9.9.9", 0.1, "120"},
        {true, "10.3.12", 1, "12"}, {false, "10.3.3", 1, "12"},   {true, "0.0.0", 0.1, "120"},
    };
    for (const auto& c : cases) {
        setUnit(c.central, c.firmware);
        EXPECT_DOUBLE_EQ(GetDecimalsFactor(ctx, 255), c.factor) << c.firmware;
        EXPECT_EQ(FormatRawValue(ctx, 12, 255), c.text) << c.firmware;
        EXPECT_DOUBLE_EQ(ScaleRawValue(ctx, 12, 255), 12 / c.factor) << c.firmware;
    }
    // Without the measured-variable layer the unit is no central unit.
    AppContext bare;
    EXPECT_DOUBLE_EQ(GetDecimalsFactor(bare, 255), 1);
}

TEST_F(ConversionsValueFormatTest, FactorsAndScaledValues) {
    setUnit(true, "16.0.0");
    const struct {
        int code;
        double factor;
        double scaled; // of the raw value 1234
    } cases[] = {{0, 1, 1234},     {1, 10, 123.4},  {2, 100, 12.34},
                 {3, 1000, 1.234}, {7, 0.1, 12340}, {9, 1, 1234}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(GetDecimalsFactor(ctx, c.code), c.factor) << c.code;
        EXPECT_DOUBLE_EQ(ScaleRawValue(ctx, 1234, c.code), c.scaled) << c.code;
    }
    // This form takes the code first and uses -1 for tens.
    EXPECT_EQ(FormatScaledValue(-1, 12), "120");
    EXPECT_EQ(FormatScaledValue(0, 12), "12");
    EXPECT_EQ(FormatScaledValue(2, 1234), "12.34");
    EXPECT_EQ(FormatScaledValue(3, -1234), "-1.234");
    EXPECT_EQ(FormatScaledValue(7, 12), "12"); // the older form has no code 7
}

// A part that is left out counts as 0, so "16.0" and "16.0.0" are each at least the other.
// Comparing as text would put "9.9.9" above "10.0.0". An empty or non-numeric part throws instead
// of counting as 0.
TEST(ConversionsVersionTest, PartsAreComparedOneByOneAsNumbers) {
    const struct {
        const char *a, *b;
        bool atLeast;
    } cases[] = {
        {"16.0.1", "16.0.0", true},   {"10.3.3", "10.3.4", false},   {"10.3.4", "10.3.4", true},
        {"10.3.12", "10.4.0", false}, {"10.4.0", "10.3.12", true},   {"16.0", "16.0.0", true},
        {"16.0.0", "16.0", true},     {"16.0", "16.0.1", false},     {"16.0.0.1", "16.0", true},
        {"9.9.9", "10.0.0", false},   {"100.0.0", "99.99.99", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VersionAtLeast(c.a, c.b), c.atLeast) << c.a << " vs " << c.b;
    }
    EXPECT_THROW(VersionAtLeast("16.0.x", "16.0.0"), TypeMismatchError);
    EXPECT_THROW(VersionAtLeast("16.0.0", ""), TypeMismatchError);
    EXPECT_THROW(VersionAtLeast("16..0", "1"), TypeMismatchError);
}

TEST_F(ConversionsLocaleTest, CheckTextBoxSelectsAWrongEntry) {
    QWidget window;
    auto* box = new QLineEdit(&window);
    auto* other = new QLineEdit(&window);
    window.show();
    // Qt reports a focus widget only within the active window, so without this the focus checks
    // below would have nothing to look at.
    QApplication::setActiveWindow(&window);
    other->setFocus();
    // The focus has to start on the other box; otherwise finding it on the checked box later would
    // prove nothing.
    ASSERT_EQ(QApplication::focusWidget(), other);

    box->setText("12");
    EXPECT_FALSE(CheckTextBox(box, 0, 10));
    EXPECT_EQ(box->selectedText(), "12");
    EXPECT_EQ(QApplication::focusWidget(), box);

    box->setText("7");
    // Clears any selection, so the check below shows only what CheckTextBox itself did.
    box->deselect();
    EXPECT_TRUE(CheckTextBox(box, 0, 10));
    EXPECT_FALSE(box->hasSelectedText());

    box->setText("abc");
    EXPECT_FALSE(CheckTextBox(box, 0, 10));
    EXPECT_EQ(box->selectedText(), "abc");

    box->setText("10");
    EXPECT_TRUE(CheckTextBox(box, 0, 10)); // the bounds belong to the range

    // The value is the whole text read as every box is read: 7,9 in a comma locale is 7.9, not 7.
    useGerman();
    box->setText("7,9");
    EXPECT_FALSE(CheckTextBox(box, 0, 7.5f));
    EXPECT_TRUE(CheckTextBox(box, 0, 8));

    // A disabled box is not selected or focused.
    other->setFocus();
    box->setEnabled(false);
    box->setText("12");
    box->deselect();
    // The entry is still judged as wrong; only the selection and the move of the focus are left
    // out.
    EXPECT_FALSE(CheckTextBox(box, 0, 10));
    EXPECT_FALSE(box->hasSelectedText());
    EXPECT_EQ(QApplication::focusWidget(), other);
}

TEST(ConversionsSortTest, SortCollectionIsStableNumericOrByCharacterCodes) {
    struct Item {
        QString key;
        // Records the order of arrival, so items with equal keys can be told apart after sorting.
        int tag;
    };
    const QList<Item> items = {{"9", 0}, {"10", 1}, {"1", 2}, {"9", 3}, {"09", 4}};
    const auto key = [](const Item& i) { return i.key; };
    const auto tags = [](const QList<Item>& list) {
        QList<int> t;
        for (const Item& i : list)
            t.append(i.tag);
        return t;
    };
    // Numerically "9", "9" and "09" are equal and keep their order of arrival.
    EXPECT_EQ(tags(SortCollection(items, key, true)), QList<int>({2, 0, 3, 4, 1}));
    // As text the order is "09", "1", "10", "9", "9": characters are compared from the left, so
    // "10" comes before "9". The two equal keys keep their order, 0 before 3.
    EXPECT_EQ(tags(SortCollection(items, key, false)), QList<int>({4, 2, 1, 0, 3}));
    EXPECT_TRUE(SortCollection(QList<Item>{}, key, true).isEmpty());
}

TEST(ConversionsFileTest, FileNamesAndFileSearch) {
    EXPECT_EQ(GetFileNameOfPath("/data/dump/b.bin"), "b.bin");
    EXPECT_EQ(GetFileNameOfPath("b.bin"), "b.bin");
    // A path that ends in a slash names a folder, so the file name is empty.
    EXPECT_EQ(GetFileNameOfPath("/data/dump/"), "");

    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QDir dir(tmp.path());
    // Each file is closed when its QFile goes out of scope, and the empty file that remains is all
    // the search needs.
    for (const char* name : {"a.bin", ".hidden"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(dir.mkdir("sub"));
    // The last part of the path may hold wildcards, and upper and lower case differ. Folders and
    // hidden files do not count as found, even when named exactly.
    const struct {
        const char* path;
        bool exists;
    } cases[] = {{"a.bin", true}, {"*.bin", true},    {"a.?in", true},     {"A.BIN", false},
                 {"sub", false},  {".hidden", false}, {"none.bin", false}, {"*.txt", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(FileExists(dir.filePath(c.path)), c.exists) << c.path;
    }
    // A missing folder gives a plain false, not an error.
    EXPECT_FALSE(FileExists(dir.filePath("nowhere/a.bin")));
}
