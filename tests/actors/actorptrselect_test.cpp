// Choosing an actor by pointer selector, and storing links without loops.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "actors/actorptrselect.h"
#include "actors/info.h"
#include "gameflow/g_players.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "support/state_table_driver.h"
#include "support/world_standins.h"

namespace
{

class PointerSelectorTest : public ::testing::Test
{
	// Taken before SetUp, taken down after TearDown.
	FActorClassesScope ActorClasses;

protected:
	void SetUp() override
	{
		EnsureActorClasses();
		ResetWorldStandIns();
		Thing = NewActorClass(RootActorClass(), "Thing");
		Pawn = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn)), "Pawn");
	}
	void TearDown() override { ResetWorldStandIns(); }

	AActor *Make(const char *tag) { return MakeActor(Thing, tag); }

	PClassActor *Thing = nullptr;
	PClassActor *Pawn = nullptr;
};

TEST_F(PointerSelectorTest, SelectorsPickByGroupInOrder)
{
	std::map<std::string, AActor *> named = {{"null", nullptr}};
	for (const char *tag : {"self", "target", "master", "tracer", "partner", "stray"})
		named[tag] = Make(tag);
	named["pawn1"] = MakePlayer(0, Pawn, "pawn1");
	named["pawn3"] = MakePlayer(2, Pawn, "pawn3");
	named["pawn1"]->target = named["target"];
	players[0].ConversationNPC = named["partner"];

	AActor *self = named["self"];
	self->target = named["target"];
	self->master = named["master"];
	self->tracer = named["tracer"];
	self->FriendPlayer = 3;
	named["stray"]->FriendPlayer = 2; // a player not in the game
	named["target"]->FriendPlayer = 0;

	struct Case
	{
		const char *Origin;
		int Selector;
		const char *Expected;
	} cases[] = {
	    {"self", 0, "self"},
	    {"null", 0, "null"},
	    {"self", 0x1, "null"},
	    {"self", 0x1 | 0x2, "target"}, // the actor group is tried first
	    {"self", 0x2, "target"},
	    {"self", 0x4, "master"},
	    {"self", 0x8, "tracer"},
	    {"self", 0x2 | 0x4, "self"},   // two actor bits fall to the static group
	    {"self", 0x10, "self"},        // player bits on a non-player
	    {"self", 0x10 | 0x2, "target"},
	    {"self", 0x20, "self"},
	    {"pawn1", 0x20, "partner"},
	    {"pawn1", 0x30 | 0x2, "target"}, // both player bits go on to the actor group
	    {"pawn1", 0x30, "pawn1"},
	    {"self", 0x4000, "pawn3"},
	    {"target", 0x4000, "null"},
	    {"stray", 0x4000, "null"},
	    {"self", 0x40, "pawn1"},
	    {"null", 0x40, "pawn1"},
	    {"pawn3", 0x40, "pawn1"},
	    {"self", 0x80, "null"},        // player 2 is not in the game
	    {"null", 0x100, "pawn3"},
	    {"self", 0x2000, "null"},
	    {"self", 0x40 | 0x80, "self"}, // two static bits give the origin
	    {"null", 0x2, "null"},         // no origin: straight to the static group
	    {"null", 0x10, "null"},
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(COPY_AAPTR(named[c.Origin], c.Selector), named[c.Expected])
		    << c.Origin << " with " << std::hex << c.Selector;
	}
}

TEST_F(PointerSelectorTest, ALinkToAnActorBeingDestroyedReadsAsNullAndIsCleared)
{
	AActor *self = Make("self");
	AActor *condemned = Make("condemned");
	for (int selector : {0x2, 0x4, 0x8})
	{
		self->target = self->master = self->tracer = condemned;
		if (selector == 0x2)
			condemned->Destroy();
		EXPECT_EQ(COPY_AAPTR(self, selector), nullptr) << selector;
	}
	EXPECT_EQ(self->target.ForceGet(), nullptr);
	EXPECT_EQ(self->master.ForceGet(), nullptr);
	EXPECT_EQ(self->tracer.ForceGet(), nullptr);

	// A destroyed dialogue partner as well.
	AActor *pawn = MakePlayer(0, Pawn, "pawn1");
	players[0].ConversationNPC = Make("partner");
	players[0].ConversationNPC.ForceGet()->Destroy();
	EXPECT_EQ(COPY_AAPTR(pawn, 0x20), nullptr);
	EXPECT_EQ(players[0].ConversationNPC.ForceGet(), nullptr);
}

