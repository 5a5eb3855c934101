/*
 * Turns an entered code or the command-line words into the ServiceMode and FactoryMode flags of
 * CoreState. CheckAccessCode only compares, taking the codes in force from the settings at each
 * call; ApplyAccessCode and ApplyCommandLineWords write the flags, and both start by clearing
 * them.
 */
#include "AccessLevels.h"

#include "AppContext.h"
#include "CoreState.h"
#include "IniFiles.h"

namespace tervo {

namespace {

// The codes the program has always used; they apply while the settings do not name others.
const QString DefaultServiceCode = QStringLiteral("472815");
const QString DefaultFactoryCode = QStringLiteral("358172");

QString codeSetting(AppContext& ctx, const char* key, const QString& fallback) {
    clsIniFiles ini;
    ini.Path = EditionIniPath(ctx);
    ini.Section = QString::fromLatin1(AccessCodeSection);
    ini.Key = QString::fromLatin1(key);
    ini.Default = fallback;
    const QString code = ini.Value().trimmed();
    // The result is never empty, so an empty entry matches no code. Blanks around a stored code
    // are dropped, while those in the entered text count.
    return code.isEmpty() ? fallback : code;
}

// Compares without an early exit on the first different character, so the time taken says nothing
// about how much of a code was right.
bool sameCode(const QString& entered, const QString& code) {
    const int n = int(std::max(entered.size(), code.size()));
    // Different lengths set a bit that is never cleared, so padding the shorter text with zeros
    // below cannot make the two equal.
    unsigned diff = entered.size() == code.size() ? 0u : 1u;
    for (int i = 0; i < n; ++i) {
        const char16_t a = i < entered.size() ? entered.at(i).unicode() : u'\0';
        const char16_t b = i < code.size() ? code.at(i).unicode() : u'\0';
        // Gathers the differing bits: '3' against '4' adds 0x33 ^ 0x34 = 7, and equal characters
        // add 0.
        diff |= unsigned(a ^ b);
    }
    return diff == 0;
}

} // namespace

AccessLevel CheckAccessCode(AppContext& ctx, const QString& code) {
    // The service code is tried first, so it wins if both settings hold the same code.
    if (sameCode(code, codeSetting(ctx, ServiceCodeKey, DefaultServiceCode))) {
        return AccessLevel::Service;
    }
    if (sameCode(code, codeSetting(ctx, FactoryCodeKey, DefaultFactoryCode))) {
        return AccessLevel::Factory;
    }
    return AccessLevel::None;
}

bool ApplyAccessCode(AppContext& ctx, const QString& code) {
    CoreState& core = ctx.get<CoreState>();
    core.ServiceMode = false;
    core.FactoryMode = false;
    switch (CheckAccessCode(ctx, code)) {
    case AccessLevel::Service:
        core.ServiceMode = true;
        return true;
    case AccessLevel::Factory:
        core.ServiceMode = true;
        core.FactoryMode = true;
        return true;
    case AccessLevel::None:
        break;
    }
    return false;
}

void ApplyCommandLineWords(AppContext& ctx, const QStringList& arguments) {
    CoreState& core = ctx.get<CoreState>();
    core.ServiceMode = false;
    core.FactoryMode = false;
    // An argument that holds blanks is split as well: "service factory" passed as one argument
    // sets both flags. Repeated blanks or no arguments give empty words, which match nothing.
    const QStringList words = arguments.join(u' ').trimmed().split(u' ');
    for (const QString& word : words) {
        if (word == QLatin1String("service")) {
            core.ServiceMode = true;
        } else if (word == QLatin1String("factory")) {
            core.FactoryMode = true;
        }
    }
}

} // namespace tervo
