#pragma once

#include "link/Answer.h"
#include "link/ServiceWindow.h"

#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tervo {

class SaveSequence;

class AppContext;
class LiveReading;

// The temperature sensor (NTC or PT1000) of an infrared module or small analyser has a channel of its
// own, calibrated to one reference: a resistance in ohms (reference cell 258 + 16 c, s16) and the
// signal in microvolts that belongs to it (signal cell 261 + 16 c, s24). The NTC dialogs show the
// stored reference, read the live signal, resistance and temperature every 2 s while measuring, and
// calibrate the channel to a reference typed in.

// The small analysers (types 28 to 30 and 40 to 47) answer the temperature in tenths and the
// resistance in tenths of ohms as a 32-bit number in answer bytes 4 to 7.
bool IsSmallNtcUnit(int deviceTypeCode);
// The channel of the first-generation dialog: NtcChannel on the small analysers, 2 on type 27, 9 on
// the infrared modules.
int NtcChannelOf(int deviceTypeCode, int ntcChannel);

// The texts of one live reading from the answers to commands 1 and 2 of the channel. dataAt is the
// answer byte of data byte 0 (1 at a module slot, 2 at slot 0).
struct NtcLiveTexts {
    QString signal;      // data bytes 0 to 2, s24
    QString resistance;  // small analysers: answer bytes 4 to 7 / 10, "# ### ##0"; else data bytes 2-3
    QString temperature; // data bytes 0-1, s16, in tenths (small analysers) or hundredths; "---" for -32768
};
NtcLiveTexts NtcLiveTextsOf(const Answer& signalAnswer, const Answer& valueAnswer,
                            int dataAt, bool smallUnit);

// The sensor type in byte 1 of the descriptor of a quarel NTC channel.
inline constexpr uint8_t Pt1000Type = 1;
QString NtcTypeText(int type); // "PT1000" for 1, "NTC640" for any other value

// What both NTC dialogs share: the measurement switch Command2 with its timer Timer1 (2000 ms), the
// state of the buttons while measuring, and closing.
class NtcDialog : public ServiceDialog {
    Q_OBJECT
public:
    QPushButton* Command2 = nullptr; // start/stop the measurement
    QPushButton* CancelButton = nullptr;
    LiveReading* Timer1 = nullptr;

    // Starts the measurement when stopped and stops it when running.
    void Command2_Click();
    void CancelButton_Click();
    bool measuring() const;
    // While measuring the settings buttons are disabled and the live boxes enabled; Esc stops the
    // measurement then, and closes the dialog otherwise. The settings buttons stay disabled while the
    // stored settings were not read completely.
    void UstalAktywnoscWFormie();
    // One live reading.
    virtual void OdczytCykliczny() = 0;

protected:
    // readKey and stopKey: the captions of Command2 when stopped and while measuring.
    NtcDialog(AppContext& ctx, QWidget* parent, const char* readKey, const char* stopKey);
    // The end of the load: the measurement switched on and one reading taken at once.
    void startMeasuring();
    // Confirmation before an operation: true on OK.
    bool confirm(const QString& textKey, const QString& titleKey);
    // The number typed as a reference resistance, rounded; nothing (after the message) when the text is
    // no number that fits the calibration frame.
    std::optional<int> referenceOf(const QLineEdit* box);
    // The failure message after an operation whose exchanges or read-back failed.
    void reportFailure();
    // Takes whether the last read of the stored settings was complete, and sets the buttons by it.
    void settingsRead(bool complete);
    // The opening read: says so when it was not complete.
    void openingRead(bool complete);

    void keyPressEvent(QKeyEvent* event) override;
    // Stops the measurement when the dialog closes.
    bool Unload(bool byProgram) override;

    QList<QWidget*> settingsButtons_;
    QList<QWidget*> liveBoxes_;

private:
    const char* readKey_;
    const char* stopKey_;
    bool settingsRead_ = false;
};

// The dialog of the classic infrared window and the stand-alone windows: one channel (NtcChannelOf).
class diaVyrnIRNTCCalib : public NtcDialog {
    Q_OBJECT
public:
    explicit diaVyrnIRNTCCalib(AppContext& ctx, QWidget* parent = nullptr);

    QLineEdit* Text1 = nullptr; // reference value, ohms
    QLineEdit* Text2 = nullptr; // its signal, microvolts
    QLineEdit* Text3 = nullptr; // measured resistance
    QLineEdit* Text4 = nullptr; // measured signal
    QLineEdit* Text5 = nullptr; // measured temperature
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label10 = nullptr;
    QPushButton* OKButton = nullptr; // Calibrate

    int channel() const { return channel_; }
    // Reads the reference and its signal; false when an exchange failed.
    bool CzytajNastawyIRNTC();
    void WypelnijForme();
    void OdczytCykliczny() override;
    void OKButton_Click();

private:
    int channel_ = 9;
    bool smallUnit_ = false;
    int reference_ = 0;
    int32_t referenceSignal_ = 0;
};

// The dialog of the quarel infrared window: NTC1 on channel 2 and NTC2 on channel 3, with their
// defaults (2700 ohms at 540 mV) and the sensor type (PT1000 or NTC640). Arrays by n = 1 (NTC1) and
// 2 (NTC2); the type buttons Command3 by k = 0 (NTC1) and 1 (NTC2).
class frmVyrnIRNTCCalib : public NtcDialog {
    Q_OBJECT
public:
    explicit frmVyrnIRNTCCalib(AppContext& ctx, QWidget* parent = nullptr);

    static constexpr int DefaultReference = 2700;     // ohms
    static constexpr int32_t DefaultSignal = 540000; // microvolts
    // The channel of NTCn and the cells of its block.
    static int ChannelOf(int n) { return n + 1; }

    std::array<QLineEdit*, 3> Text1{};
    std::array<QLineEdit*, 3> Text2{};
    std::array<QLineEdit*, 3> Text3{};
    std::array<QLineEdit*, 3> Text4{};
    std::array<QLineEdit*, 3> Text5{};
    std::array<QLabel*, 3> lblNtc{}; // the column heads "NTC1", "NTC2"
    QLabel* Label14 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label13 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label10 = nullptr;
    std::array<QPushButton*, 3> OKButton{}; // Calibrate NTCn
    std::array<QPushButton*, 3> Command1{}; // Default (NTCn)
    std::array<QPushButton*, 2> Command3{}; // sensor type of NTC1, NTC2

    // Reads the type bytes, references and signals of both channels; false when an exchange failed.
    bool CzytajNastawyIRNTC();
    void WypelnijForme();
    void OdczytCykliczny() override;
    void OKButton_Click(int n);
    void Command1_Click(int n);
    void Command3_Click(int k);

private:
    // The remove-zero command of a channel as the calibration and the defaults send it (with its marker).
    bool RemoveNtcZero(uint8_t channel);
    // Adds the store to the steps, runs them, reads the settings back and shows them: true when every
    // step was answered and the read succeeded.
    bool StoreRunAndReread(SaveSequence& steps);

    std::array<int, 3> type_{};
    std::array<int, 3> reference_{};
    std::array<int32_t, 3> referenceSignal_{};
};

} // namespace tervo
