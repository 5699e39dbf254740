// Line portals and mirrors: the black area past the nesting limit, the view
// moved through a mirror or a portal, the pass numbers, the nesting, what a
// pass puts back, the outline, and the recovery from an error inside one.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/i_error.h"
#include "maploader/r_defs.h"
#include "mapspecials/portal.h"
#include "support/drawer_canvas.h"
#include "swrenderer/scene/r_plane.h"
#include "swrenderer/scene/r_segs.h"

#include "scene_driver_testing.h"

namespace
{

constexpr uint8_t PortalTestBackground = 0x55;
constexpr uint8_t PortalTestRed = 200;

// A target of the size, filled with the background and made the render
// target; freed by the fixture.
class PortalTest : public testing::Test
{
protected:
	void SetUp() override
	{
		State = std::make_unique<SceneDriverState>();
		SceneDriverGreyPalette();
		SavedPortals = linePortals;
		camera = nullptr;
		r_showviewer = false;
		ViewPos = DVector3(0, 0, 0);
		ViewAngle = DAngle(0.);
		CurrentPortalUniq = 0;
	}
	void TearDown() override
	{
		if (Target != nullptr)
			SceneDriverFreeCanvas(Target);
		linePortals = SavedPortals;
		r_showviewer = false;
		State.reset();
	}

	DSimpleCanvas *MakeTarget(int width, int height)
	{
		Target = new DSimpleCanvas(width, height);
		Target->Lock(true);
		memset(Target->GetBuffer(), PortalTestBackground, size_t(Target->GetPitch()) * height);
		RenderTarget = Target;
		return Target;
	}

	uint8_t Pixel(int x, int y) const { return Target->GetBuffer()[y * Target->GetPitch() + x]; }

	// A line from (x1, y1) to (x2, y2) whose vertices the test keeps.
	line_t *MakeLine(double x1, double y1, double x2, double y2)
	{
		Vertices.push_back(std::make_unique<vertex_t[]>(2));
		vertex_t *v = Vertices.back().get();
		v[0].x = x1;
		v[0].y = y1;
		v[1].x = x2;
		v[1].y = y2;
		Lines.push_back(std::make_unique<line_t>());
		line_t *line = Lines.back().get();
		line->v1 = &v[0];
		line->v2 = &v[1];
		line->dx = x2 - x1;
		line->dy = y2 - y1;
		line->portalindex = ~0u;
		return line;
	}

	static void Fill(PortalDrawseg &pds, line_t *line, int x1, int x2, bool mirror, int top = 1, int bottom = 6)
	{
		pds.sourceLine = line;
		pds.destLine = line;
		pds.x1 = x1;
		pds.x2 = x2;
		pds.len = x2 - x1;
		pds.topClip.Resize(unsigned(pds.len));
		pds.bottomClip.Resize(unsigned(pds.len));
		for (int i = 0; i < pds.len; i++)
		{
			pds.topClip[unsigned(i)] = int16_t(top);
			pds.bottomClip[unsigned(i)] = int16_t(bottom);
		}
		pds.isMirror = mirror;
	}

	std::unique_ptr<SceneDriverState> State;
	DSimpleCanvas *Target = nullptr;
	TArray<FLinePortal> SavedPortals;
	std::vector<std::unique_ptr<vertex_t[]>> Vertices;
	std::vector<std::unique_ptr<line_t>> Lines;
};

std::vector<std::string> PortalTestCalls()
{
	std::vector<std::string> calls;
	for (const FString &call : CallTrace.Calls)
		calls.push_back(call.GetChars());
	return calls;
}

// What the view looked like while a pass walked its tree.
struct PortalTestSeen
{
	DVector3 pos;
	double angle = 0;
	int mirror = 0;
	int uniq = 0;
	int left = 0, right = 0;
	PortalDrawseg *portal = nullptr;
	bool hidden = false;
	bool inskybox = true;
};
std::vector<PortalTestSeen> PortalTestWalks;
std::vector<int> PortalTestMaskedUniq;
// Appended to WallPortals by each walk, by depth of the walk.
std::vector<std::vector<PortalDrawseg>> PortalTestFinds;

void PortalTestObserve(const char *call)
{
	if (strncmp(call, "R_RenderBSPNode", 15) == 0)
	{
		PortalTestSeen seen;
		seen.pos = ViewPos;
		seen.angle = ViewAngle.Degrees;
		seen.mirror = MirrorFlags;
		seen.uniq = CurrentPortalUniq;
		seen.left = WindowLeft;
		seen.right = WindowRight;
		seen.portal = CurrentPortal;
		seen.hidden = camera != nullptr && (camera->renderflags & RF_INVISIBLE) != 0;
		seen.inskybox = CurrentPortalInSkybox;
		const size_t depth = PortalTestWalks.size();
		PortalTestWalks.push_back(seen);
		if (depth < PortalTestFinds.size())
		{
			for (const PortalDrawseg &found : PortalTestFinds[depth])
				WallPortals.Push(found);
		}
	}
	else if (strcmp(call, "R_DrawMasked") == 0)
	{
		PortalTestMaskedUniq.push_back(CurrentPortalUniq);
	}
}

void PortalTestStartTrace()
{
	PortalTestWalks.clear();
	PortalTestMaskedUniq.clear();
	CallTrace.Start();
	CallTrace.Observer = PortalTestObserve;
}

} // namespace

