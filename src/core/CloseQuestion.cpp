#include "core/CloseQuestion.h"

#include "core/AppContext.h"

namespace tervo {

bool ConfirmClose(AppContext& ctx, bool unsavedChanges, const CloseQuestion& question,
                  const std::function<bool()>& save) {
    if (!unsavedChanges)
        return true;
    QStringList lines;
    for (const QString& key : question.textKeys)
        lines << ctx.text(key);
    const MsgResult answer = ctx.ui().messageWithKeys(question.textKeys.value(0), lines.join(QLatin1Char('\n')),
                                                      question.titleKey, ctx.text(question.titleKey),
                                                      MsgButtons::YesNoCancel, question.icon);
    switch (answer) {
    case MsgResult::Yes:
        return save();
    case MsgResult::No:
        return true;
    default:
        return false;
    }
}

} // namespace tervo
