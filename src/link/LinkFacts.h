#pragma once

#include <QHostAddress>
#include <QString>

#include <array>
#include <cstdint>

class QObject;

namespace tervo {

class AppContext;

// What a window may know of the link, read only: how the program is connected, whether an exchange
// runs, and the unit table of the last scan that the menus and the windows' unit lists show. The rest
// of the link's state (where the next frame goes, the shared failed mark, the answer and status bytes,
// the transports) is private to src/link (link/LinkState.h); a window reaches its unit through its
// own context (link/UnitRoute.h).
struct LinkFacts {
    static constexpr int DeviceCount = 16; // RS485 devices 0..15
    static constexpr int SlotCount = 6;    // slots 0..3, 4 = VOC sensor, 5 = TCD sensor

    bool DirectModule = false;
    bool TcpMode = false;
    bool TunnelMode = false;
    bool NetworkMode = false;

    // The serial port, named by its system name or path; empty = none chosen.
    QString ComPortName;

    bool ExchangeBusy = false;
    bool FrameLogOn = false; // the frame monitor is open

    // The unit table of the last scan: [device][slot][field], 255 = none.
    // Fields: 0 type code, 1 sub-code, 2 (slot 0) index of the port setting that answered.
    std::array<std::array<std::array<uint8_t, 3>, SlotCount>, DeviceCount> UnitTable = [] {
        std::array<std::array<std::array<uint8_t, 3>, SlotCount>, DeviceCount> t{};
        for (auto& dev : t)
            for (auto& slot : dev)
                slot.fill(255);
        return t;
    }();
    // Firmware versions per device and slot 0..4: [device][slot][major, minor, build].
    std::array<std::array<std::array<uint16_t, 3>, 5>, DeviceCount> UnitVersionNumbers{};
    std::array<std::array<QString, 5>, DeviceCount> UnitVersionText{};
    // Output variant per device: 0 voltage and current outputs, 1 current-only outputs.
    std::array<uint8_t, DeviceCount> HardwareVariant{};
    bool InputModuleInSlot3 = false;
};

// The link's facts, read only.
const LinkFacts& LinkFactsOf(AppContext& ctx);

// The unit at device `from` took the address `to`: its rows of the unit table move with it.
void MoveUnitTableDevice(AppContext& ctx, int from, int to);

// The window whose labels "lblAdrCz(0)" to "lblAdrCz(3)" receive the serial label bytes the serial
// number dialog reads (null: none).
void SetSerialLabelForm(AppContext& ctx, QObject* window);
QObject* SerialLabelForm(AppContext& ctx);

// Makes sure the serial port is open before an exchange. Without a port chosen (ComPortName empty) it
// shows the connection settings window modally, enables the main window and reports success. An open
// port is kept unless reopen is set; otherwise the port is opened at ComPortName with ComPortSettings.
// False when it cannot be opened (LastOpenError says why).
// A port released by the user (ReleaseSerialPort), or closed by a fault whose reconnect is owed, stays
// closed unless reopen is set. With a line in place of the port, it reports whether that line is open
// and touches no port.
bool EnsurePortOpen(AppContext& ctx, bool reopen = false);

// Closes the serial port for another program and keeps it closed until the next connection.
void ReleaseSerialPort(AppContext& ctx);

// Whether the serial port is open.
bool SerialPortOpen(AppContext& ctx);

// The device path of a port name: a path starting with "/" as it is, any other name under /dev
// ("ttyUSB0" is /dev/ttyUSB0). A name is never taken relative to the working folder.
QString SerialPortPath(const QString& name);

// The serial ports of the machine: those the system lists (QSerialPortInfo), or, when the environment
// variable TERVO_SERIAL_FOLDER names a folder, the character devices in that folder and the folders
// under it. The tests set it to a folder of their own that holds only their simulated units' lines, so
// that no test lists or opens a device of the machine it runs on.
QStringList MachineSerialPorts();
// Whether a port path may be opened: any path, or with TERVO_SERIAL_FOLDER set only one inside it.
bool MachineMayOpenPort(const QString& path);

// The program's own address on the TCP link (null while not connected over TCP).
QHostAddress TcpLocalAddress(AppContext& ctx);

} // namespace tervo
