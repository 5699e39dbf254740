// The script fields of saved objects: one "class:<name>" section per class
// of the ancestry, through the real object table, and what reading makes of
// damaged or foreign sections.

#include <gtest/gtest.h>

#include <string>

#include "objects/symbols.h"
#include "objects/types.h"
#include "objects/varflags.h"
#include "serializer_testing.h"
#include "support/developer_level.h"

namespace
{

// Reinterprets the bytes at the field's offset within the object as a T and returns a reference to
// them, so the tests can read and write script fields directly. The caller must pick the T that
// matches the field's type, since nothing here checks it.
template<class T>
T &At(DObject *obj, const PField *field)
{
	return *reinterpret_cast<T *>(reinterpret_cast<uint8_t *>(obj) + field->FieldOffset);
}

// The example family: B derives from A, which derives from a native class
// with no script fields; A declares health, B tag.
struct FExample
{
	PClass *A;
	PClass *B;
	PField *Health;
	PField *Tag;
};

// A fuller family, built the way the script compiler builds one: A holds a
// number, a text, a transient number, a dynamic array of objects, a struct
// holding such an array and a meta text; B adds a text and an object.
struct FFamily
{
	PClass *A;
	PClass *B;
	PStruct *Holder;
	PField *HolderList;
	PField *Health;
	PField *Name;
	PField *Scratch;
	PField *Items;
	PField *Nested;
	PField *Meta;
	PField *Label;
	PField *Target;
};

class ClassSerializeTest : public ObjectTest
{
protected:
	void SetUp() override
	{
		ObjectTest::SetUp();
		// StaticInit runs only while TypeSInt32 is still null, so the builtin types are built once
		// and not again for every case.
		if (TypeSInt32 == nullptr)
			PType::StaticInit();
	}

	// Each made again after a restart of the class system has taken it away.
	static FExample &Example()
	{
		static FExample example;
		// The cached family is reused only while the registry still finds this same descriptor
		// under "ExampleB". After a restart the lookup misses or returns another descriptor, and
		// every class and field is built again.
		if (example.B != nullptr && PClass::FindClass("ExampleB") == example.B)
			return example;
		example = [] {
			FExample e;
			e.A = RUNTIME_CLASS(DTestNode)->CreateDerivedClass("ExampleA", RUNTIME_CLASS(DTestNode)->Size);
			e.Health = e.A->AddField("health", TypeSInt32);
			e.A->InitializeDefaults();
			// The subclass is created with the parent's Size after health was added and the
			// parent's defaults were set up, so B's tag is laid out after A's fields.
			e.B = e.A->CreateDerivedClass("ExampleB", e.A->Size);
			e.Tag = e.B->AddField("tag", TypeString);
			e.B->InitializeDefaults();
			return e;
		}();
		return example;
	}

