// The built-in function that calls a static function of a script class:
// the script's numbers become the parameters the function declares, and
// its first result comes back as a script value.

#include <vector>

#include "acs/p_acsfuncs.h"
#include "core/i_error.h"
#include "core/name.h"
#include "core/numconv.h"
#include "objects/dobjtype.h"
#include "objects/symbols.h"
#include "objects/types.h"
#include "objects/varflags.h"
#include "scripting/vm/vm.h"
#include "scripting/vm/vmframe.h"
#include "sound/s_sound.h"

namespace
{

// The most parameters one call can pass: the script's arguments after the
// class and function names.
constexpr int MaxScriptCallParams = 256;

// Lists the kinds of value that script arguments and results convert to and from. Other stands for
// every type the conversion refuses.
enum class EScriptValue
{
	Other,
	Int,
	Bool,
	Float,
	Name,
	String,
	Sound,
};

// A null type, as for a function with no return types, is Other. In that case the call asks for no
// result.
EScriptValue KindOf(PType *type)
{
	if (type == nullptr)
		return EScriptValue::Other;
	// The subclasses of the integer type first: each converts its own way.
	if (type->IsKindOf(RUNTIME_CLASS(PBool)))
		return EScriptValue::Bool;
	if (type->IsKindOf(RUNTIME_CLASS(PName)))
		return EScriptValue::Name;
	if (type->IsKindOf(RUNTIME_CLASS(PSound)))
		return EScriptValue::Sound;
	if (type->IsKindOf(RUNTIME_CLASS(PInt)))
		return EScriptValue::Int; // colours too
	if (type->IsKindOf(RUNTIME_CLASS(PFloat)))
		return EScriptValue::Float;
	if (type->IsKindOf(RUNTIME_CLASS(PString)))
		return EScriptValue::String;
	return EScriptValue::Other;
}

// Converts one 32-bit script argument to the VM value of its declared type. Ints pass through and
// bools become 0 or 1. Floats are read as 16.16, so 0x18000 gives 1.5. Names, strings and sounds
// are looked up from string handles.
VMValue Parameter(PType *type, int32_t value, const char *cls, const char *func)
{
	switch (KindOf(type))
	{
	case EScriptValue::Int: return VMValue(value);
	case EScriptValue::Bool: return VMValue(value != 0 ? 1 : 0);
	case EScriptValue::Float: return VMValue(value / 65536.);
	case EScriptValue::Name: return VMValue(FName(FACSCall::TextOrEmpty(value)).GetIndex());
	case EScriptValue::String: return VMValue(FACSCall::TextOrEmpty(value));
	case EScriptValue::Sound: return VMValue(S_FindSound(FACSCall::TextOrEmpty(value)).GetIndex());
	default:
		I_Error("Invalid type %s in call to %s.%s", type != nullptr ? type->DescriptiveName() : "(none)", cls, func);
	}
}

} // namespace

int ACS_CallScriptFunction(FACSCall &call)
{
	// call[0] is the class name and call[1] the function name; the function's parameters follow.
	// With fewer than two arguments the call returns 0 without searching.
	if (call.Size() < 2)
		return 0;
	const char *clsname = FACSCall::TextOrEmpty(call[0]);
	const char *funcname = FACSCall::TextOrEmpty(call[1]);
	PClass *cls = PClass::FindClass(clsname);
	if (cls == nullptr)
		I_Error("ACS call to unknown class in script function %s.%s", clsname, funcname);
	const FName symname(funcname, true);
	// A function name that gives NAME_None is treated as not found, without a symbol lookup.
	PFunction *func = symname != NAME_None ? dyn_cast<PFunction>(cls->TypeSymbols.FindSymbol(symname, true))
	                                       : nullptr;
	if (func == nullptr || func->VariantList.Size() == 0)
		I_Error("ACS call to unknown script function %s.%s", clsname, funcname);
	// Only the first variant is used. Methods are refused because the call passes no object to act
	// on.
	const PFunction::Variant &variant = func->VariantList[0];
	if (variant.VariantFlags & VFLAG_Method)
		I_Error("ACS call to non-static script function %s.%s", clsname, funcname);
	const TArray<PType *> &params = variant.Prototype->ArgTypes;
	// given counts the arguments after the two names. Passing more than the prototype declares, or
	// more than MaxScriptCallParams, is a fatal error.
	const int given = call.Size() - 2;
	if (given > int(params.Size()) || given > MaxScriptCallParams)
		I_Error("Too many parameters in call to %s.%s", clsname, funcname);
	// Passing fewer is allowed only when the first omitted parameter is flagged optional. For
	// example, 2 given of 3 declared needs ArgFlagList[2] to carry VFLAG_Optional.
	if (given < int(params.Size()) &&
	    (given >= int(variant.ArgFlagList.Size()) || !(variant.ArgFlagList[given] & VFLAG_Optional)))
		I_Error("Insufficient parameters in call to %s.%s", clsname, funcname);
	if (variant.Impl == nullptr)
		I_Error("ACS call to unknown script function %s.%s", clsname, funcname);

	// Each argument is converted against the declared type at the same position. Script indices
	// are shifted by two to skip the names.
	std::vector<VMValue> values;
	values.reserve(size_t(given));
	for (int i = 0; i < given; i++)
		values.push_back(Parameter(params[i], call[i + 2], clsname, funcname));

	// The first return type picks the slot for the result. Int, bool, name and sound share one
	// int, while floats and strings have their own. Any other type asks for no results.
	PType *rettype = variant.Prototype->RetTypes.Size() > 0 ? variant.Prototype->RetTypes[0] : nullptr;
	const EScriptValue kind = KindOf(rettype);
	int intResult = 0;
	double floatResult = 0;
	FString stringResult;
	VMReturn ret;
	int numret = 1;
	switch (kind)
	{
	case EScriptValue::Int:
	case EScriptValue::Bool:
	case EScriptValue::Name:
	case EScriptValue::Sound: ret.IntAt(&intResult); break;
	case EScriptValue::Float: ret.FloatAt(&floatResult); break;
	case EScriptValue::String: ret.StringAt(&stringResult); break;
	default: numret = 0; break;
	}
	// With no arguments a null pointer is passed, because front() of an empty vector must not be
	// called.
	GlobalVMStack.Call(variant.Impl, given > 0 ? &values.front() : nullptr, given, numret > 0 ? &ret : nullptr, numret);
	switch (kind)
	{
	case EScriptValue::Int:
	case EScriptValue::Bool: return intResult;
	// Name, sound and string results go back to the script as handles of newly pooled strings. A
	// sound whose name is null pools the empty text.
	case EScriptValue::Name: return FACSCall::PoolString(FName(intResult).GetChars());
	case EScriptValue::Sound:
	{
		const char *name = FSoundID(intResult).GetChars();
		return FACSCall::PoolString(name != nullptr ? name : "");
	}
	// A float result returns as 16.16 fixed point, so 2.25 gives 0x24000.
	case EScriptValue::Float: return FloatToFixed(floatResult);
	case EScriptValue::String: return FACSCall::PoolString(stringResult.GetChars());
	default: return 0;
	}
}
