/*
 * Gives the 5-byte unit a byte memory and a handler that reads and writes it in the model, so a
 * written byte shows in later reads.
 */
#include "SimOutputModule.h"

namespace tervo::sim {

void OutputModule(SimModel& model, const QByteArray& memory) {
    model.shortUnitPresent = true;
    model.shortMemory = memory;
    model.shortHandler = [](SimModel& m, const QByteArray& f) -> std::optional<QByteArray> {
        const auto at = [&f](int i) { return static_cast<uint8_t>(f.at(i)); };
        const int command = at(0);
        const int address = at(2) | (at(3) << 8);
        if (command == 5) {
            QByteArray a(1, static_cast<char>(command));
            for (int i = 0; i < 4; ++i)
                a.append(address + i < m.shortMemory.size() ? m.shortMemory.at(address + i) : static_cast<char>(m.fill));
            return a;
        }
        if (command == 6) {
            // A write past the end first grows the memory with fill bytes: at 4 bytes, address 6
            // appends 3.
            if (m.shortMemory.size() <= address)
                m.shortMemory.append(QByteArray(address + 1 - m.shortMemory.size(), static_cast<char>(m.fill)));
            m.shortMemory[address] = static_cast<char>(at(4));
        }
        // Writes end here too and get the echo.
        return std::nullopt;
    };
}

} // namespace tervo::sim
