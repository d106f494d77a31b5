/*
 * Sets and reads the x87 control word; fninit comes first because it restores its own default
 * word, which fldcw then replaces.
 */
#include "platform/runtime/FloatingPoint.h"

void InitFloatingPoint(std::uint16_t ControlWord)
{
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("fninit\n\tfldcw %0" : : "m"(ControlWord));
#else
    (void)ControlWord;
#endif
}

std::uint16_t FpuControlWord()
{
#if defined(__x86_64__) || defined(__i386__)
    std::uint16_t Word = 0;
    asm volatile("fnstcw %0" : "=m"(Word));
    return Word;
#else
    return 0;
#endif
}
