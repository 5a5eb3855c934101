/*
 * Builds and runs the service window of a sensor unit in two forms chosen by cut_: O2 with four
 * channels and Elch with five. The constructor places and connects the controls, then Form_Load
 * fits them to the device type, reads the unit through Reload and starts live reading. Reload
 * copies the unit's cells into per-channel members, and formatting, tick handling and calibration
 * rely on those copies. Handlers that write settings end in Reload or a partial re-read, so the
 * window shows what the unit holds. Live reading sets OperationBusy, which locks the editing
 * controls until it is stopped.
 */
#include "modules/frmFOLKA_O2.h"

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
#include "modules/CentralChannels.h"
#include "modules/ChannelDialogs.h"
#include "modules/SensorTypeDialogs.h"
#include "standalone/StandaloneCalibration.h"
#include "variables/VariableState.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QShortcut>

namespace tervo {

namespace {

// Heights in design units. Rows start 400 apart, so a control 330 high leaves a gap of 70 to the
// next.
constexpr int RowH = 330;
constexpr int ButtonH = 330;
// The top of row i inside a frame, below the column headings: Row(0) is 560 and Row(2) is 1360.
// Row(n) with n rows placed also gives the first free line, from which the frame heights are
// derived.
constexpr int Row(int i) {
    return 560 + 400 * i;
}

// The array index is the channel number, while position is the line it is drawn on. The two differ
// for channels 1 and 2: Pflow stands above Temp although its channel number is higher.
struct RowCaption {
    const char* name;   // Label7
    const char* number; // Label3
    int position;       // row of the readings frame
};
// Channels 0 to 3 of the sensor units, and the variant's fifth row.
constexpr RowCaption RowCaptions[] = {
    {"Gas", "0.", 0}, {"Temp", "2.", 2}, {"Pflow", "1.", 1}, {"Pabs", "3.", 3}, {"Tox2", "4.", 4}};

// The bytes the factory defaults write into the descriptors (unit code at offset 2, decimal-point
// code at offset 3) of channels 0 to 3.
struct DescriptorDefault {
    int cell;
    uint8_t unit;
    uint8_t dp;
};
// The cells lie 16 apart, one descriptor for each channel. The second entry, for example, puts
// unit 2 and decimal-point code 1 into cell 272.
constexpr DescriptorDefault DescriptorDefaults[] = {{256, 1, 2}, {272, 2, 1}, {288, 7, 0}, {304, 6, 2}};

// The O2 form creates all five range buttons and the Elch form only the first four, so Option70[4]
// stays null there and loops up to this count must test the pointer.
constexpr int O2RangeOptions = 5;
// Compared with a type byte after masking with 0xBF, so the sensor is recognised whether its
// channel is active or not.
constexpr int ApressType = 19;

QString Key(const char* key) {
    return QString::fromLatin1(key);
}

} // namespace

// The position in the list is the sensor number that Command4_Click writes into the O2 descriptor,
// so the dashes hold places and must not be dropped: on type 43 the only named sensor has number
// 4. Other device types get an empty list.
QStringList SensorUnitO2Sensors(int deviceType) {
    const QString none = QStringLiteral("---");
    if (deviceType == 43)
        return {none, none, none, none, QStringLiteral("7OX-V")};
    if (deviceType == 46)
        return {QStringLiteral("2FO"), QStringLiteral("5FO"), QStringLiteral("MOX-1"), QStringLiteral("MOX-6"), none};
    return {};
}

// The channel type code that goes with a sensor number: 2 for MOX-1 and MOX-6 at positions 2 and
// 3, and 1 for the rest.
int SensorUnitO2ChannelType(int sensor) {
    return sensor == 2 || sensor == 3 ? 2 : 1;
}

// Tells whether the sensor may use range options 2 and 3, that is 50% and 100%. The Elch list ends
// at position 2, so only that one counts there. An index of -1, no sensor selected, gives false.
bool SensorUnitWideRange(SensorUnitCut cut, int sensor) {
    return cut == SensorUnitCut::O2 ? (sensor == 2 || sensor == 3) : sensor == 2;
}

// Bounds the loops over channels. Controls and cells of channel 4 may be touched only in the Elch
// form.
int SensorUnitWindow::Channels() const {
    return cut_ == SensorUnitCut::O2 ? 4 : 5;
}

// Row numbers that serve both as indexes of the calibration controls and as keys for the
// calibration row. They are not consecutive: row 9 is drawn on the sixth line. The vectors are
// static, so the returned reference stays valid.
const std::vector<int>& SensorUnitWindow::ReferenceRows() const {
    static const std::vector<int> o2{0, 1};
    static const std::vector<int> elch{0, 1, 2, 3, 4, 9};
    return cut_ == SensorUnitCut::O2 ? o2 : elch;
}

// Channels with zeroing controls, counted from 0. In the O2 form channel 3 has none, so Text3,
// cmdZeruj and cmdUsun may not be used for it.
int SensorUnitWindow::ZeroChannels() const {
    return cut_ == SensorUnitCut::O2 ? 3 : 5;
}

// Lays out the controls first, then connects them, localises the texts and calls Form_Load last,
// because that already reads the unit and writes into the controls. Controls that belong to one
// form only stay null in the other, and later code tests those pointers.
SensorUnitWindow::SensorUnitWindow(AppContext& ctx, QWidget* parent, SensorUnitCut cut)
    : ServiceWindow(ctx, parent), cut_(cut) {
    const bool variant = cut_ == SensorUnitCut::Elch;
    const int channels = Channels();
    const int refRows = static_cast<int>(ReferenceRows().size());
    // The longer of the two columns decides, plus one line: max(2, 3) + 1 = 4 in the O2 form and
    // max(6, 5) + 1 = 7 in the Elch form.
    const int calRows = std::max(refRows, ZeroChannels()) + 1; // and the row of Command2
    const int readH = Row(channels) + 100;
    const int calH = Row(calRows) + 100;
    // The lower frames start below the taller of the two upper ones. In the O2 form both are 2260
    // high, which gives 120 + 2260 + 120 = 2500; in the Elch form the calibration frame's 3460
    // decides and gives 3700.
    const int top2 = 120 + std::max(readH, calH) + 120;
    const int bottom = top2 + 3010;
    DesignWindow(this, variant ? WindowName::frmFOLKA_Elch : WindowName::frmFOLKA_O2, 14400, bottom + 600, "TxtCpu_001");

    // Readings.
    Place(Frame3, this, "Frame3", {120, 120, 7000, readH}, "TxtCpu_002");
    // Placed without a caption because its text is joined from two translated texts further down.
    Place(Label12_1, Frame3, "Label12", {1150, 220, 1150, 285});
    Label12_1->setObjectName(ArrayName("Label12", 1));
    if (variant)
        Place(Label2, Frame3, "Label2", {2350, 220, 750, 285}, Caption::Literal("dig"));
    Place(Label4, Frame3, "Label4", {3150, 220, 1450, 285}, "TxtCpu_006");
    Place(Label22_1, Frame3, "Label22", {5700, 220, 1100, 285}, "TxtCpu_024");
    Label22_1->setObjectName(ArrayName("Label22", 1));
    for (int ch = 0; ch < channels; ++ch) {
        const RowCaption& c = RowCaptions[ch];
        // The line comes from the caption table, not from the channel number; the control arrays
        // below are still indexed by channel.
        const int y = Row(c.position);
        Place(Label3, ch, Frame3, "Label3", {120, y, 300, RowH}, Caption::Literal(c.number));
        Place(Label7, ch, Frame3, "Label7", {450, y, 650, RowH}, Caption::Literal(c.name));
        Place(txtSygnalWuV, ch, Frame3, "txtSygnalWuV", {1150, y, 1150, RowH});
        if (variant)
            Place(Text2, ch, Frame3, "Text2", {2350, y, 750, RowH});
        Place(txtWynik, ch, Frame3, "txtWynik", {3150, y, 900, RowH});
        Place(lblTypKanalu, ch, Frame3, "lblTypKanalu", {4100, y, 500, RowH});
        if (variant)
            Place(txtWynikAux, ch, Frame3, "txtWynikAux", {4650, y, 1000, RowH});
        Place(btnAVR, ch, Frame3, "btnAVR", {5700, y - 15, 650, ButtonH});
        Place(lblSeconds, ch, Frame3, "lblSeconds", {6400, y, 250, RowH}, Caption::Literal("s"));
    }

    // Calibration.
    Place(Frame1, this, "Frame1", {7240, 120, 7040, calH}, "TxtCpu_003");
    Place(Label15, Frame1, "Label15", {120, 220, 1000, 285}, "TxtCpu_023");
    Place(Label23_100, Frame1, "Label23", {1700, 220, 2300, 285});
    Label23_100->setObjectName(ArrayName("Label23", 100));
    Place(Label16, Frame1, "Label16", {4100, 220, 1200, 285}, "TxtCpu_021");
    for (int i = 0; i < refRows; ++i) {
        const int row = ReferenceRows()[static_cast<size_t>(i)];
        const int y = Row(i);
        Place(RefSig, row, Frame1, "RefSig", {120, y, 1000, RowH});
        Place(lblJednostka, row, Frame1, "lblJednostka", {1150, y, 500, RowH});
        Place(Text8, row, Frame1, "Text8", {1700, y, 1150, RowH});
        Place(cmdKal, row, Frame1, "cmdKal", {2900, y - 15, 1100, ButtonH}, "TxtMult_005");
    }
    for (int ch = 0; ch < ZeroChannels(); ++ch) {
        const int y = Row(ch);
        Place(Text3, ch, Frame1, "Text3", {4100, y, 1150, RowH});
        Place(cmdZeruj, ch, Frame1, "cmdZeruj", {5300, y - 15, 800, ButtonH}, "Txt_Zero");
        Place(cmdUsun, ch, Frame1, "cmdUsun", {6150, y - 15, 800, ButtonH}, "Txt_Del");
    }
    Place(Command2, Frame1, "Command2", {120, Row(calRows - 1) - 15, 1100, ButtonH}, Caption::Literal("Usuń"));

    // Channels' activity.
    Place(Frame7, this, "Frame7", {120, top2, 2400, Row(channels) + 100}, "TxtCpu_012");
    Place(Label13, Frame7, "Label13", {120, 220, 1200, 285}, "TxtCpu_011");
    for (int ch = 0; ch < channels; ++ch)
        Place(Check1, ch, Frame7, "Check1", {120, Row(ch), 2100, RowH}, Caption::Literal(RowCaptions[ch].name));
    if (variant) {
        Place(shpError, Frame7, "shpError", {2050, 250, 180, 180});
        shpError->setStyleSheet(QStringLiteral("background-color: rgb(255, 0, 0);"));
        shpError->hide();
    }

    // Toxic gas, O2 sensor and range.
    const int tox = ToxChannel() == 0 ? 0 : 2;
    // The gas controls below exist at one index only, 0 or 2. Reload, the enable rules and the gas
    // dialog's button reach them through ToxChannel(), so that index and ToxChannel() have to
    // agree.
    Place(Frame5, this, "Frame5", {2640, top2, 4480, variant ? 1150 : 750},
          variant ? Caption("TxtCpu_004") : Caption::Literal("Nastawy kanałów Tox"));
    Place(lblTox, tox, Frame5, "lblTox", {120, 300, 600, RowH}, Caption::Literal("Tox0:"));
    Place(Text1, tox, Frame5, "Text1", {750, 300, 1500, RowH});
    Place(CmdTypGazu, tox, Frame5, "CmdTypGazu", {2330, 285, 1200, ButtonH}, "Txt_Change");
    Text1[tox]->setReadOnly(true);
    if (variant)
        Place(btnSetXYZBlocks, Frame5, "btnSetXYZBlocks", {120, 700, 2400, ButtonH}, "TxtCpu_028");
    // Leaves 120 below the toxic-gas frame, which is 1150 high with the extra button and 750
    // without it.
    const int o2Top = top2 + (variant ? 1270 : 870);
    Place(Frame6, this, "Frame6", {2640, o2Top, 4480, 750}, "TxtCpu_020");
    Place(cmbSensorO2, Frame6, "cmbSensorO2", {120, 280, 1500, RowH});
    Place(Command4, Frame6, "Command4", {2200, 265, 1300, ButtonH}, "Txt_Save");
    Place(Frame2, this, "Frame2", {2640, o2Top + 870, 4480, 750}, "TxtCpu_019");
    // The order is fixed by the unit: the index of a button is the byte kept in cell 70. That is
    // why 30% comes after 100% instead of in order of size.
    const char* const ranges[] = {"20,95%", "25%", "50%", "100%", "30%"};
    for (int i = 0; i < (variant ? 4 : O2RangeOptions); ++i)
        Place(Option70, i, Frame2, "Option70", {120 + 850 * i, 300, 830, RowH}, Caption::Literal(ranges[i]));

    // Serial number.
    Place(Frame4, this, "Frame4", {7240, top2, 7040, 800}, "TxtCpu_005");
    Place(Label11, Frame4, "Label11", {120, 300, 1300, RowH});
    Place(lblSerial, Frame4, "lblSerial", {1500, 300, 1300, RowH}, Caption::Literal("---"));
    Place(Command16, Frame4, "Command16", {2900, 285, 1150, ButtonH}, "Txt_Change");
    // Created hidden, and only in the O2 form, where the serial number dialog fills them.
    if (!variant) {
        for (int i = 0; i < 4; ++i) {
            Place(lblAdrCz, i, Frame4, "lblAdrCz", {4200 + 650 * i, 300, 600, RowH});
            lblAdrCz[i]->hide();
        }
    }

    // The window's own rows.
    Place(lblVersion, this, "lblVersion", {7240, top2 + 950, 7040, RowH}, Caption::Literal("---"));
    // Only one of lblID and txtID is created, so ReadIdentification picks whichever is not null.
    if (variant)
        Place(lblID, this, "lblID", {7240, top2 + 1350, 7040, RowH}, Caption::Literal("---"));
    else
        Place(txtID, this, "txtID", {7240, top2 + 1350, 7040, RowH});
    if (txtID)
        txtID->setReadOnly(true);
    Place(chkCSV, this, "chkCSV", {7240, top2 + 1800, 3400, RowH}, "TxtCpu_034");
    Place(ProgressBar1, this, "ProgressBar1", {10800, top2 + 1800, 3480, RowH});
    ProgressBar1->setTextVisible(false);
    Place(cmdOdczyt, this, "cmdOdczyt", {7240, bottom, 1600, ButtonH + 45});
    Place(Command7, this, "Command7", {8940, bottom, 1600, ButtonH + 45}, "Txt_Refresh");
    Place(Command10, this, "Command10", {10640, bottom, 1600, ButtonH + 45}, "Txt_Factory");
    Place(Command1, this, "Command1", {12680, bottom, 1600, ButtonH + 45}, "Txt_Close");

    // Room for the widest texts the boxes show.
    for (int ch = 0; ch < channels; ++ch)
        txtSygnalWuV[ch]->setText(QStringLiteral("-8 388 608"));
    // The button alternates between two captions, so the one with more characters stands here
    // while the window is localised. UstalAktywnoscWFormie sets the caption that fits the state
    // later.
    cmdOdczyt->setText(ctx_.text(Key("Txt_Halt")).size() > ctx_.text(Key("Txt_Readouts")).size()
                           ? ctx_.text(Key("Txt_Halt"))
                           : ctx_.text(Key("Txt_Readouts")));
    // These captions are joined from several translations, so they are passed as finished literals
    // instead of a single text key.
    SetCaption(Label11, Caption::Literal(ctx_.text(Key("TxtCpu_009")) + QLatin1Char(':')));
    SetCaption(Label23_100, Caption::Literal(ctx_.text(Key("TxtQYR_003")) + QLatin1Char(' ') +
                                             ctx_.text(Key("TxtCpu_022")) + ctx_.text(Key("frmAOU_029"))));
    SetCaption(Label12_1, Caption::Literal(ctx_.text(Key("TxtCpu_022")) + ctx_.text(Key("frmAOU_029"))));

    // Only created here; cmdOdczyt_Click starts and stops it. The callback captures this, and the
    // window owns the timer, so the two end together.
    timer1_ = std::make_unique<LiveReading>(ctx_, this, FirstTickMs, [this] { Timer1_Timer(); });
    cancel_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape clicks the read button while the reading runs (it stops it) and the close button
    // otherwise; a disabled button ignores the click.
    connect(cancel_, &QShortcut::activated, this, [this] {
        (ctx_.get<ServiceWindowState>().ContinuousReading ? cmdOdczyt : Command1)->click();
    });
    connect(Command1, &QPushButton::clicked, this, [this] { close(); });
    connect(Command7, &QPushButton::clicked, this, [this] { Reload(); });
    connect(cmdOdczyt, &QPushButton::clicked, this, &SensorUnitWindow::cmdOdczyt_Click);
    for (int ch = 0; ch < channels; ++ch) {
        // clicked comes from a user's click and not from setChecked, so Reload and
        // ReadChannelActivity can set the ticks without writing back to the unit.
        connect(Check1[ch], &QCheckBox::clicked, this, [this, ch] { Check1_MouseUp(ch); });
        connect(btnAVR[ch], &QPushButton::clicked, this, [this] { OpenCallerDialog(WindowName::diaAVRTime); });
    }
    for (int ch = 0; ch < ZeroChannels(); ++ch) {
        connect(cmdZeruj[ch], &QPushButton::clicked, this, [this, ch] { cmdZeruj_Click(ch); });
        connect(cmdUsun[ch], &QPushButton::clicked, this, [this, ch] { cmdUsun_Click(ch); });
    }
    for (int row : ReferenceRows())
        connect(cmdKal[row], &QPushButton::clicked, this, [this, row] { cmdKal_Click(row); });
    for (int i = 0; i < O2RangeOptions; ++i) {
        if (Option70[i] != nullptr)
            connect(Option70[i], &QRadioButton::clicked, this, [this, i] { Option70_MouseUp(i); });
    }
    // activated is emitted for a user's choice only. Code that calls setCurrentIndex and needs the
    // range rules applied has to call cmbSensorO2_Click itself, as Command10_Click does.
    connect(cmbSensorO2, qOverload<int>(&QComboBox::activated), this, [this] { cmbSensorO2_Click(); });
    connect(Command4, &QPushButton::clicked, this, &SensorUnitWindow::Command4_Click);
    connect(CmdTypGazu[tox], &QPushButton::clicked, this, [this] { CmdTypGazu_Click(ToxChannel()); });
    connect(Command2, &QPushButton::clicked, this, &SensorUnitWindow::Command2_Click);
    connect(Command10, &QPushButton::clicked, this, &SensorUnitWindow::Command10_Click);
    connect(Command16, &QPushButton::clicked, this, &SensorUnitWindow::Command16_Click);
    if (btnSetXYZBlocks)
        connect(btnSetXYZBlocks, &QPushButton::clicked, this, [this] { OpenCallerDialog(WindowName::diaXYZBlocks); });

    LocaliseWindow(ctx_, this);
    // The sample numbers were only there for measuring and are removed before the first real
    // reading.
    for (int ch = 0; ch < channels; ++ch)
        txtSygnalWuV[ch]->clear();
    // Must stay last: it reads the unit, fills the controls and starts live reading.
    Form_Load();
}

SensorUnitWindow::~SensorUnitWindow() = default;

int SensorUnitWindow::DeviceType() const {
    return ctx_.get<LinkState>().DeviceTypeCode;
}

// Editing needs service mode and an idle link. Since live reading sets OperationBusy, the user has
// to stop it before changing anything.
bool SensorUnitWindow::Editable() const {
    const CoreState& core = ctx_.get<CoreState>();
    return !core.OperationBusy && core.ServiceMode;
}

// The O2 form measures oxygen on channel 0; in the Elch form the channel depends on the device
// type.
int SensorUnitWindow::O2Channel() const {
    return cut_ == SensorUnitCut::O2 ? 0 : central::O2Channel(DeviceType());
}

// The descriptor cell that belongs to O2Channel(). Reload reads it and Command4_Click writes it,
// so both must take it from here.
int SensorUnitWindow::O2Cell() const {
    return cut_ == SensorUnitCut::O2 ? ChannelBlockCell(0, 0) : central::O2DescriptorCell(DeviceType());
}

// ---- Opening and closing ----

void SensorUnitWindow::Form_Load() {
    // The frames and the sensor list have to be ready before Reload, which selects the unit's
    // sensor by its position in the list.
    if (cut_ == SensorUnitCut::O2) {
        const int type = DeviceType();
        // Type 42 has a toxic gas sensor and no oxygen sensor, so only the gas frame is shown;
        // types 43 and 46 show the sensor and range frames instead.
        if (type == 42) {
            Frame5->move(Frame6->x(), Frame5->y());
            Frame5->show();
            Frame6->hide();
            Frame2->hide();
        } else if (type == 43 || type == 46) {
            Frame5->move(Frame6->x(), Frame5->y());
            Frame5->hide();
            Frame6->show();
            Frame2->show();
            cmbSensorO2->clear();
            cmbSensorO2->addItems(SensorUnitO2Sensors(type));
            // Nothing is selected until Reload has read the sensor number.
            cmbSensorO2->setCurrentIndex(-1);
        }
    } else {
        // As in the O2 form, the position in the list is the sensor number written to the unit.
        cmbSensorO2->addItems({QStringLiteral("2FO"), QStringLiteral("5FO"), QStringLiteral("MOX-1")});
        cmbSensorO2->setCurrentIndex(-1);
        const LinkState& ls = ctx_.get<LinkState>();
        bool recentFirmware = false;
        // A version text that cannot be compared counts as older firmware, so the window still
        // opens and the two extra cells are left unread.
        try {
            recentFirmware = VersionAtLeast(ctx_.get<VariableState>().CentralUnitVersion, QStringLiteral("16.2.1"));
        } catch (const TypeMismatchError&) {
            recentFirmware = false;
        }
        // Both conditions are needed: hardware variant 1 of the current device and firmware from
        // 16.2.1. OdczytCykliczny then reads two more cells on each pass.
        bolAddTempComp = ls.HardwareVariant[static_cast<size_t>(ls.DeviceNumber)] == 1 && recentFirmware;
    }
    Reload();
    // cmdOdczyt_Click toggles this flag. Clearing it first makes the call at the end start live
    // reading whatever a previous window left behind.
    ctx_.get<ServiceWindowState>().ContinuousReading = false;
    // The red mark exists in the Elch form only, and MarkUnsetRanges uses it without a test.
    if (shpError)
        MarkUnsetRanges();
    cmdOdczyt_Click();
}

bool SensorUnitWindow::Unload(bool) {
    // Cleared before the timer is stopped, so a pass that is still running sees it at its next
    // check.
    ctx_.get<ServiceWindowState>().ContinuousReading = false;
    // A running tick leaves its loop at the next channel; the window is deleted only after the
    // handlers under it have returned, so no WaitForTimerTick is needed here.
    timer1_->stop();
    // Closing is never refused here.
    return true;
}

// ---- Reading the unit ----

void SensorUnitWindow::ReadIdentification() {
    const central::UnitIdentityTexts identity = central::ReadUnitIdentity(ctx_);
    lblVersion->setText(identity.version);
    if (txtID)
        txtID->setText(identity.id);
    else
        lblID->setText(identity.id);
}

// Reads the unit's settings again and fills the controls from them. Handlers call it after a write
// to show the result, and also after a cancelled or pointless click to put a tick back to what the
// unit holds.
void SensorUnitWindow::Reload() {
    const OperationScope operation(ctx_, this);
    // While this is false cmbSensorO2_Click returns at once, so filling the sensor list cannot
    // change the range.
    WindowLoaded = false;
    {
        // The braces end the bracket before ReadChannelActivity runs below, so the enable rules
        // applied there see the state after it.
        const BusyBracket busy(ctx_, [this] { UstalAktywnoscWFormie(); });
        LinkState& ls = ctx_.get<LinkState>();
        ModuleServiceState& m = ctx_.get<ModuleServiceState>();
        ReadIdentification();

        // Descriptors come first because later steps need them: reference texts are formatted with
        // ChannelDpCode and units are named from ChannelUnitByte.
        for (int ch = 0; ch < Channels(); ++ch) {
            const ChannelDescriptor d = ChannelDescriptor::Of(ReadCell(ctx_, ChannelBlockCell(ch, 0)).d);
            ChannelTypeByte[ch] = d.type;
            ChannelOptionByte[ch] = d.option;
            ChannelUnitByte[ch] = d.unit;
            ChannelDpCode[ch] = d.dp;
        }
        for (int ch = 0; ch < Channels(); ++ch)
            m.ChannelMaxRange[ch] = ChannelRange::Of(ReadCell(ctx_, ChannelBlockCell(ch, 1)).d).maximum;
        for (int ch = 0; ch < Channels(); ++ch)
            m.ChannelPressCorr[ch] = ReadCell(ctx_, ChannelBlockCell(ch, 13)).d[0];

        const ChannelDescriptor o2 = ChannelDescriptor::Of(ReadCell(ctx_, O2Cell()).d);
        O2ChannelType = o2.code();
        O2SensorType = o2.option;
        // A sensor number beyond the list selects nothing. With three entries, number 2 selects
        // the last and number 3 gives -1.
        cmbSensorO2->setCurrentIndex(O2SensorType < cmbSensorO2->count() ? O2SensorType : -1);
        const int tox = ToxChannel();
        // When the toxic channel is 0 the descriptor already read for O2 is used again, which
        // saves an exchange.
        const ChannelDescriptor toxic =
            tox == 0 ? o2 : ChannelDescriptor::Of(ReadCell(ctx_, ChannelBlockCell(tox, 0)).d);
        m.ChannelGasCodes[tox] = toxic.code();
        Text1[tox]->setText(ElectrochemicalGasName(m.ChannelGasCodes[tox]));
        SensorModel = toxic.option;
        // One cell holds the shift of both channels: byte 0 for the toxic channel and, in the Elch
        // form, byte 1 for channel 3.
        const CellRead shifts = ReadCell(ctx_, 60);
        m.ChannelZeroShiftBytes[tox] = shifts.d[0];
        if (cut_ == SensorUnitCut::Elch)
            m.ChannelZeroShiftBytes[3] = shifts.d[1];

        ReadZeroSignals();
        IrModuleState& ir = ctx_.get<IrModuleState>();
        ModuleDialogState& dialogs = ctx_.get<ModuleDialogState>();
        // Byte 0 is the averaging time in seconds, shown on the button, and byte 1 the rounder.
        // Both are kept in shared state as well as on the screen.
        for (int ch = 0; ch < Channels(); ++ch) {
            const CellBytes avr = ReadCell(ctx_, ChannelBlockCell(ch, 12)).d;
            ir.AveragingTimes[ch] = avr[0];
            dialogs.AveragingRounders[ch] = avr[1];
            btnAVR[ch]->setText(QString::number(avr[0]));
        }
        ReadReferenceRows();

        if (cut_ == SensorUnitCut::O2) {
            ls.SerialLabelForm = this;
            lblSerial->setText(ReadSensorSerialLabels(ctx_));
        } else {
            lblSerial->setText(ReadSerialNumber(ctx_));
        }
        // A byte without a button, such as 4 in the Elch form, checks the first one. O2RangeOption
        // itself keeps the byte as read.
        O2RangeOption = ReadCell(ctx_, 70).d[0];
        const int options = cut_ == SensorUnitCut::O2 ? O2RangeOptions : 4;
        Option70[O2RangeOption < options ? O2RangeOption : 0]->setChecked(true);
    }
    // Sets the ticks and ends with the enable rules, which need the O2 tick and the sensor
    // selection made above.
    ReadChannelActivity();
    WindowLoaded = true;
}

namespace {

// A reference row of the sensor-unit window: the channel's reference and calibration signal, shown by
// its decimal-point code and sent with command 6 scaled by it.
central::CalibrationRow SensorUnitRow(int row) {
    // In the O2 form a row number is also its channel number; the other fields keep their
    // defaults.
    central::CalibrationRow r;
    r.channel = row;
    return r;
}

} // namespace

// Fills the reference and signal boxes from the cells the calibration row names. ChannelDpCode
// must already be read, so Reload calls this after the descriptors.
void SensorUnitWindow::ReadReferenceRows() {
    for (int row : ReferenceRows()) {
        const central::CalibrationRow r =
            cut_ == SensorUnitCut::O2 ? SensorUnitRow(row) : central::CalibrationRowOf(row, DeviceType());
        // Controls are indexed by row but unit data by the row's channel. In the Elch form the two
        // may differ, row 9 for one having no channel of that number.
        const int dp = ChannelDpCode[r.channel];
        RefSig[row]->setText(central::ReferenceText(ctx_, r, ReadCell(ctx_, ChannelBlockCell(r.channel, r.refCell)).d, dp));
        Text8[row]->setText(central::CalibrationSignalText(r, ReadCell(ctx_, ChannelBlockCell(r.channel, r.signalCell)).d));
    }
}

// Reads only the zero signals, signed 24-bit values in cell 9 of each channel block, so ZeroAction
// can refresh them without a full Reload.
void SensorUnitWindow::ReadZeroSignals() {
    for (int ch = 0; ch < ZeroChannels(); ++ch) {
        ZeroSignals[ch] = Signed24Of(ReadCell(ctx_, ChannelBlockCell(ch, 9)).d);
        Text3[ch]->setText(GroupedText(ZeroSignals[ch]));
    }
}

// Reads the descriptors again and takes only the active state from them. The enable rules follow
// because the O2 frames depend on the O2 channel's tick.
void SensorUnitWindow::ReadChannelActivity() {
    const OperationScope operation(ctx_, this);
    for (int ch = 0; ch < Channels(); ++ch)
        Check1[ch]->setChecked(ChannelDescriptor::Of(ReadCell(ctx_, ChannelBlockCell(ch, 0)).d).active());
    UstalAktywnoscWFormie();
}

// Clears the marks of an earlier call first, then sets them from the list of variables without a
// range. It touches channel 4, so it is for the Elch form only.
void SensorUnitWindow::MarkUnsetRanges() {
    shpError->hide();
    for (int ch : {2, 3, 4})
        Check1[ch]->setToolTip(QString());
    const VariableState& v = ctx_.get<VariableState>();
    // Two groups lead to different marks: index 30, for example, shows the red square, while 17 or
    // 18 puts the notes on the ticks of channels 2 to 4 as a tooltip. Other indexes are ignored.
    for (int index : v.UnsetRangeVariables) {
        if (index == 6 || (index >= 27 && index <= 38) || (index >= 51 && index <= 62)) {
            shpError->show();
        } else if (index == 17 || index == 18) {
            for (int ch : {2, 3, 4})
                Check1[ch]->setToolTip(v.UnsetRangeNotes);
        }
    }
}

// ---- Enable rules ----

void SensorUnitWindow::UstalAktywnoscWFormie() {
    // Derives the controls' enabled state from live reading, the busy flag and service mode. It
    // sends nothing to the unit, so it can be called after any change of these.
    const bool continuous = ctx_.get<ServiceWindowState>().ContinuousReading;
    const bool busy = ctx_.get<CoreState>().OperationBusy;
    const bool editable = Editable();

    RefSig[0]->setVisible(true);
    lblJednostka[0]->setVisible(true);
    Text8[0]->setVisible(true);
    Text3[0]->setEnabled(true);
    for (int ch = 0; ch < Channels(); ++ch)
        lblTypKanalu[ch]->setText(PhysicalUnitName(ChannelUnitByte[ch], DeviceType()));
    // Oxygen settings can be used only while the O2 channel is ticked. This has to come before the
    // range buttons and the sensor controls below, which ask the frames whether they are enabled.
    const bool o2Ticked = Check1[O2Channel()]->isChecked();
    Frame2->setEnabled(o2Ticked);
    Frame6->setEnabled(o2Ticked);
    for (int ch = 0; ch < Channels(); ++ch) {
        // The reading boxes are enabled only during live reading, the reverse of the editing
        // controls.
        txtSygnalWuV[ch]->setEnabled(continuous);
        txtWynik[ch]->setEnabled(continuous);
        if (Text2[ch])
            Text2[ch]->setEnabled(continuous);
        Check1[ch]->setEnabled(editable);
        btnAVR[ch]->setEnabled(editable);
    }
    for (int row : ReferenceRows())
        cmdKal[row]->setEnabled(editable);
    for (int ch = 0; ch < ZeroChannels(); ++ch) {
        cmdZeruj[ch]->setEnabled(editable);
        cmdUsun[ch]->setEnabled(editable);
    }
    Command2->setEnabled(editable);
    // The 50% and 100% buttons also need a sensor with the wide range; the others need only the
    // service level and the ticked O2 channel.
    const bool wide = SensorUnitWideRange(cut_, cmbSensorO2->currentIndex());
    for (int i = 0; i < O2RangeOptions; ++i) {
        if (Option70[i])
            Option70[i]->setEnabled(editable && Frame2->isEnabled() && (i == 2 || i == 3 ? wide : true));
    }
    CmdTypGazu[ToxChannel()]->setEnabled(editable);
    Command16->setEnabled(editable);
    if (btnSetXYZBlocks)
        btnSetXYZBlocks->setEnabled(editable);
    // Closing, refreshing and reading need no service mode, only an idle link.
    Command1->setEnabled(!busy);
    Command7->setEnabled(!busy);
    cmdOdczyt->setEnabled(!busy);
    // The factory defaults rewrite the unit's O2 settings and calibration: the service level only.
    Command10->setEnabled(editable);
    // The O2 sensor is saved at the service level, like the O2 range.
    Command4->setEnabled(editable && Frame6->isEnabled());
    cmbSensorO2->setEnabled(editable && Frame6->isEnabled());
    cmdOdczyt->setText(ctx_.text(Key(continuous ? "Txt_Halt" : "Txt_Readouts")));
    // Live reading itself sets OperationBusy, so the line that disabled this button for a busy
    // link is overridden here. Without it the user could not stop the reading.
    if (continuous)
        cmdOdczyt->setEnabled(true);
    for (int row : ReferenceRows()) {
        // The unit belongs to the row's channel, which in the Elch form has to be looked up from
        // the row number and device type.
        const int ch = cut_ == SensorUnitCut::O2 ? row : central::CalibrationRowOf(row, DeviceType()).channel;
        lblJednostka[row]->setText(PhysicalUnitName(ChannelUnitByte[ch], DeviceType()));
    }
}

// ---- Live reading ----

void SensorUnitWindow::cmdOdczyt_Click() {
    ServiceWindowState& s = ctx_.get<ServiceWindowState>();
    // The same call starts and stops the reading, so a caller that wants one particular result has
    // to know or test the flag first, as Form_Load and Timer1_Timer do.
    s.ContinuousReading = !s.ContinuousReading;
    cmdOdczyt->setStyleSheet(s.ContinuousReading ? QStringLiteral("background-color: rgb(128, 255, 128);") : QString());
    if (s.ContinuousReading) {
        // The first tick uses its own interval; OdczytCykliczny changes to the regular one.
        timer1_->setInterval(FirstTickMs);
        timer1_->start();
    } else {
        timer1_->stop();
    }
    // Keeps other operations out while the reading runs. It must be set before
    // UstalAktywnoscWFormie, which locks or frees the editing controls by it.
    ctx_.get<CoreState>().OperationBusy = s.ContinuousReading;
    emit ctx_.notifier().UpdateMainMenus();
    UstalAktywnoscWFormie();
}

void SensorUnitWindow::Timer1_Timer() {
    InTimerTick = true;
    // Resets the flag however the tick ends.
    const auto done = qScopeGuard([this] { InTimerTick = false; });
    OdczytCykliczny();
    SaveResultToFile();
    // A lost link stops the reading. The second condition matters because cmdOdczyt_Click toggles:
    // if the user has already stopped it, the call would start it again.
    if (ctx_.get<LinkState>().LinkFailed && ctx_.get<ServiceWindowState>().ContinuousReading)
        cmdOdczyt_Click();
}

// One pass over the channels: signal first, then value. It gives up at the first failed exchange
// or as soon as the reading is stopped, leaving the remaining boxes with their former contents.
void SensorUnitWindow::OdczytCykliczny() {
    const OperationScope operation(ctx_, this);
    const LinkState& ls = ctx_.get<LinkState>();
    const CoreState& core = ctx_.get<CoreState>();
    const ServiceWindowState& s = ctx_.get<ServiceWindowState>();
    const bool variant = cut_ == SensorUnitCut::Elch;
    // Set on every pass, though only the first changes it, from the first-tick interval to the
    // regular one.
    timer1_->setInterval(IntervalMs);
    ProgressBar1->setMaximum(variant ? 10 : Channels());
    ProgressBar1->setValue(0);
    // The pass has several early returns; the guard empties the bar on each of them.
    const auto end = qScopeGuard([this] { ProgressBar1->setValue(0); });
    for (int ch = 0; ch < Channels(); ++ch) {
        // Checked before each channel, and the reading flag again between its two exchanges, so a
        // stop takes effect without finishing the pass.
        if (!core.OperationBusy || !s.ContinuousReading)
            return;
        ReadChannelSignal(ctx_, static_cast<uint8_t>(ch));
        if (ls.LinkFailed)
            return;
        // Both exchanges deliver their answer through LinkState, so the signal is shown before the
        // value is requested.
        const LiveAnswer signal(ls);
        txtSygnalWuV[ch]->setText(SignalText(signal.signal()));
        if (variant)
            Text2[ch]->setText(DigitalText(signal.signedWord(3)));
        if (!s.ContinuousReading)
            return;
        ReadChannelValue(ctx_, static_cast<uint8_t>(ch));
        if (ls.LinkFailed)
            return;
        const LiveAnswer value(ls);
        // Uses the decimal-point code from the last Reload; the live pass does not read it again.
        txtWynik[ch]->setText(central::ValueText(ctx_, value, ChannelDpCode[ch]));
        if (variant) {
            // An empty text means there is nothing to show for this channel and answer, so the box
            // is left as it is.
            const QString aux = central::AuxText(ch, value);
            if (!aux.isEmpty())
                txtWynikAux[ch]->setText(aux);
        }
        ProgressBar1->setValue(ch + 1);
    }
    // The variant reads the Tcomp cells as the central unit does; it has no boxes to show them.
    if (variant && bolAddTempComp && s.ContinuousReading) {
        // The link is checked between the two reads, so a failure on the first does not cost a
        // second attempt.
        ReadCellData(ctx_, 0, 13);
        if (ls.LinkFailed)
            return;
        ReadCellData(ctx_, 0, 14);
    }
}

void SensorUnitWindow::SaveResultToFile() {
    if (!chkCSV->isChecked())
        return;
    // Created at the first row to be saved and then kept, so ticking the box off and on goes on
    // with the same object.
    if (!csv_)
        csv_ = std::make_unique<ReadingsCsv>(QDir(ctx_.get<CoreState>().DataFolder).filePath(QStringLiteral("VyrnCPU.csv")));
    QStringList header{QStringLiteral("Date"), QStringLiteral("Time")};
    QStringList values;
    for (int ch = 0; ch < Channels(); ++ch) {
        // Hidden channels are left out of both lists, which keeps headings and values in step.
        // isHidden looks at the box itself, not at whether its window is visible.
        if (txtSygnalWuV[ch]->isHidden())
            continue;
        const QString name = QString::number(ch) + QStringLiteral(". ") + Label7[ch]->text();
        // Two columns per channel, such as "1. Temp(uV)" and the same name with its unit. With
        // four channels that makes ten headings and eight values, as date and time come from the
        // moment passed to record.
        header << name + QStringLiteral("(uV)") << name + u'(' + lblTypKanalu[ch]->text() + u')';
        values << txtSygnalWuV[ch]->text() << txtWynik[ch]->text();
    }
    csv_->record(header, values, QDateTime::currentDateTime());
}

// ---- Channel activity ----

int SensorUnitWindow::RunTemperatureDialog(int activity) {
    // Lets the user choose the temperature sensor and returns the activity set in the dialog, or
    // -1 when it could not be loaded, was cancelled or no longer exists.
    ctx_.get<CoreState>().CallerForm = this;
    auto* dialog = qobject_cast<SensorTypeDialog*>(ctx_.windows().load(WindowName::diaSensorTemp, this));
    if (dialog == nullptr)
        return -1;
    dialog->ChannelActivity = activity;
    // The dialog may be destroyed while it runs, so the guarded pointer is tested before
    // ChannelActivity is read from it.
    const QPointer<SensorTypeDialog> guard(dialog);
    const int result = ctx_.ui().runModal(dialog);
    if (guard.isNull() || result != QDialog::Accepted)
        return -1;
    return guard->ChannelActivity;
}

// Turns a channel on or off by rewriting its type byte. The box has already changed when this
// runs, so isChecked is the wanted state and ChannelTypeByte the one last read. Some cases are
// handed to another handler, which writes and reloads itself; the rest leave a type in newType.
void SensorUnitWindow::Check1_MouseUp(int ch) {
    const OperationScope operation(ctx_, this);
    Tag = QString::number(ch);
    const int byte = ChannelTypeByte[ch];
    const bool ticked = Check1[ch]->isChecked();
    // 255 marks a channel with no type set; if it stays, nothing is written.
    int newType = 255;
    if (ch == O2Channel() && (cut_ == SensorUnitCut::O2 || ch == 4)) {
        // An O2 channel without a type cannot just be switched on: the first sensor of the list is
        // selected and saved, which also gives the channel its type.
        if (byte == 255) {
            if (cmbSensorO2->count() > 0)
                cmbSensorO2->setCurrentIndex(0);
            Command4_Click();
            return;
        }
        newType = O2ChannelType;
    } else if (cut_ == SensorUnitCut::Elch && ch == 0) {
        CmdTypGazu_Click(0);
        return;
    } else if (ch == 1) {
        // 0xBF clears bit 6, so 66 becomes 2. The unset mark is tested first because 255 would
        // otherwise turn into 191 and look like a real type.
        TypCzujnikaTemp = byte == 255 ? 255 : (byte & 0xBF);
        if (cut_ == SensorUnitCut::Elch) {
            // Only an unset channel needs the dialog to choose a sensor; a known type just follows
            // the tick.
            const int activity = byte == 255 ? RunTemperatureDialog(ticked ? 1 : 0) : (ticked ? 1 : 0);
            // Nothing was chosen, so the ticks are read back from the unit to undo the click.
            if (activity < 0) {
                ReadChannelActivity();
                return;
            }
            const uint8_t value = central::StoredChannelType(TypCzujnikaTemp, activity);
            // No exchange is made when the byte would stay the same. After a failed write the busy
            // flag, the menus and the controls are released before the message appears, and the
            // unit is not read again.
            if (value != byte && !WriteChannelType(ch, value)) {
                ctx_.get<CoreState>().OperationBusy = false;
                emit ctx_.notifier().UpdateMainMenus();
                UstalAktywnoscWFormie();
                ctx_.ui().messageKey(Key("TxtMsg_021"), MsgButtons::Ok, MsgIcon::Critical, Key("TxtMsg_020"));
                return;
            }
            Reload();
            return;
        }
        newType = TypCzujnikaTemp;
    } else if (cut_ == SensorUnitCut::O2 && ch == 2) {
        TypCzujnikaPress = byte == 255 ? 255 : (byte & 0xBF);
        newType = TypCzujnikaPress;
    } else if (cut_ == SensorUnitCut::O2 && ch == 3 && (byte & 0xBF) == ApressType) {
        // 19 and 83 both match, 83 being 19 with bit 6 set.
        TypCzujnikaPressAbs = ApressType;
        newType = ApressType;
    } else if (cut_ == SensorUnitCut::O2 && ch == 3 && byte == 255) {
        TypCzujnikaPressAbs = 255;
    }
    // Any other channel and type byte (the absolute-pressure channel with another sensor, which the
    // central unit asks for in a dialog this window does not have, and the variant's channels 2 and 3)
    // writes nothing, like an unset channel, and shows the unit's state again.
    if (newType == 255) {
        Reload();
        return;
    }
    // Ticked clears the inactive bit and unticked sets it, leaving the sensor type in the other
    // bits intact, so the channel can be turned on again later.
    const uint8_t value = static_cast<uint8_t>(ticked ? newType & 0xBF : newType | ChannelDescriptor::InactiveBit);
    if (value != byte && !WriteChannelType(ch, value)) {
        ctx_.get<CoreState>().OperationBusy = false;
        emit ctx_.notifier().UpdateMainMenus();
        UstalAktywnoscWFormie();
        ctx_.ui().messageKey(Key("TxtMsg_021"), MsgButtons::Ok, MsgIcon::Critical, Key("TxtMsg_020"));
        return;
    }
    Reload();
}

// Writes byte 0 of the channel's descriptor with verification. WriteStep::None means no step
// failed, so true stands for a confirmed write.
bool SensorUnitWindow::WriteChannelType(int ch, int value) {
    const OperationScope operation(ctx_, this);
    return WriteVerified(ctx_, CellWrite::Byte(ChannelBlockCell(ch, 0), 0, static_cast<uint8_t>(value))) == WriteStep::None;
}

// ---- O2 ----

void SensorUnitWindow::cmbSensorO2_Click() {
    if (!WindowLoaded)
        return;
    const bool wide = SensorUnitWideRange(cut_, cmbSensorO2->currentIndex());
    const bool editable = Editable() && Frame2->isEnabled();
    Option70[2]->setEnabled(editable && wide);
    Option70[3]->setEnabled(editable && wide);
    // A sensor without the wide range cannot keep 50% or 100%, so the choice falls back to 25%,
    // option 1. This changes only the window; the unit gets it when Command4_Click saves.
    if (!wide && (Option70[2]->isChecked() || Option70[3]->isChecked())) {
        Option70[1]->setChecked(true);
        O2RangeOption = 1;
    }
}

// Saves a clicked range at once. Command4_Click then writes it again together with the sensor and
// has the unit store the settings.
void SensorUnitWindow::Option70_MouseUp(int index) {
    const OperationScope operation(ctx_, this);
    O2RangeOption = index;
    WriteCellByte(ctx_, 70, 0, static_cast<uint8_t>(index));
    Command4_Click();
}

void SensorUnitWindow::Command4_Click() {
    const OperationScope operation(ctx_, this);
    // The type written below carries no inactive bit, so saving turns the channel on. The user is
    // asked first if it is off.
    if (!Check1[O2Channel()]->isChecked() &&
        ctx_.ui().message(QStringLiteral("Czy wlaczyc kanal O2"), MsgButtons::YesNo, MsgIcon::Question) != MsgResult::Yes)
        return;
    const int index = cmbSensorO2->currentIndex();
    // Without a selection there is no sensor number to write, so this stops before the first
    // write.
    if (index < 0) {
        ctx_.ui().messageKey(Key("TxtSmB_008"), MsgButtons::Ok, MsgIcon::Information);
        return;
    }
    O2SensorType = index;
    O2ChannelType = cut_ == SensorUnitCut::O2 ? SensorUnitO2ChannelType(index) : (index == 2 ? 2 : 1);
    // Copies of what is to be written, because Reload overwrites both members with what the unit
    // returns.
    const int sensor = O2SensorType;
    const int type = O2ChannelType;
    const int cell = O2Cell();
    WriteCellByte(ctx_, cell, 0, static_cast<uint8_t>(type));
    WriteCellByte(ctx_, cell, 1, static_cast<uint8_t>(sensor));
    WriteCellByte(ctx_, 70, 0, static_cast<uint8_t>(O2RangeOption));
    // Sent after all three bytes are written, so that they are stored together.
    SendStoreSettings(ctx_);
    Reload();
    // The real check of the save: the values read back must equal the ones sent, otherwise an
    // error is shown.
    if (O2SensorType != sensor || O2ChannelType != type)
        ctx_.ui().messageKey(Key("txtFlashEE_006"), MsgButtons::Ok, MsgIcon::Critical);
}

// ---- Dialogs ----

void SensorUnitWindow::OpenCallerDialog(const char* name) {
    const OperationScope operation(ctx_, this);
    // Set before the dialog opens, so that it can find the window it was called from.
    ctx_.get<CoreState>().CallerForm = this;
    ctx_.windows().open(QString::fromLatin1(name), ShowStyle::Modal, this);
}

void SensorUnitWindow::CmdTypGazu_Click(int ch) {
    const OperationScope operation(ctx_, this);
    // On device type 152 the toxic gas is on channel 4, so the channel passed in is replaced: a
    // click on channel 0 also edits channel 4.
    const int channel = cut_ == SensorUnitCut::Elch && DeviceType() == 152 ? 4 : ch;
    ModuleServiceState& m = ctx_.get<ModuleServiceState>();
    m.ParamChannel = channel;
    ctx_.get<CoreState>().CallerForm = this;
    if (auto* dialog = qobject_cast<diaTypElchCPU*>(ctx_.windows().load(WindowName::diaTypElchCPU, this))) {
        // Starts the dialog from the values last read, so the window must have been loaded before.
        dialog->Preset(channel, ChannelUnitByte[channel], ChannelDpCode[channel],
                       cut_ == SensorUnitCut::O2 ? SensorModel : ChannelOptionByte[channel]);
        ctx_.ui().runModal(dialog);
    }
    // Runs even when the dialog was cancelled or could not be loaded, which also resets a tick
    // changed by the click that led here.
    Reload();
}

void SensorUnitWindow::Command16_Click() {
    if (cut_ == SensorUnitCut::O2) {
        // The dialog writes the new serial into lblSerial and lblAdrCz; no re-read afterwards.
        ctx_.get<LinkState>().SerialLabelForm = this;
        OpenCallerDialog(WindowName::diaSerialFolka);
    } else {
        OpenCallerDialog(WindowName::diaSerial);
    }
}

// ---- Calibration ----

void SensorUnitWindow::cmdKal_Click(int row) {
    const OperationScope operation(ctx_, this);
    const central::CalibrationRow r =
        cut_ == SensorUnitCut::O2 ? SensorUnitRow(row) : central::CalibrationRowOf(row, DeviceType());
    // A reference that cannot be sent gives a warning, and without the reload the entered text
    // stays in the box for correction.
    if (!central::SendCalibrationRow(ctx_, r, RefSig[row]->text(), ChannelDpCode[r.channel])) {
        ctx_.ui().messageKey(Key("TxtKolva_001"), MsgButtons::Ok, MsgIcon::Warning);
        return;
    }
    Reload();
}

void SensorUnitWindow::ZeroAction(int ch, bool remove) {
    const OperationScope operation(ctx_, this);
    // The bracket is alive until the zero signals are read back, and is given the enable rules to
    // run.
    const BusyBracket busy(ctx_, [this] { UstalAktywnoscWFormie(); });
    if (remove)
        SendRemoveZero(ctx_, static_cast<uint8_t>(ch));
    else
        SendZero(ctx_, static_cast<uint8_t>(ch), 32768, 0);
    // Zeroing and its removal change only what Text3 shows, so a full Reload is not needed.
    ReadZeroSignals();
}

void SensorUnitWindow::cmdZeruj_Click(int ch) {
    ZeroAction(ch, false);
}

void SensorUnitWindow::cmdUsun_Click(int ch) {
    ZeroAction(ch, true);
}

void SensorUnitWindow::Command2_Click() {
    const OperationScope operation(ctx_, this);
    // The two forms do different things here: O2 resets channel 1's calibration and reloads, Elch
    // sends a calibration point from the entered reference.
    if (cut_ == SensorUnitCut::O2) {
        standalone::ResetChannel1Calibration(ctx_);
        Reload();
        return;
    }
    // The variant sends channel 1's first point: the reference in tenths as the whole 16-bit word.
    QString text = RefSig[1]->text();
    // Grouping spaces are taken out of the local copy, so "1 000" reads as 1000 and the box keeps
    // its text.
    const auto number = EnteredNumber(text.remove(u' '), NumberReading::Locale);
    const std::optional<int> tenths = number ? ScaledReference(*number, 10) : std::nullopt;
    // A missing number, one that cannot be scaled or a negative one is refused before anything is
    // sent.
    if (!tenths || *tenths < 0) {
        ctx_.ui().messageKey(Key("TxtKolva_001"), MsgButtons::Ok, MsgIcon::Warning);
        return;
    }
    // The tenths are shifted down by 32768 for the call: a reference of 25.0 is 250 tenths and
    // goes out as -32518.
    SendCalibratePoint1(ctx_, 1, *tenths - 32768);
}

void SensorUnitWindow::Command10_Click() {
    if (cut_ != SensorUnitCut::O2)
        return;
    // Checked again although the button is enabled only at the service level, since the defaults
    // overwrite calibration.
    if (!ctx_.get<CoreState>().ServiceMode) {
        ctx_.ui().messageKey(Key("TxtFolka_002"), MsgButtons::Ok, MsgIcon::Warning);
        return;
    }
    // A toxic-gas unit has no O2 sensor to set: its defaults write nothing.
    if (DeviceType() == 42 || cmbSensorO2->count() <= 4)
        return;
    // The last question before the first write; up to here nothing in the window or the unit has
    // changed.
    if (ctx_.ui().messageKey(Key("TxtFolka_001"), MsgButtons::YesNo, MsgIcon::Question, Key("Txt_Factory")) !=
        MsgResult::Yes)
        return;
    const OperationScope operation(ctx_, this);
    // Position 4 exists because shorter lists were turned away above. Selecting it by code does
    // not emit activated, so the range rules are applied by the direct call that follows.
    cmbSensorO2->setCurrentIndex(4);
    cmbSensorO2_Click();
    Command4_Click();
    // Entered after Command4_Click, because the Reload in it refills this box. cmdKal_Click then
    // takes the reference from the box as if the user had typed it.
    RefSig[0]->setText(FormatFixed(20.95, 2));
    cmdKal_Click(0);
    // Each byte is followed by its own store command, so four channels with two bytes make eight
    // writes and eight stores.
    for (const DescriptorDefault& d : DescriptorDefaults) {
        WriteCellByte(ctx_, d.cell, 2, d.unit);
        SendStoreSettings(ctx_);
        WriteCellByte(ctx_, d.cell, 3, d.dp);
        SendStoreSettings(ctx_);
    }
}

} // namespace tervo
