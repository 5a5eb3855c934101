// The flash-memory window against the simulated analyser: a read of a range, a page without answer,
// the image file saved and loaded (a short file refused), the whole-image write that asks first and
// lists the pages that did not answer, and the single-page editor.
#include "ServiceToolsFixture.h"
#include "TestRoots.h"
#include "SimUnits.h"
#include "link/Commands.h"
#include "service_tools/frmFlashEE.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <memory>
#include <set>

using namespace tervo;
using namespace tervo::sim;
using namespace tervo::test;

namespace {

// Drives the window as a user would, by filling its boxes and calling its click handlers, and
// checks the outcome in three places: the widgets, the messages recorded by the test UI, and the
// simulator's frames and cells. Answers to questions and file dialogs are queued before the click
// that needs them. The image and its completeness flag live in the FlashEEState of the context, so
// they outlast a window, and several tests reopen one to see what carries over. FlashModuleTest
// adds a second unit, to show that an image, a serial number or a write never crosses from one
// unit to the other. The tests run once for each locale.
class FlashWindowTest : public InEachLocale<ServiceToolsTest> {
protected:
    void SetUp() override {
        ServiceToolsTest::SetUp();
        UnitScenario units(sim);
        units.centralUnit(0);
        const auto silentPages = silent;
        sim.configure([silentPages](SimModel& m) {
            // Each page carries its own number in its first two bytes, low byte first: page 700
            // holds 0xBC, 0x02, 10, 0xEE. A page read or written in the wrong place can be
            // recognised by that.
            for (int p = 0; p < FlashPageCount; ++p)
                m.setCell(0, 0, p, {static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8), 10, 0xEE});
            // Set after the loop, which would otherwise overwrite the serial number with page
            // data.
            m.setCell(0, 0, SerialNumberCell, CellOf(SimDefaults::SerialNumber));
            // The handler shares the set with the test, so pages can be silenced or released while
            // the window is open.
            const auto handler = [silentPages](SimModel& model, const QByteArray& frame, const QString& settings)
                -> std::optional<QByteArray> {
                const int cell = static_cast<uint8_t>(frame[2]) | (static_cast<uint8_t>(frame[3]) << 8);
                if (silentPages->count(cell))
                    return std::nullopt;
                return model.answerBuiltIn(frame, settings);
            };
            m.setHandler(CommandCode::ReadCell, handler);
            m.setHandler(CommandCode::WriteCell, handler);
        });
        linkUnit(0, 224);
    }
    void TearDown() override {
        // The window goes before the base fixture takes down what it was built on. The QPointer is
        // null if a test has already deleted it, and deleting null does nothing.
        delete window.data();
        ServiceToolsTest::TearDown();
    }
    // Does not delete an earlier window; a test that opens a second one has to delete the first
    // itself.
    frmFlashEE* open() {
        window = new frmFlashEE(ctx);
        return window;
    }
    // Reads pages from..to with the window.
    void read(const char* from, const char* to) {
        window->Text1[0]->setText(QString::fromLatin1(from));
        window->Text1[1]->setText(QString::fromLatin1(to));
        window->Command1_Click();
    }
    QString path(const char* name) const { return QDir(dataDir.path()).filePath(QString::fromLatin1(name)); }

    std::shared_ptr<std::set<int>> silent = std::make_shared<std::set<int>>();
    QPointer<frmFlashEE> window;
};

