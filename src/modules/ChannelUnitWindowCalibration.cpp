// The channel-unit window's calibration: the reference rows, the zero signals and the reference shortcuts.

#include "modules/ChannelUnitWindow.h"
#include "modules/ChannelUnitWindowInternal.h"

#include "core/AppContext.h"
#include "core/Conversions.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "link/Commands.h"
#include "standalone/StandaloneCalibration.h"

#include <QLineEdit>

namespace tervo {

// ---- Calibration ----

bool ChannelUnitWindow::CalibrateRow(int row) {
    const OperationScope operation(ctx_, this);
    const central::CalibrationRow r = RowOf(row);
    const central::CalibrationStep failed =
        central::SendCalibrationRow(ctx_, r, RefSig[row]->text(), ChannelDpCode[r.channel]);
    if (failed == central::CalibrationStep::Reference) {
        ctx_.ui().messageKey(ChannelUnitWindowKey("TxtKolva_001"), MsgButtons::Ok, MsgIcon::Warning);
        return false;
    }
    // The reload shows what the unit holds; a command or store it did not answer is told as well.
    Reload();
    if (failed == central::CalibrationStep::Calibrate)
        ctx_.ui().messageKey(ChannelUnitWindowKey("TxtMsg_006"), MsgButtons::Ok, MsgIcon::Critical);
    else if (failed == central::CalibrationStep::Store)
        ctx_.ui().messageKey(ChannelUnitWindowKey("TxtMsg_049"), MsgButtons::Ok, MsgIcon::Critical);
    return failed == central::CalibrationStep::None;
}

void ChannelUnitWindow::cmdKal_Click(int row) {
    // The calibration tells the user how it ended.
    static_cast<void>(CalibrateRow(row));
}

void ChannelUnitWindow::ZeroAction(int ch, bool remove) {
    const OperationScope operation(ctx_, this);
    bool done = false;
    {
        const OperationScope busy(ctx_, this, OperationScope::Busy, [this] { UstalAktywnoscWFormie(); });
        const auto channel = static_cast<uint8_t>(ch);
        done = remove ? SendRemoveZero(ctx_, channel) : SendZero(ctx_, channel, 32768, 0);
        // The zero signals show what the unit holds, or "---" where they were not read.
        done = ReadZeroSignals() && done;
    }
    if (!done)
        ctx_.ui().messageKey(ChannelUnitWindowKey("TxtMsg_006"), MsgButtons::Ok, MsgIcon::Critical);
}

void ChannelUnitWindow::cmdZeruj_Click(int ch) {
    ZeroAction(ch, false);
}

void ChannelUnitWindow::cmdUsun_Click(int ch) {
    ZeroAction(ch, true);
}

void ChannelUnitWindow::Command3_Click() {
    RefSig[DeviceType() == 152 ? 0 : 4]->setText(FormatFixed(20.95, 2));
}

void ChannelUnitWindow::Command8_Click() {
    QString text = RefSig[5]->text();
    const auto number = EnteredNumber(text.remove(u' '), NumberReading::Locale);
    if (number)
        RefSig[8]->setText(PlainNumber(*number + 15));
}

void ChannelUnitWindow::Command2_Click() {
    const OperationScope operation(ctx_, this);
    if (config_ == ChannelUnitConfig::SensorUnit) {
        standalone::ResetChannel1Calibration(ctx_);
        Reload();
        return;
    }
    // The electrochemical cut sends channel 1's first point: the reference in tenths as the whole
    // 16-bit word.
    QString text = RefSig[1]->text();
    const auto number = EnteredNumber(text.remove(u' '), NumberReading::Locale);
    const std::optional<int> tenths = number ? ScaledReference(*number, 10) : std::nullopt;
    if (!tenths || *tenths < 0) {
        ctx_.ui().messageKey(ChannelUnitWindowKey("TxtKolva_001"), MsgButtons::Ok, MsgIcon::Warning);
        return;
    }
    if (!SendCalibratePoint1(ctx_, 1, *tenths - 32768))
        ctx_.ui().messageKey(ChannelUnitWindowKey("TxtMsg_006"), MsgButtons::Ok, MsgIcon::Critical);
}

} // namespace tervo
