// The decal library read from DECALDEF lumps: templates, groups and their
// choice, generators, animators, redefinitions, translations, and the
// errors and hostile texts that must end in the reader's error.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "actors/info.h"
#include "combat/decallib.h"
#include "core/colormatcher.h"
#include "core/i_error.h"
#include "core/m_random.h"
#include "objects/objects_testing.h"
#include "playsim/actor.h"
#include "resourcefiles/w_wad.h"
#include "support/archive_builder.h"
#include "support/fixed_class.h"
#include "support/palette_builder.h"
#include "support/print_capture.h"
#include "support/temp_dir.h"
#include "support/texture_builder.h"
#include "support/zip_builder.h"
#include "video/gi.h"

namespace
{

// Both pictures in the archive use these bytes: a 4 by 4 image whose 16 pixel bytes are all 7. The
// tests only check that a texture of that name is found.
Bytes DecalTestPicture()
{
	return PngBuilder(4, 4, 8, 0).Image(Bytes(16, 7)).Build();
}

// Each test builds its library through Read, which reopens the archive and the texture manager
// from scratch. SetUp and TearDown swap in, and then put back, the global colour matcher and
// default blood colour that reading decals depends on.
class DecalLibTest : public ObjectTest
{
protected:
	void SetUp() override
	{
		ObjectTest::SetUp();
		// Entry i is the grey (i, i, i): a colour's nearest index is its
		// brightness, between 1 and 254.
		const PaletteBytes grey = GreyPalette();
		// Each entry packs red, green and blue into one word, red highest. For example, grey entry
		// 0x40 becomes 0x404040.
		for (int i = 0; i < 256; i++)
			Palette[i] = (uint32_t(grey[i * 3]) << 16) | (uint32_t(grey[i * 3 + 1]) << 8) | grey[i * 3 + 2];
		// The global matcher is copied before the grey palette replaces it, so TearDown can
		// restore it and the grey palette does not reach other tests.
		SavedMatcher = ColorMatcher;
		ColorMatcher.SetPalette(Palette);
		// Saved because the shade test overwrites the default blood colour before reading.
		SavedBlood = gameinfo.defaultbloodcolor;
	}

	void TearDown() override
	{
		// Reading an archive without DECALDEF rebuilds the library empty, which clears class
		// defaults that still point at entries. The archive and textures are deleted only after
		// this, since the read needs them open.
		Read("");
		Wads.DeleteAll();
		TexMan.DeleteAll();
		ColorMatcher = SavedMatcher;
		gameinfo.defaultbloodcolor = SavedBlood;
		ObjectTest::TearDown();
	}

	// Opens an archive of the DECALDEF text, a wall texture "DWALLPIC" and a
	// picture "DSPLAT" of the graphics folder, and reads the library from
	// it; the reader's error, or an empty string.
	std::string Read(const std::string &text)
	{
		// The archive is rebuilt on every call, so each read sees only the text it was given.
		ZipBuilder zip;
		zip.Stored("textures/DWALLPIC.png", DecalTestPicture());
		zip.Stored("graphics/DSPLAT.png", DecalTestPicture());
		// With empty text no decaldef.txt is stored, so the read finds no DECALDEF lump at all.
		if (!text.empty())
			zip.Stored("decaldef.txt", TextBytes(text));
		// Every call writes to the same path, overwriting the archive of the previous read.
		const std::string path = dir.File("decals.pk3");
		FILE *file = fopen(path.c_str(), "wb");
		const Bytes bytes = zip.Build();
		fwrite(bytes.data(), 1, bytes.size(), file);
		fclose(file);

		// Old textures are dropped first, so TexMan.Init indexes only the pictures of the archive
		// just opened.
		TexMan.DeleteAll();
		TArray<FString> files;
		files.Push(FString(path.c_str()));
		Wads.InitMultipleFiles(files);
		TexMan.Init();
		// Script errors come out of ReadAllDecals as CRecoverableError, and their message is
		// returned for the tests to match. Any other exception escapes and fails the test.
		try
		{
			DecalLibrary.ReadAllDecals();
		}
		catch (const CRecoverableError &err)
		{
			return err.GetMessage();
		}
		return "";
	}

