// How bots use their weapons: the weapon hints applied at start-up, the
// reaction delay, melee, area, projectile and instant-hit fire, and the
// markers and test projectile of the rocket check.

#include "network/bot_brain_testing.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace
{

class BotWeaponTest : public BotBrainTest
{
protected:
	// A plain actor class of exactly that name.
	static PClassActor *ActorClass(const char *name, double speed = 0)
	{
		PClassActor *cls = NamedClass(name);
		Defaults(cls)->Speed = speed;
		return cls;
	}

	// The markers and the trace as the engine archive gives them.
	static void Markers(double traceSpeed = 12)
	{
		PClassActor *node = NamedClass("CajunBodyNode");
		Defaults(node)->flags |= MF_NOGRAVITY | MF_NOBLOCKMAP;
		Defaults(node)->renderflags |= RF_INVISIBLE;
		PClassActor *trace = NamedClass("CajunTrace");
		AActor *defaults = Defaults(trace);
		defaults->flags |= MF_NOGRAVITY | MF_NOBLOCKMAP | MF_MISSILE;
		defaults->flags &= ~MF_SOLID;
		defaults->renderflags |= RF_INVISIBLE;
		defaults->radius = 6;
		defaults->Height = 8;
		defaults->Speed = traceSpeed;
	}

	// A bot at the left of the open room facing east, its weapon in hand,
	// and a monster ahead of it.
	DBot *Armed(uint32_t flags, double distance, PClassActor *projectile = nullptr, int reaction = 100)
	{
		OpenRoom();
		DBot *bot = Bot(1, -400, 0, 0);
		bot->skill.reaction = reaction;
		bot->skill.aiming = 100;
		bot->skill.isp = 50;
		bot->firstshot = false;
		Hold(1, WeaponClass("BotWeaponGun"), flags, 300, projectile);
		bot->enemy = Monster(-400 + distance, 0);
		return bot;
	}

	static bool Fires(DBot *bot)
	{
		ticcmd_t cmd{};
		bot->Dofire(&cmd);
		return (cmd.ucmd.buttons & BT_ATTACK) != 0;
	}
};

TEST_F(BotWeaponTest, WithoutARocketClassNoRocketIsFired)
{
	// Classes live as long as the program, and other cases make a
	// "Rocket": the check runs in a fresh run of this case alone.
	const std::string style = GTEST_FLAG_GET(death_test_style);
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(
	    {
		    const bool fresh = PClass::FindClass("Rocket") == nullptr;
		    Markers();
		    DBot *bot = Armed(WIF_EXPLOSIVE | WIF_BOT_REACTION_SKIP, 600, ActorClass("BotWeaponShell", 20));
		    ticcmd_t cmd{};
		    const bool noShot = bot->FireRox(bot->enemy, &cmd).Degrees == 0 && bglobal.Body2 == nullptr;
		    std::_Exit(fresh && noShot ? 0 : 1);
	    },
	    testing::ExitedWithCode(0), "");
	GTEST_FLAG_SET(death_test_style, style.c_str());
}

TEST_F(BotWeaponTest, TheHintsGoToTheWeaponClassesThatExist)
{
	PClassActor *pistol = WeaponClass("Pistol");
	PClassActor *launcher = WeaponClass("RocketLauncher");
	PClassActor *crossbow = WeaponClass("Crossbow");
	PClassActor *bfg = WeaponClass("BFG9000");
	PClassActor *rocket = ActorClass("Rocket", 20);
	PClassActor *ripper = ActorClass("Ripper");
	PClassActor *notAWeapon = NamedClass("Chaingun");
	const uint32_t plainFlags = Defaults(notAWeapon)->flags3;
	ASSERT_EQ(PClass::FindClass("CrossbowFX1"), nullptr);
	ASSERT_EQ(PClass::FindClass("PlasmaBall"), nullptr);

	InitBotStuff();

	auto weapon = [](PClassActor *cls) { return reinterpret_cast<AWeapon *>(cls->DefaultInstance); };
	EXPECT_EQ(weapon(pistol)->MoveCombatDist, 381.4697265625);
	EXPECT_EQ(weapon(pistol)->ProjectileType, nullptr);
	EXPECT_EQ(weapon(pistol)->WeaponFlags & (WIF_BOT_REACTION_SKIP | WIF_EXPLOSIVE), 0u);
	EXPECT_EQ(weapon(launcher)->MoveCombatDist, 280.);
	EXPECT_EQ(weapon(launcher)->WeaponFlags & (WIF_BOT_REACTION_SKIP | WIF_EXPLOSIVE), WIF_BOT_REACTION_SKIP | WIF_EXPLOSIVE);
	EXPECT_EQ(weapon(launcher)->ProjectileType, rocket);
	EXPECT_EQ(weapon(crossbow)->MoveCombatDist, 366.2109375);
	EXPECT_EQ(weapon(crossbow)->ProjectileType, nullptr) << "its projectile class is missing: instant hit";
	EXPECT_EQ(weapon(bfg)->MoveCombatDist, 152.587890625);
	EXPECT_EQ(weapon(bfg)->WeaponFlags & (WIF_BOT_REACTION_SKIP | WIF_BFG), WIF_BOT_REACTION_SKIP | WIF_BFG);
	EXPECT_TRUE(Defaults(ripper)->flags3 & MF3_WARNBOT);
	EXPECT_EQ(Defaults(notAWeapon)->flags3, plainFlags) << "not a weapon: untouched";
}

TEST_F(BotWeaponTest, AHurtBotFlinchesAndWaitsForANewFirstShot)
{
	DBot *bot = Armed(0, 200);
	players[1].damagecount = 51;
	EXPECT_FALSE(Fires(bot));
	EXPECT_TRUE(bot->firstshot);
	players[1].damagecount = 50;
	FStreamTwin twin(Stream("BotDoFire"), 4);
	bot->skill.reaction = 10;
	EXPECT_FALSE(Fires(bot)) << "the reaction delay comes first";
	EXPECT_EQ(bot->react, 91 / (twin.Byte() % 3 + 3));
}

TEST_F(BotWeaponTest, TheFirstShotWaitsTheReactionDelayUnlessTheWeaponSkipsIt)
{
	for (int reaction : {0, 40, 90})
	{
		for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u})
		{
			SCOPED_TRACE(testing::Message() << reaction << " seed " << seed);
			DBot *bot = Armed(0, 200, nullptr, reaction);
			bot->firstshot = true;
			FStreamTwin twin(Stream("BotDoFire"), seed);
			EXPECT_FALSE(Fires(bot));
			const int delay = (101 - reaction) / (twin.Byte() % 3 + 3);
			EXPECT_EQ(bot->react, delay);
			EXPECT_TRUE(delay == (101 - reaction) / 3 || delay == (101 - reaction) / 4 || delay == (101 - reaction) / 5);
			EXPECT_FALSE(bot->firstshot);
			// Waiting while the delay runs down, in Think.
			EXPECT_FALSE(Fires(bot));
			bot->react = 0;
			EXPECT_TRUE(Fires(bot)) << "then it shoots";
			TearDown();
			SetUp();
		}
	}
	// Bit 31: at once.
	DBot *bot = Armed(WIF_BOT_REACTION_SKIP, 200, ActorClass("BotWeaponBall", 20), 0);
	bot->firstshot = true;
	EXPECT_TRUE(Fires(bot));
	EXPECT_EQ(bot->react, 0);
}

