// The bot's brain: what it sees, whom it fights and follows, the command it
// writes for the next tic, how it turns and which items it wants.

#include "network/bot_brain_testing.h"

#include <algorithm>
#include <cmath>

#include "actors/dehacked/dehinfo.h"
#include "gameflow/d_dmflags.h"

namespace
{

// 65536/360 in single precision, as the command conversion takes it.
constexpr double ShortPerDegree = double(182.04445f);

TEST_F(BotBrainTest, ANewBrainIsEmptyAndForgetsDestroyedTargets)
{
	OpenRoom();
	DBot *bot = Bot(1, 0, 0);
	EXPECT_TRUE(bot->firstshot);
	EXPECT_EQ(bot->dest, nullptr);
	EXPECT_EQ(bot->roam, 0);
	FThinkerIterator it(RUNTIME_CLASS(DBot), STAT_BOT);
	EXPECT_EQ(it.Next(), bot) << "in the bots' status list";

	AActor *target = Monster(100, 0);
	bot->dest = target;
	bot->enemy = target;
	target->Destroy();
	EXPECT_EQ(bot->dest.Get(), nullptr);
	EXPECT_EQ(bot->enemy.Get(), nullptr);
	EXPECT_EQ(bot->enemy.ForceGet(), nullptr) << "the read cleared it";
}

TEST_F(BotBrainTest, LineOfSightIsSightWithinHalfTheView)
{
	// Two columns walled apart: the right one cannot be seen from the left.
	GridLevelDesc desc;
	desc.columns = 2;
	desc.rows = 1;
	desc.cellsize = 512;
	desc.originx = -512;
	desc.originy = -256;
	desc.ceiling = 256;
	desc.walledColumns = true;
	LoadLevel(desc);
	DBot *bot = Bot(1, -400, 0, 0);

	struct Case
	{
		double x, y, view;
		bool sees;
	};
	const Case cases[] = {
	    {-300, 0, 90, true},
	    {-300, 96, 90, true},      // 43.8 degrees off
	    {-300, 104, 90, false},    // 46.1 degrees off
	    {-500, 0, 90, false},      // behind
	    {-500, 0, 360, true},      // all round
	    {-500, 0, 400, true},
	    {-300, 0, 0, false},       // no view at all
	    {200, 0, 360, false},      // beyond the wall: unseen
	    {-300, -96, 90, true},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " view " << c.view);
		AActor *target = Monster(c.x, c.y);
		EXPECT_EQ(bot->Check_LOS(target, DAngle(c.view)), c.sees);
		target->Destroy();
	}
}

TEST_F(BotBrainTest, TheDeathmatchEnemyIsTheNearestPlayerInView)
{
	OpenRoom();
	deathmatch = 1;
	DBot *bot = Bot(1, 0, 0, 0);
	// Two at the same distance, 30 degrees to each side: the lower slot.
	AActor *left = Body(5, 200 * std::cos(M_PI / 6), 200 * std::sin(M_PI / 6));
	AActor *right = Body(3, 200 * std::cos(M_PI / 6), -200 * std::sin(M_PI / 6));
	EXPECT_EQ(bot->Find_enemy(), right);

	// A nearer one behind is out of the narrow view, seen all round.
	AActor *behind = Body(6, -100, 0);
	EXPECT_EQ(bot->Find_enemy(), right);
	bot->allround = true;
	EXPECT_EQ(bot->Find_enemy(), behind);
	EXPECT_FALSE(bot->allround) << "one search only";

	// A live mate opens the view too.
	AActor *friendly = Body(7, 0, 300);
	bot->mate = friendly;
	EXPECT_EQ(bot->Find_enemy(), behind);
	bot->mate = nullptr;

	// The dead and the observer are skipped.
	behind->health = 0;
	bot->allround = true;
	EXPECT_EQ(bot->Find_enemy(), right);
	consoleplayer = 3;
	bot_observer = true;
	EXPECT_EQ(bot->Find_enemy(), left);
	bot_observer = false;
	consoleplayer = 0;
	(void)left;
}

