#pragma once

#include "ir_module/TemperatureTable.h"

#include "link/ServiceWindow.h"

#include <QStringList>

class QCheckBox;
class QGroupBox;
class QPushButton;

namespace tervo {

class AppContext;

// The temperature-compensation window of the quarel infrared window: the same table as
// diaDryftTermiczny, read with the module's own frames, plus the switch of the module's multipoint
// temperature correction (cell 64 byte 2), which the editing controls follow. Capture, Save, Default
// and the switch are for the service level.
class frmDryftTermiczny : public ServiceDialog, public TemperatureTableControls {
    Q_OBJECT
public:
    explicit frmDryftTermiczny(AppContext& ctx, QWidget* parent = nullptr);

    QCheckBox* cbOnOffTempCorr = nullptr;
    QGroupBox* frmMultiPoint = nullptr; // "Parametry"
    QPushButton* btnDefault = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* Command1 = nullptr; // Close

    void btnDefault_Click();
    void btnSave_Click();
    void cbOnOffTempCorr_Click();
    void Capture(int set, int point);

private:
    // Reads the switch (cell 64 byte 2): ticked for 85, cleared otherwise; a read that goes unanswered
    // shows it neither ticked nor cleared, and the switch then writes nothing.
    void ReadSwitch();
    // Reads the table into the boxes and notes the entries whose cells did not answer (and the switch,
    // when its read did not answer).
    // Reads the table into the boxes; false when an entry went unanswered (named in unreadEntries_).
    bool ReadTable();
    // Names the entries not read: the table is not saved while there are any.
    void TellUnreadEntries();
    // The editing controls are enabled exactly while the switch is ticked.
    void FollowSwitch();

    bool loading_ = true;
    bool switchRead_ = false;
    // The entries whose cells were not read, as the user is told them ("Gas 1 / Signal 2").
    QStringList unreadEntries_;
};

} // namespace tervo
