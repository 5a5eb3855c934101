#pragma once

// The two ways an exchange of a save can fail, for the failure tables of the variable windows: its
// answer is lost after the unit carried the frame out, or its request is lost and the unit never
// carried it out.
#include "RoundTrip.h"

namespace tervo::test {

struct Loss {
    const char* what;
    sim::Fault (*at)(int n, int attempts); // the standing fault that fails the n-th frame and its repeats
    bool carriedOut;                       // the unit carried the failing frame out
};

inline const Loss Losses[] = {
    {"lost answer", NoAnswerAt, true},
    {"lost request", LoseRequestAt, false},
};

} // namespace tervo::test
