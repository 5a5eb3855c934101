#include "TempDataRoot.h"
#include "TestRoots.h"

#include "core/AppContext.h"
#include "core/CoreState.h"
#include "core/InstallFont.h"
#include "core/RegistryStore.h"

#include <QEvent>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>

using namespace tervo;

namespace {

// Counts the font-change notices a top-level window receives.
class NoticeCounter : public QWidget {
public:
    int notices = 0;

protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::ApplicationFontChange) {
            ++notices;
        }
        return QWidget::event(e);
    }
};

// The shipped fonts (placed beside the executable by the build) in a program folder of the test,
// and a fresh user font folder under TERVO_DATA_ROOT.
class FontTest : public ::testing::Test {
protected:
    void SetUp() override {
        programFolder = root.file(QStringLiteral("program"));
        QDir().mkpath(programFolder);
        for (const char* name : {"ARIALUNI.TTF", "digital-7.ttf"}) {
            const QString shipped = QStringLiteral(TERVO_PROGRAM_DIR "/") + QLatin1String(name);
            if (!QFile::copy(shipped, programFolder + u'/' + QLatin1String(name))) {
                GTEST_SKIP() << "shipped font missing: " << shipped.toStdString();
            }
        }
        installed.emplace(programFolder);
        fontFolder = root.file(QStringLiteral("fonts"));
    }
    void TearDown() override {
        for (const char* name : {"ARIALUNI.TTF", "digital-7.ttf"}) {
            clsInstallFont font(ctx);
            font.setFontTTF(QLatin1String(name));
            font.Deinstall(false);
        }
    }
    QString registered(const QString& face) {
        return GetRegistryValue(RegistryRoot::LocalMachine, FontsRegistryKey(), face);
    }

    TempDataRoot root;
    AppContext ctx;
    QString programFolder;
    std::optional<tervo::test::ProgramFolderAt> installed;
    QString fontFolder;
};

TEST_F(FontTest, MissingFontIsCopiedRegisteredAndAnnouncedOnce) {
    NoticeCounter window;
    const QString before = QDir::currentPath();
    const QString face = clsInstallFont::ReadFontFaceName(programFolder + QStringLiteral("/ARIALUNI.TTF"));
    ASSERT_FALSE(face.isEmpty());

    InstallFont(ctx, QStringLiteral("ARIALUNI.TTF"));
    EXPECT_EQ(QFileInfo(fontFolder + QStringLiteral("/ARIALUNI.TTF")).size(),
              QFileInfo(programFolder + QStringLiteral("/ARIALUNI.TTF")).size());
    EXPECT_EQ(registered(face), QStringLiteral("ARIALUNI.TTF"));
    EXPECT_EQ(window.notices, 1);
    EXPECT_TRUE(ctx.get<FontState>().ApplicationFontIds.contains(QStringLiteral("ARIALUNI.TTF")));
    EXPECT_EQ(QDir::currentPath(), before);

    // Second start: the font is in the font folder, so nothing is copied, registered or announced.
    const auto ids = ctx.get<FontState>().ApplicationFontIds;
    ctx.get<FontState>().ApplicationFontIds.clear();
    DeleteRegistryValue(RegistryRoot::LocalMachine, FontsRegistryKey(), face);
    InstallFont(ctx, QStringLiteral("ARIALUNI.TTF"));
    EXPECT_EQ(window.notices, 1);
    EXPECT_EQ(registered(face), QString());
    EXPECT_TRUE(ctx.get<FontState>().ApplicationFontIds.isEmpty());
    ctx.get<FontState>().ApplicationFontIds = ids;
}

TEST_F(FontTest, MissingFileDoesNothingAndTheOtherFontIsStillInstalled) {
    NoticeCounter window;
    QFile::remove(programFolder + QStringLiteral("/ARIALUNI.TTF"));
    InstallFont(ctx, QStringLiteral("ARIALUNI.TTF"));
    InstallFont(ctx, QStringLiteral("digital-7.ttf"));
    EXPECT_EQ(QDir(fontFolder).entryList(QDir::Files), QStringList({QStringLiteral("digital-7.ttf")}));
    EXPECT_EQ(window.notices, 1);
}

