#include "AppContext.h"

#include "AppNotifier.h"
#include "MainWindowSeams.h"
#include "Ui.h"
#include "WindowRegistry.h"

#include <atomic>

namespace tervo {

AppContext::AppContext()
    : ui_(std::make_unique<Ui>(dict_)), notifier_(std::make_unique<AppNotifier>()),
      noMainWindow_(std::make_unique<MainWindowInterface>()), mainWindow_(noMainWindow_.get()),
      windows_(std::make_unique<WindowRegistry>(*this)) {}

AppContext::AppContext(AppContext& program, const QObject* unitWindow)
    : program_(&program.program()), unitWindow_(unitWindow) {}

AppContext::~AppContext() {
    // Windows go first: their close handlers may still read state objects and announce changes.
    windows_.reset();
    // Last made, first gone; one at a time, so that a state's destructor that still asks for another
    // finds the list whole.
    while (!states_.empty()) {
        std::unique_ptr<HolderBase> last = std::move(states_.back());
        states_.pop_back();
    }
}

size_t AppContext::NextStateIndex() {
    static std::atomic<size_t> next{0};
    return next++;
}

void AppContext::setMainWindow(MainWindowInterface* window) {
    AppContext& p = program();
    p.mainWindow_ = window != nullptr ? window : p.noMainWindow_.get();
}

} // namespace tervo
