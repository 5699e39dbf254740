// Texture animations: the binary ANIMATED table, the ANIMDEFS definitions
// and the per-frame update that rewrites the registry's AnimTranslation.

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>

#include "console/c_console.h"
#include "console/c_cvars.h"
#include "core/i_error.h"
#include "core/m_alloc.h"
#include "core/m_random.h"
#include "core/sc_man.h"
#include "resourcefiles/w_wad.h"
#include "textures/canvastexture.h"
#include "textures/animrecords.h"
#include "textures/textures.h"
#include "textures/warptexture.h"

// Builds texture animations from two sources, the 23-byte records of the binary ANIMATED lump and
// the ANIMDEFS scripts, and then plays them back. Each FAnimDef is one block from M_Malloc, with
// its frame records placed after the struct. AddAnim keeps one animation per first texture, so a
// later definition for the same texture replaces an earlier one. A range animation shares a single
// frame record and cycles a run of consecutive texture numbers, while a pic animation keeps one
// record per frame, each with its own texture. UpdateAnimations, given a millisecond clock, steps
// the animations that are due and writes the results into AnimTranslation, and FixAnimations
// spreads the decal and sky-layer flags across each animation's frames.
CVAR(Bool, debuganimated, false, 0)

static FRandom pr_animatepic("AnimatePics");

