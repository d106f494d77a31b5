#pragma once
// Windows-1252, the program's text, to and from the UTF-16 of the wide API.
#include <string>
#include <string_view>

std::wstring Cp1252ToWide(std::string_view Text);
// Characters that Windows-1252 lacks become '?'.
std::string WideToCp1252(std::wstring_view Text);
