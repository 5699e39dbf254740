// Wall decals on generated levels: the wall part they stick to, their place
// along the side, the side's list, the look a template gives, spreading
// round corners and pillars, the impact decal limit, lower decals, the
// placing paths (scripts, sprays, map decal things) and the console
// commands.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "combat/a_decalactor.h"
#include "combat/a_decalanim.h"
#include "combat/a_decals.h"
#include "combat/decallib.h"
#include "combat/p_effects.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "core/i_error.h"
#include "gameflow/g_level.h"
#include "gameflow/g_mapbackup.h"
#include "gameflow/g_players.h"
#include "maploader/p_setup.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_3dfloors.h"
#include "network/d_net.h"
#include "network/d_protocol.h"
#include "objects/serializer.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/playsim_testing.h"
#include "support/compressed_text.h"
#include "support/decal_probe.h"
#include "support/developer_level.h"
#include "support/print_capture.h"
#include "support/texture_builder.h"
#include "support/world_standins.h"

// Tests change these global cvars; TearDown puts back 1024 and true.
EXTERN_CVAR(Int, cl_maxdecals)
EXTERN_CVAR(Bool, cl_spreaddecals)

namespace
{

class DecalTest : public GridLevelTest
{
protected:
	void TearDown() override
	{
		// Callbacks are turned off again before the defaults are restored, because the impact
		// limit test turns them on to make cl_maxdecals act as soon as it is assigned.
		FBaseCVar::DisableCallbacks();
		gamestate = Startup;
		DestroyTestDecals();
		DecalLibrary.Clear();
		cl_maxdecals = 1024;
		cl_spreaddecals = true;
		GridLevelTest::TearDown();
	}

	// A decal picture; the level must be loaded first.
	static FTextureID Picture(const char *name, int width, int leftoffset = 0, bool nodecals = false)
	{
		// Each picture is 8 high. leftoffset is the origin's distance from the left edge, which
		// the spreading tests use to work out how far a decal hangs over a corner. nodecals makes
		// a wall with this texture refuse impact decals.
		auto *texture = new FTestTexture(name, TEXUSE_Decal, width, 8);
		texture->OffsetX = int16_t(leftoffset);
		texture->NoDecals = nodecals;
		return TexMan.AddTexture(texture);
	}
	static FTextureID Wall() { return TexMan.CheckForTexture("WALL", TEXUSE_Wall); }

	// Two cells side by side: the west one floor 0 and ceiling 128, the
	// east one floor 32 and ceiling 96, joined by a two-sided line.
	void LoadStep()
	{
		GridLevelDesc desc;
		desc.columns = 2;
		desc.rows = 1;
		desc.heights = {{0, 128}, {32, 96}};
		Load(desc);
		Grid->MarkTwoSided();
	}
	// One room of one cell, each wall's neighbours the walls round its
	// corners.
	void LoadRoom(int16_t size = 256)
	{
		GridLevelDesc desc;
		desc.columns = desc.rows = 1;
		desc.cellsize = size;
		Load(desc);
		// Building the side loops fills each side's LeftNeighbour and RightNeighbour, which
		// spreading walks.
		P_BuildSideLoops(true);
	}

