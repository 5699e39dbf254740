// Loading the samples of the sound table: the formats a lump is read as,
// hostile headers, sharing one sample per lump, the empty sound, the mono
// samples, unloading, caching and the lengths of sounds.

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "sound/s_sound.h"
#include "sound/s_playersounds.h"
#include "sound/s_soundcore.h"
#include "support/developer_level.h"
#include "support/print_capture.h"
#include "support/sound_harness.h"

namespace
{

// Each case starts from a table holding only entry 0, with the recording
// back end as GSnd, and gets the table and its settings back afterwards.
class SoundLoadTest : public testing::Test
{
protected:
	void SetUp() override
	{
		SavedSounds = S_sfx;
		SavedLists = RandomSoundLists;
		SavedRolloff = S_Rolloff;
		SavedEmpty = sfx_empty;
		S_sfx.Clear();
		RandomSoundLists.Clear();
		S_ClearPlayerSounds();
		S_Rolloff = {};
		sfx_empty = -1;
		S_AddSoundLump("{ no sound }", -1);
	}
	void TearDown() override
	{
		for (FRandomSoundList &list : RandomSoundLists)
			delete[] list.Choices;
		S_sfx = SavedSounds;
		RandomSoundLists = SavedLists;
		S_Rolloff = SavedRolloff;
		sfx_empty = SavedEmpty;
		S_ClearPlayerSounds();
	}

	const std::vector<FRecordingSoundRenderer::Load> &Loads() const { return Sound.Renderer.Loads; }

	FSoundHarness Sound;
	TArray<sfxinfo_t> SavedSounds;
	TArray<FRandomSoundList> SavedLists;
	FRolloffInfo SavedRolloff = {};
	int SavedEmpty = -1;
};

Bytes LoadRamp(size_t n, int start = 0)
{
	Bytes out(n);
	for (size_t i = 0; i < n; i++)
		out[i] = uint8_t(start + i);
	return out;
}

// A raw sample lump with its little header: format 3, the rate and the
// claimed count, then the samples.
Bytes LoadDmx(int rate, uint32_t count, const Bytes &samples)
{
	Bytes out = {3, 0, uint8_t(rate), uint8_t(rate >> 8), uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16),
		uint8_t(count >> 24)};
	out.insert(out.end(), samples.begin(), samples.end());
	return out;
}

// A Creative Voice File of one 8-bit data block at 10,000 Hz.
Bytes LoadVoc(const Bytes &samples)
{
	std::string magic = "Creative Voice File\x1a";
	Bytes out(magic.begin(), magic.end());
	out.insert(out.end(), {26, 0, 0x14, 1, 0x1f, 0x11});
	size_t length = samples.size() + 2;
	out.insert(out.end(), {1, uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), 156, 0});
	out.insert(out.end(), samples.begin(), samples.end());
	out.push_back(0);
	return out;
}

// A 44-byte RIFF header of 16-bit mono at 11,025 Hz, with 4 samples.
Bytes LoadWav()
{
	Bytes out;
	auto text = [&](const char *s) { out.insert(out.end(), s, s + 4); };
	auto u32 = [&](uint32_t v) { out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}); };
	auto u16 = [&](unsigned v) { out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)}); };
	text("RIFF");
	u32(36 + 8);
	text("WAVE");
	text("fmt ");
	u32(16);
	u16(1);
	u16(1);
	u32(11025);
	u32(22050);
	u16(2);
	u16(16);
	text("data");
	u32(8);
	for (int i = 0; i < 8; i++)
		out.push_back(uint8_t(i * 16));
	return out;
}

int LoadRandom(const char *name, std::initializer_list<int> choices)
{
	int id = S_AddSoundLump(name, -1);
	FRandomSoundList list;
	list.Owner = uint16_t(id);
	list.NumChoices = uint16_t(choices.size());
	list.Choices = choices.size() > 0 ? new uint16_t[choices.size()] : nullptr;
	unsigned n = 0;
	for (int choice : choices)
		list.Choices[n++] = uint16_t(choice);
	S_sfx[id].Link = RandomSoundLists.Push(list);
	S_sfx[id].IsRandomList = true;
	return id;
}

int LoadAlias(const char *name, int target)
{
	int id = S_AddSoundLump(name, -1);
	S_sfx[id].Link = unsigned(target);
	return id;
}

} // namespace

