/*
 * Lets one byte of a channel's settings cell be edited while the same window shows that channel's
 * signal. Construction reads the cell into a value pair and only then starts the live reading.
 * Typing changes only the pair's edited half, so the difference between the halves drives both the
 * change mark and the question on close. A save writes the edited half and copies it to the read
 * half once the write is verified.
 */
#pragma once
// The model every service window follows (src/README.md shows it): a module's averaging time as a
// value pair with its change mark, a live signal, a verified save and the question on close.
#include "core/AppContext.h"
#include "core/CloseQuestion.h"
#include "core/OperationScope.h"
#include "core/ValuePairs.h"
#include "core/WindowKit.h"
#include "link/Commands.h"
#include "link/LinkState.h"
#include "link/LiveReading.h"
#include "link/ServiceWindow.h"
#include "link/WriteVerify.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tervo {

class frmExample : public ServiceWindow {
public:
    static constexpr int Cell = ChannelBlockCell(0, ChannelCell::AveragingTime);

    explicit frmExample(AppContext& ctx) : ServiceWindow(ctx, nullptr, OnClose::EndServiceWindow) {
        DesignWindow(this, "frmExample", 4200, 1800, "Example_001");
        Place(Frame1, this, "Frame1", {120, 120, 3960, 1000}, "Example_002");
        Place(lblTime, Frame1, "lblTime", {120, 360, 1800, 285}, "Example_003");
        Place(txtTime, Frame1, "txtTime", {2040, 300, 900, 315});
        Place(lblSignal, Frame1, "lblSignal", {120, 700, 3600, 285});
        Place(cmdSave, this, "cmdSave", {1560, 1260, 1200, 375}, "Txt_Save");
        Place(cmdClose, this, "cmdClose", {2880, 1260, 1200, 375}, "Txt_Close");
        LocaliseWindow(ctx, this);
        // textEdited reports the user's typing but not setText, so filling the box in ReadSettings
        // never marks a change.
        connect(txtTime, &QLineEdit::textEdited, this, [this](const QString& text) {
            time.edited = text.toInt();
            MarkChanged(lblTime, time.changed());
        });
        connect(cmdSave, &QPushButton::clicked, this, [this] { Save(); });
        connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);
        ReadSettings();
        live.start();
    }

    void ReadSettings() {
        const CellRead read = ReadCell(ctx_, Cell);
        if (read.ok)
            time.load(read.d[0]);
        txtTime->setText(read.ok ? QString::number(time.edited) : QStringLiteral("---"));
    }

    bool Save() {
        const OperationScope operation(ctx_, this);
        // Held until Save returns, so the live signal's own exchanges stay out of the write and
        // its verification.
        const LiveReadingPause pause(live);
        if (WriteVerified(ctx_, CellWrite::Byte(Cell, 0, static_cast<uint8_t>(time.edited))) != WriteStep::None) {
            ctx_.ui().messageKey(QStringLiteral("TxtMsg_006"), MsgButtons::Ok, MsgIcon::Critical);
            return false;
        }
        // Reached only after a verified write. The early return above leaves the halves different,
        // so the mark stays and closing still asks.
        time.read = time.edited;
        MarkChanged(lblTime, time.changed());
        return true;
    }

    QGroupBox* Frame1 = nullptr;
    QLabel* lblTime = nullptr;
    QLineEdit* txtTime = nullptr;
    QLabel* lblSignal = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdClose = nullptr;
    ValuePair<int> time;
    // The callback writes to lblSignal, so start() comes at the end of the constructor, after the
    // label is placed.
    LiveReading live{ctx_, this, 1000, [this] {
                         const Answer a = ReadChannelSignal(ctx_, 0);
                         lblSignal->setText(a.ok ? QString::number(a.signal()) : QStringLiteral("---"));
                     }};

protected:
    bool Unload(bool) override {
        return ConfirmClose(ctx_, time.changed(),
                            {{QStringLiteral("TxtMsg_073"), QStringLiteral("TxtMsg_068")},
                             QStringLiteral("Txt_Warning"), MsgIcon::Warning},
                            [this] { return Save(); });
    }
};

} // namespace tervo
