#pragma once

#include "core/ValuePairs.h"
#include "ir_module/WindowReads.h"
#include "link/ServiceWindow.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabBar;

namespace tervo {

class LiveReading;

// The window of the voltage/current input module (types 104 to 111, module slots 1 to 3): eight
// inputs, each on its own tab with its type (voltage or current, written at once), averaging time,
// live value, signal and converter reading, zero signal, zeroing and the voltage and current
// reference points; the values of all eight in a row under the tabs; the module's serial number,
// calibration date and calibration type. Averaging times, serial, date and calibration type are held
// as read and as edited, marked while they differ, and saved together. It reads live every 1.5 s; a
// button pressed during a pass acts when the pass has ended.
class frmAnaInUser : public ServiceWindow, public WindowReads {
    Q_OBJECT
public:
    explicit frmAnaInUser(AppContext& ctx, QWidget* parent = nullptr);
    ~frmAnaInUser() override;

    static constexpr int Inputs = 8;
    static constexpr int IntervalMs = 1500;
    static constexpr uint8_t StateAuto = 0x55;
    static constexpr uint8_t StateManual = 0xAA;

    QTabBar* SSTab1 = nullptr;
    std::array<QFrame*, Inputs> TabPage{};
    std::array<QGroupBox*, Inputs> frmUserAnaIn{};
    std::array<QLineEdit*, Inputs> txtResult{};
    std::array<QLabel*, Inputs> lblUnit{};
    std::array<QLabel*, Inputs> lblSignal{};
    std::array<QLineEdit*, Inputs> txtSignal_uV{};
    std::array<QLabel*, Inputs> lblDIG{};
    std::array<QLineEdit*, Inputs> txtSignal_DIG{};
    std::array<QLabel*, Inputs> lblZeroSig{};
    std::array<QLineEdit*, Inputs> txtZeroSignal{};
    std::array<QGroupBox*, Inputs> frmSettings{};
    std::array<QLabel*, Inputs> lblType{};
    std::array<QRadioButton*, 2 * Inputs> optType{}; // i voltage, i + 8 current
    std::array<QLabel*, Inputs> lblAVRTime{};
    std::array<QComboBox*, Inputs> cbAVRTime{};
    std::array<QGroupBox*, Inputs> frmZeroing{};
    std::array<QPushButton*, Inputs> btnZeroing{};
    std::array<QPushButton*, Inputs> btnRemoveZeroing{};
    std::array<QGroupBox*, Inputs> frmCalibration{};
    std::array<QLabel*, Inputs> lblRef{};
    std::array<QLabel*, Inputs> lblRefSignal{};
    std::array<QLineEdit*, Inputs> txtURef{};
    std::array<QLineEdit*, Inputs> txtURefSignal{};
    std::array<QPushButton*, Inputs> btnCalibU{};
    std::array<QLineEdit*, Inputs> txtIRef{};
    std::array<QLineEdit*, Inputs> txtIRefSignal{};
    std::array<QPushButton*, Inputs> btnCalibI{};
    std::array<QLabel*, Inputs> Image1{};

    std::array<QLineEdit*, Inputs> txtResultAll{};
    std::array<QLabel*, Inputs> lblUnitAll{};
    std::array<QLabel*, Inputs> Label3{}; // "Changed"

    QGroupBox* frmModSettings = nullptr;
    QLabel* lblSerNo = nullptr;
    QLineEdit* txtSerial = nullptr;
    QLabel* lblCalibDate = nullptr;
    QLineEdit* txtCalDate = nullptr;
    QPushButton* btnCurrentDate = nullptr;
    QLabel* lblCalibType = nullptr;
    std::array<QRadioButton*, 2> optVirgin{};
    QPushButton* btnZeroingAll = nullptr;
    QLabel* lblVersion = nullptr;
    QPushButton* btnStartStop = nullptr;
    QPushButton* btnRefresh = nullptr;
    QPushButton* btnSaveSettings = nullptr;
    QPushButton* CancelButton = nullptr;

    // The module's values: as read and as edited.
    std::array<int, Inputs> ChannelIsCurrent{};
    std::array<ValuePair<int>, Inputs> AveragingTimes{};
    ValuePair<int> CalibrationDates;
    ValuePair<QString> SerialTexts;
    ValuePair<int> CalibrationStates;
    QString ModuleVersionText;
    bool FillingControls = false;
    // The picture each input shows (1 to 16).
    std::array<int, Inputs> PictureOf{};

    LiveReading& Timer1() { return *timer1_; }
    bool AnyChanged() const;
    // Whether the input's averaging time differs from the module's.
    bool AveragingChanged(int input) const { return AveragingTimes[input].changed(); }

    // Each is true when every exchange of it was answered.
    [[nodiscard]] bool ReadModuleSettings();
    void FillControls();
    void MarkChanges();
    [[nodiscard]] bool SaveSettingsToSensor();
    [[nodiscard]] bool ReadLiveCycle();
    void UpdateControlStates();

    void btnStartStop_Click();
    void btnRefresh_Click();
    void btnSaveSettings_Click();
    void optType_Click(int k);
    void cbAVRTime_Click(int i);
    void optVirgin_Click(int k);
    void txtSerial_Change();
    void txtCalDate_Change();
    void txtCalDate_LostFocus();
    void btnCurrentDate_Click();
    void btnZeroing_Click(int i);
    void btnZeroingAll_Click();
    void btnRemoveZeroing_Click(int i);
    void btnCalibU_Click(int i);
    void btnCalibI_Click(int i);

    // The day count of a date text ("2024.05.7"); nothing when the text is no date the module's
    // 16-bit day count can hold.
    static std::optional<int> DayCountOfText(const QString& text);

protected:
    bool Unload(bool byProgram) override;

private:
    void Timer1_Timer();
    void ShowChannelUnit(int channel, int type);
    void FillAveragingList(int channel);
    void ShowPage(int tab);
    void Calibrate(int i, bool current);
    // Zeroes the input and stores; true when both were answered.
    [[nodiscard]] bool ZeroAndStore(int i);
    void Communication();

    std::unique_ptr<LiveReading> timer1_;
    // The last read of the module's settings went through.
    bool settingsRead_ = false;
};

} // namespace tervo
