#pragma once

// What every fuzz target shares: the application object the library code expects, a scratch folder in
// memory for the files a target writes, and a check that stops the run with a message.

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace tervo::fuzz {

// Created once, on the offscreen platform: no display is needed.
inline QApplication& App() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

// A scratch folder for the whole run, in /dev/shm when there is one (files are written per input).
inline const QString& ScratchDir() {
    static const QString base =
        QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    static QTemporaryDir dir(base + QStringLiteral("/tervo-fuzz-XXXXXX"));
    static const QString path = dir.path();
    return path;
}

inline void WriteFile(const QString& path, const uint8_t* data, size_t size) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::abort();
    }
    f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
}

// A broken rule is a finding: say which and stop.
#define FUZZ_CHECK(cond)                                                                                     \
    do {                                                                                                     \
        if (!(cond)) {                                                                                       \
            std::fprintf(stderr, "FUZZ_CHECK failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__);              \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (0)

// Reads the input's leading control bytes one by one; 0 once they run out.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t next() { return pos_ < size_ ? data_[pos_++] : 0; }
    QByteArray rest() const {
        return QByteArray(reinterpret_cast<const char*>(data_ + pos_), static_cast<qsizetype>(size_ - pos_));
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

} // namespace tervo::fuzz
