// "drawstring" and "drawnumber": their syntax, the live values they read,
// and the text each tic builds from them.

#include "statusbar/sbarinfo_text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "acs/p_acs.h"
#include "actors/info.h"
#include "console/c_cvars.h"
#include "core/sc_man.h"
#include "core/stringtable.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "gameflow/g_skill.h"
#include "objects/dobjtype.h"
#include "objects/symbols.h"
#include "objects/varflags.h"
#include "objects/types.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "scripting/vm/vm.h"
#include "scripting/vm/vmframe.h"
#include "statusbar/sbarinfo.h"
#include "statusbar/sbarinfo_bar.h"
#include "statusbar/sbarinfo_words.h"

namespace
{

// A font named by an identifier or a string; an unknown name falls back
// to the small font with a warning.
FFont *SBarInfoTextFont(FScanner &sc)
{
	// The font name may be quoted or bare.
	if (!sc.CheckToken(TK_StringConst))
		sc.MustGetToken(TK_Identifier);
	FFont *font = V_GetFont(sc.TokenText);
	if (font == nullptr)
	{
		SBarInfoParseWarning(sc, "Unknown font '%s'.", sc.TokenText);
		font = SmallFont;
	}
	return font;
}

// The class the current token names when it derives from the base;
// otherwise a warning and the base class itself.
PClassActor *SBarInfoTextClass(FScanner &sc, FName base, const char *message)
{
	PClass *baseClass = PClass::FindClass(base);
	PClass *cls = PClass::FindClass(sc.TokenText);
	// When the base class cannot be found either, the returned pointer is null.
	if (cls == nullptr || baseClass == nullptr || !cls->InheritsFrom(baseClass))
	{
		SBarInfoParseWarning(sc, message, sc.TokenText);
		return static_cast<PClassActor *>(baseClass);
	}
	return static_cast<PClassActor *>(cls);
}

// "[(] name [)]": inside parentheses the name may be a string.
void SBarInfoTextParenName(FScanner &sc, bool &parenthesis)
{
	// A bare identifier, or "(name)" where the name may also be quoted; when parenthesis is set,
	// the caller must read the closing ')'.
	parenthesis = sc.CheckToken('(');
	if (!parenthesis || !sc.CheckToken(TK_StringConst))
		sc.MustGetToken(TK_Identifier);
}

// Matched by SBarInfoFindWord; the value becomes StringValue. "globalvar" and "globalarray" also
// take an index, read in ParseStringValue.
constexpr SBarInfoWord SBarInfoStringSources[] = {
    {"levelname", CommandDrawString::LEVELNAME},
    {"levellump", CommandDrawString::LEVELLUMP},
    {"skillname", CommandDrawString::SKILLNAME},
    {"playerclass", CommandDrawString::PLAYERCLASS},
    {"playername", CommandDrawString::PLAYERNAME},
    {"ammo1tag", CommandDrawString::AMMO1TAG},
    {"ammo2tag", CommandDrawString::AMMO2TAG},
    {"weapontag", CommandDrawString::WEAPONTAG},
    {"inventorytag", CommandDrawString::INVENTORYTAG},
    {"globalvar", CommandDrawString::GLOBALVAR},
    {"globalarray", CommandDrawString::GLOBALARRAY},
    {"time", CommandDrawString::TIME},
    {"logtext", CommandDrawString::LOGTEXT},
};

// The value words that take no argument.
constexpr SBarInfoWord SBarInfoNumberWords[] = {
    {"health", CommandDrawNumber::HEALTH},
    {"armor", CommandDrawNumber::ARMOR},
    {"ammo1", CommandDrawNumber::AMMO1},
    {"ammo2", CommandDrawNumber::AMMO2},
    {"ammo1capacity", CommandDrawNumber::AMMO1CAPACITY},
    {"ammo2capacity", CommandDrawNumber::AMMO2CAPACITY},
    {"frags", CommandDrawNumber::FRAGS},
    {"kills", CommandDrawNumber::KILLS},
    {"monsters", CommandDrawNumber::MONSTERS},
    {"items", CommandDrawNumber::ITEMS},
    {"totalitems", CommandDrawNumber::TOTALITEMS},
    {"secrets", CommandDrawNumber::SECRETS},
    {"totalsecrets", CommandDrawNumber::TOTALSECRETS},
    {"armorclass", CommandDrawNumber::ARMORCLASS},
    {"airtime", CommandDrawNumber::AIRTIME},
    {"score", CommandDrawNumber::SCORE},
    {"savepercent", CommandDrawNumber::SAVEPERCENT},
    {"accuracy", CommandDrawNumber::ACCURACY},
    {"stamina", CommandDrawNumber::STAMINA},
    {"keys", CommandDrawNumber::KEYS},
};

// 10^n in 64 bits with n held to 0 .. 10, so no length of a script
// overflows it.
int64_t SBarInfoPowerOfTen(int n)
{
	// For example, n = 3 gives 1000; n = 15 is held to 10, giving 10^10, which still fits in 64
	// bits.
	int64_t value = 1;
	for (int i = std::clamp(n, 0, 10); i > 0; i--)
		value *= 10;
	return value;
}

// |a - b| as the 32-bit difference wraps.
int SBarInfoWrappedDistance(int a, int b)
{
	// The subtraction is unsigned, so it cannot overflow; for example, a = 5 and b = -3 give 8,
	// while a = INT_MAX and b = INT_MIN wrap to -1 and give 1.
	const int32_t d = int32_t(uint32_t(a) - uint32_t(b));
	return d < 0 ? int(0u - uint32_t(d)) : d;
}

} // namespace

