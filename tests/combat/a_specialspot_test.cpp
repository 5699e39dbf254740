// Special spots on a generated grid level: the one spot state, the lists
// per class, the turn, random and distance selections with their draws,
// A_SpawnSingleItem run by a script class of the engine archive, and the
// savegame of the lists.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combat/a_specialspot.h"
#include "console/g_state.h"
#include "core/i_error.h"
#include "core/m_random.h"
#include "gameflow/g_game.h"
#include "mapspecials/saved_keys_testing.h"
#include "objects/serializer.h"
#include "player/a_pickups.h"
#include "playsim/checkposition_testing.h"
#include "playsim/tick_testing.h"
#include "support/native_records.h"
#include "support/print_capture.h"
#include "support/scripted_classes.h"
#include "support/stream_twin.h"
#include "support/temp_dir.h"

namespace
{

// Gives ASpecialSpot its default instance once, before any test class derives from it.
PClassActor *SpotRoot()
{
	if (RUNTIME_CLASS(ASpecialSpot)->DefaultInstance == nullptr)
		RUNTIME_CLASS(ASpecialSpot)->InitializeDefaults();
	return static_cast<PClassActor *>(RUNTIME_CLASS(ASpecialSpot));
}

// Each test gets two spot classes, SpotA and SpotB, that register in separate lists; TearDown
// destroys the spot state so the next test starts without one.
class SpecialSpotTest : public TickTest
{
protected:
	void SetUp() override
	{
		TickTest::SetUp();
		LoadLevel();
		SpotClass = NewActorClass(SpotRoot(), "SpotA");
		SetUpClass(SpotClass, {{.Label = "Spawn", .Frames = "THNG A 100"}});
		OtherClass = NewActorClass(SpotRoot(), "SpotB");
		SetUpClass(OtherClass, {{.Label = "Spawn", .Frames = "THNG A 100"}});
	}
	void TearDown() override
	{
		if (DSpotState *state = DSpotState::GetSpotState(false))
			state->Destroy();
		TickTest::TearDown();
	}

	ASpecialSpot *Place(PClassActor *cls, double x, double y)
	{
		return static_cast<ASpecialSpot *>(Spawn(cls, x, y));
	}
	static FRandom &Stream(const char *name) { return *FRandom::StaticFindRNG(name); }

