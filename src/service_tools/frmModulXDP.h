#pragma once

#include "link/ServiceWindow.h"
#include "service_tools/FtpClient.h"

class QGroupBox;
class QPushButton;

namespace tervo {

class AppContext;

// The bench test of the display/communication module's FTP server: Connect logs in to the server of
// the settings, Get fetches the test file over that connection into the local file.
class frmModulXDP : public ServiceWindow {
    Q_OBJECT
public:
    explicit frmModulXDP(AppContext& ctx, QWidget* parent = nullptr);

    QGroupBox* frmFTP = nullptr;
    QPushButton* btnFtpConnect = nullptr;
    QPushButton* btnFtpGet = nullptr;
    QPushButton* btnFtpSend = nullptr;
    QPushButton* btnClose = nullptr;

    // The last Connect logged in.
    bool FtpConnected = false;
    // The session of the last Connect, with its connection.
    FtpClient FtpSession;

    void btnFtpConnect_Click();
    void btnFtpGet_Click();
    void btnFtpSend_Click();

protected:
    bool Unload(bool byProgram) override;

private:
    void ConnectFtp();
    void GetFtpFile();
};

} // namespace tervo
