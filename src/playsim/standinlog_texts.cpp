// The stand-in log's texts of the types above the foundation: actors by
// their tag, classes by name and sounds by number.

#include "core/standinlog.h"

#ifdef THYRREL_TEST_HOOKS

#include "objects/dobjtype.h"
#include "playsim/actor.h"
#include "sound/s_sound.h"

FString StandInText(const AActor *actor)
{
	return actor != nullptr ? FString(actor->GetTag()) : FString("null");
}

FString StandInText(const PClass *cls)
{
	return cls != nullptr ? FString(cls->TypeIdent.GetChars()) : FString("null");
}

FString StandInText(FSoundID sound)
{
	FString text;
	text.Format("sound %d", sound.GetIndex());
	return text;
}

#endif
