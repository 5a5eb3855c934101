#pragma once

#include "core/OperationScope.h"
#include "core/StoredTwips.h"
#include "ir_module/WindowReads.h"
#include "link/ServiceWindow.h"
#include "modules/ElchModule.h"
#include "modules/ModuleService.h"

#include <QString>

#include <array>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QShortcut;

namespace tervo {

class LiveReading;

// The service window of an electrochemical module in a slot of a central unit (types 32 to 39,
// firmware major below 22): six toxic-gas channels and an NTC channel. It shows the live signal and
// value of each channel, the gases, averaging times, references, zero signals, the sensitivity matrix,
// the serial number, baud rate and firmware version; it calibrates, zeroes and removes zeros, writes
// the matrix and the standard calibrations, and copies the module's settings into its factory backup
// and back. It opens reading live; while the reading runs (OperationBusy) the actions are disabled
// and the window refuses to close. The newer generation is frmVyrnElch1.
class frmVyrnElch : public ServiceWindow, public WindowReads {
    Q_OBJECT
public:
    explicit frmVyrnElch(AppContext& ctx, QWidget* parent = nullptr);
    ~frmVyrnElch() override;

    static constexpr int MaxChannels = elch::Seven.toxicChannels + 1;
    static constexpr int MaxMatrix = elch::Seven.toxicChannels;
    static constexpr int IntervalMs = 2000;

    const elch::Generation& generation() const { return gen_; }
    int N() const { return gen_.ntc(); }

    // Readings; index = channel.
    QGroupBox* Frame3 = nullptr;
    std::array<QLabel*, MaxChannels> Label3{};   // "0." ...
    std::array<QLabel*, MaxChannels> Label1{};   // row name
    std::array<QLineEdit*, MaxChannels> txtSygnalWuV{};
    std::array<QLineEdit*, MaxChannels> txtWynik{};
    std::array<QLabel*, MaxChannels> lblUnit1{};
    std::array<QLineEdit*, MaxChannels> txtUsred{};
    std::array<QLineEdit*, 1> txtWynikAux{};
    QLabel* Label5_3 = nullptr;  // "Label5(3)": "ohm"
    QLabel* Label12_1 = nullptr; // "Label12(1)": the signal column
    QLabel* Label4 = nullptr;    // the value column
    QPushButton* Command2 = nullptr; // "Avr": averaging times
    QPushButton* Command4 = nullptr; // stop or start the reading
    QProgressBar* ProgressBar1 = nullptr;

    // Gas types; toxic channels only.
    QGroupBox* Frame5 = nullptr;
    std::array<QLineEdit*, MaxChannels> Text1{};
    std::array<QPushButton*, MaxChannels> CmdTypGazu{};

    // References, zeros and the sensitivity matrix; index = channel (row).
    QGroupBox* Frame1 = nullptr; // "Wzorce"
    std::array<QLineEdit*, MaxChannels> RefSig{};
    std::array<QLabel*, MaxChannels> lblJednostka{};
    std::array<QPushButton*, MaxChannels> cmdKal{};
    std::array<QLineEdit*, MaxChannels> Text3{};
    std::array<QPushButton*, MaxChannels> cmdZeruj{};
    std::array<QPushButton*, MaxChannels> cmdUsun{};
    // txtCalSig1 ... txtCalSig7: row r is txtCalSig[r], column c its element "txtCalSig<r+1>(c+1)".
    std::array<std::array<QLineEdit*, MaxMatrix + 1>, MaxMatrix> txtCalSig{};
    std::array<QLabel*, MaxMatrix> lblMatrixColumn{}; // "Tox1" to "Tox6" (or "Tox7") with "[uV]"
    QLabel* lblMatrixNtc = nullptr;                   // "NTC[uV]"
    std::array<QLineEdit*, 7> Text7{};                // 5: channel 5, 6: the NTC channel
    QPushButton* Command9 = nullptr;    // save the matrix
    QPushButton* cmdStandard = nullptr; // "Standard gas callibration"
    QPushButton* Command3 = nullptr;    // "Standard temp. callibration"

    QGroupBox* Frame4 = nullptr; // serial number
    QLineEdit* Text13 = nullptr;
    QPushButton* Command16 = nullptr;
    QGroupBox* Frame6 = nullptr; // baud rate
    std::array<QRadioButton*, 2> Option1{};
    QPushButton* Command5 = nullptr;

