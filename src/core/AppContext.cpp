#include "AppContext.h"

#include "Ui.h"
#include "WindowRegistry.h"

namespace tervo {

AppContext::AppContext()
    : ui_(std::make_unique<Ui>(dict_)), windows_(std::make_unique<WindowRegistry>(*this)) {}

AppContext::~AppContext() {
    // Windows go first: their close handlers may still read state objects.
    windows_->closeAll();
    windows_.reset();
    states_.clear();
}

} // namespace tervo
