#pragma once
// File paths. Paths from the system's settings and data may use "\" or "/"; every routine
// accepts both and writes "/". A path that begins with "/" is the system's own: there "\" is
// a character of a name (a folder may be named "a\b"), and it is kept.
#include <string>
#include <string_view>

namespace qz::rtl {

constexpr char PathDelim = '/';

// All "\" turned into "/"; a path that begins with "/" as it is.
std::string NormalizePath(std::string_view path);

// `path` with every occurrence of `search` replaced by `replacement` (case-sensitive, left to
// right, non-overlapping; an empty `search` replaces nothing), as a setting maps the folder of
// stored paths onto another. When a path of Windows origin becomes one beginning with "/" (a
// "\\server\share" mapped onto a mount point), the rest it brings keeps "\" as a delimiter and
// is written with "/"; the replacement is taken as given. Any other result is the plain text.
std::string ReplaceInPath(std::string_view path, std::string_view search, std::string_view replacement);

// The folder part with its trailing delimiter ("a/b/" of "a\b\c.txt"); empty without folder.
std::string ExtractFilePath(std::string_view path);
// The folder part without its trailing delimiter (but "/" for a file in the root).
std::string ExtractFileDir(std::string_view path);
// The name after the last delimiter.
std::string ExtractFileName(std::string_view path);
// The extension of the name from its last "." on (".txt"); empty when the name has none.
std::string ExtractFileExt(std::string_view path);
// The path with the extension replaced by `extension` (which brings its own ".").
std::string ChangeFileExt(std::string_view path, std::string_view extension);
std::string IncludeTrailingPathDelimiter(std::string_view path);
std::string ExcludeTrailingPathDelimiter(std::string_view path);

bool FileExists(std::string_view path); // an existing file that is not a folder
bool DirectoryExists(std::string_view path);
// Creates the folder and any missing parents; true when it exists afterwards.
bool ForceDirectories(std::string_view path);
bool DeleteFile(std::string_view path);

// The folder, with trailing delimiter, of the shared library (or program) that contains
// the code or data at `address`; empty when the loader does not know the address.
std::string LibraryFolder(const void* address);

// The folder for temporary files: TMPDIR when set, else /tmp; with trailing delimiter.
std::string TempFolder();

// Creates a new empty file named prefix + a unique part + suffix in `folder` (the
// temporary folder when empty), exclusively, so no other process can have it, and
// returns its path. Raises EInOutError when it cannot.
std::string CreateTempFile(std::string_view prefix, std::string_view suffix = {},
                           std::string_view folder = {});

} // namespace qz::rtl
