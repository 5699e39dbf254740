#pragma once
// Textures: the base of every image the engine draws, the format probes
// that turn a lump into the right kind, and the registry that owns them all
// and finds them by name and use type.

#include <cstdint>

#include "core/fstring.h"
#include "core/name.h"
#include "core/noinit.h"
#include "core/numconv.h"
#include "core/tarray.h"
#include "core/palentry.h"

class FileReader;
class FBitmap;
struct FCopyInfo;
class FNativeTexture;
class FRemapTable;

// What a texture is for. Stored in a byte; the values are fixed because
// scripts and savegames carry them.
enum ETexUseType : uint8_t
{
	TEXUSE_Any = 0,
	TEXUSE_Wall = 1,
	TEXUSE_Flat = 2,
	TEXUSE_Sprite = 3,
	TEXUSE_WallPatch = 4,
	TEXUSE_BuildTile = 5,
	TEXUSE_SkinSprite = 6,
	TEXUSE_Decal = 7,
	TEXUSE_MiscPatch = 8,
	TEXUSE_FontChar = 9,
	TEXUSE_Override = 10,
	// 11 is neither produced nor asked for.
	TEXUSE_SkinGraphic = 12,
	TEXUSE_Null = 13,
	TEXUSE_FirstDefined = 14,
};

// Flags of the name lookups.
enum : uint32_t
{
	TEXLOOKUP_TryAny = 1,
	TEXLOOKUP_Overridable = 2,
	TEXLOOKUP_ReturnFirst = 4,
	TEXLOOKUP_AllowSkins = 8,
	TEXLOOKUP_ShortNameOnly = 0x10,
	TEXLOOKUP_NoCreate = 0x20,
};

enum FTextureFormat : uint32_t
{
	TEXFMT_Paletted = 0,
	TEXFMT_Gray = 1,
	TEXFMT_RGB = 2,
};

// A texture's index in the registry: 0 is the null texture, -1 no texture.
class FTextureID
{
public:
	constexpr FTextureID() : texnum(-1) {}
	explicit FTextureID(ENoInit) {}
	constexpr explicit FTextureID(int num) : texnum(num) {}

	bool isNull() const { return texnum == 0; }
	bool isValid() const { return texnum > 0; }
	bool Exists() const { return texnum >= 0; }
	void SetInvalid() { texnum = -1; }
	void SetNull() { texnum = 0; }
	int GetIndex() const { return texnum; }

	bool operator==(const FTextureID &other) const { return texnum == other.texnum; }
	// The id n textures on; -1 past the registry's end. Ids that name no
	// texture stay as they are.
	FTextureID operator+(int n) const;

private:
	int texnum;
};

class FTexture
{
public:
	// One run of opaque pixels in a column; a column's runs end with a
	// Length of 0.
	struct Span
	{
		uint16_t Top;
		uint16_t Length;
	};

	// Null name: the lump's short name, or empty without a lump.
	explicit FTexture(const char *name = nullptr, int lumpnum = -1);
	virtual ~FTexture();
	FTexture(const FTexture &) = delete;
	FTexture &operator=(const FTexture &) = delete;

	// Height pixels of the column; a column at or beyond Width wraps.
	virtual const uint8_t *GetColumn(unsigned int column, const Span **spans_out) = 0;
	// All pixels, column by column: pixel (x, y) at x * Height + y.
	virtual const uint8_t *GetPixels() = 0;
	virtual int CopyTrueColorPixels(FBitmap *bmp, int x, int y, int rotate = 0, FCopyInfo *inf = nullptr);
	// As CopyTrueColorPixels, through the translation's own colours.
	int CopyTrueColorTranslated(FBitmap *bmp, int x, int y, int rotate, FRemapTable *remap, FCopyInfo *inf = nullptr);
	virtual bool UseBasePalette();
	virtual int GetSourceLump();
	virtual FTexture *GetRedirect(bool wantwarped);
	virtual FTexture *GetRawTexture();
	// Frees the cached pixels; they are made again on the next request.
	virtual void Unload() = 0;
	virtual FTextureFormat GetFormat();
	virtual void FillBuffer(uint8_t *buffer, int pitch, int height, FTextureFormat fmt);
	virtual void ResolvePatches();
	virtual void SetFrontSkyLayer();
	virtual bool CheckModified();
	virtual void HackHack(int newheight);

