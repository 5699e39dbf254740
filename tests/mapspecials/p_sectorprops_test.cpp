// Sector, plane and side properties: friction and terrain, plane lights and
// movers, the height sector and the plane portal in force, the damage
// special as one unit, force fields, plane copies, flat alignment, texture
// replacement and the light of walls.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "console/c_cvars.h"
#include "gameflow/g_level.h"
#include "maploader/p_terrain.h"
#include "mapspecials/dsectoreffect.h"
#include "mapspecials/p_3dfloors.h"
#include "mapspecials/p_sectors.h"
#include "mapspecials/portal.h"
#include "objects/serializer.h"
#include "playsim/playsim_testing.h"
#include "support/compressed_text.h"
#include "support/texture_builder.h"
#include "textures/r_sky.h"
#include "video/v_colormaps.h"

// The cvar is defined elsewhere; this declaration lets the fixture save, set and restore it.
EXTERN_CVAR(Int, r_fakecontrast)

namespace
{

// Fixture that saves the global terrain tables, the default terrain type, r_fakecontrast and the
// sky flat in SetUp and restores them in TearDown, since the tests overwrite these globals.
// TearDown also zeroes the level's flags2, flags3 and wall lights and clears the portal table.
// SetUp does not load the grid; tests that need sectors call Load themselves.
class SectorPropsTest : public GridLevelTest
{
protected:
	void SetUp() override
	{
		GridLevelTest::SetUp();
		SavedTerrains = Terrains;
		SavedTypes = TerrainTypes;
		SavedDefault = DefaultTerrainType;
		SavedContrast = r_fakecontrast;
		SavedSky = skyflatnum;
	}
	void TearDown() override
	{
		Terrains = SavedTerrains;
		TerrainTypes = SavedTypes;
		DefaultTerrainType = SavedDefault;
		r_fakecontrast = SavedContrast;
		skyflatnum = SavedSky;
		level.flags2 = level.flags3 = 0;
		level.VertWallLight = level.HorizWallLight = 0;
		P_ClearPortals();
		GridLevelTest::TearDown();
	}

	TArray<FTerrainDef> SavedTerrains;
	FTerrainTypeArray SavedTypes;
	int SavedDefault = 0, SavedContrast = 1;
	FTextureID SavedSky;
};

} // namespace

TEST_F(SectorPropsTest, FrictionComesFromTheSectorOrItsTerrain)
{
	// Terrain 1 has its own friction and move factor, while terrain 2, used as the default, has a
	// friction of 0.
	Terrains.Clear();
	Terrains.Resize(3);
	Terrains[1].Friction = 0.5;
	Terrains[1].MoveFactor = 0.25;
	Terrains[2].Friction = 0; // a terrain without its own friction
	// The texture table holds 20 entries, so texture 400 falls past it and gets the default
	// terrain 2, which has no friction of its own.
	TerrainTypes.Reset(20);
	TerrainTypes.Set(7, 1);
	DefaultTerrainType = 2;
	struct Case
	{
		const char *what;
		uint32_t flags;
		int terrainnum, texture;
		double friction, movefactor;
	};
	// With flag 0x10 the sector's own 0.75 and 0.0625 win even though the plane has terrain 1.
	// Without it the plane's terrain is used, then the texture's, and a terrain with friction 0 or
	// a texture with no terrain gives 0.90625 and 0.03125.
	const Case cases[] = {
	    {"the sector's own", 0x10, 1, 7, 0.75, 0.0625},
	    {"the plane's terrain", 0, 1, 3, 0.5, 0.25},
	    {"the texture's terrain", 0, -1, 7, 0.5, 0.25},
	    {"a texture without one", 0, -1, 8, 0.90625, 0.03125},
	    {"a texture past the table", 0, -1, 400, 0.90625, 0.03125},
	    {"a terrain without friction", 0, 2, 7, 0.90625, 0.03125},
	};
	for (const Case &c : cases)
	{
		sector_t sector;
		sector.Flags = c.flags;
		sector.friction = 0.75;
		sector.movefactor = 0.0625;
		sector.terrainnum[sector_t::floor] = c.terrainnum;
		sector.SetTexture(sector_t::floor, FTextureID(c.texture));
		// The move factor starts at -1, so every case proves that the out parameter is written;
		// the call without it must return the same friction.
		double movefactor = -1;
		EXPECT_EQ(sector.GetFriction(sector_t::floor, &movefactor), c.friction) << c.what;
		EXPECT_EQ(movefactor, c.movefactor) << c.what;
		EXPECT_EQ(sector.GetFriction(sector_t::floor), c.friction) << c.what;
	}
}

