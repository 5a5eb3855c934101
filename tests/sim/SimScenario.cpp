// Scenarios from JSON: the file format is described in README.md beside this file. A scenario is read
// whole and checked first; only a valid one changes the simulated line.
#include "SimScenario.h"

#include "SimAuxModules.h"
#include "SimCentralChannels.h"
#include "SimDisplayModule.h"
#include "SimElectrochemical.h"
#include "SimInfrared.h"
#include "LoggerImages.h"
#include "SimOutputs.h"
#include "SimSensorUnits.h"
#include "SimStandalone.h"
#include "SimStandaloneSettings.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

namespace tervo::sim {

namespace {

// ---- Reading JSON values; every error names the place in the scenario ----

[[noreturn]] void Fail(const QString& where, const QString& what) {
    // An empty place stands for the scenario's top level, so the message then starts with the
    // reason itself. The throw, with [[noreturn]] above, lets callers go straight on after a
    // failed check without a return value.
    throw ScenarioError(where.isEmpty() ? what : where + QStringLiteral(": ") + what);
}

// The top level has the empty path, so its keys appear bare: "fill" stays "fill", while "type"
// under "units[1]" becomes "units[1].type".
QString Member(const QString& path, const QString& key) {
    return path.isEmpty() ? key : path + QLatin1Char('.') + key;
}

// Quotes set a key that stands for a number apart from a named member: cell 14 of the second unit
// reads units[1].cells."14".
QString Entry(const QString& path, const QString& key) {
    return path + QStringLiteral(".\"") + key + QLatin1Char('"');
}

// The index counts from 0, as in the JSON list, so "units[1]" is the second unit.
QString Item(const QString& path, qsizetype index) {
    return path + QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
}

// A misspelt key would otherwise be skipped and leave a default in force without a word, since the
// readers look up optional keys with contains(). A new key has to be added to the reader's list as
// well as read there.
void CheckKeys(const QJsonObject& object, const QString& path, const QStringList& known) {
    for (auto it = object.begin(); it != object.end(); ++it)
        if (!known.contains(it.key()))
            Fail(Member(path, it.key()),
                 QStringLiteral("unknown key (known here: %1)").arg(known.join(", ")));
}

// QJsonValue::toObject gives an empty object for a value of another type, which would pass as
// "nothing given". The type is therefore checked before the conversion; ArrayOf does the same for
// lists.
QJsonObject ObjectOf(const QJsonValue& v, const QString& path) {
    if (!v.isObject())
        Fail(path, QStringLiteral("expected an object {...}"));
    return v.toObject();
}

QJsonArray ArrayOf(const QJsonValue& v, const QString& path) {
    if (!v.isArray())
        Fail(path, QStringLiteral("expected a list [...]"));
    return v.toArray();
}

qint64 NumberOf(const QJsonValue& v, const QString& path, qint64 min, qint64 max) {
    const double d = v.toDouble();
    if (!v.isDouble() || d != std::floor(d) || d < double(min) || d > double(max))
        Fail(path, QStringLiteral("expected a whole number %1 to %2").arg(min).arg(max));
    return static_cast<qint64>(d);
}

// An object key that stands for a number (a cell, an address, a channel).
qint64 KeyNumber(const QString& key, const QString& path, qint64 min, qint64 max) {
    // toLongLong reads decimal only and reports text such as "0x10" or "abc" through ok; without
    // that flag such a key would come back as 0, which many of the ranges here accept.
    bool ok = false;
    const qint64 n = key.toLongLong(&ok);
    if (!ok || n < min || n > max)
        Fail(Entry(path, key),
             QStringLiteral("expected a key that is a whole number %1 to %2").arg(min).arg(max));
    return n;
}

// Each member of an object whose keys stand for numbers from min to max, in turn: f(its number, its
// value, its path).
template <class F>
void ForEachNumbered(const QJsonValue& v, const QString& path, qint64 min, qint64 max, F f) {
    // The object is kept in a local so the iterators stay valid for the whole loop. QJsonObject
    // goes through its keys in text order, not by number: "10" comes before "9". This order
    // decides which of two overlapping writes is applied last.
    const QJsonObject object = ObjectOf(v, path);
    for (auto it = object.begin(); it != object.end(); ++it)
        f(KeyNumber(it.key(), path, min, max), it.value(), Entry(path, it.key()));
}

// Both counts are inclusive, and equal counts ask for an exact length, which also selects the
// shorter message. The type is tested before the size, because a value that is not a list would
// convert to an empty one.
QByteArray BytesOf(const QJsonValue& v, const QString& path, qsizetype minCount, qsizetype maxCount) {
    const auto fail = [&] {
        Fail(path, minCount == maxCount
                       ? QStringLiteral("expected a list of %1 bytes (numbers 0 to 255)").arg(minCount)
                       : QStringLiteral("expected a list of %1 to %2 bytes (numbers 0 to 255)")
                             .arg(minCount)
                             .arg(maxCount));
    };
    if (!v.isArray() || v.toArray().size() < minCount || v.toArray().size() > maxCount)
        fail();
    QByteArray out;
    for (const QJsonValue& b : v.toArray()) {
        if (!b.isDouble() || b.toDouble() != std::floor(b.toDouble()) || b.toDouble() < 0 ||
            b.toDouble() > 255)
            fail();
        // The bytes are stored as char, so 200 may be held as a negative value. Callers that need
        // the number cast to uint8_t first, as ReadUnit does for the version and the status.
        out.append(static_cast<char>(b.toInt()));
    }
    return out;
}

// A cell: 1 to 4 bytes (the rest 0), or an unsigned 32-bit number stored low byte first.
Cell CellValueOf(const QJsonValue& v, const QString& path) {
    // Two spellings give the same cell: the number 300 is stored as 44, 1, 0, 0, and the list [44,
    // 1] gives the same because c starts as zeros. The number is tried first; anything else has to
    // pass as a list.
    const double d = v.toDouble();
    if (v.isDouble() && d == std::floor(d) && d >= 0 && d <= 4294967295.0)
        return CellOf(static_cast<uint32_t>(d));
    const QJsonArray bytes = v.toArray();
    bool valid = v.isArray() && !bytes.isEmpty() && bytes.size() <= 4;
    Cell c{};
    // The loop stops at the first bad entry, and since valid already includes the size check, i
    // never passes the four bytes of the cell.
    for (qsizetype i = 0; valid && i < bytes.size(); ++i) {
        const double b = bytes[i].toDouble();
        valid = bytes[i].isDouble() && b == std::floor(b) && b >= 0 && b <= 255;
        if (valid)
            c[i] = static_cast<uint8_t>(b);
    }
    if (!valid)
        Fail(path, QStringLiteral(
                       "expected a list of 1 to 4 bytes (numbers 0 to 255) or a number 0 to 4294967295"));
    return c;
}

// One figure, or a list of figures read in turn.
std::vector<int32_t> FiguresOf(const QJsonValue& v, const QString& path, qint64 min, qint64 max) {
    if (v.isDouble())
        return {static_cast<int32_t>(NumberOf(v, path, min, max))};
    const QJsonArray list = ArrayOf(v, path);
    if (list.isEmpty())
        Fail(path, QStringLiteral("expected a number or a list of at least one number"));
    std::vector<int32_t> out;
    for (qsizetype i = 0; i < list.size(); ++i)
        out.push_back(static_cast<int32_t>(NumberOf(list[i], Item(path, i), min, max)));
    return out;
}

// ---- What a scenario holds, read and checked before anything is applied ----

enum class UnitKind { Central, Standalone, Module };

// The file reader checks each write against size, so address plus length never passes the end.
// ApplyUnit relies on this when it replaces bytes in place.
struct BlockMemorySpec {
    int size = 0;
    std::vector<std::pair<int, QByteArray>> writes; // (address, bytes)
};

// One entry of "units" after checking. The defaults are what a unit gets when its key is absent;
// the optional members tell "not given" from a given zero, so a serial number of 0 is still
// written.
struct UnitSpec {
    int device = 0;
    // Slot 0 is the unit itself, central or standalone; 1 to 3 are its modules.
    int slot = 0;
    UnitKind kind = UnitKind::Central;
    uint8_t type = SimDefaults::CentralType;
    std::array<uint8_t, 3> version = SimDefaults::CentralIdent; // a module: major, minor, sub-code
    bool extended = true;
    std::optional<uint32_t> serial;
    // Empty means that the file gives no serial settings, and loadScenario then leaves those of
    // the unit alone.
    QString hearsAt;
    // Kept as a list in reading order rather than a map, so if a cell is named under both "cells"
    // and "memories", the entry from "memories" is applied later.
    std::vector<std::tuple<int, int, Cell>> cells;       // (memory type, cell, bytes)
    std::vector<std::tuple<int, int, QByteArray>> bytes; // (memory type, address, bytes)
    std::optional<BlockMemorySpec> blockMemory;
    std::optional<LoggerImageOptions> logger; // a data logger written as a ring, as its block memory
    std::map<int, SimChannel> channels;
    std::optional<std::array<uint8_t, 4>> status;
    bool infrared = false; // the whole memory of an infrared module of its generation
    QString preset; // a ready memory of the unit's kind (Presets below), or empty
    std::map<int, Cell> results;   // answers of the result read (command 11) by variable code
    std::map<int, uint8_t> decimals; // the decimals the result read gives, by variable code
    bool outputTest = false;       // answers the output test command (10)
};

// Present in ScenarioSpec only if the file has "modbus"; an empty object there still asks for a
// sensor, at the default slave address and with no registers from the file.
struct ModbusSpec {
    uint8_t address = protocol::ModbusDefaultSlave;
    std::map<uint16_t, uint16_t> registers;
};

// The checked content of a whole scenario. It holds plain values and no reference to the
// simulator, so reading can fail at any point without having touched the model.
struct ScenarioSpec {
    std::optional<uint8_t> fill;
    // Three states: unset is no module, false is a module that does not tunnel, true is one that
    // does. Test the optional itself, not its value, to find out whether there is a module.
    std::optional<bool> displayModuleTunnel; // the display/communication module, and whether it tunnels
    std::vector<UnitSpec> units;
    std::optional<ModbusSpec> modbus;
    std::vector<Fault> faults;
    // Empty means no chatter. ReadFault never stores an empty one, so this also serves as the test
    // for a second chatter; chatterMs counts only when this holds bytes.
    QByteArray chatter;
    int chatterMs = 0;
};

// 1,048,576 bytes. The size in the file is checked against it before memory of that size is
// allocated.
constexpr int MaxBlockMemory = 1 << 20;

// The ready memories a unit can take by name: the same units the tests build, so a scenario file shows
// a window what its tests see.
struct PresetRule {
    const char* name;
    UnitKind kind;
    const char* kindName;
    int lowType;
    int highType;
};
constexpr PresetRule Presets[] = {
    {"centralChannels", UnitKind::Central, "central unit", 224, 239},
    {"sensorUnit", UnitKind::Central, "central unit", 42, 46},
    {"standalone", UnitKind::Standalone, "standalone unit", 40, 47},
    {"electrochemical", UnitKind::Module, "module", 32, 39},
    {"temperature", UnitKind::Module, "module", 48, 63},
    {"input", UnitKind::Module, "module", 104, 111},
    {"multiChannel", UnitKind::Module, "module", 112, 127},
};

// "cells" comes here as memory type 0, and each member of "memories" with its own number, so both
// forms end in the same list.
void ReadCells(const QJsonValue& v, const QString& path, int memoryType, UnitSpec& unit) {
    ForEachNumbered(v, path, 0, 65535, [&](qint64 cell, const QJsonValue& value, const QString& at) {
        unit.cells.emplace_back(memoryType, static_cast<int>(cell), CellValueOf(value, at));
    });
}

// Each figure left out keeps the default of SimChannel. Signals are limited to the signed 24-bit
// range, -8388608 to 8388607, and values to the signed 16-bit range, -32768 to 32767.
std::map<int, SimChannel> ReadChannels(const QJsonValue& v, const QString& path) {
    std::map<int, SimChannel> channels;
    const QJsonObject all = ObjectOf(v, path);
    for (auto it = all.begin(); it != all.end(); ++it) {
        const QString at = Entry(path, it.key());
        const int number = static_cast<int>(KeyNumber(it.key(), path, 0, 255));
        const QJsonObject o = ObjectOf(it.value(), at);
        CheckKeys(o, at, {"signal", "value", "secondSignal"});
        SimChannel& c = channels[number];
        if (o.contains("signal"))
            c.signal = FiguresOf(o["signal"], Member(at, "signal"), -8388608, 8388607);
        if (o.contains("value"))
            c.value = FiguresOf(o["value"], Member(at, "value"), -32768, 32767);
        if (o.contains("secondSignal"))
            c.secondSignal = FiguresOf(o["secondSignal"], Member(at, "secondSignal"), -8388608, 8388607);
    }
    return channels;
}

// The order of reading matters: the slot gives the kind, the kind decides which of the other keys
// are allowed, and the type has to be known before "infrared" and "preset" are checked against it.
// Keep later checks below the values they use.
UnitSpec ReadUnit(const QJsonObject& o, const QString& path) {
    CheckKeys(o, path,
              {"device", "slot", "kind", "type", "version", "subCode", "extended", "serial", "hearsAt",
               "cells", "memories", "byteMemories", "blockMemory", "logger", "channels", "status",
               "infrared", "preset", "results", "decimals", "outputTest"});
    UnitSpec u;
    if (!o.contains("device"))
        Fail(path, QStringLiteral("a unit needs \"device\""));
    u.device = static_cast<int>(NumberOf(o["device"], Member(path, "device"), 0, SimModel::DeviceCount - 1));
    if (o.contains("slot"))
        u.slot = static_cast<int>(NumberOf(o["slot"], Member(path, "slot"), 0, 3));
    // A kind that is not given follows from the slot: 0 is a central unit, 2 a module. A
    // standalone unit therefore has to be named, since it shares slot 0 with the central one.
    u.kind = u.slot == 0 ? UnitKind::Central : UnitKind::Module;
    if (o.contains("kind")) {
        const QString kind = o["kind"].toString();
        const QString at = Member(path, "kind");
        if (kind == "central")
            u.kind = UnitKind::Central;
        else if (kind == "standalone")
            u.kind = UnitKind::Standalone;
        else if (kind == "module")
            u.kind = UnitKind::Module;
        else
            Fail(at, QStringLiteral("expected \"central\", \"standalone\" or \"module\""));
        // Both sides must agree: "module" at slot 0 and "central" at slot 2 are refused. Only a
        // kind written in the file can disagree, as the derived one follows the slot.
        if ((u.kind == UnitKind::Module) != (u.slot != 0))
            Fail(at, QStringLiteral("a module sits in slot 1 to 3, a central or standalone unit in slot 0"));
    }
    const bool module = u.kind == UnitKind::Module;
    // A central unit may leave the type out and keep the default; for the other kinds that default
    // would be the type of a central unit, so they have to give their own.
    if (o.contains("type"))
        u.type = static_cast<uint8_t>(NumberOf(o["type"], Member(path, "type"), 0, 255));
    else if (u.kind != UnitKind::Central)
        Fail(path, QStringLiteral("a standalone unit or a module needs \"type\""));
    // Set before "version" is read, because the identification of a central unit is no sensible
    // start for a module. A module without a version is 1.0 with sub-code 0.
    if (module)
        u.version = {1, 0, 0};
    if (o.contains("version")) {
        // A module gives two bytes, major and minor; its third place is the sub-code, which has
        // its own key. So [2, 5] with "subCode": 3 becomes 2, 5, 3. Other units give all three
        // bytes.
        const QByteArray v = BytesOf(o["version"], Member(path, "version"), module ? 2 : 3, module ? 2 : 3);
        for (qsizetype i = 0; i < v.size(); ++i)
            u.version[i] = static_cast<uint8_t>(v[i]);
    }
    if (o.contains("subCode")) {
        if (!module)
            Fail(Member(path, "subCode"), QStringLiteral("only a module has a sub-code"));
        u.version[2] = static_cast<uint8_t>(NumberOf(o["subCode"], Member(path, "subCode"), 0, 255));
    }
    if (o.contains("extended")) {
        if (u.kind == UnitKind::Module || !o["extended"].isBool())
            Fail(Member(path, "extended"), QStringLiteral("true or false, for a unit at slot 0 only"));
        u.extended = o["extended"].toBool();
    }
    // At most eight decimal digits. ApplyUnit stores the number in cell 3, low byte first.
    if (o.contains("serial"))
        u.serial = static_cast<uint32_t>(NumberOf(o["serial"], Member(path, "serial"), 0, 99999999));
    if (o.contains("hearsAt")) {
        u.hearsAt = o["hearsAt"].toString();
        // "38400,N,8,1" splits into the four parts asked for. A value that is not text reads as an
        // empty string, which gives one part, and so ends in the same error.
        if (u.hearsAt.split(QLatin1Char(',')).size() != 4)
            Fail(Member(path, "hearsAt"), QStringLiteral("expected serial settings such as \"38400,N,8,1\""));
    }

    if (o.contains("infrared")) {
        const QString at = Member(path, "infrared");
        if (!o["infrared"].isBool())
            Fail(at, QStringLiteral("true or false"));
        u.infrared = o["infrared"].toBool();
        // false is accepted for every unit; only true needs a module of a fitting type. ApplyUnit
        // then picks the memory by type: 16 to 20 one kind, 21 and 22 the other.
        if (u.infrared && !(module && u.type >= 16 && u.type <= 22))
            Fail(at, QStringLiteral("only a module of an infrared type (16 to 22) has an infrared memory"));
    }
    if (o.contains("preset")) {
        const QString at = Member(path, "preset");
        u.preset = o["preset"].toString();
        // Names are compared exactly, upper and lower case included. An unknown one is answered
        // with the full list from the table, so the message follows the table by itself.
        const auto preset = std::find_if(std::begin(Presets), std::end(Presets),
                                         [&](const PresetRule& r) { return u.preset == QLatin1String(r.name); });
        if (preset == std::end(Presets)) {
            QStringList names;
            for (const PresetRule& r : Presets)
                names << QLatin1String(r.name);
            Fail(at, QStringLiteral("expected one of %1").arg(names.join(", ")));
        }
        // The table holds one range per preset, 42 to 46 for "sensorUnit", but only 42, 43 and 46
        // in it are accepted; this extra test shuts out 44 and 45.
        const bool sensorUnitType = u.type == 42 || u.type == 43 || u.type == 46;
        if (u.kind != preset->kind || u.type < preset->lowType || u.type > preset->highType ||
            (u.preset == QLatin1String("sensorUnit") && !sensorUnitType))
            Fail(at, QStringLiteral("\"%1\" is for a %2 of types %3 to %4")
                         .arg(u.preset, QLatin1String(preset->kindName))
                         .arg(preset->lowType)
                         .arg(preset->highType));
    }
    if (o.contains("outputTest")) {
        if (!o["outputTest"].isBool())
            Fail(Member(path, "outputTest"), QStringLiteral("true or false"));
        u.outputTest = o["outputTest"].toBool();
    }
    // An answer is written like a cell, so {"5": 300} makes the result read of code 5 answer with
    // the bytes 44, 1, 0, 0.
    if (o.contains("results"))
        ForEachNumbered(o["results"], Member(path, "results"), 0, 255,
                        [&](qint64 code, const QJsonValue& value, const QString& at) {
                            u.results[static_cast<int>(code)] = CellValueOf(value, at);
                        });
    if (o.contains("decimals"))
        ForEachNumbered(o["decimals"], Member(path, "decimals"), 0, 255,
                        [&](qint64 code, const QJsonValue& value, const QString& at) {
                            // Kept apart from the results, so a code may have decimals without an
                            // answer in this file, or an answer without decimals.
                            u.decimals[static_cast<int>(code)] = static_cast<uint8_t>(NumberOf(value, at, 0, 7));
                        });
    if (o.contains("cells"))
        ReadCells(o["cells"], Member(path, "cells"), 0, u);
    // Remembers which memory types were given as cells. "memories" has to be read before
    // "byteMemories" for the conflict check below to see them.
    std::set<int> cellMemories;
    if (o.contains("memories")) {
        const QString at = Member(path, "memories");
        const QJsonObject memories = ObjectOf(o["memories"], at);
        for (auto it = memories.begin(); it != memories.end(); ++it) {
            const int type = static_cast<int>(KeyNumber(it.key(), at, 0, 255));
            cellMemories.insert(type);
            ReadCells(it.value(), Entry(at, it.key()), type, u);
        }
    }
    if (o.contains("byteMemories")) {
        const QString at = Member(path, "byteMemories");
        const QJsonObject memories = ObjectOf(o["byteMemories"], at);
        for (auto it = memories.begin(); it != memories.end(); ++it) {
            const int type = static_cast<int>(KeyNumber(it.key(), at, 0, 255));
            const QString memoryAt = Entry(at, it.key());
            // A memory type is addressed either by cell or by byte, never both. Type 0 is that of
            // "cells" and is refused even when the unit lists no cells.
            if (type == 0 || cellMemories.count(type))
                Fail(memoryAt,
                     QStringLiteral("memory type %1 holds cells; it cannot be addressed by byte").arg(type));
            const QJsonObject writes = ObjectOf(it.value(), memoryAt);
            for (auto w = writes.begin(); w != writes.end(); ++w) {
                const int address = static_cast<int>(KeyNumber(w.key(), memoryAt, 0, 65535));
                // One write holds 1 to 256 bytes; longer content is split over several addresses.
                u.bytes.emplace_back(type, address, BytesOf(w.value(), Entry(memoryAt, w.key()), 1, 256));
            }
            // An empty object is not the same as a missing one: the empty write at address 0 makes
            // ApplyUnit call setBytes for this type even though there is nothing to store.
            if (writes.isEmpty())
                u.bytes.emplace_back(type, 0, QByteArray());
        }
    }
    if (o.contains("blockMemory")) {
        const QString at = Member(path, "blockMemory");
        const QJsonObject b = ObjectOf(o["blockMemory"], at);
        CheckKeys(b, at, {"size", "bytes"});
        if (!b.contains("size"))
            Fail(at, QStringLiteral("a block memory needs \"size\" (bytes)"));
        // The size is settled first because the limits of the writes depend on it. With a size of
        // 1048576, a write at 1048570 may hold 6 bytes at most, and the last address allowed is
        // 1048575.
        BlockMemorySpec spec;
        spec.size =
            static_cast<int>(NumberOf(b["size"], Member(at, "size"), SimModel::BlockBytes, MaxBlockMemory));
        if (b.contains("bytes")) {
            const QString bytesAt = Member(at, "bytes");
            const QJsonObject writes = ObjectOf(b["bytes"], bytesAt);
            for (auto w = writes.begin(); w != writes.end(); ++w) {
                const int address = static_cast<int>(KeyNumber(w.key(), bytesAt, 0, spec.size - 1));
                const QByteArray bytes = BytesOf(w.value(), Entry(bytesAt, w.key()), 1, spec.size - address);
                spec.writes.emplace_back(address, bytes);
            }
        }
        u.blockMemory = spec;
    }
    if (o.contains("logger")) {
        const QString at = Member(path, "logger");
        // Both end up in the unit's one blockMemory, where the second would replace the first. The
        // check works only because "blockMemory" is read before "logger".
        if (u.blockMemory)
            Fail(at, QStringLiteral("a unit holds a logger or a block memory, not both"));
        const QJsonObject l = ObjectOf(o["logger"], at);
        CheckKeys(l, at, {"seed", "firstStart", "interval", "usedBlocks", "writePointer", "blocksPerRun", "variableType"});
        // Keys left out keep the defaults of LoggerImageOptions, so an empty object is a complete
        // logger.
        LoggerImageOptions options;
        if (l.contains("seed"))
            options.seed = static_cast<uint32_t>(NumberOf(l["seed"], Member(at, "seed"), 0, 4294967295));
        if (l.contains("firstStart")) {
            const QDateTime start = QDateTime::fromString(l["firstStart"].toString(), Qt::ISODate);
            if (!start.isValid() || start.date().year() < 2000 || start.date().year() > 2099)
                Fail(Member(at, "firstStart"),
                     QStringLiteral("expected a time such as \"2024-03-05T10:00:00\" in 2000 to 2099"));
            // Takes the date and clock time as written and labels them UTC, so the image is the
            // same on computers in different time zones: 10:00 in the file is 10:00 UTC in the
            // options.
            options.firstStart = QDateTime(start.date(), start.time(), Qt::UTC);
        }
        if (l.contains("interval"))
            options.interval = static_cast<int>(NumberOf(l["interval"], Member(at, "interval"), 1, 65535));
        if (l.contains("variableType"))
            options.variableType = static_cast<int>(NumberOf(l["variableType"], Member(at, "variableType"), 0, 63));
        if (l.contains("usedBlocks"))
            options.usedBlocks =
                static_cast<int>(NumberOf(l["usedBlocks"], Member(at, "usedBlocks"), 0, LoggerBlockCount));
        if (l.contains("writePointer"))
            options.writePointer =
                static_cast<int>(NumberOf(l["writePointer"], Member(at, "writePointer"), 0, LoggerBlockCount - 1));
        if (l.contains("blocksPerRun"))
            options.blocksPerRun =
                static_cast<int>(NumberOf(l["blocksPerRun"], Member(at, "blocksPerRun"), 0, LoggerBlockCount));
        u.logger = options;
    }
    if (o.contains("channels"))
        u.channels = ReadChannels(o["channels"], Member(path, "channels"));
    if (o.contains("status")) {
        // Exactly four bytes, so the fixed indexes 0 to 3 below are always there.
        const QByteArray s = BytesOf(o["status"], Member(path, "status"), 4, 4);
        u.status = std::array<uint8_t, 4>{static_cast<uint8_t>(s[0]), static_cast<uint8_t>(s[1]),
                                          static_cast<uint8_t>(s[2]), static_cast<uint8_t>(s[3])};
    }
    return u;
}

// A slave address in Modbus is 1 to 247; 0 is the broadcast address and belongs to no single
// slave. Register numbers and values each fill 16 bits, which is what the limits of 65535 stand
// for.
ModbusSpec ReadModbus(const QJsonObject& o, const QString& path) {
    CheckKeys(o, path, {"address", "registers"});
    ModbusSpec m;
    if (o.contains("address"))
        m.address = static_cast<uint8_t>(NumberOf(o["address"], Member(path, "address"), 1, 247));
    if (o.contains("registers"))
        ForEachNumbered(o["registers"], Member(path, "registers"), 0, 65535,
                        [&](qint64 number, const QJsonValue& value, const QString& at) {
                            m.registers[static_cast<uint16_t>(number)] = static_cast<uint16_t>(NumberOf(value, at, 0, 65535));
                        });
    return m;
}

// A fault of the list "faults"; chatter is kept apart, as it answers no frame.
void ReadFault(const QJsonObject& o, const QString& path, ScenarioSpec& spec) {
    // The names the file uses on the left, the simulator's kinds on the right. The names in the
    // error message below come from this map, so a new kind appears there without further work;
    // keys of its own go into the switch.
    static const std::map<QString, FaultKind> kinds = {
        {"silent", FaultKind::Silence}, {"garble", FaultKind::WrongEcho}, {"surplus", FaultKind::Surplus},
        {"noise", FaultKind::Noise},    {"late", FaultKind::Late},        {"split", FaultKind::Split},
        {"badCrc", FaultKind::BadCrc},  {"unplug", FaultKind::Unplug},   {"powerCycle", FaultKind::PowerCycle},
        {"lost", FaultKind::LostRequest},
    };
    const QString kindName = o["kind"].toString();
    // Handled before the map is searched, as chatter has no FaultKind and ends up in its own two
    // members of the scenario rather than in the fault list.
    if (kindName == "chatter") {
        CheckKeys(o, path, {"kind", "intervalMs", "bytes"});
        if (!spec.chatter.isEmpty())
            Fail(path, QStringLiteral("a scenario has one chatter at most"));
        if (!o.contains("intervalMs"))
            Fail(path, QStringLiteral("chatter needs \"intervalMs\""));
        spec.chatterMs = static_cast<int>(NumberOf(o["intervalMs"], Member(path, "intervalMs"), 1, 3600000));
        // Without "bytes" the chatter is the single byte 0x55. Given bytes must number at least
        // one, so the stored chatter is never empty.
        spec.chatter =
            o.contains("bytes") ? BytesOf(o["bytes"], Member(path, "bytes"), 1, 256) : QByteArray(1, 0x55);
        return;
    }
    // The kind is looked up before the keys are checked, because the keys allowed depend on it. A
    // missing or misspelt kind is thus reported as such and not as an unknown key.
    const auto kind = kinds.find(kindName);
    if (kind == kinds.end()) {
        QStringList names{"chatter"};
        for (const auto& [name, k] : kinds)
            names << name;
        Fail(Member(path, "kind"), QStringLiteral("expected one of %1").arg(names.join(", ")));
    }
    // These keys fit each fault; the switch adds those that mean something for one kind only.
    // "count" is accepted for "surplus", "noise" and "split", for instance, but refused for
    // "late".
    QStringList known{"kind", "device", "slot", "command", "after", "frames"};
    switch (kind->second) {
    case FaultKind::WrongEcho:
        known << "byte";
        break;
    case FaultKind::Surplus:
    case FaultKind::Noise:
        known << "count";
        break;
    case FaultKind::Late:
        known << "delayMs";
        break;
    case FaultKind::Split:
        known << "count"
              << "delayMs";
        break;
    default:
        break;
    }
    CheckKeys(o, path, known);
    Fault f;
    f.kind = kind->second;
    // The file can only give 1 or more, so -1 reaches the simulator only if "frames" was left out.
    f.frames = -1;
    // An absent key leaves the member as it is, so the defaults of Fault, and the -1 set above,
    // stay in force.
    const auto number = [&](const char* key, int& into, qint64 min, qint64 max) {
        if (o.contains(key))
            into = static_cast<int>(NumberOf(o[key], Member(path, key), min, max));
    };
    number("device", f.device, 0, SimModel::DeviceCount - 1);
    // Wider than the 0 to 3 of a unit. Neither device nor slot is compared with the units listed,
    // so a fault may name a place where this scenario sets up nothing.
    number("slot", f.slot, 0, 15);
    number("command", f.command, 0, 255);
    number("after", f.after, 0, 1000000000);
    number("frames", f.frames, 1, 1000000000);
    // Read for every kind without a further test: CheckKeys has already refused these three keys
    // wherever the switch did not add them.
    number("byte", f.byteIndex, 0, 255);
    number("count", f.count, 1, 4096);
    number("delayMs", f.delayMs, 0, 600000);
    spec.faults.push_back(f);
}

// Works on the JSON alone and returns only when every part has passed. The first error found ends
// the reading, so a file with several mistakes reports them one at a time.
ScenarioSpec ReadScenario(const QJsonObject& o) {
    CheckKeys(o, {}, {"description", "fill", "units", "modbus", "displayModule", "faults"});
    ScenarioSpec spec;
    if (o.contains("displayModule")) {
        const QJsonObject d = ObjectOf(o["displayModule"], QStringLiteral("displayModule"));
        CheckKeys(d, QStringLiteral("displayModule"), {"tunnel"});
        if (d.contains("tunnel") && !d["tunnel"].isBool())
            Fail(QStringLiteral("displayModule.tunnel"), QStringLiteral("true or false"));
        // An absent "tunnel" reads as false. The assignment sets the optional in either case,
        // which is what marks the module as present.
        spec.displayModuleTunnel = d["tunnel"].toBool(false);
    }
    if (o.contains("description") && !o["description"].isString())
        Fail(QStringLiteral("description"), QStringLiteral("expected a text"));
    if (o.contains("fill"))
        spec.fill = static_cast<uint8_t>(NumberOf(o["fill"], QStringLiteral("fill"), 0, 255));
    // Each device and slot pair taken so far. It serves two checks: insert() reports a pair given
    // twice, and the loop after the list looks up the unit at slot 0 for each module.
    std::set<std::pair<int, int>> places;
    if (o.contains("units")) {
        const QJsonArray units = ArrayOf(o["units"], QStringLiteral("units"));
        for (qsizetype i = 0; i < units.size(); ++i) {
            const QString at = Item(QStringLiteral("units"), i);
            UnitSpec u = ReadUnit(ObjectOf(units[i], at), at);
            if (!places.insert({u.device, u.slot}).second)
                Fail(at, QStringLiteral("device %1 slot %2 is given twice").arg(u.device).arg(u.slot));
            spec.units.push_back(std::move(u));
        }
        // Runs only after the whole list has been read, so the check accepts a module listed
        // before the unit it belongs to.
        for (const UnitSpec& u : spec.units)
            if (u.slot != 0 && !places.count({u.device, 0}))
                Fail(QStringLiteral("units"),
                     QStringLiteral("the module at device %1 slot %2 needs a unit at slot 0")
                         .arg(u.device)
                         .arg(u.slot));
    }
    if (o.contains("modbus"))
        spec.modbus = ReadModbus(ObjectOf(o["modbus"], QStringLiteral("modbus")), QStringLiteral("modbus"));
    if (o.contains("faults")) {
        const QJsonArray faults = ArrayOf(o["faults"], QStringLiteral("faults"));
        for (qsizetype i = 0; i < faults.size(); ++i) {
            const QString at = Item(QStringLiteral("faults"), i);
            // Adds to spec directly instead of returning a fault, since an entry may be a chatter,
            // which goes elsewhere.
            ReadFault(ObjectOf(faults[i], at), at, spec);
        }
    }
    return spec;
}

// Runs after the builders of the unit and its preset. The steps go from general to particular: the
// ready infrared memory first, then the serial number, then single cells and bytes, so that what
// the file spells out is written last. Moving the ready memory down would put it over the file's
// own cells.
void ApplyUnit(const UnitSpec& u, SimModel& m) {
    SimUnit& unit = m.unit(u.device, u.slot);
    if (u.infrared)
        WriteInfraredMemory(m, u.device, u.slot, u.type >= 21 ? QuarelInfraredMemory() : ClassicInfraredMemory());
    // Written before the cells of the file, so an explicit cell 3 there comes later than "serial".
    if (u.serial)
        m.setCell(u.device, u.slot, 3, CellOf(*u.serial));
    for (const auto& [type, cell, bytes] : u.cells)
        m.setCell(u.device, u.slot, cell, bytes, type);
    for (const auto& [type, address, bytes] : u.bytes)
        m.setBytes(u.device, u.slot, type, address, bytes);
    if (u.blockMemory) {
        // Bytes the file does not mention hold the model's fill value, which loadScenario sets
        // before any unit is applied. Each replace() swaps as many bytes as it puts in, so the
        // memory keeps its size.
        unit.blockMemory = QByteArray(u.blockMemory->size, static_cast<char>(m.fill));
        for (const auto& [address, bytes] : u.blockMemory->writes)
            unit.blockMemory.replace(address, bytes.size(), bytes);
    }
    if (u.logger)
        unit.blockMemory = GenerateLoggerImage(*u.logger);
    // Replaces the whole channel under that number, including figures a preset gave it and the
    // file leaves out. Channels the file does not name stay as they are.
    for (const auto& [number, channel] : u.channels)
        unit.channels[number] = channel;
    if (u.status)
        unit.status = *u.status;
    // Filed under the pair of command and variable code, so code 5 becomes the entry {11, 5}.
    for (const auto& [code, answer] : u.results)
        unit.readings[{11, code}] = answer;
    for (const auto& [code, decimals] : u.decimals)
        unit.resultDecimals[code] = decimals;
    if (u.outputTest)
        ForceCommand(m);
}

} // namespace

// Checks everything through ReadScenario, then builds: fill, units in the order of the file,
// display module, Modbus sensor, and the faults and chatter last. A ScenarioError thrown by the
// reading leaves the simulator as it was; keep that call ahead of the first configure().
UnitScenario AnalyserSim::loadScenario(const QJsonObject& scenario) {
    const ScenarioSpec spec = ReadScenario(scenario);
    UnitScenario units(*this);
    // Comes before the units because ApplyUnit fills the unnamed part of a block memory with this
    // value.
    if (spec.fill)
        configure([&](SimModel& m) { m.fill = *spec.fill; });
    for (const UnitSpec& u : spec.units) {
        switch (u.kind) {
        case UnitKind::Central:
            if (u.preset == QLatin1String("centralChannels")) {
                CentralUnitWithChannels(units, u.device, u.type, u.version);
            } else {
                // A sensor unit starts as an ordinary central unit, and the preset adds its cells
                // and live values on top, so the plain unit has to be set up first.
                units.centralUnit(u.device, u.type, u.version, u.extended);
                if (u.preset == QLatin1String("sensorUnit")) {
                    SensorUnitCells(units, u.device, u.type);
                    SensorUnitLive(units, u.device);
                }
            }
            break;
        case UnitKind::Standalone:
            if (u.preset == QLatin1String("standalone")) {
                StandaloneAnalyser(units, u.device, u.type);
                StandaloneSettingsCells(units, u.device);
            } else {
                units.standaloneUnit(u.device, u.type, u.version);
            }
            // The service window of a stand-alone analyser opens after the extended identification.
            if (u.extended)
                units.answersExtendedIdentification(u.device);
            break;
        case UnitKind::Module:
            if (u.preset == QLatin1String("electrochemical"))
                ElectrochemicalModule(units, u.device, u.slot, u.version[0], u.version[1], u.type);
            else if (u.preset == QLatin1String("temperature"))
                TemperatureModule(units, u.device, u.slot, u.type);
            else if (u.preset == QLatin1String("input"))
                InputModule(units, u.device, u.slot, u.type);
            else if (u.preset == QLatin1String("multiChannel"))
                MultiChannelModule(units, u.device, u.slot, u.type);
            else
                units.module(u.device, u.slot, u.type, u.version[0], u.version[1], u.version[2]);
            break;
        }
        // Follows the builder in the switch, which has set up the unit at this device and slot by
        // now.
        if (!u.hearsAt.isEmpty())
            units.hearsAt(u.device, u.slot, u.hearsAt);
        // After the switch on purpose: the preset has written its memory, and the file's own
        // cells, channels and status now go over it. A scenario can so take a preset and change a
        // few values.
        configure([&](SimModel& m) { ApplyUnit(u, m); });
    }
    // Tests whether the optional is set, not what it holds: {"tunnel": false} also installs the
    // module and its panel.
    if (spec.displayModuleTunnel) {
        units.displayModule(*spec.displayModuleTunnel);
        configure([](SimModel& m) { InstallDisplayPanel(m, std::make_shared<SimDisplayPanel>()); });
    }
    if (spec.modbus) {
        units.modbusSensor(spec.modbus->address);
        configure([&](SimModel& m) {
            for (const auto& [reg, value] : spec.modbus->registers)
                m.modbus.registers[reg] = value;
        });
    }
    for (const Fault& f : spec.faults)
        addStandingFault(f);
    if (!spec.chatter.isEmpty())
        setChatter(spec.chatter, spec.chatterMs);
    return units;
}

// Reads the file, reports JSON errors by line and column, and leaves the content to the overload
// for an object. Errors leave here as a ScenarioError that starts with the path.
UnitScenario AnalyserSim::loadScenario(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ScenarioError(path + QStringLiteral(": cannot read: ") + file.errorString());
    const QByteArray text = file.readAll();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError) {
        const QByteArray before = text.left(error.offset);
        const auto line = before.count('\n') + 1;
        const auto column = error.offset - (before.lastIndexOf('\n') + 1) + 1;
        throw ScenarioError(QStringLiteral("%1: not valid JSON at line %2, column %3: %4")
                                .arg(path)
                                .arg(line)
                                .arg(column)
                                .arg(error.errorString()));
    }
    // A list is valid JSON at the top too, and document.object() would turn it into an empty
    // object, a scenario without any units.
    if (!document.isObject())
        throw ScenarioError(path + QStringLiteral(": expected an object {...} at the top"));
    try {
        return loadScenario(document.object());
    } catch (const ScenarioError& e) {
        // The inner overload knows only the place inside the scenario. The errors thrown above
        // already carry the path and lie outside the try, so it is never put in front twice.
        throw ScenarioError(path + QStringLiteral(": ") + QString::fromStdString(e.what()));
    }
}

} // namespace tervo::sim
