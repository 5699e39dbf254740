// The control built-ins: loops, returns, jumps, includes, waits, starting
// scripts and leaving the level.

#include <cstdio>

#include "gameflow/g_level.h"
#include "gameflow/g_levelexit.h"
#include "quilletscript/qs_functions.h"
#include "quilletscript/qs_parser.h"
#include "quilletscript/qs_thinker.h"

namespace
{

DQuilletThinker *Thinker()
{
	// Scripts run inside the thinker's tick or the level's start, which
	// both have one; a run outside them cannot queue anything.
	DQuilletThinker *thinker = DQuilletThinker::ActiveThinker;
	if (thinker == nullptr || thinker->levelscript == nullptr)
		script_error("no script thinker\n");
	return thinker;
}

// "wait" turns hundredths of a second into tics; 64 bits, so that no
// argument overflows, keeping the low 32 bits.
int32_t HundredthsToTics(int32_t hundredths)
{
	return int32_t(uint32_t(int64_t(hundredths) * 35 / 100));
}

} // namespace

void FParser::CheckArgs(int count)
{
	if (ArgCount < count)
		script_error("Insufficient parameters for '%s'\n", CalledName.GetChars());
}

DQsSection *FParser::LoopSection() const
{
	// The innermost loop around the cursor: of all that enclose it, the one
	// that starts last.
	const ptrdiff_t position = Cursor - Text;
	DQsSection *innermost = nullptr;
	for (const TGCPtr<DQsSection> &chain : *Sections)
	{
		for (DQsSection *section = chain; section != nullptr; section = section->next)
		{
			if (section->type == SEC_LOOP && section->start_index < position && position <= section->end_index &&
			    (innermost == nullptr || section->start_index > innermost->start_index))
				innermost = section;
		}
	}
	return innermost;
}

void FParser::SF_Break()
{
	DQsSection *loop = LoopSection();
	if (loop == nullptr)
		script_error("break() not in loop\n");
	Cursor = SectionEnd(loop) + 1;
}

void FParser::SF_Continue()
{
	DQsSection *loop = LoopSection();
	if (loop == nullptr)
		script_error("continue() not in loop\n");
	// The closing brace sends the cursor back to the loop's test.
	Cursor = SectionEnd(loop);
}

void FParser::SF_Return()
{
	throw CQsTerminator();
}

void FParser::SF_Goto()
{
	CheckArgs(1);
	Cursor = LabelPosition(ArgValues[0]);
}

void FParser::SF_Include()
{
	CheckArgs(1);
	char name[12];
	const svalue_t &arg = ArgValues[0];
	if (arg.type == SV_STRING)
		snprintf(name, 9, "%s", arg.string.GetChars());
	else
		snprintf(name, sizeof(name), "%i", arg.value);
	Script->ParseInclude(name);
}

//===========================================================================
// Waiting
//===========================================================================

void FParser::SaveCurrentScript(int wait_type, int wait_data)
{
	DQuilletThinker *thinker = Thinker();
	// A run continues from an offset in its script's own text; an included
	// text is gone by the time the run would resume.
	if (Text != Script->data)
		script_error("cannot wait in an included script\n");
	auto *runscr = new DRunningScript(Script->trigger, Script, int32_t(Cursor - Text));
	runscr->wait_type = wait_type;
	runscr->wait_data = wait_data;
	thinker->AddRunningScript(runscr);
	throw CQsTerminator();
}

void FParser::SF_Wait()
{
	if (ArgCount != 1)
		script_error("incorrect arguments to function\n");
	SaveCurrentScript(WAIT_DELAY, HundredthsToTics(intvalue(ArgValues[0])));
}

void FParser::SF_TagWait()
{
	if (ArgCount != 1)
		script_error("incorrect arguments to function\n");
	SaveCurrentScript(WAIT_TAG, intvalue(ArgValues[0]));
}

void FParser::SF_ScriptWait()
{
	if (ArgCount != 1)
		script_error("insufficient arguments to function\n");
	SaveCurrentScript(WAIT_SCRIPT, intvalue(ArgValues[0]));
}

void FParser::SF_ScriptWaitPre()
{
	if (ArgCount != 1)
		script_error("insufficient arguments to function\n");
	SaveCurrentScript(WAIT_SCRIPTSTART, intvalue(ArgValues[0]));
}

//===========================================================================
// Other scripts
//===========================================================================

void FParser::SF_StartScript()
{
	if (ArgCount != 1)
		script_error("incorrect arguments to function\n");
	const int32_t snum = intvalue(ArgValues[0]);
	// Unsigned, so that a negative number is out of range too.
	if (uint32_t(snum) >= MAXSCRIPTS)
		script_error("script number %d out of range\n", snum);
	DQuilletThinker *thinker = Thinker();
	DQsScript *script = thinker->levelscript->children[snum];
	if (script == nullptr)
		script_error("script %i not defined\n", snum);
	thinker->AddRunningScript(new DRunningScript(Script->trigger, script, 0));
}

void FParser::SF_ScriptRunning()
{
	if (ArgCount < 1)
		script_error("not enough arguments to function\n");
	const int32_t snum = intvalue(ArgValues[0]);
	DQuilletThinker *thinker = Thinker();
	bool running = false;
	for (DRunningScript *current = thinker->runningscripts->next; current != nullptr && !running;
	     current = current->next)
	{
		DQsScript *script = current->script;
		running = script != nullptr && script->scriptnum == snum;
	}
	ReturnValue.SetInt(running);
}

void FParser::SF_StartSkill()
{
	script_error("startskill is not supported by this implementation!\n");
}

void FParser::SF_ChangeHubLevel()
{
	script_error("QS hub system permanently disabled\n");
}

void FParser::SF_ExitLevel()
{
	G_ExitLevel(0, false);
}

void FParser::SF_ExitSecret()
{
	G_SecretExitLevel(0);
}

void FParser::SF_RunCommand()
{
	QS_EmulateCmd(JoinArguments(0).GetChars());
}
