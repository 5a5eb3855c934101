/*
 * Runs the service window of a multi-channel measuring module: it lays out the controls, shows the
 * module's cells and live signals, and writes settings and calibrations back. The constructor
 * builds the controls, fills them through Reload and then starts the timer that drives
 * ReadLiveCycle. User actions open an operation scope and exchange with the module, and those that
 * change channels or calibration read the affected values again so that the boxes follow the
 * module. UstalAktywnoscWFormie derives which controls are enabled from the busy flag, the service
 * mode, the timer and the descriptors that could not be read. Values shared with the dialogs
 * travel through ModuleServiceState and the window's own members.
 */
#include "modules/frmVyrnMulti.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/Conversions.h"
#include "core/CoreState.h"
#include "core/GasTables.h"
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
#include "link/WriteVerify.h"
#include "modules/SensorTypeDialogs.h"
#include "modules/diaTypMulti.h"
#include "variables/VariableState.h"
#include "variables/VariableTable.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>

namespace tervo {

namespace {

constexpr int VyrnMultiRowH = 330;
constexpr int VyrnMultiButtonH = 330;
// Rows are 380 apart, which leaves a gap of 50 under a box 330 high. Channel 9 starts at 560 + 380
// * 9 = 3980 and ends at 4310, still inside Frame3 with its height of 4400.
constexpr int ReadRow(int ch) {
    return 560 + 380 * ch;
}
// Calibration rows 0 to 9 and 14 (channel 4's second point, right under it).
constexpr int CalRow(int row) {
    // Rows 0 to 4 keep their position, the second point takes position 5, and rows 5 to 9 move
    // down by one. So the second point lies at 560 + 380 * 5 = 2460, row 5 at 2840 and row 9 at
    // 4360, which ends above the buttons at 4900.
    return 560 + 380 * (row == multi::SecondPointRow ? 5 : (row <= 4 ? row : row + 1));
}

QString VyrnMultiKey(const char* key) {
    return QString::fromLatin1(key);
}

// The texts are appended without a separator, so a caller that needs a space or line break adds it
// itself.
QString Joined(AppContext& ctx, std::initializer_list<const char*> keys) {
    QString text;
    for (const char* k : keys)
        text += ctx.text(VyrnMultiKey(k));
    return text;
}

// Label5 is indexed by the position in this list, while txtWynikAux is indexed by the channel
// number: channel 9 has Label5[3] but txtWynikAux[9].
constexpr int AuxChannels[] = {0, 1, 2, 9};
// The order matters: the position in this list also selects the bytes of a channel in cells 60, 18
// and 19 when Reload reads them.
constexpr int ToxChannels[] = {6, 7};

} // namespace

// Controls are placed first, because the captions and connections further down use the pointers
// that Place fills. The exchange with the module comes last, when every box it writes to exists.
frmVyrnMulti::frmVyrnMulti(AppContext& ctx, QWidget* parent) : ServiceWindow(ctx, parent, OnClose::EndServiceWindow) {
    DesignWindow(this, WindowName::frmVyrnMulti, 17000, 8400, "TxtMult_001");

    // Readings.
    Place(Frame3, this, "Frame3", {120, 120, 8600, 4400}, "TxtMult_003");
    Place(Label13, Frame3, "Label13", {1150, 220, 1150, 285});
    Place(Label4, Frame3, "Label4", {2350, 220, 1300, 285}, "TxtMult_003");
    Place(Label17, Frame3, "Label17", {4200, 220, 1300, 285}, "TxtMult_006");
    Place(Label21, Frame3, "Label21", {6000, 220, 1100, 285}, "TxtMult_007");
    Place(Label2, Frame3, "Label2", {7250, 220, 1200, 285}, "TxtMult_009");
    Place(Label22, Frame3, "Label22", {120, 220, 980, 285}, "TxtCpu_024");
    for (int ch = 0; ch < Channels; ++ch) {
        const int y = ReadRow(ch);
        const multi::Channel& c = multi::ChannelOf(ch);
        Place(Label3, ch, Frame3, "Label3", {120, y, 300, VyrnMultiRowH},
              Caption::Literal(QString::number(ch) + u'.'));
        Place(Label1, ch, Frame3, "Label1", {450, y, 650, VyrnMultiRowH}, Caption::Literal(c.name));
        Place(txtSygnalWuV, ch, Frame3, "txtSygnalWuV", {1150, y, 1150, VyrnMultiRowH});
        // Text2 lies exactly over txtSygnalWuV and is hidden at once; ReadLiveCycle still fills it
        // with the converter value.
        Place(Text2, ch, Frame3, "Text2", {1150, y, 1150, VyrnMultiRowH});
        Text2[ch]->hide();
        Place(txtWynik, ch, Frame3, "txtWynik", {2350, y, 1150, VyrnMultiRowH});
        Place(lblTypKanalu, ch, Frame3, "lblTypKanalu", {3550, y, 550, VyrnMultiRowH},
              Caption::Literal(c.unit));
        Place(txtUsred, ch, Frame3, "txtUsred", {6000, y, 500, VyrnMultiRowH});
        txtUsred[ch]->setReadOnly(true);
        Place(Label23, ch, Frame3, "Label23", {6550, y, 300, VyrnMultiRowH}, "TxtMult_016");
        Place(Check1, ch, Frame3, "Check1", {7250, y, 400, VyrnMultiRowH});
    }
    // These captions replace the names the loop has just given channels 6 and 7: the same
    // translated word, followed by 0 and 1.
    SetCaption(Label1[6], Caption::Literal(ctx_.text(VyrnMultiKey("TxtMult_020")) + u'0'));
    SetCaption(Label1[7], Caption::Literal(ctx_.text(VyrnMultiKey("TxtMult_020")) + u'1'));
    for (int i = 0; i < 4; ++i) {
        const int ch = AuxChannels[i];
        Place(txtWynikAux, ch, Frame3, "txtWynikAux", {4200, ReadRow(ch), 1000, VyrnMultiRowH});
        Place(Label5, i, Frame3, "Label5", {5250, ReadRow(ch), 650, VyrnMultiRowH});
    }

    // References, calibration, zeroing.
    Place(Frame1, this, "Frame1", {8840, 120, 8040, 5500}, "TxtMult_004");
    Place(Label15, Frame1, "Label15", {120, 220, 1200, 285});
    Place(Label16, Frame1, "Label16", {4900, 220, 1500, 285});
    Place(Label12_1, Frame1, "Label12", {1800, 220, 1150, 285});
    // Label12_1 is a single pointer, so the array-style object name for element 1 has to be set by
    // hand after Place.
    Label12_1->setObjectName(ArrayName("Label12", 1));
    for (int row : multi::Rows()) {
        const int y = CalRow(row);
        Place(RefSig, row, Frame1, "RefSig", {120, y, 1100, VyrnMultiRowH});
        Place(Text7, row, Frame1, "Text7", {1800, y, 1150, VyrnMultiRowH});
        Place(cmdKal, row, Frame1, "cmdKal", {3000, y - 15, 1400, VyrnMultiButtonH}, "TxtMult_005");
    }
    // The unit labels are numbered 0 to 10 without a gap, unlike the rows: label 10 stands beside
    // the second point, whose row number is multi::SecondPointRow.
    for (int i = 0; i <= 10; ++i) {
        const int row = i == 10 ? multi::SecondPointRow : i;
        Place(lblJednostka, i, Frame1, "lblJednostka", {1250, CalRow(row), 500, VyrnMultiRowH},
              Caption::Literal(i == 10 ? "hPa" : multi::ChannelOf(i).refUnit));
    }
    // The channel number serves as the row number here, so the zero controls line up with the
    // channel's first calibration row; the second-point row has none.
    for (int ch = 0; ch < Channels; ++ch) {
        const int y = CalRow(ch);
        Place(Text3, ch, Frame1, "Text3", {4450, y, 1150, VyrnMultiRowH});
        Place(cmdZeruj, ch, Frame1, "cmdZeruj", {5650, y - 15, 1100, VyrnMultiButtonH}, "Txt_Zero");
        Place(cmdUsun, ch, Frame1, "cmdUsun", {6800, y - 15, 1100, VyrnMultiButtonH}, "Txt_Del");
    }
    Place(Command3, Frame1, "Command3", {120, 4900, 1100, VyrnMultiButtonH}, Caption::Literal("20,95%"));
    Place(Command2, Frame1, "Command2", {1300, 4900, 1100, VyrnMultiButtonH}, Caption::Literal("+15hPa"));
    Place(Command4, Frame1, "Command4", {2500, 4900, 3000, VyrnMultiButtonH}, "TxtMult_013");

    // Toxic channels.
    Place(Frame5, this, "Frame5", {120, 4640, 8600, 1400}, "TxtMult_011");
    for (int i = 0; i < 2; ++i) {
        const int ch = ToxChannels[i];
        const int y = 300 + 450 * i;
        Place(Text1, ch, Frame5, "Text1", {120, y, 1200, VyrnMultiRowH});
        Place(Text4, ch, Frame5, "Text4", {1400, y, 900, VyrnMultiRowH});
        Place(Text5, ch, Frame5, "Text5", {2400, y, 900, VyrnMultiRowH});
        Place(Text6, ch, Frame5, "Text6", {3400, y, 900, VyrnMultiRowH});
        Place(CmdTypGazu, ch, Frame5, "CmdTypGazu", {4400, y - 15, 1300, VyrnMultiButtonH}, "Txt_Change");
        for (QLineEdit* box : {Text1[ch], Text4[ch], Text5[ch], Text6[ch]})
            box->setReadOnly(true);
    }

    // Module.
    Place(Frame4, this, "Frame4", {120, 6160, 8600, 1100}, "TxtMult_008");
    Place(Label9, Frame4, "Label9", {120, 320, 1200, VyrnMultiRowH}, "TxtMult_012");
    Place(Text13, Frame4, "Text13", {1350, 320, 1300, VyrnMultiRowH});
    Text13->setReadOnly(true);
    Place(Command16, Frame4, "Command16", {2700, 305, 1200, VyrnMultiButtonH}, "Txt_Change");
    Place(Command5, Frame4, "Command5", {4200, 305, 1200, VyrnMultiButtonH}, "Txt_Change");
    Place(lblVersion, Frame4, "lblVersion", {120, 700, 6500, VyrnMultiRowH}, Caption::Literal("---"));

    Place(Frame2, this, "Frame2", {8840, 5740, 5200, 800}, "TxtMult_010");
    Place(Command8, Frame2, "Command8", {120, 300, 1600, VyrnMultiButtonH}, "TxtCpu_010");
    Place(Command9, Frame2, "Command9", {1800, 300, 1600, VyrnMultiButtonH}, "TxtCpu_005");
    Place(cmdDefault, Frame2, "cmdDefault", {3480, 300, 1600, VyrnMultiButtonH}, "Txt_Factory");
    Place(Frame6, this, "Frame6", {14160, 5740, 2720, 800}, "TxtMult_019");
    Place(Command10, Frame6, "Command10", {120, 300, 1300, VyrnMultiButtonH}, "Txt_Change");

    Place(ProgressBar1, this, "ProgressBar1", {8840, 6700, 8040, VyrnMultiRowH});
    Place(cmdOdczyt, this, "cmdOdczyt", {8840, 7400, 1700, VyrnMultiButtonH + 45});
    Place(Command7, this, "Command7", {10640, 7400, 1700, VyrnMultiButtonH + 45}, "Txt_Refresh");
    Place(Command1, this, "Command1", {15180, 7400, 1700, VyrnMultiButtonH + 45}, "Txt_Close");
    // The bar counts cells from 0, so its last value is one below the number of cells copied.
    ProgressBar1->setRange(0, multi::FactoryCells - 1);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();

    const QString microvolts = Joined(ctx_, {"TxtCpu_022", "frmRel_019"});
    SetCaption(Label13, Caption::Literal(ctx_.text(VyrnMultiKey("TxtMult_002")) + u' ' + microvolts));
    SetCaption(Label16, Caption::Literal(ctx_.text(VyrnMultiKey("TxtCpu_021")) + u' ' + microvolts));
    SetCaption(Label15, "TxtCpu_023");
    SetCaption(Label12_1, Caption::Literal(microvolts));
    SetCaption(lblJednostka[0], Caption::Literal(microvolts));
    SetCaption(Label5[0], Caption::Literal(microvolts));
    for (int i : {1, 2, 9})
        SetCaption(lblJednostka[i], "TxtMult_014");
    // These are positions in AuxChannels, not channels: 1, 2 and 3 stand for channels 1, 2 and 9,
    // the same ones whose reference units were set just above.
    for (int i = 1; i <= 3; ++i)
        SetCaption(Label5[i], "TxtMult_014");
    for (QLabel* l : {lblJednostka[3], lblTypKanalu[3]})
        SetCaption(l, "TxtMult_017");
    for (QLabel* l : {lblJednostka[4], lblJednostka[10], lblTypKanalu[4]})
        SetCaption(l, "TxtMult_018");
    for (QLabel* l : {lblJednostka[8], lblTypKanalu[8]})
        SetCaption(l, "TxtMult_015");

    // FirstTickMs only applies to the first tick after a start; ReadLiveCycle then changes the
    // interval to IntervalMs.
    timer1_ = std::make_unique<LiveReading>(ctx_, this, FirstTickMs, [this] { ReadLiveCycle(); });
    cancel_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape goes through the button's click, which does nothing while the button is disabled, so
    // the shortcut obeys the same rules as the mouse.
    connect(cancel_, &QShortcut::activated, cmdOdczyt, &QPushButton::click);

    connect(Command1, &QPushButton::clicked, this, [this] { close(); });
    connect(Command7, &QPushButton::clicked, this, [this] { Reload(); });
    connect(cmdOdczyt, &QPushButton::clicked, this, &frmVyrnMulti::cmdOdczyt_Click);
    for (int ch = 0; ch < Channels; ++ch) {
        // The clicked signal comes from the user only. Reload can therefore call setChecked on
        // these boxes without starting a write to the module.
        connect(Check1[ch], &QCheckBox::clicked, this, [this, ch] { Check1_MouseUp(ch); });
        connect(cmdZeruj[ch], &QPushButton::clicked, this, [this, ch] { cmdZeruj_Click(ch); });
        connect(cmdUsun[ch], &QPushButton::clicked, this, [this, ch] { cmdUsun_Click(ch); });
    }
    for (int row : multi::Rows())
        connect(cmdKal[row], &QPushButton::clicked, this, [this, row] { cmdKal_Click(row); });
    for (int ch : ToxChannels)
        connect(CmdTypGazu[ch], &QPushButton::clicked, this, [this, ch] { CmdTypGazu_Click(ch); });
    connect(Command4, &QPushButton::clicked, this, &frmVyrnMulti::Command4_Click);
    connect(Command3, &QPushButton::clicked, this, &frmVyrnMulti::Command3_Click);
    connect(Command2, &QPushButton::clicked, this, &frmVyrnMulti::Command2_Click);
    connect(Command16, &QPushButton::clicked, this, [this] { OpenCallerDialog(WindowName::diaSerial); });
    connect(Command5, &QPushButton::clicked, this, [this] { OpenCallerDialog(WindowName::diaAVRTime); });
    connect(Command8, &QPushButton::clicked, this, &frmVyrnMulti::SaveFactoryCells);
    connect(Command9, &QPushButton::clicked, this, &frmVyrnMulti::RestoreFactoryCells);
    connect(cmdDefault, &QPushButton::clicked, this, [this] { ShowNotImplemented(ctx_); });

    // Room for the widest texts the boxes and the reading button show.
    for (QLineEdit* box : txtSygnalWuV)
        box->setText(QStringLiteral("-8 388 608"));
    const QString halt = ctx_.text(VyrnMultiKey("Txt_Halt"));
    const QString read = ctx_.text(VyrnMultiKey("Txt_Read"));
    // The longer word is picked by its number of characters. It is only a placeholder:
    // UstalAktywnoscWFormie sets the word that fits the current state.
    cmdOdczyt->setText(halt.size() > read.size() ? halt : read);
    // The sample texts have to be in place during this call, so the signal boxes are cleared only
    // afterwards.
    LocaliseWindow(ctx_, this);
    for (QLineEdit* box : txtSygnalWuV)
        box->clear();

    // Reload must come before the live reading, because ReadLiveCycle formats each value with the
    // ChannelDpCode that Reload stores.
    Reload();
    // The handler toggles the reading; the timer is not running yet, so this call starts it.
    cmdOdczyt_Click();
}

// Defined here, where LiveReading is a complete type, which deleting the object behind timer1_
// requires.
frmVyrnMulti::~frmVyrnMulti() = default;

// A live reading goes on only while OperationBusy is set, so nothing that writes to the module is
// enabled until the reading has been halted.
bool frmVyrnMulti::Editable() const {
    const CoreState& core = ctx_.get<CoreState>();
    return !core.OperationBusy && core.ServiceMode;
}

bool frmVyrnMulti::Unload(bool byProgram) {
    // The user closes the window only while the reading is stopped; the program always may.
    if (timer1_->running() && !byProgram)
        return false;
    // The timer stops before the live reading is signed off, so that no further cycle starts for a
    // window that is going away. It can still be running here only when the program closes the
    // window.
    timer1_->stop();
    SetLiveReading(ctx_, this, false);
    return true;
}

// ---- Reading the module ----

void frmVyrnMulti::Reload() {
    // Both scopes last until the function returns. The busy scope is declared second and so ends
    // first; it is handed UstalAktywnoscWFormie because the enabled state of the controls depends
    // on the busy flag.
    const OperationScope operation(ctx_, this);
    const OperationScope busy(ctx_, this, OperationScope::Busy, [this] { UstalAktywnoscWFormie(); });
    ModuleServiceState& m = UnitReads<ModuleServiceState>(ctx_);
    // A value that was not read shows "---": a lost answer's fill bytes are never shown as the module's.
    const QString notRead = QStringLiteral("---");

    // Bytes 2 and 3 of the answer form the version: 3 and 7 are shown as "VyrnMulti, ver.3.7".
    const Answer identity = SendFrame(ctx_, UnitAddress(ctx_), CommandCode::Identify, FrameData{});
    lblVersion->setText(QStringLiteral("VyrnMulti, ver.") +
                        (identity.ok ? QString::number(identity[2]) + u'.' + QString::number(identity[3]) : notRead));

    // Only entries 0, 2 and 9 are used, as fallback names for temperature channels whose type has
    // no name of its own; the empty entries just keep the index equal to the channel.
    const QString defaultNames[Channels] = {QStringLiteral("Tgas"), {}, QStringLiteral("Tamb"), {}, {}, {}, {}, {}, {},
                                            QStringLiteral("Tint")};
    for (int ch = 0; ch < Channels; ++ch) {
        const CellRead read = ReadCell(ctx_, ChannelBlockCell(ch, ChannelCell::Descriptor));
        // The descriptor arrays are filled below even after a failed read, so this flag is the
        // only sign that their content does not count. UstalAktywnoscWFormie uses it to lock the
        // channel's checkbox and its gas button.
        DescriptorUnread[ch] = !read.ok;
        const ChannelDescriptor d = ChannelDescriptor::Of(read.d);
        KeepDescriptor(d, ch, ChannelTypeByte, ChannelOptionByte, ChannelUnitByte, ChannelDpCode);
        // Types 0 and 255 both count as switched off; 255 is the one Check1_MouseUp writes when
        // the user clears the box.
        Check1[ch]->setChecked(read.ok && d.type != 0 && d.type != 255);
        if (ch == 0 || ch == 2 || ch == 9) {
            const QString name = TemperatureChannelName(d.type);
            Label1[ch]->setText(name == QLatin1String("---") ? defaultNames[ch] : name);
        }
        if (ch == 6 || ch == 7) {
            // The gas code goes into the shared state because RunGasDialog presets its dialog from
            // there and Check1_MouseUp takes the chosen code from there.
            m.ChannelGasCodes[ch] = d.type;
            Text1[ch]->setText(read.ok ? ElectrochemicalGasName(d.type) : notRead);
            lblJednostka[ch]->setText(PhysicalUnitName(d.unit, UnitTypeCode(ctx_)));
            lblTypKanalu[ch]->setText(lblJednostka[ch]->text());
        }
    }
    // Cell 60 holds one byte for each toxic channel, while cells 18 and 19 hold two bytes for
    // each, low byte first. If cell 18 reads 10, 0, 44, 1, channel 6 gets 10 and channel 7 gets 44
    // + 256 * 1 = 300.
    const CellRead shifts = ReadCell(ctx_, 60);
    const CellRead so2 = ReadCell(ctx_, 18);
    const CellRead no = ReadCell(ctx_, 19);
    for (int i = 0; i < 2; ++i) {
        const int ch = ToxChannels[i];
        m.ChannelZeroShiftBytes[ch] = shifts.d[static_cast<size_t>(i)];
        m.So2Corrections[ch] = so2.d[2 * i] + 256 * so2.d[2 * i + 1];
        m.NoCorrections[ch] = no.d[2 * i] + 256 * no.d[2 * i + 1];
        // The values above are stored whether or not the read succeeded, so whoever takes them
        // from the shared state has to look at these flags first.
        m.ZeroShiftRead[ch] = shifts.ok;
        m.So2Read[ch] = so2.ok;
        m.NoRead[ch] = no.ok;
        Text4[ch]->setText(shifts.ok ? QString::number(m.ChannelZeroShiftBytes[ch]) : notRead);
        Text5[ch]->setText(so2.ok ? QString::number(m.So2Corrections[ch]) : notRead);
        Text6[ch]->setText(no.ok ? QString::number(m.NoCorrections[ch]) : notRead);
    }
    for (int ch = 0; ch < Channels; ++ch) {
        // The ranges are only kept in the shared state together with their read flag; no box of
        // this window shows them.
        const CellRead range = ReadCell(ctx_, ChannelBlockCell(ch, ChannelCell::Value));
        m.ChannelMinRange[ch] = ChannelRange::Of(range.d).minimum;
        m.ChannelMaxRange[ch] = ChannelRange::Of(range.d).maximum;
        m.RangeRead[ch] = range.ok;
    }
    ReadZeroSignals();
    IrModuleState& ir = UnitReads<IrModuleState>(ctx_);
    for (int ch = 0; ch < Channels; ++ch) {
        const CellRead averaging = ReadCell(ctx_, ChannelBlockCell(ch, ChannelCell::AveragingTime));
        ir.AveragingTimes[static_cast<size_t>(ch)] = averaging.d[0];
        txtUsred[ch]->setText(averaging.ok ? QString::number(averaging.d[0]) : notRead);
    }
    for (int row : multi::Rows()) {
        // A row stands for a channel and two of its cells, so channel 4 appears twice with a
        // different pair. The reference's text depends on the row and needs the lambda, whereas
        // SignalText works from the bytes alone.
        const multi::CalibrationRow r = multi::RowOf(row);
        RefSig[row]->setText(ReadCell(ctx_, ChannelBlockCell(r.channel, r.refCell)).textOr([row](const CellBytes& d) {
            return multi::ReferenceText(row, d);
        }));
        Text7[row]->setText(ReadCell(ctx_, ChannelBlockCell(r.channel, r.signalCell)).textOr(multi::SignalText));
    }
    Text13->setText(ReadSerialNumber(ctx_).text);
}

void frmVyrnMulti::ReadZeroSignals() {
    for (int ch = 0; ch < Channels; ++ch) {
        const std::optional<int32_t> zero = ReadModuleZeroSignal(ctx_, ch);
        // The array holds 0 for a lost answer as well as for a true zero. The box is filled from
        // the optional itself, which still knows the difference.
        ZeroSignals[ch] = zero.value_or(0);
        Text3[ch]->setText(GroupedTextOr(zero));
    }
}

// ---- Enable rules ----

void frmVyrnMulti::UstalAktywnoscWFormie() {
    // Three conditions cover the controls: the value boxes follow this window's reading, whatever
    // writes to the module needs Editable, and reloading or closing only needs the program to be
    // idle. The null test on timer1_ below covers a call before the constructor has created the
    // timer.
    const bool busy = ctx_.get<CoreState>().OperationBusy;
    // The window's own reading, not the program-wide flag: a window beside reads on its own.
    const bool reading = timer1_ && timer1_->running();
    const bool editable = Editable();
    for (int ch = 0; ch < Channels; ++ch) {
        txtSygnalWuV[ch]->setEnabled(reading);
        Text2[ch]->setEnabled(reading);
        txtWynik[ch]->setEnabled(reading);
        cmdKal[ch]->setEnabled(editable);
        // The two-point channel is calibrated at two references and has no zeroing, so both of its
        // zero buttons stay disabled in every state.
        cmdZeruj[ch]->setEnabled(editable && ch != multi::TwoPointChannel);
        cmdUsun[ch]->setEnabled(editable && ch != multi::TwoPointChannel);
        // A channel whose descriptor was not read is not switched from a guess.
        Check1[ch]->setEnabled(editable && !DescriptorUnread[ch]);
    }
    for (int ch : AuxChannels)
        txtWynikAux[ch]->setEnabled(reading);
    cmdKal[multi::SecondPointRow]->setEnabled(editable);
    for (QPushButton* b : {Command16, Command5, Command2, Command3, Command4, Command8, Command9})
        b->setEnabled(editable);
    // A gas can be changed only on a channel that is switched on, so the checkbox must already
    // show the module's state when this runs.
    for (int ch : ToxChannels)
        CmdTypGazu[ch]->setEnabled(editable && Check1[ch]->isChecked() && !DescriptorUnread[ch]);
    for (QPushButton* b : {Command7, Command1, cmdDefault})
        b->setEnabled(!busy);
    cmdOdczyt->setText(ctx_.text(VyrnMultiKey(reading ? "Txt_Halt" : "Txt_Read")));
    // The busy flag is also set during this window's own reading, and then the button must stay
    // usable to halt it. When something else keeps the program busy, no reading can be started.
    cmdOdczyt->setEnabled(!busy || reading);
    // Escape works only while there is a reading to halt; otherwise the toggling button would
    // start one.
    cancel_->setEnabled(busy && reading);
}

// ---- Live reading ----

void frmVyrnMulti::cmdOdczyt_Click() {
    // One handler both starts and halts. The interval is set back to FirstTickMs at each start
    // because the previous run left it at IntervalMs.
    if (timer1_->running()) {
        timer1_->stop();
    } else {
        timer1_->setInterval(FirstTickMs);
        timer1_->start();
    }
    // The program-wide state is updated before the menus and the enable rules are refreshed, so
    // that both are worked out from the new state.
    SetLiveReading(ctx_, this, timer1_->running());
    emit ctx_.notifier().UpdateMainMenus();
    UstalAktywnoscWFormie();
}

void frmVyrnMulti::ReadLiveCycle() {
    timer1_->setInterval(IntervalMs);
    for (int ch = 0; ch < Channels; ++ch) {
        // Tested before each channel and not once per cycle, so a reading halted midway ends
        // before the next exchange instead of running through the remaining channels.
        if (!ctx_.get<CoreState>().OperationBusy || !timer1_->running()) {
            timer1_->stop();
            return;
        }
        // A lost answer ends the cycle but not the reading: the channels already read keep their
        // new values, the others keep the old ones, and the next tick starts again at channel 0.
        const Answer signal = ReadChannelSignal(ctx_, static_cast<uint8_t>(ch));
        if (!signal.ok)
            return;
        // The converter value is shown in the hidden Text2, and its sign is passed on to AuxText
        // below.
        const int converter = signal.signedWord(3);
        txtSygnalWuV[ch]->setText(GroupedText(signal.signal()));
        Text2[ch]->setText(QString::number(converter));
        const Answer value = ReadChannelValue(ctx_, static_cast<uint8_t>(ch));
        if (!value.ok)
            return;
        txtWynik[ch]->setText(multi::ValueText(ctx_, ch, value, ChannelDpCode[ch]));
        // Only the channels in AuxChannels have a box here, so AuxText must return an empty text
        // for the others; a text for channel 3, for example, would be written through a null
        // pointer. An empty text also leaves the last shown value in place.
        const QString aux = multi::AuxText(ch, value, converter < 0);
        if (!aux.isEmpty())
            txtWynikAux[ch]->setText(aux);
    }
}

// ---- Channels on and off ----

bool frmVyrnMulti::RunSensorDialog(const char* name, int ch) {
    // The channel and the calling window are left in Tag and CallerForm before the dialog is
    // loaded, since load itself receives only the name and the parent. The chosen type comes back
    // in TypCzujnikaTemp or TypCzujnikaPress.
    Tag = QString::number(ch);
    ctx_.get<CoreState>().CallerForm = this;
    auto* dialog = qobject_cast<SensorTypeDialog*>(ctx_.windows().load(QString::fromLatin1(name), this));
    if (dialog == nullptr)
        return false;
    dialog->ChannelActivity = 1;
    // The guard turns null if the dialog is deleted while it runs modally; the result then counts
    // as a cancel even if it was Accepted.
    const QPointer<SensorTypeDialog> guard(dialog);
    const int result = ctx_.ui().runModal(dialog);
    return !guard.isNull() && result == QDialog::Accepted;
}

bool frmVyrnMulti::RunGasDialog(int ch) {
    ctx_.get<CoreState>().CallerForm = this;
    auto* dialog = qobject_cast<diaTypMulti*>(ctx_.windows().load(WindowName::diaTypMulti, this));
    if (dialog == nullptr)
        return false;
    // This dialog gets its channel and current settings directly, so Tag is not needed as it is in
    // RunSensorDialog.
    dialog->Preset(ch, UnitReads<ModuleServiceState>(ctx_).ChannelGasCodes[ch], ChannelDpCode[ch], ChannelUnitByte[ch]);
    const QPointer<diaTypMulti> guard(dialog);
    const int result = ctx_.ui().runModal(dialog);
    return !guard.isNull() && result == QDialog::Accepted;
}

void frmVyrnMulti::CmdTypGazu_Click(int ch) {
    const OperationScope operation(ctx_, this);
    // Nothing is written here. After an accepted dialog the whole window is read again, so the
    // gas, unit and corrections come from the module and not from the dialog.
    if (RunGasDialog(ch))
        Reload();
}

void frmVyrnMulti::Check1_MouseUp(int ch) {
    const OperationScope operation(ctx_, this);
    const multi::Channel& c = multi::ChannelOf(ch);
    // The box has already changed when clicked arrives, so its state is the one the user wants. A
    // cleared box skips the dialogs and goes straight to writing 255.
    int code = 255;
    if (Check1[ch]->isChecked()) {
        bool chosen = true;
        switch (c.on) {
        case multi::OnCode::TemperatureDialog:
            // The member is loaded with the current type before the dialog opens and read back
            // afterwards, so a dialog that leaves it alone yields the type the channel already
            // had.
            TypCzujnikaTemp = ChannelTypeByte[ch];
            chosen = RunSensorDialog(WindowName::diaSensorTemp, ch);
            code = TypCzujnikaTemp;
            break;
        case multi::OnCode::PressureDialog:
            TypCzujnikaPress = ChannelTypeByte[ch];
            chosen = RunSensorDialog(WindowName::diaSensorPress, ch);
            code = TypCzujnikaPress;
            break;
        case multi::OnCode::GasDialog:
            chosen = RunGasDialog(ch);
            code = UnitReads<ModuleServiceState>(ctx_).ChannelGasCodes[ch];
            break;
        case multi::OnCode::Fixed:
            // Channels with a fixed code ask nothing: chosen stays true and the code from the
            // channel table is written.
            code = c.code;
            break;
        }
        if (!chosen) {
            // Closed without saving: nothing is written, the box shows the module's state again.
            Check1[ch]->setChecked(ChannelTypeByte[ch] != 0 && ChannelTypeByte[ch] != 255);
            return;
        }
        // For these three temperature types the user is told whether a variable with the channel's
        // name is present. The message is for information only; the type is written below in
        // either case.
        if (c.on == multi::OnCode::TemperatureDialog && (code == 20 || code == 21 || code == 30)) {
            const QString name = TemperatureChannelName(code);
            VariableState& v = ctx_.get<VariableState>();
            v.PickedVariable = FindBlockIndex(ctx_, name);
            // The search may return an index outside the table, so IsSlot has to come before the
            // table is accessed.
            const bool present = VariableTable::IsSlot(v.PickedVariable) && VariableTableOf(ctx_)[v.PickedVariable].Present;
            const QString key = VyrnMultiKey(present ? "TxtBlk_016" : "TxtBlk_017");
            ctx_.ui().messageWithKeys(key, name + QStringLiteral(": ") + ctx_.text(key), {}, {}, MsgButtons::Ok,
                                      MsgIcon::Information);
        }
    }
    // A verified write is followed by a full reload, which also refreshes the menus' channel data
    // held here; a failed one only restores the enabled state and reports the error.
    if (WriteChannelType(code, ch)) {
        Reload();
        return;
    }
    emit ctx_.notifier().UpdateMainMenus();
    UstalAktywnoscWFormie();
    ctx_.ui().messageKey(VyrnMultiKey("TxtMsg_021"), MsgButtons::Ok, MsgIcon::Critical,
                         VyrnMultiKey("TxtMsg_020"));
}

bool frmVyrnMulti::WriteChannelType(int code, int ch) {
    const OperationScope operation(ctx_, this);
    const int cell = ChannelBlockCell(ch, ChannelCell::Descriptor);
    // Only byte 0, the type, is written; the other bytes of the descriptor cell stay as they are.
    // The result is true only when the write and its verification went through without a failed
    // step.
    return WriteVerified(ctx_, CellWrite::Byte(cell, 0, static_cast<uint8_t>(code))) == WriteStep::None;
}

// ---- Calibration and zero ----

void frmVyrnMulti::TellFailed() {
    ctx_.ui().messageKey(VyrnMultiKey("TxtMsg_006"), MsgButtons::Ok, MsgIcon::Critical);
}

void frmVyrnMulti::cmdKal_Click(int row) {
    const OperationScope operation(ctx_, this);
    // The row decides how the typed text is converted. Without a usable value the user gets a
    // warning and no command is sent.
    const auto value = multi::ReferenceToSend(row, RefSig[row]->text());
    if (!value) {
        ctx_.ui().messageKey(VyrnMultiKey("TxtKolva_001"), MsgButtons::Ok, MsgIcon::Warning);
        return;
    }
    // The row's command selects the call: the two points of one channel use separate commands, and
    // the other rows use the ordinary calibration.
    const multi::CalibrationRow r = multi::RowOf(row);
    const auto channel = static_cast<uint8_t>(r.channel);
    bool sent = false;
    if (r.command == CommandCode::CalibratePoint1)
        sent = SendCalibratePoint1(ctx_, channel, *value);
    else if (r.command == CommandCode::CalibratePoint2)
        sent = SendCalibratePoint2(ctx_, channel, *value);
    else
        sent = SendCalibrate(ctx_, channel, *value);
    Reload();
    // The reload shows what the module holds; a calibration it did not answer is told as well.
    if (!sent)
        TellFailed();
}

void frmVyrnMulti::ZeroAction(int ch, bool remove) {
    const OperationScope operation(ctx_, this);
    // The inner block ends the busy scope before a failure is reported, so the message does not
    // appear while the window is still marked busy. Only the zero signals are read again, as the
    // other boxes are not affected.
    bool done = false;
    {
        const OperationScope busy(ctx_, this, OperationScope::Busy, [this] { UstalAktywnoscWFormie(); });
        const auto channel = static_cast<uint8_t>(ch);
        done = remove ? SendRemoveZero(ctx_, channel) : SendZero(ctx_, channel, 0, 0);
        ReadZeroSignals();
    }
    if (!done)
        TellFailed();
}

void frmVyrnMulti::cmdZeruj_Click(int ch) {
    ZeroAction(ch, false);
}

void frmVyrnMulti::cmdUsun_Click(int ch) {
    ZeroAction(ch, true);
}

void frmVyrnMulti::Command4_Click() {
    const OperationScope operation(ctx_, this);
    // Every reference and signal cell is written: none may be one the window could not read (its box
    // then shows nothing of the module).
    std::vector<int> cells;
    // The pairs are collected in the order of multi::Rows(), and PlanHandWrites receives no row
    // numbers, so this order must be kept.
    std::vector<std::pair<QString, QString>> boxes;
    for (int row : multi::Rows()) {
        const multi::CalibrationRow r = multi::RowOf(row);
        cells.push_back(ChannelBlockCell(r.channel, r.refCell));
        cells.push_back(ChannelBlockCell(r.channel, r.signalCell));
        boxes.emplace_back(RefSig[row]->text(), Text7[row]->text());
    }
    if (!MayWriteCells(ctx_, cells))
        return;
    const multi::HandWritePlan plan = multi::PlanHandWrites(boxes);
    // A negative badChannel means that all boxes converted. The complete plan is made before the
    // first write, so a bad entry in the last row cannot leave the earlier rows written.
    if (plan.badChannel >= 0) {
        // A box that does not convert or fit: nothing is written or stored.
        ctx_.ui().message("Range Error, Slot: ", QString::number(plan.badChannel), MsgButtons::Ok, MsgIcon::Critical,
                          QStringLiteral("VyrnMulti Calibration"));
        return;
    }
    // The first write without an answer ends the save before the store: the module keeps what it held.
    bool saved = true;
    {
        const OperationScope busy(ctx_, this, OperationScope::Busy, [this] { UstalAktywnoscWFormie(); });
        for (const multi::HandWrite& w : plan.writes) {
            // A plan entry covers either two bytes, low and high, or a single byte, for which only
            // low is used.
            saved = w.word ? WriteCellWord(ctx_, w.cell, w.offset, w.low, w.high)
                           : WriteCellByte(ctx_, w.cell, w.offset, w.low);
            if (!saved)
                break;
        }
    }
    saved = saved && SendStoreSettings(ctx_);
    // The cells are read again after a failure too, so the boxes show what the module holds and
    // not what was typed.
    Reload();
    if (!saved)
        ctx_.ui().messageKey(VyrnMultiKey("TxtMsg_049"), MsgButtons::Ok, MsgIcon::Critical);
}

void frmVyrnMulti::Command3_Click() {
    // This only fills the reference box; nothing reaches the module until the row is calibrated or
    // the table is saved.
    RefSig[multi::O2Channel]->setText(FormatFixed(20.95, 2));
}

void frmVyrnMulti::Command2_Click() {
    // The text is a copy, so removing the spaces does not alter the box. An entry of "1 013" is
    // read as 1013 and puts 1028 in the second-point box; an entry that is no number leaves that
    // box as it was.
    QString text = RefSig[multi::TwoPointChannel]->text();
    const auto number = EnteredNumber(text.remove(u' '), NumberReading::Locale);
    if (number)
        RefSig[multi::SecondPointRow]->setText(PlainNumber(*number + 15));
}

// ---- Factory copy ----

bool frmVyrnMulti::CopyFactory(int from, int to) {
    // The bar is reset before it is shown, so the end position of an earlier copy does not appear,
    // and it is hidden again whether or not the copy succeeded. Callers hold the busy scope around
    // this call.
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    const CopyResult copied = CopyCells(ctx_, from, to, multi::FactoryCells, [this](int j) { ProgressBar1->setValue(j); });
    ProgressBar1->hide();
    return copied.ok();
}

void frmVyrnMulti::SaveFactoryCells() {
    const OperationScope operation(ctx_, this);
    bool copied = false;
    {
        const OperationScope busy(ctx_, this, OperationScope::Busy, [this] { UstalAktywnoscWFormie(); });
        // The working cells are only the source here, so neither a store command nor a reload
        // follows.
        copied = CopyFactory(multi::WorkingArea, multi::FactoryArea);
    }
    if (!copied)
        ctx_.ui().messageKey(VyrnMultiKey("TxtMsg_049"), MsgButtons::Ok, MsgIcon::Critical);
}

void frmVyrnMulti::RestoreFactoryCells() {
    const OperationScope operation(ctx_, this);
    const QString question = Joined(ctx_, {"TxtMsg_137"}) + u'\n' + ctx_.text(VyrnMultiKey("TxtMsg_138")) +
                             u'\n' + ctx_.text(VyrnMultiKey("TxtMsg_139"));
    // Anything but Yes leaves the module untouched, because the restore overwrites the working
    // settings.
    if (ctx_.ui().messageWithKeys(VyrnMultiKey("TxtMsg_137"), question, VyrnMultiKey("TxtMsg_143"),
                                  ctx_.text(VyrnMultiKey("TxtMsg_143")), MsgButtons::YesNo,
                                  MsgIcon::Critical) != MsgResult::Yes)
        return;
    // The copy is stored before the window says the factory copy is back. A copy that stopped is told
    // and neither stored nor read again; a store without an answer is told after the window read what
    // the module holds.
    bool copied = false;
    {
        const OperationScope busy(ctx_, this, OperationScope::Busy, [this] { UstalAktywnoscWFormie(); });
        copied = CopyFactory(multi::FactoryArea, multi::WorkingArea);
    }
    const bool stored = copied && SendStoreSettings(ctx_);
    if (copied)
        Reload();
    // A stopped copy also leaves stored false, so this one message covers both a failed copy and a
    // failed store.
    if (!stored) {
        ctx_.ui().messageKey(VyrnMultiKey("TxtMsg_049"), MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    const QString done = ctx_.text(VyrnMultiKey("TxtMsg_140")) + u'\n' +
                         ctx_.text(VyrnMultiKey("TxtMsg_141")) + u'\n' +
                         ctx_.text(VyrnMultiKey("TxtMsg_143"));
    ctx_.ui().messageWithKeys(VyrnMultiKey("TxtMsg_140"), done, VyrnMultiKey("TxtMsg_065"),
                              ctx_.text(VyrnMultiKey("TxtMsg_065")), MsgButtons::Ok, MsgIcon::Information);
}

void frmVyrnMulti::OpenCallerDialog(const char* name) {
    const OperationScope operation(ctx_, this);
    // CallerForm is set before the dialog opens, since open passes on only a name, a style and the
    // parent. Nothing is read again here after the dialog closes.
    ctx_.get<CoreState>().CallerForm = this;
    ctx_.windows().open(QString::fromLatin1(name), ShowStyle::Modal, this);
}

} // namespace tervo
