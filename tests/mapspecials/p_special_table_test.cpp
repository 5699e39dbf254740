// The whole special table: every number from 0 to 280 either names a
// special with its own handler, or runs the do-nothing handler and reports
// that it did nothing.

#include <gtest/gtest.h>

#include <set>

#include "mapspecials/p_lnspec.h"

namespace
{

// Named specials that only configure the map while it loads, and so run
// nothing when set off.
const std::set<int> SpecialTableLoadTimeOnly = {
    1,   // Polyobj_StartLine
    5,   // Polyobj_ExplicitLine
    9,   // Line_Horizon
    16,  // Transfer_WallLight
    48,  // Sector_Attach3dMidtex
    50,  // ExtraFloor_LightOnly
    57,  // Sector_SetPortal
    58,  // Sector_CopyScroller
    100, // Scroll_Texture_Left
    101, // Scroll_Texture_Right
    102, // Scroll_Texture_Up
    103, // Scroll_Texture_Down
    118, // Plane_Copy
    121, // Line_SetIdentification
    156, // Line_SetPortal
    157, // SetGlobalFogParameter
    159, // Sector_SetPlaneReflection
    160, // Sector_Set3DFloor
    161, // Sector_SetContents
    181, // Plane_Align
    182, // Line_Mirror
    190, // Static_Init
    209, // Transfer_Heights
    210, // Transfer_FloorLight
    211, // Transfer_CeilingLight
    222, // Scroll_Texture_Model
    225, // Scroll_Texture_Offsets
    227, // PointPush_SetForce
    277, // Sector_SetFloorGlow
    278, // Sector_SetCeilingGlow
};

// The numbers no special is named for.
const std::set<int> SpecialTableUnnamedNumbers = {0, 108, 122, 123, 124, 126, 141, 142, 143, 144, 145, 146, 147,
    148, 149, 150, 151, 152, 153, 155, 162, 163, 164, 165, 166, 167};

} // namespace

TEST(SpecialTable, EveryNamedSpecialHasItsHandlerAndTheRestDoNothing)
{
	ASSERT_EQ(P_GetMaxLineSpecial(), NUM_LINESPECIALS - 1);
	for (int n = 0; n < NUM_LINESPECIALS; n++)
	{
		const FLineSpecial *info = P_GetLineSpecialInfo(n);
		EXPECT_EQ(info == nullptr, SpecialTableUnnamedNumbers.count(n) == 1) << n;
		if (info != nullptr && SpecialTableLoadTimeOnly.count(n) == 0)
		{
			EXPECT_NE(LineSpecials[size_t(n)], &LS_NOP) << n << " " << info->name << " has no handler";
			continue;
		}
		EXPECT_EQ(LineSpecials[size_t(n)], &LS_NOP) << n << " " << (info != nullptr ? info->name : "(unnamed)");
		// No line, no activator, and arguments that would select something
		// in any special: still nothing.
		EXPECT_EQ(P_ExecuteSpecial(n, nullptr, nullptr, false, 1, 1, 1, 1, 1), 0) << n;
		EXPECT_EQ(P_ExecuteSpecial(n, nullptr, nullptr, true, -1, 255, 0, 65536, 1), 0) << n;
	}
}
