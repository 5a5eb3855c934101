/*
 * Shows what stands in the four slots of a device, edits the sensor records and saves the flash
 * memories as files. RefreshCertificateUnits is the centre: it fills the labels and channels_, and
 * the constructor, both kinds of save and a click on the sensor info text lead back to it. The
 * file steps later use the label texts as serial number and unit name, so a refresh has to come
 * before them. CertifyUnits passes images_ through three steps in a fixed order: read, add the
 * backup record, write. Slot 0 is the central unit, which is selected again after work on another
 * slot.
 */
#include "service_tools/frmCertificate.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/CoreState.h"
#include "core/IniFiles.h"
#include "core/MainWindowSeams.h"
#include "core/OperationScope.h"
#include "core/UnitTypeNames.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "link/UnitRoute.h"
#include "link/Commands.h"
#include "link/Connect.h"
#include "link/Exchange.h"
#include "link/LinkFacts.h"
#include "service_tools/FactoryBackup.h"
#include "variables/VariableState.h"
#include "variables/VariableTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tervo {

namespace {

const QString Section = QStringLiteral("Certificate");
// Shown for an empty slot and for a missing serial number. RefreshCertificateUnits also compares
// the result of UnitTypeName with it, so the two texts have to stay the same.
const QString None = QStringLiteral("---");
// Not 0, because 0 is the valid device number outside a network.
constexpr int NoDevice = -1;

} // namespace

