#pragma once

// A file written beside its target under a temporary name and put in the target's place only when it
// is complete: a failed or cancelled write leaves the old file as it was and nothing beside it. A file
// the program cannot make again (the settings) waits for its data to reach the disk before the rename,
// so that a power loss leaves the old or the new file whole; an export, which can be made again from
// what the program still holds, does not wait (the wait would cost more than the writing).

#include <QString>

namespace tervo {

class ReplacingFile {
public:
    enum class Flush { No, ToDisk };

    // A path that is a link names the file the link points to (through any further links), whether
    // that file is there yet or not: that file is written, and the link stays.
    explicit ReplacingFile(QString path, Flush flush = Flush::No);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Creates the temporary file in the target's folder; false with errorString() when it cannot.
    bool open();
    // Writes all of data; false with errorString() when it cannot (the file is then cancelled on
    // commit).
    bool write(const char* data, qint64 size);
    bool write(const QByteArray& data) { return write(data.constData(), data.size()); }
    // Puts the written file in the target's place; false with errorString() after a failed write or
    // rename, the old file then kept.
    bool commit();
    // Drops what was written; the old file is kept.
    void cancel();
    QString errorString() const { return error_; }

private:
    bool fail(int error);

    QString target_;
    Flush flush_;
    bool linkLoop_ = false;
    QString temp_;
    int fd_ = -1;
    bool failed_ = false;
    QString error_;
};

} // namespace tervo
