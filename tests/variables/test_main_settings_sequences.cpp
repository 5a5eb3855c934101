// The main settings' reading and saving sequences against the simulated analyser: what a save puts on
// the wire for each kind of unit, where a failure stops it, and what a failed read keeps from a save.
#include "MainSettingsFixture.h"
#include "SimAddressing.h"
#include "core/AppNotifier.h"
#include "core/Conversions.h"
#include "core/IniFiles.h"
#include "core/Lang.h"
#include "link/Commands.h"

#include <QFile>

using namespace tervo;
using namespace tervo::test;

namespace {

// The frames of a save, in the order of the numbered steps: the fuel name ("Propane" after the edit),
// the fuel parameters and the factors as read, then by unit type.
std::vector<StepFrame> CommonStart() {
    std::vector<StepFrame> f{
        {0, W19(20, 'P', 'r', 'o', 'p')},     {0, W19(21, 'a', 'n', 'e', ' ')},
        {0, W19(22, ' ', ' ', ' ', ' ')},     {1, W19(23, ' ', ' ', ' ', ' ')},
        {1, W19(24, ' ', ' ', ' ', ' ')},     {2, W19(25, 118, 0, 0x68, 0x01)},
        {2, W19(26, 0x74, 0x0E, 60, 0)},      {2, W19(27, 10, 0, 3, 0)},
        {2, W19(28, 0x1A, 0x04, 0xB9, 0x03)}, {2, W19(29, 0, 7, 0xD2, 0x0C)}, // gaseous; byte 1 as read
    };
    for (int i = 0; i < 16; ++i)
        f.push_back({3, W19(533 + i, UnitMgFactors[i] & 0xFF, UnitMgFactors[i] >> 8, 0, 0)});
    return f;
}

// What follows step A on every unit: memory card, file number and valves, display sources (display 7
// edited to variable 10).
void CommonEnd(std::vector<StepFrame>& f) {
    f.push_back({192, W19(61, 30, 0, 1, 0)});
    f.push_back({193, W19(14, 12, 0, 0, 0)});
    f.push_back({193, W16(33, 0, 0x84)});
    f.push_back({193, W16(33, 1, 0x03)});
    f.push_back({194, W19(62, 3, 4, 255, 8)});
    f.push_back({194, W19(63, 255, 255, 255, 10)});
}

// A central unit of type 230 with the NO share typed as 96.6 %, the pump capacity set to 120 and the
// odd-cycle mode of display 1 set to OFF.
std::vector<StepFrame> CentralUnitSave() {
    auto f = CommonStart();
    const std::vector<StepFrame> middle{
        {7, W16(2, 1, 254)},
        {7, W16(49, 0, 250)},
        {7, W16(49, 1, 0)},
        {8, W19(69, 0xE4, 0x25, 84, 0)}, // 9700, 0.84
        {8, R17(67)},
        {8, W19(67, 0x11, 0x22, 5, 10)}, // bytes 0 and 1 as the unit holds them
        {9, W19(65, 85, 0, 0, 0)},
        {10, W16(67, 0, 0x11)}, // purging mode and display 0's even-cycle mode not edited: as read
        {10, W16(67, 1, 0x22)},
        {10, W16(51, 0, 0x45)},
        {10, W16(0, 3, 0x1A)},
        {11, W18(71, 0, 500 + 32768)},
        {11, W16(68, 0, 0xE7)}, // not edited: NOx (bit 6) stays as read
        {13, W16(68, 1, 0xFF)},
        {14, W19(126, 0x30, 0x02, 0x00, 0)},
        {15, W19(127, 0x00, 0x00, 0x01, 0)},
        {15, W16(128, 0, 0x03)},
        {16, W18(128, 1, 0x0111)},
        {17, W18(129, 0, 250 + 32768)},
    };
    f.insert(f.end(), middle.begin(), middle.end());
    for (int i = 1; i < 12; ++i)
        f.push_back({17, W18(129 + i, 0, 65535)});
    f.push_back({17, W19(52, 1, 0, 0x12, 255)});
    f.push_back({17, W19(53, 1, 2, 0x20, 255)});
    for (int i = 2; i < 8; ++i)
        f.push_back({17, W19(52 + i, 1, 2, 0x00, 255)});
    f.push_back({18, W19(2, 120, 0x01, 150, 0)});
    f.push_back({181, Store()});
    f.push_back({191, W19(66, 0xF0, 0x8A, 100, 85)});
    CommonEnd(f);
    return f;
}

// A stand-alone analyser of type 41 moved to RS485 address 3.
std::vector<StepFrame> Standalone41Save() {
    auto f = CommonStart();
    f.push_back({6, W19(2, 120, 0x84, 200, 0)});
    f.push_back({19, W19(54, 0x9C, 0x7F, 0x90, 0x81)});
    f.push_back({20, Store()});
    f.push_back({21, W16(5, 3, 0x30)});
    CommonEnd(f);
    return f;
}

// A stand-alone analyser of type 40 moved to RS485 address 3.
std::vector<StepFrame> Standalone40Save() {
    auto f = CommonStart();
    f.push_back({6, W16(74, 0, 4)}); // the purging mode is not edited: as read
    f.push_back({6, W16(2, 2, 0x55)});
    f.push_back({6, W16(2, 3, 90)});
    f.push_back({6, W16(2, 1, 0x84)});
    f.push_back({6, Store()});
    f.push_back({6, W16(5, 3, 0x30)});
    CommonEnd(f);
    return f;
}

std::vector<QByteArray> FramesOf(const std::vector<StepFrame>& golden, size_t count) {
    std::vector<QByteArray> frames;
    for (size_t i = 0; i < count; ++i)
        frames.push_back(golden[i].second);
    return frames;
}

// The kinds of unit of the golden lists.
struct SaveCase {
    const char* name;
    int type;
    std::vector<StepFrame> (*golden)();
};
const SaveCase SaveCases[] = {
    {"CentralUnit", 230, CentralUnitSave},
    {"Standalone41", 41, Standalone41Save},
    {"Standalone40", 40, Standalone40Save},
};

class MainSettingsSave : public MainSettingsTest {
protected:
    // Opens the unit and makes the edits of the golden lists.
    MainSettingsModel openAndEdit(const SaveCase& c) {
        if (c.type == 230)
            centralUnit(c.type);
        else
            standaloneUnit(c.type);
        MainSettingsModel m = opened();
        m.TypeFuelName(QStringLiteral("Propane"));
        m.TypeDisplaySource(7, 10);
        if (c.type == 230) {
            m.TypeNoShare(FormatNumber(96.6, 1, false)); // as the user's locale writes it
            m.TypePumpCapacity(120);
            m.SelectDisplayMode(ModeGroup::MeasureAuxOdd, 3 * 1 + 2);
        } else {
            m.Rs485Address.type(3);
        }
        sim.clearFrames();
        return m;
    }
};

// The golden save runs in an English and a comma locale.
class MainSettingsSaveInLocales : public InEachLocale<MainSettingsSave> {};

TEST_P(MainSettingsSaveInLocales, WritesEveryCellInTheOrderOfItsSteps) {
    for (const SaveCase& c : SaveCases) {
        SCOPED_TRACE(c.name);
        MainSettingsModel m = openAndEdit(c);
        const MainSettingsSaveResult result = SaveMainSettings(ctx, m);
        EXPECT_TRUE(result.ok) << result.error.toStdString();
        const auto golden = c.golden();
        EXPECT_EQ(sim.frameBytes(), FramesOf(golden, golden.size()));
        EXPECT_EQ(saveStep(), "22");
        EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, MainSettingsSaveInLocales, ::testing::ValuesIn(TestLocales), LocaleName);

// A failure injected at each exchange of the save: the save reports that exchange's step and sends
// nothing after it.
class MainSettingsSaveFailure : public MainSettingsSave,
                                public ::testing::WithParamInterface<std::tuple<int, size_t>> {};

TEST_P(MainSettingsSaveFailure, StopsAtTheFailedExchangeWithItsStep) {
    const auto [caseIndex, failing] = GetParam();
    const SaveCase& c = SaveCases[caseIndex];
    const auto golden = c.golden();
    ASSERT_LT(failing, golden.size());
    MainSettingsModel m = openAndEdit(c);
    // From that exchange on the unit answers with a wrong command echo.
    sim.addStandingFault(
        {.kind = sim::FaultKind::WrongEcho, .frames = -1, .after = static_cast<int>(failing)});

    const MainSettingsSaveResult result = SaveMainSettings(ctx, m);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.unreadPages.empty());
    EXPECT_EQ(saveStep(), QString::number(golden[failing].first));
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);

