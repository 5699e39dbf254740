/*
 * Sector light effects are thinkers, each bound to one sector, that rewrite its light level as
 * they tick. This file also holds the functions that start, change or stop those effects by tag
 * and the level-start spawner that picks an effect from the sector special. Every effect derives
 * from DLighting, which puts it on the light stat list, and every light value it writes passes
 * through P_ClampLight, so arithmetic done in 64 bits lands in the int16 range. The strobe, glow
 * and fade starters skip a sector whose lighting data is still live; flicker does not. Each effect
 * saves and restores its counters and levels through Serialize.
 */
#include "mapspecials/p_lights.h"

#include <algorithm>

#include "core/m_random.h"
#include "core/numconv.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_tags.h"
#include "objects/serializer.h"
#include "swrenderer/view/r_viewpoint.h"

IMPLEMENT_CLASS(DLighting, false, false)
IMPLEMENT_CLASS(DFireFlicker, false, false)
IMPLEMENT_CLASS(DFlicker, false, false)
IMPLEMENT_CLASS(DLightFlash, false, false)
IMPLEMENT_CLASS(DStrobe, false, false)
IMPLEMENT_CLASS(DGlow, false, false)
IMPLEMENT_CLASS(DGlow2, false, false)
IMPLEMENT_CLASS(DPhased, false, false)

namespace
{

// Each effect draws from its own named random stream, so one effect's draws do not shift another's
// sequence.
FRandom pr_flicker("Flicker");
FRandom pr_lightflash("LightFlash");
FRandom pr_strobeflash("StrobeFlash");
FRandom pr_fireflicker("FireFlicker");

// The sector specials of light effects.
enum
{
	LightPhased = 1,
	LightSequenceStart = 2,
	LightSequenceSpecial1 = 3,
	LightSequenceSpecial2 = 4,
	LightFlickerSpecial = 65,
	LightStrobeFast = 66,
	LightStrobeSlow = 67,
	LightStrobeHurt = 68,
	LightGlow = 72,
	LightSyncStrobeSlow = 76,
	LightSyncStrobeFast = 77,
	LightFireFlicker = 81,
	LightStrobeFastScroll = 84,
	LightStrobeFastDamage = 104,
};

// Counters step without signed overflow: a script may start an effect
// with a count the tick then runs down past zero.
int32_t Decrement(int32_t count)
{
	// Counting goes through unsigned values: 0 steps to -1 instead of stopping, and INT32_MIN
	// steps to INT32_MAX without undefined behaviour.
	return int32_t(uint32_t(count) - 1u);
}

int32_t Increment(int32_t count)
{
	return int32_t(uint32_t(count) + 1u);
}

void SetLight(sector_t *sector, int64_t level)
{
	sector->lightlevel = P_ClampLight(level);
}

// The lowest of the sector's own light level and its neighbours'.
int MinNeighbourLight(const sector_t *sector)
{
	// The sector's own level is passed as the starting minimum, so the result is never above it.
	return sector->FindMinSurroundingLight(sector->lightlevel);
}

// The highest of start and the neighbours' light levels.
int MaxNeighbourLight(const sector_t *sector, int start)
{
	int level = start;
	for (int i = 0; i < sector->linecount; i++)
	{
		// Lines with no sector on the other side are skipped. For example, start 0 with neighbours
		// at 96 and 160 gives 160, and with no neighbours the start value comes back unchanged.
		const sector_t *other = getNextSector(sector->Lines[i], sector);
		if (other != nullptr && other->lightlevel > level)
			level = other->lightlevel;
	}
	return level;
}

// Reading the pointer clears it when its effect is gone.
bool HasLiveLighting(const sector_t *sector)
{
	return sector->lightingdata.Get() != nullptr;
}

template<class F>
void ForEachTagged(int tag, F f)
{
	FSectorTagIterator it(tag);
	for (int secnum = it.Next(); secnum >= 0; secnum = it.Next())
		f(&level.sectors[secnum]);
}

} // namespace

int16_t P_ClampLight(int64_t level)
{
	// For example, 40000 clamps to 32767 and -40000 clamps to -32768.
	return int16_t(std::clamp<int64_t>(level, -32768, 32767));
}

