/*
 * Builds the calibration window, fills it from the module's settings and polls live signals about
 * once a second. Settings and readings go into the shared IrModuleState, from which the labels,
 * the number formatting and the scaling of the calibration gas are taken, so ReadSettings has to
 * run before the first live reading. Button handlers send their commands inside an OperationScope
 * and report the outcome after that scope has closed. A finished single-point calibration leads
 * straight on to the curve report, which loads the curves when TwoPointCurveLoaded is still false.
 */
#include "ir_module/frm2PointCalibration.h"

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
#include "ir_module/CalibrationTables.h"
#include "ir_module/IrCalibrationRun.h"
#include "ir_module/IrLiveReadout.h"
#include "ir_module/IrModuleState.h"
#include "ir_module/IrReaders.h"
#include "ir_module/WindowReads.h"
#include "ir_module/frmRaport.h"
#include "link/Commands.h"
#include "link/LinkFacts.h"
#include "link/LiveReading.h"
#include "link/UnfinishedWrites.h"
#include "link/UnitRoute.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>
#include <vector>

namespace tervo {

namespace {

constexpr int LiveRowHeight = 330;
constexpr int LiveRowStep = 420;

// Gives the top of a row in Frame2, counted from 0: row 3 lies at 300 + 3 * 420 = 1560. The step
// must stay larger than LiveRowHeight, which now leaves a gap of 90 between boxes. Labels are
// placed 30 lower than their box so that the text lines up.
int LiveRow(int row) {
    return 300 + row * LiveRowStep;
}

// The zero gas as the wizard shows it: modules before firmware 20.1 (major below 20, or minor 0 or
// less) keep it times 10^decimals; newer ones in whole ppm, shown divided by 10000 for %.
QString TwoPointZeroGasText(int zeroGas, int unit, int decimals, int major, int minor) {
    return ZeroGasTextByStorage(zeroGas, unit, decimals, major >= 20 && minor > 0);
}

} // namespace

// The order matters from LocaliseWindow on. It sets the texts that ReadSettings then extends with
// the gas name, unit and decimals, FitToTexts needs those final texts, and the first reading
// formats its concentration with the decimals just read.
frm2PointCalibration::frm2PointCalibration(AppContext& ctx, QWidget* parent)
    : ServiceWindow(ctx, parent, OnClose::EndServiceWindow) {
    // A Qt widget with a parent is otherwise drawn inside that parent; this flag makes it a window
    // of its own.
    setWindowFlag(Qt::Window);
    DesignWindow(this, WindowName::frm2PointCalibration, 7800, 5700, "frm_2pc_001");
    Place(Frame2, this, "Frame2", {120, 120, 7560, 2160}, "frm_2pc_003");
    Place(Label5, Frame2, "Label5", {120, LiveRow(0) + 30, 900, 285}, Caption::Literal("Ch1"));
    Place(Text1, Frame2, "Text1", {1080, LiveRow(0), 1500, LiveRowHeight});
    Place(Label9, Frame2, "Label9", {2640, LiveRow(0) + 30, 600, 285});
    Place(Label7, Frame2, "Label7", {120, LiveRow(1) + 30, 900, 285}, "TxtQYR_042");
    Place(Text18, Frame2, "Text18", {1080, LiveRow(1), 1500, LiveRowHeight});
    Place(Label10, Frame2, "Label10", {2640, LiveRow(1) + 30, 600, 285});
    Place(Text10, Frame2, "Text10", {1080, LiveRow(2), 1500, LiveRowHeight});
    Place(Label6, Frame2, "Label6", {2640, LiveRow(2) + 30, 1800, 285});
    Place(Label8, Frame2, "Label8", {120, LiveRow(3) + 30, 900, 285}, Caption::Literal("Ch2"));
    Place(Text19, Frame2, "Text19", {1080, LiveRow(3), 1500, LiveRowHeight});
    Place(Label11, Frame2, "Label11", {2640, LiveRow(3) + 30, 600, 285});
    Place(Command6, Frame2, "Command6", {5640, LiveRow(3) - 45, 1680, 420});

    Place(Frame1, this, "Frame1", {120, 2400, 7560, 2460}, "frm_2pc_002");
    Place(Label1, Frame1, "Label1", {120, 330, 2400, 285}, "frm_2pc_004");
    Place(Text2, Frame1, "Text2", {2640, 300, 1200, LiveRowHeight});
    Place(Label3, Frame1, "Label3", {3900, 330, 600, 285});
    Place(Command2, Frame1, "Command2", {4680, 270, 1260, 420}, "Txt_Zero");
    Place(Command3, Frame1, "Command3", {6060, 270, 1260, 420}, "Txt_Del");
    Place(Label2, Frame1, "Label2", {120, 930, 2400, 285}, "frm_2pc_005");
    Place(Text3, Frame1, "Text3", {2640, 900, 1200, LiveRowHeight});
    Place(Label4, Frame1, "Label4", {3900, 930, 600, 285});
    Place(Command4, Frame1, "Command4", {4680, 870, 2640, 420}, "TxtMult_005");
    Place(Command5, Frame1, "Command5", {120, 1800, 3360, 420}, "frm_2pc_006");
    Place(Command1, Frame1, "Command1", {4680, 1800, 2640, 420}, "TxtQYR_007");
    Place(CancelButton, this, "CancelButton", {6240, 5040, 1440, 420}, "Txt_Close");

    const QString microvolts = ctx_.text(QStringLiteral("TxtCpu_022")) + ctx_.text(QStringLiteral("frmRel_019"));
    for (QLabel* l : {Label9, Label10, Label11})
        l->setText(microvolts);
    // These four boxes show what Timer1_Timer last read, and the next reading overwrites them.
    for (QLineEdit* box : {Text1, Text18, Text10, Text19})
        box->setReadOnly(true);

    timer1_ = std::make_unique<LiveReading>(ctx_, this, ReadingIntervalMs, [this] { Timer1_Timer(); });
    connect(Command6, &QPushButton::clicked, this, &frm2PointCalibration::Command6_Click);
    connect(Command2, &QPushButton::clicked, this, &frm2PointCalibration::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &frm2PointCalibration::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &frm2PointCalibration::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &frm2PointCalibration::Command5_Click);
    connect(Command1, &QPushButton::clicked, this, &frm2PointCalibration::Command1_Click);
    connect(CancelButton, &QPushButton::clicked, this, &QWidget::close);
    // Esc is the window's own: the buttons do not take it.
    CancelButton->setAutoDefault(false);
    LocaliseWindow(ctx_, this);
    // Kept without the gas name, so that ReadSettings builds the title from the plain caption.
    caption_ = windowTitle();

    {
        const OperationScope operation(ctx_, this);
        ReadSettings();
    }
    FitToTexts(this);
    timer1_->readNow();
    timer1_->start();
    TwoPointCurveLoaded = false;
    UstalAktywnosc();
}

// Defined here because the header only forward-declares LiveReading, and unique_ptr needs the
// complete type to delete it.
frm2PointCalibration::~frm2PointCalibration() = default;

QString frm2PointCalibration::DecimalsSuffix(int decimals) {
    switch (decimals) {
    case 0:
    case 255:
        return QStringLiteral(" [##0]");
    case 1:
        return QStringLiteral(" [##0.0]");
    case 2:
        return QStringLiteral(" [##0.00]");
    case 3:
        return QStringLiteral(" [##0.000]");
    case 4:
        return QStringLiteral(" [##0.0000]");
    case 5:
        return QStringLiteral(" [##0.00000]");
    default:
        return QStringLiteral("???");
    }
}

// Scales the typed gas to the whole number sent to the module: 12.5 with one decimal becomes 125.
// The limit applies after scaling, so with two decimals 300 is the highest gas accepted (30000),
// and 400 gives 40000 and is refused.
std::optional<int> frm2PointCalibration::CalibrationGasValue(const QString& text, int decimals) {
    bool ok = false;
    const double gas = LocaleNumber(text, &ok);
    if (!ok)
        return std::nullopt;
    // Compared before it is made an integer: with the code 255 the scaled value is far beyond int.
    const double v = RoundHalfEven(gas * std::pow(10.0, decimals));
    // Written as a negated range test so that a NaN, which fails both comparisons, is refused as
    // well.
    if (!(v >= 0 && v <= HighestCalibrationGas))
        return std::nullopt;
    return static_cast<int>(v);
}

// Must run once per window, since it appends the decimals suffix to whatever Label2 already says;
// a second call would add a second suffix. Each cell is read on its own: where one goes
// unanswered, the state keeps its earlier value and the remaining cells are still read.
void frm2PointCalibration::ReadSettings() {
    const OperationScope busy(ctx_, this, OperationScope::Busy, [this] { UstalAktywnosc(); });
    IrModuleState& s = UnitReads<IrModuleState>(ctx_);
    const LinkFacts& ls = LinkFactsOf(ctx_);
    // Read first, because the title, the unit labels, the suffix and the zero gas text below all
    // depend on these three bytes.
    if (const auto c = ReadModuleCell(ctx_, IrGeneration::Classic, IrCell::Descriptor)) {
        s.ChannelGasType = (*c)[0];
        s.ChannelUnit = (*c)[2];
        s.ChannelDecimals = (*c)[3];
    }
    setWindowTitle(caption_ + QStringLiteral(" - ") + IrGasName(s.ChannelGasType) + QStringLiteral(" IR"));
    const QString unit = s.ChannelUnit != 0 ? QStringLiteral("%") : QStringLiteral("ppm");
    for (QLabel* l : {Label6, Label3, Label4})
        l->setText(unit);
    // The suffix goes on after the unit has been set, so Label6 reads for example "ppm [##0.0]"
    // for one decimal.
    const QString suffix = DecimalsSuffix(s.ChannelDecimals);
    Label2->setText(Label2->text() + suffix);
    Label6->setText(Label6->text() + suffix);
    if (const auto c = ReadModuleCell(ctx_, IrGeneration::Classic, IrCell::Divider))
        s.Divider = DecodeDivider(*c);
    if (const auto c = ReadModuleCell(ctx_, IrGeneration::Classic, IrCell::ZeroGas)) {
        s.ZeroGas = DecodeU16(*c);
        // The qualified call is needed because the local string named unit hides the method of
        // that name.
        const Unit own = this->unit();
        const auto& version = ls.UnitVersionNumbers.at(own.device).at(own.slot);
        Text2->setText(
            TwoPointZeroGasText(s.ZeroGas, s.ChannelUnit, s.ChannelDecimals, version[0], version[1]));
    }
}

// Follows the shared OperationBusy flag, not a state of its own, so it has to be called again
// whenever that flag may have changed. Command6 and CancelButton are left out of the list: they
// stay usable while busy, since Command6 is then the way to halt.
void frm2PointCalibration::UstalAktywnosc() {
    const bool busy = ctx_.get<CoreState>().OperationBusy;
    for (QWidget* w : {static_cast<QWidget*>(Frame1), static_cast<QWidget*>(Label1), static_cast<QWidget*>(Label2),
                       static_cast<QWidget*>(Command1), static_cast<QWidget*>(Command2),
                       static_cast<QWidget*>(Command3), static_cast<QWidget*>(Command4),
                       static_cast<QWidget*>(Command5), static_cast<QWidget*>(Text2), static_cast<QWidget*>(Text3)}) {
        w->setEnabled(!busy);
    }
    Command6->setText(ctx_.text(busy ? QStringLiteral("Txt_Halt") : QStringLiteral("Txt_Read")));
}

// One polling round: signal of channel 0, then its normalised value and concentration from a
// single answer, then signal of channel 1. The first missing answer ends the round, and boxes not
// reached keep their previous text.
void frm2PointCalibration::Timer1_Timer() {
    IrModuleState& s = UnitReads<IrModuleState>(ctx_);
    ctx_.mainWindow().SetStatusText(ctx_.text(QStringLiteral("TxtQYR_038")));
    // Cleared before the first exchange and set only after the last, so a true flag means
    // LiveSignal1 and LiveSignal2 come from the same round. After an aborted round LiveSignal1 may
    // be newer than LiveSignal2.
    s.LiveSignalsAnswered = false;
    const Answer signal1 = ReadChannelSignal(ctx_, 0);
    if (!signal1.ok)
        return;
    s.LiveSignal1 = SignalOfAnswer(signal1);
    Text1->setText(SignalText(s.LiveSignal1));
    const Answer value = ReadChannelValue(ctx_, 0);
    if (!value.ok)
        return;
    Text18->setText(SignalText(NormalisedSignalOfAnswer(value)));
    Text10->setText(ClassicConcentrationText(ValueOfAnswer(value), s.ChannelDecimals));
    const Answer signal2 = ReadChannelSignal(ctx_, 1);
    if (!signal2.ok)
        return;
    s.LiveSignal2 = SignalOfAnswer(signal2);
    s.LiveSignalsAnswered = true;
    Text19->setText(SignalText(s.LiveSignal2));
}

// Toggles the polling, then refreshes the controls, because their state and the caption of this
// button depend on whether the window is busy.
void frm2PointCalibration::Command6_Click() {
    if (timer1_->running())
        timer1_->stop();
    else
        timer1_->start();
    UstalAktywnosc();
    emit ctx_.notifier().UpdateStatusBar(false);
}

// Escape works in two steps: while polling runs it only halts it, exactly as Command6 would, and
// the next press closes the window. Other keys go to the base class.
void frm2PointCalibration::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape) {
        ServiceWindow::keyPressEvent(event);
        return;
    }
    if (timer1_->running())
        Command6_Click();
    else
        close();
}

