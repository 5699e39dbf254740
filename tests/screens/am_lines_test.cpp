// The automap's lines: the clipper, the colour each kind of level line is
// drawn in at each cheat level, the specials found behind a line, portal
// groups, the grid and the outline of one subsector, read back as pixels of
// a test frame buffer over a generated 2 x 2 grid level.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/g_state.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "player/d_player.h"
#include "maploader/p_blockmap.h"
#include "maploader/p_bsp.h"
#include "mapspecials/p_3dfloors.h"
#include "mapspecials/portal.h"
#include "mapspecials/portal_testing.h"
#include "playsim/playsim_testing.h"
#include "screens/am_map.h"
#include "support/automap_harness.h"

namespace
{

using C = AutomapColorSet;

// Every entry of the frame's set gets its own index: entry i is 100 + i.
constexpr int EntryIndex(int entry)
{
	// Index 0 is what ClearScreen writes, so any pixel of 100 or more names the set entry that
	// drew it, and 0 means nothing was drawn.
	return 100 + entry;
}

// Fixture for a 2 x 2 grid level with a 320 x 200 frame buffer: SetUp marks every line seen, picks
// the wall between the two lower rooms as Target, and gives each colour set entry a distinct
// index; the tests then change one line, sector or setting, draw, and read pixels back.
class AutomapLinesTest : public GridLevelTest
{
protected:
	void SetUp() override
	{
		GridLevelTest::SetUp();
		Harness = std::make_unique<FAutomapHarness>(320, 200, 32);
		GridLevelDesc desc;
		desc.columns = 2;
		desc.rows = 2;
		Load(desc);
		// Starting every line as seen lets each test clear the bit only where it wants the unseen
		// case.
		for (line_t &line : level.lines)
			line.flags |= 0x100; // seen
		// The classification cases change both sides' sectors, and one of them nulls backsector,
		// so Target must start two-sided.
		Target = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
		ASSERT_NE(Target, nullptr);
		ASSERT_NE(Target->backsector, nullptr);
		// Entry i gets index 100 + i and an opaque colour whose low byte is i + 1, so no two
		// entries share an index.
		for (int i = 0; i < C::AM_NUM_COLORS; i++)
			current_colorset[i] = {EntryIndex(i), 0xff000000u | uint32_t(i + 1)};
		current_colorset.showlocks = false;
		// The whole map at half scale in the full-screen window.
		win_x = win_y = 0;
		// The view is the window's size times scale_ftom (320 x 168 by 2 gives 640 x 336), and
		// view_x2 and view_y2 are kept equal to the origin plus size. Example: the target's middle
		// (-172, -136) lands at column (-172 + 320) / 2 = 74 and row 168 - (-136 + 220) / 2 = 126.
		win_w = 320;
		win_h = 168;
		scale_mtof = 0.5;
		scale_ftom = 2;
		view_x = -320;
		view_y = -220;
		view_w = 640;
		view_h = 336;
		view_x2 = view_x + view_w;
		view_y2 = view_y + view_h;
		// Group 0 is the group whose lines are drawn in place; the portal tests change this per
		// case.
		map_portal_group = 0;
		am_showallenabled = false;
	}
	void TearDown() override
	{
		// These are the settings the tests assign; resetting them keeps one test's values out of
		// the next.
		for (FBaseCVar *var : std::initializer_list<FBaseCVar *>{&am_cheat, &am_map_secrets, &am_showtriggerlines,
		         &am_portaloverlay, &am_rotate, &am_showsubsector})
			var->ResetToDefault();
		// The portal tests grow the displacement table to two groups; it goes back to one here.
		Displacements.Reset(1);
		Harness.reset();
		GridLevelTest::TearDown();
	}

	void ClearScreen()
	{
		Harness->Screen->Lock();
		// The buffer is cleared by pitch rows, not width, so the padding at each row's end is
		// zeroed as well.
		memset(Harness->Screen->GetBuffer(), 0, size_t(Harness->Screen->GetPitch()) * 200);
		Harness->Screen->Unlock();
	}

