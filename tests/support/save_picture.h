#pragma once
// The picture a savegame carries, as the archive stores it: the entry
// "savepic.png", where in the archive it stands and how it is packed, and
// the PNG's chunks in file order with the texts of its text chunks.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct FSavePicture
{
	// The name of the archive's first entry and its zip method, read from
	// the first local header.
	std::string FirstEntry;
	int FirstMethod = -1;
	// The PNG's bytes, the types of its chunks in file order, and each text
	// chunk's keyword and text in that order.
	std::string Png;
	std::vector<std::string> Chunks;
	std::vector<std::pair<std::string, std::string>> Texts;
};

// False with the reason when the file is no archive with a picture entry
// whose chunks are whole, in order and of the right checksums.
bool ReadSavePicture(const std::string &savefile, FSavePicture &picture, std::string &error);