// The answer is kept in a variable outside the inner block so that the operation has ended before
// the message box waits for the user.
void frm2PointCalibration::Command2_Click() {
    bool answered = false;
    {
        const OperationScope operation(ctx_, this, OperationScope::Busy, [this] { UstalAktywnosc(); });
        // The store once the module took the zero.
        answered = SendZero(ctx_, 0, 32768, 0) && SendStoreSettings(ctx_);
    }
    if (answered)
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_026"), MsgButtons::Ok, MsgIcon::Information);
    else
        ctx_.ui().messageKey(QStringLiteral("TxtIR_NoAnswer"), MsgButtons::Ok, MsgIcon::Critical);
}

// Hands the shared removal routine this window's own refresh callback. EnableCommand7 stays empty
// because this window has no such button.
bool frm2PointCalibration::UsuwajZerowanie() {
    return classic::UsuwajZerowanie(ctx_, 0, IrReaderWindow{.UstalAktywnoscWFormie = [this] { UstalAktywnosc(); },
                                                            .EnableCommand7 = {}});
}

void frm2PointCalibration::Command3_Click() {
    bool answered = false;
    {
        const OperationScope operation(ctx_, this);
        answered = UsuwajZerowanie();
    }
    if (answered)
        ctx_.ui().messageWithKeys(QStringLiteral("TxtMsg_046"), ctx_.text(QStringLiteral("TxtMsg_046")), {},
                                  QStringLiteral("Zeroing Removal"), MsgButtons::Ok, MsgIcon::Information);
    else
        ctx_.ui().messageKey(QStringLiteral("TxtIR_NoAnswer"), MsgButtons::Ok, MsgIcon::Critical);
}

