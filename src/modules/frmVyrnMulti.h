#pragma once

#include "ir_module/WindowReads.h"
#include "modules/MultiChannelModule.h"
#include "modules/ModuleService.h"
#include "link/ServiceWindow.h"

#include <QString>

#include <array>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QShortcut;

namespace tervo {

class LiveReading;

// The service window of a multi-channel module (types 112 to 127, module slots 1 to 3): ten channels
// with fixed roles (thermocouple, two resistance thermometers, differential and absolute pressure,
// O2, two toxic gases, battery voltage, internal temperature). Per channel the activity, live signal
// and value, averaging time, zero signal, reference and calibration signal; the channels are switched
// on with their sensor kind, calibrated, zeroed, their references and signals written by hand, and
// the channel blocks copied to and from the module's factory area. It opens reading live; while the
// reading runs (OperationBusy) nothing that changes the module is enabled.
class frmVyrnMulti : public ServiceWindow, public WindowReads {
    Q_OBJECT
    // Written by the sensor-type dialogs through CallerForm; Tag holds the channel they are opened for.
    Q_PROPERTY(int TypCzujnikaTemp MEMBER TypCzujnikaTemp)
    Q_PROPERTY(int TypCzujnikaPress MEMBER TypCzujnikaPress)
    Q_PROPERTY(QString Tag MEMBER Tag)
public:
    explicit frmVyrnMulti(AppContext& ctx, QWidget* parent = nullptr);
    ~frmVyrnMulti() override;

    static constexpr int Channels = multi::Channels;
    static constexpr int IntervalMs = 2000;
    static constexpr int FirstTickMs = 5;

    int TypCzujnikaTemp = 0;
    int TypCzujnikaPress = 0;
    QString Tag;

    // Readings.
    QGroupBox* Frame3 = nullptr;
    QLabel* Label13 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label17 = nullptr;
    QLabel* Label21 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label12_1 = nullptr; // "Label12(1)"
    std::array<QLabel*, Channels> Label3{};
    std::array<QLabel*, Channels> Label1{};
    std::array<QLineEdit*, Channels> txtWynik{};
    std::array<QLabel*, Channels> lblTypKanalu{};
    std::array<QLineEdit*, Channels> txtWynikAux{}; // 0, 1, 2, 9
    std::array<QLabel*, 4> Label5{};
    std::array<QLineEdit*, Channels> txtSygnalWuV{};
    std::array<QLineEdit*, Channels> Text2{};
    std::array<QLineEdit*, Channels> txtUsred{};
    std::array<QLabel*, Channels> Label23{};
    std::array<QCheckBox*, Channels> Check1{};

    // References, calibration, zeroing; index = calibration row (14: channel 4's second point).
    QGroupBox* Frame1 = nullptr;
    QLabel* Label15 = nullptr;
    QLabel* Label16 = nullptr;
    std::array<QLineEdit*, Channels> Text3{};
    std::array<QLineEdit*, 15> Text7{};
    std::array<QLineEdit*, 15> RefSig{};
    std::array<QLabel*, 11> lblJednostka{};
    std::array<QPushButton*, 15> cmdKal{};
    std::array<QPushButton*, Channels> cmdZeruj{};
    std::array<QPushButton*, Channels> cmdUsun{};
    QPushButton* Command3 = nullptr; // "20,95%"
    QPushButton* Command2 = nullptr; // "+15hPa"
    QPushButton* Command4 = nullptr; // hand-written references and signals

    // Toxic channels 6 and 7.
    QGroupBox* Frame5 = nullptr;
    std::array<QLineEdit*, Channels> Text1{};
    std::array<QLineEdit*, Channels> Text4{};
    std::array<QLineEdit*, Channels> Text5{};
    std::array<QLineEdit*, Channels> Text6{};
    std::array<QPushButton*, Channels> CmdTypGazu{};

    // Module: serial number, averaging, version.
    QGroupBox* Frame4 = nullptr;
    QLabel* Label9 = nullptr;
    QLineEdit* Text13 = nullptr;
    QPushButton* Command16 = nullptr;
    QLabel* Label22 = nullptr;
    QPushButton* Command5 = nullptr;
    QLabel* lblVersion = nullptr;

    // Factory copy.
    QGroupBox* Frame2 = nullptr;
    QPushButton* Command8 = nullptr;
    QPushButton* Command9 = nullptr;
    QPushButton* cmdDefault = nullptr;
    QGroupBox* Frame6 = nullptr;
    QPushButton* Command10 = nullptr;

    QPushButton* cmdOdczyt = nullptr;
    QPushButton* Command7 = nullptr;
    QPushButton* Command1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

    // The descriptor bytes of the channels as last read.
    std::array<int, Channels> ChannelTypeByte{};
    std::array<int, Channels> ChannelOptionByte{};
    std::array<int, Channels> ChannelUnitByte{};
    std::array<int, Channels> ChannelDpCode{};
    std::array<int32_t, Channels> ZeroSignals{};
    // True while a channel's descriptor was not read: its active box and gas button stay disabled.
    std::array<bool, Channels> DescriptorUnread{};

    LiveReading& Timer1() { return *timer1_; }

    void Reload();
    void UstalAktywnoscWFormie();
    void cmdOdczyt_Click();
    void ReadLiveCycle();

    void Check1_MouseUp(int ch);
    void CmdTypGazu_Click(int ch);
    bool WriteChannelType(int code, int ch);
    void cmdKal_Click(int row);
    void cmdZeruj_Click(int ch);
    void cmdUsun_Click(int ch);
    void Command4_Click();
    void Command3_Click();
    void Command2_Click();
    void SaveFactoryCells();
    void RestoreFactoryCells();

protected:
    bool Unload(bool byProgram) override;

private:
    void ReadZeroSignals();
    void ZeroAction(int ch, bool remove);
    void OpenCallerDialog(const char* name);
    // Shows a sensor-type dialog for the channel; false when it was closed without saving.
    bool RunSensorDialog(const char* name, int ch);
    // Shows the gas dialog of a toxic channel; false when it was closed without saving.
    bool RunGasDialog(int ch);
    // Copies the factory cells; true when every cell was copied.
    [[nodiscard]] bool CopyFactory(int from, int to);
    // Tells that a calibration or zero command got no answer.
    void TellFailed();
    bool Editable() const;

    std::unique_ptr<LiveReading> timer1_;
    QShortcut* cancel_ = nullptr;
};

} // namespace tervo
