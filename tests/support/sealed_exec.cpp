// Runs a program with some of the machine's folders hidden, so a test of an
// external program sees only the files the test made for it and none of the
// machine's own settings or data.
//
// The program is named by SEALED_EXEC_PROGRAM (searched on PATH) and gets
// this program's arguments after argv[0]. Each folder listed in
// SEALED_EXEC_HIDE (separated by ':') is covered by the empty folder named
// by SEALED_EXEC_EMPTY, in a mount namespace of this process alone. The
// process id is written to the file named by SEALED_EXEC_PID before the
// program replaces this one, so the id the caller started is the program's.
//
// Anything that cannot be done ends this program with status 97 and a
// message on standard error: the caller sees a failure, never a program
// that quietly read what it should not have.

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

[[noreturn]] void Fail(const char *what, const std::string &detail)
{
	fprintf(stderr, "sealed_exec: %s %s: %s\n", what, detail.c_str(), strerror(errno));
	_exit(97);
}

const char *Required(const char *name)
{
	const char *value = getenv(name);
	if (value == nullptr || *value == 0)
	{
		errno = EINVAL;
		Fail("missing variable", name);
	}
	return value;
}

} // namespace

int main(int argc, char **argv)
{
	const char *program = Required("SEALED_EXEC_PROGRAM");
	const char *empty = Required("SEALED_EXEC_EMPTY");
	const std::string hide = Required("SEALED_EXEC_HIDE");

	if (unshare(CLONE_NEWNS) != 0)
		Fail("cannot make a mount namespace", "(needs root)");
	// Nothing done here may reach the machine's own mounts.
	if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
		Fail("cannot make the mounts private", "/");

	size_t start = 0;
	while (start <= hide.size())
	{
		const size_t end = hide.find(':', start);
		const std::string folder = hide.substr(start, end == std::string::npos ? std::string::npos : end - start);
		struct stat info;
		// A folder that is not there has nothing to hide.
		if (!folder.empty() && stat(folder.c_str(), &info) == 0 &&
			mount(empty, folder.c_str(), nullptr, MS_BIND, nullptr) != 0)
			Fail("cannot hide", folder);
		if (end == std::string::npos)
			break;
		start = end + 1;
	}

	if (const char *path = getenv("SEALED_EXEC_PID"))
	{
		FILE *f = fopen(path, "w");
		if (f == nullptr)
			Fail("cannot write", path);
		fprintf(f, "%d\n", int(getpid()));
		fclose(f);
	}

	std::vector<char *> args;
	args.push_back(const_cast<char *>(program));
	for (int i = 1; i < argc; i++)
		args.push_back(argv[i]);
	args.push_back(nullptr);
	execvp(program, args.data());
	Fail("cannot run", program);
}
