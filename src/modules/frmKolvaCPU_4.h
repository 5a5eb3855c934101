#pragma once

#include "modules/CentralChannels.h"
#include "modules/ModuleService.h"
#include "link/ServiceWindow.h"

#include <QString>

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

// The service window of the central unit's own measuring channels (types 224 to 239, at slot 0): the
// live signal, digital value, value and auxiliary value of ten channels and the Tcomp row; the stored
// references, calibration signals and zero signals with the calibration buttons; each channel's
// activity and type; the toxic channels' gases; the O2 sensor and range; the thermocouple type; the
// unit's flags, serial number, identification bytes and version. It opens reading live; while the
// reading runs (OperationBusy) nothing that changes the unit is enabled.
class frmKolvaCPU_4 : public ServiceWindow {
    Q_OBJECT
    // Written by the sensor-type dialogs through CallerForm; Tag holds the channel they are opened for.
    Q_PROPERTY(int TypCzujnikaTemp MEMBER TypCzujnikaTemp)
    Q_PROPERTY(int TypCzujnikaPress MEMBER TypCzujnikaPress)
    Q_PROPERTY(int TypCzujnikaPressAbs MEMBER TypCzujnikaPressAbs)
    Q_PROPERTY(int TypCzujnikaPressAbsBis MEMBER TypCzujnikaPressAbsBis)
    Q_PROPERTY(QString Tag MEMBER Tag)
public:
    explicit frmKolvaCPU_4(AppContext& ctx, QWidget* parent = nullptr);
    ~frmKolvaCPU_4() override;

    static constexpr int Channels = central::Channels;
    static constexpr int Rows = central::CalibrationRows;
    static constexpr int IntervalMs = 2000;
    static constexpr int FirstTickMs = 5;

    int TypCzujnikaTemp = 0;
    int TypCzujnikaPress = 0;
    int TypCzujnikaPressAbs = 0;
    int TypCzujnikaPressAbsBis = 0;
    QString Tag;

    // Readings frame; index = channel (10: the Tcomp row, txtSygnalWuV(11) its second signal).
    QGroupBox* Frame3 = nullptr;
    std::array<QLabel*, Channels> Label3{};
    std::array<QLabel*, Channels + 1> Label7{};
    std::array<QLineEdit*, Channels + 2> txtSygnalWuV{};
    std::array<QLineEdit*, Channels> Text2{};
    std::array<QLineEdit*, Channels + 1> txtWynik{};
    std::array<QLabel*, Channels + 1> lblTypKanalu{};
    std::array<QLineEdit*, Channels + 1> txtWynikAux{};
    std::array<QPushButton*, Channels> btnAVR{};
    std::array<QLabel*, Channels> lblSeconds{};
    std::array<QLabel*, 8> Label5{}; // aux units of channels 0, 1, 6, 7 and the Tcomp row (3)
    QLabel* Label2 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label12_1 = nullptr;  // "Label12(1)"
    QLabel* Label22_1 = nullptr;  // "Label22(1)"

    // Calibration frame; index = row (references, signals, cmdKal, lblJednostka), = channel (zero).
    QGroupBox* Frame1 = nullptr;
    std::array<QLineEdit*, Rows> RefSig{};
    std::array<QLineEdit*, Rows> Text8{};
    std::array<QPushButton*, Rows> cmdKal{};
    // The unit labels: (0..8) beside rows 0 to 8, (9) beside the PdifX row 10, (10) beside the Tox2
    // row 11 and (11) beside the second Tamb point, row 9.
    std::array<QLabel*, Rows> lblJednostka{};
    std::array<QLineEdit*, Channels> Text3{};
    std::array<QPushButton*, Channels> cmdZeruj{};
    std::array<QPushButton*, Channels> cmdUsun{};
    QPushButton* Command3 = nullptr; // "20,95%"
    QPushButton* Command8 = nullptr; // "+15hPa"
    QPushButton* btnToxCross = nullptr;
    QLabel* Label15 = nullptr;
    QLabel* Label16 = nullptr;
    QLabel* Label23_100 = nullptr; // "Label23(100)"

