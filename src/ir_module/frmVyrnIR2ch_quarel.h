#pragma once

#include "ir_module/IrQuarelLive.h"
#include "ir_module/IrReaders.h"
#include "ir_module/IrWindowParts.h"
#include "link/ServiceWindow.h"

#include <QString>

#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QShortcut;

namespace tervo {

class AppContext;
class LiveReading;

// The service window of the quarel infrared modules (type codes 21 and 22): what the classic window
// offers, with the lamp settings, the potentiometers and amplitudes of the two channels and their
// regulation, a fourth correction (CO), the calibration gas, the atmospheric-pressure reference, the
// calibration date and the subrange display. It opens reading live; while the reading runs only the
// capture buttons and the read/stop button are active. It can be closed at any time.
class frmVyrnIR2ch_quarel : public ServiceWindow {
    Q_OBJECT
public:
    explicit frmVyrnIR2ch_quarel(AppContext& ctx, QWidget* parent = nullptr);
    ~frmVyrnIR2ch_quarel() override;

    static constexpr int GridRows = IrCell::PointCount;
    static constexpr int ReadingIntervalMs = 2000;

    IrInputBox InputBox;

    QPushButton* Command7 = nullptr; // read / stop
    QProgressBar* barOnLine = nullptr;
    QCheckBox* chkZapis = nullptr;
    QPushButton* Command1 = nullptr; // Close
    QLabel* lblVersion = nullptr;

    // Measurements.
    QGroupBox* Frame3 = nullptr;
    QLineEdit* Text1 = nullptr;  // X1
    QLineEdit* Text19 = nullptr; // X2
    QLineEdit* Text18 = nullptr; // normalised signal
    QLineEdit* Text10 = nullptr; // concentration
    QLineEdit* Text17 = nullptr; // NTC1 signal
    QLineEdit* Text14 = nullptr; // NTC1 temperature
    QLineEdit* Text20 = nullptr; // NTC2 signal
    QLineEdit* Text22 = nullptr; // NTC2 temperature
    QLineEdit* Text23 = nullptr; // Sin1
    QLineEdit* Text24 = nullptr; // Sin2
    QLabel* Label9 = nullptr;
    QLabel* Label19 = nullptr;
    QLabel* Label36 = nullptr;
    QLabel* Label6 = nullptr; // concentration unit
    std::array<QLineEdit*, 4> Text9{}; // averaging times of channels 0 to 3
    QPushButton* Command12 = nullptr;
    QPushButton* Command19 = nullptr; // NTC calibration
    QPushButton* Command20 = nullptr; // thermal drift
    QLabel* Label21 = nullptr;
    QLabel* Label33 = nullptr;
    QLabel* Label32 = nullptr;
    QLabel* Label34 = nullptr;
    QLabel* Label38 = nullptr;
    QLabel* Label43 = nullptr;
    QLabel* Label44 = nullptr;
    QLabel* Label25 = nullptr;
    QLabel* Label35 = nullptr;
    QLabel* Label23 = nullptr;
    QLabel* Label24 = nullptr;
    QLabel* Label29 = nullptr;
    QLabel* Label30 = nullptr;
    QLabel* Label31 = nullptr;
    QLabel* Label11 = nullptr;
    QLabel* Label39 = nullptr;
    std::array<QLabel*, 4> Label26{}; // "s" behind the averaging times

    // Multipoint calibration: rows 1 to 11 (element 0 unused).
    QGroupBox* Frame9 = nullptr;
    std::array<QCheckBox*, GridRows + 1> Check2{};
    std::array<QLineEdit*, GridRows + 1> txtStezenie{};
    std::array<QLineEdit*, GridRows + 1> Text2{};
    std::array<QLineEdit*, GridRows + 1> Text21{};
    std::array<QPushButton*, GridRows + 1> cmdKalibruj{};
    QPushButton* Command2 = nullptr;  // Enter hypothetical data
    QPushButton* Command3 = nullptr;  // Read cal. points
    QPushButton* Command14 = nullptr; // Read factory points
    QPushButton* Command4 = nullptr;  // CALIBRATE
    QPushButton* Command18 = nullptr; // Chart
    std::array<QLabel*, 2> Label12{};
    QLabel* Label2 = nullptr;
    std::array<QLabel*, 13> lblJedn{};
    QComboBox* cbCalibGasList = nullptr;
    std::array<QLabel*, 1> labCalibGas{};

    // ARW regulation.
    QGroupBox* Frame15 = nullptr;
    std::array<QLineEdit*, 2> txtPote{};
    std::array<QLineEdit*, 2> txtAmpli{};
    QPushButton* Command21 = nullptr;
    std::array<QPushButton*, 2> Command22{};
    QProgressBar* ProgressBar1 = nullptr;
    std::array<QLabel*, 6> Label13{}; // 0, 1 the regulation rows; 2 to 5 the corrections
    std::array<QLabel*, 13> Label8{};  // 9 to 12 the column names

