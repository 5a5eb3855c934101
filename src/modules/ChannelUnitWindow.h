#pragma once

#include "ir_module/WindowReads.h"
#include "modules/CentralChannels.h"
#include "modules/ModuleService.h"
#include "link/ServiceWindow.h"

#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QShortcut;

namespace tervo {

class LiveReading;

// The units whose own measuring channels one channel-unit window serves, at slot 0:
// - Central: the central unit (types 224 to 239), ten channels and the Tcomp row (frmKolvaCPU_4);
// - SensorUnit: the stand-alone sensor units of types 42 ("Folka_Elch"), 43 ("Folka_O2Elch") and 46
//   ("Folka_O2MOX"), channels 0 to 3 (frmFOLKA_O2);
// - ElchSensorUnit: the electrochemical cut with channels 0 to 4, which the program opens only by name
//   (frmFOLKA_Elch).
enum class ChannelUnitConfig { Central, SensorUnit, ElchSensorUnit };

// What a channel click does with the channel's descriptor.
enum class ActivityRule {
    None,        // nothing is written; the window shows the unit's state again
    Temperature, // TypCzujnikaTemp, diaSensorTemp where the profile has sensor dialogs
    Pressure,    // TypCzujnikaPress, diaSensorPress likewise
    AbsPressure, // TypCzujnikaPressAbs, diaSensorPressAbs likewise
    Gas,         // the gas-type dialog of the channel
    O2,          // the O2 channel type, or the O2 save on an unset channel
    Flow,        // type 133
    Internal,    // type 131
};

// A configuration of the window: its channels, rows and the parts it has.
struct ChannelUnitProfile {
    const char* name;
    int channels;                    // channels 0 to channels - 1
    std::vector<int> referenceRows;  // the calibration rows (control indexes)
    int zeroChannels;                // the channels with zero buttons
    std::vector<int> toxChannels;    // the channels with a gas setting (Text1, CmdTypGazu)
    std::vector<int> zeroShiftChannels; // the channels of the zero-shift bytes d1, d2 of cell 60
    std::vector<ActivityRule> activity; // by channel
    bool centralRows;   // the rows of the central unit's calibration table (else one row per channel)
    bool sensorDialogs; // unset temperature and pressure channels ask for their sensor
    int o2EnableChannel; // the channel whose activity enables the O2 frames
};
const ChannelUnitProfile& ProfileOf(ChannelUnitConfig config);

// The O2 sensor list of the sensor-unit window by unit type: the list index is the sensor code stored
// in the option byte of the O2 descriptor. Empty for type 42 (a toxic-gas unit).
QStringList SensorUnitO2Sensors(int deviceType);
// The O2 channel type that goes with a sensor code: 2 for the MOX sensors (codes 2 and 3), else 1.
int SensorUnitO2ChannelType(int sensor);
// Whether the 50 % and 100 % ranges may be chosen with a sensor code: the MOX sensors (the central
// unit's list ends with "MOX-1" at code 2).
bool O2WideRanges(int sensor);

// The service window of a unit's own measuring channels: the live signal and value (the central unit
// and the electrochemical cut also the digital and auxiliary values), the stored references,
// calibration signals and zero signals with the calibration buttons, each channel's activity, the
// toxic channels' gases, the O2 sensor and range, the serial number, identification and version,
// and the readings file "VyrnCPU.csv". The central unit adds the thermocouple type, the channel-type
// buttons, the unit's flags and the cross-sensitivity data; the sensor units the factory defaults and
// the reset of channel 1's calibration. It opens reading live; while the reading runs
// (OperationBusy) nothing that changes the unit is enabled.
class ChannelUnitWindow : public ServiceWindow, public WindowReads {
    Q_OBJECT
    // Written by the sensor-type dialogs through CallerForm; Tag holds the channel they are opened for.
    Q_PROPERTY(int TypCzujnikaTemp MEMBER TypCzujnikaTemp)
    Q_PROPERTY(int TypCzujnikaPress MEMBER TypCzujnikaPress)
    Q_PROPERTY(int TypCzujnikaPressAbs MEMBER TypCzujnikaPressAbs)
    Q_PROPERTY(int TypCzujnikaPressAbsBis MEMBER TypCzujnikaPressAbsBis)
    Q_PROPERTY(QString Tag MEMBER Tag)
public:
    ~ChannelUnitWindow() override;

