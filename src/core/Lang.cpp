#include "Lang.h"

#include "AppContext.h"
#include "CoreState.h"
#include "IniFiles.h"
#include "Startup.h"
#include "Ui.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <new>

namespace tervo {

namespace {

const QString LoadTitle = QStringLiteral("Language load");
const QString Reinstall = QStringLiteral("Zalecamy zainstalowac ponownie program dla pelnej funkcjonalnosci");

// Leading and trailing blanks removed (blanks only: other white space belongs to the text).
QStringView trimBlanks(QStringView s) {
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && s.at(begin) == u' ') {
        ++begin;
    }
    while (end > begin && s.at(end - 1) == u' ') {
        --end;
    }
    return s.mid(begin, end - begin);
}

// Where the two characters first stand side by side in s from "from" on, or -1. A search for one
// character is much faster than one for a text of two.
qsizetype findPair(QStringView s, char16_t first, char16_t second, qsizetype from) {
    for (qsizetype at = s.indexOf(QChar(second), from + 1); at >= 0; at = s.indexOf(QChar(second), at + 1)) {
        if (s.at(at - 1) == first) {
            return at - 1;
        }
    }
    return -1;
}

// The language code becomes part of a file name: only letters, digits, "_" and "-" are taken, so
// a code from a damaged or edited INI file cannot point outside the data folder.
bool isLanguageCode(const QString& code) {
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return allowed.match(code).hasMatch();
}

struct Encoding {
    int start = 0; // first byte of the text
    int step = 1;  // bytes per character
    bool bigEndian = false;
    bool utf8 = false; // a UTF-8 file, taken byte by byte
};

// By the first bytes, in this order: "UTF-32-LE", "UTF-32-BE", "UTF-16-LE", "UTF-16-BE", "UTF-8"
// (its bytes are not decoded), and "ANSI" (one byte per character) for anything else.
Encoding detectEncoding(const QByteArray& d) {
    const auto b = [&d](int i) { return static_cast<quint8>(d.at(i)); };
    if (b(0) == 0xFF && b(1) == 0xFE && b(2) == 0x00 && b(3) == 0x00) {
        return {4, 4, false, false};
    }
    if (b(0) == 0x00 && b(1) == 0x00 && b(2) == 0xFE && b(3) == 0xFF) {
        return {4, 4, true, false};
    }
    if (b(0) == 0xFF && b(1) == 0xFE) {
        return {2, 2, false, false};
    }
    if (b(0) == 0xFE && b(1) == 0xFF) {
        return {2, 2, true, false};
    }
    if (b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) {
        return {3, 1, false, true};
    }
    return {0, 1, false, false};
}

// A language file is there when anything but a folder has its name: whatever it is, the reader then
// reads it or says why not (a FIFO or a device is refused and named), instead of the load taking it
// for missing without a word.
bool isThere(const QString& path) {
    const QFileInfo info(path);
    return !path.isEmpty() && info.exists() && !info.isDir();
}

} // namespace

QString clsLang::GetLocaleText(const QLocale& locale, LocaleItem item) {
    switch (item) {
    case LocaleItem::DecimalSeparator:
        return locale.decimalPoint();
    case LocaleItem::ThousandSeparator:
        return locale.groupSeparator();
    }
    return {};
}

void clsLang::ReadLocaleSeparators() {
    const QLocale locale;
    strSepDecimental = GetLocaleText(locale, LocaleItem::DecimalSeparator);
    strSepThousand = GetLocaleText(locale, LocaleItem::ThousandSeparator);
}

void clsLang::showFileError(AppContext& ctx, LiteralText what, qsizetype line, const QString& path,
                            const FileError& error, bool withDescription) {
    // A file the reader refused or could not read gets its reason on a line of its own: the number
    // alone does not tell a FIFO from a missing permission.
    ctx.ui().message(what,
                     QString::number(line) + QStringLiteral("\nFile: ") + path + QStringLiteral("\nError number: ") +
                         QString::number(error.Number) + (withDescription ? u'\n' + error.Description : QString()),
                     MsgButtons::Ok, MsgIcon::Critical, LoadTitle);
}

