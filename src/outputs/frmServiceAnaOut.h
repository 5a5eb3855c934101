#pragma once

#include "link/ServiceWindow.h"
#include "outputs/OutputCalibration.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace tervo {

// An arrow pair that steps a whole number between its bounds and tells when the mouse button is
// released over it.
class OutputUpDown : public QWidget {
    Q_OBJECT
public:
    explicit OutputUpDown(QWidget* parent);
    int value() const { return value_; }
    void setValue(int v);
    void setRange(int minimum, int maximum);
    int minimum() const { return min_; }
    int maximum() const { return max_; }

signals:
    void MouseUp();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* up_;
    QToolButton* down_;
    int value_ = 0;
    int min_ = 0;
    int max_ = 100;
};

// The service calibration of the analogue outputs: for each of eight outputs its two DAC calibration
// points, its source, range and range option, the unit's wiring byte and (types 144 and 152) the mode
// of their single output. Any output can be forced to a typed value while the engineer watches a
// meter and captures the value into a calibration point. The current-only board is the same window
// (frmServiceAnaOutIonly below).
class frmServiceAnaOut : public ServiceWindow {
    Q_OBJECT
public:
    frmServiceAnaOut(AppContext& ctx, QWidget* parent, CalibrationBoard board = CalibrationBoard::Mixed);
    ~frmServiceAnaOut() override;

    // The values of the last complete read (for the tests), and whether the last read was complete.
    const CalibrationValues& values() const { return values_; }
    bool readComplete() const { return readComplete_; }
    int lockTime() const { return lockTime_; }

    std::array<QGroupBox*, CalibrationPanelCount> frmOut1{};
    std::array<QPushButton*, CalibrationPanelCount> btnChannel{};
    std::array<QLabel*, CalibrationPanelCount> Label5{};
    std::array<QLineEdit*, CalibrationPanelCount> Text1{};
    std::array<QLabel*, CalibrationPanelCount> Label1{};
    std::array<QLineEdit*, CalibrationPanelCount> Text2{};
    std::array<QLabel*, CalibrationPanelCount> Label2{};
    std::array<QPushButton*, CalibrationPanelCount> Command7{};
    std::array<QPushButton*, CalibrationPanelCount> Command8{};
    std::array<QLineEdit*, CalibrationPanelCount> Text3{};
    std::array<QLabel*, CalibrationPanelCount> Label3{};
    std::array<QLineEdit*, CalibrationPanelCount> Text4{};
    std::array<QLabel*, CalibrationPanelCount> Label4{};
    std::array<QRadioButton*, 2 * CalibrationPanelCount> Option0{};
    std::array<QCheckBox*, CalibrationPanelCount> Check2{};
    std::array<QLineEdit*, CalibrationPanelCount> Text5{};
    std::array<QComboBox*, CalibrationPanelCount> Combo2{};
    std::array<OutputUpDown*, CalibrationPanelCount> UpDown1{};
    QGroupBox* frmPinLayout = nullptr;
    QComboBox* Combo3 = nullptr;
    std::array<QLabel*, 3> lblPinLayout{};
    QGroupBox* frmPaDrel = nullptr;
    QLabel* lblPaDrel = nullptr;
    std::array<QRadioButton*, 2> optPaDrel{};
    QGroupBox* frmTimeLock = nullptr;
    QLabel* lblTimeLock = nullptr;
    QLineEdit* txtTimeLock = nullptr;
    QLabel* lblTimeLockUnit = nullptr;
    QPushButton* Command1 = nullptr; // Refresh
    QPushButton* Command2 = nullptr; // Defaults
    QPushButton* Command3 = nullptr; // Save setting to sensor
    QPushButton* CancelButton = nullptr;
    // The engineering recording: never shown.
    QPushButton* Command4 = nullptr;
    QPushButton* Command5 = nullptr;
    QLineEdit* Text7 = nullptr;

    bool CzytajNastawyAnaOut();
    void WypelnijAnaOut();
    double WyznaczPrzelicznik(int panel);
    bool ZapiszNastawyAnaOut();
    void RefreshAnaOut();
    void ShowLockedControls(int panel);
    // Shows the forcing controls of a locked panel, the settings controls of one that is not.
    void ShowLockState(int panel);
    // Forces the panel's output on the unit path; a forcing the unit does not answer is told, and false.
    bool ForceOutputValue(int panel);
    // Releases every forced output of the unit; a release not answered after a forcing is told.
    void ReleaseOutputs();
    void ForceModuleOutput(int panel);

    // The event handlers, named as the events they answer.
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void CancelButton_Click();
    void btnChannel_Click(int panel);
    void Check2_Click(int panel);
    void Command7_Click(int panel);
    void Command8_Click(int panel);
    void Combo2_Click(int panel);
    void optPaDrel_Click(int index);
    void Text5_Change(int panel);
    void Text5_LostFocus(int panel);
    void Text5_KeyPress(int panel, int keyCode);
    void UpDown1_MouseUp(int panel);
    void txtTimeLock_Change();
    void txtTimeLock_LostFocus();
    void Command4_Click();
    void Command5_Click();

protected:
    bool Unload(bool byProgram) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildPanel(int panel);
    void ArrangeCalibrationPanels();
    void LocaliseCaptions();
    void SetControlsEnabled();
    void announceBusy();
    bool digitsSelected(int panel) const;
    bool firstRangeOption(int panel) const;
    int decimalsOf(int source) const;
    bool checkBoxes(CalibrationValues& out);
    void appendRecording(const QString& fileName, QLineEdit* forcingBox);

    CalibrationBoard board_;
    CalibrationPaths paths_;
    CalibrationValues values_;
    SaveResult lastSave_;
    bool readComplete_ = false;
    // The decimals each panel's range boxes were shown in; the save reads the boxes in these.
    std::array<int, CalibrationPanelCount> shownDecimals_{};
    bool outputsForced_ = false; // an output was forced on the unit path since the last release
    int unitType_ = 255;
    int lockTime_ = 10;
    bool loaded_ = false;
};

// The same window for units whose eight outputs are all current outputs.
class frmServiceAnaOutIonly : public frmServiceAnaOut {
    Q_OBJECT
public:
    frmServiceAnaOutIonly(AppContext& ctx, QWidget* parent) : frmServiceAnaOut(ctx, parent, CalibrationBoard::CurrentOnly) {}
};

} // namespace tervo
