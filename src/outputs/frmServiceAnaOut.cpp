/*
 * Runs the calibration window for a unit's analog outputs, with one panel per output. A refresh
 * first has CzytajNastawyAnaOut read the unit into values_, then WypelnijAnaOut put values_ into
 * the boxes; a save goes the other way, through checkBoxes into a copy that is written only if the
 * boxes it needs all parse. readComplete_ ties the two together: after a failed read the boxes
 * show dashes and saving is refused. Beside this, a panel can be locked with its check box, which
 * forces its output to a typed value that the capture buttons copy into the calibration points.
 * Closing the window on a unit path releases the forced outputs.
 */
#include "outputs/frmServiceAnaOut.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/Conversions.h"
#include "core/CoreState.h"
#include "core/FileWriter.h"
#include "core/GasTables.h"
#include "core/IniFiles.h"
#include "core/MainWindowSeams.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "link/Commands.h"
#include "link/Dispatcher.h"
#include "link/LinkFacts.h"
#include "link/UnitRoute.h"
#include "outputs/CellAccess.h"
#include "outputs/OutputSettings.h"
#include "outputs/OutputWindows.h"
#include "variables/VariableState.h"
#include "variables/VariableTable.h"
#include "variables/VariableWindows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace tervo {

namespace {

// Panel grid in twips. Each step is the panel size plus a gap of 120, so panel 5 (column 1, row 1)
// starts at 120 + 3180 = 3300 across and 120 + 3600 = 3720 down. Four columns give the window
// width, 120 + 4 * 3180 = 12840, and two rows end at 7320, where the lower frames begin. Change
// one of these and the others must follow.
constexpr int PanelLeft = 120;
constexpr int PanelTop = 120;
constexpr int PanelWidth = 3060;
constexpr int PanelHeight = 3480;
constexpr int PanelStepX = 3180;
constexpr int PanelStepY = 3600;
constexpr int ServiceAnaOutWindowWidth = 12840;
constexpr int WindowHeight = 8760;
constexpr int DigitsEntry = 1; // "Digs" in the unit list; 0 is "mV/uA"

// The order matters beyond the display: ForceOutputValue adds the list index to
// ForceMode::Engineering to get the mode it sends, and digitsSelected compares the index with
// DigitsEntry.
const char* const UnitEntries[2] = {"mV/uA", "Digs"};

bool InRange(int v, int lowest, int highest) {
    return v >= lowest && v <= highest;
}

// The shift is relative to the current place, so moves add up. ArrangeCalibrationPanels builds on
// this and must run only once for a window.
void MoveBy(QWidget* w, int dxTwips, int dyTwips) {
    w->move(w->x() + Twips(dxTwips), w->y() + Twips(dyTwips));
}

// An auto-exclusive radio button ignores being unchecked while it is the checked one of its group,
// so exclusivity is lifted for the change and then put back. setChecked emits no clicked signal,
// so showing a value here never runs optPaDrel_Click.
void Check(QRadioButton* option, bool on) {
    option->setAutoExclusive(false);
    option->setChecked(on);
    option->setAutoExclusive(true);
}

// Builds one CSV field: inner quotes are doubled and the whole is enclosed, so the text 4"2
// becomes "4""2" and commas in it do not split the field.
QString Quoted(const QString& text) {
    QString q = text;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

} // namespace

// ---- The arrow pair ----

OutputUpDown::OutputUpDown(QWidget* parent) : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this)) {
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    // One step per press; the release (which forces the output) comes once, after the step.
    for (QToolButton* b : {up_, down_})
        connect(b, &QToolButton::released, this, &OutputUpDown::MouseUp);
    // At either end of the range the clamp swallows the step, but the release still signals, so
    // the window forces the same value once more.
    connect(up_, &QToolButton::pressed, this, [this] { setValue(value_ + 1); });
    connect(down_, &QToolButton::pressed, this, [this] { setValue(value_ - 1); });
}

// Changes the value without any signal, which lets Text5_Change bring the arrows in line with
// typed text without triggering a forcing or a loop.
void OutputUpDown::setValue(int v) {
    value_ = std::clamp(v, min_, max_);
}

// The maximum is never let below the minimum, because std::clamp is undefined for reversed bounds.
// The held value is clamped again at once, so value() fits the new range straight away.
void OutputUpDown::setRange(int minimum, int maximum) {
    min_ = minimum;
    max_ = std::max(minimum, maximum);
    setValue(value_);
}

// The lower button takes the odd pixel: a height of 25 gives 12 above and 13 below, with no gap.
void OutputUpDown::resizeEvent(QResizeEvent* /*event*/) {
    const int half = height() / 2;
    up_->setGeometry(0, 0, width(), half);
    down_->setGeometry(0, half, width(), height() - half);
}

// ---- The window ----

frmServiceAnaOut::frmServiceAnaOut(AppContext& ctx, QWidget* parent, CalibrationBoard board)
    : ServiceWindow(ctx, parent, OnClose::Nothing), board_(board) {
    // Zeros written to the two release cells free every output the unit holds forced, whatever the
    // cells held: a command, not a setting read and written back.
    WritesUnread({{CalibrationCell::ReleaseOutputs[0], CalibrationCell::ReleaseOutputs[1]}});
    // The paths and the unit type are settled before anything else, as the layout, the captions
    // and the first read all depend on them.
    const LinkFacts& ls = LinkFactsOf(ctx_);
    paths_ = CalibrationPaths::Of(ls);
    unitType_ = UnitTypeCode(ctx_);
    for (int& s : values_.source)
        s = VariableTable::NoneSlot;
    buildControls();

    ArrangeCalibrationPanels();
    LocaliseCaptions();
    QStringList levels;
    for (int v = 0; v <= 255; ++v)
        levels << QString::number(v);
    // The entries are the numbers 0 to 255 in order, so a list index is the wiring byte itself,
    // and both showing and saving use it without a conversion.
    Combo3->addItems(levels);
    for (int panel = 0; panel < CalibrationPanelCount; ++panel) {
        Combo2[panel]->addItems({QLatin1String(UnitEntries[0]), QLatin1String(UnitEntries[1])});
        Combo2[panel]->setCurrentIndex(DigitsEntry);
        // Digits have just been selected, so the starting range is the one for digits.
        // Combo2_Click sets the range again when the user picks another unit.
        UpDown1[panel]->setRange(0, ForceMaximum(true, true));
    }
    // A kept lock time that is no whole number from 1 to 255 gives way to the default.
    lockTime_ = ParseLockTime(ReadIni(ctx_, QStringLiteral("AnaOutIso"), QStringLiteral("LockDIG"), QStringLiteral("10")))
                    .value_or(10);
    // The first read has to wait until the lists are filled and the lock time is loaded, because
    // WypelnijAnaOut selects an entry of Combo3 and writes the lock time into its box.
    RefreshAnaOut();
    loaded_ = true;
}

