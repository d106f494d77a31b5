/*
 * Defines the single notifier pointer, null at first, through which the inline Acc functions
 * report.
 */
#include "platform/accessibility/Accessible.h"

TAccNotifier* GAccNotifier = nullptr;
