// A player's tic on a generated level: the command filters, turning,
// walking with its bob, looking, jumping and flying, crouching, the eye
// height, the countdowns, death and falling damage.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "actors/worldimports.h"
#include "combat/p_morph.h"
#include "console/g_state.h"
#include "core/i_error.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_game.h"
#include "maploader/p_terrain.h"
#include "network/d_net.h"
#include "player/p_conversation.h"
#include "player/p_user.h"
#include "core/standinlog.h"
#include "playsim/tick_testing.h"
#include "support/item_scripts.h"
#include "support/music_requests.h"
#include "support/net_command_runner.h"
#include "support/pawn_virtuals.h"
#include "support/solid_3dfloor.h"
#include "support/sound_harness.h"
#include "support/world_standins.h"

// Each test drives player thinking against a generated grid level and checks the record and the
// pawn the engine leaves behind, or the calls it logs to the heard log, such as damage, sounds,
// item use and music. PlayerThinkTest saves the globals the think reads, sets a plain
// single-player level state, loads the level, and restores everything in TearDown. Pawn() builds a
// live player in the first cell. Tic() runs one play tic: the think, then the pawn's own tick.
// Cases that loop over a table destroy the pawn and reset the record after each row, so no row
// sees state left by the previous one.
EXTERN_CVAR(Bool, sv_singleplayerrespawn)

namespace
{

// Fixture that owns the global game state for each test; derived fixtures change the room through
// Desc() or add their own tables.
class PlayerThinkTest : public TickTest
{
protected:
	// The base setup runs first, so the level loaded at the end uses the state set here; the heard
	// log is cleared last so the level load leaves no entries a test would read.
	void SetUp() override
	{
		TickTest::SetUp();
		// The walk and the morph call script functions of the pawn class,
		// whose slots must be known before the engine first looks.
		for (const char *name : {"PlayIdle", "PlayRunning", "PlayAttacking", "PlayAttacking2", "MorphPlayerThink"})
			PawnVirtualSlot(name);
		// Every global the tests overwrite is saved here and put back in TearDown, so one test's
		// flags, console player or look pitch cannot reach the next.
		SavedGamestate = gamestate;
		SavedMultiplayer = multiplayer;
		SavedDmflags = *dmflags;
		SavedDmflags2 = *dmflags2;
		SavedConsoleplayer = consoleplayer;
		SavedLocalViewPitch = LocalViewPitch;
		SavedRespawn = *sv_singleplayerrespawn;
		gamestate = InLevel;
		multiplayer = false;
		SetServerVar(dmflags, 0);
		SetServerVar(dmflags2, 0);
		consoleplayer = 0;
		level.flags = 0;
		// Starting from a default-constructed record drops anything a previous test left in
		// players[0].
		ThinkPlayerRecord() = BlankRecord();
		// Desc() is virtual, so a derived fixture such as PlayerThinkLowRoomTest loads its own
		// room here.
		LoadLevel(Desc());
		HeardLog().Clear();
	}
	// The record is blanked before the globals are restored and before the base teardown runs, and
	// player 0 is marked absent.
	void TearDown() override
	{
		ThinkPlayerRecord() = BlankRecord();
		playeringame[0] = false;
		gamestate = SavedGamestate;
		multiplayer = SavedMultiplayer;
		dmflags = SavedDmflags;
		dmflags2 = SavedDmflags2;
		consoleplayer = SavedConsoleplayer;
		LocalViewPitch = SavedLocalViewPitch;
		sv_singleplayerrespawn = SavedRespawn;
		level.flags = 0;
		TickTest::TearDown();
	}

	// Overridden by the cases that need another room.
	virtual GridLevelDesc Desc() const { return GridLevelDesc(); }

	// Every test uses player 0, which matches consoleplayer as set in SetUp.
	static player_t &ThinkPlayerRecord() { return players[0]; }
	// Built once and never changed, so assigning it resets a record to the player_t defaults.
	static const player_t &BlankRecord()
	{
		static const player_t blank;
		return blank;
	}

	// A pawn of the test class standing in the first cell, looking east,
	// with a live record as a spawn leaves it.
	APlayerPawn *Pawn(double z = 0.)
	{
		// KeptClass gets this name and the builder, so the class is built once and the same class
		// is reused afterwards.
		static FName pawnName = NAME_None;
		PClassActor *cls = KeptClass(pawnName, [] {
			PClassActor *made = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn)), "ThinkPawn");
			SetUpClass(made, {{.Label = "Spawn", .Frames = "THNG A 100"}});
			auto *defaults = static_cast<APlayerPawn *>(Defaults(made));
			defaults->radius = 16;
			defaults->Height = 56;
			defaults->flags |= MF_SOLID;
			defaults->ViewHeight = 40;
			defaults->Speed = 1;
			defaults->ForwardMove1 = defaults->ForwardMove2 = 1;
			defaults->SideMove1 = defaults->SideMove2 = 1;
			defaults->JumpZ = 7;
			defaults->FallingScreamMinSpeed = 30;
			defaults->FallingScreamMaxSpeed = 36;
			defaults->ViewBob = 1;
			defaults->health = 100;
			defaults->MaxHealth = 100;
			return made;
		});
		// The pawn stands at floor height z in the centre of cell 0, facing angle 0, which the
		// walking tests treat as east (+X).
		auto *pawn = static_cast<APlayerPawn *>(Spawn(cls, Grid->CenterX(0), Grid->CenterY(0), z));
		player_t &player = ThinkPlayerRecord();
		playeringame[0] = true;
		pawn->player = &player;
		// FullHeight matches the default Height of 56; crouching scales Height from it, so a half
		// crouch gives 28.
		pawn->FullHeight = 56;
		player.mo = pawn;
		player.playerstate = EPlayerState::Live;
		player.crouchfactor = 1;
		player.health = pawn->health = 100;
		// The view starts at the class's ViewHeight of 40, the height the landing and crouch tests
		// expect the eyes to return to.
		player.viewheight = pawn->ViewHeight;
		player.MinPitch = -90;
		player.MaxPitch = 90;
		player.camera = pawn;
		return pawn;
	}

	// One tic as the play tic runs it: the think, then the pawn's own tick.
	void Tic(const usercmd_t &cmd = {})
	{
		// oldbuttons keeps the previous tic's buttons before the new command is stored, so the
		// think can tell a fresh press from a held button; UseStartsOnceAPress and the held-use
		// talk check depend on this.
		player_t &player = ThinkPlayerRecord();
		player.oldbuttons = player.cmd.ucmd.buttons;
		player.cmd.ucmd = cmd;
		P_PlayerThink(&player);
		if (player.mo != nullptr)
			player.mo->Tick();
		level.time++;
	}

	// Returns, in log order, every heard-log entry whose text begins with prefix; an empty prefix
	// would match all entries.
	std::vector<std::string> Calls(const char *prefix) const
	{
		std::vector<std::string> calls;
		for (const FString &call : HeardLog())
		{
			if (strncmp(call.GetChars(), prefix, strlen(prefix)) == 0)
				calls.emplace_back(call.GetChars());
		}
		return calls;
	}

	// An item class of exactly that name under parent, made once per class
	// system; with strength, it has the script field a high-jump power
	// keeps its factor in.
	static PClassActor *ThinkItemClass(const char *name, PClass *parent, bool strength = false)
	{
		// A class already registered under the name is returned as it is, whatever parent and
		// strength are passed now, so the first call for a name fixes its shape.
		if (PClass *found = PClass::FindClass(name))
			return static_cast<PClassActor *>(found);
		// The derived class starts with its parent's size; AddField then places Strength after the
		// parent's fields.
		PClass *cls = parent->CreateDerivedClass(FName(name), parent->Size);
		if (strength)
			cls->AddField("Strength", TypeFloat64);
		cls->InitializeDefaults();
		SetUpClass(static_cast<PClassActor *>(cls), {{.Label = "Spawn", .Frames = "THNG A -1"}});
		return static_cast<PClassActor *>(cls);
	}

	// An item of the class in the pawn's inventory.
	AInventory *GiveThinkItem(APlayerPawn *pawn, PClassActor *cls)
	{
		auto *item = static_cast<AInventory *>(Spawn(cls, Grid->CenterX(1), Grid->CenterY(1)));
		item->Amount = 1;
		pawn->AddInventory(item);
		return item;
	}

	// Looks the Strength field up by name among the class's symbols, searching parents too, and
	// returns a reference to that offset inside the item so the test can write the factor
	// directly.
	static double &ThinkItemStrength(AInventory *item)
	{
		auto *field = dyn_cast<PField>(item->GetClass()->TypeSymbols.FindSymbol(FName("Strength"), true));
		EXPECT_NE(field, nullptr);
		return *reinterpret_cast<double *>(reinterpret_cast<uint8_t *>(item) + field->FieldOffset);
	}

	// Values saved in SetUp and put back in TearDown.
	decltype(gamestate) SavedGamestate;
	bool SavedMultiplayer;
	int SavedDmflags, SavedDmflags2;
	int SavedConsoleplayer;
	int SavedLocalViewPitch;
	bool SavedRespawn;
};

