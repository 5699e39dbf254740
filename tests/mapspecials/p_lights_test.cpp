// Sector light effects: what the sector specials and the light specials
// start, how each effect changes the light tic by tic, light sequences,
// and what the effects save.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/m_random.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_level.h"
#include "mapspecials/p_lights.h"
#include "mapspecials/p_tags.h"
#include "saved_keys_testing.h"
#include "sector_level_testing.h"
#include "swrenderer/scene/r_utility.h"

// A light effect of the kind a script interpreter makes: it claims the
// sector's lighting data.
class DTestOwnedLight : public DLighting
{
	DECLARE_CLASS(DTestOwnedLight, DLighting)
public:
	DTestOwnedLight() = default;
	explicit DTestOwnedLight(sector_t *sector) : DLighting(sector) { sector->lightingdata = this; }
};

IMPLEMENT_CLASS(DTestOwnedLight, false, false)

namespace
{

// Fixture for sector light effects. Self is the sector under test, and the tests read levels back
// after ticking effects by hand.
class LightsTest : public SectorLevelTest
{
protected:
	void SetUp() override
	{
		SectorLevelTest::SetUp();
		GridLevelDesc desc;
		Reload(desc);
	}
	void TearDown() override
	{
		// Effects are destroyed and tags reset so that none carry over into the next test's level.
		DestroyLights();
		tagManager.Reset();
		SectorLevelTest::TearDown();
	}

	// The middle bottom cell at 160, its left neighbour darker at 100,
	// the others brighter.
	void Reload(const GridLevelDesc &desc)
	{
		// Lights point into the sectors, so they go before the grid that owns those sectors is
		// reset.
		DestroyLights();
		tagManager.Reset();
		Grid.reset();
		Load(desc);
		// Neighbour searches for the darkest and brightest level only cross two-sided lines.
		// WithoutTwoSidedLinesTheBrightSearchFindsOnlyItself shows what happens without them.
		Grid->MarkTwoSided();
		for (sector_t &sector : level.sectors)
			sector.lightlevel = 200;
		// Only the three-by-two layout gets the 160/100 setup. Other layouts leave every sector at
		// 200 and self unchanged.
		if (desc.columns == 3 && desc.rows == 2)
		{
			self = Grid->Cell(1, 0);
			self->lightlevel = 160;
			Grid->Cell(0, 0)->lightlevel = 100;
		}
	}

	static std::vector<DLighting *> Lights()
	{
		std::vector<DLighting *> found;
		// Only thinkers on the light status list are found, so any effect the code files elsewhere
		// is not counted.
		FThinkerIterator it(RUNTIME_CLASS(DLighting), STAT_LIGHT);
		while (DThinker *thinker = it.Next())
			found.push_back(static_cast<DLighting *>(thinker));
		return found;
	}
	static void DestroyLights()
	{
		for (DLighting *light : Lights())
			light->Destroy();
	}
	void Tag(const sector_t *sector, int tag)
	{
		tagManager.AddSectorTag(sector->sectornum, tag);
		// Tags are rehashed after each addition so that tag lookups see the new tag straight away.
		tagManager.HashTags();
	}
	// The next draws of a named generator, which is then put back to the
	// same seed so that the effect draws them again.
	static std::vector<int> Draws(const char *name, int count)
	{
		FRandom *rng = FRandom::StaticFindRNG(name);
		EXPECT_NE(rng, nullptr) << name;
		// Seeding 1234 both before and after drawing means the effect made next gets exactly the
		// values returned here.
		rng->Init(1234);
		std::vector<int> draws;
		for (int i = 0; i < count; i++)
			draws.push_back((*rng)());
		rng->Init(1234);
		return draws;
	}
	// The light after each of count tics of the effect.
	std::vector<int> Run(DThinker *effect, int count, const sector_t *sector = nullptr)
	{
		std::vector<int> levels;
		for (int i = 0; i < count; i++)
		{
			effect->Tick();
			// Levels are read after each tick. Entry 0 is therefore the level after the first tic,
			// not the starting level.
			levels.push_back((sector != nullptr ? sector : self)->lightlevel);
		}
		return levels;
	}

