// The native actor properties of the actor itself: what each writes into a
// class's defaults or the class.

#include "scripting/frontends/thingdef_properties.h"

#include <algorithm>
#include <climits>
#include <strings.h>

#include "console/v_getcolor.h"
#include "core/colormatcher.h"
#include "core/i_error.h"
#include "gameflow/teaminfo.h"
#include "playsim/actor.h"
#include "scripting/vm/thingdef_compile.h"
#include "sound/s_sound.h"
#include "video/gi.h"
#include "video/r_renderstyle.h"
#include "video/r_translate.h"

namespace
{

// The one team number designatedteam accepts beyond the defined teams; any other value at or past
// Teams.Size() is an error.
constexpr int TEAM_NONE = 255;

// "Normal", in any case, is the type without a name.
FName DamageTypeName(const char *str)
{
	// The comparison ignores case, so "normal" and "NORMAL" give NAME_None too, and a damage, pain
	// or death type or a per-type entry named Normal is filed under the same key as one given no
	// name.
	return strcasecmp(str, "Normal") == 0 ? FName(NAME_None) : FName(str);
}

// One row of a name table that LookUp searches; the tables are small and unsorted.
struct FNamedValue
{
	const char *Name;
	int Value;
};

// The value of the name, ignoring case; -1 for none.
template<size_t N>
int LookUp(const FNamedValue (&table)[N], const char *name)
{
	// A linear scan in table order, and the first row whose name matches wins. Because -1 means no
	// match, no table may hold -1 as a value, while 0 is a valid result, as for None in the bounce
	// styles.
	for (const FNamedValue &entry : table)
	{
		if (strcasecmp(entry.Name, name) == 0)
			return entry.Value;
	}
	return -1;
}

} // namespace

PalEntry ColorParam(Baggage &bag, FPropParam *params, int no)
{
	// Cell no+1 says what kind of colour was given: 0 means cell no+2 holds the packed integer,
	// and anything else means it holds a text that V_GetColor turns into one, reporting at the
	// bag's script position.
	const uint32_t rgb = params[no + 1].i == 0 ? uint32_t(params[no + 2].i)
	                                           : uint32_t(V_GetColor(nullptr, params[no + 2].s, &bag.ScriptPosition));
	// The low byte of the packed value fills the PalEntry's first member, the next byte its second
	// and the third byte its third. The fourth member is set to 0, so callers that need an opaque
	// colour set it themselves, as bloodcolor and damagescreencolor do.
	return PalEntry{uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16), 0};
}

uint32_t ColorWithTopByte(PalEntry color, int top)
{
	// Only the low eight bits of top are kept; for example r 0x12, g 0x34 and b 0x56 with top
	// 0x1AB give 0xAB123456.
	return uint32_t(top & 0xFF) << 24 | uint32_t(color.r) << 16 | uint32_t(color.g) << 8 | color.b;
}

PClassActor *FindClassTentative(const char *name, PClass *ancestor, bool optional)
{
	// These three inputs all mean no class and return null before any lookup; "none" matches in
	// any case.
	if (name == nullptr || *name == 0 || strcasecmp(name, "none") == 0)
		return nullptr;
	// Only the non-optional path asks the ancestor, which makes a placeholder for a name not yet
	// defined; the optional path only looks the name up.
	PClass *cls = optional ? PClass::FindClass(name) : ancestor->FindClassTentative(name);
	if (cls == nullptr)
		return nullptr;
	// A class already defined on another branch fails here with I_Error; the cast below relies on
	// ancestor being an actor class.
	if (!cls->InheritsFrom(ancestor))
		I_Error("%s does not inherit from %s\n", name, ancestor->TypeIdent.GetChars());
	return static_cast<PClassActor *>(cls);
}

// Class data.

DEFINE_DECORATE_PROPERTY(conversationid, "IiI", Actor)
{
	// Only the first argument is read. Values outside 1 to 65535 are ignored without a message and
	// leave the class's earlier ID, so 0 or 70000 changes nothing.
	PROP_INT_PARM(convid, 0);
	if (convid > 0 && convid <= 65535)
		info->ConversationID = uint16_t(convid);
}

DEFINE_PROPERTY(defaultstateusage, "I", Actor)
{
	PROP_INT_PARM(use, 0);
	// Truncated to eight bits, so 256 would store 0.
	info->DefaultStateUsage = uint8_t(use);
}

