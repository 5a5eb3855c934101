// The measured-variable table as a whole, rebuilt from simulated units: what each provider registers,
// the formats, derived variables, names, auxiliary flags and ranges, and what the rebuild writes.
#include "VariableFixture.h"
#include "core/AppNotifier.h"

#include "core/Conversions.h"
#include "core/UnitKinds.h"
#include "link/Commands.h"
#include "link/LinkTimings.h"
#include <QSignalSpy>

#include <string>
#include <vector>

using namespace tervo;
using namespace tervo::test;

namespace {

using TableRebuild = VariableTest;

TEST_F(TableRebuild, CentralUnitWithTwoModules) {
    know(scenario.centralUnitWithTwoModules());
    CheckBlockAvaliable(ctx, false);

    // Names: firmware 16 renames 0..8, 13..33 and 51..57 from the dictionary; the X, Y and Z gases
    // (NH3, VOC, TCD) and their forms keep the gas names.
    ExpectTable(VariableTableOf(ctx),
                {
                    {0, "TxtVarShort_000", 1, "CPU_4,", "16.1.0", 1, 1, 100, 0, 5000, false},
                    {1, "TxtVarShort_001", 1, "VyrnIR_0,", "4.2", 2, 1, 100, 0, 200, false},
                    {3, "TxtVarShort_003", 2, "CPU_2,VyrnElch_2,", "21.3", 0, 0, 255, 0, 2400, false},
                    {4, "TxtVarShort_004", 2, "CPU_3,", "16.1.0", 0, 0, 255, 0, 1200, false},
                    {5, "TxtVarShort_005", 2, "VyrnElch_0,", "21.3", 1, 0, 255, 0, 240, true},
                    {6, "TxtVarShort_006", 2, "Depends_0,", "", 0, 0, 255, 0, 1440, false},
                    {9, "NH3", 2, "VyrnElch_1,", "21.3", 0, 0, 255, 0, 600, false},
                    {10, "VOC", 1, "VOC_module,", "...", 1, 0, 255, 0, 24000, false},
                    {11, "TCD", 1, "TCD_module,", "...", 2, 1, 255, 0, 24000, false},
                    {15, "TxtVarShort_015", 5, "CPU_5,", "16.1.0", 0, 6, 255, 500, 1100, false},
                    {16, "TxtVarShort_016", 5, "CPU_6,", "16.1.0", 1, 7, 255, -2000, 2400, false},
                    {17, "TxtVarShort_017", 4, "CPU_1,", "16.1.0", 1, 2, 255, -20, 70, false},
                    {18, "TxtVarShort_018", 4, "CPU_0,", "16.1.0", 1, 2, 255, -20, 1000, false},
                    {21, "TxtVarShort_021", 3, "Depends_0,", "", 1, 1, 255, 0, 10, false},
                    {22, "TxtVarShort_022", 4, "CPU_7,", "16.1.0", 1, 2, 255, -200, 700, false},
                    {23, "TxtVarShort_023", 3, "Depends_0,", "", 1, 1, 255, 0, 10, false},
                    {24, "TxtVarShort_024", 3, "Depends_0,", "", 2, 15, 255, 0, 144, false},
                    {25, "TxtVarShort_025", 5, "Depends_0,", "", 1, 18, 255, 0, 1000, false},
                    {28, "TxtVarShort_028", 6, "Depends_3,", "", 0, 4, 255, 0, 3000, false},
                    {29, "TxtVarShort_029", 6, "Depends_4,", "", 0, 0, 255, 0, 1608, false},
                    {30, "TxtVarShort_030", 6, "Depends_5,", "", 0, 0, 255, 0, 492, true},
                    {31, "TxtVarShort_031", 6, "Depends_6,", "", 0, 0, 255, 0, 1440, false},
                    {34, "NH3mg", 6, "Depends_9,", "", 0, 0, 255, 0, 456, false},
                    {52, "TxtVarShort_052", 8, "Depends_3,", "", 0, 0, 255, 0, 15000, false},
                    {53, "TxtVarShort_053", 8, "Depends_4,", "", 0, 0, 255, 0, 8040, false},
                    {54, "TxtVarShort_054", 8, "Depends_5,", "", 0, 0, 255, 0, 2460, true},
                    {55, "TxtVarShort_055", 8, "Depends_6,", "", 0, 0, 255, 0, 7200, false},
                    {58, "NH3rel", 8, "Depends_9,", "", 0, 0, 255, 0, 2280, false},
                });

    EXPECT_EQ(var(9).LongName, "TxtVarName_NH3");
    EXPECT_EQ(var(34).LongName, "TxtVarName_NH3mg");
    EXPECT_EQ(var(3).LongName, "TxtVarName_003");
    EXPECT_EQ(var(10).FormatByte, 0xAC);
    EXPECT_EQ(var(13).Group, 2) << "a variable not present takes its default group";

    EXPECT_EQ(unitVs().XyzGasCodes, (std::array<uint16_t, 4>{15, 43, 44, 255}));
    EXPECT_EQ(unitVs().XyzGasNames, (std::array<QString, 4>{"NH3", "VOC", "TCD", ""}));
    ASSERT_EQ(unitVs().GasTypeList.size(), 4);
    EXPECT_EQ(unitVs().GasTypeList[0].Name, "---");
    EXPECT_EQ(unitVs().GasTypeList[1].Name, "NH3");
    EXPECT_EQ(unitVs().GasTypeList[3].Code, 44);
    EXPECT_TRUE(unitVs().CentralChannelsSeen);
    EXPECT_EQ(vs().CentralUnitVersion, "16.1.0");
    EXPECT_TRUE(VariablesOf(ctx).UnsetRangeVariables.isEmpty());

    EXPECT_TRUE(writeFrames().empty()) << "a unit that keeps its own mask is never written";
    EXPECT_TRUE(ctx.ui().shown().isEmpty()) << "the duplicate list is for service users only";
    EXPECT_EQ(ls().CurrentSlot, 0);
    EXPECT_EQ(ls().CurrentAddress, 0);
}

TEST_F(TableRebuild, ConnectingBuildsTheTableOfTheUnitsTheScanFound) {
    scenario.centralUnitWithTwoModules();
    ls().NetworkMode = false;
    NawiazKontakt(ctx);

    ASSERT_FALSE(ls().LinkFailed);
    EXPECT_EQ(ls().UnitTable[0][2][0], 32);
    EXPECT_EQ(var(0).Version, "16.1.0");
    EXPECT_EQ(var(1).Providers, "VyrnIR_0,");
    EXPECT_EQ(var(3).Providers, "CPU_2,VyrnElch_2,");
    EXPECT_EQ(var(10).Providers, "VOC_module,");
    EXPECT_EQ(var(11).Providers, "TCD_module,");
    EXPECT_EQ(var(0).ShortName, "TxtVarShort_000");
    EXPECT_FLOAT_EQ(var(52).RangeMax, 15000);
    EXPECT_EQ(ls().CurrentAddress, 0);
}

TEST_F(TableRebuild, ServiceUserIsToldOfVariablesProvidedTwice) {
    ctx.get<CoreState>().ServiceMode = true;
    know(scenario.centralUnitWithTwoModules());
    CheckBlockAvaliable(ctx, false);

    ASSERT_EQ(ctx.ui().shown().size(), 1);
    const ShownMessage& box = ctx.ui().shown().first();
    EXPECT_EQ(box.icon, MsgIcon::Information);
    EXPECT_EQ(box.text,
              "TxtBlk_003\n\nBlock: CO\nModule: CPU, channel: 2\nModule: VyrnElch, channel: 2\n\nTxtBlk_004");
    EXPECT_TRUE(VariablesOf(ctx).UnsetRangeNotes.isEmpty());
}

TEST_F(TableRebuild, UnsetRangesAreListedForServiceUsers) {
    ctx.get<CoreState>().ServiceMode = true;
    know(scenario.centralUnitWithTwoModules());
    sim.setCell(0, 2, 257, {0xFF, 0xFF, 0xFF, 0xFF}); // NO2's range: both ends not set
    CheckBlockAvaliable(ctx, false);

    EXPECT_FLOAT_EQ(var(5).RangeMin, 0);
    EXPECT_FLOAT_EQ(var(5).RangeMax, 6000);
    EXPECT_FLOAT_EQ(var(6).RangeMax, 1200 + 6000) << "NOx from the final NO and NO2 maxima";
    EXPECT_EQ(VariablesOf(ctx).UnsetRangeVariables, (QList<int>{5, 5}));
    const QString line = QStringLiteral("TxtCpu_012: (5) TxtVarShort_005 (VyrnElch_0)\n");
    EXPECT_EQ(VariablesOf(ctx).UnsetRangeNotes, "TxtBlk_001\n\n" + line + line + "\nTxtBlk_002");
}

TEST_F(TableRebuild, ChannelWithAnUnknownGasIsLeftOut) {
    ctx.get<CoreState>().ServiceMode = true;
    know(scenario.centralUnitWithTwoModules());
    sim.setCell(0, 2, 256 + 16, {20, 0, 0, 0}); // the NH3 channel with a gas code without a name
    CheckBlockAvaliable(ctx, false);

    EXPECT_FALSE(var(9).Present);
    const auto& shown = ctx.ui().shown();
    ASSERT_GE(shown.size(), 1);
    EXPECT_EQ(shown[0].text, "CheckBlockVyrnElch (ch:1): TxtBlk_018");
    EXPECT_EQ(shown[0].title, "TxtBlk_005");
    EXPECT_EQ(shown[0].icon, MsgIcon::Critical);
}

TEST_F(TableRebuild, OxygenAnalyserHasItsFixedRange) {
    scenario.units().standaloneUnit(0, 43, {2, 0x11, 0});
    sim.setCell(0, 0, 257, sim::RangeCell(0, 2500));
    know({{0, 0, 43, 255, QStringLiteral("2.1.1"), {2, 1, 1}}});
    CheckBlockAvaliable(ctx, false);

    EXPECT_TRUE(var(0).Present);
    EXPECT_EQ(var(0).Divisor, 100);
    EXPECT_FLOAT_EQ(var(0).RangeMin, 0);
    EXPECT_FLOAT_EQ(var(0).RangeMax, 10000);
    EXPECT_EQ(var(0).Providers, "CPU_0,");
}

// Firmware below 10.3.4 answers results without unit codes; below 10.3.3 the central unit's ppm values
// lose their decimals as well.
TEST_F(TableRebuild, FormatsFollowTheCentralFirmware) {
    struct Case {
        const char* version;
        std::array<uint16_t, 3> numbers;
        int so2Decimals;
        int oxygenUnit;
    };
    const Case cases[] = {
        {"10.3.2", {10, 3, 2}, 0, 1},
        {"10.3.3", {10, 3, 3}, 2, 1},
        {"10.3.4", {10, 3, 4}, 0, 0}, // unit and decimals from answer bytes 5 and 6
    };
    auto units = scenario.oldFirmwareCentralUnit();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        units[0].version = QString::fromLatin1(c.version);
        units[0].versionNumbers = c.numbers;
        know(units);
        CheckBlockAvaliable(ctx, false);
        EXPECT_EQ(var(7).Decimals, c.so2Decimals);
        EXPECT_EQ(var(0).Unit, c.oxygenUnit);
    }
}

