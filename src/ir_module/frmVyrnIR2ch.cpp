/*
 * Runs the service window of a two-channel infrared module of the classic generation. The
 * constructor lays out the controls, wires them and ends in Form_Load, which clears the
 * calibration tables, reads the settings and starts the live reading. Timer ticks then lead to
 * OdczytCykliczny, which fills the live boxes and hands complete readings to the recorder.
 * Settings, live signals and calibration tables are kept per unit and reached through UnitReads,
 * so the dialogs, the calibration run and the report work on the same data. The busy flag decides
 * through UstalAktywnoscWFormie which controls can be used.
 */
#include "ir_module/frmVyrnIR2ch.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/Conversions.h"
#include "core/CoreState.h"
#include "core/GasTables.h"
#include "core/IniFiles.h"
#include "core/MainWindowSeams.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/UnitTypeNames.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "ir_module/CalibrationCurve.h"
#include "ir_module/IrCalibrationRun.h"
#include "ir_module/IrModuleState.h"
#include "ir_module/IrReaders.h"
#include "ir_module/IrServiceWindow.h"
#include "ir_module/WindowReads.h"
#include "ir_module/frmRaport.h"
#include "link/Commands.h"
#include "link/LinkFacts.h"
#include "link/LiveReading.h"
#include "link/Scan.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTime>