TEST_F(BotWeaponTest, MeleeOnlyUpClose)
{
	struct Case
	{
		double distance, closing;
		bool fires;
	};
	const Case cases[] = {{200, 0, true}, {256, 0, true}, {257, 0, false}, {270, -20, true}, {240, 20, false}};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.distance << " " << c.closing);
		DBot *bot = Armed(WIF_MELEEWEAPON, c.distance);
		bot->enemy->Vel.X = c.closing;
		EXPECT_EQ(Fires(bot), c.fires);
		TearDown();
		SetUp();
	}
}

TEST_F(BotWeaponTest, AnAreaWeaponFiresOnASkillRoll)
{
	for (uint32_t seed = 1; seed <= 20; seed++)
	{
		SCOPED_TRACE(seed);
		DBot *bot = Armed(WIF_BFG, 300, nullptr, 50);
		FStreamTwin twin(Stream("BotDoFire"), seed);
		const bool rolled = twin.Byte() % 200 <= 50;
		EXPECT_EQ(Fires(bot), rolled);
		TearDown();
		SetUp();
	}
	// Out of the 60-degree view it holds fire whatever the roll.
	DBot *bot = Armed(WIF_BFG, 300, nullptr, 250);
	bot->enemy->SetOrigin(-400, 300, 0, false);
	EXPECT_FALSE(Fires(bot));
}

