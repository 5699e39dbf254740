// Picture lists of the status bars.

#include "video/v_imagecollection.h"

#include "resourcefiles/w_wad.h"

FImageCollection::FImageCollection(const char **patchnames, int count)
{
	Add(patchnames, count);
}

void FImageCollection::Init(const char **patchnames, int count, int namespc)
{
	Uninit();
	Add(patchnames, count, namespc);
}

void FImageCollection::Add(const char **patchnames, int count, int namespc)
{
	for (int i = 0; i < count; i++)
	{
		// A name not found is still pushed as an invalid ID, so each index keeps matching its
		// position in patchnames.
		FTextureID picnum = TexMan.CheckForTexture(patchnames[i], namespc, TEXLOOKUP_TryAny);
		if (!picnum.isValid())
		{
			const int lumpnum = Wads.CheckNumForName(patchnames[i], namespc);
			if (lumpnum >= 0)
				picnum = TexMan.CreateTexture(lumpnum, namespc);
		}
		ImageMap.Push(picnum);
	}
}

void FImageCollection::Uninit()
{
	ImageMap.Clear();
}

FTexture *FImageCollection::operator[](int index) const
{
	// The unsigned cast turns a negative index into an out-of-range one.
	if (unsigned(index) >= ImageMap.Size())
		return nullptr;
	const FTextureID id = ImageMap[index];
	if (id.GetIndex() < 0 || id.GetIndex() >= TexMan.NumTextures())
		return nullptr;
	return TexMan(id);
}
