#pragma once
// Helpers of the serializer tests: collected classes that save their own
// keys, a capture of printed text with its colour escapes, and the way from
// a writer to its document text. Included once per test program, after
// nothing else of the object tests: it defines the classes' records.

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <functional>
#include <string>

#include "console/c_console.h"
#include "console/c_consolebuffer.h"
#include "objects/serializer.h"
#include "objects_testing.h"
#include "platform/i_system.h"
#include "support/compressed_text.h"
#include "support/print_capture.h"

// A thinker with one reference and one number.
class DSerialThinker : public DThinker
{
	DECLARE_CLASS(DSerialThinker, DThinker)
	HAS_OBJECT_POINTERS
public:
	void Serialize(FSerializer &arc) override
	{
		Super::Serialize(arc);
		::Serialize(arc, "other", Other, static_cast<TGCPtr<DObject> *>(nullptr));
		::Serialize(arc, "value", Value, &NoValue);
	}
	void PostSerialize() override { PostSerialized = true; }

	TGCPtr<DObject> Other;
	int Value = 0;
	bool PostSerialized = false;
	static int NoValue;
};

// A plain object with a reference; saved only through whoever holds it.
class DSerialNode : public DObject
{
	DECLARE_CLASS(DSerialNode, DObject)
	HAS_OBJECT_POINTERS
public:
	void Serialize(FSerializer &arc) override
	{
		Super::Serialize(arc);
		::Serialize(arc, "link", Link, static_cast<TGCPtr<DObject> *>(nullptr));
		::Serialize(arc, "name", Name, static_cast<FString *>(nullptr));
	}

	TGCPtr<DObject> Link;
	FString Name;
};

// Forgets to call its base.
class DSerialBroken : public DObject
{
	DECLARE_CLASS(DSerialBroken, DObject)
public:
	void Serialize(FSerializer &arc) override { ::Serialize(arc, "x", X, static_cast<int *>(nullptr)); }
	int X = 1;
};

// Fails while it reads its inner object, leaving the reader inside it.
class DSerialThrower : public DObject
{
	DECLARE_CLASS(DSerialThrower, DObject)
public:
	void Serialize(FSerializer &arc) override
	{
		Super::Serialize(arc);
		if (arc.isReading() && arc.BeginObject("inner"))
		{
			if (arc.BeginArray("deeper"))
				I_Error("broken inner value");
		}
		::Serialize(arc, "value", Value, static_cast<int *>(nullptr));
	}
	int Value = 0;
};

// Opens a writer, runs body, and returns the finished document's text.
inline std::string WriteDocument(const std::function<void(FSerializer &)> &body, bool pretty = false)
{
	FSerializer arc;
	EXPECT_TRUE(arc.OpenWriter(pretty));
	body(arc);
	FCompressedBuffer buffer = arc.GetCompressedOutput();
	std::string text = Unpack(buffer);
	delete[] buffer.Payload;
	arc.Close();
	return text;
}

// Opens a reader over the text, with the object table read.
inline void OpenDocument(FSerializer &arc, const std::string &text)
{
	ASSERT_TRUE(arc.OpenReader(text.data(), text.size())) << text;
	arc.ReadObjects(false);
}
