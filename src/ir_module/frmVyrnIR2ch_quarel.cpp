/*
 * Builds and runs the service window of a Quarel-generation infrared module. The constructor
 * places the controls, wires the buttons mostly through the live-reading timer and ends in
 * Form_Load, which restores the position, reads the settings and starts the readout.
 * OdswiezNastawy moves the module's settings into IrModuleState and from there into the boxes; the
 * write handlers go the other way, and the lamp and potentiometer writers read their cell back
 * before they report success. Timer1_Timer runs one readout cycle and ShowLive puts its texts on
 * screen. The buttons follow two conditions: whether an operation or reading holds the busy flag,
 * and whether settingsRead_ says the last settings read was complete.
 */
#include "ir_module/frmVyrnIR2ch_quarel.h"

#include "core/AppContext.h"
#include "core/Conversions.h"
#include "core/CoreState.h"
#include "core/GasTables.h"
#include "core/IniFiles.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/Waits.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "ir_module/IrCalibrationRun.h"
#include "ir_module/IrModuleState.h"
#include "ir_module/IrReaders.h"
#include "ir_module/WindowReads.h"
#include "ir_module/frmRaport.h"
#include "link/Commands.h"
#include "link/Connect.h"
#include "link/Exchange.h"
#include "link/LinkFacts.h"
#include "link/LiveReading.h"
#include "link/Scan.h"
#include "link/UnfinishedWrites.h"
#include "link/UnitRoute.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <cmath>
#include <memory>

