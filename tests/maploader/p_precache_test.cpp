// Precaching a new level: the texture hit bits of planes, walls, skies and
// the precache lists, the actor classes of the level, and when precaching
// is skipped.

#include "maploader/levelsetup_testing.h"
#include "objects/dthinker.h"
#include "objects/symbols.h"
#include "playsim/actor_virtual.h"
#include "scripting/vm/vmfunction.h"
#include "sound/s_channel.h"
#include "support/sound_harness.h"
#include "textures/r_sky.h"

namespace
{

// The sound a script's MarkPrecacheSounds marks, and the actors it ran for.
int PrecacheScriptSound;
std::vector<DObject *> PrecacheScriptCalls;

int PrecacheScriptOverride(VMValue *params, TArray<VMValue> &, int numparams, VMReturn *, int)
{
	PrecacheScriptCalls.push_back(numparams > 0 ? static_cast<DObject *>(params[0].a) : nullptr);
	S_sfx[PrecacheScriptSound].MarkUsed();
	return 0;
}

class PrecacheTest : public LevelSetupTest
{
protected:
	void SetUp() override
	{
		LevelSetupTest::SetUp();
		for (const char *wall : {"GAMEWALL", "MAPWALL", "UNUSED"})
			TexMan.AddTexture(new FTestTexture(wall, TEXUSE_Wall));
		LoadMap(FirstTestMap());
	}

	void TearDown() override
	{
		sky1texture = sky2texture = FTextureID();
		LevelSetupTest::TearDown();
	}

