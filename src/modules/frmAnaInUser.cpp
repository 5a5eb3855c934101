/*
 * Shows and edits the settings of a module with several analog inputs, each measuring voltage or
 * current, and runs zeroing, calibration and a live reading. ReadModuleSettings loads the module's
 * cells into value pairs with a read and an edited side, FillControls puts them in the controls,
 * the change handlers update the edited side, and MarkChanges shows the differences and enables
 * saving. SaveSettingsToSensor writes everything and sends the store command last. The input type
 * is the exception: a click on it is written and stored at once. FillingControls and settingsRead_
 * guard this cycle, so a module that was not read completely can be neither edited nor saved over.
 */
#include "modules/frmAnaInUser.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/CloseQuestion.h"
#include "core/Conversions.h"
#include "core/CoreState.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "ir_module/IrModuleState.h"
#include "ir_module/WindowReads.h"
#include "link/Commands.h"
#include "link/Exchange.h"
#include "link/LiveReading.h"
#include "link/Scan.h"
#include "link/UnitRoute.h"
#include "modules/InputTypePictures.h"
#include "modules/ModuleService.h"

#include <QComboBox>
#include <QDate>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>

#include <tuple>

namespace tervo {

namespace {

constexpr int AnaInUserRowH = 330;
constexpr int AnaInUserButtonH = 360;
// Cells of the whole module, unlike the ChannelBlockCell ones that exist for each input. The
// calibration date is a day count in bytes 0 and 1 of its cell, low byte first; the calibration
// state is byte 0 of its own cell.
constexpr int DateCell = 1;
constexpr int StateCell = 5;
// Written on a save when neither calibration state button is checked.
constexpr uint8_t StateUnset = 255;

QString AnaInUserKey(const char* key) {
    return QString::fromLatin1(key);
}

QString UnitText(int type) {
    return type == 1 ? QStringLiteral("[mA]") : QStringLiteral("[V]");
}

} // namespace

// Takes dots or slashes and months and days of one or two digits: "2024.3.5" becomes "2024/3/5"
// and is read as 5 March 2024. Unfinished or impossible dates give nullopt, which the callers
// treat as "no new date yet".
std::optional<int> frmAnaInUser::DayCountOfText(const QString& text) {
    QString t = text.trimmed();
    t.replace(u'.', u'/');
    const QDate date = QDate::fromString(t, QStringLiteral("yyyy/M/d"));
    if (!date.isValid())
        return std::nullopt;
    const int days = DayCountOfDate(date);
    // The count is stored in two bytes, so a date outside 0 to 65535 days could not be written
    // back and is refused here.
    if (days < 0 || days > 65535)
        return std::nullopt;
    return days;
}

frmAnaInUser::frmAnaInUser(AppContext& ctx, QWidget* parent) : ServiceWindow(ctx, parent, OnClose::EndServiceWindow) {
    DesignWindow(this, WindowName::frmAnaInUser, 11000, 7300, "frmAIN_001");

    // The tab control is a plain tab bar without pages of its own. The page frames all lie at the
    // same place below it, and ShowPage makes one of them visible.
    Place(SSTab1, this, "SSTab1", {120, 120, 10760, 360});
    for (int i = 0; i < Inputs; ++i) {
        SSTab1->addTab(QString());
        Place(TabPage, i, this, "TabPage", {120, 480, 10760, 3900});
        QFrame* page = TabPage[i];
        Place(frmUserAnaIn, i, page, "frmUserAnaIn", {120, 120, 3300, 1900}, "frmAIN_003");
        QGroupBox* values = frmUserAnaIn[i];
        Place(txtResult, i, values, "txtResult", {120, 300, 1500, AnaInUserRowH});
        Place(lblUnit, i, values, "lblUnit", {1700, 300, 700, AnaInUserRowH}, Caption::Literal("[V]"));
        Place(lblSignal, i, values, "lblSignal", {120, 750, 1500, AnaInUserRowH}, "frmAIN_004");
        Place(txtSignal_uV, i, values, "txtSignal_uV", {1700, 750, 1400, AnaInUserRowH});
        Place(lblDIG, i, values, "lblDIG", {120, 1150, 1500, AnaInUserRowH}, "frmAIN_005");
        Place(txtSignal_DIG, i, values, "txtSignal_DIG", {1700, 1150, 1400, AnaInUserRowH});
        Place(lblZeroSig, i, values, "lblZeroSig", {120, 1550, 1500, AnaInUserRowH}, "frmAIN_006");
        Place(txtZeroSignal, i, values, "txtZeroSignal", {1700, 1550, 1400, AnaInUserRowH});

        Place(frmSettings, i, page, "frmSettings", {3540, 120, 3300, 1900}, "frmAIN_007");
        QGroupBox* settings = frmSettings[i];
        Place(lblType, i, settings, "lblType", {120, 300, 3000, AnaInUserRowH}, "frmAIN_008");
        // Type buttons share one array: index i is voltage for input i and index i + Inputs is
        // current. optType_Click takes the index apart in the same way, so the two must change
        // together.
        Place(optType, i, settings, "optType", {120, 680, 1450, AnaInUserRowH}, "frmAIN_010");
        Place(optType, i + Inputs, settings, "optType", {1650, 680, 1450, AnaInUserRowH}, "frmAIN_009");
        Place(lblAVRTime, i, settings, "lblAVRTime", {120, 1150, 1900, AnaInUserRowH}, "frmAIN_011");
        Place(cbAVRTime, i, settings, "cbAVRTime", {2100, 1130, 900, AnaInUserRowH});

        Place(frmZeroing, i, page, "frmZeroing", {120, 2140, 3300, 1300}, "frmAIN_012");
        Place(btnZeroing, i, frmZeroing[i], "btnZeroing", {120, 300, 3000, AnaInUserButtonH}, "frmAIN_013");
        Place(btnRemoveZeroing, i, frmZeroing[i], "btnRemoveZeroing", {120, 780, 3000, AnaInUserButtonH},
              "frmAIN_014");

        Place(frmCalibration, i, page, "frmCalibration", {3540, 2140, 3300, 1650}, "frmAIN_015");
        QGroupBox* calibration = frmCalibration[i];
        Place(lblRef, i, calibration, "lblRef", {120, 260, 1000, 285}, "frmAIN_016");
        Place(lblRefSignal, i, calibration, "lblRefSignal", {1150, 260, 1000, 285}, "frmAIN_017");
        Place(txtURef, i, calibration, "txtURef", {120, 620, 1000, AnaInUserRowH});
        Place(txtURefSignal, i, calibration, "txtURefSignal", {1150, 620, 1000, AnaInUserRowH});
        Place(btnCalibU, i, calibration, "btnCalibU", {2200, 605, 1000, AnaInUserButtonH}, "frmAIN_019");
        Place(txtIRef, i, calibration, "txtIRef", {120, 1100, 1000, AnaInUserRowH});
        Place(txtIRefSignal, i, calibration, "txtIRefSignal", {1150, 1100, 1000, AnaInUserRowH});
        Place(btnCalibI, i, calibration, "btnCalibI", {2200, 1085, 1000, AnaInUserButtonH}, "frmAIN_018");

        Place(Image1, i, page, "Image1", {7000, 120, 3300, 3000});
        Image1[i]->setScaledContents(false);
        Image1[i]->setAlignment(Qt::AlignCenter);
        // Measured values and signals are display only; the two reference boxes, txtURef and
        // txtIRef, stay editable because Calibrate reads what is typed there.
        for (QLineEdit* box : {txtResult[i], txtSignal_uV[i], txtSignal_DIG[i], txtZeroSignal[i], txtURefSignal[i],
                               txtIRefSignal[i]})
            box->setReadOnly(true);
    }
    // A row under the pages shows the value of every input at once, whichever tab is open. Its
    // "Changed" label is shown by MarkChanges while the averaging time of that input differs from
    // the one read.
    for (int i = 0; i < Inputs; ++i) {
        const int x = 120 + 1340 * i;
        Place(Label3, i, this, "Label3", {x, 4500, 1250, 285}, Caption::Literal("Changed"));
        Place(txtResultAll, i, this, "txtResultAll", {x, 4830, 800, AnaInUserRowH});
        txtResultAll[i]->setReadOnly(true);
        Place(lblUnitAll, i, this, "lblUnitAll", {x + 830, 4830, 450, AnaInUserRowH},
              Caption::Literal("[V]"));
    }

    Place(frmModSettings, this, "frmModSettings", {120, 5300, 7500, 1850}, "frmAIN_020");
    Place(lblSerNo, frmModSettings, "lblSerNo", {120, 300, 1500, AnaInUserRowH}, "frmAIN_024");
    Place(txtSerial, frmModSettings, "txtSerial", {1650, 300, 1300, AnaInUserRowH});
    Place(lblCalibDate, frmModSettings, "lblCalibDate", {120, 750, 1500, AnaInUserRowH}, "frmAIN_025");
    Place(txtCalDate, frmModSettings, "txtCalDate", {1650, 750, 1300, AnaInUserRowH});
    Place(btnCurrentDate, frmModSettings, "btnCurrentDate", {3000, 735, 800, AnaInUserButtonH}, "frmAIN_026");
    Place(lblCalibType, frmModSettings, "lblCalibType", {4000, 300, 3300, AnaInUserRowH}, "frmAIN_021");
    Place(optVirgin, 0, frmModSettings, "optVirgin", {4000, 750, 1500, AnaInUserRowH}, "frmAIN_022");
    Place(optVirgin, 1, frmModSettings, "optVirgin", {5600, 750, 1500, AnaInUserRowH}, "frmAIN_023");
    Place(btnZeroingAll, frmModSettings, "btnZeroingAll", {120, 1300, 3700, AnaInUserButtonH}, "frmAIN_027");

    Place(lblVersion, this, "lblVersion", {7740, 5300, 3140, 600});
    lblVersion->setWordWrap(true);
    Place(btnStartStop, this, "btnStartStop", {7740, 6000, 1500, AnaInUserButtonH}, "frmAIN_028");
    Place(btnRefresh, this, "btnRefresh", {9380, 6000, 1500, AnaInUserButtonH}, "Txt_Refresh");
    Place(btnSaveSettings, this, "btnSaveSettings", {7740, 6500, 1500, AnaInUserButtonH}, "frmAIN_030");
    Place(CancelButton, this, "CancelButton", {9380, 6500, 1500, AnaInUserButtonH}, "Txt_Close");

    for (int i = 0; i < Inputs; ++i)
        SSTab1->setTabText(i, ctx_.text(AnaInUserKey("frmAIN_002")) + QStringLiteral(" #") +
                                  QString::number(i + 1));

    // Must exist before the next connections, which go through it, and before the first
    // btnStartStop_Click at the end of the constructor.
    timer1_ = std::make_unique<LiveReading>(ctx_, this, IntervalMs, [this] { Timer1_Timer(); });

    // Connected after the tabs were added, because a QTabBar reports a current-tab change as soon
    // as it gets its first tab, when the pages are not yet built.
    connect(SSTab1, &QTabBar::currentChanged, this, &frmAnaInUser::ShowPage);
    timer1_->clickAfterTick(btnStartStop, [this] { btnStartStop_Click(); });
    timer1_->clickAfterTick(btnRefresh, [this] { btnRefresh_Click(); });
    timer1_->clickAfterTick(btnSaveSettings, [this] { btnSaveSettings_Click(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { close(); });
    // The handlers hang on clicked, which setChecked does not emit, so setting a button from the
    // program does not write to the module.
    for (int k = 0; k < 2 * Inputs; ++k)
        connect(optType[k], &QRadioButton::clicked, this, [this, k] { optType_Click(k); });
    for (int i = 0; i < Inputs; ++i) {
        connect(cbAVRTime[i], qOverload<int>(&QComboBox::activated), this, [this, i] { cbAVRTime_Click(i); });
        connect(btnZeroing[i], &QPushButton::clicked, this, [this, i] { btnZeroing_Click(i); });
        connect(btnRemoveZeroing[i], &QPushButton::clicked, this, [this, i] { btnRemoveZeroing_Click(i); });
        connect(btnCalibU[i], &QPushButton::clicked, this, [this, i] { btnCalibU_Click(i); });
        connect(btnCalibI[i], &QPushButton::clicked, this, [this, i] { btnCalibI_Click(i); });
    }
    for (int k = 0; k < 2; ++k)
        connect(optVirgin[k], &QRadioButton::clicked, this, [this, k] { optVirgin_Click(k); });
    connect(txtSerial, &QLineEdit::textChanged, this, &frmAnaInUser::txtSerial_Change);
    connect(txtCalDate, &QLineEdit::textChanged, this, &frmAnaInUser::txtCalDate_Change);
    connect(txtCalDate, &QLineEdit::editingFinished, this, &frmAnaInUser::txtCalDate_LostFocus);
    connect(btnCurrentDate, &QPushButton::clicked, this, &frmAnaInUser::btnCurrentDate_Click);
    connect(btnZeroingAll, &QPushButton::clicked, this, &frmAnaInUser::btnZeroingAll_Click);

    // Room for the longer caption of the reading button and the widest signal texts.
    const QString stop = ctx_.text(AnaInUserKey("frmAIN_029"));
    const QString start = ctx_.text(AnaInUserKey("frmAIN_028"));
    SetCaption(btnStartStop, Caption::Literal(stop.size() > start.size() ? stop : start));
    // The sample is the lowest signed 24-bit number, the longest text a 24-bit signal can produce.
    // It is cleared again once the window has been laid out.
    for (int i = 0; i < Inputs; ++i)
        txtSignal_uV[i]->setText(QStringLiteral("-8 388 608"));
    LocaliseWindow(ctx_, this);
    SetCaption(btnStartStop, "frmAIN_028");
    for (int i = 0; i < Inputs; ++i)
        txtSignal_uV[i]->clear();

    SSTab1->setCurrentIndex(0);
    // Called directly because tab 0 is already current, so setCurrentIndex reports no change and
    // all pages would stay visible.
    ShowPage(0);
    Label3[0]->setStyleSheet(QStringLiteral("background-color: rgb(255, 0, 0);"));
    // The live reading starts only after a complete read. Otherwise the message is shown, and
    // settingsRead_ stays false, which keeps the settings disabled until a refresh succeeds.
    if (ReadModuleSettings()) {
        FillControls();
        btnStartStop_Click();
    } else {
        Communication();
    }
}

frmAnaInUser::~frmAnaInUser() = default;

void frmAnaInUser::ShowPage(int tab) {
    for (int i = 0; i < Inputs; ++i)
        TabPage[i]->setVisible(i == tab);
}

void frmAnaInUser::Communication() {
    ctx_.ui().messageKey(AnaInUserKey("TxtMsg_132"), MsgButtons::Ok, MsgIcon::Critical,
                         AnaInUserKey("frmAIN_001"));
}

// The input type is not asked about here, as optType_Click has already written and stored it.
bool frmAnaInUser::AnyChanged() const {
    for (int i = 0; i < Inputs; ++i)
        if (AveragingChanged(i))
            return true;
    return CalibrationDates.changed() || SerialTexts.changed() || CalibrationStates.changed();
}

// ---- Opening and closing ----

bool frmAnaInUser::Unload(bool byProgram) {
    // The reading stops before the question is asked and stays stopped if the user then decides to
    // keep the window open.
    timer1_->stop();
    emit ctx_.notifier().UpdateMainMenus();
    UpdateControlStates();
    // A close by the program asks nothing, so edits that were not saved are dropped.
    if (byProgram)
        return true;
    // Any unsaved change is asked about: Yes saves (and a failed save keeps the window open).
    const CloseQuestion question{{AnaInUserKey("frmAOU_018"), AnaInUserKey("frmAOU_019")},
                                 AnaInUserKey("frmAIN_001"),
                                 MsgIcon::Warning};
    return ConfirmClose(ctx_, AnyChanged(), question, [this] {
        const OperationScope operation(ctx_, this);
        return SaveSettingsToSensor();
    });
}

// ---- Reading the module ----

bool frmAnaInUser::ReadModuleSettings() {
    const OperationScope operation(ctx_, this, OperationScope::Busy, [this] { UpdateControlStates(); });
    // Both flags are set back only at the very end. A read that stops halfway therefore leaves the
    // type and averaging handlers ignoring clicks and the settings disabled; the next complete
    // read, for example through btnRefresh, releases them.
    FillingControls = true;
    settingsRead_ = false;
    IrModuleState& ir = UnitReads<IrModuleState>(ctx_);
    // Turns a cell read into an optional, so each step below can leave the function at the first
    // cell without an answer.
    const auto read = [&](int cell) {
        const CellRead r = ReadCell(ctx_, cell);
        return r.ok ? std::optional<CellBytes>(r.d) : std::nullopt;
    };
    for (int i = 0; i < Inputs; ++i) {
        const auto descriptor = read(ChannelBlockCell(i, ChannelCell::Descriptor));
        if (!descriptor)
            return false;
        // Byte 1 of the descriptor is the input type. Only 1 means current; any other value, not
        // just 0, is taken as voltage.
        ChannelIsCurrent[i] = (*descriptor)[1] == 1 ? 1 : 0;
        optType[ChannelIsCurrent[i] == 1 ? i + Inputs : i]->setChecked(true);
        // The zero signal, then each reference before its signal; references are 16-bit, signals 24-bit.
        const std::tuple<QLineEdit*, int, bool> cells[] = {{txtZeroSignal[i], 9, true},  {txtURef[i], 3, false},
                                                           {txtURefSignal[i], 6, true},  {txtIRef[i], 4, false},
                                                           {txtIRefSignal[i], 7, true}};
        // k is the cell within the input's block. The flag picks the decoding, and a signal
        // decoded as 16 bits would lose its third byte.
        for (const auto& [box, k, signal24] : cells) {
            const auto d = read(ChannelBlockCell(i, k));
            if (!d)
                return false;
            box->setText(GroupedText(signal24 ? Signed24Of(*d) : Signed16Of(*d)));
        }
        const auto avr = read(ChannelBlockCell(i, ChannelCell::AveragingTime));
        if (!avr)
            return false;
        // The loaded value is the base for change marks in this window; the copy in IrModuleState
        // is shared with other users of that state.
        AveragingTimes[i].load((*avr)[0]);
        ir.AveragingTimes[static_cast<size_t>(i)] = (*avr)[0];
    }
    const auto date = read(DateCell);
    if (!date)
        return false;
    CalibrationDates.load(Word0Of(*date));
    // A serial that was not read is no serial: the save would write it over the module's own.
    const SerialNumberRead serial = ReadSerialNumber(ctx_);
    if (!serial.ok)
        return false;
    SerialTexts.load(serial.text);
    // The version is for display only, so a missing answer gives "---" and the read goes on,
    // unlike the cells, where it ends the read.
    const Answer identity = SendFrame(ctx_, UnitAddress(ctx_), CommandCode::Identify, FrameData{});
    ModuleVersionText = identity.ok ? QString::number(identity[2]) + u'.' + QString::number(identity[3])
                                    : QStringLiteral("---");
    const auto state = read(StateCell);
    if (!state)
        return false;
    CalibrationStates.load((*state)[0]);
    // Reached only when every cell and the serial number were read, which is what settingsRead_
    // stands for.
    FillingControls = false;
    settingsRead_ = true;
    return true;
}

// The entries are 1 to 30 seconds in order, so seconds are always index + 1: entry 9 is 10 s.
// FillControls, cbAVRTime_Click and the save all rely on this.
void frmAnaInUser::FillAveragingList(int channel) {
    QComboBox* list = cbAVRTime[channel];
    list->clear();
    for (int s = 1; s <= 30; ++s)
        list->addItem(QString::number(s));
}

void frmAnaInUser::ShowChannelUnit(int channel, int type) {
    lblUnit[channel]->setText(UnitText(type));
    lblUnitAll[channel]->setText(UnitText(type));
}

// Call it only after ReadModuleSettings returned true, since it shows the read side of each value
// pair.
void frmAnaInUser::FillControls() {
    FillingControls = true;
    // Setting the serial and date boxes takes the edited values from their texts, as typing does.
    txtSerial->setText(SerialTexts.read);
    // The text goes back through DayCountOfText, which accepts this form, so filling the box
    // leaves the date unchanged.
    txtCalDate->setText(DateOfDayCount(CalibrationDates.read).toString(QStringLiteral("yyyy.MM.d")));
    QString version = ctx_.text(AnaInUserKey("frmAIN_031")) + u' ' + ModuleVersionText;
    // The buttons show the state as read; the edited state stays what was read (a state byte that is
    // neither automatic nor manual too), so that only a click counts as a change.
    if (CalibrationStates.read == StateManual) {
        optVirgin[1]->setChecked(true);
        MarkChanged(optVirgin[0], false);
        lblVersion->setStyleSheet(QStringLiteral("color: rgb(0, 0, 128);"));
    } else {
        lblVersion->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0);"));
        optVirgin[0]->setChecked(true);
        version += ctx_.text(AnaInUserKey(CalibrationStates.read == StateAuto ? "frmAIN_032" : "frmAIN_033"));
    }
    lblVersion->setText(version);
    for (int i = 0; i < Inputs; ++i) {
        FillAveragingList(i);
        // A time outside 1 to 30 selects nothing: 45 gives index 44, which becomes -1. The save
        // then falls back to the edited value and writes 45 again.
        const int index = AveragingTimes[i].read - 1;
        cbAVRTime[i]->setCurrentIndex(index >= 0 && index < 30 ? index : -1);
        optType[ChannelIsCurrent[i] == 1 ? i + Inputs : i]->setChecked(true);
        ShowChannelUnit(i, ChannelIsCurrent[i]);
        // Voltage pictures are numbered from 1 and current pictures from 9: input index 2 gives 3
        // for voltage and 2 + 8 + 1 = 11 for current.
        PictureOf[i] = i + 8 * ChannelIsCurrent[i] + 1;
        Image1[i]->setPixmap(InputTypePicture(PictureOf[i]));
    }
    // Run once more at the end, because setting the serial and date boxes marked changes before
    // the lists and buttons were filled.
    MarkChanges();
    FillingControls = false;
}

// Compares every value pair and is the one place that enables the save button, so each handler
// that changes an edited value has to call it.
void frmAnaInUser::MarkChanges() {
    bool any = false;
    for (int i = 0; i < Inputs; ++i) {
        const bool changed = AveragingChanged(i);
        MarkChanged(lblAVRTime[i], changed);
        Label3[i]->setVisible(changed);
        any = any || changed;
    }
    MarkChanged(txtCalDate, CalibrationDates.changed());
    MarkChanged(txtSerial, SerialTexts.changed());
    // An automatic state is marked even when it is unchanged, while an unchanged manual state
    // leaves both buttons unmarked. After a click, the mark moves to the state that was chosen.
    if (!CalibrationStates.changed()) {
        MarkChanged(optVirgin[1], false);
        MarkChanged(optVirgin[0], CalibrationStates.edited == StateAuto);
    } else {
        const bool autoEdited = CalibrationStates.edited == StateAuto;
        MarkChanged(optVirgin[0], autoEdited);
        MarkChanged(optVirgin[1], !autoEdited);
    }
    any = any || CalibrationDates.changed() || SerialTexts.changed() || CalibrationStates.changed();
    // Settings that could not be read are not saved over: the boxes do not show what the module holds.
    btnSaveSettings->setEnabled(ctx_.get<CoreState>().ServiceMode && any && settingsRead_);
}

// ---- Saving ----

bool frmAnaInUser::SaveSettingsToSensor() {
    // Writes all settings, changed or not, in a fixed order: type and averaging time of each
    // input, then serial number, date and state. The callers open the surrounding operation and
    // tell the user the result.
    const OperationScope busy(ctx_, this, OperationScope::Busy, [this] { UpdateControlStates(); });
    // Each write decides on its own answer; the first one without an answer ends the save unstored.
    for (int i = 0; i < Inputs; ++i) {
        const auto t = static_cast<uint8_t>(optType[i]->isChecked() ? 0 : 1);
        // Writes the four descriptor bytes together, with the type in byte 1, where
        // ReadModuleSettings looks for it.
        if (!WriteCellData(ctx_, ChannelBlockCell(i, ChannelCell::Descriptor), 1, t, 11, 2).ok)
            return false;
        // A list without a choice keeps the module's own time.
        const int index = cbAVRTime[i]->currentIndex();
        const int seconds = index >= 0 ? index + 1 : AveragingTimes[i].edited;
        if (!WriteCellByte(ctx_, ChannelBlockCell(i, ChannelCell::AveragingTime), 0, static_cast<uint8_t>(seconds)))
            return false;
    }
    // The serial number fills four bytes, lowest first: 12345678 goes out as 78, 97, 188, 0.
    // txtSerial_Change keeps typed numbers within 32 bits, so the cast does not cut them.
    const auto serial = static_cast<uint32_t>(SerialTexts.edited.toULongLong());
    if (!WriteCellData(ctx_, SerialNumberCell, static_cast<uint8_t>(serial), static_cast<uint8_t>(serial >> 8),
                       static_cast<uint8_t>(serial >> 16), static_cast<uint8_t>(serial >> 24))
             .ok)
        return false;
    const int days = CalibrationDates.edited;
    // Day 45000 is written as 200 and 175, since 175 * 256 + 200 = 45000. The limit in
    // DayCountOfText keeps the high byte of a typed date within 255.
    for (const auto& [offset, byte] : {std::pair{0, days % 256}, std::pair{1, days / 256}}) {
        if (!WriteCellByte(ctx_, DateCell, static_cast<uint8_t>(offset), static_cast<uint8_t>(byte)))
            return false;
    }
    const uint8_t state = optVirgin[0]->isChecked() ? StateAuto : (optVirgin[1]->isChecked() ? StateManual : StateUnset);
    // The store command comes last and is sent only if the state byte was answered, so an
    // incomplete set of writes is not stored.
    return WriteCellByte(ctx_, StateCell, 0, state) && SendStoreSettings(ctx_);
}

void frmAnaInUser::btnSaveSettings_Click() {
    const OperationScope operation(ctx_, this);
    // The reading is stopped for the save and not started again afterwards; the user restarts it
    // with the button.
    timer1_->stop();
    if (SaveSettingsToSensor())
        ctx_.ui().messageKey(AnaInUserKey("frmAIN_034"), MsgButtons::Ok, MsgIcon::Information);
    else
        ctx_.ui().messageKey(AnaInUserKey("frmAIN_035"), MsgButtons::Ok, MsgIcon::Critical,
                             AnaInUserKey("frmAIN_001"));
    // The module is read again after a failed save too. The controls then show what it holds, and
    // edits that did not get through are replaced.
    if (ReadModuleSettings())
        FillControls();
    UpdateControlStates();
}

// ---- Live reading ----

void frmAnaInUser::btnStartStop_Click() {
    // This is a switch, not a start. The other methods that call it to resume the reading rely on
    // the timer being stopped at that moment.
    if (timer1_->running())
        timer1_->stop();
    else
        timer1_->start();
    emit ctx_.notifier().UpdateMainMenus();
    UpdateControlStates();
}

void frmAnaInUser::btnRefresh_Click() {
    // Stopping first makes sure that the second call at the end starts the reading and does not
    // stop it.
    if (timer1_->running())
        btnStartStop_Click();
    if (ReadModuleSettings())
        FillControls();
    btnStartStop_Click();
}

void frmAnaInUser::Timer1_Timer() {
    const bool ok = ReadLiveCycle();
    // A failed pass ends the reading, otherwise the message from ReadLiveCycle would come up again
    // at every interval.
    if (!ok) {
        timer1_->stop();
        emit ctx_.notifier().UpdateMainMenus();
        UpdateControlStates();
    }
}

// Reads the value of every input for the row below the pages, but the raw signal only for the
// input on the open tab, which saves an exchange for each of the others.
bool frmAnaInUser::ReadLiveCycle() {
    for (int i = 0; i < Inputs; ++i) {
        const Answer valueAnswer = ReadChannelValue(ctx_, static_cast<uint8_t>(i));
        // OperationBusy is looked at after the exchange, since it may have been cleared while the
        // answer was awaited; the value is then not shown.
        if (!valueAnswer.ok || !ctx_.get<CoreState>().OperationBusy) {
            Communication();
            return false;
        }
        // Values come in hundredths of the unit: 1234 is shown as 12.34.
        const int v = valueAnswer.signedWord(0);
        const QString value = FormatFixed(v / 100.0, 2);
        if (i == SSTab1->currentIndex()) {
            // A signal that was not answered shows as not read, never as the fill bytes' value.
            const Answer signal = ReadChannelSignal(ctx_, static_cast<uint8_t>(i));
            const QString notRead = QStringLiteral("---");
            // One answer carries both numbers, the signal and, from byte 3 on, the 16-bit word for
            // the second box. A missing signal does not end the pass, so the value boxes are still
            // updated.
            txtSignal_uV[i]->setText(signal.ok ? GroupedText(signal.signal()) : notRead);
            txtSignal_DIG[i]->setText(signal.ok ? GroupedText(signal.signedWord(3)) : notRead);
            txtResult[i]->setText(value);
        }
        txtResultAll[i]->setText(value);
    }
    return true;
}

// ---- Enable rules ----

void frmAnaInUser::UpdateControlStates() {
    // Nothing is changed on a module whose settings could not be read.
    const bool free = !ctx_.get<CoreState>().OperationBusy && settingsRead_;
    const bool service = ctx_.get<CoreState>().ServiceMode;
    for (int i = 0; i < Inputs; ++i) {
        // The input type can be changed outside service mode; the averaging time, zeroing,
        // calibration and module settings need service mode as well.
        optType[i]->setEnabled(free);
        optType[i + Inputs]->setEnabled(free);
        for (QWidget* w : std::initializer_list<QWidget*>{cbAVRTime[i], btnZeroing[i], btnRemoveZeroing[i]})
            w->setEnabled(free && service);
        // Only the reference row that matches the chosen type can be used, so an input set to
        // voltage cannot be given a current calibration point.
        const bool voltage = optType[i]->isChecked();
        const bool current = optType[i + Inputs]->isChecked();
        for (QWidget* w : std::initializer_list<QWidget*>{txtURef[i], txtURefSignal[i], btnCalibU[i]})
            w->setEnabled(free && service && voltage);
        for (QWidget* w : std::initializer_list<QWidget*>{txtIRef[i], txtIRefSignal[i], btnCalibI[i]})
            w->setEnabled(free && service && current);
        frmZeroing[i]->setEnabled(service);
        frmCalibration[i]->setEnabled(service);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{optVirgin[0], optVirgin[1], txtSerial, txtCalDate, btnCurrentDate,
                                                      btnZeroingAll})
        w->setEnabled(free && service);
    frmModSettings->setEnabled(service);
    // The button is only switched off here. Switching it on is left to MarkChanges, which knows
    // whether anything was edited.
    if (!settingsRead_)
        btnSaveSettings->setEnabled(false);
    btnStartStop->setText(
        ctx_.text(AnaInUserKey(timer1_ && timer1_->running() ? "frmAIN_029" : "frmAIN_028")));
}

// ---- Settings ----

void frmAnaInUser::optType_Click(int k) {
    // Keeps a click from writing to the module while the controls are being filled or after a read
    // that did not finish.
    if (FillingControls)
        return;
    const OperationScope operation(ctx_, this);
    // Splits the button index into input and type: index Inputs + 2 is input 2 with type 1,
    // current.
    const int c = k % Inputs;
    const int t = k < Inputs ? 0 : 1;
    // Changes only byte 1 of the descriptor and leaves its other bytes alone, unlike the full
    // save. The store follows only when the write was answered.
    const bool written = WriteCellByte(ctx_, ChannelBlockCell(c, ChannelCell::Descriptor), 1, static_cast<uint8_t>(t)) &&
                         SendStoreSettings(ctx_);
    // A type the module did not confirm is told, and the options go back to the type it holds.
    if (!written) {
        FillingControls = true;
        optType[ChannelIsCurrent[c] == 1 ? c + Inputs : c]->setChecked(true);
        FillingControls = false;
        ctx_.ui().messageKey(AnaInUserKey("frmAIN_035"), MsgButtons::Ok, MsgIcon::Critical,
                             AnaInUserKey("frmAIN_001"));
        return;
    }
    // Updated only after the module answered, because the failure path above uses the old value to
    // put the buttons back.
    ChannelIsCurrent[c] = t;
    ShowChannelUnit(c, t);
    // Gives the same number as i + 8 * type + 1 in FillControls as long as Inputs is 8; a
    // different number of inputs would need both changed.
    PictureOf[c] = k + 1;
    Image1[c]->setPixmap(InputTypePicture(PictureOf[c]));
    UpdateControlStates();
}

void frmAnaInUser::cbAVRTime_Click(int i) {
    if (FillingControls)
        return;
    AveragingTimes[i].edited = cbAVRTime[i]->currentIndex() + 1;
    MarkChanges();
}

void frmAnaInUser::optVirgin_Click(int k) {
    // The click changes the edited state only; the module gets it with the next save.
    CalibrationStates.edited = k == 0 ? StateAuto : StateManual;
    MarkChanges();
}

void frmAnaInUser::txtSerial_Change() {
    const QString text = txtSerial->text();
    // An emptied box keeps the last valid serial number as the edited one, so clearing it to type
    // a new number does not count as entering 0.
    if (text.isEmpty())
        return;
    bool ok = false;
    // The largest accepted number is the largest that fits the four bytes written by the save.
    const qulonglong value = text.trimmed().toULongLong(&ok);
    if (!ok || value > 4294967295ULL) {
        // Not a number: the last character goes (which changes the text again).
        txtSerial->setText(text.left(text.size() - 1));
        txtSerial->setCursorPosition(static_cast<int>(txtSerial->text().size()));
        return;
    }
    // Shorter numbers are filled with zeros to eight digits, 1234 becoming "00001234"; longer ones
    // keep all their digits.
    SerialTexts.edited = QStringLiteral("%1").arg(value, 8, 10, QLatin1Char('0'));
    MarkChanges();
}

void frmAnaInUser::txtCalDate_Change() {
    // Runs at every keystroke, so a date that is not finished is passed over silently and the last
    // valid one stays in force.
    const auto days = DayCountOfText(txtCalDate->text());
    if (!days)
        return;
    CalibrationDates.edited = *days;
    MarkChanges();
}

// Replaces whatever was left in the box with the last valid date, or with the date read from the
// module if the edited one cannot be shown. An unfinished entry thus disappears when the box is
// left.
void frmAnaInUser::txtCalDate_LostFocus() {
    const QDate edited = DateOfDayCount(CalibrationDates.edited);
    const QDate shown = edited.isValid() ? edited : DateOfDayCount(CalibrationDates.read);
    txtCalDate->setText(shown.toString(QStringLiteral("yyyy.MM.d")));
    MarkChanges();
}

void frmAnaInUser::btnCurrentDate_Click() {
    const QDate today = QDate::currentDate();
    CalibrationDates.edited = DayCountOfDate(today);
    txtCalDate->setText(today.toString(QStringLiteral("yyyy.MM.dd")));
    // Needed although the box has its own handler: if the box already shows today's date, its text
    // does not change and the handler is not called.
    MarkChanges();
}

// ---- Zeroing and calibration ----

bool frmAnaInUser::ZeroAndStore(int i) {
    // The store is sent only after the zero was answered. btnZeroingAll_Click does not use this
    // method, so that it can store once for all inputs.
    return SendZero(ctx_, static_cast<uint8_t>(i), 0, 0) && SendStoreSettings(ctx_);
}

void frmAnaInUser::btnZeroing_Click(int i) {
    const OperationScope operation(ctx_, this);
    if (!ZeroAndStore(i))
        Communication();
    // The settings are read after a failed zeroing as well, so the zero signal box shows what the
    // module really holds.
    if (ReadModuleSettings())
        FillControls();
    btnStartStop_Click();
}

void frmAnaInUser::btnZeroingAll_Click() {
    const OperationScope operation(ctx_, this);
    for (int i = 0; i < Inputs; ++i) {
        // The first input without an answer ends the run before the store command. Inputs zeroed
        // before it are then neither stored nor read back into the window.
        if (!SendZero(ctx_, static_cast<uint8_t>(i), 0, 0)) {
            Communication();
            return;
        }
    }
    const bool stored = SendStoreSettings(ctx_);
    const bool read = ReadModuleSettings();
    if (read)
        FillControls();
    // The reading starts again only when the zeros were stored and read back.
    if (stored && read)
        btnStartStop_Click();
    else
        Communication();
}

void frmAnaInUser::btnRemoveZeroing_Click(int i) {
    const OperationScope operation(ctx_, this);
    // The removal, its store and the read after them each decide: the zero is reported removed only
    // when all three were answered.
    const bool removed = SendRemoveZero(ctx_, static_cast<uint8_t>(i)) && SendStoreSettings(ctx_);
    // Read whatever the outcome of the removal, so the zero signal boxes match the module before
    // the user is told the result.
    const bool read = ReadModuleSettings();
    if (read)
        FillControls();
    if (removed && read)
        ctx_.ui().messageKey(AnaInUserKey("TxtMsg_p_062"), MsgButtons::Ok, MsgIcon::Information,
                             AnaInUserKey("frmAIN_001"));
    else
        Communication();
}

// Common path for both calibration buttons: current takes its reference from txtIRef and sends
// point 2, voltage takes it from txtURef and sends point 1.
void frmAnaInUser::Calibrate(int i, bool current) {
    const OperationScope operation(ctx_, this);
    const auto typed = EnteredNumber((current ? txtIRef : txtURef)[i]->text(), NumberReading::Leading);
    // A box without a usable number and a number that cannot become a reference are refused alike,
    // before anything is sent to the module.
    const auto value = typed ? ScaledReference(*typed, 1.0) : std::nullopt;
    if (!value) {
        ctx_.ui().messageKey(AnaInUserKey("TxtKolva_001"), MsgButtons::Ok, MsgIcon::Warning);
        return;
    }
    const auto channel = static_cast<uint8_t>(i);
    const bool calibrated =
        current ? SendCalibratePoint2(ctx_, channel, *value) : SendCalibratePoint1(ctx_, channel, *value);
    // A point or its store without an answer is told, and nothing more is sent.
    if (!calibrated || !SendStoreSettings(ctx_)) {
        ctx_.ui().messageKey(AnaInUserKey("TxtMsg_152"), MsgButtons::Ok, MsgIcon::Critical,
                             AnaInUserKey("frmAIN_001"));
        return;
    }
    // The calibration may have changed the stored reference and signal of the input, so both are
    // read back before the live reading is switched on again.
    if (ReadModuleSettings())
        FillControls();
    btnStartStop_Click();
}

void frmAnaInUser::btnCalibU_Click(int i) {
    Calibrate(i, false);
}

void frmAnaInUser::btnCalibI_Click(int i) {
    Calibrate(i, true);
}

} // namespace tervo
