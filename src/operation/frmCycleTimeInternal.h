#pragma once

// What several source files of the work-mode window share: the spinners' order, the input options, Num.

#include <QString>

#include <array>

namespace tervo {

namespace {

// The seven spinners in the order of spinners_.
enum SpinnerIndex { SpWarming, SpFull, SpVent, SpMeas, SpSample, SpFixed1, SpFixed2 };

// The option indexes of an input's actions.
constexpr std::array<int, 3> OptionIndexes{0, 1, 3};

inline QString Num(int v) {
    return QString::number(v);
}

} // namespace

} // namespace tervo
