// The special vocabulary and the one entry that runs a special.

#include "mapspecials/p_lnspec.h"
#include "mapspecials/p_effectspecials.h"
#include "mapspecials/p_gamespecials.h"
#include "mapspecials/p_moverspecials.h"
#include "mapspecials/p_platspecials.h"
#include "mapspecials/p_polyteleportspecials.h"
#include "mapspecials/p_propertyspecials.h"
#include "mapspecials/p_thingspecials.h"

#include <strings.h>

#include <array>
#include <utility>

// Kept in name order (any case) for the binary search of P_FindLineSpecial;
// a test proves the order. Map-only specials have -1 as their least count
// for scripts.
const FLineSpecial LineSpecialNames[255] = {
	{ "ACS_Execute", 80, 1, 5, 5 },
	{ "ACS_ExecuteAlways", 226, 1, 5, 5 },
	{ "ACS_ExecuteWithResult", 84, 1, 5, 5 },
	{ "ACS_LockedExecute", 83, 5, 5, 5 },
	{ "ACS_LockedExecuteDoor", 85, 5, 5, 5 },
	{ "ACS_Suspend", 81, 2, 2, 2 },
	{ "ACS_Terminate", 82, 2, 2, 2 },
	{ "Autosave", 15, 0, 0, 0 },
	{ "Ceiling_CrushAndRaise", 42, 3, 4, 4 },
	{ "Ceiling_CrushAndRaiseA", 196, 4, 5, 5 },
	{ "Ceiling_CrushAndRaiseDist", 168, 3, 5, 5 },
	{ "Ceiling_CrushAndRaiseSilentA", 197, 4, 5, 5 },
	{ "Ceiling_CrushAndRaiseSilentDist", 104, 3, 5, 5 },
	{ "Ceiling_CrushRaiseAndStay", 45, 3, 4, 4 },
	{ "Ceiling_CrushRaiseAndStayA", 195, 4, 5, 5 },
	{ "Ceiling_CrushRaiseAndStaySilA", 255, 4, 5, 5 },
	{ "Ceiling_CrushStop", 44, 1, 2, 2 },
	{ "Ceiling_LowerAndCrush", 43, 3, 4, 4 },
	{ "Ceiling_LowerAndCrushDist", 97, 3, 5, 5 },
	{ "Ceiling_LowerByTexture", 269, 2, 4, 4 },
	{ "Ceiling_LowerByValue", 40, 3, 5, 5 },
	{ "Ceiling_LowerByValueTimes8", 199, 3, 5, 5 },
	{ "Ceiling_LowerInstant", 193, 3, 5, 5 },
	{ "Ceiling_LowerToFloor", 254, 2, 4, 5 },
	{ "Ceiling_LowerToHighestFloor", 192, 2, 4, 5 },
	{ "Ceiling_LowerToLowest", 253, 2, 4, 4 },
	{ "Ceiling_LowerToNearest", 264, 2, 4, 4 },
	{ "Ceiling_MoveToValue", 47, 3, 5, 5 },
	{ "Ceiling_MoveToValueAndCrush", 280, 4, 5, 5 },
	{ "Ceiling_MoveToValueTimes8", 69, 4, 5, 5 },
	{ "Ceiling_RaiseByTexture", 268, 2, 3, 3 },
	{ "Ceiling_RaiseByValue", 41, 3, 4, 4 },
	{ "Ceiling_RaiseByValueTimes8", 198, 3, 4, 4 },
	{ "Ceiling_RaiseInstant", 194, 3, 4, 4 },
	{ "Ceiling_RaiseToHighest", 262, 2, 3, 3 },
	{ "Ceiling_RaiseToHighestFloor", 266, 2, 3, 3 },
	{ "Ceiling_RaiseToLowest", 265, 2, 3, 3 },
	{ "Ceiling_RaiseToNearest", 252, 2, 3, 3 },
	{ "Ceiling_Stop", 276, 1, 1, 1 },
	{ "Ceiling_ToFloorInstant", 267, 1, 3, 4 },
	{ "Ceiling_ToHighestInstant", 263, 1, 3, 3 },
	{ "Ceiling_Waggle", 38, 5, 5, 5 },
	{ "ChangeCamera", 237, 3, 3, 3 },
	{ "ChangeSkill", 179, 1, 1, 1 },
	{ "ClearForceField", 34, 1, 1, 1 },
	{ "DamageThing", 73, 1, 2, 2 },
	{ "Door_Animated", 14, 4, 4, 4 },
	{ "Door_AnimatedClose", 274, 4, 4, 4 },
	{ "Door_Close", 10, 2, 3, 3 },
	{ "Door_CloseWaitOpen", 249, 3, 4, 4 },
	{ "Door_LockedRaise", 13, 4, 5, 5 },
	{ "Door_Open", 11, 2, 3, 3 },
	{ "Door_Raise", 12, 3, 4, 4 },
	{ "Door_WaitClose", 106, 4, 5, 5 },
	{ "Door_WaitRaise", 105, 4, 5, 5 },
	{ "Elevator_LowerToNearest", 247, 2, 2, 2 },
	{ "Elevator_MoveToFloor", 246, 2, 2, 2 },
	{ "Elevator_RaiseToNearest", 245, 2, 2, 2 },
	{ "Exit_Normal", 243, 1, 1, 1 },
	{ "Exit_Secret", 244, 1, 1, 1 },
	{ "ExtraFloor_LightOnly", 50, -1, -1, 2 },
	{ "Floor_CrushStop", 46, 1, 1, 1 },
	{ "Floor_Donut", 250, 3, 3, 3 },
	{ "Floor_LowerByTexture", 261, 2, 3, 3 },
	{ "Floor_LowerByValue", 20, 3, 4, 4 },
	{ "Floor_LowerByValueTimes8", 36, 3, 4, 4 },
	{ "Floor_LowerInstant", 66, 3, 4, 4 },
	{ "Floor_LowerToHighest", 242, 3, 4, 4 },
	{ "Floor_LowerToHighestEE", 256, 2, 3, 3 },
	{ "Floor_LowerToLowest", 21, 2, 3, 3 },
	{ "Floor_LowerToLowestCeiling", 258, 2, 3, 3 },
	{ "Floor_LowerToLowestTxTy", 241, 2, 2, 2 },
	{ "Floor_LowerToNearest", 22, 2, 3, 3 },
	{ "Floor_MoveToValue", 37, 3, 4, 5 },
	{ "Floor_MoveToValueAndCrush", 279, 4, 5, 5 },
	{ "Floor_MoveToValueTimes8", 68, 4, 5, 5 },
	{ "Floor_RaiseAndCrush", 28, 3, 4, 4 },
	{ "Floor_RaiseAndCrushYelk", 99, 3, 4, 4 },
	{ "Floor_RaiseByTexture", 240, 2, 4, 4 },
	{ "Floor_RaiseByValue", 23, 3, 5, 5 },
	{ "Floor_RaiseByValueTimes8", 35, 3, 5, 5 },
	{ "Floor_RaiseByValueTxTy", 239, 3, 3, 3 },
	{ "Floor_RaiseInstant", 67, 3, 5, 5 },
	{ "Floor_RaiseToCeiling", 259, 2, 4, 5 },
	{ "Floor_RaiseToHighest", 24, 2, 5, 5 },
	{ "Floor_RaiseToLowest", 257, 1, 3, 3 },
	{ "Floor_RaiseToLowestCeiling", 238, 2, 4, 5 },
	{ "Floor_RaiseToNearest", 25, 2, 4, 4 },
	{ "Floor_Stop", 275, 1, 1, 1 },
	{ "Floor_ToCeilingInstant", 260, 1, 3, 4 },
	{ "Floor_TransferNumeric", 236, 1, 1, 1 },
	{ "Floor_TransferTrigger", 235, 1, 1, 1 },
	{ "Floor_Waggle", 138, 5, 5, 5 },
	{ "FloorAndCeiling_LowerByValue", 95, 3, 3, 3 },
	{ "FloorAndCeiling_LowerRaise", 251, 3, 4, 4 },
	{ "FloorAndCeiling_RaiseByValue", 96, 3, 3, 3 },
	{ "ForceField", 33, 0, 0, 0 },
	{ "Generic_Ceiling", 201, 5, 5, 5 },
	{ "Generic_Crusher", 205, 5, 5, 5 },
	{ "Generic_Crusher2", 169, 5, 5, 5 },
	{ "Generic_Door", 202, 5, 5, 5 },
	{ "Generic_Floor", 200, 5, 5, 5 },
	{ "Generic_Lift", 203, 5, 5, 5 },
	{ "Generic_Stairs", 204, 5, 5, 5 },
	{ "GlassBreak", 49, 0, 1, 2 },
	{ "HealThing", 248, 1, 2, 2 },
	{ "Light_ChangeToValue", 112, 2, 2, 2 },
	{ "Light_Fade", 113, 3, 3, 3 },
	{ "Light_Flicker", 115, 3, 3, 3 },
	{ "Light_ForceLightning", 109, 1, 1, 1 },
	{ "Light_Glow", 114, 4, 4, 4 },
	{ "Light_LowerByValue", 111, 2, 2, 2 },
	{ "Light_MaxNeighbor", 234, 1, 1, 1 },
	{ "Light_MinNeighbor", 233, 1, 1, 1 },
	{ "Light_RaiseByValue", 110, 2, 2, 2 },
	{ "Light_Stop", 117, 1, 1, 1 },
	{ "Light_Strobe", 116, 5, 5, 5 },
	{ "Light_StrobeYelk", 232, 3, 3, 3 },
	{ "Line_AlignCeiling", 183, 2, 2, 2 },
	{ "Line_AlignFloor", 184, 2, 2, 2 },
	{ "Line_Horizon", 9, -1, 0, 0 },
	{ "Line_Mirror", 182, -1, 0, 0 },
	{ "Line_SetBlocking", 55, 3, 3, 3 },
	{ "Line_SetIdentification", 121, -1, -1, 5 },
	{ "Line_SetPortal", 156, -1, -1, 4 },
	{ "Line_SetPortalTarget", 107, 2, 2, 2 },
	{ "Line_SetTextureOffset", 53, 5, 5, 5 },
	{ "Line_SetTextureScale", 56, 5, 5, 5 },
	{ "NoiseAlert", 173, 2, 2, 2 },
	{ "Pillar_Build", 29, 3, 3, 3 },
	{ "Pillar_BuildAndCrush", 94, 4, 5, 5 },
	{ "Pillar_Open", 30, 4, 4, 4 },
	{ "Plane_Align", 181, -1, -1, 3 },
	{ "Plane_Copy", 118, -1, -1, 5 },
	{ "Plat_DownByValue", 63, 4, 4, 4 },
	{ "Plat_DownWaitUpStay", 62, 3, 3, 3 },
	{ "Plat_DownWaitUpStayLip", 206, 4, 5, 5 },
	{ "Plat_PerpetualRaise", 60, 3, 3, 3 },
	{ "Plat_PerpetualRaiseLip", 207, 4, 4, 4 },
	{ "Plat_RaiseAndStayTx0", 228, 2, 3, 3 },
	{ "Plat_Stop", 61, 1, 2, 2 },
	{ "Plat_ToggleCeiling", 231, 1, 1, 1 },
	{ "Plat_UpByValue", 65, 4, 4, 4 },
	{ "Plat_UpByValueStayTx", 230, 3, 3, 3 },
	{ "Plat_UpNearestWaitDownStay", 172, 3, 3, 3 },
	{ "Plat_UpWaitDownStay", 64, 3, 3, 3 },
	{ "PointPush_SetForce", 227, -1, -1, 4 },
	{ "Polyobj_DoorSlide", 8, 5, 5, 5 },
	{ "Polyobj_DoorSwing", 7, 4, 4, 4 },
	{ "Polyobj_ExplicitLine", 5, -1, -1, 5 },
	{ "Polyobj_Move", 4, 4, 4, 4 },
	{ "Polyobj_MoveTimes8", 6, 4, 4, 4 },
	{ "Polyobj_MoveTo", 88, 4, 4, 4 },
	{ "Polyobj_MoveToSpot", 86, 3, 3, 3 },
	{ "Polyobj_OR_Move", 92, 4, 4, 4 },
	{ "Polyobj_OR_MoveTimes8", 93, 4, 4, 4 },
	{ "Polyobj_OR_MoveTo", 89, 4, 4, 4 },
	{ "Polyobj_OR_MoveToSpot", 59, 3, 3, 3 },
	{ "Polyobj_OR_RotateLeft", 90, 3, 3, 3 },
	{ "Polyobj_OR_RotateRight", 91, 3, 3, 3 },
	{ "Polyobj_RotateLeft", 2, 3, 3, 3 },
	{ "Polyobj_RotateRight", 3, 3, 3, 3 },
	{ "Polyobj_StartLine", 1, -1, -1, 4 },
	{ "Polyobj_Stop", 87, 1, 1, 1 },
	{ "QS_Execute", 158, 1, 4, 4 },
	{ "Radius_Quake", 120, 5, 5, 5 },
	{ "Scroll_Ceiling", 224, 4, 4, 5 },
	{ "Scroll_Floor", 223, 4, 4, 5 },
	{ "Scroll_Texture_Both", 221, 5, 5, 5 },
	{ "Scroll_Texture_Down", 103, -1, -1, 2 },
	{ "Scroll_Texture_Left", 100, -1, -1, 2 },
	{ "Scroll_Texture_Model", 222, -1, -1, 2 },
	{ "Scroll_Texture_Offsets", 225, -1, -1, 1 },
	{ "Scroll_Texture_Right", 101, -1, -1, 2 },
	{ "Scroll_Texture_Up", 102, -1, -1, 2 },
	{ "Scroll_Wall", 52, 5, 5, 5 },
	{ "Sector_Attach3dMidtex", 48, -1, -1, 3 },
	{ "Sector_ChangeFlags", 54, 3, 3, 3 },
	{ "Sector_ChangeSound", 140, 2, 2, 2 },
	{ "Sector_CopyScroller", 58, -1, -1, 2 },
	{ "Sector_Set3DFloor", 160, -1, -1, 5 },
	{ "Sector_SetCeilingGlow", 278, 5, 5, 5 },
	{ "Sector_SetCeilingPanning", 186, 5, 5, 5 },
	{ "Sector_SetCeilingScale", 188, 5, 5, 5 },
	{ "Sector_SetCeilingScale2", 170, 3, 3, 3 },
	{ "Sector_SetColor", 212, 4, 5, 5 },
	{ "Sector_SetContents", 161, -1, -1, 3 },
	{ "Sector_SetCurrent", 220, 4, 4, 4 },
	{ "Sector_SetDamage", 214, 3, 5, 5 },
	{ "Sector_SetFade", 213, 4, 4, 4 },
	{ "Sector_SetFloorGlow", 277, 5, 5, 5 },
	{ "Sector_SetFloorPanning", 187, 5, 5, 5 },
	{ "Sector_SetFloorScale", 189, 5, 5, 5 },
	{ "Sector_SetFloorScale2", 171, 3, 3, 3 },
	{ "Sector_SetFriction", 219, 2, 2, 2 },
	{ "Sector_SetGravity", 216, 3, 3, 3 },
	{ "Sector_SetLink", 51, 4, 4, 4 },
	{ "Sector_SetPlaneReflection", 159, 3, 3, 3 },
	{ "Sector_SetPortal", 57, -1, -1, 5 },
	{ "Sector_SetRotation", 185, 3, 3, 3 },
	{ "Sector_SetTranslucent", 98, 3, 4, 4 },
	{ "Sector_SetWind", 218, 4, 4, 4 },
	{ "SendToCommunicator", 174, 4, 4, 4 },
	{ "SetGlobalFogParameter", 157, 2, 2, 2 },
	{ "SetPlayerProperty", 191, 3, 3, 3 },
	{ "Stairs_BuildDown", 26, 5, 5, 5 },
	{ "Stairs_BuildDownSync", 31, 4, 4, 4 },
	{ "Stairs_BuildDownYelk", 270, 5, 5, 5 },
	{ "Stairs_BuildDownYelkSync", 272, 4, 4, 4 },
	{ "Stairs_BuildUp", 27, 5, 5, 5 },
	{ "Stairs_BuildUpSync", 32, 4, 4, 4 },
	{ "Stairs_BuildUpYelk", 217, 5, 5, 5 },
	{ "Stairs_BuildUpYelkCrush", 273, 5, 5, 5 },
	{ "Stairs_BuildUpYelkSync", 271, 4, 4, 4 },
	{ "StartConversation", 18, 1, 2, 2 },
	{ "Static_Init", 190, -1, -1, 4 },
	{ "Teleport", 70, 1, 3, 3 },
	{ "Teleport_EndGame", 75, 0, 0, 0 },
	{ "Teleport_Line", 215, 2, 3, 3 },
	{ "Teleport_NewMap", 74, 2, 3, 3 },
	{ "Teleport_NoFog", 71, 1, 4, 4 },
	{ "Teleport_NoStop", 154, 2, 3, 3 },
	{ "Teleport_ZombieChanger", 39, 2, 2, 2 },
	{ "TeleportGroup", 77, 5, 5, 5 },
	{ "TeleportInSector", 78, 4, 5, 5 },
	{ "TeleportOther", 76, 3, 3, 3 },
	{ "Thing_Activate", 130, 1, 1, 1 },
	{ "Thing_ChangeTID", 176, 2, 2, 2 },
	{ "Thing_Damage", 119, 2, 3, 3 },
	{ "Thing_Deactivate", 131, 1, 1, 1 },
	{ "Thing_Destroy", 133, 1, 3, 3 },
	{ "Thing_Hate", 177, 2, 3, 3 },
	{ "Thing_Move", 125, 2, 3, 3 },
	{ "Thing_Projectile", 134, 5, 5, 5 },
	{ "Thing_ProjectileAimed", 178, 4, 5, 5 },
	{ "Thing_ProjectileGravity", 136, 5, 5, 5 },
	{ "Thing_ProjectileIntercept", 175, 5, 5, 5 },
	{ "Thing_Raise", 17, 1, 2, 2 },
	{ "Thing_Remove", 132, 1, 1, 1 },
	{ "Thing_SetConversation", 79, 2, 2, 2 },
	{ "Thing_SetGoal", 229, 3, 4, 4 },
	{ "Thing_SetSpecial", 127, 5, 5, 5 },
	{ "Thing_SetTranslation", 180, 2, 2, 2 },
	{ "Thing_Spawn", 135, 3, 4, 4 },
	{ "Thing_SpawnFacing", 139, 2, 4, 4 },
	{ "Thing_SpawnNoFog", 137, 3, 4, 4 },
	{ "Thing_Stop", 19, 1, 1, 1 },
	{ "ThrustThing", 72, 2, 4, 4 },
	{ "ThrustThingZ", 128, 4, 4, 4 },
	{ "Transfer_CeilingLight", 211, -1, -1, 1 },
	{ "Transfer_FloorLight", 210, -1, -1, 1 },
	{ "Transfer_Heights", 209, -1, -1, 2 },
	{ "Transfer_WallLight", 16, -1, -1, 2 },
	{ "TranslucentLine", 208, 2, 3, 3 },
	{ "UsePuzzleItem", 129, 2, 5, 5 },
};

