#include "service_tools/FtpClient.h"

#include "core/AppContext.h"
#include "core/CoreState.h"
#include "core/FileWriter.h"
#include "core/IniFiles.h"

#include <QDir>
#include <QUrl>

#include <curl/curl.h>

#include <dlfcn.h>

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

// libcurl, loaded when the first FTP session needs it and set up once for the whole program. Linked
// into the program, it and the libraries it brings (TLS, Kerberos, LDAP, SSH, ...) would be loaded and
// set up at every start, which costs the start tens of milliseconds for a bench test few users run.
struct CurlLibrary {
    decltype(&curl_easy_init) init = nullptr;
    decltype(&curl_easy_setopt) setopt = nullptr;
    decltype(&curl_easy_perform) perform = nullptr;
    decltype(&curl_easy_cleanup) cleanup = nullptr;
    bool ready = false;
};

template <class F> bool Resolve(void* library, const char* name, F& function) {
    function = reinterpret_cast<F>(::dlsym(library, name));
    return function != nullptr;
}

// The library, or one that is not ready when it cannot be loaded or set up (every session then fails
// as one that libcurl could not start).
const CurlLibrary& Curl() {
    static const CurlLibrary curl = [] {
        CurlLibrary c;
        void* library = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return c;
        decltype(&curl_global_init) globalInit = nullptr;
        c.ready = Resolve(library, "curl_global_init", globalInit) && Resolve(library, "curl_easy_init", c.init) &&
                  Resolve(library, "curl_easy_setopt", c.setopt) && Resolve(library, "curl_easy_perform", c.perform) &&
                  Resolve(library, "curl_easy_cleanup", c.cleanup) && globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        return c;
    }();
    return curl;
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
    return static_cast<FileWriter*>(file)->writeAll(QByteArrayView(data, static_cast<qsizetype>(size * count)))
               ? size * count
               : 0;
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

    Session() : handle(Curl().ready ? Curl().init() : nullptr) {}
    ~Session() {
        if (handle != nullptr)
            Curl().cleanup(handle);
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
    const auto setopt = Curl().setopt;
    const QByteArray user = settings.user.toUtf8();
    const QByteArray password = settings.password.toUtf8();
    const QByteArray url = FtpUrl(settings.server, settings.port, QString());
    setopt(h, CURLOPT_NOSIGNAL, 1L);
    setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
    setopt(h, CURLOPT_PROXY, "");
    setopt(h, CURLOPT_CONNECTTIMEOUT, ConnectTimeoutSeconds);
    setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, ResponseTimeoutSeconds);
    setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    setopt(h, CURLOPT_LOW_SPEED_TIME, LowSpeedSeconds);
    // libcurl copies the texts it is given.
    setopt(h, CURLOPT_USERNAME, user.constData());
    setopt(h, CURLOPT_PASSWORD, password.constData());
    // The server's folder without a listing: log in and nothing more.
    setopt(h, CURLOPT_URL, url.constData());
    setopt(h, CURLOPT_NOBODY, 1L);
    const CURLcode code = Curl().perform(h);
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
    // Written beside the local file and renamed over it once whole: a failed download leaves the old file.
    FileWriter file(localFile);
    if (!file.open())
        return CURLE_WRITE_ERROR;
    CURL* h = session_->handle;
    const auto setopt = Curl().setopt;
    const QByteArray url = FtpUrl(session_->server, session_->port, remoteFile);
    setopt(h, CURLOPT_URL, url.constData());
    setopt(h, CURLOPT_NOBODY, 0L);
    setopt(h, CURLOPT_WRITEFUNCTION, &WriteToFile);
    setopt(h, CURLOPT_WRITEDATA, &file);
    const CURLcode code = Curl().perform(h);
    // The handle must not keep pointing at the file, which ends here.
    setopt(h, CURLOPT_WRITEFUNCTION, nullptr);
    setopt(h, CURLOPT_WRITEDATA, nullptr);
    if (code != CURLE_OK) {
        file.cancel();
        return code;
    }
    return file.commit() ? CURLE_OK : CURLE_WRITE_ERROR;
}

void FtpClient::close() {
    session_.reset();
}

} // namespace tervo
