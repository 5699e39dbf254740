// "drawimage", "drawswitchableimage", "drawmugshot" and "drawshader": their
// syntax, the texture each chooses per tic, and how it is drawn.

#include "statusbar/sbarinfo_images.h"

#include <algorithm>

#include "actors/info.h"
#include "core/sc_man.h"
#include "objects/types.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "platform/i_system.h"
#include "statusbar/sbarinfo.h"
#include "statusbar/sbarinfo_bar.h"
#include "statusbar/sbarinfo_words.h"

namespace
{

// Parses four status-bar commands from an SBARINFO script and, on each tic, chooses the texture
// they draw. CommandDrawImage turns a source word, an item class or an image name into a Type plus
// an Image index or Sprite at parse time. Its Tick then turns that into Texture, Alpha and scale,
// and Draw sizes the result through GetDrawSize. CommandDrawSwitchableImage tests one or two
// conditions per tic and either hands over to the drawimage tick or swaps in one of its
// conditional images. The mugshot command asks the script's shared mug-shot state for a face at
// draw time, and the shader command draws one of four gradient textures that are built once and
// freed at exit.
constexpr SBarInfoWord SBarInfoImageSources[] = {
    {"playericon", CommandDrawImage::PLAYERICON},
    {"ammoicon1", CommandDrawImage::AMMO1},
    {"ammoicon2", CommandDrawImage::AMMO2},
    {"armoricon", CommandDrawImage::ARMOR},
    {"weaponicon", CommandDrawImage::WEAPONICON},
    {"sigil", CommandDrawImage::SIGIL},
};

// Slot words accepted inside orsekarmor(...). Their values run consecutively from
// ORSEKARMOR_ARMOR, which Tick relies on to index the Slots and SlotsIncrement arrays.
constexpr SBarInfoWord SBarInfoOrsekArmorSlots[] = {
    {"armor", CommandDrawImage::ORSEKARMOR_ARMOR},
    {"shield", CommandDrawImage::ORSEKARMOR_SHIELD},
    {"helm", CommandDrawImage::ORSEKARMOR_HELM},
    {"amulet", CommandDrawImage::ORSEKARMOR_AMULET},
};

// Each value is a single bit, so ParseFlags ORs them together. forcescale is handled apart,
// because it only counts once a size limit exists.
constexpr SBarInfoWord SBarInfoImageFlags[] = {
    {"skipicon", CommandDrawImage::FLAG_SKIPICON},
    {"skipalticon", CommandDrawImage::FLAG_SKIPALTICON},
    {"skipspawn", CommandDrawImage::FLAG_SKIPSPAWN},
    {"skipready", CommandDrawImage::FLAG_SKIPREADY},
    {"alticonfirst", CommandDrawImage::FLAG_ALTICONFIRST},
    {"alternateonfail", CommandDrawImage::FLAG_ALTERNATEONFAIL},
};

// These are ORed into CommandDrawMugShot::Flags and handed to the face lookup as state flags.
constexpr SBarInfoWord SBarInfoMugShotFlags[] = {
    {"xdeathface", FMugShot::XDEATHFACE},
    {"animatedgodmode", FMugShot::ANIMATEDGODMODE},
    {"disablegrin", FMugShot::DISABLEGRIN},
    {"disableouch", FMugShot::DISABLEOUCH},
    {"disablepain", FMugShot::DISABLEPAIN},
    {"disablerampage", FMugShot::DISABLERAMPAGE},
    {"custom", FMugShot::CUSTOM},
};

// The key classes' numbers live in their defaults.
int SBarInfoKeyNumber(const PClass *cls)
{
	// The number is read from the class defaults, so it belongs to the class and is the same for
	// every held copy.
	return GetDefaultByType(cls)->special1;
}

PClass *SBarInfoKeyBase()
{
	// This can be null when no Key class is registered, and both callers then give up.
	return PClass::FindClass(NAME_Key);
}

// The class of the key with that number, or none.
FName SBarInfoKeyOfNumber(int number)
{
	PClass *key = SBarInfoKeyBase();
	if (key == nullptr)
		return NAME_None;
	// The loop walks every registered class and returns the first key subclass with defaults whose
	// number matches. When two classes share a number, whichever comes first in AllClasses wins.
	for (PClass *cls : PClass::AllClasses)
	{
		if (cls->DefaultInstance != nullptr && cls->InheritsFrom(key) && SBarInfoKeyNumber(cls) == number)
			return cls->TypeIdent;
	}
	return NAME_None;
}

// Whether the player holds the key of that number, or, for a key numbered
// 0, one of that species.
bool SBarInfoHasKey(AActor *owner, int number, FName species)
{
	PClass *key = SBarInfoKeyBase();
	if (owner == nullptr || key == nullptr)
		return false;
	// Walks the owner's inventory chain and skips non-key items. Example: asked for key 3, an item
	// of a class numbered 3 matches. An item numbered 0 matches only when a species was given and
	// equals the item's species.
	for (AInventory *item = owner->Inv; item != nullptr; item = item->Inv)
	{
		if (!item->IsKindOf(key))
			continue;
		const int itemNumber = SBarInfoKeyNumber(item->GetClass());
		if (itemNumber == number || (itemNumber == 0 && species != NAME_None && item->GetSpecies() == species))
			return true;
	}
	return false;
}

} // namespace