// The message counts players from one, so the record at index 2, which has no body here, is
// reported as "player 3".
TEST_F(PlayerThinkTest, APlayerWithoutABodyStopsTheGameNamingTheStart)
{
	ThinkPlayerRecord().mo = nullptr;
	try
	{
		P_PlayerThink(&players[2]);
		FAIL() << "no error";
	}
	catch (const CRecoverableError &err)
	{
		// The message ends in a newline, and the test compares it exactly.
		EXPECT_STREQ(err.GetMessage(), "No player 3 start\n");
	}
}

// FOV 90 toward a desired 60: each tic moves 7 degrees, giving 83, 76, 69, 62; from 62 the gap is
// 2, under the step, so the fifth tic lands exactly on 60.
TEST_F(PlayerThinkTest, TheFieldOfViewMovesAtLeastSevenDegreesAndSnapsWhenClose)
{
	Pawn();
	player_t &player = ThinkPlayerRecord();
	player.DesiredFOV = 60;
	player.FOV = 90;
	std::vector<float> seen;
	for (int i = 0; i < 5; i++)
	{
		Tic();
		seen.push_back(player.FOV);
	}
	EXPECT_EQ(seen, (std::vector<float>{83, 76, 69, 62, 60}));
}

// One think per row, with the same command each time (forward 100, side 50, yaw 30, pitch 20); the
// table gives what survives each filter.
TEST_F(PlayerThinkTest, CommandFiltersKeepWhatTheStateAllows)
{
	struct Case
	{
		const char *what;
		int state;
		int cheats;
		uint32_t levelflags2;
		int timefreezer;
		uint32_t buttons;
		// The command after the filters.
		uint32_t wantbuttons;
		int16_t wantforward, wantside, wantyaw;
	};
	// The title level clears everything. A total freeze and a frozen level keep only use and zero
	// the movement. A time freezer lets a frozen level pass the whole command. The freeze cheat
	// keeps the buttons and the yaw but not the moves. Jump together with crouch keeps only jump.
	const Case cases[] = {
	    {"title level", TitleLevel, 0, 0, 0, BT_USE | BT_ATTACK, 0, 0, 0, 0},
	    {"totally frozen", InLevel, CHEAT_TOTALLYFROZEN, 0, 0, BT_USE | BT_ATTACK, BT_USE, 0, 0, 0},
	    {"frozen level", InLevel, 0, LEVEL2_FROZEN, 0, BT_USE | BT_JUMP, BT_USE, 0, 0, 0},
	    {"frozen level, time freezer", InLevel, 0, LEVEL2_FROZEN, 1, BT_USE, BT_USE, 100, 50, 30},
	    {"frozen cheat", InLevel, CHEAT_FROZEN, 0, 0, BT_ATTACK, BT_ATTACK, 0, 0, 30},
	    {"jump drops crouch", InLevel, 0, 0, 0, BT_JUMP | BT_CROUCH, BT_JUMP, 100, 50, 30},
	};
	for (const Case &c : cases)
	{
		APlayerPawn *pawn = Pawn();
		player_t &player = ThinkPlayerRecord();
		gamestate = c.state;
		player.cheats = c.cheats;
		player.timefreezer = c.timefreezer;
		player.turnticks = 3;
		level.flags2 = c.levelflags2;
		usercmd_t cmd{};
		cmd.buttons = c.buttons;
		cmd.forwardmove = 100;
		cmd.sidemove = 50;
		cmd.yaw = 30;
		cmd.pitch = 20;
		// The command is written straight into the record and P_PlayerThink is called without
		// Tic(), so the pawn's own tick does not run and the filtered command is read as the think
		// left it.
		player.cmd.ucmd = cmd;
		P_PlayerThink(&player);
		EXPECT_EQ(player.cmd.ucmd.buttons, c.wantbuttons) << c.what;
		EXPECT_EQ(player.cmd.ucmd.forwardmove, c.wantforward) << c.what;
		EXPECT_EQ(player.cmd.ucmd.sidemove, c.wantside) << c.what;
		EXPECT_EQ(player.cmd.ucmd.yaw, c.wantyaw) << c.what;
		// The record keeps the command as it came, before any filter.
		EXPECT_EQ(player.original_cmd.buttons, c.buttons) << c.what;
		EXPECT_EQ(player.original_cmd.forwardmove, 100) << c.what;
		gamestate = InLevel;
		level.flags2 = 0;
		pawn->Destroy();
		// Resetting the record clears the cheats and the time freezer before the next row.
		ThinkPlayerRecord() = BlankRecord();
	}
}

// The pawn starts with both NOCLIP and NOGRAVITY set, so each row shows which flags the think
// keeps or clears from the cheats.
TEST_F(PlayerThinkTest, NoclipCheatsSetTheBodysFlags)
{
	struct Case
	{
		int cheats;
		int wantcheats;
		bool noclip, nogravity;
	};
	// NOCLIP2 without NOCLIP is dropped, along with INTERPVIEW. NOCLIP with NOCLIP2 keeps both and
	// gives the body no-clip and no gravity. NOCLIP alone gives no-clip only. No cheats clears
	// both flags set above.
	const Case cases[] = {
	    {CHEAT_NOCLIP2 | CHEAT_INTERPVIEW, 0, false, false},
	    {CHEAT_NOCLIP | CHEAT_NOCLIP2 | CHEAT_INTERPVIEW, CHEAT_NOCLIP | CHEAT_NOCLIP2, true, true},
	    {CHEAT_NOCLIP, CHEAT_NOCLIP, true, false},
	    {0, 0, false, false},
	};
	for (const Case &c : cases)
	{
		APlayerPawn *pawn = Pawn();
		pawn->flags |= MF_NOGRAVITY | MF_NOCLIP;
		ThinkPlayerRecord().cheats = c.cheats;
		Tic();
		EXPECT_EQ(ThinkPlayerRecord().cheats, c.wantcheats) << c.cheats;
		EXPECT_EQ((pawn->flags & MF_NOCLIP) != 0, c.noclip) << c.cheats;
		EXPECT_EQ((pawn->flags & MF_NOGRAVITY) != 0, c.nogravity) << c.cheats;
		pawn->Destroy();
		ThinkPlayerRecord() = BlankRecord();
	}
}

// After a melee hit the command is replaced by a straight forward run: yaw 500 and side 300 are
// dropped, and forwardmove becomes 25600.
TEST_F(PlayerThinkTest, ALungeAfterAMeleeHitWalksForward)
{
	APlayerPawn *pawn = Pawn();
	pawn->flags |= MF_JUSTATTACKED;
	usercmd_t cmd{};
	cmd.yaw = 500;
	cmd.sidemove = 300;
	Tic(cmd);
	EXPECT_FALSE(pawn->flags & MF_JUSTATTACKED);
	EXPECT_EQ(ThinkPlayerRecord().cmd.ucmd.forwardmove, 25600);
	EXPECT_EQ(ThinkPlayerRecord().cmd.ucmd.sidemove, 0);
	// The angle stays at 0 because the yaw of 500 was discarded, so the lunge speeds the body
	// along +X.
	EXPECT_EQ(pawn->angle.Degrees, 0.);
	EXPECT_GT(pawn->Vel.X, 0.);
}