// Builds the controls, connects them, restores the saved settings and ends with a first refresh.
// That refresh talks to the device, so its message boxes can appear while the window is still
// being constructed.
frmCertificate::frmCertificate(AppContext& ctx, QWidget* parent) : ServiceWindow(ctx, parent, OnClose::EndServiceWindow) {
    DesignWindow(this, WindowName::frmCertificate, 14400, 4020, Caption::Literal("Certyfikat"));
    Place(fraModules, this, "fraModules", {120, 120, 7200, 1860}, Caption::Literal("Moduły"));
    for (int s = 0; s < SlotCount; ++s) {
        // Four rows fit the frame: the last one starts at 300 + 360 * 3 = 1380 and ends at 1665,
        // inside the height of 1860. A larger SlotCount needs a taller frame.
        const int top = 300 + 360 * s;
        Place(lblSensor, s, fraModules, "lblSensor", {120, top, 3000, 285}, Caption::Literal("---"));
        Place(lblSerialNo, s, fraModules, "lblSerialNo", {3240, top, 1700, 285}, Caption::Literal("---"));
        Place(lblFirmware, s, fraModules, "lblFirmware", {5060, top, 2000, 285}, Caption::Literal("---"));
    }
    Place(chk512, this, "chk512", {120, 2100, 3600, 285}, Caption::Literal("tylko pierwsze 512 bajtow"));
    Place(chkOver, this, "chkOver", {3840, 2100, 3360, 285}, Caption::Literal("nadpisz starsze pliki"));
    Place(txtDirSelect, this, "txtDirSelect", {120, 2520, 5760, 315});
    Place(btnDir, this, "btnDir", {6000, 2490, 1200, 375}, Caption::Literal("Zmien"));
    Place(btnSave, this, "btnSave", {120, 3000, 7080, 375},
          Caption::Literal("Odczytaj zawartość pamięci FlashEE i zapisz do plików *.bin"));
    Place(Command1, this, "Command1", {120, 3480, 1200, 375}, Caption::Literal("Test"));
    Place(btnRefresh, this, "btnRefresh", {4680, 3480, 1200, 375}, Caption::Literal("Refresh"));
    Place(btnCancel, this, "btnCancel", {6000, 3480, 1200, 375}, Caption::Literal("Cancel"));

    Place(fraSensors, this, "fraSensors", {7440, 120, 6840, 3735}, Caption::Literal("Dane sensorów"));
    Place(cmbModule, fraSensors, "cmbModule", {120, 300, 3600, 315});
    for (int k = 0; k < ChannelRows; ++k) {
        // The sixth row starts at 690 + 390 * 5 = 2640 and ends at 2955, above the buttons at
        // 3240. One more row would run into them.
        const int top = 690 + 390 * k;
        Place(lblSensChannel, k, fraSensors, "lblSensChannel", {120, top + 30, 1500, 285});
        Place(cmbSensType, k, fraSensors, "cmbSensType", {1680, top, 2400, 315});
        Place(txtSensSerialNo, k, fraSensors, "txtSensSerialNo", {4200, top, 1200, 315});
        Place(txtSensWarranty, k, fraSensors, "txtSensWarranty", {5520, top, 1200, 315});
    }
    Place(btnSensorSave, fraSensors, "btnSensorSave", {120, 3240, 1200, 375}, Caption::Literal("Save"));
    Place(btnSensorInfo, fraSensors, "btnSensorInfo", {1440, 3240, 1500, 375}, Caption::Literal("Sensor Info"));
    // Takes the same rectangle as fraSensors. Only one of the two frames is shown at a time, so
    // this one starts hidden.
    Place(frmSensorInfo, this, "frmSensorInfo", {7440, 120, 6840, 3735});
    Place(lblSensorInfo, frmSensorInfo, "lblSensorInfo", {150, 250, 6540, 3335});
    lblSensorInfo->setFont(QFont(QStringLiteral("Courier New")));
    lblSensorInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    frmSensorInfo->hide();

    connect(btnSave, &QPushButton::clicked, this, &frmCertificate::CertifyUnits);
    connect(btnRefresh, &QPushButton::clicked, this, &frmCertificate::RefreshCertificateUnits);
    connect(btnCancel, &QPushButton::clicked, this, &QWidget::close);
    connect(btnDir, &QPushButton::clicked, this, &frmCertificate::btnDir_Click);
    connect(btnSensorSave, &QPushButton::clicked, this, &frmCertificate::SaveSensorDataToDevice);
    connect(btnSensorInfo, &QPushButton::clicked, this, &frmCertificate::btnSensorInfo_Click);
    connect(Command1, &QPushButton::clicked, this, &frmCertificate::Command1_Click);
    // Qt emits activated only when the user picks an item, so filling the list from code does not
    // come through here.
    connect(cmbModule, &QComboBox::activated, this, &frmCertificate::cmbModule_Click);
    // A QLabel has no clicked signal; the click is caught in eventFilter instead.
    lblSensorInfo->installEventFilter(this);

    title_ = QStringLiteral("Zapis pamieci FlashEE dla certyfikatow");
    SetCaption(this, Caption::Literal(title_));
    // Only the text "1" ticks the box; a missing entry falls back to "0". Unload writes the same
    // two values.
    chkOver->setChecked(ReadIni(ctx_, Section, QStringLiteral("Over"), QStringLiteral("0")).trimmed() == u'1');
    imageFolder_ = ReadIni(ctx_, Section, QStringLiteral("DirInit"), ctx_.get<CoreState>().DataFolder);
    txtDirSelect->setText(imageFolder_);
    sensorTypes_ = BuildSensorTypeList();
    LocaliseWindow(ctx_, this);
    // Has to stay last: it writes to the controls placed above, whose pointers are null until
    // then, and uses title_ for its boxes.
    RefreshCertificateUnits();
}

// at() checks both numbers: a slot outside 0 to 3 or a channel outside 0 to 9 throws
// std::out_of_range. A negative number becomes a huge unsigned one and throws too.
const frmCertificate::CertificateChannel& frmCertificate::Channel(int slot, int channel) const {
    return channels_.at(static_cast<std::size_t>(slot)).at(static_cast<std::size_t>(channel));
}

MsgResult frmCertificate::Tell(const QString& key, const QString& text, MsgIcon icon, MsgButtons buttons) {
    return ctx_.ui().messageWithKeys(key, text, {}, title_, buttons, icon);
}

MsgResult frmCertificate::TellLiteral(LiteralText text, const QString& data, MsgIcon icon, MsgButtons buttons) {
    return ctx_.ui().message(text, data, buttons, icon, title_);
}

// Gives the row of the unit table to work with: 0 without a network, 1 to 15 on one, or NoDevice.
// Callers have to test for NoDevice before they use the number as an index.
int frmCertificate::CertificateDevice() const {
    if (!LinkFactsOf(ctx_).NetworkMode)
        return 0;
    // On a network the devices are 1 to 15; any other number names no unit of the table.
    const int device = unit().device;
    return device >= 1 && device <= 15 ? device : NoDevice;
}

