#pragma once

#include "ir_module/CalibrationTables.h"
#include "ir_module/IrServiceWindow.h"
#include "standalone/StandaloneLive.h"
#include "standalone/StandaloneSettings.h"
#include "standalone/StandaloneVariant.h"
#include "variables/diaUnitDP.h"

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
class QRadioButton;
class QShortcut;

namespace tervo {

class LiveReading;

// The service window of the stand-alone analysers, one design for the three windows frmDrupa (unit
// types 40, 41), frmTCD (44, 45) and frmVorido (47): the live readout of the measurement channels, the
// settings of the unit with the buttons that open their dialogs, zeroing and single-point calibration,
// the 11-row calibration grid with the "CALIBRATE" run, the extra settings of frmTCD and frmVorido and
// the lamp, potentiometer and amplitude settings of frmDrupa. It opens reading live; while the reading
// runs (OperationBusy) the buttons that change the unit are disabled and the capture buttons enabled.
class StandaloneWindow : public IrServiceWindow, public UnitDpCaller {
    Q_OBJECT
public:
    StandaloneWindow(AppContext& ctx, StandaloneVariant variant, QWidget* parent = nullptr);
    // The settings this window hands its unit dialog (diaUnitDP).
    UnitDpSettings& unitDpSettings() override { return unitDp_; }
    ~StandaloneWindow() override;

    static constexpr int MeasurementRows = 9; // rows 0 to 8 (frmTCD and frmVorido use 0 to 3)

    StandaloneVariant variant() const { return variant_; }
    LiveReading& Timer111() { return *timer111_; }
    const StandaloneGasLists& gasLists() const { return gasLists_; }

    // The number format of the measured value ("0" to "0.0000"); the zero-shift dialog reads it.
    QString strResultFormat = QStringLiteral("0");

    // Window row.
    QCheckBox* Check1 = nullptr; // disable error messages
    QLineEdit* txtID = nullptr;
    QLabel* Label37 = nullptr;
    QLabel* Label38 = nullptr;
    QProgressBar* ProgressBar2 = nullptr;
    std::array<QLabel*, 4> lblAdrCz{};
    QLabel* lblPath = nullptr;

    // Measurements (Frame1), rows 0 to 8.
    QGroupBox* Frame1 = nullptr;
    std::array<QLabel*, MeasurementRows> Label10{};
    std::array<QLabel*, MeasurementRows> Label8{};
    std::array<QLineEdit*, MeasurementRows> Text3{};
    std::array<QLineEdit*, 7> Text25{};
    std::array<QLabel*, 7> Label40{};
    std::array<QLineEdit*, 7> Text20{};
    std::array<QPushButton*, 6> Command13{}; // "calib"
    std::array<QPushButton*, 6> cmdZeruj{};  // indices 1, 2 and 5
    std::array<QPushButton*, 6> cmdUsun{};   // indices 1, 2 and 5
    std::array<QLabel*, 9> lblOpis{};        // 7 "Zerowanie", 8 "Kalibracja"
    QLabel* Label41 = nullptr;
    QLabel* Label42 = nullptr;
    QLabel* Label43 = nullptr;
    QLineEdit* Text23 = nullptr;
    QLabel* Label53 = nullptr;
    QLabel* Label54 = nullptr;
    QLineEdit* txtRef1Point = nullptr;
    QPushButton* Command25 = nullptr; // reset channel 1's calibration
    QPushButton* Command15 = nullptr; // averaging "Change"
    QPushButton* Command8 = nullptr;  // "Dryft"
    QPushButton* Command23 = nullptr; // pressure calibration (kept hidden)

    // The second readout layout (Frame3), hidden but written by every cycle.
    std::array<QLineEdit*, 10> Text9{}; // 0, 1 and 9

    // Multipoint calibration (Frame9); lblJedn 0, 1, 2, 3 and 12.
    QLabel* Label13 = nullptr;
    std::array<QRadioButton*, 2> Option2{};
    QPushButton* Command41 = nullptr; // CALIBRATE (falling signals, frmVorido; Command4 for rising signals)

    // The decimal point and the unit (Frame5), the serial number (Frame10).
    std::array<QLabel*, 1> Label7{};
    QLabel* Label20 = nullptr;
    QLabel* lblSerial = nullptr;
    QLabel* Label39 = nullptr; // below the frames, kept hidden

