/*
 * Checks how clsLang::LanguageLoad fills the dictionary from language files, and what the shipped
 * default file holds. The fixture makes a scratch data, program and current folder; a test writes
 * raw bytes there, calls load() with a language code, then reads texts through text() and boxes
 * through ctx.ui().shown(). A load puts in the built-in texts, then a default file, then the
 * chosen file, each replacing earlier texts of the same key. Loads on one context add up, so tests
 * that loop over cases clear the dictionary and the boxes. The current folder and default locale
 * belong to the whole process and are put back.
 */
#include "TempDataRoot.h"
#include "TestRoots.h"

#include "core/AppContext.h"
#include "core/CoreState.h"
#include "core/Lang.h"
#include "core/Ui.h"

#include <QDirIterator>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <optional>

using namespace tervo;

namespace {

// Writes each QChar as one two-byte unit without a byte order mark, which the callers put in
// front. For U+03A9 the high byte is 03 and the low byte A9, so little endian gives A9 03 and big
// endian 03 A9. A character beyond sixteen bits would come out as its two surrogates.
QByteArray utf16(const QString& text, bool bigEndian) {
    QByteArray out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const char hi = static_cast<char>(u >> 8);
        const char lo = static_cast<char>(u & 0xFF);
        out += bigEndian ? QByteArray{&hi, 1} + QByteArray{&lo, 1} : QByteArray{&lo, 1} + QByteArray{&hi, 1};
    }
    return out;
}

// toUcs4() joins surrogate pairs first, so each character gives exactly four bytes, again without
// a mark.
QByteArray utf32(const QString& text, bool bigEndian) {
    QByteArray out;
    for (const char32_t u : text.toUcs4()) {
        char b[4];
        for (int i = 0; i < 4; ++i) {
            // Byte i holds bits 8i to 8i+7 and lands at index i, or at 3 - i for big endian.
            // U+1D11E becomes 1E D1 01 00 or 00 01 D1 1E.
            b[bigEndian ? 3 - i : i] = static_cast<char>((u >> (8 * i)) & 0xFF);
        }
        out += QByteArray(b, 4);
    }
    return out;
}

// Language files in a temporary data folder and an empty program folder and current folder, so
// that only the files a test writes are found.
class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ctx.ui().setScripted(true);
        ctx.get<CoreState>().DataFolder = root.file(QStringLiteral("data"));
        QDir().mkpath(ctx.get<CoreState>().DataFolder);
        QDir().mkpath(root.file(QStringLiteral("program")));
        installed.emplace(root.file(QStringLiteral("program")));
        // QDir::setCurrent() fails for a folder that does not exist and would leave the real
        // working folder in force, where a stray default file could be found. So the folder is
        // made first, and the old path is noted before the switch.
        QDir().mkpath(root.file(QStringLiteral("cwd")));
        oldCurrent = QDir::currentPath();
        QDir::setCurrent(root.file(QStringLiteral("cwd")));
    }
    // Runs before the members are destroyed, so the process has left the scratch folder by the
    // time root goes.
    void TearDown() override { QDir::setCurrent(oldCurrent); }

    // Writes to the current folder unless told otherwise; "program" puts the file beside the
    // program, the place that is looked at first.
    void writeDefault(const QByteArray& bytes, const QString& folder = QStringLiteral("cwd")) {
        writeBytes(root.file(folder + QStringLiteral("/slang_default.lng")), bytes);
    }
    // The code goes into the file name unchanged, and the data folder must exist already, which
    // SetUp() sees to.
    void writeChosen(const QString& code, const QByteArray& bytes) {
        writeBytes(ctx.get<CoreState>().DataFolder + QStringLiteral("/slang_") + code +
                       QStringLiteral(".lng"),
                   bytes);
    }
    // LanguageLoad() takes the language from strMarker, so that is set first. Nothing is cleared
    // here: texts and boxes of earlier loads stay.
    void load(const QString& code) {
        lang().strMarker = code;
        lang().LanguageLoad(ctx);
    }
    clsLang& lang() { return ctx.get<clsLang>(); }
    // How many texts the program has built in: every load puts them in first.
    static qsizetype builtInTexts() {
        // A context of its own keeps this load's texts and boxes out of the calling test. The data
        // and program folders do not exist, but the current folder is still the test's, so a
        // caller must not have written a default file there or its keys would be counted too.
        AppContext other;
        other.ui().setScripted(true);
        other.get<CoreState>().DataFolder = QStringLiteral("/nonexistent");
        const tervo::test::ProgramFolderAt nowhere(QStringLiteral("/nonexistent"));
        other.get<clsLang>().LanguageLoad(other);
        return other.dict().count();
    }
    QString text(const char* key) { return ctx.text(QLatin1String(key)); }

    // Declared first, so it is made before the other members and destroyed after them; installed
    // and ctx refer to folders inside it.
    TempDataRoot root;
    std::optional<tervo::test::ProgramFolderAt> installed;
    AppContext ctx;
    QString oldCurrent;
};

