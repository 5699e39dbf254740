// The rule and compatibility words: every one-bit and bit-field view, the
// compatibility presets, the effective compatibility words and the change
// callbacks of the rule words.

#include <cstdint>
#include <string>
#include <vector>

#include "console/gamecmds_testing.h"
#include "gameflow/d_dmflags.h"
#include "maploader/compatibility.h"
#include "mapspecials/po_man.h"
#include "screens/am_map.h"
#include "sound/s_sound.h"
#include "statusbar/sbar.h"
#include "support/texture_builder.h"
#include "swrenderer/scene/r_skymap.h"

namespace
{

// One named variable, the word variable it reads and writes, and the bit it covers, or for mask
// views the bits of its field.
struct FWordBit
{
	const char *Name;
	const char *Word;
	uint32_t Bit;
};

// One-bit views grouped by word: 31 of dmflags, 24 of dmflags2, 32 of compatflags and 7 of
// compatflags2, a count the first test checks.
const FWordBit FlagViews[] = {
	{"sv_nohealth", "dmflags", 0x1},
	{"sv_noitems", "dmflags", 0x2},
	{"sv_weaponstay", "dmflags", 0x4},
	{"sv_oldfalldamage", "dmflags", 0x8},
	{"sv_falldamage", "dmflags", 0x10},
	{"sv_samelevel", "dmflags", 0x40},
	{"sv_spawnfarthest", "dmflags", 0x80},
	{"sv_forcerespawn", "dmflags", 0x100},
	{"sv_noarmor", "dmflags", 0x200},
	{"sv_noexit", "dmflags", 0x400},
	{"sv_infiniteammo", "dmflags", 0x800},
	{"sv_nomonsters", "dmflags", 0x1000},
	{"sv_monsterrespawn", "dmflags", 0x2000},
	{"sv_itemrespawn", "dmflags", 0x4000},
	{"sv_fastmonsters", "dmflags", 0x8000},
	{"sv_nojump", "dmflags", 0x10000},
	{"sv_allowjump", "dmflags", 0x20000},
	{"sv_nofreelook", "dmflags", 0x40000},
	{"sv_allowfreelook", "dmflags", 0x80000},
	{"sv_nofov", "dmflags", 0x100000},
	{"sv_noweaponspawn", "dmflags", 0x200000},
	{"sv_nocrouch", "dmflags", 0x400000},
	{"sv_allowcrouch", "dmflags", 0x800000},
	{"sv_cooploseinventory", "dmflags", 0x1000000},
	{"sv_cooplosekeys", "dmflags", 0x2000000},
	{"sv_cooploseweapons", "dmflags", 0x4000000},
	{"sv_cooplosearmor", "dmflags", 0x8000000},
	{"sv_cooplosepowerups", "dmflags", 0x10000000},
	{"sv_cooploseammo", "dmflags", 0x20000000},
	{"sv_coophalveammo", "dmflags", 0x40000000},
	{"sv_instantreaction", "dmflags", 0x80000000},

	{"sv_weapondrop", "dmflags2", 0x2},
	{"sv_noteamswitch", "dmflags2", 0x10},
	{"sv_doubleammo", "dmflags2", 0x40},
	{"sv_degeneration", "dmflags2", 0x80},
	{"sv_nobfgaim", "dmflags2", 0x100},
	{"sv_barrelrespawn", "dmflags2", 0x200},
	{"sv_respawnprotect", "dmflags2", 0x400},
	{"sv_samespawnspot", "dmflags2", 0x1000},
	{"sv_keepfrags", "dmflags2", 0x2000},
	{"sv_norespawn", "dmflags2", 0x4000},
	{"sv_losefrag", "dmflags2", 0x8000},
	{"sv_infiniteinventory", "dmflags2", 0x10000},
	{"sv_killallmonsters", "dmflags2", 0x20000},
	{"sv_noautomap", "dmflags2", 0x40000},
	{"sv_noautomapallies", "dmflags2", 0x80000},
	{"sv_disallowspying", "dmflags2", 0x100000},
	{"sv_chasecam", "dmflags2", 0x200000},
	{"sv_disallowsuicide", "dmflags2", 0x400000},
	{"sv_noautoaim", "dmflags2", 0x800000},
	{"sv_dontcheckammo", "dmflags2", 0x1000000},
	{"sv_killbossmonst", "dmflags2", 0x2000000},
	{"sv_nocountendmonst", "dmflags2", 0x4000000},
	{"sv_respawnsuper", "dmflags2", 0x8000000},
	{"sv_nothingspawn", "dmflags2", 0x10000000},

	{"compat_shortTex", "compatflags", 0x1},
	{"compat_stairs", "compatflags", 0x2},
	{"compat_limitpain", "compatflags", 0x4},
	{"compat_silentpickup", "compatflags", 0x8},
	{"compat_nopassover", "compatflags", 0x10},
	{"compat_soundslots", "compatflags", 0x20},
	{"compat_wallrun", "compatflags", 0x40},
	{"compat_notossdrops", "compatflags", 0x80},
	{"compat_useblocking", "compatflags", 0x100},
	{"compat_nodoorlight", "compatflags", 0x200},
	{"compat_sorlescroll", "compatflags", 0x400},
	{"compat_soundtarget", "compatflags", 0x800},
	{"compat_dehhealth", "compatflags", 0x1000},
	{"compat_trace", "compatflags", 0x2000},
	{"compat_dropoff", "compatflags", 0x4000},
	{"compat_boomscroll", "compatflags", 0x8000},
	{"compat_invisibility", "compatflags", 0x10000},
	{"compat_silentinstantfloors", "compatflags", 0x20000},
	{"compat_sectorsounds", "compatflags", 0x40000},
	{"compat_missileclip", "compatflags", 0x80000},
	{"compat_crossdropoff", "compatflags", 0x100000},
	{"compat_anybossdeath", "compatflags", 0x200000},
	{"compat_minotaur", "compatflags", 0x400000},
	{"compat_mushroom", "compatflags", 0x800000},
	{"compat_mbfmonstermove", "compatflags", 0x1000000},
	{"compat_corpsegibs", "compatflags", 0x2000000},
	{"compat_noblockfriends", "compatflags", 0x4000000},
	{"compat_spritesort", "compatflags", 0x8000000},
	{"compat_hitscan", "compatflags", 0x10000000},
	{"compat_light", "compatflags", 0x20000000},
	{"compat_polyobj", "compatflags", 0x40000000},
	{"compat_maskedmidtex", "compatflags", 0x80000000},

	{"compat_badangles", "compatflags2", 0x1},
	{"compat_floormove", "compatflags2", 0x2},
	{"compat_soundcutoff", "compatflags2", 0x4},
	{"compat_pointonline", "compatflags2", 0x8},
	{"compat_multiexit", "compatflags2", 0x10},
	{"compat_teleport", "compatflags2", 0x20},
	{"compat_pushwindow", "compatflags2", 0x40},
};

// Two-bit fields; the view's value is the field moved down to bit 0, so 0 to 3.
const FWordBit MaskViews[] = {
	{"sv_fallingdamage", "dmflags", 0x18},
	{"sv_jump", "dmflags", 0x30000},
	{"sv_freelook", "dmflags", 0xC0000},
	{"sv_crouch", "dmflags", 0xC00000},
};

// The expectation records the failure and the throw ends the test, which gtest reports as failed,
// instead of dereferencing null.
FBaseCVar &Var(const char *name)
{
	FBaseCVar *var = FindCVar(name);
	EXPECT_NE(var, nullptr) << name;
	if (var == nullptr)
		throw std::runtime_error(name);
	return *var;
}

// Writes an int through SetGenericRep, the same path for words, one-bit views and mask views; the
// callback tests turn FBaseCVar::m_UseCallback on before writing.
void Set(const char *name, int value)
{
	UCVarValue v;
	v.AsInt = value;
	Var(name).SetGenericRep(v, CVT_Int);
}

// The int is read back as unsigned, so a word with bit 31 set compares as 0x80000000 and not as a
// negative number.
uint32_t Get(const char *name)
{
	return uint32_t(Var(name).GetGenericRep(CVT_Int).AsInt);
}

class FlagWordTest : public GameCommandTest
{
protected:
	void SetUp() override
	{
		GameCommandTest::SetUp();
		// Values are set at once, as before a game runs, not sent as net
		// commands.
		gamestate = Startup;
		// The clear counter starts at zero, so the polyobject test counts only its own changes.
		po_SubsectorLinkClears = 0;
	}
	void TearDown() override
	{
		// Callbacks are turned off before the words are zeroed, so the reset itself runs no
		// rule-change effects.
		FBaseCVar::m_UseCallback = false;
		for (const char *word : {"dmflags", "dmflags2", "compatflags", "compatflags2", "compatmode"})
			Set(word, 0);
		i_compatflags = i_compatflags2 = 0;
		ii_compatflags = ii_compatflags2 = 0;
		level.info = nullptr;
		sky1texture = FTextureID();
		automapactive = false;
		multiplayer = false;
		S_ListenerActor = nullptr;
		// Slot 0 stays in the game; the others are taken out.
		for (int i = 1; i < MAXPLAYERS; i++)
			playeringame[i] = false;
		for (player_t &player : players)
		{
			player.DesiredFOV = 90.f;
			player.fragcount = 0;
		}
		Net_Arbitrator = 0;
		if (StatusBar != nullptr)
		{
			StatusBar->Destroy();
			StatusBar = nullptr;
		}
		GameCommandTest::TearDown();
	}
};

// For every view: true on a zero word gives exactly its bit, false on an all-ones word clears only
// that bit, and reading looks at that bit alone.
TEST_F(FlagWordTest, EachFlagViewReadsAndSetsExactlyItsBit)
{
	EXPECT_EQ(std::size(FlagViews), 31u + 24u + 32u + 7u);
	for (const FWordBit &view : FlagViews)
	{
		SCOPED_TRACE(view.Name);
		FBaseCVar &flag = Var(view.Name);
		EXPECT_EQ(flag.GetRealType(), CVT_Flag);

		Set(view.Word, 0);
		flag.SetGenericRep(FBaseCVar::FromBool(true, CVT_Bool), CVT_Bool);
		EXPECT_EQ(Get(view.Word), view.Bit);
		Set(view.Word, -1);
		flag.SetGenericRep(FBaseCVar::FromBool(false, CVT_Bool), CVT_Bool);
		EXPECT_EQ(Get(view.Word), ~view.Bit);

		Set(view.Word, int(view.Bit));
		EXPECT_TRUE(flag.GetGenericRep(CVT_Bool).AsBool);
		Set(view.Word, int(~view.Bit));
		EXPECT_FALSE(flag.GetGenericRep(CVT_Bool).AsBool);
	}
}

TEST_F(FlagWordTest, MaskViewsReadTheirBitsShiftedDown)
{
	for (const FWordBit &view : MaskViews)
	{
		SCOPED_TRACE(view.Name);
		FBaseCVar &mask = Var(view.Name);
		EXPECT_EQ(mask.GetRealType(), CVT_Mask);
		// shift is the index of the field's lowest bit, for example 16 for sv_jump (0x30000) and
		// 22 for sv_crouch (0xC00000).
		int shift = __builtin_ctz(view.Bit);

		Set(view.Word, int(~view.Bit));
		EXPECT_EQ(Get(view.Name), 0u);
		Set(view.Word, -1);
		EXPECT_EQ(Get(view.Name), 3u);
		// 2 << shift sets only the upper bit of the field, so the view reads 2.
		Set(view.Word, int(2u << shift));
		EXPECT_EQ(Get(view.Name), 2u);

		Set(view.Word, int(~view.Bit));
		// Writing 1 sets only the lower bit and keeps the rest: for sv_jump, ~0x30000 | 0x10000 is
		// 0xFFFDFFFF.
		Set(view.Name, 1);
		EXPECT_EQ(Get(view.Word), ~view.Bit | (1u << shift));
		Set(view.Name, 3);
		EXPECT_EQ(Get(view.Word), 0xFFFFFFFFu);
	}
	// With the other bits clear, sv_jump 2 is 2 << 16, which is 0x20000.
	Set("dmflags", 0);
	Set("sv_jump", 2);
	EXPECT_EQ(Get("dmflags"), 0x20000u);
}

TEST_F(FlagWordTest, VariablesHaveTheirTypesDefaultsAndFlags)
{
	struct Case
	{
		const char *name;
		ECVarType type;
		uint32_t flags;
	};
	for (const Case &c : std::vector<Case>{{"dmflags", CVT_Int, 4}, {"dmflags2", CVT_Int, 4},
	         {"compatflags", CVT_Int, 5}, {"compatflags2", CVT_Int, 5}, {"compatmode", CVT_Int, 0x201}})
	{
		FBaseCVar &var = Var(c.name);
		EXPECT_EQ(var.GetRealType(), c.type) << c.name;
		// The at-default bit is masked off; the rest must equal the listed bits, and every word
		// starts at 0.
		EXPECT_EQ(var.GetFlags() & ~uint32_t(CVF_ATDEFAULT), c.flags) << c.name;
		EXPECT_EQ(var.GetGenericRepDefault(CVT_Int).AsInt, 0) << c.name;
	}
}

// Each case first fills both words with other bits, so a matching result comes from the preset:
// with callbacks on, compatmode overwrites compatflags and compatflags2 and the effective words
// follow; modes 7, 0 and -1 clear both, and mode 2 twice gives the same words.
TEST_F(FlagWordTest, CompatModesLoadTheirPresets)
{
	FBaseCVar::m_UseCallback = true;
	struct Case
	{
		int mode;
		uint32_t flags, flags2;
	};
	const Case cases[] = {
		{1, 0xA8183B03, 0x2}, {2, 0xBA193BD7, 0xB}, {3, 0x8008A800, 0x0}, {4, 0x20000800, 0x70},
		{5, 0x8588A800, 0x0}, {6, 0x9209A8D0, 0x8}, {7, 0, 0}, {2, 0xBA193BD7, 0xB}, {0, 0, 0}, {-1, 0, 0},
	};
	for (const Case &c : cases)
	{
		Set("compatflags", 0x1234);
		Set("compatflags2", 0x7F);
		Set("compatmode", c.mode);
		EXPECT_EQ(Get("compatflags"), c.flags) << c.mode;
		EXPECT_EQ(Get("compatflags2"), c.flags2) << c.mode;
		EXPECT_EQ(uint32_t(i_compatflags), c.flags) << c.mode;
		EXPECT_EQ(uint32_t(i_compatflags2), c.flags2) << c.mode;
	}
}

// The effective word is the console word outside the map's mask, the map's flags inside it, and
// the table bits ORed on: 0x30F & ~0xFF = 0x300, 0x0F0 & 0xFF = 0x0F0, and with 0x10000 that gives
// 0x103F0; for the second word 0x6 & ~0x3 = 0x4 and 0x1 & 0x3 = 0x1, giving 0x45 with 0x40.
TEST_F(FlagWordTest, MapSettingsOverrideTheMaskedBitsAndTableBitsStaySet)
{
	FBaseCVar::m_UseCallback = true;
	level_info_t map;
	map.CompatFlags = 0x0F0;
	map.CompatMask = 0x0FF;
	map.CompatFlags2 = 0x1;
	map.CompatMask2 = 0x3;
	level.info = &map;
	ii_compatflags = 0x10000;
	ii_compatflags2 = 0x40;

	Set("compatflags", 0x30F);
	EXPECT_EQ(i_compatflags, 0x300 | 0x0F0 | 0x10000);
	Set("compatflags2", 0x6);
	EXPECT_EQ(i_compatflags2, 0x4 | 0x1 | 0x40);

	// A forced bit stays whatever the console word says.
	Set("compatflags", 0);
	EXPECT_EQ(i_compatflags, 0x0F0 | 0x10000);

	// No map: the console words as they are, with the forced bits.
	level.info = nullptr;
	Set("compatflags", 0x5);
	EXPECT_EQ(i_compatflags, 0x5 | 0x10000);
}

TEST_F(FlagWordTest, CallbacksRecomputeTheEffectiveWordsOnDemand)
{
	FBaseCVar::m_UseCallback = true;
	Set("compatflags", 0x8);
	Set("compatflags2", 0x2);
	// The map compatibility table sets its words and runs the callbacks.
	ii_compatflags = 0x100;
	ii_compatflags2 = 0x8;
	// Running the callbacks folds the table bits in: 0x8 | 0x100 = 0x108 and 0x2 | 0x8 = 0xA.
	compatflags.Callback();
	compatflags2.Callback();
	EXPECT_EQ(i_compatflags, 0x108);
	EXPECT_EQ(i_compatflags2, 0xA);
}

TEST_F(FlagWordTest, OnlyThePolyobjectBitClearsTheLinks)
{
	FBaseCVar::m_UseCallback = true;
	// 0x3FFFFFFF sets every bit below compat_polyobj (0x40000000), so the counter stays 0; it
	// rises only when the effective polyobject bit turns on or off, as the counts 1, 1, 2 show.
	Set("compatflags", 0x3FFFFFFF);
	EXPECT_EQ(po_SubsectorLinkClears, 0);
	Set("compat_polyobj", 1);
	EXPECT_EQ(po_SubsectorLinkClears, 1);
	Set("compat_light", 0);
	EXPECT_EQ(po_SubsectorLinkClears, 1);
	Set("compat_polyobj", 0);
	EXPECT_EQ(po_SubsectorLinkClears, 2);

	// A bit the table forces does not change the effective word.
	ii_compatflags = COMPATF_POLYOBJ;
	// The effective bit is off before this, so the table turning it on counts as a change and the
	// counter reaches 3.
	compatflags.Callback();
	EXPECT_EQ(po_SubsectorLinkClears, 3);
	Set("compat_polyobj", 1);
	EXPECT_EQ(po_SubsectorLinkClears, 3);
}

TEST_F(FlagWordTest, RuleChangeRebuildsTheSkyOnlyWhenOneIsSet)
{
	// A set-up turns a null second sky into the placeholder's id (none is
	// registered here) and places a 128-unit sky 28 rows up.
	TexMan.Init();
	const FTextureID sky = TexMan.AddTexture(new FTestTexture("SKYRULE", TEXUSE_Wall, 64, 128));
	// skytexturemid is a global, saved here and put back at the end.
	const double mid = skytexturemid;
	skytexturemid = 99;
	sky2texture = FTextureID(0);
	// While sky1texture is unset, the rule change leaves the second sky and skytexturemid as they
	// were; once it is set, the next change rebuilds them.
	FBaseCVar::m_UseCallback = true;
	Set("dmflags", 1);
	EXPECT_EQ(sky2texture, FTextureID(0));
	EXPECT_EQ(skytexturemid, 99);
	sky1texture = sky;
	Set("dmflags", 2);
	EXPECT_NE(sky2texture, FTextureID(0));
	EXPECT_EQ(skytexturemid, -28);
	// The rebuild sends nothing over the net stream.
	EXPECT_EQ(NetBytes(), std::vector<uint8_t>{});
	skytexturemid = mid;
	sky2texture = FTextureID();
	TexMan.DeleteAll();
}

TEST_F(FlagWordTest, NoFreelookCentresTheViewAndNoFovSendsTheArbitratorsView)
{
	FBaseCVar::m_UseCallback = true;
	struct Case
	{
		int flags;
		int arbitrator;
		float fov;
		std::vector<uint8_t> bytes;
	};
	// Expected bytes: DF_NO_FREELOOK sends 36, DF_NO_FOV sends 27 followed by the FOV as one byte
	// (110.7 as 110, 256 as 90, 300 as 44), with both flags 36 comes first, and a non-zero
	// Net_Arbitrator sends nothing.
	const Case cases[] = {
		{DF_NO_FREELOOK, 0, 90.f, {36}},
		{DF_NO_FOV, 0, 110.7f, {27, 110}},
		{DF_NO_FOV, 0, 256.f, {27, 90}},
		{DF_NO_FOV, 0, 300.f, {27, 44}},
		{DF_NO_FOV, 1, 110.f, {}},
		{DF_NO_FOV | DF_NO_FREELOOK, 0, 75.f, {36, 27, 75}},
	};
	for (const Case &c : cases)
	{
		// dmflags returns to 0 and the stream is reset, so each case's Set is a change and
		// NetBytes holds only its output.
		Set("dmflags", 0);
		Net_ResetLocalStream();
		Net_Arbitrator = c.arbitrator;
		players[0].DesiredFOV = c.fov;
		Set("dmflags", c.flags);
		EXPECT_EQ(NetBytes(), c.bytes) << c.flags << " " << c.fov;
	}
}

TEST_F(FlagWordTest, NoAutomapClosesAnOpenAutomap)
{
	FBaseCVar::m_UseCallback = true;
	automapactive = true;
	// Setting sv_noautomapallies leaves the automap open; only sv_noautomap closes it.
	Set("sv_noautomapallies", 1);
	EXPECT_TRUE(automapactive);
	Set("sv_noautomap", 1);
	EXPECT_FALSE(automapactive);
}

// players[0] is the pawn SpawnPlayer returns and players[1] a second pawn in the game; a status
// bar exists so the callbacks can update it.
class SpyingTest : public FlagWordTest
{
protected:
	void SetUp() override
	{
		FlagWordTest::SetUp();
		Hero = SpawnPlayer();
		Other = new APlayerPawn;
		Other->player = &players[1];
		players[1].mo = Other;
		playeringame[1] = true;
		StatusBar = new DBaseStatusBar;
	}

