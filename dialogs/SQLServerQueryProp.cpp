/*
 * Drives the property page of a native spatial query: features of one class that stand in a
 * spatial relation (operator plus compare string) to features of a second class, each class with
 * an optional attribute filter. There are two ways in. SetInputConnection starts a fresh query.
 * SetOutputRecordset reopens an existing one from its recordset's pipe and sets FPipe.
 * OutputRecordset writes the page's values into that pipe or a new one and returns its recordset.
 * TemporaryRecordset builds a separate row-less recordset for the fields only. Edits call
 * NotifyChange, which reaches the host's callback only while no existing pipe is being edited.
 */
#include "dialogs/SQLServerQueryProp.h"

#include "platform/gmapi/Connection.h"
#include "platform/gmapi/Document.h"
#include "platform/gmapi/QueryFolders.h"
#include "platform/ole/activation/Activation.h"
#include "platform/ole/objects/DispatchCall.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/SafeArray.h"
#include "platform/rtl/Exception.h"

#include <vector>

namespace qz {

namespace {

using ole::ComPtr;
using ole::Variant;

// Compare strings read back from a pipe are cut to this many characters.
constexpr std::size_t kMaxCompareFromPipe = 5000;
// Compare strings taken from the operator list are cut to this many characters.
constexpr std::size_t kMaxCompareFromList = 255;

// A failed lookup or creation throws through OleCheck, and a null object throws Exception, so
// callers always get a live object.
ComPtr<IDispatch> CreateByProgID(const std::string& progId) {
    CLSID clsid{};
    ole::OleCheck(ole::ClsidFromProgId(progId, clsid));
    ComPtr<IDispatch> object;
    ole::OleCheck(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, object.outVoid()));
    if (!object) throw Exception("no object for " + progId);
    return object;
}

std::string Text(const VARIANT& v) {
    // Empty and null give "". Other types are converted to text, so a VT_I4 of 42 gives "42"; a
    // type that cannot convert throws.
    if (v.vt == VT_EMPTY || v.vt == VT_NULL) return {};
    Variant text;
    ole::OleCheck(VariantChangeType(&text, &v, 0, VT_BSTR));
    return ole::Utf8FromBstr(text.bstrVal);
}

// A text member of the pipe (by its place in the pipe's table).
std::string Read(gmapi::SpatialQueryConnectionPipe& pipe,
                 HRESULT (gmapi::SpatialQueryConnectionPipe::*get)(BSTR*)) {
    BSTR b = nullptr;
    ole::OleCheck((pipe.*get)(&b));
    // Attaching makes owned free the string the getter allocated.
    ole::Bstr owned = ole::Bstr::Attach(b);
    return ole::Utf8FromBstr(owned.get());
}

void Write(gmapi::SpatialQueryConnectionPipe& pipe, HRESULT (gmapi::SpatialQueryConnectionPipe::*put)(BSTR),
           const std::string& value) {
    // The temporary BSTR lives until the call returns.
    ole::OleCheck((pipe.*put)(ole::Bstr(value).get()));
}

ComPtr<IDispatch> Extension(gdo::GRecordset& rs, const char* name) {
    ComPtr<IDispatch> extension;
    ole::OleCheck(rs.raw_GetExtension(ole::Bstr(name).get(), extension.out()));
    // A missing extension throws rather than returning null.
    if (!extension) throw Exception(std::string("the recordset has no extension ") + name);
    return extension;
}

// The names in the array GetTables hands back, from its low to its high bound.
std::vector<std::string> TableNames(IDispatch* service) {
    // Both arguments go by reference: filter 0 in, the name array out.
    LONG filter = 0;
    Variant names;
    VARIANT args[2];
    args[0].vt = VT_I4 | VT_BYREF;
    args[0].plVal = &filter;
    args[1].vt = VT_VARIANT | VT_BYREF;
    args[1].pvarVal = &names;
    ole::DispatchInvoke(service, "GetTables", DISPATCH_METHOD, args);
    std::vector<std::string> list;
    // A result that is not an array gives an empty list.
    if (!(names.vt & VT_ARRAY) || !names.parray) return list;
    // These starting values (lo 0, hi -1) would make the loop run zero times.
    LONG lo = 0, hi = -1;
    ole::OleCheck(SafeArrayGetLBound(names.parray, 1, &lo));
    ole::OleCheck(SafeArrayGetUBound(names.parray, 1, &hi));
    VARTYPE vt = VT_EMPTY;
    ole::OleCheck(SafeArrayGetVartype(names.parray, &vt));
    for (LONG i = lo; i <= hi; ++i) {
        Variant element;
        if (vt == VT_BSTR) {
            BSTR b = nullptr;
            ole::OleCheck(SafeArrayGetElement(names.parray, &i, &b));
            element = Variant::FromString(ole::Utf8FromBstr(b));
            // SafeArrayGetElement hands back a copy of a BSTR element, which is freed once its
            // text is taken.
            SysFreeString(b);
        } else {
            ole::OleCheck(SafeArrayGetElement(names.parray, &i, &element));
        }
        list.push_back(Text(element));
    }
    return list;
}

} // namespace