// The value is checked before the user is asked to confirm, and the checked number itself is sent,
// not the text read anew. No and Cancel both leave the module untouched.
void frm2PointCalibration::Command4_Click() {
    const std::optional<int> v = CalibrationGasValue(Text3->text(), UnitReads<IrModuleState>(ctx_).ChannelDecimals);
    if (!v) {
        ctx_.ui().message("Incorrect value of calibration gas!", MsgButtons::Ok, MsgIcon::Critical,
                          QStringLiteral("Single Point Calibration"));
        return;
    }
    if (ctx_.ui().message("Are you sure?", MsgButtons::YesNoCancel, MsgIcon::Warning,
                          QStringLiteral("Ready for Single Point Calibration...")) != MsgResult::Yes)
        return;
    bool answered = false;
    {
        const OperationScope operation(ctx_, this);
        answered = SendCalibrate(ctx_, 0, *v);
    }
    if (!answered) {
        ctx_.ui().messageKey(QStringLiteral("TxtIR_NoAnswer"), MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    ctx_.ui().message("Done!", MsgButtons::Ok, MsgIcon::Information, QStringLiteral("Single Point Calibration..."));
    // Shows the curve report directly after a successful calibration, by the same path as the
    // chart button.
    Command1_Click();
}

// Copies the factory curve point by point onto the active one, then removes the zero correction.
// All cells are checked for permission and read beforehand, so that no write starts unless the old
// curve is known.
void frm2PointCalibration::Command5_Click() {
    const QString title = QStringLiteral("Factory Calibration Restoring...");
    if (ctx_.ui().message("Are you sure?", MsgButtons::YesNoCancel, MsgIcon::Warning,
                          QStringLiteral("Ready for Factory Calibration Restoring...")) != MsgResult::Yes)
        return;
    // Empty means success. A value below CurveLength is the index of the failed point, and
    // CurveLength itself stands for a failed removal of the zero correction, which has no point to
    // name.
    std::optional<int> failedPoint;
    {
        const OperationScope operation(ctx_, this);
        // The active curve is written whole or not at all: not over a point the window could not read.
        std::vector<int> activeCurve;
        for (int i = 0; i < IrCell::CurveLength; ++i)
            activeCurve.push_back(IrCell::ActiveCurve(i));
        // Leaving here is harmless to the window's state, because it is disabled only further
        // down.
        if (!MayWriteCells(ctx_, activeCurve))
            return;
        // With the whole window disabled, neither the halt button nor a second command can cut
        // into the sequence of writes.
        setEnabled(false);
        UstalAktywnosc();
        // The curve it overwrites is read first, where the window has not read it: a restore that
        // stops half-way puts the curve back as it was (link/UnfinishedWrites.h).
        WriteAction restore(ctx_);
        if (!restore.readBefore(activeCurve))
            failedPoint = 0;
        // The test of failedPoint also skips the loop entirely when reading the old curve has
        // already failed.
        for (int i = 0; i < IrCell::CurveLength && !failedPoint; ++i) {
            const CellRead factory = ReadCell(ctx_, IrCell::FactoryCurve(i));
            const auto& d = factory.d;
            // The test of factory.ok comes first, so bytes from an unanswered read are not written
            // to the active curve.
            if (!factory.ok || !WriteCellData(ctx_, IrCell::ActiveCurve(i), d[0], d[1], d[2], d[3]).ok) {
                failedPoint = i;
                break;
            }
            ctx_.mainWindow().SetStatusText(QStringLiteral("Restoring Factory Calibration, point #") +
                                            QString::number(i + 1) + QStringLiteral("/256)"));
        }
        // The zero correction is removed, and the settings stored, only over a whole factory curve.
        if (!failedPoint && !UsuwajZerowanie())
            failedPoint = IrCell::CurveLength;
        // Reached on success and failure alike, since failures inside the loop leave it with
        // break; a return there would keep the window disabled.
        setEnabled(true);
    }
    if (!failedPoint) {
        ctx_.ui().message("Done!", MsgButtons::Ok, MsgIcon::Information, title);
    } else {
        ctx_.mainWindow().SetStatusText(QStringLiteral("ERROR!"));
        // Indexes count from 0 but are told from 1: failedPoint 9 is reported as point #10. The
        // text stays empty when removing the zero correction failed.
        QString point;
        if (*failedPoint < IrCell::CurveLength)
            point = QStringLiteral("\nPoint #%1/256 failed; the curve was put back as it was, nothing was stored.")
                        .arg(*failedPoint + 1);
        ctx_.ui().message("Errors - Factory Calibration cannot be restored", point, MsgButtons::Ok, MsgIcon::Critical,
                          title);
    }
    ctx_.mainWindow().SetStatusText(ctx_.text(QStringLiteral("TxtMDIG_043")));
}

// Command6 is disabled for the duration, so polling cannot be switched on or off between the cell
// reads. The range is read before the curves; if it goes unanswered, the earlier ChannelRange
// remains.
void frm2PointCalibration::CzytajCharakterystykeIR() {
    Command6->setEnabled(false);
    if (const auto c = ReadModuleCell(ctx_, IrGeneration::Classic, IrCell::Range))
        UnitReads<IrModuleState>(ctx_).ChannelRange = DecodeRange(*c).ChannelRange;
    // A failed read leaves the tables incomplete: the next chart reads them again.
    TwoPointCurveLoaded = classic::CzytajCharakterystykeIR(
        ctx_, IrReaderWindow{.UstalAktywnoscWFormie = [this] { UstalAktywnosc(); }, .EnableCommand7 = {}});
    Command6->setEnabled(true);
}

// Reads the curves only while TwoPointCurveLoaded is false, so after one complete read later
// charts open from the stored tables.
void frm2PointCalibration::Command1_Click() {
    if (!TwoPointCurveLoaded) {
        const OperationScope operation(ctx_, this);
        CzytajCharakterystykeIR();
    }
    ShowCurveReportWithoutCalculation(ctx_, this);
    UstalAktywnosc();
}

} // namespace tervo
