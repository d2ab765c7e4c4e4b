#pragma once
// The statements and filters of the parcel search, the zoning list, the address search and
// the data-state form. Names come from the settings and values from the user: a configured
// name that is not a plain identifier is quoted part by part, a value becomes a literal with
// its quotes doubled, so neither can change the statement. Ordinary names and values give
// the texts the data sources have always received.
#include <string>
#include <string_view>

namespace qz {

// A configured table or field name: as it is when every "."-separated part is a plain
// identifier (a letter or "_", then letters, digits or "_"), else each part in double quotes
// with its own double quotes doubled.
std::string SqlName(std::string_view name);
// A text literal: single quotes around, quotes inside doubled.
std::string SqlLiteral(std::string_view value);
// The municipality number: bare when it is a plain integer, else a literal.
std::string KGWert(std::string_view kgNummer);

// The municipality list: number field, name field.
std::string KGListeSQL(std::string_view kg, std::string_view kgNummer, std::string_view kgName);
// The parcel filter; the parcel number keeps the data source's LIKE wildcards.
std::string GSTFilter(std::string_view gstKG, std::string_view gstNummer, std::string_view kgNummer,
                      std::string_view gstNr);

struct TWidmungsFelder {
    std::string wi, kg, nummer, bezLang, flaeche, vonDatum;
};
// The zoning of a parcel, summed by zoning kind.
std::string WidmungSQL(const TWidmungsFelder& f, std::string_view kgNummer, std::string_view gstNr);

std::string StrassenSQL(std::string_view adr, std::string_view strasseFeld);
std::string HausnummernSQL(std::string_view adr, std::string_view strasseFeld,
                           std::string_view hausnummerFeld, std::string_view strasse);
std::string AdressFilter(std::string_view strasseFeld, std::string_view hausnummerFeld,
                         std::string_view strasse, std::string_view hausnummer);

// Every connection type of our data server, whose stores (SQLite and the servers alike) take
// "%" as the LIKE wildcard; other data sources take "*".
bool IstQZGDODatenserver(std::string_view connectionType);
char LikeWildcard(std::string_view connectionType);
// The data-state form's statements over the metadata table.
std::string WidmungsStandSQL(std::string_view azTabelle, std::string_view connectionType);
std::string DKMStandSQL(std::string_view azTabelle, std::string_view connectionType);

} // namespace qz
