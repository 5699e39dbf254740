// State records, label trees and their lookups, the label values of compiled
// code, the owners of states, the state natives and "dumpstates".

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "actors/info.h"
#include "actors/sprites.h"
#include "actors/states.h"
#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "playsim/actor.h"
#include "scripting/vm/vmframe.h"
#include "scripting/vm/vmfunction.h"
#include "support/native_records.h"
#include "support/state_table_driver.h"
#include "support/temp_dir.h"
#include "textures/r_sprites.h"

namespace
{

// Tests the state records and label machinery of actor classes: field layout, splitting label text
// into names, label lookup by class and by actor, the owner class of a state, the encoded label
// values that compiled code stores in StateLabels, the script natives on states and actors, and
// the dumpstates command. The fixture keeps an actor class scope for the whole test and a scoped
// registry of natives. DeathClass builds the usual four-state class, and MakeNative fetches a
// native and appends its defaults. Tests that use StateLabels clear it first and last, because its
// indices depend on what it already holds.
class StatesTest : public ::testing::Test
{
	// Taken before SetUp, taken down after TearDown.
	FActorClassesScope ActorClasses;

protected:
	// Members, the class scope among them, are constructed before SetUp runs.
	void SetUp() override { EnsureActorClasses(); }

	// A registered native with the declared defaults given.
	VMNativeFunction *MakeNative(const char *classname, const char *funcname, std::vector<VMValue> defaults)
	{
		VMNativeFunction *func = Functions.Native(classname, funcname);
		EXPECT_NE(func, nullptr) << classname << "." << funcname;
		// Defaults are pushed in parameter order, one per declared parameter; VMValue() stands for
		// a parameter the call always passes.
		for (const VMValue &value : defaults)
			func->DefaultArgs.Push(value);
		return func;
	}

	// Registry of natives scoped to the test; MakeNative looks names up in it.
	FScopedFunctions Functions;

	// A class whose "Death" has only the sub-label "Fire": states Spawn 0,
	// See 1, Death 2, Death.Fire 3.
	static PClassActor *DeathClass(PClassActor *parent = RootActorClass())
	{
		// Called with a parent, the new class still gets its own four states, and the parent's
		// states stay in the parent's array.
		PClassActor *cls = NewActorClass(parent, "Dying");
		DefineStates(cls, {
		    {.Label = "Spawn", .Frames = "TNT1 A 1", .Stop = true},
		    {.Label = "See", .Frames = "TNT1 B 1", .Stop = true},
		    {.Label = "Death", .Frames = "TNT1 C 1", .Stop = true},
		    {.Label = "Death.Fire", .Frames = "TNT1 D 1", .Stop = true},
		});
		return cls;
	}

	// The default instance serves as the actor object for natives that take self or invoker.
	static DObject *DefaultsOf(PClassActor *cls) { return reinterpret_cast<DObject *>(cls->DefaultInstance); }
};

// Converts names to strings so gtest can compare and print whole lists.
std::vector<std::string> Texts(const TArray<FName> &names)
{
	std::vector<std::string> out;
	for (FName name : names)
		out.push_back(name.GetChars());
	return out;
}

TEST_F(StatesTest, StateLayoutAndNamedBits)
{
	// offsetof on a type that is not standard layout warns, so the warning is silenced for the
	// table only.
	_Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"");
	struct Case
	{
		size_t offset, expected;
	};
	// The offsets assume 8-byte pointers: NextState and Action fill the first 16 bytes, the 16-bit
	// and 8-bit fields pack from 16 to 29, and Misc1 and Misc2 sit at 32 and 36.
	const Case cases[] = {
		{offsetof(FState, NextState), 0}, {offsetof(FState, Action), 8}, {offsetof(FState, sprite), 16},
		{offsetof(FState, Tics), 20}, {offsetof(FState, TicRange), 22}, {offsetof(FState, FlagBits), 24},
		{offsetof(FState, Frame), 26}, {offsetof(FState, UseFlags), 27}, {offsetof(FState, BuildKind), 28},
		{offsetof(FState, Misc1), 32}, {offsetof(FState, Misc2), 36}, {offsetof(FStateLabel, State), 8},
		{offsetof(FStateLabel, SubLabels), 16}, {offsetof(FDropItem, Name), 8},
		{offsetof(FDropItem, Probability), 12}, {offsetof(FDropItem, Amount), 16},
	};
	_Pragma("GCC diagnostic pop");
	for (const Case &c : cases)
		EXPECT_EQ(c.offset, c.expected);
	// With Misc2 at 36, a size of 40 leaves no room after it.
	EXPECT_EQ(sizeof(FState), 40u);

