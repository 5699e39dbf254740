// The actor object: its field block, construction and copying, destruction
// in order, the small operations and the geometry operations.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "actors/info.h"
#include "core/stringtable.h"
#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "mapspecials/portal.h"
#include "objects/objects_testing.h"
#include "player/a_pickups.h"
#include "playsim/actor.h"
#include "playsim/actor_random.h"
#include "scripting/vm/eventrecords.h"
#include "scripting/vm/events.h"
#include "scripting/vm/events_testing.h"
#include "sound/s_sound.h"
#include "support/grid_level.h"
#include "support/net_command_runner.h"

// An item whose own destruction destroys another item.
class ATestPairedItem : public AInventory
{
	DECLARE_CLASS(ATestPairedItem, AInventory)
	HAS_OBJECT_POINTERS
public:
	void OnDestroy() override;
	// Listed in the pointer table below, so the collector traces it like target and tracer.
	TGCPtr<AInventory> Partner;
	// When set, OnDestroy appends one line to it, and the destruction tests read the lines back.
	static std::vector<std::string> *Log;
	// Also logs what this actor's links are when the item goes.
	static AActor *Watched;
};

IMPLEMENT_CLASS(ATestPairedItem, false, true)
IMPLEMENT_POINTERS_START(ATestPairedItem)
IMPLEMENT_POINTER(Partner)
IMPLEMENT_POINTERS_END

std::vector<std::string> *ATestPairedItem::Log;
AActor *ATestPairedItem::Watched;

namespace
{

// Whether the actor is in its sector's thing list and in a blockmap cell,
// and whether it has render sectors.
std::string Links(AActor *actor)
{
	// Searches the sector's thing list for the actor itself. A null sector counts as not being in
	// a sector.
	bool insector = false;
	for (AActor *other = actor->Sector != nullptr ? actor->Sector->thinglist : nullptr; other; other = other->snext)
		insector |= other == actor;
	// Blockmap membership and render sectors are judged only by whether their link pointers are
	// null.
	return "insector=" + std::to_string(insector) + " inblocks=" + std::to_string(actor->BlockLinks != nullptr) +
	    " rendersectors=" + std::to_string(actor->renderSectors != nullptr);
}

} // namespace

void ATestPairedItem::OnDestroy()
{
	// The line records whether Owner and Inv were already cleared when the item went, plus the
	// watched actor's links at that moment.
	if (Log != nullptr)
		Log->push_back("item owner=" + std::to_string(Owner != nullptr) + " next=" + std::to_string(Inv != nullptr) +
		    (Watched != nullptr ? " " + Links(Watched) : std::string()));
	// The partner is destroyed before Super::OnDestroy finishes this item, so a nested destruction
	// happens during the teardown.
	if (Partner != nullptr)
		Partner->Destroy();
	Super::OnDestroy();
}

// Declares the gravity console variable so that its value and callback can be used directly below.
EXTERN_CVAR(Float, sv_gravity)

namespace
{

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

// A static event handler, as scripts would declare one, that hears every
// actor spawned and destroyed.
struct FWorldEventWatch : eventtest::EventsTest
{
	// Empty, because ActorTest drives this fixture through Start and Stop instead of running it as
	// a test.
	void TestBody() override {}

	void Start()
	{
		SetUp();
		// A derived handler class, marked by the true argument, that overrides only the two
		// world-thing callbacks.
		PClass *cls = Derive(true, {}, {"WorldThingSpawned", "WorldThingDestroyed"});
		EXPECT_TRUE(E_RegisterHandler(Create(cls)));
		// Each callback arrives with its event record. Anything other than WorldThingSpawned is
		// filed as destroyed, which holds because only the two callbacks are overridden.
		eventtest::OnCall = [this](const std::string &callback, void *record) {
			AActor *thing = static_cast<FWorldEvent *>(record)->Thing;
			(callback == "WorldThingSpawned" ? Spawned : Destroyed).push_back(thing);
			if (Observer)
				Observer(callback.c_str(), thing);
		};
	}
	void Stop()
	{
		// Cleared before TearDown so that no later event reaches the vectors or the observer.
		eventtest::OnCall = nullptr;
		TearDown();
	}

