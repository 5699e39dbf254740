// The play code's start-up and exit: the services start-up calls in order,
// the exit function registered once, and what it frees.

#include "actors/sprites.h"
#include "combat/p_effects.h"
#include "console/g_state.h"
#include "maploader/levelsetup_testing.h"
#include "maploader/p_terrain.h"
#include "objects/dthinker.h"
#include "platform/i_system.h"
#include "player/a_pickups.h"
#include "player/p_conversation.h"
#include "player/p_pspr.h"
#include "scripting/vm/events.h"
#include "support/sound_harness.h"
#include "textures/r_sprites.h"
#include "support/fixed_class.h"
#include "support/state_table_driver.h"
#include "swrenderer/scene/r_utility.h"

// Set while a static thinker of the shutdown test still stands.
static DThinker *WitnessedThinker;

// A key class, whose number reading and freeing the lock definitions put
// back to 0: the mark that they ran.
static PClassActor *MarkedKey()
{
	EnsureActorClasses();
	return FixedClass("PInitKey", FixedClass("Key", RUNTIME_CLASS(AInventory)));
}
static int &KeyMark()
{
	return reinterpret_cast<AActor *>(MarkedKey()->DefaultInstance)->special1;
}

// A handler for the whole game, and one for the current map: each notes
// when it goes, with what of the world is still there.
class DGameWitness : public DStaticEventHandler
{
	DECLARE_CLASS(DGameWitness, DStaticEventHandler)
public:
	void OnDestroy() override
	{
		StandInLog.Record("GameHandlerGone", int(level.sectors.Size()),
		    WitnessedThinker != nullptr && !(WitnessedThinker->ObjFlags & ObjDestroyed), KeyMark());
		Super::OnDestroy();
	}
};
IMPLEMENT_CLASS(DGameWitness, false, false)

class DMapWitness : public DEventHandler
{
	DECLARE_CLASS(DMapWitness, DEventHandler)
public:
	void OnDestroy() override
	{
		StandInLog.Record("MapHandlerGone", int(level.sectors.Size()), KeyMark());
		Super::OnDestroy();
	}
};
IMPLEMENT_CLASS(DMapWitness, false, false)

namespace
{

class PlayInitTest : public LevelSetupTest
{
protected:
	void TearDown() override
	{
		ForgetEffects(SavedPoolSize);
		sprites = SavedSprites;
		SpriteFrames = SavedFrames;
		Skins = SavedSkins;
		LevelSetupTest::TearDown();
	}

	// The other game's skin palettes, which building the sprite tables reads.
	static Bytes SkinPalettes()
	{
		Bytes palette(768);
		for (size_t i = 0; i < palette.size(); i++)
			palette[i] = uint8_t(i / 3);
		return WadBuilder().Lump("SPALYELK", palette).Lump("SPALVLTR", palette).Build();
	}

	// The pool's size for start-up is set as start-up reads it, without
	// the rebuild that setting it in a level makes; forgetting the pool and
	// the effect colours leaves start-up to make them again.
	static void ForgetEffects(int poolsize)
	{
		SetStartUpPoolSize(poolsize);
		P_DeinitParticles();
		EffectColors = FEffectColors();
	}
	static void SetStartUpPoolSize(int poolsize)
	{
		const int saved = gamestate;
		gamestate = Startup;
		r_maxparticles = poolsize;
		gamestate = saved;
	}
	// The pool start-up made: the size set, every record free, the colours
	// of the effects matched.
	static void ExpectFreshEffects(unsigned poolsize)
	{
		EXPECT_EQ(NumParticles, poolsize);
		EXPECT_EQ(Particles.Size(), poolsize);
		EXPECT_EQ(ActiveParticles, NO_PARTICLE);
		EXPECT_EQ(InactiveParticles, 0);
		EXPECT_EQ(EffectColors.cff0000, ParticlePaletteColor(0xff0000));
		EXPECT_EQ(EffectColors.c7d1818, ParticlePaletteColor(0x7d1818));
	}