namespace tervo {

namespace {

// The design, in twips.
constexpr int Middle = 5550;
// Left edge of the third column. The frames from Middle are 5900 wide and end at 11450, which
// leaves a gap of 100 before this one; the 5000-wide frames here end at 16550, inside the design
// width of 16700.
constexpr int Right = 11550;
constexpr int VyrnIR2chQuarelRowHeight = 345;
constexpr int VyrnIR2chQuarelButtonHeight = 375;
using irdesign::GridRow;
using irdesign::LiveRow;

// The calibration gases besides the module's own gas; their codes are 81 to 85.
const char* const CalibrationGases[] = {"CH4 (metan)", "C2H6 (etan)", "C3H8 (propan)", "C4H10 (butan)",
                                        "C5H12 (pentan)"};
// The code of list entry i is this base plus i: entry 1, methane, is 81 and entry 5, pentane, is
// 85. Entry 0 is the module's own gas and is coded 255 instead, so the base itself is not written.
constexpr int CalibrationGasCodeBase = 80;

// The lamp limits: the DAC value, the modulation frequency in Hz, the pulse width; the potentiometers
// are bytes.
constexpr int MaxLampDac = 4095;
constexpr int MinFrequency = 4;
constexpr int MaxFrequency = 50;
constexpr int MaxByte = 255;
// Ticks the module takes to set its potentiometers before they are read back.
constexpr int PotentiometerSettleTicks = 10;
// The range of the regulation progress bar; the live readout counts its cycles down from the maximum
// minus one.
constexpr int RegulationSteps = 5;

// Fills both signal boxes of each grid row whenever the settings are refreshed.
const char* const VyrnIR2chQuarelNoSignalYet = "------";
constexpr char NoLink[] = "brak komunikacji";
// Form_Load reads the window position from this section and Unload writes it back, so both must
// use the same section and keys.
const QString StartUpSection = QStringLiteral("StartUpPosition");

// The whole number of a box's text when it is a number within the limits (rounded, halves to even).
std::optional<int> WholeWithin(const QString& text, int low, int high) {
    // LocaleNumber reports through ok whether the text is a number at all. Rounding comes before
    // the limits are tested, so the limits apply to the whole number that would be written.
    bool ok = false;
    const double v = RoundHalfEven(LocaleNumber(text, &ok));
    // With limits 4 and 50, "3.5" rounds to 4 and passes, "50.5" rounds to the even 50 and passes,
    // and "51" is refused.
    if (!ok || v < low || v > high)
        return std::nullopt;
    return static_cast<int>(v);
}

// "major.minor.build" of the firmware of the unit, as the scan found it.
QString FirmwareOf(const LinkFacts& ls, const Unit& unit) {
    // The remainders fold the device and slot numbers into the size of the tables: a device number
    // equal to DeviceCount selects entry 0 instead of running past the end.
    const auto& device = ls.UnitVersionNumbers.at(unit.device % LinkFacts::DeviceCount);
    const auto& v = device.at(unit.slot % device.size());
    return QStringLiteral("%1.%2.%3").arg(v[0]).arg(v[1]).arg(v[2]);
}

} // namespace

// The order of the steps matters. The controls come first, then the timer, because the connections
// hang on it; the captions and Form_Load come last, because Form_Load fills the controls and
// starts the timer.
frmVyrnIR2ch_quarel::frmVyrnIR2ch_quarel(AppContext& ctx, QWidget* parent)
    : IrModuleWindow(ctx, parent, IrGeneration::Quarel, QStringLiteral("Txt_Stop"),
                     QStringLiteral("frmQYR2_014")),
      live_(ctx_) {
    DesignWindow(this, WindowName::frmVyrnIR2ch_quarel, 16700, 11250, "frmQYR2_001");
    // The member pointer goes by reference so that Place can set it; the label can be used through
    // the member right after the call. Labels placed without a caption get their text later.
    const auto label = [](QLabel*& member, QWidget* parent, const char* name, Tw at, const Caption& caption = {}) {
        Place(member, parent, name, at, caption);
    };
    const auto literal = [](const char* text) { return Caption::Literal(text); };

    // Measurements.
    Place(Frame3, this, "Frame3", {120, 120, 5300, 4000}, "frmQYR2_014");
    // One line of the live readout: the name at the left edge of Frame3 and its value box at 900,
    // both on the same LiveRow. Units and further fields of the line are placed by separate calls.
    const auto signalRow = [&](int r, QLabel*& name, const char* nameName, const char* caption,
                               QLineEdit*& box, const char* boxName) {
        label(name, Frame3, nameName, {120, LiveRow(r), 700, VyrnIR2chQuarelRowHeight}, literal(caption));
        Place(box, Frame3, boxName, {900, LiveRow(r), 1300, VyrnIR2chQuarelRowHeight});
    };
    signalRow(0, Label21, "Label21", "Ch1", Text1, "Text1");
    // No caption here: UstawTeksty joins the unit of this label, Label23 and Label24 from two text
    // keys.
    label(Label35, Frame3, "Label35", {2250, LiveRow(0), 600, VyrnIR2chQuarelRowHeight});
    label(Label29, Frame3, "Label29", {2900, LiveRow(0), 300, VyrnIR2chQuarelRowHeight}, literal("D="));
    label(Label9, Frame3, "Label9", {3250, LiveRow(0), 1200, VyrnIR2chQuarelRowHeight});
    signalRow(1, Label33, "Label33", "Ch2", Text19, "Text19");
    label(Label23, Frame3, "Label23", {2250, LiveRow(1), 600, VyrnIR2chQuarelRowHeight});
    label(Label30, Frame3, "Label30", {2900, LiveRow(1), 300, VyrnIR2chQuarelRowHeight}, literal("D="));
    label(Label19, Frame3, "Label19", {3250, LiveRow(1), 1200, VyrnIR2chQuarelRowHeight});
    signalRow(2, Label32, "Label32", "Norm.", Text18, "Text18");
    label(Label24, Frame3, "Label24", {2250, LiveRow(2), 600, VyrnIR2chQuarelRowHeight});
    label(Label31, Frame3, "Label31", {2900, LiveRow(2), 300, VyrnIR2chQuarelRowHeight}, literal("D="));
    label(Label36, Frame3, "Label36", {3250, LiveRow(2), 1200, VyrnIR2chQuarelRowHeight});
    Place(Text10, Frame3, "Text10", {900, LiveRow(3), 1300, VyrnIR2chQuarelRowHeight});
    // The unit beside Text10 arrives with the live texts, so it stays blank until a readout
    // supplies it.
    label(Label6, Frame3, "Label6", {2250, LiveRow(3), 600, VyrnIR2chQuarelRowHeight});
    signalRow(4, Label34, "Label34", "NTC1", Text17, "Text17");
    Place(Text14, Frame3, "Text14", {2250, LiveRow(4), 800, VyrnIR2chQuarelRowHeight});
    label(Label11, Frame3, "Label11", {3100, LiveRow(4), 400, VyrnIR2chQuarelRowHeight}, literal("\u00B0C"));
    signalRow(5, Label38, "Label38", "NTC2", Text20, "Text20");
    Place(Text22, Frame3, "Text22", {2250, LiveRow(5), 800, VyrnIR2chQuarelRowHeight});
    label(Label39, Frame3, "Label39", {3100, LiveRow(5), 400, VyrnIR2chQuarelRowHeight}, literal("\u00B0C"));
    signalRow(6, Label43, "Label43", "Sin1", Text23, "Text23");
    label(Label44, Frame3, "Label44", {2300, LiveRow(6), 600, VyrnIR2chQuarelRowHeight}, literal("Sin2"));
    Place(Text24, Frame3, "Text24", {2950, LiveRow(6), 1300, VyrnIR2chQuarelRowHeight});
    label(Label25, Frame3, "Label25", {120, LiveRow(7), 700, VyrnIR2chQuarelRowHeight}, "TxtCpu_024");
    // Four averaging times, 800 twips apart. The last unit label starts at 1380 + 2400 = 3780 and
    // ends at 4030, just before Command12 at 4100, so a fifth pair would not fit on this line.
    for (int c = 0; c < 4; ++c) {
        Place(Text9, c, Frame3, "Text9", {900 + 800 * c, LiveRow(7), 450, VyrnIR2chQuarelRowHeight});
        Place(Label26, c, Frame3, "Label26", {1380 + 800 * c, LiveRow(7), 250, VyrnIR2chQuarelRowHeight},
              literal("s"));
    }
    Place(Command12, Frame3, "Command12", {4100, LiveRow(7) - 30, 1000, VyrnIR2chQuarelButtonHeight},
          "Txt_Change");
    Place(Command19, Frame3, "Command19", {120, LiveRow(8) + 60, 2400, VyrnIR2chQuarelButtonHeight},
          "frmQYR2_NTCcalib");
    Place(Command20, Frame3, "Command20", {2600, LiveRow(8) + 60, 1500, VyrnIR2chQuarelButtonHeight},
          literal("Dryft"));

    // Multipoint calibration.
    Place(Frame9, this, "Frame9", {120, 4250, 5300, 6850}, "frmQYR2_002");
    Place(Label12, 1, Frame9, "Label12", {450, 240, 1000, 240}, "frmQYR2_003");
    label(Label2, Frame9, "Label2", {1500, 240, 2450, 240}, "frmQYR2_004");
    Place(lblJedn, 1, Frame9, "lblJedn", {450, 500, 1000, 240});
    // The indices do not follow the columns: from left to right they are 1, 12 and 0. Index 1 is
    // the concentration column, whose unit OdswiezNastawy fills in brackets.
    Place(lblJedn, 12, Frame9, "lblJedn", {1500, 500, 1200, 240}, literal("uV(Ch1)"));
    Place(lblJedn, 0, Frame9, "lblJedn", {2750, 500, 1200, 240}, literal("uV(Ch2)"));
    PlaceGridRows(1150, "Txt_Capture", nullptr, true);
    // The controls under the grid are placed from its last row, so they move along when the number
    // of rows or the row pitch changes.
    const int below = GridRow(GridRows) + 450;
    Place(Command3, Frame9, "Command3", {120, below, 1700, VyrnIR2chQuarelButtonHeight}, "frmQYR2_006");
    Place(Command14, Frame9, "Command14", {1900, below, 1500, VyrnIR2chQuarelButtonHeight}, "frmQYR2_007");
    Place(Command4, Frame9, "Command4", {3500, below, 1650, VyrnIR2chQuarelButtonHeight}, "frmQYR2_008");
    Place(Command18, Frame9, "Command18", {120, below + 450, 1000, VyrnIR2chQuarelButtonHeight},
          "frmQYR2_009");
    Place(Command2, Frame9, "Command2", {1200, below + 450, 2400, VyrnIR2chQuarelButtonHeight},
          "frmQYR2_005");
    Place(labCalibGas, 0, Frame9, "labCalibGas", {120, below + 930, 1500, VyrnIR2chQuarelRowHeight},
          literal("Calibration gas:"));
    Place(cbCalibGasList, Frame9, "cbCalibGasList", {1700, below + 900, 2500, 330});
    // Holds the list open until the first settings refresh; WypelnijListeGazow clears it and puts
    // the module's own gas in entry 0.
    cbCalibGasList->addItem(QStringLiteral("Calibration Gas"));

    // Serial number and calibration date, sensor type, range.
    Place(Frame10, this, "Frame10", {Middle, 120, 5900, 700}, "frmQYR2_012");
    Place(Text13, Frame10, "Text13", {120, 280, 1400, VyrnIR2chQuarelRowHeight});
    Place(Command16, Frame10, "Command16", {1600, 250, 950, VyrnIR2chQuarelButtonHeight}, "Txt_Change");
    Place(Command24, Frame10, "Command24", {2700, 250, 2000, VyrnIR2chQuarelButtonHeight},
          literal("Calibration date"));
    Place(Frame4, this, "Frame4", {Middle, 920, 5900, 700}, "frmQYR2_017");
    Place(Text6, Frame4, "Text6", {120, 280, 1850, VyrnIR2chQuarelRowHeight});
    Place(Command9, Frame4, "Command9", {2050, 250, 950, VyrnIR2chQuarelButtonHeight}, "Txt_Change");
    Place(Frame2, this, "Frame2", {Middle, 1720, 5900, 1050}, "frmQYR2_018");
    label(Label4, Frame2, "Label4", {120, 280, 900, VyrnIR2chQuarelRowHeight}, "frmQYR2_020");
    Place(Text4, Frame2, "Text4", {1050, 280, 800, VyrnIR2chQuarelRowHeight});
    label(Label1, Frame2, "Label1", {1950, 280, 700, VyrnIR2chQuarelRowHeight}, "frmQYR2_019");
    Place(Text5, Frame2, "Text5", {2700, 280, 1500, VyrnIR2chQuarelRowHeight});
    Place(Command6, Frame2, "Command6", {4850, 250, 950, VyrnIR2chQuarelButtonHeight}, "Txt_Change");
    label(Label48, Frame2, "Label48", {120, 680, 4600, VyrnIR2chQuarelRowHeight});
    // Form_Activate shows this line while subrange 1 or 2 is selected and hides it otherwise.
    Label48->hide();

    // Zeroing.
    Place(Frame8, this, "Frame8", {Middle, 2870, 5900, 1150}, "frmQYR2_015");
    label(Label22, Frame8, "Label22", {120, 280, 1200, VyrnIR2chQuarelRowHeight}, "TxtQYR_045");
    Place(txtZeroGas, Frame8, "txtZeroGas", {1350, 280, 900, VyrnIR2chQuarelRowHeight});
    label(Label20, Frame8, "Label20", {2300, 280, 500, VyrnIR2chQuarelRowHeight});
    Place(Command11, Frame8, "Command11", {3500, 250, 1100, VyrnIR2chQuarelButtonHeight}, "Txt_Zeroing");
    Place(Command5, Frame8, "Command5", {4700, 250, 1100, VyrnIR2chQuarelButtonHeight}, "frmQYR2_016");
    label(Label14, Frame8, "Label14", {120, 700, 1200, VyrnIR2chQuarelRowHeight}, "TxtQYR_046");
    Place(txtZeroShift, Frame8, "txtZeroShift", {1350, 700, 900, VyrnIR2chQuarelRowHeight});
    label(Label15, Frame8, "Label15", {2300, 700, 400, VyrnIR2chQuarelRowHeight}, literal("ppm"));
    label(Label16, Frame8, "Label16", {2750, 700, 1300, VyrnIR2chQuarelRowHeight});
    Place(Command17, Frame8, "Command17", {4850, 670, 950, VyrnIR2chQuarelButtonHeight}, "Txt_Change");

    // Divider, rounders, decimal point.
    Place(Frame5, this, "Frame5", {Middle, 4120, 5900, 1000}, "frmQYR2_024");
    label(Label3, Frame5, "Label3", {120, 260, 900, 240}, "frmQYR2_025");
    label(Label5, Frame5, "Label5", {1100, 260, 900, 240});
    label(Label17, Frame5, "Label17", {2100, 260, 900, 240});
    label(Label7, Frame5, "Label7", {3100, 260, 600, 240}, "TxtQYR_025");
    label(Label18, Frame5, "Label18", {3800, 260, 800, 240}, "frmQYR2_028");
    Place(Text7, Frame5, "Text7", {120, 560, 900, VyrnIR2chQuarelRowHeight});
    Place(Text8, Frame5, "Text8", {1100, 560, 900, VyrnIR2chQuarelRowHeight});
    Place(Text8a, Frame5, "Text8a", {2100, 560, 900, VyrnIR2chQuarelRowHeight});
    Place(Text11, Frame5, "Text11", {3100, 560, 600, VyrnIR2chQuarelRowHeight});
    Place(Text15, Frame5, "Text15", {3800, 560, 800, VyrnIR2chQuarelRowHeight});
    Place(Command10, Frame5, "Command10", {4850, 530, 950, VyrnIR2chQuarelButtonHeight}, "Txt_Change");

    // The window's own rows.
    label(lblVersion, this, "lblVersion", {Middle, 5250, 5900, VyrnIR2chQuarelRowHeight}, literal("---"));
    Place(chkZapis, this, "chkZapis", {Middle, 5650, 2900, VyrnIR2chQuarelRowHeight}, "frmQYR2_013");
    Place(barOnLine, this, "barOnLine", {Middle, 6050, 5900, 240});
    Place(Command7, this, "Command7", {Middle, 6450, 1600, VyrnIR2chQuarelButtonHeight});
    Place(Command1, this, "Command1", {Middle + 4300, 6450, 1600, VyrnIR2chQuarelButtonHeight}, "Txt_Close");
    barOnLine->setRange(0, 15);
    barOnLine->setTextVisible(false);

    // ARW regulation.
    Place(Frame15, this, "Frame15", {Right, 120, 5000, 2300}, literal("ARW regulation"));
    Place(Label8, 9, Frame15, "Label8", {1500, 300, 1100, 240}, "frmQYR2_pods");
    Place(Label8, 10, Frame15, "Label8", {2700, 300, 1100, 240}, "frmQYR2_pomoc");
    Place(Label13, 1, Frame15, "Label13", {120, 600, 1300, VyrnIR2chQuarelRowHeight}, "frmQYR2_fra11");
    Place(txtPote, 0, Frame15, "txtPote", {1500, 600, 1100, VyrnIR2chQuarelRowHeight});
    Place(txtPote, 1, Frame15, "txtPote", {2700, 600, 1100, VyrnIR2chQuarelRowHeight});
    Place(Command21, Frame15, "Command21", {3900, 570, 950, VyrnIR2chQuarelButtonHeight}, literal("Change"));
    Place(Label8, 11, Frame15, "Label8", {1500, 1050, 1100, 240}, "frmQYR2_pods");
    Place(Label8, 12, Frame15, "Label8", {2700, 1050, 1100, 240}, "frmQYR2_pomoc");
    Place(Label13, 0, Frame15, "Label13", {120, 1350, 1300, VyrnIR2chQuarelRowHeight}, "frmQYR2_fra12");
    Place(txtAmpli, 0, Frame15, "txtAmpli", {1500, 1350, 1100, VyrnIR2chQuarelRowHeight});
    Place(txtAmpli, 1, Frame15, "txtAmpli", {2700, 1350, 1100, VyrnIR2chQuarelRowHeight});
    Place(ProgressBar1, Frame15, "ProgressBar1", {3900, 1380, 950, 240});
    Place(Command22, 0, Frame15, "Command22", {1500, 1750, 1100, VyrnIR2chQuarelButtonHeight},
          literal("Change"));
    Place(Command22, 1, Frame15, "Command22", {2700, 1750, 1100, VyrnIR2chQuarelButtonHeight},
          literal("Change"));
    ProgressBar1->setRange(0, RegulationSteps);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();

    // Corrections.
    Place(Frame11, this, "Frame11", {Right, 2520, 5000, 3100}, literal("Corrections"));
    // The box and button fields are references to the window's own pointer members, so Place fills
    // those members while the table is walked.
    struct CorrectionRow {
        int label;
        Caption caption;
        QLineEdit*& box;
        const char* boxName;
        QPushButton*& button;
        const char* buttonName;
        Caption buttonCaption;
        const char* unit;
    };
    const CorrectionRow corrections[] = {
        {3, "frmQYR2_022", Text12, "Text12", Command13, "Command13", "Txt_Change", "ppm / 10%CO2"},
        {2, "frmQYR2_021", Text16, "Text16", Command8, "Command8", "Txt_Change", "ppm / 10%CH4"},
        {4, "frmQYR2_023", Text3, "Text3", Command15, "Command15", "Txt_Change", "ppm / 10%O2"},
        {5, literal("For CO (N2O s. only)"), Text26, "Text26", Command25, "Command25", literal("Change"),
         "ppm / 10%CO"},
    };
    // The rows are 700 twips apart, with tops at 260, 960, 1660 and 2360. The last row's box and
    // button both end at 2975, within the frame height of 3100. The index into Label13 comes from
    // the table, while Label40 is numbered by row.
    for (int i = 0; i < 4; ++i) {
        const CorrectionRow& r = corrections[i];
        const int top = 260 + 700 * i;
        Place(Label13, r.label, Frame11, "Label13", {120, top, 4700, 240}, r.caption);
        Place(r.box, Frame11, r.boxName, {120, top + 270, 900, VyrnIR2chQuarelRowHeight});
        Place(r.button, Frame11, r.buttonName, {1100, top + 240, 950, VyrnIR2chQuarelButtonHeight},
              r.buttonCaption);
        Place(Label40, i, Frame11, "Label40", {2150, top + 270, 2000, VyrnIR2chQuarelRowHeight},
              literal(r.unit));
    }

    // Lamp settings and atmospheric pressure.
    Place(Frame13, this, "Frame13", {Right, 5720, 5000, 1650}, "frmQYR2_Lamp");
    Place(txtDAC, Frame13, "txtDAC", {120, 300, 1000, VyrnIR2chQuarelRowHeight});
    Place(Command23, Frame13, "Command23", {1250, 270, 1500, VyrnIR2chQuarelButtonHeight},
          literal("Set DAC"));
    Place(txtFreq, Frame13, "txtFreq", {120, 700, 1000, VyrnIR2chQuarelRowHeight});
    Place(Command26, Frame13, "Command26", {1250, 670, 1500, VyrnIR2chQuarelButtonHeight},
          literal("Set f[Hz]"));
    Place(txtWyp, Frame13, "txtWyp", {120, 1100, 1000, VyrnIR2chQuarelRowHeight});
    Place(Command27, Frame13, "Command27", {1250, 1070, 1500, VyrnIR2chQuarelButtonHeight},
          literal("Set Width"));
    Place(Frame14, this, "Frame14", {Right, 7470, 5000, 750}, "frmQYR2_029");
    Place(Text25, Frame14, "Text25", {120, 300, 1200, VyrnIR2chQuarelRowHeight});
    Place(Command28, Frame14, "Command28", {1450, 270, 950, VyrnIR2chQuarelButtonHeight}, "Txt_Change");

    // Room for the widest texts the boxes show.
    for (int p = 1; p <= GridRows; ++p)
        Text2[size_t(p)]->setText(QStringLiteral("8 888 888"));
    for (QLineEdit* box : {Text1, Text19, Text18, Text17, Text20, Text23, Text24})
        box->setText(QStringLiteral("-8 888 888"));
    escapeClosesWhenStopped_ = true;
    SetUpReadButtonAndClose();
    Command24->setText(QStringLiteral("Calibration date"));

    // Must exist before the connections below, since clickAfterTick and afterTick are called on
    // it. Each tick runs one readout cycle through Timer1_Timer.
    timer1_ = std::make_unique<LiveReading>(ctx_, this, ReadingIntervalMs, [this] { Timer1_Timer(); });
    InputBox = SystemInputBox(ctx_, this);

    // Connected directly, unlike the settings buttons below, because this button also has to work
    // while the reading runs.
    connect(Command7, &QPushButton::clicked, this, &frmVyrnIR2ch_quarel::Command7_Click);
    // The shared RecordingOn flag follows the user's click, while this window's own readout asks
    // the check box itself through the chkZapis callback.
    connect(chkZapis, &QCheckBox::clicked, this,
            [this] { ctx_.get<ServiceWindowState>().RecordingOn = chkZapis->isChecked(); });
    timer1_->clickAfterTick(Command12, [this] { OpenModuleDialog(WindowName::frmAVRTimeIR); });
    // The refresh after the dialog reads the serial number from the module again, so Text13 shows
    // what the module holds. The same refresh also resets the calibration grid.
    timer1_->clickAfterTick(Command16, [this] {
        OpenModuleDialog(WindowName::frmSerialIR);
        OdswiezNastawy();
    });
    timer1_->clickAfterTick(Command17, [this] {
        OpenModuleDialog(WindowName::frmZeroShift);
        OdswiezNastawy();
    });
    timer1_->clickAfterTick(Command9, [this] { OpenModuleDialog(WindowName::frmTypIR); });
    timer1_->clickAfterTick(Command10, [this] { OpenModuleDialog(WindowName::FrmDividerIR); });
    timer1_->clickAfterTick(Command19, [this] { OpenModuleDialog(WindowName::frmVyrnIRNTCCalib); });
    timer1_->clickAfterTick(Command20, [this] { OpenModuleDialog(WindowName::frmDryftTermiczny); });
    timer1_->clickAfterTick(Command6, [this] { Command6_Click(); });
    timer1_->clickAfterTick(Command28, [this] { Command28_Click(); });
    timer1_->clickAfterTick(Command24, [this] { Command24_Click(); });
    timer1_->clickAfterTick(Command11, [this] { Command11_Click(); });
    timer1_->clickAfterTick(Command5, [this] { Command5_Click(); });
    timer1_->clickAfterTick(Command13, [this] { Command13_Click(); });
    timer1_->clickAfterTick(Command8, [this] { Command8_Click(); });
    timer1_->clickAfterTick(Command25, [this] { Command25_Click(); });
    timer1_->clickAfterTick(Command15, [this] { Command15_Click(); });
    timer1_->clickAfterTick(Command23, [this] { Command23_Click(); });
    timer1_->clickAfterTick(Command26, [this] { Command26_Click(); });
    timer1_->clickAfterTick(Command27, [this] { Command27_Click(); });
    timer1_->clickAfterTick(Command21, [this] { Command21_Click(); });
    // The channel is captured by value; a reference would leave both buttons with a loop variable
    // that no longer exists.
    for (int c = 0; c < 2; ++c)
        timer1_->clickAfterTick(Command22[size_t(c)], [this, c] { Command22_Click(c); });
    timer1_->clickAfterTick(Command3, [this] { Command3_Click(); });
    timer1_->clickAfterTick(Command14, [this] { Command14_Click(); });
    timer1_->clickAfterTick(Command4, [this] { Command4_Click(); });
    timer1_->clickAfterTick(Command18, [this] { Command18_Click(); });
    connect(Command2, &QPushButton::clicked, this, &frmVyrnIR2ch_quarel::PodstawDigs);
    // QComboBox emits activated for a choice made by the user and not for setCurrentIndex, so
    // refilling the list or putting a choice back does not start a write. It is also emitted when
    // the current entry is picked again, which the handler sorts out.
    connect(cbCalibGasList, &QComboBox::activated, this,
            [this](int index) { timer1_->afterTick([this, index] { cbCalibGasList_Click(index); }); });
    // Grid rows count from 1, as in the arrays they index; each handler keeps its own copy of the
    // row number.
    for (int p = 1; p <= GridRows; ++p) {
        connect(Check2[size_t(p)], &QCheckBox::clicked, this, [this, p] { Check2_Click(p); });
        connect(cmdKalibruj[size_t(p)], &QPushButton::clicked, this, [this, p] { cmdKalibruj_Click(p); });
    }

    UstawTeksty();
    Form_Load();
}

frmVyrnIR2ch_quarel::~frmVyrnIR2ch_quarel() = default;

// Sets the texts that are joined from several keys or carry a number, then leaves the rest of the
// window to LocaliseWindow. Form_Activate composes Label5 again, because its caption depends on
// the selected range.
void frmVyrnIR2ch_quarel::UstawTeksty() {
    const QString microvolts = ctx_.text(QStringLiteral("TxtCpu_022")) + ctx_.text(QStringLiteral("frmRel_019"));
    for (QLabel* l : {Label35, Label23, Label24})
        l->setText(microvolts);
    const QString rounder = ctx_.text(QStringLiteral("frmQYR2_026"));
    Label5->setText(rounder + QStringLiteral(" 30"));
    Label17->setText(rounder + QStringLiteral("100"));
    LocaliseWindow(ctx_, this);
}

// Qt also sends WindowActivate when this window becomes active again after a dialog, so a range
// chosen there is shown on return. The event still goes on to the base class.
bool frmVyrnIR2ch_quarel::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate)
        Form_Activate();
    return ServiceWindow::event(event);
}