TEST_P(FlashWindowTest, ARangeIsReadShownAndDecoded) {
    frmFlashEE* w = open();
    EXPECT_EQ(w->SerialNumberText, QStringLiteral("12345678"));
    EXPECT_FALSE(w->Command2->isEnabled());
    // Drops the frames sent while the window opened, so that the count below covers this read
    // alone.
    sim.clearFrames();
    read("100", "20");
    const auto reads = framesOf(CommandCode::ReadCell);
    ASSERT_EQ(reads.size(), 2U) << "a start after the end reads the start page and the next";
    // The frame holds the command, the address and the page number, low byte first: 101 is 101, 0.
    EXPECT_EQ(reads[1], Bytes({17, 0, 101, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(ctx.get<FlashEEState>().FlashReadComplete);
    EXPECT_FALSE(w->Command2->isEnabled()) << "two pages are not a whole image";
    EXPECT_TRUE(ctx.ui().shown().isEmpty());
    QTableWidget* grid = w->MSFlexGrid1;
    // Column 0 is the page number, column 1 the name, and the bytes start at column 2, shown in
    // hex: the first byte of page 100 is 64, the third byte of page 101 is 0A.
    EXPECT_EQ(grid->item(100, 2)->text(), QStringLiteral("64"));
    EXPECT_EQ(grid->item(101, 4)->text(), QStringLiteral("0A"));
    EXPECT_EQ(grid->item(101, 2)->foreground().color(), QColor(0, 180, 0));
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("0"));
    EXPECT_TRUE(w->StatusBar2->text().contains(QStringLiteral("#12345678")));

    w->txtEEAddr->setText(QStringLiteral("101"));
    w->GoToFlashPage();
    EXPECT_EQ(w->txtEEData[2]->text(), QStringLiteral("10"));
    EXPECT_EQ(w->lblU[0]->text(), QStringLiteral("101"));
    // Switching the format rewrites the boxes, here from 10 to 0A, without another read.
    w->cbHexFormat->click();
    EXPECT_EQ(w->txtEEData[2]->text(), QStringLiteral("0A"));
    w->show();
    // The file name is the same in every locale, so the picture of the last run is the one that
    // remains.
    EXPECT_TRUE(w->grab().save(QStringLiteral(TERVO_PROGRAM_DIR "/tervo-flash-memory.png")));
}

// The page-name list of the unit's family lies beside the program, where a user puts it: after a
// complete read the grid's page-name column shows its names.
TEST_P(FlashWindowTest, PageNamesComeFromTheListBesideTheProgram) {
    QTemporaryDir program;
    ASSERT_TRUE(program.isValid());
    QFile names(program.filePath(QStringLiteral("EENamesKolva.txt")));
    ASSERT_TRUE(names.open(QIODevice::WriteOnly));
    // The lines end in CR LF, and neither character may reach the grid. The -1 line supplies the
    // name of page 6, which no other line covers.
    names.write("-1;Free\r\n5;Serial\r\n100?110;Relay table\r\n");
    names.close();
    // Has to be in force before the window reads, and stays so until the test ends.
    const ProgramFolderAt installed(program.path());

    // The fixture links a unit of type 224 in slot 0, and EENamesKolva.txt is the list for that
    // type.
    frmFlashEE* w = open();
    read("0", "1023");
    ASSERT_TRUE(ctx.get<FlashEEState>().FlashReadComplete);
    QTableWidget* grid = w->MSFlexGrid1;
    EXPECT_EQ(grid->item(5, 1)->text(), QStringLiteral("Serial"));
    EXPECT_EQ(grid->item(105, 1)->text(), QStringLiteral("Relay table"));
    EXPECT_EQ(grid->item(6, 1)->text(), QStringLiteral("Free"));
}

TEST_P(FlashWindowTest, APageWithoutAnswerLeavesTheReadIncomplete) {
    silent->insert(1023);
    frmFlashEE* w = open();
    read("1000", "1023");
    EXPECT_FALSE(ctx.get<FlashEEState>().FlashReadComplete);
    ASSERT_EQ(ctx.ui().shown().size(), 1);
    EXPECT_EQ(ctx.ui().shown().front().icon, MsgIcon::Critical);
    EXPECT_FALSE(w->btnSaveEE->isEnabled());
    // The busy mark has to be released on the failure path too.
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
}

TEST_P(FlashWindowTest, AnImageIsSavedLoadedAndAShortFileIsRefused) {
    frmFlashEE* w = open();
    read("0", "1023");
    ctx.ui().queueFileAnswer(path("unit.bin"));
    w->Command2_Click();
    // The window saves the form with the two-byte trailer.
    EXPECT_EQ(QFileInfo(path("unit.bin")).size(), 4098);
    // After a save the image counts as coming from a file, which enables the whole-image write
    // without loading it again.
    EXPECT_TRUE(w->ImageFromFile);
    EXPECT_TRUE(w->Command4->isEnabled());

    QFile shortFile(path("short.bin"));
    ASSERT_TRUE(shortFile.open(QIODevice::WriteOnly));
    shortFile.write(QByteArray(100, '\0'));
    shortFile.close();
    ctx.ui().clearShown();
    // A refused load takes away the permission to write but not the image: the pages in memory
    // must stay exactly as they were.
    const auto before = ctx.get<FlashEEState>().FlashImage;
    ctx.ui().queueFileAnswer(shortFile.fileName());
    w->Command3_Click();
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("txtFlashEE_021")});
    EXPECT_FALSE(w->ImageFromFile);
    EXPECT_FALSE(w->Command4->isEnabled());
    EXPECT_EQ(ctx.get<FlashEEState>().FlashImage, before);

    ctx.ui().queueFileAnswer(path("unit.bin"));
    w->Command3_Click();
    EXPECT_TRUE(w->ImageFromFile);
    // A loaded image says nothing about what the linked unit holds, so it does not count as a
    // complete read.
    EXPECT_FALSE(ctx.get<FlashEEState>().FlashReadComplete);
    EXPECT_FALSE(w->btnSaveEE->isEnabled()) << "a loaded file disables the single-page editor";
}

