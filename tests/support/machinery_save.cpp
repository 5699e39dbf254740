#include "support/machinery_save.h"

#include <sys/stat.h>

#include "support/playable_window.h"

std::string WriteMachinerySave(const std::string &file)
{
	// The secret's message is kept up for a minute, so that it is still
	// shown when the save is made.
	FPlayableWindow window({"+map map05", "+con_midtime 60"}, PlayableArtefactFolder("machinery_save"));
	if (!window.StartError().empty())
		return window.StartError();
	std::string error;
	// Walking east for a second takes the player over every line of the
	// corridor and into the secret at its end.
	if (!window.Keys({"keydown w", "sleep 1.2", "keyup w", "sleep 0.5"}, error))
		return error;
	if (!window.ConsoleCommand("save " + file, error))
		return error;
	if (!window.WaitForCount("(" + file + ")", 1, 20))
		return "no save was written:\n" + window.Output();
	if (!window.ConsoleCommand("quit", error))
		return error;
	ProgramResult result;
	if (!window.WaitForEnd(20, result))
		return "the program did not end:\n" + result.out;
	const std::string said = result.out + result.err;
	if (result.termsignal != 0 || result.exitcode != 0 || said.find("runtime error") != std::string::npos ||
	    said.find("AddressSanitizer") != std::string::npos)
		return "the program did not end cleanly:\n" + said;
	struct stat info;
	if (stat(file.c_str(), &info) != 0 || info.st_size == 0)
		return "no save at " + file;
	return "";
}
