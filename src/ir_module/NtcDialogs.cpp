/*
 * Shows, reads live and calibrates the temperature sensor channels of a unit in two dialogs that
 * share one base. Each constructor places its widgets, fills settingsButtons_ and liveBoxes_,
 * reads the stored cells and then calls openingRead before startMeasuring, so the state of the
 * buttons is settled before the timer runs. From then on the timer calls OdczytCykliczny, which
 * turns the answers into texts through NtcLiveTextsOf. An operation writes under an OperationScope
 * and a CallerReadingPause, reads the cells back and reports a failure after both have ended. The
 * running state of Timer1 and settingsRead_ decide together which widgets are enabled.
 */
#include "ir_module/NtcDialogs.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/Conversions.h"
#include "core/OperationScope.h"
#include "core/SaveSequence.h"
#include "core/Ui.h"
#include "core/UnitKinds.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "ir_module/IrModuleMap.h"
#include "ir_module/ModuleDialogs.h"
#include "ir_module/WindowReads.h"
#include "link/Commands.h"
#include "link/Exchange.h"
#include "link/LiveReading.h"
#include "link/ProtocolChoices.h"
#include "link/ServiceWindow.h"
#include "link/UnitRoute.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>
#include <functional>
#include <limits>

namespace tervo {

namespace {

constexpr int ReadingIntervalMs = 2000;
constexpr int NoTemperature = -32768;
constexpr uint8_t TypeByte = 1;

QString DataText(int32_t value) {
    return QString::number(value);
}

// Takes four bytes in a row out of an answer, so that the decoders made for cells also work on the
// live answers.
IrCellBytes DataBytes(const Answer& answer, int dataAt) {
    return {answer[dataAt], answer[dataAt + 1], answer[dataAt + 2], answer[dataAt + 3]};
}

// The cells of the channel block of an NTC channel.
int ReferenceCell(int channel) {
    return ChannelBlockCell(channel, ChannelCell::Reference);
}
int SignalCell(int channel) {
    return ChannelBlockCell(channel, ChannelCell::CalibrationSignal);
}

} // namespace

// Decides both the channel and the layout of the live answer, so a change here affects the cells
// that are calibrated as well as the texts that are shown.
bool IsSmallNtcUnit(int deviceTypeCode) {
    return IsSmallCentralUnit(deviceTypeCode) || IsStandaloneAnalyser(deviceTypeCode);
}

// ntcChannel is passed through unchecked for a small unit and ignored for the others, so the
// caller can hand it over without looking at the type first.
int NtcChannelOf(int deviceTypeCode, int ntcChannel) {
    if (IsSmallNtcUnit(deviceTypeCode))
        return ntcChannel;
    return deviceTypeCode == UnitTypes::MiniKolva ? 2 : 9;
}

// The signal and the temperature are found relative to dataAt, while the resistance of a small
// unit is taken from fixed answer bytes whatever dataAt is. Both answers must have their data at
// the same place.
NtcLiveTexts NtcLiveTextsOf(const Answer& signalAnswer, const Answer& valueAnswer,
                            int dataAt, bool smallUnit) {
    NtcLiveTexts t;
    t.signal = DataText(DecodeS24(DataBytes(signalAnswer, dataAt)));
    const IrCellBytes value = DataBytes(valueAnswer, dataAt);
    const int temperature = DecodeS16(value);
    if (temperature == NoTemperature)
        t.temperature = QStringLiteral("---");
    else
        t.temperature = smallUnit ? FormatFixed(temperature / 10.0, 1) : HundredthsText(temperature);
    if (smallUnit) {
        // The lowest byte comes first. The top byte is widened before the shift, because 128 or
        // more shifted by 24 does not fit a signed int. Bytes 120, 105, 0, 0 give 105 * 256 + 120
        // = 27000 tenths, which is 2700 ohms.
        const uint32_t tenths = valueAnswer[4] | (valueAnswer[5] << 8) | (valueAnswer[6] << 16) |
                                (static_cast<uint32_t>(valueAnswer[7]) << 24);
        t.resistance = FormatDigitGroups(std::llround(tenths / 10.0));
    } else {
        t.resistance = DataText(DecodeU16(value, 2));
    }
    return t;
}

QString NtcTypeText(int type) {
    return type == Pt1000Type ? QStringLiteral("PT1000") : QStringLiteral("NTC640");
}

// ---- NtcDialog ----

NtcDialog::NtcDialog(AppContext& ctx, QWidget* parent, const char* readKey, const char* stopKey)
    : ServiceDialog(ctx, parent), readKey_(readKey), stopKey_(stopKey) {
    Timer1 = new LiveReading(ctx_, this, ReadingIntervalMs, [this] { OdczytCykliczny(); });
}

bool NtcDialog::measuring() const {
    return Timer1->running();
}

// The timer is switched first, because the enabling and the caption below ask measuring() and have
// to see the new state.
void NtcDialog::Command2_Click() {
    if (measuring())
        Timer1->stop();
    else
        Timer1->start();
    UstalAktywnoscWFormie();
    emit ctx_.notifier().UpdateMainMenus();
    const Caption caption(measuring() ? stopKey_ : readKey_);
    SetCaption(Command2, caption);
    Command2->setText(caption.text(ctx_));
}

// Walks the two widget lists and uses CancelButton, so the derived constructor must have set them
// before the first call. The settings buttons need both a stopped measurement and a complete read:
// after a failed read, stopping the measurement enables CancelButton but not them.
void NtcDialog::UstalAktywnoscWFormie() {
    const bool on = measuring();
    for (QWidget* w : settingsButtons_)
        w->setEnabled(!on && settingsRead_);
    CancelButton->setEnabled(!on);
    for (QWidget* w : liveBoxes_)
        w->setEnabled(on);
}

// Goes through Command2_Click so that the caption, the menus and the enabling follow the timer. As
// that is a toggle, a call while measuring would stop the measurement. readNow fills the boxes
// without waiting for the first interval to pass.
void NtcDialog::startMeasuring() {
    Command2_Click();
    Timer1->readNow();
}

void NtcDialog::CancelButton_Click() {
    close();
}

bool NtcDialog::confirm(const QString& textKey, const QString& titleKey) {
    return ctx_.ui().messageKey(textKey, MsgButtons::OkCancel, MsgIcon::Question, titleKey) == MsgResult::Ok;
}

std::optional<int> NtcDialog::referenceOf(const QLineEdit* box) {
    bool ok = false;
    // Rounded before the range check, so 32767.4 is taken as 32767, while 32767.5 becomes 32768
    // and is refused. An empty return means that the user has already seen the message, so the
    // callers just leave.
    const double value = RoundHalfEven(LocaleNumber(box->text(), &ok));
    // The calibration frame carries the reference as a signed 16-bit value.
    if (!ok || value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max()) {
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_065"), MsgButtons::Ok, MsgIcon::Critical);
        return std::nullopt;
    }
    return static_cast<int>(value);
}

void NtcDialog::reportFailure() {
    ctx_.ui().messageKey(QStringLiteral("TxtMsg_006"), MsgButtons::Ok, MsgIcon::Critical);
}

// Called after each read-back as well as after the opening read. A failed read-back therefore
// locks the settings buttons again, and the dialogs themselves read the settings again only from
// operations behind those buttons.
void NtcDialog::settingsRead(bool complete) {
    settingsRead_ = complete;
    UstalAktywnoscWFormie();
}

void NtcDialog::openingRead(bool complete) {
    // The buttons are set before the message appears, so they already have their final state while
    // it is open.
    settingsRead(complete);
    // The buttons would write what the read did not give: they stay disabled.
    if (!complete)
        ctx_.ui().messageKey(QStringLiteral("TxtQYR_NotRead"), MsgButtons::Ok, MsgIcon::Warning);
}

bool NtcDialog::Unload(bool) {
    // Stopped directly and not through Command2_Click, which would start the timer if the
    // measurement was already stopped.
    Timer1->stop();
    emit ctx_.notifier().UpdateMainMenus();
    return true;
}

// Esc is taken here before QDialog sees it, since QDialog would reject the dialog even during a
// measurement. One press stops the measurement and a second one closes.
void NtcDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (measuring())
            Command2_Click();
        else
            close();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---- diaVyrnIRNTCCalib ----

diaVyrnIRNTCCalib::diaVyrnIRNTCCalib(AppContext& ctx, QWidget* parent)
    : NtcDialog(ctx, parent, "TxtMult_003", "Txt_Halt") {
    // The channel and the answer layout are fixed once for the life of the dialog. They must be
    // set before CzytajNastawyIRNTC below, which finds its cells through channel_.
    const int type = UnitTypeCode(ctx_);
    channel_ = NtcChannelOf(type, UnitReads<ModuleDialogState>(ctx_).NtcChannel);
    smallUnit_ = IsSmallNtcUnit(type);

    const auto withColon = [this](const char* key) {
        return Caption::Literal(ctx_.text(QString::fromLatin1(key)) + QLatin1Char(':'));
    };
    const Caption microvolts = Caption::Literal(ctx_.text(QStringLiteral("TxtCpu_022")) + ctx_.text(QStringLiteral("frmRel_019")));
    // The five rows share these columns: a label ends at 120 + 2400 = 2520, before the box at
    // 2580, and the box ends at 3880, before the unit at 3960.
    constexpr int LabelLeft = 120, BoxLeft = 2580, UnitLeft = 3960;
    const auto row = [](int top, int left, int width) { return Tw{left, top, width, 345}; };
    DesignWindow(this, WindowName::diaVyrnIRNTCCalib, 4800, 3000, "TxtIRNTC_001");
    Place(Label1, this, "Label1", row(120, LabelLeft, 2400), withColon("TxtIRNTC_002"));
    Place(Text1, this, "Text1", row(120, BoxLeft, 1300));
    Place(Label2, this, "Label2", row(120, UnitLeft, 720), "TxtMult_014");
    Place(Label3, this, "Label3", row(540, LabelLeft, 2400), withColon("TxtIRNTC_003"));
    Place(Text2, this, "Text2", row(540, BoxLeft, 1300));
    Place(Label4, this, "Label4", row(540, UnitLeft, 720), microvolts);
    Place(Label5, this, "Label5", row(1080, LabelLeft, 2400), withColon("TxtIRNTC_004"));
    Place(Text3, this, "Text3", row(1080, BoxLeft, 1300));
    Place(Label6, this, "Label6", row(1080, UnitLeft, 720), "TxtMult_014");
    Place(Label7, this, "Label7", row(1500, LabelLeft, 2400), withColon("TxtIRNTC_005"));
    Place(Text4, this, "Text4", row(1500, BoxLeft, 1300));
    Place(Label8, this, "Label8", row(1500, UnitLeft, 720), microvolts);
    Place(Label10, this, "Label10", row(1920, LabelLeft, 2400), withColon("TxtIRNTC_006"));
    Place(Text5, this, "Text5", row(1920, BoxLeft, 1300));
    Place(Label9, this, "Label9", row(1920, UnitLeft, 720), Caption::Literal("\u00B0C"));
    Place(Command2, this, "Command2", {120, 2460, 1500, 420}, "TxtMult_003");
    Place(OKButton, this, "OKButton", {1740, 2460, 1500, 420}, "TxtMult_005");
    Place(CancelButton, this, "CancelButton", {3360, 2460, 1215, 420}, "Txt_Close");
    // Text1 stays editable: it is where the reference for the calibration is typed.
    for (QLineEdit* box : {Text2, Text3, Text4, Text5})
        box->setReadOnly(true);
    // Both lists must be filled before openingRead walks them. Text2 is not a live box, because it
    // shows the stored signal and not a measured one.
    settingsButtons_ = {OKButton};
    liveBoxes_ = {Text3, Text4, Text5};
    connect(Command2, &QPushButton::clicked, this, &diaVyrnIRNTCCalib::Command2_Click);
    connect(OKButton, &QPushButton::clicked, this, &diaVyrnIRNTCCalib::OKButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &diaVyrnIRNTCCalib::CancelButton_Click);
    LocaliseWindow(ctx_, this);

    bool complete = false;
    {
        // The scope covers just the exchanges and has ended before openingRead may show its
        // message.
        const OperationScope operation(ctx_, this);
        complete = CzytajNastawyIRNTC();
    }
    WypelnijForme();
    openingRead(complete);
    startMeasuring();
}

// The second cell is read even when the first one failed, so both members come from the same pass.
bool diaVyrnIRNTCCalib::CzytajNastawyIRNTC() {
    // A failed read shows what it left, as the unit's answer would.
    const CellRead reference = ReadCell(ctx_, ReferenceCell(channel_));
    reference_ = DecodeS16(reference.d);
    const CellRead signal = ReadCell(ctx_, SignalCell(channel_));
    referenceSignal_ = DecodeS24(signal.d);
    return reference.ok && signal.ok;
}

void diaVyrnIRNTCCalib::WypelnijForme() {
    Text1->setText(QString::number(reference_));
    Text2->setText(DataText(referenceSignal_));
}

// The boxes change together or not at all, so a new signal never stands beside a resistance and
// temperature from an earlier reading.
void diaVyrnIRNTCCalib::OdczytCykliczny() {
    const auto c = static_cast<uint8_t>(channel_);
    const Answer signal = ReadChannelSignal(ctx_, c);
    const Answer value = ReadChannelValue(ctx_, c);
    // Answers that did not come leave the boxes as they were.
    if (!signal.ok || !value.ok)
        return;
    // The offset of the value answer is used for the signal answer too.
    const NtcLiveTexts t = NtcLiveTextsOf(signal, value, value.offset, smallUnit_);
    Text4->setText(t.signal);
    Text3->setText(t.resistance);
    Text5->setText(t.temperature);
}

// Reached while the measurement is stopped, since OKButton is disabled otherwise. Nothing is sent
// when the question is refused or the typed text is no valid reference.
void diaVyrnIRNTCCalib::OKButton_Click() {
    if (!confirm(QStringLiteral("TxtIRNTC_007"), QStringLiteral("TxtIRNTC_001")))
        return;
    const std::optional<int> reference = referenceOf(Text1);
    if (!reference)
        return;
    bool ok = false;
    {
        const OperationScope operation(ctx_, this);
        const CallerReadingPause pause(ctx_);
        const auto c = static_cast<uint8_t>(channel_);
        // The steps capture c and the reference by reference, so the sequence has to run while
        // these locals exist. The store comes last, after the calibration and the zero removal it
        // is to keep.
        ok = SaveSequence()
                 .add(1, QStringLiteral("calibrate"), [&] { return SendCalibrate(ctx_, c, *reference); })
                 .add(2, QStringLiteral("remove zero"), [&] { return SendRemoveZero(ctx_, c); })
                 .add(3, QStringLiteral("store"), [&] { return SendStoreSettings(ctx_); })
                 .run()
                 .ok;
        // Read back even after a failed step, because the unit may already have taken an earlier
        // one; the boxes then show what it holds now. The read has its own variable because the
        // buttons depend on the read alone, while the message depends on both.
        const bool read = CzytajNastawyIRNTC();
        ok = read && ok;
        WypelnijForme();
        settingsRead(read);
    }
    if (!ok)
        reportFailure();
}

// ---- frmVyrnIRNTCCalib ----

frmVyrnIRNTCCalib::frmVyrnIRNTCCalib(AppContext& ctx, QWidget* parent) : NtcDialog(ctx, parent, "Txt_Read", "Txt_Stop") {
    constexpr int LabelLeft = 120, LabelWidth = 2400, ColumnWidth = 1500, Height = 345;
    // Column 1 starts at 2640 and column 2 at 4260; with a width of 1500 this leaves a gap of 120
    // between them.
    const auto column = [](int n) { return 2640 + (n - 1) * 1620; };
    DesignWindow(this, WindowName::frmVyrnIRNTCCalib, 5940, 5400, "frmQYRCal_004");
    // A calibration clears its channel's zero signal: the cell is set to nothing, whatever it held.
    WritesUnread({{ChannelBlockCell(ChannelOf(1), ChannelCell::ZeroSignal), ChannelBlockCell(ChannelOf(1), ChannelCell::ZeroSignal)},
                  {ChannelBlockCell(ChannelOf(2), ChannelCell::ZeroSignal), ChannelBlockCell(ChannelOf(2), ChannelCell::ZeroSignal)}});
    // Rows: the stored reference, the sensor type, the measurement, the operations.
    struct RowDef {
        // A reference to the member pointer, so that Place can set the member itself through the
        // table.
        QLabel*& label;
        const char* name;
        const char* key;
        int top;
        std::array<QLineEdit*, 3>* boxes;
        const char* boxName;
    };
    const RowDef rows[] = {
        {Label14, "Label14", "frmQYRCal_005", 480, nullptr, nullptr},
        {Label1, "Label1", "frmQYRCal_006", 840, &Text1, "Text1"},
        {Label3, "Label3", "frmQYRCal_007", 1260, &Text2, "Text2"},
        {Label13, "Label13", "frmQYRCal_008", 2160, nullptr, nullptr},
        {Label5, "Label5", "frmQYRCal_009", 2520, &Text3, "Text3"},
        {Label7, "Label7", "frmQYRCal_010", 2940, &Text4, "Text4"},
        {Label10, "Label10", "frmQYRCal_011", 3360, &Text5, "Text5"},
    };
    for (const RowDef& r : rows) {
        Place(r.label, this, r.name, {LabelLeft, r.top, LabelWidth, Height}, r.key);
        // Heading rows have no boxes; the null check ends the loop before the pointer would be
        // dereferenced.
        for (int n = 1; n <= 2 && r.boxes != nullptr; ++n)
            Place(*r.boxes, n, this, r.boxName, {column(n), r.top, ColumnWidth, Height});
    }
    const QString calibrate = ctx_.text(QStringLiteral("Txt_Calibrate"));
    const QString defaults = ctx_.text(QStringLiteral("Txt_Default"));
    // Counts from 1 because element 0 of the three-element arrays stays null. Command3 alone
    // counts from 0, hence the n - 1.
    for (int n = 1; n <= 2; ++n) {
        const QString ntc = QStringLiteral("NTC%1").arg(n);
        Place(lblNtc, n, this, "lblNtc", {column(n), 120, ColumnWidth, Height}, Caption::Literal(ntc));
        // Placed without a caption, as the sensor type is known only after the read; WypelnijForme
        // sets it.
        Place(Command3, n - 1, this, "Command3", {column(n), 1680, ColumnWidth, 420});
        Place(OKButton, n, this, "OKButton", {column(n), 3840, ColumnWidth, 420},
              Caption::Literal(calibrate + QLatin1Char(' ') + ntc));
        Place(Command1, n, this, "Command1", {column(n), 4320, ColumnWidth, 420},
              Caption::Literal(defaults + QStringLiteral(" (") + ntc + QLatin1Char(')')));
        for (QLineEdit* box : {Text2[n], Text3[n], Text4[n], Text5[n]})
            box->setReadOnly(true);
        settingsButtons_ << OKButton[n] << Command1[n] << Command3[n - 1];
        liveBoxes_ << Text3[n] << Text4[n] << Text5[n];
        // n is captured by value, since the loop variable no longer exists when the button is
        // clicked.
        connect(OKButton[n], &QPushButton::clicked, this, [this, n] { OKButton_Click(n); });
        connect(Command1[n], &QPushButton::clicked, this, [this, n] { Command1_Click(n); });
        connect(Command3[n - 1], &QPushButton::clicked, this, [this, n] { Command3_Click(n - 1); });
    }
    Place(Command2, this, "Command2", {LabelLeft, 4860, ColumnWidth, 420}, "Txt_Read");
    Place(CancelButton, this, "CancelButton", {column(2), 4860, ColumnWidth, 420}, "Txt_Close");
    connect(Command2, &QPushButton::clicked, this, &frmVyrnIRNTCCalib::Command2_Click);
    connect(CancelButton, &QPushButton::clicked, this, &frmVyrnIRNTCCalib::CancelButton_Click);

    bool complete = false;
    {
        const OperationScope operation(ctx_, this);
        complete = CzytajNastawyIRNTC();
    }
    WypelnijForme();
    LocaliseWindow(ctx_, this);
    openingRead(complete);
    startMeasuring();
}

bool frmVyrnIRNTCCalib::CzytajNastawyIRNTC() {
    bool ok = true;
    // Reads one cell and remembers any failure in ok, which never returns to true within the pass.
    // Later cells are still read after a failure, so each member is set from this pass.
    const auto read = [&](int cell) {
        const Answer a = SendFrame(ctx_, UnitAddress(ctx_), CommandCode::ReadCell, CellReadFrame(cell));
        ok = ok && a.ok;
        return IrCellBytes{a[1], a[2], a[3], a[4]};
    };
    for (int n = 1; n <= 2; ++n) {
        // NTC1 is channel 2, with its reference in cell 258 + 32 = 290 and its signal in cell 293;
        // NTC2 is channel 3, with cells 306 and 309.
        const int c = ChannelOf(n);
        type_[n] = read(ChannelBlockCell(c, ChannelCell::Descriptor))[TypeByte];
        reference_[n] = DecodeS16(read(ReferenceCell(c)));
        referenceSignal_[n] = DecodeS24(read(SignalCell(c)));
    }
    return ok;
}

// Fills both columns whichever channel was changed, so a reference typed for the other channel but
// not yet calibrated is replaced by the stored one.
void frmVyrnIRNTCCalib::WypelnijForme() {
    for (int n = 1; n <= 2; ++n) {
        Text1[n]->setText(QString::number(reference_[n]));
        Text2[n]->setText(DataText(referenceSignal_[n]));
        const Caption type = Caption::Literal(NtcTypeText(type_[n]));
        SetCaption(Command3[n - 1], type);
        Command3[n - 1]->setText(type.literal());
    }
}

// Each channel stands for itself: when NTC1 does not answer, NTC2 is still read and shown. The
// false passed on selects hundredths of a degree and the resistance from data bytes 2 and 3.
void frmVyrnIRNTCCalib::OdczytCykliczny() {
    for (int n = 1; n <= 2; ++n) {
        const auto c = static_cast<uint8_t>(ChannelOf(n));
        const Answer signal = SendFrame(ctx_, UnitAddress(ctx_), CommandCode::ReadSignal, FrameData{c});
        const Answer value = SendFrame(ctx_, UnitAddress(ctx_), CommandCode::ReadValue, FrameData{c});
        // Answers that did not come leave the channel's boxes as they were.
        if (!signal.ok || !value.ok)
            continue;
        // A quarel module answers its data from answer byte 1, as at a module slot.
        const NtcLiveTexts t = NtcLiveTextsOf(signal, value, 1, false);
        Text4[n]->setText(t.signal);
        Text3[n]->setText(t.resistance);
        Text5[n]->setText(t.temperature);
    }
}

void frmVyrnIRNTCCalib::OKButton_Click(int n) {
    // Taken before the question, so text that is no valid reference ends the click with nothing
    // sent and the measurement still stopped.
    const std::optional<int> reference = referenceOf(Text1[n]);
    if (!reference)
        return;
    bool ok = true;
    {
        const OperationScope operation(ctx_, this);
        const CallerReadingPause pause(ctx_);
        const auto c = static_cast<uint8_t>(ChannelOf(n));
        const int zeroCell = ChannelBlockCell(c, ChannelCell::ZeroSignal);
        // Whether confirmed or not, the settings are stored and shown again; confirmed, the store
        // follows the calibration once each of its steps was answered.
        SaveSequence steps;
        // When the question is refused, steps stays empty and StoreRunAndReread runs the store
        // alone.
        if (confirm(QStringLiteral("frmQYRCal_001"), QStringLiteral("frmQYRCal_002"))) {
            // Calibrate, clear the channel's zero signal, remove its zero.
            steps.add(1, QStringLiteral("calibrate"), [&] { return SendCalibrate(ctx_, c, *reference); })
                .add(2, QStringLiteral("zero signal"),
                     [&] {
                         // The frame holds just the cell number, low byte first, with no data
                         // bytes after it; a cell number of 300 would go out as 44, 1.
                         return SendFrame(ctx_, UnitAddress(ctx_), CommandCode::WriteCell,
                                          FrameData{static_cast<uint8_t>(zeroCell % 256),
                                                    static_cast<uint8_t>(zeroCell / 256)})
                             .ok;
                     })
                .add(3, QStringLiteral("remove zero"), [&] { return RemoveNtcZero(c); });
        }
        // Has to stay inside this block, because the steps refer to c and zeroCell, which end with
        // it.
        ok = StoreRunAndReread(steps);
    }
    // A calibration is started only while the measurement is stopped: it runs again now.
    Command2_Click();
    if (!ok)
        reportFailure();
}

// Works like the calibration but writes the reference and signal cells directly instead of having
// the unit measure. The measurement stays stopped afterwards.
void frmVyrnIRNTCCalib::Command1_Click(int n) {
    bool ok = true;
    {
        const OperationScope operation(ctx_, this);
        const CallerReadingPause pause(ctx_);
        const auto c = static_cast<uint8_t>(ChannelOf(n));
        const bool confirmed = confirm(QStringLiteral("frmQYRCal_001"), QStringLiteral("frmQYRCal_003"));
        // Encoded as the counterpart of the decoding in CzytajNastawyIRNTC, so the values read
        // back can be compared with the constants below.
        const IrCellBytes reference = EncodeS16(DefaultReference);
        const IrCellBytes signal = EncodeS24(DefaultSignal);
        // As the calibration: stored whether confirmed or not, and after the defaults only once each
        // of their steps was answered.
        SaveSequence steps;
        if (confirmed) {
            steps
                .add(1, QStringLiteral("reference"),
                     [&] {
                         return WriteCellData(ctx_, ReferenceCell(c), reference[0], reference[1],
                                              reference[2], reference[3])
                             .ok;
                     })
                .add(2, QStringLiteral("signal"),
                     [&] {
                         return WriteCellData(ctx_, SignalCell(c), signal[0], signal[1], signal[2], signal[3])
                             .ok;
                     })
                .add(3, QStringLiteral("remove zero"), [&] { return RemoveNtcZero(c); });
        }
        ok = StoreRunAndReread(steps);
        // The defaults count as written when the unit holds them.
        if (confirmed)
            ok = ok && reference_[n] == DefaultReference && referenceSignal_[n] == DefaultSignal;
    }
    if (!ok)
        reportFailure();
}

// Sends its own frame instead of calling SendRemoveZero as the other dialog does, because the
// marker has to go in the fifth data byte.
bool frmVyrnIRNTCCalib::RemoveNtcZero(uint8_t channel) {
    return SendFrame(ctx_, UnitAddress(ctx_), CommandCode::RemoveZero,
                     FrameData{channel, 0, 0, 0, protocol::NtcZeroRemovalMarker, 0})
        .ok;
}

// Takes steps numbered up to 3, as the store is added as number 4. The read-back happens whether
// or not the steps were answered, so the members, the boxes and the buttons follow the unit even
// after a failure.
bool frmVyrnIRNTCCalib::StoreRunAndReread(SaveSequence& steps) {
    steps.add(4, QStringLiteral("store"), [&] { return SendStoreSettings(ctx_); });
    const bool answered = steps.run().ok;
    const bool read = CzytajNastawyIRNTC();
    WypelnijForme();
    settingsRead(read);
    return read && answered;
}

void frmVyrnIRNTCCalib::Command3_Click(int k) {
    const int n = k + 1;
    // Only a stored 0 turns into Pt1000Type; every other value turns into 0. type_ comes from a
    // complete read here, since the button is disabled otherwise.
    const uint8_t type = type_[n] == 0 ? Pt1000Type : 0;
    bool ok = false;
    {
        const OperationScope operation(ctx_, this);
        const CallerReadingPause pause(ctx_);
        ok = WriteCellByte(ctx_, ChannelBlockCell(ChannelOf(n), ChannelCell::Descriptor), TypeByte, type);
        const bool read = CzytajNastawyIRNTC();
        ok = read && ok;
        WypelnijForme();
        settingsRead(read);
    }
    // type_ was refreshed by the read-back, while type is still the value asked for, so a write
    // that was answered but did not take effect is reported too.
    if (!ok || type_[n] != type)
        reportFailure();
}

} // namespace tervo