    // Extra settings (Frame14, frmTCD and frmVorido).
    QGroupBox* Frame14 = nullptr;
    QCheckBox* chbUseCorrFactor = nullptr;
    QLineEdit* txtCorrFactor = nullptr;
    QCheckBox* chbUseSinglePoint = nullptr;
    QCheckBox* chbBelowZero = nullptr;
    QCheckBox* chbOverRange = nullptr;
    QLabel* lblErrBelow = nullptr;
    QLineEdit* txtErrBelow = nullptr;
    QLabel* lblErrOver = nullptr;
    QLineEdit* txtErrOver = nullptr;
    QLabel* lblGazMie = nullptr;
    QComboBox* cboGazMie = nullptr;
    QLabel* lblGazKal = nullptr;
    QComboBox* cbGazKal = nullptr;
    QPushButton* btnSaveFactor = nullptr;

    // Drive settings (frmDrupa): potentiometers, amplitude, lamp; heater and health stay hidden.
    QGroupBox* Frame6 = nullptr;
    std::array<QLineEdit*, 2> txtPote{};
    std::array<QLabel*, 2> lblPote{};
    QPushButton* Command21 = nullptr;
    QGroupBox* Frame7 = nullptr;
    std::array<QLineEdit*, 2> txtAmpli{};
    std::array<QLabel*, 2> lblAmpli{};
    std::array<QPushButton*, 2> Command22{};
    QGroupBox* Frame13 = nullptr;
    QLineEdit* txtFreq = nullptr;
    QLineEdit* txtWyp = nullptr;
    QPushButton* Command26 = nullptr;
    QPushButton* Command27 = nullptr;
    QGroupBox* Frame11 = nullptr;
    std::array<QRadioButton*, 3> optTintControlMode{};
    QLineEdit* txtHeater = nullptr;
    QLineEdit* txtTemp = nullptr;
    QPushButton* Command24 = nullptr;
    QGroupBox* Frame12 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* Label49 = nullptr;
    QLabel* Label50 = nullptr;
    QLabel* Label51 = nullptr;

    // The routines of the window.
    void WypelnijForme();
    void UstalAktywnoscWFormie() override;
    void UstalTrybWspolczynnika();
    void ZaznaczZmiany();
    void SelectGasComboItems();
    void Timer111_Timer();
    void LiczbaPKalibracji();

    // Handlers.
    void Command7_Click();
    void Check2_Click(int row);
    void cmdKalibruj_Click(int row);
    void Command2_Click();
    void Command3_Click();
    void Command14_Click();
    void Command4_Click(); // and Command41
    void Command18_Click();
    void Command11_Click();
    void Command5_Click();
    void cmdZeruj_Click(int channel);
    void cmdUsun_Click(int channel);
    void Command13_Click(int index);
    void Command25_Click();
    void btnSaveFactor_Click();
    void Command26_Click();
    void Command27_Click();
    void Command21_Click();
    void Command22_Click(int i);
    void GasList_Click();
    // The "Change" buttons that open the setting dialogs by name.
    void Command6_Click();
    void Command9_Click();
    void Command10_Click();
    void Command15_Click();
    void Command16_Click();
    void Command17_Click();
    void Command8_Click();

protected:
    bool Unload(bool byProgram) override;

private:
    // The decimal-point code as the unit holds it: strResultFormat counts a code it has none for (255
    // among them) as 0 decimals, but the unit dialog starts from the code held, so that its save with
    // no edit writes that code back.
    int heldDecimalsCode_ = 0;
    // What this window hands its unit dialog, and finds there after the dialog's save.
    UnitDpSettings unitDp_;
    void BuildMeasurements();
    void BuildGrid();
    void BuildSettingsFrames();
    void BuildExtraSettings();
    void BuildDriveFrames();
    void BuildWindowRow();
    void ConnectHandlers();
    void HideByDesign();
    void UstawNapisy();
    void Form_Load();
    void OdczytCyklicznyNow(bool quiet);
    void ShowReadouts();
    void RecordLine();
    void ShowVersion();
    void OpenSettingDialog(const char* name, bool stopReading);
    bool IsTcdOrVorido() const { return variant_ != StandaloneVariant::Drupa; }
    int UnitType() const;

    StandaloneVariant variant_;
    std::unique_ptr<LiveReading> timer111_;
    StandaloneReadouts readouts_;
    StandaloneGasLists gasLists_;
    // The values last read of the extra settings, against which a change is marked.
    QString corrFactorTag_, errBelowTag_, errOverTag_;
    std::array<int, 4> checkTags_{};
    int calibrationGasTag_ = 0, measuredGasTag_ = 0;
    // The recording's error has been shown and no line was written since.
    bool recordingFailureShown_ = false;
    // Whether the lamp settings (cell 65) were read or written back: until then their boxes show "---",
    // never the values of a read that was not answered.
    bool lampKnown_ = false;
    void ShowLampSettings();
};

// Registers frmDrupa, frmTCD and frmVorido and the dialogs of the stand-alone analysers.
void RegisterStandaloneWindows(AppContext& ctx);

} // namespace tervo
