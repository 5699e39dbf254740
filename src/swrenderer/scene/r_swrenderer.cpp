/*
 * The software renderer's operations, most of them handed straight to the scene code, which works
 * on shared globals such as the render target, the fixed colormaps and the skybox depth. A main
 * view is drawn inside one drawer pass, followed by the camera textures. A save picture is
 * rendered into a short-lived canvas and written out as a paletted PNG. Precaching marks the
 * rotations of every sprite that the hit actor classes use, then loads or unloads each texture
 * according to its hit byte.
 */
#include "swrenderer/scene/r_swrenderer.h"

#include <cstring>
#include <vector>

#include "actors/info.h"
#include "actors/sprites.h"
#include "actors/states.h"
#include "platform/m_png.h"
#include "player/d_player.h"
#include "swrenderer/scene/r_3dfloors.h"
#include "swrenderer/scene/r_bsp.h"
#include "swrenderer/scene/r_main.h"
#include "swrenderer/scene/r_playersprite.h"
#include "swrenderer/scene/r_things.h"
#include "swrenderer/scene/r_utility.h"
#include "swrenderer/scene/r_voxel.h"
#include "swrenderer/scene/viewimports.h"
#include "swrenderer/view/r_canvastexture.h"
#include "textures/canvastexture.h"
#include "textures/r_sprites.h"
#include "textures/textures.h"
#include "video/v_palette.h"
#include "video/v_video.h"

// The caller owns the object; destroying it clears the global renderer only while that global
// still points at it.
FRenderer *R_NewSoftwareRenderer()
{
	return new FSoftwareRenderer;
}

namespace
{

// Closes the drawer pass however the render leaves: an error thrown inside
// a frame must not leave the pass open, or every later frame would queue
// its drawing into a pass that is never flushed.
class SoftwareDrawerPass
{
public:
	SoftwareDrawerPass()
	{
		if (ViewImports.Scene.BeginDrawerCommands != nullptr)
			ViewImports.Scene.BeginDrawerCommands();
	}
	~SoftwareDrawerPass()
	{
		if (ViewImports.Scene.EndDrawerCommands != nullptr)
			ViewImports.Scene.EndDrawerCommands();
	}
	SoftwareDrawerPass(const SoftwareDrawerPass &) = delete;
	SoftwareDrawerPass &operator=(const SoftwareDrawerPass &) = delete;
};

// The save picture's canvas, freed at once however the render leaves.
class SoftwareSavePicCanvas
{
public:
	SoftwareSavePicCanvas(int width, int height) : Canvas(new DSimpleCanvas(width, height))
	{
		// Kept out of the collector's sweep for its short life.
		Canvas->ObjFlags |= ObjFixed;
		Canvas->Lock(true);
	}
	~SoftwareSavePicCanvas()
	{
		Canvas->Unlock();
		Canvas->Destroy();
		Canvas->ObjFlags |= ObjDeleteAllowed;
		delete Canvas;
	}
	SoftwareSavePicCanvas(const SoftwareSavePicCanvas &) = delete;
	SoftwareSavePicCanvas &operator=(const SoftwareSavePicCanvas &) = delete;

	DSimpleCanvas *const Canvas;
};

} // namespace

FSoftwareRenderer::~FSoftwareRenderer()
{
	if (Renderer == this)
		Renderer = nullptr;
}

bool FSoftwareRenderer::UsesColormap()
{
	return true;
}

void FSoftwareRenderer::PrecacheTexture(FTexture *tex, int cache)
{
	if (tex == nullptr)
		return;
	// The hit byte picks the load: 0x8, written below for sprite rotations, meets the 0x0d mask
	// and loads columns; 0x2 loads pixels; 0 unloads the texture.
	if (cache & 0x0d)
		tex->GetColumn(0, nullptr);
	else if (cache != 0)
		tex->GetPixels();
	else
		tex->Unload();
}

void FSoftwareRenderer::Precache(uint8_t *texhitlist, TMap<PClassActor *, bool> &actorhitlist)
{
	// One mark per sprite number, set from every state of each hit class; sprite numbers outside
	// the table are skipped.
	std::vector<uint8_t> spritelist(sprites.Size(), 0);
	for (auto &pair : actorhitlist)
	{
		PClassActor *cls = pair.Key;
		if (cls == nullptr)
			continue;
		for (int i = 0; i < cls->StateCount; i++)
		{
			const int sprite = cls->StateArray[i].sprite;
			if (sprite >= 0 && unsigned(sprite) < spritelist.size())
				spritelist[size_t(sprite)] = 1;
		}
	}

	const int numtextures = TexMan.NumTextures();
	for (int i = int(sprites.Size()) - 1; i >= 0; i--)
	{
		if (!spritelist[size_t(i)])
			continue;
		const spritedef_t &sprite = sprites[unsigned(i)];
		for (unsigned f = sprite.firstFrame; f < unsigned(sprite.firstFrame) + sprite.numFrames; f++)
		{
			// A frame range running past the frame table ends at the table's last frame.
			if (f >= SpriteFrames.Size())
				break;
			for (const FTextureID &rotation : SpriteFrames[f].rotations)
			{
				const int index = rotation.GetIndex();
				// Rotation ids of 0 or below mean no picture, so they are left alone.
				if (index > 0 && index < numtextures)
					texhitlist[index] = 0x8;
			}
		}
	}

	// Every texture is visited, so an unmarked one with a hit byte of 0 is unloaded.
	for (int i = numtextures - 1; i >= 0; i--)
		PrecacheTexture(TexMan[FTextureID(i)], texhitlist[i]);
}

