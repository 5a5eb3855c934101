#include "operation/CyclePicturePane.h"

#include "core/RegularFile.h"

#include <QBuffer>
#include <QMovie>

namespace tervo {

CyclePicturePane::CyclePicturePane(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void CyclePicturePane::showPicture(const QString& path) {
    const QString shown = IsRegularFile(path) ? path : QString();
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
    // Read through the regular-file reader: a file that turned into a FIFO or a device since the
    // look above is refused, not waited on. The movie reads the bytes from its own buffer.
    const FileContents file = ReadRegularFile(path_, MaxPictureBytes);
    movie_ = new QMovie(this);
    auto* bytes = new QBuffer(movie_);
    bytes->setData(file.data);
    movie_->setDevice(bytes);
    if (!file.ok() || !movie_->isValid()) {
        movie_->deleteLater();
        movie_ = nullptr;
        path_.clear();
        return;
    }
    setMovie(movie_);
    movie_->start();
}

} // namespace tervo
