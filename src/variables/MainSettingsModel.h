#pragma once

// The central unit's main settings as the main settings window edits them: every setting as read from
// the unit (or the INI file) and as edited, the rules that turn a setting into the text a control
// shows and an edit back into the setting, which control marks a change, and which pages the window
// offers. No widgets: the window binds its controls to this model; the reading and saving sequences
// are in MainSettingsSequences.h.
//
// Values are held in the form the unit stores them (whole numbers in their cell's scale), except
// where an edit gives a real number that the save rounds (minimum flow, flow limits, pressure limit,
// thresholds). Cells are memory type 0 of the unit at slot 0.

#include "core/Conversions.h"
#include "core/ValuePairs.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace tervo {

class AppContext;

// A setting as read and as edited, and whether its value is known: read whole from the unit (or the
// INI file) or typed by the user. A setting whose read failed stays unknown and a save refuses to
// write it; a failed read never becomes a value.
template <class T> struct Setting : ValuePair<T> {
    bool known = false;

    // Both copies take a value that was read.
    void loadRead(const T& value) {
        this->load(value);
        known = true;
    }
    // The user entered the value.
    void type(const T& value) {
        this->edited = value;
        known = true;
    }
};

// Which copy of the settings a control shows.
enum class Copy { Device = 0, Edited = 1 };

template <class T> const T& CopyOf(const ValuePair<T>& pair, Copy copy) {
    return copy == Copy::Device ? pair.read : pair.edited;
}

// ---- Pages ----

// The window's pages by tab index 0..18, each with its page number (10, 11 ... 92): whole tens are
// groups, the others pages of the group of their ten.
inline constexpr int PageCount = 19;
int PageNumber(int tab);
// The pages the window offers a unit, by tab index (SetPageVisibility): by its type code, the service
// level and whether a TCD sensor sits on the central unit's sub-bus. A stand-alone analyser's Pitot
// page is not offered either.
std::array<bool, PageCount> PageVisibility(int typeCode, bool serviceMode, bool tcdSensorPresent);
// The dictionary key of a page's name in the tree ("TxtMSP_" and the tab index; the pump page of a
// stand-alone analyser "TxtMSP_66").
QString PageNameKey(int tab, int typeCode);
// The page's name, or its page number when the dictionary has no text for it.
QString PageName(AppContext& ctx, int tab, int typeCode);

// ---- Fixed tables ----

inline constexpr int FuelNameLength = 20;
inline constexpr int MgFactorCount = 16;
inline constexpr int DisplayCount = 8;
inline constexpr int AuxRowCount = 12;

// The gases of the ppm to mg/m3 factors (cells 533 + i) and the factors the default button writes.
extern const std::array<const char*, MgFactorCount> MgFactorGases;
extern const std::array<double, MgFactorCount> MgFactorDefaults;

// The numeric fuel parameters of cells 25 to 29, in the order the save writes them.
enum class FuelParameter { Co2Max, HeatingValue, A1, B, Alpha, ReferenceO2, Vss, Vair, DewPoint };
inline constexpr int FuelParameterCount = 9;

// The device configuration (bits 3..5 of the configuration byte) of the options optDevConfiguration(0)
// to (3): "Compact (RV2)", "Split", "Twin split", "Compact (RV3)".
inline constexpr std::array<int, 4> DeviceConfigurationCodes{0x00, 0x30, 0x18, 0x20};
inline constexpr int DeviceConfigurationMask = 0x38;
inline constexpr int TwinSplitOption = 2;

// The phases of the display modes.
enum class ModeGroup { Measure, MeasureAuxOdd, MeasureAuxEven };

// ---- Rules shared by the fields ----

// A real number as a whole number, half to even; beyond the range of int it stays at the end of the
// range (such a value does not fit any cell, and the save refuses it there).
int WholeNumber(double value);

// The pump capacity the up-down control can show (0..254).
inline constexpr int PumpMaximum = 254;
// The shortest storage period on the memory card for users below the service level, in seconds.
inline constexpr int UserMinimumStoragePeriod = 10;
// A threshold of an auxiliary-channel variable that is not set.
inline constexpr int ThresholdNotSet = 32767;

