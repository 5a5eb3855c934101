#include "link/Scan.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/CoreState.h"
#include "core/ExceptionBarrier.h"
#include "core/MainWindowSeams.h"
#include "core/Ui.h"
#include "core/UnitTypeNames.h"
#include "core/Waits.h"
#include "link/Clock.h"
#include "link/Commands.h"
#include "link/Connect.h"
#include "link/Exchange.h"
#include "link/LinkPorts.h"
#include "link/LinkState.h"
#include "link/ProtocolChoices.h"
#include "link/ServiceWindow.h"
#include "link/SubBus.h"
#include "link/UnitContext.h"
#include "link/UnitRoute.h"

#include <QGuiApplication>
#include <QLabel>

#include <exception>
#include <tuple>

namespace tervo {

namespace {

constexpr uint8_t ScanNoUnit = 255;
constexpr int ProgramVersionCell = 31;
constexpr int InputModuleType = 104;
constexpr uint8_t VocSensorType = 43;
constexpr uint8_t TcdSensorType = 44;

// Steps of the scan, named in the error trap's text.
constexpr int StepTableCleared = 1654;
constexpr int StepPrepared = 1674;
constexpr int StepNetwork = 1773;
constexpr int StepUnitAnswered = 1818;

const QString PortSettingsDefaults[3] = {QStringLiteral("115200,N,8,1"), QStringLiteral("38400,N,8,1"),
                                         QStringLiteral("19200,N,8,1")};

void SetStatus(AppContext& ctx, const QString& text) {
    ctx.mainWindow().SetStatusText(text);
}

uint8_t SlotType(const LinkState& ls, int device, int slot) {
    return ls.UnitTable[device][slot][0];
}

bool HasUnit(const LinkState& ls, int device) {
    const uint8_t type = SlotType(ls, device, 0);
    return type != 0 && type != ScanNoUnit;
}

QString VersionText(int a, int b, int c) {
    return QStringLiteral("%1.%2.%3").arg(a).arg(b).arg(c);
}

void SetVersion(LinkState& ls, int device, int slot, int major, int minor, int build, const QString& text) {
    ls.UnitVersionNumbers[device][slot] = {static_cast<uint16_t>(major), static_cast<uint16_t>(minor),
                                           static_cast<uint16_t>(build)};
    ls.UnitVersionText[device][slot] = text;
}

// Closes the serial port and opens it again at the given port setting.
void ReopenPortAt(AppContext& ctx, const QString& settings) {
    LinkState& ls = ctx.get<LinkState>();
    ls.ComPortSettings = settings;
    if (!ls.ComPortName.isEmpty())
        EnsurePortOpen(ctx, true);
}

// Asks the devices 1 to 15. False when a unit's cell 1 could not be read: the scan ends there.
bool ScanNetwork(AppContext& ctx, int& step) {
    LinkState& ls = ctx.get<LinkState>();
    const CoreState& cs = ctx.get<CoreState>();
    for (int i = 1; i < LinkState::DeviceCount; ++i) {
        ReopenPortAt(ctx, cs.PortSettingsList[0]);
        emit ctx.notifier().UpdateStatusBar(false);
        const QString status =
            ctx.text(QStringLiteral("TxtMDIG_100")) + QStringLiteral(" #") + QString::number(i);
        SetStatus(ctx, status);

        const auto address = static_cast<uint8_t>(i * 16);
        uint8_t command = CommandCode::IdentifyExtended;
        if (!SendFrame(ctx, address, command, FrameData{}).ok) {
            command = CommandCode::Identify;
            static_cast<void>(SendFrame(ctx, address, command, FrameData{})); // judged by its answer below
        }
        if (ls.AnswerBuffer[0] != command)
            continue;

        ls.CurrentAddress = address;
        step = StepUnitAnswered;
        SetStatus(ctx, status + QStringLiteral(" - ") + ctx.text(QStringLiteral("TxtMDIG_101")) +
                           QStringLiteral("!"));

        auto& slot0 = ls.UnitTable[i][0];
        uint8_t type = 0;
        bool readVariant = true;
        if (command == CommandCode::IdentifyExtended) {
            type = DecodeExtendedIdentification(ctx, i);
            readVariant = IsCentralUnitType(type);
        } else {
            type = ls.AnswerBuffer[1];
            DecodeIdentification(ctx, i);
        }
        slot0[0] = type;
        slot0[2] = 0;
        if (IsCentralUnitType(type))
            ScanSlotModules(ctx, i);
        if (readVariant) {
            if (!ReadCellData(ctx, protocol::OutputVariantCell).ok)
                return false;
            ls.HardwareVariant[i] =
                protocol::HardwareVariantOf(ls.DataBuffer[protocol::OutputVariantCellByte + 1]);
        }
        CheckProgramVersion(ctx, i);
        if (ls.BreakFirst)
            break;
    }
    FillDeviceList(ctx);
    ls.InputModuleInSlot3 = SlotType(ls, ls.DeviceNumber, 3) == InputModuleType;
    return true;
}

// Asks address 0 at the first two port settings. True when several units answered at once (surplus
// bytes): the link is an RS485 network.
bool ScanDirect(AppContext& ctx) {
    LinkState& ls = ctx.get<LinkState>();
    const CoreState& cs = ctx.get<CoreState>();
    for (int j = 0; j < 2; ++j) {
        ReopenPortAt(ctx, cs.PortSettingsList[j]);
        emit ctx.notifier().UpdateStatusBar(false);
        ls.AnswerOverrun = false;
        const bool answered = SendFrame(ctx, 0, CommandCode::Identify, FrameData{}).ok;
        if (ls.AnswerOverrun)
            return true;
        if (!answered)
            continue;
        const uint8_t type = ls.AnswerBuffer[1];
        DecodeIdentification(ctx, 0);
        ls.UnitTable[0][0][0] = type;
        ls.UnitTable[0][0][2] = static_cast<uint8_t>(j);
        // Surplus bytes at any exchange of the slot scan or the version check tell of a network too.
        const int overruns = ls.OverrunCount;
        if (IsCentralUnitType(type))
            ScanSlotModules(ctx, 0);
        CheckProgramVersion(ctx, 0);
        if (ls.OverrunCount != overruns)
            return true;
        ProbeDisplayModule(ctx);
        return false;
    }
    return false;
}

// After a network scan: the clock of every unit found is checked, and a box lists the units.
void ShowSummary(AppContext& ctx) {
    LinkState& ls = ctx.get<LinkState>();
    const uint8_t kept = ls.DeviceNumber;
    if (CountFoundUnits(ctx) >= 1) {
        ls.LinkFailed = false;
        if (ls.DeviceNumber != 0) {
            QString lines;
            for (int j = 0; j < LinkState::DeviceCount; ++j) {
                const uint8_t type = SlotType(ls, j, 0);
                if (type == ScanNoUnit)
                    continue;
                const QString line =
                    UnitTypeName(ctx, type, ls.UnitTable[j][0][1], ls.UnitVersionText[j][0], true) +
                    QStringLiteral("-RS485 Address# ") + QString::number(j) + QLatin1Char('\n');
                lines += line;
                if (ls.DisplayModulePresent) {
                    SyncDisplayClock(ctx);
                } else {
                    ls.DeviceNumber = static_cast<uint8_t>(j);
                    CheckUnitClock(ctx, line);
                }
            }
            ctx.ui().messageWithKeys(QStringLiteral("TxtMsg_155"),
                                     ctx.text(QStringLiteral("TxtMsg_155")) + QStringLiteral("\n\n") + lines,
                                     QStringLiteral("Txt_Kolva"), ctx.text(QStringLiteral("Txt_Kolva")),
                                     MsgButtons::Ok, MsgIcon::Information);
        }
    }
    ls.DeviceNumber = kept;
    UpdateFrameAddress(ctx);
}

void ProbeSubSensor(AppContext& ctx, int device, int cell, int slot, uint8_t presentType) {
    LinkState& ls = ctx.get<LinkState>();
    if (device == 255)
        device = ls.CurrentAddress >> 4;
    const uint8_t keptAddress = ls.CurrentAddress;
    ls.CurrentAddress = static_cast<uint8_t>(device * 16);
    const bool answered = ReadCellData(ctx, cell).ok;
    auto& entry = ls.UnitTable[device][slot];
    if (!answered) {
        entry[0] = ScanNoUnit;
        entry[1] = ScanNoUnit;
    } else {
        const bool present = ls.DataBuffer[1] == 0 && ls.DataBuffer[2] == 0;
        entry[0] = present ? presentType : ScanNoUnit;
        entry[1] = present ? 0 : ScanNoUnit;
        if (presentType == VocSensorType) {
            ReadVocSubSensors(ctx, device);
            ShowActiveSubSensor(ctx);
        } else if (present) {
            ReadTcdSubSensor(ctx, device);
        }
    }
    ls.CurrentAddress = keptAddress;
}

// The cell's data bytes 1 to 4 of the last read.
uint32_t CellValue32(const LinkState& ls) {
    return ls.DataBuffer[1] | (ls.DataBuffer[2] << 8) | (ls.DataBuffer[3] << 16) |
           (static_cast<uint32_t>(ls.DataBuffer[4]) << 24);
}

} // namespace

ProgramVersion ThisProgramVersion() {
    return {TERVO_VERSION_MAJOR, TERVO_VERSION_MINOR, TERVO_VERSION_PATCH};
}

void ClearUnitTable(AppContext& ctx) {
    LinkState& ls = ctx.get<LinkState>();
    for (auto& device : ls.UnitTable)
        for (auto& slot : device)
            slot.fill(ScanNoUnit);
}

namespace {

// The scan itself: the unit table made anew. WykryjKolvay runs it as a rebuild of the link.
void ScanUnits(AppContext& ctx) {
    LinkState& ls = ctx.get<LinkState>();
    CoreState& cs = ctx.get<CoreState>();
    // The settings window, when open, shows that the scan runs.
    emit ctx.notifier().NetworkScanRunning(true);
    BeginServiceWindow(ctx);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);

