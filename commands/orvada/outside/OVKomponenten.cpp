/*
 * Helpers that turn the host's connection objects into what the outside component needs: a named
 * connection found or refused, its three descriptive texts, the document's open data-server
 * connections, and the database's extended properties, from which the bind token is read and to
 * which the uncommitted mark is written. Every COM call goes through OleCheck, so a failing
 * HRESULT raises instead of being returned, and an absent object raises EOV_FehlerAllgemein naming
 * what is missing.
 */
#include "commands/orvada/outside/OVKomponenten.h"

#include "commands/support/GMUtilities.h"
#include "core/temporal/Orvada_Konstanten.h"
#include "platform/gdo/GDatabase.h"
#include "platform/gmapi/Document.h"
#include "platform/ole/objects/ErrorInfo.h"

namespace qz {

ole::ComPtr<gmapi::DGMConnection> NeedConnection(gmapi::DGMApplication* app, const std::string& name) {
    ole::ComPtr<gmapi::DGMConnection> connection;
    // A false return and a successful call that leaves the pointer null both count as the
    // connection being absent.
    if (!OpenConnectionByName(app, name, connection) || !connection)
        throw EOV_FehlerAllgemein("Die Verbindung \"" + name + "\" ist im Dokument nicht vorhanden!");
    return connection;
}

TVerbindungsText VerbindungsText(gmapi::DGMConnection& connection) {
    ole::Bstr name, type, info;
    ole::OleCheck(connection.get_ConnectionName(name.out()));
    ole::OleCheck(connection.get_Type(type.out()));
    ole::OleCheck(connection.get_ConnectInfo(info.out()));
    return {name.utf8(), type.utf8(), info.utf8()};
}

std::vector<ole::ComPtr<gmapi::DGMConnection>> ConnectedDataServerConnections(gmapi::DGMApplication& app) {
    std::vector<ole::ComPtr<gmapi::DGMConnection>> found;
    ole::ComPtr<IDispatch> document;
    ole::OleCheck(app.get_Document(document.out()));
    auto doc = document.As<gmapi::DGMDocument>();
    if (!doc) return found;
    ole::ComPtr<IDispatch> all;
    ole::OleCheck(doc->get_Connections(all.out()));
    auto connections = all.As<gmapi::DGMConnections>();
    if (!connections) return found;
    LONG count = 0;
    ole::OleCheck(connections->get_Count(&count));
    // The connections collection is indexed from 1, so the loop runs from 1 to count inclusive; an
    // item that is not a connection is skipped rather than raising.
    for (LONG i = 1; i <= count; ++i) {
        ole::ComPtr<IDispatch> item;
        ole::OleCheck(connections->get_Item(ole::Variant::FromI4(i), item.out()));
        auto connection = item.As<gmapi::DGMConnection>();
        if (!connection) continue;
        ole::Bstr type;
        ole::OleCheck(connection->get_Type(type.out()));
        LONG status = 0;
        ole::OleCheck(connection->get_Status(&status));
        // Only connections whose type passes IsQZGDOConnection and whose status is not
        // kConnectionClosed are kept, in the order the collection yields them.
        if (IsQZGDOConnection(type.utf8()) && status != gmapi::kConnectionClosed) found.push_back(connection);
    }
    return found;
}

ole::ComPtr<gdo::ExtendedPropertySet> DatabasePropertySet(gmapi::DGMConnection& connection) {
    ole::ComPtr<IDispatch> database;
    ole::OleCheck(connection.get_Database(database.out()));
    // A closed connection has no database object, and this is reported before the GDO cast is
    // tried.
    if (!database) throw EOV_FehlerAllgemein("Die Verbindung ist nicht geöffnet!");
    auto gdatabase = database.As<gdo::GDatabase>();
    if (!gdatabase) throw EOV_FehlerAllgemein("Die Verbindung hat keine GDO-Datenbank!");
    ole::ComPtr<IDispatch> extension;
    ole::OleCheck(gdatabase->raw_GetExtension(ole::Bstr("ExtendedPropertySet").get(), extension.out()));
    auto properties = extension.As<gdo::ExtendedPropertySet>();
    if (!properties) throw EOV_FehlerAllgemein("Die Datenbank hat keine erweiterten Eigenschaften!");
    return properties;
}

std::string ReadBindToken(gdo::ExtendedPropertySet& properties) {
    ole::Variant value;
    ole::OleCheck(properties.raw_GetPropertyValue(ole::Bstr("BindToken").get(), &value));
    // An unset or null token gives an empty string; any other variant is converted to text, so a
    // numeric 42 becomes "42", and a type that cannot be converted raises.
    if (value.vt == VT_EMPTY || value.vt == VT_NULL) return {};
    ole::Variant text;
    ole::OleCheck(VariantChangeType(&text, &value, 0, VT_BSTR));
    return ole::Utf8FromBstr(text.bstrVal);
}

void MarkUncommited(gdo::ExtendedPropertySet& properties) {
    LONG status = 0;
    // Only the HRESULT is checked; the status the set call writes back is ignored.
    ole::OleCheck(properties.raw_SetPropertyValue(ole::Bstr("Uncommited").get(), ole::Variant::FromBool(true),
                                                  &status));
}

} // namespace qz
