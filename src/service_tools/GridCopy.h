#pragma once

#include <QString>

class QTableWidget;

namespace tervo {

// The selected cells of a grid as text for the clipboard: the range from its smaller row and column
// to its larger ones, every cell's text followed by a tab and every row ended by CR LF.
QString SelectedRangeText(const QTableWidget* grid);
// Puts the text on the clipboard in place of what it held.
void CopyToClipboard(const QString& text);

} // namespace tervo
