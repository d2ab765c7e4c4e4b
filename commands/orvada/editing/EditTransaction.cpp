/*
 * Keeps the process-wide record of which data-server connections are inside the editing
 * transaction, and drives their begin, save and end. Each public call first lists the open
 * connections of the active document, keeping their databases referenced in a local vector for the
 * call's length. It then drops record entries whose name and database identity no longer match any
 * open connection, and steps the transaction on each connection in collection order. An entry's
 * Committed flag marks a save that committed but has not yet begun again, so a repeated call skips
 * that commit. The shared running flag follows the record after each change.
 */
#include "commands/orvada/editing/EditTransaction.h"

#include "commands/support/GMUtilities.h"
#include "core/temporal/Orvada_Konstanten.h"
#include "platform/gdo/ExtendedPropertySet.h"
#include "platform/gdo/GDatabase.h"
#include "platform/gmapi/Document.h"
#include "platform/ole/QueryOrThrow.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/Variant.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/forms/Dialogs.h"

#include <algorithm>

namespace qz {

namespace {

using ole::ComPtr;

// The IUnknown pointer of an object is the same whichever interface is queried, so it compares
// databases across calls. The reference taken here is released on return; the address is only
// stored and compared.
const void* Identitaet(IDispatch* object) {
    ComPtr<IUnknown> unknown;
    ole::OleCheck(object->QueryInterface(IID_IUnknown, unknown.outVoid()));
    return unknown.get();
}

// The message of a failure on one connection, naming it.
[[noreturn]] void FehlerBei(const std::string& Name, const std::exception& e) {
    // Rethrows as a plain Exception whose text is the name, a colon and the original message: name
    // A and message x give "A: x".
    throw Exception(Name + ": " + e.what());
}

} // namespace

// TransactionEdit is set on every call, before each begin, commit or rollback, and the status it
// reports is ignored. A failing query or call throws before the transaction call is made.
void TransaktionsSchritt(IDispatch* Database, TTransaktionsAufruf Aufruf) {
    auto db = ole::QueryOrThrow<gdo::GDatabase>(Database, "not a GDatabase");
    ComPtr<IDispatch> extension;
    ole::OleCheck(db->raw_GetExtension(ole::Bstr("ExtendedPropertySet").get(), extension.out()));
    auto properties =
        ole::QueryOrThrow<gdo::ExtendedPropertySet>(extension.get(), "not a ExtendedPropertySet");
    LONG status = 0;
    ole::OleCheck(properties->raw_SetPropertyValue(ole::Bstr("TransactionEdit").get(),
                                                   ole::Variant::FromBool(true), &status));
    switch (Aufruf) {
    case TTransaktionsAufruf::BeginTrans: ole::OleCheck(db->raw_BeginTrans()); break;
    // Commit takes an optional argument, passed here as a missing variant.
    case TTransaktionsAufruf::CommitTrans: ole::OleCheck(db->raw_CommitTrans(ole::Variant::Missing())); break;
    case TTransaktionsAufruf::Rollback: ole::OleCheck(db->raw_Rollback()); break;
    }
}

void ZeigeInformation(const std::exception& e) {
    vcl::MessageDlg(e.what(), vcl::TMsgDlgType::mtInformation, {vcl::TMsgDlgBtn::mbOK});
}

// Created on first use and shared by the start, save and stop commands.
TEditTransaktion& TEditTransaktion::Instance() {
    static TEditTransaktion instance;
    return instance;
}

// Walks the collection 1-based and keeps only connections whose type the helper accepts and whose
// status is not closed. A listed connection without a database throws, so no partial list is
// returned. Halt holds each database until the caller's vector is destroyed, which keeps the raw
// Datenbank pointers in the result usable for the call.
std::vector<TEditTransaktion::TOffen>
TEditTransaktion::OffeneVerbindungen(gmapi::DGMApplication& App, std::vector<ComPtr<IDispatch>>& Halt) {
    ComPtr<IDispatch> document;
    ole::OleCheck(App.get_Document(document.out()));
    // Every caller except Laeuft lets this error propagate.
    if (!document) throw Exception("Kein Dokument geöffnet");
    auto doc = ole::QueryOrThrow<gmapi::DGMDocument>(document.get(), "not a document");
    ComPtr<IDispatch> collection;
    ole::OleCheck(doc->get_Connections(collection.out()));
    auto connections =
        ole::QueryOrThrow<gmapi::DGMConnections>(collection.get(), "not a connection collection");
    LONG n = 0;
    ole::OleCheck(connections->get_Count(&n));
    std::vector<TOffen> offen;
    for (LONG i = 1; i <= n; ++i) {
        ComPtr<IDispatch> item;
        ole::OleCheck(connections->get_Item(ole::Variant::FromI4(i), item.out()));
        auto c = ole::QueryOrThrow<gmapi::DGMConnection>(item.get(), "not a connection");
        ole::Bstr type, name;
        LONG status = 0;
        ole::OleCheck(c->get_Type(type.out()));
        ole::OleCheck(c->get_Status(&status));
        if (!IsQZGDOConnection(type.utf8()) || status == gmapi::kConnectionClosed) continue;
        ole::OleCheck(c->get_ConnectionName(name.out()));
        ComPtr<IDispatch> db;
        ole::OleCheck(c->get_Database(db.out()));
        if (!db) throw Exception("Die Verbindung " + name.utf8() + " hat keine Datenbank");
        offen.push_back({name.utf8(), db.get(), Identitaet(db.get())});
        Halt.push_back(std::move(db));
    }
    return offen;
}

// An entry survives only when some open connection has both its name and its database identity;
// one that closed, or was reopened with a new database object, loses its entry.
void TEditTransaktion::Bereinige(const std::vector<TOffen>& Offen) {
    std::erase_if(FEintraege, [&](const TEintrag& e) {
        return std::none_of(Offen.begin(), Offen.end(),
                            [&](const TOffen& o) { return o.Name == e.Name && o.Identitaet == e.Datenbank; });
    });
}

TEditTransaktion::TEintrag* TEditTransaktion::Finde(const TOffen& o) {
    for (TEintrag& e : FEintraege)
        if (e.Name == o.Name && e.Datenbank == o.Identitaet) return &e;
    return nullptr;
}

// The shared flag mirrors the record: true exactly while an entry is left.
void TEditTransaktion::SetzeLaufend() const {
    EditTransactionRunning() = !FEintraege.empty();
}

void TEditTransaktion::Beginne(gmapi::DGMApplication& App) {
    std::vector<ComPtr<IDispatch>> halt;
    const std::vector<TOffen> offen = OffeneVerbindungen(App, halt);
    // Stale entries go first, so Finde below cannot match a database that was replaced.
    Bereinige(offen);
    // Pointers into offen, which is const and outlives the loop, so they stay valid.
    std::vector<const TOffen*> begonnen;
    for (const TOffen& o : offen) {
        try {
            TransaktionsSchritt(o.Datenbank, TTransaktionsAufruf::BeginTrans);
        } catch (const std::exception& e) {
            // Nothing was edited inside the transactions begun so far: they end again, so no
            // connection is left in a transaction while editing counts as not started.
            for (const TOffen* b : begonnen) {
                try {
                    TransaktionsSchritt(b->Datenbank, TTransaktionsAufruf::Rollback);
                } catch (const std::exception&) {
                    // the first failure is the one reported
                }
            }
            // The record is emptied whole, including entries from before this call, and the flag
            // follows before the error is rethrown.
            FEintraege.clear();
            SetzeLaufend();
            FehlerBei(o.Name, e);
        }
        begonnen.push_back(&o);
        // An entry kept from an earlier start is reused and marked open again rather than added
        // twice.
        if (TEintrag* e = Finde(o))
            e->Committed = false;
        else
            FEintraege.push_back({o.Name, o.Identitaet, false});
    }
    SetzeLaufend();
}

// Per connection: commit when its entry still has an open transaction, then begin again. If the
// begin fails after the commit succeeded, Committed stays true, so the next save skips the commit
// and only begins. A failure stops the loop; later connections keep their previous state.
void TEditTransaktion::Speichere(gmapi::DGMApplication& App) {
    std::vector<ComPtr<IDispatch>> halt;
    const std::vector<TOffen> offen = OffeneVerbindungen(App, halt);
    Bereinige(offen);
    for (const TOffen& o : offen) {
        try {
            TEintrag* e = Finde(o);
            if (e && !e->Committed) {
                TransaktionsSchritt(o.Datenbank, TTransaktionsAufruf::CommitTrans);
                e->Committed = true;
            }
            // A connection opened after the start has no transaction to commit: it begins one.
            TransaktionsSchritt(o.Datenbank, TTransaktionsAufruf::BeginTrans);
            if (e)
                e->Committed = false;
            else
                FEintraege.push_back({o.Name, o.Identitaet, false});
        } catch (const std::exception& ex) {
            // The flag is refreshed before rethrowing; entries added before the failure stay.
            SetzeLaufend();
            FehlerBei(o.Name, ex);
        }
    }
    SetzeLaufend();
}

// Only connections with an entry are finished; an entry already committed has no open transaction,
// so it is only forgotten. Each entry is removed right after its connection is done, so after a
// failure the same call resumes with the rest.
void TEditTransaktion::Beende(gmapi::DGMApplication& App, bool Commit) {
    std::vector<ComPtr<IDispatch>> halt;
    const std::vector<TOffen> offen = OffeneVerbindungen(App, halt);
    Bereinige(offen);
    for (const TOffen& o : offen) {
        TEintrag* e = Finde(o);
        if (!e) continue;
        if (!e->Committed) {
            try {
                TransaktionsSchritt(o.Datenbank, Commit ? TTransaktionsAufruf::CommitTrans
                                                        : TTransaktionsAufruf::Rollback);
            } catch (const std::exception& ex) {
                SetzeLaufend();
                FehlerBei(o.Name, ex);
            }
        }
        // Copied because erase_if moves or destroys the entry e points to while the predicate is
        // still reading it.
        const std::string name = e->Name;
        std::erase_if(FEintraege,
                      [&](const TEintrag& x) { return x.Name == name && x.Datenbank == o.Identitaet; });
    }
    SetzeLaufend();
}

// Checks against the open connections when a document is there; any listing error is swallowed,
// and the answer is whether entries remain.
bool TEditTransaktion::Laeuft(gmapi::DGMApplication& App) {
    try {
        std::vector<ComPtr<IDispatch>> halt;
        Bereinige(OffeneVerbindungen(App, halt));
    } catch (const std::exception&) {
        // without a document to look at, the record stays as it is
    }
    SetzeLaufend();
    return !FEintraege.empty();
}

} // namespace qz
