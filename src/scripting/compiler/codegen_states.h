#pragma once
// State references: a label written as text, a fixed index into the
// class's own states, and an offset from the running state computed at
// run time. Each resolves to a state-label value.

#include "scripting/compiler/codegen.h"

// A label such as Spawn, Death.Fire or Parent::Missile.
class FxMultiNameState : public FxExpression
{
public:
	FxMultiNameState(const char *statestring, const FScriptPosition &pos);
	FxExpression *Resolve(FCompileContext &ctx) override;

	// Set by Resolve: the class named before "::".
	PClass *ScopeClass = nullptr;
	// The scope name (or none), then the label's parts.
	TArray<FName> Names;
};

// A state of the class's own list, by index.
class FxStateByIndex : public FxExpression
{
public:
	FxStateByIndex(int index, const FScriptPosition &pos) : FxExpression(EFX_StateByIndex, pos), StateNumber(index) {}
	FxExpression *Resolve(FCompileContext &ctx) override;

	int StateNumber;
};

// The running state plus an offset known only at run time.
class FxRuntimeStateIndex : public FxExpression
{
public:
	explicit FxRuntimeStateIndex(FxExpression *index);
	~FxRuntimeStateIndex() override { delete Index; }
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;

	FxExpression *Index;
	int BaseLabel = 0;
};

class PClassActor;
// The actor class a struct is, or null when it is none.
PClassActor *ActorClassOf(PStruct *cls);