	PClassActor *SpotClass = nullptr;
	PClassActor *OtherClass = nullptr;
};

TEST_F(SpecialSpotTest, OneSpotStateAtATime)
{
	// Passing false only looks for the spot state, while the default call creates it when it is
	// missing.
	EXPECT_EQ(DSpotState::GetSpotState(false), nullptr);
	DSpotState *state = DSpotState::GetSpotState();
	ASSERT_NE(state, nullptr);
	EXPECT_EQ(DSpotState::GetSpotState(false), state);
	try
	{
		// A second spot state while one exists throws a recoverable error and leaves the first one
		// current.
		new DSpotState();
		FAIL() << "a second spot state";
	}
	catch (const CRecoverableError &error)
	{
		EXPECT_STREQ(error.what(), "Only one SpotState is allowed to exist at a time.\nCheck your code.");
	}
	EXPECT_EQ(DSpotState::GetSpotState(false), state);
	state->Destroy();
	EXPECT_EQ(DSpotState::GetSpotState(false), nullptr);
	DSpotState *again = DSpotState::GetSpotState();
	EXPECT_NE(again, nullptr);
	EXPECT_TRUE(again->SpotLists.Size() == 0);
}

TEST_F(SpecialSpotTest, SpotsRegisterThemselvesOncePerClassInOrder)
{
	// Spawning a spot registers it and creates the spot state, in spawn order for each class.
	ASpecialSpot *a = Place(SpotClass, 0, 0);
	ASpecialSpot *b = Place(OtherClass, 10, 0);
	ASpecialSpot *c = Place(SpotClass, 20, 0);
	DSpotState *state = DSpotState::GetSpotState(false);
	ASSERT_NE(state, nullptr);
	EXPECT_EQ(state->FindSpotList(nullptr), nullptr);
	FSpotList *list = state->FindSpotList(SpotClass);
	ASSERT_EQ(list->Spots.Size(), 2u);
	EXPECT_EQ(list->Spots[0], a);
	EXPECT_EQ(list->Spots[1], c);
	EXPECT_EQ(state->FindSpotList(OtherClass)->Spots[0], b);
	// Adding a spot already in its list fails and changes nothing.
	EXPECT_FALSE(state->AddSpot(a));
	const unsigned lists = state->SpotLists.Size();
	// Looking up a class with no list appends an empty list for it.
	EXPECT_EQ(state->FindSpotList(static_cast<PClassActor *>(RUNTIME_CLASS(AActor)))->Spots.Size(), 0u);
	EXPECT_EQ(state->SpotLists.Size(), lists + 1) << "a new class appends a list";
	// Destroying a spot takes it out of its list, so removing it again fails.
	a->Destroy();
	list = state->FindSpotList(SpotClass);
	ASSERT_EQ(list->Spots.Size(), 1u);
	EXPECT_EQ(list->Spots[0], c);
	EXPECT_FALSE(state->RemoveSpot(a));
}

TEST_F(SpecialSpotTest, TheTurnSkipsAndCyclesAndSurvivesRemovals)
{
	ASpecialSpot *s[4];
	for (int i = 0; i < 4; i++)
		s[i] = Place(SpotClass, 10. * i, 0);
	DSpotState *state = DSpotState::GetSpotState();
	std::vector<ASpecialSpot *> got;
	// With a skip count of 2, only every third call hands out a spot, so 9 calls give s0, s1 and
	// s2, and numcalls counts just those 3.
	for (int i = 0; i < 9; i++)
		got.push_back(state->GetNextInList(SpotClass, 2));
	EXPECT_EQ(got, (std::vector<ASpecialSpot *>{nullptr, nullptr, s[0], nullptr, nullptr, s[1], nullptr, nullptr,
	                   s[2]}));
	EXPECT_EQ(state->FindSpotList(SpotClass)->numcalls, 3u);
	// Removing a spot before the turn keeps the same next spot.
	state->RemoveSpot(s[0]);
	EXPECT_EQ(state->GetNextInList(SpotClass, 0), s[3]);
	EXPECT_EQ(state->GetNextInList(SpotClass, 0), s[1]);
	EXPECT_EQ(state->GetNextInList(SpotClass, 0), s[2]);
	// The turn at the last spot, which goes: the next call wraps.
	EXPECT_EQ(state->FindSpotList(SpotClass)->Index, 2u);
	// Index 2 in the list s1, s2, s3 points at s3; removing s3 leaves Index 2 in a list of two,
	// and the next call wraps to s1.
	state->RemoveSpot(s[3]);
	EXPECT_EQ(state->FindSpotList(SpotClass)->Index, 2u);
	EXPECT_EQ(state->GetNextInList(SpotClass, 0), s[1]);
	EXPECT_EQ(state->GetNextInList(OtherClass, 0), nullptr) << "no spots";
}

// Spots at 0, 100 and 300 are measured from the origin; a max of 0 means no upper bound, so {150,
// 0} accepts only the spot at 300 and {400, 0} accepts none.
TEST_F(SpecialSpotTest, RandomAndDistanceChoicesDrawFromSpecialSpot)
{
	ASpecialSpot *s[3] = {Place(SpotClass, 0, 0), Place(SpotClass, 100, 0), Place(SpotClass, 300, 0)};
	DSpotState *state = DSpotState::GetSpotState();
	struct Case
	{
		double min, max;
		std::vector<int> allowed; // indices that qualify
	} cases[] = {{0, 0, {0, 1, 2}}, {50, 150, {1}}, {150, 0, {2}}, {400, 0, {}}, {0, 50, {0}}};
	for (const Case &c : cases)
	{
		for (uint32_t seed = 1; seed < 8; seed++)
		{
			FStreamTwin twin(Stream("SpecialSpot"), seed);
			const unsigned calls = state->FindSpotList(SpotClass)->numcalls;
			ASpecialSpot *got = state->GetSpotWithMinMaxDistance(SpotClass, 0, 0, c.min, c.max);
			// The search starts at one "SpecialSpot" byte mod 3 and walks forward, wrapping, to
			// the first spot whose distance fits.
			const int start = (twin.Byte() & 255) % 3;
			ASpecialSpot *expected = nullptr;
			for (int k = 0; k < 3 && expected == nullptr; k++)
			{
				const int i = (start + k) % 3;
				if (std::find(c.allowed.begin(), c.allowed.end(), i) != c.allowed.end())
					expected = s[i];
			}
			EXPECT_EQ(got, expected) << c.min << " " << c.max << " " << seed;
			// numcalls grows by one only when a spot is returned.
			EXPECT_EQ(state->FindSpotList(SpotClass)->numcalls, calls + (expected != nullptr ? 1 : 0));
		}
	}
	// Random spots only while nothing was handed out.
	EXPECT_EQ(state->GetRandomSpot(SpotClass, true), nullptr);
	ASpecialSpot *fresh = Place(OtherClass, 0, 50);
	FStreamTwin twin(Stream("SpecialSpot"), 3);
	EXPECT_EQ(state->GetRandomSpot(OtherClass, false), fresh);
	// The comma discards the twin's first byte, so matching its second byte shows that
	// GetRandomSpot drew exactly one byte.
	EXPECT_EQ(Stream("SpecialSpot")(), (twin.Byte(), twin.Byte()));
	// The OtherClass list has now handed out a spot, so the next call gets nothing; a null class
	// also gets nothing.
	EXPECT_EQ(state->GetRandomSpot(OtherClass, false), nullptr);
	EXPECT_EQ(state->GetRandomSpot(nullptr, false), nullptr);
}

TEST_F(SpecialSpotTest, SavesTheListsAndWrapsAnIndexPastTheEnd)
{
	ASpecialSpot *s[3] = {Place(SpotClass, 0, 0), Place(SpotClass, 10, 0), Place(SpotClass, 20, 0)};
	DSpotState *state = DSpotState::GetSpotState();
	// Handing out one SpotA spot and creating an empty OtherClass list gives the saved text two
	// lists.
	state->GetNextInList(SpotClass, 0);
	state->FindSpotList(OtherClass);
	const std::string text = SavedText(state);
	ExpectKeysInOrder(text, {"spots", "type", "spots", "index", "skipcount", "numcalls", "type", "index"});

	// A savegame of one list with no spots, an index far past the end and
	// a key of a later version.
	state->Destroy();
	// One list carries an index of 4000000000 and an unknown key "later", and a second list has no
	// type at all.
	const std::string stored = "{\"spots\":[{\"type\":\"" + std::string(SpotClass->TypeIdent.GetChars()) +
	                           "\",\"index\":4000000000,\"skipcount\":0,\"numcalls\":2,\"later\":[1]},"
	                           "{\"index\":1}]}";
	FSerializer reader;
	ASSERT_TRUE(reader.OpenReader(stored.data(), stored.size()));
	reader.ReadObjects(false);
	auto *restored = new DSpotState();
	restored->Serialize(reader);
	reader.Close();
	// The restored object becomes the current spot state.
	EXPECT_EQ(DSpotState::GetSpotState(false), restored);
	ASSERT_EQ(restored->SpotLists.Size(), 1u) << "a list without a class is dropped";
	FSpotList *list = restored->FindSpotList(SpotClass);
	EXPECT_EQ(list->numcalls, 2u);
	EXPECT_EQ(list->Index, 4000000000u);
	// The stored list held no spots, so the three spots are added again; the index far past the
	// end then wraps, and the turn starts at s0.
	for (ASpecialSpot *spot : s)
		restored->AddSpot(spot);
	EXPECT_EQ(restored->GetNextInList(SpotClass, 0), s[0]);
	EXPECT_EQ(restored->GetNextInList(SpotClass, 0), s[1]);
}

// ItemSpot exposes A_SpawnSingleItem as Drop, and GetNextInList with no skip as Next, to native
// callers; SpotPrize is an empty Inventory class to spawn.
constexpr const char *ItemSpotScript = "version \"2.4\"\n"
                                       "class ItemSpot : SpecialSpot\n"
                                       "{\n"
                                       "\tvoid Drop(class<Actor> cls, int sp, int co, int dm)\n"
                                       "\t{\n"
                                       "\t\tA_SpawnSingleItem(cls, sp, co, dm);\n"
                                       "\t}\n"
                                       "\tSpecialSpot Next()\n"
                                       "\t{\n"
                                       "\t\treturn SpotState.GetSpotState().GetNextInList(GetClass(), 0);\n"
                                       "\t}\n"
                                       "}\n"
                                       "class SpotPrize : Inventory\n"
                                       "{\n"
                                       "}\n";

// Compiles the item spot script into a temporary directory before the level loads, and clears the
// game mode that the tests set.
class SingleItemTest : public TickTest
{
protected:
	void SetUp() override
	{
		TickTest::SetUp();
		if (RUNTIME_CLASS(ATestSlammer)->DefaultInstance == nullptr)
			RUNTIME_CLASS(ATestSlammer)->InitializeDefaults();
		ScriptedClasses.Compile(Dir, "itemspots.wad", ItemSpotScript, Error, Printed);
		LoadLevel();
	}
	void TearDown() override
	{
		// The items were not made by the fixture: gone before the level.
		if (PClass *prize = PClass::FindClass(FName("SpotPrize")))
		{
			for (AActor *item : Prizes(prize))
				item->Destroy();
		}
		if (DSpotState *state = DSpotState::GetSpotState(false))
			state->Destroy();
		multiplayer = false;
		deathmatch = 0;
		TickTest::TearDown();
	}

