/*
 * Lets the user pick one measured variable, or "none", from radio buttons sorted into frames by
 * group. The constructor lays out empty frames, then Form_Load has BuildVariableOptions fill them
 * from the shared variable table and selects the option of VariableState's PickedVariable. A
 * variable's index is both its id in options_ and its place in test_, except that "none" sits at
 * 64. Choosing an option changes nothing outside the window; OKButton_Click turns the checked one
 * back into PickedVariable, and noneStandsIn_ tells it when the selection merely replaces a choice
 * without an option.
 */
#include "variables/frmBlock.h"

#include "core/AppContext.h"
#include "core/MainWindowSeams.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "link/LinkFacts.h"
#include "link/UnitRoute.h"
#include "variables/PickerRules.h"
#include "variables/VariableState.h"
#include "variables/VariableTable.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tervo {

namespace {

// Serves both as the minimum height of an option and as the gap left for a missing one, so the two
// have to stay equal for the rows to line up.
constexpr int OptionRowTwips = 255;
const QColor AuxChannelColour(0, 128, 0);
const QColor FallbackColour(255, 0, 0);

// Maps a slot to its place in test_: 14 stays 14, 255 becomes 64. Other values are not checked
// here and would index past the array, so option() tests IsSlot first.
std::size_t OptionPosition(int index) {
    return index == VariableTable::NoneSlot ? 64 : static_cast<std::size_t>(index);
}

// Sets both text roles, so that the colour holds whichever of them the style draws the caption
// with.
void SetTextColour(QWidget* w, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::ButtonText, colour);
    w->setPalette(p);
}

} // namespace

frmBlock::frmBlock(AppContext& ctx, QWidget* parent) : ServiceDialog(ctx, parent) {
    setObjectName(QString::fromLatin1(WindowName::frmBlock));
    SetCaption(this, "TxtBlk_005");
    setModal(true);

    auto* top = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    SetCaption(Label1, "TxtBlk_019");
    top->addWidget(Label1);

    // Fills the member passed by reference. The layout has to stay a QVBoxLayout, because
    // BuildVariableOptions casts it back to that type to add a gap.
    const auto frame = [this](QGroupBox*& member, const char* name, const Caption& caption) {
        member = new QGroupBox(this);
        member->setObjectName(QString::fromLatin1(name));
        SetCaption(member, caption);
        auto* column = new QVBoxLayout(member);
        column->setSpacing(0);
        column->setAlignment(Qt::AlignTop);
        return member;
    };
    frame(frmSkladowe, "frmSkladowe", "TxtBlk_006");
    frame(frmTox, "frmTox", "TxtBlk_007");
    frame(frmSpalanie, "frmSpalanie", "TxtBlk_009");
    frame(frmTemperatury, "frmTemperatury", "TxtBlk_010");
    frame(frmCisnienie, "frmCisnienie", "TxtBlk_011");
    frame(frmToxMG, "frmToxMG", "TxtBlk_020");
    frame(frmToxREL, "frmToxREL", "TxtBlk_022");
    frame(frmToxU, "frmToxU", "TxtBlk_021");
    frame(frmExtInput, "frmExtInput", Caption::Literal("Ext. Inputs"));
    frame(frmOFF, "frmOFF", "TxtBlk_008");

    // The frames in the order of their groups, column by column.
    auto* columns = new QHBoxLayout;
    for (const auto& column : {std::initializer_list<QGroupBox*>{frmSkladowe, frmTox},
                               std::initializer_list<QGroupBox*>{frmSpalanie, frmTemperatury, frmCisnienie},
                               std::initializer_list<QGroupBox*>{frmToxMG, frmToxREL},
                               std::initializer_list<QGroupBox*>{frmToxU, frmExtInput, frmOFF}}) {
        auto* stack = new QVBoxLayout;
        for (QGroupBox* f : column)
            stack->addWidget(f);
        // The stretch takes up the spare height, so that the frames of a shorter column stay at
        // the top.
        stack->addStretch();
        columns->addLayout(stack);
    }
    top->addLayout(columns);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (auto [member, name, text] : {std::tuple{&OKButton, "OKButton", "OK"},
                                      std::tuple{&CancelButton, "CancelButton", "Cancel"},
                                      std::tuple{&HelpButton, "HelpButton", "Help"}}) {
        *member = new QPushButton(this);
        (*member)->setObjectName(QString::fromLatin1(name));
        SetCaption(*member, Caption::Literal(text));
        buttons->addWidget(*member);
    }
    top->addLayout(buttons);

    // Radio buttons exclude each other by themselves only within one parent. The options are
    // spread over several frames, so this group is what keeps a single choice across the whole
    // window.
    options_ = new QButtonGroup(this);
    options_->setExclusive(true);

    connect(options_, &QButtonGroup::idClicked, this, [this] { noneStandsIn_ = false; });
    connect(OKButton, &QPushButton::clicked, this, &frmBlock::OKButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &frmBlock::CancelButton_Click);
    connect(HelpButton, &QPushButton::clicked, this, &frmBlock::HelpButton_Click);

    Form_Load();
}

// Null for an index that is no slot, and also for a variable the picker does not offer, whose
// place in test_ was never filled.
QRadioButton* frmBlock::option(int index) const {
    return VariableTable::IsSlot(index) ? test_[OptionPosition(index)] : nullptr;
}