// Gives the type code of the unit in a slot from the unit table, without asking the unit. 255
// stands for an empty slot and is also the answer when there is no device, so loops over the slots
// skip everything in that case.
int frmCertificate::TypeAt(int slot) const {
    const int device = CertificateDevice();
    if (device == NoDevice)
        return 255;
    return LinkFactsOf(ctx_).UnitTable[static_cast<std::size_t>(device)][static_cast<std::size_t>(slot)][0];
}

// Handed to the Busy scopes as their callback. It reads the shared busy flag instead of taking a
// parameter, so it sets the right state both when work starts and when it ends.
void frmCertificate::UpdateCertificateControls() {
    const bool idle = !ctx_.get<CoreState>().OperationBusy;
    for (QWidget* w : std::initializer_list<QWidget*>{btnSave, btnRefresh, btnCancel, chkOver, txtDirSelect, btnDir})
        w->setEnabled(idle);
}

// Selects the slot, reads one cell and selects slot 0 again before it looks at the result, so a
// failed read does not leave another slot selected.
SerialNumberRead frmCertificate::CzytajSerial(int slot) {
    SelectSlot(ctx_, slot);
    const CellRead read = ReadCell(ctx_, SerialNumberCell);
    // The lowest byte comes first: 0x39, 0x30, 0, 0 give 0x3039 = 12345. The top byte is widened
    // before the shift, as a value of 128 or more moved up by 24 bits does not fit a signed int.
    const uint32_t serial = read.d[0] | (read.d[1] << 8) | (read.d[2] << 16) | (static_cast<uint32_t>(read.d[3]) << 24);
    SelectSlot(ctx_, 0);
    if (!read.ok)
        return {QStringLiteral("err"), false};
    // Padded with zeros to eight decimal digits, so 12345 becomes "00012345". A longer number is
    // not cut.
    return {QStringLiteral("%1").arg(serial, 8, 10, QLatin1Char('0')), true};
}

// Fills the slot labels first and then the module list, which copies its names from those labels.
// Read failures are collected in one flag, so the user gets one box at the end and not one per
// slot.
void frmCertificate::RefreshCertificateUnits() {
    const OperationScope operation(ctx_, this);
    // Makes cmbModule_Click ignore the list while it is being rebuilt and channels_ is being read.
    loaded_ = false;
    OperationScope busy(ctx_, this, OperationScope::Busy, [this] { UpdateCertificateControls(); });
    frmSensorInfo->hide();
    fraSensors->show();
    const LinkFacts& ls = LinkFactsOf(ctx_);
    const int device = CertificateDevice();
    bool answered = true; // every read of this refresh was answered
    for (int s = 0; s < SlotCount; ++s) {
        const auto i = static_cast<std::size_t>(s);
        lblSensor[i]->setText(None);
        lblSerialNo[i]->setText(None);
        lblFirmware[i]->setText(None);
        if (device == NoDevice)
            continue;
        const auto& unit = ls.UnitTable[static_cast<std::size_t>(device)][i];
        const QString name = UnitTypeName(ctx_, unit[0], unit[1], QString(), false);
        lblSensor[i]->setText(name);
        // A slot without a known name is not asked for its serial number, so an empty slot costs
        // no exchange and does not count as unanswered.
        if (name != None) {
            const SerialNumberRead serial = CzytajSerial(s);
            answered = answered && serial.ok;
            lblSerialNo[i]->setText(serial.text);
            // The firmware text comes from the link's table; only the serial number is read from
            // the unit here.
            lblFirmware[i]->setText(ls.UnitVersionText[static_cast<std::size_t>(device)][i]);
        }
    }
    // The call stands on the left on purpose: after a failed serial read, "answered &&
    // FillModuleList()" would skip the call and leave the old list and channels in place.
    answered = FillModuleList() && answered;
    if (device == NoDevice)
        Tell(QStringLiteral("txtCert_001"), ctx_.text(QStringLiteral("txtCert_001")), MsgIcon::Warning);
    else if (!answered)
        TellLiteral("Uwaga! Brak polaczenia z urzadzeniem!", {}, MsgIcon::Information);
    busy.end();
    loaded_ = true;
}

