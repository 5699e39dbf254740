// The SBARINFO conditions: parsing of their arguments and their tests.

#include "statusbar/sbarinfo_conditions.h"

#include <strings.h>

#include <cmath>
#include <cstdint>

#include "actors/info.h"
#include "console/c_cvars.h"
#include "console/g_state.h"
#include "core/name.h"
#include "core/sc_man.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "objects/dobjtype.h"
#include "objects/symbols.h"
#include "objects/types.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "statusbar/sbarinfo_bar.h"
#include "video/v_scale.h"
#include "video/v_video.h"

namespace
{

// A class name written as an identifier or a string.
void SBarInfoConditionMustGetName(FScanner &sc)
{
	// The name may be a quoted string; otherwise it must be an identifier.
	if (!sc.CheckToken(TK_StringConst))
		sc.MustGetToken(TK_Identifier);
}

// The class the current token names when it derives from the base;
// otherwise the message (with the name) and the base class itself.
PClassActor *SBarInfoConditionClass(FScanner &sc, FName base, const char *message)
{
	// Both classes are looked up by name. A missing base class makes every name fail, and then the
	// result is null.
	PClass *baseClass = PClass::FindClass(base);
	PClass *cls = PClass::FindClass(sc.TokenText);
	if (cls == nullptr || baseClass == nullptr || !cls->InheritsFrom(baseClass))
	{
		SBarInfoParseWarning(sc, message, sc.TokenText);
		// A bad name still yields a usable value, the base class, so parsing goes on after the
		// warning.
		return static_cast<PClassActor *>(baseClass);
	}
	return static_cast<PClassActor *>(cls);
}

AWeapon *SBarInfoConditionWeapon(const DSBarInfo *statusBar)
{
	// Null when the bar has no player or the player has no ready weapon.
	return statusBar->Player != nullptr ? statusBar->Player->ReadyWeapon.Get() : nullptr;
}

// "&&" or "||" after the first name: whether there is a second, and which.
bool SBarInfoConditionJoin(FScanner &sc, bool &conditionAnd)
{
	// conditionAnd is left untouched when neither operator follows.
	if (sc.CheckToken(TK_AndAnd))
		conditionAnd = true;
	else if (sc.CheckToken(TK_OrOr))
		conditionAnd = false;
	else
		return false;
	return true;
}

// A script field of the item, or null when its class declares none: a
// mod's weapon holder may lack the fields, and then holds no pieces.
void *SBarInfoConditionField(AInventory *item, const char *name)
{
	const FName field(name);
	if (dyn_cast<PField>(item->GetClass()->TypeSymbols.FindSymbol(field, true)) == nullptr)
		return nullptr;
	return item->ScriptVar(field, nullptr);
}

} // namespace

// --- gamemode ----------------------------------------------------------------

const char *const CommandGameMode::modeNames[4] = {"singleplayer", "cooperative", "deathmatch", "teamgame"};
// One flag shared by every gamemode command, so only the first unknown word warns.
bool CommandGameMode::warnUnknown = true;

void CommandGameMode::Parse(FScanner &sc, bool fullScreenOffsets)
{
	do
	{
		sc.MustGetToken(TK_Identifier);
		int mode = 0;
		// The index found in modeNames is the bit set in Modes: singleplayer 1, cooperative 2,
		// deathmatch 4, teamgame 8.
		while (mode < 4 && strcasecmp(sc.TokenText, modeNames[mode]) != 0)
			mode++;
		if (mode < 4)
			Modes |= 1 << mode;
		else if (warnUnknown)
		{
			warnUnknown = false;
			SBarInfoParseWarning(sc, "Ignoring unknown gamemode %s (future cases will be silently ignored).",
			                     sc.TokenText);
		}
	} while (sc.CheckToken(','));
	// The base parses the body and its optional "else" after the arguments.
	SBarInfoCommandFlowControl::Parse(sc, fullScreenOffsets);
}

