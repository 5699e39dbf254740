// Legacy scripts changing what the player sees and hears: the view camera
// set, moved, turned and cleared; line textures and specials; sounds named
// by their lumps. Hostile cases: cameras and targets that name nothing,
// side and position numbers out of range, no trigger, too few arguments.

#include <gtest/gtest.h>

#include <string>

#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "mapspecials/sector_level_testing.h"
#include "player/d_player.h"
#include "quilletscript/qs_run_testing.h"
#include "sound/s_sound.h"
#include "maploader/xlat.h"
#include "support/sound_harness.h"
#include "support/special_recorder.h"
#include "support/temp_dir.h"
#include "support/texture_builder.h"
#include "textures/textures.h"
#include "resourcefiles/gamenames.h"
#include "resourcefiles/w_wad.h"
#include "video/gi.h"
#include "writers/wad_writer.h"

namespace
{

// Two sectors side by side, the left floor at 8, the line between them
// with ID 4.
class QsViewTest : public QsRunTestOn<SectorLevelTest>
{
protected:
	void SetUp() override
	{
		QsRunTestOn<SectorLevelTest>::SetUp();
		GridLevelDesc desc;
		desc.columns = 2;
		desc.rows = 1;
		desc.heights = {{8, 128}, {0, 128}};
		Load(desc);
		Grid->MarkTwoSided();
		Middle = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
		tagManager.AddLineID(int(Middle - &level.lines[0]), 4);
		tagManager.AddSectorTag(Grid->Cell(1, 0)->sectornum, 3);
		tagManager.HashTags();
		for (int i = 0; i < 2; i++)
			SavedCamera[i] = players[i].camera;
	}
	void TearDown() override
	{
		for (int i = 0; i < 2; i++)
			players[i].camera = SavedCamera[i];
		for (AActor *actor : Made)
		{
			if (!(actor->ObjFlags & ObjDestroyed))
				actor->Destroy();
		}
		Made.clear();
		DThinker::DestroyAllThinkers();
		QsRunTestOn<SectorLevelTest>::TearDown();
	}

	std::string RunWith(const char *text, AActor *trigger = nullptr)
	{
		if (DQuilletThinker::ActiveThinker != nullptr)
			DQuilletThinker::ActiveThinker->Destroy();
		Thinker = new DQuilletThinker;
		std::string printed = Start(text);
		EXPECT_TRUE(T_RunScript(1, trigger));
		return printed + Ticks(1);
	}

	// Runs text with the camera and the target as level variables c and t.
	std::string RunCamera(const std::string &body, AActor *trigger, AActor *camera, AActor *target = nullptr)
	{
		if (DQuilletThinker::ActiveThinker != nullptr)
			DQuilletThinker::ActiveThinker->Destroy();
		Thinker = new DQuilletThinker;
		std::string printed = Start(("mobj c, t; int r; script 1 { " + body + " }").c_str());
		SetMobj("c", camera);
		SetMobj("t", target);
		EXPECT_TRUE(T_RunScript(1, trigger));
		return printed + Ticks(1);
	}
	void SetMobj(const char *name, AActor *actor)
	{
		svalue_t v;
		v.SetMobj(actor);
		DQsScript::FindVariable(Level(), name)->SetValue(v);
	}

	line_t *Middle = nullptr;
	TGCPtr<AActor> SavedCamera[2];
};

} // namespace

TEST_F(QsViewTest, CameraErrorsAndAMissingTrigger)
{
	AActor *monster = Place(Grid->CenterX(1), Grid->CenterY(0));
	const struct
	{
		std::string body;
		const char *printed;
	} cases[] = {
	    {"setcamera(t);", "Script 1, line 0: invalid location object for camera\n\n"},
	    {"setcamera();", "Script 1, line 0: Insufficient parameters for 'setcamera'\n\n"},
	    {"r = movecamera(c, t, 0, 1, 0, 1);", "Script 1, line 0: invalid target for camera\n\n"},
	    {"r = movecamera(t, c, 0, 1, 0, 1);", "Script 1, line 0: invalid target for camera\n\n"},
	    {"r = movecamera(c, c, 0, 1, 0);", "Script 1, line 0: Insufficient parameters for 'movecamera'\n\n"},
	};
	AActor *camera = Place(Grid->CenterX(0), Grid->CenterY(0));
	for (const auto &c : cases)
		EXPECT_EQ(RunCamera(c.body, monster, camera), c.printed) << c.body;
	// Without a trigger the camera built-ins do nothing.
	players[0].camera = nullptr;
	EXPECT_EQ(RunCamera("setcamera(c, 10, 20, 30); clearcamera();", nullptr, camera), "");
	EXPECT_EQ(players[0].camera.Get(), nullptr);
}

