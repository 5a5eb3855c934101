#pragma once

#include "core/Ui.h"

#include <QLocale>
#include <QString>
#include <QStringList>

namespace tervo {

class AppContext;
struct FileError;

// The language dictionary loader. It fills the context's dictionary (ctx.dict()) from the program's
// own built-in copy of the default texts, then from two language files: the default file
// "slang_default.lng", which carries every key, then the file of the chosen language, "slang_" + code
// + ".lng" in DataFolder, whose entries replace the default ones. The
// dictionary is never emptied: a load replaces the entries it reads and keeps the others.
// One per context: ctx.get<clsLang>().
//
// File format: the encoding is chosen by the first bytes (FF FE 00 00 UTF-32 LE, 00 00 FE FF UTF-32 BE,
// FF FE UTF-16 LE, FE FF UTF-16 BE, EF BB BF UTF-8 whose bytes are taken one by one, anything else
// one byte per character). Lines end with CR LF; text after the last CR LF is not taken. An entry line
// is key||text; "End" before the first "||" (or as the whole line) ends the file; the first "|NL|"
// of a text becomes a line break.
class clsLang {
public:
    // Language code of the current language ("gb", "ru", "cn" ...); "gb" when empty at load.
    QString strMarker;
    // The previous language code, kept by the language change of the connection settings window.
    QString strMarker_Prev;
    // Font character set of the language: 134 for "cn", 204 for "ru", 238 for every other code.
    // Qt chooses glyphs by the text itself, so the value is kept for the windows but changes nothing.
    qint16 intCharset = 238;
    // Decimal and thousands separators of the user's locale, refreshed at every load.
    QString strSepDecimental;
    QString strSepThousand;

    // Loads the default file, then the chosen file, into the dictionary; reports a file that could
    // not be loaded with a message box.
    void LanguageLoad(AppContext& ctx);

private:
    enum class LocaleItem { DecimalSeparator, ThousandSeparator };
    static QString GetLocaleText(const QLocale& locale, LocaleItem item);
    void ReadLocaleSeparators();
    // Reads the file and decodes its lines. When its bytes are those of `known`, `unchanged` is set and
    // nothing is decoded: parsed again, the file would give what is loaded already.
    bool ReadLanguageFile(AppContext& ctx, const QString& path, const QByteArray& known = {},
                          bool* unchanged = nullptr);
    bool ParseLanguageLines(AppContext& ctx, const QString& path);
    // The box of a failed read or parse; withDescription adds the error's description as a last line.
    void showFileError(AppContext& ctx, LiteralText what, qsizetype line, const QString& path,
                       const FileError& error, bool withDescription = false);

    // Full path of the chosen language file.
    QString languageFile_;
    // Text lines of the file read last.
    QStringList lines_;
    // The bytes of the file read last.
    QByteArray bytes_;
};

} // namespace tervo
