// The level-start pass: sector special numbers, friction, static sector
// properties, height and light transfers, sector portals and stacked
// sectors, and the open scripts.

#include <gtest/gtest.h>

#include <climits>

#include "acs/p_acs.h"
#include "console/g_state.h"
#include "level_specials_testing.h"
#include "mapspecials/p_doors.h"
#include "mapspecials/p_friction.h"
#include "mapspecials/p_levelportals.h"
#include "mapspecials/p_lighttransfers.h"
#include "mapspecials/p_scroll.h"
#include "mapspecials/p_spec.h"
#include "playsim/actor.h"
#include "support/fixed_class.h"
#include "support/print_capture.h"
#include "support/setup_steps_log.h"
#include "textures/r_sky.h"

namespace
{

// LoadGrid builds the test map as a grid of sectors, which the tests reach through Grid->Cell(x,
// y). The fixture saves forcewater, gamestate and the level's secret count, and restores them in
// TearDown, because the tests change all three.
class SpawnSpecialsTest : public LevelSpecialsTest
{
protected:
	void SetUp() override
	{
		LevelSpecialsTest::SetUp();
		savedForcewater = forcewater;
		savedGamestate = gamestate;
		savedSecrets = level.total_secrets;
		SetForcewater(false);
		LoadGrid();
		// A level starts with the two default skies.
		P_ResetSectorPortals();
	}
	void TearDown() override
	{
		SetForcewater(savedForcewater);
		gamestate = savedGamestate;
		level.total_secrets = savedSecrets;
		LevelSpecialsTest::TearDown();
	}

	// As the console sets it at a player's request: a server setting goes
	// through the network while a game runs.
	static void SetForcewater(bool on)
	{
		// Only AsBool is set, matching the CVT_Bool type passed to ForceSet.
		UCVarValue value;
		value.AsBool = on;
		forcewater.ForceSet(value, CVT_Bool);
	}
	// Clearing MF_NOSECTOR and MF_NOBLOCKMAP lets SetOrigin link the actor into the sector and
	// blockmap at (x, y), which the portal code needs to find its sector. AddToHash makes the
	// actor findable by its tid. The actor is also recorded in Made.
	AActor *PlaceOf(PClassActor *cls, double x, double y, int tid = 0)
	{
		auto *actor = static_cast<AActor *>(cls->CreateNew());
		actor->radius = 20;
		actor->Height = 56;
		actor->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
		actor->SetOrigin(x, y, 0, false);
		actor->tid = tid;
		actor->AddToHash();
		Made.push_back(actor);
		return actor;
	}
	// Collects the live scroller thinkers on the STAT_SCROLLER list, which lets a test count them
	// or tick them.
	static std::vector<DScroller *> Scrollers() { return ThinkersOf<DScroller>(STAT_SCROLLER); }

