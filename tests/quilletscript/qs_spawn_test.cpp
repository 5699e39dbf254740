// Legacy scripts making actors and driving their states: object types by
// name, actor and legacy number, spawning with and without the fit test,
// explosions and shots, counting with replacements, named states, raising,
// and the moves and attacks. Hostile cases: types that name nothing,
// numbers out of range, null actors, wrong argument counts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/info.h"
#include "combat/p_interaction.h"
#include "gameflow/g_level.h"
#include "mapspecials/sector_level_testing.h"
#include "player/a_pickups.h"
#include "quilletscript/qs_functions.h"
#include "quilletscript/qs_run_testing.h"
#include "support/fixed_class.h"
#include "support/sound_harness.h"
#include "support/state_table_driver.h"

namespace
{

// A row of three open sectors, 128 wide, the middle one tagged 5.
class QsSpawnTest : public QsRunTestOn<SectorLevelTest>
{
protected:
	void SetUp() override
	{
		QsRunTestOn<SectorLevelTest>::SetUp();
		GridLevelDesc desc;
		desc.columns = 3;
		desc.rows = 1;
		desc.heights = {{0, 128}, {16, 128}, {0, 128}};
		Load(desc);
		Grid->MarkTwoSided();
		tagManager.AddSectorTag(Grid->Cell(1, 0)->sectornum, 5);
		tagManager.HashTags();
		Monster = MonsterClass("QsSpawnMonster");
		level.total_monsters = level.total_items = 0;
		for (int i = 0; i < NUMTHINGTYPES; i++)
			SavedTypes[i] = ThingTypes[i];
	}
	void TearDown() override
	{
		for (int i = 0; i < NUMTHINGTYPES; i++)
			ThingTypes[i] = SavedTypes[i];
		for (AActor *actor : Made)
		{
			if (!(actor->ObjFlags & ObjDestroyed))
				actor->Destroy();
		}
		Made.clear();
		DThinker::DestroyAllThinkers();
		level.total_monsters = level.total_items = 0;
		QsRunTestOn<SectorLevelTest>::TearDown();
	}

	// A solid, shootable, counted class 16 wide and 40 tall.
	static PClassActor *MonsterClass(const char *name)
	{
		PClassActor *cls = FixedClass(name, RUNTIME_CLASS(AActor));
		auto *def = reinterpret_cast<AActor *>(cls->DefaultInstance);
		def->radius = 16.;
		def->Height = 40.;
		def->health = 60;
		def->flags |= MF_SOLID | MF_SHOOTABLE | MF_COUNTKILL;
		def->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
		return cls;
	}

	// Runs script 1 of the text with that trigger on a fresh thinker; the
	// printed text.
	std::string RunWith(const char *text, AActor *trigger = nullptr)
	{
		if (DQuilletThinker::ActiveThinker != nullptr)
			DQuilletThinker::ActiveThinker->Destroy();
		Thinker = new DQuilletThinker;
		std::string printed = Start(text);
		EXPECT_TRUE(T_RunScript(1, trigger));
		return printed + Ticks(1);
	}

	// The actor a level variable holds.
	AActor *Mobj(const char *name) const
	{
		DQsVariable *variable = DQsScript::FindVariable(Level(), name);
		if (variable == nullptr)
			return nullptr;
		svalue_t v;
		variable->GetValue(v);
		return v.type == SV_MOBJ ? actorvalue(v) : nullptr;
	}

	// How many actors of exactly that class are in the level.
	static int Count(PClass *cls)
	{
		int n = 0;
		FThinkerIterator it(RUNTIME_CLASS(AActor));
		for (DThinker *thinker = it.Next(); thinker != nullptr; thinker = it.Next())
			n += thinker->GetClass() == cls && !(thinker->ObjFlags & ObjDestroyed);
		return n;
	}

	PClassActor *Monster = nullptr;
	PClassActor *SavedTypes[NUMTHINGTYPES] = {};
};

} // namespace

