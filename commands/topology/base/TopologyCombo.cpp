/*
 * Shows an exception in the application's standard error box through the UI responder's single
 * instance.
 */
#include "commands/topology/base/TopologyCombo.h"

#include "platform/vcl/forms/UIResponder.h"

namespace qz {

void ZeigeFehler(const std::exception& e) {
    vcl::UIResponder::Instance().ShowException(e);
}

} // namespace qz
