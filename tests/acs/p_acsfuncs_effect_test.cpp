// The built-in functions for sounds, earthquakes, particles, the music
// volume, scripts started by name through their specials and the HUD clip
// rectangle, on a small grid level with the recording sound back end.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "acs/acs_funcs_fixture.h"
#include "combat/a_quake.h"
#include "combat/p_particles.h"
#include "core/numconv.h"
#include "music/musinfo.h"
#include "sound/s_channel.h"
#include "mapspecials/po_man.h"
#include "sound/world/s_sndseq.h"
#include "support/decal_probe.h"
#include "support/sequence_defs.h"
#include "support/sound_harness.h"
#include "support/special_recorder.h"

namespace
{

// Adds nothing to ACSFuncsTest and only gives these tests their own suite name.
class ACSEffectFuncsTest : public ACSFuncsTest
{
};

// One row of the sound table: the function number, the arguments that follow the thing ID, the ID
// itself, whether the script runs with an activator, and the sounds that must be recorded.
struct PlayCase
{
	const char *Name;
	int Function;
	std::vector<int32_t> Args; // after the thing ID
	int Tid;
	bool WithActivator;
	// Compared as a whole vector, so order counts. With ID 6, other is heard before tagged, which
	// is the reverse of the order in which they were created.
	std::vector<FSoundStart> Heard;
};

TEST_F(ACSEffectFuncsTest, PlayingSoundsByNameAndBySlot)
{
	FSoundHarness sound;
	// Only these two names can play, so "script/nothing" in the table stands for a sound nobody
	// defined.
	sound.Playable({"script/bell", "script/see"});
	const FSoundID bell("script/bell");
	const FSoundID see("script/see");
	const int name = Handle("script/bell");
	AActor *who = At(Thing, 0, 1);
	AActor *tagged = At(Thing, 1, 1, 6);
	AActor *other = At(Thing, 2, 1, 6);
	// Only who and tagged get a sight sound. That is why slot 0 over ID 6 hears tagged but not
	// other.
	who->SeeSound = tagged->SeeSound = see;
	// Volumes and attenuations go in as fixed point and come back as floats. The row {name, 2,
	// half, 0, quarter} is heard as channel 2, volume 0.5, attenuation 0.25. With only the name
	// given, the channel defaults to 4 and both values to 1.0.
	const int half = FloatToFixed(0.5), quarter = FloatToFixed(0.25);
	const std::vector<PlayCase> cases = {
	    {"61 with two arguments: channel 4, full volume, normal attenuation", 61, {name}, 6, false,
	        {ExpectSound(other, 4, bell, 1.0, 1.0), ExpectSound(tagged, 4, bell, 1.0, 1.0)}},
	    {"61 with ID 0 plays from the activator", 61, {name}, 0, true, {ExpectSound(who, 4, bell, 1.0, 1.0)}},
	    {"61 with ID 0 and no activator plays nothing", 61, {name}, 0, false, {}},
	    {"61 with channel, volume and attenuation", 61, {name, 2, half, 0, quarter}, 0, true,
	        {ExpectSound(who, 2, bell, 0.5, 0.25)}},
	    {"61 with a handle without text", 61, {0x7FFFF00}, 6, false, {}},
	    {"61 with a sound nobody defined", 61, {Handle("script/nothing")}, 6, false, {}},
	    {"61 for an ID nobody has", 61, {name}, 99, false, {}},
	    {"71 slot 0 is the sight sound, per actor", 71, {0}, 6, false, {ExpectSound(tagged, 4, see, 1.0, 1.0)}},
	    {"71 slot 0 of the activator", 71, {0, 5, half}, 0, true, {ExpectSound(who, 5, see, 0.5, 1.0)}},
	    {"71 slot 9 on a class without a howl field", 71, {9}, 6, false, {}},
	    {"71 slot 10 names no sound", 71, {10}, 6, false, {}},
	    {"71 slot -1 names no sound", 71, {-1}, 0, true, {}},
	};
	for (const PlayCase &c : cases)
	{
		// Channels and recorded sounds are cleared on every pass, so one case's sound can neither
		// block nor show up in the next.
		FSoundHarness::ClearChannels();
		sound.ForgetSounds();
		Start(c.WithActivator ? who : nullptr);
		// The thing ID always comes first, then the case's own arguments.
		std::vector<int32_t> args = {c.Tid};
		args.insert(args.end(), c.Args.begin(), c.Args.end());
		// Every case returns 0, whether or not anything played.
		EXPECT_EQ(Call(c.Function, args), 0) << c.Name;
		EXPECT_EQ(sound.Sounds(), c.Heard) << c.Name;
	}
}

TEST_F(ACSEffectFuncsTest, LoopingStopsAndVolumeChanges)
{
	FSoundHarness sound;
	sound.Playable({"script/hum"});
	const FSoundID hum("script/hum");
	const int name = Handle("script/hum");
	AActor *who = At(Thing, 0, 1);
	Start(who);
	// ID 0 means the activator, then channel 3, volume 65536 (1.0 in fixed point) and loop flag 1.
	EXPECT_EQ(Call(61, {0, name, 3, 65536, 1}), 0);
	ASSERT_EQ(sound.Sounds().size(), 1u);
	EXPECT_TRUE(S_IsActorPlayingSomething(who, 3, hum));
	// Looping again while it plays on that slot starts nothing.
	EXPECT_EQ(Call(61, {0, name, 3, 65536, 1}), 0);
	EXPECT_EQ(sound.Sounds().size(), 1u);
	// The loop bit is not part of the slot: channel 3 | 0x100 asks slot 3.
	EXPECT_EQ(Call(61, {0, name, 3 | 0x100, 65536, 1}), 0);
	EXPECT_EQ(sound.Sounds().size(), 1u);

	// The volume of what plays on the channel.
	EXPECT_EQ(Call(70, {0, 3, FloatToFixed(0.25)}), 0);
	std::vector<FSoundChan *> playing = FSoundHarness::Playing();
	ASSERT_EQ(playing.size(), 1u);
	EXPECT_FLOAT_EQ(playing[0]->Volume, 0.25f);

	// Stopping another channel leaves it; the default channel is 4.
	EXPECT_EQ(Call(62, {0}), 0);
	EXPECT_TRUE(S_IsActorPlayingSomething(who, 3, hum));
	EXPECT_EQ(Call(62, {0, 3}), 0);
	EXPECT_FALSE(S_IsActorPlayingSomething(who, 3, hum));

	// Through the actors of an ID, and for ID 0 without an activator.
	AActor *tagged = At(Thing, 1, 1, 6);
	// The tagged actor starts its own loop on channel 4 while who's loop is already stopped.
	EXPECT_EQ(Call(61, {6, name, 4, 65536, 1}), 0);
	EXPECT_TRUE(S_IsActorPlayingSomething(tagged, 4, hum));
	// A world-started script has no activator, so the ID 0 stop and volume calls below reach
	// nobody and the tagged loop survives.
	Start();
	EXPECT_EQ(Call(62, {0}), 0);
	EXPECT_EQ(Call(70, {0, 4, 0}), 0);
	EXPECT_TRUE(S_IsActorPlayingSomething(tagged, 4, hum));
	// Stopping by ID 6 on channel 4, here through RunCall, must reach the tagged actor.
	EXPECT_EQ(RunCall(62, {6, 4}), 0);
	EXPECT_FALSE(S_IsActorPlayingSomething(tagged, 4, hum));
}

// One row for the by-name script functions: the function, the special it must invoke, the extra
// arguments after the name, and the four special arguments expected after the first.
struct NamedSpecialCase
{
	int Function;
	int Special;
	std::vector<int32_t> Extra;
	std::vector<int> Args; // after the name's argument
};

TEST_F(ACSEffectFuncsTest, ScriptSpecialsByName)
{
	const int name = Handle("Opener");
	const int index = FName("Opener").GetIndex();
	// Functions 39 to 43 take zero to four extra arguments, and any argument not given reaches the
	// special as 0. Note that 43 maps to 85 while 44 maps to 84.
	const NamedSpecialCase cases[] = {
	    {39, 80, {}, {0, 0, 0, 0}},
	    {40, 81, {3}, {3, 0, 0, 0}},
	    {41, 82, {3, 4}, {3, 4, 0, 0}},
	    {42, 83, {1, 2, 3}, {1, 2, 3, 0}},
	    {43, 85, {1, 2, 3, 4}, {1, 2, 3, 4}},
	    {44, 84, {-1, -2}, {-1, -2, 0, 0}},
	    {45, 226, {9}, {9, 0, 0, 0}},
	};
	AActor *who = At(Thing, 0, 1);
	for (const NamedSpecialCase &c : cases)
	{
		FSpecialRecorder recorder;
		// The special's result is set to 40 plus the function, so the return value proves the
		// function hands back the special's result (for example, 79 for function 39).
		SpecialResult = 40 + c.Function;
		// Starts the script with an activator, on line Shared, from its back side; the assertions
		// below expect all three to be passed through.
		Start(who, Shared, true);
		std::vector<int32_t> args = {name};
		args.insert(args.end(), c.Extra.begin(), c.Extra.end());
		EXPECT_EQ(Call(c.Function, args), 40 + c.Function) << c.Function;
		ASSERT_EQ(SpecialCallCount, 1) << c.Function;
		EXPECT_EQ(LastSpecialCall.Special, c.Special) << c.Function;
		EXPECT_EQ(LastSpecialCall.Line, Shared) << c.Function;
		EXPECT_EQ(LastSpecialCall.Activator, who) << c.Function;
		EXPECT_TRUE(LastSpecialCall.BackSide) << c.Function;
		// The name reaches the special as its FName index negated, not as the handle the script
		// passed.
		EXPECT_EQ(LastSpecialCall.Args[0], -index) << c.Function;
		for (int i = 0; i < 4; i++)
			EXPECT_EQ(LastSpecialCall.Args[i + 1], c.Args[i]) << c.Function << " argument " << i + 2;
	}
	// A world-started script passes no line and no activator.
	FSpecialRecorder recorder;
	Start();
	Call(39, {name});
	EXPECT_EQ(LastSpecialCall.Line, nullptr);
	EXPECT_EQ(LastSpecialCall.Activator, nullptr);
	EXPECT_FALSE(LastSpecialCall.BackSide);
}

// The values a clip case expects after the call: rectangle, wrap width and aspect flag.
struct ClipCase
{
	const char *Name;
	int Function;
	std::vector<int32_t> Args;
	int Left, Top, Width, Height, Wrap;
	bool Aspect;
};

TEST_F(ACSEffectFuncsTest, ClipRectangleAndWrapWidth)
{
	// Every case starts from 9 in each field and HandleAspect false. A 9 that is still there shows
	// the function left that field alone. Function 51 sets the aspect flag to true unless a sixth
	// argument of 0 is given. Function 52 touches only the wrap width.
	const ClipCase cases[] = {
	    {"no arguments clear everything", 51, {}, 0, 0, 0, 0, 0, true},
	    {"four leave the wrap width 0 and the aspect handled", 51, {1, 2, 3, 4}, 1, 2, 3, 4, 0, true},
	    {"five", 51, {1, 2, 3, 4, 5}, 1, 2, 3, 4, 5, true},
	    {"six with 0 stop handling the aspect", 51, {1, 2, 3, 4, 5, 0}, 1, 2, 3, 4, 5, false},
	    {"six with 7 keep it", 51, {-1, -2, -3, -4, -5, 7}, -1, -2, -3, -4, -5, true},
	    {"52 sets the wrap width only", 52, {300}, 9, 9, 9, 9, 300, false},
	    {"52 without an argument clears it", 52, {}, 9, 9, 9, 9, 0, false},
	};
	for (const ClipCase &c : cases)
	{
		DLevelScript *script = Start();
		script->cliprectleft = script->cliprectop = script->cliprectwidth = script->cliprectheight = 9;
		script->wrapwidth = 9;
		script->HandleAspect = false;
		EXPECT_EQ(Call(c.Function, c.Args), 0) << c.Name;
		EXPECT_EQ(script->cliprectleft, c.Left) << c.Name;
		EXPECT_EQ(script->cliprectop, c.Top) << c.Name;
		EXPECT_EQ(script->cliprectwidth, c.Width) << c.Name;
		EXPECT_EQ(script->cliprectheight, c.Height) << c.Name;
		EXPECT_EQ(script->wrapwidth, c.Wrap) << c.Name;
		EXPECT_EQ(script->HandleAspect, c.Aspect) << c.Name;
	}
}

// Collects every live earthquake thinker. Each test destroys the quake it checked, so the next
// call must again find exactly one.
std::vector<DEarthquake *> Quakes()
{
	std::vector<DEarthquake *> quakes;
	FThinkerIterator it(RUNTIME_CLASS(DEarthquake));
	while (DThinker *quake = it.Next())
		quakes.push_back(static_cast<DEarthquake *>(quake));
	return quakes;
}

TEST_F(ACSEffectFuncsTest, EarthquakesAroundTheActorsOfAnID)
{
	FSoundHarness sound;
	sound.Playable({"script/rumble"});
	const int rumble = Handle("script/rumble");
	AActor *spot = At(Thing, 1, 1, 6);
	// Function 26 takes a single intensity, which lands on x and y with z left at 0. It returns 0
	// even though a quake is made, while 91 returns 1.
	EXPECT_EQ(Call(26, {6, 3, 70, 100, 400, rumble}), 0);
	std::vector<DEarthquake *> quakes = Quakes();
	ASSERT_EQ(quakes.size(), 1u);
	EXPECT_EQ(quakes[0]->Spot.Get(), spot);
	EXPECT_EQ(quakes[0]->Intensity, DVector3(3, 3, 0));
	EXPECT_EQ(quakes[0]->Countdown, 70);
	EXPECT_EQ(quakes[0]->QuakeSfx, FSoundID("script/rumble"));
	quakes[0]->Destroy();

	// The three-axis form with its defaults: waves 1.0, no falloff, no
	// high point, no roll; the sound is always read.
	EXPECT_EQ(Call(91, {6, 1, 2, 3, 35, 0, 500, rumble}), 1);
	quakes = Quakes();
	ASSERT_EQ(quakes.size(), 1u);
	EXPECT_EQ(quakes[0]->Intensity, DVector3(1, 2, 3));
	EXPECT_EQ(quakes[0]->WaveSpeed, DVector3(1, 1, 1));
	EXPECT_EQ(quakes[0]->Falloff, 0);
	EXPECT_EQ(quakes[0]->Highpoint, 0);
	EXPECT_EQ(quakes[0]->RollIntensity, 0);
	EXPECT_EQ(quakes[0]->QuakeSfx, FSoundID("script/rumble"));
	quakes[0]->Destroy();

	// All sixteen, the waves and roll as fixed.
	EXPECT_EQ(Call(91, {6, 1, 2, 3, 35, 0, 500, rumble, 0, FloatToFixed(0.5), FloatToFixed(2), FloatToFixed(3),
	                       64, 5, FloatToFixed(1.5), FloatToFixed(0.25)}),
	    1);
	quakes = Quakes();
	ASSERT_EQ(quakes.size(), 1u);
	EXPECT_EQ(quakes[0]->WaveSpeed, DVector3(0.5, 2, 3));
	EXPECT_EQ(quakes[0]->Highpoint, 5);
	EXPECT_EQ(quakes[0]->RollIntensity, 1.5);
	EXPECT_EQ(quakes[0]->RollWave, 0.25);
	quakes[0]->Destroy();

	// Too few arguments read 0: no sound, no tremor radius.
	EXPECT_EQ(Call(91, {6, 1, 2, 3, 35}), 1);
	quakes = Quakes();
	ASSERT_EQ(quakes.size(), 1u);
	EXPECT_EQ(quakes[0]->QuakeSfx, FSoundID());
	quakes[0]->Destroy();

	// An ID nobody has shakes nothing.
	EXPECT_EQ(Call(91, {99, 1, 2, 3, 35, 0, 500, rumble}), 0);
	EXPECT_EQ(Call(26, {99, 3, 70, 100, 400, rumble}), 0);
	EXPECT_TRUE(Quakes().empty());
}

struct ParticleCase
{
	const char *Name;
	std::vector<int32_t> Args;
	bool Spawned;
	int Tics;
	double Size, SizeStep;
	float Opacity, Fade;
	bool Bright;
};

TEST_F(ACSEffectFuncsTest, ParticlesWithTheirDefaultsAndClamps)
{
	// Sets up the particle pool for this test. P_DeinitParticles at the end releases it.
	P_InitParticles();
	const int at = FloatToFixed(16);
	// Reading the rows: start alpha and fade are out of 255 and clamped. For example, fade 51
	// gives 51/255 = 0.2, fade 510 ends at 1.0, alpha 300 gives 1.0 and alpha -5 gives 0. Lifetime
	// is capped at 255, size -3 is stored as 3, and the default fade is 1/lifetime, so 1/35 for
	// the default lifetime of 35.
	const ParticleCase cases[] = {
	    {"colour alone: lifetime 35, size 1, opaque, fading over its life", {0xFF0000}, true, 35, 1, -1, 1.0f,
	        1.0f / 35, false},
	    {"lifetime 0 spawns nothing", {0xFF0000, 0, 0}, false, 0, 0, 0, 0, 0, false},
	    {"negative lifetime spawns nothing", {0xFF0000, 0, -4}, false, 0, 0, 0, 0, 0, false},
	    {"lifetime 500 is 255", {0xFF0000, 1, 500, -3}, true, 255, 3, -1, 1.0f, 1.0f / 255, true},
	    {"start alpha 300 is opaque, fade 510 is 1", {0xFF, 0, 10, 2, at, at, at, 0, 0, 0, 0, 0, 0, 300, 510, 4},
	        true, 10, 2, 4, 1.0f, 1.0f, false},
	    {"start alpha -5 is 0, fade 51", {0xFF, 0, 10, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, -5, 51, 0}, true, 10, 2, 0,
	        0.0f, 0.2f, false},
	};
	for (const ParticleCase &c : cases)
	{
		// Empties the active list so ActiveParticles can only be this case's particle.
		P_ClearParticles();
		EXPECT_EQ(Call(96, c.Args), 0) << c.Name;
		if (!c.Spawned)
		{
			EXPECT_EQ(ActiveParticles, NO_PARTICLE) << c.Name;
			continue;
		}
		ASSERT_NE(ActiveParticles, NO_PARTICLE) << c.Name;
		const particle_t &p = Particles[ActiveParticles];
		// No second particle follows, so the call spawned exactly one.
		EXPECT_EQ(p.NextInPool, NO_PARTICLE) << c.Name;
		EXPECT_EQ(p.TicsLeft, c.Tics) << c.Name;
		EXPECT_DOUBLE_EQ(p.DrawSize, c.Size) << c.Name;
		EXPECT_DOUBLE_EQ(p.DrawSizeStep, c.SizeStep) << c.Name;
		EXPECT_FLOAT_EQ(p.Opacity, c.Opacity) << c.Name;
		EXPECT_FLOAT_EQ(p.OpacityStep, c.Fade) << c.Name;
		EXPECT_EQ(p.FullBright != 0, c.Bright) << c.Name;
	}
	P_DeinitParticles();
}

TEST_F(ACSEffectFuncsTest, MusicVolumeAndFonts)
{
	// relative_volume is a global, so it is saved and restored around the calls.
	const float saved = relative_volume;
	// Function 97 takes the volume in fixed point and stores it as a float: 0.5 becomes 0.5f.
	EXPECT_EQ(Call(97, {FloatToFixed(0.5)}), 0);
	EXPECT_FLOAT_EQ(relative_volume, 0.5f);
	EXPECT_EQ(RunCall(97, {FloatToFixed(0.25)}), 0);
	EXPECT_FLOAT_EQ(relative_volume, 0.25f);
	relative_volume = saved;
	// An unknown font name and a handle that names no text both return 0 from function 73.
	EXPECT_EQ(Call(73, {Handle("NoSuchFontAnywhere")}), 0);
	EXPECT_EQ(Call(73, {0x7FFFF00}), 0);
	// A decal nobody defined places nothing.
	AActor *who = At(Thing, 0, 1, 6);
	Start(who);
	EXPECT_EQ(Call(72, {0, Handle("acsfn_no_such_decal")}), 0);
	EXPECT_EQ(Call(72, {6, 0x7FFFF00, 1, 0, 0, 64}), 0);
}

TEST_F(ACSEffectFuncsTest, DecalsOnTheWallsInFrontOfTheActors)
{
	// Registers decal 7 under the name "ACSMark" with the wall texture, so function 72 can place
	// it by name.
	DefineNumberedDecal("ACSMark", 7, TexMan.CheckForTexture("WALL", TEXUSE_Wall));
	const int mark = Handle("ACSMark");
	AActor *who = At(Thing, 0, 1, 6);
	AActor *east = At(Thing, 2, 1, 6);
	Start(who);
	// Counts the decals in STAT_DECAL. The count is cumulative across the calls below: 1, then 3.
	auto permanent = [] {
		int count = 0;
		FThinkerIterator it(RUNTIME_CLASS(DBaseDecal), STAT_DECAL);
		while (it.Next() != nullptr)
			count++;
		return count;
	};
	// West as an absolute angle (flags bit 0), permanent (bit 1): the left
	// column's outer wall is 64 units away.
	EXPECT_EQ(Call(72, {0, mark, 3, 32768, 0, 100}), 1);
	EXPECT_EQ(permanent(), 1);
	{
		FThinkerIterator it(RUNTIME_CLASS(DBaseDecal), STAT_DECAL);
		const DBaseDecal *decal = static_cast<DBaseDecal *>(it.Next());
		ASSERT_NE(decal, nullptr);
		ASSERT_NE(decal->Side, nullptr);
		double x = 0, y = 0;
		decal->GetXY(decal->Side, x, y);
		// Placed on the left outer wall at x -300, level with the actor's row.
		EXPECT_DOUBLE_EQ(x, -300) << "on the left outer wall";
		EXPECT_DOUBLE_EQ(y, Grid->CenterY(1));
	}
	// Relative to each actor's angle: facing east, each reaches the line
	// 64 units to its right.
	who->angle = east->angle = DAngle(0.);
	// Flags 2 without bit 0 make the angle relative. Angle 0 on two east-facing actors places two
	// decals, so the return is 2 and the total becomes 3.
	EXPECT_EQ(Call(72, {6, mark, 2, 0, 0, 100}), 2);
	EXPECT_EQ(permanent(), 3);
	// At distance 30 the wall 64 units away is out of reach, so nothing is placed.
	EXPECT_EQ(Call(72, {6, mark, 2, 0, 0, 30}), 0) << "out of reach";
	// Removes the decals so later tests start with none.
	DestroyTestDecals();
}

} // namespace

