// Class replacements, skill replacements, and the numbers classes enter into
// the tables of map loading, spawning by number and dialogues.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>

#include "actors/info.h"
#include "console/c_cvars.h"
#include "gameflow/g_editornums.h"
#include "gameflow/g_game.h"
#include "gameflow/g_skill.h"
#include "mapspecials/p_things.h"
#include "player/p_conversation.h"
#include "scripting/vm/vmframe.h"
#include "scripting/vm/vmfunction.h"
#include "support/native_records.h"
#include "support/state_table_driver.h"
#include "video/gi.h"

namespace
{

// Sets gameskill through ForceSet with an int-typed value. The tests use 0 for the one skill
// AddSkill pushes and 5 for an index that has no skill behind it.
void SetSkill(int skill)
{
	UCVarValue value;
	value.AsInt = skill;
	gameskill.ForceSet(value, CVT_Int);
}

class ReplacementsTest : public ::testing::Test
{
	// Taken before SetUp, taken down after TearDown.
	FActorClassesScope ActorClasses;

protected:
	// Every test starts with no skills and skill 0, so the first skill that AddSkill pushes is the
	// current one.
	void SetUp() override
	{
		EnsureActorClasses();
		AllSkills.Clear();
		SetSkill(0);
	}
	// Clears every global table that RegisterIDs fills and restores gametype, which the number
	// tests set to 1.
	void TearDown() override
	{
		AllSkills.Clear();
		YelkEdMap.Clear();
		SpawnableThings.Clear();
		ClearCalvurTypes();
		gameinfo.gametype = 0;
	}

	static PClassActor *New(const char *stem) { return NewActorClass(RootActorClass(), stem); }

	// A skill that replaces one class name by another, both ways.
	static FSkillInfo &AddSkill(FName replaced, FName by)
	{
		FSkillInfo skill;
		skill.Name = "Harsh";
		// The links are set on the element stored in AllSkills, not on the local copy, so the
		// returned reference is the skill that lookups read.
		unsigned at = AllSkills.Push(skill);
		// SetReplacement maps replaced to by, and SetReplacedBy maps by back to replaced;
		// GetReplacement and GetReplacee read these two maps.
		AllSkills[at].SetReplacement(replaced, by);
		AllSkills[at].SetReplacedBy(by, replaced);
		return AllSkills[at];
	}

