// The corpse queue as sequences of queued, dequeued and destroyed corpses
// under changing "sv_corpsequeuesize", its savegame keys, and the
// unblocking of a dying actor with its drops: by code, and by a monster
// written in YScript on the engine archive that the damage pipeline kills.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "combat/a_corpsequeue.h"
#include "combat/p_enemy.h"
#include "combat/p_interaction.h"
#include "core/m_random.h"
#include "gameflow/g_skill.h"
#include "objects/serializer.h"
#include "player/a_pickups.h"
#include "player/d_player.h"
#include "player/p_conversation.h"
#include "playsim/checkposition_testing.h"
#include "playsim/tick_testing.h"
#include "spawned_actors.h"
#include "support/compressed_text.h"
#include "support/native_records.h"
#include "support/scripted_classes.h"
#include "support/temp_dir.h"
#include "support/world_standins.h"

EXTERN_CVAR(Int, sv_corpsequeuesize)

namespace
{

// The queue starts at size 64. TearDown destroys the queue entries before the spawned corpses, and
// restores the global callback flag it changed.
class CorpseQueueTest : public TickTest
{
protected:
	void SetUp() override
	{
		TickTest::SetUp();
		LoadLevel();
		SetServerVar(sv_corpsequeuesize, 64);
		// A change of size trims the queue through the variable's callback,
		// as in a running game.
		SavedUseCallback = FBaseCVar::m_UseCallback;
		// With callbacks on, SetServerVar on the size runs the trimming callback.
		FBaseCVar::m_UseCallback = true;
	}
	void TearDown() override
	{
		// Removing the entries lets each test begin with an empty queue.
		DThinker::DestroyThinkersInList(STAT_CORPSEPOINTER);
		SetServerVar(sv_corpsequeuesize, 64);
		FBaseCVar::m_UseCallback = SavedUseCallback;
		DestroySpawnedActors();
		TickTest::TearDown();
	}

	bool SavedUseCallback = false;

	AActor *Corpse() { return Spawn(Class("QueueCorpse"), Grid->CenterX(1), Grid->CenterY(0)); }

