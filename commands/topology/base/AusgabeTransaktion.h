#pragma once
// A run's output classes and their records as one change of the output store: each class is
// made inside the run's write transaction (TSchreibTransaktion), so that a failure, a stop or
// a killed process leaves neither a class nor a record of the run behind, and the run can
// simply be started again. A store that takes no schema change inside a transaction (an
// Oracle store with transaction editing on) gets its classes just before the transaction
// instead; a failure then deletes them again, which a killed process cannot do.
#include "commands/topology/base/TopologyLayerLoad.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qz {

// The data server's refusal of a schema change inside a transaction.
inline constexpr const char* cDDLInTransaktion =
    "Innerhalb einer Transaction sind keine DDL Befehle zulässig!";

class TAusgabeTransaktion {
public:
    explicit TAusgabeTransaktion(ole::ComPtr<gdo::GDatabase> database);
    // Rolls back what was not committed, and deletes the classes made before the transaction.
    ~TAusgabeTransaktion();
    TAusgabeTransaktion(const TAusgabeTransaktion&) = delete;
    TAusgabeTransaktion& operator=(const TAusgabeTransaktion&) = delete;

    // Makes the class Name through Erzeuge, which returns the name the store reports. Every
    // class is made before the first record is written.
    std::string Erzeuge(const std::string& Name, const std::function<std::string()>& Erzeuge);
    void Commit();

    // What a failure leaves of the classes, for its message ("\r..."; empty without classes).
    std::string Verbleib() const;

private:
    bool Vorhanden(const std::string& Name) const;
    void Loesche(const std::string& Name) const;

    ole::ComPtr<gdo::GDatabase> FDatabase;
    std::unique_ptr<TSchreibTransaktion> FTransaktion;
    std::vector<std::string> FKlassen;
    bool FVorher = false; // the classes are made before the transaction
    bool FCommitted = false;
};

} // namespace qz
