#pragma once
// Standard output as gmhost writes it. It is buffered (64 KiB; a line at a time on a
// terminal) and flushed at the end, when a stop ends the run, when the buffer is full, and at
// least every second, so that a reader sees the records of slow work as they come without
// a write for each one. Every piece the commands hand it is whole (a record, a feature
// class), so a stop leaves whole pieces behind.
//
// The bytes go out through OutputSink: a reader that does not read holds the run up only
// until a stop is asked for. A write that fails (a full disk, a reader gone away) ends the
// job with the reason instead of passing unnoticed.
#include <stdexcept>
#include <string>
#include <string_view>

namespace qz::gmhost {

class OutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Makes standard output (stdout, for printf as for WriteOutput) the buffered output above;
// called once, first thing in main.
void InstallOutput();

// Writes Text to standard output; raises OutputError "cannot write the output: <reason>"
// when this or an earlier write failed, and Stopped when a stop gave up the output.
void WriteOutput(std::string_view text);

// Where standard error goes where standard output goes (a terminal, `2>&1`), flushes standard
// output, so that a message stands after the records written before it; elsewhere nothing.
void FlushOutputBeforeError();

// Flushes standard output for the end of the run; the reason a write of it failed (now or
// earlier), or empty. Output given up by a stop is no failure: the stop says why.
std::string FinishOutput();

} // namespace qz::gmhost
