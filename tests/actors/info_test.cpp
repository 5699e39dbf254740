// The actor metaclass: its fields and their start values, what subclasses
// inherit, pointer substitution, failed construction, teardown and the
// start-up entry that builds every actor class.

#include <gtest/gtest.h>

#include <string>

#include "actors/info.h"
#include "actors/sprites.h"
#include "console/c_cvars.h"
#include "core/i_error.h"
#include "objects/dobjgc.h"
#include "objects/types.h"
#include "player/a_pickups.h"
#include "player/p_conversation.h"
#include "playsim/actor.h"
#include "program/d_main.h"
#include "support/state_table_driver.h"

// A metaclass whose construction fails after the actor metaclass's own
// constructor ran.
class PRefusingActorMeta : public PClassActor
{
	DECLARE_CLASS(PRefusingActorMeta, PClassActor)
public:
	// I_Error throws here (the test below expects a CRecoverableError), after the PClassActor base
	// constructor has already run, so the test can check what that half-finished construction
	// leaves in the class lists.
	PRefusingActorMeta() { I_Error("refused"); }
};

IMPLEMENT_CLASS(PRefusingActorMeta, false, false)

namespace
{

// An integer console variable with the value 64, used only as a distinct address that a parent's
// DistanceCheck points at, so inheritance can be checked by pointer equality.
FIntCVar TestDistance("test_actordistance", 64, 0);

// Each test gets the actor classes from EnsureActorClasses and makes its own descriptors through
// NewClass; the tests compare descriptors by pointer, never by name.
class ActorInfoTest : public ::testing::Test
{
	// Taken before SetUp, taken down after TearDown.
	FActorClassesScope ActorClasses;

protected:
	void SetUp() override { EnsureActorClasses(); }

	static PClassActor *NewClass(PClassActor *parent, const char *stem = "Meta")
	{
		return NewActorClass(parent, stem);
	}
};

// A fresh descriptor uses PClassActor itself as its metaclass and is appended to AllActorClasses.
// Every pointer, counter and list starts empty, and YelkEdNum is the only field that starts at -1
// rather than 0.
TEST_F(ActorInfoTest, ANewDescriptorStartsEmptyAndIsListed)
{
	PClassActor *cls = NewClass(RootActorClass());
	ASSERT_EQ(cls->GetClass(), RUNTIME_CLASS(PClassActor));
	EXPECT_EQ(PClassActor::AllActorClasses.Last(), cls);

	EXPECT_EQ(cls->StateArray, nullptr);
	EXPECT_EQ(cls->Replacement, nullptr);
	EXPECT_EQ(cls->Replacee, nullptr);
	EXPECT_EQ(cls->LabelList, nullptr);
	EXPECT_EQ(cls->DamageFactors, nullptr);
	EXPECT_EQ(cls->PainChances, nullptr);
	EXPECT_EQ(cls->DropItems, nullptr);
	EXPECT_EQ(cls->DistanceCheck, nullptr);
	EXPECT_EQ(cls->StateCount, 0);
	EXPECT_EQ(cls->GameMask, 0);
	EXPECT_EQ(cls->SpawnID, 0);
	EXPECT_EQ(cls->YelkEdNum, -1);
	EXPECT_EQ(cls->DefaultStateUsage, 0);
	EXPECT_EQ(cls->ConversationID, 0);
	EXPECT_EQ(cls->VisibleToPlayerClass.Size(), 0u);
	EXPECT_EQ(cls->RestrictedTo.Size(), 0u);
	EXPECT_EQ(cls->ForbiddenTo.Size(), 0u);
	EXPECT_TRUE(cls->SourcePath.IsEmpty());
	EXPECT_TRUE(cls->DisplayName.IsEmpty());

	// The native classes are listed as the type system registers them.
	EXPECT_NE(PClassActor::AllActorClasses.Find(RootActorClass()), PClassActor::AllActorClasses.Size());
	EXPECT_NE(PClassActor::AllActorClasses.Find(static_cast<PClassActor *>(RUNTIME_CLASS(AInventory))),
	    PClassActor::AllActorClasses.Size());
}

// Only the relative order of the fields is checked: each offset must be strictly greater than the
// one before it, so moving a field out of this sequence fails, and the failing index is printed.
TEST_F(ActorInfoTest, FieldsKeepTheirOrder)
{
	// offsetof on a class that is not standard-layout triggers -Winvalid-offsetof under GCC; the
	// push and pop keep the suppression to this array.
	_Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"");
	const size_t offsets[] = {
		offsetof(PClassActor, StateArray), offsetof(PClassActor, Replacement), offsetof(PClassActor, Replacee),
		offsetof(PClassActor, StateCount), offsetof(PClassActor, GameMask), offsetof(PClassActor, DefaultStateUsage),
		offsetof(PClassActor, SpawnID), offsetof(PClassActor, ConversationID), offsetof(PClassActor, YelkEdNum),
		offsetof(PClassActor, LabelList), offsetof(PClassActor, DamageFactors), offsetof(PClassActor, PainChances),
		offsetof(PClassActor, VisibleToPlayerClass), offsetof(PClassActor, DropItems),
		offsetof(PClassActor, SourcePath), offsetof(PClassActor, DistanceCheck), offsetof(PClassActor, RestrictedTo),
		offsetof(PClassActor, ForbiddenTo), offsetof(PClassActor, DisplayName),
	};
	_Pragma("GCC diagnostic pop");
	// Starts at 1 so each adjacent pair is compared: 19 offsets give 18 comparisons.
	for (unsigned i = 1; i < std::size(offsets); i++)
		EXPECT_LT(offsets[i - 1], offsets[i]) << i;
}