TEST_F(SectorPropsTest, TheTerrainIsThePlanesElseTheTexturesElseTheDefault)
{
	TerrainTypes.Reset(10);
	TerrainTypes.Set(4, 6);
	DefaultTerrainType = 9;
	struct Case
	{
		int terrainnum, texture, terrain;
	};
	// A plane terrain of 0 or more wins, and 0 counts as set. Failing that, texture 4 maps to 6.
	// Texture 5 has no entry, 1000 lies past the table and -1 is not a texture, so all three give
	// the default 9.
	const Case cases[] = {{3, 4, 3}, {0, 4, 0}, {-1, 4, 6}, {-1, 5, 9}, {-1, 1000, 9}, {-1, -1, 9}};
	for (const Case &c : cases)
	{
		sector_t sector;
		sector.terrainnum[sector_t::ceiling] = c.terrainnum;
		sector.SetTexture(sector_t::ceiling, FTextureID(c.texture));
		EXPECT_EQ(sector.GetTerrain(sector_t::ceiling), c.terrain) << c.terrainnum << " " << c.texture;
	}
}

TEST_F(SectorPropsTest, PlaneLightsAreAbsoluteOrAddedWithin16Bits)
{
	struct Case
	{
		int16_t lightlevel;
		int light;
		bool absolute;
		int expected;
	};
	// Plane flag 1 returns Light unchanged, even -20 or 40000. Otherwise Light is added to
	// lightlevel and the sum is clamped to 16 bits: 32000 + 1000 gives 32767, and -32000 - 1000
	// gives -32768.
	const Case cases[] = {{160, -20, true, -20}, {160, -20, false, 140}, {32000, 1000, false, 32767},
	    {-32000, -1000, false, -32768}, {0, 40000, true, 40000}};
	for (const Case &c : cases)
	{
		sector_t sector;
		sector.lightlevel = c.lightlevel;
		for (int plane : {sector_t::floor, sector_t::ceiling})
		{
			sector.planes[plane].Light = c.light;
			sector.planes[plane].Flags = c.absolute ? 1 : 0;
		}
		EXPECT_EQ(sector.GetFloorLight(), c.expected) << c.light;
		EXPECT_EQ(sector.GetCeilingLight(), c.expected) << c.light;
	}
}

TEST_F(SectorPropsTest, APlaneMovesWhileAMoverLivesOrWhenItIsLocked)
{
	sector_t sector;
	EXPECT_FALSE(sector.PlaneMoving(sector_t::floor));
	auto *mover = new DSectorEffect;
	sector.floordata = mover;
	// floordata decides only the floor; the ceiling stays still with no mover of its own.
	EXPECT_TRUE(sector.PlaneMoving(sector_t::floor));
	EXPECT_FALSE(sector.PlaneMoving(sector_t::ceiling));
	mover->Destroy();
	// Once the mover is destroyed the pointer reads null, so the plane counts as still again.
	EXPECT_FALSE(sector.PlaneMoving(sector_t::floor));
	EXPECT_EQ(sector.floordata.ForceGet(), nullptr);
	// Ceiling flag 0x2 counts as moving even with no mover.
	sector.planes[sector_t::ceiling].Flags = 0x2;
	EXPECT_TRUE(sector.PlaneMoving(sector_t::ceiling));
}

TEST_F(SectorPropsTest, TheHeightSectorGivesWayToDrawnThreeDFloors)
{
	sector_t control, sector;
	extsector_t extra;
	sector.e = &extra;
	EXPECT_EQ(sector.GetHeightSec(), nullptr);
	sector.heightsec = &control;
	EXPECT_EQ(sector.GetHeightSec(), &control);
	// MoreFlags 0x10 on the control sector makes GetHeightSec return null.
	control.MoreFlags = 0x10;
	EXPECT_EQ(sector.GetHeightSec(), nullptr);
	control.MoreFlags = 0;
	F3DFloor hidden, drawn;
	hidden.flags = 0x1;
	drawn.flags = 0x9;
	// A 3D floor with flags 0x1 leaves the height sector in force, while one with 0x9 makes
	// GetHeightSec return null.
	extra.XFloor.ffloors.Push(&hidden);
	EXPECT_EQ(sector.GetHeightSec(), &control);
	extra.XFloor.ffloors.Push(&drawn);
	EXPECT_EQ(sector.GetHeightSec(), nullptr);
}

