#pragma once

#include "link/ServiceWindow.h"

#include <array>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace tervo {

class AppContext;

// The variable picker: one option per measured variable of the current unit, in the frame of its
// group. It starts on PickedVariable (offering "none" when slot 255 is marked present) and leaves
// the choice there; Cancel, and OK with nothing picked, leave it unchanged. Windows open it through PickVariable
// (VariableWindows.h). Talks to no unit.
class frmBlock : public ServiceDialog {
    Q_OBJECT
public:
    explicit frmBlock(AppContext& ctx, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QGroupBox* frmSkladowe = nullptr;
    QGroupBox* frmTox = nullptr;
    QGroupBox* frmSpalanie = nullptr;
    QGroupBox* frmTemperatury = nullptr;
    QGroupBox* frmCisnienie = nullptr;
    QGroupBox* frmToxMG = nullptr;
    QGroupBox* frmToxREL = nullptr;
    QGroupBox* frmToxU = nullptr;
    QGroupBox* frmExtInput = nullptr;
    QGroupBox* frmOFF = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* HelpButton = nullptr;

    // The option "test_i" of variable i (0..63) or of "none" (255); null when it has none.
    QRadioButton* option(int index) const;

    void OKButton_Click();
    void CancelButton_Click();
    void HelpButton_Click();

private:
    void Form_Load();
    void BuildVariableOptions();
    void AddVariableOption(int index, QGroupBox* frame);

    QButtonGroup* options_ = nullptr;
    bool noneOffered_ = false; // frmOFF is shown
    // "none" stands in for a choice that has no option, and the user has clicked no option since:
    // OK then keeps the choice.
    bool noneStandsIn_ = false;
    std::array<QRadioButton*, 65> test_{}; // 0..63, then "none" at 64
};

} // namespace tervo
