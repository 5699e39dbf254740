/*
 * Tests that start-up builds the texture registry in a fixed layout: the null texture at index 0,
 * the player backdrop at 1, then each file's pictures grouped by use type. It also covers lookups
 * of shared names, PALVERS substitutes, default and sky handling, and the estimate of the texture
 * count. TextureInitTest loads WADs built in memory through InitWith or Load and queries TexMan
 * through Index. TextureStartupProgramTest runs the real program on a base-game WAD and a mod,
 * then checks the printed messages and the exit code. A hook-guarded test counts stream reads and
 * seeks during Init.
 */
#include <map>
#include <string>

#include "core/streamtally.h"
#include "gameflow/g_level.h"
#include "support/basegame_builder.h"
#include "support/program_runner.h"
#include "textures/backdroptexture.h"
#include "textures/multipatchtexture.h"
#include "textures_testing.h"

namespace
{

using TextureinitRec = TextureRecord;

// Adds level-info cleanup and a one-call index lookup to RegistryInitTest.
class TextureInitTest : public RegistryInitTest
{
protected:
	void TearDown() override
	{
		// wadlevelinfos is global and one test pushes two maps into it, so it is emptied here to
		// keep them out of later tests.
		wadlevelinfos.Clear();
		RegistryInitTest::TearDown();
	}

	int Index(const char *name, int usetype, uint32_t flags = 0)
	{
		// Gives -1 when nothing matches, which the tests below use to check that a name got no
		// texture.
		return TexMan.CheckForTexture(name, usetype, flags).GetIndex();
	}