TEST_F(SectorPropsTest, ThePortalDrawnOnAPlane)
{
	Load();
	P_ClearPortals();
	sector_t *sector = Grid->Cell(0, 0);
	skyflatnum = FTextureID(5);
	AActor *viewpoint = Place(Grid->CenterX(2), Grid->CenterY(0));
	// The table was just cleared, so the viewpoint's entry is 2 and the linked portal's entry is
	// 3.
	const int sky = int(P_GetSkyboxPortal(viewpoint));
	const int linked = int(P_GetPortal(SectorPortalLinked, sector_t::ceiling, sector, Grid->Cell(1, 1), DVector2(0, 0)));
	level.sectorPortals[linked].mFlags = 0;
	struct Case
	{
		const char *what;
		int portal, texture;
		uint32_t planeflags;
		bool drawn;
	};
	// A viewpoint entry is returned only while the ceiling shows the sky flat, texture 5. Entry 0
	// has no viewpoint and gives null. A linked entry is returned on any texture unless the plane
	// has flag 0x8, 0x40 or 0x80, and an index past the table gives null.
	const Case cases[] = {
	    {"the default sky on the sky flat", 0, 5, 0, false}, // no viewpoint
	    {"a viewpoint on the sky flat", sky, 5, 0, true},
	    {"a viewpoint on another flat", sky, 6, 0, false},
	    {"a linked portal", linked, 6, 0, true},
	    {"a linked portal not drawn", linked, 6, 0x8, false},
	    {"a disabled linked portal", linked, 6, 0x40, false},
	    {"an obstructed linked portal", linked, 6, 0x80, false},
	    {"an entry past the table", 99, 5, 0, false},
	};
	for (const Case &c : cases)
	{
		sector->Portals[sector_t::ceiling] = c.portal;
		sector->SetTexture(sector_t::ceiling, FTextureID(c.texture));
		sector->planes[sector_t::ceiling].Flags = c.planeflags;
		FSectorPortal *portal = sector->ValidatePortal(sector_t::ceiling);
		EXPECT_EQ(portal, c.drawn ? &level.sectorPortals[unsigned(c.portal)] : nullptr) << c.what;
	}
	// A destroyed viewpoint shows nothing and is forgotten.
	sector->Portals[sector_t::ceiling] = sky;
	sector->planes[sector_t::ceiling].Flags = 0;
	sector->SetTexture(sector_t::ceiling, FTextureID(5));
	// With its viewpoint destroyed, the entry gives null and its skybox pointer is cleared while
	// ValidatePortal runs.
	viewpoint->Destroy();
	EXPECT_EQ(sector->ValidatePortal(sector_t::ceiling), nullptr);
	EXPECT_EQ(level.sectorPortals[unsigned(sky)].mSkybox.ForceGet(), nullptr);
	// The plane is put back on entry 0 before TearDown clears the table.
	sector->Portals[sector_t::ceiling] = 0;
}

