/*
 * Turns the boxes of a pressure compensation table into the cell bytes to write, and supports its
 * window with sorting, edit detection and the choice of mode. A box that still shows the text made
 * from its cell gives back the bytes of that cell, while a changed one is parsed, scaled and
 * checked. Readings lie by pressure first, at N * pressure + gas. Sorting moves each box together
 * with its origin, so the comparison with the cell still holds when the cells are built
 * afterwards.
 */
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
    // The keys are copied because keys refers to the very array that swap reorders; the copy is
    // exchanged in step with it. Keys 1013, none, 900, none, none become 900, none, 1013 after the
    // first exchange and 900, 1013, none after the second.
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

// The box still shows the text the window put in it from its cell.
bool TextKept(const QString& text, const std::optional<PressureBoxOrigin>& from) {
    // Compares texts and not numbers, so 10.0 typed over 10 counts as changed. A box without an
    // origin also counts as changed.
    return from && text == from->text;
}

// The used box is as its cell's byte 3 showed it (0 used).
bool UsedKept(bool used, const std::optional<PressureBoxOrigin>& from) {
    // Any byte other than 0 means unused. An unused cell that held 7 therefore keeps its 7 while
    // the box is left alone, and 255 is written only after a change.
    return from && used == (from->bytes[3] == 0);
}

uint8_t ByteOf(const std::optional<PressureBoxOrigin>& from, int byte) {
    return from ? from->bytes[size_t(byte)] : 0;
}

} // namespace

// A box that was never filled from a cell makes the table count as edited, since neither check can
// hold without an origin.
bool PressureTableEdited(const PressureTable& t) {
    for (int i = 0; i < N; ++i) {
        if (!TextKept(t.Ref[size_t(i)], t.RefFrom[size_t(i)]) ||
            !UsedKept(t.RefUsed[size_t(i)], t.RefFrom[size_t(i)]) ||
            !TextKept(t.Press[size_t(i)], t.PressFrom[size_t(i)]) ||
            !UsedKept(t.PressUsed[size_t(i)], t.PressFrom[size_t(i)]))
            return true;
    }
    for (int k = 0; k < N * N; ++k) {
        if (!TextKept(t.Reading[size_t(k)], t.ReadingFrom[size_t(k)]))
            return true;
    }
    return false;
}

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

// Reverses PressureModeOfOption for options 0 to 3; an unknown source gives option 1 whatever
// onePoint says.
int OptionOfPressureMode(int source, bool onePoint) {
    if (source == PressureFromCentralUnit)
        return onePoint ? 0 : 2;
    if (source == PressureFromSensor)
        return onePoint ? 1 : 3;
    return 1;
}

// A code outside 0 to 4 is treated as no decimals.
int PressureTableDecimals(int decimalCode) {
    return decimalCode >= 0 && decimalCode <= 4 ? decimalCode : 0;
}

// Exchanging pressures 0 and 2 moves the whole rows 0 to 4 and 10 to 14; exchanging gases 0 and 2
// moves readings 0, 5, 10, 15, 20 with 2, 7, 12, 17, 22. An array that runs parallel to these must
// be exchanged here too, or its values end up with the wrong box.
void SortPressureTable(PressureTable& t) {
    SelectionSort(t.Press, [&t](int i, int j) {
        std::swap(t.Press[size_t(i)], t.Press[size_t(j)]);
        std::swap(t.PressUsed[size_t(i)], t.PressUsed[size_t(j)]);
        std::swap(t.PressLast[size_t(i)], t.PressLast[size_t(j)]);
        std::swap(t.PressFrom[size_t(i)], t.PressFrom[size_t(j)]);
        for (int g = 0; g < N; ++g) {
            std::swap(t.Reading[size_t(N * i + g)], t.Reading[size_t(N * j + g)]);
            std::swap(t.ReadingLast[size_t(N * i + g)], t.ReadingLast[size_t(N * j + g)]);
            std::swap(t.ReadingFrom[size_t(N * i + g)], t.ReadingFrom[size_t(N * j + g)]);
        }
    });
    SelectionSort(t.Ref, [&t](int i, int j) {
        std::swap(t.Ref[size_t(i)], t.Ref[size_t(j)]);
        std::swap(t.RefUsed[size_t(i)], t.RefUsed[size_t(j)]);
        std::swap(t.RefLast[size_t(i)], t.RefLast[size_t(j)]);
        std::swap(t.RefFrom[size_t(i)], t.RefFrom[size_t(j)]);
        for (int p = 0; p < N; ++p) {
            std::swap(t.Reading[size_t(N * p + i)], t.Reading[size_t(N * p + j)]);
            std::swap(t.ReadingLast[size_t(N * p + i)], t.ReadingLast[size_t(N * p + j)]);
            std::swap(t.ReadingFrom[size_t(N * p + i)], t.ReadingFrom[size_t(N * p + j)]);
        }
    });
}

