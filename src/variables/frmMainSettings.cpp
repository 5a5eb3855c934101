/*
 * Lets the user view and edit the main settings of a unit, with a tree of pages on the left and
 * one page shown at a time on the right. The model m_ holds a copy as read and a copy as edited;
 * readAndShow reads the unit, starts the edited copy from it and WypelnijFormeWgTablic writes that
 * into the controls. A user's change goes from a control through a handler to a method of the
 * model, after which MarkChangedSettings colours what differs. Loading guards this path: while it
 * is set, marking and the handlers made by onEdit, onRule and onClick do nothing, so filling the
 * window is not taken for editing. A save writes from the model, sends the store command and reads
 * the unit again once it has answered.
 */
#include "variables/frmMainSettings.h"

#include "core/AppContext.h"
#include "core/CloseQuestion.h"
#include "core/ControlLoader.h"
#include "core/Conversions.h"
#include "core/CoreState.h"
#include "core/GasTables.h"
#include "core/IniFiles.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/UnitKinds.h"
#include "core/ValuePairs.h"
#include "core/WidgetHelpers.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "link/Commands.h"
#include "link/Connect.h"
#include "link/Scan.h"
#include "link/SubBus.h"
#include "spinner/TikloKitDispatch.h"
#include "variables/MainSettingsSequences.h"
#include "variables/VariableState.h"
#include "variables/VariableTable.h"
#include "variables/VariableWindows.h"
#include "variables/diaFuel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTreeWidget>

#include <algorithm>
#include <optional>

namespace tervo {

namespace {

// The design, in twips: the tree and the buttons on the left, the page area on the right.
constexpr int PageWidth = 9600;
constexpr int PageHeight = 6600;
constexpr int TreeWidth = 3900;
constexpr int PageLeft = TreeWidth + 240;
constexpr int PageTop = 480;
// The tree ends at 4020 and the pages start at 4140, which gives a window 4140 + 9600 + 120 =
// 13860 twips wide and 480 + 6600 + 120 = 7200 high.
constexpr int WindowWidth = PageLeft + PageWidth + 120;
constexpr int WindowHeight = PageTop + PageHeight + 120;
// The frame of a page's settings, inside its page.
constexpr Tw PageFrame{60, 60, PageWidth - 120, PageHeight - 120};
// A row of a page: caption, box, unit.
constexpr int RowLabelLeft = 180;
// The columns follow one another: the caption ends at 3580, the box runs from 3700 to 5500 and the
// unit starts at 5600. Widening one means moving the next.
constexpr int RowLabelWidth = 3400;
constexpr int RowBoxLeft = 3700;
constexpr int RowBoxWidth = 1800;
constexpr int RowUnitLeft = 5600;
constexpr int RowHeight = 285;
constexpr int BoxHeight = 315;
constexpr int ButtonHeight = 375;

// Display rows in the scrolled frame of page 26.
constexpr int DisplayRowLeft = 500;
constexpr int ModeFrameWidth = 7400;
constexpr int ModeFrameHeight = 600;
// Three options start at 120, 2420 and 4720 and are 2240 wide, so the last ends at 6960 inside the
// frame of 7400. FitDisplayRows later replaces these widths with those of the texts.
constexpr int ModeOptionWidth = 2300;

const QString MainSettingsSection = QStringLiteral("MainSettings");

// The two copies of every setting: as read from the unit and as edited.
constexpr Copy DeviceCopy = Copy::Device;
constexpr Copy EditedCopy = Copy::Edited;

// Fuel parameter boxes and labels by FuelParameter.
constexpr std::array<const char*, FuelParameterCount> FuelBoxNames{
    "txtCO2Max", "txtHV", "txtACoeff", "txtBCoeff", "txtALPHA", "txtO2rel", "txtVss", "txtVair", "txtTd"};
constexpr std::array<const char*, FuelParameterCount> FuelLabelKeys{
    "Txt_CO2max", "Txt_HV", "TxtMSet_011", "TxtMSet_012", "Txt_Alpha", "Txt_O2ref", "Txt_Vss", "Txt_Vair", "TxtMSet_013"};
// Runs in the order of FuelParameter, like the two tables above. The first entry only keeps the
// places in step, since that label is created as place 0 of Label7.
constexpr std::array<const char*, FuelParameterCount> FuelLabelNames{
    "Label7(0)", "Label15", "Label14", "Label13", "Label12", "Label11", "Label10", "Label8", "Label9"};

// The phases of the pump and valve flag bits 2..7 and their caption keys.
constexpr std::array<const char*, 6> PhaseKeys{"TxtMSet_078", "TxtMSet_079", "TxtMSet_080",
                                               "TxtMSet_081", "TxtMSet_093", "TxtMSet_082"};

// The option captions of the display mode groups.
constexpr std::array<const char*, 3> ModeMKeys{"TxtTT_052", "TxtTT_086", "TxtTT_057"};
constexpr std::array<const char*, 3> ModeOddKeys{"TxtTT_052", "TxtTT_087", "TxtTT_056"};
constexpr std::array<const char*, 3> ModeEvenKeys{"TxtTT_052", "TxtTT_088", "TxtTT_056"};
constexpr std::array<const char*, 3> PurgingKeys{"TxtTT_052", "TxtTT_053", "TxtTT_057"};

QString Num(int v) {
    return QString::number(v);
}

// The shift binds tighter than the mask: 6 with bit 1 gives 3 & 1, which is true, and 6 with bit 0
// gives false. Bit 0 is the lowest.
bool MainSettingsBit(int value, int bit) {
    return (value >> bit & 1) != 0;
}

QLabel* MakeLabel(QLabel*& member, QWidget* parent, const char* name, Tw at, const Caption& caption = {}) {
    return Place(member, parent, name, at, caption);
}

// A word-wrapped note of a page.
QLabel* Note(QLabel*& member, QWidget* parent, const char* name, Tw at) {
    Place(member, parent, name, at);
    member->setWordWrap(true);
    member->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return member;
}

// A sketch of a Pitot tube (an L-shaped tube open against the flow) or a Prandtl tube (the same with
// the side openings of the static pressure), for the Pitot factor page.
QPixmap TubePicture(QSize size, bool prandtl) {
    QPixmap pixmap(size);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 3));
    // The parts are placed by fractions of the size: at a width of 240 the tube runs from 30 to
    // its bend at 180, and the dashed flow lines end at 24, just before the opening.
    const int w = size.width();
    const int h = size.height();
    const int y = h / 3;
    p.drawLine(w / 8, y, 3 * w / 4, y);
    p.drawLine(3 * w / 4, y, 3 * w / 4, h - h / 8);
    p.setPen(QPen(Qt::darkBlue, 1, Qt::DashLine));
    for (int k = 0; k < 3; ++k)
        p.drawLine(0, y - 8 + 8 * k, w / 10, y - 8 + 8 * k);
    if (prandtl) {
        p.setPen(QPen(Qt::black, 1));
        for (int k = 0; k < 3; ++k)
            p.drawEllipse(QPoint(w / 4 + k * 8, y), 2, 2);
    }
    return pixmap;
}

} // namespace

// Loading is set before the first control exists and cleared once the values are shown, so nothing
// in between counts as an edit. The steps depend on each other: the tree needs the stored page
// number and the device type, the marks need the controls, and the handlers may be connected
// before the first read because Loading holds them back.
frmMainSettings::frmMainSettings(AppContext& ctx, QWidget* parent) : ServiceWindow(ctx, parent, OnClose::EndServiceWindow), m_(ctx) {
    Loading = true;
    DesignWindow(this, WindowName::frmMainSettings, WindowWidth, WindowHeight, "TxtMSet_001");
    buildControls();
    // The unit at slot 0 of the current device.
    TurnToSlot(0);
    QStringList addresses;
    for (int a = 1; a <= 15; ++a)
        addresses << QStringLiteral("#") + Num(a);
    FillListQuietly(cbAddr485, addresses);
    LoadWindowIni();
    // Must run before LocaliseMainSettings, which hides the rows whose name is empty and builds
    // captions from the others.
    m_.NameAuxRows(ctx_);
    LocaliseMainSettings();
    LocaliseWindow(ctx_, this);
    // Measures the captions, so it has to follow the localising; earlier it would fit the rows to
    // other texts.
    FitDisplayRows();
    scrollRestingTop_ = frmScrollDsp->y();
    BuildSettingsTree();
    SetPumpControls();
    connectHandlers();
    bindMarks();
    readAndShow();
    // Node numbers start at 1. A number above the count of nodes is dealt with in SelectNode, as
    // it depends on the pages this unit shows.
    if (treeSettings->topLevelItemCount() == 0 || ActiveNode < 1)
        ActiveNode = 1;
    SelectNode(ActiveNode);
    // The marking inside readAndShow returned at once because Loading was still set, so the marks
    // are made here for the first time.
    Loading = false;
    MarkChangedSettings();
}

// ---- Building ----

void frmMainSettings::buildControls() {
    Place(treeSettings, this, "treeSettings", {120, 120, TreeWidth, WindowHeight - 1200});
    treeSettings->setHeaderHidden(true);
    Place(Command3, this, "Command3", {120, WindowHeight - 1020, TreeWidth, ButtonHeight},
          "Txt_SaveSettingsInTheAnalyser");
    Place(CancelButton, this, "CancelButton", {120, WindowHeight - 540, TreeWidth, ButtonHeight}, "Txt_Close");
    Place(lblName, this, "lblName", {PageLeft, 120, PageWidth, RowHeight});
    Place(tabSettings, this, "tabSettings", {PageLeft, PageTop, PageWidth, PageHeight});
    // The pages lie on top of each other and start hidden; ShowSelectedPage makes one visible. The
    // place in this array is not the page number: place 17 holds page 15 and place 13 page 91. The
    // tree gets the number from PageNumber.
    for (int i = 0; i < PageCount; ++i) {
        Place(RamkaGlowna, i, tabSettings, "RamkaGlowna", {0, 0, PageWidth, PageHeight});
        RamkaGlowna[i]->hide();
    }
    buildResultPages();
    buildWorkingPages();
    buildDisplayPage();
    buildAuxPages();
}

