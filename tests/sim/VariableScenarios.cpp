/*
 * Fills a simulated analyser with the cells and result answers of three sets of units, and returns
 * what a scan should find of each. A scenario method places the identities through units_, then
 * writes descriptors, ranges and factors into the model inside sim_.configure, and last registers
 * result answers with setResult. The handlers for commands 11 and 17 look their entries up when a
 * frame arrives, in an Answers object shared with the scenario, so later entries take effect at
 * once. The handler for command 11 is set on construction, the one for command 17 by
 * silenceCellRead.
 */
#include "VariableScenarios.h"

#include <initializer_list>
#include <utility>

namespace tervo::sim {

namespace {

constexpr uint8_t ReadResult = 11;
constexpr uint8_t VariableScenariosReadCell = 17;

// The cast keeps bytes of 128 and above positive: where char is signed, 0xF0 would otherwise read
// as -16 and spoil the shifts and comparisons made with it.
uint8_t VariableScenariosAt(const QByteArray& bytes, int i) {
    return static_cast<uint8_t>(bytes.at(i));
}

// True when a unit at the frame's address hears frames at the line settings in force.
bool VariableScenariosHears(const SimModel& model, uint8_t address, const QString& lineSettings) {
    // The address carries the slot in its low four bits and the device in the high four: 0x12 is
    // device 1, slot 2. Four bits can reach 15, so the slot is checked before the model is asked
    // for the unit.
    const int slot = address & 0x0F;
    if (slot >= SimModel::SlotCount)
        return false;
    const SimUnit& unit = model.unit(address >> 4, slot);
    return unit.present && (lineSettings.isEmpty() || SameLineSettings(lineSettings, unit.lineSettings));
}

using ChannelCell = std::pair<int, Cell>;
using ChannelRange = std::pair<int, std::pair<int, int>>;

// Descriptors stand 16 cells apart from cell 256 on, so channel 3 is written to cell 304. Bytes 0,
// 2 and 3 are the variable's code, unit and decimals.
void SetDescriptors(SimModel& m, int device, int slot, std::initializer_list<ChannelCell> rows) {
    for (const auto& [channel, cell] : rows)
        m.setCell(device, slot, 256 + 16 * channel, cell);
}

// A channel's range is the cell after its descriptor, 305 for channel 3, given as low end and high
// end.
void SetRanges(SimModel& m, int device, int slot, std::initializer_list<ChannelRange> rows) {
    for (const auto& [channel, range] : rows)
        m.setCell(device, slot, 257 + 16 * channel, RangeCell(range.first, range.second));
}

// Conversion factors of the 16 gases in thousandths from the first cell on: 1000 unless given.
void SetFactors(SimModel& m, int device, int firstCell, std::initializer_list<std::pair<int, int>> special) {
    // The defaults go in first so that the special values overwrite them; the other order would
    // reset those to 1000. With first cell 533, {9, 760} ends up in cell 542.
    for (int f = 0; f < 16; ++f)
        m.setCell(device, 0, firstCell + f, WordCell(1000));
    for (const auto& [f, thousandths] : special)
        m.setCell(device, 0, firstCell + f, WordCell(thousandths));
}

} // namespace

Cell WordCell(int value) {
    // Low byte first: 1250 is 0x04E2 and becomes {0xE2, 0x04, 0, 0}. Higher bits are dropped, so
    // only 0 to 65535 is kept unchanged.
    return {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>((value >> 8) & 0xFF), 0, 0};
}

VariableScenario::VariableScenario(AnalyserSim& sim) : sim_(sim), units_(sim) {
    // The handler holds its own shared_ptr to the answers instead of this, so they stay alive for
    // it even after the scenario is gone.
    sim_.configure([answers = answers_](SimModel& model) {
        model.setHandler(
            ReadResult,
            [answers](SimModel& m, const QByteArray& f, const QString& line) -> std::optional<QByteArray> {
                const uint8_t address = VariableScenariosAt(f, 1);
                // Only slot 0 answers result reads; a frame to a module's address gets silence.
                if (!VariableScenariosHears(m, address, line) || (address & 0x0F) != 0)
                    return std::nullopt;
                std::array<uint8_t, 8> a{ReadResult, address, 0, 0, 0, 0, 0, 0};
                if (const auto it = answers->results.find({address >> 4, VariableScenariosAt(f, 2)});
                    it != answers->results.end())
                    a = it->second;
                // The explicit length is needed because the answer contains zero bytes. The array
                // is local, and this constructor copies it.
                return QByteArray(reinterpret_cast<const char*>(a.data()), 8);
            });
    });
}

void VariableScenario::setResult(int device, int code, int format, int unit, int decimals) {
    sim_.configure([&](SimModel&) {
        // A second call for the same device and code replaces the first. Byte 1 is the device's
        // slot 0 address, 0x10 for device 1.
        answers_->results[{device, code}] = {ReadResult,
                                             static_cast<uint8_t>(device * 16),
                                             0,
                                             0,
                                             static_cast<uint8_t>(format),
                                             static_cast<uint8_t>(unit),
                                             static_cast<uint8_t>(decimals),
                                             0};
    });
}

void VariableScenario::silenceCellRead(int device, int slot, int cell) {
    sim_.configure([&](SimModel& model) {
        answers_->silentCells.insert({device, slot, cell});
        // Each call installs an equal handler over the same shared set, so cells silenced earlier
        // stay silent.
        model.setHandler(VariableScenariosReadCell,
                         [answers = answers_](SimModel& m, const QByteArray& f,
                                              const QString& line) -> std::optional<QByteArray> {
                             const uint8_t address = VariableScenariosAt(f, 1);
                             // The cell number comes low byte first: bytes 4 and 1 give 4 + 256 =
                             // 260.
                             const int cellNumber =
                                 VariableScenariosAt(f, 2) | (VariableScenariosAt(f, 3) << 8);
                             if (VariableScenariosAt(f, 4) == 0 &&
                                 answers->silentCells.count({address >> 4, address & 0x0F, cellNumber}))
                                 return std::nullopt;
                             return m.answerBuiltIn(f, line);
                         });
    });
}

std::vector<FoundUnit> VariableScenario::centralUnitWithTwoModules(int d) {
    // The second version byte packs two figures, one in each half: 0x10 is 1 and 0, which gives
    // 16.1.0 in the list returned.
    units_.centralUnit(d, 230, {16, 0x10, 0});
    units_.module(d, 1, 16, 4, 2, 5);
    units_.module(d, 2, 32, 21, 3, 0);
    sim_.configure([d](SimModel& m) {
        m.setCell(d, 0, 36, {15, 43, 44, 255}); // X NH3, Y VOC, Z TCD
        // In channel 8 the bit 0x40 turns the channel off while the code 16 stays readable below
        // it, so the first byte is 80.
        SetDescriptors(m, d, 0,
                       {{0, {21, 0, 2, 1}},
                        {1, {20, 0, 2, 1}},
                        {2, {9, 0, 0, 0}},
                        {3, {10, 0, 0, 0}},
                        {4, {1, 0, 1, 1}},
                        {5, {19, 0, 6, 0}},
                        {6, {18, 0, 7, 1}},
                        {7, {30, 0, 2, 0}},
                        {8, {0x40 | 16, 0, 6, 0}},
                        {9, {255, 255, 255, 255}}});
        SetRanges(m, d, 0,
                  {{0, {-20, 1000}},
                   {1, {-20, 70}},
                   {2, {0, 4000}},
                   {3, {0, 1000}},
                   {4, {0, 2100}},
                   {5, {800, 1100}},
                   {6, {-200, 200}},
                   {7, {-20, 70}},
                   {8, {0, 500}}});
        // A cleared bit marks the gas: 0xDF is 1101 1111. Bit numbers are the gas indexes
        // SetFactors uses, where 5 is NO2 as well.
        m.setCell(d, 0, 68, {0xDF, 0xFF, 0, 0}); // NO2 (bit 5) auxiliary
        m.setCell(d, 0, 70, {2, 0, 0, 0});       // O2 range selector
        SetFactors(m, d, 533, {{3, 1250}, {4, 1340}, {5, 2050}, {9, 760}});
        // Sub-bus sensors: VOC in ppm with 1 decimal, TCD in % with 2; byte 3 the VOC sensor measured.
        m.setCell(d, 0, 32, {0, 0, 1, 0xAC});
        // Byte 2 holds the decimals in its low bits and the unit from bit 3 up: 2 + 8 = 10 is 2
        // decimals and unit 1, percent.
        m.setCell(d, 0, 50, {0, 0, 2 | (1 << 3), 0});

        // Slot 1: infrared CO2 module, range step 80 with divisor 100, in % with 2 decimals.
        m.setCell(d, 1, 256, {5, 0, 1, 2});
        m.setCell(d, 1, 14, WordCell(80));
        m.setCell(d, 1, 15, WordCell(100));

        // Slot 2: electrochemical module: NO2, NH3 and a second CO sensor; channels 3 to 6 unused.
        SetDescriptors(m, d, 2, {{0, {11, 0, 0, 0}}, {1, {15, 0, 0, 0}}, {2, {9, 0, 0, 0}}});
        SetRanges(m, d, 2, {{0, {0, 200}}, {1, {0, 500}}, {2, {0, 2000}}});
    });
    // Formats: (code, unit, decimals).
    const int formats[][3] = {{0, 1, 1},  {1, 1, 2},  {3, 0, 0},   {4, 0, 0},   {5, 0, 1},  {6, 0, 0},
                              {9, 0, 0},  {15, 6, 0}, {16, 7, 1},  {17, 2, 1},  {18, 2, 1}, {21, 1, 1},
                              {22, 2, 1}, {23, 1, 1}, {24, 15, 2}, {25, 18, 1}, {28, 4, 0}};
    // setResult calls sim_.configure itself, so these calls follow the block above and do not nest
    // in it. The row {24, 15, 2} gives the answer {11, d * 16, 0, 0, 1, 15, 2, 0}.
    for (const auto& f : formats)
        setResult(d, f[0], 1, f[1], f[2]);

    // Keep this list in step with the calls above. Slots 4 and 5 are the sub-bus sensors, whose
    // types 43 and 44 are the codes in cell 36; they have no version.
    return {{d, 0, 230, 255, QStringLiteral("16.1.0"), {16, 1, 0}},
            {d, 1, 16, 5, QStringLiteral("4.2"), {4, 2, 0}},
            {d, 2, 32, 0, QStringLiteral("21.3"), {21, 3, 0}},
            {d, 4, 43, 0, QString(), {}},
            {d, 5, 44, 0, QString(), {}}};
}

std::vector<FoundUnit> VariableScenario::standaloneInfraredAnalyser(int d) {
    units_.standaloneUnit(d, 41, {3, 0x12, 0});
    sim_.configure([d](SimModel& m) {
        m.setCell(d, 0, 36, {255, 255, 255, 255});
        m.setCell(d, 0, 256, {32, 0, 0, 1}); // N2O, ppm, 1 decimal
        m.setCell(d, 0, 66, WordCell(8));
        m.setCell(d, 0, 67, WordCell(10));
        // Channel 0 gets no range cell, as its range comes from the step and divisor in cells 66
        // and 67.
        SetRanges(m, d, 0, {{1, {-20, 60}}, {2, {-20, 70}}, {3, {800, 1200}}, {5, {-500, 500}}});
        // Cells 384 and 385 are also where a channel 8 would have its descriptor and range, so
        // this unit cannot hold both.
        SetFactors(m, d, 384, {});
    });
    const int formats[][3] = {{9, 0, 1}, {15, 6, 0}, {16, 7, 0}, {17, 2, 1}, {22, 2, 1}};
    for (const auto& f : formats)
        setResult(d, f[0], 2, f[1], f[2]);
    return {{d, 0, 41, 255, QStringLiteral("3.1.2"), {3, 1, 2}}};
}

std::vector<FoundUnit> VariableScenario::oldFirmwareCentralUnit(int d) {
    // Here the three version figures take one byte each, unlike the packed second byte of the
    // other two scenarios.
    units_.centralUnit(d, 224, {10, 3, 2});
    units_.module(d, 1, 32, 20, 4, 0);
    units_.module(d, 3, 104, 2, 1, 0);
    units_.noSubSensors(d);
    sim_.configure([d](SimModel& m) {
        SetDescriptors(m, d, 0,
                       {{0, {21, 0, 0, 0}},
                        {1, {20, 0, 0, 0}},
                        {2, {9, 0, 0, 0}},
                        {3, {12, 0, 0, 0}},
                        {4, {1, 0, 0, 0}}});
        SetRanges(m, d, 0, {{0, {-20, 800}}, {1, {-20, 60}}, {2, {0, 2000}}, {3, {0, 1000}}, {4, {0, 2500}}});
        m.setCell(d, 0, 68, {0xFF, 0xFF, 0, 0});
        // Byte 2 has one bit for each display: 0xFB is 1111 1011, with only bit 2 cleared.
        m.setCell(d, 0, 0, {0, 0, 0xFB, 0});       // display 2 not in its own display mode
        m.setCell(d, 0, 62, {0, 3, 30, 255});      // displays 0..3: O2, CO, NO2mg, none
        m.setCell(d, 0, 63, {255, 255, 255, 255}); // displays 4..7: none
        m.setCell(d, 0, 70, {0, 0, 0, 0});
        SetFactors(m, d, 533, {});
        // External input 1: 0..10 V from U/I1 shown as 0.0..100.0 m3/h; input 2: 4..20 mA from U/I2
        // shown as 0..500 %.
        m.setCell(d, 0, 158, RangeCell(0, 1000));
        // Shown with the one decimal of cell 161, 1000 reads 100.0. Cell 158 counts in hundredths,
        // so its 1000 is 10.00 V.
        m.setCell(d, 0, 159, RangeCell(0, 1000));
        m.setCell(d, 0, 160, {'F', 'l', 'o', 'w'});
        m.setCell(d, 0, 161, {5, 0, 18, 1});
        // Hundredths again: 400 to 2000 is 4.00 to 20.00 mA.
        m.setCell(d, 0, 162, RangeCell(400, 2000));
        m.setCell(d, 0, 163, RangeCell(0, 500));
        // The trailing space fills the fourth byte of the cell.
        m.setCell(d, 0, 164, {'L', 'v', 'l', ' '});
        m.setCell(d, 0, 165, {3, 1, 1, 0});

        // Slot 1: electrochemical module with NO and NO2.
        SetDescriptors(m, d, 1, {{0, {10, 0, 0, 0}}, {1, {11, 0, 0, 0}}});
        SetRanges(m, d, 1, {{0, {0, 500}}, {1, {0, 100}}});

        // Slot 3: voltage/current input module: channel 0 a voltage, channel 1 a current input, 2..7 off.
        SetDescriptors(m, d, 3, {{0, {1, 0, 12, 0}}, {1, {1, 1, 13, 0}}});
        // These zeros must be written, because cells left alone would answer with 255s.
        for (int ch = 2; ch < 8; ++ch)
            m.setCell(d, 3, 256 + 16 * ch, {0, 0, 0, 0});
        SetRanges(m, d, 3, {{0, {0, 1000}}, {1, {0, 2000}}});
    });
    // Older units answer a result with its decimals in byte 4 and no unit: (code, decimals).
    const int decimals[][2] = {{0, 1}, {3, 1}, {4, 1}, {5, 0}, {7, 2}, {17, 1}, {18, 1}};
    // The decimals go in as the format argument, since that one lands in byte 4: {7, 2} gives {11,
    // d * 16, 0, 0, 2, 0, 0, 0}.
    for (const auto& r : decimals)
        setResult(d, r[0], r[1], 0, 0);

    return {{d, 0, 224, 255, QStringLiteral("10.3.2"), {10, 3, 2}},
            {d, 1, 32, 0, QStringLiteral("20.4"), {20, 4, 0}},
            {d, 3, 104, 0, QStringLiteral("2.1"), {2, 1, 0}}};
}

} // namespace tervo::sim
