/*
 * Builds a window with two mirrored groups of controls, one for each external analogue input, and
 * carries their values between the unit's settings and the user. ReadInputs reads both inputs and
 * FillExtInput shows them, keeping in shown_ what the controls then held and the setting it came
 * from. On a save EditedInput compares the controls with shown_, so that a field left alone goes
 * back as the bytes read. Command1_Click checks both inputs before the first write, saves them in
 * order and reads them again, which also renews shown_. A failed read leaves readFailed_ set, and
 * that both disables the Save button and stops its handler.
 */
#include "variables/frmExtIn.h"

#include "core/AppContext.h"
#include "core/Conversions.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "variables/VariableState.h"
#include "variables/VariableTable.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace tervo {

namespace {

// These three tables run in step with the option buttons: place 2 is the caption "1", the
// resolution "0.1" and the value 1, place 0 is "-1", "10" and -1. An entry moved in one table has
// to move in the others.
constexpr const char* ExtInDecimalTexts[5] = {"-1", "0", "1", "2", "3"};
constexpr const char* ExtInResolutionTexts[5] = {"10", "1", "0.1", "0.01", "0.001"};
constexpr int DecimalOptionValues[5] = {-1, 0, 1, 2, 3};
// Has to agree with the four bytes that EditedInput hands back for a nick left unchanged.
constexpr int NickLength = 4;

double Number(const QLineEdit* field) {
    return LocaleNumber(field->text());
}

} // namespace

// The order matters: the frames are placed before buildInput uses them as parents, and the lists
// are filled before ReadInputs selects their entries by index.
frmExtIn::frmExtIn(AppContext& ctx, QWidget* parent) : ServiceWindow(ctx, parent, OnClose::EndServiceWindow) {
    DesignWindow(this, WindowName::frmExtIn, 9960, 4740, "frmAIN_036");
    Place(Frame1, this, "Frame1", {120, 120, 4800, 3960}, "frmAIN_037");
    Place(Frame7, this, "Frame7", {5040, 120, 4800, 3960}, "frmAIN_038");
    Place(Frame5, Frame1, "Frame5", {120, 240, 4560, 1260}, "frmAIN_002");
    Place(Frame4, Frame7, "Frame4", {120, 240, 4560, 1260}, "frmAIN_002");
    Place(Frame3, Frame1, "Frame3", {120, 1620, 4560, 2220}, "frmAIN_040");
    Place(Frame2, Frame7, "Frame2", {120, 1620, 4560, 2220}, "frmAIN_040");
    buildInput(0);
    buildInput(1);
    Place(Command1, this, "Command1", {7320, 4200, 1200, 375}, "Txt_Results_003");
    Place(Command2, this, "Command2", {8640, 4200, 1200, 375}, "Txt_Close");
    connect(Command1, &QPushButton::clicked, this, &frmExtIn::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmExtIn::Command2_Click);

    // The index of an entry is used as its stored value: entry 0 is "U/I1" and means channel 0,
    // entry 7 is "U/I8", and entry n of the unit list stands for code n. Inserting an entry in
    // between would shift the values saved.
    for (int n = 0; n < 2; ++n) {
        for (int k = 1; k <= 8; ++k)
            cbInNo[n]->addItem(QStringLiteral("U/I%1").arg(k));
        for (int code = 0; code <= 20; ++code)
            cbUnit[n]->addItem(ExtUnitText(ctx_, code));
    }
    LocaliseWindow(ctx_, this);
    ReadInputs(true);
}