TSQLServerQueryProp::TSQLServerQueryProp() : vcl::TForm("SQLServerQueryProp") {
    GroupBox1.Caption = "Select features in:";
    cbFC1.Style = vcl::TComboBoxStyle::csDropDownList;
    cbFC1.SetSorted(true);
    btFilter1.Caption = "Filter...";
    GroupBox2.Caption = "That:";
    vlOperators.TitleCaptions.Assign({"SpatialOperator", "CompareString"});
    // Each entry is "operator=compare". vlOperatorsClick splits it at the first '=', so
    // "STDistance=< 10" gives "STDistance" and "< 10".
    vlOperators.Strings.Assign({"STContains== 'TRUE'", "STDistance=< 10", "STEquals== 'TRUE'",
                                "STIntersects== 'TRUE'", "STOverlaps== 'TRUE'", "STTouches== 'TRUE'",
                                "STWithin== 'TRUE'"});
    GroupBox3.Caption = "Features in:";
    cbFC2.Style = vcl::TComboBoxStyle::csDropDownList;
    cbFC2.SetSorted(true);
    btFilter2.Caption = "Filter...";

    btFilter1.OnClick = [this](vcl::TComponent&) { btFilter1Click(); };
    btFilter2.OnClick = [this](vcl::TComponent&) { btFilter2Click(); };
    cbFC1.OnChange = [this](vcl::TComponent&) { cbFC1Change(); };
    cbFC2.OnChange = [this](vcl::TComponent&) { cbFC2Change(); };
    vlOperators.OnClick = [this](vcl::TComponent&) { vlOperatorsClick(); };
}

void TSQLServerQueryProp::RestoreDefaults() {
    cbFC1.SetText("");
    FAttFilter1.clear();
    cbFC2.SetText("");
    FAttFilter2.clear();
    edOperator.SetText("");
    edCompare.SetText("");
}

void TSQLServerQueryProp::SetInputConnection(IDispatch* Connection) {
    // A null connection leaves both class lists empty.
    FInputConnection = ComPtr<IDispatch>(Connection);
    FillFeatureClasses();
}

