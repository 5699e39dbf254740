/*
 * Exercises the JSON serializer end to end: opening as writer or reader, containers and keys,
 * 8-bit to UTF-8 text conversion, compressed output, the object table that turns object pointers
 * into indices, and saving and restoring the thinker lists. Most tests either write a document
 * through WriteDocument or open one through OpenReader or OpenDocument. They then read values back
 * through the typed Serialize overloads and compare them, or compare the exact JSON text.
 * OpenDocument must run ReadObjects, since references read after it without that call being fatal.
 * Tests that provoke errors capture the printed text with FPrintCapture and reset ErrorCount after
 * checking it. Fatal misuse is checked in death tests expecting exit code 255.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gameflow/g_game.h"
#include "objects/deferredcommands.h"
#include "objects/rapidjson_config.h"
#include "playsim/actor.h"
#include "serializer_testing.h"

namespace
{

// Fixture over ObjectTest whose only addition is clearing save_full before the base teardown, so a
// test that switches on full-save mode cannot leave it on for later tests, even when it fails
// midway.
class SerializerTest : public ObjectTest
{
protected:
	void TearDown() override
	{
		save_full = false;
		ObjectTest::TearDown();
	}
};

//===========================================================================
// Opening and closing
//===========================================================================

TEST_F(SerializerTest, OpeningAndClosingFollowTheModes)
{
	// One serializer goes through closed, writing and reading states in turn. While either mode is
	// open, both OpenWriter and OpenReader return false. Close on a closed serializer does
	// nothing, even twice in a row.
	const char text[] = "{\"a\":1}";
	FSerializer arc;
	EXPECT_FALSE(arc.isReading());
	EXPECT_FALSE(arc.isWriting());
	arc.Close(); // closed: nothing at all

	ASSERT_TRUE(arc.OpenWriter(false));
	EXPECT_TRUE(arc.isWriting());
	EXPECT_FALSE(arc.isReading());
	EXPECT_FALSE(arc.OpenWriter(true));
	EXPECT_FALSE(arc.OpenReader(text, strlen(text)));
	arc.Close();
	EXPECT_FALSE(arc.isWriting());

	ASSERT_TRUE(arc.OpenReader(text, strlen(text)));
	EXPECT_TRUE(arc.isReading());
	EXPECT_FALSE(arc.isWriting());
	EXPECT_FALSE(arc.OpenReader(text, strlen(text)));
	EXPECT_FALSE(arc.OpenWriter(false));
	arc.Close();
	EXPECT_FALSE(arc.isReading());
	arc.Close();
}

TEST_F(SerializerTest, OpenReaderRefusesWhatIsNoJsonObject)
{
	// Each string nests 100000 arrays. The cases require this depth to be accepted under an object
	// key, but refused as the root and refused when the brackets are never closed.
	std::string deep = "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
	std::string deepRoot = std::string(100000, '[') + std::string(100000, ']');
	std::string unbalanced = "{\"a\":" + std::string(100000, '[');
	struct Case
	{
		const char *name;
		std::string text;
		bool opens;
	} cases[] = {
		{"object", "{\"k\":1}", true},
		{"byte-order mark", "\xEF\xBB\xBF{\"k\":1}", true},
		{"whitespace around", " \n{\"k\":1}\n ", true},
		{"deep nesting inside an object", deep, true},
		{"truncated", "{\"k\":1", false},
		{"garbage", "not json", false},
		{"empty", "", false},
		{"array root", "[1,2,3]", false},
		{"number root", "5", false},
		{"deep nesting at the root", deepRoot, false},
		{"deep unbalanced nesting", unbalanced, false},
		{"trailing text", "{\"k\":1} x", false},
	};
	// For every case the result of OpenReader and isReading must agree. A document that opened
	// with a "k" key must also yield k = 1, which shows the byte-order mark and surrounding
	// whitespace were stepped over.
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		FSerializer arc;
		EXPECT_EQ(arc.OpenReader(c.text.data(), c.text.size()), c.opens);
		EXPECT_EQ(arc.isReading(), c.opens);
		if (c.opens && c.text.find("\"k\"") != std::string::npos)
		{
			int k = 0;
			// The typed null fourth argument only selects the int overload of Serialize; the same
			// pattern recurs for every value type below.
			Serialize(arc, "k", k, static_cast<int *>(nullptr));
			EXPECT_EQ(k, 1);
		}
	}
}

TEST_F(SerializerTest, OpenReaderTakesTheGivenLengthOnly)
{
	// The text need not end with a zero; bytes past the length are not read.
	const char text[] = "{\"k\":7}{\"k\":8}";
	FSerializer arc;
	// Length 7 covers exactly {"k":7}. Reading the second object would be trailing text, which the
	// case table shows makes the open fail, so k = 7 proves the reader stopped at the length.
	ASSERT_TRUE(arc.OpenReader(text, 7));
	int k = 0;
	Serialize(arc, "k", k, static_cast<int *>(nullptr));
	EXPECT_EQ(k, 7);
}

TEST_F(SerializerTest, CompressedInputIsCheckedAndExpanded)
{
	FSerializer writer;
	writer.OpenWriter(false);
	FString big;
	// Two hundred copies of a nine-character phrase give 1800 characters repetitive enough that
	// the writer deflates them, which the ZipMethod check of 8 requires.
	for (int i = 0; i < 200; i++)
		big.AppendFormat("value %d, ", i % 10);
	writer.AddString("text", big.GetChars());
	FCompressedBuffer packed = writer.GetCompressedOutput();
	writer.Close();
	ASSERT_EQ(packed.ZipMethod, 8);

	{
		FSerializer arc;
		// The pointer overload of OpenReader inflates the payload, and the text must come back as
		// the same 1800 characters.
		ASSERT_TRUE(arc.OpenReader(&packed));
		FString text;
		Serialize(arc, "text", text, static_cast<FString *>(nullptr));
		EXPECT_EQ(text, big);
	}

	char stored[] = "{\"k\":3}";
	// ZipMethod 0 marks the payload as stored text, read as it is without inflating.
	FCompressedBuffer plain = {7, 7, 0, 0, 0, stored};
	{
		FSerializer arc;
		ASSERT_TRUE(arc.OpenReader(&plain));
		int k = 0;
		Serialize(arc, "k", k, static_cast<int *>(nullptr));
		EXPECT_EQ(k, 3);
	}
	// A damaged zip may claim more stored text than the member holds: only
	// the bytes that are there are read (exactly sized, so that a read past
	// them is caught).
	{
		std::unique_ptr<char[]> exact(new char[7]);
		memcpy(exact.get(), stored, 7);
		// The claimed 7 + 64 = 71 bytes sit against a heap block of exactly 7, so a memory checker
		// would flag any read past the real data.
		FCompressedBuffer overstated = {7 + 64, 7, 0, 0, 0, exact.get()};
		FSerializer arc;
		ASSERT_TRUE(arc.OpenReader(&overstated));
		int k = 0;
		Serialize(arc, "k", k, static_cast<int *>(nullptr));
		EXPECT_EQ(k, 3);
	}
	// The deflate limit leaves room for the best ratio the writer reaches.
	{
		FSerializer dense;
		dense.OpenWriter(false);
		// One mebibyte of blanks compresses at well over 500 to 1. A reader limit on expansion
		// that was too tight would refuse this buffer even though the writer itself produced it.
		std::string blanks(1 << 20, ' ');
		dense.AddString("blanks", blanks.c_str());
		FCompressedBuffer squeezed = dense.GetCompressedOutput();
		dense.Close();
		ASSERT_EQ(squeezed.ZipMethod, 8);
		EXPECT_GT(squeezed.UnpackedSize / squeezed.PackedSize, 500u);
		FSerializer arc;
		EXPECT_TRUE(arc.OpenReader(&squeezed));
		FString back;
		Serialize(arc, "blanks", back, static_cast<FString *>(nullptr));
		EXPECT_EQ(back.Len(), blanks.size());
		// GetCompressedOutput hands over a heap payload that the caller frees with delete[]; every
		// test taking one does so.
		delete[] squeezed.Payload;
	}

	// Overwriting every third byte with 0xFF spoils the deflate stream; each other variant below
	// changes a single field of the good buffer.
	std::vector<char> damaged(packed.Payload, packed.Payload + packed.PackedSize);
	for (size_t i = 0; i < damaged.size(); i += 3)
		damaged[i] = char(0xFF);
	FCompressedBuffer broken = packed;
	broken.Payload = damaged.data();
	FCompressedBuffer empty = packed;
	// A zero uncompressed size is refused even though the payload itself is intact.
	empty.UnpackedSize = 0;
	FCompressedBuffer nodata = packed;
	nodata.Payload = nullptr;
	// More than deflate can expand its data to: refused before a buffer of
	// that size is claimed.
	FCompressedBuffer overclaimed = packed;
	overclaimed.UnpackedSize = 0xFFFFFFF0u;
	// A stored member whose data ends inside the text.
	std::unique_ptr<char[]> cut(new char[4]);
	memcpy(cut.get(), "{\"k\"", 4);
	// It claims 7 bytes but carries only the 4 bytes {"k", so the text ends inside the first
	// member.
	FCompressedBuffer shortstored = {7, 4, 0, 0, 0, cut.get()};
	struct Case
	{
		const char *name;
		FCompressedBuffer *buffer;
	} refused[] = {{"damaged deflate data", &broken}, {"no uncompressed size", &empty}, {"no data", &nodata},
	    {"size beyond what deflate can hold", &overclaimed}, {"stored data shorter than its size", &shortstored}};
	// Each refused buffer must leave the serializer closed; the capture keeps the printed
	// complaints out of the test output.
	for (const Case &c : refused)
	{
		SCOPED_TRACE(c.name);
		FPrintCapture capture;
		FSerializer arc;
		EXPECT_FALSE(arc.OpenReader(c.buffer));
		EXPECT_FALSE(arc.isReading());
	}

	FSerializer open;
	open.OpenWriter(false);
	// A serializer already open for writing refuses even a valid compressed buffer.
	EXPECT_FALSE(open.OpenReader(&packed));
	delete[] packed.Payload;
}

TEST_F(SerializerTest, CloseRaisesReadingErrorsAsARecoverableError)
{
	const char text[] = "{\"flag\":5}";
	FSerializer arc;
	ASSERT_TRUE(arc.OpenReader(text, strlen(text)));
	bool flag = false;
	{
		FPrintCapture capture;
		// A number is not a bool, so reading 5 into flag prints a complaint and counts one error.
		Serialize(arc, "flag", flag, static_cast<bool *>(nullptr));
	}
	EXPECT_EQ(arc.ErrorCount, 1);
	try
	{
		// Close turns a nonzero ErrorCount into a CRecoverableError carrying the count. It has
		// already closed the serializer when it raises, as the isReading check after the catch
		// shows.
		arc.Close();
		ADD_FAILURE() << "Close did not raise the error";
	}
	catch (CRecoverableError &err)
	{
		EXPECT_STREQ(err.GetMessage(), "1 errors parsing JSON");
	}
	EXPECT_FALSE(arc.isReading());
	arc.Close(); // nothing left to close, nothing raised
}

TEST_F(SerializerTest, DestroyingASerializerNeverRaises)
{
	const char text[] = "{\"flag\":5}";
	FPrintCapture capture;
	{
		FSerializer arc;
		ASSERT_TRUE(arc.OpenReader(text, strlen(text)));
		bool flag = false;
		// This is the same reading error, but the serializer is left to its destructor with
		// ErrorCount at 1. The test passes simply by leaving the block without an exception.
		Serialize(arc, "flag", flag, static_cast<bool *>(nullptr));
		EXPECT_EQ(arc.ErrorCount, 1);
	}
	SUCCEED();
}

TEST_F(SerializerTest, OpeningResetsTheErrorCount)
{
	FSerializer arc;
	// Both OpenWriter and OpenReader zero ErrorCount, so a count from an earlier document never
	// carries over.
	arc.ErrorCount = 4;
	ASSERT_TRUE(arc.OpenWriter(false));
	EXPECT_EQ(arc.ErrorCount, 0);
	arc.Close();
	arc.ErrorCount = 4;
	ASSERT_TRUE(arc.OpenReader("{}", 2));
	EXPECT_EQ(arc.ErrorCount, 0);
}

//===========================================================================
// Containers and keys
//===========================================================================

TEST_F(SerializerTest, ContainersOfTheWrongKindAreCountedErrors)
{
	const char text[] = "{\"obj\":{\"x\":1},\"arr\":[1,2],\"num\":3}";
	struct Case
	{
		const char *key;
		bool object;
		bool result;
		const char *printed;
	} cases[] = {
		{"obj", true, true, ""},
		{"arr", false, true, ""},
		{"arr", true, false, "\034GObject expected for 'arr'\n"},
		{"num", true, false, "\034GObject expected for 'num'\n"},
		{"obj", false, false, "\034GArray expected for 'obj'\n"},
		{"num", false, false, "\034GArray expected for 'num'\n"},
		{"missing", true, false, ""},
		{"missing", false, false, ""},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(std::string(c.key) + (c.object ? " object" : " array"));
		FSerializer arc;
		ASSERT_TRUE(arc.OpenReader(text, strlen(text)));
		FPrintCapture capture;
		bool result = c.object ? arc.BeginObject(c.key) : arc.BeginArray(c.key);
		EXPECT_EQ(result, c.result);
		EXPECT_EQ(capture.Text(), c.printed);
		// Only the cases that print a message count an error. A container of the wrong kind fails
		// with one error, while a missing key fails silently with none.
		EXPECT_EQ(arc.ErrorCount, *c.printed != 0 ? 1 : 0);
		arc.ErrorCount = 0;
	}
}

TEST_F(SerializerTest, ArraySizeAndGetSize)
{
	const char text[] = "{\"top\":[1,2,3],\"inner\":{\"top\":[1],\"list\":[4,5]},\"num\":1}";
	FSerializer arc;
	ASSERT_TRUE(arc.OpenReader(text, strlen(text)));
	// ArraySize answers 0 whenever the current container is an object, and also for a writer.
	EXPECT_EQ(arc.ArraySize(), 0u); // the top level is an object
	EXPECT_EQ(arc.GetSize("top"), 3);
	EXPECT_EQ(arc.GetSize("num"), -1);
	EXPECT_EQ(arc.GetSize("missing"), -1);
	ASSERT_TRUE(arc.BeginObject("inner"));
	// Always the top-level object, not the current container.
	EXPECT_EQ(arc.GetSize("top"), 3);
	// list exists only inside inner. The top-level lookup of GetSize finds nothing and returns -1,
	// even with the cursor inside inner.
	EXPECT_EQ(arc.GetSize("list"), -1);
	ASSERT_TRUE(arc.BeginArray("list"));
	EXPECT_EQ(arc.ArraySize(), 2u);
	arc.EndArray();
	arc.EndObject();

	FSerializer writer;
	writer.OpenWriter(false);
	EXPECT_EQ(writer.GetSize("top"), -1);
	EXPECT_EQ(writer.ArraySize(), 0u);
}

TEST_F(SerializerTest, GetKeyWalksMembersInDocumentOrder)
{
	const char text[] = "{\"walk\":{\"zeta\":1,\"alpha\":2,\"mid\":3},\"arr\":[1]}";
	FSerializer arc;
	ASSERT_TRUE(arc.OpenReader(text, strlen(text)));
	ASSERT_TRUE(arc.BeginObject("walk"));
	std::vector<std::string> keys;
	std::vector<int> values;
	// GetKey yields each member name of the current object in turn, and a following read with a
	// null key takes that member's value. It returns null once the members run out, and also on
	// arrays and writers.
	while (const char *key = arc.GetKey())
	{
		keys.push_back(key);
		int value = 0;
		Serialize(arc, nullptr, value, static_cast<int *>(nullptr));
		values.push_back(value);
	}
	// Document order is kept: zeta comes before alpha, not sorted.
	EXPECT_EQ(keys, (std::vector<std::string>{"zeta", "alpha", "mid"}));
	EXPECT_EQ(values, (std::vector<int>{1, 2, 3}));
	EXPECT_EQ(arc.GetKey(), nullptr);
	arc.EndObject();

	ASSERT_TRUE(arc.BeginArray("arr"));
	EXPECT_EQ(arc.GetKey(), nullptr); // not an object
	arc.EndArray();

	FSerializer writer;
	writer.OpenWriter(false);
	EXPECT_EQ(writer.GetKey(), nullptr);
}

TEST_F(SerializerTest, KeyLookupTakesTheFirstExactMatch)
{
	// Duplicate keys: the first wins; case matters; in arrays keys are
	// ignored and elements come in order until they run out.
	const char text[] = "{\"k\":1,\"k\":2,\"K\":3,\"kk\":4,\"arr\":[10,20]}";
	FSerializer arc;
	ASSERT_TRUE(arc.OpenReader(text, strlen(text)));
	int k = 0, upper = 0, kk = 0, absent = 99;
	// The duplicate "k" reads 1 from its first occurrence, "K" differs only in case, and "kk" is
	// matched whole. "absent" is missing, so it keeps 99 and counts no error.
	Serialize(arc, "k", k, static_cast<int *>(nullptr));
	Serialize(arc, "K", upper, static_cast<int *>(nullptr));
	Serialize(arc, "kk", kk, static_cast<int *>(nullptr));
	Serialize(arc, "absent", absent, static_cast<int *>(nullptr));
	EXPECT_EQ(k, 1);
	EXPECT_EQ(upper, 3);
	EXPECT_EQ(kk, 4);
	EXPECT_EQ(absent, 99);

	ASSERT_TRUE(arc.BeginArray("arr"));
	int a = 0, b = 0, c = 77;
	// Inside the array each read takes the next element whatever key is passed. The third finds
	// none left and leaves c at 77, still with no error counted.
	Serialize(arc, "whatever", a, static_cast<int *>(nullptr));
	Serialize(arc, nullptr, b, static_cast<int *>(nullptr));
	Serialize(arc, "more", c, static_cast<int *>(nullptr));
	EXPECT_EQ(a, 10);
	EXPECT_EQ(b, 20);
	EXPECT_EQ(c, 77);
	arc.EndArray();
	EXPECT_EQ(arc.ErrorCount, 0);
}

TEST_F(SerializerTest, CanSkipOnlyWhenWritingInsideAnObject)
{
	FSerializer arc;
	// canSkip is true only for a writer whose current container is an object, the root or a nested
	// one. It is false when closed, inside an array, or reading.
	EXPECT_FALSE(arc.canSkip());
	arc.OpenWriter(false);
	EXPECT_TRUE(arc.canSkip());
	arc.BeginArray("a");
	EXPECT_FALSE(arc.canSkip());
	arc.BeginObject(nullptr);
	EXPECT_TRUE(arc.canSkip());
	arc.EndObject();
	arc.EndArray();
	arc.Close();

	ASSERT_TRUE(arc.OpenReader("{\"o\":{}}", 8));
	EXPECT_FALSE(arc.canSkip());
	arc.BeginObject("o");
	EXPECT_FALSE(arc.canSkip());
}

TEST_F(SerializerTest, KeysInsideArraysAreIgnoredWhenWriting)
{
	// Keys given for values and for containers inside an array are dropped, so the compact text
	// shows bare elements.
	std::string text = WriteDocument([](FSerializer &arc) {
		arc.BeginArray("list");
		int one = 1, two = 2;
		Serialize(arc, "ignored", one, static_cast<int *>(nullptr));
		Serialize(arc, nullptr, two, static_cast<int *>(nullptr));
		arc.BeginObject("alsoignored");
		arc.EndObject();
		arc.BeginArray(nullptr);
		arc.EndArray();
		arc.EndArray();
	});
	EXPECT_EQ(text, "{\"list\":[1,2,{},[]]}");
}

TEST_F(SerializerTest, WriterMisuseIsFatal)
{
	struct Case
	{
		const char *name;
		void (*misuse)(FSerializer &);
		const char *message;
	} cases[] = {
		{"EndObject in an array",
		    [](FSerializer &arc) {
			    arc.BeginArray("a");
			    arc.EndObject();
		    },
		    "EndObject call not inside an object"},
		{"EndArray in an object",
		    [](FSerializer &arc) {
			    arc.BeginObject("o");
			    arc.EndArray();
		    },
		    "EndArray call not inside an array"},
		{"EndObject with nothing open",
		    [](FSerializer &arc) {
			    arc.EndObject();
			    arc.EndObject();
		    },
		    "EndObject call not inside an object"},
		{"EndArray with nothing open",
		    [](FSerializer &arc) {
			    // The first EndObject closes the root, leaving nothing open for EndArray.
			    arc.EndObject();
			    arc.EndArray();
		    },
		    "EndArray call not inside an array"},
		{"value without a key in an object",
		    [](FSerializer &arc) {
			    int x = 1;
			    Serialize(arc, nullptr, x, static_cast<int *>(nullptr));
		    },
		    "missing element name"},
		{"container without a key in an object", [](FSerializer &arc) { arc.BeginObject(nullptr); },
		    "missing element name"},
		{"write after the document is complete",
		    [](FSerializer &arc) {
			    // GetCompressedOutput completes the root object, so a later keyed write has no
			    // open object and fails like a value without a key.
			    FCompressedBuffer done = arc.GetCompressedOutput();
			    delete[] done.Payload;
			    int x = 1;
			    Serialize(arc, "late", x, static_cast<int *>(nullptr));
		    },
		    "missing element name"},
		{"EndArray after the document is complete",
		    [](FSerializer &arc) {
			    FCompressedBuffer done = arc.GetCompressedOutput();
			    delete[] done.Payload;
			    arc.EndArray();
		    },
		    "EndArray call not inside an array"},
	};
	// Each misuse runs in a gtest death-test child process. It must exit with code 255 and print
	// text matching the message, which gtest treats as a regular expression.
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		EXPECT_EXIT(
		    {
			    FSerializer arc;
			    arc.OpenWriter(false);
			    c.misuse(arc);
			    exit(0);
		    },
		    testing::ExitedWithCode(255), c.message);
	}
}

TEST_F(SerializerTest, JsonLibraryMisuseIsFatal)
{
	// Calling GetInt on a string value breaks the JSON library's precondition, and the process
	// ends with the given prefix instead of returning a number.
	EXPECT_EXIT(
	    {
		    rapidjson::Value text("not a number");
		    printf("%d\n", text.GetInt());
		    exit(0);
	    },
	    testing::ExitedWithCode(255), "JSON library misuse: ");
}

//===========================================================================
// Text conversion
//===========================================================================

TEST_F(SerializerTest, EightBitTextIsWrittenAsUtf8)
{
	std::string text = WriteDocument([](FSerializer &arc) {
		arc.AddString("plain", "abc");
		// Each byte above 0x7F is one Latin-1 code point and becomes two UTF-8 bytes. For example,
		// 0xE9 gives 0xC0 | (0xE9 >> 6) = 0xC3 and 0x80 | (0xE9 & 0x3F) = 0xA9, as the expected
		// text shows.
		arc.AddString("high", "caf\xE9 \xFF\x80");
		FString name = "\xC0\xC1";
		Serialize(arc, "fstring", name, static_cast<FString *>(nullptr));
		arc.AddString("key\xE9", "x"); // keys pass unchanged
	});
	EXPECT_EQ(text, "{\"plain\":\"abc\",\"high\":\"caf\xC3\xA9 \xC3\xBF\xC2\x80\",\"fstring\":\"\xC3\x80\xC3\x81\","
	                "\"key\xE9\":\"x\"}");
}

TEST_F(SerializerTest, Utf8IsReadBackAsEightBitText)
{
	// Code points up to U+00FF read back as one byte each, and anything else becomes '?'. Three-
	// and four-byte sequences and a truncated tail each give a single '?', while \xC0\x80 gives
	// two, the lead byte and the stray continuation byte each counted alone.
	struct Case
	{
		const char *name;
		const char *json;
		const char *text;
	} cases[] = {
		{"ascii", "abc", "abc"},
		{"two-byte Latin-1", "caf\xC3\xA9\xC3\xBF\xC2\x80", "caf\xE9\xFF\x80"},
		{"two-byte above U+00FF", "a\xC4\x80z", "a?z"},
		{"three-byte sequence skipped whole", "a\xE2\x82\xACz", "a?z"},
		{"four-byte sequence skipped whole", "a\xF0\x9F\x98\x80z", "a?z"},
		{"invalid lead byte", "a\xFFz", "a?z"},
		{"stray continuation byte", "a\x80z", "a?z"},
		{"overlong lead byte", "a\xC0\x80z", "a??z"},
		{"truncated sequence", "a\xE2\x82", "a?"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		std::string doc = std::string("{\"t\":\"") + c.json + "\"}";
		FSerializer arc;
		ASSERT_TRUE(arc.OpenReader(doc.data(), doc.size()));
		FString value;
		Serialize(arc, "t", value, static_cast<FString *>(nullptr));
		EXPECT_EQ(std::string(value.GetChars()), c.text);
	}
}

TEST_F(SerializerTest, StringPtrPointsIntoTheSharedConversionBuffer)
{
	std::string text = WriteDocument([](FSerializer &arc) {
		const char *a = "caf\xE9";
		const char *none = nullptr;
		// StringPtr writes the 8-bit text as UTF-8, and a null pointer as JSON null.
		arc.StringPtr("a", a);
		arc.StringPtr("none", none);
	});
	EXPECT_EQ(text, "{\"a\":\"caf\xC3\xA9\",\"none\":null}");

	std::string doc = "{\"a\":\"caf\xC3\xA9\",\"b\":\"second\",\"n\":5,\"none\":null}";
	FSerializer arc;
	ASSERT_TRUE(arc.OpenReader(doc.data(), doc.size()));
	const char *a = nullptr, *b = nullptr, *n = "keep", *none = "keep", *absent = "keep";
	// On read the pointer is set into a conversion buffer owned by the serializer, not into memory
	// the caller owns.
	arc.StringPtr("a", a);
	EXPECT_STREQ(a, "caf\xE9");
	arc.StringPtr("b", b);
	EXPECT_STREQ(b, "second");
	// Valid until the next conversion only: the same buffer is reused.
	EXPECT_EQ(a, b);
	// A number or a JSON null sets the pointer to null, while a missing key leaves "keep" in
	// place.
	arc.StringPtr("n", n);
	arc.StringPtr("none", none);
	arc.StringPtr("absent", absent);
	EXPECT_EQ(n, nullptr);
	EXPECT_EQ(none, nullptr);
	EXPECT_STREQ(absent, "keep");
}

//===========================================================================
// Output
//===========================================================================

TEST_F(SerializerTest, FreshWriterStoresTheEmptyObject)
{
	FSerializer arc;
	arc.OpenWriter(false);
	FCompressedBuffer buffer = arc.GetCompressedOutput();
	// A document this small is stored, not deflated. Both sizes are the two bytes of {}, and
	// Checksum is their zlib CRC-32.
	EXPECT_EQ(buffer.UnpackedSize, 2u);
	EXPECT_EQ(buffer.PackedSize, 2u);
	EXPECT_EQ(buffer.ZipMethod, 0);
	EXPECT_EQ(buffer.ZipFlags, 0);
	EXPECT_EQ(buffer.Checksum, uint32_t(crc32(0, reinterpret_cast<const Bytef *>("{}"), 2)));
	ASSERT_NE(buffer.Payload, nullptr);
	// Comparing three bytes also checks the terminating zero after {} in the payload.
	EXPECT_EQ(memcmp(buffer.Payload, "{}", 3), 0);
	delete[] buffer.Payload;
}

TEST_F(SerializerTest, ReaderGivesAnEmptyCompressedBuffer)
{
	FSerializer arc;
	ASSERT_TRUE(arc.OpenReader("{}", 2));
	FCompressedBuffer buffer = arc.GetCompressedOutput();
	// A reader has no output, so every field is zero and Payload is null; there is nothing to
	// free.
	EXPECT_EQ(buffer.UnpackedSize, 0u);
	EXPECT_EQ(buffer.PackedSize, 0u);
	EXPECT_EQ(buffer.ZipMethod, 0);
	EXPECT_EQ(buffer.ZipFlags, 0);
	EXPECT_EQ(buffer.Checksum, 0u);
	EXPECT_EQ(buffer.Payload, nullptr);
}

TEST_F(SerializerTest, LargeDocumentsAreRawDeflated)
{
	FSerializer arc;
	// OpenWriter(true) selects the indented text that the head and tail strings below expect.
	arc.OpenWriter(true);
	arc.BeginArray("numbers");
	for (int i = 0; i < 5000; i++)
		Serialize(arc, nullptr, i, static_cast<int *>(nullptr));
	arc.EndArray();
	FCompressedBuffer buffer = arc.GetCompressedOutput();
	EXPECT_EQ(buffer.ZipMethod, 8);
	EXPECT_EQ(buffer.ZipFlags, 0);
	EXPECT_LT(buffer.PackedSize, buffer.UnpackedSize);
	// Unpack inflates the payload. Its length must equal UnpackedSize and its CRC-32 must equal
	// the stored Checksum.
	std::string text = Unpack(buffer);
	EXPECT_EQ(text.size(), buffer.UnpackedSize);
	EXPECT_EQ(buffer.Checksum, uint32_t(crc32(0, reinterpret_cast<const Bytef *>(text.data()), uInt(text.size()))));
	std::string head = "{\n    \"numbers\": [\n        0,\n        1,\n";
	std::string tail = "        4999\n    ]\n}";
	EXPECT_EQ(text.substr(0, head.size()), head);
	EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
	delete[] buffer.Payload;
}

TEST_F(SerializerTest, PrettyTextIndentsByFourBlanks)
{
	// The trailing true asks WriteDocument for indented output; an empty array stays on one line
	// as [].
	std::string text = WriteDocument(
	    [](FSerializer &arc) {
		    int a = 1;
		    Serialize(arc, "a", a, static_cast<int *>(nullptr));
		    arc.BeginArray("empty");
		    arc.EndArray();
		    arc.BeginObject("o");
		    bool b = true;
		    Serialize(arc, "b", b, static_cast<bool *>(nullptr));
		    arc.BeginArray("list");
		    double d = 1.5;
		    Serialize(arc, nullptr, d, static_cast<double *>(nullptr));
		    arc.AddString(nullptr, "s");
		    arc.EndArray();
		    arc.EndObject();
	    },
	    true);
	EXPECT_EQ(text, "{\n"
	                "    \"a\": 1,\n"
	                "    \"empty\": [],\n"
	                "    \"o\": {\n"
	                "        \"b\": true,\n"
	                "        \"list\": [\n"
	                "            1.5,\n"
	                "            \"s\"\n"
	                "        ]\n"
	                "    }\n"
	                "}");
}

//===========================================================================
// The object table
//===========================================================================

TEST_F(SerializerTest, GoldenCompactTextOfAJustSpawnedThinker)
{
	struct Case
	{
		const char *name;
		bool ticked;
		bool full;
		const char *element;
	} cases[] = {
		{"just spawned", false, false, "{\"classtype\":\"Thinker\",\"justspawned\":256}"},
		{"ticked", true, false, "{\"classtype\":\"Thinker\"}"},
		{"ticked, full save", true, true, "{\"classtype\":\"Thinker\",\"justspawned\":0}"},
		{"just spawned, full save", false, true, "{\"classtype\":\"Thinker\",\"justspawned\":256}"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		// A new thinker counts as just spawned until RunThinkers ticks it; the four cases cross
		// that with save_full.
		DThinker *p = new DThinker;
		if (c.ticked)
			DThinker::RunThinkers();
		save_full = c.full;
		FSerializer arc;
		ASSERT_TRUE(arc.OpenWriter(false));
		int x = 5;
		Serialize(arc, "x", x, static_cast<int *>(nullptr));
		Serialize(arc, "p", p, static_cast<DThinker **>(nullptr));
		FCompressedBuffer buffer = arc.GetCompressedOutput();
		// The reference is written as its index 0 in the objects table appended after the
		// document's own keys. justspawned is written as 256 while spawned, left out once ticked,
		// and written as 0 only in a full save.
		EXPECT_EQ(Unpack(buffer), std::string("{\"x\":5,\"p\":0,\"objects\":[") + c.element + "]}");
		delete[] buffer.Payload;
		save_full = false;
		p->Destroy();
	}
}

TEST_F(SerializerTest, ACycleOfTwoThinkersRoundTrips)
{
	auto *a = new DSerialThinker;
	auto *b = new DSerialThinker;
	// a and b point at each other, so writing a also enters b into the table, where it gets index
	// 1.
	a->Other = b;
	a->Value = 11;
	b->Other = a;
	b->Value = 22;
	std::string text = WriteDocument([&](FSerializer &arc) {
		DSerialThinker *first = a;
		Serialize(arc, "first", first, static_cast<DSerialThinker **>(nullptr));
	});
	EXPECT_EQ(text, "{\"first\":0,\"objects\":[{\"classtype\":\"SerialThinker\",\"justspawned\":256,\"other\":1,"
	                "\"value\":11},{\"classtype\":\"SerialThinker\",\"justspawned\":256,\"other\":0,\"value\":22}]}");

	FSerializer arc;
	OpenDocument(arc, text);
	DSerialThinker *first = nullptr;
	Serialize(arc, "first", first, static_cast<DSerialThinker **>(nullptr));
	ASSERT_NE(first, nullptr);
	// Reading builds new objects from the table rather than finding the originals.
	EXPECT_NE(first, a);
	EXPECT_EQ(first->Value, 11);
	auto *second = dyn_cast<DSerialThinker>(first->Other.Get());
	ASSERT_NE(second, nullptr);
	EXPECT_EQ(second->Value, 22);
	EXPECT_EQ(second->Other.Get(), first);
	// Restored thinkers wait for the thinker lists; the constructors linked
	// none of them.
	EXPECT_EQ(first->NextInList, nullptr);
	EXPECT_TRUE(first->ObjFlags & ObjJustSpawned);
	// The serial override is off again once reading has finished.
	EXPECT_FALSE(DThinker::bSerialOverride);
}

TEST_F(SerializerTest, ObjectFirstMetWhileTheTableIsWrittenIsAppended)
{
	auto *holder = new DSerialThinker;
	auto *node = new DSerialNode;
	auto *tail = new DSerialNode;
	holder->Other = node;
	node->Link = tail;
	node->Name = "middle";
	tail->Name = "tail";
	std::string text = WriteDocument([&](FSerializer &arc) {
		DSerialThinker *ref = holder;
		Serialize(arc, "holder", ref, static_cast<DSerialThinker **>(nullptr));
	});
	// node is first met while holder is written, so it is appended as index 1. tail, met while
	// node is written, becomes index 2 and writes no link key of its own.
	EXPECT_EQ(text, "{\"holder\":0,\"objects\":[{\"classtype\":\"SerialThinker\",\"justspawned\":256,\"other\":1},"
	                "{\"classtype\":\"SerialNode\",\"link\":2,\"name\":\"middle\"},"
	                "{\"classtype\":\"SerialNode\",\"name\":\"tail\"}]}");
}

TEST_F(SerializerTest, ObjectsReadStayAliveWhileTheReaderIsOpen)
{
	const char text[] = "{\"a\":0,\"objects\":[{\"classtype\":\"SerialNode\",\"link\":1,\"name\":\"first\"},"
	                    "{\"classtype\":\"SerialNode\",\"name\":\"second\"}]}";
	// Read between cycles, and while marking runs, when a new object is
	// white in a place the roots marked already.
	for (int phase : {int(GC::GCS_Pause), int(GC::GCS_Propagate)})
	{
		// The first pass reads between collections. In the propagate phase the roots were already
		// marked before the objects existed.
		SCOPED_TRACE(phase);
		ASSERT_EQ(GC::State, GC::GCS_Pause);
		if (phase == GC::GCS_Propagate)
			GC::Step();
		ASSERT_EQ(GC::State, phase);

		auto arc = std::make_unique<FSerializer>();
		ASSERT_TRUE(arc->OpenReader(text, strlen(text)));
		// ReadObjects creates the objects from the table. A whole collection cycle then runs while
		// only the reader refers to them, and they must survive it.
		arc->ReadObjects(false);
		// Collection runs before anything else holds the objects.
		while (GC::State != GC::GCS_Pause)
			GC::Step();
		SettleCollector();

		DSerialNode *first = nullptr;
		Serialize(*arc, "a", first, static_cast<DSerialNode **>(nullptr));
		ASSERT_TRUE(InObjectList(first));
		ASSERT_TRUE(InObjectList(first->Link.ForceGet()));
		EXPECT_FALSE(first->ObjFlags & ObjDestroyed);
		EXPECT_EQ(first->Name, "first");
		ASSERT_NE(first->Link, nullptr);
		EXPECT_EQ(static_cast<DSerialNode *>(first->Link.Get())->Name, "second");

		// Closed, the reader holds them no more.
		DObject *second = first->Link;
		arc->Close();
		arc.reset();
		SettleCollector();
		// After Close and destruction nothing refers to the two nodes, so the settled collector
		// frees them and they leave the object list.
		EXPECT_FALSE(InObjectList(first));
		EXPECT_FALSE(InObjectList(second));
	}
}

TEST_F(SerializerTest, UnknownClassLeavesTheWholeTableUnrestored)
{
	const char text[] = "{\"a\":0,\"b\":1,\"objects\":[{\"classtype\":\"SerialThinker\",\"value\":5},"
	                    "{\"classtype\":\"NoSuchClass\",\"value\":6}]}";
	FSerializer arc;
	ASSERT_TRUE(arc.OpenReader(text, strlen(text)));
	FPrintCapture capture;
	// One unknown class makes ReadObjects create the objects but fill none, including the known
	// SerialThinker before it, as its zero Value below shows.
	arc.ReadObjects(false);
	EXPECT_EQ(capture.Text(), "\034GUnknown object class 'NoSuchClass' in savegame\n"
	                          "\034GFailed to restore all objects in savegame\n");
	EXPECT_EQ(arc.ErrorCount, 1);
	EXPECT_EQ(arc.ObjectErrorCount, 1);
	EXPECT_FALSE(DThinker::bSerialOverride);

	DSerialThinker *a = nullptr;
	DObject *b = nullptr;
	Serialize(arc, "a", a, static_cast<DSerialThinker **>(nullptr));
	Serialize(arc, "b", b, static_cast<DObject **>(nullptr));
	ASSERT_NE(a, nullptr);
	EXPECT_EQ(a->Value, 0); // created, never filled
	// The stand-in for the unknown class is dead, so references read null.
	ASSERT_NE(b, nullptr);
	EXPECT_TRUE(b->ObjFlags & ObjDestroyed);
	// The object made for the unknown class is an actor and is already destroyed.
	EXPECT_TRUE(b->IsKindOf(RUNTIME_CLASS(AActor)));
	arc.ErrorCount = 0;
}

TEST_F(SerializerTest, ClassesThatMustNotBeMadeFromFileDataCountAsUnknown)
{
	struct Case
	{
		const char *classname;
	} cases[] = {{"Class"}, {"TypeBase"}, {"NamedType"}, {"TestAbstract"}, {""}};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.classname);
		unsigned classes = PClass::AllClasses.Size();
		std::string text = std::string("{\"objects\":[{\"classtype\":\"") + c.classname + "\"}]}";
		FSerializer arc;
		ASSERT_TRUE(arc.OpenReader(text.data(), text.size()));
		FPrintCapture capture;
		arc.ReadObjects(false);
		EXPECT_EQ(capture.Text(), std::string("\034GUnknown object class '") + c.classname +
		                              "' in savegame\n\034GFailed to restore all objects in savegame\n");
		EXPECT_EQ(arc.ObjectErrorCount, 1);
		EXPECT_FALSE(DThinker::bSerialOverride);
		// The class count is unchanged, so refusing the name created no new class.
		EXPECT_EQ(PClass::AllClasses.Size(), classes);
		arc.ErrorCount = 0;
	}
}

TEST_F(SerializerTest, ClassTypeOfTheWrongKindIsCounted)
{
	const char text[] = "{\"objects\":[{\"classtype\":5},{\"classtype\":null},7]}";
	FSerializer arc;
	ASSERT_TRUE(arc.OpenReader(text, strlen(text)));
	FPrintCapture capture;
	arc.ReadObjects(false);
	// Only the number prints a type error. Both it and the null read as the empty class name, and
	// the bare 7 adds no line of its own.
	EXPECT_EQ(capture.Text(), "\034Gstring expected for 'classtype'\n"
	                          "\034GUnknown object class '' in savegame\n"
	                          "\034GUnknown object class '' in savegame\n"
	                          "\034GFailed to restore all objects in savegame\n");
	EXPECT_EQ(arc.ErrorCount, 2);
	// Although two entries fail, ObjectErrorCount is 1.
	EXPECT_EQ(arc.ObjectErrorCount, 1);
	arc.ErrorCount = 0;
}

TEST_F(SerializerTest, ARecoverableErrorSkipsOnlyItsOwnObject)
{
	const char text[] = "{\"objects\":[{\"classtype\":\"SerialThrower\",\"value\":1},"
	                    "{\"classtype\":\"SerialThrower\",\"inner\":{\"deeper\":[]},\"value\":2},"
	                    "{\"classtype\":\"SerialThrower\",\"value\":3}],"
	                    "\"refs\":[0,1,2]}";
	// The second thrower raises a recoverable error while reading inner. ReadObjects reports it
	// with the class name and carries on with the third object.
	FSerializer arc;
	ASSERT_TRUE(arc.OpenReader(text, strlen(text)));
	FPrintCapture capture;
	arc.ReadObjects(false);
	EXPECT_EQ(capture.Text(), "\034G'broken inner value'\n while restoring SerialThrower\n");
	EXPECT_EQ(arc.ErrorCount, 1);
	// That error counts in ErrorCount only, not in ObjectErrorCount.
	EXPECT_EQ(arc.ObjectErrorCount, 0);

	// The cursor is back at the top level: the later objects and the
	// document's own keys read from their own places.
	DObject *refs[3] = {};
	ASSERT_TRUE(arc.BeginArray("refs"));
	for (DObject *&ref : refs)
		Serialize(arc, nullptr, ref, static_cast<DObject **>(nullptr));
	arc.EndArray();
	ASSERT_NE(refs[2], nullptr);
	EXPECT_EQ(static_cast<DSerialThrower *>(refs[0])->Value, 1);
	// The second object exists, but its Value stayed 0 because the error came before value was
	// read.
	EXPECT_EQ(static_cast<DSerialThrower *>(refs[1])->Value, 0);
	EXPECT_EQ(static_cast<DSerialThrower *>(refs[2])->Value, 3);
	arc.ErrorCount = 0;
}

TEST_F(SerializerTest, ReadingAReferenceBeforeTheTableIsFatal)
{
	// Without ReadObjects there is no table to look the index up in, so the serializer ends the
	// process.
	EXPECT_EXIT(
	    {
		    FSerializer arc;
		    arc.OpenReader("{\"r\":0}", 7);
		    DObject *obj = nullptr;
		    Serialize(arc, "r", obj, static_cast<DObject **>(nullptr));
		    exit(0);
	    },
	    testing::ExitedWithCode(255), "Attempt to read object reference without calling ReadObjects first");
}

TEST_F(SerializerTest, ADocumentWithoutATableHasOnlyNullReferences)
{
	// A save whose every reference was null writes no table.
	const char text[] = "{\"list\":[null,null]}";
	FSerializer arc;
	OpenDocument(arc, text);
	// Both pointers start non-null, holding the serializer's own address, which is never
	// dereferenced. The test thereby proves that the null entries overwrite them.
	DObject *a = reinterpret_cast<DObject *>(&arc), *b = a;
	ASSERT_TRUE(arc.BeginArray("list"));
	Serialize(arc, nullptr, a, static_cast<DObject **>(nullptr));
	Serialize(arc, nullptr, b, static_cast<DObject **>(nullptr));
	arc.EndArray();
	EXPECT_EQ(a, nullptr);
	EXPECT_EQ(b, nullptr);
	EXPECT_EQ(arc.ErrorCount, 0);
}

TEST_F(SerializerTest, CloseDestroysRestoredThinkersThatNoListClaimed)
{
	const char text[] = "{\"objects\":[{\"classtype\":\"SerialThinker\"},{\"classtype\":\"SerialThinker\"},"
	                    "{\"classtype\":\"SerialNode\"}],"
	                    "\"thinkers\":[[0]],\"refs\":[0,1,2]}";
	FSerializer arc;
	OpenDocument(arc, text);
	// The thinkers array links object 0 into stat 0; object 1, also a thinker, is named by no
	// list.
	DThinker::SerializeThinkers(arc, false);
	DObject *refs[3] = {};
	ASSERT_TRUE(arc.BeginArray("refs"));
	for (DObject *&ref : refs)
		Serialize(arc, nullptr, ref, static_cast<DObject **>(nullptr));
	arc.EndArray();
	arc.Close();
	// Close destroyed only the thinker that no list claimed; the linked thinker survives.
	EXPECT_FALSE(refs[0]->ObjFlags & ObjDestroyed);
	EXPECT_TRUE(refs[1]->ObjFlags & ObjDestroyed);
	EXPECT_FALSE(refs[2]->ObjFlags & ObjDestroyed); // no thinker
}

//===========================================================================
// The base object's keys
//===========================================================================

TEST_F(SerializerTest, JustSpawnedReadsBackOnlyItsOwnFlag)
{
	struct Case
	{
		const char *value;
		bool spawned;
		int errors;
	} cases[] = {
		{"256", true, 0},
		{"0", false, 0},
		// Collector, list and colour bits from a damaged file are ignored.
		{"8191", true, 0},
		{"1056", false, 0},
		{"-1", true, 0},
		{"true", false, 1},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.value);
		std::string text = std::string("{\"objects\":[{\"classtype\":\"SerialNode\",\"justspawned\":") + c.value +
		                   "}],\"r\":0}";
		FSerializer arc;
		FPrintCapture capture;
		OpenDocument(arc, text);
		DObject *obj = nullptr;
		Serialize(arc, "r", obj, static_cast<DObject **>(nullptr));
		ASSERT_NE(obj, nullptr);
		uint32_t flags = obj->ObjFlags;
		EXPECT_EQ((flags & ObjJustSpawned) != 0, c.spawned);
		// Even -1 sets none of these flags, while ObjSerialised is set in every case.
		EXPECT_EQ(flags & (ObjDestroyed | ObjSentinel | ObjReleased | ObjFixed | ObjRooted | ObjTransient), 0u);
		EXPECT_TRUE(flags & ObjSerialised);
		EXPECT_EQ(arc.ErrorCount, c.errors);
		arc.ErrorCount = 0;
	}
}

TEST_F(SerializerTest, SerializeThatSkipsItsBaseIsFatal)
{
	// The expected message is a regular expression, hence the escaped parentheses in it.
	EXPECT_EXIT(
	    {
		    auto *broken = new DSerialBroken;
		    FSerializer arc;
		    arc.OpenWriter(false);
		    DObject *ref = broken;
		    Serialize(arc, "b", ref, static_cast<DObject **>(nullptr));
		    FCompressedBuffer out = arc.GetCompressedOutput();
		    delete[] out.Payload;
		    exit(0);
	    },
	    testing::ExitedWithCode(255),
	    "BUG: SerialBroken::Serialize\n\\(or one of its superclasses\\) needs to call\nSuper::Serialize");
}

//===========================================================================
// The thinker lists
//===========================================================================

TEST_F(SerializerTest, ThinkerListsRoundTrip)
{
	auto *ticked = new DSerialThinker;
	ticked->Value = 1;
	DThinker::RunThinkers(); // into the main list of stat 100
	auto *fresh = new DSerialThinker;
	fresh->Value = 2;
	auto *still = new DSerialThinker;
	still->Value = 3;
	// still stays unticked but moves to stat 5, and transient is marked ObjTransient.
	still->ChangeStatNum(5);
	auto *transient = new DSerialThinker;
	transient->ObjFlags |= ObjTransient;

	std::string text = WriteDocument([](FSerializer &arc) { DThinker::SerializeThinkers(arc, false); });
	std::string expectedLists = "[";
	// One array is written per stat, 128 in all, in stat order. still in stat 5 is met first and
	// takes index 0, ticked and fresh in stat 100 take 1 and 2, and transient keeps its slot but
	// writes null.
	for (int stat = 0; stat < 128; stat++)
	{
		if (stat > 0)
			expectedLists += ",";
		expectedLists += stat == 5 ? "[0]" : stat == 100 ? "[1,2,null]" : "[]";
	}
	expectedLists += "]";
	// 12 is the length of {"thinkers":, so the compared prefix ends exactly after the list arrays.
	EXPECT_EQ(text.substr(0, 12 + expectedLists.size()), "{\"thinkers\":" + expectedLists);

	// Every thinker goes, the travelling and static stats included, so after the reload only
	// restored thinkers are in the lists.
	DThinker::DestroyAllThinkers();
	for (int stat : {int(STAT_TRAVELLING), int(STAT_STATIC)})
		DThinker::DestroyThinkersInList(stat);

	FSerializer arc;
	OpenDocument(arc, text);
	DThinker::SerializeThinkers(arc, false);
	arc.Close();

	std::vector<DThinker *> main100 = ListOf(DThinker::Thinkers[100]);
	std::vector<DThinker *> fresh100 = ListOf(DThinker::FreshThinkers[100]);
	std::vector<DThinker *> fresh5 = ListOf(DThinker::FreshThinkers[5]);
	// The ticked thinker returns to the main list and the others to the fresh lists; transient is
	// not restored.
	ASSERT_EQ(main100.size(), 1u);
	ASSERT_EQ(fresh100.size(), 1u);
	ASSERT_EQ(fresh5.size(), 1u);
	EXPECT_EQ(static_cast<DSerialThinker *>(main100[0])->Value, 1);
	EXPECT_EQ(static_cast<DSerialThinker *>(fresh100[0])->Value, 2);
	EXPECT_EQ(static_cast<DSerialThinker *>(fresh5[0])->Value, 3);
	// Loading ran each restored thinker's post-serialize step.
	for (DThinker *thinker : {main100[0], fresh100[0], fresh5[0]})
		EXPECT_TRUE(static_cast<DSerialThinker *>(thinker)->PostSerialized);
}

TEST_F(SerializerTest, ThinkerEntriesWithNullsAndGapsLinkTheRestInOrder)
{
	// Stat 1 holds nulls between thinkers, stat 2 an array that is not
	// there at all (the document ends early), and the object table has a
	// thinker (2) that only a second list names, and one no list names.
	const char text[] = "{\"objects\":[{\"classtype\":\"SerialThinker\",\"value\":1},"
	                    "{\"classtype\":\"SerialThinker\",\"value\":2},"
	                    "{\"classtype\":\"SerialThinker\",\"value\":3},"
	                    "{\"classtype\":\"SerialThinker\",\"value\":4}],"
	                    "\"thinkers\":[[],[null,0,null,1,null],[2,0]]}";
	FSerializer arc;
	OpenDocument(arc, text);
	// Stat 1 links objects 0 and 1 around its nulls. Stat 2 then links 2 and 0, which moves 0 out
	// of stat 1. Object 3 is in no list.
	DThinker::SerializeThinkers(arc, false);
	// Null entries and the missing list arrays are passed over without counting an error.
	EXPECT_EQ(arc.ErrorCount, 0);
	arc.Close();

	std::vector<int> stat1, stat2;
	for (DThinker *t : ListOf(DThinker::Thinkers[1]))
		stat1.push_back(static_cast<DSerialThinker *>(t)->Value);
	for (DThinker *t : ListOf(DThinker::Thinkers[2]))
		stat2.push_back(static_cast<DSerialThinker *>(t)->Value);
	// A thinker named twice ends up in the list that named it last.
	EXPECT_EQ(stat1, (std::vector<int>{2}));
	EXPECT_EQ(stat2, (std::vector<int>{3, 1}));
}

TEST_F(SerializerTest, ThinkerListsTakeOnlyThinkers)
{
	const char text[] = "{\"objects\":[{\"classtype\":\"SerialNode\"},{\"classtype\":\"SerialThinker\",\"value\":9}],"
	                    "\"thinkers\":[[0,1,-1,7]]}";
	FSerializer arc;
	OpenDocument(arc, text);
	FPrintCapture capture;
	// -1 is the weapons' no-change marker, a class descriptor: linking it
	// as a thinker would corrupt the list.
	DThinker::SerializeThinkers(arc, false);
	// Object 0 is a SerialNode, -1 is no thinker, and 7 is past the end of the table. Each prints
	// one invalid-reference error with no key, and only the SerialThinker gets linked.
	EXPECT_EQ(capture.Text(), "\034GInvalid object reference for '(null)'\n"
	                          "\034GInvalid object reference for '(null)'\n"
	                          "\034GInvalid object reference for '(null)'\n");
	EXPECT_EQ(arc.ErrorCount, 3);
	std::vector<DThinker *> stat0 = ListOf(DThinker::Thinkers[0]);
	ASSERT_EQ(stat0.size(), 1u);
	EXPECT_EQ(static_cast<DSerialThinker *>(stat0[0])->Value, 9);
	arc.ErrorCount = 0;
}

TEST_F(SerializerTest, AbsentThinkersChangeNothing)
{
	auto *keep = new DSerialThinker;
	FSerializer arc;
	OpenDocument(arc, "{\"other\":1}");
	// With no "thinkers" key the current lists stay as they were, with keep still in the fresh
	// list of stat 100.
	DThinker::SerializeThinkers(arc, false);
	std::vector<DThinker *> fresh = ListOf(DThinker::FreshThinkers[100]);
	ASSERT_EQ(fresh.size(), 1u);
	EXPECT_EQ(fresh[0], keep);
}

//===========================================================================
// Deferred commands in savegames
//===========================================================================

TEST_F(SerializerTest, WaitingCommandsKeepTheirTextTicsAndFlag)
{
	auto *waiting = new DWaitingCommand(";echo caf\xE9", 3, true);
	std::string text = WriteDocument([](FSerializer &arc) { DThinker::SerializeThinkers(arc, false); });
	// The command text is written as UTF-8 together with its tic count and unsafe flag.
	EXPECT_NE(text.find("\"objects\":[{\"classtype\":\"WaitingCommand\",\"justspawned\":256,"
	                    "\"command\":\";echo caf\xC3\xA9\",\"ticsleft\":3,\"unsafe\":true}]"),
	    std::string::npos)
	    << text;
	// The original is destroyed, so the only waiting command found afterwards is the restored one.
	waiting->Destroy();

	FSerializer arc;
	OpenDocument(arc, text);
	DThinker::SerializeThinkers(arc, false);
	std::vector<DThinker *> fresh = ListOf(DThinker::FreshThinkers[STAT_DEFAULT]);
	ASSERT_EQ(fresh.size(), 1u);
	auto *back = dyn_cast<DWaitingCommand>(fresh[0]);
	ASSERT_NE(back, nullptr);
	EXPECT_STREQ(back->WaitText.GetChars(), ";echo caf\xE9");
	EXPECT_EQ(back->WaitTics, 3);
	EXPECT_TRUE(back->WaitUnsafe);
}

TEST_F(SerializerTest, ALoadedWaitingCommandStartsEmpty)
{
	const char text[] = "{\"objects\":[{\"classtype\":\"WaitingCommand\"}],\"r\":0}";
	FSerializer arc;
	OpenDocument(arc, text);
	DObject *obj = nullptr;
	Serialize(arc, "r", obj, static_cast<DObject **>(nullptr));
	auto *waiting = dyn_cast<DWaitingCommand>(obj);
	ASSERT_NE(waiting, nullptr);
	EXPECT_TRUE(waiting->WaitText.IsEmpty());
	// A waiting command loaded without keys has empty text, one tic left, the flag off, and is
	// linked into no list.
	EXPECT_EQ(waiting->WaitTics, 1);
	EXPECT_FALSE(waiting->WaitUnsafe);
	EXPECT_EQ(waiting->NextInList, nullptr);
}

TEST_F(SerializerTest, AStoredCommandFromASavegameDestroysItself)
{
	const char text[] = "{\"objects\":[{\"classtype\":\"StoredCommand\"}],\"thinkers\":[[],[0]],\"r\":0}";
	FSerializer arc;
	OpenDocument(arc, text);
	DThinker::SerializeThinkers(arc, false);
	DObject *obj = nullptr;
	Serialize(arc, "r", obj, static_cast<DObject **>(nullptr));
	ASSERT_NE(obj, nullptr);
	// After SerializeThinkers the stored command is destroyed and stat 1 is empty, with no error
	// counted.
	EXPECT_TRUE(obj->ObjFlags & ObjDestroyed);
	EXPECT_TRUE(ListOf(DThinker::Thinkers[1]).empty());
	EXPECT_EQ(arc.ErrorCount, 0);
}

} // namespace
