#pragma once

#include "ir_module/CalibrationTables.h"
#include "ir_module/IrModuleMap.h"
#include "ir_module/IrReaders.h"
#include "ir_module/WindowReads.h"
#include "link/ServiceWindow.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QShortcut;
class QWidget;

namespace tervo {

class AppContext;
class Caption;
class LiveReading;

// What the service windows of the infrared modules and of the stand-alone analysers share: the
// controls they all have (IrServiceWindow), what the two infrared windows have besides
// (IrModuleWindow), the calibration grid's boxes, capture into a row, the correction factors, zeroing
// and the module dialogs opened with the window as their caller.

// ---- The design the windows share, in twips ----
namespace irdesign {
// The height of a calibration grid row's boxes, and the top of grid row p (1 to 11) in its frame.
inline constexpr int GridRowHeight = 345;
constexpr int GridRow(int p) {
    return 800 + 380 * (p - 1);
}
// The top of row r of the infrared windows' measurements frame.
constexpr int LiveRow(int r) {
    return 300 + 380 * r;
}
} // namespace irdesign

// The answer of an input box (prompt, title, default text), or nothing when it was cancelled.
using IrInputBox = std::function<std::optional<QString>(const QString& prompt, const QString& title,
                                                        const QString& text)>;
// The input box of the system, over the window (through the context's Ui, which tests answer).
IrInputBox SystemInputBox(AppContext& ctx, QWidget* window);

// ---- The calibration grid ----

// The boxes of grid rows 1 to 11 (element 0 unused).
struct IrGridBoxes {
    using Row = std::array<QLineEdit*, IrCell::PointCount + 1>;
    const std::array<QCheckBox*, IrCell::PointCount + 1>& Check2;
    const Row& txtStezenie;
    const Row& Text2;
    const Row& Text21;
};
// The rows as the calibration code reads them.
CalibrationGrid GridOfBoxes(const IrGridBoxes& boxes);
// Shows the rows, and gives the focus the grid asks for (the whole text selected).
void ShowGridInBoxes(const IrGridBoxes& boxes, const CalibrationGrid& grid);
// A row just ticked whose X1, or else X2, is not a number: that box is to get the focus.
std::optional<GridFocus> TickedRowFocus(const IrGridBoxes& boxes, int row);
// "Capture" of a row: the last live signals into its X1 and X2, then the point file is rewritten (a
// file that cannot be written is told in the status panel).
void CaptureIntoRow(AppContext& ctx, const IrGridBoxes& boxes, int row, const QString& serialText);
// The grid of "Enter hypothetical data": every row ticked, concentrations of 25 steps each (in % when
// the unit is %), the example X1 signals of the module generation and one X2 for every row.
void FillHypotheticalData(AppContext& ctx, const IrGridBoxes& boxes, IrGeneration generation);

// ---- Corrections ----

// The texts of one correction factor's change.
struct IrCorrectionTexts {
    QString prompt;
    QString title;
    const char* successKey;
    const char* failureKey;
    // The O2 factor is entered as 0 or below: an answer above 0 shows this warning and writes nothing.
    const char* positiveKey = nullptr;
    const char* positiveTitleKey = nullptr;
};
// Asks for a correction factor (the box's text as default) and writes it: an empty or cancelled answer
// changes nothing; an answer that is not a whole number of 0 to 65535 (O2: -65535 to 0) shows the
// failure box; otherwise the factor is written in a busy scope with the window's enable rule and the
// success or failure box follows.
void ChangeCorrection(AppContext& ctx, const IrInputBox& input, int cell, int& factor, QLineEdit* box,
                      const IrCorrectionTexts& texts, const std::function<void()>& enableRule);
// Writes a factor v (0 to 65535) to bytes 0-1 of its cell with command 18, stores, reads it back into
// the factor and its box (negated for O2); stops at the first exchange the module did not answer. True
// when the value read equals v.
[[nodiscard]] bool WriteCorrectionFactor(AppContext& ctx, int cell, int v, int& factor, QLineEdit* box,
                                         bool negated);

// ---- Zero and module dialogs ----

// Zeroes channel 0 (command 5 with 32768) and, once the module took it, stores; true when the module
// answered both.
[[nodiscard]] bool ZeroChannelAndStore(AppContext& ctx);
// Opens a module dialog modally with the window as its caller (CoreState::CallerForm), the window's
// live reading paused meanwhile and started again when it ran; the window's enable rule and the menus
// follow the pause and the restart.
void OpenModuleDialogFor(AppContext& ctx, QWidget* window, LiveReading& reading, const QString& name,
                         const std::function<void()>& enableRule);

// ---- The windows ----

// The base of the service windows of the infrared modules and of the stand-alone analysers: the
// controls they all have, with the same names and roles, and what they do alike with them. A window
// reads live while OperationBusy is set; UstalAktywnoscWFormie then enables what may be used.
class IrServiceWindow : public ServiceWindow, public WindowReads {
    Q_OBJECT
public:
    static constexpr int GridRows = IrCell::PointCount;

