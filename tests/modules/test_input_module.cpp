// The voltage/current input module window against the simulated module: what it reads when it opens,
// the live cycle, the input type written at once, the edited values with their marks, the save that
// ends with the store command, and the question when it closes with changes.

#include "AuxModuleFixture.h"

#include "core/Lang.h"
#include "core/WindowNames.h"
#include "link/Commands.h"
#include "core/ValuePairs.h"
#include "core/WindowKit.h"
#include "link/LiveReading.h"
#include "modules/InputTypePictures.h"
#include "modules/frmAnaInUser.h"

#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTimer>

#include <functional>

using namespace tervo;
using namespace tervo::test;

namespace {

// Each TEST_P body runs once for every locale named in the instantiation at the end, so expected
// texts with a decimal separator have to go through inLocale. The window under test talks to a
// simulated module placed in unit 0 at Slot.
class InputModuleTest : public InEachLocale<AuxModuleWindowTest<frmAnaInUser>> {
protected:
    std::shared_ptr<sim::SimModuleLive> makeModule() override { return sim::InputModule(units, 0, Slot); }
    uint8_t moduleType() const override { return 104; }

    // The one button both starts and stops the reading. The tests rely on this toggle, so a call
    // made in the wrong state does the opposite of what was meant.
    void stopLiveReading(frmAnaInUser& w) override { w.btnStartStop_Click(); }

    // The list starts at one second, so 12 seconds is entry 11. Qt emits a combo box's activated
    // signal only for a user's choice, not for setCurrentIndex, so the handler is called directly.
    void chooseAveraging(int input, int seconds) {
        window->cbAVRTime[input]->setCurrentIndex(seconds - 1);
        window->cbAVRTime_Click(input);
    }

};

} // namespace

// The window is built directly here, so the frames compared are the ones its constructor causes,
// in their exact order.
TEST_P(InputModuleTest, OpeningReadsTheModuleAndShowsIt) {
    window = std::make_unique<frmAnaInUser>(ctx);
    std::vector<std::string> expected;
    const auto read = [&](int cell) { expected.push_back("17:" + std::to_string(cell)); };
    // A channel block starts at 256 + 16 * input, so input 0 is read as cells 256, 265, 259, 262,
    // 260, 263 and 268, and input 1 starts at 272. The order of the inner list is part of the
    // check.
    for (int i = 0; i < 8; ++i)
        for (int k : {0, 9, 3, 6, 4, 7, 12})
            read(ChannelBlockCell(i, k));
    // After the blocks come the module's own values: the date in cell 1, the serial number in cell
    // 3, command 9, which carries no cell, and the calibration state in cell 5.
    read(1);
    read(3);
    expected.push_back("9");
    read(5);
    std::vector<std::string> sent = framesSent();
    // Cuts everything from the first live value read onwards. The reading starts as soon as the
    // window is open, and how far it has got must not affect the comparison.
    sent.erase(std::find_if(sent.begin(), sent.end(), [](const std::string& f) { return f.rfind("2:", 0) == 0; }),
               sent.end());
    EXPECT_EQ(sent, expected);
    EXPECT_TRUE(window->Timer1().running()) << "the reading starts at once";

    const frmAnaInUser& w = *window;
    // The buttons lie in two runs of eight: optType[i] selects voltage for input i and optType[i +
    // 8] selects current.
    EXPECT_TRUE(w.optType[0]->isChecked());
    EXPECT_TRUE(w.optType[1 + 8]->isChecked()) << "odd inputs are current inputs";
    EXPECT_EQ(w.lblUnit[1]->text(), QStringLiteral("[mA]"));
    EXPECT_EQ(w.lblUnitAll[2]->text(), QStringLiteral("[V]"));
    // Voltage pictures are numbered input + 1 and current pictures input + 9, so input 0 on
    // voltage shows 1 and input 1 on current shows 10.
    EXPECT_EQ(w.PictureOf[0], 1);
    EXPECT_EQ(w.PictureOf[1], 10);
    EXPECT_EQ(w.txtURef[0]->text(), QStringLiteral("5 000"));
    EXPECT_EQ(w.txtIRefSignal[2]->text(), QStringLiteral("600 002"));
    EXPECT_EQ(w.txtZeroSignal[3]->text(), QStringLiteral("-103"));
    EXPECT_EQ(w.cbAVRTime[4]->currentText(), QStringLiteral("5"));
    EXPECT_EQ(w.txtSerial->text(), QStringLiteral("11223344"));
    // The format writes the month with two digits but the day without a leading zero, as in
    // 2024.05.7.
    EXPECT_EQ(w.txtCalDate->text(), DateOfDayCount(45000).toString(QStringLiteral("yyyy.MM.d")));
    EXPECT_TRUE(w.lblVersion->text().contains(QStringLiteral("1.9")));
    EXPECT_TRUE(w.optVirgin[0]->isChecked());
    EXPECT_FALSE(w.AnyChanged());
    EXPECT_FALSE(w.btnSaveSettings->isEnabled());
}