TEST_F(SectorPropsTest, ALinkedPortalBehindItsMovedPlaneIsObstructed)
{
	Load();
	P_ClearPortals();
	sector_t *sector = Grid->Cell(0, 0);
	// The heights are set before the portals are made, because a linked entry keeps the plane Z it
	// had at creation: 128 for the ceiling and 0 for the floor.
	sector->planes[sector_t::ceiling].TexZ = 128;
	sector->planes[sector_t::floor].TexZ = 0;
	const int up = int(P_GetPortal(SectorPortalLinked, sector_t::ceiling, sector, Grid->Cell(1, 1), DVector2()));
	const int down = int(P_GetPortal(SectorPortalLinked, sector_t::floor, sector, Grid->Cell(1, 1), DVector2()));
	const int plain = int(P_GetPortal(SectorPortalPortal, sector_t::floor, sector, Grid->Cell(1, 1), DVector2()));
	struct Case
	{
		int plane, portal;
		double texz;
		bool obstructed;
	};
	// A plane that has moved into the sector past its portal's Z is flagged 0x80: the ceiling at
	// 120 below 128, or the floor at 8 above 0. At the portal's Z or beyond it the flag is
	// cleared.
	const Case cases[] = {
	    {sector_t::ceiling, up, 120, true}, {sector_t::ceiling, up, 128, false}, {sector_t::ceiling, up, 130, false},
	    {sector_t::floor, down, 8, true},   {sector_t::floor, down, 0, false},   {sector_t::floor, down, -8, false},
	};
	for (const Case &c : cases)
	{
		sector->Portals[c.plane] = c.portal;
		sector->planes[c.plane].TexZ = c.texz;
		// The flag starts opposite to the expected result, so the cases prove that
		// CheckPortalPlane both sets and clears it.
		sector->planes[c.plane].Flags = c.obstructed ? 0 : 0x80;
		sector->CheckPortalPlane(c.plane);
		EXPECT_EQ((sector->planes[c.plane].Flags & 0x80) != 0, c.obstructed) << c.plane << " " << c.texz;
	}
	// Only linked portals are checked.
	sector->Portals[sector_t::floor] = plain;
	// A non-linked portal on a raised floor keeps its flags at 0.
	sector->planes[sector_t::floor].TexZ = 50;
	sector->planes[sector_t::floor].Flags = 0;
	sector->CheckPortalPlane(sector_t::floor);
	EXPECT_EQ(sector->planes[sector_t::floor].Flags, 0u);
	sector->Portals[sector_t::floor] = sector->Portals[sector_t::ceiling] = 0;
}

TEST_F(SectorPropsTest, TheFadeKeepsTheLightColourAndDesaturation)
{
	sector_t sector;
	// The old colormap supplies light colour 0x405060 and desaturation 30, and SetFade must carry
	// both into the map it builds.
	sector.ColorMap = GetSpecialLights(MakePalEntry(0x405060), MakePalEntry(0), 30);
	// A red component of 0x1FF comes out as 0xFF in the fade colour.
	sector.SetFade(0x1FF, 0x22, 0x33);
	ASSERT_NE(sector.ColorMap, nullptr);
	EXPECT_EQ(PalEntryValue(sector.ColorMap->LightColor) & 0xFFFFFF, 0x405060u);
	EXPECT_EQ(PalEntryValue(sector.ColorMap->FadeColor) & 0xFFFFFF, 0xFF2233u);
	EXPECT_EQ(sector.ColorMap->Desaturation, 30);
	// Releases the colormaps this test built.
	R_DeinitColormaps();
}

TEST_F(SectorPropsTest, TheDamageSpecialTravelsAsOneUnit)
{
	sector_t model, target;
	model.special = 115;
	model.damageamount = 20;
	model.damagetype = FName("Fire");
	model.damageinterval = 32;
	model.leakydamage = 5;
	// With every flag bit set, GetSpecial keeps only the bits in 0x7B0 alongside the special and
	// damage fields.
	model.Flags = 0xFFFFFFFF;
	secspecial_t spec;
	model.GetSpecial(&spec);
	EXPECT_EQ(spec.Flags, 0x7B0);
	// SetSpecial replaces only the 0x7B0 bits: 0x10 lies inside them and takes the model's value,
	// and 0x4 lies outside and is kept.
	target.Flags = 0x4 | 0x10;
	target.SetSpecial(&spec);
	EXPECT_EQ(target.special, 115);
	EXPECT_EQ(target.damageamount, 20);
	EXPECT_EQ(target.damagetype, FName("Fire"));
	EXPECT_EQ(target.damageinterval, 32);
	EXPECT_EQ(target.leakydamage, 5);
	EXPECT_EQ(target.Flags, 0x4u | 0x7B0u);

	sector_t other;
	other.Flags = 0x8;
	// TransferSpecial copies from a sector the same way and keeps the target's 0x8 bit;
	// ClearSpecial then zeroes the special and damage and drops the 0x7B0 bits, leaving 0x8.
	other.TransferSpecial(&model);
	EXPECT_EQ(other.Flags, 0x8u | 0x7B0u);
	EXPECT_EQ(other.damagetype, FName("Fire"));
	other.ClearSpecial();
	EXPECT_EQ(other.special, 0);
	EXPECT_EQ(other.damageamount, 0);
	EXPECT_EQ(other.Flags, 0x8u);

	FSerializer writer;
	ASSERT_TRUE(writer.OpenWriter(false));
	Serialize(writer, "special", spec, nullptr);
	FCompressedBuffer buffer = writer.GetCompressedOutput();
	const std::string text = Unpack(buffer);
	// The caller owns the compressed payload and frees it once it has been unpacked to text.
	delete[] buffer.Payload;
	size_t at = 0;
	// Each search starts just past the previous hit, so the keys must appear in this order inside
	// the object written under "special".
	for (const char *key : {"\"special\":{", "\"special\"", "\"damageamount\"", "\"damagetype\"", "\"damageinterval\"",
	         "\"leakydamage\"", "\"flags\""})
	{
		const size_t found = text.find(key, at);
		ASSERT_NE(found, std::string::npos) << key << " in " << text;
		at = found + 1;
	}
	FSerializer reader;
	// Reading the same text back under the same key must restore the values written.
	ASSERT_TRUE(reader.OpenReader(text.data(), text.size())) << text;
	secspecial_t read;
	Serialize(reader, "special", read, nullptr);
	reader.Close();
	EXPECT_EQ(read.special, 115);
	EXPECT_EQ(read.damagetype, FName("Fire"));
	EXPECT_EQ(read.damageinterval, 32);
	EXPECT_EQ(read.leakydamage, 5);
	EXPECT_EQ(read.Flags, 0x7B0);
}

