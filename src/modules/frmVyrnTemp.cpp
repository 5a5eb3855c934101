/*
 * Shows and services a module with ten measuring rows: thermovoltage rows 0 to 3, resistance rows
 * 4 to 7 and two rows without a fixed kind. The constructor builds the widgets and the live
 * reading, then Form_Load restores the position, fills the boxes through RefreshWindow and starts
 * the timer that drives ReadLiveCycle. Two states steer the window: OperationBusy in CoreState,
 * which locks the buttons that act on the module, and the running timer, which enables the
 * measured values. UstalAktywnoscWFormie turns both into enable states, so it is run again after
 * each change of either. Calibration and zero commands read the module back after sending, so the
 * boxes show what it holds, not what was typed.
 */
#include "modules/frmVyrnTemp.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/Conversions.h"
#include "core/CoreState.h"
#include "core/IniFiles.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "ir_module/IrModuleState.h"
#include "ir_module/WindowReads.h"
#include "link/Commands.h"
#include "link/Exchange.h"
#include "link/LiveReading.h"
#include "link/Scan.h"
#include "link/UnitRoute.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>

namespace tervo {

namespace {

constexpr int VyrnTempRowH = 330;
constexpr int VyrnTempButtonH = 330;
// Top of row i inside its frame: row 0 lies at 560 and row 9 at 4160. Both frames use it, which
// keeps a row's readings level with its buttons; a row ends at 4490, still inside the frame height
// of 4700.
constexpr int VyrnTempRow(int i) {
    return 560 + 400 * i;
}

const QString VyrnTempPositionSection = QStringLiteral("StartUpPosition");

QString VyrnTempKey(const char* key) {
    return QString::fromLatin1(key);
}

// Resistance rows keep their references in tenths of an ohm.
bool ResistanceRow(int row) {
    // The same range is written out as 4 to 7 in the loop of UstalAktywnoscWFormie and follows the
    // "ohm" captions, so these must change together.
    return row >= 4 && row <= 7;
}

} // namespace

// Turns the typed reference into the number that is sent, or gives nothing when the text is not a
// number, in which case cmdKal_Click sends no command. In row 4 an entry of 100.5 ohm is scaled by
// 10 to 1005, and RefreshWindow divides by 10 again when it shows the cell; rows 0 to 3 go out in
// whole microvolts.
std::optional<int> frmVyrnTemp::ReferenceToSend(int row, const QString& text) {
    const auto value = EnteredNumber(text, NumberReading::Locale);
    if (!value)
        return std::nullopt;
    return ScaledReference(*value, row <= 3 ? 1.0 : 10.0);
}

frmVyrnTemp::frmVyrnTemp(AppContext& ctx, QWidget* parent) : ServiceWindow(ctx, parent, OnClose::EndServiceWindow) {
    DesignWindow(this, WindowName::frmVyrnTemp, 14800, 5700 + 400 * 2, "frmVTmp_001");

    Place(Frame3, this, "Frame3", {120, 120, 6900, 4700}, "frmVTmp_002");
    Place(Label4, Frame3, "Label4", {1150, 220, 5600, 285}, "frmVTmp_003");
    const char* const names[Rows] = {"THC0", "THC1", "THC2", "THC3", "PTC0", "PTC1", "PTC2", "PTC3", "---", "---"};
    // Left half of each row: name, live values, unit and averaging time. The index is also the
    // channel number used in the module commands.
    for (int i = 0; i < Rows; ++i) {
        const int y = VyrnTempRow(i);
        Place(Label3, i, Frame3, "Label3", {120, y, 300, VyrnTempRowH},
              Caption::Literal(QString::number(i) + u'.'));
        // The names are split over two label arrays: rows 0 to 7 use Label7 with the same index,
        // rows 8 and 9 use Label1[0] and Label1[1].
        if (i < 8)
            Place(Label7, i, Frame3, "Label7", {450, y, 650, VyrnTempRowH}, Caption::Literal(names[i]));
        else
            Place(Label1, i - 8, Frame3, "Label1", {450, y, 650, VyrnTempRowH}, Caption::Literal(names[i]));
        Place(txtSygnalWuV, i, Frame3, "txtSygnalWuV", {1150, y, 1100, VyrnTempRowH});
        Place(Text2, i, Frame3, "Text2", {2300, y, 750, VyrnTempRowH});
        Place(txtWynik, i, Frame3, "txtWynik", {3100, y, 800, VyrnTempRowH});
        // This array is shifted by one against the others: the unit of row 0 is lblTypKanalu[1].
        Place(lblTypKanalu, i + 1, Frame3, "lblTypKanalu", {3950, y, 400, VyrnTempRowH},
              Caption::Literal(i < 8 ? "\u00B0C" : "---"));
        // The second result box is placed for the resistance rows alone, so code that touches
        // txtWynikAux has to test the row first.
        if (ResistanceRow(i))
            Place(txtWynikAux, i, Frame3, "txtWynikAux", {4400, y, 900, VyrnTempRowH});
        Place(txtUsred, i, Frame3, "txtUsred", {5900, y, 500, VyrnTempRowH});
        txtUsred[i]->setReadOnly(true);
        Place(Label23, i, Frame3, "Label23", {6450, y, 250, VyrnTempRowH}, Caption::Literal("s"));
    }

    Place(Frame1, 0, this, "Frame1", {7140, 120, 7540, 4700}, "frmVTmp_004");
    QGroupBox* refs = Frame1[0];
    for (int i = 0; i < Rows; ++i) {
        const int y = VyrnTempRow(i);
        Place(Text3, i, refs, "Text3", {120, y, 1100, VyrnTempRowH});
        Place(RefSig, i, refs, "RefSig", {1300, y, 1000, VyrnTempRowH});
        Place(lblJednostka, i, refs, "lblJednostka", {2350, y, 450, VyrnTempRowH},
              Caption::Literal(i < 4 ? "uV" : (i < 8 ? "ohm" : "---")));
        Place(cmdKal, i, refs, "cmdKal", {2850, y - 15, 1500, VyrnTempButtonH}, "Txt_Calibrate");
        Place(cmdZeruj, i, refs, "cmdZeruj", {4400, y - 15, 1300, VyrnTempButtonH}, "Txt_Zero");
        Place(cmdUsun, i, refs, "cmdUsun", {5750, y - 15, 1300, VyrnTempButtonH}, "Txt_Remove");
    }

    Place(Frame2, this, "Frame2", {120, 4950, 6900, 1100}, "frmVTmp_005");
    Place(Label11, Frame2, "Label11", {120, 320, 1300, VyrnTempRowH}, "frmVTmp_006");
    Place(Text13, Frame2, "Text13", {1450, 320, 1300, VyrnTempRowH});
    Text13->setReadOnly(true);
    Place(Command16, Frame2, "Command16", {2800, 305, 1200, VyrnTempButtonH}, "Txt_Change");
    Place(Command5, Frame2, "Command5", {4200, 305, 1200, VyrnTempButtonH}, "Txt_Change");

    Place(lblVersion, this, "lblVersion", {7140, 4950, 7540, VyrnTempRowH}, Caption::Literal("---"));
    Place(ProgressBar1, this, "ProgressBar1", {7140, 5400, 3000, VyrnTempRowH});
    Place(Command4, this, "Command4", {7140, 5850, 1700, VyrnTempButtonH + 45}, "frmVTmp_008");
    Place(Command7, this, "Command7", {8950, 5850, 1700, VyrnTempButtonH + 45}, "frmVTmp_009");
    Place(Command1, this, "Command1", {12980, 5850, 1700, VyrnTempButtonH + 45}, "Txt_Close");
    // The highest value is 9, which suits both users of the bar: the live pass sets the row
    // number, and RefreshWindow counts its steps up to 9.
    ProgressBar1->setMaximum(Rows - 1);
    ProgressBar1->setTextVisible(false);
    for (QLineEdit* box : txtSygnalWuV)
        box->setReadOnly(true);

    // The reading is created here but not started; Form_Load starts it once the boxes are filled.
    timer1_ = std::make_unique<LiveReading>(ctx_, this, IntervalMs, [this] { ReadLiveCycle(); });
    // Escape presses Command4, which halts a running reading. The shortcut is enabled only while
    // the window is busy, so Escape does not start a reading in an idle window.
    cancel_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(cancel_, &QShortcut::activated, Command4, &QPushButton::click);

    connect(Command1, &QPushButton::clicked, this, [this] { close(); });
    connect(Command4, &QPushButton::clicked, this, &frmVyrnTemp::Command4_Click);
    connect(Command7, &QPushButton::clicked, this, &frmVyrnTemp::RefreshWindow);
    connect(Command16, &QPushButton::clicked, this, [this] { OpenCallerDialog(WindowName::frmSerialIR); });
    // The dialog's own operation scope has ended before RefreshWindow opens its scopes. The
    // refresh reads the averaging times from the module again, for the boxes and for the shared
    // IrModuleState.
    connect(Command5, &QPushButton::clicked, this, [this] {
        OpenCallerDialog(WindowName::diaAVRTime);
        RefreshWindow();
    });
    for (int i = 0; i < Rows; ++i) {
        // The row is captured by value, because the loop variable no longer exists when a button
        // is clicked.
        connect(cmdKal[i], &QPushButton::clicked, this, [this, i] { cmdKal_Click(i); });
        connect(cmdZeruj[i], &QPushButton::clicked, this, [this, i] { cmdZeruj_Click(i); });
        connect(cmdUsun[i], &QPushButton::clicked, this, [this, i] { cmdUsun_Click(i); });
    }

    // Room for the longer of the two captions the reading button takes.
    const QString halt = ctx_.text(VyrnTempKey("Txt_Halt"));
    const QString read = ctx_.text(VyrnTempKey("Txt_Read"));
    SetCaption(Command4, Caption::Literal(halt.size() > read.size() ? halt : read));
    LocaliseWindow(ctx_, this);
    // Puts the real caption back after the longer one has served for the layout. From then on
    // UstalAktywnoscWFormie sets the caption.
    SetCaption(Command4, "frmVTmp_008");
    // Comes last because it uses the boxes, the timer and the shortcut made above.
    Form_Load();
}

// Defined here, where LiveReading is a complete type, since the smart pointer's destructor has to
// delete it.
frmVyrnTemp::~frmVyrnTemp() = default;

// ---- Opening and closing ----

void frmVyrnTemp::Form_Load() {
    // The position in twips, as the settings store keeps it.
    left_ = StoredTwips(
        ReadIni(ctx_, VyrnTempPositionSection, VyrnTempKey("frmVyrnTempLeft"), QStringLiteral("0")).toInt());
    // An entry that is not a number becomes 0 through toInt. The same left_ and top_ objects
    // convert the pixel position back to the stored form in Unload.
    top_ = StoredTwips(
        ReadIni(ctx_, VyrnTempPositionSection, VyrnTempKey("frmVyrnTempTop"), QStringLiteral("0")).toInt());
    move(left_.pixels(), top_.pixels());
    RefreshWindow();
    timer1_->start();
    emit ctx_.notifier().UpdateMainMenus();
    UstalAktywnoscWFormie();
}

// A refused close returns before anything is changed: the reading goes on and no position is
// saved.
bool frmVyrnTemp::Unload(bool byProgram) {
    // The user closes the window only while the reading is stopped; the program always may.
    if (timer1_->running() && !byProgram)
        return false;
    timer1_->stop();
    UstalAktywnoscWFormie();
    emit ctx_.notifier().UpdateMainMenus();
    SaveIni(ctx_, VyrnTempPositionSection, VyrnTempKey("frmVyrnTempLeft"), QString::number(left_.store(x())));
    SaveIni(ctx_, VyrnTempPositionSection, VyrnTempKey("frmVyrnTempTop"), QString::number(top_.store(y())));
    return true;
}

// ---- Reading the module ----

void frmVyrnTemp::RefreshWindow() {
    // Reads all stored settings of the module in one pass: version, references, averaging times,
    // zero signals and serial number. Typed references that were not sent are overwritten. The
    // scopes end in reverse order, so the busy state is released before the operation.
    const OperationScope operation(ctx_, this);
    const OperationScope busy(ctx_, this, OperationScope::Busy, [this] { UstalAktywnoscWFormie(); });
    ProgressBar1->setValue(0);
    // A value that was not read shows "---": a lost answer's fill bytes are never shown as the module's.
    const QString notRead = QStringLiteral("---");
    const Answer identity = SendFrame(ctx_, UnitAddress(ctx_), CommandCode::Identify, FrameData{});
    // The version is made of bytes 2 and 3 of the answer: 2 and 5 give "2.5".
    lblVersion->setText(QStringLiteral("Module software version: ") +
                        (identity.ok ? QString::number(identity[2]) + u'.' + QString::number(identity[3]) : notRead));
    ProgressBar1->setValue(1);
    for (int i = 0; i < Rows; ++i) {
        RefSig[i]->setText(ReadCell(ctx_, ChannelBlockCell(i, ChannelCell::Reference)).textOr([i](const CellBytes& d) {
            // The cell is signed. A stored 1385 is shown as 138.5 in resistance row 5 but as 1385
            // in row 2.
            const int reference = Signed16Of(d);
            return ResistanceRow(i) ? PlainNumber(reference / 10.0) : PlainNumber(reference);
        }));
    }
    ProgressBar1->setValue(2);
    IrModuleState& ir = UnitReads<IrModuleState>(ctx_);
    for (int i = 0; i < Rows; ++i) {
        const CellRead averaging = ReadCell(ctx_, ChannelBlockCell(i, ChannelCell::AveragingTime));
        ir.AveragingTimes[static_cast<size_t>(i)] = averaging.d[0];
        txtUsred[i]->setText(averaging.ok ? QString::number(averaging.d[0]) : notRead);
    }
    ProgressBar1->setValue(4);
    ReadZeroSignals();
    ProgressBar1->setValue(7);
    Text13->setText(ReadSerialNumber(ctx_).text);
    ProgressBar1->setValue(9);
    ProgressBar1->setValue(0);
}

// Used by the full refresh and after each zero command, which needs no other cell read again.
// ZeroSignals holds 0 for an unread zero as well, so the array alone cannot tell it from a real 0;
// the box is given the optional itself and can.
void frmVyrnTemp::ReadZeroSignals() {
    for (int i = 0; i < Rows; ++i) {
        const std::optional<int32_t> zero = ReadModuleZeroSignal(ctx_, i);
        ZeroSignals[i] = zero.value_or(0);
        Text3[i]->setText(GroupedTextOr(zero));
    }
}

// ---- Live reading ----

void frmVyrnTemp::Command4_Click() {
    if (timer1_->running())
        timer1_->stop();
    else
        timer1_->start();
    emit ctx_.notifier().UpdateMainMenus();
    UstalAktywnoscWFormie();
}

void frmVyrnTemp::ReadLiveCycle() {
    emit ctx_.notifier().UpdateMainMenus();
    UstalAktywnoscWFormie();
    // The timer is tested before each row, so a reading that is stopped during a pass ends at the
    // next row instead of running through all ten.
    for (int i = 0; i < Rows && timer1_->running(); ++i) {
        ProgressBar1->setValue(i);
        // A reading without an answer shows as not read and ends the pass; the next tick tries again.
        const Answer signal = ReadChannelSignal(ctx_, static_cast<uint8_t>(i));
        // The value is requested only after the signal was answered, which spares a second wait on
        // a silent module.
        const Answer value = signal.ok ? ReadChannelValue(ctx_, static_cast<uint8_t>(i)) : Answer{};
        if (!signal.ok || !value.ok) {
            for (QLineEdit* box : {txtSygnalWuV[i], Text2[i], txtWynik[i]})
                box->setText(QStringLiteral("---"));
            if (ResistanceRow(i))
                txtWynikAux[i]->setText(QStringLiteral("---"));
            // The rows below keep the texts of the previous pass.
            break;
        }
        txtSygnalWuV[i]->setText(QString::number(signal.signal()));
        Text2[i]->setText(QString::number(signal.signedWord(3)));
        // The value comes in signed tenths: 235 shows as 23.5, and 65301 is read as -235 and shows
        // as -23.5. A raw word of 0 is shown as no value, not as 0.0.
        txtWynik[i]->setText(value.word(0) == 0 ? QStringLiteral("---") : FormatFixed(value.signedWord(0) / 10.0, 1));
        // This word is taken as unsigned tenths: 1097 shows as 109.7.
        if (ResistanceRow(i))
            txtWynikAux[i]->setText(FormatFixed(value.word(2) / 10.0, 1));
    }
    ProgressBar1->setValue(0);
}

// ---- Enable rules ----

void frmVyrnTemp::UstalAktywnoscWFormie() {
    const bool busy = ctx_.get<CoreState>().OperationBusy;
    // The pointer is tested first because it is empty until the constructor has made the reading.
    const bool reading = timer1_ && timer1_->running();
    for (int i = 0; i < Rows; ++i) {
        txtSygnalWuV[i]->setEnabled(reading);
        Text2[i]->setEnabled(reading);
        txtWynik[i]->setEnabled(reading);
        cmdKal[i]->setEnabled(!busy);
        cmdZeruj[i]->setEnabled(!busy);
        cmdUsun[i]->setEnabled(!busy);
    }
    for (int i = 4; i <= 7; ++i)
        txtWynikAux[i]->setEnabled(reading);
    // Command4 is left out on purpose of the rule: it has to stay usable while busy, as it is the
    // button that halts the reading.
    for (QPushButton* b : {Command16, Command5, Command7, Command1})
        b->setEnabled(!busy);
    // The caption follows the busy flag, not the timer, so it also reads as halt while
    // RefreshWindow holds the busy scope.
    Command4->setText(ctx_.text(VyrnTempKey(busy ? "Txt_Halt" : "Txt_Read")));
    cancel_->setEnabled(busy);
    ProgressBar1->setVisible(busy);
}

// ---- Calibration and zero ----

QString frmVyrnTemp::RowTitle(int row) const {
    // Gives the window title with the channel in brackets, so a message names the row it is about;
    // for row 3 it ends in "3)".
    return ctx_.text(VyrnTempKey("frmVTmp_001")) + QStringLiteral(" (") + ctx_.text(VyrnTempKey("TxtTypElch_001")) +
           QString::number(row) + u')';
}

void frmVyrnTemp::cmdKal_Click(int row) {
    const OperationScope operation(ctx_, this);
    // The box has to be read before RefreshWindow, which replaces its text with the module's
    // stored reference.
    const auto value = ReferenceToSend(row, RefSig[row]->text());
    if (!value) {
        ctx_.ui().messageKey(VyrnTempKey("TxtKolva_001"), MsgButtons::Ok, MsgIcon::Warning);
        return;
    }
    const bool sent = SendCalibrate(ctx_, static_cast<uint8_t>(row), *value);
    RefreshWindow();
    // The refresh shows what the module holds; a calibration it did not answer is told as well.
    if (!sent)
        ctx_.ui().messageWithKeys(VyrnTempKey("TxtMsg_132"), ctx_.text(VyrnTempKey("TxtMsg_132")),
                                  VyrnTempKey("frmVTmp_001"), RowTitle(row), MsgButtons::Ok, MsgIcon::Critical);
}

// Shared path of zeroing and removing a zero; the flag picks both the command and the text that
// reports success.
void frmVyrnTemp::ZeroAction(int row, bool remove) {
    const OperationScope operation(ctx_, this);
    bool failed = false;
    {
        // The inner block ends the busy state before a message is shown, so the window is not left
        // locked while the message waits for the user.
        const OperationScope busy(ctx_, this, OperationScope::Busy, [this] { UstalAktywnoscWFormie(); });
        const auto channel = static_cast<uint8_t>(row);
        failed = !(remove ? SendRemoveZero(ctx_, channel) : SendZero(ctx_, channel, 32768, 0));
        // The zeros are read back after a failed command too, so the boxes show the module's
        // actual state in either case.
        ReadZeroSignals();
    }
    const QString title = RowTitle(row);
    // A zero that the module did not confirm is reported as such, not as done.
    if (failed) {
        ctx_.ui().messageWithKeys(VyrnTempKey("TxtMsg_132"), ctx_.text(VyrnTempKey("TxtMsg_132")),
                                  VyrnTempKey("frmVTmp_001"), title, MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    const QString textKey = VyrnTempKey(remove ? "TxtMsg_046" : "TxtMsg_026");
    ctx_.ui().messageWithKeys(textKey, ctx_.text(textKey), VyrnTempKey("frmVTmp_001"), title, MsgButtons::Ok,
                              MsgIcon::Information);
}

void frmVyrnTemp::cmdZeruj_Click(int row) {
    ZeroAction(row, false);
}

void frmVyrnTemp::cmdUsun_Click(int row) {
    ZeroAction(row, true);
}

void frmVyrnTemp::OpenCallerDialog(const char* name) {
    const OperationScope operation(ctx_, this);
    // Has to be set before the dialog opens, as the dialog finds the window it works for through
    // CallerForm.
    ctx_.get<CoreState>().CallerForm = this;
    ctx_.windows().open(QString::fromLatin1(name), ShowStyle::Modal, this);
}

} // namespace tervo
