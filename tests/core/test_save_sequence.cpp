// Numbered save steps: run in order, stop at the first failure (or exception) and name that step.
#include "TestSupport.h"
#include "core/SaveSequence.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace tervo;

namespace {

enum class Outcome { Done, Fails, Throws };
// One-letter names keep the rows of the case table short: D returns true, F returns false, T
// throws.
constexpr Outcome D = Outcome::Done;
constexpr Outcome F = Outcome::Fails;
constexpr Outcome T = Outcome::Throws;

// Step numbers as a window numbers them: not consecutive.
const int Numbers[] = {0, 1, 7, 181, 22};
// Runs parallel to Numbers: the name at an index belongs to the number at the same index.
const char* const Names[] = {"name", "fuel", "pump", "store", "INI"};

struct SaveCase {
    const char* name;
    std::vector<Outcome> outcomes; // one per step of Numbers
    std::vector<int> ran;          // numbers of the steps that ran
    int failedStep;                // -1: none
    QString error;
};

class SaveSequenceCases : public ::testing::TestWithParam<SaveCase> {};

// outcomes may have at most five entries, as each one takes its number and name from the arrays by
// index.
TEST_P(SaveSequenceCases, StopAtTheFirstFailedStepAndNameIt) {
    const SaveCase& c = GetParam();
    std::vector<int> ran;
    SaveSequence save;
    for (size_t i = 0; i < c.outcomes.size(); ++i) {
        const int number = Numbers[i];
        const Outcome outcome = c.outcomes[i];
        // The steps run only in save.run(), after the loop, so number and outcome are captured by
        // value; ran is captured by reference to record the steps in the order they really ran.
        save.add(number, QString::fromLatin1(Names[i]), [&ran, number, outcome] {
            ran.push_back(number);
            if (outcome == Outcome::Throws)
                throw std::overflow_error("value out of range");
            return outcome == Outcome::Done;
        });
    }
    const SaveResult r = save.run();
    EXPECT_EQ(ran, c.ran);
    EXPECT_EQ(r.ok, c.failedStep < 0);
    EXPECT_EQ(r.failedStep, c.failedStep);
    // For 181 this gives index 3, "store". For -1 find() gives the end, index 5, which is why
    // Names is read only when a step failed.
    const int at = static_cast<int>(std::find(std::begin(Numbers), std::end(Numbers), c.failedStep) - Numbers);
    EXPECT_EQ(r.failedName, c.failedStep < 0 ? QString() : QString::fromLatin1(Names[at]));
    EXPECT_EQ(r.error, c.error);
}

// A step that returns false leaves the error empty, while one that throws passes on the
// exception's text. A sequence without steps counts as saved.
INSTANTIATE_TEST_SUITE_P(
    SaveSequence, SaveSequenceCases,
    ::testing::Values(SaveCase{"AllDone", {D, D, D, D, D}, {0, 1, 7, 181, 22}, -1, {}},
                      SaveCase{"FirstFails", {F, D, D, D, D}, {0}, 0, {}},
                      SaveCase{"MiddleFails", {D, D, F, D, D}, {0, 1, 7}, 7, {}},
                      SaveCase{"LastFails", {D, D, D, D, F}, {0, 1, 7, 181, 22}, 22, {}},
                      SaveCase{"LaterFailureNotReached", {D, F, D, F, D}, {0, 1}, 1, {}},
                      SaveCase{"StepThrows", {D, D, D, T, D}, {0, 1, 7, 181}, 181, "value out of range"},
                      SaveCase{"NoSteps", {}, {}, -1, {}}),
    [](const ::testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

} // namespace
