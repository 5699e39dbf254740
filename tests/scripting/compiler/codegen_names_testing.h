#pragma once
// A class world built in code for name and call resolution: a declared
// chain Low : Mid : Base below the native test node, a ui class, an
// abstract class, an actor class, a plain struct, two namespaces with
// globals, and methods of every kind.

#include <memory>
#include <string>

#include "objects/dobjtype.h"
#include "objects/namespaces.h"
#include "objects/symbols.h"
#include "objects/varflags.h"
#include "scripting/vm/vmfunction.h"
#include "../../support/state_table_driver.h"
#include "codegen_body_testing.h"

// The world is one per program, not one per file: the files of a folder
// are compiled a few at a time as one, and a second world would find its
// class names taken by the first.
namespace codegennames
{

inline int NamesGlobalInt = 41;
inline int NamesGlobalReadOnly = 9;

// What the natives of the world return: 1000 plus their tag.
inline int WorldNative(VMValue *, TArray<VMValue> &, int, VMReturn *ret, int numret)
{
	if (numret > 0)
		ret[0].SetInt(1000);
	return numret > 0 ? 1 : 0;
}

struct FNamesWorld
{
	PClass *Base, *Mid, *Low, *Other, *Ui, *Abstract;
	PClassActor *Actor;
	PStruct *Plain;
	PNamespace *Engine; // file 0
	PNamespace *Mod;    // file 2, over the engine's
	PField *BaseField, *MidField, *LowField, *Private, *Protected, *Deprecated, *Versioned, *OtherField;
	PFunction *Virtual, *NonVirtual, *Static, *Action, *ReadOnlyMethod, *PlainStatic, *PlainMethod, *RandomMethod;

	static PFunction *Method(PStruct *owner, const char *name, uint32_t flags, PType *ret = TypeSInt32)
	{
		auto *func = new PFunction(owner, FName(name));
		TArray<PType *> rets, args;
		TArray<uint32_t> argflags;
		TArray<FName> argnames;
		if (ret != nullptr)
			rets.Push(ret);
		if (flags & VFLAG_Method)
		{
			args.Push(NewPointer(owner));
			argflags.Push(VFLAG_Implicit);
			argnames.Push(NAME_self);
		}
		func->AddVariant(NewPrototype(rets, args), argflags, argnames, new VMNativeFunction(WorldNative, FName(name)),
		    flags, 1);
		if (flags & VFLAG_Method)
			func->VariantList[0].SelfStruct = owner;
		owner->TypeSymbols.AddSymbol(func);
		return func;
	}

	static PClass *Declared(PClass *parent, const char *name)
	{
		PClass *cls = parent->CreateDerivedClass(FName(name), parent->Size);
		cls->DefinedInScript = true;
		return cls;
	}

