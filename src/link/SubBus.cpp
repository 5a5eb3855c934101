#include "link/SubBus.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/Conversions.h"
#include "core/CoreState.h"
#include "core/GasTables.h"
#include "core/IniFiles.h"
#include "core/Startup.h"
#include "core/Ui.h"
#include "core/Waits.h"
#include "link/Commands.h"
#include "link/Exchange.h"
#include "link/LinkState.h"
#include "link/Scan.h"
#include "link/UnitRoute.h"

#include <QDir>
#include <QLocale>

#include <cmath>

namespace tervo {

namespace {

// Sub-bus operations of command 15 (byte 3 of the frame).
constexpr uint8_t OpRead = 5;
constexpr uint8_t OpWrite = 6;
constexpr uint8_t OpFinish = 3; // the closing frame of a gas change: [15, A, sensor, 3, 3, 3, 3, 3]
constexpr uint8_t RegisterBank = 16;

// The user factor x 1000 goes to registers 10 to 12; register 13 is always written 0.
constexpr double MaxUserFactorRaw = 16777215;
// A user factor kept for later beyond 32 bits becomes 1.
constexpr double MaxKeptUserFactor = 4294967296.0;

void PanelChanged(SubBusState& sb) {
    if (sb.VocPanel.Changed)
        sb.VocPanel.Changed();
}

int DeviceOrCurrent(AppContext& ctx, int device) {
    return device < 0 ? ctx.get<LinkState>().DeviceNumber : device;
}

// A number as the lists show it: the user's locale, no digit groups.
QString NumberText(double value) {
    return PlainNumber(value);
}

// The number of a field of "Sensors.tab": "." is the decimal point; "---" gives 0.
double FieldNumber(const QString& field) {
    try {
        return LeadingNumber(field);
    } catch (const OverflowError&) {
        return 0;
    }
}

// Reads one sensor's gas, range, factor, decimals and unit, in the order the sensor expects.
// A sensor whose registers could not all be read (a missing sensor) shows "---" as its range: the
// 255 a failed read leaves is no data.
void ReadSensorInfo(AppContext& ctx, int device, uint8_t sensor, SubSensorInfo& info) {
    bool failed = false;
    const auto read = [&](uint8_t reg) {
        const uint8_t value = ReadSubSensorRegister(ctx, device, sensor, reg);
        failed = failed || ctx.get<LinkState>().LinkFailed;
        return value;
    };
    info.gasCodeRaw = read(SubBusRegister::GasCodeLow);
    info.gasCode = info.gasCodeRaw > UserGasCode ? 0 : info.gasCodeRaw;
    info.rangeFactor = read(SubBusRegister::RangeFactor);
    double factor = 0;
    for (int i = 0; i < 4; ++i)
        factor += read(static_cast<uint8_t>(SubBusRegister::GasFactor0 + i)) * std::pow(256.0, i);
    info.gasFactor = factor / 1000;
    info.decimals = read(SubBusRegister::Decimals);
    info.unitCode = read(SubBusRegister::UnitCode);
    info.readFailed = failed;
    if (failed) {
        info.rangeText = QStringLiteral("---");
        return;
    }
    const double range = 250.0 * info.rangeFactor / std::pow(10.0, info.decimals);
    info.rangeText = FormatFixed(range, info.decimals) + QLatin1Char(' ') +
                     PhysicalUnitName(info.unitCode, ctx.get<LinkState>().DeviceTypeCode);
}

// Reads the cell at the current address; false when the read failed.
bool ReadCurrentCell(AppContext& ctx, int cell) {
    return ReadCellData(ctx, cell).ok;
}

// The TCD sensor's CH4 correction a window read, kept with its reads.
struct WindowTcdSensor {
    bool taken = false;
    int ch4Correction = Ch4CorrectionUnknown;
};

// The window's own record of its device's TCD sensor, taken from the device's when first asked for;
// null for the program's context and a window opened for no unit.
WindowTcdSensor* OwnTcdSensor(AppContext& ctx) {
    const std::shared_ptr<UnitReadStore> reads = BoundReads(ctx);
    if (!reads)
        return nullptr;
    WindowTcdSensor& own = reads->get<WindowTcdSensor>();
    if (!own.taken) {
        own.ch4Correction = ctx.get<SubBusState>().Ch4Correction[CurrentUnit(ctx).device % LinkFacts::DeviceCount];
        own.taken = true;
    }
    return &own;
}

// Keeps a CH4 correction of the device: the device's, and the window's own when the context is a
// window's on that device.
void KeepCh4Correction(AppContext& ctx, int device, int value) {
    ctx.get<SubBusState>().Ch4Correction[device % LinkFacts::DeviceCount] = value;
    if (CurrentUnit(ctx).device == device)
        if (WindowTcdSensor* own = OwnTcdSensor(ctx))
            own->ch4Correction = value;
}

} // namespace

QString GetListField(const QString& text, int n) {
    const QStringList fields = text.split(QLatin1Char(','));
    if (n < 1 || n > fields.size())
        return {};
    return fields.at(n - 1).trimmed();
}

QString GetSensorKind(int typeCode) {
    switch (typeCode) {
    case 45:
    case 152:
    case 153:
        return QStringLiteral("PID");
    case 44:
    case 156:
        return QStringLiteral("TCD");
    case 47:
        return QStringLiteral("FIG");
    default:
        return QStringLiteral("???");
    }
}

QList<SensorGasRecord> ReadSensorGasRecords() {
    QList<SensorGasRecord> records;
    IniDocument file;
    FileError error;
    const QString path = QDir(GetProgramFolder()).filePath(QStringLiteral("Sensors.tab"));
    if (!file.load(path, error))
        return records;
    const QHash<QString, QString> values = file.sectionValues(QStringLiteral("Sensors"));
    for (int k = 0;; ++k) {
        const auto value = values.find(QString::number(k));
        if (value == values.end() || value->isEmpty())
            break;
        SensorGasRecord r;
        r.name = GetListField(*value, 1);
        // A code outside the registers' 16 bits (a damaged or foreign file) counts as no code.
        const double code = FieldNumber(GetListField(*value, 2));
        r.gasCode = (code >= 0 && code <= 0xFFFF) ? static_cast<int>(code) : 0;
        r.responseFactor = FieldNumber(GetListField(*value, 4));
        r.calibrationGas = GetListField(*value, 6) == QLatin1String("True");
        r.kind = GetListField(*value, 7);
        records.append(r);
    }
    return records;
}

void LoadSensorGasLists(AppContext& ctx) {
    SubBusState& sb = ctx.get<SubBusState>();
    VocPanelModel& panel = sb.VocPanel;
    sb.ResponseFactors.clear();
    for (auto& list : panel.GasLists)
        list.clear();
    sb.SensorGasRecords = ReadSensorGasRecords();
    for (const SensorGasRecord& r : sb.SensorGasRecords)
        sb.ResponseFactors.append(r.responseFactor);

    // List 0 holds the gases of the photo-ionisation sensors, list 1 those of the current unit's kind
    // (at start-up no unit is known, so only the gases of every kind).
    const std::array<QString, 2> kinds{GetSensorKind(152),
                                       GetSensorKind(ctx.get<LinkState>().DeviceTypeCode)};
    for (int list = 0; list < 2; ++list) {
        for (const SensorGasRecord& r : sb.SensorGasRecords) {
            if (r.kind != QLatin1String("---") && r.kind != kinds[list])
                continue;
            QString text = r.name;
            if (r.gasCode != 0 && r.gasCode != UserGasCode)
                text += QStringLiteral(" F: ") + NumberText(r.responseFactor);
            panel.GasLists[list].append({text, r.gasCode});
        }
        panel.Selected[list] = -1;
    }
    for (int i = 0; i < 2; ++i)
        panel.UserFactorText[i] = NumberText(sb.VocUserFactors[i] / 1000);
    PanelChanged(sb);
}

uint8_t ReadSubSensorRegister(AppContext& ctx, int device, uint8_t sensor, uint8_t reg) {
    // A failed exchange leaves the answer buffer's fill, 255.
    static_cast<void>(SendFrame(ctx, SubBusAddress(device), CommandCode::SubBusPassThrough,
                                {sensor, OpRead, RegisterBank, reg}));
    return ctx.get<LinkState>().AnswerBuffer[4];
}

bool WriteSensorRegister(AppContext& ctx, int device, uint8_t sensor, uint8_t reg, uint8_t value) {
    const bool ok = SendFrame(ctx, SubBusAddress(device), CommandCode::SubBusPassThrough,
                              {sensor, OpWrite, RegisterBank, reg, 0, value})
                        .ok;
    WaitTicks(ctx, 2);
    return ok;
}

bool WriteSubSensorRegister(AppContext& ctx, uint8_t reg, uint8_t value) {
    return WriteSensorRegister(ctx, CurrentUnit(ctx).device, SubBusSensor::Tcd, reg, value);
}

void ReadVocSubSensors(AppContext& ctx, int device) {
    device = DeviceOrCurrent(ctx, device);
    if (!ReadCurrentCell(ctx, VocSensorCell))
        return;
    SubBusState& sb = ctx.get<SubBusState>();
    sb.ActiveVocSensor = ctx.get<LinkState>().DataBuffer[4];
    ReadSensorInfo(ctx, device, SubBusSensor::Voc1, sb.VocSubSensors[0]);
    ReadSensorInfo(ctx, device, SubBusSensor::Voc2, sb.VocSubSensors[1]);
}

void ReadTcdSubSensor(AppContext& ctx, int device) {
    device = DeviceOrCurrent(ctx, device);
    if (!ReadCurrentCell(ctx, TcdReadyCell))
        return;
    SubBusState& sb = ctx.get<SubBusState>();
    ReadSensorInfo(ctx, device, SubBusSensor::Tcd, sb.TcdSubSensor);
    const uint8_t low =
        ReadSubSensorRegister(ctx, device, SubBusSensor::Tcd, SubBusRegister::Ch4CorrectionLow);
    const uint8_t high =
        ReadSubSensorRegister(ctx, device, SubBusSensor::Tcd, SubBusRegister::Ch4CorrectionHigh);
    KeepCh4Correction(ctx, device, 256 * high + low);
}

int TcdCh4Correction(AppContext& ctx) {
    if (const WindowTcdSensor* own = OwnTcdSensor(ctx))
        return own->ch4Correction;
    return ctx.get<SubBusState>().Ch4Correction[CurrentUnit(ctx).device % LinkFacts::DeviceCount];
}

void ShowActiveSubSensor(AppContext& ctx) {
    SubBusState& sb = ctx.get<SubBusState>();
    VocPanelModel& panel = sb.VocPanel;
    for (int i = 0; i < 2; ++i) {
        panel.Selected[i] = -1;
        const auto& items = panel.GasLists[i];
        for (int j = 0; j < items.size(); ++j)
            if (items[j].data == sb.VocSubSensors[i].gasCode)
                panel.Selected[i] = j;
        panel.ListTextRed[i] = false;
    }
    int active = -1;
    if (sb.ActiveVocSensor == SubBusSensor::Voc1)
        active = 0;
    else if (sb.ActiveVocSensor == SubBusSensor::Voc2)
        active = 1;
    if (active < 0) {
        PanelChanged(sb);
        return;
    }
    ChooseVocPanel(ctx, active);
    panel.ActiveLabelRed[active] = false;
    PanelChanged(sb);
}

void ChooseVocGas(AppContext& ctx, int panelIndex, int index) {
    SubBusState& sb = ctx.get<SubBusState>();
    VocPanelModel& panel = sb.VocPanel;
    if (panelIndex < 0 || panelIndex > 1)
        return;
    panel.Selected[panelIndex] = index;
    for (int k = 0; k < 2; ++k) {
        const int chosen = panel.Selected[k];
        const auto& items = panel.GasLists[k];
        const bool valid = chosen >= 0 && chosen < items.size();
        panel.ListTextRed[k] = valid && items[chosen].data != sb.VocSubSensors[k].gasCode;
    }
    const auto& items = panel.GasLists[panelIndex];
    panel.UserFactorVisible[panelIndex] =
        index >= 0 && index < items.size() && items[index].data == UserGasCode;
    PanelChanged(sb);
}

void ChooseVocPanel(AppContext& ctx, int panelIndex) {
    SubBusState& sb = ctx.get<SubBusState>();
    if (panelIndex < 0 || panelIndex > 1)
        return;
    VocPanelModel& panel = sb.VocPanel;
    panel.ActivePanel = panelIndex;
    const uint8_t otherSensor = panelIndex == 0 ? SubBusSensor::Voc2 : SubBusSensor::Voc1;
    panel.ActiveLabelRed[panelIndex] = sb.ActiveVocSensor == otherSensor;
    PanelChanged(sb);
}

GasChangeResult ChangeVocGas(AppContext& ctx, int panelIndex) {
    if (panelIndex < 0 || panelIndex > 1)
        return GasChangeResult::Refused;
    SubBusState& sb = ctx.get<SubBusState>();
    VocPanelModel& panel = sb.VocPanel;

    const auto& items = panel.GasLists[panelIndex];
    const int chosen = panel.Selected[panelIndex];
    const int code = chosen >= 1 && chosen < items.size() ? items[chosen].data : 0;

    // The user factor goes to the sensor x 1000 in three bytes: for the user gas, a value that does not
    // fit is refused rather than cut.
    bool numeric = false;
    const double userFactor = RoundHalfEven(LocaleNumber(panel.UserFactorText[panelIndex], &numeric) * 1000);
    const bool fits = numeric && userFactor >= 0 && userFactor <= MaxUserFactorRaw;
    if (code == UserGasCode && !fits) {
        ctx.ui().messageWithKeys(QStringLiteral("TxtVoc_FactorRange"),
                                 ctx.text(QStringLiteral("TxtVoc_FactorRange")), {}, {}, MsgButtons::Ok,
                                 MsgIcon::Warning);
        return GasChangeResult::Refused;
    }
    if (numeric)
        sb.VocUserFactors[panelIndex] = userFactor > MaxKeptUserFactor ? 1 : userFactor;

    panel.ChangeEnabled = false;
    PanelChanged(sb);
    sb.VocSubSensors[panelIndex].gasCodeRaw = static_cast<uint8_t>(code);

    double factor = 0;
    for (const SensorGasRecord& r : sb.SensorGasRecords)
        if (r.gasCode == code)
            factor = 1000 * r.responseFactor;

    const int device = CurrentUnit(ctx).device;
    const uint8_t sensor = panelIndex == 0 ? SubBusSensor::Voc1 : SubBusSensor::Voc2;
    sb.ActiveVocSensor = sensor;

    if (code == UserGasCode)
        factor = sb.VocUserFactors[panelIndex];
    // Whole thousandths; a list factor too large for three bytes keeps its low bytes, as the sensor
    // has room for no more.
    const auto raw = static_cast<uint32_t>(std::fmod(RoundHalfEven(std::max(0.0, factor)), 4294967296.0));
    // Each step must be answered: the change stops at the first one that is not, and counts as failed.
    const auto reg = [&](int r, uint32_t value) {
        return WriteSensorRegister(ctx, device, sensor, static_cast<uint8_t>(r), static_cast<uint8_t>(value));
    };
    const bool answered =
        // The central unit now measures with this sensor.
        WriteCellByte(ctx, VocSensorCell, 3, sensor) && reg(SubBusRegister::GasCodeLow, code % 256) &&
        reg(SubBusRegister::GasCodeHigh, code / 256) && WriteCellByte(ctx, VocSensorCell, 0, 0) &&
        SendStoreSettings(ctx) && reg(SubBusRegister::GasFactor0, raw & 0xFF) &&
        reg(SubBusRegister::GasFactor0 + 1, (raw >> 8) & 0xFF) && reg(SubBusRegister::GasFactor0 + 2, (raw >> 16) & 0xFF) &&
        reg(SubBusRegister::GasFactor0 + 3, 0) &&
        SendFrame(ctx, SubBusAddress(device), CommandCode::SubBusPassThrough,
                  {sensor, OpFinish, OpFinish, OpFinish, OpFinish, OpFinish})
            .ok &&
        (WaitTicks(ctx, 2), true) && WriteCellByte(ctx, VocSensorCell, 0, 0) && SendStoreSettings(ctx);

    ProbeVocSensor(ctx, device);
    AppNotifier& notifier = ctx.notifier();
    emit notifier.UpdateMainMenus();
    emit notifier.UpdateStatusBar(false);
    emit notifier.RebuildVariableTable();

    sb.VocSubSensors[panelIndex].gasCode =
        ReadSubSensorRegister(ctx, device, sensor, SubBusRegister::GasCodeLow);
    const bool done = answered && sb.VocSubSensors[panelIndex].gasCode == code;
    if (done)
        ctx.ui().message("Zmiana typu gazu zakończona powodzeniem", MsgButtons::Ok, MsgIcon::Information);
    else
        ctx.ui().message("Zmiana typu gazu nie powiodła się", MsgButtons::Ok, MsgIcon::Critical);

    panel.ChangeEnabled = true;
    PanelChanged(sb);
    return done ? GasChangeResult::Done : GasChangeResult::Failed;
}

bool WriteTcdCh4Correction(AppContext& ctx, int value) {
    const int device = CurrentUnit(ctx).device;
    // What the sensor holds now is taken from the read that ends the write, and only from it: a read
    // that does not happen leaves the value unknown, never the one read before.
    KeepCh4Correction(ctx, device, Ch4CorrectionUnknown);
    const bool written =
        WriteSubSensorRegister(ctx, SubBusRegister::Ch4CorrectionLow, static_cast<uint8_t>(value % 256)) &&
        WriteSubSensorRegister(ctx, SubBusRegister::Ch4CorrectionHigh, static_cast<uint8_t>(value / 256));
    ReadTcdSubSensor(ctx, device);
    return written;
}

} // namespace tervo