// The lists are emptied before they are filled: a page given another connection offers
// only that connection's classes.
void TSQLServerQueryProp::FillFeatureClasses() {
    cbFC1.Items.Clear();
    cbFC2.Items.Clear();
    cbFC1.SetText("");
    cbFC2.SetText("");
    if (!FInputConnection) return;
    ComPtr<IDispatch> service = CreateByProgID("GMService.MetadataService");
    ComPtr<IDispatch> table = CreateByProgID("GMService.TableProperty");
    CreateByProgID("GMService.FieldProperty");
    ole::PutProperty(service.get(), "Connection", Variant::FromDispatch(FInputConnection.get()));
    // Each table's metadata is loaded into the one table object. Only tables whose GeometryType
    // converts to a number above 0 are offered, and both lists get the same names.
    for (const std::string& name : TableNames(service.get())) {
        ole::PutProperty(service.get(), "TableName", Variant::FromString(name));
        ole::CallMethod(service.get(), "GetTableMetadata", {Variant::FromDispatch(table.get())});
        Variant type = ole::GetProperty(table.get(), "GeometryType");
        Variant number;
        ole::OleCheck(VariantChangeType(&number, &type, 0, VT_I4));
        if (number.lVal > 0) {
            cbFC1.Items.Add(name);
            cbFC2.Items.Add(name);
        }
    }
}

// Throws when the pipe cannot be created, so the result is never null.
ComPtr<gmapi::SpatialQueryConnectionPipe> TSQLServerQueryProp::NewPipe() const {
    ComPtr<gmapi::SpatialQueryConnectionPipe> pipe;
    ole::OleCheck(CoCreateInstance(gmapi::CLSID_SpatialQueryConnectionPipe, nullptr, CLSCTX_INPROC_SERVER,
                                   ole::IidOf<gmapi::SpatialQueryConnectionPipe>(), pipe.outVoid()));
    if (!pipe) throw Exception("no spatial query pipe");
    return pipe;
}

ComPtr<gdo::GRecordset> TSQLServerQueryProp::OutputRecordset() {
    // With FPipe set (an existing query), its pipe is updated in place. Otherwise a new pipe is
    // built and set up here. A pipe built here is not kept in FPipe.
    ComPtr<gmapi::SpatialQueryConnectionPipe> pipe = FPipe;
    const bool created = !pipe;
    if (created) {
        pipe = NewPipe();
        ole::OleCheck(pipe->putref_InputConnection(FInputConnection.get()));
        // Geometry field 0 is used for both tables, with no distance.
        ole::OleCheck(pipe->put_GeometryFieldName(Variant::FromI4(0)));
        ole::OleCheck(pipe->put_CriteriaGeometryFieldName(Variant::FromI4(0)));
        ole::OleCheck(pipe->put_Distance(Variant()));
        ComPtr<IDispatch> mgr;
        // The output coordinate system follows the connection's coordinate-system manager when the
        // connection offers one; otherwise both output values are empty.
        if (auto connection = FInputConnection.As<gmapi::DGMConnection>())
            ole::OleCheck(connection->get_CoordSystemsMgr(mgr.out()));
        auto csm = mgr.As<gmapi::DGMCoordSystemsMgr>();
        if (csm) {
            SHORT type = 0;
            ole::OleCheck(csm->get_CSSType(&type));
            Variant typeValue;
            typeValue.vt = VT_I2;
            typeValue.iVal = type;
            ole::OleCheck(pipe->put_OutputCSSType(typeValue));
            ComPtr<IDispatch> system;
            ole::OleCheck(csm->get_CoordSystem(system.out()));
            ole::OleCheck(pipe->put_OutputCSS(Variant::FromDispatch(system.get())));
        } else {
            ole::OleCheck(pipe->put_OutputCSSType(Variant()));
            ole::OleCheck(pipe->put_OutputCSS(Variant()));
        }
    }
    // The page's current values are written on every call, whether the pipe is new or reused.
    Write(*pipe, &gmapi::SpatialQueryConnectionPipe::put_TableName, cbFC1.Text());
    Write(*pipe, &gmapi::SpatialQueryConnectionPipe::put_Filter, FAttFilter1);
    Write(*pipe, &gmapi::SpatialQueryConnectionPipe::put_CriteriaTableName, cbFC2.Text());
    Write(*pipe, &gmapi::SpatialQueryConnectionPipe::put_CriteriaFilter, FAttFilter2);
    // Operator and compare are joined by '|', for example "STDistance|< 10". SetOutputRecordset
    // splits them at the first '|'.
    Write(*pipe, &gmapi::SpatialQueryConnectionPipe::put_SpatialOperator,
          edOperator.Text() + "|" + edCompare.Text());
    ComPtr<gdo::GRecordset> rs;
    ole::OleCheck(pipe->get_OutputRecordset(rs.out()));
    if (!rs) throw Exception("the spatial query pipe gave no recordset");
    if (created) {
        // GeoMedia reopens this page for the query by the ProgID it keeps with it.
        ComPtr<IDispatch> name = Extension(*rs, "Name");
        Variant properties = ole::GetProperty(name.get(), "PropertySet");
        if (properties.vt != VT_DISPATCH || !properties.pdispVal)
            throw Exception("the query has no properties");
        ole::CallMethod(
            properties.pdispVal, "SetValue",
            {Variant::FromString("PropertiesControlProgID"), Variant::FromString(cSQLServerQueryPropProgID)});
    }
    return rs;
}