	sector_t *self = nullptr;
};

TEST_F(LightsTest, SectorSpecialsStartTheirEffects)
{
	struct Case
	{
		int special;
		const PClass *type;
		// Upper is self's own 160 and lower is the darker neighbour's 100, except where a case
		// says otherwise.
		int upper, lower; // the effect's bright and dark levels
		int brightTime, darkTime;
		bool inSync;
	};
	const Case cases[] = {
	    {65, RUNTIME_CLASS(DLightFlash), 160, 100, 0, 0, false},
	    {66, RUNTIME_CLASS(DStrobe), 160, 100, 5, 15, false},
	    {67, RUNTIME_CLASS(DStrobe), 160, 100, 5, 35, false},
	    {68, RUNTIME_CLASS(DStrobe), 160, 100, 5, 15, false},
	    {72, RUNTIME_CLASS(DGlow), 160, 100, 0, 0, false},
	    {76, RUNTIME_CLASS(DStrobe), 160, 100, 5, 35, true},
	    {77, RUNTIME_CLASS(DStrobe), 160, 100, 5, 15, true},
	    {81, RUNTIME_CLASS(DFireFlicker), 160, 116, 0, 0, false},
	    {84, RUNTIME_CLASS(DStrobe), 160, 100, 5, 15, false},
	    {104, RUNTIME_CLASS(DStrobe), 160, 100, 5, 15, false},
	    {0, nullptr, 0, 0, 0, 0, false},
	    {3, nullptr, 0, 0, 0, 0, false},
	    {69, nullptr, 0, 0, 0, 0, false},
	};
	for (const Case &c : cases)
	{
		DestroyLights();
		self->special = int16_t(c.special);
		// Both generators are reseeded before each spawn, so the random start of a strobe or flash
		// can be predicted.
		const std::vector<int> strobe = Draws("StrobeFlash", 1);
		const std::vector<int> flash = Draws("LightFlash", 1);
		P_SpawnLights(self);
		const std::vector<DLighting *> made = Lights();
		if (c.type == nullptr)
		{
			EXPECT_TRUE(made.empty()) << c.special;
			continue;
		}
		ASSERT_EQ(made.size(), 1u) << c.special;
		ASSERT_EQ(made[0]->GetClass(), c.type) << c.special;
		EXPECT_EQ(made[0]->sector, self);
		if (auto *s = dyn_cast<DStrobe>(made[0]))
		{
			EXPECT_EQ(s->maxLight, c.upper) << c.special;
			EXPECT_EQ(s->minLight, c.lower) << c.special;
			EXPECT_EQ(s->brightTime, c.brightTime) << c.special;
			EXPECT_EQ(s->darkTime, c.darkTime) << c.special;
			// A strobe that is not in sync takes a draw from 1 to 8. For example, a draw of 13
			// gives 13 & 7 = 5, plus 1 = 6.
			EXPECT_EQ(s->count, c.inSync ? 1 : (strobe[0] & 7) + 1) << c.special;
		}
		else if (auto *f = dyn_cast<DLightFlash>(made[0]))
		{
			EXPECT_EQ(f->maxLight, c.upper);
			EXPECT_EQ(f->minLight, c.lower);
			EXPECT_EQ(f->maxTime, 64);
			EXPECT_EQ(f->minTime, 7);
			// Masking with 64 leaves 0 or 64, so the count is 1 or 65.
			EXPECT_EQ(f->count, (flash[0] & 64) + 1);
		}
		else if (auto *g = dyn_cast<DGlow>(made[0]))
		{
			EXPECT_EQ(g->maxLight, c.upper);
			EXPECT_EQ(g->minLight, c.lower);
			EXPECT_EQ(g->direction, -1);
		}
		else if (auto *ff = dyn_cast<DFireFlicker>(made[0]))
		{
			EXPECT_EQ(ff->maxLight, c.upper);
			// The darkest neighbour is 100, so the lower level is 116.
			EXPECT_EQ(ff->minLight, c.lower) << "the darkest neighbour + 16";
			EXPECT_EQ(ff->count, 4);
		}
	}
}

TEST_F(LightsTest, APhasedSpecialTakesItsPhaseFromTheLight)
{
	struct Case
	{
		int light, phase;
	};
	// Every case matches 63 minus the light's low six bits. For example, 160 & 63 = 32 gives 31,
	// and -1 & 63 = 63 gives 0.
	for (const Case &c : {Case{160, 31}, Case{0, 63}, Case{63, 0}, Case{-1, 0}})
	{
		DestroyLights();
		self->special = 1;
		self->lightlevel = int16_t(c.light);
		P_SpawnLights(self);
		const std::vector<DLighting *> made = Lights();
		ASSERT_EQ(made.size(), 1u);
		auto *phased = dyn_cast<DPhased>(made[0]);
		ASSERT_NE(phased, nullptr);
		EXPECT_EQ(phased->baseLevel, 48) << c.light;
		EXPECT_EQ(phased->phase, c.phase) << c.light;
	}
}

TEST_F(LightsTest, AStrobeWithoutADarkerNeighbourFlashesToBlack)
{
	Grid->Cell(0, 0)->lightlevel = 200;
	// Cell (0,0) was raised to 200, so no neighbour is darker than 160 and the minimum falls back
	// to 0.
	auto *strobe = new DStrobe(self, 5, 15, true);
	EXPECT_EQ(strobe->minLight, 0);
	std::vector<int> levels = Run(strobe, 21);
	EXPECT_EQ(levels[0], 0) << "the first tic of a strobe in sync goes dark";
	// Tics 0 to 14 are dark, 15 to 19 bright, and tic 20 starts the next dark period.
	EXPECT_EQ(std::count(levels.begin(), levels.end(), 0), 16) << "15 dark tics, then the next flash";
	EXPECT_EQ(levels[15], 160);
	EXPECT_EQ(levels[19], 160);
	EXPECT_EQ(levels[20], 0);
}

TEST_F(LightsTest, GlowsStepByEightAndTurnAtTheirLimits)
{
	// The glow runs from its own 160 down to the darker neighbour. With 96
	// below, the step lands on the lower limit itself: the glow turns there
	// without showing it, just as it never shows its upper level again.
	struct Case
	{
		int16_t lower;
		std::vector<int> levels;
	};
	const Case cases[] = {
	    {100, {152, 144, 136, 128, 120, 112, 104, 104, 112, 120, 128, 136, 144, 152, 152, 144, 136, 128}},
	    {96, {152, 144, 136, 128, 120, 112, 104, 104, 112, 120, 128, 136, 144, 152, 152, 144, 136, 128}},
	    {88, {152, 144, 136, 128, 120, 112, 104, 96, 96, 104, 112, 120, 128, 136, 144, 152, 152, 144}},
	};
	// With 88 below, the glow goes 104, 96, then reaches 88 and turns without showing it, so 96
	// repeats.
	for (const Case &c : cases)
	{
		DestroyLights();
		self->lightlevel = 160;
		Grid->Cell(0, 0)->lightlevel = c.lower;
		auto *glow = new DGlow(self);
		ASSERT_EQ(glow->minLight, c.lower);
		EXPECT_EQ(Run(glow, int(c.levels.size())), c.levels) << c.lower;
	}
}

TEST_F(LightsTest, AGlowOverOneTicAlternates)
{
	auto *glow = new DGlow2(self, 10, 20, 1, false);
	// The start and end are shown on alternate tics, with no steps between them.
	EXPECT_EQ(Run(glow, 6), (std::vector<int>{10, 20, 10, 20, 10, 20}));
	auto *wide = new DGlow2(Grid->Cell(2, 0), 0, 40000, 4, false);
	EXPECT_EQ(wide->end, 32767) << "clamped to 16 bits, not to 255";
}

TEST_F(LightsTest, AFadeEndsAtItsLevelAndGoes)
{
	Tag(self, 5);
	EV_StartLightFading(5, 100, 4);
	std::vector<DLighting *> made = Lights();
	ASSERT_EQ(made.size(), 1u);
	auto *fade = dyn_cast<DGlow2>(made[0]);
	ASSERT_NE(fade, nullptr);
	EXPECT_TRUE(fade->oneShot);
	// Starting from 160, a 60-step drop over 4 tics is 15 per tic. The first tic still shows 160,
	// and the effect is destroyed once it shows 100.
	EXPECT_EQ(Run(fade, 6), (std::vector<int>{160, 145, 130, 115, 100, 100}));
	EXPECT_TRUE(fade->ObjFlags & ObjDestroyed);

	EV_StartLightFading(5, 100, 4);
	EXPECT_TRUE(Lights().empty()) << "already at the level";
	EV_StartLightFading(5, 40, 0);
	EXPECT_EQ(self->lightlevel, 40) << "no tics: at once";
	EXPECT_TRUE(Lights().empty());
}

TEST_F(LightsTest, PhasedLightsPeakOnceEverySixtyFourTics)
{
	auto *phased = new DPhased(self, 100, 0);
	phased->Tick();
	EXPECT_EQ(self->lightlevel, 100);
	EXPECT_EQ(phased->phase, 63) << "the phase wraps from 0 to 63";
	const std::vector<int> levels = Run(phased, 64);
	// 155 * 11 / 12 is 142 in integer division, so the peak is 242.
	const int peak = 100 + (255 - 100) * 11 / 12;
	EXPECT_EQ(*std::max_element(levels.begin(), levels.end()), peak);
	EXPECT_EQ(std::count(levels.begin(), levels.end(), peak), 2);
	// 40 tics at the base, and the two ends of the rise and fall (phases 23
	// and 0) at the base too.
	EXPECT_EQ(std::count(levels.begin(), levels.end(), 100), 42);
	// From phase 63 the peak comes at phases 12 and 11: tics 52 and 53.
	EXPECT_EQ(levels[51], peak);
	EXPECT_EQ(levels[52], peak);
}

TEST_F(LightsTest, FlickersDrawTheirNamedGenerators)
{
	// The three draws decide the first bright wait, the dark wait and the next bright wait, in
	// that order.
	std::vector<int> r = Draws("Flicker", 3);
	auto *flicker = new DFlicker(self, 300, 20);
	EXPECT_EQ(self->lightlevel, 300) << "bright at once";
	EXPECT_EQ(flicker->count, (r[0] & 64) + 1);
	const int wait = flicker->count;
	// The flicker stays bright for all count tics and drops only on the tic after.
	Run(flicker, wait);
	EXPECT_EQ(self->lightlevel, 300);
	Run(flicker, 1);
	EXPECT_EQ(self->lightlevel, 20);
	EXPECT_EQ(flicker->count, (r[1] & 7) + 1);
	Run(flicker, flicker->count + 1);
	EXPECT_EQ(self->lightlevel, 300);
	EXPECT_EQ(flicker->count, (r[2] & 31) + 1);

	r = Draws("FireFlicker", 2);
	auto *fire = new DFireFlicker(Grid->Cell(2, 0), 200, 150);
	const std::vector<int> levels = Run(fire, 8, Grid->Cell(2, 0));
	// The fire flicker first changes on its fourth tic, at index 3, stepping down from 200 in 16s.
	const int first = 200 - (r[0] & 3) * 16;
	EXPECT_EQ(levels[3], first);
	const int amount = (r[1] & 3) * 16;
	EXPECT_EQ(levels[7], first - amount < 150 ? 150 : 200 - amount);

	r = Draws("LightFlash", 2);
	auto *flash = new DLightFlash(Grid->Cell(2, 0), 10, 250);
	EXPECT_EQ(flash->count, (r[0] & 64) + 1);
	// The level is set to the upper 250 by hand here. After count tics the flash has dropped it to
	// 10 and drawn its next wait.
	Grid->Cell(2, 0)->lightlevel = 250;
	Run(flash, flash->count, Grid->Cell(2, 0));
	EXPECT_EQ(Grid->Cell(2, 0)->lightlevel, 10);
	EXPECT_EQ(flash->count, (r[1] & 7) + 1);
}

TEST_F(LightsTest, AStrobeMadeWithNoTicsCountsOnWithoutOverflow)
{
	auto *strobe = new DStrobe(self, 200, 50, 0, 0);
	Run(strobe, 2);
	// With 0 bright and 0 dark tics, the strobe is at its lower level after two tics.
	EXPECT_EQ(self->lightlevel, 50);
	EXPECT_EQ(strobe->count, -1) << "0 - 1, stepped as unsigned";
	// INT32_MIN minus one would overflow as a signed subtraction. Stepped as unsigned, it wraps to
	// INT32_MAX.
	strobe->count = INT32_MIN;
	Run(strobe, 1);
	EXPECT_EQ(strobe->count, INT32_MAX);
}

TEST_F(LightsTest, TurningLightsOnAndOff)
{
	Tag(self, 5);
	EV_TurnTagLightsOff(5);
	// Turning the lights off drops the sector to its darkest neighbour's 100.
	EXPECT_EQ(self->lightlevel, 100);
	EV_LightTurnOn(5, 300);
	EXPECT_EQ(self->lightlevel, 300);
	EV_LightTurnOn(5, 40000);
	EXPECT_EQ(self->lightlevel, 32767);
	EV_LightTurnOn(5, -1);
	// -1 asks for the brightest neighbour, which is 200 here because every other cell is 200.
	EXPECT_EQ(self->lightlevel, 200) << "the brightest neighbour";
	Grid->Cell(1, 1)->lightlevel = 250;
	EV_LightTurnOnPartway(5, 0.5);
	EXPECT_EQ(self->lightlevel, (250 + 100) / 2);
	EV_LightTurnOnPartway(5, 2);
	EXPECT_EQ(self->lightlevel, 250) << "clamped to the whole way";
	EV_LightTurnOnPartway(5, -1);
	// A fraction below 0 leaves the sector at 100.
	EXPECT_EQ(self->lightlevel, 100);
	self->lightlevel = 91;
	EV_LightTurnOnPartway(5, 0.25);
	EXPECT_EQ(self->lightlevel, 130) << "62.5 + 68.25, truncated";
}

TEST_F(LightsTest, WithoutTwoSidedLinesTheBrightSearchFindsOnlyItself)
{
	GridLevelDesc desc;
	desc.columns = desc.rows = 1;
	Reload(desc);
	sector_t *room = Grid->Cell(0, 0);
	Tag(room, 5);
	EV_LightTurnOn(5, -1);
	// The requested -1 itself ends up as the level.
	EXPECT_EQ(room->lightlevel, -1);
}

TEST_F(LightsTest, CompatLightUsesTheFirstSectorsLevelForAll)
{
	sector_t *first = Grid->Cell(0, 1);
	sector_t *second = Grid->Cell(2, 0);
	sector_t *third = Grid->Cell(2, 1);
	Grid->Cell(0, 0)->lightlevel = 240;
	self->lightlevel = 120;
	Grid->Cell(1, 1)->lightlevel = 130;
	for (sector_t *sector : {first, second, third})
		Tag(sector, 5);
	// Each tagged sector takes its own brightest neighbour. First sees 240 in cell (0,0); second
	// and third each see 200 from each other, since 120 and 130 are lower.
	EV_LightTurnOn(5, -1);
	EXPECT_EQ(first->lightlevel, 240);
	EXPECT_EQ(second->lightlevel, 200);
	EXPECT_EQ(third->lightlevel, 200);

	// With the flag set, the 240 found for the first sector is applied to the other two as well.
	i_compatflags |= COMPATF_LIGHT;
	EV_LightTurnOn(5, -1);
	EXPECT_EQ(first->lightlevel, 240);
	EXPECT_EQ(second->lightlevel, 240);
	EXPECT_EQ(third->lightlevel, 240);
}

TEST_F(LightsTest, LightChangesClampToSixteenBits)
{
	Tag(self, 5);
	struct Case
	{
		int start, delta, result;
	};
	const Case cases[] = {
	    {32700, 100, 32767}, {100, 2147483647, 32767}, {-100, -2147483647 - 1, -32768}, {160, -200, -40}, {10, 5, 15}};
	for (const Case &c : cases)
	{
		self->lightlevel = int16_t(c.start);
		EV_LightChange(5, c.delta);
		EXPECT_EQ(self->lightlevel, c.result) << c.start << " + " << c.delta;
	}
	// Tag 0: every sector without a tag.
	EV_LightChange(0, 7);
	// Self is tagged 5, so it keeps the 15 from the last case. The untagged cell (2,0) goes from
	// 200 to 207.
	EXPECT_EQ(self->lightlevel, 15);
	EXPECT_EQ(Grid->Cell(2, 0)->lightlevel, 207);
}

TEST_F(LightsTest, EffectsThatRespectLiveLightingData)
{
	Tag(self, 5);
	auto *owner = new DTestOwnedLight(self);
	EXPECT_EQ(self->lightingdata.Get(), owner);
	EV_StartLightStrobing(5, 200, 50, 4, 4);
	EV_StartLightStrobing(5, 4, 4);
	EV_StartLightGlowing(5, 50, 200, 10);
	EV_StartLightFading(5, 20, 0);
	// Strobing, glowing and fading all see the live owner and add nothing. Only the owner itself
	// remains on the list.
	EXPECT_EQ(Lights().size(), 1u) << "all skipped";
	EXPECT_EQ(self->lightlevel, 160);
	EV_StartLightFlickering(5, 200, 50);
	EXPECT_EQ(Lights().size(), 2u) << "a flicker starts anyway";

	// Once the owner is gone the sector is free again.
	DestroyLights();
	// Destroying the owner leaves lightingdata null.
	EXPECT_EQ(self->lightingdata.ForceGet(), nullptr);
	auto *stale = new DTestOwnedLight(self);
	// With its sector cleared, the owner is destroyed while the sector still points at it.
	stale->sector = nullptr; // gone without clearing the pointer
	stale->Destroy();
	// A glow with no tics starts nothing even on a free sector.
	EV_StartLightGlowing(5, 50, 200, 0);
	EXPECT_TRUE(Lights().empty()) << "no tics: nothing";
	// The stale, destroyed owner does not block a new glow.
	EV_StartLightGlowing(5, 50, 200, 10);
	ASSERT_EQ(Lights().size(), 1u);
	auto *glow = dyn_cast<DGlow2>(Lights()[0]);
	ASSERT_NE(glow, nullptr);
	EXPECT_EQ(glow->start, 200) << "upper below lower: swapped";
	EXPECT_EQ(glow->end, 50);
	EXPECT_EQ(glow->maxTics, 10);
	EXPECT_FALSE(glow->oneShot);
	EXPECT_EQ(self->lightingdata.ForceGet(), nullptr) << "the effects do not claim the sector";
}

TEST_F(LightsTest, StoppingEffectsByTag)
{
	Tag(self, 5);
	new DStrobe(self, 200, 50, 4, 4);
	new DGlow(self);
	auto *other = new DGlow(Grid->Cell(2, 0));
	EV_StopLightEffect(5);
	const std::vector<DLighting *> left = Lights();
	ASSERT_EQ(left.size(), 1u);
	EXPECT_EQ(left[0], other);
}

TEST_F(LightsTest, SavegameKeys)
{
	struct Case
	{
		DLighting *effect;
		std::initializer_list<const char *> keys;
	};
	const Case cases[] = {
	    {new DFireFlicker(self), {"sector", "count", "maxlight", "minlight"}},
	    {new DFlicker(self, 10, 5), {"sector", "count", "maxlight", "minlight"}},
	    {new DLightFlash(self), {"sector", "count", "maxlight", "minlight", "maxtime", "mintime"}},
	    {new DStrobe(self, 1, 2, true), {"sector", "count", "maxlight", "minlight", "darktime", "brighttime"}},
	    {new DGlow(self), {"sector", "direction", "maxlight", "minlight"}},
	    {new DGlow2(self, 1, 2, 3, true), {"sector", "end", "maxtics", "oneshot", "start", "tics"}},
	    {new DPhased(self, 200, 63), {"sector", "baselevel", "phase"}},
	};
	for (const Case &c : cases)
		ExpectKeysInOrder(SavedText(c.effect), c.keys);
	// Index 6 is the DPhased case, whose base level of 200 must appear in the saved text.
	const std::string phased = SavedText(cases[6].effect);
	EXPECT_NE(phased.find("\"baselevel\":200"), std::string::npos) << phased;
	auto *wrapped = new DPhased(self, 300, -1);
	// 300 does not fit in a byte and wraps to 300 - 256 = 44. The phase -1 becomes 255 the same
	// way.
	EXPECT_EQ(wrapped->baseLevel, 44) << "stored as a byte";
	EXPECT_EQ(wrapped->phase, 255);
}

// A row of cells, the first the start of a sequence (special 2) and the
// others alternating 3 and 4.
class LightSequenceTest : public LightsTest
{
protected:
	// Only the base set-up runs, because each test loads its own row through Chain instead of the
	// default grid.
	void SetUp() override { SectorLevelTest::SetUp(); }

