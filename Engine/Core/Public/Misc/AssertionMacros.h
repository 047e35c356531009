#pragma once

// Programming errors (an index out of range, a missing map key read with operator[]) stop the
// process with a message; bad data never reaches these, it is refused earlier.
[[noreturn]] void CoreCheckFailed(const char* Expression, const char* File, int Line);

#define check(Expression)                                                                          \
	do                                                                                             \
	{                                                                                              \
		if (!(Expression)) [[unlikely]]                                                            \
			::CoreCheckFailed(#Expression, __FILE__, __LINE__);                                    \
	} while (false)

#define checkf(Expression, ...) check(Expression)
