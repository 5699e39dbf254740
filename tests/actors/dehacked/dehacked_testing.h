#pragma once
// What the patch reader's tests share: actor classes made in code, test
// pointer functions that record their calls, a small DEHSUPP naming them,
// an engine archive holding it as file 0, and the patch text handed to the
// reader as the loaders hand it. Every test program is one source file,
// which includes this header once.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "actors/d_dehacked.h"
#include "actors/dehacked/dehcodeptr.h"
#include "actors/dehacked/dehpatch.h"
#include "actors/dehacked/dehsupp.h"
#include "actors/info.h"
#include "actors/sprites.h"
#include "core/stringtable.h"
#include "objects/symbols.h"
#include "objects/types.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "playsim/actor.h"
#include "resourcefiles/w_wad.h"
#include "scripting/vm/vmfunction.h"
#include "sound/s_sound.h"
#include "support/archive_builder.h"
#include "support/developer_level.h"
#include "support/fixed_class.h"
#include "support/state_table_driver.h"
#include "support/temp_dir.h"

// One call of a test pointer: its name and every argument as the callee
// reads it (a nil cell reads as the declared default).
struct FPointerCall
{
	std::string Name;
	int NumParams;
	std::vector<VMValue> Raw;
	std::vector<VMValue> Read;
};
inline std::vector<FPointerCall> PointerCalls;

// The pointers: a plain one, two incompatible ones, the nine parameterised
// ones (explicit arguments with defaults 100 + i, as ints or floats) and
// two of the weapon attacks whose ammo use is known.
inline const char *const TestPointerNames[] = {"A_Scream", "A_NeedsArg", "A_Virtual", "A_Mbf0", "A_Mbf1", "A_Mbf2",
	"A_Mbf3", "A_Mbf4", "A_Mbf5", "A_Mbf6", "A_Mbf7", "A_Mbf8", "A_FireCGun", "A_FireBFG"};


template<int N>
int RecordPointerCall(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	FPointerCall call = {TestPointerNames[N], numparams, {}, {}};
	for (int i = 0; i < numparams; i++)
		call.Raw.push_back(params[i]);
	int count = numparams > int(defaults.Size()) ? numparams : int(defaults.Size());
	for (int i = 0; i < count; i++)
		call.Read.push_back(VMArgument(params, defaults, numparams, i));
	PointerCalls.push_back(call);
	return 0;
}

enum EArg
{
	ArgInt,
	ArgFloat,
	ArgPointer,
};

// The explicit argument kinds of the parameterised pointers, by builder.
inline const std::vector<std::vector<EArg>> MbfArgs = {
	{ArgPointer, ArgFloat, ArgInt, ArgFloat, ArgFloat},
	{ArgPointer, ArgFloat, ArgFloat},
	{ArgFloat},
	{ArgFloat},
	{ArgInt, ArgInt},
	{ArgInt, ArgInt, ArgFloat, ArgInt, ArgFloat},
	{ArgInt, ArgPointer},
	{ArgInt, ArgInt},
	{ArgInt, ArgInt, ArgInt, ArgInt, ArgInt, ArgInt, ArgInt},
};

inline VMValue DefaultOf(EArg kind, int i)
{
	if (kind == ArgFloat)
		return VMValue(100. + i);
	if (kind == ArgPointer)
		return VMValue(static_cast<void *>(nullptr));
	return VMValue(100 + i);
}

template<int N>
void AddTestPointer(const std::vector<EArg> &args, uint32_t variantflags, bool required)
{
	FName name(TestPointerNames[N]);
	if (RUNTIME_CLASS(AActor)->TypeSymbols.FindSymbol(name, false) != nullptr)
		return;
	auto *impl = new VMNativeFunction(RecordPointerCall<N>, name);
	TArray<PType *> rets, argtypes;
	impl->Proto = NewPrototype(rets, argtypes);
	impl->ImplicitArgs = 3;
	impl->PrintableName = TestPointerNames[N];
	TArray<uint32_t> flags;
	TArray<FName> names;
	for (int i = 0; i < 3; i++)
	{
		flags.Push(0);
		names.Push(NAME_None);
		impl->DefaultArgs.Push(VMValue());
	}
	for (size_t i = 0; i < args.size(); i++)
	{
		flags.Push(required ? 0u : uint32_t(VFLAG_Optional));
		names.Push(NAME_None);
		impl->DefaultArgs.Push(DefaultOf(args[i], int(i)));
	}
	auto *symbol = new PFunction(RUNTIME_CLASS(AActor), name);
	symbol->AddVariant(impl->Proto, flags, names, impl, variantflags, 0);
	RUNTIME_CLASS(AActor)->TypeSymbols.AddSymbol(symbol);
}

