// The one reader of the program's files: a regular file (also through a link) is read whole; anything
// else is refused at once and named for what it is; a file over the limit is refused as too large.
#include "OddFiles.h"
#include "TempDataRoot.h"

#include "core/RegularFile.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/socket.h>
#include <sys/un.h>

using namespace tervo;
using namespace tervo::test;

namespace {

TEST(RegularFileReader, ReadsRegularFilesAndNamesWhatElseItFinds) {
    TempDataRoot root;
    const QString plain = root.file(QStringLiteral("plain.ini"));
    writeBytes(plain, "[Settings]\n");
    const QString linked = root.file(QStringLiteral("linked.ini"));
    ASSERT_TRUE(QFile::link(plain, linked));
    const QString folder = root.file(QStringLiteral("folder.ini"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString fifo = root.file(QStringLiteral("fifo.ini"));
    ASSERT_TRUE(MakeOddFile(OddFiles[0], fifo));
    const QString zero = root.file(QStringLiteral("zero.ini"));
    ASSERT_TRUE(MakeOddFile(OddFiles[1], zero));
    // A socket cannot even be opened: it is named all the same.
    const QString socketPath = root.file(QStringLiteral("socket.ini"));
    const int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(socketPath);
    ASSERT_LT(static_cast<std::size_t>(encoded.size()), sizeof address.sun_path);
    std::copy(encoded.begin(), encoded.end(), address.sun_path);
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    struct Case {
        QString path;
        FileRefusal refusal;
        QString error; // the whole text; empty when read
    } const cases[] = {
        {plain, FileRefusal::None, {}},
        {linked, FileRefusal::None, {}},
        {fifo, FileRefusal::NotRegular, fifo + QStringLiteral(" is a FIFO (named pipe), not a regular file")},
        {zero, FileRefusal::NotRegular,
         zero + QStringLiteral(" (a link to /dev/zero) is a character device, not a regular file")},
        {folder, FileRefusal::NotRegular, folder + QStringLiteral(" is a folder, not a regular file")},
        {socketPath, FileRefusal::NotRegular, socketPath + QStringLiteral(" is a socket, not a regular file")},
        {root.file(QStringLiteral("missing.ini")), FileRefusal::CannotOpen,
         root.file(QStringLiteral("missing.ini")) + QStringLiteral(": No such file or directory")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        FileContents read;
        WithoutWaiting(fifo, [&] { read = ReadRegularFile(c.path, 1024); });
        EXPECT_EQ(read.refusal, c.refusal);
        EXPECT_EQ(read.error, c.error);
        EXPECT_EQ(read.data, c.refusal == FileRefusal::None ? QByteArray("[Settings]\n") : QByteArray());
        EXPECT_EQ(IsRegularFile(c.path), c.refusal == FileRefusal::None);
        QFile file;
        QString error;
        WithoutWaiting(fifo, [&] { EXPECT_EQ(OpenRegularFile(file, c.path, &error), c.refusal == FileRefusal::None); });
        EXPECT_EQ(error, c.error);
    }
    ::close(sock);

    // The limit: a file of exactly the limit is read, one byte more is refused as too large.
    const FileContents atLimit = ReadRegularFile(plain, 11);
    EXPECT_TRUE(atLimit.ok());
    const FileContents over = ReadRegularFile(plain, 10);
    EXPECT_EQ(over.refusal, FileRefusal::TooLarge);
    EXPECT_EQ(over.error, plain + QStringLiteral(" is larger than 10 bytes"));
    EXPECT_TRUE(over.data.isEmpty());
}

} // namespace

namespace {

// The program's pictures are read through the same reader: a picture file is shown, a FIFO or a link
// to a device where one is expected gives no picture at once and says what it is.
TEST(RegularFileReader, PicturesAreReadOnlyFromRegularFiles) {
    TempDataRoot root;
    const QString picture = root.file(QStringLiteral("ok.png"));
    QImage drawn(4, 3, QImage::Format_RGB32);
    drawn.fill(Qt::red);
    ASSERT_TRUE(drawn.save(picture));
    EXPECT_EQ(tervo::ReadRegularImage(picture).size(), QSize(4, 3));
    for (const tervo::test::OddFile& odd : tervo::test::OddFiles) {
        SCOPED_TRACE(odd.name);
        const QString path = root.file(QStringLiteral("odd.png"));
        ASSERT_TRUE(tervo::test::MakeOddFile(odd, path));
        QImage image;
        QString why;
        tervo::test::WithoutWaiting(path, [&] { image = tervo::ReadRegularImage(path, &why); });
        EXPECT_TRUE(image.isNull());
        EXPECT_TRUE(why.contains(QLatin1String(odd.kind))) << why.toStdString();
    }
}

} // namespace
