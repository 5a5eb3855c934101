// The main settings model: how each field's cell bytes decode, what a control shows of a setting, how
// an edit becomes the edited copy, which controls mark a change, and the code pages of the fuel name.
#include "MainSettingsFixture.h"
#include "variables/CodePages.h"

#include <QLocale>

using namespace tervo;
using namespace tervo::test;

namespace {

// ---- Code pages ----

TEST(CodePages, EveryByteReadsBackUnchanged) {
    // Code pages leave some byte values without an assigned character, such as 0x81 in
    // Windows-1252. Those must survive the round trip too, so that a stored text holding one is
    // written back byte for byte.
    for (const CodePage page : {CodePage::Windows1250, CodePage::Windows1251, CodePage::Windows1252,
                                CodePage::Windows1253, CodePage::Windows1254, CodePage::Windows1257}) {
        QByteArray all;
        // The counter is an int because an 8-bit one would wrap at 255 and never reach 256; the
        // cast then maps 128 to 255 onto the upper half of the byte range.
        for (int b = 0; b < 256; ++b)
            all.append(static_cast<char>(b));
        EXPECT_EQ(EncodeCodePage(DecodeCodePage(all, page), page), all) << static_cast<int>(page);
    }
}

// Goes from charset number to page to bytes. The rows use letters whose byte depends on the page,
// so a wrong page shows at once: "Ł" has to become 0xA3 and "Г" 0xC3.
TEST(CodePages, TheLanguageCharsetChoosesThePage) {
    struct Case {
        int charset;
        QString text;
        QByteArray bytes;
    };
    const Case cases[] = {
        {238, QStringLiteral("Łódź"), Bytes({0xA3, 0xF3, 0x64, 0x9F})},
        {204, QStringLiteral("Газ"), Bytes({0xC3, 0xE0, 0xE7})},
        {0, QStringLiteral("Café"), Bytes({0x43, 0x61, 0x66, 0xE9})},
        {161, QStringLiteral("Αέριο"), Bytes({0xC1, 0xDD, 0xF1, 0xE9, 0xEF})},
        {162, QStringLiteral("Şişe"), Bytes({0xDE, 0x69, 0xFE, 0x65})},
        {186, QStringLiteral("Ąžuolas"), Bytes({0xC0, 0xFE, 0x75, 0x6F, 0x6C, 0x61, 0x73})},
        // A character the page lacks is stored as "?" (Chinese has no 8-bit page of its own).
        {134, QStringLiteral("气A"), Bytes({'?', 'A'})},
        {238, QStringLiteral("Ж€"), Bytes({'?', 0x80})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charset);
        const CodePage page = CodePageOfCharset(c.charset);
        EXPECT_EQ(EncodeCodePage(c.text, page), c.bytes);
        // Replacing a character with "?" loses it, so those rows are checked in the encoding
        // direction alone. The row "Ж€" also shows that one lost character does not spoil the
        // next: "€" still becomes 0x80.
        if (!c.bytes.contains('?')) {
            EXPECT_EQ(DecodeCodePage(c.bytes, page), c.text);
        }
    }
}

// ---- Reading: the decoding of every field ----

// The field tests run in an English and a comma locale; typed numbers are written as the locale writes
// them.
class MainSettingsFields : public InEachLocale<MainSettingsTest> {};

// Checks the read copy of the settings against the raw numbers a central unit holds. They are
// fixed-point integers whose scale differs by field; the text tests further down show the scales,
// and none is applied while reading.
TEST_P(MainSettingsFields, ReadDecodesEveryFieldOfACentralUnit) {
    centralUnit();
    const MainSettingsModel m = opened();
    EXPECT_EQ(m.FuelName.read, "Natural gas         ");
    // By the scales of the text tests, 118 is 11.8 for Co2Max and 3700 is 0.37 for A1. The dew
    // point is in tenths with 2732 added: 3282 - 2732 = 550, which is 55.0.
    const std::pair<FuelParameter, int> fuel[] = {
        {FuelParameter::Co2Max, 118}, {FuelParameter::HeatingValue, 360}, {FuelParameter::A1, 3700},
        {FuelParameter::B, 60},       {FuelParameter::Alpha, 10},         {FuelParameter::ReferenceO2, 3},
        {FuelParameter::Vss, 1050},   {FuelParameter::Vair, 953},         {FuelParameter::DewPoint, 3282}};
    for (const auto& [p, value] : fuel)
        EXPECT_EQ(m.fuel(p).read, value) << static_cast<int>(p);
    EXPECT_TRUE(m.GaseousFuel.read);
    for (int i = 0; i < MgFactorCount; ++i)
        EXPECT_EQ(m.MgFactors[i].read, UnitMgFactors[i]);
    EXPECT_EQ(m.StoragePeriod.read, 30);
    EXPECT_TRUE(m.DataStorage.read);
    EXPECT_EQ(m.FileNumber.read, 12);
    EXPECT_EQ(m.PumpCapacity.read, 180);
    EXPECT_EQ(m.PumpFlags.read, 0x01);
    EXPECT_EQ(m.MinimumFlow.read, 150);
    EXPECT_EQ(m.Valve1.read, 0x84);
    EXPECT_EQ(m.Valve2.read, 0x03);
    // This setting is a plain pair instead of a read and an edited member. Typing a correction
    // changes index 1, as the working parameter test shows.
    EXPECT_EQ(m.Ch4CorrSetting, (std::array<int, 2>{250, 250}));
    EXPECT_EQ(m.NoShare.read, 9650);
    EXPECT_EQ(m.PitotFactor.read, 84);
    EXPECT_EQ(m.ScreenTime0.read, 5);
    EXPECT_EQ(m.ScreenTime12.read, 10);
    EXPECT_TRUE(m.Co2FromO2.read);
    // Target temperature and hysteresis are in hundredths, so these are 28.00 and 1.00.
    EXPECT_EQ(m.TargetTemperature.read, 2800);
    EXPECT_EQ(m.TargetHysteresis.read, 100);
    EXPECT_TRUE(m.TargetActive.read);
    EXPECT_EQ(m.DisplaySource[0].read, 3);
    // 255 stands for no variable and is shown as "---".
    EXPECT_EQ(m.DisplaySource[2].read, 255);
    EXPECT_EQ(m.DisplaySource[3].read, 8);
    EXPECT_EQ(m.ModeM[0].read, 0);
    EXPECT_EQ(m.ModeOdd[0].read, 1);
    EXPECT_EQ(m.ModeEven[0].read, 2);
    EXPECT_EQ(m.ModeM[1].read, 2);
    EXPECT_EQ(m.PurgingMode.read, 1);
    EXPECT_EQ(m.AuxDisplay[5].read, 1) << "INI default";
    EXPECT_FALSE(m.TwinDisplaySet);
    // 0x1A is 0x02, the auxiliary path, plus 0x18, the twin split.
    EXPECT_EQ(m.Configuration.read, 0x1A);
    EXPECT_EQ(m.PressureLimit.read, 500);
    // A cleared bit puts that variable into the auxiliary channel. 0xFFA7 has bits 3, 4 and 6
    // clear, and bit 6 must agree with bit 4 because NOx follows NO.
    EXPECT_EQ(m.AuxMask.read, 0xFFA7) << "bit 6 (NOx) takes bit 4 (NO)";
    EXPECT_EQ(m.AuxMeasureTime.read, 150);
    EXPECT_EQ(m.AuxHoldoffTime.read, 3600);
    EXPECT_EQ(m.AuxConditions.read, 0x03);
    for (int row = 0; row < AuxRowCount; ++row)
        EXPECT_EQ(m.CutOff[row].read, row == 0 || row == 4 || row == 8) << row;
    EXPECT_EQ(m.Threshold[0].read, 250);
    EXPECT_EQ(m.Threshold[1].read, ThresholdNotSet);
    EXPECT_EQ(m.Rs485Address.read, 2);
    // The blow-back time is binary-coded decimal: 0x45 reads as 45, not as 69.
    EXPECT_EQ(m.BlowBackTime.read, 0x45);
    EXPECT_EQ(m.ResultHead.read, 1);
    EXPECT_EQ(m.ResultSize.read, 0);
    EXPECT_EQ(m.ResultSizeMB.read, 5);
    // Right after reading, no page may be missing for a save and no control may count as changed.
    // A control that rounded or clamped the value it was loaded with would break the second check.
    EXPECT_TRUE(UnreadPagesForSave(m).empty());
    EXPECT_FALSE(m.UnsavedChanges(PageVisibility(230, true, true))) << "what the unit holds is shown as is";
}

// Values outside a field's range are mapped to a defined choice instead of being kept raw. The
// fallback differs by group: ModeM falls back to 2, ModeOdd and ModeEven to 0.
TEST_P(MainSettingsFields, OddBytesDecodeAsTheirRulesSay) {
    standaloneUnit(40);
    sim.setCell(0, 0, 52, {7, 7, 0x77, 255});
    const MainSettingsModel m = opened();
    EXPECT_EQ(m.PumpCapacity.read, 90) << "byte 3 on type 40";
    EXPECT_EQ(m.MinimumFlow.read, 200) << "20.0 l/h, not in the unit";
    EXPECT_EQ(m.PurgingMode.read, 1) << "cell 74, modulo 3";
    EXPECT_EQ(m.ModeM[0].read, 2) << "above 2 counts as OFF";
    EXPECT_EQ(m.ModeOdd[0].read, 0) << "above 2 counts as the current result";
    EXPECT_EQ(m.ModeEven[0].read, 0);
}

// ---- What the controls show, and edits ----

TEST_P(MainSettingsFields, TextsOfTheStoredValues) {
    // Pairs of stored number and shown text. Most formats drop trailing zeros, so 12000 hundredths
    // gives "120", but the minimum flow keeps its one decimal, "15.0". Flow limits are stored with
    // 32768 added, so 32668 is shown as -100.
    const std::pair<QString, QString> cases[] = {
        {MainSettingsModel::NoShareText(9650), inLocale("96.5")},
        {MainSettingsModel::NoShareText(12000), "120"},
        {MainSettingsModel::FuelNameText(QStringLiteral("  Gas   ")), "Gas"},
        {MainSettingsModel::FuelParameterText(FuelParameter::Co2Max, 118), inLocale("11.8")},
        {MainSettingsModel::FuelParameterText(FuelParameter::A1, 3700), inLocale("0.37")},
        {MainSettingsModel::FuelParameterText(FuelParameter::ReferenceO2, 3), "3"},
        {MainSettingsModel::FuelParameterText(FuelParameter::DewPoint, 4537), inLocale("180.5")},
        {MainSettingsModel::MgFactorText(1428), inLocale("1.428")},
        {MainSettingsModel::PitotText(84), inLocale("0.84")},
        {MainSettingsModel::PitotText(4500), "45"},
        {MainSettingsModel::HundredthsText(-550), inLocale("-5.5")},
        {MainSettingsModel::MinimumFlowText(150), inLocale("15.0")},
        {MainSettingsModel::FlowLimitText(32668), "-100"},
        {MainSettingsModel::BlowBackText(0x45), "45"},
        {MainSettingsModel::PressureLimitText(-15), inLocale("-1.5")},
        {MainSettingsModel::Ch4Text(250), inLocale("2.5")},
        {MainSettingsModel::DisplaySourceToolTipKey(8), "TxtVarName_008"},
        {MainSettingsModel::HeatingValueUnitKey(true), "Txt_MJ_m3"},
        {MainSettingsModel::HeatingValueUnitKey(false), "Txt_MJ_kg"},
        {MainSettingsModel::DefaultMgFactorTexts().at(9), inLocale("0.09")},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(text, expected);

    // The text is built from the variable table, so the entry needs its short name and unit first.
    // Variable 4 stays without a name and must look the same as no variable at all.
    var(3).ShortName = QStringLiteral("CO");
    var(3).Unit = 0;
    EXPECT_EQ(MainSettingsModel::DisplaySourceText(ctx, 3), "CO [ppm]");
    EXPECT_EQ(MainSettingsModel::DisplaySourceText(ctx, 255), "---");
    EXPECT_EQ(MainSettingsModel::DisplaySourceText(ctx, 4), "---") << "no short name";
}

// An edit given as text: what the box holds afterwards and the edited value.
struct TextEdit {
    // Where a test checks the edited value alone, as for the hysteresis, shown is left empty and
    // not compared.
    const char* typed;
    const char* shown;
    int edited;
};

TEST_P(MainSettingsFields, TypedNoShareCountsInWholePercent) {
    MainSettingsModel m(ctx);
    // Typed shares are rounded to whole percent, half to even, and stored in hundredths: 96.6
    // becomes 97 and 9700, 96.5 becomes 96 and 9600. The box keeps the typed text unless it is
    // above the limit, when 120 turns into 97. A text that is no number counts as 0.
    const TextEdit cases[] = {
        {"120", "97", 9700}, {"96.6", "96.6", 9700}, {"96.5", "96.5", 9600}, {"x", "x", 0}};
    for (const TextEdit& c : cases) {
        EXPECT_EQ(m.TypeNoShare(inLocale(c.typed)), inLocale(c.shown));
        EXPECT_EQ(m.NoShare.edited, c.edited) << c.typed;
    }
}

// The rounding belongs to typing. TakeEditedValues on an untouched box must return the value as
// read; if it rounded 9650 to 9600, merely opening the settings would look like an edit.
TEST_P(MainSettingsFields, ShownNoShareKeepsItsHundredths) {
    MainSettingsModel m(ctx);
    m.NoShare.loadRead(9650);
    m.TakeEditedValues();
    EXPECT_EQ(m.NoShare.edited, 9650);
    m.NoShare.loadRead(12000);
    m.TakeEditedValues();
    EXPECT_EQ(m.NoShare.edited, 12000) << "more than the box takes is kept as read";
}

TEST_P(MainSettingsFields, PitotFactorEndsBetweenZeroAndThree) {
    // The two ends are treated differently: below zero gives 0.00, but above three gives 1.00 and
    // not 3.00, as does a text that is no number. Three itself is accepted, and so is 3.004, which
    // ends as 300 hundredths.
    const TextEdit cases[] = {{"4.5", "1.00", 100},  {"-0.5", "0.00", 0},  {"abc", "1.00", 100},
                              {"15", "1.00", 100},   {"0.84", "0.84", 84}, {"3", "3.00", 300},
                              {"3.004", "3.00", 300}};
    for (const TextEdit& c : cases) {
        const auto [shown, factor] = MainSettingsModel::PitotRule(inLocale(c.typed));
        EXPECT_EQ(shown, inLocale(c.shown)) << c.typed;
        EXPECT_EQ(factor, c.edited) << c.typed;
    }
    // The same end in a locale with the decimal comma.
    const QLocale testLocale;
    // The default locale is shared by the whole process, so the one of this test run is kept in
    // testLocale and put back afterwards. EXPECT checks do not leave the function on failure, so
    // the restoring line is still reached.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(MainSettingsModel::PitotRule(QStringLiteral("abc")), (std::pair<QString, int>{"1,00", 100}));
    EXPECT_EQ(MainSettingsModel::PitotRule(QStringLiteral("1,5")), (std::pair<QString, int>{"1,50", 150}));
    QLocale::setDefault(testLocale);

    MainSettingsModel m(ctx);
    m.TypeCode = 230;
    // 450 is beyond what PitotRule accepts for typed text, yet a value held by the unit passes
    // through TakeEditedValues unchanged and marks no page.
    m.PitotFactor.loadRead(450);
    m.TakeEditedValues();
    EXPECT_EQ(m.PitotFactor.edited, 450) << "a unit holding 4.50 opens with it";
    EXPECT_TRUE(m.ChangedPages(PageVisibility(230, false, false)).empty());

    // For type 41 the typed text comes back as it was and the edited factor stays at 450.
    m.TypeCode = 41;
    EXPECT_EQ(m.TypePitotFactor(QStringLiteral("2")), "2") << "ignored on stand-alone analysers";
    EXPECT_EQ(m.PitotFactor.edited, 450);
}

TEST_P(MainSettingsFields, FuelFieldsScaleBothWays) {
    MainSettingsModel m(ctx);
    // The name is stored with a fixed width of 20 characters: the 25 letters are cut after "T",
    // and "Gas" is filled up with 17 spaces.
    m.TypeFuelName(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY"));
    EXPECT_EQ(m.FuelName.edited, "ABCDEFGHIJKLMNOPQRST");
    m.TypeFuelName(QStringLiteral("Gas"));
    EXPECT_EQ(m.FuelName.edited, QStringLiteral("Gas") + QString(17, u' '));
    // The inverse of the shown texts: 180.5 * 10 + 2732 = 4537 for the dew point and 0.37 * 10000
    // = 3700 for A1. 1.25 * 10 = 12.5 lies exactly between two integers and goes to 12. A text
    // that is no number stores 0.
    const std::tuple<FuelParameter, const char*, int> cases[] = {
        {FuelParameter::DewPoint, "180.5", 4537}, {FuelParameter::A1, "0.37", 3700},
        {FuelParameter::Vss, "10.5", 1050},       {FuelParameter::Co2Max, "x", 0},
        {FuelParameter::Alpha, "1.25", 12}, // 12.5 to the even neighbour
    };
    for (const auto& [p, typed, stored] : cases) {
        m.TypeFuelParameter(p, inLocale(typed));
        EXPECT_EQ(m.fuel(p).edited, stored) << typed;
    }
    // The default texts have to convert to exactly the factors the simulated unit holds. The
    // factors are in thousandths, so "1.428" is 1428 and "0.09" is 90.
    for (int i = 0; i < MgFactorCount; ++i) {
        m.TypeMgFactor(i, MainSettingsModel::DefaultMgFactorTexts().at(i));
        EXPECT_EQ(m.MgFactors[i].edited, UnitMgFactors[i]);
    }
}

TEST_P(MainSettingsFields, WorkingParameterEdits) {
    MainSettingsModel m(ctx);
    // The hysteresis is in hundredths and ends between 0 and 255: 3 would be 300 and stops at 255,
    // -1 stops at 0, and 1.5 fits as 150.
    const TextEdit hysteresis[] = {{"3", "", 255}, {"-1", "", 0}, {"1.5", "", 150}, {"x", "", 0}};
    for (const TextEdit& c : hysteresis) {
        m.TypeTargetHysteresis(inLocale(c.typed));
        EXPECT_EQ(m.TargetHysteresis.edited, c.edited) << c.typed;
    }
    m.TypeTargetTemperature(inLocale("-5.5"));
    EXPECT_EQ(m.TargetTemperature.edited, -550);

    // The up-down control stops at 254 even when the value is 255. PumpOfText answers with no
    // value for a bad text, which keeps a refused entry apart from a valid 0.
    EXPECT_EQ(MainSettingsModel::PumpUpDownValue(255), 254);
    EXPECT_EQ(MainSettingsModel::PumpOfText(QStringLiteral("300")), std::nullopt);
    EXPECT_EQ(MainSettingsModel::PumpOfText(QStringLiteral("-1")), std::nullopt);
    EXPECT_EQ(MainSettingsModel::PumpOfText(QStringLiteral("x")), std::nullopt);
    EXPECT_EQ(MainSettingsModel::PumpOfText(QStringLiteral("120")), 120);

    m.TypeMinimumFlow(inLocale("15.04"));
    EXPECT_DOUBLE_EQ(m.MinimumFlow.edited, 150.4) << "kept as a real; the save rounds it";
    // 32768 is the stored form of zero flow, so -100 becomes 32668. 40000 would become 72768, more
    // than 16 bits hold, and leaves the earlier edit in place. The false argument selects the
    // minimum.
    m.FlowMinimum.loadRead(32768);
    m.TypeFlowLimit(false, QStringLiteral("-100"));
    EXPECT_EQ(m.FlowMinimum.edited, 32668);
    m.TypeFlowLimit(false, QStringLiteral("40000"));
    m.TypeFlowLimit(false, QStringLiteral("x"));
    EXPECT_EQ(m.FlowMinimum.edited, 32668) << "out of range and not a number leave it";

    // The decimal digits become the hexadecimal ones: "45" gives 0x45. An empty text or more than
    // 60 falls back to 60, and a negative number gives 0.
    const TextEdit blowBack[] = {
        {"", "60", 0x60}, {"75", "60", 0x60}, {"45", "45", 0x45}, {"-3", "0", 0x00}, {"7", "7", 0x07}};
    for (const TextEdit& c : blowBack) {
        EXPECT_EQ(m.TypeBlowBackTime(inLocale(c.typed)), inLocale(c.shown));
        EXPECT_EQ(m.BlowBackTime.edited, c.edited) << c.typed;
    }

    // A space between digit groups is accepted in both locales. The text has to be a number as a
    // whole: "12abc" gives 0, not its leading 12.
    m.TypeFileNumber(QStringLiteral("1 012"));
    EXPECT_EQ(m.FileNumber.edited, 1012);
    m.TypeFileNumber(QStringLiteral("12abc"));
    EXPECT_EQ(m.FileNumber.edited, 0) << "a text that is no number gives 0";
    // An unusable size goes back to 5 when the box loses focus, in the text as well as in the
    // edited value, so that the two agree.
    const TextEdit resultSize[] = {{"0", "5", 5}, {"2000", "5", 5}, {"x", "5", 5}, {"12", "12", 12}};
    for (const TextEdit& c : resultSize) {
        EXPECT_EQ(m.ResultSizeLostFocus(inLocale(c.typed)), inLocale(c.shown));
        EXPECT_EQ(m.ResultSizeMB.edited, c.edited) << c.typed;
    }
    m.TypeResultSize(true);
    EXPECT_TRUE(m.ResultSizeEnabled());

    m.TypeCh4Correction(inLocale("2.5"));
    EXPECT_EQ(m.Ch4CorrSetting[1], 250);
    EXPECT_EQ(m.TypeCh4Correction(QStringLiteral("x")), "0");
    EXPECT_EQ(m.Ch4CorrSetting[1], 0);
}

// The lower limit is 5 seconds in service mode and 10 otherwise. It has to hold for typed text,
// for the text after focus is lost and for a value the unit already holds.
TEST_P(MainSettingsFields, UserStoragePeriodIsAtLeastTenSecondsOnEveryPath) {
    for (const bool service : {false, true}) {
        SCOPED_TRACE(service);
        MainSettingsModel m(ctx);
        m.ServiceMode = service;
        const int least = service ? 5 : 10;
        m.TypeStoragePeriod(QStringLiteral("5"));
        EXPECT_EQ(m.StoragePeriod.edited, least) << "typed";
        EXPECT_EQ(m.StoragePeriodLostFocus(QStringLiteral("5")), service ? "5" : "10");
        m.StoragePeriod.loadRead(5);
        m.TakeEditedValues();
        EXPECT_EQ(m.StoragePeriod.edited, least) << "held by the unit";
        // Writing the edited copy directly goes round the controls. StoragePeriodToSave still
        // raises 3 to 10 for a user, while in service mode it passes the 3 on.
        m.StoragePeriod.edited = 3;
        EXPECT_EQ(m.StoragePeriodToSave(), service ? 3 : 10) << "whatever the edited copy holds";
    }
}

TEST_P(MainSettingsFields, FlagBitsChangeOneAtATime) {
    MainSettingsModel m(ctx);
    // 0xA0 has bits 5 and 7 set. Setting bits 1 and 0 adds 0x03 and gives 0xA3, so the flags
    // without a control here are written back as they were read.
    m.PumpFlags.loadRead(0xA0);
    m.TypePumpFlag(1, true);
    m.TypePumpFlag(0, true);
    EXPECT_EQ(m.PumpFlags.edited, 0xA3) << "bits 2..7 as read";
    m.Valve1.loadRead(0x03);
    // Starting at 0x03, setting bit 7 adds 0x80, and clearing bit 2, which was already clear,
    // changes nothing: 0x83.
    m.TypeValveFlag(1, 7, true);
    m.TypeValveFlag(1, 2, false);
    EXPECT_EQ(m.Valve1.edited, 0x83) << "bits 0 and 1 as read";
    m.AuxConditions.loadRead(0xF0);
    m.TypeAuxMode(1, true);
    EXPECT_EQ(m.AuxConditions.edited, 0xF2);
    // Valve2 was not loaded before this edit. It must not become known through one bit, since its
    // other seven bits would then pass for values of the unit.
    m.TypeValveFlag(2, 3, true);
    EXPECT_FALSE(m.Valve2.known) << "a bit edit leaves the byte's other bits to the read";
}

TEST_P(MainSettingsFields, DisplayEdits) {
    MainSettingsModel m(ctx);
    // The option index counts through the rows in threes: 5 is row 1, choice 2, and 21 is row 7,
    // choice 0. The purging mode uses the same remainder, so 4 gives 1.
    m.SelectDisplayMode(ModeGroup::MeasureAuxOdd, 5);
    EXPECT_EQ(m.ModeOdd[1].edited, 2);
    m.SelectDisplayMode(ModeGroup::Measure, 21);
    EXPECT_EQ(m.ModeM[7].edited, 0);
    m.SelectPurgingMode(4);
    EXPECT_EQ(m.PurgingMode.edited, 1);
    // The stored value is the reverse of the tick: a ticked box is 0, an unticked one 1.
    m.TypeAuxDisplay(2, true);
    EXPECT_EQ(m.AuxDisplay[2].edited, 0);
    // 255 is refused and the box goes to 0. A text that is no number stays in the box but is
    // stored as 0.
    const TextEdit times[] = {
        {"255", "0", 0}, {"12", "12", 12}, {"x", "x", 0}, {"0", "0", 0}, {"254.6", "254.6", 255}};
    for (const TextEdit& c : times) {
        EXPECT_EQ(m.TypeScreenTime(1, inLocale(c.typed)), inLocale(c.shown));
        EXPECT_EQ(m.ScreenTime12.edited, c.edited) << c.typed;
    }
    EXPECT_EQ(MainSettingsModel::DisplayRowsOffered(40), 1);
    EXPECT_EQ(MainSettingsModel::DisplayRowsOffered(45), 2);
    EXPECT_EQ(MainSettingsModel::DisplayRowsOffered(230), 8);
}

TEST_P(MainSettingsFields, DisplayRowsShowTheirAuxiliaryFramesByTheRules) {
    MainSettingsModel m(ctx);
    m.TypeCode = 230;
    // Start state of the cases below: configuration 0x1A, and a mask of 0xFFF7 with bit 3 cleared.
    // Row 0 shows variable 3 with its box ticked, row 1 a variable outside the auxiliary channel,
    // row 2 none.
    m.Configuration.loadRead(0x02 | 0x18);  // auxiliary path, twin split
    m.AuxMask.loadRead(0xFFFF & ~(1 << 3)); // variable 3 in the auxiliary channel
    m.DisplaySource[0].loadRead(3);
    m.DisplaySource[1].loadRead(4);
    m.DisplaySource[2].loadRead(255);
    m.AuxDisplay[0].loadRead(0);
    struct Case {
        const char* what;
        std::function<void(MainSettingsModel&)> change;
        int display;
        bool auxBox, measureFrame, auxFrames;
    };
    // The box needs the auxiliary path and a variable in the auxiliary channel; the measuring
    // frame needs the ticked box as well. The auxiliary frames follow another rule: twin details
    // switched on and a twin split configuration.
    const Case cases[] = {
        {"an auxiliary variable with its box ticked", [](auto&) {}, 0, true, true, false},
        {"a variable not in the auxiliary channel", [](auto&) {}, 1, false, false, false},
        {"no variable", [](auto&) {}, 2, false, false, false},
        {"the box unticked", [](auto& mm) { mm.TypeAuxDisplay(0, false); }, 0, true, false, false},
        {"without the auxiliary path", [](auto& mm) { mm.SelectGasRouteAux(0); }, 0, false, false, false},
        {"twin details on", [](auto& mm) { mm.TwinDisplaySet = true; }, 1, false, false, true},
        {"twin details on without twin split",
         [](auto& mm) {
             // The flag for twin details stays set here, so the frames have to disappear because
             // of the configuration alone.
             mm.TwinDisplaySet = true;
             mm.SelectDeviceConfiguration(1);
         },
         1, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case changes a copy, so that an unticked box or a removed path does not carry over
        // into the next case.
        MainSettingsModel copy = m;
        c.change(copy);
        const DisplayRowLayout row = copy.DisplayLayout(Copy::Edited, c.display);
        EXPECT_TRUE(row.offered);
        EXPECT_EQ(row.auxBoxVisible, c.auxBox);
        EXPECT_EQ(row.measureFrame, c.measureFrame);
        EXPECT_EQ(row.auxFrames, c.auxFrames);
    }
    // The Device copy is laid out from the values read, so it still has the twin split set at the
    // start.
    EXPECT_TRUE(m.TwinBoxVisible(Copy::Device));
    m.TypeCode = 41;
    EXPECT_FALSE(m.DisplayLayout(Copy::Device, 2).offered);
}

TEST_P(MainSettingsFields, ConfigurationOptionsChangeOnlyTheirBits) {
    MainSettingsModel m(ctx);
    // The twin split adds 0x18: 0xC5 becomes 0xDD. Later the auxiliary route sets bit 1 and the
    // working pressure clears bit 2, which gives 0xDB. Bits 0, 6 and 7 have to come through every
    // step.
    m.Configuration.loadRead(0xC5); // bits 0, 2, 6, 7; "Compact (RV2)"
    const auto marked = [&m](const QString& control) {
        for (const ChangeMark& mark : ChangeMarks()) {
            if (mark.control == control)
                return mark.changed(m);
        }
        // An unknown control name must fail the test by itself. The false returned below would
        // otherwise satisfy the EXPECT_FALSE checks even if the name were misspelt.
        ADD_FAILURE() << control.toStdString();
        return false;
    };
    m.SelectDeviceConfiguration(TwinSplitOption);
    EXPECT_EQ(m.Configuration.edited, 0xDD);
    EXPECT_EQ(MainSettingsModel::DeviceConfigurationOption(m.Configuration.edited), TwinSplitOption);
    EXPECT_TRUE(marked(QStringLiteral("optDevConfiguration(2)")));
    EXPECT_FALSE(marked(QStringLiteral("optDevConfiguration(0)"))) << "marked: the chosen one only";
    m.SelectGasRouteAux(1);
    m.SelectWorkingPressure(0);
    EXPECT_EQ(m.Configuration.edited, 0xDB);
    EXPECT_TRUE(marked(QStringLiteral("optGasRouteTypeAux(1)")));
    EXPECT_FALSE(marked(QStringLiteral("optGasRouteTypeAux(0)")));
    EXPECT_TRUE(marked(QStringLiteral("optGasRouteTypePress(0)")));
    m.SelectDeviceConfiguration(0);
    EXPECT_FALSE(marked(QStringLiteral("optDevConfiguration(0)"))) << "back to the unit's configuration";
    // 0x08 is one of the two twin split bits alone, which matches no option, so the answer is -1.
    // Selecting -1 in turn must leave the configuration as it is.
    EXPECT_EQ(MainSettingsModel::DeviceConfigurationOption(0x08), -1);
    m.SelectDeviceConfiguration(-1);
    EXPECT_EQ(m.Configuration.edited & DeviceConfigurationMask, 0) << "no option: unchanged";

    m.TypePressureLimit(inLocale("-1.55"));
    EXPECT_EQ(m.PressureLimit.edited, -16) << "tenths, half to even";
}

TEST_P(MainSettingsFields, NoCarriesNoxInTheAuxiliaryRows) {
    MainSettingsModel m(ctx);
    m.RowPresent.fill(true);
    m.Configuration.loadRead(0x02);
    m.AuxMask.loadRead(0xFFFF);
    // Choosing row 4 clears its own bit 0x10 and the NOx bit 0x40, together 0x50, which leaves
    // 0xFFAF. The cut-off set next is carried from row 4 to row 6 in the same way.
    m.TypeAuxVariable(4, true);
    EXPECT_EQ(m.AuxMask.edited, 0xFFFF & ~0x50);
    m.TypeCutOff(4, true);
    EXPECT_TRUE(m.CutOff[6].edited);
    EXPECT_FALSE(m.AuxRowEnabled(Copy::Edited, 6)) << "NOx follows NO";
    EXPECT_TRUE(m.AuxRowEnabled(Copy::Edited, 5));

    // The masked text still has a blank place, so the 600 seconds passed along are ignored until
    // the text is complete: 00:10:00 is ten minutes, or 600.
    m.TypeAuxTime(false, QStringLiteral("00:1_:00"), 600);
    EXPECT_EQ(m.AuxMeasureTime.edited, 0) << "still typing";
    m.TypeAuxTime(false, QStringLiteral("00:10:00"), 600);
    EXPECT_EQ(m.AuxMeasureTime.edited, 600);
}

// A row is unusable if its variable is absent, as row 5 here, or if the auxiliary path is missing,
// which affects all rows. Taking the control's state for such a row would clear a cut-off the user
// could not see or change, and mark the page.
TEST_P(MainSettingsFields, CutOffOfARowThatCannotBeUsedIsKeptAsRead) {
    MainSettingsModel m(ctx);
    m.RowPresent.fill(true);
    m.RowPresent[5] = false;
    for (const int configuration : {0x02, 0x00}) { // without the auxiliary path no row can be used
        m.Configuration.loadRead(configuration);
        for (int row = 0; row < AuxRowCount; ++row)
            m.CutOff[row].loadRead(true);
        m.TakeEditedValues();
        for (int row = 0; row < AuxRowCount; ++row)
            EXPECT_TRUE(m.CutOff[row].edited) << configuration << " row " << row;
        EXPECT_TRUE(m.ChangedPages(PageVisibility(230, false, false)).empty()) << "nothing marked";
    }
}

TEST_P(MainSettingsFields, ThresholdsInTheVariablesScale) {
    centralUnit();
    MainSettingsModel m = opened();
    m.RowName[0] = BlockTableName(ctx, 0);
    // One decimal makes the raw 250 read as 25.0 and the typed 12.3 become 123. Typing 4000 would
    // need 40000, above the 32767 of a signed 16-bit cell, and is refused.
    var(0).Decimals = 1;
    EXPECT_EQ(m.ThresholdText(ctx, Copy::Device, 0), inLocale("25.0"));
    EXPECT_EQ(m.ThresholdText(ctx, Copy::Device, 1), "---");
    EXPECT_TRUE(m.TypeThreshold(ctx, 0, inLocale("12.3")));
    EXPECT_DOUBLE_EQ(m.Threshold[0].edited, 123);
    EXPECT_FALSE(m.TypeThreshold(ctx, 0, QStringLiteral("4000"))) << "40000 does not fit the cell";
    EXPECT_FALSE(m.TypeThreshold(ctx, 0, QStringLiteral("x")));
    EXPECT_DOUBLE_EQ(m.Threshold[0].edited, 123) << "a refused threshold leaves the value";
    m.SelectGasRouteAux(0);
    EXPECT_EQ(m.ThresholdText(ctx, Copy::Edited, 0), "123") << "the raw number without the auxiliary path";
}

// ---- Change marking and pages ----

TEST_P(MainSettingsFields, AChangeColoursItsPageUnlessOnlyATextBoxMarksIt) {
    MainSettingsModel m(ctx);
    m.TypeCode = 230;
    const auto visible = PageVisibility(230, true, true);
    // These two edits do change the edited copy, but ChangedPages leaves them out, so
    // UnsavedChanges does not report them either.
    m.TypeBlowBackTime(QStringLiteral("30"));
    m.TypeScreenTime(0, QStringLiteral("7"));
    EXPECT_TRUE(m.ChangedPages(visible).empty()) << "their text boxes do not colour the tree";
    EXPECT_FALSE(m.UnsavedChanges(visible));
    m.TypeFuelName(QStringLiteral("Wood"));
    // The fuel name marks tab 3 and the CH4 correction tab 18. Without service level tab 18 is not
    // offered, and the same edit then no longer counts.
    m.TypeCh4Correction(QStringLiteral("1"));
    EXPECT_EQ(m.ChangedPages(visible), (std::vector<int>{3, 18}));
    EXPECT_EQ(m.ChangedPages(PageVisibility(230, false, true)), std::vector<int>{3}) << "page 92 not offered";
    // The fuel name was not loaded, so its read text is empty; blanks trim to the same and the
    // mark goes away.
    m.TypeFuelName(QStringLiteral("  "));
    EXPECT_EQ(m.ChangedPages(PageVisibility(230, false, true)), std::vector<int>{})
        << "texts compare trimmed";

    // Every marked control is named once and sits on a page.
    std::set<QString> names;
    for (const ChangeMark& mark : ChangeMarks()) {
        // insert reports false for a name already in the set, which catches two marks for one
        // control.
        EXPECT_TRUE(names.insert(mark.control).second) << mark.control.toStdString();
        EXPECT_TRUE(mark.tab >= 0 && mark.tab < PageCount);
    }
}

// The numbers are tab indices. Of the types tried here, tab 8 appears for type 28 alone. Tabs 12
// and 13 need the service level, and tab 18 needs both the service level and the TCD sensor.
TEST(MainSettingsPages, OfferedByTypeServiceLevelAndTcdSensor) {
    const auto tabs = [](int type, bool service, bool tcd) {
        std::vector<int> offered;
        const auto visible = PageVisibility(type, service, tcd);
        for (int tab = 0; tab < PageCount; ++tab) {
            if (visible[tab])
                offered.push_back(tab);
        }
        return offered;
    };
    EXPECT_EQ(tabs(41, true, true), (std::vector<int>{6, 9, 10, 15, 16}));
    EXPECT_EQ(tabs(230, true, false),
              (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17}));
    EXPECT_EQ(tabs(230, true, true).back(), 18);
    EXPECT_EQ(tabs(230, false, true), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 14, 15, 16, 17}));
    EXPECT_EQ(tabs(28, true, true),
              (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}));
    // Tab index and page number are different counts: tab 17 is page 15, and tab 13 is page 91.
    // The text key of a tab can also depend on the type, as tab 6 shows.
    EXPECT_EQ(PageNumber(17), 15);
    EXPECT_EQ(PageNameKey(6, 41), "TxtMSP_66");
    EXPECT_EQ(PageNameKey(6, 230), "TxtMSP_6");
    AppContext ctx;
    EXPECT_EQ(PageName(ctx, 13, 230), "91") << "the page number when the dictionary has no text";
}

