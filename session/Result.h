#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

namespace orvek {

// What went wrong with a session file. Each front end words the kind in its own language;
// detail is what was found (SQLite's own text, a column name, a version number).
struct SessionError {
    enum class Kind : std::uint8_t {
        CannotOpen,    // no such file, no permission, not a regular file
        CannotWrite,   // the folder or the file is read-only
        NotASession,   // not SQLite, or SQLite of another schema
        NewerVersion,  // a session schema this program does not know yet
        Damaged,       // a session whose pages or rows are corrupt or cut short
        DiskFull,
        Locked,     // another program holds the file
        FileGone,   // removed or renamed while it was being written
        Exists,     // a new session would overwrite a file
        Io,         // any other failure of the disk
    };

    Kind kind;
    std::string detail;
};

// One English sentence: what is wrong with path.
std::string Describe(const SessionError& error, const std::string& path);

// A value or the error that prevented it.
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_state(std::move(value)) {}
    Result(SessionError error) : m_state(std::move(error)) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<0>(m_state); }
    const T& value() const { return std::get<0>(m_state); }
    T& operator*() { return value(); }
    T* operator->() { return &value(); }
    const SessionError& error() const { return std::get<1>(m_state); }

private:
    std::variant<T, SessionError> m_state;
};

struct Done {};
using Status = Result<Done>;

}  // namespace orvek
