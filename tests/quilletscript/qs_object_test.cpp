// Legacy scripts reading and changing one actor: position, angle, health,
// flags, sector, type, motion and size, removal and damage, the things the
// map spawned, and the players in the game. Hostile cases: no actor, flag
// numbers past the legacy ones, indexes out of range.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/info.h"
#include "combat/p_interaction.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "mapspecials/sector_level_testing.h"
#include "player/d_player.h"
#include "quilletscript/qs_functions.h"
#include "quilletscript/qs_run_testing.h"
#include "support/fixed_class.h"

namespace
{

// A row of three sectors, the middle one tagged 5 and 6.
class QsObjectTest : public QsRunTestOn<SectorLevelTest>
{
protected:
	void SetUp() override
	{
		QsRunTestOn<SectorLevelTest>::SetUp();
		GridLevelDesc desc;
		desc.columns = 3;
		desc.rows = 1;
		Load(desc);
		Grid->MarkTwoSided();
		tagManager.AddSectorTag(Grid->Cell(1, 0)->sectornum, 5);
		tagManager.AddSectorTag(Grid->Cell(1, 0)->sectornum, 6);
		tagManager.HashTags();
	}
	void TearDown() override
	{
		ThingTypes[1] = SavedType;
		QsRunTestOn<SectorLevelTest>::TearDown();
	}

	// Runs script 1 of the level's text with that trigger, on a fresh
	// script thinker unless the current one is kept; the printed text.
	std::string RunWith(const char *text, AActor *trigger, bool fresh = true)
	{
		if (fresh)
		{
			if (DQuilletThinker::ActiveThinker != nullptr)
				DQuilletThinker::ActiveThinker->Destroy();
			Thinker = new DQuilletThinker;
		}
		std::string printed = Start(text);
		EXPECT_TRUE(T_RunScript(1, trigger));
		return printed + Ticks(1);
	}

	PClassActor *SavedType = ThingTypes[1];
};

const char *const QsObjectQueries = "fixed x, y, z, a, mx, my, mz, r, ht; int h, d, s, p, ip, t;"
                            "script 1 { x = objx(); y = objy(trigger); z = objz(); a = objangle(); h = objhealth();"
                            " d = objdead(); s = objsector(); p = player(); ip = isplayerobj(); t = objtype();"
                            " mx = objmomx(trigger); my = objmomy(trigger); mz = objmomz(trigger);"
                            " r = objradius(trigger); ht = objheight(trigger); }";

} // namespace

TEST_F(QsObjectTest, QueriesReadTheTriggerOrTheNamedActor)
{
	AActor *mo = Place(Grid->CenterX(1) + 0.5, Grid->CenterY(0) - 0.25, 20., 8.);
	mo->angle = DAngle(90.5);
	mo->health = 50;
	mo->Vel = DVector3(1.5, -2., 0.25);
	EXPECT_EQ(RunWith(QsObjectQueries, mo), "");
	EXPECT_EQ(Var("x"), "fixed " + std::to_string(int32_t((Grid->CenterX(1) + 0.5) * 65536)));
	EXPECT_EQ(Var("y"), "fixed " + std::to_string(int32_t((Grid->CenterY(0) - 0.25) * 65536)));
	EXPECT_EQ(Var("z"), "fixed " + std::to_string(8 * 65536));
	EXPECT_EQ(Var("a"), "fixed " + std::to_string(int32_t(90.5 * 65536)));
	EXPECT_EQ(Var("h"), "50");
	EXPECT_EQ(Var("d"), "0");
	// The first of the sector's tags.
	EXPECT_EQ(Var("s"), "5");
	EXPECT_EQ(Var("p"), "-1");
	EXPECT_EQ(Var("ip"), "0");
	// A plain actor is no legacy thing type.
	EXPECT_EQ(Var("t"), "-1");
	EXPECT_EQ(Var("mx"), "fixed 98304");
	EXPECT_EQ(Var("my"), "fixed -131072");
	EXPECT_EQ(Var("mz"), "fixed 16384");
	EXPECT_EQ(Var("r"), "fixed " + std::to_string(20 * 65536));
	EXPECT_EQ(Var("ht"), "fixed " + std::to_string(56 * 65536));
}

TEST_F(QsObjectTest, QueriesWithoutAnActorGiveTheirEmptyValues)
{
	EXPECT_EQ(RunWith(QsObjectQueries, nullptr), "");
	for (const char *name : {"x", "y", "z", "a", "mx", "my", "mz", "r", "ht"})
		EXPECT_EQ(Var(name), "fixed 0") << name;
	for (const char *name : {"h", "d", "s", "ip"})
		EXPECT_EQ(Var(name), "0") << name;
	EXPECT_EQ(Var("p"), "-1");
	EXPECT_EQ(Var("t"), "-1");
	// Nor do the changing forms touch anything.
	EXPECT_EQ(RunWith("int f, rt; script 1 { f = objflag(3); rt = reactiontime(trigger, 100); kill(); removeobj(trigger);"
	                  " damageobj(5); healobj(); }",
	              nullptr),
	    "");
	EXPECT_EQ(Var("f"), "0");
	EXPECT_EQ(Var("rt"), "0");
}

