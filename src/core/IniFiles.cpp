#include "IniFiles.h"

#include "AppContext.h"
#include "Conversions.h"
#include "CoreState.h"
#include "RegularFile.h"
#include "Ui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStringDecoder>

#include <algorithm>
#include <new>
#include <utility>

#include <cstdio>

namespace tervo {

namespace {

Q_LOGGING_CATEGORY(lcIni, "tervo.ini")

const QByteArray Utf8Bom("\xEF\xBB\xBF");

// "[name]" (blanks around allowed): true with the name, blanks around it removed.
bool parseSectionHeader(const QString& line, QString* name) {
    const QString t = line.trimmed();
    if (!t.startsWith(u'[')) {
        return false;
    }
    const qsizetype close = t.indexOf(u']');
    if (close < 0) {
        return false;
    }
    if (name != nullptr) {
        *name = t.mid(1, close - 1).trimmed();
    }
    return true;
}

// "key=value": true with the key and the value, blanks around each removed.
bool parseKeyLine(const QString& line, QString* key, QString* value) {
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'[')) {
        return false;
    }
    const qsizetype eq = t.indexOf(u'=');
    if (eq <= 0) {
        return false;
    }
    const QString k = t.left(eq).trimmed();
    if (k.isEmpty()) {
        return false;
    }
    if (key != nullptr) {
        *key = k;
    }
    if (value != nullptr) {
        *value = t.mid(eq + 1).trimmed();
    }
    return true;
}

bool sameName(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// Each line is UTF-8 when it is valid UTF-8 and Latin-1 otherwise, so that one stray byte on one line
// does not change how the other lines read.
QString decodeText(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size());
    qsizetype start = 0;
    while (start <= bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0) {
            end = bytes.size();
        }
        const QByteArrayView line(bytes.constData() + start, end - start);
        // A byte-order mark at the start of a line is part of that line (only the file's own, before
        // the first line, is taken off): the decoder keeps it, so a rewrite writes the line as it was.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
        const QString decoded = utf8.decode(line);
        text += utf8.hasError() ? QString::fromLatin1(line) : decoded;
        if (end == bytes.size()) {
            break;
        }
        text += u'\n';
        start = end + 1;
    }
    return text;
}

// A value stands on one line.
QString oneLine(QString value) {
    value.replace(u'\r', u' ');
    value.replace(u'\n', u' ');
    return value;
}

void showIniErrorBox(AppContext& ctx, LiteralText what, const FileError& error) {
    ctx.ui().message(what, u'\n' + QString::number(error.Number) + QStringLiteral(": ") + error.Description,
                     MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("RazaraREZ Class"));
}

FileError errorOf(const std::exception& e) {
    if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) {
        return {ErrOutOfMemory, QStringLiteral("Out of memory")};
    }
    return {ErrInvalidCall, QString::fromLocal8Bit(e.what())};
}

} // namespace

bool ReadWholeFile(const QString& path, qint64 maxBytes, QByteArray& data, FileError& error) {
    FileContents file = ReadRegularFile(path, maxBytes);
    switch (file.refusal) {
    case FileRefusal::None:
        data = std::move(file.data);
        return true;
    case FileRefusal::TooLarge:
        error = {ErrOutOfMemory, QStringLiteral("Out of memory: the file is larger than %1 bytes").arg(maxBytes),
                 true};
        return false;
    case FileRefusal::NotRegular:
        error = {ErrFileAccess, QStringLiteral("Path/File access error: ") + file.error, true};
        return false;
    case FileRefusal::CannotOpen:
    case FileRefusal::ReadFailed:
        break;
    }
    error = {ErrFileAccess, QStringLiteral("Path/File access error: ") + file.error};
    return false;
}

// ---- IniDocument ----

