#pragma once
// The player slots.

#include "core/name.h"
#include "core/vectors.h"
#include "network/d_netinfo.h"
#include "platform/d_ticcmd.h"
#include "objects/dobjgc.h"
#include "player/weaponslots.h"
#include "video/palentry.h"

constexpr int MAXPLAYERS = 8;

class AActor;
class APlayerPawn;
class DBot;
class DPSprite;
class AWeapon;
class DObject;
class PClassActor;

// Bits of a player's cheats.
enum
{
	CHEAT_GOD = 0x2,
	CHEAT_NOMOMENTUM = 0x4, // the body stops dead instead of sliding
	CHEAT_CHASECAM = 0x20, // the third-person chase camera
	CHEAT_PREDICTING = 0x2000, // the movement run now is the client's prediction
	CHEAT_INTERPVIEW = 0x4000, // the view follows an angle change smoothly
	CHEAT_GOD2 = 0x2000000,
	CHEAT_NOCLIP2 = 0x40000000, // walks through walls, floors and ceilings too
};

// Bits of a morphed player's morph style.
enum
{
	MORPH_ADDSTAMINA = 0x1,     // the morphed body's health limit keeps the stamina bonus
	MORPH_FULLHEALTH = 0x2,     // the morphed body keeps the full health limit
};

// Values of player_t::playerstate.
enum
{
	PST_LIVE = 0,
	PST_DEAD = 1,
	PST_REBORN = 2,
	PST_ENTER = 3,
	PST_GONE = 4,
};

class DPSprite;

struct player_t
{
	APlayerPawn *mo = nullptr;         // the player's pawn
	bool settings_controller = false;  // may change server settings in a network game
	AWeapon *PendingWeapon = nullptr;  // the weapon to switch to; may be the "no change" marker
	TGCPtr<AWeapon> ReadyWeapon;       // the weapon in hand
	TGCPtr<AActor> camera;             // the actor the view is rendered from
	uint8_t playerstate = 0;           // 0 alive, 1 dead, 2 reborn, 3 entering, 4 gone
	int health = 0;
	double viewheight = 0;             // the eyes' height above the body's z
	double viewz = 0;                  // the eyes' height in the world, where the view is drawn from
	double deltaviewheight = 0;        // the view's bounce toward viewheight per tic
	double crouchviewdelta = 0;        // the view's offset while crouching
	double crouchfactor = 1;           // 1 standing, down to 0.5 fully crouched
	double crouchoffset = 0;           // the height the crouch takes off, negative
	int morphTics = 0;                 // tics left in a morphed body; 0 not morphed
	int MorphStyle = 0;                // MORPH_ bits
	DAngle MinPitch = DAngle(-90.);    // the view pitch limits; positive looks down
	DAngle MaxPitch = DAngle(90.);
	int cheats = 0;                    // CHEAT_ bits
	DVector2 Vel = DVector2(0., 0.);   // the player's own horizontal movement
	int fragcount = 0;                 // frags scored, less the player's own deaths by their hand
	int16_t refire = 0;                // shots fired in a row while the attack is held
	TGCPtr<AActor> ConversationNPC;    // the partner of the running dialogue
	TGCPtr<AActor> attacker;           // who hurt the player last
	float DesiredFOV = 90.f;           // the field of view the player asked for, in degrees
	float FOV = 90.f;                  // the field of view in use
	// The screen blend of damage and pickups: colour components and alpha,
	// 0 to 1.
	float BlendR = 0, BlendG = 0, BlendB = 0, BlendA = 0;
	// Tics left of the pickup, damage, poison and hazard tints.
	int bonuscount = 0;
	int damagecount = 0;
	int poisoncount = 0;
	int hazardcount = 0;
	userinfo_t userinfo;
	FWeaponSlots weapons;              // which weapons the number keys select

	// What a new body resets or reads.
	PClassActor *cls = nullptr;        // the pawn class; null until the first body is spawned
	int CurrentPlayerClass = 0;        // index in PlayerClasses
	int fixedcolormap = -1;            // -1 none
	int fixedlightlevel = -1;          // -1 none
	int extralight = 0;
	bool inconsistent = false;         // the network saw this player's state diverge
	int spreecount = 0;
	int multicount = 0;
	int lastkilltime = 0;
	PClassActor *MorphedPlayerClass = nullptr;
	PClassActor *MorphExitFlash = nullptr;
	int crouching = 0;
	int crouchdir = 0;
	TGCPtr<AActor> MUSINFOactor;       // the music-changing thing the player last stood in
	int MUSINFOtics = -1;
	// What the player achieved on the current level.
	int killcount = 0, itemcount = 0, secretcount = 0;
	// The first of the player's weapon sprite layers.
	TGCPtr<DPSprite> psprites;
	ticcmd_t cmd = {};                 // this tic's input
	int jumpTics = 0;                  // tics until the next jump; negative while none waits
	int timefreezer = 0;               // non-zero: the player moves while the level is frozen
	// The brain of a computer-controlled player, else null. It lives in
	// its thinker list and clears this when it is destroyed.
	DBot *Bot = nullptr;

	// The class bits of the player's class that map things must share;
	// 0 lets every thing spawn.
	int GetSpawnClass();

	// Replaces every pointer to old in this player's state; returns how many.
	int FixPointers(const DObject *old, DObject *replacement);
	// Marks every object this player's state refers to.
	void PropagateMark();
	// The pain flash the player's class or an ancestor defines for the
	// damage type, the latest definition first; false when none does.
	bool GetPainFlash(FName type, PalEntry *color) const;
	// The sprite layer with that ID, or null.
	DPSprite *FindPSprite(int layer);

};

extern player_t players[MAXPLAYERS];
extern bool playeringame[MAXPLAYERS];
extern int consoleplayer;
