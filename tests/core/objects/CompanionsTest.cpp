// The notification object of a recordset and the native spatial query object of a database.
#include "ObjectsFixture.h"
#include "core/database/NativeSpatialQueryQZ.h"
#include "core/recordsets/NotificationQZ.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;

namespace qz {
namespace {

// A sink; its reference count shows whether the notification holds it.
class TSink final : public ole::ComObject<TSink, IUnknown> {};

// Release returns the count after it, which equals the count before the AddRef, so the object's
// count is read without being changed.
ULONG References(IUnknown* p) {
    p->AddRef();
    return p->Release();
}

// Cookies are 1-based positions. Unadvising cookie 1 releases its sink, but its slot is kept, so
// cookie 2 still means position 2. Cookies 0, 3 and -5 fall outside and fail.
TEST(Notification, CookiesArePositionsThatKeepTheirMeaning) {
    TFakeRecordSet recordSet;
    ole::ComPtr<TNotificationQZ> notification = ole::MakeComObject<TNotificationQZ>(&recordSet);
    ole::ComPtr<TSink> first = ole::MakeComObject<TSink>(), second = ole::MakeComObject<TSink>();
    LONG cookie1 = 0, cookie2 = 0;
    ASSERT_EQ(notification->raw_Advise(first->GetUnknown(), &cookie1), S_OK);
    ASSERT_EQ(notification->raw_Advise(second->GetUnknown(), &cookie2), S_OK);
    EXPECT_EQ(cookie1, 1);
    EXPECT_EQ(cookie2, 2);
    EXPECT_EQ(References(first->GetUnknown()), 2u); // ours and the notification's

    ASSERT_EQ(notification->raw_Unadvise(cookie1), S_OK);
    EXPECT_EQ(References(first->GetUnknown()), 1u);
    // The count is still 2 after the Unadvise because the freed slot stays in place.
    EXPECT_EQ(notification->ListenerCount(), 2u);
    EXPECT_EQ(notification->raw_Unadvise(cookie2), S_OK);

    for (LONG bad : {0, 3, -5}) {
        EXPECT_EQ(notification->raw_Unadvise(bad), E_UNEXPECTED) << bad;
        EXPECT_THAT(LastError().description, ::testing::StartsWith("List index out of bounds")) << bad;
    }
}

// MembershipStatus reads 0, and the batch and change calls all succeed without effect. Status
// leaves its output at 42, and only Refresh acts, reopening the recordset once.
TEST(Notification, AnswersWithoutEffectAndRefreshReopensTheRecordset) {
    TFakeRecordSet recordSet;
    ole::ComPtr<TNotificationQZ> notification = ole::MakeComObject<TNotificationQZ>(&recordSet);
    ole::ComPtr<TSink> sink = ole::MakeComObject<TSink>();
    LONG cookie = 0;
    notification->raw_Advise(sink->GetUnknown(), &cookie);

    LONG membership = 9;
    EXPECT_EQ(notification->get_MembershipStatus(&membership), S_OK);
    EXPECT_EQ(membership, 0);
    EXPECT_EQ(notification->raw_BeginBatch(), S_OK);
    EXPECT_EQ(notification->raw_RowsChanged(ole::Variant(), ole::Variant(), ole::Variant()), S_OK);
    EXPECT_EQ(notification->raw_FieldsChanged(ole::Variant(), ole::Variant(), ole::Variant()), S_OK);
    EXPECT_EQ(notification->raw_EndBatch(), S_OK);
    LONG status = 42;
    EXPECT_EQ(notification->get_Status(&status), S_OK);
    EXPECT_EQ(status, 42);

    EXPECT_EQ(notification->raw_Refresh(), S_OK);
    EXPECT_EQ(recordSet.reopened, 1);
}

// GetExtension("NativeSpatialQuery") yields the query object. Its OpenRecordset hands all twelve
// arguments to the database in order and returns the database's recordset.
TEST_F(DatabaseFixture, NativeSpatialQueryPassesItsTwelveArgumentsUnchanged) {
    db->nsqResult = MakeClientRecordset("Ergebnis");
    ole::ComPtr<IDispatch> extension;
    ASSERT_EQ(db->raw_GetExtension(ole::Bstr("NativeSpatialQuery").get(), extension.out()), S_OK);
    ole::ComPtr<gdo::NativeSpatialQuery> nsq = extension.As<gdo::NativeSpatialQuery>();
    ASSERT_TRUE(nsq);
    EXPECT_TRUE(extension.As<QZGDO_TLB::INativeSpatialQueryQZ>());

    ole::ComPtr<gdo::GRecordset> recordset;
    ASSERT_EQ(nsq->raw_OpenRecordset(ole::Bstr("Parzellen").get(), Text("ID > 3"), Text("Geometrie"),
                                     ole::Variant::FromI4(2), ole::Variant::FromR8(1.5),
                                     ole::Bstr("Kriterium").get(), Text("Art = 1"), Text("Geom2"),
                                     ole::Variant::FromI2(4), ole::Variant::Null(), ole::Variant::FromI4(2),
                                     ole::Variant::Missing(), recordset.out()),
              S_OK);
    EXPECT_EQ(recordset, db->nsqResult);
    // BSTR parameters arrive as plain text and Variant parameters as type-tagged descriptions; the
    // Missing variant arrives as an ERROR value.
    EXPECT_THAT(db->nsqArguments,
                ElementsAre("Parzellen", "BSTR:ID > 3", "BSTR:Geometrie", "I4:2", "R8:1.500000", "Kriterium",
                            "BSTR:Art = 1", "BSTR:Geom2", "I2:4", "NULL", "I4:2", "ERROR:-2147352572"));
}

TEST(NativeSpatialQuery, FailsWhereTheDatabaseHasNone) {
    // The base database answers every native spatial query with its error.
    class TPlainDatabase final : public TGDatabaseQZ {};
    ole::ComPtr<TPlainDatabase> db = ole::MakeComObject<TPlainDatabase>();
    ole::ComPtr<TNativeSpatialQueryQZ> nsq = ole::MakeComObject<TNativeSpatialQueryQZ>(db.get());
    ole::ComPtr<gdo::GRecordset> recordset;
    const ole::Variant none;
    EXPECT_EQ(nsq->raw_OpenRecordset(ole::Bstr("T").get(), none, none, none, none, ole::Bstr("").get(), none,
                                     none, none, none, none, none, recordset.out()),
              E_UNEXPECTED);
    const ole::ErrorText error = LastError();
    EXPECT_EQ(error.description, "NativeSpatialQuery not implemented!");
    EXPECT_EQ(error.source, "QZGDO.NativeSpatialQueryQZ");
    // Besides the error info, the failure leaves exactly one entry in the database's Errors.
    EXPECT_EQ(db->Errors().Count(), 1u);
}

} // namespace
} // namespace qz