bool CommandGameMode::Test(const DSBarInfo * /*statusBar*/, bool &truth) const
{
	// The listed modes are alternatives. For example, "cooperative, deathmatch" gives Modes 6; in
	// a multiplayer deathmatch game the deathmatch term (6 & 4) makes truth true.
	truth = (!multiplayer && (Modes & 1) != 0) || (deathmatch && (Modes & 4) != 0) ||
	        (multiplayer && !deathmatch && (Modes & 2) != 0) || (teamplay && (Modes & 8) != 0);
	return true;
}

// --- playerclass, playertype -------------------------------------------------

void CommandPlayerClass::Parse(FScanner &sc, bool fullScreenOffsets)
{
	do
	{
		sc.MustGetToken(TK_Identifier);
		// Names are matched case-insensitively against each class's printable display name. The
		// first match wins, and a name that matches nothing is dropped without a warning.
		for (const FPlayerClass &entry : PlayerClasses)
		{
			if (entry.Type != nullptr &&
			    strcasecmp(GetPrintableDisplayName(entry.Type).GetChars(), sc.TokenText) == 0)
			{
				Classes.Push(entry.Type);
				break;
			}
		}
	} while (sc.CheckToken(','));
	SBarInfoCommandFlowControl::Parse(sc, fullScreenOffsets);
}

bool CommandPlayerClass::Test(const DSBarInfo *statusBar, bool &truth) const
{
	PClassActor *cls = statusBar->Player != nullptr ? statusBar->Player->cls : nullptr;
	// With no player class, Test returns false, so Truth keeps its previous value.
	if (cls == nullptr)
		return false;
	truth = false;
	for (PClassActor *entry : Classes)
		truth = truth || entry == cls;
	return true;
}

void CommandPlayerType::Parse(FScanner &sc, bool fullScreenOffsets)
{
	do
	{
		SBarInfoConditionMustGetName(sc);
		// Unknown type names are skipped without a warning.
		if (PClass *cls = PClass::FindClass(sc.TokenText))
			Types.Push(cls);
	} while (sc.CheckToken(','));
	SBarInfoCommandFlowControl::Parse(sc, fullScreenOffsets);
}

bool CommandPlayerType::Test(const DSBarInfo *statusBar, bool &truth) const
{
	PClassActor *cls = statusBar->Player != nullptr ? statusBar->Player->cls : nullptr;
	if (cls == nullptr)
		return false;
	truth = false;
	for (PClass *type : Types)
		truth = truth || cls->InheritsFrom(type);
	return true;
}

// --- aspectratio -------------------------------------------------------------

int CommandAspectRatio::ratioMap[5] = {0, 1, 2, 2, 4};

// Returns the Number of the table entry nearest to the ratio; a tie keeps the earlier entry.
// Numbers index ratioNames: 0 is 4:3, 1 is 16:9, 2 is 16:10, 3 is 17:10, 4 is 5:4.
int CommandAspectRatio::FindRatio(float ratio)
{
	static const struct
	{
		float Ratio;
		int Number;
	} ratioTypes[] = {
	    {2.3333333f, 1}, {1.7777778f, 1}, {1.7f, 3}, {1.6f, 2}, {1.3333334f, 0}, {1.25f, 4}, {0.0f, 0},
	};
	int best = ratioTypes[0].Number;
	float bestDistance = std::fabs(ratio - ratioTypes[0].Ratio);
	// The 0.0 entry ends the scan and is never a candidate.
	for (int i = 1; ratioTypes[i].Ratio != 0.0f; i++)
	{
		const float distance = std::fabs(ratio - ratioTypes[i].Ratio);
		if (distance < bestDistance)
		{
			bestDistance = distance;
			best = ratioTypes[i].Number;
		}
	}
	return best;
}

void CommandAspectRatio::Parse(FScanner &sc, bool fullScreenOffsets)
{
	static const char *const ratioNames[5] = {"4:3", "16:9", "16:10", "17:10", "5:4"};
	sc.MustGetToken(TK_StringConst);
	int ratio = 0;
	// Case-insensitive search; the index becomes both Ratio and the ratioMap slot.
	while (ratio < 5 && strcasecmp(sc.TokenText, ratioNames[ratio]) != 0)
		ratio++;
	if (ratio < 5)
	{
		Ratio = ratio;
		ratioMap[ratio] = ratio;
	}
	else
		SBarInfoParseWarning(sc, "Unkown aspect ratio: %s", sc.TokenText);
	SBarInfoCommandFlowControl::Parse(sc, fullScreenOffsets);
}

