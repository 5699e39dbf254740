// The play code's start-up and exit: the services start-up calls in order,
// the exit function registered once, and what it frees.

#include "maploader/levelsetup_testing.h"
#include "maploader/p_terrain.h"
#include "objects/dthinker.h"
#include "platform/i_system.h"
#include "player/p_pspr.h"

namespace
{

class PlayInitTest : public LevelSetupTest
{
};

TEST_F(PlayInitTest, StartUpInitialisesEffectsTerrainKeysAndSprites)
{
	P_Init();
	P_Init();
	const std::vector<std::string> once = {"P_InitEffects()", "P_InitKeyMessages()", "R_InitSprites()"};
	std::vector<std::string> twice = once;
	twice.insert(twice.end(), once.begin(), once.end());
	std::vector<std::string> calls;
	for (const FString &call : StandInLog.Calls)
		calls.push_back(call.GetChars());
	EXPECT_EQ(calls, twice);

	// Registered once however often start-up ran: the exit functions run
	// the shutdown a single time.
	StandInLog.Calls.Clear();
	call_terms();
	EXPECT_EQ(CallsOf({"P_DeinitKeyMessages"}).size(), 1u);
}

TEST_F(PlayInitTest, ShutdownFreesTheLevelAndThePlayersWeaponLayers)
{
	LoadMap(FirstTestMap());
	P_SetupLevel("MAP01", 0);
	players[0].mo = nullptr;
	auto *first = static_cast<DPSprite *>(RUNTIME_CLASS(DPSprite)->CreateNew());
	auto *second = static_cast<DPSprite *>(RUNTIME_CLASS(DPSprite)->CreateNew());
	first->Next = second;
	players[0].psprites = first;
	auto *staticThinker = static_cast<DThinker *>(RUNTIME_CLASS(DThinker)->CreateNew());
	staticThinker->ChangeStatNum(STAT_STATIC);
	ASSERT_EQ(DThinker::FirstThinker(STAT_STATIC), staticThinker);
	StandInLog.Calls.Clear();

	P_Shutdown();
	EXPECT_TRUE(first->ObjFlags & ObjDestroyed);
	EXPECT_TRUE(second->ObjFlags & ObjDestroyed);
	EXPECT_EQ(DThinker::FirstThinker(STAT_STATIC), nullptr);
	players[0].psprites = nullptr;
	const std::vector<std::string> calls = CallsOf({"P_DeinitKeyMessages", "P_FreeCalvurConversations",
	    "R_FreePastViewers"});
	const std::vector<std::string> expected = {"P_DeinitKeyMessages()", "R_FreePastViewers()",
	    "P_FreeCalvurConversations()"};
	EXPECT_EQ(calls, expected);
	EXPECT_EQ(level.sectors.Size(), 0u);
	EXPECT_EQ(CountActors(RUNTIME_CLASS(AActor)), 0);
}

} // namespace
