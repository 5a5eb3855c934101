// The memory-card reports: a generated report of 200,000 records (about 51 MB) listed, opened and
// exported to CSV with the grid's default columns, on the export's default threads and on one
// thread, beside two yardsticks on the CSV's own bytes: a copy of the CSV file as cp makes it and a
// write() of its bytes from memory into a new file (the least any writer of that file costs). All four
// are timed alike, inside this process and in turn (seven rounds, each running all four, the order
// turning), so that the machine's load falls on each alike. Printed: the median of each and, on the
// medians of the rounds' ratios, the goals: the export's throughput at least 1.0 of the copy's, the
// export's time at most 1.5 times the write from memory (and, for information, the one-thread export
// against the copy, aim at least 0.35). A run that fails is printed as failed, and the program then
// ends with a non-zero status.
#include "BenchTurns.h"
#include "core/AppContext.h"
#include "core/CoreState.h"
#include "core/Ui.h"
#include "service_tools/ReportFile.h"
#include "service_tools/ReportGrid.h"
#include "service_tools/ReportsKolva.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace tervo;

namespace {

constexpr int Records = 200'000;

// CPU time (user and system) the process has used so far, in seconds.
double CpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Pages the process has touched for the first time so far (minor page faults): fresh memory, which
// on some machines costs more per page than the work done in it.
long PageFaults() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// A figure to three significant digits, in plain notation: 0.0155, 0.0230, 743, 1730.
std::string Sig3(double x) {
    const int magnitude = x > 0 ? static_cast<int>(std::floor(std::log10(x))) : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", std::max(0, 2 - magnitude), x);
    return text;
}

// Records one minute apart with every display and output in use.
ReportFileBuilder MakeReport() {
    ReportFileBuilder b(Records);
    b.serial(4711).identifier({1, 2, 3, 4, 0xAB, 0xCD, 0xEF, 0x10}).xyzCodes(1, 2, 3);
    for (int r = 0; r < Records; ++r) {
        const int minute = r % 60;
        b.time(r, {0x00, static_cast<uint8_t>((minute / 10) * 16 + minute % 10), 0x12, 0x31, 0x12, 0x24});
        b.recordByte(r, 9, static_cast<uint8_t>(r % 7));
        for (int j = 1; j <= 8; ++j)
            b.display(r, j, static_cast<uint8_t>(j), 100 * j + r % 1000, 1, static_cast<uint8_t>(j % 5));
        for (int p = 0; p < 8; ++p)
            b.output(r, p, static_cast<uint8_t>(p), 10 * p + r % 500, 0x01, 0, static_cast<uint16_t>(4000 + r % 16000));
        b.recordByte(r, 107, 1).recordByte(r, 108, static_cast<uint8_t>(r % 2)).recordByte(r, 113, 0x5A);
    }
    return b;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("cards"));
    QDir().mkpath(folder);
    const QString report = folder + QStringLiteral("/big.mrp");
    if (!MakeReport().save(report))
        return 1;
    const double megabytes = QFileInfo(report).size() / 1e6;

    AppContext ctx;
    ctx.ui().setScripted(true);
    ctx.get<CoreState>().DataFolder = dir.path();
    ctx.get<CoreState>().IniFileName = QStringLiteral("bench.ini");
    ReportGridColumns columns;
    BuildReportColumns(ctx, columns);
    for (int i = FirstHiddenDisplayColumn; i <= LastHiddenDisplayColumn; ++i)
        columns[static_cast<std::size_t>(i)].Visible = false;
    NumberVisibleColumns(columns);

    const QString csv = dir.filePath(QStringLiteral("big.csv"));
    QStringList headers;
    QStringList fields;
    for (const ReportGridColumn& c : columns)
        if (c.Id >= 0) {
            headers << c.Caption;
            fields << c.FieldName;
        }
    int decoded = 0;
    int failed = 0;
    // The whole path of the grid: list the folder, open the report, export every row; on the threads
    // given (0: the export's default, as many as help on the cores the program may use).
    const auto listAndExport = [&](int threads) {
        // A new file each time, as the copy below.
        QFile::remove(csv);
        clsReportsKolva reports(ctx);
        reports.setReportDirectory(folder);
        reports.LoadReportsFromDirectory();
        reports.setReportIndex(0);
        reports.LoadReportValues();
        decoded = reports.RecordCount();
        QString error;
        if (decoded != Records ||
            !ExportReportCsv(ctx, csv, QStringLiteral(";"), {reports.txtName, reports.txtSerial, reports.txtFirmVers},
                             reports.records(), headers, fields, 0, decoded - 1, reports.DecimalPoint(), error, {},
                             threads)) {
            std::printf("FAILED: export on %d thread(s), %d of %d records: %s\n", threads, decoded, Records,
                        qPrintable(error));
            ++failed;
        }
    };
    // "tervo_reports_bench THREADS RUNS": only the export path, RUNS times on THREADS threads, each run's
    // wall and CPU time and page faults printed; for a profiler.
    if (argc >= 3) {
        const int threads = QString::fromLocal8Bit(argv[1]).toInt();
        const int runs = QString::fromLocal8Bit(argv[2]).toInt();
        for (int i = 0; i < runs; ++i) {
            const double cpuBefore = CpuSeconds();
            const long faultsBefore = PageFaults();
            QElapsedTimer wall;
            wall.start();
            listAndExport(threads);
            std::printf("threads %d: %s s wall, %s s CPU, %ld page faults\n", threads,
                        Sig3(wall.nsecsElapsed() / 1e9).c_str(), Sig3(CpuSeconds() - cpuBefore).c_str(),
                        PageFaults() - faultsBefore);
        }
        return failed > 0 ? 1 : 0;
    }

