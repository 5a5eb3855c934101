/*
 * Edits how an infrared module compensates for air pressure: the constructor builds the controls,
 * ReadSettings loads the module's cells into last_, and ShowSettings puts last_ into the boxes.
 * Between these exchanges a timer refreshes the live concentration and pressure, which Capture and
 * Catch copy into the edit boxes. Command2_Click stops the timer, saves through SaveOnePoint or
 * SaveMultipoint as onePoint_ says, and ends in EndSave, which shows the settings afresh. last_ is
 * the shared ground: it holds the fallback for text that is no number and the bytes each box came
 * from. settingsRead_ decides whether Save may be used.
 */
#include "ir_module/frmPressAtm.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/Conversions.h"
#include "core/CoreState.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/Waits.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "ir_module/IrModuleState.h"
#include "ir_module/ModuleDialogs.h"
#include "ir_module/WindowReads.h"
#include "link/Commands.h"
#include "link/Exchange.h"
#include "link/LiveReading.h"
#include "link/ServiceWindow.h"
#include "link/UnitRoute.h"

#include <QCheckBox>
#include <QColor>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <cmath>
#include <optional>

namespace tervo {

namespace {

// The design, in twips.
constexpr int PressAtmRowHeight = 345;
constexpr int ButtonHeight = 375;
constexpr int ColumnLeft = 2300;
constexpr int ColumnWidth = 1250;
constexpr int BoxWidth = 1100;
constexpr int TableTop = 1050;
constexpr int TableRow = 380;

// Left edge of gas column g, counted from 0: Column(2) is 2300 + 2 * 1250 = 4800 twips.
constexpr int Column(int g) {
    return ColumnLeft + g * ColumnWidth;
}
// Top edge of pressure row p. Row(N) lies one row below the last one, and the constructor uses it
// to place what follows the table: with five rows, 1050 + 5 * 380 = 2950.
constexpr int Row(int p) {
    return TableTop + p * TableRow;
}

// Steps of the progress bar while the settings are read: cell 62 and the 25 readings.
constexpr int ReadSteps = 26;
constexpr int OnePointSteps = 4;
constexpr int MultipointSteps = 31;

const QColor Black(0, 0, 0);
const QColor Red(255, 0, 0);
const QColor Blue(0, 0, 255);

// The palette is copied, changed in its text colour and set back, so the box keeps its other
// colours.
void SetTextColour(QLineEdit* box, const QColor& colour) {
    QPalette palette = box->palette();
    palette.setColor(QPalette::Text, colour);
    box->setPalette(palette);
}

// The selection waits for the next turn of the event loop, because the mouse press that brings the
// focus also places the cursor and would undo a selection made at once. With the box as context,
// the call is dropped if the box is destroyed first.
void SelectAllSoon(QLineEdit* box) {
    QTimer::singleShot(0, box, [box] { box->selectAll(); });
}

} // namespace

frmPressAtm::frmPressAtm(AppContext& ctx, QWidget* parent) : ServiceDialog(ctx, parent) {
    const int tableBottom = Row(N) + 100;
    const int multipointTop = 2200;
    const int bottom = multipointTop + tableBottom + ButtonHeight + 300;
    DesignWindow(this, WindowName::frmPressAtm, 9100, bottom + 900, "frmQYR2_029");

    Place(Frame1, this, "Frame1", {120, 120, 4300, 1400}, Caption::Literal("Kompensacja ciśnienia"));
    const char* const options[] = {"jednopunktowa (PC104)", "jednopunktowa (sensor)", "wielopunktowa (PC104)",
                                   "wielopunktowa (sensor)"};
    for (int n = 0; n < 4; ++n) {
        Place(Option1, n, Frame1, "Option1", {120, 280 + 270 * n, 4000, 255}, Caption::Literal(options[n]));
        // The options have no clicked connection; eventFilter sees the mouse release on them and
        // starts Option1_MouseUp from there.
        Option1[size_t(n)]->installEventFilter(this);
    }

    Place(Frame2, this, "Frame2", {4540, 120, 4440, 1400}, Caption::Literal("Signals"));
    Place(Text10, Frame2, "Text10", {120, 330, 1500, PressAtmRowHeight});
    Place(Label1, 3, Frame2, "Label1", {1700, 330, 1000, PressAtmRowHeight});
    Place(Text1, Frame2, "Text1", {120, 780, 1500, PressAtmRowHeight});
    Place(Label1, 1, Frame2, "Label1", {1700, 780, 600, PressAtmRowHeight}, Caption::Literal("hPa"));

    Place(Frame3, this, "Frame3", {120, 1600, 8860, 300 + ButtonHeight});
    Place(Label4, Frame3, "Label4", {120, 300, 600, PressAtmRowHeight}, Caption::Literal("hPa"));
    Place(Text2, Frame3, "Text2", {800, 290, 1300, PressAtmRowHeight});
    Place(Command1, Frame3, "Command1", {2300, 250, 1400, ButtonHeight}, "Txt_Capture");

    Place(Frame4, this, "Frame4", {120, multipointTop + 200, 8860, tableBottom + ButtonHeight + 100},
          Caption::Literal("Multipoint calibration"));
    Place(Label3, Frame4, "Label3", {120, 300, 2000, PressAtmRowHeight}, Caption::Literal("Reference gas"));
    Place(Label2, Frame4, "Label2", {120, 700, 2000, PressAtmRowHeight}, "frmVTmp_003");
    for (int g = 0; g < N; ++g) {
        Place(cbRefGasOnOff, g, Frame4, "cbRefGasOnOff", {Column(g), 300, 255, PressAtmRowHeight});
        Place(txtRef, g, Frame4, "txtRef", {Column(g) + 280, 300, BoxWidth - 280, PressAtmRowHeight});
        Place(Label6, g, Frame4, "Label6", {Column(g), 700, BoxWidth, PressAtmRowHeight},
              Caption::Literal(QStringLiteral("Signal %1").arg(g + 1)));
        // The filter turns focus changes of the table's boxes into the GotFocus and LostFocus
        // calls.
        txtRef[size_t(g)]->installEventFilter(this);
        connect(cbRefGasOnOff[size_t(g)], &QCheckBox::clicked, this, [this, g] { cbRefGasOnOff_Click(g); });
    }
    for (int p = 0; p < N; ++p) {
        Place(Check2, p, Frame4, "Check2", {120, Row(p), 255, PressAtmRowHeight});
        Place(txtPress, p, Frame4, "txtPress", {400, Row(p), 1300, PressAtmRowHeight});
        txtPress[size_t(p)]->installEventFilter(this);
        connect(Check2[size_t(p)], &QCheckBox::clicked, this, [this, p] { Check2_Click(p); });
        for (int g = 0; g < N; ++g) {
            // The readings lie row by row in one array: pressure row 2 and gas column 3 give k = 5
            // * 2 + 3 = 13. ReadSettings and ApplyUsedBoxRules count the same way.
            const int k = N * p + g;
            Place(txtSignal1, k, Frame4, "txtSignal1", {Column(g), Row(p), BoxWidth, PressAtmRowHeight});
            txtSignal1[size_t(k)]->installEventFilter(this);
        }
    }
    Place(Command3, Frame4, "Command3", {120, tableBottom, 1400, ButtonHeight}, Caption::Literal("Catch"));

    const int lastRow = multipointTop + 200 + tableBottom + ButtonHeight + 250;
    Place(Label5, this, "Label5", {120, lastRow, 5000, PressAtmRowHeight});
    Place(ProgressBar1, this, "ProgressBar1", {120, lastRow + 360, 5000, 240});
    Place(Command2, this, "Command2", {5800, lastRow + 100, 1400, ButtonHeight}, "Txt_Save");
    Place(cmdClose, this, "cmdClose", {7400, lastRow + 100, 1400, ButtonHeight}, "Txt_Close");
    ProgressBar1->setTextVisible(false);

    Frame3->setTitle(ctx_.text(QStringLiteral("frmConvertRP_022")) + QStringLiteral(" [hPa]"));
    // Room for the widest texts the live boxes show.
    Text10->setText(QStringLiteral("-3276.8"));
    Text1->setText(QStringLiteral("-3276.8"));
    LocaliseWindow(ctx_, this);
    Text10->clear();
    Text1->clear();

    connect(Command1, &QPushButton::clicked, this, &frmPressAtm::Command1_Click);
    connect(Command3, &QPushButton::clicked, this, &frmPressAtm::Command3_Click);
    connect(Command2, &QPushButton::clicked, this, &frmPressAtm::Command2_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmPressAtm::cmdClose_Click);
    // The timer object has to exist before ReadSettings runs, since that stops it and starts it
    // again.
    timer1_ = std::make_unique<LiveReading>(ctx_, this, ReadingIntervalMs, [this] { Timer1_Timer(); });

    // Loading: the format, the settings read and shown, then the live reading.
    IrModuleState& s = UnitReads<IrModuleState>(ctx_);
    // Taken before the check below can put ChannelDecimals to 0, and before ReadSettings, which
    // scales the concentrations by it.
    decimals_ = PressureTableDecimals(s.ChannelDecimals);
    if (s.ChannelDecimals > 4)
        s.ChannelDecimals = 0;
    {
        // The braces end the operation once the settings are read and shown, before the label and
        // the bar are reset.
        const OperationScope operation(ctx_, this);
        ReadSettings();
        ShowSettings();
    }
    Label5->clear();
    ProgressBar1->setValue(0);
    Command2->setEnabled(settingsRead_);
    timer1_->start();
}

// Defined here, where LiveReading is a complete type: the header only declares it, and the
// unique_ptr needs the full class to delete it.
frmPressAtm::~frmPressAtm() = default;

QString frmPressAtm::Concentration(double value) const {
    return FormatFixed(value, decimals_);
}

// Low byte first, with Signed16Offset added in the stored word so that negative values fit: bytes
// 10 and 2 give 10 + 512 = 522 before the offset is taken off. Bytes 2 and 3 play no part, so a
// whole cell can be passed.
int frmPressAtm::WordValue(const std::array<uint8_t, 4>& data) {
    return data[0] + 256 * data[1] - Signed16Offset;
}

// ---- Live reading ----

void frmPressAtm::Timer1_Timer() {
    const OperationScope busy(ctx_, this, OperationScope::Busy);
    // The word is coded as in WordValue but starts at answer byte 1, not 0.
    const auto answerWord = [](const Answer& a) { return a[1] + 256 * a[2] - Signed16Offset; };
    // A read that goes unanswered shows "---": what the box held is no reading of now, and Catch and
    // Capture take only a number.
    const QString notRead = QStringLiteral("---");
    const Answer value = ReadChannelValue(ctx_, 0);
    // running() is asked after the exchange: if the timer was stopped meanwhile, by a save, a mode
    // change or closing, the answer is dropped and the box stays as it is.
    if (timer1_->running())
        Text10->setText(value.ok ? Concentration(answerWord(value) / std::pow(10.0, decimals_)) : notRead);
    // The pressure comes in tenths of hPa: a value of 10132 shows as 1013.2.
    const Answer pressure = SendFrame(ctx_, UnitAddress(ctx_), CommandCode::ReadCell,
                                      CellReadFrame(IrBank2::Pressure, MemoryType::Bank2), {.attempts = 2});
    if (timer1_->running())
        Text1->setText(pressure.ok ? FormatFixed(answerWord(pressure) / 10.0, 1) : notRead);
    // The program is busy only while a pass asks the module; between passes the menus stay free.
    OperationScope::hold(ctx_, timer1_.get(), false);
}

// ---- Reading and showing the settings ----

void frmPressAtm::ReadSettings() {
    // The live readings pause while the cells are read; the last line of this method starts them
    // again, whatever state the timer was in before.
    timer1_->stop();
    // Starts true and is turned false by the first read that fails; later good reads cannot make
    // it true again within this pass.
    settingsRead_ = true;
    // The bytes are handed back even when the read failed, so the loop runs on through the
    // remaining cells; settingsRead_ then keeps Save disabled.
    const auto read = [&](int cell) {
        const CellRead r = ReadCell(ctx_, cell);
        settingsRead_ = settingsRead_ && r.ok;
        return r.d;
    };
    Label5->setText(ctx_.text(QStringLiteral("frmQYR2_037")));
    ProgressBar1->setRange(0, ReadSteps);
    ProgressBar1->setValue(0);
    const auto advance = [this] { ProgressBar1->setValue(ProgressBar1->value() + 1); };

    const auto reference = read(PressureCell::Reference);
    // Byte 3 of the reference cell holds the mode. A value that is neither of the two leaves
    // onePoint_ as it was.
    if (reference[3] == OnePointMode)
        onePoint_ = true;
    else if (reference[3] == MultipointMode)
        onePoint_ = false;
    advance();

    // Concentrations are stored as whole numbers: with decimals_ at 1, a cell value of 1234 stands
    // for 123.4. Pressures have a fixed factor of 10 instead.
    const double scale = std::pow(10.0, decimals_);
    std::array<bool, N> gasUsed{};
    std::array<bool, N> pressureUsed{};
    // Each box keeps the bytes of its cell; the texts shown for them follow when they are shown.
    for (int i = 0; i < N; ++i) {
        const auto gas = read(PressureCell::Gas(i));
        last_.RefLast[size_t(i)] = WordValue(gas) / scale;
        last_.RefFrom[size_t(i)] = PressureBoxOrigin{gas, {}};
        // A zero in byte 3 means the gas is used; the pressure cells below follow the same rule.
        gasUsed[size_t(i)] = gas[3] == 0;
        const auto pressure = read(PressureCell::Pressure(i));
        last_.PressLast[size_t(i)] = WordValue(pressure) / 10.0;
        last_.PressFrom[size_t(i)] = PressureBoxOrigin{pressure, {}};
        pressureUsed[size_t(i)] = pressure[3] == 0;
        for (int j = 0; j < N; ++j) {
            const int k = N * i + j;
            const auto reading = read(PressureCell::Reading(i, j));
            // The unscaled whole numbers are kept beside the scaled ones because FallingReadings
            // compares these.
            readings_[size_t(k)] = WordValue(reading);
            last_.ReadingLast[size_t(k)] = readings_[size_t(k)] / scale;
            last_.ReadingFrom[size_t(k)] = PressureBoxOrigin{reading, {}};
            // The bar moves once for the reference cell and once for each of the 25 readings,
            // which makes the 26 of ReadSteps; the gas and pressure cells do not move it.
            advance();
        }
    }
    last_.RefUsed = gasUsed;
    last_.PressUsed = pressureUsed;

    // Readings should rise with the pressure: the ones that fall are shown blue and told.
    for (QLineEdit* box : txtSignal1)
        SetTextColour(box, Black);
    const std::vector<int> falling = FallingReadings(readings_, gasUsed, pressureUsed);
    for (int k : falling)
        SetTextColour(txtSignal1[size_t(k)], Blue);
    if (!falling.empty())
        ctx_.ui().messageWithKeys(QStringLiteral("frmQYR2_034"), ctx_.text(QStringLiteral("frmQYR2_034")), {},
                                  QStringLiteral("Error:"), MsgButtons::Ok, MsgIcon::Critical);
    timer1_->start();
}

// Runs after ReadSettings and at the end of a save, a refused or failed one included. In that case
// the boxes go back to the values in last_ and text that was typed but not saved is replaced.
void frmPressAtm::ShowSettings() {
    const IrModuleState& s = UnitReads<IrModuleState>(ctx_);
    // The option follows from two things together: the source flag kept in the module state and
    // onePoint_.
    Option1[size_t(OptionOfPressureMode(s.PressureSourceFlag, onePoint_))]->setChecked(true);

    // The reference cell is read again here because ReadSettings takes only the mode from it. A
    // failed read also clears settingsRead_, so callers must look at that flag after this call,
    // not before.
    const CellRead reference = ReadCell(ctx_, PressureCell::Reference);
    settingsRead_ = settingsRead_ && reference.ok;
    // A reference not read leaves the box as it was: no fill bytes of a lost answer stand as a pressure.
    if (reference.ok)
        Text2->setText(FormatFixed(WordValue({reference.d[0], reference.d[1], 0, 0}) / 10.0, 1));

    // The boxes show the values last read or saved, and the used boxes as their cells hold them;
    // each box's origin notes the text put in it, so a save tells what the user changed.
    PressureTable t = last_;
    // The same string goes into the box and into its origin; a difference found at save time
    // therefore comes from the user or from Catch, not from formatting.
    const auto show = [](QString& box, std::optional<PressureBoxOrigin>& from, const QString& text) {
        box = text;
        if (from)
            from->text = text;
    };
    // The stored byte 3 decides when the cell's bytes are known; the flag from last_ is the
    // fallback for a box without an origin.
    const auto used = [](const std::optional<PressureBoxOrigin>& from, bool otherwise) {
        return from ? from->bytes[3] == 0 : otherwise;
    };
    for (int g = 0; g < N; ++g) {
        show(t.Ref[size_t(g)], t.RefFrom[size_t(g)], Concentration(last_.RefLast[size_t(g)]));
        t.RefUsed[size_t(g)] = used(t.RefFrom[size_t(g)], last_.RefUsed[size_t(g)]);
    }
    for (int p = 0; p < N; ++p) {
        show(t.Press[size_t(p)], t.PressFrom[size_t(p)], FormatFixed(last_.PressLast[size_t(p)], 1));
        t.PressUsed[size_t(p)] = used(t.PressFrom[size_t(p)], last_.PressUsed[size_t(p)]);
    }
    for (int k = 0; k < N * N; ++k)
        show(t.Reading[size_t(k)], t.ReadingFrom[size_t(k)], Concentration(last_.ReadingLast[size_t(k)]));
    ShowTable(t);
    // The boxes now match last_ again, so earlier catches no longer count as a change.
    caught_ = false;

    // The label takes the text of Label6 in the calling window; without a caller it stays as it
    // is.
    if (QObject* caller = CallerOf(ctx_))
        Label1[3]->setText(ReadCallerText(caller, QStringLiteral("Label6")));
    SetEnabledStates();
    // The boxes of cells that did not answer hold no value of the module: Save stays disabled.
    if (!settingsRead_)
        ctx_.ui().messageKey(QStringLiteral("TxtQYR_NotRead"), MsgButtons::Ok, MsgIcon::Warning);
}

// Starts from a copy of last_, so the last values and the origins travel with the texts and ticks
// taken from the controls. Without them a save could not tell an untouched box from a changed one.
PressureTable frmPressAtm::TableOfControls() const {
    PressureTable t = last_;
    for (int i = 0; i < N; ++i) {
        t.Ref[size_t(i)] = txtRef[size_t(i)]->text();
        t.RefUsed[size_t(i)] = cbRefGasOnOff[size_t(i)]->isChecked();
        t.Press[size_t(i)] = txtPress[size_t(i)]->text();
        t.PressUsed[size_t(i)] = Check2[size_t(i)]->isChecked();
    }
    for (int k = 0; k < N * N; ++k)
        t.Reading[size_t(k)] = txtSignal1[size_t(k)]->text();
    return t;
}

// Besides filling the controls it takes the table's last values and origins back into last_. After
// a sort they must stay in step with the boxes, or a box would fall back to the number of another
// row.
void frmPressAtm::ShowTable(const PressureTable& t) {
    for (int i = 0; i < N; ++i) {
        txtRef[size_t(i)]->setText(t.Ref[size_t(i)]);
        // setChecked does not emit clicked, so the used-box rules do not run here; ShowSettings
        // calls SetEnabledStates afterwards for that.
        cbRefGasOnOff[size_t(i)]->setChecked(t.RefUsed[size_t(i)]);
        txtPress[size_t(i)]->setText(t.Press[size_t(i)]);
        Check2[size_t(i)]->setChecked(t.PressUsed[size_t(i)]);
    }
    for (int k = 0; k < N * N; ++k)
        txtSignal1[size_t(k)]->setText(t.Reading[size_t(k)]);
    last_.RefLast = t.RefLast;
    last_.PressLast = t.PressLast;
    last_.ReadingLast = t.ReadingLast;
    last_.RefFrom = t.RefFrom;
    last_.PressFrom = t.PressFrom;
    last_.ReadingFrom = t.ReadingFrom;
}

// ---- Enabled states ----

void frmPressAtm::SetEnabledStates() {
    // The one-point controls and the multipoint frame exclude each other: one group is enabled
    // exactly when the other is not.
    const bool multipoint = !onePoint_;
    for (QWidget* w : std::initializer_list<QWidget*>{Frame4, Label3, Label2, Command3})
        w->setEnabled(multipoint);
    for (QWidget* w : std::initializer_list<QWidget*>{Frame3, Label4, Command1, Text2})
        w->setEnabled(onePoint_);
    const bool table = multipoint || ctx_.get<CoreState>().FactoryMode;
    for (int i = 0; i < N; ++i) {
        for (QWidget* w :
             std::initializer_list<QWidget*>{Label6[size_t(i)], txtRef[size_t(i)], txtPress[size_t(i)],
                                             cbRefGasOnOff[size_t(i)], Check2[size_t(i)]})
            w->setEnabled(table);
    }
    for (QLineEdit* box : txtSignal1)
        box->setEnabled(table);
    // Has to come last: it sets the text boxes again by their check boxes and would otherwise be
    // overwritten by the loops above.
    ApplyUsedBoxRules();
}

void frmPressAtm::ApplyUsedBoxRules() {
    const bool factory = ctx_.get<CoreState>().FactoryMode;
    for (int p = 0; p < N; ++p)
        txtPress[size_t(p)]->setEnabled(Check2[size_t(p)]->isChecked());
    for (int g = 0; g < N; ++g)
        txtRef[size_t(g)]->setEnabled(cbRefGasOnOff[size_t(g)]->isChecked());
    for (int p = 0; p < N; ++p) {
        for (int g = 0; g < N; ++g) {
            // A reading can be edited when its row and its column are both ticked and both hold a
            // number; factory mode opens the readings regardless. This is worked out when a box is
            // ticked or the states are refreshed, not while a number is being typed.
            const bool both = Check2[size_t(p)]->isChecked() && cbRefGasOnOff[size_t(g)]->isChecked() &&
                              IsNumericText(txtRef[size_t(g)]->text()) &&
                              IsNumericText(txtPress[size_t(p)]->text());
            txtSignal1[size_t(N * p + g)]->setEnabled(factory || both);
        }
    }
}

void frmPressAtm::Check2_Click(int) {
    ApplyUsedBoxRules();
}

void frmPressAtm::cbRefGasOnOff_Click(int) {
    ApplyUsedBoxRules();
}

// ---- Choosing a mode ----

void frmPressAtm::Option1_MouseUp(int option) {
    const OperationScope operation(ctx_, this);
    // Keeps live readings from running between the two byte writes and the store command.
    timer1_->stop();
    const PressureMode mode = PressureModeOfOption(option);
    // Each step runs after the one before it was answered; a failed one is told.
    const bool saved = WriteCellByte(ctx_, PressureCell::Reference, 2, mode.source) &&
                       WriteCellByte(ctx_, PressureCell::Reference, 3, mode.modeByte) &&
                       SendStoreSettings(ctx_);
    if (saved) {
        // The local state follows only after both bytes and the store were confirmed, so it does
        // not run ahead of the module.
        UnitReads<IrModuleState>(ctx_).PressureSourceFlag = mode.source;
        onePoint_ = mode.onePoint;
    } else {
        // A mode the module did not take is not shown: the options show the one it holds.
        ShowHeldMode();
    }
    SetEnabledStates();
    timer1_->start();
    // Told last, when the options already show the held mode and the live reading runs again.
    if (!saved)
        ctx_.ui().messageKey(QStringLiteral("txtFlashEE_008"), MsgButtons::Ok, MsgIcon::Critical);
}

void frmPressAtm::ShowHeldMode() {
    const CellRead reference = ReadCell(ctx_, PressureCell::Reference);
    if (reference.ok) {
        // Byte 2 holds the pressure source and byte 3 the mode, the same places Option1_MouseUp
        // writes.
        UnitReads<IrModuleState>(ctx_).PressureSourceFlag = reference.d[2];
        if (reference.d[3] == OnePointMode)
            onePoint_ = true;
        else if (reference.d[3] == MultipointMode)
            onePoint_ = false;
    } else {
        // Without the cell the window saves nothing more (its boxes may not be what the module holds).
        settingsRead_ = false;
        Command2->setEnabled(false);
    }
    const IrModuleState& s = UnitReads<IrModuleState>(ctx_);
    Option1[size_t(OptionOfPressureMode(s.PressureSourceFlag, onePoint_))]->setChecked(true);
}

// ---- Capture and the boxes ----

bool frmPressAtm::LiveValueShown(const QLineEdit* box) {
    bool ok = false;
    LocaleNumber(box->text(), &ok);
    if (!ok)
        ctx_.ui().messageKey(QStringLiteral("TxtIR_NoAnswer"), MsgButtons::Ok, MsgIcon::Warning);
    return ok;
}

void frmPressAtm::Command1_Click() {
    // The text is copied as shown, in hPa with one decimal; nothing goes to the module until Save.
    if (LiveValueShown(Text1))
        Text2->setText(Text1->text());
}

// Both marks start at 0, so before a table box has had the focus Catch fills the first reading and
// the first pressure together. After that one mark is -1 and a single box is filled.
void frmPressAtm::Command3_Click() {
    // Both marked boxes or none: a live value the module did not answer is never caught.
    if ((markReading_ >= 0 && !LiveValueShown(Text10)) || (markPressure_ >= 0 && !LiveValueShown(Text1)))
        return;
    if (markReading_ >= 0)
        txtSignal1[size_t(markReading_)]->setText(Text10->text());
    if (markPressure_ >= 0)
        txtPress[size_t(markPressure_)]->setText(Text1->text());
    // Set even if the caught text equals the old one, so SaveMultipoint sorts the table after a
    // catch in any case.
    caught_ = caught_ || markReading_ >= 0 || markPressure_ >= 0;
}

// Moves the capture mark to reading k. The old marks are painted black before they are
// overwritten, because their indexes are needed for that; a box that was blue for a falling
// reading thus ends up black once the mark has moved on.
void frmPressAtm::txtSignal1_GotFocus(int k) {
    if (markReading_ >= 0)
        SetTextColour(txtSignal1[size_t(markReading_)], Black);
    if (markPressure_ >= 0)
        SetTextColour(txtPress[size_t(markPressure_)], Black);
    markReading_ = k;
    markPressure_ = -1;
    SetTextColour(txtSignal1[size_t(k)], Red);
    SelectAllSoon(txtSignal1[size_t(k)]);
}

// The counterpart for the pressure column: it clears the reading mark, so a later Catch takes the
// live pressure alone.
void frmPressAtm::txtPress_GotFocus(int p) {
    if (markReading_ >= 0)
        SetTextColour(txtSignal1[size_t(markReading_)], Black);
    if (markPressure_ >= 0)
        SetTextColour(txtPress[size_t(markPressure_)], Black);
    markPressure_ = p;
    markReading_ = -1;
    SetTextColour(txtPress[size_t(p)], Red);
    SelectAllSoon(txtPress[size_t(p)]);
}

// Brings the text to the table's format, or puts the last value back when it is no number: with
// decimals_ at 1, 12.34 becomes 12.3. The capture mark stays, so leaving the box to press Catch
// does not lose it.
void frmPressAtm::txtSignal1_LostFocus(int k) {
    QLineEdit* box = txtSignal1[size_t(k)];
    bool ok = false;
    const double v = LocaleNumber(box->text(), &ok);
    box->setText(Concentration(ok ? v : last_.ReadingLast[size_t(k)]));
}

// Pressures have one decimal whatever decimals_ says, to match cells that hold tenths of hPa.
void frmPressAtm::txtPress_LostFocus(int p) {
    QLineEdit* box = txtPress[size_t(p)];
    bool ok = false;
    const double v = LocaleNumber(box->text(), &ok);
    box->setText(FormatFixed(ok ? v : last_.PressLast[size_t(p)], 1));
}

void frmPressAtm::txtRef_LostFocus(int g) {
    QLineEdit* box = txtRef[size_t(g)];
    bool ok = false;
    const double v = LocaleNumber(box->text(), &ok);
    box->setText(Concentration(ok ? v : last_.RefLast[size_t(g)]));
}

bool frmPressAtm::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonRelease) {
        // The filter sees the release before the button does, so the choice is not yet made at
        // this point.
        for (int n = 0; n < 4; ++n) {
            if (watched == Option1[size_t(n)] &&
                static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                // After the button has taken the click.
                QTimer::singleShot(0, this, [this, n] { Option1_MouseUp(n); });
            }
        }
    }
    if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
        const bool in = type == QEvent::FocusIn;
        for (int i = 0; i < N; ++i) {
            if (watched == txtRef[size_t(i)]) {
                if (in)
                    SelectAllSoon(txtRef[size_t(i)]);
                else
                    txtRef_LostFocus(i);
            } else if (watched == txtPress[size_t(i)]) {
                in ? txtPress_GotFocus(i) : txtPress_LostFocus(i);
            }
        }
        for (int k = 0; k < N * N; ++k) {
            if (watched == txtSignal1[size_t(k)])
                in ? txtSignal1_GotFocus(k) : txtSignal1_LostFocus(k);
        }
    }
    // Handled events are passed on as well, so the boxes and buttons still react to them in their
    // own way.
    return QDialog::eventFilter(watched, event);
}

