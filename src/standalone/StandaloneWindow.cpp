/*
 * Builds and runs the service window of the stand-alone analysers. The constructor lays out the
 * controls of all variants, hides those the variant does not use, creates the live reading,
 * connects the buttons and lets Form_Load read the unit. Settings travel from the unit's cells
 * into state kept in the context, and WypelnijForme copies them into the boxes; handlers that
 * change settings mostly load the form again afterwards. Live ticks fill readouts_, which
 * ShowReadouts copies to the controls. UstalAktywnoscWFormie derives what may be pressed from the
 * busy flag, service mode and the last settings read.
 */
#include "standalone/StandaloneWindow.h"

#include "core/AppContext.h"
#include "link/UnitRoute.h"
#include "core/Conversions.h"
#include "core/CoreState.h"
#include "core/GasTables.h"
#include "core/MainWindowSeams.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/UnitKinds.h"
#include "core/UnitTypeNames.h"
#include "core/Waits.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "ir_module/CalibrationCurve.h"
#include "ir_module/IrModuleState.h"
#include "ir_module/IrReaders.h"
#include "ir_module/ModuleDialogs.h"
#include "ir_module/WindowReads.h"
#include "ir_module/frmRaport.h"
#include "link/Commands.h"
#include "link/LinkFacts.h"
#include "link/LiveReading.h"
#include "link/Scan.h"
#include "link/SubBus.h"
#include "standalone/RecordFiles.h"
#include "standalone/StandaloneCalibration.h"
#include "variables/diaUnitDP.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>
#include <vector>

