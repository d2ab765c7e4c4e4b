/*
 * Appends journal lines in order and folds consecutive idle passes into one line, whose counter is
 * rewritten in place.
 */
#include "host/common/HostJournal.h"

#include <utility>

namespace qz::host {

void HostJournal::Add(std::string line) {
    lines_.push_back(std::move(line));
    idleRun_ = 0;
}

void HostJournal::AddIdle() {
    if (idleRun_ > 0) {
        ++idleRun_;
        // The third pass in a row rewrites the line as "idle (30) x3"; any `Add` in between resets
        // the run.
        lines_.back() = "idle (30) x" + std::to_string(idleRun_);
        return;
    }
    lines_.push_back("idle (30)");
    idleRun_ = 1;
}

void HostJournal::Clear() {
    lines_.clear();
    idleRun_ = 0;
}

} // namespace qz::host
