#pragma once
// How a decal sees the side it sits on: the side's own face and the other,
// its left and right ends as seen from its face.

#include "maploader/r_defs.h"
#include "textures/textures.h"

inline bool DecalIsFrontSide(const side_t *wall)
{
	return wall->linedef->sidedef[0] == wall;
}

inline sector_t *DecalFrontSector(const side_t *wall)
{
	return DecalIsFrontSide(wall) ? wall->linedef->frontsector : wall->linedef->backsector;
}

inline sector_t *DecalBackSector(const side_t *wall)
{
	return DecalIsFrontSide(wall) ? wall->linedef->backsector : wall->linedef->frontsector;
}

inline vertex_t *DecalLeftVertex(const side_t *wall)
{
	return DecalIsFrontSide(wall) ? wall->linedef->v1 : wall->linedef->v2;
}

inline vertex_t *DecalRightVertex(const side_t *wall)
{
	return DecalIsFrontSide(wall) ? wall->linedef->v2 : wall->linedef->v1;
}

// The wall part's texture lies in the table, exists and takes decals.
inline bool DecalTextureUsable(FTextureID tex)
{
	const FTexture *texture = TexMan[tex];
	return texture != nullptr && !texture->NoDecals;
}
