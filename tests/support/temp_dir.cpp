#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

TempDir::TempDir()
{
	const char *base = getenv("TMPDIR");
	std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/thyrrel-test-XXXXXX";
	if (mkdtemp(pattern.data()) == nullptr)
		throw std::runtime_error("cannot create a temporary folder");
	path = pattern;
}

TempDir::~TempDir()
{
	std::error_code ec;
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
