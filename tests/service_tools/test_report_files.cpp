// The memory-card report files: what the reader takes from generated files (well-formed, cut short,
// with a stride or first offset that runs past the end, big record numbers, files too short for a
// header), the firmware rules, the value texts, and the report folder as the reader lists it.
#include "OddFiles.h"
#include "ServiceToolsFixture.h"
#include "core/IniFiles.h"
#include "core/TablesState.h"
#include "service_tools/ReportFile.h"
#include "service_tools/ReportsKolva.h"

#include <QDir>
#include <QTemporaryDir>

using namespace tervo;
using namespace tervo::test;

namespace {

// The count is (size - 512) / 256, a header and then records of 256 bytes. Halves go to the even
// neighbour: 896 gives 1.5 and counts 2, 1152 gives 2.5 and also counts 2, 1408 gives 3.5 and
// counts 4. Below 768 there is no room for one whole record and the count is 0, even for 767,
// where rounding alone would give 1.
TEST(ReportFileRules, RecordCountRoundsHalvesToEven) {
    const std::pair<qint64, int> cases[] = {{0, 0},    {640, 0},  {767, 0},  {768, 1},
                                            {896, 2},  {1000, 2}, {1152, 2}, {1408, 4}};
    for (const auto& [size, count] : cases)
        EXPECT_EQ(RecordCountOfSize(size), count) << size << " bytes";
}

// The digits are joined without weighting the parts, so 10.3.4 becomes 1034, and a zero byte at
// the end is ignored. Text without a usable number gives -1, which the folder listing treats as a
// damaged file.
TEST(ReportFileRules, FirmwareNumberDropsTheDots) {
    EXPECT_EQ(FirmwareNumberOf("10.3.4"), 1034);
    EXPECT_EQ(FirmwareNumberOf(QByteArray("9.1.2\0", 6)), 912);
    EXPECT_EQ(FirmwareNumberOf("abcdef"), -1);
    EXPECT_EQ(FirmwareNumberOf("99.9.9"), 9999);
    EXPECT_EQ(FirmwareNumberOf("999999"), -1) << "beyond a 16-bit number";
}

// One generated file and what the decoder must make of it. The file is a function, so its bytes
// are built when its case runs.
struct DecodeCase {
    const char* name;
    std::function<QByteArray()> file;
    int records;          // decoded
    bool truncated;       // the file ended before the expected records
    uint16_t lastNumber;  // number of the last decoded record
};

// The expected count comes from the file size, while the first offset and the stride come from the
// header and may contradict it. Ten records make 3072 bytes. With stride 300 the ninth starts at
// 512 + 8 * 300 = 2912 and is still taken, the tenth would start at 3212 and is not. A count
// already lowered by the size is no truncation, as the case cut by 200 bytes shows: 2360 / 256 =
// 9.2 gives 9 expected and 9 found.
TEST(ReportFileRules, DecodingStaysInsideTheFile) {
    const DecodeCase cases[] = {
        {"well-formed", [] { return ReportFileBuilder(10).bytes(); }, 10, false, 10},
        {"last record cut short, counted down by the size",
         [] { return ReportFileBuilder(10).bytes().chopped(200); }, 9, false, 9},
        // The ninth record then starts inside the tenth written one, where no number was written.
        {"stride longer than the records", [] { return ReportFileBuilder(10).stride(300).bytes(); }, 9, true, 0},
        {"first record past the end", [] { return ReportFileBuilder(10).firstRecord(3000).bytes(); }, 0, true, 0},
        {"largest first offset", [] { return ReportFileBuilder(4).firstRecord(65535).stride(65535).bytes(); }, 0, true,
         0},
        {"stride 0 reads the first record again", [] { return ReportFileBuilder(3).stride(0).bytes(); }, 3, false, 1},
        {"record number above 32767", [] { return ReportFileBuilder(2).recordNumber(1, 40000).bytes(); }, 2, false,
         40000},
    };
    for (const DecodeCase& c : cases) {
        const QByteArray data = c.file();
        const ReportDecodeResult r =
            DecodeReportRecords(data, RecordCountOfSize(data.size()), 1034, QStringLiteral("Kolva 200  "));
        EXPECT_EQ(static_cast<int>(r.records.size()), c.records) << c.name;
        EXPECT_EQ(r.truncated, c.truncated) << c.name;
        // back() on an empty vector is undefined, so the last number in the cases with 0 records
        // is a mere filler.
        if (!r.records.empty()) {
            EXPECT_EQ(r.records.back().RecordNumber, c.lastNumber) << c.name;
        }
    }
}

// A file length with the damage it must be given, and whether a last record time can be read at
// that length.
struct HeaderCase {
    int size;
    ReportHeaderInfo::Damage damage;
    bool lastTimeReadable;
};

// Two limits work separately. From 42 bytes the serial number can be read, and from 512 the header
// is whole. The last time is taken from the final 256 bytes, so at 300 bytes it is readable
// although the header is short, and at 42 it is not.
TEST(ReportFileRules, FilesTooShortForAHeaderAreMarkedDamaged) {
    const HeaderCase cases[] = {
        {0, ReportHeaderInfo::Damage::TooShort, false},   {41, ReportHeaderInfo::Damage::TooShort, false},
        {42, ReportHeaderInfo::Damage::Short, false},     {300, ReportHeaderInfo::Damage::Short, true},
        {511, ReportHeaderInfo::Damage::Short, true},     {512, ReportHeaderInfo::Damage::None, true},
    };
    const QByteArray full = ReportFileBuilder(1).serial(1234).bytes();
    for (const HeaderCase& c : cases) {
        const ReportHeaderInfo info = ReadHeaderInfo(ReportFileBytes::Whole(full.left(c.size)));
        EXPECT_EQ(info.damage, c.damage) << c.size;
        EXPECT_EQ(info.LastTime != ErrorFileInfo, c.lastTimeReadable) << c.size;
        // fieldError marks a field that could not be read, not a short file: 300 bytes are damaged
        // as Short and yet have no field error.
        EXPECT_EQ(info.fieldError, c.damage == ReportHeaderInfo::Damage::TooShort || !c.lastTimeReadable) << c.size;
        if (c.damage != ReportHeaderInfo::Damage::TooShort) {
            EXPECT_EQ(info.SerialText, QStringLiteral("00001234")) << c.size;
        }
    }
}

// The time bytes are BCD in the order second, minute, hour, day, month, year, so 0x31, 0x12, 0x09
// is 31 December 2009. The serial number is padded to eight digits but not cut to them, and the
// device name keeps its padding to eleven characters.
TEST(ReportFileRules, HeaderFieldsOfAListedFile) {
    QByteArray data = ReportFileBuilder(3)
                          .serial(123456789)
                          .firmware("16.0.0")
                          .deviceName("Kolva 300")
                          .time(0, {0x00, 0x05, 0x24, 0x31, 0x12, 0x09})
                          .time(2, {0x59, 0x59, 0x23, 0x01, 0x01, 0x10})
                          .bytes();
    // The 100 zero bytes move the final 256 bytes past the start of the real last record, so its
    // time is read from zeros. Cutting them off again below brings the written time back.
    data.append(100, '\0'); // the listing takes the last 256 bytes as the last record
    const ReportHeaderInfo info = ReadHeaderInfo(ReportFileBytes::Whole(data));
    EXPECT_EQ(info.SerialText, QStringLiteral("123456789"));
    EXPECT_EQ(info.FirmwareNumber, 1600);
    EXPECT_EQ(info.DeviceName, QStringLiteral("Kolva 300  "));
    EXPECT_EQ(info.FirmwareText, QStringLiteral("FW 16.0.0"));
    EXPECT_EQ(info.FirstTime, QStringLiteral("2009-12-31 24:05:00")) << "BCD without a range check";
    EXPECT_EQ(info.LastTime, QStringLiteral("2000-00-00 00:00:00"));
    EXPECT_EQ(ReadHeaderInfo(ReportFileBytes::Whole(data.left(data.size() - 100))).LastTime,
              QStringLiteral("2010-01-01 23:59:59"));
}

TEST(ReportFileRules, IdentifierAndShiftedInOutBytes) {
    ReportFileBuilder b(1);
    b.identifier({1, 2, 3, 4, 0xAB, 0xCD, 0xEF, 0x10}).xyzCodes(1, 2, 3);
    // The same record holds two pairs of input/output bytes, at 113 and 114 and at 115 and 116.
    // The device name passed to the decoder chooses the pair: "tervo CHF3" takes the second,
    // whether a blank or a zero byte fills the name up.
    b.recordByte(0, 113, 0x0F).recordByte(0, 114, 0xF0).recordByte(0, 115, 0x81).recordByte(0, 116, 0x42);
    const ReportIdentity id = ReadIdentity(b.bytes());
    EXPECT_EQ(id.NumerID, QStringLiteral("01-02-03-04 AB-CD-EF-10"));
    EXPECT_EQ(id.XyzCodes, (std::array<int, 3>{1, 2, 3}));

    const std::pair<QString, std::pair<int, int>> devices[] = {
        {QStringLiteral("Kolva 200  "), {0x0F, 0xF0}},
        {QStringLiteral("tervo CHF3 "), {0x81, 0x42}},
        {QString::fromLatin1("tervo CHF3\0", 11), {0x81, 0x42}},
    };
    for (const auto& [device, bytes] : devices) {
        const auto r = DecodeReportRecords(b.bytes(), 1, 1034, device);
        ASSERT_EQ(r.records.size(), 1u);
        EXPECT_EQ(r.records[0].InOut1, bytes.first) << device.toStdString();
        EXPECT_EQ(r.records[0].InOut2, bytes.second) << device.toStdString();
    }
}

// The decimals count by their lowest three bits, so 9 acts as 1, while 5 and 7 are no valid format
// and give an error text. The sign must survive a whole part of zero: -5 with two decimals is
// "-0,05". The lowest 16-bit value, -32768, is no number and gives "-?-".
TEST(ReportValueTexts, ValueAtDecimalPoint) {
    const std::tuple<int, int, const char*> cases[] = {
        {209, 1, "20,9"},  {-5, 2, "-0,05"}, {12345, 3, "12,345"}, {7, 0, "7"},   {-7, 0, "-7"},
        {15, 9, "1,5"},    {1, 5, "error ValueAtDP"}, {1, 7, "error ValueAtDP"}, {-32768, 1, "-?-"}};
    for (const auto& [value, decimals, text] : cases)
        EXPECT_EQ(ValueAtDP(value, decimals, u','), QString::fromUtf8(text)) << value << " at " << decimals;
}

class ReportValueTextTest : public ServiceToolsTest {
protected:
    // The decimal point is fixed here, so the expected texts do not depend on the machine's
    // locale.
    QString text(const ReportRecord& r, const char* name, const char* type = "formated") {
        return RecordValueText(ctx, r, QString::fromLatin1(name), QString::fromLatin1(type), u'.');
    }
    // at(0) throws when nothing was decoded, so a broken file ends the test instead of reading
    // past an empty vector.
    ReportRecord decode(const ReportFileBuilder& b, int firmware) {
        const auto r = DecodeReportRecords(b.bytes(), 1, firmware, QStringLiteral("Kolva 200"));
        return r.records.at(0);
    }
};

// The byte 0x1A is 26, or 00011 010 in bits: 2 decimals below and 3 in bits 3 to 7. From firmware
// 1034 an analogue output takes its unit from those upper bits, here 3 for °F; at 1033 it takes
// the following byte, 0 for ppm. A display uses its own unit byte in both. The border for the
// relay state is another one, 1600.
TEST_F(ReportValueTextTest, FirmwareDecidesTheFormatByteAndTheRelaySense) {
    ReportFileBuilder b(1);
    // Display 1: O2 20.9 ... with the format byte 0x1A and the unit byte 1 ("%").
    b.display(0, 1, 0, 209, 0x1A, 1);
    // File position 0 is U1: CO with the format byte 0x1A, unit byte 0.
    b.output(0, 0, 3, 1234, 0x1A, 0, 4000);
    // Each output has a byte for its mode followed by one for its state: relay 1 has mode 0 and is
    // set, relay 2 has mode 8 and is clear, and the third PWM output has mode 11 and is set.
    b.recordByte(0, 107, 0).recordByte(0, 108, 1).recordByte(0, 109, 8).recordByte(0, 110, 0);
    b.recordByte(0, 111, 11).recordByte(0, 112, 1);

    const ReportRecord packed = decode(b, 1034);
    EXPECT_EQ(packed.Displays[0].Decimals, 2);
    EXPECT_EQ(text(packed, "display1"), QStringLiteral("O2: 2.09 %"));
    EXPECT_EQ(text(packed, "anaout1"), QString::fromUtf8("CO: 12.34 °F; 4000 mV")) << "unit from bits 3..7";

    const ReportRecord plain = decode(b, 1033);
    EXPECT_EQ(plain.Displays[0].Decimals, 0x1A);
    EXPECT_EQ(text(plain, "display1"), QStringLiteral("O2: 2.09 %")) << "26 counts by its lowest three bits";
    EXPECT_EQ(text(plain, "anaout1"), QStringLiteral("CO: 12.34 ppm; 4000 mV")) << "unit from the next byte";

    EXPECT_EQ(text(decode(b, 1599), "relay1"), QStringLiteral("AnaOut U1; On"));
    EXPECT_EQ(text(decode(b, 1599), "relay2"), QStringLiteral("In1; Off"));
    EXPECT_EQ(text(decode(b, 1600), "relay1"), QStringLiteral("AnaOut U1; Off")) << "stored inverted";
    EXPECT_EQ(text(decode(b, 1600), "relay2"), QStringLiteral("In1; On"));
    EXPECT_EQ(text(decode(b, 1600), "pwm3"), QStringLiteral("PumpFlowError; On")) << "never inverted";
    // The "value" type gives the state after the inversion too: the stored 1 is shown as 0.
    EXPECT_EQ(text(decode(b, 1600), "relay1", "value"), QStringLiteral("0"));
}

// One record with an odd value in nearly each column. The column name selects the field and the
// type its form: "value" is the raw number, "valueOnDP" adds the decimal point, and "formated"
// adds name and unit. An unknown type gives an empty text, an unknown column an error text, and
// column names are case-sensitive. Number and time ignore the type.
TEST_F(ReportValueTextTest, TextsByColumnAndType) {
    ReportFileBuilder b(1);
    b.recordNumber(0, 40000).time(0, {0x00, 0x05, 0x24, 0x31, 0x12, 0x09}).recordByte(0, 9, 2);
    b.display(0, 1, 0, -32768, 1, 1);    // no value
    b.display(0, 2, 3, 125, 9, 0);       // decimals 9 count as 1
    b.display(0, 3, 3, 125, 5, 0);       // decimals 5 are no format
    b.display(0, 4, 3, 125, 0, 42);      // unknown unit
    // Positions in the file and column numbers differ: position 0 is anaout1, 1 is anaout5 and 2
    // is anaout2. Position 0 is left unwritten here and must read "---".
    b.output(0, 1, 4, 12, 0, 0, 20000);  // file position 1 is I1
    b.output(0, 2, 64, 12, 0, 0, 1000);  // U2 shows no variable
    b.recordByte(0, 113, 0xA5).recordByte(0, 114, 0x01);
    const ReportRecord r = decode(b, 1033);

    const std::tuple<const char*, const char*, QString> cases[] = {
        {"number", "any", QStringLiteral("40000")},
        {"datetime", "", QStringLiteral("2009-12-31 24:05:00")},
        {"status", "value", ctx.text(QStringLiteral("TxtTT_020"))},
        {"display1", "formated", QStringLiteral("---")},
        {"display1", "value", QStringLiteral("---")},
        {"display1", "valueOnDP", QStringLiteral("---")},
        {"display2", "formated", QStringLiteral("CO: 12.5 ppm")},
        {"display2", "value", QStringLiteral("125")},
        {"display2", "valueOnDP", QStringLiteral("12.5")},
        {"display3", "valueOnDP", QStringLiteral("error ValueAtDP")},
        {"display4", "formated", QStringLiteral("CO: 125 ?")},
        {"display2", "other", QString()},
        {"anaout5", "formated", QStringLiteral("NO: 12 ppm; 20000 uA")},
        {"anaout1", "formated", QStringLiteral("---")},
        {"anaout2", "formated", QStringLiteral("---")},
        {"anaout2", "value", QStringLiteral("---")},
        {"anaout5", "value", QStringLiteral("12")},
        {"inouts1", "formated", QStringLiteral("10100101")},
        {"inouts2", "value", QStringLiteral("1")},
        {"inouts2", "other", QString()},
        {"display9", "formated", QStringLiteral("error RecordValue")},
        {"Number", "formated", QStringLiteral("error RecordValue")},
    };
    for (const auto& [name, type, expected] : cases)
        EXPECT_EQ(text(r, name, type), expected) << name << " / " << type;
}

// The linked unit's type number decides the wording: status 7 reads differently for 230 and for
// 42. Codes outside the tables must end in a fallback text and never in a read beyond the table,
// hence 200, 99, 20 and 63.
TEST_F(ReportValueTextTest, StatusAndRelayModeTexts) {
    linkUnit(0, 230);
    EXPECT_EQ(StatusText(ctx, 7), ctx.text(QStringLiteral("frmRel_024")));
    EXPECT_EQ(StatusText(ctx, 200), QStringLiteral("???"));
    EXPECT_EQ(RelayModeText(ctx, 7), QStringLiteral("AnaOut I8"));
    EXPECT_EQ(RelayModeText(ctx, 12), ctx.text(QStringLiteral("frmRel_024")));
    EXPECT_EQ(RelayModeText(ctx, 99), ctx.text(QStringLiteral("frmRel_009")));
    linkUnit(0, 42);
    EXPECT_EQ(StatusText(ctx, 7), ctx.text(QStringLiteral("TxtTT_019"))) << "stand-alone analysers";
    EXPECT_EQ(UnitText(2), QString::fromUtf8("°C"));
    EXPECT_EQ(UnitText(20), QStringLiteral("?"));
    EXPECT_EQ(GetBlockName(62), QStringLiteral("N2Orel"));
    EXPECT_EQ(GetBlockName(63), QStringLiteral("???"));
    EXPECT_EQ(GetBlockName(255), QStringLiteral("---"));
}

// The reader on a report folder of its own.
class ReportReaderTest : public ServiceToolsTest {
protected:
    // The folder goes into the ini file before a test creates its reader, because a new reader
    // starts with the folder saved there.
    void SetUp() override {
        ServiceToolsTest::SetUp();
        folder = dataDir.path() + QStringLiteral("/cards");
        ASSERT_TRUE(QDir().mkpath(folder));
        SaveIni(ctx, QStringLiteral("reportsMRP"), QStringLiteral("ReportDir"), folder);
    }
    void write(const QString& name, const QByteArray& data) {
        QFile f(folder + u'/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    // Looking entries up by name keeps the tests free of the listing order. A missing name gives
    // -1, which is no valid index for entry(), so the test asserts the number of reports first.
    int indexOf(const clsReportsKolva& r, const QString& name) {
        for (int i = 0; i < r.ReportCount(); ++i)
            if (r.entry(i).FileName == name)
                return i;
        return -1;
    }
    QString folder;
};

// The three bad files fail in different ways: 20 bytes are below the 42 needed for the serial
// number, 300 bytes cut the header, and "x.y.z" gives no firmware number. They stay in the list
// with Damaged set, and loading still returns true.
TEST_F(ReportReaderTest, ADamagedFileIsListedBesideTheGoodOnes) {
    write(QStringLiteral("a_good.mrp"), ReportFileBuilder(10).serial(77).bytes());
    write(QStringLiteral("b_tiny.mrp"), QByteArray(20, 'x'));
    write(QStringLiteral("c_short.mrp"), ReportFileBuilder(0).bytes().left(300));
    write(QStringLiteral("d_bad_version.mrp"), ReportFileBuilder(2).firmware("x.y.z").bytes());
    write(QStringLiteral("notes.txt"), QByteArray("not a report"));

    clsReportsKolva r(ctx);
    EXPECT_TRUE(r.LoadReportsFromDirectory());
    ASSERT_EQ(r.ReportCount(), 4);
    // Messages are shown per kind of problem and not per file: three damaged files give two boxes.
    EXPECT_EQ(ctx.ui().shownKeys(), (QStringList{QStringLiteral("frm_flashMMC_044"), QStringLiteral("frm_flashMMC_043")}));

    const ReportFileEntry& good = r.entry(indexOf(r, QStringLiteral("a_good.mrp")));
    EXPECT_FALSE(good.Damaged);
    EXPECT_EQ(good.RecordCount, 10);
    EXPECT_EQ(good.SerialNo, QStringLiteral("00000077"));
    EXPECT_EQ(good.FirmwareNumber, 1034);
    const ReportFileEntry& tiny = r.entry(indexOf(r, QStringLiteral("b_tiny.mrp")));
    EXPECT_TRUE(tiny.Damaged);
    EXPECT_EQ(tiny.SerialNo, ErrorFileInfo);
    EXPECT_TRUE(r.entry(indexOf(r, QStringLiteral("c_short.mrp"))).Damaged);
    EXPECT_TRUE(r.entry(indexOf(r, QStringLiteral("d_bad_version.mrp"))).Damaged);

    // A damaged entry can be selected, but it has no records to load. Selecting the good one
    // afterwards must work as if nothing had happened.
    r.setReportIndex(indexOf(r, QStringLiteral("b_tiny.mrp")));
    EXPECT_FALSE(r.LoadReportValues()) << "no record";
    r.setReportIndex(indexOf(r, QStringLiteral("a_good.mrp")));
    ASSERT_TRUE(r.LoadReportValues());
    EXPECT_EQ(r.RecordCount(), 10);
    // The index counts from 0, so 9 is the tenth record, whose stored number is 10.
    r.setValueIndex(9);
    EXPECT_EQ(r.RecordValue(QStringLiteral("number"), QString()), QStringLiteral("10"));
}

// The size promises ten records, but the stride of 300 leaves nine inside the file. Loading still
// succeeds with those nine, and a single warning tells that some are missing.
TEST_F(ReportReaderTest, ARecordsOverrunKeepsWhatFitsAndWarns) {
    write(QStringLiteral("r.mrp"), ReportFileBuilder(10)
                                       .stride(300)
                                       .identifier({1, 2, 3, 4, 0xAB, 0xCD, 0xEF, 0x10})
                                       .xyzCodes(1, 2, 3)
                                       .deviceName("Kolva 300")
                                       .bytes());
    clsReportsKolva r(ctx);
    ASSERT_TRUE(r.LoadReportsFromDirectory());
    r.setReportIndex(0);
    // Drops what listing the folder may have shown, so the count below covers LoadReportValues
    // alone.
    ctx.ui().clearShown();
    ASSERT_TRUE(r.LoadReportValues());
    EXPECT_EQ(r.RecordCount(), 9);
    ASSERT_EQ(ctx.ui().shown().size(), 1);
    EXPECT_EQ(ctx.ui().shown()[0].icon, MsgIcon::Warning);
    EXPECT_TRUE(ctx.ui().shown()[0].text.startsWith(QStringLiteral("Error: LoadReportValues")));
    EXPECT_EQ(r.txtNumerID, QStringLiteral("01-02-03-04 AB-CD-EF-10"));
    EXPECT_EQ(r.txtName, QStringLiteral("Kolva 300  "));
    const auto& xyz = ctx.get<TablesState>().ReportXyzNames;
    EXPECT_FALSE(xyz[0].isEmpty());
}

// Neither an empty result nor a missing folder makes the listing return false; the missing folder
// is told by a message. The file is written after the reader exists, since the folder is read when
// the listing is asked for.
TEST_F(ReportReaderTest, EmptyMissingAndOutOfRange) {
    clsReportsKolva r(ctx);
    write(QStringLiteral("empty.mrp"), QByteArray());
    EXPECT_TRUE(r.LoadReportsFromDirectory());
    EXPECT_EQ(r.ReportCount(), 0) << "a folder whose only report has 0 bytes";

    r.setReportDirectory(folder + QStringLiteral("/missing"));
    ctx.ui().clearShown();
    EXPECT_TRUE(r.LoadReportsFromDirectory());
    EXPECT_EQ(r.ReportCount(), 0);
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("frm_flashMMC_042")});

