// The teleport, portal and script specials through the special dispatch:
// the teleport flags each special picks, shown by what the teleport does to
// a player and to a floating thing; the zombie changer's pain; the line
// portal's new target; and the script starters' calls with their maps,
// arguments and flags.

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "acs/p_acs.h"
#include "core/files.h"
#include "gameflow/g_level.h"
#include "mapspecials/p_lnspec.h"
#include "mapspecials/portal_testing.h"
#include "mapspecials/teleport_testing.h"
#include "core/standinlog.h"
#include "quilletscript/qs_script.h"
#include "quilletscript/qs_thinker.h"
#include "support/sound_harness.h"
#include "writers/acs_assembler.h"

namespace
{

int RunSpecial(int special, std::vector<int> args, line_t *line = nullptr, AActor *activator = nullptr,
    bool backSide = false)
{
	args.resize(5, 0);
	return P_ExecuteSpecial(special, line, activator, backSide, args[0], args[1], args[2], args[3], args[4]);
}

// What a teleport left behind.
struct TeleportOutcome
{
	bool moved = false;
	DVector3 pos;
	double yaw = 0;
	DVector3 vel;
	int reactiontime = 0;
	size_t sourceFogs = 0, destFogs = 0;
	float fov = 0;

	bool operator==(const TeleportOutcome &) const = default;
};

std::ostream &operator<<(std::ostream &os, const TeleportOutcome &o)
{
	return os << "moved " << o.moved << " to (" << o.pos.X << ", " << o.pos.Y << ", " << o.pos.Z << ") yaw " << o.yaw
	          << " vel (" << o.vel.X << ", " << o.vel.Y << ") reaction " << o.reactiontime << " fogs "
	          << o.sourceFogs << "/" << o.destFogs << " fov " << o.fov;
}

class TeleportSpecialTest : public TeleportTest
{
protected:
	void SetUp() override
	{
		TeleportTest::SetUp();
		Floater = Class("TeleTestFloater");
		Defaults(Floater)->flags |= MF_NOGRAVITY;
		gameinfo.telefogheight = 10;
	}

	// Runs act on a fresh player on the floor of the first cell (or on a
	// floating thing 20 above it), facing 30 and moving (3, 4), with the
	// destination of thing ID 7 in cell (2, 1) facing 90.
	TeleportOutcome Once(bool player, const std::function<int(AActor *, line_t *)> &act)
	{
		With(Dest, 7, Grid->CenterX(2), Grid->CenterY(1), 0, 90);
		AActor *mo = player ? Player(Grid->CenterX(0), Grid->CenterY(0))
		                    : Spawn(Floater, Grid->CenterX(0), Grid->CenterY(0), 20);
		mo->angle = DAngle(30.);
		mo->Vel = DVector3(3, 4, 0);
		mo->reactiontime = 0;
		if (player)
		{
			players[0].Vel = DVector2(3, 4);
			players[0].FOV = 90;
		}
		line_t *line = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
		TeleportOutcome out;
		out.moved = act(mo, line) != 0;
		out.pos = mo->pos;
		out.yaw = mo->angle.Normalized360().Degrees;
		out.vel = mo->Vel;
		out.reactiontime = mo->reactiontime;
		out.sourceFogs = All(SourceFog).size();
		out.destFogs = All(DestFog).size();
		out.fov = player ? players[0].FOV : 0.f;
		DThinker::DestroyAllThinkers();
		Made.clear();
		AActor::ClearTIDHashes();
		players[0].mo = nullptr;
		return out;
	}