// One encoding of the same kind of file: bytes is the whole file with its mark, and utf8Box tells
// whether the load must warn about UTF-8.
struct EncodingCase {
    const char* name;
    QByteArray bytes;
    QString expected; // text of key "K"
    bool utf8Box;
};

TEST_F(LanguageTest, EncodingIsChosenByTheFirstBytes) {
    // The sample has letters above U+00FF, so a reader that dropped the high byte or swapped the
    // two would not give it back.
    const QString sample = QStringLiteral("Zażółć Ωmega");
    const QString file = QStringLiteral("K||") + sample + QStringLiteral("\r\n");
    // The lengths are given because the marks hold zero bytes, at which a plain C string would
    // end. The first case also fixes the order of the checks: FF FE 00 00 begins with the UTF-16
    // mark FF FE, so the longer mark has to be tried before the shorter one.
    const EncodingCase cases[] = {
        {"UTF-32 LE", QByteArray("\xFF\xFE\x00\x00", 4) + utf32(file, false), sample, false},
        {"UTF-32 BE", QByteArray("\x00\x00\xFE\xFF", 4) + utf32(file, true), sample, false},
        {"UTF-16 LE", QByteArray("\xFF\xFE", 2) + utf16(file, false), sample, false},
        {"UTF-16 BE", QByteArray("\xFE\xFF", 2) + utf16(file, true), sample, false},
        // UTF-8 is taken byte by byte: each byte becomes the character of that code.
        {"UTF-8", QByteArray("\xEF\xBB\xBF") + file.toUtf8(), QString::fromLatin1(sample.toUtf8()), true},
        // Single bytes, no code page: byte 0xE9 is the character 0xE9.
        {"ANSI", QByteArray("K||caf\xE9\r\n"), QStringLiteral("café"), false},
    };
    for (const EncodingCase& c : cases) {
        // Every case uses the key K and the file slang_xx.lng, so without clearing, the text or
        // the box of one case could pass for that of the next.
        ctx.ui().clearShown();
        ctx.dict().clear();
        writeChosen(QStringLiteral("xx"), c.bytes);
        load(QStringLiteral("xx"));
        EXPECT_EQ(text("K"), c.expected) << c.name;
        QStringList boxes;
        for (const ShownMessage& m : ctx.ui().shown()) {
            boxes << m.text;
        }
        const QStringList utf8Box = {QStringLiteral("Kodowanie pliku jezykowego to: UTF-8.Plik nie zostanie "
                                                    "odczytany poprawnie!")};
        // The whole list is compared, so an unexpected box fails the case as well. No default file
        // exists here, which shows that a chosen file alone loads without complaint. In the UTF-8
        // case the box is only a warning, since the text was taken all the same.
        EXPECT_EQ(boxes, c.utf8Box ? utf8Box : QStringList()) << c.name;
    }
}

