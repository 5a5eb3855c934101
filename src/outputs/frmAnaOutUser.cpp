/*
 * Shows and edits what the analogue outputs send: per output the source variable, its raw limits x
 * min and x max and the output range, and for all outputs together the reactions to ventilation,
 * standby and errors. The constructor builds the controls, then Form_Load reads the unit into
 * values_, whose pairs keep a read and an edited copy side by side. Most handlers store into the
 * edited copy and call ShowOutputSettings(1), which redraws the window from values_ and marks the
 * differences. refreshing_ keeps that redraw from starting itself again, while loaded_ lets the
 * bars ask for redraws and gates Save and the question at closing. A save writes the edited copy
 * and, from the Save button, is followed by a fresh read; closing first releases the outputs that
 * a test may hold.
 */
#include "outputs/frmAnaOutUser.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/CloseQuestion.h"
#include "core/Conversions.h"
#include "core/CoreState.h"
#include "core/GasTables.h"
#include "core/OperationScope.h"
#include "core/RegularFile.h"
#include "core/Startup.h"
#include "core/Ui.h"
#include "core/ValuePairs.h"
#include "core/WidgetHelpers.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "link/UnitRoute.h"
#include "outputs/OutputWindows.h"
#include "variables/VariableRanges.h"
#include "variables/VariableState.h"
#include "variables/VariableTable.h"
#include "variables/VariableWindows.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>

#include <algorithm>
#include <cmath>

