// A player's death: the dead tic, the damage of a hard landing and the
// action functions of the death states.

#include <algorithm>
#include <cmath>

#include "actors/actions/actionargs.h"
#include "actors/info.h"
#include "combat/p_enemy.h"
#include "combat/p_interaction.h"
#include "core/m_random.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_players.h"
#include "player/d_player.h"
#include "player/p_user.h"
#include "player/p_userstate.h"
#include "playsim/p_attacks.h"
#include "playsim/p_playdefs.h"

namespace
{

// The random source for the velocity of a popped skull.
FRandom pr_skullpop("SkullPop");

// Where a dead player's eyes come to rest above the floor.
constexpr double DeathViewHeight = 6.;
// The pitch a chunk's view settles at once it lies on the ground.
constexpr double DeathChunkPitch = -19.;
// The damage of a fall that always kills; P_FallingDamage lowers it by 1 for god mode or buddha.
constexpr int DeathFallDamageKill = 1000000;

bool DeathIsChunk(const AActor *mo)
{
	// Looked up by name on each call; without a PlayerChunk class no actor counts as a chunk.
	const PClass *chunk = PClass::FindClass("PlayerChunk");
	return chunk != nullptr && mo->GetClass()->InheritsFrom(chunk);
}

void DeathCountDown(player_t *player)
{
	if (player->damagecount != 0)
		player->damagecount--;
	if (player->poisoncount != 0)
		player->poisoncount--;
}

void DeathSettleView(player_t *player, bool onground)
{
	APlayerPawn *mo = player->mo;
	// A chunk keeps its eyes at 6 and, on the ground, eases its pitch an eighth of the way towards
	// -19 each tic: from 0 to -2.375.
	if (DeathIsChunk(mo))
	{
		player->viewheight = DeathViewHeight;
		player->deltaviewheight = 0;
		if (onground && mo->pitch.Degrees > DeathChunkPitch)
			mo->pitch += DAngle((DeathChunkPitch - mo->pitch.Degrees) / 8);
		return;
	}
	// An ice corpse leaves the view as it is.
	if (mo->flags & MF_ICECORPSE)
		return;
	player->deltaviewheight = 0;
	// A whole body's eyes sink 1 per tic to 6, and its pitch moves 3 degrees per tic towards 0,
	// snapping to 0 within 3.
	if (player->viewheight > DeathViewHeight)
		player->viewheight -= 1;
	if (player->viewheight < DeathViewHeight)
		player->viewheight = DeathViewHeight;
	if (mo->pitch.Degrees < 0)
		mo->pitch += DAngle(3.);
	else if (mo->pitch.Degrees > 0)
		mo->pitch -= DAngle(3.);
	if (std::fabs(mo->pitch.Degrees) < 3)
		mo->pitch = DAngle(0.);
}

void DeathFaceAttacker(player_t *player)
{
	APlayerPawn *mo = player->mo;
	AActor *attacker = player->attacker;
	if (attacker == nullptr || attacker == mo)
	{
		DeathCountDown(player);
		return;
	}
	DAngle delta;
	// P_FaceMobj gives the angle to the attacker in delta and the side to turn in dir; the turn is
	// an eighth of it, at most 5 degrees, so 24 degrees away turns 3. Counts fade only once within
	// 10 degrees.
	const int dir = P_FaceMobj(mo, attacker, &delta);
	if (delta.Degrees < 10)
		DeathCountDown(player);
	const DAngle turn = DAngle(std::min(delta.Degrees / 8, 5.));
	if (dir)
		mo->angle += turn;
	else
		mo->angle -= turn;
}

void DeathRespawn(player_t *player)
{
	const bool use = (player->cmd.ucmd.buttons & BT_USE) != 0;
	// Respawn needs use or a forced respawn (the dmflag in multiplayer or when always applied);
	// the no-respawn flag blocks both. Before respawn_time only a human pressing use gets through.
	const bool forced = (dmflags & DF_FORCE_RESPAWN) &&
	                    (UserMultiplayer() ||
	                        (WorldImports.PlayerThink.AlwaysApplyDMFlags != nullptr && WorldImports.PlayerThink.AlwaysApplyDMFlags()));
	if ((dmflags2 & DF2_NO_RESPAWN) || !(use || forced))
		return;
	if (UserLevelTime() < player->respawn_time && !(use && player->Bot == nullptr))
		return;
	player->cls = nullptr;
	// Reborn in multiplayer, with the level's respawn flag or with sv_singleplayerrespawn;
	// otherwise Enter.
	const bool reborn = UserMultiplayer() || (UserLevelFlags2() & UserAllowRespawnFlag) || sv_singleplayerrespawn;
	player->playerstate = reborn ? EPlayerState::Reborn : EPlayerState::Enter;
	if (player->mo->special1 > 2)
		player->mo->special1 = 0;
}

FSoundID DeathSkinned(AActor *self, const char *name)
{
	return S_FindSkinnedSound(self, S_FindSound(name));
}

} // namespace