void FSoftwareRenderer::RenderView(player_t *player)
{
	// The pass stays open over the camera textures as well and closes when the function returns,
	// even if it returns by throwing.
	SoftwareDrawerPass pass;
	R_RenderActorView(player->mo, false);
	// Camera textures come after the main view; each opens a pass of its
	// own, which first draws what the main view queued.
	FCanvasTextureInfo::UpdateAll();
}

void FSoftwareRenderer::RemapVoxels()
{
	for (FVoxel *voxel : Voxels)
		voxel->Remap();
}

void FSoftwareRenderer::WriteSavePic(player_t *player, FileWriter *file, int width, int height)
{
	// The canvas is destroyed when the function leaves, whether the render finishes or throws.
	SoftwareSavePicCanvas pic(width, height);
	R_RenderViewToCanvas(player->mo, pic.Canvas, 0, 0, width, height, false);
	PalEntry palette[256];
	// Without a screen, the game palette stands in for the flashed one.
	if (screen != nullptr)
		screen->GetFlashedPalette(palette);
	else
		std::memcpy(palette, GPalette.Colors, sizeof(palette));
	// The canvas pitch lets rows that are wider than the picture be read correctly.
	M_CreatePNG(file, pic.Canvas->GetBuffer(), palette, SS_PAL, width, height, pic.Canvas->GetPitch());
}

void FSoftwareRenderer::DrawRemainingPlayerSprites()
{
	R_DrawRemainingPlayerSprites();
}

int FSoftwareRenderer::GetMaxViewPitch(bool down)
{
	return down ? 56 : 32;
}

void FSoftwareRenderer::OnModeSet()
{
	R_MultiresInit();
	// The target is set even when it is null; ClearBuffer checks for null before writing.
	RenderTarget = screen;
	if (screen == nullptr)
		return;
	screen->Lock(true);
	R_SetupBuffer();
	screen->Unlock();
}

void FSoftwareRenderer::ErrorCleanup()
{
	fakeActive = 0;
	fake3D = 0;
	// Each level is left in turn, with its heights deleted before it is left, until the depth
	// reaches zero.
	while (CurrentSkybox > 0)
	{
		R_3D_DeleteHeights();
		R_3D_LeaveSkybox();
	}
	// An unpaired leave left the depth below zero, where leaving would
	// never bring it back.
	CurrentSkybox = 0;
	R_3D_ResetClip();
	R_3D_DeleteHeights();
}

void FSoftwareRenderer::ClearBuffer(int color)
{
	if (RenderTarget == nullptr || RenderTarget->GetBuffer() == nullptr)
		return;
	// Pitch times height also covers each row's padding; memset writes only the low byte of color.
	std::memset(RenderTarget->GetBuffer(), color,
	    size_t(RenderTarget->GetPitch()) * size_t(RenderTarget->GetHeight()));
}

void FSoftwareRenderer::Init()
{
	R_InitRenderer();
}

void FSoftwareRenderer::SetWindow(int windowsize, int fullwidth, int fullheight, int stbartop, float trueratio)
{
	R_SWRSetWindow(windowsize, fullwidth, fullheight, stbartop, trueratio);
}

void FSoftwareRenderer::SetupFrame(player_t *player)
{
	R_SetupColormap(player);
	R_SetupFreelook();
}

void FSoftwareRenderer::CopyStackedViewParameters()
{
	R_CopyStackedViewParameters();
}

void FSoftwareRenderer::RenderTextureView(FCanvasTexture *tex, AActor *viewpoint, int fov)
{
	uint8_t *pixels = const_cast<uint8_t *>(tex->GetPixels());
	DSimpleCanvas *canvas = tex->GetCanvas();
	// The fixed colormaps and the field of view are saved because rendering this view can change
	// them, and the main view needs them back.
	uint8_t *const savedcolormap = fixedcolormap;
	FSpecialColormap *const savedrealcolormap = realfixedcolormap;
	const DAngle savedfov = FieldOfView;

	R_SetFOV(float(fov));
	// FirstUpdate is passed in before it is cleared below, so only a texture's first render sees
	// it set.
	R_RenderViewToCanvas(viewpoint, canvas, 0, 0, tex->Width, tex->Height, tex->FirstUpdate);
	R_SetFOV(float(savedfov.Degrees));

	// Both paths flip the rendered block and remap it through DrawRemap: the first works in place
	// on pixels, the second copies from the canvas buffer using its pitch.
	if (!tex->OwnsPixelArray())
	{
		FTexture::FlipSquareBlockRemap(pixels, tex->Width, tex->Height, GPalette.DrawRemap);
	}
	else
	{
		FTexture::FlipNonSquareBlockRemap(pixels, canvas->GetBuffer(), tex->Width, tex->Height,
		    canvas->GetPitch(), GPalette.DrawRemap);
	}
	tex->NeedsUpdate = false;
	tex->DidUpdate = true;
	tex->FirstUpdate = false;

	fixedcolormap = savedcolormap;
	realfixedcolormap = savedrealcolormap;
}

sector_t *FSoftwareRenderer::FakeFlat(sector_t *sec, sector_t *tempsec, int *floorlightlevel,
    int *ceilinglightlevel, bool back)
{
	return R_FakeFlat(sec, tempsec, floorlightlevel, ceilinglightlevel, back);
}