    int step = 0;
    QString pendingError;
    try {
        bool completed = true;
        // The units are found anew, each from its central unit: a module slot a window left selected
        // (a window that does not return to slot 0 on closing) means nothing to the new table.
        ls.CurrentSlot = 0;
        UpdateFrameAddress(ctx);
        for (bool again = true; again;) {
            again = false;
            ClearUnitTable(ctx);
            step = StepTableCleared;
            for (int j = 0; j < 3; ++j)
                cs.PortSettingsList[j] = PortSettingsDefaults[j];
            ls.LinkFailed = true;
            step = StepPrepared;
            if (ls.NetworkMode) {
                step = StepNetwork;
                completed = ScanNetwork(ctx, step);
            } else if (ScanDirect(ctx)) {
                // Several units answered address 0 at once: they are on an RS485 network.
                ls.NetworkMode = true;
                again = true;
            }
        }
        if (completed)
            ShowSummary(ctx);
    } catch (const std::exception& e) {
        pendingError = QString::fromLocal8Bit(e.what());
    }

    emit ctx.notifier().UpdateStatusBar(false);
    HandleProcError(QStringLiteral("WykryjKolvay: ") + QString::number(step), pendingError, false);
    const int slot = ls.CurrentAddress & 0x0F;
    ls.DeviceTypeCode = slot < LinkState::SlotCount ? SlotType(ls, ls.CurrentAddress >> 4, slot) : ScanNoUnit;
    emit ctx.notifier().NetworkScanRunning(false);
    QGuiApplication::restoreOverrideCursor();
}

} // namespace