DLighting::DLighting(sector_t *sector) : DSectorEffect(sector)
{
	ChangeStatNum(STAT_LIGHT);
}

//==========================================================================
// Fire flicker
//==========================================================================

DFireFlicker::DFireFlicker(sector_t *sector)
    : DLighting(sector), count(4), maxLight(sector->lightlevel),
      minLight(P_ClampLight(int64_t(MinNeighbourLight(sector)) + 16))
{
}

// Each bound is clamped on its own, and an upper bound below the lower one is not reordered.
DFireFlicker::DFireFlicker(sector_t *sector, int upper, int lower)
    : DLighting(sector), count(4), maxLight(P_ClampLight(upper)), minLight(P_ClampLight(lower))
{
}

void DFireFlicker::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	SerializeField(arc, "count", count);
	SerializeField(arc, "maxlight", maxLight);
	SerializeField(arc, "minlight", minLight);
}

void DFireFlicker::Tick()
{
	// The flicker acts every fourth tic, taking away 0, 16, 32 or 48. The test uses the current
	// level but the result subtracts from maxLight. For example, with max 192, min 144, current
	// 160 and amount 32, 160-32 = 128 is below 144, so the light becomes 144.
	count = Decrement(count);
	if (count != 0)
		return;
	const int amount = (pr_fireflicker() & 3) * 16;
	if (int64_t(sector->lightlevel) - amount < minLight)
		SetLight(sector, minLight);
	else
		SetLight(sector, int64_t(maxLight) - amount);
	count = 4;
}

//==========================================================================
// Flicker
//==========================================================================

DFlicker::DFlicker(sector_t *sector, int upper, int lower)
    : DLighting(sector), maxLight(P_ClampLight(upper)), minLight(P_ClampLight(lower))
{
	// The flicker starts bright. pr & 64 is 0 or 64, so the first wait is 1 or 65 tics.
	sector->lightlevel = int16_t(maxLight);
	count = (pr_flicker() & 64) + 1;
}

void DFlicker::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	SerializeField(arc, "count", count);
	SerializeField(arc, "maxlight", maxLight);
	SerializeField(arc, "minlight", minLight);
}

void DFlicker::Tick()
{
	// A nonzero count only counts down, and the toggle happens on the tic after it reaches zero.
	// After going dark the wait is 1 to 8 tics; after going bright it is 1 to 32.
	if (count != 0)
	{
		count = Decrement(count);
		return;
	}
	if (sector->lightlevel == maxLight)
	{
		SetLight(sector, minLight);
		count = (pr_flicker() & 7) + 1;
	}
	else
	{
		SetLight(sector, maxLight);
		count = (pr_flicker() & 31) + 1;
	}
}

//==========================================================================
// Light flash
//==========================================================================

DLightFlash::DLightFlash(sector_t *sector)
    : DLighting(sector), maxLight(sector->lightlevel), minLight(MinNeighbourLight(sector)), maxTime(64), minTime(7)
{
	// maxTime 64 used as a mask gives only 0 or 64, so the wait is 1 or 65 tics.
	count = (pr_lightflash() & maxTime) + 1;
}

DLightFlash::DLightFlash(sector_t *sector, int min, int max)
    : DLighting(sector), maxLight(P_ClampLight(max)), minLight(P_ClampLight(min)), maxTime(64), minTime(7)
{
	count = (pr_lightflash() & maxTime) + 1;
}

void DLightFlash::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	SerializeField(arc, "count", count);
	SerializeField(arc, "maxlight", maxLight);
	SerializeField(arc, "minlight", minLight);
	SerializeField(arc, "maxtime", maxTime);
	SerializeField(arc, "mintime", minTime);
}

void DLightFlash::Tick()
{
	count = Decrement(count);
	if (count != 0)
		return;
	// Any level other than maxLight counts as dark. Going dim masks with minTime 7, for 1 to 8
	// tics; going bright masks with 64, for 1 or 65 tics.
	if (sector->lightlevel == maxLight)
	{
		SetLight(sector, minLight);
		count = (pr_lightflash() & minTime) + 1;
	}
	else
	{
		SetLight(sector, maxLight);
		count = (pr_lightflash() & maxTime) + 1;
	}
}

