// The tic-command builder, the view changes, the movement speed setting,
// the input commands and the responder, through a button harness: the
// button globals are set per case and the net commands the builder writes
// are caught and decoded.

#include <gtest/gtest.h>

#include <cfloat>

#include <SDL.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "actors/worldimports.h"
#include "core/standinlog.h"
#include "console/c_bind.h"
#include "console/c_buttons.h"
#include "console/c_dispatch.h"
#include "console/ct_chat.h"
#include "console/g_state.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_game.h"
#include "gameflow/g_input.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "menu/menu.h"
#include "support/sound_harness.h"
#include "video/gi.h"
#include "network/d_net.h"
#include "network/d_protocol.h"
#include "platform/d_event.h"
#include "platform/d_eventqueue.h"
#include "platform/d_ticcmd.h"
#include "platform/i_joystick.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "player/m_cheat.h"
#include "core/standinlog.h"
#include "sound/s_sound.h"
#include "support/print_capture.h"
#include "support/state_table_driver.h"
#include "support/world_standins.h"

EXTERN_CVAR(Bool, use_joystick)

namespace
{

// The code of a key by its name.
int InputKey(const char *name)
{
	for (int code = 0; code < NUM_KEYS; code++)
	{
		if (KeyNames[code] != nullptr && strcmp(KeyNames[code], name) == 0)
			return code;
	}
	return -1;
}

// What the builder wrote to the net command stream, as bytes.
std::vector<uint8_t> InputNetBytes;

class InputTest : public testing::Test
{
protected:
	void SetUp() override
	{
		SavedHooks = WorldImports.Input;
		WorldImports.Input.Net_WriteByte = [](uint8_t byte) { InputNetBytes.push_back(byte); };
		WorldImports.Input.Net_WriteLong = [](int value) {
			for (int i = 0; i < 4; i++)
				InputNetBytes.push_back(uint8_t(uint32_t(value) >> (8 * i)));
		};
		WorldImports.Input.Net_WriteString = [](const char *text) {
			InputNetBytes.insert(InputNetBytes.end(), text, text + strlen(text) + 1);
		};
		WorldImports.Input.MakeTic = [] { return InputMakeTic; };
		WorldImports.Input.TicDup = [] { return 1; };
		InputNetBytes.clear();
		InputMakeTic = 0;
		// The speed setting's change runs as in the program.
		SavedUseCallback = FBaseCVar::m_UseCallback;
		FBaseCVar::m_UseCallback = true;
		EnsureActorClasses();
		SavedGameState = gamestate;
		gamestate = InLevel;
		SavedAngleturn = {angleturn[0], angleturn[1], angleturn[2], angleturn[3]};
		Reset();
		HeardLog().Clear();
	}

	void TearDown() override
	{
		Reset();
		for (int i = 0; i < 4; i++)
			angleturn[i] = SavedAngleturn[size_t(i)];
		gamestate = SavedGameState;
		FBaseCVar::m_UseCallback = SavedUseCallback;
		WorldImports.Input = SavedHooks;
		InputNetBytes.clear();
	}

	static void Reset()
	{
		// The look buttons outlast a level's reset of the others.
		ResetButtonStates();
		Button_Klook.Reset();
		Button_Mlook.Reset();
		turbo = 100.f;
		cl_run = false;
		freelook = false;
		lookstrafe = false;
		m_forward = 1.f;
		m_side = 2.f;
		LocalViewAngle = LocalViewPitch = 0;
		LocalKeyboardTurner = false;
		mousex = mousey = 0;
		turnheld = 0;
		SendLand = sendturn180 = sendpause = sendsave = false;
		SendItemUse = SendItemDrop = nullptr;
		savegamefile = savedescription = "";
		InputServerFlags(0, 0);
		consoleplayer = 0;
		players[0].ReadyWeapon = nullptr;
		players[0].playerstate = EPlayerState::Live;
		level.flags = 0;
		gameaction = EGameAction::Nothing;
		demoplayback = false;
		for (auto &tic : consistancy[0])
			tic = 0;
	}

	// Server settings take effect at once only outside a game.
	static void InputServerFlags(int flags, int flags2)
	{
		const int saved = gamestate;
		gamestate = Startup;
		dmflags = flags;
		dmflags2 = flags2;
		gamestate = saved;
	}

	static ticcmd_t Build()
	{
		ticcmd_t cmd;
		memset(&cmd, 0x55, sizeof(cmd));
		G_BuildTiccmd(&cmd);
		return cmd;
	}

	static void Hold(std::initializer_list<FButtonStatus *> buttons)
	{
		for (FButtonStatus *button : buttons)
			button->IsDown = true;
	}