    ctx.ui().clearShown();
    // With no reports, index 5 is refused with a message and the index stays 0. A value asked for
    // without loaded records gives the error text.
    r.setReportIndex(5);
    EXPECT_EQ(r.ReportIndex(), 0);
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("frm_flashMMC_040")});
    EXPECT_EQ(r.RecordValue(QStringLiteral("number"), QString()), QStringLiteral("error RecordValue"));
}

// The inner block ends the reader's life before the ini file is read, so the test holds whether
// the folder is saved at once or at the end. An empty folder name selects "reports" in the data
// folder.
TEST_F(ReportReaderTest, TheFolderIsKeptInTheIniFile) {
    {
        clsReportsKolva r(ctx);
        EXPECT_EQ(r.ReportDirectory(), folder);
        r.setReportDirectory(QString());
        EXPECT_EQ(r.ReportDirectory(), dataDir.path() + QStringLiteral("/reports"));
        r.setReportDirectory(folder + QStringLiteral("/other"));
    }
    EXPECT_EQ(ReadIni(ctx, QStringLiteral("reportsMRP"), QStringLiteral("ReportDir"), QString()),
              folder + QStringLiteral("/other"));
}

// 1000 / 1024 is exactly 0.9765625, and all its digits are shown with the separator passed in.
TEST(ReportFileRules, SizeTextIsUnrounded) {
    EXPECT_EQ(ReportSizeText(1000, u','), QStringLiteral("0,9765625 KB"));
    EXPECT_EQ(ReportSizeText(2560, u'.'), QStringLiteral("2.5 KB"));
}

} // namespace