//==========================================================================
// Strobe
//==========================================================================

DStrobe::DStrobe(sector_t *sector, int upper, int lower, int utics, int ltics)
    : DLighting(sector), count(1), minLight(P_ClampLight(lower)), maxLight(P_ClampLight(upper)), darkTime(ltics),
      brightTime(utics)
{
}

DStrobe::DStrobe(sector_t *sector, int utics, int ltics, bool inSync)
    : DLighting(sector), minLight(MinNeighbourLight(sector)), maxLight(sector->lightlevel), darkTime(ltics),
      brightTime(utics)
{
	// Without a darker neighbour the strobe flashes to black.
	if (minLight == maxLight)
		minLight = 0;
	// Synced strobes all start at 1, so they flip together on their next tic; unsynced ones start
	// 1 to 8 tics apart.
	count = inSync ? 1 : (pr_strobeflash() & 7) + 1;
}

void DStrobe::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	SerializeField(arc, "count", count);
	SerializeField(arc, "maxlight", maxLight);
	SerializeField(arc, "minlight", minLight);
	SerializeField(arc, "darktime", darkTime);
	SerializeField(arc, "brighttime", brightTime);
}

void DStrobe::Tick()
{
	count = Decrement(count);
	if (count != 0)
		return;
	// Any level other than minLight counts as bright. For example, the fast strobe from
	// P_SpawnLights stays bright for 5 tics and dark for 15.
	if (sector->lightlevel == minLight)
	{
		SetLight(sector, maxLight);
		count = brightTime;
	}
	else
	{
		SetLight(sector, minLight);
		count = darkTime;
	}
}

//==========================================================================
// Glow
//==========================================================================

DGlow::DGlow(sector_t *sector)
    : DLighting(sector), minLight(MinNeighbourLight(sector)), maxLight(sector->lightlevel), direction(-1)
{
}

void DGlow::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	SerializeField(arc, "direction", direction);
	SerializeField(arc, "maxlight", maxLight);
	SerializeField(arc, "minlight", minLight);
}

void DGlow::Tick()
{
	// Eight units a tic.
	constexpr int GlowSpeed = 8;
	// The glow turns around without writing the step that would reach the limit. For example,
	// going down from 160 toward min 128 it writes 152, 144, 136, then turns at 128 and rises from
	// 136. Any direction other than -1 or 1 leaves the light alone.
	if (direction == -1)
	{
		const int64_t level = int64_t(sector->lightlevel) - GlowSpeed;
		if (level <= minLight)
			direction = 1;
		else
			SetLight(sector, level);
	}
	else if (direction == 1)
	{
		const int64_t level = int64_t(sector->lightlevel) + GlowSpeed;
		if (level < maxLight)
			SetLight(sector, level);
		else
			direction = -1;
	}
}

//==========================================================================
// Glow between two levels
//==========================================================================

DGlow2::DGlow2(sector_t *sector, int start, int end, int tics, bool oneshot)
    : DLighting(sector), start(P_ClampLight(start)), end(P_ClampLight(end)), maxTics(tics), tics(-1),
      oneShot(oneshot)
{
}

void DGlow2::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	SerializeField(arc, "end", end);
	SerializeField(arc, "maxtics", maxTics);
	::Serialize(arc, "oneshot", oneShot, static_cast<bool *>(nullptr));
	SerializeField(arc, "start", start);
	SerializeField(arc, "tics", tics);
}

void DGlow2::Tick()
{
	// tics starts at -1, so the first tick shows start. For example, start 200, end 100 and
	// maxTics 10 at tic 5 give 200 + (-100)*5/10 = 150.
	const int32_t old = tics;
	tics = Increment(old);
	if (old >= maxTics)
	{
		if (oneShot)
		{
			SetLight(sector, end);
			Destroy();
			return;
		}
		std::swap(start, end);
		// A repeating glow swaps its ends and carries the overshoot over: old 10 with maxTics 10
		// restarts at tic 1.
		tics = int32_t(uint32_t(old) + 1u - uint32_t(maxTics));
	}
	// A glow over no tics (only a restored or script-made one can have
	// that) shows its end rather than divide by zero.
	if (maxTics == 0)
	{
		SetLight(sector, end);
		return;
	}
	// The product is taken in 64 bits so large spans cannot overflow, and the division truncates
	// toward zero.
	SetLight(sector, start + (int64_t(end) - start) * tics / maxTics);
}

