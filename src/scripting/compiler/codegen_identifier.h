#pragma once
// Names in expressions: a bare name, and a name after a dot. Resolving one
// finds what it means (a local, an argument, a field, a constant, an
// engine global, a line special or a console variable) and puts the node
// that does the work in its place.

#include "scripting/compiler/codegen.h"

class FxIdentifier : public FxExpression
{
public:
	FxIdentifier(FName name, const FScriptPosition &pos) : FxIdentifier(EFX_Identifier, name, pos) {}
	FxExpression *Resolve(FCompileContext &ctx) override;

	// The name as a member of a value of objtype, seen from code of
	// classctx. The object moves into the result or is deleted; either way
	// the caller's pointer is cleared.
	FxExpression *ResolveMember(FCompileContext &ctx, PStruct *classctx, FxExpression *&object, PStruct *objtype);

	FName Identifier;
	// Set by a member access whose left side names a type: the name then
	// stands for that type and resolves to nothing of its own.
	bool noglobal = false;

protected:
	FxIdentifier(EFxType kind, FName name, const FScriptPosition &pos)
	    : FxExpression(kind, pos), Identifier(name)
	{
	}
};

class FxMemberIdentifier : public FxIdentifier
{
public:
	FxMemberIdentifier(FxExpression *left, FName name, const FScriptPosition &pos)
	    : FxIdentifier(EFX_MemberIdentifier, name, pos), Object(left)
	{
	}
	~FxMemberIdentifier() override { delete Object; }
	FxExpression *Resolve(FCompileContext &ctx) override;

	FxExpression *Object;
};

// The struct or class type a name stands for, seen from cls (with its
// parents) and then the namespace's globals; null when it names none.
PStruct *FindNamedStructType(FName name, PStruct *cls, PNamespace *spc);