template<int... N>
void AddMbfPointers(std::integer_sequence<int, N...>)
{
	(AddTestPointer<N + 3>(MbfArgs[N], VFLAG_Action | VFLAG_Method, false), ...);
}

inline void RegisterTestPointers()
{
	const uint32_t action = VFLAG_Action | VFLAG_Method;
	AddTestPointer<0>({}, action, false);
	AddTestPointer<1>({ArgInt}, action, true);
	AddTestPointer<2>({}, action | VFLAG_Virtual, false);
	AddMbfPointers(std::make_integer_sequence<int, 9>());
	AddTestPointer<12>({}, action, false);
	AddTestPointer<13>({}, action, false);
}

inline VMFunction *PointerImpl(const char *name)
{
	auto *func = dyn_cast<PFunction>(RUNTIME_CLASS(AActor)->TypeSymbols.FindSymbol(FName(name), false));
	return func != nullptr ? func->VariantList[0].Impl : nullptr;
}

template<typename T = AActor>
T *Defaults(PClassActor *cls)
{
	return reinterpret_cast<T *>(cls->DefaultInstance);
}

// The classes the engine and the Misc section look up by name.
inline void EnsureNamedClasses()
{
	PClass *inventory = RUNTIME_CLASS(AInventory);
	FixedClass("DehackedPickup", inventory);
	FixedClass("Ammo", inventory, {{"BackpackAmount", TypeSInt32}, {"BackpackMaxAmount", TypeSInt32}});
	FixedClass("GreenArmor", inventory, {{"SaveAmount", TypeSInt32}, {"SavePercent", TypeFloat64}});
	FixedClass("BlueArmor", inventory, {{"SaveAmount", TypeSInt32}, {"SavePercent", TypeFloat64}});
	FixedClass("ArmorBonus", inventory, {{"SaveAmount", TypeSInt32}, {"MaxSaveAmount", TypeSInt32}});
	FixedClass("HealthBonus", inventory);
	FixedClass("Soulsphere", inventory);
	FixedClass("MegasphereHealth", inventory);
	FixedClass("PowerInvulnerable", inventory, {{"BlendColor", TypeColor}});
	FixedClass("PowerMinotaur", inventory, {{"BlendColor", TypeColor}});
	if (PClass::FindClass("YelkPlayer") == nullptr)
	{
		PClassActor *player = FixedClass("YelkPlayer", RUNTIME_CLASS(AActor));
		auto *clip = static_cast<FDropItem *>(ClassDataAllocator.Alloc(sizeof(FDropItem)));
		*clip = {nullptr, FName("Clip"), 255, 10};
		auto *shell = static_cast<FDropItem *>(ClassDataAllocator.Alloc(sizeof(FDropItem)));
		*shell = {clip, FName("Shell"), 255, 4};
		player->SetDropItems(shell);
	}
}

inline void EnsureTestSounds()
{
	if (S_sfx.Size() != 0)
		return;
	for (const char *name : {"", "test/one", "test/two", "test/three", "test/named"})
	{
		sfxinfo_t sfx;
		sfx.Name = name;
		S_sfx.Push(sfx);
	}
	S_HashSounds();
}

// The classes of one test, with new names every time.
struct FDehClasses
{
	PClassActor *Monster;  // thing 1, frames 1 to 3
	PClassActor *Pickup;   // thing 2, SPECIAL, not an item; frames 4 to 7
	PClassActor *Thing;    // thing 3
	PClassActor *AmmoA;    // ammo 0
	PClassActor *SubAmmo;  // derived from AmmoA
	PClassActor *Firing;   // weapon 0: its Fire chain calls A_FireCGun
	PClassActor *Looping;  // weapon 1: its Fire chain loops without a known attack
};