	bool savedForcewater = false;
	int savedGamestate = 0;
	int savedSecrets = 0;
	FSetupStepsInLog SetupSteps;
};

// Each row gives a special number, the damage and flags already on the sector, and the expected
// results. The low byte of a special picks a light effect. Bits 0x100 to 0x300 pick 5, 10 or 20
// damage, and the higher bits add the secret and flag effects. Plain numbers from 68 up are looked
// up in a table of their own.
TEST_F(SpawnSpecialsTest, SectorSpecialNumbers)
{
	const FName none = NAME_None;
	struct Case
	{
		int special;
		int presetDamage;
		uint32_t presetFlags;
		int keptSpecial;
		int damage, interval, leak;
		FName type;
		uint32_t flags;
		int secrets;
		double scrollX, scrollY;
	};
	const Case cases[] = {
	    // The secret bit counts a secret and keeps the light special.
	    {0x0401, 0, 0, 1, 0, 0, 0, none, 0xC0000000u, 1, 0, 0},
	    // A light sequence start clears its own special once built.
	    {0x0402, 0, 0, 0, 0, 0, 0, none, 0xC0000000u, 1, 0, 0},
	    {0x0800, 0, 0, 0, 0, 0, 0, none, 0x10, 0, 0, 0},
	    {0x1000, 0, 0, 0, 0, 0, 0, none, 0x20, 0, 0, 0},
	    {0x0107, 0, 0, 7, 5, 32, 0, FName("Fire"), 0, 0, 0, 0},
	    {0x0207, 0, 0, 7, 10, 32, 0, FName("Slime"), 0, 0, 0, 0},
	    {0x0307, 0, 0, 7, 20, 32, 5, FName("Slime"), 0, 0, 0, 0},
	    // Damage a text map gave stays.
	    {0x0107, 12, 0, 7, 12, 0, 0, none, 0, 0, 0, 0},
	    {68, 0, 0, 0, 20, 32, 5, FName("Slime"), 0, 0, 0, 0},
	    {80, 0, 0, 0, 20, 32, 5, FName("Slime"), 0, 0, 0, 0},
	    // A damage kind clears the other kinds' flags first.
	    {69, 0, 0x780, 0, 10, 32, 0, FName("Slime"), 0, 0, 0, 0},
	    {71, 0, 0, 0, 5, 32, 0, FName("Slime"), 0, 0, 0, 0},
	    {104, 0, 0, 0, 5, 32, 0, FName("Slime"), 0, 0, 0, 0},
	    {75, 0, 0, 0, 20, 32, 256, none, 0x300, 0, 0, 0},
	    {82, 0, 0, 0, 5, 16, 256, FName("Fire"), 0x80, 0, 0, 0},
	    {83, 0, 0, 0, 8, 16, 256, FName("Fire"), 0x80, 0, 0, 0},
	    // Damage and a scroller, and the special stays.
	    {84, 0, 0, 84, 5, 16, 256, FName("Fire"), 0x80, 0, -4, 0},
	    {85, 0, 0, 0, 4, 32, 0, FName("Slime"), 0, 0, 0, 0},
	    {105, 0, 0, 0, 2, 32, 0, FName("Slime"), 0x400, 0, 0, 0},
	    {115, 0, 0, 0, 1000000, 1, 256, FName("InstantDeath"), 0, 0, 0, 0},
	    {116, 0, 0, 0, 4, 32, 0, FName("Slime"), 0x400, 0, 0, 0},
	    {196, 0, 0, 0, -1, 32, 0, none, 0, 0, 0, 0},
	    {201, 0, 0, 201, 0, 0, 0, none, 0, 0, 0, 0.5},
	    {213, 0, 0, 213, 0, 0, 0, none, 0, 0, 0.5, 0.5},
	    {224, 0, 0, 224, 0, 0, 0, none, 0, 0, 2, -2},
	    {229, 0, 0, 229, 0, 0, 0, none, 0, 0, -8, 0},
	    // Not in the table: kept, nothing else.
	    {17, 0, 0, 17, 0, 0, 0, none, 0, 0, 0, 0},
	    // Every bit set, as a sixteen-bit field read from a map can be.
	    {-1, 0, 0, 255, 20, 32, 5, FName("Slime"), 0xC0000030u, 1, 0, 0},
	    {230, 0, 0, 230, 0, 0, 0, none, 0, 0, 0, 0},
	};
	for (const Case &c : cases)
	{
		// Thinkers from the previous case are removed, so Scrollers() sees only the scroller this
		// case makes, if any.
		DestroySpecialThinkers();
		sector_t *sector = Grid->Cell(1, 1);
		sector->damageamount = c.presetDamage;
		sector->damageinterval = 0;
		sector->leakydamage = 0;
		sector->damagetype = NAME_None;
		sector->Flags = c.presetFlags;
		// The floor offsets start at zero, so after one Tick they equal the scroller's speed per
		// tic.
		sector->planes[sector_t::floor].xOffset = sector->planes[sector_t::floor].yOffset = 0;
		const int secrets = level.total_secrets;
		// With every bit set, -1 behaves as 0xFFFF. The light special 255 is kept, bits 0x300 give
		// Slime damage of 20 with leak 5, the secret bit counts one secret, and the friction and
		// 0x20 bits raise the flags to 0xC0000030.
		P_InitSectorSpecial(sector, c.special);
		EXPECT_EQ(sector->special, c.keptSpecial) << c.special;
		EXPECT_EQ(sector->damageamount, c.damage) << c.special;
		EXPECT_EQ(sector->damageinterval, c.interval) << c.special;
		EXPECT_EQ(sector->leakydamage, c.leak) << c.special;
		EXPECT_EQ(sector->damagetype, c.type) << c.special;
		EXPECT_EQ(sector->Flags, c.flags) << std::hex << c.special;
		EXPECT_EQ(level.total_secrets - secrets, c.secrets) << c.special;
		const bool scrolls = c.scrollX != 0 || c.scrollY != 0;
		ASSERT_EQ(Scrollers().size(), scrolls ? 1u : 0u) << c.special;
		if (scrolls)
		{
			Scrollers()[0]->Tick();
			EXPECT_EQ(sector->planes[sector_t::floor].xOffset, c.scrollX) << c.special;
			EXPECT_EQ(sector->planes[sector_t::floor].yOffset, c.scrollY) << c.special;
		}
	}
}

TEST_F(SpawnSpecialsTest, PropertySpecialsAndTimedDoors)
{
	sector_t *sector = Grid->Cell(1, 1);
	// Special 79 sets the friction flag 0x10 and a fixed friction with its move factor, then
	// clears the special.
	P_InitSectorSpecial(sector, 79);
	EXPECT_EQ(sector->Flags & 0x10, 0x10u);
	EXPECT_EQ(sector->friction, 0.97265625);
	EXPECT_EQ(sector->movefactor, 0.0094146728515625);
	EXPECT_EQ(sector->special, 0);
	P_InitSectorSpecial(sector, 195);
	// Special 195 sets MoreFlags bit 0x100, and special 200 sets the sector's sky to 0x40000000.
	EXPECT_EQ(sector->MoreFlags & 0x100, 0x100);
	P_InitSectorSpecial(sector, 200);
	EXPECT_EQ(sector->sky, 0x40000000);

	// A door that waits open, then closes, is a raising door waiting at
	// its top; the other waits closed, then opens.
	struct Case
	{
		int special;
		DDoor::EVlDoor type;
		int direction;
		int countdown;
		int delay;
	};
	for (const Case &c : {Case{74, DDoor::doorRaise, 0, 1050, 0}, Case{78, DDoor::doorWaitRaise, 2, 10500, 150}})
	{
		// Each door special goes in a different sector, so the first door's ceiling thinker cannot
		// block the second.
		sector_t *doorSector = Grid->Cell(c.special == 74 ? 0 : 2, 0);
		P_InitSectorSpecial(doorSector, c.special);
		auto *door = dynamic_cast<DDoor *>(doorSector->ceilingdata.Get());
		ASSERT_NE(door, nullptr) << c.special;
		EXPECT_EQ(door->type, int(c.type));
		EXPECT_EQ(door->direction, c.direction);
		EXPECT_EQ(door->topcountdown, c.countdown);
		EXPECT_EQ(door->topwait, c.delay);
		EXPECT_EQ(door->speed, 2);
		EXPECT_EQ(doorSector->special, 0);
	}
}

// FrictionToMoveFactor must give these values for two known frictions. The table below checks the
// amounts a line can give, both for the line special and for the alter path that also sets the
// flag.
TEST_F(SpawnSpecialsTest, FrictionOfAnAmount)
{
	EXPECT_EQ(FrictionToMoveFactor(0.5), 1 / 2048.);
	EXPECT_EQ(FrictionToMoveFactor(0.90625), 0.03125);
	struct Case
	{
		int amount;
		double friction, movefactor;
		bool flag;
	};
	// Friction is (amount * 0x1EB8 / 0x80 + 0xD001) / 65536, clamped to the range 0 to 1. For 100:
	// 100 * 7864 / 128 = 6143, and 6143 + 53249 = 59392, which gives 0.90625 with the flag off.
	// For 200, the sum reaches 65536, which gives 1. For 1000000, the product 7864000000 wraps to
	// -725934592 in 32 bits, so the result is negative and clamps to 0. For 273000, the product
	// still fits, so the result clamps to 1.
	const Case cases[] = {
	    {100, 0.90625, 0.03125, false},
	    {200, 1, 0.009191176470588236, true},
	    {0, 53249 / 65536., FrictionToMoveFactor(53249 / 65536.), true},
	    // Below the table: no friction at all.
	    {-1000, 0, 1 / 2048., true},
	    // Products wrap as 32-bit arithmetic does, then clamp.
	    {INT_MAX, 53188 / 65536., FrictionToMoveFactor(53188 / 65536.), true},
	    {INT_MIN, 53249 / 65536., FrictionToMoveFactor(53249 / 65536.), true},
	    {1000000, 0, 1 / 2048., true},
	    {273000, 1, 0.009191176470588236, true},
	};
	sector_t *a = Grid->Cell(0, 1);
	sector_t *b = Grid->Cell(1, 1);
	Tag(a, 3);
	Tag(b, 3);
	const double untouched = Grid->Cell(2, 1)->friction;
	for (const Case &c : cases)
	{
		for (bool alter : {false, true})
		{
			// With alter set, the flag starts opposite to its expected value, which proves the
			// call sets or clears it. Without alter, the flag starts set and must stay set.
			a->Flags = alter ? (c.flag ? 0 : 0x10) : 0x10;
			P_SetSectorFriction(3, c.amount, alter);
			EXPECT_EQ(a->friction, c.friction) << c.amount;
			EXPECT_EQ(b->friction, c.friction) << c.amount;
			EXPECT_EQ(a->movefactor, c.movefactor) << c.amount;
			EXPECT_EQ((a->Flags & 0x10) != 0, alter ? c.flag : true) << c.amount << alter;
		}
	}
	// The third sector has no tag 3, so its friction must not change.
	EXPECT_EQ(Grid->Cell(2, 1)->friction, untouched);
}

TEST_F(SpawnSpecialsTest, FrictionLinesComeAfterTheSectorSpecials)
{
	sector_t *ice = Grid->Cell(0, 1);
	sector_t *mud = Grid->Cell(1, 1);
	Tag(ice, 3);
	Tag(mud, 4);
	ice->special = 79;
	line_t *byLength = Grid->Between(Grid->Cell(0, 0), nullptr);
	line_t *capped = Grid->Between(Grid->Cell(1, 0), nullptr);
	SetLine(byLength, 219, {3, 0});
	// The capped line gives 250 * 7864 / 128 = 15359, and 15359 + 53249 = 68608. That is above
	// 65536, so the friction clamps to 1.
	SetLine(capped, 219, {4, 250});
	P_SpawnSpecials();
	// Length 128: 128 * 0x1EB8 / 0x80 + 0xD001.
	EXPECT_EQ(ice->friction, 61113 / 65536.);
	EXPECT_EQ(ice->movefactor, FrictionToMoveFactor(61113 / 65536.));
	EXPECT_EQ(ice->Flags & 0x10, 0x10u);
	EXPECT_EQ(mud->friction, 1);
	// The line leaves the sector's friction flag as it was.
	EXPECT_EQ(mud->Flags & 0x10, 0u);
	// Both friction lines have their specials cleared once they have been applied.
	EXPECT_EQ(byLength->special, 0);
	EXPECT_EQ(capped->special, 0);
}

TEST_F(SpawnSpecialsTest, StaticInitProperties)
{
	sector_t *target = Grid->Cell(1, 1);
	Tag(target, 6);
	line_t *line = Grid->Between(Grid->Cell(1, 0), nullptr);
	// The line's index is needed for the sky check at the end, which stores index + 1.
	const int index = LineIndex(line);

	SetLine(line, 190, {6, 0});
	P_SpawnSpecials();
	EXPECT_EQ(target->gravity, 1.28);

	struct Case
	{
		double length;
		int damage, leak, interval;
	};
	// The damage is the whole part of the line's length. The leak is 0 below 20, 5 from 20 to
	// below 50, and 256 from 50 up. The interval becomes 1 from 50 up. In every case the damage
	// type is reset to None.
	const Case cases[] = {{19.9, 19, 0, 32}, {20, 20, 5, 32}, {49.9, 49, 5, 32}, {50, 50, 256, 1}, {128, 128, 256, 1}};
	for (const Case &c : cases)
	{
		target->damagetype = FName("Fire");
		SetLine(line, 190, {6, 2});
		line->dx = c.length;
		line->dy = 0;
		P_SpawnSpecials();
		EXPECT_EQ(target->damageamount, c.damage) << c.length;
		EXPECT_EQ(target->leakydamage, c.leak) << c.length;
		EXPECT_EQ(target->damageinterval, c.interval) << c.length;
		EXPECT_EQ(target->damagetype, NAME_None);
	}

	SetLine(line, 190, {6, 255});
	P_SpawnSpecials();
	// Only the tagged sector gets the sky value, which is the line's index + 1 together with the
	// bit that special 200 also sets.
	EXPECT_EQ(target->sky, (index + 1) | 0x40000000);
	EXPECT_EQ(Grid->Cell(0, 1)->sky, 0);
}

TEST_F(SpawnSpecialsTest, StaticInitLinksSectorsByLineID)
{
	sector_t *control = Grid->Cell(0, 0);
	line_t *controlLine = Grid->Between(control, nullptr);
	line_t *follower = Grid->Between(Grid->Cell(2, 0), nullptr);
	ASSERT_EQ(controlLine->frontsector, control);
	GiveID(controlLine, 5);
	GiveID(follower, 5);
	SetLine(follower, 190, {5, 3, 0, 1});
	// The fourth argument is tried first as 1, then as 0. Set to 1, the control line links
	// nothing. Set to 0, the control sector's floor gains the sector of the other line with ID 5.
	// That line has 1 in its fourth argument, so it stays passive and adds nothing.
	for (int skip : {1, 0})
	{
		SetLine(controlLine, 190, {5, 3, 0, skip});
		P_SpawnSpecials();
		ASSERT_NE(control->e, nullptr);
		EXPECT_EQ(control->e->Linked.Floor.Sectors.Size(), skip ? 0u : 1u) << skip;
	}
	EXPECT_EQ(control->e->Linked.Floor.Sectors[0].Sector, Grid->Cell(2, 0));
}

TEST_F(SpawnSpecialsTest, HeightTransfersAndForcewater)
{
	struct Case
	{
		int bits;
		bool forcewater;
		uint16_t moreflags;
	};
	// Bits 2, 4 and 16 of the second argument pass through unchanged, bit 8 becomes 32, and bit 32
	// becomes 8. forcewater adds 64 only when the 32 from bit 8 is absent.
	const Case cases[] = {
	    {0, false, 0}, {2, false, 2}, {4, false, 4}, {8, false, 32}, {16, false, 16}, {32, false, 8},
	    {62, false, 2 | 4 | 32 | 16 | 8}, {0, true, 64}, {8, true, 32},
	};
	sector_t *target = Grid->Cell(1, 1);
	sector_t *other = Grid->Cell(2, 1);
	Tag(target, 6);
	Tag(other, 6);
	line_t *line = Grid->Between(Grid->Cell(0, 0), nullptr);
	sector_t *control = line->frontsector;
	ASSERT_NE(control->e, nullptr);
	for (const Case &c : cases)
	{
		// Each run of P_SpawnSpecials appends the tagged sectors again, so the list is cleared
		// first so that it holds exactly the two of this case.
		control->MoreFlags = 0;
		control->e->FakeFloor.Sectors.Clear();
		SetForcewater(c.forcewater);
		SetLine(line, 209, {6, c.bits});
		P_SpawnSpecials();
		EXPECT_EQ(control->MoreFlags, c.moreflags) << c.bits << c.forcewater;
		EXPECT_EQ(target->heightsec, control);
		EXPECT_EQ(other->heightsec, control);
		ASSERT_EQ(control->e->FakeFloor.Sectors.Size(), 2u);
		EXPECT_EQ(control->e->FakeFloor.Sectors[0], target);
	}

	// Turned on in a level, at once: but not for a control sector that
	// keeps itself out. Change callbacks run once start-up has enabled
	// them.
	const bool callbacks = FBaseCVar::m_UseCallback;
	FBaseCVar::m_UseCallback = true;
	SetForcewater(false);
	control->MoreFlags = 0;
	// In an intermission, turning forcewater on leaves the control sector alone. The callback only
	// acts in a level.
	gamestate = Intermission;
	SetForcewater(true);
	EXPECT_EQ(control->MoreFlags, 0);
	SetForcewater(false);
	gamestate = InLevel;
	SetForcewater(true);
	EXPECT_EQ(control->MoreFlags, 64);
	SetForcewater(false);
	EXPECT_EQ(control->MoreFlags, 0);
	// 32 is the flag that bit 8 of the line sets, so this sector gains no 64 while forcewater is
	// on.
	control->MoreFlags = 32;
	SetForcewater(true);
	EXPECT_EQ(control->MoreFlags, 32);
	FBaseCVar::m_UseCallback = callbacks;
}

TEST_F(SpawnSpecialsTest, LightTransferLinesAndTheOpenScripts)
{
	sector_t *target = Grid->Cell(1, 1);
	Tag(target, 6);
	line_t *floorLine = Grid->Between(Grid->Cell(0, 0), nullptr);
	line_t *ceilingLine = Grid->Between(Grid->Cell(1, 0), nullptr);
	line_t *wallLine = Grid->Between(Grid->Cell(2, 0), nullptr);
	line_t *wall = Grid->Between(Grid->Cell(1, 1), Grid->Cell(2, 1));
	GiveID(wall, 9);
	floorLine->frontsector->lightlevel = 111;
	ceilingLine->frontsector->lightlevel = 122;
	wallLine->frontsector->lightlevel = 133;
	SetLine(floorLine, 210, {6});
	SetLine(ceilingLine, 211, {6});
	// Only the low byte of the flags.
	SetLine(wallLine, 16, {9, 0x102});
	P_SpawnSpecials();
	EXPECT_EQ(target->planes[sector_t::floor].Light, 111);
	EXPECT_EQ(target->planes[sector_t::ceiling].Light, 122);
	EXPECT_EQ(wall->sidedef[0]->Light, 0);
	EXPECT_EQ(wall->sidedef[1]->Light, 133);
	EXPECT_EQ(ThinkersOf<DLightTransfer>().size(), 2u);
	ASSERT_EQ(ThinkersOf<DWallLightTransfer>().size(), 1u);
	EXPECT_EQ(ThinkersOf<DWallLightTransfer>()[0]->Flags, 2);

	const std::vector<std::string> calls = StandInCalls();
	ASSERT_FALSE(calls.empty());
	EXPECT_EQ(calls.front(), ExpectCall("P_SpawnSpecials"));
	EXPECT_EQ(calls.back(),
	    ExpectCall("FBehavior::StaticStartTypedScripts", int(SCRIPT_Open), static_cast<AActor *>(nullptr), false, 0,
	        false));
}

// P_ResetSectorPortals leaves the two default sky entries in the table, so a portal made by a test
// starts at index 2. Mid gives the midpoint of a line, from which portal displacements are
// measured.
class SectorPortalSpawnTest : public SpawnSpecialsTest
{
protected:
	unsigned Entries() const { return level.sectorPortals.Size(); }
	const FSectorPortal &Entry(int index) const { return level.sectorPortals[unsigned(index)]; }
	static DVector2 Mid(const line_t *line)
	{
		return DVector2(line->v1->x + line->dx / 2, line->v1->y + line->dy / 2);
	}
};

TEST_F(SectorPortalSpawnTest, PortalLinesFindTheirAnchorsAndGiveTheTaggedPlanes)
{
	sector_t *target = Grid->Cell(1, 1);
	sector_t *copyTarget = Grid->Cell(2, 1);
	Tag(target, 5);
	Tag(copyTarget, 8);
	for (sector_t &sector : level.sectors)
		sector.planes[sector_t::floor].alpha = sector.planes[sector_t::ceiling].alpha = 1;
	line_t *portal = Grid->Between(Grid->Cell(0, 0), nullptr);
	line_t *anchor = Grid->Between(Grid->Cell(2, 0), nullptr);
	line_t *copy = Grid->Between(Grid->Cell(1, 0), nullptr);
	// Portal type 0 on plane 0 places the portal on the floors of tag 5. The fifth argument, 51,
	// sets those floors' alpha to 51 / 255 = 0.2. The anchor line for the same tag carries 1 in
	// its fourth argument.
	SetLine(portal, 57, {5, 0, 0, 0, 51});
	SetLine(anchor, 57, {5, 0, 0, 1});
	// Copies the floor portal of tag 5 to the sectors of tag 8.
	SetLine(copy, 57, {8, 1, 0, 5});
	const unsigned before = Entries();
	P_SpawnSpecials();
	ASSERT_EQ(Entries(), before + 1);
	const FSectorPortal &entry = Entry(int(before));
	EXPECT_EQ(entry.mType, SectorPortalPortal);
	EXPECT_EQ(entry.mOrigin, portal->frontsector);
	EXPECT_EQ(entry.mDestination, anchor->frontsector);
	// The displacement runs from the portal line's midpoint to the anchor line's midpoint.
	EXPECT_EQ(entry.mDisplacement, Mid(anchor) - Mid(portal));
	EXPECT_EQ(target->Portals[sector_t::floor], int(before));
	EXPECT_EQ(target->planes[sector_t::floor].alpha, 0.2);
	EXPECT_EQ(target->Portals[sector_t::ceiling], 0);
	// The copy line uses type 1 with 5 in its fourth argument, so the sectors of tag 8 get the
	// same floor entry without a new entry being made.
	EXPECT_EQ(copyTarget->Portals[sector_t::floor], int(before));
	EXPECT_EQ(Grid->Cell(0, 1)->Portals[sector_t::floor], 0);
}

TEST_F(SectorPortalSpawnTest, PortalTypesAndPlanes)
{
	struct Case
	{
		int type, plane;
		bool anchored;
		int kind; // -1: no entry
		bool floor, ceiling;
	};
	// Plane 0 is the floor, 1 the ceiling and 2 both. Types 0 and 6 need an anchor line, while
	// types 3 and 4 make an entry with no destination. An out-of-range plane or an unhandled type
	// leaves the table at its two default entries.
	const Case cases[] = {
	    {0, 1, true, SectorPortalPortal, false, true},
	    {0, 2, true, SectorPortalPortal, true, true},
	    {6, 0, true, SectorPortalLinked, true, false},
	    // Linked on both planes cannot be.
	    {6, 2, true, -1, false, false},
	    // No anchor: nothing.
	    {0, 0, false, -1, false, false},
	    {3, 1, false, SectorPortalPlane, false, true},
	    {4, 0, false, SectorPortalHorizon, true, false},
	    // Planes out of range and unknown types.
	    {0, 3, true, -1, false, false},
	    {0, -1, true, -1, false, false},
	    {3, 7, false, -1, false, false},
	    {4, INT_MIN, false, -1, false, false},
	    {5, 0, false, -1, false, false},
	    {2, 0, false, -1, false, false},
	};
	sector_t *target = Grid->Cell(1, 1);
	Tag(target, 5);
	line_t *portal = Grid->Between(Grid->Cell(0, 0), nullptr);
	line_t *anchor = Grid->Between(Grid->Cell(2, 0), nullptr);
	for (const Case &c : cases)
	{
		P_ResetSectorPortals();
		// Resetting the portal table does not touch the sector's portal indices, so the target's
		// indices are cleared here.
		target->Portals[0] = target->Portals[1] = 0;
		SetLine(portal, 57, {5, c.type, c.plane, 0, 0});
		SetLine(anchor, c.anchored ? 57 : 0, {5, c.type, c.plane, 1});
		P_SpawnSpecials();
		if (c.kind < 0)
		{
			EXPECT_EQ(Entries(), 2u) << c.type << " " << c.plane;
			continue;
		}
		ASSERT_EQ(Entries(), 3u) << c.type << " " << c.plane;
		EXPECT_EQ(Entry(2).mType, c.kind) << c.type;
		EXPECT_EQ(Entry(2).mOrigin, portal->frontsector);
		EXPECT_EQ(Entry(2).mDestination, c.anchored ? anchor->frontsector : nullptr);
		EXPECT_EQ(target->Portals[sector_t::floor], c.floor ? 2 : 0) << c.type << " " << c.plane;
		EXPECT_EQ(target->Portals[sector_t::ceiling], c.ceiling ? 2 : 0) << c.type << " " << c.plane;
	}
}

TEST_F(SectorPortalSpawnTest, OlderSkyViewpointsGiveTheirPortalThroughALineOfTheirSector)
{
	PClassActor *skycam = FixedClass("SkyCamCompat", RUNTIME_CLASS(AActor));
	sector_t *target = Grid->Cell(1, 1);
	Tag(target, 7);
	line_t *line = Grid->Between(Grid->Cell(0, 0), nullptr);
	// A type 2 line on plane 1 gives the ceilings of tag 7 the sky viewpoint of the SkyCamCompat
	// actor standing in the line's front sector.
	SetLine(line, 57, {7, 2, 1});
	AActor *camera = PlaceOf(skycam, Grid->CenterX(0), Grid->CenterY(0));
	P_SpawnSpecials();
	ASSERT_EQ(Entries(), 3u);
	EXPECT_EQ(Entry(2).mType, SectorPortalSkyViewpoint);
	EXPECT_EQ(Entry(2).mSkybox.Get(), camera);
	EXPECT_EQ(target->Portals[sector_t::ceiling], 2);
	EXPECT_EQ(target->Portals[sector_t::floor], 0);

	// One without a sector finds its own, and says so.
	P_ResetSectorPortals();
	target->Portals[sector_t::ceiling] = 0;
	camera->Sector = nullptr;
	FPrintCapture capture;
	// With no sector, P_SpawnSkybox prints a warning, finds the sector at the actor's position,
	// and still gives the portal to the tagged ceiling.
	P_SpawnSkybox(camera);
	EXPECT_EQ(capture.Text(), "Sector not initialized for SkyCamCompat\n");
	EXPECT_EQ(camera->Sector, Grid->Cell(0, 0));
	EXPECT_EQ(target->Portals[sector_t::ceiling], 2);
}

// Stack points pair by equal tid. The upper point stands in the lower sector and gives that
// sector's floor a stacked portal to the sector of the lower point. The lower point gives its own
// sector's ceiling the way back. The two entries name each other as partners, and their
// displacements are opposite.
TEST_F(SectorPortalSpawnTest, StackPointsPairByThingID)
{
	PClassActor *stack = FixedClass("StackPoint", RUNTIME_CLASS(AActor));
	PClassActor *upperClass = FixedClass("UpperStackLookOnly", stack);
	PClassActor *lowerClass = FixedClass("LowerStackLookOnly", stack);
	sector_t *lowerSector = Grid->Cell(0, 0);
	sector_t *upperSector = Grid->Cell(2, 1);
	for (sector_t &sector : level.sectors)
		sector.planes[sector_t::floor].alpha = sector.planes[sector_t::ceiling].alpha = 1;
	AActor *upper = PlaceOf(upperClass, Grid->CenterX(0), Grid->CenterY(0), 3);
	AActor *lower = PlaceOf(lowerClass, Grid->CenterX(2) + 10, Grid->CenterY(1), 3);
	upper->args[0] = 300;
	lower->args[0] = 51;
	upper->special1 = lower->special1 = 9;
	// Another ID pairs with nothing.
	AActor *lonely = PlaceOf(upperClass, Grid->CenterX(1), Grid->CenterY(1), 4);
	ASSERT_EQ(upper->Sector, lowerSector);
	ASSERT_EQ(lower->Sector, upperSector);
	P_SpawnSpecials();

	ASSERT_EQ(Entries(), 4u);
	// Pairing resets special1 on both points to 0.
	EXPECT_EQ(upper->special1, 0);
	EXPECT_EQ(lower->special1, 0);
	EXPECT_EQ(lonely->Sector->Portals[sector_t::floor], 0);
	const int floorEntry = lowerSector->Portals[sector_t::floor];
	const int ceilingEntry = upperSector->Portals[sector_t::ceiling];
	ASSERT_GE(floorEntry, 2);
	ASSERT_GE(ceilingEntry, 2);
	EXPECT_NE(floorEntry, ceilingEntry);
	const FSectorPortal &down = Entry(floorEntry);
	const FSectorPortal &up = Entry(ceilingEntry);
	EXPECT_EQ(down.mType, SectorPortalStacked);
	EXPECT_EQ(down.mOrigin, lowerSector);
	EXPECT_EQ(down.mDestination, upperSector);
	EXPECT_EQ(down.mPartner, ceilingEntry);
	EXPECT_EQ(up.mPartner, floorEntry);
	EXPECT_EQ(down.mDisplacement, lower->pos.XY() - upper->pos.XY());
	EXPECT_EQ(up.mDisplacement, upper->pos.XY() - lower->pos.XY());
	EXPECT_EQ(down.mSkybox.Get(), nullptr);
	EXPECT_EQ(up.mSkybox.Get(), nullptr);
	// Alpha above 254 stays opaque; 51 of 255 is 0.2.
	EXPECT_EQ(lowerSector->planes[sector_t::floor].alpha, 1);
	EXPECT_EQ(upperSector->planes[sector_t::ceiling].alpha, 0.2);
}

} // namespace