	static side_t *Facing(line_t *line, const sector_t *sector)
	{
		// This assumes the line borders the sector: any other sector gets sidedef[1].
		return line->sidedef[0]->sector == sector ? line->sidedef[0] : line->sidedef[1];
	}
	// The point at that fraction of the side from its left end.
	static DVector2 Along(const side_t *side, double fraction)
	{
		// The back side's left end is v2, because the back is seen from the opposite side. So a
		// fraction of 0.25 on the back is 0.75 of the way from v1.
		const bool front = side->linedef->sidedef[0] == side;
		const vertex_t *l = front ? side->linedef->v1 : side->linedef->v2;
		const vertex_t *r = front ? side->linedef->v2 : side->linedef->v1;
		return DVector2(l->x + (r->x - l->x) * fraction, l->y + (r->y - l->y) * fraction);
	}
	static std::vector<DBaseDecal *> ListOf(const side_t *side)
	{
		std::vector<DBaseDecal *> list;
		// The list from FirstDecal along WallNext is the side's order, oldest first in the tests
		// below.
		for (DBaseDecal *decal = side->FirstDecal; decal != nullptr; decal = decal->WallNext)
			list.push_back(decal);
		return list;
	}
	static int CountIn(int statnum)
	{
		int count = 0;
		// Impact decals are counted in STAT_AUTODECAL and permanent ones in STAT_DECAL.
		FThinkerIterator it(RUNTIME_CLASS(DBaseDecal), statnum);
		while (it.Next() != nullptr)
			count++;
		return count;
	}
};

// Heights become relative to the plane the wall part is pegged to. The one-sided middle part uses
// the ceiling 128, or the floor 0 when lower-unpegged. The lower part uses the back floor 32, or
// the front ceiling 128 when lower-unpegged. The upper part uses the back ceiling 96, or the front
// ceiling 128 when upper-unpegged. Between the back planes there is no part, so the texture is
// invalid and nothing else changes.
TEST_F(DecalTest, StickingPicksTheWallPartAndMakesTheHeightRelativeToIt)
{
	LoadStep();
	line_t *step = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
	ASSERT_NE(step, nullptr);
	side_t *twoSided = Facing(step, Grid->Cell(0, 0));
	line_t *outer = Grid->Between(Grid->Cell(0, 0), nullptr);
	ASSERT_NE(outer, nullptr);
	side_t *oneSided = outer->sidedef[0];
	for (int part : {side_t::top, side_t::mid, side_t::bottom})
		twoSided->SetTexture(part, Wall());
	struct Case
	{
		const char *what;
		side_t *side;
		uint32_t lineflags;
		double z;
		uint32_t flags;
		double relz;
		bool usable;
	} cases[] = {
	    {"one-sided", oneSided, 0, 50., 0x0300, 50. - 128., true},
	    {"one-sided lower-unpegged", oneSided, 0x10, 50., 0x0300, 50., true},
	    {"below the back floor", twoSided, 0, 10., 0x0E00, 10. - 32., true},
	    {"at the back floor", twoSided, 0, 32., 0x0E00, 0., true},
	    {"below, lower-unpegged", twoSided, 0x10, 10., 0x0E00, 10. - 128., true},
	    {"above the back ceiling", twoSided, 0, 100., 0x0500, 100. - 96., true},
	    {"above, upper-unpegged", twoSided, 0x8, 100., 0x0500, 100. - 128., true},
	    {"between the back planes", twoSided, 0, 50., 0, 50., false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		// Bits 0x18 are cleared first so that each case has only its own unpegging.
		c.side->linedef->flags = (c.side->linedef->flags & ~0x18u) | c.lineflags;
		const DVector2 at = Along(c.side, 0.25);
		auto *decal = new DBaseDecal(c.z);
		const FTextureID tex = decal->StickToWall(c.side, at.X, at.Y, nullptr);
		EXPECT_EQ(tex.isValid(), c.usable);
		EXPECT_EQ(decal->RenderFlags, c.flags);
		EXPECT_EQ(decal->Z, c.relz);
		EXPECT_EQ(decal->Side, c.side);
		EXPECT_EQ(decal->LeftDistance, c.usable ? 0.25 : 0.);
		// GetRealZ undoes the offset in every case; for example, 50 - 128 = -78 gives back 50.
		EXPECT_EQ(decal->GetRealZ(c.side), c.z);
		decal->Destroy();
	}
	// Destroy unlinked each decal, so both lists end empty.
	EXPECT_EQ(twoSided->FirstDecal, nullptr);
	EXPECT_EQ(oneSided->FirstDecal, nullptr);
}

// On a 3D floor's side, the floor's flags choose the part: the side's upper or lower texture, or
// else the master line's middle. The height is relative to the model's ceiling 96, or to its floor
// 32 when lower-unpegged. The decal's Sector becomes the model.
TEST_F(DecalTest, OnAThreeDFloorsSideTheFloorNamesThePart)
{
	LoadStep();
	line_t *step = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
	side_t *side = Facing(step, Grid->Cell(0, 0));
	line_t *master = Grid->Between(Grid->Cell(0, 0), nullptr);
	const FTextureID upper = Picture("UPPER", 8), lower = Picture("LOWER", 8);
	side->SetTexture(side_t::top, upper);
	side->SetTexture(side_t::bottom, lower);
	// The model's floor texture height is 32, its ceiling's 96.
	F3DFloor ffloor;
	ffloor.model = Grid->Cell(1, 0);
	ffloor.master = master;
	struct Case
	{
		const char *what;
		uint32_t flags;
		uint32_t lineflags;
		FTextureID part;
		double relz;
	} cases[] = {
	    {"the side's upper texture", F3D_SIDEUPPER, 0, upper, 50. - 96.},
	    {"the side's lower texture", F3D_SIDELOWER, 0, lower, 50. - 96.},
	    {"the master line's middle texture", 0, 0, Wall(), 50. - 96.},
	    {"lower-unpegged", 0, 0x10, Wall(), 50. - 32.},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		ffloor.flags = c.flags;
		step->flags = (step->flags & ~0x18u) | c.lineflags;
		const DVector2 at = Along(side, 0.5);
		auto *decal = new DBaseDecal(50.);
		EXPECT_EQ(decal->StickToWall(side, at.X, at.Y, &ffloor), c.part);
		EXPECT_EQ(decal->RenderFlags, 0x0B00u);
		EXPECT_EQ(decal->Sector, ffloor.model);
		EXPECT_EQ(decal->Z, c.relz);
		EXPECT_EQ(decal->LeftDistance, 0.5);
		decal->Destroy();
	}
}

TEST_F(DecalTest, AWallPartWithoutAUsableTextureCarriesNothing)
{
	LoadRoom();
	side_t *wall = Grid->Between(Grid->Cell(0, 0), nullptr)->sidedef[0];
	const DVector2 at = Along(wall, 0.5);
	struct Case
	{
		const char *what;
		FTextureID tex;
	} cases[] = {
	    {"no texture", FTextureID(0)},
	    {"outside the table", FTextureID(100000)},
	    {"marked NoDecals", Picture("NODECALS", 8, 0, true)},
	};
	// The three cases are no texture, an id past the texture table, and a texture marked NoDecals;
	// each makes StickToWall return an invalid id.
	for (const Case &c : cases)
	{
		wall->SetTexture(side_t::mid, c.tex);
		auto *decal = new DBaseDecal(64.);
		EXPECT_FALSE(decal->StickToWall(wall, at.X, at.Y, nullptr).isValid()) << c.what;
		decal->Destroy();
	}
}

// The same point a quarter of the way from v1 is 0.25 on the front side and 0.75 on the back.
// GetXY maps either fraction back to that point.
TEST_F(DecalTest, APositionIsAFractionFromTheSidesLeftEnd)
{
	LoadStep();
	line_t *step = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
	const DVector2 quarter(step->v1->x + step->dx / 4, step->v1->y + step->dy / 4);
	const struct
	{
		side_t *side;
		double fraction;
	} cases[] = {{step->sidedef[0], 0.25}, {step->sidedef[1], 0.75}};
	for (const auto &c : cases)
	{
		auto *decal = new DBaseDecal(10.);
		decal->CalcFracPos(c.side, quarter.X, quarter.Y);
		EXPECT_EQ(decal->LeftDistance, c.fraction);
		double x = 0, y = 0;
		decal->GetXY(c.side, x, y);
		EXPECT_EQ(DVector2(x, y), quarter);
		decal->Destroy();
	}
}

TEST_F(DecalTest, DecalsJoinTheEndOfTheSidesListAndLeaveIt)
{
	LoadRoom();
	side_t *wall = Grid->Between(Grid->Cell(0, 0), nullptr)->sidedef[0];
	const DVector2 at = Along(wall, 0.5);
	DBaseDecal *made[3];
	for (DBaseDecal *&decal : made)
	{
		decal = new DBaseDecal(64.);
		decal->StickToWall(wall, at.X, at.Y, nullptr);
	}
	// Each new decal is appended at the end, and WallPrev points back one.
	EXPECT_EQ(ListOf(wall), (std::vector<DBaseDecal *>{made[0], made[1], made[2]}));
	EXPECT_EQ(made[2]->WallPrev, made[1]);
	// Both Destroy and Remove unlink and repair the neighbours' links. Remove also clears the
	// removed decal's own WallNext.
	made[1]->Destroy();
	EXPECT_EQ(ListOf(wall), (std::vector<DBaseDecal *>{made[0], made[2]}));
	EXPECT_EQ(made[2]->WallPrev, made[0]);
	made[0]->Remove();
	EXPECT_EQ(ListOf(wall), std::vector<DBaseDecal *>{made[2]});
	EXPECT_EQ(made[2]->WallPrev, nullptr);
	EXPECT_EQ(made[0]->WallNext, nullptr);
}

TEST_F(DecalTest, ATemplateGivesItsLookKeepsTheDecalsOwnBitsAndFlipsAtRandom)
{
	LoadRoom();
	side_t *wall = Grid->Between(Grid->Cell(0, 0), nullptr)->sidedef[0];
	FDecalTemplate tpl = NumberedDecal(4, Picture("LOOK", 8));
	tpl.ScaleX = 2;
	tpl.ScaleY = 0.5;
	tpl.Alpha = 0.25;
	tpl.RenderStyle = LegacyRenderStyles[STYLE_Shaded];
	tpl.ShadeRGB = 0x102030;
	tpl.RenderFlags = 0x1000 | 0x0010;
	auto *decal = new DBaseDecal(64.);
	decal->RenderFlags = 0x8F04 | 0x0003 | 0x0020;
	tpl.ApplyToDecal(decal, wall);
	EXPECT_EQ(decal->ScaleX, 2.);
	EXPECT_EQ(decal->ScaleY, 0.5);
	EXPECT_EQ(decal->Alpha, 0.25);
	// NumberedDecal's number becomes the Translation.
	EXPECT_EQ(decal->Translation, 4u);
	EXPECT_EQ(decal->PicNum, tpl.PicNum);
	EXPECT_EQ(decal->RenderStyle, tpl.RenderStyle);
	EXPECT_EQ(decal->AlphaColor & 0xFFFFFF, 0x102030u);
	// Of the decal's own flags, 0x8F04 survives while 0x0003 and 0x0020 are dropped; the template
	// adds 0x1000 and 0x0010.
	EXPECT_EQ(decal->RenderFlags, 0x1000u | 0x0010 | 0x8F04);

	// Without the fixed colour the shade is left alone.
	tpl.RenderStyle = LegacyRenderStyles[STYLE_Normal];
	decal->AlphaColor = 0x55;
	tpl.ApplyToDecal(decal, wall);
	EXPECT_EQ(decal->AlphaColor, 0x55u);

	// Random flips: each asked bit flips by a draw, no other bit moves.
	tpl.RenderFlags = 0x1000 | 0x0300;
	bool seen[2][2] = {};
	for (int i = 0; i < 64; i++)
	{
		decal->RenderFlags = 0;
		tpl.ApplyToDecal(decal, wall);
		EXPECT_EQ(decal->RenderFlags & ~0x3u, 0x1000u);
		seen[0][decal->RenderFlags & 1] = true;
		seen[1][(decal->RenderFlags >> 1) & 1] = true;
	}
	EXPECT_TRUE(seen[0][0] && seen[0][1] && seen[1][0] && seen[1][1]);

	// The animator starts its thinker on the decal.
	FDecalFaderAnim fader("Fade");
	tpl.Animator = &fader;
	tpl.ApplyToDecal(decal, wall);
	FThinkerIterator it(RUNTIME_CLASS(DDecalFader), STAT_DECALTHINKER);
	auto *thinker = static_cast<DDecalFader *>(it.Next());
	ASSERT_NE(thinker, nullptr);
	// The thinker is found in STAT_DECALTHINKER and points at the decal it was applied to.
	EXPECT_EQ(thinker->TheDecal.Get(), decal);
}

TEST_F(DecalTest, TheImpactLimitRemovesTheOldestFirst)
{
	LoadRoom();
	side_t *wall = Grid->Between(Grid->Cell(0, 0), nullptr)->sidedef[0];
	FDecalTemplate tpl = NumberedDecal(1, Picture("HOLE", 4, 2));
	const int before = ImpactDecalCount;
	// With a limit of 3, the fourth decal removes the first, the oldest. ImpactDecalCount is
	// global, so it is measured from before.
	cl_maxdecals = 3;
	std::vector<DImpactDecal *> made;
	for (int i = 0; i < 4; i++)
	{
		const DVector2 at = Along(wall, 0.1 + 0.2 * i);
		made.push_back(DImpactDecal::StaticCreate(&tpl, DVector3(at, 10. + i), wall, nullptr));
		ASSERT_NE(made.back(), nullptr);
	}
	EXPECT_TRUE(made[0]->ObjFlags & ObjDestroyed);
	EXPECT_EQ(ListOf(wall), (std::vector<DBaseDecal *>{made[1], made[2], made[3]}));
	EXPECT_EQ(ImpactDecalCount, before + 3);

	// Lowering the limit removes at once.
	FBaseCVar::EnableCallbacks();
	// With callbacks on, lowering the limit trims the oldest decals at once.
	cl_maxdecals = 1;
	EXPECT_EQ(ListOf(wall), std::vector<DBaseDecal *>{made[3]});
	EXPECT_EQ(ImpactDecalCount, before + 1);

	cl_maxdecals = -5;
	// A negative limit is clamped to 0. That removes every impact decal, and both StaticCreate
	// overloads then return null.
	EXPECT_EQ(int(cl_maxdecals), 0);
	EXPECT_EQ(wall->FirstDecal, nullptr);
	EXPECT_EQ(ImpactDecalCount, before);
	const DVector2 at = Along(wall, 0.5);
	EXPECT_EQ(DImpactDecal::StaticCreate(&tpl, DVector3(at, 10.), wall, nullptr), nullptr);
	EXPECT_EQ(DImpactDecal::StaticCreate("Anything", DVector3(at, 10.), wall, nullptr), nullptr);
}

TEST_F(DecalTest, ImpactDecalsAreRefusedWhereTheyCannotGo)
{
	// The step level sets no textures, so at z 10, below the back floor 32, the lower part is
	// bare. At z 50 the point lies between the back planes, where no part exists.
	LoadStep();
	line_t *step = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
	side_t *twoSided = Facing(step, Grid->Cell(0, 0));
	side_t *flagged = Grid->Between(Grid->Cell(0, 0), nullptr)->sidedef[0];
	flagged->Flags |= WALLF_NOAUTODECALS;
	FDecalTemplate tpl = NumberedDecal(1, Picture("HOLE", 4, 2));
	struct Case
	{
		const char *what;
		const FDecalTemplate *tpl;
		side_t *side;
		double z;
	} cases[] = {
	    {"no template", nullptr, twoSided, 10.},
	    {"no side", &tpl, nullptr, 10.},
	    {"a side without decals", &tpl, flagged, 10.},
	    {"between the planes of a two-sided line", &tpl, twoSided, 50.},
	    {"a lower part without texture", &tpl, twoSided, 10.},
	};
	const int before = ImpactDecalCount;
	for (const Case &c : cases)
	{
		const DVector2 at = c.side != nullptr ? Along(c.side, 0.5) : DVector2(0., 0.);
		EXPECT_EQ(DImpactDecal::StaticCreate(c.tpl, DVector3(at, c.z), c.side, nullptr), nullptr) << c.what;
		EXPECT_EQ(ImpactDecalCount, before) << c.what;
	}
	EXPECT_EQ(twoSided->FirstDecal, nullptr);
	EXPECT_EQ(flagged->FirstDecal, nullptr);
	// By name: unknown names make nothing.
	const DVector2 at = Along(flagged, 0.5);
	// Clearing WALLF_NOAUTODECALS lets the flagged side take the by-name decals.
	flagged->Flags = 0;
	EXPECT_EQ(DImpactDecal::StaticCreate("Unknown", DVector3(at, 10.), flagged, nullptr), nullptr);
	// DefineNumberedDecal registers the name "Known" with translation 6, which the placed decal
	// carries.
	DefineNumberedDecal("Known", 6, tpl.PicNum);
	DImpactDecal *named = DImpactDecal::StaticCreate("Known", DVector3(at, 10.), flagged, nullptr);
	ASSERT_NE(named, nullptr);
	EXPECT_EQ(named->Translation, 6u);
}

// The lower decal is placed first, so it comes before the upper one in the side's list, and
// StaticCreate returns the upper (translation 1). The lower decal takes the given colour 0xC80000
// only when its ShadeRGB equals the upper's; otherwise its colour stays 0.
TEST_F(DecalTest, LowerDecalsComeFirstAndTakeTheColourOnlyWithTheSameShade)
{
	LoadRoom();
	side_t *wall = Grid->Between(Grid->Cell(0, 0), nullptr)->sidedef[0];
	const DVector2 at = Along(wall, 0.5);
	const FTextureID pic = Picture("SPLAT", 4, 2);
	FDecalTemplate upper = NumberedDecal(1, pic), same = NumberedDecal(2, pic), other = NumberedDecal(3, pic);
	same.ShadeRGB = upper.ShadeRGB = 0x00112233;
	other.ShadeRGB = 0x00445566;
	const PalEntry red{0, 0, 200, 1};
	struct Case
	{
		const char *what;
		FDecalTemplate *lower;
		int lowercolor;
	} cases[] = {{"same shade", &same, 0xC80000}, {"another shade", &other, 0}};
	for (const Case &c : cases)
	{
		DestroyTestDecals();
		upper.LowerDecal = c.lower;
		DImpactDecal *made = DImpactDecal::StaticCreate(&upper, DVector3(at, 40.), wall, nullptr, red);
		ASSERT_NE(made, nullptr) << c.what;
		EXPECT_EQ(made->Translation, 1u) << c.what;
		const std::vector<DBaseDecal *> list = ListOf(wall);
		ASSERT_EQ(list.size(), 2u) << c.what;
		EXPECT_EQ(list[0]->Translation, c.lower->Translation) << c.what;
		EXPECT_EQ(int(list[0]->AlphaColor & 0xFFFFFF), c.lowercolor) << c.what;
		EXPECT_EQ(list[1]->AlphaColor & 0xFFFFFF, 0xC80000u) << c.what;
	}

	// A lower decal that is an empty group is skipped.
	DestroyTestDecals();
	FDecalGroup empty;
	upper.LowerDecal = &empty;
	// An empty group resolves to no template, so only the upper decal is placed.
	ASSERT_NE(DImpactDecal::StaticCreate(&upper, DVector3(at, 40.), wall, nullptr), nullptr);
	EXPECT_EQ(ListOf(wall).size(), 1u);
}

TEST_F(DecalTest, ALowerDecalCycleEndsAtATemplateAlreadyPlaced)
{
	LoadRoom();
	side_t *wall = Grid->Between(Grid->Cell(0, 0), nullptr)->sidedef[0];
	const DVector2 at = Along(wall, 0.5);
	// What redefining X after "decal Y { lowerdecal X }" leaves: X's lower
	// decal is Y, and Y's is X again.
	const FTextureID pic = Picture("SPLAT", 4, 2);
	FDecalTemplate x = NumberedDecal(1, pic), y = NumberedDecal(2, pic);
	x.LowerDecal = &y;
	y.LowerDecal = &x;
	// Placing x places y beneath it. The walk stops because y's lower decal, x, is already placed,
	// leaving y (2) first and x (1) second.
	ASSERT_NE(DImpactDecal::StaticCreate(&x, DVector3(at, 40.), wall, nullptr), nullptr);
	const std::vector<DBaseDecal *> list = ListOf(wall);
	ASSERT_EQ(list.size(), 2u);
	EXPECT_EQ(list[0]->Translation, 2u);
	EXPECT_EQ(list[1]->Translation, 1u);
}

TEST_F(DecalTest, AGroupCycleMakesNoDecal)
{
	LoadRoom();
	side_t *wall = Grid->Between(Grid->Cell(0, 0), nullptr)->sidedef[0];
	FScanner sc;
	// B is redefined as a group of A, which holds B: resolving either
	// would go round for ever.
	sc.OpenString("DECALDEF", "decal B { pic WALL }\ndecalgroup A { B 1 }\ndecalgroup B { A 1 }\n");
	DecalLibrary.ReadDecals(sc);
	ASSERT_NE(DecalLibrary.GetDecalByName("A"), nullptr);
	// The group cycle resolves to null, so the by-name create below makes nothing.
	EXPECT_EQ(DecalLibrary.GetDecalByName("A")->GetDecal(), nullptr);
	const DVector2 at = Along(wall, 0.5);
	EXPECT_EQ(DImpactDecal::StaticCreate("A", DVector3(at, 40.), wall, nullptr), nullptr);
	EXPECT_EQ(wall->FirstDecal, nullptr);
}

// Spreading in a room of one 256-unit cell: a side's left neighbour is the
// wall round the corner at its left end.
TEST_F(DecalTest, AWideDecalContinuesRoundTheCorner)
{
	LoadRoom();
	side_t *wall = Grid->Between(Grid->Cell(0, 0), nullptr)->sidedef[0];
	ASSERT_NE(wall->LeftNeighbour, -1);
	side_t *left = &level.sides[unsigned(wall->LeftNeighbour)];
	// 64 wide, origin 32 from its left edge, 10 units from the corner:
	// 22 units hang over the corner.
	FDecalTemplate tpl = NumberedDecal(1, Picture("WIDE", 64, 32));
	const DVector2 corner = Along(wall, 0.);
	const DVector2 at = Along(wall, 10. / 256.);
	struct Case
	{
		const char *what;
		bool spread;
		bool flagged;
		bool clone;
	} cases[] = {
	    {"spread", true, false, true},
	    {"spreading off", false, false, false},
	    {"the wall round the corner takes no decals", true, true, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		DestroyTestDecals();
		cl_spreaddecals = c.spread;
		// The left wall's flags are reset for every case, since the third case sets them.
		left->Flags = c.flagged ? WALLF_NOAUTODECALS : 0;
		ASSERT_NE(DImpactDecal::StaticCreate(&tpl, DVector3(at, 40.), wall, nullptr), nullptr);
		EXPECT_EQ(ListOf(wall).size(), 1u);
		const std::vector<DBaseDecal *> clones = ListOf(left);
		ASSERT_EQ(clones.size(), c.clone ? 1u : 0u);
		if (!c.clone)
			continue;
		// The clone's origin lies on the left wall's line 10 beyond the
		// corner, so its left 22 units show on that wall.
		const DVector2 span = Along(left, 1.) - Along(left, 0.);
		const DVector2 dir = span / span.Length();
		double x = 0, y = 0;
		clones[0]->GetXY(left, x, y);
		EXPECT_NEAR(x, corner.X + dir.X * 10., 1e-9);
		EXPECT_NEAR(y, corner.Y + dir.Y * 10., 1e-9);
		EXPECT_EQ(clones[0]->GetRealZ(left), 40.);
		EXPECT_EQ(clones[0]->GetClass(), RUNTIME_CLASS(DImpactDecal));
		// The original and its clone are the two impact decals.
		EXPECT_EQ(CountIn(STAT_AUTODECAL), 2);
	}
	// Nothing continues to the right: 42 of the wall's 256 units are
	// covered.
	EXPECT_EQ(ListOf(&level.sides[unsigned(wall->RightNeighbour)]).size(), 0u);
}

// A square pillar of four 16-unit sides in the middle of a room; each side
// continues into the next round it.
class DecalPillarTest : public DecalTest
{
protected:
	void SetUp() override
	{
		DecalTest::SetUp();
		GridLevelDesc desc;
		desc.columns = desc.rows = 1;
		desc.cellsize = 512;
		// The 512-unit cell is centred on the origin so the corner coordinates of the pillar below
		// lie in its middle.
		desc.originx = desc.originy = -256;
		// Counter-clockwise, so each wall's right side faces out.
		const int16_t corners[5][2] = {{-8, 8}, {-8, -8}, {8, -8}, {8, 8}, {-8, 8}};
		for (int i = 0; i < 4; i++)
		{
			desc.diagonals.push_back(GridLevelDesc::Diagonal{.column = 0, .row = 0, .x1 = corners[i][0],
			    .y1 = corners[i][1], .x2 = corners[i + 1][0], .y2 = corners[i + 1][1], .wall = true});
		}
		Load(desc);
		for (int i = 0; i < 4; i++)
		{
			Sides[i] = level.lines[unsigned(Grid->FirstDiagonal() + i)].sidedef[0];
			Sides[i]->SetTexture(side_t::mid, Wall());
		}
		// The walls share no vertex records, so the ring is joined here.
		for (int i = 0; i < 4; i++)
		{
			// Neighbours are indices into level.sides: side i's right is i + 1 and its left is i +
			// 3, both modulo 4.
			Sides[i]->RightNeighbour = int32_t(Sides[(i + 1) % 4] - &level.sides[0]);
			Sides[i]->LeftNeighbour = int32_t(Sides[(i + 3) % 4] - &level.sides[0]);
		}
	}
	side_t *Sides[4] = {};
};

TEST_F(DecalPillarTest, SpreadingRoundAPillarStopsAtSidesAlreadyCovered)
{
	// 64 scaled by 64: 4096 units wide round a pillar 64 units about.
	FDecalTemplate tpl = NumberedDecal(1, Picture("HUGE", 64, 32));
	tpl.ScaleX = 64;
	const DVector2 at = Along(Sides[0], 0.5);
	struct Case
	{
		const char *what;
		bool permanent;
		const PClass *cls;
	} cases[] = {{"impact", false, RUNTIME_CLASS(DImpactDecal)}, {"permanent", true, RUNTIME_CLASS(DBaseDecal)}};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		DestroyTestDecals();
		if (c.permanent)
		{
			auto *decal = new DBaseDecal(40.);
			decal->StickToWall(Sides[0], at.X, at.Y, nullptr);
			tpl.ApplyToDecal(decal, Sides[0]);
			decal->Spread(&tpl, Sides[0], at.X, at.Y, 40., nullptr);
		}
		else
		{
			ASSERT_NE(DImpactDecal::StaticCreate(&tpl, DVector3(at, 40.), Sides[0], nullptr), nullptr);
		}
		// Once round each way: the other three sides take one clone from
		// the left walk and one from the right.
		EXPECT_EQ(ListOf(Sides[0]).size(), 1u);
		for (int i = 1; i < 4; i++)
		{
			const std::vector<DBaseDecal *> list = ListOf(Sides[i]);
			EXPECT_EQ(list.size(), 2u) << i;
			for (const DBaseDecal *clone : list)
				EXPECT_EQ(clone->GetClass(), c.cls) << i;
		}
		EXPECT_EQ(CountIn(c.permanent ? STAT_DECAL : STAT_AUTODECAL), 7);
	}
}

TEST_F(DecalPillarTest, AZeroLengthSideEndsTheWalk)
{
	FDecalTemplate tpl = NumberedDecal(1, Picture("HUGE", 64, 32));
	tpl.ScaleX = 64;
	// The side left of side 0 shrinks to nothing; so does the one to its
	// right, and a ring of them would never advance.
	for (int i : {1, 3})
	{
		// Moving v2 onto v1 and zeroing dx and dy gives the line no length.
		line_t *line = Sides[i]->linedef;
		line->v2 = line->v1;
		line->dx = line->dy = 0;
	}
	const DVector2 at = Along(Sides[0], 0.5);
	ASSERT_NE(DImpactDecal::StaticCreate(&tpl, DVector3(at, 40.), Sides[0], nullptr), nullptr);
	for (int i = 1; i < 4; i++)
		EXPECT_EQ(ListOf(Sides[i]).size(), 0u) << i;
	// Only the original decal on side 0 remains.
	EXPECT_EQ(CountIn(STAT_AUTODECAL), 1);
}

TEST_F(DecalTest, ShootDecalMarksTheWallTheRayMeets)
{
	LoadRoom();
	// The room runs from -300 to -44; a ray east from its middle meets the
	// east wall 128 away.
	const double cx = Grid->CenterX(0), cy = Grid->CenterY(0);
	side_t *east = nullptr;
	// Both vertices of the east wall lie at x = -44.
	for (side_t &side : level.sides)
	{
		if (side.linedef->v1->x == -44 && side.linedef->v2->x == -44)
			east = &side;
	}
	ASSERT_NE(east, nullptr);
	FDecalTemplate tpl = NumberedDecal(3, Picture("SHOT", 4, 2));
	struct Case
	{
		const char *what;
		bool permanent;
		double reach;
		bool nodecals;
		bool made;
		const PClass *cls;
	} cases[] = {
	    {"impact", false, 200., false, true, RUNTIME_CLASS(DImpactDecal)},
	    {"permanent", true, 200., false, true, RUNTIME_CLASS(DBaseDecal)},
	    {"out of reach", true, 100., false, false, nullptr},
	    {"impact on a wall without decals", false, 200., true, false, nullptr},
	    {"permanent on a wall without decals", true, 200., true, true, RUNTIME_CLASS(DBaseDecal)},
	};
	const FTextureID nodecals = Picture("NODECALS", 8, 0, true);
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		DestroyTestDecals();
		east->SetTexture(side_t::mid, c.nodecals ? nodecals : Wall());
		DBaseDecal *decal =
		    ShootDecal(&tpl, nullptr, Grid->Cell(0, 0), cx, cy, 40., DAngle(0.), c.reach, c.permanent);
		EXPECT_EQ(decal != nullptr, c.made);
		if (decal == nullptr)
		{
			EXPECT_EQ(east->FirstDecal, nullptr);
			continue;
		}
		EXPECT_EQ(decal->GetClass(), c.cls);
		EXPECT_EQ(DecalsOnSide(east), std::vector<std::string>{ExpectDecal(3, DVector3(-44., cy, 40.), east->Index,
		                                  false, 0)});
	}
	// A null template makes nothing, even for a permanent decal.
	EXPECT_EQ(ShootDecal(nullptr, nullptr, Grid->Cell(0, 0), cx, cy, 40., DAngle(0.), 200., true), nullptr);
}

TEST_F(DecalTest, SprayDecalTracesFromHalfHeightAlongYawAndPitch)
{
	LoadRoom();
	DefineNumberedDecal("Spray", 8, Picture("SPRAY", 4, 2));
	side_t *east = nullptr;
	for (side_t &side : level.sides)
	{
		if (side.linedef->v1->x == -44 && side.linedef->v2->x == -44)
			east = &side;
	}
	ASSERT_NE(east, nullptr);
	AActor *pawn = Place(-100., Grid->CenterY(0));
	pawn->Height = 40;
	// 56 to the wall; pitched down by the angle whose tangent is 10/56.
	pawn->pitch = DAngle::FromRadians(std::atan2(10., 56.));
	SprayDecal(pawn, "Spray");
	const std::vector<DBaseDecal *> list = ListOf(east);
	ASSERT_EQ(list.size(), 1u);
	EXPECT_NEAR(list[0]->GetRealZ(east), 20. - 10., 1e-6);
	// Beyond 172 units, or an unknown name: nothing.
	DestroyTestDecals();
	pawn->pitch = DAngle(0.);
	// From -250 the wall is 206 away, beyond the spray's reach.
	pawn->SetOrigin(-250., Grid->CenterY(0), 0., false);
	SprayDecal(pawn, "Spray");
	pawn->SetOrigin(-100., Grid->CenterY(0), 0., false);
	SprayDecal(pawn, "Unknown");
	EXPECT_EQ(east->FirstDecal, nullptr);
}

// Map decal things: which decal their arguments name, the wall behind
// them, their messages; they never stay.
TEST_F(DecalTest, ADecalThingSticksItsDecalBehindItAndGoes)
{
	LoadRoom();
	const FTextureID pic = Picture("MAPDECAL", 4, 2);
	FDecalTemplate numbered = NumberedDecal(1, pic);
	DecalLibrary.AddDecal("ByNumber", 256, numbered);
	DecalLibrary.AddDecal("ByName", 0, NumberedDecal(2, pic));
	DecalLibrary.AddDecal("NoPicture", 0, NumberedDecal(3, FTextureID()));
	// A negative arg0 is read as a name index, so these cases pass the index negated.
	const int byName = FName("ByName").GetIndex();
	const int noPicture = FName("NoPicture").GetIndex();
	side_t *east = nullptr;
	for (side_t &side : level.sides)
	{
		if (side.linedef->v1->x == -44 && side.linedef->v2->x == -44)
			east = &side;
	}
	ASSERT_NE(east, nullptr);
	struct Case
	{
		const char *what;
		int arg0, arg1;
		double x;
		int number;       // of the decal made; 0 for none
		// The decal number is arg0 + arg1 * 256, cut to 16 bits: 257 * 256 = 65792, which leaves
		// 256, the ByNumber decal.
		const char *text; // printed at developer level 2
	} cases[] = {
	    {"number 0 + 1 * 256", 0, 1, -80., 1, ""},
	    {"number wraps to 16 bits", 0, 257, -80., 1, ""},
	    {"by name index", -byName, 0, -80., 2, ""},
	    {"no such number", 5, 0, -80., 0, "Decal actor at (-80.000000,-72.000000) does not have a good template\n"},
	    {"no such name index", -2000000000, 0, -80., 0,
	        "Decal actor at (-80.000000,-72.000000) does not have a good template\n"},
	    {"no picture", -noPicture, 0, -80., 0,
	        "Decal actor at (-80.000000,-72.000000) does not have a valid texture\n"},
	    {"no wall behind", 0, 1, -200., 0,
	        "Could not find a wall to stick decal to at (-200.000000,-72.000000)\n"},
	};
	// The messages print only at developer level 2.
	DeveloperLevel developer(2);
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		DestroyTestDecals();
		auto *thing = static_cast<AActor *>(RUNTIME_CLASS(ADecal)->CreateNew());
		thing->args[0] = c.arg0;
		thing->args[1] = c.arg1;
		// Facing west: the wall behind it is the east one.
		thing->angle = DAngle(180.);
		thing->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
		thing->SetOrigin(c.x, -72., 40., false);
		FPrintCapture capture;
		thing->CallBeginPlay();
		EXPECT_EQ(capture.Text(), c.text);
		// The thing is destroyed in every case, whether or not it placed a decal.
		EXPECT_TRUE(thing->ObjFlags & ObjDestroyed);
		if (c.number == 0)
		{
			EXPECT_EQ(CountIn(STAT_DECAL), 0);
			continue;
		}
		EXPECT_EQ(DecalsOnSide(east),
		    std::vector<std::string>{ExpectDecal(c.number, DVector3(-44., -72., 40.), east->Index, false, 0)});
		// A decal thing makes a permanent decal, counted in STAT_DECAL.
		EXPECT_EQ(CountIn(STAT_DECAL), 1);
	}
}