int SBarInfoStepTowards(int value, int goal, int speed)
{
	// The step is 1 while within 8 of the goal; otherwise it is a quarter of the distance, capped
	// at speed. For example, value 0, goal 100 and speed 10 step by 10; with speed 50 the step is
	// 25.
	const int d = SBarInfoWrappedDistance(goal, value);
	// At least 1, so that a negative speed of a script still arrives.
	const int step = d < 8 ? 1 : std::max(1, std::min(int(unsigned(d) >> 2), speed));
	// The result is clamped to the goal, so it never overshoots.
	if (goal > value)
		return std::min(goal, int(uint32_t(value) + uint32_t(step)));
	if (goal < value)
		return std::max(goal, int(uint32_t(value) - uint32_t(step)));
	return value;
}

int32_t SBarInfoGlobalArrayElement(int array)
{
	// The console player's element of that ACS global array.
	return ACS_GlobalArrays[array][consoleplayer];
}

int SBarInfoParseGlobalNumber(FScanner &sc)
{
	const bool parenthesis = sc.CheckToken('(');
	const bool negative = sc.CheckToken('-');
	sc.MustGetNumber();
	// The negation is unsigned, so negating the most negative value does not overflow.
	const int number = negative ? int(0u - unsigned(sc.IntValue)) : sc.IntValue;
	// A negative number would index before the variables every tic.
	if (number < 0 || number >= NUM_GLOBALVARS)
		sc.ScriptError("Global variable number out of range: %d", number);
	if (parenthesis)
		sc.MustGetToken(')');
	return number;
}

namespace
{

// A script field of the item's class of exactly that type, or null: the
// armour classes of a game may declare neither field.
void *SBarInfoTextField(AInventory *item, const char *name, PType *type)
{
	auto *field = dyn_cast<PField>(item->GetClass()->TypeSymbols.FindSymbol(FName(name), true));
	// Only a plain instance field is read, at FieldOffset from the item itself; a field with
	// another type or the Meta flag is refused.
	if (field == nullptr || field->FieldType != type || (field->FieldFlags & VFLAG_Meta))
		return nullptr;
	return reinterpret_cast<uint8_t *>(item) + field->FieldOffset;
}

} // namespace

int SBarInfoSavePercent(AActor *owner)
{
	if (owner == nullptr)
		return 0;
	// The sums wrap as 32-bit ints do.
	uint32_t sum = 0;
	if (AInventory *orsek = owner->FindInventory(NAME_OrsekArmor))
	{
		double slots = 0;
		// The field must be an array of exactly five doubles.
		if (auto *values = static_cast<const double *>(SBarInfoTextField(orsek, "Slots", NewArray(TypeFloat64, 5))))
		{
			for (int i = 0; i < 5; i++)
				slots += values[i];
		}
		// The slots' sum is truncated toward zero; for example, 37.5 counts as 37, and a
		// BasicArmor SavePercent of 0.25 then adds 25, for a total of 62.
		sum += uint32_t(int64_t(slots));
	}
	AInventory *basic = owner->FindInventory(NAME_BasicArmor);
	if (basic != nullptr && basic->Amount > 0)
	{
		if (auto *save = static_cast<const double *>(SBarInfoTextField(basic, "SavePercent", TypeFloat64)))
			sum += uint32_t(int64_t(*save * 100));
	}
	return int32_t(sum);
}