	void CalcBitSize();
	// Takes the size, offsets, bit sizes and scale of a texture this one
	// shows in another form.
	void CopySize(const FTexture *source);
	// The size drawn on screen; a size not above 0 keeps that axis's scale.
	void SetScaledSize(int w, int h);
	// One allocation: Width column pointers, then the columns' span arrays.
	Span **CreateSpans(const uint8_t *pixels) const;
	static void FreeSpans(Span **spans);
	// Copies the opaque pixels into a column-major block of dwidth columns
	// of dheight bytes, oriented by rotate and clipped to the block.
	void CopyToBlock(uint8_t *dest, int dwidth, int dheight, int x, int y, int rotate = 0,
		const uint8_t *translation = nullptr);
	// The average colour of the top rows, or of the bottom ones.
	PalEntry GetSkyCapColor(bool bottom);
	FNativeTexture *GetNative(bool wrapping);
	void KillNative();

	// Sizes and offsets as drawn: the value over the scale, rounded half up.
	int GetScaledWidth() const { return RoundScaled(Width, ScaleX); }
	int GetScaledHeight() const { return RoundScaled(Height, ScaleY); }
	int GetScaledLeftOffset() const { return RoundScaled(OffsetX, ScaleX); }
	int GetScaledTopOffset() const { return RoundScaled(OffsetY, ScaleY); }
	double GetScaledWidthDouble() const { return Width / ScaleX; }
	double GetScaledHeightDouble() const { return Height / ScaleY; }

	static void FlipSquareBlock(uint8_t *block, int x, int y);
	static void FlipSquareBlockRemap(uint8_t *block, int x, int y, const uint8_t *remap);
	static void FlipNonSquareBlock(uint8_t *dst, const uint8_t *src, int x, int y, int srcpitch);
	static void FlipNonSquareBlockRemap(uint8_t *dst, const uint8_t *src, int x, int y, int srcpitch,
		const uint8_t *remap);

	// Offers the lump to the format probes; null when none accepts it.
	static FTexture *CreateTexture(int lumpnum, int usetype);
	// The same, then the name (upper-cased) when one is given.
	static FTexture *CreateTexture(const char *name, int lumpnum, int usetype);
	static void InitGrayMap();

	// Entry i: the palette colour nearest to grey (i, i, i).
	static uint8_t GrayMap[256];

	int16_t OffsetX = 0;
	int16_t OffsetY = 0;
	uint8_t WidthBits = 0;
	uint8_t HeightBits = 0;
	double ScaleX = 1.0;
	double ScaleY = 1.0;
	int32_t SourceLump;
	FTextureID Id;
	FString Name;
	uint8_t UseType = TEXUSE_Any;

	uint8_t NoDecals : 1;
	uint8_t KeepColorZero : 1;
	uint8_t WorldPanning : 1;
	uint8_t Masked : 1;
	uint8_t AlphaOnly : 1;
	uint8_t HasCanvas : 1;
	uint8_t WarpKind : 2;

	uint8_t Complex : 1;
	uint8_t CompositeKind : 2;
	uint8_t KeepAround : 1;

	// The SpriteFrames entry whose rotations this picture turns by, or
	// NoRotations. Wider than the frame table's 16-bit ancestors, so that
	// a table of more than 65,535 frames does not wrap onto other sprites.
	static constexpr uint32_t NoRotations = 0xFFFFFFFF;
	uint32_t Rotations = NoRotations;
	int16_t SkyOffset = 0;
	uint16_t Width = 0;
	uint16_t Height = 0;
	uint16_t WidthMask = 0;
	FNativeTexture *Native = nullptr; // owned
	bool SkyColorsDone = false;
	PalEntry FloorSkyColor = {};
	PalEntry CeilingSkyColor = {};

protected:
	// A column index at or beyond Width, brought back into the texture.
	unsigned int WrapColumn(unsigned int column) const
	{
		if (column < Width)
			return column;
		return Width == WidthMask + 1 ? column & WidthMask : column % Width;
	}

private:
	static double ScaleFor(int size, int scaled);
	static int RoundScaled(double value, double scale)
	{
		// A tiny scale gives a size beyond int: it stays the largest one.
		int t = SaturateToInt32(2 * value / scale);
		return (t >> 1) + (t & 1);
	}
};

// Texture 0: the size of a wall texture and no pixels.
class FDummyTexture : public FTexture
{
public:
	FDummyTexture();
	const uint8_t *GetColumn(unsigned int, const Span **spans_out) override;
	const uint8_t *GetPixels() override { return nullptr; }
	void Unload() override {}
	void SetSize(int width, int height);
};