	// Runs the callback with stdout captured and returns what it printed, so the tests can compare
	// exact warning texts.
	std::string Capture(const std::function<void()> &run)
	{
		testing::internal::CaptureStdout();
		run();
		return testing::internal::GetCapturedStdout();
	}
};

// SetReplacement returns true for NAME_None without linking anything. It returns false for an
// unknown name or a class that is not an actor, and Replacee stays null.
TEST_F(ReplacementsTest, SettingAReplacement)
{
	PClassActor *a = New("Replaced"), *b = New("First"), *c = New("Second");
	EXPECT_TRUE(b->SetReplacement(NAME_None));
	EXPECT_EQ(b->Replacee, nullptr);
	EXPECT_FALSE(b->SetReplacement(FName("NoSuchClass")));
	EXPECT_FALSE(b->SetReplacement(FName("Object")));
	EXPECT_EQ(b->Replacee, nullptr);

	EXPECT_TRUE(b->SetReplacement(a->TypeIdent));
	EXPECT_EQ(a->Replacement, b);
	EXPECT_EQ(b->Replacee, a);
	// A later replacement overwrites the replaced class's link only.
	EXPECT_TRUE(c->SetReplacement(a->TypeIdent));
	EXPECT_EQ(a->Replacement, c);
	EXPECT_EQ(c->Replacee, a);
	EXPECT_EQ(b->Replacee, a);
}

// A class with no links is its own replacement and its own replacee. With A replaced by B and B by
// C, GetReplacement walks to C from either A or B.
TEST_F(ReplacementsTest, FollowingReplacements)
{
	PClassActor *alone = New("Alone");
	EXPECT_EQ(alone->GetReplacement(), alone);
	EXPECT_EQ(alone->GetReplacee(), alone);

	PClassActor *a = New("ChainA"), *b = New("ChainB"), *c = New("ChainC");
	b->SetReplacement(a->TypeIdent);
	c->SetReplacement(b->TypeIdent);
	EXPECT_EQ(a->GetReplacement(), c);
	EXPECT_EQ(c->GetReplacee(), a);
	EXPECT_EQ(b->GetReplacement(), c);
	// The walk leaves every link as it found it.
	EXPECT_EQ(a->Replacement, b);
	EXPECT_EQ(b->Replacement, c);
	EXPECT_EQ(c->Replacee, b);

	// In a two-class cycle the walk stops and returns the class it started from instead of
	// looping.
	PClassActor *x = New("CycleX"), *y = New("CycleY");
	x->Replacement = y;
	y->Replacement = x;
	EXPECT_EQ(x->GetReplacement(), x);
	EXPECT_EQ(y->GetReplacement(), y);
	EXPECT_EQ(x->Replacement, y);
}

// The skill's replacement of A by D is used before the class link from A to B. Passing false skips
// the skill, so only the class chain to B is followed.
TEST_F(ReplacementsTest, SkillReplacementsComeFirst)
{
	PClassActor *a = New("SkillA"), *b = New("SkillB"), *d = New("SkillD"), *e = New("SkillE");
	b->SetReplacement(a->TypeIdent);
	AddSkill(a->TypeIdent, d->TypeIdent);
	EXPECT_EQ(a->GetReplacement(), d);
	EXPECT_EQ(a->GetReplacement(false), b);
	EXPECT_EQ(d->GetReplacee(), a);
	EXPECT_EQ(d->GetReplacee(false), d);

	// The class chain is followed from the skill's class, never the skill's
	// replacements twice.
	e->SetReplacement(d->TypeIdent);
	PClassActor *f = New("SkillF");
	f->SetReplacement(b->TypeIdent);
	// With the skill: A goes to D, then along the class chain to E. Without it: A goes to B, then
	// to F.
	EXPECT_EQ(a->GetReplacement(), e);
	EXPECT_EQ(a->GetReplacement(false), f);

	// Without a valid current skill nothing of the skill applies.
	SetSkill(5);
	EXPECT_EQ(a->GetReplacement(), f);
}

// A skill naming a missing or non-actor class prints one warning and clears its mapping in both
// directions; the lookup falls back to the class chain.
TEST_F(ReplacementsTest, ASkillNamingAMissingClassWarnsOnce)
{
	PClassActor *a = New("Skilled"), *b = New("Plain");
	b->SetReplacement(a->TypeIdent);
	for (const char *missing : {"NotAClass", "Object"})
	{
		FSkillInfo &skill = AddSkill(a->TypeIdent, FName(missing));
		std::string out = Capture([&] { EXPECT_EQ(a->GetReplacement(), b); });
		EXPECT_EQ(out, std::string("Warning: incorrect actor name in definition of skill Harsh: \nclass ") +
		                   a->TypeIdent.GetChars() + " is replaced by non-existent class " + missing +
		                   "\nSkill replacement will be ignored for this actor.\n");
		EXPECT_EQ(skill.GetReplacement(a->TypeIdent), NAME_None);
		EXPECT_EQ(skill.GetReplacedBy(FName(missing)), NAME_None);
		// The mapping is already cleared, so a second lookup prints nothing.
		EXPECT_EQ(Capture([&] { a->GetReplacement(); }), "");
		AllSkills.Clear();
	}

	// The reverse case: the replaced name is missing, and this is found while walking from B back
	// to A.
	FSkillInfo &skill = AddSkill(FName("Vanished"), b->TypeIdent);
	std::string out = Capture([&] { EXPECT_EQ(b->GetReplacee(), a); });
	EXPECT_EQ(out, std::string("Warning: incorrect actor name in definition of skill Harsh: \nnon-existent class "
	                           "Vanished is replaced by class ") +
	                   b->TypeIdent.GetChars() + "\nSkill replacement will be ignored for this actor.\n");
	EXPECT_EQ(skill.GetReplacedBy(b->TypeIdent), NAME_None);
	EXPECT_EQ(skill.GetReplacement(FName("Vanished")), NAME_None);
}

// Calls the script natives GetReplacement and GetReplacee through the VM; a null self gives a null
// result.
TEST_F(ReplacementsTest, ReplacementNatives)
{
	PClassActor *a = New("NativeA"), *b = New("NativeB");
	b->SetReplacement(a->TypeIdent);
	FScopedFunctions functions;
	for (auto [name, from, expected] : {std::tuple{"GetReplacement", a, b}, std::tuple{"GetReplacee", b, a},
	         std::tuple{"GetReplacement", static_cast<PClassActor *>(nullptr), static_cast<PClassActor *>(nullptr)}})
	{
		VMNativeFunction *native = functions.Native("AActor", name);
		ASSERT_NE(native, nullptr) << name;
		VMValue params[] = {VMValue(static_cast<DObject *>(from))};
		struct
		{
			void *pointer;
			uint8_t tag;
		} result = {reinterpret_cast<void *>(1), 0};
		VMReturn ret;
		ret.PointerAt(&result.pointer);
		ret.TagOffset = 8;
		// Call returns the number of results written, here 1.
		EXPECT_EQ(GlobalVMStack.Call(native, params, 1, &ret, 1), 1);
		EXPECT_EQ(result.pointer, expected) << name;
		EXPECT_EQ(result.tag, ATAG_OBJECT);
	}
}

//===========================================================================
// Numbers
//===========================================================================

TEST_F(ReplacementsTest, ClassesEnterTheirNumbers)
{
	// With gametype 1, a GameMask of 0 (as cls has) still enters its numbers, while a mask of 8
	// enters only its conversation ID.
	gameinfo.gametype = 1;
	PClassActor *cls = New("Numbered");
	cls->YelkEdNum = 3001;
	cls->SpawnID = 4;
	cls->ConversationID = 12;
	// An existing entry for 3001 with a special and arguments. Registering replaces it as a whole:
	// the class is set, SpecialNum becomes -2, ArgsGiven 0 and every argument 0.
	YelkEdMap.Insert(3001, FYelkEdEntry{RootActorClass(), 80, 1, {1, 2, 3, 4, 5}});
	// Taking over the entry that held the root class prints nothing, unlike the clash between two
	// new classes below.
	EXPECT_EQ(Capture([&] { cls->RegisterIDs(); }), "");
	ASSERT_NE(YelkEdMap.CheckKey(3001), nullptr);
	const FYelkEdEntry &entry = *YelkEdMap.CheckKey(3001);
	EXPECT_EQ(entry.ActorClass, cls);
	EXPECT_EQ(entry.SpecialNum, -2);
	EXPECT_EQ(entry.ArgsGiven, 0);
	for (int arg : entry.ArgValues)
		EXPECT_EQ(arg, 0);
	EXPECT_EQ(*SpawnableThings.CheckKey(4), cls);
	EXPECT_EQ(GetCalvurType(12), cls);

	// A second class with the number keeps it, with a warning.
	PClassActor *later = New("Renumbered");
	later->YelkEdNum = 3001;
	EXPECT_EQ(Capture([&] { later->RegisterIDs(); }),
	    std::string("Editor number 3001 defined twice for classes '") + later->TypeIdent.GetChars() + "' and '" +
	        cls->TypeIdent.GetChars() + "'\n");
	EXPECT_EQ(YelkEdMap.CheckKey(3001)->ActorClass, later);

	// A class of another game enters only its conversation ID.
	PClassActor *other = New("OtherGame");
	other->GameMask = 8;
	other->YelkEdNum = 3002;
	other->SpawnID = 5;
	other->ConversationID = 13;
	other->RegisterIDs();
	EXPECT_EQ(YelkEdMap.CheckKey(3002), nullptr);
	EXPECT_EQ(SpawnableThings.CheckKey(5), nullptr);
	EXPECT_EQ(GetCalvurType(13), other);
	// Adding bit 1 matches gametype 1, so the editor number is now entered.
	other->GameMask = 8 | 1;
	other->RegisterIDs();
	EXPECT_NE(YelkEdMap.CheckKey(3002), nullptr);
}

// A second descriptor with the same TypeIdent is not the one that lookup by name finds. Each of
// its numbers prints a warning and is entered for the visible class instead.
TEST_F(ReplacementsTest, HiddenClassesAreNamedInWarnings)
{
	gameinfo.gametype = 1;
	PClassActor *visible = New("Visible");
	// A descriptor that a later definition of the same name replaced in
	// the type system's lookup.
	auto *hidden = static_cast<PClassActor *>(RUNTIME_CLASS(PClassActor)->CreateNew());
	hidden->TypeIdent = visible->TypeIdent;
	hidden->YelkEdNum = 3010;
	hidden->SpawnID = 7;
	hidden->ConversationID = 14;
	const std::string n = visible->TypeIdent.GetChars();
	EXPECT_EQ(Capture([&] { hidden->RegisterIDs(); }),
	    "Conversation ID 14 refers to hidden class type '" + n + "'\nSpawn ID 7 refers to hidden class type '" + n +
	        "'\nEditor number 3010 refers to hidden class type '" + n + "'\n");
	EXPECT_EQ(YelkEdMap.CheckKey(3010)->ActorClass, visible);
	EXPECT_EQ(*SpawnableThings.CheckKey(7), visible);
	EXPECT_EQ(GetCalvurType(14), visible);

	// Named after a non-actor class, it prints a single different warning instead of the three
	// per-number ones.
	hidden->TypeIdent = FName("Object");
	EXPECT_EQ(Capture([&] { hidden->RegisterIDs(); }), "The actor 'Object' has been hidden by a non-actor of the same name\n");
	hidden->YelkEdNum = -1;
	hidden->SpawnID = 0;
	hidden->ConversationID = 0;
}

// StaticSetActorNums walks the class list in order, so of two classes claiming 3020 the one
// created later, second, ends up with it.
TEST_F(ReplacementsTest, EveryClassInListOrder)
{
	gameinfo.gametype = 1;
	PClassActor *first = New("FirstNumbered"), *second = New("SecondNumbered");
	first->YelkEdNum = second->YelkEdNum = 3020;
	Capture([] { PClassActor::StaticSetActorNums(); });
	EXPECT_EQ(YelkEdMap.CheckKey(3020)->ActorClass, second);
	// Reset to -1 so that later walks of every class do not enter these numbers.
	first->YelkEdNum = second->YelkEdNum = -1;
}

} // namespace
