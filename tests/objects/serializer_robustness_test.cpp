// Damaged savegames: a real document, written by the engine's own code, is
// changed value by value (numbers made huge, negative, fractional or
// non-finite, kinds swapped, members dropped or doubled, the object table
// reordered) and read back. Reading must end in the serializer's own errors
// and leave the thinker lists sound; the sanitizers watch everything else.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "actors/states.h"
#include "core/cmdlib.h"
#include "core/m_alloc.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "mapspecials/po_man.h"
#include "objects/rapidjson_config.h"
#include "objects/symbols.h"
#include "objects/types.h"
#include "objects/types_internal.h"
#include "objects/varflags.h"
#include "player/p_conversation.h"
#include "playsim/actor.h"
#include "serializer_testing.h"
#include "sound/s_sound.h"
#include "swrenderer/view/r_interpolate.h"
#include "textures/textures.h"
#include "video/v_colormaps.h"
#include "video/v_font.h"

// One object that saves a value of every kind the value serializers know.
class DSerialEverything : public DObject
{
	DECLARE_CLASS(DSerialEverything, DObject)
	HAS_OBJECT_POINTERS
public:
	// CStr is an owned array, released with delete[].
	~DSerialEverything() override { delete[] CStr; }

	void Serialize(FSerializer &arc) override
	{
		// The base fields are serialized first, so they come before this class's members in the
		// document.
		Super::Serialize(arc);
		::Serialize(arc, "b", B, static_cast<bool *>(nullptr));
		::Serialize(arc, "i8", I8, static_cast<int8_t *>(nullptr));
		::Serialize(arc, "u8", U8, static_cast<uint8_t *>(nullptr));
		::Serialize(arc, "i16", I16, static_cast<int16_t *>(nullptr));
		::Serialize(arc, "u16", U16, static_cast<uint16_t *>(nullptr));
		::Serialize(arc, "i32", I32, static_cast<int32_t *>(nullptr));
		::Serialize(arc, "u32", U32, static_cast<uint32_t *>(nullptr));
		::Serialize(arc, "i64", I64, static_cast<int64_t *>(nullptr));
		::Serialize(arc, "u64", U64, static_cast<uint64_t *>(nullptr));
		::Serialize(arc, "d", D, static_cast<double *>(nullptr));
		::Serialize(arc, "f", F, static_cast<float *>(nullptr));
		::Serialize(arc, "name", Name, static_cast<FName *>(nullptr));
		::Serialize(arc, "str", Str, static_cast<FString *>(nullptr));
		// Reading may install a freshly allocated string. The old one is freed only when the
		// pointer changed, so a write, which leaves CStr as it is, never frees the live string.
		char *previous = CStr;
		::Serialize(arc, "cstr", CStr, static_cast<char **>(nullptr));
		if (CStr != previous)
			delete[] previous;
		::Serialize(arc, "sstr", SStr, static_cast<FString **>(nullptr));
		::Serialize(arc, "snd", Snd, static_cast<FSoundID *>(nullptr));
		::Serialize(arc, "font", Font, static_cast<FFont **>(nullptr));
		::Serialize(arc, "cls", Cls, static_cast<PClass **>(nullptr));
		::Serialize(arc, "acls", ACls, static_cast<PClassActor **>(nullptr));
		::Serialize(arc, "dlg", Dlg, static_cast<FCalvurDialogueNode **>(nullptr));
		::Serialize(arc, "state", State, static_cast<FState **>(nullptr));
		::Serialize(arc, "tex", Tex, static_cast<FTextureID *>(nullptr));
		::Serialize(arc, "cmap", CMap, static_cast<FDynamicColormap **>(nullptr));
		::Serialize(arc, "num", Num, static_cast<NumericValue *>(nullptr));
		::Serialize(arc, "vtx", Vtx, static_cast<vertex_t **>(nullptr));
		::Serialize(arc, "line", Line, static_cast<line_t **>(nullptr));
		::Serialize(arc, "side", Side, static_cast<side_t **>(nullptr));
		::Serialize(arc, "sec", Sec, static_cast<sector_t **>(nullptr));
		::Serialize(arc, "poly", Poly, static_cast<FPolyObj **>(nullptr));
		::Serialize(arc, "player", Player, static_cast<player_t **>(nullptr));
		::Serialize(arc, "v2", V2, static_cast<TVector2<double> *>(nullptr));
		::Serialize(arc, "v3", V3, static_cast<TVector3<double> *>(nullptr));
		::Serialize(arc, "ang", Ang, static_cast<TAngle<double> *>(nullptr));
		::Serialize(arc, "fixed", Fixed, static_cast<int(*)[4]>(nullptr));
		::Serialize(arc, "grow", Grow, static_cast<TArray<int> *>(nullptr));
		::Serialize(arc, "growstr", GrowStr, static_cast<TArray<FString> *>(nullptr));
		::Serialize(arc, "ref", Ref, static_cast<TGCPtr<DObject> *>(nullptr));
		::Serialize(arc, "thref", ThRef, static_cast<TGCPtr<DThinker> *>(nullptr));
		arc.ScriptNum("script", Script);
		arc.Args("args", Args, nullptr, 80);
		arc.Terrain("terrain", Terrain);
		arc.Sprite("sprite", Sprite, nullptr);
		// BeginObject fails when "sub" is absent or damaged. EndObject is called only when the
		// object was opened.
		if (arc.BeginObject("sub"))
		{
			::Serialize(arc, "x", I32, static_cast<int32_t *>(nullptr));
			arc.EndObject();
		}
	}