	// Each flag must be its own bit, in this order, from bit 0 (bSlow) to bit 6 (bDehacked).
	const uint16_t bits[] = {FState::bSlow, FState::bFast, FState::bFullbright, FState::bNoDelay,
		FState::bSameFrame, FState::bCanRaise, FState::bDehacked};
	for (unsigned i = 0; i < 7; i++)
		EXPECT_EQ(bits[i], 1u << i);
	// Use flags take bits 0 to 3, so SUF_ACTOR is 1 and SUF_ITEM is 8.
	const uint8_t usage[] = {SUF_ACTOR, SUF_OVERLAY, SUF_WEAPON, SUF_ITEM};
	for (unsigned i = 0; i < 4; i++)
		EXPECT_EQ(usage[i], 1u << i);
}

TEST_F(StatesTest, LabelTextsSplitIntoNames)
{
	struct Case
	{
		const char *text;
		std::vector<std::string> names;
	};
	// Empty segments between dots are dropped, and an empty result gives the single name None.
	// Only the first segment is renamed: Ice becomes Death.Ice, XDeath becomes Death.Extreme and
	// burn becomes Death.Fire, but Foo.Ice keeps Ice.
	const Case cases[] = {
		{"Death.Fire", {"Death", "Fire"}},
		{"a..b", {"a", "b"}},
		{".a.", {"a"}},
		{"", {"None"}},
		{"..", {"None"}},
		{"Ice", {"Death", "Ice"}},
		{"XDeath", {"Death", "Extreme"}},
		{"burn", {"Death", "Fire"}},
		{"Disintegrate", {"Death", "Disintegrate"}},
		{"XDeath.Foo", {"Death", "Extreme", "Foo"}},
		{"Foo.Ice", {"Foo", "Ice"}},
	};
	for (const Case &c : cases)
		EXPECT_EQ(Texts(MakeStateNameList(c.text)), c.names) << c.text;

	// One shared list, overwritten by the next call.
	TArray<FName> &first = MakeStateNameList("One.Two");
	// The second call returns the same list, so a caller must copy any names it wants to keep.
	TArray<FName> &second = MakeStateNameList("Three");
	EXPECT_EQ(&first, &second);
	EXPECT_EQ(Texts(first), std::vector<std::string>{"Three"});
}