	// The index at the middle of the target line, the wall between the two
	// lower rooms (x -172, y -200 to -72), after the walls pass.
	int TargetPixel(bool allmap = false)
	{
		// Only the walls pass runs on a cleared screen, so a 0 result means the target line was
		// not drawn at all.
		ClearScreen();
		Harness->Screen->Lock();
		AM_drawWalls(allmap);
		Harness->Screen->Unlock();
		return Harness->Pixel(74, 126);
	}

	std::unique_ptr<FAutomapHarness> Harness;
	line_t *Target = nullptr;
};

TEST_F(AutomapLinesTest, TheClipper)
{
	struct Case
	{
		const char *name;
		mline_t line;
		bool accepted;
		fline_t expected;
	};
	// The view: 320 x 168 units from (0, 0) at scale 1.
	const Case cases[] = {
	    {"vertical through the window", {{100, -50}, {100, 300}}, true, {{100, 167}, {100, 0}}},
	    {"across a corner", {{-10, -10}, {330, 178}}, true, {{8, 167}, {311, 0}}},
	    {"all to the left", {{-100, 10}, {-50, 100}}, false, {}},
	    {"all above", {{10, 200}, {300, 400}}, false, {}},
	    {"ten million units out on both sides", {{-1e7, 84}, {1e7, 84}}, true, {{0, 84}, {319, 84}}},
	    {"ten million units out on a diagonal", {{-1e7, -1e7}, {1e7, 1e7}}, true, {{0, 167}, {167, 0}}},
	    {"inside", {{10, 10}, {20, 30}}, true, {{10, 158}, {20, 138}}},
	};
	// At scale 1 from (0, 0), map x equals pixel x and rows count down from the top: the inside
	// point (10, 10) becomes (10, 158).
	view_x = view_y = 0;
	view_w = view_x2 = 320;
	view_h = view_y2 = 168;
	scale_mtof = scale_ftom = 1;
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		mline_t ml = c.line;
		fline_t fl = {};
		// A wrong accept or reject stops the case here, before fl is read.
		ASSERT_EQ(AM_clipMline(&ml, &fl), c.accepted);
		// A rejected line leaves fl with no checked meaning, so only accepted lines are compared.
		if (!c.accepted)
			continue;
		EXPECT_EQ(fl.a.x, c.expected.a.x);
		EXPECT_EQ(fl.a.y, c.expected.a.y);
		EXPECT_EQ(fl.b.x, c.expected.b.x);
		EXPECT_EQ(fl.b.y, c.expected.b.y);
	}
}

TEST_F(AutomapLinesTest, TheLineDrawerOffsetsByTheWindow)
{
	view_x = view_y = 0;
	view_w = view_x2 = 200;
	view_h = view_y2 = 100;
	scale_mtof = scale_ftom = 1;
	// The window is moved to (10, 20). The map line at y 50 lies 50 rows above the window's bottom
	// (row 100), so it lands on row 20 + 50 = 70 and spans columns 10 to 209.
	win_x = 10;
	win_y = 20;
	win_w = 200;
	win_h = 100;
	ClearScreen();
	mline_t ml = {{0, 50}, {199, 50}};
	Harness->Screen->Lock();
	AM_drawMline(&ml, {77, 0xff000000u});
	Harness->Screen->Unlock();
	EXPECT_EQ(Harness->Pixel(10, 70), 77);
	EXPECT_EQ(Harness->Pixel(209, 70), 77);
	// The columns just outside both ends stay clear, so the line was neither lengthened nor cut
	// short.
	EXPECT_EQ(Harness->Pixel(9, 70), 0);
	EXPECT_EQ(Harness->Pixel(210, 70), 0);
	// An unset colour passes -1 and -1, which the canvas maps to its fixed
	// entry, as it does for a pixel.
	Harness->Screen->Lock();
	// Filling with 200 first means both the unset-colour line and the reference pixel must
	// overwrite the background to match each other.
	memset(Harness->Screen->GetBuffer(), 200, size_t(Harness->Screen->GetPitch()) * 200);
	AM_drawMline(&ml, AMColor{});
	screen->DrawPixel(0, 0, -1, uint32_t(-1));
	Harness->Screen->Unlock();
	EXPECT_EQ(Harness->Pixel(50, 70), Harness->Pixel(0, 0));
	EXPECT_NE(Harness->Pixel(50, 70), 200);
}

