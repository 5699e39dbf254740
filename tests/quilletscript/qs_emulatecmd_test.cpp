// The legacy console commands a map's level information or a script runs:
// items given through the console's "give", the jump flag, gravity, view
// height, the map change and the fog.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/g_state.h"
#include "core/i_error.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_levelexit.h"
#include "gameflow/g_players.h"
#include "gameflow/g_skill.h"
#include "network/d_net.h"
#include "network/d_protocol.h"
#include "player/d_player.h"
#include "quilletscript/qs_functions.h"
#include "quilletscript/qs_run_testing.h"
#include "quilletscript/qs_testing.h"
#include "support/default_skill.h"
#include "swrenderer/view/r_renderer.h"

namespace
{

class QsEmulateCmdTest : public QsRunTest
{
protected:
	void SetUp() override
	{
		QsRunTest::SetUp();
		SavedGravity = level.gravity;
		SavedFlags = dmflags;
		SavedFade = level.FadeColor;
	}
	void TearDown() override
	{
		level.gravity = SavedGravity;
		dmflags = SavedFlags;
		level.FadeColor = SavedFade;
		gameaction = EGameAction::Nothing;
		exitmapname = "";
		Net_ResetLocalStream();
		QsRunTest::TearDown();
	}

	// The items of the "give" net commands written since the stream was
	// reset, in order.
	static std::vector<std::string> Given()
	{
		std::vector<std::string> items;
		const TArray<uint8_t> &stream = Net_LocalStream();
		for (unsigned i = 0; i < stream.Size();)
		{
			if (stream[i] != DEM_GIVECHEAT)
			{
				items.push_back("unexpected byte " + std::to_string(stream[i]));
				break;
			}
			std::string item;
			for (i++; i < stream.Size() && stream[i] != 0; i++)
				item += char(stream[i]);
			items.push_back(item);
			i += 1 + 4; // the NUL and the amount
		}
		return items;
	}

	double SavedGravity = 0;
	int SavedFlags = 0;
	PalEntry SavedFade;
};

} // namespace

TEST_F(QsEmulateCmdTest, GimmeGivesTheMappedItems)
{
	// A skill that allows cheats, in a running game: before the game runs
	// the console keeps its commands for later.
	FDefaultSkillScope skills;
	const auto savedState = gamestate;
	gamestate = InLevel;
	struct Case
	{
		const char *text;
		std::vector<std::string> given;
	};
	const Case cases[] = {
	    {"GIMME weapons ammo ; gravity 0.5", {"weapons", "ammo"}},
	    {"gimme rocketxyz", {"rocketlauncher"}},
	    {"GIMME foo", {}},
	    {"GIMME armor supershotgun shotgun chaingun", {"greenarmor", "supershotgun", "shotgun", "chaingun"}},
	    {"GIMME map fullmap bfg berserk plasma", {"Allmap", "Allmap", "BFG9000", "Berserk", "plasmarifle"}},
	    {"GIMME health; GIMME keys chainsaw", {"health", "keys", "chainsaw"}},
	    // Items after an unknown command's ";" are a new command's.
	    {"unknown health ammo ; GIMME ammo", {"ammo"}},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.text);
		Net_ResetLocalStream();
		QS_EmulateCmd(c.text);
		EXPECT_EQ(Given(), c.given);
	}
	gamestate = savedState;
	level.gravity = 0;
	QS_EmulateCmd("GIMME weapons ammo ; gravity 0.5");
	EXPECT_EQ(level.gravity, 400.0);
}

TEST_F(QsEmulateCmdTest, SettingsThroughCommands)
{
	dmflags = 0;
	QS_EmulateCmd("ALLOWJUMP 0");
	EXPECT_EQ(dmflags & DF_NO_JUMP, DF_NO_JUMP);
	QS_EmulateCmd("allowjump 1 extra words ; gravity 1");
	EXPECT_EQ(dmflags & DF_NO_JUMP, 0);
	EXPECT_EQ(level.gravity, 800.0);
	// Rounded to single precision.
	QS_EmulateCmd("gravity 0.1");
	EXPECT_EQ(level.gravity, double(float(0.1 * 800)));
	QS_EmulateCmd("gr_fogcolor 404040");
	EXPECT_EQ(ArgbOf(level.FadeColor), 0x404040u);
	// The software renderer keeps its fog; the command reads its number.
	QS_EmulateCmd("gr_fogdensity 400 gr_fogcolor 102030");
	EXPECT_EQ(ArgbOf(level.FadeColor), 0x102030u);
}

TEST_F(QsEmulateCmdTest, AMalformedArgumentIsTheScannersError)
{
	for (const char *text : {"ALLOWJUMP", "ALLOWJUMP yes", "gravity", "gr_fogdensity", "map"})
	{
		SCOPED_TRACE(text);
		try
		{
			QS_EmulateCmd(text);
			ADD_FAILURE() << "accepted";
		}
		catch (const CRecoverableError &err)
		{
			EXPECT_NE(std::string(err.GetMessage()).find("RUNCMD"), std::string::npos) << err.GetMessage();
		}
	}
}

