/*
 * Shows and edits the relay settings of a unit, one tab per relay, for central units and for
 * stand-alone analysers. Each setting in values_ has a read and an edited copy: the controls
 * change the edited one, ShowThresholds and ShowModeDetails redraw from it, and SaveRelaySettings
 * sends it on the Save button or the close question. A timer pass reads the relay states, shows
 * them and counts down a running relay test. After a mode change ShowChosenMode must run before
 * ShowThresholds, because it reads the followed output's range that the threshold texts are
 * converted with.
 */
#include "outputs/frmRelays.h"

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
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "link/Commands.h"
#include "link/LinkFacts.h"
#include "link/LiveReading.h"
#include "link/UnitRoute.h"
#include "outputs/OutputWindows.h"
#include "outputs/OutputSettings.h"
#include "variables/VariableState.h"
#include "variables/VariableTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tervo {

namespace {

// ReadRelayStates halves its tick count to show seconds, so a change of this interval needs the
// same change there.
constexpr int TimerIntervalMs = 500;
constexpr int RelaysWindowWidth = 10920;
// The pages start at 480, so they end at 480 + 3960 = 4440, just above the summary rows at
// RelaysSummaryTop.
constexpr int RelaysPageHeight = 3960;
constexpr int RelaysSummaryTop = 4560;
constexpr int ArrowTwips = 60;

// Rounds to thousandths before formatting, so 12.34567 is passed on as 12.346 and no
// floating-point tail reaches the label.
QString Level(double v) {
    return PlainNumber(std::round(v * 1000) / 1000);
}

} // namespace

HysteresisDiagram::HysteresisDiagram(QWidget* parent) : QWidget(parent) {}

// Only stores the values and schedules a repaint. The thresholds must already lie within 0 to
// ThresholdMax, since paintEvent does not clamp them and would draw outside the frame;
// ShowThresholds does the clamping.
void HysteresisDiagram::setThresholds(int off, int on, bool inverted) {
    off_ = off;
    on_ = on;
    inverted_ = inverted;
    update();
}

// Draws the switching loop with the followed output's level running left to right. Both thresholds
// also appear as dotted horizontal lines, and the two vertical edges carry arrow heads for the
// direction of switching.
void HysteresisDiagram::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The half-pixel inset puts the one-pixel pen on pixel centres and keeps the right and bottom
    // edges inside the widget.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRect(frame);
    // A threshold stands at its fraction of the height (from the bottom) and of the width.
    const auto y = [&](int t) { return frame.bottom() - frame.height() * t / ThresholdMax; };
    // frame.width() is a floating-point number, so the product is divided without truncation: at
    // half of ThresholdMax the point lies at exactly half the width.
    const auto x = [&](int t) { return frame.left() + frame.width() * t / ThresholdMax; };
    // Screen y grows downwards, so the low level normally lies near the bottom. An inverted relay
    // swaps the two levels, which turns the whole loop upside down while the thresholds keep their
    // places.
    const double low = inverted_ ? frame.top() + 4 : frame.bottom() - 4;
    const double high = inverted_ ? frame.bottom() - 4 : frame.top() + 4;
    p.setPen(QPen(Qt::gray, 1, Qt::DotLine));
    p.drawLine(QPointF(frame.left(), y(on_)), QPointF(frame.right(), y(on_)));
    p.drawLine(QPointF(frame.left(), y(off_)), QPointF(frame.right(), y(off_)));
    p.setPen(QPen(Qt::black, 2));
    // The loop: off at the low level up to the ON threshold, up, on at the high level down to the OFF
    // threshold, down.
    p.drawLine(QPointF(frame.left(), low), QPointF(x(on_), low));
    p.drawLine(QPointF(x(on_), low), QPointF(x(on_), high));
    p.drawLine(QPointF(x(off_), high), QPointF(frame.right(), high));
    p.drawLine(QPointF(x(off_), high), QPointF(x(off_), low));
    const double arrow = Twips(ArrowTwips);
    const double mid = (low + high) / 2;
    // In the normal case high is the smaller y, so sense is 1: the ON arrow has its tip at mid -
    // arrow / 2 and points up, the OFF arrow has its tip at mid + arrow / 2 and points down. With
    // sense -1 both turn round.
    const double sense = high < low ? 1 : -1; // arrow heads point towards the switched level
    p.drawLine(QPointF(x(on_), mid - sense * arrow / 2), QPointF(x(on_) - arrow / 2, mid + sense * arrow / 2));
    p.drawLine(QPointF(x(on_), mid - sense * arrow / 2), QPointF(x(on_) + arrow / 2, mid + sense * arrow / 2));
    p.drawLine(QPointF(x(off_), mid + sense * arrow / 2), QPointF(x(off_) - arrow / 2, mid - sense * arrow / 2));
    p.drawLine(QPointF(x(off_), mid + sense * arrow / 2), QPointF(x(off_) + arrow / 2, mid - sense * arrow / 2));
}

frmRelays::frmRelays(AppContext& ctx, QWidget* parent, bool standalone)
    : ServiceWindow(ctx, parent, OnClose::Nothing), standalone_(standalone) {
    // A relay test is a command: its byte of the test cell starts the test, whatever the cell held.
    WritesUnread({{RelayTestCell, RelayTestCell}});
    // Must come before buildControls, which asks values_ for the number of relays to lay out, and
    // before Form_Load, which has values_ filled from the unit.
    values_.standalone = standalone;
    buildControls();
    Form_Load();
}

frmRelays::~frmRelays() {
    DetachTextBoxes(this);
}

