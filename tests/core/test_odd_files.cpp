// A settings or language file that is not a regular file: a FIFO without a writer, or a link to
// /dev/zero. Each is refused at once and named for what it is; nothing waits for the FIFO's writer or
// reads the device, and the file is left as it was.
#include "OddFiles.h"
#include "TempDataRoot.h"
#include "TestRoots.h"

#include "core/AppContext.h"
#include "core/CoreState.h"
#include "core/IniFiles.h"
#include "core/Lang.h"
#include "core/Ui.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace tervo;
using namespace tervo::test;

namespace {

class OddFileTest : public ::testing::TestWithParam<OddFile> {
protected:
    void SetUp() override {
        ctx.ui().setScripted(true);
        ctx.get<CoreState>().DataFolder = root.file(QStringLiteral("data"));
        ctx.get<CoreState>().IniFileName = QStringLiteral("tervo.ini");
        QDir().mkpath(ctx.get<CoreState>().DataFolder);
        QDir().mkpath(root.file(QStringLiteral("program")));
    }
    // The odd file is still there, as it was made.
    static bool StillOdd(const OddFile& odd, const QString& path) {
        struct stat info {};
        return odd.fifo ? ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISFIFO(info.st_mode)
                        : QFileInfo(path).symLinkTarget() == QLatin1String("/dev/zero");
    }
    TempDataRoot root;
    const ProgramFolderAt installed{root.file(QStringLiteral("program"))};
    AppContext ctx;
};

// Each read and each write of the settings is the run-time error its box tells, naming the file and
// what it is; the read gives "???", the write false.
TEST_P(OddFileTest, ASettingsFileIsRefusedByEveryReadAndWrite) {
    const OddFile& odd = GetParam();
    const QString path = EditionIniPath(ctx);
    ASSERT_TRUE(MakeOddFile(odd, path));
    QString read;
    WithoutWaiting(path, [&] { read = ReadIni(ctx, QStringLiteral("Settings"), QStringLiteral("Com"), QStringLiteral("1")); });
    bool saved = true;
    WithoutWaiting(path, [&] { saved = SaveIni(ctx, QStringLiteral("Settings"), QStringLiteral("Com"), QStringLiteral("2")); });

    EXPECT_EQ(read, QStringLiteral("???"));
    EXPECT_FALSE(saved);
    const QString why = QStringLiteral("75: Path/File access error: ") + path + u' ' + QLatin1String(odd.kind);
    ASSERT_EQ(ctx.ui().shown().size(), 2);
    EXPECT_EQ(ctx.ui().shown().at(0).text, QStringLiteral("Error: ReadIni\n") + why);
    EXPECT_EQ(ctx.ui().shown().at(1).text, QStringLiteral("Error: SaveIni\n") + why);
    EXPECT_TRUE(StillOdd(odd, path));
}

// The chosen language file: the read error box names the file and what it is, then the program goes
// on in English from the default file.
TEST_P(OddFileTest, ALanguageFileIsRefusedAndTheDefaultServes) {
    const OddFile& odd = GetParam();
    writeBytes(root.file(QStringLiteral("program/slang_default.lng")), "Txt_A||English\r\n");
    const QString path = ctx.get<CoreState>().DataFolder + QStringLiteral("/slang_xx.lng");
    ASSERT_TRUE(MakeOddFile(odd, path));
    clsLang& lang = ctx.get<clsLang>();
    lang.strMarker = QStringLiteral("xx");
    WithoutWaiting(path, [&] { lang.LanguageLoad(ctx); });

    ASSERT_EQ(ctx.ui().shown().size(), 2);
    EXPECT_EQ(ctx.ui().shown().at(0).text, QStringLiteral("Blad podczas odczytania pliku, linia: 0\nFile: ") + path +
                                               QStringLiteral("\nError number: 75\nPath/File access error: ") + path +
                                               u' ' + QLatin1String(odd.kind));
    EXPECT_TRUE(ctx.ui().shown().at(1).text.contains(QStringLiteral("jezyku angielskim")));
    EXPECT_EQ(ctx.text(QStringLiteral("Txt_A")), QStringLiteral("English"));
    EXPECT_TRUE(StillOdd(odd, path));
}

INSTANTIATE_TEST_SUITE_P(Kinds, OddFileTest, ::testing::ValuesIn(OddFiles),
                         [](const ::testing::TestParamInfo<OddFile>& info) {
                             return std::string(info.param.fifo ? "Fifo" : "LinkToDevZero");
                         });

} // namespace
