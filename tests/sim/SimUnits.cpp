/*
 * Gives a simulated line its units: handlers for the identification, sub-bus, clock and display
 * commands, and the scenario calls that set up what they answer. The UnitScenario constructor
 * installs the handlers, and both sides then share one SimUnitParts object, so a later scenario
 * call changes the next answer without a new handler. The identification, sub-bus and set-clock
 * handlers split the address into device and slot, check that the unit is there and hears the
 * line, and answer or stay silent. Cell reads end in the model's built-in answer.
 */
#include "SimUnits.h"

namespace tervo::sim {

namespace {

constexpr uint8_t Identify = 9;
constexpr uint8_t StatusSubCommand = 1;
constexpr uint8_t IdentifyExtended = 25;
constexpr uint8_t SubBus = 15;
constexpr uint8_t ReadCell = 17;
constexpr uint8_t SetClock = 22;
constexpr uint8_t SimUnitsDisplayCommand = 13;
// The low nibble of an address that means the sub-bus, so the sub-bus of device 1 is 0x1F.
constexpr int SubBusSlot = 15;
constexpr int ClockMemory = 3;

// Sub-bus sensors and their operations.
constexpr uint8_t TcdSensor = 0xA8;
constexpr uint8_t VocSensor1 = 0xAC;
constexpr uint8_t VocSensor2 = 0xBC;
constexpr uint8_t OpRead = 5;
constexpr uint8_t OpWrite = 6;
constexpr uint8_t OpFinish = 3;

// The cast keeps bytes from 0x80 up positive where char is signed; otherwise address 0xE0 would
// shift to a negative device index. The index must lie inside the frame.
uint8_t SimUnitsAt(const QByteArray& bytes, int i) {
    return static_cast<uint8_t>(bytes.at(i));
}

uint8_t ToBcd(int n) {
    return static_cast<uint8_t>((n / 10) * 16 + n % 10);
}

int FromBcd(uint8_t b) {
    return (b >> 4) * 10 + (b & 0x0F);
}

// Pads with zeros to eight bytes; the list must not be longer than that.
QByteArray SimUnitsAnswer(std::initializer_list<uint8_t> bytes) {
    QByteArray a;
    for (const uint8_t b : bytes)
        a.append(static_cast<char>(b));
    a.append(QByteArray(8 - a.size(), '\0'));
    return a;
}

// The unit at device and slot is there and hears the line at its settings (over TCP always).
bool Hears(const SimModel& model, int device, int slot, const QString& lineSettings) {
    const SimUnit& u = model.unit(device, slot);
    return u.present && (lineSettings.isEmpty() || SameLineSettings(lineSettings, u.lineSettings));
}

// The identification [9, type, b2, b3, b4, 0, 0, 0]. Asked with sub-command 1 (byte 2 of the frame)
// it is the status answer: bytes 4 to 7 are the unit's status bytes, at a module from byte 5 on (its
// byte 4 stays the sub-code that the scan reads).
std::optional<QByteArray> IdentityAnswer(const SimIdentity& id, const SimUnit& unit, int slot,
                                         uint8_t subCommand) {
    if (!id.set)
        return std::nullopt;
    QByteArray a = SimUnitsAnswer({Identify, id.type, id.bytes[0], id.bytes[1], id.bytes[2]});
    // At slot 0 the status replaces byte 4, which held the third identification byte; at a module
    // the loop starts at 1, so status[0] is not sent.
    if (subCommand == StatusSubCommand)
        for (int i = slot == 0 ? 0 : 1; i < 4; ++i)
            a[4 + i] = static_cast<char>(unit.status[i]);
    return a;
}

// The clock's six BCD bytes: seconds, minutes, hours, day, month, year within the century.
std::array<uint8_t, 6> ClockBytes(const QDateTime& t) {
    return {ToBcd(t.time().second()), ToBcd(t.time().minute()), ToBcd(t.time().hour()),
            ToBcd(t.date().day()),    ToBcd(t.date().month()),  ToBcd(t.date().year() % 100)};
}

// Reads the six bytes in the order ClockBytes writes them, with from at the seconds. The century
// is fixed at 2000, so 0x31 is 2031 and a year outside 2000 to 2099 does not survive the round
// trip.
QDateTime ClockOfBytes(const QByteArray& frame, int from) {
    const QDate date(2000 + FromBcd(SimUnitsAt(frame, from + 5)), FromBcd(SimUnitsAt(frame, from + 4)),
                     FromBcd(SimUnitsAt(frame, from + 3)));
    const QTime time(FromBcd(SimUnitsAt(frame, from + 2)), FromBcd(SimUnitsAt(frame, from + 1)),
                     FromBcd(SimUnitsAt(frame, from)));
    return QDateTime(date, time);
}

SimSubSensor MakeSensor(uint8_t gasCode, uint8_t rangeFactor, uint8_t decimals, uint8_t unitCode) {
    SimSubSensor s;
    s.registers = {{28, gasCode}, {29, 0}, {40, rangeFactor}, {10, 0xE8},     {11, 0x03},
                   {12, 0},       {13, 0}, {141, decimals},   {142, unitCode}};
    return s;
}

} // namespace

// While the clock stands, the skew is kept but has no effect. Whether the clock is present is for
// the caller to check.
QDateTime SimClock::now() const {
    return running ? QDateTime::currentDateTime().addSecs(skewSeconds) : fixed;
}

void InstallUnitModels(SimModel& model, std::shared_ptr<SimUnitParts> parts) {
    model.setHandler(
        Identify,
        [parts](SimModel& m, const QByteArray& f, const QString& line) -> std::optional<QByteArray> {
            // The high nibble is the device and the low one the slot: 0x21 is device 2, slot 1.
            const int device = SimUnitsAt(f, 1) >> 4;
            const int slot = SimUnitsAt(f, 1) & 0x0F;
            if (SimUnitsAt(f, 1) == 0) {
                // Every unit that answers address 0 answers at once; two answers make surplus bytes.
                QByteArray all;
                for (int d = 0; d < SimModel::DeviceCount; ++d) {
                    // Address 0 is also device 0 at slot 0, so that unit answers without the
                    // answersAddressZero flag.
                    const bool asks = d == 0 || parts->devices[d].answersAddressZero;
                    if (asks && Hears(m, d, 0, line))
                        if (const auto a = IdentityAnswer(parts->devices[d].identity[0], m.unit(d, 0), 0,
                                                          SimUnitsAt(f, 2)))
                            all += *a;
                }
                return all.isEmpty() ? std::nullopt : std::optional(all);
            }
            // The identity array has entries for slots 0 to 3, so the range check must come before
            // the lookup.
            if (slot > 3 || !Hears(m, device, slot, line))
                return std::nullopt;
            return IdentityAnswer(parts->devices[device].identity[slot], m.unit(device, slot), slot,
                                  SimUnitsAt(f, 2));
        });

    model.setHandler(
        IdentifyExtended,
        [parts](SimModel& m, const QByteArray& f, const QString& line) -> std::optional<QByteArray> {
            const int device = SimUnitsAt(f, 1) >> 4;
            const int slot = SimUnitsAt(f, 1) & 0x0F;
            const SimIdentity& id = parts->devices[device].identity[0];
            if (slot != 0 || !Hears(m, device, 0, line) || !id.set || !id.extended)
                return std::nullopt;
            return SimUnitsAnswer(
                {IdentifyExtended, SimUnitsAt(f, 1), id.type, id.extendedMajor, id.extendedMinorBuild});
        });

    model.setHandler(
        SubBus, [parts](SimModel& m, const QByteArray& f, const QString& line) -> std::optional<QByteArray> {
            const int device = SimUnitsAt(f, 1) >> 4;
            // Slot 15 is an address and not a unit; whether the sub-bus can be reached depends on
            // the unit at slot 0.
            if ((SimUnitsAt(f, 1) & 0x0F) != SubBusSlot || !Hears(m, device, 0, line))
                return std::nullopt;
            auto& sensors = parts->devices[device].subBus;
            const auto it = sensors.find(SimUnitsAt(f, 2));
            if (it == sensors.end())
                return std::nullopt;
            SimSubSensor& sensor = it->second;
            const uint8_t op = SimUnitsAt(f, 3);
            const uint8_t reg = SimUnitsAt(f, 5);
            if (op == OpRead)
                return SimUnitsAnswer(
                    {SubBus, SimUnitsAt(f, 1), SimUnitsAt(f, 2), OpRead, sensor.registers[reg]});
            if (op == OpWrite) {
                // With storesWrites off, the write is still logged and echoed, but a later read
                // gives the old value.
                if (sensor.storesWrites)
                    sensor.registers[reg] = SimUnitsAt(f, 7);
                sensor.writes.emplace_back(reg, SimUnitsAt(f, 7));
                return f;
            }
            if (op == OpFinish) {
                ++sensor.finishFrames;
                return f;
            }
            return std::nullopt;
        });

    // Clock registers are read like cells of memory type 3; the clock fills them at each read.
    model.setHandler(ReadCell, [parts](SimModel& m, const QByteArray& f, const QString& line) {
        const int device = SimUnitsAt(f, 1) >> 4;
        const int slot = SimUnitsAt(f, 1) & 0x0F;
        // The cell number comes low byte first: bytes 4 and 1 make 4 + 256 = 260.
        const int cell = SimUnitsAt(f, 2) | (SimUnitsAt(f, 3) << 8);
        const SimClock& clock = parts->devices[device].clock;
        // Checked before the clock is looked at, so that a silent clock cell gets no answer
        // either. The empty optional is spelled out because the return type is deduced and must
        // match that of the last return.
        if (slot == 0 && parts->devices[device].silentCells.count({SimUnitsAt(f, 4), cell}))
            return std::optional<QByteArray>();
        // A read of cell 0 or 4 refreshes both from one reading of the clock before the built-in
        // answer fetches the cell. Without a clock, the cells keep what memory holds.
        if (slot == 0 && SimUnitsAt(f, 4) == ClockMemory && (cell == 0 || cell == 4) && clock.present) {
            const auto b = ClockBytes(clock.now());
            m.setCell(device, 0, 0, {b[0], b[1], b[2], 0}, ClockMemory);
            m.setCell(device, 0, 4, {b[3], b[4], b[5], 0}, ClockMemory);
        }
        return m.answerBuiltIn(f, line);
    });

    model.setHandler(
        SetClock,
        [parts](SimModel& m, const QByteArray& f, const QString& line) -> std::optional<QByteArray> {
            const int device = SimUnitsAt(f, 1) >> 4;
            SimClock& clock = parts->devices[device].clock;
            if ((SimUnitsAt(f, 1) & 0x0F) != 0 || !Hears(m, device, 0, line) || !clock.present)
                return std::nullopt;
            clock.setFrames.push_back(f);
            clock.running = true;
            // The time set is kept as a distance from the host's clock: a frame for 12:05:00 at
            // host time 12:00:00 gives 300, and now() adds it again.
            clock.skewSeconds = QDateTime::currentDateTime().secsTo(ClockOfBytes(f, 2));
            return f;
        });

    // The display/communication module: identify (9), clock read (17) and set (22), and the note that
    // display sources were saved (0). Frames for it carry its sub-command in byte 1.
    model.setHandler(
        SimUnitsDisplayCommand,
        [parts](SimModel& m, const QByteArray& f, const QString&) -> std::optional<QByteArray> {
            if (!m.displayModulePresent)
                return std::nullopt;
            // Logged before the switch, so sub-commands without an answer are in the list too.
            parts->displayFrames.push_back(f);
            switch (SimUnitsAt(f, 1)) {
            case Identify:
                return SimUnitsAnswer({SimUnitsDisplayCommand, Identify, 0, 1});
            case ReadCell: {
                // Until a set command arrives the host's time is given; after it, the time set,
                // which does not advance, unlike a unit's clock.
                const QDateTime t =
                    parts->displayClock.isValid() ? parts->displayClock : QDateTime::currentDateTime();
                const auto b = ClockBytes(t);
                QByteArray a =
                    SimUnitsAnswer({SimUnitsDisplayCommand, ReadCell, b[0], b[1], b[2], b[3], b[4], b[5]});
                // Eight more zeros make this answer 16 bytes long.
                return a + QByteArray(8, '\0');
            }
            case SetClock:
                parts->displayClock = ClockOfBytes(f, 2);
                return f;
            case 0:
                return f;
            default:
                return std::nullopt;
            }
        });
}

UnitScenario::UnitScenario(AnalyserSim& sim) : sim_(sim), parts_(std::make_shared<SimUnitParts>()) {
    sim_.configure([this](SimModel& m) { InstallUnitModels(m, parts_); });
}

namespace {

// The extended identification gives the version the identification gives: major, then minor and build
// as nibbles. The identification has them as nibbles of its second byte already for the stand-alone
// types 40 to 43, and for the types 44 to 47 and 224 to 239 when the major is above 13; else minor and
// build are bytes of their own. (Read either way, one analyser's firmware is the same.)
void SameVersionExtended(SimIdentity& id) {
    const bool nibbleTypes = (id.type >= 44 && id.type <= 47) || (id.type >= 224 && id.type <= 239);
    const bool nibbles = (id.type >= 40 && id.type <= 43) || (nibbleTypes && id.bytes[0] > 13);
    id.extendedMajor = id.bytes[0];
    // Type 224 with bytes 16, 0x21, 0 has a major above 13, so 0x21 is taken over as it is. With
    // bytes 12, 3, 4 the version is built as 3 * 16 + 4, or 0x34, which needs a minor of at most
    // 15.
    id.extendedMinorBuild = nibbles ? id.bytes[1] : static_cast<uint8_t>(id.bytes[1] * 16 + (id.bytes[2] & 0x0F));
}

} // namespace

void UnitScenario::answersExtendedIdentification(int device) {
    sim_.configure([&](SimModel&) {
        // The version is derived from the bytes already stored, so the unit must be set up first;
        // a later standaloneUnit with other bytes does not update it.
        SimIdentity& id = parts_->devices[device].identity[0];
        id.extended = true;
        SameVersionExtended(id);
    });
}

void UnitScenario::centralUnit(int device, uint8_t type, std::array<uint8_t, 3> ident, bool extended) {
    sim_.configure([&](SimModel& m) {
        m.addUnit(device, 0).type = type;
        SimDeviceParts& d = parts_->devices[device];
        SimIdentity& id = d.identity[0];
        id.set = true;
        id.type = type;
        id.bytes = ident;
        id.extended = extended;
        SameVersionExtended(id);
        m.setCell(device, 0, 1, {0, 0, 0, 0});
        m.setCell(device, 0, 3, CellOf(SimDefaults::SerialNumber));
        m.setCell(device, 0, 5, {0, 0, protocol::ModbusDefaultSlave, static_cast<uint8_t>(device * 16)});
        m.setCell(device, 0, 31, {12, 0, 0, 0});
        m.setCell(device, 0, 32, {0, 0, 0, VocSensor1});
        m.setCell(device, 0, 50, {0, 0, 0, 0});
        m.setCell(device, 0, 52, {0, 0, 0, 0});
        d.subBus[VocSensor1] = MakeSensor(12, 40, 0, 0);
        d.subBus[VocSensor2] = MakeSensor(13, 40, 0, 0);
        d.subBus[TcdSensor] = MakeSensor(40, 100, 1, 1);
        // Added after MakeSensor, whose result replaces the whole sensor together with its
        // registers and write log.
        d.subBus[TcdSensor].registers[62] = 0x10;
        d.subBus[TcdSensor].registers[63] = 0x00;
        d.clock.present = true;
    });
}

// Leaves the extended identification and the sub-bus as they are, so by default command 25 gets no
// answer and no sensor responds.
void UnitScenario::standaloneUnit(int device, uint8_t type, std::array<uint8_t, 3> ident) {
    sim_.configure([&](SimModel& m) {
        m.addUnit(device, 0).type = type;
        SimIdentity& id = parts_->devices[device].identity[0];
        id.set = true;
        id.type = type;
        id.bytes = ident;
        m.setCell(device, 0, 1, {0, 0, 0, 0});
        m.setCell(device, 0, 3, CellOf(SimDefaults::SerialNumber));
        m.setCell(device, 0, 5, {0, 0, protocol::ModbusDefaultSlave, static_cast<uint8_t>(device * 16)});
        parts_->devices[device].clock.present = true;
    });
}

// The slot indexes the four identities and must be 1 to 3; 0 would overwrite the identity of the
// device's own unit.
void UnitScenario::module(int device, int slot, uint8_t type, uint8_t major, uint8_t minor, uint8_t subCode) {
    sim_.configure([&](SimModel& m) {
        m.addUnit(device, slot).type = type;
        SimIdentity& id = parts_->devices[device].identity[slot];
        id.set = true;
        id.type = type;
        id.bytes = {major, minor, subCode};
    });
}

void UnitScenario::infraredModule(int device, int slot, uint8_t type, uint8_t major, uint8_t minor,
                                  const SimInfraredMemory& memory) {
    module(device, slot, type, major, minor, memory.gas);
    sim_.configure([&](SimModel& m) { WriteInfraredMemory(m, device, slot, memory); });
}

// To be called after centralUnit, which fills both cells and the sub-bus again.
void UnitScenario::noSubSensors(int device) {
    sim_.configure([&](SimModel& m) {
        m.setCell(device, 0, 32, {0xFF, 0xFF, 0xFF, 0xFF});
        m.setCell(device, 0, 50, {0xFF, 0xFF, 0xFF, 0xFF});
        parts_->devices[device].subBus.clear();
    });
}

void UnitScenario::silentCell(int device, int cell, int memoryType) {
    // The pair is stored as memory type, then cell, the reverse of the parameters, because the
    // cell-read handler looks it up in that order.
    sim_.configure([&](SimModel&) { parts_->devices[device].silentCells.insert({memoryType, cell}); });
}

void UnitScenario::hearsAt(int device, int slot, const QString& settings) {
    sim_.configure([&](SimModel& m) { m.unit(device, slot).lineSettings = settings; });
}

void UnitScenario::answersAddressZero(int device) {
    sim_.configure([&](SimModel&) { parts_->devices[device].answersAddressZero = true; });
}

void UnitScenario::clockSkew(int device, qint64 seconds) {
    sim_.configure([&](SimModel&) {
        // Positive seconds put the clock ahead: 90 at host time 10:00:00 reads 10:01:30. This also
        // restarts a clock that clockFixed had stopped.
        SimClock& c = parts_->devices[device].clock;
        c.running = true;
        c.skewSeconds = seconds;
    });
}

void UnitScenario::clockFixed(int device, const QDateTime& time) {
    sim_.configure([&](SimModel&) {
        SimClock& c = parts_->devices[device].clock;
        // The clock stands until a set-clock frame or clockSkew starts it again.
        c.running = false;
        c.fixed = time;
    });
}

void UnitScenario::displayModule(bool tunnel) {
    sim_.configure([&](SimModel& m) {
        m.displayModulePresent = true;
        // With tunnel false this also clears the flag that directModule sets.
        m.shortUnitPresent = tunnel;
    });
}

void UnitScenario::directModule() {
    sim_.configure([](SimModel& m) { m.shortUnitPresent = true; });
}

void UnitScenario::modbusSensor(uint8_t address) {
    sim_.configure([&](SimModel& m) {
        // The model holds a single MODBUS sensor, so a second call moves it to the new address.
        m.modbus.present = true;
        m.modbus.modbusMode = true;
        m.modbus.address = address;
    });
}

} // namespace tervo::sim
