// The texture registry: every texture by index, name chains of the hash,
// the lookup rules between use types, full-path textures, replacement, and
// the translations a drawn id goes through.

#include "textures/textures.h"

#include <cassert>
#include <cmath>
#include <cstring>

#include "console/c_console.h"
#include "console/c_cvars.h"
#include "core/m_alloc.h"
#include "core/superfasthash.h"
#include "resourcefiles/w_wad.h"
#include "video/mediaimports.h"

FTextureManager TexMan;

// Toggling the cvar changes what PalCheck returns, so the sky map is set up again to pick up or
// drop its substitute.
CUSTOM_CVAR(Bool, vid_nopalsubstitutions, false, CVF_ARCHIVE)
{
	// The sky may be drawn from a substitute.
	MediaImports.R_InitSkyMap();
}

namespace
{

// The link value of a lump that no probe accepts, so that it is probed once.
FTexture *const NotATexture = reinterpret_cast<FTexture *>(intptr_t(-1));

// The second character is read only when the first is '-', so a one-character name is never read
// past its terminator.
bool IsDash(const char *name)
{
	return name[0] == '-' && name[1] == 0;
}

} // namespace

// Ids 0 and -1 come back unchanged. Example with 10 textures: id 5 plus 3 gives 8, while id 5 plus
// 6 gives 11, which is not below 10, so the result is -1.
FTextureID FTextureID::operator+(int n) const
{
	if (texnum <= 0)
		return *this;
	int sum = texnum + n;
	return FTextureID(sum < TexMan.NumTextures() ? sum : -1);
}

// Every hash chain starts empty. SineTable spans one full turn in 2048 steps at amplitude 16384,
// so entry 512 is 16384 and entry 1536 is -16384.
FTextureManager::FTextureManager()
{
	for (int &head : HashHeads)
		head = HASH_END;
	for (int i = 0; i < 2048; i++)
		SineTable[i] = int16_t(16384 * std::sin(i * M_PI / 1024));
}

FTextureManager::~FTextureManager()
{
	DeleteAll();
}

// The textures are deleted before the build tile files are freed, because tile pixels point into
// those files. CountChanged runs straight after the clear so that compiled scripts reading the
// count see 0. Animation and switch blocks are released with M_Free and door frame arrays with
// delete[], matching how each was allocated.
void FTextureManager::DeleteAll()
{
	for (TextureHash &entry : Textures)
		delete entry.Texture;
	Textures.Clear();
	CountChanged();
	AnimTranslation.Clear();
	for (int &head : HashHeads)
		head = HASH_END;
	DefaultTexture.SetInvalid();
	FileFirstTexture.Clear();

	for (FAnimDef *anim : Animations)
		M_Free(anim);
	Animations.Clear();
	for (FSwitchDef *def : SwitchDefs)
		M_Free(def);
	SwitchDefs.Clear();
	for (FDoorAnimation &door : AnimatedDoors)
		delete[] door.FrameTextures;
	AnimatedDoors.Clear();
	for (uint8_t *file : BuildTileFiles)
		delete[] file;
	BuildTileFiles.Clear();
}

// Every slot is expected to hold a texture; only cached pixels are dropped, and the registry keeps
// its size and ids.
void FTextureManager::UnloadAll()
{
	for (TextureHash &entry : Textures)
	{
		assert(entry.Texture != nullptr);
		entry.Texture->Unload();
	}
}

// A named texture is pushed on the front of its bucket's chain, so Lookup meets the newest texture
// of a name first. An unnamed texture joins no chain and can be reached only by its id. Its
// AnimTranslation entry starts as its own index.
FTextureID FTextureManager::AddTexture(FTexture *texture)
{
	if (texture == nullptr)
		return FTextureID(-1);

	int index = int(Textures.Size());
	int hashnext = HASH_END;
	if (!texture->Name.IsEmpty())
	{
		uint32_t bucket = MakeKey(texture->Name.GetChars()) % HASH_SIZE;
		hashnext = HashHeads[bucket];
		HashHeads[bucket] = index;
	}
	Textures.Push({texture, hashnext});
	CountChanged();
	AnimTranslation.Push(index);
	texture->Id = FTextureID(index);
	return texture->Id;
}

