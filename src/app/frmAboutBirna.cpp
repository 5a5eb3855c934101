/*
 * Builds the about window with a mail link beside the web link. The constructor places the
 * controls and sets the fixed picture and addresses, then Form_Load adds the version and edition
 * title. Both links use their label's text as the target, so changing a text changes what opens.
 */
#include "app/frmAboutBirna.h"

#include "app/ShellWindows.h"
#include "core/AppContext.h"
#include "core/RegularFile.h"
#include "core/CoreState.h"
#include "core/Startup.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"

#include <QPixmap>
#include <QUrlQuery>

namespace tervo {

frmAboutBirna::frmAboutBirna(AppContext& ctx, QWidget* parent) : ServiceWindow(ctx, parent, OnClose::EndServiceWindow) {
    Place(Picture1, this, "Picture1", {0, 0, 5880, 1680});
    PaintPicturePanel(Picture1);
    Place(picIcon, Picture1, "picIcon", {240, 120, 1440, 1440});
    picIcon->setPixmap(QPixmap::fromImage(ReadRegularImage(GetProgramFolder() + QStringLiteral("/image/about_birna.png"))));
    picIcon->setAlignment(Qt::AlignCenter);
    Place(Label1, Picture1, "Label1", {1920, 240, 900, 270}, Caption::Literal(QStringLiteral("Email:")));
    Place(lblMail, Picture1, "lblMail", {2880, 240, 2760, 270});
    lblMail->setText(BirnaMailAddress());
    Place(Label5, Picture1, "Label5", {1920, 720, 3720, 270}, "TxtAbt_004");
    Place(lblWEB, Picture1, "lblWEB", {1920, 1020, 3720, 270});
    // The key is given literally, so the address does not depend on the running edition's key.
    lblWEB->setText(EditionWebAddress(QStringLiteral("birna")));
    // One family label makes Frame2 690 + 285 = 975 high, so Frame1 starts at 1800 + 975 + 120 =
    // 2895.
    PlaceAboutFrames(this, WindowName::frmAboutBirna, 1800);
    connect(lblWEB, &LinkLabel::clicked, this, &frmAboutBirna::lblWEB_Click);
    connect(lblMail, &LinkLabel::clicked, this, &frmAboutBirna::lblMail_Click);

    Form_Load();
}

void frmAboutBirna::Form_Load() {
    Label3->setText(AboutVersionText(ctx_));
    Label2[0]->setText(ctx_.get<CoreState>().EditionTitle);
    LocaliseWindow(ctx_, this);
}

void frmAboutBirna::lblWEB_Click() {
    OpenDocument(ctx_, QUrl(lblWEB->text()));
}

void frmAboutBirna::lblMail_Click() {
    // A new message to the firm with the edition's title as its subject.
    QUrl mail(QStringLiteral("mailto:") + lblMail->text());
    // The result has the form "mailto:address?subject=title"; QUrlQuery keeps the title a separate
    // item.
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), ctx_.get<CoreState>().EditionTitle);
    mail.setQuery(query);
    OpenDocument(ctx_, mail);
}

} // namespace tervo
