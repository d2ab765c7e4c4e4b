/*
 * Gives the two row sources their column lookup and value reading: a query's fields, or a list of
 * named columns with rows. Column names match without regard to ASCII case, and a name not found
 * gives -1. A NULL field reads as nothing.
 */
#include "backends/oracle/geometry/SDOZeilen.h"

#include "platform/dac/Field.h"

namespace qz {

namespace {

// Lengths are compared first; only a to z fold to upper case, so any other byte must match
// exactly.
bool GleichOhneCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto gross = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
        if (gross(a[i]) != gross(b[i])) return false;
    }
    return true;
}

} // namespace

int32_t TSDODatenZeilen::Spalte(std::string_view Name) const {
    for (std::size_t i = 0; i < FDataSet.FieldCount(); ++i)
        if (GleichOhneCase(FDataSet.Fields(i).FieldName(), Name)) return static_cast<int32_t>(i);
    return -1;
}

std::optional<double> TSDODatenZeilen::Wert(int32_t Spalte) const {
    const dac::Field& f = FDataSet.Fields(static_cast<std::size_t>(Spalte));
    if (f.IsNull()) return std::nullopt;
    return f.AsFloat();
}

int32_t TSDOZeilenListe::Spalte(std::string_view Name) const {
    for (std::size_t i = 0; i < FSpalten.size(); ++i)
        if (GleichOhneCase(FSpalten[i], Name)) return static_cast<int32_t>(i);
    return -1;
}

std::optional<double> TSDOZeilenListe::Wert(int32_t Spalte) const {
    const Zeile& z = FZeilen[FPos];
    // A negative column, or one beyond a short row, reads as NULL rather than failing.
    if (Spalte < 0 || static_cast<std::size_t>(Spalte) >= z.size()) return std::nullopt;
    return z[static_cast<std::size_t>(Spalte)];
}

} // namespace qz
