#pragma once
// A test that starts and ends with no queued message, no input source and no scripted answer or
// recorded message, so that what one test leaves in the process-wide forms state never reaches
// the next.
#include "platform/vcl/forms/Application.h"
#include "platform/vcl/forms/UIResponder.h"

#include <gtest/gtest.h>

namespace qz::test {

class FreshUserInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }

private:
    static void Reset() {
        vcl::Application().Reset();
        vcl::UIResponder::Instance().Reset();
    }
};

} // namespace qz::test
