/*
 * Tests how the texture manager reads animations from the binary ANIMATED lump and from ANIMDEFS
 * texture, flat, warp, cameratexture and skyoffset statements, and how UpdateAnimations steps
 * frames and fills the translation table. The fixture adds four wall textures and two flats after
 * the base registry. ReadAnimated loads an ANIMATED lump and runs InitAnimated; AnimDefsError
 * loads ANIMDEFS and runs InitAnimDefs. Durations are stored in milliseconds at 1000/35 ms per
 * tic, and UpdateAnimations is called with times in the same unit. The tests then check
 * CurrentFrame, NextSwitchTime and the index each texture is drawn with.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "animation_testing.h"
#include "console/c_cvars.h"
#include "core/m_alloc.h"
#include "textures/canvastexture.h"
#include "textures/warptexture.h"

// The cvar that DebugAnimatedPrintsBothEnds switches on to trace each definition.
EXTERN_CVAR(Bool, debuganimated)

namespace
{

// The four wall textures are added one after another, so ranges and frame numbers can span ANIMA
// to ANIMD; the two flats follow them.
class AnimationTest : public AnimationRegistryTest
{
protected:
	void SetUp() override
	{
		AnimationRegistryTest::SetUp();
		A = Add("ANIMA");
		B = Add("ANIMB");
		C = Add("ANIMC");
		D = Add("ANIMD");
		F1 = Add("FLATA", TEXUSE_Flat);
		F2 = Add("FLATB", TEXUSE_Flat);
	}

	void ReadAnimated(const Bytes &lump)
	{
		LoadLumps(WadBuilder().Lump("ANIMATED", lump));
		TexMan.InitAnimated();
	}

	// Expects exactly one animation and returns it, or returns null so the caller's ASSERT_NE
	// stops the test.
	FAnimDef *Only()
	{
		EXPECT_EQ(TexMan.Animations.Size(), 1u);
		return TexMan.Animations.Size() == 1 ? TexMan.Animations[0] : nullptr;
	}

	FTextureID A, B, C, D, F1, F2;
};

TEST_F(AnimationTest, AnimatedRecordsDefineRangesInEitherDirection)
{
	PrintCapture capture;
	// Records give the end texture before the start, and type 1 is a wall while type 0 is a flat.
	// ANIMC back to ANIMA becomes a backward range stored from A, FLATA to FLATB at 35 tics lasts
	// 1000 ms, the one-frame ANIMD is reported, and the missing NOSUCH is dropped without a
	// message.
	ReadAnimated(Concat({AnimatedRecord(1, "ANIMA", "ANIMC", 8), AnimatedRecord(0, "FLATB", "FLATA", 35),
		AnimatedRecord(1, "ANIMD", "ANIMD", 8), AnimatedRecord(1, "ANIMA", "NOSUCH", 8), Bytes{0xFF}}));

	ASSERT_EQ(TexMan.Animations.Size(), 2u);
	FAnimDef *walls = TexMan.Animations[0];
	EXPECT_EQ(walls->FirstTexture, A);
	EXPECT_EQ(walls->FrameCount, 3);
	EXPECT_EQ(walls->Kind, FAnimDef::ANIM_Backward);
	EXPECT_FALSE(walls->PerFrameTextures);
	EXPECT_EQ(walls->Frames[0].MinDuration, 228u); // 8 * 1000 / 35
	EXPECT_EQ(walls->Frames[0].RandomDuration, 0u);

	FAnimDef *flats = TexMan.Animations[1];
	EXPECT_EQ(flats->FirstTexture, F1);
	EXPECT_EQ(flats->FrameCount, 2);
	EXPECT_EQ(flats->Kind, FAnimDef::ANIM_Forward);
	EXPECT_EQ(flats->Frames[0].MinDuration, 1000u);
	EXPECT_EQ(capture.Count("Animation ANIMD in ANIMATED has only one frame\n"), 1);
}

TEST_F(AnimationTest, AnimatedDecalBitSetsOrClearsNoDecalsOfWallsOnly)
{
	Tex(C).NoDecals = true;
	Tex(F1).NoDecals = true;
	// Type 1 sets NoDecals on ANIMA and ANIMB and type 3 clears it on ANIMC and ANIMD, while the
	// flat range of type 0 leaves FLATA's preset true and FLATB's false alone.
	ReadAnimated(Concat({AnimatedRecord(1, "ANIMB", "ANIMA", 8), AnimatedRecord(3, "ANIMD", "ANIMC", 8),
		AnimatedRecord(0, "FLATB", "FLATA", 8), Bytes{0xFF}}));
	EXPECT_TRUE(Tex(A).NoDecals);
	EXPECT_TRUE(Tex(B).NoDecals);
	EXPECT_FALSE(Tex(C).NoDecals);
	EXPECT_FALSE(Tex(D).NoDecals);
	EXPECT_TRUE(Tex(F1).NoDecals);
	EXPECT_FALSE(Tex(F2).NoDecals);
}

TEST_F(AnimationTest, AnimatedTableWithoutEndMarkIsReadPastItsEnd)
{
	struct Case
	{
		const char *what;
		Bytes lump;
	} cases[] = {
		{"no end mark", AnimatedRecord(1, "ANIMB", "ANIMA", 8)},
		{"cut record", Concat({AnimatedRecord(1, "ANIMB", "ANIMA", 8), Bytes{1, 'A', 'N'}})},
	};
	// Both a table with no 0xFF end mark and a partial record after the last one throw; the lumps
	// are dropped between cases.
	for (const Case &c : cases)
	{
		try
		{
			ReadAnimated(c.lump);
			ADD_FAILURE() << c.what;
		}
		catch (const CRecoverableError &err)
		{
			EXPECT_STREQ(err.GetMessage(), "Tried to read past end of ANIMATED lump.") << c.what;
		}
		Wads.DeleteAll();
	}
}

TEST_F(AnimationTest, EmptyAnimatedLumpDefinesNothing)
{
	ReadAnimated(Bytes());
	EXPECT_EQ(TexMan.Animations.Size(), 0u);
}

TEST_F(AnimationTest, AnimatedSkipsMixedUseTypesAndTexturesOfOtherFiles)
{
	// EndFile puts OTHERW in a later file, so a range from ANIMA reaching it is skipped; a range
	// joining a flat to a wall texture is skipped as well.
	EndFile();
	FTextureID other = Add("OTHERW");
	(void)other;
	ReadAnimated(Concat({AnimatedRecord(1, "OTHERW", "ANIMA", 8), AnimatedRecord(1, "FLATA", "ANIMA", 8),
		Bytes{0xFF}}));
	EXPECT_EQ(TexMan.Animations.Size(), 0u);
}

TEST_F(AnimationTest, AnimatedSpeedAbove65535WarpsTheStartTexture)
{
	// A speed above 65535 makes no animation; ANIMA is replaced by a kind 2 warp that keeps its id
	// and name, and ANIMB is untouched.
	ReadAnimated(Concat({AnimatedRecord(1, "ANIMB", "ANIMA", 65536), Bytes{0xFF}}));
	EXPECT_EQ(TexMan.Animations.Size(), 0u);
	EXPECT_EQ(Tex(A).WarpKind, 2);
	EXPECT_EQ(Tex(A).Id, A);
	EXPECT_EQ(Tex(A).Name, "ANIMA");
	EXPECT_EQ(Tex(B).WarpKind, 0);
}

TEST_F(AnimationTest, AnimatedSpeedOnAWarpedTextureAnimatesWithThatSpeed)
{
	// ANIMA is already a kind 1 warp, so the large speed gives it an animation rather than a new
	// warp.
	TexMan.ReplaceTexture(A, new FWarpTexture(TexMan[A], 1), false);
	ReadAnimated(Concat({AnimatedRecord(1, "ANIMB", "ANIMA", 0xFFFFFFF0u), AnimatedRecord(1, "ANIMD", "ANIMC", 0),
		Bytes{0xFF}}));
	ASSERT_EQ(TexMan.Animations.Size(), 2u);
	EXPECT_EQ(Tex(A).WarpKind, 1);
	// A negative speed has no time; a zero speed still advances one step.
	EXPECT_EQ(TexMan.Animations[0]->Frames[0].MinDuration, 0u);
	// The first update only starts the timer, and the update at 101 steps the zero-speed range to
	// frame 1 with the next switch 1 ms later, at 102.
	TexMan.UpdateAnimations(100);
	TexMan.UpdateAnimations(101);
	EXPECT_EQ(TexMan.Animations[1]->CurrentFrame, 1);
	EXPECT_EQ(TexMan.Animations[1]->NextSwitchTime, 102u);
}

TEST_F(AnimationTest, ZeroSizedTexturesAreNotWarped)
{
	FTextureID empty = Add("EMPTY", TEXUSE_Wall, 0, 0);
	// A zero-sized texture is warped neither by a speed above 65535 nor by a warp statement,
	// though the statement still marks it NoDecals.
	ReadAnimated(Concat({AnimatedRecord(1, "ANIMB", "EMPTY", 70000), Bytes{0xFF}}));
	EXPECT_EQ(Tex(empty).WarpKind, 0);
	ASSERT_TRUE(AnimDefsError("warp texture EMPTY").empty());
	EXPECT_EQ(Tex(empty).WarpKind, 0);
	EXPECT_TRUE(Tex(empty).NoDecals);
}

TEST_F(AnimationTest, DebugAnimatedPrintsBothEnds)
{
	PrintCapture capture;
	// The cvar is cleared again before the check so later tests run without the trace; the test
	// textures have no lump or file, printed as -1.
	debuganimated = true;
	ReadAnimated(Concat({AnimatedRecord(1, "ANIMB", "ANIMA", 8), Bytes{0xFF}}));
	debuganimated = false;
	EXPECT_EQ(capture.Count("Defining animation 'ANIMA' (texture 1, lump -1, file -1) to 'ANIMB' (texture 2, lump -1, "
							"file -1)\n"),
		1);
}

TEST_F(AnimationTest, AnimDefsDurations)
{
	// Pic numbers count from the animated texture (pic 1 is ANIMA, pic 2 ANIMB), which sets
	// PerFrameTextures. rand 4 8.9 gives trunc(4000 / 35) = 114 and trunc(8900 / 35) = 254, stored
	// as the minimum and the span.
	ASSERT_EQ(AnimDefsError("texture ANIMA pic 1 tics 8.5 pic 2 rand 4 8.9 pic ANIMC tics 0"), "");
	FAnimDef *anim = Only();
	ASSERT_NE(anim, nullptr);
	EXPECT_TRUE(anim->PerFrameTextures);
	ASSERT_EQ(anim->FrameCount, 3);
	EXPECT_EQ(anim->Frames[0].MinDuration, 242u); // trunc(8.5 * 1000 / 35)
	EXPECT_EQ(anim->Frames[0].RandomDuration, 0u);
	EXPECT_EQ(anim->Frames[0].Texture, A);
	EXPECT_EQ(anim->Frames[1].MinDuration, 114u);
	EXPECT_EQ(anim->Frames[1].RandomDuration, 254u - 114u);
	EXPECT_EQ(anim->Frames[1].Texture, B);
	EXPECT_EQ(anim->Frames[2].Texture, C);
	EXPECT_TRUE(Tex(A).NoDecals);
}

TEST_F(AnimationTest, AnimDefsDurationsStayWithinTheirRange)
{
	struct Case
	{
		const char *time;
		uint32_t min, random;
	};
	// Negative times become 0, swapped rand bounds are ordered (4 and 8 tics give 114 and 228),
	// and values beyond 32 bits saturate at 0xFFFFFFFF: 150323856 tics is 4294967314 ms.
	const Case cases[] = {
		{"tics -5", 0, 0},
		{"rand 8 4", 114, 228 - 114},
		{"rand -3 2", 0, 57},
		{"tics 1e300", 0xFFFFFFFFu, 0},
		{"tics 150323856", 0xFFFFFFFFu, 0}, // just past 2^32 ms
		{"rand 1 1e20", 28, 0xFFFFFFFFu - 28},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.time);
		ASSERT_EQ(AnimDefsError(std::string("texture ANIMA pic 1 ") + c.time + " pic 2 tics 1"), "");
		FAnimDef *anim = Only();
		ASSERT_NE(anim, nullptr);
		EXPECT_EQ(anim->Frames[0].MinDuration, c.min);
		EXPECT_EQ(anim->Frames[0].RandomDuration, c.random);
		// The fixture is torn down and rebuilt so each case starts from one fresh animation.
		TearDown();
		SetUp();
	}
}

TEST_F(AnimationTest, AnimDefsErrors)
{
	struct Case
	{
		const char *text;
		const char *message;
	} cases[] = {
		{"bogus", "Bad syntax."},
		{"texture ANIMA oscillate random", "You cannot use \"random\" and \"oscillate\" together"},
		{"texture ANIMA Random Oscillate", "You cannot use \"random\" and \"oscillate\" together"},
		{"texture ANIMA pic 1 tics 2 range ANIMB tics 2", "You cannot use \"pic\" and \"range\" together"},
		{"texture ANIMA range ANIMB tics 2 pic 1 tics 2", "You cannot use \"pic\" and \"range\" together"},
		{"texture ANIMA range ANIMB tics 2 range ANIMC tics 2", "You can only use one \"range\" per animation."},
		{"texture ANIMA pic 1 tics 2", "Animation needs at least 2 frames"},
		{"texture ANIMA pic 1 tics 2 pic 2 forever", "Must specify a duration for animation frame"},
		{"texture ANIMA pic 1 tics 2 pic NOSUCH tics 2", "Unknown texture NOSUCH"},
		{"warp sideways ANIMA", "Bad syntax."},
	};
	for (const Case &c : cases)
	{
		// Each message only has to appear inside the error text; random and oscillate clash in
		// either order and in any letter case.
		EXPECT_NE(AnimDefsError(c.text).find(c.message), std::string::npos) << c.text;
		Wads.DeleteAll();
	}
}

TEST_F(AnimationTest, LongNamesCannotTakeRangesOrWarps)
{
	// The texture gets an empty name and is then made a wall texture, so only its name stands in
	// the way. It sits at ANIMD + 3, which range 4 from ANIMD reaches.
	FTextureID longname = TexMan.AddTexture(new FTestTexture("", TEXUSE_Override, 8, 8));
	Tex(longname).UseType = TEXUSE_Wall;
	// Unnamed textures are reached through numbers relative to a named one.
	EXPECT_NE(AnimDefsError("texture ANIMD range 4 tics 2").find("You cannot use \"range\" for long texture names."),
		std::string::npos);
}

TEST_F(AnimationTest, MissingTexturesAndOptionalStatements)
{
	PrintCapture capture;
	// A missing animated texture prints one message and defines nothing; with optional, missing
	// textures and frames are skipped and no message names them.
	ASSERT_EQ(AnimDefsError("texture NOSUCH pic 1 tics 2 pic 2 tics 2\n"
							"texture optional GONE pic GONE1 tics 2 pic GONE2 tics 2\n"
							"flat optional GONE range GONE3 tics 2"),
		"");
	EXPECT_EQ(TexMan.Animations.Size(), 0u);
	EXPECT_EQ(capture.Count("ANIMDEFS: Can't find NOSUCH\n"), 1);
	EXPECT_EQ(capture.Count("GONE"), 0);
}

TEST_F(AnimationTest, RangeOntoItselfDefinesNothing)
{
	LoadAnimDefs("texture ANIMA range ANIMA tics 2");
	// The capture starts after loading, so only InitAnimDefs' output is checked, and a range onto
	// itself prints nothing.
	PrintCapture capture;
	TexMan.InitAnimDefs();
	EXPECT_EQ(TexMan.Animations.Size(), 0u);
	EXPECT_EQ(capture.Text(), "");
}

TEST_F(AnimationTest, BackwardRangeTakesTheFirstTexturesNoDecalsAndOscillatesDown)
{
	// A range from ANIMC down to ANIMA is stored from A with three frames as an oscillation
	// starting downward. rand 2 4 gives 57 and 114 ms, and allowdecals lands on A.
	ASSERT_EQ(AnimDefsError("texture ANIMC allowdecals range ANIMA rand 2 4 oscillate"), "");
	FAnimDef *anim = Only();
	ASSERT_NE(anim, nullptr);
	EXPECT_EQ(anim->FirstTexture, A);
	EXPECT_EQ(anim->FrameCount, 3);
	EXPECT_EQ(anim->Kind, FAnimDef::ANIM_OscillateDown);
	EXPECT_EQ(anim->Frames[0].MinDuration, 57u);
	EXPECT_EQ(anim->Frames[0].RandomDuration, 114u - 57u);
	EXPECT_FALSE(Tex(A).NoDecals);
}

TEST_F(AnimationTest, PicNumbersPastTheEndShowTheAnimatedTexture)
{
	// pic 5 on FLATB lies past the registry, so that frame's index is -1. When such a frame is
	// current, the update draws FLATB as itself.
	ASSERT_EQ(AnimDefsError("flat FLATB pic 1 tics 1 pic 5 tics 1 random"), "");
	FAnimDef *anim = Only();
	ASSERT_NE(anim, nullptr);
	EXPECT_EQ(anim->Kind, FAnimDef::ANIM_Random);
	EXPECT_EQ(anim->Frames[0].Texture, F2);
	EXPECT_EQ(anim->Frames[1].Texture.GetIndex(), -1);
	anim->CurrentFrame = 1;
	anim->NextSwitchTime = 1000;
	TexMan.UpdateAnimations(10);
	EXPECT_EQ(Drawn(F2), F2.GetIndex());
}

TEST_F(AnimationTest, LaterDefinitionsReplaceEarlierOnesInPlace)
{
	ReadAnimated(Concat({AnimatedRecord(1, "ANIMB", "ANIMA", 8), AnimatedRecord(0, "FLATB", "FLATA", 8),
		Bytes{0xFF}}));
	TexMan.Animations[0]->CurrentFrame = 1;
	// The ANIMATED lump is dropped so the next read sees only ANIMDEFS.
	Wads.DeleteAll();
	// Both ANIMA statements land in the ANIMATED slot 0 and reset its frame; the second wins, so
	// frame 0 shows ANIMD, and the flat animation keeps slot 1.
	ASSERT_EQ(AnimDefsError("texture ANIMA pic ANIMC tics 1 pic ANIMD tics 1\n"
							"texture ANIMA pic ANIMD tics 3 pic ANIMC tics 3"),
		"");
	ASSERT_EQ(TexMan.Animations.Size(), 2u);
	EXPECT_TRUE(TexMan.Animations[0]->PerFrameTextures);
	EXPECT_EQ(TexMan.Animations[0]->Frames[0].Texture, D);
	EXPECT_EQ(TexMan.Animations[0]->CurrentFrame, 0);
	EXPECT_EQ(TexMan.Animations[1]->FirstTexture, F1);
}

TEST_F(AnimationTest, WarpStatements)
{
	// The warp keeps FLATA's name and use type; warp2 makes a kind 2 warp of ANIMA whose
	// allowdecals clears NoDecals. The warp of NOSUCH is skipped while the skyoffset after it is
	// still read.
	ASSERT_EQ(AnimDefsError("warp flat FLATA 2.5\n"
							"warp2 texture ANIMA allowdecals\n"
							"warp2 flat FLATA 4\n"
							"warp texture NOSUCH skyoffset ANIMB 7"),
		"");
	auto &flat = static_cast<FWarpTexture &>(Tex(F1));
	EXPECT_EQ(flat.WarpKind, 1);
	// The second statement keeps the warp and only sets the speed.
	EXPECT_FLOAT_EQ(flat.GetSpeed(), 4.0f);
	EXPECT_TRUE(flat.NoDecals);
	EXPECT_EQ(flat.Name, "FLATA");
	EXPECT_EQ(flat.UseType, TEXUSE_Flat);
	EXPECT_EQ(Tex(A).WarpKind, 2);
	EXPECT_FALSE(Tex(A).NoDecals);
	EXPECT_EQ(Tex(B).SkyOffset, 7);
}

TEST_F(AnimationTest, CameraTextureStatements)
{
	Tex(B).ScaleX = 2;
	// A camera texture replaces an existing texture in place, keeping its id and use type, or adds
	// a new wall texture. ANIMB drew at 4 x 8 with ScaleX 2, so the 64 x 32 canvas gets scales 16
	// and 4 to keep that size, and NEWCAM fits 128 x 64 into 64 x 16.
	ASSERT_EQ(AnimDefsError("cameratexture ANIMB 64 32 WorldPanning\n"
							"cameratexture NEWCAM 128 64 fit 64 16\n"
							"cameratexture FLATA 16 16 fit 0 0"),
		"");
	auto *replaced = dynamic_cast<FCanvasTexture *>(TexMan[B]);
	ASSERT_NE(replaced, nullptr);
	EXPECT_EQ(replaced->UseType, TEXUSE_Wall);
	EXPECT_EQ(replaced->Width, 64);
	EXPECT_EQ(replaced->Id, B);
	EXPECT_TRUE(replaced->WorldPanning);
	// The old drawn size is kept: 4 x 8.
	EXPECT_EQ(replaced->GetScaledWidth(), 4);
	EXPECT_EQ(replaced->GetScaledHeight(), 8);

	FTextureID added = TexMan.CheckForTexture("NEWCAM", TEXUSE_Wall);
	ASSERT_TRUE(added.isValid());
	auto *camera = dynamic_cast<FCanvasTexture *>(TexMan[added]);
	ASSERT_NE(camera, nullptr);
	EXPECT_EQ(camera->GetScaledWidth(), 64);
	EXPECT_EQ(camera->GetScaledHeight(), 16);
	EXPECT_FALSE(camera->WorldPanning);

	// A fit of 0 leaves the scale as it was.
	auto *flat = dynamic_cast<FCanvasTexture *>(TexMan[F1]);
	ASSERT_NE(flat, nullptr);
	EXPECT_EQ(flat->UseType, TEXUSE_Flat);
	EXPECT_EQ(flat->ScaleX, 1.0);
	EXPECT_EQ(flat->GetScaledWidth(), 16);
}

TEST_F(AnimationTest, CameraTextureSizesAboveZeroAndCapped)
{
	// A size of zero or below is an error that names the lump line, and the texture is not added;
	// a width of 65535 is capped at MAX_CAMERA_SIZE.
	for (const char *text : {"cameratexture NEWCAM 0 64", "cameratexture NEWCAM 64 -2"})
	{
		SCOPED_TRACE(text);
		const std::string message = AnimDefsError(text);
		EXPECT_NE(message.find("ANIMDEFS\" line 1:"), std::string::npos) << message;
		EXPECT_NE(message.find("Camera texture NEWCAM needs a size above 0"), std::string::npos) << message;
		EXPECT_FALSE(TexMan.CheckForTexture("NEWCAM", TEXUSE_Wall).isValid());
		Wads.DeleteAll();
	}

	ASSERT_EQ(AnimDefsError("cameratexture BIGCAM 65535 100"), "");
	auto *camera = dynamic_cast<FCanvasTexture *>(TexMan[TexMan.CheckForTexture("BIGCAM", TEXUSE_Wall)]);
	ASSERT_NE(camera, nullptr);
	EXPECT_EQ(camera->Width, MAX_CAMERA_SIZE);
	EXPECT_EQ(camera->Height, 100);
	// Scales are whole 16.16 steps: the drawn width comes out a little short.
	EXPECT_NEAR(camera->GetScaledWidth(), 65535, 32);
	EXPECT_EQ(camera->GetScaledHeight(), 100);
	const FTexture::Span *spans = nullptr;
	// The last column of the capped width is still drawable, as one span of the full height.
	ASSERT_NE(camera->GetColumn(MAX_CAMERA_SIZE - 1, &spans), nullptr);
	EXPECT_EQ(spans[0].Length, 100);
}

TEST_F(AnimationTest, SkyOffsetAlwaysReadsItsNumber)
{
	// skyoffset reads its number even for a missing texture, so parsing goes on to the texture
	// statement after NOSUCH 12.
	ASSERT_EQ(AnimDefsError("skyoffset ANIMB 40 skyoffset NOSUCH 12 texture ANIMA pic 1 tics 1 pic 2 tics 1"), "");
	EXPECT_EQ(Tex(B).SkyOffset, 40);
	EXPECT_EQ(TexMan.Animations.Size(), 1u);
}

TEST_F(AnimationTest, FixAnimationsSpreadsFlagsOverRanges)
{
	ASSERT_EQ(AnimDefsError("texture ANIMA range ANIMC tics 2"), "");
	Tex(B).NoDecals = false;
	Tex(C).KeepColorZero = true;
	// NoDecals and KeepColorZero set on any member of a range reach every member, even when only
	// the last one, ANIMC, had it; ANIMD, outside the range, stays unchanged.
	TexMan.FixAnimations();
	for (FTextureID id : {A, B, C})
	{
		EXPECT_TRUE(Tex(id).NoDecals) << id.GetIndex();
		EXPECT_TRUE(Tex(id).KeepColorZero) << id.GetIndex();
	}
	EXPECT_FALSE(Tex(D).KeepColorZero);
}

TEST_F(AnimationTest, FixAnimationsSpreadsFrontSkyFromThePerFrameFirstTexture)
{
	ASSERT_EQ(AnimDefsError("texture ANIMA pic ANIMC tics 1 pic ANIMD tics 1"), "");
	// For per-frame animations the flag of the animated ANIMA reaches the frame textures ANIMC and
	// ANIMD but not ANIMB, which is in no frame; before ANIMA has it, nothing spreads.
	TexMan.FixAnimations();
	EXPECT_FALSE(Tex(C).KeepColorZero);
	Tex(A).KeepColorZero = true;
	TexMan.FixAnimations();
	EXPECT_TRUE(Tex(C).KeepColorZero);
	EXPECT_TRUE(Tex(D).KeepColorZero);
	EXPECT_FALSE(Tex(B).KeepColorZero);
}

TEST_F(AnimationTest, ForwardRangeStepsOnceAfterALongPause)
{
	ASSERT_EQ(AnimDefsError("texture ANIMA range ANIMC tics 35"), "");
	FAnimDef *anim = Only();
	// The first update only starts the timer at 500 + 1000 ms = 1500. At 9000, long past it, the
	// frame steps once, not eight times, and the timer restarts from 9000. The translation then
	// maps each member one frame ahead, wrapping ANIMC to ANIMA.
	TexMan.UpdateAnimations(500);
	EXPECT_EQ(anim->CurrentFrame, 0);
	EXPECT_EQ(anim->NextSwitchTime, 1500u);
	TexMan.UpdateAnimations(1499);
	EXPECT_EQ(anim->CurrentFrame, 0);
	TexMan.UpdateAnimations(9000);
	EXPECT_EQ(anim->CurrentFrame, 1);
	EXPECT_EQ(anim->NextSwitchTime, 10000u);
	EXPECT_EQ(Drawn(A), B.GetIndex());
	EXPECT_EQ(Drawn(B), C.GetIndex());
	EXPECT_EQ(Drawn(C), A.GetIndex());
	EXPECT_EQ(Drawn(D), D.GetIndex());
}

TEST_F(AnimationTest, FrameSequencesByKind)
{
	struct Case
	{
		const char *text;
		std::vector<int> frames;
	} cases[] = {
		{"texture ANIMA range ANIMD tics 1", {1, 2, 3, 0, 1}},
		{"texture ANIMD range ANIMA tics 1", {3, 2, 1, 0, 3}},
		{"texture ANIMA range ANIMD tics 1 oscillate", {1, 2, 3, 2, 1, 0, 1}},
		// Down from frame 0 turns up at once.
		{"texture ANIMD range ANIMA tics 1 oscillate", {1, 2, 3, 2, 1, 0, 1}},
		{"texture ANIMA pic 1 tics 1 pic 2 tics 1 oscillate", {1, 0, 1, 0}},
	};
	for (const Case &c : cases)
	{
		ASSERT_EQ(AnimDefsError(c.text), "") << c.text;
		FAnimDef *anim = Only();
		ASSERT_NE(anim, nullptr);
		// After the update at time 1 starts the timer, each update is 100 ms later than a 1-tic
		// (28 ms) frame, so every update steps exactly one frame.
		TexMan.UpdateAnimations(1);
		std::vector<int> frames;
		for (size_t i = 0; i < c.frames.size(); i++)
		{
			TexMan.UpdateAnimations(uint32_t(100 * (i + 1)));
			frames.push_back(anim->CurrentFrame);
		}
		EXPECT_EQ(frames, c.frames) << c.text;
		// The animations are freed and the list emptied so Only finds one animation in the next
		// case.
		for (FAnimDef *old : TexMan.Animations)
			M_Free(old);
		TexMan.Animations.Clear();
	}
}

TEST_F(AnimationTest, RandomFramesNeverRepeatAndCoverTheOthers)
{
	// rand 1 3 stores 28 ms and a span of 57, so each next switch lands 28 to 84 ms after the
	// update. The RNG seeded by the base fixture makes the run repeatable.
	ASSERT_EQ(AnimDefsError("texture ANIMA range ANIMD rand 1 3 random"), "");
	FAnimDef *anim = Only();
	std::set<int> seen;
	TexMan.UpdateAnimations(1);
	int last = anim->CurrentFrame;
	for (uint32_t t = 1000; t < 1200; t++)
	{
		TexMan.UpdateAnimations(t * 1000);
		EXPECT_NE(anim->CurrentFrame, last);
		EXPECT_GE(anim->NextSwitchTime, t * 1000 + 28);
		EXPECT_LE(anim->NextSwitchTime, t * 1000 + 84);
		last = anim->CurrentFrame;
		seen.insert(last);
	}
	EXPECT_EQ(seen.size(), 4u);
}

TEST_F(AnimationTest, TranslationTargetsOutsideTheRegistryShowTheTextureItself)
{
	// A target outside the registry leaves the texture drawn as itself, while a valid target is
	// used; source ids outside the registry or -1 only have to be accepted.
	TexMan.SetTranslation(A, FTextureID(TexMan.NumTextures()));
	EXPECT_EQ(Drawn(A), A.GetIndex());
	TexMan.SetTranslation(A, C);
	EXPECT_EQ(Drawn(A), C.GetIndex());
	TexMan.SetTranslation(FTextureID(TexMan.NumTextures() + 3), A); // ignored
	TexMan.SetTranslation(FTextureID(-1), A);
}

} // namespace