TEST_F(QsSpawnTest, ObjectTypesThatNameNothingAreScriptErrors)
{
	ThingTypes[3] = nullptr;
	ThingTypes[1] = Monster;
	const struct
	{
		const char *text;
		const char *printed;
	} cases[] = {
	    {"script 1 { spawn(\"QsNoSuchClass\", 0, 0); }", "Script 1, line 0: unknown object type: QsNoSuchClass\n\n"},
	    // A class that is no actor class.
	    {"script 1 { spawn(\"Object\", 0, 0); }", "Script 1, line 0: unknown object type: Object\n\n"},
	    {"script 1 { spawn(500, 0, 0); }", "Script 1, line 0: unknown object type: 500\n\n"},
	    {"script 1 { spawn(139, 0, 0); }", "Script 1, line 0: unknown object type: 139\n\n"},
	    {"script 1 { spawn(-1, 0, 0); }", "Script 1, line 0: unknown object type: -1\n\n"},
	    // A name of the legacy table that the game does not define.
	    {"script 1 { spawn(3, 0, 0); }", "Script 1, line 0: unknown object type: 3\n\n"},
	    {"script 1 { thingcount(\"QsNoSuchClass\"); }", "Script 1, line 0: unknown object type: QsNoSuchClass\n\n"},
	    {"script 1 { spawnshot2(trigger, 900); }", "Script 1, line 0: unknown object type: 900\n\n"},
	    {"script 1 { spawnexplosion(-7, 0, 0); }", "Script 1, line 0: unknown object type: -7\n\n"},
	    // Too few arguments.
	    {"script 1 { spawn(1, 0); }", "Script 1, line 0: Insufficient parameters for 'spawn'\n\n"},
	    {"script 1 { spawnmissile(trigger, trigger); }",
	        "Script 1, line 0: Insufficient parameters for 'spawnmissile'\n\n"},
	    {"script 1 { thingcount(); }", "Script 1, line 0: Insufficient parameters for 'thingcount'\n\n"},
	    {"script 1 { objstate(); }", "Script 1, line 0: Insufficient parameters for 'objstate'\n\n"},
	    {"script 1 { pushobj(trigger, 0); }", "Script 1, line 0: Insufficient parameters for 'pushobj'\n\n"},
	    {"script 1 { setobjposition(trigger); }",
	        "Script 1, line 0: Insufficient parameters for 'setobjposition'\n\n"},
	    {"script 1 { lineattack(trigger, 0); }", "Script 1, line 0: Insufficient parameters for 'lineattack'\n\n"},
	};
	for (const auto &c : cases)
		EXPECT_EQ(RunWith(c.text), c.printed) << c.text;
	EXPECT_EQ(Count(Monster), 0);
}

TEST_F(QsSpawnTest, SpawnPlacesTheTypeByNameNumberOrActor)
{
	ThingTypes[1] = Monster;
	const double x = Grid->CenterX(0), y = Grid->CenterY(0);
	const double x1 = Grid->CenterX(1), x2 = Grid->CenterX(2);
	const std::string text = "mobj a, b, c, d; script 1 { a = spawn(1, " + std::to_string(x) + ", " +
	                         std::to_string(y) + "); b = spawn(\"QsSpawnMonster\", " + std::to_string(x1) + ", " +
	                         std::to_string(y) + ", 90, 20); c = spawn(\"QsSpawnMonster\", " + std::to_string(x1) +
	                         " + 40, " + std::to_string(y) + ", 45.5, 20, 1); d = spawn(a, " + std::to_string(x2) +
	                         ", " + std::to_string(y) + ", -90); }";
	EXPECT_EQ(RunWith(text.c_str()), "");
	AActor *a = Mobj("a"), *b = Mobj("b"), *c = Mobj("c"), *d = Mobj("d");
	ASSERT_NE(a, nullptr);
	ASSERT_NE(b, nullptr);
	ASSERT_NE(c, nullptr);
	ASSERT_NE(d, nullptr);
	EXPECT_EQ(a->GetClass(), Monster);
	EXPECT_EQ(d->GetClass(), Monster);
	// Without a height on the floor; with one at that height, or that far
	// above the floor when the last argument asks for it.
	EXPECT_EQ(a->pos, DVector3(x, y, 0.));
	EXPECT_EQ(a->angle.Degrees, 0.);
	EXPECT_EQ(b->pos.Z, 20.);
	EXPECT_EQ(b->angle.Degrees, 90.);
	EXPECT_EQ(c->pos.Z, 36.);
	EXPECT_EQ(c->angle.Degrees, 45.5);
	EXPECT_EQ(d->pos.X, x2);
	EXPECT_EQ(d->angle.Degrees, -90.);
	EXPECT_EQ(level.total_monsters, 4);

	// A null actor names no type: nothing is spawned.
	EXPECT_EQ(RunWith("int r; script 1 { r = spawn(trigger, 0, 0); }", nullptr), "");
	EXPECT_EQ(Var("r"), "0");
	EXPECT_EQ(Count(Monster), 4);
}

