// The "dumpactors" listing of every class.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/info.h"
#include "objects_testing.h"
#include "playsim/actor.h"

namespace
{

// A test actor class whose class-level fields (editor number, spawn ID, game mask, source path)
// the tests set to control its line in the listing.
class ADumpedActor : public AActor
{
	DECLARE_CLASS(ADumpedActor, AActor)
};

IMPLEMENT_CLASS(ADumpedActor, false, false)

class DumpActorsTest : public ObjectTest
{
protected:
	static PClassActor *Dumped() { return static_cast<PClassActor *>(RUNTIME_CLASS(ADumpedActor)); }

	void TearDown() override
	{
		// The class object is shared by every test in the process, so each field goes back to the
		// value the first test expects, such as editor number -1 and an empty source.
		Dumped()->YelkEdNum = -1;
		Dumped()->SpawnID = 0;
		Dumped()->GameMask = 0;
		Dumped()->SourcePath = "";
		ObjectTest::TearDown();
	}

	// The printed lines, each with its line feed.
	static std::vector<std::string> Lines(const std::string &printed)
	{
		std::vector<std::string> lines;
		for (size_t at = 0; at < printed.size();)
		{
			size_t end = printed.find('\n', at);
			// A final line with no line feed keeps the rest of the text, so "a\nb" splits into
			// "a\n" and "b".
			end = end == std::string::npos ? printed.size() : end + 1;
			lines.push_back(printed.substr(at, end - at));
			at = end;
		}
		return lines;
	}

	// The line of the class of that name, after the two header lines.
	static std::string LineOf(const std::string &printed, const std::string &name)
	{
		std::vector<std::string> lines = Lines(printed);
		// Starting at 2 skips the count line and the column header; the header itself starts with
		// "Actor\t" and would otherwise match the name "Actor".
		for (size_t i = 2; i < lines.size(); i++)
		{
			// The name must be followed by a tab at the very start of the line, so a longer class
			// name that merely begins with it does not match.
			if (lines[i].rfind(name + "\t", 0) == 0)
				return lines[i];
		}
		return "";
	}
};

TEST_F(DumpActorsTest, ActorClassesAreDescribedByTheActorMetaclass)
{
	EXPECT_NE(exact_cast<PClassActor>(RUNTIME_CLASS(AActor)), nullptr);
	EXPECT_NE(exact_cast<PClassActor>(RUNTIME_CLASS(ADumpedActor)), nullptr);
	EXPECT_EQ(dyn_cast<PClassActor>(RUNTIME_CLASS(DThinker)), nullptr);
	// The top four bits of RegSizeAndMeta are 1 for both actor classes and 0 for the metaclass's
	// own registration.
	EXPECT_EQ(AActor::RegistrationInfo.RegSizeAndMeta >> 28, 1u);
	EXPECT_EQ(ADumpedActor::RegistrationInfo.RegSizeAndMeta >> 28, 1u);
	EXPECT_EQ(PClassActor::RegistrationInfo.RegSizeAndMeta >> 28, 0u);
	EXPECT_EQ(Dumped()->YelkEdNum, -1);
	EXPECT_EQ(RUNTIME_CLASS(ADumpedActor)->Parent, RUNTIME_CLASS(AActor));

	bool listed = false;
	for (PClassActor *cls : PClassActor::AllActorClasses)
		listed |= cls == Dumped();
	EXPECT_TRUE(listed);
}

TEST_F(DumpActorsTest, ListsEveryClassInTableOrder)
{
	Dumped()->YelkEdNum = 3004;
	Dumped()->SpawnID = 65535;
	// Only the low five bits pick the filter name: 0x2F & 0x1F = 15, printed as "15:NotQuon".
	Dumped()->GameMask = 0x2F;
	Dumped()->SourcePath = "actors/dumped.txt";

	std::string printed = RunCommand("dumpactors");
	std::string header = std::to_string(PClass::AllClasses.Size()) +
	                     " object class types total\nActor\tEd Num\tSpawnID\tFilter\tSource\n";
	EXPECT_EQ(printed.substr(0, header.size()), header);
	EXPECT_EQ(LineOf(printed, "DumpedActor"), "DumpedActor\t3004\t65535\t15:NotQuon\tactors/dumped.txt\n");
	EXPECT_EQ(LineOf(printed, "Actor"), "Actor\t-1\t0\t0:All\t\n");
	EXPECT_EQ(LineOf(printed, "Object"), "Object\tn/a\tn/a\tn/a\tEngine (not an actor type)\n");
	EXPECT_EQ(LineOf(printed, "Thinker"), "Thinker\tn/a\tn/a\tn/a\tEngine (not an actor type)\n");

	// One line per class, in the order of the class table.
	std::vector<std::string> lines = Lines(printed);
	// Two header lines, then exactly one line per entry of the class table.
	ASSERT_EQ(lines.size(), PClass::AllClasses.Size() + 2);
	for (unsigned i = 0; i < PClass::AllClasses.Size(); i++)
		EXPECT_EQ(lines[i + 2].rfind(std::string(PClass::AllClasses[i]->TypeIdent.GetChars()) + "\t", 0), 0u) << i;
}

TEST_F(DumpActorsTest, FilterNamesByTheLowFiveBits)
{
	// Masks 0 and 31 both print "All", and bits above the fifth are ignored: 0x20|2 prints as 2
	// and 0xE0|24 as 24.
	struct Case
	{
		uint8_t mask;
		const char *name;
	} cases[] = {
		{0, "0:All"}, {1, "1:Yelk"}, {6, "6:Sorle"}, {7, "7:KySorle"}, {15, "15:NotQuon"}, {16, "16:Quon"},
		{23, "23:NotCalvur"}, {27, "27:NotOrsek"}, {30, "30:NotYelk"}, {31, "31:All"}, {0x20 | 2, "2:Valtrin"},
		{0xE0 | 24, "24:CalvurQuon"},
	};
	for (const Case &c : cases)
	{
		Dumped()->GameMask = c.mask;
		std::string line = LineOf(RunCommand("dumpactors"), "DumpedActor");
		EXPECT_EQ(line, std::string("DumpedActor\t-1\t0\t") + c.name + "\t\n") << int(c.mask);
	}
}

TEST_F(DumpActorsTest, EditorNumberIsSignedAndSpawnIDUnsigned)
{
	// The listing prints -32768 as a signed number, while 40000 is printed as an unsigned value.
	Dumped()->YelkEdNum = -32768;
	Dumped()->SpawnID = 40000;
	EXPECT_EQ(LineOf(RunCommand("dumpactors"), "DumpedActor"), "DumpedActor\t-32768\t40000\t0:All\t\n");
}

} // namespace
