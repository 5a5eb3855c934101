/*
 * Shows a help page, either a plain file of the help folder or a topic inside a compiled help
 * file, and keeps the window size between runs. LoadFile chooses the route and falls back to a
 * built-in page when neither works. The browser asks loadResource for what it shows, and the
 * scheme of the address decides whether the open ChmFile, the regular-file reader or Qt answers.
 * Sizes are stored in twips and applied in pixels, so loading and saving convert in opposite
 * directions.
 */
#include "app/frmHelp.h"

#include "app/ChmFile.h"
#include "core/AppContext.h"
#include "core/IniFiles.h"
#include "core/RegularFile.h"
#include "core/Startup.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"

#include <QVBoxLayout>

#include <cmath>

namespace tervo {

namespace {

const QString ChmScheme = QStringLiteral("chm");
// An "about:" address shows the text after it as the page.
const QString MissingHelpPage =
    QStringLiteral("about:<html><body scroll='no'>Brak pliku pomocy!</body></html>");
const QString AboutScheme = QStringLiteral("about:");

const QString HelpSection = QStringLiteral("Help");
const QString WidthKey = QStringLiteral("form_width");
const QString HeightKey = QStringLiteral("form_height");
constexpr int DefaultSizeTwips = 6500;

// A stored size in twips; the default when the value is not a positive whole number.
int TwipsOf(const QString& text) {
    // " 7200 " gives 7200; "0", "-5", "abc" and a number too large for int give 6500.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok && value > 0 ? value : DefaultSizeTwips;
}

} // namespace

HelpBrowser::HelpBrowser(QWidget* parent) : QTextBrowser(parent) {
    setOpenExternalLinks(true);
}

// Defined here because unique_ptr needs the complete ChmFile to delete it, and the header only
// declares that class.
HelpBrowser::~HelpBrowser() = default;

bool HelpBrowser::showCompiledHelp(const QString& path) {
    std::unique_ptr<ChmFile> chm = ChmFile::open(path);
    if (!chm)
        return false;
    const QString topic = chm->defaultTopic();
    if (topic.isEmpty())
        return false;
    // Replaced only once the new file has a start topic, so a failure above leaves the former file
    // open. It must precede setSource, which reads the page through loadResource and thus through
    // chm_.
    chm_ = std::move(chm);
    QUrl start;
    start.setScheme(ChmScheme);
    start.setPath(topic);
    clearHistory();
    // The type is given outright, so it need not be guessed from the ending of the topic's name.
    setSource(start, QTextDocument::HtmlResource);
    return true;
}

void HelpBrowser::closeCompiledHelp() {
    chm_.reset();
}

QVariant HelpBrowser::loadResource(int type, const QUrl& name) {
    if (name.scheme() == ChmScheme) {
        // A chm address that is asked for after closeCompiledHelp gets an empty result.
        if (!chm_)
            return {};
        const auto data = chm_->read(name.path());
        return data ? QVariant(*data) : QVariant();
    }
    // A page, a style sheet or a picture of the help folder: read through the regular-file reader, so
    // that a FIFO or a device there is refused, not waited on or read without end.
    const QUrl url = name.isRelative() ? source().resolved(name) : name;
    if (url.isLocalFile()) {
        constexpr qint64 MaxHelpFileBytes = 16 * 1024 * 1024;
        const FileContents file = ReadRegularFile(url.toLocalFile(), MaxHelpFileBytes);
        return file.ok() ? QVariant(file.data) : QVariant();
    }
    return QTextBrowser::loadResource(type, name);
}

frmHelp::frmHelp(AppContext& ctx, QWidget* parent) : ServiceWindow(ctx, parent, OnClose::Nothing) {
    setObjectName(WindowName::frmHelp);
    setWindowFlag(Qt::Window);
    SetCaption(this, Caption::Literal(QStringLiteral("Help")));
    Place(WebBrowser1, this, "WebBrowser1", {});
    // The window can be resized: the browser fills it whatever its size.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(WebBrowser1);

    Form_Load();
}

double frmHelp::twipsPerPixel() const {
    // A twip is 1/1440 inch: at 96 dpi a pixel is 15 twips.
    return 1440.0 / logicalDpiX();
}

void frmHelp::Form_Load() {
    LocaliseWindow(ctx_, this);
    const auto read = [this](const QString& key) {
        const int twips = TwipsOf(ReadIni(ctx_, HelpSection, key, QString::number(DefaultSizeTwips)));
        // At 96 dpi 6500 twips round to 433 pixels, and 433 pixels make only 6495 twips. The
        // pixels alone cannot give the stored value back, so both numbers are kept together.
        return StoredTwips(twips, static_cast<int>(std::lround(twips / twipsPerPixel())));
    };
    width_ = read(WidthKey);
    height_ = read(HeightKey);
    resize(width_.pixels(), height_.pixels());
}

void frmHelp::Form_Unload() {
    const auto save = [this](const QString& key, const StoredTwips& stored, int pixels) {
        const auto twips = static_cast<int>(std::lround(pixels * twipsPerPixel()));
        SaveIni(ctx_, HelpSection, key, QString::number(stored.store(pixels, twips)));
    };
    save(WidthKey, width_, this->width());
    save(HeightKey, height_, this->height());
}

bool frmHelp::Unload(bool) {
    // The size is saved here, while the window still has it.
    Form_Unload();
    return true;
}

void frmHelp::LoadFile(const QString& fileName) {
    const QString path = GetProgramFolder() + QStringLiteral("/help/") + fileName;
    if (PathIsFile(path)) {
        if (fileName.endsWith(QLatin1String(".chm"), Qt::CaseInsensitive)) {
            // On failure control drops out of both ifs to the missing-file page, as for a file
            // that does not exist.
            if (WebBrowser1->showCompiledHelp(path))
                return;
        } else {
            WebBrowser1->closeCompiledHelp();
            WebBrowser1->setSource(QUrl::fromLocalFile(path));
            return;
        }
    }
    WebBrowser1->closeCompiledHelp();
    // Cuts off the six characters of "about:", since setHtml wants the page text and not an
    // address.
    WebBrowser1->setHtml(MissingHelpPage.mid(AboutScheme.size()));
}

} // namespace tervo
