#pragma once
// The form description's text as its parser reads it: a place in the text with its line and
// column, whitespace, identifiers and the literals (numbers, strings, binary bytes), each read from
// the place onwards. Errors are thrown as EFormError at the place they concern. For the parser
// (FormParser.cpp) alone.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/streaming/FormParser.h"

struct TFormPlace
{
    std::size_t Offset = 0;
    int Line = 1;
    int Column = 1;
};

class TFormScanner
{
public:
    TFormScanner(std::string_view Text, const std::string& FileName) : FText(Text), FFileName(FileName) {}

protected:
    std::string_view FText;
    const std::string& FFileName;
    TFormPlace FPlace;

    bool AtEnd() const { return FPlace.Offset >= FText.size(); }
    // NUL past the end, which no token starts with, so a test for a given byte needs no bounds check.
    char Peek(std::size_t Ahead = 0) const
    {
        std::size_t At = FPlace.Offset + Ahead;
        return At < FText.size() ? FText[At] : '\0';
    }

    // Only whitespace crosses lines, so every other advance moves along one line.
    void Advance(std::size_t Count)
    {
        FPlace.Offset += Count;
        FPlace.Column += static_cast<int>(Count);
    }
    void SkipSpace();

    [[noreturn]] void Fail(const TFormPlace& At, const std::string& Message) const;
    [[noreturn]] void FailHere(const std::string& Message) const;

    // An identifier at the place, not read; empty when none starts there.
    std::string_view PeekIdent() const;
    std::string_view ReadIdent(const char* Message);
    std::string_view ReadDottedIdent();

    // An integer or a float, sign included, into Value's kind and number.
    void ParseNumber(TFormValue& Value);
    // A string that is one quoted piece of the text's own bytes, as a view of them; false, the
    // place unmoved, for any other.
    bool ParsePlainString(std::string_view& Text);
    // Any string: quoted pieces and character codes, joined by '+'.
    void ParseJoinedPieces(std::string& Text);
    // Starts on '{': the hex digits' bytes up to the '}'.
    std::string ReadBinaryBytes();

private:
    std::int64_t ToInteger(const TFormPlace& Start, std::string_view Digits, int Base, bool Negative) const;
    void ParseString(std::string& Text);
    void ParseQuoted(std::string& Text);
    void ParseCharacterCode(std::string& Text);
};
