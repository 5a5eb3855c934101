/*
 * Binds the main window's service entries to the link and variable layers. The entries capture
 * nothing and work on the context passed at call time, not the one used for installing.
 */
#include "MainWindowServices.h"

#include "core/AppContext.h"
#include "link/Commands.h"
#include "link/Connect.h"
#include "link/Dispatcher.h"
#include "link/LinkPorts.h"
#include "link/LinkState.h"
#include "link/Scan.h"
#include "link/SubBus.h"
#include "variables/VariableState.h"
#include "variables/VariableTable.h"

namespace tervo {

void InstallProgramServices(AppContext& ctx) {
    InstallVariableHooks(ctx);
    MainWindowServices& s = ctx.get<MainWindowServices>();
    s.VariableShortName = [](AppContext& c, int variable) {
        // An index that IsSlot rejects never reaches the table; the caller gets an empty name.
        return VariableTable::IsSlot(variable) ? c.get<VariableState>().MeasuredVariableTable[variable].ShortName
                                               : QString();
    };
    s.SelectSlotAndOpen = [](AppContext& c, int slot) { SelectSlotAndOpen(c, slot); };
    s.NawiazKontakt = [](AppContext& c) { NawiazKontakt(c); };
    s.LoadSensorGasLists = [](AppContext& c) { LoadSensorGasLists(c); };
    s.ReadSerialNumber = [](AppContext& c) { return ReadSerialNumber(c); };
    s.ReadSensorSerialText = [](AppContext& c) { return ReadSensorSerialText(c); };
    s.ReadCellData = [](AppContext& c, int cell) {
        ReadCellData(c, cell);
        // The result comes from the shared LinkFailed flag, so test it before another exchange can
        // change it.
        return !c.get<LinkState>().LinkFailed;
    };
    s.ClosePort = [](AppContext& c) {
        SerialTransport& port = Ports(c).MSComm1;
        // A repeated call finds the port closed and does nothing.
        if (port.isOpen()) {
            port.close();
        }
    };
}

} // namespace tervo
