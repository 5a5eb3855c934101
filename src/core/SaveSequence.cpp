/*
 * Collects steps through chained calls and runs them in turn until one returns false or throws.
 */
#include "core/SaveSequence.h"

#include <exception>

namespace tervo {

SaveSequence& SaveSequence::add(int number, const QString& name, std::function<bool()> step) {
    steps_.push_back({number, name, std::move(step)});
    return *this;
}

SaveResult SaveSequence::run() const {
    for (const Step& step : steps_) {
        QString error;
        bool done = false;
        try {
            done = step.run();
        } catch (const std::exception& e) {
            error = QString::fromStdString(e.what());
        }
        // A std::exception leaves done false, so both failures end here; error is empty after a
        // plain false.
        if (!done)
            return {false, step.number, step.name, error};
    }
    return {};
}

} // namespace tervo
