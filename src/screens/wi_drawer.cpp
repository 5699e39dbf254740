// The level-end statistics screen's drawing: the titles, the single-player
// page, the cooperative and deathmatch tables, and the next location over
// the background.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "console/c_cvars.h"
#include "console/g_state.h"
#include "core/calltrace.h"
#include "core/stringtable.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "gameflow/hu_scores.h"
#include "network/d_netinfo.h"
#include "player/d_player.h"
#include "resourcefiles/gamenames.h"
#include "screens/wi_background.h"
#include "screens/wi_stuff.h"
#include "textures/textures.h"
#include "video/gi.h"
#include "video/v_font.h"
#include "video/v_palette.h"
#include "video/v_textcolors.h"
#include "video/v_video.h"

// wi_percents turns counts into percentages in WI_drawPercent; wi_showtotaltime adds a second time
// row below the level time.
EXTERN_CVAR(Bool, wi_percents)
EXTERN_CVAR(Bool, wi_showtotaltime)

namespace
{

constexpr int UntranslatedColor = CR_UNTRANSLATED;
constexpr int MissedColor = 20;
constexpr int ValtrinHeaderColor = 3;
// WI_drawNum draws at most this many characters of the formatted number, the first ones of its
// text.
constexpr int MaxNumberChars = 7;

FTexture *StatsPicture(const char *name)
{
	// Looks up miscellaneous patches only; null when none has the name, and every caller skips or
	// replaces a null picture.
	const FTextureID id = TexMan.CheckForTexture(name, TEXUSE_MiscPatch);
	return id.isValid() ? TexMan[id] : nullptr;
}

FTexture *PictureOf(FTextureID id)
{
	return id.isValid() ? TexMan[id] : nullptr;
}

// Text in the intermission font takes the 320x200 screen; every other font
// keeps its position in real pixels and scales only its size.
bool IsCleanFont(const FFont *font)
{
	return font == IntermissionFont;
}

void DrawFontChar(FFont *font, int color, int x, int y, int character)
{
	if (IsCleanFont(font))
		screen->DrawChar(font, color, x, y, character, {{DTA_Clean, true}});
	else
		screen->DrawChar(font, color, x, y, character, {{DTA_CleanNoMove, true}});
}

void DrawFontText(FFont *font, int color, int x, int y, const char *text)
{
	if (IsCleanFont(font))
		screen->DrawText(font, color, x, y, text, {{DTA_Clean, true}});
	else
		screen->DrawText(font, color, x, y, text, {{DTA_CleanNoMove, true}});
}

// Text with a shadow: the same text a little lower right, half dark, first.
void DrawShadowedCleanText(FFont *font, int color, int x, int y, const char *text)
{
	// The shadow is drawn first, 2 units lower right, filled with colour 0 at half alpha, so the
	// text covers it.
	screen->DrawText(font, color, x + 2, y + 2, text,
	    {{DTA_Clean, true}, {DTA_FillColor, 0}, {DTA_Alpha, 0.5}});
	screen->DrawText(font, color, x, y, text, {{DTA_Clean, true}});
}

// Draws the number ending at x, digits centred in cells as wide as the
// font's '3', other characters right-aligned in theirs. With leadingzeros
// the number is padded with zeros to digits; else x moves left by the
// cells the text lacks of digits. Returns the left end.
int WI_drawNum(FFont *font, int x, int y, int n, int digits, bool leadingzeros, int color)
{
	const bool clean = IsCleanFont(font);
	// Positions for a clean font are 320x200 units, so its cell stays unscaled; other fonts work
	// in real pixels and widen the cell by CleanXfac.
	const int cell = font->GetCharWidth('3') * (clean ? 1 : CleanXfac);
	char text[16];
	if (leadingzeros)
		snprintf(text, sizeof(text), "%0*d", digits, n);
	else
		snprintf(text, sizeof(text), "%d", n);
	const int len = std::min(int(strlen(text)), MaxNumberChars);
	// Characters are drawn from right to left. n 5 with digits 2 and leading zeros gives "05",
	// drawn as '5' then '0', and returns x - 2 cells; without leading zeros "5" takes one cell and
	// x still moves a second cell left, so whatever comes next lines up. A '-' is right-aligned in
	// its cell.
	for (int i = len - 1; i >= 0; i--)
	{
		const int c = uint8_t(text[i]);
		const int glyph = font->GetCharWidth(c);
		const int left = c >= '0' && c <= '9' ? x - cell + (cell - glyph) / 2 : x - glyph;
		DrawFontChar(font, color, left, y, c);
		x -= cell;
	}
	if (len < digits)
		x -= (digits - len) * cell;
	return x;
}

// The height down to the lowest opaque pixel of any column, in the
// picture's scaled units.
int OpaqueHeight(FTexture *pic)
{
	int lowest = 0;
	// Each column's span list ends at a span of length 0; the lowest span end is kept, then
	// scaled: 60 at ScaleY 2 gives 30.
	for (int col = 0; col < int(pic->Width); col++)
	{
		const FTexture::Span *spans = nullptr;
		pic->GetColumn(unsigned(col), &spans);
		for (; spans != nullptr && spans->Length != 0; spans++)
			lowest = std::max(lowest, spans->Top + spans->Length);
	}
	return int(std::floor(lowest / pic->ScaleY + 0.5));
}

// The player's colour as a box colour: hue, saturation and value taken to
// red, green and blue bytes.
PalEntry PlayerBarColor(int playernum)
{
	float h, s, v, r, g, b;
	D_GetPlayerColor(playernum, &h, &s, &v, nullptr);
	HSVtoRGB(&r, &g, &b, h, s, v);
	// Each channel is scaled to 0–255 and clamped: 1.0 gives 255, 1.2 gives 306, clamped to 255.
	auto channel = [](float c) { return uint8_t(std::clamp(int(c * 255), 0, 255)); };
	PalEntry color;
	color.r = channel(r);
	color.g = channel(g);
	color.b = channel(b);
	color.a = 0;
	return color;
}

FTexture *ScoreIcon(const player_t &player)
{
	if (player.mo == nullptr)
		return nullptr;
	const FTextureID icon = player.mo->ScoreIcon;
	// A player with no body, an invalid icon or an index past the texture count shows no icon.
	if (!icon.isValid() || icon.GetIndex() >= TexMan.NumTextures())
		return nullptr;
	return TexMan[icon];
}

bool BonusHeaders()
{
	return (gameinfo.gametype & (GAME_Valtrin | GAME_Orsek)) != 0;
}

int HeaderColor()
{
	return BonusHeaders() ? ValtrinHeaderColor : UntranslatedColor;
}

// The ready mark beside a row, raised to a taller icon height when it is
// one.
FTexture *ReadyIcon(int &maxiconheight)
{
	FTexture *ready = StatsPicture("READYICO");
	if (ready != nullptr)
		maxiconheight = std::max(maxiconheight, ready->GetScaledHeight() - ready->GetScaledTopOffset());
	return ready;
}

void DrawRowBar(int playernum, int left, int top, int width, int height)
{
	// Dims the row's box in the player's colour at 0.8.
	screen->Dim(PlayerBarColor(playernum), 0.8f, left, top, width, height);
}

} // namespace