// --- drawimage ---------------------------------------------------------------

void CommandDrawImage::ParseSource(FScanner &sc)
{
	// getImage says whether a quoted image name still follows. A source word or an item class
	// clears it, and translatable and orsekarmor set it again.
	bool getImage = true;
	if (sc.CheckToken(TK_Identifier))
	{
		getImage = false;
		// A known source word fixes Type and takes no image string.
		const int source = SBarInfoFindWord(sc, SBarInfoImageSources);
		if (source >= 0)
		{
			Type = source;
		}
		else if (sc.Compare("orsekarmor"))
		{
			getImage = true;
			// The parentheses are optional, but an opening one must be closed.
			const bool parenthesis = sc.CheckToken('(');
			sc.MustGetToken(TK_Identifier);
			// An unknown slot word gives a warning and falls back to the armour slot instead of
			// failing the parse.
			Type = SBarInfoFindWord(sc, SBarInfoOrsekArmorSlots);
			if (Type < 0)
			{
				SBarInfoParseWarning(sc, "Unknown armor type: '%s'", sc.TokenText);
				Type = ORSEKARMOR_ARMOR;
			}
			sc.MustGetToken(',');
			sc.MustGetToken(TK_StringConst);
			Image = Script->newImage(sc.TokenText);
			if (parenthesis)
				sc.MustGetToken(')');
			// Returns early because the image string was already read inside the slot syntax.
			return;
		}
		else if (sc.Compare("translatable"))
		{
			Translatable = true;
			getImage = true;
		}
		else
		{
			// Any other identifier names an inventory class, and its default icon is captured now.
			// If the class is unknown, only a warning is given: Type stays NAMEDIMAGE and no image
			// string is read, so Image stays -1 and the default case draws nothing.
			PClass *item = PClass::FindClass(sc.TokenText);
			PClass *inventory = PClass::FindClass(NAME_Inventory);
			if (item == nullptr || inventory == nullptr || !item->InheritsFrom(inventory))
			{
				SBarInfoParseWarning(sc, "'%s' is not a type of inventory item.", sc.TokenText);
			}
			else
			{
				Type = INVENTORYICON;
				Sprite = static_cast<AInventory *>(GetDefaultByType(item))->Icon;
			}
		}
	}
	if (getImage)
	{
		sc.MustGetToken(TK_StringConst);
		Image = Script->newImage(sc.TokenText);
	}
}

