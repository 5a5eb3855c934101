/*
 * Asks for an access code and applies it to the levels in CoreState. OK passes the text to
 * ApplyAccessCode, reports a refusal, announces the change to the menus and closes; Cancel closes
 * without touching the levels.
 */
#include "app/frmPassword.h"

#include "core/AccessLevels.h"
#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/CoreState.h"
#include "core/Ui.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"

#include <QLineEdit>
#include <QPushButton>

namespace tervo {

frmPassword::frmPassword(AppContext& ctx, QWidget* parent) : ServiceDialog(ctx, parent) {
    DesignWindow(this, WindowName::frmPassword, 3780, 1395);
    Place(Text1, this, "Text1", {240, 240, 3300, 315});
    Place(OKButton, this, "OKButton", {1140, 720, 1095, 375}, Caption::Literal(QStringLiteral("OK")));
    Place(Command1, this, "Command1", {2445, 720, 1095, 375}, Caption::Literal(QStringLiteral("Anuluj")));
    // The code is a secret: it is never shown as typed.
    Text1->setEchoMode(QLineEdit::Password);
    Text1->setMaxLength(32);

    connect(OKButton, &QPushButton::clicked, this, &frmPassword::OKButton_Click);
    connect(Command1, &QPushButton::clicked, this, &frmPassword::Command1_Click);

    Form_Load();
}

void frmPassword::Form_Load() {
    // Opened at the service level (for the certificate) the dialog asks for the factory code.
    QString caption = ctx_.text(QStringLiteral("TxtPas_001"));
    // Read once, while the dialog is being built: the caption does not follow a later change of
    // level.
    if (ctx_.get<CoreState>().ServiceMode) {
        caption += QStringLiteral(" (FACTORY)");
    }
    setWindowTitle(caption);
    LocaliseWindow(ctx_, this);
}

void frmPassword::OKButton_Click() {
    // The levels have already changed when this returns: a refused code also ends a level that was
    // on before.
    if (!ApplyAccessCode(ctx_, Text1->text())) {
        ctx_.ui().messageWithKeys(QStringLiteral("TxtMsg_003"), ctx_.text(QStringLiteral("TxtMsg_003")), {},
                                  QStringLiteral("****"), MsgButtons::Ok, MsgIcon::Critical);
    }
    Text1->clear();
    // Sent after the levels are set, so that the menus are updated from the new ones, and also
    // after a refusal, which may have lowered them.
    emit ctx_.notifier().UpdateMainMenus();
    // A wrong code closes the dialog with accept too, so the result of the dialog does not tell
    // whether a level was given.
    accept();
}

void frmPassword::Command1_Click() {
    reject();
}

} // namespace tervo
