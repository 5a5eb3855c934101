#pragma once

#include <QWidget>

#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tervo {

class AppContext;

// The VOC sensor panel of the main window's second toolbar: per VOC sensor of the central unit's
// sub-bus its gas list, the gas change, the user factor of the user-defined gas, its range and gas
// factor, and which sensor the central unit measures with. The panel shows the sub-bus state's
// panel model and hands its clicks to the sub-bus functions.
class VocPanel : public QWidget {
    Q_OBJECT
public:
    explicit VocPanel(AppContext& ctx, QWidget* parent = nullptr);
    ~VocPanel() override;

    std::array<QRadioButton*, 2> Option1{};
    std::array<QGroupBox*, 2> Frame1{};
    std::array<QLineEdit*, 2> Text1{};
    std::array<QComboBox*, 2> cboGazMie{};
    std::array<QPushButton*, 2> cmdZmGaz{};
    std::array<QLineEdit*, 2> Text2{};
    std::array<QLabel*, 2> lblActiv{};
    std::array<QLabel*, 2> Label1{};
    std::array<QLabel*, 2> Label2{};
    std::array<QLabel*, 2> Label3{};
    std::array<QLabel*, 2> Label4{};

    void Option1_Click(int index);
    void cboGazMie_Click(int index);
    void cmdZmGaz_Click(int index);

    // Shows the panel model anew.
    void Refresh();
    // Allows or holds both gas-change buttons for a window whose readings a change would disturb;
    // while held they stay disabled whatever the panel model says.
    void AllowGasChange(bool on);

private:
    AppContext& ctx_;
    bool gasChangeAllowed_ = true;
};

} // namespace tervo