void CommandDrawImage::ParseFlags(FScanner &sc)
{
	// Reads one or more flag words joined by '|'. An unknown word is a hard error.
	do
	{
		sc.MustGetToken(TK_Identifier);
		const int flag = SBarInfoFindWord(sc, SBarInfoImageFlags);
		if (flag >= 0)
			Flags |= flag;
		else if (sc.Compare("forcescale"))
		{
			// forcescale is dropped without a message unless a positive width or height set
			// FLAG_HASLIMITS earlier in Parse.
			if (Flags & FLAG_HASLIMITS)
				Flags |= FLAG_FORCESCALE;
		}
		else
			sc.ScriptError("Unknown flag '%s'.", sc.TokenText);
	} while (sc.CheckToken('|'));
}

void CommandDrawImage::Parse(FScanner &sc, bool fullScreenOffsets)
{
	ParseSource(sc);
	sc.MustGetToken(',');
	GetCoordinates(sc, fullScreenOffsets, X, Y);
	if (sc.CheckToken(','))
	{
		// The slots are ordered: the alignment, then the limits, then the
		// groups of flags.
		// The word none is a keyword of the scanner.
		sc.MustGetAnyToken();
		// none keeps the default Offset. Any other token must be an identifier naming an
		// alignment.
		if (sc.TokenKind != TK_None)
		{
			sc.TokenMustBe(TK_Identifier);
			if (sc.Compare("center"))
				Offset = 0x42;
			else if (sc.Compare("centerbottom"))
				Offset = 0x44;
			else
				sc.ScriptError("'%s' is not a valid alignment.", sc.TokenText);
		}
		if (sc.CheckToken(','))
		{
			const int width = SBarInfoSignedInt(sc);
			sc.MustGetToken(',');
			const int height = SBarInfoSignedInt(sc);
			// A width or height of zero or less leaves that limit at -1, meaning unlimited. For
			// example, 0, 24 limits only the height.
			if (width > 0)
			{
				MaxWidth = width;
				Flags |= FLAG_HASLIMITS;
			}
			if (height > 0)
			{
				MaxHeight = height;
				Flags |= FLAG_HASLIMITS;
			}
			// Flag groups can only follow the limits, and each one is introduced by a comma.
			while (sc.CheckToken(','))
				ParseFlags(sc);
		}
	}
	// With alternateonfail the command carries a block of alternative commands, which the
	// flow-control base parses in place of a closing semicolon.
	if (Flags & FLAG_ALTERNATEONFAIL)
		SBarInfoCommandFlowControl::Parse(sc, fullScreenOffsets);
	else
		sc.MustGetToken(';');
}

void CommandDrawImage::SetItemTexture(AInventory *item)
{
	// Only the item-selection bits and forcescale are passed. The callee reports through
	// &ApplyScale whether the item's own scale applies, and that stays set until the next Tick
	// clears it.
	const FTextureID icon = GetInventoryIcon(item, uint32_t(Flags & (FLAG_ITEMFLAGS | FLAG_FORCESCALE)), &ApplyScale);
	if (ApplyScale)
	{
		ScaleX = item->Scale.X;
		ScaleY = item->Scale.Y;
	}
	Texture = TexMan[icon];
}

