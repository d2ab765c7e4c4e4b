// The capture-differences form driven as the user drives it, over two GeoPackages: what it
// offers, the attribute pairs and their files, a run and the runs it refuses.
#include "commands/topology/capturedifferences/FormCaptureDifferences.h"
#include "platform/gdo/ExtendedPropertySet.h"
#include "platform/gdo/GDatabase.h"
#include "platform/vcl/forms/FormDriver.h"
#include "platform/vcl/forms/UIResponder.h"
#include "tests/commands/topology/capturedifferences/DifferencesFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>

namespace qz {
namespace {

using ole::ComPtr;
using vcl::UIRecord;
using vcl::UIResponder;

// Tests drive the capture-differences form over a fixture holding a source GeoPackage (connection
// Q) and a target (connection Z), and check the attribute-pair file helpers directly. SetUp builds
// both files, opens the host on them and shows the form. Helpers then pick classes, add pairs
// through the pair dialog and read back recorded message boxes and the target's logging property.
// Every dialog is answered by a handler or file answer queued on UIResponder before the click that
// opens it. A test that inspects the files resets the form and closes the host before it dumps the
// target.
const std::string kHeader = "WKT,NR,NAME\n";
// Source keys 1 and 2 against target keys 1 and 4: a run with insert and delete keeps key 1 with
// the source's name neu1, inserts key 2 and deletes key 4, which is the dump expected after the
// run.
const std::string kQuelle = kHeader + "\"POLYGON ((0 0,10 0,10 10,0 10,0 0))\",1,neu1\n" +
                            "\"POLYGON ((20 0,30 0,30 10,20 10,20 0))\",2,neu2\n";
const std::string kZiel = kHeader + "\"POLYGON ((0 0,10 0,10 10,0 10,0 0))\",1,alt1\n" +
                          "\"POLYGON ((40 0,50 0,50 10,40 10,40 0))\",4,alt4\n";

class CaptureDifferencesForm : public test::DifferencesFixture {
protected:
    // The responder is reset so that messages and queued answers from an earlier test do not reach
    // Boxes(); the layers, including "wege", are written before Open so the host finds them in the
    // files.
    void SetUp() override {
        DifferencesFixture::SetUp();
        UIResponder::Instance().Reset();
        Layers(kQuelle, kZiel);
        // A line class beside the source class (whose kind ogr2ogr leaves open: any geometry).
        folder.AddLayer(Quelle(), "wege", "WKT,NR\n\"LINESTRING (0 0,1 1)\",1\n", "EPSG:31256",
                        "-nlt LINESTRING");
        Open();
        // GeoMedia is set before Show; right after SetUp the first test finds the connection lists
        // already filled.
        form = vcl::CreateForm<TfrmCaptureDifferences>();
        form->GeoMedia = ComPtr<gmapi::DGMApplication>(app.get());
        form->Show();
    }
    void TearDown() override {
        // The form is released before the host it was given, the same order the tests use before
        // dumping a file.
        form.reset();
        Close();
        UIResponder::Instance().Reset();
        // The registry folder goes too, and QZ_REGISTRY_DIR is as it was.
        DifferencesFixture::TearDown();
    }

    vcl::FormDriver Driver() { return vcl::FormDriver(*form); }

    // Both sides on their class with key NR.
    void ChooseClasses() {
        // The order matters: a side's class list is refilled from its chosen connection, and the
        // key list belongs to the chosen class.
        auto d = Driver();
        d.Pick("cbConnectionQ", "Q");
        d.Pick("cbFeatureClassQ", "quelle");
        d.Pick("cbKeyQ", "NR");
        d.Pick("cbConnectionZ", "Z");
        d.Pick("cbFeatureClassZ", "ziel");
        d.Pick("cbKeyZ", "NR");
    }

    // A pair added through the pair dialog.
    void AddPair(const std::string& feldQ, const std::string& feldZ) {
        // Queued before the click, because btHinzu opens the pair dialog modally and the responder
        // hands it to this handler; the field names are captured by value.
        UIResponder::Instance().QueueModalHandler([=](vcl::TCustomForm& dialog) {
            vcl::FormDriver d(dialog);
            d.Pick("cbQuelle", feldQ);
            d.Pick("cbZiel", feldZ);
            d.Click("btOK");
        });
        Driver().Click("btHinzu");
    }

    // Messages gathers everything since the last Reset, so a count here covers the whole test;
    // records of any other kind are left out.
    std::vector<UIRecord> Boxes() const {
        std::vector<UIRecord> boxes;
        for (const UIRecord& r : UIResponder::Instance().Messages())
            if (r.kind == UIRecord::Kind::Message) boxes.push_back(r);
        return boxes;
    }

