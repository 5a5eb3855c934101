#pragma once

#include "core/Ui.h"
#include "link/ServiceWindow.h"
#include "modules/ModuleService.h"

#include <QString>

#include <array>
#include <optional>
#include <utility>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tervo {

// The settings of a toxic-gas channel: gas, unit, decimal point, sensor model or Tox0 kind, range,
// zero shift, pressure correction and CO correction. The caller sets ParamChannel and CallerForm and
// calls Preset; Save checks every box before it writes anything, then writes step by step and stops
// at the first step the unit does not confirm ("Error: " and the step). Cancel writes nothing.
class diaTypElchCPU : public ServiceDialog {
    Q_OBJECT
public:
    explicit diaTypElchCPU(AppContext& ctx, QWidget* parent = nullptr);

    double sngRange = 0;
    double sngZeroShift = 0;
    double bytePressCor = 0;
    int ModelVyrnElch = 0;

    QGroupBox* Frame2 = nullptr; // gas
    std::array<QRadioButton*, 14> Option1{};
    QGroupBox* Frame4 = nullptr; // unit
    std::array<QRadioButton*, 2> Option2{};
    QGroupBox* Frame1 = nullptr; // decimal point
    std::array<QRadioButton*, 5> Option3{};
    std::array<QLabel*, 5> lblScale{};
    QGroupBox* Frame8 = nullptr; // sensor model
    QRadioButton* Option5_0 = nullptr;  // "Option5(0)"
    QRadioButton* Option5_70 = nullptr; // "Option5(70)"
    QGroupBox* Frame5 = nullptr; // Tox0 kind
    std::array<QRadioButton*, 4> Option4{};
    QGroupBox* Frame3 = nullptr; // zero shift
    QLineEdit* Text1 = nullptr;
    QLabel* Label2 = nullptr;
    QGroupBox* Frame6 = nullptr; // range
    QLineEdit* Text4 = nullptr;
    QLabel* Label3 = nullptr;
    QGroupBox* Frame7 = nullptr; // pressure correction
    QLineEdit* Text2 = nullptr;
    QLabel* Label7 = nullptr;
    QGroupBox* Frame9 = nullptr; // CO correction
    QLineEdit* Text3 = nullptr;
    QLabel* Label9 = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

    // Presets the dialog for a channel from the caller's descriptor bytes and the shared channel values;
    // `typeByte` is the descriptor's type byte as read, into which a chosen gas goes with the inactive
    // bit as it is, and which goes back unchanged while no gas is chosen.
    void Preset(int channel, int unitCode, int dpCode, int model, uint8_t typeByte);
    void ShowScaledValues();
    void OKButton_Click();
    void Option4_Click(int kind);

    // Gas code of gas option i, and the option of a gas code (-1: "---" is selected for it).
    static int GasCodeOfOption(int i);
    static int OptionOfGasCode(int code);
    // The cell that holds a channel's CO correction.
    static int CoCell(int channel);

    // The steps of a save, each written and read back: the decimal-point code, the gas code and the
    // sensor model (both stored), the unit (not stored). True when the unit holds the value.
    [[nodiscard]] bool ZapiszDPDoEEPROM(int code);
    // The gas code goes into the descriptor's type byte as the caller read it (its inactive bit kept).
    [[nodiscard]] bool ZapiszTypGazuDoEEPROM(int code);
    [[nodiscard]] bool ZapiszModelSensDoEEPROM(int model);
    [[nodiscard]] bool ZapiszJednostkeDoEEPROM(int unit);

private:
    // The selected decimal-point option, -1 when none (a code no option stands for).
    int dpOption() const;
    double shownScale(int option) const;
    // The unit's raw value per shown unit, by the selected decimal-point option.
    double rawPerShown() const;
    // The decimal-point code of the selected option (255 for "-1"), the code as read without one.
    int dpCode() const;
    // The unit code of the selected option, the code as read without one.
    int unitCode() const;
    void failStep(LiteralText step);

    // What the caller read of the channel: a save writes back what the user did not change.
    int heldGas_ = 255;
    bool gasChosen_ = false; // a gas or kind option was clicked
    ChannelDescriptor heldType_; // the type byte as read, whose inactive bit the dialog does not change
    int heldUnit_ = 0;
    int heldDp_ = 255;
    ChannelRange heldRange_;
    int heldPressCor_ = 0;
    std::optional<int> heldCo_;
    int channel_ = 0;
    int kind_ = 0;
    int lastKind_ = 0;
    bool firstClick_ = true;
    bool reverting_ = false;
};

// The thermocouple type of the gas-temperature channel (byte 1 of cell 256).
class frmTypTermopary : public ServiceDialog {
    Q_OBJECT
public:
    explicit frmTypTermopary(AppContext& ctx, QWidget* parent = nullptr);
    std::array<QRadioButton*, 4> Option1{};
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdCancel = nullptr;
    // Selects the option of the current type (none above 3).
    void Preset(int type);
    // Writes the chosen type; with no option chosen, the type as preset (one above 3 too), written
    // back as read. Without either there is nothing to write and the dialog closes as cancelled.
    void cmdSave_Click();

private:
    int preset_ = -1;
};

// References and cross-sensitivity signals of the three toxic channels 2, 3 and 9: block cell 2 and
// block cells 5, 6, 7 (the signal under the reference gas of channel 2, 3, 9). The gas names and
// units come from the caller (the central unit's window).
class frmCPUToxCross : public ServiceDialog {
    Q_OBJECT
public:
    explicit frmCPUToxCross(AppContext& ctx, QWidget* parent = nullptr);

    QGroupBox* Frame1 = nullptr;
    QLabel* Label6 = nullptr;
    std::array<QLineEdit*, 10> RefSig{};
    std::array<QLabel*, 10> lblJednostka{};
    std::array<QLabel*, 10> lblToxName{};
    std::array<QLabel*, 10> lblRow{};
    std::array<QLabel*, 10> lblColumn{};
    std::array<QLabel*, 10> lblDig{};
    std::array<QLineEdit*, 100> txtCrossSign{};
    QPushButton* btnSave = nullptr;
    QPushButton* btnClose = nullptr;

    // Reads the three rows into the boxes ("---" where a read went unanswered); false when one did.
    [[nodiscard]] bool ReadCrossMatrix();
    void btnSave_Click();

    // Writes a row's words (WriteCellWord each); false at the first exchange that fails.
    [[nodiscard]] bool WriteCrossRow(const std::vector<std::pair<int, int>>& words);

private:
    [[nodiscard]] bool ReadCrossRow(int ch);
    // The words to write for a row: (cell, value + 32768); nothing when a number does not fit.
    std::optional<std::vector<std::pair<int, int>>> RowWords(int ch);
    std::array<int, 10> dpCodes_{};
};

} // namespace tervo
