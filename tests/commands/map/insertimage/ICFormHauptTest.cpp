// The image form's image and world-file half: size from the image, the world file found
// beside it, corners shown with four decimals, hostile world files and images refused with a
// clear message, one reset per showing, "alle im Ordner" not carrying corners over, and the
// two "Browse..." buttons with their file dialogs.
#include <gtest/gtest.h>

#include "commands/map/insertimage/ICFormHaupt.h"
#include "host/application/HostClasses.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/vcl/forms/FormDriver.h"
#include "platform/vcl/forms/UIResponder.h"
#include "tests/host/HostFixture.h"
#include "tests/support/Process.h"
#include "tests/support/TempPattern.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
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
        // de_AT makes the comma the decimal separator, which every expected corner string such as
        // "450000,0000" relies on. The saved settings are restored in TearDown.
        rtl::FormatSettings() = rtl::FormatSettingsForLocale("de_AT");
        std::string name = qz::test::TempPattern("qz_icform_");
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        dir = std::string(name) + "/";
        // An ASCII grid of 40 columns and 20 rows. The largest value, (19+39) % 200 = 58, fits the
        // Byte type that Image asks for.
        std::ofstream grid(dir + "grid.asc");
        grid << "ncols 40\nnrows 20\nxllcorner 0\nyllcorner 0\ncellsize 1\n";
        for (int r = 0; r < 20; ++r) {
            for (int c = 0; c < 40; ++c) grid << (r + c) % 200 << ' ';
            grid << '\n';
        }
        form = vcl::CreateForm<TfrmICHaupt>(ole::ComPtr<gmapi::DGMApplication>(app.get()));
    }
    void TearDown() override {
        // TearDown undoes SetUp in reverse: the form goes first, then the folder, the settings and
        // the responder.
        form.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
        rtl::FormatSettings() = saved;
        UIResponder::Instance().Reset();
        HostTest::TearDown();
    }

    // A 40 × 20 image made by gdal_translate, without world file.
    std::string Image(const std::string& name, const std::string& options = "--config GDAL_PAM_ENABLED NO") {
        // mkdir creates only one level, so an image name may hold at most one subfolder.
        // GDAL_PAM_ENABLED NO stops gdal_translate from writing a .aux.xml file beside the image.
        const std::size_t slash = name.rfind('/');
        if (slash != std::string::npos) ::mkdir((dir + name.substr(0, slash)).c_str(), 0700);
        const std::string cmd = "gdal_translate -q -ot Byte " + options + " '" + dir + "grid.asc' '" + dir +
                                name + "' >/dev/null 2>&1";
        EXPECT_EQ(test::RunShell(cmd).exitCode, 0) << cmd;
        return dir + name;
    }
    std::string Put(const std::string& name, const std::string& bytes) {
        std::ofstream(dir + name, std::ios::binary) << bytes;
        return dir + name;
    }

    // Typing into edImage and then leaving it is what makes the form read the image and look for
    // its world file.
    void Choose(const std::string& image) {
        form->edImage.SetText(image);
        form->edImageExit();
    }
    // The order is upper-left easting and northing, then lower-right easting and northing.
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

// Traced: 450000.25 - 0.25 = 450000, and 5345678.1234 + 1 = 5345679.1234. Then 450000 + 40·0.5 =
// 450020 and 5345679.1234 - 20·2 = 5345639.1234. Whole numbers still show four decimals.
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

// a.tifw is chosen by hand, so its whole extension "tifw" is what the next image tries first.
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
    // HeaderExt takes the found file's own spelling, so it switches to "TFW" for later images.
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

// Whatever the refusal, the world file is dropped, the header edit and all four corners are empty,
// and the image itself is kept.
TEST_P(HostileWorldFileTest, IsRefusedWithAMessageAndLeavesNoCorners) {
    const std::string image = Image("plan.tif");
    Put("plan.tfw", GetParam().bytes);
    Choose(image);
    EXPECT_FALSE(form->HasWorldFile());
    EXPECT_EQ(form->edHeader.Text(), "");
    EXPECT_EQ(Corners(), (std::vector<std::string>{"", "", "", ""}));
    // rfind with start 0 checks only whether the message begins with the expected text.
    EXPECT_EQ(LastMessage().rfind(GetParam().message, 0), 0u) << LastMessage();
    EXPECT_EQ(form->edImage.Text(), image); // the image stays chosen
}

// 10 << 20 is ten MiB, over the size limit. In the conversion cases, the message starts with the
// token that failed in quotes: an empty token for the missing sixth value, and one tab-joined
// token for Tabs.
INSTANTIATE_TEST_SUITE_P(
    Files, HostileWorldFileTest,
    ::testing::Values(HostileCase{"Empty", "", "Falsches Format der Header-Datei!"},
                      HostileCase{"TenMegabytes", "1 0 0 -1 0 0\n" + std::string(10 << 20, ' '),
                                  "Falsches Format der Header-Datei!"},
                      HostileCase{"FiveNumbers", "1\n0\n0\n-1\n0\n", "''"},
                      HostileCase{"Tabs", "1\t0\t0\t-1\t0\t0", "'1\t0\t0\t-1\t0\t0'"},
                      HostileCase{"Binary", std::string("\x89PNG\r\n\x1a\n\0\0", 10), "'\x89PNG'"}),
    [](const auto& p) { return std::string(p.param.name); });