// forwardmove 6400 for 20 tics, one bob period, with the view offset recorded after each tic.
TEST_F(PlayerThinkTest, WalkingForwardMovesTheBodyAndBobsTheView)
{
	APlayerPawn *pawn = Pawn();
	const double startx = pawn->pos.X;
	usercmd_t cmd{};
	cmd.forwardmove = 6400;
	std::vector<double> offsets;
	// A bob period is 20 tics.
	for (int i = 0; i < 20; i++)
	{
		Tic(cmd);
		offsets.push_back(ThinkPlayerRecord().viewz - pawn->pos.Z - ThinkPlayerRecord().viewheight);
	}
	// The body moves more than 8 units along +X and stays on its starting Y, since angle 0 points
	// straight down the X axis.
	EXPECT_GT(pawn->pos.X, startx + 8);
	EXPECT_NEAR(pawn->pos.Y, Grid->CenterY(0), 1e-9);
	EXPECT_GT(ThinkPlayerRecord().bob, 0.);
	// The bob follows a sine of the level time: it rises and falls.
	EXPECT_GT(*std::max_element(offsets.begin(), offsets.end()), 0.);
	EXPECT_LT(*std::min_element(offsets.begin(), offsets.end()), 0.);
}

// Calls P_CalcHeight directly with the player marked off the ground, so only the bob value stored
// in the record is checked.
TEST_F(PlayerThinkTest, TheBobIsTheWalkingSpeedSquaredTimesMoveBobAndCapped)
{
	struct Case
	{
		const char *what;
		DVector2 vel;
		int cheats;
		bool flying;
		double want;
	};
	// Velocity (2,1) squares to 4+1=5, and times 0.25 gives 1.25. (10,0) gives 100*0.25=25, capped
	// at 16. Walking through walls gives 0. A flying body gets 0.5 whatever its speed; here it is
	// still.
	const Case cases[] = {
	    {"still", {0, 0}, 0, false, 0},
	    {"walking", {2, 1}, 0, false, 5 * 0.25},
	    {"running", {10, 0}, 0, false, 16},
	    {"walking through walls", {2, 1}, CHEAT_NOCLIP2, false, 0},
	    {"flying", {0, 0}, 0, true, 0.5},
	};
	// One pawn at z 32 serves every row; each row sets Vel, the cheats and the NOGRAVITY flag
	// again, so none depends on the row before.
	APlayerPawn *pawn = Pawn(32);
	for (const Case &c : cases)
	{
		player_t &player = ThinkPlayerRecord();
		player.Vel = c.vel;
		player.cheats = c.cheats;
		player.onground = false;
		pawn->flags = c.flying ? (pawn->flags | MF_NOGRAVITY) : (pawn->flags & ~MF_NOGRAVITY);
		P_CalcHeight(&player);
		EXPECT_EQ(player.bob, c.want) << c.what;
	}
}

// Eyes at 10, below half of the 40 view height, are raised straight to 20. deltaviewheight becomes
// 0.25 plus 1/65536, and the eyes keep rising each call until they settle at exactly 40 with no
// delta left.
TEST_F(PlayerThinkTest, TheEyesComeBackUpAQuarterUnitPerTicAfterAHardLanding)
{
	APlayerPawn *pawn = Pawn();
	player_t &player = ThinkPlayerRecord();
	player.viewheight = 10;
	player.deltaviewheight = 0;
	level.time = 0;
	P_CalcHeight(&player);
	EXPECT_EQ(player.viewheight, 20.);
	EXPECT_EQ(player.deltaviewheight, 0.2500152587890625);
	double last = player.viewheight;
	// The loop stops as soon as the eyes reach 40, and has a cap of 100 calls.
	for (int i = 0; i < 100 && player.viewheight < 40; i++)
	{
		P_CalcHeight(&player);
		EXPECT_GT(player.viewheight, last);
		last = player.viewheight;
	}
	EXPECT_EQ(player.viewheight, 40.);
	EXPECT_EQ(player.deltaviewheight, 0.);
	EXPECT_EQ(player.viewz, pawn->pos.Z + 40);
}

// With CHEAT_NOMOMENTUM the velocity of (3,0) adds no bob, so viewz is simply the body's z plus
// 40, kept 4 units below the ceiling.
TEST_F(PlayerThinkTest, WithoutMomentumTheEyesStayAtTheirHeightUnderTheCeiling)
{
	APlayerPawn *pawn = Pawn();
	pawn->pos.Z = 90;
	player_t &player = ThinkPlayerRecord();
	player.cheats = CHEAT_NOMOMENTUM;
	player.Vel = DVector2(3, 0);
	P_CalcHeight(&player);
	// At z 90 the eyes would be at 130, above the ceiling less 4, so they are held at ceilingz -
	// 4.
	EXPECT_EQ(player.viewz, pawn->ceilingz - 4);
	pawn->pos.Z = 10;
	P_CalcHeight(&player);
	// At z 10 the eyes are at 10 + 40 = 50, well under the ceiling.
	EXPECT_EQ(player.viewz, 50.);
}

// Pitch units run 65536 to a full turn, so -4096 is 22.5 degrees and -32768 is the centering
// command. Centering starts on its own tic, leaving two thirds of the pitch (15 degrees), and the
// view reaches level on the seventh tic, counting that one.
TEST_F(PlayerThinkTest, CenteringTheViewTakesTwoThirdsATicAndClearsTheLocalPitch)
{
	APlayerPawn *pawn = Pawn();
	usercmd_t look{};
	look.pitch = int16_t(-4096); // 22.5 degrees down
	Tic(look);
	EXPECT_EQ(pawn->pitch.Degrees, 22.5);
	LocalViewPitch = 1234;
	// LocalViewPitch was set to a non-zero value just before, so it is clear that the centering is
	// what sets it to 0.
	look.pitch = -32768;
	Tic(look);
	EXPECT_TRUE(ThinkPlayerRecord().centering);
	EXPECT_EQ(pawn->pitch.Degrees, 22.5 * 2 / 3);
	int tics = 1;
	while (ThinkPlayerRecord().centering && tics < 20)
	{
		Tic();
		tics++;
	}
	EXPECT_FALSE(ThinkPlayerRecord().centering);
	EXPECT_EQ(pawn->pitch.Degrees, 0.);
	EXPECT_EQ(LocalViewPitch, 0);
	EXPECT_EQ(tics, 7);
}

// A 45-degree downward look against MaxPitch 30 ends exactly at 30.
TEST_F(PlayerThinkTest, ThePitchStaysWithinTheLimits)
{
	APlayerPawn *pawn = Pawn();
	ThinkPlayerRecord().MaxPitch = 30;
	usercmd_t look{};
	look.pitch = int16_t(-8192); // 45 degrees down
	Tic(look);
	EXPECT_EQ(pawn->pitch.Degrees, 30.);
}

// BT_TURN180 with yaw 1000 held for 9 tics: the turn ignores the yaw and lands exactly on 180,
// with turnticks at 0.
TEST_F(PlayerThinkTest, TurningAroundTakesNineTicsOfExactlyHalfATurn)
{
	APlayerPawn *pawn = Pawn();
	usercmd_t turn{};
	turn.buttons = BT_TURN180;
	turn.yaw = 1000;
	Tic(turn);
	for (int i = 0; i < 8; i++)
		Tic(turn);
	EXPECT_EQ(pawn->angle.Degrees, 180.);
	EXPECT_EQ(ThinkPlayerRecord().turnticks, 0);
	// Held down, the button turns no more; the yaw counts again.
	Tic(turn);
	// On the tenth tic the held button starts no new turn, so the yaw adds 1000 * 360/65536
	// degrees to 180.
	EXPECT_EQ(pawn->angle.Degrees, 180. + 1000 * (360. / 65536.));
}

