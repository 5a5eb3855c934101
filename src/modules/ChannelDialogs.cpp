#include "modules/ChannelDialogs.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/CallerProtocol.h"
#include "core/Conversions.h"
#include "core/CoreState.h"
#include "core/GasTables.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/UnitKinds.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "ir_module/ModuleDialogs.h"
#include "ir_module/WindowReads.h"
#include "link/Commands.h"
#include "link/UnfinishedWrites.h"
#include "link/WriteVerify.h"
#include "modules/ModuleService.h"
#include "variables/VariableDiscovery.h"
#include "variables/VariableState.h"
#include "variables/VariableTable.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>

namespace tervo {

namespace {

constexpr int RowH = 300;

QString Key(const char* k) {
    return QString::fromLatin1(k);
}

// The decimal-point options "-1", "0", "1", "2", "3" scale a device value by these to show it.
constexpr double ShownScale[] = {10, 1, 0.1, 0.01, 0.001};
constexpr int ShownDecimals[] = {0, 0, 1, 2, 3};

// A box's number with the digit groups' blanks ignored, in the user's locale.
std::optional<double> BoxNumber(const QLineEdit* box) {
    return EnteredNumber(box->text().remove(u' '), NumberReading::Locale);
}

} // namespace

// ---- Toxic-gas channel ----

diaTypElchCPU::diaTypElchCPU(AppContext& ctx, QWidget* parent) : ServiceDialog(ctx, parent) {
    DesignWindow(this, WindowName::diaTypElchCPU, 9000, 4550);
    Place(Frame2, this, "Frame2", {120, 120, 3800, 2750}, "TxtTypElch_003");
    const char* const gases[] = {"CO", "NO", "NO2", "SO2", "H2S", "H2", "NH3", "Cl2", "HCl", "---", "BF3", "BCl3", "SiH4", "SiH2Cl2"};
    for (int i = 0; i < 14; ++i) {
        Place(Option1, i, Frame2, "Option1", {i < 7 ? 120 : 1950, 300 + 340 * (i % 7), 1750, RowH},
              Caption::Literal(gases[i]));
        connect(Option1[i], &QRadioButton::clicked, this, [this] { gasChosen_ = true; });
    }
    Place(Frame4, this, "Frame4", {4040, 120, 1500, 1050}, Caption::Literal("Unit"));
    Place(Option2, 0, Frame4, "Option2", {120, 300, 1200, RowH}, Caption::Literal("ppm"));
    Place(Option2, 1, Frame4, "Option2", {120, 640, 1200, RowH}, Caption::Literal("%"));
    Place(Frame1, this, "Frame1", {5660, 120, 3220, 1050}, Caption::Literal("DP"));
    const char* const dps[] = {"-1", "0", "1", "2", "3"};
    const char* const scales[] = {"10", "1", "0.1", "0.01", "0.001"};
    for (int i = 0; i < 5; ++i) {
        Place(Option3, i, Frame1, "Option3", {120 + 610 * i, 280, 580, RowH}, Caption::Literal(dps[i]));
        Place(lblScale, i, Frame1, "lblScale", {120 + 610 * i, 660, 580, 240}, Caption::Literal(scales[i]));
        connect(Option3[i], &QRadioButton::clicked, this, [this] { ShowScaledValues(); });
    }
    for (QRadioButton* o : Option2)
        connect(o, &QRadioButton::clicked, this, [this] { ShowScaledValues(); });
    Place(Frame8, this, "Frame8", {4040, 1270, 4840, 1650}, Caption::Literal("ElchType"));
    Place(Option5_0, Frame8, "Option5", {120, 300, 1500, RowH}, Caption::Literal("--"));
    Option5_0->setObjectName(ArrayName("Option5", 0));
    Place(Option5_70, Frame8, "Option5", {1800, 300, 1500, RowH}, Caption::Literal("70"));
    Option5_70->setObjectName(ArrayName("Option5", 70));
    connect(Option5_0, &QRadioButton::clicked, this, [this] { ModelVyrnElch = 0; });
    connect(Option5_70, &QRadioButton::clicked, this, [this] { ModelVyrnElch = 70; });
    Place(Frame5, this, "Frame5", {4040, 1270, 4840, 1650}, "TxtTypElch_011");
    for (int i = 0; i < 4; ++i) {
        Place(Option4, i, Frame5, "Option4", {120, 280 + 330 * i, 4500, RowH},
              Caption::Key(QStringLiteral("TxtTypElch_%1").arg(12 + i, 3, 10, QLatin1Char('0'))));
        connect(Option4[i], &QRadioButton::clicked, this, [this, i] { Option4_Click(i); });
    }
    // The Tox0 kind and the sensor model share a place; Preset shows the one the channel has.
    Frame5->hide();
    Place(Frame3, this, "Frame3", {120, 3050, 2100, 750}, "TxtTypElch_004");
    Place(Text1, Frame3, "Text1", {120, 300, 1100, RowH});
    Place(Label2, Frame3, "Label2", {1300, 300, 650, RowH}, Caption::Literal("ppm"));
    Place(Frame6, this, "Frame6", {2340, 3050, 2100, 750}, "TxtTypElch_016");
    Place(Text4, Frame6, "Text4", {120, 300, 1100, RowH});
    Place(Label3, Frame6, "Label3", {1300, 300, 650, RowH}, Caption::Literal("ppm"));
    Place(Frame7, this, "Frame7", {4560, 3050, 2100, 750}, Caption::Literal("Press Cor."));
    Place(Text2, Frame7, "Text2", {120, 300, 700, RowH});
    Place(Label7, Frame7, "Label7", {900, 300, 1100, RowH}, Caption::Literal("[0.1% / 50hPa]"));
    Place(Frame9, this, "Frame9", {6780, 3050, 2100, 750}, Caption::Literal("CO corr."));
    Place(Text3, Frame9, "Text3", {120, 300, 700, RowH});
    Place(Label9, Frame9, "Label9", {900, 300, 1100, RowH}, Caption::Literal("ppm/1%CO"));
    Place(OKButton, this, "OKButton", {5600, 4000, 1500, 375}, "Txt_Save");
    Place(CancelButton, this, "CancelButton", {7380, 4000, 1500, 375}, "Txt_Cancel");
    connect(OKButton, &QPushButton::clicked, this, &diaTypElchCPU::OKButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, [this] { reject(); });
    const auto scaleFromBox = [this](QLineEdit* box, double& target) {
        if (const auto v = BoxNumber(box))
            target = *v * rawPerShown();
        ShowScaledValues();
    };
    connect(Text1, &QLineEdit::editingFinished, this, [this, scaleFromBox] { scaleFromBox(Text1, sngZeroShift); });
    connect(Text4, &QLineEdit::editingFinished, this, [this, scaleFromBox] { scaleFromBox(Text4, sngRange); });
    connect(Text2, &QLineEdit::editingFinished, this, [this] {
        if (const auto v = BoxNumber(Text2); v && *v >= 0 && *v <= 255)
            bytePressCor = RoundHalfEven(*v);
        ShowScaledValues();
    });
    LocaliseWindow(ctx_, this);
}

int diaTypElchCPU::GasCodeOfOption(int i) {
    if (i <= 8)
        return 9 + i;
    if (i == 9)
        return 255;
    return 38 + i;
}

int diaTypElchCPU::OptionOfGasCode(int code) {
    if (code >= 9 && code <= 17)
        return code - 9;
    if (code >= 48 && code <= 51)
        return code - 38;
    return 9;
}

int diaTypElchCPU::CoCell(int channel) {
    return channel == 3 ? 146 : (channel == 9 ? 147 : 145);
}

int diaTypElchCPU::dpOption() const {
    for (int i = 0; i < 5; ++i)
        if (Option3[i]->isChecked())
            return i;
    return -1;
}

// The factor between a shown value and the unit's raw value. The option "-1" (code 255) shows tens
// only where the firmware counts the code as tens; elsewhere the raw value is shown as it is, and the
// save divides by the same factor. A code no option stands for shows the raw value.
double diaTypElchCPU::shownScale(int option) const {
    if (option < 0)
        return 1;
    return option == 0 ? 1.0 / DecimalPower(ctx_, 255) : ShownScale[option];
}

double diaTypElchCPU::rawPerShown() const {
    return 1.0 / shownScale(dpOption());
}

int diaTypElchCPU::dpCode() const {
    const int i = dpOption();
    return i < 0 ? heldDp_ : (i == 0 ? 255 : i - 1);
}

int diaTypElchCPU::unitCode() const {
    return Option2[0]->isChecked() ? 0 : (Option2[1]->isChecked() ? 1 : heldUnit_);
}

void diaTypElchCPU::Preset(int channel, int unitCode, int dpCodeValue, int model, uint8_t typeByte) {
    channel_ = channel;
    setProperty("Tag", QString::number(channel));
    SetCaption(this, Caption::Literal(ctx_.text(Key("TxtTypElch_002")) + QStringLiteral(", ") +
                                      ctx_.text(Key("TxtTypElch_001")) + QString::number(channel)));
    const ModuleServiceState& m = UnitReads<ModuleServiceState>(ctx_);
    // Every code is held as the unit gave it: a code without an option selects none and is written
    // back as read until the user chooses an option.
    heldGas_ = m.ChannelGasCodes[channel];
    gasChosen_ = false;
    heldType_ = ChannelDescriptor{typeByte};
    if (const int option = OptionOfGasCode(heldGas_); GasCodeOfOption(option) == heldGas_)
        Option1[option]->setChecked(true);
    heldUnit_ = unitCode;
    if (unitCode == 0 || unitCode == 1)
        Option2[unitCode]->setChecked(true);
    heldDp_ = dpCodeValue;
    if (dpCodeValue == 255)
        Option3[0]->setChecked(true);
    else if (dpCodeValue >= 0 && dpCodeValue <= 3)
        Option3[dpCodeValue + 1]->setChecked(true);
    sngZeroShift = m.ChannelZeroShiftBytes[channel];
    sngRange = m.ChannelMaxRange[channel];
    heldRange_ = {m.ChannelMinRange[channel], m.ChannelMaxRange[channel]};
    bytePressCor = m.ChannelPressCorr[channel];
    heldPressCor_ = m.ChannelPressCorr[channel];
    // The model byte shares the descriptor with the gas; a save writes back the model the unit has.
    ModelVyrnElch = model;
    const int type = UnitTypeCode(ctx_);
    const bool modelFrame = m.ParamChannel != 0 || IsStandaloneAnalyser(type);
    Frame8->setVisible(modelFrame);
    Frame5->setVisible(!modelFrame);
    // Tox0 measuring a pressure or the flow shows that kind, its gas frame disabled.
    const int kinds[] = {0, 18, 19, 31};
    int kind = 0;
    for (int k = 1; k < 4; ++k)
        if (!modelFrame && m.ParamChannel == 0 && heldGas_ == kinds[k])
            kind = k;
    Option4[kind]->setChecked(true);
    kind_ = kind;
    lastKind_ = kind;
    Frame2->setEnabled(kind_ == 0);
    firstClick_ = true;
    // The captions first: the values and their unit go into the labels after them.
    LocaliseWindow(ctx_, this);
    ShowScaledValues();
}

void diaTypElchCPU::ShowScaledValues() {
    const int unit = unitCode();
    const QString unitText = unit == 0 ? QStringLiteral("ppm")
                                       : (unit == 1 ? QStringLiteral("%")
                                                    : PhysicalUnitName(unit, UnitTypeCode(ctx_)));
    Label2->setText(unitText);
    Label3->setText(unitText);
    const int i = dpOption();
    const int decimals = i < 0 ? 0 : ShownDecimals[i];
    Text4->setText(FormatFixed(sngRange * shownScale(i), decimals));
    Text1->setText(FormatFixed(sngZeroShift * shownScale(i), decimals));
    // A model byte without an option selects neither.
    if (ModelVyrnElch == 70 || ModelVyrnElch == 0) {
        (ModelVyrnElch == 70 ? Option5_70 : Option5_0)->setChecked(true);
    } else {
        for (QRadioButton* o : {Option5_0, Option5_70}) {
            o->setAutoExclusive(false);
            o->setChecked(false);
            o->setAutoExclusive(true);
        }
    }
    const OperationScope operation(ctx_, this);
    const CellRead co = ReadCell(ctx_, CoCell(channel_));
    // A CO correction that was not read is not the unit's: it is not shown, and nothing is saved until
    // a later refresh reads it.
    heldCo_ = co.ok ? std::optional<int>(Word0Of(co.d)) : std::nullopt;
    Text3->setText(co.ok ? QString::number(Word0Of(co.d)) : QStringLiteral("---"));
    OKButton->setEnabled(co.ok);
    Text2->setText(QString::number(static_cast<int>(bytePressCor)));
}

void diaTypElchCPU::Option4_Click(int index) {
    const int kind = UnitReads<ModuleServiceState>(ctx_).ParamChannel == 0 ? index : 0;
    if (!firstClick_ && !reverting_) {
        const QString text = ctx_.text(Key("TxtTypElch_008")) + QStringLiteral("\n\n") + ctx_.text(Key("TxtTypElch_009"));
        if (ctx_.ui().messageWithKeys(Key("TxtTypElch_008"), text, QString(), QStringLiteral("APress"), MsgButtons::YesNo,
                                      MsgIcon::Warning) == MsgResult::No) {
            reverting_ = true;
            Option4[lastKind_]->setChecked(true);
            reverting_ = false;
            return;
        }
    }
    kind_ = kind;
    gasChosen_ = true;
    Frame2->setEnabled(kind_ == 0);
    for (int i = 0; i <= 9; ++i)
        Option1[i]->setEnabled(kind_ == 0);
    lastKind_ = index;
    firstClick_ = false;
    reverting_ = false;
}

void diaTypElchCPU::failStep(LiteralText message) {
    ctx_.ui().message(message, MsgButtons::Ok, MsgIcon::Critical);
}

bool diaTypElchCPU::ZapiszDPDoEEPROM(int code) {
    return WriteVerified(ctx_, CellWrite::Byte(ChannelBlockCell(channel_, 0), 3, static_cast<uint8_t>(code))) ==
           WriteStep::None;
}

bool diaTypElchCPU::ZapiszTypGazuDoEEPROM(int code) {
    const uint8_t byte = heldType_.withCode(static_cast<uint8_t>(code));
    const bool ok = WriteVerified(ctx_, CellWrite::Byte(ChannelBlockCell(channel_, 0), 0, byte)) == WriteStep::None;
    if (ok)
        UnitReads<ModuleServiceState>(ctx_).ChannelGasCodes[channel_] = code;
    return ok;
}

bool diaTypElchCPU::ZapiszModelSensDoEEPROM(int model) {
    return WriteVerified(ctx_, CellWrite::Byte(ChannelBlockCell(channel_, 0), 1, static_cast<uint8_t>(model))) ==
           WriteStep::None;
}

bool diaTypElchCPU::ZapiszJednostkeDoEEPROM(int unit) {
    return WriteVerified(ctx_, CellWrite::Byte(ChannelBlockCell(channel_, 0), 2, static_cast<uint8_t>(unit)),
                         StoreAfterWrite::No) == WriteStep::None;
}

void diaTypElchCPU::OKButton_Click() {
    if (!OKButton->isEnabled())
        return;
    // Every box first: nothing is written when one of them is wrong.
    const int code = dpCode();
    const auto zero = BoxNumber(Text1);
    const double zeroShift = zero ? RoundHalfEven(*zero * rawPerShown()) : -1;
    if (!zero || zeroShift < 0) {
        ctx_.ui().messageWithKeys(Key("TxtMsg_055"),
                                  ctx_.text(Key("TxtMsg_055")) + u'\n' + ctx_.text(Key("TxtMsg_058")) +
                                      QStringLiteral(" 0..25ppm"),
                                  QString(), QString(), MsgButtons::Ok, MsgIcon::None);
        return;
    }
    const int zeroByte = static_cast<int>(std::min(zeroShift, 255.0));
    const auto shownRange = BoxNumber(Text4);
    if (!shownRange) {
        ctx_.ui().messageWithKeys(Key("TxtMsg_078"), ctx_.text(Key("TxtMsg_078")) + u'\n' + ctx_.text(Key("TxtMsg_078")),
                                  QString(), QString(), MsgButtons::Ok, MsgIcon::None);
        return;
    }
    // A range left as the unit holds it goes back as read (its minimum too); a new one is limited.
    std::optional<CellBytes> range;
    if (RoundHalfEven(*shownRange * rawPerShown()) == heldRange_.maximum) {
        sngRange = heldRange_.maximum;
        range = heldRange_.bytes();
    } else {
        if (*shownRange > 32767 || *shownRange < 0) {
            Text4->setText(QStringLiteral("32767"));
            sngRange = 32767;
        } else {
            sngRange = *shownRange * rawPerShown();
        }
        range = ChannelRange{0, static_cast<int>(RoundHalfEven(std::min(sngRange, 1e9)))}.bytes();
    }
    if (!range) {
        ctx_.ui().messageWithKeys(Key("TxtMsg_078"), ctx_.text(Key("TxtMsg_078")) + u'\n' + ctx_.text(Key("TxtMsg_078")),
                                  QString(), QString(), MsgButtons::Ok, MsgIcon::None);
        return;
    }
    // The corrections too: as read when left alone, else limited.
    auto pressure = BoxNumber(Text2);
    if (!pressure)
        return;
    if (RoundHalfEven(*pressure) != heldPressCor_ && (*pressure > 199 || *pressure < 0)) {
        Text2->setText(QStringLiteral("199"));
        pressure = 199;
    }
    auto co = BoxNumber(Text3);
    if (!co)
        return;
    if ((!heldCo_ || RoundHalfEven(*co) != *heldCo_) && (*co >= 32768 || *co < 0)) {
        Text3->setText(QStringLiteral("0"));
        co = 0;
    }
    ModuleServiceState& m = UnitReads<ModuleServiceState>(ctx_);
    // Until the user picks a gas or a kind, the gas as the unit holds it, with an option or without.
    int gas = heldGas_;
    if (gasChosen_ && kind_ >= 1 && kind_ <= 3) {
        const int kindCodes[] = {0, 18, 19, 31};
        gas = kindCodes[kind_];
        ctx_.ui().messageWithKeys(Key("TxtTypElch_010"), ctx_.text(Key("TxtTypElch_010")), QString(),
                                  QStringLiteral("Tox2 Type"), MsgButtons::Ok, MsgIcon::Information);
    } else if (gasChosen_) {
        for (int i = 0; i < 14; ++i)
            if (Option1[i]->isChecked())
                gas = GasCodeOfOption(i);
    }

    // The dialog closes only after its operation has ended.
    bool saved = false;
    {
        const OperationScope operation(ctx_, this, OperationScope::Busy);
        saved = [&] {
            // The zero shifts of Tox0 and Tox1 share cell 60; other units keep theirs in byte 0.
            const int type = UnitTypeCode(ctx_);
            int shiftByte = -1;
            int shiftIndex = channel_;
            if ((IsStandaloneAnalyser(type) && type != 42) || IsServicedCentralUnit(type)) {
                shiftByte = channel_ == 2 ? 0 : (channel_ == 3 ? 1 : -1);
            } else {
                shiftByte = 0;
                shiftIndex = 0;
            }
            // Every cell the save writes must have been read (the user is told which were not): the
            // save stops before its first write, never half-way at a cell the link refuses.
            std::vector<int> cells{ChannelBlockCell(channel_, 0), ChannelBlockCell(channel_, 1),
                                   ChannelBlockCell(channel_, 13), CoCell(channel_)};
            if (shiftByte >= 0)
                cells.push_back(60);
            if (!MayWriteCells(ctx_, cells))
                return false;
            // The dialog shows what its caller handed it: the cells are read first where nothing read
            // them, so that a save that stops half-way can put them back (link/UnfinishedWrites.h).
            if (!ReadCellsBeforeWriting(ctx_, cells)) {
                failStep("Error: Save DP");
                return false;
            }

            if (!ZapiszDPDoEEPROM(code)) {
                failStep("Error: Save DP");
                return false;
            }

            if (shiftByte >= 0) {
                if (!WriteCellByte(ctx_, 60, static_cast<uint8_t>(shiftByte), static_cast<uint8_t>(zeroByte))) {
                    failStep("Error: Save ZeroShift");
                    return false;
                }
                // The cell is read back, not compared: the window keeps the byte the unit holds, or the
                // one written when the read got no answer.
                const CellRead shifts = ReadCell(ctx_, 60);
                m.ChannelZeroShiftBytes[shiftIndex] = shifts.ok ? shifts.d[static_cast<size_t>(shiftByte)] : zeroByte;
            }

            if (!ZapiszTypGazuDoEEPROM(gas) || !ZapiszModelSensDoEEPROM(ModelVyrnElch)) {
                failStep("Error: SaveGazType");
                return false;
            }
            if (!ZapiszJednostkeDoEEPROM(unitCode())) {
                failStep("Error: Save Unit");
                return false;
            }

            const CellBytes r = *range;
            if (WriteVerified(ctx_, CellWrite::WholeCell(ChannelBlockCell(channel_, 1), {r[0], r[1], r[2], r[3]}),
                              StoreAfterWrite::No) != WriteStep::None) {
                failStep("Error: Save Range");
                return false;
            }
            const auto pressureByte = static_cast<uint8_t>(RoundHalfEven(*pressure));
            if (ModifyVerified(
                    ctx_, ChannelBlockCell(channel_, 13),
                    [&](const std::array<uint8_t, 4>& held) {
                        return CellWrite::WholeCell(ChannelBlockCell(channel_, 13),
                                                    {pressureByte, held[1], held[2], held[3]});
                    },
                    StoreAfterWrite::No) != WriteStep::None) {
                failStep("Error: Save PressCor");
                return false;
            }

            QList<GasTypeEntry>& gases = VariablesOf(ctx_).GasTypeList;
            gases = gases.mid(0, 1);
            CheckBlockCPU(ctx_);

            const int coValue = static_cast<int>(RoundHalfEven(*co));
            const bool coSaved =
                WriteVerified(ctx_,
                              CellWrite::Word(CoCell(channel_), 0, static_cast<uint8_t>(coValue & 0xFF),
                                              static_cast<uint8_t>(coValue >> 8)),
                              StoreAfterWrite::No, ComparedBytes{0, 2}) == WriteStep::None;
            if (const CellRead held = ReadCell(ctx_, CoCell(channel_)); held.ok)
                Text3->setText(QString::number(Word0Of(held.d)));
            if (!coSaved) {
                failStep("Error: Save CO Cor");
                return false;
            }
            // The unit, range and corrections are written after the last store of the steps above:
            // without this store the unit would lose them at its next power cycle.
            if (!SendStoreSettings(ctx_)) {
                failStep("Error: Store");
                return false;
            }
            return true;
        }();
    }
    if (saved)
        accept();
}

// ---- Thermocouple ----

frmTypTermopary::frmTypTermopary(AppContext& ctx, QWidget* parent) : ServiceDialog(ctx, parent) {
    DesignWindow(this, WindowName::frmTypTermopary, 4800, 1900, Caption::Literal("Thermocouple"));
    const char* const types[] = {"K type (Ni-CrNi)", "E type (NiCr-Ni)", "S type (PtRh-Pt)", "J type (Fe-CuNi)"};
    for (int i = 0; i < 4; ++i)
        Place(Option1, i, this, "Option1", {120, 150 + 330 * i, 2800, RowH}, Caption::Literal(types[i]));
    Place(cmdSave, this, "cmdSave", {3100, 150, 1500, 375}, Caption::Literal("Save"));
    Place(cmdCancel, this, "cmdCancel", {3100, 650, 1500, 375}, Caption::Literal("Cancel"));
    connect(cmdSave, &QPushButton::clicked, this, &frmTypTermopary::cmdSave_Click);
    connect(cmdCancel, &QPushButton::clicked, this, [this] { reject(); });
    LocaliseWindow(ctx_, this);
}

void frmTypTermopary::Preset(int type) {
    preset_ = type >= 0 && type <= 255 ? type : -1;
    if (type >= 0 && type <= 3)
        Option1[type]->setChecked(true);
}

void frmTypTermopary::cmdSave_Click() {
    int index = preset_;
    for (int i = 0; i < 4; ++i)
        if (Option1[i]->isChecked())
            index = i;
    if (index < 0) {
        reject();
        return;
    }
    bool saved = false;
    {
        const OperationScope operation(ctx_, this);
        saved = WriteCellByte(ctx_, ChannelBlockCell(0, 0), 1, static_cast<uint8_t>(index)) && SendStoreSettings(ctx_);
    }
    // A write or store command without an answer is no save: the dialog says so and stays open.
    if (!saved) {
        ctx_.ui().messageKey(QStringLiteral("TxtMsg_006"), MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    accept();
}

// ---- Cross-sensitivity ----

namespace {
constexpr int CrossChannels[] = {2, 3, 9};
constexpr const char* CrossNames[] = {"Tox1", "Tox2", "Tox3"};
constexpr const char* CrossRowNames[] = {"Tox1:", "Tox2:", "Tox3:"};
// Block cell of the column: the signal under the reference gas of channel 2, 3 or 9.
constexpr int CrossCellOfColumn(int column) {
    return column == 2 ? 5 : (column == 3 ? 6 : 7);
}
} // namespace

frmCPUToxCross::frmCPUToxCross(AppContext& ctx, QWidget* parent) : ServiceDialog(ctx, parent) {
    DesignWindow(this, WindowName::frmCPUToxCross, 6700, 3500, "frmCPUCross_001");
    Place(Frame1, this, "Frame1", {120, 120, 6460, 2300}, "frmCPUCross_002");
    for (int k = 0; k < 3; ++k) {
        const int ch = CrossChannels[k];
        const int y = 600 + 420 * k;
        const int x = 3200 + 1050 * k;
        Place(lblColumn, ch, Frame1, "lblColumn", {x, 260, 950, RowH}, Caption::Literal(CrossNames[k]));
        Place(lblDig, ch, Frame1, "lblDig", {x, 1900, 950, RowH}, Caption::Literal("Dig"));
        Place(lblRow, ch, Frame1, "lblRow", {120, y, 550, RowH}, Caption::Literal(CrossRowNames[k]));
        Place(lblToxName, ch, Frame1, "lblToxName", {700, y, 800, RowH});
        Place(RefSig, ch, Frame1, "RefSig", {1550, y, 1000, RowH});
        Place(lblJednostka, ch, Frame1, "lblJednostka", {2600, y, 550, RowH});
        for (int c = 0; c < 3; ++c)
            Place(txtCrossSign, 10 * ch + CrossChannels[c], Frame1, "txtCrossSign", {3200 + 1050 * c, y, 950, RowH});
    }
    Place(Label6, this, "Label6", {120, 2500, 6400, RowH}, "frmCPUCross_003");
    Place(btnSave, this, "btnSave", {3600, 2950, 1400, 375}, "Txt_Save");
    Place(btnClose, this, "btnClose", {5180, 2950, 1400, 375}, "Txt_Close");
    connect(btnSave, &QPushButton::clicked, this, &frmCPUToxCross::btnSave_Click);
    connect(btnClose, &QPushButton::clicked, this, [this] { reject(); });
    LocaliseWindow(ctx_, this);
    // A box that was not read shows "---"; the user is told once, and Save stays off, so that no part
    // of the matrix is saved and told as saved while a box shows nothing of the unit.
    const bool read = ReadCrossMatrix();
    if (!read)
        ctx_.ui().messageKey(Key("TxtQYR_NotRead"), MsgButtons::Ok, MsgIcon::Warning);
    btnSave->setEnabled(read && ctx_.get<CoreState>().ServiceMode);
}

bool frmCPUToxCross::ReadCrossMatrix() {
    QObject* caller = CallerOf(ctx_);
    const int unitLabels[] = {2, 3, 10};
    for (int k = 0; k < 3; ++k) {
        const int ch = CrossChannels[k];
        lblToxName[ch]->setText(ReadCallerText(caller, ArrayName("Text1", ch)));
        lblJednostka[ch]->setText(ReadCallerText(caller, ArrayName("lblJednostka", unitLabels[k])));
    }
    const OperationScope operation(ctx_, this);
    bool all = true;
    for (int ch : CrossChannels)
        all = ReadCrossRow(ch) && all;
    return all;
}

bool frmCPUToxCross::ReadCrossRow(int ch) {
    const CellRead d = ReadCell(ctx_, ChannelBlockCell(ch, 0));
    dpCodes_[ch] = d.ok ? d.d[3] : 0;
    // The reference is shown in the channel's decimals: not without them.
    const CellRead ref = ReadCell(ctx_, ChannelBlockCell(ch, 2));
    RefSig[ch]->setText(d.ok && ref.ok ? FormatRawValue(ctx_, Signed16Of(ref.d), dpCodes_[ch]) : QStringLiteral("---"));
    bool all = d.ok && ref.ok;
    for (int column : CrossChannels) {
        const CellRead s = ReadCell(ctx_, ChannelBlockCell(ch, CrossCellOfColumn(column)));
        txtCrossSign[10 * ch + column]->setText(s.ok ? GroupedText(Signed16Of(s.d)) : QStringLiteral("---"));
        all = all && s.ok;
    }
    return all;
}

std::optional<std::vector<std::pair<int, int>>> frmCPUToxCross::RowWords(int ch) {
    std::vector<std::pair<int, int>> words;
    if (const auto ref = BoxNumber(RefSig[ch])) {
        const auto raw = ScaledReference(*ref, GetDecimalsFactor(ctx_, dpCodes_[ch]));
        if (!raw)
            return std::nullopt;
        words.emplace_back(ChannelBlockCell(ch, 2), *raw + 32768);
    }
    for (int column : CrossChannels) {
        if (const auto v = BoxNumber(txtCrossSign[10 * ch + column])) {
            const auto raw = ScaledReference(*v, 1);
            if (!raw)
                return std::nullopt;
            words.emplace_back(ChannelBlockCell(ch, CrossCellOfColumn(column)), *raw + 32768);
        }
    }
    return words;
}

bool frmCPUToxCross::WriteCrossRow(const std::vector<std::pair<int, int>>& words) {
    for (const auto& [cell, word] : words) {
        if (!WriteCellWord(ctx_, cell, 0, static_cast<uint8_t>(word & 0xFF), static_cast<uint8_t>(word >> 8)))
            return false;
    }
    return true;
}

void frmCPUToxCross::btnSave_Click() {
    // Every value must fit its cell before the first one is sent.
    std::vector<std::vector<std::pair<int, int>>> rows;
    bool ok = true;
    for (int ch : CrossChannels) {
        const auto words = RowWords(ch);
        if (!words) {
            ok = false;
            break;
        }
        rows.push_back(*words);
    }
    if (ok) {
        const OperationScope operation(ctx_, this);
        // Every cell is written: none may be one the dialog could not read.
        std::vector<int> cells;
        for (const auto& row : rows)
            for (const auto& [cell, word] : row)
                cells.push_back(cell);
        ok = MayWriteCells(ctx_, cells);
        // No store command follows: the unit keeps the matrix as it is written, and a store would
        // also keep whatever else waits unstored in its working memory.
        for (size_t i = 0; ok && i < rows.size(); ++i)
            ok = WriteCrossRow(rows[i]);
    }
    ctx_.ui().messageWithKeys(Key(ok ? "TxtMsg_066" : "TxtMsg_049"), ctx_.text(Key(ok ? "TxtMsg_066" : "TxtMsg_049")),
                              QString(), windowTitle(), MsgButtons::Ok, MsgIcon::Warning);
    // The boxes show what the unit holds after the save.
    if (ok && !ReadCrossMatrix()) {
        ctx_.ui().messageKey(Key("TxtQYR_NotRead"), MsgButtons::Ok, MsgIcon::Warning);
        btnSave->setEnabled(false);
    }
}

} // namespace tervo