    const auto frames = sim.frameBytes();
    ASSERT_GT(frames.size(), failing);
    EXPECT_EQ(std::vector<QByteArray>(frames.begin(),
                                      std::next(frames.begin(), static_cast<std::ptrdiff_t>(failing))),
              FramesOf(golden, failing));
    for (size_t i = failing; i < frames.size(); ++i)
        EXPECT_EQ(frames[i], golden[failing].second) << "only the failed exchange is sent again";
}

std::vector<std::tuple<int, size_t>> EveryExchange() {
    std::vector<std::tuple<int, size_t>> params;
    for (int c = 0; c < static_cast<int>(std::size(SaveCases)); ++c) {
        const size_t count = SaveCases[c].golden().size();
        for (size_t i = 0; i < count; ++i)
            params.emplace_back(c, i);
    }
    return params;
}

INSTANTIATE_TEST_SUITE_P(EveryExchange, MainSettingsSaveFailure, ::testing::ValuesIn(EveryExchange()),
                         [](const ::testing::TestParamInfo<std::tuple<int, size_t>>& info) {
                             return std::string(SaveCases[std::get<0>(info.param)].name) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });

// Bytes no box of the window can show, or that no setting holds: opened and saved with no edit, the
// unit holds after a power cycle every cell as it held it before.
TEST_F(MainSettingsSave, SaveWithNoEditWritesBackWhatWasRead) {
    const std::vector<std::pair<int, sim::Cell>> odd{
        {20, {' ', 'G', 'a', 's'}}, // a fuel name the box shows trimmed, ended by zeros
        {21, {0, 0, 0, 0}},
        {22, {0, 0, 0, 0}},
        {23, {0, 0, 0, 0}},
        {24, {0, 0, 0, 0}},
        {14, {12, 0, 0x5A, 0xA5}}, // bytes 2 and 3 hold nothing of the window
        {29, {5, 7, 0xD2, 0x0C}},  // a fuel kind that is neither 0 nor 1
        {51, {0x9A, 0, 0, 0}},     // a blow-back byte that is no time of 0..60 s
        {52, {7, 9, 0xB3, 0x44}},  // modes above 2
        {53, {0, 3, 0x4F, 0}},
        {61, {30, 0, 7, 9}}, // storage flag 7
        {65, {3, 4, 5, 6}},  // CO2 from O2 neither on nor off
        {66, {0xF0, 0x8A, 255, 7}},
        {67, {0x33, 0x44, 0, 255}},     // screen times 0 and 255
        {68, {0x10, 0xFF, 0, 0}},       // NO in the auxiliary channel without NOx
        {69, {0xE0, 0x2E, 0x94, 0x11}}, // NO share 120.00 %, Pitot factor 45.00
        {126, {0x9F, 0xAA, 0x30, 5}},   // no BCD time
        {128, {0x03, 0x11, 0xF1, 0}},   // bits above the twelve rows
        {74, {4, 0, 0, 0}},             // a purging mode above 2
    };
    for (const int type : {230, 41, 40}) {
        SCOPED_TRACE(type);
        if (type == 230)
            centralUnit(type);
        else
            standaloneUnit(type);
        sim.configure([&odd](sim::SimModel& model) {
            for (const auto& [cell, bytes] : odd)
                model.setCell(0, 0, cell, bytes);
            model.setCell(0, 0, 2, {255, 0x01, 150, 0x55}); // a pump capacity the up-down cannot show
        });
        sim.powerCycle();
        std::vector<sim::Cell> before;
        for (int cell = 0; cell < 600; ++cell)
            before.push_back(sim.storedCell(0, 0, cell));

        MainSettingsModel m = opened();
        EXPECT_FALSE(m.UnsavedChanges(PageVisibility(type, true, true)));
        const MainSettingsSaveResult result = SaveMainSettings(ctx, m);
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        ASSERT_TRUE(SendStoreSettings(ctx));
        for (int cell = 0; cell < 600; ++cell)
            EXPECT_EQ(sim.storedCell(0, 0, cell), before[size_t(cell)]) << "cell " << cell;
    }
}