// Holds the same FLineSpecial records indexed by number. It starts empty and gets its slots from
// the builder object below during this file's dynamic initialisation, unlike LineSpecials, which
// is constant-initialised.
TArray<const FLineSpecial *> LineSpecialTable;

namespace
{

// Built before any map loads: one slot per number up to the highest.
struct FLineSpecialTableBuilder
{
	// Sizes the table from the data rather than from NUM_LINESPECIALS. One pass finds the highest
	// number, a second clears the slots, and a third points each slot at its record. With the
	// present names the highest number is 280, so the table gets 281 slots, the same count as
	// LineSpecials.
	FLineSpecialTableBuilder()
	{
		int highest = 0;
		for (const FLineSpecial &special : LineSpecialNames)
		{
			if (special.number > highest)
				highest = special.number;
		}
		LineSpecialTable.Resize(unsigned(highest) + 1);
		// Each slot is nulled before the records go in, so a number that no name carries, such as
		// 0 or 122, reads as null in P_GetLineSpecialInfo.
		for (const FLineSpecial *&slot : LineSpecialTable)
			slot = nullptr;
		// Slots are written in name order, so if two names ever shared a number, the one later in
		// the alphabet would own the slot.
		for (const FLineSpecial &special : LineSpecialNames)
			LineSpecialTable[special.number] = &special;
	}
} LineSpecialTableBuilder;

} // namespace