void WykryjKolvay(AppContext& caller) {
    // A link sequence: it talks to the link's current unit or the units it names, whatever window
    // runs it.
    AppContext& ctx = caller.program();
    RebuildLink(ctx, [&ctx] { ScanUnits(ctx); });
}

void DecodeIdentification(AppContext& ctx, int device) {
    LinkState& ls = ctx.get<LinkState>();
    const auto& b = ls.AnswerBuffer;
    const int t = b[1];
    const bool nibbleTypes = (t >= 44 && t <= 47) || (t >= 224 && t <= 239);
    if ((t >= 40 && t <= 43) || (nibbleTypes && b[2] > 13)) {
        SetVersion(ls, device, 0, b[2], b[3] / 16, b[3] % 16, VersionText(b[2], b[3] / 16, b[3] % 16));
    } else if (t >= 240 && t <= 254 && b[2] < 8) {
        const int major = b[3] * 256 + b[2];
        SetVersion(ls, device, 0, major, b[4], 0, QStringLiteral("%1.%2").arg(major).arg(b[4]));
    } else {
        SetVersion(ls, device, 0, b[2], b[3], b[4], VersionText(b[2], b[3], b[4]));
    }
}

uint8_t DecodeExtendedIdentification(AppContext& ctx, int device) {
    LinkState& ls = ctx.get<LinkState>();
    const auto& b = ls.AnswerBuffer;
    SetVersion(ls, device, 0, b[3], b[4] / 16, b[4] % 16, VersionText(b[3], b[4] / 16, b[4] % 16));
    return b[2];
}

