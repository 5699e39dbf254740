#pragma once
// Camera textures: textures that show the view of an actor.

#include "objects/dobject.h"

class AActor;

struct FCanvasTextureInfo
{
	TGCPtr<AActor> Viewpoint;
	FCanvasTextureInfo *Next = nullptr;

	// The camera textures in use.
	static FCanvasTextureInfo *List;
	// Marks the viewpoint of every camera texture in use.
	static void Mark();
	// Deletes every entry; the level is going away.
	static void EmptyList();
};
