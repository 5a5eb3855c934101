#pragma once

#include "SimModel.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace tervo::sim {

// The service side of the display/communication module, behind command 13 with its sub-command in
// frame byte 1: status (9), screen (17 with 128 in byte 5), format progress (23), recordings (24),
// mass storage (25) and programming mode (32). Other sub-commands go to the handling set before.
struct SimDisplayPanel {
    std::array<uint8_t, 3> version{2, 1, 7};
    uint8_t flags = 0;                       // status byte 6: bit 0 recordings on, bit 1 read-only
    QByteArray screen = QByteArray(2048, 0); // the screen answer, sent as it is
    // Answers to the format polls in turn (state, count); the last one is repeated.
    std::vector<std::pair<uint8_t, uint16_t>> formatSteps{{4, 0}};
    size_t formatPolls = 0;
    bool echoesToggles = true;    // false: the toggles are answered with byte 2 = 0
    bool entersProgramming = true; // false: the programming request gets no answer
    bool silent = false;           // no answer to any of the sub-commands above
    std::vector<QByteArray> frames; // the frames of those sub-commands, oldest first
};

// Puts the panel behind the model's command 13 (the display module must be present).
void InstallDisplayPanel(SimModel& model, std::shared_ptr<SimDisplayPanel> panel);

} // namespace tervo::sim
