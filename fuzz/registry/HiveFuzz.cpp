// Hive files lie in a folder any process of the user may write to: whatever their bytes,
// the registry reads them into keys and values or refuses the whole hive with its own
// error. A hive it read writes back to text it reads again to the same keys and values; a
// hive it refused is never written over.
#include "platform/registry/HiveFormat.h"
#include "platform/registry/Registry.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

using qz::registry::ERegistryException;
using qz::registry::HKey;
using qz::registry::TRegistry;

constexpr const char* kHive = "HKEY_CURRENT_USER";
// A fuzzed hive may hold many keys and values; a few suffice to reach the code.
constexpr int kKeys = 64;

std::string g_dir;

void Check(bool condition) {
    if (!condition) std::abort();
}

std::string HivePath() {
    return g_dir + "/" + kHive + ".reg";
}

// The hive file replaced as another process replaces it: a new file renamed over the old,
// so the registry sees a changed file and reads it again.
void PutHiveFile(std::string_view text) {
    const std::string temp = g_dir + "/input.tmp";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) std::abort();
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), f) != text.size()) std::abort();
    std::fclose(f);
    if (std::rename(temp.c_str(), HivePath().c_str()) != 0) std::abort();
}

std::string HiveFile() {
    std::ifstream in(HivePath(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every key below `path` and its values through the registry class, as the system reads
// its settings.
void Walk(TRegistry& reg, const std::string& path, int& keys) {
    if (++keys > kKeys || !reg.OpenKeyReadOnly("\\" + path)) return;
    for (const std::string& name : reg.GetValueNames()) {
        std::string data;
        const qz::registry::ValueType type = reg.ReadValue(name, data);
        try {
            if (type == qz::registry::ValueType::String || type == qz::registry::ValueType::ExpandString)
                (void)reg.ReadString(name);
            else if (type == qz::registry::ValueType::DWord)
                (void)reg.ReadInteger(name);
            else if (type == qz::registry::ValueType::Binary)
                (void)reg.ReadBinaryData(name);
        } catch (const ERegistryException&) {
            // a DWORD of another length than four bytes is refused with a message
        }
    }
    for (const std::string& child : reg.GetKeyNames())
        Walk(reg, path.empty() ? child : path + "\\" + child, keys);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char dir[] = "/tmp/qz_registry_fuzz_XXXXXX";
    if (!::mkdtemp(dir)) std::abort();
    g_dir = dir;
    ::setenv("QZ_REGISTRY_DIR", dir, 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // The text form: what was read writes to a text that reads to the same tree.
    bool readable = true;
    try {
        const auto root = qz::registry::ParseHive(text, kHive);
        const std::string written = qz::registry::FormatHive(*root, kHive);
        std::unique_ptr<qz::registry::RegistryKey> again;
        try {
            again = qz::registry::ParseHive(written, kHive);
        } catch (const ERegistryException&) {
            std::abort(); // the writer made a hive its own reader refuses
        }
        Check(qz::registry::FormatHive(*again, kHive) == written);
    } catch (const ERegistryException&) {
        readable = false;
    }

    // The file through the registry class: read, then changed and read again.
    PutHiveFile(text);
    TRegistry reg(HKey::CurrentUser);
    try {
        int keys = 0;
        Walk(reg, "", keys);
        Check(readable);
    } catch (const ERegistryException&) {
        Check(!readable);
    }
    try {
        if (reg.OpenKey("\\Software\\Fuzz", true)) {
            reg.WriteString("Value", "written");
            Check(reg.ReadString("Value") == "written");
        }
        Check(readable);
    } catch (const ERegistryException&) {
        Check(!readable && HiveFile() == text); // a damaged hive stays as it was
    }
    return 0;
}