TEST_F(StatesTest, LabelPathsByClass)
{
	PClassActor *cls = DeathClass();
	FState *death = cls->StateArray + 2, *fire = cls->StateArray + 3;
	struct Case
	{
		std::vector<FName> names;
		bool exact;
		FState *expected;
	};
	// Without exact, a lookup stops at the deepest label it found: Death.Ice gives Death and
	// Death.Fire.Deeper gives Fire. With exact, every name must match. A missing first name or an
	// empty path gives null either way.
	const Case cases[] = {
		{{NAME_Death, NAME_Fire}, true, fire},
		{{NAME_Death, NAME_Ice}, false, death},
		{{NAME_Death, NAME_Ice}, true, nullptr},
		{{NAME_Death}, true, death},
		{{FName("Missing"), NAME_Fire}, false, nullptr},
		{{NAME_Death, NAME_Fire, FName("Deeper")}, false, fire},
		{{NAME_Death, NAME_Fire, FName("Deeper")}, true, nullptr},
		{{}, false, nullptr},
	};
	for (const Case &c : cases)
	{
		std::vector<FName> names = c.names;
		EXPECT_EQ(cls->FindState(int(names.size()), names.data(), c.exact), c.expected);
	}
	// The text goes through the same splitting, so Ice means Death.Ice and falls back to Death
	// when not exact, and Burn becomes Death.Fire.
	EXPECT_EQ(cls->FindStateByString("Ice"), death);
	EXPECT_EQ(cls->FindStateByString("Ice", true), nullptr);
	EXPECT_EQ(cls->FindStateByString("Burn", true), fire);
	// Two spellings of one name are one label.
	EXPECT_EQ(cls->FindStateByString("DEATH.fire", true), fire);
	EXPECT_EQ(cls->LabelList->FindLabel(FName("sEe")), cls->LabelList->FindLabel(NAME_See));

	PClassActor *bare = NewActorClass(RootActorClass(), "Bare");
	EXPECT_EQ(bare->FindStateByString("Spawn"), nullptr);

	// The actor-side lookup takes up to two names and an exact flag and searches the actor's
	// class.
	auto *actor = reinterpret_cast<AActor *>(cls->DefaultInstance);
	EXPECT_EQ(actor->FindState(NAME_Death), death);
	EXPECT_EQ(actor->FindState(NAME_Death, NAME_Fire), fire);
	EXPECT_EQ(actor->FindState(NAME_Death, NAME_Ice), death);
	EXPECT_EQ(actor->FindState(NAME_Death, NAME_Ice, true), nullptr);
}

TEST_F(StatesTest, SpecialDeathStatesNeedASubLabelWithAState)
{
	PClassActor *special = DeathClass();
	PClassActor *plain = NewActorClass(RootActorClass(), "PlainDeath");
	DefineStates(plain, {{.Label = "Death", .Frames = "TNT1 A 1", .Stop = true}});
	PClassActor *stopped = NewActorClass(RootActorClass(), "StoppedFire");
	// Fire here holds only the sub-label Hot, so Death.Fire itself has no state.
	DefineStates(stopped, {{.Label = "Death", .Frames = "TNT1 A 1", .Stop = true}, {.Label = "Death.Fire.Hot", .Frames = "TNT1 A 1"}});
	PClassActor *none = NewActorClass(RootActorClass(), "NoLabels");

	auto has = [](PClassActor *cls) { return reinterpret_cast<AActor *>(cls->DefaultInstance)->HasSpecialDeathStates(); };
	// DeathClass's Death has the sub-label Fire with a state of its own, which is what counts.
	EXPECT_TRUE(has(special));
	EXPECT_FALSE(has(plain));
	// "Fire" has a sub-label with a state but none of its own.
	EXPECT_FALSE(has(stopped));
	EXPECT_FALSE(has(none));
}

TEST_F(StatesTest, StateOwners)
{
	PClassActor *parent = DeathClass();
	PClassActor *child = DeathClass(parent);
	PClassActor *unrelated = DeathClass();
	// A zeroed state that lies in no class array.
	FState orphan = {};

	EXPECT_EQ(FState::StaticFindStateOwner(parent->StateArray + 3), parent);
	// The first state of an array belongs to that array's class.
	EXPECT_EQ(FState::StaticFindStateOwner(child->StateArray), child);
	EXPECT_EQ(FState::StaticFindStateOwner(&orphan), nullptr);
	// One past the end is no state of the array.
	EXPECT_EQ(FState::StaticFindStateOwner(parent->StateArray + 4), nullptr);

	// With a class given, only that class and its ancestors are searched. A parent's state is
	// found from the child, but a child's state is not found from the parent, nor an unrelated
	// class's state, nor anything when the class is null.
	EXPECT_EQ(FState::StaticFindStateOwner(parent->StateArray + 1, child), parent);
	EXPECT_EQ(FState::StaticFindStateOwner(child->StateArray + 1, child), child);
	EXPECT_EQ(FState::StaticFindStateOwner(unrelated->StateArray, child), nullptr);
	EXPECT_EQ(FState::StaticFindStateOwner(child->StateArray, nullptr), nullptr);
	EXPECT_EQ(FState::StaticFindStateOwner(child->StateArray, parent), nullptr);
}