	FNamesWorld()
	{
		Base = Declared(RUNTIME_CLASS(DTestNode), "NamesBase");
		Mid = Declared(Base, "NamesMid");
		Low = Declared(Mid, "NamesLow");
		Other = Declared(RUNTIME_CLASS(DTestNode), "NamesOther");
		Ui = Declared(RUNTIME_CLASS(DTestNode), "NamesUi");
		Ui->ObjFlags |= ObjUiScope;
		Abstract = Declared(RUNTIME_CLASS(DTestNode), "NamesAbstract");
		Abstract->ObjFlags |= ObjAbstract;
		EnsureActorClasses();
		Actor = NewActorClass(RootActorClass(), "NamesActor");

		BaseField = Base->AddField(FName("baseField"), TypeSInt32);
		Private = Base->AddField(FName("hushNumber"), TypeSInt32, VFLAG_Private);
		Protected = Base->AddField(FName("guarded"), TypeSInt32, VFLAG_Protected);
		Deprecated = Base->AddField(FName("oldField"), TypeSInt32, VFLAG_Deprecated);
		Deprecated->SinceVersion = "3.5";
		Versioned = Base->AddField(FName("newField"), TypeSInt32);
		Versioned->SinceVersion = "4.5";
		Base->TypeSymbols.AddSymbol(new PSymbolConstNumeric(FName("BaseConst"), TypeSInt32, 70));
		MidField = Mid->AddField(FName("midField"), TypeFloat64);
		Mid->TypeSymbols.AddSymbol(new PSymbolConstNumeric(FName("MidConst"), TypeSInt32, 71));
		LowField = Low->AddField(FName("lowField"), TypeSInt32);
		OtherField = Other->AddField(FName("otherField"), TypeSInt32);

		Plain = NewStruct(FName("NamesPlain"), nullptr);
		Plain->AddField(FName("plainField"), TypeSInt32);
		Plain->TypeSymbols.AddSymbol(new PSymbolConstNumeric(FName("PlainConst"), TypeSInt32, 72));

		Virtual = Method(Base, "Wiggle", VFLAG_Method | VFLAG_Virtual);
		NonVirtual = Method(Base, "Plain", VFLAG_Method);
		Static = Method(Base, "Helper", 0);
		Action = Method(Base, "Act", VFLAG_Method | VFLAG_Action);
		Action->VariantList[0].UsageFlags = 3;
		ReadOnlyMethod = Method(Plain, "Peek", VFLAG_Method | VFLAG_ReadOnly);
		PlainMethod = Method(Plain, "Poke", VFLAG_Method);
		PlainStatic = Method(Plain, "Make", 0);
		RandomMethod = Method(Mid, "Random", VFLAG_Method);

		Engine = new PNamespace(0, Namespaces.RootNamespace);
		Mod = new PNamespace(2, Engine);
		// The world outlives every test's collection.
		Engine->ObjFlags |= ObjFixed;
		Mod->ObjFlags |= ObjFixed;
		for (PStruct *type : {static_cast<PStruct *>(Base), static_cast<PStruct *>(Mid), static_cast<PStruct *>(Low),
		         static_cast<PStruct *>(Other), static_cast<PStruct *>(Ui), static_cast<PStruct *>(Abstract),
		         static_cast<PStruct *>(Actor), Plain})
			Engine->NamespaceSymbols.AddSymbol(new PSymbolType(type->TypeIdent, type));
		Engine->NamespaceSymbols.AddSymbol(new PSymbolType(FName("TestNode"), RUNTIME_CLASS(DTestNode)));
		Engine->NamespaceSymbols.AddSymbol(new PSymbolConstNumeric(FName("GlobalConst"), TypeSInt32, 73));
		Engine->NamespaceSymbols.AddSymbol(
		    new PField(FName("globalInt"), TypeSInt32, VFLAG_Static, reinterpret_cast<uintptr_t>(&NamesGlobalInt)));
		Engine->NamespaceSymbols.AddSymbol(new PField(FName("globalFixed"), TypeSInt32,
		    VFLAG_Static | VFLAG_ReadOnly | VFLAG_Internal, reinterpret_cast<uintptr_t>(&NamesGlobalReadOnly)));
		auto *future = new PField(FName("globalFuture"), TypeSInt32, VFLAG_Static, reinterpret_cast<uintptr_t>(&NamesGlobalInt));
		future->SinceVersion = "9.0";
		Engine->NamespaceSymbols.AddSymbol(future);
		Engine->NamespaceSymbols.AddSymbol(new PSymbolVMFunction(FName("globalThing")));
		Mod->NamespaceSymbols.AddSymbol(new PSymbolConstNumeric(FName("ModConst"), TypeSInt32, 74));
	}
};

// Built on first use, and again when a restart of the class system has
// taken the last one's classes away.
inline FNamesWorld &World()
{
	static std::unique_ptr<FNamesWorld> world;
	if (world == nullptr || PClass::FindClass("NamesBase") != world->Base)
		world = std::make_unique<FNamesWorld>();
	return *world;
}

} // namespace codegennames

namespace
{

using codegennames::FNamesWorld;
using codegennames::NamesGlobalInt;
using codegennames::NamesGlobalReadOnly;
using codegennames::World;
using codegennames::WorldNative;

// A function body of a class: a method of self class selfcls (none for a
// static function), compiled as code of the class cls.
struct FClassBody : FBody
{
	FClassBody(PStruct *cls, PStruct *selfcls, std::vector<PType *> rets = {TypeSInt32}) : FBody(rets)
	{
		Ctx.Class = cls;
		Ctx.CurrentNamespace = World().Mod;
		Func->OwnerStruct = cls;
		Func->VariantList[0].UsageFlags = 1;
		if (selfcls != nullptr)
		{
			Func->VariantList[0].SelfStruct = selfcls;
			Func->VariantList[0].VariantFlags |= VFLAG_Method;
			Arg(NewPointer(selfcls), "self");
		}
	}
};

// Resolves x and reports what came of it: the node kind, or the first
// message's text when it failed.
struct FResolution
{
	FxExpression *Node = nullptr;
	std::string Printed;
	std::string FirstText() const
	{
		auto messages = ParseMessages(Printed);
		return messages.empty() ? std::string() : messages[0].Text;
	}
};

inline FResolution ResolveIn(FCompileContext &ctx, FxExpression *x)
{
	FResolution out;
	testing::internal::CaptureStdout();
	out.Node = x->Resolve(ctx);
	out.Printed = testing::internal::GetCapturedStdout();
	return out;
}

} // namespace