TEST_P(FlashWindowTest, TheWholeImageWriteAsksFirstAndListsThePagesThatDidNotAnswer) {
    frmFlashEE* w = open();
    read("0", "1023");
    ctx.ui().queueFileAnswer(path("unit.bin"));
    w->Command2_Click();
    ctx.ui().queueFileAnswer(path("unit.bin"));
    w->Command3_Click();

    ctx.ui().clearShown();
    sim.clearFrames();
    // Answering No must stop the write before its first frame. The question has to name both the
    // file and the serial number, so that the user can see what would go where.
    ctx.ui().queueAnswer(MsgResult::No);
    w->Command4_Click();
    EXPECT_TRUE(framesOf(CommandCode::WriteCell).empty());
    ASSERT_EQ(ctx.ui().shown().size(), 1);
    EXPECT_TRUE(ctx.ui().shown().front().text.contains(path("unit.bin")));
    EXPECT_TRUE(ctx.ui().shown().front().text.contains(QStringLiteral("12345678")));

    silent->insert({5, 9});
    ctx.ui().clearShown();
    ctx.ui().queueAnswer(MsgResult::Yes);
    w->Command4_Click();
    // Each page is sent once, 1024 frames, and pages 5 and 9 once more after their silence. Two
    // failures do not end the write, so the store still follows.
    EXPECT_EQ(framesOf(CommandCode::WriteCell).size(), 1024U + 2U) << "the two silent pages are sent twice";
    EXPECT_EQ(framesOf(CommandCode::StoreSettings).size(), 1U);
    ASSERT_EQ(ctx.ui().shown().size(), 2);
    EXPECT_EQ(ctx.ui().shown().at(1).textKey, QStringLiteral("txtFlashEE_023"));
    EXPECT_TRUE(ctx.ui().shown().at(1).text.endsWith(QStringLiteral("5, 9")));
    EXPECT_TRUE(w->Command5->isEnabled());
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
}

// The pages were read with one of them unanswered, then a whole image was loaded from a file: the
// link refuses to write the page whose read failed in this window, and the store after it. The
// write is refused before its first page, so the unit keeps its memory whole, working and stored;
// the window opened anew writes the image whole.
TEST_P(FlashWindowTest, AnImageWriteAfterAnUnreadPageIsRefusedBeforeTheFirstPage) {
    // A copy of the unit's cells taken before anything is sent, to compare with after the refusal.
    std::vector<Cell> held;
    for (int p = 0; p < FlashPageCount; ++p)
        held.push_back(sim.cell(0, 0, p));
    const auto original = [&held](int p) { return held[static_cast<std::size_t>(p)]; };
    // Counts differing pages instead of checking each one, so a failure gives one number and not a
    // thousand messages.
    const auto unitHolds = [this](const std::function<Cell(int)>& expected) {
        int differing = 0;
        for (int p = 0; p < FlashPageCount; ++p)
            differing += sim.cell(0, 0, p) != expected(p);
        return differing;
    };
    QFile file(path("image.bin"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The bare form without trailer, 4096 bytes, which the window loads as well.
    file.write(QByteArray(FlashImageSize, static_cast<char>(0x5A)));
    file.close();

    silent->insert(7);
    frmFlashEE* w = open();
    read("0", "1023");
    ASSERT_FALSE(ctx.get<FlashEEState>().FlashReadComplete);
    // The page answers again from here on, so the refusal below can come only from the read that
    // failed earlier, not from a silent unit.
    silent->clear();
    ctx.ui().queueFileAnswer(file.fileName());
    w->Command3_Click();
    ASSERT_TRUE(w->Command4->isEnabled());
    ctx.ui().clearShown();
    sim.clearFrames();
    ctx.ui().queueAnswer(MsgResult::Yes);
    w->Command4_Click();
    // The refusal comes before the question, so the queued Yes is still waiting and would answer a
    // later question by itself.
    ctx.ui().clearAnswers();
    EXPECT_TRUE(framesOf(CommandCode::WriteCell).empty());
    EXPECT_TRUE(framesOf(CommandCode::StoreSettings).empty());
    ASSERT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("TxtLink_NotRead")});
    EXPECT_TRUE(ctx.ui().shown().front().text.endsWith(QStringLiteral(" 7")));
    EXPECT_EQ(ctx.ui().shown().front().icon, MsgIcon::Critical);
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
    EXPECT_TRUE(w->Command5->isEnabled());
    EXPECT_EQ(unitHolds(original), 0) << "pages changed in the working memory";
    // Comparing again after a power cycle shows the stored memory; the comparison before it covers
    // the working memory.
    sim.powerCycle(0);
    EXPECT_EQ(unitHolds(original), 0) << "pages changed in the stored memory";

    // The record of the failed read goes with the window, so the new one may write the same file
    // to the same unit.
    delete window.data();
    w = open();
    ctx.ui().queueFileAnswer(file.fileName());
    w->Command3_Click();
    ctx.ui().clearShown();
    ctx.ui().queueAnswer(MsgResult::Yes);
    w->Command4_Click();
    EXPECT_EQ(ctx.ui().shownKeys(),
              (QStringList{QStringLiteral("txtFlashEE_022"), QStringLiteral("txtFlashEE_009")}));
    // Every page still holds 0x5A after the power cycle, which proves that the store was sent and
    // took effect.
    sim.powerCycle(0);
    EXPECT_EQ(unitHolds([](int) { return Cell{0x5A, 0x5A, 0x5A, 0x5A}; }), 0);
}