int SBarInfoEffectTics(AActor *pawn, PClassActor *cls, int *second)
{
	// Found once; the class system clears the pointer when it shuts down,
	// and a later one is then searched again.
	static VMFunction *effectTics = nullptr;
	// Cleared first, so the second value is 0 on every early return.
	if (second != nullptr)
		*second = 0;
	if (effectTics == nullptr)
		PClass::FindFunction(&effectTics, NAME_PlayerPawn, FName("GetEffectTicsForItem"));
	if (effectTics == nullptr || pawn == nullptr || cls == nullptr)
		return 0;
	VMValue params[] = {VMValue(static_cast<DObject *>(pawn)), VMValue(static_cast<void *>(cls))};
	int first = 0, secondValue = 0;
	VMReturn rets[2];
	rets[0].IntAt(&first);
	rets[1].IntAt(&secondValue);
	// The second result is only requested from the VM when the caller asked for it.
	GlobalVMStack.Call(effectTics, params, 2, rets, second != nullptr ? 2 : 1);
	if (second != nullptr)
		*second = secondValue;
	return first;
}

// --- drawstring --------------------------------------------------------------

CommandDrawString::CommandDrawString(SBarInfo *script) : SBarInfoCommand(script), Font(SmallFont) {}

// A null text is treated as empty; the assignment is skipped when the text is unchanged, so a
// steady string is not reallocated.
void CommandDrawString::SetText(const char *text)
{
	if (text == nullptr)
		text = "";
	if (strcmp(Text.GetChars(), text) != 0)
		Text = text;
}

void CommandDrawString::ParseStringValue(FScanner &sc)
{
	if (sc.CheckToken(TK_StringConst))
	{
		StringValue = CONSTANT;
		// A leading '$' makes the rest a string table key.
		Text = sc.TokenText[0] == '$' ? GStrings(sc.TokenText + 1) : sc.TokenText;
		return;
	}
	sc.MustGetToken(TK_Identifier);
	StringValue = SBarInfoFindWord(sc, SBarInfoStringSources);
	if (StringValue < 0)
		sc.ScriptError("Unknown string '%s'.", sc.TokenText);
	if (StringValue == GLOBALVAR || StringValue == GLOBALARRAY)
		ValueArgument = SBarInfoParseGlobalNumber(sc);
}

void CommandDrawString::ParseAlignment(FScanner &sc)
{
	sc.MustGetToken('(');
	sc.MustGetToken(TK_Identifier);
	if (sc.Compare("right"))
		Alignment = ALIGN_RIGHT;
	else if (sc.Compare("left"))
		Alignment = ALIGN_LEFT;
	else if (sc.Compare("center"))
		Alignment = ALIGN_CENTER;
	else
		sc.ScriptError("Unknown alignment '%s'.", sc.TokenText);
	sc.MustGetToken(')');
}

void CommandDrawString::ParseShadow(FScanner &sc)
{
	Shadow = true;
	if (sc.CheckToken('('))
	{
		ShadowX = SBarInfoSignedInt(sc);
		sc.MustGetToken(',');
		ShadowY = SBarInfoSignedInt(sc);
		sc.MustGetToken(')');
	}
}

void CommandDrawString::Parse(FScanner &sc, bool fullScreenOffsets)
{
	// The order is font, translation, value and coordinates, then an optional spacing followed by
	// comma-separated groups of flags joined with '|'.
	Font = SBarInfoTextFont(sc);
	sc.MustGetToken(',');
	Translation = EColorRange(GetTranslation(sc));
	sc.MustGetToken(',');
	ParseStringValue(sc);
	sc.MustGetToken(',');
	GetCoordinates(sc, fullScreenOffsets, StartX, Y);
	if (sc.CheckToken(','))
	{
		Spacing = SBarInfoSignedInt(sc);
		while (sc.CheckToken(','))
		{
			do
			{
				sc.MustGetToken(TK_Identifier);
				if (sc.Compare("alignment"))
					ParseAlignment(sc);
				else if (sc.Compare("drawshadow"))
					ParseShadow(sc);
				else if (sc.Compare("linebreaks"))
				{
					LineBreaks = true;
					sc.MustGetToken('(');
					BreakWidth = SBarInfoSignedInt(sc);
					sc.MustGetToken(')');
				}
				else
					sc.ScriptError("Unknown flag '%s'.", sc.TokenText);
			} while (sc.CheckToken('|'));
		}
	}
	sc.MustGetToken(';');
	// Aligns the text as parsed; Tick realigns whenever the text changes.
	RealignString();
}