void CommandDrawImage::Tick(const SBarInfoMainBlock *block, const DSBarInfo *statusBar, bool hudChanged)
{
	SBarInfoCommandFlowControl::Tick(block, statusBar, hudChanged);
	// Texture, Alpha and any item scale are reset on every tic, so nothing chosen on an earlier
	// tic carries over.
	Texture = nullptr;
	Alpha = 1.0;
	if (ApplyScale)
	{
		ApplyScale = false;
		ScaleX = ScaleY = 1.0;
	}
	player_t *player = statusBar->Player;
	APlayerPawn *pawn = player != nullptr ? player->mo.Get() : nullptr;
	switch (Type)
	{
	case PLAYERICON:
		if (pawn != nullptr)
			Texture = TexMan[pawn->ScoreIcon];
		break;
	case AMMO1:
	case AMMO2:
	case ARMOR:
	case WEAPONICON:
	{
		AInventory *item = nullptr;
		// Armour counts only while its Amount is nonzero. Otherwise item stays null, the same as a
		// missing ammo type.
		if (Type == AMMO1)
			item = statusBar->Ammo1;
		else if (Type == AMMO2)
			item = statusBar->Ammo2;
		else if (Type == WEAPONICON)
			item = player != nullptr ? player->ReadyWeapon.Get() : nullptr;
		else if (statusBar->Armor != nullptr && statusBar->Armor->Amount != 0)
			item = statusBar->Armor;
		if (item != nullptr)
		{
			SetItemTexture(item);
		}
		else if (Flags & FLAG_ALTERNATEONFAIL)
		{
			// With no item under alternateonfail, the alternative block is chosen and the final
			// texture test is skipped.
			SetTruth(true, block, statusBar);
			return;
		}
		break;
	}
	case SIGIL:
		if (pawn != nullptr)
		{
			if (AInventory *sigil = pawn->FindInventory(NAME_Sigil))
				Texture = TexMan[sigil->Icon];
		}
		break;
	case ORSEKARMOR_ARMOR:
	case ORSEKARMOR_SHIELD:
	case ORSEKARMOR_HELM:
	case ORSEKARMOR_AMULET:
	{
		AInventory *armor = pawn != nullptr ? pawn->FindInventory(FName("OrsekArmor")) : nullptr;
		if (armor == nullptr)
			break;
		// Five slots, the last the pawn's own, but only four increments.
		const double *slots = static_cast<const double *>(armor->ScriptVar(FName("Slots"), NewArray(TypeFloat64, 5)));
		const double *increments =
		    static_cast<const double *>(armor->ScriptVar(FName("SlotsIncrement"), NewArray(TypeFloat64, 4)));
		// slot is 0 to 3 because the four slot Types are consecutive. Alpha is the fill ratio
		// capped at 1: a slot value of 10 with increment 20 gives 0.5, and a value of 30 gives 1.
		const int slot = Type - ORSEKARMOR_ARMOR;
		const double s = slots[slot], i = increments[slot];
		if (s > 0 && i > 0)
		{
			Alpha *= std::min(1.0, s / i);
			Texture = statusBar->ImageSet[Image];
		}
		else
		{
			// An empty slot or a zero increment leaves Texture null and returns here.
			return;
		}
		break;
	}
	case INVENTORYICON:
		Texture = TexMan[Sprite];
		break;
	case SELECTEDINVENTORYICON:
		// With no selected item, control falls to the default case, which draws Image when the
		// script gave one.
		if (pawn != nullptr && pawn->InvSel != nullptr)
		{
			Texture = TexMan[pawn->InvSel->Icon];
			break;
		}
		[[fallthrough]];
	default:
		if (Image >= 0)
			Texture = statusBar->ImageSet[Image];
		break;
	}
	// alternateonfail chooses the alternative block whenever no usable texture was found,
	// including a texture whose use type is null.
	if (Flags & FLAG_ALTERNATEONFAIL)
		SetTruth(Texture == nullptr || Texture->UseType == TEXUSE_Null, block, statusBar);
}