bool IniDocument::load(const QString& path, FileError& error) {
    lines_.clear();
    eol_ = QStringLiteral("\n");
    bom_ = false;
    existed_ = false;
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || info.isDir()) {
        return true;
    }
    existed_ = true;
    QByteArray bytes;
    if (!ReadWholeFile(path, MaxTextFileBytes, bytes, error)) {
        return false;
    }
    if (bytes.startsWith(Utf8Bom)) {
        bom_ = true;
        bytes.remove(0, Utf8Bom.size());
    }
    if (bytes.contains("\r\n")) {
        eol_ = QStringLiteral("\r\n");
    }
    QString text = decodeText(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (text.endsWith(u'\n')) {
        text.chop(1);
    }
    if (!text.isEmpty()) {
        lines_ = text.split(u'\n');
    }
    return true;
}

int IniDocument::findSection(const QString& section) const {
    QString name;
    for (int i = 0; i < lines_.size(); ++i) {
        if (parseSectionHeader(lines_.at(i), &name) && sameName(name, section)) {
            return i;
        }
    }
    return -1;
}

int IniDocument::sectionEnd(int header) const {
    for (int i = header + 1; i < lines_.size(); ++i) {
        if (parseSectionHeader(lines_.at(i), nullptr)) {
            return i;
        }
    }
    return static_cast<int>(lines_.size());
}

int IniDocument::findKey(int header, const QString& key) const {
    QString name;
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        if (parseKeyLine(lines_.at(i), &name, nullptr) && sameName(name, key)) {
            return i;
        }
    }
    return -1;
}

std::optional<QString> IniDocument::value(const QString& section, const QString& key) const {
    const int header = findSection(section);
    if (header < 0) {
        return std::nullopt;
    }
    const int line = findKey(header, key);
    if (line < 0) {
        return std::nullopt;
    }
    QString value;
    parseKeyLine(lines_.at(line), nullptr, &value);
    return value;
}

QHash<QString, QString> IniDocument::sectionValues(const QString& section) const {
    QHash<QString, QString> values;
    const int header = findSection(section);
    if (header < 0) {
        return values;
    }
    QString name;
    QString value;
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        if (parseKeyLine(lines_.at(i), &name, &value)) {
            const QString lower = name.toLower();
            if (!values.contains(lower)) {
                values.insert(lower, value); // the first of a repeated key counts
            }
        }
    }
    return values;
}

QStringList IniDocument::keys(const QString& section) const {
    QStringList names;
    const int header = findSection(section);
    if (header < 0) {
        return names;
    }
    QString name;
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        if (parseKeyLine(lines_.at(i), &name, nullptr)) {
            names << name;
        }
    }
    return names;
}

void IniDocument::addSection(const QString& section) {
    if (findSection(section) >= 0) {
        return;
    }
    if (!lines_.isEmpty() && !lines_.constLast().trimmed().isEmpty()) {
        lines_ << QString();
    }
    lines_ << u'[' + oneLine(section) + u']';
}

void IniDocument::setValue(const QString& section, const QString& key, const QString& value) {
    addSection(section);
    const int header = findSection(section);
    const QString text = oneLine(value);
    const int line = findKey(header, key);
    if (line >= 0) {
        // Keep the key as the file spells it.
        QString name;
        parseKeyLine(lines_.at(line), &name, nullptr);
        lines_[line] = name + u'=' + text;
        return;
    }
    // A new key goes after the section's last non-empty line.
    int last = header;
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        if (!lines_.at(i).trimmed().isEmpty()) {
            last = i;
        }
    }
    lines_.insert(last + 1, oneLine(key) + u'=' + text);
}

void IniDocument::removeKey(const QString& section, const QString& key) {
    const int header = findSection(section);
    if (header < 0) {
        return;
    }
    const int line = findKey(header, key);
    if (line >= 0) {
        lines_.removeAt(line);
    }
}

void IniDocument::removeSection(const QString& section) {
    const int header = findSection(section);
    if (header < 0) {
        return;
    }
    const int end = sectionEnd(header);
    lines_.remove(header, end - header);
}

