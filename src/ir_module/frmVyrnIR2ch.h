#pragma once

#include "ir_module/CalibrationTables.h"
#include "ir_module/IrLiveReadout.h"
#include "ir_module/IrReaders.h"
#include "ir_module/IrWindowParts.h"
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
class QRadioButton;
class QShortcut;

namespace tervo {

class AppContext;
class LiveReading;

// The service window of the classic infrared modules (type codes 16 to 20): the module's settings,
// the live readout of its channels with its recording, zeroing, the three cross-sensitivity
// corrections, the buttons that open the module dialogs, and the 11-row calibration grid with the
// calibration run. It opens reading live; while the reading runs (OperationBusy) only the capture
// buttons, the read/stop button and the live boxes are active, and the window cannot be closed.
class frmVyrnIR2ch : public ServiceWindow {
    Q_OBJECT
public:
    explicit frmVyrnIR2ch(AppContext& ctx, QWidget* parent = nullptr);
    ~frmVyrnIR2ch() override;

    static constexpr int GridRows = IrCell::PointCount;
    static constexpr int ReadingIntervalMs = 2000;

    // The answer of an input box, or nothing when it was cancelled. Tests replace it.
    IrInputBox InputBox;

    QCheckBox* Check1 = nullptr; // "Disable error messages"
    QPushButton* Command7 = nullptr; // read / stop
    QCheckBox* chkZapis = nullptr;   // "Results storage"
    QPushButton* Command1 = nullptr; // Close
    QLabel* lblVersion = nullptr;

    // Measurements.
    QGroupBox* Frame3 = nullptr;
    QLineEdit* Text1 = nullptr;  // X1
    QLineEdit* Text19 = nullptr; // X2
    QLineEdit* Text18 = nullptr; // normalised signal
    QLineEdit* Text10 = nullptr; // concentration
    QLineEdit* Text17 = nullptr; // temperature sensor's signal
    QLineEdit* Text14 = nullptr; // temperature
    QLabel* Label9 = nullptr;    // change of X1
    QLabel* Label19 = nullptr;   // change of X2
    QLabel* Label36 = nullptr;   // change of the normalised signal
    QLabel* Label6 = nullptr;    // concentration unit
    std::array<QLineEdit*, 10> Text9{}; // averaging times of channels 0, 1 and 9
    QPushButton* Command12 = nullptr;
    QPushButton* Command19 = nullptr; // NTC calibration
    QPushButton* Command20 = nullptr; // thermal drift
    QLabel* Label21 = nullptr;
    QLabel* Label33 = nullptr;
    QLabel* Label32 = nullptr;
    QLabel* Label34 = nullptr;
    QLabel* Label25 = nullptr;
    QLabel* Label35 = nullptr;
    QLabel* Label23 = nullptr;
    QLabel* Label24 = nullptr;
    QLabel* Label29 = nullptr;
    QLabel* Label30 = nullptr;
    QLabel* Label31 = nullptr;
    QLabel* Label26 = nullptr;
    QLabel* Label27 = nullptr;
    QLabel* Label28 = nullptr;
    QLabel* Label11 = nullptr;

    // Multipoint calibration; the arrays are indexed by row 1 to 11 (element 0 unused), lblJedn by 0,
    // 1 and 12.
    QGroupBox* Frame9 = nullptr;
    std::array<QCheckBox*, GridRows + 1> Check2{};
    std::array<QLineEdit*, GridRows + 1> txtStezenie{};
    std::array<QLineEdit*, GridRows + 1> Text2{};
    std::array<QLineEdit*, GridRows + 1> Text21{};
    std::array<QPushButton*, GridRows + 1> cmdKalibruj{};
    QPushButton* Command3 = nullptr;  // Read cal. points
    QPushButton* Command14 = nullptr; // Read factory
    QPushButton* Command4 = nullptr;  // CALIBRATE
    std::array<QRadioButton*, 2> Option2{};
    QPushButton* Command18 = nullptr; // Chart
    QPushButton* Command2 = nullptr;  // Enter hypothetical data
    QLabel* Label2 = nullptr;
    std::array<QLabel*, 2> Label12{};
    std::array<QLabel*, 13> lblJedn{};
    QLabel* Label13 = nullptr;

