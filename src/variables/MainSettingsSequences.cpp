#include "variables/MainSettingsSequences.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/Conversions.h"
#include "core/CoreState.h"
#include "core/IniFiles.h"
#include "core/Lang.h"
#include "core/OperationScope.h"
#include "core/SaveSequence.h"
#include "core/Ui.h"
#include "core/UnitKinds.h"
#include "link/Clock.h"
#include "link/Commands.h"
#include "link/Connect.h"
#include "link/LinkFacts.h"
#include "link/UnitRoute.h"
#include "link/WriteVerify.h"
#include "variables/CodePages.h"
#include "variables/VariableTable.h"

#include <QVariant>

#include <algorithm>
#include <array>
#include <optional>

namespace tervo {

namespace {

using CellBytes = std::array<uint8_t, 4>;

const QString Section = QStringLiteral("MainSettings");

constexpr int FuelNameCell = 20;
constexpr int FuelParameterCell = 25;
constexpr int MgFactorCell = 533;
constexpr int DisplayModeCell = 52;
constexpr int ThresholdCell = 129;

// The language's character set, and whether the fuel name is also kept in the INI file (Chinese and
// Cyrillic: the unit stores one byte per character only).
int Charset(AppContext& ctx) {
    return ctx.get<clsLang>().intCharset;
}
bool FuelNameInIni(AppContext& ctx) {
    return Charset(ctx) == 134 || Charset(ctx) == 204;
}

int MainSettingsSequencesWord(const CellBytes& d, int first) {
    return d[first] + 256 * d[first + 1];
}

// A whole number of an INI value; not a number gives 0.
int IniNumber(AppContext& ctx, const QString& key, const QString& defaultValue) {
    return WholeNumber(LeadingNumber(ReadIni(ctx, Section, key, defaultValue)));
}

// The four bytes of a cell, or nothing when the read failed.
std::optional<CellBytes> Read(AppContext& ctx, int cell) {
    const CellRead read = ReadCell(ctx, cell);
    if (!read.ok)
        return std::nullopt;
    return read.d;
}

// Reads a cell and hands its bytes to take; false, with nothing taken, when the read failed. The model
// keeps the bytes as read for the save.
template <class Take> bool ReadInto(AppContext& ctx, MainSettingsModel& m, int cell, Take take) {
    const auto d = Read(ctx, cell);
    if (!d)
        return false;
    m.CellsAsRead[cell] = *d;
    take(*d);
    return true;
}

// A byte the save writes for a setting: the byte as read while the user left the setting as it was
// (the setting may show only part of what the byte can hold), else the setting's own byte.
template <class T>
uint8_t KeptByte(const MainSettingsModel& m, int cell, int offset, const Setting<T>& setting, uint8_t value) {
    const auto read = m.CellsAsRead.find(cell);
    return read != m.CellsAsRead.end() && setting.edited == setting.read ? read->second[offset] : value;
}

// A whole cell of a setting: as read while the user left the setting as it was.
template <class T>
CellBytes KeptCell(const MainSettingsModel& m, int cell, const Setting<T>& setting, const CellBytes& value) {
    const auto read = m.CellsAsRead.find(cell);
    return read != m.CellsAsRead.end() && setting.edited == setting.read ? read->second : value;
}

// A byte no setting of the window holds: written back as read; fallback when it was not read.
uint8_t SpareByte(const MainSettingsModel& m, int cell, int offset, uint8_t fallback) {
    const auto read = m.CellsAsRead.find(cell);
    return read != m.CellsAsRead.end() ? read->second[offset] : fallback;
}

// Seconds of a time cell: BCD seconds, minutes and hours in bytes 0 to 2, read as decimal digits.
int SecondsOfTimeCell(const CellBytes& d) {
    QVariant hours = FormatBcdByte(d[2]);
    QVariant minutes = FormatBcdByte(d[1]);
    QVariant seconds = FormatBcdByte(d[0]);
    QVariant days = 0;
    return TimeToSeconds(hours, minutes, seconds, days);
}

int ModeAbove2As(int value, int instead) {
    return value > 2 ? instead : value;
}

// ---- Values into bytes; a value that does not fit throws OverflowError, which ends the save ----

uint8_t Byte(double value) {
    const double r = RoundHalfEven(value);
    if (!(r >= 0 && r <= 255))
        throw OverflowError("value does not fit a byte");
    return static_cast<uint8_t>(r);
}

std::array<uint8_t, 2> Word16(double value) {
    const double r = RoundHalfEven(value);
    if (!(r >= 0 && r <= 65535))
        throw OverflowError("value does not fit 16 bits");
    const int v = static_cast<int>(r);
    return {static_cast<uint8_t>(v % 256), static_cast<uint8_t>(v / 256)};
}

// A signed value as its 16-bit cell stores it (plus the offset), added as a double: a value typed far
// beyond the cell's range then fails the range check of the write instead of wrapping round.
double Offset16(int value) {
    return static_cast<double>(value) + Signed16Offset;
}

// Two 16-bit values as the four bytes of a cell.
CellBytes Words(double low, double high) {
    const auto a = Word16(low);
    const auto b = Word16(high);
    return {a[0], a[1], b[0], b[1]};
}

CellBytes TimeCell(int seconds) {
    return {static_cast<uint8_t>(ToBcd(GetTimePart(seconds, QStringLiteral("ss")))),
            static_cast<uint8_t>(ToBcd(GetTimePart(seconds, QStringLiteral("mm")))),
            static_cast<uint8_t>(ToBcd(GetTimePart(seconds, QStringLiteral("hh")))), 0};
}

// The exchanges of the save: each tells whether the unit answered it. A dry writer sends nothing and
// answers every exchange: the save runs once with it first, so that a value that does not fit its
// bytes ends the save before its first write rather than half-way.
class Writer {
public:
    enum class Mode { Dry, Send };
    Writer(AppContext& ctx, Mode mode) : ctx_(ctx), dry_(mode == Mode::Dry) {}

