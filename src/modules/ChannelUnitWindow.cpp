// The channel-unit window's construction, its opening and closing, and the lookups its parts share.

#include "modules/ChannelUnitWindow.h"
#include "modules/ChannelUnitWindowInternal.h"

#include "core/AppContext.h"
#include "core/Conversions.h"
#include "core/CoreState.h"
#include "core/WindowKit.h"
#include "link/Commands.h"
#include "link/LinkFacts.h"
#include "link/LiveReading.h"
#include "link/UnitRoute.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace tervo {

// Builds the window in a fixed order: the controls of the configuration first, since every later
// step works on them, then placeholder texts, the timer and signal connections, the composed
// captions and the localisation. Form_Load comes last because it reads the unit and starts the
// live reading, which needs all of these in place.
ChannelUnitWindow::ChannelUnitWindow(AppContext& ctx, QWidget* parent, ChannelUnitConfig config)
    : ServiceWindow(ctx, parent, OnClose::EndServiceWindow), config_(config), profile_(ProfileOf(config)) {
    if (config_ == ChannelUnitConfig::Central)
        PlaceCentralControls();
    else
        PlaceSensorUnitControls();
    ProgressBar1->setTextVisible(false);

    // Room for the widest texts the boxes show.
    for (int ch = 0; ch < Channels(); ++ch)
        txtSygnalWuV[ch]->setText(QStringLiteral("-8 388 608"));
    // The button alternates between two captions whose lengths depend on the language, so it holds
    // the longer one, by character count, while the window is laid out.
    cmdOdczyt->setText(ctx_.text(ChannelUnitWindowKey("Txt_Halt")).size() >
                               ctx_.text(ChannelUnitWindowKey("Txt_Readouts")).size()
                           ? ctx_.text(ChannelUnitWindowKey("Txt_Halt"))
                           : ctx_.text(ChannelUnitWindowKey("Txt_Readouts")));

    timer1_ = std::make_unique<LiveReading>(ctx_, this, FirstTickMs, [this] { Timer1_Timer(); });
    ConnectControls();

    SetCaption(Label11, Caption::Literal(ctx_.text(ChannelUnitWindowKey("TxtCpu_009")) + QLatin1Char(':')));
    SetCaption(Label23_100,
               Caption::Literal(ctx_.text(ChannelUnitWindowKey("TxtQYR_003")) + QLatin1Char(' ') +
                                ctx_.text(ChannelUnitWindowKey("TxtCpu_022")) +
                                ctx_.text(ChannelUnitWindowKey("frmAOU_029"))));
    SetCaption(Label12_1, Caption::Literal(ctx_.text(ChannelUnitWindowKey("TxtCpu_022")) +
                                           ctx_.text(ChannelUnitWindowKey("frmAOU_029"))));
    SetCaption(Label16, "TxtCpu_021");
    SetCaption(Label15, "TxtCpu_023");
    LocaliseWindow(ctx_, this);
    for (int ch = 0; ch < Channels(); ++ch)
        txtSygnalWuV[ch]->clear();
    Form_Load();
}

ChannelUnitWindow::~ChannelUnitWindow() = default;

int ChannelUnitWindow::DeviceType() const {
    return UnitTypeCode(ctx_);
}

// Editing needs service mode and no operation in progress; a running live reading counts as one,
// so it locks the controls too.
bool ChannelUnitWindow::Editable() const {
    const CoreState& core = ctx_.get<CoreState>();
    return !core.OperationBusy && core.ServiceMode;
}

// Only the SensorUnit configuration has O2 fixed at channel 0; the electrochemical cut takes the
// central lookup by type code, as the central unit does. O2Cell splits the same way, so channel
// and cell stay a pair.
int ChannelUnitWindow::O2Channel() const {
    return config_ == ChannelUnitConfig::SensorUnit ? 0 : central::O2Channel(DeviceType());
}

int ChannelUnitWindow::O2Cell() const {
    return config_ == ChannelUnitConfig::SensorUnit ? ChannelBlockCell(0, 0) : central::O2DescriptorCell(DeviceType());
}

bool ChannelUnitWindow::ActivityKnown(int ch) const {
    if (ChannelTypeUnread[static_cast<size_t>(ch)] || ActivityUnread[static_cast<size_t>(ch)])
        return false;
    // The O2 channel also depends on its own descriptor: with its type and activity read but
    // O2DescriptorUnread set, it still counts as unknown, while other channels ignore that flag.
    return profile_.activity[static_cast<size_t>(ch)] != ActivityRule::O2 || !O2DescriptorUnread;
}

// Outside the central unit the answer is the flag Form_Load worked out once; for the central unit
// the version is compared at each call. A version that raises TypeMismatchError counts as too old,
// so the Tcomp cells are left out.
bool ChannelUnitWindow::ReadsTcomp() const {
    if (config_ != ChannelUnitConfig::Central)
        return bolAddTempComp;
    try {
        return VersionAtLeast(CentralUnitVersionOf(ctx_), QStringLiteral("16.3.0"));
    } catch (const TypeMismatchError&) {
        return false;
    }
}

// ---- Opening and closing ----

void ChannelUnitWindow::Form_Load() {
    const int type = DeviceType();
    if (config_ != ChannelUnitConfig::SensorUnit) {
        cmbSensorO2->addItems({QStringLiteral("2FO"), QStringLiteral("5FO"), QStringLiteral("MOX-1")});
        // Index -1 selects nothing, so the first sensor does not appear as the unit's setting
        // before one is known.
        cmbSensorO2->setCurrentIndex(-1);
    } else if (type == 42) {
        // The toxic-gas unit shows its gas setting where the O2 frames stand.
        Frame5->move(Frame6->x(), Frame5->y());
        Frame5->show();
        Frame6->hide();
        Frame2->hide();
    } else if (type == 43 || type == 46) {
        Frame5->move(Frame6->x(), Frame5->y());
        Frame5->hide();
        Frame6->show();
        Frame2->show();
        cmbSensorO2->clear();
        // The position in this list is the sensor code stored in the O2 descriptor, so the order
        // of entries must not change.
        cmbSensorO2->addItems(SensorUnitO2Sensors(type));
        cmbSensorO2->setCurrentIndex(-1);
    }
    if (config_ == ChannelUnitConfig::ElchSensorUnit) {
        const LinkFacts& ls = LinkFactsOf(ctx_);
        const Unit own = unit();
        bool recentFirmware = false;
        try {
            recentFirmware = VersionAtLeast(CentralUnitVersionOf(ctx_), QStringLiteral("16.2.1"));
        } catch (const TypeMismatchError&) {
            recentFirmware = false;
        }
        // Both conditions must hold: variant 1 with older firmware leaves the flag false. The
        // modulo keeps the device number within the variant table.
        bolAddTempComp = ls.HardwareVariant[own.device % LinkFacts::DeviceCount] == 1 && recentFirmware;
    }
    Reload();
    ReadingRuns = false;
    // shpError stays null in a configuration without that control, and the marking is then
    // skipped.
    if (shpError)
        MarkUnsetRanges();
    cmdOdczyt_Click();
}

// Closing is never refused, whoever asks for it. The running flag is cleared before the timer
// stops, so that a tick still in progress sees it.
bool ChannelUnitWindow::Unload(bool) {
    ReadingRuns = false;
    SetLiveReading(ctx_, this, false);
    // A tick that runs now (the program closing the window) leaves its loop at the next channel: the
    // window is deleted only after the handlers under it have returned, so no WaitForTimerTick is
    // needed here.
    timer1_->stop();
    return true;
}

} // namespace tervo
