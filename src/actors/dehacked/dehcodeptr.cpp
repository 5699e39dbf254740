// Code pointers: the Pointer and [CODEPTR] sections, and the wrappers of
// the parameterised pointers.

#include "actors/dehacked/dehcodeptr.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "actors/dehacked/dehpatch.h"
#include "actors/dehacked/dehsupp.h"
#include "actors/info.h"
#include "console/c_console.h"
#include "core/i_error.h"
#include "objects/dargs.h"
#include "objects/symbols.h"
#include "scripting/vm/vmbuilder.h"
#include "scripting/vm/vmdisasm.h"
#include "scripting/vm/vmfunction.h"

namespace
{

// The state's action becomes the function; a parameterised one is
// remembered for its wrapper.
void SetPointer(FState *state, PFunction *func)
{
	// A null function clears the action.
	if (func == nullptr)
	{
		state->Action = nullptr;
		return;
	}
	// The action becomes the first variant's implementation. If the function is one of the aliased
	// ones, the state and its alias index are queued, once, so that SetDehParams can later replace
	// the action with a wrapper.
	state->Action = func->VariantList[0].Impl;
	for (unsigned i = 0; i < Aliases.Size(); i++)
	{
		if (Aliases[i].Function == func->Ident)
		{
			PendingParamStates.Push({state, int(i)});
			break;
		}
	}
}

void EmitNil(VMFunctionBuilder &build)
{
	// Each Emit helper pushes one call parameter. The constant forms pass an index into the
	// builder's constant table.
	build.Emit(OP_PARAM, 0, REGT_NIL, 0);
}

void EmitInt(VMFunctionBuilder &build, int value)
{
	build.Emit(OP_PARAM, 0, REGT_INT | REGT_KONST, int(build.GetConstantInt(value)));
}

void EmitFloat(VMFunctionBuilder &build, double value)
{
	build.Emit(OP_PARAM, 0, REGT_FLOAT | REGT_KONST, int(build.GetConstantFloat(value)));
}

void EmitAddress(VMFunctionBuilder &build, void *address, uint8_t tag)
{
	build.Emit(OP_PARAM, 0, REGT_POINTER | REGT_KONST, int(build.GetConstantAddress(address, tag)));
}

// Sound number n; 0 and numbers past the table are no sound.
int DehSound(int n)
{
	// With three sounds in SoundMap, n = 1 gives entry 0 and n = 3 gives entry 2, while n = 0 or n
	// = 4 gives 0.
	return n >= 1 && unsigned(n) <= SoundMap.Size() ? SoundMap[unsigned(n) - 1].GetIndex() : 0;
}

// The explicit arguments of the nine parameterised pointers, from a
// state's two misc values; each returns how many it emitted.
typedef int (*DehParamBuilder)(VMFunctionBuilder &build, int misc1, int misc2);

// The misc values are in 16.16 fixed point, so misc1 = 32768 becomes 0.5. A zero misc value is
// passed as nil rather than 0.0.
int BuildFireProjectile(VMFunctionBuilder &build, int misc1, int misc2)
{
	EmitNil(build);
	EmitNil(build);
	EmitInt(build, 1);
	if (misc1 != 0)
		EmitFloat(build, misc1 / 65536.);
	else
		EmitNil(build);
	if (misc2 != 0)
		EmitFloat(build, misc2 / 65536.);
	else
		EmitNil(build);
	return 5;
}

int BuildSpawnClass(VMFunctionBuilder &build, int misc1, int misc2)
{
	// misc1 is a one-based index into InfoNames. Zero or an index past the end stops the program
	// through I_Error.
	PClassActor *cls = misc1 >= 1 && unsigned(misc1) <= InfoNames.Size() ? InfoNames[unsigned(misc1) - 1] : nullptr;
	if (cls == nullptr)
		I_Error("No class found for dehackednum %d!\n", misc1);
	EmitAddress(build, static_cast<DObject *>(cls), ATAG_OBJECT);
	EmitNil(build);
	// misc2 is passed unscaled, unlike the fixed-point values of BuildFireProjectile.
	EmitFloat(build, misc2);
	return 3;
}

int BuildOneFloat(VMFunctionBuilder &build, int misc1, int)
{
	EmitFloat(build, misc1);
	return 1;
}

int BuildIntAndSound(VMFunctionBuilder &build, int misc1, int misc2)
{
	EmitInt(build, misc1);
	// A misc2 of 0 leaves the second argument out instead of passing sound 0.
	if (misc2 == 0)
		return 1;
	EmitInt(build, DehSound(misc2));
	return 2;
}

int BuildSound(VMFunctionBuilder &build, int misc1, int misc2)
{
	EmitInt(build, DehSound(misc1));
	EmitInt(build, 4);
	EmitFloat(build, 1.0);
	EmitInt(build, 0);
	// A nonzero misc2 passes 0.0; a zero misc2 passes 1.0.
	EmitFloat(build, misc2 != 0 ? 0.0 : 1.0);
	return 5;
}

int BuildChanceAndState(VMFunctionBuilder &build, int misc1, int misc2)
{
	EmitInt(build, misc2);
	// misc2 comes first. misc1 is a frame number that is resolved to its state.
	EmitAddress(build, FindDehState(misc1), ATAG_PLAIN);
	return 2;
}

int BuildTwoInts(VMFunctionBuilder &build, int misc1, int misc2)
{
	EmitInt(build, misc1);
	EmitInt(build, misc2);
	return 2;
}

// Ignores both misc values and always emits the same seven arguments.
int BuildFixedTail(VMFunctionBuilder &build, int, int)
{
	for (int i = 0; i < 5; i++)
		EmitNil(build);
	EmitInt(build, 30);
	EmitInt(build, 10);
	return 7;
}

// Indexed by alias number, so entry i serves Aliases[i]. SetDehParams checks the alias against
// both tables before indexing.
const DehParamBuilder DehParamBuilders[9] = {
	BuildFireProjectile,
	BuildSpawnClass,
	BuildOneFloat,
	BuildOneFloat,
	BuildIntAndSound,
	BuildSound,
	BuildChanceAndState,
	BuildTwoInts,
	BuildFixedTail,
};

// Whether this start already said why there is no listing.
bool DisasmFailureReported;

// Appends the wrapper's listing to disasm.txt, but only when -dumpdisasm was given. A failed open
// is reported once per start, until ResetDehParamsReport clears the flag.
void DumpWrapper(VMScriptFunction *sfunc)
{
	if (Args == nullptr || !Args->CheckParm("-dumpdisasm"))
		return;
	FILE *dump = fopen("disasm.txt", "a");
	if (dump == nullptr)
	{
		if (!DisasmFailureReported)
			Printf("Could not open disasm.txt: %s\n", strerror(errno));
		DisasmFailureReported = true;
		return;
	}
	DumpFunction(dump, sfunc, sfunc->PrintableName.GetChars(), int(sfunc->PrintableName.Len()));
	fclose(dump);
}

} // namespace

