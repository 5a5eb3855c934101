#pragma once

#include <QString>

class QFile;

namespace tervo {

// Opens a file for reading only when it is a regular file (a link is followed). A FIFO, a device, a
// socket or a folder chosen where a file is expected is refused: a FIFO would keep the program
// waiting for a writer, a device can give bytes without end. The file is opened without waiting and
// its kind is checked on the opened file itself, so a name that changes to another kind of file
// between a look and the open is refused as well. False with the reason in error otherwise.
bool OpenRegularFile(QFile& file, const QString& path, QString* error = nullptr);

} // namespace tervo
