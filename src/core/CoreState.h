#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>

namespace tervo {

// Program-wide state of the foundation: the edition and where its files live, the access levels.
// Owned by the application context (ctx.get<CoreState>()).
struct CoreState {
    QString DataFolder;  // the edition's data folder, no trailing separator
    QString IniFileName; // file name of the edition INI file inside DataFolder
    QString EditionTitle;
    QString EditionKey;
    std::array<QString, 3> PortSettingsList{"115200,N,8,1", "38400,N,8,1", "19200,N,8,1"};

    bool ServiceMode = false;
    bool FactoryMode = false;
    // A long device operation or continuous reading runs in the open window.
    bool OperationBusy = false;
    // The operations running now, innermost last (OperationScope.h): the window each runs for and
    // a number that tells one run from the next. A live reading's tick counts as an operation. The
    // link asks the innermost window which unit the exchanges go to; a window in this list is not
    // deleted (core/WindowRegistry.h).
    struct RunningOperation {
        const QObject* window = nullptr;
        quint64 serial = 0;
    };
    QList<RunningOperation> OperationWindows;
    quint64 OperationSerial = 0; // the serial of the latest operation started
    // Set once by the "Disable error messages" boxes; silences live reads for the rest of the run.
    bool ErrorMessagesDisabled = false;
    // The window that opened a shared dialog; the dialog writes its results into it. The caller sets
    // it just before showing the dialog.
    QPointer<QObject> CallerForm;

    // Kept by the main window in section "Settings" of the edition INI file: the memory read's start
    // block, memory type and block count (texts as stored), and the MODBUS protocol flag, which the
    // program keeps and writes back unchanged.
    QString DumpStartBlock = QStringLiteral("&h02");
    QString DumpMemoryType = QStringLiteral("2");
    QString DumpBlockCount = QStringLiteral("3");
    bool ModbusProtocol = false;
    // "/16" for central units with firmware 16.0.0 or later, else empty: inserted after the "image"
    // folder in picture paths.
    QString PictureSubfolder;
};

} // namespace tervo
