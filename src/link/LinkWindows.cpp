#include "link/LinkWindows.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/Controls.h"
#include "core/UnitTypeNames.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "link/LinkState.h"
#include "link/diaChangeAddress.h"
#include "link/diaChangeAddressM.h"
#include "link/frmSettings.h"

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QWidget>

namespace tervo {

namespace {

constexpr int HighestModbusAddress = 247;

} // namespace

void RegisterLinkWindows(AppContext& ctx) {
    WindowRegistry& windows = ctx.windows();
    windows.add(WindowName::frmSettings,
                [](AppContext& c, QWidget* parent) -> QWidget* { return new frmSettings(c, parent); });
    windows.add(WindowName::diaChangeAddress,
                [](AppContext& c, QWidget* parent) -> QWidget* { return new diaChangeAddress(c, parent); });
    windows.add(WindowName::diaChangeAddressM,
                [](AppContext& c, QWidget* parent) -> QWidget* { return new diaChangeAddressM(c, parent); });
}

AddressDialogParts BuildAddressDialog(AppContext& ctx, QDialog* dialog, const QString& listName,
                                      int listWidth, const QString& labelText) {
    AddressDialogParts p;
    dialog->setFixedSize(300, 140);
    p.Frame1 = NewControlAt<QGroupBox>(dialog, QStringLiteral("Frame1"), 8, 8, 284, 80);
    p.Label1 = NewControlAt<QLabel>(p.Frame1, QStringLiteral("Label1"), 8, 20, 268, 18);
    p.list = NewControlAt<QComboBox>(p.Frame1, listName, 8, 42, listWidth, 24);
    p.Command1 = NewControlAt<QPushButton>(dialog, QStringLiteral("Command1"), 112, 100, 84, 28);
    p.Command2 = NewControlAt<QPushButton>(dialog, QStringLiteral("Command2"), 204, 100, 84, 28);

    ApplyWindowFont(dialog);
    dialog->setWindowTitle(ctx.text(QStringLiteral("frm_ChangeAddress_001")));
    p.Frame1->setTitle(ctx.text(QStringLiteral("frm_ChangeAddress_003")));
    p.Label1->setText(labelText);
    p.Command1->setText(ctx.text(QStringLiteral("Txt_Save")));
    p.Command2->setText(ctx.text(QStringLiteral("Txt_Close")));
    return p;
}

QStringList DeviceListItems(AppContext& ctx) {
    const LinkState& ls = ctx.get<LinkState>();
    QStringList items;
    for (int n = 1; n < LinkState::DeviceCount; ++n) {
        const int type = ls.UnitTable[n][0][0];
        const QString prefix = QString::number(n) + QStringLiteral(". ");
        if (type == 0 || type == 255)
            items << prefix + QStringLiteral("---");
        else
            items << prefix + UnitTypeName(ctx, type, ls.UnitTable[n][0][1], ls.UnitVersionText[n][0], true);
    }
    return items;
}

void FillModbusAddressList(QComboBox* list, int address) {
    const QSignalBlocker quiet(list);
    list->clear();
    for (int a = 1; a <= HighestModbusAddress; ++a)
        list->addItem(QString::number(a), a);
    list->setCurrentIndex(address >= 1 && address <= HighestModbusAddress ? address - 1 : -1);
}

ModbusAddressPin::ModbusAddressPin(AppContext& ctx, uint8_t address) {
    ctx.get<LinkState>().ModbusAddress = address;
    // Connected after the main window, so it runs after the status bar's refresh.
    connection_ = QObject::connect(&ctx.notifier(), &AppNotifier::UpdateStatusBar, &ctx.notifier(),
                                   [&ctx, address] { ctx.get<LinkState>().ModbusAddress = address; });
}

ModbusAddressPin::~ModbusAddressPin() {
    QObject::disconnect(connection_);
}

} // namespace tervo