// An image GDAL cannot open clears the image edit and the size caption, shows GDAL's message and
// disables the header edit. A missing file is only cleared.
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

// One connection fills the combo with one entry. Aktivierungen counts resets, not activations, so
// the dialog's return must leave it at 1. Each showing adds one "begin work (29)" entry to the
// journal. "end work (31)" appears only once the form is destroyed.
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

// The ASSERT shows a.tif's corners are present, so emptying them is observable. sub/b.TIF is the
// last image visited and has no world file, so any corner left over would be a.tif's.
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

// The kinds the image dialog offers, in its own words, and the world-file dialog's.
constexpr const char* kImageFilter =
    "TIFF (*.tif)|*.tif|Bitmap (*.bmp)|*.bmp|GIF (*.gif)|*.gif|PCX (*.pcx)|*.pcx|CALS (*.cal)|*.cal|Hitachi "
    "(*.hrf)|*.hrf|IGS (*.rlc, *.igs)|*.rlc,*.igs|JPeg (*.jpg)|*.jpg|Intergraph "
    "(*.cit,*.cot,*.crl,*.rgb,*.rle,*.tg4)|*.cit,*.cot,*.crl,*.rgb,*.rle,*.tg4|ECW (*.ecw)|*.ecw|SID "
    "(*.sid)|*.sid|jepeg (*jpeg)|*.jpeg|All Files (*.*)|*.*";
// The header dialog offers .tfw files and all files.
constexpr const char* kHeaderFilter = "TWF (Arc/Info) Header (*.tfw)|*.tfw|All Files (*.*)|*.*";

// One press of a "Browse..." button and the dialog's answer: a file of the test's folder, or
// cancel (nullopt).
struct Press {
    const char* button;
    // nullopt stands for pressing cancel in the dialog.
    std::optional<std::string> file;
};

struct BrowseCase {
    const char* name;
    std::vector<Press> presses;
    // Paths are relative to the test's folder, and "" means the edit is expected empty.
    std::string image, header; // the edits afterwards, in the test's folder ("" empty)
    std::vector<std::string> corners;
    bool worldFile;
};

void PrintTo(const BrowseCase& c, std::ostream* os) {
    *os << c.name;
}

class BrowseFixture : public ImageFormTest {
protected:
    // plan.tif has a world file beside it, bild.tif has none, and welt/anders.tfw sits elsewhere.
    // The form is shown first, so its reset happens before any press.
    void SetUp() override {
        ImageFormTest::SetUp();
        Image("plan.tif");
        Put("plan.tfw", "1 0 0 -1 100 200");
        Image("bild.tif"); // no world file beside it
        ::mkdir((dir + "welt").c_str(), 0700);
        Put("welt/anders.tfw", "0.5\n0\n0\n-0.5\n1000\n2000\n");
        form->Show();
    }

    // Each answer is queued just before its click, so the dialog that click opens takes exactly
    // that answer.
    void Browse(const std::vector<Press>& presses) {
        vcl::FormDriver user(*form);
        for (const Press& p : presses) {
            UIResponder::Instance().QueueFileAnswer(p.file ? std::optional(dir + *p.file) : std::nullopt);
            user.Click(p.button);
        }
    }
    // An empty expectation stays empty instead of becoming the folder's path.
    std::string InDir(const std::string& name) const { return name.empty() ? name : dir + name; }
};

class BrowseTest : public BrowseFixture, public ::testing::WithParamInterface<BrowseCase> {};

TEST_P(BrowseTest, TheChosenFileIsReadACancelledDialogChangesNothing) {
    const BrowseCase& c = GetParam();
    Browse(c.presses);
    EXPECT_EQ(form->edImage.Text(), InDir(c.image));
    EXPECT_EQ(form->edHeader.Text(), InDir(c.header));
    EXPECT_EQ(Corners(), c.corners);
    EXPECT_EQ(form->HasWorldFile(), c.worldFile);
    EXPECT_EQ(form->lbAufloesung.Caption, c.image.empty() ? "" : "40 x 20");
    EXPECT_EQ(form->btBrowseHeader.Enabled(), !c.image.empty());
    EXPECT_TRUE(UIResponder::Instance().Messages().empty()) << LastMessage();
    // Zero pending answers proves every click opened a dialog and took its answer.
    EXPECT_EQ(UIResponder::Instance().PendingFileAnswers(), 0u) << "every press opened its dialog";
}