void frmMainSettings::buildResultPages() {
    // Page 11: CO2 from O2.
    Place(Frame4, RamkaGlowna[1], "Frame4", PageFrame, "TxtMSet_005");
    Note(Label24, Frame4, "Label24", {RowLabelLeft, 300, 8000, 600});
    SetCaption(Label24, "TxtMSet_017");
    Place(Option1, 0, Frame4, "Option1", {RowLabelLeft, 1020, 8000, RowHeight}, "TxtMSet_018");
    Place(Option1, 1, Frame4, "Option1", {RowLabelLeft, 1380, 8000, RowHeight}, "TxtMSet_019");

    // Page 12: NO in NOx.
    Place(Frame5, RamkaGlowna[2], "Frame5", PageFrame, "TxtMSet_006");
    MakeLabel(Label1, Frame5, "Label1", {RowLabelLeft, 330, RowLabelWidth, RowHeight}, "TxtMSet_020");
    Place(txtNOinNOx, Frame5, "txtNOinNOx", {RowBoxLeft, 300, 1000, BoxHeight});
    MakeLabel(Label25, Frame5, "Label25", {4800, 330, 400, RowHeight}, Caption::Literal("%"));
    Place(Command2, Frame5, "Command2", {5400, 270, 1400, ButtonHeight}, "Txt_Default");
    Note(Label27, Frame5, "Label27", {RowLabelLeft, 840, 8000, 900});
    SetCaption(Label27, "TxtMSet_021");

    // Page 13: the fuel.
    Place(Frame3, RamkaGlowna[3], "Frame3", PageFrame, "TxtMSet_004");
    MakeLabel(Label19, Frame3, "Label19", {RowLabelLeft, 330, RowLabelWidth, RowHeight}, "TxtMSet_010");
    Place(txtFuelName, Frame3, "txtFuelName", {RowBoxLeft, 300, 3000, BoxHeight});
    for (int p = 0; p < FuelParameterCount; ++p) {
        // Rows are 380 twips apart: parameter 5 has its box at 2620 and its caption at 2650.
        // unitAt below repeats this formula, so a change of the spacing has to be made in both.
        const int top = 720 + p * 380;
        const Tw at{RowLabelLeft, top + 30, RowLabelWidth, RowHeight};
        // Label7 is shared between pages: place 0 is the first fuel caption, places 4 and 5 belong
        // to the flow limits. fuelLabels also keeps a pointer to it, so a caption can be found by
        // its parameter.
        fuelLabels[p] = p == 0 ? Place(Label7, 0, Frame3, "Label7", at, FuelLabelKeys[p])
                               : Place(fuelLabels[p], Frame3, FuelLabelNames[p], at, FuelLabelKeys[p]);
        Place(fuelBoxes[p], Frame3, FuelBoxNames[p], {RowBoxLeft, top, RowBoxWidth, BoxHeight});
    }
    auto unitAt = [](int p) { return 720 + p * 380 + 30; };
    MakeLabel(Label16, Frame3, "Label16", {RowUnitLeft, unitAt(0), 500, RowHeight}, Caption::Literal("%"));
    MakeLabel(Label17, Frame3, "Label17", {RowUnitLeft, unitAt(1), 1500, RowHeight});
    MakeLabel(Label21, Frame3, "Label21", {RowUnitLeft, unitAt(5), 500, RowHeight}, Caption::Literal("%"));
    MakeLabel(Label20, Frame3, "Label20", {RowUnitLeft, unitAt(6), 900, RowHeight}, "Txt_m3");
    MakeLabel(Label22, Frame3, "Label22", {RowUnitLeft, unitAt(7), 900, RowHeight}, "Txt_m3");
    MakeLabel(Label23, Frame3, "Label23", {RowUnitLeft, unitAt(8), 500, RowHeight}, Caption::Literal("°C"));
    SetToolTip(fuelBoxes[int(FuelParameter::A1)], "TxtMSet_011TT");
    SetToolTip(fuelBoxes[int(FuelParameter::B)], "TxtMSet_012TT");
    SetToolTip(fuelBoxes[int(FuelParameter::DewPoint)], "TxtMSet_013TT");
    SetToolTip(fuelBoxes[int(FuelParameter::HeatingValue)], "TxtMSet_011TT");
    Place(chkFuelType, Frame3, "chkFuelType", {RowLabelLeft, 4200, 3400, RowHeight}, "TxtMSet_014");
    Place(Command5, Frame3, "Command5", {RowBoxLeft, 4160, 3000, ButtonHeight}, "TxtMSet_015");
    Note(Text2, Frame3, "Text2", {RowLabelLeft, 4700, 9000, 1650});

    // Page 14: ppm to mg/m3.
    Place(Frame2, RamkaGlowna[4], "Frame2", PageFrame, "TxtMSet_003");
    Note(Label31, Frame2, "Label31", {RowLabelLeft, 300, 9000, 600});
    SetCaption(Label31, "TxtMSet_049");
    for (int c = 0; c < 2; ++c) {
        const int left = RowLabelLeft + c * 4500;
        Place(Label2, c, Frame2, "Label2", {left, 1000, 900, RowHeight}, "TxtMSet_007");
        Place(Label3, c, Frame2, "Label3", {left + 1000, 1000, 1300, RowHeight}, "TxtMSet_008");
        Place(Label26, c, Frame2, "Label26", {left + 2400, 1000, 1800, RowHeight}, "TxtMSet_009");
    }
    for (int i = 0; i < MgFactorCount; ++i) {
        // Eight factors to a column: factor 9 stands in the second column and second row, at 4680
        // and 1780. The headings above use the same step of 4500.
        const int left = RowLabelLeft + (i / 8) * 4500;
        const int top = 1400 + (i % 8) * 380;
        Place(Label4, i, Frame2, "Label4", {left, top + 30, 900, RowHeight}, Caption::Literal(MgFactorGases[i]));
        Place(Text1, i, Frame2, "Text1", {left + 1000, top, 1300, BoxHeight});
    }
    Place(Command4, Frame2, "Command4", {RowLabelLeft, 4600, 1800, ButtonHeight}, "Txt_Default");

    // Page 15: Pitot factor.
    Place(Frame7, RamkaGlowna[17], "Frame7", PageFrame, "txt_Pitot1");
    Place(txtPitotFactor, Frame7, "txtPitotFactor", {RowLabelLeft, 300, 1200, BoxHeight});
    Place(Command6, Frame7, "Command6", {1600, 270, 2000, ButtonHeight});
    Place(Command9, Frame7, "Command9", {3800, 270, 2200, ButtonHeight});
    Note(Text4, Frame7, "Text4", {RowLabelLeft, 900, 9000, 1500});
    Place(Picture1, Frame7, "Picture1", {RowLabelLeft, 2600, 3600, 1200});
    Place(Picture2, Frame7, "Picture2", {4200, 2600, 3600, 1200});
    // The sketch is drawn in the size of its label, so the label has to be placed first.
    Picture1->setPixmap(TubePicture(Picture1->size(), false));
    Picture2->setPixmap(TubePicture(Picture2->size(), true));
}

void frmMainSettings::buildWorkingPages() {
    // Page 21: target temperature.
    Place(frmTargetTemp, RamkaGlowna[5], "frmTargetTemp", PageFrame, "TxtMSet_040");
    MakeLabel(lblTargetTemp, frmTargetTemp, "lblTargetTemp", {RowLabelLeft, 330, RowLabelWidth, RowHeight}, "TxtMSet_042");
    Place(txtTargetTemp, frmTargetTemp, "txtTargetTemp", {RowBoxLeft, 300, 1200, BoxHeight});
    MakeLabel(lblTargetHysteresis, frmTargetTemp, "lblTargetHysteresis", {RowLabelLeft, 730, RowLabelWidth, RowHeight},
              "TxtMSet_043");
    Place(txtTargetHysteresis, frmTargetTemp, "txtTargetHysteresis", {RowBoxLeft, 700, 1200, BoxHeight});
    Place(chkTargetActive, frmTargetTemp, "chkTargetActive", {RowLabelLeft, 1140, 5000, RowHeight}, "TxtMSet_041");
    Place(Command7, frmTargetTemp, "Command7", {RowLabelLeft, 1560, 1800, ButtonHeight}, "Txt_Default");

    // Page 22: pump, flow and valves.
    QWidget* page = RamkaGlowna[6];
    Place(Frame1, 0, page, "Frame1", {60, 60, PageWidth - 120, 2200}, "TxtMSet_002");
    MakeLabel(Label28, Frame1[0], "Label28", {RowLabelLeft, 330, RowLabelWidth, RowHeight}, "TxtMSet_016");
    Place(txtPump, Frame1[0], "txtPump", {RowBoxLeft, 300, 900, BoxHeight});
    Place(UpDown1, Frame1[0], "UpDown1", {4620, 300, 255, BoxHeight});
    // The range also limits setValue, so a number above PumpMaximum leaves the maximum in the bar.
    // connectPumpPage falls back on the bar's value when a text is refused.
    UpDown1->setRange(0, PumpMaximum);
    UpDown1->setInvertedControls(true);
    UpDown1->setInvertedAppearance(true);
    Place(Command1, Frame1[0], "Command1", {5100, 270, 1600, ButtonHeight}, "Txt_Default");
    // Check2 and the label below it take the same place; SetPumpControls shows the one that fits
    // the device type.
    Place(Check2, Frame1[0], "Check2", {RowLabelLeft, 780, 8800, RowHeight}, "TxtMSet_039");
    MakeLabel(lblZachowaniePompy, Frame1[0], "lblZachowaniePompy", {RowLabelLeft, 780, 8800, RowHeight}, "TxtMSet_077");
    // The place in chkPumpBehavior is the bit number. Bits 2 to 7 fill two columns of three, so
    // bit 6 comes to 4680 and 1460. Bit 0 is placed in Frame6 and bit 1 is Check2, which is why
    // loops over this array leave place 1 out.
    for (int b = 2; b < 8; ++b)
        Place(chkPumpBehavior, b, Frame1[0], "chkPumpBehavior",
              {RowLabelLeft + ((b - 2) / 3) * 4500, 1140 + ((b - 2) % 3) * 320, 4300, RowHeight}, PhaseKeys[b - 2]);
    // Frame6 and frameValves start at the same height and share the page: SetPageVisibility shows
    // the valves for a standalone analyser and Frame6 for the other types.
    Place(Frame6, page, "Frame6", {60, 2340, PageWidth - 120, 1200}, "TxtMSet_027");
    MakeLabel(Label5, Frame6, "Label5", {RowLabelLeft, 330, RowLabelWidth, RowHeight}, "TxtMSet_029");
    Place(Text3, Frame6, "Text3", {RowBoxLeft, 300, 1200, BoxHeight});
    Place(chkPumpBehavior, 0, Frame6, "chkPumpBehavior", {RowLabelLeft, 780, 8800, RowHeight}, "TxtMSet_028");
    Place(frameValves, page, "frameValves", {60, 2340, PageWidth - 120, 2900}, "TxtMSet_085");
    for (int v = 0; v < 2; ++v) {
        const int left = RowLabelLeft + v * 4500;
        Place(Label18, v, frameValves, "Label18", {left, 300, 4300, RowHeight}, v == 0 ? "TxtMSet_083" : "TxtMSet_084");
        Place(Label18, 2 + v, frameValves, "Label18", {left, 620, 4300, RowHeight}, "TxtMSet_077");
        auto& boxes = v == 0 ? chkValve1 : chkValve2;
        // As with the pump, the place of a valve box is its bit number, so places 0 and 1 get no
        // box here.
        for (int b = 2; b < 8; ++b)
            Place(boxes, b, frameValves, v == 0 ? "chkValve1" : "chkValve2", {left, 960 + (b - 2) * 320, 4300, RowHeight},
                  PhaseKeys[b - 2]);
    }
    Place(framePflow, page, "framePflow", {60, 5340, PageWidth - 120, 800}, Caption::Literal("PflowMinMax"));
    Place(Label7, 4, framePflow, "Label7", {RowLabelLeft, 330, 1400, RowHeight}, Caption::Literal("PflowMin:"));
    Place(txtPflowMin, framePflow, "txtPflowMin", {1700, 300, 1200, BoxHeight});
    Place(lblPflowUnit, 0, framePflow, "lblPflowUnit", {3000, 330, 500, RowHeight}, Caption::Literal("Pa"));
    Place(Label7, 5, framePflow, "Label7", {4700, 330, 1400, RowHeight}, Caption::Literal("PflowMax:"));
    Place(txtPflowMax, framePflow, "txtPflowMax", {6200, 300, 1200, BoxHeight});
    Place(lblPflowUnit, 1, framePflow, "lblPflowUnit", {7500, 330, 500, RowHeight}, Caption::Literal("Pa"));

    // Page 23: blow-back time.
    Place(frmBlowBackTime, RamkaGlowna[7], "frmBlowBackTime", PageFrame, "TxtMSet_071");
    MakeLabel(lblBlowBackTime, frmBlowBackTime, "lblBlowBackTime", {RowLabelLeft, 330, RowLabelWidth, RowHeight},
              "TxtMSet_072");
    Place(txtBlowBackTime, frmBlowBackTime, "txtBlowBackTime", {RowBoxLeft, 300, 900, BoxHeight});

    // Page 24: sensor condition during zeroing.
    Place(Frame8, RamkaGlowna[8], "Frame8", PageFrame, "frmHealth_005");
    Place(Check3, Frame8, "Check3", {RowLabelLeft, 330, 8000, RowHeight}, "TxtMSet_028");

    // Page 25: memory card.
    Place(Frame9, RamkaGlowna[9], "Frame9", PageFrame, "TxtMSet_046");
    Place(ChkDataStorage, Frame9, "ChkDataStorage", {RowLabelLeft, 330, 8000, RowHeight}, "TxtMSet_045");
    MakeLabel(lblMMCtickTime, Frame9, "lblMMCtickTime", {RowLabelLeft, 750, RowLabelWidth, RowHeight}, "TxtMSet_044");
    Place(txtMMCTickTime, Frame9, "txtMMCTickTime", {RowBoxLeft, 720, 1200, BoxHeight});
    MakeLabel(lblMMCFileNr, Frame9, "lblMMCFileNr", {RowLabelLeft, 1150, RowLabelWidth, RowHeight}, "TxtMSet_048");
    Place(txtMMCFileNr, Frame9, "txtMMCFileNr", {RowBoxLeft, 1120, 1200, BoxHeight});
    SetToolTip(txtMMCFileNr, Caption::Literal("0 .. 65535"));
    Place(Command8, Frame9, "Command8", {RowLabelLeft, 1560, 1800, ButtonHeight}, "Txt_Default");
    Note(Label41, Frame9, "Label41", {RowLabelLeft, 2100, 9000, 1500});

    // Page 27: recording on the PC.
    Place(Frame11, RamkaGlowna[11], "Frame11", PageFrame, "frmQYR2_013");
    Place(chkResultHead, Frame11, "chkResultHead", {RowLabelLeft, 330, 8000, RowHeight}, "TxtMSet_050");
    Place(chkResultSize, Frame11, "chkResultSize", {RowLabelLeft, 700, 8000, RowHeight}, "TxtMSet_051");
    MakeLabel(lblResultSize, Frame11, "lblResultSize", {RowLabelLeft, 1100, RowLabelWidth, RowHeight}, "TxtMSet_052");
    Place(txtResultSize, Frame11, "txtResultSize", {RowBoxLeft, 1070, 1200, BoxHeight});
    Note(Label39, Frame11, "Label39", {RowLabelLeft, 1600, 9000, 1200});

    // Page 29: RS485 address.
    Place(frmRS485Addr, RamkaGlowna[16], "frmRS485Addr", PageFrame, "TxtMSet_066");
    Place(cbAddr485, frmRS485Addr, "cbAddr485", {RowLabelLeft, 300, 1500, BoxHeight});
    Note(Label40, frmRS485Addr, "Label40", {RowLabelLeft, 800, 9000, 1200});
    SetCaption(Label40, "TxtMSet_089");
}

