#pragma once
// The error box the topology forms show a table in when its metadata cannot be read, and
// the form's combo box as the utility routines' combo fillers see it.
#include "commands/support/VclGMComboBox.h"

#include <exception>

namespace qz {

// The application's standard error box.
void ZeigeFehler(const std::exception& e);

} // namespace qz