void FTitleStyle::Init(const FGameInfoFont &entry)
{
	mPatch = nullptr;
	// A NAME_Null colour means the name is a picture: BigFont, untranslated, stands ready for the
	// text in case that picture is missing.
	if (entry.color == NAME_Null)
	{
		mFont = BigFont;
		mColor = UntranslatedColor;
		mPatch = StatsPicture(entry.fontname.GetChars());
	}
	else
	{
		// No font name, or a name that finds no font, falls back to BigFont.
		mFont = entry.fontname == NAME_None ? nullptr : V_GetFont(entry.fontname.GetChars());
		if (mFont == nullptr)
			mFont = BigFont;
		mColor = V_FindFontColor(entry.color);
	}
}

void FIntermissionScreen::LoadStyles()
{
	mMapNameStyle.Init(gameinfo.mStatscreenMapNameFont);
	mFinishedStyle.Init(gameinfo.mStatscreenFinishedFont);
	mEnteringStyle.Init(gameinfo.mStatscreenEnteringFont);
	// Only these games get stats pictures; elsewhere they stay null and the drawers skip them or
	// use text.
	if (gameinfo.gametype & (GAME_Yelk | GAME_Quon))
	{
		mKillsPic = StatsPicture("WIOSTK");
		mItemsPic = StatsPicture("WIOSTI");
		mSecretPic = StatsPicture("WISCRT2");
		mTimePic = StatsPicture("WITIME");
		mParPic = StatsPicture("WIPAR");
		mSucksPic = StatsPicture("WISUCKS");
	}
	else
	{
		mKillsPic = mItemsPic = mSecretPic = mTimePic = mParPic = mSucksPic = nullptr;
	}
}

