// The call view and the actor walks that the built-in function families
// share.

#include "acs/p_acsfuncs.h"

#include "acs/p_acsopframe.h"
#include "core/name.h"
#include "objects/dobjtype.h"
#include "objects/types.h"
#include "objects/varflags.h"
#include "playsim/actor.h"

// The handle is cast to unsigned before the lookup, so a negative argument reaches
// StaticLookupString as a large number rather than being turned away here.
const char *FACSCall::Text(int32_t handle)
{
	return FBehavior::StaticLookupString(uint32_t(handle));
}

// Callers that build names or strings from the result use this form, so a handle without text
// becomes an empty name rather than a null pointer.
const char *FACSCall::TextOrEmpty(int32_t handle)
{
	const char *text = Text(handle);
	return text != nullptr ? text : "";
}

int FACSCall::PoolString(const char *text)
{
	// A null text is pooled as the empty string, so the returned handle always names a pool entry.
	return GlobalACSStrings.AddString(FString(text != nullptr ? text : ""));
}

// Cursor starts at the head of the hash bucket tid & 127; tid 130 and tid 2, for instance, share
// bucket 2. A tid of 0 leaves Cursor null because Next hands back Single instead.
FACSActorsOfTID::FACSActorsOfTID(int tid, AActor *activator, bool classTest)
    : Tid(tid), Single(activator), Cursor(tid != 0 ? AActor::TIDHash[tid & 127] : nullptr), ClassTest(classTest)
{
}

AActor *FACSActorsOfTID::Next()
{
	if (Done)
		return nullptr;
	if (Tid == 0)
	{
		Done = true;
		return Single;
	}
	while (Cursor != nullptr)
	{
		AActor *actor = Cursor;
		// Cursor moves on before the actor is returned, so a caller can change the actor's tid or
		// unlink it without cutting the walk short.
		Cursor = actor->tidnext;
		// A bucket holds actors of other IDs too, so each actor's tid is compared. The optional
		// class test keeps only objects of kind AActor.
		if (actor->tid == Tid && (!ClassTest || actor->IsKindOf(RUNTIME_CLASS(AActor))))
			return actor;
	}
	// Done latches, so later calls return null at once instead of walking again.
	Done = true;
	return nullptr;
}

AActor *ACS_SingleActor(int tid, AActor *activator)
{
	return tid == 0 ? activator : FirstActorByTID(tid);
}

void *ACS_ScriptField(DObject *object, FName field, PType *type)
{
	if (object == nullptr)
		return nullptr;
	PClass *cls = object->GetClass();
	auto *var = dyn_cast<PField>(cls->TypeSymbols.FindSymbol(field, true));
	// The symbol must be a field, and its type must be the very type object asked for. A
	// same-named field of another type yields null rather than being read as the wrong type.
	if (var == nullptr || var->FieldType != type)
		return nullptr;
	// Meta fields are stored once per class, so their offset is taken into the class's meta block
	// rather than into the object.
	if (var->FieldFlags & VFLAG_Meta)
		return cls->MetaBlock + var->FieldOffset;
	return reinterpret_cast<uint8_t *>(object) + var->FieldOffset;
}
