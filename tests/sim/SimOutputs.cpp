/*
 * Handlers for commands 10 and 9 that share one lookup of the addressed unit and stay silent when
 * it finds none.
 */
#include "SimOutputs.h"

namespace tervo::sim {

namespace {

// The unit the frame's address names, when it is there and hears the line.
SimUnit* Addressed(SimModel& m, const QByteArray& f, const QString& line) {
    // The cast keeps devices 8 to 15 from turning negative where char is signed: 0x91 is device 9,
    // slot 1.
    const int device = static_cast<uint8_t>(f.at(1)) >> 4;
    const int slot = f.at(1) & 0x0F;
    // Four bits reach 15, but unit() throws from slot 6 on.
    if (slot >= SimModel::SlotCount)
        return nullptr;
    SimUnit& u = m.unit(device, slot);
    if (!u.present || (!line.isEmpty() && !SameLineSettings(line, u.lineSettings)))
        return nullptr;
    return &u;
}

} // namespace

void ForceCommand(SimModel& model) {
    model.setHandler(10, [](SimModel& m, const QByteArray& f, const QString& line) -> std::optional<QByteArray> {
        SimUnit* u = Addressed(m, f, line);
        if (!u)
            return std::nullopt;
        u->actions.push_back(f);
        return f;
    });
}

void StatusAnswers(SimModel& model) {
    model.setHandler(9, [](SimModel& m, const QByteArray& f, const QString& line) -> std::optional<QByteArray> {
        SimUnit* u = Addressed(m, f, line);
        if (!u)
            return std::nullopt;
        // Bytes 0 to 3 go back as received; the unit's status replaces 4 to 7.
        QByteArray a = f;
        for (int i = 0; i < 4; ++i)
            a[4 + i] = static_cast<char>(u->status[i]);
        return a;
    });
}

} // namespace tervo::sim
