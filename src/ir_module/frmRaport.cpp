/*
 * Plots a unit's calibration as six series, a curve and its points for the active, calculated and
 * factory data, each switched by its own check box. DrawReadsOf notes whose reads to draw, and
 * WypelnijWykres rebuilds the whole chart from them; ticking a box runs the same redraw. The free
 * functions at the end look up the report by unit, then either redraw and raise the one found or
 * load and open a new one.
 */
#include "ir_module/frmRaport.h"

#include "core/AppContext.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "core/XYChart.h"
#include "ir_module/CalibrationTables.h"
#include "ir_module/IrModuleState.h"
#include "ir_module/WindowReads.h"
#include "link/ServiceWindow.h"
#include "link/UnitRoute.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineSeries>
#include <QLocale>
#include <QPen>
#include <QPushButton>
#include <QScatterSeries>
#include <QValueAxis>

namespace tervo {

namespace {

// How a series is drawn: colour, line width in pixels, the marker of a points series.
struct SeriesLook {
    // Also the key by which WypelnijWykres finds the series in the chart, so the names must differ
    // from one another.
    const char* name;
    QColor colour;
    // Colour of the small field beside the check box. It can differ from the plotted colour: the
    // factory points are drawn black but have a dark green swatch.
    QColor swatch;
    int width;
    bool points;
    QScatterSeries::MarkerShape marker;
};

// The order is fixed: entry k describes series k of the report and belongs to check box k + 1, so
// entry 1, the calculated curve, is switched by Check1(2). Reordering the list would also need new
// box numbers.
const std::array<SeriesLook, ReportSeriesCount>& Looks() {
    static const std::array<SeriesLook, ReportSeriesCount> looks{{
        {"Active curve", QColor(255, 0, 0), QColor(255, 0, 0), 2, false, QScatterSeries::MarkerShapeCircle},
        {"Calculated curve", QColor(0, 0, 255), QColor(0, 0, 255), 3, false, QScatterSeries::MarkerShapeCircle},
        {"Active points", QColor(192, 0, 0), QColor(192, 0, 0), 2, true, QScatterSeries::MarkerShapeRectangle},
        {"Calculated points", QColor(0, 0, 192), QColor(0, 0, 192), 2, true, QScatterSeries::MarkerShapeCircle},
        {"Factory curve", QColor(0, 128, 0), QColor(0, 128, 0), 2, false, QScatterSeries::MarkerShapeCircle},
        {"Factory points", QColor(0, 0, 0), QColor(0, 64, 0), 2, true, QScatterSeries::MarkerShapeRotatedRectangle},
    }};
    return looks;
}

constexpr qreal MarkerSize = 9;

} // namespace

frmRaport::frmRaport(AppContext& ctx, QWidget* parent) : ServiceWindow(ctx, parent, OnClose::Nothing) {
    DesignWindow(this, WindowName::frmRaport, 14400, 8400, "frmRap_001");
    Place(Label16, this, "Label16", {120, 120, 6000, 345}, "frmRap_002");
    Place(lblDate, this, "lblDate", {120, 480, 6000, 285});
    Place(MSChart1, this, "MSChart1", {120, 840, 10200, 7380});
    QFont heading = Label16->font();
    heading.setBold(true);
    Label16->setFont(heading);

    // Pointers to the frame members let the loop below create all three frames and still fill
    // Frame1 to Frame3.
    const std::array<std::pair<QGroupBox**, const char*>, 3> frames{
        {{&Frame1, "frmRap_004"}, {&Frame2, "frmRap_006"}, {&Frame3, "frmRap_005"}}};
    // Frame f holds the line box Check1(line) and the points box Check1(points).
    const std::array<std::pair<int, int>, 3> boxes{{{1, 3}, {2, 4}, {5, 6}}};
    for (int f = 0; f < 3; ++f) {
        QGroupBox*& frame = *frames.at(f).first;
        const QString name = QStringLiteral("Frame%1").arg(f + 1);
        Place(frame, this, "Frame", {10440, 840 + f * 1500, 3840, 1320}, Caption::Key(QString::fromLatin1(frames.at(f).second)));
        frame->setObjectName(name);
        const auto [line, points] = boxes.at(f);
        for (const auto& [box, top, key] : {std::tuple{line, 360, "frmRap_007"}, std::tuple{points, 780, "frmRap_008"}}) {
            Place(Swatch, box, frame, "Swatch", {120, top + 30, 300, 240});
            Place(Check1, box, frame, "Check1", {540, top, 3180, 315}, key);
            Swatch.at(box)->setAutoFillBackground(true);
            QPalette p = Swatch.at(box)->palette();
            p.setColor(QPalette::Window, Looks().at(box - 1).swatch);
            Swatch.at(box)->setPalette(p);
            // Ticked before the signal is connected: otherwise toggled would start a redraw while
            // the chart has no series yet.
            Check1.at(box)->setChecked(true);
            connect(Check1.at(box), &QCheckBox::toggled, this, &frmRaport::WypelnijWykres);
        }
    }
    Place(Command2, this, "Command2", {12840, 7800, 1440, 420}, "Txt_Close");
    connect(Command2, &QPushButton::clicked, this, &QWidget::close);

    MSChart1->chart()->legend()->hide();
    MSChart1->setAxisTitles(QStringLiteral("[") + ctx_.text(QStringLiteral("frmRap_009")) + QStringLiteral("[ppm]"),
                            {}, QStringLiteral("[uVolts]"), {});
    for (QValueAxis* axis : {MSChart1->axisX(), MSChart1->axisY()}) {
        axis->setGridLinePen(QPen(Qt::black, 1));
        axis->setMinorGridLinePen(QPen(QColor(160, 160, 160), 1));
        axis->setLabelFormat(QStringLiteral("%.0f"));
    }
    for (int k = 0; k < ReportSeriesCount; ++k) {
        const SeriesLook& look = Looks().at(k);
        QXYSeries* s = MSChart1->addSeries(QString::fromLatin1(look.name),
                                           look.points ? XYChart::SeriesKind::Points : XYChart::SeriesKind::Line);
        // Points take a marker with fill and border colour, while lines take a pen; the look's
        // width therefore has no effect on a points series.
        if (auto* scatter = qobject_cast<QScatterSeries*>(s)) {
            scatter->setMarkerShape(look.marker);
            scatter->setMarkerSize(MarkerSize);
            scatter->setColor(look.colour);
            scatter->setBorderColor(look.colour);
        } else {
            s->setPen(QPen(look.colour, look.width));
        }
    }
    LocaliseWindow(ctx_, this);
    // The first drawing uses the reads of the report's own context, because DrawReadsOf has not
    // named another source yet.
    WypelnijWykres();
}

void frmRaport::DrawReadsOf(AppContext& window) {
    // The shared pointer keeps the asking window's tables alive, so ticking a box can still redraw
    // them after that window has closed.
    source_ = ReadsOf(window);
    sourceType_ = UnitTypeCode(window);
    sourced_ = true;
    WypelnijWykres();
}

void frmRaport::WypelnijWykres() {
    std::array<bool, ReportSeriesCount> shown{};
    for (int k = 0; k < ReportSeriesCount; ++k) {
        // The check boxes are numbered from 1, so box k + 1 belongs to series k. A box that does
        // not exist counts as not ticked.
        shown.at(k) = Check1.at(k + 1) != nullptr && Check1.at(k + 1)->isChecked();
    }
    // The tables of the window that showed the report (of its owner until one did).
    const std::shared_ptr<UnitReadStore> reads = sourced_ ? source_ : ReadsOf(ctx_);
    // Without a read store the settings and tables come from the report's own context.
    const IrModuleState& settings = reads != nullptr ? reads->get<IrModuleState>() : ctx_.get<IrModuleState>();
    const CalibrationTables& tables = reads != nullptr ? reads->get<CalibrationTables>() : ctx_.get<CalibrationTables>();
    const QDate date = settings.CalibrationDate;
    lblDate->setText(date.isValid() ? QLocale().toString(date, QStringLiteral("dd MMMM yyyy")) : QString());
    shown_ = BuildCurveReport(tables, settings, shown, CurveScaleOfUnit(sourced_ ? sourceType_ : UnitTypeCode(ctx_)));
    for (int k = 0; k < ReportSeriesCount; ++k) {
        QXYSeries* s = MSChart1->series(QString::fromLatin1(Looks().at(k).name));
        s->replace(shown_.series.at(k));
        s->setVisible(shown_.shown.at(k));
    }
    QValueAxis* x = MSChart1->axisX();
    // An axis needs some width: with no positive maximum the range becomes 0 to 1, and the y axis
    // below gets yMin to yMin + 1 in the same way.
    x->setRange(0, shown_.xMax > 0 ? shown_.xMax : 1);
    // Major ticks include both ends, so 5 divisions need 6 ticks. Minor ticks lie between two
    // major ones, so 5 subdivisions need 4, hence the minus one.
    x->setTickCount(ReportXMajorDivisions + 1);
    x->setMinorTickCount(ReportXMinorDivisions - 1);
    QValueAxis* y = MSChart1->axisY();
    y->setRange(shown_.yMin, shown_.yMax > shown_.yMin ? shown_.yMax : shown_.yMin + 1);
    y->setTickCount(shown_.yMajorDivisions + 1);
    y->setMinorTickCount(shown_.yMinorDivisions - 1);
}

namespace {

// The report of the unit the asking window talks to: each unit has its own, and a window never draws
// into the report of another unit's window.
frmRaport* OpenReportOf(AppContext& ctx) {
    // The cast gives null when no report is found for this unit, which callers take as not open.
    return qobject_cast<frmRaport*>(ctx.windows().find(QString::fromLatin1(WindowName::frmRaport), CurrentUnit(ctx)));
}

// Loads the report of the asking window's unit, drawn from that window's reads.
frmRaport* LoadReportFor(AppContext& ctx, QWidget* owner) {
    auto* report =
        qobject_cast<frmRaport*>(ctx.windows().load(QString::fromLatin1(WindowName::frmRaport), owner, CurrentUnit(ctx)));
    if (report != nullptr)
        report->DrawReadsOf(ctx);
    return report;
}

// Shows the loaded report of the asking window's unit.
void OpenReportFor(AppContext& ctx, QWidget* owner) {
    ctx.windows().open(QString::fromLatin1(WindowName::frmRaport), GetShowStyle(ctx), owner, CurrentUnit(ctx));
}

void BringForward(frmRaport* report) {
    report->raise();
    report->activateWindow();
}

} // namespace

// A report that is already open is redrawn from the asking window's reads and brought forward,
// with its ticks left as the user set them.
void ShowCurveReport(AppContext& ctx, QWidget* owner) {
    if (frmRaport* open = OpenReportOf(ctx)) {
        open->DrawReadsOf(ctx);
        BringForward(open);
        return;
    }
    LoadReportFor(ctx, owner);
    OpenReportFor(ctx, owner);
}

// Does nothing when the unit has no open report, so it can be called after a change without making
// a window appear.
void RedrawOpenCurveReport(AppContext& ctx) {
    if (frmRaport* open = OpenReportOf(ctx))
        open->DrawReadsOf(ctx);
}

void ShowCurveReportAfterQuarelRun(AppContext& ctx) {
    frmRaport* report = OpenReportOf(ctx);
    // Noted before anything is loaded: a report that exists but is hidden must still be opened at
    // the end, while a visible one is just raised.
    const bool shown = report != nullptr && report->isVisible();
    if (report == nullptr)
        report = LoadReportFor(ctx, nullptr);
    if (report == nullptr)
        return;
    // Ticking a box redraws; the explicit redraw covers boxes that were ticked already.
    report->DrawReadsOf(ctx);
    // Boxes 2 and 4 are the calculated curve and its points, ticked here so that the result is
    // plotted even if the user had switched them off.
    report->Check1.at(2)->setChecked(true);
    report->Check1.at(4)->setChecked(true);
    report->WypelnijWykres();
    if (shown) {
        BringForward(report);
        return;
    }
    OpenReportFor(ctx, nullptr);
}

// Leaves the calculated series out of a newly loaded report. One that is already open keeps its
// frames and ticks and is only redrawn and raised.
void ShowCurveReportWithoutCalculation(AppContext& ctx, QWidget* owner) {
    if (frmRaport* open = OpenReportOf(ctx)) {
        open->DrawReadsOf(ctx);
        BringForward(open);
        return;
    }
    frmRaport* report = LoadReportFor(ctx, owner);
    if (report == nullptr)
        return;
    report->Check1.at(1)->setChecked(true);
    report->Frame2->hide();
    // Hiding Frame2 does not untick the boxes in it, and WypelnijWykres goes by the ticks; without
    // these two lines the calculated series would stay selected with no visible box to switch them
    // off.
    report->Check1.at(2)->setChecked(false);
    report->Check1.at(4)->setChecked(false);
    OpenReportFor(ctx, owner);
}

} // namespace tervo