TEST_F(QsViewTest, SetCameraPlacesTheViewAndClearCameraPutsItBack)
{
	AActor *monster = Place(Grid->CenterX(1), Grid->CenterY(0));
	AActor *camera = Place(Grid->CenterX(0), Grid->CenterY(0), 20., 8.);
	camera->angle = DAngle(30.);
	const struct
	{
		std::string body;
		double angle, z, pitch;
	} cases[] = {
	    // z 41 above the floor, the angle kept, the pitch level.
	    {"setcamera(c);", 30., 49., 0.},
	    {"setcamera(c, 90, 64, 100);", 90., 64., 31.25},
	    {"setcamera(c, 90, 64, -50);", 90., 64., -31.25},
	    {"setcamera(c, 180, 16, 20);", 180., 16., 12.5},
	};
	for (const auto &c : cases)
	{
		players[0].camera = nullptr;
		EXPECT_EQ(RunCamera(c.body, monster, camera), "") << c.body;
		// A monster's script moves the first player's view.
		EXPECT_EQ(players[0].camera.Get(), camera) << c.body;
		EXPECT_EQ(camera->angle.Degrees, c.angle) << c.body;
		EXPECT_EQ(camera->pos.Z, c.z) << c.body;
		EXPECT_EQ(camera->pitch.Degrees, c.pitch) << c.body;
		// Put back between the cases, as clearcamera would.
		camera->angle = DAngle(camera->specialf1);
		camera->SetOrigin(camera->pos.X, camera->pos.Y, camera->specialf2, false);
	}

	// clearcamera gives the view back to the player's actor and restores
	// the camera's angle and height.
	AActor *pawn = Place(Grid->CenterX(1), Grid->CenterY(0));
	pawn->player = &players[1];
	players[1].mo = static_cast<APlayerPawn *>(pawn);
	EXPECT_EQ(RunCamera("setcamera(c, 270, 90);", pawn, camera), "");
	EXPECT_EQ(players[1].camera.Get(), camera);
	EXPECT_EQ(RunCamera("clearcamera();", pawn, camera), "");
	EXPECT_EQ(players[1].camera.Get(), pawn);
	EXPECT_EQ(camera->angle.Degrees, 30.);
	EXPECT_EQ(camera->pos.Z, 8.);
	// The player's own view has nothing to restore.
	EXPECT_EQ(RunCamera("clearcamera();", pawn, camera), "");
	EXPECT_EQ(players[1].camera.Get(), pawn);
	// A destroyed camera is only let go of.
	AActor *gone = Place(Grid->CenterX(0), Grid->CenterY(0));
	players[1].camera = gone;
	gone->Destroy();
	EXPECT_EQ(RunCamera("clearcamera();", pawn, camera), "");
	EXPECT_EQ(players[1].camera.ForceGet(), nullptr);
	players[1].mo = nullptr;
	pawn->player = nullptr;
}

