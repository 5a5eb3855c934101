// Windows on a 1366x768 screen: a window larger than the screen scrolls its controls into view, and
// the main window's menu bar shows "About..." at service level with a stand-alone unit.
#include "AppFixture.h"
#include "core/Lang.h"
#include "core/ScreenArea.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QMenuBar>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>

namespace tervo::test {
namespace {

// The screen the program must serve, and what the window manager's frame takes around a window.
const QSize SmallScreen(1366, 768);
const QSize Frame(16, 40);

class ScreenFitTest : public MainWindowFixture {
public:
    // The shipped language files in use, as the program loads them ("" is the default file): copied
    // into the test's own data folder, as the program seeds its data folder with them. The program
    // folder itself is never the data folder: the windows write their settings into the data
    // folder's INI file, and the program folder's is the seed every other test program starts from.
    void loadLanguage(const QString& code) {
        const QDir program(QStringLiteral(TERVO_PROGRAM_DIR));
        for (const QString& file : program.entryList({QStringLiteral("*.lng")}, QDir::Files)) {
            const QString copy = QDir(dataDir.path()).filePath(file);
            if (!QFile::exists(copy)) {
                ASSERT_TRUE(QFile::copy(program.filePath(file), copy)) << file.toStdString();
            }
        }
        ctx.dict().clear();
        ctx.get<clsLang>().strMarker = code.isEmpty() ? QStringLiteral("xx") : code;
        ctx.get<clsLang>().LanguageLoad(ctx);
    }
};

// The controls of a window that are not frames: what the user reads and clicks.
QList<QWidget*> LeafControls(QWidget* window) {
    QList<QWidget*> leaves;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")) || w->isWindow() ||
            !w->isVisibleTo(window) || !w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty())
            continue;
        leaves << w;
    }
    return leaves;
}

TEST_F(ScreenFitTest, EveryWindowFitsTheScreenAndScrollsToEachControl) {
    openWindow();
    ctx.get<ScreenArea>().stated = SmallScreen;
    for (const QString& language : {QString(), QStringLiteral("gb")}) {
        loadLanguage(language);
        for (const QString& name : ctx.windows().names()) {
            SCOPED_TRACE((language + u' ' + name).toStdString());
            QPointer<QWidget> w = ctx.windows().load(name, window.get());
            ASSERT_FALSE(w.isNull());
            w->show();
            QCoreApplication::processEvents();
            if (w->isWindow()) {
                EXPECT_LE(w->width() + Frame.width(), SmallScreen.width());
                EXPECT_LE(w->height() + Frame.height(), SmallScreen.height());
            }
            // Every control can be brought into the window by scrolling, and none is cut off
            // where it is not.
            auto* scroll = w->findChild<QScrollArea*>(QStringLiteral("qt_tervo_scroll"));
            for (QWidget* c : LeafControls(w)) {
                if (scroll != nullptr) {
                    EXPECT_TRUE(scroll->isAncestorOf(c)) << c->objectName().toStdString() << " does not scroll";
                }
            }
            for (QWidget* c : LeafControls(w)) {
                if (scroll != nullptr && scroll->isAncestorOf(c))
                    scroll->ensureWidgetVisible(c, 0, 0);
                const QRect at(c->mapTo(w.data(), QPoint(0, 0)), c->size());
                const QRect room = scroll != nullptr ? QRect(scroll->viewport()->mapTo(w.data(), QPoint(0, 0)),
                                                             scroll->viewport()->size())
                                                     : w->rect();
                if (at.width() <= room.width() && at.height() <= room.height()) {
                    EXPECT_TRUE(room.contains(at)) << c->objectName().toStdString() << " out of sight";
                }
            }
            for (const LayoutFault& f : CheckLayout(w))
                ADD_FAILURE() << f.control.toStdString() << ": " << f.what.toStdString();
            if (!w.isNull())
                w->close();
            delete w.data();
        }
    }
}

TEST_F(ScreenFitTest, StandaloneInfraredWindowScrollsOnTheScreenAndKeepsItsControls) {
    openWindow();
    loadLanguage(QStringLiteral("gb"));
    ctx.get<ScreenArea>().stated = SmallScreen;
    QPointer<QWidget> w = ctx.windows().load(WindowName::frmDrupa, window.get());
    ASSERT_FALSE(w.isNull());
    w->show();
    QCoreApplication::processEvents();
    EXPECT_LE(w->height() + Frame.height(), SmallScreen.height());
    auto* scroll = w->findChild<QScrollArea*>(QStringLiteral("qt_tervo_scroll"));
    ASSERT_NE(scroll, nullptr) << "the window is taller than the screen and scrolls";
    // The controls keep their names and their frames.
    auto* lowest = w->findChild<QWidget*>(QStringLiteral("Command7"));
    ASSERT_NE(lowest, nullptr);
    for (QWidget* c : LeafControls(w)) {
        if (c->y() + c->parentWidget()->mapTo(w.data(), QPoint(0, 0)).y() > lowest->mapTo(w.data(), QPoint(0, 0)).y())
            lowest = c;
    }
    const QRect before(lowest->mapTo(w.data(), QPoint(0, 0)), lowest->size());
    EXPECT_FALSE(scroll->viewport()->geometry().contains(before)) << "the lowest control starts out of sight";
    scroll->ensureWidgetVisible(lowest, 0, 0);
    const QRect after(lowest->mapTo(w.data(), QPoint(0, 0)), lowest->size());
    EXPECT_TRUE(scroll->viewport()->geometry().contains(after)) << lowest->objectName().toStdString();
    w->grab().save(QStringLiteral("screen-fit-frmDrupa.png"));
    EXPECT_TRUE(CheckLayout(w).isEmpty());
    w->close();
    delete w.data();
}

TEST_F(ScreenFitTest, AboutShowsInTheMenuBarAtServiceLevelWithAStandaloneUnit) {
    for (const int type : {40, 44, 47}) {
        for (const QString& language : {QString(), QStringLiteral("gb")}) {
            SCOPED_TRACE(type);
            openWindow();
            loadLanguage(language);
            window->LocaliseMainWindow();
            linkUnit(type, 0, QStringLiteral("2.1.0"));
            core().ServiceMode = true;
            window->UpdateMainMenus();
            window->show();
            QCoreApplication::processEvents();
            // Shown in the bar itself or by a key of the bar, not in the overflow.
            QMenuBar* bar = window->menuBar();
            QAction* about = window->item(QStringLiteral("mnuAbout"));
            QRect at = bar->actionGeometry(about);
            for (auto* key : bar->findChildren<QToolButton*>()) {
                if (key->defaultAction() == about && key->isVisibleTo(bar))
                    at = QRect(key->mapTo(bar, QPoint(0, 0)), key->size());
            }
            EXPECT_TRUE(!at.isEmpty() && bar->rect().contains(at))
                << "About is in the overflow at width " << window->width();
            window->grab().save(QStringLiteral("screen-fit-main-%1%2.png").arg(type).arg(language));
            window.reset();
        }
    }
}

} // namespace
} // namespace tervo::test