// Lump -1 is rejected before any probe runs; a lump that no probe accepts gets a console message
// with its full path.
FTextureID FTextureManager::CreateTexture(int lumpnum, int usetype)
{
	if (lumpnum == -1)
		return FTextureID(-1);

	FTexture *tex = FTexture::CreateTexture(lumpnum, usetype);
	if (tex == nullptr)
	{
		Printf("\034IInvalid data encountered for texture %s\n", Wads.GetLumpFullPath(lumpnum).GetChars());
		return FTextureID(-1);
	}
	return AddTexture(tex);
}

// The slot's HashNext is untouched, so the new texture takes the old one's place in the hash chain
// along with its name, use type and id. An old texture that is kept loses its id so it no longer
// claims the slot.
void FTextureManager::ReplaceTexture(FTextureID id, FTexture *newtexture, bool free)
{
	unsigned int index = unsigned(id.GetIndex());
	if (index >= Textures.Size())
		return;

	FTexture *oldtexture = Textures[index].Texture;
	newtexture->Name = oldtexture->Name;
	newtexture->UseType = oldtexture->UseType;
	newtexture->Id = oldtexture->Id;
	Textures[index].Texture = newtexture;

	// A composite may still draw the old one as a part.
	if (free && !oldtexture->KeepAround)
		delete oldtexture;
	else
		oldtexture->Id.SetInvalid();
}

// Returns -1 for an empty name, 0 for "-", and otherwise whatever Lookup gives: -1, 0 or an index.
FTextureID FTextureManager::CheckForTexture(const char *name, int usetype, uint32_t flags)
{
	if (name == nullptr || name[0] == 0)
		return FTextureID(-1);
	if (IsDash(name))
		return FTextureID(0);
	return FTextureID(Lookup(name, usetype, flags));
}

FTexture *FTextureManager::FindTexture(const char *name, int usetype, uint32_t flags)
{
	if (name == nullptr || name[0] == 0 || IsDash(name))
		return nullptr;
	int index = Lookup(name, usetype, flags);
	// The test is index > 0, so a null-texture result (0) and a miss (-1) both give nullptr.
	return index > 0 ? Textures[index].Texture : nullptr;
}

// TryAny is always added, so any texture of the name is accepted; only a real miss prints and
// falls back to DefaultTexture.
FTextureID FTextureManager::GetTexture(const char *name, int usetype, uint32_t flags)
{
	if (name == nullptr || name[0] == 0 || IsDash(name))
		return FTextureID(0);
	int index = Lookup(name, usetype, flags | TEXLOOKUP_TryAny);
	if (index < 0)
	{
		Printf("Unknown texture: \"%s\"\n", name);
		return DefaultTexture;
	}
	return FTextureID(index);
}

// Walks the bucket newest first. With TEXUSE_Any the first name match decides. Otherwise an exact
// type, or Override when Overridable is set, wins at once, and for Wall a FirstDefined or Null
// match stops the search. Other matches become the candidate: the first one, replaced by a later
// one when it is a MiscPatch or Null. Example, asking Flat with TryAny where a newer MiscPatch and
// an older Wall share the name: the MiscPatch is taken first, then the Wall replaces it and is
// returned.
int FTextureManager::Lookup(const char *name, int usetype, uint32_t flags)
{
	int candidate = -1;
	for (int i = HashHeads[MakeKey(name) % HASH_SIZE]; i != HASH_END; i = Textures[i].HashNext)
	{
		const FTexture *tex = Textures[i].Texture;
		if (tex->Name.CompareNoCase(name) != 0)
			continue;
		const int type = tex->UseType;

		if (usetype == TEXUSE_Any)
		{
			switch (type)
			{
			case TEXUSE_FirstDefined:
				return (flags & TEXLOOKUP_ReturnFirst) ? i : 0;
			case TEXUSE_SkinGraphic:
				return (flags & TEXLOOKUP_AllowSkins) ? i : 0;
			case TEXUSE_Null:
				return 0;
			default:
				return i;
			}
		}
		if (type == usetype || ((flags & TEXLOOKUP_Overridable) && type == TEXUSE_Override))
			return i;
		if (usetype == TEXUSE_Wall)
		{
			if (type == TEXUSE_FirstDefined)
				return (flags & TEXLOOKUP_ReturnFirst) ? i : 0;
			if (type == TEXUSE_Null)
				return 0;
		}

		if (candidate == -1)
		{
			candidate = i;
			continue;
		}
		const int ctype = Textures[candidate].Texture->UseType;
		if ((ctype == TEXUSE_MiscPatch && type != TEXUSE_MiscPatch && type != TEXUSE_Null) || ctype == TEXUSE_Null)
			candidate = i;
	}

	// Without TryAny the candidate is discarded and only a full path can still match.
	if ((flags & TEXLOOKUP_TryAny) && candidate != -1)
	{
		const int ctype = Textures[candidate].Texture->UseType;
		if (ctype == TEXUSE_Null || (ctype == TEXUSE_FirstDefined && !(flags & TEXLOOKUP_ReturnFirst)))
			return 0;
		return candidate;
	}
	return LookupFullPath(name, flags);
}

