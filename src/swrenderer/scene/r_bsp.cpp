// Until the walk exists a pass finds no walls: each step only notes its
// call, so that a frame's order can be read back.

#include "swrenderer/scene/r_bsp.h"

#include "core/calltrace.h"

subsector_t *InSubsector;
bool r_fakingunderwater;
CVAR(Bool, r_drawflat, false, 0)

void R_ClearClipSegs(int16_t left, int16_t right)
{
	CallTrace.Note("R_ClearClipSegs %d %d", left, right);
}

void R_ClearDrawSegs()
{
	CallTrace.Note("R_ClearDrawSegs");
}

void R_RenderBSPNode(void *node)
{
	CallTrace.Note("R_RenderBSPNode %s", node != nullptr ? "root" : "none");
}

sector_t *R_FakeFlat(sector_t *sec, sector_t *, int *, int *, bool back)
{
	CallTrace.Note("R_FakeFlat %d", int(back));
	return sec;
}
