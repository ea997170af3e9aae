#pragma once

namespace nb {

// Registers every stored class of the model with the archive's class registry. A static
// library links only the objects a program refers to, so whoever reads plant archives calls
// this first; calling it again is harmless.
void RegisterModelClasses();

} // namespace nb
