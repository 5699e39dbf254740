#include "swrenderer/scene/r_canvastexture.h"

FCanvasTextureInfo *FCanvasTextureInfo::List;

void FCanvasTextureInfo::Mark()
{
	for (FCanvasTextureInfo *info = List; info != nullptr; info = info->Next)
		GC::Mark(info->Viewpoint);
}

// Entries are allocated by the canvas textures that register them and
// owned by the list.
void FCanvasTextureInfo::EmptyList()
{
	while (FCanvasTextureInfo *info = List)
	{
		List = info->Next;
		delete info;
	}
}

namespace
{

GC::FGCRootHook CanvasTextureRoots(GC::ROOT_CanvasTextures, FCanvasTextureInfo::Mark);

} // namespace