TEST_F(DecalTest, CountingAndSprayingCommands)
{
	LoadRoom();
	side_t *wall = Grid->Between(Grid->Cell(0, 0), nullptr)->sidedef[0];
	FDecalTemplate tpl = NumberedDecal(1, Picture("HOLE", 4, 2));
	for (double f : {0.25, 0.5})
		DImpactDecal::StaticCreate(&tpl, DVector3(Along(wall, f), 30.), wall, nullptr);
	// countdecals prints the global ImpactDecalCount. countdecalsreal counts the decals it finds,
	// which are the two made here.
	const int count = ImpactDecalCount;
	gamestate = InLevel;
	{
		FPrintCapture capture;
		C_DoCommand("countdecals");
		C_DoCommand("countdecalsreal");
		EXPECT_EQ(capture.Text(), std::to_string(count) + " impact decals\nCounted 2 impact decals\n");
	}

	// Spraying needs a pawn and a name; it queues net command 38.
	Net_ResetLocalStream();
	{
		FPrintCapture capture;
		// Without a player pawn, even a named spray only prints its usage and queues nothing.
		C_DoCommand("spray Scorch");
		EXPECT_EQ(capture.Text(), "Usage: spray <decal>\n");
	}
	auto *pawn = static_cast<APlayerPawn *>(RUNTIME_CLASS(APlayerPawn)->CreateNew());
	players[consoleplayer].mo = pawn;
	{
		FPrintCapture capture;
		C_DoCommand("spray");
		EXPECT_EQ(capture.Text(), "Usage: spray <decal>\n");
	}
	EXPECT_EQ(Net_LocalStream().Size(), 0u);
	C_DoCommand("spray Scorch");
	const TArray<uint8_t> &stream = Net_LocalStream();
	const std::vector<uint8_t> bytes(stream.Data(), stream.Data() + stream.Size());
	// The stream holds the DEM_SPRAY byte, then the name and its terminating zero.
	EXPECT_EQ(bytes, (std::vector<uint8_t>{DEM_SPRAY, 'S', 'c', 'o', 'r', 'c', 'h', 0}));
	players[consoleplayer].mo = nullptr;
	pawn->Destroy();
	// Resetting the local stream leaves it empty for later tests.
	Net_ResetLocalStream();
}

