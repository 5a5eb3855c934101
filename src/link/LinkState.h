#pragma once

// The link's inside: where the next frame goes, the shared failed mark, the answer and status bytes.
// Only src/link, the main window (src/app) and the tests compile it (their targets link
// tervo_link_inside); a window reads link/LinkFacts.h and talks to its unit through its own context.
#ifndef TERVO_LINK_INSIDE
#error "link/LinkState.h is private to src/link: a window reads link/LinkFacts.h and reaches its unit through its context (link/UnitRoute.h)"
#endif

#include "link/LinkFacts.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

namespace tervo {

// A unit that answered the LAN discovery: its IPv4 address ("192.168.1.20") and its serial number
// in decimal ("12345").
struct DiscoveredUnit {
    QString Address;
    QString Serial;
};

// Everything the program knows of its link to the analyser: the connection and access flags, the
// address of the next frame, the results of the last exchange and the unit table of the last scan (the
// part a window may read is LinkFacts). Owned by the application context (ctx.get<LinkState>()).
struct LinkState : LinkFacts {
    // For the main window, which shows and moves the link (status bar, menus, the device list, the
    // settings it saves): whether the link is marked failed, and the device it points at. A window
    // takes its device from its own unit and a step's outcome from the value its exchange returned.
    bool markedFailed() const { return LinkFailed; }
    void markFailed() { markLinkDown(); }
    uint8_t chosenDevice() const { return DeviceNumber; }
    void chooseDevice(int device) { DeviceNumber = static_cast<uint8_t>(device); }

    // Connection flags.
    bool LinkFailed = true; // no valid answer at the last exchange
    // The frame address of the exchange whose failure LinkFailed holds; none while the failure is the
    // link's as a whole (no connection yet, a connect that found nothing, the line lost): then every
    // unit counts as failed.
    std::optional<uint8_t> LinkFailedBy;
    // Per frame address: the last exchange with that unit got no valid answer. A unit's trouble is its
    // own: a window asks after its own unit (UnitLinkFailed), not after the unit another window's
    // exchange went to.
    std::array<bool, 256> AddressFailed{};
    // Raised each time the link as a whole goes down (markLinkDown).
    quint64 LinkDowns = 0;
    // The link as a whole is down: every unit counts as failed until an exchange is answered or a
    // connect succeeds.
    void markLinkDown() {
        LinkFailed = true;
        LinkFailedBy.reset();
        ++LinkDowns;
    }
    // The failed flag with whose failure it is, put back after an exchange that says nothing of the
    // link (a probe, a hand-typed frame).
    struct FailedMark {
        bool failed = true;
        std::optional<uint8_t> by;
    };
    FailedMark failedMark() const { return {LinkFailed, LinkFailedBy}; }
    void restoreFailedMark(const FailedMark& mark) {
        LinkFailed = mark.failed;
        LinkFailedBy = mark.by;
    }
    bool ModbusDevicePresent = false;
    bool ConnectInProgress = false;
    bool SkipScan = false;
    bool TcpConnectTimedOut = false;
    bool DisplayModulePresent = false;

    // Where the next frame goes.
    uint8_t DeviceTypeCode = 255;
    uint8_t DeviceNumber = 0;
    uint8_t CurrentSlot = 0;
    uint8_t CurrentAddress = 0;

    // Serial port settings and LAN unit (the port's name is among the facts).
    QString ComPortSettings = QStringLiteral("115200,N,8,1");
    QStringList ComPortNames;
    QString LanDeviceAddress;
    QString LanDeviceSerial;     // serial number text of the chosen LAN unit
    uint8_t LinkKindOption = 0;  // link chosen in the settings window: 0 serial port, 1 LAN

    // The exchange.
    uint8_t ExchangeSlot = 0; // the slot of the unit the running or last exchange went to (answer layout)
    bool AnswerOverrun = false;
    int OverrunCount = 0; // answers with surplus bytes so far (AnswerOverrun tells only of the last one)
    std::array<uint8_t, 8> AnswerBuffer{255, 255, 255, 255, 255, 255, 255, 255};
    QByteArray AnswerBytes;
    QByteArray OutgoingFrame;
    std::array<uint8_t, 5> DataBuffer{}; // index 1..4: the four data bytes of the last cell read
    bool TcpSending = false;             // a TCP send is in progress
    bool TcpDataArrived = false;         // data arrived on the TCP socket since the last TCP send
    QByteArray SocketData;               // the bytes of the latest arrival on a socket

    // MODBUS sensor.
    uint8_t ModbusAddress = 247;     // slave address of the sensor to talk to
    uint8_t SensorModbusAddress = 0; // the address the sensor reported; 0 when none answered
    bool SettingsWindowOpen = false; // the connection settings window is loaded

    // The network scan stops at the first unit that answers (the settings window's "chkFirst").
    bool BreakFirst = false;

    // LAN discovery: the units that answered the last discovery, in arrival order; whether any
    // datagram came back, and (once the countdown ended) whether the discovery found units.
    QList<DiscoveredUnit> DiscoveredUnits;
    bool DiscoveryReplied = false;
    bool DiscoveryFoundUnits = false;
    // Set by the address-change dialogs when a unit took its new address.
    bool AddressChanged = false;
    // Position of the current language in the settings window's language list.
    int LanguageListIndex = 0;
    // Answer bytes 1 to 4 of the last status read (ReadIdentification).
    uint8_t StatusReplyByte1 = 0;
    uint8_t StatusReplyByte2 = 0;
    uint8_t StatusReplyByte3 = 0;
    uint8_t StatusReplyByte4 = 0;
    // The eight work flags of the central unit, one 0 or 1 per element (bit n of cell 0, byte 3), as the
    // program's context read them last (a window keeps its own: UnitOptionBitsOf).
    std::array<uint8_t, 8> UnitOptionBits{};
    // The window whose labels "lblAdrCz(0)" to "lblAdrCz(3)" receive the serial label bytes.
    QPointer<QObject> SerialLabelForm;

    // Number of serial ports in ComPortNames.
    int ComPortCount() const { return static_cast<int>(ComPortNames.size()); }
};

} // namespace tervo
