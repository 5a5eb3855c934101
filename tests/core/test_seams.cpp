#include "core/AppContext.h"
#include "core/CallerProtocol.h"
#include "core/CoreState.h"
#include "core/OperationScope.h"
#include "core/Unit.h"
#include "core/Ui.h"
#include "core/WindowRegistry.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace tervo;

namespace {

struct Counter {
    int value = 0;
};

// Stand-ins of the window base (link/ServiceWindow.h) as far as the registry sees it: they carry its
// mark and tell the registry their close.
class StandInWindow : public QWidget, public GuardedWindow {
public:
    StandInWindow(AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {}

protected:
    void closeEvent(QCloseEvent* event) override {
        event->accept();
        ctx_.windows().closed(this);
    }

private:
    AppContext& ctx_;
};

class StandInDialog : public QDialog, public GuardedWindow {
public:
    StandInDialog(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {}

    void done(int result) override {
        QDialog::done(result);
        ctx_.windows().closed(this);
    }

private:
    AppContext& ctx_;
};

// The same for a window made for one unit: the one its opener named, else the one a window opened by
// name alone is made for (the link's current unit, which the test stands in for).
class BoundStandIn : public StandInWindow {
public:
    BoundStandIn(AppContext& ctx, QWidget* parent, Unit unit) : StandInWindow(ctx, parent), unit_(unit) {}
    std::optional<Unit> boundUnit() const override { return unit_; }

private:
    Unit unit_;
};

QWidget* MakeStandIn(AppContext& ctx, QWidget* parent) {
    return new StandInWindow(ctx, parent);
}

class SeamTest : public ::testing::Test {
protected:
    void SetUp() override {
        ctx.ui().setScripted(true);
        ctx.dict().insert("TxtMsg_006", "Operation failed");
        ctx.dict().insert("TxtMsg_008", "Error");
    }
    AppContext ctx;
};

TEST_F(SeamTest, StateObjectsAreCreatedOncePerContext) {
    ctx.get<Counter>().value = 7;
    EXPECT_EQ(ctx.get<Counter>().value, 7);
    AppContext other;
    EXPECT_EQ(other.get<Counter>().value, 0);
}

TEST_F(SeamTest, MessageBoxTakesQueuedAnswersAndRecordsKeysAndTexts) {
    ctx.ui().queueAnswer(MsgResult::No);
    EXPECT_EQ(ctx.ui().messageKey("TxtMsg_006", MsgButtons::YesNo, MsgIcon::Question, "TxtMsg_008"),
              MsgResult::No);
    // Nothing queued: the first button answers, nothing blocks.
    EXPECT_EQ(ctx.ui().message("Plain text", MsgButtons::OkCancel), MsgResult::Ok);
    // A literal text with data after it goes by its literal.
    ctx.ui().message("Slot: ", QStringLiteral("3"), MsgButtons::Ok, MsgIcon::Critical);

    ASSERT_EQ(ctx.ui().shown().size(), 3);
    const ShownMessage& first = ctx.ui().shown().at(0);
    EXPECT_EQ(first.textKey, "TxtMsg_006");
    EXPECT_TRUE(first.literal.isEmpty());
    EXPECT_EQ(first.text, "Operation failed");
    EXPECT_EQ(first.title, "Error");
    EXPECT_EQ(first.answer, MsgResult::No);
    const ShownMessage& third = ctx.ui().shown().at(2);
    EXPECT_TRUE(third.textKey.isEmpty());
    EXPECT_EQ(third.literal, "Slot: ");
    EXPECT_EQ(third.text, "Slot: 3");
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList({"TxtMsg_006", "Plain text", "Slot: 3"}));
}

TEST_F(SeamTest, UnknownWindowShowsNotImplementedAndIsRecorded) {
    EXPECT_EQ(ctx.windows().open("frmNowhere", ShowStyle::Modal), nullptr);
    EXPECT_EQ(ctx.windows().requested(), QStringList({"frmNowhere"}));
    ASSERT_EQ(ctx.ui().shown().size(), 1);
    EXPECT_EQ(ctx.ui().shown().at(0).text, "Not implemented yet");
    EXPECT_EQ(ctx.ui().shown().at(0).icon, MsgIcon::Warning);
}

TEST_F(SeamTest, ModalWindowIsHandedToTheHandlerAndNeverBlocks) {
    ctx.windows().add("diaName", [](AppContext& c, QWidget* parent) {
        auto* d = new StandInDialog(c, parent);
        auto* edit = new QLineEdit(d);
        edit->setObjectName("Text1");
        return d;
    });
    QString typed;
    ctx.ui().setModalHandler([&](QWidget* w) {
        auto* edit = w->findChild<QLineEdit*>("Text1");
        ASSERT_NE(edit, nullptr);
        edit->setText("42");
        typed = edit->text();
        static_cast<QDialog*>(w)->accept();
    });
    ctx.windows().open("diaName", ShowStyle::Modal);
    EXPECT_EQ(typed, "42");
}

TEST_F(SeamTest, ModelessWindowStaysLoadedUntilClosed) {
    ctx.windows().add("frmAbout", MakeStandIn);
    QWidget* w = ctx.windows().open("frmAbout", ShowStyle::Modeless);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->objectName(), "frmAbout");
    EXPECT_TRUE(ctx.windows().IsFormLoaded("frmAbout"));
    EXPECT_EQ(ctx.windows().load("frmAbout"), w); // a second load returns the same window
    QPointer<QWidget> guard(w);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_FALSE(ctx.windows().IsFormLoaded("frmAbout"));
}

// A window made for a unit is reached by its name only with its unit: loading the name with no unit
// named gives the window of the unit such an opening makes it for (the link's current unit), and a
// window another opener made for another unit is never handed out in its place.
TEST_F(SeamTest, LoadingByNameAloneNeverGivesAnotherUnitsWindow) {
    Unit current = UnitAt(2, 0);
    ctx.windows().setUnnamedOpeningUnit([&current] { return current; });
    ctx.windows().add("frmBound", [&current](AppContext& c, QWidget* parent) -> QWidget* {
        return new BoundStandIn(c, parent, c.windows().takeOpeningUnit().value_or(current));
    });
    QWidget* ofDevice1 = ctx.windows().load("frmBound", nullptr, UnitAt(1, 0));
    ASSERT_NE(ofDevice1, nullptr);
    QWidget* ofDevice2 = ctx.windows().load("frmBound");
    ASSERT_NE(ofDevice2, nullptr);
    EXPECT_NE(ofDevice2, ofDevice1) << "device 1's window handed to an opening for device 2";
    EXPECT_EQ(ctx.windows().load("frmBound"), ofDevice2);
    EXPECT_EQ(ctx.windows().open("frmBound", ShowStyle::Modeless), ofDevice2);
    current = UnitAt(1, 0);
    EXPECT_EQ(ctx.windows().load("frmBound"), ofDevice1);
    current = UnitAt(3, 0);
    QWidget* ofDevice3 = ctx.windows().load("frmBound");
    EXPECT_NE(ofDevice3, ofDevice1);
    EXPECT_NE(ofDevice3, ofDevice2);
    ctx.windows().closeAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A window off the window base never tells the registry its close and would stay loaded, hidden,
// after the user closed it: the registry does not open it, deletes it and names it in the fault box.
TEST_F(SeamTest, WindowOffTheBaseIsNotOpened) {
    QPointer<QWidget> made;
    ctx.windows().add("frmPlain", [&made](AppContext&, QWidget* parent) {
        made = new QWidget(parent);
        return made.data();
    });
    EXPECT_EQ(ctx.windows().open("frmPlain", ShowStyle::Modeless), nullptr);
    EXPECT_TRUE(made.isNull());
    EXPECT_FALSE(ctx.windows().IsFormLoaded("frmPlain"));
    ASSERT_EQ(ctx.ui().shown().size(), 1);
    EXPECT_EQ(ctx.ui().shown().first().textKey, "TxtMsg_Barrier");
    EXPECT_EQ(ctx.ui().shown().first().title, "frmPlain");
}

// The program's end closes every window from a handler of the main window: the windows go at once
// from sight and from the registry, but are deleted only once that handler has returned, or with the
// context.
TEST_F(SeamTest, CloseAllDeletesTheWindowsOnlyLater) {
    ctx.windows().add("frmAbout", MakeStandIn);
    QPointer<QWidget> about = ctx.windows().open("frmAbout", ShowStyle::Modeless);
    ASSERT_FALSE(about.isNull());

    ctx.windows().closeAll();
    ASSERT_FALSE(about.isNull());
    EXPECT_FALSE(about->isVisible());
    EXPECT_TRUE(ctx.windows().loaded().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(about.isNull());

    QPointer<QWidget> help;
    {
        AppContext other;
        other.windows().add("frmHelp", MakeStandIn);
        help = other.windows().open("frmHelp", ShowStyle::Modeless);
        other.windows().closeAll();
        ASSERT_FALSE(help.isNull());
    }
    EXPECT_TRUE(help.isNull()); // deleted with its context, no event loop needed
}

// The caller protocol writes into the caller's named control; a caller without that control is a
// fault of the program, on which a test fails.
TEST_F(SeamTest, CallerProtocolWritesTheNamedControlAndFailsLoudlyWithoutIt) {
    QWidget caller;
    caller.setObjectName("frmCaller");
    auto* box = new QLineEdit(&caller);
    box->setObjectName("txtDirSelect");
    auto* label = new QLabel(&caller);
    label->setObjectName("lblAdrCz(2)");

    EXPECT_EQ(WriteCallerControl(&caller, "txtDirSelect", QStringLiteral("/data")), CallerWrite::Written);
    EXPECT_EQ(box->text(), "/data");
    EXPECT_EQ(WriteCallerControl(&caller, "lblAdrCz(2)", QStringLiteral("12")), CallerWrite::Written);
    EXPECT_EQ(label->text(), "12");
    EXPECT_EQ(WriteCallerControl(nullptr, "txtDirSelect", QStringLiteral("/data")), CallerWrite::NoCaller);

    CallerWrite missing = CallerWrite::Written;
    EXPECT_NONFATAL_FAILURE(missing = WriteCallerControl(&caller, "txtDirSelected", QStringLiteral("/data")),
                            "frmCaller has no control txtDirSelected");
    EXPECT_EQ(missing, CallerWrite::NoControl);
    EXPECT_EQ(box->text(), "/data");
}

// Operations nest (a handler of one window runs while another's waits, or twice in one window): each
// knows its window until it ends, and the flag OperationBusy stays what the windows made it.
TEST_F(SeamTest, OperationsKnowTheirWindowWhileTheyRun) {
    QObject outerWindow;
    QObject innerWindow;
    {
        const OperationScope outer(ctx, &outerWindow);
        {
            const OperationScope inner(ctx, &innerWindow);
            const OperationScope again(ctx, &outerWindow);
            EXPECT_TRUE(OperationScope::RunsIn(ctx, &outerWindow));
            EXPECT_TRUE(OperationScope::RunsIn(ctx, &innerWindow));
        }
        EXPECT_FALSE(OperationScope::RunsIn(ctx, &innerWindow));
        EXPECT_TRUE(OperationScope::RunsIn(ctx, &outerWindow));
        EXPECT_TRUE(OperationScope::AnyRuns(ctx));
        EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
    }
    EXPECT_FALSE(OperationScope::RunsIn(ctx, &outerWindow));
    EXPECT_FALSE(OperationScope::AnyRuns(ctx));
}

TEST_F(SeamTest, FileDialogsTakeQueuedPaths) {
    ctx.ui().queueFileAnswer("/tmp/a.csv");
    EXPECT_EQ(ctx.ui().getSaveFileName(nullptr, "Save", "/tmp", "*.csv"), "/tmp/a.csv");
    EXPECT_EQ(ctx.ui().getOpenFileName(nullptr, "Open", "/tmp", "*.csv"), QString()); // cancelled
}

// An input box never blocks a test: it takes the queued text or cancel, else confirms the text it
// started with, as a message box takes its first button.
TEST_F(SeamTest, InputBoxesTakeQueuedTextsOrConfirmWhatTheyShow) {
    ctx.ui().queueTextAnswer(QStringLiteral("12"));
    ctx.ui().queueTextAnswer(std::nullopt);
    EXPECT_EQ(ctx.ui().getText(nullptr, "Title", "Prompt", "7"), std::optional<QString>(QStringLiteral("12")));
    EXPECT_EQ(ctx.ui().getText(nullptr, "Title", "Prompt", "7"), std::nullopt);
    EXPECT_EQ(ctx.ui().getText(nullptr, "Title", "Prompt", "7"), std::optional<QString>(QStringLiteral("7")));
}

} // namespace
