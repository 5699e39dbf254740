// Damage types and the class tables of damage factors and pain chances.

#include "actors/damagetypes.h"

#include "core/numconv.h"
#include "gameflow/g_mapinfo.h"
#include "scripting/vm/vm.h"

// Filled by Apply and read by Get, keyed by the damage type's name.
TMap<FName, DamageTypeDefinition> GlobalDamageDefinitions;

void DamageTypeDefinition::Apply(FName type)
{
	GlobalDamageDefinitions.Insert(type, *this);
}

DamageTypeDefinition *DamageTypeDefinition::Get(FName type)
{
	// Returns a pointer into the map, or null for a type that no block defined.
	return GlobalDamageDefinitions.CheckKey(type);
}

bool DamageTypeDefinition::IgnoreArmor(FName type)
{
	DamageTypeDefinition *definition = Get(type);
	return definition != nullptr && definition->NoArmor;
}

FString DamageTypeDefinition::GetObituary(FName type)
{
	DamageTypeDefinition *definition = Get(type);
	return definition != nullptr ? definition->Obituary : FString();
}

// Takes the class's own entry for the type first. Otherwise the global factor combines with the
// class's None entry. For example, with a class table {None: 0.5} and a global Fire factor of 2,
// Fire damage gives 0.5 * 2 = 1.0. With ReplaceFactor it gives 2. With no Fire block it gives 0.5.
double DamageTypeDefinition::GetMobjDamageFactor(FName type, DmgFactors const *factors)
{
	// Untyped damage never consults a global definition.
	const DamageTypeDefinition *global = type != NAME_None ? Get(type) : nullptr;
	if (factors == nullptr)
		return global != nullptr ? global->Factor : 1.0;

	if (const double *own = factors->CheckKey(type))
		return *own;
	if (type == NAME_None)
		return 1.0;
	const double *classdefault = factors->CheckKey(NAME_None);
	if (global == nullptr)
		return classdefault != nullptr ? *classdefault : 1.0;
	if (classdefault == nullptr || global->ReplaceFactor)
		return global->Factor;
	return *classdefault * global->Factor;
}

int DamageTypeDefinition::ApplyMobjDamageFactor(int damage, FName type, DmgFactors const *factors)
{
	// Truncates the scaled damage. Damage 7 with factor 1.5 gives 10.5, which is stored as 10.
	return TruncToInt32(damage * GetMobjDamageFactor(type, factors));
}

// Ignores the global definitions. It uses the type's own entry, else the None entry, else returns
// the damage unchanged.
int DmgFactors::Apply(FName type, int damage)
{
	const double *factor = CheckKey(type);
	if (factor == nullptr && type != NAME_None)
		factor = CheckKey(NAME_None);
	return factor != nullptr ? TruncToInt32(damage * *factor) : damage;
}

void PClassActor::SetDamageFactor(FName type, double factor)
{
	// The table is created on first use. Classes without factors keep a null pointer, which
	// GetMobjDamageFactor treats as having no class table.
	if (DamageFactors == nullptr)
		DamageFactors = new DmgFactors;
	DamageFactors->Insert(type, factor);
}

void PClassActor::SetPainChance(FName type, int chance)
{
	// A negative chance removes the type's entry. If the class has no table, nothing happens.
	if (chance < 0)
	{
		if (PainChances != nullptr)
			PainChances->Remove(type);
		return;
	}
	if (PainChances == nullptr)
		PainChances = new PainChanceList;
	// Chances above 256 are clamped, so 300 is stored as 256. Values from 0 to 256 are stored as
	// given.
	PainChances->Insert(type, chance > 256 ? 256 : chance);
}

//===========================================================================
// MAPINFO "damagetype" blocks
//===========================================================================

void FMapInfoParser::ParseDamageDefinition()
{
	sc.MustGetString();
	// The type's name is the token before the opening brace.
	FName type = sc.TokenText;
	// A block replaces an earlier definition whole: what it does not name
	// takes the defaults.
	DamageTypeDefinition definition;
	ParseOpenBrace();
	for (;;)
	{
		sc.MustGetString();
		if (sc.Compare("}"))
			break;
		if (sc.Compare("FACTOR"))
		{
			sc.MustGetStringName("=");
			sc.MustGetFloat();
			definition.Factor = sc.FloatValue;
			// No damage at all is no damage for any class either.
			if (definition.Factor == 0)
				definition.ReplaceFactor = true;
		}
		else if (sc.Compare("OBITUARY"))
		{
			sc.MustGetStringName("=");
			sc.MustGetString();
			definition.Obituary = sc.TokenText;
		}
		else if (sc.Compare("REPLACEFACTOR"))
		{
			definition.ReplaceFactor = true;
		}
		else if (sc.Compare("NOARMOR"))
		{
			definition.NoArmor = true;
		}
		else
		{
			// Any key other than the four above is reported as a script error.
			sc.ScriptError("Unexpected data (%s) in damagetype definition.", sc.TokenText);
		}
	}
	// Runs only after the closing brace. A block with no keys therefore stores the defaults:
	// factor 1.0, no obituary, neither flag.
	definition.Apply(type);
}

namespace
{

// IgnoreArmor(Name type), static.
int DamageTypeDefinition_IgnoreArmor(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets,
    int numrets)
{
	// The function is static and has no self, so cell 0 is the name, passed as an integer.
	FName type(VMReadInt(params, defaults, numparams, 0));
	// When the caller asks for no result, nothing is looked up and zero results are returned.
	if (numrets < 1)
		return 0;
	rets[0].SetInt(DamageTypeDefinition::IgnoreArmor(type) ? 1 : 0);
	return 1;
}

VMNativeFunction *DamageTypeDefinition_IgnoreArmor_VMPtr;
// Built by hand in the same form that REGISTER_ACTION_NATIVE produces.
const AFuncDesc DamageTypeDefinition_IgnoreArmor_Desc = {"_DamageTypeDefinition", "IgnoreArmor",
    DamageTypeDefinition_IgnoreArmor, &DamageTypeDefinition_IgnoreArmor_VMPtr};

} // namespace

AREG_RECORD(DamageTypeDefinition_IgnoreArmor_Desc);
