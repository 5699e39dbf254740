// Conversions between value kinds, and reading and writing variables.

#include "quilletscript/qs_value.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "core/numconv.h"
#include "mapspecials/p_lnspec.h"
#include "objects/dobjtype.h"
#include "objects/serializer.h"
#include "player/a_pickups.h"
#include "playsim/actor.h"
#include "quilletscript/qs_error.h"
#include "quilletscript/qs_scriptobj.h"
#include "quilletscript/qs_thinker.h"

IMPLEMENT_CLASS(DQsVariable, false, true)
IMPLEMENT_POINTERS_START(DQsVariable)
IMPLEMENT_POINTER(next)
IMPLEMENT_POINTER(actor)
IMPLEMENT_POINTERS_END

namespace
{

int32_t TextToFixed(const char *text)
{
	return TruncToInt32(strtod(text, nullptr) * 65536);
}

// An item held in an inventory counts as absent. The read rule clears an
// owner being destroyed, and the item is then returned.
AActor *LiveActor(AActor *actor)
{
	if (actor == nullptr)
		return nullptr;
	if (actor->IsKindOf(RUNTIME_CLASS(AInventory)) && static_cast<AInventory *>(actor)->Owner.Get() != nullptr)
		return nullptr;
	return actor;
}

} // namespace

// strtol's long is 64 bits here; the script's integers are 32, and a 32-bit
// long saturates, so the text "99999999999" reads as the largest integer.
int32_t QS_TextToInt(const char *text)
{
	const long value = strtol(text, nullptr, 10);
	if (value > INT32_MAX)
		return INT32_MAX;
	if (value < INT32_MIN)
		return INT32_MIN;
	return int32_t(value);
}

int32_t intvalue(const svalue_t &v)
{
	switch (v.type)
	{
	case SV_STRING:
		return QS_TextToInt(v.string.GetChars());
	case SV_MOBJ:
		return -1;
	case SV_FIXED:
		return v.value / 65536;
	default:
		return v.value;
	}
}

int32_t fixedvalue(const svalue_t &v)
{
	switch (v.type)
	{
	case SV_STRING:
		return TextToFixed(v.string.GetChars());
	case SV_MOBJ:
		return -65536;
	case SV_FIXED:
		return v.value;
	default:
		return int32_t(uint32_t(v.value) << 16);
	}
}

double floatvalue(const svalue_t &v)
{
	switch (v.type)
	{
	case SV_STRING:
		return strtod(v.string.GetChars(), nullptr);
	case SV_MOBJ:
		return -1.0;
	case SV_FIXED:
		return v.value / 65536.0;
	default:
		return v.value;
	}
}

FString stringvalue(const svalue_t &v)
{
	switch (v.type)
	{
	case SV_STRING:
		return v.string;
	case SV_MOBJ:
		// A null actor has no class to name.
		if (v.mobj == nullptr)
			return FString();
		return FString(v.mobj->GetClass()->TypeIdent.GetChars());
	case SV_FIXED:
	{
		FString text;
		text.Format("%g", v.value / 65536.0);
		return text;
	}
	default:
	{
		FString text;
		text.Format("%i", v.value);
		return text;
	}
	}
}

AActor *actorvalue(const svalue_t &v)
{
	if (v.type == SV_MOBJ)
		return LiveActor(v.mobj);

	DQuilletThinker *thinker = DQuilletThinker::ActiveThinker;
	if (thinker == nullptr)
		return nullptr;
	const int32_t index = intvalue(v);
	if (index < 0 || unsigned(index) >= thinker->spawnedthings.Size())
		return nullptr;
	// The read rule clears an entry whose actor was destroyed.
	return LiveActor(thinker->spawnedthings[index].Get());
}

//===========================================================================
// DQsVariable
//===========================================================================

DQsVariable::DQsVariable() : DQsVariable("", SV_INT)
{
}

DQsVariable::DQsVariable(const char *vname, int vtype)
    : name(vname), type(vtype), value(0), intref(nullptr), mobjref(nullptr), special(nullptr), handler(nullptr)
{
}

void DQsVariable::GetValue(svalue_t &result)
{
	switch (type)
	{
	case SV_STRING:
		result.SetString(string);
		break;
	case SV_MOBJ:
		result.SetMobj(actor.Get());
		break;
	case SV_INTREF:
		result.SetInt(*intref);
		break;
	case SV_MOBJREF:
		result.SetMobj(mobjref->Get());
		break;
	case SV_LINESPECIAL:
		result.SetInt(special->number);
		break;
	default:
		result.type = type;
		result.value = value;
		break;
	}
}

void DQsVariable::SetValue(const svalue_t &v)
{
	if (type == SV_CONST)
		type = v.type;

	switch (type)
	{
	case SV_STRING:
		string = stringvalue(v);
		break;
	case SV_INT:
		value = intvalue(v);
		break;
	case SV_MOBJ:
		actor = actorvalue(v);
		break;
	case SV_FIXED:
		value = fixedvalue(v);
		break;
	case SV_INTREF:
		*intref = intvalue(v);
		break;
	case SV_MOBJREF:
		*mobjref = actorvalue(v);
		break;
	case SV_FUNCTION:
		script_error("attempt to set function to a value\n");
	default:
		script_error("invalid variable type\n");
	}
}

void DQsVariable::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	::Serialize(arc, "name", name, static_cast<FString *>(nullptr));
	::Serialize(arc, "type", type, static_cast<int32_t *>(nullptr));
	::Serialize(arc, "string", string, static_cast<FString *>(nullptr));
	::Serialize(arc, "actor", actor, static_cast<TGCPtr<AActor> *>(nullptr));
	::Serialize(arc, "value", value, static_cast<int32_t *>(nullptr));
	::Serialize(arc, "next", next, static_cast<TGCPtr<DQsVariable> *>(nullptr));
	if (arc.isReading())
	{
		// Only the global script, which is never saved, refers to engine
		// values and functions; a saved kind that would follow a pointer
		// never set, or an unknown one, reads as its integer.
		switch (type)
		{
		case SV_STRING:
		case SV_INT:
		case SV_MOBJ:
		case SV_LABEL:
		case SV_CONST:
		case SV_FIXED:
			break;
		default:
			type = SV_INT;
			break;
		}
	}
}