	// The queue's entries, oldest first.
	static std::vector<DCorpsePointer *> Entries()
	{
		std::vector<DCorpsePointer *> entries;
		FThinkerIterator it(RUNTIME_CLASS(DCorpsePointer), STAT_CORPSEPOINTER);
		while (DThinker *thinker = it.Next())
			entries.push_back(static_cast<DCorpsePointer *>(thinker));
		return entries;
	}
	// The count is read from the head entry and is 0 for an empty queue.
	static uint32_t HeadCount() { return Entries().empty() ? 0 : Entries()[0]->count; }
};

TEST_F(CorpseQueueTest, AFullQueueRemovesTheOldestCorpse)
{
	SetServerVar(sv_corpsequeuesize, 2);
	AActor *first = Corpse();
	AActor *second = Corpse();
	AActor *third = Corpse();
	A_QueueCorpse(first);
	EXPECT_EQ(HeadCount(), 1u);
	A_QueueCorpse(second);
	EXPECT_EQ(HeadCount(), 2u);
	// At size 2, the third corpse destroys the oldest. The head moves to the second corpse and
	// keeps count 2.
	A_QueueCorpse(third);
	EXPECT_TRUE(Gone(first));
	EXPECT_FALSE(Gone(second));
	EXPECT_FALSE(Gone(third));
	ASSERT_EQ(Entries().size(), 2u);
	EXPECT_EQ(Entries()[0]->corpse.Get(), second);
	EXPECT_EQ(HeadCount(), 2u);
}

TEST_F(CorpseQueueTest, DequeueingLeavesTheCorpseAndAnUnqueuedCorpseAlone)
{
	AActor *queued = Corpse();
	AActor *other = Corpse();
	AActor *later = Corpse();
	A_QueueCorpse(queued);
	A_QueueCorpse(later);
	// Dequeueing a corpse that was never queued changes nothing.
	A_DeQueueCorpse(other);
	EXPECT_EQ(Entries().size(), 2u);
	EXPECT_EQ(HeadCount(), 2u);
	// The head leaves: the next entry becomes the head with one less.
	A_DeQueueCorpse(queued);
	EXPECT_FALSE(Gone(queued));
	ASSERT_EQ(Entries().size(), 1u);
	EXPECT_EQ(Entries()[0]->corpse.Get(), later);
	EXPECT_EQ(HeadCount(), 1u);
}

TEST_F(CorpseQueueTest, ChangingTheSizeTrimsTheQueueOnlyWhenItShrinks)
{
	std::vector<AActor *> corpses;
	// Twelve corpses are queued under size 64, so the head counts 12.
	for (int i = 0; i < 12; i++)
	{
		corpses.push_back(Corpse());
		A_QueueCorpse(corpses.back());
	}
	EXPECT_EQ(HeadCount(), 12u);
	struct Step
	{
		int size;
		uint32_t count; // the head's afterwards
		int gone;       // the oldest corpses gone so far
	} const steps[] = {
	    {10, 10, 2}, {20, 10, 2}, {0, 10, 2}, {-5, 10, 2}, {64, 10, 2}, {1, 1, 11},
	};
	for (const Step &s : steps)
	{
		SetServerVar(sv_corpsequeuesize, s.size);
		EXPECT_EQ(HeadCount(), s.count) << s.size;
		for (int i = 0; i < 12; i++)
			EXPECT_EQ(Gone(corpses[i]), i < s.gone) << s.size << " corpse " << i;
	}
	// At 0 or below nothing is queued.
	for (int size : {0, -1})
	{
		SetServerVar(sv_corpsequeuesize, size);
		// The one remaining entry from size 1 stays alone. Queueing at 0 or -1 adds nothing.
		A_QueueCorpse(Corpse());
		EXPECT_EQ(Entries().size(), 1u) << size;
	}
}

TEST_F(CorpseQueueTest, ACorpseDestroyedOtherwiseStillCountsUntilItsEntryLeaves)
{
	SetServerVar(sv_corpsequeuesize, 2);
	AActor *first = Corpse();
	AActor *second = Corpse();
	A_QueueCorpse(first);
	A_QueueCorpse(second);
	// Destroying the corpse empties the entry's pointer but keeps the entry, so the count stays 2.
	first->Destroy();
	ASSERT_EQ(Entries().size(), 2u);
	EXPECT_EQ(Entries()[0]->corpse.Get(), nullptr);
	EXPECT_EQ(HeadCount(), 2u);
	// The empty entry is the one the next corpse pushes out.
	AActor *third = Corpse();
	// At size 2, the empty head is the entry dropped, so the second corpse survives.
	A_QueueCorpse(third);
	EXPECT_FALSE(Gone(second));
	ASSERT_EQ(Entries().size(), 2u);
	EXPECT_EQ(Entries()[0]->corpse.Get(), second);
	EXPECT_EQ(HeadCount(), 2u);
}

TEST_F(CorpseQueueTest, AnEntryWritesItsCorpseAndCountAfterTheObjectsKeys)
{
	AActor *corpse = Corpse();
	A_QueueCorpse(corpse);
	// Two corpses are queued, so the head's count is 2.
	A_QueueCorpse(Corpse());
	FSerializer arc;
	ASSERT_TRUE(arc.OpenWriter(false));
	DObject *entry = Entries()[0];
	::Serialize(arc, "entry", entry, static_cast<DObject **>(nullptr));
	FCompressedBuffer buffer = arc.GetCompressedOutput();
	const std::string text = Unpack(buffer);
	// The compressed payload belongs to the caller and is freed here after unpacking.
	delete[] buffer.Payload;
	arc.Close();
	const size_t classtype = text.find("\"classtype\":\"CorpsePointer\"");
	// Searching from the classtype key finds only keys written after the object's own keys.
	const size_t corpsekey = text.find("\"corpse\":", classtype);
	const size_t countkey = text.find("\"count\":2", classtype);
	ASSERT_NE(classtype, std::string::npos) << text;
	ASSERT_NE(corpsekey, std::string::npos) << text;
	ASSERT_NE(countkey, std::string::npos) << text;
	EXPECT_LT(corpsekey, countkey);
}

// A default skill is added and made current before anything drops.
class UnblockTest : public TickTest
{
protected:
	void SetUp() override
	{
		TickTest::SetUp();
		LoadLevel();
		AllSkills.Push(FSkillInfo());
		SetServerVar(gameskill, 0);
		Loot = Class("UnblockLoot");
		Gift = Class("UnblockGift");
	}
	void TearDown() override
	{
		DestroySpawnedActors();
		TickTest::TearDown();
	}

	static std::vector<AActor *> Present(PClassActor *cls)
	{
		std::vector<AActor *> found;
		FThinkerIterator it(cls);
		while (DThinker *thinker = it.Next(true))
			found.push_back(static_cast<AActor *>(thinker));
		return found;
	}

