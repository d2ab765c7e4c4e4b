#pragma once
// Restores the process format settings when a test that changes them ends.
#include "platform/rtl/FormatSettings.h"

class SettingsGuard {
public:
    SettingsGuard() : saved_(qz::rtl::FormatSettings()) {}
    ~SettingsGuard() { qz::rtl::FormatSettings() = saved_; }

private:
    qz::rtl::TFormatSettings saved_;
};
