/*
 * Keeps the global singly linked list of camera-texture records, with at most one record per
 * canvas texture. Add creates a record or points an existing one at a new camera, and loading a
 * save rebuilds the list through the same call. Each frame the list's textures that ask for an
 * update are rendered from their viewpoints. The collector is told about every viewpoint, and at
 * level end the textures are unloaded and the records freed.
 */
#include "swrenderer/view/r_canvastexture.h"

#include "console/c_console.h"
#include "objects/serializer.h"
#include "playsim/actor.h"
#include "swrenderer/view/r_renderer.h"
#include "textures/canvastexture.h"

FCanvasTextureInfo *FCanvasTextureInfo::List;

void FCanvasTextureInfo::Add(AActor *viewpoint, FTextureID picnum, int fov)
{
	if (!picnum.isValid())
		return;
	FTexture *tex = TexMan[picnum];
	// A null texture or one without a canvas is refused with a console message. The name printed
	// is empty when the texture is null.
	if (tex == nullptr || !tex->HasCanvas)
	{
		Printf("%s is not a valid target for a camera\n", tex != nullptr ? tex->Name.GetChars() : "");
		return;
	}
	// The downcast rests on the HasCanvas check above.
	auto *canvas = static_cast<FCanvasTexture *>(tex);

	// An existing record for this texture is retargeted in place, so a texture never gets a second
	// record.
	for (FCanvasTextureInfo *probe = List; probe != nullptr; probe = probe->next)
	{
		if (probe->texture != canvas)
			continue;
		// Reading a viewpoint that is being destroyed clears it.
		AActor *current = probe->viewpoint;
		// Only a real change of camera or field of view sets FirstUpdate. Re-adding the same pair
		// leaves the flag alone.
		if (current != viewpoint || probe->fov != fov)
			canvas->FirstUpdate = true;
		probe->viewpoint = viewpoint;
		probe->fov = fov;
		return;
	}

	// Owned by the list.
	auto *probe = new FCanvasTextureInfo;
	probe->viewpoint = viewpoint;
	probe->texture = canvas;
	probe->textureId = picnum;
	probe->fov = fov;
	// New records are pushed at the head, so the list runs from the newest record to the oldest.
	probe->next = List;
	List = probe;
	canvas->FirstUpdate = true;
}

void FCanvasTextureInfo::UpdateAll()
{
	for (FCanvasTextureInfo *probe = List; probe != nullptr; probe = probe->next)
	{
		// A record whose viewpoint is null stays in the list but renders nothing.
		if (probe->viewpoint == nullptr)
			continue;
		// Nothing is rendered before a renderer exists, and only textures flagged NeedsUpdate are
		// rendered.
		if (probe->texture->NeedsUpdate && Renderer != nullptr)
			Renderer->RenderTextureView(probe->texture, probe->viewpoint, probe->fov);
	}
}

void FCanvasTextureInfo::EmptyList()
{
	// Each record is unlinked before it is deleted, so List never points at freed memory and ends
	// null.
	while (FCanvasTextureInfo *probe = List)
	{
		List = probe->next;
		if (probe->texture != nullptr)
			probe->texture->Unload();
		delete probe;
	}
}

void FCanvasTextureInfo::Serialize(FSerializer &arc)
{
	if (arc.isWriting())
	{
		// An empty list writes no array. On reading, BeginArray then fails and nothing is added.
		if (List == nullptr)
			return;
		if (!arc.BeginArray("canvastextures"))
			return;
		for (FCanvasTextureInfo *probe = List; probe != nullptr; probe = probe->next)
		{
			// A viewpoint being destroyed reads as null and is cleared.
			if (probe->texture == nullptr || probe->viewpoint == nullptr)
				continue;
			if (arc.BeginObject(nullptr))
			{
				::Serialize(arc, "viewpoint", probe->viewpoint, static_cast<TGCPtr<AActor> *>(nullptr));
				::Serialize(arc, "fov", probe->fov, static_cast<int *>(nullptr));
				::Serialize(arc, "texture", probe->textureId, static_cast<FTextureID *>(nullptr));
				arc.EndObject();
			}
		}
		arc.EndArray();
	}
	else if (arc.isReading() && arc.BeginArray("canvastextures"))
	{
		const unsigned count = arc.ArraySize();
		for (unsigned i = 0; i < count; i++)
		{
			// An element that is not an object is skipped.
			if (!arc.BeginObject(nullptr))
				continue;
			AActor *viewpoint = nullptr;
			int fov = 90;
			FTextureID picnum;
			::Serialize(arc, "viewpoint", viewpoint, static_cast<AActor **>(nullptr));
			::Serialize(arc, "fov", fov, static_cast<int *>(nullptr));
			::Serialize(arc, "texture", picnum, static_cast<FTextureID *>(nullptr));
			arc.EndObject();
			// Going back through Add drops invalid ids and merges duplicates. A save naming one
			// texture twice therefore ends with the last entry's camera and field of view, and a
			// viewpoint that reads back null still gets a record, which UpdateAll skips.
			Add(viewpoint, picnum, fov);
		}
		arc.EndArray();
	}
}

void FCanvasTextureInfo::Mark()
{
	// Keeps each camera's actor from being collected while a record points at it.
	for (FCanvasTextureInfo *probe = List; probe != nullptr; probe = probe->next)
		GC::Mark(probe->viewpoint);
}
