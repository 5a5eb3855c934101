/*
 * Opens a compiled help file through the chm library and hands out its objects as byte arrays. An
 * instance is made only around a handle that chm_open returned, and the destructor closes it, so
 * the other methods use handle_ without a test. The search for the start page goes through read
 * too, both for the "#SYSTEM" records and to test that a candidate page exists, so the size limit
 * holds there as well.
 */
#include "app/ChmFile.h"

#include "core/RegularFile.h"

#include <QFile>

#include <chm_lib.h>

namespace tervo {

namespace {

// The "#SYSTEM" object: a 4-byte version, then records of a 16-bit code, a 16-bit length and that
// many bytes, little-endian. Code 2 holds the default topic as a NUL-ended text.
constexpr int DefaultTopicCode = 2;

// The caller makes sure that at + 1 lies inside the data. The casts keep a byte of 128 or more
// from turning negative where char is signed; the bytes 4 and 1 give 4 + 256 = 260.
int Word(const QByteArray& data, qsizetype at) {
    return static_cast<uint8_t>(data[at]) | (static_cast<uint8_t>(data[at + 1]) << 8);
}

bool IsPagePath(const QString& path) {
    return path.endsWith(QLatin1String(".html"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".htm"), Qt::CaseInsensitive);
}

int CollectFirstPage(chmFile*, chmUnitInfo* ui, void* context) {
    const QString path = QString::fromUtf8(ui->path);
    if (!IsPagePath(path))
        return CHM_ENUMERATOR_CONTINUE;
    *static_cast<QString*>(context) = path;
    // This result ends the enumeration, so the first page met is the one kept.
    return CHM_ENUMERATOR_SUCCESS;
}

} // namespace

std::unique_ptr<ChmFile> ChmFile::open(const QString& path) {
    // The help library opens the file by its name and would wait on a FIFO for a writer: only a
    // regular file is handed to it.
    if (!IsRegularFile(path))
        return nullptr;
    chmFile* handle = chm_open(QFile::encodeName(path).constData());
    if (handle == nullptr)
        return nullptr;
    return std::unique_ptr<ChmFile>(new ChmFile(handle));
}

ChmFile::~ChmFile() {
    chm_close(handle_);
}

std::optional<QByteArray> ChmFile::read(const QString& path) const {
    const QString objectPath = path.startsWith(u'/') ? path : QLatin1Char('/') + path;
    chmUnitInfo ui{};
    if (chm_resolve_object(handle_, objectPath.toUtf8().constData(), &ui) != CHM_RESOLVE_SUCCESS)
        return std::nullopt;
    if (ui.length > static_cast<LONGUINT64>(MaxObjectBytes))
        return std::nullopt;
    QByteArray data(static_cast<qsizetype>(ui.length), '\0');
    if (ui.length == 0)
        return data;
    const LONGINT64 got =
        chm_retrieve_object(handle_, &ui, reinterpret_cast<unsigned char*>(data.data()), 0, ui.length);
    // A partial read counts as a missing object, so no caller gets a half-filled array.
    if (got != static_cast<LONGINT64>(ui.length))
        return std::nullopt;
    return data;
}

QString ChmFile::topicOfSystemFile() const {
    const auto system = read(QStringLiteral("/#SYSTEM"));
    if (!system)
        return {};
    const QByteArray& data = *system;
    qsizetype at = 4;
    while (at + 4 <= data.size()) {
        const int code = Word(data, at);
        const int length = Word(data, at + 2);
        at += 4;
        // A record that runs past the data ends the search: with 20 bytes in all, a length of 13
        // at offset 8 would need 21.
        if (at + length > data.size())
            break;
        if (code == DefaultTopicCode) {
            QByteArray topic = data.mid(at, length);
            const qsizetype end = topic.indexOf('\0');
            if (end >= 0)
                topic.truncate(end);
            return QString::fromUtf8(topic);
        }
        at += length;
    }
    return {};
}

QString ChmFile::firstPage() const {
    QString page;
    chm_enumerate(handle_, CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES, CollectFirstPage, &page);
    return page;
}

QString ChmFile::defaultTopic() const {
    QString topic = topicOfSystemFile();
    if (!topic.isEmpty()) {
        if (!topic.startsWith(u'/'))
            topic.prepend(u'/');
        // The topic named by the file counts only when it can be read; otherwise the index pages
        // get their turn.
        if (read(topic))
            return topic;
    }
    for (const char* index : {"/index.html", "/index.htm"})
        if (read(QString::fromLatin1(index)))
            return QString::fromLatin1(index);
    return firstPage();
}

} // namespace tervo
