#pragma once

#include "ConnectFixture.h"
#include "SimAddressing.h"
#include "TestRoots.h"
#include "core/CoreState.h"
#include "core/Lang.h"
#include "core/WindowRegistry.h"
#include "link/Connect.h"
#include "link/LinkWindows.h"
#include "link/frmSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <optional>

namespace tervo::test {

// Writes a language file: "key||text" lines ended by CR LF, then "End".
inline void WriteLanguageFile(const QString& path, const QStringList& entries) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    for (const QString& e : entries)
        f.write(e.toUtf8() + "\r\n");
    f.write("End\r\n");
}

// The connection settings window on the simulated line: the link's windows registered, a data folder
// of its own (edition INI file, language files), dialogs answered by the test, and the main window's
// status-bar rule that without a link the MODBUS address goes back to 247.
class SettingsTest : public ConnectTest {
protected:
    void SetUp() override {
        ConnectTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        CoreState& cs = core();
        cs.DataFolder = folder.filePath(QStringLiteral("data"));
        cs.IniFileName = QStringLiteral("tervo.ini");
        QDir().mkpath(cs.DataFolder);
        QDir().mkpath(programFolder());
        installed.emplace(programFolder());
        ctx.get<clsLang>().strMarker = QStringLiteral("gb");
        for (const char* key : {"TxtMsg_019", "TxtMsg_154", "frm_ChangeAddress_001", "frm_ChangeAddress_002",
                                "frm_ChangeAddress_003", "Txt_Save", "Txt_Close"})
            ctx.dict().insert(QString::fromLatin1(key), QStringLiteral("<%1>").arg(QString::fromLatin1(key)));

        QObject::connect(&ctx.notifier(), &AppNotifier::UpdateStatusBar, [this] {
            const LinkState& l = ls();
            const bool linked =
                (l.LinkKindOption == 0 && !l.LinkFailed) || (l.TcpMode && l.LinkKindOption == 1);
            if (!linked)
                ls().ModbusAddress = 247;
        });
        RegisterLinkWindows(ctx);
        // Windows shown modally are left to the test's dialog handler; the settings window stays open.
        ctx.ui().setModalHandler([this](QWidget* w) {
            if (dialogHandler && w->objectName() != QLatin1String("frmSettings"))
                dialogHandler(w);
        });
    }

    void TearDown() override {
        ctx.windows().closeAll();
        flushDeletes();
        ConnectTest::TearDown();
    }

    // Opens the settings window as the main window's Settings item does.
    frmSettings* openSettings() {
        return qobject_cast<frmSettings*>(ctx.windows().open(WindowName::frmSettings, ShowStyle::Modal));
    }

    // Deletes the windows closed so far, as the event loop does once a handler has returned.
    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // The message box shown with this literal text, or nothing.
    const ShownMessage* shownText(const QString& text) {
        const auto& all = ctx.ui().shown();
        const auto it =
            std::find_if(all.begin(), all.end(), [&](const ShownMessage& m) { return m.text == text; });
        return it == all.end() ? nullptr : &*it;
    }

    // Waits, keeping the events flowing, until the condition holds.
    static bool waitFor(const std::function<bool()>& condition, int ms = AnswerWaitMs) {
        return QTest::qWaitFor(condition, ms);
    }

    // The first frame at or after position `from` that starts with these bytes; -1 when none.
    int findFrame(std::initializer_list<int> head, int from = 0) {
        const QByteArray h = Bytes(head);
        const auto all = sim.frameBytes();
        for (int i = from; i < static_cast<int>(all.size()); ++i)
            if (all[i].startsWith(h))
                return i;
        return -1;
    }

    // The folder the program is installed in here, with the files the test puts there.
    QString programFolder() const { return folder.filePath(QStringLiteral("program")); }

    QTemporaryDir folder;
    std::optional<ProgramFolderAt> installed;
    std::function<void(QWidget*)> dialogHandler;
};

// A central unit at device 1 of an RS485 network, connected; the units take new addresses.
class NetworkSettingsTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        units.centralUnit(1);
        sim::InstallAddressing(units);
        ls().NetworkMode = true;
        ls().BreakFirst = true; // the scans stop at the unit
        NawiazKontakt(ctx);
        ASSERT_FALSE(ls().LinkFailed);
        ASSERT_EQ(ls().DeviceNumber, 1);
        ctx.ui().clearShown();
        sim.clearFrames();
    }
};

} // namespace tervo::test
