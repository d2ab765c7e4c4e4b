// The test library's exports, its type library and a registration step of its own.
#include <cstdlib>

#include "platform/comserver/ComModule.h"
#include "platform/comserver/ServerExports.h"
#include "platform/registry/Registry.h"
#include "tests/e2e/Calculator.h"

namespace {

using qz::registry::HKey;
using qz::registry::TRegistry;

// Registers the test library's type library, named by qz::e2e::kTypeLibrary, with the server's
// exports.
const qz::comserver::TypeLibraryRegistrar typeLibrary(qz::e2e::kTypeLibrary);

// A registration step of the library's own: registering writes a default string value under
// kStepKey, and unregistering deletes the QZE2E key under SOFTWARE.
const qz::comserver::RegistrationStepRegistrar ownEntry{{
    .doRegister =
        [] {
            // If the variable named by kFailStepVariable is set at all, even to an empty value,
            // the step throws before touching the registry.
            if (std::getenv(qz::e2e::kFailStepVariable)) throw qz::Exception("Eintrag nicht geschrieben");
            TRegistry reg(HKey::LocalMachine);
            // A key that cannot be opened fails the step with the same exception as the variable
            // does.
            if (!reg.OpenKey(qz::e2e::kStepKey, true)) throw qz::Exception("Eintrag nicht geschrieben");
            reg.WriteString("", "QZE2E.Calculator");
        },
    .doUnregister = [] { TRegistry(HKey::LocalMachine).DeleteKey("\\SOFTWARE\\QZE2E"); },
}};

} // namespace

QZ_SERVER_EXPORTS(qz::comserver::KeepResult)