void CommandDrawString::RealignString()
{
	X = StartX;
	if (Font == nullptr)
		return;
	const int length = int(Text.Len());
	int width;
	// For example, a monospace character 8 wide with spacing 1 and 5 characters gives 45, so right
	// alignment puts X at StartX - 45 and center at StartX - 22.
	if (Script->MonospaceChar != 0)
		width = (Font->GetCharWidth(uint8_t(Script->MonospaceChar)) + Spacing) * length;
	else
		width = Font->StringWidth(Text.GetChars()) + Spacing * length;
	if (Alignment == ALIGN_RIGHT)
		X += -width;
	else if (Alignment == ALIGN_CENTER)
		X += -(width >> 1);
}

void CommandDrawString::SetStringToTag(AActor *actor)
{
	if (actor == nullptr)
	{
		Cache = -1;
		SetText("");
		return;
	}
	// Cache holds the class pointer as an integer, so the tag is fetched again only when the class
	// changes; a null actor resets Cache to -1 so the next actor always refetches.
	const intptr_t cls = reinterpret_cast<intptr_t>(actor->GetClass());
	if (cls != Cache)
	{
		Cache = cls;
		SetText(actor->GetTag());
		RealignString();
	}
}

void CommandDrawString::Tick(const SBarInfoMainBlock * /*block*/, const DSBarInfo *statusBar, bool /*hudChanged*/)
{
	player_t *player = statusBar->Player;
	switch (StringValue)
	{
	case LEVELNAME:
	case LEVELLUMP:
	case SKILLNAME:
		// These three share a cache keyed by the level number, so the skill name is only refetched
		// on a level change or after Reset.
		if (level.levelnum != Cache)
		{
			Cache = level.levelnum;
			if (StringValue == LEVELNAME)
				SetText(level.LevelName.GetChars());
			else if (StringValue == SKILLNAME)
				SetText(G_SkillName());
			else
			{
				FString lump = level.MapName;
				lump.ToUpper();
				SetText(lump.GetChars());
			}
			RealignString();
		}
		break;
	case PLAYERCLASS:
		if (player != nullptr && player->userinfo.GetPlayerClassNum() != Cache)
		{
			Cache = player->userinfo.GetPlayerClassNum();
			SetText(player->cls != nullptr ? GetPrintableDisplayName(player->cls).GetChars() : "");
			RealignString();
		}
		break;
	case PLAYERNAME:
		if (player != nullptr)
		{
			// Set every tic; SetText skips an unchanged name, but the alignment is still
			// recomputed.
			SetText(player->userinfo.GetName());
			RealignString();
		}
		break;
	case AMMO1TAG:
		SetStringToTag(statusBar->Ammo1);
		break;
	case AMMO2TAG:
		SetStringToTag(statusBar->Ammo2);
		break;
	case WEAPONTAG:
		SetStringToTag(player != nullptr ? player->ReadyWeapon.Get() : nullptr);
		break;
	case INVENTORYTAG:
	{
		APlayerPawn *pawn = statusBar->ShownPawn();
		SetStringToTag(pawn != nullptr ? pawn->InvSel.Get() : nullptr);
		break;
	}
	case GLOBALVAR:
	case GLOBALARRAY:
	{
		const int32_t value = StringValue == GLOBALVAR ? ACS_GlobalVars[ValueArgument]
		                                               : SBarInfoGlobalArrayElement(ValueArgument);
		// The string is looked up by the variable's value, and only when that value changes.
		if (value != Cache)
		{
			Cache = value;
			SetText(FBehavior::StaticLookupString(uint32_t(value)));
			RealignString();
		}
		break;
	}
	case TIME:
	{
		// The product is taken in 64 bits; for example, level.time 35000 gives 980 seconds, shown
		// as "00:16:20".
		const int seconds = int(int64_t(level.time) * 98 / 3500);
		char text[40];
		snprintf(text, sizeof(text), "%02d:%02d:%02d", seconds / 3600, seconds % 3600 / 60, seconds % 60);
		SetText(text);
		break;
	}
	case LOGTEXT:
		if (player != nullptr)
			SetText(player->LogText.GetChars());
		break;
	default:
		break;
	}
}

