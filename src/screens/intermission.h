#pragma once
// MAPINFO intermissions and finales: the descriptors of their pages, read
// from the intermission and end-game blocks, and the controller that plays
// them page by page.

#include <cstdint>

#include "core/fstring.h"
#include "core/name.h"
#include "core/tarray.h"
#include "objects/dobject.h"
#include "textures/textures.h"

class FScanner;
class PClass;

// One picture drawn over a page, at 320x200 virtual coordinates.
struct FIntermissionOverlay
{
	FName mCondition = NAME_None; // None: always
	FString mPictureName;
	double mX = 0;
	double mY = 0;
};
template<> struct IsRelocatable<FIntermissionOverlay> : std::true_type {};

// A sound of the cast call, played when an attack reaches its frame.
struct FCastSound
{
	uint8_t mAttackKind = 0; // 0 missile, 1 melee; 255 (an unknown word) acts as melee
	uint8_t mFrameOffset = 0;
	FString mSoundName;
};
template<> struct IsRelocatable<FCastSound> : std::true_type {};

// The screen-class markers of the two actions that make no screen. They are
// only ever compared, never followed.
inline PClass *const WIPER_ID = reinterpret_cast<PClass *>(intptr_t{-1});
inline PClass *const TITLE_ID = reinterpret_cast<PClass *>(intptr_t{-2});

// One page of a sequence; on its own, a still picture.
struct FIntermissionAction
{
	PClass *mScreenClass;
	FString mMusicName;
	int mMusicOrder = 0;
	int mCDTrackNumber = 0; // 0: none
	unsigned int mCDDiscId = 0;
	int mDurationTics = 0; // 0 or less: until a key
	FString mBackgroundName; // empty: the previous page's picture
	FString mPaletteLump;
	FString mSoundName;
	bool mTileBackground = false;
	bool mLoopMusic = true;
	TArray<FIntermissionOverlay> mOverlays;

	FIntermissionAction();
	virtual ~FIntermissionAction() = default;
	// With the key name just read: takes "=" and the value and answers
	// true, or false for a key this kind does not know.
	virtual bool ParseKey(FScanner &sc);
};

struct FIntermissionActionFader : FIntermissionAction
{
	int mFadeKind = 0; // 0 fade in, 1 fade out

	FIntermissionActionFader();
	bool ParseKey(FScanner &sc) override;
};

struct FIntermissionActionWiper : FIntermissionAction
{
	// The forced-wipe game-state codes: -1 the configured wipe, -2 cross-fade,
	// -3 burn, -4 melt.
	int mWipeKind = -1;

	FIntermissionActionWiper();
	bool ParseKey(FScanner &sc) override;
};

struct FIntermissionActionTextscreen : FIntermissionAction
{
	FString mText;
	int mTextDelayTics = 10;
	int mTicsPerChar = 2;
	int mTextX = -1; // below 0: the game's default position
	int mTextY = -1;
	int mTextColor = 11; // EColorRange: the font's own colours

	FIntermissionActionTextscreen();
	bool ParseKey(FScanner &sc) override;
};

struct FIntermissionActionCast : FIntermissionAction
{
	FString mCastName;
	FName mCastClassName = NAME_None;
	TArray<FCastSound> mCastSounds;

	FIntermissionActionCast();
	bool ParseKey(FScanner &sc) override;
};

struct FIntermissionActionScroller : FIntermissionAction
{
	FString mSecondPicture;
	int mScrollDelayTics = 0;
	int mScrollTics = 640;
	int mScrollDirection = 1; // 0 left, 1 right, 2 up, 3 down

	FIntermissionActionScroller();
	bool ParseKey(FScanner &sc) override;
};

// One sequence: its pages, and the sequence that follows them.
struct FIntermissionDescriptor
{
	FName mLinkName = NAME_None;
	TDeletingArray<FIntermissionAction *> mActionList; // owned

	FIntermissionDescriptor() = default;
	FIntermissionDescriptor(const FIntermissionDescriptor &) = delete;
	FIntermissionDescriptor &operator=(const FIntermissionDescriptor &) = delete;
};

// Every stored sequence by name; the map owns them.
typedef TMap<FName, FIntermissionDescriptor *> FIntermissionDescriptorList;
extern FIntermissionDescriptorList IntermissionDescriptors;

// Stores a sequence, deleting one stored under that name before.
void SetIntermissionDescriptor(FName name, FIntermissionDescriptor *desc);

struct event_t;
class PClassActor;
class AActor;
struct FState;

// An overlay of a page on screen, its picture looked up.
struct FIntermissionScreenOverlay
{
	FName mCondition = NAME_None;
	FTextureID mPic;
	double mX = 0;
	double mY = 0;
};
template<> struct IsRelocatable<FIntermissionScreenOverlay> : std::true_type {};

// One page on screen. Responder and Ticker answer 0 (not handled, keep
// going), 1 (handled) or -1 (go on to the next page).
class DIntermissionScreen : public DObject
{
	DECLARE_CLASS(DIntermissionScreen, DObject)
public:
	typedef FIntermissionScreenOverlay FOverlay;

	int mDurationTics = 0;
	FTextureID mBackground;
	bool mTileBackground = false;
	TArray<FOverlay> mOverlays;
	int mTicsElapsed = 0;
	bool mPaletteChanged = false;

