#pragma once
// Setting and testing actor flags: by flag entry for the front ends, which
// work on a class's defaults, and by name for live actors (ACS and the
// action library). The flag tables themselves belong to the native
// registration.

#include "core/fstring.h"

class AActor;
class PClassActor;
struct FFlagDef;

// Entries without a word (WordOffset -1) must go to HandleDeprecatedFlags
// instead; the callers check.
void ModActorFlag(AActor *actor, FFlagDef *fd, bool set);
// Non-zero word AND bit; an entry without a word asks CheckDeprecatedFlags.
bool CheckActorFlag(const AActor *actor, FFlagDef *fd);

// The flags kept for compatibility, by their code: each changes or compares
// a value of the actor or its class.
void HandleDeprecatedFlags(AActor *defaults, PClassActor *info, bool set, int index);
bool CheckDeprecatedFlags(const AActor *actor, PClassActor *info, int index);

// By name, plain or "Class.NAME"; null actors give false silently. Setting
// keeps the level's kill, item and secret totals right and relinks the
// actor when its sector or blockmap flag changes. False for an unknown name.
bool ModActorFlag(AActor *actor, const FString &flagname, bool set, bool printerror = true);
bool CheckActorFlag(AActor *actor, const char *flagname, bool printerror = true);

// The index of the first entry of the null-terminated list equal to the
// text, ignoring case; -1 for none.
int MatchString(const char *in, const char **strings);

// The fifteen standard state labels, null-terminated.
extern const char *statenames[];
