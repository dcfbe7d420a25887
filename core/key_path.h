// Marks a function that every typed key runs through. GCC keeps such
// functions together in the program's text, so an echo after the door sat
// idle touches a few pages of code, not dozens scattered over the program:
// on a virtual machine each page first touched costs as much as the rest of
// the door's own work for the key.
#pragma once

#if defined(__has_attribute)
#if __has_attribute(hot)
#define ZOLT_KEY_PATH __attribute__((hot))
#endif
#endif
#ifndef ZOLT_KEY_PATH
#define ZOLT_KEY_PATH
#endif
