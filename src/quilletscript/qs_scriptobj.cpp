// Script objects: sections, the scope chains of variables, and the saving of
// both.

#include "quilletscript/qs_scriptobj.h"

#include <algorithm>
#include <cstring>

#include "core/cmdlib.h"
#include "objects/serializer.h"
#include "playsim/actor.h"

// Only next is listed as a pointer, so the collector reaches every section of a chain through the
// chain's head in the owning script's table.
IMPLEMENT_CLASS(DQsSection, false, true)
IMPLEMENT_POINTERS_START(DQsSection)
IMPLEMENT_POINTER(next)
IMPLEMENT_POINTERS_END

// The pointer lists of the script's tables, element by element.
#define QS_POINTER4(f, b) \
	IMPLEMENT_POINTER(f[(b)]) IMPLEMENT_POINTER(f[(b) + 1]) IMPLEMENT_POINTER(f[(b) + 2]) IMPLEMENT_POINTER(f[(b) + 3])
#define QS_POINTER16(f, b) QS_POINTER4(f, (b)) QS_POINTER4(f, (b) + 4) QS_POINTER4(f, (b) + 8) QS_POINTER4(f, (b) + 12)
#define QS_POINTER64(f, b) \
	QS_POINTER16(f, (b)) QS_POINTER16(f, (b) + 16) QS_POINTER16(f, (b) + 32) QS_POINTER16(f, (b) + 48)

IMPLEMENT_CLASS(DQsScript, false, true)
IMPLEMENT_POINTERS_START(DQsScript)
QS_POINTER16(sections, 0)
IMPLEMENT_POINTER(sections[16])
QS_POINTER16(variables, 0)
IMPLEMENT_POINTER(parent)
QS_POINTER64(children, 0)
QS_POINTER64(children, 64)
QS_POINTER64(children, 128)
QS_POINTER64(children, 192)
IMPLEMENT_POINTER(children[256])
IMPLEMENT_POINTER(trigger)
IMPLEMENT_POINTERS_END

static_assert(SECTIONSLOTS == 17 && VARIABLESLOTS == 16 && MAXSCRIPTS == 257, "the pointer lists above");

// T_Init creates it with scriptnum -1 and holds it as a soft root; it is null before that and
// after QS_Close.
DQsScript *global_script;

//===========================================================================
// Sections
//===========================================================================

DQsSection::DQsSection() : type(SEC_NONE), start_index(0), end_index(0), loop_index(0)
{
}

// The type and the three offsets are saved along with next, so a loaded script gets its chains
// back in the same order.
void DQsSection::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	::Serialize(arc, "type", type, static_cast<int32_t *>(nullptr));
	::Serialize(arc, "start_index", start_index, static_cast<int32_t *>(nullptr));
	::Serialize(arc, "end_index", end_index, static_cast<int32_t *>(nullptr));
	::Serialize(arc, "loop_index", loop_index, static_cast<int32_t *>(nullptr));
	::Serialize(arc, "next", next, static_cast<TGCPtr<DQsSection> *>(nullptr));
}

// Each section gets one entry in each vector. Slots are walked 0 to 16 and each chain from head to
// tail, and that walk order settles ties once the vectors are sorted.
void FQsSectionIndex::Build(FQsSectionChains &chains)
{
	ByStart.clear();
	ByEnd.clear();
	for (TGCPtr<DQsSection> &chain : chains)
	{
		for (DQsSection *section = chain; section != nullptr; section = section->next)
		{
			ByStart.emplace_back(section->start_index, section);
			ByEnd.emplace_back(section->end_index, section);
		}
	}
	// Stable, so that of two sections a damaged save gives one offset the
	// one the chains meet first is found, as a walk of the chains finds it.
	const auto byOffset = [](const FEntry &a, const FEntry &b) { return a.first < b.first; };
	std::stable_sort(ByStart.begin(), ByStart.end(), byOffset);
	std::stable_sort(ByEnd.begin(), ByEnd.end(), byOffset);
	Valid = true;
}

// An offset outside the 32-bit range cannot equal a stored one, and casting it would wrap it onto
// one that might. For example, with start offsets {3, 10, 42}, offset 10 finds the section at 10,
// while offset 11 lands on 42, which does not match, so the result is null.
DQsSection *FQsSectionIndex::Find(const std::vector<FEntry> &entries, ptrdiff_t offset)
{
	if (offset < INT32_MIN || offset > INT32_MAX)
		return nullptr;
	const auto it = std::lower_bound(entries.begin(), entries.end(), int32_t(offset),
	                                 [](const FEntry &e, int32_t o) { return e.first < o; });
	return it != entries.end() && it->first == offset ? it->second : nullptr;
}

// Build runs only when the index is invalid. Lookups that follow reuse the sorted vectors until
// Invalidate is called again.
DQsSection *FQsSectionIndex::FindStart(FQsSectionChains &chains, ptrdiff_t offset)
{
	if (!Valid)
		Build(chains);
	return Find(ByStart, offset);
}

DQsSection *FQsSectionIndex::FindEnd(FQsSectionChains &chains, ptrdiff_t offset)
{
	if (!Valid)
		Build(chains);
	return Find(ByEnd, offset);
}

// next is read before Destroy, so the walk carries on past each destroyed section. Every slot ends
// null. No index is touched here, so callers must invalidate their own index.
void ClearSections(FQsSectionChains &chains)
{
	for (TGCPtr<DQsSection> &chain : chains)
	{
		DQsSection *section = chain;
		while (section != nullptr)
		{
			DQsSection *next = section->next;
			section->Destroy();
			section = next;
		}
		chain = nullptr;
	}
}