    // Enables the controls by OperationBusy and the access level.
    virtual void UstalAktywnoscWFormie() = 0;

    // The grid's rows as the calibration code reads them, with the range name and the count of points,
    // and back.
    CalibrationGrid GridOfControls() const;
    void ShowGrid(const CalibrationGrid& grid);

    // The window's own row.
    QPushButton* Command7 = nullptr; // read / stop
    QPushButton* Command1 = nullptr; // Close
    QCheckBox* chkZapis = nullptr;   // "Results storage"
    QLabel* lblVersion = nullptr;

    // Measurements (Frame3).
    QGroupBox* Frame3 = nullptr;
    QLineEdit* Text1 = nullptr;       // X1
    QLineEdit* Text19 = nullptr;      // X2
    QLineEdit* Text18 = nullptr;      // normalised signal
    QLineEdit* Text10 = nullptr;      // concentration
    QLineEdit* Text17 = nullptr;      // temperature sensor's signal
    QLineEdit* Text14 = nullptr;      // temperature
    QLabel* Label9 = nullptr;         // change of X1
    QLabel* Label19 = nullptr;        // change of X2
    QLabel* Label36 = nullptr;        // change of the normalised signal
    QLabel* Label6 = nullptr;         // concentration unit
    QPushButton* Command12 = nullptr; // averaging times
    QPushButton* Command19 = nullptr; // NTC calibration
    QPushButton* Command20 = nullptr; // thermal drift

    // Multipoint calibration (Frame9): the arrays of the grid are indexed by row 1 to 11 (element 0
    // unused).
    QGroupBox* Frame9 = nullptr;
    std::array<QCheckBox*, GridRows + 1> Check2{};
    std::array<QLineEdit*, GridRows + 1> txtStezenie{};
    std::array<QLineEdit*, GridRows + 1> Text2{};
    std::array<QLineEdit*, GridRows + 1> Text21{};
    std::array<QPushButton*, GridRows + 1> cmdKalibruj{};
    std::array<QLabel*, 2> Label12{};
    QLabel* Label2 = nullptr;
    std::array<QLabel*, 13> lblJedn{}; // the units of the columns
    QPushButton* Command2 = nullptr;   // Enter hypothetical data
    QPushButton* Command3 = nullptr;   // Read cal. points
    QPushButton* Command14 = nullptr;  // Read factory points
    QPushButton* Command4 = nullptr;   // CALIBRATE
    QPushButton* Command18 = nullptr;  // Chart

    // Serial number (Frame10), sensor type (Frame4) and range (Frame2).
    QGroupBox* Frame10 = nullptr;
    QPushButton* Command16 = nullptr;
    QGroupBox* Frame4 = nullptr;
    QLineEdit* Text6 = nullptr;
    QPushButton* Command9 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QLineEdit* Text4 = nullptr;
    QLineEdit* Text5 = nullptr;
    QPushButton* Command6 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label1 = nullptr;
    // Zeroing (Frame8).
    QGroupBox* Frame8 = nullptr;
    QLineEdit* txtZeroGas = nullptr;
    QLineEdit* txtZeroShift = nullptr;
    QLabel* Label22 = nullptr;
    QLabel* Label14 = nullptr;
    QLabel* Label16 = nullptr;
    QPushButton* Command17 = nullptr;
    QPushButton* Command11 = nullptr; // Zeroing
    QPushButton* Command5 = nullptr;  // Remove zero
    // Divider, rounders, decimal point and unit (Frame5).
    QGroupBox* Frame5 = nullptr;
    QLineEdit* Text7 = nullptr;
    QLineEdit* Text8 = nullptr;
    QLineEdit* Text8a = nullptr;
    QLineEdit* Text11 = nullptr;
    QLineEdit* Text15 = nullptr;
    QPushButton* Command10 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label17 = nullptr;
    QLabel* Label18 = nullptr;

protected:
    // haltKey and readKey: the captions of the read/stop button while reading and while stopped.
    IrServiceWindow(AppContext& ctx, QWidget* parent, QString haltKey, QString readKey);

