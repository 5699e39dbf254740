#pragma once
// The level-end statistics screen: it counts up the finished level's
// results, shows where the players go next, and moves on by itself or when
// the players press a button. Every node steps it alike from the tic
// commands alone.

#include "core/fstring.h"

class FInterBackground;
struct wbstartstruct_t;
struct wbplayerstruct_t;

class FIntermissionScreen
{
public:
	FInterBackground *mBackdrop = nullptr; // owned
	int mAccelerate = 0;
	bool mPlayerReady[8] = {};
	int mMe = 0;
	int mTicCount = 0;
	// 0 counting, 1 showing the next location, -1 waiting to leave, 2 left
	// (also before the first start).
	int mStage = 2;
	wbstartstruct_t *mResults = nullptr;
	wbplayerstruct_t *mPlayerResults[8] = {};
	int mCountdown = 0;
	int mShownKills[8] = {}, mShownItems[8] = {}, mShownSecrets[8] = {}, mShownFrags[8] = {}, mShownDeaths[8] = {};
	int mShownTime = 0, mShownTotalTime = 0, mShownPar = 0;
	int mPauseTics = 0;
	int mTotalFrags = 0, mTotalDeaths = 0;
	bool mNoAutoStart = false;
	int mShowFrags = 0;
	int mNetStage = 0;
	int mSoloStage = 0;
	int mPlayerDeaths[8] = {};
	bool mPointerOn = false;
	FString mLevelNames[2];

	void Start(wbstartstruct_t *wbs);
	void Ticker();

	// A player's frags against every other player in the game, less the
	// own entry (suicides).
	int FragSum(int playernum) const;

private:
	void PlaySound(const char *name);
	void StartMusic();
	void CheckButtons();
	void GoToNextLocation();
	void Leave();
	bool AutoAdvanceExpired() const;
	bool AllHumansReady() const;
	void UpdateSoloStats();
	void UpdateCoopStats();
	void UpdateDeathmatchStats();
	void UpdateShowNextLocation();
	void UpdateWaitToLeave();
};

// The one screen of the process.
extern FIntermissionScreen WI_Screen;

// Draws the level-end screen.
void WI_Drawer();

// One tic of the level-end screen.
void WI_Ticker();

// Starts the level-end screen with the finished level's results; its end
// continues with G_WorldDone.
void WI_Start(wbstartstruct_t *wbstartstruct);
