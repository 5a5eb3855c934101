#include "link/UnitRoute.h"

#include "core/AppContext.h"
#include "core/CoreState.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/WindowRegistry.h"
#include "link/Commands.h"
#include "link/Connect.h"
#include "link/LinkState.h"

#include <QStringList>

#include <algorithm>

namespace tervo {

namespace {

const UnitWindow* AsUnitWindow(const QObject* object) {
    return dynamic_cast<const UnitWindow*>(object);
}

// The window whose context this is (tied to a unit, or following the link); null for the program's.
const UnitWindow* ContextWindow(AppContext& ctx) {
    return AsUnitWindow(ctx.unitWindow());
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
    if (ok)
        failed_.remove(key);
    else if (!readBack)
        failed_.insert(key);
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

// ---- Binding and route ----

UnitBinding UnitBinding::AtOpening(AppContext& ctx, const QObject* parent) {
    if (const std::optional<Unit> chosen = ctx.windows().takeOpeningUnit())
        return {*chosen, std::make_shared<ReadLedger>(), std::make_shared<UnitReadStore>(), std::nullopt};
    const UnitWindow* opener = ContextWindow(ctx);
    for (const QObject* p = parent; opener == nullptr && p != nullptr; p = p->parent())
        opener = AsUnitWindow(p);
    if (opener != nullptr && opener->unitBinding().unit)
        return opener->unitBinding();
    // A window opened without a named unit takes the one the link's frames go to.
    return {UnitOfAddress(ctx.get<LinkState>().CurrentAddress), std::make_shared<ReadLedger>(), nullptr, std::nullopt};
}

std::shared_ptr<UnitReadStore> BoundReads(AppContext& ctx) {
    const UnitWindow* w = ContextWindow(ctx);
    return w != nullptr ? w->unitBinding().reads : nullptr;
}

Route CurrentRoute(AppContext& ctx) {
    const UnitWindow* w = ContextWindow(ctx);
    if (w == nullptr || !w->unitBinding().unit) {
        const LinkState& ls = ctx.get<LinkState>();
        return {SharedUnit(ls), ls.CurrentAddress, ls.CurrentSlot, nullptr, 0};
    }
    const UnitBinding& binding = w->unitBinding();
    Route route{*binding.unit, binding.unit->address(), binding.answerSlot.value_or(binding.unit->slot),
                binding.ledger.get(), 0};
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

uint8_t UnitAddress(AppContext& ctx) {
    return CurrentRoute(ctx).address;
}

int UnitTypeCode(AppContext& ctx) {
    const LinkState& ls = ctx.get<LinkState>();
    const Unit unit = CurrentUnit(ctx);
    if (unit.device < LinkState::DeviceCount && unit.slot < LinkState::SlotCount) {
        const int type = ls.UnitTable.at(unit.device).at(unit.slot).at(0);
        if (type != 255)
            return type;
    }
    return ls.DeviceTypeCode;
}

QString CentralUnitVersionOf(AppContext& ctx) {
    const LinkState& ls = ctx.get<LinkState>();
    const QString text = ls.UnitVersionText.at(CurrentUnit(ctx).device % LinkState::DeviceCount).at(0);
    return text.isEmpty() ? QStringLiteral("0.0.0") : text;
}

void SelectUnitSlot(AppContext& ctx, int slot) {
    const UnitWindow* w = ContextWindow(ctx);
    if (w != nullptr && w->unitBinding().unit) {
        // The context holds its window as it is; the window changes itself.
        const_cast<UnitWindow*>(w)->retarget(UnitAt(w->unitBinding().unit->device, slot));
        return;
    }
    ctx.get<LinkState>().CurrentSlot = static_cast<uint8_t>(slot);
    UpdateFrameAddress(ctx);
}

void FollowUnitToDevice(AppContext& ctx, int device) {
    const UnitWindow* w = ContextWindow(ctx);
    if (w != nullptr && w->unitBinding().unit)
        const_cast<UnitWindow*>(w)->retarget(UnitAt(device, w->unitBinding().unit->slot));
}

// ---- UnitOverride and UnitContext ----

// Stands for the unit the override names in the context it runs on.
class UnitOverride::Mark : public QObject, public UnitWindow {
public:
    explicit Mark(UnitBinding binding) : binding_(std::move(binding)) {}
    const UnitBinding& unitBinding() const override { return binding_; }
    void retarget(const Unit& unit) override {
        if (binding_.unit)
            binding_.unit = unit;
    }

private:
    UnitBinding binding_;
};

UnitOverride::UnitOverride(AppContext& ctx, const Unit& unit, std::optional<uint8_t> answerSlot) : ctx_(ctx) {
    const UnitWindow* running = ContextWindow(ctx);
    std::shared_ptr<ReadLedger> ledger = running != nullptr ? running->unitBinding().ledger : nullptr;
    std::shared_ptr<UnitReadStore> reads = running != nullptr ? running->unitBinding().reads : nullptr;
    mark_ = std::make_unique<Mark>(UnitBinding{unit, std::move(ledger), std::move(reads), answerSlot});
    before_ = ctx_.swapUnitWindow(mark_.get());
}

UnitOverride::~UnitOverride() {
    ctx_.swapUnitWindow(before_);
}

UnitContext::UnitContext(AppContext& ctx, const Unit& unit)
    : mark_(std::make_unique<UnitOverride::Mark>(UnitBinding{unit, nullptr, nullptr, std::nullopt})),
      ctx_(std::make_unique<AppContext>(ctx.program(), mark_.get())) {}

UnitContext::~UnitContext() = default;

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

// ---- The exchange's checks ----

bool MayWrite(AppContext& ctx, const Route& route, uint8_t address, uint8_t command, uint8_t cellLow,
              uint8_t cellHigh) {
    if (route.ledger == nullptr)
        return true;
    ReadLedger& ledger = *route.ledger;
    if (command == CommandCode::StoreSettings)
        return !ledger.refusedIn(route.operation);
    if (!IsCellWrite(command))
        return true;
    const auto cell = static_cast<uint16_t>(cellLow | (cellHigh << 8));
    if (!ledger.unread(address, cell))
        return true;
    const bool toldAlready = ledger.refusedIn(route.operation);
    ledger.refuse(route.operation);
    if (!toldAlready)
        TellUnread(ctx, ledger.unreadCells(address));
    return false;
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