// Whether the save goes on is what its own exchanges get: a link marked failed by an earlier exchange
// refuses nothing, and a unit that answers nothing stops the save at its first write.
TEST_F(MainSettingsSave, ItsOwnExchangesDecideNotTheLinksMark) {
    {
        SCOPED_TRACE("link marked failed, unit answering");
        MainSettingsModel m = openAndEdit(SaveCases[0]);
        ls().LinkFailed = true;
        const MainSettingsSaveResult result = SaveMainSettings(ctx, m);
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(saveStep(), "22");
        EXPECT_EQ(sim.frameBytes(), FramesOf(CentralUnitSave(), CentralUnitSave().size()));
    }
    {
        SCOPED_TRACE("no answer at all");
        MainSettingsModel m = openAndEdit(SaveCases[0]);
        ctx.get<MainSettingsState>().SaveStep = QStringLiteral("17");
        sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = -1});
        const MainSettingsSaveResult result = SaveMainSettings(ctx, m);
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.unitAnswered) << "nothing written: the window keeps the edits";
        EXPECT_EQ(saveStep(), "0");
        for (const QByteArray& f : sim.frameBytes())
            EXPECT_EQ(f, W19(20, 'P', 'r', 'o', 'p')) << "nothing after the first write";

        ctx.ui().clearShown();
        ReportSaveFailure(ctx, m, result);
        ASSERT_EQ(ctx.ui().shown().size(), 1);
        EXPECT_EQ(ctx.ui().shown()[0].textKey, "TxtMsg_049");
        EXPECT_EQ(ctx.ui().shown()[0].title, "TxtMSet_001 0") << "the step follows the title after a blank";
        EXPECT_EQ(ctx.ui().shown()[0].icon, MsgIcon::Critical);
    }
}