TEST_F(QsSpawnTest, ASpawnThatDoesNotFitIsTakenBackUnlessTheMapSaysNot)
{
	// Half in the wall at the level's left edge, and in another monster.
	const double wallx = Grid->CenterX(0) - 60.;
	const double y = Grid->CenterY(0);
	AActor *other = Place(Grid->CenterX(2), y, 20.);
	other->flags |= MF_SOLID;
	other->Height = 56.;
	const std::string text = "mobj a, b; script 1 { a = spawn(\"QsSpawnMonster\", " + std::to_string(wallx) + ", " +
	                         std::to_string(y) + "); b = spawn(\"QsSpawnMonster\", " +
	                         std::to_string(Grid->CenterX(2)) + ", " + std::to_string(y) + "); }";
	EXPECT_EQ(RunWith(text.c_str()), "");
	EXPECT_EQ(Mobj("a"), nullptr);
	EXPECT_EQ(Var("a"), "kind 2");
	EXPECT_EQ(Mobj("b"), nullptr);
	EXPECT_EQ(Count(Monster), 0);
	EXPECT_EQ(level.total_monsters, 0);

	// The map option leaves them where they are.
	if (DQuilletThinker::ActiveThinker != nullptr)
		DQuilletThinker::ActiveThinker->Destroy();
	Thinker = new DQuilletThinker;
	Thinker->nocheckposition = true;
	Start(text.c_str());
	EXPECT_TRUE(T_RunScript(1, nullptr));
	EXPECT_EQ(Ticks(1), "");
	EXPECT_NE(Mobj("a"), nullptr);
	EXPECT_NE(Mobj("b"), nullptr);
	EXPECT_EQ(level.total_monsters, 2);
}

TEST_F(QsSpawnTest, AnExplosionLeavesTheCountsAndItsStateDecidesTheResult)
{
	// A class without a death state: entering none removes it at once.
	const std::string text = "int r; script 1 { r = spawnexplosion(\"QsSpawnMonster\", " +
	                         std::to_string(Grid->CenterX(0)) + ", " + std::to_string(Grid->CenterY(0)) + "); }";
	EXPECT_EQ(RunWith(text.c_str()), "");
	EXPECT_EQ(Var("r"), "0");
	EXPECT_EQ(Count(Monster), 0);
	EXPECT_EQ(level.total_monsters, 0);
	// A null actor as the type spawns nothing.
	EXPECT_EQ(RunWith("int r; script 1 { r = spawnexplosion(trigger, 0, 0); }"), "");
	EXPECT_EQ(Var("r"), "0");
}

TEST_F(QsSpawnTest, AShotFliesFromItsSourceAlongTheSourcesAngle)
{
	PClassActor *shotclass = FixedClass("QsSpawnShot", RUNTIME_CLASS(AActor));
	auto *def = reinterpret_cast<AActor *>(shotclass->DefaultInstance);
	def->radius = 4.;
	def->Height = 8.;
	def->Speed = 10.;
	def->flags |= MF_MISSILE | MF_NOGRAVITY;
	def->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
	AActor *source = Place(Grid->CenterX(1), Grid->CenterY(0), 20., 16.);
	source->angle = DAngle(90.);
	EXPECT_EQ(RunWith("mobj s, t; script 1 { s = spawnshot2(-1, \"QsSpawnShot\", 12); t = spawnshot2(trigger,"
	                  " \"QsSpawnShot\"); }",
	              source),
	    "");
	for (const char *name : {"s", "t"})
	{
		AActor *shot = Mobj(name);
		ASSERT_NE(shot, nullptr) << name;
		EXPECT_EQ(shot->target.Get(), source);
		EXPECT_EQ(shot->angle.Degrees, 90.);
		EXPECT_NEAR(shot->Vel.X, 0., 1e-9);
		EXPECT_NEAR(shot->Vel.Y, 10., 1e-9);
	}
	// Raised by the offset; the missile check may move it on by a step.
	EXPECT_EQ(Mobj("s")->pos.Z, 28.);
	EXPECT_EQ(Mobj("t")->pos.Z, 16.);

	// No source: nothing.
	EXPECT_EQ(RunWith("int r; script 1 { r = spawnshot2(0, \"QsSpawnShot\"); spawnmissile(0, trigger, \"QsSpawnShot\"); }", source),
	    "");
	EXPECT_EQ(Var("r"), "0");
	EXPECT_EQ(Count(shotclass), 2);
}

