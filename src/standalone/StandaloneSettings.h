#pragma once

#include "standalone/StandaloneVariant.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace tervo {

class AppContext;

// The settings of a stand-alone analyser that only these units have, as read by the window's
// settings reader; the settings the analysers share with the infrared modules (range, gas, unit,
// decimals, divider, rounders, zero shift and gas, averaging times, drive values) live in
// IrModuleState. Kept by the window (UnitReads<StandaloneSettings>(ctx), ir_module/WindowReads.h).
struct StandaloneSettings {
    int ExtraSettingFlags = 0;     // cell 30 byte 1: 2 corr. factor, 4 single point, 8 below zero, 16 over range
    int ErrorOverValue = 0;        // cell 59 bytes 1-2, s16, units of 10^-DP
    int ErrorBelowValue = 0;       // cell 59 bytes 3-4
    uint32_t CorrectionFactor = 0; // cell 127, factor x 1000
    int CalibrationGasCode = 0;    // cell 126 bytes 1-2
    int MeasuredGasCode = 0;       // cell 126 bytes 3-4
    int HeaterMode = 0;            // cell 74 byte 1, 0 to 2
    int HeaterSetting = 0;         // cell 74 byte 2
    int HeaterTemperature = 0;     // cell 74 bytes 3-4, hundredths of a degree
    // The last settings read got every cell. After a failed read the window shows "---" and keeps the
    // buttons that write to the unit disabled, so that nothing derived from a dead cell goes back.
    bool ReadOk = false;
};

// Bit values of the extra-settings flag byte (cell 30).
namespace ExtraFlag {
inline constexpr int UseCorrFactor = 2;
inline constexpr int UseSinglePoint = 4;
inline constexpr int BelowZero = 8;
inline constexpr int OverRange = 16;
} // namespace ExtraFlag

// Reads the variant's settings cells in their order into IrModuleState and StandaloneSettings
// (frmTCD and frmVorido: 1, 66, 256, 30, 59, 127, 126, 60, 264, 268 and the averaging cells, with
// divider 1; frmDrupa: 1, 66, 256, 60, 264, 67, 68, 65, the averaging cells and 71 to 74). A cell that
// does not answer leaves its values as they were; the result says whether every cell answered (also
// kept in StandaloneSettings::ReadOk).
bool ReadStandaloneSettings(AppContext& ctx, StandaloneVariant v);

// The unit identifier of txtID from cells 34 and 35: the "TxtCpu_029" text and the eight bytes in
// hexadecimal, or "xx" for all eight when a cell did not answer.
QString UnitIdentifierText(AppContext& ctx);

// The number format of the measured value by decimal-point code ("0" to "0.0000"); other codes give
// "0", and the code is then taken as 0.
QString ResultFormatOf(int& decimals);

// ---- Lamp, potentiometers and amplitude ----
// Each save below is true only when every one of its exchanges, the store command included, was answered
// and the cell read back holds what was written; it sends nothing after an exchange that got no answer.

// Cell 65 bytes 1 and 2 into ModulationFrequency and ModulationDuty; false (both as they were) when the
// read went unanswered.
[[nodiscard]] bool ReadLampSettings(AppContext& ctx);
// The lamp frequency: a number in the user's format, rounded, 1 to 254 (else nothing is sent); written
// to cell 65 offset 0, stored, read back. True when the unit holds it.
[[nodiscard]] bool ZapiszNastFreq(AppContext& ctx, const QString& text);
// The pulse width: a number in the user's format, rounded; outside 0 to 255 it is written as 0.
[[nodiscard]] bool ZapiszNastWyp(AppContext& ctx, const QString& text);
// Both potentiometers (cell 71 offsets 0 and 1), rounded; a value outside 0 to 255 sends nothing.
// True when the unit holds the rounded values.
[[nodiscard]] bool ZapiszNastPotencjometru(AppContext& ctx, double p0, double p1);
// The amplitude of channel i (cell 72 + i, 24 bits plus 8388608) and its adjust request (cell 71
// offset 2 + i, 85), stored and read back into Amplitude1 or Amplitude2. A value outside 0 to 8388607
// sends nothing. True when the unit holds the rounded value.
[[nodiscard]] bool ZapiszNastAmplitudy(AppContext& ctx, double value, int i);
// Cell 71 byte 1 into Potentiometer1 (after an amplitude change the unit sets it itself); false (the
// value as it was) when the read went unanswered.
[[nodiscard]] bool ReadMainPotentiometer(AppContext& ctx);

