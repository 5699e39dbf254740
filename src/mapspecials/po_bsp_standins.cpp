// Until polyobjects are linked into the subsectors they cover, no polyobject
// adds segs to a subsector's tree: its mini-BSP is the subsector's own segs
// in one leaf. The call is noted in the renderer's call trace.

#include "core/calltrace.h"
#include "maploader/nodebuild.h"
#include "maploader/r_defs.h"

void subsector_t::BuildPolyBSP()
{
	CallTrace.Note("BuildPolyBSP");
	if (BSP == nullptr)
		BSP = new FMiniBSP; // owned by this subsector, freed with the level
	BSP->Nodes.Clear();
	BSP->Verts.Clear();
	BSP->Segs.Clear();
	BSP->Subsectors.Clear();
	for (uint32_t i = 0; i < numsegs; i++)
		BSP->Segs.Push(firstseg[i]);
	subsector_t leaf;
	leaf.sector = sector;
	leaf.render_sector = render_sector;
	leaf.firstseg = BSP->Segs.Size() > 0 ? &BSP->Segs[0] : nullptr;
	leaf.numsegs = numsegs;
	leaf.flags = flags;
	BSP->Subsectors.Push(leaf);
	for (seg_t &seg : BSP->Segs)
		seg.subsector = &BSP->Subsectors[0];
	BSP->bDirty = false;
}
