/*
 * Checks how a control gets from a registry entry to a widget in a host window, and how each
 * broken link in that chain is reported. The successful paths mostly use the folder and registry
 * of the built program, so these must exist before the tests run. The refusals use a temporary
 * folder for each case, filled with a registry and links that are right except for the point under
 * test. Creating yields a control or an error text; placing yields a widget in both cases, a label
 * with that text when there is no control.
 */
#include "core/ControlLoader.h"
#include "spinner/TikloKitDispatch.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace tervo;

namespace {

const QString kProgramDir = QStringLiteral(TERVO_PROGRAM_DIR);
const QString kProgId = QString::fromLatin1(tiklo::kProgId);

// The registry entry the build wrote beside the program.
ControlRegistryEntry InstalledEntry() {
    ControlRegistryEntry entry;
    QString error;
    // A failed lookup is recorded but does not stop the caller, which goes on with whatever the
    // entry then holds; later failures may only be its consequence.
    EXPECT_TRUE(ControlLoader(kProgramDir).lookUp(kProgId, entry, error)) << error.toStdString();
    return entry;
}

// A program folder of the test's own, with a registry written by the test.
class ProgramFolder {
public:
    QString path() const { return dir_.path(); }

    // The object maps identifiers to entries and replaces the whole file, so a second call drops
    // the entries of the first.
    void writeRegistry(const QJsonObject& registry) {
        writeFile(ControlLoader::kRegistryFileName, QJsonDocument(registry).toJson());
    }