bool clsLang::ReadLanguageFile(AppContext& ctx, const QString& path, const QByteArray& known, bool* unchanged) {
    static constexpr char what[] = "Blad podczas odczytania pliku, linia: ";
    lines_.clear();
    FileError error;
    QByteArray data;
    if (!ReadWholeFile(path, MaxTextFileBytes, data, error)) {
        showFileError(ctx, what, lines_.size(), path, error, true);
        return false;
    }
    if (unchanged != nullptr) {
        *unchanged = !known.isEmpty() && data == known;
        if (*unchanged)
            return true;
    }
    bytes_ = data;
    if (data.size() < 4) {
        showFileError(ctx, what, lines_.size(), path,
                      {ErrSubscriptOutOfRange, QStringLiteral("Subscript out of range")});
        return false;
    }
    const Encoding enc = detectEncoding(data);
    if (enc.utf8) {
        ctx.ui().message("Kodowanie pliku jezykowego to: UTF-8.Plik nie zostanie odczytany poprawnie!", MsgButtons::Ok,
                         MsgIcon::None, QString());
    }
    try {
        // The text is decoded into one buffer; a line ends with CR LF (a CR or an LF alone stays in
        // its line), and text after the last CR LF is no line. A code unit gives one character, one of
        // four bytes beyond the 16-bit range two.
        // Single bytes are the characters of their codes, as Latin-1 gives them.
        const qsizetype units = (data.size() - enc.start) / enc.step;
        QString text = enc.step == 1 ? QString::fromLatin1(data.constData() + enc.start, data.size() - enc.start)
                                     : QString(enc.step == 4 ? 2 * units : units, Qt::Uninitialized);
        char16_t* const out = reinterpret_cast<char16_t*>(text.data());
        qsizetype length = enc.step == 1 ? text.size() : 0;
        qsizetype lineStart = 0;
        const auto endLines = [&] {
            text.truncate(length);
            for (qsizetype at = findPair(text, u'\r', u'\n', lineStart); at >= 0;
                 at = findPair(text, u'\r', u'\n', lineStart)) {
                lines_ << trimBlanks(QStringView(text).mid(lineStart, at - lineStart)).toString();
                lineStart = at + 2;
            }
        };
        const auto* bytes = reinterpret_cast<const quint8*>(data.constData());
        for (qsizetype p = enc.start; enc.step > 1 && p + enc.step <= data.size(); p += enc.step) {
            char32_t code = 0;
            for (int i = 0; i < enc.step; ++i) {
                const int shift = 8 * (enc.bigEndian ? enc.step - 1 - i : i);
                code |= static_cast<char32_t>(bytes[p + i]) << shift;
            }
            if (code > 0xFFFF) {
                if (code > 0x10FFFF) {
                    endLines(); // the error names the line it is in
                    showFileError(ctx, what, lines_.size(), path,
                                  {ErrInvalidCall, QStringLiteral("Invalid procedure call or argument")});
                    return false;
                }
                out[length++] = QChar::highSurrogate(code);
                out[length++] = QChar::lowSurrogate(code);
            } else {
                out[length++] = static_cast<char16_t>(code);
            }
        }
        endLines();
    } catch (const std::bad_alloc&) {
        showFileError(ctx, what, lines_.size(), path, {ErrOutOfMemory, QStringLiteral("Out of memory")});
        return false;
    }
    return true;
}