void TSQLServerQueryProp::SetOutputRecordset(IDispatch* Recordset) {
    auto rs = ComPtr<IDispatch>(Recordset).As<gdo::GRecordset>();
    if (!rs) throw Exception("the query's recordset is no recordset");
    // Both the recordset and its pipe must exist, or this throws before any state changes.
    auto pipe = Extension(*rs, "SpatialQueryConnectionPipe").As<gmapi::SpatialQueryConnectionPipe>();
    if (!pipe) throw Exception("the recordset comes from no spatial query");
    FPipe = pipe;
    ComPtr<IDispatch> connection;
    ole::OleCheck(FPipe->get_InputConnection(connection.out()));
    FInputConnection = connection;
    // FillFeatureClasses clears the combo texts, so the stored values are read after it.
    FillFeatureClasses();
    cbFC1.SetText(Read(*FPipe, &gmapi::SpatialQueryConnectionPipe::get_TableName));
    FAttFilter1 = Read(*FPipe, &gmapi::SpatialQueryConnectionPipe::get_Filter);
    cbFC2.SetText(Read(*FPipe, &gmapi::SpatialQueryConnectionPipe::get_CriteriaTableName));
    FAttFilter2 = Read(*FPipe, &gmapi::SpatialQueryConnectionPipe::get_CriteriaFilter);
    const std::string op = Read(*FPipe, &gmapi::SpatialQueryConnectionPipe::get_SpatialOperator);
    const std::size_t bar = op.find('|');
    // Without '|', the operator is empty and the whole string becomes the compare text.
    edOperator.SetText(bar == std::string::npos ? std::string() : op.substr(0, bar));
    edCompare.SetText((bar == std::string::npos ? op : op.substr(bar + 1)).substr(0, kMaxCompareFromPipe));
}

ComPtr<gdo::GRecordset> TSQLServerQueryProp::TemporaryRecordset() {
    // Any empty choice gives a null recordset and no pipe.
    if (cbFC1.Text().empty() || cbFC2.Text().empty() || edOperator.Text().empty() || edCompare.Text().empty())
        return {};
    ComPtr<gmapi::SpatialQueryConnectionPipe> pipe = NewPipe();
    ole::OleCheck(pipe->putref_InputConnection(FInputConnection.get()));
    Write(*pipe, &gmapi::SpatialQueryConnectionPipe::put_TableName, cbFC1.Text());
    Write(*pipe, &gmapi::SpatialQueryConnectionPipe::put_Filter, "1=2"); // no rows, the fields only
    ole::OleCheck(pipe->put_GeometryFieldName(Variant::FromI4(0)));
    Write(*pipe, &gmapi::SpatialQueryConnectionPipe::put_CriteriaTableName, cbFC2.Text());
    // No criteria filter, no operator and no output coordinate system: the recordset is wanted
    // only for its fields.
    Write(*pipe, &gmapi::SpatialQueryConnectionPipe::put_CriteriaFilter, "");
    ole::OleCheck(pipe->put_CriteriaGeometryFieldName(Variant::FromI4(0)));
    Write(*pipe, &gmapi::SpatialQueryConnectionPipe::put_SpatialOperator, "");
    ole::OleCheck(pipe->put_OutputCSSType(Variant()));
    ole::OleCheck(pipe->put_OutputCSS(Variant()));
    ComPtr<gdo::GRecordset> rs;
    ole::OleCheck(pipe->get_OutputRecordset(rs.out()));
    if (!rs) throw Exception("the spatial query pipe gave no recordset");
    // The name is built from the two class names, for example "NativeSpatialQuery of Roads and
    // Rivers".
    ole::PutProperty(Extension(*rs, "Name").get(), "Name",
                     Variant::FromString("NativeSpatialQuery of " + cbFC1.Text() + " and " + cbFC2.Text()));
    return rs;
}

