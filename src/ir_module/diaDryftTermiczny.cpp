/*
 * Shows a unit's temperature-compensation table in boxes, lets it be edited, set to defaults or
 * captured from the caller, and writes it back whole. The constructor and a successful write both
 * go through ReadTable, which also decides whether saving is allowed. Between those reads the
 * edits live in the boxes alone. Each exchange with the unit runs inside an operation scope and a
 * pause of the caller's reading, and the result messages come after both have ended.
 */
#include "ir_module/diaDryftTermiczny.h"

#include "core/AppContext.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/UnitKinds.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "ir_module/ModuleDialogs.h"
#include "ir_module/WindowReads.h"
#include "link/ServiceWindow.h"

#include <QCheckBox>
#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

namespace tervo {

QString CallerTemperatureBox(int deviceTypeCode) {
    return IsStandaloneAnalyser(deviceTypeCode) ? QStringLiteral("Text25(2)") : QStringLiteral("Text14");
}

diaDryftTermiczny::diaDryftTermiczny(AppContext& ctx, QWidget* parent) : ServiceDialog(ctx, parent) {
    DesignWindow(this, WindowName::diaDryftTermiczny, 8700, 4500, Caption::Literal("Temperature compensation"));
    const int height = PlaceTable(this, 120, 120,
                                  {Caption::Literal("Gaz"), Caption::Literal("Signal"), Caption::Literal("Capture")});
    // PlaceTable returns the height it took, so the bottom row follows the table: a height of 3000
    // puts the buttons at 3240 and the label at 3300.
    const int bottom = 120 + height + 120;
    Place(Label3, this, "Label3", {120, bottom + 60, 2400, 285});
    Place(Command2, this, "Command2", {3120, bottom, 1300, 420}, Caption::Literal("Default"));
    Place(Command13, this, "Command13", {4560, bottom, 1300, 420}, Caption::Literal("Save"));
    Place(Command1, this, "Command1", {7140, bottom, 1300, 420}, Caption::Literal("Close"));
    QFont bold = Label3->font();
    bold.setBold(true);
    Label3->setFont(bold);

    for (int s = 0; s < TemperatureCell::Sets; ++s) {
        for (int i = 0; i < TemperatureCell::Points; ++i) {
            connect(used(s, i), &QCheckBox::toggled, this, [this] { ActiveInactive(); });
            connect(capture(s, i), &QPushButton::clicked, this, [this, s, i] { Capture(s, i); });
        }
    }
    connect(Command2, &QPushButton::clicked, this, &diaDryftTermiczny::Command2_Click);
    connect(Command13, &QPushButton::clicked, this, &diaDryftTermiczny::Command13_Click);
    connect(Command1, &QPushButton::clicked, this, &diaDryftTermiczny::Command1_Click);
    LocaliseWindow(ctx_, this);

    // The whole dialog is disabled during the first read, so nothing is typed or captured into
    // boxes that the read is about to fill.
    setEnabled(false);
    bool complete = false;
    {
        const OperationScope operation(ctx_, this);
        const CallerReadingPause pause(ctx_);
        complete = ReadTable();
    }
    // The toggled signal fires only when a tick changes; a table that leaves the ticks as they
    // were would leave Label3 without text but for this call.
    ActiveInactive();
    setEnabled(true);
    if (!complete)
        ctx_.ui().messageKey(QStringLiteral("TxtQYR_NotRead"), MsgButtons::Ok, MsgIcon::Warning);
}

// Passes the present box texts into the read as the starting table and shows the outcome even when
// it is incomplete. Nothing else in the dialog enables Command13 again.
bool diaDryftTermiczny::ReadTable() {
    TemperatureTableText table = TableOfBoxes();
    const bool complete = ReadTemperatureTable(ctx_, IrGeneration::Classic, table);
    ShowTable(table);
    Command13->setEnabled(complete);
    return complete;
}

// Judges the boxes as they stand, not the unit, so a tick that is not yet saved already counts.
void diaDryftTermiczny::ActiveInactive() {
    const bool active = CompensationActive(TableOfBoxes());
    Label3->setText(active ? QStringLiteral("ACTIVE") : QStringLiteral("INACTIVE"));
    QPalette p = Label3->palette();
    p.setColor(QPalette::WindowText, active ? QColor(0, 128, 0) : QColor(200, 0, 0));
    Label3->setPalette(p);
}

// Changes the boxes only; the unit keeps its table until Save.
void diaDryftTermiczny::Command2_Click() {
    ShowTable(DefaultTemperatureTable());
}

// The point's used tick stays as it was, and the texts are not checked here: the temperature range
// is tested on saving.
void diaDryftTermiczny::Capture(int set, int point) {
    QObject* caller = CallerOf(ctx_);
    signal(set, point)->setText(ReadCallerText(caller, QStringLiteral("Text1")));
    temperature(set, point)->setText(
        ReadCallerText(caller, CallerTemperatureBox(UnitTypeCode(ctx_))));
}

void diaDryftTermiczny::Command13_Click() {
    const TemperatureTableText table = TableOfBoxes();
    // Tested before anything is sent, so a refused table leaves the unit untouched and the boxes
    // ready for correction.
    if (!TemperaturesInRange(table)) {
        ctx_.ui().message("Incorrect temperature values!", MsgButtons::Ok, MsgIcon::Critical,
                          QStringLiteral("Temperature compensation"));
        return;
    }
    TemperatureSave result = TemperatureSave::Saved;
    {
        const OperationScope operation(ctx_, this);
        const CallerReadingPause pause(ctx_);
        setEnabled(false);
        result = WriteTemperatureTable(ctx_, table);
        // The table read back shows what the module holds; one not read back confirms nothing.
        if (result == TemperatureSave::Saved && !ReadTable())
            result = TemperatureSave::WriteFailed;
        setEnabled(true);
    }
    if (result == TemperatureSave::Saved)
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_066"));
    else
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_061"), MsgButtons::Ok, MsgIcon::Critical);
}

void diaDryftTermiczny::Command1_Click() {
    const QString text = ctx_.text(QStringLiteral("TxtMsg_142")) + QLatin1Char('\n') +
                         ctx_.text(QStringLiteral("TxtIRNTC_007"));
    const MsgResult answer =
        ctx_.ui().messageWithKeys(QStringLiteral("TxtMsg_142"), text, QStringLiteral("Txt_Warning"),
                                  ctx_.text(QStringLiteral("Txt_Warning")), MsgButtons::YesNo, MsgIcon::Warning);
    if (answer == MsgResult::Yes)
        close();
}

} // namespace tervo