TEST_F(SoundLoadTest, EachFormatGoesToItsLoader)
{
	const Bytes samples = LoadRamp(6, 0x70);
	struct Case
	{
		const char *name;
		Bytes lump;
		bool raw;          // the entry is marked as headerless samples
		const char *kind;  // the back end's loader that gets it
		Bytes given;       // the bytes it gets
		int rate;
	};
	const Bytes dmxfull = LoadDmx(8000, 6, samples);
	const Bytes dmxover = LoadDmx(8000, 7, samples);
	const Bytes dmxsign = LoadDmx(8000, 0x80000006u, samples);
	const Bytes dmxhuge = LoadDmx(8000, 0xFFFFFFF0u, samples);
	const Bytes voc = LoadVoc(samples);
	const Bytes shortvoc(voc.begin(), voc.begin() + 18);
	const Bytes wav = LoadWav();
	const std::vector<Case> cases = {
		{"rate0", LoadDmx(0, 6, samples), false, "LoadSoundRaw", samples, 11025},
		{"dmxfull", dmxfull, false, "LoadSoundRaw", samples, 8000},
		// A count the lump cannot hold is not this format.
		{"dmxover", dmxover, false, "LoadSound", dmxover, 0},
		{"dmxsign", dmxsign, false, "LoadSound", dmxsign, 0},
		{"dmxhuge", dmxhuge, false, "LoadSound", dmxhuge, 0},
		{"voc", voc, false, "LoadSoundRaw", samples, 10000},
		{"shortvoc", shortvoc, false, "LoadSound", shortvoc, 0},
		{"raw", dmxfull, true, "LoadSoundRaw", dmxfull, 22050},
		{"wav", wav, false, "LoadSound", wav, 0},
	};
	std::vector<std::pair<std::string, Bytes>> lumps;
	for (const Case &c : cases)
		lumps.push_back({c.name, c.lump});
	FSoundLumps files(lumps);

	for (const Case &c : cases)
	{
		int id = S_AddSoundLump(c.name, files.Lump(c.name));
		S_sfx[id].LoopStartSample = 3;
		if (c.raw)
		{
			S_sfx[id].IsRawSample = true;
			S_sfx[id].RawSampleRate = 22050;
		}
		size_t before = Loads().size();
		sfxinfo_t *played = S_LoadSound(&S_sfx[id]);
		ASSERT_EQ(Loads().size(), before + 1) << c.name;
		const FRecordingSoundRenderer::Load &load = Loads().back();
		EXPECT_EQ(played, &S_sfx[id]) << c.name;
		EXPECT_EQ(load.Kind, c.kind) << c.name;
		EXPECT_EQ(load.Bytes, c.given) << c.name;
		EXPECT_EQ(load.Length, int(c.given.size())) << c.name;
		EXPECT_FALSE(load.Mono) << c.name;
		if (load.Kind == "LoadSoundRaw")
		{
			EXPECT_EQ(load.Rate, c.rate) << c.name;
			EXPECT_EQ(load.Channels, 1) << c.name;
			EXPECT_EQ(load.Bits, 8) << c.name;
			EXPECT_EQ(load.LoopTo, -1) << c.name;
			// The sound's loop start goes with the table's own formats; a
			// voice file brings its own loop.
			EXPECT_EQ(load.LoopFrom, strcmp(c.name, "voc") == 0 ? -1 : 3) << c.name;
		}
		EXPECT_EQ(S_sfx[id].Sample.Payload, load.Handle.Payload) << c.name;
		EXPECT_EQ(S_sfx[id].Sample3D.Payload, load.Handle.Payload) << c.name;
	}
}

TEST_F(SoundLoadTest, ShortLumpsWithAHeaderStartGoToTheGeneralDecoder)
{
	const Bytes header = LoadDmx(0, 0, {});
	std::vector<std::pair<std::string, Bytes>> lumps;
	for (size_t n = 1; n <= 7; n++)
		lumps.push_back({"short" + std::to_string(n), Bytes(header.begin(), header.begin() + n)});
	lumps.push_back({"cv", Bytes{'C', 'r', 'e', 'a', 't', 'i', 'v', 'e'}});
	FSoundLumps files(lumps);

	for (const auto &lump : lumps)
	{
		for (bool mono : {false, true})
		{
			int id = S_AddSoundLump(lump.first.c_str(), files.Lump(lump.first));
			size_t before = Loads().size();
			if (mono)
				S_LoadMonoSound(&S_sfx[id]);
			else
				S_LoadSound(&S_sfx[id]);
			ASSERT_EQ(Loads().size(), before + 1) << lump.first << mono;
			EXPECT_EQ(Loads().back().Kind, "LoadSound") << lump.first << mono;
			EXPECT_EQ(Loads().back().Bytes, lump.second) << lump.first << mono;
			EXPECT_EQ(Loads().back().Mono, mono) << lump.first << mono;
		}
	}
}