// The second input is still read after the first one failed, so the message can name both. The
// settings and the module's flag must both have been read for an input to count as read.
void frmExtIn::ReadInputs(bool tell) {
    QStringList unread;
    {
        // The block ends the operation before the fields are filled and before the message box
        // waits for the user.
        const OperationScope operation(ctx_, this);
        for (int n = 0; n < 2; ++n) {
            // The save writes the voltage/current flag to the module: a flag not read from it is unknown.
            bool moduleRead = false;
            if (!ReadExtInput(ctx_, n, &moduleRead) || !moduleRead)
                unread << ctx_.text(n == 0 ? QStringLiteral("frmAIN_037") : QStringLiteral("frmAIN_038"));
        }
    }
    // The fields are filled after a failed read too, from what the variable state holds at that
    // moment; with readFailed_ set those values cannot be saved.
    readFailed_ = !unread.isEmpty();
    FillExtInput(0);
    FillExtInput(1);
    Command1->setEnabled(!readFailed_);
    if (readFailed_ && tell)
        ctx_.ui().messageWithKeys(QStringLiteral("frmAIN_NotRead"),
                                  ctx_.text(QStringLiteral("frmAIN_NotRead")) + u'\n' + unread.join(u'\n'),
                                  QStringLiteral("frmAIN_001"), ctx_.text(QStringLiteral("frmAIN_001")),
                                  MsgButtons::Ok, MsgIcon::Critical);
}

// Lays out the controls of input n, 0 or 1, inside frames that must exist already. The two inputs
// have the same positions and differ in their parents, object names and array places.
void frmExtIn::buildInput(int n) {
    QGroupBox* source = n == 0 ? Frame5 : Frame4;
    QGroupBox* output = n == 0 ? Frame3 : Frame2;
    // For n = 1 this is 6, so the two labels of the source frame take places 7 and 8; for n = 0
    // they take 1 and 2.
    const int e = 6 * n; // first column label of this input
    const auto options = n == 0 ? "Option1" : "Option2";

    Place(lblExt, e + 1, source, "lblExt", {120, 300, 1080, 255}, "TxtCpu_012");
    Place(cbInNo, n, source, "cbInNo", {1260, 270, 1140, 315});
    Place(CurrentOptions(n), 0, source, options, {2520, 300, 600, 255}, Caption::Literal("U"));
    Place(CurrentOptions(n), 1, source, options, {3240, 300, 600, 255}, Caption::Literal("I"));
    Place(lblExt, e + 2, source, "lblExt", {120, 780, 1080, 255}, "TxtQYR_044");
    Place(txtAnaMin, n, source, "txtAnaMin", {1260, 750, 900, 315});
    Place(n == 0 ? Label2 : Label10, source, n == 0 ? "Label2" : "Label10", {2220, 780, 420, 255});
    Place(txtAnaMax, n, source, "txtAnaMax", {2760, 750, 900, 315});
    Place(n == 0 ? Label3 : Label11, source, n == 0 ? "Label3" : "Label11", {3720, 780, 420, 255});

    Place(lblExt, n == 0 ? 0 : 11, output, "lblExt", {120, 300, 1080, 255}, "frmAIN_039");
    Place(txtNick, n, output, "txtNick", {1260, 270, 900, 315});
    Place(n == 0 ? Label6 : Label9, output, n == 0 ? "Label6" : "Label9", {2280, 300, 1260, 255},
          "frmAIN_008");
    Place(txtErrProc, n, output, "txtErrProc", {3600, 270, 540, 315});
    Place(lblPercent, n, output, "lblPercent", {4200, 300, 240, 255}, Caption::Literal("%"));
    Place(lblExt, n == 0 ? 5 : 10, output, "lblExt", {120, 720, 1080, 255}, "TxtDivIR_006");
    Place(cbUnit, n, output, "cbUnit", {1260, 690, 1140, 315});
    Place(lblExt, n == 0 ? 3 : 9, output, "lblExt", {120, 1140, 1080, 255}, "TxtQYR_044");
    Place(txtOutMin, n, output, "txtOutMin", {1260, 1110, 900, 315});
    Place(Label18, n, output, "Label18", {2220, 1140, 540, 255});
    Place(txtOutMax, n, output, "txtOutMax", {2820, 1110, 900, 315});
    Place(Label19, n, output, "Label19", {3780, 1140, 540, 255});
    // Each decimals option stands above its resolution, 660 twips from the next one: k = 2 puts
    // both at 2580. The resolution labels of the two inputs share one array, so k = 2 of input 1
    // is place 7.
    for (int k = 0; k < 5; ++k) {
        Place(DecimalOptions(n), k, output, n == 0 ? "Option3" : "Option4", {1260 + 660 * k, 1560, 600, 255},
              Caption::Literal(ExtInDecimalTexts[k]));
        Place(lblResolution, 5 * n + k, output, "lblResolution", {1260 + 660 * k, 1860, 600, 255},
              Caption::Literal(ExtInResolutionTexts[k]));
    }

    txtNick[n]->setMaxLength(NickLength);
    for (QRadioButton* o : CurrentOptions(n))
        connect(o, &QRadioButton::clicked, this, [this, n] { CurrentOption_Click(n); });
    // The limits of the input's maximum and of the error percentage apply when the edit is done (Enter,
    // or the focus leaves the box): a value being typed ("-" of "-1,5") is never replaced on its way.
    connect(txtAnaMax[n], &QLineEdit::editingFinished, this, [this, n] {
        const QString text = txtAnaMax[n]->text();
        const QString kept = CheckAnalogueMax(text, RangeUnitMax(n)->text());
        if (kept != text)
            txtAnaMax[n]->setText(kept);
    });
    connect(txtErrProc[n], &QLineEdit::editingFinished, this, [this, n] {
        const QString text = txtErrProc[n]->text();
        const QString kept = CheckErrorPercent(text);
        if (kept != text)
            txtErrProc[n]->setText(kept);
    });
    // textEdited comes from the user's typing or pasting and not from setText, so neither
    // FillExtInput nor the correction below starts this filter again.
    connect(txtNick[n], &QLineEdit::textEdited, this, [this, n](const QString& text) {
        QString kept;
        for (const QChar c : text) {
            if (NickCharAllowed(c))
                kept += c;
        }
        // setText moves the cursor to the end of the box, so it is called only when a character
        // was dropped.
        if (kept != text) {
            QApplication::beep();
            txtNick[n]->setText(kept);
        }
    });
    connect(txtNick[n], &QLineEdit::editingFinished, this,
            [this, n] { txtNick[n]->setText(PadNick(txtNick[n]->text())); });
}

