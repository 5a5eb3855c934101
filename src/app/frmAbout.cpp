/*
 * Builds the about window in two stages. The constructor places the controls, loads the title
 * pictures and connects the web link; Form_Load then fits picture, address and family labels to
 * the edition key. The stages cannot be swapped, as Form_Load writes to controls that the
 * constructor places.
 */
#include "app/frmAbout.h"

#include "app/ShellWindows.h"
#include "core/AppContext.h"
#include "core/RegularFile.h"
#include "core/CoreState.h"
#include "core/Startup.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"

#include <QPixmap>

namespace tervo {

namespace {

// The title pictures of the "image" folder: picTitle(0) for most editions, (1) "lantrice", (2) "mireton".
constexpr const char* TitlePictures[3] = {"about_title_0.png", "about_title_1.png", "about_title_2.png"};

} // namespace

frmAbout::frmAbout(AppContext& ctx, QWidget* parent) : ServiceWindow(ctx, parent, OnClose::EndServiceWindow) {
    Place(Picture1, this, "Picture1", {0, 0, 5880, 2250});
    PaintPicturePanel(Picture1);
    // The three title pictures share one place; the edition's is shown.
    const QString imageFolder = GetProgramFolder() + QStringLiteral("/image/");
    for (int i = 0; i < 3; ++i) {
        Place(picTitle, i, Picture1, "picTitle", {240, 120, 5400, 1350});
        picTitle[i]->setPixmap(QPixmap::fromImage(ReadRegularImage(imageFolder + QLatin1String(TitlePictures[i]))));
        picTitle[i]->setAlignment(Qt::AlignCenter);
    }
    Place(Label5, Picture1, "Label5", {240, 1560, 5400, 270}, "TxtAbt_004");
    Place(lblWEB, Picture1, "lblWEB", {240, 1860, 5400, 270});
    // With five family labels Frame2 is 690 + 5 * 285 = 2115 high, so Frame1 starts at 2370 + 2115
    // + 120 = 4605. Label2 must be placed before the next line uses it.
    PlaceAboutFrames(this, WindowName::frmAbout, 2370);
    Label2[4]->setText(QStringLiteral("miniKolva (D-type Sensor with firmware 8.3.0 and higher)"));
    connect(lblWEB, &LinkLabel::clicked, this, &frmAbout::lblWEB_Click);

    Form_Load();
}

void frmAbout::Form_Load() {
    const CoreState& core = ctx_.get<CoreState>();
    const QString& key = core.EditionKey;

    int picture = 0;
    if (key == QLatin1String("mireton"))
        picture = 2;
    else if (key == QLatin1String("lantrice"))
        picture = 1;
    // The pictures overlap, so exactly one may be visible.
    for (int i = 0; i < 3; ++i)
        picTitle[i]->setVisible(i == picture);

    Label3->setText(AboutVersionText(ctx_));
    lblWEB->setText(EditionWebAddress(key));

    // Only the first four labels are set; the fifth keeps the constructor's text.
    if (key != QLatin1String("mireton")) {
        static constexpr const char* Families[4] = {" 100", " 200", " 300", " 400"};
        for (int i = 0; i < 4; ++i)
            Label2[i]->setText(core.EditionTitle + QLatin1String(Families[i]));
    }
    // "padrel" also passes the block above: its first label is overwritten here with the bare
    // title and the others are hidden.
    if (key == QLatin1String("mireton") || key == QLatin1String("padrel")) {
        Label2[0]->setText(core.EditionTitle);
        for (int i = 1; i < 5; ++i)
            Label2[i]->setVisible(false);
    }
    LocaliseWindow(ctx_, this);
}

void frmAbout::lblWEB_Click() {
    OpenDocument(ctx_, QUrl(lblWEB->text()));
}

} // namespace tervo
