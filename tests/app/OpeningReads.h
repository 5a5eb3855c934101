#pragma once

// The reads of settings cells a window sends while it opens, and the fault that loses one of them: the
// window tests lose each such read in turn and judge what the window then writes.

#include "AnalyserSim.h"
#include "link/Commands.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tervo::test {

// A read of a settings cell (memory type 0): the how-manieth cell read it was among the frames counted
// (as the simulated line counts the frames that a fault on the read command picks), the address it
// went to and its cell.
struct OpeningCellRead {
    int frame;
    int address;
    int cell;
};

// The reads of a settings cell among frames [from, to), in order. With a device (0 to 15) only the
// frames to that device count, as a fault naming that device counts them.
inline std::vector<OpeningCellRead> SettingsCellReads(const std::vector<QByteArray>& frames, std::size_t from,
                                                    std::size_t to, int device = -1) {
    std::vector<OpeningCellRead> reads;
    int index = 0;
    for (std::size_t f = from; f < to && f < frames.size(); ++f) {
        const QByteArray& frame = frames[f];
        if (frame.size() < 5 || static_cast<uint8_t>(frame.at(0)) != CommandCode::ReadCell)
            continue;
        const int address = static_cast<uint8_t>(frame.at(1));
        if (device >= 0 && address / 16 != device)
            continue;
        if (frame.at(4) == 0)
            reads.push_back({index, address, static_cast<uint8_t>(frame.at(2)) | (static_cast<uint8_t>(frame.at(3)) << 8)});
        ++index;
    }
    return reads;
}

// Of the reads lost in turn, the odd ones lose the request and the even ones the answer: the same to
// the window (no answer comes), but a unit that took a lost request's write would show it.
inline bool RequestLost(std::size_t turn) {
    return turn % 2 == 1;
}

// The standing fault that loses the turn-th of the reads lost in turn, the read counted `frame` (on
// `device` when one is named): both attempts of it.
inline sim::Fault LoseCellRead(std::size_t turn, int frame, int device = -1) {
    return {.kind = RequestLost(turn) ? sim::FaultKind::LostRequest : sim::FaultKind::Silence,
            .frames = 2,
            .command = CommandCode::ReadCell,
            .device = device,
            .after = frame};
}

} // namespace tervo::test
