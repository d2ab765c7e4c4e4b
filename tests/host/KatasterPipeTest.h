#pragma once
// A host with the connection "Kataster" open on the fake store "kataster", and the steps the
// pipe tests take on it: a table's rows through an originating pipe, a service made by the
// application, a field's value in the current row.
#include "platform/gdo/GField.h"
#include "platform/gdo/GRecordset.h"
#include "platform/gmapi/Pipes.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/Bstr.h"
#include "tests/host/HostFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace qz::host {

class KatasterPipeTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        kataster = Connect("Kataster", "QZGDO.SQLServer", "kataster");
    }

    // The output of an originating pipe over `table`; `filter`, when given, is put on the pipe.
    ole::ComPtr<gdo::GRecordset> TableOutput(const std::string& table, const std::string& filter = {}) {
        ole::ComPtr<IDispatch> pipe;
        EXPECT_EQ(kataster->raw_CreateOriginatingPipe(pipe.out()), S_OK);
        auto p = pipe.As<gmapi::OriginatingPipe>();
        EXPECT_EQ(p->put_Table(ole::Bstr(table).get()), S_OK);
        if (!filter.empty()) {
            EXPECT_EQ(p->put_Filter(ole::Bstr(filter).get()), S_OK);
        }
        ole::ComPtr<gdo::GRecordset> rs;
        EXPECT_EQ(p->get_OutputRecordset(rs.out()), S_OK);
        return rs;
    }

    ole::ComPtr<IDispatch> Service(const std::string& progId) {
        ole::ComPtr<IDispatch> s;
        EXPECT_EQ(app->raw_CreateService(ole::Bstr(progId).get(), s.out()), S_OK) << progId;
        return s;
    }

    static ole::Variant Value(gdo::GRecordset& rs, const char* field) {
        ole::ComPtr<gdo::GFields> fields;
        ole::OleCheck(rs.get_GFields(fields.out()));
        ole::ComPtr<gdo::GField> f;
        ole::OleCheck(fields->get_Item(ole::Variant::FromString(field), f.out()));
        ole::Variant v;
        ole::OleCheck(f->get_Value(&v));
        return v;
    }

    ole::ComPtr<TGMConnection> kataster;
};

} // namespace qz::host
