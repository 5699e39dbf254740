// The DECALDEF language: decals, groups, generators and animators.

#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "actors/info.h"
#include "combat/decallib.h"
#include "console/c_console.h"
#include "console/v_getcolor.h"
#include "core/colormatcher.h"
#include "core/numconv.h"
#include "core/sc_man.h"
#include "playsim/actor.h"
#include "resourcefiles/resourcefile.h"
#include "resourcefiles/w_wad.h"
#include "video/gi.h"

namespace
{

// Reads one float and clamps it to between 1/256 and 256, so a written 0 becomes 0.00390625 and
// 1000 becomes 256; no scale read here can be zero or negative.
double ReadDecalScale(FScanner &sc)
{
	sc.MustGetFloat();
	return std::clamp(sc.FloatValue, 1.0 / 256, 256.0);
}

// Seconds in the text, tics in the animators.
int ReadDecalTime(FScanner &sc)
{
	sc.MustGetFloat();
	// Multiplies by 35 tics per second: 2 seconds gives 70 tics, and 1.5 seconds gives 52.5, which
	// TruncToInt32 turns into a whole tic count.
	return TruncToInt32(sc.FloatValue * 35);
}

// The colour text after the current one, as 0xRRGGBB.
uint32_t ReadDecalColor(FScanner &sc)
{
	// The scanner moves to the next token, and V_GetColor reads that token from the scanner
	// itself.
	sc.MustGetString();
	return uint32_t(V_GetColor(nullptr, sc));
}

FTextureID LookupDecalPicture(const char *name)
{
	// A texture of any use is tried first. Only when its index is negative is a graphics-namespace
	// lump looked up and turned into a decal texture. FTextureID(-1) is returned when neither
	// exists.
	FTextureID pic = TexMan.CheckForTexture(name, TEXUSE_Any, TEXLOOKUP_TryAny);
	if (pic.GetIndex() >= 0)
		return pic;
	const int lump = Wads.CheckNumForName(name, NAMESPACE_GRAPHICS);
	if (lump < 0)
		return FTextureID(-1);
	return TexMan.CreateTexture(lump, TEXUSE_Decal);
}

bool IsDecalNumberText(const char *text)
{
	// True only for non-empty text made of digits and minus signs. "-5" passes here; strtoull then
	// wraps it to a huge value, so it reaches the range error below.
	return text[0] != '\0' && strspn(text, "0123456789-") == strlen(text);
}

} // namespace

// Reads top-level blocks until the text ends; each parser consumes its whole block. Decals,
// animators and groups are looked up by name while parsing, so each must be defined above any
// block that names it.
void FDecalLib::ReadDecals(FScanner &sc)
{
	static const char *const keywords[] = {
	    "decal", "decalgroup", "generator", "fader", "stretcher", "slider", "combiner", "colorchanger", nullptr};
	while (sc.GetString())
	{
		switch (sc.MatchString(keywords))
		{
		case 0: ParseDecal(sc); break;
		case 1: ParseDecalGroup(sc); break;
		case 2: ParseGenerator(sc); break;
		case 3: ParseFader(sc); break;
		case 4: ParseStretcher(sc); break;
		case 5: ParseSlider(sc); break;
		case 6: ParseCombiner(sc); break;
		case 7: ParseColorchanger(sc); break;
		default: sc.ScriptError("Unknown decaldef keyword '%s'", sc.TokenText);
		}
	}
}

uint16_t FDecalLib::GetDecalID(FScanner &sc)
{
	// The ID is optional. Text that is not a number is pushed back with UnGet so the caller's "{"
	// check sees it, and 0 means no ID.
	sc.MustGetString();
	if (!IsDecalNumberText(sc.TokenText))
	{
		sc.UnGet();
		return 0;
	}
	// Base 10 with no end pointer: "12-3" parses as 12, while "-" alone gives 0 and raises the
	// range error.
	const unsigned long long num = strtoull(sc.TokenText, nullptr, 10);
	if (num < 1 || num > 65535)
		sc.ScriptError("Decal ID must be between 1 and 65535");
	return uint16_t(num);
}

