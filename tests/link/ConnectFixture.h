#pragma once

#include "LinkFixture.h"
#include "SimUnits.h"
#include "core/AppHooks.h"
#include "core/CoreState.h"
#include "core/WindowRegistry.h"

#include <QWidget>

#include <algorithm>

namespace tervo::test {

// What the link asked of the main window through its hooks.
struct HookCalls {
    int menus = 0;
    int statusBar = 0;
    int checkBlock = 0;
    QStringList statusTexts;
    QList<bool> enable;
    int comboFills = 0;
    QStringList comboTexts;
    QList<int> comboDevices;
    int comboCurrent = -1;
};

// A program context with the unit models on the simulated line, the main window's hooks recorded and
// a stand-in connection settings window that closes at once.
class ConnectTest : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        ls().NetworkMode = false;
        for (const char* key : {"TxtMsg_155", "TxtMsg_011", "TxtMsg_012", "TxtMsg_078", "TxtMsg_018",
                                "Txt_Kolva", "TxtMDIG_045", "TxtMDIG_100", "TxtMDIG_101", "TxtMsg_149"})
            ctx.dict().insert(key, QStringLiteral("<%1>").arg(key));

        AppHooks& hooks = ctx.get<AppHooks>();
        hooks.UpdateMainMenus = [this] { ++calls.menus; };
        hooks.UpdateStatusBar = [this](bool) { ++calls.statusBar; };
        hooks.CheckBlockAvaliable = [this] { ++calls.checkBlock; };
        hooks.SetStatusText = [this](const QString& t) { calls.statusTexts << t; };
        hooks.EnableMainWindow = [this](bool on) { calls.enable << on; };
        hooks.FillDeviceCombo = [this](const QStringList& texts, const QList<int>& devices, int current) {
            ++calls.comboFills;
            calls.comboTexts = texts;
            calls.comboDevices = devices;
            calls.comboCurrent = current;
        };
        ctx.windows().add(QStringLiteral("frmSettings"), [](AppContext&, QWidget* parent) {
            auto* w = new QWidget(parent);
            w->setAttribute(Qt::WA_DeleteOnClose);
            return w;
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

    sim::UnitScenario units{sim};
    HookCalls calls;
};

} // namespace tervo::test
