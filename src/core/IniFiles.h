#pragma once

#include "core/FileWriter.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace tervo {

class AppContext;

// A run-time error of a file step, as the error boxes show it: its number and its description.
// Number 0 means no error.
struct FileError {
    int Number = 0;
    QString Description;
    // The file is there but was refused whole: too large, or not a regular file (a FIFO, a device).
    // Unlike a file that cannot be opened, which reads as a missing one, this is told to the user.
    bool Refused = false;
    bool isSet() const { return Number != 0; }
};

// Error numbers the file steps report.
inline constexpr int ErrOutOfMemory = 7;
inline constexpr int ErrSubscriptOutOfRange = 9;
inline constexpr int ErrInvalidCall = 5;
// ErrFileAccess and the other errors of a write: core/FileWriter.h.

// The largest settings or language file the program reads; a larger file is refused as a whole,
// so a stray huge file can neither exhaust the memory nor be rewritten half-read.
inline constexpr qint64 MaxTextFileBytes = 16 * 1024 * 1024;

// Reads the whole file into data, through ReadRegularFile. False, with the error set, when the file
// cannot be opened or read, is not a regular file (Refused, ErrFileAccess, naming what it is) or is
// larger than maxBytes (Refused, ErrOutOfMemory).
bool ReadWholeFile(const QString& path, qint64 maxBytes, QByteArray& data, FileError& error);

// The lines of an INI-form file, kept as they were written, so that writing one key changes only
// that key's line and the other lines, comments and the order stay as they are.
// A line "[name]" starts a section; a line "key=value" in a section is a key; lines starting with
// ";" and any other lines are kept and otherwise ignored. Sections and keys are matched without
// regard to case; when a section or a key occurs twice, the first one counts, for reading and
// for writing alike. The text is UTF-8; a line that is not valid UTF-8 is taken as Latin-1.
class IniDocument {
public:
    // Loads the file. A missing file gives an empty document and true; a file that cannot be read,
    // is not a regular file or is too large gives false with the error set (as ReadWholeFile).
    bool load(const QString& path, FileError& error);
    // The file existed when it was loaded.
    bool existed() const { return existed_; }

    bool hasSection(const QString& section) const { return findSection(section) >= 0; }
    // The value of the key (blanks around it removed), or nothing when the section or key is missing.
    std::optional<QString> value(const QString& section, const QString& key) const;
    // Every key of the section with its value, read in one pass; the names are in lower case.
    QHash<QString, QString> sectionValues(const QString& section) const;
    // The names of the keys of the section, in file order.
    QStringList keys(const QString& section) const;

    // Sets the key, adding the section and the key when they are missing. Line breaks in the value
    // become blanks: a value is one line, and a line break would start lines of its own (a new key
    // or section) in the file.
    void setValue(const QString& section, const QString& key, const QString& value);
    void addSection(const QString& section);
    void removeKey(const QString& section, const QString& key);
    void removeSection(const QString& section);

    // Writes the document whole to a temporary file in the same folder and renames it over the old
    // file, so that a crash or a full disk leaves either the old or the new file, never a part.
    // An existing file that is write-protected is left alone (false). The folder is not created.
    bool save(const QString& path, FileError& error) const;

private:
    int findSection(const QString& section) const;
    int sectionEnd(int header) const;
    int findKey(int header, const QString& key) const;

    QStringList lines_;
    QString eol_ = QStringLiteral("\n");
    bool bom_ = false;
    bool existed_ = false;
};

// The value of the key as the profile-string read gives it (see clsIniFiles::Value): the default when
// the section or key is missing, cut at a NUL character and to the read buffer. For reading several
// keys of a document loaded once.
QString ProfileValue(const IniDocument& doc, const QString& section, const QString& key, const QString& defaultValue);

// Access to one value of an INI-form file with the rules of the profile-string functions: set
// Path, Section, Key (and Default for a read), then read or assign Value.
// - A read gives at most 254 characters (longer values are cut), the default when the file, the
//   section or the key is missing, and the empty text for a key present with an empty value.
// - A write removes every NUL character from the value first, then writes the key, creating the
//   file, the section and the key as needed (the folder must exist). LastReturnCode is non-zero
//   when the write succeeded.
// A run-time error (a file refused whole: too large, or not a regular file) leaves its number and
// text in Error(); a read then gives the default and a write does nothing.
class clsIniFiles {
public:
    // Characters of the read buffer, the terminating NUL included.
    static constexpr int ReadBufferChars = 255;

    int LastReturnCode() const { return lastReturnCode_; }
    QString Default;
    QString Path;
    QString Key;
    QString Section;

    QString Value();
    // Writes the value; NUL characters are removed from the caller's own variable as well.
    void setValue(QString& value);
    void setValue(const QString& value);

    // Writes the text "0" as the value of Key.
    void DeleteValue();
    // Removes Section with all its keys.
    void DeleteSection();
    // The names of all keys of Section, each ended by a NUL character.
    QString INISection();
    // Removes Section; the assigned text is not written.
    void setINISection(const QString& ignored);

    const FileError& Error() const { return error_; }

private:
    // Loads Path for a read; false, with an empty document, when the file cannot be read.
    bool loadForRead(IniDocument& doc);
    // Loads Path for a change; false (nothing to be written) when the file cannot be read.
    bool loadForWrite(IniDocument& doc);
    void saveAfterWrite(const IniDocument& doc);

    int lastReturnCode_ = 0;
    FileError error_;
};

// The program's own settings file: the one it ships and seeds a new data folder with.
inline constexpr char ProgramIniFileName[] = "tervo.ini";

// Full path of the edition INI file: IniFileName inside DataFolder. Without an edition INI file in the
// data folder (deleted while the program was closed, or a data folder that could not be made) the
// program's own file takes its place there: read, it gives every default; written (the settings at the
// quit), it is made, and the next start finds it.
QString EditionIniPath(AppContext& ctx);

// Reads one value of the edition INI file. A run-time error shows the critical box "Error: ReadIni"
// with the error number and description (title "RazaraREZ Class") and gives "???".
QString ReadIni(AppContext& ctx, const QString& section, const QString& key, const QString& defaultValue);

// Writes one value of the edition INI file. A run-time error shows the box "Error: SaveIni" and
// gives false; a write that did not reach the file (the folder or the file cannot be written)
// gives false without a box and is logged.
bool SaveIni(AppContext& ctx, const QString& section, const QString& key, const QString& value);

// ---- Other files ----

// True when a plain file matches the path; the file-name part may hold the wildcards * and ?.
// Folders and hidden files do not count.
bool FileExists(const QString& path);

// Start folder of a file dialog for a file path kept in the settings: the folder part of the path
// with a trailing "/" when that folder exists, otherwise DataFolder.
QString GetInitialFolder(AppContext& ctx, const QString& filePath);

// Appends the text as one line to "program_info.txt" in DataFolder.
void AppendProgramInfo(AppContext& ctx, const QString& text);
// Writes the text as the whole content of "zapytanie.txt" in DataFolder.
void SaveSqlQueryText(AppContext& ctx, const QString& text);

} // namespace tervo
