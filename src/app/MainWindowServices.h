#pragma once

#include <QString>

#include <functional>

namespace tervo {

class AppContext;

// What the main window and the start-up need from the other layers: the connection, the reads of
// the status bar, the service-window dispatcher, the sensor list. The program fills these with the
// real functions (InstallProgramServices); tests put their own in. An empty entry does nothing (a
// read counts as failed, a text is empty). Reached through the context:
// ctx.get<MainWindowServices>().
struct MainWindowServices {
    // Connect and scan.
    std::function<void(AppContext&)> NawiazKontakt;
    // The service-settings items CPU and Slot #1 to #3: select the slot and open its service window.
    std::function<void(AppContext&, int slot)> SelectSlotAndOpen;
    // Fill the VOC panel's gas lists from the sensor list.
    std::function<void(AppContext&)> LoadSensorGasLists;
    // Read a settings cell of the unit at the current address into DataBuffer; false when the
    // exchange failed (LinkFailed is then set).
    std::function<bool(AppContext&, int cell)> ReadCellData;
    // Serial number of the unit at the current address as text, and the serial label of a
    // stand-alone sensor.
    std::function<QString(AppContext&)> ReadSerialNumber;
    std::function<QString(AppContext&)> ReadSensorSerialText;
    // Closes the serial port when it is open.
    std::function<void(AppContext&)> ClosePort;
    // Short name of a measured variable by its index.
    std::function<QString(AppContext&, int variable)> VariableShortName;
};

// Fills the services with the program's real functions (those that exist in this build).
void InstallProgramServices(AppContext& ctx);

} // namespace tervo
