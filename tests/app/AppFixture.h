#pragma once

#include "TestSupport.h"
#include "app/MDIGlowne.h"
#include "app/ProgramStart.h"
#include "core/AppContext.h"
#include "core/CoreState.h"
#include "core/MainWindowSeams.h"
#include "core/Ui.h"
#include "link/LinkState.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

namespace tervo::test {

// A main window on a fresh context: scripted message boxes, an edition INI file in a temporary data
// folder, the program's windows registered, and in place of the link a small fake unit whose cells
// and serial number the test sets. Nothing reaches a port.
class MainWindowFixture : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(dataDir.isValid());
        ctx.ui().setScripted(true);
        CoreState& core = ctx.get<CoreState>();
        core.DataFolder = dataDir.path();
        core.IniFileName = QStringLiteral("tervo.ini");
        core.EditionTitle = QStringLiteral("tervo");
        core.EditionKey = QStringLiteral("tervo");
        RegisterProgramWindows(ctx);

        MainWindowServices& s = ctx.get<MainWindowServices>();
        s.NawiazKontakt = [this](AppContext&) {
            ++connects;
            skipScanDuringConnect = link().SkipScan;
        };
        s.ReadCellData = [this](AppContext& c, int cell, std::array<uint8_t, 4>& data) {
            LinkState& l = c.get<LinkState>();
            cellReads.push_back(cell);
            auto it = cells.find(cell);
            if (it == cells.end()) {
                l.LinkFailed = true;
                return false;
            }
            for (int i = 0; i < 4; ++i) {
                data[i] = it->second[i];
            }
            return true;
        };
        s.ReadSerialNumber = [this](AppContext&) { return serialNumber; };
        s.ReadSensorSerialText = [this](AppContext&) { return sensorSerial; };
        s.SelectSlotAndOpen = [this](AppContext&, const Unit& unit) { selectedSlots.push_back(unit.slot); };
    }

    void TearDown() override { window.reset(); }

    // Creates and loads the main window; the texts the tests compare are put in after the language
    // load, so they do not depend on the shipped language files.
    MDIGlowne& openWindow() {
        window = std::make_unique<MDIGlowne>(ctx);
        window->Load();
        for (const auto& [key, text] : texts) {
            ctx.dict().insert(key, text);
        }
        window->LocaliseMainWindow();
        // The language load may have reported missing language files; the tests look at what
        // happens after it.
        ctx.ui().clearShown();
        return *window;
    }

    // Writes the edition INI file.
    void writeIni(const QString& content) {
        QFile f(QDir(dataDir.path()).filePath(QStringLiteral("tervo.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content.toUtf8());
    }
    QString readIni() {
        QFile f(QDir(dataDir.path()).filePath(QStringLiteral("tervo.ini")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    LinkState& link() { return ctx.get<LinkState>(); }
    CoreState& core() { return ctx.get<CoreState>(); }

    // A linked unit of the given type at slot 0 of the device (serial link).
    void linkUnit(int type, int device = 0, const QString& version = QStringLiteral("15.2.3")) {
        LinkState& l = link();
        l.LinkFailed = false;
        l.NetworkMode = device != 0;
        l.DeviceNumber = static_cast<uint8_t>(device);
        l.CurrentSlot = 0;
        l.CurrentAddress = static_cast<uint8_t>(device * 16);
        l.DeviceTypeCode = static_cast<uint8_t>(type);
        l.UnitTable[device][0][0] = static_cast<uint8_t>(type);
        l.UnitTable[device][0][1] = 0;
        l.UnitVersionText[device][0] = version;
        const QStringList parts = version.split(u'.');
        for (int i = 0; i < 3 && i < parts.size(); ++i) {
            l.UnitVersionNumbers[device][0][i] = static_cast<uint16_t>(parts.at(i).toUInt());
        }
    }

    bool visible(const QString& name) {
        QAction* a = window->item(name);
        EXPECT_NE(a, nullptr) << name.toStdString();
        return a != nullptr && a->isVisible();
    }
    bool enabled(const QString& name) {
        QAction* a = window->item(name);
        EXPECT_NE(a, nullptr) << name.toStdString();
        return a != nullptr && a->isEnabled();
    }
    QString caption(const QString& name) {
        QAction* a = window->item(name);
        return a != nullptr ? a->text() : QString();
    }
    QString panelText(const char* key) { return window->panel(QString::fromLatin1(key))->text(); }

    QTemporaryDir dataDir;
    AppContext ctx;
    std::unique_ptr<MDIGlowne> window;

    std::map<QString, QString> texts = {
        {"TxtMDIG_043", "Connected"},        {"TxtMDIG_049", "Not connected"},
        {"TxtMDIG_114", "Switch device?"},   {"TxtMDIG_116", "Update the firmware"},
        {"TxtMsg_153", "Sub-bus sensor"},    {"TxtMsg_003", "Wrong code"},
        {"TxtPas_001", "Access code"},       {"frm_flashMMC_027", "Displays"},
        {"TxtMDIG_008", "Results"},          {"TxtMDIG_113", "Device:"},
        {"Txt_StatusTip", "Link state tip"}, {"TxtMDIG_003", "Restart transmission"},
    };
    std::map<int, std::array<uint8_t, 4>> cells;
    QString serialNumber = QStringLiteral("12345678");
    QString sensorSerial;
    int connects = 0;
    bool skipScanDuringConnect = false;
    std::vector<int> cellReads;
    std::vector<int> selectedSlots;
};

} // namespace tervo::test
