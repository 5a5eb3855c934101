#include "service_tools/FtpClient.h"

#include "core/AppContext.h"
#include "core/CoreState.h"
#include "core/IniFiles.h"

#include <QDir>
#include <QSaveFile>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>

namespace tervo {

namespace {

constexpr long ConnectTimeoutSeconds = 15;
constexpr long ResponseTimeoutSeconds = 30;
// A transfer that moves less than one byte a second for a minute is given up.
constexpr long LowSpeedSeconds = 60;

// The module's test server on the bench network; a setting overrides it.
const char* const DefaultServer = "192.168.0.100";
const char* const DefaultUser = "KOLVA";
const char* const DefaultPassword = "917263";
const char* const RemoteFile = "kompresja.xlsx";
const char* const DefaultLocalFile = "test.xlsx";

// libcurl is set up once for the whole program, before the first handle.
bool CurlReady() {
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

QByteArray FtpUrl(const QString& server, int port, const QString& path) {
    QUrl url;
    url.setScheme(QStringLiteral("ftp"));
    url.setHost(server);
    url.setPort(port);
    url.setPath(QLatin1Char('/') + path);
    return url.toEncoded();
}

size_t WriteToFile(char* data, size_t size, size_t count, void* file) {
    const qint64 n = static_cast<qint64>(size * count);
    return static_cast<QSaveFile*>(file)->write(data, n) == n ? size * count : 0;
}

} // namespace

FtpSettings ReadFtpSettings(AppContext& ctx) {
    const QString section = QString::fromLatin1(FtpSection);
    const auto read = [&](const char* key, const QString& def) {
        return ReadIni(ctx, section, QString::fromLatin1(key), def).trimmed();
    };
    FtpSettings s;
    s.server = read("Server", QString::fromLatin1(DefaultServer));
    bool ok = false;
    const int port = read("Port", QStringLiteral("21")).toInt(&ok);
    s.port = ok && port > 0 && port < 65536 ? port : 21;
    s.user = read("User", QString::fromLatin1(DefaultUser));
    s.password = ReadIni(ctx, section, QStringLiteral("Password"), QString::fromLatin1(DefaultPassword));
    s.remoteFile = QString::fromLatin1(RemoteFile);
    const QString local = read("LocalFile", QString::fromLatin1(DefaultLocalFile));
    s.localFile = QDir::cleanPath(QDir(ctx.get<CoreState>().DataFolder).absoluteFilePath(local));
    return s;
}

bool FtpCredentialsAllowed(const FtpSettings& settings) {
    const auto clean = [](const QString& text) {
        return std::none_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
    };
    return clean(settings.user) && clean(settings.password);
}

struct FtpClient::Session {
    CURL* handle = nullptr;
    QString server;
    int port = 21;
    bool loggedIn = false;

    Session() : handle(CurlReady() ? curl_easy_init() : nullptr) {}
    ~Session() {
        if (handle != nullptr)
            curl_easy_cleanup(handle);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
};

FtpClient::FtpClient() = default;
FtpClient::~FtpClient() = default;

int FtpClient::connect(const FtpSettings& settings) {
    session_.reset();
    if (!FtpCredentialsAllowed(settings))
        return CURLE_LOGIN_DENIED;
    auto s = std::make_unique<Session>();
    if (s->handle == nullptr)
        return CURLE_FAILED_INIT;
    s->server = settings.server;
    s->port = settings.port;
    CURL* h = s->handle;
    const QByteArray user = settings.user.toUtf8();
    const QByteArray password = settings.password.toUtf8();
    const QByteArray url = FtpUrl(settings.server, settings.port, QString());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, ConnectTimeoutSeconds);
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, ResponseTimeoutSeconds);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, LowSpeedSeconds);
    // libcurl copies the texts it is given.
    curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
    // The server's folder without a listing: log in and nothing more.
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    const CURLcode code = curl_easy_perform(h);
    if (code != CURLE_OK)
        return code;
    s->loggedIn = true;
    session_ = std::move(s);
    return CURLE_OK;
}

bool FtpClient::connected() const {
    return session_ != nullptr && session_->loggedIn;
}

int FtpClient::download(const QString& remoteFile, const QString& localFile) {
    if (!connected())
        return CURLE_FAILED_INIT;
    QSaveFile file(localFile);
    if (!file.open(QIODevice::WriteOnly))
        return CURLE_WRITE_ERROR;
    CURL* h = session_->handle;
    const QByteArray url = FtpUrl(session_->server, session_->port, remoteFile);
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteToFile);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &file);
    const CURLcode code = curl_easy_perform(h);
    // The handle must not keep pointing at the file, which ends here.
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, nullptr);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, nullptr);
    if (code != CURLE_OK) {
        file.cancelWriting();
        return code;
    }
    return file.commit() ? CURLE_OK : CURLE_WRITE_ERROR;
}

void FtpClient::close() {
    session_.reset();
}

QString FtpErrorText(int code) {
    return QStringLiteral("FTP error-code: ") + QString::number(code);
}

} // namespace tervo