TEST_F(TableRebuild, CentralUnitOfFirmware14UsesTheOlderNames) {
    auto units = scenario.centralUnitWithTwoModules();
    units[0].version = QStringLiteral("14.2.0");
    units[0].versionNumbers = {14, 2, 0};
    know(units);
    CheckBlockAvaliable(ctx, false);

    // Without X/Y/Z gases the sub-bus sensors take their fixed places and NH3 its place in the old list.
    EXPECT_EQ(var(13).ShortName, "VOC");
    EXPECT_EQ(var(13).LongName, "TxtVarName_068");
    EXPECT_EQ(var(14).ShortName, "TCD");
    EXPECT_EQ(var(14).LongName, "TxtVarName_069");
    EXPECT_EQ(var(10).Providers, "VyrnElch_1,");
    EXPECT_EQ(var(10).ShortName, "TxtVarShort_010");
    EXPECT_TRUE(var(35).Present) << "NH3mg";
    EXPECT_FALSE(var(9).Present);
    EXPECT_FALSE(var(11).Present);
    EXPECT_FALSE(sim.frameBytes().empty());
    for (const QByteArray& f : sim.frameBytes())
        EXPECT_FALSE(static_cast<uint8_t>(f[0]) == 17 && f[2] == 36 && f[3] == 0)
            << "cell 36 is read from firmware 15 on";
}

