// A value typed into a box is the value the window keeps: every text box of every registered window (line
// edits, the editors of editable lists and of the time spinner among them), opened on each kind of unit
// it serves, in a comma locale, gets a value typed key by key into whatever holds the keyboard, as a user
// types it (the box focused, its text selected, the keys pressed, then Tab). The box then shows what was
// typed, or what the window's rule for that box makes of the finished value; the window's saves keep it:
// after a power cycle the window opened again shows what it showed when it was saved. Each window and
// unit kind is a test of its own.
#include "AnalyserSim.h"
#include "BoxTyping.h"
#include "TestSupport.h"
#include "WindowUnits.h"
#include "WindowWorld.h"
#include "core/Conversions.h"
#include "core/Ui.h"
#include "link/LinkState.h"
#include "link/UnitRoute.h"
#include "outputs/frmAnaOutUser.h"
#include "variables/VariableState.h"
#include "variables/VariableTable.h"

#include <QAbstractButton>
#include <QLabel>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace tervo;
using namespace tervo::test;

namespace {

constexpr uint32_t Seed = 4711;

// What a box shows once the edit is done, by the rule of its window for it; `before` is what it showed
// before it was typed into.
// No text: the box is not judged by what it shows after typing, only by what its save keeps.
using Rule = std::function<std::optional<QString>(QWidget* window, const QString& box, const QString& typed,
                                                  const QString& before)>;

// A threshold percentage: 0 to 100 is taken, anything else puts back the threshold it had.
std::optional<QString> ThresholdRule(QWidget*, const QString&, const QString& typed, const QString& before) {
    const auto n = NumberOf(typed);
    return n && *n >= 0 && *n <= 100 ? typed : before;
}

// The ends "x min" and "x max" of an analogue output: the number typed, in the decimals of the output's
// source, is taken when it lies within the limits of the box's bar (the source's range) and shown in
// those decimals; anything else puts back what the box showed. A source shown divided by a divisor
// (variable 9 of unit types 40 and 41) is judged by what its save keeps.
std::optional<QString> OutputEndRule(QWidget* window, const QString& box, const QString& typed, const QString& before) {
    auto* w = qobject_cast<frmAnaOutUser*>(window);
    static const QRegularExpression name(QStringLiteral("^txtAna(Min|Max)\\((\\d)\\)$"));
    const QRegularExpressionMatch m = name.match(box);
    const auto* bar = window->findChild<QScrollBar*>(QStringLiteral("BarAna%1(%2)").arg(m.captured(1), m.captured(2)));
    if (w == nullptr || !m.hasMatch() || bar == nullptr)
        return QStringLiteral("(no output window or bar for this box)");
    AppContext& ctx = w->context();
    const int source = w->settings().Source[m.captured(2).toInt()].edited;
    const int type = UnitTypeCode(ctx);
    if ((type == 40 || type == 41) && source == 9)
        return std::nullopt;
    const bool variable = source >= 0 && source < VariableTable::VariableCount;
    const int code = variable ? VariableTableOf(ctx)[source].Decimals : 0;
    const auto n = NumberOf(typed);
    if (!n)
        return before;
    const double raw = std::nearbyint(*n * GetDecimalsFactor(ctx, code)); // halves to the even number
    if (raw < bar->minimum() || raw > bar->maximum())
        return before;
    return FormatRawValue(ctx, raw, code);
}

// The boxes whose window rewrites a finished value (limits, a default for what is no number), by window
// and a pattern of box names, with the rule the window keeps for them. A pattern that matches no box
// typed is stale and fails.
const std::map<std::string, std::vector<std::pair<QString, Rule>>>& RewritingBoxes() {
    static const std::map<std::string, std::vector<std::pair<QString, Rule>>> rules{
        {"frmMainSettings",
         {
             // Above 100 % the share becomes its default 97 %.
             {QStringLiteral("txtNOinNOx"),
              [](QWidget*, const QString&, const QString& t, const QString&) -> std::optional<QString> {
                  const auto n = NumberOf(t);
                  return n && *n > 100 ? QStringLiteral("97") : t;
              }},
             // Above 10 the factor is 1; 0.00 to 3.00 in hundredths is taken as typed, less is 0, more
             // is 1; shown with two decimals.
             {QStringLiteral("txtPitotFactor"),
              [](QWidget*, const QString&, const QString& t, const QString&) -> std::optional<QString> {
                  const auto n = NumberOf(t);
                  double f = !n || *n > 10 ? 1.0 : *n;
                  const double hundredths = std::nearbyint(f * 100);
                  f = hundredths < 0 ? 0.0 : hundredths > 300 ? 1.0 : f;
                  return QLocale().toString(f, 'f', 2);
              }},
             // 0 to 60 s; less is 0, more (or no number) is 60.
             {QStringLiteral("txtBlowBackTime"),
              [](QWidget*, const QString&, const QString& t, const QString&) -> std::optional<QString> {
                  const auto n = NumberOf(t);
                  if (!n || std::nearbyint(*n) > 60)
                      return QStringLiteral("60");
                  return std::nearbyint(*n) < 0 ? QStringLiteral("0") : t;
              }},
         }},
        {"frmRelays", {{QStringLiteral("Text[12]\\(\\d\\)"), ThresholdRule}}},
        {"frmAnaOutUser", {{QStringLiteral("txtAnaM(in|ax)\\(\\d\\)"), OutputEndRule}}},
        {"frmAnaOutUserD", {{QStringLiteral("txtAnaM(in|ax)\\(\\d\\)"), OutputEndRule}}},
        {"frmAnaOutIonlyUser", {{QStringLiteral("txtAnaM(in|ax)\\(\\d\\)"), OutputEndRule}}},
        {"frmExtIn",
         {
             // A maximum above 10 V (20 mA on a current input) becomes 0.
             {QStringLiteral("txtAnaMax\\(0\\)"),
              [](QWidget* w, const QString&, const QString& t, const QString&) -> std::optional<QString> {
                  const auto* unit = w->findChild<QLabel*>(QStringLiteral("Label3"));
                  const double most = unit != nullptr && unit->text() == QLatin1String("mA") ? 20 : 10;
                  const auto n = NumberOf(t);
                  return n && *n <= most ? t : QStringLiteral("0");
              }},
             {QStringLiteral("txtAnaMax\\(1\\)"),
              [](QWidget* w, const QString&, const QString& t, const QString&) -> std::optional<QString> {
                  const auto* unit = w->findChild<QLabel*>(QStringLiteral("Label11"));
                  const double most = unit != nullptr && unit->text() == QLatin1String("mA") ? 20 : 10;
                  const auto n = NumberOf(t);
                  return n && *n <= most ? t : QStringLiteral("0");
              }},
             // Characters above code 126 are refused as they are typed.
             {QStringLiteral("txtNick\\(\\d\\)"),
              [](QWidget*, const QString&, const QString& t, const QString&) -> std::optional<QString> {
                  QString kept;
                  for (const QChar c : t) {
                      if (c.unicode() <= 126)
                          kept += c;
                  }
                  return kept;
              }},
         }},
    };
    return rules;
}

// Boxes that show a value of the unit which the window's saves do not write, by window and a pattern
// of box names (the name the messages give, anchored): live readings, and the points, signals and
// concentrations a window's calibration commands take (their own tests check those commands), or a
// value a button of its own writes. Each pattern must name a box typed, and each box it names that
// shows a value of the unit must be one the save does not keep: a pattern that names no typed box, or
// names a box the save keeps, is stale and fails. (A live box shows a value of the unit only when its
// reading ticked before it was stopped.)
const std::map<std::string, std::vector<QString>>& NotKeptBySave() {
    // The reference and the calibration signal the calibrate commands of the channel windows send.
    static const QString references = QStringLiteral("RefSig\\(\\d+\\)");
    // The zero signal and the calibration signal each channel row shows from the unit: what the zero
    // and calibrate commands leave there.
    static const QString channelPoints = QStringLiteral("Text[38]\\(\\d+\\)");
    // The live results of each channel's second variable.
    static const QString secondResults = QStringLiteral("txtWynikAux\\(\\d+\\)");
    // The stand-alone analysers' live readings and calibration points: signals, gas, temperature and
    // pressure of each row, the lamp and detector readings.
    static const QString standaloneRows = QStringLiteral("Text(3|20|25)\\(\\d\\)");
    static const QString standaloneReadings = QStringLiteral("Text(4|5|7|8|8a|11|23)");
    static const std::map<std::string, std::vector<QString>> boxes{
        // The reference and the gas and temperature points of the two drift tables: points captured
        // from the caller's live boxes, sent as a table by the dialog's own buttons.
        {"diaDryftTermiczny",
         {QStringLiteral("txtWzorzecC[01]"), QStringLiteral("gasC[01]\\(\\d\\)"), QStringLiteral("tempC[01]\\(\\d\\)")}},
        // Decimal point, gas, model and unit: written step by step by the dialog's own button, whose
        // caption no save button has.
        {"diaTypElchCPU", {QStringLiteral("Text[234]")}},
        // The NTC channel's reference: sent with the calibrate command, from which the unit computes
        // the channel's calibration.
        {"diaVyrnIRNTCCalib", {QStringLiteral("Text1")}},
        {"frmVyrnIRNTCCalib", {QStringLiteral("Text1\\([12]\\)")}},
        {"frm1PointCalibration", {references}},
        // The zero gas the two-point window shows; the zero-shift dialog writes it.
        {"frm2PointCalibration", {QStringLiteral("Text2")}},
        // The reference voltage of each input's calibration, sent with its calibrate command.
        {"frmAnaInUser", {QStringLiteral("txtURef\\(\\d\\)")}},
        // The reference pressures of the two points, sent with the point commands.
        {"frmPressCal", {QStringLiteral("RefSig[12]")}},
        {"frm1PointCalibration_CPU", {references}},
        // The channel windows: the references and calibration points, and the live results of the
        // second variable where the channels have one.
        {"frmFOLKA_Elch", {references, channelPoints, secondResults}},
        {"frmFOLKA_O2", {references, channelPoints}},
        {"frmKolvaCPU_4", {references, channelPoints, secondResults}},
        {"frmVyrnTemp", {references}},
        // Live readings and calibration points, and the settings changed through their own "Change"
        // buttons and dialogs: zero shift, zero gas, the potentiometers, the lamp's amplitude and width.
        {"frmDrupa",
         {standaloneRows, standaloneReadings,
          QStringLiteral("txtZeroShift|txtZeroGas|txtPote\\(\\d\\)|txtAmpli\\(0\\)|txtWyp")}},
        // As the stand-alone window above; the zero shift and the correction factor through their own
        // buttons.
        {"frmTCD", {standaloneRows, standaloneReadings, QStringLiteral("txtZeroShift|txtCorrFactor")}},
        {"frmVorido", {standaloneRows, standaloneReadings, QStringLiteral("txtZeroShift|txtCorrFactor")}},
        // The references and calibration points of the calibrate commands (the zero signals Text3 and
        // the calibration signals Text7), and the averaging times, written by the averaging-time dialog
        // its buttons open.
        {"frmVyrnElch", {references, QStringLiteral("Text[37]\\(\\d\\)"), QStringLiteral("txtUsred\\(\\d\\)")}},
        // As above; the NTC channel's reference alone is not written by a save here.
        {"frmVyrnElch1",
         {QStringLiteral("RefSig\\(7\\)"), QStringLiteral("Text[37]\\(\\d\\)"), QStringLiteral("txtUsred\\(\\d\\)")}},
        // Live readings and calibration points (Text3 to Text16, the detector signals Text9), and the
        // zero gas and zero shift, written through the zero-shift dialogs.
        {"frmVyrnIR2ch",
         {QStringLiteral("Text(3|4|7|8|8a|11|12|13|16)"), QStringLiteral("Text9\\(\\d\\)"),
          QStringLiteral("txtZeroGas|txtZeroShift")}},
        // As above with the quarel's own readings (Text1, Text10 to Text26), and the settings each
        // written by its own button enabled in service mode: the potentiometers by Command21, the
        // amplitudes by Command22(i), the lamp's DAC by "Set DAC" (into the working memory only), the
        // modulation frequency by "Set f[Hz]" (a value outside 1 to 50 Hz refused), the zero gas and
        // shift through their dialogs.
        {"frmVyrnIR2ch_quarel",
         {QStringLiteral("Text(1|3|4|7|8|8a|1[0-4]|1[6-9]|2[0-6])"), QStringLiteral("Text9\\(\\d\\)"),
          QStringLiteral("txtPote\\(\\d\\)|txtAmpli\\(\\d\\)"), QStringLiteral("txtDAC|txtFreq"),
          QStringLiteral("txtZeroGas|txtZeroShift")}},
        // The installation dates of the sensors: a save writes the day it is made into every channel's
        // date, whatever the box shows; the box only shows the date the unit holds.
        {"frmCertificate", {QStringLiteral("txtSensWarranty\\(\\d\\)")}},
    };
    return boxes;
}

// Lists that a window's save needs chosen, by window and a pattern of list names: the save refuses,
// and says so, while a shown list has no entry chosen (the unit holds a code none of its entries
// has), so one is chosen before the save, as the user does. A pattern that names no shown list is
// stale and fails.
const std::map<std::string, QString>& ChosenBeforeSave() {
    static const std::map<std::string, QString> lists{
        // The sensor type of each channel.
        {"frmCertificate", QStringLiteral("cmbSensType\\(\\d\\)")},
    };
    return lists;
}

// Picks the first entry of each shown list of the window that `pattern` names and that has none
// chosen, with the keyboard as the user does; false when the pattern names no shown list.
bool ChooseEmptyLists(QWidget* w, const QString& pattern) {
    const QRegularExpression names(QRegularExpression::anchoredPattern(pattern));
    bool named = false;
    for (QComboBox* list : w->findChildren<QComboBox*>()) {
        if (!list->isVisibleTo(w) || !names.match(list->objectName()).hasMatch())
            continue;
        named = true;
        if (list->currentIndex() < 0 && list->count() > 0) {
            EXPECT_TRUE(PickAnotherEntry(list))
                << "no entry of " << list->objectName().toStdString() << " picked";
        }
    }
    return named;
}

// The text of every box the window shows in any of its views, by name.
std::map<QString, QString> ShownTexts(const QPointer<QWidget>& w) {
    std::map<QString, QString> texts;
    EachView(w, [&] {
        for (QLineEdit* box : w->findChildren<QLineEdit*>()) {
            const QString name = BoxName(w, box);
            if (box->isVisibleTo(w) && !texts.contains(name))
                texts[name] = box->text().trimmed();
        }
    });
    return texts;
}

class TypedValues : public ::testing::TestWithParam<WindowRun> {};

TEST_P(TypedValues, BoxKeepsWhatWasTypedAndSaveKeepsIt) {
    const WindowRun& run = GetParam();
    const QString name = QString::fromStdString(run.window);
    const ScopedLocale inLocale("pl_PL");
    WindowWorld world;
    ASSERT_TRUE(world.start(run.kind, Seed));

    // The boxes that show values of the unit: their text follows the unit's memory, so it differs on a
    // unit whose memories hold other bytes.
    world.sim.configure([](sim::SimModel& m) {
        for (int slot = 0; slot < LinkState::SlotCount; ++slot) {
            if (m.unit(0, slot).present)
                RandomiseUnit(m, slot, Seed + 1, false, false);
        }
    });
    QPointer<QWidget> w = OpenStill(world, name);
    if (w.isNull())
        GTEST_SKIP() << "the window does not open on this unit";
    const std::map<QString, QString> onOtherUnit = ShownTexts(w);
    world.close(w);
    world.restoreUnits();
    world.reconnectIfFailed();

    w = OpenStill(world, name);
    ASSERT_FALSE(w.isNull());
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));

    const auto rulesOfWindow = RewritingBoxes().find(run.window);
    const std::vector<std::pair<QString, Rule>> noRules;
    const auto& rules = rulesOfWindow != RewritingBoxes().end() ? rulesOfWindow->second : noRules;
    std::set<QString> rulesUsed;
    const auto ruleOf = [&](const QString& boxName) -> const Rule* {
        for (const auto& [pattern, rule] : rules) {
            if (QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(boxName).hasMatch()) {
                rulesUsed.insert(pattern);
                return &rule;
            }
        }
        return nullptr;
    };
    QStringList faults;
    std::set<QString> typed;
    std::vector<std::pair<QString, QPointer<QLineEdit>>> typedBoxes;
    std::map<QString, QString> shownAtOpening;
    EachView(w, [&] {
        for (QLineEdit* box : w->findChildren<QLineEdit*>()) {
            if (w.isNull())
                return;
            const QString boxName = BoxName(w, box);
            if (!Typable(box, w) || typed.contains(boxName))
                continue;
            typed.insert(boxName);
            const QPointer<QLineEdit> held(box);
            const QString shown = box->text().trimmed();
            shownAtOpening[boxName] = shown;
            const QString value = TypedValue(shown);
            TypeInto(w, box, value);
            if (held.isNull()) {
                faults << boxName + QStringLiteral(": the box went while typed");
                continue;
            }
            const Rule* rule = ruleOf(boxName);
            const std::optional<QString> judged = rule != nullptr ? (*rule)(w, boxName, value, shown) : value;
            const QString expected = judged.value_or(QString());
            const QString now = held->text().trimmed();
            if (judged && !SameValue(now, expected))
                faults << QStringLiteral("%1: showed \"%2\", typed \"%3\", shows \"%4\"%5")
                              .arg(boxName, shown, value, now,
                                   expected != value ? QStringLiteral(" (its rule gives \"%1\")").arg(expected)
                                                     : QString());
            typedBoxes.emplace_back(boxName, held);
        }
    });
    for (const auto& [pattern, rule] : rules) {
        EXPECT_TRUE(rulesUsed.contains(pattern)) << "the rule of " << pattern.toStdString() << " is stale: no such box is typed";
    }

    // What the save must keep: the boxes that show a value of the unit, as they stand when it is saved;
    // the boxes a pattern of NotKeptBySave names must be boxes the save does not keep.
    const auto notKeptOfWindow = NotKeptBySave().find(run.window);
    const std::vector<QString> noPatterns;
    const auto& notKept = notKeptOfWindow != NotKeptBySave().end() ? notKeptOfWindow->second : noPatterns;
    std::set<QString> notKeptUsed;
    const auto notKeptBy = [&](const QString& boxName) -> std::optional<QString> {
        for (const QString& pattern : notKept) {
            if (QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(boxName).hasMatch()) {
                notKeptUsed.insert(pattern);
                return pattern;
            }
        }
        return std::nullopt;
    };
    std::map<QString, QString> saved;
    std::map<QString, QString> notSaved; // box name: the pattern that names it
    for (const auto& [boxName, box] : typedBoxes) {
        const std::optional<QString> pattern = notKeptBy(boxName);
        const auto other = onOtherUnit.find(boxName);
        if (box.isNull() || other == onOtherUnit.end() || other->second == shownAtOpening[boxName])
            continue;
        if (pattern)
            notSaved[boxName] = *pattern;
        saved[boxName] = box->text().trimmed();
    }
    for (const QString& pattern : notKept) {
        EXPECT_TRUE(notKeptUsed.contains(pattern)) << "the boxes not kept by a save, " << pattern.toStdString()
                                                   << ", are stale: they name no typed box";
    }
    if (const auto lists = ChosenBeforeSave().find(run.window); lists != ChosenBeforeSave().end()) {
        EXPECT_TRUE(ChooseEmptyLists(w, lists->second))
            << "the lists chosen before the save, " << lists->second.toStdString() << ", are stale: no such list is shown";
    }
    world.pressSaveButtons(w);
    world.close(w);

    world.sim.powerCycle(0);
    world.reconnectIfFailed();
    w = OpenStill(world, name);
    ASSERT_FALSE(w.isNull());
    const std::map<QString, QString> reopened = ShownTexts(w);
    world.close(w);
    for (const auto& [boxName, text] : saved) {
        const auto again = reopened.find(boxName);
        const QString shows = again != reopened.end() ? again->second : QStringLiteral("(not shown)");
        const bool kept = SameValue(shows, text);
        if (const auto pattern = notSaved.find(boxName); pattern != notSaved.end()) {
            if (kept)
                faults << QStringLiteral("%1: the save keeps it; the pattern %2 of the boxes not kept by a save is stale for it")
                              .arg(boxName, pattern->second);
        } else if (!kept) {
            faults << QStringLiteral("%1: saved with \"%2\", shows \"%3\" after a power cycle").arg(boxName, text, shows);
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, TypedValues, ::testing::ValuesIn(AllRuns()), RunName);

} // namespace
