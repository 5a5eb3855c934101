/*
 * Shows the live value of each display fitted to the unit and lets the user choose which variable
 * it shows. Form_Load reads the configuration and the sources, then starts Timer1, whose ticks run
 * RefreshDisplays. Row 0 of sources_ holds the sources as edited and row 1 the ones they are
 * compared with; edits reach the unit when the user saves, by button or on closing. The last
 * display position doubles as the place of the memory card picture when no display is fitted
 * there. Saving and closing stop the timer first, and picking a variable pauses it.
 */
#include "variables/frmDisplays.h"

#include "core/AppContext.h"
#include "core/CloseQuestion.h"
#include "core/CoreState.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "link/Commands.h"
#include "link/Exchange.h"
#include "link/LiveReading.h"
#include "link/UnitRoute.h"
#include "variables/PickerRules.h"
#include "variables/VariableState.h"
#include "variables/VariableTable.h"
#include "variables/VariableWindows.h"

#include <QLabel>
#include <QPushButton>

namespace tervo {

namespace {

constexpr int TimerIntervalMs = 1000;
constexpr int PumpFlow = 14;
const char* const CountdownTexts[4] = {"", "???", "??", "?"};

void DisplaysSetTextColour(QWidget* w, bool changed) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, changed ? QColor(255, 0, 0) : QColor(Qt::black));
    w->setPalette(p);
}

} // namespace