// The serial number is one of the settings Save writes back: a serial that was not read fails the
// opening read like any other cell, so the save can never write "---" over the module's number.
TEST_P(InputModuleTest, AFailedFirstReadIsReported) {
    struct Case {
        const char* name;
        int readsAnswered; // command-17 reads answered before the lost one
    };
    // 8 * 7 + 1 = 57 reads are answered, so the fault hits the 58th command-17 read, the one for
    // cell 3. This number has to follow any change to the opening sequence.
    const int readsBeforeSerial = 8 * 7 + 1; // the eight inputs' cells and the date
    for (const Case& c : {Case{"first descriptor", 0}, Case{"serial number", readsBeforeSerial}}) {
        SCOPED_TRACE(c.name);
        // Both cases share one context, so messages left from the first would spoil the exact list
        // compared below.
        ctx.ui().clearShown();
        failNext(17, c.readsAnswered);
        window = std::make_unique<frmAnaInUser>(ctx);
        EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("TxtMsg_132")});
        EXPECT_FALSE(window->Timer1().running());
        EXPECT_FALSE(window->btnZeroing[0]->isEnabled());
        EXPECT_FALSE(window->txtSerial->isEnabled());
        sim.clearFaults();
        window->CloseByProgram();
        window.reset();
    }
}

// Tab 2 is in front, so one pass asks for the values of all eight inputs but for the signal of
// input 2 alone. Input 0 therefore keeps an empty signal field.
TEST_P(InputModuleTest, ALiveCycleReadsEveryValueAndTheVisibleInputsSignal) {
    open();
    window->SSTab1->setCurrentIndex(2);
    window->btnStartStop_Click();
    ASSERT_TRUE(window->Timer1().readNow());
    EXPECT_EQ(module->commandTwoReads, 8);
    EXPECT_EQ(module->commandOneReads, 1);
    EXPECT_EQ(window->txtResultAll[7]->text(), inLocale("2.57"));
    EXPECT_EQ(window->txtResult[2]->text(), inLocale("2.52"));
    EXPECT_EQ(window->txtSignal_uV[2]->text(), QStringLiteral("10 200"));
    EXPECT_EQ(window->txtSignal_DIG[2]->text(), QStringLiteral("302"));
    EXPECT_TRUE(window->txtSignal_uV[0]->text().isEmpty());

    module->silent = true;
    // readNow returns true here as well, although the module is silent: the result does not tell
    // whether the module answered. The failure shows in the message, the stopped timer and the
    // released busy flag.
    ASSERT_TRUE(window->Timer1().readNow());
    EXPECT_EQ(ctx.ui().shownKeys().last(), QStringLiteral("TxtMsg_132"));
    EXPECT_FALSE(window->Timer1().running());
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
}

