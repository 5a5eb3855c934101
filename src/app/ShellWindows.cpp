/*
 * Provides the services behind the small shell windows: their registration by name, the choice and
 * display of help pages, the opening of links, the beep timer and what the about windows share.
 * ShellState, held by the context, carries the two replaceable functions and the one timer, so
 * callers reach the same timer through the context. A help page is loaded into its window before
 * that window is opened. The about windows take their version text and addresses from here and
 * pass a clicked address back to OpenDocument.
 */
#include "app/ShellWindows.h"

#include "app/frmAbout.h"
#include "app/frmAboutBirna.h"
#include "app/frmDirSelect.h"
#include "app/frmHelp.h"
#include "app/frmSplashScreen.h"
#include "core/AppContext.h"
#include "core/CoreState.h"
#include "core/IniFiles.h"
#include "core/Startup.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "link/Scan.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QMouseEvent>
#include <QTimer>

namespace tervo {

namespace {

const QString DefaultHelpFile = QStringLiteral("QX70help_GB.chm");
const QString HelpFilePrefix = QStringLiteral("QX70help_");
const QString HelpFileSuffix = QStringLiteral(".chm");

// The addresses the about windows show. The firms' own addresses are to be filled in by the owner
// of each edition; until then they point to reserved example domains.
constexpr const char* MakerWebAddress = "https://www.tervo.example/";
constexpr const char* MiretonWebAddress = "https://www.mireton.example/";
constexpr const char* LantriceWebAddress = "https://www.lantrice.example/";
constexpr const char* BirnaWebAddress = "https://www.birna.example/";
constexpr const char* BirnaMail = "service@birna.example";

// A language code goes into a file name: letters and digits only.
bool IsPlainLanguageCode(const QString& code) {
    if (code.isEmpty())
        return false;
    // isLetterOrNumber accepts letters of every script, so the bound of 128 narrows it to ASCII.
    // "gb" passes; "../x" fails at its first dot, which keeps path characters out of the file
    // name.
    for (const QChar c : code)
        if (!(c.isLetterOrNumber() && c.unicode() < 128))
            return false;
    return true;
}

// The language part of a help file's name: between the first "_" and the first "." after it.
QString LanguageOfHelpFile(const QString& fileName) {
    const qsizetype underscore = fileName.indexOf(u'_');
    const qsizetype dot = fileName.indexOf(u'.');
    // For "QX70help_GB.chm" the underscore is at 8 and the dot at 11, so two characters from 9 on
    // give "GB", returned as "gb". A name lacking either mark gives an empty string.
    if (underscore < 0 || dot <= underscore)
        return {};
    return fileName.mid(underscore + 1, dot - underscore - 1).toLower();
}

// The first tick of the beep timer: one beep, and the timer stops (it is single-shot).
void OnBeepTimer(AppContext& ctx) {
    const ShellState& s = ctx.get<ShellState>();
    if (s.Beep)
        s.Beep();
    else
        QApplication::beep();
}

// Registering creates no window: the lambda captures nothing, as the type is fixed by the template
// argument, and runs new only when it is called with a context and an owner.
template <class Window> void AddWindow(WindowRegistry& windows, const char* name) {
    windows.add(QString::fromLatin1(name),
                [](AppContext& ctx, QWidget* owner) -> QWidget* { return new Window(ctx, owner); });
}

} // namespace

void RegisterShellWindows(AppContext& ctx) {
    WindowRegistry& windows = ctx.windows();
    AddWindow<frmAbout>(windows, WindowName::frmAbout);
    AddWindow<frmAboutBirna>(windows, WindowName::frmAboutBirna);
    AddWindow<frmHelp>(windows, WindowName::frmHelp);
    AddWindow<frmDirSelect>(windows, WindowName::frmDirSelect);
    AddWindow<frmSplashScreen>(windows, WindowName::frmSplashScreen);
}

bool OpenDocument(AppContext& ctx, const QUrl& url) {
    if (const auto& open = ctx.get<ShellState>().OpenUrl)
        return open(url);
    return QDesktopServices::openUrl(url);
}

void ShowHelpFile(AppContext& ctx, const QString& fileName) {
    const QString name = WindowName::frmHelp;
    // The cast gives null when no frmHelp comes back; the page is then skipped, but the open call
    // below still runs.
    if (auto* help = qobject_cast<frmHelp*>(ctx.windows().load(name)))
        help->LoadFile(fileName);
    ctx.windows().open(name, ShowStyle::Modeless);
}

QString ChooseHelpFile(AppContext& ctx) {
    const QString code =
        ReadIni(ctx, QStringLiteral("Settings"), QStringLiteral("Language"), QStringLiteral("gb"));
    if (!IsPlainLanguageCode(code))
        return DefaultHelpFile;
    const QDir folder(GetProgramFolder() + QStringLiteral("/help"));
    // Sorting by name makes the choice repeatable when several files carry the same language. A
    // missing folder gives an empty list and so the default file.
    const QStringList files = folder.entryList(QDir::Files, QDir::Name);
    for (const QString& file : files) {
        if (!file.endsWith(HelpFileSuffix, Qt::CaseInsensitive) || LanguageOfHelpFile(file) != code)
            continue;
        // Code "de" gives "QX70help_DE.chm". If the folder holds only "QX70help_de.chm" and case
        // matters, that spelling is returned instead.
        const QString name = HelpFilePrefix + code.toUpper() + HelpFileSuffix;
        // The file system tells case apart: keep the file's own spelling when only that differs.
        return folder.exists(name) ? name : file;
    }
    return DefaultHelpFile;
}

void StartBeepTimer(AppContext& ctx, int milliseconds) {
    StopBeepTimer(ctx);
    ShellState& s = ctx.get<ShellState>();
    // The timer is made and connected once, then reused; connecting on each start would add a beep
    // per earlier start.
    if (!s.BeepTimer) {
        s.BeepTimer = std::make_shared<QTimer>();
        s.BeepTimer->setSingleShot(true);
        AppContext& program = ctx.program(); // the timer outlives any window that started it
        QObject::connect(s.BeepTimer.get(), &QTimer::timeout, [&program] { OnBeepTimer(program); });
    }
    // A negative delay counts as 0, which fires as soon as the event loop gets to it.
    s.BeepTimer->start(std::max(0, milliseconds));
}

bool StopBeepTimer(AppContext& ctx) {
    ShellState& s = ctx.get<ShellState>();
    // After its single shot the timer object still exists but is inactive, so this reports false
    // then too.
    if (!s.BeepTimer || !s.BeepTimer->isActive())
        return false;
    s.BeepTimer->stop();
    return true;
}

QString AboutVersionText(AppContext& ctx) {
    const ProgramVersion v = ThisProgramVersion();
    // The numbers are filled in before the title is joined on, so a "%1" inside a title would stay
    // as it is.
    return ctx.get<CoreState>().EditionTitle +
           QStringLiteral(" Software, v. %1.%2.%3").arg(v.major).arg(v.minor).arg(v.revision);
}

QString EditionWebAddress(const QString& editionKey) {
    if (editionKey == QLatin1String("mireton"))
        return QString::fromLatin1(MiretonWebAddress);
    if (editionKey == QLatin1String("lantrice"))
        return QString::fromLatin1(LantriceWebAddress);
    if (editionKey == QLatin1String("birna"))
        return QString::fromLatin1(BirnaWebAddress);
    // An edition key not listed above gets the maker's address; the comparison is case-sensitive.
    return QString::fromLatin1(MakerWebAddress);
}

QString BirnaMailAddress() {
    return QString::fromLatin1(BirnaMail);
}

LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent) {
    setCursor(Qt::PointingHandCursor);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Qt::blue);
    setPalette(p);
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // Qt sends the release to the label that was pressed, even when the pointer has left it. The
    // position test lets the user cancel a click by dragging off the label.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void PaintPicturePanel(QWidget* panel) {
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, Qt::white);
    panel->setPalette(p);
    // A plain child widget does not paint its own background, so without this the white would not
    // show.
    panel->setAutoFillBackground(true);
}

} // namespace tervo
