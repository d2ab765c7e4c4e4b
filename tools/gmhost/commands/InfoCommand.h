#pragma once
// `gmhost info FILE.gpkg [--count-views]`: every feature class of the file as the data
// server describes it through GDO, in the manner of `ogrinfo -so`: geometry type, coordinate
// system, key field, record count, and the fields with their GDO types.
//
// The catalogue is read once (the metadata tables, the table definitions, the store's own
// list of tables and views), so the listing takes time in step with the number of classes.
// A view's records are counted only with --count-views: counting runs the view, which may
// take any time. A class whose table the file lacks is named as missing; a class whose count
// cannot be read says why, and the other classes are listed all the same. Each class is
// written out as soon as it is read.
#include <string>
#include <vector>

namespace qz::gmhost {

// `args` are the words after "info". Exit code 0 listed, 1 a failure (reported on standard
// error), 2 a wrong command line.
int RunInfo(const std::vector<std::string>& args);

} // namespace qz::gmhost