// Every field is set on a parent, then a child and a grandchild are made from it. The checks split
// the fields into those passed down both levels and those that restart at their empty values.
TEST_F(ActorInfoTest, SubclassesInheritTheirData)
{
	PClassActor *player = NewClass(RootActorClass(), "PlayerKind");
	PClassActor *other = NewClass(RootActorClass(), "OtherKind");
	PClassActor *parent = NewClass(RootActorClass(), "Inherited");
	// The drop list is raw storage from ClassDataAllocator, and the children are expected to hold
	// this exact pointer rather than a copy of the list.
	auto *drops = static_cast<FDropItem *>(ClassDataAllocator.Alloc(sizeof(FDropItem)));
	*drops = {nullptr, FName("DropOne"), 255, -1};
	parent->DefaultStateUsage = SUF_ACTOR | SUF_ITEM;
	parent->DistanceCheck = &TestDistance;
	parent->DisplayName = "Somebody";
	parent->SetDropItems(drops);
	parent->VisibleToPlayerClass.Push(player);
	parent->RestrictedTo.Push(player);
	parent->ForbiddenTo.Push(other);
	// The tables are heap objects: each child must get its own copy (the pointers differ below)
	// holding the same entries.
	parent->DamageFactors = new DmgFactors;
	parent->DamageFactors->Insert(NAME_Fire, 0.5);
	parent->PainChances = new PainChanceList;
	parent->PainChances->Insert(NAME_Ice, 100);
	parent->GameMask = 4;
	parent->SpawnID = 12;
	parent->ConversationID = 9;
	parent->YelkEdNum = 3004;
	parent->SourcePath = "actors/parent.txt";
	parent->Replacement = other;
	parent->Replacee = player;
	// This gives the parent a real StateArray, StateCount and LabelList, so the checks that these
	// are not inherited have values that could have leaked.
	DefineStates(parent, {{.Label = "Spawn", .Frames = "TNT1 A 1", .Stop = true, .UseFlags = SUF_ACTOR}});

	PClassActor *child = NewClass(parent, "Child");
	PClassActor *grandchild = NewClass(child, "Grandchild");
	// The grandchild inherits through the child, so equal values here show inheritance carries
	// across two levels.
	for (PClassActor *cls : {child, grandchild})
	{
		EXPECT_EQ(cls->DefaultStateUsage, SUF_ACTOR | SUF_ITEM);
		EXPECT_EQ(cls->DistanceCheck, &TestDistance);
		EXPECT_STREQ(cls->DisplayName.GetChars(), "Somebody");
		EXPECT_EQ(cls->DropItems, drops);
		ASSERT_EQ(cls->VisibleToPlayerClass.Size(), 1u);
		EXPECT_EQ(cls->VisibleToPlayerClass[0], player);
		// Same contents in a different buffer: the array is copied, not shared.
		EXPECT_NE(cls->VisibleToPlayerClass.Data(), parent->VisibleToPlayerClass.Data());
		ASSERT_EQ(cls->RestrictedTo.Size(), 1u);
		EXPECT_EQ(cls->RestrictedTo[0], player);
		ASSERT_EQ(cls->ForbiddenTo.Size(), 1u);
		EXPECT_EQ(cls->ForbiddenTo[0], other);
		ASSERT_NE(cls->DamageFactors, nullptr);
		EXPECT_NE(cls->DamageFactors, parent->DamageFactors);
		ASSERT_NE(cls->DamageFactors->CheckKey(NAME_Fire), nullptr);
		EXPECT_EQ(*cls->DamageFactors->CheckKey(NAME_Fire), 0.5);
		ASSERT_NE(cls->PainChances, nullptr);
		EXPECT_NE(cls->PainChances, parent->PainChances);
		EXPECT_EQ(*cls->PainChances->CheckKey(NAME_Ice), 100);

		// Never inherited.
		EXPECT_EQ(cls->StateArray, nullptr);
		EXPECT_EQ(cls->StateCount, 0);
		EXPECT_EQ(cls->LabelList, nullptr);
		EXPECT_EQ(cls->Replacement, nullptr);
		EXPECT_EQ(cls->Replacee, nullptr);
		EXPECT_EQ(cls->GameMask, 0);
		EXPECT_EQ(cls->SpawnID, 0);
		EXPECT_EQ(cls->ConversationID, 0);
		EXPECT_EQ(cls->YelkEdNum, -1);
		EXPECT_TRUE(cls->SourcePath.IsEmpty());
	}

	// Each class's tables are its own.
	child->DamageFactors->Insert(NAME_Ice, 2.0);
	parent->DamageFactors->Insert(NAME_Fire, 4.0);
	EXPECT_EQ(parent->DamageFactors->CheckKey(NAME_Ice), nullptr);
	EXPECT_EQ(*child->DamageFactors->CheckKey(NAME_Fire), 0.5);
	child->PainChances->Insert(NAME_Ice, 7);
	EXPECT_EQ(*parent->PainChances->CheckKey(NAME_Ice), 100);
	child->VisibleToPlayerClass.Push(other);
	EXPECT_EQ(parent->VisibleToPlayerClass.Size(), 1u);

	// A child declaring drop items of its own keeps them, last declared
	// first as the definition linked them; its parent's stay.
	auto *own = static_cast<FDropItem *>(ClassDataAllocator.Alloc(2 * sizeof(FDropItem)));
	own[1] = {nullptr, FName("DropTwo"), 128, 4};
	own[0] = {&own[1], FName("DropThree"), 255, -1};
	grandchild->SetDropItems(own);
	EXPECT_EQ(grandchild->DropItems, own);
	EXPECT_EQ(child->DropItems, drops);
	EXPECT_EQ(grandchild->DropItems->Next->Name, FName("DropTwo"));

	// A parent without tables gives none.
	PClassActor *plain = NewClass(NewClass(RootActorClass(), "Plain"), "PlainChild");
	EXPECT_EQ(plain->DamageFactors, nullptr);
	EXPECT_EQ(plain->PainChances, nullptr);
}

