#pragma once

#include "modules/ModuleService.h"
#include "link/ServiceWindow.h"

#include <QString>
#include <QStringList>

#include <array>
#include <memory>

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

// The two cuts of the central unit's channel window made for the stand-alone Folka sensor units (they
// answer at slot 0): the sensor-unit window of types 42 ("Folka_Elch"), 43 ("Folka_O2Elch") and 46
// ("Folka_O2MOX") with channels 0 to 3, and its variant with channels 0 to 4 that the program opens
// only by name.
enum class SensorUnitCut { O2, Elch };

// The O2 sensor list of the sensor-unit window by unit type: the list index is the sensor code stored
// in the option byte of the O2 descriptor. Empty for type 42 (a toxic-gas unit).
QStringList SensorUnitO2Sensors(int deviceType);
// The O2 channel type that goes with a sensor code: 2 for the MOX sensors (codes 2 and 3), else 1.
int SensorUnitO2ChannelType(int sensor);
// Whether the 50 % and 100 % ranges may be chosen with a sensor code.
bool SensorUnitWideRange(SensorUnitCut cut, int sensor);

// The sensor-unit window. It keeps the central unit's reading, zeroing, activity, averaging, gas-type,
// O2-sensor and recording machinery on its own channels, shows the toxic-gas frame (type 42) or the O2
// frames (43 and 46), and adds the factory defaults, the reset of channel 1's calibration and the
// sensor unit's serial number. It opens reading live; while the reading runs (OperationBusy) nothing
// that changes the unit is enabled. Its designed captions ("Wzorce / kalibracja / zera", "Wartosc",
// "Nr Seryjny:", "Odczytuj", "Odswież", "Domyślne") are replaced by dictionary texts when it loads;
// with "Save in CSV file" ticked each cycle adds a line (date "YYYY.MM.dd", time, values) to the
// readings file DataFolder + "\VyrnCPU.csv" that the central unit's window records to.
class SensorUnitWindow : public ServiceWindow {
    Q_OBJECT
    // Written by the sensor-type dialogs through CallerForm; Tag holds the channel they are opened for.
    Q_PROPERTY(int TypCzujnikaTemp MEMBER TypCzujnikaTemp)
    Q_PROPERTY(int TypCzujnikaPress MEMBER TypCzujnikaPress)
    Q_PROPERTY(int TypCzujnikaPressAbs MEMBER TypCzujnikaPressAbs)
    Q_PROPERTY(int TypCzujnikaPressAbsBis MEMBER TypCzujnikaPressAbsBis)
    Q_PROPERTY(QString Tag MEMBER Tag)
public:
    SensorUnitWindow(AppContext& ctx, QWidget* parent, SensorUnitCut cut);
    ~SensorUnitWindow() override;

    static constexpr int MaxChannels = 5;
    static constexpr int ControlRows = 10; // control indexes 0 to 9 (the variant's row 9)
    static constexpr int IntervalMs = 2000;
    static constexpr int FirstTickMs = 5;

    SensorUnitCut cut() const { return cut_; }
    // Channels 0 to Channels() - 1.
    int Channels() const;
    // The calibration rows with a reference (control indexes).
    const std::vector<int>& ReferenceRows() const;
    // The channels with zero buttons.
    int ZeroChannels() const;

    int TypCzujnikaTemp = 0;
    int TypCzujnikaPress = 0;
    int TypCzujnikaPressAbs = 0;
    int TypCzujnikaPressAbsBis = 0;
    QString Tag;

    // Readings; index = channel.
    QGroupBox* Frame3 = nullptr;
    std::array<QLabel*, MaxChannels> Label3{};
    std::array<QLabel*, MaxChannels> Label7{};
    std::array<QLineEdit*, MaxChannels> txtSygnalWuV{};
    std::array<QLineEdit*, MaxChannels> Text2{};       // variant only
    std::array<QLineEdit*, MaxChannels> txtWynik{};
    std::array<QLabel*, MaxChannels> lblTypKanalu{};
    std::array<QLineEdit*, MaxChannels> txtWynikAux{}; // variant only
    std::array<QPushButton*, MaxChannels> btnAVR{};
    std::array<QLabel*, MaxChannels> lblSeconds{};
    QLabel* Label2 = nullptr; // "dig", variant only
    QLabel* Label4 = nullptr;
    QLabel* Label12_1 = nullptr; // "Label12(1)"
    QLabel* Label22_1 = nullptr; // "Label22(1)"

    // Calibration; index = control row (references), = channel (zeros).
    QGroupBox* Frame1 = nullptr;
    std::array<QLineEdit*, ControlRows> RefSig{};
    std::array<QLineEdit*, ControlRows> Text8{};
    std::array<QPushButton*, ControlRows> cmdKal{};
    std::array<QLabel*, ControlRows> lblJednostka{};
    std::array<QLineEdit*, MaxChannels> Text3{};
    std::array<QPushButton*, MaxChannels> cmdZeruj{};
    std::array<QPushButton*, MaxChannels> cmdUsun{};
    QPushButton* Command2 = nullptr; // "Usuń"
    QLabel* Label15 = nullptr;
    QLabel* Label16 = nullptr;
    QLabel* Label23_100 = nullptr; // "Label23(100)"