    bool LoggingDisabled(host::TGMConnection& connection) {
        ComPtr<IDispatch> database;
        ole::OleCheck(connection.get_Database(database.out()));
        ComPtr<IDispatch> set;
        ole::OleCheck(database.As<gdo::GDatabase>()->raw_GetExtension(ole::Bstr("ExtendedPropertySet").get(),
                                                                      set.out()));
        ole::Variant v;
        ole::OleCheck(set.As<gdo::ExtendedPropertySet>()->raw_GetPropertyValue(
            ole::Bstr("DisableModificationLogging").get(), &v));
        // Only a boolean true counts as disabled; an empty or non-boolean value reads as logging
        // on.
        return v.vt == VT_BOOL && v.boolVal != VARIANT_FALSE;
    }

    vcl::FormPtr<TfrmCaptureDifferences> form;
};

TEST_F(CaptureDifferencesForm, OffersConnectionsClassesAndFieldsAndResetsPairsOnAClassChange) {
    EXPECT_EQ(form->cbConnectionQ.Items.Items(), (std::vector<std::string>{"Q", "Z", "Queries"}));
    EXPECT_EQ(form->cbConnectionZ.Items.Items(), (std::vector<std::string>{"Q", "Z", "Queries"}));
    ChooseClasses();
    // Areas by default: the line class is not offered.
    EXPECT_EQ(form->cbFeatureClassQ.Items.Items(), (std::vector<std::string>{"quelle"}));
    EXPECT_TRUE(form->btStart.Enabled());
    // The special-field choice starts empty, so no special field is written back unless the user
    // picks one.
    EXPECT_EQ(form->cbOrvadaQ.Text(), "");
    AddPair("NAME", "NAME");
    EXPECT_EQ(form->lbAttribute.Items.Items(), (std::vector<std::string>{"NAME/NAME"}));
    // The pair dialog offers the source class's fields, the same list as the source key box.
    EXPECT_EQ(form->frmAttribute().QuellItems().Items(), form->cbKeyQ.Items.Items());

    // Another class empties the pairs.
    Driver().Pick("cbFeatureClassQ", "quelle");
    EXPECT_EQ(form->lbAttribute.Items.Count(), 0u);
    EXPECT_FALSE(form->btWeg.Enabled());

    // "Linie", then the connection chosen again: the line class joins.
    Driver().Pick("rgGeometrieTyp", "Linie");
    // Switching the geometry kind alone does not refill the class list; only choosing the
    // connection again does.
    EXPECT_EQ(form->cbFeatureClassQ.Items.Items(), (std::vector<std::string>{"quelle"})); // kept until then
    Driver().Pick("cbConnectionQ", "Q");
    EXPECT_EQ(form->cbFeatureClassQ.Items.Items(), (std::vector<std::string>{"quelle", "wege"}));
}

TEST_F(CaptureDifferencesForm, PairsAreEditedAndDeletedInPlace) {
    ChooseClasses();
    AddPair("NAME", "NAME");
    AddPair("NR", "NAME");
    auto d = Driver();
    d.Pick("lbAttribute", "NAME/NAME");
    EXPECT_TRUE(form->btBearbeiten.Enabled());
    UIResponder::Instance().QueueModalHandler([](vcl::TCustomForm& dialog) {
        auto& a = static_cast<TfrmCaptureDifferencesAttribute&>(dialog);
        EXPECT_EQ(a.Quelle(), "NAME");
        vcl::FormDriver(dialog).Pick("cbQuelle", "NR");
        vcl::FormDriver(dialog).Click("btOK");
    });
    d.Click("btBearbeiten");
    EXPECT_EQ(form->lbAttribute.Items.Items(), (std::vector<std::string>{"NR/NAME", "NR/NAME"}));
    d.Pick("lbAttribute", "NR/NAME");
    d.Click("btWeg");
    EXPECT_EQ(form->lbAttribute.Items.Count(), 1u);
}

TEST_F(CaptureDifferencesForm, ARunCarriesTheChangesAndLeavesTheFormAsItWas) {
    ChooseClasses();
    AddPair("NAME", "NAME");
    auto d = Driver();
    d.Check("cbInsert", true);
    d.Check("cbDelete", true);
    d.Click("btStart");
    const auto boxes = Boxes();
    // Exactly one box: the completion notice, with no error before it.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Bearbeitung abgeschlossen!");
    EXPECT_EQ(boxes[0].caption, "Meldung");
    EXPECT_TRUE(form->Visible());
    EXPECT_EQ(form->lbAttribute.Items.Items(), (std::vector<std::string>{"NAME/NAME"}));
    // The run leaves the target's modification logging as it was, not disabled.
    EXPECT_FALSE(LoggingDisabled(*ziel));
    form.reset();
    Close();
    EXPECT_EQ(Dump(Ziel(), "ziel"), kHeader + "\"POLYGON ((0 0,10 0,10 10,0 10,0 0))\",\"1\",neu1\n" +
                                        "\"POLYGON ((20 0,30 0,30 10,20 10,20 0))\",\"2\",neu2\n");
}

struct RefusedCase {
    const char* name;
    const char* toleranz;
    const char* pair;
    const char* message; // part of the box's text
};

// Lets gtest print a case by its name alone.
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class RefusedRuns : public CaptureDifferencesForm, public ::testing::WithParamInterface<RefusedCase> {};

// Refused before anything is written: the error box, the target as it was, logging on again.
TEST_P(RefusedRuns, ShowTheErrorAndChangeNothing) {
    const RefusedCase& c = GetParam();
    const std::string vorher = Dump(Ziel(), "ziel");
    ChooseClasses();
    // The pair goes straight into the list, bypassing the dialog, so that a field absent from the
    // class ("FEHLT") can be tried; the start handler is likewise called directly.
    form->lbAttribute.Items.Add(c.pair);
    form->edToleranz.SetText(c.toleranz);
    form->btStartClick();
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Fehler bei der Differenzübernahme");
    EXPECT_NE(boxes[0].text.find(c.message), std::string::npos) << boxes[0].text;
    // Both sides must have logging back on even though the run was refused.
    EXPECT_FALSE(LoggingDisabled(*quelle));
    EXPECT_FALSE(LoggingDisabled(*ziel));
    form.reset();
    Close();
    EXPECT_EQ(Dump(Ziel(), "ziel"), vorher);
}

// "0,0001" is a valid tolerance with a comma decimal, so in the last case only the unknown field
// is refused; "1e400" is beyond the range of a double.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedRuns,
    ::testing::Values(RefusedCase{"ToleranceNotANumber", "abc", "NAME/NAME", "keine gültige Toleranz"},
                      RefusedCase{"ToleranceNaN", "NaN", "NAME/NAME", "keine gültige Toleranz"},
                      RefusedCase{"ToleranceInfinite", "1e400", "NAME/NAME", "keine gültige Toleranz"},
                      RefusedCase{"UnknownField", "0,0001", "NAME/FEHLT", "FEHLT"}),
    [](const auto& p) { return std::string(p.param.name); });

// With the option unchecked the run leaves alone a logging flag already set to true, and it stays
// true afterwards.
TEST_F(CaptureDifferencesForm, WithLoggingOptionOffTheDataServersLoggingIsNotTouched) {
    ChooseClasses();
    Driver().Check("cbDisableModificationLog", false);
    ComPtr<IDispatch> database;
    ole::OleCheck(ziel->get_Database(database.out()));
    ComPtr<IDispatch> set;
    ole::OleCheck(
        database.As<gdo::GDatabase>()->raw_GetExtension(ole::Bstr("ExtendedPropertySet").get(), set.out()));
    LONG status = 0;
    ole::OleCheck(set.As<gdo::ExtendedPropertySet>()->raw_SetPropertyValue(
        ole::Bstr("DisableModificationLogging").get(), ole::Variant::FromBool(true), &status));
    Driver().Click("btStart");
    EXPECT_TRUE(LoggingDisabled(*ziel));
}

// Pair files: what is saved reads back; a file that is not one is refused whole.
struct PairFileCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> pairs; // empty: refused
};

