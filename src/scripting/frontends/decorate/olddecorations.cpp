// The old-style DECORATE kinds: plain decorations, breakables, pickups and
// projectiles, described by keywords and frame strings. Their states are
// built here directly, with links that are final, and installed with the
// builder's labels.

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "actors/sprites.h"
#include "actors/states.h"
#include "core/i_error.h"
#include "core/numconv.h"
#include "objects/symbols.h"
#include "player/a_pickups.h"
#include "playsim/actor.h"
#include "scripting/frontends/decorate/thingdef_decorate.h"
#include "scripting/frontends/thingdef_properties.h"
#include "scripting/vm/thingdef_compile.h"
#include "sound/s_sound.h"
#include "video/r_renderstyle.h"

namespace
{

// Each value is also a bit position in the KIND_ masks below. It is the kind number that
// ParseOldDecoration receives.
enum EOldKind
{
	DEF_Decoration = 0,
	DEF_BreakableDecoration = 1,
	DEF_Pickup = 2,
	DEF_Projectile = 3,
};

// Which kinds accept a keyword.
enum : unsigned
{
	// KIND_All has one bit set for each of the four kinds.
	KIND_All = 0xF,
	KIND_Breakable = 1u << DEF_BreakableDecoration,
	KIND_Projectile = 1u << DEF_Projectile,
	KIND_Pickup = 1u << DEF_Pickup,
	KIND_Dying = KIND_Breakable | KIND_Projectile,
};

// A half-open range [Start, End) into FOldDefinition::States. Both stay 0, and Count() is 0, when
// the keyword that fills the range never appears.
struct FStateRange
{
	unsigned Start = 0;
	unsigned End = 0;
	unsigned Count() const { return End - Start; }
};

// Collects everything the keywords read. Nothing in States is linked or installed until
// FinishOldStates runs after the closing brace.
struct FOldDefinition
{
	PClassActor *Type = nullptr;
	AActor *Defaults = nullptr;
	int Kind = 0;
	// Every state gets this sprite unless a death sprite overrides the Death range; with no Sprite
	// keyword the default here is used.
	FString Sprite = "TNT1";
	FString DeathSprite;
	TArray<FState> States;
	// One source position for each entry of States, in the same order. SaveStateSourceLines
	// receives both arrays together.
	TArray<FScriptPosition> Positions;
	FStateRange Spawn, Death, IceDeath, BurnDeath;
	// A zero height is replaced by the actor's Height when the states are linked.
	double DeathHeight = 0;
	double BurnHeight = 0;
	bool SolidOnDeath = false;
	bool SolidOnBurn = false;
	bool BurnsAway = false;
	bool DiesAway = false;
	bool GenericIceDeath = false;
	bool Explosive = false;
};

// Bounce styles of the three games, as the 16-bit bounce flags.
constexpr uint16_t BounceYelk = 175, BounceValtrin = 198, BounceOrsek = 143;

// Reads one string token and splits it at commas, tabs and line breaks. Each piece is an optional
// "rate:" followed by frame letters, and each letter adds one state with that rate. For example,
// "8:AB,C" gives frames 0 and 1 lasting 8 tics each, then frame 2 lasting 4 tics.
void ParseFrameString(int usage, TArray<FState> &states, TArray<FScriptPosition> &positions, FScanner &sc)
{
	sc.MustGetString();
	const FString text = sc.TokenText;
	FState state{};
	// The usage flags come from the class's default state usage, which the caller passes in.
	state.UseFlags = uint8_t(usage);
	const char *p = text.GetChars();
	while (*p != '\0')
	{
		const size_t len = strcspn(p, ",\t\n\r");
		const FString piece(p, len);
		p += len;
		// The separator is skipped so the next piece starts after it. A trailing separator simply
		// ends the loop.
		if (*p != '\0')
			p++;

		const char *c = piece.GetChars();
		while (*c == ' ')
			c++;
		// A piece without a colon gets a rate of 4 tics.
		int rate = 4;
		if (const char *colon = strchr(c, ':'))
		{
			char *end;
			const long value = strtol(c, &end, 10);
			// The digits must run exactly up to the colon and lie in 1..65534. For example, "x:A"
			// and "0:A" stop with the error, and "40000:A" passes and is then clamped to 32767.
			if (end == c || end != colon || value < 1 || value > 65534)
				sc.ScriptError("Rate must be in the range [1,65534]");
			// A state lasts at most 32767 tics.
			rate = value > 32767 ? 32767 : int(value);
			c = colon + 1;
		}
		state.Tics = int16_t(rate);
		state.TicRange = 0;

		bool hadletter = false;
		for (; *c != '\0'; c++)
		{
			if (*c == ' ')
				continue;
			if (*c == '*')
			{
				if (!hadletter)
					sc.ScriptError("* must come after a frame");
				state.FlagBits |= FState::bFullbright;
			}
			else if (*c >= 'A' && *c <= ']')
			{
				// A state is pushed only when the next letter starts, so a '*' after a letter
				// still reaches that letter's state. The last letter is pushed after the loop.
				if (hadletter)
				{
					states.Push(state);
					// Every state of one frame string records the scanner's current position, not
					// the position of its own letter.
					positions.Push(FScriptPosition(sc));
				}
				hadletter = true;
				state.Frame = uint8_t(*c - 'A');
			}
			else
			{
				sc.ScriptError("Frames must be A-Z, [, \\, or ]");
			}
		}
		if (hadletter)
		{
			states.Push(state);
			positions.Push(FScriptPosition(sc));
		}
	}
}

// The range covers exactly the states this string appended. A repeated keyword replaces the range
// with the new states.
void ReadFrames(FOldDefinition &def, FScanner &sc, FStateRange &range)
{
	range.Start = def.States.Size();
	ParseFrameString(def.Type->DefaultStateUsage, def.States, def.Positions, sc);
	range.End = def.States.Size();
}

FString ReadSpriteName(FScanner &sc)
{
	sc.MustGetString();
	// The length is checked before the name is stored, so any other length stops with the error.
	if (strlen(sc.TokenText) != 4)
		sc.ScriptError("Sprite name must be exactly four characters long");
	return sc.TokenText;
}

// Reads a number in [low, high] or stops with the message.
int ReadNumberIn(FScanner &sc, int low, int high, const char *message)
{
	sc.MustGetNumber();
	if (sc.IntValue < low || sc.IntValue > high)
		sc.ScriptError("%s", message);
	return sc.IntValue;
}

double ReadFloat(FScanner &sc)
{
	sc.MustGetFloat();
	return sc.FloatValue;
}

// Looks up a script-declared field of the defaults by name and type, then returns it as a
// reference so the keyword can assign to it directly.
template<class T>
T &ScriptField(AActor *defaults, const char *name, PType *type)
{
	return *static_cast<T *>(defaults->ScriptVar(FName(name), type));
}

// One keyword: the kinds that accept it and what it does to the definition.
struct FOldKeyword
{
	const char *Word;
	unsigned Kinds;
	void (*Read)(FOldDefinition &def, FScanner &sc);
};

using Def = FOldDefinition;
using Sc = FScanner;

// ParseKeyword searches this table in order, and the first entry whose word matches and whose mask
// includes the kind wins.
const FOldKeyword OldKeywords[] = {
	{"YelkEdNum", KIND_All,
	    [](Def &def, Sc &sc) {
		    // The value is checked against [-1, 32767] before being narrowed to int16_t, so it
		    // always fits.
		    def.Type->YelkEdNum = int16_t(ReadNumberIn(sc, -1, 32767, "YelkEdNum must be in the range [-1,32767]"));
	    }},
	{"SpawnNum", KIND_All,
	    [](Def &def, Sc &sc) {
		    def.Type->SpawnID = uint16_t(ReadNumberIn(sc, 0, 255, "SpawnNum must be in the range [0,255]"));
	    }},
	{"Sprite", KIND_All, [](Def &def, Sc &sc) { def.Sprite = ReadSpriteName(sc); }},
	{"DeathSprite", KIND_Dying, [](Def &def, Sc &sc) { def.DeathSprite = ReadSpriteName(sc); }},
	{"Frames", KIND_All, [](Def &def, Sc &sc) { ReadFrames(def, sc, def.Spawn); }},
	{"DeathFrames", KIND_Dying, [](Def &def, Sc &sc) { ReadFrames(def, sc, def.Death); }},
	{"IceDeathFrames", KIND_Breakable, [](Def &def, Sc &sc) { ReadFrames(def, sc, def.IceDeath); }},
	{"BurnDeathFrames", KIND_Breakable, [](Def &def, Sc &sc) { ReadFrames(def, sc, def.BurnDeath); }},
	{"GenericIceDeath", KIND_Breakable, [](Def &def, Sc &) { def.GenericIceDeath = true; }},
	{"BurnsAway", KIND_Breakable, [](Def &def, Sc &) { def.BurnsAway = true; }},
	{"DiesAway", KIND_Breakable, [](Def &def, Sc &) { def.DiesAway = true; }},
	{"Alpha", KIND_All,
	    [](Def &def, Sc &sc) {
		    const double alpha = ReadFloat(sc);
		    // Alpha is clamped to [0, 1]; for example, 1.5 becomes 1 and -0.2 becomes 0.
		    def.Defaults->Alpha = alpha < 0 ? 0 : alpha > 1 ? 1 : alpha;
	    }},
	{"Scale", KIND_All, [](Def &def, Sc &sc) { def.Defaults->Scale.X = def.Defaults->Scale.Y = ReadFloat(sc); }},
	{"RenderStyle", KIND_All,
	    [](Def &def, Sc &sc) {
		    sc.MustGetString();
		    // MustMatchString gives the position of the name in LegacyRenderStyleNames, and that
		    // position indexes LegacyRenderStyles.
		    def.Defaults->RenderStyle = LegacyRenderStyles[sc.MustMatchString(LegacyRenderStyleNames)];
	    }},
	{"Radius", KIND_All, [](Def &def, Sc &sc) { def.Defaults->radius = ReadFloat(sc); }},
	{"Height", KIND_All, [](Def &def, Sc &sc) { def.Defaults->Height = ReadFloat(sc); }},
	{"DeathHeight", KIND_Breakable, [](Def &def, Sc &sc) { def.DeathHeight = ReadFloat(sc); }},
	{"BurnHeight", KIND_Breakable, [](Def &def, Sc &sc) { def.BurnHeight = ReadFloat(sc); }},
	{"Health", KIND_Breakable,
	    [](Def &def, Sc &sc) {
		    sc.MustGetNumber();
		    def.Defaults->health = sc.IntValue;
	    }},
	{"ExplosionRadius", KIND_Projectile,
	    [](Def &def, Sc &sc) {
		    sc.MustGetNumber();
		    ScriptField<int>(def.Defaults, "ExplosionRadius", TypeSInt32) = sc.IntValue;
		    def.Explosive = true;
	    }},
	{"ExplosionDamage", KIND_Projectile,
	    [](Def &def, Sc &sc) {
		    sc.MustGetNumber();
		    ScriptField<int>(def.Defaults, "ExplosionDamage", TypeSInt32) = sc.IntValue;
		    def.Explosive = true;
	    }},
	{"DoNotHurtShooter", KIND_Projectile,
	    [](Def &def, Sc &) { ScriptField<bool>(def.Defaults, "DontHurtShooter", TypeBool) = true; }},
	{"Damage", KIND_Projectile,
	    [](Def &def, Sc &sc) {
		    sc.MustGetNumber();
		    def.Defaults->Damage = sc.IntValue;
		    // DamageFunction is cleared so only the plain number is left as the damage.
		    def.Defaults->DamageFunction = nullptr;
	    }},
	{"DamageType", KIND_Projectile,
	    [](Def &def, Sc &sc) {
		    sc.MustGetString();
		    // "Normal" is stored as NAME_None; any other word becomes its own name.
		    def.Defaults->DamageType = sc.Compare("Normal") ? FName(NAME_None) : FName(sc.TokenText);
	    }},
	{"Speed", KIND_Projectile, [](Def &def, Sc &sc) { def.Defaults->Speed = ReadFloat(sc); }},
	{"Mass", KIND_All, [](Def &def, Sc &sc) { def.Defaults->Mass = TruncToInt32(ReadFloat(sc)); }},
	{"Translation1", KIND_All,
	    [](Def &def, Sc &sc) {
		    const int table = ReadNumberIn(sc, 0, 2, "Translation1 must be in the range [0,2]");
		    def.Defaults->Translation = uint32_t(table) | 0x30000;
	    }},
	{"Translation2", KIND_All,
	    [](Def &def, Sc &sc) {
		    const int table =
		        ReadNumberIn(sc, 0, 0xFFFF - 1, "Translation2 must be in the range [0,MAX_ACS_TRANSLATIONS]");
		    def.Defaults->Translation = uint32_t(table) | 0x40000;
	    }},
	{"DeathSound", KIND_Dying,
	    [](Def &def, Sc &sc) {
		    sc.MustGetString();
		    def.Defaults->DeathSound = FSoundID(sc.TokenText);
	    }},
	{"BurnDeathSound", KIND_Breakable,
	    [](Def &def, Sc &sc) {
		    sc.MustGetString();
		    // The burn sound is kept in ActiveSound, because the burn range's first state gets
		    // A_ActiveSound in LinkOldStates.
		    def.Defaults->ActiveSound = FSoundID(sc.TokenText);
	    }},
	{"SolidOnDeath", KIND_Breakable, [](Def &def, Sc &) { def.SolidOnDeath = true; }},
	{"SolidOnBurn", KIND_Breakable, [](Def &def, Sc &) { def.SolidOnBurn = true; }},
	{"SpawnSound", KIND_Projectile,
	    [](Def &def, Sc &sc) {
		    sc.MustGetString();
		    def.Defaults->SeeSound = FSoundID(sc.TokenText);
	    }},
	{"YelkBounce", KIND_Projectile, [](Def &def, Sc &) { def.Defaults->bounceflags = BounceYelk; }},
	{"ValtrinBounce", KIND_Projectile, [](Def &def, Sc &) { def.Defaults->bounceflags = BounceValtrin; }},
	{"OrsekBounce", KIND_Projectile, [](Def &def, Sc &) { def.Defaults->bounceflags = BounceOrsek; }},
	{"PickupSound", KIND_Pickup,
	    [](Def &def, Sc &sc) {
		    sc.MustGetString();
		    // Only the pickup kind reaches this keyword, and its class derives from FakeInventory,
		    // so the defaults are cast to AInventory.
		    static_cast<AInventory *>(def.Defaults)->PickupSound = FSoundID(sc.TokenText);
	    }},
	{"PickupMessage", KIND_Pickup,
	    [](Def &def, Sc &sc) {
		    sc.MustGetString();
		    ScriptField<FString>(def.Defaults, "PickupMsg", TypeString) = sc.TokenText;
	    }},
	{"Respawns", KIND_Pickup, [](Def &def, Sc &) { ScriptField<bool>(def.Defaults, "Respawnable", TypeBool) = true; }},
};

// One keyword the kind accepts; false when the word is none of them (a
// keyword of another kind is then read as a flag name).
bool ParseKeyword(FOldDefinition &def, FScanner &sc)
{
	// For a projectile (kind 3) the bit is 8. This matches KIND_Projectile, KIND_Dying (2 | 8 =
	// 10) and KIND_All, but not KIND_Breakable.
	const unsigned kindbit = 1u << def.Kind;
	for (const FOldKeyword &keyword : OldKeywords)
	{
		// Keywords of other kinds are skipped even when the word matches, so the caller reads them
		// as flag names.
		if ((keyword.Kinds & kindbit) != 0 && sc.Compare(keyword.Word))
		{
			keyword.Read(def, sc);
			return true;
		}
	}
	return false;
}

// Chains a range and ends it: forever on its last state, or nothing after
// it when the actor goes away.
void ChainRange(FState *states, const FStateRange &range, bool endsactor)
{
	// The range must not be empty, or End - 1 below would wrap; every caller checks Count() first.
	for (unsigned i = range.Start; i + 1 < range.End; i++)
		states[i].NextState = &states[i + 1];
	FState &last = states[range.End - 1];
	// When the actor ends, the last state has no successor. Otherwise the last state gets Tics -1
	// and is held forever.
	if (endsactor)
	{
		last.NextState = nullptr;
	}
	else
	{
		last.Tics = -1;
		last.TicRange = 0;
		last.Misc1 = 0;
	}
}

// The first state plays the sound, the second unblocks; a single state
// does both.
void SetDeathActions(FState *states, const FStateRange &range, bool solid, const char *sound,
    const char *soundandunblock)
{
	// The first state always gets the sound action. A solid death stops here, so the actor stays
	// blocking.
	states[range.Start].SetAction(sound);
	if (solid)
		return;
	// With two or more states, the second one unblocks. For example, a range of 3 gets A_Scream on
	// the first state and A_NoBlocking on the second. A single state gets the combined action
	// instead.
	if (range.Count() > 1)
		states[range.Start + 1].SetAction("A_NoBlocking");
	else
		states[range.Start].SetAction(soundandunblock);
}

// Each failed check stops with ScriptError. The checks run before the ice copy is appended, so
// States holds only what the script defined.
void CheckOldStates(const FOldDefinition &def, FScanner &sc)
{
	const char *name = def.Type->TypeIdent.GetChars();
	if (def.States.Size() == 0)
		sc.ScriptError("%s does not define any animation frames", name);
	if (def.Spawn.Count() == 0)
		sc.ScriptError("%s does not have a Frames definition", name);
	if (def.Kind == DEF_BreakableDecoration && def.Death.Count() == 0)
		sc.ScriptError("%s does not have a DeathFrames definition", name);
	if (def.IceDeath.Count() > 0 && def.GenericIceDeath)
		sc.ScriptError("You cannot use IceDeathFrames and GenericIceDeath together");
}

void LinkOldStates(FOldDefinition &def, FState *states, Baggage &bag)
{
	AActor *defaults = def.Defaults;
	// Spawn loops back to its start. For example, spawn [0, 3) links 0→1, 1→2 and 2→0.
	// CheckOldStates has already ensured the range is not empty.
	for (unsigned i = def.Spawn.Start; i < def.Spawn.End; i++)
		states[i].NextState = &states[i + 1 < def.Spawn.End ? i + 1 : def.Spawn.Start];

	if (def.Death.Count() > 0)
	{
		// Projectiles and actors with DiesAway end their death with no next state; all other
		// actors hold on the last death frame.
		ChainRange(states, def.Death, def.Kind == DEF_Projectile || def.DiesAway);
		if (def.Kind == DEF_Projectile)
		{
			// A projectile gets A_Explode only when an explosion keyword was read, and it goes on
			// the first death state.
			if (def.Explosive)
				states[def.Death.Start].SetAction("A_Explode");
		}
		else
		{
			SetDeathActions(states, def.Death, def.SolidOnDeath, "A_Scream", "A_ScreamAndUnblock");
			// The chosen height is also written to the script field DeathHeight of the defaults,
			// so a zero from the script ends up as the actor's Height.
			if (def.DeathHeight == 0)
				def.DeathHeight = defaults->Height;
			*static_cast<double *>(defaults->ScriptVar(FName("DeathHeight"), TypeFloat64)) = def.DeathHeight;
		}
		// The labels go to the state builder and are installed together with Spawn in
		// FinishOldStates.
		bag.StateBuilder.SetStateLabel("Death", &states[def.Death.Start]);
	}

	if (def.BurnDeath.Count() > 0)
	{
		ChainRange(states, def.BurnDeath, def.BurnsAway);
		SetDeathActions(states, def.BurnDeath, def.SolidOnBurn, "A_ActiveSound", "A_ActiveAndUnblock");
		if (def.BurnHeight == 0)
			def.BurnHeight = defaults->Height;
		*static_cast<double *>(defaults->ScriptVar(FName("BurnHeight"), TypeFloat64)) = def.BurnHeight;
		bag.StateBuilder.SetStateLabel("Burn", &states[def.BurnDeath.Start]);
	}

	if (def.IceDeath.Count() > 0)
	{
		// The copy appended after every other state shatters, again and again.
		FState &copy = states[def.States.Size() - 1];
		// The last state of the ice range runs A_FreezeDeath for 5 tics, then moves to the
		// appended copy. The copy runs A_FreezeDeathChunks every tic and links to itself.
		for (unsigned i = def.IceDeath.Start; i + 1 < def.IceDeath.End; i++)
			states[i].NextState = &states[i + 1];
		FState &last = states[def.IceDeath.End - 1];
		last.Tics = 5;
		last.TicRange = 0;
		last.Misc1 = 0;
		last.SetAction("A_FreezeDeath");
		last.NextState = &copy;
		copy.Tics = 1;
		copy.TicRange = 0;
		copy.Misc1 = 0;
		copy.SetAction("A_FreezeDeathChunks");
		copy.NextState = &copy;
		bag.StateBuilder.SetStateLabel("Ice", &states[def.IceDeath.Start]);
	}
	else if (def.GenericIceDeath)
	{
		// With no ice frames of its own, the class reuses the root actor's GenericFreezeDeath
		// state as its Ice label.
		auto *root = static_cast<PClassActor *>(RUNTIME_CLASS(AActor));
		bag.StateBuilder.SetStateLabel("Ice", root->FindStateByString("GenericFreezeDeath"));
	}
}

void FinishOldStates(FOldDefinition &def, FScanner &sc, Baggage &bag)
{
	PClassActor *type = def.Type;
	// The sprite is set before the ice copy is made, so the copy inherits it; a death sprite
	// applies only when death frames exist.
	const int sprite = GetSpriteIndex(def.Sprite.GetChars());
	for (FState &state : def.States)
		state.sprite = sprite;
	if (def.DeathSprite.IsNotEmpty() && def.Death.Count() > 0)
	{
		const int deathsprite = GetSpriteIndex(def.DeathSprite.GetChars());
		for (unsigned i = def.Death.Start; i < def.Death.End; i++)
			def.States[i].sprite = deathsprite;
	}
	CheckOldStates(def, sc);
	// The last ice state is duplicated at the very end of States, together with its position;
	// LinkOldStates expects to find it there.
	if (def.IceDeath.Count() > 0)
	{
		FState last = def.States[def.IceDeath.End - 1];
		def.States.Push(last);
		FScriptPosition pos = def.Positions[def.IceDeath.End - 1];
		def.Positions.Push(pos);
	}

	const unsigned count = def.States.Size();
	// The states are copied into a new array that replaces the class's array. All links are made
	// afterwards, so they point into the installed array and never into def.States.
	auto *states = new FState[count];
	for (unsigned i = 0; i < count; i++)
		states[i] = def.States[i];
	delete[] type->StateArray;
	type->StateArray = states;
	type->StateCount = int(count);
	SaveStateSourceLines(states, def.Positions);

	// A lone state is held forever and gets no links. The death and ice labels are then never set.
	if (count == 1)
	{
		states[0].Tics = -1;
		states[0].TicRange = 0;
		states[0].Misc1 = 0;
	}
	else
	{
		LinkOldStates(def, states, bag);
	}

	// Breakables become shootable and projectiles become missiles. These flags are added after any
	// flags the script set, so a script cannot remove them.
	if (def.Kind == DEF_BreakableDecoration)
		def.Defaults->flags |= MF_SHOOTABLE;
	else if (def.Kind == DEF_Projectile)
		def.Defaults->flags |= MF_MISSILE | MF_DROPOFF;
	bag.StateBuilder.SetStateLabel("Spawn", &states[def.Spawn.Start]);
	// Installation comes last, after every label has been set.
	bag.StateBuilder.InstallStates(type, def.Defaults);
}

} // namespace