// The thinkers and the sides as a saved level holds them.
std::string SaveDecals()
{
	FSerializer arc;
	// Thinkers are written first and the sides after them, the same order LoadDecals reads them
	// in.
	EXPECT_TRUE(arc.OpenWriter(false));
	DThinker::SerializeThinkers(arc, false);
	if (arc.BeginArray("sidedefs"))
	{
		for (side_t &side : level.sides)
			Serialize(arc, nullptr, side, nullptr);
		arc.EndArray();
	}
	FCompressedBuffer buffer = arc.GetCompressedOutput();
	std::string text = Unpack(buffer);
	// The caller owns the compressed payload and frees it with delete[].
	delete[] buffer.Payload;
	return text;
}

// Loads what SaveDecals wrote in place of the level's thinkers; the
// reader's error count, or -1 when the reader gave up with its error.
int LoadDecals(const std::string &text)
{
	// Every thinker is destroyed first, so the loaded ones replace the level's rather than joining
	// them.
	DThinker::DestroyAllThinkers();
	try
	{
		FSerializer arc;
		EXPECT_TRUE(arc.OpenReader(text.data(), text.size()));
		// Objects are read before the thinkers and sides that refer to them.
		arc.ReadObjects(false);
		DThinker::SerializeThinkers(arc, false);
		if (arc.BeginArray("sidedefs"))
		{
			for (side_t &side : level.sides)
				Serialize(arc, nullptr, side, nullptr);
			arc.EndArray();
		}
		const int errors = arc.ErrorCount + arc.ObjectErrorCount;
		arc.Close();
		return errors;
	}
	catch (const CRecoverableError &)
	{
		return -1;
	}
}

