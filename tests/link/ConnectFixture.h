#pragma once

#include "FakeMainWindow.h"
#include "LinkFixture.h"
#include "SimUnits.h"
#include "core/AppNotifier.h"
#include "core/CoreState.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "link/ServiceWindow.h"

#include <QWidget>

#include <algorithm>

namespace tervo::test {

// What the link announced through the context's notifier.
struct HookCalls {
    int menus = 0;
    int statusBar = 0;
    int checkBlock = 0;
    int comboFills = 0;
    QStringList comboTexts;
    QList<int> comboDevices;
    int comboCurrent = -1;
};

// A program context with the unit models on the simulated line, the announcements and what the link
// asked of the main window recorded, and a stand-in connection settings window that closes at once.
class ConnectTest : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        ls().NetworkMode = false;
        for (const char* key : {"TxtMsg_155", "TxtMsg_011", "TxtMsg_012", "TxtMsg_078", "TxtMsg_018",
                                "Txt_Kolva", "TxtMDIG_045", "TxtMDIG_100", "TxtMDIG_101", "TxtMsg_149"})
            ctx.dict().insert(key, QStringLiteral("<%1>").arg(key));

        AppNotifier* notifier = &ctx.notifier();
        QObject::connect(notifier, &AppNotifier::UpdateMainMenus, [this] { ++calls.menus; });
        QObject::connect(notifier, &AppNotifier::UpdateStatusBar, [this] { ++calls.statusBar; });
        QObject::connect(notifier, &AppNotifier::RebuildVariableTable, [this] { ++calls.checkBlock; });
        QObject::connect(notifier, &AppNotifier::DeviceListFilled,
                         [this](const QStringList& texts, const QList<int>& devices, int current) {
                             ++calls.comboFills;
                             calls.comboTexts = texts;
                             calls.comboDevices = devices;
                             calls.comboCurrent = current;
                         });
        ctx.windows().add(WindowName::frmSettings, [](AppContext& c, QWidget* parent) {
            return new ServiceWindow(c, parent, ServiceWindow::OnClose::Nothing);
        });
        ctx.ui().setModalHandler([](QWidget* w) { w->close(); });
    }

    // Frames the simulated line received whose first bytes are these.
    std::vector<QByteArray> framesStartingWith(std::initializer_list<int> head) {
        const QByteArray h = Bytes(head);
        std::vector<QByteArray> out;
        for (const QByteArray& f : sim.frameBytes())
            if (f.startsWith(h))
                out.push_back(f);
        return out;
    }

    QStringList shownKeys() { return ctx.ui().shownKeys(); }

    // The message shown with the key, or nothing.
    const ShownMessage* shown(const QString& key) {
        const auto& all = ctx.ui().shown();
        const auto it =
            std::find_if(all.begin(), all.end(), [&](const ShownMessage& m) { return m.textKey == key; });
        return it == all.end() ? nullptr : &*it;
    }

    CoreState& core() { return ctx.get<CoreState>(); }

    // Texts of the status-bar panel "Status", in order.
    QStringList statusTexts() const { return mainWindow.textsOf(QStringLiteral("Status")); }

    sim::UnitScenario units{sim};
    HookCalls calls;
    FakeMainWindow mainWindow{ctx};
};

} // namespace tervo::test
