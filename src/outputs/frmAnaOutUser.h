#pragma once

#include "link/ServiceWindow.h"
#include "outputs/OutputSettings.h"

#include <array>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QShowEvent;
class QTabBar;

namespace tervo {

// The analogue-output settings window of units with mixed voltage and current outputs. For each output
// it sets the source variable, the source values at the ends of the electrical range and the range;
// for all outputs the reactions to ventilation, standby and errors, the hold time and the activity
// pattern. Each output can be forced to a test level. The current-only window and the stand-alone
// analysers' window are the same window on another board (below).
class frmAnaOutUser : public ServiceWindow {
    Q_OBJECT
public:
    frmAnaOutUser(AppContext& ctx, QWidget* parent, OutputBoard board = OutputBoard::Mixed);
    ~frmAnaOutUser() override;

    // The values as read and as edited (for the tests).
    const OutputSettings& settings() const { return values_; }

    QTabBar* SSTab1 = nullptr;
    std::array<QFrame*, OutputCount> TabPage{};
    std::array<QPushButton*, OutputCount> btnChannel{};
    std::array<QScrollBar*, OutputCount> BarAnaMin{};
    std::array<QScrollBar*, OutputCount> BarAnaMax{};
    std::array<QLineEdit*, OutputCount> txtAnaMin{};
    std::array<QLineEdit*, OutputCount> txtAnaMax{};
    std::array<QLabel*, OutputCount> lblAnaMinUnit{};
    std::array<QLabel*, OutputCount> lblAnaMaxUnit{};
    std::array<QLabel*, OutputCount> Label3{};
    std::array<QLabel*, OutputCount> Label5{};
    std::array<QLabel*, OutputCount> Label6{};
    std::array<QLineEdit*, OutputCount> txtUImin{};
    std::array<QLineEdit*, OutputCount> txtUImax{};
    std::array<QLabel*, OutputCount> Label4{};
    std::array<QPushButton*, OutputCount> cmdImin{};
    std::array<QPushButton*, OutputCount> cmdUmax{};
    std::array<QPushButton*, OutputCount> Command1{};
    std::array<QLabel*, OutputCount> Picture1{};
    std::array<QLabel*, OutputCount> Label1{};
    std::array<QLabel*, OutputCount> lbl1{};
    std::array<QLabel*, OutputCount> lbl2{};
    std::array<QLabel*, OutputCount> lbl3{};
    std::array<QLabel*, OutputCount> lbl4{};
    std::array<QCheckBox*, OutputCount> chkFlowErr{};
    QLabel* Label2 = nullptr;
    QGroupBox* Frame0 = nullptr;
    std::array<QRadioButton*, 4> Option0{};
    QGroupBox* Frame3 = nullptr;
    QLineEdit* txtPrzedlu = nullptr;
    QLabel* Label7 = nullptr; // "s" beside the hold time
    std::array<QRadioButton*, 3> optWarm{};
    QGroupBox* Frame1 = nullptr;
    std::array<QRadioButton*, 4> Option1{};
    QGroupBox* Frame2 = nullptr;
    std::array<QRadioButton*, 3> Option2{};
    QGroupBox* Frame4 = nullptr;
    std::array<QRadioButton*, 4> optActivity{};
    QGroupBox* Frame5 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command2 = nullptr;

    void ShowOutputSettings(int copy);
    bool SaveOutputSettings();
    // Releases every output; true when each release was answered.
    [[nodiscard]] bool OdblokujWszystkieWyjscia();

protected:
    bool Unload(bool byProgram) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void Form_Load();
    void LocaliseWindow();
    void ArrangeForUnitType();
    [[nodiscard]] bool ReadOutputSettings();
    int SourceDecimals(int variable) const;
    QString SourceUnitText(int variable) const;
    QString SourceShortName(int variable) const;
    void ShowPictures();
    void ShowFlowErrorMarks();

    void BarAnaMin_Change(int k);
    void BarAnaMax_Change(int k);
    void txtAnaMin_LostFocus(int k);
    void txtAnaMax_LostFocus(int k);
    void RangeButton_Click(int k);
    void btnChannel_Click(int k);
    void Option0_Click(int i);
    void txtPrzedlu_Change();
    void txtPrzedlu_LostFocus();
    void chkFlowErr_Click();
    void Command1_Click(int k);
    void Command3_Click();
    void Command2_Click();
    void SSTab1_Click(int tab);
    bool unsavedChanges() const;

    OutputBoard board_;
    OutputSettings values_;
    std::array<bool, OutputCount> testState_{};
    int unitType_ = 255;
    int outputKind_ = 0;
    int lastOutput_ = 7;
    bool loaded_ = false;
    QString failedStep_; // the step the last save stopped at, named in its failure box
    void reportSaveFailure();
    bool activated_ = false;
    bool refreshing_ = false;
};

// The same window for units whose eight outputs are all current outputs.
class frmAnaOutIonlyUser : public frmAnaOutUser {
    Q_OBJECT
public:
    frmAnaOutIonlyUser(AppContext& ctx, QWidget* parent) : frmAnaOutUser(ctx, parent, OutputBoard::CurrentOnly) {}
};

// The same window for the stand-alone analysers, with the warming and flow-error reactions.
class frmAnaOutUserD : public frmAnaOutUser {
    Q_OBJECT
public:
    frmAnaOutUserD(AppContext& ctx, QWidget* parent) : frmAnaOutUser(ctx, parent, OutputBoard::Standalone) {}
};

} // namespace tervo
