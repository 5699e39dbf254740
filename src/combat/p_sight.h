#pragma once
// Sight checks between actors.

// Resets the sight-check statistics; full also the totals.
void P_ResetSightCounters(bool full);
