// Preprocessing a script's text: comments blanked, brace sections and
// labels recorded, sections typed by a dry run, and included lumps.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/i_error.h"
#include "resourcefiles/w_wad.h"
#include "quilletscript/qs_testing.h"
#include "support/archive_builder.h"
#include "support/print_capture.h"
#include "support/temp_dir.h"

namespace
{

class QsPreprocessTest : public ObjectTest
{
protected:
	void SetUp() override
	{
		ObjectTest::SetUp();
		EnsureClassesRegistered();
		Scopes = std::make_unique<FTestScopes>();
		Script = new DQsScript;
		Script->scriptnum = 3;
		Script->parent = Scopes->Level;
		Scopes->Level->children[3] = Script;
	}
	void TearDown() override
	{
		Scopes.reset();
		Wads.DeleteAll();
		ObjectTest::TearDown();
	}

	// The sections of chains as "start-end type" words, by opening brace.
	static std::string Sections(FQsSectionChains &chains)
	{
		std::vector<std::pair<int, std::string>> found;
		for (auto &chain : chains)
		{
			for (DQsSection *s = chain; s != nullptr; s = s->next)
			{
				std::string word = std::to_string(s->start_index) + "-" + std::to_string(s->end_index);
				if (s->type != SEC_NONE)
					word += " t" + std::to_string(s->type);
				if (s->type == SEC_LOOP)
					word += " @" + std::to_string(s->loop_index);
				found.emplace_back(s->start_index, word);
			}
		}
		std::sort(found.begin(), found.end());
		std::string out;
		for (const auto &entry : found)
			out += (out.empty() ? "" : ", ") + entry.second;
		return out;
	}

	// The labels of the script as "name=offset" words, in chain order.
	std::string Labels()
	{
		std::vector<std::string> labels;
		for (auto &chain : Script->variables)
		{
			for (DQsVariable *v = chain; v != nullptr; v = v->next)
			{
				if (v->type == SV_LABEL)
					labels.push_back(std::string(v->name.GetChars()) + "=" + std::to_string(v->value));
			}
		}
		std::sort(labels.begin(), labels.end());
		std::string out;
		for (const std::string &label : labels)
			out += (out.empty() ? "" : " ") + label;
		return out;
	}

	// Preprocesses text as script number; the error reported, or "".
	std::string Preprocess(const std::string &text, int number = 3)
	{
		Script->scriptnum = number;
		Script->SetText(text.c_str());
		try
		{
			Script->Preprocess();
		}
		catch (const CQsError &error)
		{
			return std::string("raw: ") + error.GetMessage();
		}
		catch (const CYelkError &error)
		{
			return error.GetMessage();
		}
		return "";
	}

	void LoadLumps(const std::vector<std::pair<std::string, std::string>> &lumps)
	{
		WadBuilder wad;
		for (const auto &lump : lumps)
			wad.Lump(lump.first, TextBytes(lump.second));
		const auto file = wad.Build();
		Dir.Write("scripts.wad", std::string(file.begin(), file.end()));
		TArray<FString> names;
		names.Push(FString(Dir.File("scripts.wad").c_str()));
		Wads.InitMultipleFiles(names);
	}

	std::unique_ptr<FTestScopes> Scopes;
	DQsScript *Script = nullptr;
	TempDir Dir;
};

TEST_F(QsPreprocessTest, TheWalkBlanksCommentsAndRecordsSectionsAndLabels)
{
	struct Case
	{
		const char *text;
		const char *blanked;
		const char *sections;
		const char *labels;
	};
	const Case cases[] = {
		{"a /* { */ b;", "a         b;", "", ""},
		{"a /*/ b;", "a     b;", "", ""},
		{"/**/x;", "    x;", "", ""},
		{"x; // { c\ny;", "x;       \ny;", "", ""},
		{"x; // end", "x;       ", "", ""},
		{"s = \"{ \\\" }\";", "s = \"{ \\\" }\";", "", ""},
		{"s = \"// /*\";", "s = \"// /*\";", "", ""},
		{"{ { } }", "{ { } }", "0-6, 2-4", ""},
		{"a { \"}\" }", "a { \"}\" }", "2-8", ""},
		{"} x;", "} x;", "", ""},
		{"{ /* } */ }", "{         }", "0-10", ""},
		{" top: x; inner_2:", " top: x; inner_2:", "", "inner_2=8 top=0"},
		{"lbl:", "lbl:", "", "lbl=0"},
		{"x;a1:", "x;a1:", "", "a1=1"},
		{"(: x;", "(: x;", "", "=0"},
		{"s = \"no: label\";", "s = \"no: label\";", "", ""},
		{"/* a: */ b;", "         b;", "", ""},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.text);
		for (auto &chain : Script->variables)
			chain = nullptr;
		std::string printed;
		{
			FPrintCapture capture;
			Script->SetText(c.text);
			EXPECT_EQ(Script->ProcessFindChar(Script->data, '\0'), nullptr);
			printed = capture.Text();
		}
		EXPECT_STREQ(Script->data, c.blanked);
		EXPECT_EQ(Script->len, int32_t(strlen(c.text)));
		EXPECT_EQ(Sections(Script->sections), c.sections);
		EXPECT_EQ(Labels(), c.labels);
		if (strncmp(c.text, "(:", 2) == 0)
		{
			EXPECT_NE(printed.find("Script 3: ':' encountrered in incorrect position!\n"), std::string::npos);
		}
		Script->ClearSections();
	}
}