	APlayerPawn *Hero = nullptr;
	APlayerPawn *Other = nullptr;
};

TEST_F(SpyingTest, DisallowingSpyingGivesEveryPlayerTheirOwnView)
{
	FBaseCVar::m_UseCallback = true;
	players[0].camera = Other; // spying on the other player
	AActor *dying = new ATestMonster;
	players[1].camera = dying;
	dying->Destroy();         // a camera being destroyed is none

	// Both players in the game get their own body back: player 0 stops spying, and player 1, whose
	// camera was destroyed, gets Other.
	Set("sv_disallowspying", 1);
	EXPECT_EQ(players[0].camera.Get(), Hero);
	EXPECT_EQ(players[1].camera.Get(), Other);
	// Slots are visited in order: the last player attached is the second.
	EXPECT_EQ(S_ListenerActor, Other);
	EXPECT_EQ(StatusBar->ShownPlayer, &players[1]);
	// Outside demos and multiplayer no name is shown.
	EXPECT_EQ(StatusBar->DetachMessage(DBaseStatusBar::PlayerNameMessageId), nullptr);
}

TEST_F(SpyingTest, InMultiplayerThePlayersNameIsShown)
{
	FBaseCVar::m_UseCallback = true;
	multiplayer = true;
	// With player 1 out of the game only player 0 is reset, and the bar shows player 0.
	playeringame[1] = false;
	players[0].camera = Other;
	Set("sv_disallowspying", 1);
	EXPECT_EQ(players[0].camera.Get(), Hero);
	EXPECT_EQ(StatusBar->ShownPlayer, &players[0]);
	DHUDMessage *name = StatusBar->DetachMessage(DBaseStatusBar::PlayerNameMessageId);
	ASSERT_NE(name, nullptr);
	// The message carries player 0's name, "Hero".
	EXPECT_STREQ(name->SourceText, "Hero");
	// The detached message is destroyed by the test.
	name->Destroy();
}

TEST_F(SpyingTest, OwnViewsAndSlotsOutOfTheGameAreLeftAlone)
{
	FBaseCVar::m_UseCallback = true;
	players[1].camera = Other;
	players[2].camera = Hero; // not in the game
	// Player 1 already sees through its own body and slot 2 is not in the game, so neither is
	// touched and no listener or shown player is set.
	Set("sv_disallowspying", 1);
	EXPECT_EQ(players[2].camera.Get(), Hero);
	EXPECT_EQ(S_ListenerActor, nullptr);
	EXPECT_EQ(StatusBar->ShownPlayer, nullptr);
	players[2].camera = nullptr;
}

TEST_F(SpyingTest, WithoutAStatusBarTheViewIsStillReset)
{
	FBaseCVar::m_UseCallback = true;
	// The bar is destroyed and nulled first, so the callback has none to update.
	StatusBar->Destroy();
	StatusBar = nullptr;
	players[0].camera = Other;
	Set("sv_disallowspying", 1);
	EXPECT_EQ(players[0].camera.Get(), Hero);
}

TEST_F(SpyingTest, ChaseCameraIsTakenAwayWhereCheatsAreNotAllowed)
{
	FBaseCVar::m_UseCallback = true;
	players[0].cheats = CHEAT_CHASECAM;
	players[1].cheats = CHEAT_CHASECAM;
	// Cheats are allowed in a single-player game.
	Set("sv_noautomap", 1);
	EXPECT_EQ(players[0].cheats, CHEAT_CHASECAM);

	// In deathmatch, turning sv_chasecam on keeps the chase camera; turning it off takes it from
	// both players.
	SetInt(deathmatch, 1);
	Set("sv_chasecam", 1);
	EXPECT_EQ(players[0].cheats, CHEAT_CHASECAM);
	Set("sv_chasecam", 0);
	EXPECT_EQ(players[0].cheats, 0);
	EXPECT_EQ(players[1].cheats, 0);

	// The server may allow cheats after all.
	players[0].cheats = CHEAT_CHASECAM;
	// With sv_cheats on, the next rule change leaves the chase camera in place.
	SetBool(sv_cheats, true);
	Set("sv_noautomap", 0);
	EXPECT_EQ(players[0].cheats, CHEAT_CHASECAM);
}

} // namespace
