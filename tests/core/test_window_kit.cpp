#include "ResizeCheck.h"
#include "core/AppContext.h"
#include "core/WindowKit.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QToolBar>

#include <gtest/gtest.h>

#include <array>

using namespace tervo;

namespace {

QStringList FaultTexts(const QList<LayoutFault>& faults) {
    QStringList texts;
    for (const LayoutFault& f : faults)
        texts << f.control + QStringLiteral(": ") + f.what;
    return texts;
}

// A small window as the later windows declare theirs: a frame with a label and a box-like button
// on one row, a check box on the row below, and the Close button under the frame.
class KitWindow : public QDialog {
public:
    explicit KitWindow(AppContext& ctx) {
        DesignWindow(this, "frmKit", 4000, 2400, "Kit_Title");
        Place(Frame1, this, "Frame1", {120, 120, 3760, 1500}, "Kit_Frame");
        Place(Label1, Frame1, "Label1", {120, 300, 900, 285}, "Kit_Label");
        Place(Command1, Frame1, "Command1", {1140, 240, 1200, 375}, Caption::Literal(QStringLiteral("...")));
        Place(Check1, 0, Frame1, "Check1", {120, 840, 1500, 285}, "Kit_Check0");
        Place(Check1, 1, Frame1, "Check1", {1800, 840, 1500, 285}, "Kit_Check1");
        Place(Command2, this, "Command2", {2680, 1800, 1200, 375}, "Txt_Close");
        LocaliseWindow(ctx, this);
    }
    QGroupBox* Frame1 = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* Command1 = nullptr;
    std::array<QCheckBox*, 2> Check1{};
    QPushButton* Command2 = nullptr;
};

class WindowKitTest : public ::testing::Test {
protected:
    void SetUp() override {
        ctx.dict().insert("Kit_Title", "Kit");
        ctx.dict().insert("Kit_Frame", "Port");
        ctx.dict().insert("Kit_Label", "Port:");
        ctx.dict().insert("Kit_Check0", "First");
        ctx.dict().insert("Kit_Check1", "Second");
        ctx.dict().insert("Txt_Close", "Close");
    }
    AppContext ctx;
};

TEST_F(WindowKitTest, PlaceNamesPositionsAndCaptionsEachControl) {
    KitWindow w(ctx);
    EXPECT_EQ(w.objectName(), "frmKit");
    EXPECT_EQ(w.windowTitle(), "Kit");
    EXPECT_EQ(w.findChild<QCheckBox*>("Check1(1)"), w.Check1[1]);
    EXPECT_EQ(w.Frame1->title(), "Port");
    EXPECT_EQ(w.Command1->text(), "...");
    EXPECT_EQ(w.Check1[0]->text(), "First");
    // Short texts fit the design: nothing moved.
    EXPECT_EQ(w.Label1->geometry(), (Tw{120, 300, 900, 285}.pixels()));
    EXPECT_EQ(w.font().family(), QString::fromLatin1(WindowFontFamily));
    EXPECT_TRUE(CheckLayout(&w).isEmpty()) << FaultTexts(CheckLayout(&w)).join('\n').toStdString();
}

TEST_F(WindowKitTest, LongTextsGrowTheirControlsAndMoveTheRowAndTheWindowAlong) {
    KitWindow w(ctx);
    const QRect label = w.Label1->geometry();
    const QRect button = w.Command1->geometry();
    const QRect check0 = w.Check1[0]->geometry();
    const QSize window = w.size();
    const int gap = button.left() - (label.left() + label.width());

    ctx.dict().insert("Kit_Label", "Serial port of the analyser (a path such as /dev/ttyUSB0):");
    ctx.dict().insert("Kit_Check0", "Stop the network scan at the first unit found on the line");
    LocaliseWindow(ctx, &w);

    EXPECT_GT(w.Label1->width(), label.width());
    // The button keeps its designed gap to the label and its size; the row below is not pulled right
    // by the label, only by its own neighbour.
    EXPECT_EQ(w.Command1->x(), w.Label1->x() + w.Label1->width() + gap);
    EXPECT_EQ(w.Command1->size(), button.size());
    EXPECT_EQ(w.Check1[0]->pos(), check0.topLeft());
    EXPECT_GE(w.Check1[1]->x(), w.Check1[0]->x() + w.Check1[0]->width());
    // Frame and window grew to hold them; the Close button keeps its distance below the frame.
    EXPECT_GE(w.Frame1->width(), w.Command1->x() + w.Command1->width());
    EXPECT_GT(w.width(), window.width());
    EXPECT_EQ(w.minimumSize(), w.maximumSize()) << "a fixed window stays fixed";
    EXPECT_TRUE(CheckLayout(&w).isEmpty()) << FaultTexts(CheckLayout(&w)).join('\n').toStdString();

    // Fitting again, or going back to shorter texts, moves nothing.
    const QRect check1 = w.Check1[1]->geometry();
    FitToTexts(&w);
    EXPECT_EQ(w.Check1[1]->geometry(), check1);
}

TEST_F(WindowKitTest, WrappedLabelGrowsDownAndPushesTheControlsBelow) {
    KitWindow w(ctx);
    w.Label1->setWordWrap(true);
    const int checkTop = w.Check1[0]->y();
    ctx.dict().insert("Kit_Label", "A long explanation that takes several lines in a narrow label of the window");
    LocaliseWindow(ctx, &w);
    EXPECT_EQ(w.Label1->width(), Twips(900));
    EXPECT_GT(w.Check1[0]->y(), checkTop);
    EXPECT_TRUE(CheckLayout(&w).isEmpty()) << FaultTexts(CheckLayout(&w)).join('\n').toStdString();
}

TEST_F(WindowKitTest, FramesSharingAPlaceDoNotPushEachOther) {
    QDialog w;
    DesignWindow(&w, "frmShare", 3000, 1500);
    QGroupBox* a = nullptr;
    QGroupBox* b = nullptr;
    Place(a, &w, "FrameA", {60, 60, 2000, 1000}, Caption::Literal(QStringLiteral("A frame with a rather long title")));
    Place(b, &w, "FrameB", {60, 60, 2000, 1000}, Caption::Literal(QStringLiteral("B")));
    b->hide();
    LocaliseWindow(ctx, &w);
    EXPECT_EQ(a->geometry(), b->geometry()) << "the frames keep sharing their place";
    EXPECT_GT(a->width(), Twips(2000));
    EXPECT_TRUE(CheckLayout(&w).isEmpty()) << FaultTexts(CheckLayout(&w)).join('\n').toStdString();
}

// A language without some keys leaves those captions as they are shown, never blank.
TEST_F(WindowKitTest, AKeyMissingFromTheLanguageKeepsTheCaptionShown) {
    KitWindow w(ctx);
    for (const char* key : {"Kit_Title", "Kit_Frame", "Kit_Label"})
        ctx.dict().remove(QString::fromLatin1(key));
    ctx.dict().insert("Kit_Check0", "Erste");
    LocaliseWindow(ctx, &w);
    EXPECT_EQ(w.windowTitle(), "Kit");
    EXPECT_EQ(w.Frame1->title(), "Port");
    EXPECT_EQ(w.Label1->text(), "Port:");
    EXPECT_EQ(w.Check1[0]->text(), "Erste");
}

TEST_F(WindowKitTest, TabCaptionsFollowTheLanguage) {
    QDialog w;
    DesignWindow(&w, "frmTabs", 3000, 1500);
    QTabBar* tabs = nullptr;
    Place(tabs, &w, "TabStrip1", {60, 60, 2880, 360});
    SetTabCaptions(tabs, {"Kit_Frame", Caption::Literal(QStringLiteral("Language"))});
    LocaliseWindow(ctx, &w);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), "Port");
    ctx.dict().insert("Kit_Frame", "Connection");
    LocaliseWindow(ctx, &w);
    EXPECT_EQ(tabs->tabText(0), "Connection");
    EXPECT_EQ(tabs->tabText(1), "Language");
}

