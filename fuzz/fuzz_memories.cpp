// The settings readers and decoders of the windows, without windows, fed a unit whose memories are
// any bytes: the main settings, the measured-variable table (formats, discovery, names), the infrared
// module's data map, the stand-alone settings, the channel blocks and external inputs, the output and
// relay settings, the work-mode cells, the data logger's blocks, the display module's answers and the
// flash page views. No reader may crash, read out of bounds or leave the link busy, whatever the unit
// holds.
//
// Input: a choice byte, the unit type bytes, then the memory. Every cell (of any memory type), every
// 256-byte block, every live channel, status and identification answer is read from the memory bytes,
// repeated as often as needed; the answers are well formed (echo, length), so the readers go past the
// exchange and the bytes reach the decoders.
#include "InProcessLine.h"

#include "core/CoreState.h"
#include "ir_module/IrModuleMap.h"
#include "ir_module/IrModuleState.h"
#include "ir_module/IrReaders.h"
#include "link/Answer.h"
#include "link/Connect.h"
#include "operation/LoggerMemory.h"
#include "operation/WorkModeModel.h"
#include "outputs/OutputSettings.h"
#include "outputs/RelaySettings.h"
#include "service_tools/DisplayModule.h"
#include "service_tools/FlashImage.h"
#include "standalone/StandaloneSettings.h"
#include "standalone/StandaloneVariant.h"
#include "variables/ExtInputs.h"
#include "variables/MainSettingsModel.h"
#include "variables/MainSettingsSequences.h"
#include "variables/VariableState.h"
#include "variables/VariableTable.h"

#include <QDateTime>

using namespace tervo;

namespace {

// A unit whose memories are the given bytes, repeated.
class InputMemory {
public:
    explicit InputMemory(QByteArray bytes) : bytes_(std::move(bytes)) {}

    uint8_t at(uint32_t k) const {
        return bytes_.isEmpty() ? 0xFF : static_cast<uint8_t>(bytes_.at(static_cast<qsizetype>(k % bytes_.size())));
    }

