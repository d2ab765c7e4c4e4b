// The highlight styles as the parcel search builds them: through the service factory by their
// ProgIDs as written there (a lower-case "m"), set by member position, read back.
#include <gtest/gtest.h>

#include "host/application/Styles.h"
#include "platform/ole/objects/DispatchCall.h"
#include "platform/vcl/forms/Clipboard.h"
#include "tests/host/HostFixture.h"

namespace qz::host {
namespace {

using ole::ComPtr;

using StylesTest = HostTest;

TEST_F(StylesTest, AreaAndAnyStyleKeepWhatTheSearchSets) {
    ComPtr<IDispatch> area, any, line;
    // Each style comes from the application's service factory as a separate object; the linear
    // style is needed only to fill the line and point slots of the any-style.
    ASSERT_EQ(app->raw_CreateService(ole::Bstr("Geomedia.AreaStyle").get(), area.out()), S_OK);
    ASSERT_EQ(app->raw_CreateService(ole::Bstr("Geomedia.AnyStyle").get(), any.out()), S_OK);
    ASSERT_EQ(app->raw_CreateService(ole::Bstr("Geomedia.LinearStyle").get(), line.out()), S_OK);
    auto a = area.As<gmapi::DGMAreaStyle>();
    ASSERT_TRUE(a);
    ASSERT_EQ(a->put_Units(2), S_OK);
    ComPtr<IDispatch> boundary;
    ASSERT_EQ(a->get_BoundaryStyle(boundary.out()), S_OK);
    ASSERT_TRUE(boundary);
    // The boundary is set by late binding, through its dispatch names only.
    ole::PutProperty(boundary.get(), "Color", ole::Variant::FromI4(0x0000FF));
    ole::PutProperty(boundary.get(), "Width", ole::Variant::FromR8(50.0));
    ASSERT_EQ(a->put_Translucency(0), S_OK);
    ASSERT_EQ(a->put_Pattern(2), S_OK);
    ASSERT_EQ(a->put_Color(0x0000FF), S_OK);
    // A negative colour is stored as given; the readback below expects -2.
    ASSERT_EQ(a->put_BackColor(-2), S_OK);

    auto s = any.As<gmapi::DGMAnyStyle>();
    ASSERT_EQ(s->putref_AreaStyle(area.get()), S_OK);
    ASSERT_EQ(s->putref_LineStyle(line.get()), S_OK);
    // The point slot takes the linear style object; the any-style gives back whatever object it
    // was handed.
    ASSERT_EQ(s->putref_PointStyle(line.get()), S_OK);

    ComPtr<IDispatch> back;
    ASSERT_EQ(s->get_AreaStyle(back.out()), S_OK);
    // The same object comes back, not a copy.
    EXPECT_EQ(back.get(), area.get());
    EXPECT_EQ(ole::GetProperty(back.get(), "Pattern").lVal, 2);
    EXPECT_EQ(ole::GetProperty(back.get(), "BackColor").lVal, -2);
    EXPECT_EQ(ole::GetProperty(back.get(), "Units").lVal, 2);
    ComPtr<IDispatch> sameBoundary;
    ASSERT_EQ(a->get_BoundaryStyle(sameBoundary.out()), S_OK);
    EXPECT_EQ(ole::GetProperty(sameBoundary.get(), "Width").dblVal, 50.0); // the boundary is the area's own
    ASSERT_EQ(s->get_PointStyle(back.out()), S_OK);
    EXPECT_EQ(back.get(), line.get());
}

TEST(ClipboardTest, PlainTextAndItsListener) {
    std::vector<std::string> seen;
    vcl::Clipboard().OnChange = [&](const std::string& t) { seen.push_back(t); };
    // Clearing already calls the listener with an empty text, which is why seen starts with "".
    vcl::Clipboard().Clear();
    EXPECT_FALSE(vcl::Clipboard().HasText());
    vcl::Clipboard().SetAsText("KG\tGStNr\r\n");
    EXPECT_TRUE(vcl::Clipboard().HasText());
    EXPECT_EQ(vcl::Clipboard().AsText(), "KG\tGStNr\r\n");
    // The listener is removed before the check, so later uses of the shared clipboard do not write
    // into seen, which is local to this test.
    vcl::Clipboard().OnChange = nullptr;
    EXPECT_EQ(seen, (std::vector<std::string>{"", "KG\tGStNr\r\n"}));
}

} // namespace
} // namespace qz::host