TEST_F(StatesTest, StoredLabelValues)
{
	// StateLabels is shared between tests and is cleared so the values below start from an empty
	// store.
	StateLabels.Clear();
	FState state;
	// From an empty store the value is 1 and three words are used, with word 0 zero; GetPointer
	// reads the pointer back from that value.
	EXPECT_EQ(StateLabels.AddPointer(&state), 1);
	EXPECT_EQ(StateLabels.Words.Size(), 3u);
	EXPECT_EQ(StateLabels.Words[0], 0);
	EXPECT_EQ(StateLabels.GetPointer(1), &state);

	FName path[] = {NAME_Death, NAME_Fire};
	// A path is stored as its name count followed by one word per name. After the three pointer
	// words the count lands at 3, and the value returned, 4, is the first name.
	EXPECT_EQ(StateLabels.AddNames(path, 2), 4);
	EXPECT_EQ(StateLabels.Words[3], 2);
	EXPECT_EQ(StateLabels.Words[4], NAME_Death);
	EXPECT_EQ(StateLabels.Words[5], NAME_Fire);
	// A single name is not stored but encoded as 0x10000000 plus the name's index, so the size
	// stays 6.
	EXPECT_EQ(StateLabels.AddNames(path, 1), 0x10000000 + NAME_Death);
	EXPECT_EQ(StateLabels.Words.Size(), 6u);

	StateLabels.Clear();
	EXPECT_EQ(StateLabels.Words.Size(), 0u);
	// After clearing, no value points at a stored word, so the pointer reads back null.
	EXPECT_EQ(StateLabels.GetPointer(1), nullptr);
}

TEST_F(StatesTest, LabelValuesOfEveryForm)
{
	PClassActor *parent = DeathClass();
	PClassActor *child = DeathClass(parent);
	PClassActor *bare = NewActorClass(RootActorClass(), "Treeless");
	PClassActor *root = RootActorClass();

	StateLabels.Clear();
	// Nothing before: the tests work relative to the storage as it is.
	StateLabels.Words.Push(0);
	const int pointer = StateLabels.AddPointer(parent->StateArray + 1);
	FName path[] = {NAME_Death, NAME_Ice};
	// Death.Ice exists in neither class, so only a non-exact lookup falls back to Death.
	const int deathpath = StateLabels.AddNames(path, 2);
	// A single-name value needs no storage and is looked up directly in the class given.
	const int see = 0x10000000 + NAME_See;
	// An offset value sets the top bit, puts n in bits 16 and up and the stored pointer's index in
	// the low 16 bits; for example pos 1 and n 2 give 0x80020001.
	auto offset = [](int pos, int n) { return int(0x80000000u | unsigned(n) << 16 | unsigned(pos)); };

	struct Case
	{
		const char *name;
		int value;
		PClassActor *cls;
		bool exact;
		FState *expected;
	};
	// An offset value finds the stored state's owner and adds n inside the owner's array, but only
	// if the owner is the class itself or an ancestor. From the child, parent state 1 plus 2 is
	// parent state 3, while plus 3 runs past the four states and gives null.
	const Case cases[] = {
		{"zero", 0, child, false, nullptr},
		{"single name", see, child, false, child->StateArray + 1},
		{"single name, exact plays no part", see, child, true, child->StateArray + 1},
		{"single name without class", see, nullptr, false, nullptr},
		{"single name without tree", see, bare, false, nullptr},
		{"unknown single name", 0x10000000 + FName("Unheard").GetIndex(), child, false, nullptr},
		{"pointer", pointer, nullptr, false, parent->StateArray + 1},
		{"path, not exact", deathpath, child, false, child->StateArray + 2},
		{"path, exact", deathpath, child, true, nullptr},
		{"path without class", deathpath, nullptr, false, nullptr},
		{"offset in the owner", offset(pointer, 2), child, false, parent->StateArray + 3},
		{"offset from the class itself", offset(pointer, 0), parent, false, parent->StateArray + 1},
		{"offset past the owner", offset(pointer, 3), child, false, nullptr},
		{"offset for an unrelated class", offset(pointer, 1), bare, false, nullptr},
		{"offset for the root actor", offset(pointer, 1), root, false, nullptr},
		{"offset without class", offset(pointer, 1), nullptr, false, nullptr},
		// Values no compiler of this start made: never read outside the words.
		{"beyond the storage", int(StateLabels.Words.Size()) + 5, child, false, nullptr},
		{"the last word", int(StateLabels.Words.Size()) - 1, child, false, nullptr},
		{"inside a path", deathpath + 1, child, false, nullptr},
		{"offset base beyond the storage", offset(0xFFFF, 0), child, false, nullptr},
		{"offset base at 0", offset(0, 0), child, false, nullptr},
	};
	for (const Case &c : cases)
		EXPECT_EQ(StateLabels.GetState(c.value, c.cls, c.exact), c.expected) << c.name;

	// The root actor's own states are never reached through the offset form.
	FState *rootstates = new FState[2];
	// The root actor gets states only for this check and loses them right after, so later tests
	// see it as before.
	root->StateArray = rootstates;
	root->StateCount = 2;
	const int rootpointer = StateLabels.AddPointer(rootstates);
	// The child descends from the root, yet an offset from the root's own states still gives null.
	EXPECT_EQ(StateLabels.GetState(offset(rootpointer, 1), child, false), nullptr);
	root->StateArray = nullptr;
	root->StateCount = 0;
	delete[] rootstates;
	// Clearing drops the stored pointer into the deleted array.
	StateLabels.Clear();
}

