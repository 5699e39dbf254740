// Scrollers: the scroll lines of a map at level start, what each kind moves
// per tic, control sectors and acceleration, the run-time setters, the
// argument report and savegames.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <regex>

#include "level_specials_testing.h"
#include "mapspecials/p_scroll.h"
#include "playsim/actor.h"
#include "saved_keys_testing.h"
#include "support/print_capture.h"
#include "swrenderer/view/r_interpolate.h"

namespace
{

// Fixture whose wall is the two-sided line between cells (0,0) and (1,0); most tests give it a
// scroll special.
class ScrollTest : public LevelSpecialsTest
{
protected:
	void SetUp() override
	{
		LevelSpecialsTest::SetUp();
		LoadGrid();
		wall = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
		ASSERT_NE(wall, nullptr);
		ASSERT_NE(wall->backsector, nullptr);
	}

	// Only thinkers in the STAT_SCROLLER list are returned; TickAll ticks each of them once
	// without running other thinkers.
	static std::vector<DScroller *> Scrollers() { return ThinkersOf<DScroller>(STAT_SCROLLER); }
	static void TickAll()
	{
		for (DScroller *scroller : Scrollers())
			scroller->Tick();
	}
	// Reads the x offset of one texture part, or the y offset when y is true.
	static double Offset(const side_t *side, int part, bool y = false)
	{
		return y ? side->textures[part].yOffset : side->textures[part].xOffset;
	}
	// Subtracts from the floor plane's D; a negative by undoes an earlier call.
	static void RaiseFloor(sector_t *sector, double by) { sector->floorplane.D -= by; }