// Creates the controls and their connections without any texts from the unit. The index k is the
// same for a tab, its page, its summary row and its entry in values_, and the other methods rely
// on that.
void frmRelays::buildControls() {
    const int n = values_.count();
    // Each relay takes a summary row of 300, and the stand-alone window needs another 300 for the
    // status bits in Label37. Three rows without that line give 4560 + 900 + 60 = 5520.
    const int bottom = RelaysSummaryTop + 300 * n + (standalone_ ? 360 : 60);
    DesignWindow(this, standalone_ ? WindowName::frmRelaysD : WindowName::frmRelays, RelaysWindowWidth,
                 bottom + 495, "frmRel_001");
    Place(SSTab1, this, "SSTab1", {120, 120, RelaysWindowWidth - 240, 360});
    SSTab1->setDrawBase(true);
    SSTab1->setExpanding(false);
    for (int k = 0; k < n; ++k)
        SSTab1->addTab(QString());
    // A QTabBar holds no pages of its own. The frames lie on top of each other in the window, so
    // the chosen one has to be shown and the others hidden here.
    connect(SSTab1, &QTabBar::currentChanged, this, [this](int tab) {
        for (int k = 0; k < values_.count(); ++k)
            TabPage[k]->setVisible(k == tab);
    });

    for (int k = 0; k < n; ++k) {
        QFrame* page =
            Place(TabPage, k, this, "TabPage", {120, 480, RelaysWindowWidth - 240, RelaysPageHeight});
        page->setFrameShape(QFrame::StyledPanel);
        Place(Label5, k, page, "Label5", {120, 120, 5400, 255});
        Place(LabelMode, k, page, "LabelMode", {120, 480, 1200, 255}, "frmRel_028");
        Place(Combo1, k, page, "Combo1", {1380, 440, 4800, 315});
        Place(lblOpis, k, page, "lblOpis", {120, 840, 6060, 510});
        lblOpis[k]->setWordWrap(true);
        lblOpis[k]->setAlignment(Qt::AlignLeft | Qt::AlignTop);

        // The threshold editor and its cover share one place; one of them is shown.
        QFrame* editor = Place(ThresholdEditor, k, page, "ThresholdEditor", {120, 1380, 6060, 1920});
        Place(Picture1, k, page, "Picture1", {120, 1380, 6060, 1920});
        Picture1[k]->setFrameShape(QFrame::StyledPanel);
        Picture1[k]->setAutoFillBackground(true);
        Picture1[k]->hide();
        Place(VScroll_Max, k, editor, "VScroll_Max", {120, 60, 255, 1800});
        Place(VScroll_Min, k, editor, "VScroll_Min", {480, 60, 255, 1800});
        Place(Text1, k, editor, "Text1", {900, 60, 800, 315});
        Place(Text2, k, editor, "Text2", {900, 1545, 800, 315});
        Place(lblAnaOutMax, k, editor, "lblAnaOutMax", {1800, 90, 900, 255});
        Place(lblMax, k, editor, "lblMax", {2760, 90, 600, 255});
        Place(lblAnaOutMin, k, editor, "lblAnaOutMin", {1800, 1575, 900, 255});
        Place(lblMin, k, editor, "lblMin", {2760, 1575, 600, 255});
        Place(Label12, k, editor, "Label12", {1800, 480, 900, 255});
        Place(lblJedHi, k, editor, "lblJedHi", {2760, 480, 600, 255});
        Place(Label11, k, editor, "Label11", {1800, 1200, 900, 255});
        Place(lblJedLo, k, editor, "lblJedLo", {2760, 1200, 600, 255});
        Place(Shape1, k, editor, "Shape1", {3480, 60, 1560, 1560});
        Place(Label2, k, editor, "Label2", {5100, 60, 900, 510});
        Place(Label3, k, editor, "Label3", {5100, 1110, 900, 510});
        for (QScrollBar* bar : {VScroll_Max[k], VScroll_Min[k]}) {
            bar->setOrientation(Qt::Vertical);
            // A vertical bar has its minimum at the top, so the change handlers take a threshold
            // as ThresholdMax minus the bar's value: the top of the bar is ThresholdMax and the
            // bottom is 0.
            bar->setRange(0, ThresholdMax);
            bar->setSingleStep(1);
            bar->setPageStep(50);
        }
        Place(lblZrodlo, k, page, "lblZrodlo", {120, 3360, 6060, 255});
        Place(Command1, k, page, "Command1", {6480, 120, 2880, 375}, "frmRel_005");
        SetToolTip(Command1[k], "frmRel_023");
        Place(Picture3, k, page, "Picture3", {6480, 600, 2880, 2400});
        Picture3[k]->setScaledContents(true);
        Place(lbl2, k, page, "lbl2", {6480, 3060, 2880, 255});
        Place(lbl1, k, page, "lbl1", {6480, 3060, 2880, 255});
        // The overlays share a place; the live pass shows the one of the output's state.
        lbl2[k]->hide();
        lbl1[k]->hide();
        if (standalone_) {
            for (int i = 0; i < 8; ++i) {
                const QString name = QStringLiteral("chkFollow%1").arg(k + 1);
                QCheckBox*& box = chkFollow[k][static_cast<std::size_t>(i)];
                // Boxes 0, 1 and 2 all land at 120, and box 7 lands at 120 + 1560 * 5 = 7920.
                // Boxes 0 and 1 stay hidden for good, but they carry bits 0 and 1 of the phase
                // mask, so a mask rebuilt from the boxes keeps those bits as they were.
                Place(box, page, "chkFollow", {120 + 1560 * std::max(i - 2, 0), 3660, 1500, 255});
                box->setObjectName(ArrayName(name.toLatin1().constData(), i));
                box->setVisible(false);
                const std::array<void (frmRelays::*)(), MaxRelays> handlers{
                    &frmRelays::chkFollow1_MouseUp, &frmRelays::chkFollow2_MouseUp, &frmRelays::chkFollow3_MouseUp,
                    &frmRelays::chkFollow4_MouseUp};
                // clicked is emitted for the user's action and not for setChecked, so filling the
                // boxes from the mask does not write the mask back.
                connect(box, &QCheckBox::clicked, this, handlers[k]);
            }
        }

        const int y = RelaysSummaryTop + 300 * k;
        // The fourth stand-alone row uses index 0 of Opis and the first three use 6, 7 and 8.
        // ArrangeRelayTabs hides these labels by the same numbers, so both places must change
        // together.
        const int opis = standalone_ && k == 3 ? 0 : 6 + k;
        Place(txtOpisOff, k, this, "txtOpisOff", {120, y, 1560, 255});
        Place(RelOFF, k, this, "RelOFF", {1740, y, 780, 255});
        Place(txtOpisOn, k, this, "txtOpisOn", {2580, y, 1560, 255});
        Place(RelOn, k, this, "RelOn", {4200, y, 780, 255});
        Place(Opis, opis, this, "Opis", {5040, y, 900, 255}, "frmRel_028");
        Place(lblSource, k, this, "lblSource", {6000, y, 2880, 255});
        Place(txtStatus, k, this, "txtStatus", {8940, y, 900, 255}, "frmRel_028a");
        Place(lblStatus, k, this, "lblStatus", {9900, y, 900, 255});

        // activated is emitted only for a choice made by the user, so selecting an entry from the
        // program does not run Combo1_Click.
        connect(Combo1[k], &QComboBox::activated, this, [this, k] { Combo1_Click(k); });
        // valueChanged also fires when the program moves a slider. ShowThresholds therefore blocks
        // the bars, while Text_Change and Text_LostFocus use the signal on purpose to get a
        // threshold stored.
        connect(VScroll_Min[k], &QScrollBar::valueChanged, this, [this, k] { VScroll_Min_Change(k); });
        connect(VScroll_Max[k], &QScrollBar::valueChanged, this, [this, k] { VScroll_Max_Change(k); });
        // A threshold is taken when its edit is done (Enter, or the focus leaves the box): the value
        // typed on its way ("3" of "30") never drags the other threshold along.
        connect(Text1[k], &QLineEdit::editingFinished, this, [this, k] {
            Text1_Change(k);
            Text_LostFocus(k, true);
        });
        connect(Text2[k], &QLineEdit::editingFinished, this, [this, k] {
            Text2_Change(k);
            Text_LostFocus(k, false);
        });
        // The filter notes each threshold when its box gets the focus, so that Text_LostFocus has
        // a value to go back to.
        Text1[k]->installEventFilter(this);
        Text2[k]->installEventFilter(this);
        connect(Command1[k], &QPushButton::clicked, this, [this, k] { Command1_Click(k); });
    }
    if (standalone_)
        Place(Label37, this, "Label37", {120, RelaysSummaryTop + 300 * n + 60, 3000, 255});
    Place(Command3, this, "Command3", {RelaysWindowWidth - 5040, bottom, 2640, 375},
          "Txt_SaveSettingsInTheAnalyser");
    Place(Command2, this, "Command2", {RelaysWindowWidth - 2280, bottom, 2160, 375}, "Txt_Close");
    connect(Command3, &QPushButton::clicked, this, &frmRelays::Command3_Click);
    connect(Command2, &QPushButton::clicked, this, &frmRelays::Command2_Click);
    Timer1 = new LiveReading(ctx_, this, TimerIntervalMs, [this] { Timer1_Timer(); });
}