// ---- Opening and closing ----

void frmVyrnIR2ch_quarel::TellNoLink(bool answered) {
    if (!answered)
        ctx_.ui().message(NoLink, MsgButtons::Ok, MsgIcon::Critical);
}

// Opening sequence: position, store command, cleared calibration tables, settings with a first
// readout, then the timer. A step that gets no answer brings a message but does not stop the steps
// after it, so the window opens even when the module is silent.
void frmVyrnIR2ch_quarel::Form_Load() {
    const OperationScope operation(ctx_, this);
    // The position in twips, as the settings store keeps it.
    left_ = StoredTwips(
        ReadIni(ctx_, StartUpSection, QStringLiteral("frmVyrnIR2ch_quarelLeft"), QStringLiteral("0"))
            .toInt());
    top_ = StoredTwips(
        ReadIni(ctx_, StartUpSection, QStringLiteral("frmVyrnIR2ch_quarelTop"), QStringLiteral("0")).toInt());
    // A missing entry reads as "0", and toInt gives 0 for text that is not a whole number, so in
    // both cases the position starts from 0 twips.
    move(left_.pixels(), top_.pixels());

    IrModuleState& s = UnitReads<IrModuleState>(ctx_);
    // 255 is the code WypelnijListeGazow shows as entry 0, the module's own gas; it is the
    // starting value before the settings are read.
    s.CalibrationGasCode = 255;
    loading_ = false;
    gasIndex_ = 0;

    // "brak komunikacji" before each opening step and after the last whenever the module did not
    // answer the exchange before it: at first, while the link is down.
    TellNoLink(!UnitLinkFailed(ctx_));
    const bool stored = SendStoreSettings(ctx_);
    TellNoLink(stored);
    CalibrationTables& t = UnitReads<CalibrationTables>(ctx_);
    KasujTabliceKalibracyjne(t);
    // Makes Command18_Click fetch the curves from the module before it opens the report, instead
    // of drawing the tables that were just cleared.
    t.CurveLoaded = false;
    TellNoLink(stored);
    // Busy from the settings read on; at the end the reading holds the flag.
    const OperationScope busy(ctx_, this, OperationScope::Busy, EnableRule());
    const bool answered = OdswiezNastawy();
    TellNoLink(answered);
    TellNoLink(answered);

    // The second rounder belongs to the full range. With subrange 1 or 2 selected, Text8 carries
    // that subrange's one rounder and the second column has nothing to show.
    Label17->setVisible(s.SelectedRange == 0);
    Text8a->setVisible(s.SelectedRange == 0);
    // The first readout was already made inside OdswiezNastawy; from here the timer repeats it.
    timer1_->start();
}