void CommandDrawString::Draw(const SBarInfoMainBlock *block, const DSBarInfo *statusBar)
{
	if (!LineBreaks)
	{
		statusBar->DrawString(Font, Text.GetChars(), X, Y, block->XOffset, block->YOffset, block->CurrentAlpha,
		    block->FullScreenOffsets, Translation, Spacing, Shadow, ShadowX, ShadowY);
		return;
	}
	unsigned int count = 0;
	// Splits Text into lines no wider than BreakWidth; the lines must be released with
	// V_FreeBrokenLines.
	FBrokenLines *lines = V_BreakLines(Font, BreakWidth, reinterpret_cast<const uint8_t *>(Text.GetChars()), false,
	    &count);
	for (unsigned int i = 0; i < count; i++)
	{
		// Each line sits the font height plus 4 below the previous one; for example, height 8 puts
		// lines at Y, Y+12 and Y+24.
		const SBarInfoCoordinate y = Y + int(i) * (Font->GetHeight() + 4);
		statusBar->DrawString(Font, lines[i].Text.GetChars(), X, y, block->XOffset, block->YOffset,
		    block->CurrentAlpha, block->FullScreenOffsets, Translation, Spacing, Shadow, ShadowX, ShadowY);
	}
	V_FreeBrokenLines(lines);
}

void CommandDrawString::Reset()
{
	// Only these two caches are cleared, so those strings are refetched on the next tic; the
	// others keep theirs.
	if (StringValue == SKILLNAME || StringValue == PLAYERCLASS)
		Cache = -1;
}

// --- drawnumber --------------------------------------------------------------

CommandDrawNumber::CommandDrawNumber(SBarInfo *script) : CommandDrawString(script) {}

void CommandDrawNumber::ParseValue(FScanner &sc)
{
	// A value is an integer constant, a quoted inventory class, a plain value word, or one of the
	// words below that take an argument.
	if (sc.CheckToken(TK_IntConst))
	{
		NumberValue = CONSTANT;
		ValueArgument = sc.IntValue;
		return;
	}
	if (sc.CheckToken(TK_StringConst))
	{
		NumberValue = INVENTORY;
		InventoryItem = SBarInfoTextClass(sc, NAME_Inventory, "'%s' is not a type of inventory item.");
		return;
	}
	sc.MustGetToken(TK_Identifier);
	NumberValue = SBarInfoFindWord(sc, SBarInfoNumberWords);
	if (NumberValue >= 0)
	{
		// The script-wide interpolation speed applies only when that option is turned on.
		if (NumberValue == HEALTH && Script->InterpolateHealth)
			InterpolationSpeed = Script->HealthInterpolationSpeed;
		else if (NumberValue == ARMOR && Script->InterpolateArmor)
			InterpolationSpeed = Script->ArmorInterpolationSpeed;
		return;
	}
	bool parenthesis = false;
	if (sc.Compare("ammo") || sc.Compare("ammocapacity"))
	{
		NumberValue = sc.Compare("ammo") ? AMMO : AMMOCAPACITY;
		SBarInfoTextParenName(sc, parenthesis);
		InventoryItem = SBarInfoTextClass(sc, NAME_Ammo, "'%s' is not a type of ammo.");
	}
	else if (sc.Compare("poweruptime"))
	{
		NumberValue = POWERUPTIME;
		SBarInfoTextParenName(sc, parenthesis);
		InventoryItem = SBarInfoTextClass(sc, NAME_PowerupGiver, "'%s' is not a type of PowerupGiver.");
	}
	else if (sc.Compare("globalvar") || sc.Compare("globalarray"))
	{
		NumberValue = sc.Compare("globalvar") ? GLOBALVAR : GLOBALARRAY;
		ValueArgument = SBarInfoParseGlobalNumber(sc);
		return;
	}
	else if (sc.Compare("intcvar"))
	{
		NumberValue = INTCVAR;
		SBarInfoTextParenName(sc, parenthesis);
		// The name is kept even when no such CVar exists, because GetValue looks it up every tic;
		// a bad name is only a warning.
		CVarName = sc.TokenText;
		FBaseCVar *cvar = FindCVar(sc.TokenText, nullptr);
		if (cvar == nullptr)
			SBarInfoParseWarning(sc, "CVar '%s' does not exist", sc.TokenText);
		else if (cvar->GetRealType() != CVT_Int && cvar->GetRealType() != CVT_Bool)
			SBarInfoParseWarning(sc, "CVar '%s' is not an int or bool", sc.TokenText);
	}
	else
	{
		// Any other identifier is read as an inventory class name.
		NumberValue = INVENTORY;
		InventoryItem = SBarInfoTextClass(sc, NAME_Inventory, "'%s' is not a type of inventory item.");
	}
	if (parenthesis)
		sc.MustGetToken(')');
}

