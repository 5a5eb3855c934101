#include "TempDataRoot.h"

#include "core/AppContext.h"
#include "core/CoreState.h"
#include "core/IniFiles.h"
#include "core/RegistryStore.h"
#include "core/Ui.h"

#include <QString>

#include <gtest/gtest.h>

#include <QFile>

#include <sys/stat.h>

#include <csignal>
#include <sys/resource.h>

using namespace tervo;

namespace {

const QString LongValue = QString(300, u'a');

// A hand-made file: comments, a garbage line, blanks around names and values, a duplicate
// section (the first one counts), CR LF line ends.
QByteArray sampleIni() {
    return QByteArray("; written by hand\r\n"
                      "garbage line without an equals sign\r\n"
                      "[Settings]\r\n"
                      "Com=ttyUSB0\r\n"
                      "  Language =  gb  \r\n"
                      "Empty=\r\n"
                      "Long=") +
           LongValue.toLatin1() +
           "\r\n"
           "\r\n"
           "[settings]\r\n"
           "Com=from the second section\r\n"
           "Extra=hidden\r\n"
           "[Help]\r\n"
           "form_width=7200\r\n";
}

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ctx.ui().setScripted(true);
        ctx.get<CoreState>().DataFolder = root.path();
        ctx.get<CoreState>().IniFileName = QStringLiteral("tervo.ini");
        path = root.file(QStringLiteral("tervo.ini"));
    }
    QString read(const QString& section, const QString& key, const QString& def = QStringLiteral("dflt")) {
        clsIniFiles ini;
        ini.Path = path;
        ini.Section = section;
        ini.Key = key;
        ini.Default = def;
        return ini.Value();
    }
    int write(const QString& section, const QString& key, const QString& value) {
        clsIniFiles ini;
        ini.Path = path;
        ini.Section = section;
        ini.Key = key;
        ini.setValue(value);
        return ini.LastReturnCode();
    }

    TempDataRoot root;
    AppContext ctx;
    QString path;
};

struct ReadCase {
    const char* section;
    const char* key;
    QString expected;
};

