// The FTP bench test window against a local FTP server (pyftpdlib on 127.0.0.1): log in and fetch the
// test file, a refused login, a missing remote file, and Get without a connection.
#include "core/AppContext.h"
#include "core/CoreState.h"
#include "core/IniFiles.h"
#include "core/Ui.h"
#include "service_tools/FtpClient.h"
#include "service_tools/frmModulXDP.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <curl/curl.h>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace tervo;

namespace {

// Debian's own interpreter, which finds the packaged pyftpdlib.
const QString Python = QStringLiteral("/usr/bin/python3");

// Importing the module in a child interpreter tests what the server script needs. A missing
// interpreter, a crash, a failed import (non-zero exit code) or a run beyond 60 seconds counts as
// not installed.
bool PyftpdlibInstalled() {
    QProcess probe;
    probe.start(Python, {QStringLiteral("-c"), QStringLiteral("import pyftpdlib")});
    return probe.waitForFinished(60000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

// An unreadable file gives a marker text and not empty bytes, so a comparison that fails on a
// missing file says so and cannot be mistaken for an empty file.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

// Opening with WriteOnly empties an existing file first. A short write returns false, which the
// callers turn into a fatal failure.
bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A context with scripted boxes and a data folder, and the window.
class FtpWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dataDir.isValid());
        CoreState& core = ctx.get<CoreState>();
        core.DataFolder = dataDir.path();
        core.IniFileName = QStringLiteral("tervo.ini");
        ctx.ui().setScripted(true);
    }
    // The window was built on ctx, so it goes while ctx and the data folder still exist.
    void TearDown() override { window.reset(); }

    // The tests save their settings before this call. A second call would destroy the earlier
    // window and leave references to it dangling.
    frmModulXDP& open() {
        window = std::make_unique<frmModulXDP>(ctx);
        return *window;
    }
    // Reading empties the record, so each call returns what appeared since the last one. A test
    // that also wants shownKeys() must read it before this.
    QStringList shown() {
        QStringList texts;
        for (const ShownMessage& m : ctx.ui().shown())
            texts << m.text;
        ctx.ui().clearShown();
        return texts;
    }

    // Members are destroyed in reverse order: the window first, then the context, and the folder
    // they work in last.
    QTemporaryDir dataDir;
    AppContext ctx;
    std::unique_ptr<frmModulXDP> window;
};

// The same with the local server running over a folder of its own, for KOLVA with the password
// "917263", and the settings pointing at it.
class FtpServerTest : public FtpWindowTest {
protected:
    void SetUp() override {
        FtpWindowTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so without this
        // check the server would be started on a half-built fixture.
        if (HasFatalFailure())
            return;
        // The skip leaves SetUp here and the test body does not run, but TearDown still does, with
        // a server that was never started.
        if (!PyftpdlibInstalled())
            GTEST_SKIP() << "python3-pyftpdlib is not installed (scripts/install-deps.sh installs it)";
        ASSERT_TRUE(serverDir.isValid());
        // Standard output stays readable here because the port number arrives on it; the server's
        // error output goes straight to the test's own.
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.start(Python, {QStringLiteral(TERVO_SOURCE_DIR "/tests/service_tools/ftp_test_server.py"),
                              serverDir.path(), QStringLiteral("KOLVA"), QStringLiteral("917263")});
        ASSERT_TRUE(server.waitForStarted(60000));
        // The server prints its port once it listens.
        ASSERT_TRUE(QTest::qWaitFor([this] { return server.canReadLine() || server.state() == QProcess::NotRunning; },
                                    60000));
        // A server that ended early also ends the wait above. Its line is then empty or no number,
        // toInt leaves ok false, and the assertion reports the failed start.
        bool ok = false;
        const int port = QString::fromLatin1(server.readLine()).trimmed().toInt(&ok);
        ASSERT_TRUE(ok) << "the server did not start";
        SaveIni(ctx, "ModulXDP", "Server", "127.0.0.1");
        SaveIni(ctx, "ModulXDP", "Port", QString::number(port));
    }

    // Waiting after the kill makes sure the process is gone before serverDir is removed. After a
    // skip the state is NotRunning and this step is passed over.
    void TearDown() override {
        if (server.state() != QProcess::NotRunning) {
            server.kill();
            server.waitForFinished(60000);
        }
        FtpWindowTest::TearDown();
    }

    QTemporaryDir serverDir;
    QProcess server;
};

TEST_F(FtpServerTest, ConnectThenGetReplacesTheLocalFileWithTheRemoteOne) {
    // Bytes that a text-mode transfer or a short write would change.
    QByteArray remote;
    // The factor 7 is odd, so 256 steps run through every byte value, and i / 256 shifts each
    // further block by one: i = 0 gives 0, i = 256 gives 1793 & 0xFF = 1. Lost or swapped blocks
    // therefore show up in the comparison.
    for (int i = 0; i < 300000; ++i)
        remote.append(static_cast<char>((i * 7 + i / 256) & 0xFF));
    // The length 8 is given because the text holds a zero byte, at which a plain C string would
    // end.
    remote.append("\r\n\n\r\0end", 8);
    ASSERT_TRUE(WriteFile(QDir(serverDir.path()).filePath("kompresja.xlsx"), remote));
    const QString local = dataDir.filePath("test.xlsx");
    ASSERT_TRUE(WriteFile(local, "an older, longer file that must go away entirely"));

    frmModulXDP& w = open();
    w.btnFtpConnect_Click();
    EXPECT_TRUE(w.FtpConnected);
    EXPECT_EQ(shown(), QStringList{"Nawiazano polaczenie z serwerem FTP: 127.0.0.1\r\nLogin: KOLVA"});
    w.btnFtpGet_Click();
    EXPECT_EQ(shown(), QStringList{"ZASSANO PLIK"});
    EXPECT_EQ(ReadAll(local), remote);

    // A second Connect opens a new session, which fetches the file as well.
    w.btnFtpConnect_Click();
    w.btnFtpGet_Click();
    EXPECT_EQ(shown().last(), "ZASSANO PLIK");
    // The filter matches part of a name and hidden files are listed too, so a leftover whose name
    // contains "test.xlsx" would raise the count to 2.
    EXPECT_EQ(QDir(dataDir.path()).entryList(QDir::Files | QDir::Hidden).filter("test.xlsx").size(), 1)
        << "no temporary file stays behind";
}