    // UstalAktywnoscWFormie as the enable rule of the window's busy scopes (core/OperationScope.h).
    std::function<void()> EnableRule();
    // The window as the readers and the calibration runs see it.
    IrReaderWindow ReaderWindow();
    IrGridBoxes GridBoxes() const;
    // Places the boxes of grid rows 1 to 11 in Frame9, a row after the other, with the window as the
    // event filter of their text boxes; the capture button gets the width, caption and tooltip given,
    // and with exampleTexts the concentrations show "0" in row 1 and "gaz" below.
    void PlaceGridRows(int captureWidth, const Caption& captureCaption, const char* captureToolTip,
                       bool exampleTexts);
    // Makes the read/stop button wide enough for the longer of its two captions, lets Escape click it
    // (or, while stopped in a window with escapeClosesWhenStopped_, the close button) and the close
    // button close the window.
    void SetUpReadButtonAndClose();
    // What every window enables alike: the capture buttons only while reading, Escape while reading
    // (and while stopped where it closes), and the read/stop button's caption.
    void ShowReadingState(bool busy);
    // Selects the whole text of a box that gets the focus.
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Escape stops the reading: the read/stop button is the window's Cancel button while it reads.
    QShortcut* cancel_ = nullptr;
    // The close button is the Cancel button while the reading is stopped: Escape then closes.
    bool escapeClosesWhenStopped_ = false;
    // The label under the grid that counts the calibration points, in the windows that have one.
    QLabel* gridCountLabel_ = nullptr;

private:
    const QString haltKey_;
    const QString readKey_;
    bool readingShown_ = false;
};

// The base of the two infrared service windows (classic and quarel): the controls and handlers they
// have alike besides, the live reading on Timer1 and the module dialogs opened by name.
class IrModuleWindow : public IrServiceWindow {
    Q_OBJECT
public:
    static constexpr int ReadingIntervalMs = 2000;

    ~IrModuleWindow() override;

    // The answer of an input box, or nothing when it was cancelled. Tests replace it.
    IrInputBox InputBox;

    LiveReading& Timer1() { return *timer1_; }

    // Measurements.
    QLabel* Label21 = nullptr; // "Ch1"
    QLabel* Label33 = nullptr; // "Ch2"
    QLabel* Label32 = nullptr; // normalised signal
    QLabel* Label34 = nullptr; // temperature sensor
    QLabel* Label25 = nullptr; // averaging times
    // The units of X1, X2 and the normalised signal, and the "D=" before their changes.
    QLabel* Label35 = nullptr;
    QLabel* Label23 = nullptr;
    QLabel* Label24 = nullptr;
    QLabel* Label29 = nullptr;
    QLabel* Label30 = nullptr;
    QLabel* Label31 = nullptr;
    QLabel* Label11 = nullptr; // degrees Celsius
    // Serial number.
    QLineEdit* Text13 = nullptr;
    // Zeroing: the units of the zero gas and the zero shift.
    QLabel* Label20 = nullptr;
    QLabel* Label15 = nullptr;
    // The corrections of CO2, CH4 and O2.
    QLineEdit* Text12 = nullptr;
    QPushButton* Command13 = nullptr;
    QLineEdit* Text16 = nullptr;
    QPushButton* Command8 = nullptr;
    QLineEdit* Text3 = nullptr;
    QPushButton* Command15 = nullptr;
    // The decimal point.
    QLabel* Label7 = nullptr;

    // "Read cal. points" and "Read factory" into the grid.
    void Command3_Click();
    void Command14_Click();
    // "Capture" into a grid row.
    void cmdKalibruj_Click(int row);

protected:
    IrModuleWindow(AppContext& ctx, QWidget* parent, IrGeneration generation, QString haltKey,
                   QString readKey);

    // Opens a module dialog modally with this window as its caller, the live reading paused meanwhile.
    void OpenModuleDialog(const char* name);
    // "Zeroing": zeroes and stores, then the success box of the key or the failure box.
    void ZeroAndTell(const char* successKey);
    // A correction factor asked for and written to its cell (ChangeCorrection).
    void Correction(int cell, int& factor, QLineEdit* box, const IrCorrectionTexts& texts);
    // The chart, once the curve is read: the window no longer busy, the report window brought forward or
    // opened over this window.
    void ShowReportWindow();

    std::unique_ptr<LiveReading> timer1_;
    // The firmware version of the window's module, as the dispatcher read it when it opened the window
    // (a window opened later on another unit changes the program's).
    QString moduleVersion_;

private:
    IrGeneration generation_;
};

} // namespace tervo
