#include "support/source_dir.h"

// The path is built once from THYRREL_SOURCE_DIR and then shared by reference.
const std::filesystem::path &TestSourceDir()
{
	static const std::filesystem::path root(THYRREL_SOURCE_DIR);
	return root;
}