	bool B = true;
	int8_t I8 = -3;
	// U8, U16 and U32 start above the signed range of their width, I64 needs more than 32 bits,
	// and U64 has every bit set. Each reader therefore sees edge values.
	uint8_t U8 = 200;
	int16_t I16 = -3000;
	uint16_t U16 = 60000;
	int32_t I32 = -7;
	uint32_t U32 = 4000000000u;
	int64_t I64 = -(int64_t(1) << 40);
	uint64_t U64 = ~uint64_t(0);
	double D = 0.1;
	float F = 1.5f;
	FName Name = NAME_None;
	// The string carries a byte outside ASCII.
	FString Str = "text \xE9";
	char *CStr = nullptr;
	FString *SStr = nullptr;
	FSoundID Snd = FSoundID(0);
	FFont *Font = nullptr;
	PClass *Cls = nullptr;
	PClassActor *ACls = nullptr;
	FCalvurDialogueNode *Dlg = nullptr;
	FState *State = nullptr;
	FTextureID Tex;
	// Starts at NormalLight rather than null, so a colormap reference is written.
	FDynamicColormap *CMap = &NormalLight;
	NumericValue Num;
	vertex_t *Vtx = nullptr;
	line_t *Line = nullptr;
	side_t *Side = nullptr;
	sector_t *Sec = nullptr;
	FPolyObj *Poly = nullptr;
	player_t *Player = nullptr;
	TVector2<double> V2 = {1, 2};
	TVector3<double> V3 = {1, 2, 3};
	TAngle<double> Ang;
	int Fixed[4] = {1, 2, 3, 4};
	TArray<int> Grow;
	TArray<FString> GrowStr;
	TGCPtr<DObject> Ref;
	TGCPtr<DThinker> ThRef;
	int Script = -1;
	int Args[5] = {-2, 1, 2, 3, 4};
	int Terrain = 0;
	int Sprite = 0;
};

// Ref and ThRef are registered as collected pointers, so the referenced node and thinker stay
// alive while this object is reachable.
IMPLEMENT_CLASS(DSerialEverything, false, true)
IMPLEMENT_POINTERS_START(DSerialEverything)
IMPLEMENT_POINTER(Ref)
IMPLEMENT_POINTER(ThRef)
IMPLEMENT_POINTERS_END

namespace
{

class SerializerRobustnessTest : public ObjectTest
{
protected:
	void SetUp() override
	{
		ObjectTest::SetUp();
		// The built-in types are made only when missing. ScriptClass needs them for its fields.
		if (TypeSInt32 == nullptr)
			PType::StaticInit();
	}
	// An interpolation a document made links itself into the interpolator,
	// whose root keeps it; the level's end takes the list down.
	void TearDown() override
	{
		// Interpolations are cleared before the base teardown runs its collections.
		interpolator.ClearInterpolations();
		ObjectTest::TearDown();
	}