TEST_F(PortalTest, PastTheNestingLimitTheAreaIsBlackWithinTheTarget)
{
	MakeTarget(16, 12);
	line_t *line = MakeLine(0, 0, 0, 10);
	PortalDrawseg pds;
	// Columns -2 .. 17, of which 0 .. 15 are on the target.
	Fill(pds, line, -2, 18, true);
	for (int i = 0; i < pds.len; i++)
		pds.topClip[unsigned(i)] = int16_t(2 + i % 3);
	struct Case
	{
		int recursions, depth;
		bool black;
	};
	const Case cases[] = {{0, 0, true}, {4, 4, true}, {4, 5, true}, {2, 1, false}};
	for (const Case &c : cases)
	{
		memset(Target->GetBuffer(), PortalTestBackground, size_t(Target->GetPitch()) * 12);
		r_portal_recursions = c.recursions;
		CallTrace.Start();
		R_EnterPortal(&pds, c.depth);
		const size_t calls = CallTrace.Calls.Size();
		CallTrace.Stop();
		EXPECT_EQ(calls == 0, c.black) << c.recursions << " " << c.depth;
		if (!c.black)
			continue;
		for (int x = 0; x < 16; x++)
		{
			const int top = 2 + (x + 2) % 3;
			for (int y = 0; y < 12; y++)
			{
				const bool inside = y >= top && y <= 6;
				ASSERT_EQ(Pixel(x, y), inside ? 0 : PortalTestBackground) << x << "," << y;
			}
		}
	}
}

TEST_F(PortalTest, TheBlackAreaIsOutlinedWhenAsked)
{
	MakeTarget(8, 10);
	line_t *line = MakeLine(0, 0, 0, 10);
	PortalDrawseg pds;
	Fill(pds, line, 0, 4, true, 2, 5);
	r_portal_recursions = 0;
	r_highlight_portals = true;
	R_EnterPortal(&pds, 0);
	for (int x = 0; x < 4; x++)
	{
		EXPECT_EQ(Pixel(x, 2), PortalTestRed) << x;
		EXPECT_EQ(Pixel(x, 5), PortalTestRed) << x;
	}
	EXPECT_EQ(Pixel(1, 3), 0);
	EXPECT_EQ(Pixel(0, 6), PortalTestRed);
	EXPECT_EQ(Pixel(5, 3), PortalTestBackground);
}

TEST_F(PortalTest, TheOutlineFollowsTheStepsOfTheClip)
{
	MakeTarget(8, 10);
	line_t *line = MakeLine(0, 0, 0, 10);
	PortalDrawseg pds;
	Fill(pds, line, 0, 5, false);
	const int16_t tops[] = {1, 1, 4, 4, 1};
	const int16_t bottoms[] = {8, 8, 6, 8, 8};
	for (unsigned i = 0; i < 5; i++)
	{
		pds.topClip[i] = tops[i];
		pds.bottomClip[i] = bottoms[i];
	}
	R_HighlightPortal(&pds);
	// The first and last columns are whole lines to one past the bottom;
	// a step of more than one row is joined by a line, a smaller one is a
	// pixel; the bottom joins steps of two or more.
	const std::set<int> red[5] = {
		{1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 8}, {1, 2, 3, 4, 6, 7, 8}, {4, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8, 9}};
	for (int x = 0; x < 8; x++)
	{
		for (int y = 0; y < 10; y++)
		{
			const bool isred = x < 5 && red[x].count(y) != 0;
			ASSERT_EQ(Pixel(x, y), isred ? PortalTestRed : PortalTestBackground) << x << "," << y;
		}
	}
	// Columns off the target are skipped; rows past it are cut.
	Fill(pds, line, 6, 10, false, -3, 20);
	R_HighlightPortal(&pds);
	EXPECT_EQ(Pixel(6, 0), PortalTestRed);
	EXPECT_EQ(Pixel(6, 9), PortalTestRed);
}

