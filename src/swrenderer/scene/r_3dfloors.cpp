// The 3D-floor heights, clip copies and skybox levels. The walk of each pass
// adds to them, and the masked pass and error recovery empty them.

#include "swrenderer/scene/r_3dfloors.h"

#include <algorithm>

#include "core/calltrace.h"
#include "mapspecials/p_3dfloors.h"
#include "swrenderer/scene/r_segs.h"
#include "swrenderer/scene/r_utility.h"

// Keeps the 3D-floor heights met in a pass as a doubly linked list sorted upward from height_top
// to height_cur, with height_max one less than its length and -1 when empty. R_3D_NewClip
// snapshots floorclip and ceilingclip for fakeFloor, which must be set, and points that floor at
// the copy; R_3D_ResetClip frees every copy and clears those pointers. R_3D_EnterSkybox pushes the
// height list and starts an empty one, and each R_3D_LeaveSkybox pops what the matching enter
// pushed.
HeightLevel *height_top;
HeightLevel *height_cur;
int height_max = -1;
ClipStack *clip_top;
ClipStack *clip_cur;
TArray<HeightStack> toplist;
int CurrentSkybox;
int fake3D;
int fakeActive;
F3DFloor *fakeFloor;
int fakeAlpha;
double sclipTop;
double sclipBottom;
CVAR(Int, r_3dfloors, 1, 0)

static_assert(sizeof(ClipStack::floorclip) == sizeof(floorclip), "a clip copy holds every column");

void R_3D_AddHeight(secplane_t *add, sector_t *sec)
{
	// The height is taken under the eye; it is kept only when it lies strictly between the
	// sector's floor and ceiling at the sector's centre spot.
	const double height = add->ZatPoint(ViewPos.X, ViewPos.Y);
	const DVector2 &spot = sec->centerspot;
	if (height >= sec->ceilingplane.ZatPoint(spot.X, spot.Y) || height <= sec->floorplane.ZatPoint(spot.X, spot.Y))
		return;

	fakeActive = 1;
	if (height_max < 0)
	{
		height_top = height_cur = new HeightLevel{height, nullptr, nullptr}; // owned by the list
		height_max = 0;
		return;
	}
	HeightLevel *near = height_top;
	// Stops at the first level not below the new height, so an equal height is dropped and a lower
	// one is linked in front. For example, adding 20 to 10, 30 links it between them and
	// height_max goes from 1 to 2.
	while (near != nullptr && near->height < height)
		near = near->next;
	if (near != nullptr)
	{
		if (near->height == height)
			return;
		HeightLevel *level = new HeightLevel{height, near->prev, near};
		if (near->prev != nullptr)
			near->prev->next = level;
		else
			height_top = level;
		near->prev = level;
	}
	else
	{
		HeightLevel *level = new HeightLevel{height, height_cur, nullptr};
		height_cur->next = level;
		height_cur = level;
	}
	height_max++;
}

void R_3D_DeleteHeights()
{
	CallTrace.Note("R_3D_DeleteHeights");
	while (height_top != nullptr)
	{
		HeightLevel *next = height_top->next;
		delete height_top;
		height_top = next;
	}
	height_cur = nullptr;
	height_max = -1;
}

void R_3D_NewClip()
{
	ClipStack *copy = new ClipStack; // owned by the clip list
	std::copy(floorclip, floorclip + MAXWIDTH, copy->floorclip);
	std::copy(ceilingclip, ceilingclip + MAXWIDTH, copy->ceilingclip);
	copy->ffloor = fakeFloor;
	copy->next = nullptr;
	fakeFloor->floorClip = copy->floorclip;
	fakeFloor->ceilingClip = copy->ceilingclip;
	if (clip_top == nullptr)
		clip_top = copy;
	else
		clip_cur->next = copy;
	clip_cur = copy;
}

void R_3D_ResetClip()
{
	CallTrace.Note("R_3D_ResetClip");
	while (clip_top != nullptr)
	{
		ClipStack *next = clip_top->next;
		// Cleared so no 3D floor keeps a pointer to a freed copy.
		clip_top->ffloor->floorClip = nullptr;
		clip_top->ffloor->ceilingClip = nullptr;
		delete clip_top;
		clip_top = next;
	}
	clip_cur = nullptr;
}

void R_3D_EnterSkybox()
{
	toplist.Push(HeightStack{height_top, height_cur, height_max});
	height_top = height_cur = nullptr;
	height_max = -1;
	CurrentSkybox++;
	CallTrace.Note("R_3D_EnterSkybox %d", CurrentSkybox);
}

void R_3D_LeaveSkybox()
{
	HeightStack saved{nullptr, nullptr, -1};
	if (toplist.Size() > 0)
		toplist.Pop(saved);
	height_top = saved.height_top;
	height_cur = saved.height_cur;
	height_max = saved.height_max;
	CurrentSkybox--;
	CallTrace.Note("R_3D_LeaveSkybox %d", CurrentSkybox);
}