namespace tervo {

namespace {

// These sizes and positions are in the same design units as the rectangles passed to Place, not in
// pixels.
constexpr int RowHeight = 300;
constexpr int ButtonHeight = 345;
constexpr int RightColumn = 7500;
using irdesign::GridRow;

// Top of measurement row i: row 0 lies at 480 and row 4 at 480 + 4 x 330 = 1800. The step of 330
// leaves 30 units between boxes of RowHeight 300. Passing the row count itself gives the place
// just under the table, which BuildMeasurements uses for its bottom line.
constexpr int MeasureRow(int i) {
    return 480 + 330 * i;
}

// Stands in a grid row's signal box until a signal is captured or read. It is not a number, so
// Check2_Click can tell such a row from one with a signal.
const char* const NoSignalYet = "------";
const char* const Unknown = "---";

const char* WindowNameOf(StandaloneVariant v) {
    switch (v) {
    case StandaloneVariant::Drupa:
        return WindowName::frmDrupa;
    case StandaloneVariant::Tcd:
        return WindowName::frmTCD;
    case StandaloneVariant::Vorido:
        return WindowName::frmVorido;
    }
    // Reached only by a value outside the enumeration, since the three cases above return.
    return WindowName::frmTCD;
}

// A window language key: "frmTCD_000" to "frmTCD_007" and likewise.
Caption WindowKey(StandaloneVariant v, int n) {
    // The number is padded with zeros to three digits: 7 with the Tcd variant gives "frmTCD_007".
    return Caption::Key(QString::fromLatin1(WindowNameOf(v)) + QStringLiteral("_%1").arg(n, 3, 10, QLatin1Char('0')));
}

QString Number(int v) {
    return QString::number(v);
}

// A value in the user's number format with digit groups and a fixed number of decimals.
QString GroupedNumber(double value, int decimals) {
    return FormatNumber(value, decimals, true);
}

// Skips null pointers, so a list may name a control that was not created.
void SetEnabled(std::initializer_list<QWidget*> widgets, bool on) {
    for (QWidget* w : widgets) {
        if (w != nullptr)
            w->setEnabled(on);
    }
}

// Sets three palette roles because the widget kinds draw their text with different ones: line
// edits with Text, labels with WindowText, buttons with ButtonText. Passing red as false undoes an
// earlier marking, the bold font included.
void SetRed(QWidget* w, bool red, bool bold = false) {
    QPalette p = w->palette();
    p.setColor(QPalette::Text, red ? QColor(255, 0, 0) : QColor(Qt::black));
    p.setColor(QPalette::WindowText, red ? QColor(255, 0, 0) : QColor(Qt::black));
    p.setColor(QPalette::ButtonText, red ? QColor(255, 0, 0) : QColor(Qt::black));
    w->setPalette(p);
    QFont f = w->font();
    // Bold goes with red only; a call with bold but without red returns the widget to normal
    // weight.
    f.setBold(red && bold);
    w->setFont(f);
}

} // namespace

// The order of the calls matters. HideByDesign needs the controls from the build methods,
// ConnectHandlers dereferences timer111_, so the live reading must exist by then, and Form_Load
// comes last because it fills the controls and starts the reading.
StandaloneWindow::StandaloneWindow(AppContext& ctx, StandaloneVariant variant, QWidget* parent)
    : IrServiceWindow(ctx, parent, ReadButtonCaptionKey(true), ReadButtonCaptionKey(false)),
      variant_(variant) {
    DesignWindow(this, WindowNameOf(variant), 14400, 11700, "TxtQYR_001");
    BuildMeasurements();
    BuildGrid();
    BuildSettingsFrames();
    BuildExtraSettings();
    BuildDriveFrames();
    BuildWindowRow();
    HideByDesign();

    // The Drupa variant gets twice the interval of the other two, 2000 against 1000. The callback
    // captures this, and the window owns the reading through timer111_.
    timer111_ = std::make_unique<LiveReading>(ctx_, this, variant == StandaloneVariant::Drupa ? 2000 : 1000,
                                              [this] { Timer111_Timer(); });
    ConnectHandlers();
    UstawNapisy();
    Form_Load();
}

// Defined here, where LiveReading is a complete type, which std::unique_ptr needs to delete it.
StandaloneWindow::~StandaloneWindow() = default;

int StandaloneWindow::UnitType() const {
    return UnitTypeCode(ctx_);
}

// ---- The design ----

void StandaloneWindow::BuildMeasurements() {
    // Place stores the created control in its first argument, so a frame has to be placed before
    // the controls that name it as parent. The same holds in the other build methods.
    Place(Frame1, this, "Frame1", {120, 120, 7200, 4300}, "TxtMsg_156");
    Place(Label41, Frame1, "Label41", {1600, 220, 1100, 240}, WindowKey(variant_, 0));
    Place(Label42, Frame1, "Label42", {2750, 220, 900, 240}, WindowKey(variant_, 1));
    Place(Label43, Frame1, "Label43", {4200, 220, 450, 240}, Caption::Literal("AVRTime"));
    Place(lblOpis, 8, Frame1, "lblOpis", {4700, 220, 700, 240}, Caption::Literal("Kalibracja"));
    Place(lblOpis, 7, Frame1, "lblOpis", {5450, 220, 700, 240}, Caption::Literal("Zerowanie"));
    for (int i = 0; i < MeasurementRows; ++i) {
        const int y = MeasureRow(i);
        Place(Label10, i, Frame1, "Label10", {120, y, 300, RowHeight}, Caption::Literal(Number(i)));
        Place(Label8, i, Frame1, "Label8", {450, y, 1100, RowHeight}, Caption::Literal(i == 0 ? "IR (base.)" : Unknown));
        Place(Text3, i, Frame1, "Text3", {1600, y, 1100, RowHeight});
        // The columns differ in length: the Text25, Label40 and Text20 boxes exist for rows 0 to
        // 6, the calibration buttons for rows 0 to 5. Code that walks all measurement rows has to
        // keep to these limits, as HideByDesign does with its own test for i < 7.
        if (i < 7) {
            Place(Text25, i, Frame1, "Text25", {2750, y, 900, RowHeight});
            Place(Label40, i, Frame1, "Label40", {3700, y, 450, RowHeight}, Caption::Literal(Unknown));
            Place(Text20, i, Frame1, "Text20", {4200, y, 450, RowHeight});
        }
        if (i < 6) {
            Place(Command13, i, Frame1, "Command13", {4700, y, 700, RowHeight}, Caption::Literal("calib"));
            // Rows 1, 2 and 5 alone get a button to zero and one to remove the zero.
            // ConnectHandlers lists the same three indexes, so a new row has to be added in both
            // places.
            if (i == 1 || i == 2 || i == 5) {
                Place(cmdZeruj, i, Frame1, "cmdZeruj", {5450, y, 700, RowHeight}, Caption::Literal("Zeruj"));
                Place(cmdUsun, i, Frame1, "cmdUsun", {6200, y, 700, RowHeight}, Caption::Literal("Usuń"));
            }
        }
    }
    const int bottom = MeasureRow(MeasurementRows);
    Place(Label53, Frame1, "Label53", {120, bottom, 300, RowHeight}, Caption::Literal("D="));
    Place(Label54, Frame1, "Label54", {450, bottom, 1100, RowHeight});
    Place(Text23, Frame1, "Text23", {2750, bottom, 900, RowHeight});
    Place(Command15, Frame1, "Command15", {3700, bottom, 950, ButtonHeight}, "Txt_Change");
    Place(txtRef1Point, Frame1, "txtRef1Point", {4700, bottom, 700, RowHeight});
    Place(Command25, Frame1, "Command25", {6200, bottom, 700, ButtonHeight}, Caption::Literal("Usun"));
    Place(Command8, Frame1, "Command8", {120, bottom + 420, 900, ButtonHeight}, Caption::Literal("Dryft"));
    Place(Command23, Frame1, "Command23", {1100, bottom + 420, 700, ButtonHeight}, Caption::Literal("calib"));
    txtRef1Point->setText(QStringLiteral("0"));

    // The second readout layout shares the place of the first and stays hidden.
    Place(Frame3, this, "Frame3", {120, 120, 7200, 4300}, "TxtQYR_008");
    Place(Text1, Frame3, "Text1", {120, 300, 1300, RowHeight});
    Place(Label9, Frame3, "Label9", {1500, 300, 1200, RowHeight});
    Place(Text19, Frame3, "Text19", {120, 700, 1300, RowHeight});
    Place(Label19, Frame3, "Label19", {1500, 700, 1200, RowHeight});
    Place(Text18, Frame3, "Text18", {120, 1100, 1300, RowHeight});
    Place(Label36, Frame3, "Label36", {1500, 1100, 1200, RowHeight});
    Place(Text10, Frame3, "Text10", {120, 1500, 1300, RowHeight});
    Place(Label6, Frame3, "Label6", {1500, 1500, 600, RowHeight});
    Place(Text17, Frame3, "Text17", {120, 1900, 1300, RowHeight});
    Place(Text14, Frame3, "Text14", {1500, 1900, 800, RowHeight});
    // The three boxes have the indexes 0, 1 and 9; WypelnijForme fills the one with index 9 from
    // the third averaging time, AveragingTimes[2].
    Place(Text9, 0, Frame3, "Text9", {120, 2300, 450, RowHeight});
    Place(Text9, 1, Frame3, "Text9", {650, 2300, 450, RowHeight});
    Place(Text9, 9, Frame3, "Text9", {1200, 2300, 450, RowHeight});
    Place(Command12, Frame3, "Command12", {1800, 2280, 950, ButtonHeight}, "Txt_Change");
    Place(Command19, Frame3, "Command19", {120, 2700, 1900, ButtonHeight}, Caption::Literal("NTC calibration"));
    Place(Command20, Frame3, "Command20", {2100, 2700, 900, ButtonHeight}, Caption::Literal("Dryft"));
}

void StandaloneWindow::BuildGrid() {
    Place(Frame9, this, "Frame9", {120, 4600, 7200, 6900}, "TxtQYR_014");
    Place(Label12, 1, Frame9, "Label12", {450, 240, 1000, 240}, "TxtQYR_002");
    Place(Label2, Frame9, "Label2", {1500, 240, 2450, 240}, "TxtQYR_003");
    Place(lblJedn, 1, Frame9, "lblJedn", {450, 500, 1000, 240});
    Place(lblJedn, 12, Frame9, "lblJedn", {1500, 500, 1200, 240}, Caption::Literal("uV(Ch1)"));
    Place(lblJedn, 0, Frame9, "lblJedn", {2750, 500, 1200, 240}, Caption::Literal("uV(Ch2)"));
    // Creates the controls of the grid rows, which the lines below use to fix point 1.
    PlaceGridRows(950, "Txt_Catch", "TxtQYR_016", false);
    // Point 1 is always used and is the zero point.
    Check2[1]->setChecked(true);
    Check2[1]->setEnabled(false);
    txtStezenie[1]->setText(QStringLiteral("0"));
    txtStezenie[1]->setReadOnly(true);
    QPalette grey = txtStezenie[1]->palette();
    grey.setColor(QPalette::Base, QColor(Qt::lightGray));
    txtStezenie[1]->setPalette(grey);

    const int below = GridRow(GridRows) + 450;
    Place(Command3, Frame9, "Command3", {120, below, 1900, ButtonHeight}, "TxtQYR_005");
    Place(Command14, Frame9, "Command14", {2100, below, 1700, ButtonHeight}, "TxtQYR_017");
    Place(Command4, Frame9, "Command4", {3900, below, 1450, ButtonHeight}, "TxtQYR_006");
    // Lies exactly over Command4 and runs the same handler. HideByDesign leaves one of the two:
    // Command41 for Vorido, Command4 for the other variants.
    Place(Command41, Frame9, "Command41", {3900, below, 1450, ButtonHeight}, "TxtQYR_006");
    Place(Option2, 0, Frame9, "Option2", {120, below + 450, 2400, RowHeight}, "TxtQYR_018");
    Place(Option2, 1, Frame9, "Option2", {2600, below + 450, 2900, RowHeight}, "TxtQYR_019");
    Place(Command18, Frame9, "Command18", {120, below + 850, 1100, ButtonHeight}, "TxtQYR_007");
    Place(Command2, Frame9, "Command2", {1300, below + 850, 2700, ButtonHeight}, "TxtQYR_004");
    Place(Label13, Frame9, "Label13", {120, below + 1300, 4800, RowHeight});
    gridCountLabel_ = Label13;
    // frmVorido offers the linear approximation only.
    Option2[variant_ == StandaloneVariant::Vorido ? 0 : 1]->setChecked(true);
}

void StandaloneWindow::BuildSettingsFrames() {
    Place(Frame10, this, "Frame10", {RightColumn, 120, 3000, 700}, "TxtMsg_062");
    Place(lblSerial, Frame10, "lblSerial", {120, 300, 1700, RowHeight}, Caption::Literal("FLK-00-00-000"));
    Place(Command16, Frame10, "Command16", {1900, 270, 950, ButtonHeight}, "Txt_Change");

    Place(Frame5, this, "Frame5", {RightColumn, 900, 6700, 1000}, "TxtQYR_021");
    Place(Label3, Frame5, "Label3", {120, 260, 900, 240}, "TxtQYR_022");
    Place(Label5, Frame5, "Label5", {1100, 260, 900, 240}, "TxtQYR_023");
    Place(Label17, Frame5, "Label17", {2100, 260, 900, 240}, "TxtQYR_024");
    Place(Label7, 0, Frame5, "Label7", {3100, 260, 700, 240}, "TxtQYR_025");
    if (variant_ == StandaloneVariant::Drupa)
        Label7[0]->setObjectName(QStringLiteral("Label7"));
    Place(Label18, Frame5, "Label18", {3900, 260, 800, 240}, "TxtQYR_026");
    Place(Text7, Frame5, "Text7", {120, 560, 900, RowHeight});
    Place(Text8, Frame5, "Text8", {1100, 560, 900, RowHeight});
    Place(Text8a, Frame5, "Text8a", {2100, 560, 900, RowHeight});
    Place(Text11, Frame5, "Text11", {3100, 560, 700, RowHeight});
    Place(Text15, Frame5, "Text15", {3900, 560, 800, RowHeight});
    Place(Label20, Frame5, "Label20", {4750, 560, 500, RowHeight});
    Place(Command10, Frame5, "Command10", {5500, 530, 950, ButtonHeight}, "Txt_Change");

    Place(Frame8, this, "Frame8", {RightColumn, 5100, 4100, 800}, "TxtQYR_010");
    Place(Label14, Frame8, "Label14", {120, 300, 300, RowHeight}, Caption::Literal("ZS"));
    Place(txtZeroShift, Frame8, "txtZeroShift", {450, 300, 600, RowHeight});
    Place(Label16, Frame8, "Label16", {1100, 300, 1000, RowHeight});
    Place(Label22, Frame8, "Label22", {2150, 300, 300, RowHeight}, Caption::Literal("ZG"));
    Place(txtZeroGas, Frame8, "txtZeroGas", {2500, 300, 600, RowHeight});
    Place(Command17, Frame8, "Command17", {3150, 270, 850, ButtonHeight}, "Txt_Change");
    Place(Command11, Frame8, "Command11", {120, 650, 1100, ButtonHeight}, "Txt_Zero");
    Place(Command5, Frame8, "Command5", {1300, 650, 1100, ButtonHeight}, "Txt_Del");
    // The frame was placed 800 high, but its two lower buttons start at 650 and are 345 high, so
    // they end at 995. Without the greater height they would be cut off.
    Frame8->resize(Frame8->width(), Twips(1100));

    Place(Frame4, this, "Frame4", {RightColumn + 4200, 5100, 2500, 800}, "TxtQYR_012");
    Place(Text6, Frame4, "Text6", {120, 300, 1200, RowHeight});
    Place(Command9, Frame4, "Command9", {1400, 270, 950, ButtonHeight}, "Txt_Change");

    Place(Frame2, this, "Frame2", {RightColumn, 6350, 6700, 700}, "TxtQYR_013");
    Place(Label4, Frame2, "Label4", {120, 300, 900, RowHeight}, Caption::Literal("DeltaPPM"));
    Place(Text4, Frame2, "Text4", {1050, 300, 800, RowHeight});
    Place(Label1, Frame2, "Label1", {1950, 300, 300, RowHeight}, WindowKey(variant_, 2));
    Place(Text5, Frame2, "Text5", {2350, 300, 2000, RowHeight});
    Place(Command6, Frame2, "Command6", {5500, 270, 950, ButtonHeight}, "Txt_Change");
    Place(Label39, this, "Label39", {RightColumn, 7100, 300, RowHeight});
}

// This frame covers the area from 2000 to 4450 in the right column, where BuildDriveFrames puts
// the potentiometer, amplitude and lamp frames. HideByDesign hides one group or the other, so
// controls added to either do not have to avoid the other group.
void StandaloneWindow::BuildExtraSettings() {
    const char* title = variant_ == StandaloneVariant::Vorido ? "Vorido channel extra settings"
                                                               : "VOC/TCD channel extra settings";
    Place(Frame14, this, "Frame14", {RightColumn, 2000, 6700, 2450}, Caption::Literal(title));
    Place(chbUseCorrFactor, Frame14, "chbUseCorrFactor", {120, 260, 2200, RowHeight},
          Caption::Literal("Use corr. factor"));
    Place(txtCorrFactor, Frame14, "txtCorrFactor", {2400, 260, 900, RowHeight});
    Place(chbUseSinglePoint, Frame14, "chbUseSinglePoint", {3500, 260, 3000, RowHeight},
          Caption::Literal("Use single point calib."));
    Place(chbBelowZero, Frame14, "chbBelowZero", {120, 620, 3200, RowHeight}, Caption::Literal("Measure below zero."));
    Place(chbOverRange, Frame14, "chbOverRange", {3500, 620, 3000, RowHeight}, Caption::Literal("Measure over range."));
    Place(lblErrBelow, Frame14, "lblErrBelow", {120, 980, 1300, RowHeight}, Caption::Literal("Error below:"));
    Place(txtErrBelow, Frame14, "txtErrBelow", {1450, 980, 900, RowHeight});
    Place(lblJedn, 2, Frame14, "lblJedn", {2400, 980, 500, RowHeight});
    Place(lblErrOver, Frame14, "lblErrOver", {3500, 980, 1300, RowHeight}, Caption::Literal("Error over:"));
    Place(txtErrOver, Frame14, "txtErrOver", {4850, 980, 900, RowHeight});
    Place(lblJedn, 3, Frame14, "lblJedn", {5800, 980, 500, RowHeight});
    Place(lblGazMie, Frame14, "lblGazMie", {120, 1340, 1500, RowHeight}, Caption::Literal("Measured gas"));
    Place(cboGazMie, Frame14, "cboGazMie", {1650, 1340, 1700, RowHeight});
    Place(lblGazKal, Frame14, "lblGazKal", {3500, 1340, 1500, RowHeight}, Caption::Literal("Calibration gas"));
    Place(cbGazKal, Frame14, "cbGazKal", {5050, 1340, 1500, RowHeight});
    Place(btnSaveFactor, Frame14, "btnSaveFactor", {120, 1760, 2600, ButtonHeight},
          Caption::Literal("Save extra settings"));
    // Shows that no factor is known until WypelnijForme has read one.
    txtCorrFactor->setText(QString::fromLatin1(Unknown));
}

void StandaloneWindow::BuildDriveFrames() {
    Place(Frame6, this, "Frame6", {RightColumn, 2000, 3300, 1100}, WindowKey(variant_, 6));
    Place(lblPote, 0, Frame6, "lblPote", {120, 300, 1300, RowHeight}, Caption::Literal("IR (podst.)"));
    Place(txtPote, 0, Frame6, "txtPote", {1450, 300, 700, RowHeight});
    Place(lblPote, 1, Frame6, "lblPote", {120, 680, 1300, RowHeight}, Caption::Literal("IR (pomoc.)"));
    Place(txtPote, 1, Frame6, "txtPote", {1450, 680, 700, RowHeight});
    Place(Command21, Frame6, "Command21", {2250, 480, 950, ButtonHeight}, WindowKey(variant_, 3));
    // The window's eventFilter sees the events of these boxes before the boxes do; the amplitude
    // boxes below are set up the same way.
    for (QLineEdit* box : txtPote)
        box->installEventFilter(this);

    Place(Frame7, this, "Frame7", {RightColumn + 3400, 2000, 3300, 1100}, Caption::Literal("Amplitude"));
    Place(lblAmpli, 0, Frame7, "lblAmpli", {120, 300, 1100, RowHeight}, Caption::Literal("IR (podst.)"));
    Place(txtAmpli, 0, Frame7, "txtAmpli", {1250, 300, 950, RowHeight});
    Place(Command22, 0, Frame7, "Command22", {2250, 270, 950, ButtonHeight}, WindowKey(variant_, 3));
    Place(lblAmpli, 1, Frame7, "lblAmpli", {120, 680, 1100, RowHeight}, Caption::Literal("IR (pomoc.)"));
    Place(txtAmpli, 1, Frame7, "txtAmpli", {1250, 680, 950, RowHeight});
    Place(Command22, 1, Frame7, "Command22", {2250, 650, 950, ButtonHeight}, WindowKey(variant_, 3));
    for (QLineEdit* box : txtAmpli)
        box->installEventFilter(this);

    Place(Frame13, this, "Frame13", {RightColumn, 3200, 6700, 750}, WindowKey(variant_, 7));
    Place(txtFreq, Frame13, "txtFreq", {120, 300, 700, RowHeight});
    Place(Command26, Frame13, "Command26", {900, 270, 1600, ButtonHeight}, WindowKey(variant_, 4));
    Place(txtWyp, Frame13, "txtWyp", {3300, 300, 700, RowHeight});
    Place(Command27, Frame13, "Command27", {4100, 270, 1600, ButtonHeight}, WindowKey(variant_, 5));

    // Heater and detector health: read and shown by no variant, kept hidden at the place of the lamp.
    Place(Frame11, this, "Frame11", {RightColumn, 3200, 6700, 750}, Caption::Literal("Heater"));
    Place(optTintControlMode, 0, Frame11, "optTintControlMode", {120, 300, 1200, RowHeight},
          Caption::Literal("Ustaw grzałkę na:"));
    Place(optTintControlMode, 1, Frame11, "optTintControlMode", {1400, 300, 1000, RowHeight},
          Caption::Literal("Grzej do:"));
    Place(optTintControlMode, 2, Frame11, "optTintControlMode", {2500, 300, 1600, RowHeight},
          Caption::Literal("50% i stabilizacja"));
    Place(txtHeater, Frame11, "txtHeater", {4200, 300, 600, RowHeight});
    Place(txtTemp, Frame11, "txtTemp", {4900, 300, 600, RowHeight});
    Place(Command24, Frame11, "Command24", {5600, 270, 950, ButtonHeight}, Caption::Literal("Set"));
    Place(Frame12, this, "Frame12", {RightColumn, 3200, 6700, 750}, "frmHealth_003");
    Place(Label49, Frame12, "Label49", {120, 300, 600, RowHeight}, "frmHealth_002");
    Place(ProgressBar1, Frame12, "ProgressBar1", {800, 300, 3000, RowHeight});
    Place(Label50, Frame12, "Label50", {3900, 300, 600, RowHeight}, "frmHealth_001");
    // The upper end matches the AmplitudeSettleCount of 6 that Command22_Click sets. QProgressBar
    // ignores a value outside its range, so a longer count needs a wider range here too.
    ProgressBar1->setRange(0, 6);
}

void StandaloneWindow::BuildWindowRow() {
    // Gets no caption here, because it changes with the reading; the constructor hands both
    // caption keys to the base class.
    Place(Command7, this, "Command7", {RightColumn, 4560, 1400, ButtonHeight});
    Place(Command1, this, "Command1", {RightColumn + 5300, 4560, 1400, ButtonHeight}, "Txt_Close");
    Place(Check1, this, "Check1", {RightColumn, 7150, 3200, RowHeight}, "TxtQYR_039");
    Place(chkZapis, this, "chkZapis", {RightColumn + 3400, 7150, 3200, RowHeight}, "TxtQYR_015");
    Place(lblVersion, this, "lblVersion", {RightColumn, 7600, 6700, RowHeight});
    Place(txtID, this, "txtID", {RightColumn, 8000, 6700, RowHeight});
    Place(Label38, this, "Label38", {RightColumn, 8400, 3300, RowHeight});
    Place(Label37, this, "Label37", {RightColumn + 3400, 8400, 3300, RowHeight});
    Place(Label51, this, "Label51", {RightColumn, 8800, 600, RowHeight});
    Place(ProgressBar2, this, "ProgressBar2", {RightColumn + 700, 8800, 3000, RowHeight});
    Place(lblPath, this, "lblPath", {RightColumn, 9200, 6700, RowHeight});
    for (int k = 0; k < 4; ++k)
        Place(lblAdrCz, k, this, "lblAdrCz", {RightColumn + 4000 + 650 * k, 8800, 600, RowHeight});
    txtID->setReadOnly(true);
    // ShowReadouts feeds this bar; values above 10 would be ignored and leave the bar where it
    // was.
    ProgressBar2->setRange(0, 10);
    SetUpReadButtonAndClose();
}

// Runs once, after everything has been placed, and collects the controls the variant does not
// show. Hiding is not final: UstalAktywnoscWFormie shows Frame1 again, for Tcd and Vorido in
// service mode the zero buttons of rows 1 and 2, and for unit type 41 row 5. A control that must
// stay hidden must not be shown there either.
void StandaloneWindow::HideByDesign() {
    std::vector<QWidget*> hidden{Frame1,  Frame3,     Frame11,     Frame12,    Label8[7], Label8[8], Command22[1],
                                 txtAmpli[1], lblAmpli[1], cmdZeruj[1], lblJedn[0], lblPath, Command23, Label39};
    for (QLabel* l : lblAdrCz)
        hidden.push_back(l);
    if (IsTcdOrVorido()) {
        // These windows have no lamp, potentiometer or amplitude settings, so the three frames go
        // and leave their place to the extra settings in Frame14.
        hidden.insert(hidden.end(), {Frame6, Frame7, Frame13, Label3, Label17, Label20, Label22, Label8[2], Label8[3],
                                     Text3[3], Text7, Text8a, txtZeroGas, Command8});
        for (int p = 1; p <= GridRows; ++p)
            hidden.push_back(Text21[p]);
        // Rows 4 to 8 and the Drupa-only buttons are not part of these windows.
        for (int i = 4; i < MeasurementRows; ++i) {
            hidden.push_back(Label10[i]);
            hidden.push_back(Label8[i]);
            hidden.push_back(Text3[i]);
            // Rows 7 and 8 have no such boxes. The test is needed because the loop at the end
            // calls hide on each collected pointer without checking it for null.
            if (i < 7)
                hidden.insert(hidden.end(), {Text25[i], Label40[i], Text20[i]});
        }
        hidden.insert(hidden.end(), {Command13[4], Command13[5], cmdZeruj[5], cmdUsun[5]});
        if (variant_ == StandaloneVariant::Vorido)
            hidden.insert(hidden.end(), {Command4, Option2[1]});
        else
            hidden.push_back(Command41);
    } else {
        // Rows 5 to 8 go for both Drupa unit types at first; row 5 returns for type 41 once the
        // enable rules have run.
        for (int i = 5; i <= 8; ++i) {
            hidden.insert(hidden.end(), {Label8[i], Label10[i], Text3[i]});
        }
        hidden.insert(hidden.end(), {Label40[5], Label40[6], Text20[5], Text20[6], Text25[5], Text25[6], Command13[5],
                                     cmdZeruj[2], cmdZeruj[5], cmdUsun[1], cmdUsun[2], cmdUsun[5], Frame14, Command41,
                                     Command13[0], txtRef1Point, Command25});
    }
    // Hiding a frame hides its children with it, so Frame6 or Frame14 need no list of their
    // contents.
    for (QWidget* w : hidden)
        w->hide();
    Command19->setEnabled(false);
}

void StandaloneWindow::UstawNapisy() {
    // Captions made of data rather than keys.
    LocaliseWindow(ctx_, this);
}

// The signals are chosen by who causes them. QCheckBox::clicked and QComboBox::activated come from
// the user alone, so filling the form by code does not run those handlers. QLineEdit::textChanged
// also follows setText, so ZaznaczZmiany runs several times while WypelnijForme fills the boxes.
void StandaloneWindow::ConnectHandlers() {
    // Connected directly rather than through clickAfterTick, as this button is what starts and
    // stops the reading.
    connect(Command7, &QPushButton::clicked, this, &StandaloneWindow::Command7_Click);
    connect(chkZapis, &QCheckBox::clicked, this, [this] {
        // The choice is kept in shared state, not just in the box. The path label, filled by
        // RecordLine, is visible only while recording is on.
        ctx_.get<ServiceWindowState>().RecordingOn = chkZapis->isChecked();
        lblPath->setVisible(chkZapis->isChecked());
    });
    for (int p = 1; p <= GridRows; ++p) {
        connect(Check2[p], &QCheckBox::clicked, this, [this, p] { Check2_Click(p); });
        connect(cmdKalibruj[p], &QPushButton::clicked, this, [this, p] { cmdKalibruj_Click(p); });
    }
    connect(Command2, &QPushButton::clicked, this, &StandaloneWindow::Command2_Click);
    // The buttons that exchange with the unit, pressed while a tick waits for its answer, act right
    // after the tick instead of being refused.
    LiveReading& live = *timer111_;
    live.clickAfterTick(Command3, [this] { Command3_Click(); });
    live.clickAfterTick(Command14, [this] { Command14_Click(); });
    live.clickAfterTick(Command4, [this] { Command4_Click(); });
    live.clickAfterTick(Command41, [this] { Command4_Click(); });
    live.clickAfterTick(Command18, [this] { Command18_Click(); });
    live.clickAfterTick(Command11, [this] { Command11_Click(); });
    live.clickAfterTick(Command5, [this] { Command5_Click(); });
    // Exactly the rows for which BuildMeasurements created these buttons.
    for (int i : {1, 2, 5}) {
        live.clickAfterTick(cmdZeruj[i], [this, i] { cmdZeruj_Click(i); });
        live.clickAfterTick(cmdUsun[i], [this, i] { cmdUsun_Click(i); });
    }
    for (int i = 0; i < 6; ++i)
        live.clickAfterTick(Command13[i], [this, i] { Command13_Click(i); });
    live.clickAfterTick(Command23, [this] { OpenSettingDialog(WindowName::frmPressCal, false); });
    live.clickAfterTick(Command25, [this] { Command25_Click(); });
    live.clickAfterTick(btnSaveFactor, [this] { btnSaveFactor_Click(); });
    live.clickAfterTick(Command26, [this] { Command26_Click(); });
    live.clickAfterTick(Command27, [this] { Command27_Click(); });
    live.clickAfterTick(Command21, [this] { Command21_Click(); });
    for (int i = 0; i < 2; ++i)
        live.clickAfterTick(Command22[i], [this, i] { Command22_Click(i); });
    live.clickAfterTick(Command6, [this] { Command6_Click(); });
    live.clickAfterTick(Command9, [this] { Command9_Click(); });
    live.clickAfterTick(Command10, [this] { Command10_Click(); });
    live.clickAfterTick(Command15, [this] { Command15_Click(); });
    live.clickAfterTick(Command16, [this] { Command16_Click(); });
    live.clickAfterTick(Command17, [this] { Command17_Click(); });
    live.clickAfterTick(Command8, [this] { Command8_Click(); });

    // The extra settings mark what differs from the unit.
    connect(chbUseCorrFactor, &QCheckBox::clicked, this, [this] {
        // Checking the box opens the factor for typing and closes the gas lists, or the reverse,
        // before the changes are marked.
        UstalTrybWspolczynnika();
        ZaznaczZmiany();
    });
    connect(chbUseSinglePoint, &QCheckBox::clicked, this, [this] {
        // The single-point button and its reference value are shown as soon as the box is checked,
        // before the setting is saved to the unit. Form_Load sets the same visibility from the
        // value read.
        Command13[0]->setVisible(chbUseSinglePoint->isChecked());
        txtRef1Point->setVisible(chbUseSinglePoint->isChecked());
        ZaznaczZmiany();
    });
    for (QCheckBox* box : {chbBelowZero, chbOverRange})
        connect(box, &QCheckBox::clicked, this, &StandaloneWindow::ZaznaczZmiany);
    for (QLineEdit* box : {txtCorrFactor, txtErrBelow, txtErrOver})
        connect(box, &QLineEdit::textChanged, this, &StandaloneWindow::ZaznaczZmiany);
    // The activated signal leaves out setCurrentIndex calls, so SelectGasComboItems has to call
    // GasList_Click itself.
    for (QComboBox* list : {cboGazMie, cbGazKal})
        connect(list, &QComboBox::activated, this, &StandaloneWindow::GasList_Click);
}

// ---- Opening and closing ----

void StandaloneWindow::Form_Load() {
    // First puts the window into a known state (reading stopped, grid and tables cleared), then
    // reads the settings, then does what depends on them. The gas lists come after WypelnijForme
    // because the selection needs the gas codes and ReadOk of that read. The live reading starts
    // near the end, so no tick gets between these exchanges.
    const OperationScope operation(ctx_, this);
    timer111_->stop();
    Check1->setChecked(CzytajOnError(ctx_));
    // The grid is a copy of what the controls hold. Clearing it changes nothing on screen until
    // ShowGrid writes it back; the other grid handlers work the same way.
    CalibrationGrid grid = GridOfControls();
    standalone::KasujTabliceKalibracyjne(ctx_, grid);
    ShowGrid(grid);
    // Makes the next press of Command18 read the curve from the unit instead of showing one loaded
    // earlier.
    UnitReads<CalibrationTables>(ctx_).CurveLoaded = false;
    // Busy from the settings read on; at the end the reading holds the flag.
    const OperationScope busy(ctx_, this, OperationScope::Busy, EnableRule());
    WypelnijForme();
    if (IsTcdOrVorido()) {
        gasLists_ = WczytajListyGazow(GetSensorKind(UnitType()));
        // Items are added in list order, so a position in the combo box is also the position in
        // gasLists_. GasList_Click and the save rely on that; sorting the box alone would pair
        // gases with the wrong factors.
        for (const GasListEntry& e : gasLists_.calibration)
            cbGazKal->addItem(e.name, e.code);
        for (const GasListEntry& e : gasLists_.measured)
            cboGazMie->addItem(e.name, e.code);
        SelectGasComboItems();
    }
    txtID->setText(UnitIdentifierText(ctx_));
    if (IsTcdOrVorido()) {
        Command13[0]->setVisible(chbUseSinglePoint->isChecked());
        txtRef1Point->setVisible(chbUseSinglePoint->isChecked());
    } else {
        // Remembers whether the lamp values were ever read. Until then ShowLampSettings shows
        // dashes instead of the numbers in the module state.
        lampKnown_ = ReadLampSettings(ctx_);
        ShowLampSettings();
    }
    timer111_->start();
    if (IsTcdOrVorido())
        ShowVersion();
}

// Looks up the unit's entry in the table of units and builds the label from its first two values
// and the version.
void StandaloneWindow::ShowVersion() {
    const LinkFacts& ls = LinkFactsOf(ctx_);
    const Unit own = unit();
    // Without a network the unit is looked up under device 0. With one, the device number is
    // clamped to the table, so a device of -1 is read as 0 and cannot make the at call below
    // throw.
    const int device = ls.NetworkMode ? std::clamp<int>(own.device, 0, LinkFacts::DeviceCount - 1) : 0;
    const auto& entry = ls.UnitTable.at(device).at(own.slot % LinkFacts::SlotCount);
    lblVersion->setText(UnitTypeName(ctx_, entry[0], entry[1], UnitVersionOf(ctx_), true));
    lblVersion->show();
}

// Stops the reading before anything else, so that no tick arrives while the window closes. The
// state of Check1 is stored here and read back by the next Form_Load. The result is true however
// the closing began.
bool StandaloneWindow::Unload(bool byProgram) {
    (void)byProgram;
    timer111_->stop();
    ZapiszOnError(ctx_, Check1->isChecked());
    OperationScope::settle(ctx_, EnableRule());
    return true;
}

// ---- Busy state and the enable rules ----

void StandaloneWindow::UstalAktywnoscWFormie() {
    const bool busy = ctx_.get<CoreState>().OperationBusy;
    const bool service = ctx_.get<CoreState>().ServiceMode;
    const bool readOk = UnitReads<StandaloneSettings>(ctx_).ReadOk;
    // The zero-removal and single-point buttons that the rules below leave alone change the unit too:
    // they work while the reading is stopped.
    SetEnabled({cmdUsun[1], cmdUsun[2], cmdUsun[5], cmdZeruj[1], cmdZeruj[2], cmdZeruj[5], Command13[0], Command25},
               !busy);
    if (service) {
        if (IsTcdOrVorido()) {
            SetEnabled({Command3, Command4, Command41, Command5, Command6, Command9, btnSaveFactor, chbUseCorrFactor,
                        chbOverRange, chbBelowZero, chbUseSinglePoint, txtCorrFactor, txtErrOver, txtErrBelow, cboGazMie,
                        cbGazKal, cmdZeruj[1], cmdUsun[1], cmdZeruj[2], cmdUsun[2], Frame14, Command10, Command11,
                        Command12, Command13[1], Command13[2], Command13[3], Command14, Command15, Command16,
                        Command17, Command18, Command19, Command20, Command21, Command22[0], Command22[1],
                        Command24, Command25, Command26, Command27, txtPote[0], txtAmpli[0], txtWyp, txtFreq},
                       !busy);
            // Undoes the hiding from HideByDesign, but for service mode alone; nothing here hides
            // these buttons again when the mode is off.
            for (QWidget* w : {cmdZeruj[1], cmdZeruj[2], cmdUsun[2]})
                w->show();
        } else {
            SetEnabled({Command3, Command4, Command5, Command6, Command9, Command10, Command11, Command12, Command13[1],
                        Command13[2], Command13[3], Command13[4], Command13[5], Command14, Command15, cmdZeruj[5],
                        Command16, Command17, Command18, Command19, Command20, Command21, Command22[0], Command22[1],
                        Command23, Command24, Command26, Command27, txtPote[0], txtAmpli[0], txtWyp, txtFreq},
                       !busy);
        }
    } else {
        // Without service mode these stay disabled whether the reading runs or not, while the next
        // list follows the busy flag.
        SetEnabled({Command6, Command9, Command10, Command13[4], Command13[5], Command16, Command17, Command19,
                    Command21, Command22[0], Command22[1], Command23, Command24},
                   false);
        SetEnabled({Command3, Command4, Command41, Command5, Command11, Command12, Command14, Command15, Command18,
                    Command25},
                   !busy);
        Text19->setEnabled(false);
    }
    ShowReadingState(busy);
    // The reverse of the buttons: these readout boxes are enabled while the unit is being read.
    SetEnabled({Text1, Text10, Text14, Text17, Text18}, busy);
    if (service)
        Text19->setEnabled(busy);
    // Nothing derived from a failed settings read may go back to the unit.
    if (!readOk) {
        // Comes after both mode lists because it has to win over them, and it only disables. Once
        // a settings read succeeds, the next run of this method skips it and the lists above
        // decide again. Disabling Frame14 also locks the boxes inside it, since Qt keeps the
        // children of a disabled parent disabled.
        SetEnabled({Command4, Command41, Command5, Command6, Command9, Command10, Command11, Command15, Command16,
                    Command17, Command21, Command22[0], Command22[1], Command24, Command25, Command26, Command27,
                    btnSaveFactor, Frame14, cmdZeruj[1], cmdZeruj[2], cmdZeruj[5], cmdUsun[1], cmdUsun[2], cmdUsun[5],
                    Command13[0], Command13[1], Command13[2], Command13[3], Command13[4], Command13[5]},
                   false);
    }

    // The layout by window and unit type.
    Frame1->show();
    Frame3->hide();
    if (IsTcdOrVorido()) {
        const std::array<const char*, 4> names{"IR (base.)", "T1", "Pdif", "Pabs"};
        const std::array<const char*, 4> units{"", "\u00B0C", "Pa", "hPa"};
        // Row 0 is left out: its caption was set when the window was built, and its unit comes
        // with each reading through ShowReadouts.
        for (int i = 1; i <= 3; ++i) {
            Label8[i]->setText(QString::fromUtf8(names[i]));
            Label40[i]->setText(QString::fromUtf8(units[i]));
        }
        Command13[3]->hide();
        // Has to follow the lists above, which treat the gas lists and the factor box alike; this
        // call leaves enabled just the side that the check box selects.
        UstalTrybWspolczynnika();
    } else {
        // Type 41 differs from type 40 in two rows: row 3 is "Pabs" instead of "Press", and row 5
        // shows "Pdif" in "Pa", while type 40 has no row 5.
        const bool type41 = UnitType() == 41;
        const std::array<const char*, 9> names{"IR (base.)", "T1 (Vacat)", "T2 (Lamp)", type41 ? "Pabs" : "Press",
                                               "Sinus", type41 ? "Pdif" : "---", "---", "---", "---"};
        const std::array<const char*, 7> units{"", "\u00B0C", "\u00B0C", "hPa", "mV", type41 ? "Pa" : "---", "---"};
        for (int i = 1; i < MeasurementRows; ++i)
            Label8[i]->setText(QString::fromUtf8(names[i]));
        for (int i = 1; i < 7; ++i)
            Label40[i]->setText(QString::fromUtf8(units[i]));
        // The casts give the list one element type, since labels, line edits and buttons are
        // mixed. Row 5 was hidden at the start and appears here for type 41.
        for (QWidget* w : {static_cast<QWidget*>(Label8[5]), static_cast<QWidget*>(Label40[5]),
                           static_cast<QWidget*>(Text3[5]), static_cast<QWidget*>(Text25[5]),
                           static_cast<QWidget*>(Text20[5]), static_cast<QWidget*>(Label10[5]),
                           static_cast<QWidget*>(cmdZeruj[5]), static_cast<QWidget*>(cmdUsun[5])})
            w->setVisible(type41);
        if (type41) {
            for (QWidget* w : {Command13[3], Command13[4], Command13[5], Command23})
                w->hide();
        }
    }
}

// The factor has one source at a time: typed into the box when the check box is on, computed from
// the two gases when it is off. While the window is busy, neither side can be edited.
void StandaloneWindow::UstalTrybWspolczynnika() {
    const bool busy = ctx_.get<CoreState>().OperationBusy;
    const bool own = chbUseCorrFactor->isChecked();
    cboGazMie->setEnabled(!own && !busy);
    cbGazKal->setEnabled(!own && !busy);
    txtCorrFactor->setEnabled(own && !busy);
}

// ---- Settings ----

void StandaloneWindow::WypelnijForme() {
    const OperationScope busy(ctx_, this, OperationScope::Busy, EnableRule());
    // A cell without an answer keeps its old value in the state, so the boxes are filled as usual
    // and overwritten with dashes further down when ok is false.
    const bool ok = ReadStandaloneSettings(ctx_, variant_);
    IrModuleState& s = UnitReads<IrModuleState>(ctx_);
    const StandaloneSettings& x = UnitReads<StandaloneSettings>(ctx_);
    UnitReads<CalibrationTables>(ctx_).ApproximationType = 1;
    Text4->setText(Number(s.ChannelRange));
    Text5->setText(IrRangeName(s.ChannelRange));
    // The range is stored in steps of 1/250 of full scale. A step of 40 with divider 1 and one
    // decimal gives 40 x 250 / 10 = 1000. The lower limit of 1 keeps a divider of 0 from causing a
    // division by zero. The value is computed before ResultFormatOf may change the decimals.
    const double fullScale = double(s.ChannelRange) * 250 / (std::max(1, s.Divider) * std::pow(10.0, s.ChannelDecimals));
    Text6->setText(IrGasName(s.ChannelGasType));
    Text7->setText(Number(s.Divider));
    Text8->setText(Number(s.Rounder));
    Text8a->setText(Number(s.SecondRounder));
    Text9[0]->setText(Number(s.AveragingTimes[0]));
    Text9[1]->setText(Number(s.AveragingTimes[1]));
    Text9[9]->setText(Number(s.AveragingTimes[2]));
    // Tcd and Vorido show averaging times for rows 0 to 3, Drupa for rows 0 to 6.
    for (int i = 0; i <= (IsTcdOrVorido() ? 3 : 6); ++i)
        Text20[i]->setText(Number(s.AveragingTimes.at(std::size_t(i))));
    Text11->setText(Number(s.ChannelDecimals));
    // Unit code 0 is ppm and 1 is percent; other codes show question marks, and Command2_Click
    // then treats them as not being percent.
    const QString unit = s.ChannelUnit == 0 ? QStringLiteral("ppm") : s.ChannelUnit == 1 ? QStringLiteral("%")
                                                                                         : QStringLiteral("???");
    Text15->setText(unit);
    Label20->setText(unit);
    if (IsTcdOrVorido()) {
        lblJedn[2]->setText(unit);
        lblJedn[3]->setText(unit);
        // Replaces the range name set above by the computed full scale, for example "1000ppm".
        Text5->setText(PlainNumber(fullScale) + unit);
    }
    // Must be stored before the next line, because ResultFormatOf takes the decimals by reference
    // and sets an unsupported code to 0. Command10_Click needs the code as the unit holds it.
    heldDecimalsCode_ = s.ChannelDecimals;
    strResultFormat = ResultFormatOf(s.ChannelDecimals);
    // The zero-shift dialog reads the format from its caller by name.
    setProperty("strResultFormat", strResultFormat);
    lblJedn[1]->setText(unit);
    txtZeroShift->setText(Number(s.ZeroShift));
    // The stored value is an integer scaled by the decimals: 150 with two decimals is shown as
    // 1.50.
    txtZeroGas->setText(FormatFixed(s.ZeroGas / std::pow(10.0, s.ChannelDecimals), s.ChannelDecimals));
    // The zero shift in ppm; nothing to show when shift and range add up to nothing.
    if (s.ZeroShift + s.ChannelRange != 0)
        Label16->setText(QStringLiteral("(") +
                         FormatFixed(double(s.ZeroShift) * s.ChannelRange / (s.ZeroShift + s.ChannelRange), 1) +
                         QStringLiteral("ppm)"));
    txtPote[0]->setText(Number(s.Potentiometer1));
    txtPote[1]->setText(Number(s.Potentiometer2));
    txtAmpli[0]->setText(Number(s.Amplitude1));
    txtAmpli[1]->setText(Number(s.Amplitude2));
    // The mode is a byte from the unit and is used as an index into three buttons, so it is
    // clamped first: a 7 selects the last one.
    optTintControlMode.at(std::size_t(std::clamp(x.HeaterMode, 0, 2)))->setChecked(true);
    txtHeater->setText(Number(x.HeaterSetting));
    // Converts hundredths of a degree, so 4550 is shown as 45.5.
    txtTemp->setText(PlainNumber(x.HeaterTemperature / 100.0));

    const LinkFacts& ls = LinkFactsOf(ctx_);
    // In a network the device address has to be 1 to 15; otherwise a message appears and the
    // filling goes on. The method is called through this because the local string named unit hides
    // it.
    if (ls.NetworkMode && (this->unit().device < 1 || this->unit().device > 15))
        ctx_.ui().messageKey(QStringLiteral("TxtQYR_035"), MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("TxtQYR_036"));
    if (!IsTcdOrVorido())
        ShowVersion();
    // The unit type decides the form of the serial number, not the variant: type 41 is a Drupa
    // variant too but takes the other branch. Command16_Click uses the same test, so the number
    // shown and the dialog that changes it belong together.
    if (!IsTcdOrVorido() && UnitType() == UnitTypes::Drupa) {
        lblSerial->setText(ReadSerialNumber(ctx_).text);
    } else {
        SetSerialLabelForm(ctx_, this);
        const SensorSerialLabel label = ReadSensorSerialLabel(ctx_);
        lblSerial->setText(label.text);
        ShowSerialLabelBytes(lblAdrCz, label);
    }
    // Each load of the settings drops the concentrations and signals in the grid, so a handler
    // that calls this method after a capture loses the captured points.
    for (int p = 1; p <= GridRows; ++p) {
        txtStezenie[p]->setText(QStringLiteral("0"));
        Text2[p]->setText(QString::fromLatin1(NoSignalYet));
    }

    if (IsTcdOrVorido()) {
        // Error values are whole numbers in units of the last decimal: 250 with one decimal is
        // shown as 25.0. The factor has a fixed scale of 1000, so 1250 is shown as 1.250.
        const double scale = std::pow(10.0, s.ChannelDecimals);
        txtErrOver->setText(GroupedNumber(x.ErrorOverValue / scale, s.ChannelDecimals));
        txtErrBelow->setText(GroupedNumber(x.ErrorBelowValue / scale, s.ChannelDecimals));
        txtCorrFactor->setText(GroupedNumber(x.CorrectionFactor / 1000.0, 3));
        // The tags are the formatted texts, taken back from the boxes, so ZaznaczZmiany compares
        // text with text and rounding in the display cannot look like a change.
        errOverTag_ = txtErrOver->text();
        errBelowTag_ = txtErrBelow->text();
        corrFactorTag_ = txtCorrFactor->text();
        // This order of the boxes also fixes the meaning of the checkTags_ positions.
        // ZaznaczZmiany repeats the array, and both have to change together.
        const std::array<QCheckBox*, 4> boxes{chbUseCorrFactor, chbUseSinglePoint, chbBelowZero, chbOverRange};
        const std::array<int, 4> bits{ExtraFlag::UseCorrFactor, ExtraFlag::UseSinglePoint, ExtraFlag::BelowZero,
                                      ExtraFlag::OverRange};
        for (std::size_t k = 0; k < boxes.size(); ++k) {
            boxes[k]->setChecked((x.ExtraSettingFlags & bits[k]) != 0);
            checkTags_[k] = boxes[k]->isChecked() ? 1 : 0;
        }
        // While the boxes were being filled, their textChanged signals compared new texts with old
        // tags; this call sets the marking right now that all tags are new.
        ZaznaczZmiany();
    }
    // A settings read that failed shows no values: the unit's settings are not known.
    if (!ok) {
        for (QLineEdit* box : {Text4, Text5, Text6, Text7, Text8, Text8a, Text11, Text15, txtZeroShift, txtZeroGas,
                               txtErrOver, txtErrBelow, txtCorrFactor, txtPote[0], txtPote[1], txtAmpli[0], txtAmpli[1]})
            box->setText(QString::fromLatin1(Unknown));
        Label16->clear();
    }
    // The grid was emptied above, so the number of points has to be counted again. One reading
    // cycle follows at once, with messages allowed, so that the readouts do not wait for the next
    // tick.
    LiczbaPKalibracji();
    OdczytCyklicznyNow(false);
}

// ---- Extra settings ----

void StandaloneWindow::SelectGasComboItems() {
    const StandaloneSettings& x = UnitReads<StandaloneSettings>(ctx_);
    // A code no record names gets an entry of its own (after the records), so that it shows for what
    // it is and a save writes it back; an entry added for an earlier code goes.
    const auto select = [&x](QComboBox* list, QList<GasListEntry>& entries, int code, int& tag) {
        // Held entries sit at the end, so removing from the back until a record appears clears
        // them. The list and the combo box shrink together, which keeps their positions equal.
        while (!entries.isEmpty() && entries.last().held) {
            entries.removeLast();
            list->removeItem(list->count() - 1);
        }
        // Needs a successful read, as the code could otherwise be an old or initial value. For
        // example, with five records and an unknown code, the new entry gets position 5 and is
        // selected below.
        if (x.ReadOk && !PositionOfCode(entries, code)) {
            entries.append(HeldGasEntry(code));
            list->addItem(entries.last().name, code);
        }
        // Gives the list a defined choice for the case that the code is not found, which can
        // happen after a failed read; the tag then keeps its earlier value.
        if (list->count() > 0)
            list->setCurrentIndex(0);
        if (const auto at = PositionOfCode(entries, code)) {
            list->setCurrentIndex(*at);
            tag = *at;
        }
        SetRed(list, false);
    };
    select(cbGazKal, gasLists_.calibration, x.CalibrationGasCode, calibrationGasTag_);
    select(cboGazMie, gasLists_.measured, x.MeasuredGasCode, measuredGasTag_);
    // Setting the index by code sends no activated signal, so the factor and the marking are
    // brought up to date here. If the unit's stored factor differs from the one computed from the
    // two gases, it shows as a change.
    GasList_Click();
}

// Computes the factor from the chosen gases while the user has not asked for one of their own:
// factors 1.5 for the measured and 2 for the calibration gas give 0.750. A position of -1 in
// either list skips the calculation, since it cannot be used as an index.
void StandaloneWindow::GasList_Click() {
    // A held entry has no factor: the box keeps what it shows.
    if (!chbUseCorrFactor->isChecked() && cbGazKal->currentIndex() >= 0 && cboGazMie->currentIndex() >= 0) {
        const GasListEntry& measured = gasLists_.measured.at(cboGazMie->currentIndex());
        const GasListEntry& calibration = gasLists_.calibration.at(cbGazKal->currentIndex());
        // A calibration gas without a factor gives no result and the box shows 0.
        // ExtraSettingsToWrite refuses such a factor, so it is not sent to the unit.
        if (!measured.held && !calibration.held)
            txtCorrFactor->setText(GroupedNumber(GasCorrectionFactor(measured.factor, calibration.factor).value_or(0), 3));
    }
    // Called even when the factor box did not change, because the choice of gas is itself a change
    // to mark.
    ZaznaczZmiany();
}

// Compares each extra setting with the tag from the last read and colours what differs; setting a
// value back to its old state removes the mark. Drupa returns at once, as it takes no tags and
// does not show the frame.
void StandaloneWindow::ZaznaczZmiany() {
    if (!IsTcdOrVorido())
        return;
    bool any = false;
    // Colours one control and adds its result to the common flag. The old value of the flag is
    // kept in the expression, so a later unchanged control cannot clear it.
    const auto mark = [&](QWidget* w, bool changed, bool bold) {
        SetRed(w, changed, bold);
        any = any || changed;
    };
    mark(txtCorrFactor, txtCorrFactor->text() != corrFactorTag_, true);
    mark(txtErrBelow, txtErrBelow->text() != errBelowTag_, true);
    mark(txtErrOver, txtErrOver->text() != errOverTag_, false);
    const std::array<QCheckBox*, 4> boxes{chbUseCorrFactor, chbUseSinglePoint, chbBelowZero, chbOverRange};
    for (std::size_t k = 0; k < boxes.size(); ++k)
        mark(boxes[k], (boxes[k]->isChecked() ? 1 : 0) != checkTags_[k], false);
    mark(cbGazKal, cbGazKal->currentIndex() != calibrationGasTag_, false);
    mark(cboGazMie, cboGazMie->currentIndex() != measuredGasTag_, false);
    QPalette p = btnSaveFactor->palette();
    // Tints the save button while at least one setting differs, and otherwise gives it the
    // window's own button colour.
    p.setColor(QPalette::Button, any ? QColor(255, 192, 192) : palette().color(QPalette::Button));
    btnSaveFactor->setAutoFillBackground(true);
    btnSaveFactor->setPalette(p);
    // Keeps the state as a property too, so it can be asked for without looking at colours.
    btnSaveFactor->setProperty("changesMarked", any);
}

// Collects the inputs, has them checked as a whole and writes only if all are valid. With an
// invalid input nothing is sent and the boxes keep what was typed, so the user can correct it.
void StandaloneWindow::btnSaveFactor_Click() {
    const OperationScope operation(ctx_, this);
    const ExtraSettingsInput in{.useCorrFactor = chbUseCorrFactor->isChecked(),
                                .useSinglePoint = chbUseSinglePoint->isChecked(),
                                .belowZero = chbBelowZero->isChecked(),
                                .overRange = chbOverRange->isChecked(),
                                .corrFactor = txtCorrFactor->text(),
                                .errBelow = txtErrBelow->text(),
                                .errOver = txtErrOver->text(),
                                .calibrationPosition = cbGazKal->currentIndex(),
                                .measuredPosition = cboGazMie->currentIndex()};
    const auto values = ExtraSettingsToWrite(ctx_, in, gasLists_);
    if (!values) {
        ctx_.ui().messageKey(QStringLiteral("TxtSA_003"), MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    // The writes stop at the first failed exchange, so the unit may hold some new values and some
    // old ones. The form is therefore read again after a failure as well as after a success, which
    // discards the typed values in favour of what the unit holds.
    if (!SaveExtraSettings(ctx_, *values))
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_006"), MsgButtons::Ok, MsgIcon::Critical);
    WypelnijForme();
    SelectGasComboItems();
}

// ---- Live reading ----

void StandaloneWindow::Timer111_Timer() {
    // The tick reads only when LiveTickReads agrees. A cycle can stop the reading through the
    // StopTimer callback, so the buttons are set again afterwards if it is no longer running.
    if (LiveTickReads(ctx_, Check1->isChecked()))
        OdczytCyklicznyNow(ctx_.get<CoreState>().ErrorMessagesDisabled);
    if (!timer111_->running())
        UstalAktywnoscWFormie();
}

// Runs one cycle, on a tick or straight after a settings read. The host gives OdczytCykliczny its
// way back into the window: stopping the reading and recording a line. The results stay in
// readouts_ between cycles and are shown at the end.
void StandaloneWindow::OdczytCyklicznyNow(bool quiet) {
    const OperationScope operation(ctx_, this);
    if (variant_ == StandaloneVariant::Drupa)
        lblVersion->clear();
    const StandaloneLiveHost host{.window = this, .StopTimer = [this] { timer111_->stop(); },
                                  .Record = [this] { RecordLine(); }};
    OdczytCykliczny(ctx_, variant_, quiet, readouts_, host);
    ShowReadouts();
}

// Copies the collected readouts to the controls and does not talk to the unit, so it can be called
// twice in a cycle, as happens when RecordLine runs.
void StandaloneWindow::ShowReadouts() {
    const StandaloneReadouts& r = readouts_;
    const std::vector<std::pair<QLineEdit*, QString>> boxes{{Text1, r.Text1},   {Text10, r.Text10}, {Text14, r.Text14},
                                                            {Text17, r.Text17}, {Text18, r.Text18}, {Text19, r.Text19},
                                                            {Text23, r.Text23}};
    for (const auto& [box, text] : boxes)
        box->setText(text);
    Label6->setText(r.Label6);
    Label9->setText(r.Label9);
    Label19->setText(r.Label19);
    Label36->setText(r.Label36);
    Label54->setText(r.Label54);
    Label37->setText(r.Label37);
    Label38->setText(r.Label38);
    Label40[0]->setText(r.Label40);
    for (int i = 0; i < MeasurementRows; ++i)
        Text3[i]->setText(r.Text3.at(std::size_t(i)));
    for (int i = 0; i < 7; ++i)
        Text25[i]->setText(r.Text25.at(std::size_t(i)));
    // The label is shown only when the cycle supplied a text for it, and the bar takes a new value
    // only then; otherwise it keeps the last one.
    Label51->setVisible(r.Label51.has_value());
    if (r.Label51) {
        Label51->setText(*r.Label51);
        ProgressBar2->setValue(r.ProgressBar2);
    }
    ProgressBar1->setVisible(r.ProgressBar1Visible && Frame12->isVisible());
    ProgressBar1->setValue(r.ProgressBar1);
    for (QLineEdit* box : txtPote)
        SetRed(box, r.PotentiometersRed);
    // An empty text means that the cycle brought no serial number, so the one shown stays.
    if (!r.lblSerial.isEmpty())
        lblSerial->setText(r.lblSerial);
    ShowSerialLabelBytes(lblAdrCz, r.serialLabel);
}

// Called from within a reading cycle through the host. The columns are taken from the texts of the
// controls, so the recorded line matches what the user sees, number format included.
void StandaloneWindow::RecordLine() {
    // The line takes the readouts of this cycle, so they are shown first.
    ShowReadouts();
    const bool drupa = variant_ == StandaloneVariant::Drupa;
    // The last two columns come from row 4, which Tcd and Vorido do not have; their lines get
    // empty texts there.
    const RecordingColumns c{.signal = Text3[0]->text(),
                             .value = Text23->text(),
                             .unit = Label40[0]->text(),
                             .ntc1 = Text25[1]->text(),
                             .ntc2 = Text25[2]->text(),
                             .press = Text25[3]->text(),
                             .sinus = drupa ? Text3[4]->text() : QString(),
                             .pflow = drupa ? Text25[4]->text() : QString()};
    QString path;
    // The failure flag lives in the window and is passed by address, so it lasts from one recorded
    // line to the next. The path comes back through the other pointer and is shown below.
    ZapiszWynikDoPliku(ctx_, lblSerial->text(), c, &path, &recordingFailureShown_);
    lblPath->setText(QDir::toNativeSeparators(path));
}

// Switches the reading on or off, then passes on the new state: after a stop, running is false and
// ToggleReading gets true. The buttons are set last, from the busy state that results.
void StandaloneWindow::Command7_Click() {
    if (timer111_->running())
        timer111_->stop();
    else
        timer111_->start();
    ToggleReading(ctx_, !timer111_->running());
    UstalAktywnoscWFormie();
}

// ---- Calibration grid ----

void StandaloneWindow::LiczbaPKalibracji() {
    CalibrationGrid grid = GridOfControls();
    classic::LiczbaPKalibracji(ctx_, grid);
    Label13->setText(grid.Label13);
}

// A checked row needs a signal. If its box holds no number, such as the initial dashes, the focus
// goes there with the text selected, so that typing replaces it.
void StandaloneWindow::Check2_Click(int row) {
    LiczbaPKalibracji();
    if (Check2[row]->isChecked() && !IsGridNumber(Text2[row]->text())) {
        Text2[row]->setFocus();
        Text2[row]->selectAll();
    }
}

void StandaloneWindow::cmdKalibruj_Click(int row) {
    CalibrationGrid grid = GridOfControls();
    // The grid is written back only when the capture succeeded; otherwise the controls keep their
    // contents, as the copy is dropped.
    if (standalone::Capture(ctx_, grid, row, lblSerial->text()))
        ShowGrid(grid);
}

void StandaloneWindow::Command2_Click() {
    CalibrationGrid grid = GridOfControls();
    // Whether the unit is percent is taken from the label text that WypelnijForme set, so that
    // caption must stay exactly "%".
    PodstawDigs(variant_, lblJedn[1]->text() == QLatin1String("%"), grid);
    ShowGrid(grid);
    LiczbaPKalibracji();
}

void StandaloneWindow::Command3_Click() {
    const OperationScope operation(ctx_, this);
    CalibrationGrid grid = GridOfControls();
    // An incomplete read is shown too: the grid is written back and counted before the message
    // appears, so the points that did arrive are not lost. Command14_Click does the same with the
    // factory points.
    const bool complete = standalone::ReadCalPoints(ctx_, grid, ReaderWindow());
    ShowGrid(grid);
    LiczbaPKalibracji();
    if (!complete)
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_006"), MsgButtons::Ok, MsgIcon::Critical);
}

void StandaloneWindow::Command14_Click() {
    const OperationScope operation(ctx_, this);
    CalibrationGrid grid = GridOfControls();
    const bool complete = standalone::ReadFactoryPoints(ctx_, grid, ReaderWindow());
    ShowGrid(grid);
    LiczbaPKalibracji();
    if (!complete)
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_006"), MsgButtons::Ok, MsgIcon::Critical);
}

void StandaloneWindow::Command4_Click() {
    const OperationScope operation(ctx_, this);
    {
        // The pause covers the whole run, so no live tick can come between its exchanges. Its
        // block closes before the settle call below, which has to see the reading in its final
        // state.
        const LiveReadingPause pause(*timer111_);
        // WypelnijForme sets the type to 1 on each load, so the user's choice has to be stored
        // again right before the run.
        UnitReads<CalibrationTables>(ctx_).ApproximationType = Option2[0]->isChecked() ? 0 : 1;
        CalibrationGrid grid = GridOfControls();
        standalone::CalibrationRunHost host{
            .window = ReaderWindow(),
            .ShowChart = [this] { ShowCurveReport(ctx_, this); },
            .RedrawChart = [this] { RedrawOpenCurveReport(ctx_); },
            .serialLabel = lblSerial->text(),
            .settings = {Text6->text(), Text5->text()}};
        standalone::Kalibruj(ctx_, variant_, grid, host);
        ShowGrid(grid);
    }
    // The buttons follow the reading as it is after the run (started again when it ran before).
    OperationScope::settle(ctx_, EnableRule());
}

void StandaloneWindow::Command18_Click() {
    const OperationScope operation(ctx_, this);
    // A curve already in the tables is shown without reading the unit again; Form_Load clears the
    // flag when the window opens.
    if (!UnitReads<CalibrationTables>(ctx_).CurveLoaded)
        standalone::CzytajCharakterystykeIR(ctx_, ReaderWindow());
    // The report of this window's unit, opened without an owner, shows this window's tables.
    ShowCurveReport(ctx_, nullptr);
}

// ---- Zeroing and single-point calibration ----

void StandaloneWindow::Command11_Click() {
    const OperationScope operation(ctx_, this);
    standalone::Zeroing(ctx_, variant_, ReaderWindow());
}

void StandaloneWindow::Command5_Click() {
    const OperationScope operation(ctx_, this);
    standalone::RemoveZero(ctx_, variant_, ReaderWindow());
}

// The channel is the row of the pressed button: 1, 2 or 5. Command5 and Command11 act on the
// measurement as a whole instead.
void StandaloneWindow::cmdZeruj_Click(int channel) {
    const OperationScope operation(ctx_, this);
    standalone::ZeroChannel(ctx_, channel, ReaderWindow());
}

void StandaloneWindow::cmdUsun_Click(int channel) {
    const OperationScope operation(ctx_, this);
    standalone::RemoveChannelZero(ctx_, channel, ReaderWindow());
}

// Tells the rows apart by index: row 0 is calibrated directly with the typed reference, rows 1 and
// 2 share one dialog, and row 3 opens the pressure dialog.
void StandaloneWindow::Command13_Click(int index) {
    const OperationScope operation(ctx_, this);
    if (index == 0) {
        standalone::SinglePointCalibration(ctx_, txtRef1Point->text());
    } else if (index == 1 || index == 2) {
        // The NTC dialog calibrates the channel of the pressed row (1 or 2).
        SetNtcChannel(ctx_, index);
        OpenSettingDialog(WindowName::diaVyrnIRNTCCalib, false);
    } else if (index == 3) {
        OpenSettingDialog(WindowName::frmPressCal, false);
    }
}

void StandaloneWindow::Command25_Click() {
    const OperationScope operation(ctx_, this);
    standalone::ResetChannel1Calibration(ctx_);
    // Loads the settings again after the reset, which also empties the calibration grid.
    WypelnijForme();
}

// ---- Lamp, potentiometers, amplitude ----

void StandaloneWindow::ShowLampSettings() {
    const IrModuleState& s = UnitReads<IrModuleState>(ctx_);
    txtFreq->setText(lampKnown_ ? Number(s.ModulationFrequency) : QStringLiteral("---"));
    txtWyp->setText(lampKnown_ ? Number(s.ModulationDuty) : QStringLiteral("---"));
}

void StandaloneWindow::Command26_Click() {
    const OperationScope operation(ctx_, this);
    const bool ok = ZapiszNastFreq(ctx_, txtFreq->text());
    // A success makes the values known, but a failure does not make them unknown. After a failed
    // save the box therefore returns to the value in the state, and the rejected input disappears.
    // Command27_Click follows the same rule.
    lampKnown_ = lampKnown_ || ok;
    ShowLampSettings();
    if (!ok)
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_p_006"), MsgButtons::Ok, MsgIcon::Critical);
}

void StandaloneWindow::Command27_Click() {
    const OperationScope operation(ctx_, this);
    const bool ok = ZapiszNastWyp(ctx_, txtWyp->text());
    lampKnown_ = lampKnown_ || ok;
    ShowLampSettings();
    if (!ok)
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_p_006"), MsgButtons::Ok, MsgIcon::Critical);
}

void StandaloneWindow::Command21_Click() {
    const OperationScope operation(ctx_, this);
    // Both values go out in one call, so changing one potentiometer also writes the other as its
    // box shows it. A value outside 0 to 255 in either box stops the whole save.
    const bool ok = ZapiszNastPotencjometru(ctx_, LocaleNumber(txtPote[0]->text()), LocaleNumber(txtPote[1]->text()));
    // The boxes are filled from the state whether the save worked or not, so a refused number does
    // not stay on screen.
    txtPote[0]->setText(Number(UnitReads<IrModuleState>(ctx_).Potentiometer1));
    txtPote[1]->setText(Number(UnitReads<IrModuleState>(ctx_).Potentiometer2));
    if (!ok)
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_006"), MsgButtons::Ok, MsgIcon::Critical);
}

// Writes the amplitude, lets the reading run while the unit settles, then fetches the
// potentiometer that the unit adjusted itself. An error message for the write waits until the end,
// so the later steps run after a failure as well.
void StandaloneWindow::Command22_Click(int i) {
    const OperationScope operation(ctx_, this);
    // The lambda limits the pause to the write: it ends on return, before Command7_Click switches
    // the reading.
    const bool ok = [&] {
        // No live tick may run between the write and its read-back.
        const LiveReadingPause pause(*timer111_);
        return ZapiszNastAmplitudy(ctx_, LocaleNumber(txtAmpli.at(std::size_t(i))->text()), i);
    }();
    const IrModuleState& s = UnitReads<IrModuleState>(ctx_);
    txtAmpli.at(std::size_t(i))->setText(Number(i == 0 ? s.Amplitude1 : s.Amplitude2));
    // The unit adjusts its amplitude: the reading runs while it settles.
    Command7_Click();
    UnitReads<StandaloneLiveState>(ctx_).AmplitudeSettleCount = 6;
    ProgressBar1->setValue(6);
    ProgressBar1->show();
    WaitTicks(ctx_, 100);
    bool potentiometerRead = false;
    {
        // The reading is running by now, so it is paused again for this one exchange.
        const LiveReadingPause pause(*timer111_);
        potentiometerRead = ReadMainPotentiometer(ctx_);
    }
    // A read that went unanswered leaves the box as it was: its fill bytes are no potentiometer value.
    if (potentiometerRead)
        txtPote[0]->setText(Number(s.Potentiometer1));
    if (!ok)
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_006"), MsgButtons::Ok, MsgIcon::Critical);
}

// ---- The setting dialogs ----

void StandaloneWindow::OpenSettingDialog(const char* name, bool stopReading) {
    const OperationScope operation(ctx_, this);
    CoreState& core = ctx_.get<CoreState>();
    const bool wasReading = timer111_->running();
    if (stopReading) {
        timer111_->stop();
        // Brings the buttons in line with the stopped reading before the dialog appears.
        OperationScope::settle(ctx_, EnableRule());
    }
    core.CallerForm = this;
    ctx_.windows().open(QString::fromLatin1(name), ShowStyle::Modal, this);
    if (stopReading && wasReading)
        timer111_->start();
}

void StandaloneWindow::Command6_Click() {
    const OperationScope operation(ctx_, this);
    OpenSettingDialog(IsTcdOrVorido() ? WindowName::diaZakresTCD_VOC : WindowName::diaZakresIR, true);
    OperationScope::settle(ctx_, EnableRule());
    // The read's busy scope ends with the buttons as the reading is.
    WypelnijForme();
}

// Each variant has its own gas dialog. Tcd and Vorido load the whole form again afterwards; Drupa
// reads just the descriptor cell, which leaves its calibration grid untouched.
void StandaloneWindow::Command9_Click() {
    const OperationScope operation(ctx_, this);
    const char* dialog = variant_ == StandaloneVariant::Vorido ? WindowName::diaTypFig
                         : variant_ == StandaloneVariant::Tcd  ? WindowName::diaTypVOC
                                                               : WindowName::diaTypIR;
    OpenSettingDialog(dialog, false);
    if (IsTcdOrVorido()) {
        WypelnijForme();
        return;
    }
    // The first byte of the cell is the gas code. If the cell does not answer, the state keeps the
    // old code and the box shows that gas.
    if (const CellRead descriptor = ReadCell(ctx_, IrCell::Descriptor); descriptor.ok)
        UnitReads<IrModuleState>(ctx_).ChannelGasType = descriptor.d[0];
    Text6->setText(IrGasName(UnitReads<IrModuleState>(ctx_).ChannelGasType));
}

void StandaloneWindow::Command10_Click() {
    const OperationScope operation(ctx_, this);
    if (IsTcdOrVorido()) {
        // The unit dialog starts from the rounder, unit and decimals it is given; this window keeps the
        // ones the unit holds with its module settings.
        const IrModuleState& s = UnitReads<IrModuleState>(ctx_);
        // Passes the decimals code as read, not the corrected one. If the unit holds 7, the state
        // has been set to 0 for display, but the dialog still starts from 7.
        unitDp_ = {s.Rounder, static_cast<uint8_t>(heldDecimalsCode_), static_cast<uint8_t>(s.ChannelUnit)};
    }
    OpenSettingDialog(IsTcdOrVorido() ? WindowName::diaUnitDP : WindowName::diaDividerIR, false);
    WypelnijForme();
    ctx_.get<CoreState>().CallerForm = nullptr;
}

void StandaloneWindow::Command15_Click() {
    const OperationScope operation(ctx_, this);
    OpenSettingDialog(WindowName::diaAVRTime, false);
    WypelnijForme();
}

// Chooses the dialog by unit type, as WypelnijForme does for display. The label form is set before
// the dialog opens, and loading the form afterwards shows the serial number as the unit now holds
// it.
void StandaloneWindow::Command16_Click() {
    const OperationScope operation(ctx_, this);
    const bool folka = UnitType() != UnitTypes::Drupa;
    if (folka)
        SetSerialLabelForm(ctx_, this);
    OpenSettingDialog(folka ? WindowName::diaSerialFolka : WindowName::diaSerial, false);
    WypelnijForme();
}

// The dialog takes its number format from the window's strResultFormat property, so a settings
// load must have come first; Form_Load sees to that.
void StandaloneWindow::Command17_Click() {
    const OperationScope operation(ctx_, this);
    OpenSettingDialog(WindowName::diaZeroShiftIR, false);
    ctx_.get<CoreState>().CallerForm = nullptr;
}

void StandaloneWindow::Command8_Click() {
    const OperationScope operation(ctx_, this);
    OpenSettingDialog(WindowName::diaDryftTermiczny, false);
}

} // namespace tervo
