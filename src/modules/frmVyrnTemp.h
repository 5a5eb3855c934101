#pragma once

#include "core/StoredTwips.h"
#include "ir_module/WindowReads.h"
#include "modules/ModuleService.h"
#include "link/ServiceWindow.h"

#include <array>
#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QShortcut;

namespace tervo {

class LiveReading;

// The service window of a temperature module (types 48 to 63, module slots 1 to 3): four
// thermocouple channels (0 to 3), four resistance-thermometer channels (4 to 7) and two rows without
// a sensor. Per row the live signal, converter reading and temperature (and the resistance of
// channels 4 to 7), the averaging time, the zero signal and the calibration reference; each row
// calibrates, zeroes and removes its zero. The window keeps its position in the edition INI file and
// reads live every two seconds from the moment it opens; it closes only while the reading is stopped.
class frmVyrnTemp : public ServiceWindow, public WindowReads {
    Q_OBJECT
public:
    explicit frmVyrnTemp(AppContext& ctx, QWidget* parent = nullptr);
    ~frmVyrnTemp() override;

    static constexpr int Rows = 10;
    static constexpr int IntervalMs = 2000;

    // The reference as the module takes it: thermocouples in whole microvolts, the other rows in
    // tenths of an ohm. Nothing when the box holds no number that fits the reference word.
    static std::optional<int> ReferenceToSend(int row, const QString& text);

    QGroupBox* Frame3 = nullptr;
    QLabel* Label4 = nullptr;
    std::array<QLabel*, Rows> Label3{};
    std::array<QLabel*, 8> Label7{};          // names of channels 0 to 7
    std::array<QLabel*, 2> Label1{};          // names of rows 8 and 9
    std::array<QLineEdit*, Rows> txtSygnalWuV{};
    std::array<QLineEdit*, Rows> Text2{};
    std::array<QLineEdit*, Rows> txtWynik{};
    std::array<QLabel*, Rows + 1> lblTypKanalu{}; // 1 to 10 for rows 0 to 9
    std::array<QLineEdit*, 8> txtWynikAux{};  // 4 to 7
    std::array<QLineEdit*, Rows> txtUsred{};
    std::array<QLabel*, Rows> Label23{};

    std::array<QGroupBox*, 1> Frame1{};
    std::array<QLineEdit*, Rows> Text3{};
    std::array<QLineEdit*, Rows> RefSig{};
    std::array<QLabel*, Rows> lblJednostka{};
    std::array<QPushButton*, Rows> cmdKal{};
    std::array<QPushButton*, Rows> cmdZeruj{};
    std::array<QPushButton*, Rows> cmdUsun{};

    QGroupBox* Frame2 = nullptr;
    QLabel* Label11 = nullptr;
    QLineEdit* Text13 = nullptr;
    QPushButton* Command16 = nullptr;
    QPushButton* Command5 = nullptr;

    QPushButton* Command4 = nullptr;
    QPushButton* Command7 = nullptr;
    QPushButton* Command1 = nullptr;
    QLabel* lblVersion = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

    std::array<int32_t, Rows> ZeroSignals{};

    LiveReading& Timer1() { return *timer1_; }

    void RefreshWindow();
    void ReadLiveCycle();
    void UstalAktywnoscWFormie();
    void Command4_Click();
    void cmdKal_Click(int row);
    void cmdZeruj_Click(int row);
    void cmdUsun_Click(int row);

protected:
    bool Unload(bool byProgram) override;

private:
    void Form_Load();
    void ReadZeroSignals();
    void ZeroAction(int row, bool remove);
    void OpenCallerDialog(const char* name);
    // The title of a row's messages: the window's name and the channel.
    QString RowTitle(int row) const;

    std::unique_ptr<LiveReading> timer1_;
    QShortcut* cancel_ = nullptr;
    StoredTwips left_;
    StoredTwips top_;
};

} // namespace tervo
