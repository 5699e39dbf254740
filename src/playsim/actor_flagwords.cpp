// Tells the flag tables where the actor's flag words are.

#include <cstddef>

#include "playsim/actor.h"
#include "scripting/vm/thingdef.h"

namespace
{

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Records the byte offset and size of one flag word inside AActor, so the flag tables can reach
// that word in any actor; FW_ plus the member name must be the matching index.
#define FLAG_WORD(word) ActorFlagHooks.Words[FW_##word] = {int(offsetof(AActor, word)), int(sizeof(AActor::word))}

// The single static instance below runs this constructor during this file's static initialization,
// so the hooks are filled before the tables use them.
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
