#pragma once

// A stand-in for the outside flash loader: a shell script that writes its arguments, one NUL after
// each, to a file beside itself ("<script>.args"), prints a line and ends with a chosen exit code.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

namespace tervo::test {

// Writes the script "stub loader" into the folder; its path, or nothing when it cannot be written.
inline QString WriteStubLoader(const QString& folder, int exitCode, const QByteArray& printed) {
    const QString path = QDir(folder).filePath(QStringLiteral("stub loader"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write("#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$0.args\"\necho \"" + printed + "\"\nexit " +
            QByteArray::number(exitCode) + "\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// The arguments of the stub's last run; nothing when it has not run.
inline QStringList StubArguments(const QString& stub) {
    QFile f(stub + QStringLiteral(".args"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList args;
    for (const QByteArray& a : f.readAll().split('\0'))
        args << QString::fromUtf8(a);
    args.removeLast(); // after the last NUL
    return args;
}

} // namespace tervo::test
