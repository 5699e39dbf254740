/*
 * Queues script function bodies and compiles them into script functions later. AddFunction either
 * returns the function that a forwarding body names, or makes an empty VMScriptFunction, links it
 * to the symbol's first variant and records what the compile needs. Build walks the queue once.
 * For each item, BuildItem declares the arguments in registers, resolves the body, adds a trailing
 * return when the body may fall off its end, emits the code and can append a listing to
 * disasm.txt. Build then turns strict errors off, empties the queue and frees the expression node
 * arena.
 */
#include "scripting/vm/vmbuildlist.h"

#include <cerrno>
#include <cstring>

#include "console/c_console.h"
#include "core/i_error.h"
#include "objects/dargs.h"
#include "objects/symbols.h"
#include "objects/types.h"
#include "scripting/compiler/codegen.h"
#include "scripting/compiler/codegen_locals.h"
#include "scripting/compiler/codegen_statements.h"
#include "scripting/vm/vmbuilder.h"
#include "scripting/vm/vmdisasm.h"
#include "scripting/vm/vmfunction.h"

FFunctionBuildList FunctionBuildList;

namespace
{

// An out argument is passed as its address.
bool IsOutArgument(const PFunction::Variant &variant, unsigned i)
{
	// ArgFlagList may be shorter than the argument list. An argument past its end has no flags, so
	// it is passed by value.
	return i < variant.ArgFlagList.Size() && (variant.ArgFlagList[i] & VFLAG_Out);
}

// Arguments take the lowest registers of their sets, in prototype order, so
// that the caller's parameters land in them.
void DeclareArguments(FCompileContext &ctx, VMFunctionBuilder &build, const PFunction::Variant &variant)
{
	// Without a prototype there are no argument types, so no registers are taken.
	if (variant.Prototype == nullptr)
		return;
	const TArray<PType *> &types = variant.Prototype->ArgTypes;
	for (unsigned i = 0; i < types.Size(); ++i)
	{
		PType *type = types[i];
		// Missing flags default to 0 and missing names to NAME_None, so the flag and name lists
		// may be shorter than the type list.
		const uint32_t flags = i < variant.ArgFlagList.Size() ? variant.ArgFlagList[i] : 0;
		const FName name = i < variant.ArgNameList.Size() ? variant.ArgNameList[i] : FName(NAME_None);
		auto *local = new FxLocalVariableDeclaration(type, name, nullptr, int(flags), FScriptPosition(FString(), 0));
		// An out argument takes one pointer register whatever its type, because the caller passes
		// its address. Any other argument takes VmRegCount consecutive registers of its own set.
		if (IsOutArgument(variant, i))
			local->SetReg(ExpEmit(build.Registers[REGT_POINTER].Get(1), REGT_POINTER));
		else
			local->SetReg(ExpEmit(build.Registers[type->VmRegKind].Get(type->VmRegCount), type->VmRegKind));
		// The declarations are pushed in prototype order, matching the order in which the
		// registers were just taken.
		ctx.FunctionArgs.Push(local);
	}
}

// A front end reports a parameter type that has no register set, and the
// variable-argument marker outside a native, where it is declared, and may
// still queue the body: such an argument has no register to take.
const char *ArgumentWithoutRegisters(const PFunction::Variant &variant)
{
	if (variant.Prototype == nullptr)
		return nullptr;
	for (const PType *type : variant.Prototype->ArgTypes)
	{
		// A null entry is how the variable-argument marker appears in the type list; it is
		// reported as "...".
		if (type == nullptr)
			return "...";
		// A register kind past REGT_POINTER has no register set, and its descriptive name goes
		// into the error.
		if (type->VmRegKind > REGT_POINTER)
			return type->DescriptiveName();
	}
	return nullptr;
}

// Counts registers the same way DeclareArguments takes them. For example, a one-register value, a
// type whose VmRegCount is 3 and an out argument give 1 + 3 + 1 = 5. The caller must already know
// a prototype exists.
int ArgumentRegisters(const PFunction::Variant &variant)
{
	int count = 0;
	const TArray<PType *> &types = variant.Prototype->ArgTypes;
	for (unsigned i = 0; i < types.Size(); ++i)
		count += IsOutArgument(variant, i) ? 1 : types[i]->VmRegCount;
	return count;
}

// The listing's closing total weighs constants as the 32-bit layout did:
// it is a report, not a size this build allocates.
int DataBytes(const VMScriptFunction *sfunc)
{
	// Floats weigh 8 bytes each. Integer, address and string constants and line entries weigh 4
	// each, and ExtraSpace counts as is. For example, ExtraSpace 16, 2 floats and 3 integers give
	// 16 + 16 + 12 = 44.
	return sfunc->ExtraSpace + 8 * sfunc->NumKonstF +
	    4 * (sfunc->NumKonstD + sfunc->NumKonstA + sfunc->LineInfoCount + sfunc->NumKonstS);
}

FILE *OpenDump()
{
	// A missing argument list counts as no request for a listing.
	if (Args == nullptr || !Args->CheckParm("-dumpdisasm"))
		return nullptr;
	// Mode "w" empties any listing an earlier run left.
	FILE *dump = fopen("disasm.txt", "w");
	// Asked for a listing, the user learns why there is none.
	if (dump == nullptr)
		Printf("Could not open disasm.txt: %s\n", strerror(errno));
	return dump;
}

} // namespace

