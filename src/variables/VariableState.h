#pragma once

#include <QList>
#include <QString>

#include <array>
#include <cstdint>

namespace tervo {

// One measured variable of the connected unit: whether the unit provides it, its names, who provides
// it, and its format and range.
struct MeasuredVariable {
    bool Present = false;
    QString ShortName;
    QString LongName; // dictionary text; for the external inputs the source channel number
    int32_t Group = 0;
    int ProviderCount = 0;
    QString Providers; // "CPU_4,VyrnElch_0,Depends_3,VOC_module," in registration order
    QString Version;   // firmware version of the last registered provider
    bool AuxChannel = false;
    int FormatByte = 255;
    int Decimals = 255; // 0..3 digits, 7 one digit less, 255 unset, -1 for external inputs
    int Unit = 0;       // physical unit code
    int Divisor = 255;
    float RangeMin = -32768;
    float RangeMax = 32768; // 32768 and 32767 mean "not set"
};

// The table of measured variables: slots 0..63 by the variable code the unit uses, and the slot 255
// ("none"), which callers of the picker mark present to offer "none". A code read from a unit may be
// any byte: every other index gives the unknown variable ("???", not present, no unit), so that such a
// code shows for what it is and is kept as read. What is written into the unknown variable is
// dropped at the next look-up.
class VariableTable {
public:
    static constexpr int VariableCount = 64;
    static constexpr int NoneSlot = 255;

    static bool IsSlot(int index) { return (index >= 0 && index < VariableCount) || index == NoneSlot; }

    // What an index outside the table gives.
    static const MeasuredVariable& Unknown() {
        static const MeasuredVariable unknown = UnknownRecord();
        return unknown;
    }

    MeasuredVariable& operator[](int index) {
        if (!IsSlot(index)) {
            scratch_ = Unknown();
            return scratch_;
        }
        return slots_[position(index)];
    }
    const MeasuredVariable& operator[](int index) const {
        return IsSlot(index) ? slots_[position(index)] : Unknown();
    }

private:
    static MeasuredVariable UnknownRecord() {
        MeasuredVariable v;
        v.ShortName = QStringLiteral("???");
        v.Unit = UnknownUnitCode;
        return v;
    }
    static constexpr int UnknownUnitCode = 20; // the physical unit "?"

    static std::size_t position(int index) {
        return index == NoneSlot ? static_cast<std::size_t>(VariableCount) : static_cast<std::size_t>(index);
    }

    std::array<MeasuredVariable, VariableCount + 1> slots_{};
    MeasuredVariable scratch_; // what a write through an unknown index lands in
};

// A gas met while the table was built, offered by the X/Y/Z dialog.
struct GasTypeEntry {
    QString Name;
    uint16_t Code = 255;
};

// One external analogue input of the central unit (cells 158 + 4n .. 161 + 4n) with the descriptor of
// its source channel on the voltage/current input module in slot 3. The ranges are kept as stored
// (value scaled and plus 32768).
struct ExtInputSetting {
    int InputMin = 0; // volts or milliamperes x 100 + 32768
    int InputMax = 0;
    int OutputMin = 0; // output value x 10^decimals + 32768
    int OutputMax = 0;
    QString Nick;          // four characters
    int ErrorPercent = 0;  // 0..100
    int SourceChannel = 0; // 0..7 on the module
    int UnitCode = 0;      // 0..19, 20 "?"
    double Decimals = 0;   // 0..4, -1 for one digit less
    // The source channel's descriptor cell on the module.
    int ChannelByte1 = 0;
    int CurrentInput = 0; // 1 for a current input
    int ChannelUnit = 0;  // 12 "V", 13 "mA"
    int ChannelByte4 = 0;
    // Cell 161 + 4n as the unit held it (error percentage, source channel, unit code, decimals code),
    // before the fields above turned the values they have no meaning for into their defaults.
    std::array<uint8_t, 4> OptionBytes{};
};

// What a rebuild of the measured-variable table finds of one device (its central unit with its
// modules, or a stand-alone analyser): the table, and the notes the rebuild makes while it runs.
struct UnitVariables {
    VariableTable MeasuredVariableTable;
    // Present variables whose range the unit has not set, and the text listing them.
    QList<int> UnsetRangeVariables;
    QString UnsetRangeNotes;
    // Default ranges per variable, filled at the start of every rebuild.
    std::array<float, 64> DefaultRangeMin{};
    std::array<float, 64> DefaultRangeMax{};

    // Gases met during discovery; entry 0 is always "---" with the code 255.
    QList<GasTypeEntry> GasTypeList{GasTypeEntry{QStringLiteral("---"), 255}};
    // The central unit's X, Y, Z and fourth configurable gas (cell 36) and their names.
    std::array<uint16_t, 4> XyzGasCodes{255, 255, 255, 255};
    std::array<QString, 4> XyzGasNames;
    // The two external analogue inputs as last read.
    std::array<ExtInputSetting, 2> ExtInputSettings{};
    // Set the first time the device's central unit (or stand-alone analyser) had its channels read;
    // never cleared during the run. Until then its rebuilds probe no module and read no conversion
    // factor, whatever another device showed.
    bool CentralChannelsSeen = false;
};

// What the program knows of the units' measured variables. Owned by the application context
// (ctx.get<VariableState>()). The variables themselves are the unit's, and so are its gases, its X, Y
// and Z gas names and its external inputs: reach them with VariablesOf(ctx) (VariableTable.h), which
// answers for the unit the context talks to.
struct VariableState {
    // The variables of each device (0 to 15) as its last rebuild left them.
    std::array<UnitVariables, 16> Devices;

    // The central unit's firmware version as found in the table.
    QString CentralUnitVersion = QStringLiteral("0.0.0");

    // The variable picker's choice: the caller sets it to the current choice (and slot 255's Present to
    // offer "none"), shows the picker and reads it back; 0..63 or 255 for none.
    int PickedVariable = VariableTable::NoneSlot;
};

} // namespace tervo