TEST_F(PortalTest, AMirrorReflectsTheViewAcrossItsLine)
{
	MakeTarget(32, 20);
	struct Case
	{
		const char *name;
		double x1, y1, x2, y2;
		double vx, vy;
		double ex, ey, eangle;
	};
	const Case cases[] = {
		{"vertical line", 10, 0, 10, 5, 4, 3, 16, 3, 2 * 90 - 30},
		{"horizontal line", 0, 10, 5, 10, 4, 3, 4, 17, 0 - 30},
		{"diagonal line", 0, 0, 1, 1, 4, 2, 2, 4, 2 * 45 - 30},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		line_t *line = MakeLine(c.x1, c.y1, c.x2, c.y2);
		PortalDrawseg pds;
		Fill(pds, line, 3, 9, true);
		ViewPos = DVector3(c.vx, c.vy, 41);
		ViewAngle = DAngle(30.);
		ViewPath[0] = DVector3(1, 1, 1);
		ViewPath[1] = DVector3(2, 2, 2);
		MirrorFlags = 0;
		CurrentPortal = nullptr;
		ceilingclip[4] = floorclip[4] = 0;
		R_SetViewAngle();
		const int valid = validcount;
		PortalTestStartTrace();
		R_EnterPortal(&pds, 0);
		CallTrace.Stop();
		ASSERT_EQ(PortalTestWalks.size(), 1u);
		const PortalTestSeen &seen = PortalTestWalks[0];
		EXPECT_NEAR(seen.pos.X, c.ex, 1e-9);
		EXPECT_NEAR(seen.pos.Y, c.ey, 1e-9);
		EXPECT_EQ(seen.pos.Z, 41);
		EXPECT_NEAR(seen.angle, c.eangle, 1e-9);
		EXPECT_EQ(seen.mirror, 1);
		EXPECT_EQ(seen.left, 3);
		EXPECT_EQ(seen.right, 9);
		EXPECT_EQ(seen.portal, &pds);
		EXPECT_FALSE(seen.inskybox);
		EXPECT_EQ(ceilingclip[4], 1);
		EXPECT_EQ(floorclip[4], 6);
		// Put back: the view, the path, the flip and the portal; not the
		// sine and cosine, the stacked view or the valid count.
		EXPECT_EQ(ViewPos, DVector3(c.vx, c.vy, 41));
		EXPECT_EQ(ViewAngle.Degrees, 30.);
		EXPECT_EQ(ViewPath[0], DVector3(1, 1, 1));
		EXPECT_EQ(ViewPath[1], DVector3(2, 2, 2));
		EXPECT_EQ(MirrorFlags, 0);
		EXPECT_EQ(CurrentPortal, nullptr);
		// The sine comes from the table of binary angles.
		EXPECT_NEAR(ViewSin, std::sin(c.eangle * M_PI / 180), 1e-6);
		EXPECT_NEAR(stacked_angle.Degrees, c.eangle, 1e-9);
		EXPECT_NEAR(stacked_viewpos.X, c.ex, 1e-9);
		EXPECT_EQ(validcount, valid + 1);
	}
}