DEFINE_DECORATE_PROPERTY(game, "S", Actor)
{
	static const FNamedValue games[] = {
	    {"Yelk", 1}, {"Valtrin", 2}, {"Orsek", 4}, {"Sorle", 6}, {"Calvur", 8}, {"Quon", 16}};
	PROP_STRING_PARM(str, 0);
	// "Any", in any case, clears the mask; SetIcon treats a zero mask as matching every game.
	if (strcasecmp(str, "Any") == 0)
	{
		info->GameMask = 0;
		return;
	}
	const int game = LookUp(games, str);
	if (game < 0)
		I_Error("Unknown game type %s", str);
	// Masks accumulate: game Yelk followed by game Valtrin leaves 1 | 2 = 3, and only Any resets
	// them.
	info->GameMask |= uint8_t(game);
}

DEFINE_DECORATE_PROPERTY(spawnid, "I", Actor)
{
	PROP_INT_PARM(id, 0);
	// The cast folds the negative check in: -1 becomes 4294967295 and fails the same test as
	// 70000.
	if (unsigned(id) > 65535)
		I_Error("SpawnID must be in the range [0,65535]");
	info->SpawnID = uint16_t(id);
}

// Values of the actor.

DEFINE_PROPERTY(health, "I", Actor)
{
	PROP_INT_PARM(id, 0);
	defaults->health = id;
}

DEFINE_PROPERTY(woundhealth, "I", Actor)
{
	PROP_INT_PARM(id, 0);
	defaults->WoundHealth = id;
}

DEFINE_PROPERTY(reactiontime, "I", Actor)
{
	PROP_INT_PARM(id, 0);
	defaults->reactiontime = id;
}

DEFINE_PROPERTY(painthreshold, "I", Actor)
{
	PROP_INT_PARM(id, 0);
	defaults->PainThreshold = id;
}

DEFINE_PROPERTY(damagemultiply, "F", Actor)
{
	PROP_DOUBLE_PARM(dmgm, 0);
	defaults->DamageMultiply = float(dmgm);
}

DEFINE_PROPERTY(projectilekickback, "I", Actor)
{
	PROP_INT_PARM(id, 0);
	defaults->projectileKickback = id;
}

DEFINE_PROPERTY(speed, "F", Actor)
{
	PROP_DOUBLE_PARM(id, 0);
	defaults->Speed = id;
}

DEFINE_PROPERTY(floatspeed, "F", Actor)
{
	PROP_DOUBLE_PARM(id, 0);
	defaults->FloatSpeed = id;
}

DEFINE_PROPERTY(radius, "F", Actor)
{
	PROP_DOUBLE_PARM(id, 0);
	defaults->radius = id;
}

DEFINE_PROPERTY(renderradius, "F", Actor)
{
	PROP_DOUBLE_PARM(id, 0);
	defaults->renderradius = id;
}

DEFINE_PROPERTY(height, "F", Actor)
{
	PROP_DOUBLE_PARM(id, 0);
	defaults->Height = id;
}

DEFINE_PROPERTY(projectilepassheight, "F", Actor)
{
	PROP_DOUBLE_PARM(id, 0);
	defaults->projectilepassheight = id;
}

DEFINE_PROPERTY(mass, "I", Actor)
{
	PROP_INT_PARM(id, 0);
	defaults->Mass = id;
}

DEFINE_PROPERTY(xscale, "F", Actor)
{
	PROP_DOUBLE_PARM(id, 0);
	defaults->Scale.X = id;
}

DEFINE_PROPERTY(yscale, "F", Actor)
{
	PROP_DOUBLE_PARM(id, 0);
	defaults->Scale.Y = id;
}

DEFINE_PROPERTY(scale, "F", Actor)
{
	PROP_DOUBLE_PARM(id, 0);
	// Sets both axes at once; an xscale or yscale given later still overrides one of them.
	defaults->Scale.X = defaults->Scale.Y = id;
}

DEFINE_PROPERTY(args, "Iiiii", Actor)
{
	// Reads at most five values and no more than were given; with two arguments only args[0] and
	// args[1] change and the rest keep their inherited values.
	for (int i = 0; i < PROP_PARM_COUNT && i < 5; i++)
		defaults->args[i] = params[i + 1].i;
	// Set for any argument count; clearflags keeps this one bit of flags2.
	defaults->flags2 |= MF2_ARGSDEFINED;
}

