#pragma once
// What the host showed and was asked to do while a command ran, in order: status texts,
// progress, the calls around a command's work, connection and view calls, drawn geometries,
// the outside application's calls. gmhost prints it as the run's transcript; tests read it.
// Passwords never enter it: whoever writes a line that holds one masks it first.
#include <cstddef>
#include <string>
#include <vector>

namespace qz::host {

class HostJournal {
public:
    void Add(std::string line);
    // A wait-loop pass: consecutive passes share one line ("idle (30) xN").
    void AddIdle();

    const std::vector<std::string>& Lines() const { return lines_; }
    void Clear();

private:
    std::vector<std::string> lines_;
    std::size_t idleRun_ = 0; // passes in the last line when it is an idle line
};

// A password as it may be shown.
inline constexpr const char* kMaskedPassword = "***";

} // namespace qz::host
