// The hive files: what reaches the disk, what is read back, damaged files, and
// several processes writing at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <ostream>
#include <string_view>

#include "platform/registry/Registry.h"
#include "tests/platform/registry/RegistryTestSupport.h"

namespace qz::registry {
namespace {

using test::RunInChild;
using test::TempRegistry;
using ::testing::HasSubstr;

// Derives from TempRegistry, so every test starts with an empty folder of its own named by
// QZ_REGISTRY_DIR.
class HiveFileTest : public TempRegistry {};

TEST_F(HiveFileTest, ValuesWrittenByOneProcessAreReadByTheNext) {
    // RunInChild returns 0 only if the lambda returned true without throwing. Because the child
    // then exits, the parent can learn its values only from the hive file.
    ASSERT_EQ(RunInChild([] {
                  TRegistry reg(HKey::LocalMachine);
                  if (!reg.OpenKey("\\SOFTWARE\\GDO\\QZ SQLServer\\1.0\\ShortName", true)) return false;
                  // The empty name is the key's default value, written as @= in the file.
                  reg.WriteString("", "QZ SQLServer");
                  // A negative integer is stored as its 32-bit two's complement: -2 appears as
                  // dword:fffffffe.
                  reg.WriteInteger("Count", -2);
                  return true;
              }),
              0);
    TRegistry reg(HKey::LocalMachine);
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\SOFTWARE\\GDO\\QZ SQLServer\\1.0\\ShortName"));
    EXPECT_EQ(reg.ReadString(""), "QZ SQLServer");
    EXPECT_EQ(reg.ReadInteger("Count"), -2);

    std::string text = ReadFile(HiveFile("HKEY_LOCAL_MACHINE"));
    EXPECT_TRUE(text.starts_with("REGEDIT4\n"));
    EXPECT_THAT(text, HasSubstr("[HKEY_LOCAL_MACHINE\\SOFTWARE\\GDO\\QZ SQLServer\\1.0\\ShortName]\n"
                                "@=\"QZ SQLServer\"\n\"Count\"=dword:fffffffe\n"));
    // A write below LocalMachine creates only that hive's file.
    EXPECT_FALSE(std::filesystem::exists(HiveFile("HKEY_CURRENT_USER")));
}

TEST_F(HiveFileTest, EveryKindOfValueSurvivesTheFile) {
    struct Case {
        const char* name;
        std::string text;
    } strings[] = {
        {"", "default"},
        {"Quote \"and\" back\\slash", "C:\\Programme\\IrfanView\\I_View32.exe \"%1\""},
        {"Tab", "\t"},
        {"Lines", "first\nsecond\r\n"},
        {"Umlaut", "Datenbank ist Read-Only geöffnet!"},
        {"Empty", ""},
        {"Trailing backslash", "C:\\dir\\"},
    };
    // The length 7 is given because the text holds a NUL byte, and a plain literal would end the
    // string there.
    const std::string bytes("\x00\x01\xFF\x80 ,\\", 7);
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\Values\\Empty key below", true));
        ASSERT_TRUE(reg.OpenKey("\\Values", false));
        for (const auto& c : strings) reg.WriteString(c.name, c.text);
        reg.WriteInteger("Min", INT32_MIN);
        reg.WriteBinaryData("Bytes", bytes);
        reg.WriteBinaryData("Long", std::string(300, '\x5A'));
        reg.WriteExpandString("Expand", "%HOME%\\x");
    }
    // The reads below then come from parsing the copied files, not from this process's memory.
    ReopenFromCopy();
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Values"));
    for (const auto& c : strings) EXPECT_EQ(reg.ReadString(c.name), c.text) << c.name;
    EXPECT_EQ(reg.ReadInteger("Min"), INT32_MIN);
    EXPECT_EQ(reg.ReadBinaryData("Bytes"), bytes);
    EXPECT_EQ(reg.ReadBinaryData("Long"), std::string(300, '\x5A'));
    EXPECT_EQ(reg.GetDataType("Expand"), ValueType::ExpandString);
    EXPECT_EQ(reg.ReadString("Expand"), "%HOME%\\x");
    EXPECT_TRUE(reg.KeyExists("Empty key below"));
}

// A file that uses CRLF line ends, kinds of value the writer does not produce, and a hex line
// continued by a trailing backslash.
TEST_F(HiveFileTest, ValuesOfOtherKindsAreKeptAsTheyCame) {
    WriteFile(HiveFile("HKEY_CURRENT_USER"), "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\K]\r\n"
                                             "\"Multi\"=hex(7):61,00,62,00,00\r\n"
                                             "\"Odd\"=hex(4):01,02\r\n"
                                             "\"Wrapped\"=hex:01,02,\\\r\n  03\r\n");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\K", false));
    EXPECT_EQ(reg.GetDataType("Multi"), ValueType::MultiString);
    // A hex(4) entry with only two bytes is not taken as an integer.
    EXPECT_THROW(reg.ReadInteger("Odd"), ERegistryException);
    // The continued line is joined, so 01,02 and 03 give three bytes.
    EXPECT_EQ(reg.ReadBinaryData("Wrapped"), "\x01\x02\x03");
    // After this write, the older entries reappear exactly as they were read, but with LF line
    // ends.
    reg.WriteString("New", "x"); // the file is written anew
    std::string text = ReadFile(HiveFile("HKEY_CURRENT_USER"));
    EXPECT_THAT(text, HasSubstr("\"Multi\"=hex(7):61,00,62,00,00\n\"Odd\"=hex(4):01,02\n"));
}

TEST_F(HiveFileTest, AChangeByAnotherProcessIsSeen) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\K", true));
    reg.WriteString("v", "old");
    ASSERT_EQ(reg.ReadString("v"), "old"); // now held in memory
    ASSERT_EQ(RunInChild([] {
                  TRegistry child;
                  if (!child.OpenKey("\\K", false)) return false;
                  child.WriteString("v", "new");
                  return true;
              }),
              0);
    EXPECT_EQ(reg.ReadString("v"), "new");
}