//===========================================================================
// Natives
//===========================================================================

TEST_F(StatesTest, DistanceBetweenStates)
{
	PClassActor *one = DeathClass();
	PClassActor *other = DeathClass();
	FState orphan = {};
	// DistanceTo declares two parameters, self and the other state, neither with a real default.
	VMNativeFunction *native = MakeNative("FState", "DistanceTo", {VMValue(), VMValue()});
	struct Case
	{
		FState *self, *to;
		int expected;
	};
	// The distance is the target's index minus self's index when both lie in one class array. A
	// null target, states of two classes, or a state outside every class gives INT_MIN.
	const Case cases[] = {
		{one->StateArray + 1, one->StateArray + 1, 0},
		{one->StateArray, one->StateArray + 3, 3},
		{one->StateArray + 3, one->StateArray + 1, -2},
		{one->StateArray, nullptr, INT_MIN},
		{one->StateArray, other->StateArray, INT_MIN},
		{&orphan, &orphan, INT_MIN},
	};
	for (const Case &c : cases)
	{
		VMValue params[] = {VMValue(static_cast<void *>(c.self)), VMValue(static_cast<void *>(c.to))};
		// Preset so a native that writes no result is caught.
		int result = 12345;
		VMReturn ret;
		ret.IntAt(&result);
		// Call returns the number of results written.
		EXPECT_EQ(GlobalVMStack.Call(native, params, 2, &ret, 1), 1);
		EXPECT_EQ(result, c.expected);
	}
}

