#pragma once
// What no temporal edit may break, whichever road it takes: SYSVON_DATUM goes with VON_DATUM
// and SYSBIS_DATUM with BIS_DATUM (so a row's versions never overlap in system time where they
// do not in valid time), no dependent row without its main row, no main row without its
// attribute row.
#include "tests/core/orvadaedit/OrvadaServer.h"

#include <gtest/gtest.h>

#include <string>

namespace qz::test {

inline void CheckInvariants(OrvadaServer& s) {
    for (const char* t : {"GEBAEUDE", "GEBAEUDE_ATT", "GEBAEUDE_GEOM", "GEBAEUDE_GEOM2", "GEBAEUDE_EIG"}) {
        EXPECT_EQ(0, s.Count("SELECT count(*) FROM " + s.T(t) + " WHERE SYSBIS_DATUM IS NOT BIS_DATUM")) << t;
        EXPECT_EQ(0, s.Count("SELECT count(*) FROM " + s.T(t) + " WHERE SYSVON_DATUM IS NOT VON_DATUM")) << t;
    }
    for (const char* t : {"GEBAEUDE_ATT", "GEBAEUDE_GEOM", "GEBAEUDE_GEOM2", "GEBAEUDE_EIG", "GEBAEUDE_ADR"})
        EXPECT_EQ(0, s.Count("SELECT count(*) FROM " + s.T(t) + " WHERE GEBAEUDE NOT IN (SELECT ID FROM " +
                             s.T("GEBAEUDE") + ")"))
            << "orphan rows in " << t;
    EXPECT_EQ(0, s.Count("SELECT count(*) FROM " + s.T("GEBAEUDE") +
                         " WHERE ID NOT IN (SELECT GEBAEUDE FROM " + s.T("GEBAEUDE_ATT") + ")"))
        << "orphan main rows";
}

} // namespace qz::test
