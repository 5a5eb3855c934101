#pragma once

#include "core/MainWindowSeams.h"
#include "core/StoredTwips.h"
#include "link/ServiceWindow.h"
#include "service_tools/ReportGrid.h"

#include <QList>
#include <QMetaObject>
#include <QPoint>

#include <array>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTabBar;
class QTableView;

namespace tervo {

class AppContext;
class clsReportsKolva;
class ReportRecordsModel;

// Every record of the report opened in the list window as one grid row, with a choice of columns (a
// tab of check boxes and a popup over the column headers), a copy of the selection to the clipboard
// and an export of rows to a CSV file. Reads everything through the list window's report reader; opened
// by name from elsewhere, it has a reader of its own with no report open.
class frmFlashCardGrid : public ServiceWindow {
    Q_OBJECT
public:
    frmFlashCardGrid(AppContext& ctx, clsReportsKolva& reports, QWidget* parent = nullptr);
    explicit frmFlashCardGrid(AppContext& ctx, QWidget* parent = nullptr);
    ~frmFlashCardGrid() override;

    QTabBar* tabData = nullptr;
    QTableView* gridRecords = nullptr;
    QWidget* chartRecords = nullptr;
    QGroupBox* frmColumns = nullptr;
    std::array<QCheckBox*, ReportGridColumnCount> Check1{};
    QGroupBox* frameInfo = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* lblNumerID = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* lblName = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* lblSerial = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* lblFirmware = nullptr;
    QGroupBox* frmExport = nullptr;
    QPushButton* btnCopy = nullptr;
    QProgressBar* progressCopy = nullptr;
    QLabel* lblSeparator = nullptr;
    QLineEdit* txtSeparator = nullptr;
    QPushButton* btnExport = nullptr;
    QPushButton* btnClose = nullptr;
    QLabel* lblFile = nullptr;

    ReportGridColumns GridColumns;
    QString ExportPath;

    void ReloadGrid();
    void HideColumn(int intColumnIndex);
    void ShowAllColumns();
    void HideAllColumns();
    void tabData_Click(int tab);
    void Check1_Click(int index);
    void CopyToClipboard();
    void btnExport_Click();
    // The header popup for the grid column under the mouse (nothing for column 0); the grid is
    // reloaded when the popup closes. Returns the popup shown, or null.
    QMenu* ShowColumnPopup(int gridColumn, const QPoint& globalPos);
    // The grid's texts as shown: header, field name and cell per grid column.
    ReportTable ShownTable() const;

signals:
    // The window has closed.
    void Closed();

protected:
    bool Unload(bool byProgram) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void InitRecordsGrid();
    void LoadReportGridSettings();
    void SaveReportGridSettings();
    void FillColumnChecks();
    bool SelectFileCSV();
    bool WriteReportCSV();
    void StoreColumnWidths();
    void SetExportEnabled(bool on);
    ColumnPopupItems columnPopup();

    std::unique_ptr<clsReportsKolva> ownReports_;
    clsReportsKolva& reports_;
    ReportRecordsModel* model_ = nullptr;
    bool GridLoading = true;
    ColumnPopupItems ownPopup_;
    QList<QMetaObject::Connection> popupConnections_;
    StoredPlace place_;
};

} // namespace tervo
