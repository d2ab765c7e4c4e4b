/*
 * Checks the path helpers. In a path written with backslashes, both '\' and '/' split names and
 * results come back with '/'. In the cases here, a path beginning with '/' keeps '\' as a
 * character of its names. ReplaceInPath is checked for how the rest of the path keeps or changes
 * its delimiters. The TempDir fixture gives each test its own folder from mkdtemp and removes it
 * afterwards. In that folder the tests create folders and temporary files, follow TMPDIR and
 * locate the file a code address belongs to.
 */
#include "platform/rtl/Paths.h"
#include "platform/rtl/Exception.h"
#include "tests/support/TempPattern.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace qz::rtl;

// ExtractFilePath keeps the final '/', and ExtractFileDir drops it except at the root. The
// extension is taken from the last '.' of the name only, so "/srv/a.b/c" has none and "f." has
// ".".
TEST(Paths, PartsOfAPathAcceptBothDelimiters) {
    const struct {
        const char* path;
        const char* folder;
        const char* dir;
        const char* name;
        const char* ext;
    } cases[] = {
        {"C:\\Daten\\Bild.tif", "C:/Daten/", "C:/Daten", "Bild.tif", ".tif"},
        {"/srv/a.b/c", "/srv/a.b/", "/srv/a.b", "c", ""},
        {"x.tar.gz", "", "", "x.tar.gz", ".gz"},
        {"/datei", "/", "/", "datei", ""},
        {"mixed\\dir/f.", "mixed/dir/", "mixed/dir", "f.", "."},
        // A path from the system keeps "\\" as a character of its names.
        {"/srv/a\\b/c\\d.txt", "/srv/a\\b/", "/srv/a\\b", "c\\d.txt", ".txt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractFilePath(c.path), c.folder) << c.path;
        EXPECT_EQ(ExtractFileDir(c.path), c.dir) << c.path;
        EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
        EXPECT_EQ(ExtractFileExt(c.path), c.ext) << c.path;
    }
    // A backslash path comes back with '/'. A name with no extension gets the new one appended,
    // and an empty extension removes it.
    EXPECT_EQ(ChangeFileExt("d\\x.tif", ".tfw"), "d/x.tfw");
    EXPECT_EQ(ChangeFileExt("a.b/c", ".txt"), "a.b/c.txt");
    EXPECT_EQ(ChangeFileExt("a.lnk", ""), "a");
    EXPECT_EQ(IncludeTrailingPathDelimiter("a\\b"), "a/b/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("a/"), "a/");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("a\\b\\"), "a/b");
    // The root keeps its only delimiter.
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/"), "/");
    EXPECT_EQ(NormalizePath("/srv/a\\b"), "/srv/a\\b");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/srv/a\\b"), "/srv/a\\b/");
    // In a system path "x.d\img" is one name, so its extension ".d\img" is replaced.
    EXPECT_EQ(ChangeFileExt("/srv/x.d\\img", ".tfw"), "/srv/x.tfw"); // one name, "x.d\img"
}

// The search text is replaced at every occurrence and case matters, while an empty search changes
// nothing. In a backslash path moved onto a mount point, the remaining '\' become '/'. A system
// path moved onto a share keeps its '/' and its literal '\'. The replacement text is used as
// given.
TEST(Paths, ReplacingInAPathKeepsTheDelimitersOfTheRestItBrings) {
    const struct {
        const char* name;
        const char* path;
        const char* search;
        const char* replacement;
        const char* result;
    } cases[] = {
        {"share onto a mount point", "\\\\server\\bilder\\2020\\a.tif", "\\\\server\\bilder", "/mnt/bilder",
         "/mnt/bilder/2020/a.tif"},
        {"drive onto a mount point", "C:\\Daten\\a b\\x.tif", "C:", "/srv", "/srv/Daten/a b/x.tif"},
        {"mount point with a backslash in its name", "\\\\server\\bilder\\a.tif", "\\\\server\\bilder",
         "/mnt/a\\b", "/mnt/a\\b/a.tif"},
        {"every occurrence", "X:\\p\\X:\\q", "X:", "/m", "/m/p//m/q"},
        {"mount point onto a share", "/mnt/bilder/2020/a\\b.tif", "/mnt/bilder", "\\\\server\\bilder",
         "\\\\server\\bilder/2020/a\\b.tif"},
        {"share onto a share", "\\\\alt\\bilder\\a.tif", "\\\\alt", "\\\\neu", "\\\\neu\\bilder\\a.tif"},
        {"system path stays a system path", "/srv/a\\b/c.tif", "/srv", "/mnt", "/mnt/a\\b/c.tif"},
        {"no occurrence", "\\\\other\\a.tif", "\\\\server", "/mnt", "\\\\other\\a.tif"},
        {"empty search", "C:\\a.tif", "", "/mnt", "C:\\a.tif"},
        {"case matters", "\\\\SERVER\\a.tif", "\\\\server", "/mnt", "\\\\SERVER\\a.tif"},
    };
    // In "every occurrence", the '\' before the second "X:" becomes '/' and is then followed by
    // "/m", hence "//".
    for (const auto& c : cases) EXPECT_EQ(ReplaceInPath(c.path, c.search, c.replacement), c.result) << c.name;
}

// SetUp fills the pattern in place through mkdtemp, which needs the writable buffer name.data()
// gives. A failed ASSERT in SetUp stops the test before it runs. dir_ ends with '/', so tests
// append names to it directly.
class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
        std::string name = qz::test::TempPattern("qz_paths_");
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        dir_ = std::string(name) + "/";
    }
    void TearDown() override {
        std::error_code ignored;
        // The error_code overload keeps cleanup from throwing if removal fails.
        std::filesystem::remove_all(dir_, ignored);
    }
    std::string dir_;
};

