#include "link/UnitRoute.h"

#include "core/AppContext.h"
#include "core/CoreState.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/WindowRegistry.h"
#include "link/Commands.h"
#include "link/Connect.h"
#include "link/LinkState.h"
#include "link/Answer.h"
#include "link/UnitContext.h"
#include "link/UnfinishedWrites.h"
#include "core/UnitTypeNames.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <utility>

namespace tervo {

namespace {

const UnitWindow* AsUnitWindow(const QObject* object) {
    return dynamic_cast<const UnitWindow*>(object);
}

// The window whose context this is (tied to a unit, or following the link); null for the program's.
const UnitWindow* ContextWindow(AppContext& ctx) {
    return AsUnitWindow(ctx.unitWindow());
}

// Commands that change what a unit holds or does; the others only read.
bool ChangesTheUnit(uint8_t command) {
    switch (command) {
    case CommandCode::ReadSignal:
    case CommandCode::ReadValue:
    case CommandCode::CpaQuery:
    case CommandCode::Identify:
    case CommandCode::ReadResult:
    case CommandCode::ReadBlock256:
    case CommandCode::ReadCell:
    case CommandCode::IdentifyExtended:
        return false;
    default:
        return true;
    }
}

bool IsCellWrite(uint8_t command) {
    return command == CommandCode::WriteByte || command == CommandCode::WriteWord ||
           command == CommandCode::WriteCell;
}

} // namespace

Unit SharedUnit(const LinkState& ls) {
    return UnitAt(ls.DeviceNumber, ls.CurrentSlot);
}

// ---- ReadLedger ----

void ReadLedger::read(uint8_t address, uint16_t cell, bool ok, quint64 operation) {
    const uint32_t key = Key(address, cell);
    // The read back of a cell the window wrote counts only inside the operation that wrote it; a read
    // outside any operation is never one.
    const auto written = writtenIn_.constFind(key);
    const bool readBack = operation != 0 && written != writtenIn_.constEnd() && written.value() == operation;
    if (ok) {
        failed_.remove(key);
        read_.insert(key);
    } else if (!readBack) {
        failed_.insert(key);
        read_.remove(key);
    }
}

void ReadLedger::wrote(uint8_t address, uint16_t cell, quint64 operation) {
    writtenIn_.insert(Key(address, cell), operation);
}

bool ReadLedger::unread(uint8_t address, uint16_t cell) const {
    return failed_.contains(Key(address, cell));
}

QList<int> ReadLedger::unreadCells(uint8_t address) const {
    QList<int> cells;
    for (const uint32_t key : failed_) {
        if ((key >> 16) == address)
            cells << static_cast<int>(key & 0xFFFF);
    }
    std::sort(cells.begin(), cells.end());
    return cells;
}

void ReadLedger::moveDevice(int fromDevice, int toDevice) {
    // A key of the old device counts at the new one; what was noted at the new device, free until
    // now, is dropped.
    const auto moved = [fromDevice, toDevice](uint32_t key) -> std::optional<uint32_t> {
        Unit unit = UnitOfAddress(static_cast<uint8_t>(key >> 16));
        if (unit.device == toDevice)
            return std::nullopt;
        if (unit.device == fromDevice)
            unit.device = static_cast<uint8_t>(toDevice);
        return Key(unit.address(), static_cast<uint16_t>(key & 0xFFFF));
    };
    const auto moveKeys = [&moved](QSet<uint32_t>& keys) {
        QSet<uint32_t> kept;
        for (const uint32_t key : std::as_const(keys)) {
            if (const std::optional<uint32_t> k = moved(key))
                kept.insert(*k);
        }
        keys = std::move(kept);
    };
    moveKeys(failed_);
    moveKeys(read_);
    QHash<uint32_t, quint64> writtenIn;
    for (auto it = writtenIn_.constBegin(); it != writtenIn_.constEnd(); ++it) {
        if (const std::optional<uint32_t> k = moved(it.key()))
            writtenIn.insert(*k, it.value());
    }
    writtenIn_ = std::move(writtenIn);
}

// ---- The analysers the windows are bound to ----

namespace {

// Every analyser a window was bound to and every record of a window's reads, while a window or dialog
// holds them; and the serial numbers read of the units since the last connect, by frame address.
struct BoundAnalyserList {
    std::vector<std::weak_ptr<BoundAnalyser>> all;
    std::vector<std::weak_ptr<ReadLedger>> ledgers;
    QHash<uint8_t, uint32_t> serials;
    // The units whose serial number an action's first write asked for without an answer since the
    // last connect: not asked again before the next one.
    QSet<uint8_t> serialsMissed;
    // How many exchanges each unit answered outside rebuilds of the link, by frame address; and how many
    // when its serial number was last read for a window about to open.
    QHash<uint8_t, quint64> answers;
    QHash<uint8_t, quint64> answersAtSerialRead;
};

// Whether the unit answered the program since the read of who it is made for the window's opening:
// the window (its reads may come before it is bound) may have read the analyser there.
bool Answered(AppContext& ctx, const BoundAnalyser& a) {
    return a.answeredBefore || ctx.program().get<BoundAnalyserList>().answers.value(a.unit.address()) > a.answersBefore;
}

// A new record of a window's reads, kept in the list so that it follows its unit to a new address.
std::shared_ptr<ReadLedger> NewLedger(AppContext& ctx) {
    auto& ledgers = ctx.get<BoundAnalyserList>().ledgers;
    auto ledger = std::make_shared<ReadLedger>();
    std::erase_if(ledgers, [](const std::weak_ptr<ReadLedger>& w) { return w.expired(); });
    ledgers.push_back(ledger);
    return ledger;
}

UnitIdentity IdentityInTable(const LinkState& ls, const Unit& unit) {
    UnitIdentity id;
    if (unit.device >= LinkState::DeviceCount || unit.slot >= LinkState::SlotCount)
        return id;
    id.type = ls.UnitTable[unit.device][unit.slot][0];
    id.subCode = ls.UnitTable[unit.device][unit.slot][1];
    if (unit.slot < ls.UnitVersionText[unit.device].size()) {
        id.firmware = ls.UnitVersionNumbers[unit.device][unit.slot];
        id.firmwareText = ls.UnitVersionText[unit.device][unit.slot];
    }
    id.centralFirmwareText = ls.UnitVersionText[unit.device][0];
    return id;
}

// The unit's serial number, read now; none when the unit did not answer.
std::optional<uint32_t> SerialNow(AppContext& ctx, const Unit& unit) {
    UnitContext at(ctx.program(), unit);
    const CellRead read = ReadCell(at, SerialNumberCell);
    if (!read.ok)
        return std::nullopt;
    return static_cast<uint32_t>(read.d[0] | (read.d[1] << 8) | (read.d[2] << 16) | (uint32_t{read.d[3]} << 24));
}

// The dictionary's text of the key with its places filled; the key itself when the dictionary lacks it.
QString FilledText(AppContext& ctx, const QString& key, const QStringList& args) {
    QString text = ctx.text(key);
    if (text.isEmpty())
        return key;
    for (const QString& arg : args)
        text = text.arg(arg);
    return text;
}

QString DescribeIdentity(AppContext& ctx, const UnitIdentity& id) {
    QString text = UnitTypeName(ctx, id.type, id.subCode, id.firmwareText, true);
    if (id.serial)
        text += QStringLiteral(" (%1)").arg(*id.serial, 8, 10, QLatin1Char('0'));
    return text;
}

// Why the analyser the window read is not the one at its unit now; empty when it is.
QString ChangeAt(AppContext& ctx, const BoundAnalyser& a, const UnitIdentity& now) {
    if (now.type != 255 && a.identity.sameAnalyser(now))
        return {};
    const QString where = UnitPlaceText(ctx, a.unit);
    const bool none = now.type == 255;
    const QString read = DescribeIdentity(ctx, a.identity);
    // The verdict stands without its text too (a dictionary that lacks it).
    return none ? FilledText(ctx, QStringLiteral("TxtLink_UnitGone"), {where, read})
                : FilledText(ctx, QStringLiteral("TxtLink_UnitOther"), {where, DescribeIdentity(ctx, now), read});
}

// Why a window whose analyser's serial number was never read cannot write to the one there now: it
// cannot tell that one from another of the same kind.
QString UnknownAt(AppContext& ctx, const BoundAnalyser& a, const UnitIdentity& now) {
    return FilledText(ctx, QStringLiteral("TxtLink_UnitUnknown"), {UnitPlaceText(ctx, a.unit), DescribeIdentity(ctx, now)});
}

// The verdict on the analyser a window read, given what is at its unit now (its serial number read
// again where it was known, or now read for the first time): empty when it is the same.
QString VerdictAt(AppContext& ctx, const BoundAnalyser& a, const UnitIdentity& now) {
    QString change = ChangeAt(ctx, a, now);
    if (change.isEmpty() && !a.identity.serial)
        change = UnknownAt(ctx, a, now);
    return change;
}

void SetVerdict(BoundAnalyser& a, QString change) {
    // A new verdict is told anew.
    if (change != a.change) {
        a.told = false;
        a.toldIn = 0;
    }
    a.change = std::move(change);
}

// Whether the serial number read now may be taken as the one of the analyser the window read: nothing
// came between the window's reads and now that could have put another analyser there, or the window
// has read nothing of any analyser yet.
bool MayAdoptSerial(AppContext& ctx, const BoundAnalyser& a) {
    return a.mayAdoptSerial || !Answered(ctx, a);
}

// Reads who the analyser at the window's unit is before a write goes to it, by its serial number: the
// same as the window's (or, where nothing came between the window's reads and this read, taken as it),
// nothing more is due; another one, the window's verdict says so; unanswered, it stays due. A serial
// number never read, where a connect or a missed answer came between, tells nothing: the verdict says
// the window cannot tell.
void IdentifyAgain(AppContext& ctx, BoundAnalyser& a) {
    UnitIdentity now = a.identity;
    if (!a.identity.serial && !MayAdoptSerial(ctx, a)) {
        SetVerdict(a, UnknownAt(ctx, a, now));
        return;
    }
    now.serial = SerialNow(ctx, a.unit);
    if (!now.serial)
        return;
    a.identityDue = false;
    if (!a.identity.serial) {
        a.identity.serial = now.serial;
        ctx.program().get<BoundAnalyserList>().serials.insert(a.unit.address(), *now.serial);
    }
    a.mayAdoptSerial = false;
    if (*now.serial != *a.identity.serial)
        SetVerdict(a, ChangeAt(ctx, a, now));
}

} // namespace

// ---- Binding and route ----

QString UnitPlaceText(AppContext& ctx, const Unit& unit) {
    return FilledText(ctx, QStringLiteral("TxtUnitCaption"),
                      {QString::number(unit.device), QString::number(unit.slot)});
}

UnitBinding UnitBinding::AtOpening(AppContext& ctx, const QObject* parent) {
    if (const std::optional<Unit> chosen = ctx.windows().takeOpeningUnit())
        return {BindAnalyser(ctx, *chosen), NewLedger(ctx), std::make_shared<UnitReadStore>(), std::nullopt, {}};
    const UnitWindow* opener = ContextWindow(ctx);
    for (const QObject* p = parent; opener == nullptr && p != nullptr; p = p->parent())
        opener = AsUnitWindow(p);
    if (opener != nullptr && opener->unitBinding().analyser) {
        UnitBinding shared = opener->unitBinding();
        shared.writtenUnread.clear(); // the opener's own
        return shared;
    }
    // A window opened without a named unit (the shell windows) takes the one the link's frames go to.
    return {BindAnalyser(ctx, UnitOfUnnamedOpening(ctx)), NewLedger(ctx), nullptr, std::nullopt, {}};
}

Unit UnitOfUnnamedOpening(AppContext& ctx) {
    return UnitOfAddress(ctx.get<LinkState>().CurrentAddress);
}

bool UnitIdentity::sameAnalyser(const UnitIdentity& now) const {
    if (type != now.type || subCode != now.subCode || firmware != now.firmware || firmwareText != now.firmwareText)
        return false;
    return !serial || !now.serial || *serial == *now.serial;
}

std::shared_ptr<BoundAnalyser> BindAnalyser(AppContext& ctx, const Unit& unit) {
    auto& list = ctx.get<BoundAnalyserList>();
    auto analyser = std::make_shared<BoundAnalyser>();
    analyser->unit = unit;
    analyser->identity = IdentityInTable(ctx.get<LinkState>(), unit);
    if (const auto serial = list.serials.constFind(unit.address()); serial != list.serials.constEnd())
        analyser->identity.serial = serial.value();
    // Who it is was not read: it is read before the window's first write.
    analyser->identityDue = !analyser->identity.serial;
    analyser->mayAdoptSerial = analyser->identityDue;
    // With no read of who it is made for this opening, any answer the unit ever gave counts.
    analyser->answersBefore = list.answersAtSerialRead.value(unit.address(), 0);
    std::erase_if(list.all, [](const std::weak_ptr<BoundAnalyser>& w) { return w.expired(); });
    list.all.push_back(analyser);
    return analyser;
}

void ReadUnitSerial(AppContext& ctx, const Unit& unit) {
    auto& list = ctx.get<BoundAnalyserList>();
    if (const std::optional<uint32_t> serial = SerialNow(ctx, unit))
        list.serials.insert(unit.address(), *serial);
    else
        list.serials.remove(unit.address());
    list.answersAtSerialRead.insert(unit.address(), list.answers.value(unit.address()));
}

void KnowWhoIsThereBeforeWriting(AppContext& caller, const Unit& unit, const std::optional<uint32_t>& knownSerial) {
    AppContext& ctx = caller.program();
    auto& list = ctx.get<BoundAnalyserList>();
    const uint8_t address = unit.address();
    if (knownSerial || list.serials.contains(address) || list.serialsMissed.contains(address))
        return;
    ReadUnitSerial(ctx, unit);
    if (!list.serials.contains(address))
        list.serialsMissed.insert(address);
}

void CheckBoundAnalysers(AppContext& caller) {
    AppContext& ctx = caller.program();
    auto& list = ctx.get<BoundAnalyserList>();
    // What was read before this connect may be of another analyser now.
    list.serials.clear();
    list.serialsMissed.clear();
    std::erase_if(list.all, [](const std::weak_ptr<BoundAnalyser>& w) { return w.expired(); });
    const auto live = list.all;
    QHash<uint8_t, std::optional<uint32_t>> serialsNow;
    for (const std::weak_ptr<BoundAnalyser>& weak : live) {
        const std::shared_ptr<BoundAnalyser> a = weak.lock();
        if (!a)
            continue;
        UnitIdentity now = IdentityInTable(ctx.get<LinkState>(), a->unit);
        // A window that has read nothing yet (its opener's read of who the unit is went unanswered, and
        // the window connected before its first read) takes the analyser found now as its own.
        const bool adopt = !a->identity.serial && !Answered(ctx, *a);
        if ((a->identity.serial || adopt) && now.type != 255) {
            // Two analysers of one kind and firmware differ only by their serial numbers.
            const uint8_t address = a->unit.address();
            if (!serialsNow.contains(address))
                serialsNow.insert(address, SerialNow(ctx, a->unit));
            now.serial = serialsNow.value(address);
            if (!now.serial)
                now.type = 255; // it did not answer
            else
                list.serials.insert(address, *now.serial);
            if (adopt && now.serial)
                a->identity.serial = now.serial;
        }
        // A serial number never read tells nothing of who is there now, however alike the two are.
        QString change = VerdictAt(ctx, *a, now);
        a->mayAdoptSerial = false;
        if (change.isEmpty())
            a->identityDue = false; // its serial number was read again just now
        SetVerdict(*a, std::move(change));
    }
}

void MoveBoundUnits(AppContext& ctx, int fromDevice, int toDevice) {
    if (fromDevice == toDevice)
        return;
    auto& list = ctx.get<BoundAnalyserList>();
    for (const std::weak_ptr<BoundAnalyser>& weak : list.all) {
        if (const std::shared_ptr<BoundAnalyser> a = weak.lock(); a && a->unit.device == fromDevice) {
            a->answeredBefore = Answered(ctx, *a);
            a->unit.device = static_cast<uint8_t>(toDevice);
            a->answersBefore = list.answers.value(a->unit.address());
        }
    }
    // What the windows read of the units counts at their new address; nothing they read goes on
    // counting at the old one, where another unit may answer next.
    for (const std::weak_ptr<ReadLedger>& weak : list.ledgers) {
        if (const std::shared_ptr<ReadLedger> ledger = weak.lock())
            ledger->moveDevice(fromDevice, toDevice);
    }
    QHash<uint8_t, uint32_t> moved;
    for (auto it = list.serials.constBegin(); it != list.serials.constEnd(); ++it) {
        const Unit u = UnitOfAddress(it.key());
        if (u.device == fromDevice)
            moved.insert(UnitAt(toDevice, u.slot).address(), it.value());
        else if (u.device != toDevice)
            moved.insert(it.key(), it.value());
    }
    list.serials = moved;
}

Unit ChosenUnit(AppContext& ctx, int slot) {
    const LinkState& ls = ctx.get<LinkState>();
    return UnitAt(ls.NetworkMode ? ls.DeviceNumber % LinkState::DeviceCount : 0, slot);
}

int TableTypeAt(AppContext& ctx, const Unit& unit) {
    return IdentityInTable(ctx.get<LinkState>(), unit).type;
}

int UnitsOnLink(AppContext& ctx) {
    const LinkState& ls = ctx.get<LinkState>();
    int n = 0;
    for (const auto& device : ls.UnitTable)
        for (const auto& slot : device)
            n += slot[0] != 255 ? 1 : 0;
    return n;
}

std::shared_ptr<UnitReadStore> BoundReads(AppContext& ctx) {
    const UnitWindow* w = ContextWindow(ctx);
    return w != nullptr ? w->unitBinding().reads : nullptr;
}

Route CurrentRoute(AppContext& ctx) {
    const UnitWindow* w = ContextWindow(ctx);
    if (w == nullptr || !w->unitBinding().analyser) {
        const LinkState& ls = ctx.get<LinkState>();
        return {SharedUnit(ls), ls.CurrentAddress, ls.CurrentSlot, nullptr, nullptr, 0, nullptr};
    }
    const UnitBinding& binding = w->unitBinding();
    const Unit unit = binding.analyser->unit;
    Route route{unit, unit.address(), binding.answerSlot.value_or(unit.slot), binding.ledger.get(),
                binding.analyser.get(), 0, &binding.writtenUnread};
    if (route.ledger != nullptr) {
        for (const CoreState::RunningOperation& r : ctx.get<CoreState>().OperationWindows) {
            const UnitWindow* owner = AsUnitWindow(r.window);
            if (owner != nullptr && owner->unitBinding().ledger.get() == route.ledger) {
                route.operation = r.serial;
                break;
            }
        }
    }
    return route;
}

Unit CurrentUnit(AppContext& ctx) {
    return CurrentRoute(ctx).unit;
}

UnitFrameAddress UnitAddress(AppContext& ctx) {
    return UnitFrameAddress(CurrentRoute(ctx).address);
}

UnitFrameAddress CentralUnitAddress(AppContext& ctx) {
    return UnitFrameAddress(UnitAt(CurrentUnit(ctx).device % LinkFacts::DeviceCount, 0).address());
}

int UnitTypeCode(AppContext& ctx) {
    const UnitWindow* w = ContextWindow(ctx);
    if (w != nullptr && w->unitBinding().analyser)
        return w->unitBinding().analyser->identity.type;
    return TableTypeAt(ctx, CurrentUnit(ctx));
}

bool TalksToOwnUnit(AppContext& ctx) {
    const UnitWindow* w = ContextWindow(ctx);
    return w != nullptr && w->unitBinding().analyser != nullptr;
}

QString UnitVersionOf(AppContext& ctx) {
    const UnitWindow* w = ContextWindow(ctx);
    const std::array<uint16_t, 3> n = w != nullptr && w->unitBinding().analyser
                                          ? w->unitBinding().analyser->identity.firmware
                                          : IdentityInTable(ctx.get<LinkState>(), CurrentUnit(ctx)).firmware;
    return QStringLiteral("%1.%2.%3").arg(n[0]).arg(n[1]).arg(n[2]);
}

QString CentralUnitVersionOf(AppContext& ctx) {
    const UnitWindow* w = ContextWindow(ctx);
    const QString text = w != nullptr && w->unitBinding().analyser
                             ? w->unitBinding().analyser->identity.centralFirmwareText
                             : IdentityInTable(ctx.get<LinkState>(), CurrentUnit(ctx)).centralFirmwareText;
    return text.isEmpty() ? QStringLiteral("0.0.0") : text;
}

void SelectUnitSlot(AppContext& ctx, int slot) {
    const UnitWindow* w = ContextWindow(ctx);
    if (w != nullptr && w->unitBinding().analyser) {
        // The context holds its window as it is; the window changes itself.
        const_cast<UnitWindow*>(w)->retarget(UnitAt(w->unitBinding().analyser->unit.device, slot));
        return;
    }
    ctx.get<LinkState>().CurrentSlot = static_cast<uint8_t>(slot);
    UpdateFrameAddress(ctx);
}

// ---- UnitOverride and UnitContext ----

// Stands for the unit the override names in the context it runs on.
class UnitOverride::Mark : public QObject, public UnitWindow {
public:
    explicit Mark(UnitBinding binding) : binding_(std::move(binding)) {}
    const UnitBinding& unitBinding() const override { return binding_; }
    void retarget(const Unit& unit) override {
        if (binding_.analyser) {
            auto turned = std::make_shared<BoundAnalyser>();
            turned->unit = unit;
            turned->identity = binding_.analyser->identity;
            turned->change = binding_.analyser->change;
            turned->speaksFor = binding_.analyser->speaksFor;
            binding_.analyser = std::move(turned);
        }
    }

private:
    UnitBinding binding_;
};

UnitOverride::UnitOverride(AppContext& ctx, const Unit& unit, std::optional<uint8_t> answerSlot) : ctx_(ctx) {
    const UnitWindow* running = ContextWindow(ctx);
    std::shared_ptr<ReadLedger> ledger = running != nullptr ? running->unitBinding().ledger : nullptr;
    std::shared_ptr<UnitReadStore> reads = running != nullptr ? running->unitBinding().reads : nullptr;
    // The override speaks for the running window: when the analyser that window read has gone, nothing
    // is written through the override either.
    auto analyser = std::make_shared<BoundAnalyser>();
    analyser->unit = unit;
    analyser->identity = IdentityInTable(ctx.get<LinkState>(), unit);
    if (running != nullptr && running->unitBinding().analyser) {
        const std::shared_ptr<BoundAnalyser>& window = running->unitBinding().analyser;
        analyser->change = window->change;
        analyser->told = window->told;
        // Who the window's analyser is decides for the override's frames too, as it is judged then.
        analyser->speaksFor = window->speaksFor ? window->speaksFor : window;
    }
    UnitBinding binding{std::move(analyser), std::move(ledger), std::move(reads), answerSlot, {}};
    if (running != nullptr)
        binding.writtenUnread = running->unitBinding().writtenUnread;
    mark_ = std::make_unique<Mark>(std::move(binding));
    before_ = ctx_.swapUnitWindow(mark_.get());
}

UnitOverride::UnitOverride(AppContext& ctx, int slot, std::optional<uint8_t> answerSlot)
    : UnitOverride(ctx, UnitAt(CurrentUnit(ctx).device, slot), answerSlot) {}

UnitOverride::~UnitOverride() {
    ctx_.swapUnitWindow(before_);
}

namespace {

// The analyser at the unit as the unit table knows it, for a sequence of the program's own.
std::shared_ptr<BoundAnalyser> AnalyserInTable(AppContext& ctx, const Unit& unit) {
    auto analyser = std::make_shared<BoundAnalyser>();
    analyser->unit = unit;
    analyser->identity = IdentityInTable(ctx.get<LinkState>(), unit);
    return analyser;
}

} // namespace

UnitContext::UnitContext(AppContext& ctx, const Unit& unit)
    : mark_(std::make_unique<UnitOverride::Mark>(
          UnitBinding{AnalyserInTable(ctx, unit), nullptr, nullptr, std::nullopt, {}})),
      ctx_(std::make_unique<AppContext>(ctx.program(), mark_.get())) {}

UnitContext::~UnitContext() = default;

bool WritableCell(const Route& route, uint8_t address, uint16_t cell) {
    if (route.ledger == nullptr || route.ledger->wasRead(address, cell))
        return true;
    if (route.ledger->unread(address, cell) || route.writtenUnread == nullptr)
        return false;
    return std::any_of(route.writtenUnread->begin(), route.writtenUnread->end(),
                       [cell](const CellSpan& span) { return span.holds(cell); });
}

QList<int> UnreadCellsAmong(AppContext& ctx, const QList<int>& cells) {
    const Route route = CurrentRoute(ctx);
    QList<int> unread;
    if (route.ledger == nullptr)
        return unread;
    for (const int cell : cells) {
        if (cell >= 0 && cell <= 0xFFFF && route.ledger->unread(route.address, static_cast<uint16_t>(cell)))
            unread << cell;
    }
    std::sort(unread.begin(), unread.end());
    unread.erase(std::unique(unread.begin(), unread.end()), unread.end());
    return unread;
}

namespace {

void TellUnread(AppContext& ctx, const QList<int>& cells) {
    QStringList texts;
    for (const int c : cells)
        texts << QString::number(c);
    const QString key = QStringLiteral("TxtLink_NotRead");
    ctx.ui().messageWithKeys(key, ctx.text(key) + QLatin1Char(' ') + texts.join(QStringLiteral(", ")), {}, {},
                             MsgButtons::Ok, MsgIcon::Warning);
}

} // namespace

bool MayWriteCells(AppContext& ctx, const std::vector<int>& cells) {
    const QList<int> unread = UnreadCellsAmong(ctx, QList<int>(cells.begin(), cells.end()));
    if (unread.isEmpty())
        return true;
    TellUnread(ctx, unread);
    return false;
}

namespace {

// Tells the user that nothing was written because who the window's analyser is could not be read.
void TellIdentityNotRead(AppContext& ctx, const BoundAnalyser& analyser) {
    const QString key = QStringLiteral("TxtLink_IdentityNotRead");
    ctx.ui().messageWithKeys(key, FilledText(ctx, key, {UnitPlaceText(ctx, analyser.unit)}), {}, {}, MsgButtons::Ok,
                             MsgIcon::Warning);
}

// Whether the user is to be told of a refusal now: once outside any operation, and once in each.
bool TellNow(bool& told, quint64& toldIn, quint64 operation) {
    if (told && (operation == 0 || toldIn == operation))
        return false;
    told = true;
    toldIn = operation;
    return true;
}

} // namespace

void TellAnalyserChanged(AppContext& ctx, const BoundAnalyser& analyser) {
    const QString key = QStringLiteral("TxtLink_AnalyserChanged");
    ctx.ui().messageWithKeys(key, ctx.text(key) + QLatin1Char('\n') + analyser.change, {}, {}, MsgButtons::Ok,
                             MsgIcon::Warning);
}

// ---- The exchange's checks ----

bool MayWrite(AppContext& ctx, const Route& route, uint8_t address, uint8_t command, uint8_t cellLow,
              uint8_t cellHigh) {
    BoundAnalyser* judged = route.analyser != nullptr && route.analyser->speaksFor ? route.analyser->speaksFor.get()
                                                                                     : route.analyser;
    if (judged != nullptr && ChangesTheUnit(command)) {
        // Who is there is read before the write, once in an operation when it goes unanswered. An
        // analyser an action left half-written is identified by its fence first, before anything goes
        // to it (SettleFence): another one there drops the fence, one it cannot tell refuses the frame;
        // and what the link puts back of an action that stopped is left to the fence as well.
        const bool fenced = ctx.program().get<UnfinishedWrites>().puttingBack || !HalfWrittenCells(ctx, address).isEmpty();
        if (!fenced && !judged->gone() && judged->identityDue &&
            (route.operation == 0 || judged->identityTriedIn != route.operation)) {
            IdentifyAgain(ctx, *judged);
            if (judged->identityDue)
                judged->identityTriedIn = route.operation;
        }
        // What the window read was of another analyser, or of one it cannot tell from the one there
        // now: nothing of it goes there. Told once in each operation of the window (once, outside any),
        // so that no refusal is silent.
        if (judged->gone()) {
            if (TellNow(judged->told, judged->toldIn, route.operation))
                TellAnalyserChanged(ctx, *judged);
            return false;
        }
        if (judged->identityDue && !fenced) {
            if (TellNow(judged->identityTold, judged->identityToldIn, route.operation))
                TellIdentityNotRead(ctx, *judged);
            return false;
        }
    }
    if (route.ledger == nullptr)
        return true;
    ReadLedger& ledger = *route.ledger;
    if (command == CommandCode::StoreSettings)
        return !ledger.refusedIn(route.operation);
    if (!IsCellWrite(command))
        return true;
    const auto cell = static_cast<uint16_t>(cellLow | (cellHigh << 8));
    if (WritableCell(route, address, cell))
        return true;
    const bool toldAlready = ledger.refusedIn(route.operation);
    ledger.refuse(route.operation);
    if (!toldAlready) {
        // The cells whose read failed, and this one when it was never read.
        QList<int> cells = ledger.unreadCells(address);
        if (!cells.contains(cell))
            cells.insert(std::lower_bound(cells.begin(), cells.end(), int{cell}), cell);
        TellUnread(ctx, cells);
    }
    return false;
}

void NoteIdentityWrite(AppContext& caller, uint8_t address, uint8_t command, const std::array<uint8_t, 6>& data,
                       bool ok) {
    if (!ok || !IsCellWrite(command) || (data[0] | (data[1] << 8)) != SerialNumberCell)
        return;
    // The serial number as it is after the write: the whole cell, or the bytes written over the one held.
    const auto written = [&](std::optional<uint32_t> before) -> std::optional<uint32_t> {
        if (command != CommandCode::WriteCell && !before)
            return std::nullopt; // a part written of a number not known
        std::array<uint8_t, 4> b{};
        for (int i = 0; i < 4; ++i)
            b[static_cast<size_t>(i)] = static_cast<uint8_t>(before.value_or(0) >> (8 * i));
        if (command == CommandCode::WriteCell) {
            b = {data[2], data[3], data[4], data[5]};
        } else if (command == CommandCode::WriteByte && data[2] < 4) {
            b[data[2]] = data[3];
        } else if (command == CommandCode::WriteWord && data[2] < 3) {
            b[data[2]] = data[3];
            b[data[2] + 1u] = data[4];
        }
        return static_cast<uint32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (uint32_t{b[3]} << 24));
    };
    auto& list = caller.program().get<BoundAnalyserList>();
    for (const std::weak_ptr<BoundAnalyser>& weak : list.all) {
        if (const std::shared_ptr<BoundAnalyser> a = weak.lock(); a && !a->gone() && a->unit.address() == address)
            a->identity.serial = written(a->identity.serial);
    }
    const auto held = list.serials.constFind(address);
    if (const std::optional<uint32_t> serial =
            written(held != list.serials.constEnd() ? std::optional<uint32_t>(held.value()) : std::nullopt))
        list.serials.insert(address, *serial);
}

void NoteUnanswered(AppContext& caller, uint8_t address) {
    auto& list = caller.program().get<BoundAnalyserList>();
    for (const std::weak_ptr<BoundAnalyser>& weak : list.all) {
        if (const std::shared_ptr<BoundAnalyser> a = weak.lock(); a && a->unit.address() == address) {
            // While the unit was silent another analyser may have been put in its place.
            a->identityDue = true;
            a->mayAdoptSerial = false;
        }
    }
}

void NoteAnswered(AppContext& caller, uint8_t address) {
    ++caller.program().get<BoundAnalyserList>().answers[address];
}

void NoteExchange(const Route& route, uint8_t address, uint8_t command, uint8_t cellLow, uint8_t cellHigh,
                  uint8_t memoryType, bool ok) {
    if (route.ledger == nullptr)
        return;
    const auto cell = static_cast<uint16_t>(cellLow | (cellHigh << 8));
    if (command == CommandCode::ReadCell && memoryType == MemoryTypeByte(MemoryType::Settings))
        route.ledger->read(address, cell, ok, route.operation);
    else if (IsCellWrite(command) && ok)
        route.ledger->wrote(address, cell, route.operation);
}

} // namespace tervo
