#pragma once

#include "link/ServiceWindow.h"

#include <array>
#include <optional>
#include <vector>

class QComboBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QPushButton;
class QRadioButton;

namespace tervo {

class AppContext;

// The measuring range of an infrared channel is stored as its concentration step (ppm per curve
// point, 250 steps the full scale). The range dialogs offer the ranges by name; option i stands for
// range number i + 1.

// The steps offered, in option order: 15 ranges, or 16 with "15%" (step 586) for the stand-alone
// analysers of types 40 to 43 and 46.
std::vector<int> RangeSteps(bool withFifteenPercent);
bool OffersFifteenPercent(int deviceTypeCode);
// The step of range number n (1-based), or nothing for a number outside the list.
std::optional<int> DeltaPPMWgNrZakresu(int rangeNumber, bool withFifteenPercent);
// The range number of a step in the list, or nothing when the step is not offered.
std::optional<int> RangeNumberOfStep(int step, bool withFifteenPercent);
// The cell holding the step: 66 on the small analysers (types 27 to 30, 40 to 43, 46), else 14.
int RangeCellOf(int deviceTypeCode);

// The range dialog of the classic infrared window and the stand-alone analysers: writes the step as
// a word, stores, reads it back; the caller's Text4 and Text5 show what the unit holds.
class diaZakresIR : public ServiceDialog {
    Q_OBJECT
public:
    explicit diaZakresIR(AppContext& ctx, QWidget* parent = nullptr);

    static constexpr int OptionCount = 16;
    QGroupBox* Frame1 = nullptr;
    std::array<QRadioButton*, OptionCount> Option1{};
    QPushButton* Command1 = nullptr; // Save
    QPushButton* Command2 = nullptr; // Close

    void Command1_Click();
    void Command2_Click();
    bool ZapiszZakresDoEEPROM(int rangeNumber);

private:
    bool sixteen_ = false;
};

// The range dialog of quarel modules before firmware 2.0.0: asks, then writes the step through raw
// frames.
class frmZakresIR : public ServiceDialog {
    Q_OBJECT
public:
    explicit frmZakresIR(AppContext& ctx, QWidget* parent = nullptr);

    static constexpr int OptionCount = 15;
    QGroupBox* Frame1 = nullptr;
    std::array<QRadioButton*, OptionCount> Option1{};
    QPushButton* Command1 = nullptr; // Save
    QPushButton* Command2 = nullptr; // Close

    void Command1_Click();
    void Command2_Click();
};

// The range dialog of quarel modules from firmware 2.0.0 on: the main range, up to two subranges with
// their upper limits and rounders, and the active range. The digit keys 0, 1 and 2 set the number of
// subranges the module offers (seen at the next opening).
class frmZakresIR1 : public ServiceDialog {
    Q_OBJECT
public:
    explicit frmZakresIR1(AppContext& ctx, QWidget* parent = nullptr);

    static constexpr int OptionCount = 15;
    static constexpr int RounderCount = 6;
    QGroupBox* Frame2 = nullptr;  // Range 0
    QGroupBox* Frame11 = nullptr; // Range 1
    QGroupBox* Frame3 = nullptr;  // Range 2
    QGroupBox* Frame6 = nullptr;  // rounders of subrange 1
    QGroupBox* Frame7 = nullptr;  // rounders of subrange 2
    std::array<QRadioButton*, OptionCount> Option1{};
    std::array<QRadioButton*, 3> Option2{}; // the active range
    std::array<QRadioButton*, RounderCount> Option22{};
    std::array<QRadioButton*, RounderCount> Option33{};
    std::array<QComboBox*, 2> Combo1{}; // subrange upper limits
    std::array<QLabel*, 2> Label1{};    // their unit
    QPushButton* Command1 = nullptr;    // Save

    void Option2_Click(int index);
    void Command1_Click();
    // The rounder of a subrange, stored and read back; true when the module holds it.
    bool ZapiszRounderSubRange1DoEEPROM(int value);
    bool ZapiszRounderSubRange2DoEEPROM(int value);
    // What the digit key n does: the module offers n subranges from its next opening.
    void SetSubrangeCount(int n);

    static const std::array<int, RounderCount>& RounderValues();

protected:
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    // Reads the range and the subranges; true when each read was answered.
    bool readSettings();
    bool writeSubranges(int selected);

};

} // namespace tervo
