// Static event handlers of script classes across a restart: the restart's
// teardown unregisters and destroys them while their classes still stand, so
// that their own scripts see them leave, their script-declared strings are
// freed by their own class, and the next start finds no handler left over
// from the one before. The whole start-up runs in a forked child whose main
// loop asks for one restart; the checked build's leak checker runs when the
// child ends.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "core/cmdlib.h"
#include "objects/dargs.h"
#include "objects/dobjgc.h"
#include "objects/dobjtype.h"
#include "objects/symbols.h"
#include "objects/types.h"
#include "platform/i_system.h"
#include "program/d_main.h"
#include "scripting/vm/events.h"
#include "sound/s_sound.h"
#include "support/archive_builder.h"
#include "support/basegame_builder.h"
#include "support/one_mode_video.h"
#include "support/program_runner.h"
#include "support/test_framebuffer.h"
#include "video/v_video.h"

namespace
{

// Strings built at run time when the handler registers and when it leaves:
// memory that only the handler's own class knows how to free.
constexpr const char *HandlerScript =
    "version \"2.4\"\n"
    "class Keeper : StaticEventHandler\n"
    "{\n"
    "\tString note;\n"
    "\tString farewell;\n"
    "\toverride void OnRegister()\n"
    "\t{\n"
    "\t\tnote = \"registered with a note long enough to live on the heap, order \" .. Order;\n"
    "\t}\n"
    "\toverride void OnUnregister()\n"
    "\t{\n"
    "\t\tfarewell = note .. \", and unregistered\";\n"
    "\t}\n"
    "}\n"
    // A map handler in the game's list: none is made at start-up.
    "class LevelKeeper : EventHandler\n"
    "{\n"
    "\tString note;\n"
    "}\n";

int Passes;
std::string HandlerFile;

const FString *StringField(DObject *obj, const char *name)
{
	auto *field = dyn_cast<PField>(obj->GetClass()->TypeSymbols.FindSymbol(FName(name), true));
	return field != nullptr ? reinterpret_cast<const FString *>(reinterpret_cast<char *>(obj) + field->FieldOffset)
	                        : nullptr;
}

// What the collector still holds of the handler classes, and the list.
void ReportHandlers()
{
	int listed = 0;
	for (DStaticEventHandler *h = E_FirstEventHandler; h != nullptr; h = h->next)
	{
		listed++;
		const FString *note = StringField(h, "note");
		printf("listed %s: %s\n", h->GetClass()->TypeIdent.GetChars(), note != nullptr ? note->GetChars() : "(none)");
	}
	int alive = 0;
	for (DObject *obj = GC::Root; obj != nullptr; obj = obj->NextObject)
	{
		if (obj->GetClass() == nullptr)
			printf("an object without a class survived\n");
		else if (obj->IsKindOf(RUNTIME_CLASS(DStaticEventHandler)) && !(obj->ObjFlags & ObjDestroyed))
			alive++;
	}
	printf("pass %d: %d listed, %d alive\n", Passes, listed, alive);
	fflush(stdout);
}

} // namespace

// The child's main loop: the first pass asks for a restart as the console
// command does, the second reports and ends.
void D_YelkLoop()
{
	++Passes;
	ReportHandlers();
	if (Passes == 1)
	{
		AddCommandString(("restart -file " + HandlerFile).c_str());
		return;
	}
	// The play code's exit function, which destroys the static handlers at
	// exit, is not built yet; its step is taken here, so that what the leak
	// checker finds is what the restart left.
	E_Shutdown(false);
	exit(0);
}

TEST(EventHandlerRestart, StaticScriptHandlersLeaveWithTheirClassesAtARestart)
{
	ProgramSandbox sandbox;
	auto work = [&sandbox](const std::string &name) { return sandbox.WorkDir() + "/" + name; };
	WriteBytes(work("yelk2.wad"), BaseGameWad(BaseGameKind::MapNumbered, BaseGamePlayerClass()));
	HandlerFile = work("handlers.wad");
	WriteBytes(HandlerFile,
	    WadBuilder()
	        .Lump("YSCRIPT", TextBytes(HandlerScript))
	        .Lump("MAPINFO", TextBytes("gameinfo\n{\n\tAddEventHandlers = \"Keeper\", \"LevelKeeper\"\n}\n"))
	        .Build());

	auto child = [&] {
		std::vector<std::string> args = {ProgramSandbox::ProgramPath(), "-iwad", work("yelk2.wad"), "-file", HandlerFile};
		std::string program = ProgramSandbox::ProgramPath();
		progdir = program.substr(0, program.rfind('/') + 1).c_str();
		setenv("HOME", sandbox.Home().c_str(), 1);
		if (chdir(sandbox.WorkDir().c_str()) != 0)
			_exit(3);
		if (freopen(work("out.txt").c_str(), "w", stdout) == nullptr)
			_exit(4);
		std::vector<FString> strings;
		for (const std::string &arg : args)
			strings.emplace_back(arg.c_str());
		Args = new DArgs(int(strings.size()), strings.data());
		atexit(call_terms);
		addterm(I_Quit, "I_Quit");
		C_InitConsole(640, 200, false);
		setenv("SDL_VIDEODRIVER", "dummy", 1);
		setenv("SDL_AUDIODRIVER", "dummy", 1);
		// The display's shutdown at exit deletes the provider.
		Video = new OneModeVideo(640, 480);
		try
		{
			D_YelkMain();
		}
		catch (const CYelkError &error)
		{
			fprintf(stderr, "%s\n", error.GetMessage());
			exit(-1);
		}
		exit(5);
	};
	EXPECT_EXIT(child(), testing::ExitedWithCode(0), "^$");

	std::string out;
	if (FILE *file = fopen(work("out.txt").c_str(), "rb"))
	{
		char buffer[4096];
		for (size_t got; (got = fread(buffer, 1, sizeof buffer, file)) > 0;)
			out.append(buffer, got);
		fclose(file);
	}
	const std::string registered = "listed Keeper: registered with a note long enough to live on the heap, order 0\n";
	const size_t first = out.find(registered);
	ASSERT_NE(first, std::string::npos) << out;
	EXPECT_NE(out.find("pass 1: 1 listed, 1 alive\n"), std::string::npos) << out;
	// The second start made its own handler, and nothing of the first is left.
	EXPECT_NE(out.find(registered, first + registered.size()), std::string::npos) << out;
	EXPECT_NE(out.find("pass 2: 1 listed, 1 alive\n"), std::string::npos) << out;
	EXPECT_EQ(out.find("without a class"), std::string::npos) << out;
	EXPECT_EQ(out.find("LevelKeeper"), std::string::npos) << out;
}
