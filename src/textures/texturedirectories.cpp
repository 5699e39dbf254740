// The binary texture directories: the patch-name list PNAMES and the
// composite records of TEXTURE1 and TEXTURE2, read only inside their lumps.

#include <cstring>
#include <vector>

#include "console/c_console.h"
#include "resourcefiles/w_wad.h"
#include "textures/lumpbytes.h"
#include "textures/multipatchtexture.h"
#include "textures/textures.h"

namespace
{

// An 8-byte name field; 8 characters need no terminator.
FString ShortName(const uint8_t *field)
{
	char name[9] = {};
	memcpy(name, field, 8);
	return FString(name);
}

// A directory is in the standard layout only when every record looks like
// one; a single other record makes the whole directory compact.
bool IsCompactDirectory(const FLumpBytes &data, int count)
{
	for (int i = 0; i < count; i++)
	{
		const size_t record = data.Long(4 + 4 * size_t(i));
		if (data.Int16(record + 18) != 0 || data.Int16(record + 20) < 0)
			return true;
	}
	return false;
}

// False when the record's head, tail or patch entries pass the lump's end.
// A negative patch count is left to the record's own check.
bool RecordFits(const FLumpBytes &data, size_t record, bool compact)
{
	using MPT = FMultiPatchTexture;
	const size_t tail = compact ? MPT::COMPACT_TAIL : MPT::STANDARD_TAIL;
	const size_t fixed = MPT::RECORD_HEAD + tail;
	if (record > data.Size() || data.Size() - record < fixed)
		return false;
	const int count = data.Int16(record + (compact ? MPT::RECORD_HEAD : MPT::RECORD_HEAD + 4));
	if (count < 0)
		return true;
	const size_t entries = size_t(count) * (compact ? MPT::COMPACT_PATCH : MPT::STANDARD_PATCH);
	return data.Size() - record - fixed >= entries;
}

} // namespace

void FTextureManager::AddPatches(int lumpnum)
{
	FLumpBytes data(lumpnum);
	const int32_t count = data.ListCount();
	const size_t present = data.Size() >= 4 ? (data.Size() - 4) / 8 : 0;

	for (int32_t i = 0; i < count && size_t(i) < present; i++)
	{
		const FString name = ShortName(data.Bytes() + 4 + 8 * size_t(i));
		StartupProgress();
		if (name.Compare("-") == 0 || HasTextureOfType(name.GetChars(), TEXUSE_WallPatch))
			continue;
		if (strchr(name.GetChars(), '/') != nullptr && LookupFullPath(name.GetChars(), 0) >= 0)
			continue;
		const int lump = Wads.CheckNumForName(name.GetChars(), NAMESPACE_PATCHES);
		if (lump >= 0)
			CreateTexture(lump, TEXUSE_WallPatch);
	}
}

void FTextureManager::AddTexturesLumps(int lump1, int lump2, int patcheslump)
{
	const int firstdup = NumTextures();
	if (lump1 >= 0)
	{
		FLumpBytes data(lump1);
		AddTexturesLump(data.Bytes(), int(data.Size()), lump1, patcheslump, firstdup, true);
	}
	if (lump2 >= 0)
	{
		FLumpBytes data(lump2);
		AddTexturesLump(data.Bytes(), int(data.Size()), lump2, patcheslump, firstdup, false);
	}
}

void FTextureManager::AddTexturesLump(const void *lumpdata, int lumpsize, int deflumpnum, int patcheslump,
	int firstdup, bool texture1)
{
	FLumpBytes names(patcheslump);
	int32_t numpatches = names.ListCount();
	if (numpatches < 0)
	{
		Printf("Corrupt PNAMES lump found (negative amount of entries reported)");
		return;
	}
	const int present = int(names.Size() >= 4 ? (names.Size() - 4) / 8 : 0);
	if (numpatches > present)
	{
		Printf("PNAMES lump is shorter than required (%u entries reported but only %d bytes (%d entries) long\n",
			unsigned(numpatches), int(names.Size()), present);
		numpatches = present;
	}
	std::vector<FString> patchlookup;
	patchlookup.resize(size_t(numpatches));
	for (int i = 0; i < numpatches; i++)
		patchlookup[i] = ShortName(names.Bytes() + 4 + 8 * size_t(i));

	const FLumpBytes data(static_cast<const uint8_t *>(lumpdata), size_t(lumpsize));
	const int32_t count = data.ListCount();
	if (lumpsize < 4 || int64_t(lumpsize) < 4 + 4 * int64_t(count))
	{
		Printf("Texture directory is too short");
		return;
	}
	if (count <= 0)
		return;

	for (int i = 0; i < count; i++)
	{
		if (data.Long(4 + 4 * size_t(i)) > uint32_t(lumpsize))
		{
			Printf("Bad texture directory");
			return;
		}
	}
	const bool compact = IsCompactDirectory(data, count);

	for (int i = 0; i < count; i++)
	{
		const size_t record = data.Long(4 + 4 * size_t(i));
		if (!RecordFits(data, record, compact))
		{
			Printf("Bad texture directory");
			return;
		}
		const uint8_t *texdef = data.Bytes() + record;
		const bool first = texture1 && i == 0;
		if (first)
		{
			// Sizes that make no texture leave the null texture's size.
			const int width = data.Int16(record + 12), height = data.Int16(record + 14);
			auto *null = Textures.Size() > 0 ? dynamic_cast<FDummyTexture *>(Textures[0].Texture) : nullptr;
			if (null != nullptr && width > 0 && height > 0)
				null->SetSize(width, height);
		}
		if (HasTextureSince(ShortName(texdef).GetChars(), firstdup))
			continue;

		auto *tex = new FMultiPatchTexture(texdef, patchlookup.data(), numpatches, compact, deflumpnum);
		if (first && tex->UseType != TEXUSE_Null)
			tex->UseType = TEXUSE_FirstDefined;
		AddTexture(tex);
		StartupProgress();
	}
}