	// 4096 bytes of one value, the lump size the loader accepts as a flat.
	static Bytes Flat(uint8_t value) { return Bytes(4096, value); }
};

TEST_F(TextureInitTest, TheNullTextureAndTheBackdropComeFirst)
{
	InitWith(WadBuilder().Lump("EMPTY", Bytes()));
	ASSERT_GE(TexMan.NumTextures(), 2);
	EXPECT_EQ(TexMan[FTextureID(0)]->UseType, TEXUSE_Null);
	EXPECT_NE(dynamic_cast<FBackdropTexture *>(TexMan[FTextureID(1)]), nullptr);
	EXPECT_EQ(Index("PlayerBackdrop", TEXUSE_Any), 1);
	// The file's range, then the Build tiles' own.
	EXPECT_EQ(TexMan.FileFirstTexture.Size(), 3u);
	// The file's textures start after the two fixed slots, so its range begins at 2 even though
	// EMPTY yields no texture.
	EXPECT_EQ(TexMan.FileFirstTexture[0], 2);
}

TEST_F(TextureInitTest, AFilesTexturesAreGroupedByUseType)
{
	InitWith(WadBuilder()
			.Lump("GRAPHIC", SolidPatch(2, 2, 1))
			.Marker("TX_START")
			.Lump("OVER", SolidPatch(2, 2, 1))
			.Marker("TX_END")
			.Marker("F_START")
			.Lump("FLAT", Flat(3))
			.Marker("F_END")
			.Lump("PATCH", SolidPatch(2, 2, 1))
			.Lump("PNAMES", PnamesLump({"PATCH"}))
			.Lump("TEXTURE1", TextureDirectory({TextureinitRec{"FIRST", 2, 2, {{0, 0, 0}}}, TextureinitRec{"WALL", 2, 2, {{0, 0, 0}}}}))
			.Marker("S_START")
			.Lump("SPRTA0", SolidPatch(2, 2, 1))
			.Marker("S_END"));
	// Expected order from index 2: sprites, TEXTURE1's first entry (looked up with ReturnFirst),
	// the wall patch, the remaining walls, flats, TX_ overrides, then loose graphics.
	const std::vector<int> order = {Index("SPRTA0", TEXUSE_Sprite), Index("FIRST", TEXUSE_Wall, TEXLOOKUP_ReturnFirst),
		Index("PATCH", TEXUSE_WallPatch), Index("WALL", TEXUSE_Wall), Index("FLAT", TEXUSE_Flat),
		Index("OVER", TEXUSE_Override), Index("GRAPHIC", TEXUSE_MiscPatch)};
	for (size_t i = 0; i < order.size(); i++)
		EXPECT_EQ(order[i], int(2 + i)) << i;
	// Two fixed slots plus seven pictures give 9, so PNAMES and TEXTURE1 add no textures of their
	// own.
	EXPECT_EQ(TexMan.NumTextures(), 9);
}

TEST_F(TextureInitTest, AFlatAndASpriteOfOneNameFindTheFlat)
{
	InitWith(WadBuilder()
			.Marker("S_START")
			.Lump("ONE", SolidPatch(2, 2, 1))
			.Marker("S_END")
			.Marker("F_START")
			.Lump("ONE", Flat(3))
			.Marker("F_END"));
	const int flat = Index("ONE", TEXUSE_Flat), sprite = Index("ONE", TEXUSE_Sprite);
	// Flats are grouped after sprites, so the flat gets the higher index. An Any lookup then meets
	// it first in the name's chain.
	EXPECT_GT(flat, sprite);
	EXPECT_GT(sprite, 1);
	EXPECT_EQ(Index("ONE", TEXUSE_Any), flat);
}

TEST_F(TextureInitTest, LooseGraphicsAndPotentialFlats)
{
	ZipBuilder zip;
	zip.Stored("graphics/PATCH.lmp", SolidPatch(2, 2, 1));
	zip.Stored("ROOTPIC.lmp", SolidPatch(2, 2, 1));
	// A 4096-byte lump before an F_END without F_START may be a flat.
	InitWith(WadBuilder()
				 .Lump("PATCH", SolidPatch(2, 2, 1))
				 .Lump("PNAMES", PnamesLump({"PATCH"}))
				 .Lump("SECTORS", SolidPatch(2, 2, 1))
				 .Lump("LOOSE", SolidPatch(2, 2, 1))
				 .Lump("MAYBE", Flat(4))
				 .Marker("F_END"),
		&zip);
	// LOOSE and SECTORS hold identical patch data, yet only LOOSE becomes a misc patch, so the
	// lump's name alone keeps SECTORS out.
	EXPECT_GT(Index("LOOSE", TEXUSE_MiscPatch), 1);
	EXPECT_EQ(Index("SECTORS", TEXUSE_MiscPatch), -1);
	EXPECT_EQ(Index("ROOTPIC", TEXUSE_MiscPatch), -1) << "loose lumps of folder archives are no graphics";
	// The WAD's PATCH is a patch only; the graphics folder's is a graphic.
	TArray<FTextureID> list;
	TexMan.ListTextures("PATCH", list, true);
	ASSERT_EQ(list.Size(), 2u);
	// The chain is walked newest first, so the zip's graphic comes before the WAD's wall patch.
	EXPECT_EQ(TexMan[list[0]]->UseType, TEXUSE_MiscPatch);
	EXPECT_EQ(TexMan[list[1]]->UseType, TEXUSE_WallPatch);
	// MAYBE becomes a flat only because of its 4096-byte size and the F_END after it.
	EXPECT_GT(Index("MAYBE", TEXUSE_Flat), 1);
}

TEST_F(TextureInitTest, DefaultTextureOrsekBlankAndFrontSkies)
{
	// Under game type 4 BLANK's animation slot is mapped to the null texture. Under game type 1,
	// set below, it maps to itself.
	gameinfo.gametype = 4;
	level_info_t map;
	map.MapName = "MAP01";
	// Only the Sky1 of a map flagged LEVEL_DOUBLESKY, together with its patches, should keep
	// colour zero. BACK is the Sky1 of a map without the flag.
	map.flags = LEVEL_DOUBLESKY;
	map.Sky1 = "FRONT";
	wadlevelinfos.Push(map);
	map.flags = 0;
	map.Sky1 = "BACK";
	wadlevelinfos.Push(map);
	Load(WadBuilder()
			.Lump("PA", SolidPatch(2, 2, 1))
			.Lump("PB", SolidPatch(2, 2, 1))
			.Lump("PNAMES", PnamesLump({"PA", "PB"}))
			.Lump("TEXTURES", TextBytes("texture \"-NOFLAT-\", 2, 2\nwalltexture BLANK, 2, 2\n"
										"walltexture FRONT, 4, 2 { patch PA, 0, 0 }\nwalltexture BACK, 4, 2 { patch PB, 0, 0 }\n")));
	TexMan.Init();
	EXPECT_EQ(TexMan.DefaultTexture.GetIndex(), Index("-NOFLAT-", TEXUSE_Override));
	const int blank = Index("BLANK", TEXUSE_Wall);
	ASSERT_GT(blank, 1);
	EXPECT_EQ(TexMan.AnimTranslation[blank], 0);
	EXPECT_TRUE(TexMan[FTextureID(Index("FRONT", TEXUSE_Wall))]->KeepColorZero);
	EXPECT_TRUE(TexMan[FTextureID(Index("PA", TEXUSE_WallPatch))]->KeepColorZero);
	EXPECT_FALSE(TexMan[FTextureID(Index("BACK", TEXUSE_Wall))]->KeepColorZero);

	// The same loaded files are initialised again, and blank is reused on the assumption that
	// BLANK keeps its slot.
	gameinfo.gametype = 1;
	TexMan.Init();
	EXPECT_EQ(TexMan.AnimTranslation[blank], blank);
}

TEST_F(TextureInitTest, PalettedSubstitutes)
{
	PrintCapture capture;
	InitWith(WadBuilder()
			.Lump("AA", SolidPatch(2, 2, 1))
			.Lump("BB", SolidPatch(2, 2, 1))
			.Lump("CC", SolidPatch(2, 2, 1))
			.Lump("PALVERS", TextBytes("AA BB\nNOPE CC\nBB NOPE2\nAA CC\n")));
	// NOPE cannot be replaced because it is unknown, and BB cannot take NOPE2 because NOPE2 is
	// unknown. Each case is reported once.
	EXPECT_EQ(capture.Count("Unknown texture NOPE to replace"), 1);
	EXPECT_EQ(capture.Count("Unknown texture NOPE2 to use as replacement"), 1);
	const int aa = Index("AA", TEXUSE_Any), cc = Index("CC", TEXUSE_Any), bb = Index("BB", TEXUSE_Any);
	// AA is named twice, and the later line AA CC wins over AA BB.
	ASSERT_NE(TexMan.PalSubstitutes.CheckKey(aa), nullptr);
	EXPECT_EQ(*TexMan.PalSubstitutes.CheckKey(aa), cc);
	// BB's only line named an unknown replacement, so BB gets no entry at all.
	EXPECT_EQ(TexMan.PalSubstitutes.CheckKey(bb), nullptr);
}

TEST_F(TextureInitTest, TexturesOfOtherUseTypesGoLast)
{
	const int start = TexMan.NumTextures();
	TexMan.AddTexture(new FTestTexture("DECAL", TEXUSE_Decal, 1, 1, {1}));
	TexMan.AddTexture(new FTestTexture("WALL", TEXUSE_Wall, 1, 1, {1}));
	PrintCapture capture;
	// The decal's use type has no group, so sorting reports it and places it after the known
	// types.
	TexMan.SortTexturesByType(start, TexMan.NumTextures());
	EXPECT_EQ(capture.Count("Texture DECAL has unknown type!\n"), 1);
	EXPECT_EQ(TexMan[FTextureID(start)]->Name, "WALL");
	EXPECT_EQ(TexMan[FTextureID(start + 1)]->Name, "DECAL");
	// The hash still leads to the decal at its sorted index, start + 1.
	EXPECT_EQ(TexMan.CheckForTexture("DECAL", TEXUSE_Decal, 0).GetIndex(), start + 1);
}

TEST_F(TextureInitTest, TheEstimateCountsNamespacesAndDirectories)
{
	Load(WadBuilder()
			.Marker("S_START")
			.Lump("SPRTA0", SolidPatch(2, 2, 1))
			.Marker("S_END")
			.Marker("F_START")
			.Lump("FLAT", Flat(3))
			.Marker("F_END")
			.Lump("PNAMES", PnamesLump({"A", "B", "C"}))
			.Lump("TEXTURE1", TextureDirectory({TextureinitRec{"T1", 2, 2, {}}, TextureinitRec{"T2", 2, 2, {}}}))
			.Lump("TEXTURE2", PnamesLump({}, -4)));
	// 1 sprite + 1 flat + 3 names + (2 - 1) + (-1).
	EXPECT_EQ(TexMan.GuesstimateNumTextures(), 5);
}

#ifdef THYRREL_TEST_HOOKS
// Every probe looks at a lump's first bytes; the start reads them once a
// lump and moves the archive's stream at most once a lump, however many
// pictures the game has and of whatever kind.
TEST_F(TextureInitTest, TheStartReadsEachPicturesFirstBytesOnce)
{
	// 60 pictures of each kind: sprites SPAAA0 to SPCHA0 with widths 8 + i % 50, flats FL0 to
	// FL59, and 64x64 patches PA0 to PA59.
	constexpr int Pictures = 60;
	WadBuilder wad;
	wad.Marker("S_START");
	for (int i = 0; i < Pictures; i++)
		wad.Lump(std::string("SP") + char('A' + i / 26) + char('A' + i % 26) + "A0", SolidPatch(8 + i % 50, 12, uint8_t(1 + i)));
	wad.Marker("S_END");
	wad.Marker("F_START");
	for (int i = 0; i < Pictures; i++)
		wad.Lump("FL" + std::to_string(i), Flat(uint8_t(i)));
	wad.Marker("F_END");
	for (int i = 0; i < Pictures; i++)
		wad.Lump("PA" + std::to_string(i), SolidPatch(64, 64, uint8_t(i)));
	wad.Lump("PICTURE", PngBuilder(3, 5, 8, 0).Image(Bytes(15, 7)).Build());
	wad.Lump("IMAGE", ImgyLump(40, 40, 0, 0, 0, Bytes(1600, 9)));
	Load(wad);

	// The tally is reset after Load, so only the reads made by Init are counted.
	StreamTally = {};
	TexMan.Init();

	// Counts reads per lump start offset, so a lump probed twice shows 2.
	std::map<long, int> reads;
	for (long start : StreamTally.FirstByteReads)
		reads[start]++;
	// Every lump but the markers is a picture.
	int pictures = 0;
	for (int lump = 0; lump < Wads.GetNumLumps(); lump++)
	{
		// Markers are the only zero-length lumps here, and they hold no picture.
		if (Wads.LumpLength(lump) == 0)
			continue;
		pictures++;
		EXPECT_EQ(reads[Wads.GetLumpOffset(lump)], 1) << Wads.GetLumpFullName(lump);
	}
	// 60 sprites + 60 flats + 60 patches + PICTURE + IMAGE = 182.
	EXPECT_EQ(pictures, 3 * Pictures + 2);
	// At most one seek per lump, markers included in the bound.
	EXPECT_LE(StreamTally.Seeks, unsigned(Wads.GetNumLumps()));
	// The probes still found every picture.
	ASSERT_TRUE(TexMan.CheckForTexture("SPBHA0", TEXUSE_Sprite, 0).isValid());
	// SPBHA0 is i = 33 (B = 33 / 26, H = 33 % 26), so its width is 8 + 33 = 41.
	EXPECT_EQ(TexMan[TexMan.CheckForTexture("SPBHA0", TEXUSE_Sprite, 0)]->Width, 41);
	EXPECT_EQ(TexMan[TexMan.CheckForTexture("PICTURE", TEXUSE_MiscPatch, 0)]->Width, 3);
	EXPECT_EQ(TexMan[TexMan.CheckForTexture("IMAGE", TEXUSE_MiscPatch, 0)]->Height, 40);
	EXPECT_TRUE(TexMan.CheckForTexture("FL59", TEXUSE_Flat, 0).isValid());
	EXPECT_TRUE(TexMan.CheckForTexture("PA59", TEXUSE_MiscPatch, 0).isValid());
}
#endif

// The real program builds its registry from the files it is given.
class TextureStartupProgramTest : public ::testing::Test
{
protected:
	ProgramResult Start(const Bytes &mod)
	{
		// Both files are written into the sandbox's work directory and passed to the program. The
		// result carries its stdout, stderr and exit code.
		const std::string basegame = sandbox.WorkDir() + "/yelk2.wad";
		WriteBytes(basegame, BaseGameWad(BaseGameKind::MapNumbered));
		const std::string modfile = sandbox.WorkDir() + "/mod.wad";
		WriteBytes(modfile, mod);
		return sandbox.Run({"-iwad", basegame, "-file", modfile, "-norun"});
	}