// Four processes each write 40 values under a key of their own, 160 in all, and each write uses a
// fresh TRegistry. A lost update would show as fewer than 40 names under some key.
TEST_F(HiveFileTest, ConcurrentWritersLoseNothing) {
    constexpr int kProcesses = 4;
    constexpr int kWrites = 40;
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Shared", true));
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        // No GoogleTest assertion runs in the child, because its failures would stay in the child.
        // The result leaves only as the exit code. _exit skips exit handlers and the flushing of
        // stdio buffers copied from the parent.
        pid_t pid = ::fork();
        if (pid == 0) {
            bool ok = true;
            try {
                for (int i = 0; i < kWrites; ++i) {
                    TRegistry w;
                    std::string key = "\\Shared\\P" + std::to_string(p);
                    ok = ok && w.OpenKey(key, true);
                    w.WriteInteger("V" + std::to_string(i), i);
                }
            } catch (...) {
                ok = false;
            }
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child killed by a signal or exiting with 1 counts as a failure.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    ReopenFromCopy(); // read what is on disk, not what this process remembers
    for (int p = 0; p < kProcesses; ++p) {
        ASSERT_TRUE(reg.OpenKeyReadOnly("\\Shared\\P" + std::to_string(p)));
        // Exactly kWrites names, so neither duplicates nor stray values are allowed.
        EXPECT_EQ(reg.GetValueNames().size(), static_cast<std::size_t>(kWrites));
        for (int i = 0; i < kWrites; ++i) EXPECT_EQ(reg.ReadInteger("V" + std::to_string(i)), i);
    }
}

// Each text must make the first access throw with the line number in the message, must make a
// later write throw as well, and must leave the file unchanged byte for byte.
TEST_F(HiveFileTest, DamagedHiveFailsAndIsNotOverwritten) {
    const char* damaged[] = {
        "",                                      // nothing at all
        "[HKEY_CURRENT_USER\\K]\n\"v\"=\"1\"\n", // no header
        "REGEDIT4\n\"v\"=\"1\"\n",               // value outside a key
        "REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"v\"=\"unterminated\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"v\"=dword:12\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"v\"=hex:0g\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"v\"=hex:01,\\\n", // continuation never comes
        "REGEDIT4\n[HKEY_CURRENT_USER\\K\n",
        "REGEDIT4\n[HKEY_LOCAL_MACHINE\\K]\n",                // the other hive's key
        "REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"v\"=\"a\\q\"\n", // unknown escape
        "REGEDIT4\n[HKEY_CURRENT_USER\\K]\ngarbage\n",
    };
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        WriteFile(HiveFile("HKEY_CURRENT_USER"), text);
        TRegistry reg;
        try {
            // Any access parses the hive, so KeyExists is enough to reach the parse error.
            reg.KeyExists("\\K");
            ADD_FAILURE() << "no exception";
        } catch (const ERegistryException& e) {
            EXPECT_THAT(e.Message(), HasSubstr("is damaged (line "));
        }
        // Even a write to a new key must not replace the damaged file with a fresh one.
        EXPECT_THROW(reg.OpenKey("\\New", true), ERegistryException);
        EXPECT_EQ(ReadFile(HiveFile("HKEY_CURRENT_USER")), text);
    }
}

