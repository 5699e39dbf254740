/*
 * Turns a savegame file into name/contents pairs and back, and offers JSON helpers for the
 * entries. Reading opens the file through the engine's resource-file code and unpacks every entry.
 * Writing builds stored zip buffers that point into the given strings and calls WriteZip. The JSON
 * helpers parse with the shared parse flags and write with a writer that accepts NaN and infinity.
 */
#include "support/savegame_entries.h"

#include <zlib.h>

#include <cstring>

#include <memory>

#include "resourcefiles/resourcefile.h"
#include "resourcefiles/w_zip.h"

std::vector<std::pair<std::string, std::string>> ReadSaveEntries(const std::string &path)
{
	std::vector<std::pair<std::string, std::string>> entries;
	std::unique_ptr<FResourceFile> archive(FResourceFile::OpenResourceFile(path.c_str(), nullptr, true));
	if (archive == nullptr)
		return entries;
	for (uint32_t i = 0; i < archive->LumpCount; i++)
	{
		FResourceLump *lump = archive->GetLump(int(i));
		FCompressedBuffer raw = lump->GetRawData();
		std::string text(raw.UnpackedSize, '\0');
		// One entry that fails to unpack makes the whole result empty; the raw payload is freed
		// either way.
		const bool ok = raw.Decompress(text.data());
		delete[] raw.Payload;
		if (!ok)
			return {};
		entries.push_back({lump->FullName(), std::move(text)});
	}
	return entries;
}

bool WriteSaveEntries(const std::string &path, const std::vector<std::pair<std::string, std::string>> &entries)
{
	TArray<FString> names;
	TArray<FCompressedBuffer> buffers;
	for (const auto &[name, text] : entries)
	{
		FCompressedBuffer buffer{};
		buffer.UnpackedSize = buffer.PackedSize = uint32_t(text.size());
		buffer.ZipMethod = METHOD_STORED;
		// The buffer borrows the string's bytes, so the entries must stay alive until WriteZip
		// returns.
		buffer.Payload = const_cast<char *>(text.data());
		buffer.Checksum = uint32_t(crc32(0, reinterpret_cast<const Bytef *>(text.data()), uInt(text.size())));
		names.Push(name.c_str());
		buffers.Push(buffer);
	}
	return WriteZip(path.c_str(), names, buffers);
}

std::string *SaveEntry(std::vector<std::pair<std::string, std::string>> &entries, const std::string &name)
{
	for (auto &[entry, text] : entries)
	{
		// The first entry of that name wins; the pointer becomes invalid once the vector
		// reallocates.
		if (entry == name)
			return &text;
	}
	return nullptr;
}

bool ParseSaveJson(const std::string &text, rapidjson::Document &doc)
{
	doc.Parse<JSON_PARSE_FLAGS>(text.data(), text.size());
	// A valid text that is not an object, such as an array, counts as a failure.
	return !doc.HasParseError() && doc.IsObject();
}

std::string SaveJsonText(const rapidjson::Value &value)
{
	rapidjson::StringBuffer buffer;
	rapidjson::Writer<rapidjson::StringBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>, rapidjson::CrtAllocator,
	    rapidjson::kWriteNanAndInfFlag>
	    writer(buffer);
	value.Accept(writer);
	return std::string(buffer.GetString(), buffer.GetSize());
}

rapidjson::Value *SavedObjectOfClass(rapidjson::Document &doc, const char *classtype, int *index)
{
	if (!doc.HasMember("objects") || !doc["objects"].IsArray())
		return nullptr;
	rapidjson::Value &objects = doc["objects"];
	for (rapidjson::SizeType i = 0; i < objects.Size(); i++)
	{
		rapidjson::Value &obj = objects[i];
		if (obj.IsObject() && obj.HasMember("classtype") && obj["classtype"].IsString() &&
		    strcmp(obj["classtype"].GetString(), classtype) == 0)
		{
			if (index != nullptr)
				*index = int(i);
			return &obj;
		}
	}
	return nullptr;
}
