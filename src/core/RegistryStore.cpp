/*
 * Keeps registry-style keys and values in one INI document per root, where a section is a key and
 * an entry is a value with its type written as a prefix. Each read or write call gets a whole
 * document from loadStore, works on its own copy and, after a change, gives it back to saveStore.
 * With no RegistryWriteBatch alive, those two go straight to the file. While one lives, they share
 * the documents behind pendingStores, so later calls see earlier changes and the files are written
 * when the outermost batch ends.
 */
#include "RegistryStore.h"

#include "Conversions.h"
#include "IniFiles.h"
#include "Startup.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>

namespace tervo {

namespace {

Q_LOGGING_CATEGORY(lcRegistry, "tervo.registry")

const QString TextPrefix = QStringLiteral("sz:");
const QString NumberPrefix = QStringLiteral("dword:");
// The read buffer of a value, the terminating NUL included.
constexpr int ReadBufferBytes = 1024;

// number counts only when isNumber is set, text only when it is not.
struct RegistryValue {
    bool isNumber = false;
    QString text;
    quint32 number = 0;
};

// The stored entry in the store's form, or nothing for an entry in another form.
std::optional<RegistryValue> parseEntry(const QString& entry) {
    if (entry.startsWith(TextPrefix)) {
        return RegistryValue{false, entry.mid(TextPrefix.size()), 0};
    }
    if (entry.startsWith(NumberPrefix)) {
        const QString digits = entry.mid(NumberPrefix.size());
        bool ok = false;
        const uint n = digits.toUInt(&ok, 16);
        // A DWORD has at most eight hex digits, so "dword:000000001" is refused although its value
        // would fit.
        if (ok && !digits.isEmpty() && digits.size() <= 8) {
            return RegistryValue{true, {}, n};
        }
    }
    return std::nullopt;
}

// A number reads back as its decimal text (the 32 bits taken as a signed number), a text as it is.
QString numberOrText(const RegistryValue& value) {
    // For example, "dword:ffffffff" reads back as "-1" and "dword:0000000a" as "10".
    return value.isNumber ? QString::number(static_cast<qint32>(value.number)) : value.text;
}

// The documents a write batch holds, by root, and whether each was changed.
struct PendingStore {
    IniDocument doc;
    bool changed = false;
};
struct PendingStores {
    std::optional<PendingStore> roots[2];
    std::optional<PendingStore>& of(RegistryRoot root) { return roots[root == RegistryRoot::LocalMachine ? 1 : 0]; }
};
// The batch of the running start or step; the store is used from the window thread only.
PendingStores* pendingStores = nullptr;

bool loadFromFile(RegistryRoot root, IniDocument& doc) {
    FileError error;
    if (!doc.load(RegistryFilePath(root), error)) {
        qCWarning(lcRegistry).noquote() << "Registry store not read:" << error.Description;
        return false;
    }
    return true;
}

bool saveToFile(RegistryRoot root, const IniDocument& doc) {
    const QString path = RegistryFilePath(root);
    QDir().mkpath(QFileInfo(path).absolutePath());
    FileError error;
    if (!doc.save(path, error)) {
        qCWarning(lcRegistry).noquote() << "Registry store not written:" << error.Description;
        return false;
    }
    return true;
}

bool loadStore(RegistryRoot root, IniDocument& doc) {
    if (pendingStores == nullptr) {
        return loadFromFile(root, doc);
    }
    // The first use of a root within a batch reads its file; later uses take the held document. A
    // failed read is not kept, so the next call tries the file again.
    std::optional<PendingStore>& pending = pendingStores->of(root);
    if (!pending) {
        PendingStore loaded;
        if (!loadFromFile(root, loaded.doc)) {
            return false;
        }
        pending = std::move(loaded);
    }
    // The caller gets a copy: its edits reach the batch only through saveStore.
    doc = pending->doc;
    return true;
}

bool saveStore(RegistryRoot root, const IniDocument& doc) {
    if (pendingStores == nullptr) {
        return saveToFile(root, doc);
    }
    std::optional<PendingStore>& pending = pendingStores->of(root);
    // Inside a batch, true means only that the document was taken over; a failure to write it
    // later shows up in the log alone.
    pending = PendingStore{doc, true};
    return true;
}

} // namespace

// Batches nest: only the one that finds pendingStores null creates the stores, and an inner one
// changes nothing at either end.
RegistryWriteBatch::RegistryWriteBatch() : outermost_(pendingStores == nullptr) {
    if (outermost_) {
        pendingStores = new PendingStores;
    }
}

RegistryWriteBatch::~RegistryWriteBatch() {
    if (!outermost_) {
        return;
    }
    // Takes over ownership and ends the batch before writing, so the pointer never outlives the
    // stores.
    const std::unique_ptr<PendingStores> stores(pendingStores);
    pendingStores = nullptr;
    for (const RegistryRoot root : {RegistryRoot::CurrentUser, RegistryRoot::LocalMachine}) {
        const std::optional<PendingStore>& pending = stores->of(root);
        // A root that was only read keeps changed false, and its file is not rewritten.
        if (pending && pending->changed) {
            saveToFile(root, pending->doc);
        }
    }
}

QString FontsRegistryKey() {
    return QStringLiteral("Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts");
}

QString RegistryFilePath(RegistryRoot root) {
    if (root == RegistryRoot::LocalMachine) {
        return GetShellFolder(ShellFolderCommonAppData) + QStringLiteral("/tervo/registry.ini");
    }
    const QString testRoot = qEnvironmentVariable("TERVO_DATA_ROOT");
    const QString config = testRoot.isEmpty()
                               ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                               : testRoot + QStringLiteral("/config");
    return config + QStringLiteral("/tervo/registry.ini");
}

QString GetRegistryValue(RegistryRoot root, const QString& subkey, const QString& valueName) {
    IniDocument doc;
    if (!loadStore(root, doc)) {
        return {};
    }
    const std::optional<QString> entry = doc.value(subkey, valueName);
    if (!entry) {
        return {};
    }
    const std::optional<RegistryValue> value = parseEntry(*entry);
    if (!value) {
        return {};
    }
    if (value->isNumber) {
        return numberOrText(*value);
    }
    QString text = value->text;
    // The limit counts UTF-8 bytes, not characters: 1023 bytes plus the NUL fit, while 512
    // two-byte letters make 1025 and read as empty.
    if (text.toUtf8().size() + 1 > ReadBufferBytes) {
        return {};
    }
    if (text.endsWith(QChar(0))) {
        text.chop(1);
    }
    return text;
}

bool SetRegistryValue(RegistryRoot root, const QString& subkey, const QString& valueName,
                      const QString& text) {
    IniDocument doc;
    // The key must exist already, see CreateRegistryKey; SaveSetting makes no such check.
    if (!loadStore(root, doc) || !doc.hasSection(subkey)) {
        return false;
    }
    // An existing number stays a number. A new value, or an entry in neither form, is stored as
    // text.
    bool asNumber = false;
    if (const std::optional<QString> entry = doc.value(subkey, valueName)) {
        const std::optional<RegistryValue> current = parseEntry(*entry);
        asNumber = current && current->isNumber;
    }
    QString stored;
    if (asNumber) {
        double number = 0;
        try {
            number = RoundHalfEven(LeadingNumber(text));
        } catch (const std::exception&) {
            return false;
        }
        // The range is checked before the cast, because converting an out-of-range double to an
        // integer is undefined in C++.
        if (!std::isfinite(number) || number < std::numeric_limits<qint32>::min() ||
            number > std::numeric_limits<qint32>::max()) {
            return false;
        }
        // Going through the signed type keeps the bit pattern: -1 becomes "dword:ffffffff" and 10
        // becomes "dword:0000000a".
        const auto bits = static_cast<quint32>(static_cast<qint32>(number));
        stored = NumberPrefix + QStringLiteral("%1").arg(bits, 8, 16, QLatin1Char('0'));
    } else {
        QString plain = text;
        plain.remove(QChar(0));
        stored = TextPrefix + plain;
    }
    doc.setValue(subkey, valueName, stored);
    return saveStore(root, doc);
}

void CreateRegistryKey(RegistryRoot root, const QString& subkey) {
    IniDocument doc;
    if (!loadStore(root, doc) || doc.hasSection(subkey)) {
        return;
    }
    doc.addSection(subkey);
    saveStore(root, doc);
}

void DeleteRegistryValue(RegistryRoot root, const QString& subkey, const QString& valueName) {
    IniDocument doc;
    // A value that is not there ends the call early, so the store is not rewritten for nothing.
    if (!loadStore(root, doc) || !doc.value(subkey, valueName)) {
        return;
    }
    doc.removeKey(subkey, valueName);
    saveStore(root, doc);
}

QString AppSettingsKey(const QString& section) {
    return QStringLiteral("Software\\") + ProgramFileName() + u'\\' + section;
}

QString GetSetting(const QString& section, const QString& key, const QString& defaultValue) {
    IniDocument doc;
    if (!loadStore(RegistryRoot::CurrentUser, doc)) {
        return defaultValue;
    }
    const std::optional<QString> entry = doc.value(AppSettingsKey(section), key);
    const std::optional<RegistryValue> value = entry ? parseEntry(*entry) : std::nullopt;
    // The default stands in for an unreadable store, a missing entry and an entry in neither form.
    // A stored empty text is a value and comes back empty. The length limit of GetRegistryValue
    // does not apply here.
    if (!value) {
        return defaultValue;
    }
    return numberOrText(*value);
}

bool SaveSetting(const QString& section, const QString& key, const QString& value) {
    IniDocument doc;
    if (!loadStore(RegistryRoot::CurrentUser, doc)) {
        return false;
    }
    QString plain = value;
    plain.remove(QChar(0));
    // The entry is written as text even where a number stood before, unlike in SetRegistryValue.
    doc.setValue(AppSettingsKey(section), key, TextPrefix + plain);
    return saveStore(RegistryRoot::CurrentUser, doc);
}

} // namespace tervo