frmServiceAnaOut::~frmServiceAnaOut() {
    DetachTextBoxes(this);
}

void frmServiceAnaOut::buildControls() {
    const char* name = board_ == CalibrationBoard::Mixed ? WindowName::frmServiceAnaOut : WindowName::frmServiceAnaOutIonly;
    DesignWindow(this, name, ServiceAnaOutWindowWidth, WindowHeight,
                 Caption::Literal("Analog outputs calibration"));
    for (int panel = 0; panel < CalibrationPanelCount; ++panel)
        buildPanel(panel);

    Place(frmPinLayout, this, "frmPinLayout", {120, 7320, 3060, 1260}, Caption::Literal("Pin Layout"));
    Place(Combo3, frmPinLayout, "Combo3", {120, 300, 900, 315});
    const char* pins[3] = {"kolva: 0", "minikolva: 1", "D-type sensor: 2"};
    for (int i = 0; i < 3; ++i)
        Place(lblPinLayout, i, frmPinLayout, "lblPinLayout", {1140, 300 + 300 * i, 1800, 255}, Caption::Literal(pins[i]));

    Place(frmPaDrel, this, "frmPaDrel", {3300, 7320, 3060, 1260}, Caption::Literal("PaDrel"));
    Place(lblPaDrel, frmPaDrel, "lblPaDrel", {120, 300, 2820, 255}, Caption::Literal("Tryb pracy wyjścia analogowego:"));
    Place(optPaDrel, 0, frmPaDrel, "optPaDrel", {120, 600, 2820, 255}, Caption::Literal("U (napieciowe)"));
    Place(optPaDrel, 1, frmPaDrel, "optPaDrel", {120, 900, 2820, 255}, Caption::Literal("I (pradowe)"));
    frmPaDrel->hide();

    // Starts in the same spot as frmPaDrel, both hidden. For types 144 and 152, which can show
    // frmPaDrel, ArrangeCalibrationPanels moves them apart: frmPaDrel goes to 3720 down and ends
    // at 4980, and this frame goes to 3720 + 1260 + 60 = 5040.
    Place(frmTimeLock, this, "frmTimeLock", {3300, 7320, 3060, 720}, Caption::Literal("Set DIG"));
    Place(lblTimeLock, frmTimeLock, "lblTimeLock", {120, 330, 1500, 255}, Caption::Literal("Lock the value of"));
    Place(txtTimeLock, frmTimeLock, "txtTimeLock", {1680, 270, 600, 315});
    txtTimeLock->setText(QStringLiteral("10"));
    Place(lblTimeLockUnit, frmTimeLock, "lblTimeLockUnit", {2340, 330, 600, 255}, Caption::Literal("sek"));
    frmTimeLock->hide();

    Place(Command1, this, "Command1", {9660, 7440, 1440, 495}, "Txt_Refresh");
    Place(Command2, this, "Command2", {11220, 7440, 1440, 495}, "Txt_Factory");
    Place(Command3, this, "Command3", {9660, 8040, 1440, 495}, "Txt_Save");
    Place(CancelButton, this, "CancelButton", {11220, 8040, 1440, 495}, "Txt_Close");
    Place(Command4, frmOut1[0], "Command4", {120, 3060, 1400, 315}, Caption::Literal("Rec"));
    Place(Command5, frmOut1[4], "Command5", {120, 3060, 1400, 315}, Caption::Literal("Rec"));
    Place(Text7, frmOut1[0], "Text7", {1560, 3060, 1380, 315});
    for (QWidget* w : std::initializer_list<QWidget*>{Command4, Command5, Text7})
        w->hide();

    connect(Command1, &QPushButton::clicked, this, &frmServiceAnaOut::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmServiceAnaOut::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &frmServiceAnaOut::Command3_Click);
    connect(CancelButton, &QPushButton::clicked, this, &frmServiceAnaOut::CancelButton_Click);
    connect(Command4, &QPushButton::clicked, this, &frmServiceAnaOut::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &frmServiceAnaOut::Command5_Click);
    // The clicked signal comes from the user alone, so the window can set these options from
    // values_ without writing to the unit.
    for (int i = 0; i < 2; ++i)
        connect(optPaDrel[i], &QRadioButton::clicked, this, [this, i] { optPaDrel_Click(i); });
    connect(txtTimeLock, &QLineEdit::textChanged, this, &frmServiceAnaOut::txtTimeLock_Change);
    connect(txtTimeLock, &QLineEdit::editingFinished, this, &frmServiceAnaOut::txtTimeLock_LostFocus);
}

