#pragma once

#include "link/ServiceWindow.h"

#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tervo {

class AppContext;

// The older gas-type dialog of an electrochemical channel (no window opens it now; frmTypElch took
// its place): gas, unit, decimal point, range and zero shift. The range and zero shift are kept in
// device units (sngRange, sngZeroShift) and shown scaled by the chosen decimal point. Save checks
// the boxes, writes range, zero shift, gas, unit and decimal point, stores and reloads the module
// window; the dialog stays open.
class diaTypElch : public ServiceDialog {
    Q_OBJECT
public:
    explicit diaTypElch(AppContext& ctx, QWidget* parent = nullptr);

    QGroupBox* Frame1 = nullptr; // gas
    std::array<QRadioButton*, 10> Option1{};
    QGroupBox* Frame5 = nullptr; // unit
    std::array<QRadioButton*, 2> Option2{};
    QGroupBox* Frame3 = nullptr; // decimal point
    std::array<QRadioButton*, 5> Option3{};
    std::array<QLabel*, 5> Label3{}; // "10" ... "0.001"
    QGroupBox* Frame4 = nullptr;     // range
    QLineEdit* Text4 = nullptr;
    QGroupBox* Frame2 = nullptr; // zero shift
    QLineEdit* Text1 = nullptr;
    std::array<QLabel*, 2> lblUnit{}; // the unit beside the range and the zero shift
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

    // The channel, and the range and zero shift in device units.
    int Tag = 0;
    float sngRange = 0;
    float sngZeroShift = 0;

    void ShowScaledValues();
    // A number typed into the range or zero-shift box, taken back into device units.
    void Text4_LostFocus();
    void Text1_LostFocus();
    void OKButton_Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The chosen decimal-point option, 0 when none.
    int DecimalOption() const;
    [[nodiscard]] bool WriteSettings(int zeroShift);

};

} // namespace tervo