// ForceDirectories creates every missing level. FileExists is false for a folder, and a second
// DeleteFile on a removed file returns false.
TEST_F(TempDir, FilesAndFolders) {
    EXPECT_TRUE(ForceDirectories(dir_ + "a/b/c"));
    EXPECT_TRUE(DirectoryExists(dir_ + "a/b/c"));
    EXPECT_FALSE(FileExists(dir_ + "a/b/c"));
    const std::string f = CreateTempFile("x", ".txt", dir_ + "a");
    EXPECT_TRUE(FileExists(f));
    EXPECT_TRUE(DeleteFile(f));
    EXPECT_FALSE(FileExists(f));
    EXPECT_FALSE(DeleteFile(f));
}

// A folder whose name holds "\\" is one folder: the system's paths are read as POSIX reads them.
TEST_F(TempDir, ABackslashInASystemPathIsACharacterOfAName) {
    const std::string folder = dir_ + "a\\b";
    // The name "a\b" is one folder, so no folder "a" appears.
    EXPECT_TRUE(ForceDirectories(folder + "/c"));
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/c"));
    EXPECT_FALSE(std::filesystem::exists(dir_ + "a"));
    EXPECT_TRUE(DirectoryExists(folder));
    const std::string f = CreateTempFile("x", ".txt", folder);
    // The result keeps the folder's '\' and ends with '/'.
    EXPECT_EQ(ExtractFilePath(f), folder + "/");
    EXPECT_TRUE(ExtractFileName(f).starts_with("x"));
    EXPECT_TRUE(FileExists(f));
    EXPECT_TRUE(DeleteFile(f));
    EXPECT_FALSE(std::filesystem::exists(f));
}

// Each call creates a new, empty file with mode 0600 and a distinct name. The name starts with the
// prefix, ends with the extension and lies in the given folder, and a missing folder throws
// EInOutError.
TEST_F(TempDir, TemporaryFilesAreNewPrivateAndDistinct) {
    const std::string a = CreateTempFile("QZGDO_DummyCS", ".mdb", dir_);
    const std::string b = CreateTempFile("QZGDO_DummyCS", ".mdb", dir_);
    EXPECT_NE(a, b);
    for (const std::string& f : {a, b}) {
        EXPECT_EQ(ExtractFilePath(f), dir_);
        EXPECT_TRUE(ExtractFileName(f).starts_with("QZGDO_DummyCS"));
        EXPECT_EQ(ExtractFileExt(f), ".mdb");
        struct stat st {};
        ASSERT_EQ(stat(f.c_str(), &st), 0);
        EXPECT_EQ(st.st_size, 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    EXPECT_THROW(CreateTempFile("x", "", dir_ + "missing"), qz::EInOutError);
}

TEST_F(TempDir, TempFolderFollowsTmpdir) {
    // The old value is copied, because setenv and unsetenv may invalidate the pointer getenv
    // returned.
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old ? old : "";
    setenv("TMPDIR", dir_.c_str(), 1);
    EXPECT_EQ(TempFolder(), dir_);
    // Without a folder argument, CreateTempFile uses TempFolder.
    EXPECT_EQ(ExtractFilePath(CreateTempFile("t")), dir_);
    unsetenv("TMPDIR");
    // With TMPDIR unset the folder is "/tmp/".
    EXPECT_EQ(TempFolder(), "/tmp/");
    if (old) setenv("TMPDIR", saved.c_str(), 1);
}

// LibraryFolder gives the folder, with a trailing '/', of the loaded file that holds an address: a
// function of the shared library in one case, a static of the test program in the other. A null
// address gives "".
TEST(Paths, LibraryFolderOfAnAddress) {
    // Code of the platform library lies in the platform build folder, this test's code in its own.
    const std::string platform = LibraryFolder(reinterpret_cast<const void*>(&TempFolder));
    EXPECT_TRUE(FileExists(platform + "libqzplatform.so")) << platform;
    static int local;
    const std::string self = LibraryFolder(&local);
    EXPECT_TRUE(FileExists(self + "rtl_test")) << self;
    EXPECT_EQ(LibraryFolder(nullptr), "");
}
