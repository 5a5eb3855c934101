#pragma once

#include <QString>
#include <QStringList>

#include <array>

namespace tervo {

// Program-wide state of the foundation: the edition and where its files live, the access levels.
// Owned by the application context (ctx.get<CoreState>()).
struct CoreState {
    QString ProgramFolder; // folder of the executable, where the program's own files lie
    QString DataFolder;    // the edition's data folder, no trailing separator
    QString IniFileName;   // file name of the edition INI file inside DataFolder
    QString EditionTitle;
    QString EditionKey;
    std::array<QString, 3> PortSettingsList{"115200,N,8,1", "38400,N,8,1", "19200,N,8,1"};

    bool ServiceMode = false;
    bool FactoryMode = false;
    // A long device operation or continuous reading runs in the open window.
    bool OperationBusy = false;
    // Set once by the "Disable error messages" boxes; silences live reads for the rest of the run.
    bool ErrorMessagesDisabled = false;
};

} // namespace tervo
