// Precaching a new level: the texture hit bits of planes, walls, skies and
// the precache lists, the actor classes of the level, and when precaching
// is skipped.

#include "maploader/levelsetup_testing.h"
#include "objects/dthinker.h"
#include "swrenderer/scene/r_sky.h"

namespace
{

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
	for (const Case &c : cases)
	{
		demoplayback = c.playback;
		precache = c.on;
		StandInLog.Calls.Clear();
		P_SetupLevel("MAP01", 0);
		demoplayback = false;
		EXPECT_EQ(CallsOf({"Renderer::Precache"}).size(), c.textures ? 1u : 0u) << c.playback << c.on;
		EXPECT_EQ(CallsOf({"S_PrecacheLevel"}).size(), c.sounds ? 1u : 0u) << c.playback << c.on;
	}
}

} // namespace