void CommandDrawNumber::ParseFlag(FScanner &sc)
{
	if (sc.Compare("fillzeros"))
		FillZeros = true;
	else if (sc.Compare("whennotzero"))
		WhenNotZero = true;
	else if (sc.Compare("dontcap"))
		DontCap = true;
	else if (sc.Compare("drawshadow"))
		ParseShadow(sc);
	else if (sc.Compare("interpolate"))
	{
		sc.MustGetToken('(');
		InterpolationSpeed = SBarInfoSignedInt(sc);
		sc.MustGetToken(')');
	}
	else if (sc.Compare("alignment"))
		ParseAlignment(sc);
	else if (sc.Compare("prefix"))
	{
		UsePrefix = true;
		sc.MustGetToken('(');
		ParseStringValue(sc);
		sc.MustGetToken(',');
		sc.MustGetToken(TK_StringConst);
		PrefixSeparator = sc.TokenText;
		sc.MustGetToken(')');
		// A constant prefix never changes: it joins the separator once.
		if (StringValue == CommandDrawString::CONSTANT)
		{
			UsePrefix = false;
			// For example, prefix("HP", ": ") leaves PrefixSeparator as "HP: " with UsePrefix off.
			PrefixSeparator = Text + PrefixSeparator;
			Text = "";
		}
	}
	else
		sc.ScriptError("Unknown flag '%s'.", sc.TokenText);
}

void CommandDrawNumber::Parse(FScanner &sc, bool fullScreenOffsets)
{
	sc.MustGetNumber();
	Length = sc.IntValue;
	sc.MustGetToken(',');
	Font = SBarInfoTextFont(sc);
	sc.MustGetToken(',');
	NormalTranslation = EColorRange(GetTranslation(sc));
	Translation = NormalTranslation;
	sc.MustGetToken(',');
	ParseValue(sc);
	sc.MustGetToken(',');
	// Flags continue while identifiers follow; each flag ends with '|' or ',', and the last ','
	// comes before the coordinates.
	while (sc.CheckToken(TK_Identifier))
	{
		ParseFlag(sc);
		if (!sc.CheckToken('|'))
			sc.MustGetToken(',');
	}
	GetCoordinates(sc, fullScreenOffsets, StartX, Y);
	if (sc.CheckToken(','))
	{
		// The spacing is optional: a colour name may follow the comma at once.
		bool colours = true;
		// This peeks for a number; UnGet puts the token back so that SBarInfoSignedInt reads the
		// whole signed value.
		if (sc.CheckToken('-') || sc.CheckToken(TK_IntConst))
		{
			sc.UnGet();
			Spacing = SBarInfoSignedInt(sc);
			colours = sc.CheckToken(',');
		}
		if (colours)
		{
			LowTranslation = EColorRange(GetTranslation(sc));
			sc.MustGetToken(',');
			LowValue = SBarInfoSignedInt(sc);
			if (sc.CheckToken(','))
			{
				HighTranslation = EColorRange(GetTranslation(sc));
				sc.MustGetToken(',');
				HighValue = SBarInfoSignedInt(sc);
			}
		}
	}
	sc.MustGetToken(';');
	RealignString();
}

