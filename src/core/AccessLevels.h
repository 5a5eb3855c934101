#pragma once

#include <QString>
#include <QStringList>

namespace tervo {

class AppContext;

// The two access levels above the user level. ServiceMode and FactoryMode live in CoreState; this
// is the logic that sets them: the access codes typed into frmPassword and the command-line words.
//
// The codes are settings, not constants: section "Access" of the edition INI file, keys
// "ServiceCode" and "FactoryCode". When a key is absent (or empty) the code the program has always
// used applies, so existing installations keep working. The codes are compared only; they are
// never shown, logged or written back by the program.

// Section and keys of the access-code settings.
inline constexpr const char* AccessCodeSection = "Access";
inline constexpr const char* ServiceCodeKey = "ServiceCode";
inline constexpr const char* FactoryCodeKey = "FactoryCode";

// What an entered code gives.
enum class AccessLevel { None, Service, Factory };

// The level an entered code gives, compared exactly as text with the codes in force.
AccessLevel CheckAccessCode(AppContext& ctx, const QString& code);

// The OK of the access dialog: clears both levels, then sets ServiceMode for the service code and
// ServiceMode and FactoryMode for the factory code. Returns false for a wrong code (both levels
// stay off).
bool ApplyAccessCode(AppContext& ctx, const QString& code);

// The command-line words of the access levels: clears both levels, joins the arguments (the words
// after the program name) into the command line, splits it (trimmed) at blanks and sets ServiceMode
// for every word "service" and FactoryMode for every word "factory" (exact, case-sensitive;
// "factory" alone does not set ServiceMode).
void ApplyCommandLineWords(AppContext& ctx, const QStringList& arguments);

} // namespace tervo
