#pragma once

// The standard fuel dialog: fills the fuel page of the window that opened it (CoreState::CallerForm)
// with one of the standard fuels. It writes into the caller's boxes as a user would type, so the
// caller's edit rules and change marking take the values; nothing reaches the unit until the caller
// saves.

#include "link/ServiceWindow.h"

#include <array>

class QComboBox;
class QGroupBox;
class QPushButton;

namespace tervo {

class AppContext;

class diaFuel : public ServiceDialog {
    Q_OBJECT
public:
    diaFuel(AppContext& ctx, QWidget* parent);

    QComboBox* fuelList() const { return Combo1; }
    // OK: the selected fuel into the caller's boxes, then close.
    void Ok();

private:
    // Captions, and the list of the standard fuels in the current language.
    void LocaliseFuelDialog();

    QGroupBox* Frame1 = nullptr;
    QComboBox* Combo1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command1 = nullptr;
};

} // namespace tervo
