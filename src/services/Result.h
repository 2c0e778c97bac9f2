#pragma once

// The one way the project reports an operation that can fail: a value or an Error.
//
//   Result<std::vector<uint8_t>> bytes = ReadWholeFile(path);
//   if (!bytes) Log::Error("cannot read " + path + ": " + bytes.error().message);
//
//   Status written = WriteFileAtomically(path, data);   // Result<void>
//   if (!written) ...
//
// Both are [[nodiscard]]: a failure cannot be dropped by accident.

#include <cassert>
#include <string>
#include <utility>
#include <variant>

// What kind of failure, for callers that react differently (a damaged file is kept aside,
// a full disk is retried later, a missing file is a first run).
enum class ErrorKind {
    Failed,     // anything else
    NotFound,   // the file or key does not exist
    Malformed,  // the data exists but cannot be decoded (damage)
    WrongKind,  // the data decodes but is of another kind (e.g. another root class)
    Io,         // the operating system refused a read or write (full disk, read-only, ...)
    Busy,       // another program holds it for now
};

struct Error {
    ErrorKind kind = ErrorKind::Failed;
    std::string message;
};

inline Error MakeError(std::string message, ErrorKind kind = ErrorKind::Failed) {
    return Error{kind, std::move(message)};
}

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::move(value)) {}      // NOLINT(google-explicit-constructor)
    Result(Error error) : state_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & {
        assert(ok());
        return std::get<0>(state_);
    }
    const T& value() const& {
        assert(ok());
        return std::get<0>(state_);
    }
    T&& value() && {
        assert(ok());
        return std::get<0>(std::move(state_));
    }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    template <class U>
    T value_or(U&& fallback) const& {
        return ok() ? std::get<0>(state_) : static_cast<T>(std::forward<U>(fallback));
    }

    const Error& error() const {
        assert(!ok());
        return std::get<1>(state_);
    }

private:
    std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)), ok_(false) {}  // NOLINT(google-explicit-constructor)

    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    const Error& error() const {
        assert(!ok_);
        return error_;
    }

private:
    Error error_;
    bool ok_ = true;
};

using Status = Result<void>;
