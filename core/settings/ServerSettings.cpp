/*
 * Fills the single TServerSettings from the current user's registry key. It creates the key and
 * any missing switch value along the way, so the settings can be edited there afterwards.
 */
#include "core/settings/ServerSettings.h"

#include "platform/registry/Registry.h"
#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/Paths.h"

namespace qz {

namespace {

constexpr const char* kServerKey = "\\SOFTWARE\\Brendholt\\QZGDO";

// On exactly when the text, upper-cased, is "TRUE"; a missing value takes the default
// and writes its text back.
void ReadSwitch(registry::TRegistry& reg, const char* name, bool& setting, bool fallback) {
    // A stored "true" or "TRUE" turns the switch on, while "yes" or "1" leaves it off.
    setting = fallback;
    if (reg.ValueExists(name))
        setting = rtl::AnsiUpperCase(reg.ReadString(name)) == "TRUE";
    else
        reg.WriteString(name, fallback ? "True" : "False");
}

} // namespace

TServerSettings& ServerSettings() {
    static TServerSettings settings;
    return settings;
}

void ReadServerSettings() {
    TServerSettings& s = ServerSettings();
    registry::TRegistry reg(registry::HKey::CurrentUser);
    reg.OpenKey(kServerKey, true);
    ReadSwitch(reg, "DoDummyCS", s.DoDummyCS, true);
    ReadSwitch(reg, "DoWorldFile", s.DoWorldFile, true);
    ReadSwitch(reg, "DoExportOstrel", s.DoExportOstrel, false);
    ReadSwitch(reg, "Debug", s.Debug, false);
    // The default folder is the one of the module holding this function, found from the function's
    // own address.
    if (reg.ValueExists("EPSGFolder"))
        s.EPSGFolder = reg.ReadString("EPSGFolder");
    else
        s.EPSGFolder = rtl::LibraryFolder(reinterpret_cast<const void*>(&ReadServerSettings)) + "EPSG/";
}

} // namespace qz