    QByteArray answer(const QByteArray& frame) const {
        const auto f = [&](int i) { return static_cast<uint8_t>(frame.at(i)); };
        const uint8_t command = f(0);
        const uint8_t address = f(1);
        const bool module = (address & 0x0F) != 0;
        const uint32_t cell = f(2) | (f(3) << 8);
        switch (command) {
        case 0: case 5: case 6: case 7: case 8: case 16: case 18: case 19: case 20: {
            // Commands that act: the echo, without the address at a module.
            if (!module)
                return frame;
            return QByteArray(1, static_cast<char>(command)) + frame.mid(2) + QByteArray(1, '\0');
        }
        case 12: {
            QByteArray a(256, '\0');
            for (int i = 0; i < 256; ++i)
                a[i] = static_cast<char>(at(cell * 4 + static_cast<uint32_t>(i)));
            return a;
        }
        default: {
            // Reads: a cell of the memory type in byte 4 (neighbouring cells read neighbouring bytes),
            // or the answer of a live channel, status or identification.
            const uint32_t k = command == 17 ? f(4) * 65536u + cell * 4 : command * 4099u + f(2) * 17u + f(3);
            QByteArray a(8, '\0');
            a[0] = static_cast<char>(command);
            const int dataAt = module ? 1 : 2;
            if (!module)
                a[1] = static_cast<char>(address);
            for (int i = dataAt; i < 8; ++i)
                a[i] = static_cast<char>(at(k + static_cast<uint32_t>(i - dataAt)));
            return a;
        }
        }
    }

private:
    QByteArray bytes_;
};

// The link as a scan left it: a unit of the type at slot 0 of device 0, modules in slots 1 to 3.
void Link(AppContext& ctx, uint8_t unitType, uint8_t slot, const std::array<uint8_t, 4>& types) {
    LinkState& ls = ctx.get<LinkState>();
    ls.LinkFailed = false;
    ls.TcpMode = false;
    ls.NetworkMode = false;
    ls.DeviceNumber = 0;
    for (int s = 0; s < 4; ++s) {
        ls.UnitTable[0][s][0] = s == 0 ? unitType : types[static_cast<std::size_t>(s)];
        ls.UnitTable[0][s][1] = types[0];
        ls.UnitVersionText[0][s] = QStringLiteral("%1.%2.%3").arg(types[s] % 30).arg(types[0] % 10).arg(1);
        ls.UnitVersionNumbers[0][s] = {static_cast<uint16_t>(types[s] % 30), static_cast<uint16_t>(types[0] % 10), 1};
    }
    ls.InputModuleInSlot3 = types[3] == 104;
    ls.CurrentSlot = static_cast<uint8_t>(slot % 4);
    UpdateFrameAddress(ctx);
    ls.DeviceTypeCode = ls.UnitTable[0][ls.CurrentSlot][0];
}

void Fresh(AppContext& ctx) {
    ctx.get<VariableState>() = VariableState{};
    ctx.get<IrModuleState>() = IrModuleState{};
    ctx.get<StandaloneSettings>() = StandaloneSettings{};
    ctx.get<CoreState>().OperationBusy = false;
}

CellBytes CellAt(const QByteArray& b, int i) {
    const auto at = [&](int k) { return b.isEmpty() ? uint8_t{0} : static_cast<uint8_t>(b.at((i * 4 + k) % b.size())); };
    return {at(0), at(1), at(2), at(3)};
}

// The answer of an exchange made of the memory's bytes; the choice byte tells whether it succeeded and
// where its data start.
Answer AnswerAt(const QByteArray& b, int i, uint8_t choice) {
    Answer a;
    for (int k = 0; k < 8; ++k)
        a.bytes[static_cast<std::size_t>(k)] =
            b.isEmpty() ? 0 : static_cast<uint8_t>(b.at((i * 8 + k) % b.size()));
    a.ok = (choice & 1) == 0;
    a.offset = (choice & 4) != 0 ? 1 : 2;
    return a;
}

// The decoders that take bytes, without the link.
void Decoders(const QByteArray& memory, uint8_t choice) {
    // Work modes: time, timetable and zeroing cells.
    for (int i = 0; i < 8; ++i) {
        const CellBytes c = CellAt(memory, i);
        (void)BcdTimeText(c);
        (void)DecodeTimeCell(c);
        (void)DecodeTimetableCell(c);
        (void)DecodeZeroingDate(c);
        (void)DecodeZeroingTime(c);
        (void)ZeroingPeriodOf(c[0]);
        (void)WorkModeTextKey(c[1]);
        (void)InputActionKey(c[2]);
        (void)InputOptionIndex(c[3]);
        // The infrared module's map.
        (void)DecodeS24(c);
        (void)DecodePoint(c);
        (void)DecodeDayCount(c);
        (void)DecodeRange(c);
        (void)DecodeDivider(c);
        // The flash page views.
        (void)DecodePage(PageBytes{c[0], c[1], c[2], c[3]});
        // Relays.
        (void)CentralRelayStates(c[0], QStringLiteral("16.2.1"));
        (void)StandaloneRelayStates(c[1]);
        (void)StatusBitsText(c[2]);
    }
    std::array<CellBytes, TimetableEntries> timetable{};
    for (int i = 0; i < TimetableEntries; ++i)
        timetable[static_cast<std::size_t>(i)] = CellAt(memory, i);
    (void)FindTimetableOverlap(timetable, CellAt(memory, 5)[0] * 60);
    (void)InputStartHasRestart(choice, CellAt(memory, 3));
    // Display module answers.
    for (int i = 0; i < 4; ++i) {
        const Answer a = AnswerAt(memory, i, choice);
        const DisplayModuleStatus status = StatusOfAnswer(a);
        (void)FirmwareText(status);
        (void)ToggleTook(a, a[3]);
        (void)SignalOfAnswer(a);
        (void)ValueOfAnswer(a);
        (void)NormalisedSignalOfAnswer(a);
    }
    (void)DecodeScreen(memory);
    // The data logger's image: the blocks as read, decoded at a fixed reading time.
    const QDateTime reading(QDate(2026, 3, 1), QTime(12, 0));
    if (const auto decoded = DecodeLoggerImage(memory, reading)) {
        for (const LoggerRecord& r : decoded->records)
            (void)r;
    }
    for (int block = 0; block < 4; ++block) {
        DecodedLogger d;
        (void)ResultBlockParse(memory, block, d);
        (void)LoggerBlockStart(memory, block * 128);
    }
}

} // namespace