	static inline int InputMakeTic = 0;
	FInputImports SavedHooks;
	int SavedGameState = 0;
	bool SavedUseCallback = false;
	std::vector<int> SavedAngleturn;
};

struct InputMoveCase
{
	const char *name;
	std::vector<FButtonStatus *> held;
	bool run;
	float turbo;
	int forward, side;
	uint32_t buttons;
};

TEST_F(InputTest, HeldButtonsGiveTheMovementAndTheButtonBits)
{
	const std::vector<InputMoveCase> cases = {
	    {"forward and strafe right, running", {&Button_Forward, &Button_MoveRight, &Button_Speed}, false, 100, 12800,
	        10240, 0x2000 | 0x400 | 0x100 | 0x2000000},
	    {"the same at turbo 200", {&Button_Forward, &Button_MoveRight, &Button_Speed}, false, 200, 25600, 20480,
	        0x2000 | 0x400 | 0x100 | 0x2000000},
	    {"cl_run with speed held walks", {&Button_Forward, &Button_Speed}, true, 100, 6400, 0, 0x2000 | 0x100},
	    {"cl_run alone runs", {&Button_Back, &Button_MoveLeft}, true, 100, -12800, -10240,
	        0x1000 | 0x800 | 0x2000000},
	    {"walking back and left", {&Button_Back, &Button_MoveLeft}, false, 100, -6400, -6144, 0x1000 | 0x800},
	    {"strafe turns the turn keys into side steps", {&Button_Strafe, &Button_Right}, false, 100, 0, 6144,
	        0x200 | 0x4000},
	    {"turbo 255 runs at the ceiling", {&Button_Forward, &Button_Speed}, false, 255, 32512, 0,
	        0x2000 | 0x100 | 0x2000000},
	    {"the other buttons",
	        {&Button_Attack, &Button_Use, &Button_Jump, &Button_Crouch, &Button_AltAttack, &Button_Reload, &Button_Zoom,
	            &Button_ShowScores, &Button_User1, &Button_User2, &Button_User3, &Button_User4, &Button_Klook,
	            &Button_Mlook},
	        false, 100, 0, 0, 0x1 | 0x2 | 0x4 | 0x8 | 0x20 | 0x40 | 0x80 | 0x100000 | 0x200000 | 0x400000 | 0x800000 |
	            0x1000000},
	};
	for (const InputMoveCase &c : cases)
	{
		Reset();
		turbo = c.turbo;
		cl_run = c.run;
		for (FButtonStatus *button : c.held)
			button->IsDown = true;
		const ticcmd_t cmd = Build();
		EXPECT_EQ(cmd.ucmd.forwardmove, c.forward) << c.name;
		EXPECT_EQ(cmd.ucmd.sidemove, c.side) << c.name;
		EXPECT_EQ(cmd.ucmd.buttons, c.buttons) << c.name;
		EXPECT_EQ(cmd.ucmd.yaw, 0) << c.name;
		EXPECT_EQ(cmd.ucmd.upmove, 0) << c.name;
	}
}

TEST_F(InputTest, ATurnKeyStartsSlowlyThenTurnsAtItsSpeed)
{
	for (bool run : {false, true})
	{
		Reset();
		Hold({&Button_Right});
		if (run)
			Hold({&Button_Speed});
		std::vector<int> yaws;
		for (int i = 0; i < 7; i++)
			yaws.push_back(Build().ucmd.yaw);
		const int fast = run ? -1280 : -640;
		EXPECT_EQ(yaws, (std::vector<int>{-320, -320, -320, -320, -320, fast, fast})) << run;
		EXPECT_TRUE(LocalKeyboardTurner);
	}
	// Left turns the other way; both keys cancel; a title level does not turn.
	Reset();
	Hold({&Button_Left});
	EXPECT_EQ(Build().ucmd.yaw, 320);
	Hold({&Button_Right});
	EXPECT_EQ(Build().ucmd.yaw, 0);
	Reset();
	gamestate = TitleLevel;
	Hold({&Button_Left});
	EXPECT_EQ(Build().ucmd.yaw, 0);
}

TEST_F(InputTest, AZoomedWeaponTurnsSlower)
{
	auto *weapon = static_cast<AWeapon *>(MakeActor(static_cast<PClassActor *>(RUNTIME_CLASS(AWeapon)), "zoom"));
	weapon->FOVScale = 0.5f;
	players[0].ReadyWeapon = weapon;
	Hold({&Button_Right});
	EXPECT_EQ(Build().ucmd.yaw, -160);
	// A dead player's weapon does not count, nor a scale of 0.
	players[0].playerstate = EPlayerState::Dead;
	EXPECT_EQ(Build().ucmd.yaw, -320);
	players[0].playerstate = EPlayerState::Live;
	weapon->FOVScale = 0;
	EXPECT_EQ(Build().ucmd.yaw, -320);
	players[0].ReadyWeapon = nullptr;
	weapon->Destroy();
}

TEST_F(InputTest, LandGoesDownAtFullSpeedWhateverFlies)
{
	Hold({&Button_MoveUp});
	EXPECT_EQ(Build().ucmd.upmove, 256);
	SendLand = true;
	EXPECT_EQ(Build().ucmd.upmove, -32768);
	EXPECT_FALSE(SendLand);
	Hold({&Button_Speed});
	EXPECT_EQ(Build().ucmd.upmove, 768);
}

TEST_F(InputTest, MouseMotionNeverPushesPastRunningSpeed)
{
	mousey = 1000;
	mousex = 1000;
	Hold({&Button_Strafe});
	ticcmd_t cmd = Build();
	EXPECT_EQ(cmd.ucmd.forwardmove, 50 * 256);
	EXPECT_EQ(cmd.ucmd.sidemove, 50 * 256);
	EXPECT_EQ(mousex, 0);
	EXPECT_EQ(mousey, 0);
	// Within the limit the mouse factors apply, cut toward zero.
	Reset();
	mousey = -7;
	mousex = 3;
	lookstrafe = true;
	m_forward = 1.5f;
	cmd = Build();
	EXPECT_EQ(cmd.ucmd.forwardmove, -10 * 256);
	EXPECT_EQ(cmd.ucmd.sidemove, 6 * 256);
	// With free look the mouse does not walk.
	Reset();
	freelook = true;
	mousey = 20;
	EXPECT_EQ(Build().ucmd.forwardmove, 0);
}

TEST_F(InputTest, TheConsistencyWordIsTheLocalPlayersForTheTic)
{
	consistancy[0][4] = 1234;
	InputMakeTic = 40;
	EXPECT_EQ(Build().consistancy, 1234);
	InputMakeTic = 5;
	EXPECT_EQ(Build().consistancy, 0);
}

TEST_F(InputTest, SpecialRequestsGoOutInOrderAndAreCleared)
{
	auto *item = static_cast<AInventory *>(MakeActor(static_cast<PClassActor *>(RUNTIME_CLASS(AInventory)), "item"));
	ASSERT_NE(item, nullptr);
	item->inventoryid = 0x01020304;
	sendturn180 = true;
	sendpause = true;
	sendsave = true;
	savegamefile = "file.sav";
	savedescription = "desc";
	SendItemUse = item;
	SendItemDrop = item;
	SendItemDropAmount = 7;
	const ticcmd_t cmd = Build();
	const std::vector<uint8_t> expected = {20, 21, 'f', 'i', 'l', 'e', '.', 's', 'a', 'v', 0, 'd', 'e', 's', 'c', 0, 19,
	    4, 3, 2, 1, 34, 4, 3, 2, 1, 7, 0, 0, 0};
	EXPECT_EQ(InputNetBytes, expected);
	EXPECT_EQ(cmd.ucmd.buttons, 0x10u);
	EXPECT_FALSE(sendturn180 || sendpause || sendsave);
	EXPECT_EQ(savegamefile, "");
	EXPECT_EQ(SendItemUse, nullptr);
	EXPECT_EQ(SendItemDrop, nullptr);

	// Every item, which is no item at all.
	InputNetBytes.clear();
	C_DoCommand("invuseall");
	Build();
	EXPECT_EQ(InputNetBytes, std::vector<uint8_t>{18});

	// An item destroyed before the command is built is not asked for.
	InputNetBytes.clear();
	SendItemUse = item;
	SendItemDrop = item;
	item->Destroy();
	EXPECT_EQ(SendItemUse, nullptr);
	EXPECT_EQ(SendItemDrop, nullptr);
	Build();
	EXPECT_TRUE(InputNetBytes.empty());
}

TEST_F(InputTest, ViewPitchIsClampedAndNeedsFreeLook)
{
	LocalViewPitch = 0x70000000;
	G_AddViewPitch(0x1000, true);
	EXPECT_EQ(LocalViewPitch, 0x78000000);
	EXPECT_FALSE(LocalKeyboardTurner);
	LocalViewPitch = -0x70000000;
	G_AddViewPitch(-0x1000, false);
	EXPECT_EQ(LocalViewPitch, -0x78000000);
	EXPECT_TRUE(LocalKeyboardTurner);
	// A zero change does nothing at all.
	LocalKeyboardTurner = false;
	G_AddViewPitch(0, false);
	EXPECT_EQ(LocalViewPitch, -0x78000000);
	EXPECT_FALSE(LocalKeyboardTurner);
	// Without free look the pitch is dropped.
	level.flags = LEVEL_FREELOOK_NO;
	G_AddViewPitch(5, false);
	EXPECT_EQ(LocalViewPitch, 0);
	EXPECT_TRUE(LocalKeyboardTurner);
	level.flags = 0;
	// The command carries the upper half, and the look keys use the speeds.
	Hold({&Button_LookUp});
	EXPECT_EQ(Build().ucmd.pitch, 450);
	Hold({&Button_Speed});
	EXPECT_EQ(Build().ucmd.pitch, 512);
	Reset();
	Hold({&Button_Klook, &Button_Back});
	const ticcmd_t cmd = Build();
	EXPECT_EQ(cmd.ucmd.pitch, -450);
	EXPECT_EQ(cmd.ucmd.forwardmove, 0);
}

TEST_F(InputTest, ViewAngleWrapsAroundAFullTurn)
{
	LocalViewAngle = INT32_MIN;
	G_AddViewAngle(1, true);
	EXPECT_EQ(LocalViewAngle, INT32_MAX - 0xFFFF);
	EXPECT_FALSE(LocalKeyboardTurner);
	G_AddViewAngle(-1, false);
	EXPECT_EQ(LocalViewAngle, INT32_MIN);
	EXPECT_TRUE(LocalKeyboardTurner);
	gamestate = TitleLevel;
	G_AddViewAngle(5, false);
	EXPECT_EQ(LocalViewAngle, INT32_MIN);
}

TEST_F(InputTest, TurboScalesTheSpeedsWithinItsRange)
{
	turbo = 5.f;
	EXPECT_EQ(float(turbo), 10.f);
	EXPECT_EQ(forwardmove[0], 2);
	EXPECT_EQ(forwardmove[1], 5);
	turbo = 300.f;
	EXPECT_EQ(float(turbo), 255.f);
	turbo = 150.f;
	EXPECT_EQ(forwardmove[0], 37);
	EXPECT_EQ(forwardmove[1], 75);
	EXPECT_EQ(sidemove[0], 36);
	EXPECT_EQ(sidemove[1], 60);
	turbo = 100.f;
	EXPECT_EQ(forwardmove[1], 50);
}

TEST_F(InputTest, TurnSpeedsArePrintedAndSetAsTheCountSays)
{
	{
		FPrintCapture capture;
		C_DoCommand("turnspeeds");
		EXPECT_EQ(capture.Text(), "Current turn speeds: 640 1280 320 320\n");
	}
	struct
	{
		const char *line;
		std::vector<int> speeds;
	} cases[] = {
	    {"turnspeeds 500", {500, 1000, 250, 250}},
	    {"turnspeeds 501 7", {501, 7, 250, 250}},
	    {"turnspeeds 10 20 30", {10, 20, 30, 30}},
	    {"turnspeeds 1 2 3 4 5", {1, 2, 3, 4}},
	    {"turnspeeds -5", {-5, -10, -2, -2}},
	    // The tic command holds 16 bits; a speed beyond is held at its end.
	    {"turnspeeds 20000", {20000, 32767, 10000, 10000}},
	    {"turnspeeds 2000000000", {32767, 32767, 16383, 16383}},
	    {"turnspeeds -2000000000", {-32768, -32768, -16384, -16384}},
	    {"turnspeeds 99999999999999999999 5", {32767, 5, 16383, 16383}},
	};
	for (const auto &c : cases)
	{
		C_DoCommand(c.line);
		EXPECT_EQ((std::vector<int>{angleturn[0], angleturn[1], angleturn[2], angleturn[3]}), c.speeds) << c.line;
	}
}

TEST_F(InputTest, OneShotCommandsSetTheirRequestsOrWriteAtOnce)
{
	C_DoCommand("land");
	C_DoCommand("pause");
	C_DoCommand("turn180");
	EXPECT_TRUE(SendLand && sendpause && sendturn180);
	C_DoCommand("centerview");
	C_DoCommand("crouch");
	EXPECT_EQ(InputNetBytes, (std::vector<uint8_t>{36, 39}));
}

TEST_F(InputTest, MouseMotionIsScaledAndReplacesTheLastOne)
{
	event_t ev = {};
	ev.type = EV_Mouse;
	ev.x = 7;
	ev.y = -9;
	WorldImports.Input.MouseSensitivity = [] { return 1.5f; };
	gamestate = FullConsole;
	EXPECT_TRUE(G_Responder(&ev));
	EXPECT_EQ(mousex, 10);
	EXPECT_EQ(mousey, -13);
	ev.x = 2;
	ev.y = 0;
	G_Responder(&ev);
	EXPECT_EQ(mousex, 3);
	EXPECT_EQ(mousey, 0);
}

// A virtual game controller with five axes in their default roles (side,
// forward, pitch, yaw, up) that the engine opens as at start-up; each case
// moves its sticks before the command is built.
class InputJoystickTest : public InputTest
{
protected:
	void SetUp() override
	{
		InputTest::SetUp();
		ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
		PadIndex = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 5, 0, 0);
		ASSERT_GE(PadIndex, 0) << SDL_GetError();
		Pad = SDL_JoystickOpen(PadIndex);
		ASSERT_NE(Pad, nullptr) << SDL_GetError();
		I_StartupJoysticks();
		SavedUseJoystick = use_joystick;
		use_joystick = true;
	}

