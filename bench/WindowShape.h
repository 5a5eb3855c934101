/*
 * Turns a live QMainWindow into one JSON object and makes ordinary Qt widgets again from such an
 * object. The two directions meet in nothing but the JSON keys and the "kind" strings of toolbar
 * items, so a key changed in DescribeMainWindow or DescribeAction must change in BuildMainWindow
 * or BuildActions too. Menus go through a recursive pair of helpers, toolbars and status panels
 * through loops that append in the order they read. Pictures travel as file paths, so the folder
 * given to the describing side must still be in place when the window is built.
 */
#pragma once

// The shape of a main window as a user sees it at its first paint: its size, title and icon, its menus
// (every item, shown or not), the shown toolbars with their buttons, pictures and boxes, the status
// bar's panels and the kind of its middle. The program's start writes it down; the start bench's
// yardstick builds a bare QMainWindow of the same shape from it, with none of the program behind it.
// Pictures are kept as PNG files in a folder beside the description.

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

namespace tervo::bench {

namespace shape {

// Calls itself for each action of a submenu, so the JSON nests as deep as the menus do. "visible"
// is the action's own flag, not whether its menu is open at the moment.
inline QJsonObject DescribeAction(QAction* a) {
    QJsonObject o{{"text", a->text()},
                  {"separator", a->isSeparator()},
                  {"visible", a->isVisible()},
                  {"enabled", a->isEnabled()},
                  {"checkable", a->isCheckable()},
                  {"checked", a->isChecked()},
                  {"shortcut", a->shortcut().toString()}};
    if (QMenu* menu = a->menu()) {
        QJsonArray items;
        for (QAction* item : menu->actions())
            items.append(DescribeAction(item));
        // The presence of this key is what tells BuildActions to make a menu; a menu without
        // actions gives an empty array and still comes back as a menu.
        o.insert(QStringLiteral("items"), items);
    }
    return o;
}

// into receives the actions and is the parent of the submenus; parent owns the plain actions. At
// the top these are the menu bar and the window, one level down the new menu is both.
inline void BuildActions(QWidget* into, const QJsonArray& items, QObject* parent) {
    for (const QJsonValue& v : items) {
        const QJsonObject o = v.toObject();
        QAction* a = nullptr;
        if (o.contains(QStringLiteral("items"))) {
            auto* menu = new QMenu(o[QStringLiteral("text")].toString(), into);
            // The submenu's title comes from its action's text, and menuAction() is the action
            // that opens it, so the shared lines below treat a submenu and a plain item alike.
            BuildActions(menu, o[QStringLiteral("items")].toArray(), menu);
            a = menu->menuAction();
        } else {
            a = new QAction(o[QStringLiteral("text")].toString(), parent);
            a->setSeparator(o[QStringLiteral("separator")].toBool());
            a->setCheckable(o[QStringLiteral("checkable")].toBool());
            a->setChecked(o[QStringLiteral("checked")].toBool());
            a->setShortcut(QKeySequence(o[QStringLiteral("shortcut")].toString()));
        }
        a->setVisible(o[QStringLiteral("visible")].toBool());
        a->setEnabled(o[QStringLiteral("enabled")].toBool());
        into->addAction(a);
    }
}

// The stretch a widget has in the layout that holds it (a status bar's panels), 0 when none.
inline int StretchOf(QWidget* owner, QWidget* widget) {
    // The search covers nested layouts as well, since the box that holds the widget may itself lie
    // inside another layout. indexOf gives -1 for a layout that does not hold the widget directly.
    for (QBoxLayout* layout : owner->findChildren<QBoxLayout*>()) {
        const int at = layout->indexOf(widget);
        if (at >= 0)
            return layout->stretch(at);
    }
    return 0;
}

} // namespace shape

// Writes the window's shape into file, its pictures into folder. False when a file cannot be written.
inline bool DescribeMainWindow(QMainWindow& w, const QString& file, const QString& folder) {
    // One counter serves icons, buttons and panels, so their file names cannot clash: two window
    // icons take picture0.png and picture1.png, and the first button's picture becomes
    // picture2.png.
    int pictures = 0;
    bool saved = true;
    const auto picture = [&](const QPixmap& p) {
        // A null pixmap uses up no number and writes no file; its empty path means "no picture" to
        // the builder.
        if (p.isNull())
            return QString();
        const QString path = QDir(folder).filePath(QStringLiteral("picture%1.png").arg(pictures++));
        // save() stands on the left so that later pictures are still written after one has failed,
        // while saved stays false once it is false.
        saved = p.save(path) && saved;
        return path;
    };
    QJsonObject o{{"title", w.windowTitle()},
                  {"width", w.width()},
                  {"height", w.height()},
                  {"mdi", qobject_cast<QMdiArea*>(w.centralWidget()) != nullptr}};
    // The window's icon in each of its sizes, as the window hands them to the display.
    QJsonArray icons;
    for (const QSize& size : w.windowIcon().availableSizes())
        icons.append(picture(w.windowIcon().pixmap(size)));
    o.insert(QStringLiteral("icons"), icons);
    QJsonArray menus;
    for (QAction* a : w.menuBar()->actions())
        menus.append(shape::DescribeAction(a));
    o.insert(QStringLiteral("menus"), menus);
    // The key is left out when the corner holds no tool button, and the builder tests for the key
    // before it makes one.
    if (auto* corner = qobject_cast<QToolButton*>(w.menuBar()->cornerWidget(Qt::TopRightCorner)))
        o.insert(QStringLiteral("corner"), corner->text());

    QJsonArray toolbars;
    for (QToolBar* tb : w.findChildren<QToolBar*>(Qt::FindDirectChildrenOnly)) {
        // isHidden() asks about the toolbar itself; isVisible() would also be false whenever the
        // window around it is not shown.
        if (tb->isHidden())
            continue;
        QJsonArray actions;
        for (QAction* a : tb->actions()) {
            QWidget* widget = tb->widgetForAction(a);
            QJsonObject item{{"visible", a->isVisible()}, {"enabled", a->isEnabled()}, {"text", a->text()}};
            // The order of these tests matters: a separator has a widget too, so it is sorted out
            // before the widget's type is looked at.
            if (a->isSeparator()) {
                item.insert(QStringLiteral("kind"), QStringLiteral("separator"));
            } else if (auto* button = qobject_cast<QToolButton*>(widget);
                       button && button->defaultAction() == a) {
                // The defaultAction() test picks the buttons the toolbar made for its own actions.
                // A tool button put in with addWidget() fails it and ends as a gap of its width.
                item.insert(QStringLiteral("kind"), QStringLiteral("button"));
                item.insert(QStringLiteral("picture"), picture(a->icon().pixmap(tb->iconSize())));
            } else if (auto* label = qobject_cast<QLabel*>(widget)) {
                item.insert(QStringLiteral("kind"), QStringLiteral("label"));
                // Replaces the action's text inserted above with what the label shows.
                item.insert(QStringLiteral("text"), label->text());
            } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
                QJsonArray entries;
                for (int i = 0; i < combo->count(); ++i)
                    entries.append(combo->itemText(i));
                item.insert(QStringLiteral("kind"), QStringLiteral("combo"));
                item.insert(QStringLiteral("length"), combo->minimumContentsLength());
                item.insert(QStringLiteral("entries"), entries);
            } else {
                // Any other widget is reduced to the room it takes up, its current width in the
                // layout.
                item.insert(QStringLiteral("kind"), QStringLiteral("gap"));
                item.insert(QStringLiteral("width"), widget != nullptr ? widget->width() : 0);
            }
            actions.append(item);
        }
        // "break" says that a new row starts before this toolbar. The icon size is kept as one
        // number, which the builder uses for both sides: 24 becomes 24 by 24.
        toolbars.append(QJsonObject{{"break", w.toolBarBreak(tb)},
                                    {"iconSize", tb->iconSize().width()},
                                    {"movable", tb->isMovable()},
                                    {"actions", actions}});
    }
    o.insert(QStringLiteral("toolbars"), toolbars);

