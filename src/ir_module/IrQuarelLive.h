#pragma once

#include "ir_module/IrLiveReadout.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

namespace tervo {

class AppContext;

namespace quarel {

// What one reading cycle of the quarel window shows, by the window's control names.
struct LiveTexts {
    QString Text1, Label9;   // X1 and its change
    QString Text18, Label36; // normalised signal and its change
    QString Text10, Label6;  // concentration and unit
    QString Text19, Label19; // X2 and its change
    QString Text17, Text14;  // NTC1 signal and temperature
    QString Text20, Text22;  // NTC2 signal and temperature
    QString Text23, Text24;  // Sin1 and Sin2
    // Sin1 and Sin2 below 200001 are shown bold in dark red (RGB 192, 0, 0).
    bool Text23Low = false;
    bool Text24Low = false;
    std::array<QString, 2> txtAmpli;
    std::array<QString, 2> txtPote;
    // The heater values in the order of IrHeaterValues.
    QStringList Heater;
};

// What the cycle asks of the quarel window.
struct LiveWindow {
    std::function<void()> UstalAktywnoscWFormie;
    // barOnLine: shown with the range 0 to 15 and set to the value.
    std::function<void(int)> barOnLine;
    // ProgressBar1 (range 0 to 5): shown with the value, or hidden.
    std::function<void(std::optional<int>)> ProgressBar1;
    // The read/stop button's click: reconnects and stops the reading after a failed read.
    std::function<void()> Command7_Click;
    // Shows the texts, after every step.
    std::function<void(const LiveTexts&)> Show;
    // "Results storage" is ticked.
    std::function<bool()> chkZapis;
};

// The live readout of the quarel window: one OdczytCykliczny per tick. A failed read stops the reading
// through Command7_Click and ends the cycle; every step after the amplitudes runs only while
// OperationBusy is still set, so a stop in the middle of a cycle ends it. Every cycle is recorded
// while "Results storage" is ticked.
class LiveReadout {
public:
    explicit LiveReadout(AppContext& ctx);

    // One cycle; false when a read of it went unanswered (the reading is then stopped), true when
    // the module answered every read made, a cycle ended early by a stop included.
    [[nodiscard]] bool OdczytCykliczny(const LiveWindow& window);

    // Set by the amplitude write: the cycles during which the module regulates its amplitude.
    int RegulationCountdown = 0;
    const LiveTexts& texts() const { return texts_; }

private:
    AppContext& ctx_;
    LiveTexts texts_;
    LiveDifference x1Change_;
    LiveDifference x2Change_;
    LiveDifference normChange_;
    IrRecording recording_;
};

} // namespace quarel

} // namespace tervo