TEST_F(BotBrainTest, AFarPlayerInTheDarkIsNotNoticed)
{
	struct Case
	{
		int light;
		double distance;
		bool noticed;
	};
	const Case cases[] = {
	    {49, 76.29, true},
	    {49, 76.3, false},
	    {49, 300, false},
	    {50, 300, true},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.light << " " << c.distance);
		OpenRoom(c.light);
		deathmatch = 1;
		DBot *bot = Bot(1, 0, 0, 0);
		AActor *other = Body(2, c.distance, 0);
		EXPECT_EQ(bot->Find_enemy() == other, c.noticed);
		TearDown();
		SetUp();
	}
}

TEST_F(BotBrainTest, ACooperativeEnemyIsAMonsterKeptOutOfSight)
{
	OpenRoom();
	DBot *bot = Bot(1, 0, 0, 0);
	AActor *monster = Monster(300, 0);
	bot->Set_enemy();
	EXPECT_EQ(bot->enemy, monster) << "found by the rough search";

	// Hidden behind the pawn's back and far away, it stays the enemy.
	monster->SetOrigin(-450, 0, 0, false);
	AActor *nearer = Monster(100, 0);
	bot->Set_enemy();
	EXPECT_EQ(bot->enemy, monster);
	(void)nearer;

	// A friend is no enemy.
	monster->flags |= MF_FRIENDLY;
	players[1].mo->flags |= MF_FRIENDLY;
	bot->Set_enemy();
	EXPECT_EQ(bot->enemy, nullptr);
}

TEST_F(BotBrainTest, AMateIsAVisibleHealthyTeammateNotFollowedYet)
{
	OpenRoom();
	DBot *bot = Bot(1, 0, 0, 0);
	AActor *far = Body(2, 400, 0);
	AActor *near = Body(3, 0, -200);
	EXPECT_EQ(bot->Choose_Mate(), near) << "co-operative: the nearest player";

	// Followed by another bot, a player is no one else's mate.
	DBot *other = Bot(4, 0, 400);
	other->mate = near;
	EXPECT_EQ(bot->Choose_Mate(), far);
	other->mate = nullptr;

	// In deathmatch only teammates with half the bot's health or more.
	deathmatch = 1;
	EXPECT_EQ(bot->Choose_Mate(), nullptr) << "no teams: nobody";

	// A mate kept while alive; a dead one is dropped.
	deathmatch = 0;
	bot->mate = far;
	EXPECT_EQ(bot->Choose_Mate(), far);
	EXPECT_EQ(bot->lastmate, far);
	far->health = 0;
	bot->Choose_Mate();
	EXPECT_EQ(bot->lastmate, nullptr) << "dead";
}

TEST_F(BotBrainTest, TheCommandTurnsThePawnEvenWithDuplicatedTics)
{
	struct Case
	{
		int dup;
		int16_t yaw;
	};
	const int16_t full = int16_t(std::trunc(15 * ShortPerDegree));
	const Case cases[] = {{1, full}, {2, int16_t(full / 2)}};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.dup);
		OpenRoom();
		ticdup = c.dup;
		gametic = 40;
		DBot *bot = Bot(1, 0, 0, 0);
		Monster(0, 300); // straight to the left
		NextCommand(1).ucmd.buttons = 0xff;
		NextCommand(1).ucmd.upmove = 99;
		bot->Think();
		const ticcmd_t &cmd = NextCommand(1);
		EXPECT_EQ(cmd.ucmd.yaw, c.yaw) << "15 degrees, the most of one tic";
		EXPECT_EQ(cmd.ucmd.upmove, 0) << "the slot was cleared";
		EXPECT_EQ(cmd.ucmd.buttons & BT_USE, 0u);
		// The pawn stands where the command started; running it c.dup
		// times turns it the brain's way, up to truncation.
		EXPECT_DOUBLE_EQ(players[1].mo->angle.Degrees, cmd.ucmd.yaw * c.dup * 360. / 65536);
		EXPECT_NEAR(players[1].mo->angle.Degrees, 15, 0.02);
		EXPECT_EQ(cmd.ucmd.forwardmove, 6400) << "toward a monster";
		EXPECT_EQ(std::abs(cmd.ucmd.sidemove), 6144);
		TearDown();
		SetUp();
	}
}