TEST_F(QsSpawnTest, ThingCountFollowsTheReplacementAndTheLivingRule)
{
	PClassActor *old = MonsterClass("QsCountOld");
	PClassActor *next = MonsterClass("QsCountNext");
	PClassActor *last = MonsterClass("QsCountLast");
	PClassActor *item = FixedClass("QsCountItem", RUNTIME_CLASS(AInventory));
	auto place = [&](PClassActor *cls, double dx, int health) {
		AActor *mo = AActor::StaticSpawn(cls, DVector3(Grid->CenterX(0) + dx, Grid->CenterY(0), 0.), NO_REPLACE);
		mo->health = health;
		Made.push_back(mo);
		return mo;
	};
	place(old, -40, 10);
	place(next, -20, 10);
	place(next, 0, 0);
	place(last, 20, 10);
	place(last, 40, -5);
	place(item, 0, 0);
	AActor *held = place(item, 10, 0);
	AActor *owner = Place(Grid->CenterX(2), Grid->CenterY(0));
	static_cast<AInventory *>(held)->Owner = owner;

	old->Replacement = next;
	next->Replacement = last;
	EXPECT_EQ(RunWith("int a, b, c, d, e, f; script 1 { a = thingcount(\"QsCountOld\");"
	                  " b = thingcount(\"QsCountOld\", 1); c = thingcount(\"QsCountLast\");"
	                  " d = thingcount(\"QsCountLast\", 1); e = thingcount(\"QsCountItem\");"
	                  " f = thingcount(\"QsCountItem\", 1); }"),
	    "");
	const PClassActor *resolved = old->GetReplacement();
	old->Replacement = nullptr;
	next->Replacement = nullptr;
	static_cast<AInventory *>(held)->Owner = nullptr;
	// The old class itself is never counted: its replacement is, and once
	// more the replacement's own replacement when that differs.
	const int expected = resolved == last ? 2 : 4;
	EXPECT_EQ(Var("a"), std::to_string(expected));
	EXPECT_EQ(Var("b"), std::to_string(expected / 2));
	EXPECT_EQ(Var("c"), "2");
	EXPECT_EQ(Var("d"), "1");
	// An item held by a live owner is not a thing of the map; the living
	// rule does not apply to items.
	EXPECT_EQ(Var("e"), "1");
	EXPECT_EQ(Var("f"), "1");
}

TEST_F(QsSpawnTest, ObjStateNumbersAndArgumentForms)
{
	AActor *mo = Place(Grid->CenterX(0), Grid->CenterY(0));
	const struct
	{
		const char *text;
		const char *printed;
	} cases[] = {
	    {"script 1 { objstate(0); }", "Script 1, line 0: objstate: invalid state\n"},
	    {"script 1 { objstate(trigger, 10); }", "Script 1, line 0: objstate: invalid state\n"},
	    {"script 1 { objstate(trigger, -1); }", "Script 1, line 0: objstate: invalid state\n"},
	    // Three arguments do nothing, even with a bad number.
	    {"int r; script 1 { r = objstate(trigger, 0, 0); }", ""},
	    // A class without the state keeps its actor as it is.
	    {"int r; script 1 { r = objstate(1); }", ""},
	    {"int r; script 1 { r = objstate(trigger, 9); }", ""},
	};
	for (const auto &c : cases)
	{
		EXPECT_EQ(RunWith(c.text, mo), c.printed) << c.text;
		EXPECT_FALSE(mo->ObjFlags & ObjDestroyed) << c.text;
	}
	EXPECT_EQ(Var("r"), "0");
	// A missing actor: nothing, but the number is still checked.
	EXPECT_EQ(RunWith("int r; script 1 { r = objstate(5); resurrect(trigger); objawaken(); }", nullptr), "");
	EXPECT_EQ(Var("r"), "0");
}