// The character takes one four-byte code in the file but two QChars in a QString, so the reader
// has to split it into a surrogate pair rather than cut it to sixteen bits.
TEST_F(LanguageTest, CharactersBeyondSixteenBitsReadFromUtf32) {
    const QString sample = QString::fromUcs4(U"note \U0001D11E");
    writeChosen(QStringLiteral("xx"),
                QByteArray("\xFF\xFE\x00\x00", 4) +
                    utf32(QStringLiteral("K||") + sample + QStringLiteral("\r\n"), false));
    load(QStringLiteral("xx"));
    EXPECT_EQ(text("K"), sample);
}

TEST_F(LanguageTest, LineRules) {
    // One file holds all the line rules, and its order matters: the second A must follow the
    // first, and everything meant to be read must stand before the line that ends the file.
    writeChosen(QStringLiteral("xx"), QByteArray("   A  ||  first text   \r\n" // blanks trimmed
                                                 "B||one|NL|two|NL|three\r\n"  // only the first mark
                                                 "C||text||ignored after a second pair\r\n"
                                                 "D||line\nwith a lone LF\r\n" // LF without CR stays
                                                 "'\r\n"                       // comment mark alone
                                                 "' a comment without bars\r\n"
                                                 "no bars at all\r\n"
                                                 "  ||no key\r\n"
                                                 "\r\n"
                                                 "A||second A replaces the first\r\n"
                                                 "End ||blank before the bars: an entry\r\n"
                                                 "end||lower case: an entry\r\n"
                                                 "E||before the end\r\n"
                                                 "End||this ends the file\r\n"
                                                 "F||after the end\r\n"));
    load(QStringLiteral("xx"));
    EXPECT_EQ(text("A"), QStringLiteral("second A replaces the first"));
    EXPECT_EQ(text("B"), QStringLiteral("one\ntwo|NL|three"));
    EXPECT_EQ(text("C"), QStringLiteral("text"));
    EXPECT_EQ(text("D"), QStringLiteral("line\nwith a lone LF"));
    // The end line is recognised before blanks are trimmed and with its exact case. "End ||" is
    // therefore an ordinary entry whose key becomes "End" after trimming, "end||" is another
    // entry, and only "End||" stops the reading.
    EXPECT_EQ(text("End"), QStringLiteral("blank before the bars: an entry"));
    EXPECT_EQ(text("end"), QStringLiteral("lower case: an entry"));
    EXPECT_EQ(text("E"), QStringLiteral("before the end"));
    EXPECT_FALSE(ctx.dict().contains(QStringLiteral("F")));
    // The seven are A, B, C, D, End, end and E. The count also catches what the lookups miss: an
    // untrimmed "   A  " would be an eighth entry, as would a comment or the line without a key.
    EXPECT_EQ(ctx.dict().count(), builtInTexts() + 7);
    EXPECT_TRUE(ctx.ui().shown().isEmpty());
}

// In the first file no line ends with CR LF, so nothing is taken and the count stays at the
// built-in texts. In the second the last line has no ending and is dropped, while the line before
// it is kept.
TEST_F(LanguageTest, OnlyLinesEndedWithCrLfAreTaken) {
    writeChosen(QStringLiteral("xx"), QByteArray("A||lf only\nB||lf only\n"));
    writeChosen(QStringLiteral("yy"), QByteArray("A||taken\r\nB||no line end at the end"));
    load(QStringLiteral("xx"));
    EXPECT_EQ(ctx.dict().count(), builtInTexts());
    load(QStringLiteral("yy"));
    EXPECT_EQ(text("A"), QStringLiteral("taken"));
    EXPECT_FALSE(ctx.dict().contains(QStringLiteral("B")));
}