// A main window's menus are popup windows of their own; their captions and font are still the
// window's, while a dialog opened over the window keeps its own.
TEST_F(WindowKitTest, MenusToolTipsAndPanelsOfAMainWindowFollowTheLanguage) {
    QMainWindow w;
    QMenu* file = w.menuBar()->addMenu(QString());
    SetCaption(file, "Kit_Frame");
    QMenu* more = file->addMenu(QString());
    SetCaption(more, "Kit_Check0");
    QAction* quit = more->addAction(QString());
    SetCaption(quit, "Txt_Close");
    QToolBar* bar = w.addToolBar(QStringLiteral("Toolbar1"));
    QAction* key = bar->addAction(QStringLiteral("refresh"));
    SetToolTip(key, "Kit_Label");
    auto* panel = new QLabel(&w);
    SetToolTip(panel, Caption::Literal(QStringLiteral("Online/Offline")));
    QDialog over(&w);
    SetCaption(&over, "Kit_Title");

    LocaliseWindow(ctx, &w);

    EXPECT_EQ(file->title(), "Port");
    EXPECT_EQ(more->title(), "First");
    EXPECT_EQ(quit->text(), "Close");
    EXPECT_EQ(key->toolTip(), "Port:");
    EXPECT_EQ(key->text(), "refresh");
    EXPECT_EQ(panel->toolTip(), "Online/Offline");
    EXPECT_EQ(more->font().family(), QString::fromLatin1(WindowFontFamily));
    EXPECT_EQ(over.windowTitle(), QString()) << "a dialog over the window localises itself";

    ctx.dict().insert("Txt_Close", "Quit");
    LocaliseWindow(ctx, &w);
    EXPECT_EQ(quit->text(), "Quit");
}