int FIntermissionScreen::WI_drawName(int y, FTexture *pic, const FString &name)
{
	if (pic != nullptr)
	{
		int h = pic->GetScaledHeight();
		// A tall name picture is mostly empty below: it spaces by what is
		// drawn.
		if (h > 50)
			h = OpaqueHeight(pic);
		screen->DrawTexture(pic, (screen->GetWidth() - pic->GetScaledWidth() * CleanXfac) / 2, y,
		    {{DTA_CleanNoMove, true}});
		// Returns the y below the picture plus a quarter of BigFont's height.
		return y + CleanYfac * (h + BigFont->GetHeight() / 4);
	}
	if (name.IsEmpty())
		return 0;
	FFont *font = mMapNameStyle.mFont;
	const int lumph = font->GetHeight() * CleanYfac;
	unsigned count = 0;
	// Lines are broken at the screen width in 320-based units; the list ends at an entry with a
	// negative width and must be freed.
	FBrokenLines *lines = V_BreakLines(font, screen->GetWidth() / CleanXfac,
	    reinterpret_cast<const uint8_t *>(name.GetChars()), false, &count);
	int h = 0;
	for (unsigned i = 0; lines[i].Width >= 0; i++, h += lumph)
	{
		screen->DrawText(font, mMapNameStyle.mColor, (screen->GetWidth() - lines[i].Width * CleanXfac) / 2, y + h,
		    lines[i].Text.GetChars(), {{DTA_CleanNoMove, true}});
	}
	V_FreeBrokenLines(lines);
	return y + h + lumph / 4;
}

int FIntermissionScreen::WI_drawLF()
{
	FFont *finishedfont = mFinishedStyle.mFont;
	int y = WI_drawName(2 * CleanYfac, PictureOf(mResults->LName0), mLevelNames[0]);
	// The word is pulled up by a quarter of the difference between the two fonts' heights: 16 and
	// 12 at CleanYfac 2 move it up 2 pixels.
	y -= CleanYfac * (mMapNameStyle.mFont->GetHeight() - finishedfont->GetHeight()) / 4;
	// A map name that takes the upper screen leaves the word out.
	if (y >= (50 - finishedfont->GetHeight() * 3 / 4) * CleanYfac)
		return y;
	if (FTexture *pic = mFinishedStyle.mPatch)
	{
		screen->DrawTexture(pic, screen->GetWidth() / 2 - pic->GetScaledWidth() * CleanXfac / 2, y,
		    {{DTA_CleanNoMove, true}});
		return y + pic->GetScaledHeight() * CleanYfac;
	}
	const char *text = GStrings("WI_FINISHED");
	screen->DrawText(finishedfont, mFinishedStyle.mColor,
	    screen->GetWidth() / 2 - finishedfont->StringWidth(text) * CleanXfac / 2, y, text, {{DTA_CleanNoMove, true}});
	// The result is the y below the last thing drawn; the table drawers start their headers from
	// it.
	return y + finishedfont->GetHeight() * CleanYfac;
}

void FIntermissionScreen::WI_drawEL()
{
	FFont *font = mEnteringStyle.mFont;
	int y = 2 * CleanYfac;
	if (FTexture *pic = mEnteringStyle.mPatch)
	{
		screen->DrawTexture(pic, screen->GetWidth() / 2 - pic->GetScaledWidth() * CleanXfac / 2, y,
		    {{DTA_CleanNoMove, true}});
		y += pic->GetScaledHeight() * CleanYfac;
	}
	else
	{
		const char *text = GStrings("WI_ENTERING");
		screen->DrawText(font, mEnteringStyle.mColor, screen->GetWidth() / 2 - font->StringWidth(text) * CleanXfac / 2,
		    y, text, {{DTA_CleanNoMove, true}});
		y += font->GetHeight() * CleanYfac;
	}
	// The gap before the name is a quarter of the entering font's height even when a picture took
	// the word's place.
	y += font->GetHeight() * CleanYfac / 4;
	WI_drawName(y, PictureOf(mResults->LName1), mLevelNames[1]);
}

