// Ambient-sound actors: continuous loops, periodic and random sounds.

#include "sound/world/a_ambientsound.h"

#include <climits>
#include <cstdlib>

#include "core/numconv.h"
#include "gameflow/g_level.h"
#include "objects/serializer.h"
#include "platform/i_timer.h"
#include "sound/s_ambient.h"
#include "sound/s_channel.h"
#include "sound/s_sound.h"

IMPLEMENT_CLASS(AAmbientSound, false, false)

namespace
{

// Tick ORs SCF_LOOP into this number for loops, while Deactivate stops the plain channel number.
constexpr int AMBIENT_CHANNEL = 4; // the body channel

bool IsContinuous(const FAmbientSound *ambient)
{
	// Only the bits under AMB_TYPEMASK decide whether a definition is a loop, so bits outside the
	// mask do not change the answer.
	return (ambient->Type & AMB_TYPEMASK) == AMB_CONTINUOUS;
}

// Level times wrap as the engine's 32-bit counters always have.
int32_t AddTime(int32_t time, int32_t tics)
{
	// Adding as unsigned wraps instead of overflowing a signed int: AddTime(2147483647, 1) gives
	// -2147483648.
	return int32_t(uint32_t(time) + uint32_t(tics));
}

} // namespace

// Only the switch and the next play time are saved; the definition is looked up again from args[0]
// each time it is needed.
void AAmbientSound::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	::Serialize(arc, "active", Active, static_cast<bool *>(nullptr));
	::Serialize(arc, "nextcheck", NextCheck, static_cast<int32_t *>(nullptr));
}

void AAmbientSound::MarkPrecacheSounds() const
{
	Super::MarkPrecacheSounds();
	// A missing definition, or a sound id outside S_sfx, marks nothing.
	const FAmbientSound *ambient = Ambients.CheckKey(args[0]);
	if (ambient != nullptr && unsigned(ambient->Sound.GetIndex()) < S_sfx.Size())
		S_sfx[ambient->Sound.GetIndex()].MarkUsed();
}

void AAmbientSound::Tick()
{
	Super::Tick();
	if (ObjFlags & ObjDestroyed)
		return;
	// A started loop sets NextCheck to INT_MAX, so it is not played again until Deactivate and
	// Activate reset the time.
	if (!Active || level.maptime < NextCheck)
		return;

	const FAmbientSound *ambient = Ambients.CheckKey(args[0]);
	if (ambient == nullptr)
		return;
	const int channel = AMBIENT_CHANNEL | (IsContinuous(ambient) ? int(SCF_LOOP) : 0);
	// A definition whose sound is 0 removes the actor on its first due tic.
	if (ambient->Sound.GetIndex() == 0)
	{
		Destroy();
		return;
	}

	// args[1] is a percent where 0 means full volume: 50 with a definition volume of 0.8 gives
	// 0.4. The product is clamped to 0..1.
	float volume = (args[1] != 0 ? float(args[1]) * 0.01f : 1.f) * ambient->Volume;
	volume = volume < 0 ? 0.f : volume > 1 ? 1.f : volume;

	// Distances apply when either one is set and the maximum is not below the minimum. A positive
	// args[4] scales both: 64 and 256 with args[4] = 2 become 128 and 512.
	if ((args[2] != 0 || args[3] != 0) && args[3] >= args[2])
	{
		float mindist = float(args[2]);
		float maxdist = float(args[3]);
		if (args[4] > 0)
		{
			mindist *= float(args[4]);
			maxdist *= float(args[4]);
		}
		S_SoundMinMaxDist(this, channel, ambient->Sound, volume, mindist, maxdist);
	}
	else
	{
		S_Sound(this, channel, ambient->Sound, volume, ambient->Attenuation);
	}

	// A loop is started once per activation.
	if (IsContinuous(ambient))
		NextCheck = INT_MAX;
	else
		SetTicker(ambient);
}

void AAmbientSound::SetTicker(const FAmbientSound *ambient)
{
	if (IsContinuous(ambient))
	{
		// Tick never comes here for a loop, only Activate does: the first play waits one tic.
		NextCheck = AddTime(NextCheck, 1);
	}
	else if (ambient->Type & AMB_RANDOM)
	{
		// The C library's generator, not one of the game's: ambient pauses
		// never took part in demos.
		const float span = float(ambient->PeriodMax - ambient->PeriodMin);
		const float r = float(rand());
		// The pause is PeriodMin plus the span scaled by rand() / 2^31. With PeriodMin 35,
		// PeriodMax 105 and a ratio of 0.5, the next play is 70 tics later.
		NextCheck = AddTime(NextCheck, AddTime(ambient->PeriodMin, TruncToInt32(span * r * (1.f / 2147483648.f))));
	}
	else
	{
		NextCheck = AddTime(NextCheck, ambient->PeriodMin);
	}
}

void AAmbientSound::BeginPlay()
{
	Super::BeginPlay();
	Activate(nullptr);
}

void AAmbientSound::Activate(AActor *activator)
{
	Super::Activate(activator);

	// Not const: the measured period is stored in the shared definition.
	FAmbientSound *ambient = Ambients.CheckKey(args[0]);
	if (ambient == nullptr)
	{
		Destroy();
		return;
	}
	// A second activation keeps the running schedule.
	if (Active)
		return;

	if ((ambient->Type & AMB_TYPEMASK) == 0)
	{
		// A definition of no type repeats back to back: its period is the
		// sound's length, measured once for every actor that uses it.
		if (ambient->PeriodMin == 0)
		{
			const int id = ambient->Sound.GetIndex();
			// The actor goes away when its sound is 0, lies outside the table, or its name no
			// longer finds a sound.
			if (id == 0 || unsigned(id) >= S_sfx.Size() || S_FindSound(S_sfx[id].Name.GetChars()).GetIndex() == 0)
			{
				Destroy();
				return;
			}
			// Milliseconds become tics through a 64-bit product, so long sounds cannot overflow:
			// 2000 ms at a TICRATE of 35 gives 70.
			ambient->PeriodMin = int32_t(int64_t(S_GetMSLength(ambient->Sound)) * TICRATE / 1000);
		}
		NextCheck = level.maptime;
	}
	else
	{
		NextCheck = level.maptime;
		SetTicker(ambient);
	}
	Active = true;
}

void AAmbientSound::Deactivate(AActor *activator)
{
	Super::Deactivate(activator);
	if (!Active)
		return;
	Active = false;
	const FAmbientSound *ambient = Ambients.CheckKey(args[0]);
	// Only a loop is cut off; a one-off sound that is playing runs to its end.
	if (ambient != nullptr && IsContinuous(ambient))
		S_StopSound(this, AMBIENT_CHANNEL);
}
