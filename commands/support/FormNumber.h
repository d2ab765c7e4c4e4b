#pragma once
// A number a form shows as its default: written with the process's format settings, so that
// the form reads its own default back whatever the user's locale.
#include <string>

namespace qz {

// `value` with `decimals` digits after the decimal separator: 0.0001 with 4 decimals is
// "0,0001" under German settings and "0.0001" under English or Swiss ones.
std::string FormNumber(double value, int decimals);

} // namespace qz