// Adds two sprites, four frames and two skins to the global tables for each test. The sprites
// table is saved and restored; SpriteFrames and Skins are emptied afterwards.
class SpriteTablesTest : public StatesTest
{
protected:
	void SetUp() override
	{
		StatesTest::SetUp();
		// sprites may already hold entries, so First and Second are whatever indices Push returns.
		SavedSprites = sprites;
		// Two sprites of two frames each; frame 1 of the first has rotation
		// 3 mirrored; skin 1 uses the second sprite at scale (1.5, 2).
		First = AddSprite("SPRA", 0);
		Second = AddSprite("SPRB", 2);
		// Four frames, two per sprite: First uses frames 0 and 1, Second uses 2 and 3. Rotation r
		// of frame f has texture 100 + 16*f + r.
		for (int frame = 0; frame < 4; frame++)
		{
			spriteframe_t entry = {};
			for (int rot = 0; rot < 16; rot++)
				entry.rotations[rot] = FTextureID(100 + frame * 16 + rot);
			// Bit 3 set means rotation 3 of frame 1 is drawn mirrored.
			entry.flipBits = frame == 1 ? 1 << 3 : 0;
			SpriteFrames.Push(entry);
		}
		// Skin 0 is a default skin, so skin 1 is the one with its own sprite and scale.
		Skins.Push(FPlayerSkin());
		FPlayerSkin skin;
		skin.sprite = Second;
		skin.Scale = DVector2(1.5, 2);
		Skins.Push(skin);
	}

	void TearDown() override
	{
		sprites = SavedSprites;
		SpriteFrames.Clear();
		Skins.Clear();
	}

	static int AddSprite(const char *name, uint16_t first)
	{
		spritedef_t def = {};
		// The four name characters are copied with no terminator.
		memcpy(def.name, name, 4);
		def.numFrames = 2;
		def.firstFrame = first;
		return int(sprites.Push(def));
	}

	TArray<spritedef_t> SavedSprites;
	int First = 0, Second = 0;
};

TEST_F(SpriteTablesTest, ValidSpriteFrames)
{
	VMNativeFunction *native = MakeNative("FState", "ValidateSpriteFrame", {VMValue()});
	struct Case
	{
		int sprite, frame;
		bool valid;
	};
	// Only sprite First with a frame below its two frames counts as valid; frame 2 is past its
	// range.
	const Case cases[] = {{First, 0, true}, {First, 1, true}, {First, 2, false}, {0, 0, false}, {2, 0, false}};
	for (const Case &c : cases)
	{
		FState state = {};
		state.sprite = c.sprite;
		state.Frame = uint8_t(c.frame);
		VMValue params[] = {VMValue(static_cast<void *>(&state))};
		int result = -1;
		VMReturn ret;
		ret.IntAt(&result);
		EXPECT_EQ(GlobalVMStack.Call(native, params, 1, &ret, 1), 1);
		EXPECT_EQ(result, int(c.valid)) << c.sprite << " " << c.frame;
	}
}