void CommandDrawImage::GetDrawSize(int &width, int &height) const
{
	// Sizes start from the texture's scaled size times the item scale, which is 1 unless
	// ApplyScale is set.
	const double tw = Texture->GetScaledWidthDouble() * ScaleX, th = Texture->GetScaledHeightDouble() * ScaleY;
	if (Flags & FLAG_HASLIMITS)
	{
		const int iw = TruncToInt32(tw), ih = TruncToInt32(th);
		const bool force = (Flags & FLAG_FORCESCALE) != 0;
		double fx = 1, fy = 1;
		// Without forcescale, a factor only shrinks a side that is too large; with it, every
		// limited side is fitted to its limit. Example: a 40x20 icon with limits 20 and 20 gives
		// fx 0.5 and fy 1, so f is 0.5 and the icon is drawn at 20x10.
		if (MaxWidth != -1 && (iw > MaxWidth || force))
			fx = double(MaxWidth) / iw;
		if (MaxHeight != -1 && (ih > MaxHeight || force))
			fy = double(MaxHeight) / ih;
		double f;
		// Forced scaling uses the height factor when the width is unlimited or when fx is the
		// larger factor, and otherwise the width factor. A single factor keeps the aspect ratio.
		if (force)
			f = MaxWidth == -1 || (MaxHeight != -1 && fx > fy) ? fy : fx;
		else
			f = std::min(fx, fy);
		// A zero-sized icon forced to a size gives an infinite factor; the
		// truncation turns it into a size the canvas refuses.
		width = TruncToInt32(iw * f);
		height = TruncToInt32(ih * f);
	}
	else if (ApplyScale)
	{
		width = TruncToInt32(tw);
		height = TruncToInt32(th);
	}
	else
	{
		// -1 for both sizes marks that no explicit size is given.
		width = -1;
		height = -1;
	}
}

void CommandDrawImage::Draw(const SBarInfoMainBlock *block, const DSBarInfo *statusBar)
{
	// With alternateonfail, the base's Draw runs before the image, whether or not Tick found a
	// texture.
	if (Flags & FLAG_ALTERNATEONFAIL)
		SBarInfoCommandFlowControl::Draw(block, statusBar);
	if (Texture == nullptr)
		return;
	int width, height;
	GetDrawSize(width, height);
	// The per-command Alpha, which is the Orsek fill ratio or 1, multiplies the block's current
	// alpha.
	statusBar->DrawGraphic(Texture, X, Y, block->XOffset, block->YOffset, block->CurrentAlpha * Alpha,
	    block->FullScreenOffsets, Translatable, false, Offset, false, width, height);
}

// --- drawswitchableimage -----------------------------------------------------

void CommandDrawSwitchableImage::ParseOperator(FScanner &sc, int i)
{
	// Each row pairs a scanner token with the Operator it sets. The first token found wins, and
	// the number after it becomes the value.
	static constexpr int tokens[][2] = {
	    {TK_Eq, OP_EQ}, {'<', OP_LT}, {'>', OP_GT}, {TK_Leq, OP_LE}, {TK_Geq, OP_GE}, {TK_Neq, OP_NE},
	};
	for (const auto &row : tokens)
	{
		if (sc.CheckToken(row[0]))
		{
			ConditionalOperators[i] = row[1];
			ConditionalValues[i] = SBarInfoSignedInt(sc);
			return;
		}
	}
	// No operator: the item or armour is held at all.
	ConditionalOperators[i] = OP_GT;
	ConditionalValues[i] = 0;
}

void CommandDrawSwitchableImage::ParseConditionArguments(FScanner &sc, int i)
{
	switch (Condition)
	{
	// weaponslot takes only a slot number, with no operator.
	case WEAPONSLOT:
		ConditionalValues[i] = SBarInfoSignedInt(sc);
		break;
	case KEYSLOT:
		ConditionalValues[i] = SBarInfoSignedInt(sc);
		// The key class is looked up once, at parse time. If no key has that number the result is
		// NAME_None, which SBarInfoHasKey treats as no species.
		KeyTypes[i] = SBarInfoKeyOfNumber(ConditionalValues[i]);
		break;
	case ARMORTYPE:
		sc.MustGetToken(TK_Identifier);
		ArmorTypes[i] = FName(sc.TokenText);
		ParseOperator(sc, i);
		break;
	default:
		// Item names may be quoted or bare.
		if (!sc.CheckToken(TK_StringConst))
			sc.MustGetToken(TK_Identifier);
		ItemNames[i] = sc.TokenText;
		ParseOperator(sc, i);
		break;
	}
}

