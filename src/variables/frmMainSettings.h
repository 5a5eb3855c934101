#pragma once

// The main settings window: a tree of pages on the left, the page of the selected node on the right,
// over MainSettingsModel. The controls show the edited copy; every user action goes through the
// model's Type/Select functions, which set the edited copy by the setting's rules; a setting whose
// copies differ draws its control bold and red and colours its page's node. Saving writes the whole
// model (MainSettingsSequences.h) and reads the unit again; closing with changes asks whether to save.

#include "link/ServiceWindow.h"
#include "variables/MainSettingsModel.h"
#include "variables/MainSettingsSequences.h"

#include <QString>

#include <array>
#include <functional>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QScrollBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace tervo {

class ControlInterface;

// Registers the main settings window and the standard fuel dialog.
void RegisterMainSettingsWindows(AppContext& ctx);

class frmMainSettings : public ServiceWindow {
    Q_OBJECT
public:
    frmMainSettings(AppContext& ctx, QWidget* parent);

    MainSettingsModel& model() { return m_; }
    const std::array<bool, PageCount>& pageVisible() const { return PageVisible; }

    // The tree's nodes in the order they were added, each with its tab index.
    QTreeWidget* tree() const { return treeSettings; }
    // Selects the node (1-based, in the order added) and shows its page.
    void SelectNode(int node);
    // The tab index of the page shown.
    int shownTab() const { return shownTab_; }
    // The spinners of page 28 (null when the control could not be created).
    ControlInterface* measureSpinner() const { return spinMeasure_; }
    ControlInterface* holdoffSpinner() const { return spinHoldoff_; }

    // The window's procedures.
    void SetPageVisibility();
    void BuildSettingsTree();
    void ShowSelectedPage();
    void WypelnijFormeWgTablic(Copy copy);
    void LayoutDisplays(Copy copy);
    void MarkChangedSettings();
    void MarkChangedPages();
    // Saving by the button: the store command and "saved" on success, the error box otherwise, then
    // the unit read again (not after a save that was refused before it wrote anything).
    void SaveClick();

protected:
    bool Unload(bool byProgram) override;

private:
    void buildControls();
    void buildResultPages();
    void buildWorkingPages();
    void buildDisplayPage();
    void buildAuxPages();
    void LocaliseMainSettings();
    void LoadWindowIni();
    void connectHandlers();
    void connectResultPages();
    void connectWorkingPages();
    void connectPumpPage();
    void connectRecordingPages();
    void connectDisplayPage();
    void connectAuxPages();
    void onEdit(QLineEdit* box, std::function<void(const QString&)> take);
    void onRule(QLineEdit* box, std::function<QString(const QString&)> rule);
    void onClick(QAbstractButton* button, std::function<void(bool)> take);
    void rewriteBox(QLineEdit* box, const QString& text);
    void bindMarks();
    void readAndShow();
    void SetPumpControls();
    void FitDisplayRows();
    void UpdateResultSizeEnabled();
    void fillAux(Copy copy);
    void chooseDisplaySource(int display);
    void spinnerChanged(bool holdoff);
    void transferToSensor();
    void setText(QLineEdit* box, const QString& text);
    void setTicked(QCheckBox* box, bool on);
    bool saveForClose();
    MainSettingsSaveResult storeSavedSettings();

    MainSettingsModel m_;
    std::array<bool, PageCount> PageVisible{};
    // Set while the window loads or puts values into its controls: their handlers and the change
    // marking do nothing meanwhile.
    bool Loading = false;
    int ActiveNode = 1;
    int shownTab_ = -1;
    struct Mark {
        QWidget* control;
        const ChangeMark* mark;
    };
    std::vector<Mark> marks_;

    // Window level.
    QTreeWidget* treeSettings = nullptr;
    QWidget* tabSettings = nullptr;
    QLabel* lblName = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* CancelButton = nullptr;
    std::array<QFrame*, PageCount> RamkaGlowna{};

