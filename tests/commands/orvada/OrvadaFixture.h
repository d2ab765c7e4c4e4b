#pragma once
// A host over the fake data server for the temporal-product commands: a data-server
// connection "Kataster" whose store gets tables made for the test (an ID key, a text field),
// selections in a map window or a data window, and the outside application's journal.
#include "commands/orvada/outside/WaitForCallback.h"
#include "core/temporal/Orvada_Konstanten.h"
#include "host/application/SelectSet.h"
#include "host/application/Windows.h"
#include "host/connections/Pipes.h"
#include "host/outside/OutsideApplication.h"
#include "platform/registry/Registry.h"
#include "platform/vcl/forms/UIResponder.h"
#include "tests/host/HostFixture.h"

#include <string>
#include <vector>

namespace qz::test {

class OrvadaTest : public host::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        ResetOrvadaSettings();
        host::InstallOutsideApplication({}, app->Journal());
    }
    void TearDown() override {
        ResetOrvadaSettings();
        HostTest::TearDown();
    }

    // A value of the temporal product's settings, before a command reads them.
    void Setting(const std::string& name, const std::string& value) {
        registry::TRegistry reg(registry::HKey::CurrentUser);
        ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Brendholt\\Orvada\\Diverses", true));
        reg.WriteString(name, value);
    }

    std::shared_ptr<FakeStore> Store(const std::string& location = "kataster") {
        return FakeStoreAt(location);
    }

    // A table of `rows` records: ID 1.. and TEXT, the values given or "t" + ID; the
    // identifier record and the key field as the data server would report them.
    void AddTable(const std::string& name, int rows, const std::string& kennung = "Orvada_Table",
                  const std::string& key = "ID", const std::vector<std::string>& texts = {},
                  const std::string& idField = "ID", const std::string& location = "kataster") {
        FakeTable t;
        t.name = name;
        t.columns = {FakeColumn(idField, 4), FakeColumn("TEXT"), FakeColumn("GEOMETRY", 32, 2)};
        for (int i = 1; i <= rows; ++i) {
            const std::size_t k = static_cast<std::size_t>(i - 1);
            t.rows.push_back({ole::Variant::FromI4(i),
                              ole::Variant::FromString(k < texts.size() ? texts[k] : "t" + std::to_string(i)),
                              SquareBlob(i, 0, 1)});
        }
        auto s = Store(location);
        s->tables.push_back(std::move(t));
        if (!kennung.empty()) s->kennung[name] = kennung;
        if (!key.empty()) s->primKeys[name] = key;
    }

    // The rows of a feature class as the map shows them: an originating pipe's output.
    ole::ComPtr<gdo::GRecordset> Shown(const std::string& connection, const std::string& feature) {
        host::TGMConnection* c = doc->Connections().Find(connection);
        ole::ComPtr<IDispatch> made;
        ole::OleCheck(c->raw_CreateOriginatingPipe(made.out()));
        auto pipe = made.As<gmapi::OriginatingPipe>();
        ole::OleCheck(pipe->put_Table(ole::Bstr(feature).get()));
        ole::ComPtr<gdo::GRecordset> rs;
        ole::OleCheck(pipe->get_OutputRecordset(rs.out()));
        return rs;
    }

    // Selects the first `count` records of the recordset in the select set.
    void SelectFirst(const ole::ComPtr<gdo::GRecordset>& rs, int count,
                     const std::string& type = gmapi::kGeometryObject) {
        if (!mapWindow) mapWindow = app->OpenMapWindow();
        const auto& set = doc->SelectSet();
        if (type == gmapi::kRecordsetObject) {
            set->Append(ole::MakeComObject<host::TRecordObject>(type, ole::ComPtr<IDispatch>(rs.get()),
                                                                ole::Variant()));
            return;
        }
        ole::OleCheck(rs->raw_MoveFirst());
        for (int i = 0; i < count; ++i) {
            ole::Variant bookmark;
            ole::OleCheck(rs->get_Bookmark(&bookmark));
            set->Append(
                ole::MakeComObject<host::TRecordObject>(type, ole::ComPtr<IDispatch>(rs.get()), bookmark));
            ole::OleCheck(rs->raw_MoveNext());
        }
    }

    // A data window over the feature class with its first `count` rows selected.
    void DataWindowFirst(const std::string& connection, const std::string& feature, int count) {
        std::vector<LONG> rows;
        for (int i = 0; i < count; ++i) rows.push_back(i);
        app->OpenDataWindow(feature, Shown(connection, feature))->View().SetSelectedRows(std::move(rows));
    }

    // The journal lines of the outside application.
    std::vector<std::string> Outside() const {
        std::vector<std::string> lines;
        for (const std::string& l : Journal())
            if (l.rfind("outside: ", 0) == 0) lines.push_back(l.substr(9));
        return lines;
    }

    ole::ComPtr<host::TMapWindow> mapWindow;
};

// For the commands that wait for the outside application: it is polled every millisecond, not
// every half second, and each test starts with no boxes shown and no answers queued.
class OutsideCommandTest : public OrvadaTest {
protected:
    void SetUp() override {
        OrvadaTest::SetUp();
        WaitForCallbackInterval() = std::chrono::milliseconds(1);
        vcl::UIResponder::Instance().Reset();
    }
    void TearDown() override {
        vcl::UIResponder::Instance().Reset();
        WaitForCallbackInterval() = std::chrono::milliseconds(500);
        OrvadaTest::TearDown();
    }

    // The outside application as the script plays it, in place of the one that answers nothing.
    void Install(host::OutsideScript script) {
        host::InstallOutsideApplication(std::move(script), app->Journal());
    }
};

// "1,2,...,n" from `from`.
inline std::string Numbers(int from, int to, char separator = ',') {
    std::string s;
    for (int i = from; i <= to; ++i) s += (i > from ? std::string(1, separator) : "") + std::to_string(i);
    return s;
}

} // namespace qz::test
