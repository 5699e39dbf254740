#pragma once
// SBARINFO, the engine's text language for status bars: one parsed script,
// the two global script slots and the reader of the lumps.

#include "core/fstring.h"
#include "core/tarray.h"
#include "statusbar/mugshot.h"

class FScanner;
class SBarInfoMainBlock;

// One of the three popups of a script (log, keys, status). Offsets are
// those of the closed popup until a bar opens it.
struct Popup
{
	enum Transition
	{
		TRANSITION_None = 0,
		TRANSITION_SlideInBottom = 1,
		TRANSITION_PushUp = 2,
		TRANSITION_Fade = 3,
	};

	int Transition = TRANSITION_None;
	bool Opened = false;
	bool Moving = false;
	int Height = 320;
	int Width = 200;
	// Pixels per tic of the slide and push-up transitions.
	int Speed = 0;
	// Alpha gained and lost per tic while fading.
	double FadeInSpeed = 0;
	double FadeOutSpeed = 0;
	double Alpha = 1.0;
	int X = 320;
	int Y = 200;
	// The offset a push-up transition gives the main block.
	int DisplacementX = 0;
	int DisplacementY = 0;

	// Closed: out of sight by its size, or faded out.
	void init();
	// One tic of the transition.
	void tick();
	void open();
	void close();
	bool isDoneMoving() const { return !Moving; }
	int getXOffset() const { return X; }
	int getYOffset() const { return Y; }
	double getAlpha(double maxAlpha = 1.0) const { return maxAlpha * Alpha; }
	int getXDisplacement() const { return DisplacementX; }
	int getYDisplacement() const { return DisplacementY; }
};

class SBarInfo
{
public:
	// The blocks of a script, by the word after "statusbar".
	enum StatusBarType
	{
		STBAR_NONE,
		STBAR_FULLSCREEN,
		STBAR_NORMAL,
		STBAR_AUTOMAP,
		STBAR_INVENTORY,
		STBAR_INVENTORYFULLSCREEN,
		STBAR_POPUPLOG,
		STBAR_POPUPKEYS,
		STBAR_POPUPSTATUS,

		NUMHUDS
	};
	enum PopupType
	{
		POP_Log,
		POP_Keys,
		POP_Status,

		NUMPOPUPS
	};

	// Reloads both slots: the game's default script into slot 1, every
	// lump named "SBARINFO" in load order into slot 0.
	static void Load();

	SBarInfo();
	explicit SBarInfo(int lumpnum);
	~SBarInfo();
	SBarInfo(const SBarInfo &) = delete;
	SBarInfo &operator=(const SBarInfo &) = delete;

	// Every option to its default and nine new empty blocks; the image
	// names, popups, game type and face machine stay.
	void Init();
	// Reads one lump into this script; "include" and "base" read others.
	void ParseSBarInfo(int lumpnum);
	void ParseMugShotBlock(FScanner &sc, FMugShotState &state);
	// The index of the image name, appended when new; -1 for no image.
	int newImage(const char *patchname);
	void ResetHuds();

	TArray<FString> ImageNames;
	SBarInfoMainBlock *StatusBlocks[NUMHUDS];
	Popup Popups[NUMPOPUPS];
	bool HasAutomapBlock;
	bool InterpolateHealth;
	bool InterpolateArmor;
	bool CompleteBorder;
	bool LowerHealthCap;
	char MonospaceChar;
	int MonospaceAlignment;
	int HealthInterpolationSpeed;
	int ArmorInterpolationSpeed;
	int Height;
	// 0: the script's own bars; 8: the Calvur bar; else the game's type,
	// whose default script draws the bar.
	int GameType;
	FMugShot MugShot;
	int ResolutionWidth;
	int ResolutionHeight;
	int CleanXScale;
	int CleanYScale;

	// Blocks nested deeper than this stop the script: each level of a body
	// is a level of the parser's recursion.
	static constexpr int MaxBlockNesting = 256;
	// The nesting of the body being read, kept by the command parsers.
	int BlockNesting = 0;
	// Each lump of a chain of "include" and "base" is read by a level of
	// recursion with its own scanner: a longer chain stops the script.
	static constexpr int MaxIncludeDepth = 256;

private:
	void DeleteBlocks();
	void ParseTopLevel(FScanner &sc, bool &baseSet);
	void ParseBase(FScanner &sc, bool &baseSet);
	void ParseStatusBar(FScanner &sc, bool baseSet);
	void ParseMugShot(FScanner &sc);
	void ParseCreatePopup(FScanner &sc);
	// A lump read further up the chain of "include" and "base" would read
	// itself without end; a chain of distinct lumps may not pass
	// MaxIncludeDepth.
	void ParseLumpOnce(FScanner &sc, int lumpnum);

	TArray<int> LumpsBeingParsed;
};

// [0] the custom script of all "SBARINFO" lumps, [1] the game's default;
// either may be null.
extern SBarInfo *SBarInfoScript[2];

// Deletes both scripts and empties the slots; also run at exit.
void FreeSBarInfoScript();