void ParseOldDecoration(FScanner &sc, int kind, PNamespace *ns)
{
	sc.MustGetString();
	const FName typeName(sc.TokenText);
	const FScriptPosition pos(sc);
	auto *root = static_cast<PClassActor *>(RUNTIME_CLASS(AActor));
	PClassActor *parent = root;
	// Pickups derive from FakeInventory, which must already exist; every other kind derives from
	// the root actor.
	if (kind == DEF_Pickup)
	{
		parent = dyn_cast<PClassActor>(PClass::FindClass("FakeInventory"));
		if (parent == nullptr)
			sc.ScriptError("Parent type '%s' not found in %s", "FakeInventory", typeName.GetChars());
	}

	FOldDefinition def;
	def.Kind = kind;
	def.Type = DecoDerivedClass(pos, parent, typeName);
	def.Type->GameMask = 0;
	// Keywords write straight into the class's default instance, so they change the class
	// defaults.
	def.Defaults = reinterpret_cast<AActor *>(def.Type->DefaultInstance);

	Baggage bag;
	bag.Namespace = ns;
	bag.DefinedClass = def.Type;
	// The old syntax is treated as DECORATE at version 2.0.0, the same version the modern DECORATE
	// parser uses.
	bag.Version = {2, 0, 0};
	bag.IsDecorate = true;
	bag.LumpIndex = sc.TextLump;
	bag.ScriptPosition = pos;
	bag.StateBuilder.MakeStateDefines(parent);

	sc.MustGetStringName("{");
	// Inside the braces, each word is tried as a keyword of this kind first; any other word is
	// applied as a '+' flag.
	for (sc.MustGetString(); !sc.Compare("}"); sc.MustGetString())
	{
		if (ParseKeyword(def, sc))
			continue;
		// A word starting with '*' is rejected here instead of being looked up as a flag.
		if (sc.TokenText[0] == '*')
			sc.ScriptError("Bad syntax.");
		const FString word = sc.TokenText;
		HandleActorFlag(sc, bag, word.GetChars(), nullptr, '+');
	}
	FinishOldStates(def, sc, bag);
}
