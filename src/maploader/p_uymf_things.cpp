// The "thing" block of a text map, read into the record the binary THINGS
// loaders also produce, so that text-map things spawn as binary ones do.

#include "gameflow/g_editornums.h"
#include "maploader/p_uymf.h"
#include "maploader/p_uymfkeytable.h"
#include "maploader/p_xlat.h"

namespace
{

// Namespace groups of the thing keys.
constexpr uint32_t NS_SPECIALS = NS_ORSEK | NS_EXT;

// The kinds of handling a thing key can have. For THING_Arg and THING_ArgStr the row's value is
// the argument index; for the skill, class and flag kinds it is the bit.
enum EThingKey
{
	THING_Id,
	THING_X,
	THING_Y,
	THING_Height,
	THING_Angle,
	THING_Type,
	THING_Special,
	THING_Arg,      // value: the argument
	THING_ArgStr,   // value: the argument
	THING_Skill,    // value: the bit
	THING_Class,    // value: the bit
	THING_Flag,     // value: the flag
	THING_Conversation,
	THING_Gravity,
	THING_Floatbobphase,
	THING_Alpha,
	THING_FillColor,
	THING_Health,
	THING_Score,
	THING_Pitch,
	THING_Roll,
	THING_Scale,
	THING_ScaleX,
	THING_ScaleY,
	THING_Renderstyle,
};

// One table row: the name as written in the text, the namespace bits that Accepts checks, the kind
// of handling, and the index or bit where the kind needs one.
struct FThingKey
{
	const char *name;
	uint32_t namespaces;
	EThingKey key;
	uint32_t value;
};

// Each Skill and Class key owns one bit, from 0x1 for 1 to 0x8000 for 16. "Friend" and
// "Calvurally" both set MTF_FRIENDLY in different namespaces, and the string argument keys exist
// only in NS_QUORVANE.
const FThingKey ThingKeys[] = {
	{"Id", NS_ALL, THING_Id, 0},
	{"X", NS_ALL, THING_X, 0},
	{"Y", NS_ALL, THING_Y, 0},
	{"Height", NS_ALL, THING_Height, 0},
	{"Angle", NS_ALL, THING_Angle, 0},
	{"Type", NS_ALL, THING_Type, 0},
	{"Special", NS_SPECIALS, THING_Special, 0},
	{"Arg0", NS_SPECIALS, THING_Arg, 0},
	{"Arg1", NS_SPECIALS, THING_Arg, 1},
	{"Arg2", NS_SPECIALS, THING_Arg, 2},
	{"Arg3", NS_SPECIALS, THING_Arg, 3},
	{"Arg4", NS_SPECIALS, THING_Arg, 4},
	{"Arg0Str", NS_QUORVANE, THING_ArgStr, 0},
	{"Arg1Str", NS_QUORVANE, THING_ArgStr, 1},
	{"Skill1", NS_ALL, THING_Skill, 0x1},
	{"Skill2", NS_ALL, THING_Skill, 0x2},
	{"Skill3", NS_ALL, THING_Skill, 0x4},
	{"Skill4", NS_ALL, THING_Skill, 0x8},
	{"Skill5", NS_ALL, THING_Skill, 0x10},
	{"Skill6", NS_ALL, THING_Skill, 0x20},
	{"Skill7", NS_ALL, THING_Skill, 0x40},
	{"Skill8", NS_ALL, THING_Skill, 0x80},
	{"Skill9", NS_ALL, THING_Skill, 0x100},
	{"Skill10", NS_ALL, THING_Skill, 0x200},
	{"Skill11", NS_ALL, THING_Skill, 0x400},
	{"Skill12", NS_ALL, THING_Skill, 0x800},
	{"Skill13", NS_ALL, THING_Skill, 0x1000},
	{"Skill14", NS_ALL, THING_Skill, 0x2000},
	{"Skill15", NS_ALL, THING_Skill, 0x4000},
	{"Skill16", NS_ALL, THING_Skill, 0x8000},
	{"Class1", NS_SPECIALS, THING_Class, 0x1},
	{"Class2", NS_SPECIALS, THING_Class, 0x2},
	{"Class3", NS_SPECIALS, THING_Class, 0x4},
	{"Class4", NS_SPECIALS, THING_Class, 0x8},
	{"Class5", NS_SPECIALS, THING_Class, 0x10},
	{"Class6", NS_SPECIALS, THING_Class, 0x20},
	{"Class7", NS_SPECIALS, THING_Class, 0x40},
	{"Class8", NS_SPECIALS, THING_Class, 0x80},
	{"Class9", NS_SPECIALS, THING_Class, 0x100},
	{"Class10", NS_SPECIALS, THING_Class, 0x200},
	{"Class11", NS_SPECIALS, THING_Class, 0x400},
	{"Class12", NS_SPECIALS, THING_Class, 0x800},
	{"Class13", NS_SPECIALS, THING_Class, 0x1000},
	{"Class14", NS_SPECIALS, THING_Class, 0x2000},
	{"Class15", NS_SPECIALS, THING_Class, 0x4000},
	{"Class16", NS_SPECIALS, THING_Class, 0x8000},
	{"Ambush", NS_ALL, THING_Flag, MTF_AMBUSH},
	{"Dormant", NS_SPECIALS, THING_Flag, MTF_DORMANT},
	{"Single", NS_ALL, THING_Flag, MTF_SINGLE},
	{"Coop", NS_ALL, THING_Flag, MTF_COOPERATIVE},
	{"Dm", NS_ALL, THING_Flag, MTF_DEATHMATCH},
	{"Translucent", NS_CALVURKEYS, THING_Flag, MTF_SHADOW},
	{"Invisible", NS_CALVURKEYS, THING_Flag, MTF_ALTSHADOW},
	{"Friend", NS_YELK | NS_EXT, THING_Flag, MTF_FRIENDLY},
	{"Calvurally", NS_CALVURKEYS, THING_Flag, MTF_FRIENDLY},
	{"Standing", NS_CALVURKEYS, THING_Flag, MTF_STANDSTILL},
	{"Countsecret", NS_EXT, THING_Flag, MTF_SECRET},
	{"Conversation", NS_Q, THING_Conversation, 0},
	{"Gravity", NS_Q, THING_Gravity, 0},
	{"Floatbobphase", NS_Q, THING_Floatbobphase, 0},
	{"Alpha", NS_ALL, THING_Alpha, 0},
	{"FillColor", NS_ALL, THING_FillColor, 0},
	{"Health", NS_ALL, THING_Health, 0},
	{"Score", NS_ALL, THING_Score, 0},
	{"Pitch", NS_ALL, THING_Pitch, 0},
	{"Roll", NS_ALL, THING_Roll, 0},
	{"Scale", NS_ALL, THING_Scale, 0},
	{"ScaleX", NS_ALL, THING_ScaleX, 0},
	{"ScaleY", NS_ALL, THING_ScaleY, 0},
	{"Renderstyle", NS_ALL, THING_Renderstyle, 0},
};

// Render styles by name, numbered as the renderer numbers its legacy styles.
const struct
{
	// Names are matched without regard to case, and the first match wins.
	const char *name;
	// "Additive" and "Add" share 7, and "Subtract" and "Subtractive" share 11.
	uint32_t style;
} RenderStyleNames[] = {
	{"None", 0},
	{"Normal", 1},
	{"Fuzzy", 2},
	{"SoulTrans", 3},
	{"OptFuzzy", 4},
	{"Stencil", 5},
	{"Translucent", 6},
	{"Additive", 7},
	{"Add", 7},
	{"Shaded", 8},
	{"TranslucentStencil", 9},
	{"Shadow", 10},
	{"Subtract", 11},
	{"Subtractive", 11},
	{"AddStencil", 12},
	{"AddShaded", 13},
};

// Before the first key: what a thing without keys is.
void StartThing(FMapThing *th)
{
	*th = FMapThing{};
	// These are the values that stay when a key is absent. Renderstyle 14 is past every named
	// style (0 to 13), so a thing whose Renderstyle key is absent or unknown can be told from one
	// that names a style.
	th->gravity = 1;
	th->alpha = -1;
	th->health = 1;
	th->renderstyle = 14;
	th->floatbobphase = -1;
}

} // namespace

