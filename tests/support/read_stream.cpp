/*
 * Rewinds the stream and collects every byte up to end of file.
 */
#include "support/read_stream.h"

std::string ReadAll(FILE *file)
{
	std::string out;
	rewind(file);
	int c;
	while ((c = fgetc(file)) != EOF)
		out += char(c);
	return out;
}
