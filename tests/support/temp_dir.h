#pragma once
// A temporary folder removed with everything in it when the object dies.

#include <string>
#include <vector>

class TempDir
{
public:
	TempDir();
	~TempDir();
	TempDir(const TempDir &) = delete;
	TempDir &operator=(const TempDir &) = delete;

	const std::string &Path() const { return path; }
	// Path of a file inside the folder.
	std::string File(const std::string &name) const { return path + "/" + name; }

	// Writes a file inside the folder, creating its parent folders.
	void Write(const std::string &name, const std::string &contents) const;
	// Reads a file inside the folder whole; throws when it is missing.
	std::string Read(const std::string &name) const;
	bool Exists(const std::string &name) const;

private:
	std::string path;
};

// The names in a folder, sorted, without "." and ".."; empty when the folder
// cannot be read.
std::vector<std::string> FolderEntries(const std::string &path);