TEST_F(QsViewTest, MoveCameraStepsAndTurnsUntilItArrives)
{
	AActor *camera = Place(Grid->CenterX(0), Grid->CenterY(0), 20., 10.);
	AActor *target = Place(Grid->CenterX(0) + 30., Grid->CenterY(0) + 40., 20.);
	camera->angle = DAngle(0.);
	// 50 away: a step of 20, turning 10 degrees a call toward 25.
	EXPECT_EQ(RunCamera("r = movecamera(c, t, 10, 20, 25, 10);", nullptr, camera, target), "");
	EXPECT_EQ(Var("r"), "1");
	EXPECT_NEAR(camera->pos.X, Grid->CenterX(0) + 12., 1e-9);
	EXPECT_NEAR(camera->pos.Y, Grid->CenterY(0) + 16., 1e-9);
	EXPECT_EQ(camera->radius, 1. / 8192.);
	EXPECT_EQ(camera->Height, 1. / 8192.);
	EXPECT_NEAR(camera->angle.Degrees, 10., 1e-6);
	EXPECT_EQ(RunCamera("r = movecamera(c, t, 10, 20, 25, 10);", nullptr, camera, target), "");
	EXPECT_NEAR(camera->angle.Degrees, 20., 1e-6);
	// The last step reaches the goal and the angle.
	EXPECT_EQ(RunCamera("r = movecamera(c, t, 10, 20, 25, 10);", nullptr, camera, target), "");
	EXPECT_EQ(Var("r"), "0");
	EXPECT_EQ(camera->pos, DVector3(target->pos.X, target->pos.Y, 10.));
	EXPECT_NEAR(camera->angle.Degrees, 25., 1e-6);
	// At the goal and facing the angle: nothing to do.
	EXPECT_EQ(RunCamera("r = movecamera(c, t, 10, 20, 25, 10);", nullptr, camera, target), "");
	EXPECT_EQ(Var("r"), "0");

	// Without an angle speed the turn keeps step with the move: a quarter
	// of the way turns a quarter of the difference, to the left through
	// the shorter side.
	camera->SetOrigin(Grid->CenterX(0), Grid->CenterY(0), 10., false);
	camera->angle = DAngle(10.);
	EXPECT_EQ(RunCamera("r = movecamera(c, t, 10, 12.5, 350, 0);", nullptr, camera, target), "");
	EXPECT_EQ(Var("r"), "1");
	EXPECT_NEAR(camera->angle.Degrees, 5., 1e-6);
}

TEST_F(QsViewTest, LineTexturesInBothForms)
{
	const FTextureID brick = TexMan.AddTexture(new FTestTexture("QSBRICK", TEXUSE_Wall, 64, 64));
	const FTextureID stone = TexMan.AddTexture(new FTestTexture("QSSTONE", TEXUSE_Wall, 64, 64));
	const struct
	{
		const char *text;
		const char *printed;
	} errors[] = {
	    {"script 1 { setlinetexture(4, 2, 1, \"QSBRICK\"); }",
	        "Script 1, line 0: invalid side number for texture change\n\n"},
	    {"script 1 { setlinetexture(4, -1, 1, \"QSBRICK\"); }",
	        "Script 1, line 0: invalid side number for texture change\n\n"},
	    {"script 1 { setlinetexture(4, 0, 0, \"QSBRICK\"); }",
	        "Script 1, line 0: invalid position for texture change\n\n"},
	    {"script 1 { setlinetexture(4, 0, 4, \"QSBRICK\"); }",
	        "Script 1, line 0: invalid position for texture change\n\n"},
	    {"script 1 { setlinetexture(4, 0, 1); }", "Script 1, line 0: Insufficient parameters for 'setlinetexture'\n\n"},
	};
	for (const auto &c : errors)
		EXPECT_EQ(RunWith(c.text), c.printed) << c.text;
	side_t *front = Middle->sidedef[0];
	side_t *back = Middle->sidedef[1];
	ASSERT_NE(back, nullptr);
	EXPECT_EQ(RunWith("script 1 { setlinetexture(4, 0, 1, \"QSBRICK\"); setlinetexture(4, 1, 3, \"QSSTONE\");"
	                  " setlinetexture(99, 0, 2, \"QSSTONE\"); }"),
	    "");
	EXPECT_EQ(front->GetTexture(side_t::bottom), brick);
	EXPECT_EQ(back->GetTexture(side_t::top), stone);
	EXPECT_NE(front->GetTexture(side_t::mid), stone);
	// The bit-set form: 1 top, 2 middle, 4 bottom; any non-zero side is the
	// back.
	EXPECT_EQ(RunWith("script 1 { setlinetexture(4, \"QSSTONE\", 0, 3); setlinetexture(4, \"QSBRICK\", 7, 4); }"),
	    "");
	EXPECT_EQ(front->GetTexture(side_t::top), stone);
	EXPECT_EQ(front->GetTexture(side_t::mid), stone);
	EXPECT_EQ(front->GetTexture(side_t::bottom), brick);
	EXPECT_EQ(back->GetTexture(side_t::bottom), brick);
	EXPECT_EQ(back->GetTexture(side_t::top), stone);
}

