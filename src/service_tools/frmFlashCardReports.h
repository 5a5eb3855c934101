#pragma once

#include "core/StoredTwips.h"
#include "link/ServiceWindow.h"
#include "service_tools/frmFlashCardGrid.h"

#include <QPointer>

#include <array>
#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tervo {

class AppContext;
class clsReportsKolva;

// The list of the memory-card report files of the report folder; opens one of them in the report
// grid window. It owns the report reader (cReports) while it is open. The folder is listed again when
// the window is first shown, on Refresh, after Browse and after the grid window closes.
class frmFlashCardReports : public ServiceWindow {
    Q_OBJECT
public:
    explicit frmFlashCardReports(AppContext& ctx, QWidget* parent = nullptr);
    ~frmFlashCardReports() override;

    QGroupBox* frmReports = nullptr;
    QLineEdit* txtDirSelect = nullptr;
    QPushButton* btnDirSelect = nullptr;
    QPushButton* btnDirRefresh = nullptr;
    QTableWidget* gridReports = nullptr;
    QPushButton* btnOpenReport = nullptr;
    QPushButton* btnCancel = nullptr;
    QLabel* lblInfo = nullptr;

    clsReportsKolva& cReports() { return *cReports_; }
    // The grid row last clicked: row r (1..) stands for report r - 1; 0 for none or the header.
    int SelectedRow = 0;
    // Widths of the eight grid columns, twips.
    std::array<int, 8> ColumnWidths{};

    void btnDirSelect_Click();
    void btnDirRefresh_Click();
    void btnOpenReport_Click();
    void RefreshReportList();
    // The grid window while it is open.
    frmFlashCardGrid* gridWindow() const { return grid_; }

protected:
    bool Unload(bool byProgram) override;
    void showEvent(QShowEvent* event) override;

private:
    void LoadReportListSettings();
    void SaveReportListSettings();
    void InicializingGrid();
    void FillReportList();
    // lblInfo shows the text and the window is disabled until Done.
    void Busy(const QString& key);
    void Done();

    std::unique_ptr<clsReportsKolva> cReports_;
    QPointer<frmFlashCardGrid> grid_;
    StoredPlace place_;
    bool shownOnce_ = false;
};

} // namespace tervo
