#pragma once
// Script objects: a script's text with its brace sections, its variables and
// labels, its child scripts, and the global scope every chain ends in.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "objects/dthinker.h"
#include "quilletscript/qs_value.h"

enum
{
	SEC_NONE = 0,
	SEC_IF = 1,
	SEC_ELSEIF = 2,
	SEC_ELSE = 3,
	SEC_LOOP = 4,
};

enum
{
	SECTIONSLOTS = 17,
	VARIABLESLOTS = 16,
	MAXSCRIPTS = 257,
};

// A brace pair of a text; the offsets are within the text that holds it.
class DQsSection : public DObject
{
	DECLARE_CLASS(DQsSection, DObject)
	HAS_OBJECT_POINTERS
public:
	DQsSection();

	void Serialize(FSerializer &arc) override;

	int32_t type;
	int32_t start_index;
	int32_t end_index;
	int32_t loop_index;
	TGCPtr<DQsSection> next;
};

// The 17 chains of sections of one text, keyed by the opening brace's
// offset.
using FQsSectionChains = TGCPtr<DQsSection>[SECTIONSLOTS];

void ClearSections(FQsSectionChains &chains);

// The sections of one text ordered by each brace's offset. The chains find
// a closing brace only by walking all of them, which made a text of many
// braces quadratic to read; the index answers both lookups in logarithmic
// time. It is rebuilt from the chains on first use after Invalidate, which
// every change of the chains must call.
class FQsSectionIndex
{
public:
	void Invalidate() { Valid = false; }
	DQsSection *FindStart(FQsSectionChains &chains, ptrdiff_t offset);
	DQsSection *FindEnd(FQsSectionChains &chains, ptrdiff_t offset);

private:
	using FEntry = std::pair<int32_t, DQsSection *>;
	void Build(FQsSectionChains &chains);
	static DQsSection *Find(const std::vector<FEntry> &entries, ptrdiff_t offset);

	std::vector<FEntry> ByStart;
	std::vector<FEntry> ByEnd;
	bool Valid = false;
};

class DQsScript : public DObject
{
	DECLARE_CLASS(DQsScript, DObject)
	HAS_OBJECT_POINTERS
public:
	DQsScript();
	~DQsScript() override;

	void Serialize(FSerializer &arc) override;
	void OnDestroy() override;

	// The chain index of a name: the unsigned sum of its first bytes, at
	// most four, modulo 16.
	static int HashName(const char *name);

	DQsVariable *NewVariable(const char *name, int vtype = SV_INT);
	DQsVariable *NewFunction(const char *name, QsHandler handler);
	DQsVariable *VariableForName(const char *name);
	// This script's variable of that name, else its parent's, and so on;
	// null for a null script.
	static DQsVariable *FindVariable(DQsScript *script, const char *name);
	void ClearVariables(bool complete = false);
	// The position of a label value in this script's text, or null for
	// another kind or an offset outside the text.
	const char *LabelValue(const svalue_t &v) const;

	// Replaces the text (null for none); the script owns the copy.
	void SetText(const char *text);

	void ClearSections()
	{
		::ClearSections(sections);
		sectionindex.Invalidate();
	}
	DQsSection *FindSectionStart(ptrdiff_t offset) { return sectionindex.FindStart(sections, offset); }
	DQsSection *FindSectionEnd(ptrdiff_t offset) { return sectionindex.FindEnd(sections, offset); }

	// The scanning step: from position, up to the wanted character (its
	// position) or the end of the text (null), blanking comments and
	// registering braces and labels in this script.
	char *ProcessFindChar(char *position, char wanted);
	void DryRunScript();
	void Preprocess();
	void ParseInclude(const char *lumpname);
	// One synchronous run from position, or from the start with a cleared
	// outcome when position is null; errors are printed and end the run.
	void ParseScript(const char *position = nullptr);
	// The same from an offset in the text, as a waiting run saved it.
	void ParseScriptAt(int32_t offset);

	char *data;        // the text, NUL-ended, allocated with new[]; owned
	int32_t scriptnum;
	int32_t len;
	FQsSectionChains sections;
	TGCPtr<DQsVariable> variables[VARIABLESLOTS];
	TGCPtr<DQsScript> parent;
	TGCPtr<DQsScript> children[MAXSCRIPTS];
	TGCPtr<AActor> trigger;
	bool lastiftrue;
	// Not saved: rebuilt from the sections.
	FQsSectionIndex sectionindex;
	// How many includes are running inside one another in this script.
	int includedepth = 0;
	static constexpr int MAX_INCLUDEDEPTH = 32;
};

// The global scope: the built-in functions and engine variables. Never
// saved.
extern DQsScript *global_script;

// Blanks comments and registers the braces and labels of text on behalf of
// script: sections into chains (offsets within text), labels into script's
// variables (offsets within text). Returns the wanted character's position
// or null at the end of the text.
char *QS_ProcessFindChar(DQsScript *script, char *text, FQsSectionChains &chains, char *position, char wanted);

// An included lump's text, preprocessed for a script: its comments
// blanked, its sections in a table of its own keyed by offsets within the
// included text, its labels registered in the script with offsets within
// that text. The sections end with it.
class FQsInclude
{
public:
	FQsInclude(DQsScript *script, const char *lumpname);
	~FQsInclude();
	FQsInclude(const FQsInclude &) = delete;
	FQsInclude &operator=(const FQsInclude &) = delete;

	std::unique_ptr<char[]> Buffer; // the lump, 10 bytes more, NUL-ended
	ptrdiff_t Length;
	FQsSectionChains Sections;
	FQsSectionIndex Index;
};