	// A script class family with a field of every savable kind, the way the
	// script compiler builds one.
	// Made again after a restart of the class system has taken it away.
	static PClass *ScriptClass()
	{
		static PClass *derived = nullptr;
		// The cached pointer is trusted only while FindClass still returns it. After a class
		// restart the family is built again from scratch.
		if (derived != nullptr && PClass::FindClass("RobustB") == derived)
			return derived;
		derived = [] {
			PType *object = NewPointer(RUNTIME_CLASS(DObject));
			PStruct *holder = NewStruct("RobustHolder", nullptr);
			holder->AddField("count", TypeSInt32);
			holder->AddField("list", NewDynArray(object));
			holder->AddField("names", NewDynArray(TypeString));
			holder->AddField("vec", TypeVector3);

			// RobustA starts at DTestNode's size, so its fields are appended after the native
			// members.
			PClass *base = RUNTIME_CLASS(DTestNode)->CreateDerivedClass("RobustA", RUNTIME_CLASS(DTestNode)->Size);
			struct Field
			{
				const char *name;
				PType *type;
			} fields[] = {
				{"i8", TypeSInt8}, {"u8", TypeUInt8}, {"i16", TypeSInt16}, {"u16", TypeUInt16},
				{"i32", TypeSInt32}, {"u32", TypeUInt32}, {"f32", TypeFloat32}, {"f64", TypeFloat64},
				{"flag", TypeBool}, {"label", TypeName}, {"snd", TypeSound}, {"str", TypeString},
				{"tex", TypeTextureID}, {"spr", TypeSpriteID}, {"st", TypeState}, {"tint", TypeColor},
				{"fixed", NewArray(TypeSInt32, 3)}, {"fixedstr", NewArray(TypeString, 2)},
				{"dynd", NewDynArray(TypeFloat64)}, {"dyni8", NewDynArray(TypeSInt8)},
				{"dyns", NewDynArray(TypeString)}, {"items", NewDynArray(object)}, {"holder", holder},
				{"holders", NewArray(holder, 2)}, {"cls", NewClassPointer(RUNTIME_CLASS(DObject))},
			};
			for (const Field &f : fields)
				base->AddField(f.name, f.type);
			// A transient field, which is left out of the saved state.
			base->AddField("scratch", TypeSInt32, VFLAG_Transient);
			// Defaults are initialized after every field is added, so the default block covers
			// them all. RobustB does the same below.
			base->InitializeDefaults();

			PClass *cls = base->CreateDerivedClass("RobustB", base->Size);
			cls->AddField("caption", TypeString);
			cls->AddField("target", object);
			cls->AddField("thinker", NewPointer(RUNTIME_CLASS(DThinker)));
			cls->InitializeDefaults();
			return cls;
		}();
		return derived;
	}

	template<class T>
	static T &FieldOf(DObject *obj, const char *name)
	{
		// The symbol search includes parents, so the fields of RobustA are found through a RobustB
		// object.
		auto *field = dyn_cast<PField>(obj->GetClass()->TypeSymbols.FindSymbol(FName(name), true));
		EXPECT_NE(field, nullptr) << name;
		return *reinterpret_cast<T *>(reinterpret_cast<uint8_t *>(obj) + field->FieldOffset);
	}

	template<class T>
	static void FillDynArray(DObject *obj, const char *name, std::initializer_list<T> values)
	{
		auto &header = FieldOf<FArrayHeader>(obj, name);
		// The block is allocated as raw memory. Placement new constructs each element, which
		// FString needs, and the header then records the block with its size and capacity both set
		// to count.
		auto *elements = static_cast<T *>(M_Malloc(values.size() * sizeof(T)));
		unsigned count = 0;
		for (const T &value : values)
			::new (&elements[count++]) T(value);
		header = {elements, count, count};
	}

