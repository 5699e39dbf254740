#pragma once
// The legacy script interpreter as a level runs it: the real global scope
// with every built-in, a script thinker with its level script, the level's
// text prepared and run at level start, and the thinker ticked.

#include <gtest/gtest.h>

#include <string>

#include "objects/objects_testing.h"
#include "quilletscript/qs_functions.h"
#include "quilletscript/qs_parser.h"
#include "quilletscript/qs_script.h"
#include "quilletscript/qs_thinker.h"
#include "support/print_capture.h"

// Over any fixture that sets up the object system: a bare one, or one with a
// level loaded.
template <class Base = ObjectTest> class QsRunTestOn : public Base
{
protected:
	void SetUp() override
	{
		Base::SetUp();
		EnsureClassesRegistered();
		T_Init();
		Thinker = new DQuilletThinker;
	}
	void TearDown() override
	{
		if (DQuilletThinker::ActiveThinker != nullptr)
			DQuilletThinker::ActiveThinker->Destroy();
		QS_Close();
		Base::TearDown();
	}

	DQsScript *Level() const { return Thinker->levelscript; }

	// Starts the level with text as its script, then runs tics ticks; the
	// printed text.
	std::string Start(const char *text, int tics = 0)
	{
		FPrintCapture capture;
		Level()->SetText(text);
		T_PreprocessScripts();
		Tick(tics);
		return capture.Text();
	}
	void Tick(int tics)
	{
		for (int i = 0; i < tics; i++)
			Thinker->Tick();
	}
	std::string Ticks(int tics)
	{
		FPrintCapture capture;
		Tick(tics);
		return capture.Text();
	}

	// A level variable's value as the tests' description, or "none".
	std::string Var(const char *name) const
	{
		DQsVariable *variable = DQsScript::FindVariable(Level(), name);
		if (variable == nullptr)
			return "none";
		svalue_t v;
		variable->GetValue(v);
		switch (v.type)
		{
		case SV_INT:
			return std::to_string(v.value);
		case SV_FIXED:
			return "fixed " + std::to_string(v.value);
		case SV_STRING:
			return std::string("'") + v.string.GetChars() + "'";
		default:
			return "kind " + std::to_string(v.type);
		}
	}

	// The waiting runs after the sentinel, newest first, as "number:kind".
	std::string Waiting() const
	{
		std::string out;
		for (DRunningScript *run = Thinker->runningscripts->next; run != nullptr; run = run->next)
		{
			if (!out.empty())
				out += " ";
			DQsScript *script = run->script;
			out += std::to_string(script != nullptr ? script->scriptnum : -99) + ":" + std::to_string(run->wait_type);
		}
		return out;
	}

	DQuilletThinker *Thinker = nullptr;
};

using QsRunTest = QsRunTestOn<>;
