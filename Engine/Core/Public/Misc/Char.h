#pragma once

#include "CoreTypes.h"

// Character classification on UTF-16 code units. Case mapping covers ASCII and Latin-1, which is
// what the engine compares without regard to case.
struct FChar
{
	static constexpr TCHAR ToUpper(TCHAR C)
	{
		if ((C >= u'a' && C <= u'z') || (C >= 0xE0 && C <= 0xFE && C != 0xF7))
		{
			return static_cast<TCHAR>(C - 32);
		}
		return C;
	}
	static constexpr TCHAR ToLower(TCHAR C)
	{
		if ((C >= u'A' && C <= u'Z') || (C >= 0xC0 && C <= 0xDE && C != 0xD7))
		{
			return static_cast<TCHAR>(C + 32);
		}
		return C;
	}
	static constexpr bool IsUpper(TCHAR C) { return ToLower(C) != C; }
	static constexpr bool IsLower(TCHAR C) { return ToUpper(C) != C; }
	static constexpr bool IsAlpha(TCHAR C) { return IsUpper(C) || IsLower(C); }
	static constexpr bool IsDigit(TCHAR C) { return C >= u'0' && C <= u'9'; }
	static constexpr bool IsAlnum(TCHAR C) { return IsAlpha(C) || IsDigit(C); }
	static constexpr bool IsHexDigit(TCHAR C)
	{
		return IsDigit(C) || (C >= u'a' && C <= u'f') || (C >= u'A' && C <= u'F');
	}
	static constexpr bool IsWhitespace(TCHAR C)
	{
		return C == u' ' || C == u'\t' || C == u'\n' || C == u'\r' || C == u'\v' || C == u'\f' || C == 0xA0;
	}
};