TEST_P(InputModuleTest, SavePressedDuringAPassActsWhenThePassHasEnded) {
    open();
    chooseAveraging(2, 12);
    window->btnStartStop_Click();
    // Starts at a value the check cannot accept, so the test fails if the press never happens
    // during the pass.
    size_t sentWhenPressed = 99;
    // The press arrives while the pass waits for its first answer.
    QTimer::singleShot(0, window.get(), [&] {
        // QPushButton::click does nothing on a disabled button, so Save must stay enabled during a
        // pass. The count is taken right after the click, before the pass can go on, which shows
        // that the save was put off.
        window->btnSaveSettings->click();
        sentWhenPressed = changesSent().size();
    });
    ASSERT_TRUE(window->Timer1().readNow());
    EXPECT_EQ(sentWhenPressed, 0u) << "nothing written inside the pass";
    const std::vector<std::string> sent = framesSent();
    // Command 2 for input 7 is the last value read of a pass, and 19:256, the descriptor of input
    // 0, is the first write of a save. Searching from the back finds the latest such read.
    const auto lastValueRead = std::find(sent.rbegin(), sent.rend(), "2:7");
    const auto firstWrite = std::find(sent.begin(), sent.end(), "19:256");
    ASSERT_NE(lastValueRead, sent.rend());
    ASSERT_NE(firstWrite, sent.end());
    // base() of a reverse iterator points one past the element found, hence the - 1: a read at
    // index 7 has its base at index 8. Both distances are then plain indexes from the front.
    EXPECT_LT(std::distance(sent.begin(), lastValueRead.base()) - 1, std::distance(sent.begin(), firstWrite));
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("frmAIN_034")}) << "the pass ended without a failure";
    EXPECT_EQ(moduleCell(ChannelBlockCell(2, 12))[0], 12);
    EXPECT_FALSE(window->Timer1().running());
}

TEST_P(InputModuleTest, TheInputTypeIsWrittenAtOnce) {
    open();
    // Input 3 is odd and so starts as a current input, which makes this click a real change.
    window->optType[3]->click(); // input 3 to voltage
    // 304 is 256 + 3 * 16, the descriptor cell of input 3. Only its byte 1 is written, 0 for
    // voltage and 1 for current, and the store command 0 follows without waiting for Save.
    EXPECT_EQ(changesSent(), (std::vector<std::string>{"16:304:1", "0"}));
    EXPECT_EQ(moduleCell(ChannelBlockCell(3, 0))[1], 0);
    EXPECT_EQ(window->lblUnit[3]->text(), QStringLiteral("[V]"));
    EXPECT_EQ(window->PictureOf[3], 4);
    EXPECT_FALSE(window->AnyChanged()) << "not one of the values saved together";
}

TEST_P(InputModuleTest, EditedValuesAreMarkedAndReadFromTheirTexts) {
    open();
    window->txtSerial->setText(QStringLiteral("12a"));
    // The field drops the letter, while the edited value is padded to eight digits. Comparisons
    // with the number read must use the padded form.
    EXPECT_EQ(window->txtSerial->text(), QStringLiteral("12"));
    EXPECT_EQ(window->SerialTexts.edited, QStringLiteral("00000012"));
    EXPECT_TRUE(IsMarkedChanged(window->txtSerial));

    const auto dayCount = frmAnaInUser::DayCountOfText(QStringLiteral("2024.05.7"));
    ASSERT_TRUE(dayCount.has_value());
    EXPECT_EQ(dayCount, frmAnaInUser::DayCountOfText(QStringLiteral("2024.05.07")));
    EXPECT_EQ(*dayCount, DayCountOfDate(QDate(2024, 5, 7)));
    // A month of 13 gives no day count at all, rather than rolling over into the next year.
    EXPECT_FALSE(frmAnaInUser::DayCountOfText(QStringLiteral("2024.13.1")).has_value());
    window->txtCalDate->setText(QStringLiteral("2024.05.7"));
    EXPECT_EQ(window->CalibrationDates.edited, *dayCount);

    chooseAveraging(5, 12);
    // isVisibleTo tells whether the label would be seen if the window were shown, so it also works
    // on a window that has not been shown.
    EXPECT_TRUE(window->Label3[5]->isVisibleTo(window.get()));
    EXPECT_FALSE(window->Label3[4]->isVisibleTo(window.get()));
    EXPECT_TRUE(IsMarkedChanged(window->lblAVRTime[5]));
    EXPECT_TRUE(window->btnSaveSettings->isEnabled());
    ctx.get<CoreState>().ServiceMode = false;
    // Clearing the flag alone is not relied on to update the button: MarkChanges evaluates it
    // again. The edits are still there, so only the missing service level disables Save.
    window->MarkChanges();
    EXPECT_FALSE(window->btnSaveSettings->isEnabled()) << "saving needs the service level";
}

