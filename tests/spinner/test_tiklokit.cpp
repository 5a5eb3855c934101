// The time spinner as the program's windows use it: created through the loader, reached through its
// dispatch identifiers and events, typed into and clicked as a user does.

#include "core/ControlLoader.h"
#include "spinner/TikloKitDispatch.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPalette>
#include <QTest>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

using namespace tervo;
using namespace tervo::tiklo;

namespace {

// Each test gets a new host window and a new control on it. Tests write through the dispatch
// identifiers or act on the child widgets, then compare the time text and the event names gathered
// in fired. Handlers a test advises later are added to the recording ones: a test that handles
// Lost itself still finds "Lost" in fired.
class Spinner : public ::testing::Test {
protected:
    void SetUp() override {
        host.resize(400, 200);
        control = make();
        // A fatal failure here also keeps the test body from running, so the tests use control
        // without checking it again.
        ASSERT_NE(control, nullptr);
        // Every event the control raises, by name, in order.
        for (const DispatchEvent& e : control->events()) {
            // The name is copied into the handler because e refers to an element of a list that is
            // gone after the loop, while the handler stays connected for the whole test.
            control->advise(e.id, [this, name = e.name](QVariantList&) { fired << name; });
        }
    }

    // A load error is recorded without stopping the test and the pointer is returned as it is, so
    // a caller checks it for null before use. Further controls share the host, but only the one
    // made in SetUp records into fired.
    ControlInterface* make(const PropertyBag* stored = nullptr) {
        const ControlLoader::Created created =
            ControlLoader(TERVO_PROGRAM_DIR).create(kProgId, &host, stored);
        EXPECT_TRUE(created.error.isEmpty()) << created.error.toStdString();
        return created.control;
    }

    QVariant get(int id) { return control->get(id); }
    DispStatus put(int id, const QVariant& v) { return control->put(id, v); }
    // Reads the text through the interface and not from the line edit, so unfilled places come
    // back as the prompt character, as in "12:__:__".
    QString shown() { return get(ValueTime).toString(); }

    // The children are found by object name. Renaming Text1, UpButton or DownButton in the control
    // makes these lookups return null, and the callers dereference the result unchecked.
    QLineEdit* edit() { return control->widget()->findChild<QLineEdit*>("Text1"); }
    QToolButton* arrow(const char* name) { return control->widget()->findChild<QToolButton*>(name); }
    void clickUp() { arrow("UpButton")->click(); }
    void clickDown() { arrow("DownButton")->click(); }

    // The user types over the field from its start (the mask overwrites).
    void typeFromStart(const QString& keys) {
        // Digits pass over the mask's colons and leave the places after them alone: "0099" typed
        // over 10:00:00 gives 00:99:00.
        edit()->setCursorPosition(0);
        QTest::keyClicks(edit(), keys);
    }
    // The focus moves on to another control of the window.
    void leaveField(Qt::FocusReason reason = Qt::TabFocusReason) {
        // The event goes straight to the line edit, so the test chooses the reason and needs no
        // active window. sendEvent returns after delivery, so the results can be checked at once.
        QFocusEvent out(QEvent::FocusOut, reason);
        QApplication::sendEvent(edit(), &out);
    }

