#pragma once

#include "operation/CycleStatus.h"

#include <QLabel>
#include <QString>

class QMovie;

namespace tervo {

// The picture of the current cycle step: an animated or still picture file shown in a pane, played
// while it is shown. A file that is missing, or no file, leaves the pane empty. Used by the work-mode
// window and the live results windows.
class CyclePicturePane : public QLabel {
    Q_OBJECT
public:
    explicit CyclePicturePane(QWidget* parent = nullptr);

    // Shows the picture at the path (empty: none). Showing the same path again keeps the animation
    // running where it is.
    void showPicture(const QString& path);
    // The path of the picture shown, empty when the pane is empty.
    const QString& picturePath() const { return path_; }

private:
    QMovie* movie_ = nullptr;
    QString path_;
};

// Puts the countdowns of a live status on a window with the work-mode window's countdown labels: the
// six that only some phases show are cleared, then each label gets its text and is shown when its
// phase counts down and the window shows the row it stands beside (w.countdownRowShown). Used by the
// work-mode window and the virtual display.
template <class Window> void ShowCountdowns(Window& w, const LiveDisplayTexts& t) {
    for (QLabel* l : {w.lblTimePomiar, w.lblTimeAuxiliary, w.lblTimePrzew, w.Label9, w.Label10, w.Label11})
        l->clear();
    const auto apply = [&w](QLabel* l, const Countdown& c) {
        l->setText(c.text);
        if (c.shown && w.countdownRowShown(l))
            l->show();
        else if (c.shown)
            l->hide();
    };
    apply(w.Label9, t.warming);
    apply(w.lblTimePrzew, t.ventilation);
    apply(w.lblTimePomiar, t.measurement);
    apply(w.lblTimeAuxiliary, t.auxiliary);
    apply(w.Label11, t.preStandby);
    apply(w.Label10, t.afterRestart);
    apply(w.Label18, t.standby);
}

} // namespace tervo