namespace tervo {

namespace {

// The layout numbers are twips, 1440 to the inch, so the window is ten inches wide. Code that
// moves a control after it was placed has to pass them through Twips() first.
constexpr int WindowWidth = 14400;
constexpr int PageTop = 480;
constexpr int PageHeight = 2760;
constexpr int SummaryTop = 3360;
// The step is 30 wider than the column, which leaves the gap: column 2 starts at 120 + 2 * 1770 =
// 3660 and ends at 5400, and column 3 starts at 5430.
constexpr int ColumnStep = 1770;
constexpr int ColumnWidth = 1740;
constexpr QRgb TestOnColour = qRgb(255, 127, 127);

// Selects the option with the index, or none when the index has no option.
template <std::size_t N> void SelectOption(const std::array<QRadioButton*, N>& options, int index) {
    for (std::size_t i = 0; i < N; ++i) {
        // An array may have empty places: the third Option2 button is built for the stand-alone
        // board alone.
        if (!options[i])
            continue;
        // Qt does not let the checked button of an exclusive group be unchecked, so exclusivity is
        // lifted for the moment of the change. With index 255 every button ends up unchecked, and
        // without this step the old choice would stay visible. setChecked raises no clicked
        // signal, so the option handlers do not run and nothing is stored.
        options[i]->setAutoExclusive(false);
        options[i]->setChecked(static_cast<int>(i) == index);
        options[i]->setAutoExclusive(true);
    }
}

// Copy 0 is the value as read from the unit; any other number gives the edited value.
int Copy(const ValuePair<int>& p, int copy) {
    return copy == 0 ? p.read : p.edited;
}

} // namespace

// buildControls has to come first, because Form_Load fills, hides and enables the controls it
// makes.
frmAnaOutUser::frmAnaOutUser(AppContext& ctx, QWidget* parent, OutputBoard board)
    : ServiceWindow(ctx, parent, OnClose::Nothing), board_(board) {
    buildControls();
    Form_Load();
}

frmAnaOutUser::~frmAnaOutUser() {
    DetachTextBoxes(this);
}

// The board decides which controls exist. chkFlowErr, optWarm and Frame5 belong to the stand-alone
// board, txtPrzedlu, optActivity and Frame4 to the other two, so later code tests board_ or the
// pointer before it touches them. Frame3 exists on all boards but with two meanings: the warming
// reaction on the stand-alone board, the hold time elsewhere.
void frmAnaOutUser::buildControls() {
    const bool standalone = board_ == OutputBoard::Standalone;
    // The stand-alone board needs 720 more for the row of Frame5: its common part starts at 3360 +
    // 1980 = 5340, that of the other boards at 4620.
    const int commonTop = SummaryTop + (standalone ? 1980 : 1260);
    const char* name = board_ == OutputBoard::Mixed         ? WindowName::frmAnaOutUser
                       : board_ == OutputBoard::CurrentOnly ? WindowName::frmAnaOutIonlyUser
                                                            : WindowName::frmAnaOutUserD;
    DesignWindow(this, name, WindowWidth, commonTop + 3240, "frmAOU_001");

    Place(SSTab1, this, "SSTab1", {120, 120, WindowWidth - 240, 360});
    SSTab1->setDrawBase(true);
    SSTab1->setExpanding(false);
    for (int tab = 0; tab < OutputCount; ++tab)
        SSTab1->addTab(OutputName(OutputOfTab(tab, board_), board_));
    // Connected only after the tabs are in: adding the first tab already changes the current one,
    // and SSTab1_Click would then reach for pages that are not built yet.
    connect(SSTab1, &QTabBar::currentChanged, this, &frmAnaOutUser::SSTab1_Click);

    for (int k = 0; k < OutputCount; ++k) {
        // The controls of output k stand on the page its tab shows; the pages share one place.
        QFrame* page = Place(TabPage, k, this, "TabPage", {120, PageTop, WindowWidth - 240, PageHeight});
        page->setFrameShape(QFrame::StyledPanel);
        Place(btnChannel, k, page, "btnChannel", {120, 120, 3600, 375});
        Place(Label3, k, page, "Label3", {120, 660, 900, 255}, Caption::Literal("x min"));
        Place(BarAnaMin, k, page, "BarAnaMin", {1080, 660, 5400, 255});
        Place(txtAnaMin, k, page, "txtAnaMin", {6600, 630, 1200, 315});
        Place(lblAnaMinUnit, k, page, "lblAnaMinUnit", {7920, 660, 900, 255});
        Place(Label5, k, page, "Label5", {120, 1080, 900, 255}, Caption::Literal("x max"));
        Place(BarAnaMax, k, page, "BarAnaMax", {1080, 1080, 5400, 255});
        Place(txtAnaMax, k, page, "txtAnaMax", {6600, 1050, 1200, 315});
        Place(lblAnaMaxUnit, k, page, "lblAnaMaxUnit", {7920, 1080, 900, 255});
        const bool current = IsCurrentOutput(k, board_);
        Place(Label6, k, page, "Label6", {120, 1560, 1200, 255},
              Caption::Literal(current ? "I = f(x)" : "U = f(x)"));
        Place(txtUImin, k, page, "txtUImin", {1440, 1530, 600, 315});
        Place(txtUImax, k, page, "txtUImax", {2160, 1530, 600, 315});
        Place(Label4, k, page, "Label4", {2880, 1560, 1500, 255});
        Place(cmdImin, k, page, "cmdImin", {4500, 1500, 900, 375}, Caption::Literal("0/4"));
        Place(cmdUmax, k, page, "cmdUmax", {5520, 1500, 900, 375}, Caption::Literal("5/10"));
        Place(Command1, k, page, "Command1", {120, 2160, 3000, 375}, "frmAOU_004");
        SetToolTip(Command1[k], "frmAOU_004b");
        Place(Picture1, k, page, "Picture1", {WindowWidth - 3120, 120, 2640, 2160});
        Place(Label1, k, page, "Label1", {WindowWidth - 3120, 2340, 2640, 255}, "frmAOU_003");
        Picture1[k]->setScaledContents(true);
        txtUImin[k]->setText(QStringLiteral("0"));
        txtUImax[k]->setText(current ? QStringLiteral("20") : QStringLiteral("10"));
        // The range ends are for display; they change through the range buttons, which flip
        // FullRange.
        txtUImin[k]->setReadOnly(true);
        txtUImax[k]->setReadOnly(true);
        for (QScrollBar* bar : {BarAnaMin[k], BarAnaMax[k]}) {
            bar->setOrientation(Qt::Horizontal);
            // The bars start with the whole signed 16-bit span; ShowOutputSettings narrows it to
            // the range of the source variable.
            bar->setRange(-32768, 32767);
            bar->setValue(0);
        }

        const int left = 120 + ColumnStep * k;
        // The summary labels are children of the window and not of the page, so they show all
        // outputs side by side whichever tab is open.
        Place(lbl1, k, this, "lbl1", {left, SummaryTop, ColumnWidth, 255});
        Place(lbl2, k, this, "lbl2", {left, SummaryTop + 300, ColumnWidth, 255});
        Place(lbl3, k, this, "lbl3", {left, SummaryTop + 600, ColumnWidth, 255});
        Place(lbl4, k, this, "lbl4", {left, SummaryTop + 900, ColumnWidth, 255});

        connect(BarAnaMin[k], &QScrollBar::valueChanged, this, [this, k] { BarAnaMin_Change(k); });
        connect(BarAnaMax[k], &QScrollBar::valueChanged, this, [this, k] { BarAnaMax_Change(k); });
        // editingFinished comes with the Enter key as well as with the loss of the keyboard, so
        // both end the edit in the same way.
        connect(txtAnaMin[k], &QLineEdit::editingFinished, this, [this, k] { txtAnaMin_LostFocus(k); });
        connect(txtAnaMax[k], &QLineEdit::editingFinished, this, [this, k] { txtAnaMax_LostFocus(k); });
        connect(cmdImin[k], &QPushButton::clicked, this, [this, k] { RangeButton_Click(k); });
        connect(cmdUmax[k], &QPushButton::clicked, this, [this, k] { RangeButton_Click(k); });
        connect(btnChannel[k], &QPushButton::clicked, this, [this, k] { btnChannel_Click(k); });
        connect(Command1[k], &QPushButton::clicked, this, [this, k] { Command1_Click(k); });
    }

    if (standalone) {
        Place(Frame5, this, "Frame5", {120, SummaryTop + 1260, WindowWidth - 240, 600}, "frmAOU_036");
        for (int k = 0; k < OutputCount; ++k) {
            Place(chkFlowErr, k, Frame5, "chkFlowErr", {ColumnStep * k + 120, 240, ColumnWidth - 120, 285},
                  "frmAOU_037");
            connect(chkFlowErr[k], &QCheckBox::clicked, this, &frmAnaOutUser::chkFlowErr_Click);
        }
    }

    Place(Label2, this, "Label2", {120, commonTop, 6000, 255}, "frmAOU_005");
    // The place of a key in these lists is the code its option stores, so changing the order would
    // change the meaning of values already saved in units. Option0 and Option1 share one order.
    const std::array<const char*, 4> reactionKeys{"frmAOU_009", "frmAOU_010", "frmAOU_012", "frmAOU_011"};
    Place(Frame0, this, "Frame0", {120, commonTop + 300, 2880, 2280}, "frmAOU_006");
    for (int i = 0; i < 4; ++i) {
        Place(Option0, i, Frame0, "Option0", {120, 240 + 300 * i, 2640, 285}, reactionKeys[i]);
        connect(Option0[i], &QRadioButton::clicked, this, [this, i] { Option0_Click(i); });
    }
    Place(Frame1, this, "Frame1", {3120, commonTop + 300, 2880, 1500}, "frmAOU_007");
    for (int i = 0; i < 4; ++i) {
        Place(Option1, i, Frame1, "Option1", {120, 240 + 300 * i, 2640, 285}, reactionKeys[i]);
        connect(Option1[i], &QRadioButton::clicked, this, [this, i] {
            values_.Standby.edited = i;
            ShowOutputSettings(1);
        });
    }
    const std::array<const char*, 3> errorKeys{"frmAOU_012", "frmAOU_011", "frmAOU_039"};
    Place(Frame2, this, "Frame2", {6120, commonTop + 300, 2880, 1200}, "frmAOU_008");
    // The mixed and current-only boards offer the codes 0 and 1 here; a code 2 read from such a
    // unit leaves both options unchecked.
    for (int i = 0; i < (standalone ? 3 : 2); ++i) {
        Place(Option2, i, Frame2, "Option2", {120, 240 + 300 * i, 2640, 285}, errorKeys[i]);
        connect(Option2[i], &QRadioButton::clicked, this, [this, i] {
            values_.ErrorReaction.edited = i;
            ShowOutputSettings(1);
        });
    }
    if (standalone) {
        Place(Frame3, this, "Frame3", {9120, commonTop + 300, 2760, 1200}, "frmAOU_038");
        for (int i = 0; i < 3; ++i) {
            Place(optWarm, i, Frame3, "optWarm", {120, 240 + 300 * i, 2520, 285}, errorKeys[i]);
            connect(optWarm[i], &QRadioButton::clicked, this, [this, i] {
                values_.Warming.edited = i;
                ShowOutputSettings(1);
            });
        }
    } else {
        // The hold time frame lies inside Frame0 under its options: the last one ends at 240 + 3 *
        // 300 + 285 = 1425, and the frame begins at 1500.
        Place(Frame3, Frame0, "Frame3", {120, 1500, 2640, 660}, "frmAOU_016");
        Place(txtPrzedlu, Frame3, "txtPrzedlu", {120, 240, 900, 315});
        Place(Label7, Frame3, "Label7", {1080, 270, 300, 255}, Caption::Literal("s"));
        connect(txtPrzedlu, &QLineEdit::textChanged, this, &frmAnaOutUser::txtPrzedlu_Change);
        connect(txtPrzedlu, &QLineEdit::editingFinished, this, &frmAnaOutUser::txtPrzedlu_LostFocus);
        Place(Frame4, this, "Frame4", {9120, commonTop + 300, 3240, 1500}, "frmAOU_031");
        const std::array<const char*, 4> activityKeys{"frmAOU_032", "frmAOU_033", "frmAOU_034", "frmAOU_035"};
        for (int i = 0; i < 4; ++i) {
            Place(optActivity, i, Frame4, "optActivity", {120, 240 + 300 * i, 3000, 285}, activityKeys[i]);
            connect(optActivity[i], &QRadioButton::clicked, this, [this, i] {
                values_.ActivityPattern.edited = i;
                ShowOutputSettings(1);
            });
        }
    }
    Place(Command3, this, "Command3", {WindowWidth - 5040, commonTop + 2700, 2520, 375}, "Txt_SaveSettingsInTheAnalyser");
    Place(Command2, this, "Command2", {WindowWidth - 2400, commonTop + 2700, 2040, 375}, "Txt_Close");
    connect(Command3, &QPushButton::clicked, this, &frmAnaOutUser::Command3_Click);
    connect(Command2, &QPushButton::clicked, this, &frmAnaOutUser::Command2_Click);
}

// The order matters: unitType_ and outputKind_ steer the labels and the layout, so they are known
// before LocaliseWindow and ArrangeForUnitType run. The settings are read last. When that read
// fails, the window still opens, with a message and with Save off.
void frmAnaOutUser::Form_Load() {
    const OperationScope operation(ctx_, this);
    activated_ = false;
    unitType_ = UnitTypeCode(ctx_);
    lastOutput_ = LastOutputNumber(unitType_, board_);
    loaded_ = false;
    // The output kind is asked from the unit for these two types alone, and a failed read counts
    // as kind 0.
    if (unitType_ == 144 || unitType_ == 152)
        outputKind_ = ReadOutputKind(ctx_).value_or(0);
    LocaliseWindow();
    ArrangeForUnitType();
    CheckBlockAvaliable(ctx_, false);
    SelectSlot(ctx_, 0);
    if (ReadOutputSettings()) {
        ShowOutputSettings(1);
        loaded_ = true;
    } else {
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_077"), MsgButtons::Ok, MsgIcon::Critical,
                             QStringLiteral("frmAOU_001"));
    }
    // Nothing is saved before the unit's values were read: a save would write zeros over them.
    Command3->setEnabled(loaded_);
}