// Closing is not refused here, whoever asks for it. The timer is stopped first, so that the
// buttons and the busy flag are settled with no reading running. The position is converted back
// from pixels to twips before it is saved.
bool frmVyrnIR2ch_quarel::Unload(bool) {
    timer1_->stop();
    SaveIni(ctx_, StartUpSection, QStringLiteral("frmVyrnIR2ch_quarelLeft"),
            QString::number(left_.store(x())));
    SaveIni(ctx_, StartUpSection, QStringLiteral("frmVyrnIR2ch_quarelTop"), QString::number(top_.store(y())));
    OperationScope::settle(ctx_, EnableRule());
    return true;
}

// Adapts the window to the selected range using the values already in IrModuleState, without an
// exchange with the module. It runs at each activation, so both branches must set everything the
// other one changes.
void frmVyrnIR2ch_quarel::Form_Activate() {
    const IrModuleState& s = UnitReads<IrModuleState>(ctx_);
    const QString rounder = ctx_.text(QStringLiteral("frmQYR2_026"));
    if (s.SelectedRange == 1 || s.SelectedRange == 2) {
        const bool first = s.SelectedRange == 1;
        Text8->setText(QString::number(first ? s.Subrange1Rounder : s.Subrange2Rounder));
        // Multipoint calibration is offered for the full range, so its whole frame goes away
        // together with the second rounder.
        for (QWidget* w : std::initializer_list<QWidget*>{Frame9, Label17, Text8a})
            w->hide();
        Label5->setText(rounder);
        // The span is a multiplier of the channel range: span 2 with a range of 100 gives 200,
        // followed by the unit text from Text15.
        const int span = first ? s.Subrange1Span : s.Subrange2Span;
        Label48->setText(QStringLiteral("Subrange: ") + QString::number(span * s.ChannelRange) + Text15->text());
        Label48->show();
    } else {
        Text8->setText(QString::number(s.Rounder));
        for (QWidget* w : std::initializer_list<QWidget*>{Frame9, Label17, Text8a})
            w->show();
        Label5->setText(rounder + QStringLiteral(" 30"));
        Label48->hide();
    }
}

