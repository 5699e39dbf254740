#pragma once
// Damage types: the global definitions read from MAPINFO "damagetype"
// blocks, and the arithmetic that combines them with a class's own damage
// factors. Untyped damage has the type None.

#include "actors/info.h"
#include "core/fstring.h"
#include "core/name.h"
#include "core/tarray.h"

struct DamageTypeDefinition
{
	FString Obituary;
	double Factor = 1.0;  // the type's global factor
	bool ReplaceFactor = false;  // replaces a class's default factor instead of scaling it
	bool NoArmor = false;

	// Stores a copy of the whole definition under the type, replacing one
	// stored before.
	void Apply(FName type);

	// The stored definition, or null.
	static DamageTypeDefinition *Get(FName type);
	static bool IgnoreArmor(FName type);
	static FString GetObituary(FName type);
	// The factor for damage of the type to an actor of a class with that
	// table (or none): the class's entry for the type always wins; the
	// global factor scales the class's default factor, or stands alone.
	static double GetMobjDamageFactor(FName type, DmgFactors const *factors);
	static int ApplyMobjDamageFactor(int damage, FName type, DmgFactors const *factors);
};
template<> struct IsRelocatable<DamageTypeDefinition> : std::true_type {};

// The definitions of every "damagetype" block read; kept across restarts.
extern TMap<FName, DamageTypeDefinition> GlobalDamageDefinitions;
