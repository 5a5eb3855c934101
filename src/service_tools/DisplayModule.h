#pragma once

// The display/communication module's own commands: every frame is [13, sub-command, ...] and goes to
// the module whatever unit is addressed. Here are the frames, what their answers mean, the screen
// image, the steps of a format of the module's memory and the command line of the outside flash
// loader that programs the module. Nothing here shows a window.

#include "link/Answer.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace tervo {

class AppContext;

namespace DisplaySub {
inline constexpr uint8_t SourcesChanged = 0;
inline constexpr uint8_t Status = 9;
inline constexpr uint8_t Screen = 17;
inline constexpr uint8_t FormatProgress = 23;
inline constexpr uint8_t Recordings = 24;
inline constexpr uint8_t MassStorage = 25;
inline constexpr uint8_t ProgrammingMode = 32;
} // namespace DisplaySub

// Argument bytes (frame byte 2) of the toggles, echoed in answer byte 2 when the module took them.
inline constexpr uint8_t RecordingsOnValue = 204;
inline constexpr uint8_t RecordingsOffValue = 51;
inline constexpr uint8_t ReadOnlyValue = 85;
inline constexpr uint8_t ReadWriteValue = 170;
// MassStorageReadOnly while the module's storage is read-only, and while it is read/write.
inline constexpr uint8_t MassStorageIsReadOnly = 255;
inline constexpr uint8_t MassStorageIsReadWrite = 0;

// The screen: 128 rows of 16 bytes, one bit a point, the most significant bit the leftmost point.
inline constexpr int ScreenSide = 128;
inline constexpr int ScreenBytes = ScreenSide * ScreenSide / 8;

// Sends one quiet frame [13, sub, data...] with two attempts; answerLength as in SendFrame. Returns
// the answer.
Answer SendDisplayCommand(AppContext& ctx, uint8_t sub, std::array<uint8_t, 6> data = {}, int answerLength = 0);

// What the status answer [13, 9, ...] says. Without a valid answer nothing is known.
struct DisplayModuleStatus {
    bool known = false;
    std::array<uint8_t, 3> version{}; // answer bytes 3, 4, 5
    bool recordingsOn = false;        // byte 6 bit 0
    bool readOnly = false;            // byte 6 bit 1
};
DisplayModuleStatus StatusOfAnswer(const Answer& answer);
// "2.1.7": the version bytes in decimal joined by ".".
QString FirmwareText(const DisplayModuleStatus& status);

// Whether a toggle took: the exchange got an answer and its byte 2 echoes the value sent.
bool ToggleTook(const Answer& answer, uint8_t value);

// The screen image of a 2048-byte answer: 128 x 128 points, set bits black on the module's green
// (RGB 191, 255, 191). Nothing for an answer of any other length.
std::optional<QImage> DecodeScreen(const QByteArray& answer);
inline constexpr QRgb ScreenBackground = qRgb(191, 255, 191);

// The progress of a format of the module's memory, one poll [13, 23] a tick. Answer byte 2 is the
// state, bytes 3 and 4 (low first) a count: states 0 and 1 set the range 0..count, states 2 and 3
// give the count still to do, state 4 is the end. A poll that shows no progress since the last one
// ends the format as failed; so does any other state (255 when the poll got no answer).
class FormatProgressTracker {
public:
    enum class Step {
        Running,   // keep polling
        Stalled,   // no progress since the last poll: failed, and the screen reading stays off
        Completed, // the module reports the end: the bar is full
        Failed,    // the module reports another state: failed, and the screen reading runs again
    };
    Step poll(uint8_t state, int count);

    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }
    int value() const { return value_; }

private:
    int minimum_ = 0;
    int maximum_ = 0;
    int value_ = 0;
};

// ---- The outside flash loader ----

// Where the loader is found and which serial port it programs through: INI section "DisplayXDP",
// keys "LoaderPath" (a program name looked up on the PATH, or a path) and "LoaderPort" (empty: the
// port the program itself uses).
struct FlashLoaderSettings {
    QString program;
    QString port;
};
inline constexpr char FlashLoaderSection[] = "DisplayXDP";
inline constexpr char DefaultFlashLoader[] = "stm32flash";
FlashLoaderSettings ReadFlashLoaderSettings(AppContext& ctx);

// The loader's program file: a name without "/" is looked up on the PATH; empty when no executable
// file is found.
QString ResolveLoaderProgram(const QString& program);
// True for an existing file that may be run.
bool IsRunnableFile(const QString& path);

// The loader's arguments (stm32flash): write the firmware at 115200 baud with verification and start
// the program at the beginning of flash, over the serial device. The firmware path and the device are
// single arguments whatever they hold; the path is made absolute, so it never reads as an option.
QStringList FlashLoaderArguments(const QString& firmwarePath, const QString& serialDevice);

// How much of a loader's output is kept: its last 64 KB.
inline constexpr qsizetype FlashLoaderOutputKept = 64 * 1024;
// How long a loader told to end gets before it is killed.
inline constexpr int FlashLoaderKillAfterMs = 3000;

// How a loader run ended.
struct FlashLoaderResult {
    bool started = false; // false: the program could not be started (error says why)
    bool crashed = false;
    bool cancelled = false; // ended on the user's request
    int exitCode = -1;
    QString error;
    QString output; // the last FlashLoaderOutputKept bytes of standard output and error
};
// Runs the loader without a shell and waits for its end, keeping the events flowing. cancelRequested
// (when given) is asked, with the number of output bytes so far, whenever output arrives and a few
// times a second; once it answers true the loader is told to end, and killed when it has not ended
// FlashLoaderKillAfterMs later.
FlashLoaderResult RunFlashLoader(const QString& program, const QStringList& arguments,
                                 const std::function<bool(qint64 outputBytes)>& cancelRequested = {});
// What the window tells at the end of a run after FlashLoaderReportHead: the exit code (or why there
// is none) and the loader's output.
inline constexpr char FlashLoaderReportHead[] = "The flash loader ";
QString FlashLoaderReport(const FlashLoaderResult& result);

} // namespace tervo