// A window gets a show event each time it is shown again; activated_ limits the small move
// downwards to the first one.
void frmAnaOutUser::showEvent(QShowEvent* event) {
    ServiceWindow::showEvent(event);
    if (!activated_) {
        activated_ = true;
        move(x(), y() + Twips(150));
    }
}

void frmAnaOutUser::LocaliseWindow() {
    const bool holdFrame = board_ == OutputBoard::CurrentOnly ||
                           (board_ == OutputBoard::Mixed && unitType_ >= 224 && unitType_ <= 239);
    // On the stand-alone board Frame3 holds the warming options and must stay visible. Elsewhere
    // it holds the hold time, which appears on every current-only board but on a mixed board only
    // for the unit types 224 to 239.
    if (board_ != OutputBoard::Standalone)
        Frame3->setVisible(holdFrame);
    for (int k = 0; k < OutputCount; ++k) {
        const bool current = IsCurrentOutput(k, board_);
        Label4[k]->setText(current ? QStringLiteral("I [") + ctx_.text(QStringLiteral("frmAOU_030")) + u']'
                                   : QStringLiteral("U [") + ctx_.text(QStringLiteral("frmAOU_029")) + u']');
    }
    // The namespace prefix is required: inside the class the bare name finds this method and hides
    // the free function. The same holds for the other calls written with tervo:: below.
    tervo::LocaliseWindow(ctx_, this);
}