TEST_F(SectorPropsTest, AForceFieldComesDownOnTwoSidedLinesOnly)
{
	Load();
	sector_t *sector = Grid->Cell(0, 0);
	line_t *inner = Grid->Between(sector, Grid->Cell(1, 0));
	line_t *wall = Grid->Between(sector, nullptr);
	for (line_t *line : {inner, wall})
	{
		line->special = 33;
		// Both lines get special 33, flags 0x1, 0x8000 and 0x2, and a mid texture on every side
		// that exists.
		line->flags |= 0x1 | 0x8000 | 0x2;
		for (side_t *side : line->sidedef)
		{
			if (side != nullptr)
				side->SetTexture(side_t::mid, FTextureID(3));
		}
	}
	// On the two-sided line RemoveForceField clears the special and flags 0x1 and 0x8000, keeps
	// 0x2 and blanks both mid textures; the one-sided wall keeps all of it.
	sector->RemoveForceField();
	EXPECT_EQ(inner->special, 0);
	EXPECT_EQ(inner->flags & (0x1 | 0x8000 | 0x2), 0x2u);
	EXPECT_EQ(inner->sidedef[0]->GetTexture(side_t::mid), FTextureID(0));
	EXPECT_EQ(inner->sidedef[1]->GetTexture(side_t::mid), FTextureID(0));
	EXPECT_EQ(wall->special, 33);
	EXPECT_EQ(wall->flags & (0x1 | 0x8000), 0x8001u);
	EXPECT_EQ(wall->sidedef[0]->GetTexture(side_t::mid), FTextureID(3));
}

TEST_F(SectorPropsTest, APlaneIsCopiedOnlyOnTheSideThatCounts)
{
	secplane_t flat10, flat20, slope, ceiling30, ceiling5;
	// Floors at heights 10 and 20, a sloped plane, and ceilings at 30 and 5; other has a
	// horizontal normal, which the case names treat as no opposite plane.
	flat10.set(0, 0, 1, -10);
	flat20.set(0, 0, 1, -20);
	slope.set(0.6, 0, 0.8, -10);
	ceiling30.set(0, 0, -1, 30);
	ceiling5.set(0, 0, -1, 5);
	secplane_t other;
	other.set(1, 0, 0, 0);
	struct Case
	{
		const char *what;
		const secplane_t *from, *dest, *opp;
		bool copies;
	};
	// A different normal always copies. With equal normals, 20 onto 10 copies while 10 onto 20
	// does not, and with a real opposite plane the copy also needs that plane at 30 rather than 5.
	// A refused copy leaves dest unchanged.
	const Case cases[] = {
	    {"another slope", &slope, &flat10, &ceiling30, true},
	    {"same slope, lower, no opposite plane", &flat20, &flat10, &other, true},
	    {"same slope, higher, no opposite plane", &flat10, &flat20, &other, false},
	    {"lower and above the opposite", &flat20, &flat10, &ceiling30, true},
	    {"lower but beyond the opposite", &flat20, &flat10, &ceiling5, false},
	    {"higher", &flat10, &flat20, &ceiling30, false},
	};
	for (const Case &c : cases)
	{
		secplane_t dest = *c.dest;
		EXPECT_EQ(c.from->CopyPlaneIfValid(&dest, c.opp), c.copies) << c.what;
		const secplane_t &expected = c.copies ? *c.from : *c.dest;
		EXPECT_EQ(dest.normal, expected.normal) << c.what;
		EXPECT_EQ(dest.D, expected.D) << c.what;
		EXPECT_EQ(dest.negiC, expected.negiC) << c.what;
	}
}

