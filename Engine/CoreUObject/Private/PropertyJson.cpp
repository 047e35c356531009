/*
 * Copies an object's reflected properties, inherited ones included, to and from a JSON object, one
 * key per property name. Each FProperty converts its own value.
 */
#include "UObject/PropertyJson.h"

void ExportObjectProperties(const UObject* Object, nlohmann::ordered_json& Out, EPropertyFlags Filter)
{
	Out = nlohmann::ordered_json::object();
	if (!Object)
	{
		return;
	}
	for (const FProperty* Property : Object->GetClass()->GetAllProperties())
	{
		if (Property->HasAnyPropertyFlags(CPF_Transient))
		{
			continue;
		}
		// CPF_None means no filter; otherwise one matching flag is enough.
		if (Filter != CPF_None && !Property->HasAnyPropertyFlags(Filter))
		{
			continue;
		}
		Property->ExportJson(Object, Out[Property->GetName().ToUTF8()]);
	}
}

// Stops at the first unknown key or failed value. Properties imported before that keep their new
// values, so callers should discard the object, as LoadJsonAsset does.
bool ImportObjectProperties(UObject* Object, const nlohmann::ordered_json& In, FPropertyImportContext& Context)
{
	if (!Object)
	{
		return false;
	}
	if (!In.is_object())
	{
		Context.AddError(Object->GetName(), TEXT("properties must be a JSON object"));
		return false;
	}
	for (auto It = In.begin(); It != In.end(); ++It)
	{
		const FProperty* Property = Object->GetClass()->FindPropertyByName(FName(FString::FromUTF8(It.key())));
		if (!Property)
		{
			Context.AddError(Object->GetName(), FString::Printf(TEXT("%s has no property \"%s\""), *Object->GetClass()->GetName(), It.key().c_str()));
			return false;
		}
		if (!Property->ImportJson(Object, It.value(), Context))
		{
			return false;
		}
	}
	return true;
}