// ChooseRs485Address takes the list index, which is the address minus one, and returns true if the
// address is already taken. The unit itself has address 2, and a second one is placed at 5.
TEST_P(MainSettingsFields, NewRs485AddressIsProbedFirst) {
    centralUnit();
    scenario.units().centralUnit(5);
    MainSettingsModel m = opened();
    sim.clearFrames();
    EXPECT_TRUE(m.ChooseRs485Address(ctx, 4)) << "a unit answers at address 5";
    // The probe carries the address in the upper half of its second byte: 5 * 16 = 0x50.
    EXPECT_EQ(sim.frameBytes().at(0), Bytes({9, 0x50, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(m.Rs485Address.edited, 2) << "back to the unit's own";
    EXPECT_FALSE(ls().LinkFailed);

    // Silence means the address is free, so the choice is kept as an edit and marks tab 16.
    EXPECT_FALSE(m.ChooseRs485Address(ctx, 6)) << "address 7 is free";
    EXPECT_EQ(m.Rs485Address.edited, 7);
    EXPECT_EQ(m.ChangedPages(PageVisibility(230, false, false)), std::vector<int>{16});
    // No answer is what a free address gives: it does not stand in the way of the save.
    MainSettingsModel saved = m;
    EXPECT_TRUE(SaveMainSettings(ctx, saved).ok);
    // The saved cell holds the address times 16, so 7 is stored as 112.
    EXPECT_EQ(sim.cell(0, 0, 5)[3], 7 * 16);

    // Index 1 is address 2, the unit's own. A probe there would be answered by the unit itself and
    // look like a conflict, so no frame may be sent.
    sim.clearFrames();
    EXPECT_FALSE(m.ChooseRs485Address(ctx, 1));
    EXPECT_TRUE(sim.frameBytes().empty()) << "the unit's own address is not probed";
    // Address 0 has no place in the list and gives -1; address 15 is at index 14.
    EXPECT_EQ(MainSettingsModel::AddressListIndex(0), -1);
    EXPECT_EQ(MainSettingsModel::AddressListIndex(15), 14);
}

// Runs every MainSettingsFields test once for each entry of TestLocales. The plain TEST cases
// above do not depend on the locale parameter and run once.
INSTANTIATE_TEST_SUITE_P(Locales, MainSettingsFields, ::testing::ValuesIn(TestLocales), LocaleName);

} // namespace