    // The yardsticks work on the CSV's own bytes, as one export wrote them: a copy of that file as cp
    // copies it (std::filesystem::copy_file lets the kernel copy the bytes, without the start of a
    // process that running cp would add), and a write() of the same bytes from memory into a new file,
    // the least any writer of that file costs.
    listAndExport(0);
    const QString csvBytesFile = dir.filePath(QStringLiteral("bytes.csv"));
    QByteArray csvBytes;
    {
        QFile::remove(csvBytesFile);
        QFile written(csv);
        if (!written.open(QIODevice::ReadOnly) || (csvBytes = written.readAll()).isEmpty() ||
            !QFile::copy(csv, csvBytesFile)) {
            std::printf("FAILED: the first export gave no CSV to measure against\n");
            return 1;
        }
    }
    const qint64 csvSize = csvBytes.size();
    const std::filesystem::path from = QFile::encodeName(csvBytesFile).toStdString();
    const std::filesystem::path to = QFile::encodeName(dir.filePath(QStringLiteral("copy.csv"))).toStdString();
    const auto checkedExport = [&](int threads) {
        listAndExport(threads);
        if (QFileInfo(csv).size() != csvSize) {
            std::printf("FAILED: export on %d thread(s) wrote %lld bytes, the first %lld\n", threads,
                        static_cast<long long>(QFileInfo(csv).size()), static_cast<long long>(csvSize));
            ++failed;
        }
    };
    const auto copy = [&] {
        std::error_code error;
        std::filesystem::remove(to, error);
        const bool copied = std::filesystem::copy_file(from, to, error);
        if (!copied || std::filesystem::file_size(to, error) != static_cast<std::uintmax_t>(csvSize)) {
            std::printf("FAILED: copy of the CSV: %s\n", error.message().c_str());
            ++failed;
        }
    };
    const QByteArray writtenPath = QFile::encodeName(dir.filePath(QStringLiteral("written.csv")));
    const auto writeFromMemory = [&] {
        ::unlink(writtenPath.constData());
        const int fd = ::open(writtenPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        qint64 done = 0;
        while (fd >= 0 && done < csvSize) {
            const ssize_t n = ::write(fd, csvBytes.constData() + done, static_cast<size_t>(csvSize - done));
            if (n <= 0)
                break;
            done += n;
        }
        if (fd < 0 || ::close(fd) != 0 || done != csvSize) {
            std::printf("FAILED: write of the CSV's bytes from memory\n");
            ++failed;
        }
    };
    constexpr int Rounds = 7;
    const std::vector<std::vector<double>> times = bench::TimesInTurn(
        Rounds, {[&] { checkedExport(0); }, [&] { checkedExport(1); }, copy, writeFromMemory});
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double ours = median(times[0]);
    const double oneCore = median(times[1]);
    const double copied = median(times[2]);
    const double written = median(times[3]);
    const double csvMegabytes = csvSize / 1e6;
    std::printf("list, open and export of %d records (%.1f MB report, %.1f MB CSV), medians of %d rounds in turn: "
                "%s s, %s MB/s of CSV; on one thread %s s, %s MB/s\n",
                decoded, megabytes, csvMegabytes, Rounds, Sig3(ours).c_str(), Sig3(csvMegabytes / ours).c_str(),
                Sig3(oneCore).c_str(), Sig3(csvMegabytes / oneCore).c_str());
    std::printf("the CSV's bytes: copied as cp copies them %s s, %s MB/s; written from memory %s s, %s MB/s\n",
                Sig3(copied).c_str(), Sig3(csvMegabytes / copied).c_str(), Sig3(written).c_str(),
                Sig3(csvMegabytes / written).c_str());
    // Goals on the median of the rounds' ratios: the export at least as fast as the copy of its bytes
    // (throughput ratio at least 1.0) and at most 1.5 times the write of its bytes from memory.
    const double againstCopy = bench::MedianRatio(times[2], times[0]);
    const double againstWrite = bench::MedianRatio(times[0], times[3]);
    const double oneAgainstCopy = bench::MedianRatio(times[2], times[1]);
    const auto verdict = [](bool met) { return met ? "goal met" : "GOAL NOT MET"; };
    std::printf("export throughput / the copy's: %s (goal at least 1.0: %s); on one thread %s (aim at least 0.35)\n",
                Sig3(againstCopy).c_str(), verdict(againstCopy >= 1.0), Sig3(oneAgainstCopy).c_str());
    std::printf("export time / the write from memory: %s (goal at most 1.5: %s)\n", Sig3(againstWrite).c_str(),
                verdict(againstWrite <= 1.5));
    if (failed > 0)
        std::printf("%d run(s) failed: the figures above are not to be trusted\n", failed);
    return failed > 0 ? 1 : 0;
}
