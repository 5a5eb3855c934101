#pragma once

#include <QHash>
#include <QString>

#include <thread>

namespace tervo {

class AppContext;

// The application fonts added by the font installation, by font file name (to remove them again).
// Owned by the application context (ctx.get<FontState>()).
struct FontState {
    QHash<QString, int> ApplicationFontIds;
};

// Installs a font file of the program folder for the user: a font that the user's font folder does
// not hold yet is copied there, registered under the registry's fonts key (value name = face name,
// data = file name) and made available to the running program at once.
class clsInstallFont {
public:
    explicit clsInstallFont(AppContext& ctx);

    // The user's font folder ("fonts" in the common application data folder); empty when unknown.
    const QString& SystemFontDirectory() const { return systemFontDirectory_; }

    // Removes the font from the running program; with deleteFile also deletes the file from the
    // font folder (errors of the deletion are ignored). The registry value stays.
    void Deinstall(bool deleteFile);
    void Install();

    // Folder of the font file; the assigned text is trimmed of blanks and gets a trailing "/".
    const QString& PathTTF() const { return pathTTF_; }
    void setPathTTF(const QString& path);
    // File name of the font; the assigned text is trimmed of blanks.
    const QString& FontTTF() const { return fontTTF_; }
    void setFontTTF(const QString& file);

    // Registers the face under the fonts key unless a value of that name is there already (false).
    bool AddRegistryFont(const QString& face, const QString& file);

    // The face (family) name of a font file; empty when the file cannot be read as a font.
    static QString ReadFontFaceName(const QString& path);

private:
    AppContext& ctx_;
    QString systemFontDirectory_;
    QString pathTTF_;
    QString fontTTF_;
};

// Installs one font file of the program folder (clsInstallFont with PathTTF = the program folder).
void InstallFont(AppContext& ctx, const QString& fileName);

// The windows ask for the faces "Arial Unicode MS" (every text) and "Digital-7" (seven-segment
// readouts); the program ships free fonts under the file names "ARIALUNI.TTF" and "digital-7.ttf".
// Makes each asked face stand for the face of its shipped file, so the windows draw with it.
void SetFontSubstitutes();

// Loads the system's font configuration on a thread of its own while the program starts. Parsing the
// configuration files is the largest single piece of work of a start, and the first font the program
// asks for needs it; with the load begun before the application object is made, it runs while the
// platform and the settings are read. Made once, first thing in main; the font code waits for the load
// (WaitForFontConfiguration) before it first asks the font database, so the configuration is loaded
// once. The object waits for the thread when it goes.
class FontConfigurationPreload {
public:
    FontConfigurationPreload();
    ~FontConfigurationPreload();
    FontConfigurationPreload(const FontConfigurationPreload&) = delete;
    FontConfigurationPreload& operator=(const FontConfigurationPreload&) = delete;

private:
    friend void WaitForFontConfiguration();
    std::thread thread_; // not joinable once waited for, or when another preload was made first
};

// Waits until a load begun by FontConfigurationPreload has ended; at once when none was begun.
void WaitForFontConfiguration();

} // namespace tervo