	virtual void Init(FIntermissionAction *desc, bool first);
	virtual int Responder(event_t *ev);
	virtual int Ticker();
	virtual void Drawer();
	void OnDestroy() override;

protected:
	// Whether an overlay's condition holds on this page.
	bool CheckOverlay(unsigned i) const;
	// The background name as a texture: finale pages, string-table keys.
	FTextureID ResolvePicture(const FString &name) const;
	void DrawBackgroundAndOverlays();
};

class DIntermissionScreenFader : public DIntermissionScreen
{
	DECLARE_CLASS(DIntermissionScreenFader, DIntermissionScreen)
public:
	int mFadeKind = 0;

	void Init(FIntermissionAction *desc, bool first) override;
	int Responder(event_t *ev) override;
	int Ticker() override;
	void Drawer() override;
	// 0 (no veil) to 1 (black), from the tics elapsed.
	double FadeAmount() const;
};

class DIntermissionScreenText : public DIntermissionScreen
{
	DECLARE_CLASS(DIntermissionScreenText, DIntermissionScreen)
public:
	FString mTextStorage; // what mText points into
	const char *mText = "";
	int mTicsPerChar = 2;
	int mTextX = 0;
	int mTextY = 0;
	int mTextLength = 0;
	int mTextDelayTics = 0;
	int mTextColor = 11;

	void Init(FIntermissionAction *desc, bool first) override;
	int Responder(event_t *ev) override;
	void Drawer() override;
	// The tic when the whole text shows.
	int64_t TextEndTic() const;
};

class DIntermissionScreenScroller : public DIntermissionScreen
{
	DECLARE_CLASS(DIntermissionScreenScroller, DIntermissionScreen)
public:
	FTextureID mFirstPicture;
	FTextureID mSecondPicture;
	int mScrollDelayTics = 0;
	int mScrollTics = 0;
	int mScrollDirection = 0;

	void Init(FIntermissionAction *desc, bool first) override;
	int Responder(event_t *ev) override;
	void Drawer() override;
};

class DIntermissionScreenCast : public DIntermissionScreen
{
	DECLARE_CLASS(DIntermissionScreenCast, DIntermissionScreen)
public:
	struct FSound
	{
		uint8_t mAttackKind;
		uint8_t mFrameOffset;
		int mSound; // FSoundID
	};

	FString mCastNameStorage;
	const char *mCastName = "";
	PClassActor *mCastClass = nullptr;
	AActor *mCastDefaults = nullptr;
	TArray<FSound> mCastSounds;
	int mCastTics = 0;
	int mCastTranslation = 0;
	FState *mCastState = nullptr;
	FState *mAttackBaseState = nullptr;
	FState *mPlayerAttackState = nullptr;
	bool mDying = false;
	bool mAttacking = false;
	int mCastFrames = 0;
	int mUseMeleeNext = 0;

	void Init(FIntermissionAction *desc, bool first) override;
	int Responder(event_t *ev) override;
	int Ticker() override;
	void Drawer() override;

private:
	void PlayAttackSound();
	void StopAttack();
};

class DIntermissionController : public DObject
{
	DECLARE_CLASS(DIntermissionController, DObject)
	HAS_OBJECT_POINTERS
public:
	FIntermissionDescriptor *mDescriptor = nullptr;
	DIntermissionScreen *mCurrentScreen = nullptr;
	bool mOwnsDescriptor = false;
	bool mFirstPage = true;
	bool mAdvanceRequested = false;
	bool mAdvanceSent = false;
	uint8_t mEndState = 0; // 0 end of game, 1 level change, 2 back to the level
	int mNextAction = 0;

	// The running controller, or null; a root of the collector.
	static DIntermissionController *CurrentIntermission;

	DIntermissionController() = default;
	DIntermissionController(FIntermissionDescriptor *desc, bool owned, uint8_t state);
	bool Responder(event_t *ev);
	void Ticker();
	void Drawer();
	bool NextPage();
	void OnDestroy() override;

private:
	// The screen, unless it is already on its way out.
	DIntermissionScreen *Screen() const;
};

// Destroys the running intermission or finale.
void F_EndFinale();
// Draws the running intermission or finale.
void F_Drawer();
// Asks the running intermission to go on to its next page; from the net
// command that every machine runs.
void F_AdvanceIntermission();
// One tic of the running intermission or finale.
void F_Ticker();
// The finale's input; true when the event was used.
bool F_Responder(event_t *ev);
// Starts a sequence: state 0 ends the game after it (its last page stays),
// 1 asks for the next level, 2 returns to the level. With owned, the
// controller deletes the descriptor when done.
void F_StartIntermission(FIntermissionDescriptor *desc, bool deleteme, uint8_t state);
// The stored sequence of that name, kept when done; nothing for a name that
// is not stored.
void F_StartIntermission(FName desc, uint8_t state);
// Starts a text screen: its music and order (or the CD track and disc), the
// backdrop, the text (a lump's name when textInLump, a string-table key when
// lookupText), finalePic for a picture backdrop in place of a flat; with
// ending, the end sequence follows it.
void F_StartFinale(const char *music, int musicorder, int cdtrack, unsigned int cdid, const char *flat,
    const char *text, int textInLump, int finalePic, int lookupText, bool ending, FName endsequence);
// Stores the sequence of one end picture, "@EndPic_" followed by the
// picture's name, and answers that name.
FName MakeEndPic(const char *endsequence);
// Frees every stored sequence.
void DeinitIntermissions();
