#pragma once

#include <QString>
#include "link/ServiceWindow.h"

#include <QWidget>

#include <array>

class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace tervo {

class AppContext;

// The frame monitor: while it is open, every frame the exchanges send and every answer they accept
// is written into its log, newest entry on top, at most 1000 lines. Two copy boxes keep snapshots.
class frmDebugRX : public ServiceWindow {
    Q_OBJECT
public:
    explicit frmDebugRX(AppContext& ctx, QWidget* parent = nullptr);
    ~frmDebugRX() override;

    QGroupBox* Frame1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QGroupBox* Frame3 = nullptr;
    std::array<QPlainTextEdit*, 3> txtDebug{};
    std::array<QPushButton*, 3> Command1{}; // "Clear" of each box
    QPushButton* Command2 = nullptr;        // "More>>" / "<<Less"
    std::array<QPushButton*, 2> Command3{}; // "Snap" into copy box 1 and 2
    QTimer* Timer1 = nullptr;

    // The text of a box, with its CRLF line ends.
    const QString& DebugText(int index) const { return texts_.at(index); }

    void Command1_Click(int index);
    void Command2_Click();
    void Command3_Click(int index);

protected:
    bool Unload(bool byProgram) override;

private:
    void Form_Load();
    void Form_Unload();
    void AddEntry(const QString& entry);
    void SetDebugText(int index, const QString& text);
    // The log alone, or with the two copy boxes beside it.
    void ShowWide(bool wide);
    void Timer1_Timer();

    std::array<QString, 3> texts_;
    int narrowWidth_ = 0;
    int wideWidth_ = 0;
    bool wide_ = false;
    bool unloaded_ = false;
};

} // namespace tervo