	ProgramSandbox sandbox;
};

TEST_F(TextureStartupProgramTest, DataFaultsAreReportedAndStartUpGoesOn)
{
	ProgramResult result = Start(WadBuilder()
			.Lump("PA", SolidPatch(2, 2, 1))
			.Lump("PNAMES", PnamesLump({"PA", "NOPE"}))
			.Lump("TEXTURE1", TextureDirectory({TextureinitRec{"FIRST", 2, 2, {{0, 0, 0}}}, TextureinitRec{"ODD", -5, 2, {{0, 0, 0}}},
									   TextureinitRec{"MISSING", 2, 2, {{0, 0, 1}}}}))
			.Lump("PALVERS", TextBytes("FIRST NOPE2\n"))
			.Build());
	const std::string &out = result.out;
	// Every data fault must be reported after this line, that is, while the texture manager
	// initialises.
	const size_t texman = out.find("Texman.Init: Init texture manager.\n");
	ASSERT_NE(texman, std::string::npos) << out;
	// ODD has width -5. MISSING uses patch index 1, which is NOPE and has no lump. FIRST's PALVERS
	// replacement NOPE2 is unknown.
	for (const char *message : {"Texture ODD has invalid dimensions (-5, 2)\n", "Unknown patch 'NOPE' in texture 'MISSING'\n",
			 "Unknown texture NOPE2 to use as replacement"})
	{
		const size_t at = out.find(message);
		EXPECT_NE(at, std::string::npos) << message << "\n" << out;
		EXPECT_GT(at, texman) << message;
	}
	// Reaching team definitions shows that start-up went on past all three faults.
	EXPECT_NE(out.find("ParseTeamInfo: Load team definitions.\n"), std::string::npos) << out;
}

TEST_F(TextureStartupProgramTest, ABadPatchIndexEndsTheProgram)
{
	ProgramResult result = Start(WadBuilder()
			.Lump("PA", SolidPatch(2, 2, 1))
			.Lump("PNAMES", PnamesLump({"PA"}))
			.Lump("TEXTURE1", TextureDirectory({TextureinitRec{"FIRST", 2, 2, {{0, 0, 0}}}, TextureinitRec{"BAD", 2, 2, {{0, 0, 3}}}}))
			.Build());
	// BAD's patch index 3 lies past PNAMES's single entry, and that is fatal. The message counts
	// from one, so index 3 appears as entry 4.
	EXPECT_EQ(result.exitcode, 255);
	EXPECT_NE(result.err.find("Bad PNAMES and/or texture directory:\n\nPNAMES has 1 entries, but\nBAD wants to use "
							  "entry 4."),
		std::string::npos)
		<< result.err;
	// The program stopped before team definitions.
	EXPECT_EQ(result.out.find("ParseTeamInfo:"), std::string::npos);
}

} // namespace
