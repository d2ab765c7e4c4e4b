#pragma once
// The world file ("header") of a raster image as the image form reads it: six numbers
// separated by blanks, carriage returns or line feeds (tabs are no separators), "." as the
// decimal separator; the image's corners from them; the world file that belongs to an image.
//
// The six values: 1 pixel size in x, 2 and 3 rotation terms, 4 pixel size in y, 5 and 6
// easting and northing of the centre of the upper-left pixel.
#include "platform/rtl/Exception.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace qz {

class EHeaderUngueltig : public Exception {
public:
    EHeaderUngueltig() : Exception("Falsches Format der Header-Datei!") {}
};

// A world file holds six short numbers; anything longer is not one, and is not read whole.
inline constexpr std::size_t cMaxHeaderGroesse = 64 * 1024;

using THeaderWerte = std::array<double, 6>;

// The token at Pos: blanks skipped, characters up to a blank, CR or LF collected, then every
// following blank, CR and LF skipped; Pos moves past them. Empty at the end of the text.
std::string NaechstesHeaderToken(std::string_view text, std::size_t& pos);

// The six values of a world file's text. An empty text raises EHeaderUngueltig; a token that
// is no number (a missing sixth one included) raises the conversion error.
THeaderWerte LeseHeaderText(std::string_view text);
// The same for a file, read at most cMaxHeaderGroesse bytes: a larger file raises
// EHeaderUngueltig, one that cannot be read EInOutError.
THeaderWerte LeseHeaderDatei(const std::string& path);

// The outer corners of the upper-left and the lower-right pixel of an image of Width × Height
// pixels, from all six values (rotated and non-square pixels included).
struct TBildEcken {
    double linksObenX = 0, linksObenY = 0, rechtsUntenX = 0, rechtsUntenY = 0;
};
TBildEcken BerechneBildEcken(const THeaderWerte& w, long width, long height);

// The extension of a file after its last "." (the whole of it, "tifw"); empty without one.
std::string HeaderEndung(std::string_view path);
// The image's path with its extension replaced by Extension; empty for an image without one.
std::string BildMitEndung(std::string_view imagePath, std::string_view extension);
// The world file's name derived from the image's extension: its first and last letter and
// "w" (.tif gives .tfw, .jpg and .jpeg .jgw); empty for an image without extension.
std::string AbgeleiteterHeaderName(std::string_view imagePath);
// The file of that name in its folder without regard to letter case: Path itself when it
// exists, else the first entry whose name equals its name ignoring case, else empty.
std::string FindeDateiOhneCase(std::string_view path);

} // namespace qz