    // Toxic-gas setting: Text1/CmdTypGazu(0) here, (2) in the variant.
    QGroupBox* Frame5 = nullptr;
    std::array<QLabel*, 3> lblTox{};
    std::array<QLineEdit*, 3> Text1{};
    std::array<QPushButton*, 3> CmdTypGazu{};
    QPushButton* btnSetXYZBlocks = nullptr; // variant only

    QGroupBox* Frame7 = nullptr;
    QLabel* Label13 = nullptr;
    std::array<QCheckBox*, MaxChannels> Check1{};
    QFrame* shpError = nullptr; // variant only

    QGroupBox* Frame6 = nullptr;
    QComboBox* cmbSensorO2 = nullptr;
    QPushButton* Command4 = nullptr;
    QGroupBox* Frame2 = nullptr;
    std::array<QRadioButton*, 5> Option70{}; // the fifth ("30%") in the sensor-unit window only

    QGroupBox* Frame4 = nullptr;
    QLabel* Label11 = nullptr;
    QLabel* lblSerial = nullptr;
    QPushButton* Command16 = nullptr;
    std::array<QLabel*, 4> lblAdrCz{};

    QLabel* lblVersion = nullptr;
    QLineEdit* txtID = nullptr; // the sensor-unit window
    QLabel* lblID = nullptr;    // the variant
    QCheckBox* chkCSV = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* cmdOdczyt = nullptr;
    QPushButton* Command7 = nullptr;
    QPushButton* Command10 = nullptr;
    QPushButton* Command1 = nullptr;

    std::array<int, MaxChannels> ChannelTypeByte{};
    std::array<int, MaxChannels> ChannelOptionByte{};
    std::array<int, MaxChannels> ChannelUnitByte{};
    std::array<int, MaxChannels> ChannelDpCode{};
    std::array<int32_t, MaxChannels> ZeroSignals{};
    int O2ChannelType = 0;
    int O2SensorType = 0;
    int O2RangeOption = 0;
    int SensorModel = 0; // option byte of channel 0's descriptor, handed to the gas dialog
    bool WindowLoaded = false;
    bool InTimerTick = false;
    // The variant reads the Tcomp cells in its live cycle (output variant 1, firmware 16.2.1 or later).
    bool bolAddTempComp = false;
    bool CsvHeaderWritten() const { return csv_ && csv_->headerWritten(); }

    LiveReading& Timer1() { return *timer1_; }

    void Reload();
    void UstalAktywnoscWFormie();
    void cmdOdczyt_Click();
    void OdczytCykliczny();
    void SaveResultToFile();
    void ReadChannelActivity();
    // The variant only: the error mark and the activity boxes' notes for unset ranges.
    void MarkUnsetRanges();
    void Check1_MouseUp(int ch);
    bool WriteChannelType(int ch, int value);
    void cmbSensorO2_Click();
    void Option70_MouseUp(int index);
    void Command4_Click();
    void CmdTypGazu_Click(int ch);
    void cmdKal_Click(int row);
    void cmdZeruj_Click(int ch);
    void cmdUsun_Click(int ch);
    void Command2_Click();
    void Command10_Click();
    void Command16_Click();

protected:
    bool Unload(bool byProgram) override;

private:
    void Form_Load();
    void Timer1_Timer();
    void ReadIdentification();
    void ReadReferenceRows();
    void ReadZeroSignals();
    void ZeroAction(int ch, bool remove);
    void OpenCallerDialog(const char* name);
    // Channel 1's sensor dialog (the variant); the activity it gives back, -1 when not saved.
    int RunTemperatureDialog(int activity);
    int DeviceType() const;
    bool Editable() const;
    int O2Channel() const;
    int O2Cell() const;
    int ToxChannel() const { return cut_ == SensorUnitCut::O2 ? 0 : 2; }

    SensorUnitCut cut_;
    std::unique_ptr<LiveReading> timer1_;
    QShortcut* cancel_ = nullptr;
    std::unique_ptr<ReadingsCsv> csv_;
};

// The sensor-unit window of types 42, 43 and 46.
class frmFOLKA_O2 : public SensorUnitWindow {
    Q_OBJECT
public:
    explicit frmFOLKA_O2(AppContext& ctx, QWidget* parent = nullptr) : SensorUnitWindow(ctx, parent, SensorUnitCut::O2) {}
};

// The variant with channels 0 to 4, opened by name only.
class frmFOLKA_Elch : public SensorUnitWindow {
    Q_OBJECT
public:
    explicit frmFOLKA_Elch(AppContext& ctx, QWidget* parent = nullptr)
        : SensorUnitWindow(ctx, parent, SensorUnitCut::Elch) {}
};

} // namespace tervo
