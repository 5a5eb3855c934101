// Value pairs, their change marking and the close question of windows with unsaved changes.
#include "TestSupport.h"
#include "core/AppContext.h"
#include "core/CloseQuestion.h"
#include "core/Ui.h"
#include "core/ValuePairs.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include <functional>
#include <string>

#include <gtest/gtest.h>

using namespace tervo;

namespace {

// The check is stored as a callable, so that pairs of different value types fit into one table.
struct PairCase {
    const char* name;
    std::function<bool()> changed;
    bool expected;
};

TEST(ValuePairs, TextsTrimmedNumbersAsTheyAreFlagsBitByBit) {
    // The returned lambda copies the two pointers, not the text. That holds because the arguments
    // are string literals, which outlive the table.
    const auto text = [](const char* read, const char* edited) {
        return [=] { return ValuePair<QString>{QString::fromUtf8(read), QString::fromUtf8(edited)}.changed(); };
    };
    // Reals are compared exactly: 0.1 + 0.2 is slightly more than 0.3 in a double, so that pair
    // counts as changed. Bits are numbered from 0, so bit 3 is 0b1000; a change in 0b0010'0000 is
    // bit 5 and leaves it alone. For masks, the changed bits 0x0100 have nothing in common with
    // 0x00FF but overlap 0xFF00.
    const PairCase cases[] = {
        {"TextSame", text("Gas", "Gas"), false},
        {"TextBlanksAround", text(" Gas  ", "Gas"), false},
        {"TextBlankInside", text("Ga s", "Gas"), true},
        {"TextCaseCounts", text("gas", "Gas"), true},
        {"TextEmptied", text("Gas", ""), true},
        {"ByteSame", [] { return ValuePair<uint8_t>{85, 85}.changed(); }, false},
        {"ByteOther", [] { return ValuePair<uint8_t>{85, 0}.changed(); }, true},
        {"RealAsItIs", [] { return ValuePair<double>{0.1 + 0.2, 0.3}.changed(); }, true},
        {"RealSame", [] { return ValuePair<double>{2.5, 2.5}.changed(); }, false},
        {"BitOfAnotherFlag", [] { return ValuePair<uint8_t>{0b0010'0000, 0}.bitChanged(3); }, false},
        {"BitOfThisFlag", [] { return ValuePair<uint8_t>{0b0010'1000, 0b0010'0000}.bitChanged(3); }, true},
        {"MaskOutsideTheChange", [] { return ValuePair<uint16_t>{0x0100, 0}.bitsChanged(0x00FF); }, false},
        {"MaskOverTheChange", [] { return ValuePair<uint16_t>{0x0100, 0}.bitsChanged(0xFF00); }, true},
    };
    for (const PairCase& c : cases)
        EXPECT_EQ(c.changed(), c.expected) << c.name;
}

TEST(ValuePairs, LoadSetsBothHalves) {
    // The halves start out different, so the pair counts as changed until load makes both of them
    // 7.
    ValuePair<int> p{1, 2};
    p.load(7);
    EXPECT_EQ(p.read, 7);
    EXPECT_EQ(p.edited, 7);
    EXPECT_FALSE(p.changed());
}

// A window with a setting marked on its label, one on its frame (holding an unmarked label) and one on
// the text box itself.
class MarkingTest : public ::testing::Test {
protected:
    // The children inherit this font, which gives the later checks of family, size and weight a
    // known starting point.
    MarkingTest() { window.setFont(QFont(QStringLiteral("DejaVu Sans"), 10)); }

    // Marks each control by its setting, as a window does after an edit.
    void mark() {
        // Each control is passed its state either way, not only when changed, so a second call
        // also takes a mark off again.
        MarkChanged(label, fuel.changed());
        MarkChanged(frame, period.changed());
        MarkChanged(box, serial.changed());
        MarkChanged(check, flags.bitChanged(2));
    }

    static bool looksChanged(const QWidget* w) {
        // The colour is looked up in the role the widget itself uses for its foreground, which
        // need not be the same for a label and a text box. Naming the Active group keeps the
        // result independent of whether the widget is enabled.
        return w->font().bold() && w->palette().color(QPalette::Active, w->foregroundRole()) == QColor(255, 0, 0);
    }
    // Not simply the opposite of looksChanged: a control that is bold but black, or red but not
    // bold, satisfies neither, so a half-done mark fails both checks.
    static bool looksUnchanged(const QWidget* w) {
        return !w->font().bold() && w->palette().color(QPalette::Active, w->foregroundRole()) == QColor(0, 0, 0);
    }

    // Owns the controls below through Qt's parent relation, so they are not deleted by hand. It
    // has to be declared before them.
    QWidget window;
    QLabel* label = new QLabel(QStringLiteral("Fuel"), &window);
    QGroupBox* frame = new QGroupBox(QStringLiteral("Period"), &window);
    QLabel* inFrame = new QLabel(QStringLiteral("seconds"), frame);
    QLineEdit* box = new QLineEdit(&window);
    QCheckBox* check = new QCheckBox(QStringLiteral("Pump"), &window);

    ValuePair<QString> fuel{QStringLiteral("Gas"), QStringLiteral("Gas")};
    ValuePair<int> period{5, 5};
    ValuePair<QString> serial{QStringLiteral("123"), QStringLiteral("123")};
    ValuePair<uint8_t> flags{0, 0};
};

TEST_F(MarkingTest, ChangedControlsBoldRedTheOthersNormalBlack) {
    mark();
    for (const QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(frame),
                             static_cast<QWidget*>(box), static_cast<QWidget*>(check)})
        EXPECT_TRUE(looksUnchanged(w)) << w->metaObject()->className();

    period.edited = 10;
    serial.edited = QStringLiteral("124");
    // 0b100 is bit 2, the one flag that mark() looks at for the check box.
    flags.edited = 0b100;
    mark();
    EXPECT_TRUE(looksUnchanged(label));
    EXPECT_TRUE(looksChanged(frame));
    EXPECT_TRUE(looksChanged(box));
    EXPECT_TRUE(looksChanged(check));
    EXPECT_TRUE(IsMarkedChanged(frame));
    EXPECT_FALSE(IsMarkedChanged(label));
    // The frame's own caption is marked, not what it holds; the font keeps its family and size.
    EXPECT_TRUE(looksUnchanged(inFrame));
    EXPECT_EQ(frame->font().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(frame->font().pointSize(), 10);

    // Edited back to what the unit holds: normal again.
    period.edited = 5;
    mark();
    EXPECT_TRUE(looksUnchanged(frame));
    EXPECT_TRUE(looksUnchanged(inFrame));
}

TEST_F(MarkingTest, DisabledMarkedControlStaysGrey) {
    fuel.edited = QStringLiteral("Oil");
    mark();
    // Taken from the application's default palette, not from the label, which is already marked at
    // this point.
    const QColor disabledBefore = QPalette().color(QPalette::Disabled, QPalette::WindowText);
    label->setEnabled(false);
    EXPECT_EQ(label->palette().color(QPalette::Disabled, QPalette::WindowText), disabledBefore);
    // Still true on a disabled label because looksChanged reads the Active colours; the mark is
    // kept and shows again once the label is enabled.
    EXPECT_TRUE(looksChanged(label));
}

// The close question as a table: (changes?, answer, save result) -> (closes?, save called?).
struct CloseCase {
    // Also becomes part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores.
    const char* name;
    bool changes;
    MsgResult answer;
    bool saveSucceeds;
    bool closes;
    bool saveCalled;
};

class CloseQuestionCases : public ::testing::TestWithParam<CloseCase> {};

TEST_P(CloseQuestionCases, AskOnlyWithChangesAndStayOpenWhenTheSaveFails) {
    const CloseCase& c = GetParam();
    AppContext ctx;
    ctx.ui().setScripted(true);
    ctx.dict().insert(QStringLiteral("TxtMsg_073"), QStringLiteral("Settings changed."));
    ctx.dict().insert(QStringLiteral("TxtMsg_068"), QStringLiteral("Save them?"));
    ctx.dict().insert(QStringLiteral("Txt_Warning"), QStringLiteral("Warning"));
    // Queued even when no question is expected. In the NoChanges row a box shown by mistake would
    // get Cancel and keep the window open, against the expected result.
    ctx.ui().queueAnswer(c.answer);
    int saves = 0;
    const CloseQuestion question{{QStringLiteral("TxtMsg_073"), QStringLiteral("TxtMsg_068")},
                                 QStringLiteral("Txt_Warning"), MsgIcon::Warning};

    // The comma expression counts the call and then returns the planned save result. Yes closes
    // only if that result is true, No closes without saving, and Cancel keeps the window open.
    EXPECT_EQ(ConfirmClose(ctx, c.changes, question, [&] { return ++saves, c.saveSucceeds; }), c.closes);
    EXPECT_EQ(saves, c.saveCalled ? 1 : 0);
    if (!c.changes) {
        EXPECT_TRUE(ctx.ui().shown().isEmpty());
        return;
    }
    // An ASSERT, because front() on an empty list is undefined and the test must stop here.
    ASSERT_EQ(ctx.ui().shown().size(), 1);
    const ShownMessage& box = ctx.ui().shown().front();
    // The two texts are joined by a line break, while textKey further down holds only the first
    // key.
    EXPECT_EQ(box.text, QStringLiteral("Settings changed.\nSave them?"));
    EXPECT_EQ(box.title, QStringLiteral("Warning"));
    EXPECT_EQ(box.textKey, QStringLiteral("TxtMsg_073"));
    EXPECT_EQ(box.buttons, MsgButtons::YesNoCancel);
    EXPECT_EQ(box.icon, MsgIcon::Warning);
}

INSTANTIATE_TEST_SUITE_P(
    CloseQuestion, CloseQuestionCases,
    ::testing::Values(CloseCase{"NoChanges", false, MsgResult::Cancel, true, true, false},
                      CloseCase{"YesSaved", true, MsgResult::Yes, true, true, true},
                      CloseCase{"YesSaveFailed", true, MsgResult::Yes, false, false, true},
                      CloseCase{"No", true, MsgResult::No, true, true, false},
                      CloseCase{"Cancel", true, MsgResult::Cancel, true, false, false}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

} // namespace
