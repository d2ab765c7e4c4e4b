// What gmhost says when a folder the system writes to cannot be written, or the registry names a
// library that is gone: the run fails once, with a text that names the folder or file and says
// what to do, never with a consequence of the cause (an empty file, a missing table) or a
// bare value name.
#include "tests/e2e/support/DataServerSuite.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Result = qz::test::RunResult;

class GmHostEnvironmentMessages : public qz::test::DataServerSuite<GmHostEnvironmentMessages> {
protected:
    static void SetUpTestSuite() {
        ASSERT_NO_FATAL_FAILURE(MakeFolder("qzenvmessages"));
        file_ = dir_ + "/demo.gpkg";
        qz::test::WriteTwoPoints(file_, dir_ + "/points.csv");
    }

    static inline std::string file_;
};

// A case's own folder: the registry the suite made, copied, and room for what the case makes.
struct CaseFolder {
    std::string at;       // the case's folder
    std::string registry; // its registry folder, which QZ_REGISTRY_DIR names
};

// What a case runs and under which environment, once its folder is prepared.
struct Invocation {
    std::vector<std::string> args; // after gmhost
    std::vector<std::string> environment;
};

struct MessageCase {
    const char* name;
    std::function<Invocation(const CaseFolder&, const std::string& file)> prepare;
    // Parts of standard error, each naming what is to be mended or what to do; "@" stands for
    // the case's folder, "%" for its registry folder.
    std::vector<std::string> named;
    // A text that stands in standard error exactly once: the cause is said once.
    const char* once;
};

void PrintTo(const MessageCase& c, std::ostream* os) {
    *os << c.name;
}

std::string Expand(std::string text, const CaseFolder& folder) {
    for (std::size_t at = text.find_first_of("@%"); at != std::string::npos;
         at = text.find_first_of("@%", at)) {
        const std::string& by = text[at] == '@' ? folder.at : folder.registry;
        text.replace(at, 1, by);
        at += by.size();
    }
    return text;
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// A registry whose hive cannot be written, even by root: the lock file beside it is a folder.
void BlockWrites(const CaseFolder& folder, const char* hive) {
    fs::remove(folder.registry + "/." + hive + ".lock");
    fs::create_directory(folder.registry + "/." + hive + ".lock");
}

class GmHostEnvironmentMessage : public GmHostEnvironmentMessages,
                                 public ::testing::WithParamInterface<MessageCase> {};

TEST_P(GmHostEnvironmentMessage, NamesTheFolderOrFileAndWhatToDoOnce) {
    const MessageCase& c = GetParam();
    CaseFolder folder{dir_ + "/" + c.name, dir_ + "/" + c.name + "/registry"};
    fs::remove_all(folder.at);
    fs::create_directories(folder.at);
    fs::copy(dir_ + "/registry", folder.registry, fs::copy_options::recursive);
    std::ofstream(folder.at + "/plain") << "a file, no folder";

    const Invocation run = c.prepare(folder, file_);
    std::vector<std::string> args = run.args;
    args.insert(args.begin(), QZ_GMHOST);
    qz::test::ProcessOptions options;
    options.environment = run.environment;
    options.environment.push_back("QZ_REGISTRY_DIR=" + folder.registry);
    const Result r = qz::test::RunApart(args, options);

    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    for (const std::string& part : c.named)
        EXPECT_NE(r.err.find(Expand(part, folder)), std::string::npos) << Expand(part, folder) << "\n"
                                                                       << r.err;
    EXPECT_EQ(Count(r.err, c.once), 1u) << r.err;
    EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
}

const MessageCase kMessageCases[] = {
    // The temporary metadata database cannot be made: the open says so, not seven warnings
    // and then a table it lacks, and leads with what the user mends, TMPDIR and its folder.
    {"tmpdir_missing",
     [](const CaseFolder& f, const std::string& file) {
         return Invocation{{"info", file}, {"TMPDIR=" + f.at + "/gone"}};
     },
     {" is not opened as a GeoPackage: TMPDIR \"@/gone/\" muss ein beschreibbarer Ordner mit freiem Platz "
      "sein: No such file or directory; dort legt der Datenserver seine temporäre Metadaten-Datenbank an\n"},
     "temporäre Metadaten-Datenbank"},
    {"tmpdir_a_file",
     [](const CaseFolder& f, const std::string& file) {
         return Invocation{{"read", file, "points"}, {"TMPDIR=" + f.at + "/plain"}};
     },
     {" is not opened as a GeoPackage: TMPDIR \"@/plain/\" muss ein beschreibbarer Ordner mit freiem Platz "
      "sein: Not a directory; "},
     "temporäre Metadaten-Datenbank"},
    // A plain read writes the data server's settings the first time: a registry that cannot
    // be written names its file and the variable that chooses another folder.
    {"registry_unwritable_on_a_read",
     [](const CaseFolder& f, const std::string& file) {
         BlockWrites(f, "HKEY_CURRENT_USER");
         return Invocation{{"info", file}, {}};
     },
     {"'DoDummyCS'", "%/HKEY_CURRENT_USER.reg", "make the registry folder writable", "QZ_REGISTRY_DIR"},
     "HKEY_CURRENT_USER.reg"},
    {"registry_unwritable_on_register",
     [](const CaseFolder& f, const std::string&) {
         BlockWrites(f, "HKEY_LOCAL_MACHINE");
         return Invocation{{"register", QZGDO_LIBRARY}, {}};
     },
     {"Failed to set data for", "%/HKEY_LOCAL_MACHINE.reg", "make the registry folder writable",
      "QZ_REGISTRY_DIR"},
     "HKEY_LOCAL_MACHINE.reg"},
    // A first registration makes its keys: the one it cannot make names the file too.
    {"registry_unwritable_on_a_first_register",
     [](const CaseFolder& f, const std::string&) {
         fs::remove(f.registry + "/HKEY_LOCAL_MACHINE.reg");
         BlockWrites(f, "HKEY_LOCAL_MACHINE");
         return Invocation{{"register", QZGDO_LIBRARY}, {}};
     },
     {"Failed to create key", "%/HKEY_LOCAL_MACHINE.reg", "make the registry folder writable",
      "QZ_REGISTRY_DIR"},
     "HKEY_LOCAL_MACHINE.reg"},
    // A library the registry names but that is gone cannot unregister itself: the refusal says
    // how its entries are made to name another file, or forgotten.
    {"unregister_a_library_gone",
     [](const CaseFolder& f, const std::string&) {
         const std::string library = f.at + "/lib/QZGDO.so";
         fs::create_directories(f.at + "/lib");
         fs::copy_file(QZGDO_LIBRARY, library);
         qz::test::ProcessOptions options;
         options.environment = {"QZ_REGISTRY_DIR=" + f.registry};
         const qz::test::ProcessResult registered =
             qz::test::RunProcess({QZ_GMHOST, "register", library}, options);
         EXPECT_EQ(registered.exitCode, 0) << registered.output;
         fs::remove(library);
         return Invocation{{"unregister", library}, {}};
     },
     {"cannot open @/lib/QZGDO.so: No such file or directory",
      "the registry % (QZ_REGISTRY_DIR) still names it", "`gmhost register`", "%/HKEY_LOCAL_MACHINE.reg"},
     "still names it"},
};

INSTANTIATE_TEST_SUITE_P(Conditions, GmHostEnvironmentMessage, ::testing::ValuesIn(kMessageCases),
                         [](const ::testing::TestParamInfo<MessageCase>& p) {
                             return std::string(p.param.name);
                         });

} // namespace
