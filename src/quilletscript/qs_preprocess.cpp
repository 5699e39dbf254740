// The preprocessor: blanking comments, recording brace sections and labels,
// and typing the sections by a dry run of the tokenizer.

#include <cstring>

#include "console/c_console.h"
#include "core/i_error.h"
#include "quilletscript/qs_parser.h"
#include "resourcefiles/w_wad.h"

namespace
{

bool IsLabelChar(char c)
{
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The end of the text, or of a string that runs into it: every brace still
// open has no end.
char *EndOfWalk(const DQsScript *script, const TArray<DQsSection *> &open)
{
	if (open.Size() != 0)
		I_Error("Script %d: section error: no ending brace\n", script->scriptnum);
	return nullptr;
}

void RecordLabel(DQsScript *script, char *text, char *colon)
{
	char *name = colon;
	while (name > text && IsLabelChar(name[-1]))
		name--;
	if (name == colon)
		Printf(200, "Script %d: ':' encountrered in incorrect position!\n", script->scriptnum);
	// The label's position is the character before its name, where reading
	// the next statement starts; a name at the very start of the text
	// starts there instead, never before the text.
	const ptrdiff_t offset = name > text ? name - text - 1 : 0;
	const FString label(name, size_t(colon - name));
	script->NewVariable(label.GetChars(), SV_LABEL)->value = int32_t(offset);
}

} // namespace

// Nested braces are kept on a list rather than by recursion, so that a text
// of deeply nested braces cannot exhaust the stack; the sections and their
// order are those of a walk that recurses at each opening brace.
char *QS_ProcessFindChar(DQsScript *script, char *text, FQsSectionChains &chains, char *position, char wanted)
{
	TArray<DQsSection *> open;
	for (char *p = position;; p++)
	{
		const char c = *p;
		if (c == '\0')
			return EndOfWalk(script, open);
		if (open.Size() == 0 && c == wanted)
			return p;

		switch (c)
		{
		case '"':
			for (p++; *p != '"'; p++)
			{
				if (*p == '\\' && p[1] != '\0')
					p++;
				if (*p == '\0')
					return EndOfWalk(script, open);
			}
			break;

		case '/':
			if (p[1] == '*')
			{
				// The closing "*/" may share the opening star: "/*/" is a
				// whole comment.
				char *end = p + 1;
				while (!(end[0] == '*' && end[1] == '/'))
				{
					if (*end == '\0')
						script_error("script terminated inside comment\n");
					end++;
				}
				memset(p, ' ', size_t(end + 2 - p));
				p = end + 1;
			}
			else if (p[1] == '/')
			{
				while (*p != '\0' && *p != '\n')
					*p++ = ' ';
				p--;
			}
			break;

		case ':':
			if (script->scriptnum != -1)
				RecordLabel(script, text, p);
			break;

		case '{':
		{
			auto *section = new DQsSection;
			const ptrdiff_t offset = p - text;
			section->start_index = int32_t(offset);
			section->next = chains[offset % SECTIONSLOTS];
			chains[offset % SECTIONSLOTS] = section;
			open.Push(section);
			break;
		}

		case '}':
			// A closing brace outside every section is left for the
			// tokenizer to report.
			if (open.Size() != 0)
			{
				open.Last()->end_index = int32_t(p - text);
				open.Pop();
			}
			break;

		default:
			break;
		}
	}
}

char *DQsScript::ProcessFindChar(char *position, char wanted)
{
	sectionindex.Invalidate();
	return QS_ProcessFindChar(this, data, sections, position, wanted);
}

void DQsScript::Preprocess()
{
	len = data != nullptr ? int32_t(strlen(data)) : 0;
	if (data == nullptr)
		return;
	ProcessFindChar(data, '\0');
	DryRunScript();
}

void DQsScript::DryRunScript()
{
	if (data == nullptr)
		return;
	FParser parse(this);
	const char *rover = data;
	const char *end = data + len;
	try
	{
		while (rover >= data && rover < end && *rover != '\0')
		{
			rover = parse.GetTokens(rover);
			if (parse.TokenCount == 0 || parse.CurrentSection == nullptr || parse.TokenKind[0] != TOK_FUNCTION)
				continue;
			const char *word = parse.TokenText[0];
			DQsSection *section = parse.CurrentSection;
			if (strcmp(word, "if") == 0)
				section->type = SEC_IF;
			else if (strcmp(word, "elseif") == 0)
				section->type = SEC_ELSEIF;
			else if (strcmp(word, "else") == 0)
				section->type = SEC_ELSE;
			else if (strcmp(word, "while") == 0 || strcmp(word, "for") == 0)
			{
				section->type = SEC_LOOP;
				section->loop_index = int32_t(parse.StatementStart - data);
			}
		}
	}
	catch (const CQsError &error)
	{
		parse.ErrorMessage(error.GetMessage());
	}
}

FQsInclude::FQsInclude(DQsScript *script, const char *lumpname) : Length(0)
{
	const int lump = Wads.CheckNumForName(lumpname);
	if (lump < 0)
		I_Error("include lump '%s' not found!\n", lumpname);
	const int size = Wads.LumpLength(lump);
	Buffer.reset(new char[size_t(size) + 10]);
	Wads.ReadLump(lump, Buffer.get());
	Buffer[size] = '\0';
	// A NUL inside the lump ends its text there.
	Length = ptrdiff_t(strlen(Buffer.get()));
	QS_ProcessFindChar(script, Buffer.get(), Sections, Buffer.get(), '\0');
}

FQsInclude::~FQsInclude()
{
	Index.Invalidate();
	::ClearSections(Sections);
}
