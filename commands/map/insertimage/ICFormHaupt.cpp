/*
 * Runs the image insertion form: leaving the image edit reads the pixel size through the host's
 * raster properties service and looks for a world file, whose six values fill the corner edits;
 * choosing a warehouse lists its image feature classes. OK checks or creates the class, finds the
 * next key, places the image by the world file's matrix, the typed corners or the image's own
 * georeferencing, and writes one row through an originating pipe's recordset. FHasWorldFile,
 * FWorld, FHeaderExt and the pixel size carry state from the exit handlers to OK; FAktiviert and
 * FNeueFC are reset for each showing.
 */
#include "commands/map/insertimage/ICFormHaupt.h"

#include "commands/support/GMUtilities.h"
#include "foundation/util/StringDatei.h"
#include "platform/gdo/GDatabase.h"
#include "platform/gdo/GField.h"
#include "platform/gdo/GRecordset.h"
#include "platform/gdo/GTableDef.h"
#include "platform/gdo/GdoTypes.h"
#include "platform/gmapi/Connection.h"
#include "platform/gmapi/Document.h"
#include "platform/gmapi/Geometries.h"
#include "platform/gmapi/Pipes.h"
#include "platform/gmapi/Services.h"
#include "platform/ole/QueryOrThrow.h"
#include "platform/ole/activation/Activation.h"
#include "platform/ole/objects/DispatchCall.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/SafeArray.h"
#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Paths.h"
#include "platform/vcl/forms/Dialogs.h"

#include <array>