// Builds panel p in a grid of four columns and wires its controls with p captured, so one set of
// handlers serves all panels. It relies on board_ alone; the adjustments for the unit type come
// later in ArrangeCalibrationPanels.
void frmServiceAnaOut::buildPanel(int p) {
    // Design captions; LocaliseCaptions gives the texts of the language.
    static const char* const extraCurrent[4] = {"Out I5 (0/4..20mA)", "Out I6 (0/4..20mA)", "Out I7 (0/4..20mA)",
                                                "Out I8 (0/4..20mA)"};
    const bool extra = board_ == CalibrationBoard::CurrentOnly && p < 4;
    QGroupBox* f = Place(frmOut1, p, this, "frmOut1",
                         {PanelLeft + PanelStepX * (p % 4), PanelTop + PanelStepY * (p / 4), PanelWidth, PanelHeight},
                         extra ? Caption::Literal(extraCurrent[p]) : Caption());
    const bool current = PanelIsCurrent(p, board_);
    Place(Label5, p, f, "Label5", {120, 300, 900, 255}, "TxtSAO_003");
    Place(btnChannel, p, f, "btnChannel", {1080, 240, 1860, 375});
    Place(Text5, p, f, "Text5", {120, 270, 960, 315});
    Text5[p]->setText(QStringLiteral("0"));
    Place(UpDown1, p, f, "UpDown1", {1110, 240, 240, 375});
    Place(Combo2, p, f, "Combo2", {1440, 270, 1500, 315});
    Place(Check2, p, f, "Check2", {120, 720, 2820, 255}, "TxtSAO_007");
    // Each panel owns two entries of Option0: the first range at 2 * p and the second at 2 * p +
    // 1, so panel 3 has entries 6 and 7. The code that shows, checks and saves the range counts on
    // this pairing.
    Place(Option0, 2 * p, f, "Option0", {120, 1080, 1380, 255}, Caption::Literal(current ? "0..20mA" : "0..5V"));
    Place(Option0, 2 * p + 1, f, "Option0", {1560, 1080, 1380, 255}, Caption::Literal(current ? "4..20mA" : "0..10V"));
    Place(Label1, p, f, "Label1", {120, 1500, 1260, 255});
    Place(Text1, p, f, "Text1", {1440, 1440, 740, 315});
    Place(Command7, p, f, "Command7", {2220, 1440, 780, 315}, "Txt_Catch");
    Place(Label2, p, f, "Label2", {120, 1860, 1260, 255});
    Place(Text2, p, f, "Text2", {1440, 1800, 740, 315});
    Place(Command8, p, f, "Command8", {2220, 1800, 780, 315}, "Txt_Catch");
    Place(Label3, p, f, "Label3", {120, 2340, 1260, 255}, "TxtSAO_005");
    Place(Text3, p, f, "Text3", {1440, 2280, 1500, 315});
    Place(Label4, p, f, "Label4", {120, 2700, 1260, 255}, "TxtSAO_006");
    Place(Text4, p, f, "Text4", {1440, 2640, 1500, 315});
    // These three share a row with Label5 and btnChannel, so only one of the two sets may be
    // visible: the source button while the output is free, the forcing controls while it is
    // locked.
    for (QWidget* w : std::initializer_list<QWidget*>{Text5[p], UpDown1[p], Combo2[p]})
        w->hide();
    Text5[p]->installEventFilter(this);

    connect(btnChannel[p], &QPushButton::clicked, this, [this, p] { btnChannel_Click(p); });
    connect(Check2[p], &QCheckBox::clicked, this, [this, p] { Check2_Click(p); });
    connect(Command7[p], &QPushButton::clicked, this, [this, p] { Command7_Click(p); });
    connect(Command8[p], &QPushButton::clicked, this, [this, p] { Command8_Click(p); });
    // Activated fires for a choice by the user, not for setCurrentIndex, so selecting the default
    // entry in the constructor does not start a forcing.
    connect(Combo2[p], &QComboBox::activated, this, [this, p] { Combo2_Click(p); });
    connect(Text5[p], &QLineEdit::textChanged, this, [this, p] { Text5_Change(p); });
    connect(Text5[p], &QLineEdit::editingFinished, this, [this, p] { Text5_LostFocus(p); });
    connect(UpDown1[p], &OutputUpDown::MouseUp, this, [this, p] { UpDown1_MouseUp(p); });
}

// Fits the layout to the unit type. The order of the steps counts, since later moves start from
// positions the earlier ones left: the lock-time frame, for example, is placed from the pin layout
// frame after that one has moved up.
void frmServiceAnaOut::ArrangeCalibrationPanels() {
    const int t = unitType_;
    const bool small = InRange(t, 27, 30) || InRange(t, 40, 47) || InRange(t, 144, 159);
    const bool mixed = board_ == CalibrationBoard::Mixed;
    // The explicit show clears the hidden state of the frame, so the isHidden test further down is
    // true only if one of the branches here hid it.
    frmPinLayout->show();
    frmPaDrel->hide();
    if (t == 144 || t == 152) {
        frmPinLayout->hide();
        if (mixed) {
            // The frame is put 3600 twips above the pin layout while that is still at its design
            // height. For these types the pin layout then moves up by the same 3600, so both end
            // at the same place, with only this one visible.
            frmPaDrel->move(frmPinLayout->x(), frmPinLayout->y() - Twips(3600));
            frmPaDrel->show();
        }
    } else if (InRange(t, 40, 47)) {
        frmPinLayout->hide();
    }
    const std::initializer_list<QWidget*> buttons{Command1, Command2, Command3, CancelButton};
    if (small) {
        // Small units show just panels 0 and 4, so panel 4 takes the place of panel 1 next to
        // panel 0 and the second row goes. The width then comes to two panels and four margins, 2
        // * 3060 + 4 * 120 = 6600 twips.
        frmOut1[4]->move(frmOut1[1]->pos());
        setFixedSize(2 * frmOut1[0]->width() + 4 * frmOut1[0]->x(), Twips(5800));
        for (int p : {1, 2, 3, 5, 6, 7})
            frmOut1[p]->hide();
        for (QWidget* b : buttons)
            MoveBy(b, -6400, -3600);
        MoveBy(frmPinLayout, 0, -3600);
        // The lock-time frame takes the place below the pin layout.
        frmTimeLock->move(frmPinLayout->x(), frmPinLayout->y() + frmPinLayout->height() + Twips(60));
        // Exchanges the two pairs of rows inside each panel: the calibration points go down by 825
        // (Text1 from 1440 to 2265) and the range rows go up by 825 (Text3 from 2280 to 1455), so
        // both shifts must stay equal and opposite.
        for (int p = 0; p < CalibrationPanelCount; ++p) {
            for (QWidget* w : std::initializer_list<QWidget*>{Text1[p], Command7[p], Label1[p], Text2[p], Command8[p], Label2[p]})
                MoveBy(w, 0, 825);
            for (QWidget* w : std::initializer_list<QWidget*>{Text3[p], Label3[p], Text4[p], Label4[p]})
                MoveBy(w, 0, -825);
        }
    }
    // Types 41 to 47 keep only panel 4 on the mixed board: it moves into the left column, the
    // buttons follow by one more panel step and the window is halved. Type 40 is outside this
    // range and keeps both panels.
    if (mixed && InRange(t, 41, 47)) {
        frmOut1[0]->hide();
        frmOut1[4]->move(frmOut1[0]->x(), frmOut1[4]->y());
        for (QWidget* b : buttons)
            MoveBy(b, -3180, 0);
        // isHidden reports the frame's own state, which isVisible cannot do before the window
        // itself is on screen.
        if (frmPinLayout->isHidden())
            frmTimeLock->move(frmPinLayout->pos());
        setFixedSize(width() / 2, height());
    }
}

