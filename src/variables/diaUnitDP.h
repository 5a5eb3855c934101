#pragma once

#include "link/ServiceWindow.h"

#include <array>
#include <cstdint>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace tervo {

// The rounder, unit and decimal-point code a window hands the unit dialog it opens.
struct UnitDpSettings {
    int32_t Rounder = 0;
    uint8_t ChannelDecimals = 0; // 0..3 digits, 255 one digit less
    uint8_t ChannelUnit = 0;     // 0 ppm, 1 %
};

// A window that opens the unit dialog (as its owner): it sets the settings as it last read them
// before the dialog opens, the dialog starts from them and leaves there the values it read back from
// the unit. A dialog that no such window opened starts with no choice made.
class UnitDpCaller {
public:
    virtual UnitDpSettings& unitDpSettings() = 0;

protected:
    UnitDpCaller() = default;
    ~UnitDpCaller() = default;
    UnitDpCaller(const UnitDpCaller&) = default;
    UnitDpCaller& operator=(const UnitDpCaller&) = default;
};

// A small stand-alone analyser's display unit (ppm or %), rounder and decimal-point code. Save writes
// each setting, stores it and reads it back, in that order, and stops at the first that does not come
// back as written; the values read back are handed back to its caller (UnitDpCaller). (A narrower
// dialog for the decimal-point code of the channel ParamChannel alone, diaChannelParam, was never
// opened and is not kept.)
class diaUnitDP : public ServiceDialog {
    Q_OBJECT
public:
    explicit diaUnitDP(AppContext& ctx, QWidget* parent = nullptr);

    QGroupBox* Frame2 = nullptr; // rounder
    std::array<QRadioButton*, 6> Option2{};
    QGroupBox* Frame3 = nullptr; // decimal point
    std::array<QRadioButton*, 5> Option3{};
    std::array<QLabel*, 5> Label1{}; // the resolution beside each decimal-point option
    QGroupBox* Frame5 = nullptr; // unit
    std::array<QRadioButton*, 2> Option5{};
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

    void OKButton_Click();
    void CancelButton_Click();

private:
    // The settings of the window that opened the dialog; null when no UnitDpCaller opened it.
    UnitDpSettings* handed() const;
    void PreselectUnitOptions();
    // The write, store and read-back chain; true when all three settings came back as written.
    bool SaveUnitSettings(uint8_t rounder, uint8_t unit, uint8_t decimals);
};

} // namespace tervo
