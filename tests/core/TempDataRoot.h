#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// A fresh common application data folder for one test: TERVO_DATA_ROOT points into a temporary
// folder while the object lives (the registry store and the user's font folder lie under it too).
class TempDataRoot {
public:
    TempDataRoot() : had_(qEnvironmentVariableIsSet("TERVO_DATA_ROOT")), old_(qgetenv("TERVO_DATA_ROOT")) {
        qputenv("TERVO_DATA_ROOT", dir_.path().toLocal8Bit());
    }
    ~TempDataRoot() {
        if (had_) {
            qputenv("TERVO_DATA_ROOT", old_);
        } else {
            qunsetenv("TERVO_DATA_ROOT");
        }
    }
    TempDataRoot(const TempDataRoot&) = delete;
    TempDataRoot& operator=(const TempDataRoot&) = delete;

    QString path() const { return dir_.path(); }
    QString file(const QString& relative) const { return dir_.path() + u'/' + relative; }

private:
    QTemporaryDir dir_;
    bool had_;
    QByteArray old_;
};

inline void writeBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(path.left(path.lastIndexOf(u'/')));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        f.write(bytes);
    }
}

inline QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
