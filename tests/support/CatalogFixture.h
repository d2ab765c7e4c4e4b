#pragma once
// A fresh folder per test (removed afterwards), the catalogue folder written at build time,
// and an in-memory table laid out like GCoordSystem.
#include "host/application/HostClasses.h"
#include "host/geometry/CoordSystemColumns.h"
#include "platform/dac/MemoryTable.h"
#include "platform/ole/values/Bstr.h"
#include "tests/support/TempPattern.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace qz::test {

inline const std::string kCatalogDir = QZ_CATALOG_DIR "/";

class CatalogFixture : public ::testing::Test {
protected:
    void SetUp() override {
        host::RegisterHostClasses();
        std::string name = qz::test::TempPattern("qz_catalog_");
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        dir_ = std::string(name) + "/";
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Writes `bytes` to dir_ + relative, making the folders on the way.
    std::string Put(const std::string& relative, const std::string& bytes) {
        const std::filesystem::path path = dir_ + relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    // A file of the generated catalogue copied to dir_ + relative.
    std::string PutCatalogFile(const std::string& relative, int code) {
        return Put(relative, Read(kCatalogDir + "EPSG" + std::to_string(code) + ".CSF"));
    }
    static std::string Read(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }

    std::string dir_;
};

// Same type and same value (texts, 16- and 32-bit integers, doubles, empty).
inline bool SameValue(const VARIANT& a, const VARIANT& b) {
    if (a.vt != b.vt) return false;
    switch (a.vt) {
    case VT_EMPTY: return true;
    case VT_BSTR: return qz::ole::Utf8FromBstr(a.bstrVal) == qz::ole::Utf8FromBstr(b.bstrVal);
    case VT_I2: return a.iVal == b.iVal;
    case VT_I4: return a.lVal == b.lVal;
    case VT_R8: return a.dblVal == b.dblVal;
    default: return false;
    }
}

// An open, empty table with the host's 119 coordinate-system columns.
inline std::unique_ptr<dac::MemoryTable> NewCoordSystemTable() {
    auto table = std::make_unique<dac::MemoryTable>();
    for (const host::CoordSystemColumn& c : host::CoordSystemColumns()) {
        const dac::FieldKind kind = c.type == VT_BSTR ? dac::FieldKind::String
                                    : c.type == VT_I4 ? dac::FieldKind::Integer
                                    : c.type == VT_I2 ? dac::FieldKind::SmallInt
                                                      : dac::FieldKind::Float;
        table->FieldDefs().Add(std::string(c.name), kind, c.size, c.name == "CSGUID");
    }
    table->CreateDataSet();
    return table;
}

} // namespace qz::test