    // The file is closed on return, so a loader made afterwards reads the full text. The fatal
    // check leaves only this function, not the calling test.
    void writeFile(const QString& name, const QByteArray& content) {
        QFile f(dir_.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    // Places a library of the machine into the folder under another name (as a link to it).
    void linkLibrary(const QString& target, const QString& name) {
        // QFile::link does not replace an existing file, so a name can be used once in a folder.
        ASSERT_TRUE(QFile::link(target, dir_.filePath(name))) << target.toStdString();
    }

    // The installed spinner library, placed into this folder under its own name.
    void linkSpinnerLibrary() {
        // Keeps the registered file name, so an installed entry copied into this folder's registry
        // finds the library.
        const ControlRegistryEntry installed = InstalledEntry();
        linkLibrary(QDir(kProgramDir).filePath(installed.library), installed.library);
    }

private:
    // Removes the folder with the links in it when the object ends; the libraries they point to
    // stay.
    QTemporaryDir dir_;
};

QJsonObject Entry(const QString& library, const QString& classId, const QString& typeLibId) {
    return QJsonObject{
        {"ClassId", classId}, {"TypeLib", "Tiklo_Kit"}, {"TypeLibId", typeLibId}, {"Library", library}};
}

// Keeps both installed identifiers and changes only the library name, so a refusal can only come
// from that name.
QJsonObject InstalledEntryJson(const QString& library) {
    const ControlRegistryEntry e = InstalledEntry();
    return Entry(library, e.classId, e.typeLibId);
}

TEST(ControlLoader, CreatesTheSpinnerByItsIdentifierWithTheHostAsParent) {
    QWidget host;
    const ControlLoader loader(kProgramDir);
    // The control is a child of the host and is deleted with it; the test must not delete it
    // itself.
    const ControlLoader::Created created = loader.create(kProgId, &host);
    ASSERT_NE(created.control, nullptr) << created.error.toStdString();
    EXPECT_TRUE(created.error.isEmpty());
    QWidget* w = created.control->widget();
    EXPECT_EQ(w->parentWidget(), &host);
    for (const char* part : {"Picture1", "Text1", "UpDown1"}) {
        EXPECT_NE(w->findChild<QWidget*>(QString::fromLatin1(part)), nullptr) << part;
    }
    // Nothing stored was passed in, so this is the value a new control starts with.
    EXPECT_EQ(created.control->get(tiklo::ValueTime).toString(), "00:00:00");

    const ControlRegistryEntry entry = InstalledEntry();
    EXPECT_EQ(entry.typeLib, "Tiklo_Kit");
    EXPECT_TRUE(ControlLoader::isBareFileName(entry.library));
}

TEST(ControlLoader, ControlEndsWithItsHostWindow) {
    auto host = std::make_unique<QWidget>();
    ControlInterface* control = nullptr;
    // The loader is a temporary that ends with this statement, while the control is used and
    // destroyed later. Its library must therefore stay loaded without the loader.
    QPointer<QWidget> placed = ControlLoader(kProgramDir).place(kProgId, host.get(), nullptr, &control);
    ASSERT_NE(control, nullptr);
    QPointer<QWidget> edit = placed->findChild<QLineEdit*>("Text1");
    // After this the plain control pointer dangles. Only the two guarded pointers, which Qt sets
    // to null when their widget is deleted, may still be looked at.
    host.reset();
    EXPECT_TRUE(placed.isNull());
    EXPECT_TRUE(edit.isNull());
}

TEST(ControlLoader, NewControlTakesTheHostFontAndAStoredOneItsStoredData) {
    QWidget host;
    host.setFont(QFont("DejaVu Sans", 13));
    const ControlLoader loader(kProgramDir);
    ControlInterface* fresh = loader.create(kProgId, &host).control;
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->get(tiklo::FontName).toString(), "DejaVu Sans");
    EXPECT_FLOAT_EQ(fresh->get(tiklo::FontSize).toFloat(), 13.0f);

    // Holds a value but no font. The font then falls back to the control's own default, arial, and
    // not to that of the host: having stored data at all decides it, not which entries are in it.
    PropertyBag stored;
    stored.write("Value", "00:01:00", "0");
    ControlInterface* loaded = loader.create(kProgId, &host, &stored).control;
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->get(tiklo::ValueTime).toString(), "00:01:00");
    EXPECT_EQ(loaded->get(tiklo::FontName).toString(), "arial");
}

struct RefusalCase {
    const char* name;
    // Fills the empty folder before the loader is made for it.
    std::function<void(ProgramFolder&)> prepare;
    const char* progId;
    const char* errorPart;
};

// Each case spoils one thing, roughly in the order the loader meets it: the registry file, the
// entry, the form of the library name, the library file, and at last the identifiers the library
// holds. Both ways of loading are then tried and must give the same reason.
TEST(ControlLoader, RefusesWithAReasonInPlaceOfTheControl) {
    // A real library that loads without trouble but has no entry point for controls, which
    // separates this refusal from that of a file that cannot be loaded.
    const QString qtCore = QLibraryInfo::path(QLibraryInfo::LibrariesPath) + "/libQt6Core.so.6";
    const RefusalCase cases[] = {
        {"no registry", [](ProgramFolder&) {}, tiklo::kProgId, "cannot be read"},
        {"registry that is a link to a device",
         [](ProgramFolder& f) { f.linkLibrary(QStringLiteral("/dev/zero"), ControlLoader::kRegistryFileName); },
         tiklo::kProgId, "(a link to /dev/zero) is a character device, not a regular file"},
        {"damaged registry",
         [](ProgramFolder& f) { f.writeFile(ControlLoader::kRegistryFileName, "{ not json"); },
         tiklo::kProgId, "is damaged"},
        {"unknown identifier",
         [](ProgramFolder& f) {
             f.linkSpinnerLibrary();
             // Library and entry are right here; only the identifier asked for is not in the
             // registry.
             f.writeRegistry({{kProgId, InstalledEntryJson(InstalledEntry().library)}});
         },
         "Tiklo_Kit.Unknown", "is not registered"},
        {"entry without library",
         [](ProgramFolder& f) {
             f.writeRegistry({{kProgId, QJsonObject{{"ClassId", "{1}"}, {"TypeLibId", "{2}"}}}});
         },
         tiklo::kProgId, "is incomplete"},
        {"parent folder",
         [](ProgramFolder& f) {
             f.writeRegistry({{kProgId, InstalledEntryJson("../libspindra.so")}});
         },
         tiklo::kProgId, "is refused"},
        {"absolute path",
         [](ProgramFolder& f) {
             // The path leads to the real library, so the refusal comes from the form of the name
             // and not from a missing file.
             f.writeRegistry(
                 {{kProgId, InstalledEntryJson(QDir(kProgramDir).filePath(InstalledEntry().library))}});
         },
         tiklo::kProgId, "is refused"},
        {"sub folder",
         [](ProgramFolder& f) {
             f.writeRegistry({{kProgId, InstalledEntryJson("sub/libspindra.so")}});
         },
         tiklo::kProgId, "is refused"},
        {"backslash",
         [](ProgramFolder& f) {
             // The name holds one backslash. It is refused although Linux would take it as part of
             // a plain file name.
             f.writeRegistry({{kProgId, InstalledEntryJson("sub\\libspindra.so")}});
         },
         tiklo::kProgId, "is refused"},
        {"missing library",
         [](ProgramFolder& f) {
             // A well-formed name that passes the check on its form, so the search for the file
             // itself is what fails.
             f.writeRegistry({{kProgId, InstalledEntryJson("libnothere.so")}});
         },
         tiklo::kProgId, "is missing"},
        {"not a library file",
         [](ProgramFolder& f) {
             f.writeFile("libbroken.so", "text, not code");
             f.writeRegistry({{kProgId, InstalledEntryJson("libbroken.so")}});
         },
         tiklo::kProgId, "cannot be loaded"},
        {"library without the entry point",
         [&](ProgramFolder& f) {
             f.linkLibrary(qtCore, "libother.so");
             f.writeRegistry({{kProgId, InstalledEntryJson("libother.so")}});
         },
         tiklo::kProgId, "is not a control library"},
        {"other class identifier",
         [](ProgramFolder& f) {
             f.linkSpinnerLibrary();
             // The library loads and has its entry point; only the class identifier differs, so
             // the comparison with what the library holds has to catch it.
             f.writeRegistry(
                 {{kProgId, Entry(InstalledEntry().library, "{00000000-0000-0000-0000-000000000001}",
                                  InstalledEntry().typeLibId)}});
         },
         tiklo::kProgId, "does not hold"},
        {"other type library identifier",
         [](ProgramFolder& f) {
             f.linkSpinnerLibrary();
             f.writeRegistry({{kProgId, Entry(InstalledEntry().library, InstalledEntry().classId,
                                              "{00000000-0000-0000-0000-000000000002}")}});
         },
         tiklo::kProgId, "does not hold"},
        {"library registered under another identifier",
         [](ProgramFolder& f) {
             f.linkSpinnerLibrary();
             // Both identifiers fit the library, but the name they are registered and asked for
             // under does not.
             f.writeRegistry({{"Other.Control", InstalledEntryJson(InstalledEntry().library)}});
         },
         "Other.Control", "does not hold"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFolder folder;
        c.prepare(folder);
        QWidget host;
        const ControlLoader loader(folder.path());
        const ControlLoader::Created created = loader.create(QString::fromLatin1(c.progId), &host);
        EXPECT_EQ(created.control, nullptr);
        EXPECT_TRUE(created.error.contains(QString::fromLatin1(c.errorPart))) << created.error.toStdString();

        // A marker that is not null and is not dereferenced: it shows that placing clears the
        // pointer on refusal and does not merely leave it untouched.
        ControlInterface* control = reinterpret_cast<ControlInterface*>(1);
        QWidget* placed = loader.place(QString::fromLatin1(c.progId), &host, nullptr, &control);
        EXPECT_EQ(control, nullptr);
        // The host still gets a widget where the control would stand, and its text is the reason
        // create gave.
        auto* label = qobject_cast<QLabel*>(placed);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->parentWidget(), &host);
        EXPECT_EQ(label->text(), created.error);
    }
}

TEST(ControlLoader, ASpinnerLibraryBesideAnotherProgramFolderLoadsThere) {
    // The same library reached through another program folder with a correct entry: the check
    // passes, so the refusals above come from the entries and not from the folder.
    ProgramFolder folder;
    folder.linkSpinnerLibrary();
    // Built with the same helpers as the refusals, so it also shows that a linked library is
    // accepted and the helpers write usable entries.
    folder.writeRegistry({{kProgId, InstalledEntryJson(InstalledEntry().library)}});
    QWidget host;
    const ControlLoader::Created created = ControlLoader(folder.path()).create(kProgId, &host);
    EXPECT_NE(created.control, nullptr) << created.error.toStdString();
}

} // namespace
