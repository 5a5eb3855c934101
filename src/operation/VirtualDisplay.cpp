/*
 * Turns the raw bytes of a unit's answers into the texts and colours its virtual display shows.
 * For a display channel, DisplayErrorCode first reduces the status and the flow alarm to one code,
 * which VirtualDisplayText then takes to choose between the value and an error text. The functions
 * keep no state of their own; the blink flag belongs to the caller.
 */
#include "operation/VirtualDisplay.h"

#include "core/AppContext.h"
#include "core/Conversions.h"
#include "operation/ResultsFormat.h"
#include "operation/WorkModeModel.h"

namespace tervo {

int DisplayErrorCode(uint8_t status, int display, int variable, bool flowAlarm, bool& blink) {
    int code = status >= 3 ? 7 : status;
    if (display == 0 && flowAlarm) {
        if (variable == FlowVariable) {
            // The flag must survive between calls for the alternation to work: starting from
            // false, the first alarm call gives 3, the second the status code.
            blink = !blink;
            if (blink)
                code = 3;
        } else {
            code = 3;
        }
    }
    return code;
}

DisplayText VirtualDisplayText(AppContext& ctx, const Answer& answer, int decimals, int type,
                               int errorCode) {
    if (IsStandaloneAnalyser(type) || errorCode == 0) {
        // Low byte first: 0x34 and 0x12 give 0x1234, which is 4660.
        const auto raw = static_cast<uint16_t>(answer[2] | (answer[3] << 8));
        // The displays show whole numbers for the codes without decimals (7 and 255 among them).
        const int code = decimals >= 1 && decimals <= 3 ? decimals : 0;
        return {ResultValueText(ctx, raw, code), DisplayGreen};
    }
    return {QStringLiteral("E-") + QStringLiteral("%1").arg(errorCode, 2, 10, QLatin1Char('0')), DisplayRed};
}

std::array<QString, 7> StatusIoTexts(AppContext& ctx, uint8_t byte6) {
    const auto bit = [byte6](int n) { return ((byte6 >> n) & 1) != 0; };
    const auto onOff = [](bool on) { return on ? QStringLiteral("On") : QStringLiteral("Off"); };
    const auto loHi = [](bool set) { return set ? QStringLiteral("Lo") : QStringLiteral("Hi"); };
    return {onOff(bit(0)),
            onOff(bit(1)),
            onOff(bit(2)),
            onOff(bit(3)),
            loHi(bit(4)),
            loHi(bit(5)),
            ctx.text(bit(6) ? QStringLiteral("Txt_Results_004") : QStringLiteral("Txt_Results_005"))};
}

// The match is on the literal texts, so these must stay equal to the ones StatusIoTexts returns;
// any other text keeps the current colour.
QColor StateLabelColour(const QString& text, const QColor& current) {
    if (text == QStringLiteral("Off") || text == QStringLiteral("Hi"))
        return StateBlue;
    if (text == QStringLiteral("On") || text == QStringLiteral("Lo"))
        return DisplayRed;
    return current;
}

QString AnalogueOutputText(uint8_t low, uint8_t high) {
    // Bytes 0x10 and 0x27 give 16 + 9984 = 10000, so 10 after the division.
    return FormatFixed((low + 256 * high) / 1000.0, 1);
}

OutputNames OutputNamesFor(int hardwareVariant) {
    switch (hardwareVariant) {
    case 0:
        return {{QStringLiteral("U1"), QStringLiteral("U2"), QStringLiteral("U3"), QStringLiteral("U4")},
                QStringLiteral("V")};
    case 1:
        return {{QStringLiteral("I5"), QStringLiteral("I6"), QStringLiteral("I7"), QStringLiteral("I8")},
                QStringLiteral("mA")};
    default:
        return {};
    }
}

QString TrackLetter(bool bit) {
    return bit ? QStringLiteral("B") : QStringLiteral("A");
}

} // namespace tervo
