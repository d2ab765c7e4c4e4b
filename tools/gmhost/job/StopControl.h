#pragma once
// How gmhost stops long work and tells what it waits for. Ctrl-C (SIGINT) and SIGTERM ask
// every statement running in the process to stop, as does --timeout once its seconds have
// passed (platform/rtl/StopRequest.h); the statement fails, the command unwinds, closes its
// connections and exits with the reason: 130 after SIGINT and 143 after SIGTERM (128 + the
// signal, as a shell reports a program the signal ended), 1 at the time limit. A run that has
// not ended 1.5 s after the stop (one call that never looks at the request) is ended by a
// watchdog with the same message and status. A second signal ends the process at once.
// SIGPIPE is ignored, so that a reader gone away is a failed write like any other.
//
// A step that takes long is reported once on standard error, so that a user waiting for a
// slow view knows what is being waited for and how to stop it.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tools/gmhost/job/DataFileConnection.h"

namespace qz::gmhost {

// The run was asked to stop; what() says why.
class Stopped : public MainJobError {
public:
    using MainJobError::MainJobError;
};

// Installs the handlers of SIGINT and SIGTERM, ignores SIGPIPE and starts the watchdog.
void InstallStopHandlers();

// Called once as the run ends, before it says why; never returns when the watchdog is already
// ending the process.
void TakeFinalWord();

// Takes "--timeout SECONDS" out of the arguments wherever it stands; the seconds, or
// nullopt when it is not given. A value that is no positive number of seconds sets Why.
std::optional<double> TakeTimeout(std::vector<std::string>& args, std::string& why);

// The whole run stops once Seconds have passed from now.
void SetRunTimeLimit(double seconds);

// "stopped by SIGINT", "stopped: the time limit of 2 s was reached"; empty while no stop
// was asked for.
std::string StopMessage();

// The exit status of a run that was asked to stop (see above); 0 while none was.
int StoppedExitCode();

// Raises Stopped when a stop was asked for.
void ThrowIfStopped();

// While it lives, the step is reported on standard error once it has taken longer than
// Patience: "gmhost: <what> is taking long (Ctrl-C stops it)".
class LongStep {
public:
    explicit LongStep(std::string what, std::chrono::milliseconds patience = std::chrono::seconds(2));
    ~LongStep();
    LongStep(const LongStep&) = delete;
    LongStep& operator=(const LongStep&) = delete;
};

} // namespace qz::gmhost
