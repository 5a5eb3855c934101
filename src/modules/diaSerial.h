#pragma once

#include "link/ServiceWindow.h"

#include <QString>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tervo {

// The eight-digit serial number of the addressed unit or module (cell 3, low byte first). The caller
// names itself in CallerForm; its serial control is preset into the box, and after a save that the
// unit read back unchanged it shows the stored number where the caller keeps it.
class diaSerial : public ServiceDialog {
    Q_OBJECT
public:
    explicit diaSerial(AppContext& ctx, QWidget* parent = nullptr);

    QGroupBox* Frame1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* Command2 = nullptr; // Save
    QPushButton* Command1 = nullptr; // Close

    void Command2_Click();
    // Writes the number of the text into cell 3 and reads it back; true when the unit holds it.
    [[nodiscard]] bool WriteSerialNumber(const QString& text);

    // The caller's serial control and its property ("text"), and whether a save rewrites it; an
    // empty name for callers that show no serial.
    struct SerialControl {
        const char* control = "";
        const char* property = "text";
        bool rewritten = false;
    };
    static SerialControl SerialControlOf(const QString& caller);
};

} // namespace tervo