TEST_F(AutomapLinesTest, ClassificationOfEachLineKind)
{
	// A case with None expects pixel 0, meaning nothing was drawn.
	constexpr int None = -1;
	struct Case
	{
		const char *name;
		void (*arrange)(line_t &line);
		// The entry drawn at am_cheat 0, 1 and 4, or None.
		int cheat0, cheat1, cheat4;
	};
	const Case cases[] = {
	    {"two-sided with nothing different", [](line_t &) {}, None, C::TSWallColor, None},
	    {"floor step", [](line_t &l) { l.backsector->floorplane.D -= 8; }, C::FDWallColor, C::FDWallColor,
	        C::FDWallColor},
	    {"ceiling step", [](line_t &l) { l.backsector->ceilingplane.D += 8; }, C::CDWallColor, C::CDWallColor,
	        C::CDWallColor},
	    {"one-sided", [](line_t &l) { l.backsector = nullptr; }, C::WallColor, C::WallColor, C::WallColor},
	    {"secret door", [](line_t &l) { l.flags |= 0x20; }, C::WallColor, C::SecretWallColor, C::SecretWallColor},
	    {"teleporter", [](line_t &l) { l.special = 70; l.activation = 0x1; }, C::IntraTeleportColor,
	        C::IntraTeleportColor, C::IntraTeleportColor},
	    {"teleporter the monsters use only", [](line_t &l) { l.special = 70; l.activation = 0x4; }, None,
	        C::TSWallColor, None},
	    {"exit", [](line_t &l) { l.special = 243; l.activation = 0x2; }, C::InterTeleportColor,
	        C::InterTeleportColor, C::InterTeleportColor},
	    {"locked door", [](line_t &l) { l.special = 13; l.activation = 0x2; l.args[3] = 2; }, C::LockedColor,
	        C::LockedColor, C::LockedColor},
	    {"animated door without a lock", [](line_t &l) { l.special = 14; l.activation = 0x2; }, None,
	        C::TSWallColor, None},
	    {"animated door with lock 3", [](line_t &l) { l.special = 14; l.activation = 0x2; l.args[3] = 3; },
	        C::LockedColor, C::LockedColor, C::LockedColor},
	    {"lock number of the line", [](line_t &l) { l.locknumber = 9; }, C::LockedColor, C::LockedColor,
	        C::LockedColor},
	    {"found secret sector", [](line_t &l) { l.backsector->Flags |= SECF_WASSECRET; }, C::SecretSectorColor,
	        C::SecretSectorColor, C::SecretSectorColor},
	    {"unfound secret sector at setting 1",
	        [](line_t &l) { l.backsector->Flags |= SECF_WASSECRET | SECF_SECRET; }, None, C::TSWallColor, None},
	    {"hidden line", [](line_t &l) { l.flags |= 0x80; }, None, C::TSWallColor, None},
	    {"hidden wall", [](line_t &l) { l.flags |= 0x80; l.backsector = nullptr; }, None, C::WallColor, None},
	};
	for (const Case &c : cases)
	{
		// Level 0 is play, 1 shows every line, and 4 is compared against both. In the cases, a
		// line with nothing of its own is drawn only at 1.
		const int cheats[] = {0, 1, 4};
		const int expected[] = {c.cheat0, c.cheat1, c.cheat4};
		for (int i = 0; i < 3; i++)
		{
			SCOPED_TRACE(testing::Message() << c.name << " at am_cheat " << cheats[i]);
			// The back pointer is kept apart because the one-sided cases null it on Target.
			sector_t *back = Target->backsector;
			const line_t savedLine = *Target;
			const sector_t savedFront = *Target->frontsector, savedBack = *back;
			c.arrange(*Target);
			am_cheat = cheats[i];
			EXPECT_EQ(TargetPixel(), expected[i] == None ? 0 : EntryIndex(expected[i]));
			*Target = savedLine;
			back->floorplane = savedBack.floorplane;
			back->ceilingplane = savedBack.ceilingplane;
			back->Flags = savedBack.Flags;
			Target->frontsector->Flags = savedFront.Flags;
		}
	}
}

