/*
 * Runs the channels, the recording switch, the file choice and the recording step for the windows
 * derived from it. The derived window fills the control arrays before connectChannelControls, and
 * LoadResultsWindowSettings then copies the stored settings into the controls and `recorder_`.
 * While the window is open, `settings_` holds the current variables but still the marks from
 * opening, and `recorder_` holds the current file. SaveResultsWindowSettings gathers all of it
 * back into `settings_` and stores it.
 */
#include "operation/ResultsWindowBase.h"

#include "core/AppContext.h"
#include "core/CoreState.h"
#include "core/MainWindowSeams.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/WindowKit.h"
#include "variables/VariableState.h"
#include "variables/VariableWindows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QPushButton>

namespace tervo {

ResultsWindowBase::ResultsWindowBase(AppContext& ctx, QWidget* parent) : ServiceWindow(ctx, parent, OnClose::EndServiceWindow), recorder_(ctx) {
    // Index 0 is a real variable, so a zero-filled array would assign it to every channel until
    // the settings are loaded.
    settings_.variables.fill(VariableTable::NoneSlot);
}

void ResultsWindowBase::connectChannelControls() {
    for (int n = 0; n < ResultChannels; ++n)
        connect(btnChannel[static_cast<size_t>(n)], &QPushButton::clicked, this, [this, n] { btnChannel_Click(n); });
    for (QCheckBox* box : Check1)
        connect(box, &QCheckBox::clicked, this, &ResultsWindowBase::Check1_Click);
    for (QLabel* label : Label5)
        label->installEventFilter(this);
}

// A QLabel has no clicked signal, so the release of a mouse button over it counts as the click.
// The loop includes index ResultChannels, the label of the switch itself.
bool ResultsWindowBase::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        for (int n = 0; n <= ResultChannels; ++n) {
            if (watched == Label5[static_cast<size_t>(n)]) {
                Label5_Click(n);
                return true;
            }
        }
    }
    return ServiceWindow::eventFilter(watched, event);
}

bool ResultsWindowBase::ZapisyAktywne() const {
    if (!Check1[ResultChannels]->isChecked())
        return false;
    for (int n = 0; n < ResultChannels; ++n)
        if (Check1[static_cast<size_t>(n)]->isChecked())
            return true;
    return false;
}

void ResultsWindowBase::btnChannel_Click(int n) {
    auto& variable = settings_.variables[static_cast<size_t>(n)];
    // `variable` is a reference into `settings_`, so the pick is already stored when ShowChannel
    // runs.
    variable = static_cast<uint8_t>(PickVariable(ctx_, this, variable, true));
    ShowChannel(n);
}

void ResultsWindowBase::Check1_Click() {
    const bool switchOn = Check1[ResultChannels]->isChecked();
    for (int n = 0; n < ResultChannels; ++n)
        Check1[static_cast<size_t>(n)]->setEnabled(!switchOn);
}

// toggle() does not emit clicked, so Check1_Click must be called by hand, and after the toggle
// because it reads the new state.
void ResultsWindowBase::Label5_Click(int /*n*/) {
    Check1[ResultChannels]->toggle();
    Check1_Click();
}

void ResultsWindowBase::ChangeFile(bool restartTimer) {
    // The reading is stopped so that no tick records into the file while the dialog is open.
    Timer1->stop();
    const QString folder = FolderOfPath(ctx_, recorder_.file);
    const QString edition = ctx_.get<CoreState>().EditionKey;
    // This edition gets a fresh name in the same folder before the dialog opens, and cancelling
    // keeps that name. In the others cancelling leaves the file as it was.
    if (edition == QStringLiteral("birna"))
        recorder_.file = folder + ResultsFileName(WindowTitleText(), edition, QDateTime::currentDateTime());
    const QString chosen =
        ctx_.ui().getSaveFileName(this, QString(), recorder_.file, QStringLiteral("CSV (*.csv)"));
    if (!chosen.isEmpty())
        recorder_.file = chosen;
    ShowPath();
    if (restartTimer)
        Timer1->start();
}

void ResultsWindowBase::LocaliseResults() {
    LocaliseWindow(ctx_, this);
}

void ResultsWindowBase::LoadResultsWindowSettings() {
    const CoreState& core = ctx_.get<CoreState>();
    if (!FolderPresent(core.DataFolder + QStringLiteral("/results")))
        QDir(core.DataFolder).mkpath(QStringLiteral("results"));
    // The list must be filled before setCurrentIndex below, which can't select an entry that does
    // not exist yet.
    for (int seconds : ResultPeriods)
        Combo2->addItem(QString::number(seconds));
    const QString defaultFile =
        core.DataFolder + u'/' + ResultsFileName(WindowTitleText(), core.EditionKey, QDateTime::currentDateTime());
    settings_ = LoadResultsSettings(ctx_, defaultFile);
    recorder_.file = settings_.file;
    Combo2->setCurrentIndex(settings_.periodIndex);
    for (int n = 0; n < ResultChannels; ++n)
        Check1[static_cast<size_t>(n)]->setChecked(settings_.marks[static_cast<size_t>(n)] != 0);
}

void ResultsWindowBase::SaveResultsWindowSettings() {
    for (int n = 0; n < ResultChannels; ++n)
        settings_.marks[static_cast<size_t>(n)] = Check1[static_cast<size_t>(n)]->isChecked() ? 1 : 0;
    // A combo box without a selection reports -1, which is stored as the first period.
    settings_.periodIndex = qMax(0, Combo2->currentIndex());
    settings_.file = recorder_.file;
    SaveResultsSettings(ctx_, settings_);
}

// Timer1 is null until this has run, and ChangeFile uses it without a check.
void ResultsWindowBase::MakeReading(int intervalMs, std::function<void()> tick, LiveReading::BusyFlag busy) {
    Timer1 = new LiveReading(ctx_, this, intervalMs, std::move(tick), busy);
    Timer1->setObjectName(QStringLiteral("Timer1"));
}

void ResultsWindowBase::RecordReading(qint64 sizeLimit, const std::function<QString(int)>& headerName,
                                      const std::function<QString(int)>& value) {
    // While the file cannot be written the status bar keeps saying so.
    if (!recorder_.failing())
        ctx_.mainWindow().SetStatusText(ctx_.text(QStringLiteral("frmQYRA_001")));
    // One time serves both the name of a new file and the stamp of the line. The size limit comes
    // before ShowPath, so the path shown is the one written to.
    const QDateTime now = QDateTime::currentDateTime();
    recorder_.applySizeLimit(sizeLimit, WindowTitleText(), now);
    ShowPath();
    QStringList savedNames, names, values;
    for (int n = 0; n < ResultChannels; ++n) {
        const auto i = static_cast<size_t>(n);
        // These are the marks from opening, not the present check boxes. The recorder finds no
        // change only if headerName gives the same texts as ChannelShortName.
        if (settings_.marks[i] == 1)
            savedNames << ChannelShortName(ctx_, settings_.variables[i]);
        // Name and value are added together, which keeps the columns aligned: with channels 0 and
        // 2 marked, entry 1 of both lists belongs to channel 2.
        if (Check1[i]->isChecked()) {
            names << headerName(n);
            values << value(n);
        }
    }
    recorder_.record(savedNames, names, values, now);
}

QString ResultsWindowBase::WindowTitleText() const {
    return ctx_.text(QStringLiteral("Txt_Results_001"));
}

} // namespace tervo