namespace {

// A report file that is no regular file (a FIFO without a writer, a link to /dev/zero) is refused at
// once by both readers, which say what it is; neither waits for a writer nor reads the device.
TEST(ReportFileRules, AFileThatIsNoRegularFileIsRefusedAtOnce) {
    // Both ways into a report file are tried on the same path: the reading of bytes for the
    // listing and the opening of the records.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const OddFile& odd : OddFiles) {
        SCOPED_TRACE(odd.name);
        const QString path = dir.filePath(QStringLiteral("MMC00001.RAP"));
        ASSERT_TRUE(MakeOddFile(odd, path));
        // Starting from true means that a call which never ran fails the check below instead of
        // passing it.
        bool listed = true;
        QString listError;
        WithoutWaiting(path, [&] {
            ReportFileBytes bytes;
            listed = ReportFileBytes::Read(path, bytes, &listError);
        });
        EXPECT_FALSE(listed);
        EXPECT_TRUE(listError.contains(QLatin1String(odd.kind))) << listError.toStdString();
        bool opened = true;
        QString openError;
        WithoutWaiting(path, [&] {
            ReportRecords records;
            opened = records.open(path, 1, 1034, QStringLiteral("Kolva 200"), openError);
        });
        EXPECT_FALSE(opened);
        EXPECT_TRUE(openError.contains(QLatin1String(odd.kind))) << openError.toStdString();
    }
}

} // namespace