TEST_P(FlashWindowTest, OnePageIsWrittenAndShownInHex) {
    frmFlashEE* w = open();
    read("0", "20");
    w->txtEEAddr->setText(QStringLiteral("12"));
    w->GoToFlashPage();
    w->txtEEData[0]->setText(QStringLiteral("300"));
    // setText does not emit textEdited, so the signal is sent by hand to run the clamping that
    // follows typing: 300 becomes 255.
    emit w->txtEEData[0]->textEdited(w->txtEEData[0]->text());
    EXPECT_EQ(w->txtEEData[0]->text(), QStringLiteral("255"));
    w->txtEEData[1]->setText(QStringLiteral("10"));
    ctx.ui().clearShown();
    w->btnSaveEE_Click();
    // Page 12 began as 12, 0, 10, 0xEE; the two edited boxes replace the first two bytes and the
    // others are sent back as read.
    EXPECT_EQ(sim.cell(0, 0, 12), (Cell{255, 10, 10, 0xEE}));
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("txtFlashEE_009")});
    EXPECT_EQ(w->MSFlexGrid1->item(12, 3)->text(), QStringLiteral("0A"));
    EXPECT_TRUE(framesOf(CommandCode::StoreSettings).empty());

    // A box that holds no byte (negative, no number, too large in hex) sends nothing and says so.
    for (const auto& [text, hex] : {std::pair{"-5", false}, std::pair{"abc", false}, std::pair{"1FF", true}}) {
        // The format is switched before the bad text is entered, because the switch rewrites the
        // boxes.
        if (w->cbHexFormat->isChecked() != hex)
            w->cbHexFormat->click();
        w->txtEEData[2]->setText(QString::fromLatin1(text));
        sim.clearFrames();
        ctx.ui().clearShown();
        // No textEdited is emitted here, so the save meets the text as entered and has to check it
        // itself. 1FF is 511, more than a byte holds.
        w->btnSaveEE_Click();
        EXPECT_TRUE(framesOf(CommandCode::WriteCell).empty()) << text;
        EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("txtFlashEE_008")}) << text;
    }
    EXPECT_EQ(sim.cell(0, 0, 12), (Cell{255, 10, 10, 0xEE}));
}


// A module in slot 1 of device 0 beside the central unit, each with its own pages and serial.
class FlashModuleTest : public FlashWindowTest {
protected:
    static constexpr uint32_t ModuleSerial = 87654321;
    static constexpr int ModuleType = 32;

