#pragma once
// World files: the six numbers beside a raster image that place it on the map.
//
// The placement is a 4 × 4 matrix in row-major order, m0..m15, with X = m0·u + m1·v + m3
// and Y = m4·u + m5·v + m7 for column u and row v counted upwards (v = −row). The file
// holds m0, m4, −m1, −m5, m3, m7, one per line.
#include <span>
#include <string>
#include <string_view>

namespace qz {

// The image's folder and name with the extension made of the 2nd and 4th characters of
// the image's extension (counting its ".") and "w": .tif gives .tfw, .jpg .jgw.
std::string WorldFileName(std::string_view imagePath);

// Whether the world file (and any shortcut) of an image named inside a stored value may be
// written: only for an image that exists as a regular file under an absolute path without
// "." or ".." steps, so that a value cannot steer a write elsewhere.
bool IstErlaubteBilddatei(const std::string& Datei);

// Writes (or overwrites) the world file of the image, ten decimals and "." in each
// number, lines ending in CR LF. Raises EInOutError when the file cannot be written.
void SchreibeWorldFile(std::string_view imagePath, std::span<const double, 16> matrix);

// Reads a world file: the six numbers from its first six non-empty lines (a line of
// blanks is not empty), m10 and m15 1.0, the other cells 0.0. A file with fewer lines
// raises "Fehlerhaftes World-File!"; a line that is no number, blanks only included,
// raises EConvertError. When the file does not exist, m0, m1,
// m3, m4, m5, m7, m10 and m15 are 1.0 and the rest 0.0.
void LeseWorldFile(std::string_view worldFilePath, std::span<double, 16> matrix);

// LeseWorldFile on the world file of an image.
void LeseWorldFileZuBild(std::string_view imagePath, std::span<double, 16> matrix);

} // namespace qz
