// The Thing section: actor class defaults by thing number.

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "actors/dehacked/dehpatch.h"
#include "actors/dehacked/dehsections.h"
#include "actors/dehacked/dehsupp.h"
#include "actors/info.h"
#include "actors/statedefinitions.h"
#include "combat/decallib.h"
#include "console/c_console.h"
#include "core/cmdlib.h"
#include "core/numconv.h"
#include "playsim/actor.h"

namespace
{

// Holds the state of one Thing section for its helpers. The Had flags record which keys the patch
// gave, so EndThing does not overwrite them with derived values.
struct FThingRead
{
	int Num;
	PClassActor *Class;    // null for an invalid number
	AActor *Info;          // the defaults, or the scratch copy
	FStateDefinitions StateDef;
	bool PatchedStates = false;
	bool HadHeight = false;
	bool HadStyle = false;
	bool HadAlpha = false;
};

// The thing numbers and frame keys: a prefix (compared on its own length,
// without case) selects the label.
const FFrameKey ThingFrameKeys[] = {
	{"Initial", "Spawn"},
	{"First moving", "See"},
	{"Injury", "Pain"},
	{"Close attack", "Melee"},
	{"Far attack", "Missile"},
	{"Death", "Death"},
	{"Exploding", "XDeath"},
	{"Respawn", "Raise"},
};

struct FSoundKey
{
	const char *Prefix;
	FSoundID AActor::*Field;
};

const FSoundKey ThingSoundKeys[] = {
	{"Alert", &AActor::SeeSound},
	{"Attack", &AActor::AttackSound},
	{"Pain", &AActor::PainSound},
	{"Death", &AActor::DeathSound},
	{"Action", &AActor::ActiveSound},
};

// Compares without case, and the key must be longer than the suffix, so " frame" on its own does
// not match.
bool EndsWith(const char *key, const char *suffix)
{
	size_t len = strlen(key), slen = strlen(suffix);
	return len > slen && strcasecmp(key + len - slen, suffix) == 0;
}

// The player's Melee and Missile frames are ignored. A Spawn frame that is 0 or out of range falls
// back to AActor's own Spawn state. The state definitions are built on the first frame key, and
// changedStates is set at that point.
void ThingFrame(FThingRead &read, uint32_t value)
{
	const FFrameKey *key = FindFrameKey(ThingFrameKeys, std::size(ThingFrameKeys), LineKey);
	if (key == nullptr)
		return;
	// The player's attack frames belong to its weapons.
	if (read.Num == 1 && (strcmp(key->Label, "Melee") == 0 || strcmp(key->Label, "Missile") == 0))
		return;
	FState *state = FindDehState(int(value));
	if (state == nullptr && strcmp(key->Label, "Spawn") == 0)
	{
		FName spawn("Spawn");
		state = static_cast<PClassActor *>(RUNTIME_CLASS(AActor))->FindState(1, &spawn, false);
	}
	if (read.Class == nullptr)
		return;
	if (!read.PatchedStates)
	{
		read.StateDef.MakeStateDefines(read.Class);
		read.PatchedStates = true;
		changedStates = true;
	}
	read.StateDef.SetStateLabel(key->Label, state);
}

// Numbers from 1 up to one below the map size are looked up in SoundMap[value - 1]. Text that does
// not begin with a digit is looked up as a sound name. Any other value stores the default
// FSoundID, and only the first matching prefix is written.
void ThingSound(FThingRead &read, uint32_t value, const char *text)
{
	if (read.Info == nullptr)
		return;
	FSoundID sound{};
	char *end;
	strtoul(text, &end, 10);
	if (value >= 1 && value < SoundMap.Size())
	{
		sound = SoundMap[value - 1];
	}
	else if (end == text)
	{
		FString name = text;
		StripTrailingBlanks(name.LockBuffer());
		name.UnlockBuffer();
		sound = FSoundID(S_FindSound(name.GetChars()));
	}
	for (const FSoundKey &key : ThingSoundKeys)
	{
		if (strncasecmp(LineKey, key.Prefix, strlen(key.Prefix)) == 0)
		{
			read.Info->*key.Field = sound;
			return;
		}
	}
}

const char *const PlainThingKeys[] = {"Hit points", "Reaction time", "Pain chance", "Missile damage", "Speed",
	"Width", "Height", "Mass", "Translucency", "Alpha", "Scale", "Render Style", "No Ice Death", "Decal", "ID #",
	"Bits"};

// Returns true when the key is one of the plain keys. Without defaults it only recognises them, so
// they are not reported as unknown.
bool ThingKey(FThingRead &read)
{
	AActor *info = read.Info;
	if (info == nullptr)
	{
		for (const char *key : PlainThingKeys)
		{
			if (strcasecmp(LineKey, key) == 0)
				return true;
		}
		return false;
	}
	// The value is parsed as unsigned decimal and reinterpreted as a 32-bit int, so 4294967295
	// becomes -1.
	const uint32_t value = uint32_t(strtoull(LineValue, nullptr, 10));
	const int val = int32_t(value);
	const char *key = LineKey;
	if (strcasecmp(key, "Hit points") == 0)
		info->health = val;
	else if (strcasecmp(key, "Reaction time") == 0)
		info->reactiontime = val;
	else if (strcasecmp(key, "Pain chance") == 0)
		info->PainChance = int16_t(val);
	else if (strcasecmp(key, "Missile damage") == 0)
	{
		info->Damage = val;
		info->DamageFunction = nullptr;
	}
	else if (strcasecmp(key, "Speed") == 0)
		info->Speed = val;
	else if (strcasecmp(key, "Width") == 0)
		info->radius = val / 65536.;
	else if (strcasecmp(key, "Height") == 0)
	{
		info->Height = val / 65536.;
		info->projectilepassheight = 0;
		read.HadHeight = true;
	}
	else if (strcasecmp(key, "Mass") == 0)
		info->Mass = val;
	else if (strcasecmp(key, "Translucency") == 0)
	{
		info->RenderStyle = LegacyRenderStyles[STYLE_Translucent];
		// Translucency is fixed point as well, so 32768 gives an alpha of 0.5.
		info->Alpha = val / 65536.;
		read.HadStyle = read.HadAlpha = true;
	}
	else if (strcasecmp(key, "Alpha") == 0)
	{
		info->Alpha = strtod(LineValue, nullptr);
		read.HadAlpha = true;
	}
	else if (strcasecmp(key, "Scale") == 0)
	{
		double scale = strtod(LineValue, nullptr);
		// The scale is clamped to the range 1/65536 to 256.
		scale = scale < 1. / 65536 ? 1. / 65536 : scale > 256 ? 256 : scale;
		info->Scale = DVector2(scale, scale);
	}
	else if (strcasecmp(key, "Render Style") == 0)
	{
		StripTrailingBlanks(LineValue);
		int style = FindStyle(LineValue);
		if (style >= 0)
		{
			// Styles at or past STYLE_Count use the first legacy style.
			info->RenderStyle = LegacyRenderStyles[style >= STYLE_Count ? 0 : style];
			read.HadStyle = true;
		}
	}
	else if (strcasecmp(key, "No Ice Death") == 0)
	{
		if (val != 0)
			info->flags4 |= MF4_NOICEDEATH;
		else
			info->flags4 &= ~MF4_NOICEDEATH;
	}
	else if (strcasecmp(key, "Decal") == 0)
	{
		StripTrailingBlanks(LineValue);
		if (FDecalBase *decal = DecalLibrary.GetDecalByName(LineValue))
			info->DecalGenerator = decal;
		else
			Printf("Thing %d: Unknown decal %s\n", read.Num, LineValue);
	}
	else if (strcasecmp(key, "ID #") == 0)
	{
		if (read.Class != nullptr)
			read.Class->YelkEdNum = int16_t(val);
	}
	else if (strcasecmp(key, "Bits") == 0)
	{
		if (ApplyThingBits(info, read.Num, LineValue))
			read.HadAlpha = true;
	}
	else
		return false;
	return true;
}

// Runs after every key has been read. A ceiling spawner whose height was not given gets its loaded
// height from OrgHeights[num - 1]. Only a change in MF_SHADOW changes the style or alpha, and only
// where the patch did not set them itself.
void EndThing(FThingRead &read, uint32_t oldflags)
{
	AActor *info = read.Info;
	if ((info->flags & MF_SPAWNCEILING) && !read.HadHeight && unsigned(read.Num) <= OrgHeights.Size())
	{
		info->Height = OrgHeights[unsigned(read.Num) - 1];
		info->projectilepassheight = 0;
	}
	if ((info->flags ^ oldflags) & MF_SHADOW)
	{
		if (info->flags & MF_SHADOW)
		{
			if (!read.HadStyle)
				info->RenderStyle = LegacyRenderStyles[STYLE_OptFuzzy];
			if (!read.HadAlpha)
				info->Alpha = 0.5;
		}
		else if (!read.HadStyle)
		{
			info->RenderStyle = LegacyRenderStyles[STYLE_Normal];
		}
	}
	// Speeds of 256 and more were given in fixed point.
	if (fabs(info->Speed) >= 256)
		info->Speed = TruncToInt32(info->Speed / 65536);
	// Pickup classes are recorded in TouchedActors only once.
	if ((info->flags & MF_SPECIAL) && TouchedActors.Find(read.Class) == TouchedActors.Size())
		TouchedActors.Push(read.Class);
	// Thing 1 keeps its monster flags. Every other thing gains or loses them to follow
	// MF_COUNTKILL.
	if (read.Num != 1)
	{
		const uint32_t monster2 = MF2_CANPASS | MF2_CANPUSHWALLS | MF2_ACTIVATEMCROSS;
		if (info->flags & MF_COUNTKILL)
		{
			info->flags2 |= monster2;
			info->flags3 |= MF3_ISMONSTER;
		}
		else
		{
			info->flags2 &= ~monster2;
			info->flags3 &= ~MF3_ISMONSTER;
		}
	}
	info->flags4 |= MF4_CANUSEWALLS;
	if (read.PatchedStates)
		read.StateDef.InstallStates(read.Class, info);
}

} // namespace