bool CommandAspectRatio::Test(const DSBarInfo * /*statusBar*/, bool &truth) const
{
	// For example, a 1920×1050 screen gives about 1.83, which is nearest 1.7778, so number 1
	// (16:9); ratioMap[1] is 1, so a "16:9" command is true. At 1.7 the number is 3, which counts
	// as 2 (16:10) until some script parses "17:10".
	truth = ratioMap[FindRatio(ActiveRatio(screen->GetWidth(), screen->GetHeight()))] == Ratio;
	return true;
}

// --- weapons and ammunition --------------------------------------------------

void CommandIsSelected::ParseNegatable(FScanner &sc, bool /*fullScreenOffsets*/)
{
	// Takes one weapon, or two separated by a comma; anything after a second name is left for the
	// caller.
	for (int i = 0; i < 2; i++)
	{
		SBarInfoConditionMustGetName(sc);
		Weapons[i] = SBarInfoConditionClass(sc, NAME_Weapon, "'%s' is not a type of weapon.");
		if (!sc.CheckToken(','))
			break;
	}
}

bool CommandIsSelected::Test(const DSBarInfo *statusBar, bool &truth) const
{
	AWeapon *weapon = SBarInfoConditionWeapon(statusBar);
	if (weapon == nullptr)
		return false;
	const PClass *cls = weapon->GetClass();
	// Only the exact class matches; a subclass of a listed weapon does not.
	truth = cls == static_cast<PClass *>(Weapons[0]) || (Weapons[1] != nullptr && cls == static_cast<PClass *>(Weapons[1]));
	return true;
}

bool CommandUsesAmmo::Test(const DSBarInfo *statusBar, bool &truth) const
{
	AWeapon *weapon = SBarInfoConditionWeapon(statusBar);
	truth = weapon != nullptr && (weapon->AmmoType1 != nullptr || weapon->AmmoType2 != nullptr);
	return true;
}

bool CommandUsesSecondaryAmmo::Test(const DSBarInfo *statusBar, bool &truth) const
{
	AWeapon *weapon = SBarInfoConditionWeapon(statusBar);
	// A secondary type equal to the primary does not count as secondary ammunition.
	truth = weapon != nullptr && weapon->AmmoType2 != nullptr && weapon->AmmoType2 != weapon->AmmoType1;
	return true;
}

void CommandHasWeaponPiece::Parse(FScanner &sc, bool fullScreenOffsets)
{
	SBarInfoConditionMustGetName(sc);
	Weapon = SBarInfoConditionClass(sc, NAME_Weapon, "%s is not a kind of weapon.");
	// The syntax is a weapon name, a comma, then the piece number.
	sc.MustGetToken(',');
	sc.MustGetNumber();
	if (sc.IntValue < 1)
		SBarInfoParseError(sc, "Weapon piece number can not be less than 1.");
	Piece = sc.IntValue;
	SBarInfoCommandFlowControl::Parse(sc, fullScreenOffsets);
}

bool CommandHasWeaponPiece::Test(const DSBarInfo *statusBar, bool &truth) const
{
	truth = false;
	APlayerPawn *pawn = statusBar->ShownPawn();
	// The holder class is looked up by name on every test; if it does not exist, the result is
	// false.
	PClass *holder = PClass::FindClass(FName("WeaponHolder"));
	if (pawn == nullptr || holder == nullptr)
		return true;
	// Walks the pawn's inventory chain; the first holder whose PieceWeapon is this weapon decides
	// the result. For example, Piece 3 with mask 5 (binary 101) gives (5 >> 2) & 1 = 1, so truth
	// is true.
	for (AInventory *item = pawn->Inv; item != nullptr; item = item->Inv)
	{
		if (!item->GetClass()->InheritsFrom(holder))
			continue;
		auto *weapon = static_cast<PClassActor *const *>(SBarInfoConditionField(item, "PieceWeapon"));
		if (weapon == nullptr || *weapon != Weapon)
			continue;
		auto *mask = static_cast<const int *>(SBarInfoConditionField(item, "PieceMask"));
		// A 32-bit mask has no bit for a piece above 32.
		truth = mask != nullptr && Piece <= 32 && ((uint32_t(*mask) >> (Piece - 1)) & 1) != 0;
		return true;
	}
	return true;
}

