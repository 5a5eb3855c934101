#pragma once

// Working a window's controls with the input events a user makes: a mouse click on a button, a check
// box or an option button, and a list picked with the keyboard. A control worked so runs every handler
// the user's input runs (a list tells `activated` only when the user picks an entry, never when the
// program sets it), and the keyboard moves as it does for the user.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QPointer>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace tervo::test {

// The point of the button that takes a click: a check box or an option button takes it on its box and
// caption only (the rest of its width is empty), any other button anywhere.
inline QPoint ClickPoint(const QAbstractButton* b) {
    const bool check = qobject_cast<const QCheckBox*>(b) != nullptr;
    if (!check && qobject_cast<const QRadioButton*>(b) == nullptr)
        return b->rect().center();
    QStyleOptionButton option;
    option.initFrom(b);
    option.text = b->text();
    option.icon = b->icon();
    option.iconSize = b->iconSize();
    return b->style()
        ->subElementRect(check ? QStyle::SE_CheckBoxClickRect : QStyle::SE_RadioButtonClickRect, &option, b)
        .center();
}

// Clicks the button with the left mouse button, as the user does: the press takes the keyboard to it
// (the box that held it finishes its edit), the release presses it. True when the button took the
// click (it told `clicked`).
inline bool ClickWithMouse(QAbstractButton* b) {
    bool clicked = false;
    const QMetaObject::Connection watch =
        QObject::connect(b, &QAbstractButton::clicked, b, [&clicked] { clicked = true; });
    const QPointer<QAbstractButton> button(b);
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, ClickPoint(b));
    if (!button.isNull())
        QObject::disconnect(watch);
    QCoreApplication::processEvents();
    return clicked;
}

// Presses the key in the list that holds the keyboard: the key goes to what holds it in the list (the
// text box of a list the user may type into passes it on to the list), to the list when its window does
// not hold the keyboard.
inline void PressKeyInList(QComboBox* list, Qt::Key key) {
    QWidget* focus = QApplication::focusWidget();
    QWidget* target = focus != nullptr && (focus == list || list->isAncestorOf(focus)) ? focus : list;
    QTest::keyClick(target, key);
    QCoreApplication::processEvents();
}

// Picks another entry of the list with the keyboard, as the user does who tabbed to it: the list takes
// the keyboard, then Down picks the entry below the one shown (the first when none is shown), or Up the
// one above when none below can be picked. True when the list told that the user picked an entry
// (`activated`).
inline bool PickAnotherEntry(QComboBox* list) {
    bool picked = false;
    const QMetaObject::Connection watch =
        QObject::connect(list, &QComboBox::activated, list, [&picked] { picked = true; });
    const QPointer<QComboBox> guard(list);
    list->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up}) {
        if (picked || guard.isNull())
            break;
        PressKeyInList(list, key);
    }
    if (!guard.isNull())
        QObject::disconnect(watch);
    return picked;
}

// Clicks the tab with the mouse, as the user does: on the part of it the tab strip shows (the strip
// scrolls a tab it cuts off into view when it is made the current one). True when the strip told the
// click on that tab (`tabBarClicked`) and shows it.
inline bool ClickTab(QTabBar* bar, int index) {
    if ((bar->tabRect(index) & bar->rect()).isEmpty())
        bar->setCurrentIndex(index);
    const QRect shown = bar->tabRect(index) & bar->rect();
    if (shown.isEmpty())
        return false;
    bool clicked = false;
    const QMetaObject::Connection watch = QObject::connect(
        bar, &QTabBar::tabBarClicked, bar, [&clicked, index](int i) { clicked |= i == index; });
    const QPointer<QTabBar> guard(bar);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, shown.center());
    QCoreApplication::processEvents();
    if (guard.isNull())
        return clicked;
    QObject::disconnect(watch);
    return clicked && bar->currentIndex() == index;
}

// Clicks the entry of the tree with the mouse, as the user does, its branch opened and scrolled into
// view first. True when the entry is then the current one.
inline bool ClickItem(QTreeWidget* tree, QTreeWidgetItem* item) {
    tree->scrollToItem(item);
    const QRect shown = tree->visualItemRect(item) & tree->viewport()->rect();
    if (shown.isEmpty())
        return false;
    const QPointer<QTreeWidget> guard(tree);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, shown.center());
    QCoreApplication::processEvents();
    return !guard.isNull() && tree->currentItem() == item;
}