// Only names containing '/' are tried. The lump's linked texture caches the result, and
// NotATexture records a failed probe so the lump is not probed again. The new texture has an empty
// name and so joins no hash chain; later lookups reach it through the link.
int FTextureManager::LookupFullPath(const char *name, uint32_t flags)
{
	if ((flags & TEXLOOKUP_ShortNameOnly) || strchr(name, '/') == nullptr)
		return -1;
	int lump = Wads.CheckNumForFullName(name);
	if (lump < 0)
		return -1;

	FTexture *tex = Wads.GetLinkedTexture(lump);
	if (tex == NotATexture)
		return -1;
	if (tex != nullptr)
		return tex->Id.GetIndex();
	if (flags & TEXLOOKUP_NoCreate)
		return -1;

	tex = FTexture::CreateTexture("", lump, TEXUSE_Override);
	if (tex == nullptr)
	{
		Wads.SetLinkedTexture(lump, NotATexture);
		return -1;
	}
	Wads.SetLinkedTexture(lump, tex);
	return AddTexture(tex).GetIndex();
}

// The list is appended to, not cleared, and the return value counts earlier entries too. Null
// entries are skipped, and unless listall is set only the first, newest, texture of each use type
// already missing from the list is added.
int FTextureManager::ListTextures(const char *name, TArray<FTextureID> &list, bool listall)
{
	if (name == nullptr || name[0] == 0 || IsDash(name))
		return 0;

	for (int i = HashHeads[MakeKey(name) % HASH_SIZE]; i != HASH_END; i = Textures[i].HashNext)
	{
		const FTexture *tex = Textures[i].Texture;
		if (tex->Name.CompareNoCase(name) != 0 || tex->UseType == TEXUSE_Null)
			continue;
		bool sametype = false;
		for (FTextureID id : list)
		{
			FTexture *other = (*this)[id];
			if (other != nullptr && other->UseType == tex->UseType)
			{
				sametype = true;
				break;
			}
		}
		if (listall || !sametype)
			list.Push(FTextureID(i));
	}
	return int(list.Size());
}

// The index is checked against the registry. AnimTranslation then gives the current animation
// frame, and PalCheck is applied to that frame rather than to the id that was asked for.
FTexture *FTextureManager::operator()(FTextureID id, bool palcheck)
{
	unsigned int index = unsigned(id.GetIndex());
	if (index >= Textures.Size())
		return nullptr;
	FTextureID drawn(AnimTranslation[index]);
	if (palcheck)
		drawn = PalCheck(drawn);
	return Textures[drawn.GetIndex()].Texture;
}

FTextureID FTextureManager::PalCheck(FTextureID id)
{
	if (vid_nopalsubstitutions)
		return id;
	const int *substitute = PalSubstitutes.CheckKey(id.GetIndex());
	// A stored substitute of 0 counts as none.
	return substitute != nullptr && *substitute != 0 ? FTextureID(*substitute) : id;
}

// Both textures must share a use type and fall in one file's range [FileFirstTexture[k],
// FileFirstTexture[k+1]). Example with {1, 40, 90}: ids 10 and 35 match, but 35 and 45 do not. Ids
// at or above the last entry never match, and negative ids become huge when cast and fail the size
// check.
bool FTextureManager::AreTexturesCompatible(FTextureID a, FTextureID b)
{
	unsigned int i = unsigned(a.GetIndex()), j = unsigned(b.GetIndex());
	if (i >= Textures.Size() || j >= Textures.Size())
		return false;
	const FTexture *ta = Textures[i].Texture, *tb = Textures[j].Texture;
	if (ta == nullptr || tb == nullptr || ta->UseType != tb->UseType)
		return false;
	for (unsigned int k = 0; k + 1 < FileFirstTexture.Size(); k++)
	{
		unsigned int first = unsigned(FileFirstTexture[k]), next = unsigned(FileFirstTexture[k + 1]);
		if (i >= first && i < next && j >= first && j < next)
			return true;
	}
	return false;
}