	void TearDown() override
	{
		use_joystick = SavedUseJoystick;
		I_ShutdownJoysticks();
		if (Pad != nullptr)
			SDL_JoystickClose(Pad);
		if (PadIndex >= 0)
			SDL_JoystickDetachVirtual(PadIndex);
		SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
		// The sticks' key events are nobody's here.
		eventtail = eventhead;
		InputTest::TearDown();
	}

	// Moves the five sticks, raw SDL values, and lets the engine read them.
	void Sticks(const std::array<int16_t, 5> &raw)
	{
		for (int axis = 0; axis < 5; axis++)
			ASSERT_EQ(SDL_JoystickSetVirtualAxis(Pad, axis, raw[size_t(axis)]), 0) << SDL_GetError();
		SDL_JoystickUpdate();
		I_ProcessJoysticks();
		eventtail = eventhead;
	}

	int PadIndex = -1;
	SDL_Joystick *Pad = nullptr;
	bool SavedUseJoystick = false;
};

struct InputStickCase
{
	const char *name;
	std::vector<FButtonStatus *> held;
	// Device axes 0 to 4: side, forward, pitch, yaw, up; SDL's forward and
	// left are negative.
	std::array<int16_t, 5> raw;
	bool lookstrafe, land, title;
	int forward, side, yaw, pitch, up;
};

