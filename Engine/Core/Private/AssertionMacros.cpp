/*
 * Reports a failed check on stderr, then ends the process with abort.
 */
#include "Misc/AssertionMacros.h"

#include <cstdio>
#include <cstdlib>

void CoreCheckFailed(const char* Expression, const char* File, int Line)
{
	std::fprintf(stderr, "Fatal: check failed: %s (%s:%d)\n", Expression, File, Line);
	std::fflush(stderr);
	std::abort();
}
