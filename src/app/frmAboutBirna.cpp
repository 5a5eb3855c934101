#include "app/frmAboutBirna.h"

#include "app/ShellWindows.h"
#include "core/AppContext.h"
#include "core/CoreState.h"
#include "core/Startup.h"
#include "core/WindowNames.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace tervo {

frmAboutBirna::frmAboutBirna(AppContext& ctx, QWidget* parent) : ServiceWindow(ctx, parent) {
    setObjectName(WindowName::frmAboutBirna);

    Picture1 = new QWidget(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    auto* pictureLayout = new QVBoxLayout(Picture1);
    picIcon = new QLabel(Picture1);
    picIcon->setObjectName(QStringLiteral("picIcon"));
    picIcon->setPixmap(QPixmap(GetProgramFolder(ctx) + QStringLiteral("/image/about_birna.png")));
    picIcon->setAlignment(Qt::AlignCenter);
    Label1 = new QLabel(QStringLiteral("Email:"), Picture1);
    Label1->setObjectName(QStringLiteral("Label1"));
    lblMail = new LinkLabel(Picture1);
    lblMail->setObjectName(QStringLiteral("lblMail"));
    lblMail->setText(BirnaMailAddress());
    Label5 = new QLabel(QStringLiteral("Please visit our WEB site:"), Picture1);
    Label5->setObjectName(QStringLiteral("Label5"));
    lblWEB = new LinkLabel(Picture1);
    lblWEB->setObjectName(QStringLiteral("lblWEB"));
    lblWEB->setText(EditionWebAddress(QStringLiteral("birna")));
    auto* mailRow = new QHBoxLayout;
    mailRow->addWidget(Label1);
    mailRow->addWidget(lblMail, 1);
    pictureLayout->addWidget(picIcon);
    pictureLayout->addLayout(mailRow);
    pictureLayout->addWidget(Label5);
    pictureLayout->addWidget(lblWEB);

    const AboutWindowParts parts = BuildAboutWindow(this, Picture1, 1);
    Frame2 = parts.Frame2;
    lblModule = parts.lblModule;
    for (int i = 0; i < 1; ++i)
        Label2[i] = parts.moduleLabels[i];
    Frame1 = parts.Frame1;
    Label3 = parts.Label3;
    OKButton = parts.OKButton;
    connect(lblWEB, &LinkLabel::clicked, this, &frmAboutBirna::lblWEB_Click);
    connect(lblMail, &LinkLabel::clicked, this, &frmAboutBirna::lblMail_Click);

    Form_Load();
}

void frmAboutBirna::Form_Load() {
    SetShellFont(this);
    Label3->setText(AboutVersionText(ctx_));
    setWindowTitle(ctx_.text(QStringLiteral("TxtAbt_002")));
    lblModule->setText(ctx_.text(QStringLiteral("TxtAbt_003")));
    Label5->setText(ctx_.text(QStringLiteral("TxtAbt_004")));
    OKButton->setText(ctx_.text(QStringLiteral("Txt_Close")));
    Label2[0]->setText(ctx_.get<CoreState>().EditionTitle);
}

void frmAboutBirna::lblWEB_Click() {
    OpenDocument(ctx_, QUrl(lblWEB->text()));
}

void frmAboutBirna::lblMail_Click() {
    // A new message to the firm with the edition's title as its subject.
    QUrl mail(QStringLiteral("mailto:") + lblMail->text());
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), ctx_.get<CoreState>().EditionTitle);
    mail.setQuery(query);
    OpenDocument(ctx_, mail);
}

} // namespace tervo