void frmMainSettings::buildDisplayPage() {
    Place(frmDisplays, RamkaGlowna[10], "frmDisplays", PageFrame, "TxtMSet_047");
    Note(Label35, frmDisplays, "Label35", {RowLabelLeft, 300, 9000, 500});
    SetCaption(Label35, "TxtMSet_086");
    Place(chkTwinConfDetails, frmDisplays, "chkTwinConfDetails", {RowLabelLeft, 860, 3000, RowHeight},
          Caption::Literal("Twin config."));
    SetToolTip(chkTwinConfDetails, Caption::Literal("Show/hide details of Twin configuration"));
    Place(picScrollDisp, frmDisplays, "picScrollDisp", {RowLabelLeft, 1200, 9100, 3500});
    picScrollDisp->setFrameShape(QFrame::NoFrame);
    picScrollDisp->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // This is the scroll area's own bar, which the area owns; the window keeps a pointer and gives
    // it a name.
    sbDisplays = picScrollDisp->verticalScrollBar();
    sbDisplays->setObjectName(QStringLiteral("sbDisplays"));
    // Created without a parent: setWidget hands it to the scroll area, which owns it from then on.
    // That call comes after the loop has put the rows into it.
    frmScrollDsp = new QWidget;
    frmScrollDsp->setObjectName(QStringLiteral("frmScrollDsp"));
    frmScrollDsp->setGeometry(Tw{0, 0, 8700, 3500}.pixels());
    // The row controls are created at height 0. Their real heights depend on the settings and are
    // set by LayoutDisplays.
    for (int i = 0; i < DisplayCount; ++i) {
        Place(lblDispNo, i, frmScrollDsp, "lblDispNo", {60, 0, 400, RowHeight}, Caption::Literal(QStringLiteral("#") + Num(i)));
        Place(lblDisplay, i, frmScrollDsp, "lblDisplay", {DisplayRowLeft, 0, 2800, RowHeight});
        Place(CmdDispChange, i, frmScrollDsp, "CmdDispChange", {3400, 0, 1400, BoxHeight}, "Txt_Change");
        Place(chkDispAux, i, frmScrollDsp, "chkDispAux", {5000, 0, 2000, RowHeight}, "TxtTT_032");
        // Makes one mode group of display i. The options of the displays lie in one flat array, so
        // option 1 of display 2 is place 7. Having the group's frame as parent makes the three
        // options exclude each other but not those of another group.
        auto group = [&](std::array<QGroupBox*, DisplayCount>& frames, const char* frameName,
                         std::array<QRadioButton*, 3 * DisplayCount>& options, const char* optionName, const char* key,
                         const std::array<const char*, 3>& keys) {
            Place(frames, i, frmScrollDsp, frameName, {DisplayRowLeft, 0, ModeFrameWidth, ModeFrameHeight}, key);
            for (int k = 0; k < 3; ++k)
                Place(options, 3 * i + k, frames[i], optionName, {120 + k * ModeOptionWidth, 270, ModeOptionWidth - 60, RowHeight},
                      keys[k]);
        };
        group(frmDispModeWhenM, "frmDispModeWhenM", optDispModeWhenM, "optDispModeWhenM", "TxtTT_055", ModeMKeys);
        group(frmDispModeWhenMAEven, "frmDispModeWhenMAEven", optDispModeWhenMAEven, "optDispModeWhenMAEven",
              "TxtTT_084", ModeEvenKeys);
        group(frmDispModeWhenMAOdd, "frmDispModeWhenMAOdd", optDispModeWhenMAOdd, "optDispModeWhenMAOdd", "TxtTT_085",
              ModeOddKeys);
        for (int k = 0; k < 2; ++k) {
            Place(lineDisplays, 2 * i + k, frmScrollDsp, "lineDisplays", {60, 0, 8500, 15});
            lineDisplays[2 * i + k]->setFrameShape(QFrame::HLine);
            lineDisplays[2 * i + k]->setFrameShadow(k == 0 ? QFrame::Sunken : QFrame::Plain);
        }
    }
    picScrollDisp->setWidget(frmScrollDsp);
    Place(frmDispModeWhenPurging, frmDisplays, "frmDispModeWhenPurging", {RowLabelLeft, 4850, 9100, 600}, "TxtTT_050");
    for (int k = 0; k < 3; ++k)
        Place(optDispModeWhenPurging, k, frmDispModeWhenPurging, "optDispModeWhenPurging",
              {120 + k * 3000, 270, 2900, RowHeight}, PurgingKeys[k]);
    Place(frmDispTime, frmDisplays, "frmDispTime", {RowLabelLeft, 5550, 9100, 800}, "TxtMSet_074");
    MakeLabel(lblDispTime0, frmDispTime, "lblDispTime0", {120, 330, 3000, RowHeight}, "TxtMSet_075");
    Place(txtDispTime0, frmDispTime, "txtDispTime0", {3200, 300, 800, BoxHeight});
    MakeLabel(lblDispTime1_2, frmDispTime, "lblDispTime1_2", {4400, 330, 3000, RowHeight}, "TxtMSet_076");
    Place(txtDispTime1_2, frmDispTime, "txtDispTime1_2", {7500, 300, 800, BoxHeight});
}

