#include "app/frmSplashScreen.h"

#include "core/AppContext.h"
#include "core/RegularFile.h"
#include "core/MainWindowSeams.h"
#include "core/OperationScope.h"
#include "core/Startup.h"
#include "core/Waits.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"

#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

namespace tervo {

frmSplashScreen::frmSplashScreen(AppContext& ctx, QWidget* parent)
    : ServiceWindow(ctx, parent, OnClose::Nothing) {
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    DesignWindow(this, WindowName::frmSplashScreen, 7200, 4050);
    Place(Image1, this, "Image1", {0, 0, 7200, 4050});
    Image1->setPixmap(QPixmap::fromImage(ReadRegularImage(GetProgramFolder() + QStringLiteral("/image/splash.png"))));
    Image1->installEventFilter(this);
    Place(Command1, this, "Command1", {120, 120, 1215, 375},
          Caption::Literal(QStringLiteral("ukryty Cancel")));
    Command1->hide();
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));

    // The hidden button is the window's Cancel button: Esc presses it.
    auto* cancel = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(cancel, &QShortcut::activated, this, &frmSplashScreen::Command1_Click);
    connect(Command1, &QPushButton::clicked, this, &frmSplashScreen::Command1_Click);
    LocaliseWindow(ctx, this);
}

void frmSplashScreen::showEvent(QShowEvent* event) {
    ServiceWindow::showEvent(event);
    if (!loaded_) {
        loaded_ = true;
        Form_Load();
    }
}

void frmSplashScreen::Form_Load() {
    // A click during the wait closes the window only after it, once its showing has ended: the
    // window must outlive the wait that runs inside its own showing, so the wait is an operation of
    // the window and any other close meanwhile is refused.
    waiting_ = true;
    {
        const OperationScope operation(ctx_, this);
        WaitSeconds(ctx_, 2);
    }
    waiting_ = false;
    if (closeAsked_)
        QTimer::singleShot(0, this, &QWidget::close);
}

bool frmSplashScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Image1 && event->type() == QEvent::MouseButtonRelease) {
        Image1_Click();
        return true;
    }
    return ServiceWindow::eventFilter(watched, event);
}

void frmSplashScreen::Image1_Click() {
    // Enabling the main window also gives it its normal pointer back.
    ctx_.mainWindow().EnableMainWindow(true);
    if (waiting_)
        closeAsked_ = true;
    else
        close();
}

void frmSplashScreen::Command1_Click() {
    Image1_Click();
}

} // namespace tervo