	std::vector<AActor *> Spawned;
	std::vector<AActor *> Destroyed;
	// Sees each event as it is sent.
	std::function<void(const char *event, AActor *actor)> Observer;
};

class ActorTest : public ObjectTest
{
protected:
	// Each test starts with empty TID hash chains, no recorded sound relinks and the world-event
	// handler registered.
	void SetUp() override
	{
		ObjectTest::SetUp();
		AActor::ClearTIDHashes();
		RelinkSoundStandIn.Calls.Clear();
		Events.Start();
	}
	void TearDown() override
	{
		Events.Stop();
		RelinkSoundStandIn.Observer = nullptr;
		ATestPairedItem::Log = nullptr;
		// Back to one portal group, since the distance test widens the table to two.
		Displacements.Reset(1);
		ObjectTest::TearDown();
		AActor::ClearTIDHashes();
	}

	FWorldEventWatch Events;

	template<class T = AActor>
	static T *Make()
	{
		// Builds a live instance of T's runtime class, so T must be registered with the class
		// system.
		return static_cast<T *>(RUNTIME_CLASS(T)->CreateNew());
	}
};

TEST_F(ActorTest, FieldsKeepTheirOrderAndWidths)
{
	// A walk over the block in declaration order: each field starts after
	// the one before it.
	const size_t order[] = {offsetof(AActor, snext), offsetof(AActor, sprevlink), offsetof(AActor, pos),
	    offsetof(AActor, SpriteAngle), offsetof(AActor, SpriteRotation), offsetof(AActor, pitch),
	    offsetof(AActor, angle), offsetof(AActor, roll), offsetof(AActor, Scale), offsetof(AActor, Alpha),
	    offsetof(AActor, sprite), offsetof(AActor, frame), offsetof(AActor, effects), offsetof(AActor, fountaincolor),
	    offsetof(AActor, RenderStyle), offsetof(AActor, picnum), offsetof(AActor, renderflags),
	    offsetof(AActor, flags), offsetof(AActor, flags8), offsetof(AActor, Floorclip), offsetof(AActor, Vel),
	    offsetof(AActor, Sector), offsetof(AActor, curstate), offsetof(AActor, health), offsetof(AActor, movedir),
	    offsetof(AActor, visdir), offsetof(AActor, movecount), offsetof(AActor, target), offsetof(AActor, player),
	    offsetof(AActor, tid), offsetof(AActor, tidnext), offsetof(AActor, bounceflags), offsetof(AActor, tag),
	    offsetof(AActor, Inv), offsetof(AActor, SeeSound), offsetof(AActor, CrushPainSound),
	    offsetof(AActor, PainChance), offsetof(AActor, SpawnState), offsetof(AActor, Conversation),
	    offsetof(AActor, Prev), offsetof(AActor, PrevAngles), offsetof(AActor, PrevPortalGroup)};
	// Strictly rising offsets prove the order. Two equal offsets would mean two names for one
	// field.
	for (size_t i = 1; i < std::size(order); i++)
		EXPECT_LT(order[i - 1], order[i]) << "field " << i;
	// The angles are one triple, pitch first.
	EXPECT_EQ(offsetof(AActor, angle), offsetof(AActor, pitch) + sizeof(DAngle));
	EXPECT_EQ(offsetof(AActor, roll), offsetof(AActor, angle) + sizeof(DAngle));
	EXPECT_EQ(sizeof(AActor::effects), 1u);
	EXPECT_EQ(sizeof(AActor::bounceflags), 2u);
	EXPECT_EQ(sizeof(AActor::movecount), 2u);
	EXPECT_EQ(sizeof(AActor::PainChance), 2u);
	EXPECT_EQ(sizeof(AActor::SpawnAngle), 2u);
	EXPECT_EQ(sizeof(AActor::visdir), 1u);
	EXPECT_EQ(sizeof(AActor::RenderStyle), 4u);
	EXPECT_EQ(sizeof(AActor::PrevAngles), 3 * sizeof(double));
}

#pragma GCC diagnostic pop

TEST_F(ActorTest, ExactlyTheTenPointersAreTraced)
{
	AActor *actor = Make();
	AActor *other = Make();
	int traced = 0;
	// PointerOffsets ends with ~0u, and only the entries before it are counted.
	for (const uint32_t *offset = AActor::PointerOffsets; *offset != ~0u; offset++)
		traced++;
	EXPECT_EQ(traced, 10);

	actor->target = other;
	actor->tracer = other;
	actor->BlockingMobj = other;
	// Destroying other clears every traced pointer that named it.
	other->Destroy();
	EXPECT_EQ(actor->target, nullptr);
	EXPECT_EQ(actor->tracer.Get(), nullptr);
	// Plain pointers are the owner's to clear.
	EXPECT_EQ(actor->BlockingMobj, other);
	// Cleared by hand so nothing later reads the destroyed actor through it.
	actor->BlockingMobj = nullptr;
}

TEST_F(ActorTest, ANewActorIsADefaultThinker)
{
	AActor *actor = Make();
	// A new thinker may wait in the fresh list until its first tick, so both default-status lists
	// are searched.
	std::vector<DThinker *> list = ListOf(DThinker::FreshThinkers[STAT_DEFAULT]);
	std::vector<DThinker *> ticking = ListOf(DThinker::Thinkers[STAT_DEFAULT]);
	bool found = false;
	for (DThinker *thinker : list)
		found |= thinker == actor;
	for (DThinker *thinker : ticking)
		found |= thinker == actor;
	EXPECT_TRUE(found);
	EXPECT_EQ(actor->GetClass(), RUNTIME_CLASS(AActor));
}

TEST_F(ActorTest, AssigningADefaultKeepsTheHeaderAndTheLinks)
{
	AActor *live = Make();
	AActor *defaults = Make();
	defaults->health = 77;
	defaults->Speed = 12.5;
	defaults->bounceflags = BOUNCE_BOUNCEONWALLS;
	defaults->BurnHeight = 3;
	defaults->SetTag("Bob");
	// A header flag that defaults lacks. The copy must not take it away from live.
	live->ObjFlags |= ObjBegunPlay;

	const uint32_t objflags = live->ObjFlags;
	PClass *cls = live->GetClass();
	DThinker *next = live->NextInList;
	DThinker *prev = live->PrevInList;
	*live = *defaults;
	EXPECT_EQ(live->ObjFlags, objflags);
	EXPECT_EQ(live->GetClass(), cls);
	EXPECT_EQ(live->NextInList, next);
	EXPECT_EQ(live->PrevInList, prev);
	EXPECT_EQ(live->health, 77);
	EXPECT_EQ(live->Speed, 12.5);
	EXPECT_EQ(live->bounceflags, BOUNCE_BOUNCEONWALLS);
	EXPECT_EQ(live->BurnHeight, 3);
	EXPECT_STREQ(live->GetTag(), "Bob");

	// The copy constructor copies the same block into a new thinker.
	AActor copy(*defaults);
	EXPECT_EQ(copy.health, 77);
	EXPECT_EQ(copy.BurnHeight, 3);
	// A stack object is destroyed and then released rather than deleted.
	copy.Destroy();
	copy.Release();
}

TEST_F(ActorTest, ConstructionLeavesEveryDefaultOfEveryActorClass)
{
	// An actor is constructed over its class's defaults, so no native member
	// may have a constructor of its own that writes it: a name, a texture, a
	// vector or an angle set in a class's defaults must come through as set.
	// Every other native byte gets a value no constructor gives.
	int classes = 0;
	const unsigned count = PClass::AllClasses.Size();
	for (unsigned c = 0; c < count; c++)
	{
		PClass *native = PClass::AllClasses[c];
		if (native->IsScriptDerived || native->NativeConstructor == nullptr || native->Size == ~0u ||
		    !native->InheritsFrom(RUNTIME_CLASS(AActor)))
			continue;
		SCOPED_TRACE(native->TypeIdent.GetChars());
		classes++;
		const std::string name = std::string("Patterned") + native->TypeIdent.GetChars();
		// A derived class of the native size gives a defaults block that can be overwritten
		// without touching the native class's own defaults.
		PClass *cls = native->CreateDerivedClass(FName(name.c_str()), native->Size);
		const size_t first = sizeof(DThinker), end = native->NativeSize;
		std::vector<uint8_t> clean(cls->DefaultInstance + first, cls->DefaultInstance + end);
		// Byte i gets (i * 37 + 11) mod 256, so offset 100 holds 127. This covers every byte from
		// the end of the DThinker part to the native size.
		for (size_t i = first; i < end; i++)
			cls->DefaultInstance[i] = uint8_t(i * 37 + 11);
		// Defaults hold no objects: the collected pointers stay null, as
		// their constructors make them.
		cls->BuildFlatPointers();
		// FlatPointerOffsets also ends at ~0u.
		for (const uint32_t *offset = cls->FlatPointerOffsets; *offset != ~0u; offset++)
			memset(cls->DefaultInstance + *offset, 0, sizeof(void *));

		DObject *made = cls->CreateNew();
		auto *bytes = reinterpret_cast<uint8_t *>(made);
		size_t changed = 0;
		// Any byte that differs from the default after CreateNew was written by a member
		// constructor.
		for (size_t i = first; i < end; i++)
			changed += bytes[i] != cls->DefaultInstance[i];
		EXPECT_EQ(changed, 0u);

		// Destroyed with the clean defaults, which hold no stray pointers.
		memcpy(bytes + first, clean.data(), clean.size());
		memcpy(cls->DefaultInstance + first, clean.data(), clean.size());
		made->Destroy();
	}
	// At least three actor classes must have been checked, so an empty loop cannot pass.
	EXPECT_GE(classes, 3);
}

TEST_F(ActorTest, DestroyingRunsTheStepsInOrder)
{
	// A level whose first cell has a linked ceiling portal just above an
	// actor standing in it, so that the actor has render sectors.
	GridLevelDesc desc;
	desc.rows = 1;
	GridLevel grid(desc);
	// Cell (0,0)'s ceiling portal leads to cell (2,0), which is what gives the actor its render
	// sectors.
	grid.LinkCeilingPortal(grid.Cell(0, 0), grid.Cell(2, 0), 256., 0., 100.);
	// Static so that the capture-free observers below can reach them.
	static std::vector<std::string> log;
	static AActor *watched;
	log.clear();
	AActor *actor = watched = Make();
	actor->radius = 20.;
	actor->Height = 56.;
	actor->SetOrigin(grid.CenterX(0), grid.CenterY(0), 0., false);
	ASSERT_EQ(Links(actor), "insector=1 inblocks=1 rendersectors=1");
	// Only an actor that began play is announced as destroyed.
	actor->ObjFlags |= ObjBegunPlay;
	actor->tid = 5;
	// Hashed under tid 5 so the log can show when Destroy takes it out.
	actor->AddToHash();
	auto *item = Make<ATestPairedItem>();
	actor->AddInventory(item);
	ATestPairedItem::Log = &log;
	ATestPairedItem::Watched = actor;
	// Records the watched actor's state whenever a world event names it.
	Events.Observer = [](const char *event, AActor *who) {
		if (who == watched)
			log.push_back(std::string(event) + " tid=" + std::to_string(who->tid) +
			    " inv=" + std::to_string(who->Inv != nullptr) + " " + Links(who));
	};
	// Records the watched actor's state at the moment its sounds are relinked away from it.
	RelinkSoundStandIn.Observer = [](AActor *from, AActor *to) {
		if (from == watched)
			log.push_back("relink to=" + std::to_string(to != nullptr) + " tid=" + std::to_string(from->tid) +
			    " flags=" + std::to_string((from->flags & (MF_NOSECTOR | MF_NOBLOCKMAP)) != 0) +
			    " destroyed=" + std::to_string((from->ObjFlags & ObjDestroyed) != 0) + " " + Links(from));
	};

	actor->Destroy();
	ATestPairedItem::Watched = nullptr;
	// Three lines, in the order the steps ran: the destroy event, the item's OnDestroy, then the
	// sound relink.
	ASSERT_EQ(log.size(), 3u);
	EXPECT_EQ(log[0], "WorldThingDestroyed tid=5 inv=1 insector=1 inblocks=1 rendersectors=1");
	// The render lists are cleared before the inventory goes, and the
	// actor leaves its sector and cells after it.
	EXPECT_EQ(log[1], "item owner=0 next=0 insector=1 inblocks=1 rendersectors=0");
	// The unlink came after the hash and before the two flags.
	EXPECT_EQ(log[2], "relink to=0 tid=0 flags=1 destroyed=0 insector=0 inblocks=0 rendersectors=0");
	EXPECT_EQ(actor->tid, 0);
	EXPECT_EQ(AActor::TIDHash[5], nullptr);
	EXPECT_TRUE(actor->ObjFlags & ObjDestroyed);
	// Both portal lists end empty, so the actor also left the lists that the render sectors kept.
	EXPECT_EQ(grid.Cell(0, 0)->touching_thinglist, nullptr);
	EXPECT_EQ(grid.Cell(2, 0)->sectorportal_thinglist, nullptr);
}

TEST_F(ActorTest, DestroyingAnActorDestroysItsWholeInventory)
{
	// The first item destroys the second while the chain is being torn
	// down; the second is destroyed once and the third still goes.
	AActor *owner = Make();
	auto *third = Make<AInventory>();
	auto *second = Make<ATestPairedItem>();
	auto *first = Make<ATestPairedItem>();
	owner->AddInventory(third);
	owner->AddInventory(second);
	owner->AddInventory(first);
	first->Partner = second;
	// Only an actor that began play sends a destroy event, so second's count below shows how many
	// times it was destroyed.
	second->ObjFlags |= ObjBegunPlay;

	owner->Destroy();
	EXPECT_EQ(owner->Inv, nullptr);
	for (AInventory *item : {static_cast<AInventory *>(first), static_cast<AInventory *>(second), third})
	{
		EXPECT_TRUE(item->ObjFlags & ObjDestroyed);
		EXPECT_EQ(item->Owner.Get(), nullptr);
	}
	size_t secondEvents = 0;
	for (AActor *destroyed : Events.Destroyed)
		secondEvents += destroyed == second;
	EXPECT_EQ(secondEvents, 1u);
}

TEST_F(ActorTest, TagsAreSharedAndLookedUp)
{
	AActor *a = Make();
	AActor *b = Make();
	// Without a tag, GetTag returns its argument, or the class name when it is given none.
	EXPECT_STREQ(a->GetTag(), "Actor");
	EXPECT_STREQ(a->GetTag("Thing"), "Thing");
	a->SetTag("Bob");
	b->SetTag("Bob");
	// Equal tag strings share one stored string, so the two pointers match.
	EXPECT_EQ(a->tag, b->tag);
	EXPECT_STREQ(b->GetTag("Thing"), "Bob");

	GStrings.SetString("TESTACTORTAG", "Localised");
	// A leading $ makes GetTag look the rest of the tag up in the string table.
	a->SetTag("$TESTACTORTAG");
	EXPECT_STREQ(a->GetTag(), "Localised");
	// Null and empty both clear the tag, so GetTag falls back to the class name.
	for (const char *empty : {static_cast<const char *>(nullptr), ""})
	{
		b->SetTag(empty);
		EXPECT_EQ(b->tag, nullptr);
		EXPECT_STREQ(b->GetTag(), "Actor");
	}
}

TEST_F(ActorTest, CameraHeightAndSentience)
{
	AActor *actor = Make();
	actor->Height = 56;
	// At the lowest 32-bit integer value the camera sits at half of Height, so 56 gives 28. A set
	// value such as 41 is returned as is.
	actor->CameraHeight = -2147483648.0;
	EXPECT_EQ(actor->GetCameraHeight(), 28);
	actor->CameraHeight = 41;
	EXPECT_EQ(actor->GetCameraHeight(), 41);

	FState see{};
	// Sentience needs both health above zero and a see state. Each check here lacks one of them or
	// has both.
	actor->health = 1;
	EXPECT_FALSE(actor->IsSentient());
	actor->SeeState = &see;
	EXPECT_TRUE(actor->IsSentient());
	actor->health = 0;
	EXPECT_FALSE(actor->IsSentient());
	// The see state is a local, so the pointer is cleared before it goes out of scope.
	actor->SeeState = nullptr;
}

TEST_F(ActorTest, PostBeginPlayArmsNoDelayAndSnapshotsTheAngles)
{
	AActor *actor = Make();
	actor->pitch = DAngle(10.);
	actor->angle = DAngle(20.);
	actor->roll = DAngle(30.);
	// Cleared so the one spawn event checked below can only come from this call.
	Events.Spawned.clear();
	actor->CallPostBeginPlay();
	EXPECT_TRUE(actor->flags7 & MF7_HANDLENODELAY);
	EXPECT_EQ(actor->PrevAngles.Pitch.Degrees, 10.);
	EXPECT_EQ(actor->PrevAngles.Yaw.Degrees, 20.);
	EXPECT_EQ(actor->PrevAngles.Roll.Degrees, 30.);
	ASSERT_EQ(Events.Spawned.size(), 1u);
	EXPECT_EQ(Events.Spawned[0], actor);
}

TEST_F(ActorTest, DistanceAndAngleCrossPortalGroupsUnlessAbsolute)
{
	// Group 1 is seen from group 0 moved by (100, 0).
	Displacements.Reset(2);
	// Both directions are set, group 1 seen from group 0 and the reverse, so each lookup has its
	// offset.
	Displacements(1, 0).offset = DVector2(100., 0.);
	Displacements(0, 1).offset = DVector2(-100., 0.);
	sector_t here{}, there{};
	here.PortalGroup = 0;
	there.PortalGroup = 1;
	AActor *a = Make();
	AActor *b = Make();
	a->Sector = &here;
	b->Sector = &there;
	a->pos = DVector3(0., 0., 0.);
	b->pos = DVector3(-100., 30., 0.);

	// Seen from group 0, b sits at (-100 + 100, 30) = (0, 30). From a at the origin that is a
	// distance of 30 at 90 degrees.
	EXPECT_DOUBLE_EQ(a->Distance2D(b), 30.);
	EXPECT_DOUBLE_EQ(a->AngleTo(b).Degrees, 90.);
	// With absolute set the offset is ignored, so the raw distance is sqrt(100² + 30²) and the
	// angle is atan2(30, -100).
	EXPECT_DOUBLE_EQ(a->Distance2D(b, true), c_sqrt(100. * 100. + 30. * 30.));
	EXPECT_DOUBLE_EQ(a->AngleTo(b, true).Degrees, DAngle::FromRadians(c_atan2(30., -100.)).Degrees);
	// Relative to a group 0 sector, the (100, 0) shift gives X 0. For b's own group 1 nothing is
	// added.
	EXPECT_EQ(b->PosRelative(&here).X, 0.);
	EXPECT_EQ(b->PosRelative(1).X, -100.);
	// The sectors live on the stack, so the actors drop them before the test ends.
	a->Sector = b->Sector = nullptr;
}

TEST_F(ActorTest, VelocityFromTheTableSine)
{
	AActor *actor = Make();
	actor->angle = DAngle(90.);
	actor->VelFromAngle(10.);
	// X is computed through DAngle's Cos rather than written as 0, so whatever value the table
	// gives for 90 degrees is accepted.
	EXPECT_EQ(actor->Vel.X, 10. * DAngle(90.).Cos());
	EXPECT_EQ(actor->Vel.Y, 10.);
	// Thrust adds to the existing velocity rather than replacing it.
	actor->Thrust(DAngle(180.), 4.);
	EXPECT_EQ(actor->Vel.X, 10. * DAngle(90.).Cos() + 4. * DAngle(180.).Cos());
	EXPECT_EQ(actor->Vel.Y, 10. + 4. * DAngle(180.).Sin());
}

TEST_F(ActorTest, EveryGeneratorNameIsOneStream)
{
	const std::pair<const char *, FRandom *> generators[] = {{"ExplodeMissile", &pr_explodemissile},
	    {"Bounce", &pr_bounce}, {"Reflect", &pr_reflect}, {"NightmareRespawn", &pr_nightmarerespawn},
	    {"BotSpawnActor", &pr_botspawnmobj}, {"SpawnMapThing", &pr_spawnmapthing}, {"SpawnPuff", &pr_spawnpuff},
	    {"SpawnBlood", &pr_spawnblood}, {"BloodSplatter", &pr_splatter}, {"TakeDamage", &pr_takedamage},
	    {"FAxeSplatter", &pr_splat}, {"RipperBlood", &pr_ripperblood}, {"Chunk", &pr_chunk},
	    {"CheckMissileSpawn", &pr_checkmissilespawn}, {"SpawnMissile", &pr_spawnmissile},
	    {"MissileDamage", &pr_missiledamage}, {"MultiClassChoice", &pr_multiclasschoice},
	    {"RocketTrail", &pr_rockettrail}, {"UniqueTID", &pr_uniquetid}, {"SpawnActor", &pr_spawnmobj},
	    {"RestorePos", &pr_restore}};
	// Each name must resolve to that very generator object, not to a second stream of the same
	// name.
	for (const auto &[name, rng] : generators)
		EXPECT_EQ(FRandom::StaticFindRNG(name), rng) << name;
}

TEST_F(ActorTest, ConsoleVariablesOfTheActorCode)
{
	struct Case
	{
		const char *name;
		ECVarType type;
		const char *value;
		uint32_t flags;
	};
	const Case cases[] = {{"sv_gravity", CVT_Float, "800", CVF_SERVERINFO | CVF_UNSAVED},
	    {"cl_missiledecals", CVT_Bool, "true", CVF_ARCHIVE}, {"addrocketexplosion", CVT_Bool, "false", CVF_ARCHIVE},
	    {"cl_pufftype", CVT_Int, "0", CVF_ARCHIVE}, {"cl_bloodtype", CVT_Int, "0", CVF_ARCHIVE}};
	for (const Case &c : cases)
	{
		FBaseCVar *var = FindCVar(c.name, nullptr);
		ASSERT_NE(var, nullptr) << c.name;
		EXPECT_EQ(var->GetRealType(), c.type) << c.name;
		EXPECT_STREQ(var->GetHumanString(), c.value) << c.name;
		// CVF_ATDEFAULT is masked off so that only the declared flags are compared.
		EXPECT_EQ(var->GetFlags() & ~uint32_t(CVF_ATDEFAULT), c.flags) << c.name;
	}
	// Callbacks run once the start-up has enabled them; run it as they do.
	SetServerVar(sv_gravity, 400.f);
	sv_gravity.Callback();
	EXPECT_EQ(level.gravity, 400.);
	// Put back to 800, the value expected above, so that later tests see the usual gravity.
	SetServerVar(sv_gravity, 800.f);
	sv_gravity.Callback();
	EXPECT_EQ(level.gravity, 800.);
}

} // namespace