    QPushButton* Command7 = nullptr; // reload
    QPushButton* Command6 = nullptr; // "Odczytaj Factory": restore the factory backup
    QPushButton* Command8 = nullptr; // "Zapisz Factory": save the factory backup
    QCheckBox* chkResultsSave = nullptr;
    QLabel* lblVersion = nullptr;
    QPushButton* Command1 = nullptr; // close

    // The window's state, filled by Reload.
    std::array<int, MaxChannels> ChannelTypeByte{};
    std::array<int, MaxChannels> ChannelOptionByte{};
    std::array<int, MaxChannels> ChannelUnitByte{};
    std::array<int, MaxChannels> ChannelDpCode{};
    std::array<int32_t, MaxChannels> ZeroSignals{};
    std::array<int32_t, MaxMatrix * MaxMatrix> MatrixValues{};
    // Whether each matrix entry was read: an entry that was not shows an empty box.
    std::array<bool, MaxMatrix * MaxMatrix> MatrixRead{};
    // The four bytes of each matrix cell as read: an entry the user left as shown is written back
    // with them (the fourth byte is not shown, and an erased cell keeps it).
    std::array<CellBytes, MaxMatrix * MaxMatrix> MatrixCellsRead{};
    // The baud-rate code the module holds; -1 while it was not read (no option selected).
    int BaudRateCode = 0;
    // True while the reference of the channel was not read: its box shows no value of the module,
    // and the matrix save, which writes the references of the newer generation, is refused.
    std::array<bool, MaxChannels> ReferenceUnread{};
    // The matrix's sixth row and column are shown (firmware 20.7 or later; "20.6" shows channel 5's
    // calibration signal in their place).
    bool FullMatrix = true;
    bool CsvHeaderWritten() const { return csv_ && csv_->headerWritten(); }

    LiveReading& Timer1() { return *timer1_; }

    // Re-reads the window; -1 re-reads the channel settings only.
    void Reload(int flag);
    void UstalAktywnoscWFormie();
    void ReadLiveCycle();
    void SaveResultToFile();

    void Command4_Click();
    void Command5_Click();
    void Command16_Click();
    void Command2_Click();
    void CmdTypGazu_Click(int ch);

    // Calibration.
    void cmdKal_Click(int ch);
    void cmdZeruj_Click(int ch);
    void cmdUsun_Click(int ch);
    void Command9_Click();
    void cmdStandard_Click();
    void Command3_Click();
    void Command8_Click();
    void Command6_Click();
    // Copies the 16 block cells of the channel to its block copy; stops at the first failed exchange.
    [[nodiscard]] CopyResult BackupChannelBlock(int ch);
    [[nodiscard]] CopyResult SaveFactoryCells();
    [[nodiscard]] CopyResult RestoreFactoryCells();

protected:
    frmVyrnElch(AppContext& ctx, QWidget* parent, const char* name, const elch::Generation& generation);
    bool Unload(bool byProgram) override;
    // Places the window, reads the module and starts the live reading; the last step of construction.
    void Form_Load();
    // The firmware version shown and used for the layout of the matrix.
    virtual QString ReadVersion();
    // Whether the window keeps its position in the settings file.
    virtual bool KeepsPosition() const { return true; }
    // The channels whose calibration signal is shown: index of Text7 by channel, -1 when not shown.
    virtual int CalibrationSignalBox(int ch) const;
    // A window shown modeless keeps the main window disabled while it exchanges, so that no exchange of
    // the main window starts inside one of its own (and fails).
    virtual OperationScope::MainWindow MainWindowDuringOperations() const { return OperationScope::MainWindowFree; }

private:
    void Design(const char* name);
    void ZeroAction(int ch, bool remove);
    // The matrix and references, checked whole before anything is written; false (and a message)
    // when a box holds no number in its range, or a reference box shows a reference not read.
    bool ReadMatrixBoxes(std::vector<int32_t>& matrix, std::vector<int>& references);
    // Writes the matrix (and, in the newer generation, the references), stores and reloads.
    void SaveMatrix(const std::vector<int32_t>& matrix, const std::vector<int>& references);
    // The cells a matrix save writes: the matrix entries, after the references when asked.
    std::vector<int> MatrixCells(bool withReferences) const;
    void ShowMatrix();
    void StartFactoryProgress();
    void ShowBaudRate();
    // Sends the store command after a standard calibration whose cells were all written; tells the
    // user when they were not or the store failed.
    void StoreStandardCalibration(bool written);

    elch::Generation gen_;
    std::unique_ptr<LiveReading> timer1_;
    QShortcut* cancel_ = nullptr;
    std::unique_ptr<ResultsCsv> csv_;
    StoredTwips left_;
    StoredTwips top_;
};

} // namespace tervo
