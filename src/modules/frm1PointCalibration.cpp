/*
 * Builds the one-point calibration window and runs its exchanges with the module. Reload reads the
 * descriptor, zero signal and reference of each channel and keeps the decimal-point codes that
 * ReadLiveCycle needs to format live values, so it runs before the timer starts. Zeroing and
 * calibration refuse to start while the timer runs, and both finish with Reload, so the boxes show
 * what the module answered and not what was typed. The OperationBusy flag of CoreState ties the
 * parts together: it ends a live pass early and decides in SetButtonStates which buttons can be
 * pressed.
 */
#include "modules/frm1PointCalibration.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/Conversions.h"
#include "core/CoreState.h"
#include "core/GasTables.h"
#include "core/MainWindowSeams.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "ir_module/WindowReads.h"
#include "link/Commands.h"
#include "link/LiveReading.h"
#include "link/UnfinishedWrites.h"
#include "modules/ModuleService.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace tervo {

namespace {

// Height of the value boxes, in the same design units as the Place rectangles; it must stay below
// the 400 step of RowTop or the rows would overlap.
constexpr int OnePointRowH = 315;

// Top of a channel's row: channel 0 is at 620 and channel 5 at 2620. RowTop(Channels), 3020, is
// the first position under the last row, and the constructor derives the button row and the frame
// height from it.
int RowTop(int ch) {
    return 620 + 400 * ch;
}

} // namespace

QString OnePointValueText(int dpCode, uint8_t d0, uint8_t d1) {
    // Both bytes zero would decode to the lowest value, -32768, because values travel with 32768
    // added; the pair is taken as "no value" instead.
    if (d0 == 0 && d1 == 0)
        return QStringLiteral("---");
    return FormatScaledValue(dpCode == DecimalCodeUnset ? -1 : dpCode, DecodeSigned16(d0, d1));
}

