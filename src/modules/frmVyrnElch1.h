#pragma once

#include "modules/frmVyrnElch.h"

namespace tervo {

// The service window of the newer electrochemical modules (firmware major 22 and later): seven toxic
// channels ("Tox7" is channel 6) and the NTC channel 7, a 7 x 7 sensitivity matrix saved together with
// the references. The dispatcher shows it modeless; while it exchanges it keeps the main window
// disabled. Its version is the one the dispatcher read, and it does not keep its position.
class frmVyrnElch1 : public frmVyrnElch {
    Q_OBJECT
public:
    explicit frmVyrnElch1(AppContext& ctx, QWidget* parent = nullptr);

protected:
    // The version the dispatcher read when it opened the window (kept: another window opened later
    // changes the program's).
    QString ReadVersion() override;
    bool KeepsPosition() const override { return false; }
    int CalibrationSignalBox(int ch) const override { return ch == N() ? 6 : -1; }
    OperationScope::MainWindow MainWindowDuringOperations() const override { return OperationScope::MainWindowDisabled; }

private:
    QString version_;
};

} // namespace tervo
