#pragma once

// Reading and saving the central unit's main settings: the cells in their fixed order, the numbered
// steps of the save, the INI values read and written alongside and the store commands. Both work on
// the unit the running window talks to (slot 0 of its device).

#include "variables/MainSettingsModel.h"

#include <QString>

#include <vector>

namespace tervo {

class AppContext;

// What outlives the window: the step the last save reached ("0" ... "22"), which the error message of
// a save shows, also when the next save cannot even start. Reached with ctx.get<MainSettingsState>().
struct MainSettingsState {
    QString SaveStep;
};

// Reads every setting into both copies. A read that fails is never taken as data: the settings of that
// cell keep their values and stay unknown until a read gives them. At the reads the sequence depends
// on (the fuel cells, the pump, the cells 33 to 66, the RS485 address) a failure ends it. True when the
// sequence ran to its end and the last read (the blow-back time) succeeded.
bool ReadMainSettings(AppContext& ctx, MainSettingsModel& m);
// Its two parts: the display settings (cells 62, 63, 52 to 59, on stand-alone analysers cell 74, and
// the INI flags of the displays) and the service and auxiliary-channel settings (cells 0, 71, 68, 126
// to 140).
void OdczytajNastawyDisplayow(AppContext& ctx, MainSettingsModel& m);
void OdczytajNastawySerwisowe(AppContext& ctx, MainSettingsModel& m);

// How a save ended.
struct MainSettingsSaveResult {
    bool ok = false;
    // Not empty: the save refused to start, because settings it would write were never read (nor
    // typed); nothing was written. The pages that hold them, by tab index.
    std::vector<int> unreadPages;
    QString error; // the text of a run-time error (a value that does not fit its cell), if one ended it
    // The unit answered at least one exchange of the save: it may hold part of it, so the window reads
    // it again. False when the save wrote nothing (refused, a value that does not fit, no answer at all).
    bool unitAnswered = false;
};

// Writes the edited copies in the fixed order of numbered steps, setting SaveStep; every exchange is
// tested and the first that the unit did not answer ends the save at its step (nothing after it is
// sent). Every value is put into its bytes before the first write: one that does not fit ends the save
// at its step with nothing written. Refused, with nothing written, when a setting the save would write
// is not known. OperationBusy is set while it runs.
[[nodiscard]] MainSettingsSaveResult SaveMainSettings(AppContext& ctx, MainSettingsModel& m);

// The pages holding settings that the save of this unit type would write but that are not known.
std::vector<int> UnreadPagesForSave(const MainSettingsModel& m);

// Tells the user why a save did not go through: the pages whose settings could not be read, or the
// save error with the step it reached.
void ReportSaveFailure(AppContext& ctx, const MainSettingsModel& m, const MainSettingsSaveResult& result);

// The sensor condition during zeroing (cell 13 byte 1, types 28 and 30 only): written at once, without
// a store command, and read back. False when an exchange failed or the unit holds something else (the
// window then shows "Error, don't save."); SensorCondition then keeps what the unit was last known to
// hold. Other types do nothing and give true.
[[nodiscard]] bool WriteSensorCondition(AppContext& ctx, MainSettingsModel& m, bool on);

} // namespace tervo
