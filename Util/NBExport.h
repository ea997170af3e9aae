#pragma once

// Marks the few functions a deliverable exports on purpose; everything else stays hidden.
#define NB_EXPORT __attribute__((visibility("default")))