	// Returns null for an unknown name and also for a name that belongs to a group, because the
	// dynamic_cast fails.
	static const FDecalTemplate *Template(const char *name)
	{
		const FDecalBase *entry = DecalLibrary.GetDecalByName(name);
		return entry != nullptr ? dynamic_cast<const FDecalTemplate *>(entry) : nullptr;
	}

	// Returns null for an unknown name and for a name that belongs to a template.
	static const FDecalGroup *Group(const char *name)
	{
		const FDecalBase *entry = DecalLibrary.GetDecalByName(name);
		return entry != nullptr ? dynamic_cast<const FDecalGroup *>(entry) : nullptr;
	}

	TempDir dir;
	uint32_t Palette[256];
	FColorMatcher SavedMatcher;
	PalEntry SavedBlood;
};

TEST_F(DecalLibTest, ATemplateHasTheDefaultsAndTheLastPropertiesWritten)
{
	// The keyword DECAL is accepted in upper case, and "add 0.5" is followed by "translucent
	// 0.25", so only the last style and alpha written should remain.
	ASSERT_EQ(Read("decal Plain { }\n"
	               "DECAL Busy 12 { pic DSPLAT x-scale 0 y-scale 1000 add 0.5 translucent 0.25 flipx flipy\n"
	               "  randomflipx randomflipy fullbright }\n"
	               "decal Fuzz { fuzzy } decal Solid { fuzzy solid }\n"),
	    "");
	// Looked up in lower case: names match whatever their case.
	const FDecalTemplate *plain = Template("plain");
	ASSERT_NE(plain, nullptr);
	EXPECT_EQ(plain->ScaleX, 1.0);
	EXPECT_EQ(plain->ScaleY, 1.0);
	EXPECT_EQ(plain->Alpha, 1.0);
	EXPECT_EQ(plain->RenderStyle.PackedValue, LegacyRenderStyles[STYLE_Normal].PackedValue);
	// An index of -1 means the template has no picture.
	EXPECT_EQ(plain->PicNum.GetIndex(), -1);
	EXPECT_EQ(plain->RenderFlags, 0x1000);
	EXPECT_EQ(plain->DecalId, 0);
	EXPECT_EQ(plain->Translation, 0u);
	EXPECT_EQ(plain->Animator, nullptr);
	EXPECT_EQ(plain->LowerDecal, nullptr);

	const FDecalTemplate *busy = Template("busy");
	ASSERT_NE(busy, nullptr);
	EXPECT_EQ(busy->DecalId, 12);
	// x-scale 0 is stored as 1/256 and y-scale 1000 as 256, so a written scale is clamped to that
	// range.
	EXPECT_EQ(busy->ScaleX, 1.0 / 256);
	EXPECT_EQ(busy->ScaleY, 256.0);
	EXPECT_EQ(busy->RenderStyle.PackedValue, LegacyRenderStyles[STYLE_Translucent].PackedValue);
	EXPECT_EQ(busy->Alpha, 0.25);
	// Each of the five flag keywords sets its own bit on top of the default 0x1000 bit that every
	// template has.
	EXPECT_EQ(busy->RenderFlags, 0x1000 | 0x0001 | 0x0002 | 0x0100 | 0x0200 | 0x0010);
	// Only a number a decal was given maps back to it; 0 and the unused 13 find nothing.
	EXPECT_EQ(DecalLibrary.GetDecalByNum(12), busy);
	EXPECT_EQ(DecalLibrary.GetDecalByNum(0), nullptr);
	EXPECT_EQ(DecalLibrary.GetDecalByNum(13), nullptr);

	EXPECT_EQ(Template("Fuzz")->RenderStyle.PackedValue, LegacyRenderStyles[STYLE_Fuzzy].PackedValue);
	// "solid" after "fuzzy" returns the style to normal, so the later keyword wins.
	EXPECT_EQ(Template("Solid")->RenderStyle.PackedValue, LegacyRenderStyles[STYLE_Normal].PackedValue);
	EXPECT_EQ(DecalLibrary.GetDecalByName(nullptr), nullptr);
	EXPECT_EQ(DecalLibrary.GetDecalByName("Nowhere"), nullptr);
}

TEST_F(DecalLibTest, APictureIsAnyTextureOfItsNameElseNone)
{
	// The lookup searches textures of any use, so a wall texture and a graphic are both found, in
	// any case of the name. An unknown picture gives no picture rather than an error.
	ASSERT_EQ(Read("decal OnWall { pic DWALLPIC }\ndecal OnGraphic { pic dsplat }\ndecal OnNothing { pic NOPIC }\n"),
	    "");
	EXPECT_GT(Template("OnWall")->PicNum.GetIndex(), 0);
	EXPECT_EQ(Template("OnWall")->PicNum.GetIndex(), TexMan.CheckForTexture("DWALLPIC", TEXUSE_Any).GetIndex());
	EXPECT_GT(Template("OnGraphic")->PicNum.GetIndex(), 0);
	EXPECT_EQ(Template("OnGraphic")->PicNum.GetIndex(), TexMan.CheckForTexture("DSPLAT", TEXUSE_Any).GetIndex());
	EXPECT_EQ(Template("OnNothing")->PicNum.GetIndex(), -1);
}

TEST_F(DecalLibTest, AShadeCarriesItsNearestPaletteIndexOnTop)
{
	// Set before Read because "blooddefault" takes this colour while the text is being read.
	gameinfo.defaultbloodcolor = PalEntry{0x10, 0x20, 0x30, 0};
	ASSERT_EQ(Read("decal Grey { shade \"#404040\" }\ndecal Blood { shade blooddefault }\n"), "");
	// The nearest palette index goes in the top byte above the RGB value. In the grey palette
	// #404040 is nearest to index 0x40, giving 0x40404040.
	EXPECT_EQ(Template("Grey")->ShadeRGB, 0x40404040u);
	EXPECT_EQ(Template("Grey")->RenderStyle.PackedValue, LegacyRenderStyles[STYLE_Shaded].PackedValue);
	// Grey (0x30, 0x20, 0x10) is nearest to index 0x20.
	EXPECT_EQ(Template("Blood")->ShadeRGB, 0x20302010u);
}

TEST_F(DecalLibTest, TranslationsRampBetweenTwoColoursAndAreShared)
{
	ASSERT_EQ(Read("decal Up { colors \"#000000\" \"#ffffff\" }\n"
	               "decal Again { colors \"#000000\" \"#ffffff\" }\n"
	               "decal Down { colors \"#ffffff\" \"#000000\" }\n"),
	    "");
	const uint32_t up = Template("Up")->Translation;
	// Identical ramps share one translation number rather than each building a table.
	EXPECT_EQ(Template("Again")->Translation, up);
	const uint32_t down = Template("Down")->Translation;
	EXPECT_NE(down, up);
	// 512 bytes is two 256-byte tables: the repeated ramp added no third one.
	ASSERT_EQ(DecalTranslationTable.Size(), 512u);
	// A Translation value is a table number, so its bytes start at that number times 256.
	const uint8_t *rising = &DecalTranslationTable[up * 256];
	const uint8_t *falling = &DecalTranslationTable[down * 256];
	// Byte i is the colour i - 1 of the ramp; index 0 is never chosen.
	EXPECT_EQ(rising[1], 1);
	for (int i = 2; i < 256; i++)
		ASSERT_EQ(rising[i], i - 1) << i;
	EXPECT_EQ(rising[0], rising[1]);
	// A falling channel falls rather than wrapping round and climbing.
	EXPECT_EQ(falling[1], 254);
	EXPECT_EQ(falling[128], 128);
	EXPECT_EQ(falling[255], 1);
	EXPECT_EQ(falling[0], falling[1]);
}

TEST_F(DecalLibTest, PastTwoHundredAndFiftySixTranslationsTheRestGetIndexZero)
{
	std::string text;
	for (int i = 0; i < 300; i++)
	{
		char end[8];
		// Red carries the low byte of i and green the high byte, so each of the 300 ramps is
		// distinct. For example, i = 299 gives "#2b0100".
		snprintf(end, sizeof(end), "#%02x%02x00", i & 255, i >> 8);
		text += "decal T" + std::to_string(i) + " { colors \"#000000\" \"" + end + "\" }\n";
	}
	// Captures printed output so the warning about too many translations can be checked.
	FPrintCapture printed;
	ASSERT_EQ(Read(text), "");
	// The table stops at 256 tables of 256 bytes. T0 to T255 take numbers 0 to 255, so every later
	// ramp gets 0, with a printed message rather than an error.
	EXPECT_EQ(DecalTranslationTable.Size(), 65536u);
	EXPECT_EQ(Template("T255")->Translation, 255u);
	EXPECT_EQ(Template("T256")->Translation, 0u);
	EXPECT_EQ(Template("T299")->Translation, 0u);
	EXPECT_NE(printed.Text().find("Too many decal translations defined\n"), std::string::npos);
}

TEST_F(DecalLibTest, GroupsKeepAscendingWeightsWithThresholdsOfTheirShare)
{
	// Wrapped checks the 16-bit weights: 65539 counts as 3, while 65536 and 0 both count as 0.
	ASSERT_EQ(Read("decal A { } decal B { } decal C { }\n"
	               "decalgroup Heavy { A 3 B 1 }\n"
	               "decalgroup Even 7 { A 1 B 1 C 1 }\n"
	               "decalgroup Wrapped { A 65539 B 0 C 65536 }\n"),
	    "");
	struct Case
	{
		const char *group;
		// The threshold is the running share of the group's total weight, scaled to 255. In Heavy,
		// B's weight 1 of 4 gives 255 * 1 / 4 = 63, and A then reaches 255.
		std::vector<std::pair<const char *, int>> nodes;  // entry, threshold
	} cases[] = {
	    {"Heavy", {{"B", 63}, {"A", 255}}},
	    // A newer node goes before older ones of its weight.
	    {"Even", {{"C", 85}, {"B", 170}, {"A", 255}}},
	    // Weights count by their low 16 bits; 0 is left out.
	    {"Wrapped", {{"A", 255}}},
	};
	for (const Case &c : cases)
	{
		const FDecalGroup *group = Group(c.group);
		ASSERT_NE(group, nullptr) << c.group;
		// Nodes form a singly linked list through Next. It must hold exactly the expected nodes in
		// order and then end.
		const FDecalGroup::FWeightedEntry *node = group->WeightedEntries;
		for (const auto &[entry, threshold] : c.nodes)
		{
			ASSERT_NE(node, nullptr) << c.group;
			EXPECT_EQ(node->Entry, DecalLibrary.GetDecalByName(entry)) << c.group << " " << entry;
			EXPECT_EQ(node->Threshold, threshold) << c.group << " " << entry;
			node = node->Next;
		}
		EXPECT_EQ(node, nullptr) << c.group;
	}
	EXPECT_EQ(Group("Even")->DecalId, 7);
}

TEST_F(DecalLibTest, AGroupChoiceFollowsTheDecalChoiceByteUntilATemplate)
{
	ASSERT_EQ(Read("decal A { } decal B { }\n"
	               "decalgroup Heavy { A 3 B 1 }\n"
	               "decalgroup Outer 5 { Heavy 1 }\n"
	               "decalgroup Empty { }\n"
	               "decalgroup HoldsEmpty { Empty 1 }\n"),
	    "");
	// The generator is found by name and dereferenced without a check, so it must already be
	// registered.
	FRandom &choice = *FRandom::StaticFindRNG("DecalChoice");
	for (int draw = 0; draw < 64; draw++)
	{
		const uint32_t seed = 1000u + unsigned(draw);
		// Seeding twice with the same value lets the test read the byte GetDecal will draw, then
		// let GetDecal draw that same byte.
		choice.Init(seed);
		const uint32_t byte = choice.GenRand32() & 255;
		choice.Init(seed);
		const FDecalTemplate *chosen = Group("Heavy")->GetDecal();
		// A byte at or below B's threshold of 63 picks B, and anything above picks A. For example,
		// 63 gives B and 64 gives A.
		EXPECT_EQ(chosen, Template(byte <= 63 ? "B" : "A")) << byte;
	}
	// A group given a number is found by it even though its only member is another group.
	EXPECT_NE(DecalLibrary.GetDecalByNum(5), nullptr);
	// An empty group chooses nothing, and so does a group whose only member is that empty group.
	// The choice descends through groups until it reaches a template.
	EXPECT_EQ(Group("Empty")->GetDecal(), nullptr);
	EXPECT_EQ(Group("HoldsEmpty")->GetDecal(), nullptr);
	// A template's choice is the template itself.
	EXPECT_EQ(Template("A")->GetDecal(), Template("A"));
}

TEST_F(DecalLibTest, ARedefinitionReplacesTheEntryWhereverItIsNamed)
{
	// The class is registered as an actor so that the generator line can name it.
	PClassActor *cls = FixedClass("DecalLibRedefinedShooter", RUNTIME_CLASS(AActor));
	// "decal old" differs from "Old" only in case, so it redefines the same entry.
	ASSERT_EQ(Read("decal Old 5 { x-scale 2 }\n"
	               "decal Above { lowerdecal Old }\n"
	               "decalgroup Set { Old 1 }\n"
	               "generator DecalLibRedefinedShooter Old\n"
	               "decal Other 9 { }\n"
	               "decal old { x-scale 3 }\n"
	               "decal Taker 9 { }\n"),
	    "");
	const FDecalTemplate *fresh = Template("Old");
	ASSERT_NE(fresh, nullptr);
	EXPECT_EQ(fresh->ScaleX, 3.0);
	// The lower decal, the group member and the class default that named the old entry all point
	// at the new one after the redefinition.
	EXPECT_EQ(Template("Above")->LowerDecal, fresh);
	EXPECT_EQ(Group("Set")->WeightedEntries->Entry, fresh);
	EXPECT_EQ(GetDefaultByType(cls)->DecalGenerator, fresh);
	// The list of generator classes moves to the new entry along with the references.
	ASSERT_EQ(fresh->GeneratorClasses.Size(), 1u);
	EXPECT_EQ(fresh->GeneratorClasses[0], cls);
	// A number the old entry alone had is lost; one taken by a later
	// definition moves.
	EXPECT_EQ(fresh->DecalId, 0);
	EXPECT_EQ(DecalLibrary.GetDecalByNum(5), nullptr);
	EXPECT_EQ(Template("Other")->DecalId, 0);
	EXPECT_EQ(DecalLibrary.GetDecalByNum(9), Template("Taker"));
}

TEST_F(DecalLibTest, ADecalThatNamesTheOneItReplacesPointsAtItself)
{
	// The new Self names the entry it replaces. After the replacement, that reference points at
	// the new entry itself.
	ASSERT_EQ(Read("decal Self { }\ndecal Self { lowerdecal Self }\n"), "");
	EXPECT_EQ(Template("Self")->LowerDecal, Template("Self"));
}

TEST_F(DecalLibTest, GeneratorsSetAClassesDecal)
{
	PClassActor *shooter = FixedClass("DecalLibShooter", RUNTIME_CLASS(AActor));
	PClassActor *cleared = FixedClass("DecalLibCleared", RUNTIME_CLASS(AActor));
	PClassActor *missing = FixedClass("DecalLibOptionalMissing", RUNTIME_CLASS(AActor));
	// Classes named by "optional" lines may be missing. The DecalLibOptionalMissing class exists,
	// but its decal does not.
	ASSERT_EQ(Read("decal Scorch { }\n"
	               "generator DecalLibShooter Scorch\n"
	               "generator DecalLibCleared Scorch\n"
	               "generator DecalLibCleared none\n"
	               "generator DecalLibOptionalMissing Scorch\n"
	               "generator optional DecalLibOptionalMissing NoSuchDecal\n"
	               "generator optional NoSuchActorAtAll Whatever\n"),
	    "");
	const FDecalTemplate *scorch = Template("Scorch");
	EXPECT_EQ(GetDefaultByType(shooter)->DecalGenerator, scorch);
	// A later "none" line clears a decal that an earlier line set.
	EXPECT_EQ(GetDefaultByType(cleared)->DecalGenerator, nullptr);
	// An optional line whose decal is undefined leaves the class with no decal instead of raising
	// an error.
	EXPECT_EQ(GetDefaultByType(missing)->DecalGenerator, nullptr);
	// All three classes named with Scorch are recorded, including the two later cleared. The class
	// named first is first in the list.
	ASSERT_EQ(scorch->GeneratorClasses.Size(), 3u);
	EXPECT_EQ(scorch->GeneratorClasses[0], shooter);
}

TEST_F(DecalLibTest, AClassesDecalNameBecomesTheEntryOfThatName)
{
	PClassActor *named = FixedClass("DecalLibNamedDecal", RUNTIME_CLASS(AActor));
	PClassActor *unknown = FixedClass("DecalLibUnknownDecal", RUNTIME_CLASS(AActor));
	// What the actor property that names a decal leaves until the library
	// is read: the index of the name.
	auto nameindex = [](const char *name) {
		// The name index is stored as an integer in the pointer field, which is what the read
		// converts into an entry.
		return reinterpret_cast<FDecalBase *>(uintptr_t(unsigned(FName(name).GetIndex())));
	};
	GetDefaultByType(named)->DecalGenerator = nameindex("DecalLibPropertyDecal");
	GetDefaultByType(unknown)->DecalGenerator = nameindex("DecalLibNeverDefined");
	ASSERT_EQ(Read("decalgroup DecalLibPropertyDecal { }\n"), "");
	EXPECT_EQ(GetDefaultByType(named)->DecalGenerator, DecalLibrary.GetDecalByName("DecalLibPropertyDecal"));
	EXPECT_NE(GetDefaultByType(named)->DecalGenerator, nullptr);
	// A name that no definition matches becomes null.
	EXPECT_EQ(GetDefaultByType(unknown)->DecalGenerator, nullptr);
	// Reading again must not leave a class pointing at a deleted entry.
	ASSERT_EQ(Read(""), "");
	EXPECT_EQ(GetDefaultByType(named)->DecalGenerator, nullptr);
}

TEST_F(DecalLibTest, AnimatorsKeepTheirParametersInTics)
{
	FPrintCapture printed;
	// A parameter written twice keeps its last value, and a second "fader Fade" is defined after
	// the combiner has named the first.
	ASSERT_EQ(Read("fader Fade { DecayStart 1 DecayTime 0.5 decaytime 2 }\n"
	               "stretcher Stretch { StretchStart 0.1 StretchTime 1 GoalX 0 }\n"
	               "stretcher NoGoal { StretchTime 1 }\n"
	               "slider Slide { SlideTime 1 DistX 4 DistY -16 }\n"
	               "slider Still { SlideTime 1 }\n"
	               "colorchanger Tint { FadeTime 1 Color \"#ff0000\" }\n"
	               "combiner Both { Fade Slide }\n"
	               "combiner Nothing { }\n"
	               "fader Fade { DecayTime 3 }\n"
	               "decal Animated { animator Both }\n"
	               "decal Unanimated { animator NoGoal }\n"
	               "decal Refaded { animator Fade }\n"),
	    "");
	// Nine animators are written but six are kept. NoGoal, Still and the empty combiner Nothing do
	// not appear, because each would change nothing.
	ASSERT_EQ(Animators.Size(), 6u);
	auto *fade = dynamic_cast<FDecalFaderAnim *>(Animators[0]);
	ASSERT_NE(fade, nullptr);
	// Seconds become tics at 35 per second: DecayStart 1 gives 35, and the last DecayTime, 2,
	// gives 70.
	EXPECT_EQ(fade->DecayStart, 35);
	EXPECT_EQ(fade->DecayTime, 70);
	auto *stretch = dynamic_cast<FDecalStretcherAnim *>(Animators[1]);
	ASSERT_NE(stretch, nullptr);
	// StretchStart 0.1 is 3.5 tics and is stored as 3, so the fraction is dropped.
	EXPECT_EQ(stretch->StretchStart, 3);
	// GoalX 0 becomes 1/256, like a scale, while the unwritten GoalY stays -1.
	EXPECT_EQ(stretch->GoalX, 1.0 / 256);
	EXPECT_EQ(stretch->GoalY, -1.0);
	auto *slide = dynamic_cast<FDecalSliderAnim *>(Animators[2]);
	ASSERT_NE(slide, nullptr);
	EXPECT_EQ(slide->DistY, -16.0);
	// DistX is read but only reported as unsupported, and DistY is kept.
	EXPECT_NE(printed.Text().find("DistX in slider decal Slide is unsupported\n"), std::string::npos);
	auto *tint = dynamic_cast<FDecalColorerAnim *>(Animators[3]);
	ASSERT_NE(tint, nullptr);
	EXPECT_EQ(tint->GoalColor, 0xFF0000u);
	auto *both = dynamic_cast<FDecalCombinerAnim *>(Animators[4]);
	ASSERT_NE(both, nullptr);
	// A combiner's members sit in the shared static AnimatorList, from MemberStart for MemberCount
	// entries.
	ASSERT_EQ(both->MemberCount, 2);
	EXPECT_EQ(FDecalCombinerAnim::AnimatorList[both->MemberStart], fade);
	EXPECT_EQ(FDecalCombinerAnim::AnimatorList[both->MemberStart + 1], slide);
	EXPECT_EQ(Template("Animated")->Animator, both);
	// Naming an animator that was not kept gives no animator, without an error.
	EXPECT_EQ(Template("Unanimated")->Animator, nullptr);
	// The newest of a name is found; the combiner keeps the older one.
	EXPECT_EQ(Template("Refaded")->Animator, Animators[5]);
}

TEST_F(DecalLibTest, ErrorsQuoteTheLumpAndLine)
{
	struct Case
	{
		const char *text;
		const char *message;
	} cases[] = {
	    {"decal A { }\nsplat B { }\n", "Unknown decaldef keyword 'splat'"},
	    {"decal A 0 { }\n", "Decal ID must be between 1 and 65535"},
	    {"decal A 70000 { }\n", "Decal ID must be between 1 and 65535"},
	    {"decal A -1 { }\n", "Decal ID must be between 1 and 65535"},
	    {"decal A 99999999999999999999999 { }\n", "Decal ID must be between 1 and 65535"},
	    {"decal A ( }\n", "Expected '{', got '('."},
	    {"decal A { glow }\n", "Unknown keyword 'glow'"},
	    {"decal A { x-scale", "Missing floating-point number (unexpected end of file)."},
	    {"decalgroup G { Missing 1 }\n", "Missing has not been defined"},
	    {"generator DecalLibNoActor Something\n", "DecalLibNoActor is not an actor."},
	    {"generator Actor NoSuchDecal\n", "NoSuchDecal has not been defined."},
	    {"fader F { Speed 1 }\n", "Unknown fader parameter 'Speed'"},
	    {"stretcher S { Speed 1 }\n", "Unknown stretcher parameter 'Speed'"},
	    {"slider S { Speed 1 }\n", "Unknown slider parameter 'Speed'"},
	    {"colorchanger C { Speed 1 }\n", "Unknown color changer parameter 'Speed'"},
	    {"combiner C { Ghost }\n", "Undefined animator Ghost"},
	    // A ramp takes two colours: none runs into the end of the text, a
	    // third is read as the next property.
	    {"decal A { colors }", "unexpected end of file"},
	    {"decal A { colors #000000 #ffffff #ff0000 #00ff00 }\n", "Unknown keyword '#ff0000'"},
	};
	for (const Case &c : cases)
	{
		const std::string error = Read(c.text);
		// Every message starts with the script-error prefix and names the lump file it came from.
		EXPECT_EQ(error.rfind("Script error, \"", 0), 0u) << c.text << error;
		EXPECT_NE(error.find("decaldef.txt"), std::string::npos) << c.text << error;
		EXPECT_NE(error.find(c.message), std::string::npos) << c.text << error;
	}
	EXPECT_NE(Read("decal A { }\n\nsplat\n").find("line 3:"), std::string::npos);
}

// The groups A and B now name each other, so choosing from either must end with null instead of
// looping.
TEST_F(DecalLibTest, GroupsThatNameEachOtherChooseNoDecal)
{
	ASSERT_EQ(Read("decal D { }\n"
	               "decalgroup A { D 1 }\n"
	               "decalgroup B { A 1 }\n"
	               "decalgroup A { B 1 }\n"),
	    "");
	// A's member is now B, whose member is the new A.
	EXPECT_EQ(Group("A")->GetDecal(), nullptr);
	EXPECT_EQ(Group("B")->GetDecal(), nullptr);
}

// Names come in no order, some are redefined in another case between new
// ones (the new entry takes the old one's place and children), and every
// name, in any case, finds the entry of its last definition.
TEST_F(DecalLibTest, EveryNameFindsItsLastDefinitionWhateverTheOrderOfDefinitions)
{
	const int count = 600;
	std::string text;
	for (int step = 0; step < count; step++)
	{
		// 379 shares no factor with 600, so step * 379 % 600 visits each of 0 to 599 once, in
		// scattered order. For example, step 1 gives Name379 and step 2 gives Name158, followed by
		// a redefinition of NAME0 from step 0.
		const int i = step * 379 % count;
		text += "decal Name" + std::to_string(i) + " { x-scale 1 }\n";
		// Redefines a name of a few steps before, once the tree has grown
		// below it.
		if (step % 3 == 2)
			text += "decal NAME" + std::to_string((step - 2) * 379 % count) + " { x-scale 2 }\n";
	}
	ASSERT_EQ(Read(text), "");
	// Redefinitions replace entries rather than adding to them, so there are exactly 600 entries.
	EXPECT_EQ(DecalLibrary.EntryCount(), size_t(count));
	for (int i = 0; i < count; i++)
	{
		const std::string name = "nAmE" + std::to_string(i);
		const FDecalTemplate *entry = Template(name.c_str());
		ASSERT_NE(entry, nullptr) << name;
		// Finds the step that defined Name i, because only names defined at a step divisible by 3
		// were redefined with x-scale 2.
		const int step = [&] {
			for (int s = 0; s < count; s++)
				if (s * 379 % count == i)
					return s;
			return -1;
		}();
		EXPECT_EQ(entry->ScaleX, step % 3 == 0 && step + 2 < count ? 2.0 : 1.0) << name;
	}
	EXPECT_EQ(Template("Name600"), nullptr);
	// A prefix of existing names finds nothing: a lookup matches whole names only.
	EXPECT_EQ(Template("Nam"), nullptr);
}

TEST_F(DecalLibTest, ADeepChainOfNumberedGroupsIsReadAndResolved)
{
	std::string text = "decal G0 { }\n";
	const int depth = 100000;
	// Numbers run through 1 to 65535 and then repeat. For example, G65535 gets 1 and G65536 gets
	// 2, taking the number G1 had.
	for (int i = 1; i <= depth; i++)
		text += "decalgroup G" + std::to_string(i) + " " + std::to_string(i % 65535 + 1) + " { G" +
		        std::to_string(i - 1) + " 65535 }\n";
	ASSERT_EQ(Read(text), "");
	EXPECT_EQ(DecalLibrary.EntryCount(), size_t(depth) + 1);
	// The top group must reach G0 through 100,000 levels of groups.
	EXPECT_EQ(Group(("G" + std::to_string(depth)).c_str())->GetDecal(), Template("G0"));
}

TEST_F(DecalLibTest, AGroupOfAHundredThousandMembersKeepsAscendingWeights)
{
	std::string text = "decal D { }\ndecalgroup Big {";
	for (int i = 1; i <= 100000; i++)
		text += " D " + std::to_string(i);
	ASSERT_EQ(Read(text + " }\n"), "");
	const FDecalGroup::FWeightedEntry *node = Group("Big")->WeightedEntries;
	int count = 0;
	// Weights are 16-bit, so the order is checked on the stored values rather than on the weights
	// as written.
	uint16_t last = 0;
	for (; node != nullptr; node = node->Next, count++)
	{
		ASSERT_GE(node->Weight, last);
		last = node->Weight;
	}
	// Only weight 65536 counts as 0 within 1 to 100000 and is left out, leaving 99,999 nodes.
	EXPECT_EQ(count, 100000 - 100000 / 65536);
	EXPECT_EQ(Template("D"), Group("Big")->GetDecal());
}

} // namespace