	PClassActor *Floater = nullptr;
};

// Each teleport special reaches the teleporter with the flags of its row:
// the special's outcome is the outcome of the teleporter called with them,
// for a player (fog, facing, freeze, zoom, velocity) and a floating thing
// (height).
TEST_F(TeleportSpecialTest, EachTeleportSpecialPassesTheFlagsOfItsRow)
{
	struct Case
	{
		const char *what;
		int special;
		std::vector<int> args;
		bool withLine;
		int flags;
	};
	const Case cases[] = {
	    {"Teleport", 70, {7, 0, 0}, true, 3},
	    {"Teleport without source fog", 70, {7, 0, 1}, true, 1},
	    {"Teleport from a script", 70, {7, 0, 0}, false, 3},
	    {"Teleport_NoStop", 154, {7, 0, 0}, true, 11},
	    {"Teleport_NoStop without source fog", 154, {7, 0, 5}, true, 9},
	    {"NoFog mode 0", 71, {7, 0, 0, 0}, true, 4},
	    {"NoFog mode 0 keeping height", 71, {7, 0, 0, 1}, true, 20},
	    {"NoFog mode 0 from a script", 71, {7, 0, 0, 0}, false, 4},
	    {"NoFog mode 1", 71, {7, 1, 0, 0}, true, 0},
	    {"NoFog mode 1 keeping height", 71, {7, 1, 0, 1}, true, 16},
	    {"NoFog mode 2", 71, {7, 2, 0, 0}, true, 36},
	    {"NoFog mode 2 keeping height", 71, {7, 2, 0, 1}, true, 52},
	    {"NoFog mode 2 from a script", 71, {7, 2, 0, 0}, false, 0},
	    {"NoFog mode 2 from a script keeping height", 71, {7, 2, 0, 1}, false, 16},
	    {"NoFog mode 3", 71, {7, 3, 0, 0}, true, 68},
	    {"NoFog mode 3 keeping height", 71, {7, 3, 0, 1}, true, 84},
	    {"NoFog mode 3 from a script", 71, {7, 3, 0, 0}, false, 0},
	    {"NoFog mode 9", 71, {7, 9, 0, 0}, true, 0},
	    {"NoFog mode -1 keeping height", 71, {7, -1, 0, 1}, true, 16},
	    {"NoFog mode INT_MIN", 71, {7, INT_MIN, 0, 0}, true, 0},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		for (bool player : {true, false})
		{
			SCOPED_TRACE(player ? "player" : "floating thing");
			const TeleportOutcome bySpecial = Once(player, [&](AActor *mo, line_t *line) {
				return RunSpecial(c.special, c.args, c.withLine ? line : nullptr, mo);
			});
			const TeleportOutcome direct = Once(player, [&](AActor *mo, line_t *line) {
				return int(EV_Teleport(7, 0, c.withLine ? line : nullptr, 0, mo, c.flags));
			});
			EXPECT_TRUE(bySpecial.moved);
			EXPECT_EQ(bySpecial, direct);
		}
	}
}

// From a script, mode 2 has no line to turn by: the player lands facing the
// destination, stopped and frozen, as after a plain teleport.
TEST_F(TeleportSpecialTest, NoFogModeTwoFromAScriptFacesTheDestinationAndFreezesAPlayer)
{
	const TeleportOutcome out = Once(true, [](AActor *mo, line_t *) { return RunSpecial(71, {7, 2, 0, 0}, nullptr, mo); });
	EXPECT_TRUE(out.moved);
	EXPECT_EQ(out.pos, DVector3(Grid->CenterX(2), Grid->CenterY(1), 0));
	EXPECT_EQ(out.yaw, 90.);
	EXPECT_EQ(out.vel, DVector3(0, 0, 0));
	EXPECT_EQ(out.reactiontime, 18);
	EXPECT_EQ(out.sourceFogs + out.destFogs, 0u);
	// With the line the player keeps its own facing, turned by the line.
	const TeleportOutcome turned = Once(true, [](AActor *mo, line_t *line) { return RunSpecial(71, {7, 2, 0, 0}, line, mo); });
	EXPECT_NE(turned.yaw, 90.);
	EXPECT_EQ(turned.reactiontime, 0);
}

TEST_F(TeleportSpecialTest, TeleportsRefuseTheBackSideNoActivatorAndUnknownDestinations)
{
	for (int special : {39, 70, 71, 154})
	{
		SCOPED_TRACE(special);
		const std::vector<int> args = special == 71 ? std::vector<int>{7, 0, 0, 0} : std::vector<int>{7, 0, 0};
		TeleportOutcome out = Once(true, [&](AActor *mo, line_t *line) { return RunSpecial(special, args, line, mo, true); });
		EXPECT_EQ(out.pos, DVector3(Grid->CenterX(0), Grid->CenterY(0), 0)) << "the back of the line";
		if (special != 39)
		{
			EXPECT_FALSE(out.moved);
		}
		out = Once(true, [&](AActor *, line_t *line) { return RunSpecial(special, args, line, nullptr); });
		EXPECT_FALSE(out.moved) << "no activator";
		for (int tid : {8, 0, -1, INT_MIN, INT_MAX})
		{
			std::vector<int> other = args;
			other[0] = tid;
			out = Once(true, [&](AActor *mo, line_t *line) { return RunSpecial(special, other, line, mo); });
			EXPECT_EQ(out.pos, DVector3(Grid->CenterX(0), Grid->CenterY(0), 0)) << tid;
			if (special != 39)
			{
				EXPECT_FALSE(out.moved) << tid;
			}
		}
	}
}

// The zombie changer teleports with flags 0 and then pains the activator,
// unless it is dead; a class without a pain state keeps its state (and its
// actor).
TEST_F(TeleportSpecialTest, TheZombieChangerTeleportsAndPainsItsActivator)
{
	PClassActor *pained = Class("TeleTestPained");
	DefineStates(pained, {{.Label = "Spawn", .Frames = "TNT1 A -1", .UseFlags = SUF_ACTOR},
	                         {.Label = "Pain", .Frames = "TNT1 B 6", .UseFlags = SUF_ACTOR}});
	PClassActor *painless = Class("TeleTestPainless");
	struct Case
	{
		const char *what;
		PClassActor *cls;
		int health;
		bool pains;
	};
	const Case cases[] = {
	    {"alive with a pain state", pained, 50, true},
	    {"at zero health", pained, 0, true},
	    {"dead", pained, -1, false},
	    {"without a pain state", painless, 50, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		With(Dest, 7, Grid->CenterX(2), Grid->CenterY(1), 0, 90);
		AActor *mo = Spawn(c.cls, Grid->CenterX(0), Grid->CenterY(0));
		mo->health = c.health;
		mo->angle = DAngle(30.);
		mo->Vel = DVector3(3, 4, 0);
		FState *before = mo->curstate;
		TGCPtr<AActor> watched = mo;
		EXPECT_EQ(RunSpecial(39, {7, 0}, nullptr, mo), 1);
		ASSERT_NE(watched.Get(), nullptr) << "the activator is still there";
		EXPECT_EQ(mo->pos, DVector3(Grid->CenterX(2), Grid->CenterY(1), 0));
		EXPECT_EQ(mo->angle, DAngle(90.)) << "flags 0: the destination's facing";
		EXPECT_EQ(mo->Vel, DVector3(0, 0, 0));
		EXPECT_EQ(All(SourceFog).size() + All(DestFog).size(), 0u);
		EXPECT_EQ(mo->curstate, c.pains ? mo->FindState(NAME_Pain) : before);
		DThinker::DestroyAllThinkers();
		Made.clear();
		AActor::ClearTIDHashes();
	}
	// Without a destination it still pains, and answers true.
	AActor *mo = Spawn(pained, Grid->CenterX(0), Grid->CenterY(0));
	mo->health = 10;
	EXPECT_EQ(RunSpecial(39, {99, 0}, nullptr, mo), 1);
	EXPECT_EQ(mo->curstate, mo->FindState(NAME_Pain));
	EXPECT_EQ(mo->pos, DVector3(Grid->CenterX(0), Grid->CenterY(0), 0));
}

// TeleportOther, TeleportGroup, TeleportInSector and Teleport_Line take
// their arguments in the order of their rows.
TEST_F(TeleportSpecialTest, TheOtherTeleportsTakeTheirArgumentsInOrder)
{
	PClassActor *thing = Class("TeleTestOther");
	// TeleportOther: thing ID 3 to destination 7, with or without fog.
	for (int fog : {0, 1})
	{
		SCOPED_TRACE(fog);
		With(Dest, 7, Grid->CenterX(2), Grid->CenterY(1), 0, 90);
		AActor *mo = With(thing, 3, Grid->CenterX(0), Grid->CenterY(0));
		mo->TeleFogSourceType = SourceFog;
		mo->TeleFogDestType = DestFog;
		EXPECT_EQ(RunSpecial(76, {3, 7, fog}), 1);
		EXPECT_EQ(mo->pos.XY(), DVector2(Grid->CenterX(2), Grid->CenterY(1)));
		EXPECT_EQ(All(DestFog).size(), size_t(fog));
		EXPECT_EQ(RunSpecial(76, {3, 8, fog}), 0) << "no destination";
		DThinker::DestroyAllThinkers();
		Made.clear();
		AActor::ClearTIDHashes();
	}
	// TeleportGroup: the activator alone (group 0) from source spot 4 to
	// destination 7, keeping its place relative to the spot turned by the
	// spots' yaws (0 to 90); with move source the spot goes too.
	PClassActor *sourceSpot = Class("TeleTestSourceSpot");
	for (int moveSource : {0, 1})
	{
		SCOPED_TRACE(moveSource);
		AActor *source = With(sourceSpot, 4, Grid->CenterX(0), Grid->CenterY(0));
		AActor *dest = With(Dest, 7, Grid->CenterX(2), Grid->CenterY(1), 0, 90);
		AActor *mo = Spawn(thing, Grid->CenterX(0) + 20, Grid->CenterY(0));
		EXPECT_EQ(RunSpecial(77, {0, 4, 7, moveSource, 0}, nullptr, mo), 1);
		EXPECT_NEAR(mo->pos.X, dest->pos.X, 1e-9);
		EXPECT_NEAR(mo->pos.Y, dest->pos.Y + 20, 1e-9);
		EXPECT_EQ(source->pos.XY() == dest->pos.XY(), moveSource != 0);
		EXPECT_EQ(RunSpecial(77, {0, 4, 8, moveSource, 0}, nullptr, mo), 0) << "no destination";
		DThinker::DestroyAllThinkers();
		Made.clear();
		AActor::ClearTIDHashes();
	}
	// TeleportInSector: what stands in the sectors of tag 9 (the first
	// cell), source spot 4, destination 7, group ID 40 (arg 4).
	tagManager.AddSectorTag(Grid->Cell(0, 0)->sectornum, 9);
	tagManager.HashTags();
	AActor *source = With(sourceSpot, 4, Grid->CenterX(0), Grid->CenterY(0));
	AActor *dest = With(Dest, 7, Grid->CenterX(2), Grid->CenterY(1), 0, 90);
	AActor *member = With(thing, 40, Grid->CenterX(0) + 10, Grid->CenterY(0) + 10);
	AActor *other = Spawn(thing, Grid->CenterX(0) - 10, Grid->CenterY(0));
	AActor *outside = With(thing, 40, Grid->CenterX(1), Grid->CenterY(0));
	EXPECT_EQ(RunSpecial(78, {9, 4, 7, 0, 40}), 1);
	EXPECT_NEAR(member->pos.X, dest->pos.X - 10, 1e-9);
	EXPECT_NEAR(member->pos.Y, dest->pos.Y + 10, 1e-9);
	EXPECT_EQ(other->pos.XY(), DVector2(source->pos.X - 10, source->pos.Y)) << "not of the group";
	EXPECT_EQ(outside->pos.XY(), DVector2(Grid->CenterX(1), Grid->CenterY(0)));
	EXPECT_EQ(RunSpecial(78, {10, 4, 7, 0, 0}), 0) << "a tag no sector has";
}

TEST_F(TeleportSpecialTest, TeleportLineMovesAlongTheLineWithTheDestinationID)
{
	GridLevelDesc desc;
	Grid.reset();
	Load(desc);
	Grid->MarkTwoSided();
	line_t *entry = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
	line_t *exit = Grid->Between(Grid->Cell(1, 1), Grid->Cell(2, 1));
	tagManager.AddLineID(int(exit - &level.lines[0]), 5);
	tagManager.HashTags();
	AActor *mo = Spawn(Class("TeleTestLiner"), Grid->CenterX(0), Grid->CenterY(0));
	EXPECT_EQ(RunSpecial(215, {0, 5, 0}, entry, mo, true), 0) << "the back side";
	EXPECT_EQ(RunSpecial(215, {0, 6, 0}, entry, mo), 0) << "an ID no line has";
	EXPECT_EQ(RunSpecial(215, {0, 5, 0}, nullptr, mo), 0) << "no line";
	const DVector3 before = mo->pos;
	EXPECT_EQ(RunSpecial(215, {0, 5, 0}, entry, mo), 1);
	EXPECT_NE(mo->pos, before);
	// As far from the exit line as it was from the entry.
	EXPECT_DOUBLE_EQ(std::fabs(mo->pos.X - exit->v1->x), std::fabs(before.X - entry->v1->x));
}

// Line_SetPortalTarget re-targets the portal of the line (ID 0) or of the
// lines with the ID.
TEST(PortalTargetSpecialTest, RetargetsThePortalOfTheLineOrOfTheLinesWithTheID)
{
	P_ClearPortals();
	GridLevel grid(WalledRow(4));
	line_t *a = WallOf(grid, 0, 0, Side::East);
	line_t *b = WallOf(grid, 2, 0, Side::West);
	line_t *c = WallOf(grid, 3, 0, Side::West);
	GiveLineIDs({{a, 1}, {b, 2}, {c, 3}});
	a->portalindex = linePortals.Reserve(1);
	FLinePortal &port = linePortals[a->portalindex];
	port.mOrigin = a;
	port.mDestination = b;
	port.mType = LinePortalTeleport;
	port.mKindFlags = port.mFlags = 7;

	EXPECT_EQ(RunSpecial(107, {0, 3}, a), 1);
	EXPECT_EQ(PortalOf(a)->mDestination, c);
	EXPECT_EQ(RunSpecial(107, {1, 2}, nullptr), 1) << "by the line's ID, from a script";
	EXPECT_EQ(PortalOf(a)->mDestination, b);
	EXPECT_EQ(RunSpecial(107, {42, 3}, a), 0) << "an ID no line has";
	EXPECT_EQ(PortalOf(a)->mDestination, b);
	EXPECT_EQ(RunSpecial(107, {0, 3}, nullptr), 0) << "no line and no ID";
	EXPECT_EQ(RunSpecial(107, {0, 2}, b), 0) << "a line without a portal";
	EXPECT_EQ(RunSpecial(107, {INT_MIN, INT_MAX}, a), 0);
	P_ClearPortals();
}

// The script starters' calls, as the script services record them.
class ScriptSpecialTest : public TeleportTest
{
protected:
	void SetUp() override
	{
		TeleportTest::SetUp();
		SavedLevels = wadlevelinfos;
		SavedMapName = level.MapName;
		wadlevelinfos.Clear();
		level_info_t info;
		info.MapName = "MAP05";
		info.levelnum = 5;
		wadlevelinfos.Push(info);
		level.MapName = "MAP07";
		// The map's scripts: 12 takes four arguments, 1 none; both answer 7
		// when run.
		AcsAssembler acs;
		acs.Op(3).Int(7).Op(257).Op(1);
		AcsAssembler::ScriptDef twelve;
		twelve.Number = 12;
		twelve.Args = 4;
		acs.Script(twelve).Script(1);
		const AcsAssembler::Bytes bytes = acs.Build();
		MemoryReader reader(reinterpret_cast<const char *>(bytes.data()), long(bytes.size()));
		ASSERT_NE(FBehavior::StaticLoadModule(-1, &reader, int(bytes.size())), nullptr);
		// The level's legacy scripts: 1 and 4 exist.
		T_Init();
		auto *legacy = new DQuilletThinker;
		legacy->levelscript->SetText("script 1 { } script 4 { }");
		T_PreprocessScripts();
		HeardLog().Clear();
	}
	void TearDown() override
	{
		StopScripts();
		if (DQuilletThinker::ActiveThinker != nullptr)
			DQuilletThinker::ActiveThinker->Destroy();
		QS_Close();
		FBehavior::StaticUnloadModules();
		wadlevelinfos = SavedLevels;
		level.MapName = SavedMapName;
		HeardLog().Clear();
		TeleportTest::TearDown();
	}

	static std::vector<std::string> Calls()
	{
		std::vector<std::string> calls;
		for (const FString &call : HeardLog())
		{
			const std::string text = call.GetChars();
			for (const char *service : {"P_StartScript(", "P_SuspendScript(", "P_TerminateScript(", "T_RunScript("})
			{
				if (text.rfind(service, 0) == 0)
					calls.push_back(text);
			}
		}
		HeardLog().Clear();
		// The legacy scripts queued for the next tick, which are then
		// dropped.
		if (DQuilletThinker *legacy = DQuilletThinker::ActiveThinker)
		{
			DRunningScript *sentinel = legacy->runningscripts;
			while (DRunningScript *run = sentinel->next)
			{
				DQsScript *script = run->script;
				calls.push_back(std::string("T_RunScript(") + std::to_string(script->scriptnum) + ", " +
				    StandInText(run->trigger.Get()).GetChars() + ")");
				sentinel->next = run->next;
				run->Destroy();
			}
		}
		return calls;
	}

	// Ends every started script, so that the next start is a new one.
	static void StopScripts()
	{
		if (DACSThinker *thinker = DACSThinker::Active())
			thinker->Destroy();
	}

	// The scripts running on this map from the list's head, as "number
	// (first argument) activator", and what waits for map 5.
	static std::vector<std::string> Started()
	{
		std::vector<std::string> started;
		if (DACSThinker *thinker = DACSThinker::Active())
		{
			for (DLevelScript *script = thinker->Scripts; script != nullptr; script = script->next)
			{
				started.push_back(std::to_string(script->script) + "(" +
				                  std::to_string(script->localvars.Size() > 0 ? script->localvars[0] : 0) + ") " +
				                  StandInText(script->activator.Get()).GetChars() + (script->backside ? " back" : ""));
			}
		}
		for (const acsdefered_t &defer : wadlevelinfos[0].deferred)
			started.push_back("MAP05 " + std::to_string(int(defer.type)) + " " + std::to_string(defer.script));
		return started;
	}

	TArray<level_info_t> SavedLevels;
	FString SavedMapName;
};

TEST_F(ScriptSpecialTest, TheScriptStartersCallsMapsArgumentsAndFlags)
{
	AActor *mo = Spawn(Class("ScriptTestActivator"), Grid->CenterX(0), Grid->CenterY(0));
	line_t *line = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
	const std::string lineno = std::to_string(int(line - &level.lines[0]));
	const std::string who = StandInText(mo).GetChars();
	struct Case
	{
		const char *what;
		int special;
		std::vector<int> args;
		bool withLine, backSide, withActor;
		int result;
		std::vector<std::string> calls;
	};
	auto start = [&](const char *actor, bool withLine, const char *rest) {
		return std::string("P_StartScript(") + actor + ", " + (withLine ? lineno : "-1") + ", " + rest + ")";
	};
	const Case cases[] = {
	    {"Execute on this map", 80, {12, 0, 1, 2, 3}, true, false, true, 1,
	        {start(who.c_str(), true, "12, MAP07, 1 2 3, 3, 0")}},
	    {"Execute from the back", 80, {12, 0, 1, 2, 3}, true, true, true, 1,
	        {start(who.c_str(), true, "12, MAP07, 1 2 3, 3, 1")}},
	    {"Execute on map number 5", 80, {12, 5, -1, INT_MIN, INT_MAX}, false, false, true, 1,
	        {start(who.c_str(), false, "12, MAP05, -1 -2147483648 2147483647, 3, 0")}},
	    {"Execute on an unknown map number", 80, {12, 3, 1, 2, 3}, true, false, true, 0, {}},
	    {"Execute on a negative map number", 80, {12, INT_MIN, 1, 2, 3}, true, false, true, 0, {}},
	    {"ExecuteAlways", 226, {12, 0, 1, 2, 3}, true, false, true, 1,
	        {start(who.c_str(), true, "12, MAP07, 1 2 3, 3, 2")}},
	    {"ExecuteAlways from the back", 226, {12, 5, 1, 2, 3}, true, true, false, 1,
	        {start("null", true, "12, MAP05, 1 2 3, 3, 3")}},
	    {"ExecuteAlways on an unknown map", 226, {12, 4, 1, 2, 3}, true, false, true, 0, {}},
	    {"ExecuteWithResult", 84, {12, 4, 5, 6, 7}, true, false, true, 7,
	        {start(who.c_str(), true, "12, MAP07, 4 5 6 7, 4, 6")}},
	    {"ExecuteWithResult from the back", 84, {12, 4, 5, 6, 7}, true, true, true, 7,
	        {start(who.c_str(), true, "12, MAP07, 4 5 6 7, 4, 7")}},
	    {"LockedExecute without a lock", 83, {12, 0, 8, 9, 0}, true, false, true, 1,
	        {start(who.c_str(), true, "12, MAP07, 8 9 0, 3, 0")}},
	    {"LockedExecute, a lock number outside the locks", 83, {12, 5, 8, 9, 256}, true, false, true, 1,
	        {start(who.c_str(), true, "12, MAP05, 8 9 0, 3, 0")}},
	    {"LockedExecute, a lock not held", 83, {12, 0, 8, 9, 5}, true, false, true, 0, {}},
	    {"LockedExecute, a lock and no activator", 83, {12, 0, 8, 9, 5}, true, false, false, 0, {}},
	    {"LockedExecuteDoor without a lock", 85, {12, 0, 8, 9, 0}, true, true, true, 1,
	        {start(who.c_str(), true, "12, MAP07, 8 9 0, 3, 1")}},
	    {"LockedExecuteDoor, a lock not held", 85, {12, 0, 8, 9, 5}, true, false, true, 0, {}},
	    {"Suspend", 81, {12, 0}, true, false, true, 1, {"P_SuspendScript(12, MAP07)"}},
	    {"Suspend on map number 5", 81, {12, 5}, false, false, false, 1, {"P_SuspendScript(12, MAP05)"}},
	    {"Suspend on an unknown map", 81, {12, 3}, true, false, true, 1, {}},
	    {"Terminate", 82, {-4, 0}, true, false, true, 1, {"P_TerminateScript(-4, MAP07)"}},
	    {"Terminate on an unknown map", 82, {12, 9}, true, false, true, 1, {}},
	    {"QS_Execute", 158, {4, 0, 0, 0}, true, false, true, 1, {"T_RunScript(4, " + who + ")"}},
	    {"QS_Execute from a script", 158, {1, 1, 0, 0}, false, true, false, 1, {"T_RunScript(1, null)"}},
	    {"QS_Execute of a script not defined", 158, {300, 1, 0, 0}, false, true, false, 0, {}},
	    {"QS_Execute from the back, allowed", 158, {4, 0, 0, 0}, true, true, true, 1, {"T_RunScript(4, " + who + ")"}},
	    {"QS_Execute from the back, refused", 158, {4, 1, 0, 0}, true, true, true, 0, {}},
	    {"QS_Execute, a lock not held", 158, {4, 0, 5, 1}, true, false, true, 0, {}},
	    {"QS_Execute, a lock outside the locks", 158, {4, 0, -3, 0}, true, false, true, 1, {"T_RunScript(4, " + who + ")"}},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		EXPECT_EQ(RunSpecial(c.special, c.args, c.withLine ? line : nullptr, c.withActor ? mo : nullptr, c.backSide),
		    c.result);
		EXPECT_EQ(Calls(), c.calls);
		StopScripts();
		wadlevelinfos[0].deferred.Clear();
	}
}

// What the starters' calls did: the scripts started here with their first
// argument, activator and side, and the actions waiting for map 5.
TEST_F(ScriptSpecialTest, TheStartersStartDeferSuspendAndEndScripts)
{
	AActor *mo = Spawn(Class("ScriptTestActivator"), Grid->CenterX(0), Grid->CenterY(0));
	line_t *line = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
	const std::string who = StandInText(mo).GetChars();
	EXPECT_EQ(RunSpecial(80, {12, 0, 1, 2, 3}, line, mo), 1);
	EXPECT_EQ(Started(), (std::vector<std::string>{"12(1) " + who}));
	// Running already: a second plain start is refused, an always-start
	// makes another instance (from the back here).
	EXPECT_EQ(RunSpecial(80, {12, 0, 4}, line, mo), 0);
	EXPECT_EQ(RunSpecial(226, {12, 0, 5}, line, nullptr, true), 1);
	EXPECT_EQ(Started(), (std::vector<std::string>{"12(5) null back", "12(1) " + who}));
	// Suspended, the plain start resumes it.
	EXPECT_EQ(RunSpecial(81, {12, 0}), 1);
	EXPECT_EQ(DACSThinker::Active()->LastScript->state, SCRIPT_Suspended);
	EXPECT_EQ(RunSpecial(80, {12, 0, 6}, line, mo), 1);
	EXPECT_EQ(DACSThinker::Active()->LastScript->state, SCRIPT_Running);
	EXPECT_EQ(RunSpecial(82, {12, 0}), 1);
	EXPECT_EQ(DACSThinker::Active()->LastScript->state, SCRIPT_PleaseRemove);
	// Map 5's actions wait for it.
	EXPECT_EQ(RunSpecial(80, {1, 5}), 1);
	EXPECT_EQ(RunSpecial(226, {1, 5}), 1);
	EXPECT_EQ(RunSpecial(81, {1, 5}), 1);
	EXPECT_EQ(RunSpecial(82, {1, 5}), 1);
	EXPECT_EQ(Started(), (std::vector<std::string>{"12(5) null back", "12(1) " + who, "MAP05 0 1", "MAP05 1 1",
	                         "MAP05 2 1", "MAP05 3 1"}));
}

// The starters answer what the services answer: the script's own result
// for ExecuteWithResult, and a refusal to start.
TEST_F(ScriptSpecialTest, TheStartersAnswerWhatTheServicesAnswer)
{
	// The result of the run at once: the script's own.
	EXPECT_EQ(RunSpecial(84, {1, 0, 0, 0, 0}), 7);
	// A running script refuses the plain starts; the always-starts (the
	// run with a result among them) make another; an unknown one is
	// refused by all.
	EXPECT_EQ(RunSpecial(80, {1}), 1);
	for (int special : {80, 83, 85})
		EXPECT_EQ(RunSpecial(special, {1}), 0) << special;
	EXPECT_EQ(RunSpecial(84, {1}), 7);
	EXPECT_EQ(RunSpecial(226, {1}), 1);
	for (int special : {80, 83, 84, 85, 226})
		EXPECT_EQ(RunSpecial(special, {99}), 0) << special;
	EXPECT_EQ(RunSpecial(158, {1}), 1);
	EXPECT_EQ(RunSpecial(158, {2}), 0);
	// Suspend and terminate answer true whatever happens.
	EXPECT_EQ(RunSpecial(81, {1, 77}), 1);
	EXPECT_EQ(RunSpecial(82, {1, 77}), 1);
}

} // namespace
