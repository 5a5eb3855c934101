#include "core/ReplacingFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tervo {

namespace {

// The links the kernel itself follows before it gives up on a path (ELOOP).
constexpr int MaxLinkHops = 40;

} // namespace

ReplacingFile::ReplacingFile(QString path, Flush flush) : target_(std::move(path)), flush_(flush) {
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

ReplacingFile::~ReplacingFile() {
    cancel();
}

bool ReplacingFile::fail(int error) {
    failed_ = true;
    error_ = qt_error_string(error);
    return false;
}

bool ReplacingFile::open() {
    cancel();
    failed_ = false;
    error_.clear();
    if (linkLoop_)
        return fail(ELOOP);
    const QByteArray target = QFile::encodeName(target_);
    struct stat existing {};
    const bool exists = ::stat(target.constData(), &existing) == 0;
    // A file the user may not change is not replaced behind his back.
    if (exists && ::access(target.constData(), W_OK) != 0)
        return fail(errno);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = target_ + QStringLiteral(".%1").arg(QRandomGenerator::global()->generate() & 0xFFFFFF, 6, 16,
                                                                 QLatin1Char('0'));
        const QByteArray encoded = QFile::encodeName(name);
        // Created as any new file of the user (the umask applies), or with the old file's permissions.
        fd_ = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            temp_ = name;
            if (exists && ::fchmod(fd_, existing.st_mode & 07777) != 0) {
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

bool ReplacingFile::write(const char* data, qint64 size) {
    if (fd_ < 0 || failed_)
        return false;
    while (size > 0) {
        const ssize_t n = ::write(fd_, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        data += n;
        size -= n;
    }
    return true;
}

bool ReplacingFile::commit() {
    if (fd_ < 0)
        return false;
    if (failed_) {
        cancel();
        return false;
    }
    const int fd = fd_;
    fd_ = -1;
    int error = 0;
    if (flush_ == Flush::ToDisk && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        ::unlink(QFile::encodeName(temp_).constData());
        temp_.clear();
        return fail(error);
    }
    if (::rename(QFile::encodeName(temp_).constData(), QFile::encodeName(target_).constData()) != 0) {
        error = errno;
        ::unlink(QFile::encodeName(temp_).constData());
        temp_.clear();
        return fail(error);
    }
    temp_.clear();
    return true;
}

void ReplacingFile::cancel() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.isEmpty()) {
        ::unlink(QFile::encodeName(temp_).constData());
        temp_.clear();
    }
}

} // namespace tervo
