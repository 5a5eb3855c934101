#include "core/FileWriter.h"

#include "core/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace tervo {

namespace {

// The links the kernel itself follows before it gives up on a path (ELOOP).
constexpr int MaxLinkHops = 40;

// The run-time error number of a system error.
int ErrorNumberOf(int error) {
    switch (error) {
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
        return ErrDiskFull;
    case ENOENT:
    case ENOTDIR:
        return ErrPathNotFound;
    case EIO:
        return ErrDeviceIO;
    default:
        return ErrFileAccess;
    }
}

// Closes the descriptor; the system's error of the close, 0 when it closed.
int CloseDescriptor(int fd) {
    // A close interrupted by a signal has closed the descriptor all the same (Linux): it is not tried
    // again, and the interruption is no error of the file.
    return ::close(fd) != 0 && errno != EINTR ? errno : 0;
}

} // namespace

FileWriter::FileWriter(QString path, Mode mode, Flush flush)
    : path_(std::move(path)), mode_(mode), flush_(flush), target_(path_) {
    if (mode_ != Mode::Replace)
        return;
    // A link is followed, link by link, to the file it names: that file is replaced and the link stays.
    // A link to a file that is not there yet makes the file where the link points.
    for (int hop = 0; hop <= MaxLinkHops; ++hop) {
        const QFileInfo info(target_);
        if (!info.isSymLink())
            return;
        if (hop == MaxLinkHops) {
            linkLoop_ = true; // a loop of links: open() refuses it
            return;
        }
        target_ = info.symLinkTarget();
    }
}

FileWriter::~FileWriter() {
    cancel();
}

bool FileWriter::fail(int error) {
    failed_ = true;
    errorNumber_ = ErrorNumberOf(error);
    setErrorString(QStringLiteral("%1: %2").arg(path_, qt_error_string(error)));
    return false;
}

bool FileWriter::refuse(unsigned mode) {
    failed_ = true;
    errorNumber_ = ErrFileAccess;
    setErrorString(NotRegularFileText(path_, mode));
    return false;
}

bool FileWriter::open() {
    cancel();
    failed_ = false;
    errorNumber_ = 0;
    setErrorString(QString());
    if (linkLoop_)
        return fail(ELOOP);
    // What is there already is looked at first: a FIFO or a device is never opened at all.
    struct stat existing {};
    existed_ = ::stat(QFile::encodeName(target_).constData(), &existing) == 0;
    if (existed_ && !S_ISREG(existing.st_mode))
        return refuse(existing.st_mode);
    if (!(mode_ == Mode::Replace ? openReplacement(existing.st_mode) : openInPlace()))
        return false;
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    return true;
}

bool FileWriter::openInPlace() {
    // O_NONBLOCK: a FIFO put there since the look above gives an open that returns at once (with a
    // reader) or fails (without one) instead of waiting; O_NOCTTY: a terminal never becomes the
    // program's controlling terminal.
    const int flags = O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (mode_ == Mode::Append ? O_APPEND : 0);
    fd_ = ::open(QFile::encodeName(target_).constData(), flags, 0666);
    if (fd_ < 0)
        return fail(errno);
    struct stat opened {};
    if (::fstat(fd_, &opened) != 0) {
        const int error = errno;
        cancel();
        return fail(error);
    }
    if (!S_ISREG(opened.st_mode)) {
        cancel();
        return refuse(opened.st_mode);
    }
    // Writes into a regular file do not wait anyway; the flag goes so that they are plain writes.
    const int now = ::fcntl(fd_, F_GETFL);
    if (now >= 0)
        ::fcntl(fd_, F_SETFL, now & ~O_NONBLOCK);
    if (mode_ == Mode::Overwrite && ::ftruncate(fd_, 0) != 0) {
        const int error = errno;
        cancel();
        return fail(error);
    }
    return true;
}

bool FileWriter::openReplacement(unsigned existingMode) {
    // A file the user may not change is not replaced behind his back.
    if (existed_ && ::access(QFile::encodeName(target_).constData(), W_OK) != 0)
        return fail(errno);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = target_ + QStringLiteral(".%1").arg(QRandomGenerator::global()->generate() & 0xFFFFFF, 6, 16,
                                                                 QLatin1Char('0'));
        // Created as any new file of the user (the umask applies), or with the old file's permissions.
        fd_ = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            temp_ = name;
            if (existed_ && ::fchmod(fd_, existingMode & 07777) != 0) {
                const int error = errno;
                cancel();
                return fail(error);
            }
            return true;
        }
        if (errno != EEXIST)
            return fail(errno);
    }
    return fail(EEXIST);
}

qint64 FileWriter::writeData(const char* data, qint64 size) {
    const QByteArrayView part(data, size);
    return writeAll(std::span<const QByteArrayView>(&part, 1)) ? size : -1;
}

bool FileWriter::writeAll(QByteArrayView data) {
    return isOpen() && !failed_ && (data.isEmpty() || write(data.data(), data.size()) == data.size());
}

bool FileWriter::writeAll(std::span<const QByteArrayView> parts) {
    if (!isOpen() || failed_ || fd_ < 0)
        return false;
    // At most 64 parts go to one call (the system takes up to IOV_MAX); a part the system took only
    // in part is handed again from where it stopped.
    constexpr std::size_t MostParts = 64;
    std::size_t first = 0;
    qsizetype done = 0; // bytes of parts[first] already written
    while (first < parts.size()) {
        iovec vec[MostParts];
        std::size_t n = 0;
        for (std::size_t i = first; i < parts.size() && n < MostParts; ++i) {
            const qsizetype skip = i == first ? done : 0;
            if (parts[i].size() == skip)
                continue;
            vec[n].iov_base = const_cast<char*>(parts[i].data() + skip);
            vec[n].iov_len = static_cast<std::size_t>(parts[i].size() - skip);
            ++n;
        }
        if (n == 0)
            return true;
        ssize_t written = ::writev(fd_, vec, static_cast<int>(n));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        while (first < parts.size() && written >= parts[first].size() - done) {
            written -= parts[first].size() - done;
            done = 0;
            ++first;
        }
        done += written;
    }
    return true;
}

qint64 FileWriter::size() const {
    struct stat info {};
    return fd_ >= 0 && ::fstat(fd_, &info) == 0 ? info.st_size : 0;
}

bool FileWriter::commit() {
    if (fd_ < 0)
        return false;
    if (failed_) {
        cancel();
        return false;
    }
    const int fd = fd_;
    fd_ = -1;
    QIODevice::close();
    int error = 0;
    if (flush_ == Flush::ToDisk && ::fsync(fd) != 0)
        error = errno;
    const int closed = CloseDescriptor(fd);
    if (error == 0)
        error = closed;
    if (mode_ != Mode::Replace)
        return error == 0 || fail(error);
    const QByteArray temp = QFile::encodeName(temp_);
    temp_.clear();
    if (error == 0 && ::rename(temp.constData(), QFile::encodeName(target_).constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temp.constData());
        return fail(error);
    }
    return true;
}

void FileWriter::cancel() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.isEmpty()) {
        ::unlink(QFile::encodeName(temp_).constData());
        temp_.clear();
    }
    if (isOpen())
        QIODevice::close();
}

} // namespace tervo
