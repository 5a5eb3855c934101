#pragma once

#include "link/ServiceWindow.h"

#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace tervo {

class AppContext;

// The averaging time of channel c is byte 0 of cell 268 + 16 c; the central unit, the sensor modules
// and the small analysers keep a rounder in byte 1 and an upper limit of the time in byte 2.

// The first-generation averaging-time dialog: up to ten channels with their times and, for the
// callers that have them, rounders. Its rows follow the caller (CoreState::CallerForm by its window
// name); after a save the caller's time boxes or buttons show the stored times.
class diaAVRTime : public ServiceDialog {
    Q_OBJECT
public:
    explicit diaAVRTime(AppContext& ctx, QWidget* parent = nullptr);

    static constexpr int Rows = 10;
    QGroupBox* Frame1 = nullptr;
    QGroupBox* frmRounder = nullptr;
    std::array<QLabel*, Rows> Label1{};
    std::array<QComboBox*, Rows> Combo1{}; // times, "1" to the row's limit
    std::array<QComboBox*, Rows> Combo2{}; // rounders "1", "5", "10"
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

    void OKButton_Click();
    void CancelButton_Click();

    // Byte 0 (the time) or byte 1 (the rounder) of the channel's averaging cell, read back without a
    // store; true when the unit holds the value.
    bool ZapiszAVRTimeDoEEPROM(int value, int channel);
    bool ZapiszAVRRounderDoEEPROM(int value, int channel);

    // The channel of row i for the caller: the central unit shows channel 9 in row 4.
    static int ChannelOfRow(const QString& caller, int row);

private:
    bool saveRows(const QString& caller, int rows);
    void writeBack(const QString& caller);

};

// The second-generation averaging-time dialog of the quarel infrared and the electrochemical module
// windows: thirteen rows, times only, written after a confirmation. Only the rows of the channels the
// caller's module has are shown with a time and written; the others stay empty and off.
class frmAVRTimeIR : public ServiceDialog {
    Q_OBJECT
public:
    explicit frmAVRTimeIR(AppContext& ctx, QWidget* parent = nullptr);

    static constexpr int Rows = 13;
    QGroupBox* Frame1 = nullptr;
    std::array<QLabel*, Rows> Label1{};
    std::array<QComboBox*, Rows> Combo1{};
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

    void OKButton_Click();
    void CancelButton_Click();
    bool ZapiszAVRTimeIRDoEEPROM(int value, int channel);

private:
    int rows_ = Rows; // the rows of the channels the caller's module has: only these are written
};

} // namespace tervo
