#pragma once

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

} // namespace tervo
