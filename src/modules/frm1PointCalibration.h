#pragma once

#include "ir_module/WindowReads.h"
#include "link/ServiceWindow.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace tervo {

class LiveReading;

// The live value text of the one-point wizard: "---" when the value word of the answer is 0, else the
// value (data bytes 0-1 stored plus 32768) by the channel's decimal-point code, where the unset code
// 255 stands for tens as in the module windows.
QString OnePointValueText(int dpCode, uint8_t d0, uint8_t d1);

// The one-point calibration wizard of a module slot holding an electrochemical module (types 32 to 39)
// or a sensor unit (40 to 47), opened from the calibration menu ("1&Point calibration") for the
// current slot; its designed caption "Kalibracja jednopunktowa sensora elektrochemicznego" comes from
// the dictionary. Six toxic channels with their live values every 2 s, zeroing of all six at once,
// and the calibration of each channel with a gas to the reference typed beside it. The unit
// computes; the wizard sends no store command. It opens reading; zeroing and calibrating wait until
// the reading is stopped, and it cannot be closed while the reading runs.
class frm1PointCalibration : public ServiceWindow, public WindowReads {
    Q_OBJECT
public:
    explicit frm1PointCalibration(AppContext& ctx, QWidget* parent = nullptr);
    ~frm1PointCalibration() override;

    static constexpr int Channels = 6;
    static constexpr int IntervalMs = 2000;

    QGroupBox* Frame2 = nullptr; // calibration
    std::array<QLineEdit*, Channels> RefSig{};
    std::array<QPushButton*, Channels> cmdKal{};
    std::array<QLineEdit*, Channels> Text3{};
    std::array<QLabel*, Channels> lblJednostka{};
    QLabel* Label6 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label8 = nullptr;
    QGroupBox* Frame1 = nullptr; // readings
    std::array<QLineEdit*, Channels> txtWynik{};
    std::array<QLabel*, Channels> Label1{}; // gas names
    std::array<QLabel*, Channels> Label3{}; // "0." to "5."
    std::array<QLabel*, Channels> lblUnit1{};
    QLabel* Label4 = nullptr;
    QPushButton* Command4 = nullptr; // stop / start
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* Command1 = nullptr; // make zeroing
    QPushButton* cmdCancel = nullptr;

    std::array<int, Channels> ChannelDpCode{};
    std::array<int, Channels> ChannelUnitByte{};
    std::array<int32_t, Channels> ZeroSignals{};

    LiveReading& Timer1() { return *timer1_; }

    void Reload();
    void SetButtonStates();
    void ReadLiveCycle();
    void Command4_Click();
    void Command1_Click();
    void cmdKal_Click(int ch);
    void cmdCancel_Click();
    // Copies the channel's 16 block cells to 512 + 16 ch onwards; stops at the first failed exchange.
    // True when every cell was copied.
    [[nodiscard]] bool BackupChannelBlock(int ch);

protected:
    bool Unload(bool byProgram) override;

private:
    // The module's zero signal of a channel (memory type 1), shown in Text3 ("---" when not read);
    // false when the read went unanswered.
    [[nodiscard]] bool ReadZeroSignal(int ch);

    std::unique_ptr<LiveReading> timer1_;
};

} // namespace tervo