void ScanSlotModules(AppContext& caller, int device) {
    // A link sequence: it talks to the link's current unit or the units it names, whatever window
    // runs it.
    AppContext& ctx = caller.program();
    LinkState& ls = ctx.get<LinkState>();
    const QString scanning = ctx.text(QStringLiteral("TxtMsg_149"));
    for (int s = 1; s <= 3; ++s)
        ls.UnitTable[device][s].fill(ScanNoUnit);
    for (int s = 1; s <= 3; ++s) {
        SetStatus(ctx, scanning + QLatin1Char(' ') + QString::number(s));
        const bool answered = SendFrame(ctx, static_cast<uint8_t>(device * 16 + s), CommandCode::Identify, FrameData{1}).ok;
        WaitTicks(ctx, 1);
        if (!answered)
            continue;
        const auto& b = ls.AnswerBuffer;
        ls.UnitVersionNumbers[device][s][0] = b[2];
        ls.UnitVersionNumbers[device][s][1] = b[3];
        ls.UnitVersionText[device][s] = QStringLiteral("%1.%2").arg(b[2]).arg(b[3]);
        ls.UnitTable[device][s][0] = b[1];
        ls.UnitTable[device][s][1] = b[4];
    }
    SetStatus(ctx, scanning + QStringLiteral(" VOC"));
    ProbeVocSensor(ctx, device);
    SetStatus(ctx, scanning + QStringLiteral(" TCD"));
    ProbeTcdSensor(ctx, device);
}

void ProbeVocSensor(AppContext& caller, int device) {
    // A link sequence: it talks to the link's current unit or the units it names, whatever window
    // runs it.
    AppContext& ctx = caller.program();
    ProbeSubSensor(ctx, device, VocSensorCell, 4, VocSensorType);
}

void ProbeTcdSensor(AppContext& caller, int device) {
    // A link sequence: it talks to the link's current unit or the units it names, whatever window
    // runs it.
    AppContext& ctx = caller.program();
    ProbeSubSensor(ctx, device, TcdSensorCell, 5, TcdSensorType);
}

bool DeviceHasTcdSensor(AppContext& ctx) {
    const int device = CurrentUnit(ctx).device % LinkFacts::DeviceCount;
    return LinkFactsOf(ctx).UnitTable[device][5][0] == TcdSensorType;
}

void CheckProgramVersion(AppContext& caller, int device) {
    // A link sequence: it talks to the link's current unit or the units it names, whatever window
    // runs it.
    AppContext& ctx = caller.program();
    LinkState& ls = ctx.get<LinkState>();
    if (ls.UnitVersionNumbers[device][0][0] < 14)
        return;
    // The version is a cell of the device's central unit, whatever slot the link points at now (a
    // connect after a module window may find it still at that module's slot).
    // A cell that could not be read asks for nothing.
    if (!ReadCellData(UnitContext(ctx, UnitAt(device, 0)), ProgramVersionCell).ok)
        return;
    const int a = ls.DataBuffer[1];
    const int b = ls.DataBuffer[2];
    const int c = ls.DataBuffer[3];
    const ProgramVersion own = ThisProgramVersion();
    // Compared part by part, so that parts of 10 and more count as they should.
    const bool older = std::tie(own.major, own.minor, own.revision) < std::tie(a, b, c);
    if (!older)
        return;
    const QString text = ctx.text(QStringLiteral("TxtMsg_150")) + QLatin1Char(' ') + VersionText(a, b, c) +
                         QStringLiteral("!\r\n\r\n") + ctx.text(QStringLiteral("TxtMsg_151")) +
                         QStringLiteral("\r\n") + ctx.text(QStringLiteral("TxtMsg_152"));
    const QString& title = ctx.get<CoreState>().EditionTitle;
    ctx.ui().messageWithKeys(QStringLiteral("TxtMsg_150"), text, {}, title, MsgButtons::Ok, MsgIcon::Warning);
}

int CountFoundUnits(AppContext& ctx) {
    const LinkState& ls = ctx.get<LinkState>();
    if (!ls.NetworkMode)
        return HasUnit(ls, 0) ? 1 : 0;
    int n = 0;
    for (int d = 1; d < LinkState::DeviceCount; ++d)
        if (HasUnit(ls, d))
            ++n;
    return n;
}

int FindFirstDevice(AppContext& ctx) {
    const LinkState& ls = ctx.get<LinkState>();
    for (int d = 1; d < LinkState::DeviceCount; ++d)
        if (SlotType(ls, d, 0) != ScanNoUnit)
            return d;
    return 0;
}