// Lists the occupied slots, reads the sensor records of all of them and shows those of slot 0. The
// labels have to be filled before, as they supply the item texts.
bool frmCertificate::FillModuleList() {
    cmbModule->clear();
    for (int s = 0; s < SlotCount; ++s)
        if (TypeAt(s) != 255)
            cmbModule->addItem(lblSensor[static_cast<std::size_t>(s)]->text(), s);
    if (cmbModule->count() > 0)
        cmbModule->setCurrentIndex(0);
    selectedSlot_ = 0;
    const bool answered = ReadSensorRecords();
    ShowSensorRecords();
    return answered;
}

// Rebuilds channels_ for all slots. Each kind of module has its own record layout, which supplies
// the channel numbers and names, while type, date and serial number are decoded from the cells. A
// module without a layout is told to the user and skipped, and the loop goes on.
bool frmCertificate::ReadSensorRecords() {
    // Everything goes back to kind 255 first, so slots skipped below and channels beyond the
    // layout stay hidden in the panel.
    for (auto& slot : channels_)
        slot.fill(CertificateChannel{});
    bool answered = true;
    // Decoding goes on after a failed read with 255 in each byte of that cell. The failure is kept
    // in answered, which the caller turns into a message.
    const auto readCell = [&](int cell) {
        const CellRead read = ReadCell(ctx_, cell);
        // An unanswered cell reads as four bytes of 255.
        if (!read.ok) {
            answered = false;
            return PageBytes{255, 255, 255, 255};
        }
        return PageBytes{read.d};
    };
    for (int s = 0; s < SlotCount; ++s) {
        const int type = TypeAt(s);
        if (type == 255)
            continue;
        const int kind = UnitKind(type);
        if (kind == KindElectrochemical) {
            TellLiteral("Elch", {}, MsgIcon::Information);
            continue;
        }
        const auto layout = SensorRecordOfKind(kind, s);
        if (!layout) {
            TellLiteral("Dziwna plytka w slocie #", QString::number(s), MsgIcon::Information);
            continue;
        }
        // The records live in the central unit's memory.
        SelectSlot(ctx_, 0);
        const auto values = DecodeSensorRecord(*layout, readCell);
        for (std::size_t k = 0; k < values.size(); ++k) {
            CertificateChannel& c = channels_[static_cast<std::size_t>(s)][k];
            // Every channel of a slot gets the same kind; SaveSensorDataToDevice relies on this
            // when it looks at channel 0 only.
            c.kind = kind;
            c.number = layout->channels[k].number;
            c.name = layout->channels[k].name;
            c.sensorType = values[k].type;
            c.date = values[k].date;
            c.serial = values[k].serial;
        }
    }
    return answered;
}

// findData gives -1 for a code that is not in the list, and the box is then left without a
// selection. SaveSensorDataToDevice refuses such a box, so an unknown code has to be replaced by a
// choice before saving.
void frmCertificate::SelectSensorType(QComboBox* list, int code) {
    list->setCurrentIndex(list->findData(code));
}

// Shows the channels of selectedSlot_ from memory, without reading the unit. Text typed into the
// rows and not yet saved is overwritten.
void frmCertificate::ShowSensorRecords() {
    sensorTypes_ = BuildSensorTypeList();
    lblSensorInfo->setText(SensorTypeListText(sensorTypes_));
    for (int k = 0; k < ChannelRows; ++k) {
        const auto i = static_cast<std::size_t>(k);
        QComboBox* list = cmbSensType[i];
        list->clear();
        // The first entry without a name ends the list. Types switched off stay selectable, marked
        // "(off)", so a record that already uses one can still be shown.
        for (const CertificateSensorType& t : sensorTypes_) {
            if (t.name.isEmpty())
                break;
            list->addItem(t.active ? t.name : t.name + QStringLiteral(" (off)"), int(t.code));
        }
        // channels_ holds ten channels per slot, but the panel has rows for the first six only.
        const CertificateChannel& c = Channel(selectedSlot_, k);
        const bool used = c.kind != 255;
        lblSensChannel[i]->setVisible(used);
        list->setVisible(used);
        txtSensSerialNo[i]->setVisible(used);
        txtSensWarranty[i]->setVisible(used);
        if (!used)
            continue;
        lblSensChannel[i]->setText(QString::number(c.number) + QStringLiteral(". ") + c.name);
        SelectSensorType(list, c.sensorType);
        txtSensSerialNo[i]->setText(c.serial == NoSerial ? None : QString::number(c.serial));
        txtSensWarranty[i]->setText(DayCountToText(c.date));
    }
}

