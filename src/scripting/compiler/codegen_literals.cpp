// Vector and colour literals, sizeof and alignof.

#include "scripting/compiler/codegen_literals.h"

#include <algorithm>

#include "core/sc_man_tokens.h"
#include "scripting/compiler/codegen_constant.h"
#include "scripting/compiler/codegen_conversions.h"

//==========================================================================
//
// Vectors
//
//==========================================================================

FxVectorValue::FxVectorValue(FxExpression *x, FxExpression *y, FxExpression *z, const FScriptPosition &pos)
    : FxExpression(EFX_VectorValue, pos), Components{x, y, z}
{
	// The type stays void until Resolve has seen the components: two floats, three floats, or a 2D
	// vector and a float.
	ValueType = TypeVoid;
}

FxVectorValue::~FxVectorValue()
{
	for (FxExpression *c : Components)
		delete c;
}

FxExpression *FxVectorValue::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	Resolved = true;
	// Every component is resolved even after one fails, so each one reports its own errors.
	// Anything that is not a 2D vector is cast to a float, so a literal 1 becomes 1.0.
	bool fails = false;
	for (FxExpression *&c : Components)
	{
		// An empty slot is the missing third component of a two-component vector.
		if (c == nullptr)
			continue;
		c = c->Resolve(ctx);
		if (c != nullptr && c->ValueType != TypeVector2)
			c = (new FxFloatCast(c))->Resolve(ctx);
		fails |= c == nullptr;
	}
	if (fails)
	{
		delete this;
		return nullptr;
	}
	// A 2D vector may be followed by exactly one float, which gives a 3D vector: (v, 2.0) with v a
	// Vector2 is valid, but (v, 2.0, 3.0) is not.
	if (Components[0]->ValueType == TypeVector2)
	{
		if (Components[1]->ValueType != TypeFloat64 || Components[2] != nullptr)
		{
			Position.Message(MSGSEV_Error, "Not a valid vector");
			return nullptr;
		}
		ValueType = TypeVector3;
		// When the 2D part is itself a literal, as in ((1, 2), 3), its two components are lifted
		// into this node to give the flat (1, 2, 3). The inner slots are nulled first, so deleting
		// the inner node frees only the node and not the moved components.
		if (Components[0]->Kind == EFX_VectorValue)
		{
			auto *inner = static_cast<FxVectorValue *>(Components[0]);
			Components[2] = Components[1];
			Components[0] = inner->Components[0];
			Components[1] = inner->Components[1];
			inner->Components[0] = inner->Components[1] = nullptr;
			delete inner;
		}
	}
	else
	{
		// A 2D vector is only valid first.
		if (Components[1]->ValueType != TypeFloat64 ||
		    (Components[2] != nullptr && Components[2]->ValueType != TypeFloat64))
		{
			Position.Message(MSGSEV_Error, "Not a valid vector");
			return nullptr;
		}
		ValueType = Components[2] != nullptr ? TypeVector3 : TypeVector2;
	}
	// This is worked out over the final components, after any flattening.
	AllConstant = true;
	for (FxExpression *c : Components)
	{
		if (c != nullptr && !c->isConstant())
			AllConstant = false;
	}
	return this;
}

namespace
{

// A component's value in registers; a constant is loaded first.
ExpEmit EmitComponent(VMFunctionBuilder *build, FxExpression *c)
{
	// Emitting a constant yields a pool index in RegNumber, not a register, so LKF copies it from
	// the float pool into a new register.
	ExpEmit out = c->Emit(build);
	if (!out.Constant)
		return out;
	ExpEmit loaded(build, REGT_FLOAT);
	build->Emit(OP_LKF, loaded.RegNumber, short(out.RegNumber));
	return loaded;
}

// Reusing a run in place is safe only when its consumer either frees all of
// it or none of it: a temporary next to a local would hand the local's
// register back.
bool SameOwnership(const ExpEmit &a, const ExpEmit &b)
{
	return a.Fixed == b.Fixed;
}

} // namespace