void FillDeviceList(AppContext& caller) {
    // A link sequence: it talks to the link's current unit or the units it names, whatever window
    // runs it.
    AppContext& ctx = caller.program();
    LinkState& ls = ctx.get<LinkState>();
    if (!ls.NetworkMode)
        return;
    ls.DeviceNumber = static_cast<uint8_t>(FindFirstDevice(ctx));
    QStringList texts;
    QList<int> devices;
    for (int d = 1; d < LinkState::DeviceCount; ++d) {
        if (!HasUnit(ls, d))
            continue;
        texts << QString::number(d) + QStringLiteral(". ") +
                     UnitTypeName(ctx, SlotType(ls, d, 0), ls.UnitTable[d][0][1], ls.UnitVersionText[d][0],
                                  true);
        devices << d;
    }
    emit ctx.notifier().DeviceListFilled(texts, devices, ls.DeviceNumber);
    UpdateFrameAddress(ctx);
}

SerialNumberRead ReadSerialNumber(AppContext& ctx) {
    LinkState& ls = ctx.get<LinkState>();
    if (ls.ModbusDevicePresent)
        return {QString(), true};
    // The unit is asked whatever an earlier exchange left in the link's mark: its own answer decides.
    const SerialNumberRead unread{QStringLiteral("---"), false};
    QString text;
    for (int read = 0; read < 11; ++read) {
        if (!ReadCellData(ctx, SerialNumberCell).ok)
            return unread;
        text = QStringLiteral("%1").arg(CellValue32(ls), 8, 10, QLatin1Char('0'));
        if (text.size() == 8)
            break;
    }
    return {text, true};
}

QString ReadSensorSerialText(AppContext& ctx) {
    LinkState& ls = ctx.get<LinkState>();
    if (ls.ModbusDevicePresent)
        return {};
    if (ls.LinkFailed)
        return QStringLiteral("---");
    // A read without an answer shows its fill bytes ("255-255-255"): the label says it was not read.
    static_cast<void>(ReadCellData(ctx, SerialNumberCell));
    return QStringLiteral("%1-%2-%3")
        .arg(ls.DataBuffer[3])
        .arg(ls.DataBuffer[2])
        .arg(ls.DataBuffer[1], 2, 10, QLatin1Char('0'));
}

SensorSerialLabel ReadSensorSerialLabel(AppContext& ctx) {
    SensorSerialLabel label{.text = ReadSensorSerialText(ctx), .bytes = std::nullopt};
    const LinkState& ls = ctx.get<LinkState>();
    // Whenever the cell was read, its four bytes go with the text, also those a read without an answer
    // left (255 each, as the text shows them): the labels then never keep the bytes of another unit.
    if (!label.text.isEmpty() && label.text != QLatin1String("---"))
        label.bytes = std::array<uint8_t, 4>{ls.DataBuffer[1], ls.DataBuffer[2], ls.DataBuffer[3], ls.DataBuffer[4]};
    return label;
}

void ShowSerialLabelBytes(const std::array<QLabel*, 4>& labels, const SensorSerialLabel& label) {
    if (!label.bytes)
        return;
    for (size_t i = 0; i < labels.size(); ++i)
        if (labels[i] != nullptr)
            labels[i]->setText(QString::number((*label.bytes)[i]));
}

void ReadIdentification(AppContext& ctx, bool quiet) {
    LinkState& ls = ctx.get<LinkState>();
    if (ls.LinkFailed)
        return;
    // A lost answer leaves its fill bytes in the status bytes, which say so.
    static_cast<void>(SendFrame(ctx, UnitAddress(ctx), CommandCode::Identify, FrameData{1}, {.quiet = quiet}));
    ls.StatusReplyByte1 = ls.AnswerBuffer[1];
    ls.StatusReplyByte2 = ls.AnswerBuffer[2];
    ls.StatusReplyByte3 = ls.AnswerBuffer[3];
    ls.StatusReplyByte4 = ls.AnswerBuffer[4];
}

bool UnitAnswersAt(AppContext& ctx, uint8_t address) {
    LinkState& ls = ctx.get<LinkState>();
    const LinkState::FailedMark markedBefore = ls.failedMark();
    const bool answered = SendFrame(ctx, address, CommandCode::Identify, FrameData{}).ok;
    ls.restoreFailedMark(markedBefore);
    return answered;
}

void IdentifyAddressZero(AppContext& caller) {
    // A link sequence: it talks to the link's current unit or the units it names, whatever window
    // runs it.
    AppContext& ctx = caller.program();
    // The caller reads what the unit answered, or that it did not, from the link state.
    static_cast<void>(SendFrame(ctx, 0, CommandCode::Identify, FrameData{}));
}

} // namespace tervo