void frmMainSettings::buildAuxPages() {
    // Page 28: working parameters of the auxiliary channel.
    Place(frmAuxFlow, RamkaGlowna[14], "frmAuxFlow", PageFrame, "TxtMSet_057");
    Place(chkAuxMode, 0, frmAuxFlow, "chkAuxMode", {RowLabelLeft, 300, 4200, RowHeight}, "TxtMSet_058");
    MakeLabel(Label36, frmAuxFlow, "Label36", {RowLabelLeft, 680, RowLabelWidth, RowHeight}, "TxtMSet_059");
    Place(chkAuxMode, 1, frmAuxFlow, "chkAuxMode", {RowLabelLeft, 1080, 4200, RowHeight}, "TxtMSet_060");
    MakeLabel(Label37, frmAuxFlow, "Label37", {RowLabelLeft, 1460, RowLabelWidth, RowHeight}, "TxtMSet_061");
    // The time spinners come from their control library, created by their identifier with their
    // stored properties.
    PropertyBag stored;
    stored.write(QStringLiteral("BorderStyle"), int(tiklo::FixedSingle), 0);
    stored.write(QStringLiteral("FontName"), QString::fromLatin1(WindowFontFamily), QStringLiteral("arial"));
    stored.write(QStringLiteral("FontSize"), 9.0f, 8.0f);
    const ControlLoader loader;
    // place returns the widget and also sets the control's interface through its last argument.
    // The widget serves for name and position, the interface for values and events; the code that
    // uses the interface later tests it for null.
    upAuxMeasureTime = loader.place(QString::fromLatin1(tiklo::kProgId), frmAuxFlow, &stored, &spinMeasure_);
    upAuxHoldoffTimeEE = loader.place(QString::fromLatin1(tiklo::kProgId), frmAuxFlow, &stored, &spinHoldoff_);
    upAuxMeasureTime->setObjectName(QStringLiteral("upAuxMeasureTime"));
    upAuxHoldoffTimeEE->setObjectName(QStringLiteral("upAuxHoldoffTimeEE"));
    upAuxMeasureTime->setGeometry(Tw{RowBoxLeft, 640, 1500, 375}.pixels());
    upAuxHoldoffTimeEE->setGeometry(Tw{RowBoxLeft, 1420, 1500, 375}.pixels());
    Note(Label38, frmAuxFlow, "Label38", {RowLabelLeft, 1900, 5000, 300});
    SetCaption(Label38, "TxtMSet_062");
    // lblAuxChCut holds two columns: names from place 0 and units from place 14, so row 3 uses
    // places 3 and 17. More than 14 rows would make the two overlap.
    for (int i = 0; i < AuxRowCount; ++i) {
        const int top = 2260 + i * 340;
        Place(Check5, i, frmAuxFlow, "Check5", {RowLabelLeft, top + 15, 1500, RowHeight});
        Place(lblAuxChCut, i, frmAuxFlow, "lblAuxChCut", {1800, top + 30, 1400, RowHeight});
        Place(txtAuxCutOff, i, frmAuxFlow, "txtAuxCutOff", {3300, top, 1000, BoxHeight});
        Place(lblAuxChCut, 14 + i, frmAuxFlow, "lblAuxChCut", {4400, top + 30, 900, RowHeight});
    }
    Note(txtAuxCutInfo, frmAuxFlow, "txtAuxCutInfo", {5500, 300, 3800, 5800});

    // Page 91: device configuration and the variables of the auxiliary channel.
    QWidget* page = RamkaGlowna[13];
    Place(frmDevConfiguration, page, "frmDevConfiguration", {60, 60, 4200, 1500}, "TxtMSet_067");
    constexpr std::array<const char*, 4> configKeys{"TxtMSet_068", "TxtMSet_069", "TxtMSet_070", "TxtMSet_073"};
    for (int k = 0; k < 4; ++k)
        Place(optDevConfiguration, k, frmDevConfiguration, "optDevConfiguration", {RowLabelLeft, 270 + k * 290, 3900, RowHeight},
              configKeys[k]);
    Place(frmGasRouteTypePress, page, "frmGasRouteTypePress", {60, 1660, 4200, 1500}, "TxtMSet_053");
    Place(optGasRouteTypePress, 0, frmGasRouteTypePress, "optGasRouteTypePress", {RowLabelLeft, 270, 3900, RowHeight},
          "TxtMSet_054");
    Place(optGasRouteTypePress, 1, frmGasRouteTypePress, "optGasRouteTypePress", {RowLabelLeft, 570, 3900, RowHeight},
          "TxtMSet_055");
    Place(lblMediumPressLimit, frmGasRouteTypePress, "lblMediumPressLimit", {RowLabelLeft, 930, 2600, RowHeight});
    Place(txtMediumPressLimit, frmGasRouteTypePress, "txtMediumPressLimit", {2900, 900, 1100, BoxHeight});
    Place(frmGasRouteTypeAux, page, "frmGasRouteTypeAux", {60, 3260, 4200, 950}, "TxtTT_032");
    Place(optGasRouteTypeAux, 0, frmGasRouteTypeAux, "optGasRouteTypeAux", {RowLabelLeft, 270, 3900, RowHeight}, "TxtTT_061");
    Place(optGasRouteTypeAux, 1, frmGasRouteTypeAux, "optGasRouteTypeAux", {RowLabelLeft, 570, 3900, RowHeight}, "TxtTT_062");
    Place(frmGasRouteTypeOpen, page, "frmGasRouteTypeOpen", {60, 4310, 4200, 950}, "TxtTT_058");
    Place(optGasRouteTypeOpen, 0, frmGasRouteTypeOpen, "optGasRouteTypeOpen", {RowLabelLeft, 270, 3900, RowHeight},
          "TxtTT_059");
    Place(optGasRouteTypeOpen, 1, frmGasRouteTypeOpen, "optGasRouteTypeOpen", {RowLabelLeft, 570, 3900, RowHeight},
          "TxtTT_060");
    // These two only show configuration bit 0: fillAux sets them and no handler is connected to
    // them.
    for (QRadioButton* o : optGasRouteTypeOpen)
        o->setEnabled(false);
    Place(frmAuxChannel, page, "frmAuxChannel", {4380, 60, 5160, PageHeight - 120}, "TxtTT_064");
    Note(Text7, frmAuxChannel, "Text7", {RowLabelLeft, 270, 4800, 1300});
    SetCaption(Text7, "TxtTT_051");
    for (int i = 0; i < AuxRowCount; ++i) {
        const int top = 1700 + i * 340;
        Place(lblAUXBlockNo, i, frmAuxChannel, "lblAUXBlockNo", {RowLabelLeft, top + 15, 500, RowHeight},
              Caption::Literal(Num(i + 1) + u'.'));
        Place(Check4, i, frmAuxChannel, "Check4", {800, top, 4200, RowHeight});
    }

    // Page 92: CH4 correction with the TCD sensor.
    page = RamkaGlowna[18];
    Place(lblTcdCpu, 0, page, "lblTcdCpu", {120, 120, 1000, RowHeight}, Caption::Literal("TCD"));
    Place(lblTcdCpu, 1, page, "lblTcdCpu", {4920, 120, 1000, RowHeight}, Caption::Literal("CPU"));
    // The numbers of frames and boxes run differently: Frame111 place 2 holds box 0, the sensor's
    // value, and Frame111 place 1 holds box 1, the setting kept in the central unit.
    Place(Frame111, 2, page, "Frame111", {120, 450, 4500, 1300}, Caption::Literal("CH4 correction"));
    Place(txtCH4Corr, 0, Frame111[2], "txtCH4Corr", {RowLabelLeft, 330, 1000, BoxHeight});
    Place(lblCh4Unit, 0, Frame111[2], "lblCh4Unit", {1300, 360, 900, RowHeight}, Caption::Literal("% H2"));
    Place(lblCh4Unit, 1, Frame111[2], "lblCh4Unit", {2300, 360, 1500, RowHeight}, Caption::Literal("/  1% CH4"));
    Place(lblCH4Corr, Frame111[2], "lblCH4Corr", {RowLabelLeft, 820, 1500, RowHeight});
    Place(Frame111, 1, page, "Frame111", {4920, 450, 4500, 1300}, Caption::Literal("CH4 correction"));
    Place(txtCH4Corr, 1, Frame111[1], "txtCH4Corr", {RowLabelLeft, 330, 1000, BoxHeight});
    Place(lblCh4Unit, 2, Frame111[1], "lblCh4Unit", {1300, 360, 1100, RowHeight}, Caption::Literal("H2[0.01]"));
    Place(lblCh4Unit, 3, Frame111[1], "lblCh4Unit", {2500, 360, 1500, RowHeight}, Caption::Literal("/ 1% CH4"));
    Place(cmdTransfer, page, "cmdTransfer", {2600, 1900, 1800, ButtonHeight}, Caption::Literal("Transfer -->"));
    Place(Command10, page, "Command10", {5100, 1900, 1800, ButtonHeight}, Caption::Literal("Transfer <--"));
    Note(Text6, page, "Text6", {120, 2450, 9300, 2000});
    SetCaption(Text6, "txt_CH4Corr");
}

// The page to show first (the fuel name kept in the INI file is read with the settings).
void frmMainSettings::LoadWindowIni() {
    // The number is a position in the tree, not a page number, so it can mean another page when a
    // different set of pages is shown. Text that is not a number gives 0, which the constructor
    // turns into 1.
    ActiveNode =
        ReadIni(ctx_, MainSettingsSection, QStringLiteral("ActiveNode"), QStringLiteral("1")).toShort();
}

// The texts joined from several keys and the names of the auxiliary-channel rows ("1. O2").
void frmMainSettings::LocaliseMainSettings() {
    auto t = [this](const char* key) { return ctx_.text(QString::fromLatin1(key)); };
    const QString crlf = QStringLiteral("\r\n");
    Text2->setText(t("TxtMSet_022") + crlf + u' ' + t("TxtMSet_023") + crlf + u' ' + t("TxtMSet_024") + crlf +
                         u' ' + t("TxtMSet_025") + crlf + u' ' + t("TxtMSet_026"));
    Text4->setText(t("txt_Pitot1"));
    Command6->setText(t("Txt_Default") + QStringLiteral(" = 1"));
    Command9->setText(t("Txt_Default") + QStringLiteral(" = 0,84"));
    Label41->setText(t("TxtMSet_090") + crlf + t("TxtMSet_091") + crlf + t("TxtMSet_092"));
    Label39->setText(t("TxtMSet_087") + crlf + t("TxtMSet_088"));
    lblMediumPressLimit->setText(t("TxtMSet_056") + QStringLiteral(" (hPa)"));
    txtAuxCutInfo->setText(t("TxtMSet_058") + u':' + crlf + t("TxtMSet_063") + crlf + crlf + t("TxtMSet_060") +
                                 u':' + crlf + t("TxtMSet_064") + u' ' + t("TxtMSet_065"));
    const VariableTable& table = VariableTableOf(ctx_);
    for (int i = 0; i < AuxRowCount; ++i) {
        // Row i is also slot i of the variable table, from which its long name comes. A row
        // without a name in the model is hidden and gets no texts.
        const bool shown = !m_.RowName[i].isEmpty();
        for (QWidget* w : std::initializer_list<QWidget*>{Check4[i], lblAUXBlockNo[i], Check5[i], lblAuxChCut[i]})
            w->setVisible(shown);
        if (!shown)
            continue;
        lblAuxChCut[i]->setText(Num(i + 1) + QStringLiteral(". ") + m_.RowName[i]);
        Check4[i]->setText(table[i].LongName);
        Check5[i]->setText(m_.RowName[i]);
    }
}

// ---- The page tree ----

void frmMainSettings::SetPageVisibility() {
    // Fixes which pages exist for this device type, mode and sensor. The same array is passed to
    // the model when the changed pages are looked up, so the tree and its colours go by one list.
    PageVisible = PageVisibility(m_.TypeCode, m_.ServiceMode, DeviceHasTcdSensor(ctx_));
    const bool standalone = IsStandaloneAnalyser(m_.TypeCode);
    Frame6->setVisible(!standalone);
    chkPumpBehavior[0]->setVisible(!standalone);
    frameValves->setVisible(standalone);
    framePflow->setVisible(standalone);
}

void frmMainSettings::BuildSettingsTree() {
    SetPageVisibility();
    // Sorts the pages by number without a sort: the table is indexed by page number and holds the
    // array place, or -1 where no page is shown. Page numbers therefore have to be different and
    // lie in 0 to 99.
    std::array<int, 100> tabOfPage;
    tabOfPage.fill(-1);
    for (int tab = 0; tab < PageCount; ++tab) {
        if (PageVisible[tab])
            tabOfPage[PageNumber(tab)] = tab;
    }
    treeSettings->clear();
    std::array<QTreeWidgetItem*, 10> groups{};
    QFont bold = treeSettings->font();
    bold.setBold(true);
    for (int n = 0; n < 100; ++n) {
        const int tab = tabOfPage[n];
        if (tab < 0)
            continue;
        // A number ending in 0 starts a group, and pages 21 to 29 go below 20. Counting upwards
        // makes the group exist before its pages; if the group itself is not shown, the page
        // stands at the top level.
        QTreeWidgetItem* item = n % 10 == 0 || groups[n / 10] == nullptr ? new QTreeWidgetItem(treeSettings)
                                                                          : new QTreeWidgetItem(groups[n / 10]);
        if (n % 10 == 0)
            groups[n / 10] = item;
        item->setText(0, PageName(ctx_, tab, m_.TypeCode));
        // The node carries the array place as text, "N10" for place 10. ShowSelectedPage and
        // MarkChangedPages cut off the first letter to get it back.
        item->setData(0, Qt::UserRole, QStringLiteral("N") + Num(tab));
        item->setFont(0, bold);
    }
    treeSettings->expandAll();
}

