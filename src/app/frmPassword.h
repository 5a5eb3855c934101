#pragma once

#include "link/ServiceWindow.h"

class QLineEdit;
class QPushButton;

namespace tervo {

class AppContext;

// The access dialog: a six-digit code turns the service level, or the service and factory levels,
// on. A wrong code turns both off. The caller reads ServiceMode and FactoryMode after it closes.
class frmPassword : public ServiceDialog {
    Q_OBJECT
public:
    explicit frmPassword(AppContext& ctx, QWidget* parent = nullptr);

    QLineEdit* Text1 = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* Command1 = nullptr;

    void OKButton_Click();
    void Command1_Click();

private:
    void Form_Load();

};

} // namespace tervo
