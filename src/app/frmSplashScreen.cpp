#include "app/frmSplashScreen.h"

#include "core/AppContext.h"
#include "core/AppHooks.h"
#include "core/Startup.h"
#include "core/Waits.h"

#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace tervo {

frmSplashScreen::frmSplashScreen(AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("frmSplashScreen"));
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(QPixmap(GetProgramFolder(ctx) + QStringLiteral("/image/splash.png")));
    Image1->installEventFilter(this);
    Command1 = new QPushButton(QStringLiteral("ukryty Cancel"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->hide();
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Image1);

    // The hidden button is the window's Cancel button: Esc presses it.
    auto* cancel = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(cancel, &QShortcut::activated, this, &frmSplashScreen::Command1_Click);
    connect(Command1, &QPushButton::clicked, this, &frmSplashScreen::Command1_Click);
}

void frmSplashScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!loaded_) {
        loaded_ = true;
        Form_Load();
    }
}

void frmSplashScreen::Form_Load() {
    // A click during the wait closes the window only after it, once its showing has ended: the
    // window must outlive the wait that runs inside its own showing.
    waiting_ = true;
    WaitSeconds(ctx_, 2);
    waiting_ = false;
    if (closeAsked_)
        QTimer::singleShot(0, this, &QWidget::close);
}

bool frmSplashScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Image1 && event->type() == QEvent::MouseButtonRelease) {
        Image1_Click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void frmSplashScreen::Image1_Click() {
    // Enabling the main window also gives it its normal pointer back.
    if (const auto& enable = ctx_.get<AppHooks>().EnableMainWindow)
        enable(true);
    if (waiting_)
        closeAsked_ = true;
    else
        close();
}

void frmSplashScreen::Command1_Click() {
    Image1_Click();
}

} // namespace tervo
