#pragma once
// Weapon sprite layers: the overlays a player's view shows its weapon, its
// flash and any other layer in. Each player keeps a list of them, ordered
// by ID; each layer runs through actor states of its own.

#include "objects/dobject.h"

struct FState;
struct player_t;
class AActor;

// Layer IDs with a fixed meaning; any other non-zero ID is an overlay of
// the ready weapon. ID 0 is never found and never replaced.
enum PSPLayers : int
{
	LAYER_PAWN = -1,
	LAYER_WEAPON = 1,
	LAYER_FLASH = 1000,
	LAYER_TARGETER1 = 2147483645,
	LAYER_TARGETER2 = 2147483646,
	LAYER_TARGETER3 = 2147483647,
};

// The weapon layer's y: fully raised, which is also the ready position, and
// fully lowered.
constexpr double RAISED_Y = 32.0;
constexpr double LOWERED_Y = 128.0;

// Bits of DPSprite::Flags; scripts see each as a bool field of that name.
enum PSPFlags
{
	PSPF_ADDWEAPON = 0x1, // bAddWeapon: the weapon layer's offset is added
	PSPF_ADDBOB = 0x2,    // bAddBob: the weapon bob is added
	PSPF_POWDOUBLE = 0x4, // bPowDouble: tics run twice as fast with the double firing speed power
	PSPF_CVARFAST = 0x8,  // bCVarFast: tic counts follow sv_fastweapons
	PSPF_FLIP = 0x40,     // bFlip: drawn mirrored
};

// Flags of A_OverlayOffset and A_WeaponOffset.
enum EOverlayOffsetFlags
{
	OVOF_KEEPX = 0x1,
	OVOF_KEEPY = 0x2,
	OVOF_ADD = 0x4,
	OVOF_INTERPOLATE = 0x8,
};

class DPSprite : public DObject
{
	DECLARE_CLASS(DPSprite, DObject)
	HAS_OBJECT_POINTERS
public:
	// Links the new layer into the owner's list by its ID, replacing a
	// layer of the same non-zero ID.
	DPSprite(player_t *owner, AActor *caller, int id);

	void Serialize(FSerializer &arc) override;
	// Unlinks the layer from its owner's list; it keeps its Next, so a walk
	// may go on from a layer it just destroyed.
	void OnDestroy() override;

	void SetState(FState *newstate, bool pending = false);
	// One tic of the layer's countdown.
	void Tick();
	// Before any player thinks: every layer may count down again, and its
	// offsets of the last tic are kept for interpolation.
	static void NewTick();

	DPSprite *GetNext() { return Next; }
	AActor *GetCaller() { return Caller; }
	void SetCaller(AActor *newcaller) { Caller = newcaller; }

	double x = 0, y = 0;
	double oldx = 0, oldy = 0;
	// A new layer or a new caller: the renderer draws the offsets as they
	// are, without interpolating, and clears this.
	bool firstTic = true;
	int Tics = 0;           // -1 forever
	int Flags = 0;          // PSPF_ bits, and any others a script sets
	TGCPtr<AActor> Caller;  // whose states run; the invoker of their actions
	TGCPtr<DPSprite> Next;
	player_t *Owner = nullptr;
	FState *CurState = nullptr;
	int Sprite = 0;
	int Frame = 0;
	int ID = 0;
	bool processPending = true; // the countdown runs in this tic

private:
	DPSprite() = default;
	friend class DObject;
	// Reports a state that this layer may not run, and ends the layer.
	void RejectState(FState *state, const char *message);
	int StateTics(FState *state) const;
};

// Bits of player_t::WeaponState: what the ready weapon's current stretch of
// states allows. A_WeaponReady grants them; a new state on the weapon layer
// withdraws all but WSF_SWITCH_DISABLED, WSF_REFIRE_SWITCH_OK and 0xF000.
enum EWeaponState
{
	WSF_FIRE_OK = 0x1,
	WSF_BOBBING = 0x2,
	WSF_ALTFIRE_OK = 0x4,
	WSF_SWITCH_OK = 0x8,
	WSF_SWITCH_DISABLED = 0x10, // requested changes are thrown away
	WSF_RELOAD_OK = 0x20,
	WSF_ZOOM_OK = 0x40,
	WSF_REFIRE_SWITCH_OK = 0x80, // a pending change stops A_ReFire
	WSF_USER1_OK = 0x100,
	WSF_USER2_OK = 0x200,
	WSF_USER3_OK = 0x400,
	WSF_USER4_OK = 0x800,
};

// Flags of A_WeaponReady.
enum EWeaponReadyFlags
{
	WRDY_NOBOB = 0x1,
	WRDY_NOSWITCH = 0x2,
	WRDY_NOPRIMARY = 0x4,
	WRDY_NOSECONDARY = 0x8,
	WRDY_ALLOWRELOAD = 0x10,
	WRDY_ALLOWZOOM = 0x20,
	WRDY_DISABLESWITCH = 0x40,
	WRDY_ALLOWUSER1 = 0x80,
	WRDY_ALLOWUSER2 = 0x100,
	WRDY_ALLOWUSER3 = 0x200,
	WRDY_ALLOWUSER4 = 0x400,
};

class AWeapon;

// Sets the layer of that ID of the player (made when missing) to the state.
void P_SetPsprite(player_t *player, PSPLayers id, FState *state, bool pending = false);
// Starts lowering the weapon in hand, so that the pending one can come up.
void P_DropWeapon(player_t *player);
// Makes the pending weapon the ready one and starts raising it.
void P_BringUpWeapon(player_t *player);
// Destroys every layer and raises the ready weapon again (at once with
// startweaponup); for a new body.
void P_SetupPsprites(player_t *player, bool startweaponup);
// Start an attack of the ready weapon: the given state, or null for the
// weapon's own attack state.
void P_FireWeapon(player_t *player, FState *state);
void P_FireWeaponAlt(player_t *player, FState *state);
// The change and fire checks of the weapon pass.
void P_CheckWeaponSwitch(player_t *player);
void P_CheckWeaponFire(player_t *player);
// The weapon pass that follows the layer pass of each tic.
void P_TickWeapon(player_t *player);
// Sets the flash layer to flash + index, when that stays inside the states
// of the class that owns flash.
void P_SetSafeFlash(AWeapon *weapon, player_t *player, FState *flash, int index);

// The steps of A_WeaponReady, each for an actor with a player only.
void DoReadyWeaponToSwitch(AActor *self, bool switchable = true);
void DoReadyWeaponToFire(AActor *self, bool primary = true, bool secondary = true);
void DoReadyWeaponToBob(AActor *self);
void DoReadyWeaponToGeneric(AActor *self, int flags);
void DoReadyWeaponDisableSwitch(AActor *self, bool disable);
// A_WeaponReady with every permission.
void DoReadyWeapon(AActor *self);
void A_WeaponReady(AActor *self, int flags);
void A_ReFire(AActor *self, FState *state = nullptr);

// The bob offset of the player's weapon layers at the tic fraction; 0, 0
// for a weapon that does not bob.
void P_BobWeapon(player_t *player, float *x, float *y, double ticfrac);

