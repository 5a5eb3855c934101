// Every window the program registers, opened offscreen in each language the program ships: no
// caption may be cut off, no control may reach outside its frame, and no two visible controls of a
// frame may overlap.
#include "AppFixture.h"
#include "core/Lang.h"
#include "core/WindowKit.h"
#include "core/WindowRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>

namespace tervo::test {
namespace {

// The codes of the shipped language files beside the program ("slang_gb.lng" gives "gb"); the
// default file alone is the language "" (every key in its default text).
QStringList ShippedLanguages() {
    QStringList codes{QString()};
    const QStringList files = QDir(QStringLiteral(TERVO_PROGRAM_DIR))
                                  .entryList({QStringLiteral("slang_*.lng")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        const QString code = file.mid(6, file.size() - 10);
        if (code != QLatin1String("default"))
            codes << code;
    }
    return codes;
}

// The registered windows are checked in a few shards that ctest runs side by side; each shard takes
// every Shards-th window, in every language.
constexpr int Shards = 8;

class WindowLayoutTest : public MainWindowFixture, public ::testing::WithParamInterface<int> {};

TEST_P(WindowLayoutTest, EveryWindowFitsItsTextsInEveryShippedLanguage) {
    openWindow();
    const QStringList languages = ShippedLanguages();
    ASSERT_GE(languages.size(), 2) << "the default file and at least one language file ship";
    const QStringList names = ctx.windows().names();
    ASSERT_GT(names.size(), Shards);

    QStringList faults;
    for (const QString& language : languages) {
        ctx.dict().clear();
        ctx.get<clsLang>().strMarker = language.isEmpty() ? QStringLiteral("xx") : language;
        ctx.get<clsLang>().LanguageLoad(ctx);
        for (qsizetype i = GetParam(); i < names.size(); i += Shards) {
            const QString& name = names.at(i);
            QPointer<QWidget> w = ctx.windows().load(name, window.get());
            ASSERT_FALSE(w.isNull()) << name.toStdString();
            w->show();
            QCoreApplication::processEvents();
            for (const LayoutFault& f : CheckLayout(w))
                faults << QStringLiteral("[%1] %2 %3: %4").arg(language, name, f.control, f.what);
            if (!w.isNull())
                w->close();
            delete w.data();
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Shard, WindowLayoutTest, ::testing::Range(0, Shards));

} // namespace
} // namespace tervo::test
