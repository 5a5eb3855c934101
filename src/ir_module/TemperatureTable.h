#pragma once

// The temperature-compensation table of the infrared modules and of the stand-alone analysers that
// share their calibration method (cells 416 to 437), and what the two forms that edit it share: the
// table as texts, its cell codec, the checks before a save, the 22 writes and the read-back, and the
// controls of one table laid out on a form.

#include "core/WindowKit.h"
#include "ir_module/IrModuleMap.h"

#include <QString>

#include <array>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tervo {

class AppContext;

// Cells of the table: set s starts at 416 + 11 s; offset 0 is its reference concentration, 1 to 5 the
// signals and 6 to 10 the temperatures of points 0 to 4 (so a point's signal and temperature lie five
// cells apart).
namespace TemperatureCell {
inline constexpr int Sets = 2;
inline constexpr int Points = 5;
inline constexpr int Count = 22;
constexpr int Reference(int set) {
    return IrCell::TemperatureTableFirst + 11 * set;
}
constexpr int Signal(int set, int point) {
    return Reference(set) + 1 + point;
}
constexpr int Temperature(int set, int point) {
    return Reference(set) + 6 + point;
}
// Byte 2 of a temperature cell: 0 the point is used, 1 it is not (not 255 as elsewhere).
inline constexpr uint8_t PointUsed = 0;
inline constexpr uint8_t PointNotUsed = 1;
// Cell 64 byte 2: the module's multipoint temperature correction, 85 on, 255 off.
inline constexpr int SwitchByte = 2;
inline constexpr uint8_t SwitchOff = 255;
} // namespace TemperatureCell

// The temperatures a save accepts, in degrees Celsius, inclusive.
inline constexpr double LowestCompensationTemperature = -20.0;
inline constexpr double HighestCompensationTemperature = 70.0;

// One point as its boxes show it.
struct TemperaturePointText {
    QString signal;
    QString temperature;
    bool used = false;
};
struct TemperatureSetText {
    QString reference;
    std::array<TemperaturePointText, TemperatureCell::Points> points{};
};
// The whole table as the boxes show it: references and signals as plain numbers, temperatures "#0.00";
// with the bytes of each cell as last read (by cell - 416), so that a save writes back as read what the
// user did not change (the bytes no box shows too).
struct TemperatureTableText {
    std::array<TemperatureSetText, TemperatureCell::Sets> sets{};
    std::array<std::optional<IrCellBytes>, TemperatureCell::Count> read{};
};

// What "Default" proposes: set 0 the zero gas (reference 0, signals 100000), set 1 a span gas
// (reference 10000, signals 300000), temperatures 10 to 50 degrees, no point used.
TemperatureTableText DefaultTemperatureTable();

// The texts of the cells as read: reference bytes 0 to 2 unsigned, signals s24, temperatures
// (bytes 0-1 - 32768) / 100 and byte 2 = 0 for a used point.
QString ReferenceTextOfCell(const IrCellBytes& c);
QString SignalTextOfCell(const IrCellBytes& c);
TemperaturePointText TemperatureOfCell(const IrCellBytes& c, const QString& signal);

// True when every temperature box holds a number in the user's locale from -20 to 70; a temperature
// left as read is not checked (it is written back as read).
bool TemperaturesInRange(const TemperatureTableText& table);

// One cell write of a save.
struct TemperatureCellWrite {
    int cell = 0;
    IrCellBytes bytes{};
};
// The 22 writes in the order a save sends them: both references, the signals of set 0 and set 1, the
// temperatures of set 0 and set 1. References and signals are read as leading numbers ("1 234 567"
// gives 1234567, "---" gives 0), temperatures in the user's locale; values are made whole (halves to
// even). A cell whose value (and for a temperature, its "used" box) is the one read from it is written
// back with the bytes read. Nothing when a value does not fit its cell (a reference outside 0 to
// 4294967295, a signal outside the 24-bit range, a temperature whose hundredths do not fit 16 bits):
// the save then writes nothing, instead of leaving part of a new table stored.
std::optional<std::array<TemperatureCellWrite, TemperatureCell::Count>> TemperatureTableWrites(
    const TemperatureTableText& table);