// ---- Gas lists and extra settings ----

// One gas of the extra settings' lists: its name, entry code and response factor (0 for "---"). A
// window adds an entry of its own (held) for a code the unit holds that no record names: it shows the
// code for what it is and is written back as read; it has no factor.
struct GasListEntry {
    QString name;
    int code = 0;
    double factor = 0;
    bool held = false;
};
// The entry a window adds for a code without a record: "???" and the code, or the gas table's name.
GasListEntry HeldGasEntry(int code);
struct StandaloneGasLists {
    QList<GasListEntry> calibration; // cbGazKal
    QList<GasListEntry> measured;    // cboGazMie
};
// The two lists from the records of "Sensors.tab" for the sensor kind ("TCD", "PID", "FIG"): a gas of
// any kind ("---") is in both, a gas of the kind in the measured list, and in the calibration list
// only when it may serve as calibration gas.
StandaloneGasLists WczytajListyGazow(const QString& sensorKind);
// The position of the entry with the code, or nothing.
std::optional<int> PositionOfCode(const QList<GasListEntry>& list, int code);
// The correction factor of two gases, measured / calibration, rounded to three decimals; nothing when
// the calibration gas has no factor.
std::optional<double> GasCorrectionFactor(double measuredFactor, double calibrationFactor);

// The extra settings as the frame shows them.
struct ExtraSettingsInput {
    bool useCorrFactor = false;
    bool useSinglePoint = false;
    bool belowZero = false;
    bool overRange = false;
    QString corrFactor;
    QString errBelow;
    QString errOver;
    int calibrationPosition = -1; // chosen item of cbGazKal, -1 none
    int measuredPosition = -1;    // chosen item of cboGazMie
};
// What the save writes.
struct ExtraSettingsValues {
    uint8_t flags = 0;
    uint16_t errBelowWord = 0;
    uint16_t errOverWord = 0;
    uint16_t calibrationCode = 0;
    uint16_t measuredCode = 0;
    uint32_t factor = 0;
};
// Checks every box before anything is written: the error values and the typed factor must be numbers
// in the user's format, each error word within 0 to 65535, both lists must have a chosen gas, and the
// factor written must be above 0 (a computed factor needs a calibration gas with a factor). Nothing
// when one is wrong. A factor is taken from the box when either gas is a held entry (no factor to
// compute it from); a box left at the factor the unit holds writes that factor as it is.
std::optional<ExtraSettingsValues> ExtraSettingsToWrite(AppContext& ctx, const ExtraSettingsInput& in,
                                                        const StandaloneGasLists& lists);
// Writes cells 30, 59 (below, over), 126 (calibration, measured gas) and 127 and stores. False when an
// exchange failed (the writes stop there).
[[nodiscard]] bool SaveExtraSettings(AppContext& ctx, const ExtraSettingsValues& values);

// ---- Range and gas type of the TCD/VOC and semiconductor units ----

// The range options of the range dialog: caption and value (ppm for 0 to 7, % for 8 to 15).
inline constexpr int RangeOptionCount = 16;
QString RangeOptionCaption(int k);
double RangeOptionValue(int k);
// The step of option k: value x 10^DP / 250, rounded.
int DeltaPPMWgNrZakresu(AppContext& ctx, int k);
// The option whose caption is the current range (ChannelRange x 250 / (Divider x 10^DP) in the user's
// number format with "ppm" or "%"), or -1.
int CurrentRangeOption(AppContext& ctx);
// Writes the step of range number n (1 to 16) to cell 66, stores, reads it back into ChannelRange.
// A step of 0 or above 32767 is refused without sending. True only when the write, the store command and
// the read-back were answered and the unit holds the step; nothing is sent after one that was not.
[[nodiscard]] bool ZapiszZakresDoEEPROM(AppContext& ctx, int n);
// Writes the gas code to cell 256 offset 0, stores, reads it back into ChannelGasType. True only when
// the write, the store command and the read-back were answered and the unit holds the code.
[[nodiscard]] bool ZapiszTypGazuDoEEPROM(AppContext& ctx, int code);

} // namespace tervo