frmDisplays::frmDisplays(AppContext& ctx, QWidget* parent) : ServiceWindow(ctx, parent, OnClose::EndServiceWindow) {
    DesignWindow(this, WindowName::frmDisplays, 7560, 4560, "TxtMsg_070");
    for (int i = 0; i < Displays; ++i) {
        // Three positions to a row: i = 4 falls in column 1 of row 1, at left 2580 and top 2160.
        const int left = 120 + 2460 * (i % 3);
        const int top = 120 + 2040 * (i / 3);
        Place(imgDisplay, i, this, "imgDisplay", {left, top, 2280, 1260});
        Place(imgMMC, i, this, "imgMMC", {left, top, 2280, 1260}, Caption::Literal("SD"));
        Place(imgMMCin, i, this, "imgMMCin", {left, top, 2280, 1260}, Caption::Literal("SD \u25A0"));
        // The three pictures cover the same rectangle, as do the button and value label placed
        // below, so visibility alone decides what a position shows.
        for (QLabel* picture : {imgDisplay[i], imgMMC[i], imgMMCin[i]}) {
            picture->setFrameShape(QFrame::Box);
            picture->setAlignment(Qt::AlignCenter);
        }
        imgMMC[i]->hide();
        imgMMCin[i]->hide();
        Place(btnChannel, i, this, "btnChannel", {left, top, 2280, 375});
        Place(Label1, i, this, "Label1", {left, top + 420, 2280, 840});
        Label1[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        connect(btnChannel[i], &QPushButton::clicked, this, [this, i] { btnChannel_Click(i); });
    }
    Place(lblCardSize, this, "lblCardSize", {5040, 3480, 900, 255});
    Place(lblPartitionInfo, this, "lblPartitionInfo", {5040, 3780, 2280, 255});
    Place(Command2, this, "Command2", {4800, 4080, 1200, 375}, "Txt_Save");
    Place(Command1, this, "Command1", {6120, 4080, 1200, 375}, "Txt_Close");
    lblCardSize->hide();
    lblPartitionInfo->hide();
    connect(Command1, &QPushButton::clicked, this, &frmDisplays::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmDisplays::Command2_Click);
    // Created before Form_Load, which starts it as its last step.
    Timer1 = new LiveReading(ctx_, this, TimerIntervalMs, [this] { Timer1_Timer(); });

    LocaliseWindow(ctx_, this);
    // The value labels show the digits of a small display.
    for (QLabel* label : Label1) {
        QFont digits(QStringLiteral("Digital-7"));
        digits.setPointSize(32);
        label->setFont(digits);
    }
    Form_Load();
}

void frmDisplays::Form_Load() {
    const OperationScope operation(ctx_, this);
    ReadConfig();
    ReadSources();
    ShowDisplaySources();
    RefreshDisplays();
    // An inserted card's size is read at the first tick.
    countdown_ = 0;
    Timer1->start();
}

// A failed read leaves sourcesUnread_ set, which disables Save and makes Unload skip its question,
// so that sources never obtained from the unit are not written to it.
void frmDisplays::ReadSources() {
    sourcesUnread_ = !OdczytajDispSource(ctx_, sources_);
    Command2->setEnabled(!sourcesUnread_);
    if (sourcesUnread_)
        ctx_.ui().messageWithKeys(QStringLiteral("TxtDisp_NotRead"), ctx_.text(QStringLiteral("TxtDisp_NotRead")),
                                  QStringLiteral("TxtMsg_070"), ctx_.text(QStringLiteral("TxtMsg_070")),
                                  MsgButtons::Ok, MsgIcon::Critical);
}

// The result tells about this attempt only: configRead_ falls back to false on a later failure,
// while config_ keeps the last good configuration.
bool frmDisplays::ReadConfig() {
    const std::optional<DisplayConfig> config = ReadDisplayConfig(ctx_);
    configRead_ = config.has_value();
    // A configuration that was not read keeps what the window showed: nothing at the opening.
    if (config)
        config_ = *config;
    return configRead_;
}

// The card picture may use the last position only while no display is fitted there.
bool frmDisplays::CardHasPlace() const {
    return !config_.DisplayFitted[Displays - 1];
}

// The value turns red while the edited source differs from its counterpart in row 1. The number
// itself is left to the next refresh.
void frmDisplays::ShowSource(int index) {
    btnChannel[index]->setText(VariableWithUnit(ctx_, sources_[0][index]));
    DisplaysSetTextColour(Label1[index], sources_[0][index] != sources_[1][index]);
}

void frmDisplays::ShowDisplaySources() {
    CheckBlockAvaliable(ctx_, false);
    SelectSlot(ctx_, 0);
    ShowFittedDisplays();
}

// Sets every position to either button and value or the empty picture, and hides the card pictures
// before deciding whether the last position needs one.
void frmDisplays::ShowFittedDisplays() {
    for (int i = 0; i < Displays; ++i) {
        const bool fitted = config_.DisplayFitted[i];
        btnChannel[i]->setVisible(fitted);
        Label1[i]->setVisible(fitted);
        imgDisplay[i]->setVisible(!fitted);
        if (fitted)
            ShowSource(i);
        imgMMC[i]->hide();
        imgMMCin[i]->hide();
    }
    bool allFitted = true;
    for (int i = 0; i < Displays; ++i)
        allFitted = allFitted && config_.DisplayFitted[i];
    // An inserted card takes precedence over a bare slot, and either one replaces the empty
    // picture. Nothing is shown about a card while the configuration is unread.
    if (configRead_ && !allFitted && CardHasPlace()) {
        const int p = Displays - 1;
        if (config_.CardInserted)
            imgMMCin[p]->show();
        else if (config_.CardSlotFitted)
            imgMMC[p]->show();
        if (config_.CardInserted || config_.CardSlotFitted)
            imgDisplay[p]->hide();
    }
}

// One round of live reading: configuration first, then the card state, then the value of each
// fitted display in turn.
void frmDisplays::RefreshDisplays() {
    // Without the configuration the refresh shows nothing new: the labels keep their last text. The
    // first configuration read after one that was not shows the displays it names.
    const bool readBefore = configRead_;
    if (!ReadConfig())
        return;
    if (!readBefore)
        ShowFittedDisplays();

    const int p = Displays - 1;
    // Three card states follow: no slot, card inserted, slot empty. Both states without a card
    // reset the countdown to 3, so that a newly inserted card waits before its size is read.
    if (!config_.CardSlotFitted) {
        lblCardSize->hide();
        lblPartitionInfo->hide();
        imgMMCin[p]->hide();
        imgMMC[p]->hide();
        countdown_ = 3;
    } else if (config_.CardInserted) {
        if (CardHasPlace()) {
            imgMMCin[p]->show();
            imgMMC[p]->hide();
            imgDisplay[p]->hide();
        }
        if (countdown_ > 0) {
            lblCardSize->setText(QString::fromLatin1(CountdownTexts[countdown_ % 4]));
            --countdown_;
        } else {
            GetCardSize();
        }
        lblCardSize->show();
    } else {
        if (CardHasPlace()) {
            imgMMC[p]->show();
            imgMMCin[p]->hide();
            imgDisplay[p]->hide();
        }
        lblCardSize->hide();
        lblPartitionInfo->hide();
        countdown_ = 3;
    }

    const bool standalone = IsStandaloneType(UnitTypeCode(ctx_));
    for (int i = 0; i < Displays; ++i) {
        if (!config_.DisplayFitted[i]) {
            // The empty picture must stay hidden where a card picture already stands, which is the
            // last position with a slot fitted.
            if (i != p || !CardHasPlace() || !config_.CardSlotFitted)
                imgDisplay[i]->show();
            btnChannel[i]->hide();
            Label1[i]->hide();
            continue;
        }
        const int s = sources_[0][i];
        // A display without a source shows a fixed text and costs no exchange with the unit.
        if (s == NoDisplaySource) {
            Label1[i]->setText(QStringLiteral("E-01"));
            continue;
        }
        bool statusFlag = false;
        // The flag is asked for the first display alone; for the others it stays false. It is bit
        // 6 of answer byte 6: 0x40 gives 1, 0x3F gives 0.
        if (i == 0) {
            const Answer identity = SendFrame(ctx_, UnitAddress(ctx_), CommandCode::Identify, FrameData{1});
            // A failed exchange ends the whole round here and below: this display and those after
            // it keep their last text until the next tick.
            if (!identity.ok)
                break;
            statusFlag = (identity[6] >> 6) & 1;
        }
        const Answer result = ReadResultValue(ctx_, static_cast<uint8_t>(s));
        if (!result.ok)
            break;
        int status = result[4];
        // A set flag overrides the status the unit sent with the value by 3.
        if (statusFlag) {
            // The pump flow shows its warning only on every second tick, so that the value blinks.
            if (s != PumpFlow) {
                status = 3;
            } else {
                pumpFlowToggle_ = !pumpFlowToggle_;
                if (pumpFlowToggle_)
                    status = 3;
            }
        }
        const auto text = DisplayValueText(ctx_, VariableTableOf(ctx_)[s].Decimals, status, standalone,
                                           result[2], result[3]);
        // When there is no text for this value, the label and its tip both stay as they were.
        if (text) {
            Label1[i]->setText(*text);
            Label1[i]->setToolTip(DisplayStatusTip(status));
        }
    }
}

void frmDisplays::GetCardSize() {
    const auto size = ReadCardSize(ctx_);
    // On failure the labels keep their text. The countdown is still 0, so the next refresh tries
    // again.
    if (!size)
        return;
    lblCardSize->setText(CardSizeClass(size->Capacity));
    // The label shows just a size class, so the exact byte counts go into the tip.
    lblCardSize->setToolTip(QStringLiteral("Full size: ") + FormatGroupedWhole(size->Capacity) +
                            QStringLiteral("B. Partition size: ") + FormatGroupedWhole(size->PartitionSize));
    lblCardSize->show();
    lblPartitionInfo->setText(ctx_.text(QStringLiteral("Txt_Displays_001")) + QLatin1Char(' ') +
                              FormatPartitionSize(size->PartitionSize));
    lblPartitionInfo->show();
    lblCardSize->adjustSize();
    lblPartitionInfo->adjustSize();
}

void frmDisplays::Timer1_Timer() {
    // No reading while there is no link at all; the refresh's own reads decide the rest.
    if (UnitLinkFailed(ctx_))
        return;
    const OperationScope operation(ctx_, this);
    RefreshDisplays();
}

// The pause lasts until the method returns, so no tick reads the unit while the picker is open.
// The picker starts on the current source, and the result goes into row 0 alone, to be written by
// a later save.
void frmDisplays::btnChannel_Click(int index) {
    const LiveReadingPause pause(*Timer1);
    sources_[0][index] = static_cast<uint8_t>(PickVariable(ctx_, this, sources_[0][index], false));
    ShowSource(index);
}

// Buttons and timer are stopped before the write, so that neither a second click nor a tick can
// start another exchange during it.
void frmDisplays::Command2_Click() {
    if (sourcesUnread_)
        return;
    Command1->setEnabled(false);
    Command2->setEnabled(false);
    Timer1->stop();
    {
        // The inner block ends the operation before the timer starts again.
        const OperationScope operation(ctx_, this);
        if (const SaveResult result = ZapiszZrodlaWyswietlaczy(ctx_, sources_); result.ok) {
            // After a good save the window is loaded afresh from the unit, so it shows what the
            // unit now reports and not what was sent.
            ReadConfig();
            ReadSources();
            ShowDisplaySources();
        } else {
            // The sources as edited stay, so that the save can be tried again.
            ReportSaveFailure(result);
        }
    }
    Timer1->start();
    Command1->setEnabled(true);
    // The read after the save may itself have failed, so Save comes back only if the sources are
    // known.
    Command2->setEnabled(!sourcesUnread_);
}

// The failure box names the step the save stopped at.
void frmDisplays::ReportSaveFailure(const SaveResult& result) {
    // Lets Unload call this after any save, successful or not.
    if (result.ok)
        return;
    ctx_.ui().messageWithKeys(QStringLiteral("TxtMsg_049"),
                              ctx_.text(QStringLiteral("TxtMsg_049")) + u'\n' + result.failedName,
                              QStringLiteral("TxtMsg_070"), ctx_.text(QStringLiteral("TxtMsg_070")), MsgButtons::Ok,
                              MsgIcon::Critical);
}

void frmDisplays::Command1_Click() {
    close();
}

// Compares values and not clicks: choosing another variable and then the first one again counts as
// unchanged.
bool frmDisplays::SourcesChanged() const {
    for (int i = 0; i < Displays; ++i) {
        if (sources_[0][i] != sources_[1][i])
            return true;
    }
    return false;
}

// The question is raised only for edited sources that were really read. The timer stops before it,
// and starts again if the window stays open.
bool frmDisplays::Unload(bool /*byProgram*/) {
    Timer1->stop();
    const bool mayClose = ConfirmClose(
        ctx_, SourcesChanged() && !sourcesUnread_,
        CloseQuestion{{QStringLiteral("TxtMsg_069"), QStringLiteral("TxtMsg_068")}, QStringLiteral("TxtMsg_070"),
                      MsgIcon::Information},
        [this] {
            // Declared outside the block, so that the operation has ended before a failure box
            // opens. The returned flag tells ConfirmClose whether the save succeeded.
            SaveResult result;
            {
                const OperationScope operation(ctx_, this);
                result = ZapiszZrodlaWyswietlaczy(ctx_, sources_);
            }
            ReportSaveFailure(result);
            return result.ok;
        });
    if (!mayClose)
        Timer1->start();
    return mayClose;
}

} // namespace tervo
