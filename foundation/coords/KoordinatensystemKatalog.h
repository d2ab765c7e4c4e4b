#pragma once
// The coordinate-system catalogue: the systems of the EPSG*.CSF files below a folder, with
// their names, codes, descriptions and extents, loaded through the host's coordinate-system
// object (CoCoordSystem), and systems given as projection text. Each system goes into a
// catalogue array (TArrayWithString of TKoordinatensystemEintrag) and, when one is given,
// as one row into a catalogue dataset laid out like GCoordSystem.
#include "foundation/arrays/TArrayWithString.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qz::dac {
class DataSet;
}

namespace qz::gmapi {
struct ICoordSystem;
}

namespace qz {

// An 8-bit string of at most N characters in the ANSI code page (Windows-1252), length
// byte first, as stored in the catalogue's records; read and set as UTF-8.
template <std::size_t N> struct TKurzString {
    uint8_t Laenge = 0;
    char Zeichen[N] = {};

    std::string Get() const;
    // Cut to N characters; a character the code page lacks becomes '?'.
    void Set(std::string_view utf8);
};

// One catalogue record (592 bytes, every field in its place in the array's storage).
struct TKoordinatensystemEintrag {
    TKurzString<38> Name;          // the system's identifier (the host's CSGUID)
    TKurzString<255> Beschreibung; // the system's name as the host shows it
    int32_t Code = -1;             // the EPSG code; -1 in an empty entry
    double RechtsMin = -999999999.0;
    double RechtsMax = 999999999.0;
    double HochMin = -999999999.0;
    double HochMax = 999999999.0;
    TKurzString<255> Text; // a second text: empty for systems from .CSF files
};
static_assert(sizeof(TKoordinatensystemEintrag) == 592);

// A .CSF file left out of a catalogue load, and why.
struct TUebersprungeneCSDatei {
    std::string Datei;
    std::string Grund;
};

// Loads every EPSG*.CSF file below `ordner` (SucheDateien: the folder's own files first,
// then its subfolders breadth-first; linked folders are not entered, so folder loops end).
// The code is the base name's rest after "EPSG"; a file whose rest is no integer is left
// out and reported in the result, the others load. When the code is 0 and `filter` is not
// empty the file is passed over. Each file loaded appends an entry (extents from the
// side file, LeseCSGrenzen) to `katalog` and, when `tabelle` is given, a row: column 0 the
// name, 1 the host's value 1 as integer, 2 the description, each further column the value
// of its position (a value the column does not take leaves it empty).
// Errors of the host object (a file it cannot load) end the load and pass to the caller.
std::vector<TUebersprungeneCSDatei> LadeCSKatalog(std::string_view ordner, dac::DataSet* tabelle,
                                                  TArrayWithString& katalog, std::string_view filter);

// Resets the extents to their defaults, then reads `pfadOhneEndung` + ".txt" when it
// exists: lines of key TAB value, keys XMIN, XMAX, YMIN, YMAX in any letter case, values
// by the process format settings. Other lines are passed over; a value that is no number
// ends the reading, keeping what was read before.
void LeseCSGrenzen(std::string_view pfadOhneEndung, TKoordinatensystemEintrag& eintrag);

// Loads projection text (WKT) into the host's coordinate-system object: as text when the
// object takes text, else by way of a temporary .prj file that only this call can have and
// that is deleted afterwards. A failure raises EOleException with the object's reason; no
// message names the temporary file.
void LadeProjektion(gmapi::ICoordSystem& objekt, std::string_view projektion);

// Loads a system from projection text (WKT) through the host object (LadeProjektion). With
// a dataset, appends and posts a row: column 0 the entry's name, 1 the value 1, 2 the entry's
// description, 3 `text2`, further columns the values of their positions, and VerticalDatum 0.
// A text the object cannot read raises before anything is appended.
void LadeCSAusPrj(const TKoordinatensystemEintrag& eintrag, std::string_view projektion,
                  std::string_view text2, dac::DataSet* tabelle);

// The first entry whose name is exactly `name`, else an empty entry (code -1, default extents).
void SucheCSName(const TArrayWithString& katalog, std::string_view name, TKoordinatensystemEintrag& eintrag);
// The name of the first entry with that code; empty when none has it.
std::string SucheCSCode(const TArrayWithString& katalog, int32_t code);

// The first entry with that code, else an empty entry (code -1, default extents), which
// callers test by its code or take for its extents.
void SucheCSEpsg(const TArrayWithString& katalog, int32_t code, TKoordinatensystemEintrag& eintrag);

// How much of a .PRJ file is read to find its first line that is not empty.
constexpr std::size_t kPrjLeseGrenze = 64 * 1024;

// Appends an entry for every EPSG*.PRJ file below `ordner` (found as LadeCSKatalog finds
// its files): code from the base name after "EPSG", extents from the side file, the file's
// path as the entry's text field, no name, and as description the quoted name of the
// projection text's first line that is not empty (PROJCS["X", ... gives X); that line is
// the entry's string. Only the first kPrjLeseGrenze bytes of a file are read, so a line
// is cut there; a file that cannot be read gives an empty line. A file whose base name has
// no integer after "EPSG" is left out and reported in the result, the others load.
std::vector<TUebersprungeneCSDatei> LadeCSKatalogPrj(std::string_view ordner, TArrayWithString& katalog);

} // namespace qz
