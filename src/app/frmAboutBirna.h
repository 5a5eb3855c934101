#pragma once

#include "link/ServiceWindow.h"

#include <array>

class QGroupBox;
class QLabel;
class QPushButton;

namespace tervo {

class LinkLabel;

// The about window of the edition "birna": the firm's picture, e-mail and web links, and the
// program's version. Closing it runs EndServiceWindow.
class frmAboutBirna : public ServiceWindow {
    Q_OBJECT
public:
    explicit frmAboutBirna(AppContext& ctx, QWidget* parent = nullptr);

    QPushButton* OKButton = nullptr;
    QGroupBox* Frame1 = nullptr;
    QLabel* Label3 = nullptr;
    QGroupBox* Frame2 = nullptr;
    std::array<QLabel*, 1> Label2{};
    QLabel* lblModule = nullptr;
    QWidget* Picture1 = nullptr;
    QLabel* picIcon = nullptr;
    QLabel* Label1 = nullptr;
    LinkLabel* lblMail = nullptr;
    LinkLabel* lblWEB = nullptr;
    QLabel* Label5 = nullptr;

private:
    void Form_Load();
    void lblWEB_Click();
    void lblMail_Click();
};

} // namespace tervo
