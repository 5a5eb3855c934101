#pragma once

// The user's address change of the world's device, as the connection settings make it.

#include "BoxTyping.h"
#include "LoadedWindows.h"
#include "UserInput.h"
#include "WindowUnits.h"
#include "WindowWorld.h"
#include "core/WindowNames.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <string>

namespace tervo::test {

// Only a direct link finds the display module, and a unit on a direct link has no address to change.
inline bool AddressCanChange(const UnitKind& kind) {
    return std::string(kind.name) != CentralDisplayModule.name;
}

// The user opens the connection settings (File > Settings), presses Change address, picks the device in
// the dialog's list with the keyboard and presses Save; then closes the settings window. False, with a
// failure, when the dialog did not open or the list did not come to that device.
inline bool ChangeAddress(WindowWorld& world, int device) {
    AppContext& ctx = world.ctx;
    bool picked = false;
    bool dialogShown = false;
    const auto driveDialog = [&](QWidget* w) {
        if (w->objectName() != QLatin1String(WindowName::diaChangeAddress)) {
            w->close();
            return;
        }
        dialogShown = true;
        const QPointer<QWidget> dialog(w); // Save closes it, and the close may delete it
        auto* list = w->findChild<QComboBox*>(QStringLiteral("Combo1"));
        auto* save = w->findChild<QPushButton*>(QStringLiteral("Command1"));
        if (list == nullptr || save == nullptr) {
            w->close();
            return;
        }
        // Down to a device further down the list, Up to one above it, one key at a time.
        list->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        while (list->currentIndex() != device - 1) {
            const int at = list->currentIndex();
            PressKeyInList(list, at < device - 1 ? Qt::Key_Down : Qt::Key_Up);
            if (list->currentIndex() == at)
                break;
        }
        picked = list->currentIndex() == device - 1;
        if (picked) {
            EXPECT_TRUE(ClickWithMouse(save)) << "the mouse click on Save did not press it";
        }
        if (!dialog.isNull() && dialog->isVisible())
            dialog->close();
    };
    ctx.ui().setModalHandler([&](QWidget* w) {
        // The settings window comes modal when no frame monitor style is on.
        if (w->objectName() == QLatin1String(WindowName::frmSettings)) {
            if (auto* change = w->findChild<QPushButton*>(QStringLiteral("Command3"))) {
                EXPECT_TRUE(ClickWithMouse(change));
            }
            w->close();
            return;
        }
        driveDialog(w);
    });
    QAction* settingsItem = world.mainWindow->item(QStringLiteral("mnuSettings"));
    EXPECT_NE(settingsItem, nullptr);
    if (settingsItem != nullptr) {
        settingsItem->trigger();
        QCoreApplication::processEvents();
    }
    if (QPointer<QWidget> settings = LoadedWindow(ctx, QString::fromLatin1(WindowName::frmSettings))) {
        auto* change = settings->findChild<QPushButton*>(QStringLiteral("Command3"));
        EXPECT_NE(change, nullptr);
        if (change != nullptr) {
            EXPECT_TRUE(ClickWithMouse(change)) << "the mouse click on Change address did not press it";
        }
        CloseWindow(ctx, settings);
    }
    ctx.ui().setModalHandler([](QWidget* w) { w->close(); });
    EXPECT_TRUE(dialogShown) << "the address dialog did not open";
    EXPECT_TRUE(picked) << "the address dialog's list did not come to device " << device;
    return dialogShown && picked;
}

} // namespace tervo::test
