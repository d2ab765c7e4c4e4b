// TRegistry as callers see it: key paths, case, values and their types.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/registry/Registry.h"
#include "tests/platform/registry/RegistryTestSupport.h"

namespace qz::registry {
namespace {

using test::TempRegistry;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class RegistryTest : public TempRegistry {};

TEST_F(RegistryTest, RelativeAndAbsolutePathsFollowTheOpenKey) {
    TRegistry reg;
    EXPECT_FALSE(reg.OpenKey("SOFTWARE\\Brendholt", false));
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Brendholt", true));
    EXPECT_EQ(reg.CurrentPath(), "SOFTWARE\\Brendholt");

    ASSERT_TRUE(reg.OpenKey("Orvada\\Forms", true)); // below the open key
    EXPECT_EQ(reg.CurrentPath(), "SOFTWARE\\Brendholt\\Orvada\\Forms");
    EXPECT_TRUE(reg.KeyExists("\\SOFTWARE\\Brendholt\\Orvada"));
    EXPECT_FALSE(reg.KeyExists("Orvada")); // relative to ...\Forms

    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE", false));
    EXPECT_EQ(reg.CurrentPath(), "SOFTWARE");
    EXPECT_FALSE(reg.OpenKey("Missing", false));
    EXPECT_EQ(reg.CurrentPath(), "SOFTWARE") << "a failed open keeps the open key";

    reg.CloseKey();
    EXPECT_TRUE(reg.KeyExists("SOFTWARE\\Brendholt\\Orvada\\Forms")); // relative to the root again
    EXPECT_FALSE(reg.ValueExists(""));
    EXPECT_TRUE(reg.GetKeyNames().empty());
}

TEST_F(RegistryTest, KeysAndValueNamesIgnoreCaseAndKeepTheirCase) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Brendholt\\Übersicht", true));
    reg.WriteString("DoDummyCS", "True");
    reg.WriteString("dodummycs", "False"); // same value, new text
    ASSERT_TRUE(reg.OpenKey("\\software\\BRENDHOLT\\übersicht", false));
    EXPECT_EQ(reg.ReadString("DODUMMYCS"), "False");
    EXPECT_THAT(reg.GetValueNames(), ElementsAre("DoDummyCS"));

    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\brendholt\\ÜBERSICHT\\x", true)); // no second key
    ASSERT_TRUE(reg.OpenKey("\\Software", false));
    EXPECT_THAT(reg.GetKeyNames(), ElementsAre("Brendholt"));
    ASSERT_TRUE(reg.OpenKey("Brendholt", false));
    EXPECT_THAT(reg.GetKeyNames(), ElementsAre("Übersicht"));
}

TEST_F(RegistryTest, DeleteKeyRemovesEverythingBelow) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\A\\B\\C\\D", true));
    reg.WriteString("v", "1");
    ASSERT_TRUE(reg.OpenKey("\\A\\B2", true));
    ASSERT_TRUE(reg.OpenKey("\\A", false));

    EXPECT_TRUE(reg.DeleteKey("b")); // relative, any case
    EXPECT_FALSE(reg.KeyExists("\\A\\B\\C\\D"));
    EXPECT_FALSE(reg.KeyExists("\\A\\B"));
    EXPECT_THAT(reg.GetKeyNames(), ElementsAre("B2"));
    EXPECT_FALSE(reg.DeleteKey("B")) << "a missing key is no success";
    EXPECT_FALSE(reg.DeleteKey("\\")) << "the root stays";

    // Recreating the deleted path starts empty.
    ASSERT_TRUE(reg.OpenKey("\\A\\B\\C\\D", true));
    EXPECT_FALSE(reg.ValueExists("v"));
}

