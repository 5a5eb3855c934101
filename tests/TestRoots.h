#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <optional>
#include <utility>
#include <vector>

namespace tervo::test {

// The folders a test may write to, in one temporary folder that goes with the object: the home and
// the per-user folders under it, the runtime folder, the program's data root (TERVO_DATA_ROOT), the
// temporary folder (TMPDIR), and the current folder (the temporary folder itself, which no test
// removes): a window that offers the current folder (the folder picker) writes into the test's own
// folder, never into the build folder that the test programs ctest runs side by side share. The
// program folder is the executable's (TERVO_PROGRAM_FOLDER unset): the build puts the test programs
// beside the program's own files. While the object lives the environment and the current folder point
// there; afterwards they are as they were. The test main gives the whole test program one set and
// every test one of its own.
class TestRoots {
public:
    TestRoots() {
        if (!dir_.isValid())
            return;
        const QString root = dir_.path();
        for (const char* name : {"XDG_RUNTIME_DIR", "TERVO_DATA_ROOT", "TMPDIR", "TERVO_PROGRAM_FOLDER",
                                 "TERVO_SERIAL_FOLDER"})
            save(name);
        qunsetenv("TERVO_PROGRAM_FOLDER");
        SetHome(root + QStringLiteral("/home"), &saved_);
        const QString runtime = root + QStringLiteral("/runtime");
        QDir().mkpath(runtime);
        // The runtime folder must be the user's alone.
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        QDir().mkpath(root + QStringLiteral("/data"));
        qputenv("TERVO_DATA_ROOT", QFile::encodeName(root + QStringLiteral("/data")));
        QDir().mkpath(root + QStringLiteral("/tmp"));
        qputenv("TMPDIR", QFile::encodeName(root + QStringLiteral("/tmp")));
        // The serial ports the program lists and may open are the simulated units' lines, which are
        // made under the temporary folder: never a device of the machine the test runs on.
        qputenv("TERVO_SERIAL_FOLDER", QFile::encodeName(root));
        oldCurrent_ = QDir::currentPath();
        QDir::setCurrent(root);
    }
    ~TestRoots() {
        if (!oldCurrent_.isEmpty())
            QDir::setCurrent(oldCurrent_);
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                qputenv(it->first.constData(), *it->second);
            else
                qunsetenv(it->first.constData());
        }
    }
    TestRoots(const TestRoots&) = delete;
    TestRoots& operator=(const TestRoots&) = delete;

    bool valid() const { return dir_.isValid(); }
    QString path() const { return dir_.path(); }

    using SavedVariables = std::vector<std::pair<QByteArray, std::optional<QByteArray>>>;

    // Points HOME at the folder and the per-user folders at their usual places under it, creating
    // them; the former values are added to `saved` when given.
    static void SetHome(const QString& home, SavedVariables* saved = nullptr) {
        const std::pair<const char*, const char*> folders[] = {{"HOME", ""},
                                                               {"XDG_CONFIG_HOME", "/.config"},
                                                               {"XDG_DATA_HOME", "/.local/share"},
                                                               {"XDG_CACHE_HOME", "/.cache"}};
        for (const auto& [name, below] : folders) {
            if (saved)
                saved->emplace_back(name, Current(name));
            const QString folder = home + QLatin1String(below);
            QDir().mkpath(folder);
            qputenv(name, QFile::encodeName(folder));
        }
    }

private:
    static std::optional<QByteArray> Current(const char* name) {
        return qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
    }
    void save(const char* name) { saved_.emplace_back(name, Current(name)); }

    QTemporaryDir dir_{QDir::tempPath() + QStringLiteral("/tervo-test-XXXXXX")};
    SavedVariables saved_;
    QString oldCurrent_;
};

// Points the program's common data folder (TERVO_DATA_ROOT) at a fresh folder for the object's life.
class DataRoot {
public:
    DataRoot() : old_(qgetenv("TERVO_DATA_ROOT")) { qputenv("TERVO_DATA_ROOT", dir_.path().toUtf8()); }
    ~DataRoot() {
        if (old_.isNull())
            qunsetenv("TERVO_DATA_ROOT");
        else
            qputenv("TERVO_DATA_ROOT", old_);
    }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QByteArray old_;
};

// Points the program folder (TERVO_PROGRAM_FOLDER, as the program reads it) at a folder for the object's
// life: a program installed elsewhere, with the files the test puts there.
class ProgramFolderAt {
public:
    explicit ProgramFolderAt(const QString& folder) : old_(qgetenv("TERVO_PROGRAM_FOLDER")) {
        qputenv("TERVO_PROGRAM_FOLDER", QFile::encodeName(folder));
    }
    ~ProgramFolderAt() {
        if (old_.isNull())
            qunsetenv("TERVO_PROGRAM_FOLDER");
        else
            qputenv("TERVO_PROGRAM_FOLDER", old_);
    }
    ProgramFolderAt(const ProgramFolderAt&) = delete;
    ProgramFolderAt& operator=(const ProgramFolderAt&) = delete;

private:
    QByteArray old_;
};

} // namespace tervo::test