// The first Tic() lets the pawn's walk find the floor. The jump itself runs P_PlayerThink alone,
// so the pawn's tick does not move the body before Vel.Z is read.
TEST_F(PlayerThinkTest, AJumpFromTheFloorTakesJumpZAndWaitsToLand)
{
	APlayerPawn *pawn = Pawn();
	Tic(); // onground is learnt from the first walk
	usercmd_t jump{};
	jump.buttons = BT_JUMP;
	HeardLog().Clear();
	ThinkPlayerRecord().cmd.ucmd = jump;
	P_PlayerThink(&ThinkPlayerRecord());
	EXPECT_EQ(pawn->Vel.Z, 7.);
	EXPECT_EQ(ThinkPlayerRecord().jumpTics, -1);
	// One jump sound is made on the pawn; the expected call gives the channel, the sound looked up
	// by "*jump", and a volume and attenuation of 1.
	EXPECT_EQ(Calls("S_Sound"), (std::vector<std::string>{StandInCall("S_Sound", pawn, 4, S_FindSound("*jump"), 1., 1.).GetChars()}));
	// In the air nothing more happens.
	pawn->Vel.Z = 1;
	pawn->pos.Z = 20;
	P_PlayerThink(&ThinkPlayerRecord());
	EXPECT_EQ(pawn->Vel.Z, 1.);
	// With the body at z 20 the jump button has no effect: Vel.Z stays 1 and jumpTics counts one
	// further down, to -2.
	EXPECT_EQ(ThinkPlayerRecord().jumpTics, -2);
}

// A jump from the floor takes JumpZ times the strongest high-jump power
// the body carries: a derived kind of power counts, a power without
// strength and an item of another kind change nothing.
TEST_F(PlayerThinkTest, HighJumpPowersMultiplyTheJumpByTheStrongest)
{
	// The power class is created under the exact name PowerHighJump with a Strength field.
	// ThinkOtherPower has the same field but another name and parent, and the derived kind
	// inherits the field from the power.
	PClassActor *power = ThinkItemClass("PowerHighJump", RUNTIME_CLASS(AInventory), true);
	PClassActor *kind = ThinkItemClass("ThinkHighJumpKind", power);
	PClassActor *other = ThinkItemClass("ThinkOtherPower", RUNTIME_CLASS(AInventory), true);
	struct Item
	{
		PClassActor *cls;
		double strength;
	};
	struct Case
	{
		const char *what;
		std::vector<Item> items;
		double velz;
	};
	// JumpZ is 7. Strength 2 gives 14. The strongest of 1.5, 3 and 0.5 is 3, giving 21. A derived
	// kind at 2.5 gives 17.5. Strength 0 leaves 7, and so does an item of an unrelated class,
	// whatever its strength.
	const Case cases[] = {
	    {"no power", {}, 7},
	    {"strength 2", {{power, 2}}, 14},
	    {"the strongest of two", {{power, 1.5}, {power, 3}, {power, 0.5}}, 21},
	    {"a derived kind", {{kind, 2.5}}, 17.5},
	    {"no strength", {{power, 0}}, 7},
	    {"another kind of item", {{other, 4}}, 7},
	};
	for (const Case &c : cases)
	{
		APlayerPawn *pawn = Pawn();
		Tic(); // onground is learnt from the first walk
		for (const Item &item : c.items)
			ThinkItemStrength(GiveThinkItem(pawn, item.cls)) = item.strength;
		usercmd_t jump{};
		jump.buttons = BT_JUMP;
		ThinkPlayerRecord().cmd.ucmd = jump;
		P_PlayerThink(&ThinkPlayerRecord());
		EXPECT_EQ(pawn->Vel.Z, c.velz) << c.what;
		EXPECT_EQ(ThinkPlayerRecord().jumpTics, -1) << c.what;
		pawn->Destroy();
		ThinkPlayerRecord() = BlankRecord();
	}
}

// Flying up without the power of flight uses the body's flying artifact,
// of exactly that class; a jump, a downward command, a predicted tic and a
// body that already flies use nothing.
TEST_F(PlayerThinkTest, FlyingUpUsesTheFlyingArtifact)
{
	// ArtiFly is created under that exact name; the derived class exists to show that a subclass
	// carried alone is not used.
	PClassActor *artifact = ThinkItemClass("ArtiFly", RUNTIME_CLASS(AInventory));
	PClassActor *derived = ThinkItemClass("ThinkArtiFlyKind", artifact);
	struct Case
	{
		const char *what;
		PClassActor *carried;
		int16_t up;
		uint8_t buttons;
		bool predicting;
		bool flying;
		bool used;
	};
	// Used only on a positive upmove by a body that is not flying and not predicted, and that
	// carries an item of exactly ArtiFly; the call passes false.
	const Case cases[] = {
	    {"flying up", artifact, 256, 0, false, false, true},
	    {"flying up while jumping", artifact, 256, BT_JUMP, false, false, true},
	    {"a jump alone", artifact, 0, BT_JUMP, false, false, false},
	    {"flying down", artifact, -256, 0, false, false, false},
	    {"predicted", artifact, 256, 0, true, false, false},
	    {"already flying", artifact, 256, 0, false, true, false},
	    {"a derived class", derived, 256, 0, false, false, false},
	    {"nothing to use", nullptr, 256, 0, false, false, false},
	};
	// Installs the item scripts, so that using an item shows up in the log as AInventory::CallUse.
	InstallItemScripts();
	for (const Case &c : cases)
	{
		APlayerPawn *pawn = Pawn(32);
		AInventory *item = c.carried != nullptr ? GiveThinkItem(pawn, c.carried) : nullptr;
		if (c.flying)
			pawn->flags2 |= MF2_FLY;
		player_t &player = ThinkPlayerRecord();
		if (c.predicting)
			player.cheats |= CHEAT_PREDICTING;
		usercmd_t cmd{};
		cmd.upmove = c.up;
		cmd.buttons = c.buttons;
		player.cmd.ucmd = cmd;
		HeardLog().Clear();
		P_PlayerThink(&player);
		const std::vector<std::string> want =
		    c.used ? std::vector<std::string>{StandInCall("AInventory::CallUse", item, false).GetChars()}
		           : std::vector<std::string>{};
		EXPECT_EQ(Calls("AInventory::CallUse"), want) << c.what;
		pawn->Destroy();
		ThinkPlayerRecord() = BlankRecord();
	}
}

// A morphed body thinks as its class's script says, on every tic that is
// not predicted; an unmorphed one never does.
TEST_F(PlayerThinkTest, AMorphedBodyRunsItsMorphThinkUnlessPredicted)
{
	// A pawn class with recording virtuals, so a call to its morph think shows up in the log as
	// PawnMorphPlayerThinkCall.
	static FName morphedName = NAME_None;
	PClassActor *morphed = KeptClass(morphedName, [] {
		PClassActor *made = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn)), "ThinkMorphedPawn");
		SetUpClass(made, {{.Label = "Spawn", .Frames = "THNG A 100"}});
		SetRecordingPawnVirtuals(made);
		return made;
	});
	struct Case
	{
		int morphtics;
		bool predicting;
		size_t calls;
	};
	// morphTics 0 means not morphed and gives no call. 5 and 1 each give one call per think unless
	// the tic is predicted, which gives none.
	const Case cases[] = {{0, false, 0}, {5, false, 1}, {5, true, 0}, {1, false, 1}};
	for (const Case &c : cases)
	{
		auto *pawn = static_cast<APlayerPawn *>(Spawn(morphed, Grid->CenterX(0), Grid->CenterY(0)));
		player_t &player = ThinkPlayerRecord();
		playeringame[0] = true;
		pawn->player = &player;
		player.mo = pawn;
		player.playerstate = EPlayerState::Live;
		player.crouchfactor = 1;
		player.camera = pawn;
		player.morphTics = c.morphtics;
		if (c.predicting)
			player.cheats |= CHEAT_PREDICTING;
		HeardLog().Clear();
		P_PlayerThink(&player);
		EXPECT_EQ(Calls(PawnMorphPlayerThinkCall).size(), c.calls) << c.morphtics << " " << c.predicting;
		pawn->Destroy();
		ThinkPlayerRecord() = BlankRecord();
	}
}

