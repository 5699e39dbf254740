// The type table: lookup and filing, ownership, clearing, the metatypes of
// the named kinds, and the "typetable" listing.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "objects/typetable.h"
#include "objects/types.h"
#include "objects_testing.h"
#include "playsim/actor.h"

// A kind whose identity is two plain words, and which counts its
// deletions.
class PTestKind : public PType
{
	DECLARE_CLASS(PTestKind, PType)
public:
	explicit PTestKind(uintptr_t a = 0, uintptr_t b = 0) : A(a), B(b)
	{
		DescriptiveText.Format("TestKind<%d>", int(b));
	}
	~PTestKind() override { Deleted++; }

	bool IsMatch(uintptr_t id1, uintptr_t id2) const override { return id1 == A && id2 == B; }
	void GetTypeIDs(uintptr_t &id1, uintptr_t &id2) const override
	{
		id1 = A;
		id2 = B;
	}

	uintptr_t A, B;
	static inline int Deleted = 0;
};

// Another kind with the same identity rule, for the metatype tests.
class PTestKindB : public PTestKind
{
	DECLARE_CLASS(PTestKindB, PTestKind)
public:
	using PTestKind::PTestKind;
};

IMPLEMENT_CLASS(PTestKind, false, false)
IMPLEMENT_CLASS(PTestKindB, false, false)

namespace
{

class TypeTableTest : public ObjectTest
{
protected:
	void SetUp() override
	{
		ObjectTest::SetUp();
		Table = std::make_unique<FTypeTable>();
		PTestKind::Deleted = 0;
	}
	void TearDown() override
	{
		Table->Clear();
		ObjectTest::TearDown();
	}

	// Finds the kind's identity first, as every factory does, and files a
	// new descriptor when there is none.
	PTestKind *Intern(uintptr_t a, uintptr_t b, PClass *metatype = RUNTIME_CLASS(PTestKind))
	{
		size_t bucket;
		if (PType *found = Table->FindType(metatype, a, b, &bucket))
			return static_cast<PTestKind *>(found);
		auto *type = new PTestKind(a, b);
		Table->AddType(type, metatype, a, b, bucket);
		return type;
	}

	static std::vector<PType *> Chain(const FTypeTable &table, size_t bucket)
	{
		std::vector<PType *> chain;
		for (PType *type = table.TypeHash[bucket]; type != nullptr; type = type->NextInBucket)
			chain.push_back(type);
		return chain;
	}

	static std::string Dump(const FTypeTable &table)
	{
		testing::internal::CaptureStdout();
		DumpTypeTable(table);
		return testing::internal::GetCapturedStdout();
	}

