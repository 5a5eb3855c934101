#include "core/FileWriter.h"

#include "core/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>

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

// A short temporary name in the target's folder, whatever the length of the target's own name:
// hidden, and named for the program that left it should it ever stay.
QByteArray TemporaryName() {
    char name[16];
    std::snprintf(name, sizeof name, ".tervo-%06x", QRandomGenerator::global()->generate() & 0xFFFFFFu);
    return QByteArray(name);
}

// The name under which the system shows the open file (/proc), through which a file without a name
// is given one.
QByteArray ProcessName(int fd) {
    return QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(fd);
}

// Gives the open file without a name (O_TMPFILE) a temporary name in the folder; the system's error
// when it cannot, 0 when it did.
int NameUnnamedFile(int fd, int folder, QByteArray& name) {
    const QByteArray self = ProcessName(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = TemporaryName();
        if (::linkat(AT_FDCWD, self.constData(), folder, name.constData(), AT_SYMLINK_FOLLOW) == 0)
            return 0;
        if (errno != EEXIST)
            break;
    }
    const int error = errno;
    name.clear();
    return error;
}

// The file system has no files without a name (or the system does not know them).
bool NoUnnamedFiles(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// Where there are no files without a name: the new file is made under a short temporary name of its
// own in the folder. The descriptor, or -1 with errno.
int OpenNamedTemporary(int folder, QByteArray& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = TemporaryName();
        const int fd = ::openat(folder, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            break;
    }
    const int error = errno;
    name.clear();
    errno = error;
    return -1;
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
    const QFileInfo target(target_);
    name_ = QFile::encodeName(target.fileName());
    folder_ = ::open(QFile::encodeName(target.absolutePath()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0)
        return fail(errno);
    // Created as any new file of the user (the umask applies), or with the old file's permissions.
    // Without a name, nothing is left should the program end before the commit.
    fd_ = ::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    struct stat shown {};
    if (fd_ >= 0 && ::lstat(ProcessName(fd_).constData(), &shown) != 0) {
        // No /proc to name it through when it is complete: the named form instead.
        ::close(fd_);
        fd_ = -1;
        errno = EOPNOTSUPP;
    }
    if (fd_ < 0 && NoUnnamedFiles(errno))
        fd_ = OpenNamedTemporary(folder_, temp_);
    if (fd_ < 0) {
        const int error = errno;
        cancel();
        return fail(error);
    }
    if (existed_ && ::fchmod(fd_, existingMode & 07777) != 0) {
        const int error = errno;
        cancel();
        return fail(error);
    }
    return true;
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
    qint64 start = -1;  // Append: where the file ended before this write, once the system took part of it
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
            const int error = errno;
            cutBack(start);
            return fail(error);
        }
        const ssize_t took = written;
        while (first < parts.size() && written >= parts[first].size() - done) {
            written -= parts[first].size() - done;
            done = 0;
            ++first;
        }
        done += written;
        // An append the system took only in part: where its first bytes went, to cut them off again
        // should a later call fail (the offset of a file opened for appending is at the end of what
        // was just written).
        if (mode_ == Mode::Append && start < 0 && first < parts.size()) {
            const off_t end = ::lseek(fd_, 0, SEEK_CUR);
            if (end >= took)
                start = end - took;
        }
    }
    return true;
}

void FileWriter::cutBack(qint64 end) {
    // Nothing more can be done where the cut fails: the write's own failure is reported.
    if (end >= 0)
        (void)!::ftruncate(fd_, end);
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
    int error = 0;
    if (flush_ == Flush::ToDisk && ::fsync(fd_) != 0)
        error = errno;
    // The file without a name gets its short temporary name while it is still open (closed, it would
    // be gone); from here to the rename is the only moment it stands beside the target.
    if (error == 0 && mode_ == Mode::Replace && temp_.isEmpty())
        error = NameUnnamedFile(fd_, folder_, temp_);
    const int fd = fd_;
    fd_ = -1;
    QIODevice::close();
    const int closed = CloseDescriptor(fd);
    if (error == 0)
        error = closed;
    if (mode_ == Mode::Replace && error == 0) {
        if (::renameat(folder_, temp_.constData(), folder_, name_.constData()) != 0)
            error = errno;
        else
            temp_.clear();
    }
    cancel(); // the folder is let go, and the temporary name a failure left goes
    return error == 0 || fail(error);
}

void FileWriter::cancel() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.isEmpty()) {
        ::unlinkat(folder_, temp_.constData(), 0);
        temp_.clear();
    }
    if (folder_ >= 0) {
        ::close(folder_);
        folder_ = -1;
    }
    if (isOpen())
        QIODevice::close();
}

} // namespace tervo