TEST_F(SoundLoadTest, HostileVoiceFilesLoadNothingAndFallToTheEmptySound)
{
	// A voice file whose block claims far more than the lump holds, and one
	// whose silence would expand past any real sound.
	Bytes overrun = LoadVoc(LoadRamp(4));
	overrun[27] = 0xFF;
	overrun[28] = 0xFF;
	Bytes silence = LoadVoc(LoadRamp(2));
	silence.pop_back();
	for (int i = 0; i < 1100; i++)
		silence.insert(silence.end(), {3, 3, 0, 0, 0xFF, 0xFF, 156});
	silence.push_back(0);
	FSoundLumps files({{"overrun", overrun}, {"silence", silence}});

	for (const char *name : {"overrun", "silence"})
	{
		int id = S_AddSoundLump(name, files.Lump(name));
		size_t before = Loads().size();
		sfxinfo_t *played = S_LoadSound(&S_sfx[id]);
		EXPECT_EQ(S_sfx[id].LumpNum, sfx_empty) << name;
		// Nothing of the file reached the back end; the empty sound did,
		// or is shared.
		for (size_t i = before; i < Loads().size(); i++)
			EXPECT_EQ(Loads()[i].Bytes, Bytes{0x80}) << name;
		EXPECT_TRUE(played->Sample.isValid()) << name;
		EXPECT_EQ(played->LumpNum, sfx_empty) << name;
	}
}

TEST_F(SoundLoadTest, UndecodableLumpsBecomeTheEmptySound)
{
	FSoundLumps files({{"nothing", Bytes()}, {"plain", LoadRamp(10)}});
	int nothing = S_AddSoundLump("nothing", files.Lump("nothing"));
	int missing = S_AddSoundLump("missing", -1);

	sfxinfo_t *played = S_LoadSound(&S_sfx[nothing]);
	EXPECT_EQ(S_sfx[nothing].LumpNum, sfx_empty);
	EXPECT_EQ(played, &S_sfx[nothing]);
	ASSERT_EQ(Loads().size(), 1u);
	EXPECT_EQ(Loads()[0].Bytes, Bytes{0x80});

	// The next one shares the empty sound's sample.
	played = S_LoadSound(&S_sfx[missing]);
	EXPECT_EQ(played, &S_sfx[nothing]);
	EXPECT_EQ(S_sfx[missing].LumpNum, sfx_empty);
	EXPECT_EQ(S_sfx[missing].Link, unsigned(nothing));
	EXPECT_EQ(Loads().size(), 1u);

	// When even the empty sound fails, it is tried once.
	Sound.Renderer.FailLoads = true;
	int plain = S_AddSoundLump("plain", files.Lump("plain"));
	S_sfx[nothing].Sample.Clear();
	S_sfx[nothing].Sample3D.Clear();
	played = S_LoadSound(&S_sfx[plain]);
	EXPECT_EQ(played, &S_sfx[plain]);
	EXPECT_FALSE(S_sfx[plain].Sample.isValid());
	EXPECT_EQ(S_sfx[plain].LumpNum, sfx_empty);
	ASSERT_EQ(Loads().size(), 3u);
	EXPECT_EQ(Loads()[1].Bytes, LoadRamp(10));
	EXPECT_EQ(Loads()[2].Bytes, Bytes{0x80});
}

