// The cast call: each actor of a class walks, attacks now and then, and
// dies when a key is pressed, with its name below.

#include <cstring>

#include "console/g_state.h"
#include "core/stringtable.h"
#include "gameflow/g_players.h"
#include "platform/d_event.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "actors/info.h"
#include "actors/sprites.h"
#include "screens/intermission.h"
#include "sound/s_sound.h"
#include "textures/r_sprites.h"
#include "video/r_translate.h"
#include "video/v_font.h"
#include "video/v_video.h"

IMPLEMENT_CLASS(DIntermissionScreenCast, false, false)

namespace
{

constexpr int CastWeaponChannel = 33; // the weapon channel, as an interface sound
// The see sound in Init and the death sound in Responder both use this channel, which is separate
// from the weapon channel used for attack sounds.
constexpr int CastVoiceChannel = 34;

bool IsPlayerClass(const PClassActor *cls)
{
	return cls != nullptr && cls->InheritsFrom(RUNTIME_CLASS(APlayerPawn));
}

// Matches by exact class, so a class derived from a listed player class is not found.
bool InPlayerClassList(const PClassActor *cls)
{
	for (const FPlayerClass &pc : PlayerClasses)
	{
		if (pc.Type == cls)
			return true;
	}
	return false;
}

} // namespace

// Fields are reset before the early returns, so a class that does not resolve leaves no state:
// Ticker returns -1 on its first call, Responder swallows keys and Drawer shows the name only.
void DIntermissionScreenCast::Init(FIntermissionAction *desc, bool first)
{
	Super::Init(desc, first);
	auto *action = static_cast<FIntermissionActionCast *>(desc);
	mCastNameStorage = action->mCastName;
	mCastName = mCastNameStorage.GetChars();
	mCastClass = PClass::FindActor(action->mCastClassName);
	mCastSounds.Clear();
	for (const FCastSound &s : action->mCastSounds)
		mCastSounds.Push({s.mAttackKind, s.mFrameOffset, int(S_FindSound(s.mSoundName.GetChars()))});
	mDying = false;
	mAttacking = false;
	mCastFrames = 0;
	mUseMeleeNext = 0;
	mAttackBaseState = nullptr;
	mPlayerAttackState = nullptr;
	mCastState = nullptr;
	mCastDefaults = nullptr;
	mCastTics = 0;
	if (mCastClass == nullptr)
		return;

	mCastDefaults = GetDefaultByType(mCastClass);
	if (mCastDefaults == nullptr)
	{
		mCastClass = nullptr;
		return;
	}
	mCastState = mCastDefaults->SeeState;
	if (IsPlayerClass(mCastClass))
	{
		// Ticker returns to walking after this state instead of following NextState, so a player
		// class shows only its first missile state.
		mPlayerAttackState = mCastDefaults->MissileState;
		mCastTranslation = TRANSLATION(TRANSLATION_Players, consoleplayer);
	}
	else
	{
		mCastTranslation = int(mCastDefaults->Translation);
	}
	mCastTics = mCastState != nullptr ? mCastState->GetTics() : 0;
	if (mCastDefaults->SeeSound != 0)
		S_Sound(CastVoiceChannel, mCastDefaults->SeeSound, 1.f, 0.f);
}

// Returns 0 for events other than key presses and 1 for a key it uses. When the class has no death
// state it returns -1, as the plain page does on any key.
int DIntermissionScreenCast::Responder(event_t *ev)
{
	if (ev->type != EV_KeyDown)
		return 0;
	// A key pressed during the death is swallowed, so the death is never restarted.
	if (mDying || mCastClass == nullptr)
		return 1;
	FName labels[] = {NAME_Death, NAME_Cast};
	FState *death = mCastClass->FindState(2, labels, true);
	if (death == nullptr)
		return -1;
	mDying = true;
	mCastState = death;
	mCastTics = death->GetTics();
	mCastFrames = 0;
	mAttacking = false;
	FSoundID sound = mCastDefaults->DeathSound;
	if (IsPlayerClass(mCastClass))
		sound = S_FindSkinnedSound(players[consoleplayer].mo, S_FindSound("*death"));
	if (sound != 0)
		S_Sound(CastVoiceChannel, sound, 1.f, 0.f);
	return 1;
}

void DIntermissionScreenCast::PlayAttackSound()
{
	if (!mAttacking || mAttackBaseState == nullptr || mCastState == nullptr)
		return;
	// Missile entries for an attack that began at the missile state, the
	// melee ones (and unknown kinds, which act as melee) for any other.
	const bool missile = mAttackBaseState == mCastDefaults->MissileState;
	// The offset counts states from the attack's first state, so it assumes they lie in one array;
	// two advances after the missile state give 2, matching an entry written as Missile, 2.
	const intptr_t offset = (reinterpret_cast<intptr_t>(mCastState) - reinterpret_cast<intptr_t>(mAttackBaseState)) /
	                        intptr_t(sizeof(FState));
	for (const FSound &s : mCastSounds)
	{
		if ((s.mAttackKind == 0) == missile && intptr_t(s.mFrameOffset) == offset)
		{
			// The first matching entry wins, and stopping every channel first cuts off whatever
			// was playing.
			S_StopAllChannels();
			S_Sound(CastWeaponChannel, FSoundID(s.mSound), 1.f, 0.f);
			return;
		}
	}
}

