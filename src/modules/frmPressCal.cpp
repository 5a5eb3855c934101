/*
 * Builds the pressure calibration dialog and carries its values between the text boxes and the
 * unit. PressureChannelOf picks the channel from the unit type, and the live reading, the stored
 * points and the point commands all take it from there. The constructor reads the stored points
 * first and then starts the timer, whose ticks fill the two live boxes. CalibratePoint works only
 * with the timer stopped and both points read; it sends the typed reference, has the unit store it
 * and reads the points again. The timer and unreadPoints_ together decide in UpdateReadingState
 * what is enabled.
 */
#include "modules/frmPressCal.h"

#include "core/AppContext.h"
#include "core/Conversions.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/UnitKinds.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "ir_module/WindowReads.h"
#include "link/Commands.h"
#include "link/LiveReading.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tervo {

// In each pair the first number selects the channel for live reads and block cells, the second is
// the byte put into the point commands.
PressureChannel PressureChannelOf(int deviceType) {
    if (IsSmallCentralUnit(deviceType))
        return {6, 6};
    // The stand-alone analysers keep their absolute pressure where their own windows show it: our
    // choice, one channel per type for the live reading, the stored points and the point commands.
    // Type 40 shows it in row 3; the sensor units 41 to 47 on channel 0.
    if (deviceType == UnitTypes::Drupa)
        return {3, 3};
    // Any type not matched above ends here as well, so an unlisted type works on channel 0 and is
    // not refused.
    return {0, 0};
}

std::optional<int> PressureReferenceTenths(const QString& text) {
    const std::optional<double> hPa = EnteredNumber(text, NumberReading::Locale);
    // The limits are those of a signed 16-bit number of tenths: -3276.8 is -32768 and 3276.7 is
    // 32767. A typed 1013.2 becomes 10132.
    if (!hPa || *hPa < -3276.8 || *hPa > 3276.7)
        return std::nullopt;
    return ScaledReference(*hPa, 10);
}

QString PressureReferenceText(const CellBytes& d) {
    // Dividing by 10.0 and not by 10 keeps the tenth: a stored 10132 is shown as 1013.2.
    return FormatFixed(Signed16Of(d) / 10.0, 1);
}

QString PressureSignalText(const CellBytes& d) {
    return QString::number(Signed24Of(d));
}

QString LivePressureText(const Answer& a) {
    // The test looks at the raw bytes before any decoding, so this pattern is never shown as a
    // pressure.
    if (a.data(0) == 0 && a.data(1) == 0)
        return QStringLiteral("---");
    return FormatFixed(a.signedWord(0) / 10.0, 1);
}

QString LivePressureSignalText(const Answer& a) {
    return QString::number(a.signal());
}