TEST_F(QsViewTest, SetLineTriggerKeepsTheFlagsButTheActivation)
{
	Middle->flags = 0x0001 | 0x0004 | 0x800000 | 0x0400;
	Middle->special = 80;
	EXPECT_EQ(RunWith("script 1 { setlinetrigger(4, 0); setlinetrigger(99, 0); linetrigger(0); }"), "");
	// The legacy special 0 brings no activation bits and no special.
	EXPECT_EQ(Middle->flags, 0x0001u | 0x0004u);
	EXPECT_EQ(Middle->special, 0);
	EXPECT_EQ(RunWith("script 1 { setlinetrigger(4); }"), "Script 1, line 0: Insufficient parameters for 'setlinetrigger'\n\n");
	EXPECT_EQ(RunWith("script 1 { linetrigger(); }"), "Script 1, line 0: Insufficient parameters for 'linetrigger'\n\n");
}

TEST_F(QsViewTest, UnknownSoundNamesBecomeSounds)
{
	AActor *mo = Place(Grid->CenterX(1), Grid->CenterY(0));
	ASSERT_EQ(S_FindSound("qsnewsound1"), 0);
	// Nothing is made where nothing would play.
	EXPECT_EQ(RunWith("script 1 { startsound(trigger, \"qsnewsound1\"); startsectorsound(77, \"qsnewsound1\"); }"),
	    "");
	EXPECT_EQ(S_FindSound("qsnewsound1"), 0);
	EXPECT_EQ(RunWith("script 1 { startsound(trigger, \"qsnewsound1\"); startsectorsound(3, \"qsnewsound2\");"
	                  " ambientsound(\"qsnewsound3\"); }",
	              mo),
	    "");
	EXPECT_NE(S_FindSound("qsnewsound1"), 0);
	EXPECT_NE(S_FindSound("qsnewsound2"), 0);
	EXPECT_NE(S_FindSound("qsnewsound3"), 0);
	// Found again, not made twice.
	const int before = S_FindSound("qsnewsound1");
	EXPECT_EQ(RunWith("script 1 { startsound(trigger, \"qsnewsound1\"); }", mo), "");
	EXPECT_EQ(S_FindSound("qsnewsound1"), before);
	EXPECT_EQ(RunWith("script 1 { startsound(trigger); }", mo),
	    "Script 1, line 0: Insufficient parameters for 'startsound'\n\n");
}

TEST_F(QsViewTest, SoundsPlayOnTheirChannelsAtFullVolume)
{
	FSoundHarness harness;
	harness.Playable({"qsheard1", "qsheard2"});
	const FSoundID first = S_FindSound("qsheard1");
	const FSoundID second = S_FindSound("qsheard2");
	AActor *mo = Place(Grid->CenterX(1), Grid->CenterY(0));
	const sector_t *tagged = Grid->Cell(1, 0);
	const sector_t *untagged = Grid->Cell(0, 0);
	struct Case
	{
		const char *Script;
		std::vector<FSoundStart> Heard;
	};
	const Case cases[] = {
	    // On the actor's body channel, at full volume and normal attenuation.
	    {"startsound(trigger, \"qsheard1\");", {ExpectSound(mo, 4, first, 1., 1.)}},
	    // Each selected sector sounds by itself on the same channel.
	    {"startsectorsound(3, \"qsheard2\");", {ExpectSound(tagged, 4, second, 1., 1.)}},
	    {"startsectorsound(0, \"qsheard1\");", {ExpectSound(untagged, 4, first, 1., 1.)}},
	    {"startsectorsound(-1, \"qsheard1\");", {ExpectSound(&level.sectors[1], 4, first, 1., 1.)}},
	    // No position: channel 0 of the listener.
	    {"ambientsound(\"qsheard2\");", {ExpectSound(0, second, 1., 1.)}},
	    {"startambiantsound(\"qsheard1\");", {ExpectSound(0, first, 1., 1.)}},
	    // Nothing to sound from: nothing heard.
	    {"startsound(0, \"qsheard1\"); startsectorsound(77, \"qsheard1\"); startsectorsound(-9, \"qsheard1\");", {}},
	};
	for (const Case &c : cases)
	{
		FSoundHarness::ClearChannels();
		harness.ForgetSounds();
		EXPECT_EQ(RunWith(("script 1 { " + std::string(c.Script) + " }").c_str(), mo), "") << c.Script;
		EXPECT_EQ(harness.Sounds(), c.Heard) << c.Script;
	}
}