TEST_F(AutomapLinesTest, SettingsThatChangeAClass)
{
	struct Case
	{
		const char *name;
		void (*arrange)(line_t &line);
		int expected; // the entry, or -1 for nothing drawn
	};
	const Case cases[] = {
	    {"unseen, not revealed", [](line_t &l) { l.flags &= ~0x100u; }, -1},
	    {"unfound secret at setting 2",
	        [](line_t &l) { am_map_secrets = 2; l.backsector->Flags |= SECF_WASSECRET | SECF_SECRET; },
	        C::UnexploredSecretColor},
	    {"front unfound at setting 2 before a found back",
	        [](line_t &l) {
		        am_map_secrets = 2;
		        l.frontsector->Flags |= SECF_WASSECRET | SECF_SECRET;
		        l.backsector->Flags |= SECF_WASSECRET;
	        },
	        C::UnexploredSecretColor},
	    {"unfound secret behind a secret line at setting 2",
	        [](line_t &l) {
		        am_map_secrets = 2;
		        l.flags |= 0x20;
		        l.backsector->Flags |= SECF_WASSECRET | SECF_SECRET;
	        },
	        C::WallColor},
	    {"found secret at setting 0", [](line_t &l) { am_map_secrets = 0; l.backsector->Flags |= SECF_WASSECRET; },
	        -1},
	    {"secret sector colour unset",
	        [](line_t &l) {
		        current_colorset[C::SecretSectorColor] = {};
		        l.backsector->Flags |= SECF_WASSECRET;
		        l.backsector->floorplane.D -= 8;
	        },
	        C::FDWallColor},
	    {"teleporter without its colour, locked",
	        [](line_t &l) {
		        current_colorset[C::IntraTeleportColor] = {};
		        l.special = 70;
		        l.activation = 0x1;
		        l.locknumber = 4;
	        },
	        C::LockedColor},
	    {"door open as a trigger at 1", [](line_t &l) { am_showtriggerlines = 1; l.special = 11; l.activation = 2; },
	        -1},
	    {"door open as a trigger at 2", [](line_t &l) { am_showtriggerlines = 2; l.special = 11; l.activation = 2; },
	        C::SpecialWallColor},
	    {"floor mover as a trigger at 1", [](line_t &l) { am_showtriggerlines = 1; l.special = 20; l.activation = 1; },
	        C::SpecialWallColor},
	    {"trigger colour unset",
	        [](line_t &l) {
		        current_colorset[C::SpecialWallColor] = {};
		        am_showtriggerlines = 2;
		        l.special = 20;
		        l.activation = 1;
	        },
	        -1},
	    {"special unknown to the table", [](line_t &l) { am_showtriggerlines = 2; l.special = 9999; l.activation = 1; },
	        -1},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		const line_t savedLine = *Target;
		// These are the only fields any arrange function changes. The colour set is saved too,
		// because some cases blank an entry to show which class the line falls to next.
		const uint32_t frontFlags = Target->frontsector->Flags, backFlags = Target->backsector->Flags;
		const secplane_t floor = Target->backsector->floorplane;
		const AutomapColorSet savedSet = current_colorset;
		c.arrange(*Target);
		EXPECT_EQ(TargetPixel(), c.expected < 0 ? 0 : EntryIndex(c.expected));
		*Target = savedLine;
		Target->frontsector->Flags = frontFlags;
		Target->backsector->Flags = backFlags;
		Target->backsector->floorplane = floor;
		current_colorset = savedSet;
		// Some cases assign these settings inside arrange, so they are reset after every case.
		am_map_secrets.ResetToDefault();
		am_showtriggerlines.ResetToDefault();
	}
}