// Runs on a click and from FillExtInput. The second option of the pair is "I", so its state alone
// decides the unit shown beside both ends of the range.
void frmExtIn::CurrentOption_Click(int n) {
    const QString unit = RangeUnitLabel(CurrentOptions(n)[1]->isChecked());
    RangeUnitMin(n)->setText(unit);
    RangeUnitMax(n)->setText(unit);
}

// Shows input n from the variable state and then records the result in shown_. The record is taken
// last and from the controls, not from the view, so that a text a control altered on its way in
// does not look like a user's edit later.
void frmExtIn::FillExtInput(int n) {
    const ExtInputView view = ExtInputViewOf(ctx_, n);
    txtAnaMin[n]->setText(view.AnaMin);
    txtAnaMax[n]->setText(view.AnaMax);
    txtOutMin[n]->setText(view.OutMin);
    txtOutMax[n]->setText(view.OutMax);
    // A source channel beyond the module's eight gets an entry of its own after them.
    while (cbInNo[n]->count() > 8)
        cbInNo[n]->removeItem(8);
    if (!view.SourceText.isEmpty())
        cbInNo[n]->addItem(view.SourceText);
    // The extra entry, if there is one, has index 8 and must be in the list before it can be
    // selected. EditedInput reads index 8 as "keep the channel byte that was read".
    cbInNo[n]->setCurrentIndex(view.SourceIndex);
    cbUnit[n]->setCurrentIndex(view.UnitIndex);
    txtNick[n]->setText(view.Nick);
    Label18[n]->setText(view.UnitText);
    Label19[n]->setText(view.UnitText);
    txtErrProc[n]->setText(view.ErrorPercent);
    // A decimals code no option stands for leaves every option unchecked: the buttons of one group
    // take that only while they are not exclusive.
    for (int k = 0; k < 5; ++k) {
        QRadioButton* option = DecimalOptions(n)[k];
        option->setAutoExclusive(false);
        option->setChecked(view.DecimalsOption == DecimalOptionValues[k]);
        option->setAutoExclusive(true);
    }
    // setChecked does not emit clicked, so the unit labels need the direct call that follows.
    CurrentOptions(n)[view.CurrentInput ? 1 : 0]->setChecked(true);
    CurrentOption_Click(n);

    Shown& shown = shown_[n];
    shown.anaMin = txtAnaMin[n]->text();
    shown.anaMax = txtAnaMax[n]->text();
    shown.outMin = txtOutMin[n]->text();
    shown.outMax = txtOutMax[n]->text();
    shown.nick = txtNick[n]->text();
    shown.errProc = txtErrProc[n]->text();
    shown.source = cbInNo[n]->currentIndex();
    shown.unit = cbUnit[n]->currentIndex();
    shown.decimals = CheckedDecimals(n);
    shown.current = CurrentOptions(n)[1]->isChecked();
    // A copy of the setting, so the bytes given back for untouched fields stay those the controls
    // were filled from.
    shown.read = VariablesOf(ctx_).ExtInputSettings.at(n);
}

