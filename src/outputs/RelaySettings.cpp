/*
 * Reads and saves a unit's relay settings, builds the lists of modes a relay can have, and
 * converts thresholds, levels and status bits for display. ReadRelaySettings chooses the cell
 * layout by s.standalone, which must be set first; SaveRelaySettings writes the edited values back
 * and stores them. The mode code links the parts: FollowedOutput derives an output from it,
 * ReadFollowedOutputRange loads that output's range, and ThresholdInUnits needs this range to show
 * a threshold in units. Mode texts are built first, and the mode lists then pick from them.
 */
#include "outputs/RelaySettings.h"

#include "core/AppContext.h"
#include "core/Conversions.h"
#include "core/OperationScope.h"
#include "core/UnitKinds.h"
#include "core/VariableNames.h"
#include "link/Commands.h"
#include "link/Exchange.h"
#include "link/LinkFacts.h"
#include "link/UnitRoute.h"
#include "outputs/CellAccess.h"
#include "outputs/OutputSettings.h"
#include "variables/VariableState.h"
#include "variables/VariableTable.h"

namespace tervo {

namespace {

constexpr int VocSlot = 4;
constexpr int NamedSourceLimit = 62; // sources below this add their name to the mode texts
constexpr uint8_t StatusSubCommand = 1;

// Thresholds of a relay's cell: OFF in bytes 0-1, ON in bytes 2-3, taken as they are (a value above
// the scale too, so that a save writes it back as read).
void LoadThresholds(RelaySettings& s, int relay, const std::array<uint8_t, 4>& d) {
    // Low byte first, in tenths of a percent: bytes 244 and 1 give 500, which is 50 %.
    s.Off[relay].load(d[0] + 256 * d[1]);
    s.On[relay].load(d[2] + 256 * d[3]);
}

QString Text(AppContext& ctx, const char* key) {
    return ctx.dict().value(QLatin1String(key));
}

QString SourceName(AppContext& ctx, int source) {
    const LinkFacts& ls = LinkFactsOf(ctx);
    return VariableNameByType(source, UnitTypeCode(ctx), ls.UnitTable[CurrentUnit(ctx).device % LinkFacts::DeviceCount][VocSlot][0]);
}

} // namespace

QString RelaySourceName(AppContext& ctx, int source, bool standalone) {
    if (!standalone)
        return SourceName(ctx, source);
    const auto& names = VariablesOf(ctx).XyzGasNames;
    return VariableNameByChannels(source, {names[0], names[1], names[2]});
}

bool ReadRelaySettings(AppContext& ctx, RelaySettings& s) {
    std::array<uint8_t, 4> d{};
    const int n = s.count();
    // Stand-alone units pack one byte per relay into cells 10 and 11. Other units alternate: the
    // thresholds of relay k are in cell 6 + 2k, its mode in byte 0 of cell 7 + 2k, so relay 1 uses
    // cells 8 and 9.
    if (s.standalone) {
        for (int k = 0; k < n; ++k) {
            if (!ReadOutputCell(ctx, 6 + k, d))
                return false;
            LoadThresholds(s, k, d);
        }
        if (!ReadOutputCell(ctx, 10, d))
            return false;
        for (int k = 0; k < n; ++k)
            s.Mode[k].load(d[k]);
        if (!ReadOutputCell(ctx, 11, d))
            return false;
        for (int k = 0; k < n; ++k)
            s.PhaseMask[k].load(d[k]);
    } else {
        for (int k = 0; k < n; ++k) {
            if (!ReadOutputCell(ctx, 6 + 2 * k, d))
                return false;
            LoadThresholds(s, k, d);
        }
        for (int k = 0; k < n; ++k) {
            if (!ReadOutputCell(ctx, 7 + 2 * k, d))
                return false;
            s.Mode[k].load(d[0]);
        }
    }
    // The sources: a failed read leaves them as "no variable", which only hides the unit texts.
    const int halves = s.standalone ? 1 : 2;
    for (int half = 0; half < halves; ++half) {
        if (ReadOutputCell(ctx, OutputCell::Sources + half, d)) {
            for (int i = 0; i < 4; ++i)
                s.Source[4 * half + i] = d[i];
        }
    }
    // Sources and range flags belong to the outputs; they are only read here, and
    // SaveRelaySettings does not write them.
    for (int half = 0; half < halves; ++half) {
        if (!ReadOutputCell(ctx, OutputCell::RangeFlags + half, d))
            return false;
        for (int i = 0; i < 4; ++i)
            s.FullRange[4 * half + i] = d[i] == 0;
    }
    return true;
}

SaveResult SaveRelaySettings(AppContext& ctx, const RelaySettings& s) {
    const OperationScope busy(ctx, nullptr, OperationScope::Busy);
    const int n = s.count();
    const auto thresholds = [&](int k, int cell) {
        return [&ctx, &s, k, cell] {
            const int off = s.Off[k].edited;
            const int on = s.On[k].edited;
            return WriteCellData(ctx, cell, static_cast<uint8_t>(off & 0xFF), static_cast<uint8_t>(off >> 8),
                                 static_cast<uint8_t>(on & 0xFF), static_cast<uint8_t>(on >> 8))
                .ok;
        };
    };
    const auto bytesOf = [&](const std::array<ValuePair<int>, MaxRelays>& values) {
        return std::array<uint8_t, 4>{static_cast<uint8_t>(values[0].edited), static_cast<uint8_t>(values[1].edited),
                                      static_cast<uint8_t>(values[2].edited), static_cast<uint8_t>(values[3].edited)};
    };
    SaveSequence seq;
    int step = 1;
    if (s.standalone) {
        for (int k = 0; k < n; ++k)
            seq.add(step++, QStringLiteral("cell %1").arg(6 + k), thresholds(k, 6 + k));
        for (const auto& [cell, values] : {std::pair{10, &s.Mode}, std::pair{11, &s.PhaseMask}}) {
            const std::array<uint8_t, 4> b = bytesOf(*values);
            // cell and b are copied because they end with this loop pass, before seq.run() uses
            // the step.
            seq.add(step++, QStringLiteral("cell %1").arg(cell),
                    [&ctx, cell = cell, b] { return WriteCellData(ctx, cell, b[0], b[1], b[2], b[3]).ok; });
        }
    } else {
        for (int k = 0; k < n; ++k)
            seq.add(step++, QStringLiteral("cell %1").arg(6 + 2 * k), thresholds(k, 6 + 2 * k));
        for (int k = 0; k < n; ++k) {
            seq.add(step++, QStringLiteral("cell %1").arg(7 + 2 * k), [&ctx, &s, k] {
                return WriteCellByte(ctx, 7 + 2 * k, 0, static_cast<uint8_t>(s.Mode[k].edited));
            });
        }
    }
    seq.add(step, QStringLiteral("store"), [&ctx] { return SendStoreSettings(ctx); });
    return seq.run();
}

int FollowedOutput(int mode) {
    // Strips the inversion, so InvertedMode + 3 follows output 3 just as mode 3 does; the mask
    // requires InvertedMode to be a power of two. Mode 12 gives -1. The test on 256 rejects codes
    // wider than a byte, whose low bits could look like an output.
    const int function = mode & (InvertedMode - 1);
    return function < 8 && mode < 256 ? function : -1;
}

bool ReadFollowedOutputRange(AppContext& ctx, RelaySettings& s, int relay) {
    // Uses the edited mode, so it has to run again when the user picks another one. Modes without
    // an output need no exchange and get scale 1; a failed read leaves the previous range and
    // scale in place.
    const int n = FollowedOutput(s.Mode[relay].edited);
    if (n < 0) {
        s.Scale[relay] = 1;
        return true;
    }
    std::array<uint8_t, 4> d{};
    if (!ReadOutputCell(ctx, OutputCell::Range(n), d))
        return false;
    s.RangeMin[relay] = DecodeSigned16(d[0], d[1]);
    s.RangeMax[relay] = DecodeSigned16(d[2], d[3]);
    // Raw units per percent: a range of 400 to 2000 gives 16. An empty range gives 0, which
    // ThresholdInUnits tests for.
    s.Scale[relay] = static_cast<float>(s.RangeMax[relay] - s.RangeMin[relay]) / 100.0f;
    return true;
}

uint8_t RelayTestByte(bool onNow) {
    // The test drives the relay to the opposite state: the switch-on part is added only when the
    // relay is off now.
    return static_cast<uint8_t>(RelayTestSeconds + (onNow ? 0 : RelayTestSwitchOn));
}

// ---- Mode lists ----

ModeTexts CentralModeTexts(AppContext& ctx, int hardwareVariant, const RelaySettings& s, int /*unitType*/) {
    ModeTexts t;
    const OutputBoard board = hardwareVariant == 1 ? OutputBoard::CurrentOnly : OutputBoard::Mixed;
    for (int m = 0; m < 8; ++m) {
        t.text[m] = Text(ctx, "frmRel_036") + u' ' + OutputName(m, board);
        // On a current-only board the even outputs are currents too, so they use description keys
        // of their own, such as frmRel_035_2a.
        const bool alternative = hardwareVariant == 1 && m % 2 == 0;
        t.description[m] = ctx.dict().value(QStringLiteral("frmRel_035_%1%2").arg(m).arg(alternative ? "a" : ""));
        t.explanationKey[m] = QStringLiteral("frmRel_010");
    }
    // Text key and explanation key of the modes from 8 on, indexed by mode - 8, so CentralLastMode
    // must not pass 14.
    const std::array<std::array<const char*, 2>, 7> further{{{"frmRel_007", "frmRel_011"},
                                                             {"frmRel_007", "frmRel_012"},
                                                             {"frmRel_008", "frmRel_013"},
                                                             {"frmRel_017", "frmRel_018"},
                                                             {"frmRel_024", "frmRel_026"},
                                                             {"frmRel_025", "frmRel_027"},
                                                             {"frmRel_009", "frmRel_014"}}};
    for (int m = 8; m <= CentralLastMode; ++m) {
        const auto& f = further[m - 8];
        t.text[m] = Text(ctx, f[0]);
        if (m == 8 || m == 9)
            t.text[m] += QStringLiteral(" IN%1").arg(m - 7);
        t.description[m] = ctx.dict().value(QStringLiteral("frmRel_035_%1").arg(m));
        t.explanationKey[m] = QLatin1String(f[1]);
    }
    for (int m = 0; m < 8; ++m) {
        if (s.Source[m] < NamedSourceLimit) {
            const QString name = QStringLiteral(" - ") + SourceName(ctx, s.Source[m]);
            t.text[m] += name;
            t.description[m] += name;
        }
    }
    return t;
}

// A mode can be listed with its text and still be refused: 12 and 13 are refused for small central
// units but never replaced by dashes in CentralModeList.
bool CentralModeRefused(int mode, int unitType) {
    if (unitType == UnitTypes::MiniKolva)
        return mode >= 2 && mode <= 7;
    if (IsSmallCentralUnit(unitType))
        return mode == 1 || (mode >= 3 && mode <= 7) || mode == 9 || mode == 12 || mode == 13;
    return false;
}

QList<ModeEntry> CentralModeList(const ModeTexts& texts, int unitType) {
    QList<ModeEntry> list;
    for (int m = 0; m <= CentralLastMode; ++m) {
        const bool hidden = (unitType == UnitTypes::MiniKolva && m >= 2 && m <= 7) ||
                            ((IsTervoirEUnit(unitType) || IsStandaloneAnalyser(unitType)) &&
                             (m == 1 || (m >= 3 && m <= 7) || m == 9));
        // Hidden modes stay in the list as dashes, which keeps each list position equal to its
        // mode code.
        list.append({m, hidden ? QStringLiteral("---") : texts.text[m]});
    }
    return list;
}

ModeTexts StandaloneModeTexts(AppContext& ctx, const RelaySettings& s, int /*unitType*/) {
    ModeTexts t;
    for (int c = 0; c < 8; ++c) {
        t.text[c] = Text(ctx, "frmRel_036") + u' ' + OutputName(c, OutputBoard::Mixed);
        t.description[c] = ctx.dict().value(QStringLiteral("frmRel_035_%1").arg(c));
        t.explanationKey[c] = QStringLiteral("frmRel_010");
    }
    const std::array<const char*, 4> inputExplanations{"frmRel_011", "frmRel_012", "frmRel_013a", "frmRel_014a"};
    for (int c = 8; c <= 11; ++c) {
        t.text[c] = Text(ctx, "frmRel_007") + QStringLiteral(" IN%1").arg(c - 7);
        t.description[c] = ctx.dict().value(QStringLiteral("frmRel_035_%1d").arg(c));
        t.explanationKey[c] = QLatin1String(inputExplanations[c - 8]);
    }
    t.text[12] = Text(ctx, "frmRel_038");
    t.explanationKey[12] = QStringLiteral("frmRel_038");
    t.text[13] = Text(ctx, "frmRel_009");
    t.explanationKey[13] = QStringLiteral("frmRel_009");
    t.explanationKey[14] = QStringLiteral("frmRel_038");
    for (int c = 12; c <= 14; ++c)
        t.description[c] = ctx.dict().value(QStringLiteral("frmRel_035_%1d").arg(c));
    const QString inverted = Text(ctx, "frmRel_043");
    // Copied before the variable names are appended below, so inverted modes carry no variable
    // name. Inverted inputs take the keys frmRel_039 to frmRel_042: c = 9 gives 39 + 1 = 40.
    for (int c = 0; c <= 11; ++c) {
        t.text[InvertedMode + c] = t.text[c] + inverted;
        t.description[InvertedMode + c] = t.description[c] + inverted;
        t.explanationKey[InvertedMode + c] =
            c < 8 ? QStringLiteral("frmRel_010") : QStringLiteral("frmRel_0%1").arg(39 + c - 8);
    }
    t.explanationKey[140] = QStringLiteral("frmRel_038");
    t.explanationKey[141] = QStringLiteral("frmRel_009");
    for (int c = 0; c < 4; ++c) {
        if (s.Source[c] < NamedSourceLimit) {
            const QString name = QStringLiteral(" - ") + SourceName(ctx, s.Source[c]);
            t.text[c] += name;
            t.description[c] += name;
        }
    }
    return t;
}

QList<ModeEntry> StandaloneModeList(const ModeTexts& texts) {
    QList<ModeEntry> list;
    const auto leftOut = [](int c) {
        return c == 0 || (c >= 2 && c <= 7) || c == 13 || c == 128 || (c >= 130 && c <= 135);
    };
    // Of the output modes, 1 and 129 can pass. Mode 13 is skipped in the scan and appended after
    // it, so that it ends the list. Codes without a text, such as 14, drop out. The text array has
    // to reach index 200.
    for (int c = 0; c <= 200; ++c) {
        if (!leftOut(c) && !texts.text[c].isEmpty())
            list.append({c, texts.text[c]});
    }
    list.append({13, texts.text[13]});
    return list;
}

int FindModeEntry(const QList<ModeEntry>& list, int code) {
    // Starts at 1 because 0 is also the answer for an unknown code; a caller cannot tell the first
    // entry from no match.
    for (qsizetype i = 1; i < list.size(); ++i) {
        if (list[i].code == code)
            return static_cast<int>(i);
    }
    return 0;
}

// ---- Thresholds, sliders, units, levels ----

std::pair<int, int> OffMoved(int off, int on) {
    // The threshold just moved wins and drags the other along, so OFF does not end above ON: OFF
    // moved to 600 with ON at 500 gives 600 for both.
    return {off, on < off ? off : on};
}

std::pair<int, int> OnMoved(int off, int on) {
    return {off > on ? on : off, on};
}

std::optional<int> ParseThresholdPercent(const QString& text) {
    bool ok = false;
    const double v = LocaleNumber(text, &ok);
    if (!ok || v < 0 || v > 100)
        return std::nullopt;
    // Tenths of a percent, halves to even: 12.25 gives 122.5 and so 122.
    return static_cast<int>(RoundHalfEven(v * 10));
}

QString ThresholdPercentText(int threshold) {
    return PlainNumber(threshold / 10.0);
}

QString ThresholdSummaryText(int threshold) {
    return FormatFixed(threshold / 10.0, 1) + u'%';
}

QString ThresholdInUnits(AppContext& ctx, const RelaySettings& s, int relay, int threshold) {
    if (s.Scale[relay] == 0)
        return QStringLiteral("0,0");
    const int n = FollowedOutput(s.Mode[relay].edited);
    const int source = n >= 0 ? s.Source[n] : 255;
    if (n >= 0 && source < 64) {
        // Linear between the range ends: a threshold of 500 on a range of 400 to 2000 gives raw
        // 1200.
        const float raw = static_cast<float>(s.RangeMin[relay]) +
                          static_cast<float>(threshold) / 1000.0f *
                              static_cast<float>(s.RangeMax[relay] - s.RangeMin[relay]);
        const int decimals = VariableTableOf(ctx)[source].Decimals;
        return FormatRawValue(ctx, raw, decimals);
    }
    // The same line in hundredths of the raw value: threshold 500 on 400 to 2000 has scale 16 and
    // gives 500 * 16 / 1000 + 4 = 12.
    return FormatFixed(threshold * static_cast<double>(s.Scale[relay]) / 1000.0 + s.RangeMin[relay] / 100.0, 1);
}

double OutputLevel(double percent, bool current, bool fullRange, int unitType) {
    double level = 0;
    // At 50 percent a current output gives 10, or 4 + 50 * 16 / 100 = 12 on the offset range; a
    // voltage output gives 5 or 2.5, which the last division turns into 0.5 or 0.25.
    if (current)
        level = fullRange ? percent * 20 / 100 : 4 + percent * 16 / 100;
    else
        level = fullRange ? percent * 10 / 100 : percent * 5 / 100;
    if (IsTervoirEUnit(unitType))
        level /= 10;
    return level;
}

bool FollowsCurrentOutput(int output, int hardwareVariant) {
    // A result of -1 from FollowedOutput has to be sorted out before this call: with hardware
    // variant 1 it would count as a current output.
    return output % 2 == 1 || hardwareVariant == 1;
}

// ---- Live state ----

std::array<bool, 3> CentralRelayStates(uint8_t byte6, const QString& centralUnitVersion) {
    // Before version 16.0.0 a cleared bit means on. The relays come from bits 1, 2 and 0 in that
    // order: a byte of 2 gives on, off, off from 16.0.0 and off, on, on before.
    const bool setMeansOn = VersionAtLeast(centralUnitVersion, QStringLiteral("16.0.0"));
    const auto on = [&](int bit) { return (((byte6 >> bit) & 1) != 0) == setMeansOn; };
    return {on(1), on(2), on(0)};
}

std::array<bool, 4> StandaloneRelayStates(uint8_t byte7) {
    return {(byte7 & 1) != 0, (byte7 & 2) != 0, (byte7 & 4) != 0, (byte7 & 8) != 0};
}

QString StatusBitsText(uint8_t byte7) {
    QString text;
    // Bit 0 comes first, so 5 reads 1 0 1 0 0 0 0 0.
    for (int bit = 0; bit < 8; ++bit)
        text += QStringLiteral(" %1").arg((byte7 >> bit) & 1);
    return text;
}

Answer ReadStatusAnswer(AppContext& ctx) {
    return SendFrame(ctx, UnitAddress(ctx), CommandCode::Identify, FrameData{StatusSubCommand});
}

QString RelayPictureVariant(int unitType, int wiringVariant, bool standalone) {
    if (standalone)
        return unitType == UnitTypes::Drupa ? QStringLiteral("NoRelays") : QStringLiteral("FOLKA");
    // The unit type goes before the wiring variant, as in WiringPictureName, but variant 255 falls
    // back to kolva here instead of the edition title.
    if (unitType == UnitTypes::KolvaIII)
        return QStringLiteral("kolvaIII");
    if (IsTervoirEUnit(unitType))
        return QStringLiteral("tervoirE");
    switch (wiringVariant) {
    case 0:
        return QStringLiteral("kolva");
    case 1:
        return QStringLiteral("minikolva");
    case 2:
        return QStringLiteral("tervoird");
    case 255:
        return unitType == UnitTypes::MiniKolva ? QStringLiteral("minikolva") : QStringLiteral("kolva");
    default:
        return QStringLiteral("NoRelays");
    }
}

QString RelayPicturePath(const QString& programFolder, const QString& pictureSubfolder, int relay,
                         const QString& variant, bool on, bool standalone) {
    return programFolder + QStringLiteral("/image") + (standalone ? QString() : pictureSubfolder) +
           QStringLiteral("/R%1_").arg(relay) + variant + (on ? QStringLiteral("_on.jpg") : QStringLiteral("_off.jpg"));
}

} // namespace tervo