TEST_F(PortalTest, ALinePortalMovesTheViewAndHidesACameraThatJustWalkedThrough)
{
	MakeTarget(32, 20);
	// The source line runs up the y axis; its portal turns 90 degrees onto
	// a line along the x axis from (100, 0) to (110, 0).
	line_t *src = MakeLine(0, 0, 0, 10);
	line_t *dest = MakeLine(100, 0, 110, 0);
	FLinePortal portal;
	portal.mOrigin = src;
	portal.mDestination = dest;
	portal.mRotation = 90;
	portal.mRotationSin = 1;
	portal.mRotationCos = 0;
	src->portalindex = linePortals.Push(portal);

	EnsureActorClasses();
	AActor &eye = *static_cast<AActor *>(RUNTIME_CLASS(AActor)->CreateNew());
	struct Case
	{
		const char *name;
		DVector3 view, path0, path1;
		bool chase, hasCamera, hiddenBefore;
		bool hidden;
	};
	const Case cases[] = {
		{"walked through", {-5, 3, 0}, {-5, 3, 0}, {5, 3, 0}, false, true, false, true},
		{"beside the path", {-5, 8, 0}, {-5, 3, 0}, {5, 3, 0}, false, true, false, false},
		{"path on one side", {-5, 3, 0}, {-5, 3, 0}, {-6, 3, 0}, false, true, false, false},
		{"no path", {-5, 3, 0}, {-5, 3, 0}, {-5, 3, 0}, false, true, false, false},
		{"chase camera", {-5, 3, 0}, {-5, 3, 0}, {5, 3, 0}, true, true, false, false},
		{"no camera", {-5, 3, 0}, {-5, 3, 0}, {5, 3, 0}, false, false, false, false},
		{"hidden already", {-5, 8, 0}, {-5, 3, 0}, {5, 3, 0}, false, true, true, true},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		PortalDrawseg pds;
		Fill(pds, src, 2, 12, false);
		pds.destLine = dest;
		ViewPos = c.view;
		ViewAngle = DAngle(0.);
		ViewPath[0] = c.path0;
		ViewPath[1] = c.path1;
		r_showviewer = c.chase;
		eye.renderflags = c.hiddenBefore ? uint32_t(RF_INVISIBLE) : 0u;
		camera = c.hasCamera ? &eye : nullptr;
		PortalTestStartTrace();
		R_EnterPortal(&pds, 0);
		CallTrace.Stop();
		ASSERT_EQ(PortalTestWalks.size(), 1u);
		const PortalTestSeen &seen = PortalTestWalks[0];
		// (x, y) about the source's first vertex, turned onto the
		// destination's second.
		EXPECT_NEAR(seen.pos.X, 110 - c.view.Y, 1e-9);
		EXPECT_NEAR(seen.pos.Y, c.view.X, 1e-9);
		EXPECT_NEAR(seen.angle, 90, 1e-9);
		EXPECT_EQ(seen.mirror, 0);
		EXPECT_EQ(seen.hidden, c.hidden);
		EXPECT_EQ((eye.renderflags & RF_INVISIBLE) != 0, c.hiddenBefore);
		EXPECT_EQ(ViewPos, c.view);
		EXPECT_EQ(ViewPath[0], c.path0);
		EXPECT_EQ(ViewPath[1], c.path1);
	}
	camera = nullptr;
	eye.Destroy();
}

TEST_F(PortalTest, OnlyThePortalsOfAPassRecurseAndEachPassHasItsNumber)
{
	MakeTarget(32, 20);
	line_t *line = MakeLine(10, 0, 10, 5);
	// A sibling found before the pass is not entered by it; the pass finds
	// two portals, which find none.
	PortalDrawseg first, sibling, child1, child2;
	Fill(first, line, 0, 8, true);
	Fill(sibling, line, 20, 24, true);
	Fill(child1, line, 1, 3, true);
	Fill(child2, line, 4, 6, false);
	child2.destLine = nullptr;
	WallPortals.Push(first);
	WallPortals.Push(sibling);
	PortalTestFinds = {{child1, child2}};
	CurrentPortalUniq = 0;
	PortalTestStartTrace();
	R_EnterPortal(&WallPortals[0], 0);
	std::vector<std::string> clears;
	for (const std::string &call : PortalTestCalls())
	{
		if (call.rfind("R_ClearClipSegs", 0) == 0)
			clears.push_back(call);
	}
	CallTrace.Stop();
	PortalTestFinds.clear();
	EXPECT_EQ(clears, (std::vector<std::string>{"R_ClearClipSegs 0 8", "R_ClearClipSegs 1 3", "R_ClearClipSegs 4 6"}));
	ASSERT_EQ(PortalTestWalks.size(), 3u);
	EXPECT_EQ(PortalTestWalks[0].uniq, 1);
	EXPECT_EQ(PortalTestWalks[1].uniq, 2);
	EXPECT_EQ(PortalTestWalks[2].uniq, 3);
	// The walks of the children see their own records.
	EXPECT_EQ(PortalTestWalks[1].portal, &WallPortals[2]);
	EXPECT_EQ(PortalTestWalks[2].portal, &WallPortals[3]);
	// A mirror inside a mirror flips back; the line portal keeps the flip.
	EXPECT_EQ(PortalTestWalks[0].mirror, 1);
	EXPECT_EQ(PortalTestWalks[1].mirror, 0);
	EXPECT_EQ(PortalTestWalks[2].mirror, 1);
	// The masked passes: the children first, then the pass's own with its
	// number back; after it the numbers go on from the last child.
	EXPECT_EQ(PortalTestMaskedUniq, (std::vector<int>{2, 3, 1}));
	EXPECT_EQ(CurrentPortalUniq, 3);
}