TEST_F(DecalTest, ASavedLevelComesBackWithItsDecalsAndAnimatorsMidWay)
{
	LoadRoom();
	side_t *a = Grid->Between(Grid->Cell(0, 0), nullptr)->sidedef[0];
	side_t *b = &level.sides[unsigned(a->RightNeighbour)];
	const FTextureID pic = Picture("HOLE", 4, 2);
	FDecalSliderAnim slide("Slide");
	slide.SlideTime = 10;
	slide.DistY = -5;
	FDecalTemplate plain = NumberedDecal(1, pic), moving = NumberedDecal(2, pic);
	moving.Animator = &slide;
	const int savedTime = level.maptime;
	// At map time 50 the slider runs from 50 to 60. The four ticks at 50 to 53 leave it part way.
	level.maptime = 50;
	const int base = ImpactDecalCount;
	DImpactDecal::StaticCreate(&plain, DVector3(Along(a, 0.25), 30.), a, nullptr, PalEntry{1, 2, 3, 1});
	DImpactDecal::StaticCreate(&moving, DVector3(Along(a, 0.5), 30.), a, nullptr);
	auto *permanent = new DBaseDecal(20.);
	const DVector2 at = Along(b, 0.5);
	permanent->StickToWall(b, at.X, at.Y, nullptr);
	NumberedDecal(3, pic).ApplyToDecal(permanent, b);
	FThinkerIterator it(RUNTIME_CLASS(DDecalSlider), STAT_DECALTHINKER);
	DThinker *slider = it.Next();
	ASSERT_NE(slider, nullptr);
	for (; level.maptime < 54; level.maptime++)
		slider->Tick();
	const std::vector<std::string> onA = DecalsOnSide(a), onB = DecalsOnSide(b);
	ASSERT_EQ(onA.size(), 2u);

	const std::string text = SaveDecals();
	// The keys in their order (links are left out when null): the
	// decal's, the slider's after its decal.
	EXPECT_NE(text.find("\"wallnext\":2,\"leftdistance\""), std::string::npos) << text;
	EXPECT_NE(text.find("\"wallprev\":1,\"leftdistance\""), std::string::npos) << text;
	const char *const decalKeys[] = {"\"leftdistance\"", "\"z\"", "\"scalex\"", "\"scaley\"", "\"alpha\"",
	    "\"alphacolor\"", "\"translation\"", "\"picnum\"", "\"renderflags\"", "\"renderstyle\"", "\"side\"",
	    "\"sector\""};
	size_t from = text.find("\"leftdistance\"");
	for (const char *key : decalKeys)
	{
		const size_t found = text.find(key, from);
		ASSERT_NE(found, std::string::npos) << key << " in " << text;
		from = found;
	}
	const char *const sliderKeys[] = {"\"thedecal\"", "\"starttime\"", "\"endtime\"", "\"disty\"", "\"starty\"",
	    "\"started\""};
	from = text.find("\"thedecal\"");
	for (const char *key : sliderKeys)
	{
		const size_t found = text.find(key, from);
		ASSERT_NE(found, std::string::npos) << key;
		from = found;
	}
	EXPECT_NE(text.find("\"attacheddecals\""), std::string::npos);

	ASSERT_EQ(LoadDecals(text), 0);
	EXPECT_EQ(DecalsOnSide(a), onA);
	EXPECT_EQ(DecalsOnSide(b), onB);
	// Destroying the thinkers and loading them back leaves the count at the two impact decals, not
	// four.
	EXPECT_EQ(ImpactDecalCount, base + 2);
	EXPECT_EQ(CountIn(STAT_AUTODECAL), 2);
	EXPECT_EQ(CountIn(STAT_DECAL), 1);
	// The slider goes on from where it was and ends 5 lower.
	FThinkerIterator again(RUNTIME_CLASS(DDecalSlider), STAT_DECALTHINKER);
	auto *restored = static_cast<DDecalSlider *>(again.Next());
	ASSERT_NE(restored, nullptr);
	EXPECT_TRUE(restored->Started);
	DBaseDecal *slid = restored->TheDecal;
	ASSERT_NE(slid, nullptr);
	EXPECT_EQ(slid->Side, a);
	const double startz = restored->StartY;
	// The slider ends at 50 + 10 = 60, having moved the full -5 from its saved start.
	for (level.maptime = 54; level.maptime <= 60; level.maptime++)
	{
		if (!(restored->ObjFlags & ObjDestroyed))
			restored->Tick();
	}
	EXPECT_EQ(slid->Z, startz - 5);
	level.maptime = savedTime;
}