TEST_F(QsEmulateCmdTest, ViewHeightStandsACrouchingPlayerUp)
{
	auto *mo = static_cast<APlayerPawn *>(RUNTIME_CLASS(APlayerPawn)->CreateNew());
	players[1].mo = mo;
	players[1].crouching = 1;
	players[1].crouchdir = -1;
	players[1].crouchfactor = 0.5;
	players[1].crouchoffset = -10;
	players[1].crouchviewdelta = -8;
	players[2].crouchfactor = 1;
	QS_EmulateCmd("viewheight 41");
	EXPECT_EQ(mo->ViewHeight, 41.0);
	EXPECT_EQ(players[1].viewheight, 41.0);
	EXPECT_EQ(players[1].crouching, 0);
	EXPECT_EQ(players[1].crouchdir, 0);
	EXPECT_EQ(players[1].crouchfactor, 1.0);
	EXPECT_EQ(players[1].crouchoffset, 0.0);
	EXPECT_EQ(players[1].crouchviewdelta, 0.0);
	// A slot without a pawn still takes the height.
	EXPECT_EQ(players[2].viewheight, 41.0);
	players[1].mo = nullptr;
	mo->Destroy();
	for (player_t &player : players)
		player.viewheight = 0;
}

TEST_F(QsEmulateCmdTest, MapChangesTheLevelAndEndsTheText)
{
	FDefaultSkillScope skills;
	AllSkills.Push(FSkillInfo());
	AllSkills.Push(FSkillInfo());
	AllSkills.Push(FSkillInfo());
	struct Case
	{
		const char *text;
		int dmflags;
		const char *map;
		int flags;
		int skill;
	};
	const Case cases[] = {
	    {"map MAP05 -skill 3 -noresetplayers ; gravity 0.25", 0, "MAP05", 0, 2},
	    {"map LONGMAPNAME", 0, "LONGMAPN", 0x22, -1},
	    {"map MAP02", DF_NO_MONSTERS, "MAP02", 0x26, -1},
	    {"map MAP02 -monsters 1", DF_NO_MONSTERS, "MAP02", 0x22, -1},
	    {"map MAP02 -monsters 0 -skill 9", 0, "MAP02", 0x26, 3},
	    {"map MAP02 -skill 1", 0, "MAP02", 0x22, 0},
	    {"map MAP02 -skill -4", 0, "MAP02", 0x22, 0},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.text);
		gameaction = EGameAction::Nothing;
		exitmapname = "";
		NextSkill = -1;
		level.gravity = 0;
		dmflags = c.dmflags;
		QS_EmulateCmd(c.text);
		EXPECT_EQ(gameaction, EGameAction::Completed);
		EXPECT_EQ(exitmapname, c.map);
		EXPECT_EQ(exitflags & 0x26, c.flags);
		EXPECT_EQ(NextSkill, c.skill);
		// Whatever follows the map change is not run.
		EXPECT_EQ(level.gravity, 0.0);
	}
	NextSkill = -1;
}

namespace
{

// A renderer with fog of its own: it keeps what it was asked for.
class FFogRenderer : public FRenderer
{
public:
	bool UsesColormap() override { return true; }
	void Precache(uint8_t *, TMap<PClassActor *, bool> &) override {}
	void RenderView(player_t *) override {}
	void WriteSavePic(player_t *, FileWriter *, int, int) override {}
	int GetMaxViewPitch(bool) override { return 32; }
	void ClearBuffer(int) override {}
	void Init() override {}
	void RenderTextureView(FCanvasTexture *, AActor *, int) override {}
	sector_t *FakeFlat(sector_t *sec, sector_t *, int *, int *, bool) override { return sec; }
	void SetFogParams(int fogdensity, PalEntry lightcolor, int outsidefogdensity, int skyfog) override
	{
		Calls.push_back({fogdensity, ArgbOf(lightcolor), outsidefogdensity, skyfog});
	}
	struct Call
	{
		int Density;
		uint32_t Colour;
		int Outside, Sky;
		bool operator==(const Call &) const = default;
	};
	std::vector<Call> Calls;
};

} // namespace

TEST_F(QsEmulateCmdTest, FogDensityReachesARendererWithFog)
{
	FFogRenderer fog;
	FRenderer *saved = Renderer;
	Renderer = &fog;
	// The density in the old scale of 0 to 400 becomes 0 to 70, toward zero.
	// The command takes no ";" after its number: a ";" there reads as an
	// unknown command, which skips on to the next one; 3 gives 0.
	QS_EmulateCmd("gr_fogdensity 400 gr_fogdensity 100 ; gr_fogdensity 0 ; gr_fogdensity 3");
	Renderer = saved;
	EXPECT_EQ(fog.Calls, (std::vector<FFogRenderer::Call>{
	                         {70, 0xff000000u, 0, 0}, {17, 0xff000000u, 0, 0}, {0, 0xff000000u, 0, 0}}));
	// Without a renderer the command is read and nothing else happens.
	Renderer = nullptr;
	QS_EmulateCmd("gr_fogdensity 300 gr_fogcolor 405060");
	Renderer = saved;
	EXPECT_EQ(ArgbOf(level.FadeColor), 0x405060u);
}