void P_DeathThink(player_t *player)
{
	APlayerPawn *mo = player->mo;
	player->TickPSprites();
	player->onground = mo->pos.Z <= mo->floorz;
	DeathSettleView(player, player->onground);
	P_CalcHeight(player);
	DeathFaceAttacker(player);
	DeathRespawn(player);
}

int P_FallingDamageStyle()
{
	// The level's falling flags sit 15 bits higher than in dmflags; the two are merged and masked
	// to one style.
	return int(((UserLevelFlags() >> 15) | uint32_t(*dmflags)) & DF_FALLING_MASK);
}

void P_FallingDamage(AActor *actor)
{
	const int style = P_FallingDamageStyle();
	if (style == 0)
		return;
	if (actor->floorsector != nullptr && (actor->floorsector->Flags & SECF_NOFALLINGDAMAGE))
		return;

	// Falling damage style at speed 40: 40 * 16 / 23 = 27.8, squared over 10 less 24 gives 53, cut
	// to health - 1 while falling slower than 39 unless health is 1.
	double vel = std::fabs(actor->Vel.Z);
	int damage = 0;
	switch (style)
	{
	case DF_FALLDAMAGE:
		if (vel <= 23)
			return;
		if (vel >= 63)
		{
			damage = DeathFallDamageKill;
			break;
		}
		vel *= 16. / 23;
		damage = int((vel * vel) / 10 - 24);
		if (actor->Vel.Z > -39 && damage > actor->health && actor->health != 1)
			damage = actor->health - 1;
		break;
	// Speed over 0.3815 per point: 30 deals 78.
	case DF_FALLING_MASK:
		if (vel <= 20)
			return;
		damage = int(vel / (25000. / 65536.));
		break;
	// Speed 40 gives (1600 * 11 / 128 - 30) / 2 = 53; at least 1, and 84 or more always kills.
	default: // the old style
		if (vel <= 19)
			return;
		if (vel >= 84)
		{
			damage = DeathFallDamageKill;
			break;
		}
		damage = std::max(1, int((vel * vel * (11 / 128.) - 30) / 2));
		break;
	}

	// Only players make the landing sound and wake monsters.
	if (actor->player != nullptr)
	{
		S_Sound(actor, 0, S_FindSound("*land"), 1, ATTN_NORM);
		P_NoiseAlert(actor, actor);
		if (damage == DeathFallDamageKill && (actor->player->cheats & (CHEAT_GODMODE | CHEAT_BUDDHA)))
			damage = DeathFallDamageKill - 1;
	}
	P_DamageMobj(actor, nullptr, nullptr, damage, NAME_Falling);
}

// A_PlayerScream()
int AActor_A_PlayerScream(VMValue *params, TArray<VMValue> &, int, VMReturn *, int)
{
	AActor *self = ActionSelf(params);
	// Non-players and actors with their own DeathSound play that. A player tries, in order, a
	// splat at -39 or faster with falling damage on, a wimpy death when special1 is under 10, then
	// at -50 health or below crazydeath (only above -100), xdeath and gibbed, and last death; a
	// lookup giving 0 falls through to the next.
	if (self->player == nullptr || self->DeathSound != FSoundID(0))
	{
		const FSoundID sound = self->DeathSound != FSoundID(0) ? self->DeathSound : S_FindSound("*death");
		S_Sound(self, CHAN_VOICE, sound, 1, ATTN_NORM);
		return 0;
	}

	int chan = CHAN_VOICE;
	FSoundID sound(0);
	if (P_FallingDamageStyle() != 0 && self->Vel.Z <= -39)
	{
		sound = DeathSkinned(self, "*splat");
		chan = CHAN_BODY;
	}
	if (sound == FSoundID(0) && self->special1 < 10)
		sound = S_FindSkinnedSoundEx(self, "*wimpydeath", self->player->LastDamageType.GetChars());
	if (sound == FSoundID(0) && self->health <= -50)
	{
		if (self->health > -100)
			sound = DeathSkinned(self, "*crazydeath");
		if (sound == FSoundID(0))
			sound = DeathSkinned(self, "*xdeath");
		if (sound == FSoundID(0))
		{
			sound = DeathSkinned(self, "*gibbed");
			chan = CHAN_BODY;
		}
	}
	if (sound == FSoundID(0))
		sound = DeathSkinned(self, "*death");

	if (chan == CHAN_BODY)
	{
		// A body sound cuts every other sound of the body short.
		for (int channel : {0, 3, 4, 5, 6, 7})
			S_StopSound(self, channel);
	}
	S_Sound(self, chan, sound, 1, ATTN_NORM);
	return 0;
}
REGISTER_ACTION_NATIVE(AActor, A_PlayerScream);