void FIntermissionScreen::WI_drawPercent(FFont *font, int x, int y, int value, int total, bool showtotal, int color)
{
	if (value < 0)
		return;
	const bool clean = IsCleanFont(font);
	if (*wi_percents)
	{
		x -= font->GetCharWidth('%') * (clean ? 1 : CleanXfac);
		DrawFontText(font, color, x, y, "%");
		if (!clean)
			x -= 2 * CleanXfac;
		// The product is taken in 64 bits; 7 of 9 gives 77, and a total of 0 counts as 100.
		const int percent = total == 0 ? 100 : int(int64_t(value) * 100 / total);
		WI_drawNum(font, x, y, percent, -1, false, color);
		return;
	}
	if (showtotal)
	{
		// Shown as value/total: the total ends at x, held to at least two cells, then a slash in
		// the intermission font, then the value to its left.
		x = WI_drawNum(font, x, y, total, 2, false, UntranslatedColor);
		x -= IntermissionFont->GetCharWidth('/');
		screen->DrawChar(IntermissionFont, color, x, y, '/', {{DTA_Clean, true}});
	}
	WI_drawNum(font, x, y, value, -1, false, color);
}

void FIntermissionScreen::WI_drawTime(int x, int y, int seconds, bool noremark)
{
	if (seconds < 0)
		return;
	// sucktime is in hours: at 1 the remark shows from 3600 seconds, above the time and
	// right-aligned at x.
	if (!noremark && mResults->sucktime > 0 && int64_t(seconds) >= int64_t(mResults->sucktime) * 3600)
	{
		const int remarky = y - IntermissionFont->GetHeight() - 2;
		if (mSucksPic != nullptr)
			screen->DrawTexture(mSucksPic, x - mSucksPic->GetScaledWidth(), remarky, {{DTA_Clean, true}});
		else
			screen->DrawText(BigFont, UntranslatedColor, x - BigFont->StringWidth("SUCKS"), remarky, "SUCKS",
			    {{DTA_Clean, true}});
	}
	const int hours = seconds / 3600;
	const int minutes = seconds / 60 % 60;
	const int colon = IntermissionFont->GetCharWidth(':');

	x = WI_drawNum(IntermissionFont, x, y, seconds % 60, 2, true, UntranslatedColor);
	x -= 1 + colon;
	screen->DrawChar(IntermissionFont, UntranslatedColor, x, y, ':', {{DTA_Clean, true}});
	// Minutes are zero-padded to two digits only when there are hours: 3725 seconds show 1:02:05,
	// 125 show 2:05.
	x = WI_drawNum(IntermissionFont, x, y, minutes, hours != 0 ? 2 : 1, hours != 0, UntranslatedColor);
	if (hours != 0)
	{
		x -= 1 + colon;
		screen->DrawChar(IntermissionFont, UntranslatedColor, x, y, ':', {{DTA_Clean, true}});
		WI_drawNum(IntermissionFont, x, y, hours, 1, false, UntranslatedColor);
	}
}

