// The Thing section and its "Bits".

#include "dehacked_testing.h"

#include <cmath>

namespace
{

// Fixture on the small game, where C names the Monster, Pickup and Thing classes that the patches
// address as things 1, 2 and 3.
class DehThingTest : public DehackedTest
{
protected:
	void SetUp() override
	{
		DehackedTest::SetUp();
		LoadSmall();
	}
	// These return default instances, which patches change in place, so a pointer taken before
	// Apply sees the changes.
	AActor *Monster() { return Defaults(C.Monster); }
	AActor *Thing() { return Defaults(C.Thing); }
	// The true argument asks for an exact label match; nullptr means no state carries that label.
	static FState *Label(PClassActor *cls, const char *name)
	{
		return cls->FindStateByString(name, true);
	}
};

TEST_F(DehThingTest, NumbersOutOfRangeConsumeTheirKeys)
{
	const int health = Thing()->health;
	// Thing 0 and thing 4 fall outside the table. Their keys are read and dropped, though an
	// unknown key is still reported, and the Misc section after them applies.
	std::string out = Apply(Bex("Thing 0\nHit points = 5\nAbc = 1\nThing 4\nHit points = 6\nMisc 0\n"
	                            "Initial Health = 120\n"));
	EXPECT_TRUE(Has(out, "Thing 0 out of range.\n")) << out;
	EXPECT_TRUE(Has(out, "Thing 4 out of range.\n")) << out;
	EXPECT_TRUE(Has(out, "Unknown key Abc encountered in Thing 0.\n")) << out;
	EXPECT_EQ(Thing()->health, health);
	EXPECT_EQ(deh.StartHealth, 120);
}

TEST_F(DehThingTest, PlainKeys)
{
	// Width, Height and Speed are 16.16 fixed point: 1310720/65536 is 20, 3276800/65536 is 50 and
	// 524288/65536 is 8. Pain chance 70000 keeps only its low 16 bits.
	Apply(Bex("Thing 3 (Spare)\nHit points = 55\nReaction time = 9\nPain chance = 70000\nMissile damage = 12\n"
	          "Width = 1310720\nHeight = 3276800\nMass = 400\nScale = 0.5\nID # = 3001\nNo Ice Death = 1\n"
	          "Speed = 524288\n"));
	AActor *info = Thing();
	EXPECT_EQ(info->health, 55);
	EXPECT_EQ(info->reactiontime, 9);
	EXPECT_EQ(info->PainChance, int16_t(70000));
	EXPECT_EQ(info->Damage, 12);
	EXPECT_EQ(info->DamageFunction, nullptr);
	EXPECT_EQ(info->radius, 20.);
	EXPECT_EQ(info->Height, 50.);
	EXPECT_EQ(info->projectilepassheight, 0.);
	EXPECT_EQ(info->Mass, 400);
	EXPECT_EQ(info->Scale.X, 0.5);
	EXPECT_EQ(info->Scale.Y, 0.5);
	EXPECT_EQ(C.Thing->YelkEdNum, 3001);
	EXPECT_TRUE(info->flags4 & MF4_NOICEDEATH);
	EXPECT_EQ(info->Speed, 8.);
	// Setting a speed also gives the thing MF4_CANUSEWALLS.
	EXPECT_TRUE(info->flags4 & MF4_CANUSEWALLS);

	// A small speed such as 8 is taken in whole units, and Scale 1000 is clamped to 256.
	Apply(Bex("Thing 3\nNo Ice Death = 0\nSpeed = 8\nScale = 1000\n"));
	EXPECT_FALSE(info->flags4 & MF4_NOICEDEATH);
	EXPECT_EQ(info->Speed, 8.);
	EXPECT_EQ(info->Scale.X, 256.);
	// Scale 0 becomes the smallest fixed step, 1/65536. Speed 524289 still gives exactly 8, so the
	// fraction is dropped.
	Apply(Bex("Thing 3\nScale = 0\nSpeed = 524289\n"));
	EXPECT_EQ(info->Scale.X, 1. / 65536);
	EXPECT_EQ(info->Speed, 8.);
}

TEST_F(DehThingTest, StylesAndAlpha)
{
	// Translucency is fixed point as well: 32768 gives alpha 0.5 with the translucent style.
	Apply(Bex("Thing 3\nTranslucency = 32768\n"));
	EXPECT_EQ(Thing()->RenderStyle, LegacyRenderStyles[STYLE_Translucent]);
	EXPECT_EQ(Thing()->Alpha, 0.5);
	// Trailing blanks after the style name are ignored.
	Apply(Bex("Thing 3\nRender Style = OptFuzzy   \nAlpha = 0.3\n"));
	EXPECT_EQ(Thing()->RenderStyle, LegacyRenderStyles[STYLE_OptFuzzy]);
	EXPECT_EQ(Thing()->Alpha, 0.3);
	// Beyond falls back to style 0 silently. An unknown name is logged at developer level 1 and
	// also leaves style 0.
	Apply(Bex("Thing 3\nRender Style = Beyond\n"));
	EXPECT_EQ(Thing()->RenderStyle, LegacyRenderStyles[0]);

	DeveloperLevel level(1);
	std::string out = Apply(Bex("Thing 3\nRender Style = Nope\n"));
	EXPECT_TRUE(Has(out, "Unknown render style Nope\n")) << out;
	EXPECT_EQ(Thing()->RenderStyle, LegacyRenderStyles[0]);
}

TEST_F(DehThingTest, UnknownKeysByLength)
{
	// Only Abc and Abcdef are expected in the log. The four-, five- and ten-letter keys and the
	// empty key are not reported as unknown.
	std::string out = Apply(Bex("Thing 3\nAbc = 1\nAbcdef = 1\nAbcd = 1\nAbcde = 1\nAbcdefghij = 1\n= 2\n"));
	EXPECT_TRUE(Has(out, "Unknown key Abc encountered in Thing 3.\n")) << out;
	EXPECT_TRUE(Has(out, "Unknown key Abcdef encountered in Thing 3.\n")) << out;
	EXPECT_FALSE(Has(out, "Abcd ")) << out;
	EXPECT_FALSE(Has(out, "Abcde ")) << out;
	EXPECT_FALSE(Has(out, "Abcdefghij")) << out;
}

TEST_F(DehThingTest, FrameKeys)
{
	// Frame numbers count states across classes from 1. The monster's states are 1 to 3 and the
	// pickup's follow, so 4 is the pickup's first state. Initial frame also becomes the spawn
	// state, and a frame change sets changedStates.
	Apply(Bex("Thing 2\nInitial frame = 2\ndeathly frame = 3\nExploding frame = 1\nFirst moving frame = 4\n"));
	EXPECT_EQ(Label(C.Pickup, "Spawn"), &C.Monster->StateArray[1]);
	EXPECT_EQ(Label(C.Pickup, "Death"), &C.Monster->StateArray[2]);
	EXPECT_EQ(Label(C.Pickup, "XDeath"), &C.Monster->StateArray[0]);
	EXPECT_EQ(Label(C.Pickup, "See"), &C.Pickup->StateArray[0]);
	EXPECT_EQ(Defaults(C.Pickup)->SpawnState, &C.Monster->StateArray[1]);
	EXPECT_TRUE(changedStates);

	// The player's attack frames are its weapons'.
	Apply(Bex("Thing 1\nFar attack frame = 2\nClose attack frame = 2\nInjury frame = 5\n"));
	// For thing 1 the attack keys leave Missile and Melee unset. Injury frame 5 still maps to the
	// pickup's second state.
	EXPECT_EQ(Label(C.Monster, "Missile"), nullptr);
	EXPECT_EQ(Label(C.Monster, "Melee"), nullptr);
	EXPECT_EQ(Label(C.Monster, "Pain"), &C.Pickup->StateArray[1]);
	// For thing 3 the far attack frame does set Missile.
	Apply(Bex("Thing 3\nFar attack frame = 2\nInitial frame = 99\n"));
	EXPECT_EQ(Label(C.Thing, "Missile"), &C.Monster->StateArray[1]);
	// No such frame: the spawn state of every actor.
	EXPECT_EQ(Label(C.Thing, "Spawn"), RootActorClass()->FindStateByString("Spawn"));
}

TEST_F(DehThingTest, SoundKeys)
{
	// Sound numbers index a table from 1, where 1 and 2 are test/one and test/two, and 0 clears
	// the sound. A name with trailing blanks is looked up by name.
	Apply(Bex("Thing 3\nAlert sound = 2\nAttack sound = test/named  \nPain sound = 3\nDeath sound = 0\n"
	          "Action sound = 1\n"));
	AActor *info = Thing();
	EXPECT_EQ(info->SeeSound.GetIndex(), S_FindSound("test/two"));
	EXPECT_EQ(info->AttackSound.GetIndex(), S_FindSound("test/named"));
	EXPECT_NE(info->AttackSound.GetIndex(), 0);
	// The last row of the table is out of reach, as it always was.
	EXPECT_EQ(info->PainSound.GetIndex(), 0);
	EXPECT_EQ(info->DeathSound.GetIndex(), 0);
	EXPECT_EQ(info->ActiveSound.GetIndex(), S_FindSound("test/one"));
}

TEST_F(DehThingTest, SectionEnd)
{
	// COUNTKILL makes the thing a monster, with MF3_ISMONSTER and the pass, wall-push and
	// cross-activation flags, and its height is expected to be 30 afterwards. Bits = 0 removes
	// these flags again.
	Apply(Bex("Thing 3\nBits = COUNTKILL+256\n"));
	AActor *info = Thing();
	EXPECT_EQ(info->Height, 30.);
	EXPECT_EQ(info->flags2 & (MF2_CANPASS | MF2_CANPUSHWALLS | MF2_ACTIVATEMCROSS),
	    uint32_t(MF2_CANPASS | MF2_CANPUSHWALLS | MF2_ACTIVATEMCROSS));
	EXPECT_TRUE(info->flags3 & MF3_ISMONSTER);
	Apply(Bex("Thing 3\nBits = 0\n"));
	EXPECT_EQ(info->flags2 & (MF2_CANPASS | MF2_CANPUSHWALLS | MF2_ACTIVATEMCROSS), 0u);
	EXPECT_FALSE(info->flags3 & MF3_ISMONSTER);

	// Thing 1 keeps its own monster flags and is always friendly.
	Monster()->flags2 &= ~MF2_CANPASS;
	// CANPASS is cleared beforehand to show that COUNTKILL does not reset thing 1's flags2.
	Apply(Bex("Thing 1\nBits = COUNTKILL\n"));
	EXPECT_FALSE(Monster()->flags2 & MF2_CANPASS);
	EXPECT_TRUE(Monster()->flags & MF_FRIENDLY);

	// A patched actor is recorded in TouchedActors, so one section on thing 2 leaves exactly one
	// entry.
	Apply(Bex("Thing 2\nHit points = 3\n"));
	ASSERT_EQ(TouchedActors.Size(), 1u);
	EXPECT_EQ(TouchedActors[0], C.Pickup);
}

TEST_F(DehThingTest, ShadowChanges)
{
	// Alone, bit 262144 gives OptFuzzy at alpha 0.5, and clearing it returns to Normal. With a
	// translucency already set, the thing keeps Translucent at that alpha, 16384/65536 = 0.25.
	Apply(Bex("Thing 3\nBits = 262144\n"));
	EXPECT_EQ(Thing()->RenderStyle, LegacyRenderStyles[STYLE_OptFuzzy]);
	EXPECT_EQ(Thing()->Alpha, 0.5);
	Apply(Bex("Thing 3\nBits = 0\n"));
	EXPECT_EQ(Thing()->RenderStyle, LegacyRenderStyles[STYLE_Normal]);
	Apply(Bex("Thing 3\nTranslucency = 16384\nBits = 262144\n"));
	EXPECT_EQ(Thing()->RenderStyle, LegacyRenderStyles[STYLE_Translucent]);
	EXPECT_EQ(Thing()->Alpha, 0.25);
}

struct BitsResult
{
	uint32_t Flags;
	uint32_t Flags2;
	uint32_t Flags3;
	uint32_t Flags6;
	uint16_t Bounce;
	double BounceFactor;
	double WallBounceFactor;
};

TEST_F(DehThingTest, BitsTable)
{
	// The MF3_NOBLOCKMONST bit that the bouncing cases also expect.
	const uint32_t bouncer = MF3_NOBLOCKMONST;
	struct Case
	{
		const char *Bits;
		uint32_t Flags;
		uint16_t Bounce;
		double BounceFactor;
		double WallBounceFactor;
		uint32_t Flags3;
	};
	// Names ignore case and may be joined by +, | or blanks; the trailing 8192 adds nothing. Bit
	// 1073741824 alone means friendly and non-blocking for monsters, but with STEALTH only
	// stealth. Bit 536870912 makes the thing bounce. Its factors come from NOGRAVITY (1.0, 1.0),
	// FLOAT (0.7) or FLOAT with DROPOFF (0.85), and MISSILE changes the bounce flags to 0x1006.
	const Case cases[] = {
		{"SOLID+SHOOTABLE", 6, 0, 0, 0, 0},
		{"6", 6, 0, 0, 0, 0},
		{"solid|shootable 8192", 6, 0, 0, 0, 0},
		{"1073741824", MF_FRIENDLY, 0, 0, 0, MF3_NOBLOCKMONST},
		{"1073741824+STEALTH", MF_STEALTH, 0, 0, 0, 0},
		{"536870912", MF_NOBLOOD, 0x102F, 0.45, 0.5, bouncer},
		{"536870912+MISSILE", MF_MISSILE | MF_NOBLOOD, 0x1006, 0.45, 0.5, bouncer},
		{"536870912+512", MF_NOGRAVITY | MF_NOBLOOD, 0x102F, 1.0, 1.0, bouncer},
		{"536870912+16384", MF_FLOAT | MF_NOBLOOD, 0x102F, 0.7, 0.5, bouncer},
		{"536870912+16384+1024", MF_FLOAT | MF_DROPOFF | MF_NOBLOOD, 0x102F, 0.85, 0.5, bouncer},
	};
	for (const Case &c : cases)
	{
		// These fields are zeroed each round because the default instance carries over from the
		// previous case.
		AActor *info = Thing();
		info->flags3 = 0;
		info->bounceflags = 0;
		info->bouncefactor = info->wallbouncefactor = 0;
		Apply(Bex(std::string("Thing 3\nBits = ") + c.Bits + "\n"));
		EXPECT_EQ(info->flags, c.Flags) << c.Bits;
		EXPECT_EQ(info->bounceflags, c.Bounce) << c.Bits;
		EXPECT_EQ(info->bouncefactor, c.BounceFactor) << c.Bits;
		EXPECT_EQ(info->wallbouncefactor, c.WallBounceFactor) << c.Bits;
		// MF3_ISMONSTER is masked out so only the bits the case lists are compared.
		EXPECT_EQ(info->flags3 & ~MF3_ISMONSTER, c.Flags3) << c.Bits;
		if (c.Bounce != 0)
		{
			EXPECT_TRUE(info->flags6 & MF6_VULNERABLE) << c.Bits;
			EXPECT_EQ(info->flags4 & (MF4_FORCERADIUSDMG | MF4_DONTHARMCLASS),
			    uint32_t(MF4_FORCERADIUSDMG | MF4_DONTHARMCLASS));
		}
	}
}

TEST_F(DehThingTest, BouncerOfASentientThingJumps)
{
	// Health makes the monster sentient. In that case the bounce bits give MF6_CANJUMP and leave
	// MF_NOBLOOD unset.
	Monster()->health = 100;
	ASSERT_TRUE(Monster()->IsSentient());
	Apply(Bex("Thing 1\nBits = 536870912+16384\n"));
	EXPECT_TRUE(Monster()->flags6 & MF6_CANJUMP);
	EXPECT_FALSE(Monster()->flags & MF_NOBLOOD);
}

TEST_F(DehThingTest, GrenadeBouncerTrail)
{
	// A bouncing thing with a rocket trail gets a grenade trail instead.
	Thing()->effects = FX_ROCKETTRAIL;
	Apply(Bex("Thing 3\nBits = 536870912\n"));
	EXPECT_EQ(Thing()->effects, FX_GRENADETRAIL);
}

TEST_F(DehThingTest, ColourBits)
{
	// Values 1 to 3 shifted by 26 set the translation to (3 << 16) | (value - 1). The bits are
	// consumed, so flags stays 0.
	for (uint32_t c = 1; c <= 3; c++)
	{
		Apply(Bex("Thing 3\nBits = " + std::to_string(c << 26) + "\n"));
		EXPECT_EQ(Thing()->Translation, (3u << 16) | (c - 1));
		EXPECT_EQ(Thing()->flags, 0u);
	}
	// 268435456 is bit 28, which becomes MF6_TOUCHY and is likewise kept out of flags.
	Apply(Bex("Thing 3\nBits = 268435456\n"));
	EXPECT_TRUE(Thing()->flags6 & MF6_TOUCHY);
	EXPECT_EQ(Thing()->flags, 0u);
}

TEST_F(DehThingTest, SecondAndThirdWords)
{
	AActor *info = Thing();
	// BOUNCES sets bounceflags 0xAF, ICEDMG the damage type Ice, LOGRAV gravity 0.25 and
	// DROPOFFSHOT flags2 0x8. A later FIREDMG replaces Ice.
	Apply(Bex("Thing 3\nBits = BOUNCES+ICEDMG+LOGRAV+DROPOFFSHOT\n"));
	EXPECT_EQ(info->bounceflags, 0xAF);
	EXPECT_EQ(info->DamageType, FName("Ice"));
	EXPECT_EQ(info->Gravity, 0.25);
	EXPECT_EQ(info->flags2, 0x8u);
	Apply(Bex("Thing 3\nBits = FIREDMG\n"));
	EXPECT_EQ(info->DamageType, FName("Fire"));

	struct Case
	{
		const char *Bits;
		double Alpha;
		bool Invisible;
	};
	// Each translucency name sets the translucent style with its own alpha. With two names, 50
	// wins over 75. INVISIBLE adds RF_INVISIBLE, and bit 31 (2147483648) gives 0.5.
	const Case cases[] = {
		{"TRANSLUCENT25", 0.25, false},
		{"TRANSLUCENT50+TRANSLUCENT75", 0.5, false},
		{"TRANSLUCENT75+INVISIBLE", 0.75, true},
		{"2147483648", 0.5, false},
	};
	for (const Case &c : cases)
	{
		// Alpha and style are reset so each case shows only what its own bits set.
		info->Alpha = 1;
		info->RenderStyle = LegacyRenderStyles[STYLE_Normal];
		Apply(Bex(std::string("Thing 3\nBits = ") + c.Bits + "\n"));
		EXPECT_EQ(info->Alpha, c.Alpha) << c.Bits;
		EXPECT_EQ(info->RenderStyle, LegacyRenderStyles[STYLE_Translucent]) << c.Bits;
		EXPECT_EQ((info->renderflags & RF_INVISIBLE) != 0, c.Invisible) << c.Bits;
	}
}

TEST_F(DehThingTest, MissileLosingItsFlagMayTeleport)
{
	// A thing that was a missile and loses MF_MISSILE also loses MF2_NOTELEPORT.
	Thing()->flags = MF_MISSILE;
	Thing()->flags2 = MF2_NOTELEPORT;
	Apply(Bex("Thing 3\nBits = SOLID\n"));
	EXPECT_FALSE(Thing()->flags2 & MF2_NOTELEPORT);
}

TEST_F(DehThingTest, BitsTrace)
{
	DeveloperLevel level(4);
	// Blanks around + are allowed. The unknown mnemonic is logged and skipped, and the trace
	// prints both flag words in decimal and hex.
	std::string out = Apply(Bex("Thing 3\nBits = 6 + WHATEVER\n"));
	EXPECT_TRUE(Has(out, "Unknown bit mnemonic WHATEVER\n")) << out;
	EXPECT_TRUE(Has(out, "Bits: 6,0 (0x00000006,0x00000000)\n")) << out;
}

} // namespace