bool IniDocument::save(const QString& path, FileError& error) const {
    const QFileInfo info(path);
    if (info.exists() && !info.isDir() && !info.isWritable()) {
        error = {ErrFileAccess, QStringLiteral("Path/File access error: %1 cannot be written").arg(path)};
        return false;
    }
    QByteArray bytes;
    if (bom_) {
        bytes = Utf8Bom;
    }
    for (const QString& line : lines_) {
        bytes += line.toUtf8();
        bytes += eol_.toLatin1();
    }
    // The new text goes to a temporary file beside the old one; only when all of it is on the
    // disk does it take the old file's name (a rename replaces the old file in one step). A file
    // reached through a link is replaced where it lies, and the link stays. A folder, a FIFO or a
    // device where the file goes is refused, named for what it is.
    FileWriter file(path, FileWriter::Mode::Replace, FileWriter::Flush::ToDisk);
    if (!file.open() || !file.writeAll(bytes) || !file.commit()) {
        error = {file.errorNumber(), QStringLiteral("Path/File access error: ") + file.errorString()};
        return false;
    }
    return true;
}

// ---- clsIniFiles ----

QString ProfileValue(const IniDocument& doc, const QString& section, const QString& key, const QString& defaultValue) {
    QString result = doc.value(section, key).value_or(defaultValue);
    const qsizetype nul = result.indexOf(QChar(0));
    if (nul >= 0) {
        result.truncate(nul);
    }
    constexpr int ReadBufferChars = clsIniFiles::ReadBufferChars;
    if (result.size() > ReadBufferChars - 1) {
        result.truncate(ReadBufferChars - 1);
        if (result.back().isHighSurrogate()) {
            result.chop(1);
        }
    }
    return result;
}

bool clsIniFiles::loadForRead(IniDocument& doc) {
    error_ = {};
    FileError loadError;
    // A file that cannot be opened reads like a missing one: every key gives its default. One that is
    // there and refused (too large, not a regular file) is an error of its own, in Error().
    if (!doc.load(Path, loadError)) {
        if (loadError.Refused) {
            error_ = loadError;
        }
        doc = IniDocument();
        return false;
    }
    return true;
}

QString clsIniFiles::Value() {
    IniDocument doc;
    loadForRead(doc);
    return ProfileValue(doc, Section, Key, Default);
}

bool clsIniFiles::loadForWrite(IniDocument& doc) {
    error_ = {};
    lastReturnCode_ = 0;
    FileError loadError;
    if (!doc.load(Path, loadError)) {
        // A file that cannot be read is never rewritten: its content would be lost.
        if (loadError.Refused) {
            error_ = loadError;
        }
        qCWarning(lcIni).noquote() << "Settings not written to" << Path << ":" << loadError.Description;
        return false;
    }
    return true;
}

void clsIniFiles::saveAfterWrite(const IniDocument& doc) {
    FileError saveError;
    if (doc.save(Path, saveError)) {
        lastReturnCode_ = 1;
    } else {
        qCWarning(lcIni).noquote() << "Settings not written to" << Path << ":" << saveError.Description;
    }
}

void clsIniFiles::setValue(QString& value) {
    value.remove(QChar(0));
    IniDocument doc;
    if (!loadForWrite(doc)) {
        return;
    }
    // A key that already holds the value is not written again: the file would only be rewritten and
    // flushed to the disk for nothing.
    if (doc.existed() && doc.value(Section, Key) == value && value == value.trimmed() &&
        !value.contains(u'\n') && !value.contains(u'\r')) {
        lastReturnCode_ = 1;
        return;
    }
    doc.setValue(Section, Key, value);
    saveAfterWrite(doc);
}

void clsIniFiles::setValue(const QString& value) {
    QString copy = value;
    setValue(copy);
}

void clsIniFiles::DeleteValue() {
    setValue(QStringLiteral("0"));
}