TEST_F(SoundLoadTest, EntriesOfOneLumpShareOneSample)
{
	FSoundLumps files({{"shot", LoadRamp(12)}});
	int first = S_AddSoundLump("first", files.Lump("shot"));
	int second = S_AddSoundLump("second", files.Lump("shot"));
	int third = S_AddSoundLump("third", files.Lump("shot"));
	S_Rolloff = {1, 100.f, 900.f};
	S_sfx[third].Rolloff = {2, 50.f, 2.f};

	DeveloperLevel developer(3);
	FPrintCapture capture;
	EXPECT_EQ(S_LoadSound(&S_sfx[first]), &S_sfx[first]);
	EXPECT_EQ(S_LoadSound(&S_sfx[second]), &S_sfx[first]);
	EXPECT_EQ(S_LoadSound(&S_sfx[third]), &S_sfx[first]);
	EXPECT_EQ(capture.Text(), "Loading sound \"first\" (1)\nLinked second to first (1)\nLinked third to first (1)\n");
	EXPECT_EQ(Loads().size(), 1u);
	EXPECT_EQ(S_sfx[second].Link, unsigned(first));
	EXPECT_FALSE(S_sfx[second].Sample.isValid());
	// The default rolloff goes to the entry that had none.
	EXPECT_EQ(S_sfx[second].Rolloff.CurveKind, 1);
	EXPECT_EQ(S_sfx[second].Rolloff.FarDist, 900.f);
	EXPECT_EQ(S_sfx[third].Rolloff.CurveKind, 2);
	EXPECT_EQ(S_sfx[third].Rolloff.NearDist, 50.f);
}

TEST_F(SoundLoadTest, NothingLoadsOnTheSilentBackEndOrTwice)
{
	FSoundLumps files({{"shot", LoadRamp(12)}});
	int id = S_AddSoundLump("shot", files.Lump("shot"));
	{
		NullSoundRenderer null;
		SoundRenderer *saved = GSnd;
		GSnd = &null;
		EXPECT_EQ(S_LoadSound(&S_sfx[id]), &S_sfx[id]);
		S_LoadMonoSound(&S_sfx[id]);
		GSnd = saved;
	}
	EXPECT_FALSE(S_sfx[id].Sample.isValid());
	EXPECT_FALSE(S_sfx[id].Sample3D.isValid());
	EXPECT_TRUE(Loads().empty());

	S_LoadSound(&S_sfx[id]);
	S_LoadSound(&S_sfx[id]);
	EXPECT_EQ(Loads().size(), 1u);
}

TEST_F(SoundLoadTest, MonoSamplesLoadAlone)
{
	FSoundLumps files({{"dmx", LoadDmx(0, 6, LoadRamp(6))}, {"nothing", Bytes()}});
	int dmx = S_AddSoundLump("dmx", files.Lump("dmx"));
	int nothing = S_AddSoundLump("nothing", files.Lump("nothing"));

	DeveloperLevel developer(3);
	FPrintCapture capture;
	S_LoadMonoSound(&S_sfx[dmx]);
	S_LoadMonoSound(&S_sfx[nothing]);
	EXPECT_EQ(capture.Text(), "Loading monoized sound \"dmx\" (1)\nLoading monoized sound \"nothing\" (2)\n");
	ASSERT_EQ(Loads().size(), 1u);
	EXPECT_EQ(Loads()[0].Kind, "LoadSoundRaw");
	EXPECT_TRUE(Loads()[0].Mono);
	EXPECT_EQ(Loads()[0].Rate, 11025);
	EXPECT_EQ(S_sfx[dmx].Sample3D.Payload, Loads()[0].Handle.Payload);
	EXPECT_FALSE(S_sfx[dmx].Sample.isValid());
	// No fallback to the empty sound.
	EXPECT_EQ(S_sfx[nothing].LumpNum, files.Lump("nothing"));
	EXPECT_FALSE(S_sfx[nothing].Sample3D.isValid());
}

TEST_F(SoundLoadTest, UnloadingGivesBackEveryHandleOnce)
{
	struct Case
	{
		const char *name;
		uintptr_t sample, sample3d;
		std::vector<uintptr_t> unloads;
	};
	const Case cases[] = {
		{"both", 16, 32, {32, 16}},
		{"shared", 16, 16, {16}},
		{"plain", 16, 0, {16}},
		// A mono sample loaded on its own goes back too.
		{"mono only", 0, 32, {32}},
		{"none", 0, 0, {}},
	};
	for (const Case &c : cases)
	{
		int id = S_AddSoundLump(c.name, -1);
		S_sfx[id].Sample.Payload = reinterpret_cast<void *>(c.sample);
		S_sfx[id].Sample3D.Payload = reinterpret_cast<void *>(c.sample3d);
		Sound.Renderer.Unloads.clear();
		DeveloperLevel developer(3);
		FPrintCapture capture;
		S_UnloadSound(&S_sfx[id]);
		std::vector<uintptr_t> unloads;
		for (SoundHandle handle : Sound.Renderer.Unloads)
			unloads.push_back(reinterpret_cast<uintptr_t>(handle.Payload));
		EXPECT_EQ(unloads, c.unloads) << c.name;
		EXPECT_FALSE(S_sfx[id].Sample.isValid()) << c.name;
		EXPECT_FALSE(S_sfx[id].Sample3D.isValid()) << c.name;
		EXPECT_EQ(capture.Text(), c.unloads.empty() ? "" : FStringf("Unloaded sound \"%s\" (%d)\n", c.name, id).GetChars())
			<< c.name;
	}
}

