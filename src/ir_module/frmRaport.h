#pragma once

#include "ir_module/CurveReport.h"

#include "link/ServiceWindow.h"
#include "link/UnitRoute.h"

#include <QWidget>

#include <array>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace tervo {

class AppContext;
class XYChart;

// The calibration curve report: the active, the just calculated and the factory curve of the module
// being serviced, each with its calibration points, drawn from the calibration tables of the window
// that last showed or redrew it (its owner until then) as signal over concentration. Check boxes switch each line and each set of points; any change redraws.
// The window only displays: it talks to no unit and writes nothing.
class frmRaport : public ServiceWindow {
    Q_OBJECT
public:
    explicit frmRaport(AppContext& ctx, QWidget* parent = nullptr);

    // Frames: the active curve, the calculated curve, the factory curve.
    QGroupBox* Frame1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QGroupBox* Frame3 = nullptr;
    // Check1(1) to Check1(6) ("Line" and "Calibration points" of each frame) and their swatches;
    // element 0 is not used.
    std::array<QCheckBox*, ReportSeriesCount + 1> Check1{};
    std::array<QLabel*, ReportSeriesCount + 1> Swatch{};
    XYChart* MSChart1 = nullptr;
    QLabel* Label16 = nullptr; // heading
    QLabel* lblDate = nullptr;
    QPushButton* Command2 = nullptr; // Close

    // Fills and scales the chart from the tables; the callers run it after a calibration run.
    void WypelnijWykres();
    // From now on the chart shows the tables of the window whose context this is, redrawn at once.
    void DrawReadsOf(AppContext& window);
    // What the chart shows now (for the tests).
    const CurveReportData& Shown() const { return shown_; }

private:
    // The reads of the window that last showed the report and the type of its unit; until one did,
    // the report's owner's.
    std::shared_ptr<UnitReadStore> source_;
    int sourceType_ = 255;
    bool sourced_ = false;
    CurveReportData shown_;
};

// The report window shows the curves of the window that asks for it: each unit has its own report,
// found by the asking window's unit, and drawn from that window's reads whenever it asks.
// The report for the "Chart" buttons and the calibration runs: the open one is redrawn and brought to
// the front, otherwise it opens with every box ticked. owner: the calling window.
void ShowCurveReport(AppContext& ctx, QWidget* owner);
// The report after a quarel calibration run: the calculated curve and its points are ticked, the open
// report redrawn; shown without an owner.
void ShowCurveReportAfterQuarelRun(AppContext& ctx);
// Redraws the open report from the tables (nothing when none is open).
void RedrawOpenCurveReport(AppContext& ctx);
// The report for the two-point wizard's "Wykres": the open one is redrawn from the asking window's reads
// and brought to the front; otherwise it opens without the calculated curve (its frame hidden, its two
// boxes cleared).
void ShowCurveReportWithoutCalculation(AppContext& ctx, QWidget* owner);

} // namespace tervo