TEST_F(BotWeaponTest, AProjectileLeadsTheEnemysMotion)
{
	Markers();
	struct Case
	{
		double speed;
		double lead; // the enemy's sideways move the aim takes in
	};
	// Distance 400, enemy moving 5 north: t = 400 / speed, aim 2 t ahead.
	const Case cases[] = {{20, 200}, {40, 100}, {0, 0}, {-5, 0}};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.speed);
		DBot *bot = Armed(0, 400, ActorClass(c.speed == 20 ? "BotWeaponBall" : "BotWeaponOtherBall", c.speed));
		bot->enemy->Vel = DVector3(0, 5, 0);
		EXPECT_TRUE(Fires(bot));
		EXPECT_NEAR(bot->angle.Degrees, std::atan2(c.lead, 400) * 180 / M_PI, 1e-6);
		ASSERT_NE(bglobal.Body1, nullptr);
		EXPECT_NEAR(bglobal.Body1->pos.Y, c.lead, 1e-9) << "marker 1 at the aim point";
		EXPECT_FALSE(std::isnan(bglobal.Body1->pos.X));
		TearDown();
		SetUp();
		Markers();
	}
}

TEST_F(BotWeaponTest, InstantHitAimWobblesLessWithSkill)
{
	struct Case
	{
		int aiming;
		bool increase;
		double angle;
		bool flips;
	};
	const Case cases[] = {
	    {100, false, -1, true},    // 30 - 30 is replaced by 1
	    {100, true, 1, true},
	    {0, false, -29.7, false},
	    {-5, false, -29.7, false},
	    {50, false, -15, false},
	    {90, true, 3, true},
	    {95, false, -1.5, true},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.aiming);
		DBot *bot = Armed(0, 300);
		bot->skill.aiming = c.aiming;
		bot->increase = c.increase;
		const bool fired = Fires(bot);
		EXPECT_NEAR(bot->angle.Degrees, c.angle, 1e-9);
		EXPECT_EQ(bot->increase, c.flips ? !c.increase : c.increase);
		EXPECT_TRUE(fired) << "the enemy is straight ahead";
		TearDown();
		SetUp();
	}
}

TEST_F(BotWeaponTest, ShadowsAndDarknessSpoilTheAim)
{
	for (uint32_t seed : {1u, 2u, 3u})
	{
		for (bool dark : {false, true})
		{
			SCOPED_TRACE(testing::Message() << seed << " dark " << dark);
			DBot *bot = Armed(0, 300);
			bot->enemy->flags |= MF_SHADOW;
			if (dark)
				bot->enemy->Sector->lightlevel = 49;
			bot->skill.aiming = 100;
			players[1].damagecount = 3;
			FStreamTwin twin(Stream("BotDoFire"), seed);
			int penalty = twin.Byte() % 25 + 10;
			if (dark)
				penalty += twin.Byte() % 40;
			const int a = 100 - penalty - 3;
			const double m = a <= 0 ? 29.7 : 30 - a * 60 / 200.;
			Fires(bot);
			EXPECT_NEAR(bot->angle.Degrees, -m, 1e-9);
			TearDown();
			SetUp();
		}
	}
	// Out of the 30-degree view: no shot.
	DBot *bot = Armed(0, 300);
	bot->enemy->SetOrigin(-100, 200, 0, false);
	EXPECT_FALSE(Fires(bot));
}

TEST_F(BotWeaponTest, TheTestProjectileCountsTheClearDistance)
{
	Markers(12);
	// A wall 60 east of the pawn: the trace stops on its fourth step or so.
	GridLevelDesc desc;
	desc.columns = 2;
	desc.rows = 1;
	desc.cellsize = 512;
	desc.originx = -512;
	desc.originy = -256;
	desc.ceiling = 256;
	desc.walledColumns = true;
	LoadLevel(desc);
	Bot(1, -400, 0, 0);
	AActor *pawn = players[1].mo;
	AActor *open = Monster(-100, 0);
	ticcmd_t cmd{};
	EXPECT_EQ(bglobal.FakeFire(pawn, open, &cmd), 144.) << "twelve steps of 12";

	pawn->SetOrigin(-60, 0, 0, false);
	AActor *behind = Monster(200, 0);
	const double flown = bglobal.FakeFire(pawn, behind, &cmd);
	EXPECT_LT(flown, 140.);
	EXPECT_EQ(std::fmod(flown, 12.), 0.);
	EXPECT_GE(flown, 12.) << "a blocked first step still counts its speed";

	// A trace of speed 0 flies no step and allows no shot.
	Markers(0);
	EXPECT_EQ(bglobal.FakeFire(pawn, open, &cmd), 0.);
	Markers(-3);
	EXPECT_EQ(bglobal.FakeFire(pawn, open, &cmd), 0.);
}

