// The processor time one thread has used. What a call costs is measured so, not by the wall
// clock: on a machine that runs other tests beside this one the wall clock also counts the
// time the thread waited for a core, while a call that never ends or runs on past its stop
// still shows in the time it used.
#pragma once

#include <pthread.h>
#include <time.h>

#include <stdexcept>

namespace qz::test {

class ThreadClock {
public:
    // The calling thread's clock; another thread may read it.
    ThreadClock() {
        if (::pthread_getcpuclockid(::pthread_self(), &id_) != 0)
            throw std::runtime_error("no processor-time clock for this thread");
    }
    double Seconds() const {
        timespec now{};
        if (::clock_gettime(id_, &now) != 0) throw std::runtime_error("the thread's clock cannot be read");
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
    }

private:
    clockid_t id_{};
};

} // namespace qz::test
