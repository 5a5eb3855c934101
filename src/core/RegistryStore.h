#pragma once

#include <QString>

namespace tervo {

// The program's small registry: named keys holding named values, each value a text or a 32-bit
// number. Each root is one INI-form file: a section per key (its full path, e.g.
// "Software\Microsoft\Windows NT\CurrentVersion\Fonts"), a line per value, "name=sz:text" for a text
// and "name=dword:00000102" for a number (hexadecimal, as the 32 bits are stored). Keys and value
// names are matched without regard to case.
//  - CurrentUser: the user's configuration folder, tervo/registry.ini; when TERVO_DATA_ROOT is set,
//    config/tervo/registry.ini under it (so tests never touch the user's own file).
//  - LocalMachine: tervo/registry.ini in the common application data folder.
enum class RegistryRoot { CurrentUser, LocalMachine };

// While a batch lives, the store's writes stay in memory and each root changed is written once when
// the batch ends (a start that registers several fonts writes its file once, not once per change).
// Reads within the batch see its writes. A write the batch ends with that fails is logged, as any.
// Batches do not nest: an inner batch leaves the writes to the outer one.
class RegistryWriteBatch {
public:
    RegistryWriteBatch();
    ~RegistryWriteBatch();
    RegistryWriteBatch(const RegistryWriteBatch&) = delete;
    RegistryWriteBatch& operator=(const RegistryWriteBatch&) = delete;

private:
    bool outermost_;
};

// The key under which installed fonts are registered: value name = face name, data = file name.
QString FontsRegistryKey();

// The file that holds a root.
QString RegistryFilePath(RegistryRoot root);

// The value as text: a text value as it is, a number as decimal text. The empty text when the key
// or the value is missing, when the value does not fit the 1024-byte read buffer, or when the
// store cannot be read.
QString GetRegistryValue(RegistryRoot root, const QString& subkey, const QString& valueName);

// Writes the value into an existing key (a missing key gives false). A missing value is created as
// a text; an existing number value takes the number of the text (its leading number, rounded to a
// whole number, halves to even; a number outside the 32-bit range gives false); an existing text
// value, or an entry that is not in the store's form, takes the text. True when written.
bool SetRegistryValue(RegistryRoot root, const QString& subkey, const QString& valueName,
                      const QString& text);

// Creates the key when it is missing.
void CreateRegistryKey(RegistryRoot root, const QString& subkey);
// Deletes the value from the key.
void DeleteRegistryValue(RegistryRoot root, const QString& subkey, const QString& valueName);

// The program's own settings area of the current user: "Software\<program name>\<section>", the
// program name being the name the program was started under.
QString AppSettingsKey(const QString& section);
// Reads a text of the program's own settings area; the default when it is missing.
QString GetSetting(const QString& section, const QString& key, const QString& defaultValue);
// Writes a text into the program's own settings area, creating its key. True when written.
bool SaveSetting(const QString& section, const QString& key, const QString& value);

} // namespace tervo