TEST_F(SpriteTablesTest, SpriteTexturesByRotationAndSkin)
{
	// Defaults are rotation 0, skin 0 and a scale of 1, 1.
	VMNativeFunction *native =
	    MakeNative("FState", "GetSpriteTexture", {VMValue(), VMValue(0), VMValue(0), VMValue(1.0), VMValue(1.0)});
	struct Case
	{
		int sprite, frame, rotation, skin;
		int texture, mirror;
		double sx, sy;
	};
	// Rotation 3 of frame 1 is flipped, so it reports mirror 1. Skin 0 keeps the state's sprite
	// and returns the passed scale of 0.5, 0.25. Skin 1 swaps in Second, whose frame 1 is table
	// frame 3 (texture 100 + 48 + 5), and returns the skin's own scale in place of the passed one.
	const Case cases[] = {
		{First, 1, 3, 0, 100 + 16 + 3, 1, 0.5, 0.25},
		{First, 1, 2, 0, 100 + 16 + 2, 0, 0.5, 0.25},
		{First, 0, 3, 0, 100 + 3, 0, 0.5, 0.25},
		{First, 1, 5, 1, 100 + 3 * 16 + 5, 0, 1.5, 2},
		// Script arguments outside the tables read nothing.
		{First, 1, 16, 0, -1, 0, 0.5, 0.25},
		{First, 1, -1, 0, -1, 0, 0.5, 0.25},
		{First, 2, 0, 0, -1, 0, 0.5, 0.25},
		{1, 0, 0, 0, -1, 0, 0.5, 0.25},
		{First, 0, 1, 99, 100 + 1, 0, 0.5, 0.25},
		{First, 0, 1, -4, 100 + 1, 0, 0.5, 0.25},
	};
	for (const Case &c : cases)
	{
		FState state = {};
		state.sprite = c.sprite;
		state.Frame = uint8_t(c.frame);
		VMValue params[] = {VMValue(static_cast<void *>(&state)), VMValue(c.rotation), VMValue(c.skin), VMValue(0.5),
			VMValue(0.25)};
		// Preset so results that are not written show up.
		int texture = 12345, mirror = 12345;
		double scale[2] = {};
		VMReturn rets[3];
		rets[0].IntAt(&texture);
		rets[1].IntAt(&mirror);
		rets[2].Vec2At(scale);
		// The three results are texture, mirror flag and scale as a two-element vector.
		EXPECT_EQ(GlobalVMStack.Call(native, params, 5, rets, 3), 3);
		EXPECT_EQ(texture, c.texture) << c.rotation << " " << c.skin;
		EXPECT_EQ(mirror, c.mirror) << c.rotation << " " << c.skin;
		EXPECT_EQ(scale[0], c.sx);
		EXPECT_EQ(scale[1], c.sy);
	}

	// As many results as asked for, and the omitted arguments' defaults.
	FState state = {};
	state.sprite = First;
	VMValue params[] = {VMValue(static_cast<void *>(&state))};
	int texture = 0, mirror = 12345;
	VMReturn rets[2];
	rets[0].IntAt(&texture);
	rets[1].IntAt(&mirror);
	// Only one result slot is given, so mirror keeps its preset; rotation 0 of frame 0 of First is
	// texture 100.
	EXPECT_EQ(GlobalVMStack.Call(native, params, 1, rets, 1), 1);
	EXPECT_EQ(texture, 100);
	EXPECT_EQ(mirror, 12345);
}

TEST_F(StatesTest, ActorStateNativesResolveLabelValues)
{
	PClassActor *parent = DeathClass();
	PClassActor *child = DeathClass(parent);
	StateLabels.Clear();
	FName path[] = {NAME_Death, NAME_Ice};
	const int deathice = StateLabels.AddNames(path, 2);
	const int see = 0x10000000 + NAME_See;

	// ResolveState takes self, invoker, a third pointer and the label value. FindState takes self,
	// the label value and exact, which defaults to 0.
	VMNativeFunction *resolve = MakeNative("AActor", "ResolveState", {VMValue(), VMValue(), VMValue(), VMValue(0)});
	VMNativeFunction *find = MakeNative("AActor", "FindState", {VMValue(), VMValue(0), VMValue(0)});
	// The result is preset to a non-null marker, so a null result is told apart from no result.
	auto call = [](VMNativeFunction *func, std::vector<VMValue> params) {
		FState *state = reinterpret_cast<FState *>(1);
		VMReturn ret;
		ret.PointerAt(reinterpret_cast<void **>(&state));
		EXPECT_EQ(GlobalVMStack.Call(func, params.data(), int(params.size()), &ret, 1), 1);
		return state;
	};

	// The invoker (cell 1) gives the class, not self; never exact.
	EXPECT_EQ(call(resolve, {VMValue(DefaultsOf(parent)), VMValue(DefaultsOf(child)), VMValue(static_cast<void *>(nullptr)),
	                            VMValue(see)}),
	    child->StateArray + 1);
	// With the objects swapped, the path resolves in the parent, showing the invoker picks the
	// class; Death.Ice falls back to Death.
	EXPECT_EQ(call(resolve, {VMValue(DefaultsOf(child)), VMValue(DefaultsOf(parent)), VMValue(static_cast<void *>(nullptr)),
	                            VMValue(deathice)}),
	    parent->StateArray + 2);

	// Self gives the class; exact by argument, false when omitted.
	EXPECT_EQ(call(find, {VMValue(DefaultsOf(child)), VMValue(deathice)}), child->StateArray + 2);
	EXPECT_EQ(call(find, {VMValue(DefaultsOf(child)), VMValue(deathice), VMValue(1)}), nullptr);
	EXPECT_EQ(call(find, {VMValue(DefaultsOf(child)), VMValue(deathice), VMValue(0)}), child->StateArray + 2);
	StateLabels.Clear();
}