VMFunction *FFunctionBuildList::AddFunction(PNamespace *gnspc, const VersionInfo &ver, PFunction *functype,
    FxExpression *code, const FString &name, bool fromdecorate, int stateindex, int statecount, int lumpnum)
{
	// A body that only forwards to another function compiles to nothing. The body is freed, the
	// target is returned and no item is queued.
	if (VMFunction *direct = code->GetDirectFunction(ver))
	{
		delete code;
		return direct;
	}
	// The front ends declare every symbol with its prototype before its body.
	assert(functype->VariantList.Size() != 0 && functype->VariantList[0].Prototype != nullptr);
	auto *sfunc = new VMScriptFunction(NAME_None);
	sfunc->Name = functype->Ident;
	sfunc->PrintableName = name;
	sfunc->ImplicitArgs = uint8_t(functype->GetImplicitArgs());
	PFunction::Variant &variant = functype->VariantList[0];
	// Impl points at the new function before it has any code; BuildItem later fills that code into
	// the same object.
	variant.Impl = sfunc;
	// An unnamed function gets its prototype only in BuildItem, from the return types its body
	// resolves to.
	if (functype->Ident != NAME_None)
		sfunc->Proto = variant.Prototype;

	// Reserve returns the index of the new element, which is then filled field by field.
	FunctionBuildItem &item = mItems[mItems.Reserve(1)];
	item.Symbol = functype;
	item.Body = code;
	item.ScriptFunction = sfunc;
	item.CurrentNamespace = gnspc;
	item.PrintableName = name;
	item.StateIndex = stateindex;
	item.StateCount = statecount;
	item.Lump = lumpnum;
	item.Version = ver;
	item.FromDecorate = fromdecorate;
	return sfunc;
}