// A state byte that is neither automatic nor manual shows on the automatic button and stays as read:
// nothing counts as changed until the user clicks, and the click then saves the automatic state.
TEST_P(InputModuleTest, AnUnknownCalibrationStateIsKeptUntilClicked) {
    // Set before the window opens, because the opening read takes the state from this cell. Zero
    // matches neither 0x55, saved for automatic, nor 0xAA, saved for manual.
    setModuleCell(5, {0, 0, 0, 0});
    open();
    EXPECT_TRUE(window->optVirgin[0]->isChecked());
    EXPECT_FALSE(window->CalibrationStates.changed());
    EXPECT_FALSE(window->AnyChanged());
    EXPECT_FALSE(window->btnSaveSettings->isEnabled());
    // The button is already checked, so Qt emits clicked but not toggled. The window has to react
    // to clicked, or the user could never confirm the automatic state.
    window->optVirgin[0]->click();
    EXPECT_TRUE(window->CalibrationStates.changed());
    EXPECT_TRUE(window->btnSaveSettings->isEnabled());
    window->btnSaveSettings_Click();
    EXPECT_EQ(moduleCell(5)[0], 0x55);
}

TEST_P(InputModuleTest, SaveWritesEverythingAndEndsWithTheStoreCommand) {
    open();
    chooseAveraging(2, 12);
    window->txtSerial->setText(QStringLiteral("87654321"));
    window->optVirgin[1]->click();
    window->btnSaveSettings_Click();
    std::vector<std::string> expected;
    // All eight inputs are written although only input 2 was edited: the descriptor as a whole
    // cell with command 19, then byte 0 of the averaging cell with command 16.
    for (int i = 0; i < 8; ++i) {
        expected.push_back("19:" + std::to_string(ChannelBlockCell(i, 0)));
        expected.push_back("16:" + std::to_string(ChannelBlockCell(i, 12)) + ":0");
    }
    // The serial number fills a whole cell, the date goes out as two single bytes of cell 1, and
    // the state as byte 0 of cell 5. The store command must be last, so that it covers every write
    // before it.
    for (const char* f : {"19:3", "16:1:0", "16:1:1", "16:5:0", "0"})
        expected.push_back(f);
    EXPECT_EQ(changesSent(), expected);
    EXPECT_EQ(moduleCell(ChannelBlockCell(2, 12))[0], 12);
    // The descriptor of input 1 was rewritten without being edited and must come out with the
    // bytes it had.
    EXPECT_EQ(moduleCell(ChannelBlockCell(1, 0)), (sim::Cell{1, 1, 11, 2}));
    EXPECT_EQ(moduleCell(3), sim::CellOf(87654321));
    EXPECT_EQ(moduleCell(5)[0], 0xAA);
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("frmAIN_034")});
    EXPECT_FALSE(window->AnyChanged()) << "read again";
    EXPECT_FALSE(window->Timer1().running());
}