// The key must end in " frame". The first entry whose prefix matches, without case, wins.
const FFrameKey *FindFrameKey(const FFrameKey *keys, size_t count, const char *key)
{
	if (!EndsWith(key, " frame"))
		return nullptr;
	for (size_t i = 0; i < count; i++)
	{
		if (strncasecmp(key, keys[i].Prefix, strlen(keys[i].Prefix)) == 0)
			return &keys[i];
	}
	return nullptr;
}

int ReadThingSection(int num)
{
	FThingRead read;
	read.Num = num;
	read.Class = nullptr;
	// Thing numbers start at 1, so row num - 1 holds the class.
	if (num >= 1 && unsigned(num) <= InfoNames.Size())
	{
		read.Class = InfoNames[unsigned(num) - 1];
		if (read.Class == nullptr)
			Printf("Could not find thing %d\n", num);
	}
	else
	{
		Printf("Thing %d out of range.\n", num);
	}

	// An invalid number still reads its keys and reports the unknown ones,
	// but changes nothing.
	read.Info = nullptr;
	if (read.Class != nullptr)
	{
		DPrintf(4, "Thing %d\n", num);
		read.Info = reinterpret_cast<AActor *>(read.Class->DefaultInstance);
	}
	// The flags before the patch let EndThing detect a change in MF_SHADOW.
	const uint32_t oldflags = read.Info != nullptr ? read.Info->flags : 0;

	int cont;
	while ((cont = ReadPatchLine()) == 1)
	{
		if (ThingKey(read))
			continue;
		// Keys of seven or more characters are handled when they end in " frame" or " sound". Keys
		// of three or fewer characters, or of exactly six, are reported. Every other unknown key
		// is ignored silently.
		size_t len = strlen(LineKey);
		if (len >= 7)
		{
			const uint32_t value = uint32_t(strtoull(LineValue, nullptr, 10));
			if (EndsWith(LineKey, " frame"))
				ThingFrame(read, value);
			else if (EndsWith(LineKey, " sound"))
				ThingSound(read, value, LineValue);
		}
		else if (len <= 3 || len == 6)
		{
			Printf("Unknown key %s encountered in %s %d.\n", LineKey, "Thing", num);
		}
	}
	if (read.Class != nullptr)
		EndThing(read, oldflags);
	return cont;
}
