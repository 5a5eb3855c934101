#pragma once

// A small FTP client on libcurl for the bench test of the display/communication module's FTP server:
// log in, then fetch one file over the same connection.

#include <QString>

#include <memory>

namespace tervo {

class AppContext;

// Where the module's FTP server is and what the test fetches: INI section "ModulXDP", keys "Server",
// "Port", "User", "Password" and "LocalFile" (a relative local file lies in the data folder). The
// password is only ever handed to libcurl: never shown, logged or written anywhere.
struct FtpSettings {
    QString server;
    int port = 21;
    QString user;
    QString password;
    QString remoteFile;
    QString localFile; // absolute
};
inline constexpr char FtpSection[] = "ModulXDP";
FtpSettings ReadFtpSettings(AppContext& ctx);
// False when the user name or the password holds a control character (a line break, a tab, ...):
// sent in the login it would end the command and start another one on the server.
bool FtpCredentialsAllowed(const FtpSettings& settings);

// One FTP session: its handle lives from connect until the next connect, close or the end of the
// object, on every path. Calls block until the server has answered or a time limit ran out.
class FtpClient {
public:
    FtpClient();
    ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    // Opens a new session in place of the previous one and logs in (passive mode, no proxy). 0 when
    // the login succeeded, else libcurl's error number; after a failure nothing stays open. Credentials
    // with control characters are refused with CURLE_LOGIN_DENIED before anything is sent.
    int connect(const FtpSettings& settings);
    bool connected() const;
    // Fetches the remote file over the session into the local file, which it replaces only once the
    // whole file has arrived. 0 or libcurl's error number (23 when the local file cannot be written).
    int download(const QString& remoteFile, const QString& localFile);
    // Releases the session.
    void close();

private:
    struct Session;
    std::unique_ptr<Session> session_;
};

// The box text of a failed FTP call, before the call's error code.
inline constexpr char FtpErrorHead[] = "FTP error-code: ";

} // namespace tervo
