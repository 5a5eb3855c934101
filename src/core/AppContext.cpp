#include "AppContext.h"

#include "AppNotifier.h"
#include "MainWindowSeams.h"
#include "Ui.h"
#include "WindowRegistry.h"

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
    states_.clear();
}

void AppContext::setMainWindow(MainWindowInterface* window) {
    AppContext& p = program();
    p.mainWindow_ = window != nullptr ? window : p.noMainWindow_.get();
}

} // namespace tervo
