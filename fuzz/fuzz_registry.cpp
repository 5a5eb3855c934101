// The program's registry store ("registry.ini" of the user) on any file: every value of the store
// reads as a text that fits the read buffer; writing one value of a key changes that value only, and
// it reads back as written (as a number in a number value, a text in a text value); keys made and
// values deleted leave the other values as they were.
#include "FuzzSupport.h"

#include "core/IniFiles.h"
#include "core/RegistryStore.h"

#include <QRegularExpression>

#include <map>
#include <utility>

using namespace tervo;

namespace {

using Values = std::map<std::pair<QString, QString>, QString>;

// Every (key, value name) the store answers for, by the key names the text shows.
Values Snapshot(const QString& text) {
    IniDocument doc;
    FileError error;
    doc.load(RegistryFilePath(RegistryRoot::CurrentUser), error);
    Values out;
    static const QRegularExpression header(QStringLiteral("^\\s*\\[([^\\]\\n]*)\\]"),
                                           QRegularExpression::MultilineOption);
    for (auto it = header.globalMatch(text); it.hasNext();) {
        const QString key = it.next().captured(1).trimmed();
        for (const QString& name : doc.keys(key)) {
            const QString value = GetRegistryValue(RegistryRoot::CurrentUser, key, name);
            FUZZ_CHECK(value.toUtf8().size() < 1024);
            out.emplace(std::pair{key.toLower(), name.toLower()}, value);
        }
    }
    return out;
}

// The values written by the step: the font value and the program's own setting.
bool Written(const std::pair<QString, QString>& where) {
    return where == std::pair{FontsRegistryKey().toLower(), QStringLiteral("arial unicode ms")} ||
           where == std::pair{AppSettingsKey(QStringLiteral("Settings")).toLower(), QStringLiteral("com")};
}

void CheckUnchanged(const Values& before, const Values& after) {
    for (const auto& [where, value] : before) {
        if (Written(where))
            continue;
        const auto now = after.find(where);
        if (now == after.end() || now->second != value) {
            std::fprintf(stderr, "[%s] %s was \"%s\", now \"%s\"\n", qPrintable(where.first), qPrintable(where.second),
                         qPrintable(value), now == after.end() ? "(missing)" : qPrintable(now->second));
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::App();
    static const bool rooted = [] {
        qputenv("TERVO_DATA_ROOT", fuzz::ScratchDir().toLocal8Bit());
        return QDir().mkpath(QFileInfo(RegistryFilePath(RegistryRoot::CurrentUser)).absolutePath());
    }();
    FUZZ_CHECK(rooted);
    const QString path = RegistryFilePath(RegistryRoot::CurrentUser);
    fuzz::WriteFile(path, data, size);
    const QByteArray raw(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = QString::fromUtf8(raw) + u'\n' + QString::fromLatin1(raw);
    const Values before = Snapshot(text);

    // The fonts key, made when missing, gets a value whose text is a number too: a number value of
    // that name takes the number, a text value the text; both read back as "1234".
    const QString fonts = FontsRegistryKey();
    CreateRegistryKey(RegistryRoot::CurrentUser, fonts);
    FUZZ_CHECK(SetRegistryValue(RegistryRoot::CurrentUser, fonts, QStringLiteral("Arial Unicode MS"),
                                QStringLiteral("1234")));
    FUZZ_CHECK(GetRegistryValue(RegistryRoot::CurrentUser, fonts, QStringLiteral("Arial Unicode MS")) ==
               QStringLiteral("1234"));
    CheckUnchanged(before, Snapshot(text));

    // The program's own settings: a text written reads back; deleting a value leaves the others (a
    // second line of the same name, which the first hid, may then be read).
    FUZZ_CHECK(SaveSetting(QStringLiteral("Settings"), QStringLiteral("Com"), QStringLiteral("COM2")));
    FUZZ_CHECK(GetSetting(QStringLiteral("Settings"), QStringLiteral("Com"), QString()) == QStringLiteral("COM2"));
    DeleteRegistryValue(RegistryRoot::CurrentUser, fonts, QStringLiteral("Arial Unicode MS"));
    CheckUnchanged(before, Snapshot(text));
    return 0;
}