	uint8_t HitsOf(const char *name, int usetype) const
	{
		const FTextureID id = TexMan.CheckForTexture(name, usetype);
		EXPECT_TRUE(id.isValid()) << name;
		return Recorder.Hits[size_t(id.GetIndex())];
	}
};

TEST_F(PrecacheTest, PlanesWallsSkiesAndListedTexturesGetTheirHitBits)
{
	gameinfo.PrecacheTextures.Push("GAMEWALL");
	gameinfo.PrecacheTextures.Push("NOSUCHTEX");
	level_info_t info;
	info.PrecacheTextures.Push("MAPWALL");
	level.info = &info;
	sky2texture = TexMan.CheckForTexture("FLOOR", TEXUSE_Flat);
	P_SetupLevel("MAP01", 0);
	level.info = nullptr;
	ASSERT_TRUE(Recorder.Precached);
	EXPECT_EQ(HitsOf("FLOOR", TEXUSE_Flat), 2 | 4);
	EXPECT_EQ(HitsOf("CEILING", TEXUSE_Flat), 2);
	EXPECT_EQ(HitsOf("WALL", TEXUSE_Wall), 1);
	EXPECT_EQ(HitsOf("GAMEWALL", TEXUSE_Wall), 1);
	EXPECT_EQ(HitsOf("MAPWALL", TEXUSE_Wall), 1);
	EXPECT_EQ(HitsOf("UNUSED", TEXUSE_Wall), 0);
}

TEST_F(PrecacheTest, TheClassesAreTheLevelsActorsAndTheListedActorClasses)
{
	PClassActor *listed = Shown("Listed");
	PClassActor *mapListed = Shown("MapListed");
	gameinfo.PrecacheClasses.Push(listed->TypeIdent);
	gameinfo.PrecacheClasses.Push(FName("NoSuchClass"));
	// A class that is no actor class is left out.
	gameinfo.PrecacheClasses.Push(RUNTIME_CLASS(DThinker)->TypeIdent);
	level_info_t info;
	info.PrecacheClasses.Push(mapListed->TypeIdent);
	level.info = &info;
	P_SetupLevel("MAP01", 0);
	level.info = nullptr;
	const std::set<PClassActor *> expected = {Pawn, listed, mapListed};
	EXPECT_EQ(Recorder.Classes, expected);
}

TEST_F(PrecacheTest, DemoPlaybackSkipsTexturesButNotSoundsAndThePrecacheSwitchBoth)
{
	struct Case
	{
		bool playback, on, textures, sounds;
	};
	const Case cases[] = {
		{false, true, true, true},
		{true, true, false, true},
		{false, false, false, false},
	};
	FPrecachedSound sound;
	for (const Case &c : cases)
	{
		demoplayback = c.playback;
		precache = c.on;
		HeardLog().Clear();
		sound.Forget();
		P_SetupLevel("MAP01", 0);
		demoplayback = false;
		EXPECT_EQ(CallsOf({"Renderer::Precache"}).size(), c.textures ? 1u : 0u) << c.playback << c.on;
		EXPECT_EQ(CallsOf({"SoundRenderer::LoadSound"}).size(), c.sounds ? 1u : 0u) << c.playback << c.on;
		EXPECT_EQ(S_sfx[sound.Id].Sample.isValid(), c.sounds) << c.playback << c.on;
	}
}

TEST_F(PrecacheTest, SoundsOfTheActorsAndTheListsStayAndTheOthersGo)
{
	FPrecachedSound sound;
	const int lump = sound.Lump;
	auto add = [&](const char *name) { return S_AddSoundLump(name, lump); };
	const int seen = add("seen");
	const int levellisted = add("levellisted");
	const int playing = add("playing");
	const int unused = add("unused");
	const int linked = add("linked");
	Defaults(Pawn)->SeeSound = FSoundID(seen);
	level_info_t info;
	info.PrecacheSounds.Push(FSoundID(levellisted));
	level.info = &info;
	// A record of the previous level: the level start ends it before the
	// precache, so its sound is not kept for it.
	FSoundChan *chan = S_GetChannel(nullptr);
	chan->SoundID = FSoundID(playing);
	// Loaded before from another lump, and no longer used: unloaded unless
	// it shares another's sample.
	S_sfx[unused].LumpNum = S_sfx[linked].LumpNum = lump + 1;
	S_sfx[unused].Sample.Payload = reinterpret_cast<void *>(uintptr_t(0x1000));
	S_sfx[linked].Sample.Payload = reinterpret_cast<void *>(uintptr_t(0x2000));
	S_sfx[linked].Link = unsigned(unused);
	S_sfx[unused].IsUsed = true;

	P_SetupLevel("MAP01", 0);
	EXPECT_EQ(Channels, nullptr);
	level.info = nullptr;

	EXPECT_FALSE(S_sfx[playing].IsUsed);
	for (int id : {sound.Id, seen, levellisted})
		EXPECT_TRUE(S_sfx[id].IsUsed) << S_sfx[id].Name.GetChars();
	EXPECT_FALSE(S_sfx[unused].IsUsed);
	EXPECT_FALSE(S_sfx[unused].Sample.isValid());
	EXPECT_TRUE(S_sfx[linked].Sample.isValid());
	// One lump: the first used entry loads it, the others share it.
	ASSERT_EQ(sound.Sound.Renderer.Loads.size(), 1u);
	EXPECT_TRUE(S_sfx[sound.Id].Sample.isValid());
	for (int id : {seen, levellisted})
		EXPECT_EQ(S_sfx[id].Link, unsigned(sound.Id)) << S_sfx[id].Name.GetChars();
	ASSERT_EQ(sound.Sound.Renderer.Unloads.size(), 1u);
	EXPECT_EQ(sound.Sound.Renderer.Unloads[0].Payload, reinterpret_cast<void *>(uintptr_t(0x1000)));
}

TEST_F(PrecacheTest, AScriptOverrideOfTheActorsMarkingRunsInsteadOfTheNativeOne)
{
	FPrecachedSound sound;
	const int seen = S_AddSoundLump("seen", sound.Lump + 1);
	PrecacheScriptSound = S_AddSoundLump("scripted", sound.Lump + 2);
	PrecacheScriptCalls.clear();
	Defaults(Pawn)->SeeSound = FSoundID(seen);

	// The actor class declares the operation in a slot of its own, as the
	// engine's script definitions do, and the pawn's class overrides it.
	const unsigned slot = Pawn->VirtualTable.Size();
	auto *declared = new VMNativeFunction([](VMValue *, TArray<VMValue> &, int, VMReturn *, int) { return 0; },
		FName("MarkPrecacheSounds"));
	declared->VirtualIndex = slot;
	auto *symbol = new PFunction(RUNTIME_CLASS(AActor), FName("MarkPrecacheSounds"));
	TArray<uint32_t> flags;
	TArray<FName> argnames;
	symbol->AddVariant(nullptr, flags, argnames, declared, 0, 0);
	ASSERT_NE(RUNTIME_CLASS(AActor)->TypeSymbols.AddSymbol(symbol), nullptr);
	Pawn->VirtualTable.Push(new VMNativeFunction(PrecacheScriptOverride, FName("MarkPrecacheSounds")));
	ForgetVirtualSlots();

	P_SetupLevel("MAP01", 0);

	RUNTIME_CLASS(AActor)->TypeSymbols.RemoveSymbol(symbol);
	Pawn->VirtualTable.Pop();
	ForgetVirtualSlots();
	ASSERT_EQ(PrecacheScriptCalls.size(), 1u);
	EXPECT_EQ(PrecacheScriptCalls[0], players[0].mo);
	EXPECT_TRUE(S_sfx[PrecacheScriptSound].IsUsed);
	EXPECT_TRUE(S_sfx[PrecacheScriptSound].Sample.isValid());
	EXPECT_FALSE(S_sfx[seen].IsUsed);
	EXPECT_FALSE(S_sfx[seen].Sample.isValid());
}

} // namespace
