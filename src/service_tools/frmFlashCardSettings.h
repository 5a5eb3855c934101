#pragma once

#include "link/ServiceWindow.h"

#include <array>
#include <cstdint>

class QGroupBox;
class QLabel;
class QPushButton;

namespace tervo {

class AppContext;

// Which measured variable the central unit writes into each of the eight display fields of its
// memory-card report records: a field follows the unit's display of the same number (cell 64) or
// holds the variable chosen here (cells 62 and 63, the same cells as the display sources).
class frmFlashCardSettings : public ServiceWindow {
    Q_OBJECT
public:
    explicit frmFlashCardSettings(AppContext& ctx, QWidget* parent = nullptr);

    static constexpr int Fields = 8;

    QGroupBox* Frame1 = nullptr;
    QLabel* lblDisplayInfo = nullptr;
    std::array<QLabel*, Fields> Label1{};
    std::array<QPushButton*, Fields> btnDisplay{};
    std::array<QLabel*, Fields> lblDisplayDevice{};
    QPushButton* btnDisplaySave = nullptr;
    QPushButton* btnClose = nullptr;

    // Bit i of cell 64: field i + 1 follows display i + 1.
    std::array<bool, Fields> DisplayBitSet{};
    // Row 0 as edited, row 1 as read from the unit.
    std::array<std::array<uint8_t, Fields>, 2> FieldCodes{};
    bool SettingsChanged = false;
    // The last read of the three cells failed: the codes are not the unit's, so nothing may be saved.
    bool ReadFailed = false;

    void btnDisplay_Click(int index);
    void btnDisplaySave_Click();

protected:
    bool Unload(bool byProgram) override;

private:
    void ReadReportFieldSettings();
    void ShowReportFieldSettings();
    void ReloadReportFieldSettings();
    // Writes cells 62 and 63 and stores them; false at the first step the unit did not answer.
    [[nodiscard]] bool SaveReportFieldSettings();
};

} // namespace tervo