TEST_F(AutomapLinesTest, UnseenLinesOfARevealedLevel)
{
	Target->flags &= ~0x100u;
	// Without allmap, a line whose seen bit is clear is not drawn.
	EXPECT_EQ(TargetPixel(false), 0);
	// With allmap it is drawn in NotSeenColor.
	EXPECT_EQ(TargetPixel(true), EntryIndex(C::NotSeenColor));
	// Not on the map: revealed only where hidden lines may be shown.
	Target->flags |= 0x80;
	EXPECT_EQ(TargetPixel(true), 0);
	am_showallenabled = true;
	EXPECT_EQ(TargetPixel(true), EntryIndex(C::NotSeenColor));
	// Seen and hidden, with the allowance: classified like any other line.
	Target->flags |= 0x100;
	Target->backsector->floorplane.D -= 8;
	EXPECT_EQ(TargetPixel(false), EntryIndex(C::FDWallColor));
	// The floor step is undone, since the fixture shares the sector with later checks in this
	// test.
	Target->backsector->floorplane.D += 8;
}

TEST_F(AutomapLinesTest, SectorActionsBehindALine)
{
	struct Case
	{
		const char *name;
		bool front;          // the chain of the front sector, else the back one
		int activation;      // the actions' health
		bool friendlyFirst;  // the first action is FRIENDLY
		bool oneSided;
		bool teleport;
	};
	const Case cases[] = {
	    {"front, used", true, 0x20, false, false, true},
	    {"front, crossed, two-sided", true, 0x1, false, false, true},
	    {"front, crossed, one-sided", true, 0x1, false, true, false},
	    {"front, used on the floor, one-sided", true, 0x10, false, true, true},
	    {"back, any activation", false, 0x1, false, false, true},
	    {"only a friendly one", true, 0x20, true, false, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		sector_t *sector = c.front ? Target->frontsector : Target->backsector;
		sector_t *savedBack = Target->backsector;
		// The two actors form a chain through tracer, headed by the sector's SecActTarget. The
		// teleport is the second link unless the first is friendly, so the walk must pass the
		// first actor to find it.
		AActor *first = Place(-250, -150);
		AActor *second = Place(-250, -140);
		first->special = c.friendlyFirst ? 70 : 80; // a teleport, or a script
		// The actions' health carries the activation bits the cases vary.
		first->health = c.activation;
		if (c.friendlyFirst)
			first->flags |= MF_FRIENDLY;
		second->special = c.friendlyFirst ? 80 : 70;
		second->health = c.activation;
		first->tracer = second;
		sector->SecActTarget = first;
		// Nulling backsector makes Target one-sided for this case only; it is restored two lines
		// on.
		if (c.oneSided)
			Target->backsector = nullptr;
		EXPECT_EQ(AM_isTeleportBoundary(*Target), c.teleport);
		Target->backsector = savedBack;
		// The chain is unhooked so the next case starts from a sector without actions.
		sector->SecActTarget = nullptr;
	}
	// A destroyed link ends the walk and is cleared.
	AActor *gone = Place(-250, -150);
	gone->special = 70;
	gone->health = 0x20;
	Target->frontsector->SecActTarget = gone;
	gone->Destroy();
	EXPECT_FALSE(AM_isTeleportBoundary(*Target));
	EXPECT_EQ(Target->frontsector->SecActTarget.Get(), nullptr);
}

TEST_F(AutomapLinesTest, LockNumbers)
{
	struct Case
	{
		int special, args[5], locknumber;
		bool locked;
		int lock;
	};
	// The lock comes from a different argument by special: arg 3 for 13 and 14, arg 2 for 158, arg
	// 4 for 83, 85 and 202. A nonzero locknumber wins over the argument, as 12 over 5 shows; zero
	// in the argument means no lock; 70 never locks.
	const Case cases[] = {
	    {13, {0, 0, 0, 5, 0}, 0, true, 5},
	    {14, {0, 0, 0, 6, 0}, 0, true, 6},
	    {14, {0, 0, 0, 0, 0}, 0, false, 0},
	    {158, {0, 0, 7, 0, 0}, 0, true, 7},
	    {158, {0, 0, 0, 0, 0}, 0, false, 0},
	    {83, {0, 0, 0, 0, 8}, 0, true, 8},
	    {85, {0, 0, 0, 0, 9}, 0, true, 9},
	    {202, {0, 0, 0, 0, 10}, 0, true, 10},
	    {202, {0, 0, 0, 0, 0}, 0, false, 0},
	    {13, {0, 0, 0, 5, 0}, 12, true, 12},
	    {70, {0, 0, 0, 0, 0}, 0, false, 0},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << "special " << c.special << " lock " << c.locknumber);
		const line_t saved = *Target;
		Target->special = c.special;
		Target->activation = 0x2;
		for (int i = 0; i < 5; i++)
			Target->args[i] = c.args[i];
		Target->locknumber = c.locknumber;
		// The lock value is compared only when the line counts as locked.
		int lock = 0;
		EXPECT_EQ(AM_isLockBoundary(*Target, &lock), c.locked);
		if (c.locked)
		{
			EXPECT_EQ(lock, c.lock);
		}
		*Target = saved;
	}
}