// Returns false only for the current-weapon ammo words when that ammo is absent, which Tick turns
// into empty text; every other case leaves num at 0 when nothing is found.
bool CommandDrawNumber::GetValue(const DSBarInfo *statusBar, int &num)
{
	player_t *player = statusBar->Player;
	APlayerPawn *pawn = statusBar->ShownPawn();
	num = 0;
	switch (NumberValue)
	{
	case HEALTH:
		if (pawn != nullptr)
			num = pawn->health;
		if (Script->LowerHealthCap && num < 0)
			num = 0;
		// The speed is refreshed every tic from the script options.
		if (Script->InterpolateHealth)
			InterpolationSpeed = Script->HealthInterpolationSpeed;
		break;
	case ARMOR:
		num = statusBar->Armor != nullptr ? statusBar->Armor->Amount : 0;
		if (Script->InterpolateArmor)
			InterpolationSpeed = Script->ArmorInterpolationSpeed;
		break;
	case AMMO1:
	case AMMO2:
	case AMMO1CAPACITY:
	case AMMO2CAPACITY:
	{
		const bool first = NumberValue == AMMO1 || NumberValue == AMMO1CAPACITY;
		AInventory *ammo = first ? statusBar->Ammo1 : statusBar->Ammo2;
		if (ammo == nullptr)
			return false;
		if (NumberValue == AMMO1 || NumberValue == AMMO2)
			num = first ? statusBar->Ammo1Amount : statusBar->Ammo2Amount;
		else
			num = ammo->MaxAmount;
		break;
	}
	case AMMO:
	case INVENTORY:
		if (pawn != nullptr && InventoryItem != nullptr)
		{
			if (AInventory *item = pawn->FindInventory(InventoryItem))
				num = item->Amount;
		}
		break;
	case AMMOCAPACITY:
		if (InventoryItem != nullptr)
		{
			AInventory *item = pawn != nullptr ? pawn->FindInventory(InventoryItem) : nullptr;
			// Without the item in the inventory, the capacity comes from the class defaults.
			num = item != nullptr ? item->MaxAmount
			                      : static_cast<AInventory *>(GetDefaultByType(InventoryItem))->MaxAmount;
		}
		break;
	case FRAGS:
		num = player != nullptr ? player->fragcount : 0;
		break;
	case KILLS:
		num = level.killed_monsters;
		break;
	case MONSTERS:
		num = level.total_monsters;
		break;
	case ITEMS:
		num = level.found_items;
		break;
	case TOTALITEMS:
		num = level.total_items;
		break;
	case SECRETS:
		num = level.found_secrets;
		break;
	case TOTALSECRETS:
		num = level.total_secrets;
		break;
	case ARMORCLASS:
		// For example, a save percent of 62 gives 12.
		num = SBarInfoSavePercent(pawn) / 5;
		break;
	case SAVEPERCENT:
		num = SBarInfoSavePercent(pawn);
		break;
	case GLOBALVAR:
		num = ACS_GlobalVars[ValueArgument];
		break;
	case GLOBALARRAY:
		num = SBarInfoGlobalArrayElement(ValueArgument);
		break;
	case POWERUPTIME:
	{
		const int tics = SBarInfoEffectTics(pawn, InventoryItem);
		// For example, 70 tics give 3, 0 tics give 1, and a negative count gives 0.
		num = tics < 0 ? 0 : tics / 35 + 1;
		break;
	}
	case AIRTIME:
		if (pawn == nullptr || player == nullptr)
			break;
		if (pawn->waterlevel < 3)
			num = level.airsupply / 35;
		else
			num = std::max(0, int32_t(uint32_t(player->air_finished) - uint32_t(level.time) + 34u) / 35);
		break;
	case SELECTEDINVENTORY:
		if (pawn != nullptr && pawn->InvSel != nullptr)
			num = pawn->InvSel->Amount;
		else
			num = ValueArgument;
		break;
	case SCORE:
		num = pawn != nullptr ? pawn->Score : 0;
		break;
	case ACCURACY:
		num = pawn != nullptr ? pawn->accuracy : 0;
		break;
	case STAMINA:
		num = pawn != nullptr ? pawn->stamina : 0;
		break;
	case KEYS:
		if (PClass *key = PClass::FindClass(NAME_Key); key != nullptr && pawn != nullptr)
		{
			for (AInventory *item = pawn->Inv; item != nullptr; item = item->Inv)
			{
				// Counts every item whose class derives from Key.
				if (item->IsKindOf(key))
					num++;
			}
		}
		break;
	case INTCVAR:
		if (FBaseCVar *cvar = GetCVar(pawn, CVarName.GetChars()))
		{
			if (cvar->GetRealType() == CVT_Int || cvar->GetRealType() == CVT_Bool)
				num = cvar->GetGenericRep(CVT_Int).AsInt;
		}
		break;
	default:
		// CONSTANT and any other value show ValueArgument.
		num = ValueArgument;
		break;
	}
	return true;
}