// Fills the window in a fixed order: the unit type first, since tabs and texts depend on it, then
// the settings, then the mode lists, whose texts are made from those settings, and last the live
// readings.
void frmRelays::Form_Load() {
    const OperationScope operation(ctx_, this);
    const LinkFacts& ls = LinkFactsOf(ctx_);
    unitType_ = UnitTypeCode(ctx_);
    // The remainder keeps the index inside the table whatever the device number is.
    hardwareVariant_ = ls.HardwareVariant[unit().device % LinkFacts::DeviceCount];
    ArrangeRelayTabs();
    LocaliseRelaysWindow();
    SSTab1->setCurrentIndex(0);
    // The tab bar has stood at its first tab since that tab was added, so setCurrentIndex(0) emits
    // no change and the pages must be switched here.
    for (int k = 0; k < values_.count(); ++k)
        TabPage[k]->setVisible(k == 0);
    // Taken after the texts are set, so that the caption put back after a test is the one in the
    // user's language.
    testCaption_ = Command1[0]->text();
    testedOutput_ = 0;
    loaded_ = ReadRelaySettings(ctx_, values_);
    // Nothing is saved before the unit's settings were read: a save would write zeros over them.
    Command3->setEnabled(loaded_);
    // Needs the settings just read. The loop below then looks up each relay's mode in the finished
    // lists.
    BuildModeLists();
    // The window opens on the values as read: a mode no list entry holds gets an entry of its own and
    // a threshold beyond the sliders stands as it is, so that nothing counts as changed before the
    // user changes it and a save writes back what was read.
    for (int k = 0; k < values_.count(); ++k) {
        SelectListPosition(k, PositionOfMode(k, values_.Mode[k].read));
        ShowChosenMode(k);
        ShowThresholds(k);
    }
    ShowModeDetails(1);
    Timer1->start();
}