// No allocation stacks are kept. The sanitizer stores each distinct stack once; the allocations of
// this target come through Qt's event loop and containers, whose stacks kept arriving new, so the
// store grew by hundreds of megabytes and slowed every allocation (a minute's run fell to a third of
// the speed). A finding is replayed with ASAN_OPTIONS=malloc_context_size=30 for the stacks.
extern "C" const char* __asan_default_options() {
    return "malloc_context_size=0";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InProcessHarness& line = fuzz::InProcess();
    fuzz::ByteReader in(data, size);
    const uint8_t choice = in.next();
    const uint8_t unitType = in.next();
    const std::array<uint8_t, 4> types{in.next(), in.next(), in.next(), in.next()};
    const QByteArray memory = in.rest().left(8192);
    AppContext& ctx = line.ctx;

    if (choice % 16 >= 10) {
        Decoders(memory, choice);
        return 0;
    }

    const InputMemory unit(memory);
    line.prepare();
    line.line.answerer = [&unit](const QByteArray& frame) { return unit.answer(frame); };
    Fresh(ctx);
    switch (choice % 16) {
    case 0: { // the main settings of a central unit or a stand-alone analyser
        Link(ctx, unitType, 0, types);
        MainSettingsModel m(ctx);
        (void)ReadMainSettings(ctx, m);
        break;
    }
    case 1: // the measured-variable table: formats, discovery, names
        Link(ctx, unitType, 0, types);
        CheckBlockAvaliable(ctx, choice & 16);
        break;
    case 2: // the infrared module's settings and curves, classic
        Link(ctx, 224, 1, types);
        (void)classic::CzytajNastawyIR(ctx);
        (void)classic::CzytajCharakterystykeIR(ctx);
        break;
    case 3: // the quarel generation
        Link(ctx, 224, 1, types);
        (void)quarel::CzytajNastawyIR(ctx);
        (void)quarel::ReadCalibrationCurves(ctx);
        (void)quarel::ReadFactoryPoints(ctx);
        break;
    case 4: { // the stand-alone analysers
        static constexpr std::array<StandaloneVariant, 3> variants{StandaloneVariant::Drupa, StandaloneVariant::Tcd,
                                                                   StandaloneVariant::Vorido};
        Link(ctx, static_cast<uint8_t>(40 + unitType % 8), 0, types);
        (void)ReadStandaloneSettings(ctx, variants[unitType % 3]);
        (void)UnitIdentifierText(ctx);
        (void)ReadLampSettings(ctx);
        break;
    }
    case 5: // the external inputs and their source channel blocks
        Link(ctx, unitType, 0, types);
        (void)ReadExtInput(ctx, 0);
        (void)ReadExtInput(ctx, 1);
        (void)ExtInputViewOf(ctx, choice & 16 ? 1 : 0);
        break;
    case 6: { // the analogue outputs
        Link(ctx, unitType, 0, types);
        OutputSettings s;
        (void)ReadOutputSettings(ctx, s);
        (void)ReadOutputKind(ctx);
        break;
    }
    case 7: { // the relays
        Link(ctx, unitType, 0, types);
        RelaySettings s;
        (void)ReadRelaySettings(ctx, s);
        for (int relay = 0; relay < MaxRelays; ++relay)
            (void)ReadFollowedOutputRange(ctx, s, relay);
        (void)ReadStatusAnswer(ctx);
        break;
    }
    default: { // the display and service parts of the main settings
        Link(ctx, unitType, 0, types);
        MainSettingsModel m(ctx);
        OdczytajNastawyDisplayow(ctx, m);
        OdczytajNastawySerwisowe(ctx, m);
        break;
    }
    }
    FUZZ_CHECK(!ctx.get<LinkState>().ExchangeBusy);
    line.prepare();
    return 0;
}
