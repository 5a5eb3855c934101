/*
 * Reads, zeroes and calibrates up to three gas channels of a unit, one channel to a row. The
 * constructor fixes the layout from the unit's type and firmware, and reading, zeroing and
 * calibration skip rows without a channel. Reload must run before the live timer starts, because
 * it fetches the decimals that both the live display and the calibration use. The shared
 * OperationBusy flag links the parts: when clear it ends a live pass, when set it disables the
 * calibrate and zero buttons, and it chooses the caption of the stop button.
 */
#include "ir_module/frm1PointCalibration_CPU.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/Conversions.h"
#include "core/CoreState.h"
#include "core/GasTables.h"
#include "core/MainWindowSeams.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/UnitKinds.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "ir_module/IrModuleMap.h"
#include "ir_module/WindowReads.h"
#include "link/Commands.h"
#include "link/LinkFacts.h"
#include "link/LiveReading.h"
#include "link/UnitRoute.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace tervo {

namespace {

// Three rows and one closing step, so a complete live pass fills the bar.
constexpr int ProgressSteps = 4;
constexpr int RowHeight = 330;

// Gives tops of 660, 1080 and 1500; with a RowHeight of 330 there is a gap of 90 between rows, and
// the last one ends at 1830, well above the buttons at 2700.
int RowTop(int row) {
    return 660 + row * 420;
}

} // namespace

// The digital layout adds the row, not the channel, to the cell: row 1 with channel 3 gives 256 +
// 48 + 5 = 309 in the analogue layout and 310 in the digital one. The row must have a channel,
// since NoChannel would go into the sum as -1 and give an unrelated cell.
int CpuWizardLayout::CalibrationSignalCell(int row) const {
    const int c = channels.at(row);
    return ChannelBlockCell(c, ChannelCell::CalibrationSignal) + (digital ? row : 0);
}

// The tests run in order, so the firmware affects the choice of channels only for types that are
// neither a multi-channel module nor Drupa. For such a type, major version 14 gives channels 2 and
// 3 in uV, while 15 gives 2, 3 and 9 in Dig.
CpuWizardLayout CpuWizardLayoutOf(int typeCode, int firmwareMajor) {
    CpuWizardLayout l;
    l.signalUnit = QStringLiteral("uV");
    if (IsMultiChannelModule(typeCode)) {
        l.channels = {6, 7, CpuWizardLayout::NoChannel};
    } else if (typeCode == UnitTypes::Drupa) {
        l.channels = {0, 1, CpuWizardLayout::NoChannel};
    } else if (firmwareMajor > 14) {
        l.channels = {2, 3, 9};
        l.signalUnit = QStringLiteral("Dig");
    } else {
        l.channels = {2, 3, CpuWizardLayout::NoChannel};
    }
    l.digital = IsServicedCentralUnit(typeCode) && firmwareMajor >= 15;
    return l;
}

