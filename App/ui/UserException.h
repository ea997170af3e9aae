#pragma once
#include "Exception.h"

namespace nb {

// Ends an operation whose failure the user was already told about (a refused value in a data
// exchange): the catcher only stops and shows nothing more.
class CUserException : public CException {
public:
    CUserException() = default;
};

} // namespace nb
