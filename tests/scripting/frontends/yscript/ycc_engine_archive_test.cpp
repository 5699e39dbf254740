// The engine's own archive compiled end to end, as every start compiles it:
// no counted error, every native of its classes bound to the declaration of
// its script name, no declared native left without its native, and one
// type for the state information that actions see.

#include "ycc_engine_archive_testing.h"

#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "actors/info.h"
#include "actors/sprites.h"
#include "objects/typetable.h"
#include "objects/varflags.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "program/d_main.h"
#include "resourcefiles/w_wad.h"
#include "scripting/vm/thingdef.h"
#include "scripting/vm/thingdef_compile.h"
#include "scripting/vm/vmbuildlist.h"
#include "scripting/vm/vmfunction.h"
#include "scripting/vm/vmvirtual.h"
#include "support/native_records.h"
#include "support/program_runner.h"
#include "support/script_archive.h"
#include "support/state_table_driver.h"
#include "support/temp_dir.h"

namespace
{

class YScriptEngineArchiveTest : public YCCEngineArchiveTest
{
protected:
	// The type the engine's file declares under that script name. A native
	// struct whose name is also a built-in type's ("State") keeps the
	// built-in symbol and is found as the native struct of that name.
	static PStruct *Declared(const char *name)
	{
		auto *sym = dyn_cast<PSymbolType>(Namespaces.RootNamespace->NamespaceSymbols.FindSymbol(FName(name), false));
		if (sym == nullptr)
			return nullptr;
		if (auto *type = dyn_cast<PStruct>(sym->NamedType))
			return type;
		return NativeStructNamed(name);
	}