TEST_F(LanguageTest, ChosenFileOverridesTheDefaultAndLoadsKeepEarlierTexts) {
    writeDefault("Txt_A||default A\r\nTxt_B||default B\r\n");
    writeChosen(QStringLiteral("pl"), "Txt_A||polski A\r\nTxt_P||tylko polski\r\n");
    writeChosen(QStringLiteral("de"), "Txt_A||deutsch A\r\n");
    load(QStringLiteral("pl"));
    EXPECT_EQ(text("Txt_A"), QStringLiteral("polski A"));
    EXPECT_EQ(text("Txt_B"), QStringLiteral("default B"));
    // The second load reads the default file again, so Txt_A passes through "default A" before the
    // German file replaces it. The dictionary is not emptied in between.
    load(QStringLiteral("de"));
    EXPECT_EQ(text("Txt_A"), QStringLiteral("deutsch A"));
    EXPECT_EQ(text("Txt_P"), QStringLiteral("tylko polski")); // in neither file: kept from the first load
    EXPECT_TRUE(ctx.ui().shown().isEmpty());
}

// The program's own default file wins over an older one left in the working folder; that one is read
// only when the program folder has none.
TEST_F(LanguageTest, DefaultFileOfTheProgramFolderIsPreferredToTheCurrentOne) {
    writeDefault("Txt_A||from the current folder\r\n");
    // A file with nothing but a comment still counts as loaded, so no box appears, and it adds no
    // key that could hide the text of the default file.
    writeChosen(QStringLiteral("gb"), "' English\r\n");
    load(QStringLiteral("gb"));
    EXPECT_EQ(text("Txt_A"), QStringLiteral("from the current folder"));

    // The file in the current folder is still there, so from here on both exist and the load has
    // to choose between them.
    writeDefault("Txt_A||from the program folder\r\nTxt_B||new key\r\n", QStringLiteral("program"));
    load(QStringLiteral("gb"));
    EXPECT_EQ(text("Txt_A"), QStringLiteral("from the program folder"));
    EXPECT_EQ(text("Txt_B"), QStringLiteral("new key"));
    EXPECT_TRUE(ctx.ui().shown().isEmpty());
}

// A language file without keys, beside no default file or an older one without the key: captions
// and message boxes take the program's own text of the key (never an empty box), and a key no text
// exists for shows itself in the box.
TEST_F(LanguageTest, KeysNoFileHoldsTakeTheProgramsOwnTexts) {
    // Taken from the shipped file in the source tree, so the test follows a change of wording
    // there. The prefix "txtPaDr_016||" is 13 bytes long, hence mid(13), and trimmed() drops the
    // CR that split('\n') leaves behind.
    QString shipped;
    for (const QByteArray& line : readBytes(QStringLiteral(TERVO_SOURCE_DIR "/data/slang_default.lng")).split('\n'))
        if (line.startsWith("txtPaDr_016||"))
            shipped = QString::fromLatin1(line.mid(13).trimmed());
    // Without this, a missing key would give an empty text, and the comparisons below could hold
    // with nothing on either side.
    ASSERT_FALSE(shipped.isEmpty());
    for (const bool olderDefault : {false, true}) {
        SCOPED_TRACE(olderDefault ? "older default file" : "no default file");
        // Drops the texts of the round before, so that the built-in text has to come from this
        // round's load.
        ctx.dict().clear();
        QFile::remove(root.file(QStringLiteral("program/slang_default.lng")));
        if (olderDefault)
            writeDefault("Txt_A||English\r\n", QStringLiteral("program"));
        writeChosen(QStringLiteral("gb"), "' a language file without keys\r\n");
        load(QStringLiteral("gb"));
        EXPECT_EQ(text("txtPaDr_016"), shipped);
        // Leaves only the two boxes raised next, so they can be checked by position.
        ctx.ui().clearShown();
        ctx.ui().messageKey(QStringLiteral("txtPaDr_016"), MsgButtons::Ok, MsgIcon::Warning);
        ctx.ui().messageKey(QStringLiteral("Txt_NoTextAnywhere"), MsgButtons::Ok, MsgIcon::Warning);
        ASSERT_EQ(ctx.ui().shown().size(), 2);
        EXPECT_EQ(ctx.ui().shown()[0].text, shipped);
        EXPECT_EQ(ctx.ui().shown()[1].text, QStringLiteral("Txt_NoTextAnywhere"));
        if (olderDefault) {
            EXPECT_EQ(text("Txt_A"), QStringLiteral("English")) << "the file's texts still come first";
        }
    }
}

