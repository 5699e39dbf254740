// The values DeHackEd Misc sections change, before any patch.

#include <gtest/gtest.h>

#include <cstring>

#include "actors/dehacked/dehinfo.h"

namespace
{

// Checks that the global deh block holds its stock values before any patch has run, compared field
// by field and as raw bytes against DefaultDehInfo, and that the infighting console variable is a
// server setting that is not archived.
TEST(DehInfoTest, StartValues)
{
	const int expected[] = {100, 50, 100, 200, 1, 2, 200, 100, 200, 100, 200, 2, 200, 2};
	const int actual[] = {deh.StartHealth, deh.StartBullets, deh.MaxHealth, deh.MaxArmor, deh.GreenAC, deh.BlueAC,
		deh.MaxSoulsphere, deh.SoulsphereHealth, deh.MegasphereHealth, deh.GodHealth, deh.CheatArmor,
		deh.CheatArmorClass, deh.FullCheatArmor, deh.FullCheatArmorClass};
	for (unsigned i = 0; i < std::size(expected); i++)
		EXPECT_EQ(actual[i], expected[i]) << i;
	EXPECT_STREQ(deh.PlayerSprite, "PLAY");
	EXPECT_EQ(deh.ExplosionStyle, 255);
	EXPECT_EQ(deh.ExplosionAlpha, 2. / 3);
	EXPECT_EQ(deh.NoAutofreeze, 0);
	EXPECT_EQ(deh.BFGCells, 40);
	// Comparing the raw bytes that come before PlayerSprite also catches any field laid out ahead
	// of it that differs from the default copy.
	EXPECT_EQ(memcmp(&deh, &DefaultDehInfo, offsetof(DehInfo, PlayerSprite)), 0);
}

TEST(DehInfoTest, InfightingIsAServerSetting)
{
	EXPECT_STREQ(infighting.GetName(), "infighting");
	EXPECT_EQ(int(infighting), 0);
	EXPECT_TRUE(infighting.GetFlags() & CVF_SERVERINFO);
	EXPECT_FALSE(infighting.GetFlags() & CVF_ARCHIVE);
}

} // namespace