void FIntermissionScreen::WI_drawStats()
{
	if (mBackdrop != nullptr)
		mBackdrop->drawBackground(0, false, false);
	WI_drawLF();
	const wbstartstruct_t &wbs = *mResults;

	if (gameinfo.gametype & (GAME_Yelk | GAME_Quon))
	{
		// These games place their rows by 320x200 position, d apart, with counts ending at x 270.
		const int d = IntermissionFont->GetHeight() * 3 / 2;
		const struct
		{
			FTexture *pic;
			int shown, total;
		} rows[] = {{mKillsPic, mShownKills[0], wbs.maxkills}, {mItemsPic, mShownItems[0], wbs.maxitems},
		    {mSecretPic, mShownSecrets[0], wbs.maxsecret}};
		for (int i = 0; i < 3; i++)
		{
			if (rows[i].pic != nullptr)
				screen->DrawTexture(rows[i].pic, 50, 50 + i * d, {{DTA_Clean, true}});
			WI_drawPercent(IntermissionFont, 270, 50 + i * d, rows[i].shown, rows[i].total, true, UntranslatedColor);
		}
		if (mTimePic != nullptr)
			screen->DrawTexture(mTimePic, 8, 168, {{DTA_Clean, true}});
		WI_drawTime(152, 168, mShownTime, false);
		if (*wi_showtotaltime)
			WI_drawTime(152, 168 + d, mShownTotalTime, true);
		// The par row appears only when the level has a par time.
		if (wbs.partime != 0)
		{
			if (mParPic != nullptr)
				screen->DrawTexture(mParPic, 168, 168, {{DTA_Clean, true}});
			WI_drawTime(312, 168, mShownPar, false);
		}
		return;
	}

	DrawShadowedCleanText(BigFont, UntranslatedColor, 50, 65, GStrings("TXT_IMKILLS"));
	DrawShadowedCleanText(BigFont, UntranslatedColor, 50, 90, GStrings("TXT_IMITEMS"));
	DrawShadowedCleanText(BigFont, UntranslatedColor, 50, 115, GStrings("TXT_IMSECRETS"));
	const int x = (gameinfo.gametype & GAME_Calvur) ? 285 : 270;
	// Each count appears once mSoloStage reaches its stage: kills at 2, items at 4, secrets at 6,
	// the time at 8.
	if (mSoloStage >= 2)
		WI_drawPercent(IntermissionFont, x, 65, mShownKills[0], wbs.maxkills, true, UntranslatedColor);
	if (mSoloStage >= 4)
		WI_drawPercent(IntermissionFont, x, 90, mShownItems[0], wbs.maxitems, true, UntranslatedColor);
	if (mSoloStage >= 6)
		WI_drawPercent(IntermissionFont, x, 115, mShownSecrets[0], wbs.maxsecret, true, UntranslatedColor);
	if (mSoloStage >= 8)
	{
		DrawShadowedCleanText(BigFont, UntranslatedColor, 85, 160, GStrings("TXT_IMTIME"));
		WI_drawTime(249, 160, mShownTime, false);
		if (*wi_showtotaltime)
			WI_drawTime(249, 180, mShownTotalTime, false);
	}
}

