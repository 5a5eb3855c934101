/*
 * Drives the service window of an electrochemical gas module: live readings of the toxic channels
 * and a last NTC row, plus calibration, zeroing, gas types, the sensitivity matrix, the baud rate
 * and the factory copy. Design builds the controls from gen_, then Form_Load fills them through
 * Reload and starts the timer that runs ReadLiveCycle. Reload puts the module's cells into the
 * boxes and keeps values and read flags beside them, which the save paths consult before writing.
 * Matrix and baud rate changes write their cells first and send the store command last. The shared
 * OperationBusy flag ends a live pass early and, through UstalAktywnoscWFormie, decides which
 * buttons can be pressed.
 */
#include "modules/frmVyrnElch.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/Conversions.h"
#include "core/CoreState.h"
#include "core/GasTables.h"
#include "core/IniFiles.h"
#include "core/MainWindowSeams.h"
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
#include "link/UnfinishedWrites.h"
#include "link/UnitRoute.h"
#include "modules/frmTypElch.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTime>

namespace tervo {

namespace {

// Row sizes in twips: a row is 330 high and the next starts 380 lower, so 50 stay free between
// them. Row 0 starts at 600, below the column captions at 240, and row 2 at 600 + 380 * 2 = 1360.
constexpr int VyrnElchRowH = 330;
constexpr int RowStep = 380;
constexpr int FirstRow = 600;
constexpr int VyrnElchRowTop(int ch) {
    return FirstRow + RowStep * ch;
}
// Columns of the reference frame.
constexpr int MatrixLeft = 5900;
// Distance from one matrix column to the next; a box is 1100 wide, which leaves a gap of 50.
// Column 2 starts at 5900 + 1150 * 2 = 8200.
constexpr int MatrixStep = 1150;
constexpr int MatrixBoxW = 1100;

const QString PositionSection = QStringLiteral("StartUpPosition");

// Writes the cells in turn and stops at the first write without an answer; false then. Nothing is
// written when one of the cells was not read in the window.
[[nodiscard]] bool WriteStandardCells(AppContext& ctx, const std::vector<elch::CellValue>& cells) {
    // The cell numbers are gathered first so that the whole list is checked before the first
    // write. A refusal then leaves the module untouched, not written up to the cell in question.
    std::vector<int> numbers;
    for (const elch::CellValue& c : cells)
        numbers.push_back(c.cell);
    if (!MayWriteCells(ctx, numbers))
        return false;
    for (const elch::CellValue& c : cells) {
        if (!WriteCellData(ctx, c.cell, c.bytes[0], c.bytes[1], c.bytes[2], c.bytes[3]).ok)
            return false;
    }
    return true;
}

QString VyrnElchKey(const char* key) {
    return QString::fromLatin1(key);
}

// "# ### ##0".
QString Grouped(int64_t v) {
    return GroupedText(v);
}

} // namespace

// ---- Design ----

frmVyrnElch::frmVyrnElch(AppContext& ctx, QWidget* parent) : frmVyrnElch(ctx, parent, WindowName::frmVyrnElch, elch::Classic) {
    // The constructor delegated to has built the boxes and created timer1_ by now. Form_Load uses
    // both, so it can't run earlier.
    Form_Load();
}

// Builds the controls for the given window name and generation but reads nothing. Code that uses
// this constructor has to call Form_Load itself to fill the window and start the live pass.
frmVyrnElch::frmVyrnElch(AppContext& ctx, QWidget* parent, const char* name, const elch::Generation& generation)
    : ServiceWindow(ctx, parent, OnClose::EndServiceWindow), gen_(generation) {
    Design(name);
}

frmVyrnElch::~frmVyrnElch() = default;

// Lays out the whole window from two sizes: N(), the index of the NTC row, and the matrix size m.
// Rows run from 0 to N(), so there are N() + 1 of them, and rowsEnd is the top of the row after
// the last. With N() = 7 that is 600 + 380 * 8 = 3640. The frames below and the window height are
// counted from rowsEnd, so a generation with more channels moves them down without other changes.
void frmVyrnElch::Design(const char* name) {
    const int n = N();
    const int m = gen_.matrixSize();
    const int rowsEnd = VyrnElchRowTop(n + 1);
    DesignWindow(this, name, MatrixLeft + m * MatrixStep + 480, rowsEnd + 4500 + 1200, "frmVElch_001");

    // Readings.
    Place(Frame3, this, "Frame3", {120, 120, 6700, rowsEnd + 600}, "frmVElch_002");
    Place(Label12_1, Frame3, "Label12", {1050, 240, 1150, VyrnElchRowH}, "frmVElch_005");
    Label12_1->setObjectName(ArrayName("Label12", 1));
    Place(Label4, Frame3, "Label4", {2250, 240, 1000, VyrnElchRowH}, "frmVElch_003");
    // The loop includes ch == n, the NTC row, so arrays indexed by row need N() + 1 places. The
    // number label counts from 0 and the name from 1: row 0 reads "0." and "Tox1".
    for (int ch = 0; ch <= n; ++ch) {
        const int y = VyrnElchRowTop(ch);
        const QString rowName = ch == n ? QStringLiteral("NTC") : QStringLiteral("Tox%1").arg(ch + 1);
        Place(Label3, ch, Frame3, "Label3", {120, y, 300, VyrnElchRowH},
              Caption::Literal(QStringLiteral("%1.").arg(ch)));
        Place(Label1, ch, Frame3, "Label1", {450, y, 550, VyrnElchRowH}, Caption::Literal(rowName));
        Place(txtSygnalWuV, ch, Frame3, "txtSygnalWuV", {1050, y, 1150, VyrnElchRowH});
        Place(txtWynik, ch, Frame3, "txtWynik", {2250, y, 1000, VyrnElchRowH});
        Place(lblUnit1, ch, Frame3, "lblUnit1", {3300, y, 600, VyrnElchRowH}, Caption::Literal("---"));
        Place(txtUsred, ch, Frame3, "txtUsred", {3950, y, 500, VyrnElchRowH});
    }
    // The extra box and its ohm label exist on the NTC row alone; ReadLiveCycle fills it when it
    // reaches that channel.
    Place(txtWynikAux, 0, Frame3, "txtWynikAux", {4500, VyrnElchRowTop(n), 1000, VyrnElchRowH});
    Place(Label5_3, Frame3, "Label5", {5550, VyrnElchRowTop(n), 500, VyrnElchRowH}, Caption::Literal("ohm"));
    Label5_3->setObjectName(ArrayName("Label5", 3));
    Place(Command2, Frame3, "Command2", {3950, rowsEnd, 1100, VyrnElchRowH + 30}, "Txt_Change");
    Place(Command4, Frame3, "Command4", {5150, rowsEnd, 1400, VyrnElchRowH + 30}, "frmVElch_014");
    Place(ProgressBar1, Frame3, "ProgressBar1", {120, rowsEnd + 45, 3300, 240});
    ProgressBar1->setTextVisible(false);

    // Gas types.
    Place(Frame5, this, "Frame5", {6940, 120, 2900, rowsEnd + 600}, "frmVElch_006");
    // Gas type boxes and buttons exist for the toxic channels only. Code that touches Text1 or
    // CmdTypGazu has to stop at toxicChannels and not run on to the NTC row.
    for (int ch = 0; ch < gen_.toxicChannels; ++ch) {
        Place(Text1, ch, Frame5, "Text1", {120, VyrnElchRowTop(ch), 1500, VyrnElchRowH});
        Text1[ch]->setReadOnly(true);
        Place(CmdTypGazu, ch, Frame5, "CmdTypGazu", {1680, VyrnElchRowTop(ch) - 15, 1100, VyrnElchRowH + 30},
              "Txt_Change");
    }

    // Serial number and baud rate.
    const int sideLeft = 9960;
    Place(Frame4, this, "Frame4", {sideLeft, 120, 3000, 1200}, Caption::Literal("Serial No"));
    Place(Text13, Frame4, "Text13", {120, 300, 1500, VyrnElchRowH});
    Text13->setReadOnly(true);
    Place(Command16, Frame4, "Command16", {1700, 285, 1150, VyrnElchRowH + 30}, "Txt_Change");
    Place(Frame6, this, "Frame6", {sideLeft, 1440, 3000, 1200}, Caption::Literal("Baudrate"));
    Place(Option1, 0, Frame6, "Option1", {120, 300, 1200, VyrnElchRowH}, Caption::Literal("19200"));
    Place(Option1, 1, Frame6, "Option1", {120, 700, 1200, VyrnElchRowH}, Caption::Literal("38400"));
    Place(Command5, Frame6, "Command5", {1700, 485, 1150, VyrnElchRowH + 30}, "Txt_Change");
    Place(lblVersion, this, "lblVersion", {sideLeft, 2760, 4200, VyrnElchRowH}, Caption::Literal("---"));
    Place(chkResultsSave, this, "chkResultsSave", {sideLeft, 3160, 3000, VyrnElchRowH},
          Caption::Literal("zapis wynikow"));

    // References, zeros and the sensitivity matrix.
    const int refTop = rowsEnd + 840;
    Place(Frame1, this, "Frame1",
          {120, refTop, MatrixLeft + m * MatrixStep + 120, VyrnElchRowTop(n + 1) + 520}, "frmVElch_004");
    for (int ch = 0; ch <= n; ++ch) {
        const int y = VyrnElchRowTop(ch);
        Place(RefSig, ch, Frame1, "RefSig", {120, y, 900, VyrnElchRowH});
        Place(lblJednostka, ch, Frame1, "lblJednostka", {1080, y, 550, VyrnElchRowH},
              Caption::Literal("---"));
        Place(cmdKal, ch, Frame1, "cmdKal", {1680, y - 15, 1000, VyrnElchRowH + 30}, "Txt_Calibrate");
        Place(Text3, ch, Frame1, "Text3", {2740, y, 1100, VyrnElchRowH});
        Place(cmdZeruj, ch, Frame1, "cmdZeruj", {3900, y - 15, 900, VyrnElchRowH + 30}, "Txt_Zero");
        Place(cmdUsun, ch, Frame1, "cmdUsun", {4860, y - 15, 900, VyrnElchRowH + 30}, "Txt_Remove");
    }
    const auto matrixAt = [](int r, int c) {
        return Tw{MatrixLeft + MatrixStep * c, VyrnElchRowTop(r), MatrixBoxW, VyrnElchRowH};
    };
    // One control array name for each matrix row. There are seven names, so matrixSize() can't
    // exceed 7 without adding to this list.
    static const char* const RowNames[] = {"txtCalSig1", "txtCalSig2", "txtCalSig3", "txtCalSig4",
                                           "txtCalSig5", "txtCalSig6", "txtCalSig7"};
    for (int c = 0; c < m; ++c)
        Place(lblMatrixColumn, c, Frame1, "lblMatrixColumn",
              {MatrixLeft + MatrixStep * c, 240, MatrixBoxW, VyrnElchRowH},
              Caption::Literal(QStringLiteral("Tox%1[uV]").arg(c + 1)));
    // The second index of txtCalSig starts at 1, so slot 0 of a row gets no box. A flat entry
    // number i belongs to txtCalSig[i / m][i % m + 1]: with m = 7, entry 16 is row 2, slot 3. The
    // code that fills, checks and saves the matrix relies on this mapping.
    for (int r = 0; r < m; ++r)
        for (int c = 0; c < m; ++c)
            Place(txtCalSig[r], c + 1, Frame1, RowNames[r], matrixAt(r, c));
    // This box lies exactly over the matrix entry in row 5, column 5. ShowMatrix shows one of the
    // two and hides the other, so they aren't seen together.
    Place(Text7, 5, Frame1, "Text7", matrixAt(5, 5));
    Place(lblMatrixNtc, Frame1, "lblMatrixNtc", matrixAt(n, 0), Caption::Literal("NTC[uV]"));
    // The NTC calibration signal stands in the row below the matrix, in column 1 beside its label
    // in column 0.
    Place(Text7, 6, Frame1, "Text7", matrixAt(n, 1));
    const int calButtons = VyrnElchRowTop(n + 1);
    Place(Command9, Frame1, "Command9", {MatrixLeft, calButtons, 1500, VyrnElchRowH + 30},
          Caption::Literal("Save Matrix"));
    Place(cmdStandard, Frame1, "cmdStandard", {MatrixLeft + 1600, calButtons, 2600, VyrnElchRowH + 30},
          "frmVElch_009");
    Place(Command3, Frame1, "Command3", {MatrixLeft + 4300, calButtons, 2600, VyrnElchRowH + 30},
          "frmVElch_010");

    // The window's own buttons.
    const int bottom = refTop + VyrnElchRowTop(n + 1) + 700;
    Place(Command7, this, "Command7", {120, bottom, 1500, VyrnElchRowH + 60}, "frmVElch_013");
    Place(Command6, this, "Command6", {1740, bottom, 2000, VyrnElchRowH + 60}, "frmVElch_015");
    Place(Command8, this, "Command8", {3860, bottom, 2000, VyrnElchRowH + 60}, "frmVElch_016");
    Place(Command1, this, "Command1", {MatrixLeft + m * MatrixStep - 1260, bottom, 1500, VyrnElchRowH + 60},
          "Txt_Close");

    // Room for the widest texts the boxes show.
    for (int ch = 0; ch <= n; ++ch)
        txtSygnalWuV[ch]->setText(QStringLiteral("-8 388 608"));

    // The timer object has to exist before the clickAfterTick lines below, which register the
    // buttons with it. It isn't started here; Form_Load does that after the first full read.
    timer1_ = std::make_unique<LiveReading>(ctx_, this, IntervalMs, [this] { ReadLiveCycle(); });
    // Escape presses Command4, the button that starts and stops the live reading.
    // UstalAktywnoscWFormie enables the shortcut only while an operation is busy, so Escape
    // doesn't start a reading in an idle window.
    cancel_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(cancel_, &QShortcut::activated, Command4, &QPushButton::click);

    // Close and Start/Stop are connected directly and don't wait for a pass to end. Stop has to
    // work in the middle of a pass, which is what it is there to interrupt.
    connect(Command1, &QPushButton::clicked, this, [this] { close(); });
    connect(Command4, &QPushButton::clicked, this, &frmVyrnElch::Command4_Click);
    // The buttons that exchange with the module act after a pass that waits for its answer.
    timer1_->clickAfterTick(Command7, [this] { Reload(0); });
    timer1_->clickAfterTick(Command5, [this] { Command5_Click(); });
    timer1_->clickAfterTick(Command16, [this] { Command16_Click(); });
    timer1_->clickAfterTick(Command2, [this] { Command2_Click(); });
    timer1_->clickAfterTick(Command9, [this] { Command9_Click(); });
    timer1_->clickAfterTick(cmdStandard, [this] { cmdStandard_Click(); });
    timer1_->clickAfterTick(Command3, [this] { Command3_Click(); });
    timer1_->clickAfterTick(Command8, [this] { Command8_Click(); });
    timer1_->clickAfterTick(Command6, [this] { Command6_Click(); });
    // Each lambda captures ch by value. A reference to the loop variable would no longer be valid
    // when the button is clicked.
    for (int ch = 0; ch <= n; ++ch) {
        timer1_->clickAfterTick(cmdKal[ch], [this, ch] { cmdKal_Click(ch); });
        timer1_->clickAfterTick(cmdZeruj[ch], [this, ch] { cmdZeruj_Click(ch); });
        timer1_->clickAfterTick(cmdUsun[ch], [this, ch] { cmdUsun_Click(ch); });
    }
    for (int ch = 0; ch < gen_.toxicChannels; ++ch)
        timer1_->clickAfterTick(CmdTypGazu[ch], [this, ch] { CmdTypGazu_Click(ch); });

    LocaliseWindow(ctx_, this);
    // The sample numbers had to stay in the boxes until LocaliseWindow had run. They are cleared
    // now so that they can't be taken for readings.
    for (int ch = 0; ch <= n; ++ch)
        txtSygnalWuV[ch]->clear();
}

// ---- Opening and closing ----

void frmVyrnElch::Form_Load() {
    // KeepsPosition() decides here and in Unload alike, so a window that doesn't restore its place
    // doesn't overwrite the stored one either.
    if (KeepsPosition()) {
        // The position in twips, as the settings file keeps it.
        const double left =
            ReadIni(ctx_, PositionSection, VyrnElchKey("frmVyrnElchLeft"), VyrnElchKey("0")).toDouble();
        const double top =
            ReadIni(ctx_, PositionSection, VyrnElchKey("frmVyrnElchTop"), VyrnElchKey("0")).toDouble();
        // The stored text was read as a double and is cut to a whole number here: "1234.5" gives
        // 1234, where toInt would have given 0. A text that isn't a number gives 0, the same as a
        // missing entry.
        left_ = StoredTwips(static_cast<int>(left));
        top_ = StoredTwips(static_cast<int>(top));
        move(left_.pixels(), top_.pixels());
    }
    // The full read comes before the timer starts, because ReadLiveCycle formats results with the
    // decimal-point codes that Reload puts into ChannelDpCode.
    Reload(0);
    timer1_->start();
    // ReadLiveCycle sets the bar to the channel number, 0 to N(), so N() is the full bar.
    ProgressBar1->setMaximum(N());
    ProgressBar1->setVisible(true);
    emit ctx_.notifier().UpdateMainMenus();
    // Called after start() because the rules ask the timer whether it runs; called earlier, the
    // reading boxes would stay disabled.
    UstalAktywnoscWFormie();
}

// Returns false to refuse the close. While the live reading runs, the user has to stop it first; a
// close by the program goes through and stops the timer here.
bool frmVyrnElch::Unload(bool byProgram) {
    if (timer1_->running() && !byProgram)
        return false;
    // Stopped before the two calls below, so that the enable rules and the main menus are worked
    // out for a window that no longer reads.
    timer1_->stop();
    UstalAktywnoscWFormie();
    emit ctx_.notifier().UpdateMainMenus();
    if (KeepsPosition()) {
        SaveIni(ctx_, PositionSection, VyrnElchKey("frmVyrnElchLeft"), QString::number(left_.store(x())));
        SaveIni(ctx_, PositionSection, VyrnElchKey("frmVyrnElchTop"), QString::number(top_.store(y())));
    }
    return true;
}

// ---- Reading the module ----

// The identification (WersjaSoft): the version is answer bytes 2 and 3.
QString frmVyrnElch::ReadVersion() {
    // Bytes 20 and 7 of the answer give "20.7", the lowest version for which Reload sets
    // FullMatrix. Without an answer the text is "---", which Reload shows as it is.
    const Answer a = SendFrame(ctx_, UnitAddress(ctx_), CommandCode::Identify, FrameData{});
    return a.ok ? QString::number(a[2]) + u'.' + QString::number(a[3]) : QStringLiteral("---");
}

// Gives the index in Text7 of the box for a channel's calibration signal: 6 for the NTC row, 5 for
// channel 5, and -1 for a channel without a box, whose signal cell Reload then doesn't read. The
// NTC row is tested first, so it gets 6 whatever its number is.
int frmVyrnElch::CalibrationSignalBox(int ch) const {
    if (ch == N())
        return 6;
    return ch == 5 ? 5 : -1;
}

// Reads the module again and refreshes the boxes. With flag -1 it stops after the channel part:
// gas, range, zero shift, unit and averaging. With another value it also reads the version, zeros,
// references, matrix, baud rate and serial number. That second part overwrites what the user typed
// into the reference and matrix boxes without saving it.
void frmVyrnElch::Reload(int flag) {
    const OperationScope operation(ctx_, this, MainWindowDuringOperations());
    setCursor(Qt::WaitCursor);
    {
        // The busy scope has a block of its own, so it ends before the cursor is put back. Its
        // callback applies the enable rules, which lock the buttons during this long run of
        // exchanges.
        const OperationScope busy(ctx_, this, OperationScope::Busy, [this] { UstalAktywnoscWFormie(); });
        ModuleServiceState& m = UnitReads<ModuleServiceState>(ctx_);
        IrModuleState& ir = UnitReads<IrModuleState>(ctx_);
        const int device = UnitTypeCode(ctx_);
        // A value that was not read shows "---" (an editable box nothing): a lost answer's fill bytes
        // are never shown as the module's.
        const QString notRead = QStringLiteral("---");
        for (int ch = 0; ch <= N(); ++ch) {
            const CellRead descriptor = ReadCell(ctx_, elch::DescriptorCell(ch));
            const ChannelDescriptor d = ChannelDescriptor::Of(descriptor.d);
            // Keeps the descriptor's bytes in the window for later use: CmdTypGazu_Click hands the
            // unit byte and decimal-point code to the dialog, and ReadLiveCycle formats results
            // with the code.
            KeepDescriptor(d, ch, ChannelTypeByte, ChannelOptionByte, ChannelUnitByte, ChannelDpCode);
            m.ChannelGasCodes[ch] = d.type;
            if (ch < gen_.toxicChannels)
                Text1[ch]->setText(descriptor.ok ? ElectrochemicalGasName(d.type) : notRead);
            m.ChannelMaxRange[ch] = ChannelRange::Of(ReadCell(ctx_, elch::RangeCell(ch)).d).maximum;
            m.ChannelZeroShiftBytes[ch] = ReadCell(ctx_, elch::ZeroShiftCell(ch)).d[0];
            const QString unit = descriptor.ok ? PhysicalUnitName(d.unit, device) : notRead;
            lblJednostka[ch]->setText(unit);
            lblUnit1[ch]->setText(unit);
            const CellRead averaging = ReadCell(ctx_, elch::AveragingCell(ch));
            ir.AveragingTimes[ch] = averaging.d[0];
            txtUsred[ch]->setText(averaging.ok ? QString::number(averaging.d[0]) : notRead);
        }
        // The loop has just put the descriptor's unit here. The NTC row's reference is given in
        // ohms, so this label is replaced, while lblUnit1 keeps the unit of the live result.
        lblJednostka[N()]->setText(QStringLiteral("Ohm"));
        // Counts the NTC row too: with N() = 7 the module has 8 averaging times, in places 0 to 7.
        ir.AveragingChannelsOwn = N() + 1;

        if (flag != -1) {
            const QString version = ReadVersion();
            lblVersion->setText(QStringLiteral("Module software version: ") + version);
            // A version text that can't be compared raises TypeMismatchError. It then counts as a
            // module without the full matrix, and the rest of the read goes on.
            try {
                FullMatrix = VersionAtLeast(version, QStringLiteral("20.7"));
            } catch (const TypeMismatchError&) {
                FullMatrix = false;
            }
            for (int ch = 0; ch <= N(); ++ch) {
                const CellRead zero = ReadCell(ctx_, elch::ZeroSignalCell(ch));
                // An unread zero is held as 0 but shown as "---", so the number alone doesn't tell
                // whether the module answered.
                ZeroSignals[ch] = zero.ok ? Signed24Of(zero.d) : 0;
                Text3[ch]->setText(zero.ok ? Grouped(ZeroSignals[ch]) : notRead);
                const CellRead reference = ReadCell(ctx_, elch::ReferenceCell(ch));
                // Kept apart from the box because the user can type a number into an empty one.
                // ReadMatrixBoxes refuses to save a reference marked here until a full Reload has
                // read it.
                ReferenceUnread[ch] = !reference.ok;
                // A reference that was not read stays empty: Calibrate then asks for one.
                RefSig[ch]->setText(reference.textOr([](const CellBytes& d) { return Grouped(Signed16Of(d)); }));
                const int box = CalibrationSignalBox(ch);
                if (box >= 0) {
                    const CellRead signal = ReadCell(ctx_, elch::CalibrationSignalCell(ch));
                    Text7[box]->setText(signal.ok ? Grouped(Signed24Of(signal.d)) : notRead);
                }
            }
            for (int i = 0; i < gen_.cells(); ++i) {
                const CellRead entry = ReadCell(ctx_, elch::MatrixCell(i));
                // Three things are kept for an entry: whether it was read, its number, and its
                // four raw bytes. SaveMatrix needs all three to tell an untouched entry from an
                // edited one and to send the untouched one back byte for byte.
                MatrixRead[i] = entry.ok;
                MatrixValues[i] = entry.ok ? Signed24Of(entry.d) : 0;
                MatrixCellsRead[i] = entry.d;
            }
            ShowMatrix();
            // A rate that was not read selects neither option.
            const CellRead rate = ReadCell(ctx_, elch::BaudRateCell);
            // The code is in byte 1 of the cell. A lost answer gives -1, which matches neither 0
            // nor 1 in ShowBaudRate.
            BaudRateCode = rate.ok ? rate.d[1] : -1;
            ShowBaudRate();
            Text13->setText(ReadSerialNumber(ctx_).text);
        }
    }
    unsetCursor();
}

// Fills the boxes from the kept arrays, without asking the module, and then shows or hides the
// sixth row and column according to FullMatrix. Hidden boxes are filled too, and ReadMatrixBoxes
// still checks them, so a save always covers gen_.cells() entries.
void frmVyrnElch::ShowMatrix() {
    const int n = gen_.matrixSize();
    // An entry that was not read shows nothing of the module.
    for (int i = 0; i < gen_.cells(); ++i)
        txtCalSig[i / n][i % n + 1]->setText(MatrixRead[i] ? Grouped(MatrixValues[i]) : QString());
    // The sixth row and column of the matrix, or channel 5's calibration signal in their place.
    constexpr int Sixth = 5;
    // One loop handles both lines: k runs along the sixth row and down the sixth column. The
    // corner entry is set twice to the same state. The matrix must have at least six rows for
    // these indexes to exist.
    for (int k = 0; k < n; ++k) {
        txtCalSig[Sixth][k + 1]->setVisible(FullMatrix);
        txtCalSig[k][Sixth + 1]->setVisible(FullMatrix);
    }
    lblMatrixColumn[Sixth]->setVisible(FullMatrix);
    Text7[5]->setVisible(!FullMatrix);
}

void frmVyrnElch::ShowBaudRate() {
    // A code other than 0 and 1 selects neither option.
    for (int i = 0; i < 2; ++i) {
        // Qt doesn't let the checked button of an auto-exclusive group be unchecked by
        // setChecked(false). With the property left on, a code of -1 would leave the old rate
        // selected, so it is switched off for the change and on again for the user's clicks.
        Option1[i]->setAutoExclusive(false);
        Option1[i]->setChecked(BaudRateCode == i);
        Option1[i]->setAutoExclusive(true);
    }
}

// ---- Enable rules ----

void frmVyrnElch::UstalAktywnoscWFormie() {
    const CoreState& core = ctx_.get<CoreState>();
    const bool busy = core.OperationBusy;
    // timer1_ is tested first because it is empty until Design has created it.
    const bool reading = timer1_ && timer1_->running();
    for (int ch = 0; ch <= N(); ++ch) {
        txtSygnalWuV[ch]->setEnabled(reading);
        txtWynik[ch]->setEnabled(reading);
        cmdKal[ch]->setEnabled(!busy);
        cmdZeruj[ch]->setEnabled(!busy);
        cmdUsun[ch]->setEnabled(!busy);
    }
    txtWynikAux[0]->setEnabled(reading);
    // Command4 is missing from this list on purpose: it has to stay usable while the window is
    // busy, since it is then the Stop button.
    for (QPushButton* b : {cmdStandard, Command3, Command5, Command2, Command7, Command1})
        b->setEnabled(!busy);
    // The matrix and the baud rate are actions like the others: only while nothing runs.
    for (QWidget* w : std::initializer_list<QWidget*>{Command9, Option1[0], Option1[1]})
        w->setEnabled(!busy);
    const bool service = core.ServiceMode;
    for (QPushButton* b : {Command6, Command8, Command16})
        b->setEnabled(service && !busy);
    for (int ch = 0; ch < gen_.toxicChannels; ++ch)
        CmdTypGazu[ch]->setEnabled(service && !busy);
    cancel_->setEnabled(busy);
    // The caption follows the busy flag and not the timer. "Txt_Stop" appears while an operation
    // is under way; between operations the caption depends on service mode.
    Command4->setText(ctx_.text(VyrnElchKey(busy ? "Txt_Stop" : (service ? "frmVElch_014" : "frmQYRA_014"))));
}

// ---- Live reading ----

void frmVyrnElch::Command4_Click() {
    if (timer1_->running())
        timer1_->stop();
    else
        timer1_->start();
    // Asks the timer for its state after the change, so the bar shows what really happened and not
    // what was requested.
    const bool on = timer1_->running();
    ProgressBar1->setVisible(on);
    // The factory copy sets the maximum to its own cell count. It is put back to N() here, or the
    // bar would hardly move during a live pass.
    ProgressBar1->setMaximum(N());
    emit ctx_.notifier().UpdateMainMenus();
    UstalAktywnoscWFormie();
}

// One pass of the live reading: for each channel the raw signal first, then the computed value.
// The busy flag is looked at again after both exchanges, because it can drop during the wait; the
// answer is then thrown away and the pass ends. An early end also skips the file record and leaves
// the bar at the channel reached.
void frmVyrnElch::ReadLiveCycle() {
    const OperationScope operation(ctx_, this, MainWindowDuringOperations());
    const CoreState& core = ctx_.get<CoreState>();
    for (int ch = 0; ch <= N(); ++ch) {
        if (!core.OperationBusy)
            return;
        ProgressBar1->setValue(ch);
        // A reading without an answer shows as not read and ends the pass; the next tick tries again.
        const Answer signal = ReadChannelSignal(ctx_, static_cast<uint8_t>(ch));
        if (!core.OperationBusy)
            return;
        if (!signal.ok) {
            txtSygnalWuV[ch]->setText(QStringLiteral("---"));
            return;
        }
        txtSygnalWuV[ch]->setText(Grouped(signal.signal()));
        const Answer value = ReadChannelValue(ctx_, static_cast<uint8_t>(ch));
        if (!core.OperationBusy)
            return;
        if (!value.ok) {
            txtWynik[ch]->setText(QStringLiteral("---"));
            return;
        }
        // Data bytes 0 and 1 both zero are shown as "---" and not as a number. If either is
        // nonzero, the value is formatted with the channel's decimal-point code.
        txtWynik[ch]->setText(value.data(0) != 0 || value.data(1) != 0
                                  ? elch::FormatChannelValue(ChannelDpCode[ch], value.signedWord(0))
                                  : QStringLiteral("---"));
        // The NTC answer carries a further word, shown as a plain whole number beside the result.
        if (ch == N())
            txtWynikAux[0]->setText(QString::number(value.word(2)));
    }
    // Reached only when every channel has answered both questions, so a record isn't made up of
    // values from two passes.
    if (chkResultsSave->isChecked())
        SaveResultToFile();
    ProgressBar1->setValue(0);
}

void frmVyrnElch::SaveResultToFile() {
    // Created at the first record and kept for the window's life. The data folder is therefore
    // read once; a later change of it doesn't move the file.
    if (!csv_)
        csv_ = std::make_unique<ResultsCsv>(ctx_.get<CoreState>().DataFolder + QStringLiteral("/Results.csv"));
    // The header begins with a Time column that has no partner in values, because the time goes to
    // record() separately. With N() = 7 there are 1 + 2 * 8 = 17 headings and 16 values. Keep both
    // lists in the same order when adding a column.
    QStringList header{QStringLiteral("Time")};
    QStringList values;
    for (int ch = 0; ch <= N(); ++ch) {
        const QString name = Label1[ch]->text();
        header << name + u'[' + lblUnit1[ch]->text() + u']' << name + u'[' + Label12_1->text() + u']';
        // The box shows the signal in groups, such as "-12 345", and the file gets -12345. The
        // wide limits are there only because the function asks for a range. A text that isn't a
        // number, such as "---", is written unchanged.
        const auto signal = elch::WholeNumberIn(txtSygnalWuV[ch]->text(), INT64_MIN / 2, INT64_MAX / 2);
        values << txtWynik[ch]->text() << (signal ? QString::number(*signal) : txtSygnalWuV[ch]->text());
    }
    QString error;
    if (!csv_->record(header, values, QTime::currentTime(), &error))
        ctx_.ui().messageWithKeys(VyrnElchKey("TxtMsg_064"),
                                  ctx_.text(VyrnElchKey("TxtMsg_064")) + u' ' + error, {}, {}, MsgButtons::Ok,
                                  MsgIcon::Critical);
}

// ---- Settings ----

void frmVyrnElch::Command5_Click() {
    // Option1[1] is the 38400 button and gives code 1; otherwise the code is 0, for 19200.
    const uint8_t code = Option1[1]->isChecked() ? 1 : 0;
    const int held = BaudRateCode;
    bool kept = false;
    {
        // The code is written and read back, and stored only when the module holds it; nothing is
        // sent after a step without an answer. The options show the code the module keeps: the new
        // one once stored, else the one it held before.
        const OperationScope operation(ctx_, this, MainWindowDuringOperations());
        // The && chain below keeps the order: the store command goes out only when the read-back
        // answered and byte 1 equals the code written.
        if (WriteCellByte(ctx_, elch::BaudRateCell, elch::BaudRateOffset, code)) {
            const CellRead back = ReadCell(ctx_, elch::BaudRateCell);
            kept = back.ok && back.d[1] == code && SendStoreSettings(ctx_);
        }
        // A change that stops puts back the code it wrote (link/UnfinishedWrites.h): the module
        // measures with the code the options show, and no later store keeps the other one.
        if (!kept)
            StopRunningAction(ctx_);
        BaudRateCode = kept ? code : held;
        ShowBaudRate();
    }
    // Shown after the block has closed the operation scope, so the message box doesn't hold the
    // operation open while it waits for the user.
    if (!kept)
        ctx_.ui().messageKey(VyrnElchKey("TxtMsg_049"), MsgButtons::Ok, MsgIcon::Critical);
}

void frmVyrnElch::Command16_Click() {
    const OperationScope operation(ctx_, this, MainWindowDuringOperations());
    // Set before the window opens, so that it already points here when the opened window's code
    // runs.
    ctx_.get<CoreState>().CallerForm = this;
    ctx_.windows().open(WindowName::frmSerialIR, ShowStyle::Modal, this);
}

void frmVyrnElch::Command2_Click() {
    const OperationScope operation(ctx_, this, MainWindowDuringOperations());
    ctx_.get<CoreState>().CallerForm = this;
    ctx_.windows().open(WindowName::frmAVRTimeIR, ShowStyle::Modal, this);
}

// Lets the user change one channel's gas settings in the modal dialog. Preset comes before
// runModal because it reads the channel and fills the boxes the user is about to see. If load
// gives no frmTypElch, the cast yields null and only the reload happens.
void frmVyrnElch::CmdTypGazu_Click(int ch) {
    const OperationScope operation(ctx_, this, MainWindowDuringOperations());
    ctx_.get<CoreState>().CallerForm = this;
    if (auto* dialog = qobject_cast<frmTypElch*>(ctx_.windows().load(WindowName::frmTypElch, this))) {
        dialog->Preset(ch, ChannelUnitByte[ch], ChannelDpCode[ch]);
        ctx_.ui().runModal(dialog);
    }
    // The short reload is enough for gas, unit, decimal point and range. It leaves the reference
    // and matrix boxes alone, so numbers typed there but not yet saved survive a visit to the
    // dialog.
    Reload(-1);
}

// ---- Calibration ----

void frmVyrnElch::cmdKal_Click(int ch) {
    // The reference is checked before anything is sent. An empty box, as left by a reference that
    // wasn't read, ends here with a warning.
    const auto reference = elch::WholeNumberIn(RefSig[ch]->text(), elch::ReferenceMinimum, elch::ReferenceMaximum);
    if (!reference) {
        ctx_.ui().messageKey(VyrnElchKey("frmVElch_031"), MsgButtons::Ok, MsgIcon::Warning);
        return;
    }
    bool sent = false;
    {
        const OperationScope operation(ctx_, this, MainWindowDuringOperations());
        sent = SendCalibrate(ctx_, static_cast<uint8_t>(ch), static_cast<double>(*reference));
        // Runs whether or not the calibration was confirmed, so the boxes show the module's state
        // in both cases. Being a full reload, it replaces unsaved matrix entries as well.
        Reload(0);
    }
    // The reload shows what the module holds; a calibration it did not confirm is told as well.
    if (!sent)
        ctx_.ui().messageKey(VyrnElchKey("TxtMsg_006"), MsgButtons::Ok, MsgIcon::Critical);
}

// Common path of zeroing and removing a zero: send the command, read the zero signal back, then
// copy the channel's block to its backup. Only the command differs; a removed zero is backed up
// like a new one.
void frmVyrnElch::ZeroAction(int ch, bool remove) {
    bool done = false;
    {
        const OperationScope operation(ctx_, this, MainWindowDuringOperations());
        const OperationScope busy(ctx_, this, OperationScope::Busy, [this] { UstalAktywnoscWFormie(); });
        const auto channel = static_cast<uint8_t>(ch);
        done = remove ? SendRemoveZero(ctx_, channel) : SendZero(ctx_, channel, 32768, 0);
        // Read back even when the command wasn't confirmed, since the module may have carried it
        // out and only the answer was lost.
        const CellRead zero = ReadCell(ctx_, elch::ZeroSignalCell(ch));
        ZeroSignals[ch] = zero.ok ? Signed24Of(zero.d) : 0;
        Text3[ch]->setText(zero.ok ? Grouped(ZeroSignals[ch]) : QStringLiteral("---"));
        // The block is copied only after a zeroing the module confirmed: a copy of the block as it
        // stood before would overwrite the backup with nothing new.
        done = done && zero.ok && BackupChannelBlock(ch).ok();
    }
    // A zeroing the module did not confirm, a zero signal not read or a block copy that stopped is told.
    if (!done)
        ctx_.ui().messageKey(VyrnElchKey("TxtMsg_006"), MsgButtons::Ok, MsgIcon::Critical);
}

void frmVyrnElch::cmdZeruj_Click(int ch) {
    ZeroAction(ch, false);
}

void frmVyrnElch::cmdUsun_Click(int ch) {
    ZeroAction(ch, true);
}

// Opens scopes of its own although ZeroAction already holds a pair, so it can also be called by
// itself; the scopes nest.
CopyResult frmVyrnElch::BackupChannelBlock(int ch) {
    const OperationScope operation(ctx_, this, MainWindowDuringOperations());
    const OperationScope busy(ctx_, this, OperationScope::Busy, [this] { UstalAktywnoscWFormie(); });
    return elch::BackupChannelBlock(ctx_, ch);
}

// Turns the boxes into numbers for SaveMatrix, or shows a message and returns false at the first
// box that fails. After false the lists may be partly filled and must not be used. For the older
// generation references stays empty, which SaveMatrix takes as a save of the matrix alone.
bool frmVyrnElch::ReadMatrixBoxes(std::vector<int32_t>& matrix, std::vector<int>& references) {
    const int n = gen_.matrixSize();
    matrix.clear();
    references.clear();
    for (int i = 0; i < gen_.cells(); ++i) {
        const auto v = elch::WholeNumberIn(txtCalSig[i / n][i % n + 1]->text(), elch::MatrixMinimum, elch::MatrixMaximum);
        if (!v) {
            ctx_.ui().messageKey(VyrnElchKey("frmVElch_030"), MsgButtons::Ok, MsgIcon::Warning);
            txtCalSig[i / n][i % n + 1]->setFocus();
            return false;
        }
        matrix.push_back(static_cast<int32_t>(*v));
    }
    // The newer generation saves the references with the matrix: every one as read from the module.
    if (gen_.toxicChannels == elch::Seven.toxicChannels) {
        QStringList unread;
        // Unread references are collected and named in one message, so the user sees the full list
        // at once. Typing a number into such a box doesn't help, since the flag changes only with
        // a full Reload.
        for (int ch = 0; ch < gen_.toxicChannels; ++ch) {
            if (ReferenceUnread[ch])
                unread << Label1[ch]->text();
        }
        if (!unread.isEmpty()) {
            ctx_.ui().messageWithKeys(VyrnElchKey("frmVElch_NotRead"),
                                      ctx_.text(VyrnElchKey("frmVElch_NotRead")) + u'\n' + unread.join(u'\n'),
                                      {}, {}, MsgButtons::Ok, MsgIcon::Critical);
            return false;
        }
        for (int ch = 0; ch < gen_.toxicChannels; ++ch) {
            // Comes after the unread check: an unread reference has an empty box and would
            // otherwise be reported here as a wrong number.
            const auto v = elch::WholeNumberIn(RefSig[ch]->text(), elch::ReferenceMinimum, elch::ReferenceMaximum);
            if (!v) {
                ctx_.ui().messageKey(VyrnElchKey("frmVElch_031"), MsgButtons::Ok, MsgIcon::Warning);
                RefSig[ch]->setFocus();
                return false;
            }
            references.push_back(static_cast<int>(*v));
        }
    }
    return true;
}

// Lists the cells a save writes, references before matrix entries, in the order SaveMatrix writes
// them. It feeds MayWriteCells, so a cell added to the save has to be added here too, or it would
// be written without that check.
std::vector<int> frmVyrnElch::MatrixCells(bool withReferences) const {
    std::vector<int> cells;
    if (withReferences) {
        for (int ch = 0; ch < gen_.toxicChannels; ++ch)
            cells.push_back(elch::ReferenceCell(ch));
    }
    for (int i = 0; i < gen_.cells(); ++i)
        cells.push_back(elch::MatrixCell(i));
    return cells;
}

// Writes references, then matrix entries, then the store command. The saved flag stands in the
// loop conditions, so the first failure ends both loops and skips the store. An empty references
// list leaves the reference cells untouched.
void frmVyrnElch::SaveMatrix(const std::vector<int32_t>& matrix, const std::vector<int>& references) {
    const OperationScope operation(ctx_, this, MainWindowDuringOperations());
    bool saved = true;
    {
        const OperationScope busy(ctx_, this, OperationScope::Busy, [this] { UstalAktywnoscWFormie(); });
        // Nothing is written when a cell of the save was not read in the window; the first exchange
        // without an answer ends the save before the store command, so the module keeps its old
        // matrix; a reference cell is written back only with the bytes read from it.
        saved = MayWriteCells(ctx_, MatrixCells(!references.empty()));
        for (size_t ch = 0; saved && ch < references.size(); ++ch) {
            const int cell = elch::ReferenceCell(static_cast<int>(ch));
            // A reference takes up only bytes 0 and 1 of its cell. The cell is read again just
            // before the write so that bytes 2 and 3 go back as the module holds them now.
            const CellRead held = ReadCell(ctx_, cell);
            const CellBytes ref = elch::ReferenceBytes(references[ch]);
            saved = held.ok && WriteCellData(ctx_, cell, ref[0], ref[1], held.d[2], held.d[3]).ok;
        }
        for (size_t i = 0; saved && i < matrix.size(); ++i) {
            // An entry left as read goes back with the bytes read; an entry changed is written whole
            // from its number.
            const bool asRead = MatrixRead[i] && matrix[i] == MatrixValues[i];
            const CellBytes b = asRead ? MatrixCellsRead[i] : elch::MatrixBytes(matrix[i]);
            saved = WriteCellData(ctx_, elch::MatrixCell(static_cast<int>(i)), b[0], b[1], b[2], b[3]).ok;
        }
        saved = saved && SendStoreSettings(ctx_);
        // A save that stopped, on a read too, puts back what it wrote (link/UnfinishedWrites.h).
        if (!saved)
            StopRunningAction(ctx_);
        // After a failure this runs once the written cells have been dealt with above, so the
        // boxes show the module's values and not the rejected input.
        Reload(0);
    }
    if (!saved)
        ctx_.ui().messageKey(VyrnElchKey("TxtMsg_049"), MsgButtons::Ok, MsgIcon::Critical);
}

void frmVyrnElch::Command9_Click() {
    // The matrix entries are all written: none may be one the window could not read (its box then
    // shows nothing of the module).
    {
        const OperationScope operation(ctx_, this, MainWindowDuringOperations());
        // Tested before the boxes are parsed. An unread entry has an empty box, which
        // ReadMatrixBoxes would report as a wrong number when the real cause is a failed read.
        // References are left out here because ReadMatrixBoxes reports those by channel name.
        if (!MayWriteCells(ctx_, MatrixCells(false))) {
            ctx_.ui().messageKey(VyrnElchKey("TxtMsg_049"), MsgButtons::Ok, MsgIcon::Critical);
            return;
        }
    }
    std::vector<int32_t> matrix;
    std::vector<int> references;
    if (ReadMatrixBoxes(matrix, references))
        SaveMatrix(matrix, references);
}

void frmVyrnElch::cmdStandard_Click() {
    const OperationScope operation(ctx_, this, MainWindowDuringOperations());
    bool written = true;
    {
        const OperationScope busy(ctx_, this, OperationScope::Busy, [this] { UstalAktywnoscWFormie(); });
        const bool yes =
            ctx_.ui().messageKey(VyrnElchKey("frmVElch_020"), MsgButtons::YesNo, MsgIcon::Question,
                                 VyrnElchKey("frmVElch_009")) == MsgResult::Yes;
        if (yes) {
            // One flag for each toxic channel, taken from the gas name on display. "---" stands
            // for a descriptor that wasn't read as well, so such a channel counts as one without
            // gas.
            std::vector<bool> hasGas;
            for (int ch = 0; ch < gen_.toxicChannels; ++ch) {
                const QString gas = Text1[ch]->text();
                hasGas.push_back(gas != QLatin1String("---") && gas != QLatin1String("???"));
            }
            const elch::StandardGasValues v = elch::StandardGas(gen_, hasGas);
            if (gen_.toxicChannels == elch::Seven.toxicChannels) {
                // The newer generation shows the values in the boxes and saves them as the matrix.
                const int n = gen_.matrixSize();
                // The numbers are put into the boxes for display only; SaveMatrix gets them
                // directly and not through ReadMatrixBoxes. Its closing Reload then replaces them
                // with what the module holds.
                for (size_t i = 0; i < v.matrix.size(); ++i)
                    txtCalSig[i / n][i % n + 1]->setText(QString::number(v.matrix[i]));
                for (size_t ch = 0; ch < v.references.size(); ++ch)
                    RefSig[ch]->setText(QString::number(v.references[ch]));
                SaveMatrix(v.matrix, v.references);
            } else {
                // Matrix and references go into one list, so WriteStandardCells can check every
                // cell before it writes the first.
                std::vector<elch::CellValue> cells;
                for (size_t i = 0; i < v.matrix.size(); ++i)
                    cells.push_back({elch::MatrixCell(static_cast<int>(i)), elch::MatrixBytes(v.matrix[i])});
                for (size_t ch = 0; ch < v.references.size(); ++ch)
                    cells.push_back({elch::ReferenceCell(static_cast<int>(ch)), elch::ReferenceBytes(v.references[ch])});
                written = WriteStandardCells(ctx_, cells);
            }
        }
    }
    Reload(0);
    StoreStandardCalibration(written);
}

void frmVyrnElch::Command3_Click() {
    const OperationScope operation(ctx_, this, MainWindowDuringOperations());
    bool written = true;
    {
        const OperationScope busy(ctx_, this, OperationScope::Busy, [this] { UstalAktywnoscWFormie(); });
        // The cells and their values come ready from StandardTemperature for this generation; no
        // box is read. False means that a cell wasn't allowed to be written or that a write got no
        // answer.
        written = WriteStandardCells(ctx_, elch::StandardTemperature(gen_));
    }
    Reload(0);
    StoreStandardCalibration(written);
}

// The store command follows the reload only when every cell was written: a calibration the module did
// not take whole is told, and what it took is not stored.
void frmVyrnElch::StoreStandardCalibration(bool written) {
    if (!written || !SendStoreSettings(ctx_))
        ctx_.ui().messageKey(VyrnElchKey("TxtMsg_049"), MsgButtons::Ok, MsgIcon::Critical);
}

// ---- Factory backup ----

void frmVyrnElch::StartFactoryProgress() {
    // The copy reports a cell index counted from 0, so the last one, FactoryCellCount - 1, fills
    // the bar. The old maximum isn't kept; Command4_Click sets its own.
    ProgressBar1->setMaximum(elch::FactoryCellCount - 1);
    ProgressBar1->setValue(0);
    ProgressBar1->setVisible(true);
}

// Copies the working cells to the backup area: the first cell number is the source, the second the
// target. RestoreFactoryCells makes the same call with the two exchanged, so mixing them up would
// overwrite the wrong copy.
CopyResult frmVyrnElch::SaveFactoryCells() {
    const OperationScope operation(ctx_, this, MainWindowDuringOperations());
    const OperationScope busy(ctx_, this, OperationScope::Busy, [this] { UstalAktywnoscWFormie(); });
    return CopyCells(ctx_, elch::FactoryFirstCell, elch::FactoryBackupCell, elch::FactoryCellCount,
                     [this](int i) { ProgressBar1->setValue(i); });
}

CopyResult frmVyrnElch::RestoreFactoryCells() {
    const OperationScope operation(ctx_, this, MainWindowDuringOperations());
    const OperationScope busy(ctx_, this, OperationScope::Busy, [this] { UstalAktywnoscWFormie(); });
    return CopyCells(ctx_, elch::FactoryBackupCell, elch::FactoryFirstCell, elch::FactoryCellCount,
                     [this](int i) { ProgressBar1->setValue(i); });
}

void frmVyrnElch::Command8_Click() {
    // Saving overwrites the backup the unit holds: asked like the restore.
    if (ctx_.ui().messageKey(VyrnElchKey("frmVElch_032"), MsgButtons::YesNo, MsgIcon::Critical,
                             VyrnElchKey("TxtMsg_143")) != MsgResult::Yes)
        return;
    StartFactoryProgress();
    const CopyResult copied = SaveFactoryCells();
    // Hidden before the result is looked at, so the bar goes away after a failed copy too.
    ProgressBar1->setVisible(false);
    if (!copied.ok())
        ctx_.ui().messageKey(VyrnElchKey("TxtMsg_049"), MsgButtons::Ok, MsgIcon::Critical);
}

void frmVyrnElch::Command6_Click() {
    const QString question = ctx_.text(VyrnElchKey("TxtMsg_137")) + u'\n' +
                             ctx_.text(VyrnElchKey("TxtMsg_138")) + u'\n' +
                             ctx_.text(VyrnElchKey("TxtMsg_139"));
    if (ctx_.ui().messageWithKeys(VyrnElchKey("TxtMsg_137"), question, VyrnElchKey("TxtMsg_143"),
                                  ctx_.text(VyrnElchKey("TxtMsg_143")), MsgButtons::YesNo,
                                  MsgIcon::Critical) != MsgResult::Yes)
        return;
    // Opened only after the user has agreed; the question itself is asked outside any operation.
    const OperationScope operation(ctx_, this, MainWindowDuringOperations());
    StartFactoryProgress();
    // The copy is stored before the window says the factory copy is back. A copy that stopped is told
    // and neither stored nor read again; a store without an answer is told after the window read what
    // the module holds.
    const bool copied = RestoreFactoryCells().ok();
    ProgressBar1->setVisible(false);
    // The && keeps a partly restored set of cells from being stored. stored is false both when the
    // copy stopped and when the store got no answer, so the single test below covers both.
    const bool stored = copied && SendStoreSettings(ctx_);
    // The restored cells may differ from what the boxes show, so a full read follows a complete
    // copy, even when the store failed.
    if (copied)
        Reload(0);
    if (!stored) {
        ctx_.ui().messageKey(VyrnElchKey("TxtMsg_049"), MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    const QString done = ctx_.text(VyrnElchKey("TxtMsg_140")) + u'\n' +
                         ctx_.text(VyrnElchKey("TxtMsg_141")) + u'\n' +
                         ctx_.text(VyrnElchKey("TxtMsg_143"));
    ctx_.ui().messageWithKeys(VyrnElchKey("TxtMsg_140"), done, VyrnElchKey("TxtMsg_065"),
                              ctx_.text(VyrnElchKey("TxtMsg_065")), MsgButtons::Ok, MsgIcon::Information);
}

} // namespace tervo