// Builds the template in a local and hands it to AddDecal only after the closing brace. Properties
// may come in any order and a later one overrides an earlier one: "add 0.5" then "solid" leaves
// Alpha at 0.5 but the style Normal.
void FDecalLib::ParseDecal(FScanner &sc)
{
	static const char *const properties[] = {"x-scale", "y-scale", "pic", "solid", "add", "translucent",
	    "flipx", "flipy", "randomflipx", "randomflipy", "fullbright", "fuzzy", "shade", "colors", "animator",
	    "lowerdecal", nullptr};
	// These values must keep the order of the properties array, because MustMatchString returns
	// the array index.
	enum
	{
		PROP_XScale, PROP_YScale, PROP_Pic, PROP_Solid, PROP_Add, PROP_Translucent, PROP_FlipX, PROP_FlipY,
		PROP_RandomFlipX, PROP_RandomFlipY, PROP_FullBright, PROP_Fuzzy, PROP_Shade, PROP_Colors,
		PROP_Animator, PROP_LowerDecal,
	};

	sc.MustGetString();
	const FString name = sc.TokenText;
	const uint16_t num = GetDecalID(sc);
	sc.MustGetStringName("{");

	FDecalTemplate newdecal;
	for (;;)
	{
		sc.MustGetString();
		if (sc.Compare("}"))
			break;
		// MustMatchString raises a script error for an unknown property, so the switch needs no
		// default.
		switch (sc.MustMatchString(properties))
		{
		case PROP_XScale: newdecal.ScaleX = ReadDecalScale(sc); break;
		case PROP_YScale: newdecal.ScaleY = ReadDecalScale(sc); break;
		case PROP_Pic:
			sc.MustGetString();
			newdecal.PicNum = LookupDecalPicture(sc.TokenText);
			break;
		case PROP_Solid: newdecal.RenderStyle = LegacyRenderStyles[STYLE_Normal]; break;
		case PROP_Add:
			sc.MustGetFloat();
			newdecal.RenderStyle = LegacyRenderStyles[STYLE_Add];
			newdecal.Alpha = sc.FloatValue;
			break;
		case PROP_Translucent:
			sc.MustGetFloat();
			newdecal.RenderStyle = LegacyRenderStyles[STYLE_Translucent];
			newdecal.Alpha = sc.FloatValue;
			break;
		case PROP_FlipX: newdecal.RenderFlags |= 0x0001; break;
		case PROP_FlipY: newdecal.RenderFlags |= 0x0002; break;
		case PROP_RandomFlipX: newdecal.RenderFlags |= 0x0100; break;
		case PROP_RandomFlipY: newdecal.RenderFlags |= 0x0200; break;
		case PROP_FullBright: newdecal.RenderFlags |= 0x0010; break;
		case PROP_Fuzzy: newdecal.RenderStyle = LegacyRenderStyles[STYLE_Fuzzy]; break;
		case PROP_Shade:
		{
			sc.MustGetString();
			uint32_t color;
			if (sc.Compare("BloodDefault"))
			{
				const PalEntry blood = gameinfo.defaultbloodcolor;
				// Packs the game's default blood colour into the same 0xRRGGBB layout that
				// V_GetColor yields.
				color = (uint32_t(blood.r) << 16) | (uint32_t(blood.g) << 8) | blood.b;
			}
			else
			{
				color = uint32_t(V_GetColor(nullptr, sc)) & 0xFFFFFF;
			}
			newdecal.RenderStyle = LegacyRenderStyles[STYLE_Shaded];
			// ShadeRGB keeps the colour in its low 24 bits and the nearest palette index in its
			// top byte: colour 0x804020 with index 37 becomes 0x25804020.
			const int index = ColorMatcher.Pick((color >> 16) & 255, (color >> 8) & 255, color & 255);
			newdecal.ShadeRGB = (color & 0xFFFFFF) | (uint32_t(index) << 24);
			break;
		}
		case PROP_Colors:
		{
			const uint32_t start = ReadDecalColor(sc);
			const uint32_t end = ReadDecalColor(sc);
			// GenerateTranslation reuses the table of an earlier identical colour pair, so
			// repeated ramps share one index.
			newdecal.Translation = GenerateTranslation(start, end);
			break;
		}
		case PROP_Animator:
			sc.MustGetString();
			// Resolved now. An animator defined further down is not found at this point.
			newdecal.Animator = FindAnimator(sc.TokenText);
			break;
		case PROP_LowerDecal:
			sc.MustGetString();
			newdecal.LowerDecal = GetDecalByName(sc.TokenText);
			break;
		}
	}
	AddDecal(name.GetChars(), num, newdecal);
}