TEST_F(BotBrainTest, TimersRunDownAndADeadBotAsksToRespawn)
{
	OpenRoom();
	DBot *bot = Bot(1, 0, 0, 0);
	AActor *pawn = players[1].mo;
	pawn->health = 0;
	bot->strafe = 2;
	bot->react = 1;
	bot->fight = 0;
	bot->rocket = 9;
	bot->respawn = 2;
	bot->Think();
	EXPECT_EQ(bot->strafe, 1);
	EXPECT_EQ(bot->react, 0);
	EXPECT_EQ(bot->fight, 0) << "never below 0";
	EXPECT_EQ(bot->rocket, 8);
	EXPECT_EQ(bot->respawn, 1);
	EXPECT_EQ(NextCommand(1).ucmd.buttons & BT_USE, 0u) << "still waiting";
	bot->Think();
	EXPECT_EQ(NextCommand(1).ucmd.buttons & BT_USE, 0u);
	for (int tic = 0; tic < 3; tic++)
	{
		gametic++;
		bot->Think();
		EXPECT_EQ(NextCommand(1).ucmd.buttons & BT_USE, uint32_t(BT_USE)) << "every tic";
		EXPECT_EQ(NextCommand(1).ucmd.yaw, 0) << "the dead do not turn";
	}
}

TEST_F(BotBrainTest, AStuckPawnMovedLessThanThreeQuartersOfAUnit)
{
	// Dodging a missile flips the strafe side when stuck.
	struct Case
	{
		double dx, dz;
		bool stuck;
	};
	const Case cases[] = {
	    {0.76, 0, true},
	    {0.77, 0, false},
	    {0.5, 40, true}, // falling does not count as moving
	    {0, 0, true},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.dx);
		OpenRoom();
		DBot *bot = Bot(1, 0, 0, 0);
		AActor *pawn = players[1].mo;
		pawn->SetOrigin(pawn->pos.X, pawn->pos.Y, c.dz, false);
		bot->old = DVector2(pawn->pos.X - c.dx, pawn->pos.Y);
		AActor *missile = Visible(Spawn(Class("BotBrainMissile"), 300, 10));
		missile->Vel = DVector3(-10, -1, 0);
		bot->missile = missile;
		ticcmd_t cmd{};
		bot->ThinkForMove(&cmd);
		EXPECT_EQ(cmd.ucmd.forwardmove, -12800);
		EXPECT_EQ(bot->strafe, c.stuck ? 5 : 0);
		EXPECT_EQ(bot->sleft, c.stuck);
		EXPECT_EQ(cmd.ucmd.sidemove, 10240) << "the side chosen before the flip";
		EXPECT_EQ(bot->old, DVector2(pawn->pos.X, pawn->pos.Y)) << "kept for the next tic";
		TearDown();
		SetUp();
	}
}

TEST_F(BotBrainTest, AMissileMovingAlongAnAxisOrOutOfViewIsNotDodged)
{
	OpenRoom();
	DBot *bot = Bot(1, 0, 0, 0);
	struct Case
	{
		double x, y;
		DVector3 vel;
	};
	const Case cases[] = {
	    {300, 10, DVector3(-10, 0, 0)},
	    {300, 10, DVector3(0, -10, 0)},
	    {-300, 10, DVector3(10, -1, 0)},
	};
	for (const Case &c : cases)
	{
		AActor *missile = Visible(Spawn(Class("BotBrainMissile"), c.x, c.y));
		missile->Vel = c.vel;
		bot->missile = missile;
		bot->sleft = false;
		ticcmd_t cmd{};
		bot->ThinkForMove(&cmd);
		EXPECT_EQ(bot->missile, nullptr);
		EXPECT_TRUE(bot->sleft) << "the side flips";
		EXPECT_NE(cmd.ucmd.forwardmove, -12800);
		missile->Destroy();
	}
}

TEST_F(BotBrainTest, AMateIsFollowedByDistance)
{
	struct Case
	{
		double distance;
		int16_t forward;
	};
	const Case cases[] = {
	    {460, 12800}, {457, 6400}, {229, 6400}, {228, 0}, {153, 0}, {152, -6400},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.distance);
		OpenRoom();
		DBot *bot = Bot(1, -400, 0, 0);
		bot->mate = Body(2, -400 + c.distance, 0);
		ticcmd_t cmd{};
		bot->ThinkForMove(&cmd);
		EXPECT_EQ(cmd.ucmd.forwardmove, c.forward);
		EXPECT_EQ(bot->dest, nullptr);
		TearDown();
		SetUp();
	}
}