	// Looks up the script's Drop on the spot's class and calls it with self, the item class and
	// the three chances.
	void Drop(AActor *spot, PClass *item, int sp, int co, int dm)
	{
		PFunction *func = dyn_cast<PFunction>(spot->GetClass()->TypeSymbols.FindSymbol(FName("Drop"), true));
		ASSERT_NE(func, nullptr);
		VMValue params[] = {VMValue(static_cast<DObject *>(spot)), VMValue(static_cast<void *>(item)), VMValue(sp),
		    VMValue(co), VMValue(dm)};
		GlobalVMStack.Call(func->VariantList[0].Impl, params, 5, nullptr, 0);
	}
	static std::vector<AActor *> Prizes(PClass *cls)
	{
		std::vector<AActor *> found;
		// Gathers every live thinker of the given class.
		FThinkerIterator it(cls);
		while (DThinker *thinker = it.Next())
			found.push_back(static_cast<AActor *>(thinker));
		return found;
	}

	FScriptedClassesScope ScriptedClasses;
	FScopedFunctions Natives;
	TempDir Dir;
	std::string Error;
	std::string Printed;
};

TEST_F(SingleItemTest, OnlyTheFirstSpotOfAClassSpawnsOneItemAtAChosenSpot)
{
	ASSERT_EQ(Error, "") << Printed;
	auto *spotclass = static_cast<PClassActor *>(PClass::FindClass(FName("ItemSpot")));
	PClass *prize = PClass::FindClass(FName("SpotPrize"));
	ASSERT_NE(spotclass, nullptr);
	ASSERT_NE(prize, nullptr);
	// The spots are placed at heights 20 and 30, but the prize is expected on the floor.
	AActor *first = Spawn(spotclass, Grid->CenterX(0), Grid->CenterY(0), 20);
	AActor *second = Spawn(spotclass, Grid->CenterX(2), Grid->CenterY(1), 30);
	first->flags |= MF_DROPPED;
	// Only one prize appears from two Drop calls, and one "SpecialSpot" byte mod 2 chooses which
	// of the two spots it lands at.
	FStreamTwin twin(*FRandom::StaticFindRNG("SpecialSpot"), 6);
	Drop(first, prize, 0, 0, 0);
	Drop(second, prize, 0, 0, 0);
	const std::vector<AActor *> prizes = Prizes(prize);
	ASSERT_EQ(prizes.size(), 1u);
	AActor *chosen = (twin.Byte() & 255) % 2 == 0 ? first : second;
	EXPECT_EQ(prizes[0]->pos.X, chosen->pos.X);
	EXPECT_EQ(prizes[0]->pos.Y, chosen->pos.Y);
	EXPECT_EQ(prizes[0]->pos.Z, prizes[0]->floorz);
	EXPECT_EQ(static_cast<AInventory *>(prizes[0])->SpawnPointClass, spotclass);
	// Respawning finds the list already used: the item stays where it is.
	EXPECT_EQ(DSpotState::GetSpotState()->GetRandomSpot(spotclass), nullptr);

	// The script reaches the spot state's turn.
	PFunction *next = dyn_cast<PFunction>(spotclass->TypeSymbols.FindSymbol(FName("Next"), true));
	ASSERT_NE(next, nullptr);
	VMValue self(static_cast<DObject *>(first));
	DObject *result = nullptr;
	VMReturn ret;
	// The returned object is written through this pointer into result.
	ret.PointerAt(reinterpret_cast<void **>(&result));
	GlobalVMStack.Call(next->VariantList[0].Impl, &self, 1, &ret, 1);
	// Next, with no skip, hands out the first spot in the list.
	EXPECT_EQ(result, first);
}

TEST_F(SingleItemTest, FailureRollsByGameKind)
{
	ASSERT_EQ(Error, "") << Printed;
	auto *spotclass = static_cast<PClassActor *>(PClass::FindClass(FName("ItemSpot")));
	PClass *prize = PClass::FindClass(FName("SpotPrize"));
	struct Case
	{
		// For example, a byte of 100 makes the prize in single player (100 >= 60) but not in
		// cooperative play (100 < 120). With deathmatch on in single player, the byte must pass 60
		// and then a second byte must pass 200.
		const char *what;
		bool multi;
		int dm;
		int rolls; // draws from "SpawnMace"
		int chance; // the one each roll is against, for sp, co, dm = 60, 120, 200
	} cases[] = {
	    {"single player", false, 0, 1, 60},
	    {"single player with deathmatch on", false, 1, 2, 0},
	    {"cooperative", true, 0, 1, 120},
	    {"deathmatch", true, 1, 1, 200},
	};
	for (const Case &c : cases)
	{
		for (uint32_t seed = 1; seed < 10; seed++)
		{
			// Destroying the spot state gives each seed's spot a fresh list that has not been used
			// yet.
			if (DSpotState *state = DSpotState::GetSpotState(false))
				state->Destroy();
			AActor *spot = Spawn(spotclass, Grid->CenterX(1), Grid->CenterY(0));
			multiplayer = c.multi;
			deathmatch = c.dm;
			FStreamTwin twin(*FRandom::StaticFindRNG("SpawnMace"), seed);
			Drop(spot, prize, 60, 120, 200);
			bool made;
			if (c.rolls == 2)
				made = twin.Byte() >= 60 && twin.Byte() >= 200;
			else
				made = twin.Byte() >= c.chance;
			EXPECT_EQ(Prizes(prize).size(), made ? 1u : 0u) << c.what << " " << seed;
			// The live stream's next value matching the twin's next byte shows that Drop made no
			// draws beyond the modelled rolls.
			EXPECT_EQ(FRandom::StaticFindRNG("SpawnMace")->operator()(), twin.Byte()) << c.what;
			for (AActor *item : Prizes(prize))
				item->Destroy();
			spot->Destroy();
		}
	}
}

TEST_F(SingleItemTest, ANullClassAbortsNamingTheParameter)
{
	ASSERT_EQ(Error, "") << Printed;
	auto *spotclass = static_cast<PClassActor *>(PClass::FindClass(FName("ItemSpot")));
	AActor *spot = Spawn(spotclass, 0, 0);
	// The script frame that sees the abort prints its message.
	FPrintCapture capture;
	// A null class aborts the script call, and the printed message names the parameter "cls".
	EXPECT_THROW(Drop(spot, nullptr, 0, 0, 0), CVMAbortException);
	EXPECT_NE(capture.Text().find("In function parameter \"cls\""), std::string::npos) << capture.Text();
}

} // namespace