TEST_F(InputJoystickTest, SticksMoveTurnAndLookWithinTheRunningSpeed)
{
	constexpr int16_t Full = 32767, Half = 16384;
	const std::vector<InputStickCase> cases = {
	    {"forward stick walks", {}, {0, -Full, 0, 0, 0}, false, false, false, 6400, 0, 0, 0, 0},
	    {"forward stick runs", {&Button_Speed}, {0, -Full, 0, 0, 0}, false, false, false, 12800, 0, 0, 0, 0},
	    {"stick and key forward stop at running speed", {&Button_Speed, &Button_Forward}, {0, -Full, 0, 0, 0},
	        false, false, false, 12800, 0, 0, 0, 0},
	    {"stick and key back stop at running speed", {&Button_Speed, &Button_Back}, {0, Full, 0, 0, 0}, false,
	        false, false, -12800, 0, 0, 0, 0},
	    {"side stick and strafe key stop at running forward speed", {&Button_Speed, &Button_MoveRight},
	        {Full, 0, 0, 0, 0}, false, false, false, 0, 12800, 0, 0, 0},
	    {"side stick left and strafe key left", {&Button_Speed, &Button_MoveLeft}, {-Full, 0, 0, 0, 0}, false,
	        false, false, 0, -12800, 0, 0, 0},
	    {"half right turns away from zero", {}, {0, 0, 0, Half, 0}, false, false, false, 0, 0, -641, 0, 0},
	    {"half left turns away from zero", {}, {0, 0, 0, -Half, 0}, false, false, false, 0, 0, 641, 0, 0},
	    {"strafe makes the turn stick step aside", {&Button_Strafe}, {0, 0, 0, Full, 0}, false, false, false, 0,
	        6144, 0, 0, 0},
	    {"mouse look with lookstrafe steps aside too", {&Button_Mlook}, {0, 0, 0, Full, 0}, true, false, false, 0,
	        6144, 0, 0, 0},
	    {"lookstrafe alone still turns", {}, {0, 0, 0, Full, 0}, true, false, false, 0, 0, -1280, 0, 0},
	    {"mouse look makes the forward stick look", {&Button_Mlook}, {0, -Full, Full, 0, 0}, false, false, false, 0,
	        0, 0, 2048, 0},
	    {"pitch stick up", {}, {0, 0, -Full, 0, 0}, false, false, false, 0, 0, 0, 2048, 0},
	    {"pitch stick half down looks away from zero", {}, {0, 0, Half, 0, 0}, false, false, false, 0, 0, 0, -1025,
	        0},
	    {"up stick with a fly key", {&Button_MoveUp}, {0, 0, 0, 0, -Full}, false, false, false, 0, 0, 0, 0, 2304},
	    {"land beats stick and fly key", {&Button_MoveUp}, {0, 0, 0, 0, -Full}, false, true, false, 0, 0, 0, 0,
	        -32768},
	    {"a title level does not turn", {}, {0, 0, 0, Full, 0}, false, false, true, 0, 0, 0, 0, 0},
	};
	for (const InputStickCase &c : cases)
	{
		Reset();
		for (FButtonStatus *button : c.held)
			button->IsDown = true;
		lookstrafe = c.lookstrafe;
		SendLand = c.land;
		gamestate = c.title ? int(TitleLevel) : int(InLevel);
		Sticks(c.raw);
		const ticcmd_t cmd = Build();
		EXPECT_EQ(cmd.ucmd.forwardmove, c.forward) << c.name;
		EXPECT_EQ(cmd.ucmd.sidemove, c.side) << c.name;
		EXPECT_EQ(cmd.ucmd.yaw, c.yaw) << c.name;
		EXPECT_EQ(cmd.ucmd.pitch, c.pitch) << c.name;
		EXPECT_EQ(cmd.ucmd.upmove, c.up) << c.name;
		if (c.yaw != 0)
		{
			EXPECT_TRUE(LocalKeyboardTurner) << c.name;
		}
	}
	gamestate = InLevel;
	Sticks({0, 0, 0, 0, 0});
}

