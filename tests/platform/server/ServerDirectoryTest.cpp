// Where the server stand-in keeps its servers: the file-name rule, the root, and finding a
// server, its databases and their schemas again without regard to letter case.
#include "platform/server/ServerDirectory.h"

#include "platform/rtl/Exception.h"
#include "tests/support/ServerStandIn.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

namespace qz::server {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// One round-trip case: what names the generated test (through PrintTo and the naming lambda), name
// is the server name as a client gives it, and encoded is its form as a folder name.
struct NameCase {
    const char* what;
    std::string name;
    std::string encoded;
};
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.what;
}

class EncodedNames : public ::testing::TestWithParam<NameCase> {};

// Both directions are checked on the same pair, so every encoding must decode back exactly. Per
// the cases, percent, backslash, slash, dot, dash, the characters Windows forbids and control
// characters become a percent sign plus two upper-case hex digits, while letters, digits, blanks
// and non-ASCII letters stay as they are.
TEST_P(EncodedNames, EncodeAndDecodeBack) {
    EXPECT_EQ(EncodeServerName(GetParam().name), GetParam().encoded);
    EXPECT_EQ(DecodeServerName(GetParam().encoded), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    ServerDirectory, EncodedNames,
    ::testing::Values(NameCase{"plain", "GIS01", "GIS01"},
                      NameCase{"namedInstance", "SRV\\INST", "SRV%5CINST"}, NameCase{"slash", "a/b", "a%2Fb"},
                      NameCase{"percentItself", "100%", "100%25"},
                      NameCase{"dotsAndDashesAreTheLayouts", "db-1.test", "db%2D1%2Etest"},
                      NameCase{"whatWindowsForbids", "x:*?\"<>|", "x%3A%2A%3F%22%3C%3E%7C"},
                      NameCase{"controlCharacters", "a\tb\x7f", "a%09b%7F"},
                      NameCase{"umlautsAndBlanksStay", "Gemeinde Ämter", "Gemeinde Ämter"}),
    [](const auto& c) { return std::string(c.param.what); });

// Decoding is lenient: a percent sign not followed by two hex digits stays as written, and hex
// digits are read in either letter case, so %5c and %5C both give a backslash.
TEST(ServerDirectory, DecodingLeavesWhatIsNoEscape) {
    EXPECT_EQ(DecodeServerName("a%G1%4"), "a%G1%4");
    EXPECT_EQ(DecodeServerName("%5c%5C"), "\\\\");
}

// Root resolution order: a non-empty QZ_SERVER_DIR comes first; otherwise an absolute
// XDG_DATA_HOME plus qz/servers is used, and failing that HOME plus .local/share/qz/servers. The
// third case shows that an empty QZ_SERVER_DIR counts as unset.
TEST(ServerDirectory, RootComesFromTheEnvironment) {
    const struct {
        const char* what;
        const char* serverDir;
        const char* xdg;
        const char* home;
        const char* root;
    } cases[] = {
        {"QZ_SERVER_DIR first", "/srv/qz", "/xdg", "/home/u", "/srv/qz"},
        {"then XDG_DATA_HOME", nullptr, "/xdg", "/home/u", "/xdg/qz/servers"},
        {"a relative XDG_DATA_HOME is ignored", "", "xdg", "/home/u", "/home/u/.local/share/qz/servers"},
        {"else the home folder", nullptr, nullptr, "/home/u", "/home/u/.local/share/qz/servers"},
    };
    // The environment is shared by the whole process, so the three variables are saved before the
    // loop and put back after it. had records whether each was set at all, so that a variable that
    // was unset is unset again instead of being set to empty.
    const std::string saved[] = {std::getenv("QZ_SERVER_DIR") ? std::getenv("QZ_SERVER_DIR") : "",
                                 std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "",
                                 std::getenv("HOME") ? std::getenv("HOME") : ""};
    const bool had[] = {std::getenv("QZ_SERVER_DIR") != nullptr, std::getenv("XDG_DATA_HOME") != nullptr,
                        std::getenv("HOME") != nullptr};
    const char* names[] = {"QZ_SERVER_DIR", "XDG_DATA_HOME", "HOME"};
    for (const auto& c : cases) {
        const char* values[] = {c.serverDir, c.xdg, c.home};
        // A null value in a case unsets the variable, while an empty string sets it to empty, and
        // the cases rely on the difference.
        for (int i = 0; i < 3; ++i) values[i] ? setenv(names[i], values[i], 1) : unsetenv(names[i]);
        // A fresh ServerDirectory is built for each case, so Root reflects the environment as it
        // stands at that moment.
        EXPECT_EQ(ServerDirectory().Root(), c.root) << c.what;
    }
    for (int i = 0; i < 3; ++i) had[i] ? setenv(names[i], saved[i].c_str(), 1) : unsetenv(names[i]);
}

class ServerDirectoryTest : public ::testing::Test {
protected:
    // Lays out server folder SRV%5CINST with two databases beside entries a listing must skip.
    // These are schema files (database file, a dot, the encoded schema), SQLite journal and WAL
    // side files, an unrelated file, a file named only .sqlite, and a folder whose name ends in
    // .sqlite. A second server folder is spelled with lower-case escapes.
    void SetUp() override {
        for (const char* name :
             {"GIS.sqlite", "Kataster%2D2.sqlite", "GIS.sqlite.dbo", "GIS.sqlite.gis%2Ddaten",
              "GIS.sqlite-journal", "GIS.sqlite.dbo-wal", "notes.txt", ".sqlite"})
            Touch("SRV%5CINST/" + std::string(name));
        std::filesystem::create_directories(stand.Root() + "/SRV%5CINST/Archiv.sqlite");
        Touch("srv%5cinst2/Other.sqlite");
    }
    // Creates an empty file below stand's root, making missing folders first; the temporary
    // ofstream is closed at the end of the statement.
    void Touch(const std::string& relative) {
        const std::filesystem::path p = stand.Root() + "/" + relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << "";
    }
    // Members are built in declaration order, so stand exists before dir; the tests compare dir's
    // paths with stand.Root().
    qz::test::ServerStandIn stand;
    ServerDirectory dir;
};

// Lookups ignore letter case in the server name, in its escapes and in the database name, but
// return the path as spelled on disk. Databases gives decoded names in the order shown, and
// Schemas gives the decoded schema names of the files beside a database.
TEST_F(ServerDirectoryTest, ServersAndDatabasesAreFoundWithoutLetterCase) {
    EXPECT_EQ(dir.ServerFolder("srv\\inst"), stand.Root() + "/SRV%5CINST");
    EXPECT_EQ(dir.ServerFolder("SRV\\INST2"), stand.Root() + "/srv%5cinst2") << "escapes in either case";
    EXPECT_EQ(dir.DatabaseFile("Srv\\Inst", "gis"), stand.Root() + "/SRV%5CINST/GIS.sqlite");
    EXPECT_EQ(dir.DatabaseFile("SRV\\INST", "KATASTER-2"), stand.Root() + "/SRV%5CINST/Kataster%2D2.sqlite");
    EXPECT_THAT(dir.Databases("SRV\\INST"), ElementsAre("GIS", "Kataster-2"))
        << "SQLite's side files, other files and folders are no databases";
    EXPECT_THAT(ServerDirectory::Schemas(dir.DatabaseFile("SRV\\INST", "GIS")),
                ElementsAre("dbo", "gis-daten"));
    // SchemaFile is static and builds the path from the database path alone: that path, a dot,
    // then the encoded schema name.
    EXPECT_EQ(ServerDirectory::SchemaFile("/x/GIS.sqlite", "gis-daten"), "/x/GIS.sqlite.gis%2Ddaten");
}

// A schema file named by someone else with escapes of its own ("%64" for "d", "%2d" for "-")
// is the file its listed name finds, so a connect attaches the file that was listed (the
// fuzzer found an empty file made beside it).
TEST_F(ServerDirectoryTest, EverySchemaListedIsFoundInItsOwnFile) {
    // Here the files spell schemas their own way: an escaped plain letter, a lower-case escape,
    // GIS with a second escaped spelling beside the plain one, and x.y with a dot the encoder
    // never writes.
    const std::string database = stand.Root() + "/SRV%5CINST/Kataster.sqlite";
    for (const char* name : {"Kataster.sqlite", "Kataster.sqlite.%64bo", "Kataster.sqlite.ov%2dsystem",
                             "Kataster.sqlite.GIS", "Kataster.sqlite.%47IS", "Kataster.sqlite.x.y"})
        Touch("SRV%5CINST/" + std::string(name));
    const struct {
        const char* schema;
        const char* file;
    } cases[] = {
        {"dbo", "Kataster.sqlite.%64bo"},     {"ov-system", "Kataster.sqlite.ov%2dsystem"},
        {"GIS", "Kataster.sqlite.GIS"},       {"neu", "Kataster.sqlite.neu"},
        {"neu-2", "Kataster.sqlite.neu%2D2"},
    };
    // Existing files are found under their own spelling, and for GIS the unescaped file is chosen.
    // For neu and neu-2, which have no file, SchemaFile returns the encoder's spelling with an
    // upper-case escape.
    for (const auto& c : cases)
        EXPECT_EQ(ServerDirectory::SchemaFile(database, c.schema), stand.Root() + "/SRV%5CINST/" + c.file)
            << c.schema;
    // Every name Schemas lists must lead back through SchemaFile to an existing regular file, so
    // listing and lookup agree on which file a name means.
    for (const std::string& schema : ServerDirectory::Schemas(database))
        EXPECT_TRUE(std::filesystem::is_regular_file(ServerDirectory::SchemaFile(database, schema)))
            << schema;
}

// DatabaseFile throws an Exception whose message names what is missing. A server matches on its
// whole name, never on a prefix, and Archiv fails because its .sqlite entry is a folder, not a
// file.
TEST_F(ServerDirectoryTest, WhatIsNotThereFailsNamingIt) {
    const struct {
        const char* what;
        const char* server;
        const char* database;
        const char* message;
    } cases[] = {
        {"unknown server", "SRV\\OTHER", "GIS", "SQL Server \"SRV\\OTHER\" does not exist or access denied"},
        {"server name is a prefix only", "SRV", "GIS", "SQL Server \"SRV\" does not exist"},
        {"empty server", "", "GIS", "SQL Server \"\" does not exist"},
        {"unknown database", "SRV\\INST", "Archiv",
         "Cannot open database \"Archiv\" requested by the login."},
        {"empty database", "SRV\\INST", "", "Cannot open database \"\" requested by the login."},
    };
    for (const auto& c : cases) {
        try {
            dir.DatabaseFile(c.server, c.database);
            // Only reached when DatabaseFile returned without throwing.
            ADD_FAILURE() << c.what;
        } catch (const Exception& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.message)) << c.what;
        }
    }
}

// CreateDatabase returns the existing file when the name matches regardless of case. Otherwise it
// makes the server folder if needed and returns a path built from the encoded server and database
// names; the dot in db.1 is escaped like any other name.
TEST_F(ServerDirectoryTest, CreatingADatabaseKeepsAnExistingOne) {
    EXPECT_EQ(dir.CreateDatabase("srv\\INST", "gis"), stand.Root() + "/SRV%5CINST/GIS.sqlite");
    EXPECT_EQ(dir.CreateDatabase("SRV\\INST", "Neu"), stand.Root() + "/SRV%5CINST/Neu.sqlite");
    EXPECT_EQ(dir.CreateDatabase("new/server", "db.1"), stand.Root() + "/new%2Fserver/db%2E1.sqlite");
    EXPECT_TRUE(std::filesystem::is_directory(stand.Root() + "/new%2Fserver"));
}

} // namespace
} // namespace qz::server
