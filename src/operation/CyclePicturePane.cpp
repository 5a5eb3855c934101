#include "operation/CyclePicturePane.h"

#include <QFileInfo>
#include <QMovie>

namespace tervo {

CyclePicturePane::CyclePicturePane(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void CyclePicturePane::showPicture(const QString& path) {
    const QString shown = QFileInfo(path).isFile() ? path : QString();
    if (shown == path_)
        return;
    path_ = shown;
    if (movie_ != nullptr) {
        movie_->stop();
        movie_->deleteLater();
        movie_ = nullptr;
    }
    clear();
    if (path_.isEmpty())
        return;
    movie_ = new QMovie(path_, QByteArray(), this);
    if (!movie_->isValid()) {
        movie_->deleteLater();
        movie_ = nullptr;
        path_.clear();
        return;
    }
    setMovie(movie_);
    movie_->start();
}

} // namespace tervo