    static constexpr int MaxChannels = central::Channels;
    static constexpr int Rows = central::CalibrationRows;
    static constexpr int IntervalMs = 2000;
    static constexpr int FirstTickMs = 5;

    ChannelUnitConfig config() const { return config_; }
    const ChannelUnitProfile& profile() const { return profile_; }
    // Channels 0 to Channels() - 1.
    int Channels() const { return profile_.channels; }
    // The calibration rows with a reference (control indexes).
    const std::vector<int>& ReferenceRows() const { return profile_.referenceRows; }
    // The channels with zero buttons.
    int ZeroChannels() const { return profile_.zeroChannels; }

    int TypCzujnikaTemp = 0;
    int TypCzujnikaPress = 0;
    int TypCzujnikaPressAbs = 0;
    int TypCzujnikaPressAbsBis = 0;
    QString Tag;

    // Readings frame; index = channel (10: the central unit's Tcomp row, txtSygnalWuV(11) its second
    // signal). A control the configuration does not have stays null.
    QGroupBox* Frame3 = nullptr;
    std::array<QLabel*, MaxChannels> Label3{};
    std::array<QLabel*, MaxChannels + 1> Label7{};
    std::array<QLineEdit*, MaxChannels + 2> txtSygnalWuV{};
    std::array<QLineEdit*, MaxChannels> Text2{};
    std::array<QLineEdit*, MaxChannels + 1> txtWynik{};
    std::array<QLabel*, MaxChannels + 1> lblTypKanalu{};
    std::array<QLineEdit*, MaxChannels + 1> txtWynikAux{};
    std::array<QPushButton*, MaxChannels> btnAVR{};
    std::array<QLabel*, MaxChannels> lblSeconds{};
    std::array<QLabel*, 8> Label5{}; // aux units of channels 0, 1, 6, 7 and the Tcomp row (3)
    QLabel* Label2 = nullptr;        // "dig"
    QLabel* Label4 = nullptr;
    QLabel* Label12_1 = nullptr; // "Label12(1)"
    QLabel* Label22_1 = nullptr; // "Label22(1)"

    // Calibration frame; index = row (references, signals, cmdKal), = channel (zero). The unit labels
    // of the central unit: lblJednostka(0..8) beside rows 0 to 8, (9) beside the PdifX row 10, (10)
    // beside the Tox2 row 11 and (11) beside the second Tamb point, row 9; in the sensor units beside
    // their rows.
    QGroupBox* Frame1 = nullptr;
    std::array<QLineEdit*, Rows> RefSig{};
    std::array<QLineEdit*, Rows> Text8{};
    std::array<QPushButton*, Rows> cmdKal{};
    std::array<QLabel*, Rows> lblJednostka{};
    std::array<QLineEdit*, MaxChannels> Text3{};
    std::array<QPushButton*, MaxChannels> cmdZeruj{};
    std::array<QPushButton*, MaxChannels> cmdUsun{};
    QPushButton* Command3 = nullptr; // "20,95%"
    QPushButton* Command8 = nullptr; // "+15hPa"
    QPushButton* Command2 = nullptr; // "Usuń" of the sensor units
    QPushButton* btnToxCross = nullptr;
    QLabel* Label15 = nullptr;
    QLabel* Label16 = nullptr;
    QLabel* Label23_100 = nullptr; // "Label23(100)"

    // Toxic settings; index = channel.
    QGroupBox* Frame5 = nullptr;
    std::array<QLineEdit*, MaxChannels> Text1{};
    std::array<QLabel*, MaxChannels> lblTox{};
    std::array<QPushButton*, MaxChannels> CmdTypGazu{};
    QPushButton* btnSetXYZBlocks = nullptr;

