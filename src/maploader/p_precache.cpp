// Precaching a new level: every texture its planes, walls and skies show
// and every actor class it holds, handed to the renderer in one go.

#include <vector>

#include "actors/info.h"
#include "console/g_state.h"
#include "gameflow/g_level.h"
#include "maploader/p_setup.h"
#include "objects/dthinker.h"
#include "playsim/actor.h"
#include "swrenderer/view/r_renderer.h"
#include "textures/r_sky.h"
#include "textures/textures.h"
#include "video/gi.h"

namespace
{

// Hit bits the renderer reads.
enum
{
	HIT_Wall = 1,
	HIT_Flat = 2,
	HIT_Sky = 4,
};

// Sets the given hit bits for the texture. Bits from several uses add up: a texture used as both
// flat and wall gets 3. Invalid ids, and indices at or past the table's end, are ignored.
void AddToList(std::vector<uint8_t> &hits, FTextureID texid, int type)
{
	if (texid.isValid() && texid.GetIndex() < int(hits.size()))
		hits[size_t(texid.GetIndex())] |= uint8_t(type);
}

// Names with no class, and classes not derived from AActor, are skipped without a message.
void AddClass(TMap<PClassActor *, bool> &classes, FName name)
{
	PClass *cls = PClass::FindClass(name);
	if (cls != nullptr && cls->InheritsFrom(RUNTIME_CLASS(AActor)))
		classes[static_cast<PClassActor *>(cls)] = true;
}

void AddTextureName(std::vector<uint8_t> &hits, const FString &name)
{
	// Looks the name up as a wall texture in any namespace, taking the first match.
	const FTextureID tex = TexMan.CheckForTexture(name.GetChars(), TEXUSE_Wall,
	    TEXLOOKUP_TryAny | TEXLOOKUP_Overridable | TEXLOOKUP_ReturnFirst);
	AddToList(hits, tex, HIT_Wall);
}

} // namespace

void P_PrecacheLevel()
{
	if (demoplayback)
		return;

	// One byte of hit bits per texture, all zero to start; a non-positive texture count gives an
	// empty table.
	std::vector<uint8_t> hits(size_t(TexMan.NumTextures() > 0 ? TexMan.NumTextures() : 0), 0);
	TMap<PClassActor *, bool> classes;

	// Every actor class present in the level now, before the lists from the game and map
	// definitions.
	FThinkerIterator it(RUNTIME_CLASS(AActor));
	while (DThinker *thinker = it.Next())
		classes[static_cast<PClassActor *>(thinker->GetClass())] = true;
	for (FName name : gameinfo.PrecacheClasses)
		AddClass(classes, name);
	if (level.info != nullptr)
	{
		for (FName name : level.info->PrecacheClasses)
			AddClass(classes, name);
	}

	for (int i = int(level.sectors.Size()) - 1; i >= 0; i--)
	{
		AddToList(hits, level.sectors[unsigned(i)].GetTexture(sector_t::floor), HIT_Flat);
		AddToList(hits, level.sectors[unsigned(i)].GetTexture(sector_t::ceiling), HIT_Flat);
	}
	for (int i = int(level.sides.Size()) - 1; i >= 0; i--)
	{
		for (int part = 0; part < 3; part++)
			AddToList(hits, level.sides[unsigned(i)].GetTexture(part), HIT_Wall);
	}
	// Only sky ids whose index is above zero are marked.
	if (sky1texture.GetIndex() > 0)
		AddToList(hits, sky1texture, HIT_Sky);
	if (sky2texture.GetIndex() > 0)
		AddToList(hits, sky2texture, HIT_Sky);

	for (const FString &name : gameinfo.PrecacheTextures)
		AddTextureName(hits, name);
	if (level.info != nullptr)
	{
		for (const FString &name : level.info->PrecacheTextures)
			AddTextureName(hits, name);
	}

	// The renderer reads the hit bytes by texture index; without a renderer nothing is precached.
	if (Renderer != nullptr)
		Renderer->Precache(hits.data(), classes);
}
