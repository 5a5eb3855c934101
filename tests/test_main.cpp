#include "TestRoots.h"
#include "core/ExceptionBarrier.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

// AddressSanitizer's leak check, as GCC and clang each say it is built in.
#if defined(__SANITIZE_ADDRESS__)
#define TERVO_LEAK_CHECK_AFTER_TESTS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TERVO_LEAK_CHECK_AFTER_TESTS 1
#endif
#endif
#ifdef TERVO_LEAK_CHECK_AFTER_TESTS
#include <sanitizer/lsan_interface.h>
#endif

namespace {

QtMessageHandler previousHandler = nullptr;

// A window that writes into a control its caller lacks is a fault of the program (core/CallerProtocol.h):
// the test that runs fails. The offscreen platform's notes that it cannot raise or resize a window to
// its hints say nothing about the program and, by the hundred, push a failing test's own messages out
// of the part of the log CI keeps: they are dropped.
void FailOnCallerProtocolFault(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support ")))
        return;
    if (type == QtCriticalMsg && context.category != nullptr &&
        std::strcmp(context.category, "tervo.caller") == 0)
        ADD_FAILURE() << "caller protocol: " << message.toStdString();
    if (previousHandler != nullptr)
        previousHandler(type, context, message);
}

// The files of the program folder the program reads at run time (its seed INI file, language files,
// lists), by name, with their size and last change. The folder is shared by every test program ctest
// runs at once, and every test's data folder is seeded from it: a test that writes there changes what
// the others start from.
using ProgramFiles = std::map<QString, std::pair<qint64, qint64>>;

ProgramFiles ReadProgramFiles() {
    ProgramFiles files;
    const QDir folder(QCoreApplication::applicationDirPath());
    const QStringList patterns = {QStringLiteral("*.ini"), QStringLiteral("*.lng"), QStringLiteral("*.tab"),
                                  QStringLiteral("*.json")};
    for (const QFileInfo& f : folder.entryInfoList(patterns, QDir::Files))
        files[f.fileName()] = {f.size(), f.lastModified().toMSecsSinceEpoch()};
    return files;
}

bool programFilesChanged = false;

// Gives every test a home, per-user folders, data root and temporary folder of its own, made
// before the test's fixture and removed after it; and tells of a test that changed the program
// folder's files (the test program then fails).
class FreshRootsPerTest : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        roots_ = std::make_unique<tervo::test::TestRoots>();
        programFiles_ = ReadProgramFiles();
    }
    void OnTestEnd(const ::testing::TestInfo& test) override {
        roots_.reset();
        if (ReadProgramFiles() != programFiles_) {
            std::fprintf(stderr, "%s.%s changed the files of the program folder %s\n", test.test_suite_name(),
                         test.name(), qPrintable(QCoreApplication::applicationDirPath()));
            programFilesChanged = true;
        }
    }

private:
    std::unique_ptr<tervo::test::TestRoots> roots_;
    ProgramFiles programFiles_;
};

} // namespace

int main(int argc, char** argv) {
    // The program's own roots, for what the application object and the libraries it starts keep
    // (font caches, the runtime folder): nothing reaches the real per-user folders.
    tervo::test::TestRoots processRoots;
    if (!processRoots.valid()) {
        std::fprintf(stderr, "cannot create the temporary folders of the test run\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // The program's application object: a test that sets a context (BarrierScope) has the exception
    // barrier of the program.
    tervo::ProgramApplication app(argc, argv);
    previousHandler = qInstallMessageHandler(FailOnCallerProtocolFault);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshRootsPerTest);
    const int result = RUN_ALL_TESTS();
    // The leak check runs here, after the last test, while the application object and Qt's own threads
    // (its thread pool's, the system proxy lookup's) are still held by their owners. Left to the
    // process's exit, it ran while Qt's static objects were stopping those threads, and it once reported
    // the data of such a thread as leaked after every test had passed: a shard failed at random. What a
    // test leaks is as unreachable here as it is at the exit.
#ifdef TERVO_LEAK_CHECK_AFTER_TESTS
    __lsan_do_leak_check();
#endif
    return programFilesChanged ? 1 : result;
}
