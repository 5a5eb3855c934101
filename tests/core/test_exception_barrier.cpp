// The barrier that keeps the program running when an exception leaves an event handler: the log
// line, one error box naming the window, the operation ended, and the next events handled as ever.
#include "TestSupport.h"
#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/CoreState.h"
#include "core/ExceptionBarrier.h"
#include "core/OperationScope.h"
#include "core/Ui.h"
#include "core/WindowRegistry.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tervo;

namespace {

// Collects the lines of the barrier's log category while it lives.
class BarrierLog {
public:
    BarrierLog() {
        lines().clear();
        previous_ = qInstallMessageHandler(&BarrierLog::handle);
    }
    ~BarrierLog() { qInstallMessageHandler(previous_); }
    static QStringList& lines() {
        static QStringList l;
        return l;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (type == QtCriticalMsg && context.category != nullptr && QByteArray(context.category) == "tervo.barrier")
            lines() << message;
    }
    QtMessageHandler previous_ = nullptr;
};

class ExceptionBarrierTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(ProgramApplication::instance(), nullptr) << "the tests run on the program's application object";
        ctx.ui().setScripted(true);
        ctx.dict().insert(QStringLiteral("TxtMsg_Barrier"), QStringLiteral("window %1, handler %2: %3"));
        window.setObjectName(QStringLiteral("frmExample"));
        button->setObjectName(QStringLiteral("cmdSave"));
        window.show();
    }

    AppContext ctx;
    BarrierScope barrier{ctx};
    BarrierLog log;
    QWidget window;
    QPushButton* button = new QPushButton(QStringLiteral("Save"), &window);
};

// The handler runs from the event loop for the button, as a click's does. (A real mouse click unwinds
// through Qt's own widget code, which is not written for exceptions and keeps a few bytes then; the
// barrier itself is the same.)
TEST_F(ExceptionBarrierTest, AHandlerThatThrowsIsLoggedShownOnceAndTheProgramGoesOn) {
    int clicks = 0;
    const auto handler = [&] {
        ++clicks;
        ctx.get<CoreState>().OperationBusy = true;
        const OperationScope operation(ctx, &window);
        throw std::out_of_range("measured variable 100");
    };
    int menuUpdates = 0;
    QObject::connect(&ctx.notifier(), &AppNotifier::UpdateMainMenus, [&] { ++menuUpdates; });

    QMetaObject::invokeMethod(button, handler, Qt::QueuedConnection);
    QTRY_COMPARE_WITH_TIMEOUT(clicks, 1, 10000);
    ASSERT_EQ(clicks, 1);
    ASSERT_EQ(ctx.ui().shown().size(), 1);
    const ShownMessage box = ctx.ui().shown().first();
    EXPECT_EQ(box.textKey, "TxtMsg_Barrier");
    EXPECT_EQ(box.icon, MsgIcon::Critical);
    EXPECT_EQ(box.title, "frmExample");
    EXPECT_EQ(box.text, "window frmExample, handler cmdSave: MetaCall: measured variable 100");
    ASSERT_EQ(BarrierLog::lines().size(), 1);
    EXPECT_TRUE(BarrierLog::lines().first().contains(QStringLiteral("frmExample")));
    EXPECT_TRUE(BarrierLog::lines().first().contains(QStringLiteral("cmdSave")));
    EXPECT_TRUE(BarrierLog::lines().first().contains(QStringLiteral("measured variable 100")));
    // The operation ended as a failure: nothing runs, the busy flag is down, the menus were set again.
    EXPECT_FALSE(OperationScope::AnyRuns(ctx));
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
    EXPECT_EQ(menuUpdates, 1);

    // The same fault again: logged, but the box is not shown a second time.
    QMetaObject::invokeMethod(button, handler, Qt::QueuedConnection);
    QTRY_COMPARE_WITH_TIMEOUT(clicks, 2, 10000);
    EXPECT_EQ(ctx.ui().shown().size(), 1);
    EXPECT_EQ(BarrierLog::lines().size(), 2);

    // The program goes on: later events are handled as ever.
    bool later = false;
    QTimer::singleShot(0, &window, [&] { later = true; });
    QTRY_VERIFY_WITH_TIMEOUT(later, 10000);
    EXPECT_TRUE(later);
    EXPECT_TRUE(window.isVisible());
}

// A handler that died while it held the busy flag leaves nothing holding it: the next busy step ends
// with the flag down, so the program does not stay busy for a handler that is gone.
TEST_F(ExceptionBarrierTest, AHoldLeftByADeadHandlerGoesWithIt) {
    bool ran = false;
    const auto handler = [&] {
        ran = true;
        OperationScope::hold(ctx, &window, true);
        const OperationScope operation(ctx, &window);
        throw std::runtime_error("no answer");
    };
    QMetaObject::invokeMethod(button, handler, Qt::QueuedConnection);
    QTRY_VERIFY_WITH_TIMEOUT(ran, 10000);
    ASSERT_TRUE(ran);
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
    EXPECT_FALSE(OperationScope::holds(ctx, &window));
    {
        const OperationScope busy(ctx, nullptr, OperationScope::Busy);
        EXPECT_TRUE(ctx.get<CoreState>().OperationBusy);
    }
    EXPECT_FALSE(ctx.get<CoreState>().OperationBusy) << "the next busy step ends with the flag down";
}

TEST_F(ExceptionBarrierTest, ATimerHandlerIsNamedByTheWindowThatOwnsTheTimer) {
    auto* timer = new QTimer(&window);
    timer->setObjectName(QStringLiteral("Timer1"));
    timer->setSingleShot(true);
    bool fired = false;
    QObject::connect(timer, &QTimer::timeout, [&] {
        fired = true;
        throw std::runtime_error("tick");
    });
    timer->start(0);
    QTRY_VERIFY_WITH_TIMEOUT(fired, 10000);
    ASSERT_EQ(ctx.ui().shown().size(), 1);
    EXPECT_EQ(ctx.ui().shown().first().text, "window frmExample, handler Timer1: Timer: tick");
}

TEST_F(ExceptionBarrierTest, AWindowThatThrowsWhileItOpensIsNotOpenedAndIsNamed) {
    ctx.windows().add(QStringLiteral("frmBroken"), [](AppContext&, QWidget*) -> QWidget* {
        throw std::out_of_range("gas code 77");
    });
    EXPECT_EQ(ctx.windows().open(QStringLiteral("frmBroken"), ShowStyle::Modeless), nullptr);
    EXPECT_FALSE(ctx.windows().IsFormLoaded(QStringLiteral("frmBroken")));
    ASSERT_EQ(ctx.ui().shown().size(), 1);
    EXPECT_EQ(ctx.ui().shown().first().title, "frmBroken");
    EXPECT_TRUE(ctx.ui().shown().first().text.contains(QStringLiteral("gas code 77")));
    EXPECT_EQ(BarrierLog::lines().size(), 1);
}

} // namespace
