#pragma once

#include "link/LiveReading.h"
#include "link/ServiceWindow.h"
#include "operation/ResultsFormat.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace tervo {

// What the live results window and the results table window share: ten channels, each showing a
// measured variable picked with the variable picker and marked for recording; the recording switch;
// the period list; the recording file and its choice; the settings of section "Results"; and the
// recording step. The windows place the controls and read the unit; this class runs them.
class ResultsWindowBase : public ServiceWindow {
    Q_OBJECT
public:
    std::array<QPushButton*, ResultChannels> btnChannel{};
    std::array<QCheckBox*, ResultChannels + 1> Check1{}; // 0..9 record marks, 10 the recording switch
    std::array<QLabel*, ResultChannels + 1> Label5{};    // clicking one toggles the recording switch
    QComboBox* Combo2 = nullptr;
    QPushButton* Command2 = nullptr;
    LiveReading* Timer1 = nullptr; // the reading of the unit, one tick a period

    // True when the recording switch is on and at least one channel is marked.
    bool ZapisyAktywne() const;
    // The picker for channel n.
    void btnChannel_Click(int n);
    // A click on a mark or on the switch: the marks can be changed only while the switch is off.
    void Check1_Click();
    void Label5_Click(int n);
    // Choosing the recording file with the save dialog; the reading stays off afterwards when
    // `restartTimer` is false.
    void ChangeFile(bool restartTimer);

    // What the window holds, for the tests.
    const ResultsSettings& settings() const { return settings_; }
    const ResultsRecorder& recorder() const { return recorder_; }

protected:
    ResultsWindowBase(AppContext& ctx, QWidget* parent);

    // Creates the ten channel buttons, marks and mark labels and the switch with its label; the
    // window places them with `place(n)` afterwards. Connects the clicks.
    void connectChannelControls();
    // The window font and the captions in the current language.
    void LocaliseResults();
    // Opening: the "results" folder, the period list, the default file name, the settings.
    void LoadResultsWindowSettings();
    // Closing: the channel variables, the marks (which become the saved marks) and the file.
    void SaveResultsWindowSettings();
    // The channel's variable is shown (a caption rebuilt); the window shows it where it wants.
    virtual void ShowChannel(int n) = 0;
    // The recording file's path is shown.
    virtual void ShowPath() = 0;

    // Makes the window's reading (Timer1): one tick runs `tick`, skipped while an exchange runs or while
    // the previous tick still waits for the unit. `busy`: whether OperationBusy is held while it runs.
    void MakeReading(int intervalMs, std::function<void()> tick, LiveReading::BusyFlag busy);

    // The recording step: the status text, the size limit, a header when the names changed, and the
    // data line of the values of the marked channels. headerName(n) is the name of channel n in a
    // header; value(n) its text now.
    void RecordReading(qint64 sizeLimit, const std::function<QString(int)>& headerName,
                       const std::function<QString(int)>& value);

    QString WindowTitleText() const;

    ResultsSettings settings_;
    ResultsRecorder recorder_;

    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace tervo