void PrintTo(const PairFileCase& c, std::ostream* os) {
    *os << c.name;
}

class PairFiles : public ::testing::TestWithParam<PairFileCase> {
protected:
    test::GPFolder folder;
};

TEST_P(PairFiles, ReadWholeOrRefused) {
    const std::string path = folder.Dir() + "paare.txt";
    // Written in binary so that CR LF and raw bytes reach the file unchanged.
    std::ofstream(path, std::ios::binary) << GetParam().bytes;
    if (GetParam().pairs.empty()) {
        // An empty expected list marks a refused file: reading it throws instead of returning part
        // of it.
        EXPECT_THROW(LiesAttributpaare(path), Exception);
    } else {
        EXPECT_EQ(LiesAttributpaare(path), GetParam().pairs);
    }
}

// The literals are split because a hex escape would otherwise swallow the hex letters after it;
// Binary is given length 8 so its embedded NUL counts; NoSlash is refused whole although its first
// line is a valid pair.
INSTANTIATE_TEST_SUITE_P(
    Files, PairFiles,
    ::testing::Values(PairFileCase{"CrLfLines", "A/B\r\nC/D\r\n", {"A/B", "C/D"}},
                      PairFileCase{"AnsiUmlauts",
                                   "Fl\xE4"
                                   "che/FL\xC4"
                                   "CHE\r\n",
                                   {"Fläche/FLÄCHE"}},
                      PairFileCase{"SecondSlashKept", "A/B/C\n", {"A/B/C"}},
                      PairFileCase{"Binary", std::string("A/B\r\n\0\x01\x02", 8), {}},
                      PairFileCase{"LineOfOneMegabyte", std::string(1u << 20, 'a') + "/b\r\n", {}},
                      PairFileCase{"NoSlash", "A/B\r\nAB\r\n", {}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(PairFileNames, TxtOnlyWhenTheNameHasNoExtension) {
    // Only the last path component decides whether an extension is present, so the dot in "a.b"
    // does not count.
    EXPECT_EQ(PaarDateiName("/tmp/paare"), "/tmp/paare.txt");
    EXPECT_EQ(PaarDateiName("/tmp/paare.lst"), "/tmp/paare.lst");
    EXPECT_EQ(PaarDateiName("/tmp/a.b/paare"), "/tmp/a.b/paare.txt");
    // Only the first two parts count; a third part is ignored.
    EXPECT_EQ(PaarQuelle("A/B/C"), "A");
    EXPECT_EQ(PaarZiel("A/B/C"), "B");
}

TEST(PairFileRoundTrip, SavedPairsReadBackInOrder) {
    test::GPFolder folder;
    const std::string path = folder.Dir() + "paare.txt";
    SchreibeAttributpaare(path, {"Fläche/FLAECHE", "NR/NR"});
    // The umlaut is written as the single byte 0xE4, and every line ends with CR LF, the last one
    // included.
    EXPECT_EQ(test::ReadBytes(path), "Fl\xE4"
                                     "che/FLAECHE\r\nNR/NR\r\n");
    EXPECT_EQ(LiesAttributpaare(path), (std::vector<std::string>{"Fläche/FLAECHE", "NR/NR"}));
}

} // namespace
} // namespace qz

namespace qz {
namespace {

// Saved under a name without extension the file gets ".txt"; loading replaces the pairs; a
// file that holds no pairs is refused with a box and the pairs stay.
TEST_F(CaptureDifferencesForm, PairFilesThroughTheDialogs) {
    ChooseClasses();
    AddPair("NAME", "NAME");
    AddPair("NR", "NR");
    auto d = Driver();
    // The queued name answers the save dialog; having no extension, it is saved as "paare.txt".
    UIResponder::Instance().QueueFileAnswer(folder.Dir() + "paare");
    d.Click("btSpeichern");
    EXPECT_EQ(test::ReadBytes(folder.Dir() + "paare.txt"), "NAME/NAME\r\nNR/NR\r\n");

    std::ofstream(folder.Dir() + "andere.lst", std::ios::binary) << "NR/NAME\r\n";
    UIResponder::Instance().QueueFileAnswer(folder.Dir() + "andere.lst");
    d.Click("btLaden");
    // Loading replaces both pairs with the file's single pair instead of appending it.
    EXPECT_EQ(form->lbAttribute.Items.Items(), (std::vector<std::string>{"NR/NAME"}));

    // The length of 9 keeps the NUL and the byte after it in the file.
    std::ofstream(folder.Dir() + "kaputt.txt", std::ios::binary) << std::string("NR/NR\r\n\0\x7f", 9);
    UIResponder::Instance().QueueFileAnswer(folder.Dir() + "kaputt.txt");
    d.Click("btLaden");
    EXPECT_EQ(form->lbAttribute.Items.Items(), (std::vector<std::string>{"NR/NAME"}));
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("kaputt.txt"), std::string::npos) << boxes[0].text;

    // A cancelled dialog changes nothing.
    UIResponder::Instance().QueueFileAnswer(std::nullopt);
    d.Click("btLaden");
    EXPECT_EQ(form->lbAttribute.Items.Items(), (std::vector<std::string>{"NR/NAME"}));
}

} // namespace
} // namespace qz