TEST_F(QsPreprocessTest, TheLevelScriptRecordsNoLabels)
{
	ASSERT_EQ(Preprocess("top: x = 1;", -1), "");
	EXPECT_EQ(Labels(), "");
}

TEST_F(QsPreprocessTest, UnfinishedTexts)
{
	struct Case
	{
		const char *text;
		const char *error;
	};
	const Case cases[] = {
		{"a /* open", "raw: script terminated inside comment\n"},
		{"a /*", "raw: script terminated inside comment\n"},
		{"{ /* } */", "Script 3: section error: no ending brace\n"},
		{"{ /* }", "raw: script terminated inside comment\n"},
		{"{ x;", "Script 3: section error: no ending brace\n"},
		{"{ \"}", "Script 3: section error: no ending brace\n"},
		{"{ { }", "Script 3: section error: no ending brace\n"},
		// A string reaching the end ends the walk; the tokenizer then
		// reports the statement.
		{"s = \"open", "Script 3, line 0: missing ';'\n"},
		{"s = \"open\\", "Script 3, line 0: missing ';'\n"},
		{"x = 1", "Script 3, line 0: missing ';'\n"},
		// A label that discards the last tokens ends the text's last
		// statement; the reading stops there.
		{"x; end:", ""},
		{"end: \x01\xff", ""},
		// The brace is met before its statement starts, so the line is the
		// previous statement's.
		{"x;\n}", "Script 3, line 0: section not found!\n"},
	};
	for (const Case &c : cases)
		EXPECT_EQ(Preprocess(c.text), c.error) << c.text;
}

TEST_F(QsPreprocessTest, DeepNestingNeitherCrashesNorRecurses)
{
	// The walk alone, deeper than any stack of recursive calls would go.
	const int depth = 200000;
	std::string text(depth, '{');
	text += std::string(depth, '}');
	Script->SetText(text.c_str());
	EXPECT_EQ(Script->ProcessFindChar(Script->data, '\0'), nullptr);
	DQsSection *outer = Script->FindSectionStart(0);
	ASSERT_NE(outer, nullptr);
	EXPECT_EQ(outer->end_index, 2 * depth - 1);
	DQsSection *inner = Script->FindSectionStart(depth - 1);
	ASSERT_NE(inner, nullptr);
	EXPECT_EQ(inner->end_index, depth);

	Script->ClearSections();
	text.pop_back();
	EXPECT_EQ(Preprocess(text), "Script 3: section error: no ending brace\n");
	Script->ClearSections();

	// And a whole preprocessing at the same depth: its dry run looks every
	// closing brace up, which must not walk every section each time.
	const int shallow = depth;
	text.assign(shallow, '{');
	text += "x;";
	text += std::string(shallow, '}');
	ASSERT_EQ(Preprocess(text), "");
	ASSERT_NE(Script->FindSectionStart(shallow - 1), nullptr);
	EXPECT_EQ(Script->FindSectionStart(shallow - 1)->end_index, shallow + 2);
}

TEST_F(QsPreprocessTest, TheDryRunTypesSections)
{
	struct Case
	{
		const char *text;
		const char *sections;
	};
	const Case cases[] = {
		{"if(x) { y; }", "6-11 t1"},
		{"if (x) { } elseif(y) { } else { }", "7-9 t1, 21-23 t2, 30-32"},
		{"else(1) { }", "8-10 t3"},
		{"  while(x < 3) { x++; }", "15-22 t4 @2"},
		// The semicolons split the head; the statement before the brace
		// starts with "i", so the section stays untyped.
		{"a; for(i = 0; i < 3; i++) { }", "26-28"},
		{"a;\nfor(i, 3) { }", "13-15 t4 @3"},
		{"if x { }", "5-7"},
		{"{ if(a) { while(b) { } } }", "0-25, 8-23 t1, 19-21 t4 @10"},
		{"f(1); g(2) { }", "11-13"},
	};
	for (const Case &c : cases)
	{
		const std::string error = Preprocess(c.text);
		EXPECT_EQ(error.empty() ? Sections(Script->sections) : error, c.sections) << c.text;
		Script->ClearSections();
	}
}

