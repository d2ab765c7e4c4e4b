// The sample warehouse written from samples/access at build time: it opens through the
// Access data server read-only, and its hand-written blobs are the ones the blob builders
// make for the same points.
#include "backends/access/GRecordSetADO.h"
#include "core/fields/GFieldQZ.h"
#include "core/fields/GFieldsQZ.h"
#include "core/fields/GTableDefQZ.h"
#include "core/fields/GTableDefsQZ.h"
#include "foundation/io/GMGeometrie.h"
#include "foundation/util/Variants_QZ.h"
#include "tests/backends/access/AccessTestSupport.h"
#include "tests/support/Hex.h"

#include <gmock/gmock.h>

namespace qz {
namespace {

// Adds nothing to AccessFixture; its Open also takes a path, here the built sample.
class AccessSampleTest : public test::AccessFixture {};

TEST_F(AccessSampleTest, TheSampleOpensAndHoldsTheBuildersBlobs) {
    // The sample sits in the build tree, and the path is printed when it is missing.
    const std::string sample = std::string(QZ_BINARY_DIR) + "/samples/access/kataster.mdb";
    ASSERT_TRUE(std::filesystem::exists(sample)) << sample;
    const std::string before = test::FileBytes(sample);
    // Opened read-only on the sample itself, not on the fixture copy; the bytes taken before let
    // the end check that nothing was written.
    TAccess& db = Open(true, sample);
    ASSERT_TRUE(db.TableDefs().Find("Grenzpunkte") != nullptr);
    auto rs = ole::MakeComObject<TGRecordSetADO>(&db, "Grenzpunkte");
    const ole::Variant none = ole::Variant::Missing();
    rs->Open(none, none, none, none, none);
    const TGFieldsQZ& fields = *rs->Fields();
    TGFieldQZ& geometry = *fields.At(static_cast<std::size_t>(fields.IndexOfName("Geometry")));
    EXPECT_EQ(geometry.SubType(), test::kPointGeometryType);
    // PointBlob builds the blobs for the same coordinates, so the file's hand-written bytes must
    // equal the builder's output, row by row in order.
    const std::vector<std::string> expected = {PointBlob(15230.5, 339810.25, 182.5),
                                               PointBlob(15242.0, 339822.75, 183.25),
                                               PointBlob(15260.125, 339801.0, 181.0)};
    std::size_t n = 0;
    for (rs->MoveFirst(); !rs->Get_EOF(); rs->MoveNext(), ++n) {
        // Stops before indexing past three if the file yields more rows.
        ASSERT_LT(n, expected.size());
        EXPECT_EQ(test::Hex(VarByteArrayAlsString(geometry.GetValue())), test::Hex(expected[n])) << n;
    }
    EXPECT_EQ(n, expected.size());
    rs->Close();
    db.Close();
    EXPECT_EQ(test::FileBytes(sample), before);
}

} // namespace
} // namespace qz