// Applies the layout worked out for the unit type. Outputs that the type lacks are hidden, not
// removed, so their controls still exist and ShowOutputSettings goes on filling them.
void frmAnaOutUser::ArrangeForUnitType() {
    const OutputLayout l = tervo::ArrangeForUnitType(unitType_, board_, outputKind_);
    for (int k = 0; k < OutputCount; ++k) {
        SSTab1->setTabVisible(TabOfOutput(k, board_), l.output[k]);
        // The column follows the output's place in the layout and not its number: any output with
        // place 1 stands at 120 + 1770 = 1890. The y position stays as built.
        const int left = Twips(120 + ColumnStep * l.columnPlace[k]);
        for (QLabel* label : {lbl1[k], lbl2[k], lbl3[k], lbl4[k]}) {
            label->move(left, label->y());
            label->setVisible(l.output[k]);
        }
        if (chkFlowErr[k]) {
            chkFlowErr[k]->move(Twips(ColumnStep * l.columnPlace[k] + 120), chkFlowErr[k]->y());
            chkFlowErr[k]->setVisible(l.output[k]);
        }
        cmdImin[k]->setVisible(l.lowButton[k]);
        cmdUmax[k]->setVisible(l.highButton[k]);
    }
    if (Frame4)
        Frame4->setVisible(l.activity);
    // Except on type 40, the frame shrinks to what its contents need, but not below 2535 twips.
    if (Frame5 && unitType_ != 40)
        Frame5->resize(std::max(Twips(2535), NeededSize(Frame5).width()), Frame5->height());
    for (int tab = 0; tab < OutputCount; ++tab) {
        if (SSTab1->isTabVisible(tab)) {
            SSTab1->setCurrentIndex(tab);
            break;
        }
    }
    // Called by hand because the tab bar sends no signal when the chosen tab was already the
    // current one. Without this call all pages would then stay visible on top of each other.
    SSTab1_Click(SSTab1->currentIndex());
}

// Tab positions and output numbers can differ, so the tab is translated before the pages are
// compared. The tab bar reports -1 when it has no current tab, and then every page is hidden.
void frmAnaOutUser::SSTab1_Click(int tab) {
    const int shown = tab < 0 ? -1 : OutputOfTab(tab, board_);
    for (int k = 0; k < OutputCount; ++k)
        TabPage[k]->setVisible(k == shown);
}

bool frmAnaOutUser::ReadOutputSettings() {
    const HourglassPointer hourglass;
    return tervo::ReadOutputSettings(ctx_, values_);
}

// A source outside the table must not be used as an index; it gets 0 decimals here and an empty
// unit text in SourceUnitText.
int frmAnaOutUser::SourceDecimals(int variable) const {
    if (variable < 0 || variable >= VariableTable::VariableCount)
        return 0;
    return VariableTableOf(ctx_)[variable].Decimals;
}

QString frmAnaOutUser::SourceUnitText(int variable) const {
    if (variable < 0 || variable >= VariableTable::VariableCount)
        return {};
    return PhysicalUnitName(VariableTableOf(ctx_)[variable].Unit, unitType_);
}

QString frmAnaOutUser::SourceShortName(int variable) const {
    // A source byte outside the table (a unit's stray value) shows as no variable.
    const int slot = VariableTable::IsSlot(variable) ? variable : VariableTable::NoneSlot;
    const MeasuredVariable& v = VariableTableOf(ctx_)[slot];
    // The dashes stand in only for an unnamed "no variable" slot; a real variable with an empty
    // short name shows as empty.
    return slot == VariableTable::NoneSlot && v.ShortName.isEmpty() ? QStringLiteral("---") : v.ShortName;
}

// One picture name, chosen by wiring variant and unit type, serves all outputs, and the path then
// differs by output. A missing file clears the label, so that no picture of an earlier variant
// stays behind.
void frmAnaOutUser::ShowPictures() {
    const CoreState& core = ctx_.get<CoreState>();
    const QString name =
        WiringPictureName(values_.WiringVariant, unitType_, board_, core.EditionTitle);
    for (int k = 0; k < OutputCount; ++k) {
        const QString path = OutputPicturePath(GetProgramFolder(), core.PictureSubfolder, k, name, board_);
        if (QFile::exists(path))
            Picture1[k]->setPixmap(QPixmap::fromImage(ReadRegularImage(path)));
        else
            Picture1[k]->clear();
    }
}