// Replaces the design captions with texts for the language, the board and the unit type. The
// captions of the two calibration points name the levels to be set, so they must agree with the
// output range of the unit: 4 and 20 for current outputs, and for voltage outputs 0.2 and 1, 2 and
// 10, or 100 m and 10.
void frmServiceAnaOut::LocaliseCaptions() {
    const auto txt = [this](const char* key) { return ctx_.text(QLatin1String(key)); };
    const bool mixed = board_ == CalibrationBoard::Mixed;
    const bool tenthVolt = unitType_ == 28 || unitType_ == 29;
    SetCaption(this, "TxtSAO_001");
    static const char* const mixedNames[8] = {" U1", " U2", " U3", " U4", " I1", " I2", " I3", " I4"};
    static const char* const currentNames[8] = {" I5", " I6", " I7", " I8", " I1", " I2", " I3", " I4"};
    for (int p = 0; p < CalibrationPanelCount; ++p) {
        SetCaption(frmOut1[p], Caption::Literal(txt("TxtSAO_002") + QLatin1String(mixed ? mixedNames[p] : currentNames[p])));
        const bool current = PanelIsCurrent(p, board_);
        SetCaption(Option0[2 * p], current ? "frmAOU_018" : "frmAOU_020");
        SetCaption(Option0[2 * p + 1], current ? "frmAOU_019" : "frmAOU_021");
    }
    if (tenthVolt) {
        SetCaption(frmOut1[0], Caption::Literal(txt("TxtSAO_002") + QStringLiteral(" U1 (0..1") + txt("frmAOU_029") + u')'));
        SetCaption(frmOut1[1], Caption::Literal(txt("TxtSAO_002") + QStringLiteral(" U2 (0..1") + txt("frmAOU_029") + u')'));
        for (int i : {0, 2})
            SetCaption(Option0[i], "frmAOU_025");
        for (int i : {1, 3})
            SetCaption(Option0[i], "frmAOU_024");
    }

    bool hundredMilli = InRange(unitType_, 40, 47);
    if (!hundredMilli) {
        const LinkFacts& ls = LinkFactsOf(ctx_);
        // In network mode the row is that of this window's own unit, and the remainder keeps the
        // index inside the table; otherwise row 0 is used.
        const int device = ls.NetworkMode ? unit().device % LinkFacts::DeviceCount : 0;
        if (ls.UnitTable[device][0][0] == 224) {
            // A version text that cannot be compared raises a type mismatch. The caption then
            // falls back to the 2 level instead of the window failing to open.
            try {
                hundredMilli = VersionAtLeast(CentralUnitVersionOf(ctx_), QStringLiteral("15.0.4"));
            } catch (const TypeMismatchError&) {
                hundredMilli = false;
            }
        }
    }
    // The level and the unit text are joined without a space, so the m that ends "100 m" stands
    // directly before the unit.
    const auto point = [&](const QString& level, const char* unitKey) {
        return Caption::Literal(txt("TxtSAO_004") + u' ' + level + txt(unitKey));
    };
    for (int p = 0; p < CalibrationPanelCount; ++p) {
        if (PanelIsCurrent(p, board_)) {
            SetCaption(Label1[p], point(QStringLiteral("4"), "frmAOU_030"));
            SetCaption(Label2[p], point(QStringLiteral("20"), "frmAOU_030"));
        } else if (tenthVolt) {
            SetCaption(Label1[p], point(QStringLiteral("0.2"), "frmAOU_029"));
            SetCaption(Label2[p], point(QStringLiteral("1"), "frmAOU_029"));
        } else {
            SetCaption(Label1[p], point(hundredMilli ? QStringLiteral("100 m") : QStringLiteral("2"), "frmAOU_029"));
            SetCaption(Label2[p], point(QStringLiteral("10"), "frmAOU_029"));
        }
    }
    SetToolTip(Text3[0], Caption::Literal("i.e.: 0%*devider"));
    SetToolTip(Text4[0], Caption::Literal("i.e.: 21%*devider"));
    LocaliseWindow(ctx_, this);
}

// Callers let their busy scope end before calling this, so that the menus and the controls are set
// from the state after the operation and not from the one during it.
void frmServiceAnaOut::announceBusy() {
    emit ctx_.notifier().UpdateMainMenus();
    SetControlsEnabled();
}