namespace
{

// The sources of every running sequence node, newest first.
std::vector<void *> SequenceSources()
{
	std::vector<void *> sources;
	// Walks from the list head through NextNode, so the result is in list order.
	for (DSeqNode *node = DSeqNode::SequenceListHead; node != nullptr; node = node->NextNode)
		sources.push_back(node->Source());
	return sources;
}

TEST_F(ACSEffectFuncsTest, SequencesStartOnActorsAndPolyobjectsByName)
{
	FTestSequences sequences;
	sequences.Add("ScriptHum", {});
	const int hum = Handle("ScriptHum");
	AActor *first = At(Thing, 0, 0, 6);
	AActor *second = At(Thing, 1, 0, 6);
	AActor *self = At(Thing, 2, 0);

	// 30: every actor of the ID, in hash-chain order, or the activator.
	EXPECT_EQ(Call(30, {6, hum}), 0);
	std::vector<void *> sources = SequenceSources();
	ASSERT_EQ(sources.size(), 2u);
	// The order of the hash chain is not fixed here, so either order passes.
	EXPECT_TRUE((sources[0] == first && sources[1] == second) || (sources[0] == second && sources[1] == first));
	Start(self);
	EXPECT_EQ(Call(30, {0, hum}), 0);
	ASSERT_EQ(SequenceSources().size(), 3u);
	// The newest node heads the list, so the activator's sequence comes first.
	EXPECT_EQ(SequenceSources()[0], self);
	// Nothing for no activator, an ID of nothing, a handle without text
	// or a name no sequence has.
	Start();
	for (const std::vector<int32_t> &args : std::vector<std::vector<int32_t>>{
	         {0, hum}, {99, hum}, {6, 0x7FFFFFF0}, {6, Handle("NoSuchSequence")}})
		EXPECT_EQ(Call(30, args), 0);
	// None of the four calls added a node.
	EXPECT_EQ(SequenceSources().size(), 3u);

	// 32: the polyobject of that number, when both exist.
	std::unique_ptr<FPolyObj[]> polys(new FPolyObj[1]);
	polys[0].number = 4;
	FPolyObj *const savedPolys = polyobjs;
	const int savedCount = po_NumPolyobjs;
	polyobjs = polys.get();
	po_NumPolyobjs = 1;
	// There is no polyobject 5, and the second call uses a handle that names no text; neither
	// starts a sequence.
	EXPECT_EQ(Call(32, {5, hum}), 0);
	EXPECT_EQ(Call(32, {4, 0x7FFFFFF0}), 0);
	EXPECT_EQ(SequenceSources().size(), 3u);
	EXPECT_EQ(RunCall(32, {4, hum}), 0);
	ASSERT_EQ(SequenceSources().size(), 4u);
	EXPECT_EQ(SequenceSources()[0], &polys[0]);
	// The array is freed when the test ends, so the polyobject's node is stopped first. The next
	// pointer is read before StopAndDestroy takes the node away.
	for (DSeqNode *node = DSeqNode::SequenceListHead; node != nullptr;)
	{
		DSeqNode *next = node->NextNode;
		if (node->Source() == &polys[0])
			node->StopAndDestroy();
		node = next;
	}
	polyobjs = savedPolys;
	po_NumPolyobjs = savedCount;
}

} // namespace
