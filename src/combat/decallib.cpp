// The decal library's name tree, its lookups and its rebuilding.
//
// The tree is walked with explicit stacks: a mod that defines its decals in
// name order makes it a list as deep as it is long. Searches by name go
// through the index of links beside it instead.

#include "combat/decallib.h"

#include <strings.h>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <iterator>
#include <unordered_set>
#include <vector>

#include "actors/info.h"
#include "core/sc_man.h"
#include "playsim/actor.h"
#include "resourcefiles/w_wad.h"

FDecalLib DecalLibrary;
TDeletingArray<FDecalAnimator *> Animators;
TArray<FDecalAnimator *> FDecalCombinerAnim::AnimatorList;

FDecalLib::~FDecalLib()
{
	Clear();
}

void FDecalLib::ReadAllDecals()
{
	for (FDecalAnimator *animator : Animators)
		delete animator;
	Animators.Clear();
	FDecalCombinerAnim::AnimatorList.Clear();
	DecalTranslationTable.Clear();
	Clear();

	int lastlump = 0;
	int lump;
	while ((lump = Wads.FindLump("DECALDEF", &lastlump)) != -1)
	{
		FScanner sc(lump);
		ReadDecals(sc);
	}

	// Until now a class's generator is the index of the name its decal
	// property wrote; entries lie far above any name count in memory.
	const uintptr_t namecount = uintptr_t(FName::NameData.NumNames);
	for (PClassActor *cls : PClassActor::AllActorClasses)
	{
		if (cls->DefaultInstance == nullptr)
			continue;
		AActor *defaults = GetDefaultByType(cls);
		const uintptr_t value = reinterpret_cast<uintptr_t>(defaults->DecalGenerator);
		if (value != 0 && value < namecount)
			defaults->DecalGenerator = GetDecalByName(FName(int(value)).GetChars());
	}
}

void FDecalLib::Clear()
{
	// Class defaults must not keep pointing at deleted entries when the
	// library is read again in the same run.
	std::unordered_set<const FDecalBase *> entries;
	std::vector<FDecalBase *> stack;
	if (Root != nullptr)
		stack.push_back(Root);
	while (!stack.empty())
	{
		FDecalBase *entry = stack.back();
		stack.pop_back();
		entries.insert(entry);
		if (entry->LeftChild != nullptr)
			stack.push_back(entry->LeftChild);
		if (entry->RightChild != nullptr)
			stack.push_back(entry->RightChild);
	}
	if (!entries.empty())
	{
		for (PClassActor *cls : PClassActor::AllActorClasses)
		{
			if (cls->DefaultInstance == nullptr)
				continue;
			AActor *defaults = GetDefaultByType(cls);
			if (entries.count(defaults->DecalGenerator) != 0)
				defaults->DecalGenerator = nullptr;
		}
	}

	DelTree(Root);
	Root = nullptr;
	LinksByName.clear();
	NumEntries = 0;
	std::fill(DecalsByNum.begin(), DecalsByNum.end(), nullptr);
	while (Translations != nullptr)
	{
		FTranslation *next = Translations->Next;
		delete Translations;
		Translations = next;
	}
}

void FDecalLib::DelTree(FDecalBase *root)
{
	std::vector<FDecalBase *> stack;
	if (root != nullptr)
		stack.push_back(root);
	while (!stack.empty())
	{
		FDecalBase *entry = stack.back();
		stack.pop_back();
		if (entry->LeftChild != nullptr)
			stack.push_back(entry->LeftChild);
		if (entry->RightChild != nullptr)
			stack.push_back(entry->RightChild);
		delete entry;
	}
}

void FDecalLib::ReplaceDecalRef(FDecalBase *from, FDecalBase *to, FDecalBase *root)
{
	std::vector<FDecalBase *> stack;
	if (root != nullptr)
		stack.push_back(root);
	while (!stack.empty())
	{
		FDecalBase *entry = stack.back();
		stack.pop_back();
		entry->ReplaceDecalRef(from, to);
		if (entry->LeftChild != nullptr)
			stack.push_back(entry->LeftChild);
		if (entry->RightChild != nullptr)
			stack.push_back(entry->RightChild);
	}
}