frmPressCal::frmPressCal(AppContext& ctx, QWidget* parent) : ServiceDialog(ctx, parent) {
    DesignWindow(this, WindowName::frmPressCal, 6300, 4300, "Txt_PressCal_003");
    Place(Label2, this, "Label2", {120, 180, 2200, 285}, "Txt_PressCal_001");
    Place(txtWynik0, this, "txtWynik", {2400, 150, 1100, 315});
    txtWynik0->setObjectName(ArrayName("txtWynik", 0));
    Place(Label3, 0, this, "Label3", {3550, 180, 500, 285}, "TxtMult_018");
    Place(txtSygnalWuV, this, "txtSygnalWuV", {4100, 150, 1300, 315});
    Place(Label3, 1, this, "Label3", {5450, 180, 600, 285});
    Place(Command3, this, "Command3", {120, 600, 1600, 375});
    Place(Line1, this, "Line1", {120, 1100, 6060, 15});
    Line1->setFrameShape(QFrame::HLine);

    Place(Frame1, this, "Frame1", {120, 1250, 6060, 2300}, "frm_2pc_002");
    // Tops of the two point rows inside Frame1. The button starts 30 higher than the box because
    // it is 60 taller (375 against 315), which puts both on one centre line.
    const int rows[] = {400, 1350};
    Place(Label1, 0, Frame1, "Label1", {120, rows[0] + 30, 1300, 285});
    Place(RefSig1, Frame1, "RefSig1", {1500, rows[0], 1100, 315});
    Place(txtSygnalWuV1, Frame1, "txtSygnalWuV1", {2700, rows[0], 1300, 315});
    Place(Command4, Frame1, "Command4", {4100, rows[0] - 30, 1500, 375}, "TxtMult_005");
    Place(Line2, Frame1, "Line2", {120, 1000, 5820, 15});
    Line2->setFrameShape(QFrame::HLine);
    Place(Label1, 1, Frame1, "Label1", {120, rows[1] + 30, 1300, 285});
    Place(RefSig2, Frame1, "RefSig2", {1500, rows[1], 1100, 315});
    Place(txtSygnalWuV2, Frame1, "txtSygnalWuV2", {2700, rows[1], 1300, 315});
    Place(Command5, Frame1, "Command5", {4100, rows[1] - 30, 1500, 375}, "TxtMult_005");
    Place(Command2, this, "Command2", {4680, 3750, 1500, 375}, "Txt_Close");
    // These boxes are filled by the program only; RefSig1 and RefSig2 stay editable for the typed
    // references.
    for (QLineEdit* box : {txtWynik0, txtSygnalWuV, txtSygnalWuV1, txtSygnalWuV2})
        box->setReadOnly(true);

    // Captions made of two dictionary texts.
    const QString point = ctx_.text(QStringLiteral("Txt_PressCal_002"));
    SetCaption(Label1[0], Caption::Literal(point + QStringLiteral(" 1")));
    SetCaption(Label1[1], Caption::Literal(point + QStringLiteral(" 2")));
    SetCaption(Label3[1], Caption::Literal(ctx_.text(QStringLiteral("TxtCpu_022")) +
                                           ctx_.text(QStringLiteral("frmRel_019"))));

    timer1_ = std::make_unique<LiveReading>(ctx_, this, IntervalMs, [this] { Timer1_Timer(); });
    connect(Command3, &QPushButton::clicked, this, &frmPressCal::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, [this] { CalibratePoint(1); });
    connect(Command5, &QPushButton::clicked, this, [this] { CalibratePoint(2); });
    connect(Command2, &QPushButton::clicked, this, [this] { close(); });
    // Room for the longer of the two captions of the reading button.
    Command3->setText(ctx_.text(QStringLiteral("Txt_Halt")).size() > ctx_.text(QStringLiteral("Txt_Read")).size()
                          ? ctx_.text(QStringLiteral("Txt_Halt"))
                          : ctx_.text(QStringLiteral("Txt_Read")));
    LocaliseWindow(ctx_, this);

    bool read = false;
    {
        // The scope ends before the timer starts and before the message opens, so neither runs
        // inside this operation.
        const OperationScope operation(ctx_, this);
        read = ReadPressurePoints();
    }
    timer1_->start();
    // ReadPressurePoints has already set the state once, but with the timer still stopped. This
    // second call disables the point controls and shows the halt caption.
    UpdateReadingState();
    if (!read)
        TellUnreadPoints();
}

// Defined here because the unique_ptr needs the complete LiveReading type to delete it, and the
// header only declares that class.
frmPressCal::~frmPressCal() = default;

PressureChannel frmPressCal::channel() const {
    return PressureChannelOf(UnitTypeCode(ctx_));
}

// Reads four cells, two for each point. A point counts as read only when both its cells answer: if
// the reference of point 1 answers and its signal does not, the caption of point 1 goes into
// unreadPoints_ and calibration is blocked for both points.
bool frmPressCal::ReadPressurePoints() {
    const PressureChannel c = channel();
    std::array<bool, 2> read{true, true};
    const auto readOf = [&](int point, int cell) {
        const CellRead r = ReadCell(ctx_, cell);
        // The AND keeps an earlier failure, so a good signal read cannot hide a failed reference
        // read of the same point.
        read[static_cast<std::size_t>(point - 1)] = read[static_cast<std::size_t>(point - 1)] && r.ok;
        return r;
    };
    // A point that was not read shows nothing of the unit.
    RefSig1->setText(readOf(1, c.referenceCell(1)).textOr(PressureReferenceText));
    RefSig2->setText(readOf(2, c.referenceCell(2)).textOr(PressureReferenceText));
    txtSygnalWuV1->setText(readOf(1, c.signalCell(1)).textOr(PressureSignalText));
    txtSygnalWuV2->setText(readOf(2, c.signalCell(2)).textOr(PressureSignalText));
    // The list is rebuilt on each read, so a later complete read lifts the block. It must be
    // finished before UpdateReadingState, which asks PointsRead.
    unreadPoints_.clear();
    for (int point = 1; point <= 2; ++point) {
        if (!read[static_cast<std::size_t>(point - 1)])
            unreadPoints_ << Label1[static_cast<std::size_t>(point - 1)]->text();
    }
    UpdateReadingState();
    return PointsRead();
}