// A panel that is not a window (the second toolbar's panel) is localised and fitted on its own; a
// text box given a caption grows to show it whole.
TEST_F(WindowKitTest, PanelInsideAWindowFitsItsCaptionedTextBox) {
    QMainWindow host;
    auto* panel = new QWidget(&host);
    DesignWindow(panel, "Panel", 3000, 600);
    QLineEdit* Text1 = nullptr;
    QPushButton* Command1 = nullptr;
    Place(Text1, panel, "Text1", {60, 60, 600, 300}, "Kit_Check0");
    Place(Command1, panel, "Command1", {720, 60, 900, 345}, "Txt_Close");
    Text1->setReadOnly(true);
    ctx.dict().insert("Kit_Check0", "A caption far longer than its box");

    LocaliseWindow(ctx, panel);

    EXPECT_EQ(Text1->text(), "A caption far longer than its box");
    EXPECT_EQ(Command1->text(), "Close");
    EXPECT_GT(Text1->width(), Twips(600));
    EXPECT_GE(Command1->x(), Text1->x() + Text1->width());
    EXPECT_TRUE(CheckLayout(panel).isEmpty()) << FaultTexts(CheckLayout(panel)).join('\n').toStdString();

    Text1->resize(Twips(600), Text1->height());
    EXPECT_TRUE(FaultTexts(CheckLayout(panel)).join('\n').contains("Text1: too small"));
}

// The check finds each kind of fault a window can show.
TEST_F(WindowKitTest, CheckLayoutReportsClippedOverlappingAndOutsideControls) {
    struct Case {
        const char* name;
        void (*spoil)(KitWindow&);
        const char* expected;
    };
    const Case cases[] = {
        {"clipped caption", [](KitWindow& w) { w.Check1[0]->setText(QStringLiteral("Stop the scan at the first unit f")); },
         "Check1(0): too small"},
        {"overlap", [](KitWindow& w) { w.Command1->move(w.Label1->pos()); }, "Label1: overlaps Command1"},
        {"outside", [](KitWindow& w) { w.Command2->move(w.width() - 10, w.Command2->y()); }, "Command2: reaches outside"},
    };
    for (const Case& c : cases) {
        KitWindow w(ctx);
        c.spoil(w);
        const QString faults = FaultTexts(CheckLayout(&w)).join('\n');
        EXPECT_TRUE(faults.contains(QString::fromLatin1(c.expected))) << c.name << ": " << faults.toStdString();
    }
}

