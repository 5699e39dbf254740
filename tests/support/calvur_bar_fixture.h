#pragma once
// The Calvur bar in a test frame buffer: its 35 pictures drawn in code,
// the digits as solid blocks of one index per digit and size, a pawn to
// give items to, and readers of the recorded texture draws.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "core/colormatcher.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "player/a_armor.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "statusbar/calvur_sbar.h"
#include "support/fixed_class.h"
#include "support/hud_harness.h"
#include "support/sbarinfo_harness.h"
#include "support/state_table_driver.h"
#include "swrenderer/scene/r_utility.h"
#include "video/v_font.h"

// The bar's pictures, each a solid block of its own index: the digits of
// one size share it, so a number's images are told apart by their index.
constexpr uint8_t CalvurBackIndex = 10;
constexpr uint8_t CalvurLargeDigitBase = 100; // + digit
constexpr uint8_t CalvurSmallDigitBase = 120; // + digit
constexpr int CalvurLargeW = 6, CalvurLargeH = 8;
constexpr int CalvurSmallW = 4, CalvurSmallH = 5;

inline FTexture *CalvurImage(int index)
{
	struct Size
	{
		int w, h;
	};
	Size size = {8, 8};
	uint8_t fill = uint8_t(20 + index);
	if (index == DCalvurStatusBar::imgINVBACK)
		size = {320, 32}, fill = CalvurBackIndex;
	// One picture per name in a test program: the SBARINFO inventory tests
	// draw this one too, at the size of their boxes.
	else if (index == DCalvurStatusBar::imgINVCURS)
		size = {31, 31};
	else if (index == DCalvurStatusBar::imgINVTOP)
		size = {320, 8};
	else if (index >= DCalvurStatusBar::imgINVPOP && index <= DCalvurStatusBar::imgINVPBAK2)
		size = {320, 104};
	else if (index >= DCalvurStatusBar::imgFONG0 && index < DCalvurStatusBar::imgFONG0 + 10)
		size = {CalvurLargeW, CalvurLargeH}, fill = uint8_t(CalvurLargeDigitBase + index - DCalvurStatusBar::imgFONG0);
	else if (index >= DCalvurStatusBar::imgFONY0 && index < DCalvurStatusBar::imgFONY0 + 10)
		size = {CalvurSmallW, CalvurSmallH}, fill = uint8_t(CalvurSmallDigitBase + index - DCalvurStatusBar::imgFONY0);
	return SBarInfoTestImage(calvurLumpNames[index], size.w, size.h, TEXUSE_MiscPatch, fill);
}

inline FTexture *LargeDigit(int d)
{
	return CalvurImage(DCalvurStatusBar::imgFONG0 + d);
}

inline FTexture *SmallDigit(int d)
{
	return CalvurImage(DCalvurStatusBar::imgFONY0 + d);
}

// Pictures that the texture manager does not find by name while it lives.
class FHiddenImages
{
public:
	explicit FHiddenImages(std::vector<FTexture *> images) : Images(std::move(images))
	{
		for (FTexture *image : Images)
		{
			Names.push_back(image->Name);
			image->Name = "CALVHIDE";
		}
	}
	~FHiddenImages()
	{
		for (size_t i = 0; i < Images.size(); i++)
			Images[i]->Name = Names[i];
	}

private:
	std::vector<FTexture *> Images;
	std::vector<FString> Names;
};

// A server setting, latched in a level and sent over the network: tests
// set it as start-up does.
inline void SetCalvurTestDeathmatch(int value)
{
	UCVarValue rep;
	rep.AsInt = value;
	deathmatch.ForceSet(rep, CVT_Int);
}

struct FDrawn
{
	FTexture *Texture;
	double X, Y;
	double Alpha;
	uint32_t Overlay;
	bool Shadow;
	const FDrawCall *Call;
};

class CalvurBarTest : public ::testing::Test
{
protected:
	CalvurBarTest() : Hud(320, 200, 2)
	{
		EnsureActorClasses();
		for (int i = 0; i < CalvurImageCount - 1; i++)
			CalvurImage(i);
		Pawn = new APlayerPawn;
		GC::AddSoftRoot(Pawn);
		Player.mo = Pawn;
		Player.health = 100;
		Player.cheats = 0;
		Bar = new DCalvurStatusBar;
		StatusBar = Bar;
		Bar->AttachToPlayer(&Player);
		SavedFrac = r_TicFracF;
		SavedSmallFont2 = SmallFont2;
		SavedBigFont = BigFont;
		SmallFont2 = &Hud.Font;
		BigFont = &Hud.Font;
		r_TicFracF = 0;
	}
	~CalvurBarTest() override
	{
		for (AInventory *item = Pawn->Inv.Get(); item != nullptr;)
		{
			AInventory *next = item->Inv.Get();
			item->Inv = nullptr;
			item->Owner = nullptr;
			item->Destroy();
			item = next;
		}
		Pawn->Inv = nullptr;
		Player.mo = nullptr;
		Player.ReadyWeapon = nullptr;
		GC::DelSoftRoot(Pawn);
		Pawn->Destroy();
		SmallFont2 = SavedSmallFont2;
		BigFont = SavedBigFont;
		r_TicFracF = SavedFrac;
		SetCalvurTestDeathmatch(0);
		level.time = 0;
	}

	// The item goes to the end of the chain.
	AInventory *Give(PClass *cls, int amount, FTexture *icon = nullptr, bool invbar = false)
	{
		auto *item = static_cast<AInventory *>(cls->CreateNew());
		item->Amount = amount;
		item->Owner = Pawn;
		if (icon != nullptr)
			item->Icon = icon->Id;
		if (invbar)
			item->ItemFlags |= IF_INVBAR;
		item->Inv = nullptr;
		TGCPtr<AInventory> *link = &Pawn->Inv;
		while (link->Get() != nullptr)
			link = &link->Get()->Inv;
		*link = item;
		return item;
	}

	std::vector<FDrawn> Textures() const
	{
		std::vector<FDrawn> drawn;
		for (const FDrawCall &call : Hud.Screen->DrawCalls)
		{
			if (call.Kind != DRAWCALL_Texture)
				continue;
			drawn.push_back({call.Texture, call.X, call.Y, call.TagValue(DTA_Alpha, 1),
			    uint32_t(call.TagValue(DTA_ColorOverlay, 0)), call.HasTag(DTA_FillColor), &call});
		}
		return drawn;
	}
	// The unshadowed draws of one picture, as (x, y) pairs.
	std::vector<std::pair<double, double>> At(FTexture *texture) const
	{
		std::vector<std::pair<double, double>> at;
		for (const FDrawn &d : Textures())
		{
			if (d.Texture == texture && !d.Shadow)
				at.push_back({d.X, d.Y});
		}
		return at;
	}
	const FDrawn *Find(FTexture *texture) const
	{
		static std::vector<FDrawn> last;
		last = Textures();
		for (const FDrawn &d : last)
		{
			if (d.Texture == texture && !d.Shadow)
				return &d;
		}
		return nullptr;
	}
	std::vector<std::string> Texts() const
	{
		std::vector<std::string> texts;
		for (const FDrawCall &call : Hud.Screen->DrawCalls)
		{
			if (call.Kind == DRAWCALL_Text)
				texts.push_back(call.Text.GetChars());
		}
		return texts;
	}

	FHudHarness Hud;
	player_t Player;
	APlayerPawn *Pawn;
	DCalvurStatusBar *Bar;
	double SavedFrac;
	FFont *SavedSmallFont2, *SavedBigFont;
};
