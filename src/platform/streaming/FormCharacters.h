#pragma once
// The character classes of the form description's tokens, for its scanner and parser.
#include <cstddef>
#include <string_view>

inline bool IsLetter(char C)
{
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_';
}

inline bool IsDigit(char C)
{
    return C >= '0' && C <= '9';
}

inline bool IsIdentChar(char C)
{
    return IsLetter(C) || IsDigit(C);
}

inline int HexDigit(char C)
{
    if (IsDigit(C))
        return C - '0';
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    return -1;
}

inline bool IsSpace(char C)
{
    return C == ' ' || C == '\t' || C == '\r' || C == '\n';
}

// The bytes that can begin or belong to some token; anything else is reported as itself.
inline bool IsFormatChar(char C)
{
    if (IsIdentChar(C) || IsSpace(C))
        return true;
    switch (C)
    {
    case '\'': case '#': case '$': case '+': case '-': case '.': case '[': case ']': case '(':
    case ')': case '{': case '}': case '<': case '>': case '=': case ':': case ',':
        return true;
    default:
        return false;
    }
}

inline bool SameWord(std::string_view Word, std::string_view Keyword)
{
    if (Word.size() != Keyword.size())
        return false;
    for (std::size_t I = 0; I < Word.size(); ++I)
    {
        char C = Word[I];
        if (C >= 'A' && C <= 'Z')
            C = static_cast<char>(C - 'A' + 'a');
        if (C != Keyword[I])
            return false;
    }
    return true;
}