void CommandDrawSwitchableImage::Parse(FScanner &sc, bool fullScreenOffsets)
{
	if (!sc.CheckToken(TK_StringConst))
		sc.MustGetToken(TK_Identifier);
	if (sc.Compare("weaponslot"))
		Condition = WEAPONSLOT;
	else if (sc.Compare("invulnerable"))
		Condition = INVULNERABILITY;
	else if (sc.Compare("keyslot"))
		Condition = KEYSLOT;
	else if (sc.Compare("armortype"))
		Condition = ARMORTYPE;
	else
	{
		Condition = INVENTORY;
		// An unrecognised word is taken as an item name, so the token is pushed back for
		// ParseConditionArguments to read again.
		sc.UnGet();
	}
	if (Condition != INVULNERABILITY)
		ParseConditionArguments(sc, 0);
	// For invulnerable, a following && is still consumed, but no second condition is parsed.
	if (sc.CheckToken(TK_AndAnd) && Condition != INVULNERABILITY)
	{
		CompareTwo = true;
		ParseConditionArguments(sc, 1);
	}
	// One condition needs one extra image and two conditions need three, ordered as both false,
	// only the first true, and only the second true, which matches Choose.
	const int images = CompareTwo ? 3 : 1;
	for (int i = 0; i < images; i++)
	{
		sc.MustGetToken(',');
		sc.MustGetToken(TK_StringConst);
		ConditionalImages[i] = Script->newImage(sc.TokenText);
	}
	sc.MustGetToken(',');
	// The rest of the syntax is a full drawimage. Its image is the main one, drawn when Tick picks
	// 0.
	CommandDrawImage::Parse(sc, fullScreenOffsets);
}

bool CommandDrawSwitchableImage::Compare(int amount, int i) const
{
	const int value = ConditionalValues[i];
	switch (ConditionalOperators[i])
	{
	case OP_EQ:
		return amount == value;
	case OP_LT:
		return amount < value;
	case OP_LE:
		return amount <= value;
	case OP_GE:
		return amount >= value;
	case OP_NE:
		return amount != value;
	default:
		// OP_GT and any unlisted operator compare as greater than.
		return amount > value;
	}
}

// Example with two tests: first true and second false gives 2, so ConditionalImages[1] is drawn.
int CommandDrawSwitchableImage::Choose(bool first, bool second, bool compareTwo)
{
	if (!compareTwo)
		return first ? 0 : 1;
	if (first && second)
		return 0;
	if (first)
		return 2;
	if (second)
		return 3;
	return 1;
}

bool CommandDrawSwitchableImage::ConditionHolds(const DSBarInfo *statusBar, int i) const
{
	APlayerPawn *pawn = statusBar->ShownPawn();
	if (pawn == nullptr)
		return false;
	if (Condition == KEYSLOT)
		return SBarInfoHasKey(pawn, ConditionalValues[i], KeyTypes[i]);
	if (Condition == ARMORTYPE)
	{
		// Tick reaches here for armortype only after finding BasicArmor, so armor is non-null.
		AInventory *armor = pawn->FindInventory(NAME_BasicArmor);
		const FName *type = static_cast<const FName *>(armor->ScriptVar(FName("ArmorType"), TypeName));
		return *type == ArmorTypes[i] && Compare(armor->Amount, i);
	}
	// The class is looked up by name on every tic. An unknown name or a non-actor class counts as
	// not held.
	PClass *cls = PClass::FindClass(ItemNames[i].GetChars());
	PClass *actor = RUNTIME_CLASS(AActor);
	AInventory *item = cls != nullptr && cls->InheritsFrom(actor)
	                       ? pawn->FindInventory(static_cast<PClassActor *>(cls))
	                       : nullptr;
	return item != nullptr && Compare(item->Amount, i);
}