TEST_F(SettingsStoreTest, ReadFollowsTheProfileRules) {
    writeBytes(path, sampleIni());
    const ReadCase cases[] = {
        {"SETTINGS", "com", QStringLiteral("ttyUSB0")},  // names without regard to case, first section
        {"Settings", "Language", QStringLiteral("gb")},  // blanks around key and value removed
        {"Settings", "Empty", QString()},                // present but empty: empty, not the default
        {"Settings", "Missing", QStringLiteral("dflt")}, // missing key: default
        {"Settings", "Extra", QStringLiteral("dflt")},   // only in the duplicate section: not seen
        {"Nowhere", "Com", QStringLiteral("dflt")},      // missing section: default
        {"Settings", "Long", LongValue.left(254)},       // cut to 254 characters
        {"help", "FORM_WIDTH", QStringLiteral("7200")},
    };
    for (const ReadCase& c : cases) {
        EXPECT_EQ(read(c.section, c.key), c.expected) << c.section << "/" << c.key;
    }
    // A missing file gives every default; nothing is created by reading.
    path = root.file(QStringLiteral("absent.ini"));
    EXPECT_EQ(read(QStringLiteral("Settings"), QStringLiteral("Com")), QStringLiteral("dflt"));
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(SettingsStoreTest, WritingOneKeyKeepsEveryOtherLineAndTheOrder) {
    writeBytes(path, sampleIni());
    EXPECT_NE(write(QStringLiteral("settings"), QStringLiteral("COM"), QStringLiteral("ttyS1")), 0);
    EXPECT_NE(write(QStringLiteral("Settings"), QStringLiteral("New"), QStringLiteral("1")), 0);
    EXPECT_NE(write(QStringLiteral("Added"), QStringLiteral("Key"), QStringLiteral("x")), 0);

    QByteArray expected = sampleIni();
    expected.replace("Com=ttyUSB0\r\n", "Com=ttyS1\r\n"); // in place, the file's spelling
    expected.replace(LongValue.toLatin1() + "\r\n",
                     LongValue.toLatin1() + "\r\nNew=1\r\n"); // end of its section
    expected += "\r\n[Added]\r\nKey=x\r\n";                   // new section at the end
    EXPECT_EQ(readBytes(path), expected);
    // The long value is stored whole; only reading cuts it.
    EXPECT_TRUE(readBytes(path).contains(LongValue.toLatin1()));
}

TEST_F(SettingsStoreTest, AValueTheKeyAlreadyHoldsLeavesTheFileAlone) {
    writeBytes(path, sampleIni());
    const auto inode = [this] {
        struct stat s {};
        return ::stat(QFile::encodeName(path).constData(), &s) == 0 ? s.st_ino : ino_t{0};
    };
    const auto before = inode();
    EXPECT_NE(write(QStringLiteral("settings"), QStringLiteral("COM"), QStringLiteral("ttyUSB0")), 0);
    EXPECT_EQ(inode(), before) << "the same value is not written again";
    EXPECT_EQ(readBytes(path), sampleIni());
    // A value that differs only in what a write changes (blanks, a line break) is still written.
    // (A written file is a new one, renamed over the old: its inode differs from the old one's, which
    // is still in use while the new one is made.)
    for (const QString& other : {QStringLiteral("ttyUSB0 "), QStringLiteral("ttyS1")}) {
        const auto old = inode();
        EXPECT_NE(write(QStringLiteral("settings"), QStringLiteral("COM"), other), 0);
        EXPECT_NE(inode(), old) << other.toStdString();
    }
    EXPECT_EQ(read(QStringLiteral("Settings"), QStringLiteral("Com")), QStringLiteral("ttyS1"));
}

TEST_F(SettingsStoreTest, WriteCreatesTheFileAndKeepsValuesOnOneLine) {
    QString value = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    clsIniFiles ini;
    ini.Path = path;
    ini.Section = QStringLiteral("Settings");
    ini.Key = QStringLiteral("Name");
    ini.setValue(value);
    EXPECT_NE(ini.LastReturnCode(), 0);
    EXPECT_EQ(value, QStringLiteral("ab")); // the caller's variable loses its NUL too
    EXPECT_EQ(readBytes(path), QByteArray("[Settings]\nName=ab\n"));

    // A value with line breaks must not turn into keys or sections of its own.
    write(QStringLiteral("Settings"), QStringLiteral("Fuel"), QStringLiteral("x\n[Evil]\r\nCom=owned"));
    EXPECT_EQ(read(QStringLiteral("Evil"), QStringLiteral("Com")), QStringLiteral("dflt"));
    EXPECT_EQ(read(QStringLiteral("Settings"), QStringLiteral("Fuel")),
              QStringLiteral("x [Evil]  Com=owned"));

    // Non-ASCII text is kept (UTF-8 in the file).
    write(QStringLiteral("MainSettings"), QStringLiteral("MS_FuelName"), QStringLiteral("Olej opałowy"));
    EXPECT_EQ(read(QStringLiteral("MainSettings"), QStringLiteral("MS_FuelName")),
              QStringLiteral("Olej opałowy"));
}

// One line that is not UTF-8 (a Latin-1 comment written by another editor) changes only how that
// line reads; the UTF-8 values on the other lines, and a write to the file, keep their text.
TEST_F(SettingsStoreTest, LineThatIsNotUtf8LeavesTheOtherLinesUtf8) {
    writeBytes(path, QByteArray("; K\xF6ln\n"
                                "[Settings]\n"
                                "Com=/dev/serial/by-id/usb-M\xC3\xBCller-if00\n"
                                "Name=Stra\xDF" "e\n"));
    EXPECT_EQ(read(QStringLiteral("Settings"), QStringLiteral("Com")),
              QStringLiteral("/dev/serial/by-id/usb-Müller-if00"));
    EXPECT_EQ(read(QStringLiteral("Settings"), QStringLiteral("Name")), QStringLiteral("Straße"));

    EXPECT_NE(write(QStringLiteral("Settings"), QStringLiteral("Language"), QStringLiteral("pl")), 0);
    EXPECT_EQ(read(QStringLiteral("Settings"), QStringLiteral("Com")),
              QStringLiteral("/dev/serial/by-id/usb-Müller-if00"));
}

// A byte-order mark inside the file (a line pasted from another file) belongs to that line: writing
// another key leaves the line's bytes as they were, so its key reads back the same.
TEST_F(SettingsStoreTest, AByteOrderMarkStartingALineIsKeptByAWrite) {
    const QByteArray line("\xEF\xBB\xBF\xEF\xBB\xBFJ=gb\n");
    writeBytes(path, QByteArray("[Ss]\n") + line);
    EXPECT_NE(write(QStringLiteral("Settings"), QStringLiteral("Com"), QStringLiteral("x")), 0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains(line));
}

TEST_F(SettingsStoreTest, WriteIntoAMissingFolderFailsQuietly) {
    path = root.file(QStringLiteral("no/such/folder/tervo.ini"));
    EXPECT_EQ(write(QStringLiteral("Settings"), QStringLiteral("Com"), QStringLiteral("1")), 0);
    EXPECT_FALSE(QFile::exists(path));

    ctx.get<CoreState>().DataFolder = root.file(QStringLiteral("no/such/folder"));
    EXPECT_FALSE(SaveIni(ctx, QStringLiteral("Settings"), QStringLiteral("Com"), QStringLiteral("1")));
    EXPECT_TRUE(ctx.ui().shown().isEmpty());
}

TEST_F(SettingsStoreTest, ReadIniAndSaveIniUseTheEditionFile) {
    const QString section = QStringLiteral("Help");
    const QString key = QStringLiteral("form_width");
    EXPECT_EQ(ReadIni(ctx, section, key, QStringLiteral("6500")), QStringLiteral("6500"));
    EXPECT_TRUE(SaveIni(ctx, section, key, QStringLiteral("7200")));
    EXPECT_EQ(ReadIni(ctx, section, key, QStringLiteral("6500")), QStringLiteral("7200"));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(ctx.ui().shown().isEmpty());
}

TEST_F(SettingsStoreTest, FileTooLargeToReadShowsTheErrorBoxesAndIsNeverRewritten) {
    QByteArray huge("[Settings]\nCom=1\n");
    huge.append(QByteArray(MaxTextFileBytes, ';'));
    writeBytes(path, huge);

    EXPECT_EQ(ReadIni(ctx, QStringLiteral("Settings"), QStringLiteral("Com"), QStringLiteral("0")),
              QStringLiteral("???"));
    EXPECT_FALSE(SaveIni(ctx, QStringLiteral("Settings"), QStringLiteral("Com"), QStringLiteral("2")));

    ASSERT_EQ(ctx.ui().shown().size(), 2);
    EXPECT_TRUE(ctx.ui().shown().at(0).text.startsWith(QStringLiteral("Error: ReadIni\n7: ")));
    EXPECT_TRUE(ctx.ui().shown().at(1).text.startsWith(QStringLiteral("Error: SaveIni\n7: ")));
    for (const ShownMessage& box : ctx.ui().shown()) {
        EXPECT_EQ(box.title, QStringLiteral("RazaraREZ Class"));
        EXPECT_EQ(box.icon, MsgIcon::Critical);
    }
    EXPECT_EQ(QFileInfo(path).size(), huge.size());
}

// A write that runs out of space (here: a file-size limit) must leave the old file whole.
TEST_F(SettingsStoreTest, FailedWriteLeavesTheOldFileWhole) {
    const QByteArray before = sampleIni();
    writeBytes(path, before);

    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 600; // the file grows past this with the new value
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int code = write(QStringLiteral("Settings"), QStringLiteral("Com"), QString(400, u'x'));
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(code, 0);
    EXPECT_EQ(readBytes(path), before);
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({QStringLiteral("tervo.ini")}));
}

