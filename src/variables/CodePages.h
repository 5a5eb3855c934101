#pragma once

// The 8-bit code pages in which the units store texts (the fuel name): one byte per character. A
// language's font character set chooses the code page, so a name written with one language loaded
// reads back the same with it.

#include <QByteArray>
#include <QString>

namespace tervo {

enum class CodePage { Windows1250, Windows1251, Windows1252, Windows1253, Windows1254, Windows1257 };

// The code page of a font character set (intCharset of the language): 238 Central European
// (Windows-1250), 204 Cyrillic (1251), 161 Greek (1253), 162 Turkish (1254), 186 Baltic (1257); every
// other character set, 0 (Western) among them, Windows-1252.
CodePage CodePageOfCharset(int charset);

// The character a code page has no byte for is stored as this one ("?").
inline constexpr char SubstituteByte = '?';

// One character per byte.
QString DecodeCodePage(const QByteArray& bytes, CodePage page);
// One byte per character (a character outside the code page becomes SubstituteByte). A character
// beyond the basic plane is two characters of the text, and so two substitutes.
QByteArray EncodeCodePage(const QString& text, CodePage page);

} // namespace tervo
