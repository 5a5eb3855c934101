#pragma once

#include "ir_module/CalibrationTables.h"
#include "ir_module/IrReaders.h"
#include "link/UnitRoute.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace tervo {

class AppContext;

// The device side of the multipoint calibration of the infrared modules: the runs behind "CALIBRATE"
// of both windows, the writes of X20, the points, the date and the 256-point curves (active, and on
// request the factory set), and the calibration record "CalibrationRecord_<serial digits>.csv" in the
// data folder. Every exchange is quiet; progress goes to the status panel "Status".
//
// Nothing is written to the module before the user confirms the computed curve. The point and curve
// values are checked to fit their cells before the first write. An unconfirmed write is repeated
// until it is confirmed; from the 21st unconfirmed attempt of one write procedure (the count is not
// reset from point to point) each repetition first asks, showing the count and a key's text; Cancel
// abandons the procedure, which then fails.

// The cells a run writes whole from the grid and the computed curve, whatever the module held in them:
// the active and factory points and curves, and the quarel run's date marker. The windows that run it
// declare them among the cells they write without reading (KitWindow::WritesUnread).
std::vector<CellSpan> CellsACalibrationWritesWhole(IrGeneration generation);

// What a run asks of its window beside the buttons of IrReaderWindow.
struct IrRunWindow {
    IrReaderWindow buttons;
    // Fills the curve report's chart with the computed curve and shows the report (the chart step).
    std::function<void()> WypelnijWykres;
    // Redraws the curve report when it is open, after the curve was written; opens nothing (a report
    // the user closed meanwhile stays closed).
    std::function<void()> RedrawReport;
    // The quarel window's pressure box Text25 after the reference pressure was copied.
    std::function<void(const QString&)> ShowPressure;
};

// How the head of a calibration record is written: the infrared windows and the stand-alone analysers
// write the same lines and differ only in these.
struct RecordHeadForm {
    QString gasName;
    QString rangeName;
    std::function<QString(int)> number; // the printed form of a setting
    bool coCorrection = false;          // the "CO correction" line of the quarel generation
    bool approximationType = true;      // the "Approximation type" line after the points
    QStringList pointLines;             // "CALIBRATION POINTS", the heading and the points
};
// The lines of a calibration record before its table: the module's settings, the points and the
// table's headings.
QStringList CalibrationRecordHeadLines(AppContext& ctx, const RecordHeadForm& form);

// The texts of the window that the calibration record names.
struct IrRecordTexts {
    QString Serial;    // Text13
    QString GasName;   // Text6
    QString RangeName; // Text5
};

// The path of the calibration record of a serial-number text.
QString CalibrationRecordPath(AppContext& ctx, const QString& serialText);

namespace classic {

// X20 to cell 61 (two command-18 writes, store, read back into X20Signal); true when the value read
// equals the value written.
[[nodiscard]] bool ZapiszX20(AppContext& ctx, const QString& signalText);
// Command 20 for the channel, then (once it was answered) the store command, with OperationBusy set
// meanwhile; true when both were answered.
[[nodiscard]] bool UsuwajZerowanie(AppContext& ctx, int channel, const IrReaderWindow& window = {});
// The grid's points (CalPoints columns 1, 2, 7 and the ticks) to cells 20 to 30, 40 to 50 and 80 to 90
// (factory: 100 to 110, 120 to 130, 140 to 150) with command 19; an unticked row whose X1 is not a
// number shows "0" in both signal boxes. True when all 11 points were sent.
[[nodiscard]] bool OdeslijPunktyKalibracyjne(AppContext& ctx, CalibrationGrid& grid,
                                             const IrReaderWindow& window = {});
[[nodiscard]] bool OdeslijPunktyKalibracyjneFactory(AppContext& ctx, CalibrationGrid& grid,
                                                    const IrReaderWindow& window = {});
// Today's day count to cell 1; true when answered.
[[nodiscard]] bool OdeslijDateKalibracji(AppContext& ctx);
// The record file and the active curve (cells 768 to 1023), each point read back and compared; a
// mismatch starts the curve again from point 0, the file noting the repetition. True when all 256
// points were confirmed.
[[nodiscard]] bool OdeslijTabeleKalibracyjna(AppContext& ctx, const CalibrationGrid& grid,
                                             const IrRecordTexts& texts, const IrReaderWindow& window = {});
// The factory curve (cells 512 to 767), read back into CalCurve column 4.
[[nodiscard]] bool OdeslijTabeleKalibracyjnaFactory(AppContext& ctx, const IrReaderWindow& window = {});
// The whole run of "CALIBRATE": checks, curve, chart, confirmation, writes, the factory question. The
// run writes nothing when a cell it would write was left unread in the window (MayWriteCells), and the
// factory set nothing when one of its cells was. The writes before the curve (remove zero, points,
// date) stop at the first the module did not answer, and the run then reports a failed table write.
void CalibrationRun(AppContext& ctx, CalibrationGrid& grid, const IrRecordTexts& texts, const IrRunWindow& window);

} // namespace classic

namespace quarel {

// Command 20 for the channel, then (once it was answered) the store command. True when the module
// answered both.
[[nodiscard]] bool RemoveZeroAndStore(AppContext& ctx, int channel);
// The entries' points: concentrations echo-confirmed to cells 20 to 30, X1 and X2 once each. False
// when an exchange failed or a confirmation was abandoned.
[[nodiscard]] bool WriteCalibrationPoints(AppContext& ctx);
// Today's day count to cell 1, then (once it was answered) 170 into byte 0 of cell 5. True when the
// module answered both.
[[nodiscard]] bool WriteCalibrationDate(AppContext& ctx);
// Copies the module's current pressure (bank 2 cell 24) into cell 62 bytes 0-1; the window's pressure
// box shows it once the module took it. True when the read and the write were answered.
[[nodiscard]] bool StorePressureReference(AppContext& ctx, const IrRunWindow& window = {});
// The record file and the active curve, each point echo-confirmed.
[[nodiscard]] bool OdeslijTabeleKalibracyjna(AppContext& ctx, const IrRecordTexts& texts);
// The factory points (CalPoints columns 5, 6 from 1, 2) and the factory curve.
[[nodiscard]] bool WriteFactoryPoints(AppContext& ctx);
[[nodiscard]] bool WriteFactoryCurve(AppContext& ctx);
// The run proper, on the entries copied from the grid. As the classic run, it writes nothing when a
// cell it would write was left unread in the window. The writes before the curve (remove zero, points,
// date, pressure reference) stop at the first the module did not take, and the run then reports a
// failed table write.
void KalibrujSensorIR(AppContext& ctx, CalibrationGrid& grid, const IrRecordTexts& texts, const IrRunWindow& window);
// "CALIBRATE" of the quarel window: OperationBusy and the read/stop button around KalibrujSensorIR.
void SensorCalibration(AppContext& ctx, CalibrationGrid& grid, const IrRecordTexts& texts, const IrRunWindow& window);

} // namespace quarel

} // namespace tervo
