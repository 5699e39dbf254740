// A subsector's mini-BSP: its own segs and the polyobject pieces linked into
// it, split by one node builder kept for the program's life, so the renderer
// draws the pieces in order.

#include "core/calltrace.h"
#include "gameflow/g_level.h"
#include "maploader/nodebuild.h"
#include "maploader/r_defs.h"
#include "mapspecials/po_man.h"

namespace
{

// The builder's view of the level: pointed at the current arrays before
// every build.
FNodeBuilder::FLevel PolyNodeLevel;
FNodeBuilder PolyNodeBuilder(PolyNodeLevel);

} // namespace

void subsector_t::BuildPolyBSP()
{
	CallTrace.Note("BuildPolyBSP");
	PolyNodeLevel.Sides = level.sides.Data();
	PolyNodeLevel.NumSides = int(level.sides.Size());
	PolyNodeLevel.Lines = level.lines.Data();
	PolyNodeLevel.NumLines = int(numsegs);
	PolyNodeBuilder.Clear();
	PolyNodeBuilder.AddSegs(firstseg, int(numsegs));
	for (FPolyNode *piece = polys; piece != nullptr; piece = piece->nextInLeaf)
		PolyNodeBuilder.AddPolySegs(piece->segments.Data(), int(piece->segments.Size()));
	PolyNodeBuilder.BuildMini(false);
	if (BSP == nullptr)
		BSP = new FMiniBSP; // owned by this subsector, freed with the level
	PolyNodeBuilder.ExtractMini(BSP);
	for (subsector_t &sub : BSP->Subsectors)
		sub.sector = sector;
}
