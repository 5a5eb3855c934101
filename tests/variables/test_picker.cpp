// The variable picker: the option captions and which variables get an option, and what the caller
// reads back after OK or Cancel.
#include "VariableFixture.h"
#include "core/WindowNames.h"
#include "core/WindowRegistry.h"
#include "variables/PickerRules.h"
#include "variables/VariableWindows.h"
#include "variables/frmBlock.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

using namespace tervo;
using namespace tervo::test;

namespace {

class Picker : public InEachLocale<VariableTest> {
protected:
    void SetUp() override {
        VariableTest::SetUp();
        ls().DeviceTypeCode = 230;
        setFirmwareMajor(16);
    }

    void setFirmwareMajor(int major) { ls().UnitVersionNumbers[ls().DeviceNumber][0][0] = static_cast<uint8_t>(major); }

    MeasuredVariable& define(int index, const char* name, int group, bool present, int unit = 0, int decimals = 0) {
        MeasuredVariable& v = var(index);
        v.ShortName = QString::fromLatin1(name);
        v.LongName = QString::fromLatin1(name) + QStringLiteral(" long");
        v.Group = group;
        v.Present = present;
        v.Unit = unit;
        v.Decimals = decimals;
        return v;
    }
};

TEST_P(Picker, OptionCaptionsShowNameResolutionAndUnit) {
    define(5, "NO2", 2, true, 0, 1);
    define(6, "O2", 1, true, 1, 2);
    define(7, "Tgas", 4, true, 2, 0);
    define(8, "Odd", 3, true, 99, 2); // unknown unit: the resolution is unknown too
    define(20, "Big", 3, true, 0, 7);
    define(47, "Flow", 10, true, 6, 0).LongName = QStringLiteral("3");

    const struct {
        int index;
        const char* caption;
    } cases[] = {
        {5, "NO2 [0.1ppm]"}, {6, "O2 [0.01%]"},  {7, "Tgas [1\u00B0C]"},       {8, "Odd [??]"},
        {20, "Big [10ppm]"}, {47, "Flow [1hPa] <-- U/I_3"}, {255, "---"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PickerOptionCaption(ctx, c.index), inLocale(c.caption)) << c.index;
}

TEST_P(Picker, UnconfiguredXyzSlotsGetNoOptionOnNewerFirmware) {
    // Firmware 16 with only X configured: X (9, 34, 58) is offered, Y and Z and their forms are not.
    for (int i : {9, 10, 11, 12, 13})
        define(i, "x", 2, i == 9);
    for (int i : {34, 35, 36, 37, 38})
        define(i, "x", 6, i == 34);
    for (int i : {58, 59, 60, 61, 62})
        define(i, "x", 8, i == 58);
    define(3, "CO", 2, false); // a fixed toxic gas keeps its option even when absent
    for (int i : {9, 34, 58, 3})
        EXPECT_TRUE(PickerOffersVariable(ctx, i)) << i;
    for (int i : {10, 13, 35, 38, 59, 62})
        EXPECT_FALSE(PickerOffersVariable(ctx, i)) << i;

    // Older firmware has no configurable gases: every slot has its option.
    setFirmwareMajor(14);
    for (int i : {10, 13, 35, 38, 59, 62})
        EXPECT_TRUE(PickerOffersVariable(ctx, i)) << i;

    frmBlock picker(ctx);
    setFirmwareMajor(16);
    frmBlock newer(ctx);
    EXPECT_NE(newer.findChild<QRadioButton*>("test_9"), nullptr);
    EXPECT_EQ(newer.findChild<QRadioButton*>("test_10"), nullptr);
    EXPECT_NE(picker.findChild<QRadioButton*>("test_10"), nullptr);
}

TEST_P(Picker, OptionsSitInTheFrameOfTheirGroupDisabledWhenAbsent) {
    define(2, "CH4", 1, true);
    define(3, "CO", 2, false);
    define(14, "Flow", 5, true).AuxChannel = true;
    define(40, "Odd", 7, true); // no frame: the option exists but is not shown
    frmBlock picker(ctx);
    picker.show();
    EXPECT_EQ(picker.option(2)->parentWidget(), picker.frmSkladowe);
    // CH4 among the components keeps its row in the toxic frame empty, before CO.
    ASSERT_EQ(picker.frmTox->layout()->count(), 2);
    EXPECT_NE(picker.frmTox->layout()->itemAt(0)->spacerItem(), nullptr);
    EXPECT_EQ(picker.frmTox->layout()->itemAt(1)->widget(), picker.option(3));
    EXPECT_EQ(picker.option(3)->parentWidget(), picker.frmTox);
    EXPECT_FALSE(picker.option(3)->isEnabled());
    EXPECT_EQ(picker.option(3)->text(), "CO [1ppm]");
    EXPECT_EQ(picker.option(14)->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    EXPECT_EQ(picker.option(14)->toolTip(), "Flow long");
    EXPECT_FALSE(picker.option(40)->isVisible());
    // Without the input module in slot 3 its frames are disabled.
    EXPECT_FALSE(picker.frmToxU->isEnabled());
    EXPECT_FALSE(picker.frmExtInput->isEnabled());
}

TEST_P(Picker, OkReturnsTheChoiceCancelAndNoSelectionLeaveIt) {
    define(3, "CO", 2, true);
    define(4, "NO", 2, true);
    const struct {
        const char* name;
        bool noneOffered;
        uint16_t before;
        int select;    // option clicked, -1 none
        bool ok;       // OK, else Cancel
        uint16_t after;
    } cases[] = {
        {"OK on another variable", false, 3, 4, true, 4},
        {"Cancel", false, 3, 4, false, 3},
        {"OK on none", true, 3, 255, true, 255},
        {"OK with nothing selected", false, 255, -1, true, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        var(255).Present = c.noneOffered;
        vs().PickedVariable = c.before;
        frmBlock picker(ctx);
        if (c.select >= 0)
            picker.option(c.select)->click();
        (c.ok ? picker.OKButton : picker.CancelButton)->click();
        EXPECT_EQ(vs().PickedVariable, c.after);
    }
}

// A variable of no frame has an option, only a hidden one: it stays the choice, and OK keeps it.
TEST_P(Picker, AChoiceWithAHiddenOptionKeepsIt) {
    define(3, "CO", 2, true);
    var(255).Present = true;
    for (int index : {26, 49, 50, 63}) {
        SCOPED_TRACE(index);
        define(index, "Hidden", 7, true);
        vs().PickedVariable = static_cast<uint16_t>(index);
        frmBlock picker(ctx);
        ASSERT_NE(picker.option(index), nullptr);
        EXPECT_TRUE(picker.option(index)->isChecked());
        EXPECT_FALSE(picker.option(255)->isChecked());
        EXPECT_FALSE(picker.option(255)->font().bold());
        picker.OKButton->click();
        EXPECT_EQ(vs().PickedVariable, index);
    }
}

TEST_P(Picker, AChoiceWithoutOptionFallsBackToNoneMarkedRed) {
    define(3, "CO", 2, true);
    var(255).Present = true;
    vs().PickedVariable = 255;
    {
        frmBlock picker(ctx);
        ASSERT_TRUE(picker.option(255)->isChecked());
        EXPECT_EQ(picker.option(255)->palette().color(QPalette::WindowText), QColor(Qt::black));
        EXPECT_FALSE(picker.option(255)->font().bold());
    }
    vs().PickedVariable = 10; // Y not configured on firmware 16: no option at all
    define(10, "Y", 2, false);
    {
        frmBlock picker(ctx);
        ASSERT_EQ(picker.option(10), nullptr);
        ASSERT_TRUE(picker.option(255)->isChecked());
        EXPECT_EQ(picker.option(255)->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        EXPECT_TRUE(picker.option(255)->font().bold());
    }
    // Without "none" the picker opens without a selection; OK leaves the choice.
    var(255).Present = false;
    frmBlock picker(ctx);
    EXPECT_EQ(picker.option(255), nullptr);
    EXPECT_TRUE(picker.frmOFF->isHidden());
    picker.OKButton->click();
    EXPECT_EQ(vs().PickedVariable, 10);

    // A stand-alone analyser always offers "none".
    ls().UnitTable[ls().CurrentAddress >> 4][ls().CurrentAddress & 0x0F][0] = 41;
    frmBlock standalone(ctx);
    EXPECT_TRUE(var(255).Present);
    EXPECT_NE(standalone.option(255), nullptr);
}

// A window picks through the registry: the picker opens modally over the window, starting on the
// current choice and offering "none" as asked; the choice comes back (the current one after Cancel),
// and the closed picker is deleted.
TEST_P(Picker, PickVariableOpensThePickerByNameAndReturnsTheChoice) {
    define(3, "CO", 2, true);
    define(4, "NO", 2, true);
    const struct {
        const char* name;
        bool offerNone;
        int select; // -1: none clicked
        bool ok;
        int returned;
    } cases[] = {
        {"OK on another", false, 4, true, 4},
        {"Cancel", true, 4, false, 3},
        {"OK on none", true, 255, true, 255},
    };
    QWidget owner;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<frmBlock> shown;
        bool startedOnCurrent = false;
        bool noneShown = false;
        ctx.ui().setModalHandler([&](QWidget* w) {
            shown = qobject_cast<frmBlock*>(w);
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->parentWidget(), &owner);
            startedOnCurrent = shown->option(3)->isChecked();
            noneShown = shown->frmOFF->isVisibleTo(shown);
            if (c.select >= 0)
                shown->option(c.select)->click();
            (c.ok ? shown->OKButton : shown->CancelButton)->click();
        });
        EXPECT_EQ(PickVariable(ctx, &owner, 3, c.offerNone), c.returned);
        EXPECT_TRUE(startedOnCurrent);
        EXPECT_EQ(noneShown, c.offerNone);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(shown.isNull()) << "the registry deletes the closed picker";
        EXPECT_FALSE(ctx.windows().IsFormLoaded(WindowName::frmBlock));
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, Picker, ::testing::ValuesIn(TestLocales), LocaleName);

} // namespace