TEST_F(QsPreprocessTest, TheDryRunEvaluatesNothing)
{
	// Unknown names, failing built-ins and divisions by zero are only read.
	ASSERT_EQ(Preprocess("nosuch = fail(1 / 0); while(nosuch2) { x = 1 % 0; }"), "");
	EXPECT_EQ(Sections(Script->sections), "37-50 t4 @22");
	EXPECT_EQ(Script->VariableForName("x"), nullptr);
}

TEST_F(QsPreprocessTest, IncludedLumpsArePreprocessedForTheScript)
{
	LoadLumps({
	    {"INCBRACE", "x = 1; /* { */ if(x) { y; } // }\n"},
	    {"INCNOLF", "a = 2;\n// last line {"},
	    {"INCHIGH", "s = \"\xE9\xF0{\"; \xE9 name\xE9x = 1;"},
	    {"INCLABEL", "\n here: x;\n"},
	    {"INCOPEN", "{ x;"},
	    {"INCCMT", "/* never closed"},
	    {"INCSELF", "n = n + 1; include(\"INCSELF\");"},
	    {"INCLOOP", "int k; while (k < 3) { k++; } m = k;"},
	});

	FQsInclude brace(Script, "INCBRACE");
	EXPECT_STREQ(brace.Buffer.get(), "x = 1;         if(x) { y; }     \n");
	EXPECT_EQ(brace.Length, 33);
	// Keyed by offsets within the included text, apart from the script's
	// own sections, and not dry-run.
	EXPECT_EQ(Sections(brace.Sections), "21-26");
	EXPECT_EQ(Sections(Script->sections), "");
	FParser parse(Script, brace.Buffer.get(), brace.Length, brace.Sections, brace.Index);
	const char *next = parse.GetTokens(parse.Text);
	next = parse.GetTokens(next);
	ASSERT_NE(parse.CurrentSection, nullptr);
	EXPECT_EQ(parse.SectionEnd(parse.CurrentSection), brace.Buffer.get() + 26);

	FQsInclude nolf(Script, "INCNOLF");
	EXPECT_STREQ(nolf.Buffer.get(), "a = 2;\n              ");
	EXPECT_EQ(Sections(nolf.Sections), "");

	FQsInclude high(Script, "INCHIGH");
	EXPECT_EQ(Sections(high.Sections), "");
	FParser highparse(Script, high.Buffer.get(), high.Length, high.Sections, high.Index);
	const char *after = highparse.GetTokens(highparse.Text);
	EXPECT_STREQ(highparse.TokenText[2], "\xE9\xF0{");
	highparse.GetTokens(after);
	EXPECT_EQ(highparse.TokenCount, 4);
	EXPECT_STREQ(highparse.TokenText[0], "name");
	EXPECT_STREQ(highparse.TokenText[1], "x");

	{
		FQsInclude label(Script, "INCLABEL");
		EXPECT_EQ(Labels(), "here=1");
	}
	// The sections of an include end with it; its labels stay.
	DQsSection *section = nullptr;
	{
		FQsInclude again(Script, "INCBRACE");
		section = again.Sections[21 % SECTIONSLOTS];
		ASSERT_NE(section, nullptr);
	}
	EXPECT_TRUE(section->ObjFlags & ObjDestroyed);
	EXPECT_EQ(Labels(), "here=1");

	auto errorOf = [&](const char *lump) -> std::string {
		try
		{
			Script->ParseInclude(lump);
		}
		catch (const CQsError &error)
		{
			return std::string("raw: ") + error.GetMessage();
		}
		catch (const CYelkError &error)
		{
			return error.GetMessage();
		}
		return "";
	};
	// The included text runs in the script: its statements see the
	// script's variables, and a loop there is not typed by a dry run, so
	// its body runs once.
	Script->NewVariable("x");
	Script->NewVariable("y");
	EXPECT_EQ(errorOf("INCBRACE"), "");
	EXPECT_EQ(Script->VariableForName("x")->value, 1);
	Script->NewVariable("m");
	EXPECT_EQ(errorOf("INCLOOP"), "");
	EXPECT_EQ(Script->VariableForName("m")->value, 1);
	// A lump that includes itself stops at a depth, with an error rather
	// than the end of the stack.
	Script->NewVariable("n");
	global_script->NewFunction("include", &FParser::SF_Include);
	EXPECT_EQ(errorOf("INCSELF"), "Script 3, line 0: include nesting too deep: 'INCSELF'\n");
	EXPECT_EQ(Script->VariableForName("n")->value, DQsScript::MAX_INCLUDEDEPTH);
	EXPECT_EQ(Script->includedepth, 0);
	EXPECT_EQ(errorOf("NOSUCH"), "include lump 'NOSUCH' not found!\n");
	EXPECT_EQ(errorOf("INCOPEN"), "Script 3: section error: no ending brace\n");
	EXPECT_EQ(errorOf("INCCMT"), "raw: script terminated inside comment\n");
}

} // namespace
