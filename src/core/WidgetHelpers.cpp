/*
 * Changes combo boxes, enabled states, fonts and the pointer through Qt calls, holding no state of
 * its own beyond Qt's override-cursor stack.
 */
#include "core/WidgetHelpers.h"

#include "core/WindowKit.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QSignalBlocker>
#include <QWidget>

namespace tervo {

void FillListQuietly(QComboBox* list, const QStringList& items) {
    const QSignalBlocker quiet(list);
    list->clear();
    list->addItems(items);
    // Qt selects the first item itself when an empty list is filled, so the selection is cleared
    // last.
    list->setCurrentIndex(-1);
}

void SelectListItem(QComboBox* list, int index, const std::function<void()>& click) {
    if (index < 0 || index >= list->count())
        index = -1;
    // With 5 items, index 7 has become -1; if nothing was selected, click does not run.
    if (list->currentIndex() == index)
        return;
    list->setCurrentIndex(index);
    if (click)
        click();
}

void SetControlsEnabled(QWidget* window, bool on, const QStringList& leaveOut) {
    // The search is recursive: named children of a left-out container are still set individually.
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Windows opened over this one (its dialogs) keep their own state.
        if (w->window() != window)
            continue;
        const QString name = w->objectName();
        // Parts of Qt's own composite widgets carry names beginning "qt_".
        if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")) && !leaveOut.contains(name))
            w->setEnabled(on);
    }
}

void ApplyWindowFont(QWidget* window) {
    QFont font = window->font();
    font.setFamily(QString::fromLatin1(WindowFontFamily));
    window->setFont(font);
}

HourglassPointer::HourglassPointer() {
    // Override cursors stack, so nested objects each remove one entry.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

HourglassPointer::~HourglassPointer() {
    QGuiApplication::restoreOverrideCursor();
}

} // namespace tervo
