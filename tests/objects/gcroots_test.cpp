// The collector's roots and the places of pointer substitution, through the
// globals of the subsystems that own them.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "acs/p_acs.h"
#include "gameflow/g_bodyque.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "mapspecials/dsectoreffect.h"
#include "mapspecials/po_man.h"
#include "menu/dmenu.h"
#include "menu/menu.h"
#include "network/b_bot.h"
#include "objects/dsectormarker.h"
#include "objects_testing.h"
#include "player/d_player.h"
#include "screens/intermission.h"
#include "scripting/vm/events.h"
#include "sound/world/s_sndseq.h"
#include "statusbar/sbar.h"
#include "support/test_framebuffer.h"
#include "swrenderer/view/r_canvastexture.h"
#include "swrenderer/view/r_interpolate.h"
#include "video/v_video.h"

namespace
{

// An actor class with one object pointer, for the defaults of actor classes.
class ATestActor : public AActor
{
	DECLARE_CLASS(ATestActor, AActor)
	HAS_OBJECT_POINTERS
public:
	TGCPtr<DObject> Target;
};

IMPLEMENT_CLASS(ATestActor, false, true)
IMPLEMENT_POINTERS_START(ATestActor)
IMPLEMENT_POINTER(Target)
IMPLEMENT_POINTERS_END

// One root slot: how a test object gets into it and how to read it back.
struct FRootKind
{
	const char *name;
	std::function<DObject *()> make;    // makes the object and stores it
	std::function<DObject *()> read;    // the stored pointer, without the read rule
	std::function<void()> clear;
};

FCanvasTextureInfo Camera;
FPolyObj Polyobjects[1];
// The sector whose floor the interpolator's test object follows.
sector_t RootsInterpolatedSector;

// Takes an interpolation out of the interpolator's list, so that only the
// geometry holds it; its count comes back when it is destroyed.
void RootsUnlist(DInterpolation *interp)
{
	if (interpolator.Head == interp)
		interpolator.Head = interp->Next;
	if (interp->Next != nullptr)
		interp->Next->Prev = interp->Prev;
	if (interp->Prev != nullptr)
		interp->Prev->Next = interp->Next;
	interp->Next = nullptr;
	interp->Prev = nullptr;
}

class RootsTest : public ObjectTest
{
protected:
	void TearDown() override
	{
		for (const FRootKind &kind : Kinds())
			kind.clear();
		level.sectors.Clear();
		level.sides.Clear();
		level.sectorPortals.Clear();
		polyobjs = nullptr;
		po_NumPolyobjs = 0;
		ObjectTest::TearDown();
	}

	static std::vector<FRootKind> Kinds()
	{
		return {
			{"screen", [] { return screen = new TestFrameBuffer; }, [] { return screen; }, [] { screen = nullptr; }},
			{"StatusBar", [] { return StatusBar = new DBaseStatusBar; }, [] { return StatusBar; },
			    [] { StatusBar = nullptr; }},
			{"menus", [] { return CurrentMenu = new DMenu; }, [] { return CurrentMenu; },
			    [] { CurrentMenu = nullptr; }},
			{"intermission",
			    [] { return DIntermissionController::CurrentIntermission = new DIntermissionController; },
			    [] { return DIntermissionController::CurrentIntermission; },
			    [] { DIntermissionController::CurrentIntermission = nullptr; }},
			{"camera textures",
			    [] {
				    FCanvasTextureInfo::List = &Camera;
				    auto *actor = Loose<AActor>();
				    Camera.viewpoint = actor;
				    return actor;
			    },
			    [] { return Camera.viewpoint.ForceGet(); },
			    [] {
				    Camera.viewpoint = nullptr;
				    FCanvasTextureInfo::List = nullptr;
			    }},
			{"ACS thinker",
			    [] {
				    return DACSThinker::ActiveThinker = Loose<DACSThinker>();
			    },
			    [] { return DACSThinker::ActiveThinker; }, [] { DACSThinker::ActiveThinker = nullptr; }},
			{"event handlers", [] { return E_FirstEventHandler = new DStaticEventHandler; },
			    [] { return E_FirstEventHandler; }, [] { E_FirstEventHandler = nullptr; }},
			{"last event handler", [] { return E_LastEventHandler = new DStaticEventHandler; },
			    [] { return E_LastEventHandler; }, [] { E_LastEventHandler = nullptr; }},
			{"sector portal",
			    [] {
				    level.sectorPortals.Resize(2);
				    return level.sectorPortals[1].mSkybox = Loose<AActor>();
			    },
			    [] { return level.sectorPortals.Size() > 1 ? level.sectorPortals[1].mSkybox.ForceGet() : nullptr; },
			    [] { level.sectorPortals.Clear(); }},
			{"body queue", [] { return bodyque[31] = Loose<AActor>(); }, [] { return bodyque[31].ForceGet(); },
			    [] { bodyque[31] = nullptr; }},
			{"player",
			    [] {
				    playeringame[3] = true;
				    return players[3].mo = Loose<APlayerPawn>();
			    },
			    [] { return players[3].mo; },
			    [] {
				    players[3].mo = nullptr;
				    playeringame[3] = false;
			    }},
			{"sound sequences", [] { return DSeqNode::SequenceListHead = new DSeqNode; },
			    [] { return DSeqNode::SequenceListHead; }, [] { DSeqNode::SequenceListHead = nullptr; }},
			{"sector",
			    [] {
				    level.sectors.Resize(40);
				    return level.sectors[39].floordata = Loose<DSectorEffect>();
			    },
			    [] { return level.sectors.Size() > 39 ? level.sectors[39].floordata.ForceGet() : nullptr; },
			    [] { level.sectors.Clear(); }},
			{"interpolator", [] { return new DSectorPlaneInterpolation(&RootsInterpolatedSector, false, false); },
			    [] { return interpolator.Head.ForceGet(); }, [] { interpolator.ClearInterpolations(); }},
			{"bot globals", [] { return bglobal.Body2 = Loose<AActor>(); }, [] { return bglobal.Body2.ForceGet(); },
			    [] { bglobal.Body2 = nullptr; }},
			{"soft roots",
			    [] {
				    auto *node = new DTestNode;
				    GC::AddSoftRoot(node);
				    return node;
			    },
			    [] { return GC::SoftRoots != nullptr ? GC::SoftRoots->NextObject : nullptr; },
			    [] { GC::DelSoftRootHead(); }},
		};
	}