// Up commands scale to vertical speed as upmove/128: 256 gives 2 and -512 gives -4. Swimming caps
// upmove at 768, so 2000 becomes 768 and speed 6. -32768 stops flight and clears NOGRAVITY. On
// foot the up command does nothing.
TEST_F(PlayerThinkTest, FlyingAndSwimmingFollowTheUpCommand)
{
	struct Case
	{
		const char *what;
		int waterlevel;
		bool fly;
		int16_t up;
		double wantvelz;
		int16_t wantup;
		bool wantnogravity;
	};
	const Case cases[] = {
	    {"swimming up", 2, false, 256, 2, 256, false},
	    {"swimming up too fast", 2, false, 2000, 6, 768, false},
	    {"flying down", 0, true, -512, -4, -512, true},
	    {"stop flying", 0, true, -32768, 0, -32768, false},
	    {"walking", 0, false, 512, 0, 512, false},
	};
	for (const Case &c : cases)
	{
		APlayerPawn *pawn = Pawn(32);
		pawn->waterlevel = c.waterlevel;
		if (c.fly)
		{
			pawn->flags2 |= MF2_FLY;
			pawn->flags |= MF_NOGRAVITY;
		}
		usercmd_t cmd{};
		cmd.upmove = c.up;
		ThinkPlayerRecord().cmd.ucmd = cmd;
		P_PlayerThink(&ThinkPlayerRecord());
		EXPECT_EQ(pawn->Vel.Z, c.wantvelz) << c.what;
		EXPECT_EQ(ThinkPlayerRecord().cmd.ucmd.upmove, c.wantup) << c.what;
		EXPECT_EQ((pawn->flags & MF_NOGRAVITY) != 0, c.wantnogravity) << c.what;
		pawn->Destroy();
		ThinkPlayerRecord() = BlankRecord();
	}
}

// The crouch factor falls by 1/12 each tic, from 1 to 11/12 on the first, and the crouch offset is
// -ViewHeight * (1 - factor), here -40/12.
TEST_F(PlayerThinkTest, CrouchingLowersTheEyesAStepATic)
{
	APlayerPawn *pawn = Pawn();
	usercmd_t crouch{};
	crouch.buttons = BT_CROUCH;
	Tic(crouch);
	EXPECT_DOUBLE_EQ(ThinkPlayerRecord().crouchfactor, 11. / 12);
	EXPECT_DOUBLE_EQ(ThinkPlayerRecord().crouchoffset, -40 * (1 - 11. / 12));
	for (int i = 0; i < 10; i++)
		Tic(crouch);
	// After 11 tics the factor is held at its floor of 0.5: half the 56 height is 28, and half the
	// 40 view height is 20, a delta of -20.
	EXPECT_EQ(ThinkPlayerRecord().crouchfactor, 0.5);
	EXPECT_EQ(ThinkPlayerRecord().viewheight, 20.);
	EXPECT_EQ(ThinkPlayerRecord().crouchviewdelta, -20.);
	EXPECT_EQ(pawn->Height, 28.);
	// Releasing crouch raises the factor by 1/12 a tic, so 6 tics take 0.5 back to 1 with no
	// offset left.
	for (int i = 0; i < 6; i++)
		Tic();
	EXPECT_EQ(ThinkPlayerRecord().crouchfactor, 1.);
	EXPECT_EQ(ThinkPlayerRecord().crouchoffset, 0.);
}

// Fixture with a room whose second cell is too low for a standing player.
class PlayerThinkLowRoomTest : public PlayerThinkTest
{
protected:
	// The second cell is 30 high: a fully crouched player (28) fits, one a
	// step higher does not.
	GridLevelDesc Desc() const override
	{
		GridLevelDesc desc;
		desc.heights = {{0, 128}, {0, 30}, {0, 128}, {0, 128}, {0, 128}, {0, 128}};
		return desc;
	}
};

// One step up from 0.5 would make the body 56 * 7/12, about 32.7, taller than the 30-unit gap, so
// P_CrouchMove leaves factor, view height and height as they were.
TEST_F(PlayerThinkLowRoomTest, UnderALowCeilingThePlayerStaysCrouched)
{
	APlayerPawn *pawn = Pawn();
	player_t &player = ThinkPlayerRecord();
	player.crouchfactor = 0.5;
	player.viewheight = 20;
	player.crouchviewdelta = -20;
	pawn->Height = 28;
	// The body is unlinked before it moves and linked again after, so its sector and cell match
	// its new position in cell 1.
	pawn->UnlinkFromWorld();
	pawn->pos.X = Grid->CenterX(1);
	pawn->LinkToWorld();
	pawn->ceilingz = 30;
	P_CrouchMove(&player, 1);
	EXPECT_EQ(player.crouchfactor, 0.5);
	EXPECT_EQ(player.viewheight, 20.);
	EXPECT_EQ(pawn->Height, 28.);
}

// Each row calls P_FallingDamage directly with a dmflags style, a downward speed and a health, and
// expects exactly one damage call with the listed amount, or none at all.
TEST_F(PlayerThinkTest, FallingDamageByStyle)
{
	struct Case
	{
		const char *what;
		int style;   // dmflags
		double velz;
		int health;
		int want;    // -1 none
	};
	// Old style hurts from -20 (2) and gives 1000000 at -84. Style 16 spares -23, gives 53 at -40
	// with 20 health, and caps at 9 to leave 1 of 10 health. The full mask spares -20 but gives 52
	// at -20.1. No style never hurts.
	const Case cases[] = {
	    {"old style, slow", DF_OLD_FALLDAMAGE, -19, 100, -1},
	    {"old style", DF_OLD_FALLDAMAGE, -20, 100, 2},
	    {"old style, deadly", DF_OLD_FALLDAMAGE, -84, 100, 1000000},
	    {"style 16, slow", DF_FALLDAMAGE, -23, 100, -1},
	    {"style 16, not capped", DF_FALLDAMAGE, -40, 20, 53},
	    {"style 16, capped to live", DF_FALLDAMAGE, -30, 10, 9},
	    {"style 24, slow", DF_FALLING_MASK, -20, 100, -1},
	    {"style 24", DF_FALLING_MASK, -20.1, 100, 52},
	    {"no style", 0, -80, 100, -1},
	};
	for (const Case &c : cases)
	{
		APlayerPawn *pawn = Pawn();
		SetServerVar(dmflags, c.style);
		pawn->health = c.health;
		pawn->Vel.Z = c.velz;
		HeardLog().Clear();
		P_FallingDamage(pawn);
		const std::vector<std::string> damage = Calls("P_DamageMobj");
		if (c.want < 0)
		{
			EXPECT_TRUE(damage.empty()) << c.what;
			EXPECT_TRUE(Calls("S_Sound").empty()) << c.what;
		}
		else
		{
			EXPECT_EQ(damage, (std::vector<std::string>{
			                      StandInCall("P_DamageMobj", pawn, nullptr, nullptr, c.want, FName(NAME_Falling), 0, DAngle(0.)).GetChars()}))
			    << c.what;
			// Every hurting fall also makes one sound and one noise alert.
			EXPECT_EQ(Calls("S_Sound").size(), 1u) << c.what;
			EXPECT_EQ(Calls("P_NoiseAlert").size(), 1u) << c.what;
		}
		pawn->Destroy();
		ThinkPlayerRecord() = BlankRecord();
	}
}

// A fall at -90 under the old style: a floor sector marked SECF_NOFALLINGDAMAGE gives no damage
// call at all.
TEST_F(PlayerThinkTest, AFloorWithoutFallingDamageAndGodModeSpareThePlayer)
{
	APlayerPawn *pawn = Pawn();
	SetServerVar(dmflags, DF_OLD_FALLDAMAGE);
	pawn->Vel.Z = -90;
	pawn->floorsector->Flags |= SECF_NOFALLINGDAMAGE;
	P_FallingDamage(pawn);
	EXPECT_TRUE(Calls("P_DamageMobj").empty());
	pawn->floorsector->Flags &= ~SECF_NOFALLINGDAMAGE;

	// Buddha does not stop the fall; the damage comes as 999999 instead.
	ThinkPlayerRecord().cheats = CHEAT_BUDDHA;
	P_FallingDamage(pawn);
	const std::vector<std::string> damage = Calls("P_DamageMobj");
	ASSERT_EQ(damage.size(), 1u);
	EXPECT_EQ(damage[0], StandInCall("P_DamageMobj", pawn, nullptr, nullptr, 999999, FName(NAME_Falling), 0, DAngle(0.)).GetChars());
}

