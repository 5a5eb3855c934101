#pragma once

#include "link/ServiceWindow.h"
#include "operation/CycleStatus.h"
#include "operation/VirtualDisplay.h"
#include "operation/WorkModeModel.h"
#include "variables/DisplayLogic.h"

#include <QString>

#include <array>
#include <cstdint>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace tervo {

class LiveReading;

class CyclePicturePane;

// The virtual display: for a unit without a display of its own, once a second, the values of its eight
// display channels with the unit's error codes, the analogue outputs, the relays, PV3, PWM and the two
// inputs, the flow indicator, the unit's clock and date, the work mode and the live work state with
// the current and next measuring track. It writes nothing to the unit.
class frmCycleTimeS : public ServiceWindow {
    Q_OBJECT
public:
    explicit frmCycleTimeS(AppContext& ctx, QWidget* parent = nullptr);
    ~frmCycleTimeS() override;

    QGroupBox* fraClock = nullptr;
    QLabel *lblCycleTime3 = nullptr, *lblDate = nullptr;
    QGroupBox* fraResults = nullptr;
    std::array<QLabel*, VirtualDisplays> lblName{};
    std::array<QLabel*, VirtualDisplays> lblWynik{};
    std::array<QLabel*, VirtualDisplays> lblUnit{};
    std::array<QLabel*, 10> lbInOut{};
    QLabel* lblLegend = nullptr;
    QGroupBox* fraState = nullptr;
    QLabel *lblInfoName1 = nullptr, *lblInfoCycle = nullptr, *lblInfoName2 = nullptr, *lblInfoNextZeroing = nullptr;
    QLabel *lblInfoName3 = nullptr, *lblInfoChannelAux = nullptr, *Label17 = nullptr, *Label16 = nullptr;
    QLabel *Label5 = nullptr, *LabelEvenOdd = nullptr, *Label1 = nullptr, *LabelNextEvenOdd = nullptr;
    QGroupBox* fraPicture = nullptr;
    CyclePicturePane* webStanCyklu = nullptr;
    QLabel* Label6 = nullptr;
    QLabel *Label9 = nullptr, *lblTimePrzew = nullptr, *lblTimePomiar = nullptr, *lblTimeAuxiliary = nullptr;
    QLabel *Label10 = nullptr, *Label11 = nullptr, *Label18 = nullptr;
    QGroupBox* fraMode = nullptr;
    QLabel* lblTryb = nullptr;
    QComboBox* Combo1 = nullptr;
    QGroupBox* fraIO = nullptr;
    std::array<QLabel*, 8> lblAnaOutName{};
    std::array<QLabel*, 8> lblAnaOut{};
    std::array<QLabel*, 8> lblAnaOutUnit{};
    std::array<QLabel*, 7> lblIO{};
    QGroupBox* fraButtons = nullptr;
    QPushButton *Command1 = nullptr, *cmdOdczyt = nullptr, *Command2 = nullptr;
    LiveReading* Timer1 = nullptr; // the live readings, once a second

    // The live readings on or off.
    void cmdOdczyt_Click();
    void Command1_Click();
    // Opens the work-mode window.
    void Command2_Click();
    void Combo1_Click();
    void Timer1_Timer();
    // Reads the display sources of cells 62 and 63.
    void OdczytajDispSource();
    // One state display of the live work state.
    void PokazStanCyklu();
    // The rows of the displays with a variable, closed up from the top.
    void SetUpDisplayRows();
    // The values of the displays and the states of the inputs and outputs.
    void ShowDisplayValues();
    void ZdezaktywujWszystkieControlki();
    void AktywujWszystkieControlki();

    bool LiveReadingsOn() const;
    // Whether the layout shows a countdown label: never the sample countdown, the warming countdown
    // not in the input-start mode.
    bool countdownRowShown(const QLabel* countdown) const;
    int PhaseCodeShown() const { return phase_; }

protected:
    bool Unload(bool byProgram) override;

private:
    void LocaliseWorkModeWindow();
    void FillModeList();
    void OdczytajTerminarz();
    void ArrangeForWorkMode();
    void ApplyLiveReadingState();
    void ReadDisplayBits();
    void ShowTrackLabels();
    void ColourStateLabels();
    void ShowCyclePicture(const CycleState& state);
    void ApplyOutputNames();
    // One cell and whether the unit answered.
    CellRead readCell(int cell, MemoryType area = MemoryType::Settings);

    int type_ = 255;
    bool ScheduledZeroingSupported_ = false;
    bool NotReading_ = true;
    bool FirstReadPending_ = true;
    bool StateDisplayBusy_ = false;
    bool lastDisplayAnswered_ = true; // the last state display got the unit's outputs, clock and state
    bool modeSwitchPresent_ = false;
    bool flowBlink_ = false;
    bool warmingRowShown_ = true;
    uint8_t ActiveMode_ = WorkMode::Continuous;
    uint8_t ProgrammedMode_ = WorkMode::Continuous;
    int warmingSeconds_ = 0, ventilationSeconds_ = 0, measurementSeconds_ = 0, sampleSeconds_ = 0;
    uint8_t holdFlag_ = 0;
    int holdTime_ = 0; // the output hold time in seconds (cell 4, byte 2) as this window read it
    // The display sources of this window's unit as this window read them.
    DisplaySourceRows displaySources_ = NoDisplaySources;
    int phase_ = PhaseCode::Warming;
    int elapsed_ = 0;
};

} // namespace tervo