	// Two thinkers in a cycle, a node, the object of every kind and two
	// script objects, with references across all of them, and the lists.
	static std::string Document()
	{
		auto *t1 = new DSerialThinker;
		auto *t2 = new DSerialThinker;
		// t1 and t2 refer to each other, so the reader has to resolve a reference to an object it
		// has not finished.
		t1->Other = t2;
		t2->Other = t1;
		t1->Value = 5;
		auto *node = new DSerialNode;
		node->Name = "node";
		node->Link = t1;
		auto *all = new DSerialEverything;
		all->Ref = node;
		all->ThRef = t2;
		all->Grow.Push(3);
		all->Grow.Push(-4);
		all->GrowStr.Push("a\xE4");
		all->Name = FName("Zork");
		all->CStr = copystring("owned");
		// b is a RobustB and a is its parent class, RobustA. b's target, items and thinker fields
		// point at a, node and t1.
		DObject *b = ScriptClass()->CreateNew();
		DObject *a = ScriptClass()->Parent->CreateNew();
		FieldOf<FString>(b, "caption") = "caption";
		FieldOf<FString>(b, "str") = "s";
		FieldOf<DObject *>(b, "target") = a;
		FieldOf<DObject *>(b, "thinker") = t1;
		FillDynArray<double>(b, "dynd", {1, 2, 3});
		FillDynArray<DObject *>(b, "items", {a, node});
		FillDynArray<FString>(b, "dyns", {FString("one"), FString("two")});

		std::string text = WriteDocument([&](FSerializer &arc) {
			DObject *root = b;
			// Written in the order root, all, list, thinkers. ReadDocument reads the same keys in
			// the same order.
			Serialize(arc, "root", root, static_cast<DObject **>(nullptr));
			Serialize(arc, "all", all, static_cast<DSerialEverything **>(nullptr));
			TArray<DObject *> list;
			list.Push(node);
			list.Push(t1);
			// A null entry, so the array of references includes an empty slot.
			list.Push(nullptr);
			Serialize(arc, "list", list, static_cast<TArray<DObject *> *>(nullptr));
			DThinker::SerializeThinkers(arc, false);
		});
		// After writing, every object is destroyed and the collector is settled. Each read
		// therefore starts from an empty world, and the text is all that remains.
		for (DObject *obj : {b, a, static_cast<DObject *>(all), static_cast<DObject *>(node)})
			obj->Destroy();
		DThinker::DestroyAllThinkers();
		SettleCollector();
		return text;
	}
};

// Reads the document as a level load would; the number of errors Close
// raised (0 or 1), or -1 when the text is no document.
int ReadDocument(const std::string &text)
{
	FSerializer arc;
	if (!arc.OpenReader(text.data(), text.size()))
		return -1;
	try
	{
		// The object table is read first, so the references that follow resolve against it.
		arc.ReadObjects(false);
		DObject *root = nullptr;
		Serialize(arc, "root", root, static_cast<DObject **>(nullptr));
		DSerialEverything *all = nullptr;
		Serialize(arc, "all", all, static_cast<DSerialEverything **>(nullptr));
		TArray<DObject *> list;
		Serialize(arc, "list", list, static_cast<TArray<DObject *> *>(nullptr));
		DThinker::SerializeThinkers(arc, false);
		// Close can raise the recoverable error. Any error caught here is counted once, so a read
		// yields 1, while a clean read yields 0.
		arc.Close();
	}
	catch (CRecoverableError &)
	{
		return 1;
	}
	return 0;
}

// Every member of every thinker list is a live thinker.
void ExpectSoundThinkerLists()
{
	// The walk covers every stat from 0 through MAX_STATNUM inclusive, for both the ticking and
	// the fresh lists.
	for (int stat = 0; stat <= MAX_STATNUM; stat++)
	{
		for (const FThinkerList *list : {&DThinker::Thinkers[stat], &DThinker::FreshThinkers[stat]})
		{
			for (DThinker *thinker : ListOf(*list))
			{
				ASSERT_TRUE(thinker->IsKindOf(RUNTIME_CLASS(DThinker)));
				// Neither a destroyed thinker nor a list sentinel may appear as a member.
				ASSERT_FALSE(thinker->ObjFlags & (ObjDestroyed | ObjSentinel));
			}
		}
	}
}

// A value of another kind, or at the edge of its own.
void Replace(rapidjson::Value &value, std::mt19937 &rng, rapidjson::Document::AllocatorType &alloc)
{
	// There are 24 cases: edge integers, huge and non-finite doubles, strings including invalid
	// UTF-8, other JSON kinds, small indices and class names. The default case replaces the value
	// with an object that names RobustA as its class.
	switch (rng() % 24)
	{
	case 0: value.SetInt(-1); break;
	case 1: value.SetInt(0); break;
	case 2: value.SetInt(INT32_MAX); break;
	case 3: value.SetInt(INT32_MIN); break;
	case 4: value.SetUint(UINT32_MAX); break;
	case 5: value.SetInt64(INT64_MIN); break;
	case 6: value.SetUint64(UINT64_MAX); break;
	case 7: value.SetDouble(1e300); break;
	case 8: value.SetDouble(-1e300); break;
	case 9: value.SetDouble(std::nan("")); break;
	case 10: value.SetDouble(INFINITY); break;
	case 11: value.SetDouble(-2.5); break;
	case 12: value.SetString("x", alloc); break;
	case 13: value.SetString("\xC3\xA9\xF0\x9F\x98\x80\xFF\xC2", alloc); break;
	case 14: value.SetString("", alloc); break;
	case 15: value.SetNull(); break;
	case 16: value.SetBool(true); break;
	case 17: value.SetObject(); break;
	case 18: value.SetArray(); break;
	// A small index from 0 through 7.
	case 19: value.SetInt(int(rng() % 8)); break;
	case 20: value.SetString("SerialThinker", alloc); break;
	case 21: value.SetString("RobustB", alloc); break;
	case 22: value.SetString("Thinker", alloc); break;
	default:
	{
		rapidjson::Value object(rapidjson::kObjectType);
		object.AddMember("classtype", rapidjson::Value("RobustA", alloc), alloc);
		value = object;
		break;
	}
	}
}

void Collect(rapidjson::Value &value, std::vector<rapidjson::Value *> &out)
{
	// Collects in preorder, starting with the value passed in, which in Mutate is the document
	// root. The pointers are valid only until the tree changes, so Mutate collects again for each
	// change.
	out.push_back(&value);
	if (value.IsObject())
	{
		for (auto &member : value.GetObject())
			Collect(member.value, out);
	}
	else if (value.IsArray())
	{
		for (auto &element : value.GetArray())
			Collect(element, out);
	}
}

void Mutate(rapidjson::Document &doc, std::mt19937 &rng)
{
	auto &alloc = doc.GetAllocator();
	// Between one and four changes per document.
	for (int n = 1 + int(rng() % 4); n > 0; n--)
	{
		std::vector<rapidjson::Value *> values;
		Collect(doc, values);
		// Any value may be chosen, including the document root, with each value equally likely.
		rapidjson::Value &value = *values[rng() % values.size()];
		switch (rng() % 8)
		{
		case 0:
			// Object references and indices are numbers: another index,
			// or the weapons' -1.
			if (value.IsInt())
				value.SetInt(int(rng() % 9) - 1);
			break;
		case 1:
		case 2:
		case 3:
			// The root is never replaced, so the text stays a JSON object.
			if (&value != &doc)
				Replace(value, rng, alloc);
			break;
		case 4:
			if (value.IsObject() && value.MemberCount() > 0)
				value.EraseMember(value.MemberBegin() + rng() % value.MemberCount());
			break;
		case 5:
			// A second member of an existing name, after the first.
			if (value.IsObject() && value.MemberCount() > 0)
			{
				// The name is copied through the allocator because AddMember takes it over. The
				// new member then shares its name with an existing one.
				rapidjson::Value name((value.MemberBegin() + rng() % value.MemberCount())->name, alloc);
				rapidjson::Value added;
				Replace(added, rng, alloc);
				value.AddMember(name, added, alloc);
			}
			break;
		case 6:
			// Reorders the object table, the thinker lists and the arrays.
			if (value.IsArray() && value.Size() > 1)
				value[rng() % value.Size()].Swap(value[rng() % value.Size()]);
			break;
		default:
			// Another element: a copy of one there, or an index.
			if (value.IsArray() && value.Size() > 0 && rng() % 2)
			{
				// A deep copy is made through the allocator because PushBack moves from its
				// argument.
				rapidjson::Value copy(value[rng() % value.Size()], alloc);
				value.PushBack(copy, alloc);
			}
			else if (value.IsArray())
			{
				value.PushBack(rapidjson::Value(int(rng() % 9) - 1), alloc);
			}
			break;
		}
	}
}

std::string Text(rapidjson::Document &doc)
{
	rapidjson::StringBuffer buffer;
	rapidjson::Writer<rapidjson::StringBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>, rapidjson::CrtAllocator,
	    rapidjson::kWriteNanAndInfFlag>
	    writer(buffer);
	doc.Accept(writer);
	return std::string(buffer.GetString(), buffer.GetSize());
}

TEST_F(SerializerRobustnessTest, TheUndamagedDocumentReadsWithoutErrors)
{
	std::string text = Document();
	FPrintCapture capture;
	EXPECT_EQ(ReadDocument(text), 0);
	EXPECT_EQ(capture.Text(), "");
	ExpectSoundThinkerLists();
	EXPECT_EQ(ListOf(DThinker::FreshThinkers[STAT_DEFAULT]).size(), 2u);
}

TEST_F(SerializerRobustnessTest, DamagedDocumentsFailOnlyWithTheSerializersErrors)
{
	const std::string original = Document();
	// A fixed seed makes every run mutate the same way. SCOPED_TRACE shows the text of the case
	// that failed.
	std::mt19937 rng(20240611);
	int failed = 0;
	for (int i = 0; i < 1500; i++)
	{
		rapidjson::Document doc;
		// Parsed again in each round, so the changes never pile up across iterations.
		doc.Parse<JSON_PARSE_FLAGS>(original.data(), original.size());
		ASSERT_FALSE(doc.HasParseError());
		Mutate(doc, rng);
		std::string text = Text(doc);
		SCOPED_TRACE(text);
		{
			FPrintCapture capture;
			int result = ReadDocument(text);
			// Every mutated text must still open as a document, so -1 fails at once.
			ASSERT_GE(result, 0);
			failed += result;
		}
		ExpectSoundThinkerLists();
		// Each round clears the thinkers and settles the collector, so the next read starts empty.
		DThinker::DestroyAllThinkers();
		SettleCollector();
	}
	// The damage is seen, not read as data.
	EXPECT_GT(failed, 500);
}

// A savegame names the classes it wants made: whatever class it names,
// creating, filling and dropping the object is safe.
TEST_F(SerializerRobustnessTest, AnyClassNamedByTheTableIsSafeToMake)
{
	// The table as the engine's start leaves it, with the script family:
	// classes other cases shaped by hand to show a fault are no part of it.
	RestartClassesAndTypes();
	// After the restart the script family is gone, and ScriptClass builds it again.
	ScriptClass();
	std::vector<std::string> names;
	// The names are gathered before any reading, so the loop below does not walk AllClasses while
	// a read runs.
	for (PClass *cls : PClass::AllClasses)
		names.push_back(cls->TypeIdent.GetChars());
	for (const std::string &name : names)
	{
		SCOPED_TRACE(name);
		// Three variants: the class name alone, thinker-style members with a class section named
		// after the class itself, and unrelated members with a huge position.
		const std::string members[] = {
			"",
			",\"justspawned\":256,\"class:" + name + "\":{}",
			",\"a\":0,\"b\":[1,2],\"flags\":-1,\"pos\":[1e300,0,0]",
		};
		for (const std::string &extra : members)
		{
			// "thinkers":[[0]] lists object 0 as a thinker, whatever class the table names.
			std::string text = "{\"x\":0,\"thinkers\":[[0]],\"objects\":[{\"classtype\":\"" + name + "\"" + extra + "}]}";
			FPrintCapture capture;
			// The result is ignored; only the soundness of the lists afterwards is checked.
			ReadDocument(text);
			ExpectSoundThinkerLists();
			DThinker::DestroyAllThinkers();
			SettleCollector();
		}
	}
}

} // namespace
