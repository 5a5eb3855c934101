#pragma once

#include "core/SaveSequence.h"
#include "link/ServiceWindow.h"
#include "service_tools/DisplayModule.h"
#include "variables/DisplayLogic.h"

#include <QImage>

#include <array>
#include <cstdint>

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;

namespace tervo {

class AppContext;
class LiveReading;

// The display/communication module: its screen mirrored once a second, its recordings and the
// read-only state of its mass storage switched, its memory formatted, the variables of the first five
// display sources chosen, and new firmware loaded through the outside flash loader.
class frmDisplayXDP : public ServiceWindow {
    Q_OBJECT
public:
    explicit frmDisplayXDP(AppContext& ctx, QWidget* parent = nullptr);

    static constexpr int SourceButtons = 5;

    QLabel* Picture1 = nullptr;
    QLabel* Label1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QPushButton* Command1 = nullptr;
    QLabel* lblSavingsStatus = nullptr;
    QGroupBox* Frame3 = nullptr;
    QPushButton* Command2 = nullptr;
    QLabel* lblMassStorageStatus = nullptr;
    QGroupBox* Frame1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* btnFormat = nullptr;
    QGroupBox* frmSource = nullptr;
    std::array<QPushButton*, SourceButtons> btnChannel{};
    QPushButton* btnProgMode = nullptr;
    // The outside loader runs; the user asked to cancel it.
    bool LoaderRunning = false;
    bool LoaderCancel = false;
    QPushButton* btnClose = nullptr;
    // The screen reading, one tick a second; the format polling, one tick a second while it runs.
    LiveReading* Timer1 = nullptr;
    LiveReading* Timer2 = nullptr;

    bool RecordingsOn = false;
    uint8_t MassStorageReadOnly = MassStorageIsReadWrite;

    void Timer1_Timer();
    void Timer2_Timer();
    void Command1_Click();
    void Command2_Click();
    void btnFormat_Click();
    void btnChannel_Click(int index);
    void btnProgMode_Click();

    // The screen as last drawn (null before the first image), for the tests.
    const QImage& Screen() const { return screen_; }
    // The display sources as this window read them of its unit.
    const DisplaySourceRows& sources() const { return sources_; }

protected:
    bool Unload(bool byProgram) override;
    // While the outside loader programs the module the window stays open, and says so.
    bool CloseAfterAction() override;

private:
    void Form_Load();
    // Reads and draws the module's screen; false when the module did not answer.
    [[nodiscard]] bool DrawScreen();
    // Reads the display sources; while they are not read the source buttons stay disabled and the
    // user is told so.
    void ReadSources();
    void TellSourcesUnread();
    // Says that saving the chosen source failed, and at which step.
    void TellSaveFailed(const SaveResult& result);
    void ShowDisplaySources();
    void ShowStatus(const DisplayModuleStatus& status);
    void ProgrammingXDP();

    QImage screen_;
    // The display sources of this window's unit as this window read them, and the one chosen.
    DisplaySourceRows sources_ = NoDisplaySources;
    bool sourcesUnread_ = false;
    FormatProgressTracker format_;
};

} // namespace tervo
