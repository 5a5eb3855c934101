#pragma once

#include "link/ServiceWindow.h"

#include <array>

class QGroupBox;
class QPushButton;
class QRadioButton;

namespace tervo {

class AppContext;

// One gas an infrared channel can measure: its code in byte 0 of cell 256 and its caption.
struct IrGasOption {
    int code;
    const char* caption;
    bool secondGeneration; // offered by frmTypIR too
};
// The gases of the gas-type dialogs in their order, "---" (code 255) last.
const std::array<IrGasOption, 17>& IrGasOptions();
inline constexpr int NoGasCode = 255;

// The gas-type dialog of the classic infrared window and the stand-alone analysers: one option per
// gas, the option's index being the gas code. Save writes the code into byte 0 of cell 256, stores,
// reads it back and shows the name of the stored code in the caller's gas box Text6.
class diaTypIR : public ServiceDialog {
    Q_OBJECT
public:
    explicit diaTypIR(AppContext& ctx, QWidget* parent = nullptr);

    QGroupBox* Frame1 = nullptr;
    std::array<QRadioButton*, 256> Option1{}; // by gas code; only the codes of IrGasOptions exist
    QPushButton* OKButton = nullptr;
    QPushButton* butCancel = nullptr;

    void OKButton_Click();
    void butCancel_Click();
    // The code of the selected option; with none (a code the dialog has no option for), the code as
    // read, so that it is written back as read.
    int SelectedCode() const;
    bool ZapiszTypGazuDoEEPROM(int code);

private:
    int stored_ = NoGasCode;
};

// The gas-type dialog of the quarel infrared window: Option1(0..14) stand for the 15 gases of the
// second generation; "Set to None" writes 255. Each save asks first and writes through raw frames.
class frmTypIR : public ServiceDialog {
    Q_OBJECT
public:
    explicit frmTypIR(AppContext& ctx, QWidget* parent = nullptr);

    static constexpr int OptionCount = 15;
    QGroupBox* Frame1 = nullptr;
    std::array<QRadioButton*, OptionCount> Option1{};
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* Command1 = nullptr; // Set to "None"

    void OKButton_Click();
    void CancelButton_Click();
    void Command1_Click();
    bool ZapiszTypGazuDoEEPROM(int code);
    // The gas code of option i.
    static int CodeOfOption(int i);
};

} // namespace tervo