void CommandDrawSwitchableImage::Tick(const SBarInfoMainBlock *block, const DSBarInfo *statusBar, bool hudChanged)
{
	player_t *player = statusBar->Player;
	APlayerPawn *pawn = player != nullptr ? player->mo.Get() : nullptr;
	int shown = 0; // 0 main, else 1 + the conditional image
	switch (Condition)
	{
	case WEAPONSLOT:
	{
		// A slot the player does not have holds nothing.
		const int slot = ConditionalValues[0];
		bool owned = false;
		// Slot numbers outside the slot range count as not owned.
		if (pawn != nullptr && slot >= 0 && slot < NUM_WEAPON_SLOTS)
		{
			for (const FWeaponSlotEntry &entry : player->weapons.Slots[slot].Entries)
			{
				if (entry.WeaponClass != nullptr && pawn->FindInventory(entry.WeaponClass) != nullptr)
				{
					owned = true;
					break;
				}
			}
		}
		// Owning any weapon in the slot shows the main image; otherwise the first conditional
		// image is shown.
		shown = owned ? 0 : 1;
		break;
	}
	case INVULNERABILITY:
		// Either god-mode cheat bit shows the conditional image.
		shown = player != nullptr && (player->cheats & (CHEAT_GODMODE | CHEAT_GODMODE2)) != 0 ? 1 : 0;
		break;
	case ARMORTYPE:
		// With no armour at all the main image is shown, whatever the operator says.
		if (pawn == nullptr || pawn->FindInventory(NAME_BasicArmor) == nullptr)
		{
			shown = 0;
			break;
		}
		[[fallthrough]];
	default:
		// The second test runs only when two conditions were parsed.
		shown = Choose(ConditionHolds(statusBar, 0), CompareTwo && ConditionHolds(statusBar, 1), CompareTwo);
		break;
	}
	if (shown == 0)
	{
		// The main image goes through the whole drawimage tick, including its alternateonfail
		// handling.
		CommandDrawImage::Tick(block, statusBar, hudChanged);
		return;
	}
	Texture = statusBar->ImageSet[ConditionalImages[shown - 1]];
	// Alpha is reset here because the drawimage tick, which normally resets it, is bypassed.
	Alpha = 1.0;
	// The conditional image is drawn at its own size, not at the scale of
	// an item the main image showed before.
	if (ApplyScale)
	{
		ApplyScale = false;
		ScaleX = ScaleY = 1.0;
	}
}

// --- drawmugshot -------------------------------------------------------------

void CommandDrawMugShot::Parse(FScanner &sc, bool fullScreenOffsets)
{
	if (sc.CheckToken(TK_StringConst))
	{
		if (sc.TokenLength > 3)
			sc.ScriptError("Default can not be longer than 3 characters.");
		DefaultFace = sc.TokenText;
		sc.MustGetToken(',');
	}
	sc.MustGetToken(TK_IntConst);
	Accuracy = sc.IntValue;
	if (Accuracy < 1 || Accuracy > 9)
		sc.ScriptError("Expected a number between 1 and 9, got %d instead.", Accuracy);
	sc.MustGetToken(',');
	// Each flag word is followed by '|' or ','. The loop ends at the first token that is not an
	// identifier, which must begin the coordinates.
	while (sc.CheckToken(TK_Identifier))
	{
		const int flag = SBarInfoFindWord(sc, SBarInfoMugShotFlags);
		if (flag < 0)
			sc.ScriptError("Unknown flag '%s'.", sc.TokenText);
		Flags |= flag;
		if (!sc.CheckToken('|'))
			sc.MustGetToken(',');
	}
	GetCoordinates(sc, fullScreenOffsets, X, Y);
	sc.MustGetToken(';');
}

void CommandDrawMugShot::Draw(const SBarInfoMainBlock *block, const DSBarInfo *statusBar)
{
	// The face is looked up at draw time from the script-wide mug-shot state, so every mugshot
	// command in a script shares it, and Reset clears that shared state.
	FTexture *face = Script->MugShot.GetFace(statusBar->Player, DefaultFace.GetChars(), Accuracy,
	    FMugShot::StateFlags(Flags));
	if (face != nullptr)
		statusBar->DrawGraphic(face, X, Y, block->XOffset, block->YOffset, block->CurrentAlpha,
		    block->FullScreenOffsets);
}

void CommandDrawMugShot::Reset()
{
	Script->MugShot.Reset();
}

// --- drawshader --------------------------------------------------------------