void FIntermissionScreen::WI_drawNetgameStats()
{
	if (mBackdrop != nullptr)
		mBackdrop->drawBackground(0, false, false);
	int y = WI_drawLF();
	const wbstartstruct_t &wbs = *mResults;

	int maxnamewidth, maxscorewidth, maxiconheight;
	HU_GetPlayerWidths(maxnamewidth, maxscorewidth, maxiconheight);
	FTexture *ready = ReadyIcon(maxiconheight);
	const int height = SmallFont->GetHeight() * CleanYfac;
	const int lineheight = std::max(height, maxiconheight * CleanYfac);
	// Text is centred in a taller row: line height 20 and text height 14 give (20 - 14 + 1) / 2 =
	// 3.
	const int ypadding = (lineheight - height + 1) / 2;
	y += CleanYfac;

	const char *textName = GStrings("SCORE_NAME");
	const char *textKills = GStrings("SCORE_KILLS");
	const char *textBonus = GStrings(BonusHeaders() ? "SCORE_BONUS" : "SCORE_ITEMS");
	const char *textSecret = GStrings("SCORE_SECRET");

	int iconX = 8 * CleanXfac;
	int nameX = iconX + maxscorewidth * CleanXfac;
	int killsX = nameX +
	    (maxnamewidth + std::max(SmallFont->StringWidth("XXXXX"), SmallFont->StringWidth(textKills)) + 8) * CleanXfac;
	int bonusX = killsX + (SmallFont->StringWidth(textBonus) + 8) * CleanXfac;
	int secretX = bonusX + (SmallFont->StringWidth(textSecret) + 8) * CleanXfac;
	// Columns are laid out from 0, then the whole block is shifted to centre it: width 640 and
	// secretX 500 give x 70.
	const int x = (screen->GetWidth() - secretX) >> 1;
	iconX += x;
	nameX += x;
	killsX += x;
	bonusX += x;
	secretX += x;

	const int color = HeaderColor();
	auto rightAligned = [&](int right, const char *text) {
		DrawFontText(SmallFont, color, right - SmallFont->StringWidth(text) * CleanXfac, y, text);
	};
	DrawFontText(SmallFont, color, nameX, y, textName);
	rightAligned(killsX, textKills);
	rightAligned(bonusX, textBonus);
	rightAligned(secretX, textSecret);
	y += height + 6 * CleanYfac;

	// Missed is each maximum less every player's shown count: 50 kills with 20 and 25 shown leaves
	// 5. Items and secrets are subtracted only once their columns show, which is also when their
	// missed counts are drawn.
	int missedKills = wbs.maxkills, missedItems = wbs.maxitems, missedSecrets = wbs.maxsecret;
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (!playeringame[i])
			continue;
		player_t &player = players[i];
		DrawRowBar(i, x, y - ypadding, (secretX - x) + 8 * CleanXfac, lineheight);
		// The ready mark goes left of the row box for players marked ready and for every bot.
		if (ready != nullptr && (mPlayerReady[i] || player.Bot != nullptr))
			screen->DrawTexture(ready, x - ready->GetScaledWidth() * CleanXfac, y, {{DTA_CleanNoMove, true}});
		const int rowcolor = HU_GetRowColor(&player, i == mMe);
		if (FTexture *icon = ScoreIcon(player))
			screen->DrawTexture(icon, iconX, y, {{DTA_CleanNoMove, true}});
		DrawFontText(SmallFont, rowcolor, nameX, y + ypadding, player.userinfo.GetName());
		WI_drawPercent(SmallFont, killsX, y + ypadding, mShownKills[i], wbs.maxkills, false, rowcolor);
		missedKills -= mShownKills[i];
		if (mNetStage >= 4)
		{
			WI_drawPercent(SmallFont, bonusX, y + ypadding, mShownItems[i], wbs.maxitems, false, rowcolor);
			missedItems -= mShownItems[i];
			if (mNetStage >= 6)
			{
				WI_drawPercent(SmallFont, secretX, y + ypadding, mShownSecrets[i], wbs.maxsecret, false, rowcolor);
				missedSecrets -= mShownSecrets[i];
			}
		}
		y += lineheight + CleanYfac;
	}

	y += 3 * CleanYfac;
	DrawFontText(SmallFont, MissedColor, nameX, y, GStrings("SCORE_MISSED"));
	WI_drawPercent(SmallFont, killsX, y, missedKills, wbs.maxkills, false, MissedColor);
	if (mNetStage >= 4)
	{
		WI_drawPercent(SmallFont, bonusX, y, missedItems, wbs.maxitems, false, MissedColor);
		if (mNetStage >= 6)
			WI_drawPercent(SmallFont, secretX, y, missedSecrets, wbs.maxsecret, false, MissedColor);
	}

	y += height + 3 * CleanYfac;
	DrawFontText(SmallFont, color, nameX, y, GStrings("SCORE_TOTAL"));
	// Digits 0 pads nothing: totals are drawn as they are, right-aligned at the column.
	WI_drawNum(SmallFont, killsX, y, wbs.maxkills, 0, false, color);
	if (mNetStage >= 4)
	{
		WI_drawNum(SmallFont, bonusX, y, wbs.maxitems, 0, false, color);
		if (mNetStage >= 6)
			WI_drawNum(SmallFont, secretX, y, wbs.maxsecret, 0, false, color);
	}
}

