// Namespaces, their life in the collector, and the symbol clean-up after
// compiling.

#include <gtest/gtest.h>

#include <string>

#include "console/g_state.h"
#include "objects/namespaces.h"
#include "objects/typetable.h"
#include "objects_testing.h"

namespace
{

class NamespaceTest : public ObjectTest
{
protected:
	void TearDown() override
	{
		Manager.ReleaseSymbols();
		ObjectTest::TearDown();
	}

	// Not a collector root: namespaces made here live only while the test
	// keeps them from the collector.
	FNamespaceManager Manager;
};

TEST_F(NamespaceTest, ParentIsTheLatestNamespaceOfAnEarlierOrTheSameFile)
{
	struct Case
	{
		int file;
		int parent; // index in creation order, -1 for none
	} cases[] = {
		{0, -1},
		{2, 0},
		{5, 1},
		{3, 1}, // after 0, 2 and 5: the namespace of file 2
		{4, 3},
		{2, 1},
		{-1, -1},
		{9, 6}, // the latest, searched from the end
	};
	std::vector<PNamespace *> made;
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.file);
		PNamespace *ns = Manager.NewNamespace(c.file);
		PNamespace *parent = c.parent < 0 ? nullptr : made[c.parent];
		EXPECT_EQ(ns->FileIndex, c.file);
		EXPECT_EQ(ns->ParentNamespace, parent);
		EXPECT_EQ(ns->NamespaceSymbols.ParentTable, parent != nullptr ? &parent->NamespaceSymbols : nullptr);
		made.push_back(ns);
	}
	ASSERT_EQ(Manager.NamespaceList.Size(), made.size());
	for (size_t i = 0; i < made.size(); i++)
		EXPECT_EQ(Manager.NamespaceList[i], made[i]);

	// Names resolve through the chain of files.
	auto *sym = new PSymbolConstNumeric(FName("Limit"), nullptr, 1);
	made[1]->NamespaceSymbols.AddSymbol(sym);
	EXPECT_EQ(made[3]->NamespaceSymbols.FindSymbol(FName("Limit"), true), sym);
	EXPECT_EQ(made[2]->NamespaceSymbols.FindSymbol(FName("Limit"), true), sym);
	EXPECT_EQ(made[0]->NamespaceSymbols.FindSymbol(FName("Limit"), true), nullptr);
}

TEST_F(NamespaceTest, ListedNamespacesAndTheirParentsSurviveCollection)
{
	// The global manager is a root: its namespaces survive, and so does the
	// parent of a listed namespace that is not listed itself.
	auto *parent = new PNamespace(1);
	auto *listed = new PNamespace(2, parent);
	Namespaces.NamespaceList.Push(listed);
	auto *loose = new PNamespace(3);
	PNamespace *unrooted = Manager.NewNamespace(4);

	SettleCollector();
	EXPECT_TRUE(InObjectList(listed));
	EXPECT_TRUE(InObjectList(parent));
	EXPECT_FALSE(InObjectList(loose));
	EXPECT_FALSE(InObjectList(unrooted));
	Manager.NamespaceList.Clear();

	Namespaces.NamespaceList.Pop();
	SettleCollector();
	EXPECT_FALSE(InObjectList(listed));
	EXPECT_FALSE(InObjectList(parent));
}

TEST_F(NamespaceTest, ReleaseDeletesTheSymbolsAndForgetsTheNamespaces)
{
	Manager.RootNamespace = Manager.NewNamespace(0);
	PNamespace *file = Manager.NewNamespace(1);
	for (int i = 0; i < 5; i++)
		Manager.RootNamespace->NamespaceSymbols.AddSymbol(new PSymbol(FName(("Root" + std::to_string(i)).c_str())));
	file->NamespaceSymbols.AddSymbol(new PSymbol(FName("FileOnly")));

	EXPECT_EQ(Manager.RemoveSymbols(), 6);
	EXPECT_EQ(file->NamespaceSymbols.Entries.CountUsed(), 0u);
	EXPECT_EQ(Manager.NamespaceList.Size(), 2u);
	EXPECT_EQ(Manager.RemoveSymbols(), 0);

	file->NamespaceSymbols.AddSymbol(new PSymbol(FName("Again")));
	Manager.ReleaseSymbols();
	EXPECT_EQ(file->NamespaceSymbols.Entries.CountUsed(), 0u);
	EXPECT_EQ(Manager.RootNamespace, nullptr);
	EXPECT_EQ(Manager.NamespaceList.Size(), 0u);
	// The namespaces are left to the collector.
	EXPECT_TRUE(InObjectList(file));
	SettleCollector();
	EXPECT_FALSE(InObjectList(file));
}