    QWidget host;
    ControlInterface* control = nullptr;
    // Names accumulate from creation on, and writes from code raise Change too. Clear the list
    // just before the action under test.
    QStringList fired;
};

TEST_F(Spinner, DispatchTableHasTheInterfaceOrderNamesAndAccess) {
    const unsigned rw = AccessRead | AccessWrite;
    struct Row {
        int id;
        const char* name;
        unsigned access;
    };
    // Callers address members by number, so the identifiers, their order and the access kinds are
    // fixed here literally and not through the enumerators. Font alone is written by reference;
    // the four style flags can only be read.
    const Row expected[] = {
        {1, "BorderStyle", rw},
        {2, "ForeColor", rw},
        {3, "BackColor", rw},
        {4, "Font", AccessRead | AccessWriteRef},
        {5, "FontName", rw},
        {6, "FontSize", rw},
        {7, "Enabled", rw},
        {8, "ValueTime", rw},
        {9, "ValueSeconds", rw},
        {10, "Second", rw},
        {11, "Minute", rw},
        {12, "Hour", rw},
        {13, "Value", rw},
        {14, "Max", rw},
        {15, "Min", rw},
        {16, "Increment", rw},
        {17, "Decimals", rw},
        {18, "Alignment", rw},
        {19, "UpDown_Pos", rw},
        {20, "FontBold", AccessRead},
        {21, "FontItalic", AccessRead},
        {22, "FontStrikethru", AccessRead},
        {23, "FontUnderline", AccessRead},
    };
    const QList<DispatchMember> members = control->members();
    // Fatal on purpose: the loop below indexes members by the expected count.
    ASSERT_EQ(size_t(members.size()), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(members[i].id, expected[i].id);
        EXPECT_EQ(members[i].name, expected[i].name);
        EXPECT_EQ(members[i].access, expected[i].access) << expected[i].name;
    }

    // Names are compared exactly, so the spelling "DownCLick" is part of the interface and
    // correcting it in the control fails this test.
    const QStringList events = {"Click",     "DblClick",  "KeyDown",    "KeyPress", "KeyUp",
                                "MouseDown", "MouseMove", "MouseUp",    "Change",   "UpClick",
                                "DownCLick", "UpScroll",  "DownScroll", "Lost"};
    const QList<DispatchEvent> declared = control->events();
    ASSERT_EQ(declared.size(), events.size());
    for (int i = 0; i < events.size(); ++i) {
        EXPECT_EQ(declared[i].id, i + 1);
        EXPECT_EQ(declared[i].name, events[i]);
    }
    // Event identifiers start at 1 and list positions at 0, hence the subtraction.
    EXPECT_EQ(declared[Change - 1].name, "Change");
    EXPECT_EQ(declared[Lost - 1].name, "Lost");
    EXPECT_EQ(declared[KeyPress - 1].arguments, QStringList{"KeyAscii"});
    EXPECT_EQ(declared[MouseUp - 1].arguments, QStringList({"Button", "Shift", "X", "Y"}));
    // 0 and 15 lie just outside the 14 events, and advise reports that by returning false.
    EXPECT_FALSE(control->advise(0, [](QVariantList&) {}));
    EXPECT_FALSE(control->advise(15, [](QVariantList&) {}));
}

TEST_F(Spinner, CallsThatTheInterfaceRefusesOrIgnores) {
    struct Row {
        const char* what;
        int id;
        DispKind kind;
        QVariant value;
        DispStatus status;
    };
    // The rows run in order on one control, and the checks after the loop read what they left
    // together. 40000 is above 32767, the largest signed 16-bit number. The alignment write
    // reports Ok yet changes nothing, which only the later read of A_Left shows.
    const Row rows[] = {
        {"unknown below", 0, DispKind::Get, {}, DispStatus::UnknownMember},
        {"unknown above", 24, DispKind::Put, 1, DispStatus::UnknownMember},
        {"read-only font flag", FontBold, DispKind::Put, true, DispStatus::NotAllowed},
        {"read-only underline", FontUnderline, DispKind::Put, true, DispStatus::NotAllowed},
        {"font by value", Font, DispKind::Put, QFont("DejaVu Sans"), DispStatus::NotAllowed},
        {"font by reference", Font, DispKind::PutRef, QFont("DejaVu Serif", 12), DispStatus::Ok},
        {"seconds as a word", ValueSeconds, DispKind::Put, "ten", DispStatus::TypeMismatch},
        {"hour beyond 16 bits", Hour, DispKind::Put, 40000, DispStatus::Overflow},
        {"side beyond 16 bits", UpDown_Pos, DispKind::Put, 70000, DispStatus::Overflow},
        {"alignment write", Alignment, DispKind::Put, A_Center, DispStatus::Ok},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        QVariant v = r.value;
        EXPECT_EQ(control->invoke(r.id, r.kind, v), r.status);
    }
    EXPECT_FALSE(get(FontBold).toBool());
    EXPECT_EQ(get(FontName).toString(), "DejaVu Serif");
    EXPECT_EQ(get(Alignment).toInt(), A_Left);
    EXPECT_EQ(shown(), "00:00:00");

    // A step that is not a number stores 1.
    ASSERT_EQ(put(Increment, 30), DispStatus::Ok);
    EXPECT_EQ(put(Increment, "much"), DispStatus::Ok);
    EXPECT_FLOAT_EQ(get(Increment).toFloat(), 1.0f);
}

TEST_F(Spinner, StartsWithTheCreationValues) {
    EXPECT_EQ(shown(), "00:00:00");
    EXPECT_EQ(get(ValueSeconds).toInt(), 0);
    EXPECT_FLOAT_EQ(get(Max).toFloat(), 0);
    EXPECT_FLOAT_EQ(get(Min).toFloat(), 0);
    EXPECT_FLOAT_EQ(get(Increment).toFloat(), 1);
    EXPECT_EQ(get(Decimals).toInt(), 0);
    EXPECT_TRUE(get(Enabled).toBool());
    EXPECT_EQ(get(BackColor).toUInt(), kWhite);
    EXPECT_EQ(get(ForeColor).toUInt(), 0u);
    EXPECT_EQ(get(UpDown_Pos).toInt(), P_Right);
    EXPECT_EQ(get(BorderStyle).toInt(), None);
}

TEST_F(Spinner, SecondsShowAsHoursMinutesSecondsWithinTheLimits) {
    struct Row {
        qint64 seconds;
        const char* text;
        int hour, minute, second, readBack;
    };
    // 3725 = 1 x 3600 + 2 x 60 + 5. The largest text, 99:59:59, is 359999 seconds; 400000 is cut
    // to it and a negative number to 0, both with status Ok, and the cut value is what reads back.
    const Row rows[] = {
        {3725, "01:02:05", 1, 2, 5, 3725},
        {0, "00:00:00", 0, 0, 0, 0},
        {359999, "99:59:59", 99, 59, 59, 359999},
        {400000, "99:59:59", 99, 59, 59, 359999},
        {-5, "00:00:00", 0, 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.seconds);
        ASSERT_EQ(put(ValueSeconds, r.seconds), DispStatus::Ok);
        EXPECT_EQ(shown(), r.text);
        EXPECT_EQ(get(Hour).toInt(), r.hour);
        EXPECT_EQ(get(Minute).toInt(), r.minute);
        EXPECT_EQ(get(Second).toInt(), r.second);
        EXPECT_EQ(get(ValueSeconds).toInt(), r.readBack);
    }
}

TEST_F(Spinner, ChangeFollowsEveryTextChangeAndOnlyThat) {
    put(ValueSeconds, 60);
    EXPECT_EQ(fired, QStringList{"Change"});
    fired.clear();
    put(ValueSeconds, 60); // same text
    put(ValueTime, "00:01:00");
    EXPECT_TRUE(fired.isEmpty());
    put(ValueTime, "00:02:00");
    EXPECT_EQ(fired, QStringList{"Change"});
}

TEST_F(Spinner, TextThatDoesNotFitTheMaskIsRefused) {
    put(ValueSeconds, 3725);
    EXPECT_EQ(put(ValueTime, "1:2:3"), DispStatus::InvalidValue);
    EXPECT_EQ(put(ValueTime, "01:02:05:00"), DispStatus::InvalidValue);
    // Value takes the same masked text as ValueTime, not a number of seconds.
    EXPECT_EQ(put(Value, "45"), DispStatus::InvalidValue);
    EXPECT_EQ(shown(), "01:02:05");
    // Unfilled places are part of the mask.
    EXPECT_EQ(put(ValueTime, "12:3_:__"), DispStatus::Ok);
    EXPECT_EQ(shown(), "12:3_:__");
    EXPECT_EQ(get(Value).toString(), "12:3_:__");
}

TEST_F(Spinner, UnfinishedTypingKeepsThePromptInTheTimeText) {
    QStringList seenByHost;
    // The handler reads the text while Change is being raised, which shows that the new text is
    // already in place by then. Deleting the whole selection counts as one change.
    control->advise(Change, [&](QVariantList&) { seenByHost << shown(); });
    edit()->selectAll();
    QTest::keyClick(edit(), Qt::Key_Delete);
    QTest::keyClicks(edit(), "12");
    EXPECT_EQ(seenByHost, QStringList({"__:__:__", "1_:__:__", "12:__:__"}));
    // Places not yet filled count 0 when the text is read as seconds.
    EXPECT_EQ(get(ValueSeconds).toInt(), 12 * 3600);
    EXPECT_EQ(get(Minute).toInt(), 0);
}

TEST_F(Spinner, LeavingTheFieldKeepsAValidTimeAndRestoresAnInvalidOne) {
    struct Row {
        const char* what;
        qint64 seconds;      // written as ValueSeconds: the last accepted value
        const char* written; // then written as ValueTime, or nullptr
        const char* typed;
        const char* after;
    };
    // An invalid edit falls back to the last accepted value, not to the last text shown. In the
    // fourth row 60 seconds is accepted, 10:00:00 is only written as text, and typing "0099" gives
    // 00:99:00; minutes of 99 are invalid, so 00:01:00 returns. In the last row the value to
    // return to is the limited one, not 400000.
    const Row rows[] = {
        {"minutes out of range", 3725, nullptr, "256100", "01:02:05"},
        {"hours and minutes in range", 3725, nullptr, "255900", "25:59:00"},
        {"unfinished", 3725, "__:__:__", "12", "01:02:05"},
        {"written text is not accepted", 60, "10:00:00", "0099", "00:01:00"},
        {"shown limit after a larger value", 400000, nullptr, "0077", "99:59:59"},
    };
    QString textWhenLost;
    control->advise(Lost, [&](QVariantList&) { textWhenLost = shown(); });
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        put(ValueSeconds, r.seconds);
        if (r.written) {
            put(ValueTime, r.written);
        }
        typeFromStart(r.typed);
        textWhenLost.clear();
        // Cleared after the typing, whose own Change events would otherwise be counted with those
        // of leaving.
        fired.clear();
        leaveField();
        EXPECT_EQ(shown(), r.after);
        EXPECT_EQ(textWhenLost, r.after); // Lost comes after the text is settled
        ASSERT_FALSE(fired.isEmpty());
        EXPECT_EQ(fired.last(), "Lost");
        EXPECT_EQ(fired.count("Lost"), 1);
    }