    // Channels.
    QGroupBox* Frame7 = nullptr;
    std::array<QCheckBox*, MaxChannels> Check1{};
    std::array<QPushButton*, MaxChannels> btnChnType{}; // 0, 1, 5, 8
    QFrame* shpError = nullptr;
    QLabel* Label13 = nullptr;

    QGroupBox* Frame8 = nullptr;
    QLineEdit* txtThermoCouple = nullptr;
    QPushButton* btnThermoCouple = nullptr;
    QGroupBox* Frame6 = nullptr;
    QComboBox* cmbSensorO2 = nullptr;
    QPushButton* Command4 = nullptr;
    QGroupBox* Frame2 = nullptr;
    std::array<QRadioButton*, 5> Option70{}; // the fifth ("30%") in the sensor-unit window only

    QGroupBox* Frame4 = nullptr;
    QCheckBox* chbUseVOCSensor = nullptr;
    QCheckBox* chbUseTCDSensor = nullptr;
    QCheckBox* Check3 = nullptr;
    QLabel* Label17 = nullptr;
    QCheckBox* Check2 = nullptr;
    QLabel* lblSerial = nullptr;
    QLabel* Label11 = nullptr;
    QPushButton* Command16 = nullptr;
    std::array<QLabel*, 4> lblAdrCz{}; // the sensor-unit window

    QCheckBox* chkCSV = nullptr;
    QPushButton* cmdOdczyt = nullptr;
    QPushButton* Command7 = nullptr;
    QPushButton* Command10 = nullptr; // factory defaults of the sensor units
    QPushButton* Command1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* lblID = nullptr;    // the central unit and the electrochemical cut
    QLineEdit* txtID = nullptr; // the sensor-unit window
    QLabel* lblVersion = nullptr;

    // The descriptor bytes of the channels as last read.
    std::array<int, MaxChannels> ChannelTypeByte{};
    std::array<int, MaxChannels> ChannelOptionByte{};
    std::array<int, MaxChannels> ChannelUnitByte{};
    std::array<int, MaxChannels> ChannelDpCode{};
    std::array<int32_t, MaxChannels> ZeroSignals{};
    int O2ChannelType = 0;
    int O2SensorType = 0;
    int O2RangeOption = 0;
    bool WindowLoaded = false;
    // False while the general flags (cell 5) were not read: their boxes stay disabled.
    bool GeneralFlagsRead = true;
    // True while a channel's descriptor was not read into the type table: a click on its active box
    // or type button would write a type worked out from the 255 bytes, so both stay disabled.
    std::array<bool, MaxChannels> ChannelTypeUnread{};
    // True while the O2 descriptor was not read: the O2 channel's active box stays disabled, as its
    // click writes O2ChannelType.
    bool O2DescriptorUnread = false;
    // True while the O2 range option (cell 70) was not read: no option is selected and none enabled.
    bool O2RangeUnread = false;
    // True while a channel's activity (its descriptor read at the end of a reload) was not read: the box
    // shows neither state and stays disabled.
    std::array<bool, MaxChannels> ActivityUnread{};
    bool InTimerTick = false;
    // True while this window's live reading runs. The program-wide ContinuousReading takes its value
    // at each start and stop, but the window goes by its own: another window reading a unit beside it
    // starts and ends its reading without stopping this one.
    bool ReadingRuns = false;
    // The electrochemical cut reads the Tcomp cells in its live cycle (output variant 1, firmware
    // 16.2.1 or later).
    bool bolAddTempComp = false;
    // Whether the readings file got its header since the window opened.
    bool CsvHeaderWritten() const { return csv_ && csv_->headerWritten(); }

    LiveReading& Timer1() { return *timer1_; }