// From plan.tfw "1 0 0 -1 100 200" on a 40 × 20 image: 100 - 0.5 = 99.5 and 200 + 0.5 = 200.5,
// then 99.5 + 40 = 139.5 and 200.5 - 20 = 180.5.
const std::vector<std::string> kPlanCorners{"99,5000", "200,5000", "139,5000", "180,5000"};
const std::vector<std::string> kNoCorners{"", "", "", ""};

// For anders.tfw, with 0.5-unit pixels at 1000 and 2000: 1000 - 0.25 = 999.75 and 2000.25, then
// 999.75 + 20 = 1019.75 and 2000.25 - 10 = 1990.25. The image size comes from bild.tif.
INSTANTIATE_TEST_SUITE_P(
    Presses, BrowseTest,
    ::testing::Values(
        BrowseCase{"ImageFindsItsWorldFile",
                   {{"btBrowseImage", "plan.tif"}},
                   "plan.tif",
                   "plan.tfw",
                   kPlanCorners,
                   true},
        BrowseCase{
            "ImageCancelledOnAnEmptyForm", {{"btBrowseImage", std::nullopt}}, "", "", kNoCorners, false},
        BrowseCase{"ImageCancelledKeepsTheImageChosen",
                   {{"btBrowseImage", "plan.tif"}, {"btBrowseImage", std::nullopt}},
                   "plan.tif",
                   "plan.tfw",
                   kPlanCorners,
                   true},
        BrowseCase{"WorldFileFromAnotherFolder",
                   {{"btBrowseImage", "bild.tif"}, {"btBrowseHeader", "welt/anders.tfw"}},
                   "bild.tif",
                   "welt/anders.tfw",
                   {"999,7500", "2000,2500", "1019,7500", "1990,2500"},
                   true},
        BrowseCase{"WorldFileCancelledKeepsTheOneFound",
                   {{"btBrowseImage", "plan.tif"}, {"btBrowseHeader", std::nullopt}},
                   "plan.tif",
                   "plan.tfw",
                   kPlanCorners,
                   true}),
    [](const auto& p) { return std::string(p.param.name); });

// All three dialogs are open dialogs on their first filter, with no title of their own. The first
// image dialog has no preset. The later one opens with plan.tif, the last image chosen; it does
// not open with the world file.
TEST_F(BrowseFixture, TheDialogsOfferTheirKindsAndOpenWithTheLastFileChosen) {
    Browse(
        {{"btBrowseImage", "plan.tif"}, {"btBrowseHeader", std::nullopt}, {"btBrowseImage", std::nullopt}});
    const auto& shown = UIResponder::Instance().Records();
    ASSERT_EQ(shown.size(), 3u);
    for (const auto& r : shown) {
        EXPECT_EQ(r.kind, vcl::UIRecord::Kind::FileDialog);
        EXPECT_FALSE(r.save);
        EXPECT_EQ(r.filterIndex, 1);
        EXPECT_EQ(r.text, ""); // the system's own title
    }
    EXPECT_EQ(shown[0].caption, kImageFilter);
    EXPECT_EQ(shown[0].presetFile, "");
    EXPECT_EQ(shown[1].caption, kHeaderFilter);
    EXPECT_EQ(shown[2].caption, kImageFilter);
    EXPECT_EQ(shown[2].presetFile, dir + "plan.tif");
}

// A kind the filter offers that Debian's GDAL reads, and one it has no driver for: the
// latter is refused with GDAL's message and leaves nothing to insert.
TEST_F(BrowseFixture, AKindGdalCannotReadIsRefusedWithItsMessage) {
    // gdal_translate's SGI driver writes the .rgb file, and GDAL reads it back.
    ASSERT_EQ(Image("karte.rgb", "-of SGI"), dir + "karte.rgb");
    Browse({{"btBrowseImage", "karte.rgb"}});
    EXPECT_EQ(form->lbAufloesung.Caption, "40 x 20");
    EXPECT_TRUE(UIResponder::Instance().Messages().empty()) << LastMessage();

    // A 2 x 2 PCX image, 8 bits in one plane, run-length coded, with its 256-colour palette.
    std::string pcx(128, '\0');
    pcx[0] = 0x0A, pcx[1] = 5, pcx[2] = 1, pcx[3] = 8;
    pcx[8] = 1, pcx[10] = 1; // xmax, ymax
    pcx[65] = 1, pcx[66] = 2, pcx[68] = 1;
    pcx += std::string("\x01\x02\x03\x04", 4) + '\x0C' + std::string(768, '\x7F');
    Put("karte.pcx", pcx);
    // The PCX is refused with GDAL's message. The image edit is emptied and OK stays disabled, so
    // nothing can be inserted.
    Browse({{"btBrowseImage", "karte.pcx"}});
    EXPECT_EQ(form->edImage.Text(), "");
    EXPECT_EQ(form->lbAufloesung.Caption, "");
    EXPECT_NE(LastMessage().find("not recognized as a supported file format"), std::string::npos)
        << LastMessage();
    EXPECT_FALSE(form->btOK.Enabled());
}

} // namespace
} // namespace qz
