// The face states and the face machine of the status bars.

#include "statusbar/mugshot.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "actors/info.h"
#include "core/m_random.h"
#include "gameflow/g_players.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "textures/r_sprites.h"
#include "textures/textures.h"

CVAR(Bool, st_oldouch, false, CVF_ARCHIVE)

TArray<FMugShotState> MugShotStates;

// --- Frames and states -------------------------------------------------------

FTexture *FMugShotFrame::GetTexture(const char *defaultFace, const char *skinFace, int random, int level,
    int direction, bool usesLevels, bool health2, bool healthSpecial, bool directional)
{
	// A frame with no graphics has nothing to name, so no texture is looked up.
	if (Graphic.Size() == 0)
		return nullptr;
	// A directional frame indexes by the pain direction (0 to 2), any other by Random modulo the
	// count: Random 200 with three graphics picks 200 % 3 = 2. Both are then clamped into the
	// list, so a direction past its end takes the last graphic.
	int index = directional ? direction : random % int(Graphic.Size());
	if (index < 0)
		index = 0;
	if (index > int(Graphic.Size()) - 1)
		index = int(Graphic.Size()) - 1;

	// The skin's face wins only when it is non-empty; a null default adds no prefix at all, and
	// "%.3s" keeps at most three characters of either.
	const char *face = skinFace != nullptr && skinFace[0] != '\0' ? skinFace : defaultFace;
	FString name;
	name.Format("%.3s%s", face != nullptr ? face : "", Graphic[unsigned(index)].GetChars());
	if (usesLevels && name.Len() > 0)
	{
		// The level counts up from the character the graphic names, so
		// "ST" at level 2 reads "SV".
		size_t pos = name.Len() - 1;
		// Health2 always moves the level one character left, and HealthSpecial moves it for every
		// graphic but the second; the pos check keeps a one-character name on its only character.
		if ((health2 || (healthSpecial && index != 1)) && pos > 0)
			pos--;
		char *chars = name.LockBuffer();
		chars[pos] = char(chars[pos] + level);
		name.UnlockBuffer();
	}
	// A name that matches no graphic, including one pushed past its letters by a high level, gives
	// null, and the face is then not drawn.
	FTextureID id = TexMan.CheckForTexture(name.GetChars(), TEXUSE_Any, TEXLOOKUP_TryAny | TEXLOOKUP_AllowSkins);
	return id.isValid() ? TexMan[id] : nullptr;
}

// A new state starts finished and has no frame timer running, so it stays inert until Reset starts
// it.
FMugShotState::FMugShotState(FName name) : Flags(Finished), Random(M_Random() & 0xFF), State(name)
{
}

// Time counts down from the frame's duration to 0 before advancing, so a duration of d shows the
// frame for d + 1 tics; -1 freezes the frame.
void FMugShotState::Tick()
{
	if (Time == -1)
		return;
	if (Time != 0)
	{
		Time--;
	}
	else if (Position + 1 < Frames.Size())
	{
		Position++;
		Time = std::max(Frames[Position].Duration, -1);
		Random = M_Random() & 0xFF;
	}
	else
	{
		// Position stays on the last frame, so GetCurrentFrame remains valid after the state
		// finishes.
		Flags |= Finished;
	}
}

void FMugShotState::Reset()
{
	Flags &= ~Finished;
	Position = 0;
	// Any negative duration holds the frame: Tick stops only at -1.
	Time = Frames.Size() > 0 ? std::max(Frames[0].Duration, -1) : 0;
	Random = M_Random() & 0xFF;
}

FMugShotState *FindMugShotState(FName state)
{
	int index = FindMugShotStateIndex(state);
	return index < 0 ? nullptr : &MugShotStates[unsigned(index)];
}

// A linear scan that returns the first match, so of two states with one name the earlier is used.
int FindMugShotStateIndex(FName state)
{
	for (unsigned i = 0; i < MugShotStates.Size(); i++)
	{
		if (MugShotStates[i].State == state)
			return int(i);
	}
	return -1;
}

// Levels come from floor division. Example: maxhealth 100, accuracy 5 gives step 20 and bound 80.
// Health 45 gives quotient 2 and level 5 - 1 - 2 = 2, health 10 gives level 4, and health -5 gives
// level 5.
int MugShotHealthLevel(int health, int maxhealth, int accuracy)
{
	// A bar that asks for no levels shows the first.
	if (accuracy < 1)
		return 0;
	const long long step = maxhealth / accuracy;
	if (health >= (accuracy - 1) * step)
		return 0;
	// Below every bound of a zero step no level is ever reached: the last
	// one past the scale stands for all of them.
	if (step <= 0)
		return accuracy;
	long long quotient = health / step;
	// C++ division truncates toward zero, so negative health with a remainder steps down once more
	// to get the floor: -5 / 20 becomes -1.
	if (health % step != 0 && health < 0)
		quotient--;
	const long long level = std::max(1LL, accuracy - 1 - quotient);
	return int(std::min<long long>(level, INT_MAX));
}