TEST_F(NamespaceTest, StartUpMadeTheRootNamespace)
{
	ASSERT_NE(Namespaces.RootNamespace, nullptr);
	EXPECT_EQ(Namespaces.RootNamespace->FileIndex, 0);
	EXPECT_EQ(Namespaces.RootNamespace->ParentNamespace, nullptr);
	ASSERT_GE(Namespaces.NamespaceList.Size(), 1u);
	EXPECT_EQ(Namespaces.NamespaceList[0], Namespaces.RootNamespace);
	EXPECT_FALSE(Namespaces.RootNamespace->ObjFlags & ObjReleased);
}

//===========================================================================
// The clean-up after compiling
//===========================================================================

class RemoveUnusedSymbolsTest : public ObjectTest
{
protected:
	void SetUp() override
	{
		ObjectTest::SetUp();
		// Only the symbols of the native classes and of the case itself.
		RestartClasses();
		SavedDeveloper = developer;
	}
	void TearDown() override
	{
		developer = SavedDeveloper;
		ObjectTest::TearDown();
	}

	static std::string Run()
	{
		testing::internal::CaptureStdout();
		RemoveUnusedSymbols();
		return testing::internal::GetCapturedStdout();
	}

	int SavedDeveloper = 0;
};

TEST_F(RemoveUnusedSymbolsTest, ClassesKeepTheirFieldsAndFunctionsOnly)
{
	PClass *cls = RUNTIME_CLASS(DTestNode);
	PSymbolTable &members = cls->TypeSymbols;
	auto *field = new PField;
	field->Ident = FName("Health");
	members.AddSymbol(field);
	auto *func = new PFunction(cls, FName("Heal"));
	members.AddSymbol(func);
	members.AddSymbol(new PSymbolConstNumeric(FName("MaxHealth"), nullptr, 100));
	members.AddSymbol(new PSymbolType(FName("HealthType"), nullptr));
	members.AddSymbol(new PSymbolConstString(FName("Motto"), "keep going"));
	// Enough constants that removals move entries about in the node array.
	for (int i = 0; i < 60; i++)
		members.AddSymbol(new PSymbolConstNumeric(FName(("Const" + std::to_string(i)).c_str()), nullptr, i));

	// A script struct, and a type that is no struct: only struct-like types
	// are cleaned.
	auto *record = new PStruct(FName("CleanupRecord"));
	auto *recordField = new PField;
	recordField->Ident = FName("Value");
	record->TypeSymbols.AddSymbol(recordField);
	record->TypeSymbols.AddSymbol(new PSymbolConstNumeric(FName("Size"), nullptr, 4));
	TypeTable.AddType(record);
	auto *number = new PInt;
	number->TypeSymbols.AddSymbol(new PSymbolConstNumeric(FName("Max"), nullptr, 127));
	TypeTable.AddType(number);

	for (const char *name : {"Global1", "Global2", "Global3"})
		Namespaces.RootNamespace->NamespaceSymbols.AddSymbol(new PSymbol(FName(name)));

	developer = 4;
	std::string printed = Run();
	// 3 namespace symbols, 63 class members and 1 struct member.
	EXPECT_EQ(printed, "67 symbols removed after compilation\n");

	EXPECT_EQ(members.FindSymbol(FName("Health"), false), field);
	EXPECT_EQ(members.FindSymbol(FName("Heal"), false), func);
	EXPECT_EQ(members.Entries.CountUsed(), 2u);
	for (const char *name : {"MaxHealth", "HealthType", "Motto", "Const0", "Const59"})
		EXPECT_EQ(members.FindSymbol(FName(name), false), nullptr) << name;
	// A subclass still finds them through its parent table.
	EXPECT_EQ(RUNTIME_CLASS(DTestNodeA)->TypeSymbols.FindSymbol(FName("Health"), true), field);

	EXPECT_EQ(record->TypeSymbols.FindSymbol(FName("Value"), false), recordField);
	EXPECT_EQ(record->TypeSymbols.FindSymbol(FName("Size"), false), nullptr);
	EXPECT_NE(number->TypeSymbols.FindSymbol(FName("Max"), false), nullptr);
	EXPECT_EQ(Namespaces.RootNamespace->NamespaceSymbols.Entries.CountUsed(), 0u);

	// Below developer level 4 the count is not shown; nothing is left to
	// remove anyway.
	developer = 3;
	EXPECT_EQ(Run(), "");
	developer = 4;
	EXPECT_EQ(Run(), "0 symbols removed after compilation\n");

	members.ReleaseSymbols();
}

} // namespace