// Controls open in steps: the source, the ranges and the options need only an idle program, while
// the forcing controls and the calibration points also need service mode. Because it sets
// everything from the current state, it can be called at any moment, and it also serves as the
// callback of the busy scopes.
void frmServiceAnaOut::SetControlsEnabled() {
    const CoreState& core = ctx_.get<CoreState>();
    const bool free = !core.OperationBusy;
    const bool service = free && core.ServiceMode;
    for (int p = 0; p < CalibrationPanelCount; ++p) {
        for (QWidget* w : std::initializer_list<QWidget*>{btnChannel[p], Option0[2 * p], Option0[2 * p + 1], Text3[p], Text4[p]})
            w->setEnabled(free);
        for (QWidget* w : std::initializer_list<QWidget*>{Combo2[p], UpDown1[p], Text1[p], Text2[p], Text5[p], Check2[p]})
            w->setEnabled(service);
        // The capture buttons serve a forced output only.
        const bool capture = service && Check2[p]->isChecked() && IsNumericText(Text5[p]->text());
        Command7[p]->setEnabled(capture);
        Command8[p]->setEnabled(capture);
    }
    Command1->setEnabled(free);
    Command2->setEnabled(free);
    // Calibration data is saved only over a complete read: a failed one shows "---" in the boxes.
    Command3->setEnabled(free && readComplete_);
}

bool frmServiceAnaOut::digitsSelected(int panel) const {
    return Combo2[panel]->currentIndex() == DigitsEntry;
}

bool frmServiceAnaOut::firstRangeOption(int panel) const {
    return Option0[2 * panel]->isChecked();
}

// A source that is no slot of the table, such as a byte read from the unit that lies beyond it,
// takes the decimals of the empty slot, so the table is not indexed out of bounds.
int frmServiceAnaOut::decimalsOf(int source) const {
    const int slot = VariableTable::IsSlot(source) ? source : VariableTable::NoneSlot;
    return VariableTableOf(ctx_)[slot].Decimals;
}

// Besides returning the factor, this makes the panel's source the picked variable in the shared
// VariableState, so after checkBoxes has gone through the panels the last one it asked for remains
// picked.
double frmServiceAnaOut::WyznaczPrzelicznik(int panel) {
    ctx_.get<VariableState>().PickedVariable = values_.source[panel];
    // The range boxes are read back in the decimals they were shown in: the shared table may have been
    // rebuilt for another unit since.
    return GetDecimalsFactor(ctx_, shownDecimals_[panel]);
}

void frmServiceAnaOut::RefreshAnaOut() {
    const OperationScope operation(ctx_, this);
    CheckBlockAvaliable(ctx_, false);
    // A block read that went unanswered leaves the blocks as they were; the settings read that follows
    // tells a lost link.
    static_cast<void>(ReadOutputServiceBlocks(ctx_));
    CzytajNastawyAnaOut();
    WypelnijAnaOut();
}

// Callers do not use the returned result; they go on to WypelnijAnaOut, which looks at
// readComplete_ and shows either the values or the dashes.
bool frmServiceAnaOut::CzytajNastawyAnaOut() {
    {
        const OperationScope busy(ctx_, this, OperationScope::Busy, [this] { SetControlsEnabled(); });
        readComplete_ = ReadCalibration(ctx_, board_, unitType_, paths_, values_);
    }
    if (!readComplete_) {
        // Nothing of a broken read is kept: the boxes show "---" and no output counts as sourced.
        values_ = CalibrationValues{};
        for (int& s : values_.source)
            s = VariableTable::NoneSlot;
    }
    announceBusy();
    return readComplete_;
}

// Puts values_ on show, overwriting whatever was typed and not saved. It is not a pure display
// step: it changes the shared picked variable, may bring up a message for a source that is not
// present, and on the current-only board sends a forcing for each sourced output.
void frmServiceAnaOut::WypelnijAnaOut() {
    VariableState& vs = ctx_.get<VariableState>();
    const bool unitTypeWithMode = unitType_ == 144 || unitType_ == 152;
    const bool forcesOnShow = board_ == CalibrationBoard::CurrentOnly;
    bool forcing = false;
    for (int p = 0; p < CalibrationPanelCount; ++p) {
        const int source = values_.source[p];
        vs.PickedVariable = source;
        // The source and the table slot are kept apart: the slot is always a valid index, while
        // the source itself decides below whether the output counts as sourced at all.
        const int slot = VariableTable::IsSlot(source) ? source : VariableTable::NoneSlot;
        const MeasuredVariable& var = VariableTableOf(ctx_)[slot];
        const QString shortName = slot == VariableTable::NoneSlot && var.ShortName.isEmpty() ? QStringLiteral("---") : var.ShortName;
        const QString unit = source < VariableTable::VariableCount ? PhysicalUnitName(var.Unit, unitType_) : QString();
        btnChannel[p]->setText(shortName + u' ' + unit);
        if (source < VariableTable::VariableCount) {
            if (!var.Present && !unitTypeWithMode && paths_.unitPath()) {
                ctx_.ui().messageWithKeys(QStringLiteral("TxtCpu_012"),
                                          ctx_.text(QStringLiteral("TxtCpu_012")) + u' ' + QString::number(p + 1) +
                                              QStringLiteral("\r\n") + ctx_.text(QStringLiteral("TxtBlk_012")),
                                          {}, {}, MsgButtons::Ok, MsgIcon::None);
            }
            if (forcesOnShow && !forcing) {
                // Showing the current-only board forces each sourced output (to 0 unless it is locked).
                forcing = true;
                ctx_.mainWindow().SetStatusText(ctx_.text(QStringLiteral("TxtSAO_ForcingOutputs")));
            }
            ShowLockedControls(p);
        }
        if (readComplete_) {
            Text1[p]->setText(QString::number(values_.low[p]));
            Text2[p]->setText(QString::number(values_.high[p]));
            // The decimals of the source as this window's own rebuild of the table found them.
            shownDecimals_[p] = decimalsOf(source);
            Text3[p]->setText(FormatRawValue(ctx_, values_.rangeMin[p], shownDecimals_[p]));
            Text4[p]->setText(FormatRawValue(ctx_, values_.rangeMax[p], shownDecimals_[p]));
        } else {
            for (QLineEdit* box : {Text1[p], Text2[p], Text3[p], Text4[p]})
                box->setText(QStringLiteral("---"));
        }
    }
    if (forcing)
        ctx_.mainWindow().SetStatusText(QString());
    if (readComplete_)
        Combo3->setCurrentIndex(values_.wiring);
    for (int p = 0; p < CalibrationPanelCount; ++p) {
        // For a voltage panel a flag of 1 selects entry 2 * p, the lower range; for a current
        // panel the same 1 selects entry 2 * p + 1, the range from 4 mA. checkBoxes holds the
        // reverse mapping, so the two must be changed together.
        const bool set = values_.flag[p] != 0;
        // Voltage outputs: a set flag is 0..5 V (the first option); current outputs: 4..20 mA (the second).
        const bool first = PanelIsCurrent(p, board_) ? !set : set;
        Check(Option0[2 * p], first);
        Check(Option0[2 * p + 1], !first);
    }
    // Panels without a source skipped ShowLockedControls above, so the choice between source
    // button and forcing controls is made here for every panel.
    for (int p = 0; p < CalibrationPanelCount; ++p) {
        const bool locked = Check2[p]->isChecked();
        btnChannel[p]->setVisible(!locked);
        for (QWidget* w : std::initializer_list<QWidget*>{Text5[p], Combo2[p], UpDown1[p]})
            w->setVisible(locked);
    }
    Check(optPaDrel[0], values_.outputMode == 0);
    Check(optPaDrel[1], values_.outputMode != 0);
    frmTimeLock->setVisible(LinkFactsOf(ctx_).TunnelMode);
    {
        // Without the blocker, this write by the window would run txtTimeLock_Change as if the
        // user had typed it.
        const QSignalBlocker block(txtTimeLock);
        txtTimeLock->setText(QString::number(lockTime_));
    }
    SetControlsEnabled();
}

