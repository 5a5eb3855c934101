/*
 * Converts what the user types, ticks or chooses for a unit's settings into the stored form of the
 * unit, and stored values back into text. A setting pairs the copy read from the unit with an
 * edited copy: TakeEditedValues starts the edited copies from the read ones, and the Type and
 * Select methods then change the edited side. ChangedPages runs the tests listed by ChangeMarks
 * over both copies to find the pages with changes. NameAuxRows has to run before the threshold
 * methods, which look up their variables by the names it stores.
 */
#include "variables/MainSettingsModel.h"

#include "core/AppContext.h"
#include "core/Conversions.h"
#include "core/CoreState.h"
#include "core/GasTables.h"
#include "core/UnitKinds.h"
#include "link/Commands.h"
#include "link/Exchange.h"
#include "link/Scan.h"
#include "link/SubBus.h"
#include "link/UnitRoute.h"
#include "variables/VariableState.h"
#include "variables/VariableTable.h"

#include <QLocale>

#include <algorithm>
#include <climits>
#include <cmath>

namespace tervo {

namespace {

// Page number of each tab index.
constexpr std::array<int, PageCount> PageNumbers{10, 11, 12, 13, 14, 21, 22, 23, 24, 25,
                                                 26, 27, 90, 91, 28, 20, 29, 15, 92};

// The factor must not be 0, because FuelParameterText divides by it. A dew point of 20 is stored
// as 20 x 10 + 2732 = 2932, and (2932 - 2732) / 10 gives 20 again.
struct FuelScale {
    double factor;
    double offset;
};
// stored = value x factor + offset.
constexpr std::array<FuelScale, FuelParameterCount> FuelScales{{
    {10, 0},    // CO2 max, percent
    {10, 0},    // heating value, MJ per m3 or kg
    {10000, 0}, // A1
    {100, 0},   // B
    {10, 0},    // alpha
    {1, 0},     // reference O2, whole percent
    {100, 0},   // Vss, m3
    {100, 0},   // Vair, m3
    {10, 2732}, // dew point: tenths of a kelvin
}};

// The enumerator's value is the row number, so the rows of FuelScales must stay in the order of
// FuelParameter. The index is not checked.
FuelScale ScaleOf(FuelParameter p) {
    return FuelScales[static_cast<size_t>(p)];
}

// A number in the user's locale, or nothing.
std::optional<double> NumberOf(const QString& text) {
    // The flag keeps a typed 0 apart from text that is no number; callers treat the two
    // differently.
    bool ok = false;
    const double v = LocaleNumber(text, &ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

// The whole value of a number in the user's locale; not a number gives 0.
int WholeOfText(const QString& text, double factor = 1, double offset = 0) {
    // The 0 for unreadable text is already the stored value, so the offset is not added to it.
    // With factor 1000, a typed 1.25 gives 1250.
    const auto n = NumberOf(text);
    return n ? WholeNumber(*n * factor + offset) : 0;
}

// Changes one bit of the edited copy and leaves its other bits and the read copy alone, so
// bitChanged can later tell which single box differs.
void SetBit(Setting<int>& setting, int bit, bool on) {
    if (on)
        setting.edited |= 1 << bit;
    else
        setting.edited &= ~(1 << bit);
}

bool IsStandalone(int typeCode) {
    return IsStandaloneType(typeCode);
}

// Applies a text rule until the text no longer changes: each text a rule writes into a box is an edit
// of that box and passes through the rule again. The rule returns the text it leaves.
QString Settle(QString text, const std::function<QString(const QString&)>& rule) {
    // The limit on passes ends the loop even if a rule kept swapping between two texts; the last
    // text written is then returned.
    for (int pass = 0; pass < 8; ++pass) {
        const QString next = rule(text);
        if (next == text)
            break;
        text = next;
    }
    return text;
}

// The edited copies take the device copies.
template <class... S> void KeepDeviceCopies(S&... settings) {
    ((settings.edited = settings.read), ...);
}

} // namespace

// ---- Pages ----

int PageNumber(int tab) {
    // A tab outside the table, a negative one included, makes at() throw std::out_of_range.
    return PageNumbers.at(static_cast<size_t>(tab));
}

// Starts with all pages shown and then takes pages away by unit type and service level. The order
// of the steps matters, since a later step overwrites an earlier one.
std::array<bool, PageCount> PageVisibility(int typeCode, bool serviceMode, bool tcdSensorPresent) {
    std::array<bool, PageCount> visible;
    visible.fill(true);
    if (IsStandalone(typeCode)) {
        // These are tab indexes, not page numbers: tab 17 is page 15 and tab 18 is page 92.
        for (const int tab : {0, 1, 2, 3, 4, 5, 7, 8, 11, 12, 13, 14, 18, 17})
            visible[tab] = false;
    }
    if (IsCentralUnitType(typeCode)) {
        visible[8] = false;
        visible[18] = tcdSensorPresent;
    }
    // Must follow the central unit's step, which may have switched tab 18 on because the sensor is
    // present; without the service level it is hidden all the same.
    if (!serviceMode) {
        visible[12] = false;
        visible[13] = false;
        visible[18] = false;
    }
    return visible;
}

// Tab 6 has a text of its own for standalone units; the other tabs use the same key for all unit
// types.
QString PageNameKey(int tab, int typeCode) {
    if (tab == 6 && IsStandalone(typeCode))
        return QStringLiteral("TxtMSP_66");
    return QStringLiteral("TxtMSP_") + QString::number(tab);
}

// A tab whose text is empty shows its page number instead, so it never appears without a caption.
QString PageName(AppContext& ctx, int tab, int typeCode) {
    const QString text = ctx.text(PageNameKey(tab, typeCode));
    return text.isEmpty() ? QString::number(PageNumber(tab)) : text;
}

// ---- Fixed tables ----

const std::array<const char*, MgFactorCount> MgFactorGases{"O2",  "CO2", "CH4",  "CO",  "NO",  "NO2",
                                                           "NOx", "SO2", "H2S",  "H2",  "NH3", "Cl2",
                                                           "HCl", "N2O", "CHF3", "HCHO"};
// Runs parallel to MgFactorGases, so an entry added or moved in one table must be added or moved
// in the other. The settings hold thousandths: 1.428 here corresponds to a stored 1428.
const std::array<double, MgFactorCount> MgFactorDefaults{1.428, 1.964, 0.716, 1.25, 1.34, 2.056,
                                                         2.056, 2.86,  1.521, 0.09, 0.76, 3.164,
                                                         1.627, 1.964, 3.125, 1.339};

// ---- Rules shared by the fields ----

int WholeNumber(double value) {
    // Converting a NaN or an out-of-range double to int is undefined in C++, so both cases are
    // dealt with before the cast. NaN gets its own test because it fails each of the range
    // comparisons. Callers can therefore range-check the result even for huge input, which arrives
    // as INT_MAX or INT_MIN.
    const double r = RoundHalfEven(value);
    if (std::isnan(r))
        return 0;
    if (r >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (r <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(r);
}

// ---- The model ----

MainSettingsModel::MainSettingsModel(AppContext& ctx)
    : TypeCode(UnitTypeCode(ctx)), ServiceMode(ctx.get<CoreState>().ServiceMode) {}

// Row i is slot i of the variable table. A variable without a long name gets an empty row name,
// while its presence is taken over separately. ThresholdText, TypeThreshold and AuxRowEnabled rely
// on these copies.
void MainSettingsModel::NameAuxRows(AppContext& ctx) {
    const VariableTable& table = VariableTableOf(ctx);
    for (int i = 0; i < AuxRowCount; ++i) {
        RowName[i] = table[i].LongName.isEmpty() ? QString() : table[i].ShortName;
        RowPresent[i] = table[i].Present;
    }
}

QString MainSettingsModel::NoShareText(int stored) {
    return PlainNumber(stored / 100.0);
}

// Above 100 the setting falls back to 9700 and the box gets the default text; exactly 100 is
// accepted as 10000. A typed 95.4 is stored as 9500 although the box keeps the text as typed. Text
// that is no number stores 0.
QString MainSettingsModel::TypeNoShare(const QString& text) {
    const auto n = NumberOf(text);
    if (n && *n > 100) {
        NoShare.type(9700);
        return DefaultNoShareText();
    }
    // Typed input counts in whole percent; what the window shows or reads keeps hundredths.
    NoShare.type(n ? 100 * WholeNumber(*n) : 0);
    return text;
}

// Blanks around the name are dropped, then the name is cut or padded to exactly FuelNameLength
// characters, so an edited name has a fixed length however it was typed.
QString MainSettingsModel::FuelNameField(const QString& text) {
    return text.trimmed().left(FuelNameLength).leftJustified(FuelNameLength, u' ');
}

void MainSettingsModel::TypeFuelName(const QString& text) {
    FuelName.type(FuelNameField(text));
}

// The inverse of FuelParameterOfText: the offset comes off first, then the factor is divided out.
QString MainSettingsModel::FuelParameterText(FuelParameter p, int stored) {
    const FuelScale s = ScaleOf(p);
    return PlainNumber((stored - s.offset) / s.factor);
}

// Sends the value through its stored form and back, so the text shows what the unit can really
// hold. A CO2 max of 11.87 becomes 118.7, is stored as 119 and is shown as 11.9.
QString MainSettingsModel::FuelParameterStoredText(FuelParameter p, double value) {
    const FuelScale s = ScaleOf(p);
    return FuelParameterText(p, WholeNumber(value * s.factor + s.offset));
}

int MainSettingsModel::FuelParameterOfText(FuelParameter p, const QString& text) {
    const FuelScale s = ScaleOf(p);
    return WholeOfText(text, s.factor, s.offset);
}

void MainSettingsModel::TypeFuelParameter(FuelParameter p, const QString& text) {
    fuel(p).type(FuelParameterOfText(p, text));
}

QString MainSettingsModel::HeatingValueUnitKey(bool gaseous) {
    return gaseous ? QStringLiteral("Txt_MJ_m3") : QStringLiteral("Txt_MJ_kg");
}

QString MainSettingsModel::MgFactorText(int stored) {
    return PlainNumber(stored / 1000.0);
}

// Factors are kept in thousandths, so a typed 1.964 is stored as 1964 and unreadable text as 0. An
// index beyond the gas list throws.
void MainSettingsModel::TypeMgFactor(int i, const QString& text) {
    MgFactors.at(i).type(WholeOfText(text, 1000));
}

QStringList MainSettingsModel::DefaultMgFactorTexts() {
    QStringList texts;
    for (const double f : MgFactorDefaults)
        texts << PlainNumber(f);
    return texts;
}

QString MainSettingsModel::PitotText(int stored) {
    return PlainNumber(stored / 100.0);
}

// Returns the text the box ends up with and the factor in hundredths. A value of 3.5 gives 350,
// above 300, so the text becomes "1"; the next pass accepts it as factor 100 and writes it with
// two decimals, and the pass after that changes nothing. Text that is no number, or above 10,
// restarts from 1.0 in the same way, and a negative value ends as factor 0.
std::pair<QString, int> MainSettingsModel::PitotRule(const QString& text) {
    int factor = 100;
    // "1,0" in the user's locale: it reads as 1 there, and the next pass writes it as 1.00.
    const QString one = FormatFixed(1.0, 1);
    const QString settled = Settle(text, [&](const QString& t) {
        const auto n = NumberOf(t);
        if (!n || *n > 10)
            return one;
        const int e = WholeNumber(*n * 100);
        if (e < 0)
            return QStringLiteral("0");
        if (e > 300)
            return QStringLiteral("1");
        // Set only by a pass that accepts the text. Since Settle passes a replacement text through
        // the rule again, the factor belongs to the final text and not to the rejected one.
        factor = e;
        return FormatFixed(*n, 2);
    });
    return {settled, factor};
}

// On a standalone unit the text is handed back as it is and the setting is not touched.
QString MainSettingsModel::TypePitotFactor(const QString& text) {
    if (IsStandalone(TypeCode))
        return text;
    const auto [settled, factor] = PitotRule(text);
    PitotFactor.type(factor);
    return settled;
}

QString MainSettingsModel::HundredthsText(int stored) {
    return PlainNumber(stored / 100.0);
}

void MainSettingsModel::TypeTargetTemperature(const QString& text) {
    TargetTemperature.type(WholeOfText(text, 100));
}

// The setting counts hundredths, so the largest value it can take is 2.55: a typed 5 gives 500 and
// is held at 255.
void MainSettingsModel::TypeTargetHysteresis(const QString& text) {
    // The byte holds 0..255: more is stored as the most it holds, less than nothing as nothing.
    TargetHysteresis.type(std::clamp(WholeOfText(text, 100), 0, 255));
}

// Limits only the number handed to the up-down control. The setting itself keeps a larger stored
// value, so opening the window does not count as a change.
int MainSettingsModel::PumpUpDownValue(int stored) {
    return std::min(stored, PumpMaximum);
}

// Gives nothing for text that is no number or lies outside 0..PumpMaximum, and stores nothing
// itself. The range is tested after rounding.
std::optional<int> MainSettingsModel::PumpOfText(const QString& text) {
    const auto n = NumberOf(text);
    if (!n)
        return std::nullopt;
    const int v = WholeNumber(*n);
    return v >= 0 && v <= PumpMaximum ? std::optional<int>(v) : std::nullopt;
}

void MainSettingsModel::TypePumpFlag(int bit, bool on) {
    SetBit(PumpFlags, bit, on);
}

// Any valve number other than 1 addresses Valve2.
void MainSettingsModel::TypeValveFlag(int valve, int bit, bool on) {
    SetBit(valve == 1 ? Valve1 : Valve2, bit, on);
}

QString MainSettingsModel::MinimumFlowText(double stored) {
    return FormatFixed(stored / 10, 1);
}

// Stored in tenths and passed on without rounding, unlike TypePressureLimit: 12.34 goes on as
// 123.4. Unreadable text stores 0.
void MainSettingsModel::TypeMinimumFlow(const QString& text) {
    const auto n = NumberOf(text);
    MinimumFlow.type(n ? *n * 10 : 0);
}

// Flow limits are stored shifted by 32768 so that negative limits become non-negative: a stored
// 32768 is shown as 0 and a stored 0 as -32768.
QString MainSettingsModel::FlowLimitText(double stored) {
    return PlainNumber(stored - 32768);
}

// Text that is no number, or rounds to a value outside -32768..32767, leaves the former limit in
// place instead of storing 0. A typed 100 is stored as 32868. Rounding serves the range check
// alone; the value stored keeps its decimals.
void MainSettingsModel::TypeFlowLimit(bool maximum, const QString& text) {
    const auto n = NumberOf(text);
    if (!n)
        return;
    const int v = WholeNumber(*n);
    if (v < -32768 || v > 32767)
        return;
    (maximum ? FlowMaximum : FlowMinimum).type(*n + 32768);
}

QString MainSettingsModel::BlowBackText(int bcd) {
    return FormatBcdByte(bcd);
}

// The BCD value is set only by the pass that accepts the text: 75 is first replaced by "60", and
// the second pass encodes 60. Unreadable text also becomes "60", and a negative number becomes
// "0". An accepted text stays as typed, so 12.4 remains in the box while 12 is encoded.
std::pair<QString, int> MainSettingsModel::BlowBackRule(const QString& text) {
    int bcd = 0;
    const QString settled = Settle(text, [&bcd](const QString& t) {
        const auto n = NumberOf(t);
        if (!n)
            return QStringLiteral("60");
        const int v = WholeNumber(*n);
        if (v < 0)
            return QStringLiteral("0");
        if (v > 60)
            return QStringLiteral("60");
        bcd = NumberToBcdByte(v).toInt();
        return t;
    });
    return {settled, bcd};
}

QString MainSettingsModel::TypeBlowBackTime(const QString& text) {
    const auto [settled, bcd] = BlowBackRule(text);
    BlowBackTime.type(bcd);
    return settled;
}

// Below the service level the setting is raised to the users' least period at once, while the box
// keeps what was typed, so that a longer number can be entered digit by digit.
// StoragePeriodLostFocus corrects the text afterwards.
void MainSettingsModel::TypeStoragePeriod(const QString& text) {
    const int v = WholeNumber(LocaleNumber(text));
    StoragePeriod.type(ServiceMode ? v : std::max(v, UserMinimumStoragePeriod));
}

// Changes the text only; TypeStoragePeriod has already raised the setting.
QString MainSettingsModel::StoragePeriodLostFocus(const QString& text) const {
    if (!ServiceMode && LocaleNumber(text) < UserMinimumStoragePeriod)
        return QString::number(UserMinimumStoragePeriod);
    return text;
}

void MainSettingsModel::TypeFileNumber(const QString& text) {
    FileNumber.type(WholeNumber(LocaleNumber(text)));
}

// Applies the least period once more, because TakeEditedValues leaves a period that could not be
// read as it is, and that may lie below the limit.
int MainSettingsModel::StoragePeriodToSave() const {
    return ServiceMode ? StoragePeriod.edited : std::max(StoragePeriod.edited, UserMinimumStoragePeriod);
}

// Sizes that round to 1..1024 stay; anything else, such as 0, 2000 or plain text, becomes "5". The
// setting is taken from the text after this replacement, so box and setting agree.
QString MainSettingsModel::ResultSizeLostFocus(const QString& text) {
    const auto n = NumberOf(text);
    QString shown = text;
    if (!n || WholeNumber(*n) <= 0 || WholeNumber(*n) > 1024)
        shown = QStringLiteral("5");
    ResultSizeMB.type(WholeOfText(shown));
    return shown;
}

// List entries 0..14 stand for addresses 1..15; any other address gives -1, no entry.
int MainSettingsModel::AddressListIndex(int address) {
    return address >= 1 && address <= 15 ? address - 1 : -1;
}

// Returns true when another unit already answers at the chosen address; the edited address has
// then gone back to the one read, and the caller has to bring the list back in line. The address
// read from the unit is accepted without asking the bus, so returning to it is never refused.
bool MainSettingsModel::ChooseRs485Address(AppContext& ctx, int index) {
    const int address = index + 1;
    Rs485Address.type(address);
    if (address == Rs485Address.read)
        return false;
    // The bus is asked with the address times 16: list index 2 is address 3, asked as 48. The
    // product fits the byte up to address 15, the last one in the list.
    const bool taken = UnitAnswersAt(ctx, static_cast<uint8_t>(address * 16));
    if (taken)
        Rs485Address.edited = Rs485Address.read;
    return taken;
}

// The slot is checked before the table is indexed, so a source code outside the table gives "---"
// like the "none" slot. A variable without a short name is shown the same way.
QString MainSettingsModel::DisplaySourceText(AppContext& ctx, int source) {
    if (source == VariableTable::NoneSlot || !VariableTable::IsSlot(source))
        return QStringLiteral("---");
    const MeasuredVariable& var = VariableTableOf(ctx)[source];
    if (var.ShortName.isEmpty())
        return QStringLiteral("---");
    return var.ShortName + QStringLiteral(" [") +
           PhysicalUnitName(var.Unit, UnitTypeCode(ctx)) + u']';
}

// The number is padded to three digits, so source 7 uses the key TxtVarName_007.
QString MainSettingsModel::DisplaySourceToolTipKey(int source) {
    return QStringLiteral("TxtVarName_%1").arg(source, 3, 10, QLatin1Char('0'));
}

// The options of a group are numbered through all displays, three to each: option 7 is mode 1 of
// display 2, both counted from 0.
void MainSettingsModel::SelectDisplayMode(ModeGroup group, int option) {
    auto& modes = group == ModeGroup::Measure         ? ModeM
                  : group == ModeGroup::MeasureAuxOdd ? ModeOdd
                                                      : ModeEven;
    modes.at(option / 3).type(option % 3);
}

// Accepts numbers above 0 and below 255. A typed 300 is replaced by "0", which the next pass
// leaves alone, with 0 seconds. Text that is no number stays in the box but also counts as 0
// seconds.
std::pair<QString, int> MainSettingsModel::ScreenTimeRule(const QString& text) {
    int seconds = 0;
    const QString settled = Settle(text, [&seconds](const QString& t) {
        const auto n = NumberOf(t);
        // Cleared in each pass so that no seconds from an earlier pass survive when a later text
        // is not accepted.
        seconds = 0;
        if (!n)
            return t;
        if (*n > 0 && *n < 255) {
            seconds = WholeNumber(*n);
            return t;
        }
        return QStringLiteral("0");
    });
    return {settled, seconds};
}

QString MainSettingsModel::TypeScreenTime(int which, const QString& text) {
    const auto [settled, seconds] = ScreenTimeRule(text);
    (which == 0 ? ScreenTime0 : ScreenTime12).type(seconds);
    return settled;
}

// The Drupa type is tested first, so it gets one row whatever IsStandalone says about it.
int MainSettingsModel::DisplayRowsOffered(int typeCode) {
    if (typeCode == UnitTypes::Drupa)
        return 1;
    if (IsStandalone(typeCode))
        return 2;
    return DisplayCount;
}

bool MainSettingsModel::TwinBoxVisible(Copy copy) const {
    return DeviceConfigurationOption(CopyOf(Configuration, copy)) == TwinSplitOption;
}

// Works out which parts of one display's row are shown, for either the read or the edited copy. A
// clear bit in AuxMask means the variable is measured on the auxiliary channel, so with source 3
// the AUX box needs bit 3 to be 0.
DisplayRowLayout MainSettingsModel::DisplayLayout(Copy copy, int display) const {
    DisplayRowLayout row;
    row.offered = display < DisplayRowsOffered(TypeCode);
    const int source = CopyOf(DisplaySource.at(display), copy);
    // The test for a source below 15 comes first, so that a larger source number is never used as
    // a shift count.
    const bool aux = source < 15 && WithAux(copy) && ((CopyOf(AuxMask, copy) >> source) & 1) == 0;
    row.auxBoxVisible = aux;
    row.measureFrame = aux && CopyOf(AuxDisplay.at(display), copy) == 0;
    row.auxFrames = TwinBoxVisible(copy) && TwinDisplaySet;
    return row;
}

// Looks only at the bits under the mask. When they match none of the known codes the result is -1,
// so no option is shown as chosen.
int MainSettingsModel::DeviceConfigurationOption(int configurationByte) {
    const auto it = std::find(DeviceConfigurationCodes.begin(), DeviceConfigurationCodes.end(),
                              configurationByte & DeviceConfigurationMask);
    return it == DeviceConfigurationCodes.end() ? -1
                                                : static_cast<int>(it - DeviceConfigurationCodes.begin());
}

void MainSettingsModel::SelectGasRouteAux(int option) {
    SetBit(Configuration, 1, option == 1);
}

void MainSettingsModel::SelectWorkingPressure(int option) {
    SetBit(Configuration, 2, option == 1);
}

// Replaces the bits under the mask and keeps the rest of the byte, which also holds the choices of
// SelectGasRouteAux and SelectWorkingPressure. An option outside the list changes nothing.
void MainSettingsModel::SelectDeviceConfiguration(int option) {
    if (option < 0 || option >= static_cast<int>(DeviceConfigurationCodes.size()))
        return;
    Configuration.edited =
        (Configuration.edited & ~DeviceConfigurationMask) | DeviceConfigurationCodes[option];
}

QString MainSettingsModel::PressureLimitText(double stored) {
    return FormatFixed(stored / 10, 1);
}

// Stored in whole tenths: 12.34 becomes 123.4 and is rounded to 123. Unreadable text stores 0.
void MainSettingsModel::TypePressureLimit(const QString& text) {
    const auto n = NumberOf(text);
    PressureLimit.type(n ? RoundHalfEven(*n * 10) : 0);
}

// The mask is inverted: a ticked box clears its bit. Row 4 carries bit 6 along with it, which is
// why AuxRowEnabled never lets row 6 be operated by itself.
void MainSettingsModel::TypeAuxVariable(int row, bool ticked) {
    SetBit(AuxMask, row, !ticked);
    if (row == 4)
        SetBit(AuxMask, 6, !ticked);
}

bool MainSettingsModel::AuxRowEnabled(Copy copy, int row) const {
    return row != 6 && WithAux(copy) && RowPresent.at(row);
}

void MainSettingsModel::TypeAuxMode(int bit, bool ticked) {
    SetBit(AuxConditions, bit, ticked);
}

// While the text still contains an underscore the entry counts as incomplete, and the time stored
// before is kept.
void MainSettingsModel::TypeAuxTime(bool holdoff, const QString& valueTime, int valueSeconds) {
    if (valueTime.contains(u'_'))
        return;
    (holdoff ? AuxHoldoffTime : AuxMeasureTime).type(valueSeconds);
}

// Rows 4 and 6 move together as in TypeAuxVariable, but here the tick is stored as it is, not
// inverted.
void MainSettingsModel::TypeCutOff(int row, bool ticked) {
    CutOff.at(row).type(ticked);
    if (row == 4)
        CutOff[6].type(ticked);
}

// The "not set" value is tested first, since it is a marker and not a number to scale. Without an
// auxiliary channel, or with the variable absent, the raw number is shown unscaled; otherwise the
// variable found by the row's name supplies the decimals.
QString MainSettingsModel::ThresholdText(AppContext& ctx, Copy copy, int row) const {
    const double raw = CopyOf(Threshold.at(row), copy);
    if (raw == ThresholdNotSet)
        return QStringLiteral("---");
    if (!(WithAux(copy) && RowPresent.at(row)))
        return PlainNumber(raw);
    const int variable = FindBlockIndex(ctx, RowName.at(row));
    return FormatRawValue(ctx, raw, VariableTableOf(ctx)[variable].Decimals);
}

// Scales the typed number by the variable's decimals factor: with a factor of 10, 12.5 becomes
// 125. Returns false and leaves the threshold as it was when the text is no number or the scaled
// value does not fit a signed 16-bit word.
bool MainSettingsModel::TypeThreshold(AppContext& ctx, int row, const QString& text) {
    const auto n = NumberOf(text);
    if (!n)
        return false;
    const int variable = FindBlockIndex(ctx, RowName.at(row));
    const double raw =
        *n * GetDecimalsFactor(ctx, VariableTableOf(ctx)[variable].Decimals);
    const double whole = RoundHalfEven(raw);
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused as well.
    if (!(whole >= -32768 && whole <= 32767))
        return false;
    Threshold.at(row).type(raw);
    return true;
}

// Ch4Text compares with the class's own constant, so the build stops if that ever differs from
// Ch4CorrectionUnknown.
static_assert(MainSettingsModel::Ch4Unknown == Ch4CorrectionUnknown);

QString MainSettingsModel::Ch4Text(int stored) {
    return stored == Ch4Unknown ? QStringLiteral("---") : PlainNumber(stored / 100.0);
}

// Entry 1 of the pair is the edited value in hundredths, so 1.5 is stored as 150. Any typing marks
// the correction as known, even unreadable text, which sets both the value and the box to 0.
QString MainSettingsModel::TypeCh4Correction(const QString& text) {
    const auto n = NumberOf(text);
    Ch4CorrKnown = true;
    if (!n) {
        Ch4CorrSetting[1] = 0;
        return QStringLiteral("0");
    }
    Ch4CorrSetting[1] = WholeNumber(*n * 100);
    return text;
}

// Call this after the device copies have been read; it overwrites all edits made before. A setting
// added to the model has to be added here too, or its edited copy does not start from what was
// read.
void MainSettingsModel::TakeEditedValues() {
    // Every setting opens as the unit holds it, also one its box cannot show (a pump capacity of 255,
    // a Pitot factor of 45.00): only the user's edits go through the rules of the boxes, so a window
    // closed with no edit has nothing to save and a save writes back what was read.
    KeepDeviceCopies(NoShare, PitotFactor, FuelName, TargetTemperature, TargetHysteresis, PumpCapacity,
                     FlowMinimum, FlowMaximum, BlowBackTime, ScreenTime0, ScreenTime12);
    for (Setting<int>& p : FuelParameters)
        KeepDeviceCopies(p);
    for (Setting<int>& f : MgFactors)
        KeepDeviceCopies(f);

    // Below the service level a shorter period than the users' least is shown (and saved) as that least;
    // a period that could not be read stays as it is.
    StoragePeriod.edited = ServiceMode || !StoragePeriod.known
                               ? StoragePeriod.read
                               : std::max(StoragePeriod.read, UserMinimumStoragePeriod);
    Ch4CorrSetting[1] = Ch4CorrSetting[0];

    KeepDeviceCopies(GaseousFuel, Co2FromO2, TargetActive, PumpFlags, MinimumFlow, Valve1, Valve2);
    KeepDeviceCopies(DataStorage, FileNumber, PurgingMode, Configuration, PressureLimit, AuxMask,
                     AuxConditions, AuxMeasureTime, AuxHoldoffTime, Rs485Address, ResultHead, ResultSize,
                     ResultSizeMB);
    for (int i = 0; i < DisplayCount; ++i)
        KeepDeviceCopies(DisplaySource[i], ModeM[i], ModeOdd[i], ModeEven[i], AuxDisplay[i]);
    for (int row = 0; row < AuxRowCount; ++row)
        KeepDeviceCopies(CutOff[row], Threshold[row]);
}

// Returns tab indexes in ascending order, each at most once. Changes on a hidden page are left
// out, and so are marks that do not colour their page. Once a tab is known to be changed, its
// remaining tests are skipped.
std::vector<int> MainSettingsModel::ChangedPages(const std::array<bool, PageCount>& visible) const {
    std::array<bool, PageCount> red{};
    for (const ChangeMark& mark : ChangeMarks()) {
        if (mark.coloursPage && visible[mark.tab] && !red[mark.tab] && mark.changed(*this))
            red[mark.tab] = true;
    }
    std::vector<int> pages;
    for (int tab = 0; tab < PageCount; ++tab) {
        if (red[tab])
            pages.push_back(tab);
    }
    return pages;
}

// ---- Change marking ----

namespace {

using Test = std::function<bool(const MainSettingsModel&)>;

// Builds the name of one element of a control array, such as Label4(3). The result has to match
// the window's control names exactly.
QString Indexed(const char* name, int i) {
    return QLatin1String(name) + u'(' + QString::number(i) + u')';
}

// Lists each control with its tab and the test that decides whether it is marked. The tests
// receive the model as an argument and capture loop counters by value, because the list outlives
// the loops and is shared by all models.
std::vector<ChangeMark> BuildChangeMarks() {
    std::vector<ChangeMark> marks;
    const auto add = [&marks](const QString& control, int tab, Test changed, bool coloursPage = true) {
        marks.push_back({control, tab, coloursPage, std::move(changed)});
    };
    const auto label = [&add](const char* control, int tab, Test changed) {
        add(QLatin1String(control), tab, std::move(changed));
    };

    // Result calculation.
    label("Frame4", 1, [](const auto& m) { return m.Co2FromO2.changed(); });
    label("Frame5", 2, [](const auto& m) { return m.NoShare.changed(); });
    label("Label19", 3, [](const auto& m) { return m.FuelName.changed(); });
    // The labels follow the order of FuelParameter, not their own numbers: entry p belongs to
    // FuelParameters[p].
    constexpr std::array<const char*, FuelParameterCount> fuelLabels{
        "Label7(0)", "Label15", "Label14", "Label13", "Label12", "Label11", "Label10", "Label8", "Label9"};
    for (int p = 0; p < FuelParameterCount; ++p)
        label(fuelLabels[p], 3, [p](const auto& m) { return m.FuelParameters[p].changed(); });
    label("chkFuelType", 3, [](const auto& m) { return m.GaseousFuel.changed(); });
    for (int i = 0; i < MgFactorCount; ++i)
        add(Indexed("Label4", i), 4, [i](const auto& m) { return m.MgFactors[i].changed(); });
    label("Frame7", 17, [](const auto& m) { return m.PitotFactor.changed(); });

    // Working parameters.
    label("lblTargetTemp", 5, [](const auto& m) { return m.TargetTemperature.changed(); });
    label("lblTargetHysteresis", 5, [](const auto& m) { return m.TargetHysteresis.changed(); });
    label("chkTargetActive", 5, [](const auto& m) { return m.TargetActive.changed(); });
    label("Label28", 6, [](const auto& m) { return m.PumpCapacity.changed(); });
    label("chkPumpBehavior(0)", 6, [](const auto& m) { return m.PumpFlags.bitChanged(0); });
    label("Check2", 6, [](const auto& m) { return m.PumpFlags.bitChanged(1); });
    // The pump's bits 0 and 1 have controls with names of their own, entered above, so the
    // numbered boxes start at bit 2.
    for (int bit = 2; bit <= 7; ++bit) {
        add(Indexed("chkPumpBehavior", bit), 6, [bit](const auto& m) { return m.PumpFlags.bitChanged(bit); });
        add(Indexed("chkValve1", bit), 6, [bit](const auto& m) { return m.Valve1.bitChanged(bit); });
        add(Indexed("chkValve2", bit), 6, [bit](const auto& m) { return m.Valve2.bitChanged(bit); });
    }
    label("Label5", 6, [](const auto& m) { return m.MinimumFlow.changed(); });
    label("Label7(4)", 6, [](const auto& m) { return m.FlowMinimum.changed(); });
    label("Label7(5)", 6, [](const auto& m) { return m.FlowMaximum.changed(); });
    // With coloursPage false a change marks this box but does not put tab 7 into the result of
    // ChangedPages.
    add(
        QStringLiteral("txtBlowBackTime"), 7, [](const auto& m) { return m.BlowBackTime.changed(); }, false);
    label("ChkDataStorage", 9, [](const auto& m) { return m.DataStorage.changed(); });
    label("lblMMCtickTime", 9, [](const auto& m) { return m.StoragePeriod.changed(); });
    label("lblMMCFileNr", 9, [](const auto& m) { return m.FileNumber.changed(); });
    label("chkResultHead", 11, [](const auto& m) { return m.ResultHead.changed(); });
    label("chkResultSize", 11, [](const auto& m) { return m.ResultSize.changed(); });
    label("lblResultSize", 11, [](const auto& m) { return m.ResultSizeMB.changed(); });
    add(
        QStringLiteral("txtResultSize"), 11, [](const auto& m) { return m.ResultSizeMB.changed(); }, false);
    label("cbAddr485", 16, [](const auto& m) { return m.Rs485Address.changed(); });

    // Displays. The AUX box takes the look of its display's measure-phase frame; the twin box that of
    // any M+A frame.
    for (int i = 0; i < DisplayCount; ++i) {
        add(Indexed("lblDisplay", i), 10, [i](const auto& m) { return m.DisplaySource[i].changed(); });
        add(Indexed("frmDispModeWhenM", i), 10, [i](const auto& m) { return m.ModeM[i].changed(); });
        add(Indexed("chkDispAux", i), 10, [i](const auto& m) { return m.ModeM[i].changed(); });
        add(Indexed("frmDispModeWhenMAOdd", i), 10, [i](const auto& m) { return m.ModeOdd[i].changed(); });
        add(Indexed("frmDispModeWhenMAEven", i), 10, [i](const auto& m) { return m.ModeEven[i].changed(); });
    }
    label("frmDispModeWhenPurging", 10, [](const auto& m) { return m.PurgingMode.changed(); });
    label("chkTwinConfDetails", 10, [](const auto& m) {
        return std::any_of(m.ModeOdd.begin(), m.ModeOdd.end(), [](const auto& s) { return s.changed(); }) ||
               std::any_of(m.ModeEven.begin(), m.ModeEven.end(), [](const auto& s) { return s.changed(); });
    });
    add(
        QStringLiteral("txtDispTime0"), 10, [](const auto& m) { return m.ScreenTime0.changed(); }, false);
    add(
        QStringLiteral("txtDispTime1_2"), 10, [](const auto& m) { return m.ScreenTime12.changed(); }, false);

    // Device configuration: an option is marked when it is the one chosen and its bits differ.
    for (int k = 0; k < 2; ++k) {
        add(Indexed("optGasRouteTypeAux", k), 13, [k](const auto& m) {
            return ((m.Configuration.edited >> 1) & 1) == k && m.Configuration.bitChanged(1);
        });
        add(Indexed("optGasRouteTypePress", k), 13, [k](const auto& m) {
            return ((m.Configuration.edited >> 2) & 1) == k && m.Configuration.bitChanged(2);
        });
    }
    for (int k = 0; k < 4; ++k) {
        // Compares the read bits with the code of the chosen option instead of asking changed(),
        // so a change of other bits in the same byte does not mark an option here.
        add(Indexed("optDevConfiguration", k), 13, [k](const auto& m) {
            return MainSettingsModel::DeviceConfigurationOption(m.Configuration.edited) == k &&
                   (m.Configuration.read & DeviceConfigurationMask) != DeviceConfigurationCodes[k];
        });
    }
    label("lblMediumPressLimit", 13, [](const auto& m) { return m.PressureLimit.changed(); });
    add(
        QStringLiteral("txtMediumPressLimit"), 13, [](const auto& m) { return m.PressureLimit.changed(); },
        false);
    // Ticking row 4 also writes bit 6, so the boxes of both rows can be marked by one click.
    for (int i = 0; i < AuxRowCount; ++i)
        add(Indexed("Check4", i), 13, [i](const auto& m) { return m.AuxMask.bitChanged(i); });

    // Auxiliary channel.
    label("chkAuxMode(0)", 14, [](const auto& m) { return m.AuxConditions.bitChanged(0); });
    label("chkAuxMode(1)", 14, [](const auto& m) { return m.AuxConditions.bitChanged(1); });
    label("Label36", 14, [](const auto& m) { return m.AuxMeasureTime.changed(); });
    label("Label37", 14, [](const auto& m) { return m.AuxHoldoffTime.changed(); });
    for (int i = 0; i < AuxRowCount; ++i) {
        add(Indexed("Check5", i), 14, [i](const auto& m) { return m.CutOff[i].changed(); });
        add(Indexed("lblAuxChCut", i), 14, [i](const auto& m) { return m.CutOff[i].changed(); });
        add(
            Indexed("txtAuxCutOff", i), 14, [i](const auto& m) { return m.Threshold[i].changed(); }, false);
    }

    // CH4 correction.
    label("Frame111(1)", 18, [](const auto& m) { return m.Ch4CorrSetting[0] != m.Ch4CorrSetting[1]; });
    return marks;
}

} // namespace

// The list is built on the first call and kept for the rest of the program, so callers may hold on
// to the reference.
const std::vector<ChangeMark>& ChangeMarks() {
    static const std::vector<ChangeMark> marks = BuildChangeMarks();
    return marks;
}

} // namespace tervo