// What the displays page shows of one display row (LayoutDisplays), from one copy of the settings.
struct DisplayRowLayout {
    bool offered = false;       // the row is offered for the unit type
    bool auxBoxVisible = false; // chkDispAux(i)
    bool measureFrame = false;  // frmDispModeWhenM(i)
    bool auxFrames = false;     // frmDispModeWhenMAEven(i) and frmDispModeWhenMAOdd(i)
};

class MainSettingsModel {
public:
    // The unit at slot 0 of the window's device as the window opens: its type code and the access level.
    explicit MainSettingsModel(AppContext& ctx);

    uint8_t TypeCode = 255;
    bool ServiceMode = false;

    // ---- Result calculation (pages 11 to 15) ----
    Setting<bool> Co2FromO2;  // cell 65 byte 0: 85 on
    Setting<int> NoShare;     // cell 69 bytes 0-1: percent x 100
    Setting<int> PitotFactor; // cell 69 bytes 2-3: factor x 100
    // Cells 20 to 24: FuelNameLength characters, blanks after the name.
    Setting<QString> FuelName;
    std::array<Setting<int>, FuelParameterCount> FuelParameters; // by FuelParameter
    Setting<bool> GaseousFuel;                                   // cell 29 byte 0: 0 gaseous
    std::array<Setting<int>, MgFactorCount> MgFactors;           // cells 533 + i: mg/m3 per ppm x 1000

    // ---- Working parameters (pages 21 to 29) ----
    Setting<int> TargetTemperature; // cell 66 bytes 0-1: degrees C x 100 (signed)
    Setting<int> TargetHysteresis;  // cell 66 byte 2: degrees C x 100, 0..255
    Setting<bool> TargetActive;     // cell 66 byte 3: 85 on
    Setting<int> PumpCapacity;      // cell 2 byte 0 (type 40: byte 3)
    Setting<int> PumpFlags;         // cell 2 byte 1
    Setting<double> MinimumFlow;    // cell 2 bytes 2-3: litres per hour x 10
    Setting<double> FlowMinimum;    // cell 54 bytes 0-1, Pa as stored (+ 32768)
    Setting<double> FlowMaximum;    // cell 54 bytes 2-3, likewise
    Setting<int> Valve1;            // cell 33 byte 0: bits 2..7 by phase
    Setting<int> Valve2;            // cell 33 byte 1
    Setting<int> BlowBackTime;      // cell 51 byte 0: seconds as a BCD byte
    // Cell 13 byte 1 (types 28 and 30): written at once by WriteSensorCondition, not a pair.
    bool SensorCondition = false;
    Setting<bool> DataStorage;  // cell 61 byte 2: 1 on
    Setting<int> StoragePeriod; // cell 61 bytes 0-1: seconds
    Setting<int> FileNumber;    // cell 14 bytes 0-1
    // Section "MainSettings" of the INI file: ResultHead (1/0), ResultSize (1/0), ResultSizeMB.
    Setting<int> ResultHead;
    Setting<int> ResultSize;
    Setting<int> ResultSizeMB;
    Setting<int> Rs485Address; // high nibble of cell 5 byte 3: 1..15, 0 none

    // ---- Displays (page 26) ----
    std::array<Setting<int>, DisplayCount> DisplaySource; // cells 62, 63: variable index, 255 none
    std::array<Setting<int>, DisplayCount> ModeM;         // cell 52 + i byte 1
    std::array<Setting<int>, DisplayCount> ModeOdd;       // cell 52 + i byte 2, high nibble
    std::array<Setting<int>, DisplayCount> ModeEven;      // cell 52 + i byte 2, low nibble
    Setting<int> PurgingMode; // cell 52 byte 0 (stand-alone analysers: cell 74 byte 0)
    // INI "AUXdisplaySet_" + i: 0 the display shows the auxiliary channel, 1 not.
    std::array<Setting<int>, DisplayCount> AuxDisplay;
    // INI "TwinDisplaySet": the check box chkTwinConfDetails, which shows the M+A frames.
    bool TwinDisplaySet = false;
    Setting<int> ScreenTime0;  // cell 67 byte 2: seconds
    Setting<int> ScreenTime12; // cell 67 byte 3