TEST_F(MainSettingsSave, ValueThatDoesNotFitItsCellEndsTheSaveAtItsStep) {
    struct Case {
        const char* what;
        std::function<void(MainSettingsModel&)> edit;
        int step;
    };
    const Case cases[] = {
        {"negative CO2 max",
         [](auto& m) { m.TypeFuelParameter(FuelParameter::Co2Max, QStringLiteral("-1")); }, 2},
        {"file number above 16 bits", [](auto& m) { m.TypeFileNumber(QStringLiteral("70000")); }, 193},
        {"CH4 correction above 16 bits", [](auto& m) { m.TypeCh4Correction(QStringLiteral("700")); }, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MainSettingsModel m = openAndEdit(SaveCases[0]);
        c.edit(m);
        const MainSettingsSaveResult result = SaveMainSettings(ctx, m);
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.error.isEmpty());
        EXPECT_FALSE(result.unitAnswered);
        EXPECT_EQ(saveStep(), QString::number(c.step));
        // Found before the first write: the unit holds no part of a save it could not take whole.
        EXPECT_TRUE(sim.frameBytes().empty());
    }
}

TEST_F(MainSettingsSave, NewAddressInNetworkModeMovesTheUnitAndLaterFramesFollowIt) {
    ls().NetworkMode = true;
    centralUnit();
    sim::InstallAddressing(scenario.units());
    sim.setCell(0, 0, 5, {0, 0, 0, 0}); // device 0 (the unit takes the address byte when it stores)
    ls().UnitTable[0][1][0] = 17;
    MainSettingsModel m = opened();
    m.Rs485Address.type(3);
    sim.clearFrames();
    int statusBarRefreshes = 0;
    QObject::connect(&ctx.notifier(), &AppNotifier::UpdateStatusBar, [&](bool) { ++statusBarRefreshes; });

    ASSERT_TRUE(SaveMainSettings(ctx, m).ok);
    const auto frames = sim.frameBytes();
    const auto at = std::find(frames.begin(), frames.end(), W16(5, 3, 0x30));
    ASSERT_NE(at, frames.end());
    EXPECT_EQ(*(at + 1), Store()) << "stored at the old address";
    EXPECT_EQ(static_cast<uint8_t>(frames.back().at(1)), 0x30) << "the display sources go to device 3";
    EXPECT_EQ(ls().DeviceNumber, 3);
    EXPECT_EQ(ls().CurrentAddress, 0x30);
    EXPECT_EQ(ls().UnitTable[3][0][0], 230);
    EXPECT_EQ(ls().UnitTable[3][1][0], 17);
    EXPECT_EQ(ls().UnitTable[0][0][0], 255);
    EXPECT_EQ(ls().UnitTable[0][1][0], 255);
    EXPECT_EQ(statusBarRefreshes, 1);
}

