// Giving an item to the qualifying actors around the caller.

#include <algorithm>
#include <string>
#include <vector>

#include "support/world_standins.h"
#include "player/a_pickups.h"
#include "support/attack_fixture.h"
#include "support/item_scripts.h"

namespace
{

using ARadiusgiveLog = std::vector<std::string>;

// The flag bits Give passes to A_RadiusGive. Each is a single bit, so the cases combine them with
// | and add NOSIGHT on top.
enum
{
	GIVESELF = 0x1,
	PLAYERS = 0x2,
	MONSTERS = 0x4,
	OBJECTS = 0x8,
	VOODOO = 0x10,
	CORPSES = 0x20,
	NOTARGET = 0x40,
	NOTRACER = 0x80,
	NOMASTER = 0x100,
	CUBE = 0x200,
	NOSIGHT = 0x400,
	MISSILES = 0x800,
	INCLUSIVE = 0x1000,
	ITEMS = 0x2000,
	KILLED = 0x4000,
	EXFILTER = 0x8000,
	EXSPECIES = 0x10000,
	EITHER = 0x20000,
};

// Loads the walled level, makes three classes and a giver 40 high at the first cell's centre, then
// offers items from it. Spawn places actors relative to that centre, Give calls the action on the
// giver, and Offered reads back who was offered an item.
class RadiusGiveTest : public AttackTest
{
protected:
	void SetUp() override
	{
		AttackTest::SetUp();
		// The level must be loaded before any Spawn below, since every actor is linked into it.
		LoadLevel(Level());
		// Sight passes between the cells.
		Grid->MarkTwoSided();
		auto *inventory = static_cast<PClassActor *>(RUNTIME_CLASS(AInventory));
		Gift = ItemClass("GiftToken", inventory, 1, 100);
		// Health's default of 10 is what OnlyZeroAmountBecomesOne sees scaled by the amount given:
		// 3 gives 30, -5 gives -50, and 0 gives 10.
		Health = ItemClass("Health", inventory, 10, 0);
		Other = NamedClass("GiftOther");
		X0 = Grid->CenterX(0);
		Y0 = Grid->CenterY(0);
		Giver = Spawn(Thing, "giver", 0, 0);
		Giver->Height = 40;
		ResetWorldStandIns();
		InstallItemScripts();
	}
	// The default level with a short wall 15 east and 3 to 7 north of the
	// first cell's centre, where the giver stands: it hides from the giver
	// what stands 30 east and 10 north of it, and nothing straight east or
	// 20 north of that.
	static GridLevelDesc Level()
	{
		GridLevelDesc desc;
		// Half a cell from the origin is the first cell's centre, the same point X0 and Y0 read.
		// The wall therefore runs at x = centre + 15, from 3 to 7 north of it.
		const int16_t x = int16_t(desc.originx + desc.cellsize / 2 + 15);
		const int16_t y = int16_t(desc.originy + desc.cellsize / 2);
		desc.diagonals.push_back(
		    {.column = 0, .row = 0, .x1 = x, .y1 = int16_t(y + 3), .x2 = x, .y2 = int16_t(y + 7), .wall = true});
		return desc;
	}
	static PClassActor *ItemClass(const char *name, PClassActor *parent, int amount, int maxamount)
	{
		PClassActor *cls = NamedClass(name, parent);
		// Writing the class's default instance gives every item spawned from the class these
		// amounts.
		auto *defaults = reinterpret_cast<AInventory *>(cls->DefaultInstance);
		defaults->Amount = amount;
		defaults->MaxAmount = maxamount;
		return cls;
	}
	// An actor linked into the level dx, dy from the giver's cell centre,
	// standing on the floor, 20 high, alive.
	AActor *Spawn(PClassActor *cls, const char *tag, double dx, double dy)
	{
		// NO_REPLACE keeps the spawned actor of exactly this class.
		AActor *mo = AActor::StaticSpawn(cls, DVector3(X0 + dx, Y0 + dy, 0.), NO_REPLACE);
		mo->SetTag(tag);
		mo->Height = 20;
		mo->health = 100;
		return mo;
	}
	// Straight east along the giver's row, so the wall between 3 and 7 north never hides it.
	AActor *Near(const char *tag) { return Spawn(Thing, tag, 30, 0); }
	// A_RadiusGive from the giver: item, distance, flags, then the optional
	// amount, filter, species, minimum distance and limit.
	int Give(PClassActor *item, double distance, int flags, const std::vector<VMValue> &more = {})
	{
		// The three required arguments come first. Whatever the caller adds fills the optional
		// ones in order.
		std::vector<VMValue> args = {ClassCell(item), VMValue(distance), VMValue(flags)};
		args.insert(args.end(), more.begin(), more.end());
		std::vector<VMValue> defaults = ZeroCells(8);
		// Slot 6 is the minimum distance, a float, so its default becomes the double 0 while the
		// other seven stay ZeroCells' values.
		defaults[6] = VMValue(0.);
		// -1 is a value the action never returns in these tests, so a call that set nothing shows
		// up apart from a 0.
		int result = -1;
		Caller.CallMethod("AActor", "A_RadiusGive", Giver, args, defaults, &result);
		return result;
	}
	// The actors offered an item, in order.
	static ARadiusgiveLog Offered()
	{
		ARadiusgiveLog lines;
		for (const std::string &line : StandInCalls())
		{
			if (line.rfind("AInventory::CallTryPickup(", 0) == 0)
				lines.push_back(line.substr(line.find(", ") + 2, line.size() - line.find(", ") - 3));
		}
		return lines;
	}

