#include "variables/diaXYZBlocks.h"

#include "core/AppContext.h"
#include "core/Conversions.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "link/Commands.h"
#include "link/UnitRoute.h"
#include "link/WriteVerify.h"
#include "variables/VariableDiscovery.h"
#include "variables/VariableState.h"
#include "variables/VariableTable.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace tervo {

namespace {

constexpr int XyzGasCell = 36;
constexpr const char* BlockNames[3] = {"X", "Y", "Z"};

void SetLabelColour(QLabel* label, bool changed) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, changed ? QColor(255, 0, 0) : QColor(Qt::black));
    label->setPalette(p);
}

// A record with every number 0 and every text empty.
MeasuredVariable ZeroRecord() {
    MeasuredVariable v;
    v.FormatByte = 0;
    v.Decimals = 0;
    v.Divisor = 0;
    v.RangeMin = 0;
    v.RangeMax = 0;
    return v;
}

} // namespace

diaXYZBlocks::diaXYZBlocks(AppContext& ctx, QWidget* parent) : ServiceDialog(ctx, parent) {
    DesignWindow(this, WindowName::diaXYZBlocks, 4800, 2760, "diaXYZBl_001");
    Place(lblInfo, this, "lblInfo", {120, 120, 4560, 615}, "diaXYZBl_002");
    lblInfo->setWordWrap(true);
    for (int i = 0; i < 3; ++i) {
        Place(lblBlock, i, this, "lblBlock", {120, 900 + 420 * i, 360, 315},
              Caption::Literal(QString::fromLatin1(BlockNames[i]) + QLatin1Char('.')));
        Place(cbXYZGases, i, this, "cbXYZGases", {600, 870 + 420 * i, 4080, 315});
        connect(cbXYZGases[i], &QComboBox::activated, this, [this, i] { cbXYZGases_Click(i); });
    }
    Place(btnSave, this, "btnSave", {2160, 2220, 1200, 375}, Caption::Literal("Save"));
    Place(btnClose, this, "btnClose", {3480, 2220, 1200, 375}, Caption::Literal("Close"));
    connect(btnSave, &QPushButton::clicked, this, &diaXYZBlocks::btnSave_Click);
    connect(btnClose, &QPushButton::clicked, this, &diaXYZBlocks::btnClose_Click);

    ReadXyzGasCodes();
    FillXyzGasLists();
    LocaliseWindow(ctx_, this);
}

void diaXYZBlocks::ReadXyzGasCodes() {
    // The gases of the dialog's own unit: what a table rebuild last took of some unit is not read here.
    const OperationScope operation(ctx_, this);
    const CellRead cell = ReadCell(ctx_, XyzGasCell);
    held_.reset();
    if (cell.ok)
        held_ = cell.d;
}

void diaXYZBlocks::FillXyzGasLists() {
    const UnitVariables& vs = VariablesOf(ctx_);
    for (int i = 0; i < 3; ++i) {
        QComboBox* list = cbXYZGases[i];
        list->clear();
        tag_[i] = -1;
        for (const GasTypeEntry& gas : vs.GasTypeList) {
            list->addItem(gas.Name, int(gas.Code));
            if (held_ && gas.Code == (*held_)[i] && tag_[i] < 0)
                tag_[i] = list->count() - 1;
        }
        // A gas the unit holds that no list entry offers gets an entry of its own, named by its code,
        // so that it shows for what it is and is written back as held.
        if (held_ && tag_[i] < 0) {
            list->addItem(UnlistedValueText((*held_)[i]), int((*held_)[i]));
            tag_[i] = list->count() - 1;
        }
        // Without the unit's gases no entry is chosen, and nothing is written (see btnSave_Click).
        list->setCurrentIndex(tag_[i]);
        SetLabelColour(lblBlock[i], false);
    }
}

void diaXYZBlocks::cbXYZGases_Click(int index) {
    SetLabelColour(lblBlock[index], cbXYZGases[index]->currentIndex() != tag_[index]);
}

void diaXYZBlocks::btnSave_Click() {
    UnitVariables& vs = VariablesOf(ctx_);
    // Cell 36 is written whole: only once the dialog read it of its unit, which the link's record of
    // failed reads tells the user otherwise.
    if (!held_) {
        if (MayWriteCells(ctx_, {XyzGasCell}))
            ctx_.ui().messageKey(QStringLiteral("TxtMsg_052"), MsgButtons::Ok, MsgIcon::Warning,
                                 QStringLiteral("diaXYZBl_001"));
        return;
    }
    std::array<uint8_t, 3> codes{};
    std::array<QString, 3> names;
    for (int i = 0; i < 3; ++i) {
        const int position = cbXYZGases[i]->currentIndex();
        if (position < 0) {
            ctx_.ui().messageWithKeys(QStringLiteral("diaXYZBl_003"),
                                      ctx_.text(QStringLiteral("diaXYZBl_003")) + QLatin1Char(' ') +
                                          QString::fromLatin1(BlockNames[i]),
                                      QStringLiteral("diaXYZBl_001"), windowTitle(), MsgButtons::Ok,
                                      MsgIcon::Warning);
            return;
        }
        // A list the user left as it was writes the gas back as held, also one no entry names.
        codes[i] = position == tag_[i] ? (*held_)[i]
                                       : static_cast<uint8_t>(cbXYZGases[i]->itemData(position).toInt());
        names[i] = position < vs.GasTypeList.size() ? vs.GasTypeList[position].Name : QString();
    }

    const OperationScope operation(ctx_, this);
    // Data byte 4, which no list shows, goes back as the dialog read it and is not compared: the
    // read-back is checked on the three codes. The store command between them makes the unit keep the
    // gases when it is switched off.
    const WriteStep step =
        WriteVerified(ctx_, CellWrite::WholeCell(XyzGasCell, {codes[0], codes[1], codes[2], (*held_)[3]}),
                      StoreAfterWrite::Yes, ComparedBytes{0, 3});
    const auto box = [this](const char* key) {
        ctx_.ui().messageKey(QString::fromLatin1(key), MsgButtons::Ok, MsgIcon::Warning, QStringLiteral("diaXYZBl_001"));
    };
    if (step == WriteStep::Mismatch) {
        box("TxtMsg_049");
        return;
    }
    if (step != WriteStep::None) {
        box("TxtMsg_052");
        return;
    }
    for (int i = 0; i < 3; ++i) {
        vs.XyzGasCodes[i] = codes[i];
        vs.XyzGasNames[i] = names[i];
        (*held_)[i] = codes[i];
    }
    box("TxtMsg_066");
    FillXyzGasLists();
    vs.GasTypeList = {GasTypeEntry{QStringLiteral("---"), 255}};
    for (int i = 0; i < VariableTable::VariableCount; ++i)
        VariableTableOf(ctx_)[i] = ZeroRecord();
    VariableTableOf(ctx_)[VariableTable::NoneSlot] = ZeroRecord();
    CheckBlockCPU(ctx_);
    CheckBlockAvaliable(ctx_, false);
}

void diaXYZBlocks::btnClose_Click() {
    close();
}

} // namespace tervo
