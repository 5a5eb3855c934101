#pragma once

#include "link/ServiceWindow.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tervo {

// The serial number of a stand-alone sensor unit (the Folka units, types 41 to 47): three numbers of
// one byte each in cell 3, shown "first-second-third" (d3-d2-d1). The opener names itself in
// SerialLabelForm (link/LinkFacts.h) with its labels "lblAdrCz(0)" to "lblAdrCz(3)" filled from its last read
// of cell 3; the dialog starts from them and, after a save, leaves the unit's answer in the opener's
// "lblSerial" and "lblAdrCz" labels. It closes only when the unit holds what was typed. Its designed
// captions ("Numer seryjny sensora", "Zapisz") come from the dictionary.
class diaSerialFolka : public ServiceDialog {
    Q_OBJECT
public:
    explicit diaSerialFolka(AppContext& ctx, QWidget* parent = nullptr);

    QGroupBox* Frame1 = nullptr;
    QLabel* Label1 = nullptr;             // "FLK -"
    std::array<QLineEdit*, 3> Text1{};    // first, second, third number
    QPushButton* Command2 = nullptr;      // Save
    QPushButton* Command1 = nullptr;      // Close

    void Command2_Click();
    // Checks the three fields, writes them into cell 3 (no store command), reads the cell back into
    // the opener's labels and compares. True only when both exchanges succeeded and the unit holds the
    // typed bytes.
    [[nodiscard]] bool WriteSensorSerial();

    // The byte of a field: its number rounded half to even, or an error when the text is no number or
    // the rounded number lies outside 0 to 255.
    enum class FieldError { None, NotNumeric, OutOfRange };
    struct Field {
        FieldError error = FieldError::None;
        uint8_t value = 0;
    };
    static Field FieldOf(const QString& text);
};

} // namespace tervo