// PointerSubstitution returns how many list slots it rewrote. Two in VisibleToPlayerClass plus one
// in ForbiddenTo gives 3, and the slots holding other stay as they are.
TEST_F(ActorInfoTest, PointerSubstitutionReplacesTheClassLists)
{
	PClassActor *oldcls = NewClass(RootActorClass(), "Placeholder");
	PClassActor *newcls = NewClass(RootActorClass(), "RealOne");
	PClassActor *other = NewClass(RootActorClass(), "Bystander");

	PClassActor *cls = NewClass(RootActorClass(), "Lists");
	cls->VisibleToPlayerClass.Push(oldcls);
	cls->VisibleToPlayerClass.Push(other);
	cls->VisibleToPlayerClass.Push(oldcls);
	cls->ForbiddenTo.Push(oldcls);
	cls->RestrictedTo.Push(other);
	EXPECT_EQ(cls->PointerSubstitution(oldcls, newcls), 3);
	EXPECT_EQ(cls->VisibleToPlayerClass[0], newcls);
	EXPECT_EQ(cls->VisibleToPlayerClass[1], other);
	EXPECT_EQ(cls->VisibleToPlayerClass[2], newcls);
	EXPECT_EQ(cls->ForbiddenTo[0], newcls);
	EXPECT_EQ(cls->RestrictedTo[0], other);

	// An item's default pickup flash is replaced but not counted.
	PClassActor *item = NewClass(static_cast<PClassActor *>(RUNTIME_CLASS(AInventory)), "Item");
	// DefaultInstance is read as the item's AInventory defaults; PointerSubstitution also rewrites
	// the PickupFlash written here.
	auto *defaults = reinterpret_cast<AInventory *>(item->DefaultInstance);
	defaults->PickupFlash = oldcls;
	item->ForbiddenTo.Push(oldcls);
	// Only the ForbiddenTo slot is counted, so the result is 1 even though PickupFlash is
	// rewritten too.
	EXPECT_EQ(item->PointerSubstitution(oldcls, newcls), 1);
	EXPECT_EQ(defaults->PickupFlash, newcls);
	// After the first pass nothing refers to oldcls, so a second pass counts 0.
	EXPECT_EQ(item->PointerSubstitution(oldcls, newcls), 0);
}