TEST_F(InputJoystickTest, TheStickStopsAtRunningSpeedAtEveryTurbo)
{
	// Sticks scaled past full deflection, with the mouse pushing the same
	// ways: the sums still stop at the running forward speed.
	TArray<IJoystickConfig *> sticks;
	I_GetJoysticks(sticks);
	ASSERT_EQ(sticks.Size(), 1u);
	sticks[0]->SetAxisScale(0, 4.f);
	sticks[0]->SetAxisScale(1, 4.f);
	for (float speed : {10.f, 100.f, 255.f})
	{
		Reset();
		turbo = speed;
		lookstrafe = true;
		Sticks({-32767, -32767, 0, 0, 0});
		mousey = 500;
		mousex = -500;
		const ticcmd_t cmd = Build();
		EXPECT_EQ(cmd.ucmd.forwardmove, forwardmove[1] * 256) << speed;
		EXPECT_EQ(cmd.ucmd.sidemove, -forwardmove[1] * 256) << speed;
	}
	Sticks({0, 0, 0, 0, 0});
}

class InputResponderTest : public InputTest
{
protected:
	void SetUp() override
	{
		InputTest::SetUp();
		C_UnbindAll();
		// Where the finale stands in the order of offers is what these tests
		// check: its offers are recorded and it takes nothing, as no
		// sequence runs here.
		SavedFinaleResponder = WorldImports.Input.F_Responder;
		WorldImports.Input.F_Responder = [](event_t *ev) {
			StandInRecord("F_Responder", int(ev->type));
			return false;
		};
	}
	void TearDown() override
	{
		WorldImports.Input.F_Responder = SavedFinaleResponder;
		C_UnbindAll();
		InputTest::TearDown();
	}

	bool (*SavedFinaleResponder)(event_t *ev) = nullptr;

	static event_t Key(int type, int code)
	{
		event_t ev = {};
		ev.type = uint8_t(type);
		ev.data1 = int16_t(code);
		return ev;
	}

	static std::vector<std::string> Calls()
	{
		std::vector<std::string> calls;
		for (const FString &call : HeardLog())
			calls.emplace_back(call.GetChars());
		return calls;
	}
};

TEST_F(InputResponderTest, AttractModeOpensTheMenuButLetsSomeBindingsRun)
{
	// No MENUDEF is read here: opening the main menu plays the menu's sound
	// and reports the menu it cannot find.
	const std::string menu = "Attempting to open menu of unknown type 'Mainmenu'\n";
	C_DoCommand("bind w +forward");
	C_DoCommand("bind f9 spynext");
	C_DoCommand("bind f10 MENU_main");
	FSoundHarness sound;
	sound.Playable({"menu/activate"});
	// No view is set up, as before a level: an open menu does not pause
	// the sounds of a level that an earlier test left.
	const double savedViewZ = players[consoleplayer].viewz;
	players[consoleplayer].viewz = double(FLT_MAX);
	for (int state : {int(TitleLevel), int(DemoScreen), -1})
	{
		Reset();
		HeardLog().Clear();
		if (state == -1)
			demoplayback = true;
		else
			gamestate = state;

		// A code past the binding table, an unbound key and a key bound to
		// something else open the menu.
		for (int code : {452, InputKey("q"), InputKey("w")})
		{
			HeardLog().Clear();
			sound.ForgetSounds();
			event_t press = Key(EV_KeyDown, code);
			bool taken;
			std::string printed;
			{
				// Checked after the capture, which would take the failures'
				// messages too.
				FPrintCapture capture;
				taken = G_Responder(&press);
				printed = capture.Text();
			}
			EXPECT_TRUE(taken) << code;
			EXPECT_EQ(printed, menu) << code;
			EXPECT_EQ(sound.CountSounds(), 1u) << code;
			EXPECT_EQ(sound.CountSounds(S_FindSound("menu/activate")), 1u) << code;
		}
		EXPECT_FALSE(Button_Forward.IsDown);
		// The release of a button binding runs it; other releases do nothing.
		Button_Forward.PressKey(InputKey("w"));
		event_t release = Key(EV_KeyUp, InputKey("w"));
		G_Responder(&release);
		EXPECT_FALSE(Button_Forward.IsDown);
		event_t other = Key(EV_KeyUp, 452);
		EXPECT_FALSE(G_Responder(&other));

		// The listed bindings run instead of the menu.
		HeardLog().Clear();
		event_t spy = Key(EV_KeyDown, InputKey("f9"));
		G_Responder(&spy);
		std::string printed;
		{
			FPrintCapture capture;
			event_t menukey = Key(EV_KeyDown, InputKey("f10"));
			G_Responder(&menukey);
			printed = capture.Text();
		}
		EXPECT_EQ(Calls(), std::vector<std::string>{}) << state;
		// The bound command ran: it asked for the main menu.
		EXPECT_EQ(printed, menu) << state;
		menuactive = 0;
	}

	players[consoleplayer].viewz = savedViewZ;

	// With an action pending the attract mode is over: the binding runs.
	gamestate = TitleLevel;
	gameaction = EGameAction::LoadLevel;
	event_t press = Key(EV_KeyDown, InputKey("w"));
	EXPECT_TRUE(G_Responder(&press));
	EXPECT_TRUE(Button_Forward.IsDown);
}