namespace {
// The tree's nodes in the order they were added (groups before their pages).
std::vector<QTreeWidgetItem*> Nodes(QTreeWidget* tree) {
    // The iterator goes through a parent before its children, and the positions in this list are
    // what ActiveNode counts. The pointers hold until BuildSettingsTree clears the tree, so the
    // list is built anew for each use.
    std::vector<QTreeWidgetItem*> nodes;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        nodes.push_back(*it);
    return nodes;
}
} // namespace

// Takes a position counted from 1; one outside the tree selects the first node, and an empty tree
// is left as it is. The page is shown by a direct call as well, because the tree reports no change
// when the node was current already.
void frmMainSettings::SelectNode(int node) {
    const std::vector<QTreeWidgetItem*> nodes = Nodes(treeSettings);
    if (nodes.empty())
        return;
    if (node < 1 || node > static_cast<int>(nodes.size()))
        node = 1;
    treeSettings->setCurrentItem(nodes[static_cast<size_t>(node - 1)]);
    ShowSelectedPage();
}

// With no current node it selects the first, and SelectNode then calls back with a node set. In an
// empty tree SelectNode returns before that, so the two do not call each other without end.
void frmMainSettings::ShowSelectedPage() {
    QTreeWidgetItem* item = treeSettings->currentItem();
    if (item == nullptr) {
        SelectNode(1);
        return;
    }
    const int tab = item->data(0, Qt::UserRole).toString().mid(1).toInt();
    lblName->setText(u' ' + item->text(0));
    for (int i = 0; i < PageCount; ++i)
        RamkaGlowna[i]->setVisible(i == tab);
    shownTab_ = tab;
}

// ---- Showing a copy ----

void frmMainSettings::setText(QLineEdit* box, const QString& text) {
    // With the signals blocked, a text the window writes itself does not reach the model through
    // textChanged. A caller that means to change a setting this way has to tell the model too.
    const QSignalBlocker block(box);
    box->setText(text);
}

void frmMainSettings::setTicked(QCheckBox* box, bool on) {
    const QSignalBlocker block(box);
    box->setChecked(on);
}

// Bits 2 to 7 of the pump flags are offered to a standalone analyser, with the label as their
// heading; the other types get bit 1 through Check2 instead.
void frmMainSettings::SetPumpControls() {
    const bool standalone = IsStandaloneAnalyser(m_.TypeCode);
    Check2->setVisible(!standalone);
    lblZachowaniePompy->setVisible(standalone);
    for (int b = 2; b < 8; ++b)
        chkPumpBehavior[b]->setVisible(standalone);
}

void frmMainSettings::UpdateResultSizeEnabled() {
    txtResultSize->setEnabled(m_.ResultSizeEnabled());
    lblResultSize->setEnabled(m_.ResultSizeEnabled());
}

void frmMainSettings::WypelnijFormeWgTablic(Copy copy) {
    // The earlier state is put back at the end, not simply cleared, because this also runs inside
    // readAndShow and the constructor, where Loading has to stay set afterwards.
    const bool wasFilling = Loading;
    Loading = true;
    const MainSettingsModel& m = m_;
    // Picks the chosen copy out of a pair, so the same lines show either the values read or those
    // edited.
    auto of = [copy](const auto& pair) { return CopyOf(pair, copy); };
    // Result calculation.
    Option1[of(m.Co2FromO2) ? 0 : 1]->setChecked(true);
    setText(txtNOinNOx, MainSettingsModel::NoShareText(of(m.NoShare)));
    setText(txtFuelName, MainSettingsModel::FuelNameText(of(m.FuelName)));
    for (int p = 0; p < FuelParameterCount; ++p)
        setText(fuelBoxes[p], MainSettingsModel::FuelParameterText(FuelParameter(p), of(m.FuelParameters[p])));
    setTicked(chkFuelType, of(m.GaseousFuel));
    Label17->setText(ctx_.text(MainSettingsModel::HeatingValueUnitKey(of(m.GaseousFuel))));
    for (int i = 0; i < MgFactorCount; ++i)
        setText(Text1[i], MainSettingsModel::MgFactorText(of(m.MgFactors[i])));
    setText(txtPitotFactor, MainSettingsModel::PitotText(of(m.PitotFactor)));
    // Working parameters.
    setTicked(chkTargetActive, of(m.TargetActive));
    setText(txtTargetTemp, MainSettingsModel::HundredthsText(of(m.TargetTemperature)));
    setText(txtTargetHysteresis, MainSettingsModel::HundredthsText(of(m.TargetHysteresis)));
    // The box and the up-down get the same number, since a finished edit with a refused text takes
    // its value back from the up-down.
    const int pump = MainSettingsModel::PumpUpDownValue(of(m.PumpCapacity));
    setText(txtPump, Num(pump));
    {
        const QSignalBlocker block(UpDown1);
        UpDown1->setValue(pump);
    }
    const int flags = of(m.PumpFlags);
    // One flag value is spread over several boxes: 5 has bits 0 and 2 set and ticks places 0 and 2
    // of chkPumpBehavior, leaving Check2, which is bit 1, empty.
    setTicked(chkPumpBehavior[0], MainSettingsBit(flags, 0));
    setTicked(Check2, MainSettingsBit(flags, 1));
    for (int b = 2; b < 8; ++b) {
        setTicked(chkPumpBehavior[b], MainSettingsBit(flags, b));
        setTicked(chkValve1[b], MainSettingsBit(of(m.Valve1), b));
        setTicked(chkValve2[b], MainSettingsBit(of(m.Valve2), b));
    }
    setText(Text3, MainSettingsModel::MinimumFlowText(of(m.MinimumFlow)));
    setText(txtPflowMin, MainSettingsModel::FlowLimitText(of(m.FlowMinimum)));
    setText(txtPflowMax, MainSettingsModel::FlowLimitText(of(m.FlowMaximum)));
    setText(txtBlowBackTime, MainSettingsModel::BlowBackText(of(m.BlowBackTime)));
    // This setting has a single value and no edited copy, because a click on the box writes it to
    // the unit at once.
    setTicked(Check3, m.SensorCondition);
    setTicked(ChkDataStorage, of(m.DataStorage));
    setText(txtMMCTickTime, Num(of(m.StoragePeriod)));
    setText(txtMMCFileNr, Num(of(m.FileNumber)));
    setTicked(chkResultHead, of(m.ResultHead) == 1);
    setTicked(chkResultSize, of(m.ResultSize) == 1);
    setText(txtResultSize, Num(of(m.ResultSizeMB)));
    {
        const QSignalBlocker block(cbAddr485);
        cbAddr485->setCurrentIndex(MainSettingsModel::AddressListIndex(of(m.Rs485Address)));
    }
    // Displays.
    for (int i = 0; i < DisplayCount; ++i) {
        // The value is stored the other way round: 0 means that the box is ticked.
        setTicked(chkDispAux[i], of(m.AuxDisplay[i]) == 0);
        const int source = of(m.DisplaySource[i]);
        lblDisplay[i]->setText(MainSettingsModel::DisplaySourceText(ctx_, source));
        lblDisplay[i]->setToolTip(ctx_.text(MainSettingsModel::DisplaySourceToolTipKey(source)));
        // The clamp keeps the place within the display's own three options: code 7 for display 4
        // gives place 14. Unclamped it would check an option of another display or leave the
        // array.
        optDispModeWhenM[3 * i + std::clamp(of(m.ModeM[i]), 0, 2)]->setChecked(true);
        optDispModeWhenMAOdd[3 * i + std::clamp(of(m.ModeOdd[i]), 0, 2)]->setChecked(true);
        optDispModeWhenMAEven[3 * i + std::clamp(of(m.ModeEven[i]), 0, 2)]->setChecked(true);
    }
    // Purging mode 2: the displays show the text "Pur" while the unit purges.
    optDispModeWhenPurging[std::clamp(of(m.PurgingMode), 0, 2)]->setChecked(true);
    setText(txtDispTime0, Num(of(m.ScreenTime0)));
    setText(txtDispTime1_2, Num(of(m.ScreenTime12)));
    fillAux(copy);
    Loading = wasFilling;
}

// The second half of WypelnijFormeWgTablic, called while Loading is set. It shows the auxiliary
// channel and the service pages, and derives from the model which of those controls can be used.
void frmMainSettings::fillAux(Copy copy) {
    const MainSettingsModel& m = m_;
    auto of = [copy](const auto& pair) { return CopyOf(pair, copy); };
    const int config = of(m.Configuration);
    // Three bits of one number choose one option each: 5 has bits 0 and 2 set and checks place 1
    // for open, place 0 for the auxiliary route and place 1 for the pressure.
    optGasRouteTypeOpen[MainSettingsBit(config, 0) ? 1 : 0]->setChecked(true);
    optGasRouteTypeAux[MainSettingsBit(config, 1) ? 1 : 0]->setChecked(true);
    optGasRouteTypePress[MainSettingsBit(config, 2) ? 1 : 0]->setChecked(true);
    const int option = MainSettingsModel::DeviceConfigurationOption(config);
    for (int k = 0; k < 4; ++k) {
        // Another code selects no option.
        optDevConfiguration[k]->setAutoExclusive(false);
        optDevConfiguration[k]->setChecked(k == option);
        optDevConfiguration[k]->setAutoExclusive(true);
    }
    setText(txtMediumPressLimit, MainSettingsModel::PressureLimitText(of(m.PressureLimit)));
    for (int i = 0; i < AuxRowCount; ++i) {
        const bool enabled = m.AuxRowEnabled(copy, i);
        // The mask marks what is left out: with the value 4, bit 2 is set and row 2 is shown
        // without a tick. CutOff on the next line is stored directly.
        setTicked(Check4[i], !MainSettingsBit(of(m.AuxMask), i));
        setTicked(Check5[i], of(m.CutOff[i]));
        Check4[i]->setEnabled(enabled);
        Check5[i]->setEnabled(enabled);
    }
    // Bit 0 turns on the measuring time, bit 1 the holdoff time together with the thresholds. The
    // spinners and boxes below are enabled by the same bits.
    const int conditions = of(m.AuxConditions);
    setTicked(chkAuxMode[0], MainSettingsBit(conditions, 0));
    setTicked(chkAuxMode[1], MainSettingsBit(conditions, 1));
    // The spinners report through their own events, which a QSignalBlocker does not hold back.
    // What keeps these writes out of the model is the test of Loading in spinnerChanged.
    if (spinMeasure_ != nullptr) {
        spinMeasure_->put(tiklo::ValueSeconds, of(m.AuxMeasureTime));
        spinMeasure_->put(tiklo::Enabled, MainSettingsBit(conditions, 0));
    }
    if (spinHoldoff_ != nullptr) {
        spinHoldoff_->put(tiklo::ValueSeconds, of(m.AuxHoldoffTime));
        spinHoldoff_->put(tiklo::Enabled, MainSettingsBit(conditions, 1));
    }
    const bool withAux = m.WithAux(copy);
    const VariableTable& table = VariableTableOf(ctx_);
    for (int i = 0; i < AuxRowCount; ++i) {
        setText(txtAuxCutOff[i], m.ThresholdText(ctx_, copy, i));
        txtAuxCutOff[i]->setEnabled(MainSettingsBit(conditions, 1));
        QString unit = QStringLiteral("---");
        // A unit is shown when the auxiliary channel is in use, the row is present and its name is
        // found in the table; otherwise the dashes stay. The slot is tested before it is used as
        // an index.
        if (withAux && m.RowPresent[i]) {
            const int b = FindBlockIndex(ctx_, m.RowName[i]);
            if (VariableTable::IsSlot(b) && b != VariableTable::NoneSlot)
                unit = PhysicalUnitName(table[b].Unit, m.TypeCode);
        }
        lblAuxChCut[14 + i]->setText(unit);
    }
    LayoutDisplays(copy);
    // The sensor's value as this window last knew it of its own unit.
    const int sensor = TcdCh4Correction(ctx_);
    setText(txtCH4Corr[0], MainSettingsModel::Ch4Text(sensor));
    lblCH4Corr->setText(MainSettingsModel::Ch4Text(sensor));
    // Here place 0 is the setting as read and place 1 the edited one, so the copy is turned into
    // an index by hand.
    setText(txtCH4Corr[1], MainSettingsModel::Ch4Text(m.Ch4CorrSetting[copy == DeviceCopy ? 0 : 1]));
}