DEFINE_PROPERTY(defaultalpha, "0", Actor)
{
	// Takes no argument; the value depends on the game running when the property is applied.
	defaults->Alpha = (gameinfo.gametype & GAME_Valtrin) ? 0.40625 : 0.59375;
}

DEFINE_PROPERTY(alpha, "F", Actor)
{
	PROP_DOUBLE_PARM(id, 0);
	defaults->Alpha = id;
}

DEFINE_PROPERTY(maxtargetrange, "F", Actor)
{
	PROP_DOUBLE_PARM(id, 0);
	defaults->maxtargetrange = id;
}

DEFINE_PROPERTY(meleethreshold, "F", Actor)
{
	PROP_DOUBLE_PARM(id, 0);
	defaults->meleethreshold = id;
}

DEFINE_PROPERTY(meleerange, "F", Actor)
{
	PROP_DOUBLE_PARM(id, 0);
	defaults->meleerange = id;
}

DEFINE_PROPERTY(pushfactor, "F", Actor)
{
	PROP_DOUBLE_PARM(id, 0);
	defaults->pushfactor = id;
}

DEFINE_PROPERTY(bouncefactor, "F", Actor)
{
	PROP_DOUBLE_PARM(id, 0);
	// Clamped to [0,1]: 1.5 is stored as 1 and -0.2 as 0.
	defaults->bouncefactor = std::clamp(id, 0., 1.);
}

DEFINE_PROPERTY(wallbouncefactor, "F", Actor)
{
	PROP_DOUBLE_PARM(id, 0);
	defaults->wallbouncefactor = std::clamp(id, 0., 1.);
}

DEFINE_PROPERTY(bouncecount, "I", Actor)
{
	PROP_INT_PARM(id, 0);
	defaults->bouncecount = id;
}

DEFINE_PROPERTY(weaveindexXY, "I", Actor)
{
	PROP_INT_PARM(id, 0);
	// Narrowed to eight bits, so 300 wraps to 44.
	defaults->WeaveIndexXY = uint8_t(id);
}

DEFINE_PROPERTY(weaveindexZ, "I", Actor)
{
	PROP_INT_PARM(id, 0);
	defaults->WeaveIndexZ = uint8_t(id);
}

DEFINE_PROPERTY(minmissilechance, "I", Actor)
{
	PROP_INT_PARM(id, 0);
	defaults->MinMissileChance = uint8_t(id);
}

DEFINE_PROPERTY(maxstepheight, "F", Actor)
{
	PROP_DOUBLE_PARM(i, 0);
	defaults->MaxStepHeight = i;
}

DEFINE_PROPERTY(maxdropoffheight, "F", Actor)
{
	PROP_DOUBLE_PARM(i, 0);
	defaults->MaxDropOffHeight = i;
}

DEFINE_PROPERTY(poisondamage, "Iii", Actor)
{
	PROP_INT_PARM(poisondamage, 0);
	defaults->PoisonDamage = poisondamage;
	// A single argument stores INT_MIN as the duration and leaves PoisonPeriod as inherited, which
	// keeps the one-argument form apart from any explicit duration.
	if (PROP_PARM_COUNT == 1)
	{
		defaults->PoisonDuration = INT_MIN;
		return;
	}
	PROP_INT_PARM(poisonduration, 1);
	defaults->PoisonDuration = poisonduration;
	// With two arguments the period becomes 0; only a third argument, in cell 3, sets it.
	defaults->PoisonPeriod = PROP_PARM_COUNT > 2 ? params[3].i : 0;
}

DEFINE_PROPERTY(radiusdamagefactor, "F", Actor)
{
	PROP_DOUBLE_PARM(i, 0);
	defaults->RadiusDamageFactor = i;
}

DEFINE_PROPERTY(selfdamagefactor, "F", Actor)
{
	PROP_DOUBLE_PARM(i, 0);
	defaults->SelfDamageFactor = i;
}

DEFINE_PROPERTY(stealthalpha, "F", Actor)
{
	PROP_DOUBLE_PARM(i, 0);
	defaults->StealthAlpha = i;
}

