// The entry point through which the program finds and creates the controls of this library.

#include "spinner/ControlInterface.h"
#include "spinner/TikloKit.h"
#include "spinner/TikloKitDispatch.h"

namespace {

tervo::ControlInterface* CreateTikloKit(QWidget* parent) {
    return new tervo::tiklo::TikloKit(parent);
}

} // namespace

extern "C" Q_DECL_EXPORT const tervo::ControlLibraryInfo* control_library_info() {
    static const tervo::ControlLibraryInfo info{tervo::kControlInterfaceVersion, tervo::tiklo::kProgId,
                                                SPINDRA_CLASS_ID, SPINDRA_TYPELIB_ID, &CreateTikloKit};
    return &info;
}