// A view of a window, shown by the user's click: a tab of the window's strip-th tab strip (of a tab
// control or alone), or the entry-th entry of its strip-th tree of pages; none for the view the window
// opens with.
struct View {
    bool tree = false;
    int strip = -1;
    int entry = -1;

    bool opening() const { return strip < 0; }
    bool operator==(const View&) const = default;
    QString text() const {
        return opening() ? QString()
                         : QStringLiteral(" (%1 %2 of %3)")
                               .arg(tree ? QStringLiteral("page") : QStringLiteral("tab"))
                               .arg(entry)
                               .arg(strip);
    }
};

// The name a tab strip goes by: a tab control's strip by the control's name.
inline QString StripName(const QTabBar* tabs) {
    return tabs->objectName().startsWith(QLatin1String("qt_")) ? tabs->parentWidget()->objectName()
                                                               : tabs->objectName();
}

// Shows the view as the user does: clicks its tab or its page with the mouse. False when the window
// shows no such tab or page now, or does not let the user click it (the strip is disabled while a
// test of the unit runs).
inline bool ShowView(QWidget* w, const View& view) {
    if (view.opening())
        return true;
    if (!view.tree) {
        const QList<QTabBar*> strips = w->findChildren<QTabBar*>();
        if (view.strip >= strips.size())
            return false;
        QTabBar* tabs = strips[view.strip];
        if (view.entry >= tabs->count() || !tabs->isVisibleTo(w) || !tabs->isEnabled() ||
            !tabs->isTabVisible(view.entry) || !tabs->isTabEnabled(view.entry))
            return false;
        const bool shown = ClickTab(tabs, view.entry);
        EXPECT_TRUE(shown) << "the mouse click on tab " << view.entry << " of "
                           << StripName(tabs).toStdString() << " did not show it";
        return shown;
    }
    const QList<QTreeWidget*> trees = w->findChildren<QTreeWidget*>();
    if (view.strip >= trees.size())
        return false;
    QTreeWidget* tree = trees[view.strip];
    if (!tree->isVisibleTo(w) || !tree->isEnabled())
        return false;
    int entry = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it, ++entry) {
        if (entry == view.entry) {
            const bool shown = ClickItem(tree, *it);
            EXPECT_TRUE(shown) << "the mouse click on " << (*it)->text(0).toStdString() << " of "
                               << tree->objectName().toStdString() << " did not show it";
            return shown;
        }
    }
    return false;
}

// How many tabs or pages the strip-th tab strip or tree of pages of the window has.
inline int EntriesOf(QWidget* w, bool tree, int strip) {
    if (!tree) {
        const QList<QTabBar*> strips = w->findChildren<QTabBar*>();
        return strip < strips.size() ? strips[strip]->count() : 0;
    }
    const QList<QTreeWidget*> trees = w->findChildren<QTreeWidget*>();
    int entries = 0;
    if (strip < trees.size()) {
        for (QTreeWidgetItemIterator it(trees[strip]); *it; ++it)
            ++entries;
    }
    return entries;
}

// The ways a window shows its controls: as it opens, each tab of each tab strip, each page of a tree
// of pages, each shown as the user does (ShowView). Each view runs `visit` on the window as it then
// stands, until `visit` says to stop (true), which leaves that view shown; true when it did.
inline bool EachViewUntil(const QPointer<QWidget>& w, const std::function<bool(const View&)>& visit) {
    if (visit(View{}))
        return true;
    for (const bool tree : {false, true}) {
        const int strips = w.isNull() ? 0
                           : tree     ? static_cast<int>(w->findChildren<QTreeWidget*>().size())
                                      : static_cast<int>(w->findChildren<QTabBar*>().size());
        for (int strip = 0; strip < strips; ++strip) {
            for (int entry = 0;; ++entry) {
                if (w.isNull())
                    return false;
                if (entry >= EntriesOf(w, tree, strip))
                    break;
                const View view{tree, strip, entry};
                if (ShowView(w, view) && visit(view))
                    return true;
            }
        }
    }
    return false;
}

inline bool EachViewUntil(const QPointer<QWidget>& w, const std::function<bool()>& visit) {
    return EachViewUntil(w, [&](const View&) { return visit(); });
}

// Every view of the window, each running `visit`.
inline void EachView(const QPointer<QWidget>& w, const std::function<void()>& visit) {
    EachViewUntil(w, [&] {
        visit();
        return false;
    });
}

} // namespace tervo::test