// ---- Saving ----

void frmPressAtm::Command2_Click() {
    const OperationScope operation(ctx_, this);
    timer1_->stop();
    // Neither a second save nor the Close button can be clicked while the cells are being written;
    // EndSave enables them again.
    Command2->setEnabled(false);
    cmdClose->setEnabled(false);
    WaitTicks(ctx_, 3);
    ProgressBar1->setValue(0);
    if (onePoint_)
        SaveOnePoint();
    else
        SaveMultipoint();
    // Runs on every outcome, as both save methods report their own failures and simply return.
    EndSave();
}

// ShowSettings must come first: its read of the reference cell can clear settingsRead_, which then
// decides whether Save is enabled.
void frmPressAtm::EndSave() {
    ShowSettings();
    Command2->setEnabled(settingsRead_);
    cmdClose->setEnabled(true);
    timer1_->start();
}

void frmPressAtm::SaveOnePoint() {
    Label5->setText(ctx_.text(QStringLiteral("frmQYR2_036")));
    ProgressBar1->setRange(0, OnePointSteps);
    bool ok = false;
    // Text that is no number ends the save without a message; EndSave then shows the module's own
    // reference again if it can be read.
    const double hpa = LocaleNumber(Text2->text(), &ok);
    if (!ok)
        return;
    // From hPa to whole tenths, with a half going to the even neighbour: 1013.25 gives 10132.5 and
    // is saved as 10132. The range check below works on these tenths.
    const double b = RoundHalfEven(hpa * 10);
    if (b < LowestPressure || b > HighestPressure) {
        ctx_.ui().messageWithKeys(QStringLiteral("frmQYR2_030"),
                                  ctx_.text(QStringLiteral("frmQYR2_030")) + QStringLiteral("\r\n") +
                                      ctx_.text(QStringLiteral("frmQYR2_031")) +
                                      QStringLiteral(" 500 - 1500 hPa"),
                                  {}, {}, MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    // The reverse of WordValue: the offset is added, then the low byte is written to byte 0 and
    // the high byte to byte 1.
    const int word = static_cast<int>(b) + Signed16Offset;
    bool saved = WriteCellWord(ctx_, PressureCell::Reference, 0, static_cast<uint8_t>(word % 256),
                               static_cast<uint8_t>(word / 256));
    ProgressBar1->setValue(2);
    // A reference the module did not take is not reported as saved; the store follows once it took it.
    if (saved) {
        // The shared state takes the new pressure, in tenths of hPa, once the cell write was
        // confirmed and before the store command is sent.
        IrModuleState& s = UnitReads<IrModuleState>(ctx_);
        s.PressureLocked = false;
        s.AtmosphericPressure = static_cast<int>(b);
        saved = SendStoreSettings(ctx_);
    }
    ProgressBar1->setValue(OnePointSteps);
    if (!saved) {
        ctx_.ui().messageKey(QStringLiteral("txtFlashEE_008"), MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    ctx_.ui().messageKey(QStringLiteral("frmQYR2_035"), MsgButtons::Ok, MsgIcon::Information,
                         QStringLiteral("frmQYR2_029"));
    ReadSettings();
}

bool frmPressAtm::SaveMultipoint() {
    ProgressBar1->setRange(0, MultipointSteps);
    PressureTable table = TableOfControls();
    // Values that do not fit their cells, and used pressures outside 500 to 1500 hPa, are refused
    // before anything is written.
    const QString refused = PressureTableCellsOf(table, decimals_).refusedRange;
    if (!refused.isEmpty()) {
        ctx_.ui().messageWithKeys(QStringLiteral("frmQYR2_030"),
                                  ctx_.text(QStringLiteral("frmQYR2_030")) + QStringLiteral("\r\n") +
                                      ctx_.text(QStringLiteral("frmQYR2_031")) + QLatin1Char(' ') + refused,
                                  {}, {}, MsgButtons::Ok, MsgIcon::Critical);
        return false;
    }
    // The table is sorted only when the user changed it; else every cell goes back where it was read.
    if (caught_ || PressureTableEdited(table)) {
        SortPressureTable(table);
        ShowTable(table);
    }
    Label5->setText(ctx_.text(QStringLiteral("frmQYR2_036")));

    // A write the module did not confirm is named by its cell.
    const auto fail = [this](std::optional<int> cell) {
        emit ctx_.notifier().UpdateMainMenus();
        QString text = ctx_.text(QStringLiteral("txtFlashEE_008"));
        if (cell)
            text += QStringLiteral("\r\n(cell %1)").arg(*cell);
        ctx_.ui().messageWithKeys(QStringLiteral("txtFlashEE_008"), text, {}, {}, MsgButtons::Ok,
                                  MsgIcon::Critical);
        return false;
    };
    // Built again rather than kept from the check above, since the sort may have changed which
    // value belongs to which cell.
    const PressureTableCells writes = PressureTableCellsOf(table, decimals_);
    for (const auto& [cell, bytes] : writes.cells) {
        const Answer a = WriteCellData(ctx_, cell, bytes[0], bytes[1], bytes[2], bytes[3]);
        // The module answers a write with the four data bytes at answer bytes 3 to 6.
        if (!a.ok || a[3] != bytes[0] || a[4] != bytes[1] || a[5] != bytes[2] || a[6] != bytes[3])
            return fail(cell);
        if (cell >= PressureCell::Reading(0, 0))
            ProgressBar1->setValue(ProgressBar1->value() + 1);
    }
    // Sent after every cell was echoed correctly; a failure here has no cell to name.
    if (!SendStoreSettings(ctx_))
        return fail(std::nullopt);
    ctx_.ui().messageKey(QStringLiteral("frmQYR2_035"), MsgButtons::Ok, MsgIcon::Information,
                         QStringLiteral("frmQYR2_029"));
    ReadSettings();
    return true;
}

// ---- Closing ----

void frmPressAtm::cmdClose_Click() {
    // Leaves the lock flag for the calling window: set in multipoint mode, clear in one-point
    // mode. It has to be written before reject() closes the dialog.
    UnitReads<IrModuleState>(ctx_).PressureLocked = !onePoint_;
    reject();
}

bool frmPressAtm::Unload(bool) {
    // The flag lets the stop and the menu update happen once even if closing is asked for again.
    if (!unloaded_) {
        unloaded_ = true;
        timer1_->stop();
        emit ctx_.notifier().UpdateMainMenus();
    }
    return true;
}

} // namespace tervo