//==========================================================================
// Phased lights and light sequences
//==========================================================================

DPhased::DPhased(sector_t *sector, int baselevel, int phase)
    : DLighting(sector), baseLevel(uint8_t(baselevel)), phase(uint8_t(phase))
{
}

// Walks the chain from the start sector: members alternate the specials 3
// and 4, each found beside the one before. A sector at level 0 takes the
// base of the one before. The start sector gets the highest phase and the
// last one phase 0, so the peaks run back along the chain. The chain is
// walked in a loop, not by recursion: a map may hold thousands of members.
DPhased::DPhased(sector_t *sector) : DLighting(sector)
{
	// A fresh validcount marks visited sectors, so a chain that leads back to a member ends there
	// instead of looping.
	ValidCountNext();
	TArray<sector_t *> chain;
	TArray<DPhased *> effects;
	int light = 0;
	sector_t *prev = nullptr;
	for (sector_t *sec = sector; sec != nullptr && sec->validcount != validcount;)
	{
		sec->validcount = validcount;
		// Example: a chain at 120, 0, 0 gives each member a base of 120; a start sector at 0 gives
		// a base of 0.
		const int base = sec->lightlevel != 0 ? sec->lightlevel : light;
		// The start sector uses this object; each later member gets a new effect built with phase
		// 0, which the loop below replaces.
		effects.Push(chain.Size() == 0 ? this : new DPhased(sec, base));
		if (chain.Size() == 0)
			baseLevel = uint8_t(base);
		chain.Push(sec);
		// The next member must carry the other sequence special than this one.
		sector_t *next = sec->NextSpecialSector(
		    sec->special == LightSequenceSpecial1 ? LightSequenceSpecial2 : LightSequenceSpecial1, prev);
		prev = sec;
		light = base;
		sec = next;
	}
	const int64_t n = chain.Size();
	for (unsigned i = 0; i < chain.Size(); i++)
	{
		// The phases spread over 0 to 63 back along the chain. For example, n = 4 gives 48, 32,
		// 16, 0 from the start sector on.
		effects[i]->phase = uint8_t(((n - int64_t(i) - 1) * 64) / n);
		chain[i]->special = 0;
	}
}

void DPhased::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	::Serialize(arc, "baselevel", baseLevel, static_cast<uint8_t *>(nullptr));
	::Serialize(arc, "phase", phase, static_cast<uint8_t *>(nullptr));
}

void DPhased::Tick()
{
	const int b = baseLevel;
	const int p = phase;
	// The phase counts down from 63 through 0 and wraps. From 23 to 12 the level rises toward 255,
	// from 11 to 0 it falls back, and from 63 to 24 it rests at the base. For example, base 48 at
	// phase 6 gives 48 + 207*6/12 = 151.
	int level;
	if (p < 12)
		level = b + (255 - b) * p / 12;
	else if (p < 24)
		level = b + (255 - b) * (23 - p) / 12;
	else
		level = b;
	SetLight(sector, level);
	phase = phase == 0 ? 63 : uint8_t(phase - 1);
}

//==========================================================================
// Entry points
//==========================================================================

void EV_StartLightFlickering(int tag, int upper, int lower)
{
	// Unlike the other starters, this one adds a flicker even to a sector that already holds live
	// lighting.
	ForEachTagged(tag, [&](sector_t *sec) { new DFlicker(sec, upper, lower); });
}

void EV_StartLightStrobing(int tag, int upper, int lower, int utics, int ltics)
{
	ForEachTagged(tag, [&](sector_t *sec) {
		if (!HasLiveLighting(sec))
			new DStrobe(sec, upper, lower, utics, ltics);
	});
}

void EV_StartLightStrobing(int tag, int utics, int ltics)
{
	ForEachTagged(tag, [&](sector_t *sec) {
		if (!HasLiveLighting(sec))
			new DStrobe(sec, utics, ltics, false);
	});
}

