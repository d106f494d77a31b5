// The table of a program that embeds no resources. It is weak, so the strong definition that
// tuvelka_embed_resources() compiles into a program replaces it at link time; and it lives in its
// own object, so when the program defines the table the archive member is not even pulled in.
#include "platform/resources/ResourceTable.h"

__attribute__((weak)) extern const TResourceTable TuvelkaResourceTable = {nullptr, 0};
