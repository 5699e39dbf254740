#pragma once
// Line portals and mirrors: the records the wall code stores for each one
// a pass sees, and the passes that render what lies behind them.

#include <cstdint>

#include "core/tarray.h"

struct line_t;

struct PortalDrawseg
{
	line_t *sourceLine = nullptr; // the line looked through
	// The portal's destination; the mirror line itself for a mirror; null
	// for a line without a usable portal.
	line_t *destLine = nullptr;
	int x1 = 0; // first screen column
	int x2 = 0; // end screen column
	int len = 0; // x2 - x1
	// Per column: the first and the last visible row, inclusive.
	TArray<int16_t> topClip;
	TArray<int16_t> bottomClip;
	bool isMirror = false;
};

// The portals the walks of the current render found, in order; emptied at
// the end of every top-level render.
template<> struct IsRelocatable<PortalDrawseg> : std::true_type {};

extern TArray<PortalDrawseg> WallPortals;

// Renders what is seen through the portal; depth counts the portals the
// view already went through.
void R_EnterPortal(PortalDrawseg *pds, int depth);
// Outlines the portal's area in red.
void R_HighlightPortal(PortalDrawseg *pds);
