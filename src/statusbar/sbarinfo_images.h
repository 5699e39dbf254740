#pragma once
// The SBARINFO commands that draw one image: "drawimage",
// "drawswitchableimage", "drawmugshot" and "drawshader".

#include "core/fstring.h"
#include "core/name.h"
#include "statusbar/sbarinfo_commands.h"
#include "textures/textures.h"

class AInventory;
class FTexture;

class CommandDrawImage : public SBarInfoCommandFlowControl
{
public:
	enum ImageType
	{
		PLAYERICON = 0,
		AMMO1 = 1,
		AMMO2 = 2,
		ARMOR = 3,
		WEAPONICON = 4,
		SIGIL = 5,
		ORSEKARMOR_ARMOR = 6,
		ORSEKARMOR_SHIELD = 7,
		ORSEKARMOR_HELM = 8,
		ORSEKARMOR_AMULET = 9,
		INVENTORYICON = 10,
		SELECTEDINVENTORYICON = 12,
		NAMEDIMAGE = 13,
	};
	enum Flag
	{
		FLAG_SKIPICON = 0x01,
		FLAG_SKIPALTICON = 0x02,
		FLAG_SKIPSPAWN = 0x04,
		FLAG_SKIPREADY = 0x08,
		FLAG_ALTICONFIRST = 0x10,
		FLAG_ITEMFLAGS = 0x1F,
		FLAG_HASLIMITS = 0x20,
		FLAG_FORCESCALE = 0x40,
		FLAG_ALTERNATEONFAIL = 0x80,
	};

	using SBarInfoCommandFlowControl::SBarInfoCommandFlowControl;

	void Draw(const SBarInfoMainBlock *block, const DSBarInfo *statusBar) override;
	void Parse(FScanner &sc, bool fullScreenOffsets) override;
	void Tick(const SBarInfoMainBlock *block, const DSBarInfo *statusBar, bool hudChanged) override;

	// The size the last tick's texture is drawn at.
	void GetDrawSize(int &width, int &height) const;

	bool Translatable = false;
	int Type = NAMEDIMAGE;
	int Image = -1;
	FTextureID Sprite;
	int MaxWidth = -1;
	int MaxHeight = -1;
	double ScaleX = 1.0;
	double ScaleY = 1.0;
	int Flags = 0;
	bool ApplyScale = false;
	SBarInfoCoordinate X;
	SBarInfoCoordinate Y;
	int Offset = 0x11;
	FTexture *Texture = nullptr;
	double Alpha = 1.0;

private:
	void ParseSource(FScanner &sc);
	void ParseFlags(FScanner &sc);
	// The icon of an item through the skip and alternate-icon flags.
	void SetItemTexture(AInventory *item);
};

class CommandDrawSwitchableImage : public CommandDrawImage
{
public:
	enum ConditionType
	{
		WEAPONSLOT = 0,
		INVULNERABILITY = 1,
		KEYSLOT = 2,
		ARMORTYPE = 3,
		INVENTORY = 4,
	};
	enum Operator
	{
		OP_EQ = 0,
		OP_LT = 1,
		OP_GT = 2,
		OP_LE = 3,
		OP_GE = 4,
		OP_NE = 5,
	};

	using CommandDrawImage::CommandDrawImage;

	void Parse(FScanner &sc, bool fullScreenOffsets) override;
	void Tick(const SBarInfoMainBlock *block, const DSBarInfo *statusBar, bool hudChanged) override;

	int Condition = INVENTORY;
	bool CompareTwo = false;
	int ConditionalImages[3] = {-1, -1, -1};
	int ConditionalValues[2] = {0, 0};
	int ConditionalOperators[2] = {OP_GT, OP_GT};
	FString ItemNames[2];
	FName ArmorTypes[2];
	FName KeyTypes[2];

private:
	// The condition's arguments after its keyword, into entry i.
	void ParseConditionArguments(FScanner &sc, int i);
	void ParseOperator(FScanner &sc, int i);
	bool Compare(int amount, int i) const;
	// 0 main, else 1 + the conditional image shown; from the two tests.
	static int Choose(bool first, bool second, bool compareTwo);
	bool ConditionHolds(const DSBarInfo *statusBar, int i) const;
};

class CommandDrawMugShot : public SBarInfoCommand
{
public:
	using SBarInfoCommand::SBarInfoCommand;

	void Draw(const SBarInfoMainBlock *block, const DSBarInfo *statusBar) override;
	void Parse(FScanner &sc, bool fullScreenOffsets) override;
	void Reset() override;

	FString DefaultFace;
	int Accuracy = 5;
	int Flags = 0;
	SBarInfoCoordinate X;
	SBarInfoCoordinate Y;
};

class CommandDrawShader : public SBarInfoCommand
{
public:
	// A black gradient as an alpha map: 2 x 256 texels vertical, 256 x 2
	// horizontal, each column one span over its whole height.
	class FBarShader : public FTexture
	{
	public:
		FBarShader(bool vertical, bool reverse);
		const uint8_t *GetColumn(unsigned int column, const Span **spans_out) override;
		const uint8_t *GetPixels() override { return Pixels; }
		void Unload() override {}

	private:
		uint8_t Pixels[512];
		Span DummySpan[2];
	};

	using SBarInfoCommand::SBarInfoCommand;

	void Draw(const SBarInfoMainBlock *block, const DSBarInfo *statusBar) override;
	void Parse(FScanner &sc, bool fullScreenOffsets) override;

	// (vertical, reverse) = (no, no), (no, yes), (yes, no), (yes, yes); made
	// while the scripts load, destroyed at exit in reverse order.
	static FBarShader *shaders[4];
	static void MakeShaders();

	bool Vertical = false;
	bool Reverse = false;
	int Width = 1;
	int Height = 1;
	SBarInfoCoordinate X;
	SBarInfoCoordinate Y;
};
