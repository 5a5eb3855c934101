#pragma once

#include <QByteArray>

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>

namespace tervo {

// The four data bytes of a cell, in the order the unit sends them.
using CellBytes = std::array<uint8_t, 4>;

// One cell as read: its four data bytes (255s when the read failed) and whether the read succeeded.
struct [[nodiscard]] CellRead {
    CellBytes d{255, 255, 255, 255};
    bool ok = false;

    // The cell shown in a box the user may send back (a calibration reference): empty when the read
    // failed, so that the box never carries the fill bytes of a lost answer to the unit.
    template <class Format> auto textOr(Format format) const -> decltype(format(d)) {
        return ok ? format(d) : decltype(format(d)){};
    }
};

// The answer of one exchange as its caller gets it: the first eight bytes (255 past the answer, and
// what a failed exchange left: 255s, a wrong answer's bytes or the running exchange's), every byte taken
// (the 256 of a block read), where the data bytes start and whether the exchange succeeded. Data byte 0 is answer byte 2 when the current slot is 0 and answer byte 1 at a module slot.
struct [[nodiscard]] Answer {
    std::array<uint8_t, 8> bytes{255, 255, 255, 255, 255, 255, 255, 255};
    QByteArray all;
    int offset = 2;
    bool ok = false;

    Answer() = default;
    // A succeeded answer of these bytes (the rest 255), its data from byte 2 on.
    Answer(std::initializer_list<uint8_t> answerBytes) : ok(true) {
        std::copy_n(answerBytes.begin(), std::min<size_t>(answerBytes.size(), bytes.size()), bytes.begin());
    }

    // Answer byte i; 255 outside the first eight.
    uint8_t operator[](int i) const { return i >= 0 && i < 8 ? bytes[static_cast<size_t>(i)] : 255; }
    // Data byte i by the slot rule; 255 past the first eight answer bytes.
    uint8_t data(int i) const { return (*this)[offset + i]; }
    // Data bytes 0 to 3, as a cell read gives them.
    CellBytes cell() const { return {data(0), data(1), data(2), data(3)}; }
    // Data bytes i and i + 1, low first, unsigned.
    int word(int i) const { return data(i) + 256 * data(i + 1); }
    // The same stored plus 32768.
    int signedWord(int i) const { return word(i) - 32768; }
    // Data bytes 0 to 2 stored plus 8388608.
    int32_t signal() const { return data(0) + 256 * data(1) + 65536 * data(2) - 8388608; }
};

} // namespace tervo