// The format probes, in the order CreateTexture tries them. Each positions
// the reader itself and returns null, printing nothing, for another format.
FTexture *IMGYTexture_TryCreate(FileReader &file, int lumpnum);
FTexture *PNGTexture_TryCreate(FileReader &file, int lumpnum);
FTexture *JPEGTexture_TryCreate(FileReader &file, int lumpnum);
FTexture *DDSTexture_TryCreate(FileReader &file, int lumpnum);
FTexture *PCXTexture_TryCreate(FileReader &file, int lumpnum);
FTexture *TGATexture_TryCreate(FileReader &file, int lumpnum);
FTexture *RawPageTexture_TryCreate(FileReader &file, int lumpnum);
FTexture *FlatTexture_TryCreate(FileReader &file, int lumpnum);
FTexture *PatchTexture_TryCreate(FileReader &file, int lumpnum);
FTexture *EmptyTexture_TryCreate(FileReader &file, int lumpnum);
FTexture *AutomapTexture_TryCreate(FileReader &file, int lumpnum);

// The picture of a PNG file outside the lump directory (a savegame's): the
// handle's reader must stay open while the texture lives.
struct PNGHandle;
FTexture *PNGTexture_CreateFromFile(PNGHandle *png, const FString &filename);

// One animation: a head and its frames in one block of M_Malloc. A range
// animation has one frame that times every texture of the range.
struct FAnimDef
{
	struct FAnimFrame
	{
		uint32_t MinDuration;    // milliseconds
		uint32_t RandomDuration; // milliseconds; 0: no random part
		FTextureID Texture;
	};

	enum
	{
		ANIM_Forward,
		ANIM_Backward,
		ANIM_OscillateUp,
		ANIM_OscillateDown,
		ANIM_Random,
	};

	// Schedules the next frame change after the current frame's duration.
	void SetSwitchTime(uint32_t mstime);

	FTextureID FirstTexture;
	uint16_t FrameCount;
	uint16_t CurrentFrame;
	uint8_t Kind;
	bool PerFrameTextures;
	uint32_t NextSwitchTime; // 0: not started
	FAnimFrame Frames[];
};

// One state of a switch, its frames in the same block of M_Malloc.
struct FSwitchDef
{
	struct frame
	{
		uint16_t MinTics;
		uint16_t RandomTics; // 0: no random part
		FTextureID Texture;
	};

	FTextureID KeyTexture; // -1: superseded by a later definition
	FSwitchDef *Partner;
	uint16_t FrameCount;
	bool IsQuestPanel;
	int Sound; // sound id; 0 = none
	frame Frames[];
};

struct FDoorAnimation
{
	FTextureID DoorTexture;
	FTextureID *FrameTextures; // array new, owned
	int FrameCount;
	FName OpenSound;
	FName CloseSound;
};

class FSerializer;
// Saves a door by its texture (0 for none); reading finds the first door of
// that texture again.
FSerializer &Serialize(FSerializer &arc, const char *key, FDoorAnimation *&value, FDoorAnimation **defval);

class FScanner;

class FTextureManager
{
public:
	FTextureManager();
	~FTextureManager();
	FTextureManager(const FTextureManager &) = delete;
	FTextureManager &operator=(const FTextureManager &) = delete;

	// Null outside the table.
	FTexture *operator[](FTextureID id) const
	{
		unsigned int index = unsigned(id.GetIndex());
		return index < Textures.Size() ? Textures[index].Texture : nullptr;
	}
	// The texture drawn for the id: through the animations and, with
	// palcheck, the paletted substitutes.
	FTexture *operator()(FTextureID id, bool palcheck = false);
	FTextureID PalCheck(FTextureID id);

	FTextureID CheckForTexture(const char *name, int usetype, uint32_t flags = TEXLOOKUP_TryAny);
	FTexture *FindTexture(const char *name, int usetype = TEXUSE_MiscPatch, uint32_t flags = TEXLOOKUP_TryAny);
	FTextureID GetTexture(const char *name, int usetype, uint32_t flags = 0);
	int ListTextures(const char *name, TArray<FTextureID> &list, bool listall = false);

	// Takes ownership.
	FTextureID AddTexture(FTexture *texture);
	FTextureID CreateTexture(int lumpnum, int usetype = TEXUSE_Any);
	void ReplaceTexture(FTextureID id, FTexture *newtexture, bool free);
	bool AreTexturesCompatible(FTextureID a, FTextureID b);

	// Empties the registry and fills it again from the loaded files.
	void Init();
	void AddTexturesForWad(int wadnum);
	// Regroups the textures of one file by use type.
	void SortTexturesByType(int start, int end);
	void InitPalettedVersions();
	// How many textures Init will make, for the start-up progress.
	int GuesstimateNumTextures();