TEST_F(InputResponderTest, InALevelTheBindingsRunAndTheAutomapGetsTheRest)
{
	C_DoCommand("bind w +forward");
	viewactive = true;
	event_t press = Key(EV_KeyDown, InputKey("w"));
	EXPECT_TRUE(G_Responder(&press));
	EXPECT_TRUE(Button_Forward.IsDown);
	event_t release = Key(EV_KeyUp, InputKey("w"));
	G_Responder(&release);
	EXPECT_FALSE(Button_Forward.IsDown);
	// An unbound key ends with the overlay automap's last chance.
	HeardLog().Clear();
	event_t unbound = Key(EV_KeyDown, InputKey("q"));
	EXPECT_FALSE(G_Responder(&unbound));
	EXPECT_EQ(Calls(), (std::vector<std::string>{"AM_Responder(1, true)"}));
	// The full-screen map sees the event before the bindings.
	viewactive = false;
	HeardLog().Clear();
	EXPECT_TRUE(G_Responder(&unbound));
	EXPECT_EQ(Calls(), (std::vector<std::string>{"AM_Responder(1, false)"}));
	viewactive = true;
	// The finale sees events outside levels.
	gamestate = Finale;
	HeardLog().Clear();
	EXPECT_TRUE(G_Responder(&unbound));
	EXPECT_EQ(Calls(), std::vector<std::string>{"F_Responder(1)"});
}

// A cheat word of the running game sees a key before its binding: the
// third letter on is taken, the first two still run their bindings.
TEST_F(InputResponderTest, ACheatWordTakesItsKeysBeforeTheirBindings)
{
	const int savedGame = gameinfo.gametype;
	gameinfo.gametype = GAME_Yelk;
	viewactive = true;
	C_DoCommand("bind l +forward");
	C_DoCommand("bind p +back");
	Net_ResetLocalStream();
	auto typed = [](char c) {
		event_t ev = Key(EV_KeyDown, InputKey(std::string(1, c).c_str()));
		ev.data2 = int16_t(c);
		return ev;
	};
	event_t p = typed('p');
	EXPECT_TRUE(G_Responder(&p));
	EXPECT_TRUE(Button_Back.IsDown);
	event_t a = typed('a');
	G_Responder(&a);
	event_t l = typed('l');
	EXPECT_TRUE(G_Responder(&l));
	EXPECT_FALSE(Button_Forward.IsDown);
	FPrintCapture said;
	for (char c : {'k', 'e'})
	{
		event_t ev = typed(c);
		EXPECT_TRUE(G_Responder(&ev)) << c;
	}
	EXPECT_EQ(said.Text(), "");
	// The completed word sent its cheat; the next "l" is the binding's.
	const TArray<uint8_t> &stream = Net_LocalStream();
	EXPECT_EQ(std::vector<uint8_t>(stream.Data(), stream.Data() + stream.Size()),
	    (std::vector<uint8_t>{DEM_GENERICCHEAT, CHT_IDDQD}));
	Net_ResetLocalStream();
	EXPECT_TRUE(G_Responder(&l));
	EXPECT_TRUE(Button_Forward.IsDown);
	Button_Forward.ReleaseKey(InputKey("l"));
	Button_Back.ReleaseKey(InputKey("p"));
	gameinfo.gametype = savedGame;
}

struct InputOfferCase
{
	const char *name;
	int state;
	bool view, chat;
	event_t ev;
	bool taken;
	std::vector<std::string> calls;
	int chatAfter;
};

// Who sees an event, in which order: the chat line first, then in a level
// the cheat input and the full-screen map, in the finale the finale, and
// only then the bindings; the first to take it ends the call. The key F9
// is bound to the slot key, seen running when it replaces the request (no
// pawn: it asks for nothing). Without a game's list of cheat words the
// cheat input takes nothing; its place before the bindings is shown by the
// cheat tests, where a typed word takes a bound key.
TEST_F(InputResponderTest, ChatAndCheatsSeeTheEventBeforeTheBindings)
{
	C_DoCommand("bind f9 \"slot 3\"");
	event_t f9 = Key(EV_KeyDown, InputKey("f9"));
	event_t q = Key(EV_KeyDown, InputKey("q"));
	event_t typed = {};
	typed.type = EV_GUI_Event;
	typed.subtype = EV_GUI_Char;
	typed.data1 = 'x';
	event_t escape = {};
	escape.type = EV_GUI_Event;
	escape.subtype = EV_GUI_KeyDown;
	escape.data1 = GK_ESCAPE;
	const std::string slot = "slot 3 chose";
	AInventory *untouched = static_cast<AInventory *>(
	    MakeActor(static_cast<PClassActor *>(RUNTIME_CLASS(AInventory)), "untouched"));
	const std::vector<InputOfferCase> cases = {
	    {"cheats, then the binding", InLevel, true, false, f9, true, {slot}, 0},
	    {"cheats and the full-screen map, then the binding", InLevel, false, false, f9, true,
	        {"AM_Responder(1, false)", slot}, 0},
	    {"an unbound key falls to the map's last chance", InLevel, true, false, q, false,
	        {"AM_Responder(1, true)"}, 0},
	    {"the finale, then the binding", Finale, true, false, f9, true, {"F_Responder(1)", slot}, 0},
	    {"only the binding elsewhere", Intermission, true, false, f9, true, {slot}, 0},
	    {"the open chat line takes a typed character", InLevel, false, true, typed, true, {}, 1},
	    {"the open chat line takes escape and closes", InLevel, true, true, escape, true, {}, 0},
	    {"the open chat line takes a character before the finale", Finale, true, true, typed, true, {}, 1},
	    {"a closed chat line lets cheats see the character", InLevel, true, false, typed, false,
	        {"AM_Responder(4, true)"}, 0},
	    {"keys still run their bindings while chatting", InLevel, true, true, f9, true,
	        {slot}, 1},
	};
	for (const InputOfferCase &c : cases)
	{
		gamestate = c.state;
		viewactive = c.view;
		chatmodeon = c.chat ? 1 : 0;
		HeardLog().Clear();
		SendItemUse = untouched;
		event_t ev = c.ev;
		EXPECT_EQ(G_Responder(&ev), c.taken) << c.name;
		std::vector<std::string> calls = Calls();
		if (SendItemUse != untouched)
			calls.push_back(slot);
		EXPECT_EQ(calls, c.calls) << c.name;
		EXPECT_EQ(chatmodeon, c.chatAfter) << c.name;
	}
	SendItemUse = nullptr;
	untouched->Destroy();
	CT_Init();
	viewactive = true;
}

