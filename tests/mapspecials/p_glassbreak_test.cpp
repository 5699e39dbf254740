// Breaking glass: a window line with switch textures stops blocking, its
// switches change for good, seven pieces fly off in front of it and a quest
// switch hands out the rewards.

#include <cmath>
#include <new>

#include "core/m_alloc.h"
#include "core/m_random.h"
#include "mapspecials/p_things.h"
#include "mapspecials/thing_specials_testing.h"
#include "objects/types.h"
#include "player/a_pickups.h"
#include "support/fixed_class.h"
#include "support/item_scripts.h"
#include "support/texture_builder.h"
#include "textures/textures.h"

namespace
{

// Fixture for the glass-breaking special: a line between cells (0,0) and (1,0) whose six textures
// all start plain, plus two switch pairs, an ordinary window and a quest window. A test turns the
// line into a window by putting one window texture on any part of either side.
class GlassBreakTest : public ThingSpecialTest
{
protected:
	void SetUp() override
	{
		// Grid is not set in this fixture, so it must come from the base set-up, which has to run
		// first.
		ThingSpecialTest::SetUp();
		Plain = AddTexture("PLAIN");
		Window = AddTexture("GLASS");
		Broken = AddTexture("GLASSBRK");
		QuestWindow = AddTexture("QGLASS");
		QuestBroken = AddTexture("QGLASSBK");
		// Each pair is registered in both directions. Only the window-to-broken direction carries
		// the quest flag.
		Pair(Window, Broken, false);
		Pair(QuestWindow, QuestBroken, true);
		Window0 = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
		// All three parts on both sides start plain, so the line holds no switch texture until a
		// test adds one.
		for (int side = 0; side < 2; side++)
		{
			for (int part = 0; part < 3; part++)
				Window0->sidedef[side]->SetTexture(part, Plain);
		}
		// 0x4 is an extra bit that the special must leave alone; the first test expects the flags
		// to end as exactly 0x4.
		Window0->flags |= ML_BLOCKING | ML_BLOCKEVERYTHING | 0x4;
		Window0->special = 49;
		// PiecesBySpawnNumberAndHostileForms writes entry 9 into this map, and TearDown puts the
		// saved copy back.
		SavedSpawnables = SpawnableThings;
		// Clearing the random generators before each test keeps the pieces' random draws from
		// depending on which tests ran earlier.
		FRandom::StaticClearRandom();
	}
	void TearDown() override
	{
		SpawnableThings = SavedSpawnables;
		ThingSpecialTest::TearDown();
	}

	static FTextureID AddTexture(const char *name)
	{
		// 8 by 8 is just large enough to be a valid wall texture. The returned id is what the
		// switch pairs and the comparisons in the tests use.
		return TexMan.AddTexture(new FTestTexture(name, TEXUSE_Wall, 8, 8));
	}
	static FSwitchDef *Def(FTextureID key, FTextureID frame, bool quest)
	{
		// The block has room for the definition plus one more frame entry. It is constructed in
		// place, so its lifetime is tied to the switch list that receives it.
		void *block = M_Malloc(sizeof(FSwitchDef) + sizeof(FSwitchDef::frame));
		auto *def = new (block) FSwitchDef;
		def->KeyTexture = key;
		def->Partner = nullptr;
		def->FrameCount = 1;
		def->IsQuestPanel = quest;
		def->Sound = 0;
		// The only frame shows the partner texture, so flipping the switch swaps the key texture
		// for this one.
		def->Frames[0] = {0, 0, frame};
		return def;
	}
	static void Pair(FTextureID on, FTextureID off, bool quest)
	{
		// The list is rebuilt after each pair is added, so the new pair is found when a line's
		// textures are matched against switches.
		TexMan.AddSwitchPair(Def(on, off, quest), Def(off, on, false));
		TexMan.InitSwitchList();
	}