void TSQLServerQueryProp::RemoveFromCallbackList() {
    // Drops every COM reference the page holds.
    FCallback = nullptr;
    FInputConnection = nullptr;
    FPipe = nullptr;
    FCSMgr = nullptr;
}

void TSQLServerQueryProp::NotifyChange() {
    // While an existing query's pipe is being edited, the callback is not told.
    if (FPipe) return;
    try {
        if (!FCallback) return;
        ole::CallMethod(FCallback.get(), "Change");
    } catch (...) {
        // The host's command is told as a courtesy; its failure changes nothing here.
    }
}

void TSQLServerQueryProp::EditFilter(const vcl::TComboBox& Combo, std::string& Filter) {
    // Without a chosen class there is nothing to filter.
    if (Combo.Text().empty()) return;
    ComPtr<IDispatch> dialog = CreateByProgID("GMCmdSupt.FilterDialog");
    ole::PutProperty(dialog.get(), "Connection", Variant::FromDispatch(FInputConnection.get()));
    ole::PutProperty(dialog.get(), "Table", Variant::FromString(Combo.Text()));
    {
        // The current filter goes to the dialog by reference. The BSTR stays alive until the end
        // of this block, after PutProperty has returned.
        ole::Bstr filter(Filter);
        BSTR b = filter.get();
        VARIANT byRef;
        byRef.vt = VT_BSTR | VT_BYREF;
        byRef.pbstrVal = &b;
        ole::PutProperty(dialog.get(), "Filter", byRef);
    }
    ole::CallMethod(dialog.get(), "Show");
    const std::string edited = Text(ole::GetProperty(dialog.get(), "Filter"));
    // Only a filter that differs from the old one is stored and reported.
    if (edited != Filter) {
        Filter = edited;
        NotifyChange();
    }
}

void TSQLServerQueryProp::btFilter1Click() {
    EditFilter(cbFC1, FAttFilter1);
}

void TSQLServerQueryProp::btFilter2Click() {
    EditFilter(cbFC2, FAttFilter2);
}

void TSQLServerQueryProp::cbFC1Change() {
    // A filter belongs to the class it was built on, so choosing another class drops it.
    FAttFilter1.clear();
    NotifyChange();
}

void TSQLServerQueryProp::cbFC2Change() {
    FAttFilter2.clear();
    NotifyChange();
}

void TSQLServerQueryProp::vlOperatorsClick() {
    const int row = vlOperators.Row();
    // Row 0 is the title row, so row r shows Strings[r - 1]. For example, row 2 gives
    // "STDistance=< 10".
    if (row < 1 || row >= vlOperators.RowCount()) return;
    const std::string line = vlOperators.Strings[static_cast<std::size_t>(row - 1)];
    const std::size_t eq = line.find('=');
    edOperator.SetText(eq == std::string::npos ? line : line.substr(0, eq));
    // A line without '=' becomes the operator with an empty compare text.
    edCompare.SetText(eq == std::string::npos ? std::string() : line.substr(eq + 1, kMaxCompareFromList));
    NotifyChange();
}

} // namespace qz