TEST_F(AutomapLinesTest, ThreeDFloorEdges)
{
	sector_t model1, model2;
	F3DFloor a, b, c;
	// a and b share a model and flags and count as the same floor on both sides; c differs only in
	// its model.
	a.flags = b.flags = F3D_EXISTS | F3D_SOLID;
	a.alpha = b.alpha = c.alpha = 255;
	a.model = b.model = &model1;
	c.flags = F3D_EXISTS | F3D_SOLID;
	c.model = &model2;
	// The sectors' lists are filled per case with pointers to these local floors.
	TArray<F3DFloor *> &front = Target->frontsector->e->XFloor.ffloors;
	TArray<F3DFloor *> &back = Target->backsector->e->XFloor.ffloors;
	struct Case
	{
		const char *name;
		std::vector<F3DFloor *> front, back;
		bool edge;
	};
	// Each variant copies a and changes one thing: alpha 0, a cleared exists flag, or an extra
	// flag.
	F3DFloor hidden = a;
	hidden.alpha = 0;
	F3DFloor gone = a;
	gone.flags &= ~F3D_EXISTS;
	F3DFloor otherFlags = a;
	otherFlags.flags |= F3D_DRAWPLANES;
	const Case cases[] = {
	    {"none", {}, {}, false},
	    {"the same model and flags", {&a}, {&b}, false},
	    {"only in front", {&a}, {}, true},
	    {"another model", {&a}, {&c}, true},
	    {"other flags", {&a}, {&otherFlags}, true},
	    {"an unseen one does not count", {&a, &hidden}, {&b}, false},
	    {"a gone one does not count", {&gone}, {}, false},
	};
	for (const Case &k : cases)
	{
		SCOPED_TRACE(k.name);
		front.Clear();
		back.Clear();
		for (F3DFloor *f : k.front)
			front.Push(f);
		for (F3DFloor *f : k.back)
			back.Push(f);
		// The check and the drawing must agree: an edge shows in EFWallColor, and no edge draws
		// nothing.
		EXPECT_EQ(AM_Check3DFloors(Target), k.edge);
		EXPECT_EQ(TargetPixel(), k.edge ? EntryIndex(C::EFWallColor) : 0);
	}
	// The lists hold pointers to locals of this test, so they are emptied before it returns.
	front.Clear();
	back.Clear();
}

