#include "WindowRegistry.h"

#include "AppContext.h"
#include "ExceptionBarrier.h"
#include "OperationScope.h"
#include "Ui.h"

#include <QEvent>

#include <exception>

namespace tervo {

WindowRegistry::WindowRegistry(AppContext& ctx) : ctx_(ctx) {}

WindowRegistry::~WindowRegistry() {
    closeAll();
    const auto windows = closing_;
    closing_.clear();
    for (const auto& w : windows) {
        delete w.data();
    }
}

void WindowRegistry::add(const QString& name, WindowFactory factory) {
    factories_.insert(name, std::move(factory));
}

QWidget* WindowRegistry::anyNamed(const QString& name) const {
    for (auto it = loaded_.constFind(name); it != loaded_.constEnd() && it.key() == name; ++it) {
        if (!it.value().isNull())
            return it.value().data();
    }
    return nullptr;
}

bool WindowRegistry::isLoaded(const QString& name, const QWidget* window) const {
    for (auto it = loaded_.constFind(name); window != nullptr && it != loaded_.constEnd() && it.key() == name; ++it) {
        if (it.value().data() == window)
            return true;
    }
    return false;
}

QWidget* WindowRegistry::findFollowingTheLink(const QString& name) const {
    for (auto it = loaded_.constFind(name); it != loaded_.constEnd() && it.key() == name; ++it) {
        const auto* kit = dynamic_cast<const GuardedWindow*>(it.value().data());
        if (kit != nullptr && !kit->boundUnit())
            return it.value().data();
    }
    return nullptr;
}

QWidget* WindowRegistry::find(const QString& name, const Unit& unit) const {
    for (auto it = loaded_.constFind(name); it != loaded_.constEnd() && it.key() == name; ++it) {
        const auto* kit = dynamic_cast<const GuardedWindow*>(it.value().data());
        if (kit == nullptr)
            continue;
        // A window that follows the link is one for every unit.
        const std::optional<Unit> bound = kit->boundUnit();
        if (!bound || (*bound == unit && !kit->boundUnitGone()))
            return it.value().data();
    }
    return nullptr;
}

namespace {

// The unit a window opened now will be bound to: the one its opener names, else its owner's.
std::optional<Unit> UnitOfOpening(std::optional<Unit> unit, const QWidget* owner) {
    for (const QObject* o = owner; !unit && o != nullptr; o = o->parent()) {
        if (const auto* kit = dynamic_cast<const GuardedWindow*>(o))
            return kit->boundUnit();
    }
    return unit;
}

// Keeps the unit's name at the end of a window's caption whenever the window sets its caption anew.
class UnitCaption : public QObject {
public:
    UnitCaption(QWidget* window, QString suffix) : QObject(window), suffix_(std::move(suffix)) {
        window->installEventFilter(this);
        apply(window);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowTitleChange)
            apply(static_cast<QWidget*>(watched));
        return false;
    }

private:
    void apply(QWidget* window) {
        const QString title = window->windowTitle();
        if (!title.endsWith(suffix_))
            window->setWindowTitle(title + suffix_);
    }
    QString suffix_;
};

} // namespace

QStringList WindowRegistry::loaded() const {
    QStringList names;
    for (auto it = loaded_.constBegin(); it != loaded_.constEnd(); ++it) {
        if (!it.value().isNull()) {
            names << it.key();
        }
    }
    names.sort();
    names.removeDuplicates();
    return names;
}

QWidget* WindowRegistry::load(const QString& name, QWidget* owner, std::optional<Unit> unit) {
    std::optional<Unit> serves = UnitOfOpening(unit, owner);
    if (!serves && unnamedOpeningUnit_)
        serves = unnamedOpeningUnit_();
    if (QWidget* w = serves ? find(name, *serves) : anyNamed(name)) {
        return w;
    }
    auto it = factories_.constFind(name);
    if (it == factories_.constEnd()) {
        return nullptr;
    }
    // A window reads its unit while it is made; whatever the unit answered, a fault there ends this
    // opening only (the barrier logs it and names the window), not the program.
    QWidget* w = nullptr;
    const std::optional<Unit> outer = std::exchange(openingUnit_, unit);
    struct Restore {
        std::optional<Unit>& slot;
        std::optional<Unit> value;
        ~Restore() { slot = value; }
    } restore{openingUnit_, outer};
    try {
        w = it.value()(ctx_, owner);
    } catch (const std::exception& e) {
        ReportHandlerException(ctx_, name, QStringLiteral("open"), QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ReportHandlerException(ctx_, name, QStringLiteral("open"), QStringLiteral("unknown exception"));
    }
    if (w == nullptr) {
        return nullptr;
    }
    // Only the window base tells the registry its close; any other window would stay loaded, hidden,
    // after the user closed it. Such a window is a fault of the program and is not opened.
    if (dynamic_cast<const GuardedWindow*>(w) == nullptr) {
        ReportHandlerException(ctx_, name, QStringLiteral("open"), QStringLiteral("not on the window base"));
        delete w;
        return nullptr;
    }
    if (w->objectName().isEmpty()) {
        w->setObjectName(name);
    }
    // A window the opener named a unit for says which unit it serves, when the link holds several.
    if (const std::optional<Unit> bound = dynamic_cast<const GuardedWindow*>(w)->boundUnit();
        unit && bound && unitCaption_) {
        if (const QString suffix = unitCaption_(*bound); !suffix.isEmpty())
            new UnitCaption(w, suffix);
    }
    loaded_.insert(name, w);
    return w;
}

QWidget* WindowRegistry::open(const QString& name, ShowStyle style, QWidget* owner, std::optional<Unit> unit) {
    requested_ << name;
    QWidget* w = load(name, owner, unit);
    if (w == nullptr) {
        if (!has(name)) {
            ShowNotImplemented(ctx_);
        }
        return nullptr;
    }
    if (style == ShowStyle::Modal) {
        QPointer<QWidget> guard(w);
        ctx_.ui().runModal(w);
        return guard.data();
    }
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

void WindowRegistry::release(QWidget* window) {
    closing_.removeAll(nullptr);
    if (!closing_.contains(window))
        closing_.append(window);
    if (!OperationScope::RunsIn(ctx_, window))
        window->deleteLater();
}

void WindowRegistry::closed(QWidget* window) {
    for (auto it = loaded_.begin(); it != loaded_.end(); ++it) {
        if (it.value() == window) {
            loaded_.erase(it);
            release(window);
            return;
        }
    }
}

void WindowRegistry::operationEnded(const QObject* window) {
    for (const auto& w : closing_) {
        if (w == window) {
            w->deleteLater();
            return;
        }
    }
}

qsizetype WindowRegistry::waitingForDeletion() const {
    qsizetype n = 0;
    for (const auto& w : closing_)
        if (w && OperationScope::RunsIn(ctx_, w))
            ++n;
    return n;
}

void WindowRegistry::closeAll() {
    const auto windows = loaded_;
    loaded_.clear();
    for (const auto& w : windows) {
        if (!w.isNull()) {
            w->hide();
            release(w);
        }
    }
}

} // namespace tervo