    // An accepted edit becomes the value an invalid one falls back to.
    put(ValueSeconds, 0);
    typeFromStart("255900");
    leaveField();
    typeFromStart("0099");
    leaveField();
    EXPECT_EQ(shown(), "25:59:00");
    // 25 x 3600 + 59 x 60 = 93540.
    EXPECT_EQ(get(ValueSeconds).toInt(), 93540);
}

TEST_F(Spinner, FocusGoingToAnotherWindowDoesNotEndTheEdit) {
    // 00:99:00 is chosen because it is invalid: had the edit ended, the text would have been
    // restored and Lost raised.
    typeFromStart("0099");
    fired.clear();
    leaveField(Qt::ActiveWindowFocusReason);
    leaveField(Qt::PopupFocusReason);
    EXPECT_EQ(shown(), "00:99:00");
    EXPECT_TRUE(fired.isEmpty());
}

TEST_F(Spinner, ArrowsStepTheValueWithinTheBounds) {
    struct Row {
        const char* what;
        float max, min, increment;
        qint64 start;
        bool up;
        const char* after;
        QStringList events;
    };
    const QStringList upEvents = {"Change", "UpClick", "UpScroll"};
    const QStringList downEvents = {"Change", "DownCLick", "DownScroll"};
    // A bound of 0 means none, and then the step is 1 whatever Increment holds. With a bound, a
    // step past it is dropped whole, without events: 45 + 30 = 75 is over 60, so 45 stays. A step
    // landing on the bound counts. 10 + 2.5 = 12.5 rounds to 12. At the ends of the time range the
    // click events still come, but no Change, as the text stays the same.
    const Row rows[] = {
        {"up without bound", 0, 0, 1, 59, true, "00:01:00", upEvents},
        {"step ignored without bound", 0, 0, 30, 0, true, "00:00:01", upEvents},
        {"up past the bound", 60, 0, 30, 45, true, "00:00:45", {}},
        {"up to the bound", 60, 0, 30, 30, true, "00:01:00", upEvents},
        {"half step rounds to even", 100, 0, 2.5f, 10, true, "00:00:12", upEvents},
        {"up at the largest text", 0, 0, 1, 359999, true, "99:59:59", {"UpClick", "UpScroll"}},
        {"down without bound", 0, 0, 1, 60, false, "00:00:59", downEvents},
        {"down from zero", 0, 0, 1, 0, false, "00:00:00", {"DownCLick", "DownScroll"}},
        {"down past the bound", 0, 10, 5, 12, false, "00:00:12", {}},
        {"down to the bound", 0, 10, 5, 15, false, "00:00:10", downEvents},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        put(Max, r.max);
        put(Min, r.min);
        put(Increment, r.increment);
        put(ValueSeconds, r.start);
        // The write of the start value raises Change itself, so the list is emptied only after it.
        fired.clear();
        r.up ? clickUp() : clickDown();
        EXPECT_EQ(shown(), r.after);
        EXPECT_EQ(fired, r.events);
    }
}