TEST_P(InputModuleTest, AFailedWriteEndsTheSaveUnstoredAndIsReported) {
    struct Case {
        const char* name;
        int command;
    };
    // The two commands alternate for each input, so the first fault hits the very first write and
    // the second hits after one descriptor has already been written. Neither may lead to a store.
    for (const Case& c : {Case{"descriptor", 19}, Case{"averaging time", 16}}) {
        SCOPED_TRACE(c.name);
        open();
        chooseAveraging(2, 12);
        failNext(c.command);
        window->btnSaveSettings_Click();
        const std::vector<std::string> sent = changesSent();
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "0"), 0) << "nothing stored";
        EXPECT_EQ(ctx.ui().shownKeys().first(), QStringLiteral("frmAIN_035"));
        window->CloseByProgram();
        window.reset();
    }
}

TEST_P(InputModuleTest, ClosingAsksAboutEveryKindOfChange) {
    struct Case {
        const char* name;
        std::function<void(frmAnaInUser&)> change;
    };
    // The input type is missing from this list because it is written at once and so never waits
    // for a save. An empty function stands for no change, where closing must ask nothing.
    const Case cases[] = {
        {"nothing", nullptr},
        {"averaging", [](frmAnaInUser& w) {
             w.cbAVRTime[0]->setCurrentIndex(20);
             w.cbAVRTime_Click(0);
         }},
        {"serial", [](frmAnaInUser& w) { w.txtSerial->setText(QStringLiteral("5")); }},
        {"date", [](frmAnaInUser& w) { w.txtCalDate->setText(QStringLiteral("2024.05.7")); }},
        {"calibration state", [](frmAnaInUser& w) { w.optVirgin[1]->click(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        window->show();
        if (c.change)
            c.change(*window);
        // Clears the traffic of the opening, so changesSent covers only what closing causes.
        sim.clearFrames();
        if (!c.change) {
            EXPECT_TRUE(window->close());
            EXPECT_TRUE(ctx.ui().shownKeys().isEmpty());
            window.reset();
            continue;
        }
        // The same window is closed twice: Cancel must keep both window and edits without writing,
        // so that the second close asks again and Yes can still save.
        ctx.ui().queueAnswer(MsgResult::Cancel);
        const bool closed = window->close();
        EXPECT_FALSE(closed) << "Cancel keeps the window";
        EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("frmAOU_018")});
        EXPECT_TRUE(changesSent().empty());
        ctx.ui().queueAnswer(MsgResult::Yes);
        EXPECT_TRUE(window->close());
        EXPECT_EQ(changesSent().back(), "0") << "Yes saved";
        window.reset();
        ctx.ui().clearShown();
    }
}

TEST_P(InputModuleTest, ZeroingAndCalibrationSendTheirCommandsAndStore) {
    open();
    window->btnZeroing[3]->click();
    std::vector<QByteArray> actions = moduleActions();
    ASSERT_EQ(actions.size(), 2u);
    // The length is given because the bytes contain zeros, at which a plain C string would end.
    // The third byte is the input, here 3.
    EXPECT_EQ(actions[0].mid(0, 6), QByteArray("\x05\x02\x03\x00\x00\x00", 6));
    EXPECT_EQ(actions[1].at(0), 0);
    EXPECT_TRUE(window->Timer1().running()) << "the reading starts again";
    // A successful step leaves the reading running, so it is stopped before the next part.
    window->btnStartStop_Click();

    clearModuleActions();
    window->txtIRef[1]->setText(QStringLiteral("10 001"));
    window->btnCalibI[1]->click();
    actions = moduleActions();
    ASSERT_EQ(actions.size(), 2u);
    // The grouped text "10 001" must reach the module as the number 10001, together with command 8
    // and input 1.
    EXPECT_EQ(ChannelCommandOf(actions[0]), (std::array<int, 3>{8, 1, 10001}));
    window->btnStartStop_Click();

    clearModuleActions();
    ctx.ui().clearShown();
    failNext(7);
    window->btnCalibU[0]->click();
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("TxtMsg_152")});
    const std::vector<QByteArray> after = moduleActions();
    EXPECT_TRUE(std::none_of(after.begin(), after.end(), [](const QByteArray& f) { return f.at(0) == 0; }))
        << "no store after a failed calibration";
}

