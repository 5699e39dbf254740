// The Frame, Sprite, Ammo, Weapon, Sound and Cheat sections.

#include "dehacked_testing.h"

namespace
{

// Tests the handlers for the Frame, Sprite, Ammo, Weapon, Sound, Cheat and Thing decal keys. SetUp
// loads the small support lump, and each test applies a short BEX or DeHackEd text. It then checks
// the state, sprite name or default actor that should change and the messages printed. Label reads
// a class's state label, and Version16 rewrites a patch header so that the patch is read as
// version 16.
class DehTablesTest : public DehackedTest
{
protected:
	void SetUp() override
	{
		DehackedTest::SetUp();
		LoadSmall();
	}
	static FState *Label(PClassActor *cls, const char *name) { return cls->FindStateByString(name, true); }
	static std::string Version16(std::string text)
	{
		// The 17 characters replaced are exactly "Yelk version = 19". The text must contain that
		// line, because replace throws when find returns npos.
		return text.replace(text.find("Yelk version = 19"), 17, "Yelk version = 16");
	}
};

TEST_F(DehTablesTest, FrameKeys)
{
	FState *state = &C.Monster->StateArray[1];
	// Frame 2 is the monster's second state. A duration of 40000 clamps to 32767, and next frame 4
	// is the item's first state. Subnumber 32771 is 32768 + 3, giving frame 3 with the fullbright
	// bit set.
	Apply(Bex("Frame 2\nDuration = 40000\nUnknown 1 = 7\nUnknown 2 = 8\nNext frame = 4\nSprite number = 1\n"
	          "Sprite subnumber = 32771\n"));
	EXPECT_EQ(state->Tics, 32767);
	EXPECT_EQ(state->Misc1, 7);
	EXPECT_EQ(state->Misc2, 8);
	EXPECT_EQ(state->NextState, &C.Pickup->StateArray[0]);
	EXPECT_EQ(state->sprite, TestSpriteIndex("PICK"));
	EXPECT_EQ(state->Frame, 3);
	EXPECT_TRUE(state->FlagBits & FState::bFullbright);
	EXPECT_TRUE(state->FlagBits & FState::bDehacked);
	EXPECT_TRUE(changedStates);

	// A negative duration becomes -1. A subnumber without the high bit clears fullbright. Keys not
	// given, such as Unknown 1, keep their old values.
	Apply(Bex("Frame 2\nDuration = -5\nSprite subnumber = 2\n"));
	EXPECT_EQ(state->Tics, -1);
	EXPECT_EQ(state->Frame, 2);
	EXPECT_FALSE(state->FlagBits & FState::bFullbright);
	EXPECT_EQ(state->Misc1, 7);
}

TEST_F(DehTablesTest, FrameMessages)
{
	const FState before = C.Monster->StateArray[1];
	// Each bad value is refused with its own message and leaves the state unchanged. Sprite 4
	// exists but is undefined, sprites 5 and -1 are outside the table, and subnumber 64 is above
	// the limit.
	std::string out = Apply(Bex("Frame 99\nDuration = 3\nFrame 2\nSprite number = 4\nSprite number = 5\n"
	                            "Sprite number = -1\nSprite subnumber = 64\nBogus = 1\n"));
	EXPECT_TRUE(Has(out, "Frame 99 out of range\n")) << out;
	EXPECT_TRUE(Has(out, "Frame 2: Sprite 4 (NONE) is undefined\n")) << out;
	EXPECT_TRUE(Has(out, "Frame 2: Sprite 5 out of range\n")) << out;
	EXPECT_TRUE(Has(out, "Frame 2: Sprite -1 out of range\n")) << out;
	EXPECT_TRUE(Has(out, "Frame 2: Subnumber must be in range [0,63]\n")) << out;
	EXPECT_TRUE(Has(out, "Unknown key Bogus encountered in Frame 2.\n")) << out;
	EXPECT_EQ(C.Monster->StateArray[1].sprite, before.sprite);
	EXPECT_EQ(C.Monster->StateArray[1].Frame, 0);
}

TEST_F(DehTablesTest, FramesFortySevenAndFortyEightKeepOldDurations)
{
	PClassActor *big = NewActorClass(RootActorClass(), "DehBig");
	DefineStates(big, {{.Label = "Spawn", .Frames = "BIGS ABCDEFGHIJKLMNOPQRSTUVWXYZ 10"},
	                      {.Frames = "BIGS ABCDEFGHIJKLMNOPQRSTUVWXYZ 10", .Stop = true}});
	// The class has 52 states in two rows of 26, mapped as one range; state 44 gets a tic range
	// for the check below.
	big->StateArray[44].TicRange = 3;
	LoadFiles("StateMap { " + ClassName(big) + ", Spawn, 52 };");
	// Touching frames 47 and 48 gives them 5 and 4 tics, while frames 46 and 45 keep 10. Frame 45
	// also keeps its random range of 3, so its tics fall between 10 and 13.
	Apply(Bex("Frame 47\nUnknown 1 = 1\nFrame 48\nUnknown 1 = 1\nFrame 46\nUnknown 1 = 1\nFrame 45\nUnknown 1 = 1\n"));
	EXPECT_EQ(big->StateArray[46].Tics, 5);
	EXPECT_EQ(big->StateArray[47].Tics, 4);
	EXPECT_EQ(big->StateArray[45].Tics, 10);
	EXPECT_GE(big->StateArray[44].Tics, 10);
	EXPECT_LE(big->StateArray[44].Tics, 13);
	EXPECT_EQ(big->StateArray[44].TicRange, 3);
}

TEST_F(DehTablesTest, SpriteNamesByOffset)
{
	const int mons = TestSpriteIndex("MONS");
	struct Case
	{
		std::string Patch;
		const char *Name;
		const char *Message;
	};
	// A BEX text is version 1.9, whose table starts at 129284 + 22044.
	const Case cases[] = {
		{Bex("Sprite 0\nOffset = " + std::to_string(151328 + 8 * 4) + "\n"), "NONE", nullptr},
		{Version16(Deh("Sprite 0\nOffset = " + std::to_string(151088 + 8 * 4) + "\n")), "NONE", nullptr},
		{Bex("Sprite 0\nOffset = " + std::to_string(151328 + 8 * 5) + "\n"), "MONS", "Sprite name 5 out of range.\n"},
		{Bex("Sprite 0\nOffset = " + std::to_string(151328 - 8) + "\n"), "MONS", "Sprite name -1 out of range.\n"},
		{Bex("Sprite 5\nOffset = 151328\n"), "MONS", "Sprite 5 out of range.\n"},
		{Bex("Sprite -1\nOffset = 151328\n"), "MONS", "Sprite -1 out of range.\n"},
		{Bex("Sprite 0\nOffset = 0\nBogus = 2\n"), "MONS", "Unknown key Bogus encountered in Sprite 0.\n"},
	};
	for (const Case &c : cases)
	{
		std::string out = Apply(c.Patch);
		EXPECT_EQ(std::string(sprites[unsigned(mons)].name, 4), c.Name) << c.Patch << out;
		if (c.Message != nullptr)
		{
			EXPECT_TRUE(Has(out, c.Message)) << c.Patch << out;
		}
		// The MONS name is restored so that every case starts from it.
		memcpy(sprites[unsigned(mons)].name, "MONS", 4);
	}
}

TEST_F(DehTablesTest, AmmoAndItsDependants)
{
	auto *ammo = Defaults<AInventory>(C.AmmoA);
	// Max ammo 300 doubles to 600 for the backpack limit, and the sub-ammo class follows the new
	// maximum. The 20 per pickup becomes both the amount and the backpack amount.
	Apply(Bex("Ammo 0\nMax ammo = 300\nPer ammo = 20\n"));
	EXPECT_EQ(ammo->MaxAmount, 300);
	EXPECT_EQ(ammo->Amount, 20);
	EXPECT_EQ(*static_cast<int *>(ammo->ScriptVar("BackpackMaxAmount", TypeSInt32)), 600);
	EXPECT_EQ(*static_cast<int *>(ammo->ScriptVar("BackpackAmount", TypeSInt32)), 20);
	EXPECT_EQ(Defaults<AInventory>(C.SubAmmo)->MaxAmount, 300);
	EXPECT_EQ(Defaults<AInventory>(C.SubAmmo)->Amount, 100);
	EXPECT_EQ(Defaults<AWeapon>(C.Firing)->AmmoGive1, 40);

	// Without an old amount there is nothing to scale by.
	ammo->Amount = 0;
	Apply(Bex("Ammo 0\nPer ammo = 5\n"));
	EXPECT_EQ(ammo->Amount, 5);
	EXPECT_EQ(Defaults<AInventory>(C.SubAmmo)->Amount, 100);
	EXPECT_EQ(Defaults<AWeapon>(C.Firing)->AmmoGive1, 40);
}

TEST_F(DehTablesTest, AmmoNumbersOutOfRange)
{
	// Only ammo 0 is in range here, and keys under an out-of-range header are applied nowhere, so
	// ammo 0's maximum stays 200.
	std::string out = Apply(Bex("Ammo 1\nMax ammo = 1\nAmmo 4\nAmmo -1\nAmmo 0\nBogus = 3\n"));
	for (const char *message : {"Ammo 1 out of range.\n", "Ammo 4 out of range.\n", "Ammo -1 out of range.\n",
	         "Unknown key Bogus encountered in Ammo 0.\n"})
		EXPECT_TRUE(Has(out, message)) << out;
	EXPECT_EQ(Defaults<AInventory>(C.AmmoA)->MaxAmount, 200);
}

TEST_F(DehTablesTest, WeaponKeys)
{
	auto *weapon = Defaults<AWeapon>(C.Looping);
	// Ammo type 0 is the first ammo class. By the checks below, Deselect frame sets the Select
	// label and Select frame sets Deselect, while Bobbing, Shooting and Firing set Ready, Fire and
	// Flash. The decal is reported without its trailing blanks.
	std::string out = Apply(Bex("Weapon 1\nAmmo type = 0\nMin ammo = 2\nDecal = Scorch  \nDeselect frame = 1\n"
	                            "Select frame = 2\nBobbing frame = 3\nShooting frame = 4\nFiring frame = 5\n"
	                            "Bogus = 1\n"));
	EXPECT_EQ(weapon->AmmoType1, C.AmmoA);
	EXPECT_EQ(weapon->AmmoGive1, 20);
	EXPECT_EQ(weapon->AmmoUse1, 1);
	EXPECT_EQ(weapon->MinAmmo1, 2);
	EXPECT_TRUE(Has(out, "Weapon 1: Unknown decal Scorch\n")) << out;
	EXPECT_TRUE(Has(out, "Unknown key Bogus encountered in Weapon 1.\n")) << out;
	EXPECT_EQ(Label(C.Looping, "Select"), &C.Monster->StateArray[0]);
	EXPECT_EQ(Label(C.Looping, "Deselect"), &C.Monster->StateArray[1]);
	EXPECT_EQ(Label(C.Looping, "Ready"), &C.Monster->StateArray[2]);
	EXPECT_EQ(Label(C.Looping, "Fire"), &C.Pickup->StateArray[0]);
	EXPECT_EQ(Label(C.Looping, "Flash"), &C.Pickup->StateArray[1]);

	Apply(Bex("Weapon 1\nAmmo use = 3\n"));
	EXPECT_EQ(weapon->AmmoUse1, 3);
	EXPECT_TRUE(weapon->flags6 & 0x10000000);
	// Type 5 lies inside the table but its entry is empty, and 12 and -1 are outside it. Each one
	// clears the ammo type and resets ammo use to 0.
	for (const char *type : {"5", "12", "-1"})
	{
		weapon->AmmoUse1 = 3;
		Apply(Bex(std::string("Weapon 1\nAmmo type = ") + type + "\n"));
		EXPECT_EQ(weapon->AmmoType1, nullptr) << type;
		EXPECT_EQ(weapon->AmmoUse1, 0) << type;
	}
}

TEST_F(DehTablesTest, NoAmmoTypeWhenTheTableIsShort)
{
	LoadFiles("AmmoNames { " + ClassName(C.AmmoA) + " }; WeaponNames { " + ClassName(C.Looping) + " };");
	auto *weapon = Defaults<AWeapon>(C.Looping);
	weapon->AmmoType1 = C.AmmoA;
	// With only one ammo name, type 3 is past the end and clears the ammo type that was set just
	// before.
	Apply(Bex("Weapon 0\nAmmo type = 3\n"));
	EXPECT_EQ(weapon->AmmoType1, nullptr);
}

TEST_F(DehTablesTest, WeaponNumbersOutOfRange)
{
	// The weapon table has two entries, so 2, 9 and -1 are all out of range.
	std::string out = Apply(Bex("Weapon 2\nAmmo use = 4\nWeapon 9\nWeapon -1\n"));
	for (const char *message : {"Weapon 2 out of range.\n", "Weapon 9 out of range.\n", "Weapon -1 out of range.\n"})
		EXPECT_TRUE(Has(out, message)) << out;
}

TEST_F(DehTablesTest, SoundAndCheatSkipTheirKeys)
{
	DeveloperLevel level(3);
	// At developer level 3, Cheat keys print one notice and Sound keys are skipped without any
	// unknown-key message, and the Misc section that follows still applies.
	std::string out = Apply(Bex("Cheat 0\nChange music = abc\nSound 3\nOffset = 5\nMisc 0\nInitial Health = 123\n"));
	EXPECT_TRUE(Has(out, "Dehacked cheats support removed by request\n")) << out;
	EXPECT_FALSE(Has(out, "Unknown key")) << out;
	EXPECT_EQ(deh.StartHealth, 123);
}

TEST_F(DehTablesTest, ThingDecal)
{
	// The unknown decal is reported by name with its trailing blank dropped.
	std::string out = Apply(Bex("Thing 3\nDecal = Splat \n"));
	EXPECT_TRUE(Has(out, "Thing 3: Unknown decal Splat\n")) << out;
}

} // namespace