// Binary search over LineSpecialNames with strcasecmp, so it is correct only while the array stays
// sorted by that same case-blind comparison. An entry placed out of order can make names on either
// side of it unfindable, with no error. With 255 names the first probe is index 127 and each miss
// halves the range, so at most eight probes settle any name.
int P_FindLineSpecial(const char *string, int *min_args, int *max_args)
{
	int min = 0;
	// The highest index, 254, is taken from the array's declared size, so every one of the 255
	// entries must hold a real name, because any of them may be passed to strcasecmp.
	int max = int(sizeof(LineSpecialNames) / sizeof(LineSpecialNames[0])) - 1;
	while (min <= max)
	{
		// min and max stay within 0 to 254 here, so their sum cannot overflow.
		const int mid = (min + max) / 2;
		const int cmp = strcasecmp(string, LineSpecialNames[mid].name);
		// The number comes from the matched record, not from its index, which only reflects name
		// order.
		if (cmp == 0)
		{
			// Either out pointer may be null; only the counts asked for are written.
			if (min_args != nullptr)
				*min_args = LineSpecialNames[mid].min_args;
			if (max_args != nullptr)
				*max_args = LineSpecialNames[mid].max_args;
			return LineSpecialNames[mid].number;
		}
		// A name sorting below the probe can only lie before it, so the upper bound drops past
		// mid; otherwise the lower bound moves past it. The loop ends when the bounds cross.
		if (cmp < 0)
			max = mid - 1;
		else
			min = mid + 1;
	}
	// 0 doubles as the not-found result; no named special carries number 0, so a real match is
	// never mistaken for it.
	return 0;
}