    QJsonArray panels;
    // findChild() leaves a window without a status bar as it is, where statusBar() would create
    // one; the panels array is then empty.
    if (QStatusBar* bar = w.findChild<QStatusBar*>()) {
        for (QLabel* label : bar->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            panels.append(QJsonObject{{"text", label->text()},
                                      {"toolTip", label->toolTip()},
                                      {"picture", picture(label->pixmap())},
                                      {"frame", static_cast<int>(label->frameShape())},
                                      {"stretch", shape::StretchOf(bar, label)},
                                      {"visible", !label->isHidden()}});
        }
    }
    o.insert(QStringLiteral("panels"), panels);

    QFile out(file);
    // The order matters: after a failed picture the file is not even opened, so an earlier
    // description is not truncated. flush() brings out a write error that buffering would hide
    // until the file closes.
    return saved && out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           out.write(QJsonDocument(o).toJson()) > 0 && out.flush();
}

// Builds the window of the shape written in file. False when the file cannot be read.
inline bool BuildMainWindow(QMainWindow& w, const QString& file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QJsonObject o = QJsonDocument::fromJson(in.readAll()).object();
    // Text that is not a JSON object parses to an empty one, so it is refused here, before the
    // window has been touched. Single missing keys are not errors: they read as an empty string, 0
    // or false.
    if (o.isEmpty())
        return false;
    w.setWindowTitle(o[QStringLiteral("title")].toString());
    QIcon icon;
    for (const QJsonValue& v : o[QStringLiteral("icons")].toArray())
        icon.addFile(v.toString());
    w.setWindowIcon(icon);
    w.resize(o[QStringLiteral("width")].toInt(), o[QStringLiteral("height")].toInt());
    w.setCentralWidget(o[QStringLiteral("mdi")].toBool() ? new QMdiArea(&w) : new QWidget(&w));
    shape::BuildActions(w.menuBar(), o[QStringLiteral("menus")].toArray(), &w);
    if (o.contains(QStringLiteral("corner"))) {
        auto* corner = new QToolButton(w.menuBar());
        corner->setAutoRaise(true);
        corner->setDefaultAction(new QAction(o[QStringLiteral("corner")].toString(), &w));
        w.menuBar()->setCornerWidget(corner, Qt::TopRightCorner);
    }
    for (const QJsonValue& v : o[QStringLiteral("toolbars")].toArray()) {
        const QJsonObject t = v.toObject();
        // The break has to come before addToolBar(), because it applies to the toolbar added next.
        if (t[QStringLiteral("break")].toBool())
            w.addToolBarBreak();
        QToolBar* tb = w.addToolBar(QString());
        tb->setMovable(t[QStringLiteral("movable")].toBool());
        const int size = t[QStringLiteral("iconSize")].toInt();
        tb->setIconSize(QSize(size, size));
        for (const QJsonValue& av : t[QStringLiteral("actions")].toArray()) {
            const QJsonObject a = av.toObject();
            const QString kind = a[QStringLiteral("kind")].toString();
            QAction* action = nullptr;
            if (kind == QLatin1String("separator")) {
                action = tb->addSeparator();
            } else if (kind == QLatin1String("button")) {
                action = tb->addAction(QIcon(a[QStringLiteral("picture")].toString()),
                                       a[QStringLiteral("text")].toString());
            } else if (kind == QLatin1String("label")) {
                auto* label = new QLabel(a[QStringLiteral("text")].toString(), tb);
                label->setContentsMargins(4, 0, 4, 0);
                action = tb->addWidget(label);
            } else if (kind == QLatin1String("combo")) {
                auto* combo = new QComboBox(tb);
                combo->setMinimumContentsLength(a[QStringLiteral("length")].toInt());
                // With this policy the width follows the length set above; otherwise the entries
                // would decide it.
                combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
                for (const QJsonValue& e : a[QStringLiteral("entries")].toArray())
                    combo->addItem(e.toString());
                action = tb->addWidget(combo);
            } else {
                // Takes "gap" and any kind not named above, so action is set on every path before
                // it is used below.
                auto* gap = new QWidget(tb);
                gap->setFixedWidth(a[QStringLiteral("width")].toInt());
                action = tb->addWidget(gap);
            }
            // For a widget added with addWidget(), the toolbar shows or hides it through its
            // action; hiding the widget directly would not work.
            action->setVisible(a[QStringLiteral("visible")].toBool());
            action->setEnabled(a[QStringLiteral("enabled")].toBool());
        }
    }
    QStatusBar* bar = w.statusBar();
    for (const QJsonValue& v : o[QStringLiteral("panels")].toArray()) {
        const QJsonObject p = v.toObject();
        auto* label = new QLabel(p[QStringLiteral("text")].toString(), bar);
        const QString picture = p[QStringLiteral("picture")].toString();
        // setPixmap() replaces a label's text, so a panel without a picture must skip it to keep
        // its text.
        if (!picture.isEmpty())
            label->setPixmap(QPixmap(picture));
        label->setToolTip(p[QStringLiteral("toolTip")].toString());
        label->setFrameShape(static_cast<QFrame::Shape>(p[QStringLiteral("frame")].toInt()));
        label->setContentsMargins(4, 0, 4, 0);
        // The stretch shares out the bar's spare width: beside a panel of stretch 0, one of
        // stretch 1 takes what is left over.
        bar->addWidget(label, p[QStringLiteral("stretch")].toInt());
        label->setVisible(p[QStringLiteral("visible")].toBool());
    }
    return true;
}

} // namespace tervo::bench