	// A thinker kept out of every thinker list, so that only the root under
	// test reaches it.
	template<class T>
	static T *Loose()
	{
		auto *actor = new T;
		actor->Remove();
		return actor;
	}
};

TEST_F(RootsTest, EachRootKeepsItsObjectAndLosesADestroyedOne)
{
	for (const FRootKind &kind : Kinds())
	{
		SCOPED_TRACE(kind.name);
		DObject *obj = kind.make();
		SettleCollector();
		EXPECT_TRUE(InObjectList(obj));
		EXPECT_FALSE(obj->ObjFlags & ObjDestroyed);
		EXPECT_EQ(kind.read(), obj);

		obj->Destroy();
		SettleCollector();
		EXPECT_EQ(kind.read(), nullptr);
		EXPECT_FALSE(InObjectList(obj));
		kind.clear();
	}
}

TEST_F(RootsTest, RootsAreMarkedInTheirOrder)
{
	std::vector<DObject *> expected;
	for (const FRootKind &kind : Kinds())
	{
		if (std::string(kind.name) != "soft roots")
			expected.push_back(kind.make());
	}
	// The next thinker of a running pass, then the soft roots, come last.
	auto *next = Loose<AActor>();
	NextToThink = next;
	expected.push_back(next);
	auto *soft = new DTestNode;
	GC::AddSoftRoot(soft);
	expected.push_back(soft);
	SettleCollector();

	GC::Threshold = GC::AllocBytes;
	GC::Step();
	ASSERT_EQ(GC::State, GC::GCS_Propagate);
	// Each mark pushes at the head of the gray list: it holds them reversed.
	std::vector<DObject *> marked;
	for (DObject *probe = GC::Gray; probe != nullptr; probe = probe->NextGray)
	{
		if (std::find(expected.begin(), expected.end(), probe) != expected.end())
			marked.insert(marked.begin(), probe);
	}
	// The sector's effect is marked by the sector marker, later.
	expected.erase(std::find(expected.begin(), expected.end(), level.sectors[39].floordata.ForceGet()));
	EXPECT_EQ(marked, expected);
	ASSERT_NE(GC::SectorMarker, nullptr);
	EXPECT_TRUE(InGrayList(GC::SectorMarker));
	NextToThink = nullptr;
	GC::FullGC();
}

TEST_F(RootsTest, SectorMarkerWalksTheLevel)
{
	level.sectors.Resize(70);
	level.sides.Resize(300);
	polyobjs = Polyobjects;
	po_NumPolyobjs = 1;
	auto *sound = Loose<AActor>();
	auto *light = Loose<DSectorEffect>();
	auto *sectorInterpolation = new DSectorScrollInterpolation(&level.sectors[33], false);
	auto *sideInterpolation = new DWallScrollInterpolation(&level.sides[299], side_t::bottom);
	auto *polyInterpolation = new DPolyobjInterpolation(&Polyobjects[0]);
	for (DInterpolation *interp : {static_cast<DInterpolation *>(sectorInterpolation),
	         static_cast<DInterpolation *>(sideInterpolation), static_cast<DInterpolation *>(polyInterpolation)})
		RootsUnlist(interp);
	level.sectors[69].SoundTarget = sound;
	level.sectors[0].lightingdata = light;
	level.sectors[33].interpolations[3] = sectorInterpolation;
	level.sides[299].textures[2].interpolation = sideInterpolation;
	Polyobjects[0].interpolation = polyInterpolation;

	SettleCollector();
	for (DObject *obj : std::vector<DObject *>{sound, light, sectorInterpolation, sideInterpolation, polyInterpolation})
	{
		EXPECT_TRUE(InObjectList(obj));
		EXPECT_FALSE(obj->ObjFlags & ObjDestroyed);
	}

	// Without sectors the marker goes, and with it what the geometry held.
	// The arrays go without a level teardown: the interpolations must not
	// reach back into them when they are collected.
	sectorInterpolation->sector = nullptr;
	sideInterpolation->side = nullptr;
	level.sectors.Clear();
	level.sides.Clear();
	Polyobjects[0].interpolation = nullptr;
	SettleCollector();
	EXPECT_EQ(GC::SectorMarker, nullptr);
	EXPECT_FALSE(InObjectList(sound));
	EXPECT_FALSE(InObjectList(polyInterpolation));
}

TEST_F(RootsTest, StaticPointerSubstitutionReplacesEveryKnownPlace)
{
	auto *old = Loose<AActor>();
	auto *replacement = Loose<AActor>();
	GC::AddSoftRoot(old);
	GC::AddSoftRoot(replacement);

	// Objects.
	auto *node = new DTestNode;
	node->A = old;
	node->Items.Push(old);
	// The default instance of an actor class, made as the class code makes
	// one: constructed outside every list.
	DThinker::bSerialOverride = true;
	auto *defaults = static_cast<ATestActor *>(RUNTIME_CLASS(ATestActor)->CreateNew());
	DThinker::bSerialOverride = false;
	GC::Root = defaults->NextObject;
	defaults->NextObject = nullptr;
	RUNTIME_CLASS(ATestActor)->DefaultInstance = reinterpret_cast<uint8_t *>(defaults);
	defaults->Target = old;
	// Corpse queue, a player, a sector portal, a sector's five, the bots.
	bodyque[0] = old;
	bodyque[7] = old;
	playeringame[2] = true;
	auto *pawn = Loose<APlayerPawn>();
	players[2].mo = pawn;
	players[5].mo = pawn; // not in the game: left alone
	level.sectorPortals.Resize(3);
	level.sectorPortals[2].mSkybox = old;
	level.sectors.Resize(2);
	level.sectors[1].SoundTarget = old;
	level.sectors[1].SecActTarget = old;
	bglobal.ItemScanStart = old;
	bglobal.Body1 = old;

	struct Case
	{
		bool scandefaults;
		int count;
	} cases[] = {{false, 2 + 2 + 1 + 2 + 2}, {true, 2 + 2 + 1 + 2 + 2}};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.scandefaults);
		EXPECT_EQ(DObject::StaticPointerSubstitution(old, replacement, c.scandefaults), c.count);
		EXPECT_EQ(node->A, replacement);
		EXPECT_EQ(node->Items[0], replacement);
		EXPECT_EQ(defaults->Target.ForceGet(), c.scandefaults ? static_cast<DObject *>(replacement) : old);
		EXPECT_EQ(bodyque[7], replacement);
		EXPECT_EQ(level.sectorPortals[2].mSkybox, replacement);
		EXPECT_EQ(level.sectors[1].SecActTarget, replacement);
		EXPECT_EQ(bglobal.Body1, replacement);
		// Put the old one back for the next case.
		node->A = old;
		node->Items[0] = old;
		bodyque[0] = old;
		bodyque[7] = old;
		level.sectorPortals[2].mSkybox = old;
		level.sectors[1].SoundTarget = old;
		level.sectors[1].SecActTarget = old;
		bglobal.ItemScanStart = old;
		bglobal.Body1 = old;
	}

	// The players: the pawn in the game is replaced, the other left.
	auto *newpawn = Loose<APlayerPawn>();
	EXPECT_EQ(DObject::StaticPointerSubstitution(pawn, newpawn), 1);
	EXPECT_EQ(players[2].mo, newpawn);
	EXPECT_EQ(players[5].mo, pawn);

	// A destroyed skybox is cleared before the comparison.
	auto *dead = Loose<AActor>();
	level.sectorPortals[1].mSkybox = dead;
	dead->Destroy();
	EXPECT_EQ(DObject::StaticPointerSubstitution(dead, replacement), 0);
	EXPECT_EQ(level.sectorPortals[1].mSkybox.ForceGet(), nullptr);

	RUNTIME_CLASS(ATestActor)->DefaultInstance = nullptr;
	defaults->ObjFlags |= ObjReleased;
	delete defaults;
	for (auto &body : bodyque)
		body = nullptr;
	bglobal.ItemScanStart = nullptr;
	bglobal.Body1 = nullptr;
	players[2].mo = nullptr;
	players[5].mo = nullptr;
	playeringame[2] = false;
	node->Destroy();
}

TEST_F(RootsTest, DeletingAnObjectClearsItEverywhere)
{
	auto *victim = Loose<AActor>();
	bodyque[3] = victim;
	level.sectors.Resize(1);
	level.sectors[0].SoundTarget = victim;
	victim->ObjFlags |= ObjDeleteAllowed;
	delete victim;
	EXPECT_EQ(bodyque[3].ForceGet(), nullptr);
	EXPECT_EQ(level.sectors[0].SoundTarget.ForceGet(), nullptr);
}

} // namespace
