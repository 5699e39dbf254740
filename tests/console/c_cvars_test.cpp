/*
 * Exercises the cvar registry and the variable kinds. Constructing a named variable links it into
 * the global CVars list and the tab-completion list, and destroying it unlinks it from both.
 * Lookup goes through FindCVar, FindCVarSub, GetUserCVar and GetCVar; creation at run time goes
 * through C_CreateCVar, and bulk removal through DestroyCVarsFlagged. Further tests cover values
 * and defaults of the bool, float, string, GUID, flag, mask and colour kinds, start-up callbacks,
 * and server variables whose changes need a settings controller and travel as net commands. The
 * CVarTest fixture puts back the process-wide switches that the tests change.
 */
#include "console/c_cvars.h"
#include "cvar_values.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/c_console.h"
#include "console/c_tabcomplete.h"
#include "console/g_state.h"
#include "core/colormatcher.h"
#include "gameflow/g_players.h"
#include "platform/display/i_video.h"
#include "platform/i_system.h"
#include "support/console_state.h"
#include "support/net_command_runner.h"
#include "support/test_framebuffer.h"
#include "video/v_video.h"

namespace
{

// Scans the tab-completion entries linearly, ignoring case. The tests use it to see that
// registration adds a name and destruction removes it.
bool Completes(const char *name)
{
	for (const TabData &entry : C_TabCommands())
	{
		if (strcasecmp(entry.TabName.GetChars(), name) == 0)
			return true;
	}
	return false;
}

// Puts back the global switches and game state a test changes.
class CVarTest : public ::testing::Test
{
	// Taken before SetUp, put back after TearDown.
	FConsoleStateScope SavedConsoleState;

protected:
	void SetUp() override
	{
		// These are static, shared by every variable, so a change made in one test would otherwise
		// leak into the next.
		savedCallback = FBaseCVar::m_UseCallback;
		savedNoSet = FBaseCVar::m_DoNoSet;
		savedState = gamestate;
	}
	void TearDown() override
	{
		// netgame, demoplayback and player 0's settings_controller are set to false rather than to
		// saved values, so a test that needs them true must set them itself.
		FBaseCVar::m_UseCallback = savedCallback;
		FBaseCVar::m_DoNoSet = savedNoSet;
		gamestate = savedState;
		netgame = false;
		demoplayback = false;
		players[0].settings_controller = false;
	}

