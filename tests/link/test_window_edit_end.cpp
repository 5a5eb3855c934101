// The window bases end the edit a user has in progress before anything looks at it. A box whose value
// the window takes when its edit ends (as a relay threshold is) holds a typed value not yet left: Enter
// ends the edit and presses no button of a dialog; closing the window (its close button, Esc) and a
// key that works a control (a button's access key, a key of the window) take the value first.
#include "core/AppContext.h"
#include "core/Ui.h"
#include "core/WindowKit.h"
#include "link/ServiceWindow.h"

#include <QApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

using namespace tervo;

namespace {

// A window of either base: Text1 is taken when its edit ends; Save (access key Alt+S) and the
// window's key F5 keep what was taken when they act, Unload what it saw.
template <class Base> class EditWindow : public Base {
public:
    template <class... Args> explicit EditWindow(Args&&... args) : Base(std::forward<Args>(args)...) {
        DesignWindow(this, "frmEditTest", 4200, 1500, Caption::Literal("Edit"));
        Place(Text1, this, "Text1", {120, 120, 1200, 315});
        Place(Text2, this, "Text2", {1440, 120, 1200, 315});
        Place(cmdSave, this, "cmdSave", {120, 720, 1200, 375}, Caption::Literal("&Save"));
        Place(cmdClose, this, "cmdClose", {1440, 720, 1200, 375}, Caption::Literal("Close"));
        LocaliseWindow(this->ctx_, this);
        QObject::connect(Text1, &QLineEdit::editingFinished, this, [this] { taken = Text1->text(); });
        QObject::connect(cmdSave, &QPushButton::clicked, this, [this] { saved = taken; });
        QObject::connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);
        auto* key = new QShortcut(QKeySequence(Qt::Key_F5), this);
        QObject::connect(key, &QShortcut::activated, this, [this] { keyed = taken; });
    }

    // The box may hold the keyboard as the window goes: its end of edit then finds no window.
    ~EditWindow() override { QObject::disconnect(Text1, nullptr, this, nullptr); }

    QLineEdit* Text1 = nullptr;
    QLineEdit* Text2 = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdClose = nullptr;
    QString taken = QStringLiteral("20");
    QString saved;
    QString keyed;
    QString atUnload;
    bool stayOpen = false;

protected:
    bool Unload(bool) override {
        atUnload = taken;
        return !stayOpen;
    }
};

using EditTestWindow = EditWindow<ServiceWindow>;
using EditTestDialog = EditWindow<ServiceDialog>;

class WindowEditEnd : public ::testing::Test {
protected:
    void SetUp() override { ctx.ui().setScripted(true); }

    // The window shown with the keyboard in it, "30" typed over Text1's text and not left.
    template <class W> void typeThirty(W& w) {
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        w.Text1->setText(QStringLiteral("20"));
        w.Text1->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(w.Text1, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w.Text1, QStringLiteral("30"));
        ASSERT_EQ(w.taken, QStringLiteral("20"));
    }

    // Runs `check` on a window of the dialog base or of the plain base.
    template <class Check> void onWindow(bool dialog, const Check& check) {
        if (dialog) {
            EditTestDialog w(ctx, nullptr);
            check(w);
        } else {
            EditTestWindow w(ctx, nullptr, ServiceWindow::OnClose::Nothing);
            check(w);
        }
    }

    AppContext ctx;
};

TEST_F(WindowEditEnd, EnterInABoxOfADialogEndsTheEditAndPressesNoButton) {
    EditTestDialog w(ctx, nullptr);
    typeThirty(w);
    int pressed = 0;
    for (QPushButton* b : {w.cmdSave, w.cmdClose})
        QObject::connect(b, &QPushButton::clicked, &w, [&pressed] { ++pressed; });
    QTest::keyClick(w.Text1, Qt::Key_Return);
    EXPECT_EQ(w.taken.toStdString(), "30");
    EXPECT_EQ(pressed, 0);
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.cmdSave->isDefault() || w.cmdClose->isDefault()) << "a button is drawn as Enter's";
    // A button the user moved to and left is no default either.
    w.cmdSave->setFocus(Qt::TabFocusReason);
    w.Text1->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w.Text1, Qt::Key_Return);
    EXPECT_EQ(pressed, 0);
}

// How the user leaves the window with the edit in progress.
struct Leaving {
    const char* name;
    bool dialog;
    std::function<void(QWidget&)> leave;
};

TEST_F(WindowEditEnd, ClosingTakesTheEditFirstAndAWindowThatStaysGivesTheKeyboardBack) {
    const auto closeButton = [](QWidget& w) { w.close(); };
    const auto esc = [](QWidget&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); };
    const Leaving ways[] = {{"window, close button", false, closeButton},
                            {"dialog, close button", true, closeButton},
                            {"dialog, Esc", true, esc}};
    for (const Leaving& way : ways) {
        for (const bool stayOpen : {false, true}) {
            SCOPED_TRACE(std::string(way.name) + (stayOpen ? ", Unload keeps it open" : ""));
            onWindow(way.dialog, [&](auto& w) {
                w.stayOpen = stayOpen;
                typeThirty(w);
                way.leave(w);
                EXPECT_EQ(w.atUnload.toStdString(), "30");
                EXPECT_EQ(w.isVisible(), stayOpen);
                if (stayOpen) {
                    EXPECT_EQ(QApplication::focusWidget(), w.Text1) << "the keyboard stays in the box";
                }
            });
        }
    }
}

TEST_F(WindowEditEnd, AKeyThatWorksAControlTakesTheEditFirst) {
    for (const bool dialog : {false, true}) {
        SCOPED_TRACE(dialog ? "dialog" : "window");
        onWindow(dialog, [&](auto& w) {
            typeThirty(w);
            QTest::keyClick(w.Text1, Qt::Key_F5);
            EXPECT_EQ(w.keyed.toStdString(), "30") << "the window's key";
            w.taken = QStringLiteral("20");
            typeThirty(w);
            QTest::keyClick(w.Text1, Qt::Key_S, Qt::AltModifier);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !w.saved.isEmpty(); }, 5000));
            EXPECT_EQ(w.saved.toStdString(), "30") << "the button's access key";
        });
    }
}

} // namespace