// Each step of a zeroing or calibration decides on its own: a command or store the module did not
// answer is told with the window's failure text, even when the exchanges after it were answered, and
// a success text comes only when every step was.
TEST_P(InputModuleTest, AZeroOrCalibrationStepWithoutAnAnswerIsNeverShownAsDone) {
    struct Case {
        const char* name;
        int lostCommand; // both attempts of its first frame go unanswered; -1 none
        std::function<void(frmAnaInUser&)> press;
        QStringList shown;
        // Tells whether a store went out, not whether it was answered. A lost store therefore
        // counts as sent, while a lost command before it must leave no store at all.
        bool storeSent;
        bool readingAfter; // the live reading runs afterwards
    };
    const auto removeZero = [](frmAnaInUser& w) { w.btnRemoveZeroing[0]->click(); };
    const auto zeroOne = [](frmAnaInUser& w) { w.btnZeroing[0]->click(); };
    const auto zeroAll = [](frmAnaInUser& w) { w.btnZeroingAll->click(); };
    const auto calibrateU = [](frmAnaInUser& w) {
        w.txtURef[0]->setText(QStringLiteral("5 001"));
        w.btnCalibU[0]->click();
    };
    const QStringList noAnswer{QStringLiteral("TxtMsg_132")};
    const Case cases[] = {
        {"zero removed", -1, removeZero, {QStringLiteral("TxtMsg_p_062")}, true, false},
        {"remove-zero request lost", 20, removeZero, noAnswer, false, false},
        {"store after removing the zero lost", 0, removeZero, noAnswer, true, false},
        {"zeroing request lost", 5, zeroOne, noAnswer, false, true},
        {"store after zeroing all lost", 0, zeroAll, noAnswer, true, false},
        {"store after calibrating U lost", 0, calibrateU, {QStringLiteral("TxtMsg_152")}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        if (c.lostCommand >= 0)
            failNext(c.lostCommand);
        c.press(*window);
        EXPECT_EQ(ctx.ui().shownKeys(), c.shown);
        const std::vector<QByteArray> actions = moduleActions();
        EXPECT_EQ(std::any_of(actions.begin(), actions.end(), [](const QByteArray& f) { return f.at(0) == 0; }),
                  c.storeSent)
            << "a store follows only an answered command";
        EXPECT_EQ(window->Timer1().running(), c.readingAfter);
        sim.clearFaults();
        window->CloseByProgram();
        window.reset();
    }
}

TEST_P(InputModuleTest, SixteenDistinctPictures) {
    QList<QImage> seen;
    for (int p = 1; p <= InputTypePictureCount; ++p) {
        const QImage image = InputTypePicture(p).toImage();
        // QImage compares by content, so two numbers that draw the same picture are caught even
        // though they are separate images.
        EXPECT_FALSE(seen.contains(image)) << p;
        seen.append(image);
    }
}

// The layout holds with the shipped texts; the window's picture is saved in the build folder.
TEST_P(InputModuleTest, LayoutHolds) {
    ctx.get<clsLang>().strMarker = QStringLiteral("xx");
    ctx.get<clsLang>().LanguageLoad(ctx);
    open();
    window->SSTab1->setCurrentIndex(1);
    // One pass fills the value fields first, so the layout is checked with readings in place and
    // not with empty boxes.
    window->btnStartStop_Click();
    ASSERT_TRUE(window->Timer1().readNow());
    window->show();
    // Faults are added one by one without stopping, so a single run lists them all.
    for (const LayoutFault& f : CheckLayout(window.get()))
        ADD_FAILURE() << f.control.toStdString() << ": " << f.what.toStdString();
    EXPECT_TRUE(window->grab().save(QStringLiteral(TERVO_PROGRAM_DIR "/tervo-frmAnaInUser.png")));
}

// GoogleTest runs a TEST_P only through an instantiation, and LocaleName makes the locale readable
// in the test's name.
INSTANTIATE_TEST_SUITE_P(Locales, InputModuleTest, ::testing::ValuesIn(TestLocales), LocaleName);
