#pragma once

// What the module dialogs (range, gas type, averaging times, serial number) share: the caller that
// opened them, reading its captions, pausing its live reading while a dialog talks to the unit, the
// shared state they keep, and their registration.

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

// What the module dialogs keep besides the infrared settings (ctx.get<ModuleDialogState>()).
struct ModuleDialogState {
    static constexpr int Channels = 13;
    // The 8-digit text of the serial number last read back by the serial-number window.
    QString SerialNumberText;
    // Byte 2 (the upper limit of the averaging time) and byte 1 (the averaging rounder) of the
    // averaging cells 268 + 16 c, as the stand-alone and central-unit windows read them.
    std::array<int, Channels> AveragingTimes2{};
    std::array<int, Channels> AveragingRounders{};
};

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

// Sets OperationBusy around a first-generation dialog's writes and lets the menus follow it.
void SetOperationBusy(AppContext& ctx, bool busy);

// Registers the module dialogs in the window registry.
void RegisterModuleDialogs(AppContext& ctx);

// The write of the second-generation dialogs: [command, A, cell, offset, v0, v1] (command 16 writes
// v0 at the offset, command 18 the word v0, v1), the store frame [0, A] and the read of the cell,
// each through SendFrame to CurrentAddress with two attempts. The four data bytes read back (answer
// bytes 1 to 4, where a module slot answers them), or nothing when an exchange failed.
std::optional<std::array<uint8_t, 4>> WriteStoreReadModuleCell(AppContext& ctx, uint8_t command, int cell,
                                                               uint8_t offset, uint8_t v0, uint8_t v1 = 0);

} // namespace tervo