// Redraws the whole window from values_ and stores nothing. Copy 0 shows the values as read and
// without change marks; any other copy shows the edited values with marks. Handlers therefore have
// to store their change before they call it, or the redraw puts the old value back into the
// control.
void frmAnaOutUser::ShowOutputSettings(int copy) {
    // The controls raise their change events while they are set; those ask for a refresh, which the
    // running one turns away.
    if (refreshing_)
        return;
    refreshing_ = true;
    // The window is disabled while it fills; the control that held the keyboard gets it back.
    const QPointer<QWidget> focus = isAncestorOf(QApplication::focusWidget()) ? QApplication::focusWidget() : nullptr;
    setEnabled(false);
    ShowPictures();
    for (int k = 0; k < OutputCount; ++k) {
        const int v = Copy(values_.Source[k], copy);
        const bool full = copy == 0 ? values_.FullRange[k].read : values_.FullRange[k].edited;
        btnChannel[k]->setText(QStringLiteral("x = ") + SourceShortName(v));
        // Tells the user, with the output counted from 1, that the chosen source is in the table
        // but not marked as present in the unit. The box opens in the middle of the redraw, while
        // the window is still disabled.
        if (v < VariableTable::VariableCount && !VariableTableOf(ctx_)[v].Present) {
            ctx_.ui().messageWithKeys(QStringLiteral("TxtCpu_012"),
                                      ctx_.text(QStringLiteral("TxtCpu_012")) + u' ' + QString::number(k + 1) +
                                          u'\n' + ctx_.text(QStringLiteral("TxtBlk_012")),
                                      {}, {}, MsgButtons::Ok, MsgIcon::None);
        }
        lblAnaMinUnit[k]->setText(SourceUnitText(v));
        lblAnaMaxUnit[k]->setText(SourceUnitText(v));
        const auto [low, high] = RangeEnds(k, board_, unitType_, full);
        txtUImin[k]->setText(low);
        txtUImax[k]->setText(high);
        // Without a source there is nothing to scale, so the limits cannot be edited; their stored
        // values stay untouched.
        const bool sourced = v != NoSource;
        for (QWidget* w : std::initializer_list<QWidget*>{txtAnaMin[k], txtAnaMax[k], BarAnaMin[k], BarAnaMax[k]})
            w->setEnabled(sourced);

        // The bars span the source's range; a stored value outside it pins its bar to the nearest end
        // while the boxes show it as it is, and it stays as read until the user moves the bar or types.
        const MeasuredVariable& var = VariableTableOf(ctx_)[VariableTable::IsSlot(v) ? v : VariableTable::NoneSlot];
        const bool ranged = v >= 0 && v < VariableTable::VariableCount;
        // The float limits are cut to 16 bits before they are rounded: a RangeMax of 50000 gives
        // 32767, and a RangeMin of -0.4 gives 0. Without a variable from the table the full span
        // applies.
        const int lowest = ranged ? static_cast<int>(std::lround(std::max(var.RangeMin, -32768.0f))) : -32768;
        const int highest = ranged ? static_cast<int>(std::lround(std::min(var.RangeMax, 32767.0f))) : 32767;
        for (QScrollBar* bar : {BarAnaMin[k], BarAnaMax[k]}) {
            // Narrowing the range can move the bar, and its change handler would store that
            // position. With a stored x max of 3000 and a highest value of 2000, the edited value
            // would silently become 2000.
            const QSignalBlocker block(bar);
            bar->setRange(lowest, std::max(lowest, highest));
        }
        {
            // Both bars are blocked together, because each handler pushes the other bar when the
            // two cross, and here they cross easily while only one has its new value.
            const QSignalBlocker blockMax(BarAnaMax[k]);
            const QSignalBlocker blockMin(BarAnaMin[k]);
            BarAnaMax[k]->setValue(Copy(values_.XMax[k], copy));
            BarAnaMin[k]->setValue(Copy(values_.XMin[k], copy));
        }
        const int xmin = copy == 0 ? values_.XMin[k].read : values_.XMin[k].edited;
        const int xmax = copy == 0 ? values_.XMax[k].read : values_.XMax[k].edited;
        const int decimals = SourceDecimals(v);
        txtAnaMin[k]->setText(FormatRawValue(ctx_, xmin, decimals));
        txtAnaMax[k]->setText(FormatRawValue(ctx_, xmax, decimals));

        lbl1[k]->setText(ctx_.text(RangeTextKey(k, board_, unitType_, full)));
        lbl2[k]->setText(btnChannel[k]->text());
        lbl3[k]->setText(QStringLiteral("x max: ") + FormatRawValue(ctx_, xmax, decimals) + SourceUnitText(v));
        lbl4[k]->setText(QStringLiteral("x min: ") + FormatRawValue(ctx_, xmin, decimals) + SourceUnitText(v));
        // Runs after the general texts, since it overwrites both boxes and both limit labels. A
        // divisor of 0 counts as 1, which leaves the raw value undivided.
        if (board_ == OutputBoard::Standalone && (unitType_ == 40 || unitType_ == 41) && v == 9) {
            // Variable 9 of these analysers is shown divided by its divisor.
            const double divisor = var.Divisor == 0 ? 1 : var.Divisor;
            const QString low = FormatWithDecimals(xmin / divisor, var.Decimals);
            const QString high = FormatWithDecimals(xmax / divisor, var.Decimals);
            txtAnaMin[k]->setText(low);
            txtAnaMax[k]->setText(high);
            lbl3[k]->setText(QStringLiteral("x max: ") + high + SourceUnitText(v));
            lbl4[k]->setText(QStringLiteral("x min: ") + low + SourceUnitText(v));
        }
        // Marks compare the edited copy with the read one, so they make sense only while the
        // edited copy is on show; copy 0 clears them.
        const bool shownEdited = copy != 0;
        MarkChanged(lbl1[k], shownEdited && values_.FullRange[k].changed());
        MarkChanged(lbl2[k], shownEdited && values_.Source[k].changed());
        MarkChanged(lbl3[k], shownEdited && values_.XMax[k].changed());
        MarkChanged(lbl4[k], shownEdited && values_.XMin[k].changed());
        if (chkFlowErr[k]) {
            const QSignalBlocker block(chkFlowErr[k]);
            // Bit k of the mask belongs to output k: a mask of 5 (binary 101) checks the boxes of
            // outputs 0 and 2.
            chkFlowErr[k]->setChecked((Copy(values_.FlowMask, copy) >> k) & 1);
        }
    }

    const bool shownEdited = copy != 0;
    const int ventilation = Copy(values_.Ventilation, copy);
    // A code without an option of its own (255: never set) shows no option chosen; it is written back
    // as read unless the user picks one.
    SelectOption(Option0, ventilation);
    const int standby = Copy(values_.Standby, copy);
    SelectOption(Option1, standby);
    const int error = Copy(values_.ErrorReaction, copy);
    if (board_ == OutputBoard::Standalone) {
        SelectOption(Option2, error);
        SelectOption(optWarm, Copy(values_.Warming, copy));
        MarkChanged(Frame3, shownEdited && values_.Warming.changed());
        MarkChanged(Frame5, shownEdited && values_.FlowMask.changed());
    } else {
        SelectOption(Option2, error);
        const QSignalBlocker block(txtPrzedlu);
        txtPrzedlu->setText(QString::number(Copy(values_.HoldTime, copy)));
        MarkChanged(Frame3, shownEdited && values_.HoldTime.changed());
        SelectOption(optActivity, Copy(values_.ActivityPattern, copy));
        MarkChanged(Frame4, shownEdited && values_.ActivityPattern.changed());
    }
    MarkChanged(Frame0, shownEdited && values_.Ventilation.changed());
    MarkChanged(Frame1, shownEdited && values_.Standby.changed());
    MarkChanged(Frame2, shownEdited && values_.ErrorReaction.changed());
    setEnabled(true);
    // The window has to be enabled again before this, as a disabled widget cannot take the
    // keyboard. The control may also have been switched off by this very redraw, such as a limit
    // box whose output just lost its source, and then it is left alone.
    if (!focus.isNull() && focus->isEnabled() && focus->isVisible())
        focus->setFocus(Qt::OtherFocusReason);
    // Cleared last, so that handlers started by enabling the window or by returning the keyboard
    // are still turned away.
    refreshing_ = false;
}