// Takes the slot from the item data, not from the position, and shows what the last refresh read.
void frmCertificate::cmbModule_Click() {
    if (!loaded_ || cmbModule->currentIndex() < 0)
        return;
    selectedSlot_ = cmbModule->currentData().toInt();
    ShowSensorRecords();
}

// Puts the type list in place of the sensor panel. The way back is a click on the text, which
// eventFilter turns into a refresh.
void frmCertificate::btnSensorInfo_Click() {
    frmSensorInfo->setGeometry(fraSensors->geometry());
    // The text keeps a margin of 150 at the left and right (300 in all), 250 above for the frame's
    // title and 150 below (400 in all).
    lblSensorInfo->setGeometry(Twips(150), Twips(250), fraSensors->width() - Twips(300),
                               fraSensors->height() - Twips(400));
    fraSensors->hide();
    frmSensorInfo->show();
}

// The refresh hides the info frame and shows the sensor panel again, but it also reads the units
// anew. The event is still passed on to the base class.
bool frmCertificate::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lblSensorInfo && event->type() == QEvent::MouseButtonRelease)
        RefreshCertificateUnits();
    return ServiceWindow::eventFilter(watched, event);
}

// Collects and checks the rows, makes sure that the cells may be written, writes the bytes and
// sends the store command. Apart from the early returns for an unknown module or a bad row, it
// ends in a refresh, so the panel then shows what the unit holds and not what was typed.
void frmCertificate::SaveSensorDataToDevice() {
    const OperationScope operation(ctx_, this);
    const int kind = Channel(selectedSlot_, 0).kind;
    const auto layout = SensorRecordOfKind(kind, selectedSlot_);
    if (!layout) {
        TellLiteral("Nierozpoznany typ modulu w slocie #", QString::number(selectedSlot_), MsgIcon::Warning);
        return;
    }
    // Every box is checked before the first byte is written, so a record is never left half written
    // by a box that cannot be stored.
    std::vector<SensorChannelValues> values;
    // Taken once before the loop, so all channels of the record get the same date even when the
    // save runs over midnight. The saved date is this one, whatever the row shows.
    const int today = TodayDayCount(QDate::currentDate());
    for (std::size_t k = 0; k < layout->channels.size(); ++k) {
        const auto serial = SensorSerialOfText(txtSensSerialNo[k]->text());
        if (cmbSensType[k]->currentIndex() < 0 || !serial) {
            Tell(QStringLiteral("txtCert_002"), ctx_.text(QStringLiteral("txtCert_002")), MsgIcon::Warning);
            return;
        }
        values.push_back({cmbSensType[k]->currentData().toInt(), today, *serial});
    }
    OperationScope busy(ctx_, this, OperationScope::Busy, [this] { UpdateCertificateControls(); });
    // Comes before the check for unread cells as well as before the writes, since both concern the
    // unit the window is talking to.
    SelectSlot(ctx_, 0);
    const std::vector<CellByteWrite> writes = SensorRecordWrites(*layout, values);
    // The link refuses a byte of a cell whose read failed here, and the store after it: the record
    // would be left half written. That is known before the first byte, so nothing is written.
    QList<int> cells;
    // A cell appears once for each of its bytes written; UnreadCellsAmong drops the repeats, so
    // the message names each cell once.
    for (const CellByteWrite& w : writes)
        cells << w.cell;
    if (const QList<int> unread = UnreadCellsAmong(ctx_, cells); !unread.isEmpty()) {
        // Ended before the box and the refresh, which opens a Busy scope of its own.
        busy.end();
        QStringList numbers;
        for (const int cell : unread)
            numbers << QString::number(cell);
        const QString key = QStringLiteral("TxtLink_NotRead");
        Tell(key, ctx_.text(key) + u' ' + numbers.join(QStringLiteral(", ")), MsgIcon::Critical);
        // The records are read again: once they answer, the save may be tried again.
        RefreshCertificateUnits();
        return;
    }
    // Byte by byte, then the store: the first step without an answer ends the save. The record is
    // kept by the unit only with the store command; a record left half written is not stored.
    bool written = true;
    for (const CellByteWrite& w : writes) {
        written = WriteCellByte(ctx_, w.cell, static_cast<uint8_t>(w.offset), w.value);
        if (!written)
            break;
    }
    const bool saved = written && SendStoreSettings(ctx_);
    busy.end();
    if (!saved)
        Tell(QStringLiteral("txtCert_003"), ctx_.text(QStringLiteral("txtCert_003")), MsgIcon::Critical);
    RefreshCertificateUnits();
}