// Chooses the texts that depend on the kind of unit and on the relay. The overlays on the picture
// need one line, while the labels beside the diagram break the same words over two lines.
void frmRelays::LocaliseRelaysWindow() {
    const auto text = [this](const char* key) { return ctx_.text(QLatin1String(key)); };
    const int n = values_.count();
    const bool smallUnit = standalone_ && unitType_ >= 41 && unitType_ <= 46;
    for (int k = 0; k < n; ++k) {
        QString tab;
        QString overlayOn = text("frmRel_006") + u' ' + text("frmRel_021");
        QString overlayOff = text("frmRel_006") + u' ' + text("frmRel_022");
        QString diagramOn = text("frmRel_006") + u'\n' + text("frmRel_021");
        QString diagramOff = text("frmRel_006") + u'\n' + text("frmRel_022");
        if (!standalone_) {
            tab = text(k == 0 ? "frmRel_006a" : k == 1 ? "frmRel_006b" : "frmRel_006c");
            Label5[k]->setText(text(k == 0 ? "frmRel_002" : k == 1 ? "frmRel_003" : "frmRel_004"));
            // The third relay of a central unit is named PV3 in both the overlays and the diagram.
            if (k == 2) {
                overlayOn = diagramOn = QStringLiteral("PV3 ") + text("frmRel_021");
                overlayOff = diagramOff = QStringLiteral("PV3 ") + text("frmRel_022");
            }
        } else {
            tab = text("frmRel_006") + QStringLiteral(" #%1").arg(k + 1);
            Label5[k]->setText(k < 3 ? text(k == 0 ? "frmRel_002" : k == 1 ? "frmRel_003" : "frmRel_004")
                                     : QStringLiteral("Relay #4 settings"));
            if (k == 3) {
                overlayOn = diagramOn = QStringLiteral("Relay ON");
                overlayOff = diagramOff = QStringLiteral("Relay OFF");
            }
            // On types 41 to 46 only the first output keeps the alarm name. The others take their
            // name from leds[k - 1], so the second tab reads LED G, and their overlay shows that
            // name in both states.
            if (smallUnit) {
                static const std::array<const char*, 3> leds{"LED G", "LED B", "LED R"};
                tab = k == 0 ? text("frmRel_006") + QStringLiteral(" Alarm") : QLatin1String(leds[k - 1]);
                if (k > 0)
                    overlayOn = overlayOff = QLatin1String(leds[k - 1]);
            }
            static const std::array<const char*, 6> phases{"TxtMSet_078", "TxtMSet_079", "TxtMSet_080",
                                                          "TxtMSet_081", "TxtMSet_093", "TxtMSet_082"};
            // There are six phase texts for boxes 2 to 7. Boxes 0 and 1 are not shown and get no
            // caption.
            for (int i = 2; i < 8; ++i)
                SetCaption(chkFollow[k][i], Caption::Key(QLatin1String(phases[i - 2])));
        }
        SSTab1->setTabText(k, tab);
        lbl2[k]->setText(overlayOn);
        lbl1[k]->setText(overlayOff);
        Label2[k]->setText(diagramOn);
        Label3[k]->setText(diagramOff);
        static const std::array<const char*, 4> onKeys{"frmRel_029", "frmRel_031", "frmRel_033", "frmRel_033"};
        static const std::array<const char*, 4> offKeys{"frmRel_030", "frmRel_032", "frmRel_034", "frmRel_034"};
        SetCaption(txtOpisOn[k], onKeys[k]);
        SetCaption(txtOpisOff[k], offKeys[k]);
    }
    tervo::LocaliseWindow(ctx_, this);
}

// Hides the tabs and summary rows that do not apply to the unit type. The two are handled
// separately, so a relay can lose its tab and still keep its row in the summary.
void frmRelays::ArrangeRelayTabs() {
    const int n = values_.count();
    std::array<bool, MaxRelays> shown{true, true, true, true};
    const auto hideSummary = [this](int k) {
        for (QWidget* w : std::initializer_list<QWidget*>{txtOpisOn[k], txtOpisOff[k], RelOn[k], RelOFF[k],
                                                          lblSource[k], txtStatus[k], lblStatus[k]}) {
            w->hide();
            // ShowModeDetails shows the threshold fields of a row again whenever the mode follows
            // an output. This property tells it to leave alone the rows hidden here.
            w->setProperty("hiddenByType", true);
        }
    };
    if (standalone_) {
        // On type 40 only the first relay remains, with its Opis label hidden as well.
        if (unitType_ == 40) {
            for (int k = 1; k < n; ++k) {
                shown[k] = false;
                hideSummary(k);
            }
            Opis[0]->hide();
            Opis[7]->hide();
            Opis[8]->hide();
        }
    } else if (unitType_ == 28 || unitType_ == 29 || unitType_ == 30) {
        shown[1] = shown[2] = false;
        // Types 28 and 29 lose the rows of relays 2 and 3. Type 30 loses only the third row and
        // still lists relay 2, although that relay has no tab.
        if (unitType_ != 30) {
            hideSummary(1);
            Opis[7]->hide();
        }
        hideSummary(2);
        Opis[8]->hide();
    } else if (unitType_ == 27) {
        shown[1] = shown[2] = false;
        hideSummary(2);
        Opis[8]->hide();
    } else if (WiringVariantOf(ctx_) == 2) {
        // This board has PV3 in place of relay 2.
        shown[1] = false;
    }
    // A hidden tab keeps its index in the bar, so the tab number still equals the relay number
    // after this.
    for (int k = 0; k < n; ++k)
        SSTab1->setTabVisible(k, shown[k]);
}

// Fills each combo box from a list of its own in the same order, so that one position is valid in
// both lists_[k] and Combo1[k]. The lists are separate because PositionOfMode may add an entry to
// just one relay.
void frmRelays::BuildModeLists() {
    if (standalone_)
        texts_ = StandaloneModeTexts(ctx_, values_, unitType_);
    else
        texts_ = CentralModeTexts(ctx_, hardwareVariant_, values_, unitType_);
    for (int k = 0; k < values_.count(); ++k) {
        lists_[k] = standalone_ ? StandaloneModeList(texts_) : CentralModeList(texts_, unitType_);
        const QSignalBlocker block(Combo1[k]);
        Combo1[k]->clear();
        for (const ModeEntry& e : lists_[k])
            Combo1[k]->addItem(e.text, e.code);
    }
}

