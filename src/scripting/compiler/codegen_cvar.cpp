/*
 * Turns a read of a console variable into a script value. Resolve picks the script type from the
 * variable's real kind, and Emit relies on the ValueType that Resolve set. At run time Emit loads
 * the value through a constant address of the variable's storage. Flag and mask variables are read
 * from their host integer and then narrowed to their bits.
 */
#include "scripting/compiler/codegen_cvar.h"

#include "console/c_cvars.h"

FxExpression *FxCVar::Resolve(FCompileContext &)
{
	Resolved = true;
	switch (CVar->GetRealType())
	{
	case CVT_Bool:
	case CVT_Flag:
		ValueType = TypeBool;
		return this;
	case CVT_Int:
	case CVT_Mask:
		ValueType = TypeSInt32;
		return this;
	case CVT_Float:
		ValueType = TypeFloat64;
		return this;
	case CVT_String:
		ValueType = TypeString;
		return this;
	case CVT_Color:
		ValueType = TypeColor;
		return this;
	default:
		Position.Message(MSGSEV_Error, "Unknown CVar type for %s", CVar->GetName());
		// An unhandled kind is reported, the node frees itself and null is returned, which callers
		// take as failure.
		delete this;
		return nullptr;
	}
}

ExpEmit FxCVar::Emit(VMFunctionBuilder *build)
{
	ExpEmit dest(build, ValueType->VmRegKind);
	ExpEmit addr(build, REGT_POINTER);
	const int nul = int(build->GetConstantInt(0));
	// The address of the storage, never the value: the code sees every
	// later change of the variable.
	auto load = [&](const void *where, int op) {
		build->Emit(OP_LKA, addr.RegNumber, int(build->GetConstantAddress(const_cast<void *>(where), ATAG_PLAIN)));
		build->Emit(op, dest.RegNumber, addr.RegNumber, nul);
	};
	switch (CVar->GetRealType())
	{
	case CVT_Bool:
		load(static_cast<FBoolCVar *>(CVar)->ValueAddress(), OP_LBU);
		break;
	case CVT_Int:
	case CVT_Color:
		load(static_cast<FIntCVar *>(CVar)->ValueAddress(), OP_LW);
		break;
	case CVT_Float:
		load(static_cast<FFloatCVar *>(CVar)->ValueAddress(), OP_LSP);
		break;
	case CVT_String:
		load(static_cast<FStringCVar *>(CVar)->ValueAddress(), OP_LCS);
		break;
	case CVT_Flag:
	{
		auto *flag = static_cast<FFlagCVar *>(CVar);
		load(flag->GetHostVar().ValueAddress(), OP_LW);
		// Shift, then keep the low bit: with shift 3, a host value of 0b1010 gives 1.
		build->Emit(OP_SRL_RI, dest.RegNumber, dest.RegNumber, flag->GetBitShift());
		build->Emit(OP_AND_RK, dest.RegNumber, dest.RegNumber, int(build->GetConstantInt(1)));
		break;
	}
	case CVT_Mask:
	{
		auto *mask = static_cast<FMaskCVar *>(CVar);
		load(mask->GetHostVar().ValueAddress(), OP_LW);
		// Mask first, then shift: mask 0x30 with shift 4 turns a host value of 0x25 into 0x20,
		// then 2.
		build->Emit(OP_AND_RK, dest.RegNumber, dest.RegNumber, int(build->GetConstantInt(int(mask->GetBitMask()))));
		build->Emit(OP_SRL_RI, dest.RegNumber, dest.RegNumber, mask->GetBitShift());
		break;
	}
	default:
		break;
	}
	addr.Free(build);
	return dest;
}
