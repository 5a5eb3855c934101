#pragma once

#include "core/StoredTwips.h"
#include "link/ServiceWindow.h"

#include <QTextBrowser>
#include <QWidget>

#include <memory>

namespace tervo {

class AppContext;
class ChmFile;

// The browser of the help window. Pages of a compiled help file are read from that file (their
// addresses have the scheme "chm"); every other page and picture is read as usual.
class HelpBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit HelpBrowser(QWidget* parent = nullptr);
    ~HelpBrowser() override;

    // Shows the page the compiled help file opens at; false when the file cannot be read.
    bool showCompiledHelp(const QString& path);
    // Forgets the compiled help file shown last.
    void closeCompiledHelp();

    QVariant loadResource(int type, const QUrl& name) override;

private:
    std::unique_ptr<ChmFile> chm_;
};

// The help window: one browser showing a page of the folder "help" of the program folder, or a
// compiled help file there. Its size is kept in the section "Help" of the edition INI file.
class frmHelp : public ServiceWindow {
    Q_OBJECT
public:
    explicit frmHelp(AppContext& ctx, QWidget* parent = nullptr);

    // Shows the file of that name in the folder "help", or the page "Brak pliku pomocy!" when the
    // folder has no such file.
    void LoadFile(const QString& fileName);

    HelpBrowser* WebBrowser1 = nullptr;

protected:
    bool Unload(bool byProgram) override;

private:
    void Form_Load();
    void Form_Unload();
    double twipsPerPixel() const;

    StoredTwips width_;
    StoredTwips height_;
};

} // namespace tervo
