/*
 * Builds the service window of a multi-channel measuring unit and runs its readings, calibration
 * and settings over the link. The constructor places and wires the controls, and Form_Load then
 * fills them through Reload and starts the cyclic reading. Reload copies the unit's cells into
 * per-channel caches (type, option, unit, decimal point), and UstalAktywnoscWFormie derives
 * visibility and enabling from those caches and the ticks. Most edits write to the unit and then
 * call Reload, so the boxes show what the unit holds. The ContinuousReading and OperationBusy
 * flags are shared with the rest of the program: while the reading runs both are set and editing
 * is locked.
 */
#include "modules/frmKolvaCPU_4.h"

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
#include "ir_module/ModuleDialogs.h"
#include "link/Commands.h"
#include "link/Exchange.h"
#include "link/LinkState.h"
#include "link/LiveReading.h"
#include "link/Scan.h"
#include "link/WriteVerify.h"
#include "modules/ChannelDialogs.h"
#include "modules/SensorTypeDialogs.h"
#include "variables/VariableState.h"
#include "variables/VariableTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QScopeGuard>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>

namespace tervo {

namespace {

constexpr int RowH = 330;
constexpr int ButtonH = 330;
// Rows start at 560 and step by 400, so position 3 lands at 1760; with a row height of 330 this
// leaves 70 between neighbours.
constexpr int ReadRow(int position) {
    return 560 + 400 * position;
}
// Same pitch as the readings; row 11 starts at 4960 and ends at 5290, which just clears the
// buttons placed at 5380 in the same frame.
constexpr int CalRow(int row) {
    return 560 + 400 * row;
}
// The calibration row on which a channel's zero controls stand.
constexpr int ZeroRowOfChannel(int ch) {
    // Rows 8 and 9 hold second calibration points, so channels 8 and 9 move down to rows 10 and 11
    // while channels 0 to 7 keep their own number.
    return ch <= 7 ? ch : (ch == 8 ? 10 : 11);
}

const char* const ToxCaptions[] = {"Tox0:", "Tox1:", "Tox2:"};
// Runs parallel to ToxCaptions: the caption at position i belongs to the channel at position i, so
// "Tox2:" is channel 9 and not 4. Keep both lists in the same order.
constexpr int ToxChannels[] = {2, 3, 9};
constexpr uint8_t GreenFace = 0x80;

QString Key(const char* key) {
    return QString::fromLatin1(key);
}

} // namespace

// The order matters: every control is placed before it is wired, sample texts and composed
// captions are set before LocaliseWindow, and Form_Load comes last because it talks to the unit
// and fills the finished controls.
frmKolvaCPU_4::frmKolvaCPU_4(AppContext& ctx, QWidget* parent) : ServiceWindow(ctx, parent) {
    DesignWindow(this, WindowName::frmKolvaCPU_4, 15300, 9500, "TxtCpu_001");
    using central::Channel;

    // Readings.
    Place(Frame3, this, "Frame3", {120, 120, 7500, 4600}, "TxtCpu_002");
    Place(Label12_1, Frame3, "Label12", {1150, 220, 1150, 285}, Caption::Literal("uV"));
    Label12_1->setObjectName(ArrayName("Label12", 1));
    Place(Label2, Frame3, "Label2", {2350, 220, 750, 285}, Caption::Literal("dig"));
    Place(Label4, Frame3, "Label4", {3150, 220, 1450, 285}, "TxtCpu_006");
    Place(Label22_1, Frame3, "Label22", {6350, 220, 1050, 285}, "TxtCpu_024");
    Label22_1->setObjectName(ArrayName("Label22", 1));
    for (int ch = 0; ch < Channels; ++ch) {
        // The row comes from the channel's position in its descriptor table, not from its number,
        // so channels may be shown in another order than they are numbered.
        const int y = ReadRow(Channel(ch).position);
        Place(Label3, ch, Frame3, "Label3", {120, y, 300, RowH}, Caption::Literal(Channel(ch).rowNumber));
        Place(Label7, ch, Frame3, "Label7", {450, y, 650, RowH}, Caption::Literal(Channel(ch).name));
        Place(txtSygnalWuV, ch, Frame3, "txtSygnalWuV", {1150, y, 1150, RowH});
        Place(Text2, ch, Frame3, "Text2", {2350, y, 750, RowH});
        Place(txtWynik, ch, Frame3, "txtWynik", {3150, y, 900, RowH});
        Place(lblTypKanalu, ch, Frame3, "lblTypKanalu", {4100, y, 500, RowH}, Caption::Literal(Channel(ch).unit));
        Place(txtWynikAux, ch, Frame3, "txtWynikAux", {4650, y, 1000, RowH});
        Place(btnAVR, ch, Frame3, "btnAVR", {6350, y - 15, 650, ButtonH});
        Place(lblSeconds, ch, Frame3, "lblSeconds", {7050, y, 250, RowH}, Caption::Literal("s"));
    }
    // Only these four channels get a unit beside their auxiliary value. The label index equals the
    // channel number, and UstalAktywnoscWFormie hides the label of channel 6 again.
    for (const auto& [index, ch, text] : {std::tuple{0, 0, "ohm"}, {1, 1, "uV"}, {7, 7, "ohm"}, {6, 6, "ohm"}}) {
        Place(Label5, index, Frame3, "Label5", {5700, ReadRow(Channel(ch).position), 600, RowH}, Caption::Literal(text));
    }
    // The Tcomp row, under the readings frame.
    const int tcompY = 4820;
    // Indices 10 and 11 lie past the channel elements 0 to 9, so the per-channel loops leave this
    // row alone; OdczytCykliczny fills it separately.
    Place(Label7, 10, this, "Label7", {570, tcompY, 650, RowH}, Caption::Literal("Tcomp"));
    Place(txtSygnalWuV, 10, this, "txtSygnalWuV", {1270, tcompY, 900, RowH});
    Place(txtSygnalWuV, 11, this, "txtSygnalWuV", {2220, tcompY, 900, RowH});
    Place(txtWynik, 10, this, "txtWynik", {3270, tcompY, 900, RowH});
    Place(lblTypKanalu, 10, this, "lblTypKanalu", {4220, tcompY, 500, RowH}, Caption::Literal("\u00B0C"));
    Place(txtWynikAux, 10, this, "txtWynikAux", {4770, tcompY, 1000, RowH});
    Place(Label5, 3, this, "Label5", {5820, tcompY, 600, RowH}, Caption::Literal("ohm"));

    // Calibration.
    Place(Frame1, this, "Frame1", {7740, 120, 7440, 5800}, "TxtCpu_003");
    Place(Label15, Frame1, "Label15", {120, 220, 1000, 285}, Caption::Literal("Ref"));
    Place(Label23_100, Frame1, "Label23", {1700, 220, 1900, 285}, Caption::Literal("Signal uV"));
    Label23_100->setObjectName(ArrayName("Label23", 100));
    Place(Label16, Frame1, "Label16", {4500, 220, 1200, 285}, Caption::Literal("Zero uV"));
    for (int row = 0; row < Rows; ++row) {
        const int y = CalRow(row);
        Place(RefSig, row, Frame1, "RefSig", {120, y, 1000, RowH});
        RefSig[row]->setText(QStringLiteral("---"));
        Place(Text8, row, Frame1, "Text8", {1700, y, 1150, RowH});
        Text8[row]->setText(QStringLiteral("---"));
        Place(cmdKal, row, Frame1, "cmdKal", {2900, y - 15, 1450, ButtonH}, "TxtMult_005");
    }
    // Every row's unit beside it: label i on row RowOfUnitLabel[i]. Rows 8 and 9 are the second points
    // of Pabs and Tamb, in the units of their first points; rows 10 and 11 are PdifX and Tox2.
    const char* const unitCaptions[] = {"uV", "ohm", "ppm", "ppm", "%", "hPa", "m/s", "ohm", "hPa", "hPa", "ppm", "ohm"};
    // The label index is not the row from 9 on: label 9 stands on row 10 (y 4560), label 10 on row
    // 11 and label 11 on row 9. Code that changes a unit later must use the label index, as
    // UstalAktywnoscWFormie does for labels 9 and 10.
    constexpr int RowOfUnitLabel[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 9};
    for (int i = 0; i < Rows; ++i)
        Place(lblJednostka, i, Frame1, "lblJednostka", {1150, CalRow(RowOfUnitLabel[i]), 500, RowH},
              Caption::Literal(unitCaptions[i]));
    // Zero controls are indexed by channel although they share lines with calibration controls
    // indexed by row, so cmdZeruj[8] stands beside cmdKal[10].
    for (int ch = 0; ch < Channels; ++ch) {
        const int y = CalRow(ZeroRowOfChannel(ch));
        Place(Text3, ch, Frame1, "Text3", {4500, y, 1150, RowH});
        Place(cmdZeruj, ch, Frame1, "cmdZeruj", {5700, y - 15, 800, ButtonH}, "Txt_Zero");
        Place(cmdUsun, ch, Frame1, "cmdUsun", {6550, y - 15, 800, ButtonH}, "Txt_Del");
    }
    Place(Command3, Frame1, "Command3", {120, 5380, 1100, ButtonH}, Caption::Literal("20,95%"));
    Place(Command8, Frame1, "Command8", {1300, 5380, 1100, ButtonH}, Caption::Literal("+15hPa"));
    Place(btnToxCross, Frame1, "btnToxCross", {2500, 5380, 2600, ButtonH}, "TxtCpu_033");

    // Channels.
    Place(Frame7, this, "Frame7", {120, 5300, 3700, 2500}, "TxtCpu_012");
    Place(Label13, Frame7, "Label13", {120, 260, 1200, RowH}, "TxtCpu_011");
    Place(shpError, Frame7, "shpError", {3350, 300, 180, 180});
    shpError->setStyleSheet(QStringLiteral("background-color: rgb(255, 0, 0);"));
    for (int ch = 0; ch < Channels; ++ch) {
        // Two columns of five: channel 7 gives x 1900 and y 600 + 360 * 2 = 1320. The type buttons
        // below repeat the same arithmetic to stay on their channel's line.
        const int x = ch < 5 ? 120 : 1900;
        const int y = 600 + 360 * (ch % 5);
        Place(Check1, ch, Frame7, "Check1", {x, y, 1050, RowH}, Caption::Literal(Channel(ch).name));
    }
    for (int ch : {0, 1, 5, 8}) {
        const int x = ch < 5 ? 1200 : 2980;
        Place(btnChnType, ch, Frame7, "btnChnType", {x, 600 + 360 * (ch % 5) - 15, 650, ButtonH},
              ch == 5 ? Caption::Literal("Set") : Caption("TxtCpu_030"));
    }

    // Toxic gases.
    Place(Frame5, this, "Frame5", {3940, 5300, 3680, 2000}, "TxtCpu_004");
    for (int i = 0; i < 3; ++i) {
        const int ch = ToxChannels[i];
        const int y = 300 + 400 * i;
        Place(lblTox, ch, Frame5, "lblTox", {120, y, 600, RowH}, Caption::Literal(ToxCaptions[i]));
        Place(Text1, ch, Frame5, "Text1", {750, y, 1500, RowH});
        Place(CmdTypGazu, ch, Frame5, "CmdTypGazu", {2330, y - 15, 1200, ButtonH}, "Txt_Change");
    }
    Place(btnSetXYZBlocks, Frame5, "btnSetXYZBlocks", {120, 1500, 1800, ButtonH}, "TxtCpu_028");

    // Thermocouple, O2.
    Place(Frame8, this, "Frame8", {7740, 6050, 3650, 750}, "TxtCpu_031");
    Place(txtThermoCouple, Frame8, "txtThermoCouple", {120, 280, 2000, RowH});
    Place(btnThermoCouple, Frame8, "btnThermoCouple", {2200, 265, 1300, ButtonH}, "Txt_Change");
    Place(Frame6, this, "Frame6", {7740, 6900, 3650, 750}, "TxtCpu_020");
    Place(cmbSensorO2, Frame6, "cmbSensorO2", {120, 280, 1500, RowH});
    Place(Command4, Frame6, "Command4", {2200, 265, 1300, ButtonH}, "Txt_Save");
    Place(Frame2, this, "Frame2", {7740, 7750, 3650, 750}, "TxtCpu_019");
    const char* const ranges[] = {"20,95%", "25%", "50%", "100%"};
    for (int i = 0; i < 4; ++i)
        Place(Option70, i, Frame2, "Option70", {120 + 870 * i, 300, 850, RowH}, Caption::Literal(ranges[i]));

    // General settings.
    Place(Frame4, this, "Frame4", {11500, 6050, 3680, 2450}, "TxtCpu_005");
    Place(chbUseVOCSensor, Frame4, "chbUseVOCSensor", {120, 280, 3400, RowH}, "TxtCpu_032");
    Place(chbUseTCDSensor, Frame4, "chbUseTCDSensor", {120, 620, 3400, RowH}, "TxtCpu_035");
    Place(Label17, Frame4, "Label17", {120, 960, 1100, RowH}, "TxtCpu_025");
    Place(Check3, Frame4, "Check3", {1300, 960, 2200, RowH}, "TxtCpu_026");
    Place(Check2, Frame4, "Check2", {1300, 1300, 2200, RowH}, "TxtCpu_027");
    Place(Label11, Frame4, "Label11", {120, 1750, 1100, RowH});
    Place(lblSerial, Frame4, "lblSerial", {1250, 1750, 1100, RowH}, Caption::Literal("---"));
    Place(Command16, Frame4, "Command16", {2400, 1735, 1150, ButtonH}, "Txt_Change");

    // The window's own rows.
    Place(lblVersion, this, "lblVersion", {120, 7950, 3600, RowH}, Caption::Literal("---"));
    Place(lblID, this, "lblID", {120, 8350, 7500, RowH}, Caption::Literal("---"));
    Place(chkCSV, this, "chkCSV", {120, 8850, 2800, RowH}, "TxtCpu_034");
    Place(ProgressBar1, this, "ProgressBar1", {3000, 8850, 3000, RowH});
    Place(cmdOdczyt, this, "cmdOdczyt", {7740, 8800, 1600, ButtonH + 45});
    Place(Command7, this, "Command7", {9440, 8800, 1600, ButtonH + 45}, "Txt_Refresh");
    Place(Command1, this, "Command1", {13580, 8800, 1600, ButtonH + 45}, "Txt_Close");
    ProgressBar1->setMaximum(Channels);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    // Room for the widest texts the boxes show.
    for (int ch = 0; ch < Channels; ++ch)
        txtSygnalWuV[ch]->setText(QStringLiteral("-8 388 608"));
    // The longer caption, by character count, stands here while the window is localised;
    // UstalAktywnoscWFormie later sets the one that fits the current state.
    cmdOdczyt->setText(ctx_.text(Key("Txt_Halt")).size() > ctx_.text(Key("Txt_Readouts")).size()
                           ? ctx_.text(Key("Txt_Halt"))
                           : ctx_.text(Key("Txt_Readouts")));

    // Ticks call Timer1_Timer. The first one comes after FirstTickMs, and OdczytCykliczny switches
    // to IntervalMs once it runs.
    timer1_ = std::make_unique<LiveReading>(ctx_, this, FirstTickMs, [this] { Timer1_Timer(); });
    cancel_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape clicks the read button while the reading runs (it stops it) and the close button
    // otherwise; a disabled button ignores the click.
    connect(cancel_, &QShortcut::activated, this, [this] {
        (ctx_.get<ServiceWindowState>().ContinuousReading ? cmdOdczyt : Command1)->click();
    });

    connect(Command1, &QPushButton::clicked, this, [this] { close(); });
    connect(Command7, &QPushButton::clicked, this, [this] { Reload(); });
    connect(cmdOdczyt, &QPushButton::clicked, this, &frmKolvaCPU_4::cmdOdczyt_Click);
    for (int ch = 0; ch < Channels; ++ch) {
        // The clicked signal comes from the user and not from setChecked, so Reload can set ticks
        // without starting a write to the unit. Connecting toggled instead would make each refresh
        // write back.
        connect(Check1[ch], &QCheckBox::clicked, this, [this, ch] { Check1_MouseUp(ch); });
        connect(btnAVR[ch], &QPushButton::clicked, this, [this] { OpenCallerDialog(WindowName::diaAVRTime); });
        connect(cmdZeruj[ch], &QPushButton::clicked, this, [this, ch] { cmdZeruj_Click(ch); });
        connect(cmdUsun[ch], &QPushButton::clicked, this, [this, ch] { cmdUsun_Click(ch); });
    }
    for (int ch : {0, 1, 5, 8})
        connect(btnChnType[ch], &QPushButton::clicked, this, [this, ch] { btnChnType_Click(ch); });
    for (int ch : ToxChannels)
        connect(CmdTypGazu[ch], &QPushButton::clicked, this, [this, ch] { CmdTypGazu_Click(ch); });
    for (int row = 0; row < Rows; ++row)
        connect(cmdKal[row], &QPushButton::clicked, this, [this, row] { cmdKal_Click(row); });
    for (int i = 0; i < 4; ++i)
        connect(Option70[i], &QRadioButton::clicked, this, [this, i] { Option70_MouseUp(i); });
    // The activated signal likewise ignores setCurrentIndex, so selecting the stored sensor in
    // Reload does not run this handler.
    connect(cmbSensorO2, qOverload<int>(&QComboBox::activated), this, [this] { cmbSensorO2_Click(); });
    connect(Command4, &QPushButton::clicked, this, &frmKolvaCPU_4::Command4_Click);
    connect(btnThermoCouple, &QPushButton::clicked, this, &frmKolvaCPU_4::btnThermoCouple_Click);
    // The numbers 1 and 2 are byte offsets in cell 5 and must match the bytes Reload reads into
    // Check3 and Check2.
    connect(Check3, &QCheckBox::clicked, this, [this] { GeneralFlag_Click(Check3, 1); });
    connect(Check2, &QCheckBox::clicked, this, [this] { GeneralFlag_Click(Check2, 2); });
    // Here the numbers are cells, the same two that Reload reads for these boxes; the last
    // argument selects the probe sent after the write.
    connect(chbUseVOCSensor, &QCheckBox::clicked, this, [this] { SubSensor_Click(chbUseVOCSensor, 32, false); });
    connect(chbUseTCDSensor, &QCheckBox::clicked, this, [this] { SubSensor_Click(chbUseTCDSensor, 50, true); });
    connect(btnSetXYZBlocks, &QPushButton::clicked, this, [this] { OpenCallerDialog(WindowName::diaXYZBlocks); });
    connect(Command16, &QPushButton::clicked, this, [this] { OpenCallerDialog(WindowName::diaSerial); });
    connect(btnToxCross, &QPushButton::clicked, this, &frmKolvaCPU_4::btnToxCross_Click);
    connect(Command3, &QPushButton::clicked, this, &frmKolvaCPU_4::Command3_Click);
    connect(Command8, &QPushButton::clicked, this, &frmKolvaCPU_4::Command8_Click);

    // Captions joined from several dictionary texts are built here and passed as literals, since
    // no single key stands for them.
    SetCaption(Label11, Caption::Literal(ctx_.text(Key("TxtCpu_009")) + QLatin1Char(':')));
    SetCaption(Label23_100, Caption::Literal(ctx_.text(Key("TxtQYR_003")) + QLatin1Char(' ') +
                                             ctx_.text(Key("TxtCpu_022")) + ctx_.text(Key("frmAOU_029"))));
    SetCaption(Label12_1, Caption::Literal(ctx_.text(Key("TxtCpu_022")) + ctx_.text(Key("frmAOU_029"))));
    SetCaption(Label16, "TxtCpu_021");
    SetCaption(Label15, "TxtCpu_023");
    LocaliseWindow(ctx_, this);
    // Removes the wide sample texts, so that no invented signal is shown before the first reading.
    for (int ch = 0; ch < Channels; ++ch)
        txtSygnalWuV[ch]->clear();
    Form_Load();
}

frmKolvaCPU_4::~frmKolvaCPU_4() = default;

// Taken from the link state at each call instead of being kept, so the O2 cell, the calibration
// rows and the unit names follow the device type currently set there.
int frmKolvaCPU_4::DeviceType() const {
    return ctx_.get<LinkState>().DeviceTypeCode;
}

// Settings can be changed only in service mode and with no operation under way. The running live
// reading counts as one, because cmdOdczyt_Click sets OperationBusy, so the user has to halt it
// before editing.
bool frmKolvaCPU_4::Editable() const {
    const CoreState& core = ctx_.get<CoreState>();
    return !core.OperationBusy && core.ServiceMode;
}

// ---- Opening and closing ----

void frmKolvaCPU_4::Form_Load() {
    // The order of the items is the stored sensor code: "2FO" is 0, "5FO" is 1 and "MOX-1" is 2.
    // Command4_Click writes the index unchanged, so reordering the list would change what the unit
    // is told.
    cmbSensorO2->addItems({QStringLiteral("2FO"), QStringLiteral("5FO"), QStringLiteral("MOX-1")});
    cmbSensorO2->setCurrentIndex(-1);
    Reload();
    // cmdOdczyt_Click toggles this flag. It has to be false here, or a value left set by another
    // window would make the call below stop the reading instead of starting it.
    ctx_.get<ServiceWindowState>().ContinuousReading = false;
    MarkUnsetRanges();
    cmdOdczyt_Click();
}

bool frmKolvaCPU_4::Unload(bool) {
    // OdczytCykliczny tests this flag between requests, so clearing it ends a cycle in progress,
    // while stopping the timer prevents the next one.
    ctx_.get<ServiceWindowState>().ContinuousReading = false;
    // A tick that runs now (the program closing the window) leaves its loop at the next channel: the
    // window is deleted only after the handlers under it have returned, so nothing waits here.
    timer1_->stop();
    return true;
}

// ---- Reading the unit ----

void frmKolvaCPU_4::Reload() {
    // Reads the unit's settings from scratch into the caches and the controls. Edits made in the
    // window but not yet written, such as a typed reference value, are overwritten.
    const OperationScope operation(ctx_, this);
    // Held false until the last line so that cmbSensorO2_Click, GeneralFlag_Click and
    // SubSensor_Click do nothing while the controls are only half filled.
    WindowLoaded = false;
    {
        const BusyBracket busy(ctx_, [this] { UstalAktywnoscWFormie(); });
        ModuleServiceState& m = ctx_.get<ModuleServiceState>();

        // Identification, into the version entry of this device.
        const central::UnitIdentityTexts identity = central::ReadUnitIdentity(ctx_);
        lblVersion->setText(identity.version);
        lblID->setText(identity.id);

        // The first cell of each channel block describes the channel. These four caches feed the
        // later steps: the decimal point is needed to format values and calibration references,
        // the type and unit by the enable rules.
        for (int ch = 0; ch < Channels; ++ch) {
            const ChannelDescriptor d = ChannelDescriptor::Of(ReadCell(ctx_, ChannelBlockCell(ch, 0)).d);
            ChannelTypeByte[ch] = d.type;
            ChannelOptionByte[ch] = d.option;
            ChannelUnitByte[ch] = d.unit;
            ChannelDpCode[ch] = d.dp;
        }
        // The thermocouple kind is stored as the option byte of channel 0, hence this step comes
        // after the descriptor loop.
        txtThermoCouple->setText(central::ThermocoupleName(ChannelOptionByte[0]));
        for (int ch = 0; ch < Channels; ++ch) {
            m.ChannelMaxRange[ch] = ChannelRange::Of(ReadCell(ctx_, ChannelBlockCell(ch, 1)).d).maximum;
            m.ChannelPressCorr[ch] = ReadCell(ctx_, ChannelBlockCell(ch, 13)).d[0];
        }

        const ChannelDescriptor o2 = ChannelDescriptor::Of(ReadCell(ctx_, central::O2DescriptorCell(DeviceType())).d);
        O2ChannelType = o2.code();
        O2SensorType = o2.option;
        // An option byte above 2, for example 255, leaves the list without a selection, and
        // Command4_Click then refuses to save until a sensor is chosen.
        cmbSensorO2->setCurrentIndex(O2SensorType <= 2 ? O2SensorType : -1);

        for (int ch : ToxChannels) {
            m.ChannelGasCodes[ch] = ChannelDescriptor::Of(ReadCell(ctx_, ChannelBlockCell(ch, 0)).d).code();
            Text1[ch]->setText(ElectrochemicalGasName(m.ChannelGasCodes[ch]));
        }
        // One cell holds the shifts of two channels: byte 0 for channel 2 and byte 1 for channel
        // 3.
        const CellRead shifts = ReadCell(ctx_, 60);
        m.ChannelZeroShiftBytes[2] = shifts.d[0];
        m.ChannelZeroShiftBytes[3] = shifts.d[1];

        IrModuleState& ir = ctx_.get<IrModuleState>();
        ModuleDialogState& dialogs = ctx_.get<ModuleDialogState>();
        for (int ch = 0; ch < Channels; ++ch) {
            // Zero signals are signed 24-bit values, from -8 388 608 to 8 388 607, shown with
            // grouped digits.
            ZeroSignals[ch] = Signed24Of(ReadCell(ctx_, ChannelBlockCell(ch, 9)).d);
            Text3[ch]->setText(GroupedText(ZeroSignals[ch]));
            // Byte 0 is the averaging time, also shown on the button, and byte 1 the rounding;
            // both go into shared state outside this window.
            const CellBytes avr = ReadCell(ctx_, ChannelBlockCell(ch, 12)).d;
            ir.AveragingTimes[ch] = avr[0];
            dialogs.AveragingRounders[ch] = avr[1];
            btnAVR[ch]->setText(QString::number(avr[0]));
        }

        // Must follow the descriptor loop, because the references are formatted with
        // ChannelDpCode.
        ReadCalibrationRows();
        lblSerial->setText(ReadSerialNumber(ctx_));

        const CellRead flags = ReadCell(ctx_, 5);
        // Only the exact FlagOn byte ticks a box; any other content shows as off.
        Check3->setChecked(flags.d[1] == FlagOn);
        Check2->setChecked(flags.d[2] == FlagOn);

        O2RangeOption = ReadCell(ctx_, 70).d[0];
        // The four buttons cover the values 0 to 3. A larger byte, such as 255, ticks the first
        // button, while O2RangeOption keeps the byte as it was read.
        Option70[O2RangeOption <= 3 ? O2RangeOption : 0]->setChecked(true);

        for (const auto& [box, cell] : {std::pair{chbUseVOCSensor, 32}, std::pair{chbUseTCDSensor, 50}}) {
            const CellRead r = ReadCell(ctx_, cell);
            // The cell is inverted: 0 means the sensor is in use. A failed read counts as not in
            // use. The Tag property keeps the state as text so that SubSensor_Click can tell a
            // real change from a repeated one.
            box->setProperty("Tag", r.ok && r.d[0] == 0 ? QStringLiteral("1") : QStringLiteral("0"));
            box->setChecked(box->property("Tag").toString() == QLatin1String("1"));
        }
    }
    // Runs after the busy bracket has closed, so the enable rules it applies at its end see the
    // state that remains once the reload is over.
    ReadChannelActivity();
    WindowLoaded = true;
}

void frmKolvaCPU_4::ReadCalibrationRows() {
    for (int row = 0; row < Rows; ++row) {
        // The row is translated into a channel and its two cells for the current device type;
        // cmdKal_Click uses the same translation, so a row is read and sent for the same channel.
        const central::CalibrationRow r = central::CalibrationRowOf(row, DeviceType());
        const int dp = ChannelDpCode[r.channel];
        RefSig[row]->setText(central::ReferenceText(ctx_, r, ReadCell(ctx_, ChannelBlockCell(r.channel, r.refCell)).d, dp));
        Text8[row]->setText(central::CalibrationSignalText(r, ReadCell(ctx_, ChannelBlockCell(r.channel, r.signalCell)).d));
    }
}

void frmKolvaCPU_4::ReadZeroSignals() {
    // A light refresh for use after zeroing: it reads one cell per channel and leaves the
    // reference boxes alone, so values typed there survive.
    for (int ch = 0; ch < Channels; ++ch) {
        ZeroSignals[ch] = Signed24Of(ReadCell(ctx_, ChannelBlockCell(ch, 9)).d);
        Text3[ch]->setText(GroupedText(ZeroSignals[ch]));
    }
}

void frmKolvaCPU_4::ReadChannelActivity() {
    const OperationScope operation(ctx_, this);
    for (int ch = 0; ch < Channels; ++ch) {
        // The descriptors are read again, but only the ticks change; ChannelTypeByte keeps what
        // Reload stored.
        const ChannelDescriptor d = ChannelDescriptor::Of(ReadCell(ctx_, ChannelBlockCell(ch, 0)).d);
        Check1[ch]->setChecked(d.active());
    }
    // Channel 5 is shown as active only when its cached type byte is exactly 19, whatever its
    // descriptor reports.
    if (ChannelTypeByte[5] != 19)
        Check1[5]->setChecked(false);
    // Has to come after the ticks are set, because several of the rules depend on them.
    UstalAktywnoscWFormie();
}

void frmKolvaCPU_4::MarkUnsetRanges() {
    // Old marks are cleared first, so a range that has been set since loses its warning. Form_Load
    // is the only caller in this class's code here, and Reload does not repeat the check.
    shpError->hide();
    for (int ch : {0, 1}) {
        btnChnType[ch]->setStyleSheet(QString());
        btnChnType[ch]->setToolTip(QString());
    }
    for (int ch : {2, 3, 4})
        Check1[ch]->setToolTip(QString());
    const VariableState& v = ctx_.get<VariableState>();
    // Variable 6 and the blocks 27 to 38 and 51 to 62 light the red square in the channel frame.
    // Variables 17 and 18 mark a type button instead.
    for (int index : v.UnsetRangeVariables) {
        if (index == 6 || (index >= 27 && index <= 38) || (index >= 51 && index <= 62)) {
            shpError->show();
        } else if (index == 17 || index == 18) {
            // The order is crossed: variable 17 belongs to channel 1 and variable 18 to channel 0.
            QPushButton* button = btnChnType[index == 17 ? 1 : 0];
            button->setStyleSheet(QStringLiteral("background-color: rgb(255, 0, 0);"));
            button->setToolTip(v.UnsetRangeNotes);
            for (int ch : {2, 3, 4})
                Check1[ch]->setToolTip(v.UnsetRangeNotes);
        }
    }
}

// ---- Enable rules ----

void frmKolvaCPU_4::UstalAktywnoscWFormie() {
    // Brings the visibility, units and enabling of the controls in line with the caches, the ticks
    // and the shared flags. It sends nothing to the unit, so it can be called after any change of
    // state. Later lines depend on earlier ones, for instance on frames being enabled first.
    const CoreState& core = ctx_.get<CoreState>();
    const ModuleServiceState& m = ctx_.get<ModuleServiceState>();
    const bool continuous = ctx_.get<ServiceWindowState>().ContinuousReading;
    const bool busy = core.OperationBusy;
    const bool editable = Editable();

    // With gas code 19 on channel 0, the reference, unit and signal of row 0 disappear, and
    // further down its zero button and zero box are disabled.
    const bool tgasRow = m.ChannelGasCodes[0] != 19;
    RefSig[0]->setVisible(tgasRow);
    lblJednostka[0]->setVisible(tgasRow);
    Text8[0]->setVisible(tgasRow);
    txtWynikAux[6]->hide();
    Label5[6]->hide();
    lblTypKanalu[6]->setText(QStringLiteral("l/h"));
    lblJednostka[6]->setText(QStringLiteral("l/h"));

    // These two members also carry the type to and from the sensor dialogs, so each refresh resets
    // them to the type stored for channels 8 and 5.
    TypCzujnikaPress = ChannelTypeByte[8];
    TypCzujnikaPressAbs = ChannelTypeByte[5];
    const QString pdifUnit = PhysicalUnitName(ChannelUnitByte[8], DeviceType());
    // The unit of the PdifX row (10).
    lblJednostka[9]->setText(TypCzujnikaPress == 18 ? pdifUnit : (TypCzujnikaPress == 133 ? QStringLiteral("l/h")
                                                                                          : QStringLiteral("---")));
    lblTypKanalu[8]->setText(pdifUnit);

    // A nonzero value hides both calibration points of channel 5 (rows 5 and 8), its zero controls
    // and the button that derives the second point from the first.
    const bool analogPabs = TypCzujnikaPressAbsBis == 0;
    for (QWidget* w : std::initializer_list<QWidget*>{RefSig[5], RefSig[8], Text8[5], Text8[8], cmdKal[5], cmdKal[8],
                                                      cmdZeruj[5], Text3[5], cmdUsun[5], lblJednostka[5],
                                                      lblJednostka[8], Command8})
        w->setVisible(analogPabs);
    chbUseVOCSensor->setVisible(true);
    chbUseTCDSensor->setVisible(true);

    // The O2 frames follow the tick of channel 4. They are set before the range and sensor
    // controls because those test isEnabled on their frame.
    const bool o2Ticked = Check1[4]->isChecked();
    Frame2->setEnabled(o2Ticked);
    Frame6->setEnabled(o2Ticked);
    for (int ch = 0; ch < Channels; ++ch) {
        txtSygnalWuV[ch]->setEnabled(continuous);
        Text2[ch]->setEnabled(continuous);
        txtWynik[ch]->setEnabled(continuous);
        cmdKal[ch]->setEnabled(editable);
        cmdZeruj[ch]->setEnabled(editable);
        cmdUsun[ch]->setEnabled(editable);
        Check1[ch]->setEnabled(editable);
        btnAVR[ch]->setEnabled(editable);
    }
    // Overrides what the loop has just set for channel 0, so it must stay below it.
    cmdZeruj[0]->setEnabled(editable && tgasRow);
    Text3[0]->setEnabled(tgasRow);
    for (int ch : {0, 1, 5, 8})
        btnChnType[ch]->setEnabled(editable);
    // The loop above goes by channel and stops short of the last calibration rows; this one
    // enables the buttons from row 8 to the end.
    for (int row = 8; row < Rows; ++row)
        cmdKal[row]->setEnabled(editable);
    Option70[0]->setEnabled(editable && Frame2->isEnabled());
    Option70[1]->setEnabled(editable && Frame2->isEnabled());
    // The 50% and 100% ranges can be chosen only with the MOX-1 sensor; cmbSensorO2_Click applies
    // the same rule while the user picks.
    const bool mox = cmbSensorO2->currentText() == QLatin1String("MOX-1");
    Option70[2]->setEnabled(editable && Frame2->isEnabled() && mox);
    Option70[3]->setEnabled(editable && Frame2->isEnabled() && mox);
    for (int ch : ToxChannels)
        CmdTypGazu[ch]->setEnabled(editable && Check1[ch]->isChecked());
    // These controls need no service mode, only that no operation is running.
    for (QWidget* w : {static_cast<QWidget*>(Command1), static_cast<QWidget*>(Command7),
                       static_cast<QWidget*>(btnToxCross), static_cast<QWidget*>(cmdOdczyt)})
        w->setEnabled(!busy);
    for (QWidget* w : {static_cast<QWidget*>(Command16), static_cast<QWidget*>(btnSetXYZBlocks),
                       static_cast<QWidget*>(Check3), static_cast<QWidget*>(Check2),
                       static_cast<QWidget*>(chbUseVOCSensor), static_cast<QWidget*>(chbUseTCDSensor),
                       static_cast<QWidget*>(Command3)})
        w->setEnabled(editable);
    // The O2 sensor is saved at the service level, like the O2 range.
    Command4->setEnabled(editable && Frame6->isEnabled());
    cmbSensorO2->setEnabled(editable && Frame6->isEnabled());
    cmdOdczyt->setText(ctx_.text(Key(continuous ? "Txt_Halt" : "Txt_Readouts")));
    // The running reading itself sets OperationBusy, so the rule above has just disabled this
    // button. Without this line the user could not halt the reading, and Escape, which clicks the
    // same button, would do nothing.
    if (continuous)
        cmdOdczyt->setEnabled(true);
    const bool thermocouple = Check1[0]->isChecked();
    Frame8->setEnabled(thermocouple);
    btnThermoCouple->setEnabled(thermocouple && editable);
    txtThermoCouple->setEnabled(thermocouple && editable);
    // Each pair is a unit label and its channel. Channel 9 uses label 10, following the shifted
    // label order of the calibration frame.
    const std::pair<int, int> toxUnits[] = {{2, 2}, {3, 3}, {10, 9}};
    for (const auto& [label, ch] : toxUnits) {
        lblJednostka[label]->setText(PhysicalUnitName(ChannelUnitByte[ch], DeviceType()));
        lblTypKanalu[ch]->setText(lblJednostka[label]->text());
    }
}

// ---- Live reading ----

void frmKolvaCPU_4::cmdOdczyt_Click() {
    ServiceWindowState& s = ctx_.get<ServiceWindowState>();
    // One button both starts and stops, so callers that want a definite result must know the
    // current state first.
    s.ContinuousReading = !s.ContinuousReading;
    cmdOdczyt->setStyleSheet(s.ContinuousReading ? QStringLiteral("background-color: rgb(128, 255, 128);") : QString());
    if (s.ContinuousReading) {
        timer1_->setInterval(FirstTickMs);
        timer1_->start();
    } else {
        timer1_->stop();
    }
    // Marking the reading as an operation is what locks editing here. It must be set before the
    // menus and the enable rules are refreshed, since the latter read it.
    ctx_.get<CoreState>().OperationBusy = s.ContinuousReading;
    emit ctx_.notifier().UpdateMainMenus();
    UstalAktywnoscWFormie();
}

void frmKolvaCPU_4::Timer1_Timer() {
    InTimerTick = true;
    // Clears the flag however the tick is left, including by an exception.
    const auto done = qScopeGuard([this] { InTimerTick = false; });
    OdczytCykliczny();
    SaveResultToFile();
    // A failed link stops the reading. The second condition is needed because the click is a
    // toggle: if the user has already halted the reading during this tick, another click would
    // start it again.
    if (ctx_.get<LinkState>().LinkFailed && ctx_.get<ServiceWindowState>().ContinuousReading)
        cmdOdczyt_Click();
}

void frmKolvaCPU_4::OdczytCykliczny() {
    const OperationScope operation(ctx_, this);
    const LinkState& ls = ctx_.get<LinkState>();
    const CoreState& core = ctx_.get<CoreState>();
    const ServiceWindowState& s = ctx_.get<ServiceWindowState>();
    // Replaces the FirstTickMs used for the first tick, so the following cycles come at the
    // regular interval.
    timer1_->setInterval(IntervalMs);
    ProgressBar1->setMaximum(Channels);
    ProgressBar1->setValue(0);
    for (int ch = 0; ch < Channels; ++ch) {
        // The state is tested before each request, since the user may halt the reading or close
        // the window while a cycle is under way.
        if (!core.OperationBusy || !s.ContinuousReading)
            break;
        ReadChannelSignal(ctx_, static_cast<uint8_t>(ch));
        if (ls.LinkFailed)
            return;
        // Both requests of a channel leave their answer in the same LinkState, so the signal is
        // shown before the value is requested.
        const LiveAnswer signal(ls);
        txtSygnalWuV[ch]->setText(SignalText(signal.signal()));
        Text2[ch]->setText(DigitalText(signal.signedWord(3)));
        if (!s.ContinuousReading)
            break;
        ReadChannelValue(ctx_, static_cast<uint8_t>(ch));
        if (ls.LinkFailed)
            return;
        const LiveAnswer value(ls);
        txtWynik[ch]->setText(central::ValueText(ctx_, value, ChannelDpCode[ch]));
        const QString aux = central::AuxText(ch, value);
        // Channels without an auxiliary value give an empty text, and their box is left as it is.
        if (!aux.isEmpty())
            txtWynikAux[ch]->setText(aux);
        ProgressBar1->setValue(ch + 1);
    }
    // The Tcomp row, once per cycle, on firmware that has it.
    bool tcomp = false;
    // The version text may not be comparable, in which case the comparison throws; the unit is
    // then treated as older than 16.3.0 and the row is skipped.
    try {
        tcomp = VersionAtLeast(ctx_.get<VariableState>().CentralUnitVersion, QStringLiteral("16.3.0"));
    } catch (const TypeMismatchError&) {
        tcomp = false;
    }
    if (tcomp && s.ContinuousReading) {
        ReadCellData(ctx_, 0, 13);
        if (ls.LinkFailed)
            return;
        txtWynik[10]->setText(central::TcompValueText(LiveAnswer(ls).word(2)));
        ReadCellData(ctx_, 0, 14);
        if (ls.LinkFailed)
            return;
        const LiveAnswer t(ls);
        // The first word goes to box 11 and the second to box 10, the reverse of their order on
        // screen.
        txtSygnalWuV[11]->setText(QString::number(t.signedWord(0)));
        txtSygnalWuV[10]->setText(QString::number(t.signedWord(2)));
        // The word is in tenths: 253 is shown as 25.3.
        txtWynikAux[10]->setText(FormatFixed(t.word(4) / 10.0, 1));
    }
    ProgressBar1->setValue(0);
}

void frmKolvaCPU_4::SaveResultToFile() {
    if (!chkCSV->isChecked())
        return;
    // The writer is created in the first cycle with the box ticked and then kept, so the folder is
    // the one in force at that moment.
    if (!csv_)
        csv_ = std::make_unique<ReadingsCsv>(QDir(ctx_.get<CoreState>().DataFolder).filePath(QStringLiteral("VyrnCPU.csv")));
    QStringList header{QStringLiteral("Date"), QStringLiteral("Time")};
    QStringList values;
    for (int ch = 0; ch < Channels; ++ch) {
        // isHidden reports only a box hidden on its own account; isVisible would also be false
        // whenever the window itself is not shown, and columns would drop out.
        if (txtSygnalWuV[ch]->isHidden())
            continue;
        const QString name = QString::number(ch) + QStringLiteral(". ") + Label7[ch]->text();
        // Each channel adds two headings and two values in the same order, so the columns stay
        // aligned. Date and time have headings only; their values come from the timestamp passed
        // to record.
        header << name + QStringLiteral("(uV)") << name + u'(' + lblTypKanalu[ch]->text() + u')';
        values << txtSygnalWuV[ch]->text() << txtWynik[ch]->text();
    }
    csv_->record(header, values, QDateTime::currentDateTime());
}

// ---- Channel activity and type ----

void frmKolvaCPU_4::Check1_MouseUp(int ch) {
    ChannelTypeClick(ch, false);
}

void frmKolvaCPU_4::btnChnType_Click(int ch) {
    ChannelTypeClick(ch, true);
}

// Returns the activity set in the dialog, or -1 when it could not be loaded or was not accepted.
// The chosen sensor type does not come back this way: ChannelTypeClick reads it from the
// TypCzujnika members afterwards.
int frmKolvaCPU_4::RunSensorDialog(const char* name, int activity) {
    ctx_.get<CoreState>().CallerForm = this;
    auto* dialog = qobject_cast<SensorTypeDialog*>(ctx_.windows().load(QString::fromLatin1(name), this));
    if (dialog == nullptr)
        return -1;
    dialog->ChannelActivity = activity;
    // The modal loop can outlive the dialog, so the pointer is checked again before its result is
    // read.
    const QPointer<SensorTypeDialog> guard(dialog);
    const int result = ctx_.ui().runModal(dialog);
    if (guard.isNull() || result != QDialog::Accepted)
        return -1;
    return guard->ChannelActivity;
}

void frmKolvaCPU_4::ChannelTypeClick(int ch, bool fromButton) {
    // Works out the channel's new type and activity, then writes one byte. A plain tick on a
    // channel with a known type only switches it; the type button, or a type byte of 255 on the
    // channels with a sensor dialog, asks for the sensor first.
    const OperationScope operation(ctx_, this);
    Tag = QString::number(ch);
    const int byte = ChannelTypeByte[ch];
    // By the time clicked arrives the box has already changed, so this is the state the user wants
    // and not the one the unit holds.
    const int tick = Check1[ch]->isChecked() ? 1 : 0;
    int newType = 255;
    int activity = tick;
    switch (ch) {
    case 0:
    case 1:
        // The mask clears bit 6 and leaves the bare sensor type: 82 (0x52) becomes 18 (0x12). The
        // value 255 is kept apart, since masking would turn it into 191.
        TypCzujnikaTemp = byte == 255 ? 255 : (byte & 0xBF);
        if (fromButton || byte == 255)
            activity = RunSensorDialog(WindowName::diaSensorTemp, tick);
        newType = TypCzujnikaTemp;
        break;
    case 2:
    case 3:
    case 9:
        // The gas dialog takes over completely for these channels and reloads afterwards, so the
        // common write below is skipped.
        CmdTypGazu_Click(ch);
        return;
    case 4:
        // With no type stored, the first sensor in the list is preselected and the O2 save writes
        // the whole descriptor instead of a single type byte.
        if (byte == 255) {
            cmbSensorO2->setCurrentIndex(0);
            Command4_Click();
            return;
        }
        newType = O2ChannelType;
        break;
    case 5:
        // Only a plain tick on type 19 goes without the dialog; otherwise the dialog starts from
        // 19 or, for any other stored byte, from 255.
        if (!fromButton && byte == 19) {
            TypCzujnikaPressAbs = 19;
        } else {
            TypCzujnikaPressAbs = byte == 19 ? 19 : 255;
            if (byte == 19)
                TypCzujnikaPressAbsBis = ChannelOptionByte[5];
            activity = RunSensorDialog(WindowName::diaSensorPressAbs, tick);
        }
        newType = TypCzujnikaPressAbs;
        break;
    case 6:
        newType = 133;
        break;
    case 7:
        newType = 131;
        break;
    case 8:
        TypCzujnikaPress = byte == 255 ? 255 : (byte & 0xBF);
        if (fromButton || byte == 255)
            activity = RunSensorDialog(WindowName::diaSensorPress, tick);
        newType = TypCzujnikaPress;
        break;
    default:
        return;
    }
    if (activity < 0) {
        // Closed without saving: nothing is written, the boxes show the unit's state again.
        ReadChannelActivity();
        return;
    }
    const uint8_t value = central::StoredChannelType(newType, activity);
    // An unchanged byte is not written again, but the window is still reloaded. After a failed
    // write the busy state is released before the message, so the controls are usable again.
    if (value != byte && !WriteChannelType(ch, value)) {
        ctx_.get<CoreState>().OperationBusy = false;
        emit ctx_.notifier().UpdateMainMenus();
        UstalAktywnoscWFormie();
        ctx_.ui().messageKey(Key("TxtMsg_021"), MsgButtons::Ok, MsgIcon::Critical, Key("TxtMsg_020"));
        return;
    }
    Reload();
}

bool frmKolvaCPU_4::WriteChannelType(int ch, int value) {
    const OperationScope operation(ctx_, this);
    // Touches byte 0 only, so the option, unit and decimal point in the same cell stay as they
    // are. The result is true only when no step of the verified write failed.
    return WriteVerified(ctx_, CellWrite::Byte(ChannelBlockCell(ch, 0), 0, static_cast<uint8_t>(value))) == WriteStep::None;
}

// ---- O2 ----

void frmKolvaCPU_4::cmbSensorO2_Click() {
    if (!WindowLoaded)
        return;
    // Choosing a sensor writes nothing yet; it only adapts the ranges on offer. The choice reaches
    // the unit through Command4_Click.
    const bool mox = cmbSensorO2->currentText() == QLatin1String("MOX-1");
    const bool editable = Editable() && Frame2->isEnabled();
    Option70[2]->setEnabled(editable && mox);
    Option70[3]->setEnabled(editable && mox);
    // A range the new sensor does not offer falls back to 25%: with range 3 selected, changing to
    // "5FO" gives range 1.
    if (!mox && (Option70[2]->isChecked() || Option70[3]->isChecked())) {
        Option70[1]->setChecked(true);
        O2RangeOption = 1;
    }
}

void frmKolvaCPU_4::Option70_MouseUp(int index) {
    const OperationScope operation(ctx_, this);
    // Set before Command4_Click runs, because that method writes the range again from this member
    // along with the sensor.
    O2RangeOption = index;
    WriteCellByte(ctx_, 70, 0, static_cast<uint8_t>(index));
    Command4_Click();
}

void frmKolvaCPU_4::Command4_Click() {
    const OperationScope operation(ctx_, this);
    const int o2 = central::O2Channel(DeviceType());
    if (!Check1[o2]->isChecked() &&
        ctx_.ui().message(QStringLiteral("Czy wlaczyc kanal O2"), MsgButtons::YesNo, MsgIcon::Question) != MsgResult::Yes)
        return;
    const int index = cmbSensorO2->currentIndex();
    if (index < 0) {
        ctx_.ui().messageKey(Key("TxtSmB_008"), MsgButtons::Ok, MsgIcon::Information);
        return;
    }
    O2SensorType = index;
    // The type code depends only on the sensor: 2 for MOX-1 and 1 for the other two.
    O2ChannelType = index == 2 ? 2 : 1;
    // Reload overwrites both members with what the unit reports. These copies keep the requested
    // values, so the comparison at the end can detect that the unit did not take them.
    const int sensor = O2SensorType;
    const int type = O2ChannelType;
    const int cell = central::O2DescriptorCell(DeviceType());
    WriteCellByte(ctx_, cell, 0, static_cast<uint8_t>(type));
    WriteCellByte(ctx_, cell, 1, static_cast<uint8_t>(sensor));
    WriteCellByte(ctx_, 70, 0, static_cast<uint8_t>(O2RangeOption));
    // Sent after the three bytes are written and before Reload, so the values read back are those
    // present after the store command.
    SendStoreSettings(ctx_);
    Reload();
    if (O2SensorType != sensor || O2ChannelType != type)
        ctx_.ui().messageKey(Key("txtFlashEE_006"), MsgButtons::Ok, MsgIcon::Critical);
}

// ---- Dialogs ----

void frmKolvaCPU_4::OpenCallerDialog(const char* name) {
    const OperationScope operation(ctx_, this);
    // Set before the dialog is opened, so it can find the window that called it. Nothing is
    // reloaded here; a caller that needs fresh values does so itself, as btnToxCross_Click does.
    ctx_.get<CoreState>().CallerForm = this;
    ctx_.windows().open(QString::fromLatin1(name), ShowStyle::Modal, this);
}

void frmKolvaCPU_4::btnThermoCouple_Click() {
    const OperationScope operation(ctx_, this);
    ctx_.get<CoreState>().CallerForm = this;
    if (auto* dialog = qobject_cast<frmTypTermopary*>(ctx_.windows().load(WindowName::frmTypTermopary, this))) {
        // The dialog opens on the thermocouple cached by the last Reload. The reload below follows
        // even when it is cancelled, which brings the shown name back to the stored one.
        dialog->Preset(ChannelOptionByte[0]);
        ctx_.ui().runModal(dialog);
    }
    Reload();
}

void frmKolvaCPU_4::CmdTypGazu_Click(int ch) {
    const OperationScope operation(ctx_, this);
    // On device type 152 the gas sits on channel 4, whichever button was clicked. The dialog and
    // the shared ParamChannel must both get this channel, not the button's index.
    const int channel = DeviceType() == 152 ? 4 : ch;
    ModuleServiceState& m = ctx_.get<ModuleServiceState>();
    m.ParamChannel = channel;
    ctx_.get<CoreState>().CallerForm = this;
    if (auto* dialog = qobject_cast<diaTypElchCPU*>(ctx_.windows().load(WindowName::diaTypElchCPU, this))) {
        dialog->Preset(channel, ChannelUnitByte[channel], ChannelDpCode[channel], ChannelOptionByte[channel]);
        ctx_.ui().runModal(dialog);
    }
    Reload();
}

void frmKolvaCPU_4::btnToxCross_Click() {
    OpenCallerDialog(WindowName::frmCPUToxCross);
    Reload();
}

void frmKolvaCPU_4::GeneralFlag_Click(QCheckBox* box, int offset) {
    if (!WindowLoaded)
        return;
    const OperationScope operation(ctx_, this);
    // A ticked box writes 85 (0x55) and an unticked one 170 (0xAA), which are bitwise complements.
    // Only the byte at this offset changes, so the other flag in the cell is kept.
    WriteCellByte(ctx_, 5, static_cast<uint8_t>(offset), box->isChecked() ? 85 : 170);
    SendStoreSettings(ctx_);
}

void frmKolvaCPU_4::SubSensor_Click(QCheckBox* box, int cell, bool tcd) {
    const QString value = box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    // The Tag holds the state last read or written, so a click that ends in the same state sends
    // nothing.
    if (!WindowLoaded || value == box->property("Tag").toString())
        return;
    const OperationScope operation(ctx_, this);
    // Inverted like the reading in Reload: 0 switches the sensor on and 255 switches it off.
    WriteCellByte(ctx_, cell, 0, box->isChecked() ? 0 : 255);
    SendStoreSettings(ctx_);
    if (tcd)
        ProbeTcdSensor(ctx_, 255);
    else
        ProbeVocSensor(ctx_, 255);
    // Updated here because no Reload follows; without it the next click back would look like no
    // change and be ignored.
    box->setProperty("Tag", value);
    emit ctx_.notifier().UpdateMainMenus();
    if (tcd)
        CheckBlockAvaliable(ctx_, ctx_.get<LinkState>().LinkFailed);
}

// ---- Calibration ----

void frmKolvaCPU_4::cmdKal_Click(int row) {
    const OperationScope operation(ctx_, this);
    const central::CalibrationRow r = central::CalibrationRowOf(row, DeviceType());
    // The reference is sent as typed, together with the channel's decimal point code. When it is
    // refused there is no reload, so the text stays in the box for correction.
    if (!central::SendCalibrationRow(ctx_, r, RefSig[row]->text(), ChannelDpCode[r.channel])) {
        ctx_.ui().messageKey(Key("TxtKolva_001"), MsgButtons::Ok, MsgIcon::Warning);
        return;
    }
    Reload();
}

void frmKolvaCPU_4::ZeroAction(int ch, bool remove) {
    const OperationScope operation(ctx_, this);
    const BusyBracket busy(ctx_, [this] { UstalAktywnoscWFormie(); });
    if (remove)
        SendRemoveZero(ctx_, static_cast<uint8_t>(ch));
    else
        SendZero(ctx_, static_cast<uint8_t>(ch), 32768, 0);
    // Reads back only the zero signals, so the new zeros appear without a full reload.
    ReadZeroSignals();
}

void frmKolvaCPU_4::cmdZeruj_Click(int ch) {
    ZeroAction(ch, false);
}

void frmKolvaCPU_4::cmdUsun_Click(int ch) {
    ZeroAction(ch, true);
}

void frmKolvaCPU_4::Command3_Click() {
    // Only fills in the reference for the O2 row, which is row 0 on device type 152 and row 4
    // otherwise; the calibration is sent when the row's own button is clicked.
    RefSig[DeviceType() == 152 ? 0 : 4]->setText(FormatFixed(20.95, 2));
}

void frmKolvaCPU_4::Command8_Click() {
    // Derives the second pressure point from the first: "1 013" loses its grouping space, is read
    // as 1013 and gives 1028 in row 8. A text that is not a number, such as "---", leaves row 8
    // unchanged.
    QString text = RefSig[5]->text();
    const auto number = EnteredNumber(text.remove(u' '), NumberReading::Locale);
    if (number)
        RefSig[8]->setText(PlainNumber(*number + 15));
}

} // namespace tervo