	// The junk class: three spawn frames, health 3.
	PClassActor *Junk()
	{
		// Classes persist in the class registry, so a second call reuses the class made the first
		// time instead of deriving it again.
		if (PClass *found = PClass::FindClass("GlassJunk"))
			return static_cast<PClassActor *>(found);
		auto *cls = static_cast<PClassActor *>(
		    RootActorClass()->CreateDerivedClass(FName("GlassJunk"), RootActorClass()->Size));
		// Three spawn frames of 6 tics each. The tests check that every piece starts in one of
		// these three states and never beyond them.
		DefineStates(cls, {{.Label = "Spawn", .Frames = "TNT1 ABC 6", .UseFlags = SUF_ACTOR}});
		Defaults(cls)->flags |= MF_NOGRAVITY;
		// Clearing these flags links the pieces into sectors and the blockmap, which lets the
		// tests count them.
		Defaults(cls)->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
		// Three matches the number of spawn frames. JunkFramesStayWithinTheClass changes this
		// value to check the bounds.
		Defaults(cls)->health = 3;
		return cls;
	}
	static std::vector<PClassActor *> Rewards()
	{
		std::vector<PClassActor *> classes;
		// This order is the order in which the quest test expects the items to be offered.
		for (const char *name : {"QuestItem29", "UpgradeAccuracy", "UpgradeStamina"})
			classes.push_back(FixedClass(name, RUNTIME_CLASS(AInventory)));
		return classes;
	}
	// The items offered to the actor, as the pickup log names them.
	static std::vector<std::string> Offered(AActor *actor)
	{
		std::vector<std::string> offered;
		const std::string prefix = "AInventory::CallTryPickup(";
		// The actor's log text ends each matching entry. For example,
		// "AInventory::CallTryPickup(QuestItem29, P)", where P is the actor's text, yields
		// "QuestItem29".
		const std::string suffix = std::string(", ") + StandInText(actor).GetChars() + ")";
		for (const std::string &call : StandInCalls())
		{
			// rfind at position 0 tests for a starting prefix. The length test rejects entries
			// where the prefix and suffix would overlap or leave an empty item name.
			if (call.rfind(prefix, 0) == 0 && call.size() > prefix.size() + suffix.size() &&
			    call.compare(call.size() - suffix.size(), suffix.size(), suffix) == 0)
				offered.push_back(call.substr(prefix.size(), call.size() - prefix.size() - suffix.size()));
		}
		return offered;
	}

	// Where the pieces start: two units out from the line's middle on its
	// front side, 24 above the floor there.
	DVector3 PieceStart() const
	{
		// The line's length turns (dy, -dx) into a unit normal. For a line from (0,0) with dx 0
		// and dy 64, the start is (0+0+2, 0+32-0, 24) = (2, 32, 24).
		const double length = std::hypot(Window0->dx, Window0->dy);
		return DVector3(Window0->v1->x + Window0->dx / 2 + Window0->dy / length * 2,
		    Window0->v1->y + Window0->dy / 2 - Window0->dx / length * 2, 24);
	}

