// Writes the project's test game to the file named on the command line.

#include <cstdio>

#include "generator/testgame.h"

int main(int argc, char **argv)
{
	if (argc != 2)
	{
		fprintf(stderr, "usage: testgamegen <output.wad>\n");
		return 2;
	}
	const Bytes wad = BuildTestGame();
	FILE *file = fopen(argv[1], "wb");
	if (file == nullptr)
	{
		perror(argv[1]);
		return 1;
	}
	const bool written = fwrite(wad.data(), 1, wad.size(), file) == wad.size();
	if (fclose(file) != 0 || !written)
	{
		perror(argv[1]);
		remove(argv[1]);
		return 1;
	}
	return 0;
}
