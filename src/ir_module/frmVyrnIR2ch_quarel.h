#pragma once

#include "core/StoredTwips.h"
#include "ir_module/IrQuarelLive.h"
#include "ir_module/IrServiceWindow.h"

#include <QString>

#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace tervo {

class AppContext;

// The service window of the quarel infrared modules (type codes 21 and 22): what the classic window
// offers, with the lamp settings, the potentiometers and amplitudes of the two channels and their
// regulation, a fourth correction (CO), the calibration gas, the atmospheric-pressure reference, the
// calibration date and the subrange display. It opens reading live; while the reading runs only the
// capture buttons and the read/stop button are active. It can be closed at any time.
class frmVyrnIR2ch_quarel : public IrModuleWindow {
    Q_OBJECT
public:
    explicit frmVyrnIR2ch_quarel(AppContext& ctx, QWidget* parent = nullptr);
    ~frmVyrnIR2ch_quarel() override;

    QProgressBar* barOnLine = nullptr;

    // Measurements.
    QLineEdit* Text20 = nullptr; // NTC2 signal
    QLineEdit* Text22 = nullptr; // NTC2 temperature
    QLineEdit* Text23 = nullptr; // Sin1
    QLineEdit* Text24 = nullptr; // Sin2
    std::array<QLineEdit*, 4> Text9{}; // averaging times of channels 0 to 3
    QLabel* Label38 = nullptr;
    QLabel* Label43 = nullptr;
    QLabel* Label44 = nullptr;
    QLabel* Label39 = nullptr;
    std::array<QLabel*, 4> Label26{}; // "s" behind the averaging times

    // Multipoint calibration.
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

    // Corrections (CO2, CH4 and O2 in the base) and CO.
    QGroupBox* Frame11 = nullptr;
    QLineEdit* Text26 = nullptr; // CO
    QPushButton* Command25 = nullptr;
    std::array<QLabel*, 4> Label40{}; // the units of the four corrections

    // Serial number and calibration date.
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
    // Range.
    QLabel* Label48 = nullptr; // the subrange

    quarel::LiveReadout& Readout() { return live_; }

    void UstalAktywnoscWFormie() override;
    // Reads the settings again and shows them (a read that failed is told, and the buttons that would
    // write it stay disabled), then one live reading; true when the module answered that reading.
    bool OdswiezNastawy();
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
    void Command4_Click();
    void Command18_Click();
    void cbCalibGasList_Click(int index);
    void Check2_Click(int row);

    // The lamp and regulation writes; false when the value was refused or read back differently.
    bool ZapiszNastDAC(const QString& text);
    bool ZapiszNastFreq(const QString& text);
    bool ZapiszNastWyp(const QString& text);
    bool ZapiszNastPotencjometru(const QString& first, const QString& second);
    // The amplitude, its regulation flag and the store; false when the value was refused or a write went
    // unanswered (a store without an answer is no failure).
    bool ZapiszNastAmplitudy(const QString& text, int channel);
    // The corrections: a factor v of 0 to 65535, read back into the module state and the box.
    bool ZapiszCO2CompDoEEPROM(int v);
    bool ZapiszCH4CompDoEEPROM(int v);
    bool ZapiszCOCompDoEEPROM(int v);
    bool ZapiszO2CompDoEEPROM(int v);

protected:
    bool Unload(bool byProgram) override;
    bool event(QEvent* event) override;

private:
    void Form_Load();
    void UstawTeksty();
    void ShowLive(const quarel::LiveTexts& t);
    void ShowPressure();
    // A lamp write's result: the settings read again, or the error box.
    void AfterLampWrite(bool written);
    // Shows "brak komunikacji" unless the module answered.
    void TellNoLink(bool answered);
    // Starts or stops the live reading (Command7 without the connection it makes without a link).
    void SwitchReading();

    quarel::LiveReadout live_;
    StoredTwips left_;
    StoredTwips top_;
    // Every settings cell was read: the buttons that write settings (or a curve made from them) work
    // only then, so nothing unread is written back.
    bool settingsRead_ = false;
    // The calibration-gas list is being filled, and the item last chosen.
    bool loading_ = false;
    int gasIndex_ = 0;
};

} // namespace tervo
