/*
 * Builds the program's main window and turns its menu, toolbar and device list choices into opened
 * windows or a new connection. Controls are registered by name in items_ and panels_ while they
 * are built, and the computed menu state and the status refresh later reach them through these
 * maps. Load connects the window to the notifier, whose signals then run the refreshes; Unload and
 * the destructor undo that. Most handlers follow one path: test the link, take the chosen unit,
 * call BeginServiceWindow, and open a window for that unit. Work on the unit itself goes through
 * the functions in MainWindowServices, which may be unset and are tested before use.
 */
#include "MDIGlowne.h"

#include "MainWindowSettings.h"
#include "ShellWindows.h"
#include "ToolbarPictures.h"
#include "VocPanel.h"
#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/Conversions.h"
#include "core/CoreState.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/UnitKinds.h"
#include "core/UnitTypeNames.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "link/Connect.h"
#include "link/Exchange.h"
#include "link/LinkState.h"
#include "link/ServiceWindow.h"
#include "link/SubBus.h"
#include "link/UnitContext.h"
#include "link/UnitRoute.h"
#include "link/frmSettings.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QToolButton>
#include <QTimer>
#include <QToolBar>

namespace tervo {

namespace {

// Both ends belong to the range: 41 to 47 accepts 41 and 47.
bool inRange(int v, int first, int last) {
    return v >= first && v <= last;
}

// A round status picture of the given colour.
QIcon statusIcon(const QColor& colour) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(colour.darker(150));
    painter.setBrush(colour);
    painter.drawEllipse(2, 2, 12, 12);
    return QIcon(pixmap);
}

// The tooltips of the Toolbar1 keys, which are also their captions (shown when the toolbar has no
// room for a key and lists it in its overflow menu).
struct KeyCaption {
    const char* key;
    const char* caption;
};
constexpr KeyCaption ToolbarKeyCaptions[] = {
    {"refresh", "TxtMDIG_003"},       {"port", "TxtMDIG_040"},      {"settings", "TxtMDIG_010"},
    {"display", "frmCycleTimeS_010"}, {"analogue", "TxtMDIG_104"},  {"relay", "TxtMDIG_105"},
    {"results", "TxtMDIG_008"},       {"scheduler", "TxtMDIG_103"}, {"flashcard", "TxtMDIG_108"},
};

} // namespace

MDIGlowne::MDIGlowne(AppContext& ctx, QWidget* parent) : ServiceMainWindow(ctx, parent) {
    setObjectName(WindowName::MDIGlowne);
    resize(1024, 720);

    mdiArea = new QMdiArea(this);
    mdiArea->setObjectName(QStringLiteral("mdiArea"));
    setCentralWidget(mdiArea);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // The constructor only sets the intervals, 100 ms each; neither timer is started here.
    Timer1->setInterval(100);
    timOpoznienie = new QTimer(this);
    timOpoznienie->setObjectName(QStringLiteral("timOpoznienie"));
    timOpoznienie->setInterval(100);

    // The pictures have to be in the list before buildStatusBar runs, because it ends by showing
    // the "offline" one.
    ImgListStatusBar.images.insert(QStringLiteral("online"), statusIcon(QColor(40, 170, 60)));
    ImgListStatusBar.images.insert(QStringLiteral("offline"), statusIcon(QColor(200, 50, 40)));

    buildMenus();
    buildToolbars();
    buildStatusBar();
}

// Covers a window destroyed without Unload. After an Unload the notifier connections are already
// gone and this second call finds none to remove.
MDIGlowne::~MDIGlowne() {
    disconnectSeams();
}

// ---- Building the controls ----

