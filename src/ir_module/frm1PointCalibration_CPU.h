#pragma once

#include "ir_module/WindowReads.h"
#include "link/ServiceWindow.h"

#include <QString>

#include <array>
#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace tervo {

class AppContext;
class LiveReading;

// Which channels the three rows of the central unit's one-point wizard serve, and how their signals
// are kept: the analogue layout keeps a 24-bit calibration signal in cell 256 + 16 c + 5 and reads the
// live signal with command 1; the digital layout (central units 224 to 239 with firmware 15 or later)
// keeps a 16-bit one in cell 256 + 16 c + 5 + row and takes the live signal from the value answer.
struct CpuWizardLayout {
    static constexpr int Rows = 3;
    static constexpr int NoChannel = -1;
    std::array<int, Rows> channels{NoChannel, NoChannel, NoChannel};
    QString signalUnit; // "uV" or "Dig"
    bool digital = false;

    // The cell of the stored calibration signal of a row's channel.
    int CalibrationSignalCell(int row) const;
};
// The layout of a unit of type T whose device has the slot-0 firmware major number given.
CpuWizardLayout CpuWizardLayoutOf(int typeCode, int firmwareMajor);

// The one-point wizard of the central unit, a multi-channel module or a stand-alone unit of type 40: up
// to three gas channels with their live concentration and signal every 2 s, zeroing of all of them at
// once, and the calibration of one channel to the reference typed beside it. The unit computes; the
// wizard sends no store command. Its designed captions ("Kalibracja jednopunktowa CPU", the calibrate
// buttons "Kalib.") are replaced by dictionary texts when it loads.
class frm1PointCalibration_CPU : public ServiceWindow, public WindowReads {
    Q_OBJECT
public:
    explicit frm1PointCalibration_CPU(AppContext& ctx, QWidget* parent = nullptr);
    ~frm1PointCalibration_CPU() override;

    static constexpr int ReadingIntervalMs = 2000;
    static constexpr int Rows = CpuWizardLayout::Rows;
    static constexpr int HighestReference = 30000;

    QGroupBox* Frame1 = nullptr; // "Odczyty"
    QGroupBox* Frame2 = nullptr; // "Kalibracja"
    std::array<QLabel*, Rows> lblChnName{};
    std::array<QLineEdit*, Rows> txtWynik{};
    std::array<QLabel*, Rows> lblUnit1{};
    std::array<QLineEdit*, Rows> txtSignal{};
    std::array<QLabel*, Rows> lblSignalUnit{};
    std::array<QLineEdit*, Rows> RefSig{};
    std::array<QLabel*, Rows> lblJednostka{};
    std::array<QLineEdit*, Rows> txtCalibSignal{};
    std::array<QLabel*, Rows> lblRefSngUnit{};
    std::array<QPushButton*, Rows> cmdKal{};
    // Column headings.
    QLabel* lblChannel = nullptr;
    QLabel* lblConcentration = nullptr;
    QLabel* lblSignal = nullptr;
    QLabel* lblReference = nullptr;
    QLabel* lblCalibSignal = nullptr;
    QPushButton* Command1 = nullptr; // "Make zeroing"
    QPushButton* Command4 = nullptr; // stop / start
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* cmdCancel = nullptr;

    LiveReading& Timer1() { return *timer1_; }
    const CpuWizardLayout& Layout() const { return layout_; }

    // Reads the rows' descriptors, calibration signals and references.
    void Reload();
    void Timer1_Timer();
    void Command4_Click();
    void cmdKal_Click(int row);
    void Command1_Click();
    void cmdCancel_Click();

protected:
    bool Unload(bool byProgram) override;

private:
    void UstalAktywnosc();
    void Advance();

    std::unique_ptr<LiveReading> timer1_;
    CpuWizardLayout layout_;
    std::array<int, Rows> decimals_{};
    std::array<int, Rows> units_{};
};

} // namespace tervo
