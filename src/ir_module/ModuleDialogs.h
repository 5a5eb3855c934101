#pragma once

// What the module dialogs (range, gas type, averaging times, serial number, zero shift, divider, NTC
// calibration) share: the caller that opened them, reading its captions, pausing its live reading
// while a dialog talks to the unit, the shared state they keep, the writes of both generations, and
// their registration.

#include "ir_module/IrModuleMap.h"
#include "link/WriteVerify.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

class QObject;
class QWidget;

namespace tervo {

class AppContext;
class LiveReading;

// What the module dialogs keep besides the infrared settings, with the window that opens them
// (UnitReads<ModuleDialogState>(ctx), ir_module/WindowReads.h).
struct ModuleDialogState {
    static constexpr int Channels = 13;
    // The 8-digit text of the serial number last read back by the serial-number window.
    QString SerialNumberText;
    // Byte 2 (the upper limit of the averaging time) and byte 1 (the averaging rounder) of the
    // averaging cells 268 + 16 c, as the stand-alone and central-unit windows read them.
    std::array<int, Channels> AveragingTimes2{};
    std::array<int, Channels> AveragingRounders{};
    // The channel of the temperature sensor that the NTC dialog of the stand-alone analysers works on
    // (their "calib" buttons set 1 or 2). Channel 0 is the gas channel, so SetNtcChannel refuses it.
    int NtcChannel = 1;
};

// Sets ModuleDialogState::NtcChannel; false (and the channel kept) for a channel below 1.
bool SetNtcChannel(AppContext& ctx, int channel);

// The small analysers (types 27 to 30, 40 to 43 and 46) keep their range, divider and rounders in
// cells 66, 67 and 68 instead of 14, 15 and 16.
bool KeepsSettingsInSmallAnalyserCells(int deviceTypeCode);

// The rounders a channel can have, in option order: 1, 2, 5, 10, 50, 100.
const std::array<int, 6>& RounderChoices();

// The window that opened the dialog (CoreState::CallerForm), and its window name ("" when none).
QObject* CallerOf(AppContext& ctx);
QString CallerName(AppContext& ctx);

// The text (or another property) of a control of the caller, found by its object name. A caller that
// lacks the control is a fault of the program and is reported like a failed write (CallerProtocol.h).
QString ReadCallerText(QObject* caller, const QString& controlName, const char* property = "text");

// Stops every live reading of the caller for its lifetime and then starts again the ones that ran:
// a reading tick between a dialog's frames would make its exchange fail.
class CallerReadingPause {
public:
    explicit CallerReadingPause(AppContext& ctx);
    ~CallerReadingPause();
    CallerReadingPause(const CallerReadingPause&) = delete;
    CallerReadingPause& operator=(const CallerReadingPause&) = delete;

private:
    QList<QPointer<LiveReading>> paused_;
};

// Registers the module dialogs in the window registry.
void RegisterModuleDialogs(AppContext& ctx);

// The write of the second-generation dialogs: [command, A, cell, offset, v0, v1] (command 16 writes
// v0 at the offset, command 18 the word v0, v1), the store frame [0, A] (unless told not to) and the
// read of the cell, each through SendFrame to the unit of the running window with two attempts. The
// four data bytes read back (answer bytes 1 to 4, where a module slot answers them), or nothing when an exchange
// failed.
[[nodiscard]] std::optional<std::array<uint8_t, 4>>
WriteStoreReadModuleCell(AppContext& ctx, uint8_t command, CellNumber cell, uint8_t offset, uint8_t v0,
                         uint8_t v1 = 0, StoreAfterWrite store = StoreAfterWrite::Yes);

// The first-generation dialogs write through the cell wrappers, the second-generation ones through
// raw frames (above).
enum class DialogGeneration { First, Second };

// A word or byte written into one cell, stored (unless told not to) and the cell read back, by the
// dialog's generation: the four bytes read back, or nothing when an exchange failed. The caller
// compares what it wrote.
[[nodiscard]] std::optional<IrCellBytes> WriteAndReadBack(AppContext& ctx, DialogGeneration generation,
                                                          const CellWrite& write,
                                                          StoreAfterWrite store = StoreAfterWrite::Yes);

// The rounder (byte 1) of subrange cell 66 or 67 written, stored and read back into `stored`; true when
// the module holds the value.
[[nodiscard]] bool WriteSubrangeRounder(AppContext& ctx, int cell, int value, int& stored);

// The caller's rounder boxes after a rounder changed: on the main range Text8 and Text8a show the
// rounder and the second rounder; on a subrange Text8 shows the subrange's rounder and Text8a and
// its label Label17 are hidden.
void ShowRounderInCaller(AppContext& ctx);

} // namespace tervo
