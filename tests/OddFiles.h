#pragma once

// Files where the program expects a regular file but finds something else: a FIFO without a writer
// (whose plain open waits for one) and a link to /dev/zero (which gives bytes without end); and where
// the program writes a file, a FIFO (whose plain open for writing waits for a reader), a link to one,
// a device or a link to one (which would take the bytes, or be replaced by a regular file).

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <ostream>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace tervo::test {

struct OddFile {
    const char* name;
    const char* kind; // how the program names it
    bool fifo;
};

inline void PrintTo(const OddFile& odd, std::ostream* out) {
    *out << odd.name;
}

inline const OddFile OddFiles[] = {
    {"a FIFO", "is a FIFO (named pipe), not a regular file", true},
    {"a link to /dev/zero", "(a link to /dev/zero) is a character device, not a regular file", false},
};

// Makes the odd file at path, in place of whatever was there.
inline bool MakeOddFile(const OddFile& odd, const QString& path) {
    QFile::remove(path);
    return odd.fifo ? ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0
                    : QFile::link(QStringLiteral("/dev/zero"), path);
}

// Runs read on a thread of its own and waits until it is done. Should the read wait for a writer of
// the FIFO at fifo, a writer comes after a minute and goes at once, so that the read ends and the test
// fails instead of hanging: nothing the program reads may wait for a writer.
inline void WithoutWaiting(const QString& fifo, const std::function<void()>& read) {
    std::future<void> done = std::async(std::launch::async, read);
    if (done.wait_for(std::chrono::minutes(1)) == std::future_status::timeout) {
        ADD_FAILURE() << "the read waited for a writer of " << fifo.toStdString();
        const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_CLOEXEC);
        if (writer >= 0)
            ::close(writer);
    }
    done.get();
}

// ---- Where a file is written ----

// What stands where the program writes a file.
struct OddTarget {
    enum Make { Fifo, FifoWithReader, LinkToFifo, Device, LinkToDevice };
    const char* name;
    Make make;
    const char* kind; // how the program names it, after the file's name
};

inline void PrintTo(const OddTarget& odd, std::ostream* out) {
    *out << odd.name;
}

inline const OddTarget OddTargets[] = {
    {"Fifo", OddTarget::Fifo, "is a FIFO (named pipe), not a regular file"},
    {"FifoWithAReader", OddTarget::FifoWithReader, "is a FIFO (named pipe), not a regular file"},
    {"LinkToAFifo", OddTarget::LinkToFifo, "is a FIFO (named pipe), not a regular file"},
    {"Device", OddTarget::Device, "is a character device, not a regular file"},
    {"LinkToADevice", OddTarget::LinkToDevice, "is a character device, not a regular file"},
};
// A FIFO whose reader waits at its other end: a write into it would go through at once.
inline const OddTarget& FifoWithAReader = OddTargets[1];

// The odd target made at a path, in place of whatever was there, and what a test asks of it
// afterwards. A device is made as a null device beside the path (mknod, for the superuser); a
// process that may not make one links to /dev/null instead, and a test that needs the device itself
// is skipped (made() is false). The superuser never gets a link to the system's /dev/null: a writer
// that replaces what it finds would replace the system's device.
class OddTargetFile {
public:
    OddTargetFile(const OddTarget& odd, QString path) : odd_(odd), path_(std::move(path)) {
        QFile::remove(path_);
        const QByteArray name = QFile::encodeName(path_);
        const QByteArray beside = QFile::encodeName(path_ + QStringLiteral(".target"));
        ::unlink(beside.constData());
        switch (odd_.make) {
        case OddTarget::Fifo:
        case OddTarget::FifoWithReader:
            made_ = ::mkfifo(name.constData(), 0600) == 0;
            break;
        case OddTarget::LinkToFifo:
            made_ = ::mkfifo(beside.constData(), 0600) == 0 && ::symlink(beside.constData(), name.constData()) == 0;
            break;
        case OddTarget::Device:
            made_ = ::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
            break;
        case OddTarget::LinkToDevice:
            if (::mknod(beside.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0)
                made_ = ::symlink(beside.constData(), name.constData()) == 0;
            else
                made_ = ::geteuid() != 0 && ::symlink("/dev/null", name.constData()) == 0;
            break;
        }
        if (made_ && odd_.make == OddTarget::FifoWithReader)
            reader_ = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    ~OddTargetFile() {
        if (reader_ >= 0)
            ::close(reader_);
        QFile::remove(path_);
        QFile::remove(path_ + QStringLiteral(".target"));
    }
    OddTargetFile(const OddTargetFile&) = delete;
    OddTargetFile& operator=(const OddTargetFile&) = delete;

    bool made() const { return made_ && (odd_.make != OddTarget::FifoWithReader || reader_ >= 0); }

    // Runs the write. Should it wait for a reader of a FIFO, a reader comes after a minute and reads
    // whatever is written until the write is done, so that the test fails instead of hanging.
    void write(const std::function<void()>& write) const {
        std::future<void> done = std::async(std::launch::async, write);
        if (done.wait_for(std::chrono::minutes(1)) == std::future_status::timeout) {
            ADD_FAILURE() << "the write waited for a reader of " << path_.toStdString();
            const int reader = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            char bytes[4096];
            while (done.wait_for(std::chrono::milliseconds(10)) == std::future_status::timeout)
                while (reader >= 0 && ::read(reader, bytes, sizeof bytes) > 0) {
                }
            if (reader >= 0)
                ::close(reader);
        }
        done.get();
    }

    // It is still what it was made: the FIFO a FIFO, the link a link to it, the device a device.
    bool stillThere() const {
        struct stat link {};
        struct stat target {};
        const QByteArray name = QFile::encodeName(path_);
        if (::lstat(name.constData(), &link) != 0 || ::stat(name.constData(), &target) != 0)
            return false;
        const bool linked = odd_.make == OddTarget::LinkToFifo || odd_.make == OddTarget::LinkToDevice;
        const bool fifo = odd_.make <= OddTarget::LinkToFifo;
        return S_ISLNK(link.st_mode) == linked && (fifo ? S_ISFIFO(target.st_mode) : S_ISCHR(target.st_mode));
    }

    // Nothing was written into the FIFO a reader held open.
    bool nothingCameThrough() const {
        char byte = 0;
        return reader_ < 0 || ::read(reader_, &byte, 1) <= 0;
    }

private:
    const OddTarget& odd_;
    QString path_;
    bool made_ = false;
    int reader_ = -1;
};

} // namespace tervo::test