namespace
{

// Durations are given in tics of 1/35 second.
uint32_t AnimatedMilliseconds(int32_t speed)
{
	// Example: speed 8 gives 8000 / 35 = 228 ms. The 64-bit product cannot overflow for any 32-bit
	// speed, and a negative speed clamps to 0.
	int64_t ms = int64_t(speed) * 1000 / 35;
	// Beyond 32 bits a frame would come back sooner than asked.
	return uint32_t(std::clamp<int64_t>(ms, 0, 0xFFFFFFFF));
}

// Held to what 32 bits of milliseconds can count, in floating point: a
// negative time is none, and a time past the range (or no number) would be
// undefined as an integer.
uint32_t AnimDefsMilliseconds(double tics)
{
	// Example: 3.5 tics is 3500 / 35 = 100 ms, and 4 tics is 114 ms because the conversion drops
	// the fraction.
	const double ms = tics * 1000 / 35;
	if (!(ms > 0))
		return 0;
	return ms < 4294967295.0 ? uint32_t(ms) : 0xFFFFFFFFu;
}

uint32_t FrameDuration(const FAnimDef::FAnimFrame &frame)
{
	// Example: MinDuration 100 with RandomDuration 50 gives 100 to 149 ms.
	uint32_t duration = frame.MinDuration;
	if (frame.RandomDuration != 0)
		duration += pr_animatepic.GenRand32() % frame.RandomDuration;
	// A frame of no time would be stepped over without end.
	return duration != 0 ? duration : 1;
}

// Saturates instead of wrapping: 0xFFFFFFF0 plus 100 stays at 0xFFFFFFFF rather than landing near
// 0. Because FrameDuration is at least 1, the result is never 0, which is the value
// UpdateAnimations treats as not yet started.
uint32_t TimeAfter(uint32_t now, uint32_t duration)
{
	return uint32_t(std::min<uint64_t>(uint64_t(now) + duration, 0xFFFFFFFF));
}

int32_t ReadLittle32(const uint8_t *p)
{
	// Little-endian whatever the host order: bytes 08 00 00 00 read as 8, and FF FF FF FF reads as
	// -1.
	return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

FAnimDef *NewAnim(FTextureID first, int framecount, int records, bool perframe)
{
	// Leaves room for the struct plus `records` frame entries after it. Range animations ask for
	// one entry and pic animations for one per frame. AddAnim releases the block with M_Free.
	void *block = M_Malloc(sizeof(FAnimDef) + records * sizeof(FAnimDef::FAnimFrame));
	FAnimDef *anim = new (block) FAnimDef;
	anim->FirstTexture = first;
	anim->FrameCount = uint16_t(framecount);
	anim->CurrentFrame = 0;
	anim->Kind = FAnimDef::ANIM_Forward;
	anim->PerFrameTextures = perframe;
	// A switch time of 0 means the first UpdateAnimations only starts the clock and does not step.
	anim->NextSwitchTime = 0;
	return anim;
}

void StepFrame(FAnimDef &anim)
{
	// Example with four frames: Forward goes from 3 to 0 and Backward from 0 to 3. Oscillate runs
	// 0,1,2,3,2,1,0,1, flipping its kind at either end.
	switch (anim.Kind)
	{
	case FAnimDef::ANIM_Forward:
		anim.CurrentFrame = uint16_t((anim.CurrentFrame + 1) % anim.FrameCount);
		break;
	case FAnimDef::ANIM_Backward:
		anim.CurrentFrame = uint16_t(anim.CurrentFrame == 0 ? anim.FrameCount - 1 : anim.CurrentFrame - 1);
		break;
	case FAnimDef::ANIM_OscillateUp:
		anim.CurrentFrame++;
		if (anim.CurrentFrame >= anim.FrameCount - 1)
			anim.Kind = FAnimDef::ANIM_OscillateDown;
		break;
	case FAnimDef::ANIM_OscillateDown:
		// A backward range told to oscillate starts here at frame 0: it
		// turns at once instead of counting down through 65535.
		if (anim.CurrentFrame == 0)
		{
			anim.Kind = FAnimDef::ANIM_OscillateUp;
			anim.CurrentFrame = anim.FrameCount > 1 ? 1 : 0;
			break;
		}
		anim.CurrentFrame--;
		if (anim.CurrentFrame == 0)
			anim.Kind = FAnimDef::ANIM_OscillateUp;
		break;
	case FAnimDef::ANIM_Random:
		if (anim.FrameCount >= 2)
		{
			// r takes one of FrameCount-1 values and skips over the current frame, so the same
			// frame never shows twice in a row. With four frames at frame 1, r of 0, 1 or 2 gives
			// frame 0, 2 or 3. A single-frame animation stays where it is.
			unsigned r = pr_animatepic.GenRand32() % unsigned(anim.FrameCount - 1);
			anim.CurrentFrame = uint16_t(r >= anim.CurrentFrame ? r + 1 : r);
		}
		break;
	}
}

} // namespace

FString AnimRecordName(const uint8_t *field)
{
	// Stops at the first zero or after 9 bytes, whichever comes first, so an unterminated field
	// still yields at most 9 characters.
	return FString(reinterpret_cast<const char *>(field), strnlen(reinterpret_cast<const char *>(field), 9));
}

bool IsFrameNumber(const char *text)
{
	// "3" and "-1" pass, while "" and "3a" fail. A minus sign may sit anywhere, as in "1-2", and
	// atoi then reads only the leading 1.
	return text[0] != 0 && strspn(text, "0123456789-") == strlen(text);
}

void FAnimDef::SetSwitchTime(uint32_t mstime)
{
	// A range animation holds a single frame record, so its timing always comes from Frames[0]. A
	// pic animation times each frame by that frame's own record.
	NextSwitchTime = TimeAfter(mstime, FrameDuration(Frames[PerFrameTextures ? CurrentFrame : 0]));
}

FAnimDef *FTextureManager::AddAnim(FAnimDef *anim)
{
	// The replacement takes over the old slot, so list order is kept. The old block is freed, so
	// no pointer to it may be kept past this call.
	for (FAnimDef *&old : Animations)
	{
		if (old->FirstTexture == anim->FirstTexture)
		{
			M_Free(old);
			old = anim;
			return anim;
		}
	}
	Animations.Push(anim);
	return anim;
}

FAnimDef *FTextureManager::AddSimpleAnim(FTextureID picnum, int animcount, uint32_t speedmin, uint32_t speedrange)
{
	// Returns nullptr and adds nothing when the first and last textures of the run fail
	// AreTexturesCompatible. Callers then leave the kind unset.
	if (!AreTexturesCompatible(picnum, picnum + (animcount - 1)))
		return nullptr;
	FAnimDef *anim = NewAnim(picnum, animcount, 1, false);
	// The one record carries the timing for every frame. The frames actually shown come from
	// FirstTexture plus an offset, not from this texture field.
	anim->Frames[0] = {speedmin, speedrange, picnum};
	return AddAnim(anim);
}

FAnimDef *FTextureManager::AddComplexAnim(FTextureID picnum, const TArray<FAnimDef::FAnimFrame> &frames)
{
	FAnimDef *anim = NewAnim(picnum, int(frames.Size()), int(frames.Size()), true);
	for (unsigned i = 0; i < frames.Size(); i++)
		anim->Frames[i] = frames[i];
	return AddAnim(anim);
}

void FTextureManager::SetTranslation(FTextureID fromtexnum, FTextureID totexnum)
{
	// An out-of-range source is ignored. An out-of-range target maps the texture to itself, so a
	// bad frame shows the base texture instead of indexing past Textures.
	unsigned from = unsigned(fromtexnum.GetIndex());
	if (from < AnimTranslation.Size())
		AnimTranslation[from] = unsigned(totexnum.GetIndex()) < Textures.Size() ? totexnum.GetIndex() : int(from);
}

void FTextureManager::InitAnimated()
{
	int lumpnum = Wads.CheckNumForName("ANIMATED");
	if (lumpnum == -1)
		return;

	FMemLump lump = Wads.ReadLump(lumpnum);
	const uint8_t *data = static_cast<const uint8_t *>(lump.GetMem());
	// An empty lump has no buffer at all: it defines nothing.
	if (data == nullptr)
		return;
	// The buffer keeps a zero after the data, so the type byte at the end
	// can be read and ends the table with the error below.
	const size_t length = lump.GetSize() - 1;

	// Each record is 23 bytes: the type at 0, the end name at 1..9, the start name at 10..18 and a
	// little-endian speed at 19..22. A type byte of 0xFF ends the table.
	for (size_t at = 0; data[at] != 0xFF; at += 23)
	{
		// A record whose 23 bytes would run past the data is fatal rather than partly read.
		if (at + 23 > length)
			I_Error("Tried to read past end of ANIMATED lump.");
		const uint8_t *record = data + at;
		const uint8_t type = record[0];
		const FString endname = AnimRecordName(record + 1), startname = AnimRecordName(record + 10);
		const int32_t speed = ReadLittle32(record + 19);
		// Bit 0 of the type picks walls over flats, both for the name lookups and for the decal
		// rule below. Bit 1 lets a wall animation keep decals.
		const int usetype = (type & 1) ? TEXUSE_Wall : TEXUSE_Flat;

		FTextureID pic1 = CheckForTexture(startname.GetChars(), usetype, TEXLOOKUP_Overridable);
		FTextureID pic2 = CheckForTexture(endname.GetChars(), usetype, TEXLOOKUP_Overridable);
		if (!pic1.Exists() || !pic2.Exists())
			continue;
		FTexture *tex1 = Textures[pic1.GetIndex()].Texture, *tex2 = Textures[pic2.GetIndex()].Texture;

		if (type & 1)
		{
			const bool nodecals = !(type & 2);
			tex1->NoDecals = nodecals;
			tex2->NoDecals = nodecals;
		}

		// The speed is read unsigned, so a negative speed also counts as large. Such a speed turns
		// the start texture into a warp instead of an animation. If that texture already warps,
		// the record goes on to define an ordinary animation with that speed.
		if (uint32_t(speed) > 65535)
		{
			if (tex1->WarpKind == 0)
			{
				// A texture without pixels cannot be warped; it stays.
				if (tex1->Width != 0 && tex1->Height != 0)
					ReplaceTexture(pic1, new FWarpTexture(tex1, 2), false);
				continue;
			}
		}

		if (tex1->UseType != tex2->UseType)
			continue;

		if (debuganimated)
		{
			Printf("Defining animation '%s' (texture %d, lump %d, file %d) to '%s' (texture %d, lump %d, file %d)\n",
				tex1->Name.GetChars(), pic1.GetIndex(), tex1->GetSourceLump(), Wads.GetLumpFile(tex1->GetSourceLump()),
				tex2->Name.GetChars(), pic2.GetIndex(), tex2->GetSourceLump(), Wads.GetLumpFile(tex2->GetSourceLump()));
		}

		if (pic1 == pic2)
		{
			Printf("Animation %s in ANIMATED has only one frame\n", startname.GetChars());
			continue;
		}

		uint8_t kind = FAnimDef::ANIM_Forward;
		// Names given end-before-start run backward. For example, a start at index 13 and an end
		// at 10 give the run 10..13, four frames played from the top down by ANIM_Backward.
		if (pic1.GetIndex() > pic2.GetIndex())
		{
			std::swap(pic1, pic2);
			kind = FAnimDef::ANIM_Backward;
		}
		// The kind is set afterwards because AddSimpleAnim creates every animation as
		// ANIM_Forward.
		FAnimDef *anim = AddSimpleAnim(pic1, pic2.GetIndex() - pic1.GetIndex() + 1, AnimatedMilliseconds(speed));
		if (anim != nullptr)
			anim->Kind = kind;
	}
}

void FTextureManager::InitAnimDefs()
{
	int lastlump = 0, lump;
	// Each ANIMDEFS lump that FindLump yields is parsed in turn. A later definition for the same
	// first texture replaces an earlier one through AddAnim.
	while ((lump = Wads.FindLump("ANIMDEFS", &lastlump)) != -1)
		ParseAnimDefsLump(lump);
}

void FTextureManager::ParseAnimDefsLump(int lump)
{
	FScanner sc(lump);
	// Each keyword hands the scanner to its parser, which must consume that statement's tokens. An
	// unknown keyword is a script error.
	while (sc.GetString())
	{
		if (sc.Compare("flat"))
			ParseAnim(sc, TEXUSE_Flat);
		else if (sc.Compare("texture"))
			ParseAnim(sc, TEXUSE_Wall);
		else if (sc.Compare("switch"))
			ProcessSwitchDef(sc);
		else if (sc.Compare("warp") || sc.Compare("warp2"))
			ParseWarp(sc);
		else if (sc.Compare("cameratexture"))
			ParseCameraTexture(sc);
		else if (sc.Compare("animatedDoor"))
			ParseAnimatedDoor(sc);
		else if (sc.Compare("skyoffset"))
			ParseSkyOffset(sc);
		else
			sc.ScriptError("Bad syntax.");
	}
}

void FTextureManager::ParseSkyOffset(FScanner &sc)
{
	sc.MustGetString();
	FTextureID picnum = CheckForTexture(sc.TokenText, TEXUSE_Wall, TEXLOOKUP_TryAny | TEXLOOKUP_Overridable);
	// The number is read even when the texture is unknown, which keeps the scanner on the next
	// statement.
	sc.MustGetNumber();
	if (picnum.Exists())
		Textures[picnum.GetIndex()].Texture->SkyOffset = int16_t(sc.IntValue);
}

void FTextureManager::ParseAnim(FScanner &sc, int usetype)
{
	// "optional" silences the missing-texture message and, through tolerate, also lets unknown
	// frame names pass.
	const bool optional = sc.CheckString("optional");
	sc.MustGetString();
	FTextureID picnum = CheckForTexture(sc.TokenText, usetype, TEXLOOKUP_TryAny | TEXLOOKUP_Overridable);
	const bool missing = !picnum.Exists();
	if (missing)
	{
		if (!optional)
			Printf(200, "ANIMDEFS: Can't find %s\n", sc.TokenText);
	}
	else if (picnum.isValid())
	{
		// Animated textures take no decals unless the statement says allowdecals.
		Textures[picnum.GetIndex()].Texture->NoDecals = true;
	}
	// Unknown frames are an error unless the whole statement is optional.
	const bool tolerate = missing && optional;

	TArray<FAnimDef::FAnimFrame> frames;
	FAnimDef *ani = nullptr;
	bool sawpic = false, sawrange = false;
	int requested = -1;
	// Options may come in any order. The first word that is none of them ends the statement and is
	// put back for ParseAnimDefsLump.
	while (sc.GetString())
	{
		if (sc.Compare("allowdecals"))
		{
			if (picnum.isValid())
				Textures[picnum.GetIndex()].Texture->NoDecals = false;
		}
		else if (sc.Compare("Oscillate") || sc.Compare("Random"))
		{
			const int kind = sc.Compare("Oscillate") ? FAnimDef::ANIM_OscillateUp : FAnimDef::ANIM_Random;
			// Repeating the same choice is accepted, but mixing the two is an error.
			if (requested != -1 && requested != kind)
				sc.ScriptError("You cannot use \"random\" and \"oscillate\" together in a single animation.");
			requested = kind;
		}
		else if (sc.Compare("range"))
		{
			if (picnum.Exists() && Textures[picnum.GetIndex()].Texture->Name.IsEmpty())
				sc.ScriptError("You cannot use \"range\" for long texture names.");
			if (sawpic)
				sc.ScriptError("You cannot use \"pic\" and \"range\" together in a single animation.");
			if (sawrange)
				sc.ScriptError("You can only use one \"range\" per animation.");
			sawrange = true;
			// A range is added at once, while pic frames are gathered here and added after the
			// loop.
			ani = ParseRangeAnim(sc, picnum, usetype, tolerate);
		}
		else if (sc.Compare("pic"))
		{
			if (sawrange)
				sc.ScriptError("You cannot use \"pic\" and \"range\" together in a single animation.");
			sawpic = true;
			ParsePicAnim(sc, picnum, usetype, tolerate, frames);
		}
		else
		{
			sc.UnGet();
			break;
		}
	}

	// Frames are only pushed for a valid picnum, so an unknown texture adds nothing here instead
	// of failing the two-frame check.
	if (sawpic && picnum.isValid())
	{
		if (frames.Size() < 2)
			sc.ScriptError("Animation needs at least 2 frames");
		ani = AddComplexAnim(picnum, frames);
	}

	if (ani != nullptr && requested != -1)
	{
		// Oscillation on a backward range starts by going down, the way that range already runs.
		// Otherwise the requested kind replaces whatever kind the range set.
		if (requested == FAnimDef::ANIM_OscillateUp && ani->Kind == FAnimDef::ANIM_Backward)
			ani->Kind = FAnimDef::ANIM_OscillateDown;
		else
			ani->Kind = uint8_t(requested);
	}
}

FAnimDef *FTextureManager::ParseRangeAnim(FScanner &sc, FTextureID picnum, int usetype, bool missing)
{
	// Both the frame and the time are parsed before any early return, so the scanner stays in step
	// even when nothing is added.
	FTextureID framenum = ParseFramenum(sc, picnum, usetype, missing);
	uint32_t min, max;
	ParseTime(sc, min, max);

	if (framenum == picnum || !picnum.Exists() || !framenum.Exists())
		return nullptr;
	FTexture *frametex = Textures[framenum.GetIndex()].Texture;
	if (frametex->Name.IsEmpty())
		sc.ScriptError("You cannot use \"range\" for long texture names.");

	uint8_t kind = FAnimDef::ANIM_Forward;
	if (framenum.GetIndex() < picnum.GetIndex())
	{
		// After the swap the run starts at framenum, and FixAnimations copies the first texture's
		// NoDecals onto every frame. Moving the base texture's flag here keeps what ParseAnim and
		// allowdecals set.
		frametex->NoDecals = Textures[picnum.GetIndex()].Texture->NoDecals;
		std::swap(framenum, picnum);
		kind = FAnimDef::ANIM_Backward;
	}
	// Example: min 57 and max 171 ms give a range of 114, so each step waits 57 to 170 ms.
	FAnimDef *ani = AddSimpleAnim(picnum, framenum.GetIndex() - picnum.GetIndex() + 1, min, max - min);
	if (ani != nullptr)
		ani->Kind = kind;
	return ani;
}

void FTextureManager::ParsePicAnim(FScanner &sc, FTextureID picnum, int usetype, bool missing,
	TArray<FAnimDef::FAnimFrame> &frames)
{
	FTextureID framenum = ParseFramenum(sc, picnum, usetype, missing);
	uint32_t min, max;
	ParseTime(sc, min, max);
	// Frames of an unknown animation are still parsed, then dropped.
	if (picnum.isValid())
		frames.Push({min, max - min, framenum});
}

FTextureID FTextureManager::ParseFramenum(FScanner &sc, FTextureID basepicnum, int usetype, bool allowMissing)
{
	sc.MustGetString();
	// A frame number counts from 1: with base texture index 100, "1" is 100 and "3" is 102.
	// Nothing checks that the result exists.
	if (IsFrameNumber(sc.TokenText))
		return basepicnum + (atoi(sc.TokenText) - 1);

	FTextureID framenum = CheckForTexture(sc.TokenText, usetype, TEXLOOKUP_TryAny | TEXLOOKUP_Overridable);
	// With allowMissing, the unknown id is returned as is, and ParseRangeAnim then adds nothing.
	if (!framenum.Exists() && !allowMissing)
		sc.ScriptError("Unknown texture %s", sc.TokenText);
	return framenum;
}

void FTextureManager::ParseTime(FScanner &sc, uint32_t &min, uint32_t &max)
{
	sc.MustGetString();
	if (sc.Compare("tics"))
	{
		sc.MustGetFloat();
		// Example: tics 4 gives 114 ms for both bounds, which makes a fixed duration.
		min = max = AnimDefsMilliseconds(sc.FloatValue);
	}
	else if (sc.Compare("rand"))
	{
		sc.MustGetFloat();
		double low = sc.FloatValue;
		sc.MustGetFloat();
		double high = sc.FloatValue;
		// Bounds given the other way round mean the same range.
		if (low > high)
			std::swap(low, high);
		// Example: rand 2 6 gives 57 and 171 ms.
		min = AnimDefsMilliseconds(low);
		max = AnimDefsMilliseconds(high);
	}
	else
	{
		sc.ScriptError("Must specify a duration for animation frame");
	}
}

void FTextureManager::ParseWarp(FScanner &sc)
{
	// The keyword is still the current token from ParseAnimDefsLump, which is why it is compared
	// before reading on: warp gives kind 1 and warp2 gives kind 2.
	const int kind = sc.Compare("warp2") ? 2 : 1;
	sc.MustGetString();
	int usetype = TEXUSE_Wall;
	if (sc.Compare("flat"))
		usetype = TEXUSE_Flat;
	else if (!sc.Compare("texture"))
		sc.ScriptError("Bad syntax.");

	sc.MustGetString();
	FTextureID picnum = CheckForTexture(sc.TokenText, usetype, TEXLOOKUP_TryAny | TEXLOOKUP_Overridable);
	if (!picnum.isValid())
		return;
	FTexture *warper = Textures[picnum.GetIndex()].Texture;
	if (warper->Name.IsEmpty())
		sc.ScriptError("You cannot use \"warp\" for long texture names.");

	// A texture without pixels has nothing to ripple; it stays as it is.
	if (warper->WarpKind == 0 && warper->Width != 0 && warper->Height != 0)
	{
		warper = new FWarpTexture(warper, kind);
		ReplaceTexture(picnum, warper, false);
	}

	// An optional speed number is consumed either way but applied only when the texture warps,
	// including one that already warped before this statement.
	if (sc.CheckFloat() && warper->WarpKind != 0)
		static_cast<FWarpTexture *>(warper)->SetSpeed(float(sc.FloatValue));

	// Each warp statement sets the flag again: decals are off unless allowdecals follows.
	warper->NoDecals = !sc.CheckString("allowdecals");
}

void FTextureManager::ParseCameraTexture(FScanner &sc)
{
	sc.MustGetString();
	FString picname = sc.TokenText;
	FTextureID picnum = CheckForTexture(picname.GetChars(), TEXUSE_Flat,
		TEXLOOKUP_TryAny | TEXLOOKUP_Overridable | TEXLOOKUP_ShortNameOnly);
	sc.MustGetNumber();
	const int width = sc.IntValue;
	sc.MustGetNumber();
	const int height = sc.IntValue;
	if (width <= 0 || height <= 0)
		sc.ScriptError("Camera texture %s needs a size above 0, not %d x %d", picname.GetChars(), width, height);

	// A camera is drawn into every frame it is seen: a larger canvas would
	// cost more memory and drawing than any screen shows. It keeps the size
	// it was asked for in the world.
	FCanvasTexture *viewer = new FCanvasTexture(
		picname.GetChars(), std::min(width, MAX_CAMERA_SIZE), std::min(height, MAX_CAMERA_SIZE));
	// The fit size defaults to the scaled size of the texture being replaced, so the camera keeps
	// that picture's world size. A new texture uses the requested size instead.
	int fitwidth, fitheight;
	// "-" names the null texture, which no camera may take over.
	if (picnum.isValid())
	{
		FTexture *oldtex = Textures[picnum.GetIndex()].Texture;
		fitwidth = oldtex->GetScaledWidth();
		fitheight = oldtex->GetScaledHeight();
		viewer->UseType = oldtex->UseType;
		ReplaceTexture(picnum, viewer, true);
	}
	else
	{
		fitwidth = width;
		fitheight = height;
		viewer->UseType = TEXUSE_Wall;
		AddTexture(viewer);
	}

	// "fit" overrides either default with an explicit world size.
	if (sc.CheckString("fit"))
	{
		sc.MustGetNumber();
		fitwidth = sc.IntValue;
		sc.MustGetNumber();
		fitheight = sc.IntValue;
	}
	if (sc.CheckString("WorldPanning"))
		viewer->WorldPanning = true;
	viewer->SetScaledSize(fitwidth, fitheight);
}

void FTextureManager::FixAnimations()
{
	for (FAnimDef *anim : Animations)
	{
		FTexture *first = Textures[anim->FirstTexture.GetIndex()].Texture;
		// A pic animation only passes on the sky-layer mark, and only when its first texture keeps
		// colour zero. A range animation also forces every frame's NoDecals to the first texture's
		// value, and marks the whole run if any frame keeps colour zero.
		if (anim->PerFrameTextures)
		{
			if (!first->KeepColorZero)
				continue;
			for (unsigned j = 0; j < anim->FrameCount; j++)
				if (FTexture *tex = (*this)[anim->Frames[j].Texture])
					tex->SetFrontSkyLayer();
			continue;
		}

		bool nodecals = first->NoDecals, noremap0 = false;
		for (unsigned j = 0; j < anim->FrameCount; j++)
		{
			// A frame may come back null from the lookup, and such frames are skipped.
			FTexture *tex = (*this)[anim->FirstTexture + j];
			if (tex == nullptr)
				continue;
			tex->NoDecals = nodecals;
			noremap0 |= tex->KeepColorZero;
		}
		if (noremap0)
			for (unsigned j = 0; j < anim->FrameCount; j++)
				if (FTexture *tex = (*this)[anim->FirstTexture + j])
					tex->SetFrontSkyLayer();
	}
}

void FTextureManager::UpdateAnimations(uint32_t mstime)
{
	for (FAnimDef *anim : Animations)
	{
		// The first call only starts the timer, so frame 0 shows for one full duration.
		if (anim->NextSwitchTime == 0)
		{
			anim->SetSwitchTime(mstime);
		}
		else if (anim->NextSwitchTime <= mstime)
		{
			// Measured from now: frames missed during a pause are not caught up.
			StepFrame(*anim);
			anim->SetSwitchTime(mstime);
		}

		if (anim->PerFrameTextures)
		{
			// A pic animation redirects only its first texture, pointing it at the current frame's
			// own texture.
			SetTranslation(anim->FirstTexture, anim->Frames[anim->CurrentFrame].Texture);
			continue;
		}
		// A range animation shifts every texture in the run. With four frames at CurrentFrame 1,
		// texture 0 shows 1, texture 1 shows 2, texture 2 shows 3 and texture 3 shows 0.
		for (unsigned i = 0; i < anim->FrameCount; i++)
			SetTranslation(anim->FirstTexture + int(i),
				anim->FirstTexture + int((i + anim->CurrentFrame) % anim->FrameCount));
	}
}
