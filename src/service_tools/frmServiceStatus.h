#pragma once

#include "link/LiveReading.h"
#include "link/ServiceWindow.h"
#include "service_tools/IoTest.h"

#include <array>

class QGroupBox;
class QLabel;
class QPushButton;

namespace tervo {

class AppContext;

// The input/output test: shows every second the eight lines of the unit's port expander and the
// blow-back valve as LEDs, and runs timed tests that switch one of the first two lines or the valve
// for eight seconds.
class frmServiceStatus : public ServiceWindow {
    Q_OBJECT
public:
    explicit frmServiceStatus(AppContext& ctx, QWidget* parent = nullptr);

    QGroupBox* Frame1 = nullptr;
    std::array<QLabel*, IoLineCount> imgLed{};
    std::array<QLabel*, IoLineCount> Label1{};
    std::array<QPushButton*, IoLineCount> Command2{};
    QPushButton* btnBlowBackTest = nullptr;
    QLabel* imgBlowBackLed = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* Command1 = nullptr;
    // One status read a second (a second of the context's seconds clock); a test button pressed while
    // a read waits for its answer acts right after it.
    LiveReading Timer1{ctx_, this, 1000, [this] { Timer1_Timer(); }};

    void Command2_Click(int line);
    void btnBlowBackTest_Click();
    void Command1_Click();
    void Timer1_Timer();

    // What the window shows, for the tests.
    bool TestRunning() const { return testRunning_; }
    int TestTicks() const { return testTicks_; }
    const IoState& State() const { return state_; }
    // Whether a LED shows "on" (the file of its picture).
    bool LedShowsOn(const QLabel* led) const;

protected:
    bool Unload(bool byProgram) override;

private:
    void LocaliseStatusWindow();
    // Reads the lines and the valve; false, with the state kept as it was, when the unit did not answer.
    [[nodiscard]] bool ReadIoState();
    // The box that says the unit no longer answers.
    void TellUnitLost();
    void ShowIoState();
    void StartTest(QPushButton* button, const char* runningKey, int cell, int offset, uint8_t value);
    void ShowLed(QLabel* led, bool on);

    IoState state_;
    bool stateKnown_ = false; // the lines were read from the unit
    bool testRunning_ = false;
    int testTicks_ = 0;
};

} // namespace tervo