TEST_F(DecalTest, HostileSavedDecalsLoadWithoutHarm)
{
	LoadRoom();
	side_t *a = Grid->Between(Grid->Cell(0, 0), nullptr)->sidedef[0];
	FDecalTemplate tpl = NumberedDecal(1, Picture("HOLE", 4, 2));
	DImpactDecal::StaticCreate(&tpl, DVector3(Along(a, 0.5), 30.), a, nullptr);
	const std::string good = SaveDecals();
	// base excludes the one decal made here, so base plus the impact decals counted after a load
	// should equal ImpactDecalCount.
	const int base = ImpactDecalCount - 1;
	auto replaced = [&](const std::string &from, const std::string &to) {
		std::string text = good;
		const size_t at = text.find(from);
		EXPECT_NE(at, std::string::npos) << from;
		// A pattern that is missing fails the test and leaves the text unchanged.
		return at == std::string::npos ? text : text.replace(at, from.size(), to);
	};
	struct Case
	{
		const char *what;
		std::string text;
	} cases[] = {
	    {"a picture of no known name", replaced("\"picnum\":[\"HOLE\"", "\"picnum\":[\"NOSUCHPICTURE\"")},
	    {"a side outside the level", replaced("\"side\":" + std::to_string(a - &level.sides[0]), "\"side\":2000000000")},
	    {"a style of many bytes", replaced("\"renderstyle\":[", "\"renderstyle\":[1,2,3,4,5,6,7,8,")},
	    {"a side's decals naming no decal", replaced("\"attacheddecals\":", "\"attacheddecals\":99999,\"x\":")},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		// A load the reader accepts counts what it made; whatever was
		// read, every side's list is sound.
		if (LoadDecals(c.text) >= 0)
		{
			EXPECT_EQ(ImpactDecalCount, base + CountIn(STAT_AUTODECAL));
		}
		for (side_t &side : level.sides)
		{
			int steps = 0;
			// Only one decal exists, so a sound list stops within 10 steps; the cap ends the walk
			// if a load left a cycle.
			for (DBaseDecal *decal = side.FirstDecal; decal != nullptr && steps < 10; decal = decal->WallNext)
				steps++;
			EXPECT_LT(steps, 10);
		}
	}
	// Destroying the decals leaves every side's list empty.
	DestroyTestDecals();
	for (side_t &side : level.sides)
		EXPECT_EQ(side.FirstDecal, nullptr);
}

} // namespace
