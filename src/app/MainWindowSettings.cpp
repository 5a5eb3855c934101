#include "MainWindowSettings.h"

#include "core/AppContext.h"
#include "core/Conversions.h"
#include "core/CoreState.h"
#include "core/IniFiles.h"
#include "core/Lang.h"
#include "core/Ui.h"
#include "link/LinkState.h"
#include "link/SubBus.h"

#include <QFileInfo>
#include <QLoggingCategory>

#include <cmath>
#include <limits>

namespace tervo {

namespace {

const QString Section = QStringLiteral("Settings");

Q_LOGGING_CATEGORY(lcSettings, "tervo.settings")

// A stored setting the program cannot use keeps its default; the log says which, so a hand-edited
// file that seems to be ignored can be explained.
void NoteIgnoredSetting(const char* key, const QString& text) {
    qCWarning(lcSettings).noquote() << QStringLiteral("[%1] %2=%3 is not a usable value: the default is used")
                                           .arg(Section, QLatin1String(key), text);
}

QString boolText(bool on) {
    return on ? QStringLiteral("True") : QStringLiteral("False");
}

QString doubleText(double v) {
    return QString::number(v, 'g', 15);
}

// A finite number written with "." or in the user's locale.
double parseNumber(const QString& text, bool& ok) {
    const QString t = text.trimmed();
    double v = t.toDouble(&ok);
    if (!ok) {
        v = LocaleNumber(t, &ok);
    }
    ok = ok && std::isfinite(v);
    return ok ? v : 0.0;
}

// Tells the user once that the settings file could not be read or written, naming the file; the box
// is titled with the file's name.
void ShowSettingsFileProblem(AppContext& ctx, const QString& key, const QString& path, const QString& why) {
    ctx.ui().messageWithKeys(key, ctx.text(key) + QStringLiteral("\n") + path + (why.isEmpty() ? QString() : u'\n' + why),
                             {}, QFileInfo(path).fileName(), MsgButtons::Ok, MsgIcon::Warning);
}

} // namespace

bool SettingToBool(const QString& text, bool defaultValue) {
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
        return false;
    }
    bool ok = false;
    const double v = parseNumber(t, ok);
    return ok ? v != 0.0 : defaultValue;
}

int SettingToByte(const QString& text, int defaultValue) {
    bool ok = false;
    const double rounded = RoundHalfEven(parseNumber(text, ok));
    return ok && rounded >= 0 && rounded <= 255 ? int(rounded) : defaultValue;
}

double SettingToDouble(const QString& text, double defaultValue) {
    bool ok = false;
    const double v = parseNumber(text, ok);
    return ok ? v : defaultValue;
}

void ReadSettingsSection(AppContext& ctx) {
    LinkState& link = ctx.get<LinkState>();
    CoreState& core = ctx.get<CoreState>();
    // The file is read once; every key is taken from that one reading. A file that is there but
    // cannot be read leaves every setting at its default: say so.
    const QString path = EditionIniPath(ctx);
    IniDocument file;
    FileError loadError;
    if (!file.load(path, loadError)) {
        ShowSettingsFileProblem(ctx, QStringLiteral("TxtSettings_NotRead"), path, loadError.Description);
    }
    auto read = [&file](const char* key, const char* defaultValue) {
        return ProfileValue(file, Section, QString::fromLatin1(key), QString::fromLatin1(defaultValue));
    };
    // The typed settings: a text that gives no value falls back to the default, with a log line.
    auto readBool = [&read](const char* key, const char* defaultText, bool defaultValue) {
        const QString text = read(key, defaultText);
        if (SettingToBool(text, false) != SettingToBool(text, true))
            NoteIgnoredSetting(key, text);
        return SettingToBool(text, defaultValue);
    };
    auto readDouble = [&read](const char* key, const char* defaultText, double defaultValue) {
        const QString text = read(key, defaultText);
        const double v = SettingToDouble(text, std::numeric_limits<double>::quiet_NaN());
        if (std::isnan(v)) {
            NoteIgnoredSetting(key, text);
            return defaultValue;
        }
        return v;
    };

    link.ComPortName = read("Com", "1");
    // The stored network flag is only written back; every start begins in RS485 network mode.
    readBool("RS485", "True", true);
    link.NetworkMode = true;
    // Device numbers index the unit table (0 ... 15); anything else stored falls back to device 1.
    const QString deviceText = read("AdresRS485", "1");
    const int device = SettingToByte(deviceText, -1);
    if (device < 0 || device >= LinkState::DeviceCount)
        NoteIgnoredSetting("AdresRS485", deviceText);
    link.chooseDevice(static_cast<uint8_t>(device >= 0 && device < LinkState::DeviceCount ? device : 1));
    ctx.get<clsLang>().strMarker = read("Language", "gb");
    core.DumpStartBlock = read("Blockaddress", "&h02");
    core.DumpMemoryType = read("MemoryType", "2");
    core.DumpBlockCount = read("NumberBlocks", "3");
    core.ModbusProtocol = readBool("MODBUSProtocol", "False", false);
    SubBusState& subBus = ctx.get<SubBusState>();
    subBus.VocUserFactors[0] = readDouble("UserFactor0", "1000", 1000);
    subBus.VocUserFactors[1] = readDouble("UserFactor1", "1000", 1000);
    link.BreakFirst = readBool("BreakFirst", "False", false);
}

void WriteSettingsSection(AppContext& ctx) {
    const LinkState& link = ctx.get<LinkState>();
    const CoreState& core = ctx.get<CoreState>();
    clsIniFiles ini;
    ini.Path = EditionIniPath(ctx);
    ini.Section = Section;
    bool failed = false;
    auto write = [&ini, &failed](const char* key, const QString& value) {
        ini.Key = QString::fromLatin1(key);
        ini.setValue(value);
        failed = failed || ini.LastReturnCode() == 0;
    };

    write("Com", link.ComPortName);
    write("RS485", boolText(link.NetworkMode));
    // The device number is the user's choice or what a scan found; a failed scan's fallback is
    // neither, so without a link the stored number stays.
    if (!link.markedFailed())
        write("AdresRS485", QString::number(link.chosenDevice()));
    write("Language", ctx.get<clsLang>().strMarker);
    write("Blockaddress", core.DumpStartBlock);
    write("MemoryType", core.DumpMemoryType);
    write("NumberBlocks", core.DumpBlockCount);
    write("MODBUSProtocol", boolText(core.ModbusProtocol));
    const SubBusState& subBus = ctx.get<SubBusState>();
    write("UserFactor0", doubleText(subBus.VocUserFactors[0]));
    write("UserFactor1", doubleText(subBus.VocUserFactors[1]));
    if (failed) {
        ShowSettingsFileProblem(ctx, QStringLiteral("TxtSettings_NotSaved"), ini.Path,
                                ini.Error().Description);
    }
}

void LoadLanguage(AppContext& ctx) {
    ctx.get<clsLang>().LanguageLoad(ctx);
}

} // namespace tervo
