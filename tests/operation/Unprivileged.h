#pragma once

// Root may write any file whatever its mode, so a file made read-only with chmod is still written by
// a test that runs as root. While an Unprivileged object lives, a test process that runs as root runs
// as the user and group "nobody" (real and effective ids, no supplementary groups): a file or folder
// without write permission then really cannot be written. The saved ids stay root's, so the
// destructor returns to root. A process that is not root already meets the permissions as they are.

#include <QFile>
#include <QString>

#include <grp.h>
#include <sys/types.h>
#include <unistd.h>

#include <vector>

namespace tervo::test {

class Unprivileged {
public:
    static constexpr uid_t Nobody = 65534;

    Unprivileged() {
        if (geteuid() != 0)
            return;
        const int count = getgroups(0, nullptr);
        groups_.resize(static_cast<std::size_t>(count > 0 ? count : 0));
        if (count > 0)
            getgroups(count, groups_.data());
        dropped_ = setgroups(0, nullptr) == 0 && setresgid(Nobody, Nobody, static_cast<gid_t>(-1)) == 0 &&
                   setresuid(Nobody, Nobody, static_cast<uid_t>(-1)) == 0;
    }
    ~Unprivileged() {
        if (!dropped_)
            return;
        if (setresuid(0, 0, static_cast<uid_t>(-1)) == 0) {
            (void)setresgid(0, 0, static_cast<gid_t>(-1));
            (void)setgroups(groups_.size(), groups_.data());
        }
    }
    Unprivileged(const Unprivileged&) = delete;
    Unprivileged& operator=(const Unprivileged&) = delete;

    // True when the permissions of files now hold for this process.
    bool holds() const { return dropped_ || getuid() != 0; }

    // A template for a temporary folder that "nobody" can reach: in the system's shared temporary
    // folder, as the test's own temporary folder lies under folders only root may enter.
    static QString ReachableTemplate() { return QStringLiteral("/tmp/tervo-unprivileged-XXXXXX"); }

    // Read and search permission for everybody, write permission for nobody.
    static bool MakeReadOnly(const QString& path, bool folder) {
        QFile::Permissions p = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
        if (folder)
            p |= QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
        return QFile::setPermissions(path, p);
    }

private:
    bool dropped_ = false;
    std::vector<gid_t> groups_;
};

} // namespace tervo::test