    // Toxic settings.
    QGroupBox* Frame5 = nullptr;
    std::array<QLineEdit*, Channels> Text1{};      // 2, 3, 9
    std::array<QLabel*, Channels> lblTox{};        // 2, 3, 9
    std::array<QPushButton*, Channels> CmdTypGazu{}; // 2, 3, 9
    QPushButton* btnSetXYZBlocks = nullptr;

    // Channels.
    QGroupBox* Frame7 = nullptr;
    std::array<QCheckBox*, Channels> Check1{};
    std::array<QPushButton*, Channels> btnChnType{}; // 0, 1, 5, 8
    QFrame* shpError = nullptr;
    QLabel* Label13 = nullptr;

    QGroupBox* Frame8 = nullptr;
    QLineEdit* txtThermoCouple = nullptr;
    QPushButton* btnThermoCouple = nullptr;
    QGroupBox* Frame6 = nullptr;
    QComboBox* cmbSensorO2 = nullptr;
    QPushButton* Command4 = nullptr;
    QGroupBox* Frame2 = nullptr;
    std::array<QRadioButton*, 4> Option70{};

    QGroupBox* Frame4 = nullptr;
    QCheckBox* chbUseVOCSensor = nullptr;
    QCheckBox* chbUseTCDSensor = nullptr;
    QCheckBox* Check3 = nullptr;
    QLabel* Label17 = nullptr;
    QCheckBox* Check2 = nullptr;
    QLabel* lblSerial = nullptr;
    QLabel* Label11 = nullptr;
    QPushButton* Command16 = nullptr;

    QCheckBox* chkCSV = nullptr;
    QPushButton* cmdOdczyt = nullptr;
    QPushButton* Command7 = nullptr;
    QPushButton* Command1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* lblID = nullptr;
    QLabel* lblVersion = nullptr;

    // The descriptor bytes of channels 0 to 9 as last read.
    std::array<int, Channels> ChannelTypeByte{};
    std::array<int, Channels> ChannelOptionByte{};
    std::array<int, Channels> ChannelUnitByte{};
    std::array<int, Channels> ChannelDpCode{};
    std::array<int32_t, Channels> ZeroSignals{};
    int O2ChannelType = 0;
    int O2SensorType = 0;
    int O2RangeOption = 0;
    bool WindowLoaded = false;
    bool InTimerTick = false;
    // Whether the readings file got its header since the window opened.
    bool CsvHeaderWritten() const { return csv_ && csv_->headerWritten(); }

    LiveReading& Timer1() { return *timer1_; }

    void Reload();
    void UstalAktywnoscWFormie();
    void cmdOdczyt_Click();
    void OdczytCykliczny();
    void SaveResultToFile();
    void ReadChannelActivity();
    void MarkUnsetRanges();

    void Check1_MouseUp(int ch);
    void btnChnType_Click(int ch);
    bool WriteChannelType(int ch, int value);
    void cmbSensorO2_Click();
    void Option70_MouseUp(int index);
    void Command4_Click();
    void btnThermoCouple_Click();
    void CmdTypGazu_Click(int ch);
    void GeneralFlag_Click(QCheckBox* box, int offset);
    void SubSensor_Click(QCheckBox* box, int cell, bool tcd);
    void btnToxCross_Click();

    // Calibration frame.
    void cmdKal_Click(int row);
    void cmdZeruj_Click(int ch);
    void cmdUsun_Click(int ch);
    void Command3_Click();
    void Command8_Click();

protected:
    bool Unload(bool byProgram) override;

private:
    void Form_Load();
    void Timer1_Timer();
    // A click on a channel's active box (fromButton false) or its "Set" button.
    void ChannelTypeClick(int ch, bool fromButton);
    // Shows a sensor-type dialog for the channel with the activity preset; the activity it gives back,
    // or -1 when it was closed without saving.
    int RunSensorDialog(const char* name, int activity);
    void OpenCallerDialog(const char* name);
    void ReadCalibrationRows();
    void ReadZeroSignals();
    void ZeroAction(int ch, bool remove);
    int DeviceType() const;
    bool Editable() const;

    std::unique_ptr<LiveReading> timer1_;
    QShortcut* cancel_ = nullptr;
    std::unique_ptr<ReadingsCsv> csv_;
};

} // namespace tervo