// ---- Busy state and buttons ----

void frmVyrnIR2ch_quarel::UstalAktywnoscWFormie() {
    // The one place where the enabled state of the settings controls is decided; the operation
    // scopes reach it through EnableRule. It works from the shared state alone, so it can be
    // called at any moment and as often as needed.
    const bool busy = ctx_.get<CoreState>().OperationBusy;
    const bool service = ctx_.get<CoreState>().ServiceMode;
    // These need service mode and no operation in progress. The read/stop button and the capture
    // buttons of the grid are not in the list, because they are used while the reading runs.
    const std::initializer_list<QWidget*> settings{
        Command2,  Command3,  Command4,  Command5,  Command6,  Command8,  Command9,  Command10, Command11,
        Command12, Command13, Command14, Command15, Command16, Command17, Command18, Command19, Command20,
        Command21, Command22[0], Command22[1], Command23, Command24, Command25, Command26, Command27, Command28,
        cbCalibGasList};
    // Gives each control its basic state from scratch, so it has to run before the loop below,
    // which can take permission away but not grant it.
    for (QWidget* w : settings)
        w->setEnabled(service && !busy);
    // What writes settings read at opening, or a curve computed from them, waits for a complete read.
    for (QWidget* w : {Command6, Command9, Command10, Command12, Command13, Command8, Command15, Command17, Command4})
        w->setEnabled(w->isEnabled() && settingsRead_);
    ShowReadingState(busy);
    Command1->setEnabled(!busy);
}

// ---- Settings ----

bool frmVyrnIR2ch_quarel::OdswiezNastawy() {
    // The reader raises the flag; this scope keeps it through the first reading and clears it.
    const OperationScope busy(ctx_, this, OperationScope::Busy, EnableRule());
    // An incomplete read is told to the user, and the display still goes on with what
    // IrModuleState holds. What keeps unread values from being written back is settingsRead_,
    // which holds the writing buttons off until a later refresh succeeds.
    settingsRead_ = quarel::CzytajNastawyIR(ctx_);
    if (!settingsRead_)
        ctx_.ui().messageKey(QStringLiteral("TxtQYR_NotRead"), MsgButtons::Ok, MsgIcon::Warning);
    const IrModuleState& s = UnitReads<IrModuleState>(ctx_);
    const auto n = [](int v) { return QString::number(v); };
    lblVersion->setText(QStringLiteral("Module software version: ") + moduleVersion_);
    Text4->setText(n(s.ChannelRange));
    Text5->setText(IrRangeName(s.ChannelRange));
    Text6->setText(IrGasName(s.ChannelGasType));
    Text7->setText(n(s.Divider));
    Text8->setText(n(s.SelectedRange == 1   ? s.Subrange1Rounder
                     : s.SelectedRange == 2 ? s.Subrange2Rounder
                                            : s.Rounder));
    Text8a->setText(n(s.SecondRounder));
    for (int c = 0; c < 4; ++c)
        Text9[size_t(c)]->setText(n(s.AveragingTimes[size_t(c)]));
    Text11->setText(n(s.ChannelDecimals));
    Text12->setText(n(s.Co2Compensation));
    Text16->setText(n(s.Ch4Compensation));
    Text26->setText(n(s.CoCompensation));
    // The O2 correction is held with the opposite sign to the one shown: a stored 12 appears as
    // -12. The other three corrections are shown as stored.
    Text3->setText(n(-s.O2Compensation));
    // A lamp setting whose cell was not read shows as not read, never as a number the module does not
    // hold (its Set is refused until a read succeeds).
    const auto lamp = [this](int cell, int value) {
        return UnreadCellsAmong(ctx_, {cell}).isEmpty() ? QString::number(value) : QStringLiteral("---");
    };
    txtDAC->setText(lamp(IrCell::LampDac, s.LampDac));
    txtFreq->setText(lamp(IrCell::Modulation, s.ModulationFrequency));
    txtWyp->setText(lamp(IrCell::Modulation, s.ModulationDuty));
    txtZeroShift->setText(n(s.ZeroShift));

    Text15->setText(ChannelUnitText(s.ChannelUnit));
    Label20->setText(Text15->text());
    lblJedn[1]->setText(QStringLiteral("[") + Text15->text() + QStringLiteral("]"));
    // The zero gas text comes with a unit of its own, which can depend on the module's major
    // version, so Label20 takes that unit.
    const auto [zeroGas, zeroUnit] = QuarelZeroGasText(s.ZeroGas, s.ChannelDecimals, s.ModuleMajorVersion, Text15->text());
    txtZeroGas->setText(zeroGas);
    Label20->setText(zeroUnit);
    // The product of shift and range divided by their sum: a shift of 100 with a range of 900
    // gives 90000 / 1000 = 90, shown with one decimal. The dash covers a sum of zero, which would
    // divide by zero. The conversion to double comes first, so the division keeps its fraction.
    Label16->setText(s.ZeroShift + s.ChannelRange == 0
                         ? QStringLiteral("---")
                         : QStringLiteral("(") +
                               FormatFixed(double(s.ZeroShift) * s.ChannelRange / (s.ZeroShift + s.ChannelRange), 1) +
                               QStringLiteral("ppm)"));

    const LinkFacts& ls = LinkFactsOf(ctx_);
    // In network mode an address outside 1 to 15 brings a message, but the refresh goes on.
    if (ls.NetworkMode && (unit().device < 1 || unit().device > 15))
        ctx_.ui().messageKey(QStringLiteral("TxtQYR_035"), MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("TxtQYR_036"));

    // The potentiometers and amplitudes use the same rule as the lamp settings. Both
    // potentiometers share one cell, so they turn to dashes together.
    txtPote[0]->setText(lamp(IrCell::Potentiometers, s.Potentiometer1));
    txtPote[1]->setText(lamp(IrCell::Potentiometers, s.Potentiometer2));
    txtAmpli[0]->setText(lamp(IrCell::Amplitude1, s.Amplitude1));
    txtAmpli[1]->setText(lamp(IrCell::Amplitude2, s.Amplitude2));

    // "---" when the module did not answer: no lost answer's bytes stand as its serial number.
    Text13->setText(ReadSerialNumber(ctx_).text);
    // The date of manufacture as dd-mm-yyyy.
    Command24->setText(s.CalibrationDate.toString(QStringLiteral("dd-MM-yyyy")));
    ShowPressure();

    // Each refresh resets the grid, including those that follow a lamp write, the serial number
    // dialog or the date. Points captured before it are gone, so a refresh should not be added to
    // a step used in the middle of a calibration.
    for (int p = 1; p <= GridRows; ++p) {
        txtStezenie[size_t(p)]->setText(QStringLiteral("0"));
        Text2[size_t(p)]->setText(QString::fromLatin1(VyrnIR2chQuarelNoSignalYet));
        Text21[size_t(p)]->setText(QString::fromLatin1(VyrnIR2chQuarelNoSignalYet));
    }
    Text2[1]->selectAll();
    // Needs Text6 to be filled already, because the module's own gas in entry 0 takes its name
    // from that box.
    WypelnijListeGazow();
    // A first readout inside the busy scope, without the two progress bars. Whether the module
    // answered it is the method's result; Form_Load reports it, while the callers that refresh
    // after a write ignore it.
    return live_.OdczytCykliczny({.UstalAktywnoscWFormie = [this] { UstalAktywnoscWFormie(); },
                                  .barOnLine = {},
                                  .ProgressBar1 = {},
                                  .Command7_Click = [this] { Command7_Click(); },
                                  .Show = [this](const quarel::LiveTexts& t) { ShowLive(t); },
                                  .chkZapis = [this] { return chkZapis->isChecked(); }});
}

