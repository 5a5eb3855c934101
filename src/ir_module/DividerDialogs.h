#pragma once

#include "core/WindowKit.h"
#include "ir_module/ModuleDialogs.h"

#include "link/ServiceWindow.h"

#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QGroupBox;
class QLabel;
class QObject;
class QPushButton;
class QRadioButton;

namespace tervo {

class AppContext;

// The divider (1 to 10000), the two rounders, the decimal-point code and the unit of an infrared
// channel, edited together. Each value is written, stored, read back and compared; the value read
// back goes into the shared state and the caller's boxes (Text7, Text8, Text8a, Text15, Text11,
// lblJedn(1)). The small analysers keep divider and rounders in cells 67 and 68 instead of 15 and 16.

// The cells of divider and rounders for the unit type.
int DividerCellOf(int deviceTypeCode);
int RoundersCellOf(int deviceTypeCode);

// The caller's calibration points txtStezenie(1) to txtStezenie(11) follow a change of unit: the
// numbers are multiplied by 10000 when lblJedn(1) reads "%" and the new unit is ppm (0), divided by
// 10000 when it reads "ppm" and the new unit is % (1); the label may carry brackets ("[%]"). Then
// lblJedn(1) names the new unit, in brackets when it had them.
void ConvertCallerPoints(QObject* caller, int newUnit);

// What both divider dialogs show and write: frames Frame1 (divider), Frame2 (rounder), Frame4
// (second rounder), Frame3 (decimal point), Frame5 (unit), preselected from the shared state.
class DividerDialog : public ServiceDialog {
    Q_OBJECT
public:
    static constexpr int DividerCount = 5;
    static constexpr int RounderCount = 6;
    static constexpr int DecimalsCount = 5;

    QGroupBox* Frame1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QGroupBox* Frame3 = nullptr;
    QGroupBox* Frame4 = nullptr;
    QGroupBox* Frame5 = nullptr;
    std::array<QRadioButton*, DividerCount> Option1{};
    std::array<QRadioButton*, RounderCount> Option2{};
    std::array<QRadioButton*, DecimalsCount> Option3{};
    std::array<QRadioButton*, RounderCount> Option4{};
    std::array<QRadioButton*, 2> Option5{};
    std::array<QLabel*, DividerCount> lblDivider{}; // "1ppm" ... "1%"
    std::array<QLabel*, DecimalsCount> lblDP{};     // the resolution: "10" ... "0.001"
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

    // The values of the options, in option order.
    static const std::array<int, DividerCount>& DividerValues();
    // Decimal-point codes: "-1" is stored as 255.
    static const std::array<int, DecimalsCount>& DecimalsCodes();

    // Each writes its value, stores, reads the cell back, keeps and shows what the unit holds; true
    // when it holds the value written.
    bool ZapiszDividerDoEEPROM(int value);
    bool ZapiszRounderDoEEPROM(int value);
    bool ZapiszRounder1DoEEPROM(int value);
    bool ZapiszUnitDoEEPROM(int value);
    bool ZapiszDPDoEEPROM(int value);

    void CancelButton_Click();

protected:
    DividerDialog(AppContext& ctx, DialogGeneration generation, QWidget* parent);
    // Places the five frames and the two buttons (buttons at the given top, in twips).
    void placeControls(const Caption& divider, const Caption& rounder, const Caption& rounder1,
                       const Caption& decimals, const Caption& unit, int buttonsTop);
    // Selects the options of the values in the shared state.
    void preselect();

    // The chosen value of each frame, or nothing.
    std::optional<int> chosenDivider() const;
    std::optional<int> chosenRounder() const;
    std::optional<int> chosenRounder1() const;
    std::optional<int> chosenDecimals() const;
    std::optional<int> chosenUnit() const;



    // What a save writes, kept from its start: the cell and how the dialog shows what it holds.
    using ShowCell = std::function<void(const IrCellBytes&)>;
    void startSave();
    void noteWritten(int cell, ShowCell show);
    // After a save that stopped: shows each value it wrote as the unit holds it now, the cells it had
    // written being put back (link/UnfinishedWrites.h); a cell whose put-back went unanswered shows what
    // was last read of it. False when the save wrote nothing.
    bool showWhatTheUnitHolds();

private:
    // A word or byte of cell written by the dialog's generation and stored; the bytes read back, shown,
    // or nothing.
    std::optional<IrCellBytes> writeWord(int cell, uint8_t offset, int value, const ShowCell& show);
    std::optional<IrCellBytes> writeDescriptorByte(uint8_t offset, int value, const ShowCell& show);
    std::optional<IrCellBytes> writeAndShow(const CellWrite& write, const ShowCell& show);

    DialogGeneration generation_;
    std::vector<std::pair<int, ShowCell>> written_;
};

// The dialog of the classic infrared window and of the stand-alone window frmDrupa.
class diaDividerIR : public DividerDialog {
    Q_OBJECT
public:
    explicit diaDividerIR(AppContext& ctx, QWidget* parent = nullptr);
    void OKButton_Click();
};

// The dialog of the quarel infrared window: also the rounders of the subranges the module offers
// (Frame6, Frame7); asks before it writes.
class FrmDividerIR : public DividerDialog {
    Q_OBJECT
public:
    explicit FrmDividerIR(AppContext& ctx, QWidget* parent = nullptr);

    QGroupBox* Frame6 = nullptr; // rounder of subrange 1
    QGroupBox* Frame7 = nullptr; // rounder of subrange 2
    std::array<QRadioButton*, RounderCount> Option22{};
    std::array<QRadioButton*, RounderCount> Option33{};

    void OKButton_Click();
};

} // namespace tervo
