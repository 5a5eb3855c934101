#pragma once

#include "link/ServiceWindow.h"

#include <array>

class QComboBox;
class QLabel;
class QPushButton;

namespace tervo {

// The X, Y and Z gases of a central unit (firmware 15 on) or a stand-alone analyser: three lists of
// the gases met during discovery; Save writes cell 36, reads it back and rebuilds the table. Modal; it
// stays open after Save. Opened by the central unit's "XYZ Blocks" button and by the sensor-unit
// windows (frmFOLKA_O2, frmFOLKA_Elch); the callers set CallerName, which the dialog does not need.
class diaXYZBlocks : public ServiceDialog {
    Q_OBJECT
public:
    explicit diaXYZBlocks(AppContext& ctx, QWidget* parent = nullptr);

    std::array<QComboBox*, 3> cbXYZGases{};
    std::array<QLabel*, 3> lblBlock{};
    QLabel* lblInfo = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnClose = nullptr;

    void btnSave_Click();
    void btnClose_Click();
    void cbXYZGases_Click(int index);

private:
    void FillXyzGasLists();

    std::array<int, 3> tag_{-1, -1, -1}; // list position selected when the list was filled
};

} // namespace tervo
