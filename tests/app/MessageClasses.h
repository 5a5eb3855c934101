#pragma once

// What each message box a window shows tells the user: that the unit took an action (success), that
// an action failed or was refused (failure), a question, or information. One table for every generic
// test, by the box's dictionary key, or for a box with a literal text by that text as the source writes
// it (without the data the box adds after it). A box no entry names fails the test that meets it; an
// entry that no source file names any longer fails MessageClasses.EveryEntryIsUsedBySource.

#include "core/Ui.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace tervo::test {

enum class Told { Success, Failure, Question, Information };

struct ToldEntry {
    const char* box; // dictionary key, or literal text
    Told told;
};

inline const std::vector<ToldEntry>& ToldTable() {
    using enum Told;
    static const std::vector<ToldEntry> table{
        // ---- Success: the unit took a save, a zero, a calibration or a removal ----
        {"TxtMsg_001", Success},    // The setting has been saved.
        {"TxtMsg_026", Success},    // The module has been zeroed.
        {"TxtMsg_040", Success},    // The calibration has been written into the analyser.
        {"TxtMsg_042", Success},    // The factory calibration has been written.
        {"TxtMsg_046", Success},    // The zero correction has been removed.
        {"TxtMsg_050", Success},    // The settings were saved in the unit.
        {"TxtMsg_066", Success},    // The settings were saved in the analyser.
        {"TxtMsg_080", Success},    // The gas type was saved.
        {"TxtMsg_140", Success},    // The factory copy has been restored.
        {"TxtMsg_p_005", Success},  // The averaging times have been saved.
        {"TxtMsg_p_014", Success},  // The module stored the new settings.
        {"TxtMsg_p_035", Success},  // The module has been zeroed.
        {"TxtMsg_p_036", Success},  // The CO2 correction has been saved.
        {"TxtMsg_p_040", Success},  // The O2 correction has been saved.
        {"TxtMsg_p_056", Success},  // The calibration has been written.
        {"TxtMsg_p_058", Success},  // The factory calibration has been saved.
        {"TxtMsg_p_062", Success},  // The zero has been removed.
        {"TxtMsg_p_063", Success},  // The correction has been saved.
        {"TxtMsg_p_092", Success},  // The measuring range has been saved.
        {"TxtQYR_033", Success},    // The CH4 correction factor has been saved.
        {"frmAIN_034", Success},    // The analogue inputs were saved.
        {"frmQYR2_035", Success},   // The pressure compensation has been saved.
        {"frmQYR2_039", Success},   // The calibration gas has been changed.
        {"frmQYRCal_005", Success}, // Stored calibration
        {"txtFlashEE_009", Success}, // The memory of the unit was written.
        {"TxtIR_Co2CorrectionSaved", Success}, // The CO2 correction factor has been saved in the module.
        {"TxtIR_O2CorrectionSaved", Success},  // The O2 correction factor has been saved in the module.
        {"Done!", Success},
        {"Format completed succesfully!", Success},
        {"Ustawiono czas wg czasu komputera!", Success},
        {"Zmiana typu gazu zakończona powodzeniem", Success},

        // ---- Failure: the unit did not take an action, or the action was refused as it stood ----
        {"TxtBlk_015", Failure},    // The range was not saved: the unit did not confirm it.
        {"TxtIR_NoAnswer", Failure}, // The module did not answer. Nothing was confirmed.
        {"TxtIR_CorrectionNotSaved", Failure}, // The correction factor has not been saved in the module.
        {"TxtLink_NotRead", Failure}, // These cells could not be read ..., so nothing was written to them
        {"TxtLink_AnalyserChanged", Failure}, // The analyser the window read is no longer at its address
        {"TxtLink_IdentityNotRead", Failure}, // Who the analyser is could not be read, so nothing was written
        {"TxtMDIG_049", Failure},             // Not connected (the window's unit is not reached)
        {"TxtLink_LineBusy", Failure},        // Another exchange is still running: pick the item again later
        {"TxtLink_Unfinished", Failure}, // An earlier action on this unit stopped half-way ... nothing is stored
        {"TxtLink_HalfWay", Failure},    // The action stopped half-way ...: the unit may now hold the cells named
        {"TxtMsg_006", Failure},    // The operation failed. Check the connection and try again.
        {"TxtMsg_019", Failure},    // No unit answers at this device number. (also: a switch the unit did not take)
        {"TxtMsg_021", Failure},    // The channel type was not saved: the unit did not confirm it.
        {"TxtMsg_043", Failure},    // Writing the calibration into the analyser failed.
        {"TxtMsg_049", Failure},    // Saving the settings in the analyser failed.
        {"TxtMsg_052", Failure},    // The settings could not be saved.
        {"TxtMsg_060", Failure},    // The gas type has not been changed.
        {"TxtMsg_061", Failure},    // The recording file cannot be written
        {"TxtMsg_065", Failure},    // The value is outside its range. (also: the unit did not keep a value written)
        {"TxtMsg_074", Failure},    // The module did not keep the value written (...)
        {"TxtMsg_075", Failure},    // The settings were changed but not saved.
        {"TxtMsg_078", Failure},    // No analyser was found. Check the cable and the connection settings.
        {"TxtMsg_132", Failure},    // No answer from the module.
        {"TxtMsg_152", Failure},    // (an analogue-input calibration point the unit did not take)
        {"TxtMsg_p_006", Failure},  // The module did not store the new value.
        {"TxtMsg_p_037", Failure},  // The module did not store the new setting.
        {"TxtQYR_034", Failure},
        {"TxtSA_003", Failure},     // The extra settings were not saved: every value must be a number that fits ...    // The CH4 correction factor could not be saved.
        {"TxtQYR_NotRead", Failure}, // Some settings of the module could not be read, so they cannot be changed now.
        {"TxtTT_NotRead", Failure},  // These work-mode cells could not be read, so nothing can be saved until they are read again
        {"TxtDisp_NotRead", Failure}, // The display sources could not be read, so they cannot be saved
        {"frmAIN_035", Failure},    // The analogue inputs could not be saved.
        {"txtFlashEE_006", Failure}, // The data could not be saved.
        {"txtFlashEE_008", Failure}, // Writing to the unit failed: the unit did not confirm the data.
        {"txtCert_005", Failure},   // A channel code of the images is no measured variable; no files were written.
        {"Brak polaczania FTP.", Failure},
        {"Cannot write! Exit!", Failure},
        {"Error", Failure},
        {"Error: Save CO Cor", Failure},
        {"Error: Save DP", Failure},
        {"Error: Save PressCor", Failure},
        {"Error: Save Range", Failure},
        {"Error: Save Unit", Failure},
        {"Error: Save ZeroShift", Failure},
        {"Error: SaveGazType", Failure},
        {"Error: Store", Failure},
        {"Error: Dir Selection\r\n", Failure},
        {"Errors - Factory Calibration cannot be restored", Failure},
        {"Format Failed!", Failure},
        {"Zmiana typu gazu nie powiodła się", Failure},
        {"FTP error-code: ", Failure},

        // ---- Question ----
        {"TxtFolka_001", Question},  // Restore the factory defaults of the sensor unit? ...
        {"TxtIRNTC_007", Question},  // Are you sure?
        {"TxtMsg_137", Question},    // The settings will be replaced by the factory copy. ...
        {"TxtMsg_148", Question},    // Write the default work-mode settings to the analyser?
        {"TxtMsg_p_003", Question},  // Write the averaging times into the module?
        {"TxtMsg_p_089", Question},  // Change the measuring range to: ...
        {"TxtMsg_p_091", Question},  // Write the new setting into the module?
        {"TxtMsg_p_093", Question},  // The module has this range already: ...
        {"frmQYR2_038", Question},   // Change the calibration gas of the module?
        {"TxtTT_066", Question},     // Are you sure?
        {"TxtTT_067", Question},     // Restart the measuring cycle now?
        {"Txt_DoYouReally", Question}, // Do you really want to save the settings in the analyser?
        {"frmQYRCal_001", Question}, // Do you want to continue?
        {"frmVElch_020", Question},  // Load the standard sensitivity matrix and references into the module?
        {"frmVElch_032", Question},  // The factory backup in the module will be overwritten ...
        {"Are you sure?", Question},
        {"Are You sure to format internal storage memory\r\nAll raport will be permanently deleted!", Question},
        {"Do you want to change the date of manufacture for this module?", Question},

        // ---- Information: what the user must choose or enter first, and what the window found ----
        {"TxtBlk_013", Information},   // The maximum of the range must not be below its minimum.
        {"TxtBlk_003", Information},   // These measured variables are delivered by more than one channel: ...
        {"TxtBlk_018", Information},   // ...: the gas code of the channel is unknown; the channel is left out.
        {"TxtCpu_012", Information},   // Channel n ... (a variable of the results table the unit lacks)
        {"TxtDivIR_007", Information}, // Choose a divider.
        {"TxtDivIR_008", Information}, // Choose a rounder.
        {"TxtDivIR_009", Information}, // Choose the second rounder.
        {"TxtDivIR_010", Information}, // Choose the decimal places.
        {"TxtDivIR_011", Information}, // Choose a unit.
        {"TxtIR_O2CorrectionPositive", Information}, // The O2 correction factor must be 0 or negative. ...
        {"TxtKolva_001", Information}, // The reference must be a number that the unit can take.
        {"TxtMsg_003", Information},   // Wrong access code.
        {"TxtMsg_004", Information},   // Choose an averaging time in every row.
        {"TxtMsg_007", Information},   // The serial number must be a number from 0 to 99999999.
        {"TxtMsg_028", Information},   // The measuring range is not set. Set the range before calibrating.
        {"TxtMsg_055", Information},   // The zero shift is not valid.
        {"TxtMsg_064", Information},   // Choose a measuring range.
        {"TxtMsg_134", Information},   // Enter a whole number from 0 to 99999999.
        {"TxtMsg_150", Information},   // This analyser needs program version ...
        {"TxtLink_HalfWayOther", Information}, // At ... there is now another analyser: nothing of the earlier action put back
        {"TxtMsg_154", Information},   // Another unit has this address. Choose a free device number.
        {"TxtMsg_p_001", Information}, // Choose an averaging time in every row.
        {"TxtMsg_p_007", Information}, // Choose a divider.
        {"TxtMsg_p_008", Information}, // Choose a rounder.
        {"TxtMsg_p_009", Information}, // Choose a rounder for each subrange.
        {"TxtMsg_p_041", Information}, // The measuring range is not set. Set the range before calibrating.
        {"TxtMsg_p_088", Information}, // Check the gas type shown in the service window.
        {"TxtMsg_p_095", Information}, // Choose a measuring range.
        {"TxtMsg_p_096", Information}, // Check the values: the zero shift must lie within 0 to 4000 ppm ...
        {"TxtSmB_008", Information},   // Choose the sensor type first.
        {"frmVElch_030", Information}, // Every matrix entry must be a whole number from ... Nothing was written.
        {"frmVElch_031", Information}, // The reference must be a whole number from -32768 to 32767. Nothing was sent.
        {"TxtTT_043", Information},    // The command cannot be sent in this phase.
        {"frmQYR2_030", Information},  // The value is out of range.
        {"frm_flashMMC_007", Information}, // No report files were found in the report folder.
        {"txtPaDr_015", Information},  // The logger memory holds no records.
        {"txtCert_002", Information},  // Every channel needs a sensor type and a serial number ... Nothing was written.
        {"Dziwna plytka w slocie #", Information},
        {"Elch", Information},
        {"Entered value must be an integer between 0 and 255", Information},
        {"Range Error, Slot: ", Information},
        {"COM: ", Information},
        {"Incorrect temperature values!", Information},
        {"Incorrect value of calibration gas!", Information},
        {"Nie udalo sie wykryc miejsca zainstalowania programu 'STM Flash Loader'\r\n\r\nProsze wkazac miejsce jego "
         "instalacji.",
         Information},
        {"Not implemented yet", Information},
        {"s", Information},
    };
    return table;
}