    // Page 11.
    QGroupBox* Frame4 = nullptr;
    QLabel* Label24 = nullptr;
    std::array<QRadioButton*, 2> Option1{};
    // Page 12.
    QGroupBox* Frame5 = nullptr;
    QLabel *Label1 = nullptr, *Label25 = nullptr, *Label27 = nullptr;
    QLineEdit* txtNOinNOx = nullptr;
    QPushButton* Command2 = nullptr;
    // Page 13.
    QGroupBox* Frame3 = nullptr;
    QLabel* Label19 = nullptr;
    QLineEdit* txtFuelName = nullptr;
    std::array<QLineEdit*, FuelParameterCount> fuelBoxes{};
    std::array<QLabel*, FuelParameterCount> fuelLabels{};
    QLabel *Label16 = nullptr, *Label17 = nullptr, *Label20 = nullptr, *Label21 = nullptr, *Label22 = nullptr,
           *Label23 = nullptr;
    QCheckBox* chkFuelType = nullptr;
    QPushButton* Command5 = nullptr;
    QLabel* Text2 = nullptr;
    // Page 14.
    QGroupBox* Frame2 = nullptr;
    QLabel* Label31 = nullptr;
    std::array<QLabel*, 2> Label2{}, Label3{}, Label26{};
    std::array<QLabel*, MgFactorCount> Label4{};
    std::array<QLineEdit*, MgFactorCount> Text1{};
    QPushButton* Command4 = nullptr;
    // Page 15.
    QGroupBox* Frame7 = nullptr;
    QLineEdit* txtPitotFactor = nullptr;
    QPushButton *Command6 = nullptr, *Command9 = nullptr;
    QLabel* Text4 = nullptr;
    QLabel *Picture1 = nullptr, *Picture2 = nullptr;
    // Page 21.
    QGroupBox* frmTargetTemp = nullptr;
    QLabel *lblTargetTemp = nullptr, *lblTargetHysteresis = nullptr;
    QLineEdit *txtTargetTemp = nullptr, *txtTargetHysteresis = nullptr;
    QCheckBox* chkTargetActive = nullptr;
    QPushButton* Command7 = nullptr;
    // Page 22.
    std::array<QGroupBox*, 1> Frame1{};
    QLabel* Label28 = nullptr;
    QLineEdit* txtPump = nullptr;
    QScrollBar* UpDown1 = nullptr;
    QPushButton* Command1 = nullptr;
    QCheckBox* Check2 = nullptr;
    QLabel* lblZachowaniePompy = nullptr;
    std::array<QCheckBox*, 8> chkPumpBehavior{};
    QGroupBox* Frame6 = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* Text3 = nullptr;
    QGroupBox* frameValves = nullptr;
    std::array<QLabel*, 4> Label18{};
    std::array<QCheckBox*, 8> chkValve1{}, chkValve2{};
    QGroupBox* framePflow = nullptr;
    std::array<QLabel*, 6> Label7{};
    std::array<QLabel*, 2> lblPflowUnit{};
    QLineEdit *txtPflowMin = nullptr, *txtPflowMax = nullptr;
    // Page 23.
    QGroupBox* frmBlowBackTime = nullptr;
    QLabel* lblBlowBackTime = nullptr;
    QLineEdit* txtBlowBackTime = nullptr;
    // Page 24.
    QGroupBox* Frame8 = nullptr;
    QCheckBox* Check3 = nullptr;
    // Page 25.
    QGroupBox* Frame9 = nullptr;
    QCheckBox* ChkDataStorage = nullptr;
    QLabel *lblMMCtickTime = nullptr, *lblMMCFileNr = nullptr;
    QLineEdit *txtMMCTickTime = nullptr, *txtMMCFileNr = nullptr;
    QPushButton* Command8 = nullptr;
    QLabel* Label41 = nullptr;
    // Page 26.
    QGroupBox* frmDisplays = nullptr;
    QLabel* Label35 = nullptr;
    QCheckBox* chkTwinConfDetails = nullptr;
    QScrollArea* picScrollDisp = nullptr;
    QWidget* frmScrollDsp = nullptr;
    QScrollBar* sbDisplays = nullptr;
    int scrollRestingTop_ = 0;
    std::array<QLabel*, DisplayCount> lblDispNo{}, lblDisplay{};
    std::array<QPushButton*, DisplayCount> CmdDispChange{};
    std::array<QCheckBox*, DisplayCount> chkDispAux{};
    std::array<QGroupBox*, DisplayCount> frmDispModeWhenM{}, frmDispModeWhenMAOdd{}, frmDispModeWhenMAEven{};
    std::array<QRadioButton*, 3 * DisplayCount> optDispModeWhenM{}, optDispModeWhenMAOdd{}, optDispModeWhenMAEven{};
    std::array<QFrame*, 2 * DisplayCount> lineDisplays{};
    QGroupBox* frmDispModeWhenPurging = nullptr;
    std::array<QRadioButton*, 3> optDispModeWhenPurging{};
    QGroupBox* frmDispTime = nullptr;
    QLabel *lblDispTime0 = nullptr, *lblDispTime1_2 = nullptr;
    QLineEdit *txtDispTime0 = nullptr, *txtDispTime1_2 = nullptr;
    // Page 27.
    QGroupBox* Frame11 = nullptr;
    QCheckBox *chkResultHead = nullptr, *chkResultSize = nullptr;
    QLabel* lblResultSize = nullptr;
    QLineEdit* txtResultSize = nullptr;
    QLabel* Label39 = nullptr;
    // Page 28.
    QGroupBox* frmAuxFlow = nullptr;
    std::array<QCheckBox*, 2> chkAuxMode{};
    QLabel *Label36 = nullptr, *Label37 = nullptr, *Label38 = nullptr;
    QWidget *upAuxMeasureTime = nullptr, *upAuxHoldoffTimeEE = nullptr;
    ControlInterface *spinMeasure_ = nullptr, *spinHoldoff_ = nullptr;
    std::array<QCheckBox*, AuxRowCount> Check5{};
    std::array<QLabel*, 14 + AuxRowCount> lblAuxChCut{};
    std::array<QLineEdit*, AuxRowCount> txtAuxCutOff{};
    QLabel* txtAuxCutInfo = nullptr;
    // Page 29.
    QGroupBox* frmRS485Addr = nullptr;
    QComboBox* cbAddr485 = nullptr;
    QLabel* Label40 = nullptr;
    // Page 91.
    QGroupBox *frmDevConfiguration = nullptr, *frmGasRouteTypePress = nullptr, *frmGasRouteTypeAux = nullptr,
              *frmGasRouteTypeOpen = nullptr, *frmAuxChannel = nullptr;
    std::array<QRadioButton*, 4> optDevConfiguration{};
    std::array<QRadioButton*, 2> optGasRouteTypePress{}, optGasRouteTypeAux{}, optGasRouteTypeOpen{};
    QLabel* lblMediumPressLimit = nullptr;
    QLineEdit* txtMediumPressLimit = nullptr;
    QLabel* Text7 = nullptr;
    std::array<QLabel*, AuxRowCount> lblAUXBlockNo{};
    std::array<QCheckBox*, AuxRowCount> Check4{};
    // Page 92.
    std::array<QGroupBox*, 3> Frame111{};
    std::array<QLabel*, 2> lblTcdCpu{};
    std::array<QLineEdit*, 2> txtCH4Corr{};
    std::array<QLabel*, 4> lblCh4Unit{};
    QLabel* lblCH4Corr = nullptr;
    QPushButton *cmdTransfer = nullptr, *Command10 = nullptr;
    QLabel* Text6 = nullptr;
};

} // namespace tervo
