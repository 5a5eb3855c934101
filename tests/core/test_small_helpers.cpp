/*
 * Checks the small free helpers that deal with pending errors, start folders, number formatting,
 * file writing and the not-implemented box. The fixture points the context's data folder at a
 * temporary directory and scripts the message boxes, so a test calls a helper and then looks at
 * its return value, the files it left or the boxes recorded in the context. The default locale is
 * shared by the whole process, so the fixture pins it before each test and puts it back
 * afterwards. The error helper needs no context and is checked through a captured log instead.
 */
#include "core/AppContext.h"
#include "core/Conversions.h"
#include "core/CoreState.h"
#include "core/ExceptionBarrier.h"
#include "core/IniFiles.h"
#include "core/Ui.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tervo;

namespace {

// Collects the messages of one logging category while it lives.
class ProcErrorLogCapture {
public:
    explicit ProcErrorLogCapture(const char* category) : category_(category) {
        current_ = this;
        previous_ = qInstallMessageHandler(&ProcErrorLogCapture::handler);
    }
    ~ProcErrorLogCapture() {
        qInstallMessageHandler(previous_);
        current_ = nullptr;
    }
    QStringList messages;
    QList<QtMsgType> types;

private:
    // Qt takes a plain function pointer here, so the handler finds its object through the static
    // current_; two captures must not overlap, as the second would take over that pointer and
    // clear it on its end. The category is compared by its text, and messages of other categories
    // are dropped, not passed on to the previous handler.
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& msg) {
        if (current_ && context.category && QByteArray(context.category) == current_->category_) {
            current_->messages.append(msg);
            current_->types.append(type);
        }
    }
    static inline ProcErrorLogCapture* current_ = nullptr;
    QByteArray category_;
    QtMessageHandler previous_ = nullptr;
};

class SmallHelpersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        ctx.ui().setScripted(true);
        ctx.get<CoreState>().DataFolder = tmp.path();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { QLocale::setDefault(savedLocale); }

    // The marker keeps a file that cannot be opened apart from one that is empty.
    QString readFile(const QString& name) const {
        QFile f(QDir(tmp.path()).filePath(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString("<missing>");
    }

    QTemporaryDir tmp;
    AppContext ctx;
    // Takes the default locale when the fixture is constructed, which is before SetUp changes it.
    QLocale savedLocale;
};

} // namespace

TEST(SmallHelpersProcErrorTest, PendingErrorIsLoggedAndClearedUnlessKept) {
    ProcErrorLogCapture log("tervo.procerror");

    QString none;
    HandleProcError("LanguageLoad", none);
    EXPECT_TRUE(log.messages.isEmpty());

    // With the third argument true the text is neither cleared nor logged.
    QString kept = "file not found";
    HandleProcError("NawiazKontakt", kept, true);
    EXPECT_EQ(kept, "file not found");
    EXPECT_TRUE(log.messages.isEmpty());

    QString error = "overflow";
    HandleProcError("WykryjKolvay: 3", error);
    EXPECT_TRUE(error.isEmpty());
    ASSERT_EQ(log.messages.size(), 1);
    EXPECT_EQ(log.types.at(0), QtDebugMsg);
    EXPECT_TRUE(log.messages.at(0).contains("WykryjKolvay: 3"));
    EXPECT_TRUE(log.messages.at(0).contains("overflow"));
}

TEST_F(SmallHelpersTest, InitialFolderOfAFilePath) {
    ASSERT_TRUE(QDir(tmp.path()).mkdir("logger"));
    const QString folder = QDir(tmp.path()).filePath("logger") + "/";
    EXPECT_EQ(GetInitialFolder(ctx, folder + "data.csv"), folder);
    // A bare file name has no folder, so the data folder is the answer, as it is when the named
    // folder does not exist.
    EXPECT_EQ(GetInitialFolder(ctx, "data.csv"), tmp.path());
    EXPECT_EQ(GetInitialFolder(ctx, ""), tmp.path());
    EXPECT_EQ(GetInitialFolder(ctx, QDir(tmp.path()).filePath("gone/data.csv")), tmp.path());
}

// Halves round away from zero on the decimal value: 2.675 is stored slightly below that number,
// yet must give 2.68. Codes 0, 7 and 255 give no decimals, -0.001 loses its sign once rounded to
// zero, and no group separators appear.
TEST_F(SmallHelpersTest, FormatWithDecimalsByCode) {
    const struct {
        double value;
        int code;
        const char* text;
    } cases[] = {
        {12.345, 2, "12.35"},
        {12.345, 7, "12"},
        {12.345, 0, "12"},
        {12.345, 255, "12"},
        {12.345, 1, "12.3"},
        {12.3456, 3, "12.346"},
        {2.675, 2, "2.68"},
        {12.5, 0, "13"},
        {-2.5, 0, "-3"},
        {-0.001, 2, "0.00"},
        {1234567.891, 2, "1234567.89"},
        {12, 4, "12"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatWithDecimals(c.value, c.code), c.text) << c.value << " code " << c.code;
    }
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FormatWithDecimals(12.345, 2), "12,35");
}

TEST_F(SmallHelpersTest, FileWritersAppendAndReplace) {
    AppendProgramInfo(ctx, "first");
    AppendProgramInfo(ctx, "second");
    EXPECT_EQ(readFile("program_info.txt"), "first\nsecond\n");

    SaveSqlQueryText(ctx, "SELECT 1");
    SaveSqlQueryText(ctx, "SELECT 2");
    EXPECT_EQ(readFile("zapytanie.txt"), "SELECT 2");
    EXPECT_TRUE(ctx.ui().shown().isEmpty());
}

TEST_F(SmallHelpersTest, FileWritersShowOneBoxWhenTheFileCannotBeWritten) {
    // A folder in the file's place cannot be opened as a file.
    ASSERT_TRUE(QDir(tmp.path()).mkdir("program_info.txt"));
    ASSERT_TRUE(QDir(tmp.path()).mkdir("zapytanie.txt"));
    AppendProgramInfo(ctx, "line");
    SaveSqlQueryText(ctx, "SELECT 1");
    // A data folder that does not exist.
    ctx.get<CoreState>().DataFolder = QDir(tmp.path()).filePath("missing");
    AppendProgramInfo(ctx, "line");

    ASSERT_EQ(ctx.ui().shown().size(), 3);
    for (const ShownMessage& m : ctx.ui().shown()) {
        EXPECT_EQ(m.text, "Cos nie tak z dostepem do pliku");
        EXPECT_EQ(m.title, "Zapisywanie zapytania SQL do pliku");
        EXPECT_EQ(m.icon, MsgIcon::Information);
        EXPECT_EQ(m.buttons, MsgButtons::Ok);
    }
    // The failed append must not have created the data folder.
    EXPECT_FALSE(QDir(tmp.path()).exists("missing"));
}

TEST_F(SmallHelpersTest, NotImplementedBox) {
    ShowNotImplemented(ctx);
    ASSERT_EQ(ctx.ui().shown().size(), 1);
    EXPECT_EQ(ctx.ui().shown().at(0).text, "Not implemented yet");
    EXPECT_EQ(ctx.ui().shown().at(0).title, "");
    EXPECT_EQ(ctx.ui().shown().at(0).icon, MsgIcon::Warning);
}