TEST_F(SectorPropsTest, AFlatIsAlignedToALine)
{
	Load();
	line_t *inner = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
	const int index = int(inner - &level.lines[0]);
	for (int side : {0, 1})
	{
		sector_t *sec = side == 0 ? inner->frontsector : inner->backsector;
		ASSERT_TRUE(P_AlignFlat(index, side, sector_t::ceiling));
		// baseAngle is expected to be minus the line's angle in degrees, plus 180 on the back
		// side, and baseYOffset is the line's signed distance from the origin along the normal a
		// quarter turn clockwise, negated on the back side.
		const double a = std::atan2(inner->dy, inner->dx) * 180 / M_PI + (side ? 180 : 0);
		const DAngle n(std::atan2(inner->dy, inner->dx) * 180 / M_PI - 90);
		const double dist = -(n.Cos() * inner->v1->x + n.Sin() * inner->v1->y);
		EXPECT_DOUBLE_EQ(sec->planes[sector_t::ceiling].baseAngle, -a) << side;
		EXPECT_DOUBLE_EQ(sec->planes[sector_t::ceiling].baseYOffset, side ? -dist : dist) << side;
		// The line is vertical at x = -172: the distance is its x.
		EXPECT_NEAR(std::fabs(sec->planes[sector_t::ceiling].baseYOffset), std::fabs(inner->v1->x), 1e-3) << side;
	}
	line_t *wall = Grid->Between(Grid->Cell(0, 0), nullptr);
	sector_t *own = wall->frontsector;
	own->planes[sector_t::floor].baseAngle = 7;
	// The wall is one-sided, so side 1 has no sector: P_AlignFlat returns false and the front
	// sector's floor angle stays 7.
	EXPECT_FALSE(P_AlignFlat(int(wall - &level.lines[0]), 1, sector_t::floor));
	EXPECT_EQ(own->planes[sector_t::floor].baseAngle, 7);
}

TEST_F(SectorPropsTest, TexturesAreReplacedWhereTheFlagsAllow)
{
	Load();
	// The same names are registered once as wall textures and once as flats, so replacement by
	// name must pick the right kind for sides and for planes.
	const FTextureID wallold = TexMan.AddTexture(new FTestTexture("OLDTEX", TEXUSE_Wall, 8, 8));
	const FTextureID wallnew = TexMan.AddTexture(new FTestTexture("NEWTEX", TEXUSE_Wall, 8, 8));
	const FTextureID flatold = TexMan.AddTexture(new FTestTexture("OLDTEX", TEXUSE_Flat, 8, 8));
	const FTextureID flatnew = TexMan.AddTexture(new FTestTexture("NEWTEX", TEXUSE_Flat, 8, 8));
	side_t &side = level.sides[0];
	sector_t &sector = level.sectors[0];
	// Feet clipped where no terrain would put them: a reclip gives 0.
	AActor *wader = Place(Grid->CenterX(0), Grid->CenterY(0));
	wader->flags2 |= MF2_FLOORCLIP;
	struct Case
	{
		int flags;
		bool top, mid, bottom, floor, ceiling;
	};
	// By the cases, flag 1 spares bottom textures, 2 mids, 4 tops, 8 floors and 16 ceilings, so 7
	// spares every wall part, 24 both flats and 31 everything.
	const Case cases[] = {
	    {0, true, true, true, true, true},
	    {24, true, true, true, false, false},
	    {7, false, false, false, true, true},
	    {31, false, false, false, false, false},
	    {1, true, true, false, true, true},
	    {2, true, false, true, true, true},
	    {4, false, true, true, true, true},
	    {8, true, true, true, false, true},
	    {16, true, true, true, true, false},
	};
	for (const Case &c : cases)
	{
		for (int part = 0; part < 3; part++)
			side.SetTexture(part, wallold);
		sector.SetTexture(sector_t::floor, flatold);
		sector.SetTexture(sector_t::ceiling, flatold);
		// The clip is set back to 9 each round, so only a round that replaced the floor can clear
		// it.
		wader->Floorclip = 9;
		P_ReplaceTextures("OLDTEX", "NEWTEX", c.flags);
		EXPECT_EQ(side.GetTexture(side_t::top), c.top ? wallnew : wallold) << c.flags;
		EXPECT_EQ(side.GetTexture(side_t::mid), c.mid ? wallnew : wallold) << c.flags;
		EXPECT_EQ(side.GetTexture(side_t::bottom), c.bottom ? wallnew : wallold) << c.flags;
		EXPECT_EQ(sector.GetTexture(sector_t::floor), c.floor ? flatnew : flatold) << c.flags;
		EXPECT_EQ(sector.GetTexture(sector_t::ceiling), c.ceiling ? flatnew : flatold) << c.flags;
		// A floor that changed re-clips the feet of its actors.
		EXPECT_EQ(wader->Floorclip, c.floor ? 0 : 9) << c.flags;
	}
	P_ReplaceTextures(nullptr, "NEWTEX", 0);
}

