#pragma once
// A savegame opened as what it is, a zip archive of JSON entries, so that a
// test can change what a player could change in it with a text editor and
// write it back.

#include <string>
#include <utility>
#include <vector>

#include "objects/rapidjson_config.h"

// Name and contents of each entry, in the archive's directory order; empty
// when the file is no archive the engine reads.
std::vector<std::pair<std::string, std::string>> ReadSaveEntries(const std::string &path);
// Writes the entries, stored, into a new archive at the path.
bool WriteSaveEntries(const std::string &path, const std::vector<std::pair<std::string, std::string>> &entries);
// The contents of the named entry, or null.
std::string *SaveEntry(std::vector<std::pair<std::string, std::string>> &entries, const std::string &name);

// A JSON text parsed as the savegame reader parses it, and written back.
bool ParseSaveJson(const std::string &text, rapidjson::Document &doc);
std::string SaveJsonText(const rapidjson::Value &value);

// The first object of the "objects" table whose "classtype" is the class,
// or null; index receives its position in the table.
rapidjson::Value *SavedObjectOfClass(rapidjson::Document &doc, const char *classtype, int *index = nullptr);
