/*
 * Turns a grid's selection into tab-separated text and puts text on the system clipboard. The two
 * functions share no state: a caller builds the text first and then hands it over.
 */
#include "service_tools/GridCopy.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTableWidget>

#include <algorithm>

namespace tervo {

QString SelectedRangeText(const QTableWidget* grid) {
    const QList<QTableWidgetSelectionRange> ranges = grid->selectedRanges();
    int top = grid->currentRow();
    int bottom = top;
    int left = grid->currentColumn();
    int right = left;
    if (!ranges.isEmpty()) {
        top = bottom = ranges.first().topRow();
        left = right = ranges.first().leftColumn();
        // Several ranges are merged into the one rectangle around them, so unselected cells
        // between them are copied too: ranges at rows 1 and 4 give rows 1 to 4.
        for (const QTableWidgetSelectionRange& r : ranges) {
            top = std::min(top, r.topRow());
            bottom = std::max(bottom, r.bottomRow());
            left = std::min(left, r.leftColumn());
            right = std::max(right, r.rightColumn());
        }
    }
    QString text;
    // With no selection and no current cell, row and column are -1 and the text stays empty.
    if (top < 0 || left < 0)
        return text;
    for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column) {
            const QTableWidgetItem* item = grid->item(row, column);
            text += (item ? item->text() : QString()) + u'\t';
        }
        text += QStringLiteral("\r\n");
    }
    return text;
}

void CopyToClipboard(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

} // namespace tervo