// With no interval and a count of 600, thinks at time 0, 16, 32, 48 and 64 hurt only on multiples
// of 32 (0, 32, 64). The count falls by one each think: 5 thinks leave 595.
TEST_F(PlayerThinkTest, AHazardWithoutAnIntervalHurtsEveryThirtyTwoTics)
{
	APlayerPawn *pawn = Pawn();
	player_t &player = ThinkPlayerRecord();
	player.hazardcount = 600;
	player.hazardinterval = 0;
	player.hazardtype = FName("Slime");
	std::vector<int> hurt;
	for (int time = 0; time <= 64; time += 16)
	{
		level.time = time;
		HeardLog().Clear();
		player.cmd.ucmd = usercmd_t{};
		P_PlayerThink(&player);
		if (!Calls("P_DamageMobj").empty())
			hurt.push_back(time);
	}
	EXPECT_EQ(hurt, (std::vector<int>{0, 32, 64}));
	EXPECT_EQ(player.hazardcount, 600 - 5);
	(void)pawn;
}

// With interval 2 the count falls to 564 at time 0 and 562 at time 2, both above 560 on even tics,
// so both hurt. At time 4 it reaches 560, no longer above, so nothing more hurts.
TEST_F(PlayerThinkTest, AHazardWithItsIntervalHurtsWhileTheCountIsHigh)
{
	Pawn();
	player_t &player = ThinkPlayerRecord();
	player.hazardcount = 565;
	player.hazardinterval = 2;
	std::vector<int> hurt;
	for (int time = 0; time < 8; time++)
	{
		level.time = time;
		HeardLog().Clear();
		P_PlayerThink(&player);
		if (!Calls("P_DamageMobj").empty())
			hurt.push_back(time);
	}
	// The count after the tic must be above 560.
	EXPECT_EQ(hurt, (std::vector<int>{0, 2}));
}

// One think with a morph set to end: poison 3 gives one P_PoisonDamage of 1 and reaches 0, damage
// and bonus each drop by one, the morph ends, and chickenPeck goes from 6 to 3.
TEST_F(PlayerThinkTest, CountdownsOfPoisonDegenerationAndMorph)
{
	APlayerPawn *pawn = Pawn();
	player_t &player = ThinkPlayerRecord();
	// A morph with one tic left.
	static FName formName = NAME_None;
	PClassActor *form = KeptClass(formName, [] {
		PClassActor *made = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn)), "ThinkMorphForm");
		SetUpClass(made, {{.Label = "Spawn", .Frames = "THNG A 100"}});
		Defaults(made)->health = 30;
		return made;
	});
	player.health = pawn->health = 100;
	// Morphs player into form for 1 tic; the player then controls a new body, which is checked
	// next.
	ASSERT_TRUE(P_MorphPlayer(&player, &player, form, 1, 0, nullptr, nullptr));
	ASSERT_NE(player.mo.Get(), pawn);
	player.poisoncount = 3;
	player.damagecount = 2;
	player.bonuscount = 1;
	player.chickenPeck = 6;
	level.time = 16;
	HeardLog().Clear();
	P_PlayerThink(&player);
	EXPECT_EQ(player.poisoncount, 0);
	EXPECT_EQ(player.damagecount, 1);
	EXPECT_EQ(player.bonuscount, 0);
	EXPECT_EQ(player.morphTics, 0);
	EXPECT_EQ(player.chickenPeck, 3);
	EXPECT_EQ(Calls("P_PoisonDamage"), (std::vector<std::string>{StandInCall("P_PoisonDamage", nullptr, 1, true).GetChars()}));
	// The morph ran out: the player is back in its own body.
	EXPECT_EQ(player.mo.Get(), pawn);
	EXPECT_EQ(pawn->player, &player);
	player.health = pawn->health;

	// With degeneration the think runs at times 35, 70 and 71. Health 103 at time 35 ends at 100,
	// 150 at time 70 ends at 149, and at time 71 nothing changes.
	SetServerVar(dmflags2, DF2_DEGENERATION);
	player.health = pawn->health = 103;
	level.time = 35;
	P_PlayerThink(&player);
	EXPECT_EQ(player.health, 100);
	EXPECT_EQ(pawn->health, 100);
	player.health = pawn->health = 150;
	level.time = 70;
	P_PlayerThink(&player);
	EXPECT_EQ(player.health, 149);
	level.time = 71;
	P_PlayerThink(&player);
	EXPECT_EQ(player.health, 149);
}

// Air runs out at time 100. Thinks at 64, 128, 130 and 192 give drowning damage only at 128 (2)
// and 192 (4), the amount growing between them.
TEST_F(PlayerThinkTest, UnderWaterThePlayerDrownsOnceTheAirRunsOut)
{
	APlayerPawn *pawn = Pawn();
	player_t &player = ThinkPlayerRecord();
	player.air_finished = 100;
	pawn->waterlevel = 3;
	std::vector<std::string> hurt;
	for (int time : {64, 128, 130, 192})
	{
		level.time = time;
		HeardLog().Clear();
		// The water level is set again before each think, so each tic starts with the player fully
		// under water.
		pawn->waterlevel = 3;
		P_PlayerThink(&player);
		for (const std::string &call : Calls("P_DamageMobj"))
			hurt.push_back(call);
	}
	EXPECT_EQ(hurt, (std::vector<std::string>{
	                    StandInCall("P_DamageMobj", pawn, nullptr, nullptr, 2, FName(NAME_Drowning), 0, DAngle(0.)).GetChars(),
	                    StandInCall("P_DamageMobj", pawn, nullptr, nullptr, 4, FName(NAME_Drowning), 0, DAngle(0.)).GetChars(),
	                }));
}

// usedown is set while use is held and clears on the first tic without it.
TEST_F(PlayerThinkTest, UseStartsOnceAPress)
{
	Pawn();
	player_t &player = ThinkPlayerRecord();
	usercmd_t use{};
	use.buttons = BT_USE;
	Tic(use);
	EXPECT_TRUE(player.usedown);
	Tic();
	EXPECT_FALSE(player.usedown);
}

// Use with someone to talk to in front starts the talk and uses no line;
// the dead, the fighting and those without a dialogue do not talk.
TEST_F(PlayerThinkTest, UseTalksToWhoeverFacesThePlayer)
{
	// The talker stands 48 units east of the pawn, in front of it, with a 56-unit height; each row
	// changes only its health, combat flag or dialogue.
	struct Case
	{
		const char *what;
		int health;
		bool incombat;
		bool dialogue;
		bool talks;
	};
	const Case cases[] = {
	    {"a talker", 50, false, true, true},
	    {"a dead talker", 0, false, true, false},
	    {"a fighting talker", 50, true, true, false},
	    {"no dialogue", 50, false, false, false},
	};
	FCalvurDialogueNode node{};
	for (const Case &c : cases)
	{
		APlayerPawn *pawn = Pawn();
		// ThinkTalker is whatever class Class() returns for that name; the talker needs to be
		// solid and shootable.
		AActor *talker = Spawn(Class("ThinkTalker"), Grid->CenterX(0) + 48, Grid->CenterY(0));
		talker->flags |= MF_SOLID | MF_SHOOTABLE;
		talker->Height = 56;
		talker->health = c.health;
		if (c.incombat)
			talker->flags4 |= MF4_INCOMBAT;
		talker->Conversation = c.dialogue ? &node : nullptr;
		usercmd_t use{};
		use.buttons = BT_USE;
		player_t &player = ThinkPlayerRecord();
		Tic(use);
		// A talk sets the NPC, the player's own body as PC, and ConversationFaceTalker together;
		// when there is no talk all three stay empty.
		EXPECT_EQ(player.ConversationNPC.Get(), c.talks ? talker : nullptr) << c.what;
		EXPECT_EQ(player.ConversationPC.Get(), c.talks ? static_cast<AActor *>(pawn) : nullptr) << c.what;
		EXPECT_EQ(player.ConversationFaceTalker, c.talks) << c.what;
		// Holding the button starts nothing more.
		player.ConversationNPC = nullptr;
		player.ConversationPC = nullptr;
		Tic(use);
		EXPECT_EQ(player.ConversationNPC.Get(), nullptr) << c.what;
		// The dialogue pointer is cleared before the talker is destroyed, since node is a local
		// that outlives every row.
		talker->Conversation = nullptr;
		talker->Destroy();
		pawn->Destroy();
		ThinkPlayerRecord() = BlankRecord();
	}
}