// Both list sizes are recorded before the refusing metaclass builds a descriptor. Afterwards
// AllActorClasses must be back at its old size.
TEST_F(ActorInfoTest, AFailedConstructionFreesTheStorageOnceAndLeavesNoListedClass)
{
	const unsigned actors = PClassActor::AllActorClasses.Size();
	const unsigned classes = PClass::AllClasses.Size();
	// The output printed during the failed construction is captured and thrown away.
	testing::internal::CaptureStdout();
	EXPECT_THROW(RUNTIME_CLASS(PRefusingActorMeta)->CreateNew(), CRecoverableError);
	testing::internal::GetCapturedStdout();
	EXPECT_EQ(PClassActor::AllActorClasses.Size(), actors);
	// The type system's own list keeps the failed descriptor; it is taken
	// out here so that later walks of every class never meet freed memory.
	ASSERT_EQ(PClass::AllClasses.Size(), classes + 1);
	PClass::AllClasses.Pop();
}

// The start-up is run three times, in normal, batch and normal mode. Before each run the sprite
// table, the label store and CalvurTypes are dirtied, so every run shows the start-up resets them
// whatever the mode.
TEST_F(ActorInfoTest, StartUpSeedsTheSpriteTableAndEmptiesTheLabelStore)
{
	for (bool batch : {false, true, false})
	{
		// Whatever this adds to the sprite table must be gone after the start-up, since exactly
		// three sprites are expected.
		TestSpriteIndex("XTRA");
		// A local state whose address goes into the label store; the store must be empty again
		// after the start-up, before the state goes out of scope.
		FState state;
		StateLabels.AddPointer(&state);
		CalvurTypes.Insert(5, RootActorClass());
		// batchrun is a global that later tests read, so it is set only for this run and cleared
		// again on both the normal and the exception path.
		batchrun = batch;

		testing::internal::CaptureStdout();
		try
		{
			RunActorStartUp();
		}
		catch (...)
		{
			// The capture ends here too, or the report and every later
			// test's capture would be lost.
			batchrun = false;
			ADD_FAILURE() << testing::internal::GetCapturedStdout();
			throw;
		}
		std::string out = testing::internal::GetCapturedStdout();
		batchrun = false;

		// The load message is printed exactly when batch is false.
		EXPECT_EQ(out.find("LoadActors: Load actor definitions.\n") != std::string::npos, !batch) << out;
		// The table is reseeded with the three reserved names TNT1, ---- and ####, in that order,
		// each with no frames.
		ASSERT_EQ(sprites.Size(), 3u);
		const char *names[] = {"TNT1", "----", "####"};
		for (unsigned i = 0; i < 3; i++)
		{
			EXPECT_STREQ(sprites[i].name, names[i]);
			EXPECT_EQ(sprites[i].numFrames, 0);
		}
		EXPECT_EQ(StateLabels.Words.Size(), 0u);
		EXPECT_EQ(CalvurTypes.CountUsed(), 0u);
	}
}

