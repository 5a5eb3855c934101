#pragma once

// A save sequence: numbered steps run in order and stop at the first that fails, so a window reports
// which step its save reached ("error at step 7") and then reads the unit again. A step that throws
// (a value that does not fit its bytes) fails like one that returns false.

#include <QString>

#include <functional>
#include <vector>

namespace tervo {

// How a save sequence ended. failedStep and failedName are those of the step it stopped at; error is
// the text of the exception that stopped it, if one did.
struct SaveResult {
    bool ok = true;
    int failedStep = -1;
    QString failedName;
    QString error;
};

class SaveSequence {
public:
    // Adds a step. Numbers are the caller's own (gaps are fine); a step returns false when it failed.
    SaveSequence& add(int number, const QString& name, std::function<bool()> step);

    // Runs the steps in the order they were added, stopping at the first failure.
    SaveResult run() const;

private:
    struct Step {
        int number;
        QString name;
        std::function<bool()> run;
    };
    std::vector<Step> steps_;
};

} // namespace tervo
