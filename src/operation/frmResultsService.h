#pragma once

#include "link/LiveReading.h"
#include "link/ServiceWindow.h"
#include "operation/ResultsFormat.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tervo {

// The gas rows of the service results: CO2, CH4, CO, NO and SO2, each read from the first infrared
// module of the window's device whose sub-code is the gas's.
inline constexpr int ServiceGasRows = 5;
inline constexpr std::array<const char*, ServiceGasRows> ServiceGasNames{"CO2", "CH4", "CO", "NO", "SO2"};
inline constexpr std::array<uint8_t, ServiceGasRows> ServiceGasSubCodes{5, 6, 4, 7, 8};

// The first slot 1 to 3 of the context's device with an infrared module (type 16 to 31) of the
// sub-code; 255 when there is none.
uint8_t FindInfraredGasModule(AppContext& ctx, uint8_t subCode);

// The texts of the answers a row reads (by their answer bytes), with the user's decimal
// separator: the signal of command 1; the normalised value and the gas result of command 2 on
// channel 0; the module temperature of command 2 on channel 9; the ambient temperature of command 2
// on channel 3 of the central unit. The normalised value and the ambient temperature are "---" when
// their bytes are all 0.
QString ServiceSignalText(const Answer& answer);
QString ServiceNormalisedText(const Answer& answer);
QString ServiceGasResultText(const Answer& answer);
QString ServiceModuleTemperatureText(const Answer& answer);
QString ServiceAmbientTemperatureText(const Answer& answer);

// The recording "Recording.csv" of the service results: every field in double quotes, separated by
// commas, CR LF line ends; a new file starts with the 29 header fields and a line of dashes.
QString ServiceRecordingPath(AppContext& ctx);
QStringList ServiceRecordingHeader();
QString ServiceRecordingLine(const QStringList& fields);

// The service results window: once a second the signals, normalised values, gas results and
// temperatures of the infrared gas modules of the central unit, and its ambient temperature; each pass
// can be appended to "Recording.csv".
class frmResultsService : public ServiceWindow {
    Q_OBJECT
public:
    explicit frmResultsService(AppContext& ctx, QWidget* parent = nullptr);
    ~frmResultsService() override;

    QGroupBox* Frame2 = nullptr;
    std::array<QLabel*, ServiceGasRows> lblGas{};
    std::array<QLabel*, 5> lblColumn{};
    std::array<QLineEdit*, ServiceGasRows> Text1{};   // main signal
    std::array<QLineEdit*, ServiceGasRows> Text3{};   // normalised
    std::array<QLineEdit*, ServiceGasRows> Text30{};  // reference signal
    std::array<QLineEdit*, ServiceGasRows> Text10{};  // gas result
    std::array<QLineEdit*, ServiceGasRows> TxtTemp{}; // module temperature
    std::array<QLabel*, ServiceGasRows> Labe2{};
    std::array<QLabel*, ServiceGasRows> Label6{};
    std::array<QLabel*, ServiceGasRows> LabelTemp{};
    QGroupBox* Frame1 = nullptr;
    std::array<QLabel*, 3> lblTemp{};
    std::array<QLineEdit*, 3> Text2{}; // Tgas, Tamb, Tint
    std::array<QLabel*, 3> lblTempUnit{};
    QCheckBox* Check1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command1 = nullptr;
    // The readings, once a second. They leave OperationBusy alone; a failed exchange sets it (the
    // window holds it until the readings stop).
    LiveReading* Timer1 = nullptr;

    void Command1_Click();
    void Command2_Click();
    // One pass of the readings (a tick of Timer1).
    void Timer1_Timer();
    // Reads one gas row from the module in slot s (255: no module); false when the module did not
    // answer (the row keeps what it showed from there on).
    [[nodiscard]] bool OdczytajKanal(uint8_t s, int row);
    uint8_t UstalKanalCO2();
    uint8_t UstalKanalCH4();
    uint8_t UstalKanalCO();
    uint8_t UstalKanalNO();
    uint8_t UstalKanalSO2();
    // The enabled states and the start/stop caption.
    void UstalAktywnoscWFormie();
    // Routines nothing in the window calls, for a caller that wants them: a temperature of value
    // channel c at a slot of the window's device into box Text2(box) (255: none, as UstalKanalMulti
    // gives it), a value by decimal-point code, and the first slot 0 to 3 of the window's device with
    // a multi-channel module (255: none).
    void OdczytajTemp(uint8_t slot, uint8_t channel, int box);
    static QString DPFormat(double value, int decimals);
    uint8_t UstalKanalMulti();

protected:
    bool Unload(bool byProgram) override;

private:
    // The slot whose answer layout the rows' reads take: the window's own unit's.
    uint8_t OwnAnswerLayout() const;
    uint8_t rowSlot(int row);
    void LocaliseServiceResults();
    void ReadServiceResults();
    void UstalTabUnitDP();
    void UstalPozycjeTabUnitDP(uint8_t slot, int row);
    void AppendServiceRecording();

    RecordingFile recording_;
    // Whether the link had failed when the window opened: the window leaves it as it found it.
    bool linkFailedAtOpen_ = false;
    // An exchange of the last pass was not answered.
    bool lastPassFailed_ = false;
};

} // namespace tervo
