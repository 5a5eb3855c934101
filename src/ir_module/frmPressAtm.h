#pragma once

#include "ir_module/PressureCompensation.h"

#include "link/ServiceWindow.h"

#include <array>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace tervo {

class AppContext;
class LiveReading;

// The atmospheric-pressure compensation of a quarel infrared module, opened modally by the quarel
// service window. It shows the module's live concentration and pressure every 2 s, switches between
// the four ways of compensating (one-point or multipoint, pressure from the central unit or the
// module's sensor), and edits the one-point reference pressure or the multipoint table, whose
// readings can be captured from the live values. A multipoint save sorts the table when the user
// changed it, writes every cell (a box the user did not change with the bytes its cell held) and
// compares each with the module's echo before the store command. It leaves AtmosphericPressure and
// PressureLocked for its caller.
class frmPressAtm : public ServiceDialog {
    Q_OBJECT
public:
    explicit frmPressAtm(AppContext& ctx, QWidget* parent = nullptr);
    ~frmPressAtm() override;

    static constexpr int N = PressureCell::Points;
    static constexpr int ReadingIntervalMs = 2000;

    QGroupBox* Frame1 = nullptr; // "Kompensacja ciśnienia"
    std::array<QRadioButton*, 4> Option1{};
    QGroupBox* Frame2 = nullptr; // "Signals"
    QLineEdit* Text10 = nullptr; // live concentration
    QLineEdit* Text1 = nullptr;  // live pressure, hPa
    std::array<QLabel*, 4> Label1{};
    QGroupBox* Frame3 = nullptr; // "1-point calibration [hPa]"
    QLabel* Label4 = nullptr;
    QLineEdit* Text2 = nullptr;
    QPushButton* Command1 = nullptr; // Capture
    QGroupBox* Frame4 = nullptr;     // "Multipoint calibration"
    QLabel* Label3 = nullptr;        // "Reference gas"
    QLabel* Label2 = nullptr;        // the pressure column
    std::array<QCheckBox*, N> cbRefGasOnOff{};
    std::array<QLineEdit*, N> txtRef{};
    std::array<QLabel*, N> Label6{}; // "Signal 1" to "Signal 5"
    std::array<QCheckBox*, N> Check2{};
    std::array<QLineEdit*, N> txtPress{};
    std::array<QLineEdit*, N * N> txtSignal1{};
    QPushButton* Command3 = nullptr; // Catch
    QLabel* Label5 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* Command2 = nullptr; // Save
    QPushButton* cmdClose = nullptr;

    LiveReading& Timer1() { return *timer1_; }
    bool OnePoint() const { return onePoint_; }

    void Timer1_Timer();
    // Choosing a way of compensating with the mouse writes it; the keyboard only moves the choice.
    void Option1_MouseUp(int option);
    void Command1_Click();
    void Command3_Click();
    void Command2_Click();
    void cmdClose_Click();
    void Check2_Click(int p);
    void cbRefGasOnOff_Click(int g);
    // A box got or lost the focus: the capture marks, and the number of a box that is left.
    void txtSignal1_GotFocus(int k);
    void txtPress_GotFocus(int p);
    void txtSignal1_LostFocus(int k);
    void txtPress_LostFocus(int p);
    void txtRef_LostFocus(int g);

    // The table's boxes as the logic reads them, and back.
    PressureTable TableOfControls() const;
    void ShowTable(const PressureTable& table);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Stops the reading and frees the menus when the window closes.
    bool Unload(bool byProgram) override;

private:
    void ReadSettings();
    void ShowSettings();
    // Reads cell 62 again after a mode change the module did not take and checks the option of the
    // source and mode it holds; a read that goes unanswered keeps the mode as it was and disables Save.
    void ShowHeldMode();
    void SetEnabledStates();
    void ApplyUsedBoxRules();
    void SaveOnePoint();
    bool SaveMultipoint();
    void EndSave();
    QString Concentration(double value) const;
    // True when the live box shows a number (a reading the module answered); else the user is told.
    bool LiveValueShown(const QLineEdit* box);
    // The value of a word cell's bytes 0 and 1.
    static int WordValue(const std::array<uint8_t, 4>& data);

    std::unique_ptr<LiveReading> timer1_;
    bool onePoint_ = false;
    // Every cell of the settings answered their last read: Save writes the whole table only then.
    bool settingsRead_ = false;
    int decimals_ = 0;
    // The last values read or saved, and the raw readings for the rising check.
    PressureTable last_;
    std::array<int, N * N> readings_{};
    // The boxes Catch fills; -1 none.
    int markReading_ = 0;
    int markPressure_ = 0;
    bool marked_ = false;
    // Catch filled a box of the table since the table was last shown from the module.
    bool caught_ = false;
    bool unloaded_ = false;
};

} // namespace tervo
