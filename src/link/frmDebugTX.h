#pragma once

#include "link/ServiceWindow.h"

#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tervo {

class AppContext;

// The manual frame sender: sends one hand-typed 8-byte frame of the units' own protocol and shows the
// answer in hexadecimal, decimal and as 32-, 24- and 16-bit numbers. The RTS box switches the serial
// port's RTS line.
class frmDebugTX : public ServiceWindow {
    Q_OBJECT
public:
    explicit frmDebugTX(AppContext& ctx, QWidget* parent = nullptr);

    QGroupBox* Frame1 = nullptr;
    std::array<QLineEdit*, 8> txtByte{};
    QLineEdit* Text1 = nullptr; // the CPA dword of bytes 5-4-3-2
    QCheckBox* chkRTS = nullptr;
    QPushButton* Command1 = nullptr;  // SEND
    QPushButton* Command2 = nullptr;  // Close
    std::array<QLabel*, 8> Label6{};  // answer bytes in hexadecimal
    std::array<QLabel*, 8> Label15{}; // answer bytes in decimal
    QLabel* Label3 = nullptr;         // dword
    QLabel* Label4 = nullptr;         // int24
    QLabel* Label5 = nullptr;         // int16

    // Whether the port could set its RTS line as the box asks at the last port set-up (a
    // pseudo-terminal or an adapter without the line cannot).
    bool RtsSwitched() const { return rtsSwitched_; }

    void Command1_Click();
    void Command2_Click();
    void chkRTS_MouseUp();

protected:
    bool Unload(bool byProgram) override;

private:
    void Form_Load();
    void SetUpPort();
    void Text1_Change();
    void ShowAnswer(bool received);

    bool rtsSwitched_ = false;
};

} // namespace tervo
