// A program that starts to replace the file named by its first argument (as an export, or as the
// settings when the second argument says "settings"), writes part of the new file, says "writing" on
// its standard output and then waits for its standard input to end. The file-writer tests kill it
// while it waits, half-way through the write.
#include "core/FileWriter.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstring>

#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    using tervo::FileWriter;
    const bool settings = std::strcmp(argv[2], "settings") == 0;
    FileWriter file(QString::fromLocal8Bit(argv[1]), FileWriter::Mode::Replace,
                    settings ? FileWriter::Flush::ToDisk : FileWriter::Flush::No);
    if (!file.open() || !file.writeAll(QByteArray(65536, 'x'))) {
        std::fprintf(stderr, "%s\n", file.errorString().toLocal8Bit().constData());
        return 1;
    }
    const char said[] = "writing\n";
    if (::write(STDOUT_FILENO, said, sizeof said - 1) != sizeof said - 1)
        return 1;
    char byte = 0;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    return file.writeAll("the end") && file.commit() ? 0 : 1;
}
