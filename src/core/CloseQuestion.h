#pragma once

// The question a settings window asks when it closes with unsaved changes: Yes saves first (and the
// window stays open when that save fails, so nothing is lost unseen), No closes without saving, Cancel
// keeps the window open. Each window has its own texts, so the keys come from the caller.

#include "core/Ui.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace tervo {

class AppContext;

struct CloseQuestion {
    QStringList textKeys; // the texts of these keys, one per line
    QString titleKey;
    MsgIcon icon = MsgIcon::None;
};

// Whether the window may close. Without unsaved changes it may, and nothing is asked; otherwise the
// Yes/No/Cancel box is shown and `save` runs on Yes (it returns whether the save went through).
bool ConfirmClose(AppContext& ctx, bool unsavedChanges, const CloseQuestion& question,
                  const std::function<bool()>& save);

} // namespace tervo