	PClassActor *Loot = nullptr, *Gift = nullptr;
};

TEST_F(UnblockTest, TheActorStopsBlockingAndShowsItself)
{
	AActor *ghost = Spawn(Class("UnblockGhost"), Grid->CenterX(1), Grid->CenterY(0));
	// MF_STEALTH makes A_Unblock restore full opacity and zero visdir. Without it, only MF_SOLID
	// is cleared and Alpha stays.
	ghost->flags |= MF_SOLID | MF_STEALTH;
	ghost->Alpha = 0.25;
	ghost->visdir = -1;
	A_Unblock(ghost, false);
	EXPECT_FALSE(ghost->flags & MF_SOLID);
	EXPECT_EQ(ghost->Alpha, 1.);
	EXPECT_EQ(ghost->visdir, 0);

	AActor *plain = Spawn(Class("UnblockPlain"), Grid->CenterX(1), Grid->CenterY(0));
	plain->flags |= MF_SOLID;
	plain->Alpha = 0.25;
	A_Unblock(plain, true);
	EXPECT_FALSE(plain->flags & MF_SOLID);
	EXPECT_EQ(plain->Alpha, 0.25);
}

TEST_F(UnblockTest, TheDropListIsDroppedWithItsAmountsAndChances)
{
	PClassActor *dropper = Class("UnblockDropper");
	// Names of no class are passed over; a chance above 255 always drops,
	// a negative one never does.
	FDropItem never = {nullptr, Loot->TypeIdent, -1, 3};
	FDropItem huge = {&never, Loot->TypeIdent, 1000, INT_MIN};
	FDropItem zero = {&huge, Loot->TypeIdent, 255, 0};
	FDropItem missing = {&zero, FName("UnblockNoSuchClass"), 255, 1};
	FDropItem none = {&missing, NAME_None, 255, 1};
	// The list runs gift, none, missing, zero, huge, never. With drop, "zero" and "huge" each make
	// one loot actor even with amounts 0 and INT_MIN, and the gift makes one. "missing", "none"
	// and "never" make nothing.
	FDropItem gift = {&none, Gift->TypeIdent, 255, 7};
	dropper->SetDropItems(&gift);
	struct Case
	{
		const char *what;
		bool drop;
		size_t loot, gifts;
	} const cases[] = {
	    {"drop", true, 2, 1},
	    {"no drop", false, 0, 0},
	};
	for (const Case &c : cases)
	{
		AActor *actor = Spawn(dropper, Grid->CenterX(1), Grid->CenterY(0));
		A_Unblock(actor, c.drop);
		EXPECT_EQ(Present(Loot).size(), c.loot) << c.what;
		EXPECT_EQ(Present(Gift).size(), c.gifts) << c.what;
		for (AActor *dropped : Present(Loot))
			EXPECT_TRUE(dropped->flags & MF_DROPPED) << c.what;
		// Dropped items are destroyed so each case counts only its own.
		for (PClassActor *cls : {Loot, Gift})
			for (AActor *dropped : Present(cls))
				dropped->Destroy();
	}
	// A player's body drops nothing of a list.
	AActor *body = PlayerBody(Grid->CenterX(0), Grid->CenterY(0));
	// The player class gets the same list and is reset right after, so other spawns of it drop
	// nothing.
	static_cast<PClassActor *>(body->GetClass())->SetDropItems(&gift);
	A_Unblock(body, true);
	static_cast<PClassActor *>(body->GetClass())->SetDropItems(nullptr);
	EXPECT_TRUE(Present(Gift).empty());
	body->player = nullptr;
	dropper->SetDropItems(nullptr);
}

TEST_F(UnblockTest, ASpeakerDropsOnlyItsDialoguesItem)
{
	PClassActor *speaker = Class("UnblockSpeaker");
	FDropItem gift = {nullptr, Gift->TypeIdent, 255, 1};
	speaker->SetDropItems(&gift);
	FCalvurDialogueNode page;
	page.DropType = Loot;
	AActor *actor = Spawn(speaker, Grid->CenterX(1), Grid->CenterY(0));
	actor->Conversation = &page;
	// The dialogue's DropType replaces the drop list, and Conversation is cleared.
	A_Unblock(actor, true);
	EXPECT_EQ(actor->Conversation, nullptr);
	EXPECT_EQ(Present(Loot).size(), 1u);
	EXPECT_TRUE(Present(Gift).empty());

	// A page without an item leaves the drop list to do its work.
	FCalvurDialogueNode empty;
	AActor *other = Spawn(speaker, Grid->CenterX(1), Grid->CenterY(0));
	other->Conversation = &empty;
	// A page with no DropType still clears Conversation, and the class's one gift drops instead.
	A_Unblock(other, true);
	EXPECT_EQ(other->Conversation, nullptr);
	EXPECT_EQ(Present(Gift).size(), 1u);
	speaker->SetDropItems(nullptr);
}

// Grunt has 20 health and drops a clip (amount 6) and shells (amount 2). Its death frames run
// A_NoBlocking for 5 tics and then A_QueueCorpse on the last frame. Rise takes the corpse out of
// the queue.
constexpr const char *GruntScript = "version \"2.4\"\n"
                                    "class GruntClip : Inventory\n"
                                    "{\n"
                                    "\tstates { Spawn: TNT1 A -1; stop; }\n"
                                    "}\n"
                                    "class GruntShells : Inventory\n"
                                    "{\n"
                                    "\tstates { Spawn: TNT1 A -1; stop; }\n"
                                    "}\n"
                                    "class Grunt : Actor\n"
                                    "{\n"
                                    "\tdefault\n"
                                    "\t{\n"
                                    "\t\t+ISMONSTER\n"
                                    "\t\t+SHOOTABLE\n"
                                    "\t\t+SOLID\n"
                                    "\t\tHealth 20;\n"
                                    "\t\tDropItem \"GruntClip\", 255, 6;\n"
                                    "\t\tDropItem \"GruntShells\", 255, 2;\n"
                                    "\t}\n"
                                    "\tstates\n"
                                    "\t{\n"
                                    "\tSpawn:\n"
                                    "\t\tGRNT A -1;\n"
                                    "\tDeath:\n"
                                    "\t\tGRNT B 5 A_NoBlocking;\n"
                                    "\t\tGRNT C -1 A_QueueCorpse;\n"
                                    "\t\tStop;\n"
                                    "\t}\n"
                                    "\tvoid Rise() { A_DeQueueCorpse(); }\n"
                                    "}\n";

class CorpseScriptTest : public TickTest
{
protected:
	void SetUp() override
	{
		TickTest::SetUp();
		// ATestSlammer's defaults are built only if nothing has built them yet.
		if (RUNTIME_CLASS(ATestSlammer)->DefaultInstance == nullptr)
			RUNTIME_CLASS(ATestSlammer)->InitializeDefaults();
		ScriptedClasses.Compile(Dir, "grunts.wad", GruntScript, Error, Printed);
		LoadLevel();
		AllSkills.Push(FSkillInfo());
		SetServerVar(gameskill, 0);
		// A queue of one makes each new corpse push out the one before it.
		SetServerVar(sv_corpsequeuesize, 1);
		UseLevelDamage();
	}
	void TearDown() override
	{
		DThinker::DestroyThinkersInList(STAT_CORPSEPOINTER);
		SetServerVar(sv_corpsequeuesize, 64);
		DestroySpawnedActors();
		TickTest::TearDown();
	}

