// The texture registry. Index 0 is the null texture, so that the id 0 means
// "no texture" everywhere.

#include "textures/textures.h"

#include <cstring>

#include "console/c_console.h"

FTextureManager TexMan;

FTextureManager::FTextureManager()
{
	Textures.Push(new FTexture(NAME_None, TEX_Null));
	DefaultTexture.SetNull();
}

// No texture format is read from the game data yet: a new start begins with
// the null texture alone.
void FTextureManager::Init()
{
	DeleteAll();
}

FTextureManager::~FTextureManager()
{
	DeleteAll();
	delete Textures[0];
}

void FTextureManager::DeleteAll()
{
	for (unsigned i = 1; i < Textures.Size(); i++)
		delete Textures[i];
	Textures.Resize(1);
	DefaultTexture.SetNull();
}

FTextureID FTextureManager::AddTexture(FTexture *texture)
{
	return FTextureID(int(Textures.Push(texture)));
}

FTexture *FTextureManager::ByIndex(int index) const
{
	if (index < 0 || unsigned(index) >= Textures.Size())
		return nullptr;
	return Textures[index];
}

FTextureID FTextureManager::CheckForTexture(const char *name, int usetype, unsigned)
{
	if (name == nullptr || *name == 0)
		return FTextureID(-1);
	// Names compare without case; a name no texture has is no name yet.
	FName fname(name, true);
	if (fname == NAME_None)
		return FTextureID(-1);
	for (unsigned i = 1; i < Textures.Size(); i++)
	{
		FTexture *tex = Textures[i];
		if (tex->Name == fname && (usetype == TEX_Any || tex->UseType == usetype))
			return FTextureID(int(i));
	}
	return FTextureID(-1);
}

FTextureID FTextureManager::GetTexture(const char *name, int usetype, unsigned flags)
{
	if (name == nullptr || name[0] == 0 || (name[0] == '-' && name[1] == 0))
		return FTextureID(0);

	FTextureID texnum = CheckForTexture(name, usetype, flags);
	if (!texnum.isValid())
	{
		Printf("Unknown texture: \"%s\"\n", name);
		return DefaultTexture;
	}
	return texnum;
}