void CommandWeaponAmmo::ParseNegatable(FScanner &sc, bool /*fullScreenOffsets*/)
{
	for (int i = 0; i < 2; i++)
	{
		SBarInfoConditionMustGetName(sc);
		AmmoTypes[i] = SBarInfoConditionClass(sc, NAME_Ammo, "'%s' is not a type of ammo.");
		// At most two names are read; a third "&&" or "||" is left unread.
		if (i == 1 || !SBarInfoConditionJoin(sc, ConditionAnd))
			break;
	}
}

bool CommandWeaponAmmo::Test(const DSBarInfo *statusBar, bool &truth) const
{
	AWeapon *weapon = SBarInfoConditionWeapon(statusBar);
	truth = false;
	if (weapon == nullptr)
		return true;
	const PClassActor *a1 = weapon->AmmoType1;
	const PClassActor *a2 = weapon->AmmoType2;
	// With a single name, the weapon passes if either of its ammunition slots holds that type.
	if (AmmoTypes[1] == nullptr)
	{
		truth = (a1 != nullptr && a1 == AmmoTypes[0]) || (a2 != nullptr && a2 == AmmoTypes[0]);
		return true;
	}
	// An unset type matches, so a weapon of one ammunition passes "&&".
	const bool m1 = a1 == nullptr || a1 == AmmoTypes[0] || a1 == AmmoTypes[1];
	const bool m2 = a2 == nullptr || a2 == AmmoTypes[0] || a2 == AmmoTypes[1];
	// For example, a weapon with AmmoType1 Clip and no second type, tested with "Clip && Shell":
	// m1 is true by match and m2 is true because the slot is unset, so truth is true.
	truth = ConditionAnd ? m1 && m2 : m1 || m2;
	return true;
}

// --- inventory, health, invulnerability, water -------------------------------

void CommandInInventory::ParseNegatable(FScanner &sc, bool /*fullScreenOffsets*/)
{
	for (int i = 0; i < 2; i++)
	{
		SBarInfoConditionMustGetName(sc);
		Items[i] = SBarInfoConditionClass(sc, NAME_Inventory, "'%s' is not a type of inventory item.");
		// An optional ", amount" follows each name; without it the amount stays 0.
		if (sc.CheckToken(','))
		{
			sc.MustGetNumber();
			Amounts[i] = sc.IntValue;
		}
		if (i == 1 || !SBarInfoConditionJoin(sc, ConditionAnd))
			break;
	}
}

bool CommandInInventory::Test(const DSBarInfo *statusBar, bool &truth) const
{
	APlayerPawn *pawn = statusBar->ShownPawn();
	bool has[2] = {false, false};
	for (int i = 0; i < 2 && pawn != nullptr; i++)
	{
		AInventory *item = Items[i] != nullptr ? pawn->FindInventory(Items[i]) : nullptr;
		// An amount below 1 means any count. With "Key, 3", the item must be held with Amount of
		// at least 3.
		has[i] = item != nullptr && (Amounts[i] < 1 || item->Amount >= Amounts[i]);
	}
	// A lone name ignores ConditionAnd.
	if (Items[1] == nullptr)
		truth = has[0];
	else
		truth = ConditionAnd ? has[0] && has[1] : has[0] || has[1];
	return true;
}

void CommandIfHealth::ParseNegatable(FScanner &sc, bool /*fullScreenOffsets*/)
{
	sc.MustGetNumber();
	Threshold = sc.IntValue;
	// A '%' right after the number switches the test to a share of the class's maximum health.
	Percentage = sc.CheckToken('%');
}