// --- The face machine --------------------------------------------------------

namespace
{

// Either god-mode cheat or the pawn's invulnerability flag shows the god face.
bool MugShotPlayerInvulnerable(const player_t *player)
{
	if (player->cheats & (CHEAT_GODMODE | CHEAT_GODMODE2))
		return true;
	return player->mo != nullptr && (player->mo->flags2 & MF2_INVULNERABLE);
}

// A name never interned names no state, and a state without frames has
// nothing to show: both count as missing. Looking up must not intern.
FMugShotState *FindShowableMugShotState(const char *text, size_t length)
{
	FName name(text, length, true);
	FMugShotState *state = name == NAME_None ? nullptr : FindMugShotState(name);
	return state != nullptr && state->Frames.Size() > 0 ? state : nullptr;
}

// The state of that name, else of the part before the first '.'.
FMugShotState *FindShowableMugShotState(const char *name)
{
	FMugShotState *state = FindShowableMugShotState(name, strlen(name));
	if (state == nullptr)
	{
		// "pain.Fire" falls back to "pain" when no "pain.Fire" state has frames, and so does the
		// bare "pain." of an empty damage type.
		const char *dot = strchr(name, '.');
		if (dot != nullptr)
			state = FindShowableMugShotState(name, size_t(dot - name));
	}
	return state;
}

} // namespace

FMugShot::FMugShot()
{
	Reset();
}

// LastHealth -1 marks that no health has been seen yet, so the first update cannot count as an
// ouch; direction 1 is the front.
void FMugShot::Reset()
{
	ActiveState = nullptr;
	AttackHoldTics = 0;
	LastPainDirection = 1;
	LastHealth = -1;
	GrinPending = false;
	PainFaceActive = false;
	IsIdle = true;
	OuchActive = false;
}

void FMugShot::Tick(player_t *player)
{
	if (ActiveState != nullptr)
	{
		ActiveState->Tick();
		// A finished face returns the machine to idle, so the next UpdateState picks an idle face
		// again.
		if (ActiveState->IsFinished())
		{
			ActiveState = nullptr;
			IsIdle = true;
			OuchActive = false;
		}
	}
	// Counts tics of attacking with a weapon ready and not frozen, up to 70; any gap restarts the
	// count, and rampage needs exactly 70.
	if (!player->attackdown || (player->cheats & (CHEAT_FROZEN | CHEAT_TOTALLYFROZEN)) ||
	    player->ReadyWeapon == nullptr)
		AttackHoldTics = 0;
	else if (AttackHoldTics < 70)
		AttackHoldTics++;
	// UpdateState measures the health change against this value.
	LastHealth = player->health;
}

bool FMugShot::SetState(const char *state_name, bool wait_till_done, bool reset)
{
	FMugShotState *state = FindShowableMugShotState(state_name);
	if (state == nullptr)
		return false;
	// These clear as soon as the state exists, even when wait_till_done then refuses the change;
	// callers that want them set again set them afterwards.
	IsIdle = false;
	OuchActive = false;
	// Naming the running state again leaves it playing unless reset is asked for, so repeated
	// calls each tic do not restart it.
	if (state != ActiveState)
	{
		if (ActiveState != nullptr && wait_till_done && !ActiveState->IsFinished())
			return false;
		ActiveState = state;
		state->Reset();
		return true;
	}
	if (reset)
		state->Reset();
	return true;
}

int FMugShot::PainDirection(player_t *player) const
{
	AActor *attacker = player->attacker;
	AActor *self = player->mo;
	// No attacker, or self-inflicted damage, faces front.
	if (attacker == nullptr || self == nullptr || attacker == self)
		return 1;
	// AngleTo sees the attacker from the player's portal group; the
	// difference wraps through a binary angle, as every build does alike.
	const DAngle diff = (self->AngleTo(attacker) - self->angle).Normalized180();
	// Example: an attacker 90 degrees to the player's left gives diff 90, so 2; one at -60 gives
	// 0.
	if (diff.Degrees > 45)
		return 2;
	if (diff.Degrees < -45)
		return 0;
	return 1;
}