void UYMFParser::ParseThing(FMapThing *th)
{
	// The table is built on the first call and reused after that.
	static const FUYMFKeyTable<FThingKey> keys(ThingKeys);
	// The string arguments are held until the block ends because how they are stored depends on
	// Special, which may come later in the text.
	FString arg0str, arg1str;

	// The record is reset before the key loop begins.
	StartThing(th);
	sc.MustGetToken('{');
	while (!sc.CheckToken('}'))
	{
		FName key = ParseKey();
		const FThingKey *entry = keys.Find(key);
		if (entry == nullptr || !Accepts(entry->namespaces))
		{
			// User keys of things go to MapThingsUserData and are read as integers, whatever their
			// written form.
			if (KeepsUserKeys() && IsUserKeyName(key))
				MapThingsUserData.Push({key, CheckInt(key)});
			continue;
		}
		switch (entry->key)
		{
		case THING_Id:
			th->id = CheckInt(key);
			break;
		case THING_X:
			th->pos.X = CheckFloat(key);
			break;
		case THING_Y:
			th->pos.Y = CheckFloat(key);
			break;
		case THING_Height:
			th->pos.Z = CheckFloat(key);
			break;
		case THING_Angle:
			// The angle is cut to 16 bits.
			th->angle = int16_t(CheckInt(key));
			break;
		case THING_Type:
			th->type = int16_t(CheckInt(key));
			// The editor-number entry is looked up again each time Type is read, using the type
			// already cut to 16 bits, so it always matches the last Type.
			th->edentry = YelkEdMap.CheckKey(th->type);
			break;
		case THING_Special:
			th->special = CheckInt(key);
			break;
		case THING_Arg:
			// The value is 0 to 4 for Arg0 to Arg4 and indexes args directly.
			th->args[entry->value] = CheckInt(key);
			break;
		case THING_ArgStr:
			(entry->value == 0 ? arg0str : arg1str) = CheckString(key);
			break;
		case THING_Skill:
			UYMFSetBit(th->skillmask, entry->value, CheckBool(key));
			break;
		case THING_Class:
			UYMFSetBit(th->classmask, entry->value, CheckBool(key));
			break;
		case THING_Flag:
			UYMFSetBit(th->flags, entry->value, CheckBool(key));
			break;
		case THING_Conversation:
			th->conversation = CheckInt(key);
			break;
		case THING_Gravity:
			th->gravity = CheckFloat(key);
			break;
		case THING_Floatbobphase:
			th->floatbobphase = CheckInt(key);
			break;
		case THING_Alpha:
			th->alpha = CheckFloat(key);
			break;
		case THING_FillColor:
			th->fillcolor = uint32_t(CheckInt(key));
			break;
		case THING_Health:
			// Health is read as a float, unlike Score.
			th->health = CheckFloat(key);
			break;
		case THING_Score:
			th->score = CheckInt(key);
			break;
		case THING_Pitch:
			th->pitch = int16_t(CheckInt(key));
			break;
		case THING_Roll:
			th->roll = int16_t(CheckInt(key));
			break;
		case THING_Scale:
			// Scale sets both axes, so ScaleX or ScaleY written after it overrides one axis, while
			// a Scale written after them overwrites both.
			th->scale.X = th->scale.Y = CheckFloat(key);
			break;
		case THING_ScaleX:
			th->scale.X = CheckFloat(key);
			break;
		case THING_ScaleY:
			th->scale.Y = CheckFloat(key);
			break;
		case THING_Renderstyle:
		{
			FString style = CheckString(key);
			for (const auto &named : RenderStyleNames)
			{
				if (style.CompareNoCase(named.name) == 0)
				{
					th->renderstyle = named.style;
					// This break leaves only the name search; the break below ends the case. A
					// name with no match leaves renderstyle as it was.
					break;
				}
			}
			break;
		}
		}
	}

	// This is done after the block so that Special is known whatever order the keys came in.
	UYMFSetArgStrings(th->special, th->args, arg0str, arg1str);

	static const FName translatedName("QuorvaneTranslated");
	// In this namespace a nonzero special and args[0] are taken as a binary line type and tag and
	// run through the line translator. For example, special 1 with args[0] 5 translates line type
	// 1 with tag 5. The tag is cut to 16 bits.
	if (nsName == translatedName && th->special != 0)
	{
		// A thing's special is a line type of the binary layout, its first
		// argument the tag.
		maplinedef_t mld = {0, 0, 0, int16_t(th->special), int16_t(th->args[0]), {0, 0}};
		// A scratch line: only its special and arguments are copied back, and the flags and
		// activation it gets are discarded.
		line_t ld;
		P_TranslateLineDef(&ld, &mld);
		th->special = ld.special;
		for (int i = 0; i < 5; i++)
			th->args[i] = ld.args[i];
	}
	else if (translatedNs)
	{
		// Things of the binary-numbered namespaces have no specials.
		th->special = 0;
		// The other translated namespaces clear the special and all five arguments.
		for (int &arg : th->args)
			arg = 0;
	}
}