void clsIniFiles::DeleteSection() {
    IniDocument doc;
    if (!loadForWrite(doc)) {
        return;
    }
    if (!doc.hasSection(Section)) {
        lastReturnCode_ = 1;
        return;
    }
    doc.removeSection(Section);
    saveAfterWrite(doc);
}

QString clsIniFiles::INISection() {
    IniDocument doc;
    if (!loadForRead(doc)) {
        return {};
    }
    QString names;
    for (const QString& key : doc.keys(Section)) {
        names += key + QChar(0);
    }
    return names;
}

void clsIniFiles::setINISection(const QString& ignored) {
    Q_UNUSED(ignored);
    DeleteSection();
}

// ---- ReadIni / SaveIni ----

QString EditionIniPath(AppContext& ctx) {
    const CoreState& core = ctx.get<CoreState>();
    const QString name = core.IniFileName.isEmpty() ? QString::fromLatin1(ProgramIniFileName) : core.IniFileName;
    return core.DataFolder + u'/' + name;
}

QString ReadIni(AppContext& ctx, const QString& section, const QString& key, const QString& defaultValue) {
    QString result = QStringLiteral("???");
    FileError error;
    try {
        clsIniFiles ini;
        ini.Path = EditionIniPath(ctx);
        ini.Section = section;
        ini.Key = key;
        ini.Default = defaultValue;
        const QString value = ini.Value();
        error = ini.Error();
        if (!error.isSet()) {
            result = value;
        }
    } catch (const std::exception& e) {
        error = errorOf(e);
    }
    if (error.isSet()) {
        showIniErrorBox(ctx, "Error: ReadIni", error);
        return QStringLiteral("???");
    }
    return result;
}

bool SaveIni(AppContext& ctx, const QString& section, const QString& key, const QString& value) {
    FileError error;
    bool written = false;
    try {
        clsIniFiles ini;
        ini.Path = EditionIniPath(ctx);
        ini.Section = section;
        ini.Key = key;
        ini.setValue(value);
        error = ini.Error();
        written = ini.LastReturnCode() != 0;
    } catch (const std::exception& e) {
        error = errorOf(e);
    }
    if (error.isSet()) {
        showIniErrorBox(ctx, "Error: SaveIni", error);
        return false;
    }
    return written;
}

// ---- Other files ----

namespace {

// Opens a file of the data folder, writes the text and reports a failure with the box the file
// writers share.
void WriteDataFile(AppContext& ctx, const QString& fileName, const QByteArray& data, FileWriter::Mode mode) {
    FileWriter file(QDir(ctx.get<CoreState>().DataFolder).filePath(fileName), mode);
    if (!file.open() || !file.writeAll(data) || !file.commit()) {
        ctx.ui().message("Cos nie tak z dostepem do pliku", MsgButtons::Ok, MsgIcon::Information,
                         QStringLiteral("Zapisywanie zapytania SQL do pliku"));
    }
}

} // namespace

bool FileExists(const QString& path) {
    const QString name = GetFileNameOfPath(path);
    if (name.isEmpty()) {
        return false;
    }
    const QString folder = path.left(path.size() - name.size());
    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    return !dir.entryList({name}, QDir::Files | QDir::CaseSensitive).isEmpty();
}

QString GetInitialFolder(AppContext& ctx, const QString& filePath) {
    const QString folder = filePath.left(filePath.lastIndexOf(u'/') + 1);
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
        return folder;
    }
    return ctx.get<CoreState>().DataFolder;
}

void AppendProgramInfo(AppContext& ctx, const QString& text) {
    WriteDataFile(ctx, QStringLiteral("program_info.txt"), (text + u'\n').toUtf8(), FileWriter::Mode::Append);
}

void SaveSqlQueryText(AppContext& ctx, const QString& text) {
    WriteDataFile(ctx, QStringLiteral("zapytanie.txt"), text.toUtf8(), FileWriter::Mode::Overwrite);
}

} // namespace tervo
