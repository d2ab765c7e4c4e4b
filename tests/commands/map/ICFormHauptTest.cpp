// The image form's image and world-file half: size from the image, the world file found
// beside it, corners shown with four decimals, hostile world files and images refused with a
// clear message, one reset per showing, and "alle im Ordner" not carrying corners over.
#include <gtest/gtest.h>

#include "commands/map/ICFormHaupt.h"
#include "host/HostClasses.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/vcl/UIResponder.h"
#include "tests/host/HostFixture.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sys/stat.h>

namespace qz {
namespace {

using vcl::UIResponder;

class ImageFormTest : public host::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        host::WriteHostProgIds();
        UIResponder::Instance().Reset();
        saved = rtl::FormatSettings();
        rtl::FormatSettings() = rtl::FormatSettingsForLocale("de_AT");
        char name[] = "/tmp/qz_icform_XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir = std::string(name) + "/";
        std::ofstream grid(dir + "grid.asc");
        grid << "ncols 40\nnrows 20\nxllcorner 0\nyllcorner 0\ncellsize 1\n";
        for (int r = 0; r < 20; ++r) {
            for (int c = 0; c < 40; ++c) grid << (r + c) % 200 << ' ';
            grid << '\n';
        }
        form = vcl::CreateForm<TfrmICHaupt>(ole::ComPtr<gmapi::DGMApplication>(app.get()));
    }
    void TearDown() override {
        form.reset();
        std::system(("rm -rf '" + dir + "'").c_str());
        rtl::FormatSettings() = saved;
        UIResponder::Instance().Reset();
        HostTest::TearDown();
    }

    // A 40 × 20 image made by gdal_translate, without world file.
    std::string Image(const std::string& name, const std::string& options = "--config GDAL_PAM_ENABLED NO") {
        const std::size_t slash = name.rfind('/');
        if (slash != std::string::npos) ::mkdir((dir + name.substr(0, slash)).c_str(), 0700);
        const std::string cmd = "gdal_translate -q -ot Byte " + options + " '" + dir + "grid.asc' '" + dir +
                                name + "' >/dev/null 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return dir + name;
    }
    std::string Put(const std::string& name, const std::string& bytes) {
        std::ofstream(dir + name, std::ios::binary) << bytes;
        return dir + name;
    }

    void Choose(const std::string& image) {
        form->edImage.SetText(image);
        form->edImageExit();
    }
    std::vector<std::string> Corners() const {
        return {form->edObenRechts.Text(), form->edObenHoch.Text(), form->edUntenRechts.Text(),
                form->edUntenHoch.Text()};
    }
    std::string LastMessage() const {
        const auto m = UIResponder::Instance().Messages();
        return m.empty() ? std::string() : m.back().text;
    }

    rtl::TFormatSettings saved;
    std::string dir;
    vcl::FormPtr<TfrmICHaupt> form;
};

TEST_F(ImageFormTest, WorldFileBesideTheImageGivesSizeAndCornersWithFourDecimals) {
    const std::string image = Image("plan.tif");
    // Non-square pixels: 0.5 wide, 2 tall; the northing has four decimals to keep.
    Put("plan.tfw", "0.5\r\n0\r\n0\r\n-2\r\n450000.2500\r\n5345678.1234\r\n");
    Choose(image);
    EXPECT_EQ(form->lbAufloesung.Caption, "40 x 20");
    EXPECT_EQ(form->edHeader.Text(), dir + "plan.tfw");
    EXPECT_TRUE(form->HasWorldFile());
    EXPECT_EQ(form->HeaderExt(), "tfw");
    EXPECT_EQ(Corners(),
              (std::vector<std::string>{"450000,0000", "5345679,1234", "450020,0000", "5345639,1234"}));
    EXPECT_TRUE(UIResponder::Instance().Messages().empty());
}

TEST_F(ImageFormTest, ExtensionOfTheLastWorldFileIsTriedFirstThenTheDerivedOne) {
    Put("a.tifw", "1 0 0 -1 100 200");
    const std::string a = Image("a.tif");
    Choose(a);
    form->edHeader.SetText(dir + "a.tifw");
    form->edHeaderExit();
    EXPECT_EQ(form->HeaderExt(), "tifw");

    // b.tif has its own b.tifw: found by the carried extension, never b.tif itself.
    const std::string b = Image("b.tif");
    Put("b.tifw", "2 0 0 -2 10 20");
    Choose(b);
    EXPECT_EQ(form->edHeader.Text(), dir + "b.tifw");
    EXPECT_EQ(form->World()[0], 2.0);

    // c.TIF has only C.TFW: the carried extension misses, the derived name matches without case.
    const std::string c = Image("C.TIF");
    Put("C.TFW", "3 0 0 -3 10 20");
    Choose(c);
    EXPECT_EQ(form->edHeader.Text(), dir + "C.TFW");
    EXPECT_EQ(form->HeaderExt(), "TFW");
    EXPECT_EQ(form->World()[0], 3.0);

    // d.jpeg derives d.jgw.
    const std::string d = Image("d.jpeg", "-of JPEG --config GDAL_PAM_ENABLED NO");
    Put("d.jgw", "4 0 0 -4 10 20");
    Choose(d);
    EXPECT_EQ(form->edHeader.Text(), dir + "d.jgw");
    EXPECT_EQ(form->World()[0], 4.0);
}