// The rows of the displays page scroll, so the window's fitting leaves them alone: each mode option
// and AUX box takes the width of its text, the options of a group standing side by side.
void frmMainSettings::FitDisplayRows() {
    constexpr int gap = 8;
    int right = 0;
    for (int i = 0; i < DisplayCount; ++i) {
        chkDispAux[i]->resize(chkDispAux[i]->sizeHint().width(), chkDispAux[i]->height());
        right = std::max(right, chkDispAux[i]->geometry().right());
        for (auto* group : {&optDispModeWhenM, &optDispModeWhenMAOdd, &optDispModeWhenMAEven}) {
            // Options are set side by side with 16 pixels between them: widths of 100 and 120 give
            // starts at 8, 124 and 260. The final x is the width the frame needs, and the frame is
            // made wider but not narrower.
            int x = gap;
            for (int k = 0; k < 3; ++k) {
                QRadioButton* option = (*group)[3 * i + k];
                option->setGeometry(x, option->y(), option->sizeHint().width(), option->height());
                x += option->width() + 2 * gap;
            }
            QWidget* frame = (*group)[3 * i]->parentWidget();
            frame->resize(std::max(frame->width(), x), frame->height());
            right = std::max(right, frame->geometry().right());
        }
    }
    // The content takes the width of the widest row, and the scroll area shows a horizontal bar
    // when that does not fit. The separators are stretched to match, with the same margin on both
    // sides.
    frmScrollDsp->resize(std::max(frmScrollDsp->width(), right + gap), frmScrollDsp->height());
    for (QFrame* line : lineDisplays)
        line->resize(frmScrollDsp->width() - 2 * line->x(), line->height());
}

// Stacks the display rows from the top, with top carrying the start of the next row. A row's
// height depends on which mode frames it shows, so this has to run again after an edit that
// changes them, such as a tick of an AUX box.
void frmMainSettings::LayoutDisplays(Copy copy) {
    const int offered = MainSettingsModel::DisplayRowsOffered(m_.TypeCode);
    chkTwinConfDetails->setVisible(m_.TwinBoxVisible(copy));
    setTicked(chkTwinConfDetails, m_.TwinDisplaySet);
    int top = 0;
    const int gap = Twips(40);
    int bottom = 0;
    for (int i = 0; i < DisplayCount; ++i) {
        const DisplayRowLayout row = m_.DisplayLayout(copy, i);
        // Rows beyond the number offered for this device type are hidden. They are still moved,
        // but do not count towards the height of the content.
        const bool shown = i < offered;
        for (QWidget* w : std::initializer_list<QWidget*>{lblDispNo[i], lblDisplay[i], CmdDispChange[i]})
            w->setVisible(shown);
        lblDisplay[i]->move(lblDisplay[i]->x(), top);
        CmdDispChange[i]->move(CmdDispChange[i]->x(), top);
        lblDispNo[i]->move(lblDispNo[i]->x(), top + Twips(35));
        chkDispAux[i]->move(chkDispAux[i]->x(), top + Twips(35));
        chkDispAux[i]->setVisible(shown && row.auxBoxVisible);
        // QRect::bottom gives the last pixel inside the rectangle: a control at 10 with a height
        // of 20 ends at 29, so 1 is added to reach the first free pixel.
        int y = std::max(lblDisplay[i]->geometry().bottom(), CmdDispChange[i]->geometry().bottom()) + 1 + gap;
        frmDispModeWhenM[i]->move(frmDispModeWhenM[i]->x(), y);
        frmDispModeWhenM[i]->setVisible(shown && row.measureFrame);
        // Without the measuring frame y stays where it was, and the two auxiliary frames move up
        // into the free space.
        if (row.measureFrame)
            y = frmDispModeWhenM[i]->geometry().bottom() + 1 + gap;
        frmDispModeWhenMAEven[i]->move(frmDispModeWhenMAEven[i]->x(), y);
        frmDispModeWhenMAEven[i]->setVisible(shown && row.auxFrames);
        // The odd frame stands below the even one. Its position is worked out from the height of
        // the even frame, which holds for hidden frames as well.
        frmDispModeWhenMAOdd[i]->move(frmDispModeWhenMAOdd[i]->x(), y + frmDispModeWhenMAEven[i]->height() + gap);
        frmDispModeWhenMAOdd[i]->setVisible(shown && row.auxFrames);
        // The height of the separator: below the last frame the row shows, or directly below the
        // button when it shows none.
        int line;
        if (row.auxFrames)
            line = frmDispModeWhenMAOdd[i]->geometry().bottom() + 1 + Twips(200);
        else if (row.measureFrame)
            line = frmDispModeWhenM[i]->geometry().bottom() + 1 + Twips(200);
        else
            line = CmdDispChange[i]->geometry().bottom() + 1;
        // A separator needs a following row that is also offered and at least one frame above it.
        // With 3 rows offered, rows 0 and 1 can have one and row 2 cannot.
        const bool lines = shown && i < DisplayCount - 1 && i + 1 < offered && (row.auxFrames || row.measureFrame);
        lineDisplays[2 * i]->move(lineDisplays[2 * i]->x(), line);
        lineDisplays[2 * i + 1]->move(lineDisplays[2 * i + 1]->x(), line + Twips(20));
        lineDisplays[2 * i]->setVisible(lines);
        lineDisplays[2 * i + 1]->setVisible(lines);
        if (shown)
            bottom = std::max(bottom, line + Twips(50));
        top = line + (lines ? Twips(200) : Twips(115));
    }
    // The content is at least as high as the visible area, so the vertical bar has something to
    // scroll only when the rows need more room.
    frmScrollDsp->resize(frmScrollDsp->width(), std::max(bottom, picScrollDisp->viewport()->height()));
    frmDispTime->setVisible(!IsStandaloneAnalyser(m_.TypeCode));
}

// ---- Marking ----

void frmMainSettings::bindMarks() {
    // Ties the entries of the mark list to controls by object name, so the names given to Place
    // must match that list. marks_ keeps pointers into the list, which therefore has to outlive
    // the window.
    for (const ChangeMark& mark : ChangeMarks()) {
        QWidget* control = findChild<QWidget*>(mark.control);
        // Stops a debug build when a name matches no control. In a build without assertions the
        // entry is left out and that setting gets no mark.
        Q_ASSERT_X(control != nullptr, "frmMainSettings", qPrintable(mark.control));
        if (control != nullptr)
            marks_.push_back({control, &mark});
    }
}

void frmMainSettings::MarkChangedSettings() {
    if (Loading)
        return;
    // Whether a control is marked is decided from the model, not from the text in the control, so
    // a handler has to update the model before it asks for the marks.
    for (const Mark& mark : marks_)
        MarkChanged(mark.control, mark.mark->changed(m_));
    // The pressure limit can be edited only while the second pressure option is checked. This is
    // settled here because the marking follows the clicks on both options.
    const bool overpressure = optGasRouteTypePress[1]->isChecked();
    txtMediumPressLimit->setEnabled(overpressure);
    lblMediumPressLimit->setEnabled(overpressure);
    MarkChangedPages();
}

void frmMainSettings::MarkChangedPages() {
    // The colour set here is more than decoration: Unload looks for it to decide whether there are
    // unsaved changes. An edit that skips this step would not be noticed on closing.
    const std::vector<int> changed = m_.ChangedPages(PageVisible);
    for (QTreeWidgetItem* node : Nodes(treeSettings)) {
        const int tab = node->data(0, Qt::UserRole).toString().mid(1).toInt();
        const bool red = std::find(changed.begin(), changed.end(), tab) != changed.end();
        node->setForeground(0, QColor(red ? ChangedColour : UnchangedColour));
    }
}

// ---- Reading and saving ----

void frmMainSettings::readAndShow() {
    const bool wasFilling = Loading;
    Loading = true;
    {
        // The operation and the hourglass end before the controls are filled, as filling them
        // works from the model.
        const OperationScope operation(ctx_, this);
        const HourglassPointer hourglass;
        ReadMainSettings(ctx_, m_);
    }
    // Replaces the edited copy with the values just read, so edits not yet saved are gone after
    // this call. SaveClick uses that to show what the unit holds after a save.
    m_.TakeEditedValues();
    WypelnijFormeWgTablic(EditedCopy);
    UpdateResultSizeEnabled();
    Loading = wasFilling;
    MarkChangedSettings();
}

// The window is disabled for the whole save, through the message and the new read, so nothing can
// be edited between writing and showing. The operation covers the same span, while the hourglass
// ends before a message appears.
void frmMainSettings::SaveClick() {
    const OperationScope operation(ctx_, this);
    setEnabled(false);
    MainSettingsSaveResult result;
    {
        const HourglassPointer hourglass;
        result = SaveMainSettings(ctx_, m_);
    }
    // The store command is sent only after the sequence went through, and its result takes the
    // place of the first one. A store that fails still counts as answered, so the window is read
    // again in that case too.
    if (result.ok)
        result = storeSavedSettings();
    if (result.ok) {
        ctx_.ui().messageWithKeys(QStringLiteral("TxtMsg_066"), ctx_.text(QStringLiteral("TxtMsg_066")),
                                  QStringLiteral("TxtMSet_001"), ctx_.text(QStringLiteral("TxtMSet_001")),
                                  MsgButtons::Ok, MsgIcon::Information);
    } else {
        ReportSaveFailure(ctx_, m_, result);
    }
    // A save the unit answered in part or in whole: the window shows what the unit holds now. One that
    // wrote nothing keeps the user's edits.
    if (result.unitAnswered)
        readAndShow();
    setEnabled(true);
}

