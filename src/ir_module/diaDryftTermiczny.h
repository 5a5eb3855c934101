#pragma once

#include "ir_module/TemperatureTable.h"

#include "link/ServiceWindow.h"

class QLabel;
class QPushButton;

namespace tervo {

class AppContext;

// The temperature-compensation dialog of the classic infrared window and of the stand-alone analyser
// windows: the table of cells 416 to 437 with its two reference-gas sets, filled from the caller's live
// boxes by the Capture buttons, written whole by Save. The caller is CoreState::CallerForm; its live
// reading is paused while the dialog talks to the unit and afterwards left as it was. Keeps its
// designed captions.
class diaDryftTermiczny : public ServiceDialog, public TemperatureTableControls {
    Q_OBJECT
public:
    explicit diaDryftTermiczny(AppContext& ctx, QWidget* parent = nullptr);

    QLabel* Label3 = nullptr;         // "ACTIVE" / "INACTIVE"
    QPushButton* Command2 = nullptr;  // Default
    QPushButton* Command13 = nullptr; // Save
    QPushButton* Command1 = nullptr;  // Close

    // Shows whether the unit applies the table (two used points in each set).
    void ActiveInactive();
    void Command2_Click();
    void Command13_Click();
    void Command1_Click();
    // Capture into point i of a set: the caller's live signal and temperature texts, unchanged.
    void Capture(int set, int point);

private:
    // Reads the table into the boxes; Save stays disabled while a cell did not answer, as it would
    // write boxes that hold nothing of the module.
    bool ReadTable();

};

// The object name of the caller's temperature box the captures read: "Text25(2)" for the stand-alone
// analysers (unit types 40 to 47), "Text14" for any other unit.
QString CallerTemperatureBox(int deviceTypeCode);

} // namespace tervo
