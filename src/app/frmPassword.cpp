#include "frmPassword.h"

#include "core/AccessLevels.h"
#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/CoreState.h"
#include "core/Ui.h"
#include "core/WindowNames.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tervo {

frmPassword::frmPassword(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(WindowName::frmPassword);
    setWindowTitle(QStringLiteral("****"));

    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    // The code is a secret: it is never shown as typed.
    Text1->setEchoMode(QLineEdit::Password);
    Text1->setMaxLength(32);
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    Command1 = new QPushButton(QStringLiteral("Anuluj"), this);
    Command1->setObjectName(QStringLiteral("Command1"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(Command1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Text1);
    layout->addLayout(buttons);

    connect(OKButton, &QPushButton::clicked, this, &frmPassword::OKButton_Click);
    connect(Command1, &QPushButton::clicked, this, &frmPassword::Command1_Click);

    Form_Load();
}

void frmPassword::Form_Load() {
    QFont f = font();
    f.setFamily(QStringLiteral("Arial Unicode MS"));
    setFont(f);
    // Opened at the service level (for the certificate) the dialog asks for the factory code.
    QString caption = ctx_.text(QStringLiteral("TxtPas_001"));
    if (ctx_.get<CoreState>().ServiceMode) {
        caption += QStringLiteral(" (FACTORY)");
    }
    setWindowTitle(caption);
}

void frmPassword::OKButton_Click() {
    if (!ApplyAccessCode(ctx_, Text1->text())) {
        ctx_.ui().messageWithKeys(QStringLiteral("TxtMsg_003"), ctx_.text(QStringLiteral("TxtMsg_003")), {},
                                  QStringLiteral("****"), MsgButtons::Ok, MsgIcon::Critical);
    }
    Text1->clear();
    emit ctx_.notifier().UpdateMainMenus();
    accept();
}

void frmPassword::Command1_Click() {
    reject();
}

} // namespace tervo
