#pragma once

#include "SimUnits.h"

#include <cstdint>

namespace tervo::sim {

// How the units take a new address and a new protocol, added to a line of UnitScenario units:
//  - A unit keeps its own address byte in byte 3 of its cell 5 (device number times 16). A new byte
//    written there takes effect when the unit stores its settings (command 0 to its old address):
//    the whole device, every slot, then answers at the device number of the byte's high nibble.
//  - A stand-alone analyser (type 40 to 47) whose cell 32 gets the MODBUS switch word (command 18,
//    byte offset 0, low byte first) answers that command, then speaks only MODBUS RTU: it becomes the
//    line's MODBUS sensor, at the address held in byte 2 of its cell 5, alone on the line (it answers
//    reads sent to address 0). Switched back through its register 3012 it answers in the own
//    protocol again.
void InstallAddressing(UnitScenario& units, uint16_t modbusSwitchValue = protocol::DefaultModbusSwitchValue);

} // namespace tervo::sim