frm1PointCalibration::frm1PointCalibration(AppContext& ctx, QWidget* parent) : ServiceWindow(ctx, parent, OnClose::EndServiceWindow) {
    setWindowFlag(Qt::Window);
    // With six channels the frames are 3020 + 700 = 3720 high and the window 4520, so a change of
    // Channels moves everything below the rows along with it.
    const int frameH = RowTop(Channels) + 700;
    DesignWindow(this, WindowName::frm1PointCalibration, 11400, frameH + 800, "frm_2pc_001");

    Place(Frame1, this, "Frame1", {120, 120, 5400, frameH}, "frm_2pc_003");
    Place(Label4, Frame1, "Label4", {120, 280, 1900, 285}, "TxtMult_008");
    for (int ch = 0; ch < Channels; ++ch) {
        const int y = RowTop(ch);
        Place(Label3, ch, Frame1, "Label3", {120, y + 30, 300, 285}, Caption::Literal(QString::number(ch) + u'.'));
        Place(Label1, ch, Frame1, "Label1", {450, y + 30, 1600, 285});
        Place(txtWynik, ch, Frame1, "txtWynik", {2150, y, 1300, OnePointRowH});
        Place(lblUnit1, ch, Frame1, "lblUnit1", {3500, y + 30, 700, 285});
        txtWynik[ch]->setReadOnly(true);
    }
    // The buttons under the rows start 100 below the last row, at 3120 for six channels, in both
    // frames.
    const int below = RowTop(Channels) + 100;
    Place(Command4, Frame1, "Command4", {120, below, 1500, 390}, "Txt_Stop");
    Place(ProgressBar1, Frame1, "ProgressBar1", {1750, below + 45, 3500, 300});
    ProgressBar1->setTextVisible(false);

    Place(Frame2, this, "Frame2", {5640, 120, 5640, frameH}, "frm_2pc_002");
    Place(Label6, Frame2, "Label6", {120, 280, 1900, 285}, "frm_2pc_005");
    Place(Label2, Frame2, "Label2", {3300, 280, 1500, 285}, "TxtCpu_021");
    for (int ch = 0; ch < Channels; ++ch) {
        const int y = RowTop(ch);
        Place(RefSig, ch, Frame2, "RefSig", {120, y, 1100, OnePointRowH});
        Place(lblJednostka, ch, Frame2, "lblJednostka", {1270, y + 30, 600, 285});
        Place(cmdKal, ch, Frame2, "cmdKal", {1950, y - 30, 1250, 375}, "Txt_Calibrate");
        Place(Text3, ch, Frame2, "Text3", {3300, y, 1300, OnePointRowH});
        Text3[ch]->setReadOnly(true);
    }
    Place(Label8, Frame2, "Label8", {4650, RowTop(0) + 30, 500, 285});
    Place(Command1, Frame2, "Command1", {3300, below, 2200, 390}, "frm_2pc_007");
    Place(cmdCancel, this, "cmdCancel", {9840, frameH + 240, 1440, 390}, "Txt_Close");
    // Captions made of a dictionary text and something else.
    SetCaption(Label8, Caption::Literal(ctx_.text(QStringLiteral("TxtCpu_022")) + ctx_.text(QStringLiteral("frmRel_019"))));
    for (int ch = 0; ch < Channels; ++ch)
        SetCaption(Label1[ch], Caption::Literal(ctx_.text(QStringLiteral("TxtMult_020")) + QString::number(ch + 1)));
    // Room for the longer caption of the reading button.
    SetCaption(Command4, Caption::Literal(ctx_.text(QStringLiteral("Txt_Stop")).size() >
                                                  ctx_.text(QStringLiteral("frmQYRA_014")).size()
                                              ? ctx_.text(QStringLiteral("Txt_Stop"))
                                              : ctx_.text(QStringLiteral("frmQYRA_014"))));

    connect(Command4, &QPushButton::clicked, this, &frm1PointCalibration::Command4_Click);
    connect(Command1, &QPushButton::clicked, this, &frm1PointCalibration::Command1_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frm1PointCalibration::cmdCancel_Click);
    for (int ch = 0; ch < Channels; ++ch)
        connect(cmdKal[ch], &QPushButton::clicked, this, [this, ch] { cmdKal_Click(ch); });
    // The reading object is only created here. It is started after Reload, since a tick before
    // that would format values with decimal-point codes not yet read.
    timer1_ = std::make_unique<LiveReading>(ctx_, this, IntervalMs, [this] { ReadLiveCycle(); });

    LocaliseWindow(ctx_, this);
    if (QWidget* main = ctx_.mainWindow().OwnerWidget())
        move(main->geometry().center() - rect().center());

    {
        // The braces end this operation before the timer starts, so the first read and the live
        // reading do not overlap as operations.
        const OperationScope operation(ctx_, this);
        Reload();
    }
    ProgressBar1->setMaximum(Channels);
    ProgressBar1->setVisible(true);
    timer1_->start();
    emit ctx_.notifier().UpdateMainMenus();
    SetButtonStates();
}

frm1PointCalibration::~frm1PointCalibration() = default;

// Called at the end of each full live pass and wherever the reading is switched, so the buttons
// follow OperationBusy. It changes the text of Command4 but not its enabled state, which
// Command1_Click handles itself.
void frm1PointCalibration::SetButtonStates() {
    const bool busy = ctx_.get<CoreState>().OperationBusy;
    // The gas label doubles as the flag for a channel that was read: "---" from Reload keeps
    // calibration off even when nothing is busy.
    for (int ch = 0; ch < Channels; ++ch)
        cmdKal[ch]->setEnabled(!busy && Label1[ch]->text() != QLatin1String("---"));
    cmdCancel->setEnabled(!busy);
    Command1->setEnabled(!busy);
    Command4->setText(ctx_.text(QString::fromLatin1(busy ? "Txt_Stop" : "frmQYRA_014")));
}