    // Corrections.
    QGroupBox* Frame11 = nullptr;
    QLineEdit* Text12 = nullptr; // CO2
    QPushButton* Command13 = nullptr;
    QLineEdit* Text16 = nullptr; // CH4
    QPushButton* Command8 = nullptr;
    QLineEdit* Text3 = nullptr; // O2
    QPushButton* Command15 = nullptr;
    QLineEdit* Text26 = nullptr; // CO
    QPushButton* Command25 = nullptr;
    std::array<QLabel*, 4> Label40{}; // the units of the four corrections

    // Serial number and calibration date.
    QGroupBox* Frame10 = nullptr;
    QLineEdit* Text13 = nullptr;
    QPushButton* Command16 = nullptr;
    QPushButton* Command24 = nullptr;
    // Atmospheric pressure.
    QGroupBox* Frame14 = nullptr;
    QLineEdit* Text25 = nullptr;
    QPushButton* Command28 = nullptr;
    // Lamp settings.
    QGroupBox* Frame13 = nullptr;
    QLineEdit* txtDAC = nullptr;
    QPushButton* Command23 = nullptr;
    QLineEdit* txtFreq = nullptr;
    QPushButton* Command26 = nullptr;
    QLineEdit* txtWyp = nullptr;
    QPushButton* Command27 = nullptr;
    // Zeroing.
    QGroupBox* Frame8 = nullptr;
    QLineEdit* txtZeroGas = nullptr;
    QLabel* Label22 = nullptr;
    QLabel* Label20 = nullptr;
    QLineEdit* txtZeroShift = nullptr;
    QLabel* Label14 = nullptr;
    QLabel* Label15 = nullptr;
    QLabel* Label16 = nullptr;
    QPushButton* Command17 = nullptr;
    QPushButton* Command11 = nullptr; // Zeroing
    QPushButton* Command5 = nullptr;  // Remove zero
    // Range.
    QGroupBox* Frame2 = nullptr;
    QLineEdit* Text4 = nullptr;
    QLineEdit* Text5 = nullptr;
    QPushButton* Command6 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label48 = nullptr; // the subrange
    // Divider, rounders, decimal point and unit.
    QGroupBox* Frame5 = nullptr;
    QLineEdit* Text7 = nullptr;
    QLineEdit* Text8 = nullptr;
    QLineEdit* Text8a = nullptr;
    QLineEdit* Text11 = nullptr;
    QLineEdit* Text15 = nullptr;
    QPushButton* Command10 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label17 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label18 = nullptr;
    // Sensor type.
    QGroupBox* Frame4 = nullptr;
    QLineEdit* Text6 = nullptr;
    QPushButton* Command9 = nullptr;

    LiveReading& Timer1() { return *timer1_; }
    quarel::LiveReadout& Readout() { return live_; }

    void UstalAktywnoscWFormie();
    void OdswiezNastawy();
    void Timer1_Timer();
    // The window became the active window again: the subrange display.
    void Form_Activate();
    void WypelnijListeGazow();
    void PodstawDigs();

    void Command7_Click();
    void Command11_Click();
    void Command5_Click();
    void Command13_Click();
    void Command8_Click();
    void Command25_Click();
    void Command15_Click();
    void Command23_Click();
    void Command26_Click();
    void Command27_Click();
    void Command21_Click();
    void Command22_Click(int channel);
    void Command24_Click();
    void Command28_Click();
    void Command6_Click();
    void Command3_Click();
    void Command14_Click();
    void Command4_Click();
    void Command18_Click();
    void cbCalibGasList_Click(int index);
    void Check2_Click(int row);
    void cmdKalibruj_Click(int row);

    // The lamp and regulation writes; false when the value was refused or read back differently.
    bool ZapiszNastDAC(const QString& text);
    bool ZapiszNastFreq(const QString& text);
    bool ZapiszNastWyp(const QString& text);
    bool ZapiszNastPotencjometru(const QString& first, const QString& second);
    bool ZapiszNastAmplitudy(const QString& text, int channel);
    // The corrections: a factor v of 0 to 65535, read back into the module state and the box.
    bool ZapiszCO2CompDoEEPROM(int v);
    bool ZapiszCH4CompDoEEPROM(int v);
    bool ZapiszCOCompDoEEPROM(int v);
    bool ZapiszO2CompDoEEPROM(int v);

    CalibrationGrid GridOfControls() const;
    void ShowGrid(const CalibrationGrid& grid);

protected:
    bool Unload(bool byProgram) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void UstawTeksty();
    void SetBusy(bool busy);
    void ShowLive(const quarel::LiveTexts& t);
    void ShowPressure();
    IrReaderWindow ReaderWindow();
    IrGridBoxes GridBoxes() const;
    void OpenModuleDialog(const char* name);
    void Correction(int cell, int& factor, QLineEdit* box, const IrCorrectionTexts& texts);
    // A lamp write's result: the settings read again, or the error box.
    void AfterLampWrite(bool written);
    // Shows "brak komunikacji" when the last exchange failed.
    void TellLinkFailed();

    std::unique_ptr<LiveReading> timer1_;
    QShortcut* cancel_ = nullptr;
    quarel::LiveReadout live_;
    // The calibration-gas list is being filled, and the item last chosen.
    bool loading_ = false;
    int gasIndex_ = 0;
};

} // namespace tervo
