// The opcodes that hand their operands on to the world's operations, run
// by the interpreter on the grid level: flats and line textures, fades, and
// the music's long and direct forms, each checked for the order in which
// the operands reach the operation and for what is left on the stack.

#include "acs/acs_ops_fixture.h"

#include <algorithm>

#include "combat/a_flashfader.h"
#include "mapspecials/p_sectordamage.h"
#include "player/a_pickups.h"
#include "support/music_requests.h"
#include "swrenderer/view/r_canvastexture.h"
#include "textures/canvastexture.h"

namespace
{

// Each case turns the tagged floors to the ceiling flat, or the tagged ceilings to the floor flat,
// so any change shows as the opposite texture. The expectations make cells (0,0) and (1,0) the
// sectors of tag 5 and cell (2,0) a sector of another tag.
TEST_F(ACSOpsTest, FlatsFromTheStackAndFromTheCodeStream)
{
	// The grid level's floors are "FLOOR", its ceilings "CEILING".
	const FTextureID floorflat = TexMan.CheckForTexture("FLOOR", TEXUSE_Flat);
	const FTextureID ceilflat = TexMan.CheckForTexture("CEILING", TEXUSE_Flat);
	ASSERT_TRUE(floorflat.isValid());
	ASSERT_TRUE(ceilflat.isValid());
	// The stack forms 65 and 67 pop the flat as a string handle along with the tag. The direct
	// forms 66 and 68 read the tag and a module string index from the code stream. With the module
	// strings "zero", "CEILING", "FLOOR", index 1 names the ceiling flat and index 2 the floor
	// flat.
	const int32_t ceilingName = Handle("CEILING"), floorName = Handle("FLOOR");
	struct Case
	{
		const char *Name;
		OpsEmit Code;
		int Plane;
		FTextureID Flat;
	};
	// Index 9 lies past the module's three strings and tag 99 matches no sector, so those two
	// cases expect the floors to keep FLOOR.
	const Case cases[] = {
	    {"65: the floors of a tag", [&](AcsAssembler &acs) { OpsPush(acs, 5); OpsPush(acs, ceilingName); acs.Op(65); },
	        sector_t::floor, ceilflat},
	    {"67: the ceilings of a tag", [&](AcsAssembler &acs) { OpsPush(acs, 5); OpsPush(acs, floorName); acs.Op(67); },
	        sector_t::ceiling, floorflat},
	    {"66: a module string", [](AcsAssembler &acs) { acs.Op(66).Int(5).Int(1); }, sector_t::floor, ceilflat},
	    {"68: a module string", [](AcsAssembler &acs) { acs.Op(68).Int(5).Int(2); }, sector_t::ceiling, floorflat},
	    {"66: past the module's strings", [](AcsAssembler &acs) { acs.Op(66).Int(5).Int(9); }, sector_t::floor,
	        floorflat},
	    {"65: a tag no sector has", [&](AcsAssembler &acs) { OpsPush(acs, 99); OpsPush(acs, ceilingName); acs.Op(65); },
	        sector_t::floor, floorflat},
	};
	for (const Case &c : cases)
	{
		// Every case starts from the same flats, since otherwise a case that sets nothing could
		// pass on a flat left by the case before.
		for (sector_t *sector : {Grid->Cell(0, 0), Grid->Cell(1, 0), Grid->Cell(2, 0)})
		{
			sector->SetTexture(sector_t::floor, floorflat);
			sector->SetTexture(sector_t::ceiling, ceilflat);
		}
		DLevelScript *script = Start(
		    OpsHeader::Enhanced,
		    [&](AcsAssembler &acs) {
			    // 4321 sits under the operands, and finding it in world variable 0 after the store
			    // proves the opcode popped exactly its operands and pushed nothing.
			    OpsPush(acs, 4321);
			    c.Code(acs);
			    OpsStore(acs);
		    },
		    nullptr, nullptr, 0, [](AcsAssembler &acs) { acs.String("zero").String("CEILING").String("FLOOR"); });
		ASSERT_NE(script, nullptr) << c.Name;
		RunOnce(script);
		EXPECT_EQ(ACS_WorldVars[0], 4321) << c.Name;
		EXPECT_EQ(Grid->Cell(0, 0)->GetTexture(c.Plane), c.Flat) << c.Name;
		EXPECT_EQ(Grid->Cell(1, 0)->GetTexture(c.Plane), c.Flat) << c.Name;
		// The sector of the other tag must keep the original flat of whichever plane the case
		// checks.
		EXPECT_EQ(Grid->Cell(2, 0)->GetTexture(c.Plane), c.Plane == sector_t::floor ? floorflat : ceilflat)
		    << c.Name << ": a sector of another tag";
	}
}

TEST_F(ACSOpsTest, LineTexturesByIDSideAndPosition)
{
	const FTextureID wall = TexMan.CheckForTexture("WALL", TEXUSE_Wall);
	ASSERT_TRUE(wall.isValid());
	const int32_t wallName = Handle("WALL");
	// Every part of every side is emptied first, so any valid texture afterwards can only have
	// come from the opcode.
	for (side_t *side : Shared->sidedef)
		for (int part = 0; part < 3; part++)
			side->SetTexture(part, FTextureID());
	Run(OpsHeader::Enhanced, [&](AcsAssembler &acs) {
		OpsPush(acs, 4321);
		// Pushed in order as line ID 7, side 1, position 2, then the texture. The expectation
		// reads side 1 as the back sidedef and position 2 as its lower texture.
		for (int32_t v : {7, 1, 2, wallName})
			OpsPush(acs, v);
		acs.Op(97);
		OpsStore(acs);
	});
	EXPECT_EQ(ACS_WorldVars[0], 4321);
	EXPECT_EQ(Shared->sidedef[1]->GetTexture(side_t::bottom), wall) << "the back side's lower texture";
	// The front side and the back side's middle stay empty, so only one position of one side
	// changes.
	EXPECT_FALSE(Shared->sidedef[0]->GetTexture(side_t::bottom).isValid());
	EXPECT_FALSE(Shared->sidedef[1]->GetTexture(side_t::mid).isValid());
}

TEST_F(ACSOpsTest, FadesTakeTheirColoursAlphasAndTimeInOrder)
{
	// The pawn is tied to player 0 for this test so the fades have a player to blend. The old
	// actor and a zero blend are put back at the end.
	auto *pawn = static_cast<APlayerPawn *>(At(Pawn, 0, 1));
	player_t *player = &players[0];
	APlayerPawn *savedMo = player->mo;
	pawn->player = player;
	player->mo = pawn;
	player->BlendR = player->BlendG = player->BlendB = player->BlendA = 0;

	// At once: the player's blend is the end colour.
	Run(OpsHeader::Enhanced, [](AcsAssembler &acs) {
		OpsPush(acs, 4321);
		// Red 255, green 51, blue 0, alpha 0.5 in fixed point, time 0. Colours are divided by 255,
		// so 51 gives 0.2, and 32768/65536 gives the alpha 0.5. A time of 0 sets the blend at once
		// and makes no fader.
		for (int32_t v : {255, 51, 0, 65536 / 2, 0})
			OpsPush(acs, v);
		acs.Op(190);
		OpsStore(acs);
	}, pawn);
	EXPECT_EQ(ACS_WorldVars[0], 4321);
	EXPECT_FLOAT_EQ(player->BlendR, 1.f);
	EXPECT_FLOAT_EQ(player->BlendG, 0.2f);
	EXPECT_FLOAT_EQ(player->BlendB, 0.f);
	EXPECT_FLOAT_EQ(player->BlendA, 0.5f);

	// Over a second, from one colour to another: a fader for the pawn.
	Run(OpsHeader::Enhanced, [](AcsAssembler &acs) {
		OpsPush(acs, 4321);
		// The start colour is 0, 255, 51 with alpha 0.25 and the end colour is 102, 0, 255 with
		// alpha 1.0, followed by a time of 65536, one second in fixed point. 102/255 gives the end
		// red 0.4, and one second gives 35 tics.
		for (int32_t v : {0, 255, 51, 65536 / 4, 102, 0, 255, 65536, 65536})
			OpsPush(acs, v);
		acs.Op(191);
		OpsStore(acs);
	}, pawn);
	EXPECT_EQ(ACS_WorldVars[0], 4321);
	std::vector<DFlashFader *> faders;
	// Every fader thinker is gathered; exactly one means the immediate fade made none and the
	// timed fade made one.
	FThinkerIterator it(RUNTIME_CLASS(DFlashFader));
	while (DThinker *thinker = it.Next())
		faders.push_back(static_cast<DFlashFader *>(thinker));
	ASSERT_EQ(faders.size(), 1u);
	const DFlashFader *fader = faders[0];
	EXPECT_EQ(fader->ForWho.Get(), pawn);
	EXPECT_EQ(fader->TotalTics, 35);
	const float start[4] = {0.f, 1.f, 0.2f, 0.25f}, end[4] = {0.4f, 0.f, 1.f, 1.f};
	for (int i = 0; i < 4; i++)
	{
		EXPECT_FLOAT_EQ(fader->Blends[0][i], start[i]) << i;
		EXPECT_FLOAT_EQ(fader->Blends[1][i], end[i]) << i;
	}
	// The fader is destroyed and the player restored so later tests see neither.
	faders[0]->Destroy();
	pawn->player = nullptr;
	player->mo = savedMo;
	player->BlendR = player->BlendG = player->BlendB = player->BlendA = 0;
}

TEST_F(ACSOpsTest, MusicsLongAndDirectForms)
{
	auto *own = static_cast<APlayerPawn *>(At(Pawn, 1, 1));
	AActor *other = At(Thing, 0, 1);
	// The own pawn becomes the console player's actor so the direct form can tell it apart from
	// another actor; the old actor is restored at the end.
	APlayerPawn *savedMo = players[consoleplayer].mo;
	players[consoleplayer].mo = own;
	const int32_t song = Handle("SONGD");
	struct Case
	{
		const char *Name;
		OpsEmit Code;
		AActor *Who;
		const char *Music; // null: unchanged
		int Order;
	};
	// The module strings are "zero" and "SONGE", so index 1 names SONGE while 50 and 77 name
	// nothing. Only the console player's actor as activator lets 156 change the music.
	const Case cases[] = {
	    {"153 for everyone, the third operand ignored",
	        [&](AcsAssembler &acs) { for (int32_t v : {song, 4, 99}) OpsPush(acs, v); acs.Op(153); }, other, "SONGD",
	        4},
	    {"156 from the console player's actor", [](AcsAssembler &acs) { acs.Op(156).Int(1).Int(6).Int(0); }, own,
	        "SONGE", 6},
	    {"156 from another actor", [](AcsAssembler &acs) { acs.Op(156).Int(1).Int(6).Int(0); }, other, nullptr, 0},
	    {"156 without an activator", [](AcsAssembler &acs) { acs.Op(156).Int(1).Int(6).Int(0); }, nullptr, nullptr, 0},
	    {"154 past the module's strings", [](AcsAssembler &acs) { acs.Op(154).Int(50).Int(6).Int(0); }, own, nullptr,
	        0},
	    {"156 with a handle without text", [](AcsAssembler &acs) { acs.Op(156).Int(77).Int(6).Int(0); }, own, nullptr,
	        0},
	};
	FMusicRequests requests({"BEFORE", "SONGD", "SONGE"});
	for (const Case &c : cases)
	{
		// Each case starts from BEFORE with any pending change already taken, so TakeChange
		// afterwards reports only the script's own request.
		S_ChangeMusic("BEFORE", 1, true, false);
		requests.TakeChange();
		// Kept as a lambda so that a case which changes the music can be run a second time with
		// unforced changes blocked.
		const auto runCase = [&] {
			DLevelScript *script = Start(
			    OpsHeader::Enhanced,
			    [&](AcsAssembler &acs) {
				    OpsPush(acs, 4321);
				    c.Code(acs);
				    OpsStore(acs);
			    },
			    c.Who, nullptr, 0, [](AcsAssembler &acs) { acs.String("zero").String("SONGE"); });
			ASSERT_NE(script, nullptr) << c.Name;
			RunOnce(script);
		};
		runCase();
		EXPECT_EQ(ACS_WorldVars[0], 4321) << c.Name;
		EXPECT_EQ(requests.TakeChange(), c.Music != nullptr) << c.Name;
		// A case that expects no music must leave BEFORE as the current name.
		EXPECT_EQ(requests.Name(), c.Music != nullptr ? c.Music : "BEFORE") << c.Name;
		if (c.Music != nullptr)
		{
			EXPECT_EQ(requests.Order(), c.Order) << c.Name;
			EXPECT_TRUE(requests.Looping()) << c.Name;
			// Not forced: with a playlist playing the script changes nothing.
			S_ChangeMusic("BEFORE", 1, true, false);
			requests.TakeChange();
			requests.BlockUnforced(true);
			runCase();
			EXPECT_FALSE(requests.TakeChange()) << c.Name;
			EXPECT_EQ(requests.Name(), "BEFORE") << c.Name;
			requests.BlockUnforced(false);
		}
	}
	players[consoleplayer].mo = savedMo;
}

TEST_F(ACSOpsTest, ACameraTextureShowsTheViewOfTheCamera)
{
	// The camera texture list is emptied before and after the test, so the list sees only what
	// these runs add.
	FCanvasTextureInfo::EmptyList();
	// The grid level's textures go with it, this one too.
	const FTextureID screen = TexMan.AddTexture(new FCanvasTexture("SCRIPTCAM", 16, 16));
	const int32_t name = Handle("SCRIPTCAM");
	// The camera is the first actor with ID 12; the activator stands in another cell and has no
	// ID.
	AActor *camera = At(Thing, 0, 1, 12);
	AActor *who = At(Thing, 1, 1);
	auto record = []() -> const FCanvasTextureInfo * {
		// Pointing the same texture at another viewpoint is expected to replace its entry, never
		// to add a second one.
		EXPECT_TRUE(FCanvasTextureInfo::List == nullptr || FCanvasTextureInfo::List->next == nullptr);
		return FCanvasTextureInfo::List;
	};
	struct Case
	{
		const char *Name;
		int32_t Tid;
		int32_t Fov;
		AActor *Viewpoint;
		int ExpectedFov;
	};
	// The cases depend on their order: ID 77 finds no actor, so the entry keeps the activator and
	// the field of view 60 from the case before.
	const Case cases[] = {
	    {"the first actor of the ID", 12, 75, camera, 75},
	    {"ID 0: the activator", 0, 60, who, 60},
	    {"an ID no actor has: unchanged", 77, 30, who, 60},
	};
	for (const Case &c : cases)
	{
		Run(OpsHeader::Enhanced, [&](AcsAssembler &acs) {
			OpsPush(acs, 4321);
			// Pushed as actor ID, texture name, then field of view.
			for (int32_t v : {c.Tid, name, c.Fov})
				OpsPush(acs, v);
			acs.Op(269);
			OpsStore(acs);
		}, who);
		EXPECT_EQ(ACS_WorldVars[0], 4321) << c.Name;
		const FCanvasTextureInfo *info = record();
		ASSERT_NE(info, nullptr) << c.Name;
		EXPECT_EQ(info->textureId, screen) << c.Name;
		EXPECT_EQ(info->viewpoint.Get(), c.Viewpoint) << c.Name;
		EXPECT_EQ(info->fov, c.ExpectedFov) << c.Name;
	}
	// A texture that is no camera screen: the camera list refuses it.
	const ACSRunOutcome outcome = Run(OpsHeader::Enhanced, [&](AcsAssembler &acs) {
		for (int32_t v : {12, Handle("WALL"), 90})
			OpsPush(acs, v);
		// Ends with opcode 1 instead of the store, since this run only checks the printed refusal.
		acs.Op(269).Op(1);
	});
	EXPECT_EQ(outcome.Printed, "WALL is not a valid target for a camera\n");
	FCanvasTextureInfo::EmptyList();
}

TEST_F(ACSOpsTest, SectorDamageHurtsWhatStandsInTheTaggedSectors)
{
	PClassActor *shieldClass = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(AInventory)), "Shield");
	// Clearing MF_NOSECTOR and MF_NOBLOCKMAP links the actor into the sector and blockmap where it
	// stands, and MF_SHOOTABLE lets it take damage. Each victim is placed at a cell's centre.
	auto victim = [&](const char *name, int column, int row) {
		AActor *actor = MakeActor(Thing, name);
		actor->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
		actor->flags |= MF_SHOOTABLE;
		actor->SetOrigin(Grid->CenterX(column), Grid->CenterY(row), 0, false);
		return actor;
	};
	victim("tagged", 0, 0);
	AActor *shielded = victim("shielded", 1, 0);
	victim("elsewhere", 2, 0);
	shielded->AddInventory(static_cast<AInventory *>(MakeActor(shieldClass, "shield")));
	// Only the log's P_DamageMobj entries count, in the same text form the expected strings use.
	auto damaged = [] {
		std::vector<std::string> calls;
		for (const FString &call : StandInLog.Calls)
		{
			if (std::string(call.GetChars()).rfind("P_DamageMobj(", 0) == 0)
				calls.push_back(call.GetChars());
		}
		return calls;
	};
	const int32_t type = Handle("Scalding");
	struct Case
	{
		const char *Name;
		int32_t Protection;
		std::vector<std::string> Damaged;
	};
	// Cells (0,0) and (1,0) carry tag 5, so "elsewhere" is never hit. The shielded actor is spared
	// only when the protection names a class it holds; a name that is no actor class, or a handle
	// without text, protects nobody.
	const Case cases[] = {
	    {"the protection is held", Handle(shieldClass->TypeIdent.GetChars()),
	        {"P_DamageMobj(tagged, null, null, 10, Scalding, 0, 0)"}},
	    {"a protection that is no actor class", Handle("Scalding"),
	        {"P_DamageMobj(tagged, null, null, 10, Scalding, 0, 0)",
	            "P_DamageMobj(shielded, null, null, 10, Scalding, 0, 0)"}},
	    {"a protection handle without text", 0x7FFFF00,
	        {"P_DamageMobj(tagged, null, null, 10, Scalding, 0, 0)",
	            "P_DamageMobj(shielded, null, null, 10, Scalding, 0, 0)"}},
	};
	for (const Case &c : cases)
	{
		StandInLog.Calls.Clear();
		Run(OpsHeader::Enhanced, [&](AcsAssembler &acs) {
			OpsPush(acs, 4321);
			// Pushed as tag 5, amount 10, damage type, protection class, then the flags.
			for (int32_t v : {5, 10, type, c.Protection, int32_t(DAMAGE_NONPLAYERS)})
				OpsPush(acs, v);
			acs.Op(328);
			OpsStore(acs);
		});
		EXPECT_EQ(ACS_WorldVars[0], 4321) << c.Name;
		std::vector<std::string> calls = damaged();
		// Both lists are sorted because the order in which the actors are damaged is not checked.
		std::sort(calls.begin(), calls.end());
		std::vector<std::string> expected = c.Damaged;
		std::sort(expected.begin(), expected.end());
		EXPECT_EQ(calls, expected) << c.Name;
	}
}

} // namespace
