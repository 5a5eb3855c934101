#pragma once

#include "link/ServiceWindow.h"

#include <array>

class QGroupBox;
class QLabel;
class QPushButton;

namespace tervo {

class LinkLabel;

// The about window of every edition but "birna": the edition's title picture and web address, the
// unit families the program serves and the program's version. Closing it runs EndServiceWindow.
class frmAbout : public ServiceWindow {
    Q_OBJECT
public:
    explicit frmAbout(AppContext& ctx, QWidget* parent = nullptr);

    QWidget* Picture1 = nullptr;
    std::array<QLabel*, 3> picTitle{};
    QLabel* Label5 = nullptr;
    LinkLabel* lblWEB = nullptr;
    QGroupBox* Frame2 = nullptr;
    QLabel* lblModule = nullptr;
    std::array<QLabel*, 5> Label2{};
    QGroupBox* Frame1 = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* OKButton = nullptr;

private:
    void Form_Load();
    void lblWEB_Click();
};

} // namespace tervo