	static FFamily &Family()
	{
		static FFamily family;
		if (family.B != nullptr && PClass::FindClass("SaveB") == family.B)
			return family;
		family = [] {
			FFamily f;
			// One pointer-to-object type serves the two dynamic arrays and B's target field.
			PType *object = NewPointer(RUNTIME_CLASS(DObject));
			f.Holder = NewStruct("SaveHolder", nullptr);
			// count is added first; AFullObjectRoundTrips writes it through the start of the
			// struct's storage, so it must stay the struct's first field.
			f.Holder->AddField("count", TypeSInt32);
			f.HolderList = f.Holder->AddField("list", NewDynArray(object));

			f.A = RUNTIME_CLASS(DTestNode)->CreateDerivedClass("SaveA", RUNTIME_CLASS(DTestNode)->Size);
			f.Health = f.A->AddField("health", TypeSInt32);
			f.Name = f.A->AddField("name", TypeString);
			// Transient: the round trip expects no "scratch" key in the document and a zero after
			// reading.
			f.Scratch = f.A->AddField("scratch", TypeSInt32, VFLAG_Transient);
			f.Items = f.A->AddField("items", NewDynArray(object));
			f.Nested = f.A->AddField("holder", f.Holder);
			// Meta: like the transient field, the round trip expects it to be left out of the
			// written document.
			f.Meta = f.A->AddField("metatext", TypeString, VFLAG_Meta);
			f.A->InitializeDefaults();

			f.B = f.A->CreateDerivedClass("SaveB", f.A->Size);
			f.Label = f.B->AddField("label", TypeString);
			f.Target = f.B->AddField("target", object);
			f.B->InitializeDefaults();
			return f;
		}();
		return family;
	}
};

// A document whose "obj" refers to the first object of its table.
std::string SaveObject(DObject *obj)
{
	// The object goes into the document's "objects" table and "obj" holds its index, which is 0
	// for the one object, as the expected texts show.
	return WriteDocument([&](FSerializer &arc) { Serialize(arc, "obj", obj, static_cast<DObject **>(nullptr)); });
}

// Reads the document back; the restored object and the printed text.
struct FLoaded
{
	DObject *Object = nullptr;
	std::string Printed;
	int Errors = 0;
};

// ReadObjects restores the table before "obj" is read, so the index can be turned back into an
// object. The capture covers both steps. ErrorCount is copied and then cleared, because closing a
// reader with errors still counted raises an error, as AMissingClassTypeFailsTheWholeRead shows.
FLoaded LoadObject(const std::string &text)
{
	FLoaded out;
	FSerializer arc;
	EXPECT_TRUE(arc.OpenReader(text.data(), text.size())) << text;
	FPrintCapture capture;
	arc.ReadObjects(false);
	Serialize(arc, "obj", out.Object, static_cast<DObject **>(nullptr));
	out.Printed = capture.Text();
	out.Errors = arc.ErrorCount;
	arc.ErrorCount = 0;
	return out;
}

TEST_F(ClassSerializeTest, EachClassWritesItsOwnSectionRootFirst)
{
	FExample &e = Example();
	DObject *obj = e.B->CreateNew();
	At<int32_t>(obj, e.Health) = 100;
	At<FString>(obj, e.Tag) = "x";

	// A key is the field's name as the name table spells it: "Health" is one
	// of the engine's predefined names, and the first spelling stays.
	std::string text = SaveObject(obj);
	EXPECT_EQ(text, "{\"obj\":0,\"objects\":[{\"classtype\":\"ExampleB\",\"class:ExampleA\":{\"Health\":100},"
	                "\"class:ExampleB\":{\"tag\":\"x\"}}]}");

	FLoaded back = LoadObject(text);
	ASSERT_NE(back.Object, nullptr);
	// Reading builds a new instance of the class named by classtype rather than finding the saved
	// one.
	EXPECT_NE(back.Object, obj);
	EXPECT_EQ(back.Object->GetClass(), e.B);
	EXPECT_EQ(At<int32_t>(back.Object, e.Health), 100);
	EXPECT_STREQ(At<FString>(back.Object, e.Tag).GetChars(), "x");
	EXPECT_EQ(back.Printed, "");
	EXPECT_EQ(back.Errors, 0);

	// A class without fields of its own writes no section.
	DObject *a = e.A->CreateNew();
	EXPECT_EQ(SaveObject(a), "{\"obj\":0,\"objects\":[{\"classtype\":\"ExampleA\",\"class:ExampleA\":{\"Health\":0}}]}");
	DObject *native = RUNTIME_CLASS(DTestNode)->CreateNew();
	// A native class with no script fields writes only its classtype.
	EXPECT_EQ(SaveObject(native), "{\"obj\":0,\"objects\":[{\"classtype\":\"TestNode\"}]}");
	for (DObject *o : {obj, back.Object, a, native})
		o->Destroy();
}

TEST_F(ClassSerializeTest, AFullObjectRoundTrips)
{
	FFamily &f = Family();
	DObject *obj = f.B->CreateNew();
	auto *first = new DTestNode;
	auto *second = new DTestNode;
	auto *inner = new DTestNode;
	auto *target = new DTestNode;
	At<int32_t>(obj, f.Health) = -7;
	At<FString>(obj, f.Name) = "hero";
	At<int32_t>(obj, f.Scratch) = 55;
	At<TArray<DObject *>>(obj, f.Items).Push(first);
	At<TArray<DObject *>>(obj, f.Items).Push(second);
	// The holder struct is filled by raw offsets: count as an int32 at its start, and the list at
	// HolderList's offset inside the struct.
	auto &holder = At<uint8_t>(obj, f.Nested);
	*reinterpret_cast<int32_t *>(&holder) = 3;
	reinterpret_cast<TArray<DObject *> *>(&holder + f.HolderList->FieldOffset)->Push(inner);
	At<FString>(obj, f.Label) = "boss";
	At<DObject *>(obj, f.Target) = target;

	std::string text = SaveObject(obj);
	// Neither the transient nor the meta field is written as a key.
	EXPECT_EQ(text.find("scratch"), std::string::npos);
	EXPECT_EQ(text.find("metatext"), std::string::npos);

	FLoaded back = LoadObject(text);
	ASSERT_NE(back.Object, nullptr);
	EXPECT_EQ(back.Errors, 0);
	DObject *o = back.Object;
	EXPECT_EQ(At<int32_t>(o, f.Health), -7);
	EXPECT_STREQ(At<FString>(o, f.Name).GetChars(), "hero");
	EXPECT_EQ(At<int32_t>(o, f.Scratch), 0); // transient: never saved
	auto &items = At<TArray<DObject *>>(o, f.Items);
	ASSERT_EQ(items.Size(), 2u);
	for (DObject *item : items)
	{
		ASSERT_NE(item, nullptr);
		EXPECT_EQ(item->GetClass(), RUNTIME_CLASS(DTestNode));
		// Each item is a new object restored from the table, so neither original pointer comes
		// back.
		EXPECT_NE(item, first);
		EXPECT_NE(item, second);
	}
	EXPECT_NE(items[0], items[1]);
	auto &backholder = At<uint8_t>(o, f.Nested);
	EXPECT_EQ(*reinterpret_cast<int32_t *>(&backholder), 3);
	auto *backlist = reinterpret_cast<TArray<DObject *> *>(&backholder + f.HolderList->FieldOffset);
	ASSERT_EQ(backlist->Size(), 1u);
	EXPECT_EQ((*backlist)[0]->GetClass(), RUNTIME_CLASS(DTestNode));
	EXPECT_STREQ(At<FString>(o, f.Label).GetChars(), "boss");
	ASSERT_NE(At<DObject *>(o, f.Target), nullptr);
	EXPECT_NE(At<DObject *>(o, f.Target), target);

	// Saving the restored object gives the same document.
	EXPECT_EQ(SaveObject(o), text);
	// Nothing in this case is destroyed by hand; a full collection runs at the end instead.
	GC::FullGC();
}

TEST_F(ClassSerializeTest, DamagedAndForeignSectionsAreSkipped)
{
	FFamily &f = Family();
	Example(); // a class that is no ancestor of the family's
	// The messages the cases expect in Printed come out under this developer level.
	DeveloperLevel level(1);
	// health and label are the values expected after reading. Worked examples: in "not an
	// ancestor" both sections are refused, so health keeps its default 0. In "a float for an int"
	// 3.7 lands as 3. In "sections end at the first other key" the SaveB section after "other" is
	// never read, so label stays "".
	struct Case
	{
		const char *name;
		const char *sections; // after the object's "classtype"
		int health;
		const char *label;
		const char *printed;
	} cases[] = {
		{"in order", ",\"class:SaveA\":{\"health\":5},\"class:SaveB\":{\"label\":\"l\"}", 5, "l", ""},
		{"any order", ",\"class:SaveB\":{\"label\":\"l\"},\"class:SaveA\":{\"health\":5}", 5, "l", ""},
		{"unknown class", ",\"class:Nowhere\":{\"health\":9},\"class:SaveA\":{\"health\":5}", 5, "",
		    "Unknown superclass Nowhere of class SaveB\n"},
		{"not an ancestor", ",\"class:TestOther\":{\"health\":9},\"class:ExampleA\":{\"health\":8}", 0, "",
		    "Unknown superclass TestOther of class SaveB\nUnknown superclass ExampleA of class SaveB\n"},
		{"transient and meta fields named", ",\"class:SaveA\":{\"scratch\":4,\"metatext\":\"m\",\"health\":5}", 5, "",
		    "Symbol scratch in SaveA is not a serializable field\nSymbol metatext in SaveA is not a serializable "
		    "field\n"},
		{"a float for an int", ",\"class:SaveA\":{\"health\":3.7}", 3, "", ""},
		// A parent's field read through the child's section still lands.
		{"parent field in the child's section", ",\"class:SaveB\":{\"health\":6}", 6, "", ""},
		{"sections end at the first other key", ",\"class:SaveA\":{\"health\":5},\"other\":1,\"class:SaveB\":{\"label\":\"l\"}",
		    5, "", ""},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		// The sections of each case follow the classtype key inside the single saved object, and
		// "obj" points at index 0.
		std::string text = std::string("{\"obj\":0,\"objects\":[{\"classtype\":\"SaveB\"") + c.sections + "}]}";
		FLoaded back = LoadObject(text);
		ASSERT_NE(back.Object, nullptr);
		EXPECT_EQ(At<int32_t>(back.Object, f.Health), c.health);
		EXPECT_STREQ(At<FString>(back.Object, f.Label).GetChars(), c.label);
		EXPECT_EQ(back.Printed, c.printed);
		// None of these cases counts as an error. Unknown or foreign sections and fields that
		// cannot be serialized are skipped with a printed message only.
		EXPECT_EQ(back.Errors, 0);
		back.Object->Destroy();
	}
}

TEST_F(ClassSerializeTest, ReadAllFieldsNeedsTheClassTypeFirst)
{
	FFamily &f = Family();
	DeveloperLevel level(1);
	struct Case
	{
		const char *object;
		bool result;
		int errors;
		const char *printed;
	} cases[] = {
		{"{\"classtype\":\"SaveB\"}", true, 0, ""},
		{"{\"classtype\":\"SaveB\",\"class:SaveA\":{}}", true, 0, ""},
		{"{\"classtype\":\"SaveB\",\"class:SaveA\":{\"nothing\":1}}", false, 0,
		    "Cannot find field nothing in SaveA\n"},
		{"{\"classtype\":\"SaveB\",\"class:Nowhere\":{}}", false, 0, "Unknown superclass Nowhere of class SaveB\n"},
		{"{\"class:SaveA\":{\"health\":1},\"classtype\":\"SaveB\"}", false, 1,
		    "\034Gtrying to read user variables but got a non-object (first key is 'class:SaveA')\n"},
		{"{}", false, 1, "\034Gtrying to read user variables but got a non-object (first key is '(none)')\n"},
	};
	// ReadAllFields is called with the reader already inside "o". It returns false for an unknown
	// section or field. It counts an error only when classtype is not the first key, and an empty
	// object reports its first key as "(none)".
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.object);
		DObject *obj = f.B->CreateNew();
		std::string text = std::string("{\"o\":") + c.object + "}";
		FSerializer arc;
		ASSERT_TRUE(arc.OpenReader(text.data(), text.size()));
		ASSERT_TRUE(arc.BeginObject("o"));
		FPrintCapture capture;
		EXPECT_EQ(f.B->ReadAllFields(arc, obj), c.result);
		EXPECT_EQ(capture.Text(), c.printed);
		EXPECT_EQ(arc.ErrorCount, c.errors);
		// Health stays 0 in every case, including the one whose health 1 appears before classtype.
		EXPECT_EQ(At<int32_t>(obj, f.Health), 0);
		arc.ErrorCount = 0;
		obj->Destroy();
	}
}