// defaultFile says whether a default file is written before the load, code is the language asked
// for, and icon and text describe the single box expected.
struct BoxCase {
    const char* name;
    bool defaultFile;
    QString code;
    MsgIcon icon;
    QString text;
};

// The icon tells how bad it is: Critical when neither the chosen nor a default file was found,
// Information when the default file serves in place of the chosen one.
TEST_F(LanguageTest, FilesThatCannotBeLoadedAreReported) {
    const QString reinstall =
        QStringLiteral("Zalecamy zainstalowac ponownie program dla pelnej funkcjonalnosci");
    const QString english =
        QStringLiteral("Przepraszamy. Nie udalo sie zaladowac wybranego jezyka, program bedzie "
                       "dzialal w jezyku angielskim.\n") +
        reinstall;
    const BoxCase cases[] = {
        {"no file at all", false, QStringLiteral("gb"), MsgIcon::Critical,
         QStringLiteral("Przepraszamy. Nie udalo sie zaladowac jezyka do programu\n") + reinstall},
        {"only the default", true, QStringLiteral("de"), MsgIcon::Information, english},
        // A code that is not a plain name is not made into a path: "slang_/../slang_gb.lng" would
        // name the English file.
        {"code with a path", true, QStringLiteral("/../slang_gb"), MsgIcon::Information, english},
    };
    // The cases must run in this order. The first asks for "gb" and needs that file to be absent,
    // while the last needs it to be present, so it is written only after the "de" case.
    for (const BoxCase& c : cases) {
        QFile::remove(root.file(QStringLiteral("cwd/slang_default.lng")));
        if (c.defaultFile) {
            writeDefault("Txt_A||English\r\n");
        }
        ctx.ui().clearShown();
        ctx.dict().clear();
        load(c.code);
        ASSERT_EQ(ctx.ui().shown().size(), 1) << c.name;
        const ShownMessage& box = ctx.ui().shown().at(0);
        EXPECT_EQ(box.text, c.text) << c.name;
        EXPECT_EQ(box.icon, c.icon) << c.name;
        EXPECT_EQ(box.title, QStringLiteral("Language load")) << c.name;
        // With no file at all nothing supplies Txt_A, and the lookup gives an empty string, unlike
        // messageKey(), which falls back to the key itself.
        EXPECT_EQ(text("Txt_A"), c.defaultFile ? QStringLiteral("English") : QString()) << c.name;
        // Joined without a check, the path would be "data/slang_/../slang_gb.lng", which opens
        // only if the folder "slang_" exists. With folder and file in place, a load that followed
        // it would show no box and set Txt_A to the text written here.
        if (c.code == QLatin1String("de")) {
            // For the last case: the folder that would let the code reach the English file.
            writeChosen(QStringLiteral("gb"), "Txt_A||reached through a path\r\n");
            QDir().mkpath(ctx.get<CoreState>().DataFolder + QStringLiteral("/slang_"));
        }
    }
}

// A four-byte code beyond Unicode ends the read; the box names the line it stands in (the lines before
// it that ended), and the file counts as not read.
TEST_F(LanguageTest, CodeBeyondUnicodeIsAReadErrorNamingItsLine) {
    writeDefault("Txt_A||English\r\n");
    // The third line is cut in the middle of its text; the bad code stands there and the rest of
    // the line follows it. The bytes 00 00 11 00 are 0x110000 in little endian, one above the last
    // Unicode code 0x10FFFF.
    const QByteArray twoLines = utf32(QStringLiteral("A||one\r\nB||two\r\nC||thr"), false);
    writeChosen(QStringLiteral("xx"), QByteArray("\xFF\xFE\x00\x00", 4) + twoLines +
                                          QByteArray("\x00\x00\x11\x00", 4) + utf32(QStringLiteral("ee\r\n"), false));
    load(QStringLiteral("xx"));
    // The first box reports the read error, the second that the program goes on with the default
    // file.
    ASSERT_EQ(ctx.ui().shown().size(), 2);
    const QString path = ctx.get<CoreState>().DataFolder + QStringLiteral("/slang_xx.lng");
    EXPECT_EQ(ctx.ui().shown().at(0).text, QStringLiteral("Blad podczas odczytania pliku, linia: 2\nFile: ") +
                                               path + QStringLiteral("\nError number: 5"));
    // The line of A had ended before the bad code, yet its text is not taken: a read that fails
    // midway adds nothing from the lines before it.
    EXPECT_FALSE(ctx.dict().contains(QStringLiteral("A")));
    EXPECT_EQ(text("Txt_A"), QStringLiteral("English"));
}