TEST_F(QsSpawnTest, PushPlaceAndTest)
{
	AActor *mo = Place(Grid->CenterX(0), Grid->CenterY(0), 16.);
	mo->Vel = DVector3(1., 0., 0.);
	const std::string text = "int t1, t2; script 1 { pushobj(trigger, 90, 4); pushobj(trigger, 180, 2);"
	                         " t1 = testlocation(); setobjposition(trigger, " +
	                         std::to_string(Grid->CenterX(1)) + "); setobjposition(trigger, " +
	                         std::to_string(Grid->CenterX(1)) + ", " + std::to_string(Grid->CenterY(0) + 8) +
	                         ", 20); t2 = testlocation(trigger); }";
	EXPECT_EQ(RunWith(text.c_str(), mo), "");
	EXPECT_NEAR(mo->Vel.X, -1., 1e-9);
	EXPECT_NEAR(mo->Vel.Y, 4., 1e-9);
	EXPECT_EQ(Var("t1"), "1");
	EXPECT_EQ(Var("t2"), "1");
	EXPECT_EQ(mo->pos, DVector3(Grid->CenterX(1), Grid->CenterY(0) + 8, 20.));
	EXPECT_EQ(mo->Sector, Grid->Cell(1, 0));

	// In a solid neighbour the test fails.
	mo->flags |= MF_SOLID;
	AActor *other = Place(Grid->CenterX(1) + 10, Grid->CenterY(0), 16.);
	other->flags |= MF_SOLID;
	EXPECT_EQ(RunWith("int t; script 1 { t = testlocation(); }", mo), "");
	EXPECT_EQ(Var("t"), "0");
	// Without an actor nothing moves and the test gives 0.
	EXPECT_EQ(RunWith("int t; script 1 { t = testlocation(); pushobj(trigger, 0, 5); setobjposition(trigger, 0);"
	                  " teleport(5); silentteleport(trigger, 5); radiusattack(trigger, trigger, 10);"
	                  " lineattack(trigger, 0, 10); }",
	              nullptr),
	    "");
	EXPECT_EQ(Var("t"), "0");
}

namespace
{

std::vector<std::string> QsBlastCalls;

int QsRecordBlast(AActor *target, AActor *, AActor *, int damage, FName mod, int, DAngle)
{
	QsBlastCalls.push_back(std::to_string(damage) + " " + mod.GetChars() + (target != nullptr ? "" : " none"));
	return damage;
}

} // namespace

TEST_F(QsSpawnTest, RadiusAttackHurtsAroundTheSpot)
{
	AActor *spot = Place(Grid->CenterX(0), Grid->CenterY(0), 8.);
	AActor *near = Place(Grid->CenterX(0) + 20, Grid->CenterY(0), 8.);
	near->flags |= MF_SHOOTABLE;
	near->health = 500;
	near->RadiusDamageFactor = 1.;
	QsBlastCalls.clear();
	DamageTestHooks.Replacement = QsRecordBlast;
	// The spot is its own source; a second blast without a source does
	// nothing.
	EXPECT_EQ(RunWith("script 1 { radiusattack(trigger, trigger, 128); radiusattack(trigger, 0, 128); }", spot), "");
	DamageTestHooks.Replacement = nullptr;
	// Only the shootable neighbour within the distance takes damage, once.
	ASSERT_EQ(QsBlastCalls.size(), 1u);
	EXPECT_EQ(QsBlastCalls[0].substr(QsBlastCalls[0].find(' ')), " None");
}