// A resizable window as the record views declare theirs: a frame that stretches with the window,
// holding a path box that grows with it and a button at its right edge; under the frame a status
// line that stays at the bottom and grows with the width, and the Close button in the corner.
class AnchoredWindow : public QWidget {
public:
    explicit AnchoredWindow(AppContext& ctx) {
        DesignWindow(this, "frmAnchored", 6000, 3000, "Kit_Title");
        Place(Frame1, this, "Frame1", {120, 120, 5760, 2100}, "Kit_Frame", Anchor::Width | Anchor::Height);
        Place(Text1, Frame1, "Text1", {120, 300, 3900, 315}, {}, Anchor::Width);
        Place(Command1, Frame1, "Command1", {4200, 270, 1400, 375}, "Kit_Label", Anchor::Right);
        Place(Label1, Frame1, "Label1", {120, 1600, 1500, 285}, "Kit_Check0", Anchor::Bottom);
        Place(Check1, 0, Frame1, "Check1", {120, 900, 1500, 285}, "Kit_Check1"); // stays where it is
        Place(Label2, this, "Label2", {120, 2460, 4200, 285}, Caption::Literal(QStringLiteral("Ready")),
              Anchor::Width | Anchor::Bottom);
        Place(Command2, this, "Command2", {4680, 2400, 1200, 375}, "Txt_Close", Anchor::Right | Anchor::Bottom);
        LocaliseWindow(ctx, this);
        setMinimumSize(size());
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    QGroupBox* Frame1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QPushButton* Command1 = nullptr;
    QLabel* Label1 = nullptr;
    std::array<QCheckBox*, 1> Check1{};
    QLabel* Label2 = nullptr;
    QPushButton* Command2 = nullptr;
};

// The distances of a control to its parent's right and bottom edges.
QSize Gaps(const QWidget* w) {
    const QRect r = w->geometry();
    return {w->parentWidget()->width() - (r.x() + r.width()), w->parentWidget()->height() - (r.y() + r.height())};
}

// Resized (shown, or hidden and shown afterwards as a window whose saved size is restored before it
// shows), the anchored controls keep their distances to the moving edges, stretch where anchored to
// both, and the others stay; nested anchors follow their stretched frame.
TEST_F(WindowKitTest, AnchoredControlsFollowTheEdgesOfTheirParent) {
    for (const bool shownFirst : {true, false}) {
        SCOPED_TRACE(shownFirst ? "resized while shown" : "resized before it shows");
        AnchoredWindow w(ctx);
        if (shownFirst)
            w.show();
        test::ExpectResizeFollows(&w, {Twips(1500), Twips(900)},
                                  {
                                      {w.Frame1, false, false, true, true},
                                      {w.Text1, false, false, true, false},
                                      {w.Command1, true, false, false, false},
                                      {w.Label1, false, true, false, false},
                                      {w.Check1[0], false, false, false, false},
                                      {w.Label2, false, true, true, false},
                                      {w.Command2, true, true, false, false},
                                  });
    }
}

// Longer texts grow the controls and the window; the anchors keep the fitted layout from then on (not
// the designed one): the status line beside the grown Close button is not stretched over it, neither
// while the window grows to the texts nor when the user resizes it.
TEST_F(WindowKitTest, AnchorsKeepTheLayoutAsFittedToTheTexts) {
    AnchoredWindow w(ctx);
    w.show();
    ctx.dict().insert("Kit_Label", "Choose the folder of the reports...");
    ctx.dict().insert("Txt_Close", "Close this window and keep the reports as they are");
    LocaliseWindow(ctx, &w);
    QCoreApplication::processEvents();
    ASSERT_TRUE(CheckLayout(&w).isEmpty()) << FaultTexts(CheckLayout(&w)).join('\n').toStdString();
    const QSize buttonGap = Gaps(w.Command1);
    const QSize closeGap = Gaps(w.Command2);
    const QSize statusGap = Gaps(w.Label2);
    const int boxToButton = w.Command1->x() - (w.Text1->x() + w.Text1->width());

    w.resize(w.size() + QSize(Twips(900), Twips(600)));
    QCoreApplication::processEvents();
    EXPECT_EQ(Gaps(w.Command1).width(), buttonGap.width());
    EXPECT_EQ(Gaps(w.Command2), closeGap);
    EXPECT_EQ(Gaps(w.Label2), statusGap);
    EXPECT_EQ(w.Command1->x() - (w.Text1->x() + w.Text1->width()), boxToButton);
    EXPECT_TRUE(CheckLayout(&w).isEmpty()) << FaultTexts(CheckLayout(&w)).join('\n').toStdString();
}

} // namespace