// Priority runs death, grin, fresh pain, an unfinished pain face, rampage, then idle; only the
// pain branches return a direction other than 0.
int FMugShot::UpdateState(player_t *player, StateFlags stateflags)
{
	const int health = player->health;
	FString damagetype = player->LastDamageType.GetChars();

	if (health <= 0)
	{
		// The death state is asked for each update while health is at or below zero, with the
		// damage type as suffix and the plain name as fallback.
		const bool xdeath = (stateflags & XDEATHFACE) && (player->cheats & CHEAT_EXTREMEDEATH);
		SetState((FString(xdeath ? "xdeath." : "death.") + damagetype).GetChars());
		IsIdle = true;
		return 0;
	}
	// The grin lasts only while the bonus flash does; once bonuscount is zero or the grin is
	// disabled, the pending flag clears.
	if (GrinPending && !(stateflags & DISABLEGRIN) && player->bonuscount != 0)
	{
		SetState("grin");
		return 0;
	}
	GrinPending = false;

	// Computed in 64 bits. Example: LastHealth 100 and health 70 give change -30, an ouch; with
	// st_oldouch set, only a rise of more than 20 is one.
	const long long change = (long long)health - LastHealth;
	const bool ouch = st_oldouch ? change > 20 : -change > 20;
	const bool useouch = ((LastHealth != -1 && ouch) || OuchActive) && !(stateflags & DISABLEOUCH);
	const FString painstate = FString(useouch ? "ouch." : "pain.") + damagetype;

	// With pain disabled, damage still shows a face only when an ouch applies, fresh or still
	// running, and ouch is not disabled too.
	const bool painblocked = (stateflags & DISABLEPAIN) &&
	                         ((((LastHealth == -1 || !ouch) && !OuchActive)) || (stateflags & DISABLEOUCH));
	if (player->damagecount != 0 && !painblocked)
	{
		const int direction = PainDirection(player);
		// The pain face restarts on every update while damagecount is nonzero; the direction is
		// returned even when no pain state exists.
		if (SetState(painstate.GetChars(), false, true))
		{
			LastPainDirection = direction;
			PainFaceActive = ActiveState != nullptr;
			OuchActive = useouch;
		}
		return direction;
	}

	// After the damage flash ends, the pain face plays to its end with its stored direction, since
	// naming it again does not reset it.
	if (PainFaceActive)
	{
		if (ActiveState != nullptr)
		{
			if (SetState(painstate.GetChars()))
				OuchActive = useouch;
			return LastPainDirection;
		}
		PainFaceActive = false;
	}
	if (AttackHoldTics == 70 && !(stateflags & DISABLERAMPAGE))
	{
		// Rampage waits for a running non-idle face to finish first.
		SetState("rampage", !IsIdle);
	}
	else if (IsIdle)
	{
		const char *idle = "normal";
		if (MugShotPlayerInvulnerable(player))
			idle = (stateflags & ANIMATEDGODMODE) ? "godanimated" : "god";
		// SetState clears IsIdle, so it is set back here; an idle face can then be replaced at
		// once.
		if (SetState(idle))
			IsIdle = true;
	}
	return 0;
}

FTexture *FMugShot::GetFace(player_t *player, const char *default_face, int accuracy, StateFlags stateflags)
{
	const int direction = UpdateState(player, stateflags);

	int maxhealth = 100;
	const APlayerPawn *pawn = player->mo;
	if (pawn != nullptr)
	{
		// A negative MugShotMaxHealth uses the pawn's own maximum and zero uses 100; without a
		// pawn 100 stands.
		maxhealth = pawn->MugShotMaxHealth;
		if (maxhealth < 0)
			maxhealth = pawn->GetMaxHealth();
		else if (maxhealth == 0)
			maxhealth = 100;
	}
	const int level = MugShotHealthLevel(player->health, maxhealth, accuracy);

	if (ActiveState == nullptr)
		return nullptr;

	const char *skinface = nullptr;
	// CUSTOM keeps the default face. A morphed player takes the face of the morph class's
	// defaults, and anyone else takes the skin's face; the unsigned cast also rejects negative
	// skin numbers.
	if (!(stateflags & CUSTOM))
	{
		if (player->morphTics != 0)
		{
			AActor *morphed =
			    player->MorphedPlayerClass != nullptr ? GetDefaultByType(player->MorphedPlayerClass) : nullptr;
			if (morphed != nullptr && morphed->IsKindOf(RUNTIME_CLASS(APlayerPawn)))
			{
				const FName face = static_cast<APlayerPawn *>(morphed)->Face;
				if (face != NAME_None)
					skinface = face.GetChars();
			}
		}
		else
		{
			const int skin = player->userinfo.GetSkin();
			if (unsigned(skin) < Skins.Size())
				skinface = Skins[unsigned(skin)].Face.GetChars();
		}
	}
	const uint8_t flags = ActiveState->Flags;
	return ActiveState->GetCurrentFrame().GetTexture(default_face, skinface, ActiveState->Random, level, direction,
	    (flags & FMugShotState::UsesLevels) != 0, (flags & FMugShotState::Health2) != 0,
	    (flags & FMugShotState::HealthSpecial) != 0, (flags & FMugShotState::Directional) != 0);
}