TEST_F(FtpServerTest, ARefusedLoginShowsTheErrorNumberAndNeverThePassword) {
    SaveIni(ctx, "ModulXDP", "Password", "wrong-secret");
    frmModulXDP& w = open();
    w.btnFtpConnect_Click();
    EXPECT_FALSE(w.FtpConnected);
    const QStringList texts = shown();
    // 67 is libcurl's CURLE_LOGIN_DENIED. Comparing the whole list also proves that no second box
    // appeared.
    EXPECT_EQ(texts, QStringList{"FTP error-code: 67"});
    w.btnFtpGet_Click();
    EXPECT_EQ(shown(), QStringList{"Brak polaczania FTP."});
    EXPECT_FALSE(QFile::exists(dataDir.filePath("test.xlsx")));
}

TEST_F(FtpServerTest, AMissingRemoteFileLeavesTheLocalFileAsItWas) {
    const QString local = dataDir.filePath("kept.bin");
    SaveIni(ctx, "ModulXDP", "LocalFile", "kept.bin");
    ASSERT_TRUE(WriteFile(local, "keep me"));
    frmModulXDP& w = open();
    w.btnFtpConnect_Click();
    ASSERT_TRUE(w.FtpConnected);
    // Drops the message of the successful login, so that the next check sees what Get shows and
    // nothing else.
    shown();
    w.btnFtpGet_Click();
    // 78 is libcurl's CURLE_REMOTE_FILE_NOT_FOUND; the server folder was left empty in this test.
    EXPECT_EQ(shown(), QStringList{"FTP error-code: 78"});
    EXPECT_EQ(ReadAll(local), "keep me");
}

TEST_F(FtpWindowTest, GetBeforeConnectAsksForAConnectionFirst) {
    frmModulXDP& w = open();
    w.show();
    EXPECT_TRUE(w.grab().save(QStringLiteral(TERVO_PROGRAM_DIR "/tervo-ftp-test.png")));
    w.btnFtpGet_Click();
    EXPECT_EQ(shown(), QStringList{"Brak polaczania FTP."});
    w.btnFtpSend_Click();
    EXPECT_EQ(shown(), QStringList{"s"});
}

// A line break in the password would end the login command and start another one on the server:
// control characters in the user name or password are refused before anything is sent.
TEST_F(FtpWindowTest, ControlCharactersInTheCredentialsAreRefused) {
    SaveIni(ctx, "ModulXDP", "Server", "127.0.0.1");
    // An attempt to connect to a port without a server would end in a connection error, so
    // CURLE_LOGIN_DENIED below shows that the credentials were checked first.
    SaveIni(ctx, "ModulXDP", "Port", "1");
    for (const auto& [user, password] : {std::pair{"KOLVA", "917263\r\nDELE kompresja.xlsx"},
                                         std::pair{"KOLVA\nDELE x", "917263"}, std::pair{"KOLVA", "91\t7263"}}) {
        FtpSettings settings = ReadFtpSettings(ctx);
        settings.user = QString::fromLatin1(user);
        settings.password = QString::fromLatin1(password);
        EXPECT_FALSE(FtpCredentialsAllowed(settings)) << user << password;
        FtpClient client;
        EXPECT_EQ(client.connect(settings), CURLE_LOGIN_DENIED) << "refused before any connection is tried";
    }
    SaveIni(ctx, "ModulXDP", "Password", "917263\x01");
    frmModulXDP& w = open();
    w.btnFtpConnect_Click();
    EXPECT_FALSE(w.FtpConnected);
    // The keys are read before shown() clears the record.
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("frmModulXDP_001")});
    EXPECT_FALSE(shown().join(u' ').contains(QStringLiteral("917263")));
}

TEST(FtpSettings, DefaultsAndALocalFileInTheDataFolder) {
    QTemporaryDir dataDir;
    ASSERT_TRUE(dataDir.isValid());
    AppContext ctx;
    ctx.ui().setScripted(true);
    ctx.get<CoreState>().DataFolder = dataDir.path();
    ctx.get<CoreState>().IniFileName = QStringLiteral("tervo.ini");
    FtpSettings s = ReadFtpSettings(ctx);
    EXPECT_EQ(s.port, 21);
    EXPECT_EQ(s.user, "KOLVA");
    EXPECT_EQ(s.password, "917263");
    EXPECT_EQ(s.remoteFile, "kompresja.xlsx");
    EXPECT_EQ(s.localFile, QDir(dataDir.path()).filePath("test.xlsx"));

    SaveIni(ctx, "ModulXDP", "LocalFile", "bench/out.bin");
    // 99999 lies above 65535, the highest TCP port.
    SaveIni(ctx, "ModulXDP", "Port", "99999");
    s = ReadFtpSettings(ctx);
    EXPECT_EQ(s.localFile, QDir(dataDir.path()).filePath("bench/out.bin"));
    EXPECT_EQ(s.port, 21) << "a port out of range falls back to the FTP port";
}

} // namespace
