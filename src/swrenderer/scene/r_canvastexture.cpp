#include "swrenderer/scene/r_canvastexture.h"

FCanvasTextureInfo *FCanvasTextureInfo::List;

void FCanvasTextureInfo::Mark()
{
	for (FCanvasTextureInfo *info = List; info != nullptr; info = info->Next)
		GC::Mark(info->Viewpoint);
}

namespace
{

GC::FGCRootHook CanvasTextureRoots(GC::ROOT_CanvasTextures, FCanvasTextureInfo::Mark);

} // namespace