const FLineSpecial *P_GetLineSpecialInfo(int num)
{
	// The unsigned cast folds negative numbers into the range check: -1 becomes a huge value,
	// fails the test and yields null, as does 281 or more with the present table.
	if (unsigned(num) >= LineSpecialTable.Size())
		return nullptr;
	return LineSpecialTable[num];
}

int P_GetMaxLineSpecial()
{
	// One less than the slot count, so with the 281 slots built above this is 280.
	return int(LineSpecialTable.Size()) - 1;
}

// Ignores every argument and returns 0, which callers of P_ExecuteSpecial cannot tell apart from a
// special that ran and did nothing.
int LS_NOP(line_t *, AActor *, bool, int, int, int, int, int)
{
	return 0;
}

namespace
{

// Every slot on the do-nothing handler: the families of specials put their
// handlers into their slots.
template<int... I>
constexpr auto LineSpecialsAllNop(std::integer_sequence<int, I...>)
{
	return std::array<lnSpecFunc, sizeof...(I)>{((void)I, &LS_NOP)...};
}

// The families' handlers in their slots.
constexpr std::array<lnSpecFunc, NUM_LINESPECIALS> LineSpecialsFilled()
{
	// Families are applied in a fixed order and later writes win, so if two families claimed the
	// same number, the game specials would beat the thing specials, and so on back to the mover
	// specials. A number that no family claims keeps LS_NOP. Each slot's number is used directly
	// as the index, so it must lie in 0 to 280.
	auto table = LineSpecialsAllNop(std::make_integer_sequence<int, NUM_LINESPECIALS>());
	for (const FSpecialSlot &slot : MoverSpecialSlots)
		table[size_t(slot.number)] = slot.handler;
	for (const FSpecialSlot &slot : PlatSpecialSlots)
		table[size_t(slot.number)] = slot.handler;
	for (const FSpecialSlot &slot : EffectSpecialSlots)
		table[size_t(slot.number)] = slot.handler;
	for (const FSpecialSlot &slot : PropertySpecialSlots)
		table[size_t(slot.number)] = slot.handler;
	for (const FSpecialSlot &slot : PolyTeleportSpecialSlots)
		table[size_t(slot.number)] = slot.handler;
	for (const FSpecialSlot &slot : ThingSpecialSlots)
		table[size_t(slot.number)] = slot.handler;
	for (const FSpecialSlot &slot : GameSpecialSlots)
		table[size_t(slot.number)] = slot.handler;
	// Returned by value to initialise LineSpecials below.
	return table;
}

} // namespace

// Constant-initialised, so that a special run during another file's
// start-up already finds its handler.
std::array<lnSpecFunc, NUM_LINESPECIALS> LineSpecials = LineSpecialsFilled();

// The public arguments arg1 to arg5 are passed on as the handler's arg0 to arg4, so the caller's
// first argument is the handler's arg0.
int P_ExecuteSpecial(int num, line_t *line, AActor *activator, bool backSide, int arg1, int arg2, int arg3,
    int arg4, int arg5)
{
	// Uses the same unsigned test as P_GetLineSpecialInfo: a negative number and any number of 281
	// or more both fail here. The array is then not indexed, and the call returns 0 without
	// running anything.
	if (unsigned(num) >= unsigned(NUM_LINESPECIALS))
		return 0;
	// A number inside the range that no family claims runs LS_NOP and returns 0; otherwise the
	// handler's return value passes straight back to the caller.
	return LineSpecials[num](line, activator, backSide, arg1, arg2, arg3, arg4, arg5);
}
