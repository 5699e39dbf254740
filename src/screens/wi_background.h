#pragma once
// The level-end screen's background: a plain picture, or an episode map read
// from a small script, with splats on visited levels, a pointer on the next
// one and animations or pictures shown under conditions.

#include "core/tarray.h"
#include "core/fstring.h"

class FTexture;
struct wbstartstruct_t;

// A level's place on the map picture, in 320x200 coordinates.
struct FMapSpot
{
	int x = 0;
	int y = 0;
	FString Level;
};
template<> struct IsRelocatable<FMapSpot> : std::true_type {};

// Bits of FBackgroundAnim::mKindAndCondition: the kind in bits 0-2, the
// condition above them (0: always).
enum
{
	ANIM_Animation = 0,
	ANIM_Picture = 1,
	ANIM_KindMask = 7,

	ANIM_IfVisited = 8,
	ANIM_IfNotVisited = 16,
	ANIM_IfEntering = 32,
	ANIM_IfNotEntering = 64,
	ANIM_IfLeaving = 128,
	ANIM_IfNotLeaving = 256,
	ANIM_IfTravelling = 512,
	ANIM_IfNotTravelling = 1024,
};

struct FBackgroundAnim
{
	int mKindAndCondition = 0;
	int mPeriodTics = 0;
	int mX = 0, mY = 0;
	int mPlayOnce = 0;
	TArray<FTexture *> mFrames;
	int mNextTic = 0;  // the background's tic at which the next frame is due
	int mFrame = -1;   // -1 before the first step
	FString mLevelName;
	FString mFromLevelName;
};
// Its strings and frame list own their storage by pointer alone.
template<> struct IsRelocatable<FBackgroundAnim> : std::true_type {};

class FInterBackground
{
public:
	explicit FInterBackground(wbstartstruct_t *results) : mResults(results) {}
	FInterBackground(const FInterBackground &) = delete;
	FInterBackground &operator=(const FInterBackground &) = delete;

	// Chooses and loads the background for leaving the finished level or
	// entering the next one. True when the script asks the screen not to
	// leave the waiting stage by itself. An answer of false before anything
	// is loaded keeps what was there.
	bool LoadBackground(bool entering);
	// One tic of the animations.
	void advanceAnimations();
	// Background, animations whose condition holds at this stage (0 while
	// counting, else showing the next location), splats and the pointer.
	void drawBackground(int stage, bool drawsplat, bool drawpointer);

	TArray<FMapSpot> mSpots;
	TArray<FBackgroundAnim> mAnimations;
	int mBackgroundTics = 0;
	TArray<FTexture *> mPointerPictures;
	FTexture *mSplatPicture = nullptr;
	FTexture *mBackgroundPicture = nullptr;
	wbstartstruct_t *mResults;

private:
	void ReadScript(int lump, bool &noautostart);
	bool ConditionHolds(const FBackgroundAnim &anim, bool entering) const;
	// Draws the picture at the spot when it lies wholly inside 320x200.
	static bool DrawAtSpot(FTexture *pic, int x, int y);
};

// Whether the map name is of the episode kind: 'e', a digit 1 to 3, 'm'.
bool WI_IsEpisodeMapName(const char *name);
