#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

class QObject;

namespace tervo {

class AppNotifier;
class MainWindowInterface;
class Ui;
class WindowRegistry;

// The key-to-text dictionary that the language loader fills and every window reads its captions and
// messages from. A missing key gives an empty text.
class Dictionary {
public:
    QString value(const QString& key) const { return texts_.value(key); }
    bool contains(const QString& key) const { return texts_.contains(key); }
    void insert(const QString& key, const QString& text) { texts_.insert(key, text); }
    void remove(const QString& key) { texts_.remove(key); }
    void clear() { texts_.clear(); }
    qsizetype count() const { return texts_.size(); }
    const QHash<QString, QString>& all() const { return texts_; }

private:
    QHash<QString, QString> texts_;
};

// The one application context, created in main (and afresh in each test). It owns the dictionary,
// the message-box and dialog helpers, the window registry, the notifier through which the lower
// layers announce changes, and the state objects of every layer; it holds the main window's
// interface (MainWindowSeams.h).
// A layer keeps its state in a default-constructible struct and reaches it with get<T>(): the
// context creates it on first use and destroys it with the context, so there is no global state.
//
// A window that talks to one unit has a context of its own: the same program (every accessor reaches
// the program's context), plus the window it belongs to, through which the link finds the unit the
// window was opened for (link/UnitRoute.h). The code a window runs passes its own context on, so
// every exchange names its unit, whatever other window's operation runs meanwhile; the program's
// context names none (the link's own sequences and the main window talk to the link's current unit).
class AppContext {
public:
    AppContext();
    // The context of a window of the program: unitWindow is the window (its unit and its record of
    // failed reads are the link's to read).
    AppContext(AppContext& program, const QObject* unitWindow);
    ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    // The program's own context (this one for the program's).
    AppContext& program() { return *program_; }
    // The window whose context this is; null for the program's.
    const QObject* unitWindow() const { return unitWindow_; }
    // For a scope, the context speaks for another window object (link/UnitRoute.h: UnitOverride).
    // Returns the one it spoke for.
    const QObject* swapUnitWindow(const QObject* window) {
        const QObject* before = unitWindow_;
        unitWindow_ = window;
        return before;
    }

    template <class T> T& get() {
        // Each state type gets a number of its own the first time any context asks for it: the lookup is
        // then an index, not a hash (the link asks for its state several times per exchange).
        static const size_t index = NextStateIndex();
        auto& states = program_->states_;
        if (index >= states.size())
            states.resize(index + 1);
        std::unique_ptr<HolderBase>& held = states[index];
        if (!held)
            held = std::make_unique<Holder<T>>();
        return static_cast<Holder<T>*>(held.get())->value;
    }

    Dictionary& dict() { return program_->dict_; }
    const Dictionary& dict() const { return program_->dict_; }
    // Text of a dictionary key.
    QString text(const QString& key) const { return program_->dict_.value(key); }

    Ui& ui() { return *program_->ui_; }
    WindowRegistry& windows() { return *program_->windows_; }
    AppNotifier& notifier() { return *program_->notifier_; }

    // What the lower layers ask of the main window; one that does nothing while no main window is
    // set. The main window sets itself when it loads and takes itself out (null) when it goes.
    MainWindowInterface& mainWindow() { return *program_->mainWindow_; }
    void setMainWindow(MainWindowInterface* window);

private:
    AppContext* program_ = this;
    const QObject* unitWindow_ = nullptr;

    struct HolderBase {
        virtual ~HolderBase() = default;
    };
    template <class T> struct Holder : HolderBase { T value{}; };

    Dictionary dict_;
    std::unique_ptr<Ui> ui_;
    std::unique_ptr<AppNotifier> notifier_;
    std::unique_ptr<MainWindowInterface> noMainWindow_;
    MainWindowInterface* mainWindow_ = nullptr;
    std::unique_ptr<WindowRegistry> windows_;
    static size_t NextStateIndex();

    // By the index get<T>() gave the type; empty where this context never asked for it.
    std::vector<std::unique_ptr<HolderBase>> states_;
};

} // namespace tervo