	line_t *wall = nullptr;
};

TEST_F(ScrollTest, ScrollTextureLeftMovesThePartsItsSecondArgumentNames)
{
	// Case: the part mask in argument 2, whether the wall has ML_3DMIDTEX, and the x offset
	// expected on each part after one tick.
	struct Case
	{
		int parts;
		bool midtex3d;
		double top, mid, bottom;
	};
	// Amount 64 gives 1 a tic. Mask bits are 1 top, 2 middle and 4 bottom, and 0 and 7 both mean
	// all three.
	const Case cases[] = {
	    {0, false, 1, 1, 1},
	    {7, false, 1, 1, 1},
	    {1, false, 1, 0, 0},
	    {2, false, 0, 1, 0},
	    {4, false, 0, 0, 1},
	    {5, false, 1, 0, 1},
	    // A solid middle texture of a two-sided line stays put.
	    {2, true, 0, 0, 0},
	    {7, true, 1, 0, 1},
	    // Out of range: every part.
	    {8, false, 1, 1, 1},
	    {-1, false, 1, 1, 1},
	};
	for (const Case &c : cases)
	{
		DestroySpecialThinkers();
		side_t *side = wall->sidedef[0];
		for (side_t::part &part : side->textures)
			part.xOffset = part.yOffset = 0;
		// Side flags start at 0, so the WALLF_NOAUTODECALS check sees what spawning wrote.
		side->Flags = 0;
		wall->flags = c.midtex3d ? (wall->flags | ML_3DMIDTEX) : (wall->flags & ~ML_3DMIDTEX);
		SetLine(wall, 100, {64, c.parts});
		P_SpawnScrollers();
		// This scroll line keeps its special after spawning.
		EXPECT_EQ(wall->special, 100) << c.parts;
		ASSERT_EQ(Scrollers().size(), 1u) << c.parts;
		// Decals would slide off a scrolling wall.
		EXPECT_EQ(side->Flags & WALLF_NOAUTODECALS, WALLF_NOAUTODECALS);
		TickAll();
		EXPECT_EQ(Offset(side, side_t::top), c.top) << c.parts << c.midtex3d;
		EXPECT_EQ(Offset(side, side_t::mid), c.mid) << c.parts << c.midtex3d;
		EXPECT_EQ(Offset(side, side_t::bottom), c.bottom) << c.parts << c.midtex3d;
		// The back side is not a scroll line's.
		EXPECT_EQ(Offset(wall->sidedef[1], side_t::mid), 0);
	}
}

TEST_F(ScrollTest, EachScrollLineMovesItsFrontSideAndKeepsOrLosesItsSpecial)
{
	// Case: the special, its arguments, the expected move of one tick, and whether the line keeps
	// its special.
	struct Case
	{
		int special;
		std::initializer_list<int> args;
		double dx, dy;
		bool kept;
	};
	// 128 gives 2 a tic: 100 and 101 move x by +2 and -2, and 102 and 103 move y by +2 and -2. The
	// top part starts at 0 and the middle at (5, 3). For 225, the speed is those offsets with x
	// negated, (-5, 3), so the middle ends at (0, 6).
	const Case cases[] = {
	    {100, {128}, 2, 0, true},
	    {101, {128}, -2, 0, true},
	    {102, {128}, 0, 2, true},
	    {103, {128}, 0, -2, true},
	    {221, {0, 96, 32, 0, 64}, 1, 1, false},
	    // Only with argument 0 at 0.
	    {221, {1, 96, 32, 0, 64}, 0, 0, false},
	    // The side's own middle offsets, x turned round.
	    {225, {0}, -5, 3, false},
	    // Not a scroll line: its special stays and nothing scrolls.
	    {80, {1}, 0, 0, true},
	};
	for (const Case &c : cases)
	{
		DestroySpecialThinkers();
		side_t *side = wall->sidedef[0];
		for (side_t::part &part : side->textures)
			part.xOffset = part.yOffset = 0;
		side->textures[side_t::mid].xOffset = 5;
		side->textures[side_t::mid].yOffset = 3;
		SetLine(wall, c.special, c.args);
		P_SpawnScrollers();
		EXPECT_EQ(wall->special, c.kept ? c.special : 0) << c.special;
		TickAll();
		EXPECT_EQ(Offset(side, side_t::top), c.dx) << c.special;
		EXPECT_EQ(Offset(side, side_t::top, true), c.dy) << c.special;
		EXPECT_EQ(Offset(side, side_t::mid), 5 + c.dx) << c.special;
		EXPECT_EQ(Offset(side, side_t::mid, true), 3 + c.dy) << c.special;
	}
}

TEST_F(ScrollTest, AModelLineScrollsTheLinesOfItsIDAlongTheirDirection)
{
	// Three lines in column order between rows 0 and 1; the model and parallel lines run the same
	// way, 128 along x.
	line_t *model = Grid->Between(Grid->Cell(0, 0), Grid->Cell(0, 1));
	line_t *parallel = Grid->Between(Grid->Cell(1, 0), Grid->Cell(1, 1));
	line_t *degenerate = Grid->Between(Grid->Cell(2, 0), Grid->Cell(2, 1));
	ASSERT_EQ(model->dx, parallel->dx);
	ASSERT_EQ(model->dy, parallel->dy);
	ASSERT_EQ(std::fabs(model->dx), 128);
	ASSERT_EQ(model->dy, 0);
	// Its two ends meet.
	degenerate->dx = degenerate->dy = 0;
	degenerate->sidedef[0]->textures[side_t::mid].xOffset = 9;
	for (line_t *line : {model, parallel, degenerate})
		GiveID(line, 7);
	SetLine(model, 222, {7});
	P_SpawnScrollers();
	// The model's special is cleared, and scrollers go to the other two lines with ID 7.
	EXPECT_EQ(model->special, 0);
	// The model scrolls nothing of its own.
	EXPECT_EQ(Scrollers().size(), 2u);
	// Three ticks, so the parallel line's x offset reaches 3 × -4 = -12.
	for (int i = 0; i < 3; i++)
		TickAll();
	// Speed (128 / 32, 0) along a line of the same direction: 4 a tic
	// against it.
	EXPECT_EQ(Offset(parallel->sidedef[0], side_t::mid), -12);
	EXPECT_EQ(Offset(parallel->sidedef[0], side_t::mid, true), 0);
	EXPECT_EQ(Offset(model->sidedef[0], side_t::mid), 0);
	// A line without a direction keeps its offsets as loaded.
	EXPECT_EQ(Offset(degenerate->sidedef[0], side_t::mid), 9);
	EXPECT_EQ(Offset(degenerate->sidedef[0], side_t::mid, true), 0);
}

TEST_F(ScrollTest, AControlSectorDrivesDisplacementAndAcceleratingScrollers)
{
	sector_t *floor = Grid->Cell(2, 1);
	Tag(floor, 3);
	// The control is the wall's front sector, cell (0,0); the scroller moves the floor texture of
	// the tag 3 sector.
	sector_t *control = wall->frontsector;
	// Mode 1 moves by the control's height change alone; mode 2 turns the change into a speed that
	// lasts.
	for (int mode : {1, 2})
	{
		DestroySpecialThinkers();
		floor->planes[sector_t::floor].xOffset = 0;
		// Speed ((192 - 128) / 32, 0) per unit of height change.
		SetLine(wall, 223, {3, mode, 0, 192, 128});
		P_SpawnScrollers();
		ASSERT_EQ(Scrollers().size(), 1u);
		TickAll();
		EXPECT_EQ(floor->planes[sector_t::floor].xOffset, 0) << "still control, mode " << mode;
		// 8 units at 2 per unit is 16, and a floor texture moves against the speed, so the offset
		// reaches -16.
		RaiseFloor(control, 8);
		TickAll();
		EXPECT_EQ(floor->planes[sector_t::floor].xOffset, -16) << mode;
		// Still again: a displacement scroller stops, an accelerating one
		// keeps its speed.
		TickAll();
		EXPECT_EQ(floor->planes[sector_t::floor].xOffset, mode == 1 ? -16 : -32) << mode;
		// Puts the control back, so the second mode starts from the same height and a still first
		// tick.
		RaiseFloor(control, -8);
	}
}

TEST_F(ScrollTest, FloorAndCeilingScrollersFollowThePlaneRotation)
{
	sector_t *sector = Grid->Cell(1, 1);
	struct Case
	{
		double angle, baseAngle;
		double x, y;
	};
	// Moves of speed (1, 2) after one tick, by the sum of Angle and baseAngle. A sum of 90 gives
	// (2, -1) and 270 gives (-2, 1), while 180 and a sum of 0 give the unrotated (1, 2).
	const Case cases[] = {
	    {0, 0, 1, 2},
	    // A plane rotated 90 degrees moves by (dy, -dx).
	    {90, 0, 2, -1},
	    {45, 45, 2, -1},
	    {180, 0, 1, 2},
	    {270, 0, -2, 1},
	    // Angle and base cancel: the plain way.
	    {30, -30, 1, 2},
	};
	for (int pos : {int(sector_t::floor), int(sector_t::ceiling)})
	{
		for (const Case &c : cases)
		{
			sector_t::splane &plane = sector->planes[pos];
			plane.xOffset = plane.yOffset = 0;
			plane.Angle = c.angle;
			plane.baseAngle = c.baseAngle;
			// Speed (1, 2), control -1 and accel 0 on this sector; each scroller is destroyed
			// after its single tick.
			auto *scroller = new DScroller(pos == sector_t::floor ? sc_floor : sc_ceiling, 1, 2, -1,
			    sector->sectornum, 0);
			scroller->Tick();
			EXPECT_NEAR(plane.xOffset, c.x, 1e-9) << pos << " " << c.angle;
			EXPECT_NEAR(plane.yOffset, c.y, 1e-9) << pos << " " << c.angle;
			scroller->Destroy();
		}
	}
}

TEST_F(ScrollTest, FloorCarryAndCeilingLinesWithCopyLines)
{
	sector_t *tagged = Grid->Cell(2, 1);
	sector_t *copied = Grid->Cell(0, 1);
	Tag(tagged, 3);
	// Each line is an outer edge of its cell, with that cell as the front sector.
	line_t *copyLine = Grid->Between(copied, nullptr);
	line_t *ownTagCopy = Grid->Between(tagged, nullptr);
	ASSERT_EQ(copyLine->frontsector, copied);
	ASSERT_EQ(ownTagCopy->frontsector, tagged);
	// Floor (2) and carry (4) copies to the copy line's sector; the other
	// copy line faces a sector with the tag already and adds nothing.
	SetLine(copyLine, 58, {3, 6});
	SetLine(ownTagCopy, 58, {3, 7});
	// Speed (1, 0): the floor texture moves the other way, the carry with it.
	SetLine(wall, 223, {3, 0, 2, 160, 128});
	// Argument 2 at 2 asks for both floor scrolling and carrying. The ceiling line below gives x
	// (128 - 128) / 32 = 0 and y (192 - 128) / 32 = 2. The copy flags 6 do not include the
	// ceiling, so the copied sector's ceiling stays at 0.
	line_t *ceilingLine = Grid->Between(Grid->Cell(1, 0), Grid->Cell(2, 0));
	SetLine(ceilingLine, 224, {3, 0, 0, 128, 192});
	AActor *rider = Place(Grid->CenterX(2), Grid->CenterY(1));
	P_SpawnScrollers();
	EXPECT_EQ(copyLine->special, 0);
	EXPECT_EQ(ownTagCopy->special, 0);
	EXPECT_EQ(wall->special, 0);
	EXPECT_EQ(ceilingLine->special, 0);
	// The per-sector carry sums exist once a carry scroller does, with one entry per sector.
	ASSERT_EQ(level.sectorScrolls.Size(), level.sectors.Size());

	TickAll();
	EXPECT_EQ(tagged->planes[sector_t::floor].xOffset, -1);
	EXPECT_EQ(copied->planes[sector_t::floor].xOffset, -1);
	EXPECT_EQ(tagged->planes[sector_t::ceiling].yOffset, 2);
	EXPECT_EQ(copied->planes[sector_t::ceiling].yOffset, 0);
	// The tagged and copied sectors both carry (1, 0); the wall's own front sector carries
	// nothing.
	EXPECT_EQ(level.sectorScrolls[unsigned(tagged->sectornum)], DVector2(1, 0));
	EXPECT_EQ(level.sectorScrolls[unsigned(copied->sectornum)], DVector2(1, 0));
	EXPECT_EQ(level.sectorScrolls[unsigned(wall->frontsector->sectornum)], DVector2(0, 0));
	// The actor standing in the tagged sector is marked for carrying.
	EXPECT_NE(rider->flags8 & MF8_CARRYPENDING, 0u);
	// Copies of a tagged sector's own scroller would double it.
	EXPECT_EQ(Scrollers().size(), 5u);

	// Argument 2 at 1: carry only.
	DestroySpecialThinkers();
	// Argument 2 at 1 makes the carry scroller alone.
	SetLine(wall, 223, {3, 0, 1, 160, 128});
	P_SpawnScrollers();
	ASSERT_EQ(Scrollers().size(), 1u);
	EXPECT_TRUE(Scrollers()[0]->IsType(sc_carry));
}

TEST_F(ScrollTest, HugeAmountsAndTagsOfNothingStayHarmless)
{
	// The expected values are worked in double. For the wall: four tics of -(INT_MIN / 64.). For
	// the floor: four tics of -(INT_MIN - 128) / 32 on x and (INT_MAX - 128) / 32 on y.
	SetLine(wall, 101, {INT_MIN});
	line_t *other = Grid->Between(Grid->Cell(1, 0), Grid->Cell(2, 0));
	SetLine(other, 221, {0, INT_MIN, INT_MAX, INT_MAX, INT_MIN});
	line_t *floorLine = Grid->Between(Grid->Cell(0, 0), Grid->Cell(0, 1));
	Tag(Grid->Cell(2, 1), 3);
	SetLine(floorLine, 223, {3, 0, 0, INT_MIN, INT_MAX});
	line_t *nothing = Grid->Between(Grid->Cell(1, 0), Grid->Cell(1, 1));
	// Tag 999 matches no sector, so only three scrollers are made.
	SetLine(nothing, 224, {999, 0, 0, 200, 200});
	P_SpawnScrollers();
	EXPECT_EQ(Scrollers().size(), 3u);
	for (int i = 0; i < 4; i++)
		TickAll();
	// Every side's offsets must stay finite after four tics.
	for (const side_t &side : level.sides)
	{
		for (const side_t::part &part : side.textures)
			EXPECT_TRUE(std::isfinite(part.xOffset) && std::isfinite(part.yOffset));
	}
	EXPECT_EQ(Offset(wall->sidedef[0], side_t::mid), 4 * (-(INT_MIN / 64.)));
	const sector_t::splane &plane = Grid->Cell(2, 1)->planes[sector_t::floor];
	EXPECT_EQ(plane.xOffset, 4 * -((double(INT_MIN) - 128) / 32));
	EXPECT_EQ(plane.yOffset, 4 * ((double(INT_MAX) - 128) / 32));
}

TEST_F(ScrollTest, ExtraMapArgumentsAreReportedByTheirPosition)
{
	// Arguments are reported by 1-based position: index 2 holding 5 is "arg 3", index 4 holding -3
	// is "arg 5", and the zero at index 3 is not reported.
	const int index = LineIndex(wall);
	SetLine(wall, 100, {64, 0, 5, 0, -3});
	FPrintCapture capture;
	P_SpawnScrollers();
	const std::string text = capture.Text();
	EXPECT_NE(text.find("Line " + std::to_string(index) + " (type 100:Scroll_Texture_Left), arg 3 is 5 (should be 0)\n"),
	    std::string::npos)
	    << text;
	EXPECT_NE(text.find("arg 5 is -3 (should be 0)\n"), std::string::npos) << text;
	EXPECT_EQ(text.find("arg 4"), std::string::npos) << text;
}

TEST_F(ScrollTest, SetScrollerUpdatesOrCreatesPerTaggedSector)
{
	sector_t *a = Grid->Cell(0, 1);
	sector_t *b = Grid->Cell(1, 1);
	Tag(a, 4);
	Tag(b, 4);
	// Speeds 0 on sectors without a scroller make none.
	SetScroller(4, sc_floor, 0, 0);
	EXPECT_EQ(Scrollers().size(), 0u);
	// A nonzero speed makes one floor scroller for each of the two tagged sectors.
	SetScroller(4, sc_floor, 1, 0);
	EXPECT_EQ(Scrollers().size(), 2u);
	// The existing scrollers take the new speed (0, 3), and no more are made.
	SetScroller(4, sc_floor, 0, 3);
	ASSERT_EQ(Scrollers().size(), 2u);
	TickAll();
	EXPECT_EQ(a->planes[sector_t::floor].yOffset, 3);
	EXPECT_EQ(b->planes[sector_t::floor].yOffset, 3);
	// Stopped scrollers stay, ready for a new speed.
	SetScroller(4, sc_floor, 0, 0);
	EXPECT_EQ(Scrollers().size(), 2u);
	// Another kind is another set.
	SetScroller(4, sc_ceiling, 1, 1);
	EXPECT_EQ(Scrollers().size(), 4u);
	// Tag 0: every untagged sector.
	SetScroller(0, sc_carry, 1, 0);
	// Every grid sector except a and b is untagged, so the sector count minus 2 carry scrollers
	// are added.
	EXPECT_EQ(Scrollers().size(), 4u + level.sectors.Size() - 2);
}

TEST_F(ScrollTest, SetWallScrollerKeepsOneScrollerPerSideAndParts)
{
	line_t *second = Grid->Between(Grid->Cell(1, 0), Grid->Cell(2, 0));
	line_t *oneSided = Grid->Between(Grid->Cell(2, 0), nullptr);
	for (line_t *line : {wall, second, oneSided})
		GiveID(line, 6);
	// Scrolling the middle of side 0 on the three lines with ID 6 makes three scrollers. A second
	// call with the same side and parts changes their speed instead of adding more.
	SetWallScroller(6, 0, 1, 0, scw_mid);
	EXPECT_EQ(Scrollers().size(), 3u);
	SetWallScroller(6, 0, 2, 0, scw_mid);
	EXPECT_EQ(Scrollers().size(), 3u);
	// Other parts: a second scroller beside the first.
	SetWallScroller(6, 0, 1, 0, scw_top);
	// Three more for the top parts, six in all.
	EXPECT_EQ(Scrollers().size(), 6u);
	// The back sides: none on the one-sided line.
	SetWallScroller(6, 1, 1, 0, scw_mid);
	// Two more, on the two two-sided lines.
	EXPECT_EQ(Scrollers().size(), 8u);
	TickAll();
	// The front middle moved at the updated speed of 2, the top at 1, and the back middle at 1.
	EXPECT_EQ(Offset(wall->sidedef[0], side_t::mid), 2);
	EXPECT_EQ(Offset(wall->sidedef[0], side_t::top), 1);
	EXPECT_EQ(Offset(wall->sidedef[1], side_t::mid), 1);
	// Zero speed ends only the scrollers of those parts on that side.
	SetWallScroller(6, 0, 0, 0, scw_mid);
	// The three middle scrollers on side 0 are removed: 8 - 3 = 5.
	EXPECT_EQ(Scrollers().size(), 5u);
	// No parts and no such side do nothing.
	SetWallScroller(6, 0, 1, 1, EScrollPos(8));
	SetWallScroller(6, 2, 1, 1, scw_all);
	EXPECT_EQ(Scrollers().size(), 5u);
}

TEST_F(ScrollTest, ScrollersReleaseTheirInterpolations)
{
	side_t *side = wall->sidedef[0];
	// A scroller over all parts of the front side takes references on the parts' interpolations.
	// held counts the middle part's references, this one included.
	auto *scroller = new DScroller(sc_side, 1, 0, -1, int(side - &level.sides[0]), 0, scw_all);
	DInterpolation *mid = side->textures[side_t::mid].interpolation.Get();
	ASSERT_NE(mid, nullptr);
	const int held = mid->refcount;
	auto *other = new DScroller(sc_side, 1, 0, -1, int(side - &level.sides[0]), 0, scw_mid);
	EXPECT_EQ(mid->refcount, held + 1);
	other->Destroy();
	EXPECT_EQ(mid->refcount, held);
	scroller->Destroy();
	// Destroying the first scroller releases its reference as well, leaving one below held.
	EXPECT_EQ(mid->refcount, held - 1);
}

TEST_F(ScrollTest, SavegamesRestoreEveryField)
{
	sector_t *control = wall->frontsector;
	// Carry scroller with speed (1.5, -2.25), the wall's front sector as control and accel 1,
	// acting on cell (2,1).
	auto *scroller = new DScroller(sc_carry, 1.5, -2.25, control->sectornum, Grid->Cell(2, 1)->sectornum, 1);
	// After raising the control by 2 and one tick, the accelerating speed is (1.5 × 2, -2.25 × 2)
	// = (3, -4.5), as m_vdx and m_vdy show after restoring.
	RaiseFloor(control, 2);
	scroller->Tick();
	const double lastHeight = scroller->m_LastHeight;
	// Wall scroller with part mask 5, which must come back unchanged.
	auto *walls = new DScroller(sc_side, 1, 0, -1, int(wall->sidedef[0] - &level.sides[0]), 0, EScrollPos(5));
	ExpectKeysInOrder(SavedText(walls), {"type", "dx", "dy", "affectee", "control", "lastheight", "vdx", "vdy",
	                                         "accel", "parts", "interpolations"});
	const std::string text = WriteThinker(scroller);
	const std::string wallText = WriteThinker(walls);
	scroller->Destroy();
	// The original is destroyed and the carry sums are cleared, so everything checked below comes
	// from the saved text.
	level.sectorScrolls.Clear();
	auto *copy = dynamic_cast<DScroller *>(ReadThinker(text));
	auto *wallCopy = dynamic_cast<DScroller *>(ReadThinker(wallText));
	ASSERT_NE(copy, nullptr) << text;
	ASSERT_NE(wallCopy, nullptr) << wallText;
	EXPECT_TRUE(copy->IsType(sc_carry));
	EXPECT_EQ(copy->m_dx, 1.5);
	EXPECT_EQ(copy->m_dy, -2.25);
	EXPECT_EQ(copy->m_Control, control->sectornum);
	EXPECT_EQ(copy->m_Affectee, Grid->Cell(2, 1)->sectornum);
	EXPECT_EQ(copy->m_vdx, 3);
	EXPECT_EQ(copy->m_vdy, -4.5);
	EXPECT_EQ(copy->m_Accel, 1);
	EXPECT_EQ(copy->m_LastHeight, lastHeight);
	EXPECT_EQ(wallCopy->GetScrollParts(), EScrollPos(5));
	// The carry sums are there again for the restored carry.
	EXPECT_EQ(level.sectorScrolls.Size(), level.sectors.Size());
	copy->Tick();
	// One tick of the restored copy adds its (3, -4.5) to its sector's carry sum.
	EXPECT_EQ(level.sectorScrolls[unsigned(Grid->Cell(2, 1)->sectornum)], DVector2(3, -4.5));
}

TEST_F(ScrollTest, ASavedScrollerOutsideTheLevelScrollsNothing)
{
	// For a side, floor and carry scroller alike, the saved affectee is rewritten to 2000000000
	// and the control to -7. The copy keeps that affectee, ticks with no effect, and resolves to
	// no sector and no wall.
	for (EScroll type : {sc_side, sc_floor, sc_carry})
	{
		auto *scroller = new DScroller(type, 1, 0, -1, 0, 0);
		std::string text = WriteThinker(scroller);
		scroller->Destroy();
		text = std::regex_replace(text, std::regex("\"affectee\":0"), "\"affectee\":2000000000");
		text = std::regex_replace(text, std::regex("\"control\":-1"), "\"control\":-7");
		auto *copy = dynamic_cast<DScroller *>(ReadThinker(text));
		ASSERT_NE(copy, nullptr) << text;
		EXPECT_EQ(copy->m_Affectee, 2000000000) << text;
		copy->Tick();
		EXPECT_EQ(copy->GetSector(), nullptr);
		EXPECT_EQ(copy->GetWall(), nullptr);
		copy->Destroy();
	}
}

} // namespace