TEST_F(QsObjectTest, DeadAndPlayerAndTypeQueries)
{
	AActor *corpse = Place(Grid->CenterX(0), Grid->CenterY(0));
	corpse->health = 10;
	corpse->flags |= MF_CORPSE;
	EXPECT_EQ(RunWith("int d; script 1 { d = objdead(); }", corpse), "");
	EXPECT_EQ(Var("d"), "1");
	corpse->flags &= ~MF_CORPSE;
	corpse->health = 0;
	EXPECT_EQ(RunWith("int d; script 1 { d = objdead(); }", corpse), "");
	EXPECT_EQ(Var("d"), "1");

	// An actor of the class at index 1 of the legacy table.
	PClassActor *legacy = FixedClass("QsLegacyZombie", RUNTIME_CLASS(AActor));
	ThingTypes[1] = legacy;
	auto *zombie = static_cast<AActor *>(legacy->CreateNew());
	zombie->SetOrigin(Grid->CenterX(2), Grid->CenterY(0), 0., false);
	Made.push_back(zombie);
	EXPECT_EQ(RunWith("int t; script 1 { t = objtype(); }", zombie), "");
	EXPECT_EQ(Var("t"), "1");

	// A player's actor.
	AActor *pawn = Place(Grid->CenterX(0), Grid->CenterY(0));
	pawn->player = &players[3];
	const bool saved = playeringame[3];
	playeringame[3] = true;
	EXPECT_EQ(RunWith("int p, ip, g0, g3, g8, gn; script 1 { p = player(); ip = isplayerobj(trigger);"
	                  " g3 = playeringame(3); g8 = playeringame(8); gn = playeringame(-1); }",
	              pawn),
	    "");
	EXPECT_EQ(Var("p"), "3");
	EXPECT_EQ(Var("ip"), "1");
	EXPECT_EQ(Var("g3"), "1");
	EXPECT_EQ(Var("g8"), "0");
	EXPECT_EQ(Var("gn"), "0");
	playeringame[3] = saved;
	pawn->player = nullptr;
}

TEST_F(QsObjectTest, ObjFlagReadsAndSetsOnlyTheLegacyFlags)
{
	AActor *mo = Place(Grid->CenterX(0), Grid->CenterY(0));
	mo->flags = MF_SHOOTABLE;
	const uint32_t before = mo->flags;
	EXPECT_EQ(RunWith("int a, b, c, e, f; script 1 { a = objflag(2); b = objflag(trigger, 3);"
	                  " c = objflag(trigger, 3, 1); e = objflag(trigger, 30, 1); f = objflag(trigger, 25); }",
	              mo),
	    "");
	EXPECT_EQ(Var("a"), "1");
	EXPECT_EQ(Var("b"), "0");
	EXPECT_EQ(Var("c"), "1");
	// Number 30 is past the legacy flags: nothing read, nothing set.
	EXPECT_EQ(Var("e"), "0");
	EXPECT_EQ(Var("f"), "0");
	EXPECT_EQ(mo->flags, before | 8u);
	EXPECT_EQ(RunWith("int c; script 1 { c = objflag(trigger, 2, 0); }", mo), "");
	EXPECT_EQ(Var("c"), "0");
	EXPECT_EQ(mo->flags, 8u);
}

TEST_F(QsObjectTest, MotionSizeAndReactionTimeAreSet)
{
	AActor *mo = Place(Grid->CenterX(0), Grid->CenterY(0));
	EXPECT_EQ(RunWith("int rt; script 1 { objmomx(trigger, 2.5); objmomz(trigger, -1); objradius(trigger, 12);"
	                  " objheight(trigger, 30.5); rt = reactiontime(trigger, 200); }",
	              mo),
	    "");
	EXPECT_EQ(mo->Vel.X, 2.5);
	EXPECT_EQ(mo->Vel.Z, -1.);
	EXPECT_EQ(mo->radius, 12.);
	EXPECT_EQ(mo->Height, 30.5);
	// Hundredths of a second become tics.
	EXPECT_EQ(mo->reactiontime, 70);
	EXPECT_EQ(Var("rt"), "70");
}