// Marks the single boxes bit by bit; ShowOutputSettings marks only the frame around them, for the
// mask as a whole.
void frmAnaOutUser::ShowFlowErrorMarks() {
    for (int k = 0; k < OutputCount; ++k) {
        if (chkFlowErr[k])
            MarkChanged(chkFlowErr[k], values_.FlowMask.bitChanged(k));
    }
}

// Keeps x min at or below x max by pushing the other bar. With x min 300 and x max 800, dragging
// this bar to 200 sets BarAnaMin to 200, whose own handler stores x min = 200. That handler finds
// 200 not above 200 and pushes nothing back, so the chain ends there.
void frmAnaOutUser::BarAnaMax_Change(int k) {
    const int value = BarAnaMax[k]->value();
    if (!txtAnaMax[k]->hasFocus())
        txtAnaMax[k]->setText(FormatRawValue(ctx_, value, SourceDecimals(values_.Source[k].edited)));
    if (value < BarAnaMin[k]->value())
        BarAnaMin[k]->setValue(value);
    // Stores the value taken at the start, not the bar's present one. If the other bar was pushed,
    // its handler has already redrawn the window from values_, where x max was still the old one,
    // and so has put this bar back to it. The redraw below then shows the new value.
    values_.XMax[k].edited = value;
    if (loaded_)
        ShowOutputSettings(1);
}

void frmAnaOutUser::BarAnaMin_Change(int k) {
    const int value = BarAnaMin[k]->value();
    if (!txtAnaMin[k]->hasFocus())
        txtAnaMin[k]->setText(FormatRawValue(ctx_, value, SourceDecimals(values_.Source[k].edited)));
    // The mirror case: with x max 500, raising x min to 700 takes x max along to 700.
    if (value > BarAnaMax[k]->value())
        BarAnaMax[k]->setValue(value);
    values_.XMin[k].edited = value;
    if (loaded_)
        ShowOutputSettings(1);
}