inline FDehClasses MakeDehClasses()
{
	FDehClasses c;
	c.Monster = NewActorClass(RootActorClass(), "DehMonster");
	DefineStates(c.Monster, {{.Label = "Spawn", .Frames = "MONS AB 4", .Loop = true, .UseFlags = 15},
	                            {.Label = "See", .Frames = "MONS C 3", .Goto = "Spawn", .UseFlags = 15}});
	c.Pickup = NewActorClass(RootActorClass(), "DehPickup");
	Defaults(c.Pickup)->flags |= MF_SPECIAL;
	DefineStates(c.Pickup, {{.Label = "Spawn", .Frames = "PICK ABCD 6", .Loop = true, .UseFlags = 15}});
	c.Thing = NewActorClass(RootActorClass(), "DehThing");
	DefineStates(c.Thing, {{.Label = "Spawn", .Frames = "TNT1 A -1", .Stop = true, .UseFlags = 15}});
	c.AmmoA = NewActorClass(static_cast<PClassActor *>(PClass::FindClass("Ammo")), "DehAmmo");
	Defaults<AInventory>(c.AmmoA)->Amount = 10;
	Defaults<AInventory>(c.AmmoA)->MaxAmount = 200;
	c.SubAmmo = NewActorClass(c.AmmoA, "DehBigAmmo");
	Defaults<AInventory>(c.SubAmmo)->Amount = 50;
	PClassActor *weapon = static_cast<PClassActor *>(RUNTIME_CLASS(AWeapon));
	c.Firing = NewActorClass(weapon, "DehFiring");
	// Raising and lowering are not what a patch changes here.
	DefineStates(c.Firing, {{.Label = "Ready", .Frames = "WEAP A 1", .Loop = true, .UseFlags = 15},
	                           {.Label = "Fire", .Frames = "WEAP BC 2", .Goto = "Ready", .UseFlags = 15},
	                           {.Label = "Select", .Goto = "Ready"}, {.Label = "Deselect", .Goto = "Ready"}});
	c.Firing->StateArray[2].Action = PointerImpl("A_FireCGun");
	c.Looping = NewActorClass(weapon, "DehLooping");
	DefineStates(c.Looping, {{.Label = "Ready", .Frames = "WEAP A 1", .Loop = true, .UseFlags = 15},
	                            {.Label = "Fire", .Frames = "WEAP BC 2", .Loop = true, .UseFlags = 15},
	                            {.Label = "Select", .Goto = "Ready"}, {.Label = "Deselect", .Goto = "Ready"}});
	c.Looping->StateArray[2].Action = PointerImpl("A_Scream");
	Defaults<AWeapon>(c.Firing)->AmmoType1 = c.AmmoA;
	Defaults<AWeapon>(c.Firing)->AmmoGive1 = 20;
	return c;
}

inline std::string ClassName(PClassActor *cls)
{
	return cls->TypeIdent.GetChars();
}

// The small DEHSUPP of the tests.
inline std::string SmallDehSupport(const FDehClasses &c)
{
	std::string aliases;
	for (int i = 0; i < 9; i++)
		aliases += "\"A_Alias" + std::to_string(i) + "\", \"A_Mbf" + std::to_string(i) + "\", " +
		    std::to_string(MbfArgs[size_t(i)].size()) + ",\n";
	return "ActionList { NULL, Scream, NeedsArg, Virtual, Mbf0, Mbf1, Mbf2, Mbf3, Mbf4, Mbf5, Mbf6, Mbf7, Mbf8, "
	       "FireCGun, };\n"
	       "OrgHeights { 10, 20, 30 };\n"
	       "CodePConv { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 123, 5 };\n"
	       "OrgSprNames { \"MONS\", \"PICK\", \"WEAP\", \"TNT1\", \"NONE\" };\n"
	       "StateMap { " + ClassName(c.Monster) + ", Spawn, 3, " + ClassName(c.Pickup) + ", \"Spawn\", 4 };\n"
	       "SoundMap { \"test/one\", \"test/two\", \"test/three\" };\n"
	       "InfoNames { " + ClassName(c.Monster) + ", " + ClassName(c.Pickup) + ", " + ClassName(c.Thing) + " };\n"
	       "ThingBits { 1, 0, SOLID, 2, 0, SHOOTABLE, 30, 0, STEALTH, 3, 1, DROPOFFSHOT, 0, 2, TRANSLUCENT25, "
	       "1, 2, TRANSLUCENT50, 2, 2, TRANSLUCENT75, 3, 2, INVISIBLE, 0, 1, LOGRAV, 2, 1, BOUNCES, 28, 1, FIREDMG, "
	       "29, 1, ICEDMG, 22, 0, COUNTKILL, 16, 0, MISSILE };\n"
	       "RenderStyles { 1, \"Normal\", 6, \"Translucent\", 4, \"OptFuzzy\", 20, \"Beyond\" };\n"
	       "AmmoNames { " + ClassName(c.AmmoA) + ", NULL, NULL, NULL, NULL, NULL };\n"
	       "WeaponNames { " + ClassName(c.Firing) + ", " + ClassName(c.Looping) + " };\n"
	       "Aliases { " + aliases + " };\n";
}