// Every prefix of a valid file is tried, from the empty file at cut 0 up to one byte short of
// whole. A prefix may be rejected as damaged, but it must never yield a shortened or altered
// value.
TEST_F(HiveFileTest, TruncatedHiveNeverYieldsWrongValues) {
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Brendholt\\QZGDO", true));
        reg.WriteString("EPSGFolder", "/opt/qz/EPSG/");
        reg.WriteInteger("Count", 305419896);
        reg.WriteBinaryData("Bytes", "\x01\x02\x03");
    }
    const std::string whole = ReadFile(HiveFile("HKEY_CURRENT_USER"));
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        WriteFile(HiveFile("HKEY_CURRENT_USER"), whole.substr(0, cut));
        TRegistry reg;
        try {
            // The cut came before the key's header line, so there is nothing to check.
            if (!reg.OpenKeyReadOnly("\\SOFTWARE\\Brendholt\\QZGDO")) continue;
            // Whatever survived the cut is either absent or whole.
            if (reg.ValueExists("EPSGFolder")) {
                EXPECT_EQ(reg.ReadString("EPSGFolder"), "/opt/qz/EPSG/");
            }
            if (reg.ValueExists("Count")) {
                EXPECT_EQ(reg.ReadInteger("Count"), 305419896);
            }
            if (reg.ValueExists("Bytes")) {
                EXPECT_EQ(reg.ReadBinaryData("Bytes"), "\x01\x02\x03");
            }
        } catch (const ERegistryException& e) {
            EXPECT_THAT(e.Message(), HasSubstr("is damaged"));
        }
    }
}

// Keys as deep and names as long as Windows allows, and one step beyond, made through the
// registry class and found in a hive file.
struct KeyBoundCase {
    // Used as the test-name suffix and as the printed label.
    const char* name;
    std::size_t depth;    // keys below the hive's top
    std::string lastName; // the deepest key's name
    // Whether OpenKey may create the path, and whether a hive that holds it parses.
    bool accepted;
};

void PrintTo(const KeyBoundCase& c, std::ostream* os) {
    *os << c.name;
}

// With times 0 the result is empty, which KeyPath relies on at depth 1.
std::string Repeat(std::string_view text, std::size_t times) {
    std::string out;
    out.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += text;
    return out;
}

// Depth 512 passes and 513 fails, and a 255-character name passes while 256 fails. The umlaut name
// is 510 bytes but passes, so names are counted in characters. Each 4-byte character counts as two
// UTF-16 units, so 128 of them make 256 units and fail.
const KeyBoundCase kKeyBounds[] = {
    {"Depth100", 100, "k", true},
    {"Depth512", 512, "k", true},
    {"Depth513", 513, "k", false},
    {"Depth5000", 5000, "k", false},
    {"Depth10000", 10000, "k", false},
    {"DepthOfAMillion", 1000000, "k", false},
    {"Name255", 1, std::string(255, 'n'), true},
    {"Name256", 1, std::string(256, 'n'), false},
    {"Name255Umlauts", 1, Repeat("\xC3\xA4", 255), true},                // 510 bytes, 255 characters
    {"Name128OutsideTheBmp", 1, Repeat("\xF0\x9D\x84\x9E", 128), false}, // 256 UTF-16 units
    {"Name255Deep512", 512, std::string(255, 'n'), true},
};