// On the current-only board this also sends the value, through the module or directly as paths_
// says, so calling it to refresh the look of a panel has an effect on the output. An unlocked
// panel is sent 0.
void frmServiceAnaOut::ShowLockedControls(int p) {
    {
        const OperationScope busy(ctx_, this, OperationScope::Busy, [this] { SetControlsEnabled(); });
        ShowLockState(p);
        if (board_ == CalibrationBoard::CurrentOnly) {
            if (paths_.moduleForcing)
                ForceModuleOutput(p);
            else
                ForceOutputValue(p);
        }
    }
    announceBusy();
}

// Only the look changes here, nothing is sent, which is why Check2_Click can use it to undo a lock
// that failed. The calibration points and their capture buttons stay visible in both states, since
// they are used while the output is locked.
void frmServiceAnaOut::ShowLockState(int p) {
    const bool locked = Check2[p]->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{Text5[p], Combo2[p], UpDown1[p]})
        w->setVisible(locked);
    for (QWidget* w : std::initializer_list<QWidget*>{btnChannel[p], Label5[p], Label3[p], Label4[p], Text3[p],
                                                      Text4[p], Option0[2 * p], Option0[2 * p + 1]})
        w->setVisible(!locked);
}

// Forces the output to the typed value, or to 0 when the panel is not locked. The mode is
// ForceMode::Engineering plus the list index: with "mV/uA" chosen and 1200 typed, 1200 goes out in
// the Engineering mode itself, with "Digs" in the next one. False means the unit did not take it
// and the user has already been told.
bool frmServiceAnaOut::ForceOutputValue(int p) {
    const std::optional<int> value = Check2[p]->isChecked() ? ParseForceValue(Text5[p]->text()) : std::optional<int>(0);
    if (!value)
        return true; // a forcing box without a number forces nothing
    if (ForceOutput(ctx_, DeviceOutputOfPanel(p), static_cast<uint8_t>(ForceMode::Engineering + Combo2[p]->currentIndex()),
                    *value)) {
        outputsForced_ = true;
        return true;
    }
    // The output does not give the value the box shows: the user is told.
    ctx_.ui().messageKey(QStringLiteral("TxtMsg_006"), MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("TxtSAO_001"));
    return false;
}

void frmServiceAnaOut::ReleaseOutputs() {
    if (ReleaseForcedOutputs(ctx_)) {
        outputsForced_ = false;
        return;
    }
    // An output this window forced may keep its forced value: the user is told.
    if (outputsForced_)
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_006"), MsgButtons::Ok, MsgIcon::Critical,
                             QStringLiteral("TxtSAO_001"));
}

void frmServiceAnaOut::ForceModuleOutput(int p) {
    const std::optional<int> value = Check2[p]->isChecked() ? ParseForceValue(Text5[p]->text()) : std::optional<int>(0);
    if (!value)
        return;
    // The namespace is spelled out because the plain name would find this method and not the free
    // function. The lock time goes along with each call, so a changed time counts from the next
    // forcing on.
    switch (tervo::ForceModuleOutput(ctx_, DeviceOutputOfPanel(p), digitsSelected(p), *value, lockTime_)) {
    case ModuleForceResult::Taken:
        break;
    case ModuleForceResult::NoAnswer:
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_017"));
        break;
    case ModuleForceResult::Refused:
        ctx_.ui().messageKey(QStringLiteral("TxtSAO_009"));
        break;
    }
}