TEST_F(QsViewTest, LegacySpecialsRunAtOnceOrGoOntoLines)
{
	P_ClearTranslator();
	// Legacy type 5 is special 20 once by walking over it (activation bits
	// 1 to 3 = 1), with the tag as its first argument; type 6 special 21,
	// repeatable and used (activation 2).
	SimpleLineTranslations.SetVal(5, FLineTrans{20, (ARGKIND_Tag << 20) | (1 << 1), {0, 16, 3, 0, 0}});
	SimpleLineTranslations.SetVal(6, FLineTrans{21, 0x1 | (2 << 1), {7, 0, 0, 0, 0}});
	AActor *mo = Place(Grid->CenterX(1), Grid->CenterY(0));
	{
		FSpecialRecorder recorder({20, 21});
		SpecialCalls.clear();
		EXPECT_EQ(RunWith("script 1 { linetrigger(5, 42); linetrigger(6); linetrigger(0); }", mo), "");
		ASSERT_EQ(SpecialCalls.size(), 2u);
		EXPECT_EQ(SpecialCalls[0].Special, 20);
		EXPECT_EQ(SpecialCalls[0].Line, nullptr);
		EXPECT_EQ(SpecialCalls[0].Activator, mo);
		EXPECT_EQ(SpecialCalls[0].Args[0], 42);
		EXPECT_EQ(SpecialCalls[0].Args[1], 16);
		EXPECT_EQ(SpecialCalls[0].Args[2], 3);
		EXPECT_EQ(SpecialCalls[1].Special, 21);
		EXPECT_EQ(SpecialCalls[1].Args[0], 7);
	}
	// Put onto the line, the special keeps the line's other flags.
	Middle->flags = 0x0001 | 0x0004;
	EXPECT_EQ(RunWith("script 1 { setlinetrigger(4, 5, 9); }"), "");
	EXPECT_EQ(Middle->special, 20);
	EXPECT_EQ(Middle->args[0], 9);
	EXPECT_EQ(Middle->flags & 0x0005u, 0x0005u);
	EXPECT_NE(Middle->activation, 0u);
	const uint32_t walked = Middle->activation;
	EXPECT_EQ(RunWith("script 1 { setlinetrigger(4, 6); }"), "");
	EXPECT_EQ(Middle->special, 21);
	EXPECT_NE(Middle->activation, walked);
	EXPECT_EQ(Middle->flags & 0x0005u, 0x0005u);
	P_ClearTranslator();
}

namespace
{

// Sound lumps of a WAD, outside any markers as the old games keep them.
class QsSoundLumpTest : public QsRunTestOn<>
{
protected:
	void SetUp() override
	{
		QsRunTestOn<>::SetUp();
		SavedGameType = gameinfo.gametype;
		WadBuilder wad;
		for (const char *name : {"DSQSBANG", "QSPLAIN", "DSQSBOTH", "QSBOTH"})
			wad.Lump(name, Bytes{0x80, 0x80});
		const Bytes bytes = wad.Build();
		Dir.Write("sounds.wad", std::string(bytes.begin(), bytes.end()));
		TArray<FString> names;
		names.Push(FString(Dir.File("sounds.wad").c_str()));
		Wads.InitMultipleFiles(names);
		OriginalSounds = S_sfx.Size();
		// Entry 0 is the table's "no sound", as after the sound start-up.
		if (S_sfx.Size() == 0)
		{
			S_AddSoundLump("{ no sound }", -1);
			S_HashSounds();
		}
		SavedSounds = S_sfx.Size();
	}
	void TearDown() override
	{
		gameinfo.gametype = SavedGameType;
		SavedSounds = OriginalSounds;
		Forget();
		Wads.DeleteAll();
		QsRunTestOn<>::TearDown();
	}
	// Takes the sounds the scripts added out of the table again.
	void Forget()
	{
		S_sfx.Resize(SavedSounds);
		S_HashSounds();
	}
	std::string Run(const std::string &body)
	{
		if (DQuilletThinker::ActiveThinker != nullptr)
			DQuilletThinker::ActiveThinker->Destroy();
		Thinker = new DQuilletThinker;
		std::string printed = Start(("script 1 { " + body + " }").c_str());
		EXPECT_TRUE(T_RunScript(1, nullptr));
		return printed + Ticks(1);
	}