// Gives a place, not a number of decimals: place 0 stands for -1 decimals and place 3 for 2, while
// a result of -1 means that nothing is checked.
int frmExtIn::CheckedDecimals(int n) const {
    const auto& decimals = n == 0 ? Option3 : Option4;
    for (int k = 0; k < 5; ++k) {
        if (decimals[k]->isChecked())
            return k;
    }
    return -1;
}

// First takes each value from its control, then adds to Kept the read bytes of the fields that
// still look as FillExtInput left them. A caller can thus tell an untouched field from one edited
// to a similar value.
ExtInputEdit frmExtIn::EditedInput(int n) const {
    const Shown& shown = shown_[n];
    const std::array<uint8_t, 4>& options = shown.read.OptionBytes;
    ExtInputEdit edit;
    edit.InputMin = Number(txtAnaMin[n]);
    edit.InputMax = Number(txtAnaMax[n]);
    edit.OutputMin = Number(txtOutMin[n]);
    edit.OutputMax = Number(txtOutMax[n]);
    edit.Nick = txtNick[n]->text();
    // A whole percentage; a value outside 0..100 reaches the save as it is and is refused there.
    const double percent = RoundHalfEven(Number(txtErrProc[n]));
    // The range is tested before the cast, because a double too large for an int cannot be
    // converted. 150 becomes -1 and 101 stays 101, both outside 0..100.
    edit.ErrorPercent = percent >= -1 && percent <= 101 ? static_cast<int>(percent) : -1;
    const int source = cbInNo[n]->currentIndex();
    // Index 8 is the extra entry and -1 is no selection; either one gives back the channel byte
    // that was read.
    edit.SourceChannel = source >= 0 && source < 8 ? source : options[1];
    // No selection is index -1 and counts as unit code 0.
    edit.UnitCode = std::max(0, cbUnit[n]->currentIndex());
    const int decimals = CheckedDecimals(n);
    edit.DecimalsOption = decimals >= 0 ? DecimalOptionValues[decimals] : -1;
    edit.CurrentInput = (n == 0 ? Option1 : Option2)[1]->isChecked();

    // What the user left as shown goes back as the unit held it.
    ExtInputEdit::AsRead& kept = edit.Kept;
    const auto same = [](const QLineEdit* field, const QString& shownText) {
        return field->text() == shownText;
    };
    // Both sides are -1 when the code read had no option and the user chose none; that counts as
    // kept, so the unknown code goes back unchanged.
    const bool decimalsKept = decimals == shown.decimals;
    // Texts are compared, not numbers: the same text typed again counts as untouched, while 1.50
    // in place of 1.5 counts as an edit.
    if (same(txtAnaMin[n], shown.anaMin))
        kept.InputMin = shown.read.InputMin;
    if (same(txtAnaMax[n], shown.anaMax))
        kept.InputMax = shown.read.InputMax;
    // An output value is stored scaled by the decimals: a new decimals choice stores it anew.
    if (decimalsKept && same(txtOutMin[n], shown.outMin))
        kept.OutputMin = shown.read.OutputMin;
    if (decimalsKept && same(txtOutMax[n], shown.outMax))
        kept.OutputMax = shown.read.OutputMax;
    // A nick is handed back as four bytes, so one of another length is left to the text path. The
    // bytes come from the setting read, not from the text in the box.
    if (same(txtNick[n], shown.nick) && shown.read.Nick.size() == 4) {
        std::array<uint8_t, 4> nick{};
        for (int k = 0; k < 4; ++k)
            nick[k] = static_cast<uint8_t>(shown.read.Nick.at(k).unicode());
        kept.Nick = nick;
    }
    if (same(txtErrProc[n], shown.errProc))
        kept.ErrorPercent = options[0];
    if (source == shown.source)
        kept.SourceChannel = options[1];
    if (cbUnit[n]->currentIndex() == shown.unit)
        kept.UnitCode = options[2];
    if (decimalsKept)
        kept.Decimals = options[3];
    kept.ModuleFlag = source == shown.source && edit.CurrentInput == shown.current;
    return edit;
}

