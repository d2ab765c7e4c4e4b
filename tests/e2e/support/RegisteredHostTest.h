#pragma once
// A test over built libraries registered into a fresh registry by `gmhost register`, as an
// installation registers them, with the host's own classes beside them in this process.
#include "host/access/AccessDataServer.h"
#include "host/application/HostClasses.h"
#include "platform/registry/Registry.h"
#include "tests/e2e/support/HostProcess.h"
#include "tests/platform/registry/RegistryTestSupport.h"
#include "tests/support/BuiltRegistry.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace qz::test {

class RegisteredHostTest : public registry::test::TempRegistry {
protected:
    // A value of the data servers' settings (HKCU\SOFTWARE\Brendholt\QZGDO).
    static void WriteServerSetting(const std::string& name, const std::string& value) {
        registry::TRegistry reg(registry::HKey::CurrentUser);
        reg.OpenKey("\\SOFTWARE\\Brendholt\\QZGDO", true);
        reg.WriteString(name, value);
    }

    // The host's classes registered here and `libraries` by the host process (or the registry
    // the build made of them, when it did); the registry is then read back from what the
    // registering process wrote, as a new process would read it, and the host's Access data
    // server joins it, as the host's setup installs it. Call it through ASSERT_NO_FATAL_FAILURE.
    void RegisterWithHost(std::initializer_list<const char*> libraries) {
        host::RegisterHostClasses();
        const std::string refused =
            RegisterWithGmHost(QZ_GMHOST, dir_, std::vector<std::string>(libraries.begin(), libraries.end()));
        ASSERT_EQ(refused, "");
        ReopenFromCopy();
        host::RegisterAccessDataServer();
    }
};

} // namespace qz::test
