#pragma once
// The level-end statistics screen's test scene: fonts of glyphs of known
// widths for the intermission, big and small fonts, the engine archive's
// texts, results of a finished level for one to eight players, and the
// players in the game with their names.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gameflow/g_level.h"
#include "video/v_font.h"

class FTestTexture;

// Every glyph is a solid block of one index, as high as the font. Digits
// are 6 wide but '1', which is 4 wide; '%' is 8, ':' 2, '/' 4, the space
// blank and 4 wide, every other character 5.
class FScreensTestFont : public FFont
{
public:
	FScreensTestFont(const char *name, int height, uint8_t index);
	~FScreensTestFont() override;
	FTexture *GetChar(int code, int *const width) const override;
	int GetCharWidth(int code) const override;

	static int WidthOf(int code);
	const uint8_t Index;

private:
	mutable std::map<int, std::unique_ptr<FTestTexture>> Glyphs;
};

// IntermissionFont (index 201, 12 high) and BigFont (index 202, 16 high)
// while the object lives.
class FScreensFonts
{
public:
	FScreensFonts();
	~FScreensFonts();
	FScreensFonts(const FScreensFonts &) = delete;
	FScreensFonts &operator=(const FScreensFonts &) = delete;

	static constexpr uint8_t IntermissionIndex = 201;
	static constexpr uint8_t BigIndex = 202;
	FScreensTestFont Intermission{"ScreensTestIntermission", 12, IntermissionIndex};
	FScreensTestFont Big{"ScreensTestBig", 16, BigIndex};

private:
	FFont *SavedIntermission, *SavedBig;
};

// The engine archive (and the further archives given) open, with the texts
// of their LANGUAGE lumps in the string table; both are emptied again at
// the end.
class FEngineArchiveTexts
{
public:
	explicit FEngineArchiveTexts(const std::vector<std::string> &more = {});
	~FEngineArchiveTexts();
	FEngineArchiveTexts(const FEngineArchiveTexts &) = delete;
	FEngineArchiveTexts &operator=(const FEngineArchiveTexts &) = delete;
};

// One player's line of results.
struct FPlayerResults
{
	int Kills = 0, Items = 0, Secrets = 0, Tics = 0;
	std::vector<int> Frags = {}; // against players 0, 1, ...
};

// The results of a finished level: totals, par and suck time, and the
// players' records, player 0 first.
wbstartstruct_t MakeLevelResults(const char *current, const char *next, int maxkills, int maxitems, int maxsecret,
    const std::vector<FPlayerResults> &players, int partime = 0, int sucktime = 0, int totaltime = 0);

// The first players in the game (the rest out) with fresh user
// information and the names given (or none), the game a network game when
// there are more than one, no player a bot; the rest is put back at the end.
class FGamePlayers
{
public:
	explicit FGamePlayers(int count, const std::vector<const char *> &names = {});
	~FGamePlayers();
	FGamePlayers(const FGamePlayers &) = delete;
	FGamePlayers &operator=(const FGamePlayers &) = delete;

private:
	bool SavedInGame[8];
	bool SavedMultiplayer;
};