TEST_F(SoundLoadTest, CachingFollowsLinksAndListsAndMarksWhatItLoads)
{
	FSoundLumps files({{"a", LoadRamp(1)}, {"b", LoadRamp(2)}, {"c", LoadRamp(3)}, {"d", LoadRamp(4)}});
	int a = S_AddSoundLump("a", files.Lump("a"));
	int b = S_AddSoundLump("b", files.Lump("b"));
	int c = S_AddSoundLump("c", files.Lump("c"));
	int d = S_AddSoundLump("d", files.Lump("d"));
	int alias = LoadAlias("alias", a);
	int inner = LoadRandom("inner", {c});
	int toinner = LoadAlias("toinner", inner);
	int outer = LoadRandom("outer", {b, toinner});
	int reserved = LoadAlias("*ref", d);
	S_sfx[reserved].IsPlayerReserved = true;
	// A compatibility name stands for a player sound, whose link is no
	// table index.
	int compat = LoadAlias("compat", reserved);
	S_sfx[compat].IsPlayerCompat = true;

	S_CacheSound(&S_sfx[alias]);
	EXPECT_TRUE(S_sfx[a].IsUsed);
	EXPECT_FALSE(S_sfx[alias].IsUsed);
	EXPECT_TRUE(S_sfx[a].Sample.isValid());

	S_CacheSound(&S_sfx[outer]);
	for (int id : {b, toinner, c})
		EXPECT_TRUE(S_sfx[id].IsUsed) << S_sfx[id].Name.GetChars();
	EXPECT_TRUE(S_sfx[b].Sample.isValid());
	EXPECT_TRUE(S_sfx[c].Sample.isValid());

	S_CacheSound(&S_sfx[reserved]);
	S_CacheSound(&S_sfx[compat]);
	EXPECT_FALSE(S_sfx[d].Sample.isValid());
	EXPECT_FALSE(S_sfx[d].IsUsed);
	ASSERT_EQ(Loads().size(), 3u);

	// Without a back end nothing happens.
	SoundRenderer *saved = GSnd;
	GSnd = nullptr;
	S_CacheSound(&S_sfx[d]);
	GSnd = saved;
	EXPECT_FALSE(S_sfx[d].IsUsed);
	EXPECT_EQ(Loads().size(), 3u);

	// A list of something else leaves the table alone.
	S_CacheRandomSound(&S_sfx[d]);
	EXPECT_FALSE(S_sfx[d].IsUsed);
}

TEST_F(SoundLoadTest, HostileLinksCacheWithoutHangingOrRunningOutOfStack)
{
	FSoundLumps files({{"leaf", LoadRamp(5)}});
	int leaf = S_AddSoundLump("leaf", files.Lump("leaf"));
	// 60 levels of lists that choose the level below twice over.
	int wide = leaf;
	for (int i = 0; i < 60; i++)
		wide = LoadRandom(FStringf("wide%d", i).GetChars(), {wide, wide});
	// 20,000 lists nested one in the next.
	S_sfx.Grow(20100);
	int deep = leaf;
	for (int i = 0; i < 20000; i++)
		deep = LoadRandom(FStringf("deep%d", i).GetChars(), {deep});
	// A cycle of aliases and one of lists, as the integrity check finds
	// them before it breaks them.
	int loop1 = LoadAlias("loop1", 0);
	int loop2 = LoadAlias("loop2", loop1);
	S_sfx[loop1].Link = unsigned(loop2);
	int list1 = LoadRandom("list1", {leaf});
	int list2 = LoadRandom("list2", {list1});
	RandomSoundLists[S_sfx[list1].Link].Choices[0] = uint16_t(list2);

	for (int id : {wide, deep, loop1, list1})
		S_CacheSound(&S_sfx[id]);
	EXPECT_TRUE(S_sfx[leaf].IsUsed);
	EXPECT_TRUE(S_sfx[deep - 1].IsUsed);
	EXPECT_TRUE(S_sfx[list2].IsUsed);
	EXPECT_EQ(Loads().size(), 1u);
}

