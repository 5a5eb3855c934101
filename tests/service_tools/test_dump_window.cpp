// The memory-dump window against the simulated analyser: the frames of a memory-type dump and the
// grid they fill, the block reads of a serial-EEPROM dump, the query frame, and what it keeps.
#include "ServiceToolsFixture.h"
#include "core/IniFiles.h"
#include "link/Commands.h"
#include "service_tools/frmRaportROM.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace tervo;
using namespace tervo::sim;
using namespace tervo::test;

namespace {

class DumpWindowTest : public InEachLocale<ServiceToolsTest> {
protected:
    // The window was built on the fixture's ctx, so it is deleted first, while the base fixture is
    // still standing.
    void TearDown() override {
        delete window.data();
        ServiceToolsTest::TearDown();
    }
    // A QPointer turns null when its widget is destroyed, so a test may delete the window itself
    // and the delete in TearDown then does nothing.
    QPointer<frmRaportROM> window;
};

// The sizes hang together: 22 answers of six bytes give 132 bytes, which is 44 rows of 3 columns.
// The reads start at cell 2 and step by six, so the last asks for 2 + 6 * 21 = 128, well inside
// the 200 cells prepared here.
TEST_P(DumpWindowTest, AMemoryTypeDumpReadsTwentyTwoCellsAndFillsTheGridByTheCount) {
    sim.configure([](SimModel& m) {
        m.addUnit(0, 0);
        for (int c = 0; c < 200; ++c)
            m.setCell(0, 0, c, {static_cast<uint8_t>(c), 0xA0, 0xB0, 0xC0}, 2);
    });
    linkUnit(0, 224);
    window = new frmRaportROM(ctx);
    EXPECT_EQ(window->TxtBlockNo->text(), QStringLiteral("&h02"));
    // The window has not been shown yet, so isVisible would be false for every child; isVisibleTo
    // tells whether the box would appear with its window.
    EXPECT_FALSE(window->chkPaDrel->isVisibleTo(window)) << "a central unit has no serial EEPROM";
    sim.clearFrames();
    window->cmdRead_Click();

    const auto frames = sim.frameBytes();
    ASSERT_EQ(frames.size(), 22U);
    for (int i = 0; i < 22; ++i)
        EXPECT_EQ(frames[static_cast<std::size_t>(i)], Bytes({17, 0, 2 + 6 * i, 0, 2, 0, 0, 0})) << i;
    QTableWidget* grid = window->MSFlexGrid1;
    EXPECT_EQ(grid->columnCount(), 3);
    EXPECT_EQ(grid->rowCount(), 44);
    // Each answer gives its bytes 1 to 6: the address byte, the cell's four bytes and a 0.
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("00"));
    // With three columns the first answer fills rows 0 and 1: 00 02 A0, then B0 C0 00. That is why
    // the closing 0 is looked for at row 1, column 2.
    EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("02"));
    EXPECT_EQ(grid->item(0, 2)->text(), QStringLiteral("A0"));
    EXPECT_EQ(grid->item(1, 2)->text(), QStringLiteral("00"));
    // Row headers count from 1, so index 43 carries the number 44.
    EXPECT_EQ(grid->verticalHeaderItem(43)->text(), QStringLiteral("B 44"));
    EXPECT_EQ(window->DumpText().size(), 132);
    window->show();
    EXPECT_TRUE(window->grab().save(QStringLiteral(TERVO_PROGRAM_DIR "/tervo-memory-dump.png")));

    // A count of 0 falls back to four columns without a message. The same 132 bytes then need 132
    // / 4 = 33 rows.
    window->TxtIloscBlokow->setText(QStringLiteral("0"));
    window->cmdRead_Click();
    EXPECT_EQ(grid->columnCount(), 4) << "a count of 0 is out of range";
    EXPECT_EQ(grid->rowCount(), 33);
    EXPECT_TRUE(ctx.ui().shown().isEmpty());
}

// An edit is kept whether the user ends it with Enter or by clicking another cell.
TEST_P(DumpWindowTest, AnEditIsCommittedByEnterOrByAClickOnAnotherCell) {
    sim.configure([](SimModel& m) { m.addUnit(0, 0); });
    linkUnit(0, 224);
    window = new frmRaportROM(ctx);
    // The editor's isVisible below can be true only when its window is shown as well.
    window->show();
    window->cmdRead_Click();
    QTableWidget* grid = window->MSFlexGrid1;
    // A click on a cell: the press makes the cell current, the release reports the click.
    const auto click = [grid](int row, int column) {
        grid->setCurrentCell(row, column);
        emit grid->cellClicked(row, column);
    };
    click(0, 0);
    ASSERT_TRUE(window->txtEdit->isVisible());
    window->txtEdit->setText(QStringLiteral("AB"));
    // The current cell has already moved to (1, 1) when the click is reported, so the window has
    // to remember that the open edit belongs to (0, 0). Writing to the current cell instead would
    // put AB in the wrong place.
    click(1, 1);
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("AB"));
    EXPECT_EQ(grid->currentColumn(), 1) << "the current cell stays where it was clicked";
    EXPECT_TRUE(window->txtEdit->isVisible()) << "the editor moves to the clicked cell";
    EXPECT_EQ(window->txtEdit->text(), grid->item(1, 1)->text());
    window->txtEdit->setText(QStringLiteral("CD"));
    QTest::keyClick(window->txtEdit, Qt::Key_Return);
    EXPECT_EQ(grid->item(1, 1)->text(), QStringLiteral("CD"));
    // Ending the second edit must not touch the cell committed before it.
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("AB"));
}