// Fills out from the boxes and returns false at the first one that does not parse, leaving values_
// untouched. Out may then be partly filled, so it must not be used after a false.
bool frmServiceAnaOut::checkBoxes(CalibrationValues& out) {
    // Starting from the values read keeps what has no box to parse, such as the sources picked
    // with btnChannel and the output mode, and also the ranges and flags when settingsOnUnit is
    // not set.
    out = values_;
    // The cursor goes to the bad box only if the user can see and edit it; a box in a hidden panel
    // still stops the save, but without moving the focus.
    const auto refuse = [](QLineEdit* box) {
        if (box->isVisible() && box->isEnabled()) {
            box->setFocus();
            box->selectAll();
        }
        return false;
    };
    for (int p = 0; p < CalibrationPanelCount; ++p) {
        const auto low = ParsePoint(Text1[p]->text());
        if (!low)
            return refuse(Text1[p]);
        const auto high = ParsePoint(Text2[p]->text());
        if (!high)
            return refuse(Text2[p]);
        out.low[p] = *low;
        out.high[p] = *high;
        if (!paths_.settingsOnUnit)
            continue;
        const double factor = WyznaczPrzelicznik(p);
        const auto minimum = ParseRange(Text3[p]->text(), factor);
        if (!minimum)
            return refuse(Text3[p]);
        const auto maximum = ParseRange(Text4[p]->text(), factor);
        if (!maximum)
            return refuse(Text4[p]);
        out.rangeMin[p] = *minimum;
        out.rangeMax[p] = *maximum;
        const bool first = firstRangeOption(p);
        const uint8_t chosen = PanelIsCurrent(p, board_) ? (first ? 0 : 1) : (first ? 1 : 0);
        // Any byte but 0 shows as a set flag: while the option shows what was read, the byte is
        // written back as read.
        out.flag[p] = (values_.flag[p] != 0) == (chosen != 0) ? values_.flag[p] : chosen;
    }
    // A list with nothing selected has index -1, which is written as 0.
    out.wiring = std::max(0, Combo3->currentIndex());
    return true;
}

// lastSave_ is cleared first, so a refusal before any write carries no step name from an earlier
// save, and the message of Command3_Click then leaves that line out.
bool frmServiceAnaOut::ZapiszNastawyAnaOut() {
    lastSave_ = {};
    // Every box is checked before the first write, whatever the link.
    CalibrationValues typed;
    if (!readComplete_ || !checkBoxes(typed)) {
        lastSave_.ok = false;
        return false;
    }
    {
        const OperationScope busy(ctx_, this, OperationScope::Busy, [this] { SetControlsEnabled(); });
        lastSave_ = SaveCalibration(ctx_, board_, paths_, typed);
    }
    announceBusy();
    return lastSave_.ok;
}

void frmServiceAnaOut::Command3_Click() {
    const OperationScope operation(ctx_, this);
    const QString title = QStringLiteral("TxtMsg_051");
    if (ZapiszNastawyAnaOut()) {
        // values_ was not changed by the save, so the unit is read again and the boxes show what
        // it now holds.
        CzytajNastawyAnaOut();
        WypelnijAnaOut();
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_050"), MsgButtons::Ok, MsgIcon::Information, title);
        return;
    }
    // A save that broke off says where: what was written before that step stays in the unit.
    QString text = ctx_.text(QStringLiteral("TxtMsg_052"));
    if (!lastSave_.failedName.isEmpty())
        text += QStringLiteral("\r\n(") + lastSave_.failedName + u')';
    ctx_.ui().messageWithKeys(QStringLiteral("TxtMsg_052"), text, title, ctx_.text(title), MsgButtons::Ok,
                              MsgIcon::Critical);
}

void frmServiceAnaOut::Command1_Click() {
    RefreshAnaOut();
}

void frmServiceAnaOut::Command2_Click() {
    ShowNotImplemented(ctx_);
}

void frmServiceAnaOut::CancelButton_Click() {
    close();
}

void frmServiceAnaOut::btnChannel_Click(int p) {
    // The source is kept as a single byte, so a result of -1 becomes 255. The choice lives only in
    // values_ until it is saved, and a refresh before that drops it. The operation scope opens
    // after the picker has closed.
    values_.source[p] = PickVariable(ctx_, this, values_.source[p], true) & 0xFF;
    const OperationScope operation(ctx_, this);
    WypelnijAnaOut();
}

// Locking forces the output, and unlocking calls ReleaseOutputs, which frees all forced outputs of
// the unit and not just this one. The checked state must be settled before the forcing, as
// ForceOutputValue reads it to choose between the typed value and 0.
void frmServiceAnaOut::Check2_Click(int p) {
    const OperationScope operation(ctx_, this);
    const bool shown = frmOut1[p]->isVisible();
    if (shown)
        ShowLockedControls(p);
    if (Check2[p]->isChecked()) {
        if (!ForceOutputValue(p)) {
            // The unit did not take the lock: the box shows the output as free, with the panel's
            // settings controls back.
            Check2[p]->setChecked(false);
            // setChecked does not emit clicked, so this handler is not entered again; the look of
            // the panel therefore has to be set back by hand.
            if (shown)
                ShowLockState(p);
        }
    } else {
        ReleaseOutputs();
    }
    SetControlsEnabled();
}

// Takes the forcing value over as the low calibration point, and Command8_Click does the same for
// the high one. The text is copied as it stands in the box, and reaches the unit only with a save.
void frmServiceAnaOut::Command7_Click(int p) {
    Text1[p]->setText(Text5[p]->text());
}

void frmServiceAnaOut::Command8_Click(int p) {
    Text2[p]->setText(Text5[p]->text());
}

// The arrows get the limits of the new unit at once, but the text is brought into them only when
// its edit ends. With module forcing the value is sent again right away; otherwise the new unit
// takes effect at the next Enter or arrow click.
void frmServiceAnaOut::Combo2_Click(int p) {
    UpDown1[p]->setRange(0, ForceMaximum(digitsSelected(p), firstRangeOption(p)));
    if (paths_.moduleForcing) {
        const OperationScope operation(ctx_, this);
        ForceModuleOutput(p);
    }
}

void frmServiceAnaOut::Text5_Change(int p) {
    const QString text = Text5[p]->text();
    bool ok = false;
    const double v = LocaleNumber(text, &ok);
    if (!ok) {
        Command7[p]->setEnabled(false);
        Command8[p]->setEnabled(false);
        return;
    }
    SetControlsEnabled();
    // A value beyond the arrows' range is held to it when the edit is done, not while it is typed.
    OutputUpDown* arrows = UpDown1[p];
    // Fractions go to the nearest whole step, with halves to the even one: 2.5 sets the arrows to
    // 2 and 3.5 to 4. The text itself keeps its fraction.
    if (v >= arrows->minimum() && v <= arrows->maximum())
        arrows->setValue(static_cast<int>(RoundHalfEven(v)));
}