// The refresh disables the window, which takes the keyboard from the box holding it and so ends its
// edit too. That box's text is then not what the user typed but what it showed before the change
// that asked for the refresh (a bar pushed by the other box), so the refresh's own end of an edit is
// ignored: the refresh shows the edited values in the boxes.
void frmAnaOutUser::txtAnaMin_LostFocus(int k) {
    if (refreshing_)
        return;
    // The text is scaled with the decimals of the edited source, the same ones the box is filled
    // with, so that it compares with the raw limits of the bar. A text that gives no number or
    // lies outside the bar's range is not stored.
    const auto raw = ParseTypedRaw(txtAnaMin[k]->text(), GetDecimalsFactor(ctx_, SourceDecimals(values_.Source[k].edited)));
    if (raw && *raw >= BarAnaMin[k]->minimum() && *raw <= BarAnaMin[k]->maximum()) {
        // While loaded_ is down, the bar handlers that setValue starts store their values without
        // redrawing; one redraw follows at the end.
        loaded_ = false;
        BarAnaMin[k]->setValue(*raw);
        // Needed besides setValue, because a bar that does not move sends no signal. If x max is
        // stored as 3000 but its bar is pinned at 2000, typing 2000 leaves the bar where it is,
        // and only a direct store like this one takes the new value.
        values_.XMin[k].edited = BarAnaMin[k]->value();
        loaded_ = true;
    }
    if (loaded_)
        ShowOutputSettings(1);
}

// Works like txtAnaMin_LostFocus. A typed maximum below the minimum pulls the minimum down through
// BarAnaMax_Change: with x min 300, a raw 200 makes both limits 200.
void frmAnaOutUser::txtAnaMax_LostFocus(int k) {
    if (refreshing_)
        return;
    const auto raw = ParseTypedRaw(txtAnaMax[k]->text(), GetDecimalsFactor(ctx_, SourceDecimals(values_.Source[k].edited)));
    if (raw && *raw >= BarAnaMax[k]->minimum() && *raw <= BarAnaMax[k]->maximum()) {
        loaded_ = false;
        BarAnaMax[k]->setValue(*raw);
        values_.XMax[k].edited = BarAnaMax[k]->value();
        loaded_ = true;
    }
    if (loaded_)
        ShowOutputSettings(1);
}

// Both range buttons of an output land here and flip one flag, so a second click brings back the
// first range and removes the change mark.
void frmAnaOutUser::RangeButton_Click(int k) {
    values_.FullRange[k].edited = !values_.FullRange[k].edited;
    ShowOutputSettings(1);
}

// A changed source keeps x min and x max as raw numbers; the redraw shows them with the new
// variable's decimals, unit and bar range. Picking the same variable again changes nothing.
void frmAnaOutUser::btnChannel_Click(int k) {
    const int picked = PickVariable(ctx_, this, values_.Source[k].edited, true);
    if (picked != values_.Source[k].edited) {
        values_.Source[k].edited = picked;
        ShowOutputSettings(1);
    }
}

void frmAnaOutUser::Option0_Click(int i) {
    values_.Ventilation.edited = i;
    // The hold time can be entered only with ventilation code 1. The stand-alone board is left out
    // because it has no txtPrzedlu, and its Frame3 holds the warming options.
    if (board_ != OutputBoard::Standalone) {
        Frame3->setEnabled(i == 1);
        txtPrzedlu->setEnabled(i == 1);
    }
    ShowOutputSettings(1);
}

// While the user types, the box keeps the keys: a number takes the hold time and its mark, nothing is
// rewritten and the window keeps the keyboard.
void frmAnaOutUser::txtPrzedlu_Change() {
    if (refreshing_)
        return;
    // A text that ParseHoldTime refuses leaves the last accepted hold time in the edited copy, so
    // a half-typed entry does no harm to it.
    if (const auto hold = ParseHoldTime(txtPrzedlu->text())) {
        values_.HoldTime.edited = *hold;
        MarkChanged(Frame3, values_.HoldTime.changed());
    }
}

// When the edit is done, a text that is no hold time is cleared and a hold time shows as the whole
// number it was taken as.
void frmAnaOutUser::txtPrzedlu_LostFocus() {
    if (refreshing_) // the refresh took the keyboard; it shows the edited hold time itself
        return;
    const QString text = txtPrzedlu->text();
    if (const auto hold = ParseHoldTime(text)) {
        values_.HoldTime.edited = *hold;
        ShowOutputSettings(1);
    } else if (!text.isEmpty()) {
        txtPrzedlu->clear();
    }
}

// Builds the mask afresh from all boxes: outputs 0 and 3 checked give 1 + 8 = 9. Hidden boxes
// count too, so a bit read for an output that this type does not show is kept. No redraw follows,
// hence the separate call for the marks.
void frmAnaOutUser::chkFlowErr_Click() {
    int mask = 0;
    for (int k = 0; k < OutputCount; ++k) {
        if (chkFlowErr[k] && chkFlowErr[k]->isChecked())
            mask |= 1 << k;
    }
    values_.FlowMask.edited = mask;
    ShowFlowErrorMarks();
}