TEST_F(AutomapLinesTest, PortalGroupsAreDrawnDisplacedInTheirColour)
{
	// The upper right room is group 1, seen 40 units to the right from
	// group 0. Its right wall (x -44, y -72 to 56) is at pixel column 138;
	// moved, at 158.
	Displacements.Reset(2);
	// Row 62 is the wall's middle height -8: 168 - (-8 + 220) / 2 = 62.
	Displacements(1, 0).offset = DVector2(40., 0.);
	Grid->Cell(1, 1)->PortalGroup = 1;
	struct Case
	{
		bool overlay;
		int group; // map_portal_group
		int at138, at158;
	};
	// With the overlay, group 1's wall appears only at its shifted place; without it, only at its
	// own place. Both times it is in PortalColor. Viewed from group 1 itself, it is an ordinary
	// wall in place.
	const Case cases[] = {
	    {true, 0, 0, EntryIndex(C::PortalColor)},
	    {false, 0, EntryIndex(C::PortalColor), 0},
	    {true, 1, EntryIndex(C::WallColor), 0},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << "overlay " << c.overlay << " group " << c.group);
		am_portaloverlay = c.overlay;
		map_portal_group = c.group;
		TargetPixel();
		EXPECT_EQ(Harness->Pixel(138, 62), c.at138);
		EXPECT_EQ(Harness->Pixel(158, 62), c.at158);
	}
	// The room goes back to group 0 for later tests.
	Grid->Cell(1, 1)->PortalGroup = 0;
}

TEST_F(AutomapLinesTest, LinkedPortalsSetUpFromTheirLines)
{
	// Three rooms walled off from each other in a row: x -300 to -172,
	// -172 to -44 and -44 to 84, y -200 to -72. The first room's west wall
	// and the third room's east wall are a linked pair, so the third room is
	// seen beyond the first one's west wall: its north wall's middle (20,
	// -72) appears at (-364, -72).
	Grid.reset();
	// The old grid is dropped before the row level is loaded.
	Load(WalledRow(3));
	P_ClearPortals();
	line_t *west = WallOf(*Grid, 0, 0, Side::West), *east = WallOf(*Grid, 2, 0, Side::East);
	ASSERT_NE(west, nullptr);
	ASSERT_NE(east, nullptr);
	// Each line's portal special names the other's ID, so the pair links both ways.
	GiveLineIDs({{west, 1}, {east, 2}});
	SetPortalSpecial(west, 2, LinePortalLinked);
	SetPortalSpecial(east, 1, LinePortalLinked);
	P_SpawnLinePortal(west);
	P_SpawnLinePortal(east);
	// Finalizing assigns the portal groups; the two end rooms must end up in different ones.
	P_FinalizePortals();
	const int near = Grid->Cell(0, 0)->PortalGroup, far = Grid->Cell(2, 0)->PortalGroup;
	ASSERT_NE(near, far);
	// The reload replaced the lines, so they are marked seen again.
	for (line_t &line : level.lines)
		line.flags |= 0x100;
	// The window shows x -500 to 140 at half scale: (-364, -72) is pixel
	// (68, 94), (20, -72) pixel (260, 94).
	view_x = -500;
	view_x2 = view_x + view_w;
	struct Case
	{
		bool overlay;
		int group;
		int seenThrough, atItsPlace;
	};
	const Case cases[] = {
	    {true, near, EntryIndex(C::PortalColor), 0},
	    {false, near, 0, EntryIndex(C::PortalColor)},
	    {true, far, 0, EntryIndex(C::WallColor)},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << "overlay " << c.overlay << " group " << c.group);
		am_portaloverlay = c.overlay;
		map_portal_group = c.group;
		TargetPixel();
		EXPECT_EQ(Harness->Pixel(68, 94), c.seenThrough);
		EXPECT_EQ(Harness->Pixel(260, 94), c.atItsPlace);
		if (c.overlay && c.group == near)
			Harness->SavePng("portal_overlay");
	}
	// Both the portals and the portal blockmap are cleared so no links outlive the level.
	P_ClearPortals();
	PortalBlockmap.Clear();
}

