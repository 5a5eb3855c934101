#pragma once

#include "link/ServiceWindow.h"

#include <array>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace tervo {

// A small stand-alone analyser's display unit (ppm or %), rounder and decimal-point code. Save writes
// each setting, stores it and reads it back, in that order, and stops at the first that does not come
// back as written; the values read back are left in VariableState (Rounder, ChannelUnit,
// ChannelDecimals), which the caller sets before and reads after the dialog. (A narrower dialog for the
// decimal-point code of the channel ParamChannel alone, diaChannelParam, was never opened and is not
// kept.)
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
    void PreselectUnitOptions();
    // The write, store and read-back chain; true when all three settings came back as written.
    bool SaveUnitSettings(uint8_t rounder, uint8_t unit, uint8_t decimals);
};

} // namespace tervo
