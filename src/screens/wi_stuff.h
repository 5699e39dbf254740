#pragma once
// The level-end statistics screen: it counts up the finished level's
// results, shows where the players go next, and moves on by itself or when
// the players press a button. Every node steps it alike from the tic
// commands alone.

#include "core/fstring.h"

class FFont;
class FInterBackground;
class FTexture;
struct FGameInfoFont;
struct wbstartstruct_t;
struct wbplayerstruct_t;

// How a title line is drawn: a picture, or text in a font and colour
// range.
struct FTitleStyle
{
	FFont *mFont = nullptr;
	int mColor = 11; // untranslated
	FTexture *mPatch = nullptr;

	// From GAMEINFO's font or picture entry (a picture has the colour
	// 'Null'). A missing picture falls back to the big font's text; a
	// missing font to the big font.
	void Init(const FGameInfoFont &entry);
};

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

	FTitleStyle mMapNameStyle, mFinishedStyle, mEnteringStyle;
	// The statistics pictures; null for games that draw text instead.
	FTexture *mKillsPic = nullptr, *mItemsPic = nullptr, *mSecretPic = nullptr;
	FTexture *mTimePic = nullptr, *mParPic = nullptr, *mSucksPic = nullptr;

	void Start(wbstartstruct_t *wbs);
	void Ticker();
	void Drawer();

	// Number drawing: nothing for values below 0. Percent draws value x
	// 100 / total with a percent sign, or with percents off the value and,
	// with showtotal, "/" and the total; both end at x.
	void WI_drawPercent(FFont *font, int x, int y, int value, int total, bool showtotal, int color);
	// Seconds as [h:]mm:ss ending at x, after the remark for a very long
	// time unless noremark.
	void WI_drawTime(int x, int y, int seconds, bool noremark);
	// The three statistics pages.
	void WI_drawStats();
	void WI_drawNetgameStats();
	void WI_drawDeathmatchStats();
	// The finished title; the y below it.
	int WI_drawLF();
	// The entering title with the next level's name.
	void WI_drawEL();
	// A level's name picture or printable name at y; the y below it (0 for
	// an empty name).
	int WI_drawName(int y, FTexture *pic, const FString &name);

	// A player's frags against every other player in the game, less the
	// own entry (suicides).
	int FragSum(int playernum) const;

private:
	void LoadStyles();
	void WI_drawShowNextLoc();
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