TEST_F(BotBrainTest, AFightWithAPlayerIsRememberedAndBacksOffWithinTheCombatDistance)
{
	struct Case
	{
		double distance;
		bool player;
		int16_t forward;
		int fight;
	};
	const Case cases[] = {
	    {200, true, -12800, 70},
	    {400, true, 12800, 70},
	    {200, false, -6400, 0},
	    {400, false, 6400, 0},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.distance << " " << c.player);
		OpenRoom();
		deathmatch = c.player ? 1 : 0;
		DBot *bot = Bot(1, -300, 0, 0);
		bot->strafe = 3; // locked: no stuck roll
		Hold(1, WeaponClass("BotBrainGun"), 0, 300);
		bot->enemy = c.player ? Body(2, -300 + c.distance, 0) : Monster(-300 + c.distance, 0);
		ticcmd_t cmd{};
		bot->ThinkForMove(&cmd);
		EXPECT_EQ(cmd.ucmd.forwardmove, c.forward);
		EXPECT_EQ(bot->fight, c.fight);
		EXPECT_EQ(std::abs(cmd.ucmd.sidemove), c.player ? 10240 : 6144);
		EXPECT_EQ(bot->angle.Degrees, 0.) << "facing the enemy";
		// A fight with a player keeps the pawn off ledges; one with a
		// monster ends the tic with DROPOFF back.
		EXPECT_EQ((players[1].mo->flags & MF_DROPOFF) != 0, !c.player);
		TearDown();
		SetUp();
	}
}

TEST_F(BotBrainTest, AStuckFighterWithinTheCombatDistanceStandsStill)
{
	OpenRoom();
	DBot *bot = Bot(1, -300, 0, 0);
	bot->old = DVector2(-300, 0);
	Hold(1, WeaponClass("BotBrainGun"), 0, 300);
	bot->enemy = Monster(-100, 0);
	ticcmd_t cmd{};
	bot->ThinkForMove(&cmd);
	EXPECT_EQ(cmd.ucmd.forwardmove, 0);
	EXPECT_EQ(bot->strafe, 5);
	EXPECT_EQ(cmd.ucmd.sidemove, -6144) << "and strafes the other way";
}

TEST_F(BotBrainTest, TurningIsAThirdOfTheWayUpToTheLimit)
{
	struct Case
	{
		double want;
		bool enemy;
		uint32_t flags;
		int roam;
		double turned;
	};
	const Case cases[] = {
	    {30, false, 0, 0, 10},
	    {90, false, 0, 0, 15},
	    {-90, false, 0, 0, -15},
	    {4.9, false, 0, 0, 0},      // under 5 degrees: no turn
	    {4.9, true, 0, 0, 4.9 / 3}, // unless there is an enemy
	    {30, true, 0, 0, 3},        // an instant-hit weapon aims finely
	    {30, true, WIF_MELEEWEAPON, 0, 10},
	    {30, false, WIF_EXPLOSIVE, 10, 0}, // the rocket aim holds while roaming
	    {350, false, 0, 0, -3.333333333333333},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.want);
		OpenRoom();
		DBot *bot = Bot(1, 0, 0, 0);
		Hold(1, WeaponClass("BotBrainGun"), c.flags);
		if (c.enemy)
			bot->enemy = Monster(300, 0);
		bot->roam = c.roam;
		bot->angle = DAngle(c.want);
		bot->TurnToAng();
		EXPECT_NEAR(players[1].mo->angle.Degrees, c.turned, 1e-6) << "to the binary angle's precision";
		TearDown();
		SetUp();
	}
}

