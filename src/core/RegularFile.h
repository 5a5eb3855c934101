#pragma once

#include <QByteArray>
#include <QString>

class QFile;
class QImage;

namespace tervo {

// Every file the program reads is read through here, and only when it is a regular file (a link is
// followed to what it leads to); every file it writes is written through core/FileWriter.h. A FIFO,
// a device, a socket or a folder where a file is expected is refused and named for what it is: a FIFO
// would keep the program waiting for a writer, a device (a link to /dev/zero) can give bytes without
// end. The file is opened without waiting and its kind is checked on the opened file itself, so a
// name that changes to another kind of file between a look and the open is refused as well. A file
// compiled into the program (":/...") is read as it is.

// Why a file was not read.
enum class FileRefusal {
    None,       // read whole
    CannotOpen, // missing, or not readable by the user
    NotRegular, // a FIFO, a device, a socket or a folder
    TooLarge,   // a regular file larger than the reader's limit
    ReadFailed, // an error while it was read
};

struct FileContents {
    QByteArray data;
    FileRefusal refusal = FileRefusal::None;
    QString error; // what is wrong, naming the file; empty when it was read
    bool ok() const { return refusal == FileRefusal::None; }
};

// Reads the whole file when it is a regular file of at most maxBytes bytes.
FileContents ReadRegularFile(const QString& path, qint64 maxBytes);

// Opens the file for reading when it is a regular file, for a reader that takes it in parts. False
// with the reason in error otherwise.
bool OpenRegularFile(QFile& file, const QString& path, QString* error = nullptr);

// How the program names what stands at path when it is no regular file, from its kind (st_mode):
// "PATH is a FIFO (named pipe), not a regular file", with the link's target when the path is a link.
QString NotRegularFileText(const QString& path, unsigned mode);

// True when the path leads to a regular file. Never waits, never fails.
bool IsRegularFile(const QString& path);

// The most bytes a picture file of the program may have.
inline constexpr qint64 MaxPictureBytes = 16 * 1024 * 1024;

// A picture file (the program's pictures, JPEG, PNG, GIF, ICO) read through ReadRegularFile: a null
// image when it is no regular file, too large or no picture; error (when given) then says why.
QImage ReadRegularImage(const QString& path, QString* error = nullptr);

} // namespace tervo
