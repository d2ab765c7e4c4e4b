/*
 * Runs the modal dialog that picks one input layer. A connection, with the open connections listed
 * first and cQueries last, leads to its feature classes or queries with a usable geometry. The
 * chosen class leads to its non-geometry fields, and the tolerance edit decides whether OK may be
 * enabled. FormShow creates the metadata services once, resets or keeps the published values by
 * FlagNeu, fills the connection combo and then runs both change handlers in order.
 * cbConnectionChange points the metadata service at the connection that cbFeatureClassChange then
 * reads tables from. FieldList follows every check in the field list, while the other published
 * values are copied from the controls only by FormDeactivate.
 */
#include "commands/topology/buildintersections/FeatureSelect.h"

#include "commands/support/GMUtilities.h"
#include "platform/gdo/GField.h"
#include "platform/gdo/GdoTypes.h"
#include "platform/gmapi/Connection.h"
#include "platform/gmapi/Document.h"
#include "platform/ole/QueryOrThrow.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/Variant.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Numbers.h"
#include "platform/vcl/forms/Dialogs.h"

#include <algorithm>
#include <cmath>

namespace qz {

namespace {

using ole::ComPtr;
using ole::Variant;

// Creates the host service and asks it for T; an object without T raises with a message naming the
// ProgID.
template <class T> ComPtr<T> Dienst(gmapi::DGMApplication& App, const char* ProgId) {
    ComPtr<IDispatch> made;
    ole::OleCheck(App.raw_CreateService(ole::Bstr(ProgId).get(), made.out()));
    return ole::QueryOrThrow<T>(made.get(), std::string("not a ") + ProgId);
}

// The tolerance as the edit shows it; a text that is no number counts as 0.
double Zahl(const std::string& Text) {
    // TryStrToFloat's value is used only when parsing succeeds. Otherwise the result is 0, which
    // PruefeEingaben then refuses, as it does for a text such as "abc".
    double v = 0.0;
    return rtl::TryStrToFloat(Text, v) ? v : 0.0;
}

// Returns the folder's name as UTF-8, which the connection handler compares with cQueries.
std::string OrdnerName(gmapi::DGMQueryFolder& Folder) {
    ole::Bstr name;
    ole::OleCheck(Folder.get_Name(name.out()));
    return name.utf8();
}

// The folders of a folder collection, in their order.
std::vector<ComPtr<gmapi::DGMQueryFolder>> Ordner(IDispatch* Folders) {
    // The collection is indexed from 1 to Count, and every item must be a query folder or the
    // whole listing raises.
    auto folders = ole::QueryOrThrow<gmapi::DGMQueryFolders>(Folders, "not a query folder collection");
    LONG n = 0;
    ole::OleCheck(folders->get_Count(&n));
    std::vector<ComPtr<gmapi::DGMQueryFolder>> list;
    for (LONG i = 1; i <= n; ++i) {
        ComPtr<IDispatch> folder;
        ole::OleCheck(folders->get_Item(Variant::FromI4(i), folder.out()));
        list.push_back(ole::QueryOrThrow<gmapi::DGMQueryFolder>(folder.get(), "not a query folder"));
    }
    return list;
}

// Each field of the query's output recordset with its type, in order, until Visit answers true.
template <class Visit> void ForEachOutputField(gmapi::_DGMQuery& Query, Visit visit) {
    // Unlike the folder and query collections, the fields collection is indexed from 0 to Count −
    // 1.
    ComPtr<IDispatch> output;
    ole::OleCheck(Query.get_OutputRecordset(output.out()));
    auto rs = ole::QueryOrThrow<gdo::GRecordset>(output.get(), "not a recordset");
    ComPtr<gdo::GFields> felder;
    ole::OleCheck(rs->get_GFields(felder.out()));
    LONG n = 0;
    ole::OleCheck(felder->get_Count(&n));
    for (LONG i = 0; i < n; ++i) {
        ComPtr<gdo::GField> f;
        ole::OleCheck(felder->get_Item(Variant::FromI4(i), f.out()));
        SHORT typ = 0;
        ole::OleCheck(f->get_Type(&typ));
        if (visit(*f, typ)) return;
    }
}

// Whether the query's output has a geometry field a layer can come from: the first field of
// a usable kind decides.
bool HatLayerGeometrie(gmapi::_DGMQuery& Query) {
    // The visit stops at the first spatial field whose sub-type is allowed. A spatial field of
    // another sub-type leaves hat false and the search goes on. So hat ends true when any spatial
    // field qualifies, and false for a query without one.
    bool hat = false;
    ForEachOutputField(Query, [&](gdo::GField& f, SHORT typ) {
        if (typ != gdo::GdoType::SpatialGeometry) return false;
        LONG art = 0;
        ole::OleCheck(f.get_SubType(&art));
        hat = IstErlaubterGeometrieTyp(art);
        return hat;
    });
    return hat;
}

// The dialog is disabled while a list is filled, and usable again however the filling ends.
class TGesperrt {
public:
    // Disables the form on construction; the destructor enables it again, also when the filling
    // raises.
    explicit TGesperrt(vcl::TForm& Form) : FForm(Form) { FForm.SetEnabled(false); }
    ~TGesperrt() { FForm.SetEnabled(true); }
    TGesperrt(const TGesperrt&) = delete;
    TGesperrt& operator=(const TGesperrt&) = delete;

private:
    vcl::TForm& FForm;
};

} // namespace

TfrmSelect::TfrmSelect() : vcl::TForm("frmSelect") {
    Caption = "Feature Select";
    lbConnection.Caption = "Connection";
    lbFeatureClass.Caption = "FeatureClass";
    lbField.Caption = "Datenfelder";
    lbToleranz.Caption = "Toleranz";
    lbPraefix.Caption = "Präfix";
    cbFeatureClass.SetSorted(true);
    btAlle.Hint = "alle";
    btKeines.Hint = "keines";
    edToleranz.Kind = TEditKind::edkReal;
    edPraefix.Kind = TEditKind::edkTableAccess;
    cbBereinigen.Caption = "Struktur (Holes) bereinigen";
    btOK.Caption = "OK";
    btOK.ModalResult = vcl::mrOk;
    btOK.Default = true;
    // OK starts disabled; PruefeEingaben enables it once the connection, class and tolerance are
    // valid.
    btOK.SetEnabled(false);
    btAbbruch.Caption = "Abbruch";
    btAbbruch.ModalResult = vcl::mrCancel;
    btAbbruch.Cancel = true;

    OnShow = [this](vcl::TComponent&) { FormShow(); };
    OnDestroy = [this](vcl::TComponent&) { FormDestroy(); };
    OnDeactivate = [this](vcl::TComponent&) { FormDeactivate(); };
    cbConnection.OnChange = [this](vcl::TComponent&) { cbConnectionChange(); };
    cbFeatureClass.OnChange = [this](vcl::TComponent&) { cbFeatureClassChange(); };
    clbField.OnClickCheck = [this](vcl::TComponent&) { clbFieldClickCheck(clbField.ItemIndex()); };
    btAlle.OnClick = [this](vcl::TComponent&) { btAlleClick(); };
    btKeines.OnClick = [this](vcl::TComponent&) { btKeinesClick(); };
    // The tolerance is checked when the edit is left and again at the end of each combo change,
    // not on every keystroke.
    edToleranz.OnExit = [this](vcl::TComponent&) { PruefeEingaben(); };
    // The properties are read once the dialog closed with OK.
    btOK.OnClick = [this](vcl::TComponent&) { FormDeactivate(); };
}

void TfrmSelect::FormShow() {
    // The three services are created only on the first showing with a host; later showings reuse
    // them until FormDestroy releases them.
    if (GeoMedia && !FMetadataService) {
        FMetadataService = Dienst<gmapi::DGMMetadataService>(*GeoMedia, "GMService.MetadataService");
        FTableProperty = Dienst<gmapi::DGMTableProperty>(*GeoMedia, "GMService.TableProperty");
        FFieldProperty = Dienst<gmapi::DGMFieldProperty>(*GeoMedia, "GMService.FieldProperty");
    }
    // A new entry starts from empty values and a tolerance of 0.01. An existing entry keeps what
    // the caller set and arms both restore flags, so the first run of each change handler keeps
    // the given class and checks the given fields.
    if (FlagNeu) {
        Connection.clear();
        FeatureClass.clear();
        Praefix.clear();
        Toleranz = 0.01;
        Bereinigen = false;
        FieldList.clear();
        FRestoreConnection = FRestoreFields = false;
    } else {
        FRestoreConnection = FRestoreFields = true;
    }
    edToleranz.SetText(rtl::FloatToStr(Toleranz));
    edPraefix.SetText(Praefix);
    cbBereinigen.SetChecked(Bereinigen);
    // Items are cleared before the texts are set, so the combos hold the caller's connection and
    // class as text until the handlers check them against the new items.
    clbField.Items.Clear();
    cbConnection.Items.Clear();
    cbFeatureClass.Items.Clear();
    cbFeatureClass.SetText(FeatureClass);
    cbConnection.SetText(Connection);
    if (GeoMedia) {
        TGMComboItems offene;
        FillConnectionCombo(GeoMedia.get(), false, false, false, offene);
        for (const std::string& c : offene.items) cbConnection.Items.Add(c);
    }
    // cQueries is always the last item, and cbConnectionChange tells it apart from the connections
    // by that position.
    cbConnection.Items.Add(cQueries);
    // The connection handler runs first, so the class list exists before cbFeatureClassChange
    // checks the class text against it.
    cbConnectionChange();
    cbFeatureClassChange();
}

void TfrmSelect::FormDestroy() {
    FMetadataService.Reset();
    FTableProperty.Reset();
    FFieldProperty.Reset();
}

void TfrmSelect::cbConnectionChange() {
    TGesperrt gesperrt(*this);
    // The window keeps a combo box's text when its items are cleared.
    const std::string gewaehlt = cbFeatureClass.Text();
    cbFeatureClass.Items.Clear();
    cbFeatureClass.SetText(gewaehlt);
    // On a restoring pass the class text survives once; any later change of connection empties the
    // class, the fields and FieldList.
    if (FRestoreConnection) {
        FRestoreConnection = false;
    } else {
        cbFeatureClass.SetText("");
        clbField.Items.Clear();
        clbField.SetEnabled(false);
        FieldList.clear();
    }
    // A text that is not among the items is cleared. Indexes 0 to letzte − 1 are open connections
    // and letzte is the queries entry; with two connections, for example, letzte is 2.
    const int i = cbConnection.Items.IndexOf(cbConnection.Text());
    const int letzte = int(cbConnection.Items.Count()) - 1; // "Queries"
    if (i < 0) cbConnection.SetText("");
    // The metadata service is pointed at this connection, and only tables whose geometry type is
    // allowed are listed; cbFeatureClassChange later reads fields through this same service.
    if (i >= 0 && i < letzte && GeoMedia && FMetadataService) {
        ComPtr<gmapi::DGMConnection> connection;
        // A name that no longer opens clears the connection text, which in turn disables the class
        // combo below.
        if (!OpenConnectionByName(GeoMedia.get(), cbConnection.Text(), connection) || !connection) {
            cbConnection.SetText("");
        } else {
            ole::OleCheck(FMetadataService->putref_Connection(connection.get()));
            for (const std::string& name : MetadataServiceNames(FMetadataService.get(), "GetTables")) {
                ole::OleCheck(FMetadataService->put_TableName(ole::Bstr(name).get()));
                ole::OleCheck(FMetadataService->raw_GetTableMetadata(FTableProperty.get()));
                LONG typ = 0;
                ole::OleCheck(FTableProperty->get_GeometryType(&typ));
                if (IstErlaubterGeometrieTyp(typ)) cbFeatureClass.Items.Add(name);
            }
            cbFeatureClass.SetEnabled(true);
        }
    } else if (i >= 0 && i == letzte && GeoMedia) {
        ComPtr<IDispatch> document, folders;
        ole::OleCheck(GeoMedia->get_Document(document.out()));
        ole::OleCheck(ole::QueryOrThrow<gmapi::DGMDocument>(document.get(), "not a document")
                          ->get_QueryFolders(folders.out()));
        // Only top-level folders named cQueries are searched, each starting with an empty prefix.
        for (const auto& folder : Ordner(folders.get()))
            if (OrdnerName(*folder) == cQueries) FuelleAbfragen(*folder, "");
        cbFeatureClass.SetEnabled(cbFeatureClass.Items.Count() > 0);
    }
    if (cbConnection.Text().empty()) cbFeatureClass.SetEnabled(false);
    PruefeEingaben();
}

void TfrmSelect::FuelleAbfragen(gmapi::DGMQueryFolder& Folder, const std::string& Prefix) {
    ComPtr<IDispatch> sub;
    ole::OleCheck(Folder.get_QueryFolders(sub.out()));
    // Sub-folders are handled first and recursively, each adding its name and cAbfrageTrenner to
    // the prefix. A query q in folder B inside folder A is listed as A, separator, B, separator,
    // q.
    for (const auto& unter : Ordner(sub.get()))
        FuelleAbfragen(*unter, Prefix + OrdnerName(*unter) + cAbfrageTrenner);
    ComPtr<IDispatch> held;
    ole::OleCheck(Folder.get_Queries(held.out()));
    auto queries = ole::QueryOrThrow<gmapi::DGMQueries>(held.get(), "not a query collection");
    LONG n = 0;
    ole::OleCheck(queries->get_Count(&n));
    // Queries are indexed from 1; a failure with one query skips only that query.
    for (LONG i = 1; i <= n; ++i) {
        try {
            ComPtr<IDispatch> item;
            ole::OleCheck(queries->get_Item(Variant::FromI4(i), item.out()));
            auto query = ole::QueryOrThrow<gmapi::_DGMQuery>(item.get(), "not a query");
            ole::Bstr name;
            ole::OleCheck(query->get_Name(name.out()));
            if (HatLayerGeometrie(*query)) cbFeatureClass.Items.Add(Prefix + name.utf8());
        } catch (const std::exception&) {
            // a query that cannot be looked into is no layer
        }
    }
}

void TfrmSelect::cbFeatureClassChange() {
    TGesperrt gesperrt(*this);
    clbField.Items.Clear();
    clbField.SetEnabled(false);
    // The key index is reset for every class; only a connection's key field sets it again, so a
    // query never has one.
    FKeyIndex = -1;
    // A text that is not among the listed classes is cleared and lists no fields.
    if (cbFeatureClass.Items.IndexOf(cbFeatureClass.Text()) < 0) cbFeatureClass.SetText("");
    const std::string klasse = cbFeatureClass.Text();
    if (!klasse.empty() && GeoMedia && FMetadataService) {
        // A connection's class is read through the metadata service that cbConnectionChange left
        // pointed at the connection.
        if (cbConnection.Text() != cQueries) {
            ole::OleCheck(FMetadataService->put_TableName(ole::Bstr(klasse).get()));
            ole::OleCheck(FMetadataService->raw_GetTableMetadata(FTableProperty.get()));
            for (const std::string& name : MetadataServiceNames(FMetadataService.get(), "GetFields")) {
                ole::OleCheck(FFieldProperty->put_Name(ole::Bstr(name).get()));
                ole::OleCheck(FMetadataService->raw_GetFieldMetadata(FFieldProperty.get()));
                LONG typ = 0;
                VARIANT_BOOL sichtbar = VARIANT_FALSE, key = VARIANT_FALSE;
                ole::OleCheck(FFieldProperty->get_FieldType(&typ));
                ole::OleCheck(FFieldProperty->get_Displayable(&sichtbar));
                ole::OleCheck(FFieldProperty->get_Key(&key));
                // Fields of the geometry type code or any code above it are left out, as are
                // fields that are not displayable.
                if (typ >= gdo::GdoType::SpatialGeometry || sichtbar == VARIANT_FALSE) continue;
                const int index = int(clbField.Items.Add(name));
                if (key == VARIANT_FALSE) continue;
                // With several key fields the last one wins; outside a restoring pass, FieldList
                // becomes just that key, and it is checked.
                FKeyIndex = index;
                if (!FRestoreFields) {
                    FieldList.assign(1, name);
                    clbField.SetChecked(std::size_t(index), true);
                }
            }
        } else {
            ComPtr<gmapi::_DGMQuery> query;
            // A query that cannot be found lists no fields. For a found query, every field except
            // spatial and graphic geometry is listed, and returning false keeps the visit going.
            if (FindQueryByName(GeoMedia.get(), klasse, query) && query)
                ForEachOutputField(*query, [&](gdo::GField& f, SHORT typ) {
                    if (typ == gdo::GdoType::SpatialGeometry || typ == gdo::GdoType::GraphicGeometry)
                        return false;
                    ole::Bstr name;
                    ole::OleCheck(f.get_Name(name.out()));
                    clbField.Items.Add(name.utf8());
                    return false;
                });
        }
    }
    // A restoring pass checks each listed field found in FieldList, once; the flag is then cleared
    // for the changes that follow.
    if (FRestoreFields) {
        for (std::size_t i = 0; i < clbField.Items.Count(); ++i)
            if (std::find(FieldList.begin(), FieldList.end(), clbField.Items[i]) != FieldList.end())
                clbField.SetChecked(i, true);
        FRestoreFields = false;
    }
    if (!klasse.empty()) clbField.SetEnabled(true);
    PruefeEingaben();
}

void TfrmSelect::NimmInListe(const std::string& Name, bool Drin) {
    // FieldList holds each name at most once, in the order the fields were checked.
    const auto it = std::find(FieldList.begin(), FieldList.end(), Name);
    if (Drin && it == FieldList.end()) FieldList.push_back(Name);
    if (!Drin && it != FieldList.end()) FieldList.erase(it);
}

void TfrmSelect::clbFieldClickCheck(int Index) {
    // An index outside the list, such as −1 with no selection, is ignored.
    if (Index < 0 || std::size_t(Index) >= clbField.Items.Count()) return;
    const bool an = clbField.Checked(std::size_t(Index));
    // Unchecking the key field only warns; the field is still removed from FieldList.
    if (Index == FKeyIndex && !an)
        vcl::MessageDlg("Sie haben den Primay-Key deaktiviert!", vcl::TMsgDlgType::mtWarning,
                        {vcl::TMsgDlgBtn::mbOK});
    NimmInListe(clbField.Items[std::size_t(Index)], an);
}

void TfrmSelect::btAlleClick() {
    // FieldList is rebuilt in the list's order, so it holds every field exactly once.
    FieldList.clear();
    for (std::size_t i = 0; i < clbField.Items.Count(); ++i) {
        clbField.SetChecked(i, true);
        FieldList.push_back(clbField.Items[i]);
    }
}

void TfrmSelect::btKeinesClick() {
    for (std::size_t i = 0; i < clbField.Items.Count(); ++i) clbField.SetChecked(i, false);
    FieldList.clear();
}

void TfrmSelect::FormDeactivate() {
    // A tolerance that is not a number is stored as 0. FieldList is kept current by the check
    // handlers and is not touched here.
    Toleranz = Zahl(edToleranz.Text());
    Connection = cbConnection.Text();
    FeatureClass = cbFeatureClass.Text();
    Praefix = edPraefix.Text();
    Bereinigen = cbBereinigen.Checked();
}

void TfrmSelect::PruefeEingaben() {
    // OK is disabled first so that every return below leaves it off. The warning appears on each
    // check with a bad tolerance, for example 0 or a negative value.
    btOK.SetEnabled(false);
    const double toleranz = Zahl(edToleranz.Text());
    // NaN is no tolerance either: the comparison is false for it.
    if (!(toleranz > 0.0) || !std::isfinite(toleranz)) {
        vcl::MessageDlg("Die Toleranz muß größer 0 sein!", vcl::TMsgDlgType::mtWarning,
                        {vcl::TMsgDlgBtn::mbOK});
        return;
    }
    // With a valid tolerance, OK still needs both a connection and a class text.
    btOK.SetEnabled(!cbConnection.Text().empty() && !cbFeatureClass.Text().empty());
}

} // namespace qz
