#pragma once

// What the platform library gives the program, the driver and language modules, the tools and the
// tests: every declaration of its headers (their namespace is opened with NB_PLATFORM_API). The
// library is built with hidden visibility, so whatever only its own sources declare (the writer's
// helpers, the Qt templates it instantiates) stays inside it, and its calls to its own functions
// bind there, without the PLT.
#define NB_PLATFORM_API __attribute__((visibility("default")))
