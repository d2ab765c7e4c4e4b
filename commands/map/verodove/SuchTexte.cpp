/*
 * Builds the SQL texts and filters of the parcel, zoning, address and data-state queries.
 * Configured names go through SqlName, which splits them at dots and keeps them bare only when
 * every part is a plain identifier. Otherwise each part is put in double quotes. User values go
 * through SqlLiteral, which wraps them in single quotes and doubles any inner quotes. The
 * municipality number alone may stay bare when it is a plain integer.
 */
#include "commands/map/verodove/SuchTexte.h"

#include <array>

namespace qz {

namespace {

// Only ASCII letters count, so a name with an umlaut such as "Fläche" is not plain and gets
// quoted.
bool IstBuchstabe(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IstZiffer(char c) {
    return c >= '0' && c <= '9';
}

// "GST_1" and "_x" qualify; "1GST", "GST Nr" and an empty part do not.
bool IstBezeichner(std::string_view part) {
    if (part.empty() || !IstBuchstabe(part.front())) return false;
    for (char c : part)
        if (!IstBuchstabe(c) && !IstZiffer(c)) return false;
    return true;
}

// Empty parts are passed on too: "a..b" yields "a", "" and "b", and "a." yields "a" and "".
template <class Each> void ForEachPart(std::string_view name, Each each) {
    for (std::size_t start = 0;;) {
        const std::size_t dot = name.find('.', start);
        each(name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) return;
        start = dot + 1;
    }
}

// For example, O'Brien with a single quote gives 'O''Brien'.
std::string Quoted(std::string_view text, char quote) {
    std::string s(1, quote);
    for (char c : text) {
        s += c;
        if (c == quote) s += quote;
    }
    return s + quote;
}

} // namespace

// Quoting applies to every part once any part is not plain. "DKM.GST" stays as it is, while
// "DKM.GST Nr" becomes "DKM"."GST Nr".
std::string SqlName(std::string_view name) {
    bool plain = true;
    ForEachPart(name, [&](std::string_view part) { plain = plain && IstBezeichner(part); });
    if (plain) return std::string(name);
    std::string s;
    // After the first part s holds at least the two quotes, so the dot goes only before the second
    // and later parts.
    ForEachPart(name, [&](std::string_view part) { s += (s.empty() ? "" : ".") + Quoted(part, '"'); });
    return s;
}

std::string SqlLiteral(std::string_view value) {
    return Quoted(value, '\'');
}

// Up to 18 digits with an optional leading minus, which always fits a signed 64-bit integer.
// "51234" and "-7" stay bare; "12a", "-" and a 19-digit number become literals.
std::string KGWert(std::string_view kgNummer) {
    std::string_view digits = kgNummer;
    if (!digits.empty() && digits.front() == '-') digits.remove_prefix(1);
    bool integer = !digits.empty() && digits.size() <= 18;
    for (char c : digits) integer = integer && IstZiffer(c);
    return integer ? std::string(kgNummer) : SqlLiteral(kgNummer);
}

std::string KGListeSQL(std::string_view kg, std::string_view kgNummer, std::string_view kgName) {
    return "SELECT " + SqlName(kgNummer) + ", " + SqlName(kgName) + " FROM " + SqlName(kg);
}

// For example, fields KG and GNR with KG number 51234 and parcel "12%" give KG=51234 AND GNR LIKE
// '12%'. Wildcards typed by the user pass through the literal unchanged.
std::string GSTFilter(std::string_view gstKG, std::string_view gstNummer, std::string_view kgNummer,
                      std::string_view gstNr) {
    return SqlName(gstKG) + "=" + KGWert(kgNummer) + " AND " + SqlName(gstNummer) + " LIKE " +
           SqlLiteral(gstNr);
}

// Every non-summed column is also grouped on, so each row is one combination of number, long name,
// date and municipality with its area total.
std::string WidmungSQL(const TWidmungsFelder& f, std::string_view kgNummer, std::string_view gstNr) {
    const std::string kg = SqlName(f.kg), nummer = SqlName(f.nummer), bez = SqlName(f.bezLang),
                      datum = SqlName(f.vonDatum);
    return "SELECT " + nummer + "," + bez + ",Sum(" + SqlName(f.flaeche) + ") as Fläche," + datum + "," + kg +
           " FROM " + SqlName(f.wi) + " WHERE " + kg + "=" + KGWert(kgNummer) + " AND " + nummer + " LIKE " +
           SqlLiteral(gstNr) + " GROUP BY " + kg + "," + nummer + "," + bez + "," + datum;
}

std::string StrassenSQL(std::string_view adr, std::string_view strasseFeld) {
    const std::string strasse = SqlName(strasseFeld);
    return "SELECT DISTINCT " + strasse + " FROM " + SqlName(adr) + " ORDER BY " + strasse;
}

std::string HausnummernSQL(std::string_view adr, std::string_view strasseFeld,
                           std::string_view hausnummerFeld, std::string_view strasse) {
    const std::string hnr = SqlName(hausnummerFeld);
    return "SELECT DISTINCT " + hnr + " FROM " + SqlName(adr) + " WHERE " + SqlName(strasseFeld) + " = " +
           SqlLiteral(strasse) + " ORDER BY " + hnr;
}

std::string AdressFilter(std::string_view strasseFeld, std::string_view hausnummerFeld,
                         std::string_view strasse, std::string_view hausnummer) {
    return SqlName(strasseFeld) + " = " + SqlLiteral(strasse) + " AND " + SqlName(hausnummerFeld) + " = " +
           SqlLiteral(hausnummer);
}

// An exact, case-sensitive comparison against the six type names; any other spelling counts as a
// different data source.
bool IstQZGDODatenserver(std::string_view connectionType) {
    static constexpr std::array<std::string_view, 6> kTypes{"QZGDO.Access",      "QZGDO.GeoPackage",
                                                            "QZGDO.OracleMDSYS", "QZGDO.OracleO",
                                                            "QZGDO.OracleR",     "QZGDO.SQLServer"};
    for (std::string_view t : kTypes)
        if (t == connectionType) return true;
    return false;
}

char LikeWildcard(std::string_view connectionType) {
    return IstQZGDODatenserver(connectionType) ? '%' : '*';
}

// With a data-server connection the pattern reads 'ÖROP%', otherwise 'ÖROP*'. Rows without a
// legal-force date are left out, and the newest comes first.
std::string WidmungsStandSQL(std::string_view azTabelle, std::string_view connectionType) {
    return "select STICHTAG_RECHTSKRAFT, TYP, SUBTYP, PLANGRUNDLAGE, AZ  from " + SqlName(azTabelle) +
           " where TYP like 'ÖROP" + LikeWildcard(connectionType) +
           "' and STICHTAG_RECHTSKRAFT is not NULL order by STICHTAG_RECHTSKRAFT desc";
}

std::string DKMStandSQL(std::string_view azTabelle, std::string_view connectionType) {
    return "select STICHTAG_RECHTSKRAFT, TYP, SUBTYP, AZ  from " + SqlName(azTabelle) +
           " where TYP like 'DKM" + LikeWildcard(connectionType) + "' order by STICHTAG_RECHTSKRAFT desc";
}

} // namespace qz