// A settings file reached through a link is written where the link points, and the link stays; a link
// to a file that is not there yet makes that file.
TEST_F(SettingsStoreTest, FileReachedThroughALinkIsWrittenWhereItLies) {
    for (const bool there : {true, false}) {
        SCOPED_TRACE(there ? "the file is there" : "the link points to no file yet");
        const QString real = root.file(there ? QStringLiteral("shared/tervo.ini") : QStringLiteral("other/tervo.ini"));
        if (there)
            writeBytes(real, "[Settings]\nCom=1\n");
        else
            ASSERT_TRUE(QDir().mkpath(root.file(QStringLiteral("other"))));
        QFile::remove(path);
        ASSERT_TRUE(QFile::link(real, path));
        EXPECT_NE(write(QStringLiteral("Settings"), QStringLiteral("Com"), QStringLiteral("2")), 0);
        EXPECT_TRUE(QFileInfo(path).isSymLink());
        EXPECT_EQ(readBytes(real), QByteArray("[Settings]\nCom=2\n"));
    }
}

TEST_F(SettingsStoreTest, KeyListAndSectionRemoval) {
    writeBytes(path, sampleIni());
    clsIniFiles ini;
    ini.Path = path;
    ini.Section = QStringLiteral("settings");
    const QChar nul(0);
    EXPECT_EQ(ini.INISection(), QStringLiteral("Com") + nul + QStringLiteral("Language") + nul +
                                    QStringLiteral("Empty") + nul + QStringLiteral("Long") + nul);
    ini.Key = QStringLiteral("Com");
    ini.DeleteValue();
    EXPECT_EQ(read(QStringLiteral("Settings"), QStringLiteral("Com")), QStringLiteral("0"));
    ini.DeleteSection();
    // The first "Settings" section is gone; the duplicate one now answers.
    EXPECT_EQ(read(QStringLiteral("Settings"), QStringLiteral("Com")),
              QStringLiteral("from the second section"));
    EXPECT_EQ(read(QStringLiteral("Help"), QStringLiteral("form_width")), QStringLiteral("7200"));
}