	PClassActor *Gift = nullptr;
	PClassActor *Health = nullptr;
	PClassActor *Other = nullptr;
	AActor *Giver = nullptr;
	double X0 = 0, Y0 = 0;
};

TEST_F(RadiusGiveTest, KindsQualifyByTheirFlags)
{
	struct Case
	{
		const char *Kind;
		int Flags;
		bool Given;
	};
	// Only the matching kind flag admits an actor. A shootable missile is refused under MONSTERS |
	// ITEMS and given only under MISSILES, and a pawn at 0 health is refused under PLAYERS.
	const Case cases[] = {
	    {"monster", MONSTERS, true},        {"monster", OBJECTS, false},      {"shootable", OBJECTS, true},
	    {"shootable", MONSTERS, false},     {"vulnerable", OBJECTS, true},    {"decoration", OBJECTS, false},
	    {"deadmonster", MONSTERS, false},   {"corpse", CORPSES, true},        {"corpse", MONSTERS, false},
	    {"killed", KILLED, true},           {"killed", OBJECTS, false},       {"missile", OBJECTS, false},
	    {"missile", MONSTERS | ITEMS, false}, {"missile", MISSILES, true},    {"item", ITEMS, true},
	    {"item", OBJECTS, false},           {"pawn", PLAYERS, true},          {"pawn", VOODOO, false},
	    {"pawn", PLAYERS | VOODOO, true},   {"doll", PLAYERS, false},         {"doll", VOODOO, true},
	    {"doll", PLAYERS | VOODOO, true},   {"deadpawn", PLAYERS, false},
	};
	PClassActor *loose = NamedClass("GiftLoose", static_cast<PClassActor *>(RUNTIME_CLASS(AInventory)));
	for (const Case &c : cases)
	{
		ResetWorldStandIns();
		const std::string kind = c.Kind;
		const bool playerkind = kind == "pawn" || kind == "doll" || kind == "deadpawn";
		// Items are of an inventory subclass; the player kinds are pawns.
		AActor *mo = Spawn(kind == "item" ? loose : playerkind ? Pawn : Thing, c.Kind, 30, 0);
		mo->health = 100;
		if (kind == "monster" || kind == "deadmonster")
			mo->flags3 |= MF3_ISMONSTER;
		if (kind == "deadmonster" || kind == "corpse" || kind == "killed" || kind == "deadpawn")
			mo->health = 0;
		if (kind == "shootable" || kind == "corpse")
			mo->flags |= MF_SHOOTABLE;
		if (kind == "corpse")
			mo->flags |= MF_CORPSE;
		if (kind == "vulnerable")
			mo->flags6 |= MF6_VULNERABLE;
		if (kind == "killed")
			mo->flags6 |= MF6_KILLED;
		if (kind == "missile")
			mo->flags |= MF_MISSILE | MF_SHOOTABLE;
		if (playerkind)
		{
			// A doll is a second body of the player, whose pawn is elsewhere.
			AActor *pawn = kind == "doll" ? MakePlayer(0, Pawn, "elsewhere") : mo;
			// Player 0 is made present with players[0].mo as its pawn. For a doll, that pawn is
			// another actor, which is what separates a doll from its pawn.
			playeringame[0] = true;
			players[0].mo = static_cast<APlayerPawn *>(pawn);
			mo->player = &players[0];
		}
		EXPECT_EQ(Give(Gift, 100, c.Flags | NOSIGHT), c.Given ? 1 : 0) << c.Kind << " " << c.Flags;
		EXPECT_EQ(Offered(), c.Given ? ARadiusgiveLog{c.Kind} : ARadiusgiveLog{}) << c.Kind << " " << c.Flags;
		// Destroyed so the next case's search finds only its own actor.
		mo->Destroy();
	}
}

TEST_F(RadiusGiveTest, RefusedCallsGiveNothing)
{
	AActor *mo = Near("near");
	mo->flags |= MF_SHOOTABLE;
	// Remembered so the end of the test can show that no case spawned a gift.
	AActor *before = NewestOf(Gift);
	struct Case
	{
		PClassActor *Item;
		double Distance;
		int Flags;
		double MinDistance;
	};
	// Refused in turn: no item class, no kind flag at all, a zero and a negative range, a minimum
	// distance equal to or beyond the range, and a class that is not inventory.
	const Case cases[] = {
	    {nullptr, 100, OBJECTS, 0}, {Gift, 100, NOSIGHT | CUBE | NOTARGET, 0}, {Gift, 0, OBJECTS, 0},
	    {Gift, -5, OBJECTS, 0},     {Gift, 100, OBJECTS, 100},                  {Gift, 100, OBJECTS, 120},
	    {Thing, 100, OBJECTS, 0},
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(Give(c.Item, c.Distance, c.Flags | NOSIGHT, {VMValue(1), ClassCell(nullptr), VMValue(0), VMValue(c.MinDistance)}), 0)
		    << c.Distance << " " << c.Flags << " " << c.MinDistance;
	}
	EXPECT_EQ(StandInCalls(), ARadiusgiveLog{});
	EXPECT_EQ(NewestOf(Gift), before);
}

TEST_F(RadiusGiveTest, OnlyZeroAmountBecomesOne)
{
	AActor *mo = Near("near");
	mo->flags |= MF_SHOOTABLE;
	struct Case
	{
		PClassActor *Item;
		int Amount;
		int Worth;
	};
	const Case cases[] = {{Gift, 0, 1}, {Gift, -5, -5}, {Gift, 7, 7}, {Health, 0, 10}, {Health, -5, -50}, {Health, 3, 30}};
	for (const Case &c : cases)
	{
		EXPECT_EQ(Give(c.Item, 100, OBJECTS | NOSIGHT, {VMValue(c.Amount)}), 1) << c.Amount;
		auto *item = static_cast<AInventory *>(NewestOf(c.Item));
		ASSERT_NE(item, nullptr);
		EXPECT_EQ(item->Amount, c.Worth) << c.Amount;
		EXPECT_TRUE(item->flags & MF_DROPPED);
	}
	// A refused item leaves the world and is not counted.
	ItemScripts.PickedUp = false;
	EXPECT_EQ(Give(Gift, 100, OBJECTS | NOSIGHT), 0);
	EXPECT_TRUE(NewestOf(Gift)->ObjFlags & ObjDestroyed);
}

TEST_F(RadiusGiveTest, FiltersAndExclusions)
{
	PClassActor *special = NamedClass("GiftSpecial");
	AActor *a = Spawn(special, "a", 30, 0);
	AActor *b = Near("b");
	AActor *c = Spawn(special, "c", -30, 0);
	for (AActor *mo : {a, b, c})
		mo->flags |= MF_SHOOTABLE;
	// a and c are of the filter class, b and c are Imps. a is target and master, and b is tracer,
	// which the exclusion cases rely on.
	b->Species = FName("Imp");
	c->Species = FName("Imp");
	Giver->target = a;
	Giver->master = a;
	Giver->tracer = b;
	struct Case
	{
		int Flags;
		PClassActor *Filter;
		const char *Species;
		ARadiusgiveLog Offered;
	};
	// With both a filter and a species, an actor must match both unless EITHER is set: c alone, or
	// all three with EITHER. EXFILTER and EXSPECIES invert each match.
	const Case cases[] = {
	    {0, special, "None", {"a", "c"}},
	    {EXFILTER, special, "None", {"b"}},
	    {0, nullptr, "Imp", {"b", "c"}},
	    {EXSPECIES, nullptr, "Imp", {"a"}},
	    {0, special, "Imp", {"c"}},
	    {EITHER, special, "Imp", {"a", "b", "c"}},
	    {EITHER | EXFILTER | EXSPECIES, special, "Imp", {"a", "b"}},
	    {NOTARGET, nullptr, "None", {"b", "c"}},
	    {NOTRACER, nullptr, "None", {"a", "c"}},
	    {NOTARGET | NOTRACER | NOMASTER, nullptr, "None", {"c"}},
	    // Inclusive: only an actor that is target, master and tracer at once.
	    {NOTARGET | NOMASTER | INCLUSIVE, nullptr, "None", {"a", "b", "c"}},
	    {NOTARGET | NOTRACER | NOMASTER | INCLUSIVE, nullptr, "None", {"a", "b", "c"}},
	};
	for (const Case &k : cases)
	{
		ResetWorldStandIns();
		Give(Gift, 100, OBJECTS | NOSIGHT | k.Flags, {VMValue(1), ClassCell(k.Filter), NameCell(FName(k.Species))});
		ARadiusgiveLog offered = Offered();
		// Sorted because only who was offered is checked, not the search's order.
		std::sort(offered.begin(), offered.end());
		EXPECT_EQ(offered, k.Offered) << k.Flags << " " << k.Species;
	}
	// a is now target, master and tracer at once, so the inclusive exclusion drops it and leaves b
	// and c.
	Giver->tracer = a;
	ResetWorldStandIns();
	Give(Gift, 100, OBJECTS | NOSIGHT | NOTARGET | NOTRACER | NOMASTER | INCLUSIVE);
	ARadiusgiveLog offered = Offered();
	std::sort(offered.begin(), offered.end());
	EXPECT_EQ(offered, (ARadiusgiveLog{"b", "c"}));
}

TEST_F(RadiusGiveTest, RangeIsASphereOrACubeAroundTheFeet)
{
	struct Case
	{
		double Dx, Dy;
		double Height; // the middle is half of it above the feet
		double Distance;
		int Flags;
		double MinDistance;
		bool Given;
	};
	// The range runs from the giver's feet to the victim's middle. For example, (60, 0) with
	// height 140 has its middle 70 up, and sqrt(60² + 70²) ≈ 92.2, so 93 reaches it and 92 does
	// not. With CUBE each axis is checked alone: (60, 60) fits an 80 cube, and the minimum is
	// passed once one axis reaches it, as with (30, 30) whose middle is 60 up.
	const Case cases[] = {
	    {60, 0, 20, 70, 0, 0, true},     {60, 60, 20, 80, 0, 0, false},   {60, 60, 20, 80, CUBE, 0, true},
	    {60, 0, 180, 80, CUBE, 0, false}, {60, 0, 140, 93, 0, 0, true},    {60, 0, 140, 92, 0, 0, false},
	    {30, 0, 20, 100, 0, 50, false},  {60, 0, 20, 100, 0, 50, true},   {30, 0, 20, 100, CUBE, 50, false},
	    {60, 0, 20, 100, CUBE, 50, true}, {30, 30, 120, 100, CUBE, 50, true},
	};
	for (const Case &c : cases)
	{
		AActor *mo = Spawn(Thing, "near", c.Dx, c.Dy);
		mo->flags |= MF_SHOOTABLE;
		mo->Height = c.Height;
		EXPECT_EQ(Give(Gift, c.Distance, OBJECTS | NOSIGHT | c.Flags, {VMValue(1), ClassCell(nullptr), VMValue(0), VMValue(c.MinDistance)}),
		    c.Given ? 1 : 0)
		    << c.Dx << " " << c.Dy << " " << c.Height << " " << c.Distance << " " << c.Flags;
		mo->Destroy();
	}
}

TEST_F(RadiusGiveTest, TheGiverQualifiesOnlyByItselfAndByItsMiddle)
{
	PClassActor *special = NamedClass("GiftSpecial");
	// Half of the giver's 40 is 20: the range must reach its middle.
	EXPECT_EQ(Give(Gift, 19, GIVESELF | NOSIGHT), 0);
	// A filter and a species that the giver does not match still let it receive.
	EXPECT_EQ(Give(Gift, 21, GIVESELF | NOSIGHT, {VMValue(1), ClassCell(special), NameCell(FName("Imp"))}), 1);
	EXPECT_EQ(Offered(), ARadiusgiveLog{"giver"});
	// Its own links do not exclude it; without the flag it never qualifies.
	Giver->target = Giver;
	Giver->flags |= MF_SHOOTABLE;
	EXPECT_EQ(Give(Gift, 21, GIVESELF | NOSIGHT | NOTARGET), 1);
	EXPECT_EQ(Give(Gift, 21, OBJECTS | NOSIGHT), 0);
}

TEST_F(RadiusGiveTest, LimitStopsTheSearchAndSightIsAsked)
{
	std::vector<AActor *> near;
	for (const char *tag : {"a", "b", "c"})
	{
		// a, b and c stand 30 east at 0, 10 and 20 north. b is the one the wall hides.
		near.push_back(Spawn(Thing, tag, 30, near.size() * 10.));
		near.back()->flags |= MF_SHOOTABLE;
	}
	// A limit of 2 stops after two gifts; a limit of 0 sets no bound, so all three are given.
	EXPECT_EQ(Give(Gift, 100, OBJECTS | NOSIGHT, {VMValue(1), ClassCell(nullptr), VMValue(0), VMValue(0.), VMValue(2)}), 2);
	EXPECT_EQ(Offered().size(), 2u);
	EXPECT_EQ(Give(Gift, 100, OBJECTS | NOSIGHT, {VMValue(1), ClassCell(nullptr), VMValue(0), VMValue(0.), VMValue(0)}), 3);

	// The wall hides the second from the giver.
	ResetWorldStandIns();
	EXPECT_EQ(Give(Gift, 100, OBJECTS), 2);
	ARadiusgiveLog sight;
	for (const std::string &line : StandInCalls())
	{
		if (line.rfind("P_CheckSight", 0) == 0)
			sight.push_back(line);
	}
	// Sight is asked once for each of the three, and the hidden one is refused.
	EXPECT_EQ(sight.size(), 3u);
	EXPECT_NE(std::find(sight.begin(), sight.end(), ExpectCall("P_CheckSight", near[1], Giver, 9)), sight.end());
	EXPECT_EQ(Offered().size(), 2u);
}

TEST_F(RadiusGiveTest, TheMissileWalkReachesActorsOutsideTheBlockmap)
{
	// Made without being linked into the level: only the thinker walk
	// finds it.
	AActor *loose = MakeActor(Thing, "loose");
	loose->pos = Giver->pos + DVector3(10., 0., 0.);
	loose->flags |= MF_SHOOTABLE;
	loose->Height = 20;
	loose->health = 100;
	// Without MISSILES only linked actors are searched, so the unlinked actor gets nothing.
	EXPECT_EQ(Give(Gift, 50, OBJECTS | NOSIGHT), 0);
	EXPECT_EQ(Give(Gift, 50, OBJECTS | MISSILES | NOSIGHT), 1);
	EXPECT_EQ(Offered(), ARadiusgiveLog{"loose"});
}

} // namespace
