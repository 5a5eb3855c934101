#pragma once

#include <QLabel>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QGroupBox;
class QPushButton;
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

// Gives the window and its controls the program's text font (the language's character set has no
// meaning for Qt, which picks glyphs by the text itself).
void SetShellFont(QWidget* window);

// The parts both about windows have below their picture: the module frame with its heading and
// labels, the version frame and the Close button. Lays out the window with the picture on top;
// Close closes the window.
struct AboutWindowParts {
    QGroupBox* Frame2 = nullptr;
    QLabel* lblModule = nullptr;
    QList<QLabel*> moduleLabels; // Label2(0), Label2(1), ...
    QGroupBox* Frame1 = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* OKButton = nullptr;
};
AboutWindowParts BuildAboutWindow(QWidget* window, QWidget* picture, int moduleLabels);

} // namespace tervo