// The name a box goes by in the table: its dictionary key, or its literal text.
inline QString MessageName(const ShownMessage& m) {
    return m.textKey.isEmpty() ? m.literal : m.textKey;
}

// What the box tells. A box no entry names fails the running test (and counts as information).
inline Told ToldBy(const ShownMessage& m) {
    const QString name = MessageName(m);
    const auto& table = ToldTable();
    const auto it = std::find_if(table.begin(), table.end(),
                                 [&](const ToldEntry& e) { return name == QString::fromUtf8(e.box); });
    if (it != table.end())
        return it->told;
    ADD_FAILURE() << "a message box the table in MessageClasses.h does not class: \"" << name.toStdString()
                  << "\" (\"" << m.text.toStdString() << "\")";
    return Told::Information;
}

// The boxes shown since the last clearShown that tell a success, by name.
inline QStringList SuccessTold(const Ui& ui) {
    QStringList said;
    for (const ShownMessage& m : ui.shown()) {
        if (ToldBy(m) == Told::Success)
            said << MessageName(m);
    }
    return said;
}

// Whether a box shown since the last clearShown tells a failure.
inline bool FailureTold(const Ui& ui) {
    const QList<ShownMessage>& shown = ui.shown();
    return std::any_of(shown.begin(), shown.end(), [](const ShownMessage& m) { return ToldBy(m) == Told::Failure; });
}

} // namespace tervo::test
