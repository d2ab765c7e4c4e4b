#pragma once
// Pieces of the transcripts `gmhost run` prints for GMOrvada's commands that hand over to the
// outside temporal application.
#include <string>

namespace qz::test {

// A run of the command up to the begin of its work.
inline std::string Started(const std::string& command) {
    return "run GMOrvada." + command + "\n> Initialize\n> CanEnable: True\n> Activate\nbegin work (29)\n";
}

// The whole run of the automatic attribute display over the records ID 1 and 2 of `table`,
// selected in a map window of a SQL Server connection: the login handed over (its password
// hidden), one wait until the callback says `state`, the connection refreshed, the selection
// kept.
inline std::string AttributeDisplayRun(const std::string& user, const std::string& host,
                                       const std::string& database, const std::string& table, int state) {
    return Started("OVGM_ZeigeAttribute") +
           "outside: ZeigeAttribute.Reset()\n"
           "outside: ZeigeAttribute.SetCallback(<object>)\n"
           "outside: ZeigeAttribute.UserName(\"" +
           user +
           "\")\n"
           "outside: ZeigeAttribute.Password(***)\n"
           "outside: ZeigeAttribute.Host(\"" +
           host +
           "\")\n"
           "outside: ZeigeAttribute.Schema(\"dbo\")\n"
           "outside: ZeigeAttribute.Database(\"" +
           database +
           "\")\n"
           "outside: ZeigeAttribute.SetTableName(\"" +
           table +
           "\")\n"
           "outside: ZeigeAttribute.SetFeatureName(\"\")\n"
           "outside: ZeigeAttribute.SetPrimKeyName(\"ID\")\n"
           "outside: ZeigeAttribute.SetSingleForm(False)\n"
           "outside: ZeigeAttribute.SetReadOnly(False)\n"
           "outside: ZeigeAttribute.AddKeyValues(\"1,2\")\n"
           "outside: Callback.SetState(0)\n"
           "outside: ZeigeAttribute.StartDialog()\n"
           "idle (30)\n"
           "outside: Callback.GetState() -> " +
           std::to_string(state) +
           " after 1 polls\n"
           "outside: ZeigeAttribute.Finish()\n"
           "connection Kataster: refresh (34, False)\n"
           "document refresh (29)\n"
           "end work (31)\n"
           "> Terminate\n"
           "outside: ZeigeAttribute.SetCallback(nil)\n"
           "outside: ZeigeAttribute.Shutdown()\n"
           "select set: 2\n"
           "  GeometryObject " +
           table +
           " ID=1\n"
           "  GeometryObject " +
           table +
           " ID=2\n"
           "query folders:\n";
}

} // namespace qz::test