CommandDrawShader::FBarShader *CommandDrawShader::shaders[4];

CommandDrawShader::FBarShader::FBarShader(bool vertical, bool reverse)
{
	// One axis holds 256 gradient texels and the other repeats them twice, so 2 times 256 fills
	// Pixels exactly.
	Width = vertical ? 2 : 256;
	Height = vertical ? 256 : 2;
	CalcBitSize();
	for (int x = 0; x < Width; x++)
	{
		for (int y = 0; y < Height; y++)
		{
			// Pixels are stored column-major, at x * Height + y. Example: for horizontal and not
			// reversed, column x holds 255 - x in both rows, so the first column is 255 and the
			// last is 0.
			const int value = vertical ? (reverse ? 255 - y : y) : (reverse ? x : 255 - x);
			Pixels[x * Height + y] = uint8_t(value);
		}
	}
	// Each column is one span over its full height, and the second entry, with length zero, ends
	// the list.
	DummySpan[0].Top = 0;
	DummySpan[0].Length = Height;
	DummySpan[1].Top = 0;
	DummySpan[1].Length = 0;
}

const uint8_t *CommandDrawShader::FBarShader::GetColumn(unsigned int column, const Span **spans_out)
{
	// WidthMask, set by CalcBitSize, wraps any column index into the texture width.
	column &= WidthMask;
	if (spans_out != nullptr)
		*spans_out = DummySpan;
	return Pixels + column * Height;
}

namespace
{

void SBarInfoDeleteShaders()
{
	// Frees the four shaders in reverse order and nulls them, so a later MakeShaders would build
	// them again.
	for (int i = 3; i >= 0; i--)
	{
		delete CommandDrawShader::shaders[i];
		CommandDrawShader::shaders[i] = nullptr;
	}
}

} // namespace

void CommandDrawShader::MakeShaders()
{
	// The shaders are built once, on the first drawshader parsed, and the first pointer stands for
	// all four.
	if (shaders[0] != nullptr)
		return;
	for (int i = 0; i < 4; i++)
		shaders[i] = new FBarShader(i >= 2, (i & 1) != 0);
	// The cleanup is registered only on the call that builds the shaders.
	addterm(SBarInfoDeleteShaders, "SBarInfoDeleteShaders");
}

void CommandDrawShader::Parse(FScanner &sc, bool fullScreenOffsets)
{
	MakeShaders();
	Width = SBarInfoSignedInt(sc);
	// Width and Height are the size the 256-texel gradient is stretched to in DrawGraphic, and
	// each must be at least 1.
	if (Width < 1)
		sc.ScriptError("Width must be greater than 1.");
	sc.MustGetToken(',');
	Height = SBarInfoSignedInt(sc);
	if (Height < 1)
		sc.ScriptError("Height must be greater than 1.");
	sc.MustGetToken(',');
	sc.MustGetToken(TK_Identifier);
	if (sc.Compare("vertical"))
		Vertical = true;
	else if (!sc.Compare("horizontal"))
		sc.ScriptError("Unknown direction '%s'.", sc.TokenText);
	sc.MustGetToken(',');
	// reverse is optional, and when it is present it needs its own comma.
	if (sc.CheckToken(TK_Identifier))
	{
		if (!sc.Compare("reverse"))
			sc.ScriptError("Exspected 'reverse', got '%s' instead.", sc.TokenText);
		Reverse = true;
		sc.MustGetToken(',');
	}
	GetCoordinates(sc, fullScreenOffsets, X, Y);
	sc.MustGetToken(';');
}

void CommandDrawShader::Draw(const SBarInfoMainBlock *block, const DSBarInfo *statusBar)
{
	// The chosen shader is stretched to Width by Height at the block's alpha.
	statusBar->DrawGraphic(shaders[Vertical * 2 + Reverse], X, Y, block->XOffset, block->YOffset,
	    block->CurrentAlpha, block->FullScreenOffsets, false, false, 0, true, Width, Height);
}
