#pragma once

#include "ir_module/CalibrationTables.h"
#include "ir_module/IrModuleMap.h"

#include <functional>
#include <optional>
#include <vector>

namespace tervo {

class AppContext;

// The readers that bring an infrared module's settings, points and curves into the program. They
// talk to the module of the running window (link/UnitRoute.h) with quiet command-17 reads of memory
// type 0, one cell at a time: the classic generation through ReadCellData, the quarel generation with its own frames
// [17, A, cell low, cell high, 0, ...] decoded from answer bytes 1 to 4.
//
// A read that fails leaves what it would have filled as it was. The settings and curve readers go on
// with the next read; the grid readers stop.

// What a reader asks of the window it runs for; an empty member is skipped.
struct IrReaderWindow {
    // Sets the window's buttons after OperationBusy changed (the enable rule of the readers' busy
    // bracket, core/OperationScope.h).
    std::function<void()> UstalAktywnoscWFormie;
    // Enables or disables the live read/stop button Command7.
    std::function<void(bool)> EnableCommand7;
};

// One cell of memory type 0 of the module, or nothing when the exchange failed.
[[nodiscard]] std::optional<IrCellBytes> ReadModuleCell(AppContext& ctx, IrGeneration generation, int cell);

// "Read cal. points" (Command3 of both windows): grid rows 1 to 11 from the active points, the tick
// following each point's in-use byte (also into CalPointFlags column 2), the concentration as a plain
// number (in % when ChannelUnit is 1), the signals "# ### ##0". The quarel window first empties and
// unticks every row. When all rows were read, row 1 is the zero point: ticked, "0", in use. True when
// every row was read.
[[nodiscard]] bool ReadCalPointsIntoGrid(AppContext& ctx, IrGeneration generation, CalibrationGrid& grid,
                                         const IrReaderWindow& window = {});
// "Read factory" / "Read factory points" (Command14 of both windows): the same from the factory
// points, their in-use flags into CalPointFlags column 3.
[[nodiscard]] bool ReadFactoryPointsIntoGrid(AppContext& ctx, IrGeneration generation, CalibrationGrid& grid,
                                             const IrReaderWindow& window = {});

namespace classic {

// The classic settings reader: sets OperationBusy (the caller clears it), reads the settings into
// IrModuleState, refreshes the status bar and gives true when every cell answered (a cell that did
// not leaves its setting as it was).
[[nodiscard]] bool CzytajNastawyIR(AppContext& ctx, const IrReaderWindow& window = {});
// Reads both curves and both point sets into CalCurve columns 3 and 4, CalPoints columns 3 to 6 and
// 8 and CalPointFlags columns 2 and 3 for the chart, with the status "TxtQYR_020" #i (1/4) ... (4/4).
// CurveLoaded is set, and the result is true, when every read succeeded.
[[nodiscard]] bool CzytajCharakterystykeIR(AppContext& ctx, const IrReaderWindow& window = {});

} // namespace classic

namespace quarel {

// The quarel settings reader of the calibration engine: sets OperationBusy (the caller clears it),
// shows "frmQYRA_011", opens the port, reads the settings, the identification and the quarel cells
// into IrModuleState and ends with the status "TxtMDIG_043". True when every read was answered, the
// identification included.
[[nodiscard]] bool CzytajNastawyIR(AppContext& ctx);
// The reads of CzytajCharakterystykeIR for the quarel window, with its own status texts; true when
// every read succeeded.
[[nodiscard]] bool ReadCalibrationCurves(AppContext& ctx);
// The factory points into CalPoints columns 5, 6 and 8 and CalPointFlags column 3 during a run; true
// when every read succeeded.
[[nodiscard]] bool ReadFactoryPoints(AppContext& ctx);

} // namespace quarel

} // namespace tervo