TEST_F(PointerSelectorTest, AssignStoresTheSlotAndRefusesLoops)
{
	AActor *a = Make("a");
	AActor *b = Make("b");
	a->flags |= MF_MISSILE;
	b->flags |= MF_MISSILE;

	// Missile A targets B while B targets A: the link just stored goes.
	b->target = a;
	ASSIGN_AAPTR(a, 2, b, 0);
	EXPECT_EQ(a->target, nullptr);
	EXPECT_EQ(b->target, a);
	// The flag that keeps target loops.
	ASSIGN_AAPTR(a, 2, b, 1);
	EXPECT_EQ(a->target, b);
	// The master flag does not keep a target loop.
	ASSIGN_AAPTR(a, 2, b, 2);
	EXPECT_EQ(a->target, nullptr);

	// Masters loop without any missile condition.
	AActor *c = Make("c");
	AActor *d = Make("d");
	d->master = c;
	ASSIGN_AAPTR(c, 4, d, 0);
	EXPECT_EQ(c->master, nullptr);
	ASSIGN_AAPTR(c, 4, d, 2);
	EXPECT_EQ(c->master, d);

	// Tracers are stored unchecked; other codes do nothing.
	c->master = nullptr;
	d->tracer = c;
	ASSIGN_AAPTR(c, 8, d, 0);
	EXPECT_EQ(c->tracer, d);
	for (int code : {0, 1, 3, 6, 16})
	{
		ASSIGN_AAPTR(c, code, a, 0);
		EXPECT_EQ(c->target, nullptr) << code;
		EXPECT_EQ(c->master, nullptr) << code;
		EXPECT_EQ(c->tracer, d) << code;
	}
}

TEST_F(PointerSelectorTest, MasterChainsThatComeBackAnywhereAreLoops)
{
	AActor *a = Make("a");
	AActor *b = Make("b");
	AActor *c = Make("c");
	// A, B, C, B: the chain comes back to B, not to A.
	a->master = b;
	b->master = c;
	c->master = b;
	VerifyMasterChain(a);
	EXPECT_EQ(a->master, nullptr);
	// A chain that ends is kept.
	c->master = nullptr;
	a->master = b;
	VerifyMasterChain(a);
	EXPECT_EQ(a->master, b);
	VerifyMasterChain(nullptr);
}

TEST_F(PointerSelectorTest, TargetChainsAreCheckedOnlyAcrossMissiles)
{
	struct Case
	{
		const char *Name;
		uint32_t SelfFlags, MiddleFlags, DefaultFlags;
		bool Precise;
		bool Cleared;
	} cases[] = {
	    {"missiles all along", MF_MISSILE, MF_MISSILE, 0, true, true},
	    {"a non-missile start", 0, MF_MISSILE, 0, true, false},
	    {"through a non-missile", MF_MISSILE, 0, 0, true, false},
	    {"missile by class defaults", 0, MF_MISSILE, MF_MISSILE, true, true},
	    {"class defaults ignored", 0, MF_MISSILE, MF_MISSILE, false, false},
	};
	for (const Case &c : cases)
	{
		PClassActor *cls = NewActorClass(RootActorClass(), "Dart");
		reinterpret_cast<AActor *>(cls->DefaultInstance)->flags = c.DefaultFlags;
		AActor *self = MakeActor(cls, "self");
		AActor *middle = MakeActor(cls, "middle");
		AActor *last = MakeActor(cls, "last");
		self->flags = c.SelfFlags | c.DefaultFlags;
		middle->flags = c.MiddleFlags | c.DefaultFlags;
		last->flags = MF_MISSILE;
		if (!c.Precise)
			self->flags &= ~c.DefaultFlags;
		// self -> middle -> last -> middle
		self->target = middle;
		middle->target = last;
		last->target = middle;
		VerifyTargetChain(self, c.Precise);
		EXPECT_EQ(self->target == nullptr, c.Cleared) << c.Name;
	}
}

} // namespace