void frmAnaOutUser::Command1_Click(int k) {
    const OperationScope operation(ctx_, this);
    const bool testing = !testState_[k];
    // The test button and the tab show a test only while the unit holds the output at its test value.
    const bool answered = testing ? ForceOutput(ctx_, k, ForceMode::Engineering, TestForceValue(k, board_))
                                  : ForceOutput(ctx_, k, ForceMode::Release, 0);
    // Leaves before testState_ changes, so the button and the tab go on showing the last state the
    // unit confirmed, and the next click tries the same step again.
    if (!answered) {
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_006"), MsgButtons::Ok, MsgIcon::Critical,
                             QStringLiteral("frmAOU_001"));
        return;
    }
    testState_[k] = testing;
    const int tab = TabOfOutput(k, board_);
    if (testState_[k]) {
        QPalette p = Command1[k]->palette();
        p.setColor(QPalette::Button, QColor(TestOnColour));
        Command1[k]->setPalette(p);
        SSTab1->setTabText(tab, ForcedCaption(k, board_, unitType_, ctx_.text(QStringLiteral("frmAOU_029")),
                                              ctx_.text(QStringLiteral("frmAOU_030"))));
        Command1[k]->setText(ctx_.text(QStringLiteral("frmAOU_004a")));
    } else {
        // The Close button is never recoloured, so its palette serves as the normal look to return
        // to.
        Command1[k]->setPalette(Command2->palette());
        SSTab1->setTabText(tab, OutputName(k, board_));
        Command1[k]->setText(ctx_.text(QStringLiteral("frmAOU_004")));
    }
}

bool frmAnaOutUser::OdblokujWszystkieWyjscia() {
    return ReleaseAllOutputs(ctx_, lastOutput_);
}

bool frmAnaOutUser::SaveOutputSettings() {
    const SaveResult r = tervo::SaveOutputSettings(ctx_, values_, board_, unitType_,
                                                   txtPrzedlu ? txtPrzedlu->text() : QString());
    // Sent after a failed save as well, when some cells may already hold new values.
    emit ctx_.notifier().UpdateMainMenus();
    failedStep_ = r.ok ? QString() : r.failedName;
    return r.ok;
}

// The failure box names the step the save stopped at: the cells before it may hold the new values
// until the unit is switched off, the store command was not sent.
void frmAnaOutUser::reportSaveFailure() {
    QString text = ctx_.text(QStringLiteral("TxtMsg_049"));
    if (!failedStep_.isEmpty())
        text += u'\n' + failedStep_;
    ctx_.ui().messageWithKeys(QStringLiteral("TxtMsg_049"), text, QStringLiteral("frmAOU_001"),
                              ctx_.text(QStringLiteral("frmAOU_001")), MsgButtons::Ok, MsgIcon::Critical);
}

void frmAnaOutUser::Command3_Click() {
    const OperationScope operation(ctx_, this);
    const bool ok = SaveOutputSettings();
    if (ok) {
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_066"), MsgButtons::Ok, MsgIcon::Information,
                             QStringLiteral("frmAOU_001"));
    } else {
        reportSaveFailure();
    }
    // The window shows what the unit holds now; a read that fails keeps Save off, as at opening.
    loaded_ = ReadOutputSettings();
    Command3->setEnabled(loaded_);
    SetBlockRanges(ctx_);
    // Shows the copy just read, without change marks. The marks of the single flow boxes are not
    // part of that redraw and are brought up to date separately.
    ShowOutputSettings(0);
    if (board_ == OutputBoard::Standalone)
        ShowFlowErrorMarks();
}

void frmAnaOutUser::Command2_Click() {
    close();
}

// Compares the two copies instead of remembering clicks, so a value changed and then set back does
// not count. Only settings that the board has controls for are asked.
bool frmAnaOutUser::unsavedChanges() const {
    for (int k = 0; k < OutputCount; ++k) {
        if (values_.Source[k].changed() || values_.XMin[k].changed() || values_.XMax[k].changed() ||
            values_.FullRange[k].changed())
            return true;
    }
    const bool common = values_.Ventilation.changed() || values_.Standby.changed() || values_.ErrorReaction.changed();
    if (board_ == OutputBoard::Standalone)
        return common || values_.Warming.changed() || values_.FlowMask.changed();
    return common || values_.ActivityPattern.changed() || values_.HoldTime.changed();
}

bool frmAnaOutUser::Unload(bool /*byProgram*/) {
    {
        // The inner block ends this operation before the closing question appears; the save inside
        // the question opens an operation of its own.
        const OperationScope operation(ctx_, this);
        // An output left at its test value is told; without a test running nothing was forced.
        const bool testing = std::find(testState_.begin(), testState_.end(), true) != testState_.end();
        // The release has to stand first in the condition: it is then tried at every closing,
        // whereas with testing in front it would be skipped when no test is marked. A failed
        // release is reported but does not keep the window open.
        if (!OdblokujWszystkieWyjscia() && testing)
            ctx_.ui().messageKey(QStringLiteral("TxtMsg_006"), MsgButtons::Ok, MsgIcon::Critical,
                                 QStringLiteral("frmAOU_001"));
    }
    const CloseQuestion question{{QStringLiteral("TxtMsg_077"), QStringLiteral("TxtMsg_068")},
                                 QStringLiteral("Txt_Warning"),
                                 MsgIcon::Warning};
    return ConfirmClose(ctx_, loaded_ && unsavedChanges(), question, [this] {
        const OperationScope operation(ctx_, this);
        const bool saved = SaveOutputSettings();
        if (!saved) // the window stays open with what was typed
            reportSaveFailure();
        return saved;
    });
}

} // namespace tervo
