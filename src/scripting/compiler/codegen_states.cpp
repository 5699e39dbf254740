// State references as far as the conversions hand work to them: the nodes
// are built and typed; the label storage they fill comes with the actor
// states.

#include "scripting/compiler/codegen_states.h"

#include <cstring>

FxMultiNameState::FxMultiNameState(const char *statestring, const FScriptPosition &pos)
    : FxExpression(EFX_MultiNameState, pos)
{
	FName scope = NAME_None;
	const char *label = statestring;
	if (const char *sep = strstr(statestring, "::"); sep != nullptr)
	{
		scope = FName(FString(statestring, sep - statestring).GetChars());
		label = sep + 2;
	}
	Names.Push(scope);
	// The label's parts, split at each dot.
	const char *part = label;
	for (const char *p = label;; ++p)
	{
		if (*p == '.' || *p == 0)
		{
			if (p > part)
				Names.Push(FName(FString(part, p - part).GetChars()));
			if (*p == 0)
				break;
			part = p + 1;
		}
	}
}

FxExpression *FxMultiNameState::Resolve(FCompileContext &)
{
	Resolved = true;
	ValueType = TypeStateLabel;
	return this;
}

FxExpression *FxStateByIndex::Resolve(FCompileContext &)
{
	Resolved = true;
	ValueType = TypeStateLabel;
	return this;
}

FxRuntimeStateIndex::FxRuntimeStateIndex(FxExpression *index)
    : FxExpression(EFX_RuntimeStateIndex, index->Position), Index(index)
{
	ValueType = TypeStateLabel;
}

FxExpression *FxRuntimeStateIndex::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	Resolved = true;
	Index = Index->Resolve(ctx);
	if (Index == nullptr)
	{
		delete this;
		return nullptr;
	}
	return this;
}
