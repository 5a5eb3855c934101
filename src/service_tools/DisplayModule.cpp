/*
 * Sends the display module's commands, reads meaning out of the answers, and runs the external
 * program that flashes the module. The answer readers and the format tracker do no communication
 * themselves: a caller sends a command and hands over the result. For flashing, the settings give
 * a program name, which is resolved to a file, run with the built arguments, and its result turned
 * into text. The run waits in a local event loop, so other events are handled meanwhile.
 */
#include "service_tools/DisplayModule.h"

#include "core/AppContext.h"
#include "core/IniFiles.h"
#include "link/Commands.h"
#include "link/Exchange.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

namespace tervo {

namespace {

// The most of the loader's output a report shows: its end, where the result stands.
constexpr qsizetype ReportOutputChars = 4000;

} // namespace

Answer SendDisplayCommand(AppContext& ctx, uint8_t sub, std::array<uint8_t, 6> data, int answerLength) {
    return SendDisplayModuleCommand(ctx, sub, data, {.answerLength = answerLength});
}

DisplayModuleStatus StatusOfAnswer(const Answer& answer) {
    DisplayModuleStatus s;
    // The bytes of a failed answer are not looked at; known stays false, which tells "off" from
    // "not known".
    if (!answer.ok)
        return s;
    s.known = true;
    s.version = {answer[3], answer[4], answer[5]};
    // The two flags are independent: byte 6 = 2 means read-only with recordings off, 3 means both.
    s.recordingsOn = (answer[6] & 0x01) != 0;
    s.readOnly = (answer[6] & 0x02) != 0;
    return s;
}

QString FirmwareText(const DisplayModuleStatus& status) {
    return QStringLiteral("%1.%2.%3").arg(status.version[0]).arg(status.version[1]).arg(status.version[2]);
}

bool ToggleTook(const Answer& answer, uint8_t value) {
    return answer.ok && answer[2] == value;
}

std::optional<QImage> DecodeScreen(const QByteArray& answer) {
    // The exact length is required because the loops below index the whole bitmap without further
    // checks.
    if (answer.size() != ScreenBytes)
        return std::nullopt;
    QImage image(ScreenSide, ScreenSide, QImage::Format_RGB32);
    image.fill(ScreenBackground);
    const QRgb black = qRgb(0, 0, 0);
    constexpr int RowBytes = ScreenSide / 8;
    for (int y = 0; y < ScreenSide; ++y) {
        for (int j = 0; j < RowBytes; ++j) {
            const auto byte = static_cast<uint8_t>(answer.at(y * RowBytes + j));
            // Bit 7 is the leftmost point of its byte: for j = 2 and n = 5 the point is x = 16 + 7
            // - 5 = 18. Clear bits keep the background filled in above.
            for (int n = 7; n >= 0; --n) {
                if ((byte >> n) & 1)
                    image.setPixel(8 * j + 7 - n, y, black);
            }
        }
    }
    return image;
}

FormatProgressTracker::Step FormatProgressTracker::poll(uint8_t state, int count) {
    switch (state) {
    case 0:
    case 1:
        minimum_ = 0;
        maximum_ = count;
        value_ = 0;
        return Step::Running;
    case 2:
    case 3:
        // The count is what remains, measured against the range set by the last state 0 or 1. With
        // a maximum of 200, a count of 150 gives 50; the same count again is a stall, while 120
        // moves on to 80.
        if (value_ == maximum_ - count)
            return Step::Stalled;
        value_ = maximum_ - count;
        return Step::Running;
    case 4:
        value_ = maximum_;
        return Step::Completed;
    default:
        return Step::Failed;
    }
}

FlashLoaderSettings ReadFlashLoaderSettings(AppContext& ctx) {
    const QString section = QString::fromLatin1(FlashLoaderSection);
    return {ReadIni(ctx, section, QStringLiteral("LoaderPath"), QString::fromLatin1(DefaultFlashLoader)).trimmed(),
            ReadIni(ctx, section, QStringLiteral("LoaderPort"), QString()).trimmed()};
}

bool IsRunnableFile(const QString& path) {
    const QFileInfo info(path);
    // isFile() is needed beside isExecutable(), since directories can carry the execute permission
    // too.
    return !path.isEmpty() && info.isFile() && info.isExecutable();
}

QString ResolveLoaderProgram(const QString& program) {
    if (program.isEmpty())
        return {};
    // A bare name is searched on the PATH only. Anything with a "/" is taken as a path, a relative
    // one from the current directory.
    if (!program.contains(QLatin1Char('/')))
        return QStandardPaths::findExecutable(program);
    return IsRunnableFile(program) ? QFileInfo(program).absoluteFilePath() : QString();
}

QStringList FlashLoaderArguments(const QString& firmwarePath, const QString& serialDevice) {
    return {QStringLiteral("-b"), QStringLiteral("115200"),
            QStringLiteral("-w"), QFileInfo(firmwarePath).absoluteFilePath(),
            QStringLiteral("-v"), QStringLiteral("-g"),
            QStringLiteral("0x08000000"), serialDevice};
}

FlashLoaderResult RunFlashLoader(const QString& program, const QStringList& arguments,
                                 const std::function<bool(qint64)>& cancelRequested) {
    FlashLoaderResult result;
    QByteArray output; // the last FlashLoaderOutputKept bytes
    qint64 outputBytes = 0;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // With the null device as input, a loader that asks something reads end of file and does not
    // wait for a user.
    process.setStandardInputFile(QProcess::nullDevice());
    QEventLoop loop;
    // Set when the process has finished or could not start. Other process errors do not set it;
    // after a crash finished() still arrives.
    bool ended = false;
    const auto end = [&] {
        ended = true;
        loop.quit();
    };
    QObject::connect(&process, &QProcess::finished, &loop, end);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            end();
    });
    const auto cancelIfAsked = [&] {
        // Once cancelled is set the caller is not asked again, so terminate() and the kill timer
        // are started once.
        if (result.cancelled || ended || !cancelRequested || !cancelRequested(outputBytes))
            return;
        result.cancelled = true;
        process.terminate();
        // The process is the timer's context, so a kill still pending is dropped when the process
        // object goes away.
        QTimer::singleShot(FlashLoaderKillAfterMs, &process, [&process] { process.kill(); });
    };
    const auto take = [&] {
        const QByteArray bytes = process.readAll();
        // outputBytes counts everything received, also what is cut from the front of output below.
        outputBytes += bytes.size();
        output += bytes;
        if (output.size() > FlashLoaderOutputKept)
            output.remove(0, output.size() - FlashLoaderOutputKept);
    };
    QObject::connect(&process, &QProcess::readyRead, &loop, [&] {
        take();
        cancelIfAsked();
    });
    QTimer poll;
    // The timer lets a cancel through while the loader is silent, when readyRead does not fire.
    QObject::connect(&poll, &QTimer::timeout, &loop, cancelIfAsked);
    poll.start(100);
    process.start();
    // A failed start can be reported from within start(). quit() would then have come before
    // exec() and have no effect, and the loop would wait forever.
    if (!ended)
        loop.exec();
    poll.stop();
    if (process.error() == QProcess::FailedToStart) {
        result.error = process.errorString();
        return result;
    }
    result.started = true;
    // Fetches what arrived after the last readyRead. Decoding follows in one go, so a multi-byte
    // character split between two reads stays whole.
    take();
    result.output = QString::fromLocal8Bit(output);
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    // An exit code means something only after a normal exit; after a crash it stays -1.
    if (!result.crashed)
        result.exitCode = process.exitCode();
    return result;
}

QString FlashLoaderReport(const FlashLoaderResult& result) {
    QString text;
    // Cancelled is tested before crashed, because a loader ended by terminate() or kill() can also
    // count as crashed.
    if (!result.started)
        text = QStringLiteral("could not be started: ") + result.error;
    else if (result.cancelled)
        text = QStringLiteral("was cancelled.");
    else if (result.crashed)
        text = QStringLiteral("ended abnormally.");
    else
        text = QStringLiteral("ended with exit code %1.").arg(result.exitCode);
    const QString output = result.output.trimmed();
    if (!output.isEmpty())
        text += QStringLiteral("\r\n\r\n") + output.right(ReportOutputChars);
    return text;
}

} // namespace tervo