frm1PointCalibration_CPU::frm1PointCalibration_CPU(AppContext& ctx, QWidget* parent) : ServiceWindow(ctx, parent, OnClose::EndServiceWindow) {
    setWindowFlag(Qt::Window);
    DesignWindow(this, WindowName::frm1PointCalibration_CPU, 12240, 4560, "frm_2pc_001");
    Place(Frame1, this, "Frame1", {120, 120, 6360, 3660}, "frm_2pc_003");
    Place(Frame2, this, "Frame2", {6600, 120, 5520, 3660}, "frm_2pc_002");
    Place(lblChannel, Frame1, "lblChannel", {120, 300, 1500, 285}, "TxtMult_008");
    Place(lblConcentration, Frame1, "lblConcentration", {1740, 300, 2100, 285}, "frm_2pc_015");
    Place(lblSignal, Frame1, "lblSignal", {3960, 300, 2100, 285}, "frm_2pc_016");
    Place(lblReference, Frame2, "lblReference", {120, 300, 2000, 285}, "frm_2pc_005");
    Place(lblCalibSignal, Frame2, "lblCalibSignal", {2220, 300, 2000, 285}, "frm_2pc_016");
    for (int i = 0; i < Rows; ++i) {
        const int y = RowTop(i);
        Place(lblChnName, i, Frame1, "lblChnName", {120, y + 30, 1500, 285});
        Place(txtWynik, i, Frame1, "txtWynik", {1740, y, 1300, RowHeight});
        Place(lblUnit1, i, Frame1, "lblUnit1", {3100, y + 30, 700, 285});
        Place(txtSignal, i, Frame1, "txtSignal", {3960, y, 1500, RowHeight});
        Place(lblSignalUnit, i, Frame1, "lblSignalUnit", {5520, y + 30, 600, 285});
        Place(RefSig, i, Frame2, "RefSig", {120, y, 1300, RowHeight});
        Place(lblJednostka, i, Frame2, "lblJednostka", {1480, y + 30, 640, 285});
        Place(txtCalibSignal, i, Frame2, "txtCalibSignal", {2220, y, 1500, RowHeight});
        Place(lblRefSngUnit, i, Frame2, "lblRefSngUnit", {3780, y + 30, 500, 285});
        Place(cmdKal, i, Frame2, "cmdKal", {4380, y - 30, 1020, 390}, "Txt_Calibrate");
        // Only RefSig takes typing; the other boxes of a row show what the unit answered.
        txtWynik.at(i)->setReadOnly(true);
        txtSignal.at(i)->setReadOnly(true);
        txtCalibSignal.at(i)->setReadOnly(true);
        connect(cmdKal.at(i), &QPushButton::clicked, this, [this, i] { cmdKal_Click(i); });
    }
    Place(Command4, Frame1, "Command4", {120, 2700, 1500, 420}, "Txt_Stop");
    Place(ProgressBar1, Frame1, "ProgressBar1", {1740, 2760, 4380, 300});
    Place(Command1, Frame2, "Command1", {120, 2700, 2600, 420}, "frm_2pc_007");
    Place(cmdCancel, this, "cmdCancel", {10680, 3960, 1440, 420}, "Txt_Close");
    ProgressBar1->setTextVisible(false);
    connect(Command4, &QPushButton::clicked, this, &frm1PointCalibration_CPU::Command4_Click);
    connect(Command1, &QPushButton::clicked, this, &frm1PointCalibration_CPU::Command1_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frm1PointCalibration_CPU::cmdCancel_Click);
    timer1_ = std::make_unique<LiveReading>(ctx_, this, ReadingIntervalMs, [this] { Timer1_Timer(); });

    const LinkFacts& ls = LinkFactsOf(ctx_);
    const int device = unit().device;
    // The type is that of the current slot, but the firmware number is taken from slot 0 of the
    // same device.
    layout_ = CpuWizardLayoutOf(ls.UnitTable.at(device).at(unit().slot)[0], ls.UnitVersionNumbers.at(device).at(0)[0]);
    for (int i = 0; i < Rows; ++i) {
        lblSignalUnit.at(i)->setText(layout_.signalUnit);
        lblRefSngUnit.at(i)->setText(layout_.signalUnit);
        if (layout_.channels.at(i) == CpuWizardLayout::NoChannel) {
            // The disabled state of RefSig also marks the row as having no channel: UstalAktywnosc
            // reads it before enabling cmdKal, so enabling the box elsewhere would bring the
            // button back too.
            for (QWidget* w : {static_cast<QWidget*>(RefSig.at(i)), static_cast<QWidget*>(cmdKal.at(i)),
                               static_cast<QWidget*>(txtCalibSignal.at(i))}) {
                w->setEnabled(false);
            }
        }
    }
    LocaliseWindow(ctx_, this);
    if (QWidget* main = ctx_.mainWindow().OwnerWidget())
        move(main->geometry().center() - rect().center());

    {
        const OperationScope operation(ctx_, this);
        Reload();
    }
    ProgressBar1->setMaximum(ProgressSteps);
    ProgressBar1->setVisible(true);
    // Started only after Reload, so that the first live values are formatted with the decimals
    // just read and not with the initial 0.
    timer1_->start();
    emit ctx_.notifier().UpdateMainMenus();
    UstalAktywnosc();
}

// Defined here because the header only forward-declares LiveReading, and the unique_ptr needs the
// complete type to delete it.
frm1PointCalibration_CPU::~frm1PointCalibration_CPU() = default;

void frm1PointCalibration_CPU::Advance() {
    ProgressBar1->setValue(std::min(ProgressBar1->value() + 1, ProgressSteps));
}

// Brings the buttons in line with OperationBusy. It has to be called again after whatever may have
// changed the flag, as the buttons do not follow it by themselves.
void frm1PointCalibration_CPU::UstalAktywnosc() {
    const bool busy = ctx_.get<CoreState>().OperationBusy;
    for (int i = 0; i < Rows; ++i) {
        cmdKal.at(i)->setEnabled(!busy && RefSig.at(i)->isEnabled());
    }
    Command1->setEnabled(!busy);
    Command4->setText(ctx_.text(busy ? QStringLiteral("Txt_Stop") : QStringLiteral("frmQYRA_014")));
    // Hides rows 1 and 2 from view only; the reading and zeroing loops go by layout_, not by what
    // is visible.
    if (UnitTypeCode(ctx_) == UnitTypes::Drupa) {
        for (int i = 1; i < Rows; ++i) {
            for (QWidget* w : std::initializer_list<QWidget*>{lblChnName.at(i), txtWynik.at(i), lblUnit1.at(i),
                                                              txtSignal.at(i), lblSignalUnit.at(i), RefSig.at(i),
                                                              lblJednostka.at(i), txtCalibSignal.at(i),
                                                              lblRefSngUnit.at(i), cmdKal.at(i)}) {
                w->hide();
            }
        }
    }
}

