#pragma once

#include "core/WindowKit.h"

#include <QGroupBox>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QTimer;

namespace tervo {

class AppContext;

// The small windows of the program's shell: the two about windows, the help window, the folder
// picker and the splash window, and the one-shot beep timer.

// Registers "frmAbout", "frmAboutBirna", "frmHelp", "frmDirSelect" and "frmSplashScreen".
void RegisterShellWindows(AppContext& ctx);

// What the shell windows hand to the desktop, and the beep timer. Tests replace the first two.
// Reached through the context: ctx.get<ShellState>().
struct ShellState {
    // Opens a web address or a "mailto:" link in the user's default program.
    std::function<bool(const QUrl&)> OpenUrl;
    // Sounds the system beep once.
    std::function<void()> Beep;
    // The running beep timer (StartBeepTimer); null when none was started.
    std::shared_ptr<QTimer> BeepTimer;
};

// Opens the address through ShellState::OpenUrl, or the desktop when none is set.
bool OpenDocument(AppContext& ctx, const QUrl& url);

// Shows a page of the folder "help" of the program folder in the help window, modeless.
void ShowHelpFile(AppContext& ctx, const QString& fileName);

// The help file of the language of the INI key "Language": "QX70help_GB.chm" unless the folder
// "help" holds a help file whose language part (between the first "_" and the first "." of its
// name, in lower case) is that code; then "QX70help_" + the code in upper case + ".chm". Only
// codes of letters and digits are looked for.
QString ChooseHelpFile(AppContext& ctx);

// Stops a running beep timer, then starts one whose first tick beeps once and stops it.
void StartBeepTimer(AppContext& ctx, int milliseconds);
// Stops the running beep timer: true when one ran.
bool StopBeepTimer(AppContext& ctx);

// ---- Shared by the about windows ----

// "<edition title> Software, v. <major>.<minor>.<revision>" of this program.
QString AboutVersionText(AppContext& ctx);
// The web address of the firm of the edition.
QString EditionWebAddress(const QString& editionKey);
// The e-mail address of the firm of the edition "birna".
QString BirnaMailAddress();

// A label that acts as a link: the hand pointer over it, and a click signal.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// The lower part both about windows share, placed from `top` (twips) down: the module frame Frame2
// with its heading lblModule and the family labels Label2(0), Label2(1), ..., the version frame
// Frame1 with Label3, and Close (OKButton), which closes the window. Sets the window's designed size.
template <class AboutWindow> void PlaceAboutFrames(AboutWindow* w, const char* name, int top) {
    constexpr int Width = 5880;
    const int families = static_cast<int>(w->Label2.size());
    const int frame2Height = 690 + families * 285;
    Place(w->Frame2, w, "Frame2", {120, top, Width - 240, frame2Height});
    Place(w->lblModule, w->Frame2, "lblModule", {120, 240, Width - 480, 270}, "TxtAbt_003");
    for (int i = 0; i < families; ++i)
        Place(w->Label2, i, w->Frame2, "Label2", {360, 570 + i * 285, Width - 720, 270});
    const int frame1Top = top + frame2Height + 120;
    Place(w->Frame1, w, "Frame1", {120, frame1Top, Width - 240, 630});
    Place(w->Label3, w->Frame1, "Label3", {120, 240, Width - 480, 270});
    const int buttonTop = frame1Top + 630 + 120;
    Place(w->OKButton, w, "OKButton", {Width - 1320, buttonTop, 1200, 375}, "Txt_Close");
    QObject::connect(w->OKButton, &QPushButton::clicked, w, &QWidget::close);
    DesignWindow(w, name, Width, buttonTop + 375 + 120, "TxtAbt_002");
}

// The picture panel at the top of an about window: white, as its pictures are.
void PaintPicturePanel(QWidget* panel);

} // namespace tervo