// The local player's pawn with a chain of items, the sounds and name tags
// of the input commands caught.
class InputInventoryTest : public InputTest
{
protected:
	void SetUp() override
	{
		InputTest::SetUp();
		SavedInGame = playeringame[0];
		Pawn = static_cast<APlayerPawn *>(
		    MakePlayer(0, static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn)), "pawn"));
		players[0].camera = Pawn;
		// Added last first: the chain is A (bar), B (not in the bar), C, D
		// (bar).
		for (const char *tag : {"D", "C", "B", "A"})
		{
			auto *item = static_cast<AInventory *>(
			    MakeActor(static_cast<PClassActor *>(RUNTIME_CLASS(AInventory)), tag));
			item->ItemFlags = strcmp(tag, "B") == 0 ? 0u : uint32_t(IF_INVBAR);
			item->Amount = int(tag[0]);
			Pawn->AddInventory(item);
		}
		InputSounds().clear();
		InputTags().clear();
		WorldImports.Input.LocalSound = [](const char *name) { InputSounds().push_back(name); };
		WorldImports.Input.ShowNameTag = [](const char *tag, float y, uint32_t id) {
			InputTags().push_back(std::string(tag) + " " + std::to_string(y) + " " + std::to_string(id));
		};
		SavedTags = displaynametags;
	}
	void TearDown() override
	{
		displaynametags = SavedTags;
		players[0].inventorytics = 0;
		players[0].camera = nullptr;
		players[0].mo = nullptr;
		playeringame[0] = SavedInGame;
		Pawn->Destroy();
		InputTest::TearDown();
	}

	AInventory *Item(const char *tag) const
	{
		for (AInventory *item = Pawn->Inv; item != nullptr; item = item->Inv)
		{
			if (strcmp(item->GetTag(), tag) == 0)
				return item;
		}
		return nullptr;
	}

	static std::vector<std::string> &InputSounds()
	{
		static std::vector<std::string> sounds;
		return sounds;
	}
	static std::vector<std::string> &InputTags()
	{
		static std::vector<std::string> tags;
		return tags;
	}

	APlayerPawn *Pawn = nullptr;
	bool SavedInGame = false;
	int SavedTags = 0;
};

TEST_F(InputInventoryTest, NextAndPreviousWrapAroundTheBar)
{
	displaynametags = 1;
	struct
	{
		const char *from, *line, *to;
	} cases[] = {
	    {"A", "invnext", "C"},
	    {"C", "invnext", "D"},
	    {"D", "invnext", "A"},
	    {"C", "invprev", "A"},
	    {"A", "invprev", "D"},
	};
	for (const auto &c : cases)
	{
		Pawn->InvSel = Item(c.from);
		players[0].inventorytics = 0;
		InputSounds().clear();
		InputTags().clear();
		C_DoCommand(c.line);
		EXPECT_EQ(Pawn->InvSel.Get(), Item(c.to)) << c.from << " " << c.line;
		EXPECT_EQ(players[0].inventorytics, 175);
		EXPECT_EQ(InputSounds(), std::vector<std::string>{"misc/invchange"});
		const std::string tag = std::string(c.to) + " " + std::to_string(0.8f) + " " + std::to_string(0x564E4953);
		EXPECT_EQ(InputTags(), std::vector<std::string>{tag});
	}
	// A bar of one item does not change, so nothing sounds; without the
	// setting no tag shows.
	displaynametags = 0;
	Item("C")->ItemFlags = 0;
	Item("D")->ItemFlags = 0;
	Pawn->InvSel = Item("A");
	InputSounds().clear();
	InputTags().clear();
	C_DoCommand("invnext");
	EXPECT_EQ(Pawn->InvSel.Get(), Item("A"));
	EXPECT_TRUE(InputSounds().empty());
	EXPECT_TRUE(InputTags().empty());
	// Without a selection nothing moves, but the bar shows.
	Pawn->InvSel = nullptr;
	players[0].inventorytics = 0;
	C_DoCommand("invnext");
	EXPECT_EQ(Pawn->InvSel.Get(), nullptr);
	EXPECT_EQ(players[0].inventorytics, 175);
}

