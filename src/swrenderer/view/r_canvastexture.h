#pragma once
// Camera textures: textures that show the view of an actor. The records are
// kept in a list, each owned by it, naming the texture, the actor it shows
// and the field of view.

#include "objects/dobject.h"
#include "textures/textures.h"

class AActor;
class FCanvasTexture;
class FSerializer;

struct FCanvasTextureInfo
{
	FCanvasTextureInfo *next = nullptr;
	TGCPtr<AActor> viewpoint;
	FCanvasTexture *texture = nullptr;
	FTextureID textureId;
	int fov = 0;

	// The camera textures in use.
	static FCanvasTextureInfo *List;

	// Shows the viewpoint's view in the camera texture with that id, with
	// that field of view in degrees.
	static void Add(AActor *viewpoint, FTextureID picnum, int fov);
	// Renders every camera texture that is looked at.
	static void UpdateAll();
	// Unloads every camera texture and deletes every record; the level is
	// going away.
	static void EmptyList();
	// Writes or reads the list under "canvastextures".
	static void Serialize(FSerializer &arc);
	// Marks the viewpoint of every camera texture in use.
	static void Mark();
};