	bool savedCallback, savedNoSet;
	int savedState;
};

TEST_F(CVarTest, RegistrationAndLookup)
{
	auto first = std::make_unique<FIntCVar>("test_name", 1, CVF_ARCHIVE);
	auto second = std::make_unique<FIntCVar>("test_other", 2, 0);

	// The newest variable becomes the list head.
	EXPECT_EQ(CVars, second.get());
	EXPECT_EQ(FindCVar("TEST_NAME"), first.get());
	// prev starts non-null to show that FindCVar overwrites it with the found variable's
	// predecessor in the list. second is the head, so its predecessor is null, and first's
	// predecessor is second.
	FBaseCVar *prev = first.get();
	EXPECT_EQ(FindCVar("test_other", &prev), second.get());
	EXPECT_EQ(prev, nullptr);
	EXPECT_EQ(FindCVar("test_name", &prev), first.get());
	EXPECT_EQ(prev, second.get());
	EXPECT_EQ(FindCVar(nullptr), nullptr);
	EXPECT_EQ(FindCVar("test_absent"), nullptr);

	// A new variable carries CVF_ATDEFAULT on top of the flags it was given.
	EXPECT_EQ(first->GetFlags(), uint32_t(CVF_ARCHIVE | CVF_ATDEFAULT));
	EXPECT_TRUE(Completes("test_name"));

	// Deleting the variable unlinks it from the lookup and the completion list, and leaves its
	// neighbour reachable.
	first.reset();
	EXPECT_EQ(FindCVar("test_name"), nullptr);
	EXPECT_FALSE(Completes("test_name"));
	EXPECT_EQ(FindCVar("test_other"), second.get());
}

TEST_F(CVarTest, FindCVarSubMatchesTheWholeName)
{
	FIntCVar fovx("test_fovx", 0, 0);
	FIntCVar fov("test_fov", 0, 0);
	// The length limits how much of the text is compared, but the match must cover a whole name.
	// Eight characters match test_fov and not test_fovx; nine match test_fovx regardless of case;
	// "test_fo" matches no seven-character name.
	EXPECT_EQ(FindCVarSub("test_fovx", 8), &fov);
	EXPECT_EQ(FindCVarSub("TEST_FOVX", 9), &fovx);
	EXPECT_EQ(FindCVarSub("test_fo", 7), nullptr);
	EXPECT_EQ(FindCVarSub(nullptr, 3), nullptr);
}

TEST_F(CVarTest, UnnamedCopiesAreNotRegistered)
{
	FBaseCVar *head = CVars;
	// Without a name the variable stays out of the list, and a null default string reads back as
	// empty.
	FStringCVar copy(nullptr, nullptr, CVF_USERINFO);
	EXPECT_EQ(CVars, head);
	EXPECT_EQ(copy.GetName(), nullptr);
	EXPECT_STREQ(*copy, "");
	EXPECT_EQ(copy.GetFlags(), uint32_t(CVF_USERINFO | CVF_ATDEFAULT));
}

TEST_F(CVarTest, ServerInfoNameLength)
{
	// "sv_" plus 60 characters is 63 characters long, which is accepted. One more character makes
	// the constructor end the process with exit code 255. EXPECT_EXIT treats its message argument
	// as a regular expression, so x+ stands for the run of x's.
	std::string name63 = "sv_" + std::string(60, 'x');
	FIntCVar ok(name63.c_str(), 0, CVF_SERVERINFO);
	EXPECT_EQ(FindCVar(name63.c_str()), &ok);

	std::string name64 = name63 + "y";
	EXPECT_EXIT(FIntCVar(name64.c_str(), 0, CVF_SERVERINFO), ::testing::ExitedWithCode(255),
	    "Name of the server console variable \"sv_x+y\" is too long.\nIts length should not exceed 63 characters.");
}

// A mod's data must not be able to end the program with an over-long name.
TEST_F(CVarTest, RunTimeServerInfoNameIsRefused)
{
	// 3 + 61 = 64 characters. A mod-defined creation throws CRecoverableError instead of exiting
	// and registers nothing.
	std::string name64 = "sv_" + std::string(61, 'x');
	try
	{
		C_CreateCVar(name64.c_str(), CVT_Int, CVF_SERVERINFO | CVF_MODDEFINED);
		FAIL() << "no error";
	}
	catch (const CRecoverableError &error)
	{
		EXPECT_NE(strstr(error.GetMessage(), "Its length should not exceed 63 characters."), nullptr);
	}
	EXPECT_EQ(FindCVar(name64.c_str()), nullptr);

	// Dropping the first character leaves 63 characters, which is accepted. The unique_ptr deletes
	// the variable, and so unregisters it, at the end of the test.
	std::string name63 = name64.substr(1);
	std::unique_ptr<FBaseCVar> made(C_CreateCVar(name63.c_str(), CVT_Int, CVF_SERVERINFO));
	EXPECT_EQ(FindCVar(name63.c_str()), made.get());
}

TEST_F(CVarTest, CreateAtRunTime)
{
	const struct
	{
		ECVarType type;
		const char *text;
	} cases[] = {
		{CVT_Bool, "false"}, {CVT_Int, "0"}, {CVT_Float, "0"}, {CVT_String, ""}, {CVT_Color, "00 00 00"},
	};
	for (auto &c : cases)
	{
		SCOPED_TRACE(c.type);
		// Each variable is deleted at the end of its iteration, so the same name can be created
		// again for the next type. Run-time creation adds CVF_RUNTIME and CVF_ATDEFAULT, and each
		// kind starts at the text shown in the table.
		std::unique_ptr<FBaseCVar> var(C_CreateCVar("test_runtime", c.type, CVF_ARCHIVE));
		ASSERT_NE(var, nullptr);
		EXPECT_EQ(var->GetRealType(), c.type);
		EXPECT_EQ(var->GetFlags(), uint32_t(CVF_ARCHIVE | CVF_RUNTIME | CVF_ATDEFAULT));
		EXPECT_STREQ(var->GetGenericRep(CVT_String).AsText, c.text);
		EXPECT_EQ(FindCVar("test_runtime"), var.get());
	}
	// The GUID and flag kinds cannot be made at run time: the call returns null and registers
	// nothing.
	EXPECT_EQ(C_CreateCVar("test_runtime", CVT_GUID, 0), nullptr);
	EXPECT_EQ(C_CreateCVar("test_runtime", CVT_Flag, 0), nullptr);
	EXPECT_EQ(FindCVar("test_runtime"), nullptr);
}

TEST_F(CVarTest, DestroyCVarsFlagged)
{
	FIntCVar keep("test_keep", 0, CVF_ARCHIVE);
	// The returned pointers are not kept, because DestroyCVarsFlagged deletes these variables.
	C_CreateCVar("test_mod1", CVT_Int, CVF_MODDEFINED);
	C_CreateCVar("test_mod2", CVT_String, CVF_MODDEFINED | CVF_ARCHIVE);
	ASSERT_TRUE(Completes("test_mod1"));

	// Every variable carrying the flag is removed from the lookup and the completion list.
	// test_keep lacks the flag and stays in both.
	DestroyCVarsFlagged(CVF_MODDEFINED);
	EXPECT_EQ(FindCVar("test_mod1"), nullptr);
	EXPECT_EQ(FindCVar("test_mod2"), nullptr);
	EXPECT_FALSE(Completes("test_mod1"));
	EXPECT_FALSE(Completes("test_mod2"));
	EXPECT_EQ(FindCVar("test_keep"), &keep);
	EXPECT_TRUE(Completes("test_keep"));
}

int CallbackCount;
void CountCallback(FIntCVar &)
{
	CallbackCount++;
}

TEST_F(CVarTest, EnableCallbacksSkipsNoStartCall)
{
	// DisableCallbacks suppresses the callback on assignment. EnableCallbacks then runs the
	// callback of each variable not marked CVF_NOSTARTCALL once (the count goes from 0 to 1) and
	// turns m_UseCallback on, after which each assignment calls the callback directly.
	FIntCVar called("test_called", 0, 0, CountCallback);
	FIntCVar skipped("test_skipped", 0, CVF_NOSTARTCALL, [](FIntCVar &) { FAIL() << "called at start"; });
	CallbackCount = 0;
	FBaseCVar::DisableCallbacks();
	called = 5;
	EXPECT_EQ(CallbackCount, 0);
	FBaseCVar::EnableCallbacks();
	EXPECT_EQ(CallbackCount, 1);
	EXPECT_TRUE(FBaseCVar::m_UseCallback);
	called = 6;
	EXPECT_EQ(CallbackCount, 2);
	// The engine's own callbacks ran too: the frame cap's timer keeps
	// starting threads until it is switched off.
	I_SetFPSLimit(0);
}

TEST_F(CVarTest, KindsHoldTheirValues)
{
	FBoolCVar b("test_b", true, 0);
	FFloatCVar f("test_f", 0.1f, 0);
	FStringCVar s("test_s", "text", 0);
	_GUID def = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
	FGUIDCVar g("test_g", &def, 0);

	EXPECT_TRUE(*b);
	// Assigning away from the default clears the at-default state. The default itself stays true.
	b = false;
	EXPECT_FALSE(*b);
	EXPECT_FALSE(b.IsAtDefault());
	EXPECT_TRUE(b.GetGenericRepDefault(CVT_Bool).AsBool);

	// The human string is short, while the generic text form prints the float widened to double in
	// full. GetHumanString(3) keeps three significant digits, so 3.14159 prints as 3.14.
	EXPECT_STREQ(f.GetHumanString(), "0.1");
	EXPECT_STREQ(f.GetGenericRep(CVT_String).AsText, "0.10000000149011612");
	f = 3.14159f;
	EXPECT_STREQ(f.GetHumanString(3), "3.14");
	EXPECT_STREQ(f.GetHumanStringDefault(), "0.1");

	ECVarType type;
	EXPECT_STREQ(s.GetFavoriteRep(&type).AsText, "text");
	EXPECT_EQ(type, CVT_String);
	// The argument points into the variable's own storage, and the value survives being set from
	// it.
	s = *s; // setting a text to itself
	EXPECT_STREQ(*s, "text");
	s.SetGenericRep(Int(12), CVT_Int);
	EXPECT_STREQ(*s, "12");

	EXPECT_STREQ(g.GetHumanString(), "{00000001-0002-0003-0405-060708090a0b}");
	// Text that is not a GUID leaves the value as it was, and so does an int.
	g.SetGenericRep(Text("not a guid"), CVT_String);
	EXPECT_EQ((*g).Data1, 1u);
	g.SetGenericRep(Text("{00000009-0002-0003-0405-060708090a0b}"), CVT_String);
	EXPECT_EQ((*g).Data1, 9u);
	g.SetGenericRep(Int(5), CVT_Int);
	EXPECT_EQ((*g).Data1, 9u);
	FGUIDCVar zero(nullptr, nullptr, 0);
	EXPECT_STREQ(zero.GetHumanString(), "{00000000-0000-0000-0000-000000000000}");
}

TEST_F(CVarTest, SetDefault)
{
	FIntCVar atdefault("test_atdef", 1, 0);
	// A variable at its default follows a new default: both the value and the default become 7.
	// Below, a variable that was changed keeps its value and only its default moves.
	atdefault.SetGenericRepDefault(Text("7"), CVT_String);
	EXPECT_EQ(*atdefault, 7);
	EXPECT_EQ(atdefault.GetDefault(), 7);
	EXPECT_TRUE(atdefault.IsAtDefault());

	FIntCVar changed("test_changed", 1, 0);
	changed = 3;
	changed.SetGenericRepDefault(Int(7), CVT_Int);
	EXPECT_EQ(*changed, 3);
	EXPECT_EQ(changed.GetDefault(), 7);
	EXPECT_FALSE(changed.IsAtDefault());

	FStringCVar text("test_textdef", "a", 0);
	// Passing the default's own text back in as the new default keeps "a" intact.
	text.SetGenericRepDefault(text.GetGenericRepDefault(CVT_String), CVT_String);
	EXPECT_STREQ(*text, "a");
	EXPECT_STREQ(text.GetDefault(), "a");
}

TEST_F(CVarTest, FlagAndMaskVariables)
{
	FIntCVar host("test_host", 0x0F, 0);
	FMaskCVar mask("test_mask", host, 0x30);
	FFlagCVar flag("test_flag", host, 0x100);

	// The shift is the position of the lowest set bit of the mask: 0x30 gives 4 and 0x100 gives 8.
	// The flag variable does not take on its host's flags.
	EXPECT_EQ(mask.GetBitShift(), 4);
	EXPECT_EQ(flag.GetBitShift(), 8);
	EXPECT_EQ(flag.GetFlags(), 0u);
	EXPECT_EQ(*mask, 0);
	// 7 << 4 is 0x70, and only the 0x30 bits are kept. The host becomes 0x0F | 0x30 = 0x3F, and
	// the mask reads (0x3F & 0x30) >> 4 = 3.
	mask.SetGenericRep(Int(7), CVT_Int);
	EXPECT_EQ(*host, 0x3F);
	EXPECT_EQ(*mask, 3);
	EXPECT_STREQ(mask.GetGenericRep(CVT_String).AsText, "3");

	EXPECT_FALSE(*flag);
	EXPECT_STREQ(flag.GetGenericRep(CVT_String).AsText, "false");
	flag.SetGenericRep(Text("true"), CVT_String);
	EXPECT_EQ(*host, 0x13F);
	EXPECT_TRUE(*flag);
	host = 0x100;
	EXPECT_TRUE(*flag);
	host = 0xFF;
	EXPECT_FALSE(*flag);

	// Defaults live in the host's default.
	EXPECT_EQ(mask.GetGenericRepDefault(CVT_Int).AsInt, 0);
	// Defaults are edited inside the host's default. 0x0F | (2 << 4) gives 0x2F, and setting the
	// 0x100 bit then gives 0x12F. The host was assigned 0xFF earlier and is no longer at its
	// default, so its value stays 0xFF.
	mask.SetGenericRepDefault(Int(2), CVT_Int);
	EXPECT_EQ(host.GetDefault(), 0x2F);
	flag.SetGenericRepDefault(Int(1), CVT_Int);
	EXPECT_EQ(host.GetDefault(), 0x12F);
	EXPECT_TRUE(flag.GetGenericRepDefault(CVT_Bool).AsBool);
	EXPECT_EQ(*host, 0xFF);
}

TEST_F(CVarTest, ServerFlagsNeedASettingsController)
{
	FIntCVar host("test_srvhost", 0, CVF_SERVERINFO);
	FFlagCVar flag("test_srvflag", host, 0x4);
	FMaskCVar mask("test_srvmask", host, 0x30);
	gamestate = InLevel;
	netgame = true;
	// In a level of a network game, a player who is not a settings controller gets a message on
	// stdout for each change, and the host stays unchanged.
	players[consoleplayer].settings_controller = false;

	testing::internal::CaptureStdout();
	flag.SetGenericRep(Int(1), CVT_Int);
	mask.SetGenericRep(Int(3), CVT_Int);
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_EQ(out, "Only setting controllers can change test_srvflag\nOnly setting controllers can change test_srvmask\n");
	EXPECT_EQ(*host, 0);

	// A controller's change goes out over the network and comes back: the
	// flag as one command, the mask as one per bit.
	players[consoleplayer].settings_controller = true;
	// Empties the local command stream so that only the commands queued below are counted.
	Net_ResetLocalStream();
	flag.SetGenericRep(Int(1), CVT_Int);
	mask.SetGenericRep(Int(2), CVT_Int);
	EXPECT_EQ(*host, 0) << "applied only when the commands run";
	testing::internal::CaptureStdout();
	// The flag sends one command and the mask sends two, one for each of its bits. 0x4 | (2 << 4)
	// gives 0x24.
	EXPECT_EQ(RunLocalNetCommands(), 3);
	testing::internal::GetCapturedStdout();
	EXPECT_EQ(*host, 0x24);
}

TEST_F(CVarTest, UserInformationCopies)
{
	FIntCVar copy(nullptr, 5, CVF_USERINFO);
	FIntCVar hidden(nullptr, 6, CVF_USERINFO | CVF_HIDDEN);
	players[3].userinfo.Insert(FName("test_team"), &copy);
	players[3].userinfo.Insert(FName("test_hidden"), &hidden);

	// A player's copies are found only while that player is in the game. Lookup ignores case and
	// skips hidden copies, and the player numbers 8 and -1 give null.
	EXPECT_EQ(GetUserCVar(3, "test_team"), nullptr);
	playeringame[3] = true;
	EXPECT_EQ(GetUserCVar(3, "TEST_TEAM"), &copy);
	EXPECT_EQ(GetUserCVar(3, "test_hidden"), nullptr);
	EXPECT_EQ(GetUserCVar(3, "test_never_named"), nullptr);
	EXPECT_EQ(GetUserCVar(8, "test_team"), nullptr);
	EXPECT_EQ(GetUserCVar(-1, "test_team"), nullptr);
	// players and playeringame are global, so the copies inserted here are removed before the test
	// ends.
	playeringame[3] = false;
	players[3].userinfo.Clear();
}

TEST_F(CVarTest, ScriptLookupHidesAndNeedsAPlayerForUserInformation)
{
	FIntCVar plain("test_script_plain", 3, 0);
	FIntCVar hidden("test_script_hidden", 4, CVF_HIDDEN);
	FIntCVar user("test_script_user", 5, CVF_USERINFO);
	// With a null actor the lookup finds plain variables regardless of case. It gives null for
	// hidden, user-information, unknown and null names.
	EXPECT_EQ(GetCVar(nullptr, "test_script_plain"), &plain);
	EXPECT_EQ(GetCVar(nullptr, "TEST_SCRIPT_PLAIN"), &plain);
	EXPECT_EQ(GetCVar(nullptr, "test_script_hidden"), nullptr);
	// A user-information variable is a player's own copy: none without an
	// actor.
	EXPECT_EQ(GetCVar(nullptr, "test_script_user"), nullptr);
	EXPECT_EQ(GetCVar(nullptr, "test_script_unknown"), nullptr);
	EXPECT_EQ(GetCVar(nullptr, nullptr), nullptr);
}

TEST_F(CVarTest, ColorVariables)
{
	uint32_t palette[256] = {};
	palette[7] = 0xFF8000;
	palette[9] = 0x102030;
	ColorMatcher.SetPalette(palette);

	// No palette index before there is a display.
	FColorCVar color("test_color", 0x102030, 0);
	color.SetGenericRep(Text("#ff8000"), CVT_String);
	EXPECT_EQ(*color, 0xFF8000);
	EXPECT_STREQ(color.GetHumanString(), "ff 80 00");
	// Until a screen exists the palette index stays 0, even though the colour value is stored.
	EXPECT_EQ(color.GetIndex(), 0u);

	TestFrameBuffer framebuffer;
	screen = &framebuffer;
	// With a screen present, ResetColors recomputes each colour variable's index against the
	// palette: 0xFF8000 sits at entry 7, and a later assignment of 0x102030 finds entry 9.
	FBaseCVar::ResetColors();
	EXPECT_EQ(*color, 0xFF8000);
	EXPECT_EQ(color.GetIndex(), 7u);
	color = 0x102030;
	EXPECT_EQ(color.GetIndex(), 9u);
	// Both the screen and the palette are globals, so they are cleared before the test ends.
	screen = nullptr;
	ColorMatcher.SetPalette(static_cast<const uint32_t *>(nullptr));
}

} // namespace