// The path below the hive's top: depth - 1 keys "k", then the last name.
std::string KeyPath(const KeyBoundCase& c) {
    // With depth 3 and last name "k" this gives "k\k\k". Every case has a depth of at least 1, as
    // depth - 1 is unsigned.
    return Repeat("k\\", c.depth - 1) + c.lastName;
}

class KeyBoundTest : public TempRegistry, public ::testing::WithParamInterface<KeyBoundCase> {};

TEST_P(KeyBoundTest, AKeyBeyondTheBoundsIsNeverMade) {
    const KeyBoundCase& c = GetParam();
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Before", true));
    reg.WriteString("v", "1");
    // The snapshot shows that a refused OpenKey writes nothing at all.
    const std::string before = ReadFile(HiveFile("HKEY_CURRENT_USER"));

    EXPECT_EQ(reg.OpenKey("\\" + KeyPath(c), true), c.accepted);
    if (!c.accepted) {
        EXPECT_EQ(ReadFile(HiveFile("HKEY_CURRENT_USER")), before);
        EXPECT_FALSE(reg.KeyExists("\\" + KeyPath(c)));
        return;
    }
    // Reading from a copy shows that the parser accepts whatever the writer produced at the bound.
    ReopenFromCopy(); // what was written reads back
    TRegistry again;
    EXPECT_TRUE(again.OpenKeyReadOnly("\\" + KeyPath(c)));
}

TEST_P(KeyBoundTest, AHiveWithAKeyBeyondTheBoundsIsDamaged) {
    const KeyBoundCase& c = GetParam();
    const std::string text = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Before]\n\"v\"=\"1\"\n\n[HKEY_CURRENT_USER\\" +
                             KeyPath(c) + "]\n\"w\"=\"2\"\n";
    WriteFile(HiveFile("HKEY_CURRENT_USER"), text);
    TRegistry reg;
    if (c.accepted) {
        ASSERT_TRUE(reg.OpenKeyReadOnly("\\" + KeyPath(c)));
        EXPECT_EQ(reg.ReadString("w"), "2");
        return;
    }
    try {
        reg.KeyExists("\\Before");
        ADD_FAILURE() << "no exception";
    } catch (const ERegistryException& e) {
        EXPECT_THAT(e.Message(), HasSubstr("is damaged (line 6: key "));
    }
    EXPECT_THROW(reg.OpenKey("\\New", true), ERegistryException);
    EXPECT_EQ(ReadFile(HiveFile("HKEY_CURRENT_USER")), text);
}

// The generated names take each case's name, giving instances such as
// Bounds/KeyBoundTest.AKeyBeyondTheBoundsIsNeverMade/Depth512.
INSTANTIATE_TEST_SUITE_P(Bounds, KeyBoundTest, ::testing::ValuesIn(kKeyBounds),
                         [](const auto& fall) { return std::string(fall.param.name); });

TEST_F(HiveFileTest, AWriteThatWouldOutgrowWhatReadersAcceptIsRefused) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\K", true));
    reg.WriteString("v", "kept");
    const std::string before = ReadFile(HiveFile("HKEY_CURRENT_USER"));

    // std::size_t{64} << 20 is 67108864 bytes. The refused write leaves the file, the in-memory
    // view and the earlier value untouched.
    EXPECT_THROW(reg.WriteString("big", std::string(std::size_t{64} << 20, 'x')), ERegistryException);
    EXPECT_EQ(ReadFile(HiveFile("HKEY_CURRENT_USER")), before);
    EXPECT_FALSE(reg.ValueExists("big"));
    EXPECT_EQ(reg.ReadString("v"), "kept");
}

} // namespace
} // namespace qz::registry
