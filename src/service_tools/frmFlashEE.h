#pragma once

#include "link/Scan.h"
#include "link/ServiceWindow.h"
#include "service_tools/FlashImage.h"

#include <QString>

#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tervo {

class AppContext;

// The FlashEE memory of one unit (the central unit or the module in the current slot): 1024 pages of
// 4 bytes with their names, the selected page decoded as bytes and numbers, one page changed on the
// unit, the memory saved to and loaded from a page-image file, and a loaded image written back.
class frmFlashEE : public ServiceWindow {
    Q_OBJECT
public:
    explicit frmFlashEE(AppContext& ctx, QWidget* parent = nullptr);

    QTableWidget* MSFlexGrid1 = nullptr;
    QGroupBox* fraSingle = nullptr;
    QLabel* lblDecHead = nullptr;
    QLabel* lblBinHead = nullptr;
    std::array<QLabel*, 4> lblDec{};
    std::array<QLabel*, 4> lblBin{};
    QGroupBox* fraMultiple = nullptr;
    QLabel* lblUnsigned = nullptr;
    QLabel* lblSigned = nullptr;
    std::array<QLabel*, 4> lblBytes{};
    std::array<QLabel*, 4> lblU{};
    std::array<QLabel*, 4> lblS{};
    QLineEdit* txtEEAddr = nullptr;
    std::array<QLineEdit*, 4> txtEEData{};
    QCheckBox* cbHexFormat = nullptr;
    QPushButton* btnSaveEE = nullptr;
    QLabel* lblFrom = nullptr;
    QLabel* lblTo = nullptr;
    std::array<QLineEdit*, 2> Text1{};
    QPushButton* Command1 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command4 = nullptr;
    QPushButton* btnToClipboard = nullptr;
    QPushButton* Command5 = nullptr;
    QLabel* StatusBar2 = nullptr;

    void Command1_Click(); // read from the unit
    void Command2_Click(); // save to a file
    void Command3_Click(); // read from a file
    void Command4_Click(); // write the whole image to the unit
    void Command5_Click(); // close, or stop a running read
    void btnSaveEE_Click();
    void btnToClipboard_Click();
    void GoToFlashPage();

    // State, for the tests.
    bool ImageFromFile = false;
    QString ImageFilePath;
    bool FlashOperationRunning = false;
    // The user asked a running read or write to stop (Command5).
    bool stopRequested_ = false;
    int FirstPage = 0;
    int LastPage = FlashLastPage;
    QString SerialNumberText;
    // The unit this window was opened for: reads and writes go to it alone.
    FlashImageUnit WindowUnit;

protected:
    bool Unload(bool byProgram) override;

private:
    void FlashReadFromSensor(FlashReadResult& result);
    void PodstawNazwyStron();
    void UpdateFlashControls();
    void ClearFlashGrid();
    void FillFlashGrid();
    void ShowPageViews();
    void SetByteCells(int page);
    void cbHexFormat_Click();
    void txtEEData_Change(int index);
    QString Key(const char* key) const;
    // The folder of the image files (INI "FlashEE"/"DirInit", else the data folder), with a trailing "/".
    QString ImageFolder();
    FlashEEState& flash();
    // The serial of the unit at the current address as the window shows it, and whether it answered.
    [[nodiscard]] SerialNumberRead ReadUnitSerial();
    // The type name of the window's unit from the unit table.
    QString WindowUnitName();
    // Makes the window's unit the current address again.
    void SelectWindowUnit();
    // Selects the window's unit and reads its serial now: false, after a box saying why, when it does
    // not answer or another unit answers there.
    [[nodiscard]] bool ConfirmWindowUnit(QString& serialNow);
    // Says that the image was not written because these pages were not read in this window.
    void TellUnreadPages(const QList<int>& pages);
};

} // namespace tervo