// A_SkullPop(class<Actor> skulltype)
int AActor_A_SkullPop(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = METHOD_ARGS;
	PClassActor *spawntype = args.Class(0);
	const PClass *chunkbase = PClass::FindClass("PlayerChunk");
	// A missing class or one not derived from PlayerChunk falls back to BloodySkull.
	if (spawntype == nullptr || chunkbase == nullptr || !spawntype->InheritsFrom(chunkbase))
		spawntype = dyn_cast<PClassActor>(static_cast<DObject *>(PClass::FindClass("BloodySkull")));
	// The chunk becomes the player's body, so it must be a pawn.
	if (spawntype == nullptr || !spawntype->InheritsFrom(RUNTIME_CLASS(APlayerPawn)))
		return 0;

	self->flags &= ~MF_SOLID;
	AActor *spawned = AActor::StaticSpawn(spawntype, self->pos + DVector3(0, 0, 48), NO_REPLACE);
	if (spawned == nullptr)
		return 0;
	auto *chunk = static_cast<APlayerPawn *>(spawned);
	const int x1 = pr_skullpop(), x2 = pr_skullpop();
	const int y1 = pr_skullpop(), y2 = pr_skullpop();
	const int z = pr_skullpop();
	// Each horizontal speed is the difference of two random bytes over 128, under 2 either way;
	// the upward speed is 2 to just under 2.25.
	chunk->Vel = DVector3(((x1 & 255) - (x2 & 255)) / 128., ((y1 & 255) - (y2 & 255)) / 128., 2. + (z & 255) / 1024.);

	player_t *player = self->player;
	// The body lets go of the player before its inventory moves, then the chunk becomes the
	// player's pawn, and any camera on the body follows it.
	self->player = nullptr;
	chunk->ObtainInventory(self);
	chunk->player = player;
	chunk->health = self->health;
	chunk->angle = self->angle;
	if (player != nullptr)
	{
		player->mo = chunk;
		player->damagecount = 32;
	}
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (playeringame[i] && players[i].camera == self)
			players[i].camera = chunk;
	}
	return 0;
}
REGISTER_ACTION_NATIVE(AActor, A_SkullPop);

// A_CheckPlayerDone()
int AActor_A_CheckPlayerDone(VMValue *params, TArray<VMValue> &, int, VMReturn *, int)
{
	AActor *self = ActionSelf(params);
	// A body whose player has moved on, as to a chunk, destroys itself.
	if (self->player == nullptr)
		self->Destroy();
	return 0;
}
REGISTER_ACTION_NATIVE(AActor, A_CheckPlayerDone);

void P_CheckPlayerSprite(AActor *actor, int &spritenum, DVector2 &scale)
{
	player_t *player = actor->player;
	const int skin = player->userinfo.GetSkin();
	DVector2 skinscale(1, 1);
	int skinsprite = 0, skincrouch = 0;
	const bool hasskin = WorldImports.PlayerThink.SkinSprites != nullptr &&
	                     WorldImports.PlayerThink.SkinSprites(skin, &skinscale, &skinsprite, &skincrouch);

	// The skin's scale replaces the class default: a default of 0.5 and a skin of 0.75 multiply
	// the scale by 1.5.
	if (skin != 0 && !(actor->flags4 & MF4_NOSKIN) && hasskin)
	{
		const AActor *defaults = GetDefaultByType(actor->GetClass());
		scale.X *= skinscale.X / defaults->Scale.X;
		scale.Y *= skinscale.Y / defaults->Scale.Y;
	}

	// Only the player's current pawn below a crouch factor of 0.75 crouches. The spawn sprite or
	// the pawn's crouch sprite takes the pawn's crouch sprite, skin sprites take the skin's, and
	// without a crouch sprite above 0 a living body is squashed to half height.
	if (player->mo != actor || player->crouchfactor >= 0.75)
		return;
	APlayerPawn *pawn = player->mo;
	int crouchsprite = -1;
	const int spawnsprite = actor->SpawnState != nullptr ? actor->SpawnState->sprite : -1;
	if (spritenum == spawnsprite || spritenum == pawn->crouchsprite)
		crouchsprite = pawn->crouchsprite;
	else if (!(actor->flags4 & MF4_NOSKIN) && hasskin && (spritenum == skinsprite || spritenum == skincrouch))
		crouchsprite = skincrouch;

	if (crouchsprite > 0)
		spritenum = crouchsprite;
	else if (player->playerstate != EPlayerState::Dead)
		scale.Y *= 0.5;
}
