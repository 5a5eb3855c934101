#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

struct chmFile;

namespace tervo {

// Read access to a compiled help file (.chm) through the chm library: its pages and pictures by
// their path inside the file ("/index.html"), and the page it opens at.
class ChmFile {
public:
    // The largest object read from a help file; a larger one counts as missing, so that a damaged
    // file cannot ask for an allocation of any size.
    static constexpr qint64 MaxObjectBytes = 32 * 1024 * 1024;

    // Null when the file cannot be opened as a compiled help file.
    static std::unique_ptr<ChmFile> open(const QString& path);
    ~ChmFile();
    ChmFile(const ChmFile&) = delete;
    ChmFile& operator=(const ChmFile&) = delete;

    // The object at the path ("/" added in front when missing); nothing when the file has none.
    std::optional<QByteArray> read(const QString& path) const;

    // Path of the page the help opens at: the default topic the file names, or else "/index.html"
    // or "/index.htm" when present, or else the first page of the file; empty when it has no page.
    QString defaultTopic() const;

private:
    explicit ChmFile(chmFile* handle) : handle_(handle) {}
    QString topicOfSystemFile() const;
    QString firstPage() const;

    chmFile* handle_;
};

} // namespace tervo