    // ---- Auxiliary channel and service pages (28, 91, 92) ----
    Setting<int> Configuration;    // cell 0 byte 3
    Setting<double> PressureLimit; // cell 71 bytes 0-1: hPa x 10 (signed)
    Setting<int> AuxMask;        // cell 68 bytes 0-1: bit i 0 = variable i measured in the auxiliary channel
    Setting<int> AuxConditions;  // cell 128 byte 0: bit 0 time, bit 1 threshold
    Setting<int> AuxMeasureTime; // cell 126: seconds (BCD seconds, minutes, hours in the cell)
    Setting<int> AuxHoldoffTime; // cell 127 likewise
    std::array<Setting<bool>, AuxRowCount> CutOff;      // cell 128 byte 1 bits 0..7, byte 2 bits 0..3
    std::array<Setting<double>, AuxRowCount> Threshold; // cells 129 + i: raw value (signed)
    // The central unit's CH4 correction (cell 49, x 100): 0 as read, 1 as edited. The window's own,
    // like every value it read: a window on another unit reads its own.
    std::array<int, 2> Ch4CorrSetting{};
    bool Ch4CorrKnown = false;

    // The auxiliary-channel rows (variables 0..11): the variable's short name when the window opened
    // (empty: the row is hidden) and whether the unit provides it.
    std::array<QString, AuxRowCount> RowName;
    std::array<bool, AuxRowCount> RowPresent{};
    // Takes the rows' names and presence from the measured-variable table.
    void NameAuxRows(AppContext& ctx);

    // The cells the reading took the settings from, as read: the save writes back the bytes of a
    // setting the user left as it was, and the bytes no setting holds.
    std::map<int, std::array<uint8_t, 4>> CellsAsRead;

    // ---- Texts of a copy, and edits ----
    // The edit functions take what the user did (a text typed, a box ticked, an option chosen), set
    // the edited copy by the rules of the setting and return the text the box holds afterwards where
    // a rule rewrites it. Only these mark a setting as typed; showing a copy in the controls must not
    // call them (TakeEditedValues does what showing and taking back give).

    // NO share: stored / 100. Typed: whole percent; above 100 becomes "97".
    static QString NoShareText(int stored);
    QString TypeNoShare(const QString& text);
    static QString DefaultNoShareText() { return QStringLiteral("97"); }

    // Fuel name: shown trimmed; an edit is trimmed and cut or filled with blanks to 20 characters.
    static QString FuelNameText(const QString& stored) { return stored.trimmed(); }
    static QString FuelNameField(const QString& text);
    void TypeFuelName(const QString& text);
    // Fuel parameters: stored / factor (dew point (stored - 2732) / 10); not a number gives 0.
    static QString FuelParameterText(FuelParameter p, int stored);
    // The text of a value as a save stores it (rounded to the parameter's tenths, hundredths...).
    static QString FuelParameterStoredText(FuelParameter p, double value);
    static int FuelParameterOfText(FuelParameter p, const QString& text);
    void TypeFuelParameter(FuelParameter p, const QString& text);
    Setting<int>& fuel(FuelParameter p) { return FuelParameters[static_cast<size_t>(p)]; }
    const Setting<int>& fuel(FuelParameter p) const { return FuelParameters[static_cast<size_t>(p)]; }
    void TypeGaseousFuel(bool gaseous) { GaseousFuel.type(gaseous); }
    // The heating value's unit label: per m3 for a gaseous fuel, per kg otherwise.
    static QString HeatingValueUnitKey(bool gaseous);

    // ppm to mg/m3 factors: stored / 1000; the default button writes MgFactorDefaults as texts.
    static QString MgFactorText(int stored);
    void TypeMgFactor(int i, const QString& text);
    static QStringList DefaultMgFactorTexts();