// Runs the three steps of the certificate files. The first step that fails ends the run, and each
// step has already told the user why, so no further box is needed here.
void frmCertificate::CertifyUnits() {
    const OperationScope operation(ctx_, this);
    if (CertificateDevice() == NoDevice) {
        Tell(QStringLiteral("txtCert_001"), ctx_.text(QStringLiteral("txtCert_001")), MsgIcon::Warning);
        return;
    }
    // A link that is down is made anew first.
    if (UnitLinkFailed(ctx_))
        NawiazKontakt(ctx_);
    // The order matters: the backup record is added to the images in memory, so they have to be
    // read before it and written to files after it.
    if (!ReadAllFlashImagesStep() || !AddFactBackupStep() || !WriteFlashImageFiles())
        return;
    TellLiteral("Zapis plikow FlashEE dla urzadzenia zostal zakonczony powodzeniem!", {}, MsgIcon::Information);
    SelectSlot(ctx_, 0);
    RefreshCertificateUnits();
}

// Reads the flash memory of each occupied slot into images_ and shows the progress as slot, text
// and page in the status bar, for example "[2] " followed by the text and 17.
bool frmCertificate::ReadAllFlashImagesStep() {
    OperationScope busy(ctx_, this, OperationScope::Busy, [this] { UpdateCertificateControls(); });
    std::array<bool, SlotCount> present{};
    for (int s = 0; s < SlotCount; ++s)
        present[static_cast<std::size_t>(s)] = TypeAt(s) != 255;
    const int lastPage = chk512->isChecked() ? 512 : FlashLastPage;
    const QString reading = ctx_.text(QStringLiteral("txtFlashEE_001"));
    const auto failed = ReadAllFlashImages(ctx_, images_, present, lastPage, [&](int slot, int page) {
        ctx_.mainWindow().SetStatusText(u'[' + QString::number(slot) + QStringLiteral("] ") + reading +
                                        QString::number(page));
    });
    busy.end();
    emit ctx_.notifier().UpdateStatusBar(false);
    // Tests whether a slot number is present, not its value, so a failure in slot 0 counts as
    // well.
    if (failed) {
        Tell(QStringLiteral("txtCert_004"),
             QStringLiteral("Odczyt pamieci FlashEE z sensorow (modul: ") + QString::number(*failed) +
                 QStringLiteral(")\n") + ctx_.text(QStringLiteral("txtCert_004")),
             MsgIcon::Critical);
        return false;
    }
    return true;
}