// Redraws the pressure box from IrModuleState without an exchange with the module, so the state
// has to be up to date before the call.
void frmVyrnIR2ch_quarel::ShowPressure() {
    const IrModuleState& s = UnitReads<IrModuleState>(ctx_);
    Text25->setText(PressureText(s.AtmosphericPressure, s.PressureLocked));
}

void frmVyrnIR2ch_quarel::WypelnijListeGazow() {
    const IrModuleState& s = UnitReads<IrModuleState>(ctx_);
    // While this is set, cbCalibGasList_Click returns at once, so filling the list cannot be taken
    // for a choice to write to the module.
    loading_ = true;
    cbCalibGasList->clear();
    cbCalibGasList->addItem(Text6->text());
    for (const char* gas : CalibrationGases)
        cbCalibGasList->addItem(QString::fromLatin1(gas));
    const int code = s.CalibrationGasCode;
    // The reverse of the coding in cbCalibGasList_Click: 83 gives entry 3, propane. 255 and codes
    // below 80 give entry 0, the module's own gas.
    const int index = code == 255 || code < CalibrationGasCodeBase ? 0 : code - CalibrationGasCodeBase;
    cbCalibGasList->setCurrentIndex(index);
    // Read back from the box and not copied from index: for an index past the six entries, such as
    // 10 from a code of 90, QComboBox has no current entry and returns -1.
    gasIndex_ = cbCalibGasList->currentIndex();
    loading_ = false;
}

