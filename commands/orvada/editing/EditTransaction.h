#pragma once
// The editing transaction of the data server's connections, shared by the editing commands
// (and read by the temporal commands through EditTransactionRunning): which connections are
// in it, so that a save or stop acts on exactly those, and one that failed half-way can be
// repeated without committing or rolling back a connection twice.
//
// A connection is known by its name and the identity of the database it had when its
// transaction began; nothing here keeps a connection or database alive. A connection that is
// no longer open, or whose database changed (closed and opened again), is dropped: its
// transaction ended with its database. EditTransactionRunning is kept true while any
// connection is still in the transaction.
#include "platform/gmapi/Application.h"
#include "platform/gmapi/Connection.h"

#include <exception>
#include <string>
#include <vector>

namespace qz {

// The three transaction calls of the editing commands.
enum class TTransaktionsAufruf { BeginTrans, CommitTrans, Rollback };

// "TransactionEdit" set True through the database's extended property set (its answer is not
// looked at), then the call itself. Errors propagate.
void TransaktionsSchritt(IDispatch* Database, TTransaktionsAufruf Aufruf);

// How the editing commands show an error of their work: its message in an information box
// with OK.
void ZeigeInformation(const std::exception& e);

class TEditTransaktion {
public:
    // The one record of the process.
    static TEditTransaktion& Instance();

    // Begins a transaction on every open data-server connection of the active document. When
    // one fails, the transactions begun here are rolled back again (none holds edits yet), the
    // record is empty, and the error, naming the connection, propagates.
    void Beginne(gmapi::DGMApplication& App);
    // Commits each connection in the transaction and begins it again; a connection opened after
    // the start only begins. A repeated save after a failure commits no connection twice.
    void Speichere(gmapi::DGMApplication& App);
    // Commits (or rolls back) each connection in the transaction and forgets it. A failure
    // stops there, naming the connection; the connections not yet finished stay in the record,
    // so the same call finishes them. A connection opened after the start is left alone.
    void Beende(gmapi::DGMApplication& App, bool Commit);

    // Connections still in the transaction (after dropping those that closed).
    bool Laeuft(gmapi::DGMApplication& App);
    bool Leer() const { return FEintraege.empty(); }
    // Forgets every connection (a test starts afresh).
    void Vergiss() { FEintraege.clear(); }

private:
    struct TEintrag {
        std::string Name;
        const void* Datenbank = nullptr; // identity only, never dereferenced
        // True after a save committed it and before it was begun again: no transaction open.
        bool Committed = false;
    };
    struct TOffen {
        std::string Name;
        IDispatch* Datenbank = nullptr;
        const void* Identitaet = nullptr;
    };

    // The open data-server connections of the active document, in collection order, with
    // their databases (held by the document while the call runs).
    std::vector<TOffen> OffeneVerbindungen(gmapi::DGMApplication& App,
                                           std::vector<ole::ComPtr<IDispatch>>& Halt);
    // Drops the entries whose connection is not among them.
    void Bereinige(const std::vector<TOffen>& Offen);
    TEintrag* Finde(const TOffen& o);
    void SetzeLaufend() const;

    std::vector<TEintrag> FEintraege;
};

} // namespace qz