    void SetUp() override {
        FlashWindowTest::SetUp();
        UnitScenario units(sim);
        units.module(0, 1, ModuleType, 3, 1, 0);
        sim.configure([](SimModel& m) {
            for (int p = 0; p < FlashPageCount; ++p)
                m.setCell(0, 1, p, {0x11, 0x22, 0x33, 0x44});
            // Again after the loop, so that the page data does not cover the serial number.
            m.setCell(0, 1, SerialNumberCell, CellOf(ModuleSerial));
        });
        // The link's own table needs the module type too, besides the simulated unit.
        ls().UnitTable[0][1][0] = ModuleType;
    }
    // Opens the window for the slot, as the menu item of that slot does.
    frmFlashEE* openAt(int slot) {
        delete window.data();
        ls().CurrentSlot = static_cast<uint8_t>(slot);
        ls().CurrentAddress = static_cast<uint8_t>(slot);
        return open();
    }
    // The addresses the write-cell frames went to.
    std::set<int> writeAddresses() {
        // A set, so that a single frame to another address shows up among a thousand right ones.
        std::set<int> out;
        for (const QByteArray& f : framesOf(CommandCode::WriteCell))
            out.insert(static_cast<uint8_t>(f[1]));
        return out;
    }
    // A whole image file of bytes b.
    QString imageFile(uint8_t b) {
        QFile file(path("image.bin"));
        // EXPECT and not ASSERT: ASSERT returns without a value and does not compile in a function
        // that returns one.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(FlashImageSize, static_cast<char>(b)));
        file.close();
        return file.fileName();
    }
};

TEST_P(FlashModuleTest, TwoWholeImageWritesInARowBothGoToTheModule) {
    frmFlashEE* w = openAt(1);
    EXPECT_EQ(w->SerialNumberText, QStringLiteral("87654321"));
    ctx.ui().queueFileAnswer(imageFile(0x5A));
    w->Command3_Click();
    // The second round shows that the first write leaves the selected slot and address alone.
    for (int round = 0; round < 2; ++round) {
        sim.clearFrames();
        ctx.ui().clearShown();
        ctx.ui().queueAnswer(MsgResult::Yes);
        w->Command4_Click();
        EXPECT_EQ(writeAddresses(), std::set<int>{1}) << "write " << round + 1;
        EXPECT_EQ(framesOf(CommandCode::WriteCell).size(), 1024U);
        ASSERT_FALSE(ctx.ui().shown().isEmpty());
        const QString question = ctx.ui().shown().front().text;
        // The image holds the serial cell too: the second question names the serial the unit has now.
        const QString serial = round == 0 ? QStringLiteral("87654321") : QString::number(0x5A5A5A5A);
        EXPECT_TRUE(question.contains(serial)) << question.toStdString();
    }
    // Four bytes of 0x5A read the same in either order, so the serial is 1515870810 whatever way
    // the cell is put together.
    EXPECT_EQ(w->SerialNumberText, QString::number(0x5A5A5A5A));
    EXPECT_EQ(sim.cell(0, 1, 700), (Cell{0x5A, 0x5A, 0x5A, 0x5A}));
    // Page 700 is 2 * 256 + 188, hence 0xBC, 0x02: the bytes the fixture gave the central unit.
    EXPECT_EQ(sim.cell(0, 0, 700), (Cell{0xBC, 0x02, 10, 0xEE})) << "the central unit keeps its memory";
}

TEST_P(FlashModuleTest, AWriteIsRefusedWhenTheUnitIsNoLongerThere) {
    frmFlashEE* w = openAt(1);
    read("0", "1023");
    ctx.ui().queueFileAnswer(path("module.bin"));
    w->Command2_Click();
    ASSERT_TRUE(w->Command4->isEnabled());

    // Another module now sits in the slot.
    sim.setCell(0, 1, SerialNumberCell, CellOf(11112222));
    sim.clearFrames();
    ctx.ui().clearShown();
    // No answer is queued, because the refusal must come before the question; the one message
    // shown is the error that names the serial found.
    w->Command4_Click();
    EXPECT_TRUE(framesOf(CommandCode::WriteCell).empty());
    ASSERT_EQ(ctx.ui().shown().size(), 1);
    EXPECT_EQ(ctx.ui().shown().front().icon, MsgIcon::Critical);
    EXPECT_TRUE(ctx.ui().shown().front().text.contains(QStringLiteral("11112222")));

    // The module is gone.
    sim.configure([](SimModel& m) { m.unit(0, 1).present = false; });
    sim.clearFrames();
    ctx.ui().clearShown();
    // The single-page save makes the same check, and here finds no unit that answers.
    w->btnSaveEE_Click();
    EXPECT_TRUE(framesOf(CommandCode::WriteCell).empty());
    ASSERT_EQ(ctx.ui().shown().size(), 1);
    EXPECT_EQ(ctx.ui().shown().front().icon, MsgIcon::Critical);
}

