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
        // The key goes to what holds the keyboard in the list (the text box of a list the user may
        // type into passes it on to the list), to the list when its window does not hold the keyboard.
        QWidget* focus = QApplication::focusWidget();
        QWidget* target = focus != nullptr && (focus == list || list->isAncestorOf(focus)) ? focus : list;
        QTest::keyClick(target, key);
        QCoreApplication::processEvents();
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
    const QMetaObject::Connection watch =
        QObject::connect(bar, &QTabBar::tabBarClicked, bar, [&clicked, index](int i) { clicked |= i == index; });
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

} // namespace tervo::test
