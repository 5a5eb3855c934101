#pragma once

#include "core/StoredTwips.h"
#include "link/ServiceWindow.h"
#include "operation/LoggerDatabase.h"
#include "operation/LoggerMemory.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

class QCategoryAxis;
class QChart;
class QChartView;
class QLabel;
class QLineSeries;
class QProgressBar;
class QPushButton;
class QScrollBar;
class QTabWidget;
class QTableView;
class QTableWidget;
class QValueAxis;

namespace tervo {

class AppContext;
class LoggerRecordModel;

// A column of the window's grids: its heading, its width in twips and the name it stands for.
struct GridColumnSetting {
    QString caption;
    int width = 0;
    QString fieldName;
};

// The data-logger window: downloads the logger memory of the connected unit, files the new records
// into sessions in the results database, and shows the stored sessions of all units as a list, as a
// chart of 200 points a page and as a record list; a session's records are exported to CSV.
class frmDataLogger : public ServiceWindow {
    Q_OBJECT
public:
    static constexpr int ChartPagePoints = 200;
    static constexpr int SessionColumnCount = 7;
    static constexpr int RecordColumnCount = 4;

    explicit frmDataLogger(AppContext& ctx, QWidget* parent = nullptr);
    ~frmDataLogger() override;

    QTabWidget* tabData = nullptr;
    QTableWidget* gridSession = nullptr;
    QChartView* chartRecords = nullptr;
    QScrollBar* scrollChart = nullptr;
    // The records through a model that makes each cell's text when the view shows it.
    QTableView* gridRecords = nullptr;
    QPushButton* btnRead = nullptr;
    QPushButton* btnExport = nullptr;
    QPushButton* btnClose = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* lblInfo = nullptr;

    void btnRead_Click();
    void btnExport_Click();
    void btnClose_Click();
    void tabData_Click();
    void scrollChart_Change();
    // Selects the session of a grid row (0: the heading row, no session).
    void gridSession_Click(int row);

    // What the views show, for the tests.
    int SelectedSession() const { return selectedSession_; }
    const QList<LoggerSession>& Sessions() const { return sessions_; }
    const LoggerRecordSource& Records() const { return records_; }
    const QStringList& ChartLabels() const { return chartLabels_; }
    QList<double> ChartValues() const;
    QString ChartTitle() const;
    bool RunFlag() const { return runFlag_; }
    // Records read from the unit whose store failed: the next "Read memory" offers to store them.
    bool RecordsKept() const { return recordsKept_; }
    int MemorySizeByte() const { return memorySizeByte_; }
    QString DatabasePath() const;

    // The text of a logger time in the views: the short date of the locale and the time.
    static QString DisplayTime(const QDateTime& time);

protected:
    bool Unload(bool byProgram) override;

private:
    void Form_Load();
    void InitDatabase();
    void InitGridColumns();
    void LocaliseDataLogger();
    bool HasSessions() const { return !sessions_.isEmpty(); }
    void gridSession_LostFocus();
    void gridRecords_LostFocus();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void LoadLoggerSettings();
    void SaveLoggerSettings();
    void PrepareSessionGrid();
    void PrepareRecordGrid();
    template <std::size_t N> void PrepareGrid(QTableWidget* grid, const std::array<GridColumnSetting, N>& columns);
    void ResetChart();
    void LabelTimeAxis();
    void UpdateLoggerButtons();
    void ShowInfo(const QString& text);
    void EndProgress();
    bool ResultReadFromDevice();
    // Reads the unit's serial number unless it is known; true when it is known. With tell, a serial
    // number not read is told to the user.
    [[nodiscard]] bool KnowUnitSerial(bool tell);
    bool ResultSaveToDataBase();
    // Loads the selected session for the views and the export; false when it cannot be, with the
    // reason (a record that is no logger record) in loadRefusal_ or, when the database failed, none.
    bool SessionDataLoad();
    // The box "txtPaDr_022" of a session that could not be loaded, with the reason when there is one.
    void ShowLoadFailure();
    void GridSessionReload();
    void ChartReload(bool keepPage);
    void GridRecordReload();
    bool FileSelect();
    void ExportToCSV();
    // The box of an export the file system refused: the file and the system's reason.
    void ShowExportFailure(const QString& reason);
    QString SessionVariableText(const LoggerSession& s) const;
    QString Key(const char* key) const;

    LoggerDatabase db_;
    QByteArray RawMemory;
    DecodedLogger decoded_;
    LoggerRecordSource records_;
    QList<LoggerSession> sessions_;
    int selectedSession_ = 0;
    int LoadedSession = 0;
    QString loadRefusal_;
    bool WindowLoaded = false;
    bool runFlag_ = false;
    bool recordsKept_ = false;
    int memorySizeByte_ = 0; // 0 while not read: the caption then shows no size
    StoredPlace place_;
    // The unit's serial number, once read: the records are filed under it, so nothing is read from the
    // unit or stored while it is not known.
    std::optional<quint32> unitSerial_;
    QString ExportPath;
    std::array<GridColumnSetting, SessionColumnCount> SessionColumns{};
    std::array<GridColumnSetting, RecordColumnCount> RecordColumns{};
    LoggerRecordModel* recordModel_ = nullptr;
    QChart* chart_ = nullptr;
    QLineSeries* series_ = nullptr;
    // The line's further pieces: a record without a value ends a piece, so the line shows a gap there.
    QList<QLineSeries*> pieces_;
    QCategoryAxis* axisX_ = nullptr; // the records' times under their points
    QValueAxis* axisY_ = nullptr;
    QStringList chartLabels_;
};

} // namespace tervo