DEFINE_PROPERTY(cameraheight, "F", Actor)
{
	PROP_DOUBLE_PARM(i, 0);
	defaults->CameraHeight = i;
}

DEFINE_PROPERTY(vspeed, "F", Actor)
{
	PROP_DOUBLE_PARM(i, 0);
	defaults->Vel.Z = i;
}

DEFINE_PROPERTY(spriteangle, "F", Actor)
{
	PROP_DOUBLE_PARM(i, 0);
	defaults->SpriteAngle = DAngle(i);
}

DEFINE_PROPERTY(spriterotation, "F", Actor)
{
	PROP_DOUBLE_PARM(i, 0);
	defaults->SpriteRotation = DAngle(i);
}

DEFINE_PROPERTY(visibleangles, "FF", Actor)
{
	PROP_DOUBLE_PARM(visstart, 0);
	PROP_DOUBLE_PARM(visend, 1);
	defaults->VisibleStartAngle = DAngle(visstart);
	defaults->VisibleEndAngle = DAngle(visend);
}

DEFINE_PROPERTY(visiblepitch, "FF", Actor)
{
	PROP_DOUBLE_PARM(visstart, 0);
	PROP_DOUBLE_PARM(visend, 1);
	defaults->VisibleStartPitch = DAngle(visstart);
	defaults->VisibleEndPitch = DAngle(visend);
}

DEFINE_PROPERTY(clearflags, "0", Actor)
{
	// Every flag word except flags2 is zeroed outright.
	defaults->flags = defaults->flags3 = defaults->flags4 = defaults->flags5 = defaults->flags6 = defaults->flags7 =
	    defaults->flags8 = 0;
	defaults->flags2 &= MF2_ARGSDEFINED; // the args may come before the flags
}

DEFINE_PROPERTY(monster, "0", Actor)
{
	// Only ORs bits in, so flags set earlier in the definition survive; clearflags first starts
	// from nothing.
	defaults->flags |= 0x2 | 0x4 | MF_COUNTKILL;        // SOLID, SHOOTABLE
	defaults->flags2 |= 0x1000 | 0x400000 | 0x800000;   // CANPASS, CANPUSHWALLS, ACTIVATEMCROSS
	defaults->flags3 |= MF3_ISMONSTER;
	defaults->flags4 |= 0x200;                          // CANUSEWALLS
}

DEFINE_PROPERTY(projectile, "0", Actor)
{
	defaults->flags |= MF_NOBLOCKMAP | 0x200 | 0x400 | 0x10000; // NOGRAVITY, DROPOFF, MISSILE
	defaults->flags2 |= 0x80 | 0x200000 | 0x1000000;            // NOTELEPORT, ACTIVATEIMPACT, ACTIVATEPCROSS
	// The extra flag depends on the game running when the definition is parsed.
	if (gameinfo.gametype & (GAME_Valtrin | GAME_Orsek))
		defaults->flags5 |= 0x100;                              // BLOODSPLATTER
}

DEFINE_PROPERTY(activation, "N", Actor)
{
	PROP_INT_PARM(val, 0);
	// The name argument arrives as an integer cell and is stored unchanged.
	defaults->activationtype = val;
}

DEFINE_PROPERTY(visibletoteam, "I", Actor)
{
	PROP_INT_PARM(id, 0);
	// Stored one higher than given: team 0 becomes 1 and team 3 becomes 4.
	defaults->VisibleToTeam = id + 1;
}

DEFINE_PROPERTY(accuracy, "I", Actor)
{
	PROP_INT_PARM(i, 0);
	defaults->accuracy = i;
}

DEFINE_PROPERTY(stamina, "I", Actor)
{
	PROP_INT_PARM(i, 0);
	defaults->stamina = i;
}

DEFINE_PROPERTY(ripperlevel, "I", Actor)
{
	PROP_INT_PARM(id, 0);
	defaults->RipperLevel = id;
}

DEFINE_PROPERTY(riplevelmin, "I", Actor)
{
	PROP_INT_PARM(id, 0);
	defaults->RipLevelMin = id;
}

DEFINE_PROPERTY(riplevelmax, "I", Actor)
{
	PROP_INT_PARM(id, 0);
	defaults->RipLevelMax = id;
}

