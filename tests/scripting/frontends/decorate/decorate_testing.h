#pragma once
// Helpers of the DECORATE reader's tests: a text dump of expression trees
// and the text of the fatal error a piece of script stops with.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <initializer_list>
#include <vector>

#include "core/i_error.h"
#include "objects/namespaces.h"
#include "objects/symbols.h"
#include "objects/varflags.h"
#include "playsim/actor.h"
#include "scripting/frontends/thingdef_properties.h"
#include "scripting/vm/vmfunction.h"
#include "support/state_table_driver.h"
#include "core/sc_man.h"
#include "scripting/compiler/codegen_arithmetic.h"
#include "scripting/compiler/codegen_arrayelement.h"
#include "scripting/compiler/codegen_assign.h"
#include "scripting/compiler/codegen_builtins.h"
#include "scripting/compiler/codegen_constant.h"
#include "scripting/compiler/codegen_conversions.h"
#include "scripting/compiler/codegen_functioncall.h"
#include "scripting/compiler/codegen_logical.h"
#include "scripting/compiler/codegen_calls.h"
#include "scripting/compiler/codegen_identifier.h"
#include "scripting/compiler/codegen_states.h"
#include "scripting/compiler/codegen_statements.h"
#include "scripting/compiler/codegen_unary.h"
#include "scripting/frontends/decorate/thingdef_decorate.h"

// A compact dump: kind names with their operands in parentheses, constants
// by value, operators by their text.
inline std::string DumpExpression(const FxExpression *x);

namespace decorate_testing
{

inline std::string OperatorText(int op)
{
	if (op > ' ' && op < 256)
		return std::string(1, char(op));
	std::string name = FScanner::TokenName(op).GetChars();
	return name.size() > 2 ? name.substr(1, name.size() - 2) : name;
}

inline std::string List(const char *head, const TArray<FxExpression *> &items)
{
	std::string out = std::string(head) + "(";
	for (unsigned i = 0; i < items.Size(); i++)
		out += (i > 0 ? ", " : "") + DumpExpression(items[i]);
	return out + ")";
}

inline std::string Constant(const FxConstant *c)
{
	const ExpVal v = c->GetValue();
	if (v.Type == TypeBool)
		return v.Int ? "true" : "false";
	if (v.Type == TypeSInt32)
		return std::to_string(v.Int);
	if (v.Type == TypeFloat64)
	{
		char text[32];
		snprintf(text, sizeof(text), "%g", v.Float);
		return std::string(text) + "f";
	}
	if (v.Type == TypeName)
		return std::string("'") + FName(ENamedName(v.Int)).GetChars() + "'";
	if (v.Type == TypeState)
		return v.pointer == nullptr ? "nullstate" : "state";
	if (v.Type == TypeStateLabel)
		return "label" + std::to_string(v.Int);
	if (v.Type == TypeColor)
		return "color" + std::to_string(v.Int);
	return "const";
}

} // namespace decorate_testing