TEST_F(QsSpawnTest, TeleportsGoToTheTaggedDestination)
{
	PClassActor *dest = FixedClass("TeleportDest", RUNTIME_CLASS(AActor));
	AActor *spot = AActor::StaticSpawn(dest, DVector3(Grid->CenterX(1), Grid->CenterY(0), 0.), NO_REPLACE);
	ASSERT_NE(spot, nullptr);
	Made.push_back(spot);
	spot->angle = DAngle(180.);
	AActor *mo = Place(Grid->CenterX(0), Grid->CenterY(0), 16.);
	mo->angle = DAngle(45.);
	// A tag without a destination moves nothing.
	EXPECT_EQ(RunWith("script 1 { teleport(77); silentteleport(trigger, 77); }", mo), "");
	EXPECT_EQ(mo->pos.X, Grid->CenterX(0));
	EXPECT_EQ(RunWith("script 1 { silentteleport(5); }", mo), "");
	EXPECT_EQ(mo->pos.X, Grid->CenterX(1));
	EXPECT_EQ(mo->pos.Z, 16.);
	// The silent one keeps the angle; the other takes the destination's.
	EXPECT_EQ(mo->angle.Degrees, 45.);
	mo->SetOrigin(Grid->CenterX(2), Grid->CenterY(0), 0., false);
	EXPECT_EQ(RunWith("script 1 { teleport(trigger, 5); }", mo), "");
	EXPECT_EQ(mo->pos.X, Grid->CenterX(1));
	EXPECT_EQ(mo->angle.Degrees, 180.);
}

TEST_F(QsSpawnTest, LineAttackHitsWhatStandsInTheLine)
{
	FixedClass("BulletPuff", RUNTIME_CLASS(AActor));
	AActor *shooter = Place(Grid->CenterX(0), Grid->CenterY(0), 16.);
	shooter->Height = 56.;
	AActor *target = Place(Grid->CenterX(0) + 50., Grid->CenterY(0), 16.);
	target->flags |= MF_SHOOTABLE;
	target->health = 100;
	QsBlastCalls.clear();
	DamageTestHooks.Replacement = QsRecordBlast;
	// Aimed away from the target, then at it.
	EXPECT_EQ(RunWith("script 1 { lineattack(trigger, 180, 9); lineattack(trigger, 0, 7); }", shooter), "");
	DamageTestHooks.Replacement = nullptr;
	EXPECT_EQ(QsBlastCalls, std::vector<std::string>{"7 Hitscan"});
}

TEST_F(QsSpawnTest, NamedStatesExplosionsAndRaising)
{
	EnsureActorClasses();
	PClassActor *cls = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(AActor)), "QsStated");
	DefineStates(cls, {{.Label = "Spawn", .Frames = "TNT1 A -1", .Stop = true, .UseFlags = SUF_ACTOR},
	                      {.Label = "Death", .Frames = "TNT1 B 5", .Stop = true, .UseFlags = SUF_ACTOR},
	                      {.Label = "Raise", .Frames = "TNT1 C 5", .Stop = true, .UseFlags = SUF_ACTOR},
	                      {.Label = "Crash", .Frames = "TNT1 D 5", .Stop = true, .UseFlags = SUF_ACTOR}});
	auto *def = reinterpret_cast<AActor *>(cls->DefaultInstance);
	def->health = 30;
	def->radius = 12.;
	def->Height = 44.;
	def->flags |= MF_COUNTKILL;
	def->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
	AActor *mo = AActor::StaticSpawn(cls, DVector3(Grid->CenterX(0), Grid->CenterY(0), 0.), NO_REPLACE);
	ASSERT_NE(mo, nullptr);
	Made.push_back(mo);

	EXPECT_EQ(RunWith("int a, b; script 1 { a = objstate(9); b = objstate(trigger, 4); }", mo), "");
	// Crash is entered; the class has no Melee state, so nothing changes.
	EXPECT_EQ(Var("a"), "1");
	EXPECT_EQ(Var("b"), "0");
	EXPECT_EQ(mo->curstate, mo->FindState(NAME_Crash));
	EXPECT_EQ(RunWith("int a; script 1 { a = objstate(6); }", mo), "");
	EXPECT_EQ(Var("a"), "1");
	EXPECT_EQ(mo->curstate, mo->FindState(NAME_Death));

	// Raising: the Raise state, the class's size and health again, no target.
	mo->health = 0;
	mo->radius = 2.;
	mo->Height = 3.;
	mo->target = mo;
	EXPECT_EQ(RunWith("script 1 { resurrect(trigger); }", mo), "");
	EXPECT_EQ(mo->curstate, mo->FindState(NAME_Raise));
	EXPECT_EQ(mo->radius, 12.);
	EXPECT_EQ(mo->Height, 44.);
	EXPECT_GT(mo->health, 0);
	EXPECT_EQ(mo->target.Get(), nullptr);

	// An explosion enters its death state and counts for nothing.
	level.total_monsters = 0;
	const std::string text = "int r; script 1 { r = spawnexplosion(\"" + std::string(cls->TypeIdent.GetChars()) +
	                         "\", " + std::to_string(Grid->CenterX(2)) + ", " + std::to_string(Grid->CenterY(0)) +
	                         ", 24); }";
	EXPECT_EQ(RunWith(text.c_str()), "");
	EXPECT_EQ(Var("r"), "1");
	EXPECT_EQ(level.total_monsters, 0);
	int dying = 0;
	FThinkerIterator it(RUNTIME_CLASS(AActor));
	for (DThinker *thinker = it.Next(); thinker != nullptr; thinker = it.Next())
	{
		auto *actor = static_cast<AActor *>(thinker);
		if (actor != mo && actor->GetClass() == cls)
		{
			dying++;
			EXPECT_EQ(actor->curstate, actor->FindState(NAME_Death));
			EXPECT_EQ(actor->pos.Z, 24.);
			EXPECT_FALSE(actor->flags & MF_COUNTKILL);
		}
	}
	EXPECT_EQ(dying, 1);
}

