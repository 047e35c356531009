/*
 * Numbers delegate handles and cuts the bare function name out of the text of a member function
 * expression.
 */
#include "Delegates/Delegate.h"

#include <string_view>

uint64 FDelegateHandle::GenerateNewId()
{
	// Incremented before it is returned, so the first id is 1.
	static uint64 NextId = 0;
	return ++NextId;
}

namespace DelegateDetail
{
// "&AActor::Tick" gives "Tick"; for "&Tick", without a scope, the loop below drops the "&". Null
// gives an empty name.
FName MemberFunctionName(const char* Expression)
{
	std::string_view Name = Expression ? Expression : "";
	const size_t Scope = Name.rfind(':');
	if (Scope != std::string_view::npos)
	{
		Name.remove_prefix(Scope + 1);
	}
	const auto IsIdentifierChar = [](char C)
	{ return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_'; };
	while (!Name.empty() && !IsIdentifierChar(Name.front()))
	{
		Name.remove_prefix(1);
	}
	size_t Length = 0;
	while (Length < Name.size() && IsIdentifierChar(Name[Length]))
	{
		++Length;
	}
	return FName(std::string(Name.substr(0, Length)).c_str());
}
} // namespace DelegateDetail