// Turns a mode code into a position in relay k's list and may lengthen that list, so the result
// always names an existing entry. Call it after BuildModeLists, which would throw added entries
// away.
int frmRelays::PositionOfMode(int k, int mode) {
    int position = -1;
    if (standalone_) {
        position = FindModeEntry(lists_[k], mode);
    } else if (mode >= 0 && mode <= CentralLastMode) {
        // In the central list a code up to CentralLastMode is expected at the position of the same
        // number. The check below confirms that the entry there really has this code before it is
        // used.
        position = mode;
    }
    if (position >= 0 && position < lists_[k].size() && lists_[k][position].code == mode)
        return position;
    // Entries after CentralLastMode are found by their code. One added by an earlier call is met
    // here and used again instead of being added twice.
    for (qsizetype i = CentralLastMode + 1; i < lists_[k].size(); ++i) {
        if (lists_[k][i].code == mode)
            return static_cast<int>(i);
    }
    // A mode the list does not offer: an entry of its own at the end, named by its text when the
    // window knows one, else by its code.
    const QString known = mode >= 0 && mode < 256 ? texts_.text[mode] : QString();
    const QString text = known.isEmpty() ? UnlistedValueText(mode) : known;
    lists_[k].append({mode, text});
    {
        // The combo box gets the same entry at the same end as lists_[k], otherwise positions
        // would no longer mean the same mode in both.
        const QSignalBlocker block(Combo1[k]);
        Combo1[k]->addItem(text, mode);
    }
    return static_cast<int>(lists_[k].size() - 1);
}

void frmRelays::SelectListPosition(int k, int position) {
    const QSignalBlocker block(Combo1[k]);
    Combo1[k]->setCurrentIndex(position);
}

// Gives -1 when nothing is selected or the position is outside the list. Callers must test for
// that before using the result as an index.
int frmRelays::modeOfPosition(int k, int position) const {
    if (position < 0 || position >= lists_[k].size())
        return -1;
    return lists_[k][position].code;
}

// True when the relay switches on an output's level, so that thresholds make sense. On central
// units this holds at most for modes 0 to 7, even if FollowedOutput gives an output for a higher
// code.
bool frmRelays::followsOutput(int mode) const {
    return mode >= 0 && FollowedOutput(mode) >= 0 && (standalone_ || mode <= 7);
}

void frmRelays::Combo1_Click(int k) {
    const int position = Combo1[k]->currentIndex();
    // The refusal is tested before anything is stored, so values_ still holds the former mode and
    // the list can be put back to it.
    if (!standalone_ && CentralModeRefused(position, unitType_)) {
        ctx_.ui().messageKey(QStringLiteral("frmRel_015"), MsgButtons::Ok, MsgIcon::Critical,
                             QStringLiteral("frmRel_016"));
        SelectListPosition(k, PositionOfMode(k, values_.Mode[k].edited));
        return;
    }
    // The edited mode is stored first because both calls below read it from values_ and not from
    // the combo box.
    values_.Mode[k].edited = modeOfPosition(k, position);
    ShowChosenMode(k);
    ShowThresholds(k);
}

// Reads the range of the output that the edited mode follows and shows or hides what depends on
// it. The result stays in rangeRead_ for ShowThresholdsInUnits, which is why callers run
// ShowThresholds afterwards.
void frmRelays::ShowChosenMode(int k) {
    const int position = Combo1[k]->currentIndex();
    {
        // The scope covers only the exchange with the unit and ends before the labels are updated.
        const OperationScope operation(ctx_, this);
        rangeRead_[k] = ReadFollowedOutputRange(ctx_, values_, k);
    }
    const int p = position;
    const bool shownRange = standalone_ ? followsOutput(values_.Mode[k].edited) : (p >= 0 && p <= 7);
    for (QLabel* l : {lblAnaOutMin[k], lblMin[k], lblAnaOutMax[k], lblMax[k], lblZrodlo[k]})
        l->setVisible(shownRange);
    if (shownRange) {
        const int n = FollowedOutput(values_.Mode[k].edited);
        const int source = values_.Source[n];
        lblZrodlo[k]->setText(ctx_.text(QStringLiteral("TxtSAO_003")) + QStringLiteral(": ") + RelaySourceName(ctx_, source, standalone_) +
                              QStringLiteral("  "));
    }
    ShowModeDetails(1);
    if (standalone_) {
        // The phase boxes matter only in PhaseMode. Their mask stays in values_ while they are
        // hidden, so changing the mode and returning loses nothing.
        for (int i = 2; i < 8; ++i)
            chkFollow[k][i]->setVisible(values_.Mode[k].edited == PhaseMode);
    }
}

// Redraws everything that depends on relay k's two thresholds: sliders, diagram, boxes, levels,
// units and summary. It changes no setting, so it can be called after any edit.
void frmRelays::ShowThresholds(int k) {
    const int off = values_.Off[k].edited;
    const int on = values_.On[k].edited;
    // A threshold beyond the scale (a value the unit holds that no slider position gives) pins its
    // slider to the end while its box and the summary show it as it is.
    const auto onScale = [](int t) { return std::clamp(t, 0, ThresholdMax); };
    for (const auto& [bar, threshold] : {std::pair{VScroll_Min[k], off}, std::pair{VScroll_Max[k], on}}) {
        // Without the blocker, moving a bar would run its change handler, which stores the
        // slider's value. A threshold beyond the scale would then be overwritten by the end of the
        // scale just by being shown.
        const QSignalBlocker block(bar);
        bar->setValue(SliderOfThreshold(onScale(threshold)));
    }
    // Codes from InvertedMode upwards are drawn with the levels swapped.
    Shape1[k]->setThresholds(onScale(off), onScale(on), values_.Mode[k].edited >= InvertedMode);
    Text2[k]->setText(ThresholdPercentText(off));
    Text1[k]->setText(ThresholdPercentText(on));
    ShowOutputLevels(k);
    ShowThresholdsInUnits(k);
    ShowRelaySummary();
}

