#pragma once

#include <QString>

namespace tervo {

class AppContext;

// Section "Settings" of the edition INI file, which the main window reads when it loads and writes
// back when it unloads: the serial port, the RS485 device, the language, the memory-read
// parameters, the MODBUS protocol flag, the VOC user factors and (read only) "BreakFirst".
// At every start the program is in RS485 network mode, whatever key "RS485" holds. A settings file
// that is there but cannot be read is named in a box (the defaults are used).
void ReadSettingsSection(AppContext& ctx);
// Writes every key of the section back except "BreakFirst", which the settings window owns, and
// "AdresRS485" while no unit is linked (the stored device stays); a failed write is named in one box.
void WriteSettingsSection(AppContext& ctx);

// Loads the language named by the language code read from the section.
void LoadLanguage(AppContext& ctx);

// Readings of stored texts as the settings use them: the words True and False (any case) or a
// number (non-zero is true); a whole number 0 ... 255 (rounded); a number with "." or the user's
// decimal separator. A text that is none of these gives the default.
bool SettingToBool(const QString& text, bool defaultValue);
int SettingToByte(const QString& text, int defaultValue);
double SettingToDouble(const QString& text, double defaultValue);

} // namespace tervo
