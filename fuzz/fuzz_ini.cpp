// The INI reader and writer on any file: loading never fails on content, and writing one key changes
// that key only: every other key reads back as before, the written one as written.
#include "FuzzSupport.h"

#include "core/IniFiles.h"

#include <QRegularExpression>

#include <map>
#include <utility>

using namespace tervo;

namespace {

using Values = std::map<std::pair<QString, QString>, QString>;

// Every (section, key) the document answers for, by the section names the text shows, each spelled as
// the text and the document spell it: lowered, a name with a capital dotted I (U+0130) gains a letter
// (U+0069 U+0307), and the document's case-blind match rightly does not take it for the name.
Values Snapshot(const IniDocument& doc, const QString& text) {
    Values out;
    static const QRegularExpression header(QStringLiteral("^\\s*\\[([^\\]\\n]*)\\]"),
                                           QRegularExpression::MultilineOption);
    for (auto it = header.globalMatch(text); it.hasNext();) {
        const QString section = it.next().captured(1).trimmed();
        for (const QString& key : doc.keys(section))
            if (const auto v = doc.value(section, key))
                out.emplace(std::pair{section, key}, *v);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::App();
    const QString path = fuzz::ScratchDir() + QStringLiteral("/fuzz.ini");
    fuzz::WriteFile(path, data, size);

    IniDocument doc;
    FileError error;
    FUZZ_CHECK(doc.load(path, error));
    const QByteArray raw(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = QString::fromUtf8(raw) + u'\n' + QString::fromLatin1(raw);
    const Values before = Snapshot(doc, text);

    // The value written comes from the input too: its last bytes, whatever they hold.
    const QString written = QString::fromLatin1(raw.right(12)).remove(QChar(0));
    clsIniFiles ini;
    ini.Path = path;
    ini.Section = QStringLiteral("Settings");
    ini.Key = QStringLiteral("Com");
    ini.Default = QStringLiteral("default");
    FUZZ_CHECK(ini.Value().size() <= clsIniFiles::ReadBufferChars - 1);
    ini.setValue(written);
    FUZZ_CHECK(ini.LastReturnCode() != 0);

    IniDocument after;
    FUZZ_CHECK(after.load(path, error));
    QString expected = written;
    expected.replace(u'\r', u' ').replace(u'\n', u' ');
    const auto got = after.value(QStringLiteral("Settings"), QStringLiteral("Com"));
    FUZZ_CHECK(got.has_value());
    FUZZ_CHECK(*got == expected.trimmed());

    for (const auto& [where, value] : before) {
        if (where.first.compare(QLatin1String("settings"), Qt::CaseInsensitive) == 0 &&
            where.second.compare(QLatin1String("com"), Qt::CaseInsensitive) == 0)
            continue;
        const auto now = after.value(where.first, where.second);
        if (!now || *now != value) {
            std::fprintf(stderr, "[%s] %s was \"%s\", now \"%s\"\n", qPrintable(where.first),
                         qPrintable(where.second), qPrintable(value), now ? qPrintable(*now) : "(missing)");
            std::abort();
        }
    }
    return 0;
}