TEST_F(TableRebuild, StandaloneAnalyser) {
    know(scenario.standaloneInfraredAnalyser());
    CheckBlockAvaliable(ctx, false);

    // The analyser's ranges stay as read (its gas on the infrared path: 250 x 8 / 10); its short names
    // stay as discovered; nothing is derived.
    ExpectTable(VariableTableOf(ctx),
                {
                    {9, "N2O", 1, "CPU_0,", "3.1.2", 1, 0, 10, 0, 200, false},
                    {15, "PressAbs", 5, "CPU_3,", "3.1.2", 0, 6, 255, 800, 1200, false},
                    {16, "PressDiff", 5, "CPU_5,", "3.1.2", 0, 7, 255, -500, 500, false},
                    {17, "Tamb", 4, "CPU_1,", "3.1.2", 1, 2, 255, -20, 60, false},
                    {22, "Tint", 4, "CPU_2,", "3.1.2", 1, 2, 255, -20, 70, false},
                });
    EXPECT_EQ(var(9).LongName, "TxtVarName_009");
    EXPECT_EQ(unitVs().XyzGasNames[0], "N2O");
    EXPECT_EQ(unitVs().XyzGasCodes[0], 32);
    EXPECT_TRUE(VariablesOf(ctx).UnsetRangeNotes.isEmpty());
    EXPECT_TRUE(writeFrames().empty());
    // The analyser's own range cells, not a module's.
    const auto frames = sim.frameBytes();
    EXPECT_NE(std::find(frames.begin(), frames.end(), Bytes({17, 0, 66, 0, 0, 0, 0, 0})), frames.end());
    EXPECT_NE(std::find(frames.begin(), frames.end(), Bytes({17, 0, 128, 1, 0, 0, 0, 0})), frames.end())
        << "conversion factors from cell 384 on";
}

