// The channel-unit window's live reading of the channels' signals and values, and its readings file.

#include "modules/ChannelUnitWindow.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/Conversions.h"
#include "core/CoreState.h"
#include "core/OperationScope.h"
#include "link/Commands.h"
#include "link/LiveReading.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>

namespace tervo {

// ---- Live reading ----

void ChannelUnitWindow::cmdOdczyt_Click() {
    // The click is a toggle, and Timer1_Timer also calls it to stop a reading that got no answer.
    // The flag changes first because SetLiveReading is handed it and UstalAktywnoscWFormie picks
    // the button text and enabled boxes from it.
    ReadingRuns = !ReadingRuns;
    SetLiveReading(ctx_, this, ReadingRuns);
    cmdOdczyt->setStyleSheet(ReadingRuns ? QStringLiteral("background-color: rgb(128, 255, 128);") : QString());
    if (ReadingRuns) {
        // FirstTickMs holds for the first tick only: OdczytCykliczny sets IntervalMs at the start
        // of each cycle.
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
    // False means an exchange went unanswered, while a cycle cut short by a stop returns true.
    // ReadingRuns is still tested before the click below, since the click is a toggle and would
    // start a stopped reading again.
    const bool read = OdczytCykliczny();
    SaveResultToFile();
    // A reading without an answer stops the live reading.
    if (!read && ReadingRuns)
        cmdOdczyt_Click();
}

bool ChannelUnitWindow::OdczytCykliczny() {
    const OperationScope operation(ctx_, this);
    const CoreState& core = ctx_.get<CoreState>();
    timer1_->setInterval(IntervalMs);
    // The electrochemical cut counts its progress in the central unit's ten steps.
    ProgressBar1->setMaximum(config_ == ChannelUnitConfig::SensorUnit ? Channels() : MaxChannels);
    ProgressBar1->setValue(0);
    for (int ch = 0; ch < Channels(); ++ch) {
        // A stop can come in the middle of a cycle, so the flags are looked at before each channel
        // and ReadingRuns again between its two exchanges.
        if (!core.OperationBusy || !ReadingRuns)
            break;
        const Answer signal = ReadChannelSignal(ctx_, static_cast<uint8_t>(ch));
        if (!signal.ok)
            return false;
        txtSygnalWuV[ch]->setText(SignalText(signal.signal()));
        if (Text2[ch])
            Text2[ch]->setText(DigitalText(signal.signedWord(3)));
        if (!ReadingRuns)
            break;
        const Answer value = ReadChannelValue(ctx_, static_cast<uint8_t>(ch));
        if (!value.ok)
            return false;
        txtWynik[ch]->setText(central::ValueText(ctx_, value, ChannelDpCode[ch]));
        // An empty auxiliary text leaves the box as it was instead of clearing it.
        if (txtWynikAux[ch]) {
            const QString aux = central::AuxText(ch, value);
            if (!aux.isEmpty())
                txtWynikAux[ch]->setText(aux);
        }
        ProgressBar1->setValue(ch + 1);
    }
    // The Tcomp cells, once per cycle; the electrochemical cut has no boxes to show them.
    if (ReadsTcomp() && ReadingRuns) {
        // Both cells are read even where the boxes are absent, and a missing answer from either
        // fails the cycle.
        const Answer tcomp = ReadCellData(ctx_, 0, MemoryType::TcompFirst);
        if (!tcomp.ok)
            return false;
        if (txtWynik[10])
            txtWynik[10]->setText(central::TcompValueText(tcomp.word(2)));
        const Answer t = ReadCellData(ctx_, 0, MemoryType::TcompSecond);
        if (!t.ok)
            return false;
        if (txtSygnalWuV[10]) {
            // The word at offset 0 belongs to row 11 and the one at offset 2 to row 10. The word
            // at offset 4 is in tenths: 253 is shown as 25.3.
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
    // The file object is made at the first recorded cycle and then kept, so a later change of
    // DataFolder does not move it.
    if (!csv_)
        csv_ = std::make_unique<ReadingsCsv>(QDir(ctx_.get<CoreState>().DataFolder).filePath(QStringLiteral("VyrnCPU.csv")));
    QStringList header{QStringLiteral("Date"), QStringLiteral("Time")};
    QStringList values;
    for (int ch = 0; ch < Channels(); ++ch) {
        // isHidden is true only for a box hidden itself, so channels are still recorded when just
        // the window around them is not visible.
        if (txtSygnalWuV[ch]->isHidden())
            continue;
        const QString name = QString::number(ch) + QStringLiteral(". ") + Label7[ch]->text();
        // Each channel adds two headings and two values in the same order. The values have no date
        // or time of their own, as record gets the moment separately.
        header << name + QStringLiteral("(uV)") << name + u'(' + lblTypKanalu[ch]->text() + u')';
        values << txtSygnalWuV[ch]->text() << txtWynik[ch]->text();
    }
    csv_->record(header, values, QDateTime::currentDateTime());
}

} // namespace tervo