    bool dry() const { return dry_; }
    // True once the unit answered one of the save's exchanges: it may hold part of the save.
    bool unitAnswered() const { return answered_; }

    bool cell(int cell, const CellBytes& d) {
        return dry_ || took(WriteCellData(ctx_, cell, d[0], d[1], d[2], d[3]).ok);
    }
    bool byte(int cell, int offset, double value) {
        const uint8_t b = Byte(value);
        return dry_ || took(WriteCellByte(ctx_, cell, static_cast<uint8_t>(offset), b));
    }
    bool word(int cell, int offset, double value) {
        const auto w = Word16(value);
        return dry_ || took(WriteCellWord(ctx_, cell, static_cast<uint8_t>(offset), w[0], w[1]));
    }
    bool store() { return dry_ || took(SendStoreSettings(ctx_)); }
    // A read within the save; the dry writer gives the bytes as the window read them.
    std::optional<CellBytes> read(int cell, const MainSettingsModel& m) {
        if (dry_) {
            const auto known = m.CellsAsRead.find(cell);
            return known != m.CellsAsRead.end() ? known->second : CellBytes{};
        }
        const CellRead r = ReadCell(ctx_, cell);
        took(r.ok);
        return r.ok ? std::optional(r.d) : std::nullopt;
    }

private:
    bool took(bool ok) {
        answered_ = answered_ || ok;
        return ok;
    }
    AppContext& ctx_;
    bool dry_;
    bool answered_ = false;
};

// ---- Reading, cell by cell ----

void TakeFuelParameters(MainSettingsModel& m, int cell, const CellBytes& d) {
    const auto set = [&m](FuelParameter p, int value) { m.fuel(p).loadRead(value); };
    switch (cell) {
    case 25:
        set(FuelParameter::Co2Max, MainSettingsSequencesWord(d, 0));
        set(FuelParameter::HeatingValue, MainSettingsSequencesWord(d, 2));
        break;
    case 26:
        set(FuelParameter::A1, MainSettingsSequencesWord(d, 0));
        set(FuelParameter::B, MainSettingsSequencesWord(d, 2));
        break;
    case 27:
        set(FuelParameter::Alpha, MainSettingsSequencesWord(d, 0));
        set(FuelParameter::ReferenceO2, MainSettingsSequencesWord(d, 2));
        break;
    case 28:
        set(FuelParameter::Vss, MainSettingsSequencesWord(d, 0));
        set(FuelParameter::Vair, MainSettingsSequencesWord(d, 2));
        break;
    default: // 29: byte 1 is not used
        m.GaseousFuel.loadRead(d[0] == 0);
        set(FuelParameter::DewPoint, MainSettingsSequencesWord(d, 2));
        break;
    }
}

void TakePump(MainSettingsModel& m, const CellBytes& d) {
    if (m.TypeCode == UnitTypes::Drupa) {
        m.PumpCapacity.loadRead(d[3]);
        m.PumpFlags.loadRead(d[1]);
        m.MinimumFlow.loadRead(200); // not in the unit: 20.0 l/h
    } else {
        m.PumpCapacity.loadRead(d[0]);
        m.PumpFlags.loadRead(d[1]);
        m.MinimumFlow.loadRead(MainSettingsSequencesWord(d, 2));
    }
}

// The reads of step 8, each a stop point.
bool ReadWorkingCells(AppContext& ctx, MainSettingsModel& m) {
    return ReadInto(ctx, m, 33,
                    [&m](const CellBytes& d) {
                        m.Valve1.loadRead(d[0]);
                        m.Valve2.loadRead(d[1]);
                    }) &&
           ReadInto(ctx, m, 49,
                    [&m](const CellBytes& d) {
                        m.Ch4CorrSetting = {MainSettingsSequencesWord(d, 0), MainSettingsSequencesWord(d, 0)};
                        m.Ch4CorrKnown = true;
                    }) &&
           ReadInto(ctx, m, 69,
                    [&m](const CellBytes& d) {
                        m.NoShare.loadRead(MainSettingsSequencesWord(d, 0));
                        m.PitotFactor.loadRead(MainSettingsSequencesWord(d, 2));
                    }) &&
           ReadInto(ctx, m, 67,
                    [&m](const CellBytes& d) {
                        m.ScreenTime0.loadRead(d[2]);
                        m.ScreenTime12.loadRead(d[3]);
                    }) &&
           ReadInto(ctx, m, 65, [&m](const CellBytes& d) { m.Co2FromO2.loadRead(d[0] == FlagOn); }) &&
           ReadInto(ctx, m, 66, [&m](const CellBytes& d) {
               m.TargetTemperature.loadRead(MainSettingsSequencesWord(d, 0) - Signed16Offset);
               m.TargetHysteresis.loadRead(d[2]);
               m.TargetActive.loadRead(d[3] == FlagOn);
           });
}

// ---- Saving, step by step ----

// Four characters of the fuel name: an edited name trimmed and filled with blanks to its 20 characters,
// a name the user left alone as the unit holds it.
CellBytes FuelNameBytes(AppContext& ctx, const MainSettingsModel& m, int cell) {
    const QByteArray name =
        EncodeCodePage(MainSettingsModel::FuelNameField(m.FuelName.edited), CodePageOfCharset(Charset(ctx)));
    const int first = 4 * (cell - FuelNameCell);
    return KeptCell(m, cell, m.FuelName,
                    {static_cast<uint8_t>(name.at(first)), static_cast<uint8_t>(name.at(first + 1)),
                     static_cast<uint8_t>(name.at(first + 2)), static_cast<uint8_t>(name.at(first + 3))});
}

CellBytes FuelParameterBytes(const MainSettingsModel& m, int cell) {
    const auto value = [&m](FuelParameter p) { return m.fuel(p).edited; };
    switch (cell) {
    case 25:
        return Words(value(FuelParameter::Co2Max), value(FuelParameter::HeatingValue));
    case 26:
        return Words(value(FuelParameter::A1), value(FuelParameter::B));
    case 27:
        return Words(value(FuelParameter::Alpha), value(FuelParameter::ReferenceO2));
    case 28:
        return Words(value(FuelParameter::Vss), value(FuelParameter::Vair));
    default: {
        const auto dew = Word16(value(FuelParameter::DewPoint));
        return {KeptByte(m, cell, 0, m.GaseousFuel, m.GaseousFuel.edited ? 0 : 1), SpareByte(m, cell, 1, 0),
                dew[0], dew[1]};
    }
    }
}

CellBytes PumpCell(const MainSettingsModel& m) {
    const auto flow = Word16(m.MinimumFlow.edited);
    return {Byte(m.PumpCapacity.edited), Byte(m.PumpFlags.edited), flow[0], flow[1]};
}

// Step A: a new RS485 address. In network mode the unit table's rows move with the unit; from then on
// every frame goes to the new address (outside network mode the device number stays 0).
bool SaveAddress(AppContext& ctx, const MainSettingsModel& m, Writer& w) {
    if (m.Rs485Address.edited == m.Rs485Address.read)
        return true;
    const int address = m.Rs485Address.edited;
    if (!w.byte(AddressCell, 3, address * 16))
        return false;
    if (w.dry())
        return true;
    int device = 0;
    if (LinkFactsOf(ctx).NetworkMode) {
        device = address;
        // The store still goes to the old address.
        if (!w.store())
            return false;
        MoveUnitTableDevice(ctx, CurrentUnit(ctx).device % LinkFacts::DeviceCount, address);
    }
    // The link's current device follows the unit to its new address (the link owns that choice), and so
    // do the windows open on it.
    const int from = CurrentUnit(ctx).device;
    ChooseLinkDevice(ctx, address);
    MoveBoundUnits(ctx, from, device);
    emit ctx.notifier().UpdateStatusBar(false);
    return true;
}

void AddStandaloneSteps(AppContext& ctx, MainSettingsModel& m, Writer& w, SaveSequence& seq) {
    if (m.TypeCode == UnitTypes::Drupa) {
        seq.add(6, QStringLiteral("pump and purging mode"), [&] {
            return w.byte(74, 0, KeptByte(m, 74, 0, m.PurgingMode, Byte(m.PurgingMode.edited))) &&
                   w.byte(2, 2, SpareByte(m, 2, 2, 0)) && w.byte(2, 3, m.PumpCapacity.edited) &&
                   w.byte(2, 1, m.PumpFlags.edited) && w.store();
        });
        seq.add(6, QStringLiteral("RS485 address"), [&] { return SaveAddress(ctx, m, w); });
        return;
    }
    seq.add(6, QStringLiteral("pump"), [&] { return w.cell(2, PumpCell(m)); });
    seq.add(19, QStringLiteral("flow limits"),
            [&] { return w.cell(54, Words(m.FlowMinimum.edited, m.FlowMaximum.edited)); });
    seq.add(20, QStringLiteral("store"), [&] { return w.store(); });
    seq.add(21, QStringLiteral("RS485 address"), [&] { return SaveAddress(ctx, m, w); });
}

void AddCentralUnitSteps(AppContext& ctx, MainSettingsModel& m, Writer& w, SaveSequence& seq) {
    seq.add(7, QStringLiteral("CH4 correction"), [&] {
        // The pump flags first take 254; the whole pump cell follows at step 18.
        const auto ch4 = Word16(m.Ch4CorrSetting[1]);
        return w.byte(2, 1, 254) && w.byte(49, 0, ch4[0]) && w.byte(49, 1, ch4[1]);
    });
    seq.add(8, QStringLiteral("NO share, Pitot factor and screen times"), [&] {
        if (!w.cell(69, Words(m.NoShare.edited, m.PitotFactor.edited)))
            return false;
        // Bytes 0 and 1 of cell 67 are written back as the unit holds them.
        const auto times = w.read(67, m);
        return times && w.cell(67, {(*times)[0], (*times)[1], Byte(m.ScreenTime0.edited),
                                    Byte(m.ScreenTime12.edited)});
    });
    seq.add(9, QStringLiteral("CO2 from O2"), [&] {
        return w.cell(65, {KeptByte(m, 65, 0, m.Co2FromO2, m.Co2FromO2.edited ? FlagOn : 0),
                           SpareByte(m, 65, 1, 0), SpareByte(m, 65, 2, 0), SpareByte(m, 65, 3, 0)});
    });
    seq.add(10, QStringLiteral("purging mode, blow-back time and configuration"), [&] {
        if (!IsMiniKolvaOrSmallCentralUnit(m.TypeCode)) {
            if (!(w.byte(67, 0, KeptByte(m, 67, 0, m.PurgingMode, Byte(m.PurgingMode.edited))) &&
                  w.byte(67, 1, KeptByte(m, 67, 1, m.ModeEven[0], Byte(m.ModeEven[0].edited)))))
                return false;
        }
        return w.byte(51, 0, m.BlowBackTime.edited) && w.byte(0, 3, m.Configuration.edited);
    });
    seq.add(11, QStringLiteral("pressure limit and auxiliary mask"), [&] {
        return w.word(71, 0, Offset16(m.PressureLimit.edited)) &&
               w.byte(68, 0, KeptByte(m, 68, 0, m.AuxMask, Byte(m.AuxMask.edited & 0xFF)));
    });
    seq.add(13, QStringLiteral("auxiliary mask"), [&] {
        return w.byte(68, 1, KeptByte(m, 68, 1, m.AuxMask, Byte((m.AuxMask.edited >> 8) & 0xFF)));
    });
    seq.add(14, QStringLiteral("auxiliary measuring time"), [&] {
        return w.cell(126, KeptCell(m, 126, m.AuxMeasureTime, TimeCell(m.AuxMeasureTime.edited)));
    });
    seq.add(15, QStringLiteral("auxiliary disconnection time and conditions"), [&] {
        return w.cell(127, KeptCell(m, 127, m.AuxHoldoffTime, TimeCell(m.AuxHoldoffTime.edited))) &&
               w.byte(128, 0, m.AuxConditions.edited);
    });
    seq.add(16, QStringLiteral("cut-off flags"), [&] {
        // The four bits above the rows stay as read.
        int flags = (SpareByte(m, 128, 2, 0) & 0xF0) << 8;
        for (int row = 0; row < AuxRowCount; ++row)
            flags |= (m.CutOff[row].edited ? 1 : 0) << row;
        return w.word(128, 1, flags);
    });
    seq.add(17, QStringLiteral("thresholds and display modes"), [&] {
        for (int row = 0; row < AuxRowCount; ++row) {
            if (!w.word(ThresholdCell + row, 0, Offset16(m.Threshold[row].edited)))
                return false;
        }
        for (int i = 0; i < DisplayCount; ++i) {
            const int cell = DisplayModeCell + i;
            const uint8_t phases = SpareByte(m, cell, 2, 0);
            const int odd = m.ModeOdd[i].changed() ? m.ModeOdd[i].edited : phases >> 4;
            const int even = m.ModeEven[i].changed() ? m.ModeEven[i].edited : phases & 0x0F;
            const CellBytes modes{KeptByte(m, cell, 0, m.PurgingMode, Byte(m.PurgingMode.edited)),
                                  KeptByte(m, cell, 1, m.ModeM[i], Byte(m.ModeM[i].edited)),
                                  Byte(odd * 16 + even), SpareByte(m, cell, 3, 255)};
            if (!w.cell(cell, modes))
                return false;
        }
        return true;
    });
    seq.add(18, QStringLiteral("pump"), [&] { return w.cell(2, PumpCell(m)); });
    seq.add(181, QStringLiteral("store"), [&] { return w.store(); });
    seq.add(182, QStringLiteral("RS485 address"), [&] { return SaveAddress(ctx, m, w); });
}

} // namespace

// ---- Reading ----

bool ReadMainSettings(AppContext& ctx, MainSettingsModel& m) {
    m.CellsAsRead.clear();
    // 1. The fuel name, taken only when all its cells were read.
    QByteArray name;
    for (int cell = FuelNameCell; cell < FuelNameCell + 5; ++cell) {
        if (!ReadInto(ctx, m, cell, [&name](const CellBytes& d) {
                name.append(reinterpret_cast<const char*>(d.data()), 4);
            }))
            return false;
    }
    m.FuelName.loadRead(DecodeCodePage(name, CodePageOfCharset(Charset(ctx))));

    // 2, 3. Fuel parameters and the ppm to mg/m3 factors.
    for (int cell = FuelParameterCell; cell < FuelParameterCell + 5; ++cell) {
        if (!ReadInto(ctx, m, cell, [&](const CellBytes& d) { TakeFuelParameters(m, cell, d); }))
            return false;
    }
    for (int i = 0; i < MgFactorCount; ++i) {
        if (!ReadInto(ctx, m, MgFactorCell + i,
                      [&](const CellBytes& d) { m.MgFactors[i].loadRead(MainSettingsSequencesWord(d, 0)); }))
            return false;
    }

    // 4. Memory card.
    ReadInto(ctx, m, 61, [&m](const CellBytes& d) {
        m.StoragePeriod.loadRead(MainSettingsSequencesWord(d, 0));
        m.DataStorage.loadRead(d[2] == 1);
    });
    ReadInto(ctx, m, 14, [&m](const CellBytes& d) { m.FileNumber.loadRead(MainSettingsSequencesWord(d, 0)); });

    // 5. Where the unit cannot hold the language's characters, the name kept in the INI file.
    if (FuelNameInIni(ctx))
        m.FuelName.loadRead(
            ReadIni(ctx, Section, QStringLiteral("MS_FuelName"), QStringLiteral("Fuel #1")).trimmed());

    // 6. Sensor condition during zeroing.
    if (HasZeroingSensorCondition(m.TypeCode))
        ReadInto(ctx, m, 13, [&m](const CellBytes& d) { m.SensorCondition = d[1] == FlagOn; });

    // 7. Pump, and the flow limits of stand-alone analysers 41..47.
    if (!ReadInto(ctx, m, 2, [&m](const CellBytes& d) { TakePump(m, d); }))
        return false;
    if (IsFolkaFamily(m.TypeCode)) {
        ReadInto(ctx, m, 54, [&m](const CellBytes& d) {
            m.FlowMinimum.loadRead(MainSettingsSequencesWord(d, 0));
            m.FlowMaximum.loadRead(MainSettingsSequencesWord(d, 2));
        });
    }

    // 8. Valves, CH4 correction, NO share and Pitot factor, screen times, CO2, target temperature.
    if (!ReadWorkingCells(ctx, m))
        return false;

    // 9, 10. Displays; service and auxiliary-channel settings.
    OdczytajNastawyDisplayow(ctx, m);
    OdczytajNastawySerwisowe(ctx, m);

    // 11. Recording on the PC.
    m.ResultHead.loadRead(IniNumber(ctx, QStringLiteral("ResultHead"), QStringLiteral("1")));
    m.ResultSize.loadRead(IniNumber(ctx, QStringLiteral("ResultSize"), QStringLiteral("0")));
    m.ResultSizeMB.loadRead(IniNumber(ctx, QStringLiteral("ResultSizeMB"), QStringLiteral("5")));

    // 12, 13. RS485 address and blow-back time.
    return ReadInto(ctx, m, AddressCell, [&m](const CellBytes& d) { m.Rs485Address.loadRead(d[3] / 16); }) &&
           ReadInto(ctx, m, 51, [&m](const CellBytes& d) { m.BlowBackTime.loadRead(d[0]); });
}

void OdczytajNastawyDisplayow(AppContext& ctx, MainSettingsModel& m) {
    for (int half = 0; half < 2; ++half) {
        ReadInto(ctx, m, 62 + half, [&](const CellBytes& d) {
            for (int k = 0; k < 4; ++k)
                m.DisplaySource[4 * half + k].loadRead(d[k]);
        });
    }
    const bool standalone = IsStandaloneType(m.TypeCode);
    for (int i = 0; i < DisplayCount; ++i) {
        ReadInto(ctx, m, DisplayModeCell + i, [&](const CellBytes& d) {
            m.ModeM[i].loadRead(ModeAbove2As(d[1], 2));
            m.ModeOdd[i].loadRead(ModeAbove2As(d[2] >> 4, 0));
            m.ModeEven[i].loadRead(ModeAbove2As(d[2] & 0x0F, 0));
            // One purging mode serves every display: display 0's (a stand-alone analyser keeps it in
            // cell 74).
            if (i == 0 && !standalone)
                m.PurgingMode.loadRead(ModeAbove2As(d[0], 2));
        });
    }
    if (standalone)
        ReadInto(ctx, m, 74, [&m](const CellBytes& d) { m.PurgingMode.loadRead(d[0] % 3); });
    for (int i = 0; i < DisplayCount; ++i)
        m.AuxDisplay[i].loadRead(
            IniNumber(ctx, QStringLiteral("AUXdisplaySet_") + QString::number(i), QStringLiteral("1")));
    m.TwinDisplaySet = IniNumber(ctx, QStringLiteral("TwinDisplaySet"), QStringLiteral("0")) != 0;
}

void OdczytajNastawySerwisowe(AppContext& ctx, MainSettingsModel& m) {
    ReadInto(ctx, m, 0, [&m](const CellBytes& d) { m.Configuration.loadRead(d[3]); });
    ReadInto(ctx, m, 71, [&m](const CellBytes& d) { m.PressureLimit.loadRead(MainSettingsSequencesWord(d, 0) - Signed16Offset); });
    ReadInto(ctx, m, 68, [&m](const CellBytes& d) {
        // NOx (bit 6) is measured where NO (bit 4) is.
        const int bits = MainSettingsSequencesWord(d, 0);
        m.AuxMask.loadRead((bits & ~0x40) | (((bits >> 4) & 1) << 6));
    });
    ReadInto(ctx, m, 126, [&m](const CellBytes& d) { m.AuxMeasureTime.loadRead(SecondsOfTimeCell(d)); });
    ReadInto(ctx, m, 127, [&m](const CellBytes& d) { m.AuxHoldoffTime.loadRead(SecondsOfTimeCell(d)); });
    ReadInto(ctx, m, 128, [&m](const CellBytes& d) {
        m.AuxConditions.loadRead(d[0]);
        const int flags = d[1] | (d[2] << 8);
        for (int row = 0; row < AuxRowCount; ++row)
            m.CutOff[row].loadRead(((flags >> row) & 1) != 0);
    });
    for (int row = 0; row < AuxRowCount; ++row) {
        ReadInto(ctx, m, ThresholdCell + row,
                 [&](const CellBytes& d) { m.Threshold[row].loadRead(MainSettingsSequencesWord(d, 0) - Signed16Offset); });
    }
}

// ---- Saving ----

std::vector<int> UnreadPagesForSave(const MainSettingsModel& m) {
    std::array<bool, PageCount> missing{};
    // The settings of a page that the save writes: single settings or arrays of them.
    const auto need = [&missing](int tab, const auto&... settings) {
        const auto unknown = [](const auto& s) {
            if constexpr (requires { s.known; })
                return !s.known;
            else
                return std::any_of(s.begin(), s.end(), [](const auto& e) { return !e.known; });
        };
        if ((unknown(settings) || ...))
            missing[tab] = true;
    };
    need(3, m.FuelName, m.FuelParameters, m.GaseousFuel);
    need(4, m.MgFactors);
    need(6, m.PumpCapacity, m.PumpFlags, m.Valve1, m.Valve2);
    need(9, m.DataStorage, m.StoragePeriod, m.FileNumber);
    need(10, m.DisplaySource);
    if (m.TypeCode == UnitTypes::Drupa) {
        need(10, m.PurgingMode);
    } else if (IsStandaloneType(m.TypeCode)) {
        need(6, m.MinimumFlow, m.FlowMinimum, m.FlowMaximum);
    } else {
        need(1, m.Co2FromO2);
        need(2, m.NoShare);
        need(6, m.MinimumFlow);
        need(7, m.BlowBackTime);
        need(10, m.ScreenTime0, m.ScreenTime12, m.PurgingMode, m.ModeM, m.ModeOdd, m.ModeEven);
        need(13, m.Configuration, m.PressureLimit, m.AuxMask);
        need(14, m.AuxMeasureTime, m.AuxHoldoffTime, m.AuxConditions, m.CutOff, m.Threshold);
        need(17, m.PitotFactor);
        if (!m.Ch4CorrKnown)
            missing[18] = true;
    }
    if (m.TypeCode > 143)
        need(5, m.TargetTemperature, m.TargetHysteresis, m.TargetActive);
    if (m.Rs485Address.edited != m.Rs485Address.read)
        need(16, m.Rs485Address);

    std::vector<int> pages;
    for (int tab = 0; tab < PageCount; ++tab) {
        if (missing[tab])
            pages.push_back(tab);
    }
    std::sort(pages.begin(), pages.end(), [](int a, int b) { return PageNumber(a) < PageNumber(b); });
    return pages;
}

namespace {

// The numbered steps of the save, writing through w. The INI values are no exchanges: they do not stop
// the save, and a dry run leaves them alone.
void AddSaveSteps(AppContext& ctx, MainSettingsModel& m, Writer& w, SaveSequence& seq) {
    seq.add(0, QStringLiteral("fuel name"), [&] {
        return w.cell(20, FuelNameBytes(ctx, m, 20)) && w.cell(21, FuelNameBytes(ctx, m, 21)) &&
               w.cell(22, FuelNameBytes(ctx, m, 22));
    });
    seq.add(1, QStringLiteral("fuel name"),
            [&] { return w.cell(23, FuelNameBytes(ctx, m, 23)) && w.cell(24, FuelNameBytes(ctx, m, 24)); });
    seq.add(2, QStringLiteral("fuel parameters"), [&] {
        for (int cell = FuelParameterCell; cell < FuelParameterCell + 5; ++cell) {
            if (!w.cell(cell, FuelParameterBytes(m, cell)))
                return false;
        }
        return true;
    });
    seq.add(3, QStringLiteral("ppm to mg/m3 factors"), [&] {
        for (int i = 0; i < MgFactorCount; ++i) {
            const auto f = Word16(m.MgFactors[i].edited);
            const int cell = MgFactorCell + i;
            if (!w.cell(cell, {f[0], f[1], SpareByte(m, cell, 2, 0), SpareByte(m, cell, 3, 0)}))
                return false;
        }
        return true;
    });
    seq.add(4, QStringLiteral("fuel name in the INI file"), [&] {
        if (FuelNameInIni(ctx) && !w.dry())
            SaveIni(ctx, Section, QStringLiteral("MS_FuelName"),
                    MainSettingsModel::FuelNameField(m.FuelName.edited));
        return true;
    });
    seq.add(5, QStringLiteral("display flags in the INI file"), [&] {
        if (w.dry())
            return true;
        for (int i = 0; i < DisplayCount; ++i)
            SaveIni(ctx, Section, QStringLiteral("AUXdisplaySet_") + QString::number(i),
                    QString::number(m.AuxDisplay[i].edited));
        SaveIni(ctx, Section, QStringLiteral("TwinDisplaySet"),
                m.TwinDisplaySet ? QStringLiteral("1") : QStringLiteral("0"));
        return true;
    });
    if (IsStandaloneType(m.TypeCode))
        AddStandaloneSteps(ctx, m, w, seq);
    else
        AddCentralUnitSteps(ctx, m, w, seq);
    seq.add(191, QStringLiteral("target temperature"), [&] {
        if (m.TypeCode <= 143)
            return true;
        const auto t = Word16(Offset16(m.TargetTemperature.edited));
        return w.cell(66, {t[0], t[1], Byte(m.TargetHysteresis.edited),
                           KeptByte(m, 66, 3, m.TargetActive, m.TargetActive.edited ? FlagOn : 0)});
    });
    seq.add(192, QStringLiteral("memory card"), [&] {
        const auto period = Word16(m.StoragePeriodToSave());
        return w.cell(61,
                      {period[0], period[1], KeptByte(m, 61, 2, m.DataStorage, m.DataStorage.edited ? 1 : 0),
                       SpareByte(m, 61, 3, 0)});
    });
    seq.add(193, QStringLiteral("file number and valves"), [&] {
        const auto file = Word16(m.FileNumber.edited);
        return w.cell(14, {file[0], file[1], SpareByte(m, 14, 2, 0), SpareByte(m, 14, 3, 0)}) &&
               w.byte(33, 0, m.Valve1.edited) && w.byte(33, 1, m.Valve2.edited);
    });
    seq.add(194, QStringLiteral("display sources"), [&] {
        const auto sources = [&m](int first) {
            return CellBytes{Byte(m.DisplaySource[first].edited), Byte(m.DisplaySource[first + 1].edited),
                             Byte(m.DisplaySource[first + 2].edited),
                             Byte(m.DisplaySource[first + 3].edited)};
        };
        return w.cell(62, sources(0)) && w.cell(63, sources(4));
    });
    seq.add(22, QStringLiteral("recording settings in the INI file"), [&] {
        if (w.dry())
            return true;
        SaveIni(ctx, Section, QStringLiteral("ResultHead"), QString::number(m.ResultHead.edited));
        SaveIni(ctx, Section, QStringLiteral("ResultSize"), QString::number(m.ResultSize.edited));
        SaveIni(ctx, Section, QStringLiteral("ResultSizeMB"), QString::number(m.ResultSizeMB.edited));
        return true;
    });
}

// Runs the steps through a writer of the mode; SaveStep names the step reached.
SaveResult RunSaveSteps(AppContext& ctx, MainSettingsModel& m, Writer& w) {
    SaveSequence seq;
    AddSaveSteps(ctx, m, w, seq);
    const SaveResult run = seq.run();
    ctx.get<MainSettingsState>().SaveStep = QString::number(run.ok ? 22 : run.failedStep);
    return run;
}

} // namespace

MainSettingsSaveResult SaveMainSettings(AppContext& ctx, MainSettingsModel& m) {
    MainSettingsSaveResult result;
    result.unreadPages = UnreadPagesForSave(m);
    if (!result.unreadPages.empty())
        return result;

    const OperationScope busy(ctx, nullptr, OperationScope::Busy);
    // Every value into its bytes first: one that does not fit ends the save with nothing written.
    Writer dry(ctx, Writer::Mode::Dry);
    if (const SaveResult check = RunSaveSteps(ctx, m, dry); !check.ok) {
        result.error = check.error;
        return result;
    }
    Writer w(ctx, Writer::Mode::Send);
    const SaveResult run = RunSaveSteps(ctx, m, w);
    result.ok = run.ok;
    result.error = run.error;
    result.unitAnswered = w.unitAnswered();
    return result;
}

void ReportSaveFailure(AppContext& ctx, const MainSettingsModel& m, const MainSettingsSaveResult& result) {
    if (result.ok)
        return;
    const QString title = ctx.text(QStringLiteral("TxtMSet_001"));
    if (!result.unreadPages.empty()) {
        QString text = ctx.text(QStringLiteral("TxtMSet_NotRead"));
        for (const int tab : result.unreadPages)
            text += u'\n' + PageName(ctx, tab, m.TypeCode);
        ctx.ui().messageWithKeys(QStringLiteral("TxtMSet_NotRead"), text, QStringLiteral("TxtMSet_001"),
                                 title, MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    ctx.ui().messageWithKeys(
        QStringLiteral("TxtMsg_049"), ctx.text(QStringLiteral("TxtMsg_049")), QStringLiteral("TxtMSet_001"),
        title + u' ' + ctx.get<MainSettingsState>().SaveStep, MsgButtons::Ok, MsgIcon::Critical);
}

bool WriteSensorCondition(AppContext& ctx, MainSettingsModel& m, bool on) {
    if (!HasZeroingSensorCondition(m.TypeCode))
        return true;
    std::array<uint8_t, 4> back{};
    const WriteStep step =
        WriteVerified(ctx, CellWrite::Byte(13, 1, on ? FlagOn : 0), StoreAfterWrite::No, std::nullopt, &back);
    // What the unit holds is known from a read-back that answered; otherwise it stays as last known.
    if (step == WriteStep::None || step == WriteStep::Mismatch)
        m.SensorCondition = back[1] == FlagOn;
    return step == WriteStep::None;
}

} // namespace tervo