void FDecalLib::ParseDecalGroup(FScanner &sc)
{
	sc.MustGetString();
	const FString name = sc.TokenText;
	const uint16_t num = GetDecalID(sc);
	sc.MustGetStringName("{");

	TArray<FDecalGroup::FWeightedEntry> written;
	for (;;)
	{
		sc.MustGetString();
		if (sc.Compare("}"))
			break;
		// An undefined name stops parsing, so a group can only name decals and groups that are
		// already defined.
		FDecalBase *entry = GetDecalByName(sc.TokenText);
		if (entry == nullptr)
			sc.ScriptError("%s has not been defined", sc.TokenText);
		sc.MustGetNumber();
		// Only the low 16 bits count: 65536 becomes 0 and its entry is dropped, while 65537
		// becomes 1. Zero-weight entries are never pushed.
		const uint16_t weight = uint16_t(unsigned(sc.IntValue) & 0xFFFF);
		if (weight != 0)
			written.Push({nullptr, weight, 0, entry});
	}
	// Allocated with new and passed to AddDecal. A group whose written entries were all dropped
	// gets an empty list.
	FDecalGroup *group = new FDecalGroup; // handed to the tree
	group->Name = name.GetChars();
	group->DecalId = num;
	group->SetEntries(written);
	AddDecal(group);
}

void FDecalLib::ParseGenerator(FScanner &sc)
{
	sc.MustGetString();
	const bool optional = sc.Compare("optional");
	if (optional)
		sc.MustGetString();

	PClassActor *type = nullptr;
	const FName classname(sc.TokenText, true);
	if (classname != NAME_None)
	{
		PClass *cls = PClass::FindClass(classname);
		if (cls != nullptr && cls->InheritsFrom(RUNTIME_CLASS(AActor)))
			type = static_cast<PClassActor *>(cls);
	}
	if (type == nullptr && !optional)
		sc.ScriptError("%s is not an actor.", sc.TokenText);

	// The decal token is consumed before the early return for an unknown optional class, so the
	// scanner stays on the next block.
	sc.MustGetString();
	if (type == nullptr)
		return;
	// Set on the class defaults, so the generator applies to every actor of that class.
	// GeneratorClasses records which classes use the decal.
	AActor *defaults = GetDefaultByType(type);
	if (sc.Compare("None"))
	{
		defaults->DecalGenerator = nullptr;
		return;
	}
	FDecalBase *decal = GetDecalByName(sc.TokenText);
	if (decal == nullptr)
	{
		if (!optional)
			sc.ScriptError("%s has not been defined.", sc.TokenText);
		defaults->DecalGenerator = nullptr;
		return;
	}
	defaults->DecalGenerator = decal;
	decal->GeneratorClasses.Push(type);
}

void FDecalLib::ParseFader(FScanner &sc)
{
	sc.MustGetString();
	// Kept in a unique_ptr until the block closes; only then does ownership pass to Animators.
	auto fader = std::make_unique<FDecalFaderAnim>(sc.TokenText);
	sc.MustGetStringName("{");
	for (;;)
	{
		sc.MustGetString();
		if (sc.Compare("}"))
			break;
		if (sc.Compare("DecayStart"))
			fader->DecayStart = ReadDecalTime(sc);
		else if (sc.Compare("DecayTime"))
			fader->DecayTime = ReadDecalTime(sc);
		else
			sc.ScriptError("Unknown fader parameter '%s'", sc.TokenText);
	}
	Animators.Push(fader.release());
}

