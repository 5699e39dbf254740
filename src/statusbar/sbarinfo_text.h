#pragma once
// The SBARINFO commands that draw text: "drawstring" (a constant or a live
// text of the game) and "drawnumber" (a value of the player or the level,
// with digits, caps, colours and interpolation). Both build their text in
// Tick and only draw it in Draw.

#include <cstdint>

#include "core/fstring.h"
#include "statusbar/sbarinfo_commands.h"
#include "video/v_font.h"

class AActor;
class FFont;
class PClassActor;

class CommandDrawString : public SBarInfoCommand
{
public:
	enum StringValueType
	{
		LEVELNAME = 0,
		LEVELLUMP = 1,
		SKILLNAME = 2,
		PLAYERCLASS = 3,
		PLAYERNAME = 4,
		AMMO1TAG = 5,
		AMMO2TAG = 6,
		WEAPONTAG = 7,
		INVENTORYTAG = 8,
		GLOBALVAR = 9,
		GLOBALARRAY = 10,
		TIME = 11,
		LOGTEXT = 12,
		CONSTANT = 13,
	};
	enum AlignmentType
	{
		ALIGN_RIGHT = 0,
		ALIGN_LEFT = 1,
		ALIGN_CENTER = 2,
	};

	explicit CommandDrawString(SBarInfo *script);

	void Draw(const SBarInfoMainBlock *block, const DSBarInfo *statusBar) override;
	void Parse(FScanner &sc, bool fullScreenOffsets) override;
	void Reset() override;
	void Tick(const SBarInfoMainBlock *block, const DSBarInfo *statusBar, bool hudChanged) override;

	// X from StartX, moved left by the text's width as the alignment asks.
	void RealignString();
	// The actor's tag, rebuilt only when its class changes.
	void SetStringToTag(AActor *actor);
	// A string constant ("$id" through the string table) or a source word.
	void ParseStringValue(FScanner &sc);

	bool LineBreaks = false;
	int BreakWidth = 320;
	bool Shadow = false;
	int ShadowX = 2;
	int ShadowY = 2;
	int Spacing = 0;
	FFont *Font = nullptr;
	EColorRange Translation = CR_UNTRANSLATED;
	SBarInfoCoordinate StartX;
	SBarInfoCoordinate X;
	SBarInfoCoordinate Y;
	// A level number, a variable's value or a class's address: pointer-sized,
	// so two classes never share a cache value.
	intptr_t Cache = -1;
	int StringValue = CONSTANT;
	int ValueArgument = 0;
	FString Text;
	int Alignment = ALIGN_RIGHT;

protected:
	// "alignment ( right | left | center )" after its word.
	void ParseAlignment(FScanner &sc);
	// "drawshadow [ ( x , y ) ]" after its word.
	void ParseShadow(FScanner &sc);
	// Replaces Text only when the new text differs, so that an unchanged
	// text costs no allocation.
	void SetText(const char *text);
};

class CommandDrawNumber : public CommandDrawString
{
public:
	enum ValueType
	{
		HEALTH = 0,
		ARMOR = 1,
		AMMO1 = 2,
		AMMO2 = 3,
		AMMO = 4,
		AMMO1CAPACITY = 5,
		AMMO2CAPACITY = 6,
		AMMOCAPACITY = 7,
		FRAGS = 8,
		INVENTORY = 9,
		KILLS = 10,
		MONSTERS = 11,
		ITEMS = 12,
		TOTALITEMS = 13,
		SECRETS = 14,
		TOTALSECRETS = 15,
		ARMORCLASS = 16,
		GLOBALVAR = 17,
		GLOBALARRAY = 18,
		POWERUPTIME = 19,
		AIRTIME = 20,
		SELECTEDINVENTORY = 21,
		SCORE = 22,
		SAVEPERCENT = 23,
		ACCURACY = 24,
		STAMINA = 25,
		KEYS = 26,
		INTCVAR = 27,
		CONSTANT = 28,
	};

	// The widest zero-filled field: a 32-bit number needs at most 11
	// characters, and a script's larger length would format a huge text
	// every tic.
	static constexpr int MaxFieldWidth = 255;

	explicit CommandDrawNumber(SBarInfo *script);

	void Parse(FScanner &sc, bool fullScreenOffsets) override;
	void Reset() override;
	void Tick(const SBarInfoMainBlock *block, const DSBarInfo *statusBar, bool hudChanged) override;

	bool FillZeros = false;
	bool WhenNotZero = false;
	bool DontCap = false;
	bool UsePrefix = false;
	int InterpolationSpeed = 0;
	int DrawValue = 0;
	int Length = 3;
	int LowValue = -1;
	EColorRange LowTranslation = CR_UNTRANSLATED;
	int HighValue = -1;
	EColorRange HighTranslation = CR_UNTRANSLATED;
	EColorRange NormalTranslation = CR_UNTRANSLATED;
	int NumberValue = CONSTANT;
	PClassActor *InventoryItem = nullptr;
	FString PrefixSeparator;
	FString CVarName;

	// The value of the source this tic; false when the text is to be empty.
	bool GetValue(const DSBarInfo *statusBar, int &num);

private:
	void ParseValue(FScanner &sc);
	void ParseFlag(FScanner &sc);
	// Steps 3 to 7 of a tic: the shown value, its colour, cap and text.
	void FormatValue(int num, bool hudChanged);
};

// The sum "savepercent" shows: the five slots of the player's Orsek armour
// and, while the basic armour holds any, its save fraction in percent.
int SBarInfoSavePercent(AActor *owner);
// The first result of the pawn's "GetEffectTicsForItem" for the class, and
// the second in *second when asked; both 0 when the function is missing.
int SBarInfoEffectTics(AActor *pawn, PClassActor *cls, int *second = nullptr);
// A script global variable's number, with or without parentheses; a number
// outside 0 to 63 stops the script.
int SBarInfoParseGlobalNumber(FScanner &sc);
// The element of the global array for the console player, inserted with 0
// when missing.
int32_t SBarInfoGlobalArrayElement(int array);
// One tic of the interpolation of numbers and gems: value moves towards
// goal by a quarter of the distance, at most speed and at least 1.
int SBarInfoStepTowards(int value, int goal, int speed);