TEST_F(TableRebuild, OldFirmwareCentralUnit) {
    know(scenario.oldFirmwareCentralUnit());
    CheckBlockAvaliable(ctx, false);

    // Units below 10.3.4 give decimals only: units by default; ppm values of CPU firmware below
    // 10.3.3 and of electrochemical firmware below 20.5 lose their decimals (NO from 1 to 0, SO2 from
    // 2 to 0). Only the names below 39 come from the dictionary. The auxiliary mask is derived from the
    // displays and written back.
    ExpectTable(VariableTableOf(ctx),
                {
                    {0, "TxtVarShort_000", 1, "CPU_4,", "10.3.2", 1, 1, 100, 0, 2500, false},
                    {1, "TxtVarShort_001", 1, "Depends_0,", "", 0, 0, 255, 0, 100, false},
                    {3, "TxtVarShort_003", 2, "CPU_2,", "10.3.2", 1, 1, 255, 0, 2400, false},
                    {4, "TxtVarShort_004", 2, "VyrnElch_0,", "20.4", 0, 0, 255, 0, 600, false},
                    {5, "TxtVarShort_005", 2, "VyrnElch_1,", "20.4", 0, 0, 255, 0, 120, true},
                    {6, "TxtVarShort_006", 2, "Depends_0,", "", 0, 0, 255, 0, 720, false},
                    {7, "TxtVarShort_007", 2, "CPU_3,", "10.3.2", 0, 0, 255, 0, 1200, false},
                    {17, "TxtVarShort_017", 4, "CPU_1,", "10.3.2", 1, 2, 255, -20, 60, false},
                    {18, "TxtVarShort_018", 4, "CPU_0,", "10.3.2", 1, 2, 255, -20, 800, false},
                    {21, "TxtVarShort_021", 3, "Depends_0,", "", 0, 1, 255, 0, 1, false},
                    {23, "TxtVarShort_023", 3, "Depends_0,", "", 0, 1, 255, 0, 1, false},
                    {24, "TxtVarShort_024", 3, "Depends_0,", "", 0, 15, 255, 0, 100, false},
                    {28, "TxtVarShort_028", 6, "Depends_3,", "", 0, 4, 255, 0, 2400, false},
                    {29, "TxtVarShort_029", 6, "Depends_4,", "", 0, 4, 255, 0, 600, false},
                    {30, "TxtVarShort_030", 6, "Depends_5,", "", 0, 4, 255, 0, 120, true},
                    {31, "TxtVarShort_031", 6, "Depends_6,", "", 0, 4, 255, 0, 720, false},
                    {32, "TxtVarShort_032", 6, "Depends_7,", "", 0, 4, 255, 0, 1200, false},
                    {39, "U_1", 9, "VyrnUI_0,", "2.1", 0, 0, 3, 0, 10000, false},
                    {40, "I_2", 9, "VyrnUI_1,", "2.1", 0, 0, 3, 0, 10000, false},
                    {47, "Flow", 10, "", "", 1, 18, 1, 0, 1000, true},
                    {48, "Lvl ", 10, "", "", 0, 1, 1, 0, 500, true},
                    {52, "COrel", 8, "Depends_3,", "", 0, 4, 255, 0, 12000, false},
                    {53, "NOrel", 8, "Depends_4,", "", 0, 4, 255, 0, 3000, false},
                    {54, "NO2rel", 8, "Depends_5,", "", 0, 4, 255, 0, 600, true},
                    {55, "NOxrel", 8, "Depends_6,", "", 0, 4, 255, 0, 3600, false},
                    {56, "SO2rel", 8, "Depends_7,", "", 0, 4, 255, 0, 6000, false},
                });
    EXPECT_EQ(var(47).LongName, "1") << "the source channel of the external input";
    EXPECT_EQ(var(48).LongName, "2");
    EXPECT_EQ(var(40).LongName, "TxtVarName_040");

    // Display 2 shows NO2mg while not in its own mode: NO2 (bit 5) becomes auxiliary in the unit too.
    EXPECT_EQ(writeFrames(), (std::vector<QByteArray>{Bytes({16, 0, 68, 0, 0, 0xDF, 0, 0}),
                                                      Bytes({16, 0, 68, 0, 1, 0xFF, 0, 0})}));
    EXPECT_EQ(sim.cell(0, 0, 68), (sim::Cell{0xDF, 0xFF, 0, 0}));
    EXPECT_EQ(ls().CurrentSlot, 0);
    EXPECT_EQ(ls().CurrentAddress, 0);

    // The firmware gates of other windows read the table through the queries of core.
    EXPECT_TRUE(IsOldCentralUnit(ctx));
}

