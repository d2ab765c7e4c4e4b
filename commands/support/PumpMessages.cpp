#include "commands/support/PumpMessages.h"

#include "platform/vcl/forms/Application.h"

namespace qz {

void PumpMessages() {
    vcl::TApplication& application = vcl::Application();
    while (application.ProcessMessage()) {
    }
}

} // namespace qz