inline std::string DumpExpression(const FxExpression *x)
{
	using namespace decorate_testing;
	if (x == nullptr)
		return "null";
	switch (x->Kind)
	{
	case EFX_Constant:
		return Constant(static_cast<const FxConstant *>(x));
	case EFX_Binary: {
		auto *b = static_cast<const FxBinary *>(x);
		return "(" + DumpExpression(b->Left) + " " + OperatorText(b->Operator) + " " + DumpExpression(b->Right) + ")";
	}
	case EFX_BinaryLogical: {
		auto *b = static_cast<const FxBinaryLogical *>(x);
		return "(" + DumpExpression(b->Left) + " " + OperatorText(b->Operator) + " " + DumpExpression(b->Right) + ")";
	}
	case EFX_Conditional: {
		auto *c = static_cast<const FxConditional *>(x);
		return "(" + DumpExpression(c->Condition) + " ? " + DumpExpression(c->TrueValue) + " : " +
		       DumpExpression(c->FalseValue) + ")";
	}
	case EFX_Assign: {
		auto *a = static_cast<const FxAssign *>(x);
		return "(" + DumpExpression(a->Destination) + (a->IsCompound ? " op= " : " = ") + DumpExpression(a->Source) +
		       ")";
	}
	case EFX_AssignSelf:
		return "self";
	case EFX_PlusSign:
	case EFX_MinusSign:
	case EFX_UnaryNotBitwise:
	case EFX_UnaryNotBoolean: {
		const char *ops[] = {"+", "-", "~", "!"};
		auto *u = static_cast<const FxUnaryOperator *>(x);
		return ops[x->Kind - EFX_PlusSign] + DumpExpression(u->Operand);
	}
	case EFX_PreIncrDecr: {
		auto *p = static_cast<const FxPreIncrDecr *>(x);
		return OperatorText(p->Operator) + DumpExpression(p->Operand);
	}
	case EFX_PostIncrDecr: {
		auto *p = static_cast<const FxPostIncrDecr *>(x);
		return DumpExpression(p->Operand) + OperatorText(p->Operator);
	}
	case EFX_ArrayElement: {
		auto *a = static_cast<const FxArrayElement *>(x);
		return DumpExpression(a->Array) + "[" + DumpExpression(a->index) + "]";
	}
	case EFX_Identifier:
		return static_cast<const FxIdentifier *>(x)->Identifier.GetChars();
	case EFX_FunctionCall: {
		auto *f = static_cast<const FxFunctionCall *>(x);
		return List((std::string("call ") + f->MethodName.GetChars()).c_str(), f->ArgList);
	}
	case EFX_BoolCast:
		return "bool(" + DumpExpression(static_cast<const FxConversion *>(x)->Operand) + ")";
	case EFX_IntCast:
		return "int(" + DumpExpression(static_cast<const FxConversion *>(x)->Operand) + ")";
	case EFX_FloatCast:
		return "float(" + DumpExpression(static_cast<const FxConversion *>(x)->Operand) + ")";
	case EFX_Abs:
		return "abs(" + DumpExpression(static_cast<const FxAbs *>(x)->Operand) + ")";
	case EFX_ATan2: {
		auto *a = static_cast<const FxATan2 *>(x);
		return "atan2(" + DumpExpression(a->YValue) + ", " + DumpExpression(a->XValue) + ")";
	}
	case EFX_MinMax: {
		auto *m = static_cast<const FxMinMax *>(x);
		return List(m->Which == NAME_Min ? "min" : "max", m->Choices);
	}
	case EFX_Random:
	case EFX_FRandom: {
		auto *r = static_cast<const FxRandom *>(x);
		return std::string(x->Kind == EFX_Random ? "random" : "frandom") + "(" + DumpExpression(r->MinValue) + ", " +
		       DumpExpression(r->MaxValue) + ")";
	}
	case EFX_Random2:
		return "random2(" + DumpExpression(static_cast<const FxRandom2 *>(x)->Mask) + ")";
	case EFX_RandomPick:
		return List("pick", static_cast<const FxRandomPick *>(x)->Choices);
	case EFX_MultiNameState: {
		std::string out = "label";
		for (FName n : static_cast<const FxMultiNameState *>(x)->Names)
			out += std::string(" ") + n.GetChars();
		return "[" + out + "]";
	}
	case EFX_RuntimeStateIndex:
		return "stateindex(" + DumpExpression(static_cast<const FxRuntimeStateIndex *>(x)->Index) + ")";
	case EFX_StateByIndex:
		return "state#" + std::to_string(static_cast<const FxStateByIndex *>(x)->StateNumber);
	case EFX_VMFunctionCall: {
		auto *c = static_cast<const FxVMFunctionCall *>(x);
		return List((std::string("vmcall ") + c->Function->Ident.GetChars()).c_str(), c->ArgList);
	}
	case EFX_ReturnStatement: {
		auto *r = static_cast<const FxReturnStatement *>(x);
		return List("return", r->Values);
	}
	default:
		return "kind" + std::to_string(int(x->Kind));
	}
}

// The message of the error that stops the call (a script error stops
// start-up), or "" when it raises none.
inline std::string FatalErrorOf(const std::function<void()> &call)
{
	try
	{
		call();
	}
	catch (const CRecoverableError &err)
	{
		return err.GetMessage();
	}
	return "";
}