TEST_F(QsSpawnTest, AnExplosionSoundsItsDeathOnTheBodyChannel)
{
	EnsureActorClasses();
	FSoundHarness harness;
	harness.Playable({"qsboom"});
	const FSoundID boom = S_FindSound("qsboom");
	auto makeclass = [&](const char *name, bool death, bool loud) {
		PClassActor *cls = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(AActor)), name);
		std::vector<StateRow> rows = {{.Label = "Spawn", .Frames = "TNT1 A -1", .Stop = true, .UseFlags = SUF_ACTOR}};
		if (death)
			rows.push_back({.Label = "Death", .Frames = "TNT1 B 5", .Stop = true, .UseFlags = SUF_ACTOR});
		DefineStates(cls, rows);
		auto *def = reinterpret_cast<AActor *>(cls->DefaultInstance);
		def->DeathSound = loud ? boom : FSoundID();
		def->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
		return cls;
	};
	PClassActor *lasting = makeclass("QsLoudBlast", true, true);
	PClassActor *brief = makeclass("QsLoudFlash", false, true);
	PClassActor *quiet = makeclass("QsQuietBlast", true, false);
	const double x = Grid->CenterX(2), y = Grid->CenterY(0);
	auto run = [&](PClassActor *cls) {
		FSoundHarness::ClearChannels();
		harness.ForgetSounds();
		const std::string text = "int r; script 1 { r = spawnexplosion(\"" + std::string(cls->TypeIdent.GetChars()) +
		                         "\", " + std::to_string(x) + ", " + std::to_string(y) + ", 24); }";
		EXPECT_EQ(RunWith(text.c_str()), "");
	};
	auto find = [&](PClassActor *cls) -> AActor * {
		FThinkerIterator it(RUNTIME_CLASS(AActor));
		for (DThinker *thinker = it.Next(); thinker != nullptr; thinker = it.Next())
			if (thinker->GetClass() == cls && !(thinker->ObjFlags & ObjDestroyed))
				return static_cast<AActor *>(thinker);
		return nullptr;
	};

	// A lasting death: the sound comes from the actor on channel 4, and the
	// result is the state change's.
	run(lasting);
	AActor *blast = find(lasting);
	ASSERT_NE(blast, nullptr);
	EXPECT_EQ(Var("r"), "1");
	EXPECT_EQ(harness.Sounds(), std::vector<FSoundStart>{ExpectSound(blast, 4, boom, 1., 1.)});
	// No death state removes it at once: the sound still plays where it
	// stood, and the result is 0.
	run(brief);
	EXPECT_EQ(find(brief), nullptr);
	EXPECT_EQ(Var("r"), "0");
	EXPECT_EQ(harness.Sounds(), std::vector<FSoundStart>{ExpectSound(DVector3(x, y, 24.), 4, boom, 1., 1.)});
	// No death sound: nothing heard.
	run(quiet);
	EXPECT_NE(find(quiet), nullptr);
	EXPECT_EQ(Var("r"), "1");
	EXPECT_TRUE(harness.Sounds().empty());
}