DEFINE_PROPERTY(defthreshold, "I", Actor)
{
	PROP_INT_PARM(id, 0);
	// A negative value stops parsing with I_Error, while 0 is allowed.
	if (id < 0)
		I_Error("DefThreshold cannot be negative.");
	defaults->DefThreshold = id;
}

DEFINE_PROPERTY(threshold, "I", Actor)
{
	PROP_INT_PARM(id, 0);
	if (id < 0)
		I_Error("Threshold cannot be negative.");
	defaults->threshold = id;
}

DEFINE_PROPERTY(floatbobphase, "I", Actor)
{
	PROP_INT_PARM(id, 0);
	// After this check the eight-bit store below holds 0 to 63, or 255.
	if (id < -1 || id >= 64)
		I_Error("FloatBobPhase must be in range [-1,63]");
	defaults->FloatBobPhase = uint8_t(id); // -1 is 255: a random phase at spawn
}

DEFINE_PROPERTY(gravity, "F", Actor)
{
	PROP_DOUBLE_PARM(i, 0);
	if (i < 0)
		I_Error("Gravity must not be negative.");
	defaults->Gravity = i;
}

DEFINE_PROPERTY(friction, "F", Actor)
{
	PROP_DOUBLE_PARM(i, 0);
	if (i < 0)
		I_Error("Friction must not be negative.");
	defaults->Friction = i;
}

DEFINE_PROPERTY(designatedteam, "I", Actor)
{
	PROP_INT_PARM(val, 0);
	// With four teams defined, 0 to 3 and 255 pass, while 4 or -1 fail.
	if (val < 0 || (val >= int(Teams.Size()) && val != TEAM_NONE))
		I_Error("Invalid team designation.\n");
	defaults->DesignatedTeam = val;
}

DEFINE_PROPERTY(bouncetype, "S", Actor)
{
	static const FNamedValue styles[] = {{"None", 0}, {"Yelk", 0x2F}, {"Valtrin", 0x46}, {"Orsek", 0x0F},
	    {"YelkCompat", 0xAF}, {"ValtrinCompat", 0xC6}, {"OrsekCompat", 0x8F}, {"Grenade", 0x102F}, {"Classic", 0x1006}};
	PROP_STRING_PARM(id, 0);
	// With bounceflags at 0x200F, bouncetype None leaves 0x200F & 0xEF10 = 0x2000: the style bits
	// go to zero and the other bit survives.
	const int style = LookUp(styles, id);
	if (style < 0)
		I_Error("Unknown bouncetype %s", id);
	// The style owns the bits 0x10EF; the others are flags of their own.
	defaults->bounceflags = uint16_t((defaults->bounceflags & 0xEF10) | style);
}

DEFINE_PROPERTY(damagefactor, "ZF", Actor)
{
	PROP_STRING_PARM(str, 0);
	PROP_DOUBLE_PARM(id, 1);
	// The Z argument is null when no damage type was written, so the one-number form sets the base
	// factor; naming a type, even Normal, goes to the per-type table instead.
	if (str == nullptr)
		defaults->DamageFactor = id;
	else
		info->SetDamageFactor(DamageTypeName(str), id);
}

DEFINE_PROPERTY(painchance, "ZI", Actor)
{
	PROP_STRING_PARM(str, 0);
	PROP_INT_PARM(id, 1);
	// Same split as damagefactor, but the base value is narrowed to 16 bits while the per-type one
	// is passed as given.
	if (str == nullptr)
		defaults->PainChance = int16_t(id);
	else
		info->SetPainChance(DamageTypeName(str), id);
}

DEFINE_PROPERTY(poisondamagetype, "S", Actor)
{
	PROP_STRING_PARM(poisondamagetype, 0);
	defaults->PoisonDamageType = poisondamagetype;
}

DEFINE_PROPERTY(species, "S", Actor)
{
	PROP_STRING_PARM(n, 0);
	defaults->Species = n;
}

DEFINE_PROPERTY(damagetype, "S", Actor)
{
	PROP_STRING_PARM(str, 0);
	// Goes through DamageTypeName, so Normal is stored as no name; poisondamagetype and species
	// store their text as written.
	defaults->DamageType = DamageTypeName(str);
}

DEFINE_PROPERTY(paintype, "S", Actor)
{
	PROP_STRING_PARM(str, 0);
	defaults->PainType = DamageTypeName(str);
}