void ResetDehParamsReport()
{
	DisasmFailureReported = false;
}

// Replaces a queued state's action with a small VM function. It passes on the implicit arguments
// unchanged, adds explicit ones built from Misc1 and Misc2, and tail-calls the real function.
// States whose two misc values are both zero keep the plain action that SetPointer gave them.
void SetDehParams(FState *state, int alias)
{
	if (state->Misc1 == 0 && state->Misc2 == 0)
		return;
	// The alias must be valid in both tables. Otherwise it is reported and the state keeps its
	// plain action.
	if (alias < 0 || alias >= int(std::size(DehParamBuilders)) || unsigned(alias) >= Aliases.Size())
	{
		Printf("Unmanaged dehacked codepointer alias num %i\n", alias);
		return;
	}
	PFunction *func = FindPointerFunction(Aliases[unsigned(alias)].Function.GetChars());
	if (func == nullptr || func->VariantList[0].Impl == nullptr)
		return;
	VMFunction *target = func->VariantList[0].Impl;

	// The implicit arguments sit in pointer registers 0 to numargs - 1. Claiming them first keeps
	// the builder from placing anything else there.
	const int numargs = func->GetImplicitArgs();
	VMFunctionBuilder build(numargs);
	// The implicit arguments arrive in the first pointer registers and go
	// on unchanged.
	build.Registers[REGT_POINTER].Get(numargs);
	for (int i = 0; i < numargs; i++)
		build.Emit(OP_PARAM, 0, REGT_POINTER, i);
	int argcount = DehParamBuilders[alias](build, state->Misc1, state->Misc2);
	// The call passes implicit and explicit arguments together. For example, three implicit
	// arguments plus BuildFireProjectile's five make 8.
	build.Emit(OP_TAIL_K, int(build.GetConstantAddress(target, ATAG_OBJECT)), numargs + argcount, 0);

	auto *sfunc = new VMScriptFunction(func->Ident);
	build.MakeFunction(sfunc);
	sfunc->NumArgs = uint8_t(numargs);
	sfunc->ImplicitArgs = uint8_t(numargs);
	// The results are the target's, passed through by the tail call.
	sfunc->Proto = target->Proto;
	// Misc values 10 and 20 give the name "Dehacked.<function>.10.20" in the listing.
	sfunc->PrintableName.Format("Dehacked.%s.%d.%d", func->Ident.GetChars(), state->Misc1, state->Misc2);
	// Overrides the action that SetPointer set for this state.
	state->Action = sfunc;
	DumpWrapper(sfunc);
}