// Compiles one queued item into its script function. When dump is open, it also adds the
// function's sizes to the running totals.
void FFunctionBuildList::BuildItem(FunctionBuildItem &item, FILE *dump, int &codesize, int &datasize)
{
	PFunction::Variant &variant = item.Symbol->VariantList[0];
	VMScriptFunction *sfunc = item.ScriptFunction;
	// An argument without a register set stops the item before any register is taken; the body is
	// freed and no code is made.
	if (const char *bad = ArgumentWithoutRegisters(variant))
	{
		item.Body->Position.Message(MSGSEV_Error, "Invalid type %s for function parameter in %s", bad,
		    item.PrintableName.GetChars());
		delete item.Body;
		item.Body = nullptr;
		return;
	}
	// Only a named function hands its prototype to the context. An unnamed one leaves the return
	// prototype for resolution to settle.
	FCompileContext ctx(item.CurrentNamespace, item.Symbol,
	    item.Symbol->Ident != NAME_None ? variant.Prototype : nullptr, item.FromDecorate, item.StateIndex,
	    item.StateCount, item.Lump, item.Version);
	VMFunctionBuilder buildit(item.Symbol->GetImplicitArgs());
	DeclareArguments(ctx, buildit, variant);

	// Bodies from decorate get lenient errors and all others strict ones; Build turns strict mode
	// off after the last item.
	FScriptPosition::StrictErrors = !item.FromDecorate;
	// The position is copied first because Resolve may replace or free the body, and the catch
	// below still needs a place to report.
	const FScriptPosition position = item.Body->Position;
	// Resolution may give struct locals room in the frame's extra space, so ExtraSpace is read
	// only afterwards.
	item.Body = item.Body->Resolve(ctx);

	// Struct locals live in the frame's extra space, which the first
	// instruction finds.
	if (sfunc->ExtraSpace > 0)
	{
		// This is emitted before any of the body's code, so LF is the first instruction and the
		// fixed register holds the extra space for the whole function.
		buildit.FramePointer = ExpEmit(&buildit, REGT_POINTER);
		buildit.FramePointer.Fixed = true;
		buildit.Emit(OP_LF, buildit.FramePointer.RegNumber, 0, 0);
	}
	if (item.Body == nullptr)
		return;

	// A body that can end without returning is wrapped with an empty return and resolved again.
	// Neither node wants a result.
	if (!item.Body->CheckReturn())
	{
		auto *block = new FxCompoundStatement(item.Body->Position);
		auto *ret = new FxReturnStatement(nullptr, item.Body->Position);
		block->Add(item.Body);
		block->Add(ret);
		block->NeedResult = false;
		ret->NeedResult = false;
		item.Body = block->Resolve(ctx);
		if (item.Body == nullptr)
			return;
	}

	// The return prototype is whatever resolution settled on. Without one the function cannot get
	// a prototype, so no code is emitted.
	item.ReturnProto = ctx.ReturnPrototype;
	if (item.ReturnProto == nullptr)
	{
		item.Body->Position.Message(MSGSEV_Error, "Function %s without prototype", item.PrintableName.GetChars());
		return;
	}
	// An unnamed function's prototype combines the resolved return types with the declared
	// argument types.
	if (sfunc->Proto == nullptr)
		sfunc->Proto = NewPrototype(item.ReturnProto->RetTypes, variant.Prototype->ArgTypes);

	try
	{
		sfunc->SourceFileName = item.Body->Position.ScriptFile;
		buildit.BeginStatement(item.Body);
		item.Body->Emit(&buildit);
		buildit.EndStatement();
		// The count is recorded in one byte, like the registers.
		const int numargs = ArgumentRegisters(variant);
		// The count goes through I_Error rather than wrapping in the byte; for example, 260
		// registers would otherwise be stored as 4.
		if (numargs > 255)
			I_Error("Too many function arguments");
		buildit.MakeFunction(sfunc);
		sfunc->NumArgs = uint8_t(numargs);
		// Only functions that compiled reach the listing. CodeSize counts instructions, which
		// Build turns into bytes.
		if (dump != nullptr)
		{
			DumpFunction(dump, sfunc, item.PrintableName.GetChars(), int(item.PrintableName.Len()));
			codesize += sfunc->CodeSize;
			datasize += DataBytes(sfunc);
		}
		sfunc->Unsafe = ctx.Unsafe;
	}
	catch (const CRecoverableError &err)
	{
		const char *text = err.GetMessage();
		position.Message(MSGSEV_Error, "%s in %s", text != nullptr ? text : "", item.PrintableName.GetChars());
	}
	// Freed once its code is emitted or its error reported.
	delete item.Body;
	item.Body = nullptr;
}

// Compiles every queued item in queue order, then closes the listing with the code and data
// totals.
void FFunctionBuildList::Build()
{
	FILE *dump = OpenDump();
	int codesize = 0;
	int datasize = 0;
	for (FunctionBuildItem &item : mItems)
	{
		// AddFunction queues only items with bodies, and each item is built once before the queue
		// is cleared.
		assert(item.Body != nullptr);
		BuildItem(item, dump, codesize, datasize);
		if (dump != nullptr)
			fflush(dump);
	}
	if (dump != nullptr)
	{
		// Each instruction is 4 bytes, so the instruction count is multiplied by 4 for the byte
		// total.
		fprintf(dump,
		    "\n*************************************************************************\n%i code bytes\n%i data bytes",
		    codesize * 4, datasize);
		fclose(dump);
	}
	// Undoes the strict mode that BuildItem set for the last item.
	FScriptPosition::StrictErrors = false;
	mItems.Clear();
	mItems.ShrinkToFit();
	// Frees the arena the expression nodes came from, once every body is done with it.
	FxAlloc.FreeAll();
}
