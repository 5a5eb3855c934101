#pragma once

#include "link/Answer.h"
#include "link/ServiceWindow.h"

#include <array>
#include <optional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tervo {

class AppContext;

// The settings of one toxic-gas channel of an electrochemical module: gas, unit, decimal-point code,
// range, zero shift and CO correction. The module windows preset it for a channel and show it modal.
// Save checks every box first, then writes each setting, reads it back and compares the unit,
// decimal-point code and gas; it ends with the store command and closes. A failed check or compare
// keeps the dialog open, and the store command is not sent.
class frmTypElch : public ServiceDialog {
    Q_OBJECT
public:
    explicit frmTypElch(AppContext& ctx, QWidget* parent = nullptr);

    // Gas options by index ("CO" 0 ... "---" 9, "HF" 36); the gas code is index + 9, "---" 255.
    static constexpr int NoGasIndex = 9;
    static constexpr int HfIndex = 36;
    static constexpr int NoGasCode = 255;
    static std::optional<int> GasCodeOfOption(int index);
    static std::optional<int> OptionOfGasCode(int code);
    // The decimal-point list: index 0 is the code 255 (tens), index i the code i - 1.
    static int DpCodeOfIndex(int index) { return index == 0 ? 255 : index - 1; }

    QGroupBox* Frame1 = nullptr; // gas
    std::array<QRadioButton*, HfIndex + 1> Option1{};
    QGroupBox* Frame2 = nullptr; // unit
    std::array<QRadioButton*, 2> Option2{};
    QGroupBox* Frame3 = nullptr; // decimal point
    QComboBox* Combo1 = nullptr;
    QGroupBox* Frame4 = nullptr; // range
    QLineEdit* Text4 = nullptr;
    QGroupBox* Frame5 = nullptr; // zero shift
    QLineEdit* Text1 = nullptr;
    QGroupBox* Frame6 = nullptr; // "Correction for SO2"
    QLineEdit* Text2 = nullptr;
    QLabel* Label1 = nullptr;    // its unit
    QGroupBox* Frame7 = nullptr; // "Correction for NO"
    QLineEdit* Text3 = nullptr;
    QLabel* Label2 = nullptr;    // its unit
    QGroupBox* Frame8 = nullptr; // CO correction
    QLineEdit* Text5 = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

    // The channel the dialog works on.
    int Tag = 0;

    // Prepares the dialog for the channel, with the unit and decimal-point code the window holds:
    // reads the channel's settings from the module and fills the boxes.
    void Preset(int channel, int unitByte, int dpCode);
    void CzytajNastawyVyrnElch();
    void EnableCorrectionFields();
    void OKButton_Click();
    void CancelButton_Click();

    // The selected gas option, or -1.
    int SelectedGasOption() const;

private:
    void SelectGasOption(int index);
    // Selects the unit option and decimal-point item of the held codes (none for a code without one).
    void SelectUnitAndDp();
    // The codes to write: the selected option's or item's, else the code as read.
    int UnitCode() const;
    int DpCode() const;
    // Writes the checked settings in their order; false when a compare failed (its box shown).
    [[nodiscard]] bool WriteSettings(int range, int zeroShift, int co);
    [[nodiscard]] bool ZapiszJednostkeDoEEPROM();
    [[nodiscard]] bool ZapiszDPDoEEPROM();
    [[nodiscard]] bool ZapiszTypGazuDoEEPROM();
    // The compare failure box: "TxtMsg_074" and the suffix, titled "TxtMsg_081".
    void CompareFailed(const QString& suffix);
    // The check failure box: the two texts one under the other.
    void CheckFailed(const char* first, const char* second);

    // What the dialog read of the channel: written back where the user changed nothing.
    bool heldRead_ = false;
    int heldUnit_ = 0;
    int heldDp_ = 0;
    CellBytes heldRange_{};
    CellBytes heldCo_{};
};

} // namespace tervo