TEST_F(SectorPropsTest, AFloorReclipsTheFeetOfTheFloorClippedActorsOnIt)
{
	Load();
	sector_t *sector = Grid->Cell(0, 0);
	// The floor's terrain comes from its texture.
	const FTextureID mud = TexMan.AddTexture(new FTestTexture("MUDFLAT", TEXUSE_Flat, 8, 8));
	sector->SetTexture(sector_t::floor, mud);
	// A plane terrain of -1 makes the floor's terrain come from the mud texture's entry, terrain
	// 1, whose FootClip is 10.
	sector->terrainnum[sector_t::floor] = -1;
	Terrains.Clear();
	Terrains.Resize(2);
	Terrains[1].FootClip = 10;
	TerrainTypes.Reset(mud.GetIndex() + 1);
	TerrainTypes.Set(mud.GetIndex(), 1);
	struct Case
	{
		const char *what;
		AActor *actor;
		bool floorclip;
		double clip;
	};
	// The first actor stands in the sector with MF2_FLOORCLIP and gets 10. The second stands in
	// the sector without the flag, and the third has the flag but stands in Cell(1, 0); both keep
	// 3.
	const Case cases[] = {
	    {"clipped, on the floor", Place(Grid->CenterX(0), Grid->CenterY(0)), true, 10},
	    {"not clipped", Place(Grid->CenterX(0) + 30, Grid->CenterY(0)), false, 3},
	    {"clipped, in the next room", Place(Grid->CenterX(1), Grid->CenterY(0)), true, 3},
	};
	for (const Case &c : cases)
	{
		if (c.floorclip)
			c.actor->flags2 |= MF2_FLOORCLIP;
		c.actor->Floorclip = 3;
	}
	sector->AdjustFloorClip();
	for (const Case &c : cases)
		EXPECT_EQ(c.actor->Floorclip, c.clip) << c.what;
}