// Unanswered reads give no bytes of the unit: a dump with one of them says it failed and the grid
// keeps the dump it showed; a query without an answer shows no answer bytes.
TEST_P(DumpWindowTest, WithoutAnAnswerNoBytesAreShown) {
    sim.configure([](SimModel& m) {
        m.addUnit(0, 0);
        for (int c = 0; c < 200; ++c)
            m.setCell(0, 0, c, {static_cast<uint8_t>(c), 0xA0, 0xB0, 0xC0}, 2);
        m.setHandler(CommandCode::CpaQuery, [](SimModel&, const QByteArray&, const QString&) {
            return std::optional(Bytes({4, 0x11, 0x22, 0x33, 0x44, 0, 0, 0}));
        });
    });
    linkUnit(0, 224);
    window = new frmRaportROM(ctx);
    window->cmdRead_Click();
    QTableWidget* grid = window->MSFlexGrid1;
    ASSERT_EQ(grid->item(0, 1)->text(), QStringLiteral("02"));

    // A different start makes the check below meaningful: a dump from cell 3 would put 03 at row
    // 0, column 1, so finding 02 there shows that the old dump stayed.
    window->TxtBlockNo->setText(QStringLiteral("&h03"));
    // Five reads are answered, then two frames meet silence. Two frames cover both attempts at one
    // read; with a single silent frame the repeat would be answered and the dump would succeed.
    sim.addStandingFault(
        {.kind = FaultKind::Silence, .frames = 2, .command = CommandCode::ReadCell, .after = 5});
    ctx.ui().clearShown();
    window->cmdRead_Click();
    // The fault is lifted so that the query that follows starts from a link that answers.
    sim.clearFaults();
    ASSERT_EQ(ctx.ui().shown().size(), 1);
    EXPECT_EQ(ctx.ui().shown().front().text, QStringLiteral("Memory read error!"));
    EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("02"));

    window->Command1_Click();
    // The number is built from the first three answer bytes, lowest first: 17 + 34 * 256 + 51 *
    // 65536 = 3351057. Asserting it here proves that the dashes checked later replaced a real
    // answer.
    ASSERT_EQ(window->Text1->text(), QString::number(0x11 + 0x22 * 256 + 0x33 * 65536));
    sim.addStandingFault({.kind = FaultKind::Silence, .frames = 2, .command = CommandCode::CpaQuery});
    window->Command1_Click();
    EXPECT_EQ(window->Text1->text(), QStringLiteral("---"));
    for (QLineEdit* box : window->answerBoxes)
        EXPECT_EQ(box->text(), QStringLiteral("---"));
}

TEST_P(DumpWindowTest, ACellPastTheEndIsAReadErrorWithoutFrames) {
    sim.configure([](SimModel& m) { m.addUnit(0, 0); });
    linkUnit(0, 224);
    window = new frmRaportROM(ctx);
    // The number 65500 still fits in two bytes, but 22 reads from there would run to 65500 + 6 *
    // 21 = 65626, past 65535. The dump is refused before its first frame, not broken off midway.
    window->TxtBlockNo->setText(QStringLiteral("65500"));
    sim.clearFrames();
    window->cmdRead_Click();
    EXPECT_TRUE(sim.frameBytes().empty());
    ASSERT_EQ(ctx.ui().shown().size(), 1);
    EXPECT_EQ(ctx.ui().shown().front().text, QStringLiteral("Memory read error!"));
}

