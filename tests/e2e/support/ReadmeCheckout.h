#pragma once
// The README's example command lines as a user runs them: from a folder laid out as the
// checkout after `make demo`, under the user's locale. The folder holds copies of the source's
// samples/ and scripts/ and a build/ as `make demo` leaves it: the built host, libraries and
// demo editor (links into the build folder), the sample files the build writes under
// build/samples, the demo's registry with the seven libraries and its GeoPackage. It is made
// once for a suite and copied for each case, since the examples write into their files.
#include "tests/backends/geopackage/GPTestFiles.h"
#include "tests/support/BuiltRegistry.h"
#include "tests/support/Process.h"
#include "tests/support/ScopedLocale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace qz::test {

// The five variables, each with its value in `v` (nullptr when unset).
inline std::array<std::pair<const char*, const char*>, 5> Named(const LocaleVariables& v) {
    return {{{"QZ_LOCALE", v.qzLocale},
             {"LC_ALL", v.lcAll},
             {"LC_NUMERIC", v.lcNumeric},
             {"LC_TIME", v.lcTime},
             {"LANG", v.lang}}};
}

inline void PrintTo(const LocaleVariables& v, std::ostream* os) {
    for (const auto& [name, value] : Named(v))
        if (value) *os << name << "=" << value << " ";
}

// The program `args` run with exactly the locale variables `v`: each set as given or taken out
// of the environment, whatever this process has (every test runs with QZ_LOCALE=de_AT).
inline std::vector<std::string> UnderLocale(const LocaleVariables& v, const std::vector<std::string>& args) {
    std::vector<std::string> command = {"env"};
    for (const auto& [name, value] : Named(v)) command.insert(command.end(), {"-u", name});
    for (const auto& [name, value] : Named(v))
        if (value) command.push_back(std::string(name) + "=" + value);
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

class ReadmeCheckoutTest : public ::testing::Test {
protected:
    // The folder as the checkout after `make demo`, made once.
    static void SetUpTestSuite() {
        try {
            MakeTemplate();
        } catch (const std::exception& e) {
            failure_ = std::string("the checkout cannot be made: ") + e.what();
        }
    }
    static void TearDownTestSuite() { template_.reset(); }

    void SetUp() override {
        ASSERT_EQ(failure_, "");
        std::filesystem::copy(template_->Dir(), std::filesystem::path(checkout_.Dir()) / "qz",
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::copy_symlinks);
    }

    // The case's own copy of the checkout.
    std::filesystem::path Checkout() const { return std::filesystem::path(checkout_.Dir()) / "qz"; }

    // The lines run by bash from the checkout under the locale variables `v`, after the
    // README's `export QZ_REGISTRY_DIR=$PWD/build/demo-registry`; the first that fails ends them.
    ProcessResult Run(const LocaleVariables& v, const std::string& lines) const {
        ProcessOptions options;
        options.directory = Checkout().string();
        return RunProcess(UnderLocale(v, {"bash", "-ec", std::string(kRegistryLine) + "\n" + lines}),
                          options);
    }

    // The line of the README that every example runs after.
    static constexpr const char* kRegistryLine = "export QZ_REGISTRY_DIR=$PWD/build/demo-registry";

private:
    static void MakeTemplate() {
        namespace fs = std::filesystem;
        template_ = std::make_unique<GPFolder>();
        const fs::path dir = template_->Dir();
        const fs::path source = QZ_SOURCE_DIR, binary = QZ_BINARY_DIR;
        fs::copy(source / "samples", dir / "samples", fs::copy_options::recursive);
        fs::copy(source / "scripts", dir / "scripts", fs::copy_options::recursive);
        fs::create_directories(dir / "build/tools/gmhost");
        fs::create_symlink(QZ_GMHOST, dir / "build/tools/gmhost/gmhost");
        fs::create_directory_symlink(binary / "deliverables", dir / "build/deliverables");
        fs::create_directories(dir / "build/samples/demo-edit");
        fs::create_symlink(QZ_DEMO_EDIT, dir / "build/samples/demo-edit/demo-edit");
        fs::create_directories(dir / "build/samples/parcelsearch");
        fs::copy(binary / "samples/parcelsearch/parcelsearch.gpkg", dir / "build/samples/parcelsearch");
        fs::copy(binary / "samples/servers", dir / "build/samples/servers", fs::copy_options::recursive);
        // What scripts/demo.sh leaves there, but for the seven libraries registered once by the
        // build (registering them takes long): the demo's GeoPackage, edited by its editor.
        const fs::path registry = dir / "build/demo-registry";
        fs::create_directories(registry);
        const char* before = std::getenv("QZ_REGISTRY_DIR");
        const std::string saved = before ? before : "";
        ::setenv("QZ_REGISTRY_DIR", registry.c_str(), 1);
        failure_ = RegisterWithGmHost(QZ_GMHOST, registry.string(), SevenLibraries());
        if (before)
            ::setenv("QZ_REGISTRY_DIR", saved.c_str(), 1);
        else
            ::unsetenv("QZ_REGISTRY_DIR");
        if (!failure_.empty()) return;
        ProcessOptions options;
        options.directory = dir.string();
        const ProcessResult demo =
            RunProcess({"bash", "-ec",
                        std::string(kRegistryLine) +
                            "\nbash scripts/make-demo-gpkg.sh "
                            "build/demo.gpkg\nbuild/samples/demo-edit/demo-edit build/demo.gpkg"},
                       options);
        if (demo.exitCode != 0) failure_ = "the demo's GeoPackage cannot be made:\n" + demo.output;
    }

    // The seven libraries the build made, by their paths.
    static std::vector<std::string> SevenLibraries() {
        std::vector<std::string> paths;
        std::string list = QZ_SEVEN_LIBRARIES;
        for (std::size_t start = 0; start <= list.size();) {
            const std::size_t end = std::min(list.find(':', start), list.size());
            paths.push_back(list.substr(start, end - start));
            start = end + 1;
        }
        return paths;
    }

    static inline std::unique_ptr<GPFolder> template_;
    static inline std::string failure_;
    GPFolder checkout_;
};

} // namespace qz::test