TEST_F(InputInventoryTest, ItemCommandsNameTheItemsTheNextCommandCarries)
{
	// By class name; the items here are all of the one class.
	AInventory *first = Pawn->FindInventory(FName("Inventory"));
	ASSERT_NE(first, nullptr);
	Pawn->InvSel = Item("C");
	C_DoCommand("select Inventory");
	EXPECT_EQ(Pawn->InvSel.Get(), first);
	EXPECT_EQ(players[0].inventorytics, 175);
	players[0].inventorytics = 0;
	C_DoCommand("select NoSuchItem");
	EXPECT_EQ(Pawn->InvSel.Get(), first);
	EXPECT_EQ(players[0].inventorytics, 175);
	Pawn->InvSel = Item("C");
	{
		FPrintCapture capture;
		C_DoCommand("invquery");
		EXPECT_EQ(capture.Text(), "C (67x)\n");
	}
	// Using the selection needs the bar hidden; it hides the bar.
	C_DoCommand("invuse");
	EXPECT_EQ(SendItemUse, nullptr);
	EXPECT_EQ(players[0].inventorytics, 0);
	C_DoCommand("invuse");
	EXPECT_EQ(SendItemUse, Item("C"));
	C_DoCommand("invdrop");
	EXPECT_EQ(SendItemDrop, Item("C"));
	EXPECT_EQ(SendItemDropAmount, -1);
	SendItemUse = SendItemDrop = nullptr;
	C_DoCommand("drop Inventory 3");
	EXPECT_EQ(SendItemDrop, first);
	EXPECT_EQ(SendItemDropAmount, 3);
	C_DoCommand("use Inventory");
	EXPECT_EQ(SendItemUse, first);
	SendItemUse = SendItemDrop = nullptr;
	C_DoCommand("use NoSuchItem");
	EXPECT_EQ(SendItemUse, nullptr);
}

// Slots 0 and 9 hold a weapon that cannot fire: the slot key passes over
// it while ammunition is checked (answering the ready weapon, none here) and
// takes it when the server turns the check off. Other numbers choose
// nothing: the request is left as it was.
TEST_F(InputInventoryTest, SlotPicksOnlyTheTenSlots)
{
	auto *empty = static_cast<AWeapon *>(MakeActor(static_cast<PClassActor *>(RUNTIME_CLASS(AWeapon)), "empty"));
	empty->AmmoUse1 = 1;
	Pawn->AddInventory(empty);
	PClassActor *type = static_cast<PClassActor *>(RUNTIME_CLASS(AWeapon));
	players[0].weapons.Clear();
	players[0].weapons.Slots[0].AddWeapon(type);
	players[0].weapons.Slots[9].AddWeapon(type);
	AInventory *untouched = Item("A");
	struct
	{
		const char *line;
		int dmflags2;
		AInventory *chosen;
	} cases[] = {
	    {"slot 0", 0, nullptr},
	    {"slot 9", DF2_DONT_CHECK_AMMO, empty},
	    {"slot 10", 0, untouched},
	    {"slot -1", 0, untouched},
	    {"slot", 0, untouched},
	};
	for (const auto &c : cases)
	{
		InputServerFlags(0, c.dmflags2);
		SendItemUse = untouched;
		C_DoCommand(c.line);
		EXPECT_EQ(SendItemUse, c.chosen) << c.line;
	}
	SendItemUse = nullptr;
	InputServerFlags(0, 0);
	players[0].weapons.Clear();
}

TEST_F(InputInventoryTest, WeaponStepsAskForTheSlotsPickAndClickOnAChange)
{
	// Empty slots: the pick answers the ready weapon, none here: no change,
	// no click.
	players[0].weapons.Clear();
	C_DoCommand("weapnext");
	EXPECT_TRUE(InputSounds().empty());
	EXPECT_EQ(SendItemUse, nullptr);

	// A loaded weapon in slot 1 is the next one: asked for, with a click;
	// once ready, stepping comes back round to it without a click.
	auto *loaded = static_cast<AWeapon *>(MakeActor(static_cast<PClassActor *>(RUNTIME_CLASS(AWeapon)), "loaded"));
	Pawn->AddInventory(loaded);
	players[0].weapons.Slots[1].AddWeapon(static_cast<PClassActor *>(RUNTIME_CLASS(AWeapon)));
	C_DoCommand("weapprev");
	EXPECT_EQ(SendItemUse, loaded);
	EXPECT_EQ(InputSounds(), std::vector<std::string>{"misc/weaponchange"});
	players[0].ReadyWeapon = loaded;
	InputSounds().clear();
	SendItemUse = nullptr;
	C_DoCommand("weapnext");
	EXPECT_EQ(SendItemUse, loaded);
	EXPECT_TRUE(InputSounds().empty());
	players[0].ReadyWeapon = nullptr;
	players[0].weapons.Clear();
	SendItemUse = nullptr;
}

TEST_F(InputInventoryTest, SpyingStepsThroughThePlayersInTheGame)
{
	AActor *second = MakePlayer(2, static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn)), "second");
	std::vector<std::string> attached;
	static std::vector<std::string> *log;
	log = &attached;
	WorldImports.Input.AttachStatusBar = [](player_t *player) { log->push_back(std::to_string(player - players)); };
	WorldImports.Input.UpdateSounds = [](AActor *listener) { log->push_back(listener->GetTag()); };
	C_DoCommand("spynext");
	EXPECT_EQ(players[0].camera.Get(), second);
	C_DoCommand("spynext");
	EXPECT_EQ(players[0].camera.Get(), Pawn);
	C_DoCommand("spyprev");
	EXPECT_EQ(players[0].camera.Get(), second);
	C_DoCommand("spycancel");
	EXPECT_EQ(players[0].camera.Get(), Pawn);
	EXPECT_EQ(attached, (std::vector<std::string>{"second", "2", "pawn", "0", "second", "2", "pawn", "0"}));

	// Spying forbidden: nothing changes.
	InputServerFlags(0, DF2_DISALLOW_SPYING);
	C_DoCommand("spynext");
	EXPECT_EQ(players[0].camera.Get(), Pawn);
	// A camera of no player goes back to the pawn through every machine.
	InputServerFlags(0, 0);
	players[0].camera = MakeActor(static_cast<PClassActor *>(RUNTIME_CLASS(AInventory)), "camera");
	C_DoCommand("spynext");
	EXPECT_EQ(InputNetBytes, std::vector<uint8_t>{66});
	players[0].camera->Destroy();
	players[0].camera = Pawn;
	// Outside a level nothing happens.
	gamestate = FullConsole;
	C_DoCommand("spynext");
	EXPECT_EQ(players[0].camera.Get(), Pawn);
	players[2].mo = nullptr;
	playeringame[2] = false;
	second->Destroy();
}

} // namespace