// Turns the section number into an index into CodePConv. Each "Codep Frame" line then sets the
// action of that frame's state, taken from ActionList by number. Returns the last ReadPatchLine
// result other than 1.
int ReadPointerSection(int num)
{
	int index = num;
	if (num == 0)
	{
		// "Pointer 0 (Frame 123)": the number is the frame's.
		char *paren = strchr(LineValue, '(');
		char *blank = paren != nullptr ? strchr(paren, ' ') : nullptr;
		if (blank != nullptr)
		{
			int frame = DehStrtol(blank + 1);
			index = int(CodePConv.Find(frame));
			DPrintf(4, "Final ptrNum: %i\n", index);
		}
	}
	if (index >= 0 && unsigned(index) < CodePConv.Size())
	{
		DPrintf(4, "Pointer %d\n", index);
	}
	else
	{
		Printf("Pointer %d out of range.\n", index);
		// An index of -1 makes every key in the section report as unknown, but its lines are still
		// read through to the section's end.
		index = -1;
	}

	int cont;
	while ((cont = ReadPatchLine()) == 1)
	{
		if (index < 0 || strcasecmp(LineKey, "Codep Frame") != 0)
		{
			Printf("Unknown key %s encountered in %s %d.\n", LineKey, "Pointer", index);
			continue;
		}
		FState *state = FindDehState(CodePConv[unsigned(index)]);
		if (state == nullptr)
		{
			Printf("Bad code pointer %d\n", index);
			continue;
		}
		int action = DehStrtol(LineValue);
		// An action number outside ActionList gives null, which clears the state's action.
		PFunction *func = action >= 0 && unsigned(action) < ActionList.Size() ? ActionList[unsigned(action)] : nullptr;
		SetPointer(state, func);
		PClassActor *owner = FState::StaticFindStateOwner(state);
		DPrintf(4, "%s has a hacked state for pointer num %i with index %i\nLine1=%s, Line2=%s\n",
		    owner != nullptr ? owner->TypeIdent.GetChars() : "", index, action, LineKey, LineValue);
	}
	return cont;
}

// Handles only keys of the form "Frame N". Because LineKey[5] must be whitespace, "Frames" or
// "Frame1" are skipped silently.
int ReadCodePtrSection(int)
{
	DPrintf(4, "[CodePtr]\n");
	int cont;
	while ((cont = ReadPatchLine()) == 1)
	{
		if (strncasecmp(LineKey, "Frame", 5) != 0 || !isspace(static_cast<unsigned char>(LineKey[5])))
			continue;
		int frame = DehStrtol(LineKey + 5);
		FState *state = FindDehState(frame);
		StripTrailingBlanks(LineValue);
		if (state == nullptr)
		{
			Printf("Frame %d out of range\n", frame);
			continue;
		}
		if (strcasecmp(LineValue, "NULL") == 0)
		{
			state->Action = nullptr;
			continue;
		}

		FString symname;
		// "A_Look" or "a_Look" is kept as written, while "Look" becomes "A_Look".
		if ((LineValue[0] == 'A' || LineValue[0] == 'a') && LineValue[1] == '_')
			symname = LineValue;
		else
			symname.Format("A_%s", LineValue);
		bool isalias = false;
		// An alias name is matched without regard to case and replaced by its real function.
		// Aliased pointers skip the incompatibility check.
		for (const CodePointerAlias &alias : Aliases)
		{
			if (strcasecmp(alias.AliasName, symname.GetChars()) == 0)
			{
				DPrintf(4, "%s --> %s\n", alias.AliasName, alias.Function.GetChars());
				symname = alias.Function.GetChars();
				isalias = true;
				break;
			}
		}
		PFunction *func = FindPointerFunction(symname.GetChars());
		if (func == nullptr)
		{
			Printf("\x1cGFrame %d: Unknown code pointer '%s'\n", frame, LineValue);
		}
		else if (!isalias && IsIncompatiblePointer(func))
		{
			Printf("\x1cGFrame %d: Incompatible code pointer '%s'\n", frame, LineValue);
			func = nullptr;
		}
		// When the pointer is unknown or incompatible, func is null here and the state's action is
		// cleared.
		SetPointer(state, func);
	}
	return cont;
}
