/*
 * Adds to a line of simulated units the effects that two commands have on where and how a unit
 * answers. Both handlers take the built-in answer first and act only if there is one, so the reply
 * still comes from the old address and protocol. One then moves a whole device to another number,
 * the other hands a unit over to the line's MODBUS sensor.
 */
#include "SimAddressing.h"

namespace tervo::sim {

namespace {

constexpr uint8_t StoreSettings = 0;
constexpr uint8_t WriteWord = 18;
constexpr int AddressCell = 5;
constexpr int AddressByte = 3;
constexpr int ModbusAddressByte = 2;
constexpr int ProtocolCell = 32;

uint8_t At(const QByteArray& bytes, int i) {
    return static_cast<uint8_t>(bytes.at(i));
}

// Moves every slot of a device, with its identities, sub-bus and clock, to another device number.
void MoveDevice(SimModel& m, SimUnitParts& parts, int from, int to) {
    // The destination slots are overwritten, so the caller checks beforehand that the target is
    // free. Resetting each source leaves a default unit instead of a moved-from one.
    for (int slot = 0; slot < SimModel::SlotCount; ++slot) {
        m.unit(to, slot) = std::move(m.unit(from, slot));
        m.unit(from, slot) = SimUnit{};
    }
    parts.devices[to] = std::move(parts.devices[from]);
    parts.devices[from] = SimDeviceParts{};
}

} // namespace

void InstallAddressing(UnitScenario& units, uint16_t modbusSwitchValue) {
    // The unit parts live as long as the unit models' handlers in the model, and so as long as these.
    SimUnitParts* parts = units.with([](SimModel&, SimUnitParts& p) { return &p; });
    units.with([&](SimModel& model, SimUnitParts&) {
        model.setHandler(StoreSettings, [parts](SimModel& m, const QByteArray& f, const QString& line) {
            auto answer = m.answerBuiltIn(f, line);
            // The high nibble of the address is the device, the low one the slot: 0x20 is device
            // 2, slot 0.
            const int device = At(f, 1) >> 4;
            if (!answer || (At(f, 1) & 0x0F) != 0)
                return answer;
            const uint8_t byte = m.cell(device, 0, AddressCell)[AddressByte];
            const int target = byte >> 4;
            // Byte 0x30 moves the unit to device 3. A byte with a slot nibble, the present number
            // or a number already taken at slot 0 changes nothing.
            if ((byte & 0x0F) == 0 && target != device && !m.unit(target, 0).present)
                MoveDevice(m, *parts, device, target);
            return answer;
        });

        model.setHandler(WriteWord, [parts, modbusSwitchValue](SimModel& m, const QByteArray& f,
                                                               const QString& line) {
            auto answer = m.answerBuiltIn(f, line);
            const int device = At(f, 1) >> 4;
            const int cell = At(f, 2) | (At(f, 3) << 8);
            const uint8_t type = parts->devices[device].identity[0].type;
            const bool switchToModbus = answer && (At(f, 1) & 0x0F) == 0 && cell == ProtocolCell &&
                                        At(f, 4) == 0 && (At(f, 5) | (At(f, 6) << 8)) == modbusSwitchValue &&
                                        type >= 40 && type <= 47;
            if (switchToModbus) {
                // Only the presence flag drops here. The cells are left as they are, and the
                // MODBUS address is read from them just below.
                m.unit(device, 0).present = false;
                SimModbusSensor& s = m.modbus;
                s.present = true;
                s.modbusMode = true;
                s.address = m.cell(device, 0, AddressCell)[ModbusAddressByte];
                s.answersReadsAtZero = true;
                // Records which device the sensor came from.
                s.nativeDevice = device;
            }
            return answer;
        });
    });
}

} // namespace tervo::sim
