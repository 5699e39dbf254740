#pragma once
// The texture registry: every texture by index, found by name and use type.

#include <cstdint>

#include "core/name.h"
#include "core/tarray.h"

// What a texture is used as.
enum ETextureType : uint8_t
{
	TEX_Any = 0,       // matches every use in a lookup
	TEX_Wall = 1,
	TEX_Flat = 2,
	TEX_Sprite = 3,
	TEX_WallPatch = 4,
	TEX_Build = 5,
	TEX_SkinSprite = 6,
	TEX_Decal = 7,
	TEX_MiscPatch = 8,
	TEX_FontChar = 9,
	TEX_Override = 10,
	TEX_Autopage = 11,
	TEX_SkinGraphic = 12,
	TEX_Null = 13,
	TEX_FirstDefined = 14,
};

// A texture's index in the registry. Negative ids are invalid (no texture
// was asked for), 0 is the null texture (asked for and empty).
class FTextureID
{
public:
	constexpr FTextureID() = default;
	constexpr explicit FTextureID(int num) : texnum(num) {}

	bool isNull() const { return texnum == 0; }
	bool isValid() const { return texnum > 0; }
	bool Exists() const { return texnum >= 0; }
	void SetInvalid() { texnum = -1; }
	void SetNull() { texnum = 0; }
	int GetIndex() const { return texnum; }

	bool operator==(const FTextureID &other) const { return texnum == other.texnum; }

private:
	int texnum = -1;
};

class FTexture
{
public:
	FTexture(FName name, uint8_t usetype, int sourcelump = -1) : Name(name), SourceLump(sourcelump), UseType(usetype) {}

	FName Name;
	int SourceLump;   // the lump the texture was made from; -1 none
	uint8_t UseType;  // an ETextureType
	uint16_t Width = 0, Height = 0; // in pixels
};

class FTextureManager
{
public:
	FTextureManager();
	~FTextureManager();
	FTextureManager(const FTextureManager &) = delete;
	FTextureManager &operator=(const FTextureManager &) = delete;

	// The id of the texture of that name and use type; not above 0 when
	// there is none.
	FTextureID CheckForTexture(const char *name, int usetype, unsigned flags = 0);
	// As CheckForTexture, but 0 for a null or empty name or "-", and the
	// default texture, with a message, for a name that is not found.
	FTextureID GetTexture(const char *name, int usetype, unsigned flags = 0);

	// Takes ownership of the texture.
	FTextureID AddTexture(FTexture *texture);
	// Null for an index outside the table.
	FTexture *ByIndex(int index) const;
	int NumTextures() const { return int(Textures.Size()); }
	// Deletes every texture but the null texture at index 0.
	void DeleteAll();
	// Builds the registry from the loaded game data.
	void Init();

	FTextureID DefaultTexture;

private:
	TArray<FTexture *> Textures;
};

extern FTextureManager TexMan;
