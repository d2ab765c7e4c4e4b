#pragma once
// The host built in the test's process over the data server's library as gmhost registers
// it: the host's classes and the data server's settings (the EPSG catalog the tree builds) in
// the test's registry, QZGDO registered by `gmhost register`, then the registry read anew from
// a copy, as the next process would find it, and the host's Access data server beside it.
#include "host/access/AccessDataServer.h"
#include "host/application/HostClasses.h"
#include "platform/registry/Registry.h"
#include "tests/e2e/GmHostRun.h"

#include <gtest/gtest.h>

namespace qz::test {

class HostOverRegisteredDataServer : public GmHostRun {
protected:
    void SetUp() override {
        GmHostRun::SetUp();
        host::RegisterHostClasses();
        {
            registry::TRegistry reg(registry::HKey::CurrentUser);
            reg.OpenKey("\\SOFTWARE\\Brendholt\\QZGDO", true);
            reg.WriteString("EPSGFolder", QZ_CATALOG_DIR "/");
        }
        ASSERT_NO_FATAL_FAILURE(Register({QZGDO_LIBRARY}));
        ReopenFromCopy();
        host::RegisterHostClasses();
        host::RegisterAccessDataServer();
    }
};

} // namespace qz::test
