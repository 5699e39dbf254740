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

// Sets the layer of that ID of the player (made when missing) to the state.
void P_SetPsprite(player_t *player, PSPLayers id, FState *state, bool pending = false);
// Lowers the weapon in hand, so that the pending one can come up.
void P_DropWeapon(player_t *player);
// Raises the pending weapon.
void P_BringUpWeapon(player_t *player);
// The weapon bob offsets at the fraction of the tic the view is drawn at.
void P_BobWeapon(player_t *player, float *x, float *y, double ticfrac);
