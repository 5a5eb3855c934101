#pragma once

// Files where the program expects a regular file but finds something else: a FIFO without a writer
// (whose plain open waits for one) and a link to /dev/zero (which gives bytes without end).

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <ostream>

#include <fcntl.h>
#include <sys/stat.h>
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

} // namespace tervo::test