DEFINE_PROPERTY(deathtype, "S", Actor)
{
	PROP_STRING_PARM(str, 0);
	defaults->DeathType = DamageTypeName(str);
}

// The drop list of a definition replaces its parent's even with one item;
// entries go to its head, so it runs from the last declared to the first.
static void AddDropItem(Baggage &bag, const char *type, int probability, int amount)
{
	// The first dropitem or player.startitem of a definition drops the inherited list, and later
	// ones prepend, so dropitem A then dropitem B gives B, A.
	if (!bag.DropListOpen)
	{
		bag.DropListOpen = true;
		bag.DropList = nullptr;
	}
	// Raw memory from ClassDataAllocator; every field is assigned here before the item is linked.
	auto *item = static_cast<FDropItem *>(ClassDataAllocator.Alloc(sizeof(FDropItem)));
	item->Name = type;
	item->Probability = probability;
	item->Amount = amount;
	item->Next = bag.DropList;
	bag.DropList = item;
}

DEFINE_PROPERTY(dropitem, "S_i_i", Actor)
{
	PROP_STRING_PARM(type, 0);
	// Probability defaults to 255 and amount to -1 when omitted; the optional values sit in cells
	// 2 and 3.
	const int probability = PROP_PARM_COUNT > 1 ? params[2].i : 255;
	const int amount = PROP_PARM_COUNT > 2 ? params[3].i : -1;
	AddDropItem(bag, type, probability, amount);
}

DEFINE_CLASS_PROPERTY_PREFIX(player, startitem, "S_i", PlayerPawn)
{
	PROP_STRING_PARM(type, 0);
	// Start items share one list with dropitem, taking probability 255 and an amount of 1 unless
	// one is given.
	AddDropItem(bag, type, 255, PROP_PARM_COUNT > 1 ? params[2].i : 1);
}

DEFINE_PROPERTY(telefogsourcetype, "S", Actor)
{
	PROP_STRING_PARM(str, 0);
	// An empty text or "none" clears the fog type; any other name resolves or gets a placeholder
	// under AActor.
	defaults->TeleFogSourceType = FindClassTentative(str, RUNTIME_CLASS(AActor));
}

DEFINE_PROPERTY(telefogdesttype, "S", Actor)
{
	PROP_STRING_PARM(str, 0);
	defaults->TeleFogDestType = FindClassTentative(str, RUNTIME_CLASS(AActor));
}

DEFINE_PROPERTY(renderstyle, "S", Actor)
{
	static const FNamedValue styles[] = {{"NONE", 0}, {"NORMAL", 1}, {"FUZZY", 2}, {"SOULTRANS", 3}, {"OPTFUZZY", 4},
	    {"STENCIL", 9}, {"TRANSLUCENT", 6}, {"ADD", 7}, {"SHADED", 8}, {"SHADOW", 10}, {"SUBTRACT", 11},
	    {"ADDSTENCIL", 12}, {"ADDSHADED", 13}};
	PROP_STRING_PARM(str, 0);
	// An optional "style_" prefix, in any case, is stripped, so STYLE_Add and Add are the same;
	// the error message then shows the name without it.
	if (strncasecmp(str, "style_", 6) == 0)
		str += 6;
	const int style = LookUp(styles, str);
	if (style < 0)
		I_Error("Unknown render style '%s'", str);
	// The table value indexes LegacyRenderStyles, not the row's position.
	defaults->RenderStyle = LegacyRenderStyles[style];
}

DEFINE_PROPERTY(translation, "L", Actor)
{
	constexpr int MAX_STANDARD = 6;
	PROP_INT_PARM(type, 0);
	// Cell 1 says whether an integer or texts were given; 0 means an integer in cell 2.
	if (type == 0)
	{
		PROP_INT_PARM(trans, 1);
		if (trans < 0 || trans > MAX_STANDARD)
			I_Error("Translation must be in the range [0,%d]", MAX_STANDARD);
		defaults->Translation = TRANSLATION(TRANSLATION_Standard, trans);
		return;
	}
	const int texts = PROP_PARM_COUNT - 1;
	// A single text is first tried as the name of a custom translation; if none has that name it
	// falls through and is parsed as a remap range like any other text.
	if (texts == 1)
	{
		const int custom = R_FindCustomTranslation(FName(params[2].s));
		if (custom != -1)
		{
			defaults->Translation = uint32_t(custom);
			return;
		}
	}
	// Starts from identity so colours that no range mentions map to themselves; each text adds its
	// ranges in order, and the finished table is stored and its handle kept.
	FRemapTable table;
	table.MakeIdentity();
	for (int i = 0; i < texts; i++)
		table.AddToTranslation(params[2 + i].s);
	defaults->Translation = uint32_t(table.StoreTranslation(TRANSLATION_Decorate));
}