TEST_F(TableRebuild, NewerFirmwareCountsAsNoOldCentralUnit) {
    know(scenario.centralUnitWithTwoModules());
    // The link asks for the rebuild through the notifier; the table says when it is done.
    QSignalSpy rebuilt(&ctx.notifier(), &AppNotifier::VariableTableRebuilt);
    emit ctx.notifier().RebuildVariableTable();
    EXPECT_EQ(rebuilt.count(), 1);
    EXPECT_TRUE(var(0).Present);
    EXPECT_FALSE(IsOldCentralUnit(ctx));
}

// A unit that leaves reads unanswered in the middle of the rebuild: the voltage/current module's
// channel 1 and the auxiliary mask (cell 68).
TEST_F(TableRebuild, FailedReadsRegisterNothingAndWriteNothing) {
    know(scenario.oldFirmwareCentralUnit());
    scenario.silenceCellRead(0, 3, 256 + 16 * 1);
    scenario.silenceCellRead(0, 0, 68);
    CheckBlockAvaliable(ctx, false);

    EXPECT_TRUE(var(39).Present);
    EXPECT_FALSE(var(40).Present) << "a channel whose descriptor read failed is no variable";
    EXPECT_TRUE(writeFrames().empty()) << "no mask is derived from a read that failed";
    for (int i = 0; i <= 13; ++i)
        EXPECT_FALSE(var(i).AuxChannel) << i;
    // The rest of the table is complete.
    EXPECT_TRUE(var(56).Present);
    EXPECT_EQ(var(5).ShortName, "TxtVarShort_005");
    EXPECT_FLOAT_EQ(var(7).RangeMax, 1200);
    EXPECT_EQ(ls().CurrentAddress, 0);
}

