#pragma once

// Every file the program writes is written through a FileWriter, and only when it is a regular file
// (a link is followed to what it leads to) or not there yet. A FIFO, a device, a socket or a folder
// where the file goes is refused at once and named for what it is: a FIFO would keep the window
// waiting for a reader, a device would take the bytes (or, replaced, become a regular file) while the
// program reported a file written. The file is opened without waiting and its kind is checked on the
// opened file itself too, so a name that becomes another kind of file between the look and the open
// is refused as well.
//
// Each write goes straight to the system, nothing held back in a buffer, and each write and the close
// are checked: a full disk (or a file-size limit) fails the write that meets it, with the system's
// reason, and the writer never reports such a file written.
//
// Three ways of writing:
//  - Append: lines added at the end of the file, which is made when missing. A write that fails
//    leaves the file as it was before that write: the part the system took before the disk filled is
//    cut off again, so that no half line is left for the next append to complete into a corrupt one;
//  - Overwrite: the file emptied and written anew where it is, made when missing;
//  - Replace: the new file written in the target's folder as a file without a name, given a short
//    temporary name and renamed over the target only when complete (commit): a failed or cancelled
//    write, or a program killed while it writes, leaves the old file as it was and nothing beside it,
//    and a target name as long as the file system allows is written as any other. Where the file
//    system has no files without a name, the new file is written under the short temporary name from
//    the start. A file the program cannot make again (the settings) waits for its data to reach the
//    disk before the rename (Flush::ToDisk), so that a power loss leaves the old or the new file whole;
//    an export, which can be made again from what the program still holds, does not wait.
//
// The writer is a QIODevice, so that a writer of any device (a QTextStream, an export) can write into
// it; writeAll is the same write with a plain answer.

#include <QByteArrayView>
#include <QIODevice>
#include <QString>

#include <span>

namespace tervo {

// The run-time error numbers of a failed file step, as the error boxes show them.
inline constexpr int ErrDeviceIO = 57;
inline constexpr int ErrDiskFull = 61;
inline constexpr int ErrFileAccess = 75;
inline constexpr int ErrPathNotFound = 76;

class FileWriter : public QIODevice {
public:
    enum class Mode { Append, Overwrite, Replace };
    enum class Flush { No, ToDisk };

    // For Replace, a path that is a link names the file the link points to (through any further
    // links), whether that file is there yet or not: that file is replaced, and the link stays.
    explicit FileWriter(QString path, Mode mode = Mode::Replace, Flush flush = Flush::No);
    ~FileWriter() override;
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // Opens the file (Replace: creates the new file in the target's folder); false with the reason
    // when it cannot or may not.
    bool open();
    // Writes all of data; false with the reason when it cannot (Append: the file then ends where it
    // ended before this write). After a failed write every later write fails too, and commit reports
    // the failure.
    bool writeAll(QByteArrayView data);
    // Writes the parts one after the other, as one write where the system takes them so; false with
    // the reason when it cannot, as writeAll.
    bool writeAll(std::span<const QByteArrayView> parts);
    // Ends the writing: waits for the disk when asked, closes the file and, for Replace, puts it in
    // the target's place. False with the reason after a failed write, close or rename (Replace then
    // keeps the old file).
    bool commit();
    // Ends the writing without a commit: Replace drops what was written and keeps the old file; the
    // other ways keep what was written.
    void cancel();
    void close() override { cancel(); }

    // The file was there when it was opened (before Replace: the target).
    bool existed() const { return existed_; }
    // The file's size now (Replace: of the new file written so far).
    qint64 size() const override;
    bool isSequential() const override { return true; }
    // The path as given, for the texts that name the file.
    const QString& path() const { return path_; }
    // The run-time error number of the failure (ErrDiskFull, ErrFileAccess, ...), 0 while none.
    int errorNumber() const { return errorNumber_; }
    // errorString() names the file and says why it was not written.

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    using QIODevice::open;
    bool openInPlace();
    bool openReplacement(unsigned existingMode);
    bool putInPlace(int fd);
    bool fail(int error);
    bool refuse(unsigned mode);
    void cutBack(qint64 end);

    QString path_;
    Mode mode_;
    Flush flush_;
    QString target_; // Replace: the file the path leads to
    bool linkLoop_ = false;
    int folder_ = -1;    // Replace: the target's folder
    QByteArray name_;    // Replace: the target's name in its folder
    QByteArray temp_;    // Replace: the new file's temporary name in the folder, while it has one
    int fd_ = -1;
    bool existed_ = false;
    bool failed_ = false;
    int errorNumber_ = 0;
};

} // namespace tervo