TEST_F(BotBrainTest, PitchPointsAtTheTargetEvenStraightAbove)
{
	OpenRoom();
	Bot(1, 0, 0, 0);
	AActor *pawn = players[1].mo;
	struct Case
	{
		double x, z, pitch;
	};
	const Case cases[] = {
	    {100, 100, 45},
	    {100, -100, -45},
	    {0, 100, 90},  // straight above: no division by nothing
	    {0, 0, 0},     // the same point
	};
	for (const Case &c : cases)
	{
		AActor *target = Spawn(Class("BotBrainMark"), c.x, 0, c.z);
		target->flags |= MF_NOGRAVITY;
		target->SetOrigin(c.x, 0, c.z, false);
		players[1].Bot->Pitch(target);
		EXPECT_FALSE(std::isnan(pawn->pitch.Degrees));
		EXPECT_NEAR(pawn->pitch.Degrees, c.pitch, 1e-9) << c.x << " " << c.z;
		target->Destroy();
	}
}

TEST_F(BotBrainTest, RoamingPicksAPlayerOrAnItemByTheMoveByte)
{
	OpenRoom();
	DBot *bot = Bot(1, 0, 0, 0);
	AActor *other = Body(2, 200, 0);
	std::vector<AActor *> items;
	for (int i = 0; i < 3; i++)
	{
		AActor *item = Item(-200 + 50 * i, 100);
		items.push_back(item);
	}
	FStreamTwin twin(Stream("BotMove"), 1);
	int scans = 0;
	for (int round = 0; round < 40; round++)
	{
		SCOPED_TRACE(round);
		bot->dest = nullptr;
		bot->roam = 0;
		const int r = twin.Byte();
		ticcmd_t cmd{};
		bot->ThinkForMove(&cmd);
		if (r >= 128)
		{
			// No mate: the player of slot r % 8, when there is one.
			const int slot = r % 8;
			AActor *expect = slot == 1 ? static_cast<AActor *>(players[1].mo) : slot == 2 ? other : nullptr;
			EXPECT_EQ(bot->dest, expect) << r;
		}
		else
		{
			AActor *chosen = bot->dest;
			EXPECT_NE(std::find(items.begin(), items.end(), chosen), items.end()) << r;
			EXPECT_EQ(bglobal.ItemScanStart, chosen) << "the next scan goes on from it";
			scans++;
		}
		if (bot->dest != nullptr)
		{
			EXPECT_EQ(bot->roam, 140);
		}
		players[1].mo->SetOrigin(0, 0, 0, false);
	}
	EXPECT_GT(scans, 0);
}

TEST_F(BotBrainTest, TheItemScanStepsOnByTheMoveByte)
{
	OpenRoom();
	DBot *bot = Bot(1, 0, 0, 0);
	std::vector<AActor *> items;
	for (int i = 0; i < 8; i++)
	{
		AActor *item = Item(-300 + 50 * i, 100);
		items.push_back(item);
	}
	// Find a byte below 128 with r % 64 of 0 to 4, so the scan stays
	// inside the eight items.
	for (uint32_t seed = 1; seed < 2000; seed++)
	{
		FStreamTwin twin(Stream("BotMove"), seed);
		const int r = twin.Byte();
		if (r >= 128 || r % 64 > 4)
			continue;
		bglobal.ItemScanStart = items[1];
		bot->dest = nullptr;
		twin.Seed(Stream("BotMove"), seed);
		ticcmd_t cmd{};
		bot->ThinkForMove(&cmd);
		EXPECT_EQ(bot->dest, items[2 + r % 64]) << "the next after the start, then " << r % 64 << " more";
		return;
	}
	FAIL() << "no seed gave a small byte";
}

