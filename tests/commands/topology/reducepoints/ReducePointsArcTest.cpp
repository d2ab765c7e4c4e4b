// Reduce points on lines that carry arcs, over the host and the fake data server (a
// GeoPackage holds no arcs): the line class's blobs are written and read back with the blob
// codec, beside the command.
#include "commands/topology/reducepoints/ReducePointsRun.h"
#include "foundation/blob/GeometryBlobReader.h"
#include "foundation/blob/GeometryBlobWriter.h"
#include "foundation/util/Variants_QZ.h"
#include "tests/host/HostFixture.h"

#include <gmock/gmock.h>

#include <ostream>
#include <sstream>
#include <variant>

namespace qz::test {
namespace {

using ::testing::ElementsAre;

BlobGeometry Polylinie(std::vector<XYZ> punkte) {
    return {PolylineBody{std::move(punkte)}};
}

// A counter-clockwise arc of at most half a circle.
BlobGeometry Bogen(XYZ anfang, XYZ ende, double radius) {
    ArcBody a;
    a.Anfang = anfang;
    a.Ende = ende;
    a.Radius = -radius;
    return {a};
}

BlobGeometry Verbund(std::vector<BlobGeometry> glieder) {
    return {CompositePolylineBody{std::move(glieder)}};
}

// "polyline(0 0,5 0)", "arc(10 0>20 0 r-1000)", "composite(...;...)": what a failure shows.
std::string Text(const BlobGeometry& g) {
    const auto punkt = [](const XYZ& p) {
        std::ostringstream o;
        o << p.X << " " << p.Y;
        return o.str();
    };
    if (const auto* l = std::get_if<PolylineBody>(&g.Body)) {
        std::string out = "polyline(";
        for (std::size_t i = 0; i < l->Punkte.size(); ++i) out += (i ? "," : "") + punkt(l->Punkte[i]);
        return out + ")";
    }
    if (const auto* a = std::get_if<ArcBody>(&g.Body)) {
        std::ostringstream o;
        o << "arc(" << punkt(a->Anfang) << ">" << punkt(a->Ende) << " r" << a->Radius << ")";
        return o.str();
    }
    if (const auto* c = std::get_if<CompositePolylineBody>(&g.Body)) {
        std::string out = "composite(";
        for (std::size_t i = 0; i < c->Glieder.size(); ++i) out += (i ? ";" : "") + Text(c->Glieder[i]);
        return out + ")";
    }
    return "type " + std::to_string(static_cast<int>(g.Type()));
}

struct ArcCase {
    const char* name;
    BlobGeometry vorher;
    int32_t removed;
    BlobGeometry nachher;
};

void PrintTo(const ArcCase& c, std::ostream* os) {
    *os << c.name;
}

class ReducePointsArcTest : public host::HostTest, public ::testing::WithParamInterface<ArcCase> {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // The fixture's line class GRENZE (key ID), with the case's one record.
        FakeStoreAt("kataster")
            ->Table("GRENZE")
            ->rows.push_back(
                {ole::Variant::FromI4(1), StringAlsVarByteArray(EncodeGeometryBlob(GetParam().vorher))});
        Connect("Kataster", "QZGDO.SQLServer", "kataster");
    }

    std::vector<std::string> Gespeichert() {
        std::vector<std::string> out;
        for (const auto& row : FakeStoreAt("kataster")->Table("GRENZE")->rows) {
            std::string bytes;
            if (!ole::VariantToBytes(row[1], bytes)) return {"no blob"};
            out.push_back(Text(DecodeGeometryBlob(bytes)));
        }
        return out;
    }
};

TEST_P(ReducePointsArcTest, KeepsTheVerticesAtEitherEndOfAnArcAndTheArcItself) {
    const ArcCase& c = GetParam();
    std::vector<std::string> warnings;
    const int32_t removed = ReduzierePunkteLauf(static_cast<gmapi::DGMApplication*>(app.get()), {},
                                                {"Kataster", "GRENZE", 0.01, 0.02, false, 0.000001},
                                                [&](const std::string& w) { warnings.push_back(w); });
    EXPECT_EQ(removed, c.removed);
    EXPECT_THAT(warnings, ::testing::IsEmpty());
    EXPECT_THAT(Gespeichert(), ElementsAre(Text(c.nachher)));
}

// Each arc bulges by less than MaxKnick, so its ends lie on the chord of their neighbours:
// only being arc ends keeps them.
const ArcCase kArcCases[] = {
    {"StraightRunsBesideAFlatArcLoseOnlyTheirInnerVertices",
     Verbund({Polylinie({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}), Bogen({10, 0, 0}, {20, 0, 0}, 1000),
              Polylinie({{20, 0, 0}, {25, 0, 0}, {30, 0, 0}})}),
     2,
     Verbund({Polylinie({{0, 0, 0}, {10, 0, 0}}), Bogen({10, 0, 0}, {20, 0, 0}, 1000),
              Polylinie({{20, 0, 0}, {30, 0, 0}})})},
    {"TwoArcsMeetingOnTheChordKeepTheirCommonVertex",
     Verbund({Bogen({0, 0, 0}, {10, 0, 0}, 1000), Bogen({10, 0, 0}, {20, 0, 0}, 1000)}), 0,
     Verbund({Bogen({0, 0, 0}, {10, 0, 0}, 1000), Bogen({10, 0, 0}, {20, 0, 0}, 1000)})},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReducePointsArcTest, ::testing::ValuesIn(kArcCases),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace
} // namespace qz::test