// Holds the text to the range of the arrows: with a minimum of 0, a typed -5 becomes 0. A text
// that is no number is left alone, and the forcing methods send nothing for it.
void frmServiceAnaOut::Text5_LostFocus(int p) {
    bool ok = false;
    const double v = LocaleNumber(Text5[p]->text(), &ok);
    if (!ok)
        return;
    OutputUpDown* arrows = UpDown1[p];
    if (v > arrows->maximum())
        Text5[p]->setText(QString::number(arrows->maximum())); // its change sets the arrows
    else if (v < arrows->minimum())
        Text5[p]->setText(QString::number(arrows->minimum()));
}

void frmServiceAnaOut::Text5_KeyPress(int p, int keyCode) {
    if (keyCode != Qt::Key_Return && keyCode != Qt::Key_Enter)
        return;
    Text5_LostFocus(p); // Enter ends the edit: the value forced is the one held to the range
    const OperationScope operation(ctx_, this);
    ForceOutputValue(p);
}

// The filter sees the key before the box does, so editingFinished has not fired yet; that is why
// Text5_KeyPress holds the value to the range itself. The event then goes on to the base class, so
// the box still gets its keys.
bool frmServiceAnaOut::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        for (int p = 0; p < CalibrationPanelCount; ++p) {
            if (watched == Text5[p])
                Text5_KeyPress(p, static_cast<QKeyEvent*>(event)->key());
        }
    }
    return ServiceWindow::eventFilter(watched, event);
}

void frmServiceAnaOut::UpDown1_MouseUp(int p) {
    // The text must be set before the forcing, because both forcing methods read the value from
    // the box and not from the arrows.
    Text5[p]->setText(QString::number(UpDown1[p]->value()));
    const OperationScope operation(ctx_, this);
    if (paths_.moduleForcing)
        ForceModuleOutput(p);
    else
        ForceOutputValue(p);
}

void frmServiceAnaOut::optPaDrel_Click(int index) {
    if ((unitType_ != 144 && unitType_ != 152) || !paths_.unitPath())
        return;
    const OperationScope operation(ctx_, this);
    {
        const OperationScope busy(ctx_, this, OperationScope::Busy, [this] { SetControlsEnabled(); });
        const uint8_t mode = index == 0 ? 0 : 1;
        // The store command goes out only if the byte was written, and values_ takes the new mode
        // only after both succeeded, so the options can be set back from it when either step
        // fails.
        if (WriteCellByte(ctx_, OutputCell::OutputKind, 0, mode) && SendStoreSettings(ctx_)) {
            values_.outputMode = mode;
        } else {
            // The options show what the unit holds, not the choice it did not take.
            Check(optPaDrel[0], values_.outputMode == 0);
            Check(optPaDrel[1], values_.outputMode != 0);
            ctx_.ui().messageKey(QStringLiteral("TxtMsg_052"), MsgButtons::Ok, MsgIcon::Critical,
                                 QStringLiteral("TxtSAO_001"));
        }
    }
    announceBusy();
}

// While typed, a lock time is taken as soon as the text is one; when the edit is done, a text that is
// none is replaced by the lock time kept.
void frmServiceAnaOut::txtTimeLock_Change() {
    if (const auto seconds = ParseLockTime(txtTimeLock->text()))
        lockTime_ = *seconds;
}

void frmServiceAnaOut::txtTimeLock_LostFocus() {
    if (const auto seconds = ParseLockTime(txtTimeLock->text())) {
        lockTime_ = *seconds;
        return;
    }
    // Putting the kept time back must not count as typing, so the change handler is held off
    // meanwhile.
    const QSignalBlocker block(txtTimeLock);
    txtTimeLock->setText(QString::number(lockTime_));
}

// Adds one line of two quoted fields, the text of Text7 and the forcing value, for example
// "4.01","1200". Earlier lines are kept, as the file is opened for appending. Opening, writing and
// committing stop at the first failure, and the error shown is the one the file reports.
void frmServiceAnaOut::appendRecording(const QString& fileName, QLineEdit* forcingBox) {
    const QString folder = QDir(ctx_.get<CoreState>().DataFolder).filePath(QStringLiteral("results"));
    // A folder that cannot be made fails the open, which names the file and says why.
    QDir().mkpath(folder);
    FileWriter file(QDir(folder).filePath(fileName), FileWriter::Mode::Append);
    const bool written =
        file.open() &&
        file.writeAll((Quoted(Text7->text()) + u',' + Quoted(forcingBox->text()) + QStringLiteral("\r\n")).toUtf8()) &&
        file.commit();
    if (!written) {
        ctx_.ui().messageWithKeys(QStringLiteral("TxtMsg_061"),
                                  ctx_.text(QStringLiteral("TxtMsg_061")) + QStringLiteral(", Err:") +
                                      QString::number(file.errorNumber()) + QStringLiteral(", Desc:") +
                                      file.errorString(),
                                  {}, {}, MsgButtons::Ok, MsgIcon::Critical);
    }
}

void frmServiceAnaOut::Command4_Click() {
    appendRecording(QStringLiteral("Recording_U.csv"), Text5[0]);
}

void frmServiceAnaOut::Command5_Click() {
    appendRecording(QStringLiteral("Recording_.csv"), Text5[4]);
}

bool frmServiceAnaOut::Unload(bool /*byProgram*/) {
    if (paths_.unitPath()) {
        {
            // The release has its own scope, which ends before EndServiceWindow runs. The outputs
            // are freed first, while the service window is still in force.
            const OperationScope operation(ctx_, this);
            ReleaseOutputs();
        }
        EndServiceWindow(ctx_, true);
    }
    // The lock time is stored with or without a unit path, and the constructor reads it back from
    // the same key. The method returns true even if the release failed, so closing is never held
    // up.
    SaveIni(ctx_, QStringLiteral("AnaOutIso"), QStringLiteral("LockDIG"), QString::number(lockTime_));
    return true;
}

} // namespace tervo
