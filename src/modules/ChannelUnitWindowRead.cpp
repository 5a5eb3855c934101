// Reading the unit into the channel-unit window: descriptors, calibration rows, zero signals, activity.

#include "modules/ChannelUnitWindow.h"
#include "modules/ChannelUnitWindowInternal.h"

#include "core/AppContext.h"
#include "core/GasTables.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "ir_module/IrModuleState.h"
#include "ir_module/ModuleDialogs.h"
#include "ir_module/WindowReads.h"
#include "link/Commands.h"
#include "link/LinkFacts.h"
#include "link/Scan.h"
#include "variables/VariableState.h"
#include "variables/VariableTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

namespace tervo {

// ---- Reading the unit ----

void ChannelUnitWindow::ReadIdentification() {
    const central::UnitIdentityTexts identity = central::ReadUnitIdentity(ctx_);
    lblVersion->setText(identity.version);
    // Only some configurations have the txtID box; the others show the identifier in lblID.
    if (txtID)
        txtID->setText(identity.id);
    else
        lblID->setText(identity.id);
}

void ChannelUnitWindow::Reload() {
    const OperationScope operation(ctx_, this);
    // Filling the boxes below can fire their handlers. While this is false, cmbSensorO2_Click,
    // GeneralFlag_Click and SubSensor_Click return at once, so showing a value never writes it
    // back to the unit.
    WindowLoaded = false;
    {
        // This scope ends with the inner block, before ReadChannelActivity runs and applies the
        // enable rules itself.
        const OperationScope busy(ctx_, this, OperationScope::Busy, [this] { UstalAktywnoscWFormie(); });
        const bool centralUnit = config_ == ChannelUnitConfig::Central;
        ModuleServiceState& m = UnitReads<ModuleServiceState>(ctx_);
        ReadIdentification();

        for (int ch = 0; ch < Channels(); ++ch) {
            const CellRead read = ReadCell(ctx_, ChannelBlockCell(ch, 0));
            // The arrays are passed to KeepDescriptor even after a failed read, so this flag is
            // what tells whether they may be relied on. The thermocouple and gas dialogs refuse to
            // open while it is set.
            ChannelTypeUnread[ch] = !read.ok;
            KeepDescriptor(ChannelDescriptor::Of(read.d), ch, ChannelTypeByte, ChannelOptionByte, ChannelUnitByte,
                           ChannelDpCode);
        }
        if (txtThermoCouple)
            txtThermoCouple->setText(central::ThermocoupleName(ChannelOptionByte[0]));
        // The central unit reads its channels' cells channel by channel, the sensor units cell by cell.
        const auto readRange = [&](int ch) {
            const ChannelRange range = ChannelRange::Of(ReadCell(ctx_, ChannelBlockCell(ch, 1)).d);
            m.ChannelMinRange[ch] = range.minimum;
            m.ChannelMaxRange[ch] = range.maximum;
        };
        const auto readPressCorr = [&](int ch) { m.ChannelPressCorr[ch] = ReadCell(ctx_, ChannelBlockCell(ch, 13)).d[0]; };
        for (int ch = 0; ch < Channels(); ++ch) {
            readRange(ch);
            if (centralUnit)
                readPressCorr(ch);
        }
        if (!centralUnit) {
            for (int ch = 0; ch < Channels(); ++ch)
                readPressCorr(ch);
        }

        // The O2 descriptor is read again with its own unread flag. SaveO2Sensor calls Reload
        // after writing and compares these fresh values with what it sent, so they must come from
        // the unit and not from the earlier loop.
        const CellRead o2Read = ReadCell(ctx_, O2Cell());
        O2DescriptorUnread = !o2Read.ok;
        const ChannelDescriptor o2 = ChannelDescriptor::Of(o2Read.d);
        O2ChannelType = o2.code();
        O2SensorType = o2.option;
        // A sensor number beyond the list selects nothing: with 5 entries, 4 selects the last and
        // 7 gives -1. SaveO2Sensor refuses to save while the index is negative.
        cmbSensorO2->setCurrentIndex(O2SensorType < cmbSensorO2->count() ? O2SensorType : -1);

        for (int ch : profile_.toxChannels) {
            // A gas channel that shares the O2 cell reuses the answer from above instead of asking
            // the unit twice.
            const bool o2 = ChannelBlockCell(ch, 0) == O2Cell();
            const CellRead toxic = o2 ? o2Read : ReadCell(ctx_, ChannelBlockCell(ch, 0));
            // A gas that was not read now is the one of the descriptor's earlier read, when that was
            // answered. (The O2 channel's descriptor counts as read only by the type table's read.)
            if (toxic.ok && !o2)
                TakeDescriptor(ch, toxic);
            else if (toxic.ok)
                m.ChannelGasCodes[ch] = ChannelDescriptor::Of(toxic.d).code();
            else
                m.ChannelGasCodes[ch] = ChannelTypeUnread[ch] ? ChannelDescriptor::Of(toxic.d).code()
                                                              : ChannelDescriptor{static_cast<uint8_t>(ChannelTypeByte[ch])}.code();
            // The name appears only for a gas read just now. After a failed read the box shows
            // dashes, even when the gas code was kept from the earlier descriptor.
            Text1[ch]->setText(toxic.ok ? ElectrochemicalGasName(m.ChannelGasCodes[ch]) : QStringLiteral("---"));
        }
        // One cell holds the shifts of several channels, packed in the order of the profile's list
        // and not by channel number. With a list starting 2, 3, byte 0 goes to channel 2 and byte
        // 1 to channel 3.
        const CellRead shifts = ReadCell(ctx_, 60);
        for (size_t i = 0; i < profile_.zeroShiftChannels.size(); ++i)
            m.ChannelZeroShiftBytes[profile_.zeroShiftChannels[i]] = shifts.d[i];

        IrModuleState& ir = UnitReads<IrModuleState>(ctx_);
        ModuleDialogState& dialogs = UnitReads<ModuleDialogState>(ctx_);
        // Byte 0 of the cell is the averaging time shown on the button; byte 1 is kept for the
        // dialog state only.
        const auto readAveraging = [&](int ch) {
            const CellRead avr = ReadCell(ctx_, ChannelBlockCell(ch, 12));
            ir.AveragingTimes[ch] = avr.d[0];
            dialogs.AveragingRounders[ch] = avr.d[1];
            btnAVR[ch]->setText(avr.ok ? QString::number(avr.d[0]) : QStringLiteral("---"));
        };
        if (centralUnit) {
            for (int ch = 0; ch < Channels(); ++ch) {
                ShowZeroSignal(ch, ReadCell(ctx_, ChannelBlockCell(ch, 9)));
                readAveraging(ch);
            }
        } else {
            // Sensor units can have fewer zero signals than channels, so the two loops have
            // different limits.
            for (int ch = 0; ch < ZeroChannels(); ++ch)
                ShowZeroSignal(ch, ReadCell(ctx_, ChannelBlockCell(ch, 9)));
            for (int ch = 0; ch < Channels(); ++ch)
                readAveraging(ch);
        }

        // This has to follow the descriptor loop: the references are formatted with ChannelDpCode
        // and left empty where ChannelTypeUnread is set.
        ReadCalibrationRows();
        if (config_ == ChannelUnitConfig::SensorUnit) {
            SetSerialLabelForm(ctx_, this);
            const SensorSerialLabel label = ReadSensorSerialLabel(ctx_);
            lblSerial->setText(label.text);
            ShowSerialLabelBytes(lblAdrCz, label);
        } else {
            lblSerial->setText(ReadSerialNumber(ctx_).text);
        }

        if (centralUnit) {
            // These are the bytes GeneralFlag_Click writes. Any value other than FlagOn shows as
            // off, and GeneralFlagsRead stays false after a failed read, which blocks that
            // handler.
            const CellRead flags = ReadCell(ctx_, 5);
            GeneralFlagsRead = flags.ok;
            Check3->setChecked(flags.d[1] == FlagOn);
            Check2->setChecked(flags.d[2] == FlagOn);
        }

        // A range option that was not read selects no option, and the options stay disabled.
        const CellRead range = ReadCell(ctx_, 70);
        O2RangeUnread = !range.ok;
        O2RangeOption = range.d[0];
        const int options = config_ == ChannelUnitConfig::SensorUnit ? O2RangeOptions : 4;
        // An option past the end falls back to the first button: a value of 4 selects button 4 on
        // a SensorUnit, with five options, but button 0 elsewhere, with four. O2RangeOption itself
        // keeps the value read.
        const int shown = O2RangeUnread ? -1 : (O2RangeOption < options ? O2RangeOption : 0);
        for (int i = 0; i < O2RangeOptions; ++i) {
            if (!Option70[i])
                continue;
            // Qt does not let the checked button of an exclusive group be unchecked directly.
            // Without switching this off, the old choice would stay visible when no option is to
            // be shown.
            Option70[i]->setAutoExclusive(false);
            Option70[i]->setChecked(i == shown);
            Option70[i]->setAutoExclusive(true);
        }

        if (centralUnit) {
            // Tag: "1" on, "0" off, empty while the cell was not read (the box then stays disabled).
            for (const auto& [box, cell] : {std::pair{chbUseVOCSensor, 32}, std::pair{chbUseTCDSensor, 50}}) {
                const CellRead r = ReadCell(ctx_, cell);
                // The cell works the other way round from the tag: 0 means on and gives "1", while
                // 255 means off and gives "0". SubSensor_Click writes the same values and compares
                // the box with this tag to skip a choice the unit already holds.
                box->setProperty("Tag", !r.ok ? QString() : (r.d[0] == 0 ? QStringLiteral("1") : QStringLiteral("0")));
                box->setChecked(box->property("Tag").toString() == QLatin1String("1"));
            }
        }
    }
    // Activity comes last because it needs the channel types read above, and it runs while
    // WindowLoaded is still false.
    const bool activityRead = ReadChannelActivity();
    WindowLoaded = true;
    // A flag box that shows no flag of the unit is not written from, nor an active box whose click
    // works from a descriptor that was not read.
    bool activityKnown = true;
    // All failures are gathered into one warning, shown after the window counts as loaded.
    for (int ch = 0; ch < Channels(); ++ch)
        activityKnown = activityKnown && ActivityKnown(ch);
    if (!GeneralFlagsRead || !activityKnown || !activityRead)
        ctx_.ui().messageKey(ChannelUnitWindowKey("TxtQYR_NotRead"), MsgButtons::Ok, MsgIcon::Warning);
}

void ChannelUnitWindow::ReadCalibrationRows() {
    for (int row : ReferenceRows()) {
        // A row is not always a channel. RowOf gives the channel and the cells to read; for a
        // SensorUnit the row number is the channel number.
        const central::CalibrationRow r = RowOf(row);
        const int dp = ChannelDpCode[r.channel];
        const QString reference = ReadCell(ctx_, ChannelBlockCell(r.channel, r.refCell)).textOr([&](const CellBytes& d) {
            return central::ReferenceText(ctx_, r, d, dp);
        });
        // A reference is shown in its channel's decimals: with the channel's descriptor not read, the box
        // stays empty, as for a reference not read, so that no calibration goes out at another scale.
        RefSig[row]->setText(ChannelTypeUnread[r.channel] ? QString() : reference);
        Text8[row]->setText(ReadCell(ctx_, ChannelBlockCell(r.channel, r.signalCell)).textOr([&](const CellBytes& d) {
            return central::CalibrationSignalText(r, d);
        }));
    }
}

void ChannelUnitWindow::ShowZeroSignal(int ch, const CellRead& zero) {
    // An unread signal is stored as 0, the same as a true zero; only the dashes in the box tell
    // them apart.
    ZeroSignals[ch] = zero.ok ? Signed24Of(zero.d) : 0;
    Text3[ch]->setText(zero.ok ? GroupedText(ZeroSignals[ch]) : QStringLiteral("---"));
}

// Refreshes the zero signals without a full Reload. A failure does not end the loop, so the
// remaining channels are still read; the result is true only if every one answered.
bool ChannelUnitWindow::ReadZeroSignals() {
    bool all = true;
    for (int ch = 0; ch < ZeroChannels(); ++ch) {
        const CellRead zero = ReadCell(ctx_, ChannelBlockCell(ch, 9));
        ShowZeroSignal(ch, zero);
        all = all && zero.ok;
    }
    return all;
}

// Reads the descriptor cells again but takes only the active state from them. The types, units and
// decimal codes from the last descriptor read stay as they were.
bool ChannelUnitWindow::ReadChannelActivity() {
    const OperationScope operation(ctx_, this);
    bool all = true;
    for (int ch = 0; ch < Channels(); ++ch) {
        const CellRead read = ReadCell(ctx_, ChannelBlockCell(ch, 0));
        ActivityUnread[ch] = !read.ok;
        all = all && read.ok;
        // An activity that was not read shows as unknown (and the box stays disabled), never as off.
        Check1[ch]->setTristate(!read.ok);
        // The third state is switched off again after a good read, otherwise the user's clicks
        // would also step through the partly checked state.
        if (read.ok)
            Check1[ch]->setChecked(ChannelDescriptor::Of(read.d).active());
        else
            Check1[ch]->setCheckState(Qt::PartiallyChecked);
    }
    // The central unit's absolute-pressure channel counts as active with its APress sensor only.
    if (config_ == ChannelUnitConfig::Central && ChannelTypeByte[5] != ApressType && !ActivityUnread[5])
        Check1[5]->setChecked(false);
    // The enable rules must follow the ticks, because they look at the O2, thermocouple and gas
    // channel boxes to decide what is enabled.
    UstalAktywnoscWFormie();
    return all;
}

// Takes over one channel's descriptor from a read already made. A failed read changes nothing, so
// an earlier good descriptor stays in use.
void ChannelUnitWindow::TakeDescriptor(int ch, const CellRead& read) {
    if (!read.ok)
        return;
    const ChannelDescriptor d = ChannelDescriptor::Of(read.d);
    // An answered read makes the channel known again, which lets its dialogs open and its
    // references show.
    ChannelTypeUnread[ch] = false;
    KeepDescriptor(d, ch, ChannelTypeByte, ChannelOptionByte, ChannelUnitByte, ChannelDpCode);
    if (std::ranges::find(profile_.toxChannels, ch) != profile_.toxChannels.end())
        UnitReads<ModuleServiceState>(ctx_).ChannelGasCodes[ch] = d.code();
}

void ChannelUnitWindow::MarkUnsetRanges() {
    // All marks are cleared first, so a range that has been set since the last call loses its
    // warning.
    shpError->hide();
    for (int ch : {0, 1}) {
        if (btnChnType[ch]) {
            btnChnType[ch]->setStyleSheet(QString());
            btnChnType[ch]->setToolTip(QString());
        }
    }
    for (int ch : {2, 3, 4})
        Check1[ch]->setToolTip(QString());
    const UnitVariables& v = VariablesOf(ctx_);
    for (int index : v.UnsetRangeVariables) {
        // Variables 6, 27 to 38 and 51 to 62 share the general error mark; 17 and 18 mark a
        // channel button instead. Other numbers leave no mark.
        if (index == 6 || (index >= 27 && index <= 38) || (index >= 51 && index <= 62)) {
            shpError->show();
        } else if (index == 17 || index == 18) {
            // The numbers run against the channels: variable 17 marks the button of channel 1 and
            // 18 that of channel 0. A configuration without the button skips the colour, but
            // channels 2 to 4 still get the note.
            if (QPushButton* button = btnChnType[index == 17 ? 1 : 0]) {
                button->setStyleSheet(QStringLiteral("background-color: rgb(255, 0, 0);"));
                button->setToolTip(v.UnsetRangeNotes);
            }
            for (int ch : {2, 3, 4})
                Check1[ch]->setToolTip(v.UnsetRangeNotes);
        }
    }
}

} // namespace tervo