TEST_F(ClassSerializeTest, AMissingClassTypeFailsTheWholeRead)
{
	Family();
	std::string text = "{\"obj\":0,\"objects\":[{\"class:SaveA\":{\"health\":1},\"classtype\":\"SaveB\"}]}";
	FSerializer arc;
	ASSERT_TRUE(arc.OpenReader(text.data(), text.size()));
	FPrintCapture capture;
	arc.ReadObjects(false);
	try
	{
		// ReadObjects counted the misplaced classtype as one error, and Close reports that count
		// by throwing CRecoverableError.
		arc.Close();
		ADD_FAILURE() << "no error";
	}
	catch (const CRecoverableError &err)
	{
		EXPECT_STREQ(err.GetMessage(), "1 errors parsing JSON");
	}
}

TEST_F(ClassSerializeTest, AClassValueIsAnObjectOfSections)
{
	FExample &e = Example();
	DObject *obj = e.B->CreateNew();
	At<int32_t>(obj, e.Health) = 4;
	// WriteValue writes only the per-class sections, with no classtype key.
	std::string text = WriteDocument([&](FSerializer &arc) { e.B->WriteValue(arc, "v", obj); });
	EXPECT_EQ(text, "{\"v\":{\"class:ExampleA\":{\"Health\":4},\"class:ExampleB\":{\"tag\":\"\"}}}");

	// With no "v", reading returns true and health keeps 4. With classtype first, health becomes
	// 9. Without classtype, reading returns false and health stays 4.
	struct Case
	{
		const char *doc;
		bool result;
		int health;
	} cases[] = {
		{"{}", true, 4}, // nothing saved: the fields stay
		{"{\"v\":{\"classtype\":\"ExampleB\",\"class:ExampleA\":{\"health\":9}}}", true, 9},
		{"{\"v\":{\"class:ExampleA\":{\"health\":9}}}", false, 4},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.doc);
		// Health is reset before each case so that an expected 4 means the read left it untouched.
		At<int32_t>(obj, e.Health) = 4;
		std::string doc = c.doc;
		FSerializer arc;
		ASSERT_TRUE(arc.OpenReader(doc.data(), doc.size()));
		FPrintCapture capture;
		EXPECT_EQ(e.B->ReadValue(arc, "v", obj), c.result);
		EXPECT_EQ(At<int32_t>(obj, e.Health), c.health);
		arc.ErrorCount = 0;
	}
	obj->Destroy();
}

} // namespace
