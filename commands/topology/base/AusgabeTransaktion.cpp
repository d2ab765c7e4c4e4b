/*
 * Creates a run's output classes either inside the write transaction or, once the store has
 * refused a schema change there, just before the transaction, and undoes them when the run is not
 * committed. The first Erzeuge call decides which mode the run uses for all its classes. In the
 * before mode, each creation drops the current transaction, makes the class, and opens a new
 * transaction.
 */
#include "commands/topology/base/AusgabeTransaktion.h"

#include "platform/gdo/GTableDef.h"
#include "platform/ole/values/Bstr.h"

#include <cstring>

namespace qz {

TAusgabeTransaktion::TAusgabeTransaktion(ole::ComPtr<gdo::GDatabase> database)
    : FDatabase(std::move(database)), FTransaktion(std::make_unique<TSchreibTransaktion>(FDatabase)) {}

// Without Commit, releasing the transaction rolls back its records. In the before mode, the
// classes were made outside the transaction, so they are deleted by name, and any failure to
// delete is ignored.
TAusgabeTransaktion::~TAusgabeTransaktion() {
    if (FCommitted) return;
    FTransaktion.reset();
    if (!FVorher) return;
    for (const std::string& klasse : FKlassen) Loesche(klasse);
}

std::string TAusgabeTransaktion::Erzeuge(const std::string& Name,
                                         const std::function<std::string()>& Erzeuge) {
    if (!FVorher) {
        try {
            FKlassen.push_back(Erzeuge());
            return FKlassen.back();
        } catch (const std::exception& e) {
            // The store refuses before it changes anything: no class is half made.
            if (!std::strstr(e.what(), cDDLInTransaktion) || !FKlassen.empty()) throw;
        }
        // Only a refusal of the very first class switches the mode; once a class has been made
        // inside the transaction, every error is rethrown.
        FVorher = true;
    }
    // Outside the transaction, which holds no record yet; a class made halfway goes again.
    FTransaktion.reset();
    // Recorded before the attempt, so that a failed creation deletes only a class it made itself,
    // never one that already existed.
    const bool schonDa = Vorhanden(Name);
    try {
        FKlassen.push_back(Erzeuge());
    } catch (...) {
        if (!schonDa && Vorhanden(Name)) Loesche(Name);
        throw;
    }
    // A fresh transaction follows each class, so the records written later still form one change.
    FTransaktion = std::make_unique<TSchreibTransaktion>(FDatabase);
    return FKlassen.back();
}

bool TAusgabeTransaktion::Vorhanden(const std::string& Name) const {
    ole::ComPtr<gdo::GTableDefs> defs;
    ole::ComPtr<gdo::GTableDef> def;
    return SUCCEEDED(FDatabase->get_GTableDefs(defs.out())) && defs &&
           SUCCEEDED(defs->get_Item(ole::Variant::FromString(Name), def.out())) && def;
}

void TAusgabeTransaktion::Loesche(const std::string& Name) const {
    ole::ComPtr<gdo::GTableDefs> defs;
    if (SUCCEEDED(FDatabase->get_GTableDefs(defs.out())) && defs) defs->raw_Delete(ole::Bstr(Name).get());
}

void TAusgabeTransaktion::Commit() {
    FTransaktion->Commit();
    FCommitted = true;
}

std::string TAusgabeTransaktion::Verbleib() const {
    if (FKlassen.empty()) return {};
    std::string namen;
    for (std::size_t i = 0; i < FKlassen.size(); ++i) namen += (i ? ", " : "") + FKlassen[i];
    const bool mehrere = FKlassen.size() > 1;
    // Inside a transaction of the user's the classes and records stay, theirs to keep or drop.
    if (!FVorher && FTransaktion && !FTransaktion->Eigene())
        return mehrere ? "\rDie Objektklassen bleiben in der offenen Transaktion: " + namen
                       : "\rDie Objektklasse " + namen + " bleibt in der offenen Transaktion.";
    return mehrere ? "\rDie Objektklassen wurden nicht angelegt: " + namen
                   : "\rDie Objektklasse " + namen + " wurde nicht angelegt.";
}

} // namespace qz