void DIntermissionScreenCast::StopAttack()
{
	mAttacking = false;
	mCastFrames = 0;
	mCastState = mCastDefaults->SeeState;
}

int DIntermissionScreenCast::Ticker()
{
	++mTicsElapsed;
	// The state moves on only when its tics run out; a 0-tic state lasts one call.
	if (--mCastTics > 0)
		return mCastState != nullptr ? 0 : -1;

	// During the death, a state that loops to itself ends the cast; while walking, such a state
	// just repeats.
	if (mCastState == nullptr || mCastState->GetTics() == -1 || mCastState->NextState == nullptr ||
	    (mCastState->NextState == mCastState && mDying))
		return -1;

	if (mCastState == mPlayerAttackState)
	{
		StopAttack();
	}
	else
	{
		mCastState = mCastState->NextState;
		PlayAttackSound();
		mCastFrames++;
	}

	if (mCastFrames == 12 && !mDying)
	{
		FState *chosen;
		if (IsPlayerClass(mCastClass))
		{
			chosen = mCastDefaults->MissileState;
		}
		else
		{
			// Monsters alternate, missile first. A missing kind falls back to the other, yet the
			// toggle still flips, so a melee-only monster always uses melee.
			FState *first = mUseMeleeNext ? mCastDefaults->MeleeState : mCastDefaults->MissileState;
			FState *other = mUseMeleeNext ? mCastDefaults->MissileState : mCastDefaults->MeleeState;
			mUseMeleeNext = !mUseMeleeNext;
			chosen = first != nullptr ? first : other;
		}
		if (chosen == nullptr)
		{
			// Nothing to attack with: keep walking.
			StopAttack();
		}
		else
		{
			mAttacking = true;
			mCastState = chosen;
			mAttackBaseState = chosen;
			// The offset is 0 here, so entries with frame offset 0 sound as the attack starts.
			PlayAttackSound();
		}
	}

	// The attack ends 12 advances after it began, at mCastFrames 24, or earlier if its states lead
	// back to the see state.
	if (mAttacking && (mCastFrames == 24 || mCastState == mCastDefaults->SeeState))
		StopAttack();

	const int tics = mCastState != nullptr ? mCastState->GetTics() : -1;
	// A state of -1 tics is held for 15 tics, after which the endless-state check returns -1.
	mCastTics = tics == -1 ? 15 : tics;
	return 0;
}

void DIntermissionScreenCast::Drawer()
{
	Super::Drawer();
	const char *name = mCastName;
	if (name[0] == '$')
		name = GStrings(name + 1);
	if (SmallFont != nullptr)
	{
		const int width = screen->GetWidth();
		const int height = screen->GetHeight();
		// The name is centred in clean-scaled units at 180/200 of the height, for example row 972
		// on a 1080-line screen.
		const int x = (width - SmallFont->StringWidth(name) * CleanXfac) / 2;
		screen->DrawText(SmallFont, CR_UNTRANSLATED, x, (height * 180) / 200, name, {{DTA_CleanNoMove, true}});
	}
	if (mCastState == nullptr || mCastDefaults == nullptr)
		return;

	int sprite = mCastState->sprite;
	DVector2 scale = mCastDefaults->Scale;
	// The skin replaces only frames drawn with the spawn state's sprite; frames of other sprites
	// keep the class's own.
	if (IsPlayerClass(mCastClass) && !(mCastDefaults->flags4 & MF4_NOSKIN) && mCastDefaults->SpawnState != nullptr &&
	    mCastState->sprite == mCastDefaults->SpawnState->sprite && Skins.Size() > 0 && InPlayerClassList(mCastClass))
	{
		const int skin = players[consoleplayer].userinfo.GetSkin();
		if (skin >= 0 && unsigned(skin) < Skins.Size())
		{
			sprite = Skins[skin].sprite;
			scale = Skins[skin].Scale;
		}
	}
	// A frame past its sprite's frames has no picture to draw.
	if (sprite < 0 || unsigned(sprite) >= sprites.Size())
		return;
	const spritedef_t &def = sprites[sprite];
	if (mCastState->Frame >= def.numFrames)
		return;
	const size_t frame = size_t(def.firstFrame) + mCastState->Frame;
	if (frame >= SpriteFrames.Size())
		return;
	const spriteframe_t &sf = SpriteFrames[frame];
	// Only rotation 0 is drawn, and it is mirrored when bit 0 of flipBits is set.
	FTexture *pic = sf.rotations[0].isValid() ? TexMan[sf.rotations[0]] : nullptr;
	if (pic == nullptr)
		return;
	// The sprite is placed at 160,170 in 320x200 space, sized by the class or skin scale, with the
	// translation chosen in Init.
	screen->DrawTexture(pic, 160, 170,
	    {{DTA_320x200, true}, {DTA_FlipX, int(sf.flipBits & 1)},
	        {DTA_DestWidthF, pic->GetScaledWidthDouble() * scale.X},
	        {DTA_DestHeightF, pic->GetScaledHeightDouble() * scale.Y},
	        {DTA_RenderStyle, mCastDefaults->RenderStyle.PackedValue}, {DTA_Alpha, mCastDefaults->Alpha},
	        {DTA_Translation, mCastTranslation}});
}
