/*
 * Builds constant nodes and loads their values for the VM. MakeTyped and MakeConstant create nodes
 * from raw values or from named constant symbols. Emit puts the stored value into the builder's
 * constant table for the value type's register kind and returns an ExpEmit that points at that
 * table slot, not at a working register.
 */
#include "scripting/compiler/codegen_constant.h"

#include "objects/dobjtype.h"
#include "objects/symbols.h"

FxConstant *FxConstant::MakeTyped(PType *type, int val, const FScriptPosition &pos)
{
	// The private type-only constructor sets both the value's type and the node's type before the
	// raw field is written.
	auto *node = new FxConstant(type, pos);
	node->value.Int = val;
	return node;
}

FxConstant *FxConstant::MakeTyped(PType *type, void *ptr, const FScriptPosition &pos)
{
	auto *node = new FxConstant(type, pos);
	node->value.pointer = ptr;
	return node;
}

FxExpression *FxConstant::MakeConstant(PSymbol *sym, const FScriptPosition &pos)
{
	if (auto *numeric = dyn_cast<PSymbolConstNumeric>(sym))
	{
		PType *type = numeric->ConstType;
		// Only constant types whose class is exactly PInt or PFloat are accepted; any other
		// numeric class, or a null type, is reported as invalid.
		if (type != nullptr && type->GetClass() == RUNTIME_CLASS(PInt))
			return new FxConstant(numeric->Value, pos);
		if (type != nullptr && type->GetClass() == RUNTIME_CLASS(PFloat))
			return new FxConstant(numeric->Float, pos);
		pos.Message(MSGSEV_Error, "Invalid constant '%s'\n", sym->Ident.GetChars());
		return nullptr;
	}
	if (auto *text = dyn_cast<PSymbolConstString>(sym))
		return new FxConstant(text->Text, pos);
	pos.Message(MSGSEV_Error, "'%s' is not a constant\n", sym->Ident.GetChars());
	return nullptr;
}

ExpEmit FxConstant::Emit(VMFunctionBuilder *build)
{
	const int regtype = ValueType->VmRegKind;
	ExpEmit out;
	// RegNumber is an index into the constant table of that kind, and Constant tells the consumer
	// so.
	out.Constant = true;
	out.RegType = uint8_t(regtype);
	switch (regtype)
	{
	case REGT_INT:
		out.RegNumber = uint16_t(build->GetConstantInt(value.Int));
		break;
	case REGT_FLOAT:
		out.RegNumber = uint16_t(build->GetConstantFloat(value.Float));
		break;
	case REGT_POINTER:
	{
		// Pointers to what is no collected object carry no object tag.
		const bool plain = value.Type == TypeState || value.Type->VmLoadOp == OP_LP;
		out.RegNumber = uint16_t(build->GetConstantAddress(value.pointer, plain ? ATAG_PLAIN : ATAG_OBJECT));
		break;
	}
	case REGT_STRING:
		out.RegNumber = uint16_t(build->GetConstantString(value.GetString()));
		break;
	// An unsupported kind is reported, but the ExpEmit is still returned with no table slot
	// chosen.
	default:
		Position.Message(MSGSEV_Error, "Cannot emit needed constant");
		break;
	}
	return out;
}