// Fills the rows one cell at a time. A cell that does not answer leaves its boxes, and the stored
// decimals, as they were, and the loop goes on with the next cell. A typed reference is
// overwritten by the one the unit holds.
void frm1PointCalibration_CPU::Reload() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ProgressBar1->setMaximum(ProgressSteps);
    ProgressBar1->setValue(0);
    OperationScope busy(ctx_, this, OperationScope::Busy, [this] { UstalAktywnosc(); });
    for (int i = 0; i < Rows; ++i) {
        const int c = layout_.channels.at(i);
        if (c == CpuWizardLayout::NoChannel) {
            // Setting "text" as a property serves line edits and labels alike through a plain
            // QWidget pointer.
            for (QWidget* w : {static_cast<QWidget*>(RefSig.at(i)), static_cast<QWidget*>(txtCalibSignal.at(i)),
                               static_cast<QWidget*>(lblChnName.at(i))}) {
                w->setProperty("text", QStringLiteral("---"));
            }
            continue;
        }
        Advance();
        // Read before the reference, which is formatted with the decimals from byte 3 of this
        // cell.
        if (const CellRead descriptor = ReadCell(ctx_, ChannelBlockCell(c, ChannelCell::Descriptor)); descriptor.ok) {
            const auto& d = descriptor.d;
            decimals_.at(i) = d[3];
            units_.at(i) = d[2];
            const QString unit = PhysicalUnitName(d[2], UnitTypeCode(ctx_));
            lblUnit1.at(i)->setText(unit);
            lblJednostka.at(i)->setText(unit);
            lblChnName.at(i)->setText(ElectrochemicalGasName(d[0]));
        }
        if (const CellRead calibration = ReadCell(ctx_, layout_.CalibrationSignalCell(i)); calibration.ok) {
            const auto& d = calibration.d;
            const int64_t signal = layout_.digital ? DecodeSigned16(d[0], d[1]) : Decode24(d[0], d[1], d[2]);
            txtCalibSignal.at(i)->setText(FormatDigitGroups(signal));
        }
        if (const CellRead reference = ReadCell(ctx_, ChannelBlockCell(c, ChannelCell::Reference)); reference.ok) {
            const auto& d = reference.d;
            RefSig.at(i)->setText(FormatRawValue(ctx_, DecodeSigned16(d[0], d[1]), decimals_.at(i)));
        }
    }
    Advance();
    busy.end();
    ProgressBar1->setValue(0);
    QApplication::restoreOverrideCursor();
}

// One live pass over the rows. An unanswered request ends the pass at once: rows already read keep
// their new values, later ones their old, and the next tick starts again from row 0.
void frm1PointCalibration_CPU::Timer1_Timer() {
    CoreState& core = ctx_.get<CoreState>();
    ProgressBar1->setValue(0);
    for (int i = 0; i < Rows; ++i) {
        // Checked before each row, so a flag cleared during the pass stops it before the next
        // request.
        if (!core.OperationBusy)
            return;
        const int c = layout_.channels.at(i);
        if (c != CpuWizardLayout::NoChannel) {
            const Answer valueAnswer = ReadChannelValue(ctx_, static_cast<uint8_t>(c));
            if (!valueAnswer.ok)
                return;
            const auto value = valueAnswer.cell();
            // Two zero bytes count as no value, so a concentration of exactly 0 also shows as
            // "---".
            txtWynik.at(i)->setText(value[0] == 0 && value[1] == 0
                                        ? QStringLiteral("---")
                                        : FormatRawValue(ctx_, DecodeSigned16(value[0], value[1]), decimals_.at(i)));
            std::array<uint8_t, 4> signal = value;
            int64_t live = 0;
            bool none = false;
            // The digital layout finds its signal in bytes 2 and 3 of the answer already received;
            // the analogue one needs a second request for each channel.
            if (layout_.digital) {
                none = value[2] == 0 && value[3] == 0;
                live = DecodeSigned16(value[2], value[3]);
            } else {
                const Answer signalAnswer = ReadChannelSignal(ctx_, static_cast<uint8_t>(c));
                if (!signalAnswer.ok)
                    return;
                signal = signalAnswer.cell();
                none = signal[0] == 0 && signal[1] == 0 && signal[2] == 0;
                live = Decode24(signal[0], signal[1], signal[2]);
            }
            txtSignal.at(i)->setText(none ? QStringLiteral("---") : FormatDigitGroups(live));
        }
        Advance();
    }
    Advance();
    UstalAktywnosc();
    emit ctx_.notifier().UpdateMainMenus();
    ProgressBar1->setValue(0);
}