// Opens the text as the script "test". Every position taken from the
// scanner shares one name that lives as long as the program, so that nodes
// left behind by a script error hold no memory of their own.
inline void OpenTestScript(FScanner &sc, const char *text)
{
	static const FString *const name = new FString("test");
	sc.OpenString("test", text);
	sc.ScriptName = *name;
}

// Reads the text as one DECORATE text "test" (or of the given name) into
// the namespace; returns what it printed. Errors pass on.
std::string ReadDecorate(const char *text, PNamespace *ns, const char *scriptname = nullptr);

// The fatal script error's text for "test" at a line, as the scanner words it.
inline std::string ScriptErrorText(int line, const std::string &message)
{
	return "Script error, \"test\" line " + std::to_string(line) + ":\n" + message + "\n";
}

// One parameter of a test function; a null type starts a variable list.
struct FTestParam
{
	PType *Type;
	uint32_t Flags = 0;
};

inline int DoNothingNative(VMValue *, TArray<VMValue> &, int, VMReturn *, int)
{
	return 0;
}

// An action function of the class (self, invoker and state first), or a
// plain one with flags 0, declared the way a script would declare it.
inline PFunction *AddTestFunction(PClass *owner, const char *name, std::initializer_list<FTestParam> params,
    uint32_t flags = VFLAG_Action | VFLAG_Method, VMNativeCall native = DoNothingNative)
{
	auto *func = new PFunction(owner, FName(name));
	TArray<PType *> rets, args;
	TArray<uint32_t> argflags;
	TArray<FName> argnames;
	const int implicit = (flags & VFLAG_Action) ? 3 : (flags & VFLAG_Method) ? 1 : 0;
	for (int i = 0; i < implicit; i++)
	{
		args.Push(NewPointer(owner));
		argflags.Push(VFLAG_Implicit);
		argnames.Push(NAME_None);
	}
	for (const FTestParam &p : params)
	{
		args.Push(p.Type);
		argflags.Push(p.Flags);
		argnames.Push(NAME_None);
	}
	func->AddVariant(NewPrototype(rets, args), argflags, argnames, new VMNativeFunction(native, FName(name)),
	    flags, 0);
	owner->TypeSymbols.ReplaceSymbol(func);
	return func;
}

// A new actor class below the root with defaults, and the root's line-
// special caller declared once.
inline PClassActor *NewDecorateTestClass(const char *stem)
{
	EnsureActorClasses();
	GiveNativeActorClassesDefaults();
	PClassActor *root = RootActorClass();
	if (root->TypeSymbols.FindSymbol(FName("A_CallSpecial"), false) == nullptr)
	{
		const uint32_t opt = VFLAG_Optional;
		AddTestFunction(root, "A_CallSpecial",
		    {{TypeSInt32}, {TypeSInt32, opt}, {TypeSInt32, opt}, {TypeSInt32, opt}, {TypeSInt32, opt}, {TypeSInt32, opt}});
	}
	PClassActor *cls = NewActorClass(root, stem);
	if (cls->DefaultInstance == nullptr)
		cls->InitializeDefaults();
	return cls;
}

// A parse context for cls, as an actor header sets one up.
inline void StartTestBaggage(Baggage &bag, PClassActor *cls)
{
	bag.Namespace = Namespaces.NewNamespace(0);
	bag.DefinedClass = cls;
	bag.IsDecorate = true;
	bag.Version = {2, 0, 0};
	bag.StateBuilder.MakeStateDefines(static_cast<PClassActor *>(cls->Parent));
}

inline std::string ReadDecorate(const char *text, PNamespace *ns, const char *scriptname)
{
	FScanner sc;
	OpenTestScript(sc, text);
	if (scriptname != nullptr)
		sc.ScriptName = scriptname;
	testing::internal::CaptureStdout();
	try
	{
		ParseDecorate(sc, ns);
	}
	catch (...)
	{
		testing::internal::GetCapturedStdout();
		throw;
	}
	return testing::internal::GetCapturedStdout();
}
