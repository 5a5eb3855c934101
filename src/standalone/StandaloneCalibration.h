#pragma once

#include "ir_module/CalibrationTables.h"
#include "ir_module/IrReaders.h"
#include "standalone/RecordFiles.h"
#include "standalone/StandaloneVariant.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace tervo {

class AppContext;

// The multipoint calibration of the stand-alone analysers: the checks of the points, the table, the
// unit's calibration data, zeroing and the "CALIBRATE" run. The checks, the point table and the fit
// are those of the infrared modules (CalibrationCurve.h) with the analysers' own figures.
namespace standalone {

// The normalisation constant K and the reference signal X20 of the analysers.
inline constexpr double Normalisation = 3910000.0;
inline constexpr int32_t ReferenceSignal = 1700000;

// ---- Points and the table (computation) ----

// Clears the calibration tables and sets every X2 box to "1700000"; the window runs it when it opens.
void KasujTabliceKalibracyjne(AppContext& ctx, CalibrationGrid& grid);
// The checks in their order ("TxtMsg_028" to "TxtMsg_033", title "TxtMsg_027"); a unit code other
// than ppm (0) or % (1) is refused like an unset range. An X2 equal to the normalisation constant is
// refused by the variants that normalise (not frmVorido).
bool PoprawneDaneDoKalibracji(AppContext& ctx, StandaloneVariant v, CalibrationGrid& grid);
// False when X1 rises from a used row to a later one, whose X1 box is then focused (frmVorido's
// sensors give a falling signal).
bool SygnalyKalibracyjneMalejace(AppContext& ctx, CalibrationGrid& grid);
// The full scale: F x step x 250 / (divider x 10^decimals) with F 10000 for % (frmTCD, frmVorido),
// 256 x step (frmDrupa).
double FullScale(AppContext& ctx, StandaloneVariant v);
// True when a used point lies above 0.7 of the full scale.
bool PokrycieZakresu(AppContext& ctx, StandaloneVariant v);
// Sets X20Signal to 1700000 and fits the table: frmTCD and frmDrupa normalise X1 with K and X20,
// frmVorido takes X1; curve point i stands for F x i x step / 10^decimals (frmDrupa: i x step);
// frmTCD rounds the linear intercept and the power-law coefficient to whole numbers. The fit runs
// between the first (PierwszyPkt), the second-to-last (PrzedostatniPkt) and the last (OstatniPkt)
// used rows. True when the table rises strictly (frmVorido: never rises and ends below its start) and
// every entry fits the unit's 24-bit cells.
bool ObliczAproksymacje(AppContext& ctx, StandaloneVariant v);

// ---- Calibration data in the unit ----

// The first cell of the active points: 460 for unit types 40 to 47, else 20.
int PointBase(int unitType);

// Writes the 11 active (or factory) points from CalPoints, the in-use byte from the grid's ticks.
// False after an exchange the unit did not answer, or (with nothing written) when a point does not fit
// the unit's cells.
[[nodiscard]] bool OdeslijPunktyKalibracyjne(AppContext& ctx, CalibrationGrid& grid, const IrReaderWindow& window = {});
[[nodiscard]] bool OdeslijPunktyKalibracyjneFactory(AppContext& ctx, CalibrationGrid& grid,
                                                    const IrReaderWindow& window = {});
// Writes today's day count into cell 1; true when the unit answered.
[[nodiscard]] bool OdeslijDateKalibracji(AppContext& ctx);

// Where a table write records what it wrote (the active table only).
struct TableRecord {
    LineFile* file = nullptr;
    StandaloneVariant variant = StandaloneVariant::Tcd;
};
// Writes the 256 entries of CalCurve column 2 into the active (768 + i) or factory (512 + i) table,
// reading each back into column 3 or 4. A read-back that differs restarts the whole table; from the
// 21st restart on the user is asked whether to go on, and No gives false. A failed exchange gives false,
// and so does an entry that does not fit the unit's cells (found before the first write).
[[nodiscard]] bool WriteCalibrationTable(AppContext& ctx, bool factory, const TableRecord& record,
                                         const IrReaderWindow& window = {});
// The active table with its calibration record file (created with its settings and points first).
[[nodiscard]] bool OdeslijTabeleKalibracyjna(AppContext& ctx, StandaloneVariant v, const QString& serialLabel,
                                             const RecordSettings& settings, const CalibrationGrid& grid,
                                             const IrReaderWindow& window = {});
[[nodiscard]] bool OdeslijTabeleKalibracyjnaFactory(AppContext& ctx, const IrReaderWindow& window = {});

// Reads both tables and both point sets into CalCurve columns 3 and 4, CalPoints columns 3 to 6 and
// 8 and CalPointFlags columns 2 (active) and 3 (factory). Stops at the first failed read, leaves
// CurveLoaded false and says so in the status bar.
void CzytajCharakterystykeIR(AppContext& ctx, const IrReaderWindow& window = {});
// "Read cal. points" and "Read factory": the point set into the grid, stopping at the first failed
// read; after a complete read row 1 is the zero point (the active set also sets every X2 box to
// "1700000" and shows % concentrations as "0.00"). False when a read went unanswered: the rows from
// there on keep what they showed.
[[nodiscard]] bool ReadCalPoints(AppContext& ctx, CalibrationGrid& grid, const IrReaderWindow& window = {});
[[nodiscard]] bool ReadFactoryPoints(AppContext& ctx, CalibrationGrid& grid, const IrReaderWindow& window = {});
// "Capture" of row p: the last live signal into its X1 box, then the capture file rewritten. Nothing
// (and the user told) when the latest cycle did not get the signal answered.
bool Capture(AppContext& ctx, CalibrationGrid& grid, int p, const QString& serialLabel);

// ---- Zeroing ----
// The buttons below are whole actions: each tells the user its outcome itself. A success text is shown
// only when the unit answered every step; a step it did not answer ends the action with "TxtMsg_006"
// and nothing after it is sent.

// "Zeroing": command 5 for channel 0 (flag 1, frmDrupa 0) and the store command; "TxtMsg_026", or
// "TxtMsg_006" when the unit did not answer one of them.
void Zeroing(AppContext& ctx, StandaloneVariant v, const IrReaderWindow& window = {});
// Command 20 for the channel with byte 3 = `flag`, then the store command (UsuwajZerowanie: flag 0;
// UsuwajZerowanieGazowe: channel 0, flag 1). True when the unit answered both; no message.
[[nodiscard]] bool UsuwajZerowanie(AppContext& ctx, uint8_t channel, uint8_t flag = 0,
                                   const IrReaderWindow& window = {});
// "Remove zero": "TxtMsg_046", or "TxtMsg_006" when the unit did not answer.
void RemoveZero(AppContext& ctx, StandaloneVariant v, const IrReaderWindow& window = {});
// "Zeruj" of channel 0 to 9: command 5 with flag 0, no store; "TxtMsg_006" when it was not answered.
void ZeroChannel(AppContext& ctx, int channel, const IrReaderWindow& window = {});
// "Usuń" of a channel: command 20 only; "TxtMsg_006" when it was not answered.
void RemoveChannelZero(AppContext& ctx, int channel, const IrReaderWindow& window = {});
// Single-point "calib" (Command13(0) with the box txtRef1Point): the reference times 10^decimals, rounded down, sent with command 6. A text
// that is not a number or a scaled value outside -32768 to 32767 is refused ("TxtSA_001"); a command
// the unit did not answer is told ("TxtMsg_006"). True when the unit answered it.
bool SinglePointCalibration(AppContext& ctx, const QString& reference);
// "Usun": channel 1's reference 0 (cell 274) and calibration signal 500000 (cell 277), the second only
// after the first was answered ("TxtMsg_006" when one was not); the window then reads its settings
// again (WypelnijForme).
void ResetChannel1Calibration(AppContext& ctx);

// ---- The "CALIBRATE" run ----

// What the run asks of its window.
struct CalibrationRunHost {
    IrReaderWindow window;
    // Redraws every open curve report frmRaport (WypelnijWykres) and shows it in the style of
    // GetShowStyle, owned by the window.
    std::function<void()> ShowChart;
    // Redraws the open curve reports after the writes (they now show what was read back).
    std::function<void()> RedrawChart;
    QString serialLabel;
    RecordSettings settings;
};
// How a run ended.
enum class CalibrationRunEnd {
    Refused,        // a check, the sort question or the coverage question ended it
    NotAccepted,    // the computed table failed its test ("TxtMsg_044")
    NotSent,        // the user did not confirm ("TxtMsg_039")
    WriteFailed,    // a write (the zero removal and its store included) failed, or a value did not fit ("TxtMsg_043")
    ActiveWritten,  // points, date and active table written; no factory copy
    FactoryWritten, // the factory copy too ("TxtMsg_042")
};
// The whole run of the "CALIBRATE" button: checks, table, chart, confirmation, zero removal and the
// writes, each failure shown with its message.
CalibrationRunEnd Kalibruj(AppContext& ctx, StandaloneVariant v, CalibrationGrid& grid, const CalibrationRunHost& host);

} // namespace standalone
} // namespace tervo