TEST_F(TableRebuild, ModuleThatDoesNotIdentifyItselfRegistersNothing) {
    know(scenario.centralUnitWithTwoModules());
    sim.configure([](sim::SimModel& m) { m.unit(0, 2).present = false; });
    CheckBlockAvaliable(ctx, false);

    EXPECT_FALSE(var(5).Present) << "NO2 of the silent module";
    EXPECT_FALSE(var(9).Present) << "NH3 of the silent module";
    EXPECT_EQ(var(3).Providers, "CPU_2,");
    EXPECT_TRUE(var(1).Present) << "the infrared module still answers";
}

TEST_F(TableRebuild, ZeroDivisorGivesTheNeutralScaleAndTheRebuildGoesOn) {
    know(scenario.centralUnitWithTwoModules());
    sim.setCell(0, 1, 15, sim::WordCell(0));
    CheckBlockAvaliable(ctx, false);

    EXPECT_EQ(var(1).Divisor, 1);
    EXPECT_FLOAT_EQ(var(1).RangeMax, 250 * 80);
    // Later providers, names and ranges are all there.
    EXPECT_TRUE(var(9).Present);
    EXPECT_TRUE(var(10).Present);
    EXPECT_EQ(var(0).ShortName, "TxtVarShort_000");
    EXPECT_FLOAT_EQ(var(0).RangeMax, 5000);
    // The next frame goes to the central unit.
    EXPECT_EQ(ls().CurrentSlot, 0);
    sim.clearFrames();
    EXPECT_TRUE(ReadCellData(ctx, 3).ok);
    ASSERT_EQ(sim.frameCount(), 1u);
    EXPECT_EQ(sim.frameBytes()[0].at(1), 0);
}

TEST_F(TableRebuild, FrameAddressReturnsToTheSlotItHadBefore) {
    know(scenario.centralUnitWithTwoModules());
    CheckBlockAvaliable(ctx, false);
    // A rebuild asked for while a module's slot is selected probes the modules again and returns there.
    ls().CurrentSlot = 2;
    UpdateFrameAddress(ctx);
    CheckBlockAvaliable(ctx, false);
    EXPECT_EQ(ls().CurrentSlot, 2);
    EXPECT_EQ(ls().CurrentAddress, 2);
    EXPECT_TRUE(var(9).Present);
}

