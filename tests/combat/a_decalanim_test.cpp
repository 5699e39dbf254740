// The decal animators: fading, stretching, sliding and recolouring a decal
// tic by tic from the map time, waiting for their start and the bots'
// freeze, ending with their decal, and the thinkers each animator starts.

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "combat/a_decalanim.h"
#include "combat/a_decals.h"
#include "combat/decallib.h"
#include "core/colormatcher.h"
#include "gameflow/g_level.h"
#include "network/b_bot.h"
#include "objects/objects_testing.h"

namespace
{

class DecalAnimTest : public ObjectTest
{
protected:
	void SetUp() override
	{
		ObjectTest::SetUp();
		SavedTime = level.maptime;
		// Map time 100 makes every start and end time an offset from 100: a DecayStart of 10 and a
		// DecayTime of 35 give 110 and 145.
		level.maptime = 100;
	}
	void TearDown() override
	{
		level.maptime = SavedTime;
		// Freeze is a global that one test sets; clearing it here keeps a failed assertion in that
		// test from stopping the animators of later tests.
		bglobal.Freeze = false;
		ObjectTest::TearDown();
	}

	// Ticks the thinker at each map time from now to last.
	static void TickUntil(DThinker *thinker, int last)
	{
		// After the loop the map time is one past last. Resetting it lets a caller set the next
		// time itself and tick once, as the fader test does at 110 and 145.
		for (; level.maptime <= last; level.maptime++)
		{
			// A thinker that ended itself on an earlier tic is not ticked again.
			if (!(thinker->ObjFlags & ObjDestroyed))
				thinker->Tick();
		}
		level.maptime = last;
	}
	static bool Gone(const DObject *obj) { return (obj->ObjFlags & ObjDestroyed) != 0; }

