#include "ir_module/PressureCompensation.h"

#include "core/Conversions.h"
#include "link/Commands.h"

#include <cmath>
#include <limits>
#include <utility>

namespace tervo {

namespace {

constexpr int N = PressureCell::Points;

// The number of a box for sorting: a box without a number sorts after every number.
double SortKey(const QString& text) {
    bool ok = false;
    const double v = LocaleNumber(text, &ok);
    return ok ? v : std::numeric_limits<double>::infinity();
}

// Position i of 0 to 4 takes the smallest of the boxes i to 4 (the first one among equal values);
// swap(i, j) exchanges two positions with everything that belongs to them.
template <class Swap> void SelectionSort(const std::array<QString, N>& keys, Swap swap) {
    std::array<double, N> key{};
    for (int i = 0; i < N; ++i)
        key[size_t(i)] = SortKey(keys[size_t(i)]);
    for (int i = 0; i < N; ++i) {
        int smallest = i;
        for (int j = i + 1; j < N; ++j) {
            if (key[size_t(j)] < key[size_t(smallest)])
                smallest = j;
        }
        if (smallest != i) {
            std::swap(key[size_t(i)], key[size_t(smallest)]);
            swap(i, smallest);
        }
    }
}

IrCellBytes WordCell(int word, uint8_t byte2, uint8_t byte3) {
    return {static_cast<uint8_t>(word % 256), static_cast<uint8_t>(word / 256), byte2, byte3};
}

} // namespace

PressureMode PressureModeOfOption(int option) {
    switch (option) {
    case 0:
        return {PressureFromCentralUnit, OnePointMode, true};
    case 1:
        return {PressureFromSensor, OnePointMode, true};
    case 2:
        return {PressureFromCentralUnit, MultipointMode, false};
    default:
        return {PressureFromSensor, MultipointMode, false};
    }
}

int OptionOfPressureMode(int source, bool onePoint) {
    if (source == PressureFromCentralUnit)
        return onePoint ? 0 : 2;
    if (source == PressureFromSensor)
        return onePoint ? 1 : 3;
    return 1;
}

int PressureTableDecimals(int decimalCode) {
    return decimalCode >= 0 && decimalCode <= 4 ? decimalCode : 0;
}

void SortPressureTable(PressureTable& t) {
    SelectionSort(t.Press, [&t](int i, int j) {
        std::swap(t.Press[size_t(i)], t.Press[size_t(j)]);
        std::swap(t.PressUsed[size_t(i)], t.PressUsed[size_t(j)]);
        std::swap(t.PressLast[size_t(i)], t.PressLast[size_t(j)]);
        for (int g = 0; g < N; ++g) {
            std::swap(t.Reading[size_t(N * i + g)], t.Reading[size_t(N * j + g)]);
            std::swap(t.ReadingLast[size_t(N * i + g)], t.ReadingLast[size_t(N * j + g)]);
        }
    });
    SelectionSort(t.Ref, [&t](int i, int j) {
        std::swap(t.Ref[size_t(i)], t.Ref[size_t(j)]);
        std::swap(t.RefUsed[size_t(i)], t.RefUsed[size_t(j)]);
        std::swap(t.RefLast[size_t(i)], t.RefLast[size_t(j)]);
        for (int p = 0; p < N; ++p) {
            std::swap(t.Reading[size_t(N * p + i)], t.Reading[size_t(N * p + j)]);
            std::swap(t.ReadingLast[size_t(N * p + i)], t.ReadingLast[size_t(N * p + j)]);
        }
    });
}

std::optional<int> PressureWord(double value, int scale) {
    const double whole = RoundHalfEven(value * scale);
    if (!std::isfinite(whole) || whole < -Signed16Offset || whole > Signed16Offset - 1)
        return std::nullopt;
    return static_cast<int>(whole) + Signed16Offset;
}

QString ConcentrationRange(int decimals) {
    const double scale = std::pow(10.0, decimals);
    return FormatFixed(-Signed16Offset / scale, decimals) + QStringLiteral(" - ") +
           FormatFixed((Signed16Offset - 1) / scale, decimals);
}

PressureTableCells PressureTableCellsOf(const PressureTable& t, int decimals) {
    const int scale = static_cast<int>(std::lround(std::pow(10.0, decimals)));
    PressureTableCells out;
    // A box's word; false when its number does not fit.
    const auto word = [&](const QString& text, int wordScale, std::optional<int>& result) {
        bool ok = false;
        const double v = LocaleNumber(text, &ok);
        result.reset();
        if (!ok)
            return true;
        result = PressureWord(v, wordScale);
        return result.has_value();
    };
    const auto refuse = [&](const QString& range) {
        out.cells.clear();
        out.refusedRange = range;
        return out;
    };
    const QString concentrations = ConcentrationRange(decimals);
    const QString pressures = QStringLiteral("500 - 1500 hPa");
    for (int i = 0; i < N; ++i) {
        std::optional<int> ref;
        if (!word(t.Ref[size_t(i)], scale, ref))
            return refuse(concentrations);
        out.cells.emplace_back(PressureCell::Gas(i), ref ? WordCell(*ref, 0, t.RefUsed[size_t(i)] ? 0 : 255)
                                                         : IrCellBytes{NoValueByte, NoValueByte, 0,
                                                                       uint8_t(t.RefUsed[size_t(i)] ? 0 : 255)});
        std::optional<int> press;
        if (!word(t.Press[size_t(i)], 10, press))
            return refuse(pressures);
        // A used pressure must be a real atmospheric pressure.
        if (press && t.PressUsed[size_t(i)] &&
            (*press - Signed16Offset < LowestPressure || *press - Signed16Offset > HighestPressure))
            return refuse(pressures);
        out.cells.emplace_back(PressureCell::Pressure(i),
                               press ? WordCell(*press, 0, t.PressUsed[size_t(i)] ? 0 : 255)
                                     : IrCellBytes{NoValueByte, NoValueByte, 0,
                                                   uint8_t(t.PressUsed[size_t(i)] ? 0 : 255)});
        for (int g = 0; g < N; ++g) {
            std::optional<int> reading;
            if (!word(t.Reading[size_t(N * i + g)], scale, reading))
                return refuse(concentrations);
            out.cells.emplace_back(PressureCell::Reading(i, g), WordCell(reading.value_or(Signed16Offset), 0, 0));
        }
    }
    return out;
}

std::vector<int> FallingReadings(const std::array<int, N * N>& readings, const std::array<bool, N>& gasUsed,
                                 const std::array<bool, N>& pressureUsed) {
    std::vector<int> falling;
    for (int p = 1; p < N; ++p) {
        if (!pressureUsed[size_t(p - 1)] || !pressureUsed[size_t(p)])
            continue;
        for (int g = 0; g < N; ++g) {
            if (gasUsed[size_t(g)] && readings[size_t(N * (p - 1) + g)] > readings[size_t(N * p + g)])
                falling.push_back(N * p + g);
        }
    }
    return falling;
}

} // namespace tervo
