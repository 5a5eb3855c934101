#pragma once

#include "link/ServiceWindow.h"
#include "modules/ModuleService.h"

#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tervo {

// The settings of a toxic-gas channel (6 or 7) of the multi-channel module: gas, unit, decimal-point
// code, maximum range, zero shift and the SO2 and NO cross corrections. The window presets it with
// Preset and shows it modally; Save checks every box before the first write, then writes the settings
// one after another, each confirmed by the module where it can be read back, and stores them. The
// dialog is accepted only when everything went in.
class diaTypMulti : public ServiceDialog {
    Q_OBJECT
    Q_PROPERTY(QString Tag MEMBER Tag)
public:
    explicit diaTypMulti(AppContext& ctx, QWidget* parent = nullptr);

    QString Tag; // the channel, "6" or "7"

    QGroupBox* Frame1 = nullptr; // gas
    std::array<QRadioButton*, 10> Option1{};
    QGroupBox* Frame2 = nullptr; // unit
    std::array<QRadioButton*, 2> optUnit{};
    QLabel* Label3 = nullptr;    // the unit beside the range
    QGroupBox* Frame3 = nullptr; // decimal point
    std::array<QRadioButton*, 5> Option3{};
    std::array<QLabel*, 5> Label2{};
    QGroupBox* Frame4 = nullptr; // maximum range
    QLineEdit* Text4 = nullptr;
    QGroupBox* Frame5 = nullptr; // zero shift
    QLineEdit* Text1 = nullptr;
    QGroupBox* Frame6 = nullptr; // SO2 correction
    QLineEdit* Text2 = nullptr;
    QGroupBox* Frame7 = nullptr; // NO correction
    QLineEdit* Text3 = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

    // What the window sets before showing the dialog for channel c: the options from the channel's
    // gas, decimal-point and unit codes, the boxes from the shared per-channel values, the caption.
    void Preset(int channel, int gasCode, int dpCode, int unitByte);

    void OKButton_Click();

    // Each writes its value and reads it back; true when the module holds it.
    [[nodiscard]] bool ZapiszKorekcjeSO2DoEEPROM(int value);
    [[nodiscard]] bool ZapiszKorekcjeNODoEEPROM(int value);
    [[nodiscard]] bool ZapiszDPDoEEPROM(int code);
    [[nodiscard]] bool ZapiszJednostkeDoEEPROM(int code);
    [[nodiscard]] bool ZapiszTypGazuDoEEPROM(int code, int channel);

    // Gas code of option k (9 + k, 255 for "---") and decimal-point code of option k.
    static int GasCodeOfOption(int k);
    static int DpCodeOfOption(int k);

private:
    int channel() const;
    [[nodiscard]] bool WriteCorrection(int cell, int value);
    void ShowInputError(const char* range);

    int dpCode_ = 0;
    // What the caller read of the channel: a code without an option, and a value left as read, are
    // written back as read.
    int heldDp_ = 0;
    int heldUnit_ = 0;
    struct Held {
        int so2 = 0;
        int no = 0;
        ChannelRange range;
    } held_;
};

} // namespace tervo
