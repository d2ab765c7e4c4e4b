#pragma once
// The rows of a relational _SDOGEOM table as the row reader walks them: one row at a time,
// columns found by name and read by position, each value a number or NULL. The data server
// hands over its query; tests, the fuzzer and the benchmarks hand over plain rows.
#include "platform/dac/DataSet.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

// Kinds of element, the high 16 bits of a row's GDO_ATTRIBUTES (the low 16 bits name the
// header element a member belongs to). Without them SDO_ETYPE tells point, line or ring.
namespace GDOAttributArt {
inline constexpr int32_t Keine = 0;
inline constexpr int32_t Punkt = 1;
inline constexpr int32_t Linie = 3;
inline constexpr int32_t Ring = 4;
inline constexpr int32_t Sammlung = 6;
inline constexpr int32_t Umring = 7;
inline constexpr int32_t Bogen = 9;
inline constexpr int32_t VerbundLinie = 10;
inline constexpr int32_t VerbundRing = 11;
inline constexpr int32_t Textpunkt = 12;
} // namespace GDOAttributArt

class TSDOZeilen {
public:
    virtual ~TSDOZeilen() = default;
    // The position of the column of that name (letter case ignored); -1 when there is none.
    virtual int32_t Spalte(std::string_view Name) const = 0;
    virtual bool Eof() const = 0;
    virtual void Next() = 0;
    // The value in column Spalte of the current row; nothing for NULL.
    virtual std::optional<double> Wert(int32_t Spalte) const = 0;
};

// The rows of an open dataset, from its current row on.
class TSDODatenZeilen : public TSDOZeilen {
public:
    explicit TSDODatenZeilen(dac::DataSet& DataSet) : FDataSet(DataSet) {}
    int32_t Spalte(std::string_view Name) const override;
    bool Eof() const override { return FDataSet.Eof(); }
    void Next() override { FDataSet.Next(); }
    std::optional<double> Wert(int32_t Spalte) const override;

private:
    dac::DataSet& FDataSet;
};

// Rows given as they are.
class TSDOZeilenListe : public TSDOZeilen {
public:
    using Zeile = std::vector<std::optional<double>>;

    TSDOZeilenListe(std::vector<std::string> Spalten, std::vector<Zeile> Zeilen)
        : FSpalten(std::move(Spalten)), FZeilen(std::move(Zeilen)) {}
    int32_t Spalte(std::string_view Name) const override;
    bool Eof() const override { return FPos >= FZeilen.size(); }
    void Next() override { ++FPos; }
    // A row shorter than the columns holds NULL in the columns it lacks.
    std::optional<double> Wert(int32_t Spalte) const override;
    void First() { FPos = 0; }

private:
    std::vector<std::string> FSpalten;
    std::vector<Zeile> FZeilen;
    std::size_t FPos = 0;
};

} // namespace qz
