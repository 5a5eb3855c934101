#pragma once

#include "link/ServiceWindow.h"
#include "variables/ExtInputs.h"

#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tervo {

// The central unit's two external analogue inputs: for each, the source channel on the voltage/current
// module in slot 3 with its range, and the output range, unit, decimals, nick and permitted error.
class frmExtIn : public ServiceWindow {
    Q_OBJECT
public:
    explicit frmExtIn(AppContext& ctx, QWidget* parent = nullptr);

    QGroupBox* Frame1 = nullptr; // input 1
    QGroupBox* Frame7 = nullptr; // input 2
    QGroupBox* Frame5 = nullptr; // input 1: the source
    QGroupBox* Frame4 = nullptr; // input 2: the source
    QGroupBox* Frame3 = nullptr; // input 1: the output
    QGroupBox* Frame2 = nullptr; // input 2: the output
    std::array<QComboBox*, 2> cbInNo{};
    std::array<QRadioButton*, 2> Option1{}; // input 1: U, I
    std::array<QRadioButton*, 2> Option2{}; // input 2: U, I
    std::array<QLineEdit*, 2> txtAnaMin{};
    std::array<QLineEdit*, 2> txtAnaMax{};
    QLabel* Label2 = nullptr; // input 1: the unit of the range
    QLabel* Label3 = nullptr;
    QLabel* Label10 = nullptr; // input 2: the unit of the range
    QLabel* Label11 = nullptr;
    std::array<QLineEdit*, 2> txtNick{};
    std::array<QLineEdit*, 2> txtErrProc{};
    std::array<QLabel*, 2> lblPercent{};
    QLabel* Label6 = nullptr; // input 1: the permitted error
    QLabel* Label9 = nullptr; // input 2: the permitted error
    std::array<QComboBox*, 2> cbUnit{};
    std::array<QLineEdit*, 2> txtOutMin{};
    std::array<QLineEdit*, 2> txtOutMax{};
    std::array<QLabel*, 2> Label18{};
    std::array<QLabel*, 2> Label19{};
    std::array<QRadioButton*, 5> Option3{};  // input 1 decimals: -1, 0, 1, 2, 3
    std::array<QRadioButton*, 5> Option4{};  // input 2 decimals
    std::array<QLabel*, 10> lblResolution{}; // 0..4 input 1, 5..9 input 2
    std::array<QLabel*, 12> lblExt{};        // column labels (4 and 8 unused)
    QPushButton* Command1 = nullptr;         // Save
    QPushButton* Command2 = nullptr;         // Close

    void Command1_Click();
    void Command2_Click();
    // Selecting "U" or "I" of input n.
    void CurrentOption_Click(int n);

    void FillExtInput(int n);
    // What the fields of input n hold now.
    ExtInputEdit EditedInput(int n) const;

private:
    std::array<QRadioButton*, 2>& CurrentOptions(int n) { return n == 0 ? Option1 : Option2; }
    std::array<QRadioButton*, 5>& DecimalOptions(int n) { return n == 0 ? Option3 : Option4; }
    QLabel* RangeUnitMin(int n) const { return n == 0 ? Label2 : Label10; }
    QLabel* RangeUnitMax(int n) const { return n == 0 ? Label3 : Label11; }
    void buildInput(int n);
    void SetEditingEnabled(bool on);
    // Reads both inputs; an input that could not be read keeps Save disabled (nothing is written
    // that was not read) and is named in a message when tell is set.
    void ReadInputs(bool tell);
    // The position of the checked decimals option of input n, or -1 when none is checked.
    int CheckedDecimals(int n) const;
    bool readFailed_ = false;
    // What FillExtInput put into the controls of each input, and the settings it showed them from: a
    // field the user leaves as it was shown is saved with the bytes read.
    struct Shown {
        QString anaMin, anaMax, outMin, outMax, nick, errProc;
        int source = 0, unit = 0, decimals = -1;
        bool current = false;
        ExtInputSetting read;
    };
    std::array<Shown, 2> shown_{};
};

} // namespace tervo