	// The binary directories: patch names, then the composite records read
	// against them (-1 for an absent lump).
	void AddPatches(int lumpnum);
	void AddTexturesLumps(int lump1, int lump2, int patcheslump);
	void AddTexturesLump(const void *lumpdata, int lumpsize, int deflumpnum, int patcheslump, int firstdup,
		bool texture1);

	// Text definitions of one file, and its hires replacements.
	void LoadTextureDefs(int wadnum, const char *lumpname);
	void ParseXTexture(FScanner &sc, int usetype);
	void AddHiresTextures(int wadnum);
	// Advances the texture animations to the millisecond time.
	void UpdateAnimations(uint32_t mstime);

	// Animation definitions, read at the end of the registry's build.
	void InitAnimated();
	void InitAnimDefs();
	void FixAnimations();
	FAnimDef *AddSimpleAnim(FTextureID picnum, int animcount, uint32_t speedmin, uint32_t speedrange = 0);
	FAnimDef *AddComplexAnim(FTextureID picnum, const TArray<FAnimDef::FAnimFrame> &frames);
	FAnimDef *AddAnim(FAnimDef *anim);
	void SetTranslation(FTextureID fromtexnum, FTextureID totexnum);

	// Build tile files: loaded whole and kept, since their tiles' pixels
	// point into them.
	int CountBuildTiles();
	static int CountTiles(const uint8_t *tiles);
	void InitBuildTiles();
	void AddTiles(uint8_t *tiles);

	// Switches and animated doors.
	void InitSwitchList();
	void ProcessSwitchDef(FScanner &sc);
	FSwitchDef *ParseSwitchDef(FScanner &sc, bool ignoreBad);
	void AddSwitchPair(FSwitchDef *on, FSwitchDef *off);
	FSwitchDef *FindSwitch(FTextureID texture);
	void ParseAnimatedDoor(FScanner &sc);
	FDoorAnimation *FindAnimatedDoor(FTextureID picnum);

	void UnloadAll();
	void DeleteAll();

	int NumTextures() const { return int(Textures.Size()); }
	// The count as a 32-bit value at one address for the life of the
	// process: compiled scripts range-check texture ids by loading it.
	const uint32_t *NumTexturesAddress() const { return &TextureCount; }

	enum
	{
		HASH_END = -1,
		HASH_SIZE = 1027,
	};

	struct TextureHash
	{
		FTexture *Texture; // owned
		int HashNext;
	};

	TArray<TextureHash> Textures;
	TArray<int> AnimTranslation;
	int HashHeads[HASH_SIZE];
	FTextureID DefaultTexture;
	TArray<int> FileFirstTexture;
	TMap<int, int> PalSubstitutes;
	TArray<FAnimDef *> Animations;
	TArray<FSwitchDef *> SwitchDefs;
	TArray<FDoorAnimation> AnimatedDoors;
	TArray<uint8_t *> BuildTileFiles; // array new, owned
	int16_t SineTable[2048];

private:
	void ParseAnimDefsLump(int lump);
	void ParseAnim(FScanner &sc, int usetype);
	FAnimDef *ParseRangeAnim(FScanner &sc, FTextureID picnum, int usetype, bool missing);
	void ParsePicAnim(FScanner &sc, FTextureID picnum, int usetype, bool missing, TArray<FAnimDef::FAnimFrame> &frames);
	FTextureID ParseFramenum(FScanner &sc, FTextureID basepicnum, int usetype, bool allowMissing);
	void ParseTime(FScanner &sc, uint32_t &min, uint32_t &max);
	void ParseWarp(FScanner &sc);
	void ParseCameraTexture(FScanner &sc);
	void ParseSkyOffset(FScanner &sc);

	// The lookup behind CheckForTexture, FindTexture and GetTexture, for a
	// name that is neither empty nor "-".
	int Lookup(const char *name, int usetype, uint32_t flags);
	int LookupFullPath(const char *name, uint32_t flags);
	bool HasTextureOfType(const char *name, int usetype) const;
	// A texture of the name at or above the index.
	bool HasTextureSince(const char *name, int first) const;
	static void StartupProgress();

	void ParseRemap(FScanner &sc);
	void ParseDefine(FScanner &sc);
	// The lump as a replacement of the texture, at its drawn size.
	void ReplaceWithLump(FTextureID id, int lumpnum);
	void AddTexturesOfNamespace(int wadnum, int space, int usetype);
	void AddLooseGraphics(int wadnum);
	void AddPotentialFlats(int wadnum);
	void AddBinaryDirectories(int wadnum);
	void CountChanged() { TextureCount = Textures.Size(); }

	uint32_t TextureCount = 0;
};

extern FTextureManager TexMan;
