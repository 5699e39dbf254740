// The sound core's own cost: starting and stopping actor sounds with the
// near-limit walk over playing records, and the per-frame update of every
// record's position, velocity and rolloff. The back end starts nothing (its
// starts hand out the core's records and do no audio work), so the figures
// are the core's alone. Read them against a 35 Hz tic of 28.6 ms.

#include <benchmark/benchmark.h>

#include <vector>

#include "console/g_state.h"
#include "gameflow/g_players.h"
#include "maploader/r_defs.h"
#include "objects/dobjtype.h"
#include "malloc_count.h"
#include "playsim/actor.h"
#include "sound/i_sound.h"
#include "sound/i_soundnull.h"
#include "sound/s_channel.h"
#include "sound/s_sound.h"

namespace
{

// Starts give the core's records back; stops end them at once; the
// rolloff is computed per update as a mixer would.
class FBenchSoundRenderer : public NullSoundRenderer
{
public:
	bool IsNull() override { return false; }
	FISoundChannel *StartSound(SoundHandle, float, int, int, FISoundChannel *reuse) override
	{
		return reuse != nullptr ? reuse : S_GetChannel(this);
	}
	FISoundChannel *StartSound3D(SoundHandle, SoundListener *, float, FRolloffInfo *rolloff, float, int, int,
		const TVector3<float> &, const TVector3<float> &, int, int, FISoundChannel *reuse) override
	{
		FISoundChannel *chan = reuse != nullptr ? reuse : S_GetChannel(this);
		chan->Rolloff = *rolloff;
		return chan;
	}
	void StopChannel(FISoundChannel *chan) override { S_ChannelEnded(chan); }
	void UpdateSoundParams3D(SoundListener *listener, FISoundChannel *chan, bool, const TVector3<float> &pos,
		const TVector3<float> &) override
	{
		const TVector3<float> d = pos - listener->position;
		Volume += S_GetRolloff(&chan->Rolloff, float(d.Length()), false);
	}
	float Volume = 0;
};

// A level's worth of sound state: a table with one sound, actors standing
// in one sector, the back end installed.
struct FSoundScene
{
	FSoundScene(int actors)
	{
		if (RUNTIME_CLASS(DObject) == nullptr)
			PClass::StaticInit();
		Saved = GSnd;
		GSnd = &Renderer;
		SavedSounds = S_sfx;
		S_sfx.Clear();
		S_AddSoundLump("{ no sound }", -1);
		Sound = S_AddSoundLump("bench/hum", 1);
		S_sfx[Sound].Sample.Payload = S_sfx[Sound].Sample3D.Payload = &Renderer;
		S_sfx[Sound].NearLimit = 0;
		Quiet = S_AddSoundLump("bench/limited", 1);
		S_sfx[Quiet].Sample.Payload = S_sfx[Quiet].Sample3D.Payload = &Renderer;
		S_HashSounds();
		Floor.floorplane.set(0, 0, 1, 0);
		Floor.ceilingplane.set(0, 0, -1, 128);
		for (int i = 0; i < actors; i++)
		{
			AActor *actor = static_cast<AActor *>(RUNTIME_CLASS(AActor)->CreateNew());
			actor->pos = DVector3(i * 300., i * 7., 0.);
			actor->Vel = DVector3(1., 2., 0.);
			actor->Sector = &Floor;
			Actors.push_back(actor);
		}
		Listener = static_cast<AActor *>(RUNTIME_CLASS(AActor)->CreateNew());
		Listener->Sector = &Floor;
		players[consoleplayer].camera = Listener;
	}
	~FSoundScene()
	{
		while (Channels != nullptr)
			S_ReturnChannel(Channels);
		players[consoleplayer].camera = nullptr;
		for (AActor *actor : Actors)
			actor->Destroy();
		Listener->Destroy();
		S_sfx = SavedSounds;
		GSnd = Saved;
	}

	FBenchSoundRenderer Renderer;
	SoundRenderer *Saved;
	TArray<sfxinfo_t> SavedSounds;
	sector_t Floor;
	std::vector<AActor *> Actors;
	AActor *Listener = nullptr;
	int Sound = 0, Quiet = 0;
};

void BM_S_StartStopSound(benchmark::State &state)
{
	FSoundScene scene(33);
	// 32 records of the limited sound play far apart, so that the new
	// start walks them all and passes.
	for (int i = 0; i < 32; i++)
		S_Sound(scene.Actors[i], 1, FSoundID(scene.Quiet), 1.f, 1.f);
	AActor *actor = scene.Actors[32];
	// Warms the free list.
	S_Sound(actor, 2, FSoundID(scene.Quiet), 1.f, 1.f);
	S_StopChannel(Channels);
	const size_t before = MallocCount;
	for (auto _ : state)
	{
		S_Sound(actor, 2, FSoundID(scene.Quiet), 1.f, 1.f);
		S_StopChannel(Channels);
	}
	state.counters["allocations"] = double(MallocCount - before);
	state.counters["ns_per_start"] =
		benchmark::Counter(double(state.iterations()) * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_S_StartStopSound);

void BM_S_UpdateSounds(benchmark::State &state)
{
	const int n = int(state.range(0));
	FSoundScene scene(n);
	for (int i = 0; i < n; i++)
		S_Sound(scene.Actors[i], 1 | 0x100, FSoundID(scene.Sound), 1.f, 1.f);
	for (auto _ : state)
	{
		for (AActor *actor : scene.Actors)
			actor->pos += actor->Vel;
		S_UpdateSounds(scene.Listener);
	}
	benchmark::DoNotOptimize(scene.Renderer.Volume);
	state.counters["us_per_frame"] = benchmark::Counter(double(state.iterations()) * 1e-6,
		benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_S_UpdateSounds)->Arg(32)->Arg(256);

} // namespace