void FIntermissionScreen::WI_drawDeathmatchStats()
{
	if (mBackdrop != nullptr)
		mBackdrop->drawBackground(0, false, false);
	int y = WI_drawLF();

	int maxnamewidth, maxscorewidth, maxiconheight;
	HU_GetPlayerWidths(maxnamewidth, maxscorewidth, maxiconheight);
	FTexture *ready = ReadyIcon(maxiconheight);
	const int height = SmallFont->GetHeight() * CleanYfac;
	const int lineheight = std::max(height, maxiconheight * CleanYfac);
	const int ypadding = (lineheight - height + 1) / 2;
	y += CleanYfac;

	const char *textName = GStrings("SCORE_NAME");
	const char *textFrags = GStrings("SCORE_FRAGS");
	const char *textDeaths = GStrings("SCORE_DEATHS");

	int iconX = 8 * CleanXfac;
	int nameX = (maxscorewidth + 8) * CleanXfac;
	int fragsX = nameX +
	    (maxnamewidth + std::max(SmallFont->StringWidth("XXXXX"), SmallFont->StringWidth(textFrags)) + 8) * CleanXfac;
	int deathsX = fragsX + (SmallFont->StringWidth(textDeaths) + 8) * CleanXfac;
	const int x = (screen->GetWidth() - deathsX) >> 1;
	iconX += x;
	nameX += x;
	fragsX += x;
	deathsX += x;

	const int color = HeaderColor();
	DrawFontText(SmallFont, color, nameX, y, textName);
	DrawFontText(SmallFont, color, fragsX - SmallFont->StringWidth(textFrags) * CleanXfac, y, textFrags);
	DrawFontText(SmallFont, color, deathsX - SmallFont->StringWidth(textDeaths) * CleanXfac, y, textDeaths);
	y += height + 6 * CleanYfac;

	player_t *sorted[MAXPLAYERS];
	int count = 0;
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (playeringame[i])
			sorted[count++] = &players[i];
	}
	// At most eight rows: an insertion sort, in place.
	bool (*const before)(player_t *, player_t *) = teamplay ? compareteams : comparepoints;
	for (int i = 1; i < count; i++)
	{
		player_t *const p = sorted[i];
		int j = i;
		// p moves up past each earlier row it sorts before, each of those shifting down one place.
		for (; j > 0 && before(p, sorted[j - 1]); j--)
			sorted[j] = sorted[j - 1];
		sorted[j] = p;
	}

	for (int n = 0; n < count; n++)
	{
		player_t &player = *sorted[n];
		// The player's index, recovered from its place in players, selects the colour, the ready
		// mark and the shown counts.
		const int i = int(&player - players);
		DrawRowBar(i, x, y - ypadding, (deathsX - x) + 8 * CleanXfac, lineheight);
		if (ready != nullptr && (mPlayerReady[i] || player.Bot != nullptr))
			screen->DrawTexture(ready, x - ready->GetScaledWidth() * CleanXfac, y, {{DTA_CleanNoMove, true}});
		const int rowcolor = HU_GetRowColor(&player, i == mMe);
		if (FTexture *icon = ScoreIcon(player))
			screen->DrawTexture(icon, iconX, y, {{DTA_CleanNoMove, true}});
		DrawFontText(SmallFont, rowcolor, nameX, y + ypadding, player.userinfo.GetName());
		WI_drawNum(SmallFont, fragsX, y + ypadding, mShownFrags[i], 0, false, rowcolor);
		// Deaths appear from net stage 2, their total only from stage 4.
		if (mNetStage >= 2)
			WI_drawNum(SmallFont, deathsX, y + ypadding, mShownDeaths[i], 0, false, rowcolor);
		y += lineheight + CleanYfac;
	}

	y += height + 3 * CleanYfac;
	DrawFontText(SmallFont, color, nameX, y, GStrings("SCORE_TOTAL"));
	WI_drawNum(SmallFont, fragsX, y, mTotalFrags, 0, false, color);
	if (mNetStage >= 4)
		WI_drawNum(SmallFont, deathsX, y, mTotalDeaths, 0, false, color);

	y += height + CleanYfac;
	// Taken in 64 bits: a value of 35000 gives 35000 * 98 / 3500 = 980 seconds, shown as 00:16:20.
	const int seconds = int(int64_t(mPlayerResults[mMe]->stime) * 98 / 3500);
	char text[96];
	snprintf(text, sizeof(text), "%s: %02i:%02i:%02i", GStrings("SCORE_LVLTIME"), seconds / 3600, seconds / 60 % 60,
	    seconds % 60);
	DrawFontText(SmallFont, color, x, y, text);
}

void FIntermissionScreen::WI_drawShowNextLoc()
{
	// The background is drawn with splats, and with the pointer only once mPointerOn is set.
	if (mBackdrop != nullptr)
		mBackdrop->drawBackground(mStage, true, mPointerOn);
	WI_drawEL();
}

void FIntermissionScreen::Drawer()
{
	// Nothing to draw with before the fonts are loaded.
	if (mResults == nullptr || screen == nullptr || BigFont == nullptr || SmallFont == nullptr ||
	    IntermissionFont == nullptr)
		return;
	switch (mStage)
	{
	case 0:
		if (deathmatch)
			WI_drawDeathmatchStats();
		else if (multiplayer)
			WI_drawNetgameStats();
		else
			WI_drawStats();
		break;
	case 1:
		WI_drawShowNextLoc();
		break;
	case -1:
		// Stage -1 turns the pointer on and nothing here turns it off, so later stage-1 draws keep
		// it.
		mPointerOn = true;
		WI_drawShowNextLoc();
		break;
	default:
		// Any other stage draws nothing.
		break;
	}
}

void WI_Drawer()
{
	CallTrace.Note("WI_Drawer");
	// Notes the call with CallTrace, then draws the one WI_Screen.
	WI_Screen.Drawer();
}
