// PNG images are not decoded yet: the probe refuses every lump, so the
// formats after it in the probe order get their turn.

#include "textures/textures.h"

FTexture *PNGTexture_TryCreate(FileReader &, int)
{
	return nullptr;
}