ExpEmit FxVectorValue::Emit(VMFunctionBuilder *build)
{
	// Each branch first tries to return the components' own registers as the vector when they
	// already lie in a row. Otherwise it allocates a fresh run, moves the parts in and frees them.
	if (Components[0]->ValueType == TypeVector2)
	{
		ExpEmit xy = Components[0]->Emit(build);
		ExpEmit f = EmitComponent(build, Components[1]);
		// For example, xy in f4 and f5 with the float in f6 returns f4 with a count of three and
		// emits no moves.
		if (f.RegNumber == xy.RegNumber + 2 && SameOwnership(xy, f))
		{
			xy.RegCount = 3;
			return xy;
		}
		ExpEmit out(build, REGT_FLOAT, 3);
		// MOV2 copies both registers of the 2D part in one instruction.
		build->Emit(OP_MOV2, out.RegNumber, xy.RegNumber, 0);
		build->Emit(OP_MOVF, out.RegNumber + 2, f.RegNumber, 0);
		xy.Free(build);
		f.Free(build);
		return out;
	}
	if (Components[2] == nullptr)
	{
		ExpEmit x = EmitComponent(build, Components[0]);
		ExpEmit y = EmitComponent(build, Components[1]);
		if (y.RegNumber == x.RegNumber + 1 && SameOwnership(x, y))
		{
			x.RegCount = 2;
			return x;
		}
		ExpEmit out(build, REGT_FLOAT, 2);
		build->Emit(OP_MOVF, out.RegNumber, x.RegNumber, 0);
		build->Emit(OP_MOVF, out.RegNumber + 1, y.RegNumber, 0);
		x.Free(build);
		y.Free(build);
		return out;
	}
	ExpEmit x = EmitComponent(build, Components[0]);
	ExpEmit y = EmitComponent(build, Components[1]);
	ExpEmit z = EmitComponent(build, Components[2]);
	const bool xy = y.RegNumber == x.RegNumber + 1 && SameOwnership(x, y);
	const bool yz = z.RegNumber == y.RegNumber + 1 && SameOwnership(y, z);
	if (xy && yz)
	{
		x.RegCount = 3;
		return x;
	}
	ExpEmit out(build, REGT_FLOAT, 3);
	// Only adjacency picks the moves here: a pair that sits in a row but failed the ownership
	// check is still copied with a single MOV2.
	if (y.RegNumber == x.RegNumber + 1)
	{
		build->Emit(OP_MOV2, out.RegNumber, x.RegNumber, 0);
		build->Emit(OP_MOVF, out.RegNumber + 2, z.RegNumber, 0);
	}
	else if (z.RegNumber == y.RegNumber + 1)
	{
		build->Emit(OP_MOVF, out.RegNumber, x.RegNumber, 0);
		build->Emit(OP_MOV2, out.RegNumber + 1, y.RegNumber, 0);
	}
	else
	{
		build->Emit(OP_MOVF, out.RegNumber, x.RegNumber, 0);
		build->Emit(OP_MOVF, out.RegNumber + 1, y.RegNumber, 0);
		build->Emit(OP_MOVF, out.RegNumber + 2, z.RegNumber, 0);
	}
	x.Free(build);
	y.Free(build);
	z.Free(build);
	return out;
}

//==========================================================================
//
// Colours
//
//==========================================================================

FxColorLiteral::FxColorLiteral(TDeletingArray<FxExpression *> &components, const FScriptPosition &pos)
    : FxExpression(EFX_ColorLiteral, pos), Components(std::move(components))
{
}

