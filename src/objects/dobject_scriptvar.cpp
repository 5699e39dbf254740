// Native access to the fields that scripts declare in a class.

#include "objects/dobject.h"
#include "objects/dobjtype.h"
#include "objects/types.h"
#include "objects/varflags.h"
#include "core/i_error.h"

void *DObject::ScriptVar(FName field, PType *type)
{
	PClass *cls = GetClass();
	auto *var = dyn_cast<PField>(cls->TypeSymbols.FindSymbol(field, true));
	if (var != nullptr && (type == nullptr || var->FieldType == type))
	{
		// Offsets are pointer-sized; no 32-bit step on the way.
		if (var->FieldFlags & VFLAG_Meta)
			return cls->MetaBlock + var->FieldOffset;
		return reinterpret_cast<uint8_t *>(this) + var->FieldOffset;
	}
	// Native code relies on the fields it names; going on without one would
	// read or write the wrong memory. A mod's class can lack them, so the
	// caller's work ends here and the game goes on.
	I_Error("Variable %s not found in %s\n", field.GetChars(), cls->TypeIdent.GetChars());
}