// A failed read puts 0 in ZeroSignals, which is also a possible signal, so the return value or the
// "---" in the box tells the two apart.
bool frm1PointCalibration::ReadZeroSignal(int ch) {
    const Answer zero = ReadCellArea1(ctx_, ModuleZeroSignalCell(ch));
    ZeroSignals[ch] = zero.ok ? zero.signal() : 0;
    Text3[ch]->setText(zero.ok ? GroupedText(ZeroSignals[ch]) : QStringLiteral("---"));
    return zero.ok;
}

void frm1PointCalibration::Reload() {
    // Qt stacks override cursors, so this call needs its restore at the end; an early return added
    // in between would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ModuleServiceState& m = UnitReads<ModuleServiceState>(ctx_);
    ProgressBar1->setValue(0);
    {
        const OperationScope busy(ctx_, this, OperationScope::Busy, [this] { SetButtonStates(); });
        for (int ch = 0; ch < Channels; ++ch) {
            ProgressBar1->setValue(ch);
            const CellRead descriptor = ReadCell(ctx_, ChannelBlockCell(ch, ChannelCell::Descriptor));
            const ChannelDescriptor d = ChannelDescriptor::Of(descriptor.d);
            ChannelUnitByte[ch] = d.unit;
            ChannelDpCode[ch] = d.dp;
            const QString unit = PhysicalUnitName(d.unit, UnitTypeCode(ctx_));
            lblJednostka[ch]->setText(unit);
            lblUnit1[ch]->setText(unit);
            m.ChannelGasCodes[ch] = d.type;
            // A channel whose gas was not read shows none, which keeps its calibration disabled.
            Label1[ch]->setText(descriptor.ok ? ElectrochemicalGasName(d.type) : QStringLiteral("---"));
            static_cast<void>(ReadZeroSignal(ch)); // shows "---" when not read
            RefSig[ch]->setText(ReadCell(ctx_, ChannelBlockCell(ch, ChannelCell::Reference)).textOr([](const CellBytes& d) {
                return GroupedText(Signed16Of(d));
            }));
        }
        ProgressBar1->setValue(Channels);
    }
    ProgressBar1->setValue(0);
    QApplication::restoreOverrideCursor();
}

// Reads the channels in order, one exchange each. OperationBusy is checked before and after each
// exchange, so a reading stopped in the middle neither asks for the next channel nor shows an
// answer that arrived after the stop.
void frm1PointCalibration::ReadLiveCycle() {
    const OperationScope operation(ctx_, this);
    const CoreState& core = ctx_.get<CoreState>();
    for (int ch = 0; ch < Channels; ++ch) {
        if (!core.OperationBusy)
            return;
        ProgressBar1->setValue(ch);
        const Answer a = ReadChannelValue(ctx_, static_cast<uint8_t>(ch));
        if (!core.OperationBusy)
            return;
        // A value without an answer shows as not read and ends the pass; the next tick tries again.
        if (!a.ok) {
            txtWynik[ch]->setText(QStringLiteral("---"));
            return;
        }
        txtWynik[ch]->setText(OnePointValueText(ChannelDpCode[ch], a.data(0), a.data(1)));
    }
    ProgressBar1->setValue(Channels);
    SetButtonStates();
    emit ctx_.notifier().UpdateMainMenus();
    ProgressBar1->setValue(0);
}

// Switches the reading on or off by its present state. cmdCancel_Click uses it to stop, so it must
// be called there only while the timer runs.
void frm1PointCalibration::Command4_Click() {
    if (timer1_->running())
        timer1_->stop();
    else
        timer1_->start();
    ProgressBar1->setMaximum(Channels);
    ProgressBar1->setVisible(timer1_->running());
    emit ctx_.notifier().UpdateMainMenus();
    SetButtonStates();
}

