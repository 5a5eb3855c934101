#pragma once

#include "link/ServiceWindow.h"

#include <array>
#include <vector>

class QGroupBox;
class QPushButton;
class QRadioButton;

namespace tervo {

class AppContext;

// The gas-type dialogs of the semiconductor (diaTypFig) and TCD/photo-ionisation (diaTypVOC) units:
// one option per gas, the option's index being its gas code. Save writes the code to byte 0 of cell
// 256, stores, reads it back, shows the stored gas in the caller's Text6 and closes only when the unit
// holds the chosen code.
class StandaloneGasTypeDialog : public ServiceDialog {
    Q_OBJECT
public:
    struct Gas {
        int code;
        const char* caption;
        bool shown;
    };

    QGroupBox* Frame1 = nullptr;
    std::array<QRadioButton*, 256> Option1{}; // by gas code; only the dialog's codes exist
    QPushButton* OKButton = nullptr;
    QPushButton* butCancel = nullptr;

    // The code to write: the chosen shown option's, else 255. A stored gas the dialog does not offer
    // (hidden, or without an option) gets a shown option of its own, checked at the opening, so that
    // it shows for what it is and is written back as read until another is chosen.
    int ChosenCode() const;
    void OKButton_Click();

protected:
    // The captions of the dialog in the current language.
    void UstawNapisyDialogu();
    StandaloneGasTypeDialog(AppContext& ctx, const char* name, std::vector<Gas> gases, QWidget* parent);

private:
    std::vector<Gas> gases_;
};

class diaTypFig : public StandaloneGasTypeDialog {
    Q_OBJECT
public:
    explicit diaTypFig(AppContext& ctx, QWidget* parent = nullptr);
};

class diaTypVOC : public StandaloneGasTypeDialog {
    Q_OBJECT
public:
    explicit diaTypVOC(AppContext& ctx, QWidget* parent = nullptr);
};

// The range dialog of the TCD/photo-ionisation and semiconductor units: sixteen ranges, the ppm ones
// in Frame1 and the per-cent ones in Frame2 at the same place, one shown by the channel's unit. Save
// writes the step of the chosen range to cell 66 and closes when the unit holds it.
class diaZakresTCD_VOC : public ServiceDialog {
    Q_OBJECT
public:
    explicit diaZakresTCD_VOC(AppContext& ctx, QWidget* parent = nullptr);

    QGroupBox* Frame1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    std::array<QRadioButton*, 16> Option1{};
    QPushButton* Command1 = nullptr; // save
    QPushButton* Command2 = nullptr; // cancel

    void Command1_Click();

private:
    void UstawNapisyDialogu();
};

} // namespace tervo