	// The implementation bound to the function of that name; for a class as
	// the actor code finds it, ancestors included.
	static VMFunction *Bound(PStruct *type, const char *name)
	{
		if (auto *cls = dyn_cast<PClass>(type))
			return FindVMFunction(cls, name);
		auto *func = dyn_cast<PFunction>(type->TypeSymbols.FindSymbol(FName(name), false));
		return func != nullptr && func->VariantList.Size() > 0 ? func->VariantList[0].Impl : nullptr;
	}

};

// Records of types the engine's file does not declare belong to other
// parts of the engine and are not looked at here.
TEST_F(YScriptEngineArchiveTest, EveryNativeOfADeclaredTypeIsBoundToItsDeclaration)
{
	ASSERT_EQ(Error, "") << Printed;
	EXPECT_EQ(FScriptPosition::ErrorCounter, 0);
	EXPECT_EQ(Printed.find("warnings while compiling"), std::string::npos) << Printed;

	std::map<std::string, int> bound;
	for (const AFuncDesc *const *record = ARegHead; record < ARegTail; record++)
	{
		if (*record == nullptr)
			continue;
		PStruct *type = Declared((*record)->ClassName + 1);
		// Constructor and destructor records are found by the type system when it
		// lays the struct out; scripts never call them.
		if (type == nullptr || strcmp((*record)->FuncName, "_Destructor") == 0 ||
		    strcmp((*record)->FuncName, "_Constructor") == 0)
			continue;
		// Thinker's two virtuals are not declared yet; the native coverage
		// test lists them.
		if (strcmp((*record)->ClassName, "DThinker") == 0 &&
		    (strcmp((*record)->FuncName, "Tick") == 0 || strcmp((*record)->FuncName, "PostBeginPlay") == 0))
			continue;
		VMFunction *impl = Bound(type, (*record)->FuncName);
		EXPECT_NE(impl, nullptr) << (*record)->ClassName << "." << (*record)->FuncName;
		EXPECT_EQ(impl, *(*record)->VMPointer) << (*record)->ClassName << "." << (*record)->FuncName;
		bound[(*record)->ClassName + 1]++;
	}
	// The actor code's natives, item chains, damage types and the level's user keys among them.
	for (const char *type : {"Actor", "State", "StateProvider", "CustomInventory", "DamageTypeDefinition", "LevelLocals"})
		EXPECT_GT(bound[type], 0) << type;
}

TEST_F(YScriptEngineArchiveTest, NoDeclaredNativeIsLeftWithoutItsNative)
{
	ASSERT_EQ(Error, "") << Printed;
	int natives = 0;
	auto check = [&](PStruct *type) {
		for (auto &pair : type->TypeSymbols.Entries)
		{
			auto *func = dyn_cast<PFunction>(pair.Value);
			if (func == nullptr)
				continue;
			for (const PFunction::Variant &variant : func->VariantList)
			{
				if (!(variant.VariantFlags & VFLAG_Native))
					continue;
				const AFuncDesc *record = FindFunction(type, pair.Key.GetChars());
				ASSERT_NE(record, nullptr) << type->TypeIdent.GetChars() << "." << pair.Key.GetChars();
				EXPECT_NE(variant.Impl, nullptr) << type->TypeIdent.GetChars() << "." << pair.Key.GetChars();
				EXPECT_EQ(variant.Impl, *record->VMPointer)
				    << type->TypeIdent.GetChars() << "." << pair.Key.GetChars();
				natives++;
			}
		}
	};
	for (auto &pair : Namespaces.RootNamespace->NamespaceSymbols.Entries)
	{
		auto *sym = dyn_cast<PSymbolType>(pair.Value);
		if (PStruct *type = sym != nullptr ? Declared(pair.Key.GetChars()) : nullptr)
			check(type);
	}
	EXPECT_GT(natives, 50);
}

// The implicit argument of actions and the struct the engine's file declares
// are one type, so a script can pass on what its action received.
TEST_F(YScriptEngineArchiveTest, StateActionsSeeTheDeclaredStateInformation)
{
	ASSERT_EQ(Error, "") << Printed;
	PStruct *declared = Declared("FStateParamInfo");
	ASSERT_NE(declared, nullptr);
	EXPECT_TRUE(declared->IsKindOf(RUNTIME_CLASS(PNativeStruct)));
	EXPECT_EQ(declared, NewNativeStruct(FName("FStateParamInfo"), nullptr));

	PClass *actor = PClass::FindClass(FName("Actor"));
	ASSERT_NE(actor, nullptr);
	TArray<PType *> types;
	TArray<FName> names;
	SetImplicitArgs(&types, nullptr, &names, actor, VFLAG_Method | VFLAG_Action, SUF_ACTOR);
	ASSERT_EQ(types.Size(), 3u);
	ASSERT_EQ(names[2], FName("stateinfo"));
	auto *pointer = dyn_cast<PPointer>(types[2]);
	ASSERT_NE(pointer, nullptr);
	EXPECT_EQ(pointer->TargetType, declared);

	// And so does every action the file declares, of actors and of items.
	int actions = 0;
	for (auto &decl : Namespaces.RootNamespace->NamespaceSymbols.Entries)
	{
		auto *sym = dyn_cast<PSymbolType>(decl.Value);
		auto *cls = sym != nullptr ? dyn_cast<PClass>(sym->NamedType) : nullptr;
		if (cls == nullptr)
			continue;
		for (auto &pair : cls->TypeSymbols.Entries)
		{
			auto *func = dyn_cast<PFunction>(pair.Value);
			if (func == nullptr || func->VariantList.Size() == 0 ||
			    !(func->VariantList[0].VariantFlags & VFLAG_Action))
				continue;
			const PFunction::Variant &variant = func->VariantList[0];
			ASSERT_GE(variant.ArgNameList.Size(), 3u) << pair.Key.GetChars();
			EXPECT_EQ(variant.ArgNameList[2], FName("stateinfo")) << pair.Key.GetChars();
			EXPECT_EQ(variant.Prototype->ArgTypes[2], pointer) << pair.Key.GetChars();
			actions++;
		}
	}
	EXPECT_GE(actions, 5);
}

// A parameter a call leaves out takes the zero value of its type, except
// where zero would leave the action doing nothing a modder asks of it.
TEST_F(YScriptEngineArchiveTest, OmittedActionArgumentsAreZeroUnlessZeroDoesNothing)
{
	ASSERT_EQ(Error, "") << Printed;
	struct Case
	{
		const char *cls;
		const char *func;
		const char *param;
		double value;
	};
	const Case cases[] = {
	    // Zero.
	    {"Actor", "A_PlaySound", "slot", 0},
	    {"Actor", "A_PlaySound", "attenuation", 0},
	    {"Actor", "A_StopSound", "slot", 0},
	    {"Actor", "A_FadeIn", "step", 0},
	    {"Actor", "A_FadeOut", "step", 0},
	    {"Actor", "A_FadeOut", "flags", 0},
	    {"Actor", "A_FadeTo", "amount", 0},
	    {"Actor", "A_Quake", "sfx", 0},
	    {"Actor", "A_QuakeEx", "sfx", 0},
	    {"Actor", "A_QuakeEx", "mulWaveX", 0},
	    {"Actor", "A_SpawnProjectile", "spawnheight", 0},
	    {"Actor", "A_SpawnItem", "useammo", 0},
	    {"Actor", "A_ThrowGrenade", "useammo", 0},
	    {"StateProvider", "A_FireProjectile", "useammo", 0},
	    {"Actor", "A_SpawnDebris", "mult_h", 0},
	    {"Actor", "A_SpawnDebris", "mult_v", 0},
	    {"Actor", "A_SpawnParticle", "fadestepf", 0},
	    {"Actor", "A_DropItem", "dropamount", 0},
	    // Kept: zero would do nothing, or undo what the call does not name.
	    {"Actor", "A_PlaySound", "volume", 1},
	    {"Actor", "A_SpawnProjectile", "ptr", 2},
	    {"Actor", "A_SpawnParticle", "lifetime", 35},
	    {"Actor", "A_SpawnParticle", "size", 1},
	    {"Actor", "A_SpawnParticle", "startalphaf", 1},
	    {"Actor", "A_DropItem", "chance", 256},
	    {"Actor", "A_DropInventory", "amount", -1},
	    {"Actor", "CheckProximity", "count", 1},
	    {"Actor", "A_ChangeCountFlags", "kill", -1},
	    {"Actor", "A_ChangeCountFlags", "secret", -1},
	    {"Actor", "A_SetSize", "newheight", -1},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(std::string(c.func) + " " + c.param);
		PClass *cls = PClass::FindClass(FName(c.cls));
		ASSERT_NE(cls, nullptr);
		auto *func = dyn_cast<PFunction>(cls->TypeSymbols.FindSymbol(FName(c.func), false));
		ASSERT_NE(func, nullptr);
		const PFunction::Variant &variant = func->VariantList[0];
		unsigned index = 0;
		while (index < variant.ArgNameList.Size() && variant.ArgNameList[index] != FName(c.param))
			index++;
		ASSERT_LT(index, variant.ArgNameList.Size());
		EXPECT_TRUE(variant.ArgFlagList[index] & VFLAG_Optional);
		ASSERT_NE(variant.Impl, nullptr);
		ASSERT_LT(index, variant.Impl->DefaultArgs.Size());
		const VMValue &value = variant.Impl->DefaultArgs[index];
		if (value.Type == REGT_FLOAT)
			EXPECT_EQ(value.f, c.value);
		else
		{
			ASSERT_EQ(value.Type, REGT_INT);
			EXPECT_EQ(value.i, int(c.value));
		}
	}
}

// The start-up fills the actor's virtual table with the natives of the
// overridable operations, and every class that does not override one keeps
// that native in its slot: calling it runs the C++ virtual, so native
// subclasses keep their own operations. The one override of the archive is
// the item's Touch, the plain pickup, which every item class inherits.
TEST_F(YScriptEngineArchiveTest, EveryActorClassInheritsTheNativesOfTheOverridableOperations)
{
	ASSERT_EQ(Error, "") << Printed;
	const char *names[] = {"BeginPlay", "Activate", "Deactivate", "DoSpecialDamage", "TakeSpecialDamage", "Slam",
	    "Touch"};
	PClass *actor = RUNTIME_CLASS(AActor);
	PClass *item = PClass::FindClass(FName("Inventory"));
	ASSERT_NE(item, nullptr);
	int classes = 0;
	for (PClass *cls : PClass::AllClasses)
	{
		if (!cls->InheritsFrom(actor) || cls->VirtualTable.Size() == 0)
			continue;
		classes++;
		for (const char *name : names)
		{
			const int slot = GetVirtualIndex(actor, name);
			ASSERT_GE(slot, 0) << name;
			ASSERT_LT(unsigned(slot), cls->VirtualTable.Size()) << cls->TypeIdent.GetChars() << " " << name;
			const AFuncDesc *record = nullptr;
			for (const AFuncDesc *const *reg = ARegHead; reg < ARegTail; reg++)
			{
				if (*reg != nullptr && strcmp((*reg)->ClassName, "AActor") == 0 && strcmp((*reg)->FuncName, name) == 0)
					record = *reg;
			}
			ASSERT_NE(record, nullptr) << name;
			if (strcmp(name, "Touch") == 0 && cls->InheritsFrom(item))
			{
				EXPECT_NE(item->VirtualTable[unsigned(slot)], *record->VMPointer);
				EXPECT_EQ(cls->VirtualTable[unsigned(slot)], item->VirtualTable[unsigned(slot)])
				    << cls->TypeIdent.GetChars() << " " << name;
				continue;
			}
			// A map marker moves itself to the automap's thinker list as it
			// begins to play.
			if (strcmp(name, "BeginPlay") == 0 && cls->TypeIdent == FName("MapMarker"))
			{
				EXPECT_NE(cls->VirtualTable[unsigned(slot)], *record->VMPointer);
				continue;
			}
			EXPECT_EQ(cls->VirtualTable[unsigned(slot)], *record->VMPointer)
			    << cls->TypeIdent.GetChars() << " " << name;
		}
	}
	// The actor class itself and its engine subclasses.
	EXPECT_GE(classes, 2);
}

// A mod's classes compiled after the engine's archive, as start-up compiles
// them.
class ModOnEngineArchiveTest : public YCCCompilerTest
{
protected:
	void SetUp() override
	{
		YCCCompilerTest::SetUp();
		EnsureActorClasses();
	}
	void TearDown() override
	{
		// A start-up that stopped at a script error leaves bodies queued for
		// classes the next test's restart destroys.
		testing::internal::CaptureStdout();
		FunctionBuildList.Build();
		testing::internal::GetCapturedStdout();
		Wads.DeleteAll();
		PClass::bVMOperational = false;
		YCCCompilerTest::TearDown();
	}

