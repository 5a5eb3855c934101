#pragma once

#include "service_tools/ReportFile.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>

namespace tervo {

class AppContext;

// The columns of the report grid, the clipboard text of a selection and the CSV export, apart from
// the window that shows them.

struct ReportGridColumn {
    QString Caption;
    bool Visible = true;
    int Width = 1500; // twips
    int Id = -1;      // the grid column that shows it, -1 while hidden
    QString FieldName;
};
inline constexpr int ReportGridColumnCount = 24;
using ReportGridColumns = std::array<ReportGridColumn, ReportGridColumnCount>;
// The columns of displays 5..8 start hidden and stay hidden after "Show all columns".
inline constexpr int FirstHiddenDisplayColumn = 7;
inline constexpr int LastHiddenDisplayColumn = 10;

// Captions (in the current language) and field names of the 24 columns; widths and visibility are
// left as they are.
void BuildReportColumns(AppContext& ctx, ReportGridColumns& columns);
// Numbers the visible columns 0, 1, 2, ... in table order (hidden ones get -1) and gives the number of
// grid columns: the visible ones, but at least 2.
int NumberVisibleColumns(ReportGridColumns& columns);
// Hides every column shown in grid column n.
void HideColumn(ReportGridColumns& columns, int n);
// Columns 2..23 visible, but those of displays 5..8.
void ShowAllColumns(ReportGridColumns& columns);
// Columns 2..23 hidden; the number and the time stay as they are.
void HideAllColumns(ReportGridColumns& columns);

// Blanks trimmed at both ends and every run of blanks inside made one blank.
QString TrimQK(const QString& text);

// How the export splits a column's cells, by its field name: an output ("anaout1".."anaout8") gives
// a value and a signal level, a relay ("relay1", "relay2", "pwm3") a mode and a state, any other
// column one value.
enum class ExportKind { Plain, Output, Relay };
ExportKind ExportKindOf(const QString& fieldName);

// The texts of a grid as shown: its header texts and field names per grid column, and the cell of a
// data row (0 = the first record) and grid column.
struct ReportTable {
    QStringList headers;
    QStringList fields;
    int rows = 0;
    std::function<QString(int row, int column)> cell;
};

// The clipboard text of data rows r1..r2 and grid columns c1..c2 (either pair in any order): a header
// line "#" and the column headers, then per row its grid column 0 and the cells; every text is
// followed by a TAB, every line by CR LF.
QString ReportCopyText(const ReportTable& table, int r1, int r2, int c1, int c2);

// What the first line of an export names.
struct ReportCsvTitle {
    QString name;
    QString serial;
    QString firmware;
};

// Writes data rows r1..r2 (in either order) of the table as CSV to path, replacing the file as a
// whole only when every line was written: the title line, the headers (an output column twice), the
// names and units taken from the first row, then one line per row. Every field is quoted (quotes
// inside doubled) and followed by the separator; lines end in CR LF; the text is UTF-8. `tick` runs
// now and then while lines are written. False with the reason in error when the file could not be
// written.
bool WriteReportCsv(const QString& path, const QString& separator, const ReportCsvTitle& title,
                    const ReportTable& table, int r1, int r2, QString& error,
                    const std::function<void()>& tick = {});

// The same export straight from the report's records, with the grid's header texts and field names
// per grid column; the texts are those WriteReportCsv writes for the grid's cells, byte for byte.
// Each column's kind is decided once; each row is formatted from the record's bytes, chunks of rows
// on `threads` threads at once, the calling thread, which writes them in order, one of them (0: as
// many as help, at most the cores the program may use). `tick` runs on the calling thread now and
// then.
bool ExportReportCsv(AppContext& ctx, const QString& path, const QString& separator, const ReportCsvTitle& title,
                     const ReportRecords& records, const QStringList& headers, const QStringList& fields, int r1,
                     int r2, QChar decimalPoint, QString& error, const std::function<void()>& tick = {},
                     int threads = 0);

} // namespace tervo
