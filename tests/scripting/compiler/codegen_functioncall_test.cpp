// Direct calls of known functions: the version test, argument matching
// (counts, defaults, named arguments, variable lists, references), the
// call sequence emitted, and the arguments a native receives.

#include <functional>
#include <string>
#include <vector>

#include "scripting/compiler/codegen_functioncall.h"
#include "scripting/compiler/codegen_namednode.h"
#include "scripting/vm/vmfunction.h"
#include "codegen_body_testing.h"

namespace
{

// What the recording native received, as text: "i5", "f2.5", "s..", "p".
std::vector<std::string> Received;

// The implementation behind every function MakeFunction builds. It clears Received on each call,
// so only the latest call's arguments remain, and encodes each argument by register type.
// std::to_string gives floats six decimals ("f2.500000"), strings and names arrive as "s" plus
// their text, and pointers as "p" or "null".
int Record(VMValue *param, TArray<VMValue> &, int numparam, VMReturn *rets, int numrets)
{
	Received.clear();
	for (int i = 0; i < numparam; ++i)
	{
		const VMValue &v = param[i];
		switch (v.Type)
		{
		case REGT_INT: Received.push_back("i" + std::to_string(v.i)); break;
		case REGT_FLOAT: Received.push_back("f" + std::to_string(v.f)); break;
		case REGT_STRING: Received.push_back("s" + std::string(v.s().GetChars())); break;
		default: Received.push_back(v.a == nullptr ? "null" : "p"); break;
		}
	}
	// Each requested return gets 10 plus its index, so a single result reads 10.
	for (int i = 0; i < numrets; ++i)
		rets[i].SetInt(10 + i);
	return numrets;
}

// An override: records like Record, then says it ran, and returns 99.
int RecordOverride(VMValue *param, TArray<VMValue> &defaults, int numparam, VMReturn *rets, int numrets)
{
	// Record clears the list first, so "override" is always the last entry; the returns are then
	// overwritten with 99.
	Record(param, defaults, numparam, rets, numrets);
	Received.push_back("override");
	for (int i = 0; i < numrets; ++i)
		rets[i].SetInt(99);
	return numrets;
}

// One declared parameter for MakeFunction; Flags carries bits such as VFLAG_Optional and VFLAG_Ref
// for that parameter.
struct FParam
{
	PType *Type; // null: a variable list from here
	const char *Name;
	uint32_t Flags;
};

class CallTest : public CodegenTest
{
protected:
	// A native function: its parameters with flags and names, its returns.
	PFunction *MakeFunction(const char *name, std::vector<FParam> params, std::vector<PType *> rets = {},
	    uint32_t flags = 0, PStruct *owner = nullptr)
	{
		// Every function made here runs Record as its native, so tests tell callees apart only
		// through RecordOverride or the results.
		auto *impl = new VMNativeFunction(Record, FName(name));
		auto *func = new PFunction(owner, FName(name));
		TArray<PType *> r, a;
		TArray<uint32_t> argflags;
		TArray<FName> argnames;
		for (PType *t : rets)
			r.Push(t);
		// Types, flags and names are pushed in parallel, one entry per parameter, with a null type
		// included for a variable list.
		for (const FParam &p : params)
		{
			a.Push(p.Type);
			argflags.Push(p.Flags);
			argnames.Push(FName(p.Name));
		}
		// A single variant, which tests reach as VariantList[0] to set flags, defaults and virtual
		// indexes.
		func->AddVariant(NewPrototype(r, a), argflags, argnames, impl, flags, 0);
		return func;
	}

