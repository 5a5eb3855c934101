#pragma once

#include <QString>

namespace tervo {

class AppContext;

// End of a procedure's error trap. The caller catches the run-time error of its procedure and
// passes its text here (an empty text: no error is pending). Unless keep is set, the error is
// logged at debug level with the procedure's name and cleared, so the procedure ends quietly;
// with keep the text stays for the caller to pass on.
void HandleProcError(const QString& procName, QString& pendingError, bool keep = false);

// Warning box "Not implemented yet" without a title, for functions the program does not offer.
void ShowNotImplemented(AppContext& ctx);

// Start folder of a file dialog for a file path kept in the settings: the folder part of the path
// with a trailing "/" when that folder exists, otherwise DataFolder.
QString GetInitialFolder(AppContext& ctx, const QString& filePath);

// The value with the number of decimals of a decimal-point code (1, 2, 3; every other code none),
// not scaled: 12.345 with code 2 gives "12.35".
QString FormatWithDecimals(double value, int code);

// Appends the text as one line to "program_info.txt" in DataFolder.
void AppendProgramInfo(AppContext& ctx, const QString& text);
// Writes the text as the whole content of "zapytanie.txt" in DataFolder.
void SaveSqlQueryText(AppContext& ctx, const QString& text);

} // namespace tervo
