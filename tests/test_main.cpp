#include <QApplication>

#include <gtest/gtest.h>

#include <cstring>

namespace {

QtMessageHandler previousHandler = nullptr;

// A window that writes into a control its caller lacks is a fault of the program (core/CallerProtocol.h):
// the test that runs fails.
void FailOnCallerProtocolFault(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtCriticalMsg && context.category != nullptr &&
        std::strcmp(context.category, "tervo.caller") == 0)
        ADD_FAILURE() << "caller protocol: " << message.toStdString();
    if (previousHandler != nullptr)
        previousHandler(type, context, message);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    previousHandler = qInstallMessageHandler(FailOnCallerProtocolFault);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
