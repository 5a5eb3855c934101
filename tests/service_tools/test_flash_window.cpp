// The flash-memory window against the simulated analyser: a read of a range, a page without answer,
// the image file saved and loaded (a short file refused), the whole-image write that asks first and
// lists the pages that did not answer, and the single-page editor.
#include "ServiceToolsFixture.h"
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

#include <memory>
#include <set>

using namespace tervo;
using namespace tervo::sim;
using namespace tervo::test;

namespace {

class FlashWindowTest : public ServiceToolsTest {
protected:
    void SetUp() override {
        ServiceToolsTest::SetUp();
        UnitScenario units(sim);
        units.centralUnit(0);
        const auto silentPages = silent;
        sim.configure([silentPages](SimModel& m) {
            for (int p = 0; p < FlashPageCount; ++p)
                m.setCell(0, 0, p, {static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8), 10, 0xEE});
            m.setCell(0, 0, SerialNumberCell, CellOf(SimDefaults::SerialNumber));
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
        delete window.data();
        ServiceToolsTest::TearDown();
    }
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

TEST_F(FlashWindowTest, ARangeIsReadShownAndDecoded) {
    frmFlashEE* w = open();
    EXPECT_EQ(w->SerialNumberText, QStringLiteral("12345678"));
    EXPECT_FALSE(w->Command2->isEnabled());
    sim.clearFrames();
    read("100", "20");
    const auto reads = framesOf(CommandCode::ReadCell);
    ASSERT_EQ(reads.size(), 2U) << "a start after the end reads the start page and the next";
    EXPECT_EQ(reads[1], Bytes({17, 0, 101, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(ctx.get<FlashEEState>().FlashReadComplete);
    EXPECT_TRUE(w->Command2->isEnabled());
    EXPECT_TRUE(ctx.ui().shown().isEmpty());
    QTableWidget* grid = w->MSFlexGrid1;
    EXPECT_EQ(grid->item(100, 2)->text(), QStringLiteral("64"));
    EXPECT_EQ(grid->item(101, 4)->text(), QStringLiteral("0A"));
    EXPECT_EQ(grid->item(101, 2)->foreground().color(), QColor(0, 180, 0));
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("0"));
    EXPECT_TRUE(w->StatusBar2->text().contains(QStringLiteral("#12345678")));

    w->txtEEAddr->setText(QStringLiteral("101"));
    w->GoToFlashPage();
    EXPECT_EQ(w->txtEEData[2]->text(), QStringLiteral("10"));
    EXPECT_EQ(w->lblU[0]->text(), QStringLiteral("101"));
    w->cbHexFormat->click();
    EXPECT_EQ(w->txtEEData[2]->text(), QStringLiteral("0A"));
    w->show();
    EXPECT_TRUE(w->grab().save(QStringLiteral(TERVO_PROGRAM_DIR "/tervo-flash-memory.png")));
}

TEST_F(FlashWindowTest, APageWithoutAnswerLeavesTheReadIncomplete) {
    silent->insert(1023);
    frmFlashEE* w = open();
    read("1000", "1023");
    EXPECT_FALSE(ctx.get<FlashEEState>().FlashReadComplete);
    ASSERT_EQ(ctx.ui().shown().size(), 1);
    EXPECT_EQ(ctx.ui().shown().front().icon, MsgIcon::Critical);
    EXPECT_FALSE(w->btnSaveEE->isEnabled());
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
}

TEST_F(FlashWindowTest, AnImageIsSavedLoadedAndAShortFileIsRefused) {
    frmFlashEE* w = open();
    read("0", "1023");
    ctx.ui().queueFileAnswer(path("unit.bin"));
    w->Command2_Click();
    EXPECT_EQ(QFileInfo(path("unit.bin")).size(), 4098);
    EXPECT_TRUE(w->ImageFromFile);
    EXPECT_TRUE(w->Command4->isEnabled());

    QFile shortFile(path("short.bin"));
    ASSERT_TRUE(shortFile.open(QIODevice::WriteOnly));
    shortFile.write(QByteArray(100, '\0'));
    shortFile.close();
    ctx.ui().clearShown();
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
    EXPECT_FALSE(ctx.get<FlashEEState>().FlashReadComplete);
    EXPECT_FALSE(w->btnSaveEE->isEnabled()) << "a loaded file disables the single-page editor";
}

TEST_F(FlashWindowTest, TheWholeImageWriteAsksFirstAndListsThePagesThatDidNotAnswer) {
    frmFlashEE* w = open();
    read("0", "1023");
    ctx.ui().queueFileAnswer(path("unit.bin"));
    w->Command2_Click();
    ctx.ui().queueFileAnswer(path("unit.bin"));
    w->Command3_Click();

    ctx.ui().clearShown();
    sim.clearFrames();
    ctx.ui().queueAnswer(MsgResult::No);
    w->Command4_Click();
    EXPECT_TRUE(sim.frameBytes().empty());
    ASSERT_EQ(ctx.ui().shown().size(), 1);
    EXPECT_TRUE(ctx.ui().shown().front().text.contains(path("unit.bin")));
    EXPECT_TRUE(ctx.ui().shown().front().text.contains(QStringLiteral("12345678")));

    silent->insert({5, 9});
    ctx.ui().clearShown();
    ctx.ui().queueAnswer(MsgResult::Yes);
    w->Command4_Click();
    EXPECT_EQ(framesOf(CommandCode::WriteCell).size(), 1024U + 2U) << "the two silent pages are sent twice";
    EXPECT_EQ(framesOf(CommandCode::StoreSettings).size(), 1U);
    ASSERT_EQ(ctx.ui().shown().size(), 2);
    EXPECT_EQ(ctx.ui().shown().at(1).textKey, QStringLiteral("txtFlashEE_023"));
    EXPECT_TRUE(ctx.ui().shown().at(1).text.endsWith(QStringLiteral("5, 9")));
    EXPECT_TRUE(w->Command5->isEnabled());
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
}

TEST_F(FlashWindowTest, OnePageIsWrittenAndShownInHex) {
    frmFlashEE* w = open();
    read("0", "20");
    w->txtEEAddr->setText(QStringLiteral("12"));
    w->GoToFlashPage();
    w->txtEEData[0]->setText(QStringLiteral("300"));
    emit w->txtEEData[0]->textEdited(w->txtEEData[0]->text());
    EXPECT_EQ(w->txtEEData[0]->text(), QStringLiteral("255"));
    w->txtEEData[1]->setText(QStringLiteral("10"));
    ctx.ui().clearShown();
    w->btnSaveEE_Click();
    EXPECT_EQ(sim.cell(0, 0, 12), (Cell{255, 10, 10, 0xEE}));
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("txtFlashEE_009")});
    EXPECT_EQ(w->MSFlexGrid1->item(12, 3)->text(), QStringLiteral("0A"));
    EXPECT_TRUE(framesOf(CommandCode::StoreSettings).empty());
}

// A box that holds no byte is a failed save with nothing sent: a negative decimal byte is not
// clamped to 0 and written.
TEST_F(FlashWindowTest, APageWithANegativeByteIsRefusedAndNothingIsSent) {
    frmFlashEE* w = open();
    read("0", "20");
    w->txtEEAddr->setText(QStringLiteral("12"));
    w->GoToFlashPage();
    const Cell before = sim.cell(0, 0, 12);
    w->txtEEData[2]->setText(QStringLiteral("-5"));
    emit w->txtEEData[2]->textEdited(w->txtEEData[2]->text());
    ctx.ui().clearShown();
    sim.clearFrames();
    w->btnSaveEE_Click();
    EXPECT_TRUE(framesOf(CommandCode::WriteCell).empty());
    EXPECT_EQ(sim.cell(0, 0, 12), before);
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("txtFlashEE_008")});
}

} // namespace