void frmVyrnIR2ch_quarel::cbCalibGasList_Click(int index) {
    // Picking the entry that is already current ends here, without a question or a write.
    if (loading_ || index < 0 || index >= cbCalibGasList->count() || index == gasIndex_)
        return;
    const OperationScope operation(ctx_, this);
    // The box has already moved to the new entry when the question appears, so any answer but Yes
    // has to put the previous one back.
    if (ctx_.ui().messageKey(QStringLiteral("frmQYR2_038"), MsgButtons::YesNo, MsgIcon::Question) != MsgResult::Yes) {
        cbCalibGasList->setCurrentIndex(gasIndex_);
        return;
    }
    // Entry 0 becomes 255 and entry 3 becomes 83. Both values fit the single byte written below.
    const int code = index == 0 ? 255 : index + CalibrationGasCodeBase;
    // A choice the module did not take is not kept.
    if (!WriteCellByte(ctx_, IrCell::CalibrationGas, 1, static_cast<uint8_t>(code))) {
        cbCalibGasList->setCurrentIndex(gasIndex_);
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_p_006"), MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    // The state and the remembered entry change only after the module took the write; until then
    // gasIndex_ is what a refusal or failure goes back to.
    UnitReads<IrModuleState>(ctx_).CalibrationGasCode = code;
    gasIndex_ = index;
    ctx_.ui().messageKey(QStringLiteral("frmQYR2_039"), MsgButtons::Ok, MsgIcon::Information);
}

// ---- Live readout ----

void frmVyrnIR2ch_quarel::Timer1_Timer() {
    // One cycle of the live readout. The work is done by live_, which knows nothing of the
    // controls and reaches them through these callbacks: the two progress bars, the texts, the
    // button states and the way to stop the reading.
    const quarel::LiveWindow window{.UstalAktywnoscWFormie = [this] { UstalAktywnoscWFormie(); },
                                    .barOnLine =
                                        [this](int v) {
                                            barOnLine->show();
                                            barOnLine->setValue(v);
                                        },
                                    .ProgressBar1 =
                                        [this](std::optional<int> v) {
                                            // An empty optional hides the regulation bar; a number
                                            // shows it at that step.
                                            ProgressBar1->setVisible(v.has_value());
                                            if (v)
                                                ProgressBar1->setValue(*v);
                                        },
                                    .Command7_Click = [this] { Command7_Click(); },
                                    .Show = [this](const quarel::LiveTexts& t) { ShowLive(t); },
                                    .chkZapis = [this] { return chkZapis->isChecked(); }};
    const bool answered = live_.OdczytCykliczny(window);
    // A cycle the module did not answer has stopped the reading through Command7_Click.
    if (!answered || !ctx_.get<CoreState>().OperationBusy)
        barOnLine->hide();
}

// Shows the texts of one cycle. The table pairs each control with its text, so a new live field
// needs an entry here as well as a member in LiveTexts.
void frmVyrnIR2ch_quarel::ShowLive(const quarel::LiveTexts& t) {
    const std::pair<QWidget*, const QString*> texts[] = {
        {Text1, &t.Text1},   {Label9, &t.Label9},   {Text18, &t.Text18}, {Label36, &t.Label36},
        {Text10, &t.Text10}, {Label6, &t.Label6},   {Text19, &t.Text19}, {Label19, &t.Label19},
        {Text17, &t.Text17}, {Text14, &t.Text14},   {Text20, &t.Text20}, {Text22, &t.Text22},
        {Text23, &t.Text23}, {Text24, &t.Text24},   {txtAmpli[0], &t.txtAmpli[0]}, {txtAmpli[1], &t.txtAmpli[1]},
        {txtPote[0], &t.txtPote[0]}, {txtPote[1], &t.txtPote[1]},
    };
    for (const auto& [control, text] : texts) {
        // An empty text leaves the control's last value standing, so a cycle may update just part
        // of the display. A box therefore cannot be cleared by sending an empty text.
        if (text->isEmpty())
            continue;
        // What is not a line edit is cast to a label without a further check, so the table above
        // may hold only these two kinds of control.
        if (auto* box = qobject_cast<QLineEdit*>(control))
            box->setText(*text);
        else
            static_cast<QLabel*>(control)->setText(*text);
    }
    // A weak lamp: Sin1 or Sin2 bold in dark red.
    for (const auto& [box, low] : {std::pair{Text23, t.Text23Low}, std::pair{Text24, t.Text24Low}}) {
        // Font and colour are set on each call in both directions, so a lamp that recovers goes
        // back to normal black text.
        QFont font = box->font();
        font.setBold(low);
        box->setFont(font);
        QPalette palette = box->palette();
        palette.setColor(QPalette::Text, low ? QColor(192, 0, 0) : QColor(0, 0, 0));
        box->setPalette(palette);
    }
}

// A toggle, not a stop: it ends the reading if the timer runs and starts it otherwise. It is also
// handed to live_, which calls it to end a reading the module no longer answers.
void frmVyrnIR2ch_quarel::Command7_Click() {
    // Without a link the user's click connects first.
    if (UnitLinkFailed(ctx_))
        NawiazKontakt(ctx_);
    SwitchReading();
}

// Toggles the reading without trying to connect first. ZapiszNastAmplitudy uses it directly,
// because the module may have stayed silent there without the link being lost.
void frmVyrnIR2ch_quarel::SwitchReading() {
    if (timer1_->running())
        timer1_->stop();
    else
        timer1_->start();
    if (!timer1_->running())
        barOnLine->hide();
    // Brings the busy flag and the buttons in line with the timer after the change; without it
    // they would still show the state from before the switch.
    OperationScope::settle(ctx_, EnableRule());
}

// ---- Module dialogs ----

void frmVyrnIR2ch_quarel::Command6_Click() {
    // Modules from firmware 2.0.0 on have subranges: the window's own module decides, not the unit
    // another window was opened for last.
    const bool subranges = VersionAtLeast(FirmwareOf(LinkFactsOf(ctx_), unit()), QStringLiteral("2.0.0"));
    // A module reporting 2.0.0 itself already gets the dialog with subranges.
    OpenModuleDialog(subranges ? WindowName::frmZakresIR1 : WindowName::frmZakresIR);
}

// Redraws just the pressure box after the dialog. A full OdswiezNastawy would reset the
// calibration grid as well.
void frmVyrnIR2ch_quarel::Command28_Click() {
    OpenModuleDialog(WindowName::frmPressAtm);
    ShowPressure();
}

// No and Cancel both leave the date alone. The write is reached only when both date cells could be
// read, because the second half of the && is skipped otherwise.
void frmVyrnIR2ch_quarel::Command24_Click() {
    const OperationScope operation(ctx_, this);
    if (ctx_.ui().message("Do you want to change the date of manufacture for this module?",
                          MsgButtons::YesNoCancel, MsgIcon::Question,
                          QStringLiteral("Date of manufacture")) != MsgResult::Yes)
        return;
    // Both cells of the date are read first where the window has not read them, so that a date written
    // half-way goes back (link/UnfinishedWrites.h).
    const bool written = ReadCellsBeforeWriting(ctx_, {IrCell::CalibrationDate, IrCell::DateMarker}) &&
                         quarel::WriteCalibrationDate(ctx_);
    // The button shows the date the module holds, written or not.
    OdswiezNastawy();
    // Told after the refresh, so the button already shows the date read from the module when the
    // message appears.
    if (!written)
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_p_006"), MsgButtons::Ok, MsgIcon::Critical);
}

// ---- Zero and corrections ----

void frmVyrnIR2ch_quarel::Command11_Click() {
    ZeroAndTell("TxtMsg_p_035");
}

void frmVyrnIR2ch_quarel::Command5_Click() {
    const OperationScope operation(ctx_, this);
    if (quarel::RemoveZeroAndStore(ctx_, 0))
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_p_062"), MsgButtons::Ok, MsgIcon::Information);
    else
        ctx_.ui().messageKey(QStringLiteral("TxtIR_NoAnswer"), MsgButtons::Ok, MsgIcon::Critical);
}

void frmVyrnIR2ch_quarel::Command13_Click() {
    // The four correction buttons share Correction and differ in the cell, the value held in
    // IrModuleState, the box that shows it and the texts. A new gas needs these same four things.
    Correction(IrCell::Co2Correction, UnitReads<IrModuleState>(ctx_).Co2Compensation, Text12,
               {QStringLiteral("Enter new correction factor for CO2"), QStringLiteral("Correction for CO2"),
                "TxtMsg_p_036", "TxtMsg_p_037"});
}

void frmVyrnIR2ch_quarel::Command8_Click() {
    Correction(IrCell::Ch4Correction, UnitReads<IrModuleState>(ctx_).Ch4Compensation, Text16,
               {QStringLiteral("Enter new correction factor for CH4"), QStringLiteral("Correction for CH4"),
                "TxtMsg_p_063", "TxtMsg_p_037"});
}

void frmVyrnIR2ch_quarel::Command25_Click() {
    Correction(IrCell::CoCorrection, UnitReads<IrModuleState>(ctx_).CoCompensation, Text26,
               {QStringLiteral("Enter new correction factor for CO"), QStringLiteral("Correction for CO"),
                "TxtMsg_p_063", "TxtMsg_p_037"});
}

void frmVyrnIR2ch_quarel::Command15_Click() {
    // O2 is the correction entered as a negative number, matching Text3, which shows the held
    // value with its sign turned. It passes two message keys more than the other gases.
    Correction(IrCell::O2Correction, UnitReads<IrModuleState>(ctx_).O2Compensation, Text3,
               {QStringLiteral("Enter new correction factor for O2\n(negative value!)"),
                QStringLiteral("Correction for O2"), "TxtMsg_p_040", "TxtMsg_p_037", "TxtMsg_p_038", "TxtMsg_p_039"});
}

// This and the three writers after it take the factor as an argument. Each must name the cell,
// state field and box of the same gas, since nothing here checks that they belong together.
bool frmVyrnIR2ch_quarel::ZapiszCO2CompDoEEPROM(int v) {
    return WriteCorrectionFactor(ctx_, IrCell::Co2Correction, v, UnitReads<IrModuleState>(ctx_).Co2Compensation, Text12, false);
}

bool frmVyrnIR2ch_quarel::ZapiszCH4CompDoEEPROM(int v) {
    return WriteCorrectionFactor(ctx_, IrCell::Ch4Correction, v, UnitReads<IrModuleState>(ctx_).Ch4Compensation, Text16, false);
}

bool frmVyrnIR2ch_quarel::ZapiszCOCompDoEEPROM(int v) {
    return WriteCorrectionFactor(ctx_, IrCell::CoCorrection, v, UnitReads<IrModuleState>(ctx_).CoCompensation, Text26, false);
}

// The last argument is true for O2 and false for the other three; O2 is the one whose box shows
// the held value with the sign turned.
bool frmVyrnIR2ch_quarel::ZapiszO2CompDoEEPROM(int v) {
    return WriteCorrectionFactor(ctx_, IrCell::O2Correction, v, UnitReads<IrModuleState>(ctx_).O2Compensation, Text3, true);
}

// ---- Lamp and regulation ----

namespace {

// Writes bytes of one cell with command 16 at their offsets, the store command when asked, waits the
// ticks, and reads the cell back: the four bytes read, or nothing when an exchange failed.
std::optional<IrCellBytes> WriteBytesAndReadBack(AppContext& ctx, int cell,
                                                 std::initializer_list<std::pair<uint8_t, uint8_t>> bytes,
                                                 bool store, int waitTicks = 0) {
    // The first byte that fails ends the sequence before the store and the read-back. Bytes
    // written before it may already be in the cell, so an empty result does not mean the cell is
    // unchanged.
    for (const auto& [offset, value] : bytes) {
        if (!WriteCellByte(ctx, cell, offset, value))
            return std::nullopt;
    }
    if (store && !SendStoreSettings(ctx))
        return std::nullopt;
    // The wait stands between the write and the read-back, so that a cell the module needs time to
    // apply is not read too early. With the default of 0 the read follows at once.
    if (waitTicks > 0)
        WaitTicks(ctx, waitTicks);
    const CellRead back = ReadCell(ctx, cell);
    if (!back.ok)
        return std::nullopt;
    return back.d;
}

} // namespace

bool frmVyrnIR2ch_quarel::ZapiszNastDAC(const QString& text) {
    // Text that is not a number from 0 to 4095 ends here, before any exchange, and the box keeps
    // what was typed.
    const std::optional<int> v = WholeWithin(text, 0, MaxLampDac);
    if (!v)
        return false;
    // The value goes out low byte first: 3000 is 184 in byte 0 and 11 in byte 1, since 11 * 256 +
    // 184 = 3000. Unlike the frequency and width, it is not followed by the store command.
    const auto back = WriteBytesAndReadBack(
        ctx_, IrCell::LampDac, {{0, static_cast<uint8_t>(*v % 256)}, {1, static_cast<uint8_t>(*v / 256)}}, false);
    if (!back)
        return false;
    IrModuleState& s = UnitReads<IrModuleState>(ctx_);
    // The state and the box take what the module returned even when it differs from the request,
    // so they keep showing its real setting. The difference itself is reported by the return
    // value.
    s.LampDac = DecodeU16(*back);
    txtDAC->setText(QString::number(s.LampDac));
    return s.LampDac == *v;
}

bool frmVyrnIR2ch_quarel::ZapiszNastFreq(const QString& text) {
    const std::optional<int> v = WholeWithin(text, MinFrequency, MaxFrequency);
    if (!v)
        return false;
    // Writes byte 0 of the cell; the pulse width lives in byte 1 of the same cell. Writing a
    // single byte leaves the other setting as it is.
    const auto back = WriteBytesAndReadBack(ctx_, IrCell::Modulation, {{0, static_cast<uint8_t>(*v)}}, true);
    if (!back)
        return false;
    IrModuleState& s = UnitReads<IrModuleState>(ctx_);
    s.ModulationFrequency = (*back)[0];
    txtFreq->setText(QString::number(s.ModulationFrequency));
    return s.ModulationFrequency == *v;
}

bool frmVyrnIR2ch_quarel::ZapiszNastWyp(const QString& text) {
    const std::optional<int> v = WholeWithin(text, 0, MaxByte);
    if (!v)
        return false;
    // Byte 1 of the modulation cell, whose byte 0 holds the frequency set by ZapiszNastFreq.
    const auto back = WriteBytesAndReadBack(ctx_, IrCell::Modulation, {{1, static_cast<uint8_t>(*v)}}, true);
    if (!back)
        return false;
    IrModuleState& s = UnitReads<IrModuleState>(ctx_);
    s.ModulationDuty = (*back)[1];
    txtWyp->setText(QString::number(s.ModulationDuty));
    return s.ModulationDuty == *v;
}

bool frmVyrnIR2ch_quarel::ZapiszNastPotencjometru(const QString& first, const QString& second) {
    const std::optional<int> v1 = WholeWithin(first, 0, MaxByte);
    const std::optional<int> v2 = WholeWithin(second, 0, MaxByte);
    // Both texts are checked before anything is written, so one bad entry leaves both
    // potentiometers as they were.
    if (!v1 || !v2)
        return false;
    const auto back =
        WriteBytesAndReadBack(ctx_, IrCell::Potentiometers,
                              {{0, static_cast<uint8_t>(*v1)}, {1, static_cast<uint8_t>(*v2)}}, true,
                              PotentiometerSettleTicks);
    if (!back)
        return false;
    IrModuleState& s = UnitReads<IrModuleState>(ctx_);
    s.Potentiometer1 = (*back)[0];
    s.Potentiometer2 = (*back)[1];
    txtPote[0]->setText(QString::number(s.Potentiometer1));
    txtPote[1]->setText(QString::number(s.Potentiometer2));
    // A value that did not hold counts as a failure, and the readout is then not started. On
    // success Command7_Click acts as a start, because the button that leads here is enabled only
    // while no reading runs.
    if (s.Potentiometer1 != *v1 || s.Potentiometer2 != *v2)
        return false;
    // The live readout starts so that the effect can be watched.
    Command7_Click();
    return true;
}

bool frmVyrnIR2ch_quarel::ZapiszNastAmplitudy(const QString& text, int channel) {
    bool ok = false;
    const double v = RoundHalfEven(LocaleNumber(text, &ok));
    // The rough bound comes first because converting a double outside the int64 range is
    // undefined. The 1 leaves room for the negative end, which in a signed 24-bit range lies one
    // further from zero than the positive end; FitsS24 then decides exactly.
    if (!ok || std::abs(v) > double(MaxSignal) + 1 || !FitsS24(static_cast<int64_t>(v)))
        return false;
    const IrCellBytes bytes = EncodeS24(static_cast<int64_t>(v));
    // The amplitudes have a cell per channel, but both regulation flags sit in the potentiometer
    // cell, after the two potentiometer bytes: channel 0 sets byte 2 and channel 1 sets byte 3.
    const int cell = channel == 0 ? IrCell::Amplitude1 : IrCell::Amplitude2;
    // The amplitude, then the flag that starts the regulation, once the amplitude was taken.
    if (!WriteCellData(ctx_, cell, bytes[0], bytes[1], bytes[2], bytes[3]).ok ||
        !WriteCellByte(ctx_, IrCell::Potentiometers, static_cast<uint8_t>(2 + channel), IrFlagOn))
        return false;
    // The module took the value and the flag, so its regulation is watched whatever the store's answer.
    // A module that starts regulating may leave the store unanswered: its silence is no failure, and
    // the link puts back nothing for it (the next store keeps the value and the flag). Once the
    // countdown has run out the live readout reads cells 7 to 9 again and shows what it holds.
    {
        // The braces end this scope right after the store, so the reading started below runs
        // outside it.
        const WriteAction store(ctx_, WriteAction::Stops::WhenTold);
        static_cast<void>(SendStoreSettings(ctx_));
    }
    // The bar appears empty at once, before the first cycle of the reading has anything to report.
    ProgressBar1->setValue(ProgressBar1->minimum());
    ProgressBar1->show();
    // The reading starts, without a new connection for the store the module may have left unanswered.
    SwitchReading();
    // With RegulationSteps at 5 the countdown starts at 4, and the following readout cycles take
    // it from there.
    live_.RegulationCountdown = ProgressBar1->maximum() - 1;
    return true;
}

// After a successful write the whole window is refreshed, which also resets the calibration grid
// and makes a readout. After a failure nothing is read again, so text that was refused stays in
// its box for correction.
void frmVyrnIR2ch_quarel::AfterLampWrite(bool written) {
    if (written)
        OdswiezNastawy();
    else
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_p_006"), MsgButtons::Ok, MsgIcon::Critical);
}

// The operation scope spans the write and the refresh after it, so both count as one operation;
// the next two handlers do the same.
void frmVyrnIR2ch_quarel::Command23_Click() {
    const OperationScope operation(ctx_, this);
    AfterLampWrite(ZapiszNastDAC(txtDAC->text()));
}

void frmVyrnIR2ch_quarel::Command26_Click() {
    const OperationScope operation(ctx_, this);
    AfterLampWrite(ZapiszNastFreq(txtFreq->text()));
}

void frmVyrnIR2ch_quarel::Command27_Click() {
    const OperationScope operation(ctx_, this);
    AfterLampWrite(ZapiszNastWyp(txtWyp->text()));
}

void frmVyrnIR2ch_quarel::Command21_Click() {
    const OperationScope operation(ctx_, this);
    // Does not go through AfterLampWrite: on success ZapiszNastPotencjometru has already shown the
    // bytes read back and started the reading, so just the failure is left to tell.
    if (!ZapiszNastPotencjometru(txtPote[0]->text(), txtPote[1]->text()))
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_p_006"), MsgButtons::Ok, MsgIcon::Critical);
}

void frmVyrnIR2ch_quarel::Command22_Click(int channel) {
    const OperationScope operation(ctx_, this);
    // The amplitude and its flag go together: not while the reading left either cell unread.
    const int amplitude = channel == 0 ? IrCell::Amplitude1 : IrCell::Amplitude2;
    // Both cells must have been read, because the write touches both: the amplitude in its own
    // cell and the start flag in the potentiometer cell. A refusal ends the click before anything
    // is sent.
    if (!MayWriteCells(ctx_, {amplitude, IrCell::Potentiometers}))
        return;
    // A value that is not a signal cannot be written.
    if (!ZapiszNastAmplitudy(txtAmpli[size_t(channel)]->text(), channel))
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_p_006"), MsgButtons::Ok, MsgIcon::Critical);
}

// ---- Calibration grid ----

void frmVyrnIR2ch_quarel::Check2_Click(int row) {
    // The grid is a copy taken from the controls. The change of focus reaches the screen when
    // ShowGrid puts the copy back.
    CalibrationGrid grid = GridOfControls();
    grid.Focus = TickedRowFocus(GridBoxes(), row);
    ShowGrid(grid);
}

// Empties all rows, ticks included, and then fills the grid with hypothetical data. Points
// captured or typed earlier are lost without a question.
void frmVyrnIR2ch_quarel::PodstawDigs() {
    const OperationScope operation(ctx_, this);
    for (int p = 1; p <= GridRows; ++p) {
        Check2[size_t(p)]->setChecked(false);
        for (QLineEdit* box : {txtStezenie[size_t(p)], Text2[size_t(p)], Text21[size_t(p)]})
            box->clear();
    }
    WaitTicks(ctx_, 5);
    FillHypotheticalData(ctx_, GridBoxes(), IrGeneration::Quarel);
}

void frmVyrnIR2ch_quarel::Command4_Click() {
    const OperationScope operation(ctx_, this);
    {
        // The pause lasts to the end of this block. The inner braces matter: a reading that ran
        // before has resumed by the time the buttons are settled below.
        const LiveReadingPause pause(*timer1_);
        CalibrationGrid grid = GridOfControls();
        // The run shows the report once, with its curve ticked; later in the run it is only redrawn.
        IrRunWindow window{.buttons = ReaderWindow(),
                           .WypelnijWykres = [this] { ShowCurveReportAfterQuarelRun(ctx_); },
                           .RedrawReport = [this] { RedrawOpenCurveReport(ctx_); },
                           .ShowPressure = [this](const QString& text) { Text25->setText(text); }};
        // The run works on the copy of the grid and uses the window through the callbacks: the
        // chart, its redrawing and the pressure box. The serial number, gas and range are taken
        // from the boxes as they stand at the start.
        quarel::SensorCalibration(ctx_, grid, {Text13->text(), Text6->text(), Text5->text()}, window);
        ShowGrid(grid);
    }
    // The buttons follow the reading as it is after the run (started again when it ran before).
    OperationScope::settle(ctx_, EnableRule());
}

// Curves already loaded are shown without asking the module again; Form_Load clears that mark at
// each opening.
void frmVyrnIR2ch_quarel::Command18_Click() {
    const OperationScope operation(ctx_, this);
    // The chart shows what was read; a read that went unanswered is told first.
    if (!UnitReads<CalibrationTables>(ctx_).CurveLoaded && !quarel::ReadCalibrationCurves(ctx_))
        ctx_.ui().messageKey(QStringLiteral("TxtIR_NoAnswer"), MsgButtons::Ok, MsgIcon::Critical);
    // Reached after a failed read as well, so the report opens with whatever the tables hold once
    // the message is closed.
    ShowReportWindow();
}

} // namespace tervo
