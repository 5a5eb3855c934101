#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace tervo {

// What the lower layers announce to whoever shows the program's state: the link tells that the menus,
// the status bar or the device list are to be refreshed, that the measured-variable table is to be
// rebuilt, that the language changed. The main window and the higher layers connect to these signals;
// nothing connected means nothing happens, so the lower layers work (and are tested) on their own.
// One per context (ctx.notifier()). The connections are direct: an announcement has been handled when
// the emit returns, and a handler connected later runs after those connected earlier.
class AppNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // The menus and toolbar keys are to be recomputed from the state.
    void UpdateMainMenus();
    // The status bar is to be refreshed; direct: a module is connected directly.
    void UpdateStatusBar(bool direct);
    // The RS485 device list has new items: their texts and device numbers, and the current device.
    void DeviceListFilled(const QStringList& texts, const QList<int>& devices, int current);
    // The measured-variable table of the unit at the current address is to be rebuilt.
    void RebuildVariableTable();
    // The measured-variable table has been rebuilt.
    void VariableTableRebuilt();
    // The dictionary holds another language: captions are to be set anew.
    void LanguageChanged();
    // A scan of the RS485 network starts (true) or has ended (false).
    void NetworkScanRunning(bool running);
    // The work-modes window, when loaded, is to run its read button again (its continuous reading is on).
    void WorkModesReadAgain();
};

} // namespace tervo