// Shifts the signed value into an unsigned word: 1013.2 at scale 10 gives 10132, plus 32768 is
// 42900. NaN would pass both range comparisons, so it is sorted out before the cast.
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
    // Rounded and not cut off, as pow may return slightly less than the whole power of ten.
    const int scale = static_cast<int>(std::lround(std::pow(10.0, decimals)));
    PressureTableCells out;
    // The value bytes of a box: as read when its text is the one shown from its cell, else its number
    // made into a word, or 255, 255 without a number (noNumber). False when the number does not fit.
    const auto value = [&](const QString& text, const std::optional<PressureBoxOrigin>& from, int wordScale,
                           int noNumber, IrCellBytes& cell) {
        if (TextKept(text, from)) {
            cell[0] = from->bytes[0];
            cell[1] = from->bytes[1];
            return true;
        }
        bool ok = false;
        const double v = LocaleNumber(text, &ok);
        const std::optional<int> word = ok ? PressureWord(v, wordScale) : std::optional<int>(noNumber);
        if (!word)
            return false;
        // Low byte first: 42900 becomes 148 and 167.
        cell[0] = static_cast<uint8_t>(*word % 256);
        cell[1] = static_cast<uint8_t>(*word / 256);
        return true;
    };
    // Byte 3 of a gas or pressure cell: as read unless its used box was changed.
    const auto usedByte = [](bool used, const std::optional<PressureBoxOrigin>& from) {
        return UsedKept(used, from) ? from->bytes[3] : uint8_t(used ? 0 : 255);
    };
    const auto refuse = [&](const QString& range) {
        // Drops the cells gathered so far, so a refused table never leaves with part of its cells.
        out.cells.clear();
        out.refusedRange = range;
        return out;
    };
    const QString concentrations = ConcentrationRange(decimals);
    const QString pressures = QStringLiteral("500 - 1500 hPa");
    constexpr int NoNumberWord = NoValueByte + 256 * NoValueByte;
    for (int i = 0; i < N; ++i) {
        const auto& refFrom = t.RefFrom[size_t(i)];
        const bool refUsed = t.RefUsed[size_t(i)];
        IrCellBytes ref{0, 0, ByteOf(refFrom, 2), usedByte(refUsed, refFrom)};
        if (!value(t.Ref[size_t(i)], refFrom, scale, NoNumberWord, ref))
            return refuse(concentrations);
        out.cells.emplace_back(PressureCell::Gas(i), ref);

        const auto& pressFrom = t.PressFrom[size_t(i)];
        const bool pressUsed = t.PressUsed[size_t(i)];
        IrCellBytes press{0, 0, ByteOf(pressFrom, 2), usedByte(pressUsed, pressFrom)};
        if (!value(t.Press[size_t(i)], pressFrom, 10, NoNumberWord, press))
            return refuse(pressures);
        // A used pressure the user set must be a real atmospheric pressure; one kept as read is
        // written back as it came.
        if (pressUsed && (!TextKept(t.Press[size_t(i)], pressFrom) || !UsedKept(pressUsed, pressFrom))) {
            bool ok = false;
            // Rounded to tenths like the word itself, so the check sees what would be written:
            // 1013.24 is checked as 10132. A used box without a number is not refused here.
            const double tenths = RoundHalfEven(LocaleNumber(t.Press[size_t(i)], &ok) * 10);
            if (ok && (tenths < LowestPressure || tenths > HighestPressure))
                return refuse(pressures);
        }
        out.cells.emplace_back(PressureCell::Pressure(i), press);

        for (int g = 0; g < N; ++g) {
            const auto& from = t.ReadingFrom[size_t(N * i + g)];
            // Readings have no used box, so bytes 2 and 3 go back as read, or as 0 without an
            // origin.
            IrCellBytes reading{0, 0, ByteOf(from, 2), ByteOf(from, 3)};
            // A reading without a number is written as Signed16Offset, the word of the value 0,
            // unlike the gases and pressures.
            if (!value(t.Reading[size_t(N * i + g)], from, scale, Signed16Offset, reading))
                return refuse(concentrations);
            out.cells.emplace_back(PressureCell::Reading(i, g), reading);
        }
    }
    return out;
}

// Gives the index of the later reading of each falling pair; equal readings do not count. With 100
// at pressure 1 and 90 at pressure 2 for gas 2 the result holds 5 * 2 + 2 = 12. Only neighbouring
// pressures are compared, so an unused one separates those on either side, and the rows must
// already be in rising order of pressure.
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
