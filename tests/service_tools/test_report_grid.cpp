// The report grid apart from its window: the column choice, the clipboard text of a selection and the
// CSV export of rows.
#include "ServiceToolsFixture.h"
#include "service_tools/ReportGrid.h"

#include <QDir>
#include <QTemporaryDir>

using namespace tervo;
using namespace tervo::test;

namespace {

// Every test starts from a freshly built column table, so columns hidden in one test stay hidden
// in that test only. The base SetUp runs first because BuildReportColumns works on the context it
// prepares.
class ReportColumnsTest : public ServiceToolsTest {
protected:
    void SetUp() override {
        ServiceToolsTest::SetUp();
        BuildReportColumns(ctx, columns);
    }
    std::vector<int> ids() const {
        std::vector<int> out;
        for (const ReportGridColumn& c : columns)
            out.push_back(c.Id);
        return out;
    }
    ReportGridColumns columns;
};

TEST_F(ReportColumnsTest, FieldsAndCaptionsInTableOrder) {
    EXPECT_EQ(columns[0].FieldName, QStringLiteral("number"));
    EXPECT_EQ(columns[10].FieldName, QStringLiteral("display8"));
    EXPECT_EQ(columns[14].FieldName, QStringLiteral("anaout4"));
    EXPECT_EQ(columns[15].FieldName, QStringLiteral("anaout5"));
    // Field numbers run on across the outputs while the captions start again: index 15 holds field
    // anaout5, yet its caption ends in I1.
    EXPECT_EQ(columns[15].Caption, ctx.text(QStringLiteral("Txt_AnaOut")) + QStringLiteral(" I1"));
    EXPECT_EQ(columns[20].Caption, ctx.text(QStringLiteral("frmRel_006")) + QStringLiteral(" #2"));
    EXPECT_EQ(columns[23].FieldName, QStringLiteral("inouts2"));
}

TEST_F(ReportColumnsTest, VisibilityAndGridColumns) {
    HideAllColumns(columns);
    columns[1].Visible = false;
    EXPECT_EQ(NumberVisibleColumns(columns), 2) << "the grid keeps two columns with only # shown";
    EXPECT_EQ(columns[0].Id, 0);
    EXPECT_EQ(columns[1].Id, -1);

    ShowAllColumns(columns);
    EXPECT_FALSE(columns[1].Visible) << "number and time stay as they were";
    // 19 is the 24 columns less displays 5 to 8, which ShowAllColumns leaves hidden, and less the
    // time column switched off above.
    EXPECT_EQ(NumberVisibleColumns(columns), 19);
    for (int i = FirstHiddenDisplayColumn; i <= LastHiddenDisplayColumn; ++i)
        EXPECT_FALSE(columns[static_cast<std::size_t>(i)].Visible) << i;
    // Five columns before index 11 are hidden, index 1 and indexes 7 to 10, so its id is 11 - 5 =
    // 6.
    EXPECT_EQ(columns[11].Id, 6) << "ids count the visible columns only";

    // HideColumn takes the id among the visible columns, not the table index: 6 means columns[11]
    // here. Once that one is gone, columns[12] moves up to id 6.
    HideColumn(columns, 6);
    EXPECT_FALSE(columns[11].Visible);
    EXPECT_EQ(NumberVisibleColumns(columns), 18);
    EXPECT_EQ(columns[12].Id, 6);
}

// Blanks at both ends go and runs inside shrink to one, but a single blank before a semicolon
// stays.
TEST(ReportGridText, TrimQK) {
    const std::pair<const char*, const char*> cases[] = {
        {"  O2:   20.9    %  ", "O2: 20.9 %"}, {"a", "a"}, {"", ""}, {"   ", ""}, {"x  ;  y", "x ; y"}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(TrimQK(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

// The field name alone picks the kind, and pwm fields are split the way relay fields are.
TEST(ReportGridText, ExportKindByFieldName) {
    EXPECT_EQ(ExportKindOf(QStringLiteral("anaout8")), ExportKind::Output);
    EXPECT_EQ(ExportKindOf(QStringLiteral("relay2")), ExportKind::Relay);
    EXPECT_EQ(ExportKindOf(QStringLiteral("pwm3")), ExportKind::Relay);
    EXPECT_EQ(ExportKindOf(QStringLiteral("display1")), ExportKind::Plain);
    EXPECT_EQ(ExportKindOf(QStringLiteral("inouts1")), ExportKind::Plain);
}

// Two records as the grid shows them, with headers in another language than English, so that only the
// field names can tell the export how to split the cells.
ReportTable TwoRecords() {
    ReportTable t;
    t.headers = {QStringLiteral("#"), QStringLiteral("Zeit"), QStringLiteral("Anzeige 1"),
                 QStringLiteral("Ausgang U1"), QStringLiteral("Schalter #1"), QStringLiteral("Ein/Aus 1")};
    t.fields = {QStringLiteral("number"), QStringLiteral("datetime"), QStringLiteral("display1"),
                QStringLiteral("anaout1"), QStringLiteral("relay1"), QStringLiteral("inouts1")};
    // The table has three rows, so a selection of rows 1 and 2 leaves row 0 out.
    t.rows = 3;
    // The array is static because the lambda below reads it without a capture, after this function
    // has returned.
    static const QString cells[3][6] = {
        {"1", "2009-12-31 24:05:00", "O2: 20.9 %", "CO: 12 ppm; 4000 mV", "AnaOut U1; On", "00000101"},
        {"2", "2009-12-31 24:06:00", "---", "---", "In1; Off", "00000000"},
        {"3", "2009-12-31 24:07:00", "O2: 2\"1 %", "CO: 7 ppm; 900 mV", "In2; On", "11111111"},
    };
    t.cell = [](int row, int column) { return cells[row][column]; };
    return t;
}

// An unreadable file gives "(missing)" rather than nothing, so a comparison can tell it from an
// empty file.
QByteArray ReportGridReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

TEST(ReportExport, GoldenCsvForASelection) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    QString error;
    ASSERT_TRUE(WriteReportCsv(path, QStringLiteral(";"), {QStringLiteral("Kolva 300  "), QStringLiteral("00000077"),
                                                           QStringLiteral("FW 10.3.4")},
                               TwoRecords(), 2, 1, error));
    // The selection 2 to 1 is written in ascending order. The names and units line comes from the
    // first row written, whose display and output are "---", so O2, CO and ppm appear nowhere. An
    // output fills two columns under one repeated header, a quote inside a value is doubled, and
    // texts that are not split get a leading apostrophe.
    const QByteArray expected =
        "Kolva 300  ; Ser: 00000077; Firmware: FW 10.3.4\r\n"
        "\"#\";\"Zeit\";\"Anzeige 1\";\"Ausgang U1\";\"Ausgang U1\";\"Schalter #1\";\"Ein/Aus 1\";\r\n"
        "\" \";\" \";\" \";\"---\";\"---\";\"In1\";\" \";\r\n"
        "\"'2\";\"'2009-12-31 24:06:00\";\"'---\";\"---\";\"---\";\" Off\";\"'00000000\";\r\n"
        "\"'3\";\"'2009-12-31 24:07:00\";\"2\"\"1\";\"7\";\"900\";\" On\";\"'11111111\";\r\n";
    EXPECT_EQ(ReportGridReadAll(path), expected);

    ASSERT_TRUE(WriteReportCsv(path, QStringLiteral(","), {}, TwoRecords(), 0, 0, error));
    const QList<QByteArray> lines = ReportGridReadAll(path).split('\n');
    // Title, headers, names and units and one record make four lines; the fifth piece is the empty
    // rest after the last line end. Splitting at '\n' leaves the '\r' on each line.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[2], QByteArray("\" \",\" \",\"O2: %\",\"CO: ppm\",\"mV\",\"AnaOut U1\",\" \",\r"));
    EXPECT_EQ(lines[3], QByteArray("\"'1\",\"'2009-12-31 24:05:00\",\"20.9\",\"12\",\"4000\",\" On\",\"'00000101\",\r"));
}

TEST(ReportExport, AFailedWriteIsReported) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("a_folder"))));
    for (const char* name : {"no/such/folder/out.csv", "a_folder"}) {
        QString error;
        EXPECT_FALSE(WriteReportCsv(dir.filePath(QString::fromLatin1(name)), QStringLiteral(";"), {}, TwoRecords(),
                                    0, 2, error))
            << name;
        EXPECT_FALSE(error.isEmpty()) << name;
    }
    // The export must not replace a folder that has the name of the chosen file.
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("a_folder"))).isDir());
}

TEST(ReportExport, CopyTextOfASelection) {
    // Both ranges are given backwards: rows 1 to 0, then columns 3 to 2. The number column is put
    // in front although it is not selected, and cells are copied whole, not split as in the CSV.
    const QString text = ReportCopyText(TwoRecords(), 1, 0, 3, 2);
    EXPECT_EQ(text, QStringLiteral("#\tAnzeige 1\tAusgang U1\t\r\n"
                                   "1\tO2: 20.9 %\tCO: 12 ppm; 4000 mV\t\r\n"
                                   "2\t---\t---\t\r\n"));
}

} // namespace