	TempDir Dir;
	int SavedGameType = 0;
	unsigned SavedSounds = 0;
	unsigned OriginalSounds = 0;
};

} // namespace

TEST_F(QsSoundLumpTest, ANewSoundTakesThePrefixedOrThePlainLumpByGame)
{
	struct Case
	{
		int GameType;
		const char *Name;
		const char *Lump; // nullptr: none of that name
	};
	const Case cases[] = {
	    // The prefixed name first for these games.
	    {GAME_Yelk, "qsbang", "DSQSBANG"},
	    {GAME_Calvur, "qsboth", "DSQSBOTH"},
	    {GAME_Quon, "qsplain", "QSPLAIN"},
	    // The plain name first for the others.
	    {GAME_Valtrin, "qsboth", "QSBOTH"},
	    {GAME_Orsek, "qsbang", "DSQSBANG"},
	    {GAME_Orsek, "qsplain", "QSPLAIN"},
	    // Neither exists: a sound without a lump.
	    {GAME_Yelk, "qsnone", nullptr},
	    {GAME_Valtrin, "qsnone", nullptr},
	};
	for (const Case &c : cases)
	{
		const std::string trace = std::to_string(c.GameType) + " " + c.Name;
		gameinfo.gametype = c.GameType;
		EXPECT_EQ(Run(std::string("ambientsound(\"") + c.Name + "\");"), "") << trace;
		const int id = S_FindSound(c.Name).GetIndex();
		ASSERT_NE(id, 0) << trace;
		EXPECT_EQ(S_sfx[id].LumpNum, c.Lump != nullptr ? Wads.CheckNumForName(c.Lump) : -1) << trace;
		Forget();
	}
}

TEST_F(QsSoundLumpTest, SectorIndexesALevelDoesNotHaveSelectNothing)
{
	// No level is loaded: not even the first sector exists.
	ASSERT_EQ(level.sectors.Size(), 0u);
	EXPECT_EQ(Run("startsectorsound(-32768, \"qsbang\"); startsectorsound(-1, \"qsbang\");"), "");
	EXPECT_EQ(S_FindSound("qsbang").GetIndex(), 0);
	EXPECT_EQ(Run("floorheight(-32768);"), "Script 1, line 0: sector not found with tagnum -32768\n\n");
	EXPECT_EQ(Run("lightlevel(-32768, 200); fadelight(-32768, 100); opendoor(-32768);"), "");
}

TEST_F(QsSoundLumpTest, ALongSoundNameIsCutToTheLumpNamesLength)
{
	// Names of 39, 40 and many more characters: each becomes a sound of its
	// own full name, and nothing is written past the lump name's room.
	for (size_t length : {39u, 40u, 41u, 200u})
	{
		const std::string name(length, 'q');
		for (int gametype : {GAME_Yelk, GAME_Valtrin})
		{
			gameinfo.gametype = gametype;
			EXPECT_EQ(Run("ambientsound(\"" + name + "\");"), "") << length;
			const int id = S_FindSound(name.c_str()).GetIndex();
			ASSERT_NE(id, 0) << length;
			EXPECT_EQ(S_sfx[id].Name, name.c_str()) << length;
			EXPECT_EQ(S_sfx[id].LumpNum, -1) << length;
			Forget();
		}
	}
}
