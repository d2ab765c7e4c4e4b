#pragma once
// Standard output as the main job writes it: each piece reaches the reader as soon as it is
// made (a record, a feature class), and a write that fails (a full disk, a reader gone away)
// ends the job with the reason instead of passing unnoticed.
#include <stdexcept>
#include <string>
#include <string_view>

namespace qz::gmhost {

class OutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes Text to standard output and flushes it; raises OutputError "cannot write the
// output: <reason>" when the write fails.
void WriteOutput(std::string_view text);

// Flushes standard output; the reason a write of it failed (now or earlier), or empty.
std::string OutputFailure();

} // namespace qz::gmhost
