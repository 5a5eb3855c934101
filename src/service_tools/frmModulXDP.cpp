/*
 * Builds a small window that logs in to an FTP server and downloads one file, showing the outcome
 * in message boxes. FtpConnected links the steps: a connect attempt sets or clears it, a download
 * is refused while it is false, and unloading clears it. Both steps read the settings for
 * themselves and judge success by comparing a libcurl result code with CURLE_OK.
 */
#include "service_tools/frmModulXDP.h"

#include "core/AppContext.h"
#include "core/Ui.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"

#include <QGroupBox>
#include <QPushButton>

#include <curl/curl.h>

namespace tervo {

frmModulXDP::frmModulXDP(AppContext& ctx, QWidget* parent) : ServiceWindow(ctx, parent, OnClose::Nothing) {
    DesignWindow(this, WindowName::frmModulXDP, 4200, 2160, Caption::Literal("Modul XDP"));
    // Rectangles are left, top, width, height, and the three FTP buttons are measured from the
    // frame. Their gaps are 120: 120 + 1155 + 120 = 1395. The frame and the Close button both end
    // at 4080 (120 + 3960 and 2880 + 1200), so a width change must keep these sums.
    Place(frmFTP, this, "frmFTP", {120, 120, 3960, 900}, Caption::Literal("FTP"));
    Place(btnFtpConnect, frmFTP, "btnFtpConnect", {120, 360, 1155, 375}, Caption::Literal("Connect"));
    Place(btnFtpGet, frmFTP, "btnFtpGet", {1395, 360, 1155, 375}, Caption::Literal("Get"));
    Place(btnFtpSend, frmFTP, "btnFtpSend", {2670, 360, 1155, 375}, Caption::Literal("Send"));
    Place(btnClose, this, "btnClose", {2880, 1200, 1200, 375}, Caption::Literal("Close"));
    connect(btnFtpConnect, &QPushButton::clicked, this, &frmModulXDP::btnFtpConnect_Click);
    connect(btnFtpGet, &QPushButton::clicked, this, &frmModulXDP::btnFtpGet_Click);
    connect(btnFtpSend, &QPushButton::clicked, this, &frmModulXDP::btnFtpSend_Click);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    LocaliseWindow(ctx_, this);
}

void frmModulXDP::btnFtpConnect_Click() {
    ConnectFtp();
}

void frmModulXDP::btnFtpGet_Click() {
    GetFtpFile();
}

void frmModulXDP::btnFtpSend_Click() {
    ctx_.ui().message("s");
}

void frmModulXDP::ConnectFtp() {
    const FtpSettings settings = ReadFtpSettings(ctx_);
    if (!FtpCredentialsAllowed(settings)) {
        // Refused settings also end an earlier session, so Get cannot go on using a login made
        // with previous settings.
        FtpSession.close();
        FtpConnected = false;
        ctx_.ui().messageWithKeys(QStringLiteral("frmModulXDP_001"), ctx_.text(QStringLiteral("frmModulXDP_001")), {},
                                  {}, MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    const int code = FtpSession.connect(settings);
    // Assigned before the early return below, so a failed start also clears a true value left by
    // an earlier Connect.
    FtpConnected = code == CURLE_OK;
    // Without a handle of its own the session could not even start: nothing to tell the user.
    if (code == CURLE_FAILED_INIT)
        return;
    if (FtpConnected)
        ctx_.ui().message("Nawiazano polaczenie z serwerem FTP: ",
                          settings.server + QStringLiteral("\r\nLogin: ") + settings.user);
    else
        ctx_.ui().message(FtpErrorHead, QString::number(code));
}

void frmModulXDP::GetFtpFile() {
    if (!FtpConnected) {
        ctx_.ui().message("Brak polaczania FTP.");
        return;
    }
    const FtpSettings settings = ReadFtpSettings(ctx_);
    // A failed download leaves FtpConnected true, so Get can be tried again without a new Connect.
    const int code = FtpSession.download(settings.remoteFile, settings.localFile);
    if (code == CURLE_OK)
        ctx_.ui().message("ZASSANO PLIK");
    else
        ctx_.ui().message(FtpErrorHead, QString::number(code));
}

// Closes the session whoever asked for the unload, and clears the flag with it so that Get needs a
// new Connect afterwards.
bool frmModulXDP::Unload(bool) {
    FtpSession.close();
    FtpConnected = false;
    return true;
}

} // namespace tervo