	// Resolves a call in a fresh body; null and the messages when it failed.
	FxExpression *Resolve(FBody &body, FxExpression *call)
	{
		FxExpression *out = nullptr;
		// Resolves in the body's context, so settings the test put on body.Ctx or body.Func apply;
		// Messages keeps only this call's output.
		Messages = Printed([&] { out = call->Resolve(body.Ctx); });
		return out;
	}
	std::string Messages;
};

// self is null for a static call. Setting novirtual gives the form the Super cases use, which
// names its callee directly rather than going through the table.
FxVMFunctionCall *Call(PFunction *func, std::initializer_list<FxExpression *> args, FxExpression *self = nullptr,
    bool novirtual = false)
{
	TArray<FxExpression *> list = List(args);
	return new FxVMFunctionCall(self, func, list, Here, novirtual);
}

FxExpression *Named(const char *name, FxExpression *value)
{
	return new FxNamedNode(FName(name), value, Here);
}

std::string FirstMessage(const std::string &printed)
{
	auto messages = ParseMessages(printed);
	// Returns "(none)" when nothing was printed, else the first message as "kind: text", the form
	// the expectations spell.
	return messages.empty() ? "(none)" : messages[0].Kind + ": " + messages[0].Text;
}

// A function newer than the calling code is an error, worded differently when the code version is
// 2.0. A deprecated function warns only when the code is at least as new as the deprecation, so
// 3.6.9 code calls a function deprecated since 3.7 silently.
TEST_F(CallTest, VersionAndDeprecation)
{
	struct Case
	{
		const char *since;
		bool deprecated;
		const char *code; // the version of the calling code
		const char *message; // empty: silent
	} cases[] = {
		{"4.1", false, "4.0", "error: Thing not accessible to YScript version 4.0.0"},
		{"4.1", false, "2.0", "error: Thing not accessible to DECORATE"},
		{"4.0", false, "4.0", ""},
		{"3.7", true, "4.0", "warning: Accessing deprecated function Thing - deprecated since 3.7.0"},
		{"3.7", true, "3.7", "warning: Accessing deprecated function Thing - deprecated since 3.7.0"},
		{"3.7", true, "3.6.9", ""},
	};
	for (const Case &c : cases)
	{
		PFunction *func = MakeFunction("Thing", {});
		func->SinceVersion = c.since;
		if (c.deprecated)
			func->VariantList[0].VariantFlags |= VFLAG_Deprecated;
		FBody body;
		body.Ctx.Version = c.code;
		FxExpression *out = Resolve(body, Call(func, {}));
		// An empty expectation means nothing was printed at all.
		if (*c.message == 0)
			EXPECT_EQ(Messages, "") << c.since << " " << c.code;
		else
			EXPECT_EQ(FirstMessage(Messages), c.message) << c.since << " " << c.code;
		// Resolution fails exactly when the expected message is an error. The check reads the 'e'
		// of "error:", and an empty message starts with its terminator.
		EXPECT_EQ(out == nullptr, c.message[0] == 'e') << c.since << " " << c.code;
		delete out;
	}
}

// Each call must fail, and only its first message is compared.
TEST_F(CallTest, ResolveErrors)
{
	PFunction *method = MakeFunction("Method", {{NewPointer(RUNTIME_CLASS(DTestNode)), "self", 0}}, {}, VFLAG_Method);
	// Abc takes one required int and two optional ones, the shape the count and named-argument
	// cases need.
	PFunction *abc = MakeFunction("Abc", {{TypeSInt32, "a", 0}, {TypeSInt32, "b", VFLAG_Optional}, {TypeSInt32, "c", VFLAG_Optional}});
	// Va's only declared parameter is optional before the variable list, while Vr's is required.
	// The same named argument after one given value fails with a different message for each.
	PFunction *vararg = MakeFunction("Va", {{TypeSInt32, "a", VFLAG_Optional}, {nullptr, "", 0}});
	PFunction *varreq = MakeFunction("Vr", {{TypeSInt32, "a", 0}, {nullptr, "", 0}});
	// A reference parameter needs a modifiable value of its pointed-to type, so a constant and a
	// float register both fail.
	PFunction *ref = MakeFunction("Ref", {{NewPointer(TypeSInt32), "r", VFLAG_Ref}});
	PFunction *two = MakeFunction("Two", {{TypeSInt32, "a", 0}, {TypeSInt32, "b", 0}});
	struct Case
	{
		const char *what;
		FxExpression *call;
		const char *message;
	} cases[] = {
		{"method without self", Call(method, {}), "Call to non-static function without a self pointer"},
		{"no arguments", Call(abc, {}), "Insufficient arguments in call to Abc"},
		{"one of two required", Call(two, {Int(1)}), "Insufficient arguments in call to Two"},
		{"four arguments", Call(abc, {Int(1), Int(2), Int(3), Int(4)}), "Too many arguments in call to Abc"},
		{"named b after b", Call(abc, {Int(1), Int(2), Named("b", Int(3))}),
		    "Named argument b comes before current position in argument list."},
		{"named required", Call(abc, {Named("a", Int(1))}),
		    "Cannot use a named argument here - not all required arguments have been passed."},
		{"named unknown", Call(abc, {Int(1), Named("d", Int(1))}), "Named argument d not found."},
		{"named in varargs", Call(vararg, {Int(1), Named("x", Int(1))}),
		    "Cannot use a named argument in the varargs part of the parameter list."},
		{"named in varargs, last required", Call(varreq, {Int(1), Named("x", Int(1))}),
		    "Cannot use a named argument here - not all required arguments have been passed."},
		{"constant by reference", Call(ref, {Int(1)}), "Expression must be a modifiable value"},
		{"float by reference", Call(ref, {new FxRegisterLeaf(TypeFloat64, 0)}), "Type mismatch in reference argument Ref"},
	};
	for (const Case &c : cases)
	{
		FBody body;
		EXPECT_EQ(Resolve(body, c.call), nullptr) << c.what;
		EXPECT_EQ(FirstMessage(Messages), std::string("error: ") + c.message) << c.what;
	}
}

TEST_F(CallTest, EveryArgumentReportsItsErrors)
{
	PFunction *two = MakeFunction("Two", {{TypeSInt32, "a", 0}, {TypeSInt32, "b", 0}});
	FBody body;
	// Both string arguments are wrong for the int parameters. Each prints its own message, rather
	// than resolution stopping at the first.
	EXPECT_EQ(Resolve(body, Call(two, {new FxConstant(FString("x"), Here), new FxConstant(FString("y"), Here)})), nullptr);
	EXPECT_EQ(ParseMessages(Messages).size(), 2u) << Messages;
}

TEST_F(CallTest, ArgumentsArriveInTheCallee)
{
	PFunction *abc = MakeFunction("Abc", {{TypeSInt32, "a", 0}, {TypeSInt32, "b", VFLAG_Optional}, {TypeSInt32, "c", VFLAG_Optional}});
	VMFunction *impl = abc->VariantList[0].Impl;
	// DefaultArgs holds one value per parameter, the required a included, so b's default is the 5
	// at index 1 and c's the 7 at index 2.
	impl->DefaultArgs.Push(VMValue(0));
	impl->DefaultArgs.Push(VMValue(5));
	impl->DefaultArgs.Push(VMValue(7));
	// Every argument to Floats, the variable part included, arrives as a float.
	PFunction *floats = MakeFunction("Floats", {{TypeFloat64, "a", 0}, {nullptr, "", 0}});
	// With VFLAG_VarArg the list takes arguments of any type, each arriving as itself: an int, a
	// float, and a name as its text.
	PFunction *anything = MakeFunction("Anything", {{TypeSInt32, "a", 0}, {nullptr, "", 0}}, {}, VFLAG_VarArg);
	struct Case
	{
		const char *what;
		FxExpression *call;
		std::vector<std::string> received;
	} cases[] = {
		// b comes from the stored defaults as an inserted constant.
		{"Abc(1, c: 9)", Call(abc, {Int(1), Named("c", Int(9))}), {"i1", "i5", "i9"}},
		{"Abc(1, b: 4)", Call(abc, {Int(1), Named("b", Int(4))}), {"i1", "i4"}},
		// The first missing parameter is optional: the VM fills the rest.
		{"Abc(1)", Call(abc, {Int(1)}), {"i1"}},
		{"Floats(1, 2, 3)", Call(floats, {Int(1), Int(2), Int(3)}), {"f1.000000", "f2.000000", "f3.000000"}},
		// A name no other test spells otherwise: the name table keeps the
		// first spelling of each name for the process.
		{"Anything(1, 2.5, 'pebble')",
		    Call(anything, {Int(1), new FxConstant(2.5, Here), new FxConstant(FName("pebble"), Here)}),
		    {"i1", "f2.500000", "spebble"}},
	};
	for (const Case &c : cases)
	{
		FBody body;
		ASSERT_TRUE(body.Compile(Block({c.call}))) << c.what << body.Messages;
		// Cleared beforehand so that, if the native never runs, the comparison sees an empty list
		// rather than an earlier call's arguments.
		Received.clear();
		Execute(body.Impl, {}, REGT_INT, 0);
		EXPECT_EQ(Received, c.received) << c.what;
	}
}

TEST_F(CallTest, AnOptionalReferenceTakesNull)
{
	// The null constant is accepted for an optional reference and reaches the native as a null
	// pointer.
	PFunction *ref = MakeFunction("Ref", {{NewPointer(TypeSInt32), "r", VFLAG_Ref | VFLAG_Optional}});
	FBody body;
	ASSERT_TRUE(body.Compile(Block({Call(ref, {new FxConstant(Here)})}))) << body.Messages;
	Execute(body.Impl, {}, REGT_INT, 0);
	EXPECT_EQ(Received, std::vector<std::string>{"null"});

	// A variable goes by its address.
	FBody byaddress;
	auto *x = byaddress.Arg(TypeSInt32, "x");
	ASSERT_TRUE(byaddress.Compile(Block({Call(ref, {Use(x)})}))) << byaddress.Messages;
	// The first instruction passes x with the REGT_ADDROF bit set in its b operand, so the callee
	// gets the variable's address.
	EXPECT_EQ(byaddress.Build.Code[0].b & REGT_ADDROF, REGT_ADDROF);
}

// Each case checks the instruction sequence. A virtual method goes through the table unless it is
// called as novirtual, marked final, or given no slot. An action on an object passes three
// parameters, as ActionsPassTheCallersInvokerAndState spells out.
TEST_F(CallTest, CallForms)
{
	PClass *cls = RUNTIME_CLASS(DTestNode);
	PType *selftype = NewPointer(cls);
	// Builds a method on DTestNode taking only self and returning an int. vindex is its table
	// slot, with ~0u meaning none, and implflags go on the implementation, where VFLAG_Final is
	// set.
	auto method = [&](const char *name, uint32_t flags, unsigned vindex, uint32_t implflags = 0) {
		PFunction *f = MakeFunction(name, {{selftype, "self", 0}}, {TypeSInt32}, VFLAG_Method | flags, cls);
		f->VariantList[0].Impl->VirtualIndex = vindex;
		f->VariantList[0].Impl->VarFlags |= implflags;
		return f;
	};
	PFunction *plain = MakeFunction("Plain", {}, {TypeSInt32});
	PFunction *vec = MakeFunction("Vec", {}, {TypeVector3, TypeSInt32});
	PFunction *none = MakeFunction("None", {});
	struct Case
	{
		const char *what;
		FxExpression *call;
		std::vector<int> ops;
	} cases[] = {
		{"static", Call(plain, {}), {OP_CALL_K, OP_RESULT}},
		{"void", Call(none, {}), {OP_CALL_K}},
		{"vector result", Call(vec, {}), {OP_CALL_K, OP_RESULT}},
		{"virtual", Call(method("V", VFLAG_Virtual, 4), {}, new FxRegisterLeaf(selftype, 0)),
		    {OP_PARAM, OP_VTBL, OP_CALL, OP_RESULT}},
		{"no virtual (super)", Call(method("S", VFLAG_Virtual, 4), {}, new FxRegisterLeaf(selftype, 0), true),
		    {OP_PARAM, OP_CALL_K, OP_RESULT}},
		{"final", Call(method("F", VFLAG_Virtual, 4, VFLAG_Final), {}, new FxRegisterLeaf(selftype, 0)),
		    {OP_PARAM, OP_CALL_K, OP_RESULT}},
		{"not in the table", Call(method("N", 0, ~0u), {}, new FxRegisterLeaf(selftype, 0)),
		    {OP_PARAM, OP_CALL_K, OP_RESULT}},
		{"action on another object", Call(method("A", VFLAG_Action, ~0u), {}, new FxRegisterLeaf(selftype, 1)),
		    {OP_PARAM, OP_PARAM, OP_PARAM, OP_CALL_K, OP_RESULT}},
	};
	for (const Case &c : cases)
	{
		FBody body;
		// Claims pointer registers 0 and 1, the ones the self leaves of these cases name.
		body.Build.Registers[REGT_POINTER].Get(2);
		FxExpression *out = Resolve(body, c.call);
		ASSERT_NE(out, nullptr) << c.what << Messages;
		ExpEmit result = out->Emit(&body.Build);
		EXPECT_EQ(body.Ops(), c.ops) << c.what;
		// The call is the last instruction, or the one before it when an OP_RESULT follows.
		const VMOP &call = body.Build.Code[unsigned(c.ops.size() - (c.ops.back() == OP_RESULT ? 2 : 1))];
		// The call's c operand counts the results it fetches: one, or none for a void function.
		EXPECT_EQ(call.c, c.ops.back() == OP_RESULT ? 1 : 0) << c.what;
		if (c.ops.back() == OP_RESULT)
		{
			// The value comes back in the register the OP_RESULT names, spanning as many registers
			// as the result type needs.
			EXPECT_EQ(body.Build.Code.Last().c, result.RegNumber) << c.what;
			EXPECT_EQ(result.RegCount, out->ValueType->VmRegCount) << c.what;
		}
		// A table call loads the function with OP_VTBL, whose c is slot 4, and calls through the
		// register that instruction wrote.
		if (call.op == OP_CALL)
		{
			const VMOP &vtbl = body.Build.Code[unsigned(c.ops.size() - 3)];
			EXPECT_EQ(vtbl.c, 4) << c.what;
			EXPECT_EQ(call.a, vtbl.a) << c.what;
		}
		delete out;
	}
	// The vector result is three float registers.
	FBody body;
	FxExpression *out = Resolve(body, Call(vec, {}));
	out->Emit(&body.Build);
	EXPECT_EQ(body.Build.Code.Last().b, REGT_FLOAT | REGT_MULTIREG3);
	delete out;
}

TEST_F(CallTest, VirtualCallsDispatchThroughTheObjectsClass)
{
	PClass *base = RUNTIME_CLASS(DTestNode);
	PClass *derived = RUNTIME_CLASS(DTestNodeA);
	PType *selftype = NewPointer(base);
	// V takes self and an int, returns an int, and uses table slot 2.
	PFunction *v = MakeFunction("V", {{selftype, "self", 0}, {TypeSInt32, "a", 0}}, {TypeSInt32},
	    VFLAG_Method | VFLAG_Virtual, base);
	VMFunction *baseimpl = v->VariantList[0].Impl;
	baseimpl->VirtualIndex = 2;
	auto *overrideimpl = new VMNativeFunction(RecordOverride, FName("VOverride"));
	// The classes' real tables are copied aside and assigned back at the end of the test.
	const TArray<VMFunction *> savedbase = base->VirtualTable;
	const TArray<VMFunction *> savedderived = derived->VirtualTable;
	base->VirtualTable.Clear();
	derived->VirtualTable.Clear();
	// Slot 2 holds the base implementation in the base table and the override in the derived one;
	// the other slots stay null.
	for (int i = 0; i < 3; ++i)
	{
		base->VirtualTable.Push(i == 2 ? baseimpl : nullptr);
		derived->VirtualTable.Push(i == 2 ? static_cast<VMFunction *>(overrideimpl) : nullptr);
	}
	DTestNode *plainnode = new DTestNode;
	DTestNode *derivednode = new DTestNodeA;

	// As a statement (OP_CALL) and as the returned value (OP_TAIL).
	FBody called({TypeSInt32});
	auto *self = called.Arg(selftype, "self");
	// Storing the result in a local keeps the call from being the returned value, so it compiles
	// to OP_CALL rather than a tail call.
	auto *result = new FxLocalVariableDeclaration(TypeSInt32, FName("r"), Call(v, {Int(4)}, Use(self)), 0, Here);
	ASSERT_TRUE(called.Compile(Block({result, Return(new FxLocalVariable(result, Here))}))) << called.Messages;
	FBody tail({TypeSInt32});
	auto *tailself = tail.Arg(selftype, "self");
	ASSERT_TRUE(tail.Compile(Block({Return(Call(v, {Int(5)}, Use(tailself)))}))) << tail.Messages;
	const std::vector<int> calledops = called.Ops();
	EXPECT_NE(std::find(calledops.begin(), calledops.end(), OP_CALL), calledops.end());
	const std::vector<int> tailops = tail.Ops();
	EXPECT_NE(std::find(tailops.begin(), tailops.end(), OP_TAIL), tailops.end());

	struct Case
	{
		const char *what;
		FBody &body;
		DTestNode *node;
		int result;
		std::vector<std::string> received;
	} cases[] = {
		{"call on the base class", called, plainnode, 10, {"p", "i4"}},
		{"call on the derived class", called, derivednode, 99, {"p", "i4", "override"}},
		{"tail call on the base class", tail, plainnode, 10, {"p", "i5"}},
		{"tail call on the derived class", tail, derivednode, 99, {"p", "i5", "override"}},
	};
	for (const Case &c : cases)
	{
		Received.clear();
		// The base object runs Record, returning 10, and the derived one runs RecordOverride,
		// returning 99; the first received value is self, as "p".
		FOutcome out = c.body.Run({VMValue(static_cast<DObject *>(c.node))});
		EXPECT_FALSE(out.Aborted) << c.what << out.Printed;
		EXPECT_EQ(out.D, c.result) << c.what;
		EXPECT_EQ(Received, c.received) << c.what;
	}
	base->VirtualTable = savedbase;
	derived->VirtualTable = savedderived;
}

// An override declares no defaults of its own: a call through the table
// passes those of the declaration it names, vector components included.
// A call that names its callee leaves them to the VM.
TEST_F(CallTest, AVirtualCallPassesTheDefaultsItLeavesOut)
{
	PClass *base = RUNTIME_CLASS(DTestNode);
	PClass *derived = RUNTIME_CLASS(DTestNodeA);
	PType *selftype = NewPointer(base);
	PFunction *v = MakeFunction("VDefaults",
	    {{selftype, "self", 0}, {TypeSInt32, "a", 0}, {TypeSInt32, "b", VFLAG_Optional},
	        {TypeVector2, "c", VFLAG_Optional}, {TypeFloat64, "d", VFLAG_Optional}},
	    {TypeSInt32}, VFLAG_Method | VFLAG_Virtual, base);
	VMFunction *baseimpl = v->VariantList[0].Impl;
	baseimpl->VirtualIndex = 2;
	// DefaultArgs holds one cell per VM argument: self (an empty value), a, b, two cells for the
	// Vector2 c, then d. So b defaults to 5, c to (1.5, -2.0) and d to 0.25.
	for (VMValue cell : {VMValue(), VMValue(0), VMValue(5), VMValue(1.5), VMValue(-2.0), VMValue(0.25)})
		baseimpl->DefaultArgs.Push(cell);
	auto *overrideimpl = new VMNativeFunction(RecordOverride, FName("VDefaultsOverride"));
	const TArray<VMFunction *> savedbase = base->VirtualTable;
	const TArray<VMFunction *> savedderived = derived->VirtualTable;
	base->VirtualTable.Clear();
	derived->VirtualTable.Clear();
	for (int i = 0; i < 3; ++i)
	{
		base->VirtualTable.Push(i == 2 ? baseimpl : nullptr);
		derived->VirtualTable.Push(i == 2 ? static_cast<VMFunction *>(overrideimpl) : nullptr);
	}
	DTestNode *derivednode = new DTestNodeA;

	// Through the table the override receives every argument the call left out, filled from the
	// base's defaults. With V(4, d: 3) it gets i4, then i5, f1.5 and f-2.0 from the defaults, then
	// f3.000000, the int 3 converted for the float d.
	struct Case
	{
		const char *what;
		std::function<FxExpression *(FxExpression *self)> call;
		std::vector<std::string> received;
	} cases[] = {
		{"V(4)", [&](FxExpression *self) { return Call(v, {Int(4)}, self); },
		    {"p", "i4", "i5", "f1.500000", "f-2.000000", "f0.250000", "override"}},
		{"V(4, 6)", [&](FxExpression *self) { return Call(v, {Int(4), Int(6)}, self); },
		    {"p", "i4", "i6", "f1.500000", "f-2.000000", "f0.250000", "override"}},
		{"V(4, d: 3)", [&](FxExpression *self) { return Call(v, {Int(4), Named("d", Int(3))}, self); },
		    {"p", "i4", "i5", "f1.500000", "f-2.000000", "f3.000000", "override"}},
		{"Super.V(4)", [&](FxExpression *self) { return Call(v, {Int(4)}, self, true); }, {"p", "i4"}},
	};
	for (const Case &c : cases)
	{
		FBody body({TypeSInt32});
		auto *self = body.Arg(selftype, "self");
		ASSERT_TRUE(body.Compile(Block({Return(c.call(Use(self)))}))) << c.what << body.Messages;
		Received.clear();
		// Every case runs on the derived object, so a table call always reaches the override.
		FOutcome out = body.Run({VMValue(static_cast<DObject *>(derivednode))});
		EXPECT_FALSE(out.Aborted) << c.what << out.Printed;
		EXPECT_EQ(Received, c.received) << c.what;
	}
	base->VirtualTable = savedbase;
	derived->VirtualTable = savedderived;
}

TEST_F(CallTest, ActionsPassTheCallersInvokerAndState)
{
	PClass *cls = RUNTIME_CLASS(DTestNode);
	PType *selftype = NewPointer(cls);
	PFunction *action = MakeFunction("Act", {{selftype, "self", 0}, {selftype, "invoker", 0}, {TypeVoidPtr, "state", 0}},
	    {}, VFLAG_Method | VFLAG_Action, cls);
	FBody body;
	// The body counts three implicit arguments, matching the action's self, invoker and state.
	body.Build.ImplicitArgCount = 3;
	FxExpression *out = Resolve(body, Call(action, {}, new FxRegisterLeaf(selftype, 0)));
	ASSERT_NE(out, nullptr) << Messages;
	out->Emit(&body.Build);
	ASSERT_EQ(body.Ops(), (std::vector<int>{OP_PARAM, OP_PARAM, OP_PARAM, OP_CALL_K}));
	// The second and third parameters are the caller's own registers 1 and 2, the last passed as a
	// pointer. The call then passes 3 arguments.
	EXPECT_EQ(body.Build.Code[1].c, 1);
	EXPECT_EQ(body.Build.Code[2].c, 2);
	EXPECT_EQ(body.Build.Code[2].b, REGT_POINTER);
	EXPECT_EQ(body.Build.Code[3].b, 3);
	delete out;
}

TEST_F(CallTest, ScopeCheckedAtRunTimeForVirtualScopeCallees)
{
	PClass *cls = RUNTIME_CLASS(DTestNode); // a class of plain data
	PType *selftype = NewPointer(cls);
	PFunction *vs = MakeFunction("Vs", {{selftype, "self", 0}}, {}, VFLAG_Method | VFLAG_VirtualScope, cls);
	FBody body;
	// The calling body is marked as ui code, so a callee with VFLAG_VirtualScope gets an OP_SCOPE
	// check before its parameters.
	body.Func->VariantList[0].VariantFlags |= VFLAG_UI;
	FxExpression *out = Resolve(body, Call(vs, {}, new FxRegisterLeaf(selftype, 0)));
	ASSERT_NE(out, nullptr) << Messages;
	out->Emit(&body.Build);
	ASSERT_EQ(body.Ops(), (std::vector<int>{OP_SCOPE, OP_PARAM, OP_CALL_K}));
	EXPECT_EQ(body.Build.Code[0].b, 1 + 1); // the ui side, plus one
	// The check's c operand indexes the address constant holding the callee's implementation.
	EXPECT_EQ(body.Build.AddressConstants[body.Build.Code[0].c], vs->VariantList[0].Impl);
	delete out;

	// At run time the object's own class decides: a play subclass refuses
	// the ui caller before the callee runs.
	FBody run;
	run.Func->VariantList[0].VariantFlags |= VFLAG_UI;
	auto *self = run.Arg(selftype, "self");
	ASSERT_TRUE(run.Compile(Block({Call(vs, {}, Use(self))}))) << run.Messages;
	PClass *playclass = RUNTIME_CLASS(DTestNodeA);
	const auto savedflags = playclass->ObjFlags;
	// Sets the flag on DTestNodeA for these runs; the saved flags go back right after the refused
	// call.
	playclass->ObjFlags |= 0x10000;
	DTestNode *datanode = new DTestNode;
	DTestNode *playnode = new DTestNodeA;
	Received.clear();
	// A plain DTestNode passes the check, and the callee records its self.
	FOutcome allowed = run.Run({VMValue(datanode)});
	EXPECT_FALSE(allowed.Aborted) << allowed.Printed;
	EXPECT_EQ(Received, std::vector<std::string>{"p"});
	Received.clear();
	FOutcome refused = run.Run({VMValue(playnode)});
	playclass->ObjFlags = savedflags;
	EXPECT_TRUE(refused.Aborted);
	EXPECT_NE(refused.Printed.find("Cannot call play function"), std::string::npos) << refused.Printed;
	EXPECT_NE(refused.Printed.find("from ui context"), std::string::npos) << refused.Printed;
	// The refusal comes before the callee runs, so nothing was recorded.
	EXPECT_TRUE(Received.empty());
}

TEST_F(CallTest, ReturnedCallsAreTailCalls)
{
	PFunction *plain = MakeFunction("Plain", {{TypeSInt32, "a", 0}}, {TypeSInt32});
	FBody body({TypeSInt32});
	ASSERT_TRUE(body.Compile(Block({Return(Call(plain, {Int(3)}))}))) << body.Messages;
	// A returned call ends the body with OP_TAIL_K and no OP_RET; its b operand counts the one
	// argument passed.
	EXPECT_EQ(body.Ops(), (std::vector<int>{OP_PARAM, OP_TAIL_K}));
	EXPECT_EQ(body.Build.Code[1].b, 1);
	Received.clear();
	// The callee's result, 10 from Record, is what the body returns.
	EXPECT_EQ(Execute(body.Impl, {}, REGT_INT).D, 10);
	EXPECT_EQ(Received, std::vector<std::string>{"i3"});
}

TEST_F(CallTest, NoTailCallWhileTheFrameHoldsLocals)
{
	PFunction *plain = MakeFunction("Plain", {{TypeSInt32, "a", 0}}, {TypeSInt32});
	FBody body({TypeSInt32});
	// As the build list sets it up for a body with locals in the extra space.
	body.Build.FramePointer = ExpEmit(&body.Build, REGT_POINTER);
	body.Build.FramePointer.Fixed = true;
	// With a fixed frame pointer the locals would go away with a tail call. The call is therefore
	// a plain OP_CALL_K followed by OP_RET, still giving 10.
	ASSERT_TRUE(body.Compile(Block({Return(Call(plain, {Int(3)}))}))) << body.Messages;
	const std::vector<int> ops = body.Ops();
	EXPECT_EQ(std::count(ops.begin(), ops.end(), OP_TAIL_K), 0);
	EXPECT_EQ(std::count(ops.begin(), ops.end(), OP_CALL_K), 1);
	EXPECT_EQ(ops.back(), OP_RET);
	EXPECT_EQ(Execute(body.Impl, {}, REGT_INT).D, 10);
}

TEST_F(CallTest, SeveralResults)
{
	PFunction *three = MakeFunction("Three", {}, {TypeSInt32, TypeSInt32, TypeSInt32});
	FBody body;
	auto *call = static_cast<FxVMFunctionCall *>(Resolve(body, Call(three, {})));
	ASSERT_NE(call, nullptr) << Messages;
	// Asking for two of the three results fetches two, and the call's c operand says 2.
	call->WantedResults = 2;
	ExpEmit result = call->Emit(&body.Build);
	EXPECT_EQ(body.Ops(), (std::vector<int>{OP_CALL_K, OP_RESULT, OP_RESULT}));
	EXPECT_EQ(body.Build.Code[0].c, 2);
	// With several results the values go in ResultRegisters, each in its own register, and the
	// returned emit is empty.
	EXPECT_EQ(result.RegType, REGT_NIL);
	ASSERT_EQ(call->ResultRegisters.Size(), 2u);
	EXPECT_NE(call->ResultRegisters[0].RegNumber, call->ResultRegisters[1].RegNumber);
	delete call;
}

TEST_F(CallTest, DirectFunction)
{
	// The calling code's version, below Newer's 4.5.
	VersionInfo ver;
	ver = "4.0";
	PFunction *noargs = MakeFunction("NoArgs", {});
	PFunction *optional = MakeFunction("Optional", {{TypeSInt32, "a", VFLAG_Optional}});
	PFunction *required = MakeFunction("Required", {{TypeSInt32, "a", 0}});
	PFunction *newer = MakeFunction("Newer", {});
	newer->SinceVersion = "4.5";
	PFunction *virt = MakeFunction("Virt", {}, {}, VFLAG_Virtual);
	struct Case
	{
		PFunction *func;
		bool direct;
	} cases[] = {{noargs, true}, {optional, true}, {required, false}, {newer, false}, {virt, false}};
	// GetDirectFunction gives the implementation only when the call passes no arguments to a
	// function that needs none, and the function is visible to the version and not virtual.
	// Required, Newer and Virt give null.
	for (const Case &c : cases)
	{
		FxVMFunctionCall *call = Call(c.func, {});
		VMFunction *direct = nullptr;
		// Printed swallows whatever the version check prints.
		Printed([&] { direct = call->GetDirectFunction(ver); });
		EXPECT_EQ(direct, c.direct ? c.func->VariantList[0].Impl : nullptr) << c.func->Ident.GetChars();
		delete call;
	}
	// Even Optional gives null once an argument is passed.
	FxVMFunctionCall *witharg = Call(optional, {Int(1)});
	EXPECT_EQ(witharg->GetDirectFunction(ver), nullptr);
	delete witharg;
}

} // namespace
