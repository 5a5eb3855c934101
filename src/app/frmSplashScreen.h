#pragma once

#include "link/ServiceWindow.h"

class QLabel;
class QPushButton;
class QTimer;

namespace tervo {

class AppContext;

// The splash window: a picture that stays two seconds when the window is shown. A click on it (or
// Esc, the hidden Cancel button) gives the main window back to the user and closes the splash.
class frmSplashScreen : public ServiceWindow {
    Q_OBJECT
public:
    explicit frmSplashScreen(AppContext& ctx, QWidget* parent = nullptr);

    QLabel* Image1 = nullptr;
    QPushButton* Command1 = nullptr;
    QTimer* Timer1 = nullptr;

    void Image1_Click();
    void Command1_Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();

    bool loaded_ = false;
    bool waiting_ = false;
    bool closeAsked_ = false;
};

} // namespace tervo