	void Load(const std::string &yscript, const std::string &decorate)
	{
		WadBuilder wad;
		if (!yscript.empty())
			wad.Lump("YSCRIPT", TextBytes("version \"2.4\"\n" + yscript));
		if (!decorate.empty())
			wad.Lump("DECORATE", TextBytes(decorate));
		LoadModArchive(Dir, "mod.wad", wad.Build(), Error, Printed);
	}

	static PClassActor *Actor(const char *name) { return dyn_cast<PClassActor>(PClass::FindClass(FName(name))); }

	TempDir Dir;
	std::string Error;
	std::string Printed;
};

// A unary operator over a call of a number: the call is reported as an
// invalid function identifier and leaves an operand without a value type,
// which the operator cannot take; the compile then stops with its errors
// counted. A constant's attempts print nothing and it is reported as no
// constant; a duration reports the operator's own message; a function body
// is not resolved once the conversion counted an error.
struct LostOperandCase
{
	const char *Where;
	const char *Script; // "%s" is the operator
	const char *Operator;
	const char *Message; // after the call's message, or null
	int Errors;
};

std::ostream &operator<<(std::ostream &out, const LostOperandCase &c)
{
	return out << c.Where << " " << c.Operator;
}

class LostOperandTest : public ModOnEngineArchiveTest, public testing::WithParamInterface<LostOperandCase>
{
};

TEST_P(LostOperandTest, IsReportedAndTheCompileStopsWithItsErrors)
{
	const LostOperandCase &c = GetParam();
	std::string script = c.Script;
	script.replace(script.find("%s"), 2, c.Operator);
	Load(script, "");
	// Line 1 is the version header.
	const size_t call = Printed.find("mod.wad:YSCRIPT, line 4: Invalid function identifier");
	EXPECT_NE(call, std::string::npos) << Printed;
	if (c.Message != nullptr)
	{
		const size_t op = Printed.find(c.Message, call);
		EXPECT_NE(op, std::string::npos) << Printed;
	}
	EXPECT_EQ(FScriptPosition::ErrorCounter, c.Errors) << Printed;
	EXPECT_EQ(Error, std::to_string(c.Errors) + " errors, 0 warnings while compiling mod.wad:YSCRIPT") << Printed;
}

const char *const LostOperandConstant = "class ModHolder\n{\nconst LostOperandConst = %s(6(1));\n}\n";
const char *const LostOperandDuration = "class ModBlinker : Actor\n{\nstates { Spawn: TNT1 A %s(6(1)); stop; }\n}\n";
const char *const LostOperandBody = "class ModCounter : Actor\n{\nint Count() { return %s(6(1)); }\n}\n";
const char *const LostOperandNoConstant = "line 4: LostOperandConst is not a constant";

INSTANTIATE_TEST_SUITE_P(UnaryOperators, LostOperandTest,
    testing::Values(LostOperandCase{"constant", LostOperandConstant, "-", LostOperandNoConstant, 2},
        LostOperandCase{"constant", LostOperandConstant, "+", LostOperandNoConstant, 2},
        LostOperandCase{"constant", LostOperandConstant, "~", LostOperandNoConstant, 2},
        LostOperandCase{"constant", LostOperandConstant, "!", LostOperandNoConstant, 2},
        LostOperandCase{"duration", LostOperandDuration, "-", "line 4:\n\034GNumeric type expected", 2},
        LostOperandCase{"duration", LostOperandDuration, "+", "line 4:\n\034GNumeric type expected", 2},
        LostOperandCase{"duration", LostOperandDuration, "~", "line 4:\n\034GInteger type expected", 2},
        LostOperandCase{"duration", LostOperandDuration, "!", "line 4:\n\034GNumeric type expected", 2},
        LostOperandCase{"body", LostOperandBody, "-", nullptr, 1},
        LostOperandCase{"body", LostOperandBody, "+", nullptr, 1},
        LostOperandCase{"body", LostOperandBody, "~", nullptr, 1},
        LostOperandCase{"body", LostOperandBody, "!", nullptr, 1}));

// A states block that names no use takes the class's default, which the
// engine's classes give each kind of class.
TEST_F(ModOnEngineArchiveTest, UnqualifiedStateBlocksTakeTheUseOfTheirKind)
{
	Load("class ModRunner : Actor { states { Spawn: TNT1 A -1; stop; } }\n"
	     "class ModGun : Weapon { states { Spawn: TNT1 A -1; stop; Select: Deselect: Fire: Ready: TNT1 A 1; loop; } }\n"
	     "class ModPack : CustomInventory { states { Spawn: TNT1 A -1; stop; Pickup: TNT1 A 0; stop; } }\n"
	     "class ModPuff : BulletPuff { states { Spawn: TNT1 A 4; stop; } }\n",
	    "actor ModDecoRunner { states { Spawn: TNT1 A -1\n stop } }\n"
	    "actor ModDecoGun : Weapon { states { Spawn: TNT1 A -1\n stop\n Select:\n Deselect:\n Fire:\n Ready: TNT1 A 1\n loop } }\n"
	    "actor ModDecoPack : CustomInventory { states { Spawn: TNT1 A -1\n stop\n Pickup: TNT1 A 0\n stop } }\n"
	    "actor ModDecoPuff : ModPuff { states { Spawn: TNT1 A 4\n stop } }\n");
	ASSERT_EQ(Error, "") << Printed;
	EXPECT_EQ(FScriptPosition::ErrorCounter, 0);

	struct Case
	{
		const char *cls;
		const char *label;
		int usage;
	} cases[] = {
	    {"ModRunner", "Spawn", SUF_ACTOR},
	    {"ModDecoRunner", "Spawn", SUF_ACTOR},
	    {"ModGun", "Spawn", SUF_ACTOR | SUF_OVERLAY | SUF_WEAPON},
	    {"ModGun", "Ready", SUF_ACTOR | SUF_OVERLAY | SUF_WEAPON},
	    {"ModDecoGun", "Ready", SUF_ACTOR | SUF_OVERLAY | SUF_WEAPON},
	    {"ModPack", "Pickup", SUF_ACTOR | SUF_ITEM},
	    {"ModDecoPack", "Spawn", SUF_ACTOR | SUF_ITEM},
	    {"ModPuff", "Spawn", SUF_ACTOR},
	    {"ModDecoPuff", "Spawn", SUF_ACTOR},
	};
	for (const Case &c : cases)
	{
		PClassActor *cls = Actor(c.cls);
		ASSERT_NE(cls, nullptr) << c.cls;
		FState *state = cls->FindStateByString(c.label, true);
		ASSERT_NE(state, nullptr) << c.cls << " " << c.label;
		EXPECT_EQ(FState::StaticFindStateOwner(state), cls) << c.cls;
		EXPECT_EQ(state->UseFlags, c.usage) << c.cls << " " << c.label;
	}
}

// The flag writes the field of the class's "NoTrail" property, as the
// compiler files it, in DECORATE and in a default block alike.
TEST_F(ModOnEngineArchiveTest, NoTrailWritesTheFieldOfTheCompiledProperty)
{
	Load("class PowerSpeed : Inventory { bool TrailOff; int After; property NoTrail: TrailOff; }\n"
	     "class ModScriptBoots : PowerSpeed { default { +POWERSPEED.NOTRAIL; } }\n",
	    "actor ModDecoBoots : PowerSpeed { +POWERSPEED.NOTRAIL }\n");
	ASSERT_EQ(Error, "") << Printed;
	for (const char *name : {"ModScriptBoots", "ModDecoBoots"})
	{
		PClassActor *cls = Actor(name);
		ASSERT_NE(cls, nullptr) << name;
		auto *defaults = reinterpret_cast<DObject *>(cls->DefaultInstance);
		EXPECT_TRUE(*static_cast<bool *>(defaults->ScriptVar(FName("TrailOff"), TypeBool))) << name;
		EXPECT_EQ(*static_cast<int *>(defaults->ScriptVar(FName("After"), TypeSInt32)), 0) << name;
	}
	auto *plain = reinterpret_cast<DObject *>(Actor("PowerSpeed")->DefaultInstance);
	EXPECT_FALSE(*static_cast<bool *>(plain->ScriptVar(FName("TrailOff"), TypeBool)));
}

// A damage factor or pain chance given as a number alone is the actor's
// own; with a damage type before it, the class's entry for that type. Both
// front ends read the two forms the same way.
TEST_F(ModOnEngineArchiveTest, ANumberWithoutADamageTypeIsTheActorsOwnValue)
{
	Load("class ModHurt : Actor { default { PainChance 200; DamageFactor 0.5; PainChance \"Fire\", 100; "
	     "DamageFactor \"Fire\", 2; } }\n",
	    "actor ModDecoHurt { PainChance 200 DamageFactor 0.5 PainChance \"Fire\", 100 DamageFactor \"Fire\", 2 }\n");
	ASSERT_EQ(Error, "") << Printed;
	EXPECT_EQ(FScriptPosition::ErrorCounter, 0);
	for (const char *name : {"ModHurt", "ModDecoHurt"})
	{
		PClassActor *cls = Actor(name);
		ASSERT_NE(cls, nullptr) << name;
		const AActor *defaults = GetDefaultByType(cls);
		EXPECT_EQ(defaults->PainChance, 200) << name;
		EXPECT_EQ(defaults->DamageFactor, 0.5) << name;
		ASSERT_NE(cls->DamageFactors, nullptr) << name;
		ASSERT_NE(cls->PainChances, nullptr) << name;
		EXPECT_EQ(cls->DamageFactors->CountUsed(), 1u) << name;
		EXPECT_EQ(cls->PainChances->CountUsed(), 1u) << name;
		const double *fire = cls->DamageFactors->CheckKey(FName("Fire"));
		ASSERT_NE(fire, nullptr) << name;
		EXPECT_EQ(*fire, 2.) << name;
		const int *chance = cls->PainChances->CheckKey(FName("Fire"));
		ASSERT_NE(chance, nullptr) << name;
		EXPECT_EQ(*chance, 100) << name;
	}
}

// A goto that finds no state is told at the state that holds it, or at the
// goto itself after a bare label, not at the class; the text after the
// position is the builder's own.
TEST_F(ModOnEngineArchiveTest, GotoWarningsNameTheStateThatHoldsTheGoto)
{
	Load("class ModWanderer : Actor\n" // line 2, after the version line
	     "{\n"
	     "  states\n"
	     "  {\n"
	     "  Spawn:\n"
	     "    TNT1 A 1;\n" // 7
	     "    goto Nowhere;\n"
	     "  Death:\n"
	     "    goto Elsewhere;\n" // 10
	     "  }\n"
	     "}\n",
	    "actor ModDecoWanderer\n"
	    "{\n"
	    "  states\n"
	    "  {\n"
	    "  Spawn:\n"
	    "    TNT1 A 1\n" // 6
	    "    goto Nowhere\n"
	    "  Death:\n"
	    "    goto Elsewhere\n" // 9
	    "  }\n"
	    "}\n");
	ASSERT_EQ(Error, "") << Printed;
	for (const char *line : {
	         "\034Gmod.wad:YSCRIPT, line 7: Attempt to get invalid state Nowhere from actor ModWanderer.\n",
	         "\034Gmod.wad:YSCRIPT, line 10: Attempt to get invalid state Elsewhere from actor ModWanderer.\n",
	         "\034Gmod.wad:DECORATE, line 6: Attempt to get invalid state Nowhere from actor ModDecoWanderer.\n",
	         "\034Gmod.wad:DECORATE, line 9: Attempt to get invalid state Elsewhere from actor ModDecoWanderer.\n",
	     })
		EXPECT_NE(Printed.find(line), std::string::npos) << line << Printed;
	// A missing label is a warning and a stop, not an error.
	EXPECT_EQ(FScriptPosition::ErrorCounter, 0);
	PClassActor *cls = Actor("ModDecoWanderer");
	ASSERT_NE(cls, nullptr);
	ASSERT_EQ(cls->StateCount, 1);
	EXPECT_EQ(cls->StateArray[0].NextState, nullptr);
}

TEST_F(ModOnEngineArchiveTest, YScriptGotoOffsetErrorsNameTheStateThatHoldsTheGoto)
{
	Load("class ModRunaway : Actor\n"
	     "{\n"
	     "  states\n"
	     "  {\n"
	     "  Spawn:\n"
	     "    TNT1 A 1;\n" // 7
	     "    goto Spawn + 5;\n"
	     "  }\n"
	     "}\n",
	    "");
	EXPECT_NE(Printed.find("\034Gmod.wad:YSCRIPT, line 7: Attempt to get invalid state Spawn from actor ModRunaway.\n"),
	    std::string::npos)
	    << Printed;
	EXPECT_EQ(Printed.find("line 2: Attempt"), std::string::npos) << Printed;
	EXPECT_EQ(FScriptPosition::ErrorCounter, 1);
	EXPECT_NE(Error, "");
}

TEST_F(ModOnEngineArchiveTest, DecorateGotoOffsetErrorsNameTheStateThatHoldsTheGoto)
{
	Load("",
	    "actor ModDecoRunaway\n"
	    "{\n"
	    "  states\n"
	    "  {\n"
	    "  Spawn:\n"
	    "    TNT1 A 1\n" // 6
	    "    goto Spawn+5\n"
	    "  }\n"
	    "}\n");
	EXPECT_EQ(Error,
	    "Script error, \"mod.wad:DECORATE\" line 6:\nAttempt to get invalid state Spawn from actor ModDecoRunaway.\n");
}

} // namespace