bool FDecalLib::FNameLess::operator()(const char *a, const char *b) const
{
	return strcasecmp(a, b) < 0;
}

FDecalBase *FDecalLib::GetDecalByName(const char *name) const
{
	if (name == nullptr)
		return nullptr;
	const auto found = LinksByName.find(name);
	return found != LinksByName.end() ? *found->second : nullptr;
}

const FDecalTemplate *FDecalLib::GetDecalByNum(uint16_t num) const
{
	if (num == 0)
		return nullptr;
	const FDecalBase *entry = DecalsByNum[num];
	return entry != nullptr ? entry->GetDecal() : nullptr;
}

void FDecalLib::AddDecal(const char *name, uint16_t num, const FDecalTemplate &decal)
{
	FDecalTemplate *copy = new FDecalTemplate(decal); // the tree owns it
	copy->Name = name;
	copy->DecalId = num;
	copy->LeftChild = copy->RightChild = nullptr;
	copy->GeneratorClasses.Clear();
	AddDecal(copy);
}

void FDecalLib::AddDecal(FDecalBase *decal)
{
	// Generators hold entries where decal properties hold name indices.
	assert(reinterpret_cast<uintptr_t>(decal) >= uintptr_t(FName::NameData.NumNames));
	const uint16_t num = decal->DecalId;
	decal->DecalId = 0;

	const auto next = LinksByName.lower_bound(decal->Name.GetChars());
	if (next == LinksByName.end() || strcasecmp(next->first, decal->Name.GetChars()) != 0)
	{
		// A search of the tree for a new name ends below one of its two
		// neighbours in name order: at the right of the smaller one when
		// that has no right child, else at the left of the larger one.
		FDecalBase **link = &Root;
		if (next != LinksByName.begin() && (*std::prev(next)->second)->RightChild == nullptr)
			link = &(*std::prev(next)->second)->RightChild;
		else if (next != LinksByName.end())
			link = &(*next->second)->LeftChild;
		assert(*link == nullptr);
		*link = decal;
		LinksByName.emplace_hint(next, decal->Name.GetChars(), link);
		NumEntries++;
	}
	else
	{
		FDecalBase **link = next->second;
		FDecalBase *old = *link;
		ReplaceDecalRef(old, decal, Root);
		// The new entry is not in the tree yet, and may itself name the
		// one it replaces: that reference would outlive the old entry.
		decal->ReplaceDecalRef(old, decal);
		decal->LeftChild = old->LeftChild;
		decal->RightChild = old->RightChild;
		*link = decal;
		// The children now hang from the new entry, which is known by its
		// own copy of the name.
		if (decal->LeftChild != nullptr)
			LinksByName[decal->LeftChild->Name.GetChars()] = &decal->LeftChild;
		if (decal->RightChild != nullptr)
			LinksByName[decal->RightChild->Name.GetChars()] = &decal->RightChild;
		LinksByName.erase(next);
		LinksByName.emplace(decal->Name.GetChars(), link);
		if (old->DecalId != 0)
			DecalsByNum[old->DecalId] = nullptr;
		for (PClassActor *cls : old->GeneratorClasses)
			GetDefaultByType(cls)->DecalGenerator = decal;
		decal->GeneratorClasses = old->GeneratorClasses;
		delete old;
	}

	if (num != 0)
	{
		if (FDecalBase *holder = DecalsByNum[num])
			holder->DecalId = 0;
		decal->DecalId = num;
		DecalsByNum[num] = decal;
	}
}

FDecalAnimator *FDecalLib::FindAnimator(const char *name)
{
	for (unsigned i = Animators.Size(); i-- > 0;)
	{
		if (strcasecmp(name, Animators[i]->Name.GetChars()) == 0)
			return Animators[i];
	}
	return nullptr;
}

const FDecalTemplate *FDecalBase::GetDecal() const
{
	return nullptr;
}

const FDecalTemplate *FDecalTemplate::GetDecal() const
{
	return this;
}

void FDecalTemplate::ReplaceDecalRef(FDecalBase *from, FDecalBase *to)
{
	if (LowerDecal == from)
		LowerDecal = to;
}
