#pragma once
// The SBARINFO commands that show the inventory: the selected item with its
// count and flashes, the inventory bar in five styles, and the key bar.

#include <memory>
#include <vector>

#include "statusbar/sbarinfo_images.h"
#include "statusbar/sbarinfo_text.h"

class AInventory;
class FTexture;

// The icon is the image part, the count the number part; the class is
// handed around as its image part, the one SBarInfoCommand the framework
// owns it through.
class CommandDrawSelectedInventory : public CommandDrawImage, private CommandDrawNumber
{
public:
	explicit CommandDrawSelectedInventory(SBarInfo *script);

	void Draw(const SBarInfoMainBlock *block, const DSBarInfo *statusBar) override;
	void Parse(FScanner &sc, bool fullScreenOffsets) override;
	void Reset() override;
	void Tick(const SBarInfoMainBlock *block, const DSBarInfo *statusBar, bool hudChanged) override;

	// The count's part, for reading what it shows.
	const CommandDrawNumber &Counter() const { return *this; }

	bool AlternateOnEmpty = false;
	bool ArtiFlash = false;
	bool AlwaysShowCounter = false;
	bool ItemFlash = false;

	// Program-wide: FlashItem sets them and every such command's tick
	// counts them down.
	static int UseFlashCountdown;
	static double itemflashFade;

private:
	// The flags before the font; leaves the font's name as the token.
	void ParseFlags(FScanner &sc);
};

class CommandDrawInventoryBar : public SBarInfoCommand
{
public:
	enum StyleType
	{
		STYLE_Yelk = 0,
		STYLE_Valtrin = 1,
		STYLE_Orsek = 2,
		STYLE_OrsekStrict = 3,
		STYLE_Calvur = 4,
	};

	// No bar is wider than the widest screen has columns.
	static constexpr int MaxSize = 5760;

	using SBarInfoCommand::SBarInfoCommand;

	void Draw(const SBarInfoMainBlock *block, const DSBarInfo *statusBar) override;
	void Parse(FScanner &sc, bool fullScreenOffsets) override;
	void Tick(const SBarInfoMainBlock *block, const DSBarInfo *statusBar, bool hudChanged) override;

	// The distance from one box to the next.
	int BoxStep(const DSBarInfo *statusBar) const;

	int Style = STYLE_Yelk;
	int Size = 7;
	bool AlwaysShow = false;
	bool NoArtibox = false;
	bool NoArrows = false;
	bool AlwaysShowCounter = false;
	bool Translucent = false;
	bool Vertical = false;
	bool Shadow = false;
	int ShadowX = 2;
	int ShadowY = 2;
	SBarInfoCoordinate X;
	SBarInfoCoordinate Y;
	// Made at the first tick, one per box.
	std::vector<std::unique_ptr<CommandDrawNumber>> Counters;
	FFont *Font = nullptr;
	SBarInfoCoordinate CounterX;
	SBarInfoCoordinate CounterY;
	EColorRange CounterTranslation = EColorRange(5);
	int Spacing = 0;

private:
	void ParseFlag(FScanner &sc);
	void MakeCounters(const DSBarInfo *statusBar);
};

class CommandDrawKeyBar : public SBarInfoCommand
{
public:
	using SBarInfoCommand::SBarInfoCommand;

	void Draw(const SBarInfoMainBlock *block, const DSBarInfo *statusBar) override;
	void Parse(FScanner &sc, bool fullScreenOffsets) override;

	int Number = 3;
	bool Vertical = false;
	bool Reverse = false;
	bool ReverseRows = false;
	// -1: "auto", the icon's size + 2.
	int KeySpacing = -1;
	int RowSpacing = -1;
	int KeyOffset = 0;
	int RowSize = 0;
	SBarInfoCoordinate X;
	SBarInfoCoordinate Y;
};

// The framework's factory: the command as its image part.
SBarInfoCommand *MakeSBarInfoSelectedInventory(SBarInfo *script);