	std::vector<sector_t *> Chain(int n)
	{
		GridLevelDesc desc;
		desc.columns = n;
		desc.rows = 1;
		desc.cellsize = 16;
		// 16-unit cells with origin -8n centre the row on x = 0. For example, n = 2 spans -16 to
		// 16.
		desc.originx = int16_t(-8 * n);
		Reload(desc);
		std::vector<sector_t *> chain;
		for (int i = 0; i < n; i++)
		{
			sector_t *sector = Grid->Cell(i, 0);
			sector->special = int16_t(i == 0 ? 2 : (i % 2 == 1 ? 3 : 4));
			sector->lightlevel = int16_t(100 + i);
			chain.push_back(sector);
		}
		return chain;
	}
	static DPhased *EffectOf(const sector_t *sector)
	{
		for (DLighting *light : Lights())
		{
			if (light->sector == sector)
				return dyn_cast<DPhased>(light);
		}
		return nullptr;
	}
};

TEST_F(LightSequenceTest, PhasesRunBackAlongTheChain)
{
	for (int n : {2, 3, 5})
	{
		std::vector<sector_t *> chain = Chain(n);
		// A sector at level 0 takes the base of the sector before it, so the last base is 100 + n
		// - 2.
		chain[n - 1]->lightlevel = 0; // takes the base of the one before
		const int stamp = validcount;
		P_SpawnLights(chain[0]);
		// The whole chain is walked under a single validcount stamp.
		EXPECT_EQ(validcount, stamp + 1);
		EXPECT_EQ(Lights().size(), size_t(n));
		for (int i = 0; i < n; i++)
		{
			DPhased *effect = EffectOf(chain[i]);
			ASSERT_NE(effect, nullptr) << n << " " << i;
			// For n = 3 the phases are 2*64/3 = 42, then 21, then 0, counting down towards the end
			// of the chain.
			EXPECT_EQ(effect->phase, ((n - i - 1) * 64) / n) << n << " " << i;
			EXPECT_EQ(effect->baseLevel, i == n - 1 ? 100 + i - 1 : 100 + i) << n << " " << i;
			EXPECT_EQ(chain[i]->special, 0);
		}
	}
}

TEST_F(LightSequenceTest, AStartWithoutMembersIsOnePhasedLight)
{
	std::vector<sector_t *> chain = Chain(3);
	// Special 4 where 3 would follow the start breaks the chain, so the start stands alone with
	// phase 0.
	chain[1]->special = 4;
	P_SpawnLights(chain[0]);
	ASSERT_EQ(Lights().size(), 1u);
	EXPECT_EQ(EffectOf(chain[0])->phase, 0);
	EXPECT_EQ(EffectOf(chain[0])->baseLevel, 100);
	EXPECT_EQ(chain[0]->special, 0);
	EXPECT_EQ(chain[1]->special, 4) << "not a member";
}

TEST_F(LightSequenceTest, ALongChainNeedsNoDeepStack)
{
	constexpr int n = 2000;
	std::vector<sector_t *> chain = Chain(n);
	P_SpawnLights(chain[0]);
	ASSERT_EQ(Lights().size(), size_t(n));
	EXPECT_EQ(EffectOf(chain[0])->phase, ((n - 1) * 64) / n);
	// 999 * 64 / 2000 truncates to 31, and 1999 * 64 / 2000 for the first sector truncates to 63.
	EXPECT_EQ(EffectOf(chain[1000])->phase, ((n - 1000 - 1) * 64) / n);
	EXPECT_EQ(EffectOf(chain[n - 1])->phase, 0);
	// 100 + 1999 = 2099 wraps in a byte to 2099 - 2048 = 51.
	EXPECT_EQ(EffectOf(chain[n - 1])->baseLevel, uint8_t(100 + n - 1));
}

} // namespace
