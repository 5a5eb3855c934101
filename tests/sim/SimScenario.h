#pragma once

#include "AnalyserSim.h"
#include "SimUnits.h"

#include <QJsonObject>
#include <QString>

#include <stdexcept>

namespace tervo::sim {

// A scenario that cannot be loaded: what() names the file or the place in the scenario and the reason,
// such as `units[1].cells."14": expected 1 to 4 bytes (numbers 0 to 255) or a number 0 to 4294967295`.
class ScenarioError : public std::runtime_error {
public:
    explicit ScenarioError(const QString& reason) : std::runtime_error(reason.toStdString()) {}
};

} // namespace tervo::sim
