#include "link/diaChangeAddress.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/CoreState.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "link/Commands.h"
#include "link/Connect.h"
#include "link/LinkState.h"
#include "link/LinkWindows.h"
#include "link/Scan.h"
#include "link/ServiceWindow.h"
#include "link/UnfinishedWrites.h"
#include "link/UnitRoute.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <optional>

namespace tervo {

namespace {

constexpr int AddressByte = 3; // byte 3 of cell 5: the device number times 16

uint8_t AddressByteOf(int device) {
    return static_cast<uint8_t>(device * 16);
}

} // namespace

AddressDialog::AddressDialog(AppContext& ctx, QWidget* parent, const char* name, const char* listName,
                             int listWidth, const Caption& label)
    : ServiceDialog(ctx, parent) {
    FollowLinkUnit();
    const AddressDialogParts parts = BuildAddressDialog(this, name, listName, listWidth, label);
    Frame1 = parts.Frame1;
    Label1 = parts.Label1;
    list_ = parts.list;
    Command1 = parts.Command1;
    Command2 = parts.Command2;
    connect(Command1, &QPushButton::clicked, this, &AddressDialog::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &AddressDialog::Command2_Click);
}

void AddressDialog::Command2_Click() {
    close();
}

void AddressDialog::ZmienAdres() {
    ChangeUnitAddress(ctx_, list_->currentIndex() + 1, this, list_);
}

diaChangeAddress::diaChangeAddress(AppContext& ctx, QWidget* parent)
    : AddressDialog(ctx, parent, WindowName::diaChangeAddress, "Combo1", 4020, "frm_ChangeAddress_002") {
    Combo1 = list();
    FillListQuietly(Combo1, DeviceListItems(ctx_));
    SelectListItem(Combo1, ctx_.get<LinkState>().DeviceNumber - 1);
    LocaliseWindow(ctx_, this);
}

void diaChangeAddress::Command1_Click() {
    LinkState& ls = ctx_.get<LinkState>();
    std::optional<OperationScope> operation(std::in_place, ctx_, this);
    // Only the device changes: no connection made meanwhile scans the link.
    ls.SkipScan = true;
    if (ls.LinkFailed)
        NawiazKontakt(ctx_);
    ls.AddressChanged = false;

    const int index = Combo1->currentIndex();
    if (index < 0 || !Combo1->currentText().endsWith(QStringLiteral("---"))) {
        // Another unit has that address.
        ctx_.ui().messageWithKeys(QStringLiteral("TxtMsg_154"), ctx_.text(QStringLiteral("TxtMsg_154")),
                                  QStringLiteral("frm_ChangeAddress_001"), windowTitle(), MsgButtons::Ok,
                                  MsgIcon::Information);
        SelectListItem(Combo1, ls.DeviceNumber - 1);
        ls.SkipScan = false;
        return;
    }

    const uint8_t newByte = AddressByteOf(index + 1);
    // An address change is a rebuild of the link: the windows open on the unit learn after it who
    // answers where they write.
    RebuildLink(ctx_, [&] {
        // The unit takes the new address when it stores its settings: only a write read back as
        // written and a store the unit answered change it.
        const bool written = WriteCellByte(ctx_, AddressCell, AddressByte, newByte);
        const Answer back = ReadCellData(ctx_, AddressCell);
        if (written && back.ok && back.data(3) == newByte && SendStoreSettings(ctx_)) {
            // The windows open on the unit follow it to its new address.
            MoveBoundUnits(ctx_, ls.DeviceNumber, index + 1);
            ls.DeviceNumber = static_cast<uint8_t>(index + 1);
            UpdateFrameAddress(ctx_);
            ls.AddressChanged = true;
        } else {
            // The address byte written goes back (UnfinishedWrites.h): no later store gives the unit
            // the address the user was told it did not take.
            StopRunningAction(ctx_);
            ctx_.ui().message("Cannot write! Exit!", MsgButtons::Ok, MsgIcon::Warning,
                              QString::fromLatin1(ChangeAddressTitle));
        }
    });
    operation.reset();
    close();
    ls.SkipScan = false;
}

namespace {

void ChangeAddressAndScan(AppContext& ctx, int device, QDialog* dialog, QComboBox* list) {
    LinkState& ls = ctx.get<LinkState>();
    CoreState& cs = ctx.get<CoreState>();
    AppNotifier& notifier = ctx.notifier();
    if (device < 1 || device >= LinkState::DeviceCount || device == ls.DeviceNumber)
        return;
    const int type = ls.UnitTable[device][0][0];
    if (type != 0 && type != 255)
        return;
    const int oldDevice = ls.DeviceNumber;

    cs.OperationBusy = true;
    emit notifier.UpdateMainMenus();
    const uint8_t newByte = AddressByteOf(device);
    const bool written = WriteCellByte(ctx, AddressCell, AddressByte, newByte);
    ls.DeviceNumber = static_cast<uint8_t>(device);
    UpdateFrameAddress(ctx);
    const Answer back = ReadCellData(ctx, AddressCell);
    const uint8_t readBack = back.data(3);
    const bool stored = written && back.ok && SendStoreSettings(ctx);
    cs.OperationBusy = false;
    emit notifier.UpdateMainMenus();

    if (!stored || readBack != newByte) {
        StopRunningAction(ctx);
        ctx.ui().message("Cannot write!", MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    // The windows open on the unit follow it to its new address, before the scan finds it there.
    MoveBoundUnits(ctx, oldDevice, readBack >> 4);
    ls.DeviceNumber = static_cast<uint8_t>(readBack >> 4);
    if (ls.NetworkMode)
        list->clear();
    WykryjKolvay(ctx);
    dialog->close();
}

} // namespace

void ChangeUnitAddress(AppContext& ctx, int device, QDialog* dialog, QComboBox* list) {
    // The change and the scan that finds the unit at its new address are one rebuild of the link.
    RebuildLink(ctx, [&] { ChangeAddressAndScan(ctx, device, dialog, list); });
}

} // namespace tervo
