#include "commands/support/GMFormOwner.h"

namespace qz {

// A window still holding its owner while the owner goes sees no parent rather than a handle
// that may already name another window.
TGMFormOwner::~TGMFormOwner() {
    FParentWindowHdl = 0;
}

} // namespace qz