// Channel 2, for example, is copied to cells 544 to 559. Blocks of 16 cells placed 16 apart do not
// overlap.
bool frm1PointCalibration::BackupChannelBlock(int ch) {
    const OperationScope busy(ctx_, this, OperationScope::Busy);
    return CopyCells(ctx_, ChannelBlockCell(ch, 0), FactoryBackupCell + 16 * ch, 16).ok();
}

// Zeroing needs the line to itself, so the click is ignored while the live reading runs.
void frm1PointCalibration::Command1_Click() {
    if (timer1_->running())
        return;
    const OperationScope operation(ctx_, this);
    ProgressBar1->setValue(0);
    ProgressBar1->setVisible(true);
    // Each channel is zeroed, its zero signal read and its block copied; the zeroing stops at the first
    // step without an answer and says so once the window has read the module again.
    bool zeroed = true;
    {
        const OperationScope busy(ctx_, this, OperationScope::Busy, [this] { SetButtonStates(); });
        // The blocks copied are one action: a zeroing that stops puts back every block it copied.
        const WriteAction zeroing(ctx_);
        // SetButtonStates leaves this button enabled, so it is disabled by hand to keep the
        // reading from being started between two channels; it is enabled again after the block.
        Command4->setEnabled(false);
        for (int ch = 0; zeroed && ch < Channels; ++ch) {
            ProgressBar1->setValue(ch);
            // The steps are joined by && and their order matters: the block is copied only after
            // the zero was answered and the new zero signal read. If channel 3 fails at any step,
            // channels 4 and 5 are not touched.
            zeroed = SendZero(ctx_, static_cast<uint8_t>(ch), 32768, 0) && ReadZeroSignal(ch) &&
                     BackupChannelBlock(ch);
        }
        ProgressBar1->setValue(Channels);
    }
    Command4->setEnabled(true);
    // Runs after success and failure alike, and after the write action has ended, so the boxes
    // show the module's final state before any message appears.
    Reload();
    ProgressBar1->setValue(0);
    ProgressBar1->setVisible(false);
    if (!zeroed)
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_006"), MsgButtons::Ok, MsgIcon::Critical);
}

void frm1PointCalibration::cmdKal_Click(int ch) {
    if (timer1_->running())
        return;
    // A copy of the text is edited, so the box keeps its look. Reload fills it with grouped
    // digits, and "1 250" must become "1250" before it can be read as a number.
    QString text = RefSig[ch]->text();
    const std::optional<double> number = EnteredNumber(text.remove(u' '), NumberReading::Locale);
    // Text that is no number and a number that cannot be scaled to a reference both end as nullopt
    // and get the same warning, before anything is sent.
    const std::optional<int> reference = number ? ScaledReference(*number, 1) : std::nullopt;
    if (!reference) {
        ctx_.ui().messageKey(QStringLiteral("TxtKolva_001"), MsgButtons::Ok, MsgIcon::Warning);
        return;
    }
    const OperationScope operation(ctx_, this);
    // The Reload that follows rewrites the reference boxes of all channels, so references typed in
    // other rows but not yet used are replaced by the module's own.
    const bool sent = SendCalibrate(ctx_, static_cast<uint8_t>(ch), *reference);
    // The reload shows what the module holds; a calibration it did not answer is told as well.
    Reload();
    if (!sent)
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_006"), MsgButtons::Ok, MsgIcon::Critical);
}

void frm1PointCalibration::cmdCancel_Click() {
    // Unload refuses a user's close while the timer runs, so the reading has to be stopped before
    // close().
    if (timer1_->running())
        Command4_Click();
    close();
}

// A close by the program goes through even during a reading, which is then stopped here; a user's
// close is refused until the reading is stopped.
bool frm1PointCalibration::Unload(bool byProgram) {
    if (timer1_->running() && !byProgram)
        return false;
    timer1_->stop();
    SetButtonStates();
    emit ctx_.notifier().UpdateMainMenus();
    return true;
}

} // namespace tervo