FxExpression *FxColorLiteral::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	Resolved = true;
	// Three components mean red, green and blue. An empty alpha slot goes in front, so index i
	// always shifts by 24 - 8i: alpha 24, red 16, green 8 and blue 0.
	if (Components.Size() == 3)
		Components.Insert(0, nullptr);
	bool allconstant = true;
	uint32_t bits = 0;
	for (unsigned i = 0; i < 4 && i < Components.Size(); ++i)
	{
		FxExpression *&c = Components[i];
		if (c == nullptr)
			continue;
		c = c->Resolve(ctx);
		if (c == nullptr)
		{
			delete this;
			return nullptr;
		}
		// Each part must be a numeric type held in integer registers. A float is rejected, not
		// converted.
		if (!c->ValueType->isNumeric() || c->ValueType->VmRegKind != REGT_INT)
		{
			Position.Message(MSGSEV_Error, "Integer expected for color component");
			delete this;
			return nullptr;
		}
		if (!c->isConstant())
		{
			allconstant = false;
			continue;
		}
		// Constant parts are clamped, folded into the bits and removed now, so Emit handles only
		// the run-time parts. For (255, 128, 300) the bits become 0x00FF80FF, because 300 clamps
		// to 255.
		const int value = std::clamp(static_cast<FxConstant *>(c)->value.GetInt(), 0, 255);
		bits |= uint32_t(value) << (24 - 8 * i);
		delete c;
		c = nullptr;
	}
	ConstantPart = int(bits);
	// When every part is constant, the whole literal becomes a single colour-typed constant.
	if (allconstant)
	{
		FxConstant *folded = new FxConstant(ConstantPart, Position);
		folded->ValueType = TypeColor;
		delete this;
		return folded;
	}
	ValueType = TypeColor;
	return this;
}

ExpEmit FxColorLiteral::Emit(VMFunctionBuilder *build)
{
	ExpEmit color(build, REGT_INT);
	// Emit starts from the folded constant bits and ORs each run-time part into its byte.
	build->Emit(OP_LK, color.RegNumber, short(build->GetConstantInt(ConstantPart)));
	for (unsigned i = 0; i < 4 && i < Components.Size(); ++i)
	{
		if (Components[i] == nullptr)
			continue;
		ExpEmit part = Components[i]->Emit(build);
		// The part is freed before the clamp register is taken, so the clamp may land in the same
		// register.
		part.Free(build);
		ExpEmit clamped(build, REGT_INT);
		// MAX with 0 and then MIN with 255 clamp at run time in the same way Resolve clamps
		// constants.
		build->Emit(OP_MAX_RK, clamped.RegNumber, part.RegNumber, build->GetConstantInt(0));
		build->Emit(OP_MIN_RK, clamped.RegNumber, clamped.RegNumber, build->GetConstantInt(255));
		// Blue, the last slot, needs no shift.
		if (i < 3)
			build->Emit(OP_SLL_RI, clamped.RegNumber, clamped.RegNumber, 24 - 8 * i);
		build->Emit(OP_OR_RR, color.RegNumber, color.RegNumber, clamped.RegNumber);
		clamped.Free(build);
	}
	return color;
}

//==========================================================================
//
// sizeof and alignof
//
//==========================================================================

FxSizeAlign::FxSizeAlign(FxExpression *operand, int which)
    : FxExpression(EFX_SizeAlign, operand->Position), Operand(operand), Which(which)
{
}

FxExpression *FxSizeAlign::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	Resolved = true;
	// The operand is only inspected and never emitted. Every successful path replaces this node
	// with a constant, which is why Emit returns nothing.
	Operand = Operand->Resolve(ctx);
	if (Operand == nullptr)
	{
		delete this;
		return nullptr;
	}
	const char *what = Which == TK_AlignOf ? "alignment" : "size";
	// A constant has no storage, so it has no address to measure.
	if (Operand->isConstant())
	{
		Position.Message(MSGSEV_Error, "cannot determine %s of a constant", what);
		delete this;
		return nullptr;
	}
	if (!Operand->RequestAddress(ctx, nullptr))
	{
		Position.Message(MSGSEV_Error, "Operand must be addressable to determine %s", what);
		delete this;
		return nullptr;
	}
	PType *type = Operand->ValueType;
	// Any token other than TK_AlignOf gives the size.
	FxExpression *x = new FxConstant(int(Which == TK_AlignOf ? type->Align : type->Size), Position);
	delete this;
	return x;
}
