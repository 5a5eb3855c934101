#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <typeindex>
#include <unordered_map>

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
class AppContext {
public:
    AppContext();
    ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    template <class T> T& get() {
        auto it = states_.find(std::type_index(typeid(T)));
        if (it == states_.end()) {
            it = states_.emplace(std::type_index(typeid(T)), std::make_unique<Holder<T>>()).first;
        }
        return static_cast<Holder<T>*>(it->second.get())->value;
    }

    Dictionary& dict() { return dict_; }
    const Dictionary& dict() const { return dict_; }
    // Text of a dictionary key.
    QString text(const QString& key) const { return dict_.value(key); }

    Ui& ui() { return *ui_; }
    WindowRegistry& windows() { return *windows_; }
    AppNotifier& notifier() { return *notifier_; }

    // What the lower layers ask of the main window; one that does nothing while no main window is
    // set. The main window sets itself when it loads and takes itself out (null) when it goes.
    MainWindowInterface& mainWindow() { return *mainWindow_; }
    void setMainWindow(MainWindowInterface* window);

private:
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
    std::unordered_map<std::type_index, std::unique_ptr<HolderBase>> states_;
};

} // namespace tervo
