#pragma once

#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <functional>

namespace tervo {

class AppContext;

// The one way the link is rebuilt: every connect, scan, address change and protocol switch runs its
// step through here. When the outermost rebuild has ended, every window bound to an analyser learns
// whether the analyser there now is the one it read (CheckBoundAnalysers): the same found again goes on,
// another or none gets the window's writes refused. A rebuild made inside another (the connect an
// address change makes) leaves the check to the outer one, which runs it once its step has ended.
void RebuildLink(AppContext& ctx, const std::function<void()>& step);
// True while a rebuild of the link runs.
bool RebuildingLink(AppContext& ctx);

// Finds the analyser on the configured link (serial port, RS485 network or TCP), identifies its
// units and modules, checks their clocks and refreshes the main window. Returns at once when a
// connection is already being made.
void NawiazKontakt(AppContext& ctx);

// The user's own connect (F8) pressed while an exchange waits (the key came through that wait), or while
// a window's operation runs between its exchanges: the connection is not made inside the action, where
// it would close the port under a waiting exchange and scan the units the action talks to. It is owed instead (OweReconnect: made once no exchange and no
// window's operation runs, the port left open for the action meanwhile), and the status bar says so.
// True when the connect was so put off (or one already runs); false when the caller connects now.
bool ConnectAfterRunningAction(AppContext& ctx);

// A port fault met by an exchange: the connection is to be made anew (NawiazKontakt), but not inside
// the exchange, nor while any window's operation runs, whose later steps would meet units the new scan
// may have changed. The link stays down meanwhile (EnsurePortOpen opens nothing); at each tick of the
// delay timer the link looks whether an exchange, a connection or an operation of a window still runs,
// and connects once none does. A connection made meanwhile (F8) settles it; so does a port the user
// released. Does nothing while a connection runs: that one is the reconnect.
void OweReconnect(AppContext& ctx);

// Outside network mode the device number is 0; the address byte of the next frame is
// DeviceNumber * 16 + CurrentSlot. Returns it.
uint8_t UpdateFrameAddress(AppContext& ctx);
// The link's current device becomes `device` (a unit whose RS485 address changed takes the link with
// it); the frame address follows, and outside network mode the device stays 0.
void ChooseLinkDevice(AppContext& ctx, int device);

// Fills ComPortNames: the system's serial ports and the configured port when its path exists (a
// pseudo-terminal, a /dev/serial/by-id link), sorted by name.
void ListSerialPorts(AppContext& ctx);

// Prepares the serial port without opening it: closed, set to the port setting at which the current
// device answered the last scan. The configured port is kept even when it is gone (opening it then
// says so). Without a port chosen it opens the connection settings window instead.
void ConfigureSerialPort(AppContext& ctx);

// Why the serial port could not be opened, in words for the user (no such port, no permission,
// busy); busy tells that another program holds it.
QString DescribePortOpenError(AppContext& ctx, const QString& portName, bool* busy = nullptr);

// Where the LAN unit listens and how long a connect may take.
struct TcpConnectSettings {
    quint16 RemotePort = 50505;
    int TimeoutMs = 5000;
};

// Connects the TCP socket to the LAN unit at LanDeviceAddress. Connected: TcpMode on, LinkFailed off.
// No connection within the time-out: TcpMode off, LinkFailed on, the socket closed.
void ConnectTcp(AppContext& ctx);

// Makes the serial port the link: the frames stop going over TCP and the TCP connection is closed.
void SelectSerialLink(AppContext& ctx);

// Probes for a plug-in module connected directly (a 5-byte frame to address 0). 1 when it answered
// (DirectModule is then set), else 0.
int ProbeDirectModule(AppContext& ctx);

// Probes for the display/communication module and whether modules are reached through it
// (DisplayModulePresent, TunnelMode).
void ProbeDisplayModule(AppContext& ctx);

} // namespace tervo