bool CommandIfHealth::Test(const DSBarInfo *statusBar, bool &truth) const
{
	APlayerPawn *pawn = statusBar->ShownPawn();
	truth = false;
	if (pawn == nullptr)
		return true;
	if (!Percentage)
	{
		// For example, health 50 against a threshold of 50 is true, since the comparison is >=.
		truth = pawn->health >= Threshold;
		return true;
	}
	// A class whose maximum is 0 has no percentage to compare.
	const int maximum = pawn->GetMaxHealth(false);
	if (maximum == 0)
		return true;
	// health × 100 wraps as 32-bit arithmetic does; the quotient is taken
	// in 64 bits so a maximum of -1 cannot overflow it.
	const int64_t percent = int32_t(uint32_t(pawn->health) * 100u);
	// For example, health 50 with maximum 200 gives 5000 / 200 = 25, which is compared with
	// Threshold.
	truth = percent / maximum >= Threshold;
	return true;
}

bool CommandIfInvulnerable::Test(const DSBarInfo *statusBar, bool &truth) const
{
	APlayerPawn *pawn = statusBar->ShownPawn();
	// Either the invulnerability flag on the pawn or one of the god-mode cheats on the player
	// makes the condition true.
	truth = (pawn != nullptr && (pawn->flags2 & MF2_INVULNERABLE) != 0) ||
	        (statusBar->Player != nullptr && (statusBar->Player->cheats & (CHEAT_GODMODE | CHEAT_GODMODE2)) != 0);
	return true;
}

void CommandIfWaterLevel::ParseNegatable(FScanner &sc, bool /*fullScreenOffsets*/)
{
	sc.MustGetNumber();
	WaterLevel = sc.IntValue;
}

bool CommandIfWaterLevel::Test(const DSBarInfo *statusBar, bool &truth) const
{
	APlayerPawn *pawn = statusBar->ShownPawn();
	// The water level is compared with >=, and it is false without a pawn.
	truth = pawn != nullptr && pawn->waterlevel >= WaterLevel;
	return true;
}

bool CommandInventoryBarNotVisible::Test(const DSBarInfo *statusBar, bool &truth) const
{
	// The bar is not visible when its display timer has run out or when the level disables the
	// inventory bar for everyone.
	truth = (statusBar->Player != nullptr && statusBar->Player->inventorytics < 1) ||
	        (level.flags & LEVEL_NOINVENTORYBAR) != 0;
	return true;
}

// --- ifcvarint ---------------------------------------------------------------

void CommandIfCVarInt::ParseNegatable(FScanner &sc, bool /*fullScreenOffsets*/)
{
	SBarInfoConditionMustGetName(sc);
	CVarName = sc.TokenText;
	// The lookup here serves only the parse-time warnings; the name is what Test uses.
	CVar = FindCVar(sc.TokenText);
	if (CVar == nullptr)
		SBarInfoParseWarning(sc, "Unknown console variable '%s'.", sc.TokenText);
	else if (CVar->GetRealType() != CVT_Int && CVar->GetRealType() != CVT_Bool)
		SBarInfoParseWarning(sc, "Type mismatch: console variable '%s' is not of type 'bool' or 'int'.", sc.TokenText);
	sc.MustGetToken(',');
	sc.MustGetNumber();
	CompareValue = sc.IntValue;
	if (sc.CheckToken(','))
	{
		sc.MustGetToken(TK_Identifier);
		// Only the word "equal" selects equality; any other identifier leaves the >= comparison.
		EqualComparison = sc.Compare("equal");
	}
}

bool CommandIfCVarInt::Test(const DSBarInfo *statusBar, bool &truth) const
{
	// User variables are per player, so the variable is found again for
	// the shown player every tic.
	FBaseCVar *cvar = GetCVar(statusBar->ShownPawn(), CVarName.GetChars());
	truth = false;
	if (cvar == nullptr)
		return true;
	// The value is read in its int form, so bool variables take part too.
	const int value = cvar->GetGenericRep(CVT_Int).AsInt;
	truth = EqualComparison ? value == CompareValue : value >= CompareValue;
	return true;
}

#ifdef THYRREL_TEST_HOOKS
void SBarInfoResetConditionStatics()
{
	// The same values as ratioMap's initializer.
	static const int startRatioMap[5] = {0, 1, 2, 2, 4};
	for (int i = 0; i < 5; i++)
		CommandAspectRatio::ratioMap[i] = startRatioMap[i];
	CommandGameMode::warnUnknown = true;
}
#endif
