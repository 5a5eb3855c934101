#include "app/frmAbout.h"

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
#include <QVBoxLayout>

namespace tervo {

namespace {

// The title pictures of the "image" folder: picTitle(0) for most editions, (1) "lantrice", (2) "mireton".
constexpr const char* TitlePictures[3] = {"about_title_0.png", "about_title_1.png", "about_title_2.png"};

} // namespace

frmAbout::frmAbout(AppContext& ctx, QWidget* parent) : ServiceWindow(ctx, parent) {
    setObjectName(WindowName::frmAbout);

    Picture1 = new QWidget(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    auto* pictureLayout = new QVBoxLayout(Picture1);
    const QString imageFolder = GetProgramFolder(ctx) + QStringLiteral("/image/");
    for (int i = 0; i < 3; ++i) {
        picTitle[i] = new QLabel(Picture1);
        picTitle[i]->setObjectName(QStringLiteral("picTitle(%1)").arg(i));
        picTitle[i]->setPixmap(QPixmap(imageFolder + QLatin1String(TitlePictures[i])));
        picTitle[i]->setAlignment(Qt::AlignCenter);
        pictureLayout->addWidget(picTitle[i]);
    }
    Label5 = new QLabel(QStringLiteral("Please visit our WEB site:"), Picture1);
    Label5->setObjectName(QStringLiteral("Label5"));
    lblWEB = new LinkLabel(Picture1);
    lblWEB->setObjectName(QStringLiteral("lblWEB"));
    pictureLayout->addWidget(Label5);
    pictureLayout->addWidget(lblWEB);

    const AboutWindowParts parts = BuildAboutWindow(this, Picture1, 5);
    Frame2 = parts.Frame2;
    lblModule = parts.lblModule;
    for (int i = 0; i < 5; ++i)
        Label2[i] = parts.moduleLabels[i];
    Label2[4]->setText(QStringLiteral("miniKolva (D-type Sensor with firmware 8.3.0 and higher)"));
    Frame1 = parts.Frame1;
    Label3 = parts.Label3;
    OKButton = parts.OKButton;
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
    for (int i = 0; i < 3; ++i)
        picTitle[i]->setVisible(i == picture);

    SetShellFont(this);
    Label3->setText(AboutVersionText(ctx_));
    lblWEB->setText(EditionWebAddress(key));

    setWindowTitle(ctx_.text(QStringLiteral("TxtAbt_002")));
    lblModule->setText(ctx_.text(QStringLiteral("TxtAbt_003")));
    Label5->setText(ctx_.text(QStringLiteral("TxtAbt_004")));
    OKButton->setText(ctx_.text(QStringLiteral("Txt_Close")));

    if (key != QLatin1String("mireton")) {
        static constexpr const char* Families[4] = {" 100", " 200", " 300", " 400"};
        for (int i = 0; i < 4; ++i)
            Label2[i]->setText(core.EditionTitle + QLatin1String(Families[i]));
    }
    if (key == QLatin1String("mireton") || key == QLatin1String("padrel")) {
        Label2[0]->setText(core.EditionTitle);
        for (int i = 1; i < 5; ++i)
            Label2[i]->setVisible(false);
    }
}

void frmAbout::lblWEB_Click() {
    OpenDocument(ctx_, QUrl(lblWEB->text()));
}

} // namespace tervo
