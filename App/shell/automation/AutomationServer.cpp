/*
 * Holds the fixed table of automation class identities and a lock counter that emits a signal when
 * the last lock is released.
 */
#include "automation/AutomationServer.h"

namespace nb {

const std::array<CAutomationServer::ClassEntry, 5>& CAutomationServer::Classes()
{
    // A function-local static, built once on the first call and returned by reference.
    static const std::array<ClassEntry, 5> classes{{
        {"Application", 103, "{5030E4B8-B6FF-11D2-AA6E-0000E8DF6FE2}", "Main.Application", "Main.Application.1",
         "Application Class"},
        {"Plant", 121, "{5030E4C2-B6FF-11D2-AA6E-0000E8DF6FE2}", "Main.Plant", "Main.Plant.1", "Plant Class"},
        {"Plants", 122, "{5030E4C5-B6FF-11D2-AA6E-0000E8DF6FE2}", "Main.Plants", "Main.Plants.1", "Plants Class"},
        {"Tool", 124, "{5030E4C7-B6FF-11D2-AA6E-0000E8DF6FE2}", "Main.Tool", "Main.Tool.1", "Tool Class"},
        {"Tools", 125, "{5030E4C9-B6FF-11D2-AA6E-0000E8DF6FE2}", "Main.Tools", "Main.Tools.1", "Tools Class"},
    }};
    return classes;
}

void CAutomationServer::Lock()
{
    ++m_locks;
}

void CAutomationServer::Unlock()
{
    // An Unlock with no matching Lock is ignored, so the count never goes negative and the signal
    // fires only when the count drops from 1 to 0.
    if (m_locks > 0 && --m_locks == 0)
        emit lockCountZero();
}

} // namespace nb
