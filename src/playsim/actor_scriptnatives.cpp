// Tells the flag tables where the actor's flag words are, and declares the
// actor's members that scripts may declare native.

#include <cstddef>

#include "playsim/actor.h"
#include "scripting/vm/thingdef.h"
#include "scripting/vm/vm.h"

namespace
{

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#define FLAG_WORD(word) ActorFlagHooks.Words[FW_##word] = {int(offsetof(AActor, word)), int(sizeof(AActor::word))}

struct ActorFlagWords
{
	ActorFlagWords()
	{
		ActorFlagHooks.Actor = &AActor::RegistrationInfo;
		FLAG_WORD(flags);
		FLAG_WORD(flags2);
		FLAG_WORD(flags3);
		FLAG_WORD(flags4);
		FLAG_WORD(flags5);
		FLAG_WORD(flags6);
		FLAG_WORD(flags7);
		FLAG_WORD(flags8);
		FLAG_WORD(renderflags);
		FLAG_WORD(effects);
		FLAG_WORD(bounceflags);
	}
} actorFlagWords;

#undef FLAG_WORD
#pragma GCC diagnostic pop

} // namespace

DEFINE_FIELD_RECORD(AActor, AActor, pos, pos, 0);
DEFINE_FIELD_RECORD(AActor, AActor, angle, angle, 0);
DEFINE_FIELD_RECORD(AActor, AActor, floorz, floorz, 0);
DEFINE_FIELD_RECORD(AActor, AActor, health, health, 0);
DEFINE_FIELD_RECORD(AActor, AActor, player, player, 0);
DEFINE_FIELD_RECORD(AActor, AActor, StartHealth, StartHealth, 0);
DEFINE_FIELD_RECORD(AActor, AActor, tid, tid, 0);
DEFINE_FIELD_RECORD(AActor, AActor, Inv, Inv, 0);