// The sector and the terrain under the pawn hurt it, each with a damage type
// of its own, so the log tells which was asked.
class PlayerSpecialFloorTest : public PlayerThinkTest
{
protected:
	// Eight terrains replace the level's table, each doing 1 damage with type Terrain0 to
	// Terrain7, so a log entry shows which terrain index was used.
	void SetUp() override
	{
		PlayerThinkTest::SetUp();
		SavedTerrains = Terrains;
		Terrains.Clear();
		for (int i = 0; i < 8; i++)
		{
			FTerrainDef terrain;
			terrain.DamageAmount = 1;
			terrain.DamageMOD = FName(("Terrain" + std::to_string(i)).c_str());
			Terrains.Push(terrain);
		}
		level.time = 0;
	}
	void TearDown() override
	{
		Terrains = SavedTerrains;
		PlayerThinkTest::TearDown();
	}

	// Sets sec to hurt 1 point every tic with the given damage type.
	static void Hurts(sector_t *sec, const char *type)
	{
		sec->damageamount = 1;
		sec->damageinterval = 1;
		sec->damagetype = FName(type);
	}
	// The expected log text for one point of damage of that type to pawn, with no inflictor or
	// source.
	static std::string Damage(AActor *pawn, const char *type)
	{
		return ExpectCall("P_DamageMobj", pawn, nullptr, nullptr, 1, FName(type), 0, DAngle(0.));
	}

	TArray<FTerrainDef> SavedTerrains;
};

// On the floor a tic hurts from the sector first and then from its terrain (index 5), and entering
// the sector marked secret counts one secret.
TEST_F(PlayerSpecialFloorTest, StandingOnTheFloorAsksTheSectorAndItsTerrain)
{
	APlayerPawn *pawn = Pawn();
	pawn->health = 100;
	pawn->floorterrain = 5;
	Hurts(pawn->Sector, "Floor");
	pawn->Sector->Flags |= SECF_SECRET;
	Tic();
	EXPECT_EQ(Calls("P_DamageMobj"), (std::vector<std::string>{Damage(pawn, "Floor"), Damage(pawn, "Terrain5")}));
	EXPECT_EQ(ThinkPlayerRecord().secretcount, 1);
	// In the air neither hurts.
	HeardLog().Clear();
	pawn->pos.Z = 30;
	P_PlayerThink(&ThinkPlayerRecord());
	EXPECT_EQ(Calls("P_DamageMobj"), std::vector<std::string>{});
}

TEST_F(PlayerSpecialFloorTest, TheThreeDFloorStoodOnIsAskedBeforeTheSector)
{
	APlayerPawn *pawn = Pawn();
	pawn->health = 100;
	pawn->floorterrain = 5;
	// The control sector of a 3D floor whose top is at the pawn's feet: its ceiling terrain, 7,
	// and its own damage come before the sector's floor and terrain 5.
	sector_t *control = Grid->Cell(2, 1);
	control->terrainnum[sector_t::ceiling] = 7;
	Hurts(control, "Ledge");
	Hurts(pawn->Sector, "Floor");
	FSolid3DFloor ledge(pawn->Sector, control, pawn->pos.Z - 16, pawn->pos.Z);
	Tic();
	EXPECT_EQ(Calls("P_DamageMobj"), (std::vector<std::string>{Damage(pawn, "Ledge"), Damage(pawn, "Terrain7"),
	                                       Damage(pawn, "Floor"), Damage(pawn, "Terrain5")}));
}

// FallingScreamMinSpeed 30 and MaxSpeed 36 bound the window: falling at -30 and -36 screams, at
// -29 and -37 it does not.
TEST_F(PlayerThinkTest, AFallingPlayerScreamsInsideTheWindow)
{
	APlayerPawn *pawn = Pawn(100);
	for (double velz : {-29., -30., -36., -37.})
	{
		HeardLog().Clear();
		pawn->Vel.Z = velz;
		P_PlayerThink(&ThinkPlayerRecord());
		const bool screamed = !Calls("S_Sound").empty();
		EXPECT_EQ(screamed, velz <= -30 && velz >= -36) << velz;
	}
}

// The changer with arg 0 sets MUSINFOtics to 1. The first think only counts it down to 0; the
// second asks for the level's music, with order 3 and looping, and sets the count to -1 so no
// request is made again.
TEST_F(PlayerThinkTest, TheMusicChangerStartsTheLevelsMusic)
{
	Pawn();
	player_t &player = ThinkPlayerRecord();
	AActor *changer = Spawn(Class("ThinkMusicChanger"), Grid->CenterX(1), Grid->CenterY(1));
	changer->args[0] = 0;
	player.MUSINFOactor = changer;
	player.MUSINFOtics = 1;
	// "*" is the level's own music, chosen in the level state.
	FMusicRequests requests({"D_LEVEL"});
	const int savedState = gamestate;
	const FString savedMusic = level.Music;
	const int savedOrder = level.musicorder;
	gamestate = InLevel;
	level.Music = "D_LEVEL";
	level.musicorder = 3;
	P_PlayerThink(&player);
	EXPECT_EQ(requests.Name(), "");
	EXPECT_EQ(player.MUSINFOtics, 0);
	P_PlayerThink(&player);
	EXPECT_EQ(requests.Name(), "D_LEVEL");
	EXPECT_EQ(requests.Order(), 3);
	EXPECT_TRUE(requests.Looping());
	EXPECT_EQ(player.MUSINFOtics, -1);
	gamestate = savedState;
	level.Music = savedMusic;
	level.musicorder = savedOrder;
}

// A dead tic lowers the eyes from 8 to 7 and the pitch from 10 to 7. Use then respawns: Enter in
// single player, Reborn in cooperative play or with single-player respawn on, and each clears cls
// and the pawn's special1.
TEST_F(PlayerThinkTest, ADeadPlayerSinksAndRespawnsOnUse)
{
	struct Case
	{
		const char *what;
		bool multi;
		bool spawncheat;
		EPlayerState want;
	};
	const Case cases[] = {
	    {"single player", false, false, EPlayerState::Enter},
	    {"cooperative", true, false, EPlayerState::Reborn},
	    {"single player respawn", false, true, EPlayerState::Reborn},
	};
	for (const Case &c : cases)
	{
		APlayerPawn *pawn = Pawn();
		player_t &player = ThinkPlayerRecord();
		multiplayer = c.multi;
		SetServerVar(sv_singleplayerrespawn, c.spawncheat);
		player.playerstate = EPlayerState::Dead;
		player.viewheight = 8;
		pawn->pitch = DAngle(10.);
		pawn->special1 = 5;
		// respawn_time of 1000 is well after level.time of 10, and the use press in the row still
		// respawns the player.
		player.respawn_time = 1000;
		level.time = 10;
		Tic();
		EXPECT_EQ(player.viewheight, 7.) << c.what;
		EXPECT_EQ(pawn->pitch.Degrees, 7.) << c.what;
		EXPECT_EQ(player.playerstate, EPlayerState::Dead) << c.what;
		usercmd_t use{};
		use.buttons = BT_USE;
		Tic(use);
		EXPECT_EQ(player.playerstate, c.want) << c.what;
		EXPECT_EQ(player.cls, nullptr) << c.what;
		EXPECT_EQ(pawn->special1, 0) << c.what;
		multiplayer = false;
		SetServerVar(sv_singleplayerrespawn, false);
		pawn->Destroy();
		ThinkPlayerRecord() = BlankRecord();
	}
}

