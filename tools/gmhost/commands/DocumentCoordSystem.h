#pragma once
// The coordinate system a workspace gives the document: the system its map view shows and
// the commands' transform pipes move geometries into.
#include "host/application/Document.h"
#include "tools/gmhost/workspace/WorkspaceFile.h"

namespace qz::gmhost {

// Loads the declared system into the document's coordinate-system manager. Raises
// qz::Exception when PROJ knows no such EPSG system or the file cannot be read as one.
void SetDocumentCoordSystem(host::TGMDocument& document, const CoordSystemDecl& decl);

} // namespace qz::gmhost
