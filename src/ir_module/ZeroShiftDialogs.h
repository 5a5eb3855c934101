#pragma once

#include "link/ServiceWindow.h"

#include <QString>

#include <optional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QObject;
class QPushButton;

namespace tervo {

class AppContext;

// The zero shift (cell 60, 0 to 4000 ppm) and the zero gas (cell 264) of an infrared channel, edited
// together. Both values are written without the store command, read back, and shown in the caller's
// txtZeroShift, Label16 and txtZeroGas (the caller is CoreState::CallerForm).

inline constexpr int MaxZeroShift = 4000;
// The value written for a zero gas outside the range of an older infrared module.
inline constexpr int ZeroGasOutOfRange = 32768;

// How many decimals the caller's results show: the decimals of its property "strResultFormat"
// ("0.00" gives 2); a caller without one shows as many as the decimal-point code gives (0 to 4, else 0).
int ResultFormatDecimals(const QObject* caller, int channelDecimals);

// The zero gas as the first-generation dialog and its caller show it: older firmware the stored value
// divided by 10^decimals; newer firmware whole ppm for unit 0, divided by 10000 for unit 1 (percent),
// "---" for other units. Percent and scaled values take formatDecimals decimals.
QString ZeroGasText(int zeroGas, int unit, int decimals, bool keptInPpm, int formatDecimals);
// The range label beside it: older firmware "(0.." + 30000 / divider / 10^decimals + unit + ")",
// newer firmware "(0..30000ppm)" or "(0..3%)"; nothing for another unit of newer firmware.
QString ZeroGasRangeText(int unit, int decimals, int divider, bool keptInPpm);

// The dialog of the classic infrared window and the stand-alone analysers. The zero-gas form follows
// the firmware of the current unit (ZeroGasKeptInPpm). Opened from "frmTCD" it edits the zero shift
// alone and writes the zero gas back as loaded.
class diaZeroShiftIR : public ServiceDialog {
    Q_OBJECT
public:
    explicit diaZeroShiftIR(AppContext& ctx, QWidget* parent = nullptr);

    QGroupBox* Frame1 = nullptr;
    QLineEdit* Text1 = nullptr; // zero shift
    QLineEdit* Text2 = nullptr; // zero gas
    QLabel* Label1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label4 = nullptr; // zero-gas unit and range
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

    void OKButton_Click();
    void CancelButton_Click();
    // Each writes its cell, reads it back into the shared state and shows it in the caller; true when
    // the unit holds the value written.
    bool ZapiszZeroShiftDoEEPROM(int value, QObject* caller);
    bool ZapiszZeroGasDoEEPROM(int value, QObject* caller);
    // The caller's zero-gas box shows the zero gas of the window's reads.
    void ShowZeroGas(QObject* caller);

private:
    // The zero gas to write from Text2, or nothing when the dialog refused it (the message was shown).
    std::optional<int> zeroGasToWrite(double typed);

    bool keptInPpm_ = false;
    int formatDecimals_ = 0;
};

// The dialog of the quarel infrared window. Modules above major version 1 keep the zero gas in whole
// ppm (0 to 30000), older ones times 10^decimals (0 to 400 as stored).
class frmZeroShift : public ServiceDialog {
    Q_OBJECT
public:
    explicit frmZeroShift(AppContext& ctx, QWidget* parent = nullptr);

    QGroupBox* Frame1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QLineEdit* Text2 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label4 = nullptr; // zero-gas unit
    QLabel* Label2 = nullptr; // zero-shift unit
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

    void OKButton_Click();
    void CancelButton_Click();
    bool ZapiszZeroShiftDoEEPROM(int value, QObject* caller);
    bool ZapiszZeroGasDoEEPROM(int value, QObject* caller);
    void ShowZeroGas(QObject* caller);
};

} // namespace tervo
