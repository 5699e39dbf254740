/*
 * Gives each test a folder of its own under TMPDIR, or under /tmp when that is unset or empty,
 * made by mkdtemp and removed whole by the destructor. Write, Read and Exists take names relative
 * to that folder, and FolderEntries lists any folder in sorted order.
 */
#include "support/temp_dir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

TempDir::TempDir()
{
	const char *base = getenv("TMPDIR");
	std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/thyrrel-test-XXXXXX";
	// mkdtemp fills in the XXXXXX in place, so the string's own buffer is passed; a failure throws
	// before path is set.
	if (mkdtemp(pattern.data()) == nullptr)
		throw std::runtime_error("cannot create a temporary folder");
	path = pattern;
}

TempDir::~TempDir()
{
	std::error_code ec;
	// The error_code form keeps the destructor from throwing when removal fails.
	std::filesystem::remove_all(path, ec);
}

void TempDir::Write(const std::string &name, const std::string &contents) const
{
	std::filesystem::path file = File(name);
	std::filesystem::create_directories(file.parent_path());
	std::ofstream out(file, std::ios::binary);
	out.write(contents.data(), std::streamsize(contents.size()));
	if (!out)
		throw std::runtime_error("cannot write " + file.string());
}

std::string TempDir::Read(const std::string &name) const
{
	std::ifstream in(File(name), std::ios::binary);
	if (!in)
		throw std::runtime_error("cannot read " + File(name));
	std::ostringstream text;
	text << in.rdbuf();
	return text.str();
}

bool TempDir::Exists(const std::string &name) const
{
	return std::filesystem::exists(File(name));
}

std::vector<std::string> FolderEntries(const std::string &path)
{
	std::vector<std::string> names;
	std::error_code ec;
	for (std::filesystem::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
		names.push_back(it->path().filename().string());
	std::sort(names.begin(), names.end());
	return names;
}