// The test pointers and the wrappers live to the end of the program; what
// they own is released then, as the class system's shutdown would.
struct FDehEnvironment : ::testing::Environment
{
	void TearDown() override { VMFunction::DestroyAll(); }
};
inline ::testing::Environment *const DehEnvironment = ::testing::AddGlobalTestEnvironment(new FDehEnvironment);

class DehackedTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		EnsureActorClasses();
		EnsureNamedClasses();
		RegisterTestPointers();
		EnsureTestSounds();
		for (const char *name : {"MONS", "PICK", "WEAP"})
			TestSpriteIndex(name);
		ResetDehackedState();
		// Texts a patch set stay through a reload of the language, as they
		// must in the game; an earlier test's must not.
		GStrings.FreeData();
		C = MakeDehClasses();
		PointerCalls.clear();
	}
	void TearDown() override
	{
		ClearDehSupportTables();
		ResetDehackedState();
		Wads.DeleteAll();
	}

	// File 0 with the DEHSUPP and a LANGUAGE lump, then the other files.
	void LoadFiles(const std::string &dehsupp, const std::vector<Bytes> &others = {},
	    const std::string &language = "[default] HELLO = \"hi\"; BYE = \"hi\"; OTHER = \"other\"; THIRD = \"hi\";")
	{
		WadBuilder engine;
		if (!dehsupp.empty())
			engine.Lump("DEHSUPP", TextBytes(dehsupp));
		engine.Lump("LANGUAGE", TextBytes(language));
		TArray<FString> files;
		files.Push(FString(Write("engine.wad", engine.Build()).c_str()));
		for (size_t i = 0; i < others.size(); i++)
			files.Push(FString(Write("file" + std::to_string(i + 1) + ".wad", others[i]).c_str()));
		Wads.InitMultipleFiles(files);
		GStrings.LoadStrings(false);
	}
	void LoadSmall(const std::vector<Bytes> &others = {}) { LoadFiles(SmallDehSupport(C), others); }

	std::string Write(const std::string &name, const Bytes &bytes)
	{
		Dir.Write(name, std::string(bytes.begin(), bytes.end()));
		return Dir.File(name);
	}

	// Hands the text to the patch processor as the loaders do; returns
	// what it printed.
	static std::string Apply(const std::string &text, bool *applied = nullptr, const char *name = "test.deh")
	{
		testing::internal::CaptureStdout();
		PatchSourceName = new char[strlen(name) + 1];
		strcpy(PatchSourceName, name);
		PatchLength = int(text.size());
		PatchText = new char[text.size() + 1];
		memcpy(PatchText, text.data(), text.size());
		PatchText[text.size()] = '\0';
		bool result = ApplyDehPatch();
		if (applied != nullptr)
			*applied = result;
		return testing::internal::GetCapturedStdout();
	}

	static std::string Bex(const std::string &body) { return body; }
	static std::string Deh(const std::string &body)
	{
		return "Patch File for DeHackEd v3.0\n# made by a test\nYelk version = 19\nPatch format = 6\n\n" + body;
	}

	static bool Has(const std::string &out, const std::string &text) { return out.find(text) != std::string::npos; }

	TempDir Dir;
	FDehClasses C;
};
