#pragma once

#include "operation/ResultsWindowBase.h"

#include <array>

class QLabel;
class QLineEdit;

namespace tervo {

// The live results window: once a second the results of up to ten measured variables in large
// seven-segment digits, and, while recording is on, a line of the marked channels in the results CSV
// file every chosen period.
class frmResults : public ResultsWindowBase {
    Q_OBJECT
public:
    explicit frmResults(AppContext& ctx, QWidget* parent = nullptr);

    std::array<QLabel*, ResultChannels> Label2{}; // the values; the tool tip carries the status
    QLineEdit* Text1 = nullptr;                   // the recording file's path
    QLabel* Label3 = nullptr;
    QPushButton* Command1 = nullptr;

    // One tick of the reading timer.
    void ReadResults();
    // The recording step of a tick: a line every chosen period.
    void OdczytyNaDysk();
    void Command1_Click();
    void Command2_Click();

    int savePeriodCount() const { return intSavePeriod; }

protected:
    bool Unload(bool byProgram) override;
    void ShowChannel(int n) override;
    void ShowPath() override;

private:
    void ShowChannelNames();

    int intSavePeriod = 0; // ticks since the last recorded line
};

} // namespace tervo