struct HostileCase {
    const char* name;
    std::string bytes;
    const char* message; // the start of the message shown
};

void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

class HostileWorldFileTest : public ImageFormTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileWorldFileTest, IsRefusedWithAMessageAndLeavesNoCorners) {
    const std::string image = Image("plan.tif");
    Put("plan.tfw", GetParam().bytes);
    Choose(image);
    EXPECT_FALSE(form->HasWorldFile());
    EXPECT_EQ(form->edHeader.Text(), "");
    EXPECT_EQ(Corners(), (std::vector<std::string>{"", "", "", ""}));
    EXPECT_EQ(LastMessage().rfind(GetParam().message, 0), 0u) << LastMessage();
    EXPECT_EQ(form->edImage.Text(), image); // the image stays chosen
}

INSTANTIATE_TEST_SUITE_P(
    Files, HostileWorldFileTest,
    ::testing::Values(HostileCase{"Empty", "", "Falsches Format der Header-Datei!"},
                      HostileCase{"TenMegabytes", "1 0 0 -1 0 0\n" + std::string(10 << 20, ' '),
                                  "Falsches Format der Header-Datei!"},
                      HostileCase{"FiveNumbers", "1\n0\n0\n-1\n0\n", "''"},
                      HostileCase{"Tabs", "1\t0\t0\t-1\t0\t0", "'1\t0\t0\t-1\t0\t0'"},
                      HostileCase{"Binary", std::string("\x89PNG\r\n\x1a\n\0\0", 10), "'\x89PNG'"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ImageFormTest, ImageGdalCannotReadIsEmptiedWithItsMessage) {
    Put("text.tif", "no image at all\n");
    Choose(dir + "text.tif");
    EXPECT_EQ(form->edImage.Text(), "");
    EXPECT_EQ(form->lbAufloesung.Caption, "");
    EXPECT_FALSE(LastMessage().empty());
    EXPECT_FALSE(form->edHeader.Enabled());
    // A file that does not exist is emptied without a message.
    UIResponder::Instance().Reset();
    Choose(dir + "missing.tif");
    EXPECT_EQ(form->edImage.Text(), "");
    EXPECT_TRUE(UIResponder::Instance().Messages().empty());
}

// A dialog over the form; when it goes, the form is active again.
class TDialog : public vcl::TForm {
public:
    TDialog() : vcl::TForm("dlgOverForm") {}
};

TEST_F(ImageFormTest, OneResetPerShowingAlthoughADialogReactivatesTheForm) {
    Connect("Lager", "QZGDO.SQLServer", "kataster");
    form->Show();
    EXPECT_EQ(form->Aktivierungen(), 1);
    EXPECT_EQ(form->cbConnection.Items.Count(), 1u);
    const std::string image = Image("plan.tif");
    Choose(image);
    {
        auto dialog = vcl::CreateForm<TDialog>();
        dialog->Show();
        dialog->Hide(); // the image form is active again
    }
    EXPECT_EQ(form->Aktivierungen(), 1);
    EXPECT_EQ(form->edImage.Text(), image); // nothing was reset under the user
    form->Hide();
    form->Show();
    EXPECT_EQ(form->Aktivierungen(), 2);
    EXPECT_EQ(form->edImage.Text(), "");
    const auto& journal = Journal();
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "begin work (29)"), 2);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "end work (31)"), 0);
    form.reset();
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "end work (31)"), 1);
}

TEST_F(ImageFormTest, AllInFolderClearsTheCornersBeforeEachImage) {
    const std::string first = Image("a.tif");
    Put("a.tfw", "1 0 0 -1 100 200");
    Image("sub/b.TIF"); // deeper, so listed after a.tif; no world file, mixed-case extension
    Choose(first);
    form->edPfad.SetText(dir);
    ASSERT_FALSE(form->edObenRechts.Text().empty());
    form->btAlleClick();
    EXPECT_EQ(form->edImage.Text(), dir + "sub/b.TIF");
    EXPECT_FALSE(form->HasWorldFile());
    EXPECT_EQ(Corners(), (std::vector<std::string>{"", "", "", ""}));
}

} // namespace
} // namespace qz