namespace
{

// The engine's one playable class fits the test game's first room (256 by
// 256 units, 128 high) and can move in it; the archive's values are its
// own choice, so only the relations between them are checked.
TEST_F(YScriptEngineArchiveTest, TheEnginesPlayerClassFitsTheTestGamesFirstRoom)
{
	ASSERT_EQ(Error, "") << Printed;
	auto *cls = static_cast<PClassActor *>(PClass::FindClass("TestPlayer"));
	ASSERT_NE(cls, nullptr);
	ASSERT_TRUE(cls->InheritsFrom(PClass::FindClass("PlayerPawn")));
	EXPECT_STREQ(cls->DisplayName.GetChars(), "Test Player");

	const auto *pawn = static_cast<const APlayerPawn *>(GetDefaultByType(cls));
	const double roomsize = 256, roomheight = 128;
	EXPECT_GT(pawn->radius, 0);
	EXPECT_LT(pawn->radius * 2, roomsize);
	EXPECT_GT(pawn->Height, 0);
	EXPECT_LT(pawn->Height, roomheight);
	EXPECT_GT(pawn->ViewHeight, 0);
	EXPECT_LT(pawn->ViewHeight, pawn->Height);
	EXPECT_GT(pawn->Speed, 0);
	for (double move : {pawn->ForwardMove1, pawn->ForwardMove2, pawn->SideMove1, pawn->SideMove2})
		EXPECT_GT(move, 0);
	EXPECT_GT(pawn->JumpZ, 0);
	// It climbs the test game's steps, 16 high, but not onto its platform,
	// 32 above the hall around it.
	EXPECT_GE(pawn->MaxStepHeight, 16);
	EXPECT_LT(pawn->MaxStepHeight, 32);
	EXPECT_GT(pawn->health, pawn->RunHealth);
	EXPECT_GT(pawn->MaxHealth, pawn->RunHealth);
	EXPECT_EQ(pawn->ViewBob, 1);
	// A body: it blocks, can be hit, takes items and slides along walls.
	for (auto [flag, name] : {std::pair<uint32_t, const char *>{MF_SOLID, "SOLID"}, {MF_SHOOTABLE, "SHOOTABLE"},
	                          {MF_DROPOFF, "DROPOFF"}, {MF_PICKUP, "PICKUP"}})
		EXPECT_TRUE(pawn->flags & flag) << name;
	EXPECT_TRUE(pawn->flags2 & MF2_SLIDESONWALLS);
	// Its pictures are the test game's player sprite set.
	ASSERT_NE(pawn->SpawnState, nullptr);
	EXPECT_STREQ(sprites[pawn->SpawnState->sprite].name, "WAYF");
}

// The console's "loopsound" spawns this class and plays from it for as
// long as it exists: it must float and never leave its first state.
TEST_F(YScriptEngineArchiveTest, TheLoopingSpeakerFloatsAndStaysForEver)
{
	ASSERT_EQ(Error, "") << Printed;
	auto *cls = static_cast<PClassActor *>(PClass::FindClass("SpeakerIcon"));
	ASSERT_NE(cls, nullptr);
	ASSERT_TRUE(cls->InheritsFrom(RUNTIME_CLASS(AActor)));
	const auto *speaker = static_cast<const AActor *>(GetDefaultByType(cls));
	EXPECT_TRUE(speaker->flags & MF_NOGRAVITY);
	EXPECT_TRUE(speaker->flags & MF_NOBLOCKMAP);
	ASSERT_NE(speaker->SpawnState, nullptr);
	EXPECT_EQ(speaker->SpawnState->Tics, -1);
	EXPECT_STREQ(sprites[speaker->SpawnState->sprite].name, "TSPK");
}

} // namespace