namespace
{

// The damage calls the scripts make, as "target source damage kind"; the
// calls stop there, so each script's arguments are seen alone.
std::vector<std::string> QsDamageCalls;
const AActor *QsDamageNamed[3] = {};

std::string QsActorName(const AActor *actor)
{
	for (int i = 0; i < 3; i++)
	{
		if (actor == QsDamageNamed[i] && actor != nullptr)
			return std::string(1, char('a' + i));
	}
	return actor == nullptr ? "-" : "?";
}

int QsRecordDamage(AActor *target, AActor *, AActor *source, int damage, FName mod, int, DAngle)
{
	QsDamageCalls.push_back(QsActorName(target) + " " + QsActorName(source) + " " + std::to_string(damage) + " " +
	                        mod.GetChars());
	return damage;
}

} // namespace

TEST_F(QsObjectTest, DamageKillAndKillInSectorCallTheDamageCode)
{
	AActor *a = Place(Grid->CenterX(1), Grid->CenterY(0));
	AActor *b = Place(Grid->CenterX(0), Grid->CenterY(0));
	AActor *c = Place(Grid->CenterX(1) + 30, Grid->CenterY(0));
	QsDamageNamed[0] = a;
	QsDamageNamed[1] = b;
	QsDamageNamed[2] = c;
	// a and b are monsters, a and c stand in the sector tagged 5 and 6.
	a->flags3 |= MF3_ISMONSTER;
	b->flags3 |= MF3_ISMONSTER;
	a->health = 40;
	a->flags &= ~MF_SHOOTABLE;
	a->flags2 |= MF2_INVULNERABLE | MF2_DORMANT;
	QsDamageCalls.clear();
	DamageTestHooks.Replacement = QsRecordDamage;
	// The trigger is the source of "damageobj"; "kill" deals the whole
	// health; only the monsters in a sector of the tag are killed, and a
	// tag of nothing kills nothing.
	EXPECT_EQ(RunWith("script 1 { damageobj(30); kill(); killinsector(6); killinsector(77); }", a), "");
	EXPECT_EQ(RunWith("script 1 { damageobj(trigger, 7); kill(trigger); }", nullptr), "");
	DamageTestHooks.Replacement = nullptr;
	EXPECT_EQ(QsDamageCalls,
	    (std::vector<std::string>{"a a 30 None", "a - 40 Massacre", "a - 1000000 Massacre"}));
	// Killing first makes the actor shootable and vulnerable.
	EXPECT_TRUE(a->flags & MF_SHOOTABLE);
	EXPECT_FALSE(a->flags2 & (MF2_INVULNERABLE | MF2_DORMANT));
}

TEST_F(QsObjectTest, HealAndRemove)
{
	AActor *mo = Place(Grid->CenterX(0), Grid->CenterY(0));
	mo->health = 100;
	EXPECT_EQ(RunWith("script 1 { healobj(trigger, 5); }", mo), "");
	EXPECT_EQ(mo->health, 105);
	EXPECT_EQ(RunWith("script 1 { healobj(trigger, -10); }", mo), "");
	EXPECT_EQ(mo->health, 95);
	EXPECT_EQ(RunWith("script 1 { healobj(trigger, 1, 2); }", mo),
	    "Script 1, line 0: invalid number of arguments for objheal\n");
	EXPECT_EQ(mo->health, 95);

	AActor *gone = Place(Grid->CenterX(2), Grid->CenterY(0));
	gone->flags |= MF_COUNTKILL;
	gone->health = 10;
	level.total_monsters = 3;
	EXPECT_EQ(RunWith("script 1 { removeobj(trigger); }", gone), "");
	EXPECT_TRUE(gone->ObjFlags & ObjDestroyed);
	EXPECT_EQ(level.total_monsters, 2);
}

TEST_F(QsObjectTest, MapThingsCountTheSpawnedList)
{
	AActor *first = Place(Grid->CenterX(0), Grid->CenterY(0));
	AActor *second = Place(Grid->CenterX(2), Grid->CenterY(0));
	T_AddSpawnedThing(first);
	T_AddSpawnedThing(nullptr);
	T_AddSpawnedThing(second);
	second->Destroy();
	EXPECT_EQ(RunWith("int n, e0, e1, e2, e9, en; script 1 { n = mapthings(); e0 = mapthingnumexist(0);"
	                  " e1 = mapthingnumexist(1); e2 = mapthingnumexist(2); e9 = mapthingnumexist(9);"
	                  " en = mapthingnumexist(-1); }",
	              nullptr, false),
	    "");
	EXPECT_EQ(Var("n"), "3");
	EXPECT_EQ(Var("e0"), "1");
	EXPECT_EQ(Var("e1"), "0");
	EXPECT_EQ(Var("e2"), "0");
	EXPECT_EQ(Var("e9"), "0");
	EXPECT_EQ(Var("en"), "0");
}
