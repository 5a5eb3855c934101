// The control registry ("controls.json" in the program's folder) on any file: an identifier is
// either found with a class, a type library and a library named, or refused with a reason; a control
// is never made from a library outside the program's folder, and with no control library there, none
// is made at all: the window gets a label with the reason in its place.
#include "FuzzSupport.h"

#include "core/ControlLoader.h"
#include "spinner/TikloKitDispatch.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QWidget>

using namespace tervo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::App();
    const QString folder = fuzz::ScratchDir() + QStringLiteral("/program");
    QDir().mkpath(folder);
    fuzz::WriteFile(folder + QStringLiteral("/controls.json"), data, size);
    const ControlLoader loader(folder);

    // The spinner's identifier, and the first one the file names when it is an object.
    QStringList ids{QString::fromLatin1(tiklo::kProgId)};
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (doc.isObject() && !doc.object().isEmpty())
        ids << doc.object().keys().first();
    for (const QString& id : ids) {
        ControlRegistryEntry entry;
        QString error;
        const bool found = loader.lookUp(id, entry, error);
        if (found) {
            FUZZ_CHECK(entry.progId == id && !entry.classId.isEmpty() && !entry.typeLibId.isEmpty() &&
                       !entry.library.isEmpty());
        } else {
            FUZZ_CHECK(!error.isEmpty());
        }
        QWidget host;
        ControlInterface* control = nullptr;
        QWidget* placed = loader.place(id, &host, nullptr, &control);
        FUZZ_CHECK(control == nullptr);
        auto* label = qobject_cast<QLabel*>(placed);
        FUZZ_CHECK(label != nullptr && !label->text().isEmpty());
        if (found && !ControlLoader::isBareFileName(entry.library))
            FUZZ_CHECK(label->text().contains(QStringLiteral("is refused")));
    }
    return 0;
}
