#pragma once
// The decal library: every wall-decal definition of the DECALDEF lumps, as a
// name tree of templates and weighted groups, the animators and the
// colour-ramp translations they use.

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "core/name.h"
#include "core/tarray.h"
#include "textures/textures.h"
#include "video/r_renderstyle.h"

class FScanner;
class PClassActor;
class FDecalTemplate;
class DBaseDecal;
class DThinker;
struct side_t;

// An entry of the name tree: a template or a group.
class FDecalBase
{
	friend class FDecalLib;

public:
	// The template to place; null when there is none to place.
	virtual const FDecalTemplate *GetDecal() const;
	// Points every reference to from at to instead.
	virtual void ReplaceDecalRef(FDecalBase *from, FDecalBase *to) = 0;
	virtual ~FDecalBase() = default;

	FDecalBase *LeftChild = nullptr, *RightChild = nullptr;
	FName Name;
	// 0 when the entry has no number; unique in the library otherwise.
	uint16_t DecalId = 0;
	// The classes whose generator this entry is, so that a redefinition
	// moves them to the new entry.
	TArray<PClassActor *> GeneratorClasses;
};

class FDecalAnimator
{
public:
	explicit FDecalAnimator(const char *name) : Name(name) {}
	virtual ~FDecalAnimator() = default;
	// Starts the thinker that animates the decal; the last one started for
	// a combiner, null when none was.
	virtual DThinker *CreateThinker(DBaseDecal *decal, side_t *wall) const = 0;

	FName Name;
};

class FDecalTemplate : public FDecalBase
{
public:
	const FDecalTemplate *GetDecal() const override;
	void ReplaceDecalRef(FDecalBase *from, FDecalBase *to) override;
	// Gives the decal this template's look and starts its animator.
	void ApplyToDecal(DBaseDecal *decal, side_t *wall) const;

	double ScaleX = 1, ScaleY = 1;
	// The colour in the low 24 bits, its nearest palette index on top.
	uint32_t ShadeRGB = 0;
	uint32_t Translation = 0;
	FRenderStyle RenderStyle = LegacyRenderStyles[STYLE_Normal];
	FTextureID PicNum;
	// 0x0001/0x0002 flip, 0x0010 full bright, 0x0100/0x0200 flip at
	// random; 0x1000 marks every template's decals for the renderer.
	uint16_t RenderFlags = 0x1000;
	double Alpha = 1;
	const FDecalAnimator *Animator = nullptr;
	FDecalBase *LowerDecal = nullptr;
};

class FDecalGroup : public FDecalBase
{
public:
	struct FWeightedEntry
	{
		FWeightedEntry *Next;
		uint16_t Weight;     // never 0
		uint8_t Threshold;   // the last node's is 255
		FDecalBase *Entry;
	};

	FDecalGroup() = default;
	FDecalGroup(const FDecalGroup &) = delete;
	FDecalGroup &operator=(const FDecalGroup &) = delete;
	~FDecalGroup() override;

	const FDecalTemplate *GetDecal() const override;
	void ReplaceDecalRef(FDecalBase *from, FDecalBase *to) override;

	// One draw of "DecalChoice": the chosen node's entry, null for an empty
	// group.
	FDecalBase *Choose() const;
	// Adds the members in the order they were written, weights already
	// reduced to 16 bits and never 0: ascending weight, a later member
	// before earlier ones of its weight, with the thresholds of the whole.
	void SetEntries(const TArray<FWeightedEntry> &written);

	// Ascending weight; owned.
	FWeightedEntry *WeightedEntries = nullptr;
};

class FDecalFaderAnim : public FDecalAnimator
{
public:
	using FDecalAnimator::FDecalAnimator;
	DThinker *CreateThinker(DBaseDecal *decal, side_t *wall) const override;
	int DecayStart = 0, DecayTime = 0;
};

class FDecalStretcherAnim : public FDecalAnimator
{
public:
	using FDecalAnimator::FDecalAnimator;
	DThinker *CreateThinker(DBaseDecal *decal, side_t *wall) const override;
	int StretchStart = 0, StretchTime = 0;
	double GoalX = -1, GoalY = -1;   // -1: not stretched that way
};