	int SavedPoolSize = *r_maxparticles;
	TArray<spritedef_t> SavedSprites = sprites;
	TArray<spriteframe_t> SavedFrames = SpriteFrames;
	TArray<FPlayerSkin> SavedSkins = Skins;
};

TEST_F(PlayInitTest, StartUpInitialisesEffectsTerrainKeysAndSprites)
{
	LoadFiles({SkinPalettes()});
	const int sprite = GetSpriteIndex("PINI");
	const FTextureID picture = TexMan.AddTexture(new FTestTexture("PINIA0", TEXUSE_Sprite, 4, 4));
	ForgetEffects(250);
	KeyMark() = 3;
	P_Init();
	EXPECT_EQ(KeyMark(), 0);
	ExpectFreshEffects(250);
	// A second start-up builds the pool anew, at the size set now.
	P_SpawnParticle(DVector3(1, 2, 3), DVector3(), DVector3(), 0xff0000, 1, 10, 2, 0, 0);
	ASSERT_NE(ActiveParticles, NO_PARTICLE);
	SetStartUpPoolSize(300);
	EffectColors = FEffectColors();
	KeyMark() = 3;
	P_Init();
	EXPECT_EQ(KeyMark(), 0);
	ExpectFreshEffects(300);
	// Start-up asks nothing of the recorded services.
	std::vector<std::string> calls;
	for (const FString &call : HeardLog())
		calls.push_back(call.GetChars());
	EXPECT_EQ(calls, std::vector<std::string>{});
	// Each start-up builds the sprite tables anew: the sprite's one frame,
	// the classes' own skins.
	const spritedef_t &def = sprites[unsigned(sprite)];
	ASSERT_EQ(def.numFrames, 1);
	EXPECT_EQ(SpriteFrames[def.firstFrame].rotations[5], picture);
	EXPECT_EQ(Skins.Size(), PlayerClasses.Size());
	EXPECT_EQ(OtherGameSkinPalette[200].r, 200);

	// Registered once however often start-up ran: the exit functions run
	// the shutdown a single time.
	HeardLog().Clear();
	KeyMark() = 3;
	CalvurDialogues.Push(new FCalvurDialogueNode);
	call_terms();
	EXPECT_EQ(KeyMark(), 0);
	EXPECT_EQ(CallsOf({"P_FreeMapDataBackup"}).size(), 1u);
	// The pool goes at exit too.
	EXPECT_EQ(Particles.Size(), 0u);
	EXPECT_EQ(NumParticles, 0);
}

TEST_F(PlayInitTest, ShutdownFreesTheLevelAndThePlayersWeaponLayers)
{
	LoadMap(FirstTestMap());
	P_SetupLevel("MAP01", 0);
	players[0].mo = nullptr;
	auto *first = new DPSprite(&players[0], nullptr, 1);
	auto *second = new DPSprite(&players[0], nullptr, 1000);
	ASSERT_EQ(players[0].psprites, first);
	ASSERT_EQ(first->Next, second);
	auto *staticThinker = static_cast<DThinker *>(RUNTIME_CLASS(DThinker)->CreateNew());
	staticThinker->ChangeStatNum(STAT_STATIC);
	ASSERT_EQ(DThinker::FirstThinker(STAT_STATIC), staticThinker);
	// A camera's view history entry; which actor it is does not matter.
	FindPastViewer(nullptr);
	HeardLog().Clear();
	KeyMark() = 3;
	CalvurDialogues.Push(new FCalvurDialogueNode);

	P_Shutdown();
	EXPECT_EQ(KeyMark(), 0);
	EXPECT_TRUE(first->ObjFlags & ObjDestroyed);
	EXPECT_TRUE(second->ObjFlags & ObjDestroyed);
	EXPECT_EQ(players[0].psprites, nullptr);
	EXPECT_EQ(DThinker::FirstThinker(STAT_STATIC), nullptr);
	// Freeing the level starts by forgetting the cameras' views, right
	// before the map's backup goes.
	EXPECT_EQ(ViewerHistory.Size(), 0u);
	EXPECT_EQ(CallsOf({"P_FreeMapDataBackup"}), std::vector<std::string>{"P_FreeMapDataBackup()"});
	// The dialogue pages go with the level.
	EXPECT_EQ(CalvurDialogues.Size(), 0u);
	EXPECT_EQ(level.sectors.Size(), 0u);
	EXPECT_EQ(CountActors(RUNTIME_CLASS(AActor)), 0);
}

TEST_F(PlayInitTest, StartUpReadsTheTerrainDefinitions)
{
	LoadFiles({WadBuilder().Lump("TERRAIN", TextBytes("terrain Mud {}\n")).Build(), SkinPalettes()});
	Terrains.Clear();
	ASSERT_EQ(P_FindTerrain("Mud"), -1);
	P_Init();
	EXPECT_EQ(P_FindTerrain("Solid"), 0);
	EXPECT_EQ(P_FindTerrain("Mud"), 1);
	Terrains.Clear();
}

TEST_F(PlayInitTest, ShutdownEndsTheGamesHandlersAfterTheStaticThinkersAndBeforeTheLevel)
{
	LoadMap(FirstTestMap());
	P_SetupLevel("MAP01", 0);
	players[0].mo = nullptr;
	const int sectors = int(level.sectors.Size());
	ASSERT_GT(sectors, 0);
	WitnessedThinker = static_cast<DThinker *>(RUNTIME_CLASS(DThinker)->CreateNew());
	WitnessedThinker->ChangeStatNum(STAT_STATIC);
	ASSERT_TRUE(E_RegisterHandler(static_cast<DStaticEventHandler *>(RUNTIME_CLASS(DGameWitness)->CreateNew())));
	ASSERT_TRUE(E_RegisterHandler(static_cast<DStaticEventHandler *>(RUNTIME_CLASS(DMapWitness)->CreateNew())));
	HeardLog().Clear();
	KeyMark() = 3;
	CalvurDialogues.Push(new FCalvurDialogueNode);

	P_Shutdown();
	WitnessedThinker = nullptr;
	const std::vector<std::string> calls = CallsOf({"GameHandlerGone", "MapHandlerGone", "P_FreeMapDataBackup"});
	// The map's handlers go first of all when the level is freed, before
	// the views and the map's backup; the lock definitions are freed
	// between the game's handlers and the map's, which see the key number
	// still set and put back.
	const std::vector<std::string> expected = {
	    StandInCall("GameHandlerGone", sectors, false, 3).GetChars(),
	    StandInCall("MapHandlerGone", sectors, 0).GetChars(),
	    "P_FreeMapDataBackup()",
	};
	EXPECT_EQ(calls, expected);
	EXPECT_EQ(E_FirstEventHandler, nullptr);
}

} // namespace
