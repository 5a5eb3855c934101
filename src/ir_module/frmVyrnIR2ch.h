#pragma once

#include "ir_module/CalibrationTables.h"
#include "ir_module/IrLiveReadout.h"
#include "ir_module/IrServiceWindow.h"

#include <QString>

#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace tervo {

class AppContext;

// The service window of the classic infrared modules (type codes 16 to 20): the module's settings,
// the live readout of its channels with its recording, zeroing, the three cross-sensitivity
// corrections, the buttons that open the module dialogs, and the 11-row calibration grid with the
// calibration run. It opens reading live; while the reading runs (OperationBusy) only the capture
// buttons, the read/stop button and the live boxes are active, and the window cannot be closed.
class frmVyrnIR2ch : public IrModuleWindow {
    Q_OBJECT
public:
    explicit frmVyrnIR2ch(AppContext& ctx, QWidget* parent = nullptr);
    ~frmVyrnIR2ch() override;

    QCheckBox* Check1 = nullptr; // "Disable error messages"

    // Measurements.
    std::array<QLineEdit*, 10> Text9{}; // averaging times of channels 0, 1 and 9
    QLabel* Label26 = nullptr;
    QLabel* Label27 = nullptr;
    QLabel* Label28 = nullptr;

    // Multipoint calibration; lblJedn is indexed by 0, 1 and 12.
    std::array<QRadioButton*, 2> Option2{};
    QLabel* Label13 = nullptr;

    // Corrections: the frames and units of CO2, CH4 and O2.
    QGroupBox* Frame7 = nullptr;
    QLabel* Label8 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QLabel* Label10 = nullptr;
    QGroupBox* Frame6 = nullptr;
    QLabel* Label37 = nullptr;

    void UstalAktywnoscWFormie() override;
    void OdswiezNastawy();
    void OdczytCykliczny();
    void Timer1_Timer();
    void PodstawDigs();

    void Command7_Click();
    void Command11_Click();
    void Command5_Click();
    void Command13_Click();
    void Command8_Click();
    void Command15_Click();
    void Command4_Click();
    void Command18_Click();
    void Check2_Click(int row);

protected:
    bool Unload(bool byProgram) override;

private:
    void Form_Load();
    void WczytajOnError();
    void ZapiszOnError();
    // The captions of the window in the current language, with the texts made of several keys.
    void UstawTeksty();
    void RecordReading();

    IrRecording recording_;
    // Every settings cell was read: the buttons that write settings (or a curve made from them) work
    // only then, so nothing unread is written back.
    bool settingsRead_ = false;
    LiveDifference x1Change_;
    LiveDifference x2Change_;
    LiveDifference normChange_;
};

} // namespace tervo
