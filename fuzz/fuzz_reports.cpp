// The memory-card report reader on any file: the listing and the decoding never read outside the
// file, decode no more records than the file's size promises, and every value text can be made.
#include "FuzzSupport.h"

#include "core/AppContext.h"
#include "core/CoreState.h"
#include "core/Ui.h"
#include "service_tools/ReportFile.h"
#include "service_tools/ReportsKolva.h"

using namespace tervo;

namespace {

const char* const Fields[] = {"number",  "datetime", "status",  "display1", "display8", "anaout1", "anaout4",
                              "anaout5", "anaout8",  "relay1",  "relay2",   "pwm3",     "inouts1", "inouts2"};
const char* const Types[] = {"formated", "value", "valueOnDP"};
// Value texts are made for this many records of each input; the decoding covers them all.
constexpr int RecordsToText = 8;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::App();
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    // The rules on the bytes alone.
    const ReportHeaderInfo info = ReadHeaderInfo(ReportFileBytes::Whole(bytes));
    const int expected = RecordCountOfSize(bytes.size());
    const ReportDecodeResult decoded =
        DecodeReportRecords(bytes, expected, info.FirmwareNumber, info.DeviceName);
    FUZZ_CHECK(static_cast<int>(decoded.records.size()) <= expected);
    FUZZ_CHECK(decoded.truncated == (static_cast<int>(decoded.records.size()) < expected));

    // The reader on the same bytes as a file of a report folder.
    const QString folder = fuzz::ScratchDir() + QStringLiteral("/cards");
    QDir().mkpath(folder);
    fuzz::WriteFile(folder + QStringLiteral("/fuzz.mrp"), data, size);
    AppContext ctx;
    ctx.ui().setScripted(true);
    CoreState& core = ctx.get<CoreState>();
    core.DataFolder = fuzz::ScratchDir();
    core.IniFileName = QStringLiteral("fuzz.ini");
    clsReportsKolva reports(ctx);
    reports.setReportDirectory(folder);
    FUZZ_CHECK(reports.LoadReportsFromDirectory());
    FUZZ_CHECK(reports.ReportCount() == (size == 0 ? 0 : 1));
    if (reports.ReportCount() == 0)
        return 0;
    reports.setReportIndex(0);
    FUZZ_CHECK(reports.ReportRecordsCount() == expected);
    const bool loaded = reports.LoadReportValues();
    FUZZ_CHECK(loaded == !decoded.records.empty());
    if (!loaded)
        return 0;
    FUZZ_CHECK(reports.RecordCount() == static_cast<int>(decoded.records.size()));
    for (int r = 0; r < std::min(reports.RecordCount(), RecordsToText); ++r)
        for (const char* field : Fields)
            for (const char* type : Types) {
                const QString text = reports.RecordValueOf(r, QString::fromLatin1(field), QString::fromLatin1(type));
                FUZZ_CHECK(text != QStringLiteral("error RecordValue"));
            }
    return 0;
}