    void Reload();
    void UstalAktywnoscWFormie();
    void cmdOdczyt_Click();
    // One pass of the live reading; false when a read went unanswered.
    [[nodiscard]] bool OdczytCykliczny();
    void SaveResultToFile();
    // Reads every channel's activity into its box; false when a read went unanswered.
    [[nodiscard]] bool ReadChannelActivity();
    // Takes a channel's descriptor from a read that was answered: its type, option, unit and decimal
    // bytes, and the gas of a channel with a gas setting. The window reads a gas channel's descriptor
    // for the type table and again for its gas: what the gas dialog is handed comes from the last of
    // those reads that was answered.
    void TakeDescriptor(int ch, const CellRead& read);
    void MarkUnsetRanges();

    void Check1_MouseUp(int ch);
    void btnChnType_Click(int ch);
    bool WriteChannelType(int ch, int value);
    void cmbSensorO2_Click();
    void Option70_MouseUp(int index);
    void Command4_Click();
    // The O2 sensor save: the sensor, channel type and range written, stored and read back; each way
    // it ends is told. True when the unit holds the sensor.
    [[nodiscard]] bool SaveO2Sensor();
    void btnThermoCouple_Click();
    void CmdTypGazu_Click(int ch);
    void GeneralFlag_Click(QCheckBox* box, int offset);
    void SubSensor_Click(QCheckBox* box, int cell, bool tcd);
    void btnToxCross_Click();
    void Command16_Click();

    // Calibration frame.
    void cmdKal_Click(int row);
    // Sends the row's calibration and stores it, then reads the unit again; each failure is told. True
    // when every step was answered.
    [[nodiscard]] bool CalibrateRow(int row);
    void cmdZeruj_Click(int ch);
    void cmdUsun_Click(int ch);
    void Command3_Click();
    void Command8_Click();
    void Command2_Click();
    void Command10_Click();

protected:
    ChannelUnitWindow(AppContext& ctx, QWidget* parent, ChannelUnitConfig config);
    bool Unload(bool byProgram) override;

private:
    void PlaceCentralControls();
    void PlaceSensorUnitControls();
    void ConnectControls();
    void Form_Load();
    void Timer1_Timer();
    // A click on a channel's active box (fromButton false) or its "Set" button.
    void ChannelTypeClick(int ch, bool fromButton);
    // Shows a sensor-type dialog for the channel with the activity preset; the activity it gives back,
    // or -1 when it was closed without saving.
    int RunSensorDialog(const char* name, int activity);
    void OpenCallerDialog(const char* name);
    void ReadIdentification();
    void ReadCalibrationRows();
    // Reads the zero signals of the zero channels; false when a read went unanswered.
    [[nodiscard]] bool ReadZeroSignals();
    void ShowZeroSignal(int ch, const CellRead& zero);
    void ZeroAction(int ch, bool remove);
    central::CalibrationRow RowOf(int row) const;
    // Whether the live cycle reads the Tcomp cells.
    bool ReadsTcomp() const;
    int DeviceType() const;
    bool Editable() const;
    // The O2 channel and its descriptor cell as the O2 save uses them.
    int O2Channel() const;
    int O2Cell() const;
    // Whether a click on the channel's active box works from values read from the unit: the
    // channel's type byte, and for the O2 channel the O2 descriptor.
    bool ActivityKnown(int ch) const;

    const ChannelUnitConfig config_;
    const ChannelUnitProfile& profile_;
    std::unique_ptr<LiveReading> timer1_;
    // Escape: the read button while the reading runs, else the close button.
    QShortcut* cancel_ = nullptr;
    std::unique_ptr<ReadingsCsv> csv_;
};

// The window class of a configuration; frmKolvaCPU_4, frmFOLKA_O2 and frmFOLKA_Elch name them.
template <ChannelUnitConfig Config> class ChannelUnitWindowOf final : public ChannelUnitWindow {
public:
    explicit ChannelUnitWindowOf(AppContext& ctx, QWidget* parent = nullptr) : ChannelUnitWindow(ctx, parent, Config) {}
};

} // namespace tervo