// The whole class system is shut down while one actor class holds states, tables, a list entry
// that points at itself, a long display name and a child. The system is then started again so that
// later tests find their classes.
TEST_F(ActorInfoTest, ClassSystemShutdownFreesWhatActorClassesOwn)
{
	// The leak checker watches what these classes hold once the class
	// system is gone.
	PClassActor *cls = NewClass(RootActorClass(), "Owning");
	DefineStates(cls, {{.Label = "Spawn", .Frames = "TNT1 AB 1", .Loop = true}, {.Label = "Death.Fire", .Frames = "TNT1 C 1"}});
	cls->DamageFactors = new DmgFactors;
	cls->DamageFactors->Insert(NAME_Fire, 2.0);
	cls->PainChances = new PainChanceList;
	cls->PainChances->Insert(NAME_Fire, 3);
	cls->VisibleToPlayerClass.Push(cls);
	// A long text, so the string's storage is among what the shutdown has to free.
	cls->DisplayName = "A display name long enough to be allocated";
	NewClass(cls, "OwningChild");

	// StaticShutdown empties AllActorClasses. The collector then runs and both flags are cleared
	// before PClass and PType are initialised again; a non-empty list afterwards shows the native
	// classes were registered anew.
	PClass::StaticShutdown();
	EXPECT_EQ(PClassActor::AllActorClasses.Size(), 0u);
	GC::FullGC();
	PClass::bShutdown = false;
	PClass::bVMOperational = false;
	PClass::StaticInit();
	PType::StaticInit();
	EXPECT_GT(PClassActor::AllActorClasses.Size(), 0u);
}

// The built-in types live in the type table the shutdown empties: none is
// left pointing at a freed type, and the next start makes them anew.
TEST_F(ActorInfoTest, ClassSystemShutdownForgetsTheBuiltInTypes)
{
	// Proves the built-in types existed before the shutdown, so the nullptr checks below show the
	// shutdown cleared them, not that they were never set.
	ASSERT_NE(TypeSInt32, nullptr);
	PClass::StaticShutdown();
	const PType *const builtins[] = {TypeError, TypeVoid, TypeSInt32, TypeUInt8, TypeBool, TypeFloat64, TypeString,
	    TypeName, TypeColor, TypeState, TypeVoidPtr, TypeFont, TypeColorStruct, TypeVector3};
	for (const PType *type : builtins)
		EXPECT_EQ(type, nullptr);
	GC::FullGC();
	PClass::bShutdown = false;
	PClass::bVMOperational = false;
	// EnsureActorClasses builds the types again; TypeSInt32 coming back with Size 4 shows a fresh,
	// usable type.
	EnsureActorClasses();
	ASSERT_NE(TypeSInt32, nullptr);
	EXPECT_EQ(TypeSInt32->Size, 4u);
}

} // namespace
