#pragma once
// Composite textures: a named rectangle onto which parts (patches, sprites,
// graphics) are pasted, from the binary texture directories or from text
// definitions.

#include <cstddef>
#include <cstdint>

#include "core/sc_man.h"
#include "textures/imagetexture.h"

class FRemapTable;

class FMultiPatchTexture : public FImageTexture
{
public:
	// A record of a binary directory; the caller has checked that the
	// record's head, tail and patch entries lie inside the lump.
	FMultiPatchTexture(const uint8_t *texdef, const FString *patchlookup, int maxpatchnum, bool compact,
		int deflumpnum);
	// A text definition: the scanner stands after the kind word.
	FMultiPatchTexture(FScanner &sc, int usetype);
	~FMultiPatchTexture() override;

	const uint8_t *GetColumn(unsigned int column, const Span **spans_out) override;
	const uint8_t *GetPixels() override;
	int CopyTrueColorPixels(FBitmap *bmp, int x, int y, int rotate = 0, FCopyInfo *inf = nullptr) override;
	bool UseBasePalette() override;
	int GetSourceLump() override { return DefinitionLump; }
	FTexture *GetRedirect(bool wantwarped) override;
	FTexture *GetRawTexture() override;
	FTextureFormat GetFormat() override;
	void ResolvePatches() override;
	void SetFrontSkyLayer() override;

	// The 8-bit map of a blend code, or null; colourise and tint maps are
	// made in work (256 bytes).
	static const uint8_t *GetBlendMap(PalEntry blend, uint8_t *work);

	// Byte sizes of the binary record layouts.
	static constexpr size_t RECORD_HEAD = 16;
	static constexpr size_t STANDARD_TAIL = 6, STANDARD_PATCH = 10;
	static constexpr size_t COMPACT_TAIL = 2, COMPACT_PATCH = 6;

	struct TexPart
	{
		FRemapTable *Translation = nullptr; // owned
		FTexture *Texture = nullptr;
		PalEntry Blend = {0, 0, 0, 0};
		int32_t Alpha = 0x10000; // 16.16
		int16_t OriginX = 0;
		int16_t OriginY = 0;
		uint8_t Rotate = 0;
		uint8_t Op = 0;
	};

	struct TexInit
	{
		FString TexName;
		int UseType = TEXUSE_Null;
		bool Silent = false;
		bool HasLine = false;
		bool UseOffsets = false;
		FScriptPosition Position{FString(), 0};
	};

	int DefinitionLump = -1;
	int NumParts = 0;
	TexPart *Parts = nullptr; // array new, owned
	TexInit *Inits = nullptr; // array new, owned; gone once resolved
	bool Redirect = false;

protected:
	void MakeTexture() override;

private:
	void CheckForHacks();
	void ParsePatch(FScanner &sc, TexPart &part, TexInit &init);
	// Sizes not above 0 leave a 1 x 1 texture of no use.
	void CheckDimensions(int width, int height);
	void ReportPart(const TexInit &init, const char *format, const char *first, const char *second = nullptr);
	FTexture *FindOlderPart(const char *name);
	bool LeadsBackHere(FTexture *part) const;
	// The parts' true-colour copy at (x, y) of the bitmap, clipped to the
	// composite's rectangle.
	int CopyPartsTrueColor(FBitmap *bmp, int x, int y, FCopyInfo *inf);
};