class FDecalSliderAnim : public FDecalAnimator
{
public:
	using FDecalAnimator::FDecalAnimator;
	DThinker *CreateThinker(DBaseDecal *decal, side_t *wall) const override;
	int SlideStart = 0, SlideTime = 0;
	double DistY = 0;
};

class FDecalColorerAnim : public FDecalAnimator
{
public:
	using FDecalAnimator::FDecalAnimator;
	DThinker *CreateThinker(DBaseDecal *decal, side_t *wall) const override;
	int FadeStart = 0, FadeTime = 0;
	uint32_t GoalColor = 0;
};

class FDecalCombinerAnim : public FDecalAnimator
{
public:
	using FDecalAnimator::FDecalAnimator;
	DThinker *CreateThinker(DBaseDecal *decal, side_t *wall) const override;
	// Members are AnimatorList[MemberStart .. MemberStart + MemberCount - 1].
	int MemberStart = 0, MemberCount = 0;

	static TArray<FDecalAnimator *> AnimatorList;
};

class FDecalLib
{
public:
	struct FTranslation
	{
		FTranslation(uint32_t start, uint32_t end);
		// This node or a later one with these two colours; null when none.
		FTranslation *LocateTranslation(uint32_t start, uint32_t end);

		uint32_t StartColor, EndColor;
		FTranslation *Next = nullptr;
		uint16_t Index = 0;
	};

	FDecalLib() = default;
	FDecalLib(const FDecalLib &) = delete;
	FDecalLib &operator=(const FDecalLib &) = delete;
	~FDecalLib();

	// Rebuilds the library from every DECALDEF lump and resolves the
	// decals that actor classes name.
	void ReadAllDecals();
	void ReadDecals(FScanner &sc);
	void Clear();

	// The template or group of that name; null for none and for a null name.
	FDecalBase *GetDecalByName(const char *name) const;
	const FDecalTemplate *GetDecalByNum(uint16_t num) const;
	// Adds a copy of the template under that name and number.
	void AddDecal(const char *name, uint16_t num, const FDecalTemplate &decal);
	// Adds the entry, taking it over, or replaces the one of its name.
	void AddDecal(FDecalBase *decal);
	// The translation index of the ramp from start to end, made when new.
	uint32_t GenerateTranslation(uint32_t start, uint32_t end);
	// How many entries the tree holds: no chain of groups without a
	// repeat is longer.
	size_t EntryCount() const { return NumEntries; }

	static void ReplaceDecalRef(FDecalBase *from, FDecalBase *to, FDecalBase *root);

private:
	static void DelTree(FDecalBase *root);
	static FDecalAnimator *FindAnimator(const char *name);

	uint16_t GetDecalID(FScanner &sc);
	void ParseDecal(FScanner &sc);
	void ParseDecalGroup(FScanner &sc);
	void ParseGenerator(FScanner &sc);
	void ParseFader(FScanner &sc);
	void ParseStretcher(FScanner &sc);
	void ParseSlider(FScanner &sc);
	void ParseColorchanger(FScanner &sc);
	void ParseCombiner(FScanner &sc);

	// Names in the order of the tree's comparison: case does not count.
	struct FNameLess
	{
		bool operator()(const char *a, const char *b) const;
	};

	FDecalBase *Root = nullptr;
	// Every entry's link in the tree (the root or its parent's child link),
	// by the entry's own name. The tree keeps the shape its definition
	// order gives, which a mod defining its decals in name order makes a
	// list as deep as it is long; this finds an entry, and the leaf where a
	// new name goes (beside its neighbours in name order), without walking
	// it.
	std::map<const char *, FDecalBase **, FNameLess> LinksByName;
	FTranslation *Translations = nullptr;
	size_t NumEntries = 0;
	// The entry of each number. Numbers are unique, so this finds what a
	// walk of the tree would, without walking it for every numbered
	// definition of a large library.
	std::vector<FDecalBase *> DecalsByNum = std::vector<FDecalBase *>(65536);
};

extern FDecalLib DecalLibrary;
// Every animator defined, oldest first; owned.
extern TDeletingArray<FDecalAnimator *> Animators;
// 256 bytes of palette remap per translation.
extern TArray<uint8_t> DecalTranslationTable;