// The save used on closing. Unlike SaveClick it reports failures only and does not read the unit
// again, since the window is about to go; false tells the caller that the save did not succeed.
bool frmMainSettings::saveForClose() {
    const OperationScope operation(ctx_, this);
    MainSettingsSaveResult result;
    {
        const HourglassPointer hourglass;
        result = SaveMainSettings(ctx_, m_);
    }
    if (result.ok)
        result = storeSavedSettings();
    if (!result.ok) {
        ReportSaveFailure(ctx_, m_, result);
        return false;
    }
    return true;
}

MainSettingsSaveResult frmMainSettings::storeSavedSettings() {
    // The writes after the sequence's own store command (address, target temperature, card, valves,
    // display sources) are kept by the unit only through this one: a store without an answer is a
    // failed save, reported as its own step.
    MainSettingsSaveResult result;
    result.unitAnswered = true; // the sequence before it was answered
    result.ok = SendStoreSettings(ctx_);
    if (!result.ok)
        ctx_.get<MainSettingsState>().SaveStep = ctx_.text(QStringLiteral("TxtMSet_Store"));
    return result;
}

// Goes through the nodes in the order SelectNode counts them and takes the first one in the
// changed colour as a sign of unsaved edits. The question itself is left to ConfirmClose, which is
// given saveForClose to call.
bool frmMainSettings::Unload(bool /*byProgram*/) {
    bool unsaved = false;
    int index = 0;
    for (QTreeWidgetItem* node : Nodes(treeSettings)) {
        ++index;
        if (node->foreground(0).color() == QColor(ChangedColour)) {
            unsaved = true;
            break;
        }
        if (node == treeSettings->currentItem())
            SaveIni(ctx_, MainSettingsSection, QStringLiteral("ActiveNode"), Num(index));
    }
    return ConfirmClose(ctx_, unsaved,
                        {{QStringLiteral("TxtMsg_073"), QStringLiteral("TxtMsg_068")}, QStringLiteral("Txt_Warning"),
                         MsgIcon::Warning},
                        [this] { return saveForClose(); });
}

// ---- Handlers ----

void frmMainSettings::chooseDisplaySource(int display) {
    // The chosen source is shown in a label, not in an editable box, so after the model has taken
    // it the window is filled again from the edited copy to show its text and tooltip.
    m_.TypeDisplaySource(display, PickVariable(ctx_, this, m_.DisplaySource[display].edited, true));
    WypelnijFormeWgTablic(EditedCopy);
    MarkChangedSettings();
}

// Serves both spinners: holdoff chooses which one is read and which time the model sets. The model
// gets both the text and the seconds of the control.
void frmMainSettings::spinnerChanged(bool holdoff) {
    ControlInterface* spinner = holdoff ? spinHoldoff_ : spinMeasure_;
    if (Loading || spinner == nullptr)
        return;
    m_.TypeAuxTime(holdoff, spinner->get(tiklo::ValueTime).toString(), spinner->get(tiklo::ValueSeconds).toInt());
    MarkChangedSettings();
}

// Writes the edited setting of the central unit into the sensor. The box and label first show the
// value being sent; the label is then set to what the sensor is known to hold.
void frmMainSettings::transferToSensor() {
    const OperationScope operation(ctx_, this);
    setText(txtCH4Corr[0], txtCH4Corr[1]->text());
    lblCH4Corr->setText(txtCH4Corr[1]->text());
    // What the sensor holds is taken from the read that ends the write (unknown when it failed).
    const bool written = WriteTcdCh4Correction(ctx_, m_.Ch4CorrSetting[1]);
    const int sensor = TcdCh4Correction(ctx_);
    lblCH4Corr->setText(MainSettingsModel::Ch4Text(sensor));
    // The write counts as done only if it was reported as done and the value read back equals the
    // one sent. Either one alone is not enough.
    if (!written || sensor != m_.Ch4CorrSetting[1])
        ctx_.ui().messageKey(QStringLiteral("TxtMSet_Ch4NotWritten"), MsgButtons::Ok, MsgIcon::Critical);
}