// A moved slider sets its own threshold and carries the other one along when they would cross; the
// other threshold is taken as it stands, not from its slider, so a value beyond the scale stays until
// it is moved itself.
void frmRelays::VScroll_Min_Change(int k) {
    const auto [off, on] = OffMoved(ThresholdMax - VScroll_Min[k]->value(), values_.On[k].edited);
    values_.Off[k].edited = off;
    values_.On[k].edited = on;
    ShowThresholds(k);
}

void frmRelays::VScroll_Max_Change(int k) {
    const auto [off, on] = OnMoved(values_.Off[k].edited, ThresholdMax - VScroll_Max[k]->value());
    values_.Off[k].edited = off;
    values_.On[k].edited = on;
    ShowThresholds(k);
}

// Notes the edited threshold at the moment a box gets the focus, before anything is typed. The
// first MaxRelays slots hold the ON thresholds and the rest the OFF ones, so OFF of the second
// relay is in slot MaxRelays + 1. The event is passed on, so the box behaves as usual.
bool frmRelays::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        for (int k = 0; k < values_.count(); ++k) {
            if (watched == Text1[k])
                clickedThreshold_[k] = values_.On[k].edited;
            if (watched == Text2[k])
                clickedThreshold_[MaxRelays + k] = values_.Off[k].edited;
        }
    }
    return ServiceWindow::eventFilter(watched, event);
}

// Applies a typed threshold by way of the slider, so that typing and dragging follow the same rule
// for carrying the other threshold along. Text that cannot be parsed changes nothing here and is
// left to Text_LostFocus.
void frmRelays::Text_Change(int k, bool on) {
    QLineEdit* box = on ? Text1[k] : Text2[k];
    if (const auto t = ParseThresholdPercent(box->text())) {
        QScrollBar* bar = on ? VScroll_Max[k] : VScroll_Min[k];
        const QSignalBlocker blockBox(box);
        const int before = bar->value();
        // When the position differs, valueChanged runs the slider's handler at once, and that
        // stores the threshold and redraws. When it is the same, no signal comes and the test
        // below decides.
        bar->setValue(SliderOfThreshold(*t));
        // A threshold beyond the scale pins its slider to the end: typing the end's value moves no
        // slider, and the threshold is set here.
        if (bar->value() == before && (on ? values_.On[k].edited : values_.Off[k].edited) != *t)
            on ? VScroll_Max_Change(k) : VScroll_Min_Change(k);
    }
}

// Acts only on text that is no threshold. It undoes the edit with the value that eventFilter noted
// when the box got the focus.
void frmRelays::Text_LostFocus(int k, bool on) {
    QLineEdit* box = on ? Text1[k] : Text2[k];
    if (ParseThresholdPercent(box->text()))
        return;
    // Text that is no threshold puts the box and its slider back to where they were when clicked.
    const int was = clickedThreshold_[on ? k : MaxRelays + k];
    // A value within the scale goes back through the slider. One beyond it cannot, because the bar
    // would clamp it to its range, so that value is written straight into the edited copy.
    if (was >= 0 && was <= ThresholdMax) {
        QScrollBar* bar = on ? VScroll_Max[k] : VScroll_Min[k];
        bar->setValue(SliderOfThreshold(was));
    } else {
        (on ? values_.On[k] : values_.Off[k]).edited = was;
    }
    // Needed even if the slider did not move: no signal is emitted then, and the unusable text
    // would stay in the box.
    ShowThresholds(k);
}

void frmRelays::ShowThresholdsInUnits(int k) {
    // Without the followed output's range the thresholds have no value in its units.
    if (!rangeRead_[k]) {
        lblAnaOutMin[k]->setText(QStringLiteral("---"));
        lblAnaOutMax[k]->setText(QStringLiteral("---"));
        return;
    }
    lblAnaOutMin[k]->setText(ThresholdInUnits(ctx_, values_, k, values_.Off[k].edited));
    lblAnaOutMax[k]->setText(ThresholdInUnits(ctx_, values_, k, values_.On[k].edited));
}

// Shows the electrical level at each threshold. It leaves the labels untouched when the mode
// follows no output; ShowModeDetails clears them in that case.
void frmRelays::ShowOutputLevels(int k) {
    const int mode = values_.Mode[k].edited;
    if (!followsOutput(mode))
        return;
    const int n = FollowedOutput(mode);
    // On stand-alone units the odd output indexes are current outputs, so index 3 is current and
    // index 4 is voltage. On central units the hardware variant decides.
    const bool current = standalone_ ? n % 2 == 1 : FollowsCurrentOutput(n, hardwareVariant_);
    const bool full = values_.FullRange[n];
    // The thresholds are divided by ten for OutputLevel, so a stored 305 goes in as 30.5. Dividing
    // by 10.0 and not by 10 keeps that half.
    Label11[k]->setText(Level(OutputLevel(values_.Off[k].edited / 10.0, current, full, unitType_)));
    Label12[k]->setText(Level(OutputLevel(values_.On[k].edited / 10.0, current, full, unitType_)));
}

// An index outside the variable table gives an empty text instead of a read past its end.
QString frmRelays::VariableUnitText(int index) const {
    if (index < 0 || index >= VariableTable::VariableCount)
        return {};
    return PhysicalUnitName(VariableTableOf(ctx_)[index].Unit, unitType_);
}