TEST_F(BotBrainTest, ItemsAreWantedByWhatThePawnLacks)
{
	OpenRoom();
	DBot *bot = Bot(1, 0, 0, 0);
	AActor *pawn = players[1].mo;
	static_cast<APlayerPawn *>(pawn)->MaxHealth = 100;

	auto child = [](PClassActor *parent, const char *name) {
		if (PClass *found = PClass::FindClass(name))
			return static_cast<PClassActor *>(found);
		auto *cls = static_cast<PClassActor *>(parent->CreateDerivedClass(FName(name), parent->Size));
		SetUpClass(cls, {{.Label = "Spawn", .Frames = "THNG A 100"}});
		return cls;
	};
	auto *inventory = static_cast<PClassActor *>(RUNTIME_CLASS(AInventory));
	PClassActor *health = child(inventory, "Health");
	PClassActor *medikit = child(health, "BotBrainMedikit");
	PClassActor *soulsphere = child(inventory, "Soulsphere");
	PClassActor *ammo = child(inventory, "Ammo");
	PClassActor *clip = child(ammo, "BotBrainClip");
	PClassActor *bigclip = child(clip, "BotBrainBigClip");
	PClassActor *plain = child(inventory, "BotBrainTrinket");

	auto offered = [&](PClassActor *cls, int health, bool invisible = false) {
		pawn->health = health;
		bot->dest = nullptr;
		bot->prev = nullptr;
		bot->roam = 0;
		AActor *item = Spawn(cls, 100, 100);
		item->flags |= MF_SPECIAL;
		if (invisible)
			item->renderflags |= RF_INVISIBLE;
		bot->WhatToGet(item);
		const bool wanted = bot->dest == item;
		if (wanted)
		{
			EXPECT_EQ(bot->roam, 140);
		}
		item->Destroy();
		return wanted;
	};

	EXPECT_TRUE(offered(plain, 100));
	EXPECT_FALSE(offered(plain, 100, true)) << "waiting to respawn";
	EXPECT_TRUE(offered(medikit, 99));
	EXPECT_FALSE(offered(medikit, 100)) << "at the most health";
	EXPECT_TRUE(offered(soulsphere, deh.MaxSoulsphere - 1));
	EXPECT_FALSE(offered(soulsphere, deh.MaxSoulsphere));

	// Ammunition counts by its type below "Ammo": a bigger clip fills the
	// same stock.
	auto *stock = static_cast<AInventory *>(Spawn(clip, 0, 0));
	stock->Amount = 50;
	stock->MaxAmount = 50;
	pawn->AddInventory(stock);
	EXPECT_FALSE(offered(bigclip, 100)) << "full";
	stock->Amount = 49;
	EXPECT_TRUE(offered(bigclip, 100));

	// The previous destination is never chosen again, and an item already
	// chosen stays.
	AActor *first = Spawn(plain, 50, 50);
	first->flags |= MF_SPECIAL;
	bot->dest = nullptr;
	bot->prev = first;
	bot->WhatToGet(first);
	EXPECT_EQ(bot->dest, nullptr);
	bot->prev = nullptr;
	bot->WhatToGet(first);
	AActor *second = Spawn(plain, 60, 60);
	second->flags |= MF_SPECIAL;
	bot->WhatToGet(second);
	EXPECT_EQ(bot->dest, first);

	// A player as the destination gives way, and becomes the previous one.
	AActor *other = Body(2, 300, 0);
	bot->dest = other;
	bot->WhatToGet(second);
	EXPECT_EQ(bot->dest, second);
	EXPECT_EQ(bot->prev, other);
}

TEST_F(BotBrainTest, AHeldWeaponIsWantedOnlyForAmmunitionItGives)
{
	OpenRoom();
	DBot *bot = Bot(1, 0, 0, 0);
	AActor *pawn = players[1].mo;
	PClassActor *gun = WeaponClass("BotBrainShotgun");
	auto *held = static_cast<AWeapon *>(Spawn(gun, 0, 0));
	pawn->AddInventory(held);
	auto *shells = static_cast<AInventory *>(Item(0, 0));
	shells->MaxAmount = 50;
	held->Ammo1 = shells;

	struct Case
	{
		int dm;
		int flags;
		int amount;
		bool wanted;
	};
	const Case cases[] = {
	    {0, 0, 10, false},               // co-operative: the weapon gives nothing
	    {1, 0, 10, true},
	    {1, 0, 50, false},               // full
	    {1, DF_WEAPON_STAY, 10, false},  // it stays: nothing to take
	};
	const int savedFlags = *dmflags;
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.dm << " " << c.flags << " " << c.amount);
		deathmatch = c.dm;
		dmflags = c.flags;
		shells->Amount = c.amount;
		bot->dest = nullptr;
		AActor *item = Spawn(gun, 100, 0);
		item->flags |= MF_SPECIAL;
		bot->WhatToGet(item);
		EXPECT_EQ(bot->dest == item, c.wanted);
		item->Destroy();
	}
	dmflags = savedFlags;
}

} // namespace
