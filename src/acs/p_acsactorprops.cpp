// Actor properties by number for scripts: one table row per number says
// how a write stores the script value, how a read answers and how a check
// compares. Values are script ints: fixed point with 16 fraction bits,
// flags as 0 or 1, texts as string handles.

#include <array>
#include <strings.h>

#include "acs/p_acs.h"
#include "acs/p_acsopframe.h"
#include "core/colormatcher.h"
#include "core/name.h"
#include "core/numconv.h"
#include "gameflow/g_level.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_tidhash.h"
#include "sound/s_sound.h"
#include "video/r_renderstyle.h"

namespace
{

// The legacy style numbers scripts use, in the order of LegacyRenderStyles.
constexpr int LegacyStyleNumbers[STYLE_Count] = {0, 1, 2, 3, 4, 5, 64, 65, 66, 67, 68, 69, 6, 7};

enum class ECheck : uint8_t
{
	None,  // always false
	Equal, // the read equals the value
	Flag,  // (value != 0) equals the read
	Text,  // the read's text equals the value's, case ignored
};

// A row of the property table. Set is null for a property scripts cannot
// write; Get null reads 0.
struct FActorProperty
{
	void (*Set)(DLevelScript &script, AActor *actor, int value);
	int (*Get)(AActor *actor);
	ECheck Check;
};

APlayerPawn *PawnOf(AActor *actor)
{
	return actor->IsKindOf(RUNTIME_CLASS(APlayerPawn)) ? static_cast<APlayerPawn *>(actor) : nullptr;
}

int PoolString(const char *text)
{
	return GlobalACSStrings.AddString(text != nullptr ? text : "");
}

int SoundName(FSoundID sound)
{
	const int id = sound.GetIndex();
	if (id <= 0 || unsigned(id) >= S_sfx.Size())
		return PoolString("");
	return PoolString(S_sfx[id].Name.GetChars());
}

FSoundID SoundOf(int value)
{
	const char *text = ACS_HandleText(value);
	return text != nullptr ? S_FindSound(text) : FSoundID();
}

// A fixed-point field: written as value / 65536, read rounded to nearest.
template<auto Field>
void SetFixed(DLevelScript &, AActor *actor, int value)
{
	actor->*Field = ACS_FixedToDouble(value);
}
template<auto Field>
int GetFixed(AActor *actor)
{
	return FloatToFixed(actor->*Field);
}
template<auto Field>
void SetInt(DLevelScript &, AActor *actor, int value)
{
	actor->*Field = value;
}
template<auto Field>
int GetInt(AActor *actor)
{
	return actor->*Field;
}

// A flag bit of one of the flag words.
template<auto Word, uint32_t Bit>
void SetFlag(DLevelScript &, AActor *actor, int value)
{
	if (value != 0)
		actor->*Word |= Bit;
	else
		actor->*Word &= ~Bit;
}
template<auto Word, uint32_t Bit>
int GetFlag(AActor *actor)
{
	return (actor->*Word & Bit) != 0;
}

template<auto Sound>
void SetSound(DLevelScript &, AActor *actor, int value)
{
	actor->*Sound = SoundOf(value);
}
template<auto Sound>
int GetSound(AActor *actor)
{
	return SoundName(actor->*Sound);
}

// Fields of player pawns; other actors are not written and read 0.
template<auto Field>
void SetPawnFixed(DLevelScript &, AActor *actor, int value)
{
	if (APlayerPawn *pawn = PawnOf(actor))
		pawn->*Field = ACS_FixedToDouble(value);
}
template<auto Field>
int GetPawnFixed(AActor *actor)
{
	APlayerPawn *pawn = PawnOf(actor);
	return pawn != nullptr ? FloatToFixed(pawn->*Field) : 0;
}

void SetHealth(DLevelScript &script, AActor *actor, int value)
{
	if (actor->health <= 0 || (actor->player != nullptr && actor->player->playerstate == EPlayerState::Dead))
		return;
	actor->health = value;
	if (actor->player != nullptr)
		actor->player->health = value;
	if (value < 1)
	{
		AActor *killer = script.GetActivator();
		actor->Die(killer, killer, 0);
	}
}

void SetDamage(DLevelScript &, AActor *actor, int value)
{
	actor->Damage = value;
	actor->DamageFunction = nullptr;
}

int GetDamage(AActor *actor)
{
	return actor->GetMissileDamage(0, 1);
}

void SetRenderStyle(DLevelScript &, AActor *actor, int value)
{
	for (int entry = 0; entry < STYLE_Count; entry++)
	{
		if (LegacyStyleNumbers[entry] == value)
		{
			actor->RenderStyle = LegacyRenderStyles[entry];
			return;
		}
	}
}

int GetRenderStyle(AActor *actor)
{
	for (int entry = 0; entry < STYLE_Count; entry++)
	{
		if (actor->RenderStyle == LegacyRenderStyles[entry])
			return LegacyStyleNumbers[entry];
	}
	return 1;
}

bool CountedAsKill(const AActor *actor)
{
	return (actor->flags & (MF_COUNTKILL | MF_FRIENDLY)) == MF_COUNTKILL;
}

void SetFriendly(DLevelScript &, AActor *actor, int value)
{
	if (CountedAsKill(actor))
		level.total_monsters--;
	if (value != 0)
		actor->flags |= MF_FRIENDLY;
	else
		actor->flags &= ~MF_FRIENDLY;
	if (CountedAsKill(actor))
		level.total_monsters++;
}

void SetSpawnHealth(DLevelScript &, AActor *actor, int value)
{
	if (APlayerPawn *pawn = PawnOf(actor))
		pawn->MaxHealth = value;
}

int GetSpawnHealth(AActor *actor)
{
	if (APlayerPawn *pawn = PawnOf(actor))
		return pawn->GetMaxHealth();
	return actor->SpawnHealth();
}

void SetSpecies(DLevelScript &, AActor *actor, int value)
{
	const char *text = ACS_HandleText(value);
	actor->Species = FName(text != nullptr ? text : "");
}

int GetSpecies(AActor *actor)
{
	return PoolString(actor->GetSpecies().GetChars());
}

void SetNameTag(DLevelScript &, AActor *actor, int value)
{
	actor->SetTag(ACS_HandleText(value));
}

int GetNameTag(AActor *actor)
{
	return PoolString(actor->GetTag());
}

void SetMaster(DLevelScript &, AActor *actor, int value)
{
	DoSetMaster(actor, FirstActorByTID(value));
}

int GetMaster(AActor *actor)
{
	return DoGetMasterTID(actor);
}

// The ID of the living actor the pointer holds; a destroyed one is
// forgotten.
int LivingTID(TGCPtr<AActor> &pointer)
{
	AActor *other = pointer;
	return other != nullptr && other->health > 0 ? other->tid : 0;
}

int GetTarget(AActor *actor)
{
	return LivingTID(actor->target);
}

int GetTracer(AActor *actor)
{
	return LivingTID(actor->tracer);
}

void SetViewHeight(DLevelScript &, AActor *actor, int value)
{
	APlayerPawn *pawn = PawnOf(actor);
	if (pawn == nullptr)
		return;
	pawn->ViewHeight = ACS_FixedToDouble(value);
	if (pawn->player != nullptr)
		pawn->player->viewheight = pawn->ViewHeight;
}

void SetStencilColor(DLevelScript &, AActor *actor, int value)
{
	const uint32_t rgb = uint32_t(value) & 0xFFFFFF;
	const int index = ColorMatcher.Pick(int(rgb >> 16), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
	actor->fillcolor = rgb | (uint32_t(index) << 24);
}

int GetStencilColor(AActor *actor)
{
	return int(actor->fillcolor);
}

void SetDamageType(DLevelScript &, AActor *actor, int value)
{
	const char *text = ACS_HandleText(value);
	actor->DamageType = FName(text != nullptr ? text : "");
}

int GetDamageType(AActor *actor)
{
	return PoolString(actor->DamageType.GetChars());
}

int GetDormant(AActor *actor)
{
	return (actor->flags2 & MF2_DORMANT) != 0;
}

constexpr FActorProperty NoProperty = {nullptr, nullptr, ECheck::None};

// Indexed by property number.
constexpr std::array<FActorProperty, 47> Properties = {{
    /* 0 health */ {SetHealth, GetInt<&AActor::health>, ECheck::Equal},
    /* 1 speed */ {SetFixed<&AActor::Speed>, GetFixed<&AActor::Speed>, ECheck::Equal},
    /* 2 damage */ {SetDamage, GetDamage, ECheck::Equal},
    /* 3 alpha */ {SetFixed<&AActor::Alpha>, GetFixed<&AActor::Alpha>, ECheck::Equal},
    /* 4 render style */ {SetRenderStyle, GetRenderStyle, ECheck::Equal},
    /* 5 see sound */ {SetSound<&AActor::SeeSound>, GetSound<&AActor::SeeSound>, ECheck::Text},
    /* 6 attack sound */ {SetSound<&AActor::AttackSound>, GetSound<&AActor::AttackSound>, ECheck::Text},
    /* 7 pain sound */ {SetSound<&AActor::PainSound>, GetSound<&AActor::PainSound>, ECheck::Text},
    /* 8 death sound */ {SetSound<&AActor::DeathSound>, GetSound<&AActor::DeathSound>, ECheck::Text},
    /* 9 active sound */ {SetSound<&AActor::ActiveSound>, GetSound<&AActor::ActiveSound>, ECheck::Text},
    /* 10 ambush */ {SetFlag<&AActor::flags, MF_AMBUSH>, GetFlag<&AActor::flags, MF_AMBUSH>, ECheck::Flag},
    /* 11 invulnerable */
    {SetFlag<&AActor::flags2, MF2_INVULNERABLE>, GetFlag<&AActor::flags2, MF2_INVULNERABLE>, ECheck::Flag},
    /* 12 jump height */ {SetPawnFixed<&APlayerPawn::JumpZ>, GetPawnFixed<&APlayerPawn::JumpZ>, ECheck::Equal},
    /* 13 chase goal */ {SetFlag<&AActor::flags5, MF5_CHASEGOAL>, GetFlag<&AActor::flags5, MF5_CHASEGOAL>, ECheck::Flag},
    /* 14 frightened */
    {SetFlag<&AActor::flags4, MF4_FRIGHTENED>, GetFlag<&AActor::flags4, MF4_FRIGHTENED>, ECheck::Flag},
    /* 15 gravity */ {SetFixed<&AActor::Gravity>, GetFixed<&AActor::Gravity>, ECheck::Equal},
    /* 16 friendly */ {SetFriendly, GetFlag<&AActor::flags, MF_FRIENDLY>, ECheck::Flag},
    /* 17 spawn health */ {SetSpawnHealth, GetSpawnHealth, ECheck::Equal},
    /* 18 dropped */ {SetFlag<&AActor::flags, MF_DROPPED>, GetFlag<&AActor::flags, MF_DROPPED>, ECheck::Flag},
    /* 19 no target */ {SetFlag<&AActor::flags3, MF3_NOTARGET>, GetFlag<&AActor::flags3, MF3_NOTARGET>, ECheck::Flag},
    /* 20 species */ {SetSpecies, GetSpecies, ECheck::Text},
    /* 21 name tag */ {SetNameTag, GetNameTag, ECheck::Text},
    /* 22 score */ {SetInt<&AActor::Score>, GetInt<&AActor::Score>, ECheck::Equal},
    /* 23 no trigger */ {SetFlag<&AActor::flags6, MF6_NOTRIGGER>, GetFlag<&AActor::flags6, MF6_NOTRIGGER>, ECheck::Flag},
    /* 24 damage factor */ {SetFixed<&AActor::DamageFactor>, GetFixed<&AActor::DamageFactor>, ECheck::Equal},
    /* 25 master */ {SetMaster, GetMaster, ECheck::Equal},
    /* 26 target */ {nullptr, GetTarget, ECheck::Equal},
    /* 27 tracer */ {nullptr, GetTracer, ECheck::Equal},
    /* 28 water level */ {nullptr, GetInt<&AActor::waterlevel>, ECheck::Equal},
    /* 29 horizontal scale */ {[](DLevelScript &, AActor *actor, int value) { actor->Scale.X = ACS_FixedToDouble(value); },
        [](AActor *actor) { return FloatToFixed(actor->Scale.X); }, ECheck::Equal},
    /* 30 vertical scale */ {[](DLevelScript &, AActor *actor, int value) { actor->Scale.Y = ACS_FixedToDouble(value); },
        [](AActor *actor) { return FloatToFixed(actor->Scale.Y); }, ECheck::Equal},
    /* 31 dormant */ {nullptr, GetDormant, ECheck::Flag},
    /* 32 mass */ {SetInt<&AActor::Mass>, GetInt<&AActor::Mass>, ECheck::Equal},
    /* 33 accuracy */ {SetInt<&AActor::accuracy>, GetInt<&AActor::accuracy>, ECheck::Equal},
    /* 34 stamina */ {SetInt<&AActor::stamina>, GetInt<&AActor::stamina>, ECheck::Equal},
    /* 35 height */ {nullptr, GetFixed<&AActor::Height>, ECheck::Equal},
    /* 36 radius */ {nullptr, GetFixed<&AActor::radius>, ECheck::Equal},
    /* 37 reaction time */ {SetInt<&AActor::reactiontime>, GetInt<&AActor::reactiontime>, ECheck::Equal},
    /* 38 melee range */ {SetFixed<&AActor::meleerange>, GetFixed<&AActor::meleerange>, ECheck::Equal},
    /* 39 view height */ {SetViewHeight, GetPawnFixed<&APlayerPawn::ViewHeight>, ECheck::Equal},
    /* 40 attack height offset */
    {SetPawnFixed<&APlayerPawn::AttackZOffset>, GetPawnFixed<&APlayerPawn::AttackZOffset>, ECheck::Equal},
    /* 41 stencil colour */ {SetStencilColor, GetStencilColor, ECheck::Equal},
    /* 42 friction */ {SetFixed<&AActor::Friction>, GetFixed<&AActor::Friction>, ECheck::None},
    /* 43 damage multiplier */ {SetFixed<&AActor::DamageMultiply>, GetFixed<&AActor::DamageMultiply>, ECheck::None},
    /* 44 step height */ {SetFixed<&AActor::MaxStepHeight>, GetFixed<&AActor::MaxStepHeight>, ECheck::Equal},
    /* 45 drop-off height */
    {SetFixed<&AActor::MaxDropOffHeight>, GetFixed<&AActor::MaxDropOffHeight>, ECheck::Equal},
    /* 46 damage type */ {SetDamageType, GetDamageType, ECheck::Text},
}};

const FActorProperty &Property(int number)
{
	return unsigned(number) < Properties.size() ? Properties[unsigned(number)] : NoProperty;
}

// Case-blind equality of the texts of two handles. A handle without text
// never matches, so the comparison never reads through a missing text.
bool SameText(int read, int value)
{
	const char *mine = ACS_HandleText(read);
	const char *theirs = ACS_HandleText(value);
	return mine != nullptr && theirs != nullptr && strcasecmp(mine, theirs) == 0;
}

} // namespace

void DLevelScript::DoSetActorProperty(AActor *actor, int property, int value)
{
	const FActorProperty &row = Property(property);
	if (actor != nullptr && row.Set != nullptr)
		row.Set(*this, actor, value);
}

void DLevelScript::SetActorProperty(int tid, int property, int value)
{
	if (tid == 0)
	{
		if (AActor *self = GetActivator())
			DoSetActorProperty(self, property, value);
		return;
	}
	ACS_ForEachActorWithTID(tid, [&](AActor *actor) { DoSetActorProperty(actor, property, value); });
}

int DLevelScript::GetActorProperty(int tid, int property)
{
	AActor *actor = SingleActorFromTID(tid, GetActivator());
	const FActorProperty &row = Property(property);
	return actor != nullptr && row.Get != nullptr ? row.Get(actor) : 0;
}

bool DLevelScript::CheckActorProperty(int tid, int property, int value)
{
	AActor *actor = SingleActorFromTID(tid, GetActivator());
	const FActorProperty &row = Property(property);
	if (actor == nullptr || row.Get == nullptr)
		return false;
	switch (row.Check)
	{
	case ECheck::Equal: return row.Get(actor) == value;
	case ECheck::Flag: return (value != 0) == (row.Get(actor) != 0);
	case ECheck::Text: return SameText(row.Get(actor), value);
	case ECheck::None: break;
	}
	return false;
}