void CommandDrawNumber::FormatValue(int num, bool hudChanged)
{
	// The value jumps straight to num when interpolation is off, or when the HUD changed on any
	// tic other than level.time 1; otherwise it steps toward num.
	if (InterpolationSpeed == 0 || (hudChanged && level.time != 1))
		DrawValue = num;
	else
		DrawValue = SBarInfoStepTowards(DrawValue, num, InterpolationSpeed);

	if (WhenNotZero && DrawValue == 0)
	{
		SetText("");
		return;
	}
	// -1 turns a threshold off; the low threshold is tested first.
	if (LowValue != -1 && DrawValue <= LowValue)
		Translation = LowTranslation;
	else if (HighValue != -1 && DrawValue >= HighValue)
		Translation = HighTranslation;
	else
		Translation = NormalTranslation;

	bool fill = FillZeros;
	if (DontCap && Length < 10)
	{
		// dontcap keeps only the low digits; for example, Length 3 and 1234 give limit 1000,
		// forced zero fill and 234, while -1234 keeps 2 digits and gives -34.
		const int digits = Length > 1 && DrawValue < 0 ? Length - 1 : Length;
		const int64_t limit = SBarInfoPowerOfTen(digits);
		if (DrawValue >= limit)
			fill = true;
		DrawValue = int(DrawValue % limit);
	}
	else if (!DontCap)
	{
		// Capping holds the value to Length digits; for example, Length 3 gives -999 to 999, and
		// with fillzeros the minimum is -99. A Length of 10 or more uses the int range.
		const int64_t max = Length >= 10 ? 2147483647 : SBarInfoPowerOfTen(Length) - 1;
		int64_t min = -max;
		if (FillZeros && Length > 1)
			min = Length - 1 >= 10 ? -2147483648LL : -(SBarInfoPowerOfTen(Length - 1) - 1);
		DrawValue = int(std::clamp<int64_t>(DrawValue, min, max));
	}

	char digits[MaxFieldWidth + 16];
	if (fill)
	{
		// Zero fill to Length characters, one less for a negative value, held to MaxFieldWidth so
		// it fits the buffer; for example, Length 3 and 7 give "007".
		const int width = std::clamp(DrawValue < 0 ? Length - 1 : Length, 0, MaxFieldWidth);
		snprintf(digits, sizeof(digits), "%0*d", width, DrawValue);
	}
	else
	{
		snprintf(digits, sizeof(digits), "%d", DrawValue);
	}
	const size_t separatorLength = PrefixSeparator.Len(), digitsLength = strlen(digits);
	// The text is rebuilt only when it changes, so a steady number costs no
	// allocation.
	if (!UsePrefix && Text.Len() == separatorLength + digitsLength &&
	    memcmp(Text.GetChars(), PrefixSeparator.GetChars(), separatorLength) == 0 &&
	    memcmp(Text.GetChars() + separatorLength, digits, digitsLength) == 0)
		return;
	FString text;
	// Joins the live prefix text when there is one, then the separator, then the digits.
	text.Format("%s%s%s", UsePrefix ? Text.GetChars() : "", PrefixSeparator.GetChars(), digits);
	Text = text;
}

void CommandDrawNumber::Tick(const SBarInfoMainBlock *block, const DSBarInfo *statusBar, bool hudChanged)
{
	if (UsePrefix)
	{
		// Clearing Cache makes the string tick refetch the prefix into Text every tic; FormatValue
		// then rebuilds the whole text around it.
		Cache = -1;
		CommandDrawString::Tick(block, statusBar, hudChanged);
	}
	int num;
	if (!GetValue(statusBar, num))
	{
		SetText("");
		return;
	}
	FormatValue(num, hudChanged);
	// Empty text is left unaligned.
	if (!(WhenNotZero && DrawValue == 0))
		RealignString();
}

void CommandDrawNumber::Reset()
{
	// Interpolation starts again from zero.
	DrawValue = 0;
}