TEST_F(Spinner, WritingAPartRecomputesTheWholeTime) {
    struct Row {
        const char* start;
        int property;
        int n;
        const char* after;
        int seconds;
    };
    // The parts are added up again as seconds, so excess carries over: 3600 + 120 + 75 = 3795 is
    // 01:03:15. Hour 120 with ten minutes is 432600 seconds and is cut to the limit. On unfinished
    // text the write gives zero, not 05:00:00, although reading such text counts its filled
    // places.
    const Row rows[] = {
        {"00:10:00", Hour, 120, "99:59:59", 359999},
        {"01:02:05", Minute, 30, "01:30:05", 5405},
        {"01:02:05", Second, 75, "01:03:15", 3795},
        {"12:__:__", Hour, 5, "00:00:00", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.start);
        ASSERT_EQ(put(ValueTime, r.start), DispStatus::Ok);
        EXPECT_EQ(put(r.property, r.n), DispStatus::Ok);
        EXPECT_EQ(shown(), r.after);
        EXPECT_EQ(get(ValueSeconds).toInt(), r.seconds);
    }
}

TEST_F(Spinner, DisabledControlIsGreyAndTakesNoInput) {
    put(ValueSeconds, 30);
    ASSERT_EQ(put(Enabled, false), DispStatus::Ok);
    EXPECT_FALSE(edit()->isEnabled());
    // BackColor reads as the grey while the control is disabled, and the white returns on enabling
    // without being written again.
    EXPECT_EQ(get(BackColor).toUInt(), kButtonFace);
    EXPECT_EQ(edit()->palette().color(QPalette::Base), QApplication::palette(edit()).color(QPalette::Button));
    fired.clear();
    clickUp();
    clickDown();
    EXPECT_EQ(shown(), "00:00:30");
    EXPECT_TRUE(fired.isEmpty());

    ASSERT_EQ(put(Enabled, true), DispStatus::Ok);
    EXPECT_TRUE(edit()->isEnabled());
    EXPECT_EQ(get(BackColor).toUInt(), kWhite);
    EXPECT_EQ(edit()->palette().color(QPalette::Base), QColor(Qt::white));
    clickUp();
    EXPECT_EQ(shown(), "00:00:31");
}