void FDecalLib::ParseStretcher(FScanner &sc)
{
	sc.MustGetString();
	auto stretcher = std::make_unique<FDecalStretcherAnim>(sc.TokenText);
	sc.MustGetStringName("{");
	for (;;)
	{
		sc.MustGetString();
		if (sc.Compare("}"))
			break;
		if (sc.Compare("StretchStart"))
			stretcher->StretchStart = ReadDecalTime(sc);
		else if (sc.Compare("StretchTime"))
			stretcher->StretchTime = ReadDecalTime(sc);
		else if (sc.Compare("GoalX"))
			stretcher->GoalX = ReadDecalScale(sc);
		else if (sc.Compare("GoalY"))
			stretcher->GoalY = ReadDecalScale(sc);
		else
			sc.ScriptError("Unknown stretcher parameter '%s'", sc.TokenText);
	}
	// ReadDecalScale never yields a negative, so setting either goal keeps the stretcher.
	// Otherwise its defaults decide, and a dropped stretcher is destroyed by the unique_ptr.
	if (stretcher->GoalX >= 0 || stretcher->GoalY >= 0)
		Animators.Push(stretcher.release());
}

void FDecalLib::ParseSlider(FScanner &sc)
{
	sc.MustGetString();
	auto slider = std::make_unique<FDecalSliderAnim>(sc.TokenText);
	sc.MustGetStringName("{");
	for (;;)
	{
		sc.MustGetString();
		if (sc.Compare("}"))
			break;
		if (sc.Compare("SlideStart"))
		{
			slider->SlideStart = ReadDecalTime(sc);
		}
		else if (sc.Compare("SlideTime"))
		{
			slider->SlideTime = ReadDecalTime(sc);
		}
		else if (sc.Compare("DistY"))
		{
			sc.MustGetFloat();
			slider->DistY = sc.FloatValue;
		}
		else if (sc.Compare("DistX"))
		{
			// The value is read and discarded so that the following token stays in step.
			sc.MustGetFloat();
			Printf("DistX in slider decal %s is unsupported\n", slider->Name.GetChars());
		}
		else
		{
			sc.ScriptError("Unknown slider parameter '%s'", sc.TokenText);
		}
	}
	// A slider with no vertical distance is destroyed rather than kept.
	if (slider->DistY != 0)
		Animators.Push(slider.release());
}

void FDecalLib::ParseColorchanger(FScanner &sc)
{
	sc.MustGetString();
	auto colorer = std::make_unique<FDecalColorerAnim>(sc.TokenText);
	sc.MustGetStringName("{");
	for (;;)
	{
		sc.MustGetString();
		if (sc.Compare("}"))
			break;
		if (sc.Compare("FadeStart"))
			colorer->FadeStart = ReadDecalTime(sc);
		else if (sc.Compare("FadeTime"))
			colorer->FadeTime = ReadDecalTime(sc);
		else if (sc.Compare("Color"))
			colorer->GoalColor = ReadDecalColor(sc);
		else
			sc.ScriptError("Unknown color changer parameter '%s'", sc.TokenText);
	}
	Animators.Push(colorer.release());
}

void FDecalLib::ParseCombiner(FScanner &sc)
{
	sc.MustGetString();
	const FString name = sc.TokenText;
	// Members go into one list shared by all combiners. Each combiner records only its slice: with
	// 4 entries already present and 2 written, MemberStart is 4 and MemberCount is 2.
	const unsigned first = FDecalCombinerAnim::AnimatorList.Size();
	sc.MustGetStringName("{");
	for (;;)
	{
		sc.MustGetString();
		if (sc.Compare("}"))
			break;
		FDecalAnimator *member = FindAnimator(sc.TokenText);
		if (member == nullptr)
			sc.ScriptError("Undefined animator %s", sc.TokenText);
		FDecalCombinerAnim::AnimatorList.Push(member);
	}
	const unsigned count = FDecalCombinerAnim::AnimatorList.Size() - first;
	// An empty block creates no combiner, and its name is never added.
	if (count == 0)
		return;
	auto *combiner = new FDecalCombinerAnim(name.GetChars()); // owned by Animators
	combiner->MemberStart = int(first);
	combiner->MemberCount = int(count);
	Animators.Push(combiner);
}
