#pragma once

// What the virtual display shows of a unit without a display of its own, without the window: the
// value or error code of a display channel, the states of the relays, inputs and flow alarm from the
// status answer, the analogue outputs, the track letters and the place of a display row.

#include "link/Answer.h"

#include <QColor>
#include <QString>

#include <array>
#include <cstdint>

namespace tervo {

class AppContext;

inline constexpr int VirtualDisplays = 8;
inline constexpr int FlowVariable = 14; // the variable whose value alternates with the flow alarm

// Colours of the display texts.
inline const QColor DisplayGreen(0, 128, 0);
inline const QColor DisplayRed(255, 0, 0);
inline const QColor StateBlue(0, 0, 255);

// The error code a display shows for the status byte of a result answer: 0 none, 1 and 2 as they
// come, 3 and above 7 (a result error). On display 0 a flow alarm shows 3 instead; when that display
// shows the flow variable, the alarm shows only every second time (blink toggles each time).
int DisplayErrorCode(uint8_t status, int display, int variable, bool flowAlarm, bool& blink);

// The text of a display and its colour: the value (green) when the code is 0 or the unit is a
// stand-alone analyser (types 40 to 47), else "E-" and the code as two digits (red).
struct DisplayText {
    QString text;
    QColor colour;
};
DisplayText VirtualDisplayText(AppContext& ctx, const Answer& answer, int decimals, int type,
                               int errorCode);

// The texts of the state labels lbInOut(0) to lbInOut(6) from byte 6 of the status answer: PV3 and
// relays 1 to 3 "On"/"Off", inputs IN1 and IN2 "Lo"/"Hi", the flow alarm by the two keyed texts.
std::array<QString, 7> StatusIoTexts(AppContext& ctx, uint8_t byte6);
// Whether byte 6 of the status answer reports a flow alarm.
constexpr bool FlowAlarm(uint8_t byte6) {
    return ((byte6 >> 6) & 1) != 0;
}
// The colour of a state label by its text: "Off" and "Hi" blue, "On" and "Lo" red, others as they were.
QColor StateLabelColour(const QString& text, const QColor& current);

// An analogue output of the status cells: (low + 256 x high) / 1000 with one decimal.
QString AnalogueOutputText(uint8_t low, uint8_t high);
// The names of the first output of each pair and their unit by the device's output variant: "U1" to
// "U4" in "V" (0), "I5" to "I8" in "mA" (1); other variants keep the design names (empty here).
struct OutputNames {
    std::array<QString, 4> names;
    QString unit;
};
OutputNames OutputNamesFor(int hardwareVariant);

// The measuring track of a bit: "A" when clear, "B" when set.
QString TrackLetter(bool bit);

// The top of display row k (counting the rows shown from 0), in twips; rows not shown go out of sight.
constexpr int DisplayRowTop(int k) {
    return 1680 + 500 * k;
}
inline constexpr int HiddenRowTop = 20000;

} // namespace tervo