// At least two used points in each set: the unit applies the compensation.
bool CompensationActive(const TemperatureTableText& table);

// Reads the table from the unit of the running window (classic: through ReadCellData, so a stand-alone
// analyser at slot 0 answers from byte 2; quarel: its own frame with the data at answer bytes 1 to 4).
// A cell whose read failed leaves its texts as they were in `table`. True when every cell answered.
[[nodiscard]] bool ReadTemperatureTable(AppContext& ctx, IrGeneration generation,
                                        TemperatureTableText& table);

// How a save of the table ended.
enum class TemperatureSave {
    Saved,
    OutOfRange,  // a temperature outside -20 to 70 (or not a number): nothing written
    DoesNotFit,  // a value that its cell cannot hold: nothing written
    WriteFailed, // a write or the store got no answer: the cells written before stay, no store sent
};
// Checks the table, sends its 22 writes with command 19 and the store command; stops at the first
// failed exchange.
[[nodiscard]] TemperatureSave WriteTemperatureTable(AppContext& ctx, const TemperatureTableText& table);

// The controls of one table on a form (arrays indexed by point 0 to 4): both sets side by side, each
// with its reference box and five rows of signal, temperature, "used" box and Capture button.
struct TemperatureTableControls {
    QLineEdit* txtWzorzecC0 = nullptr;
    QLineEdit* txtWzorzecC1 = nullptr;
    std::array<QLineEdit*, TemperatureCell::Points> gasC0{};
    std::array<QLineEdit*, TemperatureCell::Points> gasC1{};
    std::array<QLineEdit*, TemperatureCell::Points> tempC0{};
    std::array<QLineEdit*, TemperatureCell::Points> tempC1{};
    std::array<QCheckBox*, TemperatureCell::Points> chkUzyjC0{};
    std::array<QCheckBox*, TemperatureCell::Points> chkUzyjC1{};
    std::array<QPushButton*, TemperatureCell::Points> zlapC0{};
    std::array<QPushButton*, TemperatureCell::Points> zlapC1{};
    // The labels "Gaz", "ppm", "Signal" and "T [°C]" of each set.
    std::array<QLabel*, TemperatureCell::Sets> lblGaz{};
    std::array<QLabel*, TemperatureCell::Sets> lblPpm{};
    std::array<QLabel*, TemperatureCell::Sets> lblSignal{};
    std::array<QLabel*, TemperatureCell::Sets> lblTemp{};

    // Captions of the labels and buttons that the forms give differently.
    struct Captions {
        Caption gas;
        Caption signal;
        Caption capture;
    };
    // Places the controls in the parent from the top (twips); returns the height they take.
    int PlaceTable(QWidget* parent, int left, int top, const Captions& captions);

    // The boxes' texts with the cells as last read.
    TemperatureTableText TableOfBoxes() const;
    // Shows the texts; the cells the table carries as read are kept as the form's read of them.
    void ShowTable(const TemperatureTableText& table);

    QLineEdit* reference(int set) const { return set == 0 ? txtWzorzecC0 : txtWzorzecC1; }
    QLineEdit* signal(int set, int point) const { return (set == 0 ? gasC0 : gasC1).at(point); }
    QLineEdit* temperature(int set, int point) const { return (set == 0 ? tempC0 : tempC1).at(point); }
    QCheckBox* used(int set, int point) const { return (set == 0 ? chkUzyjC0 : chkUzyjC1).at(point); }
    QPushButton* capture(int set, int point) const { return (set == 0 ? zlapC0 : zlapC1).at(point); }

private:
    std::array<std::optional<IrCellBytes>, TemperatureCell::Count> read_{};
};

} // namespace tervo