//===========================================================================
// "dumpstates"
//===========================================================================

std::string ReadFile(const std::string &path)
{
	// Returns the whole file byte for byte, or an empty string if it cannot be opened.
	std::string text;
	if (FILE *file = fopen(path.c_str(), "rb"))
	{
		char buffer[4096];
		// Reads 4 KiB at a time until fread returns 0 at end of file or on error.
		for (size_t got; (got = fread(buffer, 1, sizeof(buffer), file)) > 0;)
			text.append(buffer, got);
		fclose(file);
	}
	return text;
}

TEST_F(StatesTest, DumpStatesWritesEveryClassToTheLogOnly)
{
	PClassActor *parent = DeathClass();
	PClassActor *child = NewActorClass(parent, "Dumped");
	DefineStates(child, {{.Label = "Pain", .Frames = "TNT1 A 1", .Stop = true}});
	PClassActor *orphaned = NewActorClass(RootActorClass(), "Orphaned");
	FState orphan = {};
	FStateDefinitions statedef;
	// Orphaned's Spawn label points at a state outside every class array, so the dump has no owner
	// to name for it.
	statedef.SetStateLabel("Spawn", &orphan);
	statedef.InstallStates(orphaned, reinterpret_cast<AActor *>(orphaned->DefaultInstance));
	// Treeless gets no states or labels, so its block under the header is empty.
	PClassActor *treeless = NewActorClass(RootActorClass(), "Treeless");

	TempDir dir;
	std::string path = dir.File("dump.log");
	// Log output goes to the file, and stdout is captured to show that nothing reaches the
	// console.
	execLogfile(path.c_str());
	testing::internal::CaptureStdout();
	// Commands wait while the game starts.
	gamestate = FullConsole;
	C_DoCommand("dumpstates");
	gamestate = Startup;
	std::string console = testing::internal::GetCapturedStdout();
	// The log is closed and cleared before reading, so its buffered text is in the file and later
	// tests write no log.
	fclose(Logfile);
	Logfile = nullptr;
	std::string log = ReadFile(path);

	const std::string separator = "----------------------------\n";
	// Returns the text between a class's header and the next separator. A missing header fails the
	// test and gives an empty block.
	auto block = [&](PClassActor *cls) {
		std::string header = std::string("State labels for ") + cls->TypeIdent.GetChars() + "\n";
		size_t at = log.find(header);
		EXPECT_NE(at, std::string::npos) << header;
		size_t end = log.find(separator, at);
		return at == std::string::npos ? std::string() : log.substr(at + header.size(), end - at - header.size());
	};
	const std::string p = parent->TypeIdent.GetChars();
	std::string parentblock = block(parent);
	for (const std::string &line : {"Spawn: " + p + ".0\n", "See: " + p + ".1\n", "Death: " + p + ".2\n",
	         "Death.Fire: " + p + ".3\n"})
		EXPECT_NE(parentblock.find(line), std::string::npos) << line << parentblock;
	// A child's inherited labels name the owner of their states.
	std::string childblock = block(child);
	EXPECT_NE(childblock.find("Death.Fire: " + p + ".3\n"), std::string::npos) << childblock;
	EXPECT_NE(childblock.find(std::string("Pain: ") + child->TypeIdent.GetChars() + ".0\n"), std::string::npos);
	EXPECT_EQ(block(orphaned), "Spawn: invalid\n");
	EXPECT_EQ(block(treeless), "");
	// The labels go to the log only, never to the console output.
	EXPECT_EQ(console.find("State labels for"), std::string::npos) << console;
}

} // namespace