// Updates what depends on the mode on all tabs. With copy 0 the choice between threshold editor
// and cover goes by the mode as read, otherwise by the edited one; the description and the summary
// fields follow the entry selected in the list.
void frmRelays::ShowModeDetails(int copy) {
    for (int k = 0; k < values_.count(); ++k) {
        const int position = Combo1[k]->currentIndex();
        if (standalone_ && position < 0)
            return;
        const int m = copy == 0 ? values_.Mode[k].read : values_.Mode[k].edited;
        if (followsOutput(m)) {
            const int n = FollowedOutput(m);
            const bool current = standalone_ ? n % 2 == 1 : FollowsCurrentOutput(n, hardwareVariant_);
            const QString unit = ctx_.text(QLatin1String(current ? "frmAOU_030" : "frmAOU_029"));
            lblJedLo[k]->setText(unit);
            lblJedHi[k]->setText(unit);
            Picture1[k]->hide();
            ThresholdEditor[k]->show();
        } else {
            Label11[k]->clear();
            Label12[k]->clear();
            ThresholdEditor[k]->hide();
            Picture1[k]->show();
        }
        const int code = modeOfPosition(k, position);
        lblOpis[k]->setText(code >= 0 ? ctx_.text(texts_.explanationKey[code]) : QString());
        const bool follows = code >= 0 && followsOutput(code);
        for (QWidget* w : std::initializer_list<QWidget*>{txtOpisOn[k], txtOpisOff[k], RelOn[k], RelOFF[k]}) {
            // A field appears only if the mode has thresholds and the unit type did not remove its
            // row.
            w->setVisible(follows && !w->property("hiddenByType").toBool());
        }
        // Codes 0 to 7 index Source directly. For other codes the unit labels are emptied.
        const bool plain = code >= 0 && code < 8;
        const QString unit = plain ? VariableUnitText(values_.Source[code]) : QString();
        lblMin[k]->setText(unit);
        lblMax[k]->setText(unit);
        if (standalone_) {
            for (int i = 0; i < 8; ++i) {
                const QSignalBlocker block(chkFollow[k][i]);
                // Bit i belongs to box i, so a mask of 20 (16 + 4) checks boxes 2 and 4.
                chkFollow[k][i]->setChecked((values_.PhaseMask[k].edited >> i) & 1);
            }
        }
    }
    ShowRelaySummary();
}

// Fills the summary rows of all relays from the edited values and marks those that differ from
// what was read. The same changed() tests decide in Unload whether closing asks a question, where
// the phase mask counts too.
void frmRelays::ShowRelaySummary() {
    for (int k = 0; k < values_.count(); ++k) {
        RelOFF[k]->setText(ThresholdSummaryText(values_.Off[k].edited));
        RelOn[k]->setText(ThresholdSummaryText(values_.On[k].edited));
        // A mode without a description of its own (a code the unit holds that the window does not
        // offer) is shown by its code; the edited mode stays what it is.
        const int mode = values_.Mode[k].edited;
        const QString description = mode >= 0 && mode < 256 ? texts_.description[mode] : QString();
        lblSource[k]->setText(description.isEmpty() ? UnlistedValueText(mode) : description);
        MarkChanged(RelOFF[k], values_.Off[k].changed());
        MarkChanged(RelOn[k], values_.On[k].changed());
        MarkChanged(lblSource[k], values_.Mode[k].changed());
    }
}

// Builds the mask anew from all eight boxes, hidden ones included: boxes 2 and 4 checked give 4 +
// 16 = 20. It is the reverse of the loop in ShowModeDetails.
void frmRelays::chkFollow_MouseUp(int k) {
    int mask = 0;
    for (int i = 0; i < 8; ++i) {
        if (chkFollow[k][i]->isChecked())
            mask |= 1 << i;
    }
    values_.PhaseMask[k].edited = mask;
}

void frmRelays::Timer1_Timer() {
    if (flgTestuj) {
        // Cleared before the test starts, so a test the unit refuses is reported once and not
        // tried again at every tick.
        flgTestuj = false;
        StartRelayTest(ind);
    }
    ReadRelayStates();
}

// One live pass: count down a running test, read the status, then show pictures and states. The
// relay states are kept for StartRelayTest.
void frmRelays::ReadRelayStates() {
    // The pass goes on while the readings run; the window may have stopped them during the wait.
    const auto goOn = [this] { return Timer1->running(); };
    if (!goOn())
        return;
    if (testRunning_) {
        if (ticksLeft_ > 0) {
            --ticksLeft_;
            // A pass comes every half second, so the ticks are halved for display: 5 ticks left
            // show as 2 seconds, since the division drops the remainder.
            Command1[testedOutput_]->setText(ctx_.text(QStringLiteral("frmRel_005a")) + u' ' +
                                             QString::number(ticksLeft_ / 2) + ctx_.text(QStringLiteral("Txt_Second")));
        } else {
            EndRelayTest();
        }
    }
    const Answer status = ReadStatusAnswer(ctx_);
    // A unit that does not answer its status ends the live readings; the states shown stay as they were.
    if (!status.ok) {
        Timer1->stop();
        return;
    }
    if (!goOn())
        return;
    // A reference to the member, so the states outlive the pass and StartRelayTest can take the
    // relay's present state from them.
    std::array<bool, 4>& states = relayStates_;
    if (standalone_) {
        // Stand-alone units report their relays in byte 7 of the status answer, central units in
        // byte 6.
        const uint8_t byte7 = status[7];
        states = StandaloneRelayStates(byte7);
        Label37->setText(StatusBitsText(byte7));
    } else {
        const auto central = CentralRelayStates(status[6], CentralUnitVersionOf(ctx_));
        for (int k = 0; k < 3; ++k)
            states[k] = central[k];
    }
    const CoreState& core = ctx_.get<CoreState>();
    const QString variant = RelayPictureVariant(unitType_, WiringVariantOf(ctx_), standalone_);
    for (int k = 0; k < values_.count(); ++k) {
        if (!goOn())
            return;
        // The picture depends on the relay, its state and the wiring variant. If that file does
        // not exist the general picture is used, and if that does not exist either the picture is
        // cleared, so no outdated state stays visible.
        const QString path = RelayPicturePath(GetProgramFolder(), core.PictureSubfolder, k, variant, states[k], standalone_);
        const QString fallback = GetProgramFolder() + QStringLiteral("/image/NoRelays.jpg");
        if (QFile::exists(path))
            Picture3[k]->setPixmap(QPixmap::fromImage(ReadRegularImage(path)));
        else if (QFile::exists(fallback))
            Picture3[k]->setPixmap(QPixmap::fromImage(ReadRegularImage(fallback)));
        else
            Picture3[k]->clear();
        lbl2[k]->setVisible(states[k]);
        lbl1[k]->setVisible(!states[k]);
    }
    if (!goOn())
        return;
    for (int k = 0; k < values_.count(); ++k)
        lblStatus[k]->setText(ctx_.text(QLatin1String(states[k] ? "frmRel_021" : "frmRel_022")));
}