void frmPressCal::TellUnreadPoints() {
    ctx_.ui().messageWithKeys(QStringLiteral("TxtPressCal_NotRead"),
                              ctx_.text(QStringLiteral("TxtPressCal_NotRead")) + u'\n' + unreadPoints_.join(u'\n'),
                              QStringLiteral("Txt_PressCal_003"), ctx_.text(QStringLiteral("Txt_PressCal_003")),
                              MsgButtons::Ok, MsgIcon::Warning);
}

// Must be called after each change of the timer or of unreadPoints_, since nothing else updates
// these controls. The button caption names what the next click does, not the present state.
void frmPressCal::UpdateReadingState() {
    const bool reading = timer1_ && timer1_->running();
    // A point is sent only over stored points that were read: the engineer sees what he replaces.
    for (QWidget* w : {static_cast<QWidget*>(RefSig1), static_cast<QWidget*>(RefSig2),
                       static_cast<QWidget*>(Command4), static_cast<QWidget*>(Command5)})
        w->setEnabled(!reading && PointsRead());
    Command3->setText(ctx_.text(QString::fromLatin1(reading ? "Txt_Halt" : "Txt_Read")));
}

void frmPressCal::Command3_Click() {
    if (timer1_->running())
        timer1_->stop();
    else
        timer1_->start();
    UpdateReadingState();
}

// Value and signal are read in one operation. A failed value read leaves both boxes as they were
// and skips the signal; a failed signal read leaves the new value beside the previous signal.
void frmPressCal::Timer1_Timer() {
    const OperationScope operation(ctx_, this);
    const auto ch = static_cast<uint8_t>(channel().channel);
    const Answer value = ReadChannelValue(ctx_, ch);
    if (!value.ok)
        return;
    txtWynik0->setText(LivePressureText(value));
    const Answer signal = ReadChannelSignal(ctx_, ch);
    if (!signal.ok)
        return;
    txtSygnalWuV->setText(LivePressureSignalText(signal));
}

void frmPressCal::CalibratePoint(int point) {
    // Repeats the condition that enables the buttons, so a direct call is held to it too.
    if (timer1_->running() || !PointsRead())
        return;
    const QLineEdit* box = point == 1 ? RefSig1 : RefSig2;
    const std::optional<int> tenths = PressureReferenceTenths(box->text());
    if (!tenths) {
        ctx_.ui().messageKey(QStringLiteral("Txt_PressCal_004"), MsgButtons::Ok, MsgIcon::Warning,
                             QStringLiteral("Txt_PressCal_003"));
        return;
    }
    // Declared outside the scope so that the result can be reported after the operation has ended.
    bool done = false;
    {
        const OperationScope operation(ctx_, this);
        const PressureChannel c = channel();
        const bool sent = point == 1 ? SendCalibratePoint1(ctx_, c.commandChannel, *tenths)
                                     : SendCalibratePoint2(ctx_, c.commandChannel, *tenths);
        // A point the unit did not answer is not stored.
        done = sent && SendStoreSettings(ctx_);
        // The read stands first in the AND so that it runs even after a failed send or store. The
        // boxes then show what the unit holds, and a failed read also disables the point controls.
        done = ReadPressurePoints() && done;
    }
    if (!done)
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_006"), MsgButtons::Ok, MsgIcon::Critical);
}

} // namespace tervo