void frmBlock::Form_Load() {
    VariableState& vs = ctx_.get<VariableState>();
    // The stand-alone analysers always offer "none".
    if (IsStandaloneType(UnitTypeCode(ctx_)))
        VariableTableOf(ctx_)[VariableTable::NoneSlot].Present = true;
    // Has to follow the line above, since it reads the Present flag of the "none" slot, and to
    // precede the lookup below, which needs the options to exist.
    BuildVariableOptions();
    LocaliseWindow(ctx_, this);

    // A variable of no frame has a hidden option: it is selected all the same, so that OK keeps it.
    QRadioButton* current = option(vs.PickedVariable);
    if (current != nullptr) {
        current->setChecked(true);
        return;
    }
    // The choice has no option: "none" is selected in its place and marked, and stands for the choice
    // until the user clicks an option. When "none" is not offered either, the picker opens without a
    // selection.
    QRadioButton* none = option(VariableTable::NoneSlot);
    if (none != nullptr && noneOffered_) {
        none->setChecked(true);
        noneStandsIn_ = true;
        SetTextColour(none, FallbackColour);
        QFont bold = none->font();
        bold.setBold(true);
        none->setFont(bold);
    }
}

// Adds options in index order, which is also their order from top to bottom within a frame. It
// removes none, so it is meant to run once per window.
void frmBlock::BuildVariableOptions() {
    const LinkFacts& ls = LinkFactsOf(ctx_);
    const VariableTable& table = VariableTableOf(ctx_);
    // Disabling a group box disables the options inside it, even those whose variable is present.
    frmToxU->setEnabled(ls.InputModuleInSlot3);
    frmExtInput->setEnabled(ls.InputModuleInSlot3);

    // A group without a frame gives null, which makes AddVariableOption create a hidden option.
    const auto frameOf = [this](PickerFrame f) -> QGroupBox* {
        switch (f) {
        case PickerFrame::Components: return frmSkladowe;
        case PickerFrame::Toxic: return frmTox;
        case PickerFrame::Combustion: return frmSpalanie;
        case PickerFrame::Temperatures: return frmTemperatury;
        case PickerFrame::Pressures: return frmCisnienie;
        case PickerFrame::ToxicMg: return frmToxMG;
        case PickerFrame::ToxicRel: return frmToxREL;
        case PickerFrame::UorI: return frmToxU;
        case PickerFrame::ExtInputs: return frmExtInput;
        default: return nullptr;
        }
    };

    for (int i = 0; i < VariableTable::VariableCount; ++i) {
        if (!PickerOffersVariable(ctx_, i))
            continue;
        QGroupBox* frame = frameOf(PickerFrameOfGroup(table[i].Group));
        AddVariableOption(i, frame);
        // CH4 among the components leaves its row in the toxic frame empty, so that the toxic gases
        // keep their places whatever the unit.
        if (i == 2 && frame == frmSkladowe)
            static_cast<QVBoxLayout*>(frmTox->layout())->addSpacing(Twips(OptionRowTwips));
    }
    noneOffered_ = table[VariableTable::NoneSlot].Present;
    if (noneOffered_) {
        AddVariableOption(VariableTable::NoneSlot, frmOFF);
        frmOFF->show();
    } else {
        frmOFF->hide();
    }
}

// Creates the option and registers it in both options_ and test_. The frame may be null; the
// option then belongs to the window itself.
void frmBlock::AddVariableOption(int index, QGroupBox* frame) {
    const MeasuredVariable& v = VariableTableOf(ctx_)[index];
    auto* o = new QRadioButton(frame != nullptr ? static_cast<QWidget*>(frame) : this);
    o->setObjectName(QStringLiteral("test_%1").arg(index));
    o->setMinimumHeight(Twips(OptionRowTwips));
    SetCaption(o, Caption::Literal(PickerOptionCaption(ctx_, index)));
    SetTextColour(o, v.AuxChannel ? AuxChannelColour : QColor(Qt::black));
    o->setToolTip(v.LongName);
    // A variable that is offered but not present is shown greyed: it cannot be clicked, yet
    // Form_Load can still select it.
    o->setEnabled(v.Present);
    options_->addButton(o, index);
    test_[OptionPosition(index)] = o;
    // The hidden option stays in the button group, so clicking a visible one unchecks it.
    if (frame == nullptr) {
        o->hide();
        return;
    }
    frame->layout()->addWidget(o);
}

// At most one option is checked, so the loop can stop at the first: with test_[14] checked, 14 is
// stored. If it finds none, PickedVariable keeps its old value and the dialog is still accepted.
void frmBlock::OKButton_Click() {
    VariableState& vs = ctx_.get<VariableState>();
    QRadioButton* none = option(VariableTable::NoneSlot);
    if (noneStandsIn_) {
        // Nothing picked: the choice the picker has no option for is handed back as it came.
    } else if (noneOffered_ && none != nullptr && none->isChecked()) {
        vs.PickedVariable = VariableTable::NoneSlot;
    } else {
        for (int i = 0; i < VariableTable::VariableCount; ++i) {
            if (test_[OptionPosition(i)] != nullptr && test_[OptionPosition(i)]->isChecked()) {
                vs.PickedVariable = static_cast<uint16_t>(i);
                break;
            }
        }
    }
    accept();
}

void frmBlock::CancelButton_Click() {
    reject();
}

void frmBlock::HelpButton_Click() {
    // Without a registered help function the button does nothing.
    if (const auto& show = ctx_.get<MainWindowServices>().ShowHelpFile)
        show(ctx_, QStringLiteral("1-3-4_wyniki.html"));
}

} // namespace tervo