DEFINE_PROPERTY(stencilcolor, "C", Actor)
{
	const PalEntry color = ColorParam(bag, params, 0);
	// The palette index that ColorMatcher picks for the colour goes into the top byte, beside the
	// colour itself.
	defaults->fillcolor = ColorWithTopByte(color, ColorMatcher.Pick(color.r, color.g, color.b));
}

DEFINE_PROPERTY(bloodcolor, "C", Actor)
{
	PalEntry color = ColorParam(bag, params, 0);
	// Blood is made opaque before it is stored and turned into a blood translation.
	color.a = 255;
	defaults->BloodColor = color;
	defaults->BloodTranslation = uint32_t(TRANSLATION(TRANSLATION_Blood, CreateBloodTranslation(color)));
}

DEFINE_PROPERTY(damage, "X", Actor)
{
	PROP_INT_PARM(dmgval, 0);
	PROP_EXP_PARM(id, 1);
	// The integer cell always becomes Damage; a negative value there is what makes the expression
	// in cell 2 count.
	defaults->Damage = dmgval;
	// A plain number has no expression; the function made from none is null.
	CreateDamageFunction(bag.Namespace, bag.Version, info, defaults, dmgval < 0 ? id : nullptr, true, bag.LumpIndex);
}

DEFINE_PROPERTY(tag, "S", Actor)
{
	PROP_STRING_PARM(str, 0);
	defaults->SetTag(str);
}

// Sounds: an unknown name is no sound.
#define DEFINE_SOUND_PROPERTY(name, field) \
	DEFINE_PROPERTY(name, "S", Actor) \
	{ \
		PROP_STRING_PARM(str, 0); \
		defaults->field = FSoundID(S_FindSound(str)); \
	}
DEFINE_SOUND_PROPERTY(seesound, SeeSound)
DEFINE_SOUND_PROPERTY(attacksound, AttackSound)
DEFINE_SOUND_PROPERTY(bouncesound, BounceSound)
DEFINE_SOUND_PROPERTY(wallbouncesound, WallBounceSound)
DEFINE_SOUND_PROPERTY(painsound, PainSound)
DEFINE_SOUND_PROPERTY(deathsound, DeathSound)
DEFINE_SOUND_PROPERTY(activesound, ActiveSound)
DEFINE_SOUND_PROPERTY(crushpainsound, CrushPainSound)
#undef DEFINE_SOUND_PROPERTY

DEFINE_PROPERTY(skip_super, "0", Actor)
{
	auto *root = static_cast<PClassActor *>(RUNTIME_CLASS(AActor));
	// Only a class whose size equals AActor's may reset to the AActor defaults; any other class
	// ignores the property with a strict-mode message.
	if (info->Size != root->Size)
	{
		bag.ScriptPosition.Message(SEVERITY_STRICT,
		    "'skip_super' is only allowed in subclasses of AActor with no additional fields and will be ignored in "
		    "type %s.",
		    info->TypeIdent.GetChars());
		return;
	}
	// Refused once any states were defined, since the reset below sets StateIndex back to 0 and
	// rebuilds the state defines.
	if (bag.StatesDone)
	{
		bag.ScriptPosition.Message(SEVERITY_STRICT, "'skip_super' must appear before any state definitions.");
		return;
	}
	// Field by field: the defaults keep their own class, object flags and
	// collector links.
	*defaults = *reinterpret_cast<AActor *>(root->DefaultInstance);
	// The inherited parse state in the bag is reset too: the drop list restarts empty, states
	// restart at index 0, and the state defines are rebuilt from AActor's.
	bag.DropList = nullptr;
	bag.DropListOpen = false;
	bag.StateIndex = 0;
	bag.StatesDone = false;
	bag.IsDecorate = true;
	bag.StateBuilder.MakeStateDefines(root);
}
