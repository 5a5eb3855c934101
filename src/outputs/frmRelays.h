#pragma once

#include "link/ServiceWindow.h"
#include "outputs/RelaySettings.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTabBar;

namespace tervo {

class LiveReading;

// The switching loop of a relay: its ON and OFF thresholds as horizontal lines and as the edges of the
// loop, drawn in a square frame; an inverted mode draws the loop mirrored.
class HysteresisDiagram : public QWidget {
    Q_OBJECT
public:
    explicit HysteresisDiagram(QWidget* parent);
    void setThresholds(int off, int on, bool inverted);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int off_ = 0;
    int on_ = 0;
    bool inverted_ = false;
};

// The relay settings window: for each switched output what it follows (its mode) and where it switches
// on and off, the live state with a wiring picture, an 8-second test, and the save. On central units
// the outputs are relay 1, relay 2 and PV3; the stand-alone analysers' window (below) has four outputs
// with coded modes, phase masks and a test that the timer starts.
class frmRelays : public ServiceWindow {
    Q_OBJECT
public:
    frmRelays(AppContext& ctx, QWidget* parent, bool standalone = false);
    ~frmRelays() override;

    const RelaySettings& settings() const { return values_; }
    LiveReading* timer() const { return Timer1; }
    // The switched outputs of the window's unit as the live pass last read them.
    const std::array<bool, 4>& relayStates() const { return relayStates_; }
    // One live pass now (the timer's tick).
    void Timer1_Timer();

    QTabBar* SSTab1 = nullptr;
    std::array<QFrame*, MaxRelays> TabPage{};
    std::array<QLabel*, MaxRelays> Label5{};
    std::array<QLabel*, MaxRelays> LabelMode{};
    std::array<QComboBox*, MaxRelays> Combo1{};
    std::array<QLabel*, MaxRelays> lblOpis{};
    std::array<QFrame*, MaxRelays> ThresholdEditor{};
    std::array<QLabel*, MaxRelays> Picture1{}; // covers the threshold editor in modes that follow no output
    std::array<QScrollBar*, MaxRelays> VScroll_Max{};
    std::array<QScrollBar*, MaxRelays> VScroll_Min{};
    std::array<QLineEdit*, MaxRelays> Text1{};
    std::array<QLineEdit*, MaxRelays> Text2{};
    std::array<QLabel*, MaxRelays> lblAnaOutMax{};
    std::array<QLabel*, MaxRelays> lblAnaOutMin{};
    std::array<QLabel*, MaxRelays> lblMax{};
    std::array<QLabel*, MaxRelays> lblMin{};
    std::array<QLabel*, MaxRelays> Label12{};
    std::array<QLabel*, MaxRelays> Label11{};
    std::array<QLabel*, MaxRelays> lblJedHi{};
    std::array<QLabel*, MaxRelays> lblJedLo{};
    std::array<HysteresisDiagram*, MaxRelays> Shape1{};
    std::array<QLabel*, MaxRelays> Label2{};
    std::array<QLabel*, MaxRelays> Label3{};
    std::array<QLabel*, MaxRelays> lblZrodlo{};
    std::array<QPushButton*, MaxRelays> Command1{};
    std::array<QLabel*, MaxRelays> Picture3{};
    std::array<QLabel*, MaxRelays> lbl2{};
    std::array<QLabel*, MaxRelays> lbl1{};
    std::array<std::array<QCheckBox*, 8>, MaxRelays> chkFollow{}; // chkFollow1 .. chkFollow4
    std::array<QLabel*, MaxRelays> txtOpisOff{};
    std::array<QLabel*, MaxRelays> RelOFF{};
    std::array<QLabel*, MaxRelays> txtOpisOn{};
    std::array<QLabel*, MaxRelays> RelOn{};
    std::array<QLabel*, 9> Opis{};
    std::array<QLabel*, MaxRelays> lblSource{};
    std::array<QLabel*, MaxRelays> txtStatus{};
    std::array<QLabel*, MaxRelays> lblStatus{};
    QLabel* Label37 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command2 = nullptr;

protected:
    bool Unload(bool byProgram) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void Form_Load();
    void LocaliseRelaysWindow();
    void ArrangeRelayTabs();
    void BuildModeLists();
    // The list position of a mode; a mode the list does not hold is added to the list first.
    int PositionOfMode(int k, int mode);
    void SelectListPosition(int k, int position);
    // The chosen mode's details: the followed output's range and source, explanation, phase boxes.
    void ShowChosenMode(int k);
    // The thresholds as edited on the sliders, boxes, diagram, levels and summary; changes nothing.
    void ShowThresholds(int k);
    void ShowModeDetails(int copy);
    void ShowThresholdsInUnits(int k);
    void ShowOutputLevels(int k);
    void ShowRelaySummary();
    QString VariableUnitText(int index) const;
    void ReadRelayStates();
    void StartRelayTest(int k);
    void EndRelayTest();
    bool followsOutput(int mode) const;
    int modeOfPosition(int k, int position) const;

    void Combo1_Click(int k);
    void VScroll_Min_Change(int k);
    void VScroll_Max_Change(int k);
    void Text_Change(int k, bool on);
    void Text1_Change(int k) { Text_Change(k, true); }
    void Text2_Change(int k) { Text_Change(k, false); }
    void Text_LostFocus(int k, bool on);
    void chkFollow_MouseUp(int k);
    void chkFollow1_MouseUp() { chkFollow_MouseUp(0); }
    void chkFollow2_MouseUp() { chkFollow_MouseUp(1); }
    void chkFollow3_MouseUp() { chkFollow_MouseUp(2); }
    void chkFollow4_MouseUp() { chkFollow_MouseUp(3); }
    void Command1_Click(int k);
    void Command3_Click();
    // The message after a save: stored, or the save failed.
    // The save's outcome; a failure names the step the save stopped at.
    void ShowSaveResult(const SaveResult& result);
    void Command2_Click();

    bool standalone_;
    RelaySettings values_;
    ModeTexts texts_;
    std::array<QList<ModeEntry>, MaxRelays> lists_;
    LiveReading* Timer1 = nullptr;
    int unitType_ = 255;
    int hardwareVariant_ = 0;
    bool loaded_ = false;
    bool testRunning_ = false;
    // The switched outputs of this window's unit as its live pass last read them, true = on; a relay
    // test switches a relay from the state read here.
    std::array<bool, 4> relayStates_{};
    int ticksLeft_ = 0;
    int testedOutput_ = 0;
    QString testCaption_;
    bool flgTestuj = false; // a test click waits for the next tick
    int ind = 0;
    std::array<int, 2 * MaxRelays> clickedThreshold_{}; // per box (ON boxes first) when clicked into
    // Whether the range of the output each relay follows was read for its mode.
    std::array<bool, MaxRelays> rangeRead_{true, true, true, true};
};

// The relay window of the stand-alone analysers (types 40 to 47).
class frmRelaysD : public frmRelays {
    Q_OBJECT
public:
    frmRelaysD(AppContext& ctx, QWidget* parent) : frmRelays(ctx, parent, true) {}
};

} // namespace tervo