// ---- Registry store ----

class RegistryStoreTest : public ::testing::Test {
protected:
    TempDataRoot root;
    const QString key = QStringLiteral("Software\\Tervo\\ModbusAddrScan");
    const RegistryRoot user = RegistryRoot::CurrentUser;
};

TEST_F(RegistryStoreTest, StoresUnderTheTestRoot) {
    EXPECT_EQ(RegistryFilePath(RegistryRoot::CurrentUser),
              root.file(QStringLiteral("config/tervo/registry.ini")));
    EXPECT_EQ(RegistryFilePath(RegistryRoot::LocalMachine), root.file(QStringLiteral("tervo/registry.ini")));
}

TEST_F(RegistryStoreTest, MissingKeyReadsEmptyAndRefusesWrites) {
    EXPECT_EQ(GetRegistryValue(user, key, QStringLiteral("AddrStart")), QString());
    EXPECT_FALSE(SetRegistryValue(user, key, QStringLiteral("AddrStart"), QStringLiteral("1")));
    EXPECT_FALSE(QFile::exists(RegistryFilePath(user)));
}

TEST_F(RegistryStoreTest, NewValueIsTextAndNamesIgnoreCase) {
    CreateRegistryKey(user, key);
    EXPECT_TRUE(SetRegistryValue(user, key, QStringLiteral("AddrStart"), QStringLiteral("258")));
    EXPECT_EQ(GetRegistryValue(user, key.toUpper(), QStringLiteral("addrstart")), QStringLiteral("258"));
    EXPECT_TRUE(readBytes(RegistryFilePath(user)).contains("AddrStart=sz:258"));
    // The other root is a store of its own.
    EXPECT_EQ(GetRegistryValue(RegistryRoot::LocalMachine, key, QStringLiteral("AddrStart")), QString());

    DeleteRegistryValue(user, key, QStringLiteral("ADDRSTART"));
    EXPECT_EQ(GetRegistryValue(user, key, QStringLiteral("AddrStart")), QString());
}

struct NumberCase {
    const char* text;
    bool written;
    const char* stored; // the value's entry afterwards
    const char* readBack;
};

TEST_F(RegistryStoreTest, ExistingNumberTakesTheNumberOfTheText) {
    const NumberCase cases[] = {
        {"258", true, "dword:00000102", "258"}, // bytes 2, 1, 0, 0
        {"2.5", true, "dword:00000002", "2"},   // halves to even
        {"-1", true, "dword:ffffffff", "-1"},
        {"12 volts", true, "dword:0000000c", "12"},
        {"abc", true, "dword:00000000", "0"},
        {"5000000000", false, "dword:00000005", "5"}, // beyond 32 bits: not written
    };
    for (const NumberCase& c : cases) {
        writeBytes(RegistryFilePath(user), "[" + key.toLatin1() + "]\nCount=dword:00000005\n");
        EXPECT_EQ(SetRegistryValue(user, key, QStringLiteral("Count"), QLatin1String(c.text)), c.written)
            << c.text;
        EXPECT_TRUE(readBytes(RegistryFilePath(user)).contains(QByteArray("Count=") + c.stored)) << c.text;
        EXPECT_EQ(GetRegistryValue(user, key, QStringLiteral("Count")), QLatin1String(c.readBack)) << c.text;
    }
}