TEST_F(Spinner, KeyHandlersSeeTheKeysAndCanSwallowOrReplaceThem) {
    QList<QVariantList> downs;
    control->advise(KeyDown, [&](QVariantList& a) { downs << a; });
    // Handlers get the arguments by reference, and what they leave in the first one is what gets
    // typed. Of "1573" the 5 is dropped and the 7 becomes 9, so 1, 9, 3 fill the field as 19:3 and
    // the rest keeps its zeros.
    control->advise(KeyPress, [](QVariantList& a) {
        if (a[0].toInt() == '5') {
            a[0] = 0; // swallowed
        } else if (a[0].toInt() == '7') {
            a[0] = int('9'); // typed as another digit
        }
    });
    typeFromStart("1573");
    EXPECT_EQ(shown(), "19:30:00");
    EXPECT_EQ(fired.count("KeyPress"), 4);
    EXPECT_EQ(fired.count("KeyUp"), 4);
    ASSERT_EQ(downs.size(), 4);
    EXPECT_EQ(downs[0], QVariantList({int('1'), 0}));

    // A key code set to 0 on the way down swallows the key itself.
    control->advise(KeyDown, [](QVariantList& a) {
        if (a[0].toInt() == 46) {
            a[0] = 0;
        }
    });
    edit()->setCursorPosition(0);
    QTest::keyClick(edit(), Qt::Key_Delete);
    EXPECT_EQ(shown(), "19:30:00");
    QTest::keyClick(edit(), Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(downs.last(), QVariantList({46, 1}));
}

TEST_F(Spinner, MouseEventsComeFromTheControlsOwnSurfaceInTwips) {
    QList<QVariantList> downs;
    control->advise(MouseDown, [&](QVariantList& a) { downs << a; });
    QWidget* surface = control->widget();
    // An inch has 1440 twips, so at 96 dots per inch a pixel is 15 twips and the point (2, 3)
    // arrives as (30, 45).
    const double twipsX = 1440.0 / surface->logicalDpiX();
    const double twipsY = 1440.0 / surface->logicalDpiY();
    QTest::mousePress(surface, Qt::LeftButton, Qt::ControlModifier, QPoint(2, 3));
    ASSERT_EQ(downs.size(), 1);
    EXPECT_EQ(downs[0][0].toInt(), 1);
    EXPECT_EQ(downs[0][1].toInt(), 2);
    EXPECT_FLOAT_EQ(downs[0][2].toFloat(), float(2 * twipsX));
    EXPECT_FLOAT_EQ(downs[0][3].toFloat(), float(3 * twipsY));
    // The frame over it keeps its own clicks.
    QTest::mousePress(surface->findChild<QWidget*>("Picture1"), Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(downs.size(), 1);
    EXPECT_EQ(fired.count("Click"), 0);
}

TEST_F(Spinner, StoredPropertiesKeepTheirKeysOrderAndLeaveDefaultsOut) {
    put(ValueSeconds, 3725);
    put(Max, 60);
    put(Increment, 30);
    put(ForeColor, 0x0000FF);
    put(FontName, "DejaVu Sans");
    put(FontSize, 11);
    put(UpDown_Pos, P_Left);
    PropertyBag bag;
    control->writeProperties(bag);
    // Min, BackColor and BorderStyle kept their defaults and are absent. The time is stored as
    // text under "Value", and the key "UpDown Position" differs from its property's name. Stored
    // data depends on these spellings.
    EXPECT_EQ(bag.keys(), QStringList({"FontName", "FontSize", "Value", "ForeColor", "Font", "Max",
                                       "Increment", "UpDown Position"}));
    EXPECT_EQ(bag.read("Value", {}).toString(), "01:02:05");

    ControlInterface* copy = make(&bag);
    ASSERT_NE(copy, nullptr);
    // Min, BackColor, BorderStyle and Decimals are compared too, so a key left out must load as
    // the same default.
    for (int id : {int(ValueTime), int(Max), int(Min), int(Increment), int(ForeColor), int(BackColor),
                   int(FontName), int(FontSize), int(UpDown_Pos), int(BorderStyle), int(Decimals)}) {
        EXPECT_EQ(copy->get(id), get(id)) << id;
    }
    PropertyBag again;
    copy->writeProperties(again);
    EXPECT_EQ(again.keys(), bag.keys());
}

TEST_F(Spinner, StoredDataWithoutKeysGivesTheDefaultsAndTheFontKeyIsNotReadBack) {
    PropertyBag bag;
    bag.write("Font", QFont("DejaVu Serif", 20), QFont("MS Sans Serif"));
    ControlInterface* loaded = make(&bag);
    ASSERT_NE(loaded, nullptr);
    // The name and size come from their own keys. With these absent the defaults apply, although
    // the stored font is DejaVu Serif at 20.
    EXPECT_EQ(loaded->get(FontName).toString(), "arial");
    EXPECT_FLOAT_EQ(loaded->get(FontSize).toFloat(), 8);
    EXPECT_EQ(loaded->get(BackColor).toUInt(), kWhite);
    EXPECT_EQ(loaded->get(ForeColor).toUInt(), 0u);
    EXPECT_EQ(loaded->get(ValueTime).toString(), "00:00:00");
    EXPECT_FLOAT_EQ(loaded->get(Increment).toFloat(), 1);
    EXPECT_FALSE(loaded->get(FontBold).toBool());

    PropertyBag saved;
    loaded->writeProperties(saved);
    // Value and Font are written even when nothing was changed; the other keys are dropped at
    // their defaults.
    EXPECT_EQ(saved.keys(), QStringList({"Value", "Font"}));
}

TEST_F(Spinner, SizeHasALowerLimitAndTheArrowsTheirSide) {
    // Qt holds back resize events of hidden widgets, so without showing the host the size limit
    // and the layout would not act on the calls below.
    host.show();
    QWidget* w = control->widget();
    const double twipsY = 1440.0 / w->logicalDpiY();
    const double twipsX = 1440.0 / w->logicalDpiX();
    // 200 twips is under the lowest height of 285, so the control grows back; at 96 dots per inch
    // that is 19 pixels instead of 13. The width limit of 495 twips is tried next with a height
    // that is allowed.
    w->setGeometry(0, 0, int(1500 / twipsX), int(200 / twipsY));
    EXPECT_EQ(w->height(), qRound(285 / twipsY));
    w->resize(int(300 / twipsX), int(400 / twipsY));
    EXPECT_EQ(w->width(), qRound(495 / twipsX));
    EXPECT_EQ(w->height(), int(400 / twipsY));

    // Widened again past the lower limit before the sides are compared.
    w->resize(int(1500 / twipsX), int(400 / twipsY));
    QWidget* arrows = w->findChild<QWidget*>("UpDown1");
    EXPECT_GT(arrows->x(), edit()->x());
    put(UpDown_Pos, P_Left);
    EXPECT_LT(arrows->x(), edit()->x());
    put(UpDown_Pos, 7); // not a side: the layout stays
    // Taken after the write of 7, so the comparison shows that resizing no longer moves or
    // stretches the field while the side is not a valid one.
    const QRect before = edit()->geometry();
    w->resize(int(2000 / twipsX), int(400 / twipsY));
    EXPECT_EQ(edit()->geometry(), before);
}

} // namespace