void MDIGlowne::buildMenus() {
    QMenuBar* bar = menuBar();
    // Without a parent menu the new menu goes on the menu bar. What gets registered is the menu's
    // own action, so hiding that name through items_ hides the whole menu with its entries.
    auto addMenu = [&](QMenu* into, const char* name, const Caption& caption) {
        QMenu* menu = into ? into->addMenu(QString()) : bar->addMenu(QString());
        menu->setObjectName(QString::fromLatin1(name));
        menu->menuAction()->setObjectName(QString::fromLatin1(name));
        SetCaption(menu, caption);
        items_.insert(QString::fromLatin1(name), menu->menuAction());
        return menu;
    };
    // Registers the action under its name, which is how applyMenuState finds it. A name used twice
    // would replace the earlier entry in items_ and leave the first action out of reach of the
    // menu state, so names have to be unique across menus and toolbars.
    auto addItem = [&](QMenu* into, const QString& name, const Caption& caption, auto handler) {
        QAction* action = into ? into->addAction(QString()) : bar->addAction(QString());
        action->setObjectName(name);
        SetCaption(action, caption);
        items_.insert(name, action);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    // Items that name the unit in a slot: the menu state writes their captions, so no language
    // change may put the design caption back.
    auto addUnitItem = [&](QMenu* into, const QString& name, const QString& designCaption, auto handler) {
        QAction* action = addItem(into, name, {}, handler);
        action->setText(designCaption);
        return action;
    };
    auto literal = [](const char* text) { return Caption::Literal(QString::fromUtf8(text)); };

    mnuFile = addMenu(nullptr, "mnuFile", "TxtMDIG_002");
    mnuReconnect = addItem(mnuFile, "mnuReconnect", "TxtMDIG_003", [this] { mnuReconnect_Click(); });
    mnuReconnect->setShortcut(QKeySequence(Qt::Key_F8));
    mnuSettings = addItem(mnuFile, "mnuSettings", "TxtMDIG_040", [this] { mnuSettings_Click(); });
    // Qt flips the mark of a checkable item before it emits triggered. A click on a marked item
    // arrives here with checked = false, and setChecked(true) puts the mark back, so mnuMode_Click
    // sees it as marked. setChecked does not emit triggered, so the handler is not entered a
    // second time.
    mnuMode = addItem(mnuFile, "mnuMode", "TxtMDIG_030", [this](bool checked) {
        // The handler decides by the mark the item had before the click; the menus set it afterwards.
        mnuMode->setChecked(!checked);
        mnuMode_Click();
    });
    mnuMode->setCheckable(true);
    mnuMode->setShortcut(QKeySequence(Qt::Key_F6));
    mnuQuit = addItem(mnuFile, "mnuQuit", "TxtMDIG_006", [this] { mnuQuit_Click(); });
    mnuQuit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    mnuMainSettings = addItem(nullptr, "mnuMainSettings", "TxtMDIG_010", [this] { mnuMainSettings_Click(); });

    mnuResults = addMenu(nullptr, "mnuResults", "TxtMDIG_008");
    mnuDispResults =
        addItem(mnuResults, "mnuDispResults", "Txt_Displays1", [this] { mnuDispResults_Click(); });
    mnuTable = addItem(mnuResults, "mnuTable", "Txt_Table1", [this] { mnuTable_Click(); });

    mnuPadrel_DataLogger =
        addItem(nullptr, "mnuPadrel_DataLogger", "txtPaDr_001", [this] { mnuPadrel_DataLogger_Click(); });

    mnuMMC_Down = addMenu(nullptr, "mnuMMC_Down", "TxtMDIG_108");
    mnuMMC_Reports =
        addItem(mnuMMC_Down, "mnuMMC_Reports", "TxtMDIG_110", [this] { mnuMMC_Reports_Click(); });
    mnuMMC_Settings =
        addItem(mnuMMC_Down, "mnuMMC_Settings", "TxtMDIG_111", [this] { mnuMMC_Settings_Click(); });

    mnuDisplays = addItem(nullptr, "mnuDisplays", "frm_flashMMC_027", [this] { mnuDisplays_Click(); });
    mnuOperatingCycle =
        addItem(nullptr, "mnuOperatingCycle", "TxtMDIG_103", [this] { mnuOperatingCycle_Click(); });
    mnuAnalogOutputs =
        addItem(nullptr, "mnuAnalogOutputs", "TxtMDIG_104", [this] { mnuAnalogOutputs_Click(); });
    mnuAnalogInputs = addItem(nullptr, "mnuAnalogInputs", "frmAIN_001", [this] { mnuAnalogInputs_Click(); });
    mnuRelays = addItem(nullptr, "mnuRelays", "TxtMDIG_105", [this] { mnuRelays_Click(); });

    mnu2point = addMenu(nullptr, "mnu2point", "TxtMDIG_107");
    mnuCalib2IRCPU = addUnitItem(mnu2point, "mnuCalib2IRCPU", "CPU", [this] { mnuCalib2IRCPU_Click(); });
    mnuCalib2IR1 = addUnitItem(mnu2point, "mnuCalib2IR1", "Slot #1", [this] { mnuCalib2IR_Click(1); });
    mnuCalib2IR2 = addUnitItem(mnu2point, "mnuCalib2IR2", "Slot #2", [this] { mnuCalib2IR_Click(2); });
    mnuCalib2IR3 = addUnitItem(mnu2point, "mnuCalib2IR3", "Slot #3", [this] { mnuCalib2IR_Click(3); });

    mnuServiceSettings = addMenu(nullptr, "mnuServiceSettings", "TxtMDIG_106");
    mnuCPU = addUnitItem(mnuServiceSettings, "mnuCPU", "CPU", [this] { mnuSlot_Click(0); });
    mnuSlot1 = addUnitItem(mnuServiceSettings, "mnuSlot1", "Slot #1", [this] { mnuSlot_Click(1); });
    mnuSlot2 = addUnitItem(mnuServiceSettings, "mnuSlot2", "Slot #2", [this] { mnuSlot_Click(2); });
    mnuSlot3 = addUnitItem(mnuServiceSettings, "mnuSlot3", "Slot #3", [this] { mnuSlot_Click(3); });
    mnuVOCSensor =
        addItem(mnuServiceSettings, "mnuVOCSensor", literal("VOC sensor"), [this] { mnuSubSensor_Click(); });
    mnuTCDSensor =
        addItem(mnuServiceSettings, "mnuTCDSensor", literal("TCD sensor"), [this] { mnuSubSensor_Click(); });
    mnuServiceSettings->addSeparator();
    const char* flashCaptions[] = {"Flash Memory (CPU)", "Flash Memory (Slot #1)", "Flash Memory (Slot #2)",
                                   "Flash Memory (Slot #3)"};
    // Index 0 is the central unit and 1 to 3 are the slots; mnuFlashEE_Click passes the index on
    // as the slot number. The handler captures i by value because it runs long after the loop has
    // ended.
    for (int i = 0; i < 4; ++i) {
        mnuFlashEE[i] =
            addUnitItem(mnuServiceSettings, ArrayName("mnuFlashEE", i), QString::fromLatin1(flashCaptions[i]),
                        [this, i] { mnuFlashEE_Click(i); });
    }
    mnuServiceSettings->addSeparator();
    mnuServiceAnaOut =
        addItem(mnuServiceSettings, "mnuServiceAnaOut", "TxtMDIG_104", [this] { mnuServiceAnaOut_Click(); });
    mnuResultsService = addItem(mnuServiceSettings, "mnuResultsService", "TxtMDIG_109",
                                [this] { mnuResultsService_Click(); });
    mnuStatus = addItem(mnuServiceSettings, "mnuStatus", "frmServStat_001", [this] { mnuStatus_Click(); });
    mnuCertifiacate =
        addItem(mnuServiceSettings, "mnuCertifiacate", "TxtMDIG_112", [this] { mnuCertifiacate_Click(); });
    mnuModulXDP =
        addItem(mnuServiceSettings, "mnuModulXDP", literal("ModulXDP"), [this] { mnuModulXDP_Click(); });
    mnuScan2 = addItem(mnuServiceSettings, "mnuScan2", literal("Scan"), [this] { mnuScan2_Click(); });

    mnuDebug = addMenu(nullptr, "mnuDebug", literal("Debug"));
    mnuRX = addItem(mnuDebug, "mnuRX", literal("RX"), [this] { mnuRX_Click(); });
    mnuTX = addItem(mnuDebug, "mnuTX", literal("TX"), [this] { mnuTX_Click(); });
    mnuRaportROM =
        addItem(mnuDebug, "mnuRaportROM", literal("Memory read"), [this] { mnuRaportROM_Click(); });
    mnuZwolnij = addItem(mnuDebug, "mnuZwolnij", literal("Release COM port"), [this] { mnuZwolnij_Click(); });
    mnuDrupa = addItem(mnuDebug, "mnuDrupa", literal("Drupa"), [] {});

    mnuAbout = addItem(nullptr, "mnuAbout", "TxtMDIG_021", [this] { mnuAbout_Click(); });
    // "About..." sits in the menu bar's corner: the menus that come with the service level and the
    // unit would push the last item of the bar into its overflow.
    bar->removeAction(mnuAbout);
    // removeAction takes the item off the bar without deleting it. The button shows the same
    // action, so its caption and its handler still come from mnuAbout, and the entry in items_
    // stays valid.
    auto* aboutKey = new QToolButton(bar);
    aboutKey->setObjectName(QStringLiteral("mnuAboutKey"));
    aboutKey->setAutoRaise(true);
    aboutKey->setDefaultAction(mnuAbout);
    bar->setCornerWidget(aboutKey, Qt::TopRightCorner);

    // The report grid's column popup: a menu of this window that never shows in the menu bar; the
    // grid window connects its items when it opens.
    mnuKolumny = new QMenu(this);
    mnuKolumny->setObjectName(QStringLiteral("mnuKolumny"));
    SetCaption(mnuKolumny, literal("BazaRaportowKolumny"));
    // These actions are not put into items_, so the computed menu state does not touch them.
    const auto addPopupItem = [this, &literal](const char* name, const char* caption) {
        QAction* action = mnuKolumny->addAction(QString());
        action->setObjectName(QString::fromLatin1(name));
        SetCaption(action, literal(caption));
        return action;
    };
    mnuHide = addPopupItem("mnuHide", "Hide column");
    mnuShowAll = addPopupItem("mnuShowAll", "Show all columns");
    mnuHideAll = addPopupItem("mnuHideAll", "Hide all columns");
}

void MDIGlowne::buildToolbars() {
    Toolbar1 = addToolBar(QStringLiteral("Toolbar1"));
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setMovable(false);

    // The pictures are collected first because the second loop takes each key's picture from
    // ImageList1. A key without a picture gets no entry in the list.
    for (const QString& key : Toolbar1KeyNames()) {
        const QIcon picture = ToolbarPicture(key);
        if (!picture.isNull())
            ImageList1.images.insert(key, picture);
    }

    for (const QString& key : Toolbar1KeyNames()) {
        if (key == QLatin1String("RS485Dev")) {
            // The place of the device list: a small gap after which the label and the list stand.
            auto* gap = new QWidget(Toolbar1);
            gap->setFixedWidth(10);
            QAction* action = Toolbar1->addWidget(gap);
            action->setObjectName(key);
            items_.insert(ToolbarKeyName(key), action);
            continue;
        }
        QAction* action = Toolbar1->addAction(ImageList1.image(key), key);
        action->setObjectName(key);
        // The action starts with its key as text; a key that has no row in the table keeps that
        // text.
        for (const KeyCaption& c : ToolbarKeyCaptions) {
            if (key == QLatin1String(c.key))
                SetCaption(action, c.caption);
        }
        // The key is registered under the name ToolbarKeyName gives, while its object name stays
        // the bare key. The menu state has to use the former to reach it.
        items_.insert(ToolbarKeyName(key), action);
        connect(action, &QAction::triggered, this, [this, key] { Toolbar1_ButtonClick(key); });
    }

    txtRS485Dev = new QLabel(Toolbar1);
    txtRS485Dev->setObjectName(QStringLiteral("txtRS485Dev"));
    SetCaption(txtRS485Dev, "TxtMDIG_113");
    txtRS485Dev->setContentsMargins(4, 0, 4, 0);
    // A widget placed in a toolbar is shown and hidden through the action that addWidget returns,
    // not through its own setVisible. That is why the action is registered, here and for the
    // device list below.
    QAction* labelAction = Toolbar1->addWidget(txtRS485Dev);
    labelAction->setObjectName(QStringLiteral("txtRS485Dev"));
    items_.insert(QStringLiteral("txtRS485Dev"), labelAction);

    cbRS485Devices = new QComboBox(Toolbar1);
    cbRS485Devices->setObjectName(QStringLiteral("cbRS485Devices"));
    cbRS485Devices->setMinimumContentsLength(18);
    // The width follows the 18 characters set above and not the longest entry, so filling in long
    // unit names does not make the toolbar wider.
    cbRS485Devices->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    QAction* listAction = Toolbar1->addWidget(cbRS485Devices);
    listAction->setObjectName(QStringLiteral("cbRS485Devices"));
    items_.insert(QStringLiteral("cbRS485Devices"), listAction);
    // activated comes only from the user's choice, not from index changes made by the program. It
    // also comes when the user picks the entry that is already current, which cbRS485Devices_Click
    // treats as a wish to connect again.
    connect(cbRS485Devices, &QComboBox::activated, this, [this](int) { cbRS485Devices_Click(); });

    // The VOC sensor panel; shown only for the central units that carry the sensors.
    addToolBarBreak();
    Toolbar2 = addToolBar(QStringLiteral("Toolbar2"));
    Toolbar2->setObjectName(QStringLiteral("Toolbar2"));
    Toolbar2->setMovable(false);
    Toolbar2->setVisible(false);
}

void MDIGlowne::showVocToolbar(bool show) {
    // The panel is made the first time it has to be shown and is kept afterwards; later calls only
    // show or hide the toolbar around it. Until then vocPanel is null, so its users test it first.
    // A permission set by EnableGasChange before this moment is handed over here.
    if (show && vocPanel == nullptr) {
        vocPanel = new VocPanel(ctx_, Toolbar2);
        vocPanel->AllowGasChange(gasChangeAllowed_);
        Toolbar2->addWidget(vocPanel);
    }
    Toolbar2->setVisible(show);
}

void MDIGlowne::buildStatusBar() {
    sbrStatus = new QStatusBar(this);
    sbrStatus->setObjectName(QStringLiteral("sbrStatus"));
    setStatusBar(sbrStatus);
    struct PanelDesign {
        const char* key;
        Caption tooltip;
        int stretch;
    };
    // The order of the rows is the order of the panels from left to right. Spare width goes only
    // to the rows with a stretch: "device" gets two parts of it for each one that "Status" gets.
    const PanelDesign design[] = {
        {"Settings", Caption::Literal(QStringLiteral("Online/Offline")), 0},
        {"Status", "Txt_StatusTip", 1},
        {"online", "Txt_StatusPortSet", 0},
        {"device", "Txt_StatusAnalyzer", 2},
        {"serial", "Txt_StatusSerialNo", 0},
        {"service", {}, 0},
    };
    for (const PanelDesign& p : design) {
        auto* label = new QLabel(sbrStatus);
        label->setObjectName(QString::fromLatin1(p.key));
        SetToolTip(label, p.tooltip);
        label->setFrameShape(QFrame::StyledPanel);
        label->setContentsMargins(4, 0, 4, 0);
        sbrStatus->addWidget(label, p.stretch);
        panels_.insert(QString::fromLatin1(p.key), label);
    }
    // Stays hidden until a menu state with an entry for ServicePanelName makes it visible.
    panels_.value(QStringLiteral("service"))->setVisible(false);
    setStatusPicture(QStringLiteral("offline"));
}

// Null for a name that was not registered. HideModbusParts uses the result without a test, so the
// names it lists have to stay in step with buildMenus and buildToolbars.
QAction* MDIGlowne::item(const QString& name) const {
    return items_.value(name);
}

QLabel* MDIGlowne::panel(const QString& key) const {
    return panels_.value(key);
}

// The key is kept beside the picture, since a pixmap on a label no longer tells which state it
// stands for.
void MDIGlowne::setStatusPicture(const QString& key) {
    statusPicture_ = key;
    panel(QStringLiteral("Settings"))->setPixmap(ImgListStatusBar.image(key).pixmap(16, 16));
}

// ---- Load and Unload ----

void MDIGlowne::Load() {
    ReadSettingsSection(ctx_);
    // The same value that UpdateStatusBar puts back whenever the link shows as offline.
    ctx_.get<LinkState>().ModbusAddress = 247;
    LoadLanguage(ctx_);
    LocaliseMainWindow();
    // Connected last, so these notifier signals do not reach the window while settings and
    // language are still being loaded. The first captions therefore come from the direct call
    // above and not from LanguageChanged.
    connectSeams();
}

bool MDIGlowne::Unload(bool /*byProgram*/) {
    // The settings are written on the first call only; a repeated unload just runs the disconnect
    // again. The result is always true, so this window does not refuse to close here.
    if (!unloaded_) {
        unloaded_ = true;
        WriteSettingsSection(ctx_);
    }
    disconnectSeams();
    return true;
}

void MDIGlowne::connectSeams() {
    // Run this once for each disconnectSeams: Qt does not merge equal connections, so after a
    // second run each signal would call its slot twice.
    ctx_.setMainWindow(this);
    const AppNotifier* notifier = &ctx_.notifier();
    connect(notifier, &AppNotifier::UpdateMainMenus, this, &MDIGlowne::UpdateMainMenus);
    // The connection refreshes the status bar with the direct-module flag as it stands.
    connect(notifier, &AppNotifier::UpdateStatusBar, this, &MDIGlowne::UpdateStatusBar);
    connect(notifier, &AppNotifier::LanguageChanged, this, &MDIGlowne::LocaliseMainWindow);
    connect(notifier, &AppNotifier::DeviceListFilled, this, &MDIGlowne::FillDeviceCombo);
}

void MDIGlowne::disconnectSeams() {
    // Only this window's own registration is cleared. If another main window has registered itself
    // since, it stays in place.
    if (&ctx_.mainWindow() == this) {
        ctx_.setMainWindow(nullptr);
    }
    disconnect(&ctx_.notifier(), nullptr, this, nullptr);
}

// ---- Menu and toolbar state ----

void MDIGlowne::applyMenuState(const MenuState& state) {
    // Only the names present in the state are changed; an item the state does not mention keeps
    // its visibility, mark and text. Names that match no registered control are passed over.
    for (auto it = state.constBegin(); it != state.constEnd(); ++it) {
        const UiItemState& s = it.value();
        // This name stands for a status bar panel and not for an action, so it is handled before
        // the lookup in items_.
        if (it.key() == ServicePanelName) {
            QLabel* service = panel(QStringLiteral("service"));
            if (s.caption) {
                service->setText(*s.caption);
            }
            service->setVisible(s.visible);
            continue;
        }
        QAction* a = items_.value(it.key());
        if (a == nullptr) {
            continue;
        }
        a->setVisible(s.visible);
        a->setEnabled(s.enabled);
        if (a->isCheckable()) {
            a->setChecked(s.checked);
        }
        // A state without a caption leaves the current text alone, which keeps the text set by the
        // language or at design time.
        if (s.caption && a->text() != *s.caption) {
            a->setText(*s.caption);
        }
    }
}

void MDIGlowne::UpdateMainMenus() {
    // Three steps: the inputs are gathered from the context, the wanted state is computed from
    // them, and only then are the controls touched.
    applyMenuState(ComputeMainMenus(ReadMenuInputs(ctx_)));
}

// ---- Status bar ----

void MDIGlowne::SetPanelText(const QString& key, const QString& text) {
    // A key without a panel is ignored.
    if (QLabel* p = panel(key)) {
        p->setText(text);
    }
}

void MDIGlowne::HideModbusParts() {
    // Hides the items directly, outside the computed state, so this lasts only until an
    // UpdateMainMenus whose state names them sets their visibility again.
    for (const char* name : {"cbRS485Devices", "txtRS485Dev", "mnuMainSettings", "mnuResults", "mnuDisplays",
                             "mnuAnalogOutputs", "mnuRelays"}) {
        item(QString::fromLatin1(name))->setVisible(false);
    }
}

void MDIGlowne::StopAnswerTimer() {
    Timer1->stop();
}

void MDIGlowne::EnableGasChange(bool on) {
    // Remembered even when there is no panel yet, because showVocToolbar applies it to the panel
    // it makes later.
    gasChangeAllowed_ = on;
    if (vocPanel != nullptr) {
        vocPanel->AllowGasChange(on);
    }
}

std::optional<int> MDIGlowne::ToolbarBottom() const {
    // Gives a screen coordinate: a toolbar whose top is at screen row 100 and which is 40 high
    // gives 140, the first row below it.
    return Toolbar1->mapToGlobal(QPoint(0, Toolbar1->height())).y();
}

// Shows one of three states: linked through the COM port, linked over TCP, or offline. It does
// more than draw: it stores the unit's Modbus address in the link state, shows or hides the VOC
// toolbar, renews the picture subfolder, and can put up a message and open the settings window.
// With direct set, the COM branch shows a directly connected module and reads no serial number.
void MDIGlowne::UpdateStatusBar(bool direct) {
    LinkState& link = ctx_.get<LinkState>();
    MainWindowServices& services = ctx_.get<MainWindowServices>();
    // A device or slot at or beyond the table size is replaced by 0, so the table reads below stay
    // inside the arrays. The replacement is local; the chosen device in the link state is not
    // changed.
    const int device = link.chosenDevice() < LinkState::DeviceCount ? link.chosenDevice() : 0;
    const int slot = link.CurrentSlot < LinkState::SlotCount ? link.CurrentSlot : 0;
    const int type = link.UnitTable[device][slot][0];
    const int subCode = link.UnitTable[device][slot][1];
    // The version texts are read for slots 0 to 4 only, while UnitTable is read up to SlotCount -
    // 1; a higher slot gets an empty text.
    const QString versionText = slot < 5 ? link.UnitVersionText[device][slot] : QString();
    auto unitName = [&] { return UnitTypeName(ctx_, type, subCode, versionText, true); };
    const QString portText = QStringLiteral("COM: ") + link.ComPortName;

    // Each text is collected before the panels are written, because the suffixes may need cells
    // read from the unit. Without NetworkMode the network suffix stays empty.
    if (link.LinkKindOption == 0 && !link.markedFailed()) {
        QString networkSuffix;
        if (link.NetworkMode) {
            if (link.ModbusDevicePresent) {
                networkSuffix = QStringLiteral(" - MODBUS # ") + QString::number(link.SensorModbusAddress);
            } else {
                // The last byte of cell 5 is shown in brackets after the device number: device 3
                // with the value 12 gives " - RS485 #3 (12)". readCell fills the array with 255
                // first, so 255 is shown when no read function is set.
                std::array<uint8_t, 4> address{};
                readCell(5, address);
                networkSuffix = QStringLiteral(" - RS485 #%1 (%2)").arg(link.chosenDevice()).arg(address[3]);
            }
        }
        QString variableText;
        // For this type the first byte of cell 62 selects the variable whose short name is added
        // after the unit name. Without the naming service nothing is added.
        if (type == UnitTypes::PaDrelSecond) {
            std::array<uint8_t, 4> sources{};
            readCell(62, sources);
            if (services.VariableShortName) {
                variableText = QStringLiteral(", ") + services.VariableShortName(ctx_, sources[0]);
            }
        }
        panel(QStringLiteral("online"))->setText(portText + QStringLiteral(" @") + link.ComPortSettings);
        if (direct) {
            panel(QStringLiteral("device"))->setText(QStringLiteral("Directly module"));
            panel(QStringLiteral("serial"))->setText(QStringLiteral("sn: ---"));
            setStatusPicture(QStringLiteral("online"));
            SetStatusText(ctx_.text(QStringLiteral("TxtMDIG_043")));
        } else {
            panel(QStringLiteral("device"))->setText(unitName() + networkSuffix + variableText);
            // Types 41 to 47 show the sensor's serial text behind a fixed prefix. For other types
            // the unit's serial number is read, except with a Modbus device, where the panel keeps
            // the text it had.
            if (inRange(type, 41, 47)) {
                const QString label =
                    services.ReadSensorSerialText ? services.ReadSensorSerialText(ctx_) : QString();
                panel(QStringLiteral("serial"))->setText(QStringLiteral("FLK-") + label);
            } else if (!link.ModbusDevicePresent) {
                panel(QStringLiteral("serial"))
                    ->setText(services.ReadSerialNumber ? services.ReadSerialNumber(ctx_) : QString());
            }
            // Cell 5 carries two addresses: its third byte becomes the Modbus address kept in the
            // link state, while the fourth is the one used for the RS485 suffix above. With a
            // Modbus device the stored address is left as it is.
            if (!link.ModbusDevicePresent) {
                std::array<uint8_t, 4> address{};
                readCell(5, address);
                link.ModbusAddress = address[2];
            }
            setStatusPicture(QStringLiteral("online"));
            SetStatusText(ctx_.text(QStringLiteral("TxtMDIG_043")));
            if (type == UnitTypes::OldFirmwareCentralUnit && slot < 5) {
                // The three numbers are joined to a dotted text, so 9, 4 and 2 become "9.4.2".
                // When VersionAtLeast finds that below 10.0.0, the user gets a critical message
                // and then the settings window, from inside this refresh. The slot test above
                // keeps the index within the five version entries.
                const auto& v = link.UnitVersionNumbers[device][slot];
                const QString version = QStringLiteral("%1.%2.%3").arg(v[0]).arg(v[1]).arg(v[2]);
                if (!VersionAtLeast(version, QStringLiteral("10.0.0"))) {
                    ctx_.ui().messageKey(QStringLiteral("TxtMDIG_116"), MsgButtons::Ok, MsgIcon::Critical);
                    mnuSettings_Click();
                }
            }
        }
    } else if (link.TcpMode && link.LinkKindOption == 1 && !link.markedFailed()) {
        setStatusPicture(QStringLiteral("online"));
        SetStatusText(ctx_.text(QStringLiteral("TxtMDIG_043")));
        // Over TCP the address and the serial number come from the link state; nothing is read
        // from the unit in this branch.
        panel(QStringLiteral("online"))->setText(QStringLiteral("TCP: ") + link.LanDeviceAddress);
        panel(QStringLiteral("device"))->setText(unitName());
        panel(QStringLiteral("serial"))->setText(link.LanDeviceSerial);
    } else {
        setStatusPicture(QStringLiteral("offline"));
        SetStatusText(ctx_.text(QStringLiteral("TxtMDIG_049")));
        panel(QStringLiteral("online"))->setText(portText + QStringLiteral("  @ ") + link.ComPortSettings);
        panel(QStringLiteral("device"))->setText(QStringLiteral("---"));
        panel(QStringLiteral("serial"))->setText(QStringLiteral("---"));
        // Forgets the address of the unit that was linked before and returns to the value set in
        // Load.
        link.ModbusAddress = 247;
    }

    // The VOC panel belongs to the central units that carry the sub-bus sensors.
    const QString serial = panel(QStringLiteral("serial"))->text();
    // The serial text is read back from the panel, so this has to follow the branches that write
    // it. The offline text "---" and the direct module's "sn: ---" match neither number, so the
    // toolbar is hidden in both cases. A matching number is not enough: type 230 shows the panel,
    // type 240 does not.
    showVocToolbar((serial == QLatin1String("00000000") || serial == QLatin1String("68970526")) &&
                   inRange(type, 224, 239));

    if (link.SettingsWindowOpen) {
        if (auto* settings = qobject_cast<frmSettings*>(ctx_.windows().findFollowingTheLink(WindowName::frmSettings))) {
            settings->ShowSensorModbusAddress();
        }
    }

    // The VOC panel's range and factor labels, once the panel is made; the panel grows when a value
    // needs more room.
    if (vocPanel != nullptr) {
        // Comes after showVocToolbar, which may have made the panel a moment ago, so that a new
        // panel gets its values in the same refresh. A factor that could not be read shows as
        // "---" instead of a stale or zero number.
        const SubBusState& subBus = ctx_.get<SubBusState>();
        for (int i = 0; i < 2; ++i) {
            vocPanel->Label3[i]->setText(subBus.VocSubSensors[i].rangeText);
            vocPanel->Label4[i]->setText(subBus.VocSubSensors[i].readFailed
                                             ? QStringLiteral("---")
                                             : PlainNumber(subBus.VocSubSensors[i].gasFactor));
        }
        FitToTexts(vocPanel);
    }

    // Worked out again on each refresh, after the link state has been updated above.
    ctx_.get<CoreState>().PictureSubfolder = GetPictureSubfolder(ctx_);
}

// ---- Captions ----

void MDIGlowne::LocaliseMainWindow() {
    LocaliseWindow(ctx_, this);
    // Set after LocaliseWindow, so the version text stands as the title whatever that call did to
    // the window. messageWithKeys boxes in this class take their title from here.
    setWindowTitle(AboutVersionText(ctx_));
}

// ---- Enabling and the device list ----

void MDIGlowne::EnableMainWindow(bool on) {
    // Qt keeps override cursors on a stack, so each one set needs one restore. Without this test a
    // second call with false would push another wait cursor, and the single restore would leave it
    // showing. Calls are not counted: after two calls with false, the first call with true enables
    // the window again.
    if (on == enabled_) {
        return;
    }
    enabled_ = on;
    // Only this window's own controls: the windows opened over it must stay usable.
    menuBar()->setEnabled(on);
    Toolbar1->setEnabled(on);
    Toolbar2->setEnabled(on);
    mdiArea->setEnabled(on);
    if (on) {
        QApplication::restoreOverrideCursor();
    } else {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
}

void MDIGlowne::FillDeviceCombo(const QStringList& texts, const QList<int>& devices, int current) {
    // While this flag is set, cbRS485Devices_Click returns at once, so clearing and refilling the
    // list cannot start a connection.
    bolBlockRS485Combo = true;
    cbRS485Devices->clear();
    for (qsizetype i = 0; i < texts.size(); ++i) {
        // Each entry carries its device number as data, since its position in the list need not
        // equal that number. A text without a matching number gets 0.
        cbRS485Devices->addItem(texts.at(i), i < devices.size() ? devices.at(i) : 0);
    }
    // With devices 2, 5 and 7 and current = 5 this selects index 1. A number that is not in the
    // list gives -1, which leaves nothing selected, and the click handler ignores that state.
    cbRS485Devices->setCurrentIndex(cbRS485Devices->findData(current));
    bolBlockRS485Combo = false;
}

void MDIGlowne::cbRS485Devices_Click() {
    if (bolBlockRS485Combo || cbRS485Devices->currentIndex() < 0) {
        return;
    }
    LinkState& link = ctx_.get<LinkState>();
    const int n = cbRS485Devices->currentData().toInt();
    // The range is tested before the number is used as an index into UnitTable and narrowed to
    // uint8_t.
    if (n < 0 || n >= LinkState::DeviceCount) {
        return;
    }
    // The question is asked only for a change of device. Picking the current one again goes
    // straight to a new connection.
    if (n != link.chosenDevice()) {
        const MsgResult answer =
            ctx_.ui().messageWithKeys(QStringLiteral("TxtMDIG_114"), ctx_.text(QStringLiteral("TxtMDIG_114")),
                                      {}, windowTitle(), MsgButtons::YesNo, MsgIcon::Question);
        if (answer != MsgResult::Yes) {
            // On any answer but Yes the list goes back to the device still in use, so that it does
            // not show one that is not linked. The flag is up meanwhile, as in FillDeviceCombo.
            bolBlockRS485Combo = true;
            cbRS485Devices->setCurrentIndex(cbRS485Devices->findData(int(link.chosenDevice())));
            bolBlockRS485Combo = false;
            return;
        }
    }
    // The order matters: the device is chosen first, then the values that depend on it are
    // renewed, and only then is the connection made, so that it works with the new device's
    // address.
    link.chooseDevice(static_cast<uint8_t>(n));
    // Renewed from the table row of the new device, because the flag would otherwise still
    // describe the previous one.
    link.InputModuleInSlot3 = link.UnitTable[n][3][0] == 104;
    updateFrameAddress();
    // Raised for this one connection only and lowered right after it; a later reconnect from the
    // menu or the toolbar starts with it down.
    link.SkipScan = true;
    connectToUnit();
    link.SkipScan = false;
}

// ---- Helpers of the menu handlers ----

bool MDIGlowne::unitLinked() {
    // The unit the user chose: another unit's silence, or a write the program refused, leaves it be.
    if (!UnitMarkedFailed(ctx_, ChosenUnit(ctx_))) {
        return true;
    }
    // The user has been told by the time false is returned, so the handlers simply leave without a
    // message of their own.
    TellLinkFailed();
    return false;
}

void MDIGlowne::TellLinkFailed() {
    // A menu item that needs the unit does not do nothing when the link has failed (a unit that
    // stopped answering leaves the menus as they were): the status bar shows it, and a box says so with
    // the status bar's own text and how to connect again, the File menu's item and its key.
    UpdateStatusBar(false);
    // The ampersands that mark the access keys in menu texts would show up in the message box, so
    // they are removed: "&File" becomes "File".
    const QString file = QString(mnuFile->title()).remove(u'&');
    const QString restart = QString(mnuReconnect->text()).remove(u'&');
    const QString key = mnuReconnect->shortcut().toString(QKeySequence::NativeText);
    // The second line names the shortcut first and then the way through the menu. With the
    // captions File and Restart it reads "F8 (File, Restart)". All three parts are taken from the
    // live menu, so they follow the language and a changed shortcut.
    const QString text = ctx_.text(QStringLiteral("TxtMDIG_049")) + u'\n' + key + QStringLiteral(" (") + file +
                         QStringLiteral(", ") + restart + u')';
    ctx_.ui().messageWithKeys(QStringLiteral("TxtMDIG_049"), text, {}, windowTitle(), MsgButtons::Ok,
                              MsgIcon::Warning);
}

// The serial number is read only when no window of this name is open for the unit, so choosing the
// menu item again for an open window causes no extra reading here. Without a unit the read is
// skipped, and the window opens tied to none.
QWidget* MDIGlowne::openWindow(const QString& name, ShowStyle style, std::optional<Unit> unit) {
    // A menu opens its window for the unit the user chose when clicking (the device of the device
    // list and the item's slot), named by the handler, whatever window's operation runs meanwhile or
    // ran since. Who that unit is (its serial number) goes with the window.
    if (unit && !ctx_.windows().find(name, *unit))
        ReadUnitSerial(ctx_, *unit);
    return ctx_.windows().open(name, style, this, unit);
}

void MDIGlowne::connectToUnit() {
    // Nothing happens when no connect function is set. The scope object lives until the call has
    // returned and so covers the whole connection.
    if (auto& connectFn = ctx_.get<MainWindowServices>().NawiazKontakt) {
        // The connection waits for the units; the program does not end meanwhile.
        const OperationScope operation(ctx_, this);
        connectFn(ctx_);
    }
}

void MDIGlowne::updateFrameAddress() {
    UpdateFrameAddress(ctx_);
}

bool MDIGlowne::readCell(const Unit& unit, int cell, std::array<uint8_t, 4>& data) {
    // The read goes through a context made for the given unit, so it does not depend on which unit
    // is current. The other overload uses the window's own context.
    UnitContext at(ctx_, unit);
    return readCell(at, cell, data);
}

bool MDIGlowne::readCell(int cell, std::array<uint8_t, 4>& data) {
    return readCell(ctx_, cell, data);
}

bool MDIGlowne::readCell(AppContext& ctx, int cell, std::array<uint8_t, 4>& data) {
    // Filled before the attempt, so without a read function the caller finds 255 in all four
    // bytes, whatever the array held before.
    data.fill(255);
    auto& read = ctx_.get<MainWindowServices>().ReadCellData;
    // A missing read function counts as a failed link, so that the next status refresh shows
    // offline.
    if (!read) {
        ctx_.get<LinkState>().markFailed();
        return false;
    }
    return read(ctx, cell, data);
}

// ---- Menu handlers ----

void MDIGlowne::mnuReconnect_Click() {
    // An action that waits for its unit goes on with the link it has; the connect follows once it ended.
    if (ConnectAfterRunningAction(ctx_))
        return;
    connectToUnit();
}

void MDIGlowne::mnuSettings_Click() {
    // There is no link test and no unit here, so the settings can be reached while the link is
    // down, which is when they are needed to set it up.
    BeginServiceWindow(ctx_);
    openWindow(WindowName::frmSettings, GetShowStyle(ctx_));
}

void MDIGlowne::mnuMode_Click() {
    // Leaving service mode takes effect at once; entering it goes through the password window. The
    // mark tested here is the one from before the click, restored by the lambda in buildMenus.
    if (mnuMode->isChecked()) {
        ctx_.get<CoreState>().ServiceMode = false;
    } else {
        openWindow(WindowName::frmPassword, ShowStyle::Modal);
    }
    // Puts the item's mark and the service menus in line with the mode that now holds, including
    // the case where the password window was closed without success.
    UpdateMainMenus();
}

void MDIGlowne::mnuQuit_Click() {
    close();
}

void MDIGlowne::mnuMainSettings_Click() {
    if (!unitLinked()) {
        return;
    }
    // Taken before BeginServiceWindow, so nothing that call changes can alter which unit the
    // window opens for. The other handlers keep the same order.
    const Unit unit = ChosenUnit(ctx_);
    BeginServiceWindow(ctx_);
    openWindow(WindowName::frmMainSettings, GetShowStyle(ctx_), unit);
    UpdateMainMenus();
}

void MDIGlowne::mnuDispResults_Click() {
    if (!unitLinked()) {
        return;
    }
    const Unit unit = ChosenUnit(ctx_);
    BeginServiceWindow(ctx_);
    // Fixed as modeless, where many other items take the style from GetShowStyle, so the readings
    // can stay open beside the rest of the program.
    openWindow(WindowName::frmResults, ShowStyle::Modeless, unit);
}

void MDIGlowne::mnuTable_Click() {
    if (!unitLinked()) {
        return;
    }
    const Unit unit = ChosenUnit(ctx_);
    BeginServiceWindow(ctx_);
    openWindow(WindowName::frmResultsTab, ShowStyle::Modeless, unit);
}

void MDIGlowne::mnuPadrel_DataLogger_Click() {
    // No link test here or in the two memory card handlers below: these windows open on a failed
    // link too.
    const Unit unit = ChosenUnit(ctx_);
    BeginServiceWindow(ctx_);
    openWindow(WindowName::frmDataLogger, ShowStyle::Modeless, unit);
}

void MDIGlowne::mnuMMC_Reports_Click() {
    const Unit unit = ChosenUnit(ctx_);
    BeginServiceWindow(ctx_);
    openWindow(WindowName::frmFlashCardReports, ShowStyle::Modeless, unit);
}

void MDIGlowne::mnuMMC_Settings_Click() {
    const Unit unit = ChosenUnit(ctx_);
    BeginServiceWindow(ctx_);
    openWindow(WindowName::frmFlashCardSettings, GetShowStyle(ctx_), unit);
}

void MDIGlowne::mnuDisplays_Click() {
    if (!unitLinked()) {
        return;
    }
    const Unit unit = ChosenUnit(ctx_);
    BeginServiceWindow(ctx_);
    const LinkState& link = ctx_.get<LinkState>();
    QString window;
    // The three sources are asked in a fixed order: the unit's type, then the display module flag,
    // and the unit itself only when neither decides. The first two cases thus need no
    // communication.
    if (TableTypeAt(ctx_, unit) == UnitTypes::Drupa) {
        window = WindowName::frmDisplays;
    } else if (link.DisplayModulePresent) {
        window = WindowName::frmDisplayXDP;
    } else {
        // The display bits of cell 64 choose between the displays and the work-mode display. When
        // the cell cannot be read nothing opens and the failed link stays marked.
        std::array<uint8_t, 4> displays{};
        // A failed read must not fall through to the choice below, because the 255 left in the
        // array would look like a set display bit and open frmDisplays.
        if (!readCell(unit, 64, displays)) {
            TellLinkFailed();
            return;
        }
        // Only the first byte counts: 0 opens the work-mode display, while 1 or 6, for instance,
        // opens the displays window.
        window = displays[0] != 0 ? WindowName::frmDisplays : WindowName::frmCycleTimeS;
    }
    openWindow(window, GetShowStyle(ctx_), unit);
}

void MDIGlowne::mnuOperatingCycle_Click() {
    Toolbar1->setEnabled(false);
    // The test wraps the work instead of returning early as the other handlers do, because
    // Toolbar1 has to be enabled again on the failed path as well.
    if (unitLinked()) {
        const Unit unit = ChosenUnit(ctx_);
        BeginServiceWindow(ctx_);
        openWindow(WindowName::frmCycleTime, GetShowStyle(ctx_), unit);
        UpdateMainMenus();
    }
    Toolbar1->setEnabled(true);
}

namespace {

// The windows of one output menu item: the stand-alone analysers' own, and a central unit's by its
// device's output board.
struct OutputMenuWindows {
    const char* standalone;
    const char* mixedBoard;       // hardware variant 0: voltage and current outputs
    const char* currentOnlyBoard; // hardware variant 1
};

// The window the item opens for the unit; none for an output board the program has no window for.
std::optional<QString> OutputMenuWindow(AppContext& ctx, const Unit& unit, const OutputMenuWindows& windows) {
    // The type is tested before the board, so a type such as 43 gets the stand-alone window
    // whatever variant is stored for its device. Type 230 goes on to the switch: variant 1 gives
    // the current-only window, and variant 2 gives none, in which case the callers open nothing.
    if (inRange(TableTypeAt(ctx, unit), 40, 47))
        return QString::fromLatin1(windows.standalone);
    switch (ctx.get<LinkState>().HardwareVariant[unit.device]) {
    case 0:
        return QString::fromLatin1(windows.mixedBoard);
    case 1:
        return QString::fromLatin1(windows.currentOnlyBoard);
    default:
        return std::nullopt;
    }
}

} // namespace

void MDIGlowne::mnuAnalogOutputs_Click() {
    if (!unitLinked()) {
        return;
    }
    const Unit unit = ChosenUnit(ctx_);
    BeginServiceWindow(ctx_);
    // The names stand in the order of the OutputMenuWindows fields: stand-alone, mixed board,
    // current-only board. Swapping two would compile and open the wrong window.
    const std::optional<QString> window = OutputMenuWindow(
        ctx_, unit, {WindowName::frmAnaOutUserD, WindowName::frmAnaOutUser, WindowName::frmAnaOutIonlyUser});
    if (window)
        openWindow(*window, GetShowStyle(ctx_), unit);
}

void MDIGlowne::mnuAnalogInputs_Click() {
    if (!unitLinked()) {
        return;
    }
    const Unit unit = ChosenUnit(ctx_);
    BeginServiceWindow(ctx_);
    openWindow(WindowName::frmExtIn, GetShowStyle(ctx_), unit);
}

void MDIGlowne::mnuRelays_Click() {
    if (!unitLinked()) {
        return;
    }
    const Unit unit = ChosenUnit(ctx_);
    BeginServiceWindow(ctx_);
    // Uses the same type range as OutputMenuWindow, but the relay windows do not depend on the
    // output board.
    const bool standAlone = inRange(TableTypeAt(ctx_, unit), 40, 47);
    openWindow(standAlone ? WindowName::frmRelaysD : WindowName::frmRelays, GetShowStyle(ctx_), unit);
}

void MDIGlowne::mnuCalib2IRCPU_Click() {
    if (!unitLinked()) {
        return;
    }
    const Unit unit = ChosenUnit(ctx_);
    BeginServiceWindow(ctx_);
    openWindow(WindowName::frm1PointCalibration_CPU, GetShowStyle(ctx_), unit);
}

void MDIGlowne::mnuCalib2IR_Click(int slot) {
    if (!unitLinked()) {
        return;
    }
    // The unit is the chosen device together with the slot of the clicked item, so the type read
    // below is that of the module in this slot.
    const Unit unit = ChosenUnit(ctx_, slot);
    BeginServiceWindow(ctx_);
    const int t = TableTypeAt(ctx_, unit);
    QString window;
    // The type of the module picks the window: 20 opens the two-point calibration, 40 the
    // one-point calibration and 120 the one for the central unit. What remains below 112, such as
    // 5 or 60, is not a type that can be calibrated here; the message shows the number and nothing
    // opens.
    if (inRange(t, 16, 31)) {
        window = WindowName::frm2PointCalibration;
    } else if (inRange(t, 32, 47)) {
        window = WindowName::frm1PointCalibration;
    } else if (t < 112) {
        ctx_.ui().message("Module error! Slot type:", QString::number(t), MsgButtons::Ok, MsgIcon::Critical);
        return;
    } else {
        window = WindowName::frm1PointCalibration_CPU;
    }
    openWindow(window, GetShowStyle(ctx_), unit);
}

void MDIGlowne::mnuSlot_Click(int slot) {
    if (!unitLinked()) {
        return;
    }
    const Unit unit = ChosenUnit(ctx_, slot);
    // The choice of window for the slot is left to this service, which gets the unit. Without it
    // the user is told that the function is not available, so the click does not pass in silence.
    if (auto& open = ctx_.get<MainWindowServices>().SelectSlotAndOpen) {
        open(ctx_, unit);
    } else {
        ShowNotImplemented(ctx_);
    }
}

void MDIGlowne::mnuSubSensor_Click() {
    ctx_.ui().messageWithKeys(QStringLiteral("TxtMsg_153"), ctx_.text(QStringLiteral("TxtMsg_153")), {},
                              windowTitle(), MsgButtons::Ok, MsgIcon::Information);
}

void MDIGlowne::mnuFlashEE_Click(int index) {
    if (!unitLinked()) {
        return;
    }
    const Unit unit = ChosenUnit(ctx_, index);
    BeginServiceWindow(ctx_);
    openWindow(WindowName::frmFlashEE, GetShowStyle(ctx_), unit);
}

void MDIGlowne::mnuServiceAnaOut_Click() {
    const LinkState& link = ctx_.get<LinkState>();
    // Differs from unitLinked in two ways: it looks at the failure mark of the link as a whole and
    // not of the chosen unit, and it lets a failed link pass for a direct module or in tunnel
    // mode.
    if (link.markedFailed() && !link.DirectModule && !link.TunnelMode) {
        TellLinkFailed();
        return;
    }
    const Unit unit = ChosenUnit(ctx_);
    BeginServiceWindow(ctx_);
    // Stand-alone analysers and the mixed board share one window here; only the current-only board
    // has its own.
    const std::optional<QString> window = OutputMenuWindow(
        ctx_, unit, {WindowName::frmServiceAnaOut, WindowName::frmServiceAnaOut, WindowName::frmServiceAnaOutIonly});
    if (window)
        openWindow(*window, GetShowStyle(ctx_), unit);
}

void MDIGlowne::mnuResultsService_Click() {
    if (!unitLinked()) {
        return;
    }
    const Unit unit = ChosenUnit(ctx_);
    BeginServiceWindow(ctx_);
    openWindow(WindowName::frmResultsService, GetShowStyle(ctx_), unit);
}

void MDIGlowne::mnuStatus_Click() {
    if (!unitLinked()) {
        return;
    }
    const Unit unit = ChosenUnit(ctx_);
    BeginServiceWindow(ctx_);
    openWindow(WindowName::frmServiceStatus, ShowStyle::Modal, unit);
}

void MDIGlowne::mnuCertifiacate_Click() {
    const Unit unit = ChosenUnit(ctx_);
    BeginServiceWindow(ctx_);
    // A reference and not a copy: the second test of FactoryMode has to see what the password
    // window changed. This relies on the modal window being closed before openWindow returns.
    const CoreState& core = ctx_.get<CoreState>();
    if (!core.FactoryMode) {
        openWindow(WindowName::frmPassword, ShowStyle::Modal);
    }
    // Tested again instead of using an else, so a correct password leads straight on to the
    // certificate window, while a cancelled one opens nothing.
    if (core.FactoryMode) {
        openWindow(WindowName::frmCertificate, GetShowStyle(ctx_), unit);
    }
    UpdateMainMenus();
}

void MDIGlowne::mnuModulXDP_Click() {
    openWindow(WindowName::frmModulXDP, GetShowStyle(ctx_), ChosenUnit(ctx_));
}

void MDIGlowne::mnuScan2_Click() {
    openWindow(WindowName::frmProtocols, ShowStyle::Modal);
}

void MDIGlowne::mnuRX_Click() {
    // The RX and TX windows belong to no unit and need no working link, so neither is asked for.
    BeginServiceWindow(ctx_);
    openWindow(WindowName::frmDebugRX, ShowStyle::Modeless);
}

void MDIGlowne::mnuTX_Click() {
    BeginServiceWindow(ctx_);
    openWindow(WindowName::frmDebugTX, ShowStyle::Modeless);
}

void MDIGlowne::mnuRaportROM_Click() {
    if (!unitLinked()) {
        return;
    }
    const Unit unit = ChosenUnit(ctx_);
    BeginServiceWindow(ctx_);
    openWindow(WindowName::frmRaportROM, GetShowStyle(ctx_), unit);
}

void MDIGlowne::mnuZwolnij_Click() {
    if (auto& closePort = ctx_.get<MainWindowServices>().ClosePort) {
        closePort(ctx_);
    }
    // Runs even when no close function is set, so the status bar shows the link as it now stands.
    UpdateStatusBar(false);
}

void MDIGlowne::mnuAbout_Click() {
    // The edition key decides between the two about windows; any value other than "birna" gets the
    // common one.
    const bool birna = ctx_.get<CoreState>().EditionKey == QLatin1String("birna");
    openWindow(birna ? WindowName::frmAboutBirna : WindowName::frmAbout, ShowStyle::Modal);
}

void MDIGlowne::Toolbar1_ButtonClick(const QString& key) {
    // The controls stay disabled while the handler runs, so a second click cannot start another
    // action in the middle of the first. The handlers are called as functions, so their early
    // returns still lead to the enabling at the end. A key without a branch below does nothing in
    // between.
    EnableMainWindow(false);
    if (key == QLatin1String("refresh")) {
        connectToUnit();
    } else if (key == QLatin1String("port")) {
        mnuSettings_Click();
    } else if (key == QLatin1String("settings")) {
        mnuMainSettings_Click();
    } else if (key == QLatin1String("results")) {
        mnuDispResults_Click();
    } else if (key == QLatin1String("flashcard")) {
        mnuMMC_Reports_Click();
    } else if (key == QLatin1String("display")) {
        mnuDisplays_Click();
    } else if (key == QLatin1String("scheduler")) {
        mnuOperatingCycle_Click();
    } else if (key == QLatin1String("analogue")) {
        mnuAnalogOutputs_Click();
    } else if (key == QLatin1String("relay")) {
        mnuRelays_Click();
    }
    EnableMainWindow(true);
}

} // namespace tervo