TEST_F(LanguageTest, ShortFileIsAReadError) {
    writeDefault("Txt_A||English\r\n");
    writeChosen(QStringLiteral("xx"), "A|");
    load(QStringLiteral("xx"));
    ASSERT_EQ(ctx.ui().shown().size(), 2);
    const QString path = ctx.get<CoreState>().DataFolder + QStringLiteral("/slang_xx.lng");
    EXPECT_EQ(ctx.ui().shown().at(0).text, QStringLiteral("Blad podczas odczytania pliku, linia: 0\nFile: ") +
                                               path + QStringLiteral("\nError number: 9"));
    EXPECT_EQ(ctx.ui().shown().at(0).icon, MsgIcon::Critical);
    // Then the chosen language counts as not loaded: English from the default file.
    EXPECT_TRUE(ctx.ui().shown().at(1).text.contains(QStringLiteral("jezyku angielskim")));
    EXPECT_EQ(text("Txt_A"), QStringLiteral("English"));
}

TEST_F(LanguageTest, CodeSetsCharsetAndLocaleSeparatorsAreRead) {
    writeDefault("Txt_A||English\r\n");
    // Each code loaded below needs a file of its own, or the missing one would raise a box and
    // fail the last check.
    for (const char* code : {"cn", "ru", "pl", "gb"}) {
        writeChosen(QLatin1String(code), "' nothing\r\n");
    }
    // A default-constructed QLocale is a copy of the current default, so it must be taken before
    // the change.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    load(QStringLiteral("cn"));
    // Put back before the checks, so a failure cannot leave the German locale to later tests. The
    // separators were stored during the load and stay comma and point, as in 1.234,5.
    QLocale::setDefault(before);
    EXPECT_EQ(lang().intCharset, 134);
    EXPECT_EQ(lang().strSepDecimental, QStringLiteral(","));
    EXPECT_EQ(lang().strSepThousand, QStringLiteral("."));
    load(QStringLiteral("ru"));
    EXPECT_EQ(lang().intCharset, 204);
    load(QStringLiteral("pl"));
    EXPECT_EQ(lang().intCharset, 238);
    // An empty code is replaced by "gb", and the marker itself is changed, not just the file name.
    load(QString());
    EXPECT_EQ(lang().strMarker, QStringLiteral("gb"));
    EXPECT_TRUE(ctx.ui().shown().isEmpty());
}

