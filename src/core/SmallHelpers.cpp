/*
 * Helpers that quiet caught errors, show a message box, pick a dialog's start folder, format
 * numbers and write two text files. Both file writers go through one function that builds the path
 * from DataFolder in CoreState, so that folder must be set before they are called. A failed write
 * ends in a message box and a normal return, so the caller does not learn of it.
 */
#include "SmallHelpers.h"

#include "AppContext.h"
#include "Conversions.h"
#include "CoreState.h"
#include "Ui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

namespace tervo {

namespace {

Q_LOGGING_CATEGORY(lcProcError, "tervo.procerror")

// Opens a file of the data folder, writes the text and reports a failure with the box the file
// writers share.
void WriteDataFile(AppContext& ctx, const QString& fileName, const QByteArray& data,
                   QIODevice::OpenMode mode) {
    QFile file(QDir(ctx.get<CoreState>().DataFolder).filePath(fileName));
    bool ok = file.open(mode);
    if (ok) {
        ok = file.write(data) == data.size();
        // flush() stands before ok so that it runs even after a short write; buffered bytes may
        // fail only here.
        ok = file.flush() && ok;
        file.close();
        // Checked after close(), so an error while closing counts as well.
        ok = ok && file.error() == QFileDevice::NoError;
    }
    if (!ok) {
        ctx.ui().message(QStringLiteral("Cos nie tak z dostepem do pliku"), MsgButtons::Ok,
                         MsgIcon::Information, QStringLiteral("Zapisywanie zapytania SQL do pliku"));
    }
}

} // namespace

void HandleProcError(const QString& procName, QString& pendingError, bool keep) {
    if (pendingError.isEmpty() || keep) {
        return;
    }
    qCDebug(lcProcError).noquote() << procName << "failed:" << pendingError;
    pendingError.clear();
}

void ShowNotImplemented(AppContext& ctx) {
    ctx.ui().message(QStringLiteral("Not implemented yet"), MsgButtons::Ok, MsgIcon::Warning);
}

QString GetInitialFolder(AppContext& ctx, const QString& filePath) {
    // Without a slash lastIndexOf gives -1, so left(0) is empty and DataFolder is used; "/a/b.txt"
    // gives "/a/".
    const QString folder = filePath.left(filePath.lastIndexOf(u'/') + 1);
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
        return folder;
    }
    return ctx.get<CoreState>().DataFolder;
}

QString FormatWithDecimals(double value, int code) {
    switch (code) {
    // For these codes the code itself is the number of decimals.
    case 1:
    case 2:
    case 3:
        return FormatFixed(value, code);
    default:
        return FormatFixed(value, 0);
    }
}

void AppendProgramInfo(AppContext& ctx, const QString& text) {
    WriteDataFile(ctx, QStringLiteral("program_info.txt"), (text + u'\n').toUtf8(),
                  QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
}

void SaveSqlQueryText(AppContext& ctx, const QString& text) {
    WriteDataFile(ctx, QStringLiteral("zapytanie.txt"), text.toUtf8(),
                  QIODevice::WriteOnly | QIODevice::Truncate);
}

} // namespace tervo
