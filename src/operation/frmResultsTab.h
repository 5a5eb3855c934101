#pragma once

#include "core/StoredTwips.h"
#include "operation/ResultsWindowBase.h"

#include <array>

class QGroupBox;
class QLabel;
class QTableWidget;

namespace tervo {

// The row marks of a results table.
namespace modTabelka {

// Toggles the marks of the rows first to last (either order) of a results table: a row's cells in
// the default text colour turn grey on a grey background, grey cells go back to the default colour
// on a light background; other colours stay. Rows above 2 (the headings) and rows past the end leave
// the table as it is. The marks are for the eye only.
void ToggleRowMarks(QTableWidget* grid, int firstRow, int lastRow, int mode);
// The number of rows from row 2 on whose number cell has the default text colour.
int CountBlackRows(const QTableWidget* grid);

} // namespace modTabelka

// The results table window: every reading of the ten channels as a new row of a table, newest first,
// between Start and Stop at the chosen period, each recorded to the results CSV file while recording
// is on. The table keeps a bounded number of rows (section "Results", key "MaxRows"); beyond it the
// oldest rows go.
class frmResultsTab : public ResultsWindowBase {
    Q_OBJECT
public:
    static constexpr int DefaultMaxRows = 10000;
    static constexpr int Columns = 12;
    static constexpr int FirstDataRow = 2;

    explicit frmResultsTab(AppContext& ctx, QWidget* parent = nullptr);

    QGroupBox* Frame1 = nullptr; // the file frame
    QLabel* Label2 = nullptr;    // the recording file's path
    QGroupBox* Frame2 = nullptr; // the channel frame
    std::array<QLabel*, ResultChannels> Label1{};
    QLabel* Label3 = nullptr;
    QPushButton* Command3 = nullptr; // Start / Stop
    QPushButton* Command1 = nullptr;
    QTableWidget* Tabelka = nullptr;

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Combo2_Click();
    // One reading: a new row 2 with the values of the channels, recorded while recording is on.
    void ReadResultsRow();
    // Records the row of the table.
    void OdczytyNaDysk(int row);
    // The enabled state of the controls that must not change while the reading runs.
    void ApplyBusyState();

    int maxRows() const { return maxRows_; }

protected:
    bool Unload(bool byProgram) override;
    void ShowChannel(int n) override;
    void ShowPath() override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetUpResultsTable();
    void ShowOrHideChannelColumns();
    void Tabelka_KeyUp(int key, Qt::KeyboardModifiers modifiers);
    void setCell(int row, int column, const QString& text);
    QString cellText(int row, int column) const;

    // The channel column widths as read, by column (0 is not kept).
    std::array<StoredTwips, Columns> columnWidths_{};
    int maxRows_ = DefaultMaxRows;
    int readings_ = 0;
    bool boundNoted_ = false;
};

} // namespace tervo
