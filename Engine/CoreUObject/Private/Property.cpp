/*
 * Collects import errors as "where: what" lines and finds struct properties by name, giving null
 * when there is none.
 */
#include "UObject/Property.h"

void FPropertyImportContext::AddError(const FString& Where, const FString& What)
{
	Errors.Add(Where.IsEmpty() ? What : Where + TEXT(": ") + What);
}

const FProperty* UScriptStruct::FindPropertyByName(FName PropertyName) const
{
	for (const auto& Property : Properties)
	{
		if (Property->GetFName() == PropertyName)
		{
			return Property.get();
		}
	}
	return nullptr;
}