// Blocks are 128 bytes and a read fetches 256, starting at an even block. Blocks 1 and 2 therefore
// need the pairs 0-1 and 2-3, and the grid must skip the first 128 bytes of what was read and
// leave out the last 128.
TEST_P(DumpWindowTest, ASerialEepromDumpReadsEvenBlockPairsFromAnOddStart) {
    QByteArray memory;
    for (int i = 0; i < 8 * 128; ++i)
        memory.append(static_cast<char>(i % 256));
    sim.configure([memory](SimModel& m) {
        m.addUnit(0, 0).blockMemory = memory;
        m.setCell(0, 0, 14, {8, 0, 0, 0});
    });
    linkUnit(0, 144);
    // The mode and the start and count are set before the window is built, because the window
    // takes them over when it is constructed.
    SaveIni(ctx, QStringLiteral("PaDrel"), QStringLiteral("SerialEE"), QStringLiteral("1"));
    ctx.get<CoreState>().DumpStartBlock = QStringLiteral("1");
    ctx.get<CoreState>().DumpBlockCount = QStringLiteral("2");
    window = new frmRaportROM(ctx);
    EXPECT_TRUE(window->chkPaDrel->isChecked());
    EXPECT_FALSE(window->TxtMemType->isVisibleTo(window));
    sim.clearFrames();
    window->cmdRead_Click();
    // Filtering by command keeps other reads the window may send out of the comparison.
    EXPECT_EQ(framesOf(CommandCode::ReadBlock256),
              (std::vector<QByteArray>{Bytes({12, 0, 0, 0, 0, 0, 0, 0}), Bytes({12, 0, 2, 0, 0, 0, 0, 0})}));
    QTableWidget* grid = window->MSFlexGrid1;
    // Two blocks of 128 bytes at eight to a row make 32 rows, so the header changes from Block 1
    // to Block 2 between rows 15 and 16.
    ASSERT_EQ(grid->rowCount(), 32);
    EXPECT_EQ(grid->verticalHeaderItem(15)->text(), QStringLiteral("Block 1"));
    EXPECT_EQ(grid->verticalHeaderItem(16)->text(), QStringLiteral("Block 2"));
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("80")) << "buffer byte 128";
    // The last cell is byte 128 + 31 * 8 + 7 = 383, and the pattern repeats every 256 bytes, so it
    // holds 383 - 256 = 127, or 7F.
    EXPECT_EQ(grid->item(31, 7)->text(), QStringLiteral("7F")) << "buffer byte 383";
}

// The serial-EEPROM mode is offered by the type of the window's own unit, whatever unit another device
// of the network holds.
TEST_P(DumpWindowTest, TheSerialEepromModeFollowsTheWindowsOwnUnit) {
    struct Case {
        int ownType;
        int deviceZeroType;
        bool offered;
    };
    // The two cases swap the types, so a window that looked at device 0 instead of its own device
    // 2 would fail both.
    for (const Case& c : {Case{144, 224, true}, Case{224, 144, false}}) {
        SCOPED_TRACE(c.ownType);
        sim.configure([](SimModel& m) {
            m.addUnit(0, 0);
            m.addUnit(2, 0);
        });
        ls().UnitTable[0][0][0] = static_cast<uint8_t>(c.deviceZeroType);
        linkUnit(2, c.ownType);
        window = new frmRaportROM(ctx);
        EXPECT_EQ(window->chkPaDrel->isVisibleTo(window), c.offered);
        // The window goes before the next round changes the unit types; the QPointer is null again
        // afterwards.
        delete window.data();
    }
}

TEST_P(DumpWindowTest, TheQueryFrameAndTheBoxesKeptAtClosing) {
    sim.configure([](SimModel& m) {
        m.addUnit(0, 0);
        m.setHandler(CommandCode::CpaQuery, [](SimModel&, const QByteArray&, const QString&) {
            return std::optional(Bytes({4, 0x11, 0x22, 0x33, 0x44, 0, 0, 0}));
        });
    });
    linkUnit(0, 224);
    window = new frmRaportROM(ctx);
    window->Text6->setText(QStringLiteral("&H123456"));
    sim.clearFrames();
    window->Command1_Click();
    // The typed number travels lowest byte first, so &H123456 becomes 56 34 12 after the command
    // and address bytes.
    EXPECT_EQ(sim.frameBytes(), std::vector<QByteArray>{Bytes({4, 0, 0x56, 0x34, 0x12, 0, 0, 0})});
    // The boxes show the answer bytes in decimal, 0x11 as 17 and 0x44 as 68. The fourth byte has a
    // box but takes no part in the number in Text1.
    EXPECT_EQ(window->answerBoxes[0]->text(), QStringLiteral("17"));
    EXPECT_EQ(window->answerBoxes[3]->text(), QStringLiteral("68"));
    EXPECT_EQ(window->Text1->text(), QString::number(0x11 + 0x22 * 256 + 0x33 * 65536));

    window->TxtBlockNo->setText(QStringLiteral("&h10"));
    // Closing keeps the start as the text that was typed, not as a number, and the cleared check
    // box as 0. Both are read back through ctx, so the checks do not depend on the window still
    // existing.
    window->close();
    EXPECT_EQ(ctx.get<CoreState>().DumpStartBlock, QStringLiteral("&h10"));
    EXPECT_EQ(ReadIni(ctx, QStringLiteral("PaDrel"), QStringLiteral("SerialEE"), QString()), QStringLiteral("0"));
}

// The expected texts are the same for every entry of TestLocales. QString::number fits this, as it
// does not group digits by locale.
INSTANTIATE_TEST_SUITE_P(Locales, DumpWindowTest, ::testing::ValuesIn(TestLocales), LocaleName);

} // namespace
