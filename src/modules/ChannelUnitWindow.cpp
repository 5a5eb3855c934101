#include "modules/ChannelUnitWindow.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/Conversions.h"
#include "core/CoreState.h"
#include "core/GasTables.h"
#include "core/OperationScope.h"
#include "core/SaveSequence.h"
#include "core/Ui.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "ir_module/IrModuleState.h"
#include "ir_module/ModuleDialogs.h"
#include "ir_module/WindowReads.h"
#include "link/Commands.h"
#include "link/Exchange.h"
#include "link/LinkState.h"
#include "link/LiveReading.h"
#include "link/Scan.h"
#include "link/UnitRoute.h"
#include "link/WriteVerify.h"
#include "modules/ChannelDialogs.h"
#include "modules/SensorTypeDialogs.h"
#include "standalone/StandaloneCalibration.h"
#include "variables/VariableState.h"
#include "variables/VariableTable.h"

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

#include <algorithm>
#include <tuple>

namespace tervo {

namespace {

constexpr int ChannelUnitWindowRowH = 330;
constexpr int ButtonH = 330;
constexpr int Row(int i) {
    return 560 + 400 * i;
}
// The calibration row on which a channel's zero controls stand in the central unit's window.
constexpr int ZeroRowOfChannel(int ch) {
    return ch <= 7 ? ch : (ch == 8 ? 10 : 11);
}

const char* const ToxCaptions[] = {"Tox0:", "Tox1:", "Tox2:"};
constexpr int O2RangeOptions = 5;
constexpr int ApressType = 19;

// The sensor units' channels 0 to 3, and the electrochemical cut's fifth row.
struct RowCaption {
    const char* name;   // Label7
    const char* number; // Label3
    int position;       // row of the readings frame
};
constexpr RowCaption SensorRowCaptions[] = {
    {"Gas", "0.", 0}, {"Temp", "2.", 2}, {"Pflow", "1.", 1}, {"Pabs", "3.", 3}, {"Tox2", "4.", 4}};

// The bytes the sensor units' factory defaults write into the descriptors (unit code at offset 2,
// decimal-point code at offset 3) of channels 0 to 3.
struct DescriptorDefault {
    int cell;
    uint8_t unit;
    uint8_t dp;
};
constexpr DescriptorDefault DescriptorDefaults[] = {{256, 1, 2}, {272, 2, 1}, {288, 7, 0}, {304, 6, 2}};

QString ChannelUnitWindowKey(const char* key) {
    return QString::fromLatin1(key);
}

using AR = ActivityRule;

const ChannelUnitProfile CentralProfile{
    WindowName::frmKolvaCPU_4,
    central::Channels,
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
    central::Channels,
    {2, 3, 9},
    {2, 3},
    {AR::Temperature, AR::Temperature, AR::Gas, AR::Gas, AR::O2, AR::AbsPressure, AR::Flow, AR::Internal,
     AR::Pressure, AR::Gas},
    true,
    true,
    4,
};

const ChannelUnitProfile SensorUnitProfile{
    WindowName::frmFOLKA_O2,
    4,
    {0, 1},
    3,
    {0},
    {0},
    {AR::O2, AR::Temperature, AR::Pressure, AR::AbsPressure},
    false,
    false,
    0,
};

// Its channels 2 and 3 have no action of their own: a click shows the unit's state again.
const ChannelUnitProfile ElchSensorUnitProfile{
    WindowName::frmFOLKA_Elch,
    5,
    {0, 1, 2, 3, 4, 9},
    5,
    {2},
    {2, 3},
    {AR::Gas, AR::Temperature, AR::None, AR::None, AR::O2},
    true,
    true,
    4,
};

// A reference row of the sensor-unit window: the channel's reference and calibration signal, shown by
// its decimal-point code and sent with command 6 scaled by it.
central::CalibrationRow SensorUnitRow(int row) {
    central::CalibrationRow r;
    r.channel = row;
    return r;
}

} // namespace

const ChannelUnitProfile& ProfileOf(ChannelUnitConfig config) {
    switch (config) {
    case ChannelUnitConfig::SensorUnit: return SensorUnitProfile;
    case ChannelUnitConfig::ElchSensorUnit: return ElchSensorUnitProfile;
    case ChannelUnitConfig::Central: break;
    }
    return CentralProfile;
}

QStringList SensorUnitO2Sensors(int deviceType) {
    const QString none = QStringLiteral("---");
    if (deviceType == 43)
        return {none, none, none, none, QStringLiteral("7OX-V")};
    if (deviceType == 46)
        return {QStringLiteral("2FO"), QStringLiteral("5FO"), QStringLiteral("MOX-1"), QStringLiteral("MOX-6"), none};
    return {};
}

int SensorUnitO2ChannelType(int sensor) {
    return sensor == 2 || sensor == 3 ? 2 : 1;
}

bool O2WideRanges(int sensor) {
    return sensor == 2 || sensor == 3;
}

ChannelUnitWindow::ChannelUnitWindow(AppContext& ctx, QWidget* parent, ChannelUnitConfig config)
    : ServiceWindow(ctx, parent, OnClose::EndServiceWindow), config_(config), profile_(ProfileOf(config)) {
    if (config_ == ChannelUnitConfig::Central)
        PlaceCentralControls();
    else
        PlaceSensorUnitControls();
    ProgressBar1->setTextVisible(false);

    // Room for the widest texts the boxes show.
    for (int ch = 0; ch < Channels(); ++ch)
        txtSygnalWuV[ch]->setText(QStringLiteral("-8 388 608"));
    cmdOdczyt->setText(ctx_.text(ChannelUnitWindowKey("Txt_Halt")).size() >
                               ctx_.text(ChannelUnitWindowKey("Txt_Readouts")).size()
                           ? ctx_.text(ChannelUnitWindowKey("Txt_Halt"))
                           : ctx_.text(ChannelUnitWindowKey("Txt_Readouts")));

    timer1_ = std::make_unique<LiveReading>(ctx_, this, FirstTickMs, [this] { Timer1_Timer(); });
    ConnectControls();

    SetCaption(Label11, Caption::Literal(ctx_.text(ChannelUnitWindowKey("TxtCpu_009")) + QLatin1Char(':')));
    SetCaption(Label23_100,
               Caption::Literal(ctx_.text(ChannelUnitWindowKey("TxtQYR_003")) + QLatin1Char(' ') +
                                ctx_.text(ChannelUnitWindowKey("TxtCpu_022")) +
                                ctx_.text(ChannelUnitWindowKey("frmAOU_029"))));
    SetCaption(Label12_1, Caption::Literal(ctx_.text(ChannelUnitWindowKey("TxtCpu_022")) +
                                           ctx_.text(ChannelUnitWindowKey("frmAOU_029"))));
    SetCaption(Label16, "TxtCpu_021");
    SetCaption(Label15, "TxtCpu_023");
    LocaliseWindow(ctx_, this);
    for (int ch = 0; ch < Channels(); ++ch)
        txtSygnalWuV[ch]->clear();
    Form_Load();
}

ChannelUnitWindow::~ChannelUnitWindow() = default;

void ChannelUnitWindow::PlaceCentralControls() {
    DesignWindow(this, profile_.name, 15300, 9500, "TxtCpu_001");
    using central::Channel;

    // Readings.
    Place(Frame3, this, "Frame3", {120, 120, 7500, 4600}, "TxtCpu_002");
    Place(Label12_1, Frame3, "Label12", {1150, 220, 1150, 285}, Caption::Literal("uV"));
    Label12_1->setObjectName(ArrayName("Label12", 1));
    Place(Label2, Frame3, "Label2", {2350, 220, 750, 285}, Caption::Literal("dig"));
    Place(Label4, Frame3, "Label4", {3150, 220, 1450, 285}, "TxtCpu_006");
    Place(Label22_1, Frame3, "Label22", {6350, 220, 1050, 285}, "TxtCpu_024");
    Label22_1->setObjectName(ArrayName("Label22", 1));
    for (int ch = 0; ch < MaxChannels; ++ch) {
        const int y = Row(Channel(ch).position);
        Place(Label3, ch, Frame3, "Label3", {120, y, 300, ChannelUnitWindowRowH},
              Caption::Literal(Channel(ch).rowNumber));
        Place(Label7, ch, Frame3, "Label7", {450, y, 650, ChannelUnitWindowRowH},
              Caption::Literal(Channel(ch).name));
        Place(txtSygnalWuV, ch, Frame3, "txtSygnalWuV", {1150, y, 1150, ChannelUnitWindowRowH});
        Place(Text2, ch, Frame3, "Text2", {2350, y, 750, ChannelUnitWindowRowH});
        Place(txtWynik, ch, Frame3, "txtWynik", {3150, y, 900, ChannelUnitWindowRowH});
        Place(lblTypKanalu, ch, Frame3, "lblTypKanalu", {4100, y, 500, ChannelUnitWindowRowH},
              Caption::Literal(Channel(ch).unit));
        Place(txtWynikAux, ch, Frame3, "txtWynikAux", {4650, y, 1000, ChannelUnitWindowRowH});
        Place(btnAVR, ch, Frame3, "btnAVR", {6350, y - 15, 650, ButtonH});
        Place(lblSeconds, ch, Frame3, "lblSeconds", {7050, y, 250, ChannelUnitWindowRowH},
              Caption::Literal("s"));
    }
    for (const auto& [index, ch, text] : {std::tuple{0, 0, "ohm"}, {1, 1, "uV"}, {7, 7, "ohm"}, {6, 6, "ohm"}}) {
        Place(Label5, index, Frame3, "Label5", {5700, Row(Channel(ch).position), 600, ChannelUnitWindowRowH},
              Caption::Literal(text));
    }
    // The Tcomp row, under the readings frame.
    const int tcompY = 4820;
    Place(Label7, 10, this, "Label7", {570, tcompY, 650, ChannelUnitWindowRowH}, Caption::Literal("Tcomp"));
    Place(txtSygnalWuV, 10, this, "txtSygnalWuV", {1270, tcompY, 900, ChannelUnitWindowRowH});
    Place(txtSygnalWuV, 11, this, "txtSygnalWuV", {2220, tcompY, 900, ChannelUnitWindowRowH});
    Place(txtWynik, 10, this, "txtWynik", {3270, tcompY, 900, ChannelUnitWindowRowH});
    Place(lblTypKanalu, 10, this, "lblTypKanalu", {4220, tcompY, 500, ChannelUnitWindowRowH},
          Caption::Literal("\u00B0C"));
    Place(txtWynikAux, 10, this, "txtWynikAux", {4770, tcompY, 1000, ChannelUnitWindowRowH});
    Place(Label5, 3, this, "Label5", {5820, tcompY, 600, ChannelUnitWindowRowH}, Caption::Literal("ohm"));

    // Calibration.
    Place(Frame1, this, "Frame1", {7740, 120, 7440, 5800}, "TxtCpu_003");
    Place(Label15, Frame1, "Label15", {120, 220, 1000, 285}, Caption::Literal("Ref"));
    Place(Label23_100, Frame1, "Label23", {1700, 220, 1900, 285}, Caption::Literal("Signal uV"));
    Label23_100->setObjectName(ArrayName("Label23", 100));
    Place(Label16, Frame1, "Label16", {4500, 220, 1200, 285}, Caption::Literal("Zero uV"));
    for (int row = 0; row < Rows; ++row) {
        const int y = Row(row);
        Place(RefSig, row, Frame1, "RefSig", {120, y, 1000, ChannelUnitWindowRowH});
        RefSig[row]->setText(QStringLiteral("---"));
        Place(Text8, row, Frame1, "Text8", {1700, y, 1150, ChannelUnitWindowRowH});
        Text8[row]->setText(QStringLiteral("---"));
        Place(cmdKal, row, Frame1, "cmdKal", {2900, y - 15, 1450, ButtonH}, "TxtMult_005");
    }
    // Every row's unit beside it: label i on row RowOfUnitLabel[i]. Rows 8 and 9 are the second points
    // of Pabs and Tamb, in the units of their first points; rows 10 and 11 are PdifX and Tox2.
    const char* const unitCaptions[] = {"uV", "ohm", "ppm", "ppm", "%", "hPa", "m/s", "ohm", "hPa", "hPa", "ppm", "ohm"};
    constexpr int RowOfUnitLabel[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 9};
    for (int i = 0; i < Rows; ++i)
        Place(lblJednostka, i, Frame1, "lblJednostka",
              {1150, Row(RowOfUnitLabel[i]), 500, ChannelUnitWindowRowH}, Caption::Literal(unitCaptions[i]));
    for (int ch = 0; ch < MaxChannels; ++ch) {
        const int y = Row(ZeroRowOfChannel(ch));
        Place(Text3, ch, Frame1, "Text3", {4500, y, 1150, ChannelUnitWindowRowH});
        Place(cmdZeruj, ch, Frame1, "cmdZeruj", {5700, y - 15, 800, ButtonH}, "Txt_Zero");
        Place(cmdUsun, ch, Frame1, "cmdUsun", {6550, y - 15, 800, ButtonH}, "Txt_Del");
    }
    Place(Command3, Frame1, "Command3", {120, 5380, 1100, ButtonH}, Caption::Literal("20,95%"));
    Place(Command8, Frame1, "Command8", {1300, 5380, 1100, ButtonH}, Caption::Literal("+15hPa"));
    Place(btnToxCross, Frame1, "btnToxCross", {2500, 5380, 2600, ButtonH}, "TxtCpu_033");

    // Channels.
    Place(Frame7, this, "Frame7", {120, 5300, 3700, 2500}, "TxtCpu_012");
    Place(Label13, Frame7, "Label13", {120, 260, 1200, ChannelUnitWindowRowH}, "TxtCpu_011");
    Place(shpError, Frame7, "shpError", {3350, 300, 180, 180});
    shpError->setStyleSheet(QStringLiteral("background-color: rgb(255, 0, 0);"));
    for (int ch = 0; ch < MaxChannels; ++ch) {
        const int x = ch < 5 ? 120 : 1900;
        const int y = 600 + 360 * (ch % 5);
        Place(Check1, ch, Frame7, "Check1", {x, y, 1050, ChannelUnitWindowRowH},
              Caption::Literal(Channel(ch).name));
    }
    for (int ch : {0, 1, 5, 8}) {
        const int x = ch < 5 ? 1200 : 2980;
        Place(btnChnType, ch, Frame7, "btnChnType", {x, 600 + 360 * (ch % 5) - 15, 650, ButtonH},
              ch == 5 ? Caption::Literal("Set") : Caption("TxtCpu_030"));
    }

    // Toxic gases.
    Place(Frame5, this, "Frame5", {3940, 5300, 3680, 2000}, "TxtCpu_004");
    for (int i = 0; i < 3; ++i) {
        const int ch = profile_.toxChannels[static_cast<size_t>(i)];
        const int y = 300 + 400 * i;
        Place(lblTox, ch, Frame5, "lblTox", {120, y, 600, ChannelUnitWindowRowH},
              Caption::Literal(ToxCaptions[i]));
        Place(Text1, ch, Frame5, "Text1", {750, y, 1500, ChannelUnitWindowRowH});
        Place(CmdTypGazu, ch, Frame5, "CmdTypGazu", {2330, y - 15, 1200, ButtonH}, "Txt_Change");
    }
    Place(btnSetXYZBlocks, Frame5, "btnSetXYZBlocks", {120, 1500, 1800, ButtonH}, "TxtCpu_028");

    // Thermocouple, O2.
    Place(Frame8, this, "Frame8", {7740, 6050, 3650, 750}, "TxtCpu_031");
    Place(txtThermoCouple, Frame8, "txtThermoCouple", {120, 280, 2000, ChannelUnitWindowRowH});
    Place(btnThermoCouple, Frame8, "btnThermoCouple", {2200, 265, 1300, ButtonH}, "Txt_Change");
    Place(Frame6, this, "Frame6", {7740, 6900, 3650, 750}, "TxtCpu_020");
    Place(cmbSensorO2, Frame6, "cmbSensorO2", {120, 280, 1500, ChannelUnitWindowRowH});
    Place(Command4, Frame6, "Command4", {2200, 265, 1300, ButtonH}, "Txt_Save");
    Place(Frame2, this, "Frame2", {7740, 7750, 3650, 750}, "TxtCpu_019");
    const char* const ranges[] = {"20,95%", "25%", "50%", "100%"};
    for (int i = 0; i < 4; ++i)
        Place(Option70, i, Frame2, "Option70", {120 + 870 * i, 300, 850, ChannelUnitWindowRowH},
              Caption::Literal(ranges[i]));

    // General settings.
    Place(Frame4, this, "Frame4", {11500, 6050, 3680, 2450}, "TxtCpu_005");
    Place(chbUseVOCSensor, Frame4, "chbUseVOCSensor", {120, 280, 3400, ChannelUnitWindowRowH}, "TxtCpu_032");
    Place(chbUseTCDSensor, Frame4, "chbUseTCDSensor", {120, 620, 3400, ChannelUnitWindowRowH}, "TxtCpu_035");
    Place(Label17, Frame4, "Label17", {120, 960, 1100, ChannelUnitWindowRowH}, "TxtCpu_025");
    Place(Check3, Frame4, "Check3", {1300, 960, 2200, ChannelUnitWindowRowH}, "TxtCpu_026");
    Place(Check2, Frame4, "Check2", {1300, 1300, 2200, ChannelUnitWindowRowH}, "TxtCpu_027");
    Place(Label11, Frame4, "Label11", {120, 1750, 1100, ChannelUnitWindowRowH});
    Place(lblSerial, Frame4, "lblSerial", {1250, 1750, 1100, ChannelUnitWindowRowH}, Caption::Literal("---"));
    Place(Command16, Frame4, "Command16", {2400, 1735, 1150, ButtonH}, "Txt_Change");

    // The window's own rows.
    Place(lblVersion, this, "lblVersion", {120, 7950, 3600, ChannelUnitWindowRowH}, Caption::Literal("---"));
    Place(lblID, this, "lblID", {120, 8350, 7500, ChannelUnitWindowRowH}, Caption::Literal("---"));
    Place(chkCSV, this, "chkCSV", {120, 8850, 2800, ChannelUnitWindowRowH}, "TxtCpu_034");
    Place(ProgressBar1, this, "ProgressBar1", {3000, 8850, 3000, ChannelUnitWindowRowH});
    Place(cmdOdczyt, this, "cmdOdczyt", {7740, 8800, 1600, ButtonH + 45});
    Place(Command7, this, "Command7", {9440, 8800, 1600, ButtonH + 45}, "Txt_Refresh");
    Place(Command1, this, "Command1", {13580, 8800, 1600, ButtonH + 45}, "Txt_Close");
    ProgressBar1->setMaximum(MaxChannels);
    ProgressBar1->setValue(0);
}

void ChannelUnitWindow::PlaceSensorUnitControls() {
    const bool variant = config_ == ChannelUnitConfig::ElchSensorUnit;
    const int channels = Channels();
    const int refRows = static_cast<int>(ReferenceRows().size());
    const int calRows = std::max(refRows, ZeroChannels()) + 1; // and the row of Command2
    const int readH = Row(channels) + 100;
    const int calH = Row(calRows) + 100;
    const int top2 = 120 + std::max(readH, calH) + 120;
    const int bottom = top2 + 3010;
    DesignWindow(this, profile_.name, 14400, bottom + 600, "TxtCpu_001");

    // Readings.
    Place(Frame3, this, "Frame3", {120, 120, 7000, readH}, "TxtCpu_002");
    Place(Label12_1, Frame3, "Label12", {1150, 220, 1150, 285});
    Label12_1->setObjectName(ArrayName("Label12", 1));
    if (variant)
        Place(Label2, Frame3, "Label2", {2350, 220, 750, 285}, Caption::Literal("dig"));
    Place(Label4, Frame3, "Label4", {3150, 220, 1450, 285}, "TxtCpu_006");
    Place(Label22_1, Frame3, "Label22", {5700, 220, 1100, 285}, "TxtCpu_024");
    Label22_1->setObjectName(ArrayName("Label22", 1));
    for (int ch = 0; ch < channels; ++ch) {
        const RowCaption& c = SensorRowCaptions[ch];
        const int y = Row(c.position);
        Place(Label3, ch, Frame3, "Label3", {120, y, 300, ChannelUnitWindowRowH}, Caption::Literal(c.number));
        Place(Label7, ch, Frame3, "Label7", {450, y, 650, ChannelUnitWindowRowH}, Caption::Literal(c.name));
        Place(txtSygnalWuV, ch, Frame3, "txtSygnalWuV", {1150, y, 1150, ChannelUnitWindowRowH});
        if (variant)
            Place(Text2, ch, Frame3, "Text2", {2350, y, 750, ChannelUnitWindowRowH});
        Place(txtWynik, ch, Frame3, "txtWynik", {3150, y, 900, ChannelUnitWindowRowH});
        Place(lblTypKanalu, ch, Frame3, "lblTypKanalu", {4100, y, 500, ChannelUnitWindowRowH});
        if (variant)
            Place(txtWynikAux, ch, Frame3, "txtWynikAux", {4650, y, 1000, ChannelUnitWindowRowH});
        Place(btnAVR, ch, Frame3, "btnAVR", {5700, y - 15, 650, ButtonH});
        Place(lblSeconds, ch, Frame3, "lblSeconds", {6400, y, 250, ChannelUnitWindowRowH},
              Caption::Literal("s"));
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
        Place(RefSig, row, Frame1, "RefSig", {120, y, 1000, ChannelUnitWindowRowH});
        Place(lblJednostka, row, Frame1, "lblJednostka", {1150, y, 500, ChannelUnitWindowRowH});
        Place(Text8, row, Frame1, "Text8", {1700, y, 1150, ChannelUnitWindowRowH});
        Place(cmdKal, row, Frame1, "cmdKal", {2900, y - 15, 1100, ButtonH}, "TxtMult_005");
    }
    for (int ch = 0; ch < ZeroChannels(); ++ch) {
        const int y = Row(ch);
        Place(Text3, ch, Frame1, "Text3", {4100, y, 1150, ChannelUnitWindowRowH});
        Place(cmdZeruj, ch, Frame1, "cmdZeruj", {5300, y - 15, 800, ButtonH}, "Txt_Zero");
        Place(cmdUsun, ch, Frame1, "cmdUsun", {6150, y - 15, 800, ButtonH}, "Txt_Del");
    }
    Place(Command2, Frame1, "Command2", {120, Row(calRows - 1) - 15, 1100, ButtonH}, Caption::Literal("Usuń"));

    // Channels' activity.
    Place(Frame7, this, "Frame7", {120, top2, 2400, Row(channels) + 100}, "TxtCpu_012");
    Place(Label13, Frame7, "Label13", {120, 220, 1200, 285}, "TxtCpu_011");
    for (int ch = 0; ch < channels; ++ch)
        Place(Check1, ch, Frame7, "Check1", {120, Row(ch), 2100, ChannelUnitWindowRowH},
              Caption::Literal(SensorRowCaptions[ch].name));
    if (variant) {
        Place(shpError, Frame7, "shpError", {2050, 250, 180, 180});
        shpError->setStyleSheet(QStringLiteral("background-color: rgb(255, 0, 0);"));
        shpError->hide();
    }

    // Toxic gas, O2 sensor and range.
    const int tox = profile_.toxChannels.front();
    Place(Frame5, this, "Frame5", {2640, top2, 4480, variant ? 1150 : 750},
          variant ? Caption("TxtCpu_004") : Caption::Literal("Nastawy kanałów Tox"));
    Place(lblTox, tox, Frame5, "lblTox", {120, 300, 600, ChannelUnitWindowRowH}, Caption::Literal("Tox0:"));
    Place(Text1, tox, Frame5, "Text1", {750, 300, 1500, ChannelUnitWindowRowH});
    Place(CmdTypGazu, tox, Frame5, "CmdTypGazu", {2330, 285, 1200, ButtonH}, "Txt_Change");
    Text1[tox]->setReadOnly(true);
    if (variant)
        Place(btnSetXYZBlocks, Frame5, "btnSetXYZBlocks", {120, 700, 2400, ButtonH}, "TxtCpu_028");
    const int o2Top = top2 + (variant ? 1270 : 870);
    Place(Frame6, this, "Frame6", {2640, o2Top, 4480, 750}, "TxtCpu_020");
    Place(cmbSensorO2, Frame6, "cmbSensorO2", {120, 280, 1500, ChannelUnitWindowRowH});
    Place(Command4, Frame6, "Command4", {2200, 265, 1300, ButtonH}, "Txt_Save");
    Place(Frame2, this, "Frame2", {2640, o2Top + 870, 4480, 750}, "TxtCpu_019");
    const char* const ranges[] = {"20,95%", "25%", "50%", "100%", "30%"};
    for (int i = 0; i < (variant ? 4 : O2RangeOptions); ++i)
        Place(Option70, i, Frame2, "Option70", {120 + 850 * i, 300, 830, ChannelUnitWindowRowH},
              Caption::Literal(ranges[i]));

    // Serial number.
    Place(Frame4, this, "Frame4", {7240, top2, 7040, 800}, "TxtCpu_005");
    Place(Label11, Frame4, "Label11", {120, 300, 1300, ChannelUnitWindowRowH});
    Place(lblSerial, Frame4, "lblSerial", {1500, 300, 1300, ChannelUnitWindowRowH}, Caption::Literal("---"));
    Place(Command16, Frame4, "Command16", {2900, 285, 1150, ButtonH}, "Txt_Change");
    if (!variant) {
        for (int i = 0; i < 4; ++i) {
            Place(lblAdrCz, i, Frame4, "lblAdrCz", {4200 + 650 * i, 300, 600, ChannelUnitWindowRowH});
            lblAdrCz[i]->hide();
        }
    }

    // The window's own rows.
    Place(lblVersion, this, "lblVersion", {7240, top2 + 950, 7040, ChannelUnitWindowRowH},
          Caption::Literal("---"));
    if (variant)
        Place(lblID, this, "lblID", {7240, top2 + 1350, 7040, ChannelUnitWindowRowH},
              Caption::Literal("---"));
    else
        Place(txtID, this, "txtID", {7240, top2 + 1350, 7040, ChannelUnitWindowRowH});
    if (txtID)
        txtID->setReadOnly(true);
    Place(chkCSV, this, "chkCSV", {7240, top2 + 1800, 3400, ChannelUnitWindowRowH}, "TxtCpu_034");
    Place(ProgressBar1, this, "ProgressBar1", {10800, top2 + 1800, 3480, ChannelUnitWindowRowH});
    Place(cmdOdczyt, this, "cmdOdczyt", {7240, bottom, 1600, ButtonH + 45});
    Place(Command7, this, "Command7", {8940, bottom, 1600, ButtonH + 45}, "Txt_Refresh");
    Place(Command10, this, "Command10", {10640, bottom, 1600, ButtonH + 45}, "Txt_Factory");
    Place(Command1, this, "Command1", {12680, bottom, 1600, ButtonH + 45}, "Txt_Close");
}

void ChannelUnitWindow::ConnectControls() {
    // Escape clicks the read button while the reading runs (it stops it) and the close button otherwise;
    // a disabled button ignores the click.
    cancel_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(cancel_, &QShortcut::activated, this, [this] {
        (ctx_.get<ServiceWindowState>().ContinuousReading ? cmdOdczyt : Command1)->click();
    });
    connect(Command1, &QPushButton::clicked, this, [this] { close(); });
    connect(Command7, &QPushButton::clicked, this, [this] { Reload(); });
    connect(cmdOdczyt, &QPushButton::clicked, this, &ChannelUnitWindow::cmdOdczyt_Click);
    for (int ch = 0; ch < Channels(); ++ch) {
        connect(Check1[ch], &QCheckBox::clicked, this, [this, ch] { Check1_MouseUp(ch); });
        connect(btnAVR[ch], &QPushButton::clicked, this, [this] { OpenCallerDialog(WindowName::diaAVRTime); });
        if (btnChnType[ch])
            connect(btnChnType[ch], &QPushButton::clicked, this, [this, ch] { btnChnType_Click(ch); });
    }
    for (int ch = 0; ch < ZeroChannels(); ++ch) {
        connect(cmdZeruj[ch], &QPushButton::clicked, this, [this, ch] { cmdZeruj_Click(ch); });
        connect(cmdUsun[ch], &QPushButton::clicked, this, [this, ch] { cmdUsun_Click(ch); });
    }
    for (int ch : profile_.toxChannels)
        connect(CmdTypGazu[ch], &QPushButton::clicked, this, [this, ch] { CmdTypGazu_Click(ch); });
    for (int row : ReferenceRows())
        connect(cmdKal[row], &QPushButton::clicked, this, [this, row] { cmdKal_Click(row); });
    for (int i = 0; i < O2RangeOptions; ++i) {
        if (Option70[i] != nullptr)
            connect(Option70[i], &QRadioButton::clicked, this, [this, i] { Option70_MouseUp(i); });
    }
    connect(cmbSensorO2, qOverload<int>(&QComboBox::activated), this, [this] { cmbSensorO2_Click(); });
    connect(Command4, &QPushButton::clicked, this, &ChannelUnitWindow::Command4_Click);
    connect(Command16, &QPushButton::clicked, this, &ChannelUnitWindow::Command16_Click);
    if (btnSetXYZBlocks)
        connect(btnSetXYZBlocks, &QPushButton::clicked, this, [this] { OpenCallerDialog(WindowName::diaXYZBlocks); });
    if (config_ == ChannelUnitConfig::Central) {
        connect(btnThermoCouple, &QPushButton::clicked, this, &ChannelUnitWindow::btnThermoCouple_Click);
        connect(Check3, &QCheckBox::clicked, this, [this] { GeneralFlag_Click(Check3, 1); });
        connect(Check2, &QCheckBox::clicked, this, [this] { GeneralFlag_Click(Check2, 2); });
        connect(chbUseVOCSensor, &QCheckBox::clicked, this, [this] { SubSensor_Click(chbUseVOCSensor, 32, false); });
        connect(chbUseTCDSensor, &QCheckBox::clicked, this, [this] { SubSensor_Click(chbUseTCDSensor, 50, true); });
        connect(btnToxCross, &QPushButton::clicked, this, &ChannelUnitWindow::btnToxCross_Click);
        connect(Command3, &QPushButton::clicked, this, &ChannelUnitWindow::Command3_Click);
        connect(Command8, &QPushButton::clicked, this, &ChannelUnitWindow::Command8_Click);
    } else {
        connect(Command2, &QPushButton::clicked, this, &ChannelUnitWindow::Command2_Click);
        connect(Command10, &QPushButton::clicked, this, &ChannelUnitWindow::Command10_Click);
    }
}

int ChannelUnitWindow::DeviceType() const {
    return UnitTypeCode(ctx_);
}

bool ChannelUnitWindow::Editable() const {
    const CoreState& core = ctx_.get<CoreState>();
    return !core.OperationBusy && core.ServiceMode;
}

int ChannelUnitWindow::O2Channel() const {
    return config_ == ChannelUnitConfig::SensorUnit ? 0 : central::O2Channel(DeviceType());
}

int ChannelUnitWindow::O2Cell() const {
    return config_ == ChannelUnitConfig::SensorUnit ? ChannelBlockCell(0, 0) : central::O2DescriptorCell(DeviceType());
}

bool ChannelUnitWindow::ActivityKnown(int ch) const {
    if (ChannelTypeUnread[static_cast<size_t>(ch)] || ActivityUnread[static_cast<size_t>(ch)])
        return false;
    return profile_.activity[static_cast<size_t>(ch)] != ActivityRule::O2 || !O2DescriptorUnread;
}

central::CalibrationRow ChannelUnitWindow::RowOf(int row) const {
    return profile_.centralRows ? central::CalibrationRowOf(row, DeviceType()) : SensorUnitRow(row);
}

bool ChannelUnitWindow::ReadsTcomp() const {
    if (config_ != ChannelUnitConfig::Central)
        return bolAddTempComp;
    try {
        return VersionAtLeast(CentralUnitVersionOf(ctx_), QStringLiteral("16.3.0"));
    } catch (const TypeMismatchError&) {
        return false;
    }
}

// ---- Opening and closing ----

void ChannelUnitWindow::Form_Load() {
    const int type = DeviceType();
    if (config_ != ChannelUnitConfig::SensorUnit) {
        cmbSensorO2->addItems({QStringLiteral("2FO"), QStringLiteral("5FO"), QStringLiteral("MOX-1")});
        cmbSensorO2->setCurrentIndex(-1);
    } else if (type == 42) {
        // The toxic-gas unit shows its gas setting where the O2 frames stand.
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
        cmbSensorO2->setCurrentIndex(-1);
    }
    if (config_ == ChannelUnitConfig::ElchSensorUnit) {
        const LinkState& ls = ctx_.get<LinkState>();
        const Unit own = unit();
        bool recentFirmware = false;
        try {
            recentFirmware = VersionAtLeast(CentralUnitVersionOf(ctx_), QStringLiteral("16.2.1"));
        } catch (const TypeMismatchError&) {
            recentFirmware = false;
        }
        bolAddTempComp = ls.HardwareVariant[own.device % LinkState::DeviceCount] == 1 && recentFirmware;
    }
    Reload();
    ctx_.get<ServiceWindowState>().ContinuousReading = false;
    if (shpError)
        MarkUnsetRanges();
    cmdOdczyt_Click();
}

bool ChannelUnitWindow::Unload(bool) {
    ctx_.get<ServiceWindowState>().ContinuousReading = false;
    // A tick that runs now (the program closing the window) leaves its loop at the next channel: the
    // window is deleted only after the handlers under it have returned, so no WaitForTimerTick is
    // needed here.
    timer1_->stop();
    return true;
}

// ---- Reading the unit ----

void ChannelUnitWindow::ReadIdentification() {
    const central::UnitIdentityTexts identity = central::ReadUnitIdentity(ctx_);
    lblVersion->setText(identity.version);
    if (txtID)
        txtID->setText(identity.id);
    else
        lblID->setText(identity.id);
}

void ChannelUnitWindow::Reload() {
    const OperationScope operation(ctx_, this);
    WindowLoaded = false;
    {
        const OperationScope busy(ctx_, this, OperationScope::Busy, [this] { UstalAktywnoscWFormie(); });
        const bool centralUnit = config_ == ChannelUnitConfig::Central;
        ModuleServiceState& m = UnitReads<ModuleServiceState>(ctx_);
        ReadIdentification();

        for (int ch = 0; ch < Channels(); ++ch) {
            const CellRead read = ReadCell(ctx_, ChannelBlockCell(ch, 0));
            ChannelTypeUnread[ch] = !read.ok;
            const ChannelDescriptor d = ChannelDescriptor::Of(read.d);
            ChannelTypeByte[ch] = d.type;
            ChannelOptionByte[ch] = d.option;
            ChannelUnitByte[ch] = d.unit;
            ChannelDpCode[ch] = d.dp;
        }
        if (txtThermoCouple)
            txtThermoCouple->setText(central::ThermocoupleName(ChannelOptionByte[0]));
        // The central unit reads its channels' cells channel by channel, the sensor units cell by cell.
        const auto readRange = [&](int ch) {
            const ChannelRange range = ChannelRange::Of(ReadCell(ctx_, ChannelBlockCell(ch, 1)).d);
            m.ChannelMinRange[ch] = range.minimum;
            m.ChannelMaxRange[ch] = range.maximum;
        };
        const auto readPressCorr = [&](int ch) { m.ChannelPressCorr[ch] = ReadCell(ctx_, ChannelBlockCell(ch, 13)).d[0]; };
        for (int ch = 0; ch < Channels(); ++ch) {
            readRange(ch);
            if (centralUnit)
                readPressCorr(ch);
        }
        if (!centralUnit) {
            for (int ch = 0; ch < Channels(); ++ch)
                readPressCorr(ch);
        }

        const CellRead o2Read = ReadCell(ctx_, O2Cell());
        O2DescriptorUnread = !o2Read.ok;
        const ChannelDescriptor o2 = ChannelDescriptor::Of(o2Read.d);
        O2ChannelType = o2.code();
        O2SensorType = o2.option;
        cmbSensorO2->setCurrentIndex(O2SensorType < cmbSensorO2->count() ? O2SensorType : -1);

        for (int ch : profile_.toxChannels) {
            const bool o2 = ChannelBlockCell(ch, 0) == O2Cell();
            const CellRead toxic = o2 ? o2Read : ReadCell(ctx_, ChannelBlockCell(ch, 0));
            // A gas that was not read now is the one of the descriptor's earlier read, when that was
            // answered. (The O2 channel's descriptor counts as read only by the type table's read.)
            if (toxic.ok && !o2)
                TakeDescriptor(ch, toxic);
            else if (toxic.ok)
                m.ChannelGasCodes[ch] = ChannelDescriptor::Of(toxic.d).code();
            else
                m.ChannelGasCodes[ch] = ChannelTypeUnread[ch] ? ChannelDescriptor::Of(toxic.d).code()
                                                              : ChannelDescriptor{static_cast<uint8_t>(ChannelTypeByte[ch])}.code();
            Text1[ch]->setText(toxic.ok ? ElectrochemicalGasName(m.ChannelGasCodes[ch]) : QStringLiteral("---"));
        }
        const CellRead shifts = ReadCell(ctx_, 60);
        for (size_t i = 0; i < profile_.zeroShiftChannels.size(); ++i)
            m.ChannelZeroShiftBytes[profile_.zeroShiftChannels[i]] = shifts.d[i];

        IrModuleState& ir = UnitReads<IrModuleState>(ctx_);
        ModuleDialogState& dialogs = UnitReads<ModuleDialogState>(ctx_);
        const auto readAveraging = [&](int ch) {
            const CellRead avr = ReadCell(ctx_, ChannelBlockCell(ch, 12));
            ir.AveragingTimes[ch] = avr.d[0];
            dialogs.AveragingRounders[ch] = avr.d[1];
            btnAVR[ch]->setText(avr.ok ? QString::number(avr.d[0]) : QStringLiteral("---"));
        };
        if (centralUnit) {
            for (int ch = 0; ch < Channels(); ++ch) {
                ShowZeroSignal(ch, ReadCell(ctx_, ChannelBlockCell(ch, 9)));
                readAveraging(ch);
            }
        } else {
            for (int ch = 0; ch < ZeroChannels(); ++ch)
                ShowZeroSignal(ch, ReadCell(ctx_, ChannelBlockCell(ch, 9)));
            for (int ch = 0; ch < Channels(); ++ch)
                readAveraging(ch);
        }

        ReadCalibrationRows();
        if (config_ == ChannelUnitConfig::SensorUnit) {
            ctx_.get<LinkState>().SerialLabelForm = this;
            const SensorSerialLabel label = ReadSensorSerialLabel(ctx_);
            lblSerial->setText(label.text);
            ShowSerialLabelBytes(lblAdrCz, label);
        } else {
            lblSerial->setText(ReadSerialNumber(ctx_).text);
        }

        if (centralUnit) {
            const CellRead flags = ReadCell(ctx_, 5);
            GeneralFlagsRead = flags.ok;
            Check3->setChecked(flags.d[1] == FlagOn);
            Check2->setChecked(flags.d[2] == FlagOn);
        }

        // A range option that was not read selects no option, and the options stay disabled.
        const CellRead range = ReadCell(ctx_, 70);
        O2RangeUnread = !range.ok;
        O2RangeOption = range.d[0];
        const int options = config_ == ChannelUnitConfig::SensorUnit ? O2RangeOptions : 4;
        const int shown = O2RangeUnread ? -1 : (O2RangeOption < options ? O2RangeOption : 0);
        for (int i = 0; i < O2RangeOptions; ++i) {
            if (!Option70[i])
                continue;
            Option70[i]->setAutoExclusive(false);
            Option70[i]->setChecked(i == shown);
            Option70[i]->setAutoExclusive(true);
        }

        if (centralUnit) {
            // Tag: "1" on, "0" off, empty while the cell was not read (the box then stays disabled).
            for (const auto& [box, cell] : {std::pair{chbUseVOCSensor, 32}, std::pair{chbUseTCDSensor, 50}}) {
                const CellRead r = ReadCell(ctx_, cell);
                box->setProperty("Tag", !r.ok ? QString() : (r.d[0] == 0 ? QStringLiteral("1") : QStringLiteral("0")));
                box->setChecked(box->property("Tag").toString() == QLatin1String("1"));
            }
        }
    }
    const bool activityRead = ReadChannelActivity();
    WindowLoaded = true;
    // A flag box that shows no flag of the unit is not written from, nor an active box whose click
    // works from a descriptor that was not read.
    bool activityKnown = true;
    for (int ch = 0; ch < Channels(); ++ch)
        activityKnown = activityKnown && ActivityKnown(ch);
    if (!GeneralFlagsRead || !activityKnown || !activityRead)
        ctx_.ui().messageKey(ChannelUnitWindowKey("TxtQYR_NotRead"), MsgButtons::Ok, MsgIcon::Warning);
}

void ChannelUnitWindow::ReadCalibrationRows() {
    for (int row : ReferenceRows()) {
        const central::CalibrationRow r = RowOf(row);
        const int dp = ChannelDpCode[r.channel];
        RefSig[row]->setText(ReadCell(ctx_, ChannelBlockCell(r.channel, r.refCell)).textOr([&](const CellBytes& d) {
            return central::ReferenceText(ctx_, r, d, dp);
        }));
        Text8[row]->setText(ReadCell(ctx_, ChannelBlockCell(r.channel, r.signalCell)).textOr([&](const CellBytes& d) {
            return central::CalibrationSignalText(r, d);
        }));
    }
}

void ChannelUnitWindow::ShowZeroSignal(int ch, const CellRead& zero) {
    ZeroSignals[ch] = zero.ok ? Signed24Of(zero.d) : 0;
    Text3[ch]->setText(zero.ok ? GroupedText(ZeroSignals[ch]) : QStringLiteral("---"));
}

bool ChannelUnitWindow::ReadZeroSignals() {
    bool all = true;
    for (int ch = 0; ch < ZeroChannels(); ++ch) {
        const CellRead zero = ReadCell(ctx_, ChannelBlockCell(ch, 9));
        ShowZeroSignal(ch, zero);
        all = all && zero.ok;
    }
    return all;
}

bool ChannelUnitWindow::ReadChannelActivity() {
    const OperationScope operation(ctx_, this);
    bool all = true;
    for (int ch = 0; ch < Channels(); ++ch) {
        const CellRead read = ReadCell(ctx_, ChannelBlockCell(ch, 0));
        ActivityUnread[ch] = !read.ok;
        all = all && read.ok;
        // An activity that was not read shows as unknown (and the box stays disabled), never as off.
        Check1[ch]->setTristate(!read.ok);
        if (read.ok)
            Check1[ch]->setChecked(ChannelDescriptor::Of(read.d).active());
        else
            Check1[ch]->setCheckState(Qt::PartiallyChecked);
    }
    // The central unit's absolute-pressure channel counts as active with its APress sensor only.
    if (config_ == ChannelUnitConfig::Central && ChannelTypeByte[5] != ApressType && !ActivityUnread[5])
        Check1[5]->setChecked(false);
    UstalAktywnoscWFormie();
    return all;
}

void ChannelUnitWindow::TakeDescriptor(int ch, const CellRead& read) {
    if (!read.ok)
        return;
    const ChannelDescriptor d = ChannelDescriptor::Of(read.d);
    ChannelTypeUnread[ch] = false;
    ChannelTypeByte[ch] = d.type;
    ChannelOptionByte[ch] = d.option;
    ChannelUnitByte[ch] = d.unit;
    ChannelDpCode[ch] = d.dp;
    if (std::ranges::find(profile_.toxChannels, ch) != profile_.toxChannels.end())
        UnitReads<ModuleServiceState>(ctx_).ChannelGasCodes[ch] = d.code();
}

void ChannelUnitWindow::MarkUnsetRanges() {
    shpError->hide();
    for (int ch : {0, 1}) {
        if (btnChnType[ch]) {
            btnChnType[ch]->setStyleSheet(QString());
            btnChnType[ch]->setToolTip(QString());
        }
    }
    for (int ch : {2, 3, 4})
        Check1[ch]->setToolTip(QString());
    const VariableState& v = ctx_.get<VariableState>();
    for (int index : v.UnsetRangeVariables) {
        if (index == 6 || (index >= 27 && index <= 38) || (index >= 51 && index <= 62)) {
            shpError->show();
        } else if (index == 17 || index == 18) {
            if (QPushButton* button = btnChnType[index == 17 ? 1 : 0]) {
                button->setStyleSheet(QStringLiteral("background-color: rgb(255, 0, 0);"));
                button->setToolTip(v.UnsetRangeNotes);
            }
            for (int ch : {2, 3, 4})
                Check1[ch]->setToolTip(v.UnsetRangeNotes);
        }
    }
}

// ---- Enable rules ----

void ChannelUnitWindow::UstalAktywnoscWFormie() {
    const CoreState& core = ctx_.get<CoreState>();
    const ModuleServiceState& m = UnitReads<ModuleServiceState>(ctx_);
    const bool continuous = ctx_.get<ServiceWindowState>().ContinuousReading;
    const bool busy = core.OperationBusy;
    const bool editable = Editable();
    const bool centralUnit = config_ == ChannelUnitConfig::Central;

    // The central unit hides the Tgas row for an APress sensor on channel 0.
    const bool tgasRow = !centralUnit || m.ChannelGasCodes[0] != 19;
    RefSig[0]->setVisible(tgasRow);
    lblJednostka[0]->setVisible(tgasRow);
    Text8[0]->setVisible(tgasRow);
    if (centralUnit) {
        txtWynikAux[6]->hide();
        Label5[6]->hide();
        lblTypKanalu[6]->setText(QStringLiteral("l/h"));
        lblJednostka[6]->setText(QStringLiteral("l/h"));

        TypCzujnikaPress = ChannelTypeByte[8];
        TypCzujnikaPressAbs = ChannelTypeByte[5];
        const QString pdifUnit = PhysicalUnitName(ChannelUnitByte[8], DeviceType());
        // The unit of the PdifX row (10).
        lblJednostka[9]->setText(TypCzujnikaPress == 18 ? pdifUnit
                                                        : (TypCzujnikaPress == 133 ? QStringLiteral("l/h") : QStringLiteral("---")));
        lblTypKanalu[8]->setText(pdifUnit);

        // A digital absolute-pressure sensor hides the Pabs rows 5 and 8 with their units.
        const bool analogPabs = TypCzujnikaPressAbsBis == 0;
        for (QWidget* w : std::initializer_list<QWidget*>{RefSig[5], RefSig[8], Text8[5], Text8[8], cmdKal[5], cmdKal[8],
                                                          cmdZeruj[5], Text3[5], cmdUsun[5], lblJednostka[5],
                                                          lblJednostka[8], Command8})
            w->setVisible(analogPabs);
        chbUseVOCSensor->setVisible(true);
        chbUseTCDSensor->setVisible(true);
    } else {
        for (int ch = 0; ch < Channels(); ++ch)
            lblTypKanalu[ch]->setText(PhysicalUnitName(ChannelUnitByte[ch], DeviceType()));
    }

    const bool o2Ticked = Check1[profile_.o2EnableChannel]->isChecked();
    Frame2->setEnabled(o2Ticked);
    Frame6->setEnabled(o2Ticked);
    for (int ch = 0; ch < Channels(); ++ch) {
        txtSygnalWuV[ch]->setEnabled(continuous);
        if (Text2[ch])
            Text2[ch]->setEnabled(continuous);
        txtWynik[ch]->setEnabled(continuous);
        Check1[ch]->setEnabled(editable && ActivityKnown(ch));
        btnAVR[ch]->setEnabled(editable);
        if (btnChnType[ch])
            btnChnType[ch]->setEnabled(editable && ActivityKnown(ch));
    }
    for (int row : ReferenceRows())
        cmdKal[row]->setEnabled(editable);
    for (int ch = 0; ch < ZeroChannels(); ++ch) {
        cmdZeruj[ch]->setEnabled(editable);
        cmdUsun[ch]->setEnabled(editable);
    }
    cmdZeruj[0]->setEnabled(editable && tgasRow);
    Text3[0]->setEnabled(tgasRow);
    const bool wide = O2WideRanges(cmbSensorO2->currentIndex());
    for (int i = 0; i < O2RangeOptions; ++i) {
        if (Option70[i])
            Option70[i]->setEnabled(editable && !O2RangeUnread && Frame2->isEnabled() && (i == 2 || i == 3 ? wide : true));
    }
    // The central unit's gas settings need the channel switched on.
    for (int ch : profile_.toxChannels)
        CmdTypGazu[ch]->setEnabled(editable && (!centralUnit || Check1[ch]->isChecked()));
    for (QWidget* w : {static_cast<QWidget*>(Command1), static_cast<QWidget*>(Command7),
                       static_cast<QWidget*>(btnToxCross), static_cast<QWidget*>(cmdOdczyt)}) {
        if (w)
            w->setEnabled(!busy);
    }
    // The sensor units' factory defaults rewrite the unit's O2 settings and calibration: the service
    // level only.
    for (QWidget* w : {static_cast<QWidget*>(Command16), static_cast<QWidget*>(btnSetXYZBlocks),
                       static_cast<QWidget*>(chbUseVOCSensor), static_cast<QWidget*>(chbUseTCDSensor),
                       static_cast<QWidget*>(Command3), static_cast<QWidget*>(Command2),
                       static_cast<QWidget*>(Command10)}) {
        if (w)
            w->setEnabled(editable);
    }
    // The sub-bus sensor boxes write over what the unit showed: only once read.
    for (QCheckBox* box : {chbUseVOCSensor, chbUseTCDSensor}) {
        if (box && box->property("Tag").toString().isEmpty())
            box->setEnabled(false);
    }
    // The general flags are written one byte at a time over what the unit showed: only once read.
    for (QWidget* w : {static_cast<QWidget*>(Check3), static_cast<QWidget*>(Check2)}) {
        if (w)
            w->setEnabled(editable && GeneralFlagsRead);
    }
    // The O2 sensor is saved at the service level, like the O2 range.
    Command4->setEnabled(editable && Frame6->isEnabled());
    cmbSensorO2->setEnabled(editable && Frame6->isEnabled());
    cmdOdczyt->setText(ctx_.text(ChannelUnitWindowKey(continuous ? "Txt_Halt" : "Txt_Readouts")));
    if (continuous)
        cmdOdczyt->setEnabled(true);

    if (centralUnit) {
        const bool thermocouple = Check1[0]->isChecked();
        Frame8->setEnabled(thermocouple);
        btnThermoCouple->setEnabled(thermocouple && editable);
        txtThermoCouple->setEnabled(thermocouple && editable);
        const std::pair<int, int> toxUnits[] = {{2, 2}, {3, 3}, {10, 9}};
        for (const auto& [label, ch] : toxUnits) {
            lblJednostka[label]->setText(PhysicalUnitName(ChannelUnitByte[ch], DeviceType()));
            lblTypKanalu[ch]->setText(lblJednostka[label]->text());
        }
    } else {
        for (int row : ReferenceRows())
            lblJednostka[row]->setText(PhysicalUnitName(ChannelUnitByte[RowOf(row).channel], DeviceType()));
    }
}

// ---- Live reading ----

void ChannelUnitWindow::cmdOdczyt_Click() {
    ServiceWindowState& s = ctx_.get<ServiceWindowState>();
    s.ContinuousReading = !s.ContinuousReading;
    cmdOdczyt->setStyleSheet(s.ContinuousReading ? QStringLiteral("background-color: rgb(128, 255, 128);") : QString());
    if (s.ContinuousReading) {
        timer1_->setInterval(FirstTickMs);
        timer1_->start();
    } else {
        timer1_->stop();
    }
    emit ctx_.notifier().UpdateMainMenus();
    UstalAktywnoscWFormie();
}

void ChannelUnitWindow::Timer1_Timer() {
    InTimerTick = true;
    const auto done = qScopeGuard([this] { InTimerTick = false; });
    const bool read = OdczytCykliczny();
    SaveResultToFile();
    // A reading without an answer stops the live reading.
    if (!read && ctx_.get<ServiceWindowState>().ContinuousReading)
        cmdOdczyt_Click();
}

bool ChannelUnitWindow::OdczytCykliczny() {
    const OperationScope operation(ctx_, this);
    const CoreState& core = ctx_.get<CoreState>();
    const ServiceWindowState& s = ctx_.get<ServiceWindowState>();
    timer1_->setInterval(IntervalMs);
    // The electrochemical cut counts its progress in the central unit's ten steps.
    ProgressBar1->setMaximum(config_ == ChannelUnitConfig::SensorUnit ? Channels() : MaxChannels);
    ProgressBar1->setValue(0);
    for (int ch = 0; ch < Channels(); ++ch) {
        if (!core.OperationBusy || !s.ContinuousReading)
            break;
        const Answer signal = ReadChannelSignal(ctx_, static_cast<uint8_t>(ch));
        if (!signal.ok)
            return false;
        txtSygnalWuV[ch]->setText(SignalText(signal.signal()));
        if (Text2[ch])
            Text2[ch]->setText(DigitalText(signal.signedWord(3)));
        if (!s.ContinuousReading)
            break;
        const Answer value = ReadChannelValue(ctx_, static_cast<uint8_t>(ch));
        if (!value.ok)
            return false;
        txtWynik[ch]->setText(central::ValueText(ctx_, value, ChannelDpCode[ch]));
        if (txtWynikAux[ch]) {
            const QString aux = central::AuxText(ch, value);
            if (!aux.isEmpty())
                txtWynikAux[ch]->setText(aux);
        }
        ProgressBar1->setValue(ch + 1);
    }
    // The Tcomp cells, once per cycle; the electrochemical cut has no boxes to show them.
    if (ReadsTcomp() && s.ContinuousReading) {
        const Answer tcomp = ReadCellData(ctx_, 0, MemoryType::TcompFirst);
        if (!tcomp.ok)
            return false;
        if (txtWynik[10])
            txtWynik[10]->setText(central::TcompValueText(tcomp.word(2)));
        const Answer t = ReadCellData(ctx_, 0, MemoryType::TcompSecond);
        if (!t.ok)
            return false;
        if (txtSygnalWuV[10]) {
            txtSygnalWuV[11]->setText(QString::number(t.signedWord(0)));
            txtSygnalWuV[10]->setText(QString::number(t.signedWord(2)));
            txtWynikAux[10]->setText(FormatFixed(t.word(4) / 10.0, 1));
        }
    }
    ProgressBar1->setValue(0);
    return true;
}

void ChannelUnitWindow::SaveResultToFile() {
    if (!chkCSV->isChecked())
        return;
    if (!csv_)
        csv_ = std::make_unique<ReadingsCsv>(QDir(ctx_.get<CoreState>().DataFolder).filePath(QStringLiteral("VyrnCPU.csv")));
    QStringList header{QStringLiteral("Date"), QStringLiteral("Time")};
    QStringList values;
    for (int ch = 0; ch < Channels(); ++ch) {
        if (txtSygnalWuV[ch]->isHidden())
            continue;
        const QString name = QString::number(ch) + QStringLiteral(". ") + Label7[ch]->text();
        header << name + QStringLiteral("(uV)") << name + u'(' + lblTypKanalu[ch]->text() + u')';
        values << txtSygnalWuV[ch]->text() << txtWynik[ch]->text();
    }
    csv_->record(header, values, QDateTime::currentDateTime());
}

// ---- Channel activity and type ----

void ChannelUnitWindow::Check1_MouseUp(int ch) {
    ChannelTypeClick(ch, false);
}

void ChannelUnitWindow::btnChnType_Click(int ch) {
    ChannelTypeClick(ch, true);
}

int ChannelUnitWindow::RunSensorDialog(const char* name, int activity) {
    ctx_.get<CoreState>().CallerForm = this;
    auto* dialog = qobject_cast<SensorTypeDialog*>(ctx_.windows().load(QString::fromLatin1(name), this));
    if (dialog == nullptr)
        return -1;
    dialog->ChannelActivity = activity;
    const QPointer<SensorTypeDialog> guard(dialog);
    const int result = ctx_.ui().runModal(dialog);
    if (guard.isNull() || result != QDialog::Accepted)
        return -1;
    return guard->ChannelActivity;
}

void ChannelUnitWindow::ChannelTypeClick(int ch, bool fromButton) {
    const OperationScope operation(ctx_, this);
    // The new type is worked out from the descriptor as read: not without it.
    if (!ActivityKnown(ch)) {
        // The box shows the unit's state again; the type is still unknown until the window reads it.
        if (!ReadChannelActivity() || !ActivityKnown(ch))
            ctx_.ui().messageKey(ChannelUnitWindowKey("TxtQYR_NotRead"), MsgButtons::Ok, MsgIcon::Warning);
        return;
    }
    Tag = QString::number(ch);
    const int byte = ChannelTypeByte[ch];
    const int tick = Check1[ch]->isChecked() ? 1 : 0;
    const bool dialogs = profile_.sensorDialogs;
    int newType = 255;
    int activity = tick;
    bool asked = false; // a sensor dialog chose the type
    const auto ask = [&](const char* name) {
        asked = true;
        activity = RunSensorDialog(name, tick);
    };
    switch (profile_.activity[static_cast<size_t>(ch)]) {
    case ActivityRule::Temperature:
        TypCzujnikaTemp = byte == 255 ? 255 : (byte & 0xBF);
        if (dialogs && (fromButton || byte == 255))
            ask(WindowName::diaSensorTemp);
        newType = TypCzujnikaTemp;
        break;
    case ActivityRule::Gas:
        CmdTypGazu_Click(ch);
        return;
    case ActivityRule::O2:
        if (byte == 255) {
            if (cmbSensorO2->count() > 0)
                cmbSensorO2->setCurrentIndex(0);
            Command4_Click();
            return;
        }
        newType = O2ChannelType;
        break;
    case ActivityRule::AbsPressure:
        if (!dialogs) {
            // Without the dialog an APress sensor (active or not) is switched by the tick; any other
            // type byte writes nothing.
            if ((byte & 0xBF) == ApressType)
                TypCzujnikaPressAbs = ApressType;
            else if (byte == 255)
                TypCzujnikaPressAbs = 255;
            newType = (byte & 0xBF) == ApressType ? ApressType : 255;
        } else if (!fromButton && byte == ApressType) {
            TypCzujnikaPressAbs = ApressType;
            newType = ApressType;
        } else {
            TypCzujnikaPressAbs = byte == ApressType ? ApressType : 255;
            if (byte == ApressType)
                TypCzujnikaPressAbsBis = ChannelOptionByte[ch];
            ask(WindowName::diaSensorPressAbs);
            newType = TypCzujnikaPressAbs;
        }
        break;
    case ActivityRule::Flow:
        newType = 133;
        break;
    case ActivityRule::Internal:
        newType = 131;
        break;
    case ActivityRule::Pressure:
        TypCzujnikaPress = byte == 255 ? 255 : (byte & 0xBF);
        if (dialogs && (fromButton || byte == 255))
            ask(WindowName::diaSensorPress);
        newType = TypCzujnikaPress;
        break;
    case ActivityRule::None:
        break;
    }
    // A channel without a type that no dialog chose writes nothing; closing a dialog without saving
    // neither. The boxes show the unit's state again.
    if (!asked && newType == 255) {
        Reload();
        return;
    }
    if (activity < 0) {
        if (!ReadChannelActivity())
            ctx_.ui().messageKey(ChannelUnitWindowKey("TxtQYR_NotRead"), MsgButtons::Ok, MsgIcon::Warning);
        return;
    }
    const uint8_t value = central::StoredChannelType(newType, activity);
    if (value != byte && !WriteChannelType(ch, value)) {
        emit ctx_.notifier().UpdateMainMenus();
        UstalAktywnoscWFormie();
        ctx_.ui().messageKey(ChannelUnitWindowKey("TxtMsg_021"), MsgButtons::Ok, MsgIcon::Critical,
                             ChannelUnitWindowKey("TxtMsg_020"));
        return;
    }
    Reload();
}

bool ChannelUnitWindow::WriteChannelType(int ch, int value) {
    const OperationScope operation(ctx_, this);
    return WriteVerified(ctx_, CellWrite::Byte(ChannelBlockCell(ch, 0), 0, static_cast<uint8_t>(value))) == WriteStep::None;
}

// ---- O2 ----

void ChannelUnitWindow::cmbSensorO2_Click() {
    if (!WindowLoaded)
        return;
    const bool wide = O2WideRanges(cmbSensorO2->currentIndex());
    const bool editable = Editable() && Frame2->isEnabled();
    Option70[2]->setEnabled(editable && wide);
    Option70[3]->setEnabled(editable && wide);
    if (!wide && (Option70[2]->isChecked() || Option70[3]->isChecked())) {
        Option70[1]->setChecked(true);
        O2RangeOption = 1;
    }
}

void ChannelUnitWindow::Option70_MouseUp(int index) {
    const OperationScope operation(ctx_, this);
    O2RangeOption = index;
    // The range goes in at once; without an answer the O2 save does not follow, and the options show
    // what the unit holds.
    if (!WriteCellByte(ctx_, 70, 0, static_cast<uint8_t>(index))) {
        Reload();
        ctx_.ui().messageKey(ChannelUnitWindowKey("txtFlashEE_006"), MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    Command4_Click();
}

void ChannelUnitWindow::Command4_Click() {
    const OperationScope operation(ctx_, this);
    // The save tells the user how it ended.
    static_cast<void>(SaveO2Sensor());
}

bool ChannelUnitWindow::SaveO2Sensor() {
    const OperationScope operation(ctx_, this);
    if (!Check1[O2Channel()]->isChecked() &&
        ctx_.ui().message(QStringLiteral("Czy wlaczyc kanal O2"), MsgButtons::YesNo, MsgIcon::Question) != MsgResult::Yes)
        return false;
    const int index = cmbSensorO2->currentIndex();
    if (index < 0) {
        ctx_.ui().messageKey(ChannelUnitWindowKey("TxtSmB_008"), MsgButtons::Ok, MsgIcon::Information);
        return false;
    }
    const int cell = O2Cell();
    // Both cells are written: neither may be one the window could not read.
    if (!MayWriteCells(ctx_, {cell, 70}))
        return false;
    O2SensorType = index;
    O2ChannelType = SensorUnitO2ChannelType(index);
    const int sensor = O2SensorType;
    const int type = O2ChannelType;
    // A write without an answer ends the save before the store command: the unit keeps its old sensor,
    // and the user is told as for a sensor read back different.
    bool sent = true;
    for (const auto& [at, offset, value] : {std::tuple{cell, 0, type}, std::tuple{cell, 1, sensor},
                                            std::tuple{70, 0, O2RangeOption}}) {
        sent = WriteCellByte(ctx_, at, static_cast<uint8_t>(offset), static_cast<uint8_t>(value));
        if (!sent)
            break;
    }
    sent = sent && SendStoreSettings(ctx_);
    Reload();
    const bool saved = sent && !O2DescriptorUnread && O2SensorType == sensor && O2ChannelType == type;
    if (!saved)
        ctx_.ui().messageKey(ChannelUnitWindowKey("txtFlashEE_006"), MsgButtons::Ok, MsgIcon::Critical);
    return saved;
}

// ---- Dialogs ----

void ChannelUnitWindow::OpenCallerDialog(const char* name) {
    const OperationScope operation(ctx_, this);
    ctx_.get<CoreState>().CallerForm = this;
    ctx_.windows().open(QString::fromLatin1(name), ShowStyle::Modal, this);
}

void ChannelUnitWindow::btnThermoCouple_Click() {
    const OperationScope operation(ctx_, this);
    // The dialog is handed the thermocouple type as read: not without it.
    if (ChannelTypeUnread[0]) {
        ctx_.ui().messageKey(ChannelUnitWindowKey("TxtQYR_NotRead"), MsgButtons::Ok, MsgIcon::Warning);
        return;
    }
    ctx_.get<CoreState>().CallerForm = this;
    if (auto* dialog = qobject_cast<frmTypTermopary*>(ctx_.windows().load(WindowName::frmTypTermopary, this))) {
        dialog->Preset(ChannelOptionByte[0]);
        ctx_.ui().runModal(dialog);
    }
    Reload();
}

void ChannelUnitWindow::CmdTypGazu_Click(int ch) {
    const OperationScope operation(ctx_, this);
    // On type 152 the central unit's gas settings belong to channel 4; the sensor units keep theirs.
    const int channel = config_ != ChannelUnitConfig::SensorUnit && DeviceType() == 152 ? 4 : ch;
    // The dialog is handed the descriptor as read: not without it.
    if (ChannelTypeUnread[static_cast<size_t>(channel)]) {
        ctx_.ui().messageKey(ChannelUnitWindowKey("TxtQYR_NotRead"), MsgButtons::Ok, MsgIcon::Warning);
        return;
    }
    ModuleServiceState& m = UnitReads<ModuleServiceState>(ctx_);
    m.ParamChannel = channel;
    ctx_.get<CoreState>().CallerForm = this;
    if (auto* dialog = qobject_cast<diaTypElchCPU*>(ctx_.windows().load(WindowName::diaTypElchCPU, this))) {
        // The option byte is the sensor model the unit holds. A channel without a sensor (255) is not
        // an inactive one.
        const auto type = static_cast<uint8_t>(ChannelTypeByte[channel]);
        const bool inactive = type != ChannelDescriptor::NoSensor && !ChannelDescriptor{type}.active();
        dialog->Preset(channel, ChannelUnitByte[channel], ChannelDpCode[channel], ChannelOptionByte[channel], inactive);
        ctx_.ui().runModal(dialog);
    }
    Reload();
}

void ChannelUnitWindow::btnToxCross_Click() {
    OpenCallerDialog(WindowName::frmCPUToxCross);
    Reload();
}

void ChannelUnitWindow::Command16_Click() {
    if (config_ == ChannelUnitConfig::SensorUnit) {
        // The dialog writes the new serial into lblSerial and lblAdrCz; no re-read afterwards.
        ctx_.get<LinkState>().SerialLabelForm = this;
        OpenCallerDialog(WindowName::diaSerialFolka);
    } else {
        OpenCallerDialog(WindowName::diaSerial);
    }
}

void ChannelUnitWindow::GeneralFlag_Click(QCheckBox* box, int offset) {
    if (!WindowLoaded || !GeneralFlagsRead)
        return;
    WriteStep step = WriteStep::None;
    {
        const OperationScope operation(ctx_, this);
        step = WriteVerified(ctx_, CellWrite::Byte(5, static_cast<uint8_t>(offset), box->isChecked() ? 85 : 170));
    }
    // A flag the unit did not confirm is told, and the box goes back to what it showed before.
    if (step != WriteStep::None) {
        box->setChecked(!box->isChecked());
        ctx_.ui().messageKey(ChannelUnitWindowKey("TxtMsg_049"), MsgButtons::Ok, MsgIcon::Critical,
                             ChannelUnitWindowKey("TxtMsg_020"));
    }
}

void ChannelUnitWindow::SubSensor_Click(QCheckBox* box, int cell, bool tcd) {
    const QString value = box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    const QString held = box->property("Tag").toString();
    if (!WindowLoaded || held.isEmpty() || value == held)
        return;
    const OperationScope operation(ctx_, this);
    // A choice the unit did not take and store is told, and the box shows what the unit holds.
    if (!WriteCellByte(ctx_, cell, 0, box->isChecked() ? 0 : 255) || !SendStoreSettings(ctx_)) {
        box->setChecked(held == QLatin1String("1"));
        ctx_.ui().messageKey(ChannelUnitWindowKey("TxtMsg_049"), MsgButtons::Ok, MsgIcon::Critical,
                             ChannelUnitWindowKey("TxtMsg_020"));
        return;
    }
    if (tcd)
        ProbeTcdSensor(ctx_, 255);
    else
        ProbeVocSensor(ctx_, 255);
    box->setProperty("Tag", value);
    emit ctx_.notifier().UpdateMainMenus();
    // Without a link the variable table is rebuilt without probing the units.
    if (tcd)
        CheckBlockAvaliable(ctx_, LinkMarkedFailed(ctx_));
}

// ---- Calibration ----

bool ChannelUnitWindow::CalibrateRow(int row) {
    const OperationScope operation(ctx_, this);
    const central::CalibrationRow r = RowOf(row);
    const central::CalibrationStep failed =
        central::SendCalibrationRow(ctx_, r, RefSig[row]->text(), ChannelDpCode[r.channel]);
    if (failed == central::CalibrationStep::Reference) {
        ctx_.ui().messageKey(ChannelUnitWindowKey("TxtKolva_001"), MsgButtons::Ok, MsgIcon::Warning);
        return false;
    }
    // The reload shows what the unit holds; a command or store it did not answer is told as well.
    Reload();
    if (failed == central::CalibrationStep::Calibrate)
        ctx_.ui().messageKey(ChannelUnitWindowKey("TxtMsg_006"), MsgButtons::Ok, MsgIcon::Critical);
    else if (failed == central::CalibrationStep::Store)
        ctx_.ui().messageKey(ChannelUnitWindowKey("TxtMsg_049"), MsgButtons::Ok, MsgIcon::Critical);
    return failed == central::CalibrationStep::None;
}

void ChannelUnitWindow::cmdKal_Click(int row) {
    // The calibration tells the user how it ended.
    static_cast<void>(CalibrateRow(row));
}

void ChannelUnitWindow::ZeroAction(int ch, bool remove) {
    const OperationScope operation(ctx_, this);
    bool done = false;
    {
        const OperationScope busy(ctx_, this, OperationScope::Busy, [this] { UstalAktywnoscWFormie(); });
        const auto channel = static_cast<uint8_t>(ch);
        done = remove ? SendRemoveZero(ctx_, channel) : SendZero(ctx_, channel, 32768, 0);
        // The zero signals show what the unit holds, or "---" where they were not read.
        done = ReadZeroSignals() && done;
    }
    if (!done)
        ctx_.ui().messageKey(ChannelUnitWindowKey("TxtMsg_006"), MsgButtons::Ok, MsgIcon::Critical);
}

void ChannelUnitWindow::cmdZeruj_Click(int ch) {
    ZeroAction(ch, false);
}

void ChannelUnitWindow::cmdUsun_Click(int ch) {
    ZeroAction(ch, true);
}

void ChannelUnitWindow::Command3_Click() {
    RefSig[DeviceType() == 152 ? 0 : 4]->setText(FormatFixed(20.95, 2));
}

void ChannelUnitWindow::Command8_Click() {
    QString text = RefSig[5]->text();
    const auto number = EnteredNumber(text.remove(u' '), NumberReading::Locale);
    if (number)
        RefSig[8]->setText(PlainNumber(*number + 15));
}

void ChannelUnitWindow::Command2_Click() {
    const OperationScope operation(ctx_, this);
    if (config_ == ChannelUnitConfig::SensorUnit) {
        standalone::ResetChannel1Calibration(ctx_);
        Reload();
        return;
    }
    // The electrochemical cut sends channel 1's first point: the reference in tenths as the whole
    // 16-bit word.
    QString text = RefSig[1]->text();
    const auto number = EnteredNumber(text.remove(u' '), NumberReading::Locale);
    const std::optional<int> tenths = number ? ScaledReference(*number, 10) : std::nullopt;
    if (!tenths || *tenths < 0) {
        ctx_.ui().messageKey(ChannelUnitWindowKey("TxtKolva_001"), MsgButtons::Ok, MsgIcon::Warning);
        return;
    }
    if (!SendCalibratePoint1(ctx_, 1, *tenths - 32768))
        ctx_.ui().messageKey(ChannelUnitWindowKey("TxtMsg_006"), MsgButtons::Ok, MsgIcon::Critical);
}

void ChannelUnitWindow::Command10_Click() {
    if (config_ != ChannelUnitConfig::SensorUnit)
        return;
    if (!ctx_.get<CoreState>().ServiceMode) {
        ctx_.ui().messageKey(ChannelUnitWindowKey("TxtFolka_002"), MsgButtons::Ok, MsgIcon::Warning);
        return;
    }
    // A toxic-gas unit has no O2 sensor to set: its defaults write nothing.
    if (DeviceType() == 42 || cmbSensorO2->count() <= 4)
        return;
    if (ctx_.ui().messageKey(ChannelUnitWindowKey("TxtFolka_001"), MsgButtons::YesNo, MsgIcon::Question,
                             ChannelUnitWindowKey("Txt_Factory")) != MsgResult::Yes)
        return;
    const OperationScope operation(ctx_, this);
    cmbSensorO2->setCurrentIndex(4);
    cmbSensorO2_Click();
    // Each step tells its own failure; the defaults stop at the first one.
    if (!SaveO2Sensor())
        return;
    RefSig[0]->setText(FormatFixed(20.95, 2));
    if (!CalibrateRow(0))
        return;
    // Each unit and decimal byte is written, stored and read back; the first that fails is named and
    // nothing is written after it.
    SaveSequence defaults;
    int step = 1;
    for (const DescriptorDefault& d : DescriptorDefaults) {
        for (const CellWrite& write : {CellWrite::Byte(d.cell, 2, d.unit), CellWrite::Byte(d.cell, 3, d.dp)}) {
            defaults.add(step++, QStringLiteral("cell %1, byte %2").arg(d.cell).arg(write.offset), [this, write] {
                return WriteVerified(ctx_, write) == WriteStep::None;
            });
        }
    }
    if (const SaveResult result = defaults.run(); !result.ok)
        ctx_.ui().messageWithKeys(ChannelUnitWindowKey("TxtMsg_049"),
                                  ctx_.text(ChannelUnitWindowKey("TxtMsg_049")) + u'\n' + result.failedName,
                                  ChannelUnitWindowKey("Txt_Factory"),
                                  ctx_.text(ChannelUnitWindowKey("Txt_Factory")), MsgButtons::Ok,
                                  MsgIcon::Critical);
}

} // namespace tervo
