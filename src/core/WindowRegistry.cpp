#include "WindowRegistry.h"

#include "AppContext.h"
#include "ExceptionBarrier.h"
#include "OperationScope.h"
#include "Ui.h"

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

QWidget* WindowRegistry::find(const QString& name) const {
    auto it = loaded_.constFind(name);
    return it == loaded_.constEnd() ? nullptr : it.value().data();
}

QStringList WindowRegistry::loaded() const {
    QStringList names;
    for (auto it = loaded_.constBegin(); it != loaded_.constEnd(); ++it) {
        if (!it.value().isNull()) {
            names << it.key();
        }
    }
    names.sort();
    return names;
}

QWidget* WindowRegistry::load(const QString& name, QWidget* owner, std::optional<Unit> unit) {
    if (QWidget* w = find(name)) {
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