TEST_F(RegistryStoreTest, CorruptStoreReadsEmptyAndIsRepairedByAWrite) {
    const char head[] = "\x00\x01\xff\xfe garbage\n[";
    QByteArray junk(head, sizeof(head) - 1);
    junk += key.toLatin1() + "]\nAddrStart=no type here\nAddrStop=dword:zz\n\x7f\x80\n";
    writeBytes(RegistryFilePath(user), junk);
    EXPECT_EQ(GetRegistryValue(user, key, QStringLiteral("AddrStart")), QString());
    EXPECT_EQ(GetRegistryValue(user, key, QStringLiteral("AddrStop")), QString());
    EXPECT_TRUE(SetRegistryValue(user, key, QStringLiteral("AddrStop"), QStringLiteral("7")));
    EXPECT_EQ(GetRegistryValue(user, key, QStringLiteral("AddrStop")), QStringLiteral("7"));
}

TEST_F(RegistryStoreTest, TextLongerThanTheReadBufferReadsEmpty) {
    CreateRegistryKey(user, key);
    ASSERT_TRUE(SetRegistryValue(user, key, QStringLiteral("Fits"), QString(1023, u'x')));
    ASSERT_TRUE(SetRegistryValue(user, key, QStringLiteral("TooLong"), QString(1024, u'x')));
    EXPECT_EQ(GetRegistryValue(user, key, QStringLiteral("Fits")).size(), 1023);
    EXPECT_EQ(GetRegistryValue(user, key, QStringLiteral("TooLong")), QString());
}

TEST_F(RegistryStoreTest, ProgramSettingsAreKeptPerSection) {
    EXPECT_EQ(GetSetting(QStringLiteral("ModbusAddrScan"), QStringLiteral("AddrStart"), QStringLiteral("1")),
              QStringLiteral("1"));
    EXPECT_TRUE(
        SaveSetting(QStringLiteral("ModbusAddrScan"), QStringLiteral("AddrStart"), QStringLiteral("17")));
    EXPECT_EQ(GetSetting(QStringLiteral("modbusaddrscan"), QStringLiteral("ADDRSTART"), QStringLiteral("1")),
              QStringLiteral("17"));
    EXPECT_EQ(GetSetting(QStringLiteral("ModbusAddrScan"), QStringLiteral("AddrStop"), QStringLiteral("1")),
              QStringLiteral("1"));
}

// Writes within a batch are seen by reads of the batch and reach the file once, when it ends; the
// file's own later changes are not overwritten by a batch that changed nothing.
TEST_F(RegistryStoreTest, ABatchWritesEachChangedStoreOnceWhenItEnds) {
    const QString path = RegistryFilePath(user);
    {
        const RegistryWriteBatch batch;
        CreateRegistryKey(user, key);
        EXPECT_TRUE(SetRegistryValue(user, key, QStringLiteral("AddrStart"), QStringLiteral("3")));
        {
            const RegistryWriteBatch inner; // leaves its writes to the outer batch
            EXPECT_TRUE(SetRegistryValue(user, key, QStringLiteral("AddrStop"), QStringLiteral("9")));
        }
        EXPECT_EQ(GetRegistryValue(user, key, QStringLiteral("AddrStop")), QStringLiteral("9"));
        EXPECT_FALSE(QFile::exists(path));
    }
    EXPECT_EQ(GetRegistryValue(user, key, QStringLiteral("AddrStart")), QStringLiteral("3"));
    EXPECT_EQ(GetRegistryValue(user, key, QStringLiteral("AddrStop")), QStringLiteral("9"));
    EXPECT_FALSE(QFile::exists(RegistryFilePath(RegistryRoot::LocalMachine)));

    const QByteArray held = readBytes(path);
    {
        const RegistryWriteBatch batch;
        EXPECT_EQ(GetRegistryValue(user, key, QStringLiteral("AddrStart")), QStringLiteral("3"));
        writeBytes(path, held + "; changed meanwhile\n");
    }
    EXPECT_TRUE(readBytes(path).endsWith("; changed meanwhile\n"));
}

} // namespace