// DF2_NO_RESPAWN keeps the player Dead even when use is pressed.
TEST_F(PlayerThinkTest, NoRespawnKeepsTheDeadPlayerDown)
{
	Pawn();
	player_t &player = ThinkPlayerRecord();
	player.playerstate = EPlayerState::Dead;
	SetServerVar(dmflags2, DF2_NO_RESPAWN);
	usercmd_t use{};
	use.buttons = BT_USE;
	Tic(use);
	EXPECT_EQ(player.playerstate, EPlayerState::Dead);
}

// The killer stands in the next cell along Y, 90 degrees from the pawn's angle of 0, so the first
// tic turns 5 degrees and damagecount stays at 5.
TEST_F(PlayerThinkTest, TheDeadTurnTowardTheirKiller)
{
	APlayerPawn *pawn = Pawn();
	player_t &player = ThinkPlayerRecord();
	AActor *killer = Spawn(Class("ThinkKiller"), Grid->CenterX(0), Grid->CenterY(1));
	player.attacker = killer;
	player.playerstate = EPlayerState::Dead;
	player.damagecount = 5;
	Tic();
	// 90 degrees off: the most of one turn, and no fading yet.
	EXPECT_DOUBLE_EQ(pawn->angle.Degrees, 5.);
	EXPECT_EQ(player.damagecount, 5);
	pawn->angle = DAngle(88.);
	Tic();
	// At 88 degrees, 2 short of the killer, one tic turns only a quarter degree, and damagecount
	// starts falling, from 5 to 4.
	EXPECT_NEAR(pawn->angle.Degrees, 88.25, 1e-6);
	EXPECT_EQ(player.damagecount, 4);
}

// At crouch factor 0.5 with no crouch sprite, the Y scale is halved. Once a crouch sprite is set
// it replaces the sprite and the scale is left alone. At factor 0.75 neither happens.
TEST_F(PlayerThinkTest, ACrouchedBodyIsDrawnHalfAsHigh)
{
	APlayerPawn *pawn = Pawn();
	player_t &player = ThinkPlayerRecord();
	player.crouchfactor = 0.5;
	int sprite = pawn->SpawnState->sprite;
	DVector2 scale(1, 1);
	P_CheckPlayerSprite(pawn, sprite, scale);
	EXPECT_EQ(scale, DVector2(1, 0.5));
	pawn->crouchsprite = 7;
	scale = DVector2(1, 1);
	P_CheckPlayerSprite(pawn, sprite, scale);
	EXPECT_EQ(sprite, 7);
	EXPECT_EQ(scale, DVector2(1, 1));
	player.crouchfactor = 0.75;
	sprite = 3;
	P_CheckPlayerSprite(pawn, sprite, scale);
	EXPECT_EQ(sprite, 3);
	EXPECT_EQ(scale, DVector2(1, 1));
}

// A body drawn with a skin takes the skin's scale in place of its class's:
// the drawn scale is multiplied by the skin's over the class default's.
// The default skin, a body that takes no skin and a skin the table lacks
// leave the scale alone.
TEST_F(PlayerThinkTest, ASkinScalesTheBodyByItsScaleOverTheClassDefault)
{
	// The class default scale is (0.5, 2), so the skin's scale is multiplied in and the class
	// default divided out: (0.5*2/0.5, 2*0.5/2) = (2, 0.5).
	static FName skinnedName = NAME_None;
	PClassActor *skinned = KeptClass(skinnedName, [] {
		PClassActor *made = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn)), "ThinkSkinnedPawn");
		SetUpClass(made, {{.Label = "Spawn", .Frames = "THNG A 100"}});
		Defaults(made)->Scale = DVector2(0.5, 2);
		return made;
	});
	const auto savedSkins = WorldImports.PlayerThink.SkinSprites;
	// One skin besides the default: number 1, twice as wide, half as high.
	WorldImports.PlayerThink.SkinSprites = [](int skin, DVector2 *scale, int *sprite, int *crouchsprite) {
		if (skin < 0 || skin > 1)
			return false;
		*scale = skin == 1 ? DVector2(2, 0.5) : DVector2(1, 1);
		*sprite = 0;
		*crouchsprite = 0;
		return true;
	};
	struct Case
	{
		const char *what;
		int skin;
		bool noskin;
		DVector2 scale;
	};
	const Case cases[] = {
	    {"the default skin", 0, false, DVector2(0.5, 2)},
	    {"skin 1", 1, false, DVector2(2, 0.5)},
	    {"no skins on this body", 1, true, DVector2(0.5, 2)},
	    {"a skin the table lacks", 7, false, DVector2(0.5, 2)},
	};
	player_t &player = ThinkPlayerRecord();
	player.userinfo.Reset();
	for (const Case &c : cases)
	{
		auto *pawn = static_cast<APlayerPawn *>(Spawn(skinned, Grid->CenterX(0), Grid->CenterY(0)));
		pawn->player = &player;
		player.mo = pawn;
		player.crouchfactor = 1;
		if (c.noskin)
			pawn->flags4 |= MF4_NOSKIN;
		// The skin is set through the record's userinfo; the drawn sprite never changes, since
		// only the scale is checked against the table.
		player.userinfo.SkinNumChanged(c.skin);
		int sprite = pawn->SpawnState->sprite;
		DVector2 scale = pawn->Scale;
		P_CheckPlayerSprite(pawn, sprite, scale);
		EXPECT_EQ(scale, c.scale) << c.what;
		EXPECT_EQ(sprite, pawn->SpawnState->sprite) << c.what;
		pawn->Destroy();
		player.mo = nullptr;
	}
	player.userinfo = userinfo_t();
	WorldImports.PlayerThink.SkinSprites = savedSkins;
}

// One think at gametic 7 writes a tic line giving the position, angle, buttons and moves, then a
// move line; a predicted think writes only its move line, marked "p".
TEST_F(PlayerThinkTest, TheNetworkDebugFileGetsTheTicAndTheMove)
{
	APlayerPawn *pawn = Pawn();
	pawn->angle = DAngle(90.);
	const int savedGametic = gametic;
	gametic = 7;
	FILE *const savedDebug = debugfile;
	// tmpfile gives a scratch file that stays open while both thinks write to it, and is closed
	// once the text has been read back.
	debugfile = tmpfile();
	ASSERT_NE(debugfile, nullptr);
	usercmd_t cmd{};
	cmd.buttons = BT_USE;
	cmd.forwardmove = 100;
	cmd.yaw = -3;
	ThinkPlayerRecord().cmd.ucmd = cmd;
	P_PlayerThink(&ThinkPlayerRecord());
	// A predicted tic writes its move only.
	ThinkPlayerRecord().cheats |= CHEAT_PREDICTING;
	P_PlayerThink(&ThinkPlayerRecord());
	ThinkPlayerRecord().cheats &= ~CHEAT_PREDICTING;

	std::string text;
	rewind(debugfile);
	char buffer[512];
	while (fgets(buffer, sizeof(buffer), debugfile) != nullptr)
		text += buffer;
	fclose(debugfile);
	debugfile = savedDebug;
	gametic = savedGametic;

	char tic[200];
	// The tic line must open the file: position x, y and z 0, angle 90, b:02 for the use button
	// alone, yaw -3 and forward 100.
	snprintf(tic, sizeof(tic), "tic 7 for pl 0: (%f, %f, %f, %f) b:02 p:0 y:-3 f:100 s:0 u:0\n", Grid->CenterX(0),
	    Grid->CenterY(0), 0., 90.);
	EXPECT_EQ(text.find(tic), 0u) << text;
	// No second tic line may appear anywhere after the start, which shows the predicted think
	// wrote none.
	EXPECT_EQ(text.find("tic 7", 1), std::string::npos) << text;
	EXPECT_NE(text.find("move player for pl 0 : ("), std::string::npos) << text;
	EXPECT_NE(text.find("move player for pl 0p: ("), std::string::npos) << text;
	EXPECT_NE(text.find(" w0 [" + std::to_string(pawn->Sector->sectornum) + " ]\n"), std::string::npos) << text;
}

} // namespace