TEST_F(TableRebuild, ErrorEndsTheRebuildQuietlyAtTheSlotItHadBefore) {
    // A unit table without the central unit's version: the format step cannot compare firmware.
    auto units = scenario.centralUnitWithTwoModules();
    units[0].version.clear();
    know(units);
    CheckBlockAvaliable(ctx, false);

    EXPECT_TRUE(var(0).Present) << "what was registered stays";
    EXPECT_EQ(var(0).ShortName, "O2") << "the names are not set";
    EXPECT_TRUE(ctx.ui().shown().isEmpty());
    EXPECT_FALSE(ls().ExchangeBusy);
    EXPECT_EQ(ls().CurrentSlot, 0);
    EXPECT_EQ(ls().CurrentAddress, 0);
}

TEST_F(TableRebuild, NoUnitRegistersNothingButNamesEverySlot) {
    ls().UnitTable[0][0][0] = 255;
    ls().CurrentSlot = 0;
    UpdateFrameAddress(ctx);
    CheckBlockAvaliable(ctx, false);

    EXPECT_TRUE(presentVariables().empty());
    for (int i = 0; i < VariableTable::VariableCount; ++i) {
        SCOPED_TRACE(i);
        if (i == 47 || i == 48)
            continue; // the external inputs are named by their source channels
        EXPECT_EQ(var(i).LongName, QStringLiteral("TxtVarName_%1").arg(i, 3, 10, QLatin1Char('0')));
        EXPECT_EQ(var(i).Group, GetBlockGroup(i));
    }
    EXPECT_EQ(var(38).ShortName, "TxtVarShort_038");
    EXPECT_FLOAT_EQ(var(0).RangeMax, 10000) << "a failed read of the O2 range selector counts as 3";
    EXPECT_FALSE(unitVs().CentralChannelsSeen);
}

// The modules of a device are probed once that device's own central unit was seen: a device of the
// network where the scan found no unit sends, when its table is rebuilt, what it sends when no device
// ever showed a unit (the O2 range selector's read), whatever unit another device showed since, and
// registers nothing.
TEST_F(TableRebuild, ADeviceWithNoUnitIsNotProbedWhateverAnotherDeviceShowed) {
    const auto rebuildDeviceTwo = [this] {
        ls().NetworkMode = true;
        ls().DeviceNumber = 2;
        ls().CurrentSlot = 0;
        UpdateFrameAddress(ctx);
        sim.clearFrames();
        CheckBlockAvaliable(ctx, false);
        std::vector<std::string> frames;
        for (const QByteArray& f : sim.frameBytes())
            frames.push_back(f.toHex(' ').toStdString());
        return frames;
    };
    const std::vector<std::string> nothingSeen = rebuildDeviceTwo();

    know(scenario.centralUnitWithTwoModules());
    CheckBlockAvaliable(ctx, false);
    ASSERT_TRUE(unitVs().CentralChannelsSeen);
    ASSERT_FALSE(presentVariables().empty());

    EXPECT_EQ(rebuildDeviceTwo(), nothingSeen);
    EXPECT_TRUE(presentVariables().empty());
    EXPECT_FALSE(unitVs().CentralChannelsSeen);
}

TEST_F(TableRebuild, SkipProbeOnlyNamesAndRangesTheClearedTable) {
    know(scenario.centralUnitWithTwoModules());
    CheckBlockAvaliable(ctx, false);
    sim.clearFrames();
    CheckBlockAvaliable(ctx, true);

    EXPECT_TRUE(presentVariables().empty());
    EXPECT_EQ(var(0).ShortName, "TxtVarShort_000");
    // Unset decimals scale nothing: the derived ranges stay finite.
    EXPECT_FLOAT_EQ(var(14).RangeMax, 200);
    EXPECT_FLOAT_EQ(var(63).RangeMax, 2500);
    EXPECT_EQ(ls().CurrentAddress, 0);
    for (const QByteArray& f : sim.frameBytes())
        EXPECT_NE(static_cast<uint8_t>(f[0]), 11) << "no formats are read";
}

} // namespace