TEST_F(MainSettingsSave, IniValuesAreWrittenAlongside) {
    ctx.get<clsLang>().intCharset = 204;
    centralUnit();
    SaveIni(ctx, QStringLiteral("MainSettings"), QStringLiteral("MS_FuelName"), QStringLiteral("Газ"));
    MainSettingsModel m = opened();
    EXPECT_EQ(m.FuelName.read, "Газ") << "the name kept in the INI file, not the unit's";
    EXPECT_FALSE(m.FuelName.changed());
    m.TypeFuelName(QStringLiteral("Пропан"));
    m.TypeAuxDisplay(2, true);
    m.TwinDisplaySet = true;
    m.TypeResultSize(true);
    m.ResultSizeLostFocus(QStringLiteral("12"));
    sim.clearFrames();
    ASSERT_TRUE(SaveMainSettings(ctx, m).ok);

    const auto ini = [this](const char* key) {
        return ReadIni(ctx, QStringLiteral("MainSettings"), QLatin1String(key), QStringLiteral("-"));
    };
    EXPECT_EQ(ini("MS_FuelName"), "Пропан");
    QFile file(dataDir.filePath(QStringLiteral("tervo.ini")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(
        QString::fromUtf8(file.readAll()).contains(QStringLiteral("MS_FuelName=Пропан              \n")))
        << "20 characters, blanks included";
    EXPECT_EQ(ini("AUXdisplaySet_2"), "0");
    EXPECT_EQ(ini("AUXdisplaySet_3"), "1");
    EXPECT_EQ(ini("TwinDisplaySet"), "1");
    EXPECT_EQ(ini("ResultSize"), "1");
    EXPECT_EQ(ini("ResultSizeMB"), "12");
    EXPECT_EQ(ini("ResultHead"), "1");
    // The unit gets the name in the Cyrillic code page.
    EXPECT_EQ(sim.frameBytes().at(0), W19(20, 0xCF, 0xF0, 0xEE, 0xEF));
}

// ---- Reading ----

// The read tests run in an English and a comma locale.
class MainSettingsRead : public InEachLocale<MainSettingsTest> {};

TEST_P(MainSettingsRead, ReadsTheCellsOfEachUnitTypeInOrder) {
    struct Case {
        int type;
        std::vector<int> afterFactors; // cells read after the fuel cells and the factors
    };
    const std::vector<int> displays{62, 63, 52, 53, 54, 55, 56, 57, 58, 59};
    const std::vector<int> service{0,   71,  68,  126, 127, 128, 129, 130, 131,
                                   132, 133, 134, 135, 136, 137, 138, 139, 140};
    const auto join = [](std::initializer_list<std::vector<int>> parts) {
        std::vector<int> all;
        for (const auto& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    const std::vector<int> working{33, 49, 69, 67, 65, 66};
    const Case cases[] = {
        {230, join({{61, 14, 2}, working, displays, service, {5, 51}})},
        {28, join({{61, 14, 13, 2}, working, displays, service, {5, 51}})},
        {41, join({{61, 14, 2, 54}, working, displays, {74}, service, {5, 51}})},
        {40, join({{61, 14, 2}, working, displays, {74}, service, {5, 51}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        centralUnit(c.type);
        sim.clearFrames();
        opened();
        std::vector<QByteArray> expected;
        for (int cell = 20; cell <= 29; ++cell)
            expected.push_back(R17(cell));
        for (int cell = 533; cell <= 548; ++cell)
            expected.push_back(R17(cell));
        for (const int cell : c.afterFactors)
            expected.push_back(R17(cell));
        EXPECT_EQ(sim.frameBytes(), expected);
    }
}

TEST_P(MainSettingsRead, ReadStopsAtAFailedStopPointAndTheRestStaysUnknown) {
    centralUnit();
    scenario.silenceCellRead(0, 0, 26);
    MainSettingsModel m(ctx);
    EXPECT_FALSE(ReadMainSettings(ctx, m));
    EXPECT_TRUE(m.FuelName.known);
    EXPECT_TRUE(m.fuel(FuelParameter::Co2Max).known);
    EXPECT_FALSE(m.fuel(FuelParameter::A1).known);
    EXPECT_FALSE(m.MgFactors[0].known);
    EXPECT_FALSE(m.Rs485Address.known);
    EXPECT_EQ(sim.frameCount(), 6u + 2u) << "cell 26 is tried twice, nothing is read after it";
}

// A read that fails where the sequence goes on: the settings of that cell stay unknown, and a save
// that would write them refuses, naming their page, before it writes anything.
struct UnreadCase {
    int type;
    int cell;
    std::vector<int> pages; // tab indexes the save names
};
class MainSettingsUnread : public MainSettingsTest, public ::testing::WithParamInterface<UnreadCase> {};

TEST_P(MainSettingsUnread, FailedReadIsNoDataAndBlocksTheSaveOfItsPage) {
    const UnreadCase& c = GetParam();
    if (IsStandaloneType(c.type))
        standaloneUnit(c.type);
    else
        centralUnit(c.type);
    scenario.silenceCellRead(0, 0, c.cell);
    MainSettingsModel m(ctx);
    m.RowPresent.fill(true);
    EXPECT_TRUE(ReadMainSettings(ctx, m)) << "not a stop point: the reading goes on";
    m.TakeEditedValues();
    EXPECT_EQ(UnreadPagesForSave(m), c.pages);

    sim.clearFrames();
    const MainSettingsSaveResult result = SaveMainSettings(ctx, m);
    EXPECT_EQ(result.ok, c.pages.empty());
    EXPECT_EQ(result.unreadPages, c.pages);
    if (c.pages.empty())
        return;
    EXPECT_TRUE(sim.frameBytes().empty()) << "nothing is written";
    ReportSaveFailure(ctx, m, result);
    ASSERT_EQ(ctx.ui().shown().size(), 1);
    EXPECT_EQ(ctx.ui().shown()[0].textKey, "TxtMSet_NotRead");
    EXPECT_EQ(ctx.ui().shown()[0].text,
              QStringLiteral("TxtMSet_NotRead\n") + PageNameKey(c.pages[0], c.type));
}

INSTANTIATE_TEST_SUITE_P(
    Cells, MainSettingsUnread,
    ::testing::Values(UnreadCase{230, 129, {14}}, // a threshold: auxiliary channel
                      UnreadCase{230, 68, {13}},  // the auxiliary mask: device configuration
                      UnreadCase{230, 56, {10}},  // a display mode
                      UnreadCase{230, 61, {9}},   // the memory card
                      UnreadCase{230, 0, {13}},   // the configuration byte
                      UnreadCase{41, 54, {6}},    // the flow limits of a stand-alone analyser
                      UnreadCase{41, 126, {}}),   // not written on a stand-alone analyser
    [](const ::testing::TestParamInfo<UnreadCase>& info) {
        return "Type" + std::to_string(info.param.type) + "Cell" + std::to_string(info.param.cell);
    });

TEST_P(MainSettingsRead, FailedThresholdReadKeepsItsValue) {
    centralUnit();
    scenario.silenceCellRead(0, 0, 129);
    MainSettingsModel m = opened();
    EXPECT_EQ(m.Threshold[0].read, 0) << "not the 255s of the failed read";
    EXPECT_FALSE(m.Threshold[0].known);
    EXPECT_TRUE(m.Threshold[1].known);
}

TEST_P(MainSettingsRead, TypedValuesMayBeSavedWhereTheReadFailed) {
    centralUnit();
    scenario.silenceCellRead(0, 0, 61);
    MainSettingsModel m = opened();
    EXPECT_EQ(UnreadPagesForSave(m), std::vector<int>{9});
    m.TypeDataStorage(true);
    m.TypeStoragePeriod(QStringLiteral("60"));
    m.TypeFileNumber(QStringLiteral("1"));
    EXPECT_TRUE(UnreadPagesForSave(m).empty());
}

TEST_P(MainSettingsRead, AfterAStoppedSaveTheReadShowsWhatTheUnitHolds) {
    centralUnit();
    MainSettingsModel m = opened();
    m.TypeFuelParameter(FuelParameter::Co2Max, inLocale("12.5"));
    m.TypeMgFactor(15, QStringLiteral("2"));
    // Fails at the first factor: the fuel parameters went through.
    sim.addStandingFault({.kind = sim::FaultKind::WrongEcho, .frames = -1, .after = 10});
    EXPECT_FALSE(SaveMainSettings(ctx, m).ok);
    EXPECT_EQ(saveStep(), "3");
    sim.clearFaults();
    ls().LinkFailed = false;
    MainSettingsModel again = opened();
    EXPECT_EQ(again.fuel(FuelParameter::Co2Max).read, 125);
    EXPECT_EQ(again.MgFactors[15].read, 1339);
}

TEST_P(MainSettingsRead, SensorConditionIsWrittenAtOnceAndReadBack) {
    centralUnit(28);
    MainSettingsModel m = opened();
    sim.clearFrames();
    EXPECT_TRUE(WriteSensorCondition(ctx, m, true));
    EXPECT_EQ(sim.frameBytes(), (std::vector<QByteArray>{W16(13, 1, 85), R17(13)})) << "no store command";
    EXPECT_EQ(sim.cell(0, 0, 13)[1], 85);

    // A unit that keeps a value of its own: the read-back differs.
    sim.configure([](sim::SimModel& model) {
        model.setHandler(16, [](sim::SimModel& mm, const QByteArray& f, const QString& line) {
            QByteArray other = f;
            other[5] = 1;
            return mm.answerBuiltIn(other, line);
        });
    });
    EXPECT_FALSE(WriteSensorCondition(ctx, m, false));

    centralUnit(230);
    MainSettingsModel other = opened();
    sim.clearFrames();
    EXPECT_TRUE(WriteSensorCondition(ctx, other, true));
    EXPECT_TRUE(sim.frameBytes().empty()) << "other unit types have no such setting";
}

INSTANTIATE_TEST_SUITE_P(Locales, MainSettingsRead, ::testing::ValuesIn(TestLocales), LocaleName);

} // namespace