void frmMainSettings::connectHandlers() {
    // Both signals are needed: moving with the keys changes the current node without a click, and
    // a click on the node that is current already changes nothing.
    connect(treeSettings, &QTreeWidget::itemClicked, this, [this] { ShowSelectedPage(); });
    connect(treeSettings, &QTreeWidget::currentItemChanged, this, [this] { ShowSelectedPage(); });
    connect(Command3, &QPushButton::clicked, this, [this] { SaveClick(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { close(); });
    connectResultPages();
    connectWorkingPages();
    connectDisplayPage();
    connectAuxPages();
}

// A user's edit (or a dialog's, written into the box as a user would): the model takes it, the box
// shows the text its rule ends with, marks follow. The window's own writes block the signals.
void frmMainSettings::onEdit(QLineEdit* box, std::function<void(const QString&)> take) {
    connect(box, &QLineEdit::textChanged, this, [this, take = std::move(take)](const QString& text) {
        // Stops changes that arrive while the window is being filled, in case a write was made
        // without blocking the signals.
        if (Loading)
            return;
        take(text);
        MarkChangedSettings();
    });
}

void frmMainSettings::rewriteBox(QLineEdit* box, const QString& text) {
    // Writing the text moves the cursor to the end and clears the undo history, so a text that is
    // right already is left alone.
    if (box->text() != text)
        setText(box, text);
}

// A box with a rule that rewrites its text (limits, a default for what is no number): while the user
// types, the model takes what the rule makes of the text and the box keeps the keys; when the edit is
// done (Enter, or the focus leaves the box) the rule's text replaces the typed one. A value being
// typed is never turned into another on its way ("0,9" of "0,91" is no "1,0").
void frmMainSettings::onRule(QLineEdit* box, std::function<QString(const QString&)> rule) {
    // The rule runs at each keystroke and its result is dropped here, so it has to cope with
    // unfinished text such as a lone minus sign or an empty box.
    onEdit(box, [rule](const QString& t) { rule(t); });
    // editingFinished can also come when nothing was typed, as on leaving the box. A rule must
    // therefore give back the same value for the text it produced itself.
    connect(box, &QLineEdit::editingFinished, this, [this, box, rule] {
        if (Loading)
            return;
        rewriteBox(box, rule(box->text()));
        MarkChangedSettings();
    });
}

// clicked comes from the user and not from setChecked, so filling the window does not get here. A
// plain push button passes false, and its handler ignores the argument.
void frmMainSettings::onClick(QAbstractButton* button, std::function<void(bool)> take) {
    connect(button, &QAbstractButton::clicked, this, [this, button, take = std::move(take)] {
        if (Loading)
            return;
        take(button->isChecked());
        MarkChangedSettings();
    });
}

// Result calculation: pages 11 to 15.
void frmMainSettings::connectResultPages() {
    onClick(Option1[0], [this](bool) { m_.TypeCo2FromO2(true); });
    onClick(Option1[1], [this](bool) { m_.TypeCo2FromO2(false); });
    onRule(txtNOinNOx, [this](const QString& t) { return m_.TypeNoShare(t); });
    // rewriteBox blocks the signal of the box, so the default is given to the model directly,
    // through the same rule as typed text.
    onClick(Command2, [this](bool) { rewriteBox(txtNOinNOx, m_.TypeNoShare(MainSettingsModel::DefaultNoShareText())); });
    onEdit(txtFuelName, [this](const QString& t) { m_.TypeFuelName(t); });
    // A fuel parameter shows, once its edit is done, the value a save stores (its tenths, hundredths...).
    for (int p = 0; p < FuelParameterCount; ++p)
        onRule(fuelBoxes[p], [this, p](const QString& t) {
            m_.TypeFuelParameter(FuelParameter(p), t);
            return MainSettingsModel::FuelParameterText(FuelParameter(p), m_.fuel(FuelParameter(p)).edited);
        });
    // Toggled, not clicked: the standard fuel dialog ticks the box as a user would.
    connect(chkFuelType, &QCheckBox::toggled, this, [this](bool on) {
        if (Loading)
            return;
        m_.TypeGaseousFuel(on);
        Label17->setText(ctx_.text(MainSettingsModel::HeatingValueUnitKey(on)));
        MarkChangedSettings();
    });
    // The standard fuel dialog writes into the fuel boxes as a user would.
    connect(Command5, &QPushButton::clicked, this, [this] {
        ctx_.get<CoreState>().CallerForm = this;
        ctx_.windows().open(WindowName::diaFuel, ShowStyle::Modal, this);
    });
    for (int i = 0; i < MgFactorCount; ++i)
        onEdit(Text1[i], [this, i](const QString& t) { m_.TypeMgFactor(i, t); });
    onClick(Command4, [this](bool) {
        // One button resets the whole table. The model is told of each factor beside its box, as
        // setText does not signal, and the marks are updated once, after the loop, by onClick.
        const QStringList defaults = MainSettingsModel::DefaultMgFactorTexts();
        for (int i = 0; i < MgFactorCount; ++i) {
            setText(Text1[i], defaults[i]);
            m_.TypeMgFactor(i, defaults[i]);
        }
    });
    onRule(txtPitotFactor, [this](const QString& t) { return m_.TypePitotFactor(t); });
    onClick(Command6, [this](bool) { rewriteBox(txtPitotFactor, m_.TypePitotFactor(QStringLiteral("1"))); });
    onClick(Command9, [this](bool) { rewriteBox(txtPitotFactor, m_.TypePitotFactor(PlainNumber(0.84))); });
}

// Working parameters: the target temperature, the pump and flow, the blow-back time and the sensor
// condition (pages 21 to 24); then the recording pages.
void frmMainSettings::connectWorkingPages() {
    onClick(chkTargetActive, [this](bool on) { m_.TypeTargetActive(on); });
    onEdit(txtTargetTemp, [this](const QString& t) { m_.TypeTargetTemperature(t); });
    onEdit(txtTargetHysteresis, [this](const QString& t) { m_.TypeTargetHysteresis(t); });
    // Sets 28, 1 and a tick as the defaults. The controls are written with their signals blocked,
    // so the three calls that follow bring the model into line with them.
    onClick(Command7, [this](bool) {
        setText(txtTargetTemp, QStringLiteral("28"));
        setText(txtTargetHysteresis, QStringLiteral("1"));
        setTicked(chkTargetActive, true);
        m_.TypeTargetTemperature(txtTargetTemp->text());
        m_.TypeTargetHysteresis(txtTargetHysteresis->text());
        m_.TypeTargetActive(true);
    });
    connectPumpPage();
    onEdit(Text3, [this](const QString& t) { m_.TypeMinimumFlow(t); });
    onEdit(txtPflowMin, [this](const QString& t) { m_.TypeFlowLimit(false, t); });
    onEdit(txtPflowMax, [this](const QString& t) { m_.TypeFlowLimit(true, t); });
    onRule(txtBlowBackTime, [this](const QString& t) { return m_.TypeBlowBackTime(t); });
    // This box does not wait for Save: the click is written to the unit straight away. That is why
    // the handler changes no edited copy and sets no marks.
    connect(Check3, &QCheckBox::clicked, this, [this](bool on) {
        if (Loading)
            return;
        const OperationScope operation(ctx_, this);
        if (!WriteSensorCondition(ctx_, m_, on)) {
            // The box shows what the unit holds, not the click it did not take.
            setTicked(Check3, m_.SensorCondition);
            ctx_.ui().message("Error, don't save.", MsgButtons::Ok, MsgIcon::Critical);
        }
    });
    connectRecordingPages();
}

// Page 22: the pump capacity in its box and its up-down, the pump's and the valves' flags.
void frmMainSettings::connectPumpPage() {
    // Brings the up-down, the box and the model to one value, whichever of them the change came
    // from; the caller sets the marks. The handlers below capture it by copy, since this local is
    // gone by the time they run.
    auto takePump = [this](int value) {
        {
            const QSignalBlocker block(UpDown1);
            UpDown1->setValue(value);
        }
        setText(txtPump, Num(value));
        m_.TypePumpCapacity(value);
    };
    // While typing, the up-down and the model follow the box; a text the rule refuses changes neither.
    // When the edit is done the box shows the value a save stores: the up-down's whole number, which is
    // the value kept when the rule refused the text.
    onEdit(txtPump, [this](const QString& t) {
        if (const std::optional<int> v = MainSettingsModel::PumpOfText(t)) {
            const QSignalBlocker block(UpDown1);
            UpDown1->setValue(*v);
            m_.TypePumpCapacity(*v);
        }
    });
    connect(txtPump, &QLineEdit::editingFinished, this, [this, takePump] {
        if (Loading)
            return;
        // With the up-down at 150, a text that is refused is replaced by 150 when the edit ends.
        takePump(MainSettingsModel::PumpOfText(txtPump->text()).value_or(UpDown1->value()));
        MarkChangedSettings();
    });
    // takePump sets the up-down again with its signals blocked, so this handler does not call
    // itself.
    connect(UpDown1, &QScrollBar::valueChanged, this, [this, takePump](int v) {
        if (Loading)
            return;
        takePump(v);
        MarkChangedSettings();
    });
    onClick(Command1, [takePump](bool) { takePump(200); });
    onClick(Check2, [this](bool on) { m_.TypePumpFlag(1, on); });
    // Bit 1 is missing from the list because it has its own box, Check2, connected just above.
    for (int b : {0, 2, 3, 4, 5, 6, 7})
        onClick(chkPumpBehavior[b], [this, b](bool on) { m_.TypePumpFlag(b, on); });
    for (int b = 2; b < 8; ++b) {
        onClick(chkValve1[b], [this, b](bool on) { m_.TypeValveFlag(1, b, on); });
        onClick(chkValve2[b], [this, b](bool on) { m_.TypeValveFlag(2, b, on); });
    }
}

// The memory card, the recording on the PC and the RS485 address (pages 25, 27 and 29).
void frmMainSettings::connectRecordingPages() {
    onClick(ChkDataStorage, [this](bool on) { m_.TypeDataStorage(on); });
    onEdit(txtMMCTickTime, [this](const QString& t) { m_.TypeStoragePeriod(t); });
    // Works beside the onEdit above, which has followed each keystroke. When the edit ends the
    // model may return another text; only then are the box, the model and the marks updated again.
    connect(txtMMCTickTime, &QLineEdit::editingFinished, this, [this] {
        const QString text = m_.StoragePeriodLostFocus(txtMMCTickTime->text());
        if (text != txtMMCTickTime->text()) {
            setText(txtMMCTickTime, text);
            m_.TypeStoragePeriod(text);
            MarkChangedSettings();
        }
    });
    onEdit(txtMMCFileNr, [this](const QString& t) { m_.TypeFileNumber(t); });
    // Resets the card settings to file number 0, a period of 30 and storage on. As the signals are
    // blocked, the model takes the values in separate calls.
    onClick(Command8, [this](bool) {
        setText(txtMMCFileNr, QStringLiteral("0"));
        setText(txtMMCTickTime, QStringLiteral("30"));
        setTicked(ChkDataStorage, true);
        m_.TypeFileNumber(txtMMCFileNr->text());
        m_.TypeStoragePeriod(txtMMCTickTime->text());
        m_.TypeDataStorage(true);
    });
    onClick(chkResultHead, [this](bool on) { m_.TypeResultHead(on); });
    // The tick also decides whether the size can be typed, so the box and its caption are enabled
    // or disabled right after the model has changed.
    onClick(chkResultSize, [this](bool on) {
        m_.TypeResultSize(on);
        UpdateResultSizeEnabled();
    });
    // This box has no handler for single keystrokes: the model gets the text when the edit ends,
    // and a mark appears then and not while typing.
    connect(txtResultSize, &QLineEdit::editingFinished, this, [this] {
        setText(txtResultSize, m_.ResultSizeLostFocus(txtResultSize->text()));
        MarkChangedSettings();
    });
    // activated is sent when the user picks an entry, even the one shown already, and not when the
    // window sets the index. If the model answers true, a message appears and the list goes back
    // to the address the model holds.
    connect(cbAddr485, &QComboBox::activated, this, [this](int index) {
        {
            const OperationScope operation(ctx_, this);
            const HourglassPointer hourglass;
            if (m_.ChooseRs485Address(ctx_, index)) {
                ctx_.ui().messageWithKeys(QStringLiteral("TxtMsg_154"), ctx_.text(QStringLiteral("TxtMsg_154")), {},
                                          windowTitle(), MsgButtons::Ok, MsgIcon::Information);
                const QSignalBlocker block(cbAddr485);
                cbAddr485->setCurrentIndex(MainSettingsModel::AddressListIndex(m_.Rs485Address.edited));
            }
        }
        MarkChangedSettings();
    });
}

// Page 26: the displays.
void frmMainSettings::connectDisplayPage() {
    for (int i = 0; i < DisplayCount; ++i) {
        connect(CmdDispChange[i], &QPushButton::clicked, this, [this, i] { chooseDisplaySource(i); });
        // The AUX tick changes which mode frames the row shows, so the rows have to be stacked
        // again.
        onClick(chkDispAux[i], [this, i](bool on) {
            m_.TypeAuxDisplay(i, on);
            LayoutDisplays(EditedCopy);
        });
        for (int k = 0; k < 3; ++k) {
            // The model gets the flat number and not the display and option apart: option 2 of
            // display 3 is 11.
            const int option = 3 * i + k;
            onClick(optDispModeWhenM[option], [this, option](bool) { m_.SelectDisplayMode(ModeGroup::Measure, option); });
            onClick(optDispModeWhenMAOdd[option],
                    [this, option](bool) { m_.SelectDisplayMode(ModeGroup::MeasureAuxOdd, option); });
            onClick(optDispModeWhenMAEven[option],
                    [this, option](bool) { m_.SelectDisplayMode(ModeGroup::MeasureAuxEven, option); });
        }
    }
    for (int k = 0; k < 3; ++k)
        onClick(optDispModeWhenPurging[k], [this, k](bool) { m_.SelectPurgingMode(k); });
    onRule(txtDispTime0, [this](const QString& t) { return m_.TypeScreenTime(0, t); });
    onRule(txtDispTime1_2, [this](const QString& t) { return m_.TypeScreenTime(1, t); });
    // Changes which rows and frames are shown, not a setting to be saved, so the layout is renewed
    // and no marks are set.
    connect(chkTwinConfDetails, &QCheckBox::clicked, this, [this](bool on) {
        m_.TwinDisplaySet = on;
        LayoutDisplays(EditedCopy);
    });
}

// The auxiliary channel (page 28, with its time spinners) and the service pages 91 and 92.
void frmMainSettings::connectAuxPages() {
    for (int k = 0; k < 2; ++k) {
        // The choices that fill the window again affect other controls: fillAux works out from the
        // model which rows, spinners and thresholds can be used. The pressure option needs no
        // refill, because marking switches its limit box.
        onClick(optGasRouteTypeAux[k], [this, k](bool) {
            m_.SelectGasRouteAux(k);
            WypelnijFormeWgTablic(EditedCopy);
        });
        onClick(optGasRouteTypePress[k], [this, k](bool) { m_.SelectWorkingPressure(k); });
        onClick(chkAuxMode[k], [this, k](bool on) {
            m_.TypeAuxMode(k, on);
            WypelnijFormeWgTablic(EditedCopy);
        });
    }
    for (int k = 0; k < 4; ++k)
        onClick(optDevConfiguration[k], [this, k](bool) {
            m_.SelectDeviceConfiguration(k);
            WypelnijFormeWgTablic(EditedCopy);
        });
    onEdit(txtMediumPressLimit, [this](const QString& t) { m_.TypePressureLimit(t); });
    for (int i = 0; i < AuxRowCount; ++i) {
        onClick(Check4[i], [this, i](bool on) {
            m_.TypeAuxVariable(i, on);
            LayoutDisplays(EditedCopy);
        });
        // A tick in row 4 is repeated in the box of row 6. setTicked blocks the signal, so no
        // handler runs for row 6 and the model is not told about that row from here.
        onClick(Check5[i], [this, i](bool on) {
            m_.TypeCutOff(i, on);
            if (i == 4)
                setTicked(Check5[6], on);
        });
        onEdit(txtAuxCutOff[i], [this, i](const QString& t) { m_.TypeThreshold(ctx_, i, t); });
    }
    // The interface may be missing, and then the page works without this spinner. Change and Lost
    // lead to the same handler, so the value is taken again when the control is left.
    if (spinMeasure_ != nullptr) {
        spinMeasure_->advise(tiklo::Change, [this](QVariantList&) { spinnerChanged(false); });
        spinMeasure_->advise(tiklo::Lost, [this](QVariantList&) { spinnerChanged(false); });
    }
    if (spinHoldoff_ != nullptr) {
        spinHoldoff_->advise(tiklo::Change, [this](QVariantList&) { spinnerChanged(true); });
        spinHoldoff_->advise(tiklo::Lost, [this](QVariantList&) { spinnerChanged(true); });
    }
    for (int k = 0; k < 2; ++k) {
        onRule(txtCH4Corr[k], [this](const QString& t) { return m_.TypeCh4Correction(t); });
    }
    // Takes the sensor's value from the label, which shows what was last known of the sensor, and
    // not from the box beside it, which can be edited. The value becomes an edit of the setting;
    // the click itself writes nothing to the unit.
    onClick(cmdTransfer, [this](bool) {
        setText(txtCH4Corr[1], lblCH4Corr->text());
        rewriteBox(txtCH4Corr[1], m_.TypeCh4Correction(lblCH4Corr->text()));
    });
    connect(Command10, &QPushButton::clicked, this, [this] { transferToSensor(); });
}

// Adds the functions that create the two windows on demand, with the owner as parent. The fuel
// dialog is registered here too, because the button on the fuel page opens it by name; this must
// have run before either window is opened that way.
void RegisterMainSettingsWindows(AppContext& ctx) {
    ctx.windows().add(WindowName::frmMainSettings,
                      [](AppContext& c, QWidget* owner) -> QWidget* { return new frmMainSettings(c, owner); });
    ctx.windows().add(WindowName::diaFuel, [](AppContext& c, QWidget* owner) -> QWidget* { return new diaFuel(c, owner); });
}

} // namespace tervo
