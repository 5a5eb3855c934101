#pragma once

#include "link/ServiceWindow.h"
#include "variables/DisplayLogic.h"

#include <array>

class QLabel;
class QPushButton;

namespace tervo {

class LiveReading;

// The central unit's displays: the live value of each fitted display, its source variable (chosen
// with the picker and saved to cells 62 and 63), and the memory card's presence and size. A reading
// runs once a second; closing with unsaved sources asks whether to save them. (An older copy of this
// window, frmDisplayBig, was never opened and is not kept.)
class frmDisplays : public ServiceWindow {
    Q_OBJECT
public:
    static constexpr int Displays = 6;

    explicit frmDisplays(AppContext& ctx, QWidget* parent = nullptr);

    std::array<QPushButton*, Displays> btnChannel{};
    std::array<QLabel*, Displays> Label1{};
    std::array<QLabel*, Displays> imgDisplay{};
    std::array<QLabel*, Displays> imgMMC{};
    std::array<QLabel*, Displays> imgMMCin{};
    QLabel* lblCardSize = nullptr;
    QLabel* lblPartitionInfo = nullptr;
    QPushButton* Command1 = nullptr; // Close
    QPushButton* Command2 = nullptr; // Save
    LiveReading* Timer1 = nullptr;

    void btnChannel_Click(int index);
    void Command1_Click();
    void Command2_Click();
    // One tick of the timer: nothing while the link is marked failed.
    void Timer1_Timer();

    // The card-size countdown (0..3).
    int cardCountdown() const { return countdown_; }
    // The display sources as this window read them of its unit and as edited.
    const DisplaySourceRows& sources() const { return sources_; }

protected:
    bool Unload(bool byProgram) override;

private:
    void Form_Load();
    void ShowDisplaySources();
    // The source buttons and value labels of the fitted displays, the empty places and the card.
    void ShowFittedDisplays();
    void RefreshDisplays();
    void GetCardSize();
    void ShowSource(int index);
    bool SourcesChanged() const;
    void ReportSaveFailure(const SaveResult& result);
    // The card pictures take the place of display 5 when that display is not fitted.
    bool CardHasPlace() const;

    // Reads cell 64 into config_; false (config_ as it was) when no attempt was answered.
    bool ReadConfig();

    DisplayConfig config_;
    // The last reading of cell 64 was answered: config_ is what the unit says now.
    bool configRead_ = false;
    int countdown_ = 0;
    bool pumpFlowToggle_ = false;
    // The sources of this window's unit, read by this window and edited in it; the save writes these.
    DisplaySourceRows sources_ = NoDisplaySources;
    // The sources could not be read: Save stays disabled, as what was not read is never written back.
    bool sourcesUnread_ = false;
    void ReadSources();
};

} // namespace tervo