TEST_F(BotWeaponTest, MarkersAreMovedOrMadeAndOnlyTwoExist)
{
	Markers();
	OpenRoom();
	bglobal.SetBodyAt(DVector3(10, 20, 0), 1);
	AActor *first = bglobal.Body1;
	ASSERT_NE(first, nullptr);
	EXPECT_EQ(first->pos, DVector3(10, 20, 0));
	bglobal.SetBodyAt(DVector3(30, 40, 0), 1);
	EXPECT_EQ(bglobal.Body1, first) << "moved, not made again";
	EXPECT_EQ(first->pos, DVector3(30, 40, 0));
	bglobal.SetBodyAt(DVector3(0, 0, 0), 3);
	bglobal.SetBodyAt(DVector3(0, 0, 0), 0);
	EXPECT_EQ(bglobal.Body2, nullptr) << "numbers other than 1 and 2 do nothing";
	first->Destroy();
	bglobal.SetBodyAt(DVector3(50, 60, 0), 1);
	ASSERT_NE(bglobal.Body1, nullptr);
	EXPECT_NE(bglobal.Body1, first);
	EXPECT_EQ(bglobal.Body1->pos, DVector3(50, 60, 0));
}

TEST_F(BotWeaponTest, RocketsAreNotFiredClose)
{
	Markers();
	ActorClass("Rocket", 20);
	// Far in the open: a shot at the enemy's feet ahead. (An angle of
	// exactly 0 means no shot, so the enemy stands a little aside.)
	DBot *bot = Armed(WIF_EXPLOSIVE | WIF_BOT_REACTION_SKIP, 600, PClass::FindActor("Rocket"));
	bot->enemy->SetOrigin(200, 100, 0, false);
	AActor *pawn = players[1].mo;
	ticcmd_t cmd{};
	const DAngle shot = bot->FireRox(bot->enemy, &cmd);
	EXPECT_NEAR(shot.Degrees, pawn->AngleTo(bot->enemy).Degrees, 1e-6);
	EXPECT_NE(bglobal.Body2, nullptr);
	EXPECT_TRUE(Fires(bot));
	EXPECT_EQ(bot->rocket, 9);

	// Within 140 of the launch point: never.
	bot->enemy->SetOrigin(-400 + 139, 0, 0, false);
	bot->rocket = 0;
	EXPECT_EQ(bot->FireRox(bot->enemy, &cmd).Degrees, 0.);
	Fires(bot);
	EXPECT_EQ(bot->rocket, 0);

	// The launch point moves ahead with the pawn's speed.
	bot->enemy->SetOrigin(-400 + 200, 10, 0, false);
	EXPECT_NE(bot->FireRox(bot->enemy, &cmd).Degrees, 0.);
	pawn->Vel = DVector3(15, 0, 0);
	EXPECT_EQ(bot->FireRox(bot->enemy, &cmd).Degrees, 0.) << "5 tics ahead is 75 nearer";
	pawn->Vel = DVector3(0, 0, 0);
}

TEST_F(BotWeaponTest, ARocketThatWouldHitSomethingNearIsNotFired)
{
	Markers();
	ActorClass("Rocket", 20);
	DBot *bot = Armed(WIF_EXPLOSIVE | WIF_BOT_REACTION_SKIP, 600, PClass::FindActor("Rocket"));
	bot->enemy->SetOrigin(200, 50, 0, false);
	ticcmd_t cmd{};
	EXPECT_NE(bot->FireRox(bot->enemy, &cmd).Degrees, 0.);
	// A pillar close ahead: seen past, but the test projectile hits it.
	AActor *pillar = Spawn(Class("BotWeaponPillar"), -340, 5);
	pillar->flags |= MF_SOLID;
	pillar->radius = 20;
	pillar->Height = 128;
	EXPECT_EQ(bot->FireRox(bot->enemy, &cmd).Degrees, 0.);
	AActor *pawn = players[1].mo;
	EXPECT_LT(bglobal.FakeFire(pawn, bot->enemy, &cmd), 140.);
}

} // namespace