bool clsLang::ParseLanguageLines(AppContext& ctx, const QString& path) {
    const QString separator = QStringLiteral("||");
    const QString newLine = QStringLiteral("|NL|");
    qsizetype index = 0;
    try {
        for (; index < lines_.size(); ++index) {
            const QString& line = lines_.at(index);
            if (line.isEmpty() || line == QLatin1String("'")) {
                continue;
            }
            // "key||text||...": the key is what stands before the first separator, the text what
            // stands between the first and the second.
            const qsizetype first = findPair(line, u'|', u'|', 0);
            const QStringView key = first < 0 ? QStringView(line) : QStringView(line).left(first);
            if (key == u"End") {
                break;
            }
            if (first < 0 || trimBlanks(key).isEmpty()) {
                continue;
            }
            const qsizetype second = findPair(line, u'|', u'|', first + separator.size());
            const QStringView rest = QStringView(line).mid(first + separator.size());
            QString text = trimBlanks(second < 0 ? rest : rest.left(second - first - separator.size())).toString();
            const qsizetype mark = text.contains(u'|') ? text.indexOf(newLine) : -1;
            if (mark >= 0) {
                text.replace(mark, newLine.size(), QStringLiteral("\n"));
            }
            ctx.dict().insert(trimBlanks(key).toString(), text);
        }
    } catch (const std::bad_alloc&) {
        showFileError(ctx, "Blad podczas parsowania pliku, linia: ", index, path,
                      {ErrOutOfMemory, QStringLiteral("Out of memory")});
        return false;
    }
    return true;
}

void clsLang::LanguageLoad(AppContext& ctx) {
    if (strMarker.isEmpty()) {
        strMarker = QStringLiteral("gb");
    }
    ReadLocaleSeparators();
    if (strMarker == QLatin1String("cn")) {
        intCharset = 134;
    } else if (strMarker == QLatin1String("ru")) {
        intCharset = 204;
    } else {
        intCharset = 238;
    }

    // The program's own texts, built in, go first: a key that neither file below holds (no default
    // file beside the program, an older one) keeps its text instead of an empty caption or box.
    const QString builtIn = QStringLiteral(":/tervo/slang_default.lng");
    QByteArray builtInBytes;
    if (ReadLanguageFile(ctx, builtIn)) {
        builtInBytes = bytes_;
        ParseLanguageLines(ctx, builtIn);
    }

    // The default file: the program's own, in the program folder; a copy in the current folder is
    // read only when the program folder has none (it may be an older one, lacking newer keys).
    const QString defaultName = QStringLiteral("slang_default.lng");
    QString defaultPath = GetProgramFolder() + u'/' + defaultName;
    if (!isThere(defaultPath)) {
        defaultPath = QDir::current().absoluteFilePath(defaultName);
    }
    bool defaultLoaded = false;
    bool unchanged = false;
    if (isThere(defaultPath) && ReadLanguageFile(ctx, defaultPath, builtInBytes, &unchanged)) {
        defaultLoaded = true;
        // As shipped, the default file holds the built-in texts: it is parsed only when it differs.
        if (!unchanged && !ParseLanguageLines(ctx, defaultPath)) {
            ctx.ui().message("Wystapil problem z zaladowaniem jezyka podstawowego.\n", Reinstall, MsgButtons::Ok,
                             MsgIcon::Information, LoadTitle);
            defaultLoaded = false;
        }
    }

    languageFile_ =
        ctx.get<CoreState>().DataFolder + QStringLiteral("/slang_") + strMarker + QStringLiteral(".lng");
    if (isLanguageCode(strMarker) && isThere(languageFile_) && ReadLanguageFile(ctx, languageFile_)) {
        if (ParseLanguageLines(ctx, languageFile_)) {
            return;
        }
        ctx.ui().message("Wystapil problem z zaladowaniem wybranego jezyka."
                         "Proponuje zainstalowac ponownie program dla pelnej funkcjonalnosci",
                         MsgButtons::Ok, MsgIcon::Information, LoadTitle);
    }

    if (defaultLoaded) {
        ctx.ui().message("Przepraszamy. Nie udalo sie zaladowac wybranego jezyka, "
                         "program bedzie dzialal w jezyku angielskim.\n",
                         Reinstall, MsgButtons::Ok, MsgIcon::Information, LoadTitle);
    } else {
        ctx.ui().message("Przepraszamy. Nie udalo sie zaladowac jezyka do programu\n", Reinstall, MsgButtons::Ok,
                         MsgIcon::Critical, LoadTitle);
    }
}

} // namespace tervo
