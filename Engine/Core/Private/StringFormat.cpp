/*
 * Expands a printf-style UTF-16 format against an array of tagged arguments. Format walks the text
 * and rebuilds each specification as a narrow string; numbers then go through snprintf, while
 * strings and characters are cut and padded here. Arguments are used up from left to right,
 * including those for '*', and the As helpers convert each one by its stored kind rather than by
 * what the format claims.
 */
#include "Containers/String.h"

#include <cstdio>
#include <string>

namespace StringFormat
{
namespace
{
// Formats one numeric conversion through the C library, so rounding and padding are exactly C's.
template <typename T>
void AppendNarrow(std::u16string& Out, const std::string& Spec, T Value)
{
	char Buffer[512];
	const int Written = std::snprintf(Buffer, sizeof(Buffer), Spec.c_str(), Value);
	// A negative result is an encoding error; nothing is appended.
	if (Written < 0)
	{
		return;
	}
	// snprintf returns the full length without the terminator, so a result of 512 was already cut
	// short. Something like "%600d" takes the second pass, with one more byte for the terminator.
	if (static_cast<size_t>(Written) < sizeof(Buffer))
	{
		Out.append(Buffer, Buffer + Written);
		return;
	}
	std::string Large(static_cast<size_t>(Written) + 1, '\0');
	std::snprintf(Large.data(), Large.size(), Spec.c_str(), Value);
	Out.append(Large.begin(), Large.begin() + Written);
}

// Width is a minimum counted in UTF-16 units; longer text is not cut.
void AppendPadded(std::u16string& Out, const std::u16string& Text, int Width, bool bLeftAlign)
{
	const int Pad = Width > static_cast<int>(Text.size()) ? Width - static_cast<int>(Text.size()) : 0;
	if (!bLeftAlign)
	{
		Out.append(static_cast<size_t>(Pad), u' ');
	}
	Out += Text;
	if (bLeftAlign)
	{
		Out.append(static_cast<size_t>(Pad), u' ');
	}
}

// A float loses its fraction, so "%d" with 2.9 prints 2; strings count as 0.
int64 AsSigned(const FArg& Arg)
{
	switch (Arg.Kind)
	{
	case FArg::EKind::Signed: return Arg.Signed;
	case FArg::EKind::Unsigned: return static_cast<int64>(Arg.Unsigned);
	case FArg::EKind::Float: return static_cast<int64>(Arg.Float);
	default: return 0;
	}
}

uint64 AsUnsigned(const FArg& Arg)
{
	switch (Arg.Kind)
	{
	case FArg::EKind::Signed:
		// Narrower integers go through 32 bits, as C's promotion would have it: an int32 of -1
		// under "%x" prints ffffffff, not sixteen f's.
		return Arg.SignedBytes < sizeof(int64) ? static_cast<uint64>(static_cast<uint32>(Arg.Signed)) : static_cast<uint64>(Arg.Signed);
	case FArg::EKind::Unsigned: return Arg.Unsigned;
	case FArg::EKind::Float: return static_cast<uint64>(Arg.Float);
	default: return 0;
	}
}

double AsFloat(const FArg& Arg)
{
	switch (Arg.Kind)
	{
	case FArg::EKind::Signed: return static_cast<double>(Arg.Signed);
	case FArg::EKind::Unsigned: return static_cast<double>(Arg.Unsigned);
	case FArg::EKind::Float: return Arg.Float;
	default: return 0.0;
	}
}

// Numbers give empty text under "%s"; only a null string pointer gives "(null)".
std::u16string AsText(const FArg& Arg)
{
	switch (Arg.Kind)
	{
	case FArg::EKind::WideString: return Arg.Wide ? std::u16string(Arg.Wide) : std::u16string(u"(null)");
	case FArg::EKind::NarrowString: return Arg.Narrow ? FString::FromUTF8(Arg.Narrow).GetStdString() : std::u16string(u"(null)");
	default: return std::u16string();
	}
}
} // namespace

FString Format(const TCHAR* Fmt, const FArg* Args, int32 NumArgs)
{
	std::u16string Out;
	if (!Fmt)
	{
		return FString();
	}
	int32 NextArg = 0;
	// Returns null once the arguments run out; a conversion that needs a value then writes
	// nothing.
	auto TakeArg = [&]() -> const FArg* { return NextArg < NumArgs ? &Args[NextArg++] : nullptr; };

	for (const TCHAR* P = Fmt; *P; ++P)
	{
		if (*P != u'%')
		{
			Out += *P;
			continue;
		}
		// Kept so that an unfinished or unknown specification can be copied out as written.
		const TCHAR* SpecStart = P;
		++P;
		if (*P == u'%')
		{
			Out += u'%';
			continue;
		}
		std::string Spec = "%";
		bool bLeftAlign = false;
		while (*P == u'-' || *P == u'+' || *P == u' ' || *P == u'#' || *P == u'0')
		{
			// Remembered separately because "%s" and "%c" do not go through snprintf.
			bLeftAlign |= *P == u'-';
			Spec += static_cast<char>(*P++);
		}
		int Width = 0;
		if (*P == u'*')
		{
			const FArg* WidthArg = TakeArg();
			Width = WidthArg ? static_cast<int>(AsSigned(*WidthArg)) : 0;
			// The width is written out as digits because snprintf receives just the one value.
			// "%*d" with 5 and 42 becomes "%5lld" and prints 42 after three spaces.
			Spec += std::to_string(Width);
			++P;
		}
		while (FChar::IsDigit(*P))
		{
			Width = Width * 10 + (*P - u'0');
			Spec += static_cast<char>(*P++);
		}
		// -1 means no precision was given; a bare point means 0, so "%.s" prints nothing.
		int Precision = -1;
		if (*P == u'.')
		{
			Spec += '.';
			++P;
			Precision = 0;
			if (*P == u'*')
			{
				const FArg* PrecisionArg = TakeArg();
				Precision = PrecisionArg ? static_cast<int>(AsSigned(*PrecisionArg)) : 0;
				Spec += std::to_string(Precision);
				++P;
			}
			while (FChar::IsDigit(*P))
			{
				Precision = Precision * 10 + (*P - u'0');
				Spec += static_cast<char>(*P++);
			}
		}
		// Length modifiers carry no meaning here: every argument arrives at full width.
		while (*P == u'h' || *P == u'l' || *P == u'L' || *P == u'z' || *P == u'j' || *P == u't' || *P == u'q')
		{
			++P;
		}
		// The Windows spelling of a 64-bit modifier, as in "%I64d", is dropped as well.
		if (*P == u'I' && P[1] == u'6' && P[2] == u'4')
		{
			P += 3;
		}
		const TCHAR Conversion = *P;
		if (!Conversion)
		{
			// A lone '%' at the end is written as it stands.
			Out.append(SpecStart, P);
			break;
		}
		switch (Conversion)
		{
		case u'd':
		case u'i':
			if (const FArg* Arg = TakeArg())
			{
				// The modifier must match the widened argument: "%5d" is passed on as "%5lld" with
				// a long long.
				AppendNarrow(Out, Spec + "lld", static_cast<long long>(AsSigned(*Arg)));
			}
			break;
		case u'u':
		case u'x':
		case u'X':
		case u'o':
			if (const FArg* Arg = TakeArg())
			{
				AppendNarrow(Out, Spec + "ll" + static_cast<char>(Conversion), static_cast<unsigned long long>(AsUnsigned(*Arg)));
			}
			break;
		case u'f':
		case u'F':
		case u'e':
		case u'E':
		case u'g':
		case u'G':
		case u'a':
		case u'A':
			if (const FArg* Arg = TakeArg())
			{
				AppendNarrow(Out, Spec + static_cast<char>(Conversion), AsFloat(*Arg));
			}
			break;
		case u'c':
			if (const FArg* Arg = TakeArg())
			{
				AppendPadded(Out, std::u16string(1, static_cast<TCHAR>(AsUnsigned(*Arg))), Width, bLeftAlign);
			}
			break;
		case u's':
			if (const FArg* Arg = TakeArg())
			{
				std::u16string Text = AsText(*Arg);
				// Precision counts UTF-16 units: "%.3s" of "abcdef" gives "abc". The source is
				// read up to its terminator first, so it must be terminated even when a precision
				// is given.
				if (Precision >= 0 && static_cast<size_t>(Precision) < Text.size())
				{
					Text.resize(static_cast<size_t>(Precision));
				}
				AppendPadded(Out, Text, Width, bLeftAlign);
			}
			break;
		case u'p':
			if (const FArg* Arg = TakeArg())
			{
				// Flags and width are ignored, and the look of the result is up to the platform's
				// C library.
				AppendNarrow(Out, "%p", Arg->Pointer);
			}
			break;
		// Takes no value, so the conversions that follow still meet their own arguments.
		default:
			// Unknown conversion: keep the text as written.
			Out.append(SpecStart, P + 1);
			break;
		}
	}
	return FString(std::move(Out));
}
} // namespace StringFormat
