#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

#include "core/Unit.h"

namespace tervo {

class AppContext;

// How a window is shown: modal (the caller waits until it closes) or modeless.
enum class ShowStyle { Modeless = 0, Modal = 1 };

// Creates a window. The parent is the owner window the caller gave (may be null).
using WindowFactory = std::function<QWidget*(AppContext& ctx, QWidget* parent)>;

// The mark of the window base (link/ServiceWindow.h), on which every window of the program is: the
// base tells the registry when the window has closed (WindowRegistry::closed), and the registry
// deletes it once no operation of it runs. The registry holds no other window.
class GuardedWindow {
public:
    virtual ~GuardedWindow() = default;
    // The unit the window was opened for; none for a window that follows the link's current unit.
    virtual std::optional<Unit> boundUnit() const { return std::nullopt; }
    // True once the analyser the window read has left its unit (another one, or none, answers there):
    // opening the window for that unit again gives a new window.
    virtual bool boundUnitGone() const { return false; }

protected:
    GuardedWindow() = default;
    GuardedWindow(const GuardedWindow&) = default;
    GuardedWindow& operator=(const GuardedWindow&) = default;
};

// Windows are opened by name (the names are in WindowNames.h), so that a lower layer can open a
// window of a higher one without knowing its class. The program registers every window it has at
// start; a name without an entry is a window that is not built, and opening it shows the "not
// implemented" box.
// A window stays "loaded" from its creation until it closes. A closed window is deleted later, once
// no operation of it runs (core/OperationScope.h) and the handler that closed it has returned: a
// wait pumps events, so a window may be closed while one of its own handlers waits, and must not be
// deleted under it.
class WindowRegistry {
public:
    explicit WindowRegistry(AppContext& ctx);
    // Deletes the windows still there: no handler runs any more when the context goes.
    ~WindowRegistry();

    void add(const QString& name, WindowFactory factory);
    bool has(const QString& name) const { return factories_.contains(name); }
    QStringList names() const { return factories_.keys(); }

    // Creates the window without showing it, or returns the loaded one of that name for that unit
    // (a window is found by its name and its unit: the same window for another unit is another
    // window). Null when not registered, and when the window failed to open or is not on the window
    // base (the fault is reported).
    // unit: the unit the opener chose for the window (the menus and the dispatcher name it); without
    // one a window takes its unit from the window that opens it (its owner), else the link's current
    // unit (link/UnitRoute.h). Either way the loaded window returned is one of that unit (or one that
    // follows the link): a name alone never reaches the window another unit's opener made.
    QWidget* load(const QString& name, QWidget* owner = nullptr, std::optional<Unit> unit = std::nullopt);
    // Shows the window (loading it first). A modal show returns when the window has closed; the
    // returned pointer is then usually null. Unknown names show the "not implemented" box and
    // return null.
    QWidget* open(const QString& name, ShowStyle style, QWidget* owner = nullptr,
                  std::optional<Unit> unit = std::nullopt);
    // The unit chosen for the window being made now, handed out once: the window base takes it as
    // the window is made, so a dialog that window makes meanwhile does not take it too.
    std::optional<Unit> takeOpeningUnit() { return std::exchange(openingUnit_, std::nullopt); }

    // The loaded window of that name that talks to no unit of its own (it follows the link's current
    // unit: the link's own windows, such as the connection settings). A window opened for a unit is
    // found only with its unit: the registry has no lookup by name alone.
    QWidget* findFollowingTheLink(const QString& name) const;
    // The loaded window of that name bound to the unit (not one whose analyser has gone), or the one
    // of that name that follows the link.
    QWidget* find(const QString& name, const Unit& unit) const;
    // What a window opened for a unit adds to its caption ("device 2, slot 1"), or nothing (one unit
    // on the link); set by the link.
    void setUnitCaption(std::function<QString(const Unit&)> caption) { unitCaption_ = std::move(caption); }
    // The unit a window opened with no unit named, by no window of a unit, is bound to (the link's
    // current unit); set by the link with its windows. Unset (a world without the link's windows, as
    // some tests build), such an opening finds any loaded window of the name.
    void setUnnamedOpeningUnit(std::function<Unit()> unit) { unnamedOpeningUnit_ = std::move(unit); }
    // True while the window is loaded under that name (made here and not closed yet).
    bool isLoaded(const QString& name, const QWidget* window) const;
    // True while a window of that name is loaded, for any unit.
    bool IsFormLoaded(const QString& name) const { return anyNamed(name) != nullptr; }
    // Names of the windows loaded now.
    QStringList loaded() const;
    // A window closed (its base tells the registry once the close went through): a window the
    // registry loaded is no longer loaded, and is deleted once no operation of it runs.
    void closed(QWidget* window);
    // The last operation of a window ended (OperationScope tells the registry): a closed window
    // waiting for it is deleted now.
    void operationEnded(const QObject* window);
    // Closed windows that wait for the end of an operation of theirs.
    qsizetype waitingForDeletion() const;

    // Hides every loaded window and deletes it later (when the event loop next gets control at the
    // level of the caller). Their close handlers do not run: the program is ending.
    void closeAll();

    // Names asked for with open(), in order, whether registered or not (for tests of menu routing).
    const QStringList& requested() const { return requested_; }
    void clearRequested() { requested_.clear(); }

private:
    // A loaded window of that name, whatever unit it serves.
    QWidget* anyNamed(const QString& name) const;

    AppContext& ctx_;
    QHash<QString, WindowFactory> factories_;
    QMultiHash<QString, QPointer<QWidget>> loaded_;
    std::function<QString(const Unit&)> unitCaption_;
    std::function<Unit()> unnamedOpeningUnit_;
    QList<QPointer<QWidget>> closing_; // closed, waiting for their deletion
    // Hands a closed window over for deletion: now (later in the event loop) when no operation of it
    // runs, else when the last one ends.
    void release(QWidget* window);
    QStringList requested_;
    std::optional<Unit> openingUnit_;
};

} // namespace tervo