    // Pitot factor: stored / 100. Typed (not on stand-alone analysers):
    // ends between 0.00 and 3.00; a negative number gives 0.00, above 3.00 or not a number 1.00.
    static QString PitotText(int stored);
    QString TypePitotFactor(const QString& text);
    // The rule alone: the text it ends with and the factor x 100 it gives.
    static std::pair<QString, int> PitotRule(const QString& text);

    void TypeCo2FromO2(bool on) { Co2FromO2.type(on); }

    // Target temperature and hysteresis: stored / 100. A hysteresis above 2.55 C is stored as 255, a
    // negative one as 0.
    static QString HundredthsText(int stored);
    void TypeTargetTemperature(const QString& text);
    void TypeTargetHysteresis(const QString& text);
    void TypeTargetActive(bool on) { TargetActive.type(on); }

    // Pump capacity: the up-down shows at most 254. A typed text is taken when its whole value is
    // 0..254 (the value the up-down then takes), and ignored otherwise.
    static int PumpUpDownValue(int stored);
    static std::optional<int> PumpOfText(const QString& text);
    void TypePumpCapacity(int value) { PumpCapacity.type(value); }
    // One bit of the pump or valve flags; the other bits stay as they are.
    void TypePumpFlag(int bit, bool on);
    void TypeValveFlag(int valve, int bit, bool on);

    // Minimum flow: stored / 10 with one decimal; typed x 10 (not a number: 0).
    static QString MinimumFlowText(double stored);
    void TypeMinimumFlow(const QString& text);
    // Flow limits: stored - 32768; typed: taken when its whole value fits -32768..32767.
    static QString FlowLimitText(double stored);
    void TypeFlowLimit(bool maximum, const QString& text);

    // Blow-back time: the two digits of the BCD byte. Typed: 0..60 s; below 0 becomes "0", above 60 or
    // not a number "60".
    static QString BlowBackText(int bcd);
    QString TypeBlowBackTime(const QString& text);
    // The rule alone: the text it ends with and the BCD byte it gives.
    static std::pair<QString, int> BlowBackRule(const QString& text);

    // Memory card. The storage period and file number are read as leading numbers. Below the service
    // level the storage period is at least UserMinimumStoragePeriod on every path to a save.
    void TypeDataStorage(bool on) { DataStorage.type(on); }
    void TypeStoragePeriod(const QString& text);
    QString StoragePeriodLostFocus(const QString& text) const;
    void TypeFileNumber(const QString& text);
    // The storage period the save writes.
    int StoragePeriodToSave() const;

    // Recording on the PC: the size box holds 1..1024 MB (else "5" when it loses the focus). The window's
    // UpdateResultSizeEnabled enables the size box and its label by ResultSizeEnabled.
    void TypeResultHead(bool on) { ResultHead.type(on ? 1 : 0); }
    void TypeResultSize(bool on) { ResultSize.type(on ? 1 : 0); }
    QString ResultSizeLostFocus(const QString& text);
    bool ResultSizeEnabled() const { return ResultSize.edited == 1; }

    // RS485 address: the item of the address list (-1: none) and the address of an item.
    static int AddressListIndex(int address);
    // The user picked list item index. A new address is probed first (command 9 sent to it); when a
    // unit answers there the choice is undone and true is returned: the window tells the user the
    // address is taken. No answer is what a free address gives.
    [[nodiscard]] bool ChooseRs485Address(AppContext& ctx, int index);