// The shipped language files load without a box, and every dictionary key the source uses is in
// the default file.
TEST(ShippedLanguageFiles, DefaultFileHoldsEveryKeyTheSourceUses) {
    const QString source = QStringLiteral(TERVO_SOURCE_DIR);
    AppContext ctx;
    ctx.ui().setScripted(true);
    const tervo::test::ProgramFolderAt installed(source + QStringLiteral("/data"));
    ctx.get<CoreState>().DataFolder = source + QStringLiteral("/data");
    const QString oldCurrent = QDir::currentPath();
    // Moves away from whatever folder the tests were started in, so that a default file there
    // cannot stand in for the shipped one.
    QDir::setCurrent(QDir::tempPath());
    ctx.get<clsLang>().strMarker = QStringLiteral("gb");
    ctx.get<clsLang>().LanguageLoad(ctx);
    QDir::setCurrent(oldCurrent);
    EXPECT_TRUE(ctx.ui().shownKeys().isEmpty()) << ctx.ui().shownKeys().join(u'\n').toStdString();

    // A key is a family prefix, an underscore and a three-digit number, sometimes with an index.
    static const QRegularExpression keyForm(
        QStringLiteral("\"([A-Za-z][A-Za-z0-9_]*_[0-9]{3}(?:_[0-9]+)?)\""));
    // A set, because the same key may be used in many places and should be reported once.
    QSet<QString> missing;
    QDirIterator it(source + QStringLiteral("/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString text = QString::fromUtf8(readBytes(it.next()));
        // A match needs the whole key between quotes: "txtPaDr_016" fits, as would the same with
        // "_2" after it, while "Txt_A" does not. captured(1) is the key without its quotes.
        for (auto m = keyForm.globalMatch(text); m.hasNext();) {
            const QString key = m.next().captured(1);
            if (!ctx.dict().contains(key)) {
                missing.insert(key);
            }
        }
    }
    // A QSet has no fixed order, so the list is sorted to make the failure message the same on
    // every run.
    QStringList list(missing.begin(), missing.end());
    list.sort();
    EXPECT_TRUE(list.isEmpty()) << "keys missing from data/slang_default.lng:\n"
                                << list.join(u'\n').toStdString();
}

// A key written twice in the default file would leave one of its texts unused (the later one wins
// without a word), so each key stands once.
TEST(ShippedLanguageFiles, EachKeyOfTheDefaultFileStandsOnce) {
    const QByteArray bytes = readBytes(QStringLiteral(TERVO_SOURCE_DIR) + QStringLiteral("/data/slang_default.lng"));
    QSet<QByteArray> seen;
    QList<QByteArray> twice;
    for (const QByteArray& line : bytes.split('\n')) {
        const qsizetype bar = line.indexOf("||");
        // indexOf() gives -1 for a line without bars and 0 for one without a key; neither is an
        // entry, and nor is a comment.
        if (bar <= 0 || line.startsWith('\''))
            continue;
        const QByteArray key = line.left(bar);
        // Each repeat is listed, so a key written three times appears twice in the message.
        if (seen.contains(key))
            twice << key;
        seen.insert(key);
    }
    EXPECT_TRUE(twice.isEmpty()) << "keys written twice: " << twice.join(' ').toStdString();
}

} // namespace

namespace {

// The shipped default file is the English one: Polish words left over from the texts the windows
// were drawn with must not reach an English screen.
TEST(ShippedLanguageFiles, DefaultFileTextsAreEnglish) {
    const QByteArray bytes = readBytes(QStringLiteral(TERVO_SOURCE_DIR) + QStringLiteral("/data/slang_default.lng"));
    // Two tests in one: any Polish letter anywhere, or one of the listed words, also when spelled
    // without its accents. The \b marks keep the words whole, so "Brak" is found while the English
    // "brake" passes.
    static const QRegularExpression polish(
        QStringLiteral("[ąćęłńśźżĄĆĘŁŃŚŹŻ]|\\b(podst|pomoc|kana[lł]|zapis|odczyt|czujnik|pami[eę][cć]|"
                       "ustawienia|brak|wy[lł][aą]cz|w[lł][aą]cz|zamknij|zapisz|wej[sś]cie|wyj[sś]cie)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    for (const QByteArray& line : bytes.split('\n')) {
        const qsizetype bar = line.indexOf("||");
        if (bar <= 0 || line.startsWith('\''))
            continue;
        // Only the text after the bars is searched, so a Polish word within a key does not count.
        // It is decoded as UTF-8 so that the accented letters can match.
        const QString text = QString::fromUtf8(line.mid(bar + 2)).trimmed();
        if (polish.match(text).hasMatch())
            found << QString::fromUtf8(line.left(bar)) + QStringLiteral(": ") + text;
    }
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}

} // namespace