// Sends the test command for relay k and starts the countdown. A second request during a running
// test is dropped, since there is only one testedOutput_ and one saved caption.
void frmRelays::StartRelayTest(int k) {
    if (testRunning_)
        return;
    // The test byte depends on the state the relay had in the last live pass, not on a fresh
    // reading.
    const bool onNow = relayStates_[k];
    // A test the unit did not take is not counted down (the tab strip stays free) and is told.
    if (!WriteCellByte(ctx_, RelayTestCell, static_cast<uint8_t>(k), RelayTestByte(onNow))) {
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_006"), MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    // The stand-alone analysers are asked for the test cell once more; the unit took the test with the
    // write, so the countdown runs whether this read is answered or not.
    if (standalone_)
        static_cast<void>(ReadCellData(ctx_, RelayTestCell));
    testedOutput_ = k;
    // Saved before the countdown starts to overwrite the button's text. The check for a running
    // test at the top ensures that a countdown text is not saved as the caption.
    testCaption_ = Command1[k]->text();
    ticksLeft_ = RelayTestTicks;
    testRunning_ = true;
    // The tab strip is locked so that the page with the countdown stays in view until
    // EndRelayTest.
    SSTab1->setEnabled(false);
}

// Puts the window back after the countdown. Nothing is sent to the unit here.
void frmRelays::EndRelayTest() {
    Command1[testedOutput_]->setText(testCaption_);
    testRunning_ = false;
    SSTab1->setEnabled(true);
}

// Both ways keep the test command from mixing with a live pass that is waiting for its answer. On
// stand-alone units the request is only noted, and another press before the next tick replaces it.
void frmRelays::Command1_Click(int k) {
    if (standalone_) {
        // The test starts at the next tick, after the running live pass.
        ind = k;
        flgTestuj = true;
        return;
    }
    // A test pressed while the live pass waits for its answer starts right after the pass.
    Timer1->afterTick([this, k] {
        const OperationScope operation(ctx_, this);
        StartRelayTest(k);
    });
}

void frmRelays::Command3_Click() {
    if (ctx_.ui().messageKey(QStringLiteral("Txt_DoYouReally"), MsgButtons::YesNoCancel, MsgIcon::Warning,
                             QStringLiteral("Txt_Warning")) != MsgResult::Yes)
        return;
    // Pressed while the live pass waits for its answer, the save runs right after the pass.
    Timer1->afterTick([this] {
        const OperationScope operation(ctx_, this);
        // The readings stay stopped during the save, the message and the new read, so no live pass
        // runs between these exchanges. They start again at the end whatever the result was.
        Timer1->stop();
        const SaveResult result = SaveRelaySettings(ctx_, values_);
        emit ctx_.notifier().UpdateMainMenus();
        ShowSaveResult(result);
        // The window shows what the unit holds now; a read that fails keeps Save off, as at opening.
        loaded_ = ReadRelaySettings(ctx_, values_);
        Command3->setEnabled(loaded_);
        // Copy 0 makes the pages follow the values just read from the unit.
        ShowModeDetails(0);
        Timer1->start();
    });
}

// Reports a save. After a failure the name of the setting that failed is added on a second line if
// the result gives one.
void frmRelays::ShowSaveResult(const SaveResult& result) {
    if (result.ok) {
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_066"), MsgButtons::Ok, MsgIcon::Information, QStringLiteral("frmRel_001"));
        return;
    }
    QString text = ctx_.text(QStringLiteral("TxtMsg_049"));
    if (!result.failedName.isEmpty())
        text += u'\n' + result.failedName;
    ctx_.ui().messageWithKeys(QStringLiteral("TxtMsg_049"), text, QStringLiteral("frmRel_001"),
                              ctx_.text(QStringLiteral("frmRel_001")), MsgButtons::Ok, MsgIcon::Critical);
}

void frmRelays::Command2_Click() {
    close();
}

// Returns true when the window may close and false when it stays open. The readings stop first, so
// no pass runs while the question is shown or the settings are saved.
bool frmRelays::Unload(bool /*byProgram*/) {
    Timer1->stop();
    bool changed = false;
    for (int k = 0; k < values_.count(); ++k) {
        // A single difference in any relay is enough. The phase mask is tested as well, although
        // the summary does not mark it.
        changed = changed || values_.Off[k].changed() || values_.On[k].changed() || values_.Mode[k].changed() ||
                  values_.PhaseMask[k].changed();
    }
    if (!changed) {
        EndServiceWindow(ctx_, true);
        return true;
    }
    const CloseQuestion question{{QStringLiteral("TxtMsg_067"), QStringLiteral("TxtMsg_068")},
                                 QStringLiteral("Txt_Warning"),
                                 MsgIcon::Warning};
    const bool closes = ConfirmClose(ctx_, loaded_, question, [this] {
        const OperationScope operation(ctx_, this);
        const SaveResult result = SaveRelaySettings(ctx_, values_);
        if (!result.ok)
            ShowSaveResult(result); // the window stays open with what was typed
        // A failed save returns false here, so ConfirmClose learns that the edits did not reach
        // the unit.
        return result.ok;
    });
    if (!closes) {
        // The window remains in use, so the readings stopped at the top must run again or the
        // states shown would freeze.
        Timer1->start();
        return false;
    }
    EndServiceWindow(ctx_, true);
    return true;
}

} // namespace tervo
