// The cycle commands of the work-mode window: restart the cycle and go to standby.

#include "operation/frmCycleTime.h"
#include "operation/frmCycleTimeInternal.h"

#include "core/AppContext.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/Waits.h"
#include "link/Commands.h"

namespace tervo {

// ---- Cycle commands ----

void frmCycleTime::Command7_Click() {
    // Nothing is sent unless the user answers Yes; the phase is checked only after that.
    if (ctx_.ui().messageKey(QStringLiteral("TxtTT_067"), MsgButtons::YesNo, MsgIcon::Warning,
                             QStringLiteral("TxtTT_027")) == MsgResult::Yes)
        SendCycleCommand(InputAction::Restart);
}

void frmCycleTime::Command3_Click() {
    if (ctx_.ui().messageKey(QStringLiteral("TxtTT_066"), MsgButtons::YesNo, MsgIcon::Warning,
                             QStringLiteral("TxtTT_045")) == MsgResult::Yes)
        SendCycleCommand(InputAction::Standby);
}

void frmCycleTime::SendCycleCommand(uint8_t action) {
    const OperationScope operation(ctx_, this);
    // Read from the unit now, as phase_ may be older than the user's answer.
    const int phase = ReadWorkPhase();
    switch (CheckCycleCommand(phase)) {
    case CycleCommandCheck::RefusedWarming:
        ctx_.ui().messageWithKeys(QStringLiteral("TxtTT_090"),
                                  ctx_.text(QStringLiteral("TxtTT_090")) + u'\n' + ctx_.text(QStringLiteral("TxtTT_043")),
                                  {}, {}, MsgButtons::Ok, MsgIcon::Warning);
        return;
    case CycleCommandCheck::RefusedPhase:
        // The phase number is added to the text, so a refusal in phase 7 ends in "---7".
        ctx_.ui().messageWithKeys(QStringLiteral("TxtTT_043"),
                                  ctx_.text(QStringLiteral("TxtTT_043")) + QStringLiteral("---") + Num(phase), {}, {},
                                  MsgButtons::Ok, MsgIcon::Warning);
        return;
    case CycleCommandCheck::Send:
        break;
    }
    // A command the unit did not answer is told; the window then shows the unit as it was.
    if (!SendStoreSettings(ctx_, action)) {
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_006"), MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    // Gives the unit a second after the command before its cells and phase are read again.
    WaitSeconds(ctx_, 1);
    // Refills the controls from the unit, so edits not yet saved are replaced by what was read.
    OdczytajTerminarz();
    phase_ = ReadWorkPhase();
    // Follows the refill, so that the comparison uses the values just read.
    MarkChangedSettings();
    // Comes last because the graph is to be drawn from the refilled settings and the new phase.
    CycleDraw(true);
}

} // namespace tervo