    // Displays. The source label: "---" for none, else the variable's short name and unit ("CO [ppm]").
    static QString DisplaySourceText(AppContext& ctx, int source);
    static QString DisplaySourceToolTipKey(int source);
    void TypeDisplaySource(int display, int source) { DisplaySource.at(display).type(source); }
    // Option k of a display's mode group: display k / 3 gets mode k mod 3.
    void SelectDisplayMode(ModeGroup group, int option);
    void SelectPurgingMode(int option) { PurgingMode.type(option % 3); }
    void TypeAuxDisplay(int display, bool ticked) { AuxDisplay.at(display).type(ticked ? 0 : 1); }
    // Screen times: 1..254 s; another number becomes "0"; not a number gives 0 and stays.
    QString TypeScreenTime(int which, const QString& text);
    static std::pair<QString, int> ScreenTimeRule(const QString& text);
    // How many display rows the unit offers (1 for type 40, 2 for 41..47, else 8).
    static int DisplayRowsOffered(int typeCode);
    // The visibility rules of one display row, from a copy of the settings.
    DisplayRowLayout DisplayLayout(Copy copy, int display) const;
    // chkTwinConfDetails is shown while "Twin split" is the configuration of the copy.
    bool TwinBoxVisible(Copy copy) const;

    // Configuration byte. The option (0..3) of a configuration, -1 for none.
    static int DeviceConfigurationOption(int configurationByte);
    // Options: the auxiliary path (bit 1), the working pressure (bit 2), the device configuration.
    void SelectGasRouteAux(int option);
    void SelectWorkingPressure(int option);
    void SelectDeviceConfiguration(int option);
    // The auxiliary path is on in the copy (optGasRouteTypeAux(1) selected).
    bool WithAux(Copy copy) const { return (CopyOf(Configuration, copy) & 0x02) != 0; }

    // Medium pressure limit: stored / 10 with one decimal; typed: tenths (not a number: 0).
    static QString PressureLimitText(double stored);
    void TypePressureLimit(const QString& text);

    // Auxiliary-channel variables (Check4): ticked = measured in the auxiliary channel; NO (row 4)
    // carries NOx (bit 6) with it.
    void TypeAuxVariable(int row, bool ticked);
    // Whether a row's boxes can be used: the auxiliary path is on and the unit provides the variable.
    // Row 6 (NOx) follows row 4 and is never enabled itself.
    bool AuxRowEnabled(Copy copy, int row) const;
    // Switching conditions (chkAuxMode): bit 0 time, bit 1 threshold.
    void TypeAuxMode(int bit, bool ticked);
    // Spinner times: taken once the spinner's text holds no "_" (the user is done typing).
    void TypeAuxTime(bool holdoff, const QString& valueTime, int valueSeconds);
    // Cut-off enables (Check5); row 4 carries row 6 with it.
    void TypeCutOff(int row, bool ticked);
    // Thresholds in the variable's own scale: "---" when not set.
    QString ThresholdText(AppContext& ctx, Copy copy, int row) const;
    // A number is taken in the variable's scale; false (nothing taken) when the text is not a number
    // or the value does not fit its cell.
    bool TypeThreshold(AppContext& ctx, int row, const QString& text);

    // The TCD sensor's correction while it is not known (no 16-bit register pair reads as it).
    static constexpr int Ch4Unknown = -1;
    // CH4 correction: stored / 100, "---" while not known. Typed: x 100 (not a number: 0 and the text "0").
    static QString Ch4Text(int stored);
    QString TypeCh4Correction(const QString& text);

    // The edited copies as the window opens: every setting as read, also one its box cannot show (only
    // an edit goes through the box's rule); below the service level a storage period shorter than the
    // users' least becomes that least. Marks nothing as typed.
    void TakeEditedValues();

    // Whether any setting of a page the unit is offered differs between the copies, as the window's
    // tree shows it (text boxes do not colour their page).
    std::vector<int> ChangedPages(const std::array<bool, PageCount>& visible) const;
    bool UnsavedChanges(const std::array<bool, PageCount>& visible) const {
        return !ChangedPages(visible).empty();
    }
};

// ---- Change marking ----

// A control that is drawn bold and red while its setting differs between the copies.
struct ChangeMark {
    QString control;         // object name ("Label19", "Check5(3)")
    int tab = 0;             // the page that holds it
    bool coloursPage = true; // false for text boxes: they do not colour their page's tree node
    std::function<bool(const MainSettingsModel&)> changed;
};
// Every marked control of the window, page by page.
const std::vector<ChangeMark>& ChangeMarks();

} // namespace tervo