TEST_F(FontTest, FaceRegisteredBeforeIsNotOverwrittenButTheFontIsStillAnnounced) {
    NoticeCounter window;
    const QString face = clsInstallFont::ReadFontFaceName(programFolder + QStringLiteral("/digital-7.ttf"));
    ASSERT_FALSE(face.isEmpty());
    CreateRegistryKey(RegistryRoot::LocalMachine, FontsRegistryKey());
    SetRegistryValue(RegistryRoot::LocalMachine, FontsRegistryKey(), face, QStringLiteral("other.ttf"));

    clsInstallFont font(ctx);
    EXPECT_FALSE(font.AddRegistryFont(face, QStringLiteral("digital-7.ttf")));
    font.setFontTTF(QStringLiteral("digital-7.ttf"));
    font.setPathTTF(programFolder);
    font.Install();
    EXPECT_EQ(registered(face), QStringLiteral("other.ttf"));
    EXPECT_EQ(window.notices, 1); // the font was added to the running program
}

TEST_F(FontTest, PathAndFileNamesAreTidiedOnAssignment) {
    clsInstallFont font(ctx);
    EXPECT_EQ(font.SystemFontDirectory(), fontFolder);
    font.setPathTTF(QStringLiteral("  /opt/tervo  "));
    EXPECT_EQ(font.PathTTF(), QStringLiteral("/opt/tervo/"));
    font.setPathTTF(QStringLiteral("/opt/tervo/"));
    EXPECT_EQ(font.PathTTF(), QStringLiteral("/opt/tervo/"));
    font.setFontTTF(QStringLiteral(" ARIALUNI.TTF "));
    EXPECT_EQ(font.FontTTF(), QStringLiteral("ARIALUNI.TTF"));
}

// Alone, and as the program starts: with the font configuration loaded ahead on a thread of its own,
// which the substitution waits for (twice here: the second wait finds the load ended).
TEST_F(FontTest, AskedFacesAreDrawnWithTheShippedFonts) {
    for (const bool preloaded : {false, true}) {
        SCOPED_TRACE(preloaded ? "font configuration loaded ahead" : "alone");
        std::optional<FontConfigurationPreload> preload;
        if (preloaded)
            preload.emplace();
        SetFontSubstitutes();
        SetFontSubstitutes();
        const QString unicodeFace =
            clsInstallFont::ReadFontFaceName(programFolder + QStringLiteral("/ARIALUNI.TTF"));
        const QString segmentFace =
            clsInstallFont::ReadFontFaceName(programFolder + QStringLiteral("/digital-7.ttf"));
        // Qt keeps substitutes in lower case.
        EXPECT_EQ(QFont::substitute(QStringLiteral("Arial Unicode MS")), unicodeFace.toLower());
        EXPECT_EQ(QFont::substitute(QStringLiteral("Digital-7")), segmentFace.toLower());
        EXPECT_EQ(QFontInfo(QFont(QStringLiteral("Digital-7"), 32)).family(), segmentFace);
    }
}

// The face name is read from the font's own tables; a font engine loading the whole file names the
// face alike. What is not a font, or not a regular file, has no face name (and is never waited on).
TEST_F(FontTest, FaceNameIsTheOneAFontEngineGivesAndOnlyFontsHaveOne) {
    for (const char* name : {"ARIALUNI.TTF", "digital-7.ttf"}) {
        const QString path = programFolder + u'/' + QLatin1String(name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QRawFont engine(file.readAll(), 12);
        ASSERT_TRUE(engine.isValid()) << name;
        EXPECT_EQ(clsInstallFont::ReadFontFaceName(path), engine.familyName()) << name;
    }
    const QString notAFont = root.file(QStringLiteral("notes.ttf"));
    QFile text(notAFont);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a font at all");
    text.close();
    const QString fifo = root.file(QStringLiteral("pipe.ttf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& path : {notAFont, fifo, root.file(QStringLiteral("missing.ttf")), root.path()}) {
        EXPECT_EQ(clsInstallFont::ReadFontFaceName(path), QString()) << path.toStdString();
    }
}

} // namespace
