#pragma once
// The text of the exception being handled, for the catch-all blocks at
// thread, library and handler boundaries: what() of a standard exception,
// else the caller's text for any other. Outside a handler it gives that text too.
#include <exception>
#include <string>

namespace quorvia {

inline std::string CurrentExceptionText(const char* unknown)
{
    const std::exception_ptr current = std::current_exception();
    if (!current) return unknown;
    try {
        std::rethrow_exception(current);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return unknown;
    }
}

}  // namespace quorvia