namespace
{

// The bots' aim markers and test projectile: unseen, floating, outside the
// blockmap; the trace a missile that moves, so that the rocket check can
// fly it.
TEST_F(YScriptEngineArchiveTest, TheBotMarkersAndTraceAreUnseenFloatingActors)
{
	ASSERT_EQ(Error, "") << Printed;
	for (const char *name : {"CajunBodyNode", "CajunTrace"})
	{
		SCOPED_TRACE(name);
		auto *cls = static_cast<PClassActor *>(PClass::FindClass(name));
		ASSERT_NE(cls, nullptr);
		ASSERT_TRUE(cls->InheritsFrom(RUNTIME_CLASS(AActor)));
		const auto *marker = static_cast<const AActor *>(GetDefaultByType(cls));
		EXPECT_TRUE(marker->flags & MF_NOGRAVITY);
		EXPECT_TRUE(marker->flags & MF_NOBLOCKMAP);
		EXPECT_TRUE(marker->renderflags & RF_INVISIBLE);
		EXPECT_FALSE(marker->flags & MF_SOLID);
		ASSERT_NE(marker->SpawnState, nullptr);
		EXPECT_EQ(marker->SpawnState->Tics, -1);
	}
	const auto *trace = static_cast<const AActor *>(GetDefaultByType(PClass::FindClass("CajunTrace")));
	EXPECT_TRUE(trace->flags & MF_MISSILE);
	EXPECT_GT(trace->Speed, 0);
	EXPECT_GT(trace->radius, 0);
	EXPECT_LE(trace->radius, 8);
	EXPECT_GT(trace->Height, 0);
	EXPECT_LE(trace->Height, 16);
}

} // namespace
