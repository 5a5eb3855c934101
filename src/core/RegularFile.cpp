#include "core/RegularFile.h"

#include <QFile>
#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tervo {

namespace {

// What a file that is not a regular file is, in words.
QString KindOf(mode_t mode) {
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO (named pipe)");
    if (S_ISCHR(mode))
        return QStringLiteral("a character device");
    if (S_ISBLK(mode))
        return QStringLiteral("a block device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    return QStringLiteral("not a file");
}


// Opens path for reading, only when it is a regular file: the descriptor (blocking reads), or -1 with
// the refusal and its text.
int OpenRegular(const QString& path, FileRefusal& refusal, QString& error) {
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK: the open of a FIFO returns at once instead of waiting for a writer; O_NOCTTY: a
    // terminal is never made the program's controlling terminal.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0) {
        const int why = errno;
        // A socket cannot be opened at all: say what it is rather than the open's error.
        if (::stat(name.constData(), &info) == 0 && !S_ISREG(info.st_mode)) {
            refusal = FileRefusal::NotRegular;
            error = NotRegularFileText(path, info.st_mode);
        } else {
            refusal = FileRefusal::CannotOpen;
            error = QStringLiteral("%1: %2").arg(path, qt_error_string(why));
        }
        return -1;
    }
    if (::fstat(fd, &info) != 0) {
        const int why = errno;
        ::close(fd);
        refusal = FileRefusal::CannotOpen;
        error = QStringLiteral("%1: %2").arg(path, qt_error_string(why));
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        refusal = FileRefusal::NotRegular;
        error = NotRegularFileText(path, info.st_mode);
        return -1;
    }
    // Reads of a regular file do not wait anyway; the flag goes so that they are plain reads.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// A file compiled into the program (":/tervo/slang_default.lng"): its own bytes, never a FIFO or a
// device, read through Qt's resource system.
bool IsResource(const QString& path) {
    return path.startsWith(QLatin1String(":/")) || path.startsWith(QLatin1String("qrc:/"));
}

QString TooLargeText(const QString& path, qint64 maxBytes) {
    return QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(maxBytes);
}

} // namespace

FileContents ReadRegularFile(const QString& path, qint64 maxBytes) {
    FileContents result;
    QFile file;
    if (IsResource(path)) {
        file.setFileName(path);
        if (!file.open(QIODevice::ReadOnly)) {
            result.refusal = FileRefusal::CannotOpen;
            result.error = QStringLiteral("%1: %2").arg(path, file.errorString());
            return result;
        }
    } else {
        const int fd = OpenRegular(path, result.refusal, result.error);
        if (fd < 0)
            return result;
        if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            result.refusal = FileRefusal::CannotOpen;
            result.error = QStringLiteral("%1: %2").arg(path, file.errorString());
            return result;
        }
    }
    if (file.size() > maxBytes) {
        result.refusal = FileRefusal::TooLarge;
        result.error = TooLargeText(path, maxBytes);
        return result;
    }
    // Read by the file's size rather than asking for maxBytes + 1 at once: that would reserve the
    // whole limit for every small file. The loop still stops past the limit when the file grows while
    // it is read.
    QByteArray& data = result.data;
    while (data.size() <= maxBytes) {
        const qint64 left = std::max<qint64>(file.size() - data.size(), 0) + 4096;
        const QByteArray block = file.read(std::min<qint64>(left, maxBytes + 1 - data.size()));
        if (block.isEmpty())
            break;
        data.append(block);
    }
    if (file.error() != QFileDevice::NoError) {
        result.refusal = FileRefusal::ReadFailed;
        result.error = QStringLiteral("%1: %2").arg(path, file.errorString());
        data.clear();
    } else if (data.size() > maxBytes) {
        result.refusal = FileRefusal::TooLarge;
        result.error = TooLargeText(path, maxBytes);
        data.clear();
    }
    return result;
}

bool OpenRegularFile(QFile& file, const QString& path, QString* error) {
    if (IsResource(path)) {
        file.setFileName(path);
        if (file.open(QIODevice::ReadOnly))
            return true;
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    FileRefusal refusal = FileRefusal::None;
    QString why;
    const int fd = OpenRegular(path, refusal, why);
    if (fd >= 0 && file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return true;
    if (fd >= 0) {
        ::close(fd);
        why = QStringLiteral("%1: %2").arg(path, file.errorString());
    }
    if (error)
        *error = why;
    return false;
}

QString NotRegularFileText(const QString& path, unsigned mode) {
    const QFileInfo info(path);
    const QString link = info.isSymLink() ? QStringLiteral(" (a link to %1)").arg(info.symLinkTarget()) : QString();
    return QStringLiteral("%1%2 is %3, not a regular file").arg(path, link, KindOf(mode));
}

bool IsRegularFile(const QString& path) {
    if (IsResource(path))
        return QFileInfo(path).isFile();
    struct stat info {};
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

QImage ReadRegularImage(const QString& path, QString* error) {
    FileContents file = ReadRegularFile(path, MaxPictureBytes);
    if (!file.ok()) {
        if (error)
            *error = file.error;
        return {};
    }
    QBuffer bytes(&file.data);
    QImageReader reader(&bytes);
    const QImage image = reader.read();
    if (image.isNull() && error)
        *error = QStringLiteral("%1: %2").arg(path, reader.errorString());
    return image;
}

} // namespace tervo
