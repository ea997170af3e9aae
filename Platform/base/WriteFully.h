#pragma once
#include <QByteArray>

namespace nb {

// Writes every byte to the descriptor, again after an interrupted or short write. False with
// errno set when a write fails (EIO when one writes nothing).
bool WriteFully(int fd, const QByteArray& bytes);

} // namespace nb