TEST_F(SectorPropsTest, TheFakeContrastOfAWall)
{
	level.VertWallLight = 16;
	level.HorizWallLight = -16;
	// Lines run from the origin: along y gives the vertical light 16, along x the horizontal -16,
	// and other angles land between them when smoothing is on.
	vertex_t origin{0, 0}, east{64, 0}, north{0, 64}, diagonal{64, 64}, shallow{64, 32};
	struct Case
	{
		const char *what;
		vertex_t *v2;
		int contrast; // r_fakecontrast
		bool smoothlevel, foggy, force;
		int expected;
	};
	// The expected smooth values are lround(32 * |atan(dy/dx)| / 1.57079 - 16). At 45 degrees that
	// is 0, pinned just below; for the 64-by-32 line, atan(0.5) / 1.57079 ≈ 0.295, and 32 * 0.295
	// - 16 ≈ -6.55 rounds to -7.
	const int halfway = int(std::lround((16 - -16) * std::fabs(std::atan(1.0) / 1.57079) + -16 + 1.5e-8));
	const int shallowsmooth = int(std::lround(32 * std::fabs(std::atan(0.5) / 1.57079) - 16 + 1.5e-8));
	// Setting 1 gives the full value only on walls along x or y and 0 at 45 degrees. Setting 2, or
	// 1 with the level's smooth lighting flag, interpolates by angle. Setting 0 gives 0, and fog
	// gives 0 unless the level forces fake contrast.
	const Case cases[] = {
	    {"along y", &north, 1, false, false, false, 16},
	    {"along x", &east, 1, false, false, false, -16},
	    {"at 45 degrees", &diagonal, 1, false, false, false, 0},
	    {"at 45 degrees, smooth", &diagonal, 2, false, false, false, halfway},
	    {"shallow, smooth by the level", &shallow, 1, true, false, false, shallowsmooth},
	    {"along y, smooth", &north, 2, false, false, false, 16},
	    {"switched off", &north, 0, false, false, false, 0},
	    {"in fog", &north, 1, false, true, false, 0},
	    {"in fog, forced", &north, 1, false, true, true, 16},
	};
	EXPECT_EQ(halfway, 0);
	for (const Case &c : cases)
	{
		line_t line;
		line.v1 = &origin;
		line.v2 = c.v2;
		line.dx = c.v2->x;
		line.dy = c.v2->y;
		side_t side;
		side.linedef = &line;
		side.Light = 3;
		r_fakecontrast = c.contrast;
		level.flags2 = c.smoothlevel ? uint32_t(LEVEL2_SMOOTHLIGHTING) : 0u;
		level.flags3 = c.force ? uint32_t(LEVEL3_FORCEFAKECONTRAST) : 0u;
		// The out value starts at -99 so each case proves it is written.
		int fake = -99;
		// With the out parameter, the level returned omits fake contrast: 100 plus the side's 3,
		// or just 100 in fog.
		EXPECT_EQ(side.GetLightLevel(c.foggy, 100, false, &fake), c.foggy ? 100 : 103) << c.what;
		EXPECT_EQ(fake, c.expected) << c.what;
		EXPECT_EQ(side.GetLightLevel(c.foggy, 100), 100 + c.expected + (c.foggy ? 0 : 3)) << c.what;
		// With the third argument true the side's own light of 3 is left out, but the fake
		// contrast is still added.
		EXPECT_EQ(side.GetLightLevel(c.foggy, 100, true), 100 + c.expected) << c.what;
	}
}

TEST_F(SectorPropsTest, ASidesOwnLight)
{
	// The line is diagonal, so with setting 1 its fake contrast is 0 and the expected totals come
	// from the side's light alone.
	vertex_t a{0, 0}, b{64, 64};
	line_t line;
	line.v1 = &a;
	line.v2 = &b;
	line.dx = line.dy = 64;
	side_t side;
	side.linedef = &line;
	side.Light = 40;
	r_fakecontrast = 1;
	struct Case
	{
		uint8_t flags;
		bool foggy, is3d;
		int expected;
	};
	// Base 100 with side light 40: relative gives 140, and flag 0x1 gives an absolute 40 except
	// for a 3D floor, which keeps 100. Fog drops the side's light unless flag 0x80 is set.
	const Case cases[] = {
	    {0, false, false, 140},
	    {0x1, false, false, 40},   // absolute
	    {0x1, false, true, 100},   // a 3D floor's light keeps its base
	    {0, true, false, 100},     // fog hides the side's light
	    {0x80, true, false, 140},  // unless the side lights fog too
	    {0x1 | 0x80, true, false, 40},
	};
	for (const Case &c : cases)
	{
		side.Flags = c.flags;
		EXPECT_EQ(side.GetLightLevel(c.foggy, 100, c.is3d), c.expected) << int(c.flags) << c.foggy << c.is3d;
	}
	// No fake contrast on a side that refuses it.
	line.dx = 0;
	side.Flags = 0x4;
	int fake = -1;
	EXPECT_EQ(side.GetLightLevel(false, 100, false, &fake), 140);
	EXPECT_EQ(fake, 0);
}

TEST_F(SectorPropsTest, TheFakeContrastSettingStaysWithinItsValues)
{
	struct Case
	{
		int set, kept;
	};
	// Out-of-range values are pulled back by the change callback: -5 becomes 1 and 7 becomes 2,
	// while 0, 1 and 2 are kept.
	const Case cases[] = {{-5, 1}, {7, 2}, {0, 0}, {2, 2}, {1, 1}};
	// Change callbacks run once start-up has enabled them.
	const bool saved = FBaseCVar::m_UseCallback;
	FBaseCVar::m_UseCallback = true;
	for (const Case &c : cases)
	{
		r_fakecontrast = c.set;
		EXPECT_EQ(int(r_fakecontrast), c.kept) << c.set;
	}
	// The global switch is restored so later tests run with whatever callback state start-up left.
	FBaseCVar::m_UseCallback = saved;
}
