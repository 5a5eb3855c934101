#pragma once

#include "link/ServiceWindow.h"

#include <QByteArray>

#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace tervo {

class AppContext;

// The memory dump: raw memory of the addressed unit in a grid, either 132 bytes of a memory type
// through read-cell frames or, on units with a serial EEPROM, a range of 128-byte blocks through
// 256-byte block reads; and one query frame with a 24-bit argument and its answer bytes. Nothing is
// written to the unit.
class frmRaportROM : public ServiceWindow {
    Q_OBJECT
public:
    explicit frmRaportROM(AppContext& ctx, QWidget* parent = nullptr);

    QLabel* lblBlockNo = nullptr;
    QLineEdit* TxtBlockNo = nullptr;
    QLabel* lblMemType = nullptr;
    QLineEdit* TxtMemType = nullptr;
    QLabel* lblIloscBlokow = nullptr;
    QLineEdit* TxtIloscBlokow = nullptr;
    QCheckBox* chkPaDrel = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QTableWidget* MSFlexGrid1 = nullptr;
    QLineEdit* txtEdit = nullptr;
    QGroupBox* Frame1 = nullptr;
    QLineEdit* Text6 = nullptr;
    QPushButton* Command1 = nullptr;
    QLineEdit* Text1 = nullptr;
    std::array<QLineEdit*, 4> answerBoxes{}; // Text2 .. Text5
    QPushButton* cmdRead = nullptr;
    QPushButton* Command4 = nullptr;
    QPushButton* Command3 = nullptr;

    void cmdRead_Click();
    void Command1_Click();
    void Command4_Click();
    void chkPaDrel_Click();

    // The bytes of the last memory-type dump.
    const QByteArray& DumpText() const { return dumpText_; }

protected:
    bool Unload(bool byProgram) override;

private:
    void UpdateSerialEEMode();
    void ReadMemoryDump();
    void ReadPaDrel();
    void MemoryReadError();
    void PlaceEditor();
    void CommitEdit();
    // The cell the editor was placed over: a click on another cell makes that one current before the
    // click arrives, and the edit still belongs here.
    int editRow_ = -1;
    int editColumn_ = -1;

    QByteArray dumpText_;
};

} // namespace tervo