void EV_TurnTagLightsOff(int tag)
{
	// The level is set once with no thinker, to the darkest of the sector and its neighbours.
	ForEachTagged(tag, [](sector_t *sec) { sec->lightlevel = int16_t(MinNeighbourLight(sec)); });
}

void EV_LightTurnOn(int tag, int bright)
{
	ForEachTagged(tag, [&](sector_t *sec) {
		// A negative level asks for the brightest neighbour.
		const int64_t level = bright < 0 ? MaxNeighbourLight(sec, bright) : std::min(bright, 32767);
		sec->lightlevel = P_ClampLight(level);
		if (i_compatflags & COMPATF_LIGHT)
			bright = sec->lightlevel;
	});
}

void EV_LightTurnOnPartway(int tag, double frac)
{
	// The result blends the brightest neighbour (the sector's own level is left out) with the
	// darkest one. For example, frac 0.5 with 200 and 100 gives 150.
	frac = std::clamp(frac, 0., 1.);
	ForEachTagged(tag, [&](sector_t *sec) {
		const int bright = MaxNeighbourLight(sec, 0);
		const int dim = MinNeighbourLight(sec);
		sec->lightlevel = P_ClampLight(TruncToInt32(frac * bright + (1 - frac) * dim));
	});
}

void EV_LightChange(int tag, int value)
{
	// The sum is formed in 64 bits and clamped, so a large step stops at the int16 limits.
	ForEachTagged(tag, [&](sector_t *sec) { SetLight(sec, int64_t(sec->lightlevel) + value); });
}

void EV_StartLightGlowing(int tag, int upper, int lower, int tics)
{
	// Durations of zero or less start nothing. The bounds are ordered so the glow begins at the
	// brighter level.
	if (tics <= 0)
		return;
	if (upper < lower)
		std::swap(upper, lower);
	ForEachTagged(tag, [&](sector_t *sec) {
		if (!HasLiveLighting(sec))
			new DGlow2(sec, upper, lower, tics, false);
	});
}

void EV_StartLightFading(int tag, int value, int tics)
{
	ForEachTagged(tag, [&](sector_t *sec) {
		if (HasLiveLighting(sec))
			return;
		// A duration of zero or less sets the level at once; a sector already at the target gets
		// no effect.
		if (tics <= 0)
			SetLight(sec, value);
		else if (sec->lightlevel != value)
			new DGlow2(sec, sec->lightlevel, value, tics, true);
	});
}

void EV_StopLightEffect(int tag)
{
	// Collected first: destroying while walking would pull the walk's next
	// thinker out of its list.
	TArray<DLighting *> found;
	FThinkerIterator it(RUNTIME_CLASS(DLighting), MAX_STATNUM + 1);
	while (DThinker *thinker = it.Next())
	{
		auto *effect = static_cast<DLighting *>(thinker);
		// Every light effect is checked, and those whose sector carries the tag are gathered.
		if (effect->sector != nullptr && tagManager.SectorHasTag(effect->sector, tag))
			found.Push(effect);
	}
	for (DLighting *effect : found)
		effect->Destroy();
}

void P_SpawnLights(sector_t *sector)
{
	switch (sector->special)
	{
	case LightPhased:
		// The phase comes from the low six bits of the level: level 200 gives 200 & 63 = 8, so the
		// phase is 55.
		new DPhased(sector, 48, 63 - (sector->lightlevel & 63));
		break;
	case LightSequenceStart:
		// The sequence walk starts from this sector and creates the effects of every member it
		// reaches.
		new DPhased(sector);
		break;
	case LightFlickerSpecial:
		new DLightFlash(sector);
		break;
	case LightStrobeFast:
	case LightStrobeHurt:
	case LightStrobeFastScroll:
	case LightStrobeFastDamage:
		new DStrobe(sector, 5, 15, false);
		break;
	case LightStrobeSlow:
		new DStrobe(sector, 5, 35, false);
		break;
	case LightGlow:
		new DGlow(sector);
		break;
	case LightSyncStrobeSlow:
		new DStrobe(sector, 5, 35, true);
		break;
	case LightSyncStrobeFast:
		new DStrobe(sector, 5, 15, true);
		break;
	case LightFireFlicker:
		new DFireFlicker(sector);
		break;
	default:
		break;
	}
}