// Disabling the two outer frames disables the controls inside them. The Save button lies outside
// the frames and is switched separately.
void frmExtIn::SetEditingEnabled(bool on) {
    for (QGroupBox* frame : {Frame1, Frame7})
        frame->setEnabled(on);
    Command1->setEnabled(on);
}

void frmExtIn::Command1_Click() {
    if (readFailed_)
        return;
    // Editing is off before the values are taken, so the fields stay as saved until the end.
    SetEditingEnabled(false);
    // Both inputs are collected before the first write, because the check and the save of either
    // one are given the pair.
    const std::array<ExtInputEdit, 2> inputs{EditedInput(0), EditedInput(1)};
    QString failed; // the input and the step its save stopped at
    const auto name = [this](int n, const QString& step) {
        return ctx_.text(n == 0 ? QStringLiteral("frmAIN_037") : QStringLiteral("frmAIN_038")) + QStringLiteral(": ") +
               step;
    };
    // A value of either input that the unit cannot hold refuses the save before anything is written.
    for (int n = 0; n < 2 && failed.isEmpty(); ++n) {
        if (const auto refused = ExtInputRefusal(n, inputs))
            failed = name(n, *refused);
    }
    if (failed.isEmpty()) {
        const OperationScope operation(ctx_, this);
        // Both inputs are saved, the second only after the first went through; the window reports
        // success only when both did.
        for (int n = 0; n < 2 && failed.isEmpty(); ++n) {
            const SaveResult result = SaveExtInput(ctx_, n, inputs);
            if (!result.ok && failed.isEmpty())
                failed = name(n, result.failedName);
        }
    }
    // Must come before ReadInputs: that disables Save again when the read fails, and the other
    // order would enable it with unread values in the window.
    SetEditingEnabled(true);
    // Passes false because a message on the save follows at once. The read also runs after a
    // refused or failed save, so the fields then show the state again and not the rejected edits.
    ReadInputs(false);
    if (failed.isEmpty())
        ctx_.ui().messageKey(QStringLiteral("frmAIN_034"), MsgButtons::Ok, MsgIcon::Information,
                             QStringLiteral("frmAIN_001"));
    else
        ctx_.ui().messageWithKeys(QStringLiteral("frmAIN_035"),
                                  ctx_.text(QStringLiteral("frmAIN_035")) + u'\n' + failed,
                                  QStringLiteral("frmAIN_001"), ctx_.text(QStringLiteral("frmAIN_001")),
                                  MsgButtons::Ok, MsgIcon::Critical);
}

void frmExtIn::Command2_Click() {
    close();
}

} // namespace tervo