	FTextureID Plain, Window, Broken, QuestWindow, QuestBroken;
	line_t *Window0 = nullptr;
	TMap<int, PClassActor *> SavedSpawnables;
};

TEST_F(GlassBreakTest, AWindowShattersIntoSevenPiecesOnce)
{
	// Junk is the class the pieces take when the spawn argument is 0.
	PClassActor *junk = Junk();
	Window0->sidedef[0]->SetTexture(side_t::mid, Window);
	// The player stands in cell (2,1), away from the window line.
	AActor *mo = Player(Grid->CenterX(2), Grid->CenterY(1));
	EXPECT_FALSE(Run(49, mo, 0, 0, 0, 0, 0, Window0)) << "always false: nothing left for the activation";
	EXPECT_EQ(Window0->flags, 0x4u) << "both blocking bits cleared, the rest kept";
	EXPECT_EQ(Window0->special, 0);
	EXPECT_EQ(Window0->sidedef[0]->GetTexture(side_t::mid), Broken);
	const std::vector<AActor *> pieces = All(junk);
	ASSERT_EQ(pieces.size(), 7u);
	FState *spawn = GetDefaultByType(junk)->SpawnState;
	const DVector3 start = PieceStart();
	for (AActor *piece : pieces)
	{
		// All pieces start at the same point and differ only in velocity, state and tics.
		EXPECT_NEAR(piece->pos.X, start.X, 1e-9);
		EXPECT_NEAR(piece->pos.Y, start.Y, 1e-9);
		EXPECT_NEAR(piece->pos.Z, start.Z, 1e-9);
		// Horizontal speed is at most 3. Vertical speed is a whole number from 0 to 7.
		EXPECT_LE(piece->Vel.XY().Length(), 3 + 1e-6);
		EXPECT_GE(piece->Vel.Z, 0);
		EXPECT_LE(piece->Vel.Z, 7);
		EXPECT_EQ(piece->Vel.Z, std::floor(piece->Vel.Z));
		EXPECT_TRUE(piece->curstate == spawn || piece->curstate == spawn + 1 || piece->curstate == spawn + 2);
		// Tics run from the frame's 6 up to 255 more.
		EXPECT_GE(piece->tics, 6);
		EXPECT_LE(piece->tics, 6 + 255);
	}
	EXPECT_TRUE(Offered(mo).empty()) << "not a quest switch";

	// Broken already: nothing more spawns.
	Window0->flags |= ML_BLOCKING;
	Window0->sidedef[0]->SetTexture(side_t::mid, Plain);
	// The line no longer holds a switch texture, so no pieces spawn. The blocking bit that was set
	// again is still cleared, as the next check shows.
	EXPECT_FALSE(Run(49, mo, 0, 0, 0, 0, 0, Window0));
	EXPECT_EQ(All(junk).size(), 7u);
	EXPECT_EQ(Window0->flags, 0x4u);
}

TEST_F(GlassBreakTest, QuestWindowsRewardTheActivatorOrTheFirstPlayer)
{
	// This call precedes every expectation that names the three rewards.
	Rewards();
	const std::vector<std::string> all = {"QuestItem29", "UpgradeAccuracy", "UpgradeStamina"};
	PClassActor *junk = Junk();
	InstallItemScripts();
	AActor *mo = Player(Grid->CenterX(2), Grid->CenterY(1));
	// The back side's quest panel counts too; no pieces with argument 0.
	Window0->sidedef[1]->SetTexture(side_t::top, QuestWindow);
	// No activator is given here. The items go to the player made above, and the switch on the
	// back side's top texture is flipped.
	EXPECT_FALSE(Run(49, nullptr, 1, 0, 0, 0, 0, Window0));
	EXPECT_EQ(Window0->sidedef[1]->GetTexture(side_t::top), QuestBroken);
	EXPECT_TRUE(All(junk).empty());
	EXPECT_EQ(Offered(mo), all);

	// With an activator, the activator is rewarded.
	AActor *monster = Thing(Monster(), 0, 2, 0);
	Window0->sidedef[0]->SetTexture(side_t::bottom, QuestWindow);
	// The front side's bottom texture is a fresh quest window, so the special fires again and this
	// time rewards the monster.
	EXPECT_FALSE(Run(49, monster, 1, 0, 0, 0, 0, Window0));
	EXPECT_EQ(Offered(monster), all);
}

TEST_F(GlassBreakTest, PiecesBySpawnNumberAndHostileForms)
{
	PClassActor *shard = Class("GlassTestShard");
	// Spawn number 9 now maps to the shard class, so the pieces take that class instead of the
	// junk class.
	SpawnableThings[9] = shard;
	Window0->sidedef[0]->SetTexture(side_t::mid, Window);
	EXPECT_FALSE(Run(49, nullptr, 0, 9, 0, 0, 0, Window0));
	EXPECT_EQ(All(shard).size(), 7u);

	// An unknown spawn number spawns nothing but still breaks the window.
	Window0->sidedef[0]->SetTexture(side_t::mid, Window);
	// 12345 has no entry in SpawnableThings, so the line breaks but the shard count stays at the
	// seven from the first run.
	EXPECT_FALSE(Run(49, nullptr, 0, 12345, 0, 0, 0, Window0));
	EXPECT_EQ(Window0->sidedef[0]->GetTexture(side_t::mid), Broken);
	EXPECT_EQ(All(shard).size(), 7u);

	// No junk class in the game: nothing spawns.
	Window0->sidedef[0]->SetTexture(side_t::mid, Window);
	// With -5 the window still turns to its broken texture.
	EXPECT_FALSE(Run(49, nullptr, 0, -5, 0, 0, 0, Window0));
	EXPECT_EQ(Window0->sidedef[0]->GetTexture(side_t::mid), Broken);

	// A line without switches spawns nothing; no line does nothing.
	PClassActor *junk = Junk();
	// This line between cells (1,0) and (2,0) keeps the plain textures from SetUp, so it has no
	// switch.
	line_t *plain = Grid->Between(Grid->Cell(1, 0), Grid->Cell(2, 0));
	EXPECT_FALSE(Run(49, nullptr, 0, 0, 0, 0, 0, plain));
	EXPECT_TRUE(All(junk).empty());
	// No line argument: the special returns false and spawns nothing.
	EXPECT_FALSE(Run(49, nullptr, 0, 0));
	EXPECT_TRUE(All(junk).empty());
}

// Junk with no health, or more health than frames, keeps to its own states.
TEST_F(GlassBreakTest, JunkFramesStayWithinTheClass)
{
	PClassActor *junk = Junk();
	FState *spawn = GetDefaultByType(junk)->SpawnState;
	for (int health : {0, -4, 1000})
	{
		// The class default is changed, so every piece spawned in this round takes the new health.
		GetDefaultByType(junk)->health = health;
		Window0->sidedef[0]->SetTexture(side_t::mid, Window);
		EXPECT_FALSE(Run(49, nullptr, 0, 0, 0, 0, 0, Window0));
		for (AActor *piece : All(junk))
		{
			EXPECT_TRUE(piece->curstate >= spawn && piece->curstate <= spawn + 2) << health;
			// Each round's pieces are destroyed so that the next round counts only its own.
			piece->Destroy();
		}
	}
}

} // namespace