	int SavedTime = 0;
};

// The fader holds the alpha until its start, then scales it down linearly until its end, when it
// destroys both the decal and itself.
TEST_F(DecalAnimTest, AFaderFadesFromTheAlphaAtItsStartAndEndsTheDecal)
{
	auto *decal = new DBaseDecal(0.);
	decal->Alpha = 0.8;
	FDecalFaderAnim anim("Fade");
	anim.DecayStart = 10;
	anim.DecayTime = 35;
	// CreateThinker adds the map time to DecayStart, giving a start of 100 + 10 = 110 and an end
	// of 110 + 35 = 145.
	auto *fader = static_cast<DDecalFader *>(anim.CreateThinker(decal, nullptr));
	EXPECT_EQ(fader->StartTime, 110);
	EXPECT_EQ(fader->EndTime, 145);
	// Nothing before the start.
	TickUntil(fader, 109);
	EXPECT_EQ(decal->Alpha, 0.8);
	level.maptime = 110;
	fader->Tick();
	EXPECT_EQ(decal->Alpha, 0.8);
	level.maptime = 111;
	fader->Tick();
	// One tic into the 35: the alpha is (145 - 111) / 35 of 0.8, so 0.8 * 34 / 35.
	EXPECT_DOUBLE_EQ(decal->Alpha, 0.8 * 34 / 35);
	level.maptime = 112;
	TickUntil(fader, 144);
	EXPECT_FALSE(Gone(decal));
	level.maptime = 145;
	fader->Tick();
	EXPECT_TRUE(Gone(decal));
	EXPECT_TRUE(Gone(fader));
}

TEST_F(DecalAnimTest, ZeroAndNegativeDurationsEndAtTheFirstTickAfterTheStart)
{
	// INT_MIN is included so a duration that would overflow if negated or added still ends on the
	// first tic.
	for (int time : {0, -5, INT_MIN})
	{
		auto *decal = new DBaseDecal(0.);
		FDecalFaderAnim anim("Fade");
		anim.DecayTime = time;
		DThinker *fader = anim.CreateThinker(decal, nullptr);
		fader->Tick();
		EXPECT_TRUE(Gone(decal)) << time;
		EXPECT_TRUE(Gone(fader)) << time;

		auto *other = new DBaseDecal(5.);
		FDecalSliderAnim slide("Slide");
		slide.SlideTime = time;
		slide.DistY = 3;
		DThinker *slider = slide.CreateThinker(other, nullptr);
		slider->Tick();
		// The slider at height 5 with a DistY of 3 jumps the whole distance at once and ends at 8.
		EXPECT_EQ(other->Z, 8.) << time;
		EXPECT_TRUE(Gone(slider)) << time;
	}
	// A start beyond the range of the map time wraps rather than overflows.
	FDecalFaderAnim late("Late");
	late.DecayStart = INT_MAX;
	auto *decal = new DBaseDecal(0.);
	auto *fader = static_cast<DDecalFader *>(late.CreateThinker(decal, nullptr));
	// 100 + INT_MAX = 2147483747, which wraps by 2^32 to -2147483549.
	EXPECT_EQ(fader->StartTime, int(int64_t(100) + INT_MAX - (int64_t(1) << 32)));
}

// Only GoalY is set, so only StretchY is on and ScaleX stays 1. Unlike the fader, the stretcher
// leaves the decal in place when it ends.
TEST_F(DecalAnimTest, AStretcherMovesOnlyTheScalesWithGoals)
{
	auto *decal = new DBaseDecal(0.);
	decal->ScaleX = 1;
	decal->ScaleY = 1;
	FDecalStretcherAnim anim("Stretch");
	anim.StretchTime = 10;
	anim.GoalY = 3;
	auto *stretcher = static_cast<DDecalStretcher *>(anim.CreateThinker(decal, nullptr));
	EXPECT_FALSE(stretcher->StretchX);
	EXPECT_EQ(stretcher->GoalX, 0.);
	EXPECT_TRUE(stretcher->StretchY);
	TickUntil(stretcher, 105);
	EXPECT_EQ(decal->ScaleX, 1.);
	// Half of the ten tics from 100 to 110 have passed: 1 + (3 - 1) * 5 / 10 = 2.
	EXPECT_DOUBLE_EQ(decal->ScaleY, 2.);
	level.maptime = 106;
	TickUntil(stretcher, 110);
	EXPECT_EQ(decal->ScaleY, 3.);
	EXPECT_EQ(decal->ScaleX, 1.);
	EXPECT_TRUE(Gone(stretcher));
	EXPECT_FALSE(Gone(decal));
}

TEST_F(DecalAnimTest, ASliderLowersTheDecalOneUnitATic)
{
	auto *decal = new DBaseDecal(40.);
	FDecalSliderAnim anim("Slide");
	anim.SlideTime = 16;
	anim.DistY = -16;
	DThinker *slider = anim.CreateThinker(decal, nullptr);
	for (int t = 100; t < 116; t++)
	{
		level.maptime = t;
		slider->Tick();
		// At tic t the decal has covered (t - 100) / 16 of the -16, which is exactly t - 100 units
		// down.
		EXPECT_EQ(decal->Z, 40. - (t - 100)) << t;
	}
	level.maptime = 116;
	slider->Tick();
	EXPECT_EQ(decal->Z, 24.);
	EXPECT_TRUE(Gone(slider));
}

TEST_F(DecalAnimTest, AColourChangerStepsEachChannelAndEndsOnItsGoal)
{
	// ColorMatcher is a global; it is saved, given a grey ramp for this test, and put back at the
	// end.
	FColorMatcher saved = ColorMatcher;
	uint32_t grey[256];
	for (int i = 0; i < 256; i++)
		grey[i] = uint32_t(i) * 0x010101;
	ColorMatcher.SetPalette(grey);

	auto *decal = new DBaseDecal(0.);
	decal->RenderStyle = LegacyRenderStyles[STYLE_Shaded];
	decal->SetShade(0x000A64);
	FDecalColorerAnim anim("Colour");
	anim.FadeTime = 3;
	anim.GoalColor = 0x640A00;
	auto *colorer = static_cast<DDecalColorer *>(anim.CreateThinker(decal, nullptr));
	// Until the first tick, StartColor holds 0xFF000000. That tick replaces it with the decal's
	// own colour, 0x000A64.
	EXPECT_EQ(colorer->StartColor, 0xFF000000u);
	colorer->Tick();
	EXPECT_EQ(colorer->StartColor, 0x000A64u);
	EXPECT_EQ(decal->AlphaColor & 0xFFFFFF, 0x000A64u);
	level.maptime = 101;
	colorer->Tick();
	// Red 0 + 100 / 3 = 33, green stays 10, blue 100 - 100 / 3 = 67.
	EXPECT_EQ(decal->AlphaColor & 0xFFFFFF, uint32_t(33 << 16 | 10 << 8 | 67));
	level.maptime = 103;
	colorer->Tick();
	EXPECT_EQ(decal->AlphaColor & 0xFFFFFF, 0x640A00u);
	EXPECT_TRUE(Gone(colorer));

	// A decal without a fixed colour is left alone; a start on the goal
	// ends at once.
	auto *plain = new DBaseDecal(0.);
	plain->AlphaColor = 0x123456;
	// The plain decal has no Shaded style, so its thinker ends on its first tick and leaves
	// AlphaColor untouched.
	DThinker *unused = anim.CreateThinker(plain, nullptr);
	level.maptime = 200;
	unused->Tick();
	EXPECT_TRUE(Gone(unused));
	EXPECT_EQ(plain->AlphaColor, 0x123456u);
	auto *there = new DBaseDecal(0.);
	there->RenderStyle = LegacyRenderStyles[STYLE_Shaded];
	there->AlphaColor = 0x640A00;
	DThinker *done = anim.CreateThinker(there, nullptr);
	done->Tick();
	EXPECT_TRUE(Gone(done));
	ColorMatcher = saved;
}

// CreateThinker makes one thinker for each member, taken from AnimatorList at MemberStart onward,
// in list order, and returns the last. A combiner left with no members returns null.
TEST_F(DecalAnimTest, ACombinerStartsItsMembersInOrderAndReturnsTheLast)
{
	auto *slide = new FDecalSliderAnim("S");
	slide->DistY = 4;
	auto *fade = new FDecalFaderAnim("F");
	// The members go after whatever the shared list already holds, so the test's two members sit
	// at start and start + 1.
	const int start = int(FDecalCombinerAnim::AnimatorList.Size());
	FDecalCombinerAnim::AnimatorList.Push(slide);
	FDecalCombinerAnim::AnimatorList.Push(fade);
	FDecalCombinerAnim both("Both");
	both.MemberStart = start;
	both.MemberCount = 2;
	auto *decal = new DBaseDecal(0.);
	DThinker *last = both.CreateThinker(decal, nullptr);
	ASSERT_NE(last, nullptr);
	EXPECT_EQ(last->GetClass(), RUNTIME_CLASS(DDecalFader));
	FThinkerIterator it(RUNTIME_CLASS(DDecalThinker), STAT_DECALTHINKER);
	std::vector<const PClass *> order;
	while (DThinker *t = it.Next())
		order.push_back(t->GetClass());
	EXPECT_EQ(order, (std::vector<const PClass *>{RUNTIME_CLASS(DDecalSlider), RUNTIME_CLASS(DDecalFader)}));
	FDecalCombinerAnim none("None");
	EXPECT_EQ(none.CreateThinker(decal, nullptr), nullptr);
	// The list is trimmed back before the animators are deleted, so it keeps no pointers to freed
	// animators.
	FDecalCombinerAnim::AnimatorList.Resize(unsigned(start));
	delete slide;
	delete fade;
}

// The slider's end is 100 + 4 = 104. Map time passes 110 during the freeze, yet the slider neither
// moves nor ends. On the first tick after the freeze it applies all of DistY: 10 + 8 = 18.
TEST_F(DecalAnimTest, NothingMovesDuringTheFreezeAndAPassedEndAppliesAfter)
{
	auto *decal = new DBaseDecal(10.);
	FDecalSliderAnim anim("Slide");
	anim.SlideTime = 4;
	anim.DistY = 8;
	DThinker *slider = anim.CreateThinker(decal, nullptr);
	bglobal.Freeze = true;
	TickUntil(slider, 110);
	EXPECT_EQ(decal->Z, 10.);
	EXPECT_FALSE(Gone(slider));
	bglobal.Freeze = false;
	level.maptime = 111;
	slider->Tick();
	EXPECT_EQ(decal->Z, 18.);
	EXPECT_TRUE(Gone(slider));
}

TEST_F(DecalAnimTest, AThinkerEndsWithItsDecal)
{
	auto *decal = new DBaseDecal(10.);
	FDecalStretcherAnim anim("Stretch");
	anim.GoalX = 2;
	anim.StretchStart = 50;
	DThinker *stretcher = anim.CreateThinker(decal, nullptr);
	// A thinker whose decal is gone, or that never had one, ends on its first tick.
	decal->Destroy();
	stretcher->Tick();
	EXPECT_TRUE(Gone(stretcher));
	DThinker *orphan = new DDecalFader(nullptr);
	orphan->Tick();
	EXPECT_TRUE(Gone(orphan));
}

} // namespace
