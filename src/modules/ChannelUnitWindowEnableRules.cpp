// Which controls of the channel-unit window show and are enabled, by unit, access level and reading.

#include "modules/ChannelUnitWindow.h"
#include "modules/ChannelUnitWindowInternal.h"

#include "core/AppContext.h"
#include "core/CoreState.h"
#include "core/GasTables.h"
#include "ir_module/WindowReads.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace tervo {

// ---- Enable rules ----

void ChannelUnitWindow::UstalAktywnoscWFormie() {
    const CoreState& core = ctx_.get<CoreState>();
    const ModuleServiceState& m = UnitReads<ModuleServiceState>(ctx_);
    const bool continuous = ReadingRuns;
    const bool busy = core.OperationBusy;
    const bool editable = Editable();
    const bool centralUnit = config_ == ChannelUnitConfig::Central;

    // The central unit hides the Tgas row for an APress sensor on channel 0.
    const bool tgasRow = !centralUnit || m.ChannelGasCodes[0] != 19;
    RefSig[0]->setVisible(tgasRow);
    lblJednostka[0]->setVisible(tgasRow);
    Text8[0]->setVisible(tgasRow);
    if (centralUnit) {
        txtWynikAux[6]->hide();
        Label5[6]->hide();
        lblTypKanalu[6]->setText(QStringLiteral("l/h"));
        lblJednostka[6]->setText(QStringLiteral("l/h"));

        TypCzujnikaPress = ChannelTypeByte[8];
        TypCzujnikaPressAbs = ChannelTypeByte[5];
        const QString pdifUnit = PhysicalUnitName(ChannelUnitByte[8], DeviceType());
        // The unit of the PdifX row (10).
        lblJednostka[9]->setText(TypCzujnikaPress == 18 ? pdifUnit
                                                        : (TypCzujnikaPress == 133 ? QStringLiteral("l/h") : QStringLiteral("---")));
        lblTypKanalu[8]->setText(pdifUnit);

        // A digital absolute-pressure sensor hides the Pabs rows 5 and 8 with their units.
        const bool analogPabs = TypCzujnikaPressAbsBis == 0;
        for (QWidget* w : std::initializer_list<QWidget*>{RefSig[5], RefSig[8], Text8[5], Text8[8], cmdKal[5], cmdKal[8],
                                                          cmdZeruj[5], Text3[5], cmdUsun[5], lblJednostka[5],
                                                          lblJednostka[8], Command8})
            w->setVisible(analogPabs);
        chbUseVOCSensor->setVisible(true);
        chbUseTCDSensor->setVisible(true);
    } else {
        for (int ch = 0; ch < Channels(); ++ch)
            lblTypKanalu[ch]->setText(PhysicalUnitName(ChannelUnitByte[ch], DeviceType()));
    }

    const bool o2Ticked = Check1[profile_.o2EnableChannel]->isChecked();
    Frame2->setEnabled(o2Ticked);
    Frame6->setEnabled(o2Ticked);
    for (int ch = 0; ch < Channels(); ++ch) {
        txtSygnalWuV[ch]->setEnabled(continuous);
        if (Text2[ch])
            Text2[ch]->setEnabled(continuous);
        txtWynik[ch]->setEnabled(continuous);
        Check1[ch]->setEnabled(editable && ActivityKnown(ch));
        btnAVR[ch]->setEnabled(editable);
        if (btnChnType[ch])
            btnChnType[ch]->setEnabled(editable && ActivityKnown(ch));
    }
    for (int row : ReferenceRows())
        cmdKal[row]->setEnabled(editable);
    for (int ch = 0; ch < ZeroChannels(); ++ch) {
        cmdZeruj[ch]->setEnabled(editable);
        cmdUsun[ch]->setEnabled(editable);
    }
    cmdZeruj[0]->setEnabled(editable && tgasRow);
    Text3[0]->setEnabled(tgasRow);
    const bool wide = O2WideRanges(cmbSensorO2->currentIndex());
    for (int i = 0; i < O2RangeOptions; ++i) {
        if (Option70[i])
            Option70[i]->setEnabled(editable && !O2RangeUnread && Frame2->isEnabled() && (i == 2 || i == 3 ? wide : true));
    }
    // The central unit's gas settings need the channel switched on.
    for (int ch : profile_.toxChannels)
        CmdTypGazu[ch]->setEnabled(editable && (!centralUnit || Check1[ch]->isChecked()));
    for (QWidget* w : {static_cast<QWidget*>(Command1), static_cast<QWidget*>(Command7),
                       static_cast<QWidget*>(btnToxCross), static_cast<QWidget*>(cmdOdczyt)}) {
        if (w)
            w->setEnabled(!busy);
    }
    // The sensor units' factory defaults rewrite the unit's O2 settings and calibration: the service
    // level only.
    for (QWidget* w : {static_cast<QWidget*>(Command16), static_cast<QWidget*>(btnSetXYZBlocks),
                       static_cast<QWidget*>(chbUseVOCSensor), static_cast<QWidget*>(chbUseTCDSensor),
                       static_cast<QWidget*>(Command3), static_cast<QWidget*>(Command2),
                       static_cast<QWidget*>(Command10)}) {
        if (w)
            w->setEnabled(editable);
    }
    // The sub-bus sensor boxes write over what the unit showed: only once read.
    for (QCheckBox* box : {chbUseVOCSensor, chbUseTCDSensor}) {
        if (box && box->property("Tag").toString().isEmpty())
            box->setEnabled(false);
    }
    // The general flags are written one byte at a time over what the unit showed: only once read.
    for (QWidget* w : {static_cast<QWidget*>(Check3), static_cast<QWidget*>(Check2)}) {
        if (w)
            w->setEnabled(editable && GeneralFlagsRead);
    }
    // The O2 sensor is saved at the service level, like the O2 range.
    Command4->setEnabled(editable && Frame6->isEnabled());
    cmbSensorO2->setEnabled(editable && Frame6->isEnabled());
    cmdOdczyt->setText(ctx_.text(ChannelUnitWindowKey(continuous ? "Txt_Halt" : "Txt_Readouts")));
    if (continuous)
        cmdOdczyt->setEnabled(true);

    if (centralUnit) {
        const bool thermocouple = Check1[0]->isChecked();
        Frame8->setEnabled(thermocouple);
        btnThermoCouple->setEnabled(thermocouple && editable);
        txtThermoCouple->setEnabled(thermocouple && editable);
        const std::pair<int, int> toxUnits[] = {{2, 2}, {3, 3}, {10, 9}};
        for (const auto& [label, ch] : toxUnits) {
            lblJednostka[label]->setText(PhysicalUnitName(ChannelUnitByte[ch], DeviceType()));
            lblTypKanalu[ch]->setText(lblJednostka[label]->text());
        }
    } else {
        for (int row : ReferenceRows())
            lblJednostka[row]->setText(PhysicalUnitName(ChannelUnitByte[RowOf(row).channel], DeviceType()));
    }
}

} // namespace tervo
