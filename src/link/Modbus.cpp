/*
 * Exchanges MODBUS RTU frames with a sensor on the serial port and uses them to read or write its
 * address and protocol registers. SendModbusFrame returns nothing: the outcome goes to LinkFailed
 * and the answer to AnswerBytes in the shared LinkState, so a caller reads both before the next
 * exchange replaces them. It only makes sure that a port is open, so the register operations bring
 * the port to the MODBUS settings first. The values that guard those registers come from the INI
 * file once and then stay in the context.
 */
#include "link/Modbus.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/IniFiles.h"
#include "core/MainWindowSeams.h"
#include "core/Waits.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "link/Connect.h"
#include "link/Exchange.h"
#include "link/FrameLog.h"
#include "link/LinkPorts.h"
#include "link/LinkState.h"
#include "link/LinkTimings.h"
#include "link/ProtocolChoices.h"

#include <algorithm>
#include <array>

namespace tervo {

namespace {

// Built at compile time: entry i is what eight shift steps make of the byte i, so a CRC step needs
// one lookup instead of eight shifts. Entry 1, for example, is 0xC0C1.
constexpr std::array<uint16_t, 256> CrcTable = [] {
    std::array<uint16_t, 256> t{};
    for (uint16_t i = 0; i < 256; ++i) {
        uint16_t crc = i;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
        t[i] = crc;
    }
    return t;
}();

constexpr uint8_t High(uint16_t v) {
    return static_cast<uint8_t>(v >> 8);
}
constexpr uint8_t Low(uint16_t v) {
    return static_cast<uint8_t>(v & 0xFF);
}

const QString ModbusSettings = QString::fromLatin1(protocol::ModbusPortSettings);

// The time-out of the operations on the address and protocol registers, in ticks.
constexpr int RegisterOperationTicks = 8;

// A number of the edition INI file's section "Modbus", or the default when the key is absent or
// holds no number in range.
uint32_t ReadChoice(AppContext& ctx, const char* key, uint32_t defaultValue, uint32_t maximum) {
    const QString text = ReadIni(ctx, QString::fromLatin1(protocol::ModbusIniSection),
                                 QString::fromLatin1(key), QString::number(defaultValue));
    bool ok = false;
    const uint32_t v = text.trimmed().toUInt(&ok);
    // A value above the maximum gives the default instead of being cut by the caller's cast: 256
    // for the mask would otherwise become 0.
    return ok && v <= maximum ? v : defaultValue;
}

} // namespace

uint16_t ModbusCrcStep(uint8_t byte, uint16_t crc) {
    // The low CRC byte XOR the new byte picks the entry, and the high byte moves down. From
    // 0xFFFF, a byte 0 picks entry 0xFF (0x4040), and 0x4040 XOR 0x00FF gives 0x40BF.
    return CrcTable[(crc ^ byte) & 0xFF] ^ (crc >> 8);
}

uint16_t ModbusCrc(const QByteArray& bytes) {
    uint16_t crc = 0xFFFF;
    for (const char c : bytes)
        crc = ModbusCrcStep(static_cast<uint8_t>(c), crc);
    return crc;
}

uint16_t ModbusCrcExceptLastTwo(const QByteArray& bytes) {
    // Fewer than two bytes count as an empty frame, whose CRC is the initial 0xFFFF.
    return ModbusCrc(bytes.left(std::max<qsizetype>(0, bytes.size() - 2)));
}

const ModbusChoices& GetModbusChoices(AppContext& ctx) {
    ModbusChoices& c = ctx.get<ModbusChoices>();
    // The INI file is read on the first call only; a later change to it has no effect while loaded
    // stays true.
    if (!c.loaded) {
        c.AddressCheckMask = static_cast<uint8_t>(
            ReadChoice(ctx, protocol::AddressCheckMaskKey, protocol::DefaultAddressCheckMask, 0xFF));
        c.NativeSwitchValue = static_cast<uint16_t>(
            ReadChoice(ctx, protocol::NativeSwitchValueKey, protocol::DefaultNativeSwitchValue, 0xFFFF));
        c.ModbusSwitchValue = static_cast<uint16_t>(
            ReadChoice(ctx, protocol::ModbusSwitchValueKey, protocol::DefaultModbusSwitchValue, 0xFFFF));
        c.loaded = true;
    }
    return c;
}

uint8_t ModbusAddressCheckByte(AppContext& ctx, uint8_t address) {
    return protocol::AddressCheckByte(address, GetModbusChoices(ctx).AddressCheckMask);
}

void SendModbusFrame(AppContext& ctx, uint8_t address, uint8_t function, const FrameData& data,
                     const ModbusFrameOptions& options) {
    const auto& [byte2, byte3, byte4, byte5, byte6, byte7] = data;
    int attempts = options.attempts;
    int answerLength = options.answerLength;
    const bool crc = options.crc;
    LinkState& ls = ctx.get<LinkState>();
    // A call made while another exchange waits is refused before it touches that exchange's
    // buffers.
    if (ls.ExchangeBusy) {
        ls.LinkFailed = true;
        return;
    }
    ExchangeScope scope(ls);
    // The MODBUS sensor is the link's only unit: its outcome is the link's.
    ls.LinkFailedBy.reset();
    int ticks = options.timeoutTicks >= 1 ? options.timeoutTicks : 6;
    ls.TcpSending = false;
    if (attempts < 1)
        attempts = 1;
    if (answerLength < 1)
        answerLength = 1;
    else if (answerLength > 1024)
        ticks = 6;

    LinkPorts& ports = Ports(ctx);
    Transport& line = ports.serialLine();
    if (!EnsurePortOpen(ctx) || !line.isOpen()) {
        ls.LinkFailed = true;
        return;
    }
    // The early returns above come before this line, so after them AnswerBytes may still hold an
    // older answer. An answer rejected further down also stays in it. Callers must therefore test
    // LinkFailed before they use the bytes.
    ls.AnswerBytes.clear();
    const uint8_t all[8] = {address, function, byte2, byte3, byte4, byte5, byte6, byte7};
    QByteArray frame(reinterpret_cast<const char*>(all), std::clamp(options.frameLength, 5, 8));
    const ExchangeTimings& timings = ctx.get<ExchangeTimings>();
    const int waitMs = ticks * timings.ModbusTickMs;

    for (int attempt = 1; attempt <= attempts; ++attempt) {
        ls.LinkFailed = false;
        ls.AnswerBuffer.fill(255);
        // The CRC takes the place of the last two bytes, so a frame of 8 carries only bytes 2 to 5
        // as data and a frame of 5 only byte 2. A CRC of 0x40BF goes out as BF 40.
        if (crc) {
            const uint16_t c = ModbusCrcExceptLastTwo(frame);
            frame[frame.size() - 2] = static_cast<char>(Low(c));
            frame[frame.size() - 1] = static_cast<char>(High(c));
        }
        ls.OutgoingFrame = frame;
        // Whatever waits in the input is dropped once, right before the send: no event is handled
        // between the start of the exchange or of the attempt and this point.
        line.dropInput();
        line.send(frame); // a refused write ends by the time-out like a silent sensor
        LogModbusTx(ctx, frame);
        TellLateUnit(ctx, line);

        const qint64 n = WaitForInput(line, answerLength, QDeadlineTimer(waitMs, Qt::PreciseTimer), timings);
        // A MODBUS exception answer has five bytes, so where 7 or 8 are expected it normally ends
        // by the time-out and not by the function code test below.
        if (n >= answerLength) {
            ls.AnswerOverrun = false;
            // Of more bytes than expected, the last ones are the answer (noise may come first).
            const QByteArray answer = line.takeInput().right(answerLength);
            ls.AnswerBytes = answer;
            // A longer answer is found in AnswerBytes only; AnswerBuffer then keeps its fill of
            // 255.
            if (answerLength <= 8)
                std::copy(answer.begin(), answer.end(), ls.AnswerBuffer.begin());
            const qsizetype k = answer.size();
            // Address, function and CRC already take four bytes, so an exchange that expects fewer
            // cannot succeed. The casts keep a byte such as 0xBF from being sign-extended, which
            // would spoil the comparison with the CRC.
            const bool ok = k >= 4 && static_cast<uint8_t>(answer.at(1)) == function &&
                            ModbusCrcExceptLastTwo(answer) == (static_cast<uint8_t>(answer.at(k - 2)) |
                                                               (static_cast<uint8_t>(answer.at(k - 1)) << 8));
            if (ok) {
                // The answer took the whole input; later bytes are dropped as they arrive or before
                // the next send, without a flush of the device here.
                LogModbusRx(ctx, answer);
                return;
            }
        }
        ls.LinkFailed = true;
        LogNoResponse(ctx, attempt);
    }
}

uint8_t ReadModbusAddress(AppContext& ctx) {
    LinkState& ls = ctx.get<LinkState>();
    // Closed so that the exchange has to open the port anew, now with the MODBUS settings.
    Ports(ctx).MSComm1.close();
    ls.ComPortSettings = ModbusSettings;
    SendModbusFrame(ctx, ls.ModbusAddress, 3,
                    {High(protocol::ModbusAddressRegister), Low(protocol::ModbusAddressRegister), 0, 1},
                    {.answerLength = 7, .timeoutTicks = RegisterOperationTicks});
    if (ls.LinkFailed) {
        ls.SensorModbusAddress = 0;
        ls.ModbusDevicePresent = false;
    } else {
        // A good answer has the 7 bytes asked for: address, function, byte count, the register's
        // high and low byte, and the CRC. Byte 3 is thus the high byte of register 3000, the
        // address.
        ls.SensorModbusAddress = static_cast<uint8_t>(ls.AnswerBytes.at(3));
        ls.ModbusDevicePresent = true;
    }
    return ls.SensorModbusAddress;
}

// The broadcast reaches every sensor on the line, so this is meant for a line with a single one.
// The range of newAddress is not checked here. With the default mask, address 5 is written as the
// bytes 05 FA.
void SetModbusAddress(AppContext& ctx, uint8_t newAddress) {
    LinkState& ls = ctx.get<LinkState>();
    Ports(ctx).MSComm1.close();
    ls.ComPortSettings = ModbusSettings;
    // Address 0 is the broadcast: no sensor answers it, so this ends by its time-out.
    SendModbusFrame(ctx, 0, 6,
                    {High(protocol::ModbusAddressRegister), Low(protocol::ModbusAddressRegister), newAddress,
                     ModbusAddressCheckByte(ctx, newAddress)},
                    {.timeoutTicks = RegisterOperationTicks});
    WaitTicks(ctx, 2);
    ls.DirectModule = true;
    NawiazKontakt(ctx);
}

void SwitchSensorToNativeProtocol(AppContext& ctx) {
    LinkState& ls = ctx.get<LinkState>();
    SerialTransport& line = Ports(ctx).MSComm1;
    // The port only: ComPortSettings keeps its value.
    line.applySettings(ModbusSettings);
    // A closed port is opened here with explicit settings, because an open left to SendModbusFrame
    // would go by ComPortSettings, which may still hold those of the own protocol.
    if (!line.isOpen() && !ls.ComPortName.isEmpty())
        line.open(ls.ComPortName, ModbusSettings);
    const uint16_t value = GetModbusChoices(ctx).NativeSwitchValue;
    SendModbusFrame(ctx, ls.ModbusAddress, 6,
                    {High(protocol::ModbusProtocolRegister), Low(protocol::ModbusProtocolRegister),
                     High(value), Low(value)},
                    {.timeoutTicks = RegisterOperationTicks});
    WaitTicks(ctx, 2);
}

void EnterModbusMode(AppContext& ctx) {
    LinkState& ls = ctx.get<LinkState>();
    AppNotifier& notifier = ctx.notifier();
    Ports(ctx).MSComm1.close();
    ls.ComPortSettings = ModbusSettings;
    ReadModbusAddress(ctx);
    // 255 marks the place as holding no unit of the own protocol.
    ls.UnitTable[0][0][0] = 255;
    emit notifier.UpdateStatusBar(false);
    // Without an answering sensor no window opens, but the main window still goes into its reduced
    // mode below.
    if (ls.ModbusDevicePresent && !ls.SettingsWindowOpen)
        ctx.windows().open(WindowName::frmSettings, ShowStyle::Modal);
    ctx.mainWindow().HideModbusParts();
    emit notifier.UpdateMainMenus();
    emit notifier.UpdateStatusBar(false);
}

} // namespace tervo