	std::unique_ptr<FTypeTable> Table;
};

TEST_F(TypeTableTest, InterningGivesOneDescriptorPerIdentity)
{
	PTestKind *a = Intern(1, 2);
	EXPECT_EQ(Intern(1, 2), a);
	EXPECT_NE(Intern(1, 3), a);
	EXPECT_NE(Intern(2, 2), a);
	// Words that differ only in their upper halves are other identities.
	uintptr_t high = uintptr_t(1) << 36;
	EXPECT_NE(Intern(1 | high, 2), a);
	EXPECT_NE(Intern(1, 2 | high), a);
	EXPECT_EQ(Intern(1 | high, 2), Intern(1 | high, 2));
}

TEST_F(TypeTableTest, FindTypeReportsTheBucketAndFindsTheNewestFirst)
{
	size_t bucket = ~size_t(0);
	EXPECT_EQ(Table->FindType(RUNTIME_CLASS(PTestKind), 7, 8, &bucket), nullptr);
	ASSERT_LT(bucket, FTypeTable::HASH_SIZE);

	// Two descriptors of one identity: the later one hides the earlier.
	auto *older = new PTestKind(7, 8);
	Table->AddType(older, RUNTIME_CLASS(PTestKind), 7, 8, bucket);
	auto *newer = new PTestKind(7, 8);
	Table->AddType(newer, RUNTIME_CLASS(PTestKind), 7, 8, bucket);
	size_t again = ~size_t(0);
	EXPECT_EQ(Table->FindType(RUNTIME_CLASS(PTestKind), 7, 8, &again), newer);
	EXPECT_EQ(again, bucket);
	EXPECT_EQ(Chain(*Table, bucket), (std::vector<PType *>{newer, older}));
	// Without a place for the bucket.
	EXPECT_EQ(Table->FindType(RUNTIME_CLASS(PTestKind), 7, 8, nullptr), newer);
}

// At the size of the largest mods: every identity still finds its own
// descriptor, the newer of two descriptors of one identity still hides the
// older however much is filed after them, and the buckets hold everything
// in filing order, newest first.
TEST_F(TypeTableTest, LookupsStayExactInATableOfManyTypes)
{
	size_t bucket;
	ASSERT_EQ(Table->FindType(RUNTIME_CLASS(PTestKind), 5, 5, &bucket), nullptr);
	auto *older = new PTestKind(5, 5);
	Table->AddType(older, RUNTIME_CLASS(PTestKind), 5, 5, bucket);
	auto *newer = new PTestKind(5, 5);
	Table->AddType(newer, RUNTIME_CLASS(PTestKind), 5, 5, bucket);

	constexpr uintptr_t count = 20000;
	std::vector<PTestKind *> made;
	for (uintptr_t i = 0; i < count; i++)
		made.push_back(Intern(1000 + i % 13, i));
	for (uintptr_t i = 0; i < count; i++)
	{
		ASSERT_EQ(Table->FindType(RUNTIME_CLASS(PTestKind), 1000 + i % 13, i, nullptr), made[i]) << i;
		// The same words under another metatype are another identity.
		ASSERT_EQ(Table->FindType(RUNTIME_CLASS(PTestKindB), 1000 + i % 13, i, nullptr), nullptr) << i;
	}
	EXPECT_EQ(Table->FindType(RUNTIME_CLASS(PTestKind), 5, 5, nullptr), newer);
	EXPECT_EQ(Table->FindType(RUNTIME_CLASS(PTestKind), 1000, count, nullptr), nullptr);

	std::map<PType *, size_t> filed = {{older, 0}, {newer, 1}};
	for (uintptr_t i = 0; i < count; i++)
		filed[made[i]] = i + 2;
	size_t total = 0;
	for (size_t b = 0; b < FTypeTable::HASH_SIZE; b++)
	{
		std::vector<PType *> chain = Chain(*Table, b);
		total += chain.size();
		for (size_t k = 1; k < chain.size(); k++)
			ASSERT_GT(filed.at(chain[k - 1]), filed.at(chain[k])) << b;
	}
	EXPECT_EQ(total, count + 2);
	EXPECT_EQ(Chain(*Table, bucket).back(), older);
}

TEST_F(TypeTableTest, OnlyTheMetatypeTheTypeIsFiledUnderFindsIt)
{
	PTestKind *under = Intern(5, 6, RUNTIME_CLASS(PTestKind));
	EXPECT_EQ(under->TableMetatype, RUNTIME_CLASS(PTestKind));
	EXPECT_EQ(Table->FindType(RUNTIME_CLASS(PTestKindB), 5, 6, nullptr), nullptr);
	PTestKind *other = Intern(5, 6, RUNTIME_CLASS(PTestKindB));
	EXPECT_NE(other, under);
	EXPECT_EQ(other->TableMetatype, RUNTIME_CLASS(PTestKindB));
	EXPECT_EQ(Intern(5, 6, RUNTIME_CLASS(PTestKind)), under);
}

TEST_F(TypeTableTest, FiledTypesBelongToTheTable)
{
	auto *type = new PTestKind(3, 4);
	ASSERT_TRUE(InObjectList(type));
	size_t bucket;
	Table->FindType(RUNTIME_CLASS(PTestKind), 3, 4, &bucket);
	Table->AddType(type, RUNTIME_CLASS(PTestKind), 3, 4, bucket);
	EXPECT_TRUE(type->ObjFlags & ObjReleased);
	EXPECT_FALSE(InObjectList(type));
	EXPECT_FALSE(InGrayList(type));

	// Nothing refers to it, yet the collector leaves it alone.
	SettleCollector();
	EXPECT_EQ(PTestKind::Deleted, 0);
	EXPECT_EQ(Table->FindType(RUNTIME_CLASS(PTestKind), 3, 4, nullptr), type);
}

TEST_F(TypeTableTest, TypeAloneIsFiledUnderItsOwnClassAndIdentity)
{
	auto *type = new PTestKindB(11, 12);
	Table->AddType(type);
	EXPECT_EQ(type->TableMetatype, RUNTIME_CLASS(PTestKindB));
	EXPECT_TRUE(type->ObjFlags & ObjReleased);
	EXPECT_EQ(Table->FindType(RUNTIME_CLASS(PTestKindB), 11, 12, nullptr), type);
	// Not under its base kind's metatype.
	EXPECT_EQ(Table->FindType(RUNTIME_CLASS(PTestKind), 11, 12, nullptr), nullptr);

	// A kind without an identity is filed, but no lookup finds it.
	auto *number = new PInt;
	Table->AddType(number);
	EXPECT_EQ(number->TableMetatype, RUNTIME_CLASS(PInt));
	EXPECT_EQ(Table->FindType(RUNTIME_CLASS(PInt), 0, 0, nullptr), nullptr);
	size_t bucket;
	Table->FindType(RUNTIME_CLASS(PInt), 0, 0, &bucket);
	EXPECT_EQ(Table->TypeHash[bucket], number);
}

TEST_F(TypeTableTest, ClearDeletesEveryDescriptorAndEmptiesTheBuckets)
{
	for (uintptr_t i = 0; i < 3000; i++)
		Intern(i % 7, i);
	Table->Clear();
	EXPECT_EQ(PTestKind::Deleted, 3000);
	for (PType *head : Table->TypeHash)
		EXPECT_EQ(head, nullptr);
	// The table is usable again.
	PTestKind *again = Intern(1, 1);
	EXPECT_EQ(Intern(1, 1), again);
}

TEST_F(TypeTableTest, ClassStructAndNativeStructMayShareAName)
{
	FName name("TestNode");
	PClass *cls = RUNTIME_CLASS(DTestNode);
	EXPECT_EQ(cls->TableMetatype, RUNTIME_CLASS(PClass));
	EXPECT_EQ(TypeTable.FindType(RUNTIME_CLASS(PClass), 0, uintptr_t(name.GetIndex()), nullptr), cls);

	// Descriptors filed in the global table stay there for the rest of the
	// program, as every type does.
	PStruct *kinds[] = {new PStruct(name), new PNativeStruct(name)};
	for (PStruct *type : kinds)
		TypeTable.AddType(type);
	EXPECT_EQ(kinds[0]->TableMetatype, RUNTIME_CLASS(PStruct));
	EXPECT_EQ(kinds[1]->TableMetatype, RUNTIME_CLASS(PNativeStruct));
	EXPECT_EQ(TypeTable.FindType(RUNTIME_CLASS(PStruct), 0, uintptr_t(name.GetIndex()), nullptr), kinds[0]);
	EXPECT_EQ(TypeTable.FindType(RUNTIME_CLASS(PNativeStruct), 0, uintptr_t(name.GetIndex()), nullptr), kinds[1]);
	EXPECT_EQ(PClass::FindClass(name), cls);

	// Whatever its metaclass, a class is filed under the descriptor of PClass.
	PClass *actor = RUNTIME_CLASS(AActor);
	ASSERT_NE(actor, nullptr);
	EXPECT_NE(actor->GetClass(), RUNTIME_CLASS(PClass));
	EXPECT_EQ(actor->TableMetatype, RUNTIME_CLASS(PClass));
	EXPECT_EQ(PClass::FindClass("Actor"), actor);
}

TEST_F(TypeTableTest, EqualPrototypeListsHashAlike)
{
	PType *a = new PType, *b = new PType;
	TArray<PType *> args1, rets1, args2, rets2, swapped;
	args1.Push(a);
	args1.Push(b);
	rets1.Push(b);
	args2 = args1;
	rets2 = rets1;
	swapped.Push(b);
	swapped.Push(a);
	auto words = [](const TArray<PType *> &list) { return reinterpret_cast<uintptr_t>(&list); };

	PClass *proto = RUNTIME_CLASS(PPrototype);
	EXPECT_EQ(FTypeTable::Hash(proto, words(args1), words(rets1)), FTypeTable::Hash(proto, words(args2), words(rets2)));
	// The order of the arguments counts, and so does which list a type is in.
	EXPECT_NE(FTypeTable::Hash(proto, words(args1), words(rets1)), FTypeTable::Hash(proto, words(swapped), words(rets1)));
	EXPECT_NE(FTypeTable::Hash(proto, words(args1), words(rets1)), FTypeTable::Hash(proto, words(rets1), words(args1)));
	// Any other kind hashes the words themselves.
	PClass *other = RUNTIME_CLASS(PTestKind);
	EXPECT_NE(FTypeTable::Hash(other, words(args1), words(rets1)), FTypeTable::Hash(other, words(args2), words(rets2)));
}

TEST_F(TypeTableTest, ListingShowsEveryChainAndItsStatistics)
{
	// Identities for chains of 3, 2 and 1 descriptors in three buckets.
	std::map<size_t, std::vector<uintptr_t>> byBucket;
	for (uintptr_t b = 0; b < 100000; b++)
		byBucket[FTypeTable::Hash(RUNTIME_CLASS(PTestKind), 9, b) % FTypeTable::HASH_SIZE].push_back(b);
	std::vector<std::pair<size_t, std::vector<uintptr_t>>> chains;
	for (size_t want : {3u, 2u, 1u})
	{
		for (auto &[bucket, ids] : byBucket)
		{
			bool taken = false;
			for (auto &chain : chains)
				taken |= chain.first == bucket;
			if (!taken && ids.size() >= want)
			{
				chains.push_back({bucket, std::vector<uintptr_t>(ids.begin(), ids.begin() + want)});
				break;
			}
		}
	}
	ASSERT_EQ(chains.size(), 3u);
	for (auto &chain : chains)
	{
		for (uintptr_t b : chain.second)
			Intern(9, b);
	}

	std::string printed = Dump(*Table);
	// One line per bucket, the chain newest first.
	for (auto &[bucket, ids] : chains)
	{
		char head[16];
		snprintf(head, sizeof(head), "%4zu:", bucket);
		std::string line = std::string("\n") + head;
		for (size_t i = ids.size(); i-- > 0;)
			line += " -> TestKind<" + std::to_string(ids[i]) + ">";
		EXPECT_NE(("\n" + printed).find(line + "\n"), std::string::npos) << line;
	}
	EXPECT_EQ(printed.substr(0, 5), "   0:");
	EXPECT_NE(printed.find("\n1020:"), std::string::npos);

	const char *summary = "Used buckets: 3/1021 (0.29%) for 6 entries\n"
	                      "Min bucket size: 1\n"
	                      "Max bucket size: 3\n"
	                      "Avg bucket size: 2.00\n"
	                      "Buckets of len 0: 1018 (-1.00%)\n"
	                      "Buckets of len 1: 1 (33.33%)\n"
	                      "Buckets of len 2: 1 (33.33%)\n"
	                      "Buckets of len 3: 1 (33.33%)\n";
	ASSERT_GE(printed.size(), strlen(summary));
	EXPECT_EQ(printed.substr(printed.size() - strlen(summary)), summary);
}

TEST_F(TypeTableTest, ListingOfAnEmptyTablePrintsNanInsteadOfFailing)
{
	std::string printed = Dump(*Table);
	EXPECT_NE(printed.find("\n1020:\nUsed buckets: 0/1021 (0.00%) for 0 entries\n"
	                       "Min bucket size: 2147483647\n"
	                       "Max bucket size: 0\n"
	                       "Avg bucket size: "),
	    std::string::npos)
	    << printed.substr(printed.size() - 200);
	size_t avg = printed.find("Avg bucket size: ");
	ASSERT_NE(avg, std::string::npos);
	EXPECT_NE(printed.find("nan", avg), std::string::npos);
	const char *last = "Buckets of len 0: 1021 (-1.00%)\n";
	EXPECT_EQ(printed.substr(printed.size() - strlen(last)), last);
}

TEST_F(TypeTableTest, ChainsOfTenOrMoreAreLeftOutOfTheHistogram)
{
	size_t bucket;
	Table->FindType(RUNTIME_CLASS(PTestKind), 1, 1, &bucket);
	for (int i = 0; i < 10; i++)
		Table->AddType(new PTestKind(1, 1), RUNTIME_CLASS(PTestKind), 1, 1, bucket);
	std::string printed = Dump(*Table);
	const char *summary = "Used buckets: 1/1021 (0.10%) for 10 entries\n"
	                      "Min bucket size: 10\n"
	                      "Max bucket size: 10\n"
	                      "Avg bucket size: 10.00\n"
	                      "Buckets of len 0: 1020 (-1.00%)\n";
	EXPECT_EQ(printed.substr(printed.size() - strlen(summary)), summary);
}

TEST_F(TypeTableTest, CommandListsTheGlobalTable)
{
	int entries = 0;
	for (PType *head : TypeTable.TypeHash)
	{
		for (PType *type = head; type != nullptr; type = type->NextInBucket)
			entries++;
	}
	ASSERT_GT(entries, 0);
	std::string printed = RunCommand("typetable");
	EXPECT_NE(printed.find(" -> Class<TestNode>"), std::string::npos);
	EXPECT_NE(printed.find(" for " + std::to_string(entries) + " entries\n"), std::string::npos);
}

} // namespace