// A toggle, not a plain stop: the calibration and close handlers call it too, and its effect
// depends on whether the timer is running at that moment.
void frm1PointCalibration_CPU::Command4_Click() {
    if (timer1_->running())
        timer1_->stop();
    else
        timer1_->start();
    ProgressBar1->setMaximum(ProgressSteps);
    ProgressBar1->setVisible(timer1_->running());
    emit ctx_.notifier().UpdateMainMenus();
    UstalAktywnosc();
}

void frm1PointCalibration_CPU::cmdKal_Click(int row) {
    const int c = layout_.channels.at(row);
    if (c == CpuWizardLayout::NoChannel)
        return;
    bool ok = false;
    const double reference = LocaleNumber(RefSig.at(row)->text(), &ok);
    // Scales the typed reference to the whole number the unit takes, with ties going to the even
    // neighbour. With a factor of 100, 12.34 becomes 1234 and 300 becomes 30000, the highest
    // accepted; with a factor of 10, 0.25 becomes 2. Text that is no number gives -1 and is
    // refused below.
    const double v = ok ? RoundHalfEven(reference * GetDecimalsFactor(ctx_, decimals_.at(row))) : -1;
    // Written as a negated range so that a NaN, for which both comparisons are false, is refused
    // as well.
    if (!ok || !(v >= 0 && v <= HighestReference)) {
        ctx_.ui().message("Incorrect value of calibration gas!", MsgButtons::Ok, MsgIcon::Critical,
                          QStringLiteral("Single Point Calibration"));
        return;
    }
    bool answered = false;
    {
        const OperationScope operation(ctx_, this);
        answered = SendCalibrate(ctx_, static_cast<uint8_t>(c), v);
    }
    if (!answered)
        ctx_.ui().messageKey(QStringLiteral("TxtIR_NoAnswer"), MsgButtons::Ok, MsgIcon::Critical);
    Command4_Click();
}

// Zeroes the channels in row order, then reloads the rows even after a failure, so the boxes show
// what the unit holds. The failure message waits until the operation scope has closed.
void frm1PointCalibration_CPU::Command1_Click() {
    bool answered = true;
    {
        const OperationScope operation(ctx_, this);
        ProgressBar1->setMaximum(ProgressSteps);
        ProgressBar1->setValue(0);
        ProgressBar1->setVisible(true);
        OperationScope busy(ctx_, this, OperationScope::Busy, [this] { UstalAktywnosc(); });
        // Disabled by hand, and enabled again below, because UstalAktywnosc changes only this
        // button's caption; otherwise live reading could be started in the middle of the zeroing.
        Command4->setEnabled(false);
        // Channel after channel, stopping at the first the unit did not zero.
        for (int i = 0; i < Rows && answered; ++i) {
            const int c = layout_.channels.at(i);
            if (c != CpuWizardLayout::NoChannel)
                answered = SendZero(ctx_, static_cast<uint8_t>(c), 32768, 0);
            Advance();
        }
        ProgressBar1->setValue(ProgressSteps);
        // Ended before Reload, which opens a busy scope of its own.
        busy.end();
        Command4->setEnabled(true);
        Reload();
        ProgressBar1->setValue(0);
        ProgressBar1->setVisible(false);
    }
    if (!answered)
        ctx_.ui().messageKey(QStringLiteral("TxtIR_NoAnswer"), MsgButtons::Ok, MsgIcon::Critical);
}

// While live reading runs, the first click only stops it; the window closes on a click made with
// the timer stopped.
void frm1PointCalibration_CPU::cmdCancel_Click() {
    if (timer1_->running())
        Command4_Click();
    else
        close();
}

// Stops the timer first, so no further pass starts while the window goes away, and then lets the
// closing proceed in every case.
bool frm1PointCalibration_CPU::Unload(bool) {
    timer1_->stop();
    UstalAktywnosc();
    emit ctx_.notifier().UpdateMainMenus();
    return true;
}

} // namespace tervo
