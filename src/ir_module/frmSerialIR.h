#pragma once

#include "link/ServiceWindow.h"

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tervo {

class AppContext;

// The serial-number window of the module windows: the 8-digit number goes into cell 3 of the module
// in one whole-cell write, is read back, and the stored number goes into the caller's serial box
// Text13. The callers are the quarel infrared window and the electrochemical and temperature module
// windows.
class frmSerialIR : public ServiceDialog {
    Q_OBJECT
public:
    explicit frmSerialIR(AppContext& ctx, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* Text1 = nullptr;
    QPushButton* Command2 = nullptr; // Save
    QPushButton* Command1 = nullptr; // Cancel

    void Command2_Click();
    void Command1_Click();
    // Writes the number of the text into cell 3 and reads it back into SerialNumberText; true when
    // the unit holds the number. A text that is not a number from 0 to 99999999 is refused with a
    // warning before anything is sent.
    bool ZapiszSerial(const QString& text);

    // The serial number of a text (rounded to a whole number), or nothing when out of range.
    static std::optional<quint32> SerialOfText(const QString& text);
};

} // namespace tervo
