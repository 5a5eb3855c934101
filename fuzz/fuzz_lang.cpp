// The language-file loader on any file of the chosen language: it never crashes, hangs or exhausts
// memory, and every entry it takes has a key without blanks around it.
#include "FuzzSupport.h"

#include "core/AppContext.h"
#include "core/CoreState.h"
#include "core/Lang.h"
#include "core/Ui.h"

using namespace tervo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::App();
    // The default file is looked for in the current folder first: there must be none there.
    static const bool noDefault = !QFile::exists(QStringLiteral("slang_default.lng"));
    FUZZ_CHECK(noDefault);
    fuzz::WriteFile(fuzz::ScratchDir() + QStringLiteral("/slang_zz.lng"), data, size);
    // The program folder holds no default file either.
    qputenv("TERVO_PROGRAM_FOLDER", QFile::encodeName(fuzz::ScratchDir()));

    AppContext ctx;
    ctx.ui().setScripted(true);
    CoreState& core = ctx.get<CoreState>();
    core.DataFolder = fuzz::ScratchDir();
    clsLang& lang = ctx.get<clsLang>();
    lang.strMarker = QStringLiteral("zz");
    lang.LanguageLoad(ctx);

    for (auto it = ctx.dict().all().cbegin(); it != ctx.dict().all().cend(); ++it) {
        const QString& key = it.key();
        FUZZ_CHECK(!key.isEmpty());
        FUZZ_CHECK(key.front() != u' ' && key.back() != u' ');
        FUZZ_CHECK(!key.contains(QStringLiteral("||")));
    }
    return 0;
}