namespace tervo {

namespace {

// The design, in twips.
constexpr int RightColumn = 5400;
// A twip is 1/1440 inch, so at 96 dpi 15 twips make one pixel: a row is 20 pixels high and a
// button 25.
constexpr int VyrnIR2chRowHeight = 300;
constexpr int VyrnIR2chButtonHeight = 375;
using irdesign::GridRow;
using irdesign::LiveRow;

// Put into both signal boxes of a grid row when the settings are refreshed, so that a row without
// a captured signal does not look like one with a signal of zero.
const char* const NoSignalYet = "------";

} // namespace

frmVyrnIR2ch::frmVyrnIR2ch(AppContext& ctx, QWidget* parent)
    : IrModuleWindow(ctx, parent, IrGeneration::Classic, QStringLiteral("Txt_Halt"),
                     QStringLiteral("Txt_Read")),
      recording_(ctx, IrGeneration::Classic) {
    DesignWindow(this, WindowName::frmVyrnIR2ch, 11400, 10400, "TxtQYR_001");
    // Gives labels the same call form as the other controls but lets the caption be left out, for
    // labels whose text comes later from the settings, the live reading or UstawTeksty.
    const auto label = [](QLabel*& member, QWidget* parent, const char* name, Tw at, const Caption& caption = {}) {
        Place(member, parent, name, at, caption);
    };

    // Measurements.
    Place(Frame3, this, "Frame3", {120, 120, 5100, 3100}, "TxtQYR_008");
    label(Label21, Frame3, "Label21", {120, LiveRow(0), 700, VyrnIR2chRowHeight}, Caption::Literal("Ch1"));
    Place(Text1, Frame3, "Text1", {900, LiveRow(0), 1300, VyrnIR2chRowHeight});
    label(Label35, Frame3, "Label35", {2250, LiveRow(0), 600, VyrnIR2chRowHeight});
    label(Label29, Frame3, "Label29", {2900, LiveRow(0), 300, VyrnIR2chRowHeight}, Caption::Literal("D="));
    label(Label9, Frame3, "Label9", {3250, LiveRow(0), 1200, VyrnIR2chRowHeight});
    label(Label33, Frame3, "Label33", {120, LiveRow(1), 700, VyrnIR2chRowHeight}, Caption::Literal("Ch2"));
    Place(Text19, Frame3, "Text19", {900, LiveRow(1), 1300, VyrnIR2chRowHeight});
    label(Label23, Frame3, "Label23", {2250, LiveRow(1), 600, VyrnIR2chRowHeight});
    label(Label30, Frame3, "Label30", {2900, LiveRow(1), 300, VyrnIR2chRowHeight}, Caption::Literal("D="));
    label(Label19, Frame3, "Label19", {3250, LiveRow(1), 1200, VyrnIR2chRowHeight});
    label(Label32, Frame3, "Label32", {120, LiveRow(2), 700, VyrnIR2chRowHeight}, "TxtQYR_042");
    Place(Text18, Frame3, "Text18", {900, LiveRow(2), 1300, VyrnIR2chRowHeight});
    label(Label24, Frame3, "Label24", {2250, LiveRow(2), 600, VyrnIR2chRowHeight});
    label(Label31, Frame3, "Label31", {2900, LiveRow(2), 300, VyrnIR2chRowHeight}, Caption::Literal("D="));
    label(Label36, Frame3, "Label36", {3250, LiveRow(2), 1200, VyrnIR2chRowHeight});
    Place(Text10, Frame3, "Text10", {900, LiveRow(3), 1300, VyrnIR2chRowHeight});
    label(Label6, Frame3, "Label6", {2250, LiveRow(3), 600, VyrnIR2chRowHeight});
    label(Label34, Frame3, "Label34", {120, LiveRow(4), 700, VyrnIR2chRowHeight}, "TxtQYR_043");
    Place(Text17, Frame3, "Text17", {900, LiveRow(4), 1300, VyrnIR2chRowHeight});
    Place(Text14, Frame3, "Text14", {2250, LiveRow(4), 800, VyrnIR2chRowHeight});
    label(Label11, Frame3, "Label11", {3100, LiveRow(4), 400, VyrnIR2chRowHeight},
          Caption::Literal("\u00B0C"));
    label(Label25, Frame3, "Label25", {120, LiveRow(5), 700, VyrnIR2chRowHeight}, "TxtCpu_024");
    // The indices 0, 1 and 9 are those of AveragingTimes in the module state; OdswiezNastawy fills
    // the three boxes by the same numbers, so they must not be renumbered to 0, 1, 2.
    Place(Text9, 0, Frame3, "Text9", {900, LiveRow(5), 450, VyrnIR2chRowHeight});
    label(Label26, Frame3, "Label26", {1380, LiveRow(5), 200, VyrnIR2chRowHeight}, Caption::Literal("s"));
    Place(Text9, 1, Frame3, "Text9", {1650, LiveRow(5), 450, VyrnIR2chRowHeight});
    label(Label27, Frame3, "Label27", {2130, LiveRow(5), 200, VyrnIR2chRowHeight}, Caption::Literal("s"));
    Place(Text9, 9, Frame3, "Text9", {2400, LiveRow(5), 450, VyrnIR2chRowHeight});
    label(Label28, Frame3, "Label28", {2880, LiveRow(5), 200, VyrnIR2chRowHeight}, Caption::Literal("s"));
    // Buttons are 75 twips higher than the rows. Starting 30 higher puts the button's middle at
    // 157.5 against 150 for the row, so the two look aligned; the frames on the right do the same
    // with 250 beside 280.
    Place(Command12, Frame3, "Command12", {3200, LiveRow(5) - 30, 1000, VyrnIR2chButtonHeight}, "Txt_Change");
    Place(Command19, Frame3, "Command19", {120, LiveRow(6) + 60, 2000, VyrnIR2chButtonHeight}, "TxtQYR_040");
    Place(Command20, Frame3, "Command20", {2200, LiveRow(6) + 60, 1500, VyrnIR2chButtonHeight}, "TxtQYR_041");

    // Multipoint calibration.
    Place(Frame9, this, "Frame9", {120, 3400, 5100, 6850}, "TxtQYR_014");
    Place(Label12, 1, Frame9, "Label12", {450, 240, 1000, 240}, "TxtQYR_002");
    label(Label2, Frame9, "Label2", {1500, 240, 2450, 240}, "TxtQYR_003");
    Place(lblJedn, 1, Frame9, "lblJedn", {450, 500, 1000, 240});
    Place(lblJedn, 12, Frame9, "lblJedn", {1500, 500, 1200, 240});
    Place(lblJedn, 0, Frame9, "lblJedn", {2750, 500, 1200, 240});
    PlaceGridRows(950, "Txt_Catch", "TxtQYR_016", true);
    // Everything under the grid is placed relative to its last row, so a change of GridRows moves
    // these controls along. The heights of Frame9 and of the window are fixed numbers and have to
    // be adjusted by hand.
    const int below = GridRow(GridRows) + 450;
    Place(Command3, Frame9, "Command3", {120, below, 1700, VyrnIR2chButtonHeight}, "TxtQYR_005");
    Place(Command14, Frame9, "Command14", {1900, below, 1500, VyrnIR2chButtonHeight}, "TxtQYR_017");
    Place(Command4, Frame9, "Command4", {3500, below, 1450, VyrnIR2chButtonHeight}, "TxtQYR_006");
    Place(Option2, 0, Frame9, "Option2", {120, below + 450, 2000, VyrnIR2chRowHeight}, "TxtQYR_018");
    Place(Option2, 1, Frame9, "Option2", {2200, below + 450, 2700, VyrnIR2chRowHeight}, "TxtQYR_019");
    Place(Command18, Frame9, "Command18", {120, below + 850, 1000, VyrnIR2chButtonHeight}, "TxtQYR_007");
    Place(Command2, Frame9, "Command2", {1200, below + 850, 2400, VyrnIR2chButtonHeight}, "TxtQYR_004");
    label(Label13, Frame9, "Label13", {120, below + 1300, 4800, VyrnIR2chRowHeight});
    gridCountLabel_ = Label13;
    // The second option is the default, so a calibration run started without touching the choice
    // uses ApproximationType 1.
    Option2[1]->setChecked(true);

    // Serial number, sensor type, range.
    Place(Frame10, this, "Frame10", {RightColumn, 120, 2700, 700}, "TxtMsg_062");
    Place(Text13, Frame10, "Text13", {120, 280, 1400, VyrnIR2chRowHeight});
    Place(Command16, Frame10, "Command16", {1600, 250, 950, VyrnIR2chButtonHeight}, "Txt_Change");
    Place(Frame4, this, "Frame4", {8200, 120, 3100, 700}, "TxtQYR_012");
    Place(Text6, Frame4, "Text6", {120, 280, 1850, VyrnIR2chRowHeight});
    Place(Command9, Frame4, "Command9", {2050, 250, 950, VyrnIR2chButtonHeight}, "Txt_Change");
    Place(Frame2, this, "Frame2", {RightColumn, 920, 5900, 700}, "TxtQYR_013");
    label(Label4, Frame2, "Label4", {120, 280, 900, VyrnIR2chRowHeight}, Caption::Literal("DeltaPPM"));
    Place(Text4, Frame2, "Text4", {1050, 280, 800, VyrnIR2chRowHeight});
    label(Label1, Frame2, "Label1", {1950, 280, 700, VyrnIR2chRowHeight}, "TxtQYR_044");
    Place(Text5, Frame2, "Text5", {2700, 280, 1500, VyrnIR2chRowHeight});
    Place(Command6, Frame2, "Command6", {4850, 250, 950, VyrnIR2chButtonHeight}, "Txt_Change");

    // Zeroing.
    Place(Frame8, this, "Frame8", {RightColumn, 1720, 5900, 1150}, "TxtQYR_010");
    label(Label22, Frame8, "Label22", {120, 280, 1200, VyrnIR2chRowHeight}, "TxtQYR_045");
    Place(txtZeroGas, Frame8, "txtZeroGas", {1350, 280, 900, VyrnIR2chRowHeight});
    label(Label20, Frame8, "Label20", {2300, 280, 500, VyrnIR2chRowHeight});
    Place(Command11, Frame8, "Command11", {3500, 250, 1100, VyrnIR2chButtonHeight}, "Txt_Zero");
    Place(Command5, Frame8, "Command5", {4700, 250, 1100, VyrnIR2chButtonHeight}, "Txt_Del");
    label(Label14, Frame8, "Label14", {120, 700, 1200, VyrnIR2chRowHeight}, "TxtQYR_046");
    Place(txtZeroShift, Frame8, "txtZeroShift", {1350, 700, 900, VyrnIR2chRowHeight});
    label(Label15, Frame8, "Label15", {2300, 700, 400, VyrnIR2chRowHeight}, Caption::Literal("ppm"));
    label(Label16, Frame8, "Label16", {2750, 700, 1300, VyrnIR2chRowHeight});
    Place(Command17, Frame8, "Command17", {4850, 670, 950, VyrnIR2chButtonHeight}, "Txt_Change");

    // Corrections.
    const auto correction = [](QGroupBox*& frame, QLineEdit*& box, QPushButton*& button, QLabel*& unit,
                               QWidget* window, std::array<const char*, 4> names, int left, const Caption& caption,
                               const char* unitText) {
        Place(frame, window, names[0], {left, 2970, 1900, 1050}, caption);
        Place(box, frame, names[1], {120, 280, 700, VyrnIR2chRowHeight});
        Place(button, frame, names[2], {900, 250, 900, VyrnIR2chButtonHeight}, "Txt_Change");
        Place(unit, frame, names[3], {120, 680, 1650, VyrnIR2chRowHeight}, Caption::Literal(unitText));
    };
    correction(Frame7, Text12, Command13, Label8, this, {"Frame7", "Text12", "Command13", "Label8"}, RightColumn,
               "TxtQYR_048", "ppm / 10%CO2");
    correction(Frame1, Text16, Command8, Label10, this, {"Frame1", "Text16", "Command8", "Label10"}, RightColumn + 2000,
               "TxtQYR_011", "ppm / 10%CH4");
    correction(Frame6, Text3, Command15, Label37, this, {"Frame6", "Text3", "Command15", "Label37"}, RightColumn + 4000,
               "TxtQYR_047", "ppm / 10%O2");

    // Divider, rounders, decimal point.
    Place(Frame5, this, "Frame5", {RightColumn, 4120, 5900, 1000}, "TxtQYR_021");
    label(Label3, Frame5, "Label3", {120, 260, 900, 240}, "TxtQYR_022");
    label(Label5, Frame5, "Label5", {1100, 260, 900, 240}, "TxtQYR_023");
    label(Label17, Frame5, "Label17", {2100, 260, 900, 240}, "TxtQYR_024");
    label(Label7, Frame5, "Label7", {3100, 260, 600, 240}, "TxtQYR_025");
    label(Label18, Frame5, "Label18", {3800, 260, 800, 240}, "TxtQYR_026");
    Place(Text7, Frame5, "Text7", {120, 560, 900, VyrnIR2chRowHeight});
    Place(Text8, Frame5, "Text8", {1100, 560, 900, VyrnIR2chRowHeight});
    Place(Text8a, Frame5, "Text8a", {2100, 560, 900, VyrnIR2chRowHeight});
    Place(Text11, Frame5, "Text11", {3100, 560, 600, VyrnIR2chRowHeight});
    Place(Text15, Frame5, "Text15", {3800, 560, 800, VyrnIR2chRowHeight});
    Place(Command10, Frame5, "Command10", {4850, 530, 950, VyrnIR2chButtonHeight}, "Txt_Change");

    // The window's own row.
    label(lblVersion, this, "lblVersion", {RightColumn, 5300, 5900, VyrnIR2chRowHeight},
          Caption::Literal("---"));
    Place(Check1, this, "Check1", {RightColumn, 5750, 2900, VyrnIR2chRowHeight}, "TxtQYR_039");
    Place(chkZapis, this, "chkZapis", {RightColumn + 3000, 5750, 2900, VyrnIR2chRowHeight}, "TxtQYR_015");
    Place(Command7, this, "Command7", {RightColumn, 6200, 1400, VyrnIR2chButtonHeight});
    Place(Command1, this, "Command1", {RightColumn + 4500, 6200, 1400, VyrnIR2chButtonHeight}, "Txt_Close");

    // Room for the widest texts the boxes show.
    for (int p = 1; p <= GridRows; ++p)
        Text2[p]->setText(QStringLiteral("8 888 888"));
    // This sample text stays until the first answered signal of channel 0 replaces it, while the
    // samples in Text2 are overwritten by the settings refresh.
    Text1->setText(QStringLiteral("-8 888 888"));
    SetUpReadButtonAndClose();

    // Has to exist before the clickAfterTick calls below, which register with it, and before
    // Form_Load, which starts it. The constructor of LiveReading gets the window, the interval and
    // the function to run on a tick.
    timer1_ = std::make_unique<LiveReading>(ctx_, this, ReadingIntervalMs, [this] { Timer1_Timer(); });
    InputBox = SystemInputBox(ctx_, this);

    // Connected directly and not through the timer, because this button is what stops and starts
    // the timer.
    connect(Command7, &QPushButton::clicked, this, &frmVyrnIR2ch::Command7_Click);
    // The switch is kept in ServiceWindowState and not in the window; RecordReading asks for it at
    // each complete reading, so a click takes effect from the next one.
    connect(chkZapis, &QCheckBox::clicked, this,
            [this] { ctx_.get<ServiceWindowState>().RecordingOn = chkZapis->isChecked(); });
    timer1_->clickAfterTick(Command12, [this] { OpenModuleDialog(WindowName::diaAVRTime); });
    timer1_->clickAfterTick(Command16, [this] { OpenModuleDialog(WindowName::diaSerial); });
    timer1_->clickAfterTick(Command9, [this] { OpenModuleDialog(WindowName::diaTypIR); });
    timer1_->clickAfterTick(Command10, [this] { OpenModuleDialog(WindowName::diaDividerIR); });
    timer1_->clickAfterTick(Command17, [this] { OpenModuleDialog(WindowName::diaZeroShiftIR); });
    timer1_->clickAfterTick(Command6, [this] { OpenModuleDialog(WindowName::diaZakresIR); });
    timer1_->clickAfterTick(Command19, [this] { OpenModuleDialog(WindowName::diaVyrnIRNTCCalib); });
    timer1_->clickAfterTick(Command20, [this] { OpenModuleDialog(WindowName::diaDryftTermiczny); });
    timer1_->clickAfterTick(Command11, [this] { Command11_Click(); });
    timer1_->clickAfterTick(Command5, [this] { Command5_Click(); });
    timer1_->clickAfterTick(Command13, [this] { Command13_Click(); });
    timer1_->clickAfterTick(Command8, [this] { Command8_Click(); });
    timer1_->clickAfterTick(Command15, [this] { Command15_Click(); });
    timer1_->clickAfterTick(Command3, [this] { Command3_Click(); });
    timer1_->clickAfterTick(Command14, [this] { Command14_Click(); });
    timer1_->clickAfterTick(Command4, [this] { Command4_Click(); });
    timer1_->clickAfterTick(Command18, [this] { Command18_Click(); });
    connect(Command2, &QPushButton::clicked, this, &frmVyrnIR2ch::PodstawDigs);
    for (int p = 1; p <= GridRows; ++p) {
        // The row number is captured by value: the loop variable is gone by the time a box or
        // button is clicked.
        connect(Check2[p], &QCheckBox::clicked, this, [this, p] { Check2_Click(p); });
        connect(cmdKalibruj[p], &QPushButton::clicked, this, [this, p] { cmdKalibruj_Click(p); });
    }

    // The fixed texts come first, then the load, which talks to the module while the constructor
    // is still running. All controls and connections must therefore be in place before this point,
    // and new set-up code belongs above it.
    UstawTeksty();
    Form_Load();
}

// Joins two translated texts into the unit of the signals and sets it beside the three live
// signals and over the two signal columns of the grid, there with the channel added. The unit over
// the concentration column, lblJedn[1], is left to OdswiezNastawy because it depends on the
// module's settings.
void frmVyrnIR2ch::UstawTeksty() {
    const QString microvolts = ctx_.text(QStringLiteral("TxtCpu_022")) + ctx_.text(QStringLiteral("frmRel_019"));
    for (QLabel* l : {Label35, Label23, Label24})
        l->setText(microvolts);
    lblJedn[12]->setText(microvolts + QStringLiteral("(Ch1)"));
    lblJedn[0]->setText(microvolts + QStringLiteral("(Ch2)"));
    LocaliseWindow(ctx_, this);
}

// Defined in this file because deleting the LiveReading held by timer1_ needs its complete type,
// which the includes above provide.
frmVyrnIR2ch::~frmVyrnIR2ch() = default;

// ---- Opening and closing ----

void frmVyrnIR2ch::Form_Load() {
    // Covers the whole load, with the busy scope nested inside it. The saved tick of Check1 is
    // restored before the timer starts, since Timer1_Timer passes it on at each tick.
    const OperationScope operation(ctx_, this);
    WczytajOnError();
    // The tables may still hold data from an earlier opening for the same unit. Clearing
    // CurveLoaded as well makes Command18_Click read the curve from the module again instead of
    // showing the emptied tables.
    CalibrationTables& t = UnitReads<CalibrationTables>(ctx_);
    KasujTabliceKalibracyjne(t);
    t.CurveLoaded = false;
    // Busy from the settings read on; at the end the reading holds the flag.
    const OperationScope busy(ctx_, this, OperationScope::Busy, EnableRule());
    OdswiezNastawy();
    timer1_->start();
}

// Refuses to close while the live reading runs, unless the program itself asks for it; the user
// has to stop the reading first. Otherwise the timer is stopped before the settle, so that the
// busy state is worked out without a running reading. Returning true lets the window go.
bool frmVyrnIR2ch::Unload(bool byProgram) {
    if (timer1_->running() && !byProgram)
        return false;
    timer1_->stop();
    ZapiszOnError();
    OperationScope::settle(ctx_, EnableRule());
    return true;
}

// A missing entry counts as "0", and any value other than "1" leaves the box clear. ZapiszOnError
// writes the same two values under the same key.
void frmVyrnIR2ch::WczytajOnError() {
    Check1->setChecked(ReadIni(ctx_, QStringLiteral("VyrnIR"), QStringLiteral("OnError"), QStringLiteral("0")) ==
                       QLatin1String("1"));
}

void frmVyrnIR2ch::ZapiszOnError() {
    // Unload has already stopped the timer; stopping it here too means no tick comes in during the
    // save when this is called from elsewhere.
    timer1_->stop();
    SaveIni(ctx_, QStringLiteral("VyrnIR"), QStringLiteral("OnError"),
            Check1->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

// ---- Busy state and buttons ----

void frmVyrnIR2ch::UstalAktywnoscWFormie() {
    // Works out the state of the controls from three facts: busy, service mode and whether the
    // settings were read completely. It keeps no state of its own and can be run again after any
    // change of these.
    const bool busy = ctx_.get<CoreState>().OperationBusy;
    const bool service = ctx_.get<CoreState>().ServiceMode;
    // Settings, dialog and calibration buttons when stopped; capture and live boxes while reading.
    const std::vector<QWidget*> serviceOnly{Command19, Command20, Command6, Command9, Command10,
                                            Command16, Command17, Command15};
    const std::vector<QWidget*> always{Command3, Command14, Command4, Command5, Command8, Command11,
                                       Command12, Command13, Command18};
    for (QWidget* w : serviceOnly)
        w->setEnabled(service && !busy);
    for (QWidget* w : always)
        w->setEnabled(!busy);
    // What writes settings read at opening, or a curve computed from them, waits for a complete read.
    for (QWidget* w : {Command6, Command9, Command10, Command12, Command13, Command8, Command15, Command17, Command4})
        w->setEnabled(w->isEnabled() && settingsRead_);
    for (QWidget* w : {Text1, Text10, Text14, Text17, Text18})
        w->setEnabled(busy);
    // The second channel's signal needs service mode as well as a running reading, unlike the
    // other live boxes.
    Text19->setEnabled(service && busy);
    ShowReadingState(busy);
    Command1->setEnabled(!busy);
}

// ---- Settings ----

void frmVyrnIR2ch::OdswiezNastawy() {
    // The reader raises the flag; this scope keeps it up to the first reading and clears it.
    const OperationScope busy(ctx_, this, OperationScope::Busy, EnableRule());
    // An incomplete read does not end the refresh: after the warning the boxes are still filled
    // from the module state, whatever it holds. What keeps those values from being written back is
    // settingsRead_, which disables the buttons that depend on them.
    settingsRead_ = classic::CzytajNastawyIR(ctx_, ReaderWindow());
    if (!settingsRead_)
        ctx_.ui().messageKey(QStringLiteral("TxtQYR_NotRead"), MsgButtons::Ok, MsgIcon::Warning);
    const IrModuleState& s = UnitReads<IrModuleState>(ctx_);
    const auto n = [](int v) { return QString::number(v); };
    Text4->setText(n(s.ChannelRange));
    Text5->setText(IrRangeName(s.ChannelRange));
    Text6->setText(IrGasName(s.ChannelGasType));
    Text7->setText(n(s.Divider));
    Text8->setText(n(s.Rounder));
    Text8a->setText(n(s.SecondRounder));
    for (int k : {0, 1, 9})
        Text9[k]->setText(n(s.AveragingTimes[k]));
    Text11->setText(n(s.ChannelDecimals));
    Text12->setText(n(s.Co2Compensation));
    Text16->setText(n(s.Ch4Compensation));
    // The O2 factor is shown with its sign turned: a stored 12 appears as -12. This matches the
    // prompt of Command15_Click, which asks for a negative value.
    Text3->setText(n(-s.O2Compensation));
    Text15->setText(ChannelUnitText(s.ChannelUnit));
    // The unit text is taken from Text15 so that the zero gas and the concentration column of the
    // grid name the same unit as the settings.
    Label20->setText(Text15->text());
    lblJedn[1]->setText(Text15->text());
    txtZeroShift->setText(n(s.ZeroShift));
    Label16->setText(ZeroShiftLabelText(s.ZeroShift, s.ChannelRange));

    const LinkFacts& ls = LinkFactsOf(ctx_);
    const Unit own = unit();
    // The message about a device number outside 1 to 15 does not stop the refresh, so the table
    // lookup below has to cope with such a number.
    if (ls.NetworkMode && (own.device < 1 || own.device > 15))
        ctx_.ui().messageKey(QStringLiteral("TxtQYR_035"), MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("TxtQYR_036"));
    // Outside network mode the unit's entry is in row 0. In network mode a device number that is
    // too large falls back to the last row, and the slot is wrapped by the remainder, because at()
    // throws on an index outside the table.
    const int device = ls.NetworkMode ? std::min<int>(own.device, LinkFacts::DeviceCount - 1) : 0;
    const auto& entry = ls.UnitTable.at(device).at(own.slot % LinkFacts::SlotCount);
    const QString& version = moduleVersion_;
    lblVersion->setText(UnitTypeName(ctx_, entry[0], entry[1], version, true));
    // The zero gas's format depends on the firmware version; without a readable version it is unknown.
    try {
        txtZeroGas->setText(ClassicZeroGasText(s.ZeroGas, s.ChannelUnit, s.ChannelDecimals, version));
    } catch (const TypeMismatchError&) {
        txtZeroGas->setText(QStringLiteral("---"));
    }
    // "---" when the module did not answer: no lost answer's bytes stand as its serial number.
    Text13->setText(ReadSerialNumber(ctx_).text);
    // The grid boxes are reset before GridOfControls reads them, so the count that follows starts
    // from empty rows and not from values captured before the refresh.
    for (int p = 1; p <= GridRows; ++p) {
        txtStezenie[p]->setText(QStringLiteral("0"));
        Text2[p]->setText(QString::fromLatin1(NoSignalYet));
        Text21[p]->setText(QString::fromLatin1(NoSignalYet));
    }
    Text2[1]->selectAll();
    // The grid is handled in three steps: copy the controls into a CalibrationGrid, let
    // LiczbaPKalibracji work on it, show the result. Changes made to the grid object are not seen
    // until ShowGrid runs.
    CalibrationGrid grid = GridOfControls();
    classic::LiczbaPKalibracji(ctx_, grid);
    ShowGrid(grid);
    // Takes the first reading at once, so the live boxes do not wait for the first tick.
    OdczytCykliczny();
}

// ---- Live readout ----

void frmVyrnIR2ch::Timer1_Timer() {
    // The tick of Check1 goes into the decision whether this tick reads at all; its state is
    // passed afresh each time, so a change applies from the next tick.
    if (LiveTickReads(ctx_, Check1->isChecked()))
        OdczytCykliczny();
}

// One pass over the module: signal and value of channel 0, signal of channel 1, signal and value
// of channel 9, then the serial number. The first of the five channel reads that gets no answer
// ends the pass; boxes filled before it keep the new values, later ones the old, and nothing is
// recorded.
void frmVyrnIR2ch::OdczytCykliczny() {
    const OperationScope operation(ctx_, this);
    IrModuleState& s = UnitReads<IrModuleState>(ctx_);
    ctx_.mainWindow().SetStatusText(ctx_.text(QStringLiteral("TxtQYR_038")));
    // The difference label is touched only when next() returns a text, so otherwise the last
    // difference stays visible. Each signal has its own LiveDifference, because next() has to
    // compare values of the same signal.
    const auto showChange = [](QLabel* label, LiveDifference& d, int32_t signal) {
        if (const auto text = d.next(signal))
            label->setText(*text);
    };

    // Cleared first and set again once both channel signals have answered, so the stored pair is
    // never marked valid with one new and one old value. If channel 0 answers but its value does
    // not, LiveSignal1 is new, LiveSignal2 is old and the flag stays false.
    s.LiveSignalsAnswered = false;
    const Answer signal1 = ReadChannelSignal(ctx_, 0);
    if (!signal1.ok)
        return;
    const int32_t x1 = SignalOfAnswer(signal1);
    s.LiveSignal1 = x1;
    Text1->setText(SignalText(x1));
    showChange(Label9, x1Change_, x1);

    const Answer value = ReadChannelValue(ctx_, 0);
    if (!value.ok)
        return;
    // The same answer carries the normalised signal and the concentration, so both boxes belong to
    // one moment and cost one exchange.
    const int32_t normalised = NormalisedSignalOfAnswer(value);
    Text18->setText(SignalText(normalised));
    showChange(Label36, normChange_, normalised);
    Text10->setText(ClassicConcentrationText(ValueOfAnswer(value), s.ChannelDecimals));
    Label6->setText(ChannelUnitText(s.ChannelUnit));

    const Answer signal2 = ReadChannelSignal(ctx_, 1);
    if (!signal2.ok)
        return;
    const int32_t x2 = SignalOfAnswer(signal2);
    s.LiveSignal2 = x2;
    // Set before the temperature is read: a lost temperature answer stops the recording of this
    // pass but leaves the two signals valid.
    s.LiveSignalsAnswered = true;
    Text19->setText(SignalText(x2));
    showChange(Label19, x2Change_, x2);

    const Answer temperatureSignal = ReadChannelSignal(ctx_, 9);
    if (!temperatureSignal.ok)
        return;
    Text17->setText(SignalText(SignalOfAnswer(temperatureSignal)));
    const Answer temperature = ReadChannelValue(ctx_, 9);
    if (!temperature.ok)
        return;
    Text14->setText(TemperatureText(ValueOfAnswer(temperature)));
    // A serial number read that goes unanswered leaves the one shown.
    if (const SerialNumberRead serial = ReadSerialNumber(ctx_); serial.ok)
        Text13->setText(serial.text);
    // Reached when all five channel reads were answered, so a recorded row does not mix values of
    // two passes. A lost serial number does not prevent it; the number already shown is used.
    RecordReading();
}

// Builds the row from the texts in the boxes, so the file shows what the window showed. The serial
// number is also part of what the file path is made from, so another module's number can lead to
// another file.
void frmVyrnIR2ch::RecordReading() {
    const LinkFacts& ls = LinkFactsOf(ctx_);
    ClassicRecord r{.X1 = Text1->text(),
                    .X2 = Text19->text(),
                    .Normalised = Text18->text(),
                    .Concentration = Text10->text(),
                    .Unit = Label6->text(),
                    .Temperature = Text14->text(),
                    .Time = QTime::currentTime(),
                    .Serial = Text13->text(),
                    .Port = ls.TcpMode ? QStringLiteral("TCP") : ls.ComPortName};
    // Called with recording off as well: the flag goes along as an argument, and the recorder thus
    // learns when it changes.
    recording_.reading(ctx_.get<ServiceWindowState>().RecordingOn, ClassicRecordingPath(ctx_, Text13->text()),
                       ClassicRecordingRow(r));
}

// Switches the live reading over. The settle comes after the switch, because the busy flag and the
// buttons follow whether the timer runs; the status bar is updated only when the reading has
// stopped.
void frmVyrnIR2ch::Command7_Click() {
    if (timer1_->running())
        timer1_->stop();
    else
        timer1_->start();
    OperationScope::settle(ctx_, EnableRule());
    if (!timer1_->running())
        emit ctx_.notifier().UpdateStatusBar(false);
}

// ---- Zero and corrections ----

void frmVyrnIR2ch::Command11_Click() {
    ZeroAndTell("TxtMsg_026");
}

void frmVyrnIR2ch::Command5_Click() {
    const OperationScope operation(ctx_, this);
    if (classic::UsuwajZerowanie(ctx_, 0, ReaderWindow()))
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_046"), MsgButtons::Ok, MsgIcon::Information);
    else
        ctx_.ui().messageKey(QStringLiteral("TxtIR_NoAnswer"), MsgButtons::Ok, MsgIcon::Critical);
}

void frmVyrnIR2ch::Command13_Click() {
    // The three corrections share one routine and differ in the cell, the current value, the box
    // to update and the texts. What is handed over is the value in the module state, not the text
    // of the box.
    Correction(IrCell::Co2Correction, UnitReads<IrModuleState>(ctx_).Co2Compensation, Text12,
               {QStringLiteral("Enter new correction factor for CO2"), QStringLiteral("Correction for CO2"),
                "TxtIR_Co2CorrectionSaved", "TxtIR_CorrectionNotSaved"});
}

void frmVyrnIR2ch::Command8_Click() {
    Correction(IrCell::Ch4Correction, UnitReads<IrModuleState>(ctx_).Ch4Compensation, Text16,
               {ctx_.text(QStringLiteral("TxtQYR_031")), ctx_.text(QStringLiteral("TxtQYR_032")),
                "TxtQYR_033", "TxtQYR_034"});
}

void frmVyrnIR2ch::Command15_Click() {
    // The stored factor is passed without the sign change that Text3 shows. The two additional
    // texts are for an entry that is positive, a case the CO2 and CH4 corrections do not have.
    Correction(IrCell::O2Correction, UnitReads<IrModuleState>(ctx_).O2Compensation, Text3,
               {QStringLiteral("Enter new correction factor for O2\n(negative value!)"),
                QStringLiteral("Correction for O2"), "TxtIR_O2CorrectionSaved", "TxtIR_CorrectionNotSaved",
                "TxtIR_O2CorrectionPositive", "TxtIR_O2CorrectionTitle"});
}

// ---- Calibration grid ----

void frmVyrnIR2ch::Check2_Click(int row) {
    CalibrationGrid grid = GridOfControls();
    classic::LiczbaPKalibracji(ctx_, grid);
    // Set after the count and before ShowGrid, which receives the focus together with the rows;
    // the row just clicked decides where it goes.
    grid.Focus = TickedRowFocus(GridBoxes(), row);
    ShowGrid(grid);
}

void frmVyrnIR2ch::PodstawDigs() {
    // Writes straight into the grid's boxes, so the CalibrationGrid has to be taken from the
    // controls afterwards; one built earlier would put the old contents back.
    FillHypotheticalData(ctx_, GridBoxes(), IrGeneration::Classic);
    CalibrationGrid grid = GridOfControls();
    classic::LiczbaPKalibracji(ctx_, grid);
    ShowGrid(grid);
}

void frmVyrnIR2ch::Command4_Click() {
    const OperationScope operation(ctx_, this);
    {
        // The live reading stands still for this block, so its exchanges do not mix with those of
        // the calibration run. The block ends before the settle below, which needs the reading in
        // its final state.
        const LiveReadingPause pause(*timer1_);
        // Must be stored before the run: the first option gives 0, the second 1.
        UnitReads<CalibrationTables>(ctx_).ApproximationType = Option2[0]->isChecked() ? 0 : 1;
        CalibrationGrid grid = GridOfControls();
        // The run reaches the window through these functions. The first opens the report or brings
        // it to the front, the second redraws it just when it is already open; ShowPressure is
        // left empty.
        IrRunWindow window{.buttons = ReaderWindow(),
                           .WypelnijWykres = [this] { ShowCurveReport(ctx_, this); },
                           .RedrawReport = [this] { RedrawOpenCurveReport(ctx_); },
                           .ShowPressure = {}};
        classic::CalibrationRun(ctx_, grid, {Text13->text(), Text6->text(), Text5->text()}, window);
        ShowGrid(grid);
    }
    // The buttons follow the reading as it is after the run (started again when it ran before).
    OperationScope::settle(ctx_, EnableRule());
}

void frmVyrnIR2ch::Command18_Click() {
    const OperationScope operation(ctx_, this);
    // The chart shows what was read; a read that went unanswered is told first.
    if (!UnitReads<CalibrationTables>(ctx_).CurveLoaded && !classic::CzytajCharakterystykeIR(ctx_, ReaderWindow()))
        ctx_.ui().messageKey(QStringLiteral("TxtIR_NoAnswer"), MsgButtons::Ok, MsgIcon::Critical);
    ShowReportWindow();
}

} // namespace tervo
