#pragma once

#include "ir_module/WindowReads.h"
#include "link/ServiceWindow.h"

#include <QString>

#include <memory>
#include <optional>

class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tervo {

class AppContext;
class LiveReading;

// The two-point calibration wizard of the calibration menu for the infrared modules: the module's live
// signals and concentration, zeroing in zero gas, removing the zero correction, calibrating the span
// with one calibration gas, restoring the factory curve, and the curve report. The module computes;
// the wizard only commands. It opens reading; the user halts the reading to calibrate. Its designed
// captions ("2 Point Calibration", "Gaz zerowania", "Gaz kalibracyjny", "Fabryczna", "Wykres") are
// replaced by dictionary texts when it loads.
class frm2PointCalibration : public ServiceWindow, public WindowReads {
    Q_OBJECT
public:
    explicit frm2PointCalibration(AppContext& ctx, QWidget* parent = nullptr);
    ~frm2PointCalibration() override;

    static constexpr int ReadingIntervalMs = 1000;
    // The calibration gas the module takes, after scaling by the decimal point.
    static constexpr int HighestCalibrationGas = 30000;

    QGroupBox* Frame1 = nullptr; // "Kalibracja"
    QGroupBox* Frame2 = nullptr; // "Measurements"
    QLineEdit* Text1 = nullptr;  // live signal of channel 0
    QLineEdit* Text18 = nullptr; // live normalised value
    QLineEdit* Text10 = nullptr; // live concentration
    QLineEdit* Text19 = nullptr; // live signal of channel 1
    QLineEdit* Text2 = nullptr;  // zero gas
    QLineEdit* Text3 = nullptr;  // calibration gas
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr; // "Ch1"
    QLabel* Label6 = nullptr; // unit of the concentration
    QLabel* Label7 = nullptr; // "Norm."
    QLabel* Label8 = nullptr; // "Ch2"
    QLabel* Label9 = nullptr; // the "uV" labels
    QLabel* Label10 = nullptr;
    QLabel* Label11 = nullptr;
    QPushButton* Command2 = nullptr; // zero
    QPushButton* Command3 = nullptr; // remove zero
    QPushButton* Command4 = nullptr; // calibrate
    QPushButton* Command5 = nullptr; // factory curve
    QPushButton* Command1 = nullptr; // chart
    QPushButton* Command6 = nullptr; // read / halt
    QPushButton* CancelButton = nullptr;

    // The curves and points have been read since the wizard opened.
    bool TwoPointCurveLoaded = false;

    LiveReading& Timer1() { return *timer1_; }

    void Timer1_Timer();
    void Command6_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command1_Click();
    // Reads the step, both curves and both point sets for the chart.
    void CzytajCharakterystykeIR();

    // The value the module is calibrated to: the text in the user's locale times 10^decimals, made
    // whole; nothing when the text is no number or the value lies outside 0 to 30000.
    static std::optional<int> CalibrationGasValue(const QString& text, int decimals);
    // The suffix of the calibration-gas and concentration labels by the decimal-point code.
    static QString DecimalsSuffix(int decimals);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ReadSettings();
    void UstalAktywnosc();
    // Remove-zero frame and store on channel 0; true when both were answered.
    bool UsuwajZerowanie();

    std::unique_ptr<LiveReading> timer1_;
    QString caption_;
};

} // namespace tervo
