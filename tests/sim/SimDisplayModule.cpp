/*
 * Puts a simulated display panel in front of whatever handled command 13 before. The installed
 * handler answers the panel's sub-commands from the shared SimDisplayPanel and passes the others
 * on. The test and the handler hold the same panel, so settings changed later take effect and the
 * recorded frames can be read back.
 */
#include "SimDisplayModule.h"

namespace tervo::sim {

namespace {

constexpr uint8_t DisplayCommand = 13;

uint8_t Byte(const QByteArray& f, int i) {
    return static_cast<uint8_t>(f.at(i));
}

QByteArray Answer8(std::initializer_list<uint8_t> bytes) {
    QByteArray a;
    for (const uint8_t b : bytes)
        a.append(static_cast<char>(b));
    a.append(QByteArray(8 - a.size(), '\0'));
    return a;
}

} // namespace

void InstallDisplayPanel(SimModel& model, std::shared_ptr<SimDisplayPanel> panel) {
    // Fetched before setHandler replaces it, since the new handler falls back on it.
    SimModel::Handler before = model.handler(DisplayCommand);
    model.setHandler(DisplayCommand, [panel, before](SimModel& m, const QByteArray& f,
                                                     const QString& line) -> std::optional<QByteArray> {
        const uint8_t sub = Byte(f, 1);
        const bool screen = sub == 17 && Byte(f, 5) == 128;
        const bool own = sub == 9 || screen || sub == 23 || sub == 24 || sub == 25 || sub == 32;
        if (!own)
            return before ? before(m, f, line) : std::nullopt;
        if (!m.displayModulePresent)
            return std::nullopt;
        SimDisplayPanel& p = *panel;
        // Recorded before the silent check, so a test can still see the requests that a silent
        // panel leaves unanswered.
        p.frames.push_back(f);
        if (p.silent)
            return std::nullopt;
        switch (sub) {
        case 9:
            return Answer8({DisplayCommand, 9, 0, p.version[0], p.version[1], p.version[2], p.flags});
        case 17:
            return p.screen;
        case 23: {
            // The index stops at the last step: with two steps, the third poll gets the second one
            // again. formatSteps must not be empty, or at() throws.
            const auto& [state, count] = p.formatSteps.at(std::min(p.formatPolls, p.formatSteps.size() - 1));
            ++p.formatPolls;
            return Answer8({DisplayCommand, 23, state, static_cast<uint8_t>(count & 0xFF),
                            static_cast<uint8_t>(count >> 8)});
        }
        case 24:
        case 25: {
            const uint8_t value = Byte(f, 2);
            if (!p.echoesToggles)
                return Answer8({DisplayCommand, sub, 0});
            const uint8_t bit = sub == 24 ? 0x01 : 0x02;
            const uint8_t on = sub == 24 ? 204 : 85;
            const uint8_t off = sub == 24 ? 51 : 170;
            // Sub-command 24 switches bit 0 with 204 and 51, and 25 switches bit 1 with 85 and
            // 170. Another value changes no flag but is still echoed; the next status answer
            // carries the new flags.
            if (value == on)
                p.flags |= bit;
            else if (value == off)
                p.flags &= static_cast<uint8_t>(~bit);
            return Answer8({DisplayCommand, sub, value});
        }
        default: // 32
            if (!p.entersProgramming)
                return std::nullopt;
            return Answer8({DisplayCommand, 32, 0});
        }
    });
}

} // namespace tervo::sim