    // Serial number.
    QGroupBox* Frame10 = nullptr;
    QLineEdit* Text13 = nullptr;
    QPushButton* Command16 = nullptr;
    // Range.
    QGroupBox* Frame2 = nullptr;
    QLineEdit* Text4 = nullptr;
    QLineEdit* Text5 = nullptr;
    QPushButton* Command6 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label1 = nullptr;
    // Zeroing.
    QGroupBox* Frame8 = nullptr;
    QLineEdit* txtZeroGas = nullptr;
    QLabel* Label22 = nullptr;
    QLabel* Label20 = nullptr;
    QLineEdit* txtZeroShift = nullptr;
    QLabel* Label14 = nullptr;
    QLabel* Label15 = nullptr;
    QLabel* Label16 = nullptr;
    QPushButton* Command17 = nullptr;
    QPushButton* Command11 = nullptr; // Zeroing
    QPushButton* Command5 = nullptr;  // Remove zero
    // Corrections.
    QGroupBox* Frame7 = nullptr;
    QLineEdit* Text12 = nullptr;
    QPushButton* Command13 = nullptr;
    QLabel* Label8 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QLineEdit* Text16 = nullptr;
    QPushButton* Command8 = nullptr;
    QLabel* Label10 = nullptr;
    QGroupBox* Frame6 = nullptr;
    QLineEdit* Text3 = nullptr;
    QPushButton* Command15 = nullptr;
    QLabel* Label37 = nullptr;
    // Divider, rounders, decimal point and unit.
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
    QLabel* Label7 = nullptr;
    QLabel* Label18 = nullptr;
    // Sensor type.
    QGroupBox* Frame4 = nullptr;
    QLineEdit* Text6 = nullptr;
    QPushButton* Command9 = nullptr;

    LiveReading& Timer1() { return *timer1_; }

    void UstalAktywnoscWFormie();
    void OdswiezNastawy();
    void OdczytCykliczny();
    void Timer1_Timer();
    void PodstawDigs();

    void Command7_Click();
    void Command11_Click();
    void Command5_Click();
    void Command13_Click();
    void Command8_Click();
    void Command15_Click();
    void Command3_Click();
    void Command14_Click();
    void Command4_Click();
    void Command18_Click();
    void Check2_Click(int row);
    void cmdKalibruj_Click(int row);

    // The grid's rows as the calibration code reads them, and back.
    CalibrationGrid GridOfControls() const;
    void ShowGrid(const CalibrationGrid& grid);

protected:
    bool Unload(bool byProgram) override;
    // Selects the whole text of a grid box that gets the focus.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void WczytajOnError();
    void ZapiszOnError();
    void SetBusy(bool busy);
    IrReaderWindow ReaderWindow();
    // Opens a module dialog modally with this window as its caller, the live reading paused meanwhile.
    void OpenModuleDialog(const char* name);
    // A correction: asks for the factor and writes it to its cell; the O2 factor is entered negative.
    void Correction(int cell, QLineEdit* box, const QString& prompt, const QString& title, bool negated,
                    const char* successKey, const char* failureKey);
    IrGridBoxes GridBoxes() const;
    // The captions of the window in the current language, with the texts made of several keys.
    void UstawTeksty();
    void RecordReading();

    std::unique_ptr<LiveReading> timer1_;
    // Escape stops the reading: the read/stop button is the window's Cancel button while it reads.
    QShortcut* cancel_ = nullptr;
    IrRecording recording_;
    LiveDifference x1Change_;
    LiveDifference x2Change_;
    LiveDifference normChange_;
};

} // namespace tervo
