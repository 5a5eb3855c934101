#pragma once

#include "link/ServiceWindow.h"

#include <array>
#include <cstdint>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

namespace tervo {

// The X, Y and Z gases of a central unit (firmware 15 on) or a stand-alone analyser: three lists of
// the gases met during discovery, preset from cell 36 as the dialog reads it of its unit; Save writes
// cell 36 (a list left as it was keeps the gas as held), reads it back and rebuilds the table. Without
// its own read of cell 36 it writes nothing. Modal; it stays open after Save. Opened by the central
// unit's "XYZ Blocks" button and by the sensor-unit windows (frmFOLKA_O2, frmFOLKA_Elch); the callers
// set CallerName, which the dialog does not need.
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
    void ReadXyzGasCodes();
    void FillXyzGasLists();

    std::array<int, 3> tag_{-1, -1, -1}; // list position selected when the list was filled
    // Cell 36 as the dialog read it of its unit; nothing while that read failed.
    std::optional<std::array<uint8_t, 4>> held_;
};

} // namespace tervo