TEST_F(PortalTest, TwoFacingMirrorsStopAtTheLimitWithTheInnermostBlack)
{
	MakeTarget(32, 20);
	line_t *line = MakeLine(10, 0, 10, 5);
	PortalDrawseg outer, inner;
	Fill(outer, line, 0, 16, true, 1, 6);
	Fill(inner, line, 4, 12, true, 2, 5);
	r_portal_recursions = 2;
	// Each pass sees the other mirror again, smaller.
	PortalTestFinds = {{inner}, {inner}, {inner}};
	PortalTestStartTrace();
	R_EnterPortal(&outer, 0);
	CallTrace.Stop();
	PortalTestFinds.clear();
	ASSERT_EQ(PortalTestWalks.size(), 2u);
	EXPECT_EQ(PortalTestWalks[0].mirror, 1);
	EXPECT_EQ(PortalTestWalks[1].mirror, 0);
	EXPECT_EQ(PortalTestMaskedUniq.size(), 2u);
	for (int x = 0; x < 32; x++)
	{
		for (int y = 0; y < 20; y++)
		{
			const bool black = x >= 4 && x < 12 && y >= 2 && y <= 5;
			ASSERT_EQ(Pixel(x, y), black ? 0 : PortalTestBackground) << x << "," << y;
		}
	}
}

TEST_F(PortalTest, AnErrorTwoPortalsDeepIsUnwoundByTheErrorRecovery)
{
	MakeTarget(32, 20);
	line_t *line = MakeLine(10, 0, 10, 5);
	PortalDrawseg outer, inner;
	Fill(outer, line, 0, 16, true);
	Fill(inner, line, 4, 12, true);
	PortalTestFinds = {{inner}};
	CallTrace.Start();
	CallTrace.Observer = [](const char *call) {
		PortalTestObserve(call);
		if (strncmp(call, "R_RenderBSPNode", 15) == 0 && CurrentSkybox == 2)
			I_Error("walk failed");
	};
	PortalTestWalks.clear();
	EXPECT_THROW(R_EnterPortal(&outer, 0), CRecoverableError);
	CallTrace.Observer = nullptr;
	PortalTestFinds.clear();
	EXPECT_EQ(CurrentSkybox, 2);
	FSoftwareRenderer software;
	CallTrace.Calls.Clear();
	software.ErrorCleanup();
	const std::vector<std::string> expected = {"R_3D_DeleteHeights", "R_3D_LeaveSkybox 1", "R_3D_DeleteHeights",
		"R_3D_LeaveSkybox 0", "R_3D_ResetClip", "R_3D_DeleteHeights"};
	EXPECT_EQ(PortalTestCalls(), expected);
	CallTrace.Stop();
	EXPECT_EQ(CurrentSkybox, 0);
}

TEST_F(PortalTest, AMirrorPassIsSavedForLooking)
{
	// The black area of a mirror past the limit, outlined, on a drawer
	// canvas a developer may look at.
	DrawerCanvas canvas(48, 32, 48);
	canvas.Fill(PortalTestBackground);
	SceneDriverGreyPalette();
	DSimpleCanvas *target = MakeTarget(48, 32);
	line_t *line = MakeLine(10, 0, 10, 5);
	PortalDrawseg pds;
	Fill(pds, line, 8, 40, true, 4, 27);
	for (int i = 0; i < pds.len; i++)
		pds.topClip[unsigned(i)] = int16_t(4 + std::abs(i - 16) / 2);
	r_portal_recursions = 0;
	r_highlight_portals = true;
	R_EnterPortal(&pds, 0);
	for (int y = 0; y < 32; y++)
		memcpy(&canvas.At(0, y), target->GetBuffer() + y * target->GetPitch(), 48);
	canvas.SavePng("mirror_at_limit");
	EXPECT_EQ(canvas.At(8, 20), PortalTestRed);
	EXPECT_EQ(canvas.At(8, 10), PortalTestBackground);
	EXPECT_EQ(canvas.At(20, 20), 0);
	EXPECT_EQ(canvas.At(2, 20), PortalTestBackground);
}
