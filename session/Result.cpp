/*
 * Builds the one-line English message for a session error, as the path, then what is wrong, then
 * the detail in parentheses when there is one.
 */
#include "session/Result.h"

namespace orvek {

std::string Describe(const SessionError& error, const std::string& path)
{
    using Kind = SessionError::Kind;
    const std::string detail = error.detail.empty() ? std::string() : " (" + error.detail + ")";
    switch (error.kind) {
        case Kind::CannotOpen:
            return path + ": cannot be opened" + detail;
        case Kind::CannotWrite:
            return path + ": cannot be written" + detail;
        case Kind::NotASession:
            return path + ": not an ORVEK session file" + detail;
        case Kind::NewerVersion:
            return path + ": a session of a newer version than this program reads" + detail;
        case Kind::Damaged:
            return path + ": the session file is damaged" + detail;
        case Kind::DiskFull:
            return path + ": the disk is full" + detail;
        case Kind::Locked:
            return path + ": the file is locked by another program" + detail;
        case Kind::FileGone:
            // The detail is left out here and for Exists: the sentence alone says what happened.
            return path + ": the file was removed or renamed while it was being written";
        case Kind::Exists:
            return path + ": the file already exists; a session is never written over another file";
        case Kind::Io:
            return path + ": the disk failed" + detail;
    }
    // Reached only for a value outside the listed kinds, which still gets the path and any detail.
    return path + detail;
}

}  // namespace orvek