//===========================================================================
// Scripts
//===========================================================================

DQsScript::DQsScript() : data(nullptr), scriptnum(-1), len(0), lastiftrue(false)
{
}

// OnDestroy frees data and sets it to null, so after it runs this delete[] acts on null.
DQsScript::~DQsScript()
{
	delete[] data;
}

// A complete clear removes labels as well. Child scripts are destroyed in turn, and each one
// clears its own variables, sections and children.
void DQsScript::OnDestroy()
{
	ClearVariables(true);
	ClearSections();
	for (TGCPtr<DQsScript> &child : children)
	{
		if (child != nullptr)
			child->Destroy();
		child = nullptr;
	}
	delete[] data;
	data = nullptr;
	parent = nullptr;
	trigger = nullptr;
	Super::OnDestroy();
}

// The old text is freed first. len is the new text's length up to its NUL, or 0 for null.
void DQsScript::SetText(const char *text)
{
	delete[] data;
	data = text != nullptr ? copystring(text) : nullptr;
	len = text != nullptr ? int32_t(strlen(text)) : 0;
}

void DQsScript::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	::Serialize(arc, "data", data, static_cast<char **>(nullptr));
	::Serialize(arc, "scriptnum", scriptnum, static_cast<int32_t *>(nullptr));
	::Serialize(arc, "len", len, static_cast<int32_t *>(nullptr));
	// The global script is never saved: as a parent it is written as null
	// and restored, since only the global script has no parent.
	TGCPtr<DQsScript> savedparent = parent.Get() == global_script ? nullptr : parent.Get();
	::Serialize(arc, "parent", savedparent, static_cast<TGCPtr<DQsScript> *>(nullptr));
	// When reading, a null parent becomes the global script again, which matches how it was
	// written.
	if (arc.isReading())
		parent = savedparent != nullptr ? savedparent.Get() : global_script;
	::Serialize(arc, "trigger", trigger, static_cast<TGCPtr<AActor> *>(nullptr));
	::Serialize(arc, "lastiftrue", lastiftrue, static_cast<bool *>(nullptr));
	::Serialize(arc, "sections", sections, static_cast<FQsSectionChains *>(nullptr));
	::Serialize(arc, "variables", variables, static_cast<TGCPtr<DQsVariable>(*)[VARIABLESLOTS]>(nullptr));
	::Serialize(arc, "children", children, static_cast<TGCPtr<DQsScript>(*)[MAXSCRIPTS]>(nullptr));
	// The sections have just been replaced, so the lookup vectors must be rebuilt before their
	// next use.
	if (arc.isReading())
	{
		sectionindex.Invalidate();
		// Every position is checked against the text's own length, never a
		// saved one.
		len = data != nullptr ? int32_t(strlen(data)) : 0;
	}
}

//===========================================================================
// Variables
//===========================================================================

int DQsScript::HashName(const char *name)
{
	// Bytes as unsigned values: a name taken from a string token may hold
	// bytes above 127, which must not make the index negative.
	unsigned sum = 0;
	// For example, "ab" gives 97 + 98 = 195, and 195 % 16 = 3. "abcdef" sums only its first four
	// bytes, 394, which gives slot 10.
	for (int i = 0; i < 4 && name[i] != '\0'; i++)
		sum += uint8_t(name[i]);
	return int(sum % VARIABLESLOTS);
}

// The new variable goes to the head of its chain, so VariableForName finds it ahead of any older
// variable with the same name.
DQsVariable *DQsScript::NewVariable(const char *name, int vtype)
{
	auto *variable = new DQsVariable(name, vtype);
	const int n = HashName(name);
	variable->next = variables[n];
	variables[n] = variable;
	return variable;
}

DQsVariable *DQsScript::NewFunction(const char *name, QsHandler handler)
{
	DQsVariable *variable = NewVariable(name, SV_FUNCTION);
	variable->handler = handler;
	return variable;
}

DQsVariable *DQsScript::VariableForName(const char *name)
{
	// The read rule clears a link to a destroyed variable, which ends the
	// chain there.
	for (DQsVariable *variable = variables[HashName(name)]; variable != nullptr; variable = variable->next)
	{
		if (strcmp(variable->name.GetChars(), name) == 0)
			return variable;
	}
	return nullptr;
}

// Each step moves to the parent. The global script's parent is null, so the walk ends after it.
DQsVariable *DQsScript::FindVariable(DQsScript *script, const char *name)
{
	for (; script != nullptr; script = script->parent)
	{
		if (DQsVariable *variable = script->VariableForName(name))
			return variable;
	}
	return nullptr;
}

// Unless complete is set, each chain is destroyed from its head up to the first label. The chain
// then keeps that label and everything behind it. For example, x -> L -> y loses x and keeps L and
// y.
void DQsScript::ClearVariables(bool complete)
{
	for (TGCPtr<DQsVariable> &chain : variables)
	{
		DQsVariable *variable = chain;
		while (variable != nullptr && (complete || variable->type != SV_LABEL))
		{
			DQsVariable *next = variable->next;
			variable->Destroy();
			variable = next;
		}
		chain = variable;
	}
}

// An offset equal to len is accepted and points at the text's closing NUL.
const char *DQsScript::LabelValue(const svalue_t &v) const
{
	if (v.type != SV_LABEL || data == nullptr || v.value < 0 || v.value > len)
		return nullptr;
	return data + v.value;
}