TEST_F(RegistryTest, ReadsFailOnMissingValuesAndOtherTypes) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\K", true));
    reg.WriteInteger("Number", 7);
    reg.WriteString("Text", "7");
    reg.WriteBinaryData("Bytes", std::string("\x01\x00", 2));

    struct Case {
        const char* what;
        std::function<void()> read;
        const char* message;
    } cases[] = {
        {"string of a dword", [&] { reg.ReadString("Number"); }, "Invalid data type for 'Number'"},
        {"string of bytes", [&] { reg.ReadString("Bytes"); }, "Invalid data type for 'Bytes'"},
        {"integer of a string", [&] { reg.ReadInteger("Text"); }, "Invalid data type for 'Text'"},
        {"missing string", [&] { reg.ReadString("None"); }, "Failed to get data for 'None'"},
        {"missing integer", [&] { reg.ReadInteger("None"); }, "Failed to get data for 'None'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.read();
            ADD_FAILURE() << "no exception";
        } catch (const ERegistryException& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    EXPECT_EQ(reg.GetDataType("Number"), ValueType::DWord);
    EXPECT_EQ(reg.ReadInteger("Number"), 7);
}

TEST_F(RegistryTest, WritesNeedAWritableOpenKey) {
    TRegistry reg;
    EXPECT_THROW(reg.WriteString("x", "1"), ERegistryException); // nothing open

    ASSERT_TRUE(reg.OpenKey("\\K", true));
    reg.WriteString("x", "1");
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\K"));
    EXPECT_THROW(reg.WriteString("x", "2"), ERegistryException);
    EXPECT_FALSE(reg.DeleteValue("x"));
    EXPECT_EQ(reg.ReadString("x"), "1");

    // A key deleted behind an open view is not brought back by a write.
    ASSERT_TRUE(reg.OpenKey("\\K", false));
    TRegistry other;
    ASSERT_TRUE(other.DeleteKey("\\K"));
    EXPECT_THROW(reg.WriteString("x", "3"), ERegistryException);
    EXPECT_FALSE(other.KeyExists("\\K"));
}

TEST_F(RegistryTest, ClassesRootIsBelowLocalMachineSoftwareClasses) {
    TRegistry classes(HKey::ClassesRoot);
    ASSERT_TRUE(classes.OpenKey("\\QZGDO.SQLServer\\CLSID", true));
    classes.WriteString("", "{5A32D7C9-0B05-42E2-B391-F0021982AD37}");
    EXPECT_EQ(classes.CurrentPath(), "QZGDO.SQLServer\\CLSID");

    TRegistry machine(HKey::LocalMachine);
    ASSERT_TRUE(machine.OpenKeyReadOnly("\\SOFTWARE\\Classes\\QZGDO.SQLServer\\CLSID"));
    EXPECT_EQ(machine.ReadString(""), "{5A32D7C9-0B05-42E2-B391-F0021982AD37}");
    EXPECT_FALSE(TRegistry(HKey::CurrentUser).KeyExists("\\SOFTWARE\\Classes\\QZGDO.SQLServer"));

    machine.SetRootKey(HKey::CurrentUser);
    EXPECT_FALSE(machine.HasCurrentKey());
}

TEST_F(RegistryTest, TheFolderIsMadeOnTheFirstWrite) {
    const std::string nested = dir_ + "/not/yet/there";
    ::setenv("QZ_REGISTRY_DIR", nested.c_str(), 1);
    TRegistry reg;
    EXPECT_FALSE(reg.KeyExists("\\K")); // reading makes nothing
    EXPECT_FALSE(std::filesystem::exists(nested));
    ASSERT_TRUE(reg.OpenKey("\\K", true));
    EXPECT_TRUE(std::filesystem::exists(nested + "/HKEY_CURRENT_USER.reg"));
}

// A write that cannot be stored fails loudly, with the library's words and then the reason: the
// hive file or folder, the system's error and what to do. The key that could not be made is
// not opened, and the write that then fails says why.
TEST_F(RegistryTest, AWriteThatCannotBeStoredNamesTheFileAndWhatToDo) {
    const std::string plain = dir_ + "/plain-file";
    WriteFile(plain, "x");
    const struct {
        const char* name;
        std::string folder; // QZ_REGISTRY_DIR
        bool keyThere;      // the key exists, so only the value's write fails
        std::string named;  // the file or folder named
        const char* reason;
    } cases[] = {
        // A folder below a plain file can be made by nobody, not even by root.
        {"folder cannot be made", plain + "/registry", false,
         "Cannot lock registry hive '" + plain + "/registry/HKEY_CURRENT_USER.reg'", "Not a directory"},
        {"hive cannot be locked, new key", dir_ + "/locked", false,
         "Cannot lock registry hive '" + dir_ + "/locked/HKEY_CURRENT_USER.reg'", "Is a directory"},
        {"hive cannot be locked, existing key", dir_ + "/locked-kept", true,
         "Cannot lock registry hive '" + dir_ + "/locked-kept/HKEY_CURRENT_USER.reg'", "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::setenv("QZ_REGISTRY_DIR", c.folder.c_str(), 1);
        if (c.folder.rfind(dir_ + "/locked", 0) == 0) {
            TRegistry maker;
            if (c.keyThere) {
                ASSERT_TRUE(maker.OpenKey("\\K", true));
            }
            std::filesystem::remove(c.folder + "/.HKEY_CURRENT_USER.lock");
            std::filesystem::create_directories(c.folder + "/.HKEY_CURRENT_USER.lock");
        }
        TRegistry reg;
        EXPECT_EQ(reg.OpenKey("\\K", true), c.keyThere);
        try {
            reg.WriteString("Name", "v");
            ADD_FAILURE() << "no exception";
        } catch (const ERegistryException& e) {
            EXPECT_THAT(e.Message(), HasSubstr("Failed to set data for 'Name': " + c.named));
            EXPECT_THAT(e.Message(), HasSubstr(c.reason));
            EXPECT_THAT(e.Message(), HasSubstr("make the registry folder writable, or name another one with "
                                               "QZ_REGISTRY_DIR"));
        }
    }
    // A write refused for another reason than the file carries no stale reason.
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("", false)); // the hive's top always exists
    reg.CloseKey();
    try {
        reg.WriteString("Name", "v");
        ADD_FAILURE() << "no exception";
    } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message(), "Failed to set data for 'Name'");
    }
}

// A suite's registry folder is its own only while its tests run: the folder named before (by
// an outer set-up of the same process) is named again afterwards, and an unset name stays unset.
class RegistryRestoreProbe : public TempRegistry {
public:
    void TestBody() override {}
    void Start() { SetUp(); }
    void Finish() { TearDown(); }
};

TEST(TempRegistryTest, RestoresTheFolderNamedBeforeIt) {
    const struct {
        const char* name;
        const char* before; // nullptr: unset
    } cases[] = {{"named", "/tmp/qz-outer-registry"}, {"unset", nullptr}};
    for (const auto& c : cases) {
        if (c.before)
            ::setenv("QZ_REGISTRY_DIR", c.before, 1);
        else
            ::unsetenv("QZ_REGISTRY_DIR");
        RegistryRestoreProbe probe;
        probe.Start();
        EXPECT_STRNE(std::getenv("QZ_REGISTRY_DIR"), c.before ? c.before : "") << c.name;
        probe.Finish();
        const char* after = std::getenv("QZ_REGISTRY_DIR");
        if (c.before)
            EXPECT_STREQ(after, c.before) << c.name;
        else
            EXPECT_EQ(after, nullptr) << c.name;
    }
    ::unsetenv("QZ_REGISTRY_DIR");
}

} // namespace
} // namespace qz::registry
