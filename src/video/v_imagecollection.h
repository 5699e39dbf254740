#pragma once
// A list of pictures looked up once by name, for the status bars.

#include "core/tarray.h"
#include "textures/textures.h"

class FImageCollection
{
public:
	FImageCollection() = default;
	FImageCollection(const char **patchnames, int count);

	// Empties the collection, then adds the names.
	void Init(const char **patchnames, int count, int namespc = 0);
	// Looks up each name as a texture of the namespace's use, else as a lump
	// of the namespace made into one.
	void Add(const char **patchnames, int count, int namespc = 0);
	void Uninit();

	// The picture as currently animated; null for an index outside the
	// list or a name that was not found.
	FTexture *operator[](int index) const;

protected:
	TArray<FTextureID> ImageMap;
};