namespace qz {

namespace {

using ole::ComPtr;
using ole::Variant;

// Dispatch ids invoked on the application object: the first when the form's activation work runs
// for a showing, the second when the form is destroyed.
constexpr DISPID kVorKommando = 29;
constexpr DISPID kNachKommando = 31;
// The geometry type that marks image feature classes: cbConnectionChange lists only tables of this
// type, and ErzeugeFeatureClass gives new classes and their geometry field this type.
constexpr LONG kBildGeometrie = 4;
// Set as the attributes of the ID field that ErzeugeFeatureClass creates.
constexpr LONG kAutoIncrement = 16;
// Corner field names in the order of the corner edits and of the ecken array in btOKClick
// (upper-left x and y, then lower-right x and y); PruefeFeatureClass counts them and btOKClick
// writes ecken[i] into kEckFelder[i].
constexpr const char* kEckFelder[] = {"LinksObenX", "LinksObenY", "RechtsUntenX", "RechtsUntenY"};
// Every kind the host's raster services were ever offered; those GDAL cannot read are refused
// with its message when chosen.
constexpr const char* kBildFilter =
    "TIFF (*.tif)|*.tif|Bitmap (*.bmp)|*.bmp|GIF (*.gif)|*.gif|PCX (*.pcx)|*.pcx|CALS (*.cal)|*.cal|"
    "Hitachi (*.hrf)|*.hrf|IGS (*.rlc, *.igs)|*.rlc,*.igs|JPeg (*.jpg)|*.jpg|"
    "Intergraph (*.cit,*.cot,*.crl,*.rgb,*.rle,*.tg4)|*.cit,*.cot,*.crl,*.rgb,*.rle,*.tg4|ECW (*.ecw)|*.ecw|"
    "SID (*.sid)|*.sid|jepeg (*jpeg)|*.jpeg|All Files (*.*)|*.*";
// Only .tfw is offered by name; a world file with another extension is reached through All Files,
// and edHeaderExit remembers that extension.
constexpr const char* kHeaderFilter = "TWF (Arc/Info) Header (*.tfw)|*.tfw|All Files (*.*)|*.*";

// Calls the method with no arguments by its dispatch id.
void CallApplication(gmapi::DGMApplication* app, DISPID id) {
    ole::DispatchInvoke(app, id, DISPATCH_METHOD, {});
}

void Information(const std::string& text) {
    vcl::MessageDlg(text, vcl::TMsgDlgType::mtInformation, {vcl::TMsgDlgBtn::mbOK});
}

void Warnung(const std::string& text) {
    vcl::MessageDlg(text, vcl::TMsgDlgType::mtWarning, {vcl::TMsgDlgBtn::mbOK});
}

// Asks the host application for a service by ProgID; a failing HRESULT throws through OleCheck,
// and a call that succeeds without an object throws an Exception naming the ProgID, so callers
// never receive a null service.
ComPtr<IDispatch> CreateService(gmapi::DGMApplication* app, const char* progId) {
    ComPtr<IDispatch> service;
    ole::OleCheck(app->raw_CreateService(ole::Bstr(progId).get(), service.out()));
    if (!service) throw Exception(std::string("no ") + progId);
    return service;
}

// Empty and null variants give an empty string; any other type is converted to a BSTR and returned
// as UTF-8, and a type that cannot be converted throws.
std::string Text(const VARIANT& v) {
    if (v.vt == VT_EMPTY || v.vt == VT_NULL) return {};
    Variant text;
    ole::OleCheck(VariantChangeType(&text, &v, 0, VT_BSTR));
    return ole::Utf8FromBstr(text.bstrVal);
}

// Formats a corner with the locale's decimal separator, the same one btOKClick hands to
// StrToFloatSep, so values shown in the edits parse back there.
std::string Ecke(double value) {
    return FloatToStrSep(value, 4, rtl::FormatSettings().DecimalSeparator);
}

} // namespace

// Sets captions and filters and wires the events. The header edit, its browse button and OK start
// disabled: edImageExit enables the first two once an image is read, and SetzeBtOK decides OK. The
// four corner edits accept real numbers and recompute OK when left.
TfrmICHaupt::TfrmICHaupt(ole::ComPtr<gmapi::DGMApplication> app)
    : vcl::TForm("frmICHaupt"), FGeoMedia(std::move(app)) {
    Caption = "Rasterbild  Koordianten/Header 8.0.22";
    lbImage.Caption = "Name der Raster-Datei:";
    btBrowseImage.Caption = "Browse...";
    lbHeader.Caption = "Name der TFW (Arc/Info) Header-Datei:";
    edHeader.SetEnabled(false);
    btBrowseHeader.Caption = "Browse...";
    btBrowseHeader.SetEnabled(false);
    odImage.Filter = kBildFilter;
    odHeader.Filter = kHeaderFilter;
    lbPfad.Caption = "Pfad";
    lbAufloesungTitel.Caption = "Auflösung (Breite x Höhe):";
    lbOben.Caption = "Koordinaten des Oberen Linken Eckpuntes:";
    lbUnten.Caption = "Koordinaten des Rechten Unteren Eckpunktes:";
    for (TEditVant* e : {&edObenRechts, &edObenHoch, &edUntenRechts, &edUntenHoch}) {
        e->Kind = TEditKind::edkReal;
        e->OnExit = [this](vcl::TComponent&) { SetzeBtOK(); };
    }
    btAlle.Caption = "alle im Ordner";
    lbConnection.Caption = "Warehouse:";
    lbFeatureClass.Caption = "Feature Class:";
    btOK.Caption = "OK";
    btOK.Default = true;
    btOK.SetEnabled(false);
    btAbbruch.Caption = "Abbrechen";
    btAbbruch.Cancel = true;
    btAbbruch.ModalResult = vcl::mrCancel;

    OnCreate = [this](vcl::TComponent&) { FormCreate(); };
    OnShow = [this](vcl::TComponent&) { FormShow(); };
    OnActivate = [this](vcl::TComponent&) { FormActivate(); };
    OnDestroy = [this](vcl::TComponent&) { FormDestroy(); };
    btBrowseImage.OnClick = [this](vcl::TComponent&) { btBrowseImageClick(); };
    btBrowseHeader.OnClick = [this](vcl::TComponent&) { btBrowseHeaderClick(); };
    edImage.OnExit = [this](vcl::TComponent&) { edImageExit(); };
    edHeader.OnExit = [this](vcl::TComponent&) { edHeaderExit(); };
    edPfad.OnExit = [this](vcl::TComponent&) { edHeaderExit(); };
    cbConnection.OnChange = [this](vcl::TComponent&) { cbConnectionChange(); };
    cbFeatureClass.OnExit = [this](vcl::TComponent&) { cbFeatureClassExit(); };
    btAlle.OnClick = [this](vcl::TComponent&) { btAlleClick(); };
    btOK.OnClick = [this](vcl::TComponent&) { btOKClick(); };
}

void TfrmICHaupt::FormCreate() {
    // The three metadata objects live as long as the form and are shared: each query first puts
    // Connection and TableName on FMetadataService, so they describe the table asked about last.
    ole::OleCheck(ole::CreateObject("GMService.MetadataService", FMetadataService));
    ole::OleCheck(ole::CreateObject("GMService.TableProperty", FTableProperty));
    ole::OleCheck(ole::CreateObject("GMService.FieldProperty", FFieldProperty));
    // All-in-folder needs one successful insertion first; btOKClick enables it.
    btAlle.SetEnabled(false);
}

void TfrmICHaupt::FormShow() {
    // Rearms FormActivate so that its work runs once per showing.
    FAktiviert = false;
}

// A message box or dialog handing the focus back activates the form again: its reset would
// drop the class created moments ago and the connection inside "alle im Ordner".
void TfrmICHaupt::FormActivate() {
    // Example: showing the form and then closing a warning box activates it twice; only the first
    // pass clears the edits and counts in FAktivierungen.
    if (FAktiviert) return;
    FAktiviert = true;
    ++FAktivierungen;
    CallApplication(FGeoMedia.get(), kVorKommando);
    // A new showing has created no class yet, so PruefeFeatureClass may create one again.
    FNeueFC = false;
    FHeaderExt.clear();
    FBreite = FHoehe = 0;
    edImage.SetText({});
    edHeader.SetText({});
    lbAufloesung.Caption.clear();
    LeereEcken();
    cbFeatureClass.Items.Clear();
    cbFeatureClass.SetText({});
    cbFeatureClass.SetEnabled(false);
    cbConnection.Items.Clear();
    cbConnection.SetText({});

    ComPtr<IDispatch> document;
    ole::OleCheck(FGeoMedia->get_Document(document.out()));
    // Without a document the form stays reset, with an empty warehouse list.
    if (!document) return;
    const Variant connections = ole::GetProperty(document.get(), "connections");
    auto list = ole::QueryOrThrow<gmapi::DGMConnections>(connections.pdispVal, "no object");
    LONG n = 0;
    ole::OleCheck(list->get_Count(&n));
    // The connections collection is indexed from 1 here; only read-write connections are offered,
    // since the form writes to the chosen one.
    for (LONG i = 1; i <= n; ++i) {
        ComPtr<IDispatch> item;
        ole::OleCheck(list->get_Item(Variant::FromI4(i), item.out()));
        auto c = ole::QueryOrThrow<gmapi::DGMConnection>(item.get(), "no object");
        LONG mode = 0;
        ole::OleCheck(c->get_Mode(&mode));
        if (mode != gmapi::kConnectionReadWrite) continue;
        ole::Bstr name;
        ole::OleCheck(c->get_ConnectionName(name.out()));
        cbConnection.Items.Add(name.utf8());
    }
}

void TfrmICHaupt::FormDestroy() {
    // The metadata objects are released before the application's end-of-command method is called.
    FMetadataService.Reset();
    FTableProperty.Reset();
    FFieldProperty.Reset();
    if (FGeoMedia) CallApplication(FGeoMedia.get(), kNachKommando);
}

void TfrmICHaupt::LeereEcken() {
    for (TEditVant* e : {&edObenRechts, &edObenHoch, &edUntenRechts, &edUntenHoch}) e->SetText({});
}

void TfrmICHaupt::cbConnectionChange() {
    cbFeatureClass.Items.Clear();
    cbFeatureClass.SetText({});
    ComPtr<gmapi::DGMConnection> connection;
    // A typed warehouse name that is not in the list, or one that fails to open, is cleared, which
    // also leaves the class combo disabled below.
    if (cbConnection.Items.IndexOf(cbConnection.Text()) < 0 ||
        !OpenConnectionByName(FGeoMedia.get(), cbConnection.Text(), connection))
        cbConnection.SetText({});
    if (connection && !cbConnection.Text().empty()) {
        ole::PutProperty(FMetadataService.get(), "Connection", Variant::FromDispatch(connection.get()));
        // Every table of the connection is queried for its metadata and only image-type tables are
        // listed; a name that is not in this list is later treated as a class to create.
        for (const std::string& name : MetadataServiceNames(FMetadataService.get(), "GetTables")) {
            ole::PutProperty(FMetadataService.get(), "TableName", Variant::FromString(name));
            ole::CallMethod(FMetadataService.get(), "GetTableMetadata",
                            {Variant::FromDispatch(FTableProperty.get())});
            if (ole::GetProperty(FTableProperty.get(), "GeometryType").lVal == kBildGeometrie)
                cbFeatureClass.Items.Add(name);
        }
    }
    cbFeatureClass.SetEnabled(!cbConnection.Text().empty());
}

void TfrmICHaupt::cbFeatureClassExit() {
    // A name with a blank is refused and cleared before the checks below, so the empty name then
    // skips them.
    if (cbFeatureClass.Text().find(' ') != std::string::npos) {
        Warnung("Name darf keine Leerzeichen enthalten!");
        cbFeatureClass.SetText({});
    }
    const std::string name = cbFeatureClass.Text();
    ComPtr<gmapi::DGMConnection> connection;
    // Only a new name needs this check: with an open connection, every table definition (indexed
    // from 0 here) is compared, and a match clears the name so that OK stays disabled.
    if (cbFeatureClass.Items.IndexOf(name) < 0 && !cbConnection.Text().empty() && !name.empty() &&
        OpenConnectionByName(FGeoMedia.get(), cbConnection.Text(), connection)) {
        LONG status = 0;
        ole::OleCheck(connection->get_Status(&status));
        if (status != gmapi::kConnectionClosed) {
            ComPtr<IDispatch> db;
            ole::OleCheck(connection->get_Database(db.out()));
            const Variant defs = ole::GetProperty(db.get(), "GTableDefs");
            const LONG n = ole::GetProperty(defs.pdispVal, "Count").lVal;
            for (LONG i = 0; i < n; ++i) {
                const Variant def = ole::GetProperty(defs.pdispVal, "Item", {Variant::FromI4(i)});
                // Names compare without letter case: the data sources do.
                if (rtl::AnsiUpperCase(Text(ole::GetProperty(def.pdispVal, "Name"))) ==
                    rtl::AnsiUpperCase(name)) {
                    Warnung("FeatureClass bereits vorhanden!");
                    cbFeatureClass.SetText({});
                    break;
                }
            }
        }
    }
    SetzeBtOK();
}

// Without a screen there is no window order: the form stays the active one while the dialog
// shows, so bringing it to the front afterwards has nothing to do.
void TfrmICHaupt::btBrowseImageClick() {
    // A cancelled dialog leaves the current image untouched.
    if (!odImage.Execute()) return;
    edImage.SetText(odImage.FileName);
    edImageExit();
}

void TfrmICHaupt::edImageExit() {
    // The form is disabled while the service reads the image and re-enabled at the end on every
    // path, since failures are caught here.
    SetEnabled(false);
    bool ok = false;
    try {
        // A path that does not exist leaves ok false, which clears the image and disables the
        // header and corner edits below, without a message.
        if (rtl::FileExists(edImage.Text())) {
            const std::string image = edImage.Text();
            auto service = ole::QueryOrThrow<gmapi::DGMRasterPropertiesService>(
                CreateService(FGeoMedia.get(), "GeoMedia.RasterPropertiesService").get(), "no object");
            ole::OleCheck(service->put_FileName(ole::Bstr(image).get()));
            LONG w = 0, h = 0;
            ole::OleCheck(service->get_Width(&w));
            ole::OleCheck(service->get_Height(&h));
            FBreite = w;
            FHoehe = h;
            lbAufloesung.Caption = std::to_string(w) + " x " + std::to_string(h);

            std::string header;
            // An extension remembered from the last header read is tried first: after x.tifw was
            // chosen for one image, the next image y.tif looks for y.tifw in any letter case.
            if (!FHeaderExt.empty()) header = FindeDateiOhneCase(BildMitEndung(image, FHeaderExt));
            // Otherwise the derived name is used (x.tif gives x.tfw); when no file of that name
            // exists in any case, the name is still shown and edHeaderExit clears it, so the image
            // is placed without world file.
            if (header.empty()) {
                FHeaderExt.clear();
                const std::string folder = rtl::ExtractFilePath(image);
                // The image's folder fills the path edit only while that edit is empty; a folder
                // already there stays.
                if (edPfad.Text().empty()) edPfad.SetText(folder);
                const std::string derived = AbgeleiteterHeaderName(image);
                const std::string found = FindeDateiOhneCase(derived);
                header = found.empty() ? derived : found;
            }
            edHeader.SetText(header);
            edHeaderExit();
            ok = true;
        }
    } catch (const std::exception& e) {
        ok = false;
        Information(e.what());
    }
    // ok decides whether the header and corner edits can be used; on failure the image, its size
    // and the resolution label are cleared.
    btBrowseHeader.SetEnabled(ok);
    edHeader.SetEnabled(ok);
    for (TEditVant* e : {&edObenRechts, &edObenHoch, &edUntenRechts, &edUntenHoch}) e->SetEnabled(ok);
    if (!ok) {
        edImage.SetText({});
        lbAufloesung.Caption.clear();
        FBreite = FHoehe = 0;
    }
    SetzeBtOK();
    SetEnabled(true);
}

void TfrmICHaupt::btBrowseHeaderClick() {
    if (!odHeader.Execute()) return;
    edHeader.SetText(odHeader.FileName);
    edHeaderExit();
}

void TfrmICHaupt::edHeaderExit() {
    // Cleared first, so that a missing or failed world file leaves the image to be placed without
    // one.
    FHasWorldFile = false;
    const std::string header = edHeader.Text();
    if (!header.empty() && rtl::FileExists(header)) {
        try {
            // The extension is remembered before reading, so that edImageExit tries it for the
            // next image.
            FHeaderExt = HeaderEndung(header);
            FWorld = LeseHeaderDatei(header);
            FHasWorldFile = true;
            // The corners use the pixel size of the image read last; the edits then hold them in
            // the locale's format, and the user may still change them before OK.
            const TBildEcken e = BerechneBildEcken(FWorld, FBreite, FHoehe);
            edObenRechts.SetText(Ecke(e.linksObenX));
            edObenHoch.SetText(Ecke(e.linksObenY));
            edUntenRechts.SetText(Ecke(e.rechtsUntenX));
            edUntenHoch.SetText(Ecke(e.rechtsUntenY));
        } catch (const std::exception& e) {
            FHasWorldFile = false;
            edHeader.SetText({});
            LeereEcken();
            Information(e.what());
        }
    } else {
        // A name without a file behind it is cleared without a message.
        edHeader.SetText({});
    }
    SetzeBtOK();
}

void TfrmICHaupt::SetzeBtOK() {
    // OK needs a warehouse, a class name and an image; the corner edits are required only with a
    // world file, because without one, empty corners mean placement from the image itself.
    bool enabled = !cbConnection.Text().empty() && !cbFeatureClass.Text().empty() && !edImage.Text().empty();
    if (FHasWorldFile)
        for (TEditVant* e : {&edObenRechts, &edObenHoch, &edUntenRechts, &edUntenHoch})
            enabled = enabled && !e->Text().empty();
    btOK.SetEnabled(enabled);
}

void TfrmICHaupt::btAlleClick() {
    const std::string current = edImage.Text();
    std::vector<std::string> files;
    // Files are gathered from the folder of the path edit, with the current image's extension in
    // upper case passed to SucheDateien.
    SucheDateien(rtl::ExtractFilePath(edPfad.Text()), "", "", files,
                 rtl::AnsiUpperCase(rtl::ExtractFileExt(current)));
    for (const std::string& file : files) {
        // The image already shown was handled by the user and is skipped.
        if (file == current) continue;
        // An image without world file is placed by its own georeferencing, never at the corners
        // the previous image left in the edits.
        LeereEcken();
        FHasWorldFile = false;
        edImage.SetText(file);
        // Each image goes through the same steps as by hand: edImageExit reads it and its world
        // file, btOKClick inserts it. Both catch their errors and report them in a box, so a
        // failing image shows a message and the loop goes on.
        edImageExit();
        btOKClick();
    }
}

TfrmICHaupt::TFeatureClassInfo TfrmICHaupt::PruefeFeatureClass() {
    TFeatureClassInfo info;
    const std::string name = cbFeatureClass.Text();
    // A name not listed is created only if no class was created in this showing; afterwards
    // FNeueFC sends later calls, as in all-in-folder, to read the new class's metadata instead,
    // since the name is never added to the list.
    if (cbFeatureClass.Items.IndexOf(name) < 0 && !FNeueFC) {
        ErzeugeFeatureClass();
        // The fields just created are known, so no metadata lookup is needed.
        info.geometryField = "Geometry";
        info.keyField = "ID";
        info.cornerFieldsOk = true;
        return info;
    }
    ComPtr<gmapi::DGMConnection> connection;
    if (!OpenConnectionByName(FGeoMedia.get(), cbConnection.Text(), connection))
        throw Exception("Keine Verbindung " + cbConnection.Text());
    ole::PutProperty(FMetadataService.get(), "Connection", Variant::FromDispatch(connection.get()));
    ole::PutProperty(FMetadataService.get(), "TableName", Variant::FromString(name));
    ole::CallMethod(FMetadataService.get(), "GetTableMetadata",
                    {Variant::FromDispatch(FTableProperty.get())});
    // The geometry field is the table's primary geometry field as its metadata names it.
    info.geometryField = Text(ole::GetProperty(FTableProperty.get(), "PrimaryGeometryFieldName"));
    int corners = 0;
    for (const std::string& field : MetadataServiceNames(FMetadataService.get(), "GetFields")) {
        ole::PutProperty(FFieldProperty.get(), "Name", Variant::FromString(field));
        ole::CallMethod(FMetadataService.get(), "GetFieldMetadata",
                        {Variant::FromDispatch(FFieldProperty.get())});
        const LONG type = ole::GetProperty(FFieldProperty.get(), "FieldType").lVal;
        // A key field with a type below 32 becomes the key, and with several the last one read
        // wins; without any, keyField stays empty and btOKClick raises "Kein Feld" for it.
        if (ole::GetProperty(FFieldProperty.get(), "Key").boolVal != VARIANT_FALSE && type < 32)
            info.keyField = Text(ole::GetProperty(FFieldProperty.get(), "Name"));
        // Corner fields count only with type 7 and one of the four names; all four are needed for
        // the corners to be written.
        if (type == 7)
            for (const char* corner : kEckFelder)
                if (field == corner) ++corners;
    }
    info.cornerFieldsOk = corners == 4;
    return info;
}

void TfrmICHaupt::ErzeugeFeatureClass() {
    const std::string name = cbFeatureClass.Text();
    ComPtr<gmapi::DGMConnection> connection;
    // A failing or empty connection throws before any table definition is made.
    if (!OpenConnectionByName(FGeoMedia.get(), cbConnection.Text(), connection) || !connection)
        throw Exception("Keine Verbindung " + cbConnection.Text());
    ComPtr<IDispatch> databaseObject;
    ole::OleCheck(connection->get_Database(databaseObject.out()));
    auto database = ole::QueryOrThrow<gdo::GDatabase>(databaseObject.get(), "no object");
    ComPtr<gdo::GTableDef> def;
    ole::OleCheck(database->raw_CreateTableDef(Variant::FromString(name), def.out()));
    ComPtr<gdo::GFields> fields;
    ole::OleCheck(def->get_GFields(fields.out()));
    const auto neuesFeld = [&](const char* field, LONG type, LONG size) {
        ComPtr<gdo::GField> f;
        ole::OleCheck(def->raw_CreateField(Variant::FromString(field), Variant::FromI4(type),
                                           Variant::FromI4(size), f.out()));
        if (!f) throw Exception(std::string("Kein Feld ") + field);
        return f;
    };
    // The ID field is required, gets the attribute kAutoIncrement and is appended before the
    // geometry field.
    auto id = neuesFeld("ID", gdo::GdoType::Long, 4);
    ole::OleCheck(id->put_Required(VARIANT_TRUE));
    ole::OleCheck(id->put_Attributes(kAutoIncrement));
    ole::OleCheck(fields->raw_Append(id.get()));
    auto geometry = neuesFeld("Geometry", gdo::GdoType::SpatialGeometry, 0);
    // The geometry field carries the image geometry type and the coordinate system that
    // GetDefaultCoordSystem returns for the connection.
    ole::OleCheck(geometry->put_SubType(kBildGeometrie));
    ole::OleCheck(geometry->put_Required(VARIANT_TRUE));
    std::string coordSystem;
    GetDefaultCoordSystem(connection.get(), coordSystem);
    ole::OleCheck(geometry->put_CoordSystemGUID(Variant::FromString(coordSystem)));
    ole::OleCheck(fields->raw_Append(geometry.get()));
    // Four double fields of 8 bytes for the corners, in kEckFelder order.
    for (const char* corner : kEckFelder)
        ole::OleCheck(fields->raw_Append(neuesFeld(corner, gdo::GdoType::Double, 8).get()));

    ComPtr<gdo::GIndex> index;
    // The primary, unique and required index is named after the table plus PrimKey and holds its
    // own ID field of the same type and size.
    ole::OleCheck(def->raw_CreateIndex(Variant::FromString(name + "PrimKey"), index.out()));
    if (!index) throw Exception("Kein Index " + name + "PrimKey");
    ole::OleCheck(index->put_Primary(VARIANT_TRUE));
    ole::OleCheck(index->put_Unique(VARIANT_TRUE));
    ole::OleCheck(index->put_Required(VARIANT_TRUE));
    ComPtr<gdo::GField> indexField;
    ole::OleCheck(index->raw_CreateField(Variant::FromString("ID"), Variant::FromI4(gdo::GdoType::Long),
                                         Variant::FromI4(4), indexField.out()));
    ComPtr<gdo::GFields> indexFields;
    ole::OleCheck(index->get_GFields(indexFields.out()));
    ole::OleCheck(indexFields->raw_Append(indexField.get()));
    ComPtr<gdo::GIndexes> indexes;
    ole::OleCheck(def->get_GIndexes(indexes.out()));
    ole::OleCheck(indexes->raw_Append(index.get()));
    ComPtr<gdo::GTableDefs> defs;
    ole::OleCheck(database->get_GTableDefs(defs.out()));
    // The definition is appended to the database's table definitions only after its fields and
    // index are attached.
    ole::OleCheck(defs->raw_Append(def.get()));

    ComPtr<IDispatch> service, table;
    // Fresh metadata objects are used here, so the form's shared ones keep the state they had for
    // the caller.
    ole::OleCheck(ole::CreateObject("GMService.MetadataService", service));
    ole::OleCheck(ole::CreateObject("GMService.TableProperty", table));
    ole::PutProperty(service.get(), "Connection", Variant::FromDispatch(connection.get()));
    ole::PutProperty(service.get(), "TableName", Variant::FromString(name));
    ole::PutProperty(table.get(), "Description", Variant::FromString("Bilddaten"));
    ole::PutProperty(table.get(), "GeometryType", Variant::FromI4(kBildGeometrie));
    ole::PutProperty(table.get(), "PrimaryGeometryFieldName", Variant::FromString("Geometry"));
    ole::CallMethod(service.get(), "AddTableMetadata", {Variant::FromDispatch(table.get())});
    // Marks that this showing created a class; FormActivate clears the mark.
    FNeueFC = true;
}

void TfrmICHaupt::btOKClick() {
    // Disabled for the whole insertion and re-enabled after it, whether it succeeded or reported
    // an error.
    SetEnabled(false);
    ComPtr<gdo::GRecordset> rs;
    bool adding = false;
    try {
        std::array<double, 4> ecken{};
        // Corners are parsed when a world file was read or the first corner edit holds text; with
        // neither, they stay zero and are not used.
        if (FHasWorldFile || !edObenRechts.Text().empty()) {
            const char sep = rtl::FormatSettings().DecimalSeparator;
            ecken = {StrToFloatSep(edObenRechts.Text(), sep), StrToFloatSep(edObenHoch.Text(), sep),
                     StrToFloatSep(edUntenRechts.Text(), sep), StrToFloatSep(edUntenHoch.Text(), sep)};
        }
        // May create the class (see PruefeFeatureClass) before any service is made, so a creation
        // that throws ends the insertion with its message.
        const TFeatureClassInfo fc = PruefeFeatureClass();
        auto properties = ole::QueryOrThrow<gmapi::DGMRasterPropertiesService>(
            CreateService(FGeoMedia.get(), "GeoMedia.RasterPropertiesService").get(), "no object");
        auto raster = ole::QueryOrThrow<gmapi::DGMRasterGeometry>(
            CreateService(FGeoMedia.get(), "GeoMedia.RasterGeometry").get(), "no object");
        auto storage = ole::QueryOrThrow<gmapi::DGMGeometryStorageService>(
            CreateService(FGeoMedia.get(), "GeoMedia.GeometryStorageService").get(), "no object");

        ComPtr<gmapi::DGMConnection> connection;
        if (!OpenConnectionByName(FGeoMedia.get(), cbConnection.Text(), connection))
            throw Exception("Keine Verbindung " + cbConnection.Text());
        ComPtr<IDispatch> pipeObject;
        ole::OleCheck(connection->raw_CreateOriginatingPipe(pipeObject.out()));
        auto pipe = ole::QueryOrThrow<gmapi::OriginatingPipe>(pipeObject.get(), "no object");
        // The pipe reads the class through PipeTable's form of its name and the geometry field
        // found above; its output recordset receives the new row.
        ole::OleCheck(pipe->put_Table(ole::Bstr(PipeTable(cbFeatureClass.Text())).get()));
        ole::OleCheck(pipe->put_GeometryFieldName(ole::Bstr(fc.geometryField).get()));
        ole::OleCheck(pipe->get_OutputRecordset(rs.out()));
        if (!rs) throw Exception("Kein Recordset für " + cbFeatureClass.Text());
        ComPtr<gdo::GFields> fields;
        ole::OleCheck(rs->get_GFields(fields.out()));
        const auto field = [&](const std::string& name) {
            ComPtr<gdo::GField> f;
            ole::OleCheck(fields->get_Item(Variant::FromString(name), f.out()));
            if (!f) throw Exception("Kein Feld " + name);
            return f;
        };
        auto key = field(fc.keyField);
        auto geometry = field(fc.geometryField);
        // Corner fields are written only when the class has all four and a world file was read.
        const bool mitEcken = fc.cornerFieldsOk && FHasWorldFile;

        // The new key is one more than the largest key that converts to a number: keys 3, 7 and an
        // empty one give max 7 and key 8; an empty class gives max 0 and key 1.
        double max = 0;
        VARIANT_BOOL eof = VARIANT_FALSE;
        ole::OleCheck(rs->get_EOF(&eof));
        // The recordset is rewound only when it holds rows.
        if (eof == VARIANT_FALSE) ole::OleCheck(rs->raw_MoveFirst());
        for (ole::OleCheck(rs->get_EOF(&eof)); eof == VARIANT_FALSE; ole::OleCheck(rs->get_EOF(&eof))) {
            Variant value, number;
            ole::OleCheck(key->get_Value(&value));
            if (value.vt != VT_EMPTY && value.vt != VT_NULL &&
                SUCCEEDED(VariantChangeType(&number, &value, 0, VT_R8)) && number.dblVal > max)
                max = number.dblVal;
            ole::OleCheck(rs->raw_MoveNext());
        }
        // A fractional maximum is truncated before the increment: 7.9 gives key 8.
        const LONG neuerSchluessel = static_cast<LONG>(max) + 1;

        const std::string image = edImage.Text();
        ComPtr<IDispatch> placement;
        // With a world file, the matrix is built straight from its six values: x axis from values
        // 1 and 2, y axis from values 3 and 4 negated, translation from 5 and 6. Example: 0.5 0 0
        // -0.5 1000 2000 gives x axis (0.5, 0), y axis (0, 0.5) and translation (1000, 2000). The
        // corner edits play no part in this placement.
        if (FHasWorldFile) {
            ole::OleCheck(raster->put_FileName(ole::Bstr(image).get()));
            auto matrix = ole::QueryOrThrow<gmapi::DGMMatrix>(
                CreateService(FGeoMedia.get(), "GeoMedia.Matrix").get(), "no object");
            const auto setze = [&](HRESULT (gmapi::DGMMatrix::*get)(IDispatch**), double i, double j) {
                ComPtr<IDispatch> v;
                ole::OleCheck((matrix.get()->*get)(v.out()));
                auto vector = ole::QueryOrThrow<gmapi::_DGMVector>(v.get(), "no object");
                ole::OleCheck(vector->put_I(i));
                ole::OleCheck(vector->put_J(j));
            };
            setze(&gmapi::DGMMatrix::get_XAxis, FWorld[0], FWorld[1]);
            setze(&gmapi::DGMMatrix::get_YAxis, -FWorld[2], -FWorld[3]);
            setze(&gmapi::DGMMatrix::get_Translation, FWorld[4], FWorld[5]);
            ole::OleCheck(matrix->raw_SetElement(2, 2, 1.0));
            ole::OleCheck(raster->putref_Matrix(matrix.get()));
        } else {
            // Without world file the raster properties service computes the placement, from the
            // four typed corners when the first one holds text, else from the image's own
            // georeferencing; the raster geometry then takes that placement as its matrix.
            ole::OleCheck(properties->put_FileName(ole::Bstr(image).get()));
            if (!edObenRechts.Text().empty())
                ole::OleCheck(properties->raw_PlacementFromCorners(ecken[0], ecken[1], ecken[2], ecken[3],
                                                                   placement.out(), Variant::Missing()));
            else
                ole::OleCheck(properties->raw_PlacementFromImage(placement.out(), Variant::Missing()));
            ole::OleCheck(raster->put_FileName(ole::Bstr(image).get()));
            ole::OleCheck(raster->putref_Matrix(placement.get()));
        }

        // adding is true only between AddNew and a successful Update, so the handler below cancels
        // only a row that was begun.
        ole::OleCheck(rs->raw_AddNew());
        adding = true;
        ole::OleCheck(key->put_Value(Variant::FromI4(neuerSchluessel)));
        if (mitEcken)
            for (std::size_t i = 0; i < 4; ++i)
                ole::OleCheck(field(kEckFelder[i])->put_Value(Variant::FromR8(ecken[i])));
        Variant stored;
        // The raster geometry is converted to its storage form before it goes into the geometry
        // field.
        ole::OleCheck(storage->raw_GeometryToStorage(raster.get(), &stored));
        ole::OleCheck(geometry->put_Value(stored));
        ole::OleCheck(rs->raw_Update());
        adding = false;
        // The recordset is closed after the write; all-in-folder becomes available once an image
        // has been inserted.
        ole::OleCheck(rs->raw_Close());
        btAlle.SetEnabled(true);
    } catch (const std::exception& e) {
        // A row begun and not written is dropped: a failed insertion leaves nothing behind.
        if (adding && rs) rs->raw_CancelUpdate();
        Information(e.what());
    }
    SetEnabled(true);
}

} // namespace qz