	static int CountOf(const char *name)
	{
		int n = 0;
		// Each actor of the named class is counted.
		FThinkerIterator it(PClass::FindActor(name));
		while (it.Next(true) != nullptr)
			n++;
		return n;
	}

	// Kills a grunt with damage and runs its death states to the corpse.
	AActor *KilledGrunt()
	{
		AActor *grunt = Spawn(PClass::FindActor("Grunt"), Grid->CenterX(1), Grid->CenterY(0));
		// 50 damage exceeds the grunt's 20 health, so it dies and enters its death states.
		P_DamageMobj(grunt, nullptr, nullptr, 50, NAME_None);
		// Six ticks outlast the five-tic first death frame, so A_QueueCorpse has run by the end.
		for (int tic = 0; tic < 6; tic++)
			grunt->Tick();
		return grunt;
	}

	FScriptedClassesScope ScriptedClasses;
	FScopedFunctions Natives;
	TempDir Dir;
	std::string Error;
	std::string Printed;
};

TEST_F(CorpseScriptTest, AKilledMonsterDropsItsListAndQueuesItsCorpse)
{
	ASSERT_EQ(Error, "") << Printed;
	AActor *first = KilledGrunt();
	EXPECT_LE(first->health, 0);
	EXPECT_FALSE(first->flags & MF_SOLID);
	EXPECT_EQ(CountOf("GruntClip"), 1);
	EXPECT_EQ(CountOf("GruntShells"), 1);
	FThinkerIterator clips(PClass::FindActor("GruntClip"));
	// The clip's amount comes from its DropItem line.
	EXPECT_EQ(static_cast<AInventory *>(clips.Next())->Amount, 6);

	// A queue of one: the second corpse pushes the first out.
	AActor *second = KilledGrunt();
	EXPECT_TRUE(Gone(first));
	EXPECT_FALSE(Gone(second));

	// A script takes its corpse out of the queue, and it stays.
	PFunction *rise = dyn_cast<PFunction>(second->GetClass()->TypeSymbols.FindSymbol(FName("Rise"), true));
	ASSERT_NE(rise, nullptr);
	VMValue params[] = {VMValue(static_cast<DObject *>(second))};
	GlobalVMStack.Call(rise->VariantList[0].Impl, params, 1, nullptr, 0);
	// The dequeued second corpse is no longer in the queue, so the third fills the single slot
	// without destroying it.
	AActor *third = KilledGrunt();
	EXPECT_FALSE(Gone(second));
	EXPECT_FALSE(Gone(third));
}

} // namespace