TEST_P(FlashModuleTest, AWindowForAnotherUnitStartsWithoutTheImage) {
    frmFlashEE* w = openAt(1);
    read("0", "1023");
    // A complete image is now in the shared state; the next window, for the other unit, must not
    // offer it.
    ASSERT_TRUE(w->Command2->isEnabled());

    w = openAt(0);
    EXPECT_EQ(w->SerialNumberText, QStringLiteral("12345678"));
    EXPECT_FALSE(w->Command2->isEnabled());
    EXPECT_FALSE(w->btnSaveEE->isEnabled());
    // The window is never shown, so isVisible would be false in any case; isVisibleTo tells
    // whether the grid would appear with its window.
    EXPECT_FALSE(w->MSFlexGrid1->isVisibleTo(w));
    EXPECT_FALSE(w->StatusBar2->text().contains(QStringLiteral("#")));

    // The same unit again shows its image at once.
    w = openAt(0);
    read("0", "1023");
    w = openAt(0);
    EXPECT_TRUE(w->Command2->isEnabled());
    EXPECT_TRUE(w->MSFlexGrid1->isVisibleTo(w));
}

TEST_P(FlashModuleTest, APartialReadEnablesNoWholeImageSave) {
    frmFlashEE* w = openAt(0);
    // Leaves a complete image of the central unit in the shared state, so that stale pages are
    // there to be mixed with the module's.
    read("0", "1023");
    w = openAt(1);
    read("50", "100");
    EXPECT_FALSE(w->Command2->isEnabled()) << "pages 0..49 and 101..1023 were not read from this unit";
    ctx.ui().queueFileAnswer(path("part.bin"));
    // Calling the handler directly gets past the disabled button, so the handler itself must
    // refuse to save.
    w->Command2_Click();
    EXPECT_FALSE(QFileInfo::exists(path("part.bin")));
    // A page of the range can still be changed on the unit; one outside it cannot.
    w->txtEEAddr->setText(QStringLiteral("60"));
    w->GoToFlashPage();
    EXPECT_TRUE(w->btnSaveEE->isEnabled());
    w->txtEEData[0]->setText(QStringLiteral("7"));
    ctx.ui().clearShown();
    w->btnSaveEE_Click();
    EXPECT_EQ(sim.cell(0, 1, 60), (Cell{7, 0x22, 0x33, 0x44}));
    EXPECT_EQ(sim.cell(0, 0, 60)[0], 60) << "the central unit is untouched";
    // Page 20 was read from the central unit but not from the module, so its save must send
    // nothing and show a message.
    w->txtEEAddr->setText(QStringLiteral("20"));
    sim.clearFrames();
    ctx.ui().clearShown();
    w->btnSaveEE_Click();
    EXPECT_TRUE(framesOf(CommandCode::WriteCell).empty());
    EXPECT_EQ(ctx.ui().shown().size(), 1);
    // The rest read later completes the image of this unit.
    read("0", "1023");
    EXPECT_TRUE(w->Command2->isEnabled());
}

// A box that holds no byte is a failed save with nothing sent: a negative decimal byte is not
// clamped to 0 and written.
TEST_P(FlashWindowTest, APageWithANegativeByteIsRefusedAndNothingIsSent) {
    frmFlashEE* w = open();
    read("0", "20");
    w->txtEEAddr->setText(QStringLiteral("12"));
    w->GoToFlashPage();
    const Cell before = sim.cell(0, 0, 12);
    w->txtEEData[2]->setText(QStringLiteral("-5"));
    // Runs the handler for typed text as well, which must not quietly turn -5 into a byte that
    // could be sent.
    emit w->txtEEData[2]->textEdited(w->txtEEData[2]->text());
    ctx.ui().clearShown();
    sim.clearFrames();
    w->btnSaveEE_Click();
    EXPECT_TRUE(framesOf(CommandCode::WriteCell).empty());
    EXPECT_EQ(sim.cell(0, 0, 12), before);
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("txtFlashEE_008")});
}

// Each fixture needs its own line: the tests of FlashWindowTest are not run again for the derived
// FlashModuleTest, and a TEST_P suite without values runs nothing.
INSTANTIATE_TEST_SUITE_P(Locales, FlashWindowTest, ::testing::ValuesIn(TestLocales), LocaleName);
INSTANTIATE_TEST_SUITE_P(Locales, FlashModuleTest, ::testing::ValuesIn(TestLocales), LocaleName);

} // namespace