// Gathers kinds, serial numbers and versions of all slots and lets AddFactBackup change images_.
// It needs a valid device: NoDevice turned into an unsigned index would point far outside the
// table, which is why CertifyUnits tests for it first.
bool frmCertificate::AddFactBackupStep() {
    const LinkFacts& ls = LinkFactsOf(ctx_);
    const auto device = static_cast<std::size_t>(CertificateDevice());
    FactoryBackupInputs in;
    for (int s = 0; s < SlotCount; ++s) {
        const auto i = static_cast<std::size_t>(s);
        in.kinds[i] = UnitKind(TypeAt(s));
        bool ok = false;
        // Reads the number back from the label: "00012345" gives 12345. "---" and "err" are no
        // numbers and are passed on as 0.
        const uint serial = lblSerialNo[i]->text().toUInt(&ok);
        in.serials[i] = ok ? serial : 0;
        in.versions[i] = {static_cast<uint8_t>(ls.UnitVersionNumbers[device][i][0]),
                          static_cast<uint8_t>(ls.UnitVersionNumbers[device][i][1])};
    }
    in.o2Variable = FindBlockIndex(ctx_, QStringLiteral("O2"));
    in.today = QDate::currentDate();
    const FactoryBackupResult r = AddFactBackup(images_, in, VariableTableOf(ctx_));
    if (!r.ok) {
        Tell(QStringLiteral("txtCert_005"), ctx_.text(QStringLiteral("txtCert_005")) + u' ' + QString::number(r.badCode),
             MsgIcon::Critical);
        return false;
    }
    return true;
}

// Writes one file per occupied slot and stops at the first failure or cancelled choice. Files
// written for earlier slots stay on the disk.
bool frmCertificate::WriteFlashImageFiles() {
    OperationScope busy(ctx_, this, OperationScope::Busy, [this] { UpdateCertificateControls(); });
    bool ok = true;
    for (int s = 0; s < SlotCount && ok; ++s) {
        if (TypeAt(s) == 255)
            continue;
        const auto i = static_cast<std::size_t>(s);
        QString path = CertificateFilePath(imageFolder_, lblSerialNo[i]->text(), lblSensor[i]->text());
        // The question is asked only when overwriting is not ticked and the file exists. Yes keeps
        // the path, No lets the user choose another one.
        if (!chkOver->isChecked() && QFileInfo::exists(path) &&
            TellLiteral("Zastapic stary plik z pamiecia FlashEE?", {}, MsgIcon::Question, MsgButtons::YesNo) ==
                MsgResult::No) {
            path = ctx_.ui().getSaveFileName(this, QString(), imageFolder_, QStringLiteral("(*.bin)"));
            if (path.isEmpty()) {
                TellLiteral("Musisz wskazac jakis plik!", {}, MsgIcon::Information);
                ok = false;
                // Leaves the loop instead of the method, so the busy scope is ended and the status
                // bar updated below on this path too.
                break;
            }
        }
        ctx_.mainWindow().SetStatusText(QStringLiteral("Zapis: ") + QFileInfo(path).fileName());
        QString error;
        if (!WriteFlashImageFile(path, images_[i], false, &error)) {
            Tell(QStringLiteral("txtCert_006"),
                 QStringLiteral("Zapis pamieci FlashEE do plikow (modul: ") + QString::number(s) +
                     QStringLiteral(")\n") + ctx_.text(QStringLiteral("txtCert_006")) + QStringLiteral("\n") + path +
                     QStringLiteral("\n") + error,
                 MsgIcon::Critical);
            ok = false;
        }
    }
    busy.end();
    emit ctx_.notifier().UpdateStatusBar(false);
    return ok;
}

void frmCertificate::btnDir_Click() {
    ctx_.get<CoreState>().CallerForm = this;
    ctx_.windows().open(WindowName::frmDirSelect, ShowStyle::Modal, this);
    // Read only after the modal dialog has closed; WriteFlashImageFiles builds its paths from this
    // folder.
    imageFolder_ = txtDirSelect->text();
}

void frmCertificate::Command1_Click() {
    const VariableTable& table = VariableTableOf(ctx_);
    for (int v = 0; v < VariableTable::VariableCount; ++v)
        (void)FormatByte(table, v);
}

bool frmCertificate::Unload(bool) {
    // The base refuses the user's close while an operation of this window runs; the program's busy
    // flag is no reason to stay open, as another window's reading holds it for as long as it reads.
    SaveIni(ctx_, Section, QStringLiteral("Over"), chkOver->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    // The constructor reads this entry back as the image folder of the next opening.
    SaveIni(ctx_, Section, QStringLiteral("DirInit"), txtDirSelect->text());
    ctx_.get<CoreState>().FactoryMode = false;
    return true;
}

} // namespace tervo