TEST_F(SoundLoadTest, LengthOfSoundsAliasesAndLists)
{
	FSoundLumps files({{"short", LoadRamp(120)}, {"long", LoadRamp(480)}, {"broken", Bytes()}});
	int shortid = S_AddSoundLump("short", files.Lump("short"));
	int longid = S_AddSoundLump("long", files.Lump("long"));
	int alias = LoadAlias("alias", longid);
	int aliasalias = LoadAlias("aliasalias", alias);
	int list = LoadRandom("list", {shortid, alias});
	int empty = LoadRandom("empty", {});
	int reserved = LoadAlias("*ref", 3);
	S_sfx[reserved].IsPlayerReserved = true;
	int outside = LoadAlias("outside", 60000);

	struct Case
	{
		const char *name;
		int id;
		unsigned length;
	};
	const Case cases[] = {
		{"count", int(S_sfx.Size()), 0},
		{"negative", -1, 0},
		{"plain", shortid, 120},
		{"alias", alias, 480},
		// One step only: the target is itself a link and has no sample
		// (the empty sound is a byte long).
		{"alias of alias", aliasalias, 1},
		{"list", list, 480},
		{"empty list", empty, 0},
		{"link outside", outside, 0},
	};
	for (const Case &c : cases)
		EXPECT_EQ(S_GetMSLength(FSoundID(c.id)), c.length) << c.name;

	// A player sound is measured on what it resolves to for the default
	// class ("player", male), as a sound without an actor is.
	S_AddPlayerSoundExisting("player", 0, reserved, shortid);
	EXPECT_EQ(S_GetMSLength(FSoundID(reserved)), 120u);
	S_AddPlayerSoundExisting("player", 0, reserved, list);
	EXPECT_EQ(S_GetMSLength(FSoundID(reserved)), 480u);

	// An entry that loads nothing has no length.
	Sound.Renderer.FailLoads = true;
	int broken = S_AddSoundLump("broken", files.Lump("broken"));
	EXPECT_EQ(S_GetMSLength(FSoundID(broken)), 0u);

	// The silent back end answers for every sound.
	NullSoundRenderer null;
	SoundRenderer *saved = GSnd;
	GSnd = &null;
	int fresh = S_AddSoundLump("fresh", files.Lump("short"));
	EXPECT_EQ(S_GetMSLength(FSoundID(fresh)), 250u);
	GSnd = saved;
}

TEST_F(SoundLoadTest, LengthOfAListThatLeadsBackToItselfThroughAPlayerSound)
{
	FSoundLumps files({{"tone", LoadRamp(300)}});
	int tone = S_AddSoundLump("tone", files.Lump("tone"));
	int reserved = LoadAlias("*pain", 1);
	S_sfx[reserved].IsPlayerReserved = true;
	int list = LoadRandom("painlist", {reserved, tone});
	// The player sound resolves to the list that chose it.
	S_AddPlayerSoundExisting("player", 0, reserved, list);
	S_ShrinkPlayerSoundLists();
	EXPECT_EQ(S_GetMSLength(FSoundID(list)), 300u);
	EXPECT_EQ(S_GetMSLength(FSoundID(reserved)), 300u);
}

TEST_F(SoundLoadTest, LengthOfHostileNestingEnds)
{
	FSoundLumps files({{"tone", LoadRamp(70)}});
	int tone = S_AddSoundLump("tone", files.Lump("tone"));
	int wide = tone;
	for (int i = 0; i < 60; i++)
		wide = LoadRandom(FStringf("wide%d", i).GetChars(), {wide, wide});
	S_sfx.Grow(20100);
	int deep = tone;
	for (int i = 0; i < 20000; i++)
		deep = LoadRandom(FStringf("deep%d", i).GetChars(), {deep});
	EXPECT_EQ(S_GetMSLength(FSoundID(wide)), 70u);
	EXPECT_EQ(S_GetMSLength(FSoundID(deep)), 70u);
	EXPECT_EQ(Loads().size(), 1u);
}