TEST_F(AutomapLinesTest, TheGridFollowsTheBlockmapOrigin)
{
	ClearScreen();
	Harness->Screen->Lock();
	AM_drawGrid(current_colorset[C::GridColor]);
	Harness->Screen->Unlock();
	// The first grid column right of the view's left edge.
	double x = bmaporgx;
	while (x < view_x)
		x += 128;
	while (x - 128 >= view_x)
		x -= 128;
	const int column = int(scale_mtof * (x - view_x));
	EXPECT_EQ(Harness->Pixel(column, 100), EntryIndex(C::GridColor)) << "column " << column;
	// The next column is clear, so the grid line is one pixel wide.
	EXPECT_EQ(Harness->Pixel(column + 1, 100), 0);
	double y = bmaporgy;
	while (y < view_y)
		y += 128;
	// The first horizontal grid line at or above view_y, turned into a row counted down from the
	// window's top (168).
	const int row = int(168 - scale_mtof * (y - view_y));
	EXPECT_EQ(Harness->Pixel(5, row), EntryIndex(C::GridColor)) << "row " << row;
}

TEST_F(AutomapLinesTest, TheOutlineOfOneSubsector)
{
	// The outline is drawn in the palette index nearest to yellow, so pixels are counted against
	// that index.
	const int yellow = Harness->Nearest(0xffff00);
	struct Case
	{
		int subsector;
		bool drawn;
	};
	// Numbers below 0 and at numsubsectors or above draw nothing; the first and last subsectors
	// are drawn.
	for (const Case &c : {Case{-1, false}, Case{0, true}, Case{numsubsectors - 1, true}, Case{numsubsectors, false}})
	{
		SCOPED_TRACE(c.subsector);
		am_showsubsector = c.subsector;
		ClearScreen();
		Harness->Screen->Lock();
		AM_showSS();
		Harness->Screen->Unlock();
		int count = 0;
		// Only the window's 168 rows are counted.
		for (int y = 0; y < 168; y++)
			for (int x = 0; x < 320; x++)
				count += Harness->Pixel(x, y) == yellow;
		if (c.drawn)
		{
			EXPECT_GT(count, 4 * 60); // four sides of 64 pixels
		}
		else
		{
			EXPECT_EQ(count, 0);
		}
	}
}

TEST_F(AutomapLinesTest, RotatedWallsTurnAboutTheViewCentre)
{
	// Facing east with the map turned: the vertical target wall lies across.
	AActor *camera = Place(-172, -136);
	camera->angle = DAngle(0.);
	players[consoleplayer].camera = camera;
	am_rotate = 1;
	// The view is centred on the camera: 640 / 2 = 320 and 336 / 2 = 168 units before it.
	view_x = -172 - 320;
	view_y = -136 - 168;
	view_x2 = view_x + view_w;
	view_y2 = view_y + view_h;
	// The floor step gives the wall a colour that is drawn at every cheat level.
	Target->backsector->floorplane.D -= 8;
	TargetPixel();
	const int fd = EntryIndex(C::FDWallColor);
	// The view centre is the wall's middle, at pixel (160, 84).
	EXPECT_EQ(Harness->Pixel(160, 84), fd);
	// The pixel 20 columns right of the centre is on the wall, and the one 20 rows below is not,
	// so the vertical wall was turned to lie across the screen.
	EXPECT_EQ(Harness->Pixel(180, 84), fd) << "across";
	EXPECT_NE(Harness->Pixel(160, 104), fd) << "not along";
	Harness->SavePng("rotated");
	// The step and the camera are undone for later tests.
	Target->backsector->floorplane.D += 8;
	players[consoleplayer].camera = nullptr;
}

} // namespace