TEST_F(QsSpawnTest, AwakeningActivatesADormantMonster)
{
	EnsureActorClasses();
	PClassActor *cls = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(AActor)), "QsSleeper");
	DefineStates(cls, {{.Label = "Spawn", .Frames = "TNT1 A -1", .Stop = true, .UseFlags = SUF_ACTOR},
	                      {.Label = "Active", .Frames = "TNT1 B 5", .Stop = true, .UseFlags = SUF_ACTOR}});
	auto *def = reinterpret_cast<AActor *>(cls->DefaultInstance);
	def->health = 20;
	def->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
	def->flags3 |= MF3_ISMONSTER;
	def->flags2 |= MF2_DORMANT;
	auto spawn = [&](double x) {
		AActor *mo = AActor::StaticSpawn(cls, DVector3(x, Grid->CenterY(0), 0.), NO_REPLACE);
		Made.push_back(mo);
		return mo;
	};
	AActor *first = spawn(Grid->CenterX(0));
	AActor *second = spawn(Grid->CenterX(2));
	ASSERT_NE(first, nullptr);
	ASSERT_NE(second, nullptr);
	ASSERT_TRUE(first->flags2 & MF2_DORMANT);

	// Without an argument the trigger wakes; with one, the named actor.
	EXPECT_EQ(RunWith("script 1 { objawaken(); }", first), "");
	EXPECT_FALSE(first->flags2 & MF2_DORMANT);
	EXPECT_EQ(first->curstate, first->FindState(NAME_Active));
	EXPECT_TRUE(second->flags2 & MF2_DORMANT);
	EXPECT_EQ(RunWith("mobj m; script 1 { m = trigger; objawaken(m); }", second), "");
	EXPECT_FALSE(second->flags2 & MF2_DORMANT);
	EXPECT_EQ(second->curstate, second->FindState(NAME_Active));
	// A dead monster stays dormant.
	AActor *dead = spawn(Grid->CenterX(1));
	dead->health = 0;
	EXPECT_EQ(RunWith("script 1 { objawaken(trigger); }", dead), "");
	EXPECT_TRUE(dead->flags2 & MF2_DORMANT);
	EXPECT_EQ(dead->curstate, dead->SpawnState);
}

TEST_F(QsSpawnTest, SpawnMissileFiresAtTheTargetAndGivesZero)
{
	PClassActor *shotclass = FixedClass("QsSpawnDart", RUNTIME_CLASS(AActor));
	auto *def = reinterpret_cast<AActor *>(shotclass->DefaultInstance);
	def->radius = 4.;
	def->Height = 8.;
	def->Speed = 10.;
	def->flags |= MF_MISSILE | MF_NOGRAVITY;
	def->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
	AActor *source = Place(Grid->CenterX(0), Grid->CenterY(0));
	AActor *target = Place(Grid->CenterX(2), Grid->CenterY(0));
	EXPECT_EQ(RunWith("mobj t; int r; script 1 { r = 5; r = spawnmissile(trigger, t, \"QsSpawnDart\"); }", source),
	    "");
	// The level variable t was null when the script ran: nothing flies.
	EXPECT_EQ(Var("r"), "0");
	EXPECT_EQ(Count(shotclass), 0);

	if (DQuilletThinker::ActiveThinker != nullptr)
		DQuilletThinker::ActiveThinker->Destroy();
	Thinker = new DQuilletThinker;
	EXPECT_EQ(Start("mobj t; int r; script 1 { r = 5; r = spawnmissile(trigger, t, \"QsSpawnDart\"); }"), "");
	svalue_t held;
	held.SetMobj(target);
	DQsScript::FindVariable(Level(), "t")->SetValue(held);
	EXPECT_TRUE(T_RunScript(1, source));
	Ticks(1);
	EXPECT_EQ(Var("r"), "0");
	ASSERT_EQ(Count(shotclass), 1);
	FThinkerIterator it(RUNTIME_CLASS(AActor));
	for (DThinker *thinker = it.Next(); thinker != nullptr; thinker = it.Next())
	{
		if (thinker->GetClass() != shotclass)
			continue;
		auto *shot = static_cast<AActor *>(thinker);
		// From the source toward the target, due east.
		EXPECT_EQ(shot->target.Get(), source);
		EXPECT_GT(shot->Vel.X, 0.);
		EXPECT_NEAR(shot->Vel.Y, 0., 1e-9);
	}
}
