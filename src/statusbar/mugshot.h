#pragma once
// The mug shot: the player's animated face on a status bar. The faces are
// named states of timed frames, defined by the SBARINFO scripts; the face
// machine of a bar picks the state from the player's condition each tic and
// composes the name of the graphic to draw.

#include <cstdint>

#include "console/c_cvars.h"
#include "core/fstring.h"
#include "core/name.h"
#include "core/tarray.h"

class FTexture;
struct player_t;

// The ouch face comes when health rises by more than 20, not when it falls.
EXTERN_CVAR(Bool, st_oldouch)

struct FMugShotFrame
{
	// One or more graphic name parts of at most 5 characters.
	TArray<FString> Graphic;
	// Tics the frame lasts, shown for Duration + 1; negative holds it for ever.
	int Duration = 0;

	// The face graphic: three characters of the face, then Graphic[index],
	// with the health level added to one of its last two characters.
	FTexture *GetTexture(const char *defaultFace, const char *skinFace, int random, int level, int direction,
	    bool usesLevels, bool health2, bool healthSpecial, bool directional);
};
template<> struct IsRelocatable<FMugShotFrame> : std::true_type {};

struct FMugShotState
{
	// Bits of Flags; the first four are the state flags of the script.
	enum
	{
		UsesLevels = 1,
		Health2 = 2,
		HealthSpecial = 4,
		Directional = 8,
		Finished = 16,
	};

	explicit FMugShotState(FName name);

	void Tick();
	void Reset();
	FMugShotFrame &GetCurrentFrame() { return Frames[Position]; }
	bool IsFinished() const { return (Flags & Finished) != 0; }

	uint8_t Flags;
	unsigned Position = 0;
	int Time = 0;
	// 0 to 255, drawn anew whenever a frame starts; picks among its graphics.
	int Random;
	FName State;
	TArray<FMugShotFrame> Frames;
};
template<> struct IsRelocatable<FMugShotState> : std::true_type {};

// Every face state, in definition order; a redefinition goes to the end.
// A bar's face machine points into it, so it changes only while the scripts
// load, when no bar exists.
extern TArray<FMugShotState> MugShotStates;

// The first state of that name, or null; its index, or -1.
FMugShotState *FindMugShotState(FName state);
int FindMugShotStateIndex(FName state);

class FMugShot
{
public:
	// What a bar's "drawmugshot" asks of the machine.
	enum StateFlags
	{
		STANDARD = 0,
		XDEATHFACE = 1,
		ANIMATEDGODMODE = 2,
		DISABLEGRIN = 4,
		DISABLEOUCH = 8,
		DISABLEPAIN = 16,
		DISABLERAMPAGE = 32,
		CUSTOM = 64,
	};

	FMugShot();
	void Reset();
	void Tick(player_t *player);
	// False, and nothing changes, when no state of that name (or of its part
	// before the first '.') has frames.
	bool SetState(const char *state_name, bool wait_till_done = false, bool reset = false);
	// The pain direction: 0 right, 1 front, 2 left.
	int UpdateState(player_t *player, StateFlags stateflags = STANDARD);
	// The face to draw this frame, or null; accuracy is the number of
	// health levels.
	FTexture *GetFace(player_t *player, const char *default_face, int accuracy, StateFlags stateflags = STANDARD);

	FMugShotState *ActiveState;
	int AttackHoldTics;
	int LastPainDirection;
	int LastHealth;
	bool GrinPending;
	bool PainFaceActive;
	bool IsIdle;
	bool OuchActive;

private:
	int PainDirection(player_t *player) const;
};

// The health level of a face: 0 at (accuracy - 1) x step and above, growing
// as health falls; step = maxhealth / accuracy.
int MugShotHealthLevel(int health, int maxhealth, int accuracy);
